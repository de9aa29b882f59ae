// Main loop and per-frame update.
#include <algorithm>
#include <cstring>
#include <string>

#include "client/game/Game.h"

// Runs the client's main loop and the work of each frame. Window messages go first, one per pass;
// when none waits, the engine renders the world and calls Update, or the loop calls Update itself
// and then draws the front end. UpdateFrame handles queued events, then pending removals, then the
// network and timers, with m_RecvMsg as the shared buffer for incoming messages. World messages
// that arrive in an unrendered update are held and dispatched in the next rendered one that gets
// that far. A quit message already waiting at the start ends the loop before its first frame.
int CHXO_Game::MainLoop() {
  platform::MSG msg{};
  if (platform::PeekMessageA(&msg, nullptr, 0, 0, platform::PM_NOREMOVE) && msg.message == platform::WM_QUIT)
    return static_cast<int>(msg.wParam);
  msg.message = platform::WM_NULL;
  while (msg.message != platform::WM_QUIT) {
    if (m_OnFrame) m_OnFrame();
    if (platform::PeekMessageA(&msg, nullptr, 0, 0, platform::PM_REMOVE)) {
      platform::TranslateMessage(&msg);
      platform::DispatchMessageA(&msg);
      continue;
    }
    if (m_bInWorld) {
      m_Services.engine->Frame();  // renders, then calls Update with the result
    } else {
      Update(1);
      // The update that entered the world leaves the loading screen's last frame on show until
      // the world's first: a front-end frame now would be the interface over no scene.
      if (!m_bInWorld) m_pSteps->FrontEndFrame();
    }
  }
  return static_cast<int>(msg.wParam);
}

void CHXO_Game::Update(int32_t rendered) { UpdateFrame(rendered); }

// First half of an event's handling, run on what Peek returns: it gives the player a sign, such as
// a text or stopped music, while the work itself is left to CarryOut.
void CHXO_Game::Announce(uint32_t kind, uint32_t value, bool& announcedClickUsed) {
  const bool mainMenu = m_Services.ui && (m_Services.ui->GetScreenId() & 0xF000) == 0x1000;
  switch (kind) {
    case GAME_EVENT_RETURN_TO_MENU:
      m_Services.audio->StopMusic(m_Engine.WorldTime());
      if (m_bInWorld) ShowSystemText(58);
      break;
    case GAME_EVENT_LOAD_SCENE:
      m_Services.audio->StopMusic(m_Engine.WorldTime());
      if (m_bInWorld) ShowSystemText(102);
      if (mainMenu) {
        m_Services.ui->ShowMessageBox(61, 0);
        m_GameRenderer.RequestRedraw();
      }
      break;
    case GAME_EVENT_CLICK_USED:
      // Tells CarryOut that the click event was announced in this same update; m_bClickUsed then
      // stays set instead of being cleared.
      announcedClickUsed = true;
      break;
    case GAME_EVENT_SCREENSHOT:
      ShowSystemText(142);
      // Bit 0 hides the interface and bit 1 the own character, so a value of 3 hides both.
      // CarryOut tests the same bits to bring them back.
      if (value & 1) m_bHideInterface = 1;
      if (value & 2) m_pSteps->SetOwnCharacterHidden(1);
      break;
    case GAME_EVENT_WINDOW_CLOSED:
      if (value == 665) m_bNpcDialogOpen = 0;
      break;
    case GAME_EVENT_BUG_SCREENSHOT:
      ShowSystemText(142);
      break;
    default:
      break;
  }
}

// Returns 1 only for the return to the menu and the scene load. UpdateFrame then skips the rest of
// its work, which would otherwise run on a scene that has just been replaced.
int CHXO_Game::CarryOut(uint32_t kind, uint32_t value, uint32_t param, bool announcedClickUsed) {
  switch (kind) {
    case GAME_EVENT_RETURN_TO_MENU:
      // Messages held for names of this log-in are never replayed.
      if (m_pProtocol) m_pProtocol->ClearHeldMessages();
      m_pSteps->ReturnToMainMenu(param);
      // A value of 0 means no box; the countdown uses this to leave without a message.
      if (value != 0 && m_Services.ui) m_Services.ui->ShowMessageBox(value, 1);
      return 1;
    case GAME_EVENT_LOAD_SCENE:
      m_pSteps->LoadScene();
      return 1;
    case GAME_EVENT_PLAY_MUSIC:
      // Requests during a zone transfer are dropped, not postponed. Bits 0 and 1 of param become
      // the two flags: param 2 passes 0 and 1.
      if (!m_bZoneTransfer)
        m_Services.audio->PlayMusic(static_cast<int32_t>(value), m_Engine.WorldTime(), param & 1, (param >> 1) & 1);
      break;
    case GAME_EVENT_CLICK_USED:
      if (!announcedClickUsed) m_bClickUsed = 0;
      break;
    case GAME_EVENT_TEXT_ENTRY:
      m_bTextEntry = value & 1;
      break;
    case GAME_EVENT_SEND_DIALOG_RESPONSE:
    case GAME_EVENT_SEND_GOLD_ENTRY: {
      const bool dialog = kind == GAME_EVENT_SEND_DIALOG_RESPONSE;
      // The value picks the slot in either source. A result of 0 means there is nothing to send,
      // but the steps after the send still run.
      const int filled = dialog ? m_pSteps->GetDialogResponse(value, m_SendMsg) : m_GoldEntryResponse.GetSlot(value, m_SendMsg);
      if (filled) {
        if (m_nSendLog)
          LogLine(dialog ? "CLIENT:: Sent dialog response, MESSAGE_ID=%X SIZE=%u\n"
                         : "CLIENT:: Sent gold entry response, MESSAGE_ID=%X SIZE=%u\n",
                  m_SendMsg.id, m_SendMsg.length);
        m_Services.net->Send(m_SendMsg, static_cast<int>(param));
      }
      // Cleared whether or not anything was sent, so no later use of m_SendMsg can reach this
      // payload.
      m_SendMsg.payload = nullptr;
      if (dialog) m_GameRenderer.RequestRedraw();
      if (dialog && m_Services.ui && (m_Services.ui->GetScreenId() & 0xF000) == 0x1000)
        m_Services.ui->ShowMessageBox(60, 0);
      break;
    }
    case GAME_EVENT_SCREENSHOT: {
      char path[260] = {};
      if (m_Services.engine->TakeScreenshot(path, sizeof path) >= 0 && path[0]) ReportScreenshot(path);
      // The interface and the character come back even when the screenshot failed.
      if (value & 1) m_bHideInterface = 0;
      if (value & 2) m_pSteps->SetOwnCharacterHidden(0);
      break;
    }
    case GAME_EVENT_BUG_SCREENSHOT:
      m_pSteps->SubmitBugReport(1);
      break;
    case GAME_EVENT_AUDIO_RESET:
      // The value counts down the updates to wait, one repost at a time: 2 is posted again as 1,
      // then as 0, and the third handling starts the dip.
      if (value > 0)
        m_EventQueue.Post(GAME_EVENT_AUDIO_RESET, value - 1, 0, 0);
      else
        StartAudioDip();
      break;
    default:
      break;
  }
  return 0;
}

void CHXO_Game::ReportScreenshot(const char* path) {
  // The name in the game folder ("Screenshots/scr000.jpg"), as the player finds it there.
  const std::string file = platform::ResolvePath(path);
  static constexpr char kTaken[] = "Screenshot taken! ";
  std::u16string line(kTaken, kTaken + sizeof kTaken - 1);
  // Going through unsigned char keeps bytes above 0x7F from being sign-extended where char is
  // signed: 0xE9 must become 0x00E9, not 0xFFE9.
  for (const char c : file) line += static_cast<char16_t>(static_cast<unsigned char>(c));
  line.resize(std::min<size_t>(line.size(), 255));
  AddSystemMessage(line.data(), static_cast<uint32_t>(line.size()), kSystemColour);
  if (m_Data.m_Config.windowOpen[0] && m_Services.ui) m_Services.ui->ShowSystemMsgWindow(1);
}

void CHXO_Game::StartAudioDip() {
  const GameConfig& config = m_Data.m_Config;
  // The temporary volume must differ from the configured one, so a setting already at -10000 goes
  // to -9900 instead. UpdateAudioDip puts the configured values back after kAudioDipMs.
  m_Services.audio->SetSoundVolume(config.soundVolume == -10000 ? -9900 : -10000);
  m_Services.audio->SetMusicVolume(config.musicVolume == -10000 ? -9900 : -10000);
  m_bAudioDip = 1;
  m_dwAudioDipStart = m_Services.clock->Now();
}

void CHXO_Game::UpdateAudioDip() {
  if (!m_bAudioDip || m_Services.clock->Now() - m_dwAudioDipStart < kAudioDipMs) return;
  m_bAudioDip = 0;
  m_Services.audio->SetSoundVolume(m_Data.m_Config.soundVolume);
  m_Services.audio->SetMusicVolume(m_Data.m_Config.musicVolume);
}

int CHXO_Game::Dispatch() {
  if (m_RecvMsg.id == 0) return 1;  // a poll that happened without a message
  return m_pSteps->DispatchGameMsg(m_RecvMsg);
}

int CHXO_Game::UpdateFrame(int32_t rendered) {
  m_bRendered = rendered;
  const uint32_t error = m_Services.net->GetLastError();
  // An error is logged once when it changes, not on every frame. A return to 0 is remembered
  // silently, so the same code is logged again if it comes back.
  if (error != m_dwLoggedError) {
    if (error) LogLine("COMMS:: Error! Code= %.8X\n", error);
    m_dwLoggedError = error;
  }
  UpdateAudioDip();

  uint32_t kind = 0, value = 0, param = 0;
  bool announcedClickUsed = false;
  if (m_EventQueue.Peek(&kind, &value, &param) == 0) Announce(kind, value, announcedClickUsed);
  if (m_EventQueue.Take(&kind, &value, &param) == 0 && CarryOut(kind, value, param, announcedClickUsed)) {
    m_RecvMsg.id = m_RecvMsg.length = 0;
    return 1;
  }

  // Removals wait for a rendered frame, and the list is emptied only after the walk over it has
  // ended.
  if (rendered && m_PendingRemovals.Count()) {
    for (uint32_t* id = m_PendingRemovals.IterFirst(); id; id = m_PendingRemovals.IterNext())
      m_pSteps->RemoveCharacter(*id);
    m_PendingRemovals.Clear();
  }

  const int ended = m_bInWorld ? UpdateInWorld(rendered) : (UpdateFrontEnd(), 0);
  m_RecvMsg.id = 0;
  m_RecvMsg.length = 0;
  return ended;
}

int CHXO_Game::UpdateInWorld(int32_t rendered) {
  const uint32_t now = m_Services.clock->Now();
  if (rendered) {
    // The silence is measured only in rendered frames. Once the zone is ready, the tick is reset
    // so that the next frame does not post the same event again.
    if (now - m_dwLastRecvTick > m_Data.m_Config.netTimeOut) {
      m_EventQueue.Post(GAME_EVENT_RETURN_TO_MENU, 57, 0, 0);
      ShowSystemText(57);
      if (m_bZoneReady) m_dwLastRecvTick = now;
      return 1;
    }
    // Held messages go out before the network is polled, which keeps them in order of arrival.
    // Each is copied and freed before Dispatch, so an early return cannot leave it to be
    // dispatched twice.
    while (DeferredMsg* held = m_DeferredMsgs.Head()) {
      m_RecvMsg.id = held->id;
      m_RecvMsg.length = held->length;
      std::memcpy(m_RecvMsg.payload, held->payload, held->length);
      m_DeferredMsgs.Free(held);
      if (!Dispatch()) return 1;
    }
  }

  // The limit keeps a busy connection from holding up the frame; what is left waits for the next
  // one.
  for (uint32_t polls = 0; polls < kMaxPollsPerFrame; ++polls) {
    m_RecvMsg.id = 0;
    // Set again on each turn, because the previous message left its own length here.
    m_RecvMsg.length = kMaxMsgLength;
    if (m_Services.net->Poll(m_RecvMsg) <= 0) break;
    if (m_bZoneReady) m_dwLastRecvTick = m_Services.clock->Now();
    if (rendered) {
      if (!Dispatch()) return 1;
    } else if (m_RecvMsg.id != 0) {
      // At most kMaxDeferred messages are held. Beyond that, or when Alloc gives none, the message
      // is lost and only counted.
      DeferredMsg* held = m_DeferredMsgs.Count() < kMaxDeferred ? m_DeferredMsgs.Alloc() : nullptr;
      if (held) {
        held->id = m_RecvMsg.id;
        held->length = std::min<uint16_t>(m_RecvMsg.length, kMaxMsgLength);
        std::memcpy(held->payload, m_RecvMsg.payload, held->length);
      } else {
        ++m_nDroppedMsgs;
      }
    }
    // A handler may have left the world, and the timers below must not run then.
    if (!m_bInWorld) return 1;
  }
  if (m_CountdownTimer.IsDue()) {
    const uint32_t elapsed = now - m_dwCountdownStart;
    if (elapsed > 20000) {
      // The value 0 means no message box, while the stored action travels as param to
      // ReturnToMainMenu.
      m_EventQueue.Post(GAME_EVENT_RETURN_TO_MENU, 0, m_dwCountdownAction, 0);
      m_CountdownTimer.Stop();
      m_dwCountdownStart = m_dwCountdownAction = 0;
    } else {
      const uint32_t left = 20000 - elapsed;
      // Rounds to the nearest second: with 4600 ms elapsed, 15400 are left and 15 is shown; with
      // 4400 elapsed it is 16.
      const uint32_t seconds = (left + 500) / 1000;
      ShowSystemText(611, 1, &seconds);
    }
  }

  if (m_AttackTimer.IsDue()) RepeatAttack();
  if (m_RefreshTimers[0].IsDue()) {
    m_pSteps->SendPositionUpdate();
    UpdateLagIndicator();
    UpdateClock();
    m_pSteps->CreatePendingObjects(3);
    // The limit is 3000 squared, which saves taking a root. The target is cleared here first, and
    // then the server is told with id 0.
    if (m_pSteps->GetTargetDistanceSquared() > 9000000.0f) {
      ClearTarget();
      if (m_pProtocol) m_pProtocol->SendTargetRequest(0);
    }
    if (m_Services.ui) m_Services.ui->UpdateFlashes();
    m_pSteps->ReportMailerState();
  }
  if (m_RefreshTimers[1].IsDue()) m_pSteps->UpdateWorld();
  if (m_RefreshTimers[2].IsDue()) m_pSteps->UpdateMusic();
  m_pSteps->UpdateWorldFrame();
  if (m_Cooldowns.Count()) UpdateCooldownIcons();
  return 0;
}

void CHXO_Game::UpdateFrontEnd() {
  if (!m_Services.ui || (m_Services.ui->GetScreenId() & 0xF000) != 0x1000) return;
  m_RecvMsg.id = 0;
  m_RecvMsg.length = kMaxMsgLength;
  if (m_Services.net->Poll(m_RecvMsg) > 0) {
    if (m_RecvMsg.id != 0) m_pSteps->OnMenuMessage(m_RecvMsg);
    // A message uses up this update; the login timer is looked at only when the poll brings
    // nothing.
    return;
  }
  if (m_LoginTimer.IsExpired()) {
    // Stopped before the step is called, so one expiry acts once.
    m_LoginTimer.SetActive(0);
    if (m_Services.ui->GetScreenId() == 0x1001 && m_Services.ui->IsWindowOpen(kUiMainMenuBox))
      m_pSteps->RetryLogin();
    else
      m_pSteps->OnMenuTimeout();
  }
}
