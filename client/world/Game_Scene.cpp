// Entering a scene: the loading screen, the engine's scene and the own character, the in-game
// interface, and the world state and windows of the scene.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/game/Game.h"

namespace {

bool Finite(const SceneEntry& e) {
  return std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(e.z) && std::isfinite(e.facing);
}

}  // namespace

CHXO_Game::QuadRect CHXO_Game::PlaceLoadingQuad(int32_t displayType, const int32_t rect[4], int32_t width,
                                                int32_t height) {
  QuadRect r{};
  const double w = width, h = height;
  switch (displayType) {
    case 1:
      r.x = static_cast<int32_t>(w * rect[0] * 0.01);
      r.y = static_cast<int32_t>(h * rect[1] * 0.01);
      r.width = static_cast<int32_t>(w * rect[2] * 0.01) - r.x;
      r.height = static_cast<int32_t>(h * rect[3] * 0.01) - r.y;
      break;
    case 2:
      r = {rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1]};
      break;
    case 3:
      r = {rect[0] + (width - rect[2]) / 2, rect[1] + (height - rect[3]) / 2, rect[2], rect[3]};
      break;
    default:
      r = {1, 1, width, height};
      break;
  }
  r.x -= 1;
  r.y -= 1;
  return r;
}

void CHXO_Game::SetSceneWorld(IHXO_SceneWorld* world) { m_pSceneWorld = world ? world : &m_SceneWorldAdapter; }

void CHXO_Game::ShowLoadingScreen(int32_t show) {
  const LoadingScreenData& data = m_Data.m_Loading;
  if (!show) {
    if (!m_LoadingScreen.m_bActive) return;
    for (int32_t i = 0; i < CHXO_LoadingScreen::kQuads; ++i) m_LoadingScreen.Quad(i).Release();
    m_LoadingScreen.m_bActive = 0;
    return;
  }
  const int32_t count = std::min(data.imageCount, LoadingScreenData::kMaxImages);
  if (m_LoadingScreen.m_bActive || count <= 0) return;
  int32_t index = 0;
  if (count > 1) {
    do {
      index = std::rand() % count;
    } while (index == m_World.lastPicture);
  }
  m_World.lastPicture = index;
  int32_t width = 0, height = 0;
  GetScreenSize(&width, &height);
  CBRG_Renderer* renderer = &m_Engine.Renderer();
  const auto place = [&](CHXO_ScreenQuad& quad, const char* texture, int32_t type, const int32_t rect[4]) {
    if (!texture[0]) return;
    const int32_t mode = (type == 2 || type == 3) ? 6 : 0;
    quad.Load(renderer, texture, "AlphaXZ.USH", 0, static_cast<uint16_t>(mode));
    const QuadRect r = PlaceLoadingQuad(type, rect, width, height);
    quad.SetRect(r.x, r.y, r.width, r.height);
    quad.UpdateVertices();
  };
  if (data.mask[0]) {
    CHXO_ScreenQuad& mask = m_LoadingScreen.Quad(0);
    mask.Load(renderer, data.mask, "AlphaXZ.USH", 0, 0);
    mask.SetRect(0, 0, width, height);
    mask.UpdateVertices();
  }
  const LoadingImage& image = data.images[index];
  place(m_LoadingScreen.Quad(1), image.texture, image.displayType, image.rect);
  place(m_LoadingScreen.Quad(CHXO_LoadingScreen::kBar), data.bar, data.displayType, data.barRect);
  place(m_LoadingScreen.Quad(3), data.shadow, data.displayType, data.barRect);
  m_LoadingScreen.m_bActive = 1;
}

void CHXO_Game::PresentLoadingScreen() {
  CBRG_Renderer& renderer = m_Engine.Renderer();
  if (!m_LoadingScreen.m_bActive || !renderer.GetDevice()) return;
  renderer.BeginFrame(0, 3);
  m_LoadingScreen.Draw();
  renderer.EndFrame(0.0f);
  renderer.Present(nullptr, nullptr, nullptr);
  if (m_OnLoadingScreen) m_OnLoadingScreen();
}

int CHXO_Game::LoadOwnCharacter(uint32_t model) {
  m_pSceneWorld->DeleteOwnCharacter();
  m_bSprintTrail = 0;  // the trail went with the old model, and so did its effects
  std::fill(std::begin(m_World.ownEffectSlots), std::end(m_World.ownEffectSlots), 0u);
  std::fill(std::begin(m_World.ownEffectKeys), std::end(m_World.ownEffectKeys), 0u);
  return m_pSceneWorld->CreateOwnCharacter(model) ? 1 : 0;
}

void CHXO_Game::LeaveForTitle(uint32_t textId) {
  m_Front.inputReady = 1;
  if (m_bInWorld)
    ReturnToMainMenuNow(1);
  else
    Logout(1);
  ShowFrontScreen(SCREEN_TITLE);
  FrontBox(textId, 1);
}

void CHXO_Game::LoadSceneFailed() {
  m_pSceneWorld->RemoveScene();
  m_LoginTimer.SetActive(0);
  m_Front.inputReady = 1;
  LogLine("CLIENT:: Failed to load scene!");
  ShowLoadingScreen(0);
  LeaveForTitle(70);
}

void CHXO_Game::LoadScene(const SceneEntry* passed) {
  // Input is taken again once the load is over, loaded or failed.
  struct ZoneReadyOnReturn {
    int32_t& ready;
    ~ZoneReadyOnReturn() { ready = 1; }
  } zoneReady{m_bZoneReady};
  // 1. First entry or zone change.
  const int32_t inWorld = m_bInWorld;
  m_bTutorialPending = false;
  m_World.firstEntry = inWorld ? 0 : 1;
  if (inWorld)
    m_Motd.state = 3;
  else
    m_Motd = MotdDownload{};
  // 2. The entry.
  if (passed && passed != &m_Front.sceneEntry) m_Front.sceneEntry = *passed;
  const SceneEntry& entry = passed ? *passed : m_Front.sceneEntry;
  // 3. What belonged to the old scene's frames.
  m_LoginTimer.SetActive(0);
  m_bZoneTransfer = 0;
  m_Data.FirstCombatText();
  while (CombatText* text = m_Data.NextCombatText()) m_Data.RemoveCombatText(text);
  m_DeferredMsgs.Clear();
  m_nLandmark = -1;
  m_CountdownTimer.Stop();
  m_dwCountdownStart = 0;
  m_dwCountdownAction = 0;
  if (!Finite(entry)) {
    LogLine("ERROR::CLIENT:: Scene entry with a position or facing that is not a number\n");
    LoadSceneFailed();
    return;
  }
  // 4. Per-character files: written before anything unloads, or read on the first entry.
  if (inWorld) {
    SavePlayerData();
    m_UIOps.PutWindowSettings(m_Data.m_Config);
    m_Data.SavePlayerUI(m_Data.m_dwOwnCharId);
    if (m_Data.m_bNamesChanged) m_Data.SaveGuildNames();
  } else {
    if (!m_Data.LoadPlayerUI(entry.characterId)) m_Data.ResetPlayerUI();
    m_UIOps.TakeWindowSettings(m_Data.m_Config);
  }
  // 5. The front end's preview.
  m_Front.selectionPreview.reset();
  m_Front.selectionAppearance = 0;
  // 6. Same scene: nothing unloads or loads.
  if (inWorld && entry.sceneId == m_Front.sceneId) {
    ResetPCState();
    SetupWorldUI(entry);
    return;
  }
  // 7. The old scene's objects waiting for their models go; the scene's file.
  if (m_pProtocol) m_pProtocol->ForgetPendingObjects();
  char file[260];
  if (!m_Data.GetSceneName(entry.sceneId, file, sizeof file)) {
    LeaveForTitle(69);
    return;
  }
  // 8. The old scene, or the character's macros. The landmarks go with the old scene, so that the
  // entry's landmark check does not measure the new place against them.
  if (inWorld)
    ClearWorld();
  else
    m_MacroList.LoadMacroFile(entry.characterId);
  m_Data.ClearLandmarks();
  // 9. Loading screen; packets of the old scene are dropped.
  ShowLoadingScreen(1);
  PresentLoadingScreen();
  m_NetClient.FlushReceived();
  LogLine("CLIENT:: Loading scene ID %u with Character %u (model %u)\n", entry.sceneId, entry.characterId,
          entry.modelId);
  // 10-11. The engine's scene and the own character.
  if (m_Services.perf) m_Services.perf->Start(8);
  const int32_t loaded = m_Services.engine ? m_Services.engine->LoadScene(file, nullptr, 0) : -1;
  if (m_Services.perf) m_Services.perf->Stop(8, 0);
  if (loaded < 0 || !LoadOwnCharacter(entry.modelId)) {
    LoadSceneFailed();
    return;
  }
  ResetPCState();
  // 12. The in-game interface.
  if ((m_pUIEvent->GetScreenId() & 0xF000) != 0x2000) {
    char project[260];
    if (!GetUIProjectFile(0x2000, project, sizeof project)) {
      platform::OutputDebugStringA("CHXO_Game::LoadScene() - Critical error, cannot load UI!!!\n");
    } else if (!m_pSteps->LoadUIProject(project, 0x2000)) {
      EndOnMissingUIProject();
      return;
    }
    m_World.compassAngle = 0.0f;
  } else {
    m_pUIEvent->ClearFlashes(0);
  }
  // 13.
  ShowLoadingScreen(0);
  int32_t width = 0, height = 0;
  GetScreenSize(&width, &height);
  m_pUIEvent->SetChatLayout(m_Data.m_Config.layoutExtra[width == 1024 ? 1 : 0], 0);
  m_pUIEvent->ResetGameUI();
  ApplyDetailSettings();
  // 14-15.
  SetupWorldUI(entry);
  const uint32_t base = entry.modelId & 0xF;
  const bool odd = base == 1 || base == 3 || base == 5;
  m_World.hitSound = odd ? 112 : 110;
  m_World.deathSound = odd ? 113 : 111;
  m_Data.LoadLandmarks(entry.sceneId);
  LogLine("CLIENT:: Successfully loaded scene!\n");
}

void CHXO_Game::SetupWorldUI(const SceneEntry& entry) {
  // 1. In the world; the own character's speeds.
  m_bInWorld = 1;
  m_bNpcDialogOpen = 0;
  m_dwTalkLabel = 0;
  // A load has closed every window; the same scene keeps them, and an open trade window closes
  // here without a word to the zone (the merchant's close is the player's).
  if (m_Services.ui && m_Services.ui->IsWindowOpen(kUiTrade)) m_Services.ui->ShowTradeWindow(0, 1, 0);
  m_Front.sceneId = entry.sceneId;
  ResetOwnMoveSpeeds();
  // 2. The own character's state.
  m_Data.m_dwOwnCharId = entry.characterId;
  m_World.ownState = 0;
  m_Data.m_Own.sheet.allowedMoveMode = 2;
  m_Data.m_Own.moveMode = 2;
  m_Front.ownSpeed = 2;
  m_Control.weaponDrawn = 0;
  m_Control.autoRun = 0;
  m_Cursor = {};
  m_dwPendingKind = 0;
  m_dwPendingSlot = 0;
  m_fPendingRange = 0.0f;
  m_Follow = FollowState{};
  m_Panels.followId = 0;
  m_Panels.followFlag = 0;
  m_World.lastAttacker = 0;
  m_World.moveFlags = 0;
  m_World.heldThroughEntry = 0;
  for (size_t i = 0; i < std::size(kOwnMoveKeys); ++i)
    if (IsKeyDown(OwnMoveKey(i)) != 0) m_World.heldThroughEntry |= 1u << i;
  ClearTarget();
  const uint32_t now = m_Services.clock ? m_Services.clock->Now() : platform::GetTickCount();
  // 3. The own character's place and the camera.
  CBRG_Matrix transform;
  transform.SetRotationY(entry.facing);
  float ground = entry.y;
  if (!m_pSceneWorld->GroundHeight(entry.x, entry.y, entry.z, &ground) || !std::isfinite(ground)) ground = entry.y;
  transform.SetRow(3, CBRG_Vector3{entry.x, ground, entry.z});
  m_World.ownTransform = transform;
  m_World.facing = entry.facing;
  m_pSceneWorld->PlaceOwnCharacter(transform);
  m_pSceneWorld->SetCameraTurnSpeed(m_Data.GetCameraTurnFactor());
  m_pSceneWorld->SetCameraView(transform);
  // The own character's record carries the place the position updates report.
  CharacterRecord* own = m_Data.FindCharacter(entry.characterId);
  if (!own) own = m_Data.AddCharacter(entry.characterId);
  if (own) {
    own->x = entry.x;
    own->y = ground;
    own->z = entry.z;
    own->facing = entry.facing;
  }
  // 4. Timers and per-scene input state.
  m_RefreshTimers[0].Start(500);
  m_RefreshTimers[1].Start(6000);
  m_RefreshTimers[2].Start(5000);
  m_Items.camera.active = 0;
  m_bInputLocked = 0;
  m_World.fadeState = 0;
  ReleaseOwnMoveHold();
  m_bPendingWeaponChange = 0;
  m_World.pendingAnimation = 0;
  m_World.sequenceCount = 0;
  m_World.sequenceMarked = 0;
  m_World.animationRate = 1.0f;
  m_World.moveLockSuppressed = 0;
  m_bClickUsed = 0;
  m_World.standRequest = 0;
  // 5. The player data file.
  PlayerDataRecord record{};
  if (!m_Data.LoadPlayerData(entry.characterId, &record, 1)) {
    m_Data.ResetPlayerData();
    record = PlayerDataRecord{};
  }
  TakePlayerData(record);
  ApplyToolTipSettings();
  // 6. The own name from the character list.
  const int32_t slot = m_Front.selectedSlot;
  if (slot >= 0 && slot < FrontEndState::kMaxSlots) {
    const CharSlot& s = m_Front.slots[slot];
    const uint32_t n = static_cast<uint32_t>(std::clamp(s.nameLength, 0, 20));
    std::memcpy(m_Data.m_Own.name, s.name, n * sizeof(char16_t));
    m_Data.m_Own.nameLength = n;
  }
  // 7. The own character's data.
  if (m_pProtocol) m_pProtocol->SendPCDataRequest();
  m_dwLastRecvTick = now;
  // 8. Music: the scene's, or the area's at the own place, started at once.
  m_World.sceneMusic = m_Data.GetSceneMusic(entry.sceneId);
  UpdateAreaMusic();
  m_EventQueue.Post(GAME_EVENT_PLAY_MUSIC, m_World.sceneMusic, 2, 0);
  // 9. The logs the configuration keeps.
  if (m_Data.m_Config.chatLogEnabled && !ChatLog().IsRunning()) SetChatLogging("1");
  if (m_Data.m_Config.messageLogEnabled && !MessageLog().IsRunning()) SetMessageLogging("1");
  // 10. Lag indicator, effect icons, target panel, reply name, the chat channel's label.
  UpdateLagIndicator();
  RefreshEffectIcons();
  RefreshTargetPanel();
  RefreshReplyName();
  const uint32_t chatLayout = m_Services.ui ? m_Services.ui->GetChatLayout() : 0;
  ShowChatChannelCaption(chatLayout, m_pUIEvent->GetChatChannel());
  // 11. The radar and the map window over the scene's map, and the scene's name over the map.
  if (const MapRecord* map = m_Data.GetMapScene(entry.sceneId); map && map->present) {
    SetupSceneMarkers(*map, entry);
    if (m_Services.ui) {
      char16_t name[256];
      const int n = GameText(4700 + entry.sceneId, name, 256, 0, nullptr);
      m_Services.ui->SetWidgetText(900, n > 0 ? name : u"", n > 0 ? n : 0);
    }
  }
  // 12. Landmarks, camera, chat prompt, boxes that do not outlive a scene.
  CheckLandmarkEntry();
  ResetCamera(m_Data.m_Config.cameraMode);
  PlaceCameraBehind();
  m_UIOps.SetChatInputPrompt(1);
  CloseWindow(kWinAuctionPost);
  for (const HXO_UIWindow box : {UIWIN_CONFIRM_BOX, UIWIN_GUILD_CREATE})
    if (m_pPanelUi->IsOpen(box)) m_pPanelUi->Show(box, 0);
  CloseWindow(kWinAmountDialog);
  CloseWindow(kWinPopupMenu);
  if (m_pPanelUi->IsOpen(UIWIN_RESPAWN_BOX)) m_pPanelUi->Show(UIWIN_RESPAWN_BOX, 0);
}

void CHXO_Game::SavePlayerData() {
  const PlayerDataRecord record{static_cast<int32_t>(m_pUIEvent->GetHotbarGroup()),
                                static_cast<int32_t>(m_pUIEvent->GetChatChannel()), static_cast<int32_t>(m_dwChatTab)};
  m_Data.SavePlayerData(m_Data.m_dwOwnCharId, &record);
}

void CHXO_Game::TakePlayerData(const PlayerDataRecord& record) {
  // The file allows a fifth group; the hot bar has four pages.
  const int32_t page = std::clamp(record.hotBarGroup, 0, 3);
  if (m_pUIEvent->IsWindowOpen(kUiHotBar))
    ShowHotBarGroup(page);
  else
    m_pUIEvent->SetHotbarGroup(static_cast<uint32_t>(page));
  m_pUIEvent->SelectChatChannel(static_cast<uint32_t>(std::clamp(record.chatChannel, 0, 5)), 0);
  m_dwChatTab = static_cast<uint32_t>(std::clamp(record.chatTab, 0, 5));
}

void CHXO_Game::ResetOwnMoveSpeeds() {
  m_World.walkSpeed = 80.0f;
  m_World.walkBackSpeed = -60.0f;
  m_World.runSpeed = 230.0f;
  m_World.runBackSpeed = -160.0f;
  m_World.sprintRate = 1.0f;
  ApplyOwnMoveSpeeds();
}

