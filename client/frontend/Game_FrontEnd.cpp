// The front end: messages between log-in and the first scene, the world and character lists,
// the way back from the world to the main menu.
#include <cstdio>
#include <cstring>

#include "client/game/Game.h"
#include "platform/sys/Sys.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
// Marks the selected row in the world and character lists; the other rows and the cleared widgets
// use kWhite.
constexpr uint32_t kRed = 0xFFFF0000u;
// Each row pairs a name widget with a status widget. The ids don't run in step with the rows (row
// 4 has 40 and 41, row 5 has 38 and 39), so they are looked up and not computed.
constexpr uint32_t kWorldWidgets[6][2] = {{30, 31}, {32, 33}, {34, 35}, {36, 37}, {40, 41}, {38, 39}};

// Row 0 has a widget id apart from the others: row 0 gives 62, row 1 gives 66, row 13 gives 78.
uint32_t SlotRowWidget(int32_t row) { return row == 0 ? 62u : static_cast<uint32_t>(65 + row); }

}  // namespace

// ---- Small front-end helpers -----------------------------------------------------------------

void CHXO_Game::FrontBox(uint32_t textId, int32_t button) { m_pFrontUi->ShowMessageBox2(1, textId, 0, 0, button); }

// Same call as FrontBox, with 0 in place of its leading 1 to take the box down.
void CHXO_Game::HideFrontBox() { m_pFrontUi->ShowMessageBox2(0, 0, 0, 0, 0); }

void CHXO_Game::ShowFrontScreen(uint32_t screenId) { m_pFrontUi->ShowScreen(screenId); }

// Looks the text up and puts it in the widget. A lookup that yields nothing clears the widget, so
// the unfilled buffer is never shown.
void CHXO_Game::WidgetText(uint32_t widget, uint32_t textId, uint32_t colour, uint32_t count, const uint32_t* args) {
  char16_t text[256];
  const int length = m_pSteps->GetText(textId, text, 256, count, args);
  m_pFrontUi->SetWidgetTextColour(widget, length > 0 ? text : nullptr, length > 0 ? length : 0, colour);
}

// ---- Dispatch ------------------------------------------------------------------------------

void CHXO_Game::OnMenuMessageNow(MsgHeader& message) {
  switch (message.id) {
    case MSG_NEW_CHAR_DATA: OnNewCharData(message); break;
    case MSG_TEMPLATE_DATA: OnTemplateData(message); break;
    case MSG_CHAR_LIST: OnCharList(message); break;
    case MSG_CHAR_GEN_OK: OnCharGenOk(message); break;
    case MSG_CHAR_GEN_FAIL: OnCharGenFail(message); break;
    // The connection is left alone here; its state picks the screen. An authorized or lobby
    // connection can still choose a world, so it goes back to that list, while a running one goes
    // to the title. In other states only the timer stops.
    case MSG_NET_GENERAL_FAILURE: {
      m_LoginTimer.SetActive(0);
      platform::OutputDebugStringA("General failure error\n");
      const int32_t state = m_Services.net->GetState();
      if (state == STAT_AUTHORIZED || state == STAT_LOBBY) {
        ShowFrontScreen(SCREEN_WORLD_LIST);
        FrontBox(154, 1);
      } else if (state == STAT_RUNNING) {
        ShowFrontScreen(SCREEN_TITLE);
        FrontBox(153, 1);
      }
      break;
    }
    case MSG_NET_LOGIN_OK:
      // The menu box may still be up from an earlier MSG_NET_IN_USE, which shows it during its
      // wait.
      m_pFrontUi->ShowMenuBox(0, 0, 0);
      if (RequestWorldList() < 0) {
        Logout(1);
      } else {
        ShowFrontScreen(SCREEN_WORLD_LIST);
        // Stays up until the world list arrives, where HideFrontBox takes it down.
        FrontBox(60, 0);
        m_LoginTimer.Start(m_Data.m_Config.menuTimeOut);
      }
      break;
    case MSG_NET_WORLD_OK:
      LogLine("CLIENT:: Received OK,sending request for character list\n");
      ShowCharScreenPage(0);
      FrontBox(60, 0);
      RequestCharacterList();
      // RequestCharacterList starts no timer of its own, unlike RequestWorldList, so the wait for
      // the list is limited here. OnCharList stops the timer.
      m_LoginTimer.Start(m_Data.m_Config.menuTimeOut);
      break;
    case MSG_NET_ZONE_OK: OnZoneOk(message); break;
    case MSG_NET_WORLD_LIST: {
      m_LoginTimer.SetActive(0);
      HideFrontBox();
      // All the slots are emptied, not just the used ones, because SelectWorldRow takes an empty
      // address as the sign of an unused slot.
      for (WorldSlot& world : m_Front.worlds) world = WorldSlot{};
      m_Front.selectedWorld = m_Front.firstWorld = m_Front.worldCount = 0;
      while (m_Front.worldCount < FrontEndState::kMaxWorlds) {
        // Each call with 2 hands out one record of the list asked for in RequestWorldList; null
        // ends it. Records beyond kMaxWorlds are not read.
        const WorldListEntry* record = m_pLobby->WorldListOp(2);
        if (!record) break;
        WorldSlot& world = m_Front.worlds[m_Front.worldCount++];
        std::snprintf(world.address, sizeof world.address, "%s", record->address);
        int32_t n = 0;
        // Widens the name to 16-bit units. Going through unsigned char keeps high bytes from being
        // sign-extended: 0xE9 becomes 0x00E9, not 0xFFE9. The length is kept beside the name, so
        // no terminator is needed.
        for (const char* c = record->name; *c && n < 255; ++c) world.name[n++] = static_cast<unsigned char>(*c);
        world.nameLength = n;
        world.status = record->status;
      }
      RefreshWorldList();
      break;
    }
    case MSG_NET_ZONE_FAIL: OnFrontError(790); break;
    case MSG_NET_DISCONNECTED: OnDisconnectedOrTimeout(56); break;
    case MSG_NET_COMMS_FAILED_ID:
    case MSG_NET_ZONE_CONNECT_FAILED: OnFrontError(68); break;
    case MSG_NET_CHAR_DISABLED:
      m_LoginTimer.SetActive(0);
      platform::OutputDebugStringA("Char Disabled\n");
      Logout(1);
      ShowFrontScreen(SCREEN_TITLE);
      FrontBox(298, 1);
      break;
    case MSG_NET_IN_USE:
      m_LoginTimer.SetActive(0);
      platform::OutputDebugStringA("Comms in use\n");
      // The first five such answers each start a 30-second wait; the sixth gives up and goes to
      // the title screen. Login sets the count back to 0 but RepeatLogin does not, so repeated
      // attempts count towards the same limit.
      if (m_Front.retryCount < 5) {
        ++m_Front.retryCount;
        m_LoginTimer.Start(30000);
        // The front box goes first, since the menu box takes over the waiting text.
        HideFrontBox();
        m_pFrontUi->ShowMenuBox(1, 60, 1);
      } else {
        m_Services.net->Disconnect();
        m_pLobby->Start();
        m_pFrontUi->ShowMenuBox(0, 0, 0);
        ShowFrontScreen(SCREEN_TITLE);
        FrontBox(871, 1);
      }
      break;
    case MSG_NET_DISABLED: OnFrontError(872); break;
    // Shows the same text as MSG_NET_ZONE_FAIL, but keeps the connection and the current screen.
    case MSG_NET_ZONE_UNAVAILABLE:
      m_LoginTimer.SetActive(0);
      FrontBox(790, 1);
      break;
    case MSG_NET_NO_CREDIT: OnFrontError(954); break;
    case MSG_NET_BILLING_ISSUE: OnFrontError(953); break;
    default: break;
  }
}

// Communication errors: disconnect and restart, title screen, the text.
void CHXO_Game::OnFrontError(uint32_t textId) {
  m_LoginTimer.SetActive(0);
  // The text id also picks the debug line; an id without a case here is still shown to the player,
  // just not logged.
  switch (textId) {
    case 68: platform::OutputDebugStringA("Comms error\n"); break;
    case 790: platform::OutputDebugStringA("Comms zone fail\n"); break;
    case 872: platform::OutputDebugStringA("Comms disabled\n"); break;
    case 953: platform::OutputDebugStringA("Billing issue\n"); break;
    case 954: platform::OutputDebugStringA("No credit\n"); break;
    default: break;
  }
  // The connection is closed before the lobby starts again, the same order as in Logout and
  // CancelLogin. Unlike Logout, this neither sends a log-out nor waits for the disconnect message.
  m_Services.net->Disconnect();
  m_pLobby->Start();
  ShowFrontScreen(SCREEN_TITLE);
  FrontBox(textId, 1);
}

// Text 56 means a lost connection; OnMenuTimeoutNow passes 57 for a timeout. On the log-in screen
// the next log-in server is tried before the player is sent back to the title.
void CHXO_Game::OnDisconnectedOrTimeout(uint32_t textId) {
  m_LoginTimer.SetActive(0);
  platform::OutputDebugStringA(textId == 56 ? "Disconnected\n" : "Timed out\n");
  // Read before Logout, which handles window messages while it waits, so the choice rests on the
  // screen that was up when the connection ended.
  const bool onLogin = m_Services.ui && m_Services.ui->GetScreenId() == SCREEN_LOGIN;
  Logout(1);
  // Must follow Logout: that call stops the login timer and disconnects, which would undo a new
  // attempt. A result of 0 means the attempt is under way with its timer running, so the log-in
  // screen stays.
  if (onLogin && RetryLogin() == 0) {
    FrontBox(141, 0);
    return;
  }
  ShowFrontScreen(SCREEN_TITLE);
  FrontBox(textId, 1);
}

void CHXO_Game::OnMenuTimeoutNow() { OnDisconnectedOrTimeout(57); }

void CHXO_Game::OnZoneOk(const MsgHeader& message) {
  // Checked before any field is read, so a short message leaves the stored scene entry and the
  // ready flags as they were.
  if (message.length < kSceneEntrySize || !message.payload) {
    LogLine("ERROR::CLIENT:: OK to play of %u bytes dropped\n", static_cast<unsigned>(message.length));
    return;
  }
  // Little-endian layout: scene id at 0, character id at 4, model id at 8, then x, y, z and facing
  // as floats at 12, 16, 20 and 24.
  const uint8_t* p = message.payload;
  SceneEntry& entry = m_Front.sceneEntry;
  entry.sceneId = platform::LoadU32LE(p);
  entry.characterId = platform::LoadU32LE(p + 4);
  entry.modelId = platform::LoadU32LE(p + 8);
  float* floats[4] = {&entry.x, &entry.y, &entry.z, &entry.facing};
  for (int i = 0; i < 4; ++i) {
    const uint32_t bits = platform::LoadU32LE(p + 12 + 4 * i);
    // Copies the bit pattern; a cast would convert the integer's value instead.
    std::memcpy(floats[i], &bits, 4);
  }
  if (m_nRecvLog)
    LogLine("CLIENT:: Received OK to play, ID=%u MODEL=%u SCENE=%u LOC=(%5.2f, %5.2f, %5.2f) FACING=%5.2f\n",
            entry.characterId, entry.modelId, entry.sceneId, entry.x, entry.y, entry.z, entry.facing);
  // Input waits for the scene: the load sets it again however it ends.
  if (m_EventQueue.Post(GAME_EVENT_LOAD_SCENE, 0, 0, 0) >= 0) m_bZoneReady = 0;
  m_Front.inputReady = 0;
}

// ---- World list ------------------------------------------------------------------------------

void CHXO_Game::SelectWorldRow(int32_t row) {
  // Rows count from 1, from the top of the six shown.
  if (row < 1 || row > 6) return;
  // With firstWorld 3, row 2 gives index 4.
  const int32_t index = m_Front.firstWorld + row - 1;
  // A row below the last world still yields an index inside the array, so the empty address is
  // what refuses it.
  if (index >= FrontEndState::kMaxWorlds || m_Front.worlds[index].address[0] == '\0') return;
  m_Front.selectedWorld = index;
  RefreshWorldList();
}

// Moves the list by one row, not by a screenful, and leaves the selection as it is. The last world
// may come to stand in the top row: with 8 worlds firstWorld runs from 0 to 7. An empty list stays
// at 0.
void CHXO_Game::PageWorldList(int32_t up) {
  if (up) {
    if (m_Front.firstWorld > 0) --m_Front.firstWorld;
  } else if (m_Front.firstWorld < m_Front.worldCount - 1) {
    ++m_Front.firstWorld;
  }
  RefreshWorldList();
}

// Rewrites all six rows from m_Front, so it must run after each change of the list, its first row
// or the selection.
void CHXO_Game::RefreshWorldList() {
  for (int32_t row = 0; row < 6; ++row) {
    const uint32_t nameWidget = kWorldWidgets[row][0];
    const uint32_t statusWidget = kWorldWidgets[row][1];
    const int32_t index = m_Front.firstWorld + row;
    if (index >= m_Front.worldCount || index >= FrontEndState::kMaxWorlds) {
      // Rows past the end are blanked, or the text of an earlier list or position would remain.
      m_pFrontUi->SetWidgetTextColour(nameWidget, nullptr, 0, kWhite);
      m_pFrontUi->SetWidgetTextColour(statusWidget, nullptr, 0, kWhite);
      continue;
    }
    const WorldSlot& world = m_Front.worlds[index];
    const uint32_t colour = index == m_Front.selectedWorld ? kRed : kWhite;
    m_pFrontUi->SetWidgetTextColour(nameWidget, world.name, world.nameLength, colour);
    // Bit 15 says that the low 15 bits hold a load to be shown as a word in its own colour: 0x8032
    // gives 50, so text 958. Without the bit the status is shown as a plain number in the row's
    // colour.
    if (world.status & 0x8000) {
      const uint32_t load = world.status & 0x7FFF;
      if (load <= 20)
        WidgetText(statusWidget, 957, 0xFF00FF00u);
      else if (load <= 90)
        WidgetText(statusWidget, 958, 0xFFFF7F3Fu);
      else
        WidgetText(statusWidget, 959, 0xFFFF7F7Fu);
    } else {
      char digits[8];
      const int n = std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(world.status));
      char16_t text[8];
      // Decimal digits widen one for one to 16-bit units; n carries the length, so no terminator
      // is written.
      for (int i = 0; i < n; ++i) text[i] = static_cast<char16_t>(digits[i]);
      m_pFrontUi->SetWidgetTextColour(statusWidget, text, n, colour);
    }
  }
}

// ---- Character list ----------------------------------------------------------------------------

void CHXO_Game::OnCharList(const MsgHeader& message) {
  m_LoginTimer.SetActive(0);
  HideFrontBox();
  // Taken and reset before the size check, so even a refused list uses them up and they can't
  // affect a later one.
  const int32_t created = m_Front.createdSlot;
  const uint32_t createdText = m_Front.createdText;
  m_Front.createdSlot = -1;
  m_Front.createdText = 0;
  // The reads below use fixed offsets, the last one ending at byte 296, so a list of any other
  // length is refused as a whole.
  if (message.length != kCharListSize || !message.payload) {
    Logout(1);
    ShowFrontScreen(SCREEN_TITLE);
    FrontBox(71, 1);
    return;
  }
  // Byte 0 is the count and byte 1 the maximum. Three names of 40 bytes follow from 2; after them
  // each field is an array of three: 16-bit values from 122, 128 and 134, 32-bit values from 140,
  // ten equipment words per character from 152, then pose from 272 and weapons from 284.
  const uint8_t* p = message.payload;
  if (m_nRecvLog) LogLine("CLIENT:: Received character list, COUNT=%u MAXCHAR=%u\n", p[0], p[1]);
  for (CharSlot& slot : m_Front.slots) slot = CharSlot{};
  m_Front.selectedSlot = 0;
  m_Front.newCharRow = -1;
  // The payload holds three entries: a larger count is cut to three.
  const int32_t count = p[0] > FrontEndState::kServerSlots ? FrontEndState::kServerSlots : p[0];
  m_Front.charCount = count;
  for (int32_t i = 0; i < count; ++i) {
    CharSlot& slot = m_Front.slots[i];
    int32_t n = 0;
    // A name has up to 20 units and ends at a zero unit or at the full 20. Unit 3 of entry 1 lies
    // at 2 + 40 + 6 = 48.
    while (n < 20) {
      const char16_t unit = platform::LoadU16LE(p + 2 + 40 * i + 2 * n);
      if (unit == 0) break;
      slot.name[n++] = unit;
    }
    slot.nameLength = n;
    slot.infoLevel = platform::LoadU16LE(p + 122 + 2 * i);
    slot.infoValue = platform::LoadU16LE(p + 128 + 2 * i);
    slot.infoText = platform::LoadU16LE(p + 134 + 2 * i);
    slot.appearance = platform::LoadU32LE(p + 140 + 4 * i);
    for (int k = 0; k < 10; ++k) slot.equipment[k] = platform::LoadU32LE(p + 152 + 40 * i + 4 * k);
    slot.pose = platform::LoadU32LE(p + 272 + 4 * i);
    slot.weapons = platform::LoadU32LE(p + 284 + 4 * i);
  }
  m_Front.rowCount = count;
  // While the maximum isn't reached, one more row is added for making a character. With 2
  // characters and a maximum of 3 it is row 2, and rowCount becomes 3 while charCount stays 2. If
  // text 99 yields nothing there is no such row and newCharRow stays -1.
  if (count < p[1]) {
    CharSlot& row = m_Front.slots[count];
    const int length = m_pSteps->GetText(99, row.name, 20, 0, nullptr);
    if (length > 0) {
      row.nameLength = length;
      m_Front.newCharRow = count;
      m_Front.rowCount = count + 1;
    }
  }
  LoadCharScreenBackground(false);
  m_Front.charBackground = m_CharQuad.IsLoaded() != 0;
  // LoadCharSelectModel drops the model too, but ShowCharSlot returns before reaching it when the
  // slot has no name; an empty list would keep the old character.
  m_Front.selectionPreview.reset();
  m_Front.selectionAppearance = 0;
  // createdSlot counts from 0 and ShowCharSlot from 1, so a character made in slot 2 is shown as
  // number 3. A slot outside the list falls back to the first.
  ShowCharSlot(created >= 0 && created < count ? created + 1 : 1);
  // Needed for an empty list, where ShowCharSlot returns without redrawing the rows.
  RefreshCharSlotTexts();
  // Matches screen ids 0x1000 to 0x1FFF. It must come before the box for a created character,
  // which it would otherwise close at once.
  if (m_Services.ui && (m_Services.ui->GetScreenId() & 0xF000) == 0x1000) HideFrontBox();
  // The answer to a character made stays over the list until the player closes it.
  if (createdText) FrontBox(createdText, 1);
}

void CHXO_Game::ShowCharSlot(int32_t number) {
  if (number < 1 || number > FrontEndState::kMaxSlots) return;
  const int32_t slot = number - 1;
  // No name means no row. The new-character row has its text as a name, so it can be selected like
  // the others.
  if (m_Front.slots[slot].nameLength == 0) return;
  m_Front.selectedSlot = slot;
  RefreshCharSlotTexts();
  LoadCharSelectModel();
  // Follows LoadCharSelectModel because the camera is chosen by the type of the model now on the
  // stage.
  SetCharScreenCamera(0, 0);
  ShowSlotInfo();
}

void CHXO_Game::ShowSlotInfo() {
  const int32_t slot = m_Front.selectedSlot;
  // The new-character row has no character behind it, so the info widget is cleared.
  if (slot == m_Front.newCharRow || slot >= m_Front.rowCount) {
    m_pFrontUi->SetWidgetTextColour(81, nullptr, 0, kWhite);
    return;
  }
  const CharSlot& s = m_Front.slots[slot];
  char16_t text[512];
  int total = 0;
  // Adds one text after the last, giving GetText only the room left: after 30 units the next may
  // take 482. A lookup that yields nothing leaves total unchanged.
  auto append = [&](uint32_t id, uint32_t count, const uint32_t* args) {
    const int n = m_pSteps->GetText(id, text + total, 512 - total, count, args);
    if (n > 0) total += n;
  };
  const uint32_t level = s.infoLevel, value = s.infoValue;
  append(3, 1, &level);
  // A value or text id of 0 means there is nothing to show, so that piece is left out.
  if (value != 0) append(4, 1, &value);
  if (s.infoText != 0) append(s.infoText, 0, nullptr);
  m_pFrontUi->SetWidgetTextColour(81, text, total, kWhite);
}

void CHXO_Game::RefreshCharSlotTexts() {
  // Goes through all 14 row widgets each time, so rows that an earlier, longer list had filled are
  // cleared.
  for (int32_t row = 0; row < 14; ++row) {
    const uint32_t widget = SlotRowWidget(row);
    if (row < m_Front.rowCount && row < FrontEndState::kMaxSlots) {
      const CharSlot& slot = m_Front.slots[row];
      m_pFrontUi->SetWidgetTextColour(widget, slot.name, slot.nameLength, row == m_Front.selectedSlot ? kRed : kWhite);
    } else {
      m_pFrontUi->SetWidgetTextColour(widget, nullptr, 0, kWhite);
    }
  }
}

// ---- Leaving the world ----------------------------------------------------------------------

void CHXO_Game::ReturnToMainMenuNow(uint32_t how) {
  // The steps down to the m_bInWorld test run even when no world was entered, which gives input
  // back after a scene entry that had switched it off.
  m_bZoneReady = 1;
  m_dwCountdownAction = 0;
  m_dwCountdownStart = 0;
  m_CountdownTimer.Stop();
  m_Front.inputReady = 1;
  m_DeferredMsgs.Clear();
  m_Announcements.Clear();
  m_Cooldowns.Clear();
  if (m_pProtocol) m_pProtocol->ResetForMainMenu();
  // Saving and teardown are for a world that was entered. The flag is cleared below, so a second
  // call stops here.
  if (!m_bInWorld) return;
  // Open windows are dealt with before the settings are gathered and saved.
  if (m_pPanelUi && m_pPanelUi->IsOpen(UIWIN_FILTER)) RevertFilterOptions();
  if (IsFactsPageOpen()) OpenFactsPage(0);
  if (IsHelpPagesOpen()) OpenHelpPages(0);

  // The saves use this id and the player's data, so they come before ClearWorld, which resets the
  // own character and clears the entities.
  const uint32_t own = m_Data.m_dwOwnCharId;
  SavePlayerData();
  m_UIOps.PutWindowSettings(m_Data.m_Config);
  m_Data.SavePlayerUI(own);
  m_Data.SaveGuildNames();
  m_Data.ClearChatNames();
  m_MacroList.SaveMacroFile(own);

  m_bInWorld = 0;
  if (m_pProtocol) m_pProtocol->ForgetPendingOffer();
  m_Front.sceneId = kNoScene;
  m_ChatQueue.Clear();
  ClearWorld();

  char project[256];
  // A project path that can't be found is only logged and the way out goes on; a project that
  // fails to load goes to EndOnMissingUIProject.
  if (!GetUIProjectFile(0x1000, project, sizeof project)) {
    platform::OutputDebugStringA("CHXO_Game::ReturnToMainMenu() - Critical error cannot load UI project!\n");
  } else if (!m_pSteps->LoadUIProject(project, 0x1000)) {
    EndOnMissingUIProject();
  }
  ResetInputState();
  // May block for about three seconds while it waits for the disconnect message.
  Logout(1);
  // Only posts the quit message, so the remaining steps still run before the message loop sees it.
  if (how == kActionQuit) platform::PostQuitMessage(0);
  if (m_Services.ui) m_Services.ui->ResetMainMenuUI();
  m_EventQueue.Post(GAME_EVENT_PLAY_MUSIC, 0, 3, 0);
  m_Front.worldLeaving = false;
}

// Releases models and name tags while the records still hold their handles, then the own character
// and the scene, and the records last.
void CHXO_Game::ClearWorld() {
  m_pSceneWorld->SetCameraFollow(0);
  // Every record's model and name tags; the own character's model goes with the scene world.
  const uint32_t own = m_Data.m_dwOwnCharId;
  for (CharacterRecord* c = m_Data.FirstCharacter(); c; c = m_Data.NextCharacter()) {
    if (c->handle && c->id != own) ReleaseEntityModel(c);
    // Done for the own character as well: DeleteOwnCharacter removes its model below, and no
    // record may keep a pointer to it.
    c->handle = nullptr;
    // A negative number means that the record has no name tag.
    if (m_Services.ui && c->nameTag >= 0) m_Services.ui->FreeNameTag(c->nameTag);
    if (m_Services.ui && c->nameTag2 >= 0) m_Services.ui->FreeNameTag(c->nameTag2);
  }
  for (EntityRecord* o = m_Data.FirstObject(); o; o = m_Data.NextObject()) {
    if (o->handle) ReleaseEntityModel(o);
    o->handle = nullptr;
    if (m_Services.ui && o->nameTag >= 0) m_Services.ui->FreeNameTag(o->nameTag);
  }
  // The clicked destination and its marker.
  m_Follow.active = 0;
  m_pSceneWorld->RemoveMarkerEffect();
  m_pSceneWorld->DeleteOwnCharacter();
  m_pSceneWorld->RemoveScene();
  m_Data.ResetOwnCharacter();
  m_Data.ClearEntities(true);
}

void CHXO_Game::ResetInputState() {
  m_bClickUsed = 0;
  m_bTextEntry = 0;
  m_bNpcDialogOpen = 0;
  m_bInputLocked = 0;
  // The model and its appearance word are reset together, since the camera takes the character
  // type from the word while there is a model.
  m_Front.selectionPreview.reset();
  m_Front.selectionAppearance = 0;
}
