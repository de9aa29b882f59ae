// The game's window messages and input: the main window's own cases, the five input slots of
// the engine's input interface, the wheel, completed clicks and the key bindings.
#include <algorithm>
#include <cmath>

#include "client/game/Game.h"
#include "client/seams/GameRequests.h"
#include "platform/sys/Sys.h"

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr uint32_t kOpaqueGreen = 0xFF00FF00u;
constexpr float kUseRangeSquared = 22500.0f;      // 150 units
constexpr float kClickRangeSquared = 9000000.0f;  // 3000 units
constexpr float kGroundRange = 5000.0f;
constexpr uint32_t kChatInput = 946;
constexpr uint32_t kCancelUseText = 2096;

// The boxes that answer Escape and Return before anything else, the one on top first.
constexpr GameWindow kKeyBoxes[] = {kWinMessageBox, kWinConfirmBox};

// Then, in game, Escape closes the first open window of this list.
constexpr GameWindow kEscapeOrder[] = {
    kWinGuildCreate,   kWinPopupMenu,   kWinAuctionPost,
    kWinAmountDialog,  kWinMap,         kWin1160,        kWinInfo,
    kWinLoot,          kWinBrotherList, kWinFriendList,  kWinClanMember,
    kWinClanHallList,  kWinClanOfficer, kWinList927,     kWinGuild,
    kWinWhoList,       kWinIgnoreList,  kWinClanBanList, kWinChainPower,
    kWinMerchant,      kWinShop,        kWinClanUpgrade, kWinAuctionCollect,
    kWinSidePocket,    kWinOptions,     kWinBugReport,   kWinParty,
    kWinFilterOptions,
};

// Control characters for the interface: below 0x20 and 0x7F, for any 16-bit value.
bool IsControlChar(uint32_t c) { return c < 0x20 || c == 0x7F; }

}  // namespace

bool CHXO_Game::ShiftHeld() const { return (platform::GetAsyncKeyState(platform::VK_SHIFT) & 0x8000) != 0; }
bool CHXO_Game::AltHeld() const { return (platform::GetAsyncKeyState(platform::VK_MENU) & 0x8000) != 0; }

void CHXO_Game::SetGuiManager(CGUI_Manager* manager) {
  m_pGuiAdapter = manager ? std::make_unique<CHXO_GuiManagerInput>(*manager) : nullptr;
  m_pGui = m_pGuiAdapter.get();
}

void CHXO_Game::SetInputSeams(IHXO_GuiInput* gui, IHXO_GameView* view) {
  m_pGui = gui ? gui : m_pGuiAdapter.get();
  m_pView = view ? view : &m_EngineView;
}

// ---- Window messages ----------------------------------------------------------------------

platform::LRESULT CHXO_Game::HandleWindowMessage(platform::HWND window, platform::UINT message,
                                                 platform::WPARAM wParam, platform::LPARAM lParam) {
  switch (message) {
    case platform::WM_DESTROY:
      Logout(0);
      platform::PostQuitMessage(0);
      return 0;
    case platform::WM_SIZE:
    case platform::WM_EXITSIZEMOVE:
      return 0;
    case platform::WM_ACTIVATE: {
      const platform::UINT state = platform::LOWORD(wParam);
      if ((state == platform::WA_ACTIVE || state == platform::WA_CLICKACTIVE) && m_bLoopRunning)
        m_EventQueue.Post(GAME_EVENT_AUDIO_RESET, 20, 0, 0);
      break;
    }
    case platform::WM_PAINT:
      platform::ValidateRect(window, nullptr);
      return 0;
    case platform::WM_CLOSE:
      if (m_bInWorld && m_bZoneReady) {
        DoAction(kActionQuit);
        return 0;
      }
      break;
    case platform::WM_SYSCOMMAND:
      // The window layer raises the key menu after F10 is up: only its pressed bit is left.
      if (wParam == platform::SC_KEYMENU && platform::GetAsyncKeyState(platform::VK_F10) != 0)
        OnKeyUp(&m_Engine.InputForwarder(), static_cast<int>(platform::VK_F10));
      break;
    case platform::WM_LBUTTONDOWN:
    case platform::WM_RBUTTONDOWN:
    case platform::WM_MBUTTONDOWN:
      platform::SetCapture(window);
      break;
    case platform::WM_LBUTTONUP:
    case platform::WM_RBUTTONUP:
    case platform::WM_MBUTTONUP:
      platform::ReleaseCapture();
      break;
    case platform::WM_LBUTTONDBLCLK:
      if (wParam & platform::MK_LBUTTON) {
        uint32_t flags = 4;
        if (wParam & platform::MK_SHIFT) flags |= 1;
        if (AltHeld()) flags |= 2;
        m_bDoubleClick = 1;
        OnClick(platform::GET_X_LPARAM(lParam), platform::GET_Y_LPARAM(lParam), CBRG_InputHandler::kButtonLeft, flags);
      }
      break;
    case platform::WM_MOUSEWHEEL:
      OnMouseWheel(platform::LOWORD(wParam), platform::GET_WHEEL_DELTA_WPARAM(wParam), platform::GET_X_LPARAM(lParam),
                   platform::GET_Y_LPARAM(lParam));
      break;
    case platform::WM_POWERBROADCAST:
      if (wParam == platform::PBT_APMQUERYSUSPEND) return platform::BROADCAST_QUERY_DENY;
      if (wParam == platform::PBT_APMRESUMESUSPEND) return 1;
      break;
    case CNetClient::kSocketMessage:
      if (m_bLoopRunning && m_Services.net == &m_NetAdapter)
        m_NetClient.OnSocketEvent(static_cast<uint64_t>(wParam), static_cast<uint64_t>(lParam));
      break;
    default:
      break;
  }
  if (m_pGui && m_pGui->HandleWindowMessage(window, message, wParam, lParam)) return 0;
  if (m_bLoopRunning) m_Engine.InputForwarder().HandleMessage(window, message, wParam, lParam);
  return platform::DefWindowProcA(window, message, wParam, lParam);
}

// ---- Buttons and the mouse ------------------------------------------------------------------

int CHXO_Game::OnButtonDown(CBRG_InputHandler*, int button) {
  if (!m_bZoneReady) return 0;
  if (button == CBRG_InputHandler::kButtonLeft || button == CBRG_InputHandler::kButtonRight) {
    (button == CBRG_InputHandler::kButtonLeft ? m_bLeftDown : m_bRightDown) = 1;
    m_bDragging = 0;
    if (FreeView()) return 0;
    if (InterfaceVisible() && m_pGui) {
      int32_t x = 0, y = 0;
      m_pView->GetCursorPos(&x, &y);
      const int taken = button == CBRG_InputHandler::kButtonLeft ? m_pGui->OnLButtonDown(x, y) : m_pGui->OnRButtonDown(x, y);
      if (taken) {
        m_bUICapturedButton = 1;
        return taken;
      }
    }
  }
  if (m_bInWorld) m_pView->WorldButtonDown(button);
  return 0;
}

int CHXO_Game::OnButtonUp(CBRG_InputHandler*, int button) {
  if (m_bInputLocked) {
    m_bLeftDown = m_bRightDown = m_bUICapturedButton = m_bDoubleClick = 0;
    return 0;
  }
  if (m_bDoubleClick && button == CBRG_InputHandler::kButtonLeft) {
    m_bDoubleClick = 0;
    return 0;
  }
  uint32_t flags = 0;
  if (ShiftHeld()) flags |= 1;
  if (AltHeld()) flags |= 2;
  int32_t x = 0, y = 0;
  m_pView->GetCursorPos(&x, &y);
  OnClick(x, y, button, flags);
  return 0;
}

void CHXO_Game::ChangeCameraTilt(float change) {
  m_pSceneWorld->SetCameraPitchTarget(std::clamp(m_pSceneWorld->CameraTilt() + change, -0.5f, 0.25f));
}

void CHXO_Game::ZoomCamera(int32_t dy) {
  CBRG_Camera& camera = m_Engine.Camera();
  camera.m_distance = std::clamp(camera.m_distance + static_cast<float>(dy) * m_fMouseScale, 1.0f, 400.0f);
  m_bDragging = 1;
  m_nScreenEdge = 0;
}

int CHXO_Game::OnMouseMove(CBRG_InputHandler*, int xWord, int yWord) {
  // The position word's halves are signed: a captured drag past the left or top edge is
  // negative and clamps to 0.
  int32_t width = 0, height = 0;
  GetScreenSize(&width, &height);
  const int32_t x = std::clamp<int32_t>(static_cast<int16_t>(xWord & 0xFFFF), 0, width);
  const int32_t y = std::clamp<int32_t>(static_cast<int16_t>(yWord & 0xFFFF), 0, height);
  if (InterfaceVisible() && m_pGui) m_pGui->OnMouseMove(x, y);
  if (m_bInputLocked) {
    m_nScreenEdge = 0;
    return 0;
  }
  if (m_bInWorld && m_bZoneReady) {
    const int32_t dx = x - m_nLastCursorX, dy = y - m_nLastCursorY;
    bool moved = true;
    if (!m_bDragging) moved = dx * dx + dy * dy >= 9;
    MoveInWorld(x, y, dx, dy, moved);
  } else if (m_bInWorld) {
    m_nScreenEdge = 0;
  }
  m_nLastCursorX = x;
  m_nLastCursorY = y;
  return 0;
}

void CHXO_Game::MoveInWorld(int32_t x, int32_t y, int32_t dx, int32_t dy, bool moved) {
  CBRG_Camera& camera = m_Engine.Camera();
  const float sdx = static_cast<float>(dx) * m_fMouseScale, sdy = static_cast<float>(dy) * m_fMouseScale;
  int32_t width = 0, height = 0;
  GetScreenSize(&width, &height);
  if (m_bUICapturedButton) {
    m_nScreenEdge = 0;
    return;
  }
  if (!m_Control.mouseLook) {
    if (!moved) return;
    if (m_bLeftDown) {
      m_bDragging = 1;
      m_nScreenEdge = 0;
      if (m_World.ownState != 1 && m_World.ownState != 2) TurnOwnCharacter(sdx * kTwoPi / static_cast<float>(width));
      ChangeCameraTilt(sdy * -kTwoPi / static_cast<float>(height));
      if (m_Control.useCancel) CancelPendingAction(kCancelUseText);
    } else if (m_bRightDown) {
      ZoomCamera(dy);
    }
    return;
  }
  const bool button = m_bLeftDown || m_bRightDown;
  if (m_Control.viewMode == 1) {
    m_nScreenEdge = 0;
    camera.AddPitch(sdy * 0.0034906585f);
    camera.AddYaw(sdx * -0.008726646f);
  } else if (m_Control.viewMode == 0 && moved && m_bLeftDown) {
    m_bDragging = 1;
    m_nScreenEdge = 0;
    camera.AddPitch(sdy * 0.0017453292f);
    camera.AddYaw(sdx * -0.004363323f);
    if (camera.m_pitch < -0.25f) camera.SetPitch(-0.25f);
    if (camera.m_pitch > 0.5f) camera.SetPitch(0.5f);
  } else if (m_Control.viewMode == 0 && moved && m_bRightDown) {
    ZoomCamera(dy);
  } else if (m_Control.viewMode == 0 && !moved && !button) {
    m_nScreenEdge = x <= 2 ? 1 : y <= 2 ? 2 : x >= width - 2 ? 3 : y >= height - 2 ? 4 : 0;
  } else if (m_Control.viewMode != 0 || (button && !moved)) {
    m_nScreenEdge = 0;
  }
}

void CHXO_Game::OnMouseWheel(uint32_t, int32_t delta, int32_t, int32_t) {
  if (m_bInputLocked || !m_bInWorld || !m_bZoneReady || FreeView()) return;
  const uint32_t area = TextAreaUnderCursor();
  if (area && delta != 0 && m_Services.ui) {
    m_Services.ui->ScrollTextArea(area, delta > 0 ? -1 : 1);
    return;
  }
  ChangeCameraTilt(static_cast<float>(delta) * 0.0015f);
}

// ---- Clicks ---------------------------------------------------------------------------------

// The world not ready: the connection's light blinks out for five seconds (a blink of the whole
// lag window would tint its frame, text and light alike) and text 130 says why.
void CHXO_Game::FlashNotReady() {
  constexpr uint32_t kLightOut = 0xFF000000u;
  if (m_Services.ui) m_Services.ui->FlashWidget(LagLightWidget(), 1, 5000, kLightOut);
  ShowSystemText(130);
}

void CHXO_Game::OnClick(int32_t x, int32_t y, int32_t button, uint32_t flags) {
  if (m_bInputLocked) return;
  if (!m_bZoneReady) {
    FlashNotReady();
    return;
  }
  // The release ends a drag even when a window under the cursor takes it: a drag left standing
  // would hold the follow camera and the camera keys until the next press.
  const bool dragEnded = m_bDragging != 0;
  m_bDragging = 0;
  if (button == CBRG_InputHandler::kButtonRight || button == CBRG_InputHandler::kButtonLeft) {
    const bool left = button == CBRG_InputHandler::kButtonLeft;
    (left ? m_bLeftDown : m_bRightDown) = 0;
    // A press the interface took is its click to the end: a button that closes its box leaves
    // nothing under the release, and the release must not fall through to the world.
    const bool interfacePress = m_bUICapturedButton != 0;
    m_bUICapturedButton = 0;
    if (FreeView()) return;
    if (InterfaceVisible() && m_pGui && (left ? m_pGui->OnLButtonUp(x, y) : m_pGui->OnRButtonUp(x, y))) return;
    if (m_bClickUsed || interfacePress) return;
  }
  if (dragEnded) return;
  if (!m_bInWorld) return;
  if (IsWindowOpen(kWinPopupMenu)) CloseWindow(kWinPopupMenu);
  // A question whose answer names a slot keeps the world from the pointer until it is answered.
  if (IsWindowOpen(kWinConfirmBox) && m_DialogResponse.NamesSlot()) return;
  // A skill, power or chain power dragged onto the cursor: the click into the world drops it.
  if (button == CBRG_InputHandler::kButtonLeft && m_Cursor.mode >= kCursorSkill) {
    // The chain picked in its window rides the pointer to the character it goes off on.
    const bool pickedChain =
        m_dwPendingKind == 4 && m_Cursor.mode == kCursorChainPower && m_Cursor.id == m_dwPendingSlot;
    if (m_dwPendingKind == 4) {
      // The pending selection stays and waits for its target.
      m_Cursor = {};
      SetCursorPicture(3);
    } else {
      ResetCursorMode();
    }
    if (!pickedChain) return;
  }
  m_Services.perf->Start(14);
  ObjectHandle* handle = m_pView->PickObject();
  m_Services.perf->Stop(14, 0);
  if (handle)
    ClickEntity(handle, button, flags);
  else
    ClickGround(x, y, button, flags);
}

void CHXO_Game::ClickEntity(ObjectHandle* handle, int32_t button, uint32_t flags) {
  const uint32_t type = handle->m_Type;
  const bool character = type == kHandlePlayerCharacter || type == kHandleNonPlayerCharacter;
  EntityRecord* record = nullptr;
  if (character) {
    CharacterRecord* found = m_Data.FindCharacter(handle->m_Id);
    if (!found || IsNotSelectable(*found)) return;
    record = found;
  } else if (type == kHandleGameObject) {
    record = m_Data.FindObject(handle->m_Id);
    if (!record) return;
    if (record->loadState == 5) {
      SendAdminSpawnDetail(record->id & 0x0FFFFFFFu);
      SelectTarget(record, 1);
      return;
    }
  } else {
    return;
  }
  const float d = GetDistanceToEntity(handle, 1);
  if (!(d < kClickRangeSquared)) return;
  const auto makeTarget = [&] {
    if (m_Data.m_pTarget == record) return;
    SendTargetRequest(record->id);
    SelectTarget(record, 1);
  };
  if (button == CBRG_InputHandler::kButtonRight) {
    makeTarget();
    OpenEntityMenu(*record, type == kHandlePlayerCharacter);
    for (uint32_t& word : m_Control.groundPoint) word = 0;
    return;
  }
  if (button == CBRG_InputHandler::kButtonLeft && m_dwPendingKind == 4) {
    // The pending chain power (slot = index + 1) goes off on the clicked character.
    if (character && m_dwPendingSlot != 0)
      if (IHXO_GameRequests* r = Requests()) r->SendActivateChainPower(record->id, m_dwPendingSlot - 1);
    m_dwPendingKind = 1;
    m_dwPendingSlot = 0;
    ResetCursorMode();
    return;
  }
  makeTarget();
  if (flags & 4) {
    if (m_Control.weaponDrawn && FollowTarget(1)) AttackTarget(1u);
    return;
  }
  if (flags & 1) {
    if (!character && d <= kUseRangeSquared && record->label) SendUseObject(record->id, record->label);
    if (FreeView()) FaceTarget();
    return;
  }
  const bool far = m_Control.mouseLook && d > kUseRangeSquared;
  if (far && m_Control.viewMode != 1) FollowTarget(2);
  if (!character && record->label && !far) SendUseObject(record->id, record->label);
}

void CHXO_Game::ClickGround(int32_t x, int32_t y, int32_t button, uint32_t flags) {
  if (button == CBRG_InputHandler::kButtonRight) return;
  if (m_Control.mouseLook && m_Control.viewMode != 1 && !m_bDoubleClick && !m_bDragging && !m_bClickUsed &&
      !m_bUICapturedButton) {
    CBRG_Vector3 origin, direction;
    ScreenToRay(x, y, &origin, &direction);
    const float distance = m_pView->CastRay(origin, direction, kGroundRange);
    if (distance > 0.0f && distance <= kGroundRange) {
      CBRG_Vector3 point = direction;
      point *= distance;
      point += origin;
      FaceOwnCharacterTo(point, 1);
      if (!(flags & 1)) {
        if (m_Control.useCancel) CancelPendingAction(kCancelUseText);
        m_Control.autoRun = 0;
        m_Follow.destination = point;
        m_Follow.active = 1;
        m_Follow.second = 1;
        UpdateCameraFollow(0);
      }
    } else {
      m_Follow.active = 0;
    }
  }
  if (m_dwPendingKind == 4) {
    m_dwPendingKind = 1;
    m_dwPendingSlot = 0;
    ResetCursorMode();
  } else if (m_Data.m_pTarget) {
    SendTargetRequest(0);
    ClearTarget();
  }
}

int CHXO_Game::SuppressWorldClick(int32_t) {
  const int result = m_EventQueue.Post(GAME_EVENT_CLICK_USED, 0, 0, 0);
  if (result == 0) m_bClickUsed = 1;
  return result;
}

int CHXO_Game::SetTextEntryActive() {
  const int result = m_EventQueue.Post(GAME_EVENT_TEXT_ENTRY, 1, 0, 0);
  if (result == 0) m_bTextEntry = 1;
  return result;
}

int CHXO_Game::IsKeyDown(int virtualKey) const {
  return m_hWnd && platform::GetFocus() == m_hWnd && (platform::GetAsyncKeyState(virtualKey) & 0x8000) ? 1 : 0;
}

int CHXO_Game::KeyPressedSinceLastFrame(int virtualKey) const {
  // Held now, or pressed and released since the last query (a tap between two frames).
  return m_hWnd && platform::GetFocus() == m_hWnd && (platform::GetAsyncKeyState(virtualKey) & 0x8001) ? 1 : 0;
}

void CHXO_Game::ResetPhoneticInput() {
  if (!m_pGui) return;
  m_pGui->ClosePhoneticInput();
  m_pGui->ResetPhoneticInput();
}

// ---- Characters -----------------------------------------------------------------------------

int CHXO_Game::OnChar(CBRG_InputHandler* source, int character) {
  if (m_bInputLocked) return 0;
  const uint32_t c = static_cast<uint32_t>(character);
  if (m_Data.m_Config.console) {
    const int32_t state = m_Engine.Console().State();
    if (state > kConsoleOutputOnly || c == '`' || c == '~') {
      m_Engine.OnChar(source, character);
      return 0;
    }
  }
  // Outside the world an open box takes Escape and Return before the text box under it.
  if (!m_bInWorld && AnswerBoxKey(c)) return 0;
  // The information page has no text box: Escape is its "Back".
  if (!m_bInWorld && c == platform::VK_ESCAPE && m_Services.ui && m_Services.ui->GetScreenId() == SCREEN_INFO) {
    ShowFrontScreen(SCREEN_TITLE);
    return 0;
  }
  if (InterfaceVisible() && m_pGui) {
    const int taken = IsControlChar(c) ? m_pGui->InputControlChar(c, 0) : m_pGui->InputChar(c, 0);
    if (taken) return taken;
  }
  if (!m_bInWorld || !m_bZoneReady) return 0;
  if (c == platform::VK_RETURN)
    EnterKey();
  else if (c == platform::VK_ESCAPE)
    EscapeKey();
  return 0;
}

void CHXO_Game::EnterKey() {
  if (m_bTextEntry) return;
  if (IsChatPromptShowing()) SetChatInputPrompt(0);
  if (!TypeReplyPrefix() && m_nGmBroadcast == 1) {
    static constexpr char16_t kBroadcast[] = u"/gm broadcast ";
    TypeIntoChatInput(kBroadcast, static_cast<uint32_t>(std::size(kBroadcast) - 1));
  }
  if (m_pGui) m_pGui->SetFocusWidget(kChatInput);
}

bool CHXO_Game::AnswerBoxKey(uint32_t c) {
  if (c != platform::VK_ESCAPE && c != platform::VK_RETURN) return false;
  for (GameWindow box : kKeyBoxes) {
    if (!IsWindowOpen(box)) continue;
    // Escape is the box's No, or its only button; Return is only an OK: a key never says Yes.
    if (c == platform::VK_ESCAPE || box == kWinMessageBox) CloseWindow(box);
    return true;
  }
  return false;
}

void CHXO_Game::EscapeKey() {
  const uint32_t screen = m_Services.ui ? m_Services.ui->GetScreenId() : 0;
  if ((screen & 0xF000) != 0x2000) return;
  if (AnswerBoxKey(platform::VK_ESCAPE)) return;
  for (GameWindow window : kEscapeOrder) {
    if (IsWindowOpen(window)) {
      CloseWindow(window);
      return;
    }
  }
  if (screen != 0x2000) m_Services.ui->CloseGameScreen();
}

// ---- Key releases ---------------------------------------------------------------------------

int CHXO_Game::OnKeyUp(CBRG_InputHandler*, int key) {
  if (m_bInputLocked) return 0;
  m_EventQueue.Post(GAME_EVENT_TEXT_ENTRY, 0, 0, 0);
  if (m_Data.m_Config.console && m_Engine.Console().State() > kConsoleOutputOnly) return 0;
  if (m_bTextEntry) return 0;
  // An open help or facts page takes the keys, as it takes the movement keys: what is typed into
  // its text field works nothing behind it (its Escape closes it in the frame's update).
  if (m_pUIEvent && m_pUIEvent->IsWebPageOpen()) return 0;
  const int32_t* keys = m_Data.m_Config.keys;
  if (InterfaceVisible() && IsTextEntryFocused() && !AreWindowsHidden()) {
    if (key == static_cast<int>(platform::VK_BACK) || key == static_cast<int>(platform::VK_TAB) ||
        key == static_cast<int>(platform::VK_RETURN) || key == static_cast<int>(platform::VK_ESCAPE))
      return 0;
    if (key == keys[kKeyToggleIME]) {
      ResetPhoneticInput();
      return 0;
    }
    if (m_pGui) {
      const int taken = m_pGui->InputControlChar(static_cast<uint32_t>(key), 0);
      if (taken) return taken;
    }
  }
  if (!m_bInWorld) {
    const uint32_t screen = m_Services.ui ? m_Services.ui->GetScreenId() : 0;
    if (screen >= 0x1000 && screen <= 0x1FFF && key == keys[kKeyToggleIME]) ResetPhoneticInput();
    return 0;
  }
  // A key let go while a zone loads (pressed just after walking into a gate) is dropped: the
  // world it meant is gone, and the next one is not there yet.
  if (!m_bZoneReady) return 0;
  // Shift as it was when this key went down or up: a quick Shift+key has often let Shift go by
  // now, and may have let it go before the key.
  KeyUpBinding(key, (platform::GetKeyState(platform::VK_SHIFT) & 0x8000) != 0 || platform::KeyPressedWithShift(key));
  return 0;
}

void CHXO_Game::AttackKey() {
  if (!m_Control.mouseLook || m_Control.viewMode == 1) {
    AttackTarget(0u);
  } else if (!m_Data.m_pTarget) {
    AttackTarget(0u);
  } else if (FollowTarget(1)) {
    AttackTarget(1u);
  }
}

namespace {

enum KeyAction {
  kActIme, kActSlash, kActMLook, kActMView, kActMap, kActAttack, kActRun, kActCharSheet, kActInventory,
  kActSkills, kActStances, kActPowers, kActParty, kActBrotherhood, kActClan, kActSettings, kActJournal,
  kActScreenShot, kActLastAttacker, kActNearest, kActNearestObject, kActAutoRun, kActFaceTarget, kActSlot,
  kActSlotGroup, kActSit, kActCombatMode, kActNone, kActHotBar, kActToggle, kActFollow, kActShiftScreenShot,
  kActShiftAttack,
};

// Keys are bindings of [Key_Bindings] or fixed virtual keys; the "/" key is the one of scan
// code 0x35 in the keyboard layout.
constexpr int32_t kSlashKey = -1;
constexpr int32_t kFixed = 0x10000;  // kFixed + virtual key
struct KeyRow {
  int32_t binding;  // KeyBinding index, kSlashKey, or kFixed + a virtual key
  KeyAction action;
  int32_t arg;
};

// With Shift, in the order they are tried; the first match wins.
constexpr KeyRow kShiftRows[] = {
    {kFixed + platform::VK_LEFT, kActNone, 0},
    {kFixed + platform::VK_UP, kActNone, 0},
    {kFixed + platform::VK_RIGHT, kActNone, 0},
    {kFixed + platform::VK_DOWN, kActNone, 0},
    {kFixed + platform::VK_F1, kActNone, 0},
    {kFixed + platform::VK_F1 + 1, kActHotBar, 0},
    {kFixed + platform::VK_F1 + 2, kActToggle, kWinPanel0},
    {kFixed + platform::VK_F1 + 3, kActToggle, kWinRadar},
    {kFixed + platform::VK_F1 + 4, kActToggle, kWinSystemMsg},
    {kFixed + platform::VK_F1 + 5, kActToggle, kWinChat},
    {kKeyFaceTarget, kActFollow, 0},
    {kKeyScreenShot, kActShiftScreenShot, 0},
    {kKeyAttack, kActShiftAttack, 0},
};

// Without Shift, in the order they are tried; the first match wins.
constexpr KeyRow kKeyRows[] = {
    {kFixed + platform::VK_LEFT, kActNone, 0},
    {kFixed + platform::VK_UP, kActNone, 0},
    {kFixed + platform::VK_RIGHT, kActNone, 0},
    {kFixed + platform::VK_DOWN, kActNone, 0},
    {kKeyToggleIME, kActIme, 0},
    {kSlashKey, kActSlash, 0},
    {kKeyMLook, kActMLook, 0},
    {kKeyMView, kActMView, 0},
    {kKeyGameMap, kActMap, 0},
    {kKeyAttack, kActAttack, 0},
    {kKeyRunToggle, kActRun, 0},
    {kKeyCharacterScreen, kActCharSheet, 0},
    {kKeyInventoryScreen, kActInventory, 0},
    {kKeySkillScreen, kActSkills, 0},
    {kKeyStance, kActStances, 0},
    {kKeyPower, kActPowers, 0},
    {kKeyParty, kActParty, 0},
    {kKeyBrotherhood, kActBrotherhood, 0},
    {kKeyClan, kActClan, 0},
    {kKeySettings, kActSettings, 0},
    {kKeyQuestJournal, kActJournal, 0},
    {kKeyScreenShot, kActScreenShot, 0},
    {kKeyTargetLastAttacker, kActLastAttacker, 0},
    {kKeyTargetNearestPC, kActNearest, 1},
    {kKeyTargetNearestNPC, kActNearest, 2},
    {kKeyTargetNearestObject, kActNearestObject, 3},
    {kKeyTargetNearestFriendly, kActNearest, 4},
    {kKeyTargetNearestHostile, kActNearest, 5},
    {kKeyAutoRunToggle, kActAutoRun, 0},
    {kKeyFaceTarget, kActFaceTarget, 0},
    {kKeyActivateSlot1 + 0, kActSlot, 0},
    {kKeyActivateSlot1 + 1, kActSlot, 1},
    {kKeyActivateSlot1 + 2, kActSlot, 2},
    {kKeyActivateSlot1 + 3, kActSlot, 3},
    {kKeyActivateSlot1 + 4, kActSlot, 4},
    {kKeyActivateSlot1 + 5, kActSlot, 5},
    {kKeyActivateSlot1 + 6, kActSlot, 6},
    {kKeyActivateSlot1 + 7, kActSlot, 7},
    {kKeyActivateSlot1 + 8, kActSlot, 8},
    {kKeyActivateSlot1 + 9, kActSlot, 9},
    {kKeySlotGroup1 + 0, kActSlotGroup, 0},
    {kKeySlotGroup1 + 1, kActSlotGroup, 1},
    {kKeySlotGroup1 + 2, kActSlotGroup, 2},
    {kKeySlotGroup1 + 3, kActSlotGroup, 3},
    {kKeyToggleSit, kActSit, 0},
    {kKeyToggleCombatMode, kActCombatMode, 0},
};

int32_t KeyOf(const KeyRow& row, const int32_t* keys) {
  if (row.binding == kSlashKey) return static_cast<int32_t>(platform::MapVirtualKeyA(0x35, platform::MAPVK_VSC_TO_VK));
  if (row.binding >= kFixed) return row.binding - kFixed;
  return keys[row.binding];
}

}  // namespace

void CHXO_Game::KeyUpBinding(int key, bool shift) {
  const auto run = [&](const auto& rows) {
    for (const KeyRow& row : rows) {
      if (KeyOf(row, m_Data.m_Config.keys) == key) {
        RunKeyAction(row.action, row.arg);
        return;
      }
    }
  };
  if (shift)
    run(kShiftRows);
  else
    run(kKeyRows);
}

void CHXO_Game::RunKeyAction(int action, int32_t arg) {
  const bool hidden = AreWindowsHidden() != 0;
  const bool buttonsFree = !m_bLeftDown && !m_bRightDown && !m_bDoubleClick && !m_bUICapturedButton;
  CBRG_Camera& camera = m_Engine.Camera();
  switch (static_cast<KeyAction>(action)) {
    case kActIme:
      if (!hidden) ResetPhoneticInput();
      return;
    case kActSlash:
      if (hidden) return;
      if (IsChatPromptShowing()) SetChatInputPrompt(0);
      TypeIntoChatInput(u"/", 1u);
      if (m_pGui) m_pGui->SetFocusWidget(kChatInput);
      return;
    case kActMLook:
      if (!buttonsFree) return;
      if (IsTextEntryFocused() && !hidden) {
        MouseLookOff();
      } else {
        ResetCamera(m_Control.mouseLook ? 0 : 1);
      }
      return;
    case kActMView:
      if ((m_Control.mouseLook && m_Control.viewMode == 0) || !buttonsFree) return;
      // Mouse look on here is free view: the key leaves it, and the next mouse look is the
      // camera behind the character again.
      if (IsTextEntryFocused() || m_Control.mouseLook) {
        MouseLookOff();
      } else {
        m_Control.mouseLook = 1;
        camera.SetFollow(1);
        m_Control.viewMode = 1;
      }
      return;
    case kActMap:
      ToggleWindow(kWinMap);
      return;
    case kActAttack:
      AttackKey();
      return;
    case kActRun:
      ToggleRunMode();
      return;
    case kActCharSheet:
      ToggleCharSheet();
      return;
    case kActInventory:
      ToggleInventory();
      return;
    case kActSkills:
      ToggleSkills();
      return;
    case kActStances:
      ToggleStances();
      return;
    case kActPowers:
      TogglePowers();
      return;
    case kActParty:
      TogglePartyWindow(m_Data.m_Config.optionFlags & 0x10);
      return;
    case kActBrotherhood:
      if (IsWindowOpen(kWinBrotherList))
        CloseWindow(kWinBrotherList);
      else
        SendBrotherListRequest();
      return;
    case kActClan: {
      bool closed = false;
      for (GameWindow window : {kWinClanMember, kWinClanHallList, kWinClanOfficer}) {
        if (IsWindowOpen(window)) {
          CloseWindow(window);
          closed = true;
        }
      }
      const int listClosed = IsWindowOpen(kWinList927) ? CloseWindow(kWinList927) : 0;
      if (!closed && !listClosed) SendGuildAllyListRequest();
      return;
    }
    case kActSettings:
      ToggleOptionsWindow();
      return;
    case kActJournal:
      ToggleJournal();
      return;
    case kActScreenShot:
      m_EventQueue.Post(GAME_EVENT_SCREENSHOT, 0, 0, 1);
      return;
    case kActLastAttacker:
      TargetLastAttacker();
      return;
    case kActNearest:
      TargetNextNearest(arg);
      return;
    case kActNearestObject:
      if (IsWindowOpen(kWinLoot) && m_Items.container.kind == 0)
        TakeAllLoot();
      else
        TargetNextNearest(arg);
      return;
    case kActAutoRun:
      ToggleAutoRun();
      return;
    case kActFaceTarget:
      FaceTarget();
      return;
    case kActSlot:
      UseHotBarKey(arg);
      return;
    case kActSlotGroup:
      ShowHotBarGroup(arg);
      RefreshHotBar();
      return;
    case kActSit: {
      // The own character's state as the zone's entity state set it: standing sits, seated stands.
      if (m_World.ownState == 0) SendAction(1);
      if (m_World.ownState == 2) SendAction(2);
      return;
    }
    case kActCombatMode:
      SendNextStanceRequest();
      return;
    case kActNone:
      return;
    case kActHotBar:
      ToggleHotBar();
      return;
    case kActToggle:
      ToggleWindow(static_cast<GameWindow>(arg));
      return;
    case kActFollow:
      FollowTarget(0);
      return;
    case kActShiftScreenShot:
      m_EventQueue.Post(GAME_EVENT_SCREENSHOT, 1, 0, 1);
      return;
    case kActShiftAttack:
      if (m_Control.mouseLook && m_Control.viewMode != 1)
        AttackKey();
      else
        AttackTarget(1u);
      return;
  }
}
