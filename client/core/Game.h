// The game object: owns the engine, the network client and the client's services, starts the
// program (Run), runs the main loop and the per-frame update. The engine calls it through its
// callback interface. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/core/Data.h"
#include "client/core/EntityTables.h"
#include "client/core/GameEventQueue.h"
#include "client/core/GameInput.h"
#include "client/core/GameServiceAdapters.h"
#include "client/core/GameServices.h"
#include "client/core/LoadingScreen.h"
#include "client/core/PoolList.h"
#include "client/core/SmallClasses.h"
#include "client/core/StringTable.h"
#include "client/ui/ChatFilter.h"
#include "client/ui/ChatQueue.h"
#include "client/ui/ChatTokenizer.h"
#include "client/ui/MacroList.h"
#include "client/ui/MessageLog.h"
#include "engine/Engine.h"
#include "engine/core/Crc32.h"
#include "engine/core/TickTimer.h"
#include "net/NetClient.h"
#include "net/NetProtocol.h"
#include "platform/window/Window.h"
#include "report/BugMailer.h"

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

// One received message kept while frames fail to render.
struct DeferredMsg {
  uint16_t id;
  uint16_t length;
  uint8_t payload[kMaxMsgLength];
};

// What Run needs of its caller.
struct GameRunOptions {
  platform::HINSTANCE instance = nullptr;
  platform::WNDPROC windowProc = nullptr;
  // Called once per main-loop pass (tests post messages from it); may be empty.
  std::function<void()> onFrame;
};

class CHXO_Game final : public CBRG_GameCallback {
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
  // The main window's messages: the game's own cases, then the interface, the engine's input
  // handler (once the loop runs) and the system default.
  platform::LRESULT HandleWindowMessage(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                                        platform::LPARAM lParam);
  int GetUIProjectFile(uint32_t projectId, char* name, size_t capacity);

  // ---- Engine callbacks of later parts
  void PostRender() override {}
  void OnLoadProgress(const char*, int32_t, int32_t, float) override {}
  int32_t OnPreloadCheck(const uint8_t*, uint32_t) override { return 0; }

  // ---- Input (Game_Input.cpp): slots 1-5 of the engine's input interface, buttons 1 left,
  // 2 middle, 4 right. Main thread.
  int OnButtonUp(CBRG_InputHandler* source, int button) override;
  int OnButtonDown(CBRG_InputHandler* source, int button) override;
  int OnMouseMove(CBRG_InputHandler* source, int x, int y) override;
  int OnChar(CBRG_InputHandler* source, int character) override;
  int OnKeyUp(CBRG_InputHandler* source, int key) override;
  void OnMouseWheel(uint32_t keyFlags, int32_t delta, int32_t x, int32_t y);
  // A completed click; flags 1 Shift, 2 Alt, 4 double click.
  void OnClick(int32_t x, int32_t y, int32_t button, uint32_t flags);
  // The queue's result; on success the world ignores the current click.
  int SuppressWorldClick(int32_t ignored = 0);
  // The queue's result; on success text entry is active at once.
  int SetTextEntryActive();
  // 1 while the main window has the focus and the key is held.
  int IsKeyDown(int virtualKey) const;
  void ResetPhoneticInput();
  // Camera tilt target = tilt + change, within -0.5..0.25.
  void ChangeCameraTilt(float change);

  // ---- Render step and projection (Game_Render.cpp)
  // The game's two-dimensional layer; every layer is clamped to the renderer's count.
  void Render(int32_t layer) override;
  // False (outputs untouched) for a point on or behind the camera plane. Allocates nothing.
  bool WorldToScreen(const CBRG_Vector3& point, int32_t* sx, int32_t* sy);
  void ScreenToRay(int32_t x, int32_t y, CBRG_Vector3* origin, CBRG_Vector3* direction);
  // The zero vector for no handle or an unknown type.
  CBRG_Vector3 GetEntityPosition(const ObjectHandle* handle);
  void GetOwnPosition(CBRG_Vector3* out);
  // False (outputs untouched) for no handle or an unknown type.
  bool GetEntityCenterMatrix(const ObjectHandle* handle, CBRG_Vector3* centre, CBRG_Matrix* matrix);
  int IsEntityInView(const ObjectHandle* handle);
  // Heading in radians of a direction, turned round for a negative speed.
  static float GetEntityHeading(const CBRG_Vector3& direction, float speed);
  // From the own character; squared when asked. 0 for no handle.
  float GetDistanceToEntity(const ObjectHandle* handle, int32_t squared);
  void GetScreenSize(int32_t* width, int32_t* height) const;
  CHXO_LoadingScreen& LoadingScreen() { return m_LoadingScreen; }

  // ---- Console commands 1024-1034 (Game_Console.cpp)
  void OnConsoleCommand(const CommandRecord& record, float mode, const EventSource& source) override;

  // ---- Input seams: the GUI manager behind the interface, the engine's view and the
  // operations of later parts; null keeps the game's own (no manager, the engine, pending).
  void SetGuiManager(CGUI_Manager* manager);
  void SetInputSeams(IHXO_GuiInput* gui, IHXO_GameView* view, IHXO_GameOps* ops);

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

  // ---- Accessors
  CHXO_Data& Data() { return m_Data; }
  CBRG_Engine& Engine() { return m_Engine; }
  platform::HWND Window() const { return m_hWnd; }
  CHXO_GameEventQueue& EventQueue() { return m_EventQueue; }
  CHXO_GoldEntryResponse& GoldEntry() { return m_GoldEntryResponse; }
  CHXO_StringTable& StringTable() { return m_StringTable; }
  CHXO_TickTimer& LoginTimer() { return m_LoginTimer; }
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
  int32_t m_bNpcDialogOpen = 0;
  int32_t m_bZoneTransfer = 0;  // the end-of-zone hold that drops music events
  int32_t m_nSendLog = 0;
  int32_t m_nRecvLog = 0;
  int32_t m_nNetPriority = -1;  // the receive thread's priority set by Run (-1 untouched)
  int32_t m_nNetPriorityByte = -1;

  // Input state (Game_Input.cpp).
  int32_t m_bLeftDown = 0;
  int32_t m_bRightDown = 0;
  int32_t m_bDoubleClick = 0;       // the next left release is swallowed
  int32_t m_bUICapturedButton = 0;  // the interface took the last press
  int32_t m_bDragging = 0;
  int32_t m_nLastCursorX = 0;
  int32_t m_nLastCursorY = 0;
  int32_t m_nScreenEdge = 0;  // 0 none, 1 left, 2 top, 3 right, 4 bottom
  uint32_t m_dwLastInputTick = 0;
  int32_t m_bInputLocked = 0;
  int32_t m_nGmBroadcast = 0;
  uint32_t m_dwLogIdFilter = 0;
  struct FollowState {
    int32_t active = 0;
    int32_t second = 0;
    int32_t running = 0;
    CBRG_Vector3 destination;
  } m_Follow;
  // Values of the data object the input reads.
  struct ControlState {
    int32_t mouseLook = 0;
    int32_t viewMode = 0;      // 1 free view
    int32_t cursorAction = 0;  // pending cursor action kind (2 to 5)
    int32_t selection = 1;     // 3 power, 4 skill pending
    uint32_t powerId = 0;
    uint32_t skillId = 0;
    int32_t rangeCheck = 0;
    float range = 0.0f;
    int32_t weaponDrawn = 0;
    uint16_t containerKind = 0;  // open container: 0 loot
    int32_t autoRun = 0;
    int32_t useCancel = 0;  // the configuration's option: moving cancels a pending use
    uint32_t groundPoint[3] = {};
  } m_Control;

 private:
  friend class CHXO_PendingSteps;
  void ShowSystemText(uint32_t id, uint32_t count = 0, const uint32_t* args = nullptr);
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
  CHXO_ChatQueue m_ChatQueue;
  CHXO_MessageLog m_MessageLogs[2];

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
  char m_szVersion[256] = {};
  char m_szSettingsPath[CBRG_Engine::kPathSize] = {};
  bool m_bSettingsPathTooLong = false;
  bool m_bCursorHidden = false;
  platform::DWORD m_dwStyle = 0;
  platform::DWORD m_dwExStyle = 0;
  uint32_t m_dwStartTick = 0;
  float m_fMouseScale = 1.0f;
  std::string m_StartFailure;
  std::function<void()> m_OnFrame;

  // Input, render and console (Game_Input.cpp, Game_Render.cpp, Game_Console.cpp).
  bool ShiftHeld() const;
  bool AltHeld() const;
  bool InterfaceVisible() const { return !m_bHideInterface; }
  bool FreeView() const { return m_Control.mouseLook && m_Control.viewMode == 1; }
  void FlashNotReady();
  void ZoomCamera(int32_t dy);
  void MoveInWorld(int32_t x, int32_t y, int32_t dx, int32_t dy, bool moved);
  // The first row of the Shift or the plain key table that the key matches.
  void KeyUpBinding(int key, bool shift);
  void RunKeyAction(int action, int32_t arg);
  void AttackKey();
  void EscapeKey();
  void EnterKey();
  void ClickEntity(ObjectHandle* handle, int32_t button, uint32_t flags);
  void ClickGround(int32_t x, int32_t y, int32_t button, uint32_t flags);
  void SetRenderLayer(int32_t layer);
  void RenderMapText();
  void AddServerName(const char* text);
  void SetUdpPortBase(uint32_t value);
  CHXO_LoadingScreen m_LoadingScreen;
  std::unique_ptr<CHXO_GuiManagerInput> m_pGuiAdapter;
  CHXO_EngineView m_EngineView{m_Engine};
  CHXO_PendingOps m_PendingOps{m_Services};
  IHXO_GuiInput* m_pGui = nullptr;
  IHXO_GameView* m_pView = &m_EngineView;
  IHXO_GameOps* m_pOps = &m_PendingOps;
};

// The operations of later parts while they are not built: texts come from the string table,
// the dispatcher knows no id, the menu and world steps do nothing, the interface loader reads
// the project file whole.
class CHXO_PendingSteps final : public IHXO_GameSteps {
 public:
  explicit CHXO_PendingSteps(CHXO_Game& game) : m_Game(game) {}
  int GetText(uint32_t id, char16_t* buffer, int capacity, uint32_t count, const uint32_t* args) override;
  void ReturnToMainMenu(uint32_t) override {}
  void LoadScene() override {}
  int GetDialogResponse(uint32_t, MsgHeader&) override { return 0; }
  void SubmitBugReport(int32_t) override {}
  void SetOwnCharacterHidden(int32_t) override {}
  int DispatchGameMsg(MsgHeader&) override { return 0; }
  void OnMenuMessage(MsgHeader&) override {}
  void RetryLogin() override {}
  void OnMenuTimeout() override {}
  void RemoveCharacter(uint32_t) override {}
  void SendPositionUpdate() override {}
  void CreatePendingObjects(uint32_t) override {}
  float GetTargetDistanceSquared() override { return -1.0f; }
  void ClearTarget() override {}
  void UpdateWorld() override {}
  void UpdateMusic() override {}
  void UpdateWorldFrame() override {}
  int TakeMailerText(bool* done) override;
  void ClearMailer() override;
  void FrontEndFrame() override {}
  int LoadIconList() override;
  int LoadUIProject(const char* name, uint32_t screenId) override;
  int InitHealthIndicator(const char* texture) override;

 private:
  CHXO_Game& m_Game;
};
