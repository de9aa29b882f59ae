// The game object: construction, destruction, small operations.
#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "client/game/Game.h"
#include "client/game/PerfLog.h"
#include "gui/HelpPages.h"
#include "platform/sys/Sys.h"

namespace {

// The desktop's pointer speed curve: speeds 1-20 as multipliers.
constexpr float kSpeedFactors[20] = {1.0f / 32, 1.0f / 16, 1.0f / 8, 2.0f / 8, 3.0f / 8, 4.0f / 8, 5.0f / 8,
                                     6.0f / 8,  7.0f / 8,  1.0f,     1.25f,    1.5f,     1.75f,    2.0f,
                                     2.25f,     2.5f,      2.75f,    3.0f,     3.25f,    3.5f};

}  // namespace

// Sets up the game's own services first, then lets the caller replace them one by one; a null
// entry keeps the built-in one. Replacements and steps are held as plain pointers, so they must
// stay valid for as long as the game uses them. m_pPanelUi keeps pointing at the adapter over the
// built-in m_pUIEvent even when another ui is supplied.
CHXO_Game::CHXO_Game(const GameServices* services, IHXO_GameSteps* steps)
    : m_Data(&GetPerfLog()),
      m_pUIEvent(std::make_unique<CHXO_UIEventType>(&GetPerfLog())),
      m_BugReport(m_BugReportHost, m_BugMailer, m_Data.m_BugReport, platform::GetWorkingDirectory()),
      m_NetAdapter(m_NetClient),
      m_AudioAdapter(m_Engine.Audio()),
      m_EngineAdapter(m_Engine) {
  m_Services.net = &m_NetAdapter;
  m_Services.audio = &m_AudioAdapter;
  m_Services.engine = &m_EngineAdapter;
  m_pUIEvent->SetGame(&m_UIOps);
  m_Services.ui = m_pUIEvent.get();
  SetGuiManager(m_pUIEvent.get());
  m_pOwnPanelUi = std::make_unique<CHXO_PanelUIAdapter>(*m_pUIEvent);
  m_pPanelUi = m_pOwnPanelUi.get();
  m_Services.perf = &GetPerfLog();
  m_Services.clock = &m_SystemClock;
  if (services) {
    if (services->net) m_Services.net = services->net;
    if (services->ui) m_Services.ui = services->ui;
    if (services->audio) m_Services.audio = services->audio;
    if (services->engine) m_Services.engine = services->engine;
    if (services->perf) m_Services.perf = services->perf;
    if (services->clock) m_Services.clock = services->clock;
  }
  if (steps) {
    m_pSteps = steps;
  } else {
    m_pOwnSteps = std::make_unique<CHXO_PendingSteps>(*this);
    m_pSteps = m_pOwnSteps.get();
  }

  // The engine's settings file in the working folder; a longer path stops the start.
  char folder[4096];
  if (!getcwd(folder, sizeof folder)) folder[0] = '\0';
  const int length = std::snprintf(m_szSettingsPath, sizeof m_szSettingsPath, "%s/setting.ini", folder);
  // snprintf returns the length the full path needs, so a value equal to the buffer size already
  // means it was cut. The settings are then neither read here nor written by the destructor.
  if (length < 0 || static_cast<size_t>(length) >= sizeof m_szSettingsPath) {
    m_bSettingsPathTooLong = true;
    m_szSettingsPath[0] = '\0';
  } else {
    m_Engine.SetSettingsPath(m_szSettingsPath);
    m_Engine.ReadSettings();
  }
  m_Engine.SetGame(this);

  // The help and facts pages: help files under the working folder, drawn on the engine's renderer.
  m_pHelpPages = std::make_unique<CGUI_HelpPages>(m_pUIEvent.get(), &m_Engine.Renderer());
  m_pHelpPages->SetWorkingFolder(folder[0] ? folder : ".");
  m_pHelpPages->SetLog(&m_Engine.Log());
  m_pUIEvent->SetPageSet(m_pHelpPages.get());

  m_GoldEntryResponse.SetQueue(&m_EventQueue);
  InitFrontEnd();
  // Comes after the replacements above, so the string table gets the final perf service.
  m_StringTable.SetSources(&m_Data, &m_EntityTables, m_Services.perf);
  m_pRecvBuffer = std::make_unique<uint8_t[]>(kMaxMsgLength);
  m_RecvMsg.id = 0;
  // Starts at the full size of the buffer, which m_pRecvBuffer owns; payload only points into it.
  m_RecvMsg.length = kMaxMsgLength;
  m_RecvMsg.payload = m_pRecvBuffer.get();
  m_SendMsg.id = 0;
  m_SendMsg.length = kMaxMsgLength;
  m_SendMsg.payload = nullptr;
  m_dwStartTick = platform::GetTickCount();
  std::srand(m_dwStartTick);
}

CHXO_Game::~CHXO_Game() {
  // The help pages are a member and are destroyed after this body, so the link to them is cut
  // while both objects still exist. The shader releases below likewise need the renderer alive.
  m_pUIEvent->SetPageSet(nullptr);
  m_pUIEvent->ReleaseNameTagShaders();
  if (m_pAlphaShader) m_Engine.Renderer().UserShaderCache().Release(m_pAlphaShader);
  m_pAlphaShader = nullptr;
  // Saves first, then the members in reverse order.
  if (!m_bSettingsPathTooLong) m_Engine.WriteSettings();
  m_Data.SaveBugReportOptions();
  m_Data.SaveConfig();
  m_Data.SaveGuildNames();
  m_ChatFilter.SaveUserFilter();
  // A plain memset just before the object ends could be optimised away; explicit_bzero is not.
  explicit_bzero(m_szLoginPassword, sizeof m_szLoginPassword);
  m_DeferredMsgs.Destroy();
  m_PendingRemovals.Destroy();
}

// Out-of-range speeds take the nearest end of the table: 0 gives 1/32 and 25 gives 3.5. Speed 10
// is the neutral 1.0.
float CHXO_Game::MouseSpeedFactor(int32_t speed) {
  if (speed < 1) speed = 1;
  if (speed > 20) speed = 20;
  return kSpeedFactors[speed - 1];
}

void CHXO_Game::SetMouseSpeedClamped(int32_t speed) { m_fMouseScale = MouseSpeedFactor(speed); }

void CHXO_Game::SetInWorld(int32_t inWorld) {
  m_bInWorld = inWorld;
  // Restarts the receive time on entry, so quiet time before it does not count. Leaving the world
  // keeps the old tick.
  if (inWorld) m_dwLastRecvTick = m_Services.clock->Now();
}

void CHXO_Game::StartRefreshTimers() {
  m_RefreshTimers[0].Start(500);
  m_RefreshTimers[1].Start(6000);
  m_RefreshTimers[2].Start(5000);
}

void CHXO_Game::StartCountdown(uint32_t action) {
  // There is one countdown, so a new call replaces the action and start time of one still running.
  m_dwCountdownAction = action;
  m_dwCountdownStart = m_Services.clock->Now();
  m_CountdownTimer.Start(5000);
}

void CHXO_Game::AddPendingRemoval(uint32_t entityId) {
  // If no slot can be had the id is dropped without notice. Duplicates are not checked, so adding
  // an id twice stores it twice.
  if (uint32_t* slot = m_PendingRemovals.Alloc()) *slot = entityId;
}

void CHXO_Game::SetLoginCredentials(const char* account, const char* password) {
  // Both strings must be non-null. Overlong ones are cut to fit with a terminator, and the "%s"
  // format keeps percent signs in a password as plain text.
  std::snprintf(m_szLoginUser, sizeof m_szLoginUser, "%s", account);
  std::snprintf(m_szLoginPassword, sizeof m_szLoginPassword, "%s", password);
}

void CHXO_Game::LogLine(const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  // Lines over 1023 characters are cut, still with a terminator.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  m_Services.engine->LogLine(line);
}

// Mind the overloads: three arguments mean id, count and values, while two mean id and colour.
void CHXO_Game::ShowSystemText(uint32_t id, uint32_t count, const uint32_t* args) {
  ShowColouredText(id, kSystemColour, count, args);
}

void CHXO_Game::ShowSystemText(uint32_t textId, uint32_t colour) {
  // Outside the world the text goes to a message box instead, and the colour is not used.
  if (!m_bInWorld) {
    if (m_Services.ui) m_Services.ui->ShowMessageBox(textId, 1);
    return;
  }
  ShowColouredText(textId, colour, 0, nullptr);
}

void CHXO_Game::ShowColouredText(uint32_t id, uint32_t colour, uint32_t count, const uint32_t* args) {
  if (!m_Services.ui) return;
  char16_t text[256];
  const int length = m_pSteps->GetText(id, text, 256, count, args);
  if (length < 1) return;
  m_Services.ui->AddSystemMsg(text, length, colour, 1);
  // The line is added either way, but the window is brought up only if the player's configuration
  // has it open.
  if (m_Data.m_Config.windowOpen[0]) m_Services.ui->ShowSystemMsgWindow(1);
}

void CHXO_Game::SetGameTime(float hours, float speed) {
  m_fGameSeconds = hours * 3600.0f;
  CommandRecord record{};
  // A speed of 0 or less sends no speed command, so only the time is set. With hours = 1.5 the
  // game seconds become 5400.
  if (speed > 0.0f) {
    record.id = 59;
    record.params[0].f = speed;
    m_Services.engine->ExecuteCommand(record);
  }
  // Starts from an empty record so that nothing from the speed command is carried into the time
  // command.
  record = CommandRecord{};
  record.id = 58;
  record.params[0].f = hours;
  m_Services.engine->ExecuteCommand(record);
}

// ---- The game's own steps ----------------------------------------------------------------

int CHXO_PendingSteps::GetText(uint32_t id, char16_t* buffer, int capacity, uint32_t count, const uint32_t* args) {
  // The built-in steps read the same string table that PutTip switches into tip mode, so system
  // and tutorial texts depend on that mode being switched back.
  return m_Game.m_StringTable.GetText(id, buffer, capacity, count, args);
}

void CHXO_PendingSteps::ReportMailerState() { m_Game.m_BugReport.Update(); }
