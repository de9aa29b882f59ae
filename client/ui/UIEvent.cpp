// CHXO_UIEvent: construction, the widget lookup cache, event dispatch, leaving screens, the
// two resets and hiding the interface.
#include "client/ui/UIEvent.h"

#include <cstring>
#include <vector>

#include "client/seams/PartyRows.h"
#include "gui/ProgressBar.h"
#include "gui/RangeBar.h"
#include "gui/TextArea.h"
#include "gui/TextBox.h"
#include "gui/Window.h"
#include "platform/sys/Sys.h"

namespace {

// Text boxes whose typing keeps keys away from the movement keys.
constexpr uint32_t kTextEntries[] = {106, 772, 821, 824, 912, 946};

// Panel widgets of the in-game screens (none for the world itself).
constexpr uint32_t kNoPanel = 0xffffffffu;
// Gives the panel widget that LeaveScreen hides for an in-game screen. Other screens get
// 0xffffffff rather than 0, because 0 is a real widget id (the info screen's).
uint32_t GamePanelOf(uint32_t screen) {
  switch (screen) {
    case SCREEN_CHAR_SHEET: return 249;
    case SCREEN_INVENTORY: return 286;
    case SCREEN_SKILLS: return 428;
    case SCREEN_STANCES: return 381;
    case SCREEN_POWERS: return 475;
    case SCREEN_PARTY_LIST: return 522;
    case SCREEN_JOURNAL: return 618;
    default: return kNoPanel;
  }
}

}  // namespace

// Prepares what stays fixed in each name tag: two triangles over four corners, drawn from the
// slot's own `drawn` and `indices` arrays. The render item keeps pointers into its slot, so a slot
// must not be copied or moved afterwards.
CHXO_UIEvent::CHXO_UIEvent(IHXO_PerfCounters* perf) : m_pPerf(perf) {
  m_DragOffsetX = 12;
  m_DragOffsetY = 12;
  ClearCache();
  for (NameTagSlot& tag : m_NameTags) {
    for (int32_t c = 0; c < 4; ++c) {
      // A corner is 11 floats: position at 0, normal at 3, colour at 6, texture coordinates at 7
      // to 10. Corner 2 therefore starts at float 22.
      float* v = &tag.vertices[c * NameTagSlot::kFloats];
      v[5] = -1.0f;  // normal towards the viewer
      // The colour's 32 bits are copied as they are; assigning the number to a float would change
      // them.
      std::memcpy(&v[6], &kNameTagColour, 4);
    }
    tag.item.primitiveType = 4;  // triangle list
    tag.item.stageShader = kGuiStageShader;  // texture times vertex colour, as GUI text
    tag.item.vertexFormat = 0x252;  // position, normal, colour, two texture coordinate pairs
    tag.item.vertexData = tag.drawn;
    tag.item.indexData = tag.indices;
    tag.item.vertexCount = 4;
    tag.item.indexCount = 6;
    tag.item.primitiveCount = 2;
    tag.item.stride = NameTagSlot::kFloats * 4;
  }
}

CHXO_UIEvent::~CHXO_UIEvent() {
  // The recall cursor is dropped before the history lines it can point to are destroyed.
  m_pRecall = nullptr;
  m_History.Destroy();
}

// ---- Lookup cache

void CHXO_UIEvent::ClearCache() {
  std::memset(m_Cache, 0, sizeof(m_Cache));
  m_Missed.reset();
  m_pCacheRoot = m_pRoot;
}

void CHXO_UIEvent::ForgetOldTree() {
  // Entries and flash slots may point into a tree that is gone: drop them without touching it.
  ClearCache();
  std::memset(m_Flashes, 0, sizeof(m_Flashes));
  m_FlashCount = 0;
}

// Looks in the bucket of the id's low byte, then among the remembered misses, and only then lets
// the manager search the tree. Ids 5 and 261 (0x105) share bucket 5, which holds ten entries. The
// result belongs to the current tree and must not be kept across a root change.
CGUI_Widget* CHXO_UIEvent::FindWidget(int32_t id) {
  // Comes before any entry is read, since pointers cached under another root may be dangling.
  if (m_pRoot != m_pCacheRoot) ForgetOldTree();
  if (!m_pRoot) return nullptr;
  if (m_pPerf) m_pPerf->Start(kPerfCategory);
  const uint32_t key = static_cast<uint32_t>(id);
  CacheEntry* bucket = m_Cache[key & 0xff];
  for (int32_t i = 0; i < kCacheWays; ++i) {
    if (bucket[i].used && bucket[i].id == key) {
      bucket[i].tick = platform::GetTickCount();
      if (m_pPerf) m_pPerf->Stop(kPerfCategory, 1);
      return bucket[i].widget;
    }
  }
  // Ids of 4096 and up are searched for again after each miss; -1 becomes 0xffffffff here and
  // falls among them.
  const bool remembered = key < static_cast<uint32_t>(kMissIds);
  if (remembered && m_Missed[key]) {
    if (m_pPerf) m_pPerf->Stop(kPerfCategory, 0);
    return nullptr;
  }
  CGUI_Widget* widget = CGUI_Manager::FindWidget(id);
  if (!widget && remembered) m_Missed[key] = true;
  if (widget) {
    CacheEntry* slot = nullptr;
    for (int32_t i = 0; i < kCacheWays && !slot; ++i)
      if (!bucket[i].used) slot = &bucket[i];
    if (!slot) {
      // Least recently used, compared as wrapping ticks against now.
      const uint32_t now = platform::GetTickCount();
      // With now at 5, a tick of 0xFFFFFFFB is 10 old and a tick of 2 only 3 old, so the first is
      // replaced although its number is larger.
      slot = &bucket[0];
      for (int32_t i = 1; i < kCacheWays; ++i)
        if (now - bucket[i].tick > now - slot->tick) slot = &bucket[i];
    }
    *slot = CacheEntry{1, key, platform::GetTickCount(), widget};
  }
  if (m_pPerf) m_pPerf->Stop(kPerfCategory, 0);
  return widget;
}

// The manager switches first, because ClearCache notes the root it finds. The explicit call also
// covers a new tree at the same address, which FindWidget's comparison would take for the old one.
void CHXO_UIEvent::SetRoot(CGUI_Widget* root) {
  CGUI_Manager::SetRoot(root);
  ForgetOldTree();
}

void CHXO_UIEvent::AttachProject(CGUI_Project* project) {
  CGUI_Manager::AttachProject(project);
  ForgetOldTree();
}

// ---- Dispatch

int CHXO_UIEvent::OnEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget) {
  // The 0xf000 digit of the screen id gives its family; an event under a family that is neither
  // front-end nor in-game is refused.
  const uint32_t family = m_ScreenId & 0xf000;
  if (family == SCREEN_FRONT_END_FAMILY) {
    // An open box takes every front-end event and its answer is final, so the screen below gets
    // nothing. The message box goes before the confirmation box, and that before the menu box.
    if (m_WindowOpen[UIWIN_MESSAGE_BOX]) return OnMessageBoxEvent(id, code, data, widget);
    if (m_WindowOpen[UIWIN_CONFIRM_BOX]) return OnConfirmBoxEvent(id, code, data, widget);
    if (m_WindowOpen[UIWIN_MENU_BOX]) return OnMenuBoxEvent(id, code, data, widget);
    switch (m_ScreenId) {
      case SCREEN_TITLE: return OnTitleEvent(id, code, data, widget);
      case SCREEN_LOGIN: return OnLoginEvent(id, code, data, widget);
      case SCREEN_WORLD_LIST: return OnWorldListEvent(id, code, data, widget);
      case SCREEN_CHAR_SELECT:
      case SCREEN_CHAR_CREATE_3: return OnCharSelectEvent(id, code, data, widget);
      case SCREEN_INFO: return OnInfoEvent(id, code, data, widget);
      case SCREEN_CHAR_CREATE_2: return OnCharCreate2Event(id, code, data, widget);
      case SCREEN_CHAR_CREATE_1: return OnCharCreate1Event(id, code, data, widget);
      default: return 0;
    }
  }
  if (family != SCREEN_IN_GAME_FAMILY) return 0;

  if (m_Hidden) {
    if (code != GUI_EV_LBUTTONUP || (id != 65 && id != 49)) return 0;
    // The click that brings the interface back is its own, never the world's.
    ToggleHideUI(1);
    Suppress();
    return 1;
  }
  // A button release takes the focus off anything but a live text entry; the event itself then
  // goes on.
  if ((code == GUI_EV_LBUTTONUP || code == GUI_EV_RBUTTONUP) && m_pFocusWidget &&
      !IsTextEntryActive(static_cast<uint32_t>(m_pFocusWidget->GetId())))
    ClearFocus(1);

  // While the question box asks and its prepared answer names a slot, a button on anything but the
  // box is nobody's: what lies in that slot must not change under it. Other questions leave the
  // pointer free.
  if (m_WindowOpen[UIWIN_CONFIRM_BOX] && m_pGame && m_pGame->QuestionNamesSlot()) {
    if (const int result = OnConfirmBoxEvent(id, code, data, widget)) return result;
    if (code == GUI_EV_LBUTTONDOWN || code == GUI_EV_LBUTTONUP || code == GUI_EV_RBUTTONDOWN ||
        code == GUI_EV_RBUTTONUP || code == GUI_EV_CLICKED || code == GUI_EV_PRESSED)
      return 1;
  }
  // The window chain; windows whose handlers are not part of this build consume nothing.
  for (int32_t w = 0; w < UIWIN_CHAIN_END; ++w) {
    // Windows are asked in enum order, so an earlier flag has priority; the first non-zero answer
    // ends the event.
    if (!m_WindowOpen[w]) continue;
    const Handler handler = ChainHandler(static_cast<HXO_UIWindow>(w));
    const int result = handler ? (this->*handler)(id, code, data, widget) : 0;
    if (result) return result;
    // A release that the open popup menu did not take closes it, and the same event still reaches
    // the windows after it in the chain.
    if (w == UIWIN_POPUP_MENU && (code == GUI_EV_LBUTTONUP || code == GUI_EV_RBUTTONUP))
      ShowPopupMenu(0, 0, 0, 0);
  }
  if (const int result = OnGameEvent(id, code, data, widget)) return result;
  const Handler panel = PanelHandler(m_ScreenId);
  return panel ? (this->*panel)(id, code, data, widget) : 0;
}

// The cases only map a window to its handler; priority comes from the enum order OnEvent walks. A
// new chain window needs an enumerator before UIWIN_CHAIN_END and a case here, otherwise its null
// handler lets its events pass on.
CHXO_UIEvent::Handler CHXO_UIEvent::ChainHandler(HXO_UIWindow w) const {
  switch (w) {
    case UIWIN_RESPAWN_BOX: return &CHXO_UIEvent::OnRespawnBoxEvent;
    case UIWIN_STASH: return &CHXO_UIEvent::OnStashEvent;
    case UIWIN_LOOT: return &CHXO_UIEvent::OnLootEvent;
    case UIWIN_CONFIRM_BOX: return &CHXO_UIEvent::OnConfirmBoxEvent;
    case UIWIN_AMOUNT: return &CHXO_UIEvent::OnAmountDialogEvent;
    case UIWIN_MERCHANT: return &CHXO_UIEvent::OnMerchantEvent;
    case UIWIN_SIDE_POCKET: return &CHXO_UIEvent::OnSidePocketEvent;
    case UIWIN_TRADE: return &CHXO_UIEvent::OnTradeEvent;
    case UIWIN_POPUP_MENU: return &CHXO_UIEvent::OnPopupMenuEvent;
    case UIWIN_BROTHER_LIST: return &CHXO_UIEvent::OnBrotherListEvent;
    case UIWIN_FRIEND_LIST: return &CHXO_UIEvent::OnFriendListEvent;
    case UIWIN_CLAN_MEMBERS: return &CHXO_UIEvent::OnClanMemberEvent;
    case UIWIN_HOTBAR: return &CHXO_UIEvent::OnHotbarEvent;
    case UIWIN_RADAR: return &CHXO_UIEvent::OnRadarEvent;
    case UIWIN_OPTIONS: return &CHXO_UIEvent::OnOptionsEvent;
    case UIWIN_AUCTION_COLLECT: return &CHXO_UIEvent::OnAuctionCollectEvent;
    case UIWIN_PANEL0: return &CHXO_UIEvent::OnPanel0Event;
    case UIWIN_WHO_LIST: return &CHXO_UIEvent::OnWhoListEvent;
    case UIWIN_IGNORE_LIST: return &CHXO_UIEvent::OnIgnoreListEvent;
    case UIWIN_CLAN_BAN_LIST: return &CHXO_UIEvent::OnClanBanListEvent;
    case UIWIN_AUCTION_POST: return &CHXO_UIEvent::OnAuctionPostEvent;
    case UIWIN_FILTER: return &CHXO_UIEvent::OnFilterWindowEvent;
    case UIWIN_BUG_REPORT: return &CHXO_UIEvent::OnBugReportEvent;
    case UIWIN_PANEL880: return &CHXO_UIEvent::OnPanel880Event;
    case UIWIN_TARGET: return &CHXO_UIEvent::OnTargetEvent;
    case UIWIN_GUARD: return &CHXO_UIEvent::OnGuardEvent;
    case UIWIN_MAP: return &CHXO_UIEvent::OnMapEvent;
    case UIWIN_GUILD_CREATE: return &CHXO_UIEvent::OnGuildCreateEvent;
    case UIWIN_LIST927: return &CHXO_UIEvent::OnListPanel927Event;
    case UIWIN_CLAN_HALL_LIST: return &CHXO_UIEvent::OnClanHallListEvent;
    case UIWIN_CLAN_OFFICERS: return &CHXO_UIEvent::OnClanOfficerEvent;
    case UIWIN_CHAIN_POWER: return &CHXO_UIEvent::OnChainPowerEvent;
    case UIWIN_SHOP: return &CHXO_UIEvent::OnShopEvent;
    case UIWIN_CLAN_UPGRADE: return &CHXO_UIEvent::OnClanUpgradeEvent;
    case UIWIN_PANEL1160: return &CHXO_UIEvent::OnPanel1160Event;
    case UIWIN_PARTY: return &CHXO_UIEvent::OnPartyWindowEvent;
    case UIWIN_GUILD: return &CHXO_UIEvent::OnGuildWindowEvent;
    case UIWIN_TUTORIAL: return &CHXO_UIEvent::OnTutorialEvent;
    default: return nullptr;
  }
}

// ---- Screens

void CHXO_UIEvent::SetShown(uint32_t id, int on) {
  // An id missing from the tree is skipped without a report. Both flags change together;
  // IsTextEntryActive, for one, wants both.
  if (CGUI_Widget* w = FindWidget(static_cast<int32_t>(id))) {
    w->SetVisible(on);
    w->SetEnabled(on);
  }
}

void CHXO_UIEvent::ClearText(uint32_t id) {
  CGUI_Widget* w = FindWidget(static_cast<int32_t>(id));
  if (!w) return;
  if (w->GetKind() == GUI_KIND_TEXTAREA) static_cast<CGUI_TextArea*>(w)->ClearText();
  else if (w->GetKind() == GUI_KIND_TEXTBOX) static_cast<CGUI_TextBox*>(w)->ClearText();
}

// Cleans up after the screen in m_ScreenId, which is read here but not changed, so this must run
// before the new id is stored.
void CHXO_UIEvent::LeaveScreen(uint32_t next) {
  const uint32_t family = m_ScreenId & 0xf000;
  if (family == SCREEN_FRONT_END_FAMILY) {
    if (m_WindowOpen[UIWIN_MESSAGE_BOX]) ShowMessageBox(0, 0, 0, nullptr, 0);
    Hide(195);
    switch (m_ScreenId) {
      case SCREEN_TITLE: Hide(5), Hide(6), Hide(7); break;
      case SCREEN_LOGIN: ClearText(17), Hide(8); break;
      case SCREEN_WORLD_LIST: Hide(20); break;
      case SCREEN_CHAR_SELECT:
      case SCREEN_CHAR_CREATE_3: Hide(48); break;
      case SCREEN_INFO: Hide(0); break;
      case SCREEN_CHAR_CREATE_2: Hide(136); break;
      case SCREEN_CHAR_CREATE_1: Hide(164); break;
      default: break;
    }
    if (next == SCREEN_TITLE) Hide(8);
  } else if (family == SCREEN_IN_GAME_FAMILY) {
    ClearFocus(1);
    // The inventory closing or giving way to another panel: an item its slots lifted goes back.
    if (m_ScreenId == SCREEN_INVENTORY && next != SCREEN_INVENTORY && m_pGame) m_pGame->PutBackLiftedItem();
    // The world itself (0x2000) has no panel: no widget is looked up for it (the id it would
    // give, -1, is the one the interface's unnamed widgets share).
    const uint32_t panel = GamePanelOf(m_ScreenId);
    if (panel == kNoPanel) return;
    if (CGUI_Widget* w = FindWidget(static_cast<int32_t>(panel))) {
      UpdateUISettings(w);
      Hide(panel);
      if (panel == 618) ClearText(623);
    }
  }
}

// Ids outside kTextEntries answer 0 without a lookup. A listed box counts only while visible and
// enabled, so OnEvent drops the focus of a closed one on the next button release.
int CHXO_UIEvent::IsTextEntryActive(uint32_t id) {
  for (uint32_t entry : kTextEntries) {
    if (entry != id) continue;
    CGUI_Widget* w = FindWidget(static_cast<int32_t>(id));
    return w && w->IsVisible() && w->IsEnabled();
  }
  return 0;
}

int CHXO_UIEvent::IsWebPageOpen() const {
  return IsHelpPagesOpen() || IsFactsPageOpen();
}

// ---- Resets

void CHXO_UIEvent::ResetMainMenuUI() {
  ClearCache();
  ClearFlashes(0);
  // Only the flag is cleared: ToggleHideUI would also turn the top-level widgets back on.
  m_Hidden = 0;
  Show(3);
  for (uint32_t id : {8u, 20u, 48u, 136u, 0u, 164u, 154u, 195u}) Hide(id);
  ShowMessageBox(0, 0, 0, nullptr, 0);
  SetCursorPicture(1);
  if (CGUI_Window* drag = GetDragWindow()) {
    drag->ClearCaption();
    drag->ShowCaption(0);
    drag->SetVisible(0);
  }
  m_ScreenId = SCREEN_TITLE;
  ShowConfirmBox(0, 0, 0, nullptr);
  ShowMenuBox(0, 0, 0, nullptr, 0);
}

void CHXO_UIEvent::ResetGameUI() {
  ClearCache();
  ClearFlashes(0);
  if (m_Hidden) {
    // The 0 matters: with 1, ToggleHideUI would call this method again. The flag is cleared by
    // hand as well, because without a root ToggleHideUI returns before doing so.
    ToggleHideUI(0);
    m_Hidden = 0;
  }
  ClearFocus(1);

  // The stored open states are copied before anything closes, and the end of this method reopens
  // windows from the copy. Without a game it stays zeroed and none of them reopens.
  HXO_UIWindowSettings stored{};
  if (m_pGame) stored = m_pGame->GetUIWindowSettings();

  for (uint32_t id : {286u, 249u, 381u, 428u, 475u, 136u, 522u, 1180u, 107u, 163u, 618u, 189u, 233u, 211u, 1116u,
                      665u, 92u})
    Hide(id);
  const uint32_t chats[3] = {71, 1036, 1055};
  // One chat window of the three is shown; a layout of 4 gives 4 % 3 = 1 and so widget 1036.
  for (uint32_t layout = 0; layout < 3; ++layout) SetShown(chats[layout], layout == m_ChatLayout % 3);
  for (uint32_t id : {1074u, 63u, 85u}) Hide(id);

  for (uint32_t id = 24; id <= 33; ++id)
    if (CGUI_Widget* w = FindOfKind(id, GUI_KIND_WINDOW)) {
      static_cast<CGUI_Window*>(w)->ClearIconGroup();
      w->HideOutline();
    }
  // Percent bars: the HUD's, the party panel's rows and the party window's health bars.
  std::vector<uint32_t> percentBars{56u, 57u, 58u, 328u, 885u, 1156u};
  for (const hx::party::PanelRow& row : hx::party::kPanel) percentBars.insert(percentBars.end(), {row.health, row.energy});
  // A window row's health bar is found by arithmetic: first name id, plus r strides, plus the bar
  // offset. The kind asked for below matters because the cast to a progress bar checks nothing
  // itself.
  for (uint32_t r = 0; r < hx::party::kWindowRows; ++r)
    percentBars.push_back(hx::party::kWindowFirstName + r * hx::party::kWindowStride + hx::party::kWindowBarOffset);
  for (uint32_t id : percentBars)
    if (CGUI_Widget* w = FindOfKind(id, GUI_KIND_HPROGRESSBAR)) {
      auto* bar = static_cast<CGUI_ProgressBar*>(w);
      bar->SetMin(0);
      bar->SetMax(100);
      bar->SetValue(0);
    }
  struct Range {
    uint32_t id;
    int32_t min, max, pos;
  };
  // Each row is id, lowest, highest and starting position: bar 230 runs from 1 to 20 and starts at
  // 10. The loop sets the limits before the position, so the position meets the new range.
  static constexpr Range kBars[] = {{243, 0, 100, 100}, {244, 0, 100, 100}, {198, 0, 100, 50}, {202, 0, 3, 2},
                                    {203, 0, 2, 2},     {204, 0, 3, 2},     {205, 0, 4, 2},    {231, 0, 1000, 250},
                                    {232, 1, 4, 2},     {230, 1, 20, 10}};
  for (const Range& r : kBars)
    if (CGUI_Widget* w = FindOfKind(r.id, GUI_KIND_HSCROLLBAR)) {
      auto* bar = static_cast<CGUI_RangeBar*>(w);
      bar->SetMin(r.min, 0);
      bar->SetMax(r.max, 0);
      bar->SetPos(r.pos, 0);
    }
  SetWindowOrder(805, 2);
  // The results are not used; the calls leave each id in the cache or among the misses, so later
  // lookups can skip the tree search.
  for (uint32_t id : {692u, 693u, 694u, 46u, 35u}) FindWidget(static_cast<int32_t>(id));

  CloseAllWindows();

  if (stored.systemMsgOpen) ShowSystemMsgWindow(1, 0, 0);
  if (stored.chatOpen) ShowChatWindow(1, 0, 0);
  if (stored.radarOpen) ShowRadarWindow(1);
  if (stored.hotbarOpen) ShowHotbar(1, static_cast<int32_t>(m_HotbarGroup), 0);
  if (stored.window0Open) ShowPanel0(1, 0);

  ApplyToolTips();
  SetCursorPicture(1);
  if (CGUI_Window* drag = GetDragWindow()) {
    drag->SetVisible(0);
    drag->ClearCaption();
    drag->ShowCaption(0);
  }
  m_ScreenId = SCREEN_IN_GAME;
}

// Closes the dispatch chain's windows in chain order, then others outside it, with save 0 wherever
// an opener takes that argument. A window added to the chain needs a line here too, or ResetGameUI
// leaves it open. The menu box is not closed here; ResetMainMenuUI does that.
void CHXO_UIEvent::CloseAllWindows() {
  ShowRespawnBox(0, 0, 0, nullptr);
  ShowStashWindow(0, -1, 0);
  ShowLootWindow(0, 0);
  ShowConfirmBox(0, 0, 0, nullptr);
  ShowAmountDialog(0);
  ShowMerchantWindow(0, 0);
  ShowSidePocketWindow(0, 0, 0);
  ShowTradeWindow(0, 0, 0);
  ShowPopupMenu(0, 0, 0, 0);
  ShowBrotherListWindow(0, 0);
  ShowFriendListWindow(0, 0);
  ShowClanMemberWindow(0, 0);
  ShowHotbar(0, static_cast<int32_t>(m_HotbarGroup), 0);
  ShowRadarWindow(0);
  ShowOptionsWindow(0, 0, 0);
  ShowAuctionCollectWindow(0, 0);
  ShowPanel0(0, 0);
  ShowWhoListWindow(0, 0);
  ShowIgnoreListWindow(0, 0);
  ShowClanBanListWindow(0, 0);
  ShowAuctionPostWindow(0);
  ShowFilterWindow(0, 0, 0, m_FilterKind);
  ShowBugReportWindow(0, 0);
  ShowPanel880(0, 0);
  ShowTargetWindow(0, 0);
  ShowGuardWindow(0, 0);
  ShowMapWindow(0);
  ShowGuildCreateWindow(0);
  ShowListPanel927(0, 0);
  ShowClanHallListWindow(0, 0);
  ShowClanOfficerWindow(0, 0);
  ShowChainPowerWindow(0, 0);
  ShowShopWindow(0, 0);
  ShowClanUpgradeWindow(0, 0, 0);
  ShowPanel1160(0);
  ShowPartyWindow(0, 0, 0);
  ShowGuildWindow(0, 0, 0);
  ShowTutorialWindow(0);
  ShowMessageBox(0, 0, 0, nullptr, 0);
  // The lines the player reads back stay: a scene entry reopens these windows from the stored states.
  ShowSystemMsgWindow(0, 0, 0);
  OpenChatWindow(0, 0, 0, true);
  ShowInfoWindow(0, 0, 0);
  ShowPanel831(0, 0);
  ShowPanel692(0, 0);
}

void CHXO_UIEvent::ToggleHideUI(uint32_t restore) {
  if (!m_pRoot) return;
  // Widgets 1033 to 1035 keep their state both when the interface is hidden and when it comes
  // back.
  auto isWebWindow = [](int32_t id) { return id >= 1033 && id <= 1035; };
  if (!m_Hidden) {
    for (const std::unique_ptr<CGUI_Widget>& child : m_pRoot->GetChildList())
      if (!isWebWindow(child->GetId())) {
        child->SetVisible(0);
        child->SetEnabled(0);
      }
    Show(63);
    m_Hidden = 1;
    return;
  }
  // Earlier visibility is not remembered: this turns on even windows that were closed. With
  // `restore` set, ResetGameUI then closes them and reopens what the stored states name; with 0
  // the caller must put them in order, as ResetGameUI does.
  for (const std::unique_ptr<CGUI_Widget>& child : m_pRoot->GetChildList())
    if (!isWebWindow(child->GetId())) {
      child->SetVisible(1);
      child->SetEnabled(1);
    }
  Hide(63);
  // Cleared before the reset, which would otherwise find the flag set and call this method again.
  m_Hidden = 0;
  if (restore) {
    ResetGameUI();
    if (m_pGame) m_pGame->RefreshRestoredUI();
  }
}
