// CHXO_UIEvent: the game's listener on the GUI run-time. It knows the current screen and the
// open windows, routes every widget event to the box, window or screen that owns it, switches
// screens, opens and places windows, and offers the widget utilities through which the game
// reaches the interface (IHXO_GameUI). Game operations go through IHXO_UIGame. Main thread
// only.
#pragma once

#include <bitset>
#include <cstdint>

#include "client/seams/GameServices.h"
#include "client/data/PoolList.h"
#include "client/seams/Screens.h"
#include "client/ui/UIGameOps.h"
#include "gui/Manager.h"
#include "renderer/RendererTypes.h"

class CBRG_Renderer;
class CBRG_UserShader;
class CBRG_Matrix;
class CGUI_TextArea;
class CGUI_TextBox;

// Windows with an open flag. The first block is the in-game dispatch chain, in its order.
enum HXO_UIWindow : int32_t {
  UIWIN_RESPAWN_BOX,
  UIWIN_STASH,
  UIWIN_LOOT,
  UIWIN_CONFIRM_BOX,
  UIWIN_AMOUNT,
  UIWIN_MERCHANT,
  UIWIN_SIDE_POCKET,
  UIWIN_TRADE,
  UIWIN_POPUP_MENU,
  UIWIN_BROTHER_LIST,
  UIWIN_FRIEND_LIST,
  UIWIN_CLAN_MEMBERS,
  UIWIN_HOTBAR,
  UIWIN_RADAR,
  UIWIN_OPTIONS,
  UIWIN_AUCTION_COLLECT,
  UIWIN_PANEL0,
  UIWIN_WHO_LIST,
  UIWIN_IGNORE_LIST,
  UIWIN_CLAN_BAN_LIST,
  UIWIN_AUCTION_POST,
  UIWIN_FILTER,
  UIWIN_BUG_REPORT,
  UIWIN_PANEL880,
  UIWIN_TARGET,
  UIWIN_GUARD,
  UIWIN_MAP,
  UIWIN_GUILD_CREATE,
  UIWIN_LIST927,
  UIWIN_CLAN_HALL_LIST,
  UIWIN_CLAN_OFFICERS,
  UIWIN_CHAIN_POWER,
  UIWIN_SHOP,
  UIWIN_CLAN_UPGRADE,
  UIWIN_PANEL1160,
  UIWIN_PARTY,
  UIWIN_GUILD,
  UIWIN_TUTORIAL,
  UIWIN_CHAIN_END,
  UIWIN_MESSAGE_BOX = UIWIN_CHAIN_END,
  UIWIN_MENU_BOX,
  UIWIN_SYSTEM_MSG,
  UIWIN_CHAT,
  UIWIN_INFO,
  UIWIN_PANEL831,
  UIWIN_PANEL692,
  UIWIN_COUNT,
};

// A line of the sent-chat history.
struct HXO_ChatHistoryLine {
  static constexpr int32_t kUnits = 256;
  char16_t text[kUnits];
  uint32_t length;
};

// Arguments of SetNameTag and of the creation option setters.
struct HXO_NameTagText {
  int32_t slot;
  const char16_t* text;
  int32_t length;
  uint32_t colour;
  uint32_t picture;
};
struct HXO_CreationOption {
  int32_t index;
  const char16_t* text;
  int32_t length;
  int32_t highlight;
};

class CHXO_UIEvent : public CGUI_Manager, public IHXO_GameUI {
 public:
  static constexpr int32_t kCacheBuckets = 256;
  static constexpr int32_t kCacheWays = 10;
  static constexpr int32_t kMissIds = 4096;  // ids below this whose tree search failed are remembered
  static constexpr int32_t kFlashSlots = 30;
  static constexpr int32_t kNameTagSlots = 50;
  static constexpr uint32_t kHistoryLimit = 255;
  static constexpr uint32_t kPerfCategory = 4;
  static constexpr int32_t kChatBoxChars = 80;
  static constexpr uint32_t kDefaultFlashColour = 0xFF00FF00;

  // perf may be null (no timing).
  explicit CHXO_UIEvent(IHXO_PerfCounters* perf = nullptr);
  ~CHXO_UIEvent() override;

  void SetGame(IHXO_UIGame* game) { m_pGame = game; }
  IHXO_UIGame* GetGame() const { return m_pGame; }

  // ---- Manager overrides
  CGUI_Widget* FindWidget(int32_t id) override;
  int OnEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget) override;
  // The manager's root setting, then cursor and drag windows show icon group 0. The lookup
  // cache and the flash slots are emptied (the old widgets are left alone).
  void SetRoot(CGUI_Widget* root) override;
  // The manager's attaching, then the same forgetting as SetRoot.
  void AttachProject(CGUI_Project* project);

  // ---- State
  uint32_t GetScreenId() override { return m_ScreenId; }
  void SetScreenId(uint32_t screenId) override { m_ScreenId = screenId; }
  int IsWindowFlagSet(HXO_UIWindow w) const { return m_WindowOpen[w] != 0; }
  int IsHidden() const { return m_Hidden; }
  int AreToolTipsOn() const { return m_ToolTipsOn; }
  uint32_t GetChatChannel() const { return m_ChatChannel; }
  uint32_t GetChatLayout() const override { return m_ChatLayout; }
  uint32_t GetHotbarGroup() const override { return m_HotbarGroup; }
  void SetHotbarGroup(uint32_t group) { m_HotbarGroup = group; }
  void SetInventoryTab(uint32_t tab) { m_InventoryTab = tab; }
  uint32_t GetInventoryTab() const { return m_InventoryTab; }
  void SetStashTab(uint32_t tab) { m_StashTab = tab; }
  uint32_t GetStashTab() const { return m_StashTab; }
  uint32_t GetOptionsPage() const { return m_OptionsPage; }
  uint32_t GetFilterKind() const { return m_FilterKind; }
  uint32_t GetDragSource() const { return m_DragSource; }
  void SetChatPromptFlag(uint32_t flag) { m_ChatPrompt = flag; }
  uint32_t GetChatPromptFlag() const { return m_ChatPrompt; }
  int32_t GetDragOffsetX() const { return m_DragOffsetX; }
  int32_t GetDragOffsetY() const { return m_DragOffsetY; }

  // ---- Screens and resets
  void LeaveScreen(uint32_t next);
  void CloseGameScreen() override;
  void ResetMainMenuUI() override;
  void ResetGameUI();
  void ToggleHideUI(uint32_t restore);
  int IsTextEntryActive(uint32_t id);
  int IsWebPageOpen() const;

  // ---- Widget utilities
  void SetCursorPicture(int32_t n) override;
  void SetDragIcon(int32_t n) override;
  void SetDragIconFrame(uint32_t n);
  void SetDragSource(uint32_t kind) { m_DragSource = kind; }
  void SetPicture(uint32_t id, int32_t n) override;
  void SetContainerToolTip(uint32_t id, const char* text, int32_t length, uint32_t colour);
  void SetPictureFrame(uint32_t id, uint32_t n) override;
  void SetAlpha(uint32_t id, float a) override;
  void SetWidgetText(uint32_t id, int area, const char16_t* text, int32_t maxCount, int32_t tag, int clear,
                     uint32_t colour, int noFinish) override;
  void SetWidgetTextA(uint32_t id, int area, const char* text, int32_t maxCount, int32_t tag, int clear,
                      uint32_t colour, int noFinish);
  int32_t GetTextA(uint32_t id, int area, char* buffer, int32_t capacity);
  int32_t GetTextW(uint32_t id, int area, char16_t* buffer, int32_t capacity);
  void ScrollTextArea(uint32_t id, int32_t delta) override;
  void TypeChar(uint32_t id, int area, char16_t character, int clear) override;
  void RemoveTextLine(uint32_t id, int area, uint32_t n, int clear, int noFinish);
  void SetScrollValue(uint32_t id, int vertical, int32_t value);
  void SetProgressValue(uint32_t id, int vertical, int32_t value);
  int32_t GetProgressValue(uint32_t id, int vertical);
  void SetCheck(uint32_t id, int32_t state) override;
  int32_t GetCheck(uint32_t id) override;
  void ShowWidget(uint32_t id, int32_t visible) override;
  void EnableWidget(uint32_t id, int32_t enabled) override;
  void SetToolTip(uint32_t id, const char* text, int32_t length);
  void SetToolTipFromStringId(uint32_t id, uint32_t textId);
  int GetWidgetRect(uint32_t id, int32_t rect[4]);
  void SetWidgetData(uint32_t id, void* data);
  void AddSystemMsg(const char16_t* text, int32_t length, uint32_t tag, int32_t finish) override;
  void AddChatLine(const char16_t* text, int32_t length, uint32_t colour, int finish, int log) override;
  void AddInfoText(const char16_t* text, int32_t length, int32_t tag, uint32_t colour, int clear, int finish);
  void AddTextAreaLine(uint32_t id, const char16_t* text, int32_t length, int32_t tag, uint32_t colour, int clear,
                       int finish);
  void MarkTextAreaLine(uint32_t id, uint32_t colour);
  void UnmarkTextAreaLine(uint32_t id);
  int GetFocusStub();
  // Table entry for events the interface deliberately ignores.
  void IgnoreEvent(uint32_t) {}
  void EnableToolTips(int on);
  void SetToolTipSpeed(uint32_t ms);
  void CloseContainerWindows(int save);
  void RotateGUIObject(uint32_t id, float angle, int negate);
  void ApplyToolTips();
  void ApplyChannelToolTips();

  // ---- Flashes
  void FlashWidget(uint32_t id, int32_t on, uint32_t durationMs, uint32_t colour) override;
  void UpdateFlashes() override;
  void ClearFlashes(int stop);
  int32_t GetActiveFlashCount() const { return m_FlashCount; }

  // ---- Name tags
  void LoadNameTagShaders(CBRG_Renderer* renderer);
  void ReleaseNameTagShaders();
  int32_t AllocNameTag() override;
  void SetNameTag(const HXO_NameTagText& tag);
  void PlaceNameTag(int32_t slot, int shown, const float halfExtents[3], const CBRG_Matrix& object,
                    float offset) override;
  void DrawNameTags(CBRG_Renderer* renderer, const CBRG_Matrix& view);
  void FreeNameTag(int32_t slot) override;
  int32_t GetFreeNameTagCount() const { return m_NameTagFree; }
  const RenderItem& GetNameTagItem(int32_t slot) const { return m_NameTags[slot].item; }
  const float* GetNameTagVertices(int32_t slot) const { return m_NameTags[slot].vertices; }
  int IsNameTagShown(int32_t slot) const { return m_NameTags[slot].shown; }

  // ---- Placement
  void SetCanvasPos(CGUI_Widget* window);
  int UpdateUISettings(CGUI_Widget* window);
  void MoveCanvas(CGUI_Widget* window, int32_t x, int32_t y, int noClamp);
  void CenterCanvas(CGUI_Widget* window);
  void DragWindow(uint32_t id, int32_t x, int32_t y, int noClamp, int32_t order);
  void DragCanvas(CGUI_Widget* window, int32_t x, int32_t y, int noClamp, int32_t order);
  void SetWindowOrder(uint32_t id, int32_t order);
  void PlaceBesideWidget(uint32_t a, uint32_t b) override;
  // Title-bar handling of every draggable window: press fronts it, a move with the button down
  // drags it. 1 when the event was a press or a move.
  int HandleTitleBar(uint32_t window, int32_t code, void* data);

  // ---- Openers
  void ShowStashWindow(int32_t show, int32_t tab, int32_t save);
  void ShowLootWindow(int32_t show, int32_t save);
  void ShowAmountDialog(int32_t show) override;
  void ShowMerchantWindow(int32_t show, int32_t save);
  void ShowSidePocketWindow(int32_t show, int32_t save, int32_t ignored);
  void ShowClanMemberWindow(int32_t show, int32_t save);
  void ShowFriendListWindow(int32_t show, int32_t save);
  void ShowBrotherListWindow(int32_t show, int32_t save);
  void ShowAuctionCollectWindow(int32_t show, int32_t save);
  void ShowOptionsWindow(int32_t show, int32_t page, int32_t ignored);
  void ShowWhoListWindow(int32_t show, int32_t save);
  void ShowIgnoreListWindow(int32_t show, int32_t save);
  void ShowClanBanListWindow(int32_t show, int32_t save);
  void ShowAuctionPostWindow(int32_t show);
  void ShowBugReportWindow(int32_t show, int32_t save);
  void ShowPanel831(int32_t show, int32_t save);
  void ShowPanel880(int32_t show, int32_t save);
  void ShowTargetWindow(int32_t show, int32_t save);
  void ShowMapWindow(int32_t show);
  void ShowGuildCreateWindow(int32_t show);
  void ShowClanHallListWindow(int32_t show, int32_t save);
  void ShowListPanel927(int32_t show, int32_t save);
  void ShowClanOfficerWindow(int32_t show, int32_t save);
  void ShowChainPowerWindow(int32_t show, int32_t save) override;
  void ShowShopWindow(int32_t show, int32_t save);
  void ShowClanUpgradeWindow(int32_t show, int32_t kind, int32_t save);
  void ShowGuardWindow(int32_t show, int32_t save);
  void ShowPanel1160(int32_t show);
  void ShowPartyWindow(int32_t show, int32_t save, int32_t members);
  void ShowGuildWindow(int32_t show, int32_t save, uint32_t kind);
  void ShowTutorialWindow(int32_t show);
  void ShowMessageBox(int32_t show, uint32_t textId, int32_t argCount, const uint32_t* args, int32_t button);
  void ShowMessageBox2(int32_t show, uint32_t textId, uint32_t arg1, uint32_t arg2, int32_t button);
  void ShowConfirmBox(int32_t show, uint32_t textId, int32_t argCount, const uint32_t* args);
  void ShowMenuBox(int32_t show, uint32_t textId, int32_t argCount, const uint32_t* args, int32_t button);
  void ShowSystemMsgWindow(int32_t show, int32_t save, int32_t front);
  void ShowChatWindow(int32_t show, int32_t save, int32_t front);
  void ShowInfoWindow(int32_t show, int32_t save, int32_t front) override;
  void ShowTradeWindow(int32_t show, int32_t save, uint32_t textId) override;
  void ShowPopupMenu(int32_t show, int32_t entries, int32_t x, int32_t y) override;
  void ShowRadarWindow(int32_t show);
  void ShowHotbar(int32_t show, int32_t group, int32_t save) override;
  void ShowPanel0(int32_t show, int32_t refresh);
  void ShowFilterWindow(int32_t show, int32_t save, uint32_t textId, uint32_t kind) override;
  void ShowRespawnBox(int32_t show, uint32_t textId, int32_t argCount, const uint32_t* args);
  void ShowRespawnBox2(int32_t show, uint32_t textId, uint32_t arg1, uint32_t arg2);
  void ShowPanel692(int32_t show, int32_t clear);
  // Table entries of window requests that show nothing.
  void ShowNothing(int32_t, int32_t, int32_t, int32_t) {}
  // A window request of the table with no window behind it.
  void ShowEmptyStub(int32_t, int32_t) {}

  // ---- Front-end screens
  void ShowTitleScreen() override;
  void ShowLoginScreen();
  void ShowInfoScreen();
  void ShowWorldList();
  void ShowCharSelect();
  void ShowCharCreate3();
  void ShowCharCreate2();
  void ShowCharCreate1();
  void SetScreenHint(const char16_t* text, int32_t length);
  void SetCreationText(const char16_t* text, int32_t length);
  void SetCreationStat1(uint32_t value) { SetCreationStat(111, value); }
  void SetCreationStat2(uint32_t value) { SetCreationStat(92, value); }
  void SetCreationStat3(uint32_t value) { SetCreationStat(96, value); }
  void SetCreationStat4(uint32_t value) { SetCreationStat(100, value); }
  void SetCreationStat5(uint32_t value) { SetCreationStat(108, value); }
  void SetCreationStat6(uint32_t value) { SetCreationStat(104, value); }
  int32_t GetCharNameInput(char16_t* buffer, int32_t capacity);
  void SelectCreationTab(int32_t id);
  void SelectCreationStep(int32_t id);
  void SetCreationOption(const HXO_CreationOption& option);
  void SetCreationOption2(const HXO_CreationOption& option);
  // Table entry of creation events that change nothing.
  void IgnoreCreation() {}
  void SubmitLogin();
  void ConnectSelectedWorld();
  void DeleteSelectedCharacter();

  // ---- Chat entry
  void SubmitChatInput();
  void RecallChatLine(int older);
  void SelectChatChannel(uint32_t channel, int send);
  void SetChatLayout(uint32_t layout, int reopen) override;
  uint32_t GetHistoryCount() const { return m_History.Count(); }
  const HXO_ChatHistoryLine* GetRecallCursor() const { return m_pRecall; }

  // ---- Handlers (reached through OnEvent)
  int OnMessageBoxEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  // The message box's OK: the box closes; a box shown without its OK stays.
  void AnswerMessageBox();
  int OnConfirmBoxEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  // The confirmation box's No: the offer is declined and the box closes.
  void DeclineConfirmBox();
  int OnMenuBoxEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnTitleEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnInfoEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnLoginEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnWorldListEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnCharSelectEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnCharCreate1Event(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnCharCreate2Event(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnGameEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);

  // ---- Character panels (UIEvent_Panels.cpp)
  void ShowCharSheet();
  void ShowInventory(int32_t tab);
  void ShowSkills();
  void ShowStances();
  void ShowPowers();
  void ShowPartyList();
  void ShowJournal();
  void ToggleCharSheet();
  void ToggleInventory(int32_t tab);
  void ToggleSkills();
  void ToggleStances();
  void TogglePowers();
  void ToggleJournal();
  // 1: the party-list panel; 0: the party window.
  void TogglePartyList(int32_t panel);
  uint32_t GetJournalTab() const { return m_JournalTab; }
  void SetJournalTab(uint32_t tab);
  int OnCharSheetEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnInventoryEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnSkillsEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnPowersEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnStancesEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnPartyListEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnJournalEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);

  // ---- Item, trade and shop windows (UIEvent_ItemWindows.cpp)
  void ToggleSidePocket();
  int OnStashEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnLootEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnAmountDialogEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnMerchantEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnShopEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnClanUpgradeEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnSidePocketEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnTradeEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnAuctionCollectEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnAuctionPostEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);

  // ---- Social and list windows (UIEvent_Lists.cpp)
  void ShowSocialList(uint32_t kind);
  int OnFriendListEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnClanMemberEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnBrotherListEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnWhoListEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnIgnoreListEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnClanBanListEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnClanHallListEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnClanOfficerEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnListPanel927Event(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnGuildWindowEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnPartyWindowEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnGuildCreateEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnPopupMenuEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);

  // ---- Options, HUD and tool windows (UIEvent_Tools.cpp)
  void ToggleOptionsWindow();
  // Opens the options window on a page (0-3) refreshed from the settings.
  void OpenOptionsPage(uint32_t page);
  int OnOptionsEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnHotbarEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnRadarEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnMapEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnTargetEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnPanel880Event(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnGuardEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnChainPowerEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnRespawnBoxEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnFilterWindowEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnBugReportEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnTutorialEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnPanel1160Event(int32_t id, int32_t code, void* data, CGUI_Widget* widget);
  int OnPanel0Event(int32_t id, int32_t code, void* data, CGUI_Widget* widget);

  // ---- Windows of the game's keys and menu actions (UIEvent_Keys.cpp), by GameWindow value.
  int32_t IsKeyWindowOpen(uint32_t window) const;
  void ShowKeyWindow(uint32_t window, int32_t show);
  // The window's own close (loot and filter windows through the game); 1 when it was open.
  int32_t CloseKeyWindow(uint32_t window);
  void ToggleKeyWindow(uint32_t window);
  void ToggleHotbar();
  void ShowHotbarGroup(int32_t group);
  void ScrollTextAreaToTop(uint32_t id);

  // ---- Window commands from the server (UIEvent_Commands.cpp): group 0-22, kind, command
  // 0-5 and its parameter; anything a group does not list does nothing.
  void ExecuteUICommand(uint32_t group, uint32_t kind, uint32_t command, uint32_t parameter);

  // ---- Modifier keys: the window layer's asynchronous key state, or the given source.
  using KeyStateSource = int16_t (*)(int virtualKey);
  void SetKeyStateSource(KeyStateSource source) { m_pKeyState = source; }
  int32_t IsShiftHeld() const;
  int32_t IsAltHeld() const;

  // ---- The rest of IHXO_GameUI
  void SetWidgetText(uint32_t widget, const char16_t* text, int32_t length) override;
  void SetWidgetTextA(uint32_t widget, const char* text) override;
  int32_t GetTextW(uint32_t widget, char16_t* buffer, int32_t capacity) override;
  int32_t GetTextA(uint32_t widget, char* buffer, int32_t capacity) override;
  void AddTextAreaLine(uint32_t widget, const char16_t* text, int32_t length, uint32_t colour) override;
  void SetScrollValue(uint32_t widget, int32_t value) override;
  void SetProgressValue(uint32_t widget, int32_t percent) override;
  int32_t GetProgressValue(uint32_t widget) override;
  void SetToolTip(uint32_t widget, const char16_t* text, int32_t length) override;
  void SetColouredToolTip(uint32_t widget, const char16_t* text, int32_t length, uint32_t colour) override;
  void ShowSystemMsgWindow(int32_t on) override;
  void AddInfoText(const char16_t* text, int32_t length, uint32_t colour, int32_t answer, int32_t clearFirst,
                   int32_t lineEnd) override;
  void ShowMessageBox(uint32_t textId, int32_t buttonFlag) override;
  void ShowConfirmBox(uint32_t textId) override;
  void ShowWindow(uint32_t window, int32_t on) override;
  int32_t IsWindowOpen(uint32_t window) override;
  void SetNameTag(int32_t slot, const char16_t* text, int32_t length, uint32_t colour) override;

 private:
  using Handler = int (CHXO_UIEvent::*)(int32_t, int32_t, void*, CGUI_Widget*);
  struct CacheEntry {
    uint32_t used;
    uint32_t id;
    uint32_t tick;
    CGUI_Widget* widget;
  };
  struct FlashSlot {
    uint32_t active;
    CGUI_Widget* widget;
    uint32_t start;
    uint32_t duration;
  };
  struct NameTagSlot {
    static constexpr int32_t kFloats = 11;
    uint32_t inUse = 0;
    uint32_t shown = 0;
    float vertices[4 * kFloats] = {};  // screen pixels and depth
    float drawn[4 * kFloats] = {};     // the same corners in view space, as drawn
    uint16_t indices[6] = {0, 2, 3, 0, 1, 2};
    RenderItem item;
    CBRG_UserShader* shader = nullptr;
  };
  // How an opener places its window.
  enum Place { kPlaceStored, kPlaceCentred, kPlaceNone };
  struct OpenerEntry {
    HXO_UIWindow flag;
    uint32_t window;
    Place place;
    int front;
    uint32_t clearOnHide;  // list or text widget emptied on hide (0 none)
  };

  static constexpr uint32_t kNameTagColour = 0xC0FFFFFF;

  void ClearCache();
  void ForgetOldTree();
  Handler ChainHandler(HXO_UIWindow w) const;
  Handler PanelHandler(uint32_t screen) const;
  void CloseAllWindows();
  int IsTextAreaId(uint32_t id);
  CGUI_Widget* FindOfKind(uint32_t id, int32_t kind);
  // The widget of the id that is no text box (a window sharing its id with one).
  CGUI_Widget* FindWindowWidget(uint32_t id);
  CGUI_TextArea* FindTextArea(uint32_t id);
  CGUI_TextBox* FindTextBox(uint32_t id);
  void Show(uint32_t id) { SetShown(id, 1); }
  void Hide(uint32_t id) { SetShown(id, 0); }
  void SetShown(uint32_t id, int on);
  void ClearText(uint32_t id);
  void EnterScreen(uint32_t screen, uint32_t panel);
  void SetHintFromString(uint32_t textId);
  void SetCreationStat(uint32_t id, uint32_t value);
  void SetOptionText(uint32_t id, const HXO_CreationOption& option);
  int32_t LoadString(uint32_t textId, char16_t* buffer, int32_t capacity, int32_t argCount = 0,
                     const uint32_t* args = nullptr);
  void PutStringInto(uint32_t textArea, uint32_t textId, int32_t argCount, const uint32_t* args);
  int TypeLimited(uint32_t id, int32_t code, void* data, int32_t limit, int asciiOnly);
  void Suppress();
  // Opener pattern; false when it did nothing (hidden interface, missing window).
  bool RunOpener(const OpenerEntry& opener, int32_t show, int32_t save);
  // The chat window's opener; `keepLines` leaves its lines in place on a close.
  void OpenChatWindow(int32_t show, int32_t save, int32_t front, bool keepLines);
  int32_t GroupOf(uint32_t window) const;
  void ClampToScreen(CGUI_Widget* window, int32_t& x, int32_t& y);
  uint32_t ChatWindowId() const;
  // How much taller `window` is than the first layout's chat window when it is a taller layout's
  // chat window (0 for any other window): the layouts share the first one's stored place and grow
  // upward from its bottom edge.
  int32_t ChatWindowRise(CGUI_Widget* window);
  uint32_t ChatListId() const;
  uint32_t ChannelButtonId(uint32_t channel) const;
  int32_t ChannelOfButton(uint32_t id) const;
  void StoreOpenState(uint32_t HXO_UIWindowSettings::*field, int32_t open);
  bool ShowGamePanel(uint32_t screen, uint32_t canvas);
  void SendJournalRequest();
  int32_t IsKeyHeld(int32_t virtualKey) const;
  // Item slot of an inventory widget, -1 for others.
  int32_t InventorySlotOf(uint32_t id) const;
  // Left: (slot, 1, 0, 0, left modifiers); right: (slot, 0, widget left, top, right modifiers).
  void ClickSlotWidget(uint32_t widget, int32_t slot, int32_t code, int32_t leftModifiers, int32_t rightModifiers);
  int OnAbilityPanelEvent(int32_t kind, int32_t id, int32_t code, void* data);
  // A container row's left (Shift) or right (the widget's corner) release; 1.
  int ClickContainerRow(int32_t widget, int32_t row, int32_t code);
  // The gold boxes 106 and 772: digits up to ten, backspace; other control keys answer 0.
  int TypeGoldDigit(uint32_t box, int32_t code, void* data);
  void FlashGroup(const uint32_t* ids, int32_t count, uint32_t command, uint32_t colour);
  void RefreshOptionsPage(uint32_t page);
  int32_t IsLeftButton() const;

  IHXO_UIGame* m_pGame = nullptr;
  IHXO_PerfCounters* m_pPerf = nullptr;
  uint32_t m_ScreenId = 0;
  uint32_t m_DragSource = 0;
  uint32_t m_WindowOpen[UIWIN_COUNT] = {};
  uint32_t m_Hidden = 0;
  uint32_t m_ToolTipsOn = 1;
  CHXO_PoolList<HXO_ChatHistoryLine> m_History;
  HXO_ChatHistoryLine* m_pRecall = nullptr;
  uint32_t m_HistoryLimit = kHistoryLimit;
  uint32_t m_ChatChannel = 0;
  uint32_t m_HotbarGroup = 0;
  uint32_t m_InventoryTab = 0;
  uint32_t m_StashTab = 0;
  uint32_t m_JournalTab = 0;
  uint32_t m_OptionsPage = 0;
  uint32_t m_FilterKind = 0;
  uint32_t m_ChatLayout = 0;
  CacheEntry m_Cache[kCacheBuckets][kCacheWays] = {};
  // Ids the tree search did not find since the cache was last cleared (the tree under one root
  // does not change, so they are not searched again); kept apart from the cache's entries.
  std::bitset<kMissIds> m_Missed;
  FlashSlot m_Flashes[kFlashSlots] = {};
  int32_t m_FlashCount = 0;
  NameTagSlot m_NameTags[kNameTagSlots];
  int32_t m_NameTagFree = kNameTagSlots;
  uint32_t m_ChatPrompt = 0;
  CGUI_Widget* m_pCacheRoot = nullptr;
  KeyStateSource m_pKeyState = nullptr;
  CBRG_Renderer* m_pTagRenderer = nullptr;
};
