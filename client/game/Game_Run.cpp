// Start-up and shut-down of the game object, and the network ports it starts with.
#include <cstdio>
#include <cstring>
#include <vector>

#include "client/game/Game.h"
#include "client/game/PerfLog.h"
#include "platform/sys/Sys.h"

namespace {

// Reads a file of the working folder through the engine's file system; empty when missing.
bool ReadWholeFile(CBRG_FileSystem& files, const char* name, std::vector<char>& out) {
  uint8_t* data = nullptr;
  uint32_t size = 0;
  // The file system owns the loaded buffer, so the bytes are copied out and the buffer goes back
  // through FreeFile. On failure out is left unchanged.
  if (platform::Failed(files.LoadFile(name, &data, &size, 1)) || !data) return false;
  out.assign(reinterpret_cast<char*>(data), reinterpret_cast<char*>(data) + size);
  files.FreeFile(data);
  return true;
}

}  // namespace

void CHXO_Game::ReportStartFailure(const char* what) {
  std::fprintf(stderr, "hxonline: %s\n", what);
  LogLine("%s\n", what);
}

void CHXO_Game::LoadNameList(const char* file, std::vector<ServerName>& list, bool* found) {
  std::vector<char> text;
  *found = ReadWholeFile(m_Engine.FileSystem(), file, text);
  // The old list is always replaced. A missing file and a file without entries can both give an
  // empty list, so callers test *found to tell them apart.
  list = *found ? ParseServerNames(text.data(), text.size()) : std::vector<ServerName>{};
}

void CHXO_Game::ApplyNetPriority() {
  // Receive thread priority (-1 below normal, 0 normal) and the client's priority byte.
  static constexpr int32_t kTable[6][2] = {{0, 0}, {-1, 250}, {-1, 100}, {0, 100}, {0, 50}, {0, 0}};
  const uint32_t value = m_Data.m_Config.netPriority;
  // Row 0 of the table is only a filler that lets the setting index it directly: 2 gives thread
  // priority -1 and byte 100. Values outside 1 to 5 leave both priorities as they were, though the
  // log line still names the value.
  if (value >= 1 && value <= 5) {
    m_nNetPriority = kTable[value][0];
    m_nNetPriorityByte = kTable[value][1];
    m_NetClient.SetThreadPriority(m_nNetPriority);
    m_NetClient.SetNetPriority(m_nNetPriorityByte);
  }
  LogLine("Net Priority set to %d\n", static_cast<int>(value));
}

int CHXO_Game::GetUIProjectFile(uint32_t projectId, char* name, size_t capacity) {
  const int32_t width = m_Engine.Settings().width;
  // Layouts exist for a width of exactly 800 and for 1024 or more; 900, for example, is refused.
  // LoadUITextureList applies the same rule and must stay in step with it.
  if (width != 800 && width < 1024) {
    platform::MessageBoxA(m_hWnd, "Unable to find or load UI files for the current screen resolution",
                          "Critical UI Error", platform::MB_ICONWARNING);
    return 0;
  }
  const int index = width >= 1024 ? 1 : 0;
  const char* file = nullptr;
  // A whole range of ids shares one project file: 0x1000 to 0x1FFF the menu's, 0x2000 to 0x2FFF
  // the game's. Other ids give no file and return 0.
  if (projectId >= 0x1000 && projectId <= 0x1FFF)
    file = m_Data.m_Config.uiMenu[index];
  else if (projectId >= 0x2000 && projectId <= 0x2FFF)
    file = m_Data.m_Config.uiGame[index];
  if (!file || capacity == 0) return 0;
  std::snprintf(name, capacity, "%s", file);
  return 1;
}

int CHXO_Game::Run(const GameRunOptions& options) {
  m_OnFrame = options.onFrame;
  m_OnLoadingScreen = options.onLoadingScreen;
  // RunStart can return at many points, so the cursor, window and class are cleaned up here,
  // whichever way it ended.
  const int result = RunStart(options);
  // ShowCursor keeps a count, so the one hide in RunStart needs exactly one matching show;
  // m_bCursorHidden records whether it happened.
  if (m_bCursorHidden) platform::ShowCursor(1);
  m_bCursorHidden = false;
  if (m_hWnd) {
    platform::DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
  }
  // The class can only be unregistered once no window of it exists, hence after DestroyWindow.
  platform::UnregisterClassA(kWindowClass, platform::GetModuleHandleA(nullptr));
  return result;
}

// Brings everything up in dependency order and then runs the main loop, whose exit code it
// returns. Failures up to the server list return 0, those from the choice of the UI project
// onwards -1; each is reported first, and Run does the cleanup.
int CHXO_Game::RunStart(const GameRunOptions& options) {
  if (m_bSettingsPathTooLong) {
    ReportStartFailure("The working folder's path is too long for \"setting.ini\"");
    return 0;
  }
  platform::WNDCLASSEXA windowClass{};
  windowClass.cbSize = 48;
  windowClass.style = platform::CS_DBLCLKS | platform::CS_CLASSDC;
  windowClass.lpfnWndProc = options.windowProc;
  windowClass.hInstance = platform::GetModuleHandleA(nullptr);
  windowClass.lpszClassName = kWindowClass;
  if (!platform::RegisterClassExA(&windowClass)) {
    ReportStartFailure("The window class cannot be registered");
    return 0;
  }

  // A missing key counts as 1, so the window has a caption by default. Without one it becomes a
  // topmost popup.
  const bool captioned = platform::GetPrivateProfileIntA("Init", "window", 1, m_szSettingsPath) != 0;
  const platform::DWORD style = captioned ? platform::WS_POPUP | platform::WS_CAPTION : platform::WS_POPUP;
  const platform::DWORD exStyle = captioned ? 0 : platform::WS_EX_TOPMOST;
  m_dwStyle = style;
  m_dwExStyle = exStyle;
  // The client area is the configured size: no menu allowance.
  platform::RECT rect{0, 0, m_Engine.Settings().width, m_Engine.Settings().height};
  // AdjustWindowRect grows the rectangle outwards and can make left and top negative, so the size
  // passed on is the difference of the edges.
  platform::AdjustWindowRect(&rect, style, 0);
  m_hWnd = platform::CreateWindowExA(exStyle, kWindowClass, kTitle, style, 100, 100, rect.right - rect.left,
                                     rect.bottom - rect.top, platform::GetDesktopWindow(), nullptr,
                                     platform::GetModuleHandleA(nullptr), nullptr);
  if (!m_hWnd) {
    ReportStartFailure("The main window cannot be created");
    return 0;
  }
  platform::ShowWindow(m_hWnd, platform::SW_SHOWDEFAULT);
  platform::UpdateWindow(m_hWnd);
  platform::SetForegroundWindow(m_hWnd);

  if (m_Services.engine->Start(m_hWnd) < 0) {
    ReportStartFailure("The engine cannot start (see the engine log)");
    return 0;
  }
  m_GameRenderer.LoadFont();

  std::vector<char> version;
  if (ReadWholeFile(m_Engine.FileSystem(), "version.txt", version)) {
    // Copies at most the buffer's size less one, leaving room for the terminator, then cuts at the
    // first line end: "1.2\r\nabc" becomes "1.2". Without the file the version text is left as it
    // was.
    const size_t n = std::min<size_t>(version.size(), sizeof m_szVersion - 1);
    std::memcpy(m_szVersion, version.data(), n);
    m_szVersion[n] = '\0';
    m_szVersion[std::strcspn(m_szVersion, "\r\n")] = '\0';
  }
  char caption[600];
  std::snprintf(caption, sizeof caption, "%s %s", kTitle, m_szVersion);
  platform::SetWindowTextA(m_hWnd, caption);
  SetGameTime(12.0f, 6.0f);

  bool found = false;
  LoadNameList("FmleSAnims.bxd", m_ServerList, &found);
  if (!found) {
    ReportStartFailure("The log-in server list \"FmleSAnims.bxd\" is missing");
    return 0;
  }
  // Unlike the log-in server list, this list is optional: the result in found is not tested and
  // the start goes on.
  LoadNameList("ForumList.txt", m_WebHostList, &found);
  m_Services.net->Init(m_hWnd);

  const std::string configProblems = m_Data.LoadConfig();
  // Logs each line of the problem text separately. For "a\nb" the first pass logs "a" and moves to
  // 2, the second finds no line end, logs the rest and stops at the size.
  for (size_t at = 0; at < configProblems.size();) {
    const size_t end = configProblems.find('\n', at);
    LogLine("ERROR::CLIENT:: %s\n", configProblems.substr(at, end - at).c_str());
    at = end == std::string::npos ? configProblems.size() : end + 1;
  }
  m_Data.LoadUIDefinition();
  m_Data.LoadSceneMap();
  m_Data.LoadMapData();
  m_Data.LoadCharWindow();
  m_Data.LoadProgressBar();
  m_Data.LoadClanLogos();
  m_Data.LoadCharCreation();
  m_Data.LoadBugReportSettings();
  m_Data.ClearChatNames();
  // A reference, so everything below reads the settings that LoadConfig has just filled in.
  const GameConfig& config = m_Data.m_Config;
  m_nSendLog = config.debugSendMessages;
  m_nRecvLog = config.debugRecvMessages;
  m_ChatFilter.LoadFilterFiles();
  SetMouseSpeedClamped(config.mouseSpeed);
  ApplyNetPriority();
  // The configuration keeps volumes already converted to the audio scale, so they go straight to
  // the audio service. The game's own SetSoundVolume and SetMusicVolume expect a percentage and
  // would convert them a second time.
  m_Services.audio->SetSoundVolume(config.soundVolume);
  m_Services.audio->SetMusicVolume(config.musicVolume);

  m_EntityTables.SetFileSystem(&m_Engine.FileSystem());
  m_EntityTables.LoadMap(config.itemTable, config.language);
  m_EntityTables.LoadTable(config.stringTable, config.language);
  m_EntityTables.LoadTOTD(config.tipTable, config.language);
  m_EntityTables.LoadSetItem("setitem.bin");
  m_BugMailer.SetServer(m_Data.m_BugReport.SmtpServer());
  platform::ShowCursor(0);
  m_bCursorHidden = true;

  char project[256];
  if (!GetUIProjectFile(0x1000, project, sizeof project)) {
    ReportStartFailure("No UI project fits the configured screen size");
    return -1;
  }
  // Must come before LoadUIProject, which hands this shader to the project's loader.
  m_pAlphaShader = m_Engine.Renderer().UserShaderCache().Acquire("Alpha.USH");
  m_pUIEvent->LoadNameTagShaders(&m_Engine.Renderer());
  if (!m_pSteps->LoadIconList()) {
    ReportStartFailure("The icon list cannot be loaded");
    return -1;
  }
  m_pUIEvent->SetIconList(&m_IconList);
  if (!m_pSteps->LoadUIProject(project, 0x1000)) {
    char line[320];
    std::snprintf(line, sizeof line, "The UI project \"%s\" cannot be loaded", project);
    ReportStartFailure(line);
    return -1;
  }
  // Follows the project load because LoadUIProject begins by resetting m_pUIEvent.
  ApplyToolTipSettings();
  m_pUIEvent->SetTickInterval(50);
  if (m_Services.ui) m_Services.ui->SetScreenId(0x1000);
  if (!m_pSteps->InitHealthIndicator(config.healthBarIndicatorTexture)) {
    LogLine("Could not load texture \"%s\" for health indicator!\n", config.healthBarIndicatorTexture);
    ReportStartFailure("The health indicator's texture cannot be loaded");
    return -1;
  }
  if (m_Services.ui) m_Services.ui->ResetMainMenuUI();
  m_EventQueue.Post(GAME_EVENT_PLAY_MUSIC, 0, 1, 0);
  LogLine("\n%s (%s) %s :: Started up successfully!\n\n", kTitle, " ", m_szVersion);

  GetPerfLog().Enable();
  // Set before the loop is entered; the performance log is enabled just before and reported once
  // the loop has returned.
  m_bLoopRunning = 1;
  const int exitCode = MainLoop();
  GetPerfLog().WriteReport();
  return exitCode;
}

// ---- Interface start-up ------------------------------------------------------------------------

int CHXO_Game::LoadUITextureList(uint32_t projectId) {
  const int32_t width = m_Engine.Settings().width;
  if (width != 800 && width < 1024) return 0;
  const bool wide = width >= 1024;
  const char* list = nullptr;
  // Only these two exact ids match, which is why LoadUIProject masks its screen id first.
  if (projectId == 0x1000)
    list = m_Data.MenuTextureList(wide);
  else if (projectId == 0x2000)
    list = m_Data.GameTextureList(wide);
  if (!list) return 0;
  m_UIProject.LoadPictureLists(&m_Engine.Renderer(), list[0] ? list : nullptr, nullptr);
  return 1;
}

int CHXO_Game::LoadIconList() {
  m_IconList.SetFileManager(&m_Engine.FileSystem());
  m_IconList.SetLog(&m_Engine.Log());
  return m_IconList.Load(&m_Engine.Renderer());
}

int CHXO_Game::LoadUIProject(const char* path, uint32_t screenId) {
  m_pUIEvent->Reset();
  // The mask keeps the group of the id: 0x2034 becomes 0x2000. The result is ignored, so a missing
  // picture list does not stop the project from loading.
  LoadUITextureList(screenId & 0xF000);
  const uint32_t language = m_Data.m_Config.language;
  m_UIProject.SetCharSize(m_Data.m_Config.fontSize);
  m_UIProject.SetCharSet(language == 1 ? 136 : language == 2 ? 134 : 0);
  m_UIProject.SetLog(&m_Engine.Log());
  // Here the unmasked id counts: only 0x2000 itself expects version 2, every other screen version
  // 1.
  const uint32_t version = screenId == 0x2000 ? 2 : 1;
  if (!m_UIProject.Load(path, &m_Engine.Renderer(), m_pAlphaShader, version)) {
    char text[400];
    std::snprintf(text, sizeof text, "File \"%s\" is not expected version %u!\n", path, version);
    platform::MessageBoxA(m_hWnd, text, "UI Project Error", platform::MB_ICONWARNING);
    // By now m_pUIEvent has been reset and the project has not been attached to it; RunStart ends
    // the program on this result.
    return 0;
  }
  m_pUIEvent->AttachProject(&m_UIProject);
  // Only the game screen gets the help and facts windows, and they are set before the layout is
  // refreshed.
  if (screenId == 0x2000) {
    m_pUIEvent->SetHelpTocWindow(1034);
    m_pUIEvent->SetHelpPageWindow(1035);
    m_pUIEvent->SetFactsWindow(1033);
  }
  m_pUIEvent->RefreshLayout();
  return 1;
}

int CHXO_PendingSteps::InitHealthIndicator(const char* texture) { return m_Game.InitWorldMarkers(texture); }

// The servers' ports and the local datagram ports the client uses.
void CHXO_Game::SetNetPorts(uint16_t login, uint16_t world, uint16_t zoneHello, uint16_t datagramBase) {
  // Works on a copy of the current configuration, so the fields not set here keep their values
  // when it is written back.
  NetConfig config = m_NetClient.Config();
  config.loginPort = login;
  config.worldPort = world;
  config.zoneHelloPort = zoneHello;
  m_NetClient.SetConfig(config);
  // The datagram base is set on the class rather than on m_NetClient, so it is not tied to this
  // one client.
  CNetClient::SetUdpPortBase(datagramBase);
}
