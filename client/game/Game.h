// The game object: owns the engine, the network client and the client's services, starts the
// program (Run), runs the main loop and the per-frame update. The engine calls it through its
// callback interface. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "client/frontend/CharCreate.h"
#include "client/seams/ChatRequests.h"
#include "client/world/CharacterModels.h"
#include "client/data/Data.h"
#include "client/data/DialogResponse.h"
#include "client/data/EntityTables.h"
#include "client/frontend/FrontEnd.h"
#include "client/game/ControlState.h"
#include "client/frontend/GameRenderer.h"
#include "client/frontend/ScreenQuad.h"
#include "client/world/OwnCharacterState.h"
#include "client/world/SceneWorld.h"
#include "client/world/WorldState.h"
#include "client/data/GameEventQueue.h"
#include "client/seams/GameInput.h"
#include "client/game/GamePlay.h"
#include "client/seams/GameRequests.h"
#include "client/game/GameUIOps.h"
#include "client/game/GameServiceAdapters.h"
#include "client/seams/GameServices.h"
#include "client/frontend/LoadingScreen.h"
#include "client/world/PanelState.h"
#include "client/world/PanelUI.h"
#include "client/data/PoolList.h"
#include "client/protocol/ProtocolHost.h"
#include "client/data/CooldownList.h"
#include "client/seams/ProtocolSeam.h"
#include "client/world/RadarMarkerSet.h"
#include "client/world/TargetOverlays.h"
#include "client/game/SmallClasses.h"
#include "client/data/StringTable.h"
#include "client/ui/ChatFilter.h"
#include "client/ui/ChatQueue.h"
#include "client/ui/ChatTokenizer.h"
#include "client/ui/MacroList.h"
#include "client/ui/MessageLog.h"
#include "client/ui/UIEvent.h"
#include "engine/Engine.h"
#include "foundation/Crc32.h"
#include "foundation/TickTimer.h"
#include "gui/IconList.h"
#include "gui/Project.h"
#include "net/NetClient.h"
#include "net/NetProtocol.h"
#include "platform/window/Window.h"
#include "report/BugMailer.h"
#include "report/BugReport.h"

// Operations of the game procedures, the message dispatch, the front end and the interface
// loader that the start-up and the update call. CHXO_PendingSteps carries them out on the game
// object; tests record the calls.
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
  virtual void UpdateWorld() = 0;        // every 6000 ms
  virtual void UpdateMusic() = 0;        // every 5000 ms
  virtual void UpdateWorldFrame() = 0;   // the per-frame world steps
  // ---- Report mailer: a changed state shown as text; a send that ended clears the mailer and
  // deletes the report files.
  virtual void ReportMailerState() = 0;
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
class CGUI_HelpPages;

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
  platform::WNDPROC windowProc = nullptr;
  // Called once per main-loop pass (tests post messages from it); may be empty.
  std::function<void()> onFrame;
  // Called once the loading screen is on screen, before the scene loads; may be empty.
  std::function<void()> onLoadingScreen;
};

// What a weather code asks of the engine's weather: rain (17-19) or snow (33-35) at the
// configured light, medium or heavy count, else a stop.
struct WeatherAction {
  enum Kind { kStop, kRain, kSnow } kind;
  int32_t intensity;
};
WeatherAction DecideWeather(uint8_t code, const GameConfig& config);

class CHXO_Game final : public CBRG_GameCallback, public IHXO_ProtocolHost {
 public:
  static constexpr uint32_t kMaxPollsPerFrame = 256;
  static constexpr uint32_t kMaxDeferred = 4096;
  static constexpr uint32_t kSystemColour = 0xFFFF00FFu;
  static constexpr uint32_t kAudioDipMs = 500;
  static constexpr const char* kWindowClass = "TamarekQLK";
  static constexpr const char* kTitle = "Kelvane\x99";

  // `services` replaces the seams over the game's own engine and network client (tests);
  // `steps` the game's own steps (CHXO_PendingSteps). Neither is owned.
  explicit CHXO_Game(const GameServices* services = nullptr, IHXO_GameSteps* steps = nullptr);
  ~CHXO_Game() override;
  CHXO_Game(const CHXO_Game&) = delete;
  CHXO_Game& operator=(const CHXO_Game&) = delete;


  // ---- Start, loop, frame
  int Run(const GameRunOptions& options);
  int MainLoop();
  void SetGameTime(float hours, float speed) override;
  void Update(int32_t rendered) override;
  // The update's result: 1 when it ended the frame early.
  int UpdateFrame(int32_t rendered);
  // The main window's messages: the game's own cases, then the interface, the engine's input
  // handler (once the loop runs) and the system default.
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

  // ---- Engine callbacks: nothing to restore after a device reset; the scene load's progress
  // fills the loading screen's bar and goes to the zone server; every scene file is accepted.
  void PostRender() override {}
  void OnLoadProgress(const char*, int32_t done, int32_t total, float percent) override {
    ReportLoadProgress(done, total, percent);
  }
  // The game lets every preload through: 0 asks the engine to skip nothing.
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
  // 1 while the main window has the focus and the key is held or was pressed since the key's last
  // poll: "since the last frame" only for a key polled on every frame.
  int KeyPressedSinceLastFrame(int virtualKey) const;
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

  // ---- Input seams: the GUI manager behind the interface and the engine's view; null keeps
  // the game's own (no manager, the engine).
  void SetGuiManager(CGUI_Manager* manager);
  void SetInputSeams(IHXO_GuiInput* gui, IHXO_GameView* view);

  // ---- What the input, render step and console do through the interface and the zone server
  // (Game_InputOps.cpp)
  int IsWindowOpen(GameWindow window);
  // The window's own close (loot: CloseLootWindow; filter options: RevertFilterOptions).
  // Non-zero when it reported something closed.
  int CloseWindow(GameWindow window);
  void ToggleWindow(GameWindow window);
  // A text box of the interface has the focus.
  int IsTextEntryFocused();
  // The interface's windows are hidden (ToggleHideUI).
  int AreWindowsHidden();
  // The text area under the pointer, or 0.
  uint32_t TextAreaUnderCursor();
  void ToggleHotBar();
  void ShowHotBarGroup(int32_t group);
  void ToggleCharSheet();
  void ToggleInventory();
  void ToggleSkills();
  void ToggleStances();
  void TogglePowers();
  void TogglePartyWindow(uint32_t optionFlag);
  void ToggleOptionsWindow();
  void ToggleJournal();
  void SetCursorPicture(int32_t picture);
  int IsChatPromptShowing();
  // Turns the own character by the angle (radians, positive to the right, as the turn keys do) and
  // puts the camera behind it.
  void TurnOwnCharacter(float angle);
  void FaceOwnCharacterTo(const CBRG_Vector3& point, int32_t updateCamera);
  int IsOwnModelLoaded();
  // A character the server marked not selectable; an object's flags.
  int IsNotSelectable(const EntityRecord& record);
  uint32_t ObjectFlags(const EntityRecord& record);
  void SendTargetRequest(uint32_t entityId);
  void SendAdminSpawnDetail(uint32_t id);
  void SendUseObject(uint32_t objectId, uint32_t label);
  void SendAction(int32_t action);
  void SendNextStanceRequest();
  void SendBrotherListRequest();
  void SendGuildAllyListRequest();
  void SendEcho();
  // One front-end frame (log-in, world list, character screens).
  void RenderFrontEndFrame();
  void DrawMarkers(int32_t set);  // 0 radar, 1 map window
  // Opens the options window on the page (0-3), refreshed from the settings.
  void OpenOptionsPage(int32_t page);

  // ---- Game protocol: made outside the game core (the program entry, tests) over the game's
  // data and seams; received messages are dispatched through it, held ones dropped on the
  // return to the main menu.
  void SetProtocol(std::unique_ptr<IHXO_Protocol> protocol) { m_pProtocol = std::move(protocol); }
  IHXO_Protocol* Protocol() const { return m_pProtocol.get(); }
  const GameServices& Services() const { return m_Services; }

  // ---- What the protocol needs of the game (IHXO_ProtocolHost): logs, texts, the own pose,
  // quit and tutorial state, and what the handlers show in the interface's windows.
  uint32_t SendLogLevel() override { return static_cast<uint32_t>(m_nSendLog); }
  uint32_t RecvLogLevel() override { return static_cast<uint32_t>(m_nRecvLog); }
  uint32_t LogIdFilter() override { return m_dwLogIdFilter; }
  void ConsoleLine(const char* text) override;
  void EngineLogLine(const char* text) override;
  uint32_t LastExpandStatus() override { return m_StringTable.Status(); }
  uint32_t LastExpandMissingId() override { return m_StringTable.FailingId(); }
  uint32_t ExpandText(uint32_t textId, uint32_t value, char16_t* out, uint32_t capacity) override;
  int HandleSystemMessage(uint16_t id) override;
  bool OwnPose(float* x, float* y, float* z, float* heading) override;
  uint8_t OwnSpeedByte() override { return static_cast<uint8_t>(m_Front.ownSpeed); }
  uint8_t OwnStateByte() override { return m_World.ownState; }
  bool IsQuitPending() override { return m_CountdownTimer.IsActive() != 0; }
  void ClearPendingQuit() override;
  void StopSteeringForPower() override;
  void ShowSystemText(uint32_t textId, uint32_t colour) override;
  void ShowListWindow(ListWindow window, int32_t show) override;
  bool IsListPageOpen() override { return m_Data.m_bListNewPage != 0; }
  void ShowInfoWindow(int32_t a, int32_t b, int32_t c) override;
  void ShowAdminClanList() override;
  uint32_t ShownChatTab() override { return m_dwChatTab; }
  void AddInfoLine(uint32_t textId, uint32_t value, uint32_t colour, bool firstLine) override;
  void OpenInfoWindow() override;
  void ReopenJournal(uint32_t tab) override;
  uint32_t PartyMemberIds(uint32_t* ids, uint32_t capacity) override;
  int32_t LastStoryQuestPage() override { return static_cast<int32_t>(m_Data.m_Journal.storyStart); }
  void SetAwaitedQuest(uint32_t questId) override { m_dwAwaitedQuest = questId; }
  void ResetAuctionList(uint32_t set) override;
  GmWarList& WarList() override { return m_WarList; }
  ObjectHandle* CreateGameObjectHandle(uint32_t id, uint32_t model, float x, float y, float z, float facing,
                                       uint32_t label) override;
  void SetEntityEffectSlot(CharacterRecord* record, uint32_t slot, uint32_t effect) override;
  // Combat, world texts and effects, offers (Game_OfferHost.cpp). Those on characters, models,
  // effects, trade and guard windows come with the world and character parts.
  // Attack mode 2 starts the attack repeat; any other mode ends it.
  void SetAttackMode(uint8_t mode) override;
  void ApplyCombatHealth(uint32_t attacker, uint32_t target, uint8_t percent) override;
  void PlayCombatHit(uint32_t target, int32_t feedback) override;
  NameState CombatNameState(uint32_t character) override;
  uint32_t ExpandTextArgs(uint32_t textId, const uint32_t* args, uint32_t count, char16_t* out,
                          uint32_t capacity) override;
  void AddSystemMessage(const char16_t* text, uint32_t length, uint32_t colour) override;
  bool FloatCombatNumber(uint32_t target, bool own, const char* text, uint8_t kind) override;
  void SetOwnWeapon(uint8_t location) override;
  void KeepPoseAfterStance(uint32_t character) override;
  void BeginWager(uint32_t partner) override;
  void EndWager() override;
  CHXO_CooldownList& Cooldowns() override { return m_Cooldowns; }
  void DebugOutput(const char* text) override;
  void AddInfoText(const char16_t* text, uint32_t length, uint32_t colour, uint32_t answerId,
                   int32_t firstLine) override;
  void ScrollInfoToFirstLine() override;
  bool IsInfoWindowOpen() override;
  void ShowInfoReader(int32_t option) override;
  void AddAnnouncement(const char16_t* text, uint32_t length, uint32_t colour) override;
  void SetTextBuffer(const char16_t* text, uint32_t length) override;
  bool PendingQuestTitle(uint32_t* titleTextId, uint32_t* kind) override;
  void ClearPendingQuest() override;
  bool BeginNpcDialog(uint32_t label) override;
  uint32_t TalkLabel() override { return m_dwTalkLabel; }
  void ShowEffect(uint32_t effect, uint32_t target, float x, float y, float z) override;
  void ShowConstEffect(uint32_t entity, uint32_t effect) override;
  void PlayEmote(uint32_t character, uint16_t emote, uint32_t target) override;
  CHXO_DialogResponse& DialogResponse() override { return m_DialogResponse; }
  void ShowConfirmBox(uint32_t textId, const uint32_t* args, uint32_t count) override;
  void ShowTeamChallengeButton() override;
  bool DistanceSquaredTo(uint32_t character, float* squared) override;
  void SetGuardState(uint32_t character, float rangeSquared, bool inRange) override;
  void ZoneEnded(bool transfer) override;
  MotdDownload& Motd() override { return m_Motd; }
  bool TakeMotdWindowRequest() override;
  bool TakeShowRemaining() override;
  void ShowMotd() override;
  uint32_t FilterChatText(char16_t* text, uint32_t length) override;
  void SetTutorialPending() override;
  // Entity, motion, sheet and window operations.
  bool SelectServerTarget(EntityRecord*) override;
  void ClearTarget() override;
  void SetEntityState(uint32_t, uint8_t, uint32_t) override;
  void RemoveEntity(uint32_t) override;
  void SetEntityAttachment(uint32_t, uint16_t, uint8_t) override;
  void SetEntityStance(uint32_t, uint32_t) override;
  void SetEntityWeapon(uint32_t, uint32_t, int32_t, int32_t) override;
  bool LoadCharacterModel(CharacterRecord*, uint32_t, bool) override;
  void ReleaseEntityModel(EntityRecord*) override;
  void StartMotionQueue(CharacterRecord*, const float[4]) override;
  void PlayCharacterAction(CharacterRecord*, uint32_t, uint32_t, bool) override;
  void UpdateEntityStatusEffects(CharacterRecord*) override;
  void UpdateNameTag(EntityRecord*) override;
  void CharacterNameKnown(uint32_t, const char16_t*, uint32_t) override;
  void RefreshListWindow(uint32_t rowsPerPage) override;
  void AddPositionSample(CharacterRecord*, uint32_t, const float[3], float, uint32_t) override;
  void AddStopSample(CharacterRecord*, uint32_t, const float[3], float, uint32_t, uint32_t) override;
  void ClearMotion(CharacterRecord*) override;
  void SetMotionFacing(CharacterRecord*, float) override;
  bool ModelOutOfDate(EntityRecord*, bool) override;
  void PlaceObjectModel(EntityRecord*, const float[3], float) override;
  void SetRadarMarker(uint32_t, const float[3], uint32_t) override;
  void SetRelicMarker(uint32_t, const float[3]) override;
  void SetModelMotionBlur(CharacterRecord*, bool) override;
  void SetModelSpeedFactor(CharacterRecord*, float) override;
  void AnimateEntity(uint32_t, uint32_t, uint32_t) override;
  uint32_t GuardedCharacterId() override;
  void RefreshGuardWindow() override;
  void SetGuardHealth(uint32_t) override;
  uint8_t OwnPoseByte() override;
  bool IsMoveLockSuppressed() override;
  void SnapOwnCharacter(const float[3], float) override;
  void SetOwnAnimation(uint32_t, uint32_t, uint32_t, float, const uint32_t*, uint32_t) override;
  void SetOwnPlaybackFactor(float) override;
  void SetOwnMoveSpeed(float) override;
  bool IsPlayerCharacterModel(CharacterRecord*) override;
  void ChangeAppearance(CharacterRecord*, uint32_t) override;
  uint32_t OwnEffectSlot(uint32_t) override;
  void SetOwnEffectSlot(uint32_t, uint32_t) override;
  void RefreshWindowIfShown(uint32_t) override;
  void RefreshHotBar() override;
  void SetGauge(uint32_t, uint32_t) override;
  void ShowLevelNotice(uint32_t) override;
  void ShowGainText(uint32_t, uint32_t, uint32_t) override;
  uint32_t ItemIcon(uint32_t) override;
  void SetDragIcon(uint32_t) override;
  void SetWeather(uint8_t) override;
  void EntityTableValues(uint32_t, uint32_t, uint32_t*, uint32_t*) override;
  void SetTargetHealth(uint32_t) override;
  bool IsTargetPanelOpen() override;
  void RefreshTargetPanel() override;
  void SetTargetPanelHealth(uint32_t) override;
  uint32_t OptionFlags() override { return m_dwOptionFlags; }
  void SetOptionFlags(uint32_t flags) override { m_dwOptionFlags = flags; }
  bool MotdVersionKnown() override;
  void MarkMotdToOpen() override;
  bool WantsTips() override;
  bool TutorialPending() override;
  bool TutorialWindowOpen() override;
  void ShowTipOfTheDay() override;
  void ShowTutorialWindow() override;
  // ---- Interface, chat, items, trade, merchants and auctions (Game_ItemHost.cpp) ----
  ItemState& Items() override { return m_Items; }
  bool ItemParams(uint32_t key, uint32_t id, uint32_t* a, uint32_t* b) override;
  void RefreshEffectIcons() override;
  int32_t FormatChatName(uint32_t sender, char16_t* out, uint32_t type, uint32_t param3, uint32_t param2) override;
  void PushChat(const char16_t* text, uint32_t length, uint32_t type, const char16_t* prefix, uint32_t prefixLength,
                uint32_t colour) override;
  void AddChatLine(const char16_t* text, uint32_t length, uint32_t colour, int32_t finish, int32_t log) override;
  bool IsCharacterOptionSet(CharacterOption option) override;
  void ExecuteUICommand(uint32_t group, uint32_t kind, uint32_t command, uint32_t flag, uint32_t* param) override;
  void OpenTradeWindow(int32_t open, int32_t clear) override;
  void SetWidgetPicture(uint32_t widget, uint32_t icon) override;
  void SetWidgetFrame(uint32_t widget, uint32_t frame) override;
  void SetItemDescription(uint32_t widget, uint32_t item) override;
  void FlashWidget(uint32_t widget, int32_t on, uint32_t ms, int32_t flag) override;
  void SetWidgetTextA(uint32_t widget, const char* text) override;
  void SetWidgetCheck(uint32_t widget, int32_t on) override;
  void HideWidget(uint32_t widget) override;
  void StopFreeLook() override;
  float CameraDistance() override;
  uint32_t ScreenMode() override;
  bool IsItemViewOpen(ItemView view) override;
  void ShowItemView(ItemView view, int32_t show, int32_t arg) override;
  void RefreshItemView(ItemView view) override;
  void TogglePanel(uint32_t screenMode) override;
  void ResetCursorMode() override;
  void SetItemInSlot(uint32_t item, uint8_t count, uint8_t location, uint8_t flags) override;
  void ShowIdentifiedItem(uint32_t item, uint32_t comp, const uint32_t values[5]) override;
  uint32_t ItemName(uint32_t item, char16_t* out, uint32_t capacity) override;
  void ShowSetItemInfo(uint32_t setItem) override;
  ItemState m_Items;

  // ---- Party, social lists, journal, clans and guilds (Game_SocialHost.cpp) ----
  bool IsPartyShown() override;
  void RefreshPartyWindow() override;
  void ShowChainPowerWindow(int32_t show, int32_t refresh) override;
  void RefreshChainPowerSlots() override;
  void AddWidgetText(uint32_t widget, const char16_t* text, uint32_t length, uint32_t colour, bool clear) override;
  void ShowSocialList(uint32_t panel) override;
  void FreeNameTag(int32_t slot) override;
  void OpenGuildCreateWindow(const char16_t* text, uint32_t length) override;
  void OpenTreasuryAmount() override;
  bool TakeExpandColour(uint32_t* colour) override;
  void HideClanWindows() override;
  void ShowClanWindow(ClanWindow window) override;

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

  // ---- World state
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
  // The lag window's light the round trip shows (widget 3, 5 or 4).
  uint32_t LagLightWidget();
  void OnMenuMessageNow(MsgHeader& message);
  void OnMenuTimeoutNow();
  void ReturnToMainMenuNow(uint32_t how);
  void ClearWorld();
  void ResetInputState();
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
  // On the name page, the keys back to the name box.
  void RefocusNameEntry();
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

  // Plain state (read and written by the game's procedures and by tests).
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
  int32_t m_bZoneTransfer = 0;  // the zone-change hold: set by the end of the zone, cleared by the scene load
  int32_t m_nSendLog = 0;
  int32_t m_nRecvLog = 0;
  int32_t m_nNetPriority = -1;  // the receive thread's priority set by Run (-1 untouched)
  int32_t m_nNetPriorityByte = -1;
  uint32_t m_dwLogIdFilter = 0;  // entity id of the received lines' filter, 0 none
  uint32_t m_dwOptionFlags = 0;  // bit 0: the first PC data of the run has arrived
  uint32_t m_dwAwaitedQuest = 0;

  // Input state (Game_Input.cpp).
  int32_t m_bLeftDown = 0;
  int32_t m_bRightDown = 0;
  int32_t m_bDoubleClick = 0;       // the next left release is swallowed
  int32_t m_bUICapturedButton = 0;  // the interface took the last press
  int32_t m_bDragging = 0;
  int32_t m_nLastCursorX = 0;
  int32_t m_nLastCursorY = 0;
  int32_t m_nScreenEdge = 0;  // 0 none, 1 left, 2 top, 3 right, 4 bottom
  int32_t m_bInputLocked = 0;
  int32_t m_nGmBroadcast = 0;
  FollowState m_Follow;
  // Values of the data object the input reads.
  ControlState m_Control;

  // ---- Item slots, hot bar, skills, powers, cooldowns, money dialogs, pop-up menus, chat
  // window and quit (Game_Items.cpp, Game_Money.cpp, Game_Menus.cpp, Game_ChatWindow.cpp)
  // Requests go to the protocol's senders unless a test replaced them (null: the protocol's).
  void SetRequests(IHXO_GameRequests* requests) { m_pRequests = requests; }
  // Item slots and the hot bar.
  // Kind flags the set-item handlers give an item: weapon (0x10) or item (0x08).
  static uint8_t ItemKindFlags(uint32_t item);
  void UseHotBarKey(int32_t n);
  // A button released over an item slot, as the windows report it: `left` 1 for the left button,
  // 0 for the right; `modifiers` holds kClickShift and kClickAlt. A plain left click uses a
  // hot-bar entry or draws / sheathes the weapon; a left click that carries an entry, or any
  // other left click, puts down or lifts (Shift removes a hot-bar skill or power, Alt lifts it;
  // Shift is the slot request's flag); a right click opens the item's menu.
  static constexpr uint32_t kClickShift = 1, kClickAlt = 2;
  void ClickItemSlot(uint8_t slot, int32_t left, uint32_t modifiers);
  // The inventory closing with an item on the pointer that a click on one of its slots lifted:
  // the item goes back to that slot (taken by then: the first empty pack slot).
  void PutBackLiftedItem();
  void ClickContainerSlot(int32_t row, int32_t left, uint32_t modifiers);
  void PutSkillOnHotBar(int32_t row, int32_t use, uint32_t flags);
  void PutPowerOnHotBar(int32_t row, int32_t use, uint32_t flags);
  void UseSkill(uint32_t id);
  void UsePower(uint32_t id);
  // How far the last used power reaches (units): R for class 1, 3,000 for class 2.
  float PowerReach() const;
  // A button released over a chain position: a plain left click uses its power, a left click
  // with a power on the pointer places it there, Shift + left clears it; an empty position
  // takes nothing but a placed power.
  void ClickChainPowerSlot(int32_t row, int32_t position, int32_t left, uint32_t modifiers);
  void PageChainPowerSlots(int32_t forward);
  void UpdateCooldownIcons();
  void UseChainPowerSlot(int32_t slot, int32_t activate, uint32_t flags);
  // Money dialogs, container and trade windows, descriptions.
  void ConfirmGoldEntry();
  void ConfirmStashGoldEntry();
  void ConfirmTradeGoldEntry();
  void RaiseSkill(int32_t row);
  void RaisePower(int32_t row);
  void RaiseStance(int32_t row);
  void TakeAllLoot();
  void CloseLootWindow();
  void CloseMerchantIfOpen();
  // Units written into buffer (size units, at least 1 for the ending zero).
  uint32_t BuildDescription(uint32_t id, uint32_t kind, char16_t* buffer, uint32_t size, int32_t details,
                            uint32_t flags, const char16_t* extra, uint32_t extraLength);
  void SetDescriptionText(uint32_t id, uint32_t kind, uint32_t flags, uint32_t widget, int32_t details,
                          const char16_t* extra, uint32_t extraLength);
  void ShowItemEvaluation(uint32_t widget, uint32_t id, uint32_t kind, const uint32_t* values, uint32_t count,
                          uint32_t flags);
  // Pop-up menus, chat prefill and quit.
  void BuildPopupMenu(int32_t kind, int32_t atPointer);
  void RunPopupMenuEntry(int32_t index);
  void OpenTargetPopupMenu();
  int32_t EntityMenuKind(const EntityRecord& record, bool player);
  // The entity's pop-up menu at the pointer (none for an entity without one).
  void OpenEntityMenu(const EntityRecord& record, bool player);
  // An item's pop-up menu (a slot's right click): the item becomes the one its entries act on.
  void ShowItemMenu(uint32_t item, uint8_t slot);
  void OpenListPopupMenu();
  void ShowPopupMenuEntries(const uint32_t* entries, uint32_t count, int32_t x, int32_t y);
  void PrefillChatCommand(uint32_t menuId);
  void InsertEntityName(uint32_t entity, int32_t clear, int32_t blank);
  int TypeReplyPrefix();
  void SetChatInputPrompt(int32_t on);
  void CancelPendingAction(uint32_t textId);
  int IsTargetPC();
  void InviteTargetToClan();
  void InviteTargetToGuild();
  void ConfirmMenuAction();
  void DoAction(int32_t action);
  // Chat window, filter windows and small commands.
  void RefillChatWindow(int32_t tab);
  void CycleChatLayout(int32_t next);
  void OpenChatFilters(uint32_t tab);
  void OpenGameFilters();
  void OpenFriendlyFilters(uint32_t variant);
  void OpenNameTagFilters();
  void SetChatLogging(const char* argument);
  void ShowGameTime();
  CHXO_MessageLog& ChatLog() { return m_MessageLogs[0]; }
  CHXO_PoolList<HXO_Announcement>& Announcements() { return m_Announcements; }
  CHXO_EntityTableManager& EntityTables() { return m_EntityTables; }
  CHXO_ChatQueue& ChatQueue() { return m_ChatQueue; }

  HXO_ItemCursor m_Cursor;
  HXO_ItemSlots m_Slots;
  HXO_ChainPowers m_Chains;
  HXO_PopupMenu m_Popup;
  HXO_FilterWindow m_Filter;
  uint32_t m_dwGoldEntryKind = 0;  // 1 stash, 2 trade, 3 auction, 4 clan treasury
  struct {
    uint32_t context;
    uint32_t words[2];
    int32_t valid;
  } m_GoldAuction{};
  uint32_t m_dwListEntryId = 0;    // the list entry a menu acts on (0 none)
  uint32_t m_dwChatTab = 0;
  float m_fGameSeconds = 0.0f;     // the game clock: seconds of the game day
  // The pending power's range R (units): a class-1 power's table value; 0 without one (a class-2
  // power, or once the pending use is cancelled or ends, or a scene is entered).
  float m_fPendingRange = 0.0f;
  uint32_t m_dwPendingKind = 0;    // pending selection: 4 chain-power slot, 1 once one was used (0 none)
  uint32_t m_dwPendingSlot = 0;    // its slot (index + 1)
  int32_t m_bPendingWeaponChange = 0;  // an emote put the own weapon away; it returns after it

 private:
  friend class CHXO_PendingSteps;
  friend class CHXO_GameBugReportHost;
  void ShowSystemText(uint32_t id, uint32_t count = 0, const uint32_t* args = nullptr);
  void ShowColouredText(uint32_t id, uint32_t colour, uint32_t count, const uint32_t* args);
  void LogLine(const char* format, ...);
  void Announce(uint32_t kind, uint32_t value, bool& announcedClickUsed);
  // 1 when the update ends after it.
  int CarryOut(uint32_t kind, uint32_t value, uint32_t param, bool announcedClickUsed);
  // A system line naming where the screenshot `path` (as the engine names it) lies on disk.
  void ReportScreenshot(const char* path);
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
  CHXO_CooldownList m_Cooldowns;
  uint8_t m_byAttackMode = 0;
  CHXO_IntervalTimer m_AttackTimer;  // repeats the attack request while attack mode is 2
  uint32_t m_dwTalkLabel = 0;  // the current NPC dialogue's label; cleared on entering the world
  MotdDownload m_Motd{};
  CHXO_MacroList m_MacroList;
  CHXO_BugMailer m_BugMailer;
  CHXO_ChatFilter m_ChatFilter;
  CHXO_PoolList<uint32_t> m_PendingRemovals;
  CHXO_IntervalTimer m_CountdownTimer;
  CGUI_Project m_UIProject;
  CHXO_GameUIOps m_UIOps{*this};
  std::unique_ptr<CHXO_UIEventType> m_pUIEvent;
  std::unique_ptr<CGUI_HelpPages> m_pHelpPages;  // the manager's help and facts pages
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
  int32_t m_bLoopRunning = 0;       // set by Run as the main loop starts
  bool m_bTutorialPending = false;  // a tutorial zone-in came before the character data
  platform::DWORD m_dwStyle = 0;
  platform::DWORD m_dwExStyle = 0;
  uint32_t m_dwStartTick = 0;
  float m_fMouseScale = 1.0f;
  CBRG_UserShader* m_pAlphaShader = nullptr;
  GmWarList m_WarList{};
  std::function<void()> m_OnFrame;
  std::function<void()> m_OnLoadingScreen;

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
  // Escape or Return on an open message or question box; true when a box was open to take it.
  bool AnswerBoxKey(uint32_t c);
  void EscapeKey();
  void EnterKey();
  void ClickEntity(ObjectHandle* handle, int32_t button, uint32_t flags);
  void ClickGround(int32_t x, int32_t y, int32_t button, uint32_t flags);
  void SetRenderLayer(int32_t layer);
  void RenderMapText();
  // Writes a text box's text only when it differs from the text shown (per-frame texts).
  void SetChangedText(uint32_t id, const char16_t* text, int32_t length);
  void AddServerName(const char* text);
  void SetUdpPortBase(uint32_t value);
  CHXO_LoadingScreen m_LoadingScreen;
  std::unique_ptr<CHXO_GuiManagerInput> m_pGuiAdapter;
  CHXO_EngineView m_EngineView{m_Engine};
  IHXO_GuiInput* m_pGui = nullptr;
  IHXO_GameView* m_pView = &m_EngineView;

  // Item slots, menus and chat window (Game_Items.cpp ... Game_ChatWindow.cpp).
  IHXO_GameRequests* Requests();
  void UseHotBarEntry(uint32_t entry);
  void PickUpHotBarEntry(uint32_t entry);
  // The halves of ClickItemSlot: put down or lift (`shift` the request's flag), the weapon slot's
  // draw or sheathe, and the item menu of a right click.
  void DropOnSlot(uint8_t slot, uint8_t shift);
  void ChangeWeaponFromSlot();
  void OpenSlotMenu(uint8_t slot);
  void PutOnHotBar(uint32_t list, int32_t row, int32_t use, uint32_t flags);
  void SetSlotItem(ItemSlot& slot, uint32_t item, uint8_t count, uint8_t flags);
  void ContainerSlotChanged();
  uint32_t ItemPicture(uint32_t id, uint32_t key);
  int32_t EntityName(uint32_t entity, char16_t* out, uint32_t capacity);
  void TypeChatText(const char16_t* text, uint32_t length, int32_t clearFirst);
  void RunMenuAction(uint32_t id, bool guild);
  void SendRaise(uint32_t list, int32_t row);
  void OpenFilterPage(uint32_t page, uint32_t* word, uint32_t title, uint32_t* state, uint32_t value);
  // The system text in a colour (a message box outside the world).
  void SystemText(uint32_t textId, uint32_t colour) { static_cast<IHXO_ProtocolHost*>(this)->ShowSystemText(textId, colour); }
  IHXO_GameRequests* m_pRequests = nullptr;
  CHXO_PoolList<HXO_Announcement> m_Announcements;
  // ---- Other characters and objects: motion queues, states, overlays, radar and target
  // markers (Game_EntityFrame.cpp, Game_Entities.cpp, Game_Overlays.cpp)
 public:
  // The record's queue bound to the process's sample pools and the game's clock; null without.
  CHXO_MotionQueue* MotionQueueOf(CharacterRecord* record);
  // Run's set-up of the radar, the map, the target arrows and the health bar (whose texture
  // must load: 0 otherwise).
  int InitWorldMarkers(const char* healthTexture);
  // Halves (in) or doubles the radar's scale and keeps it as the configured scale.
  void ZoomRadar(int32_t in);
  CHXO_RadarMarkerSet& Radar() { return m_Radar; }
  CHXO_RadarMarkerSet& MapMarkers() { return m_MapMarkers; }
  CHXO_TargetMarker& TargetMarker() { return m_TargetMarker; }
  CHXO_HealthIndicator& HealthIndicator() { return m_HealthIndicator; }
  // 0 when nothing of that id was known; a character starts fading, an object goes at once.
  int RemoveEntityRecord(uint32_t id);
  // Every object, then every other character.
  void RemoveAllEntities();
  // The 6-second upkeep: silent (20 s) or far (3000 units) characters and silent, far special
  // objects are forgotten.
  void UpdateWorldNow();
  // Picking: the first living character with a model (or object with a model) within 200 units
  // in x and z; null for none.
  CharacterRecord* FindCharacterAt(float x, float y, float z);
  EntityRecord* FindObjectAt(float x, float y, float z);
  // The first landmark whose circle holds the point, with its index (-1 and null for none).
  const Landmark* FindLandmark(float x, float y, float z, int32_t* index);
  // Texts 786 (entered) and 787 (left) as the own position moves between landmarks.
  void CheckLandmarkEntry();
  int32_t LandmarkIndex() const { return m_nLandmark; }

 private:
  int32_t m_nLandmark = -1;
  void DropTargetIfItIs(uint32_t id);
  // Target, model, markers, name tags, combat texts and record.
  void ForgetEntity(EntityRecord* record);
  CHXO_RadarMarkerSet m_Radar;
  CHXO_RadarMarkerSet m_MapMarkers;
  CHXO_TargetMarker m_TargetMarker;
  CHXO_HealthIndicator m_HealthIndicator;
  // ---- Scene entry, the own character and the world state (Game_Scene.cpp)
 public:
  // Null keeps the game's own adapter over the engine.
  void SetSceneWorld(IHXO_SceneWorld* world);
  // Null takes the stored entry of the last OK to play.
  void LoadScene(const SceneEntry* entry);
  void SetupWorldUI(const SceneEntry& entry);
  int LoadOwnCharacter(uint32_t model);
  void ShowLoadingScreen(int32_t show);
  // Draws and presents a frame of the active loading screen (the scene then loads in one go).
  void PresentLoadingScreen();
  struct QuadRect {
    int32_t x, y, width, height;
  };
  // A loading-screen quad's place by display type: 1 percent, 2 pixels, 3 centred, other the
  // whole screen; one pixel up and left.
  static QuadRect PlaceLoadingQuad(int32_t displayType, const int32_t rect[4], int32_t width, int32_t height);
  // The player data file of the own character, written with the hot-bar page and chat channel the
  // interface shows and the chat tab shown.
  void SavePlayerData();
  // The file's page, channel and tab to their owners: the page shown when the hot bar is open (else
  // only kept for it), the channel's button selected.
  void TakePlayerData(const PlayerDataRecord& record);
  void ResetOwnMoveSpeeds();
  void ResetCamera(int32_t follow);
  // Mouse look and free view off, the engine camera out of follow mode.
  void MouseLookOff();
  // A following camera stands behind the own character at once, looking the way it faces.
  void PlaceCameraBehind();
  void ApplyDetailSettings();
  // "ToolTipSpeed" and "EnableToolTip" to the interface.
  void ApplyToolTipSettings();
  void OnOwnDataReady() override { m_Front.inputReady = 1; }
  // Keys of the frame and what they make of the own character's motion.
  struct OwnMoveInput {
    bool typing = false;  // the bound keys are not the character's (text box, console, no input)
    bool forward = false, back = false, left = false, right = false;
    bool autoRun = false;
    bool arrowUp = false, arrowDown = false, arrowLeft = false, arrowRight = false;
    bool jump = false;
    bool actionLock = false;
    bool pursuing = false;   // following or moving to a point beyond the stop distance
    // The own movement modes the zone allows and the current one: 0 none, 1 walk, 2 run, 3 sprint.
    uint8_t allowedSpeed = 2, currentSpeed = 2;
  };
  // The own character's movement keys: the bound forward, back, turn left and turn right, then
  // the arrows up, down, left and right (binding below 0: the fixed key).
  struct OwnMoveKeySource {
    int32_t binding;
    int key;
  };
  static constexpr OwnMoveKeySource kOwnMoveKeys[] = {
      {kKeyForward, 0},         {kKeyBack, 0},             {kKeyTurnLeft, 0},        {kKeyTurnRight, 0},
      {-1, platform::VK_UP},    {-1, platform::VK_DOWN},   {-1, platform::VK_LEFT},  {-1, platform::VK_RIGHT}};
  int OwnMoveKey(size_t i) const;
  struct OwnMoveResult {
    uint32_t flags = 0;     // 0x01 move, 0x02 backward, 0x04 run, 0x08 left, 0x10 right, 0x20 jump
    uint8_t speedByte = 0;  // 0 still, 1 walk, 2 run, 3 sprint
    int32_t standRequest = 0;
    bool endAutoRun = false;
    bool endPursuit = false;  // a follow (text 2096) and a move to a point end
    bool jump = false;
  };
  // One frame of a scripted camera motion: the wanted distance (zoom) or the yaw to add (orbit).
  struct CameraStep {
    float yaw = 0.0f;
    float distance = -1.0f;  // below 0: unchanged
    int32_t follow = -1;     // 1 enter, 0 leave the follow mode, -1 unchanged
  };
  static CameraStep StepScriptedCamera(CameraCommand& camera, int32_t followOption);
  // One frame of the own character's fade by the camera's distance; the alpha to set.
  static float StepOwnFade(int32_t* state, float alpha, float cameraDistance);
  void ToggleRunMode();
  void ToggleAutoRun();
  // Turns the own character toward the point (the camera follows with `updateCamera`).
  void TurnOwnCharacterTo(const CBRG_Vector3& point, int32_t updateCamera);
  // Ends a follow (the text, 2096 lost or 2097 out of range, for a plain one) and a move to a
  // clicked point.
  void EndOwnPursuit(uint32_t text = 2096);
  // The own character's place and facing: model, record and (with `updateCamera`) the camera.
  void SetOwnPlace(const CBRG_Vector3& position, float facing, int32_t updateCamera);
  // Chat-name prefixes, the message log and emote lines (Game_ChatWindow.cpp), the position
  // command and teleport (Game_OwnHost.cpp), the party list (Game_SlotPanels.cpp).
  static constexpr uint32_t kChatPrefixCapacity = 64;
  // "*" for a high level, the name, "(status)" and ": ", never more than `capacity` units.
  static int32_t FormatChatPrefix(const char16_t* name, uint32_t nameLength, uint32_t type, uint32_t status,
                                  uint32_t level, const char16_t* statusText, uint32_t statusLength,
                                  uint32_t language, char16_t* out, uint32_t capacity);
  // The argument read as a number: 0 stops the message log, else starts it when not running.
  void SetMessageLogging(const char* argument);
  void WriteChatLog(const char16_t* text, int32_t length);
  void WriteMessageLog(const char16_t* text, int32_t length);
  CHXO_MessageLog& MessageLog() { return m_MessageLogs[1]; }
  // The compass sector's text of a heading in degrees.
  static uint32_t HeadingSectorText(float degrees);
  void ShowPositionAndHeading();
  void Teleport(float x, float y, float z);
  // The emote line's text id; 0 when the code or the case shows nothing.
  static uint32_t EmoteText(uint32_t code, bool ownActor, bool hasTarget, bool ownTarget);
  void ShowGenericEmote(uint32_t code, uint32_t actor, uint32_t target) override;
  void TogglePartyList();
  // Compass, clock, low-health warning and music (Game_Hud.cpp).
  // The compass's turn toward the heading this frame: at most a quarter turn a second.
  static float CompassStep(float compass, float heading, float seconds);
  void UpdateCompass(float seconds);
  void GetGameClock(uint32_t* hours, uint32_t* minutes) const;
  void UpdateClock();
  // Milliseconds between two flips of the health bar: 125 at 0 percent to 250 at 33.
  static uint32_t LowHealthBlinkMs(int32_t healthPercent);
  void UpdateLowHealthWarning(int32_t healthPercent, uint32_t now);
  struct MusicChoice {
    bool post = false;
    int32_t track = 0;
    uint32_t flags = 0;
  };
  static MusicChoice ChooseMusic(int32_t weaponDrawn, int32_t playing, int32_t area, int32_t repeat, int32_t restart,
                                 int (*draw)());
  void UpdateMusic(int32_t restart);
  void UpdateAreaMusic();
  using WorldState = GameWorldState;  // client/world/WorldState.h
  static OwnMoveResult OwnMovement(const OwnMoveInput& in, const WorldState& world);
  // Moves the own character by the frame's keys over `seconds` and puts the camera behind it.
  void UpdateOwnCharacter(float seconds);
  // Health and chi as whole percents of their maxima (0 without one), at most 100.
  static int32_t HudPercent(uint64_t current, uint64_t maximum);
  // Texts 60-62 and bars 56-58; animated bars move one percent a call toward their value.
  void UpdateHudBars(int32_t animate);
  WorldState m_World;

 private:
  void LeaveForTitle(uint32_t textId);
  void LoadSceneFailed();
  CHXO_SceneWorldAdapter m_SceneWorldAdapter{m_Engine};
  IHXO_SceneWorld* m_pSceneWorld = &m_SceneWorldAdapter;
  // ---- Targeting, panels, list and filter windows, auctions (Game_Targeting.cpp,
  // Game_Panels.cpp, Game_ListWindow.cpp, Game_Auction.cpp)
 public:
  // The panels' interface writes; null keeps the adapter over the game's GUI listener.
  void SetPanelUI(IHXO_PanelUI* ui) { m_pPanelUi = ui ? ui : m_pOwnPanelUi.get(); }
  CHXO_PanelState& Panels() { return m_Panels; }
  // Targeting.
  void SelectTarget(EntityRecord* record, int32_t silent);
  int TargetEntityById(uint32_t id);
  void TargetLastAttacker();
  void TargetNextNearest(int32_t kind);
  void FaceTarget();
  int FollowTarget(int32_t mode);
  void TargetReplyName();
  void ClearReplyName();
  // 1 when the guarded character is known and now the target.
  int TargetGuardedEntity();
  void TargetPartyMember(int32_t n, int32_t skipOwn);
  // The member the party panel's row (0 on) shows: the page's first + row; null past the party.
  const PartyMember* PartyPanelMember(uint32_t row) const;
  // Auctions, guild, chat input, attacks, flags and fades.
  void CollectAuctionItem();
  void SelectAuctionEntry(int32_t row);
  void PageAuctionList(int32_t back, int32_t rows);
  void OpenAuctionSellDialog();
  void CloseAuctionSellDialog();
  void ConfirmAuctionSell();
  // Only with a selected, non-empty row: the gold-amount dialog prepares the bid.
  void BidOnAuctionItem();
  void ConfirmCreateGuild();
  void AttackTarget(uint32_t value);
  // The attack repeat's turn: the attack request again while attack mode is 2 and the target lives.
  void RepeatAttack();
  static int IsFlagType(const CharacterRecord& record, uint32_t mask);
  static uint32_t FlagTypeToTextId(uint32_t kind);
  uint32_t GetFlagLogo(uint32_t flagId) const;
  struct FadeRecord {
    uint32_t start;
    uint32_t end;
  };
  static float GetFadeFactor(const FadeRecord& fade, uint32_t tick);
  // Sheets, option pages, target, reply-name and guard panels, single texts, journal list.
  void RefreshCharacterInfo();
  void RefreshDetailOptions();
  void RefreshSoundOptions();
  void RefreshControlOptions();
  void RefreshGameOptions();
  static int32_t VolumeToSlider(int32_t hundredthsDb);
  static int32_t ViewDistancePreset(float distance);
  void RefreshReplyName();
  void ShowTwoValueInfo();
  void ShowCameraModeText();
  void ShowChatChannelCaption(uint32_t chatMode, uint32_t channel);
  // The journal list emptied and filled with "- " lines tagged 1..n; the number of lines.
  int32_t FillJournalList();
  void ShowJournalEntryDetails(int32_t line);
  // Ability lists and their paging.
  void RefreshStanceList();
  void RefreshSkillList();
  void RefreshPowerList();
  void PageStanceList(int32_t back, int32_t step);
  void PageSkillList(int32_t back, int32_t step);
  void PagePowerList(int32_t back, int32_t step);
  void RefreshAuctionWindow();
  void PagePartyMembers(int32_t back);
  void RefreshShopWindow();
  void RefreshCharacterSheet();
  void RefreshCharacterSheetIfOpen();
  void OpenInventoryGroup(int32_t tab);
  void RefreshLootWindow();
  void OpenStashGroup(int32_t group);
  void RefreshSidePockets();
  void RefreshTradeWindow();
  // The clan-upgrade list's seven rows (nothing without the list).
  void RefreshMerchantList();
  // List window, its paging and the filter window.
  void RefreshListWindow(int32_t clear, int32_t start, int32_t maxRows);
  static uint32_t ListTextArea(int32_t kind);
  void PageFriendList(int32_t back);
  void PageBrotherList(int32_t back);
  void PageIgnoreList(int32_t back);
  void PageClanBanList(int32_t back);
  void PageWhoList(int32_t back);
  void PageClanMemberList(int32_t back);
  void PageGuildList(int32_t back);
  // A list line's entity id: hall or guild members, else the name into the chat input.
  void ActOnListEntry(uint32_t id);
  void PageStoryQuests(int32_t back);
  void ScrollListBy16(int32_t back);
  void ScrollListBy8(int32_t back);
  void RedrawFilterOptions();
  void ScrollFilterOptions(int32_t back);
  void ToggleFilterOption(int32_t row);
  void ApplyFilterOptions();
  void RevertFilterOptions();
  // Radar and map pointers (Game_Pointers.cpp): kind 0 move to (x, y), 1 click and 2 right
  // button at the last position, 3 pointer left; the map's kind 4 places its markers again.
  void PickEntityAtCursor(int32_t kind, int32_t x, int32_t y);
  void PickMapMarker(int32_t kind, int32_t x, int32_t y);
  // Journal window (Game_Journal.cpp), text area 623 by the window's tab: 1 quests, 2 the war
  // entries (text 1023 without any), else the story lines with their numbers.
  void RefreshJournalWindow(int32_t mode);
  // A selected line of the war tab: its details, for a game master only.
  void ShowEntryDetailsGM(int32_t line);

 private:
  struct PagedList;
  PagedList AbilityList(int32_t which);  // 0 stances, 1 skills, 2 powers
  // The item's picture and frame, or `emptyPicture`; 1 when the tables know the item. `clickLine`
  // (a text, 0 none) ends the item's tip: what a click on the slot does with it.
  int FillItemSlot(uint32_t widget, const ItemSlot& slot, int32_t emptyPicture, uint32_t clickLine = 0);
  void ItemNameText(uint32_t widget, uint32_t item, uint32_t colour);
  // A merchant or auction row: icon, name and price, red when selected; emptied when not shown.
  void PriceRow(uint32_t icon, uint32_t name, uint32_t price, uint32_t item, uint32_t amount, int32_t shown,
                int32_t selected);
  void PageAbilityList(const PagedList& list, int32_t back, int32_t step);
  void AuctionRowDescription(uint32_t widget, uint32_t row);
  void RefreshAbilityList(const PagedList& list);
  // The common paging rule over the kinds the operation serves; `request` sends a page.
  template <class Request>
  void PageCommon(std::initializer_list<int32_t> kinds, int32_t back, Request request);
  void ScrollListLocally(int32_t back, int32_t step);
  void PageOwnedMembers(int32_t kind, int32_t back);
  uint32_t* FilterWord();
  void PanelText(uint32_t widget, uint32_t textId, uint32_t colour, uint32_t count = 0, const uint32_t* args = nullptr);
  void PanelNumber(uint32_t widget, const char* format, int64_t a, int64_t b = 0, uint32_t colour = 0xFFFFFFFFu);
  void FaceEntity(const EntityRecord& record);
  float DistanceSquaredToRecord(const EntityRecord& record);
  int32_t IsOwnDeadOrSeated();
  // A character's entity state: the own character's is the world state's, not its record's.
  uint8_t EntityStateOf(const CharacterRecord& character) const;
  CHXO_PanelState m_Panels;
  std::unique_ptr<IHXO_PanelUI> m_pOwnPanelUi;
  IHXO_PanelUI* m_pPanelUi = nullptr;
  uint32_t m_dwPreviousTargetId = 0;
  // The nearest keys' round of presses: the class pressed and the characters picked since the
  // round began, the last one the target. Another class, a target set any other way, or no
  // character left unpicked starts a new round.
  struct NearestRound {
    int32_t kind = 0;
    std::vector<uint32_t> picked;
  } m_NearestRound;
  // ---- Slash commands: the interpreter, game-master, guild and clan commands, client settings
  // and diagnostics (Game_ChatCommands*.cpp). Typed lines act only through the game's own
  // operations and requests; nothing of them reaches the engine console.
 public:
  // `line` holds the leading '/'; `length` its units.
  void PreprocessChatCommand(const char16_t* line, int32_t length);
  // The command whose line the tokenizer holds.
  int ExecuteChatCommand();
  int ExecuteGMCommand();
  int ExecuteGuildCommand();
  int ExecuteClanCommand();
  // A chat line on a channel; nothing for an empty text (the sender cuts it to 80 units).
  void SendChat(const char16_t* text, int32_t length, uint32_t channel, uint32_t param1, uint32_t param2);
  void ShowAnnouncements();
  // Open when closed, close when open.
  void ShowHelpPages();
  void ShowFactsPage();
  CHXO_MacroList& Macros() { return m_MacroList; }
  CHXO_ChatFilter& ChatWordFilter() { return m_ChatFilter; }
  CHXO_ChatTokenizer& ChatTokenizer() { return m_ChatTokenizer; }
  int32_t m_bLootPopup = 0;        // the loot pop-up flag
  int32_t m_bBroadcastPopup = 0;   // the broadcast pop-up flag
  int32_t m_bMotdRequested = 0;    // "info" asked for the list: its answer shows the summary line

 private:
  struct ChatWords;
  IHXO_ChatRequests* ChatRequests();
  // The reply path: a string-table text (with a parameter when `hasParam`) or a fixed text.
  void ChatReply(uint32_t textId, int32_t hasParam = 0, uint32_t param = 0);
  void ChatReplyText(const char16_t* text, int32_t length);
  void ChatReplyText(const char* text);
  void RememberReplyName(const char16_t* name, int32_t length);
  int ExecuteClientCommand(const char* word, bool* handled);
  // The guild's (`clan` false) or the clan's sub-command in word 1.
  int ExecuteSocialCommand(bool clan);
  int ExecuteDebugCommand();
  void HideSpawnPoints();

  // ---- Character screens: the carousel's mouse test (Game_Preview.cpp)
 public:
  void PickCreationPreview(int32_t x, int32_t y);

 private:
  void SelectCarouselModel(int32_t selection, int32_t first);

  // ---- Character state on models: entity states, stances, weapons, attachments, effects
  // (Game_EntityState.cpp, Game_Models.cpp)
 public:
  // Replaces the engine's model operations (tests); null keeps the engine's.
  void SetCharacterModels(IHXO_CharacterModels* models) { m_pModels = models ? models : &m_EngineModels; }
  IHXO_CharacterModels& Models() { return *m_pModels; }
  uint8_t AttackMode() const { return m_byAttackMode; }
  void PlayHitReaction(uint32_t entity);
  void ResetEntityMode(ObjectHandle* model);
  void ResetPCState();
  void AnimateEntityNow(uint32_t entity, uint32_t action, uint32_t faceTarget, bool clearQueue);
  void UpdateStatusEffects(CharacterRecord* record, bool own);
  // Asks for a character's data at most once every 3000 ms.
  void RequestEntityData(EntityRecord* record);
  // A living character with a model; one without a model has its data asked for (null).
  CharacterRecord* LivingWithModel(uint32_t entity);
  // The per-frame pass over other characters; faded ones go on the removal list, whose ids
  // RemoveFadedCharacter forgets (target cleared, model freed, record removed).
  void UpdateEntities();
  void RemoveFadedCharacter(uint32_t id);
  // 1 until `start`, then down to 0 over 1000 ms (wrapping ticks).
  static float FadeAlpha(uint32_t now, uint32_t start);
  OwnEntityState m_OwnEntity;

 private:
  void SetOwnEntityState(uint8_t state, uint32_t sequence);
  void SetOtherEntityState(CharacterRecord* record, uint8_t state, uint32_t sequence);
  void OwnDeathWindows();
  // Ends the movement hold of a jump: the position updates go out again.
  void ReleaseOwnMoveHold();
  // An emote's actions: the weapon it put away waits until the model has left them.
  static bool IsEmoteAction(int32_t action) { return action >= 26 && action <= 49; }
  void EmptyEffectSlot(CharacterRecord* record, uint32_t slot);
  void AttachWeaponParts(ObjectHandle* model, uint32_t item, int32_t place, bool npc);
  // Attack mode 2 falls back to 1 and the attack repeat stops.
  void EndAttack();
  void FadeCharacter(CharacterRecord* c, uint32_t now);
  void StepAnimationSequence(CharacterRecord* c);
  CHXO_EngineModels m_EngineModels{m_Engine, m_SceneWorldAdapter};
  IHXO_CharacterModels* m_pModels = &m_EngineModels;
  EntityRecord* EntityAtMapPoint(const CBRG_Vector3& point);
  // The game master's teleport onto the ground straight below the point (text 1039 without).
  void TeleportToGround(const CBRG_Vector3& point);
  void ShowMapName(uint32_t textId, uint32_t colour);
  // The war entries the journal shows: the game masters' war list for a game master, else the
  // war diary up to its first empty record.
  int32_t JournalEntries(JournalEntry out[QuestJournalData::kDiary]);
  int JournalEntryText(const JournalEntry& entry, char16_t* out, int capacity);
  void JournalLine(uint32_t textId, uint32_t colour, uint32_t count, const uint32_t* args, const char* prefix);
  int32_t m_bRadarPointer = 0, m_nRadarPointerX = 0, m_nRadarPointerY = 0;
  int32_t m_nMapPointerX = 0, m_nMapPointerY = 0;
  static constexpr uint32_t kEffectIconSlots = 10;
  uint32_t m_ShownEffectIcons[kEffectIconSlots] = {};

  // ---- Interface windows, window commands and their host operations (Game_Windows.cpp)
 public:
  // The interface listener, null before the game's window exists.
  CHXO_UIEventType* UIEventIfAny() { return m_pUIEvent.get(); }
  IHXO_GameRequests* RequestsIfAny() { return Requests(); }

  // ---- Own character: walking away from places (Game_OwnWalkAway.cpp)
  // Closes what belongs to a place once the frame's movement flags leave it: the merchant
  // screen, an open container (beyond 250 units of where its message found the character),
  // merchant, shop and clan-upgrade windows, and the question box of a pending answer by its
  // walk-away rule.
  void WalkAwayFromPlaces(uint32_t moveFlags, const CBRG_Vector3& position);
  WalkAwayState m_WalkAway;
  // The own model's sprint trail is on.
  int32_t m_bSprintTrail = 0;

  // ---- Messages of the day, tips, tutorial, announcements (Game_Motd.cpp), the dialog question
  // and respawn (Game_Windows.cpp)
 public:
  void CloseTipOfTheDay();
  void NextTip();
  // Staying shows the tip of the day; leaving sends the exit request.
  void CloseTutorialWindow(int32_t stay);
  // The pending team challenge's item: text 1979, then its description, in the info window.
  void ShowDialogQuestion();
  // Only while the own character is dead: confirmed sends the request, else text 784.
  void Respawn(int32_t confirmed);
  // Lines of a set item added to the info window; 0 for an unknown set.
  int32_t AddSetItemLines(uint32_t setItem);
  // Tips 0 to the highest id of the tip table; 0 without a table.
  uint64_t TipCount() const;
  uint32_t m_dwCurrentTip = 0;
  bool m_bTipPending = false;         // leaving the tutorial: the next character data shows a tip
  bool m_bMotdWindowRequested = false;  // the first character data of the run asked for it

 private:
  // A tip into text area 1176 (replacing its text); false when the tip table lacks it.
  bool PutTip(uint32_t tip, bool clear);
  // A string-table text without arguments into the info window; its length (0 when none).
  uint32_t AddInfoTextId(uint32_t textId, uint32_t colour, bool firstLine);

  // ---- Settings window setters and layout rectangles (Game_Options.cpp)
 public:
  // Sound page: percent (low byte) to hundredths of a decibel, -10000 (silent) to 0 (full).
  static int32_t VolumeFromPercent(int32_t percent);
  void SetMusicVolume(int32_t percent);
  void SetSoundVolume(int32_t percent);
  void SetRepeatMusic(int32_t on);
  void ResetSoundOptions();
  // Detail page: presets 0 to 3 (low byte); others change nothing.
  void SetGamma(int32_t value);
  void SetCharacterDetail(int32_t preset);
  void SetEnvironmentDetail(int32_t preset);
  void SetShadowDetail(int32_t value);
  // 0 16000, 1 20000, 3 40000, 4 50000, any other 30000.
  static int32_t ViewDistanceOfPreset(int32_t preset);
  void SetViewDistance(int32_t preset);
  void SetDetailPreset(int32_t preset);
  void ResetDetailOptions();
  // Control page: the mouse scale is the program's own (clamped 1..20); the stored value is not.
  void SetMouseSpeed(int32_t speed);
  void SetFeedbackMode(int32_t mode);
  void SetToolTipEnabled(int32_t on);
  void SetToolTipSpeed(int32_t milliseconds);
  void SetCameraTurnSpeed(int32_t speed);
  void ResetControlOptions();
  // Game page: a non-zero argument of the flag setters clears the option flag.
  void SetShowVFX(int32_t value);
  void SetGameOptionBit2(int32_t off);
  void SetGameOptionBit4(int32_t off);
  void SetGameOptionBit8(int32_t off);
  void SetShowMotionBlur(int32_t on);
  void ResetGameOptions();
 private:
  void RunEngineCommand(const CommandRecord& record);
  void SetGameOptionFlag(uint32_t flag, int32_t off);

  // ---- The in-world UI project (Game_Options.cpp)
 public:
  // A UI project that cannot be loaded while the main loop runs (its box already shown) ends
  // the program through the loop and the normal shut-down, with exit status -1.
  void EndOnMissingUIProject();


  // ---- Help and facts pages, the information reader's NPC flag, the restored interface
  // (Game_Windows.cpp, Game_OfferHost.cpp, Game_Panels.cpp)
 public:
  // Open (1) or close (0) the help pages or the facts page.
  void OpenHelpPages(int32_t open);
  void OpenFactsPage(int32_t open);
  int32_t IsHelpPagesOpen();
  int32_t IsFactsPageOpen();
  // The information reader closed: the NPC dialogue no longer shows.
  void ClearPendingNpcMessage();
  // After the hidden interface is restored and rebuilt: hot bar, effect icons, HUD bars, reply
  // name and target panel.
  void RefreshRestoredUI();

  // ---- Models of other characters and objects: effects, appearance, object placing and the
  // world upkeep's requests (Game_ModelsWorld.cpp)
 public:
  // The last server targeting named a target, whose data the upkeep keeps asking for.
  bool m_bServerTargetData = false;
  // The upkeep's requests: target and guard data, party members, the message of the day.
  void UpdateWorldRequests(uint32_t now);

 private:
  ObjectHandle* EffectModelOf(uint32_t entity);
  friend class CHXO_GameUIOps;

  // ---- World overlays: name tags, floating combat texts, target arrows and health bar
  // (Game_Overlays.cpp, Game_OverlaysTags.cpp)
 public:
  static constexpr float kMarkerRangeSquared = 9000000.0f;  // 3000 units
  static constexpr float kTagRangeSquared = 2250000.0f;     // 1500 units
  static constexpr uint32_t kGuildRequestSlots = 16;
  static constexpr uint32_t kGuildRequestRetryMs = 60000;
  // Arrows around the current target and, for a living character, its health bar.
  void RenderTargetOverlays();
  // Rising, fading combat numbers over their entities; ended or stranded ones are removed.
  void RenderCombatTexts();
  // True when the scene hides a combat number's point (above `anchor`) from the eye.
  bool CombatPointHidden(const CBRG_Vector3& anchor, const CBRG_Vector3& eye);
  void DrawNameTags(const CBRG_Matrix& view);
  // Radar marker, drawing and name tags of one other character from the own position.
  void UpdateEntityOverlays(CharacterRecord* record, float x, float y, float z);
  // The per-frame pass: every other character, then the world objects' tags.
  void UpdateWorldOverlays();
  // Showing builds the tags on first need and places them; hiding frees both.
  void UpdateNameTag(EntityRecord* record, int32_t show);
  void UpdateObjectNameTag(EntityRecord* record, int32_t show);
  void UpdateObjectNameTags();
  // Bit 0 yellow, else the relation colour.
  static uint32_t NameTagColour(uint32_t flags);
  // Whether one of the filter word's values selects the character.
  bool NameTagFilterSelects(const CharacterRecord& record, uint32_t filter) const;
  // Asks for a guild's name unless a request for it is outstanding; true when one was sent.
  bool RequestGuildName(uint32_t guild);

 private:
  // A character's second line: its title text, else its guild's cached name (asked for when
  // missing). The units written.
  uint32_t SecondTagLine(CharacterRecord& record, char16_t* out, uint32_t capacity);
  // The entity's box for tags and arrows: world matrix with the box centre, and half extents.
  // A character whose box, grown by twice the near distance, holds the camera or stands in the line
  // of sight from the camera to the own character is not drawn this frame, nor its name: its body
  // would fill the view.
  void HideBodiesAtCamera();
  // A fallen character's box is that of the pose it lies in.
  bool EntityBox(const EntityRecord& record, CBRG_Matrix* world, float half[3]);
  // The entity's world matrix moved to its box centre (`posed`: the box of the pose drawn now),
  // the centre, and the bounds.
  bool EntityCentreMatrix(const ObjectHandle* handle, bool posed, CBRG_Vector3* centre, CBRG_Matrix* matrix,
                          EntityBounds* bounds);
  void FreeNameTags(EntityRecord* record);
  struct GuildRequest {
    uint32_t guild;
    uint32_t tick;
  };
  GuildRequest m_GuildRequests[kGuildRequestSlots] = {};
  uint32_t m_nNextGuildRequest = 0;

  // ---- The client's network ports (Game_Run.cpp)
 public:
  // The log-in, world and zone ports and the local datagram port base the next log-in uses
  // (before Run: the network's receive thread reads them).
  void SetNetPorts(uint16_t login, uint16_t world, uint16_t zoneHello, uint16_t datagramBase);
  const NetConfig& NetPorts() const { return m_NetClient.Config(); }

  // ---- Radar and map window at scene entry (Game_Overlays.cpp)
 public:
  static constexpr uint32_t kRadarWidget = 35, kMapWidget = 892;
  // Both marker sets cleared and loaded over the scene's map, placed over their widgets and
  // centred on the entry; the radar at the configured scale, the map window's at 1.0 and given
  // to its widget.
  void SetupSceneMarkers(const MapRecord& map, const SceneEntry& entry);

  // ---- Own character through the engine's controller, the follow camera and the camera keys
  // (Game_Own.cpp, Game_OwnCamera.cpp)
 public:
  FollowCameraState m_FollowCamera;
  // The own model's heading plus a quarter turn, in 0 to 2 pi, taken each frame; the compass
  // turns after it.
  float m_fOwnHeading = 0.0f;
  // Turns the camera's yaw toward the own character's facing while the camera follows or with
  // flag 1 (a forced step); flag 2 starts the turn at once.
  void UpdateCameraFollow(int32_t flags);
  // The own heading of this frame; the follow camera turns with it.
  void UpdateOwnHeading();
  // The screen-edge camera keys (1 left, 2 top, 3 right, 4 bottom) over the frame's seconds.
  void UpdateCameraKeys(float seconds);
  // The own character's walk, walk-back, run and run-back speeds to the engine's model.
  void ApplyOwnMoveSpeeds();

 private:
  // One frame of the engine's controller with the movement flags, then the camera behind.
  void MoveOwnThroughController(uint32_t flags, float seconds);
  void TakeOwnPlace(const CBRG_Matrix& transform, float facing);

  // ---- The interface's side of the game (window layout, calls of the interface)
 public:
  CHXO_GameUIOps& UIOps() { return m_UIOps; }
  // UTF-16 text typed into the chat input, replacing what it held.
  void TypeIntoChatInput(const char16_t* text, uint32_t length) { TypeChatText(text, length, 1); }
};

// The game's own steps: texts come from the string table, messages go to the game's protocol, the
// menu, world and target steps and hiding the own model for a scripted camera are the game's
// operations.
class CHXO_PendingSteps final : public IHXO_GameSteps {
 public:
  explicit CHXO_PendingSteps(CHXO_Game& game) : m_Game(game) {}
  int GetText(uint32_t id, char16_t* buffer, int capacity, uint32_t count, const uint32_t* args) override;
  void ReturnToMainMenu(uint32_t how) override { m_Game.ReturnToMainMenuNow(how); }
  void LoadScene() override { m_Game.LoadScene(nullptr); }
  int GetDialogResponse(uint32_t slot, MsgHeader& out) override { return m_Game.GetDialogResponseNow(slot, out); }
  void SubmitBugReport(int32_t step) override { m_Game.SubmitBugReport(step); }
  void SetOwnCharacterHidden(int32_t hidden) override { m_Game.m_pSceneWorld->SetOwnHidden(hidden); }
  // Through the game's protocol; 0 without one.
  int DispatchGameMsg(MsgHeader& message) override;
  void OnMenuMessage(MsgHeader& message) override { m_Game.OnMenuMessageNow(message); }
  void RetryLogin() override { m_Game.RepeatLogin(); }
  void OnMenuTimeout() override { m_Game.OnMenuTimeoutNow(); }
  void RemoveCharacter(uint32_t id) override { m_Game.RemoveFadedCharacter(id); }
  void SendPositionUpdate() override { m_Game.SendPositionUpdateNow(); }
  // Through the game's protocol: at most `most` waiting objects get their models.
  void CreatePendingObjects(uint32_t most) override;
  // From the own character to the current target's model; negative without one.
  float GetTargetDistanceSquared() override;
  void UpdateWorld() override {
    m_Game.UpdateWorldNow();
    m_Game.UpdateAreaMusic();
    m_Game.CheckLandmarkEntry();
  }
  void UpdateMusic() override { m_Game.UpdateMusic(0); }
  void UpdateWorldFrame() override {
    m_Game.UpdateEntities();
    m_Game.UpdateWorldOverlays();
    m_Game.UpdateOwnCharacter(m_Game.Engine().FrameTimer().m_Step);
    m_Game.UpdateHudBars(1);
    m_Game.UpdateOwnHeading();
    m_Game.UpdateCompass(m_Game.Engine().FrameTimer().m_Step);
    m_Game.UpdateCameraKeys(m_Game.Engine().FrameTimer().m_Step);
    m_Game.RefreshGuardWindow();
  }
  void ReportMailerState() override;
  void FrontEndFrame() override { m_Game.RenderMenuFrame(); }
  int LoadIconList() override { return m_Game.LoadIconList(); }
  int LoadUIProject(const char* name, uint32_t screenId) override { return m_Game.LoadUIProject(name, screenId); }
  int InitHealthIndicator(const char* texture) override;

 private:
  CHXO_Game& m_Game;
};
