// The game object: owns the engine, the network client and the client's services, starts the
// program (Run), runs the main loop and the per-frame update. The engine calls it through its
// callback interface. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/core/CharCreate.h"
#include "client/core/Data.h"
#include "client/core/DialogResponse.h"
#include "client/core/EntityTables.h"
#include "client/core/FrontEnd.h"
#include "client/core/GameRenderer.h"
#include "client/core/ScreenQuad.h"
#include "client/core/GameEventQueue.h"
#include "client/core/GameUIOps.h"
#include "client/core/GameServiceAdapters.h"
#include "client/core/GameServices.h"
#include "client/core/PoolList.h"
#include "client/core/ProtocolHost.h"
#include "client/core/ProtocolSeam.h"
#include "client/core/SmallClasses.h"
#include "client/core/StringTable.h"
#include "client/ui/ChatFilter.h"
#include "client/ui/ChatQueue.h"
#include "client/ui/ChatTokenizer.h"
#include "client/ui/MacroList.h"
#include "client/ui/MessageLog.h"
#include "client/ui/UIEvent.h"
#include "engine/Engine.h"
#include "engine/core/Crc32.h"
#include "engine/core/TickTimer.h"
#include "gui/IconList.h"
#include "gui/Project.h"
#include "net/NetClient.h"
#include "net/NetProtocol.h"
#include "platform/window/Window.h"
#include "report/BugMailer.h"
#include "report/BugReport.h"

// Operations of the game procedures, the message dispatch, the front end and the interface
// loader that the start-up and the update call. They come with later parts of the game; until
// then CHXO_PendingSteps stands behind this interface, and tests record the calls.
class IHXO_GameSteps {
 public:
  virtual ~IHXO_GameSteps() = default;
  // Text by id, expanded with its arguments; units written or -1.
  virtual int GetText(uint32_t id, char16_t* buffer, int capacity, uint32_t count, const uint32_t* args) = 0;
  // ---- Events
  virtual void ReturnToMainMenu(uint32_t how) = 0;
  virtual void LoadScene() = 0;
  // Fills `out` with the pending dialog response of a slot; 0 when there is none.
  virtual int GetDialogResponse(uint32_t slot, MsgHeader& out) = 0;
  virtual void SubmitBugReport(int32_t withScreenshot) = 0;
  virtual void SetOwnCharacterHidden(int32_t hidden) = 0;
  // ---- Messages
  // 0 for an id that no dispatcher knows.
  virtual int DispatchGameMsg(MsgHeader& message) = 0;
  virtual void OnMenuMessage(MsgHeader& message) = 0;
  virtual void RetryLogin() = 0;
  virtual void OnMenuTimeout() = 0;
  // ---- World
  virtual void RemoveCharacter(uint32_t entityId) = 0;
  virtual void SendPositionUpdate() = 0;
  virtual void CreatePendingObjects(uint32_t most) = 0;
  // Squared distance from the own character to the current target; negative without one.
  virtual float GetTargetDistanceSquared() = 0;
  virtual void ClearTarget() = 0;
  virtual void UpdateWorld() = 0;        // every 6000 ms
  virtual void UpdateMusic() = 0;        // every 5000 ms
  virtual void UpdateWorldFrame() = 0;   // the per-frame world steps
  // ---- Report mailer: text to show for a changed state (0 none); done when the send ended.
  virtual int TakeMailerText(bool* done) = 0;
  virtual void ClearMailer() = 0;
  // ---- Front end and interface start-up
  virtual void FrontEndFrame() = 0;
  virtual int LoadIconList() = 0;
  virtual int LoadUIProject(const char* name, uint32_t screenId) = 0;
  virtual int InitHealthIndicator(const char* texture) = 0;
};

// Member 33, the game's GUI manager and listener: the one place that names its type.
using CHXO_UIEventType = CHXO_UIEvent;

// One received message kept while frames fail to render.
struct DeferredMsg {
  uint16_t id;
  uint16_t length;
  uint8_t payload[kMaxMsgLength];
};

class CHXO_Game;

// The game's side of the player's bug report: ids, texts, statistics, the front buffer and the
// zone server's notice.
class CHXO_GameBugReportHost final : public CHXO_BugReportHost {
 public:
  explicit CHXO_GameBugReportHost(CHXO_Game& game) : m_Game(game) {}
  uint32_t OwnCharacterId() override;
  std::string AccountName() override;
  std::string VersionText() override;
  // What the data object holds: the own id and hot bar, the character and object records.
  void FillStatData(CHXO_BugStatData& out) override;
  bool GrabFrontBuffer(uint32_t& width, uint32_t& height, std::vector<uint8_t>& bgra) override;
  void ShowSystemText(int textId) override;
  void SendBugReport(uint32_t charId, uint32_t time) override;

 private:
  CHXO_Game& m_Game;
};

// What Run needs of its caller.
struct GameRunOptions {
  platform::HINSTANCE instance = nullptr;
  platform::WNDPROC windowProc = nullptr;
  // Called once per main-loop pass (tests post messages from it); may be empty.
  std::function<void()> onFrame;
};

class CHXO_Game final : public CBRG_GameCallback, public IHXO_ProtocolHost {
 public:
  static constexpr uint32_t kMaxPollsPerFrame = 256;
  static constexpr uint32_t kMaxDeferred = 4096;
  static constexpr uint32_t kSystemColour = 0xFFFF00FFu;
  static constexpr uint32_t kAudioDipMs = 500;
  static constexpr const char* kWindowClass = "TamarekQLK";
  static constexpr const char* kTitle = "Kelvane\x99";

  // `services` replaces the seams over the game's own engine and network client (tests);
  // `steps` the operations of the later parts. Neither is owned.
  explicit CHXO_Game(const GameServices* services = nullptr, IHXO_GameSteps* steps = nullptr);
  ~CHXO_Game() override;
  CHXO_Game(const CHXO_Game&) = delete;
  CHXO_Game& operator=(const CHXO_Game&) = delete;

  // Movement flags of a jump type (only its low byte counts): 1 -> 64, 2 -> 264, 3 -> 136,
  // 4 -> 272, 5 -> 144, any other -> 0.
  static uint32_t JumpTypeToMoveFlags(uint32_t type);

  // ---- Start, loop, frame
  int Run(const GameRunOptions& options);
  int MainLoop();
  void SetGameTime(float hours, float speed);
  void Update(int32_t rendered) override;
  // The update's result: 1 when it ended the frame early.
  int UpdateFrame(int32_t rendered);
  // The window handler (destroy, close and socket notifications until the input part).
  platform::LRESULT HandleWindowMessage(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                                        platform::LPARAM lParam);
  int GetUIProjectFile(uint32_t projectId, char* name, size_t capacity);
  // The texture list of a screen (0x1000 main menu, 0x2000 in game) by language and width.
  int LoadUITextureList(uint32_t projectId);
  // Loads the icon list with the engine's renderer; 0 on failure.
  int LoadIconList();
  // Loads a screen's UI project and attaches it to the GUI manager; 0 (after the message box)
  // when the file is unreadable or not of the screen's version.
  int LoadUIProject(const char* path, uint32_t screenId);

  // ---- Input operations: what reaches the interface (presses, releases, moves, characters);
  // the world's side of input (camera, picking, movement, key bindings) comes with its part.
  int OnButtonUp(CBRG_InputHandler* source, int button) override;
  int OnButtonDown(CBRG_InputHandler* source, int button) override;
  int OnMouseMove(CBRG_InputHandler* source, int x, int y) override;
  int OnChar(CBRG_InputHandler* source, int character) override;
  // ---- Engine callbacks of later parts
  int OnKeyUp(CBRG_InputHandler*, int) override { return 0; }
  void Render(int32_t) override {}
  void PostRender() override {}
  void OnLoadProgress(const char*, int32_t done, int32_t total, float percent) override {
    ReportLoadProgress(done, total, percent);
  }
  int32_t OnPreloadCheck(const uint8_t*, uint32_t) override { return 0; }
  void OnConsoleCommand(const CommandRecord&, float, const EventSource&) override {}

  // ---- Game protocol: made outside the game core (the program entry, tests) over the game's
  // data and seams; received messages are dispatched through it, held ones dropped on the
  // return to the main menu.
  void SetProtocol(std::unique_ptr<IHXO_Protocol> protocol) { m_pProtocol = std::move(protocol); }
  IHXO_Protocol* Protocol() const { return m_pProtocol.get(); }
  const GameServices& Services() const { return m_Services; }

  // ---- What the protocol needs of the game (IHXO_ProtocolHost). Operations of later parts:
  // no own pose, party or scene object, nothing shown in windows the interface does not have.
  uint32_t SendLogLevel() override { return static_cast<uint32_t>(m_nSendLog); }
  uint32_t RecvLogLevel() override { return static_cast<uint32_t>(m_nRecvLog); }
  uint32_t LogIdFilter() override { return m_dwLogIdFilter; }
  void ConsoleLine(const char* text) override;
  void EngineLogLine(const char* text) override;
  uint32_t LastExpandStatus() override { return m_StringTable.Status(); }
  uint32_t LastExpandMissingId() override { return m_StringTable.FailingId(); }
  uint32_t ExpandText(uint32_t textId, uint32_t value, char16_t* out, uint32_t capacity) override;
  int HandleSystemMessage(uint16_t id) override;
  void HandleLater(HandlerId handler, uint16_t id, uint32_t selector) override;
  bool OwnPose(float* x, float* y, float* z, float* heading) override;
  uint8_t OwnSpeedByte() override { return 0; }
  uint8_t OwnStateByte() override { return 0; }
  bool IsQuitPending() override { return m_CountdownTimer.IsActive() != 0; }
  void ClearPendingQuit() override;
  void StopSteeringForPower() override {}
  void ShowSystemText(uint32_t textId, uint32_t colour) override;
  void ShowListWindow(ListWindow window, int32_t show) override;
  bool IsListPageOpen() override { return false; }
  void ShowInfoWindow(int32_t a, int32_t b, int32_t c) override;
  void ShowAdminClanList() override {}
  uint32_t ShownChatTab() override { return 0; }
  void AddInfoLine(uint32_t textId, uint32_t value, uint32_t colour, bool firstLine) override;
  void OpenInfoWindow() override;
  void ReopenJournal(uint32_t tab) override;
  uint32_t PartyMemberIds(uint32_t* ids, uint32_t capacity) override;
  int32_t LastStoryQuestPage() override { return m_nLastStoryQuestPage; }
  void SetAwaitedQuest(uint32_t questId) override { m_dwAwaitedQuest = questId; }
  void ResetAuctionList(uint32_t set) override;
  GmWarList& WarList() override { return m_WarList; }
  ObjectHandle* CreateGameObjectHandle(uint32_t model, float x, float y, float z, float facing,
                                       uint32_t label) override;
  void SetEntityEffectSlot(CharacterRecord* record, uint32_t slot, uint32_t effect) override;

  // ---- Player bug report. The window's boxes: address, message, screenshot check.
  static constexpr uint32_t kBugAddressBox = 821;
  static constexpr uint32_t kBugMessageBox = 824;
  static constexpr uint32_t kBugScreenshotBox = 830;
  // Opens the window (text 1040 instead while a report is being sent).
  void OpenBugReport();
  // Step 0: the window's send button; step 1: the screenshot event. 1 when the step went ahead.
  int SubmitBugReport(int32_t step);
  void DeleteBugFiles() { m_BugReport.DeleteFiles(); }
  CHXO_BugReport& BugReport() { return m_BugReport; }
  CHXO_BugMailer& BugMailer() { return m_BugMailer; }

  // ---- Mouse: speeds 1-20 (clamped) give a factor on the desktop's curve (10: 1.0, 20: 3.5).
  void SetMouseSpeedClamped(int32_t speed);
  float MouseScale() const { return m_fMouseScale; }
  static float MouseSpeedFactor(int32_t speed);

  // ---- World state the later parts set
  void SetInWorld(int32_t inWorld);
  void StartRefreshTimers();
  // The quit count-down: started by the quit procedure.
  void StartCountdown(uint32_t action);
  void AddPendingRemoval(uint32_t entityId);
  void SetLoginCredentials(const char* account, const char* password);

  // ---- Log-in road, front end and character creation (Game_Login.cpp, Game_FrontEnd.cpp,
  // Game_CharCreate.cpp, Game_Preview.cpp, Game_System.cpp)
  // Replaces the production log-in client, the front-end interface and the preview models
  // (none of them owned; null keeps the current one).
  void SetFrontEndServices(IHXO_Lobby* lobby, IHXO_FrontEndUI* frontUi, IHXO_PreviewModels* previews);
  // The log-in servers and web hosts (Run reads them from their files).
  void SetHostLists(std::vector<ServerName> servers, std::vector<ServerName> webHosts);
  int Login(const char* account, const char* password);
  int RepeatLogin();
  int RetryLogin();
  int RequestWorldList();
  int SelectWorld();
  int EnterWorld();
  int SendSelectCharacter();
  int RequestCharacterList();
  int RequestCharacterTemplate(uint8_t kind);
  int RequestDeleteCharacter();
  int Logout(int32_t restart);
  void CancelLogin();
  static int IsValidLoginText(const char* account, const char* password);
  static uint32_t IPv4ToNumber(const char* text);
  const char* NextHostName(int32_t next);
  void ReportLoadProgress(int32_t done, int32_t total, float percent);
  void RenderMenuFrame();
  void SendLoadProgress(uint32_t percent);
  void SendPositionUpdateNow();
  void UpdateLagIndicator();
  void OnMenuMessageNow(MsgHeader& message);
  void OnMenuTimeoutNow();
  void ReturnToMainMenuNow(uint32_t how);
  void ClearWorld();
  void ResetInputState();
  void LoadSceneFrontEndFailure();
  int GetDialogResponseNow(uint32_t slot, MsgHeader& out);
  void SelectWorldRow(int32_t row);
  void PageWorldList(int32_t up);
  void RefreshWorldList();
  void RefreshCharSlotTexts();
  void ShowCharSlot(int32_t slot);
  void OnCharList(const MsgHeader& message);
  void OnZoneOk(const MsgHeader& message);
  // Character creation.
  void OnNewCharData(const MsgHeader& message);
  void OnTemplateData(const MsgHeader& message);
  void OnCharGenOk(const MsgHeader& message);
  void OnCharGenFail(const MsgHeader& message);
  void ShowCharScreenPage(int32_t page);
  void ConfirmCharScreenPage(int32_t ok);
  void SelectCreationOption(int32_t n);
  void StepCreationSelection(int32_t up);
  void StepCreationAttribute(int32_t attribute, int32_t raise);
  void SetCreationChoice(int32_t n);
  void StepCreationChoice(int32_t n);
  void StepHead(int32_t next);
  void StepHair(int32_t next);
  void StepAppearanceList(int32_t next);
  void StepAppearanceField(int32_t next);
  void ApplySelectedPreset();
  void ApplyCreationPreset(int32_t withLooks);
  int ValidateCharacterName();
  void SendCreateCharacter();
  void SetCreationText();
  void SetCreationHint();
  void RefreshCreationStats();
  void FocusNameEntry();
  void RefreshCreationList();
  // Previews and the character-screen camera.
  void LoadCharSelectModel();
  std::unique_ptr<IHXO_PreviewModel> RebuildPreviewModel(uint32_t appearance);
  void RefreshPreviewAttachments();
  void SetCharScreenCamera(int32_t toggle, int32_t zoomed);
  void LoadCreationPreview();
  void StepPreviewAction(int32_t next);
  FrontEndState& FrontEnd() { return m_Front; }
  CharCreationRecord* Creation() { return m_pCreation.get(); }
  const NewCharData* CreationData() const { return m_pCreationData.get(); }
  CHXO_DialogResponse& DialogResponse() { return m_DialogResponse; }
  CHXO_GameRenderer& GameRenderer() { return m_GameRenderer; }
  FrontEndFrameView MenuFrameView();
  // Loads the character-screen background: the selection's picture or the carousel's.
  void LoadCharScreenBackground(bool creation);
  int32_t CreationPage() const { return m_nCreationPage; }
  int GameText(uint32_t id, char16_t* buffer, int capacity, uint32_t count, const uint32_t* args) {
    return m_pSteps->GetText(id, buffer, capacity, count, args);
  }

  // ---- Accessors
  CHXO_Data& Data() { return m_Data; }
  CBRG_Engine& Engine() { return m_Engine; }
  platform::HWND Window() const { return m_hWnd; }
  CHXO_GameEventQueue& EventQueue() { return m_EventQueue; }
  CHXO_GoldEntryResponse& GoldEntry() { return m_GoldEntryResponse; }
  CHXO_StringTable& StringTable() { return m_StringTable; }
  CHXO_TickTimer& LoginTimer() { return m_LoginTimer; }
  CGUI_Project& UIProject() { return m_UIProject; }
  CHXO_UIEventType& UIEvent() { return *m_pUIEvent; }
  CGUI_IconList& IconList() { return m_IconList; }
  CBRG_UserShader* AlphaShader() const { return m_pAlphaShader; }
  const std::vector<ServerName>& ServerList() const { return m_ServerList; }
  const std::vector<ServerName>& WebHostList() const { return m_WebHostList; }
  const char* Version() const { return m_szVersion; }
  uint32_t DeferredCount() const { return m_DeferredMsgs.Count(); }
  uint32_t DroppedMessages() const { return m_nDroppedMsgs; }
  const char* SettingsPath() const { return m_szSettingsPath; }
  // The main window's style and extended style chosen by Run.
  platform::DWORD WindowStyle() const { return m_dwStyle; }
  platform::DWORD WindowExStyle() const { return m_dwExStyle; }

  // Plain state (read and written by the later parts and by tests).
  int32_t m_bLoopRunning = 0;
  int32_t m_bInWorld = 0;
  int32_t m_bZoneReady = 1;
  int32_t m_bRendered = 0;
  uint32_t m_dwLastRecvTick = 0;
  uint32_t m_dwCountdownStart = 0;
  uint32_t m_dwCountdownAction = 0;
  int32_t m_bClickUsed = 0;
  int32_t m_bTextEntry = 0;
  int32_t m_bHideInterface = 0;
  // Input state.
  int32_t m_bLeftDown = 0;
  int32_t m_bRightDown = 0;
  int32_t m_bDoubleClick = 0;
  int32_t m_bUICapturedButton = 0;
  int32_t m_bDragging = 0;
  int32_t m_bInputLocked = 0;
  int32_t m_nLastCursorX = 0;
  int32_t m_nLastCursorY = 0;
  uint32_t m_dwLastInputTick = 0;
  int32_t m_bNpcDialogOpen = 0;
  int32_t m_bZoneTransfer = 0;  // the end-of-zone hold that drops music events
  int32_t m_nSendLog = 0;
  int32_t m_nRecvLog = 0;
  int32_t m_nNetPriority = -1;  // the receive thread's priority set by Run (-1 untouched)
  int32_t m_nNetPriorityByte = -1;
  uint32_t m_dwLogIdFilter = 0;  // entity id of the received lines' filter, 0 none
  int32_t m_nLastStoryQuestPage = 0;
  uint32_t m_dwAwaitedQuest = 0;

 private:
  friend class CHXO_PendingSteps;
  friend class CHXO_GameBugReportHost;
  void ShowSystemText(uint32_t id, uint32_t count = 0, const uint32_t* args = nullptr);
  void ShowColouredText(uint32_t id, uint32_t colour, uint32_t count, const uint32_t* args);
  void LogLine(const char* format, ...);
  void Announce(uint32_t kind, uint32_t value, bool& announcedClickUsed);
  // 1 when the update ends after it.
  int CarryOut(uint32_t kind, uint32_t value, uint32_t param, bool announcedClickUsed);
  void StartAudioDip();
  void UpdateAudioDip();
  int UpdateInWorld(int32_t rendered);
  void UpdateFrontEnd();
  int Dispatch();
  void ReportStartFailure(const char* what);
  int RunStart(const GameRunOptions& options);
  void LoadNameList(const char* file, std::vector<ServerName>& list, bool* found);
  void ApplyNetPriority();

  // Members in construction order.
  platform::HINSTANCE m_hInstance = nullptr;
  platform::HWND m_hWnd = nullptr;
  CBRG_Engine m_Engine;
  CNetClient m_NetClient;
  std::vector<ServerName> m_ServerList;
  std::vector<ServerName> m_WebHostList;
  CCrc32 m_Crc32;
  CHXO_PoolList<DeferredMsg> m_DeferredMsgs;
  std::unique_ptr<IHXO_Protocol> m_pProtocol;  // holds the name wait list
  CHXO_Data m_Data;
  CHXO_TickTimer m_LoginTimer;
  CHXO_IntervalTimer m_RefreshTimers[3];
  CHXO_EntityTableManager m_EntityTables;
  CHXO_StringTable m_StringTable;
  CHXO_GameEventQueue m_EventQueue;
  CHXO_ChatTokenizer m_ChatTokenizer;
  CHXO_GoldEntryResponse m_GoldEntryResponse;
  CHXO_MacroList m_MacroList;
  CHXO_BugMailer m_BugMailer;
  CHXO_ChatFilter m_ChatFilter;
  CHXO_PoolList<uint32_t> m_PendingRemovals;
  CHXO_IntervalTimer m_CountdownTimer;
  CGUI_Project m_UIProject;
  CHXO_GameUIOps m_UIOps{*this};
  std::unique_ptr<CHXO_UIEventType> m_pUIEvent;
  CGUI_IconList m_IconList;
  CHXO_ChatQueue m_ChatQueue;
  CHXO_MessageLog m_MessageLogs[2];
  CHXO_GameBugReportHost m_BugReportHost{*this};
  CHXO_BugReport m_BugReport;

  // Seams: the game's own adapters unless replaced.
  CHXO_NetClientAdapter m_NetAdapter;
  CHXO_AudioAdapter m_AudioAdapter;
  CHXO_EngineAdapter m_EngineAdapter;
  CHXO_SystemClock m_SystemClock;
  GameServices m_Services;
  std::unique_ptr<IHXO_GameSteps> m_pOwnSteps;
  IHXO_GameSteps* m_pSteps = nullptr;

  // Frame, network and log-in state.
  MsgHeader m_RecvMsg;
  std::unique_ptr<uint8_t[]> m_pRecvBuffer;
  MsgHeader m_SendMsg;
  uint32_t m_dwLoggedError = 0;
  uint32_t m_nDroppedMsgs = 0;
  int32_t m_bAudioDip = 0;
  uint32_t m_dwAudioDipStart = 0;
  char m_szLoginUser[21] = {};
  char m_szLoginPassword[35] = {};
  char m_szPasswordForm[24] = {};  // the crypt form of the last log-in; the plaintext is wiped
  size_t m_nServerCursor = 0;
  size_t m_nWebHostCursor = 0;
  FrontEndState m_Front;
  LoadProgressState m_LoadProgress;
  CHXO_DialogResponse m_DialogResponse;
  CHXO_GameRenderer m_GameRenderer;
  CHXO_ScreenQuad m_CharQuad;      // "Eexui07.dds": selection and creation pages 1 and 3
  CHXO_ScreenQuad m_CreationQuad;  // "Eexui02.dds": the carousel page
  std::array<IHXO_PreviewModel*, CharCreationRecord::kCarousel> m_CarouselView{};
  std::unique_ptr<NewCharData> m_pCreationData;
  std::unique_ptr<CharCreationRecord> m_pCreation;
  int32_t m_nCreationPage = 0;
  int32_t m_nCreationScroll = 0;
  std::unique_ptr<IHXO_Lobby> m_pOwnLobby;
  std::unique_ptr<IHXO_PreviewModels> m_pOwnPreviews;
  std::unique_ptr<IHXO_FrontEndUI> m_pOwnFrontUi;
  IHXO_Lobby* m_pLobby = nullptr;
  IHXO_FrontEndUI* m_pFrontUi = nullptr;
  IHXO_PreviewModels* m_pPreviews = nullptr;
  // Front-end helpers.
  void FrontBox(uint32_t textId, int32_t button);
  void HideFrontBox();
  void ShowFrontScreen(uint32_t screenId);
  void SendRequest(uint16_t id, const void* payload, uint16_t length, int packetClass = 0);
  void OnFrontError(uint32_t kind);
  void OnDisconnectedOrTimeout(uint32_t textId);
  void ClearLists();
  void ShowSlotInfo();
  void SetCreationPageWidgets(int32_t page);
  int32_t CreationListKind() const;
  void FinishCreation();
  void WidgetText(uint32_t widget, uint32_t textId, uint32_t colour, uint32_t count = 0, const uint32_t* args = nullptr);
  int LoginFrom(size_t first);
  void InitFrontEnd();
  char m_szVersion[256] = {};
  char m_szSettingsPath[CBRG_Engine::kPathSize] = {};
  bool m_bSettingsPathTooLong = false;
  bool m_bCursorHidden = false;
  platform::DWORD m_dwStyle = 0;
  platform::DWORD m_dwExStyle = 0;
  uint32_t m_dwStartTick = 0;
  float m_fMouseScale = 1.0f;
  CBRG_UserShader* m_pAlphaShader = nullptr;
  GmWarList m_WarList{};
  std::string m_StartFailure;
  std::function<void()> m_OnFrame;
};

// The operations of later parts while they are not built: texts come from the string table,
// messages go to the game's protocol, the menu and world steps do nothing; the front-end frame draws
// only the interface; the interface loads are the game's own.
class CHXO_PendingSteps final : public IHXO_GameSteps {
 public:
  explicit CHXO_PendingSteps(CHXO_Game& game) : m_Game(game) {}
  int GetText(uint32_t id, char16_t* buffer, int capacity, uint32_t count, const uint32_t* args) override;
  void ReturnToMainMenu(uint32_t how) override { m_Game.ReturnToMainMenuNow(how); }
  void LoadScene() override { m_Game.LoadSceneFrontEndFailure(); }
  int GetDialogResponse(uint32_t slot, MsgHeader& out) override { return m_Game.GetDialogResponseNow(slot, out); }
  void SubmitBugReport(int32_t step) override { m_Game.SubmitBugReport(step); }
  void SetOwnCharacterHidden(int32_t) override {}
  // Through the game's protocol; 0 without one.
  int DispatchGameMsg(MsgHeader& message) override;
  void OnMenuMessage(MsgHeader& message) override { m_Game.OnMenuMessageNow(message); }
  void RetryLogin() override { m_Game.RepeatLogin(); }
  void OnMenuTimeout() override { m_Game.OnMenuTimeoutNow(); }
  void RemoveCharacter(uint32_t) override {}
  void SendPositionUpdate() override { m_Game.SendPositionUpdateNow(); }
  void CreatePendingObjects(uint32_t) override {}
  float GetTargetDistanceSquared() override { return -1.0f; }
  void ClearTarget() override {}
  void UpdateWorld() override {}
  void UpdateMusic() override {}
  void UpdateWorldFrame() override {}
  int TakeMailerText(bool* done) override;
  void ClearMailer() override;
  void FrontEndFrame() override { m_Game.RenderMenuFrame(); }
  int LoadIconList() override { return m_Game.LoadIconList(); }
  int LoadUIProject(const char* name, uint32_t screenId) override { return m_Game.LoadUIProject(name, screenId); }
  int InitHealthIndicator(const char* texture) override;

 private:
  CHXO_Game& m_Game;
};
