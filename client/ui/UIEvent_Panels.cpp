// CHXO_UIEvent: the character panels (sheet, inventory, skills, stances, powers, party list,
// journal): their setters, the toggles that request and refresh them, and their handlers.
#include "client/seams/PartyRows.h"
#include "client/seams/SlotWidgets.h"
#include "client/seams/Pagers.h"
#include "client/ui/UIEvent.h"
#include "gui/Widget.h"
#include "platform/window/Window.h"

namespace {

// Gives -1 for an event without data; otherwise `data` must point to an int32_t.
int32_t EventValue(const void* data) { return data ? *static_cast<const int32_t*>(data) : -1; }

// The seven-row ability panels; their rows come from the list windows' tables.
struct AbilityPanel {
  uint32_t window, close, title;
  // A reference, so the table is shared with the code that owns it and must outlive the panel row;
  // the constants below require tables that last for the whole program.
  const hx::slots::ListWindow& list;
  HXO_Pager pager;
};
constexpr AbilityPanel kSkills = {428, 429, 456, hx::slots::kSkillList, HXO_Pager::kSkills};
constexpr AbilityPanel kPowers = {475, 476, 478, hx::slots::kPowerList, HXO_Pager::kPowers};
constexpr AbilityPanel kStances = {381, 382, 384, hx::slots::kStanceList, HXO_Pager::kStances};

}  // namespace

// ---- Modifier keys

int32_t CHXO_UIEvent::IsKeyHeld(int32_t virtualKey) const {
  // m_pKeyState, when set, replaces the system's key query. Only the top bit says that the key is
  // down now: 0x8001 counts as held, 0x0001 does not.
  const int16_t state = m_pKeyState ? m_pKeyState(virtualKey) : platform::GetAsyncKeyState(virtualKey);
  return (static_cast<uint16_t>(state) & 0x8000u) != 0;
}
int32_t CHXO_UIEvent::IsShiftHeld() const { return IsKeyHeld(static_cast<int32_t>(platform::VK_SHIFT)); }
// VK_MENU is the Windows name for the Alt key.
int32_t CHXO_UIEvent::IsAltHeld() const { return IsKeyHeld(static_cast<int32_t>(platform::VK_MENU)); }

// ---- Panel setters

bool CHXO_UIEvent::ShowGamePanel(uint32_t screen, uint32_t canvas) {
  // While the interface is hidden no panel opens. The false result lets ShowInventory and
  // ShowJournal stop before they touch widgets of a panel that is not shown.
  if (m_Hidden) return false;
  if (m_pGame) m_pGame->EmptyUIHook(1, 1);
  // The old screen is left while m_ScreenId still names it; the number is changed only at the end.
  LeaveScreen(screen);
  CGUI_Widget* window = FindWidget(static_cast<int32_t>(canvas));
  // A canvas that is not found skips the display steps, yet the screen number still changes and
  // the result is true.
  if (window) {
    SetCanvasPos(window);
    SetWindowOrder(canvas, 1);
    window->SetEnabled(1);
    window->SetVisible(1);
  }
  m_ScreenId = screen;
  return true;
}

void CHXO_UIEvent::ShowCharSheet() { ShowGamePanel(SCREEN_CHAR_SHEET, 249); }

void CHXO_UIEvent::ShowInventory(int32_t tab) {
  if (!ShowGamePanel(SCREEN_INVENTORY, 286)) return;
  // The three tab buttons 336 to 338 act as one choice: tab 1 checks 337 and clears the others,
  // and a tab outside 0 to 2 clears all three. m_InventoryTab, which InventorySlotOf counts with,
  // is not changed here.
  for (int32_t t = 0; t < 3; ++t) SetCheck(336 + static_cast<uint32_t>(t), t == tab);
}

void CHXO_UIEvent::ShowSkills() { ShowGamePanel(SCREEN_SKILLS, 428); }
void CHXO_UIEvent::ShowStances() { ShowGamePanel(SCREEN_STANCES, 381); }
void CHXO_UIEvent::ShowPowers() { ShowGamePanel(SCREEN_POWERS, 475); }
void CHXO_UIEvent::ShowPartyList() { ShowGamePanel(SCREEN_PARTY_LIST, 522); }

// Builds the journal from m_JournalTab, so a caller must set the tab first. It also serves to
// switch tabs while the journal is already open.
void CHXO_UIEvent::ShowJournal() {
  if (!ShowGamePanel(SCREEN_JOURNAL, 618)) return;
  // The buttons do not follow the order of the tabs: 625 stands for tab 0, 624 for tab 1 and 631
  // for tab 2.
  SetCheck(625, m_JournalTab == 0);
  SetCheck(624, m_JournalTab == 1);
  SetCheck(631, m_JournalTab == 2);
  // Widget 626 appears only on tab 1 and widgets 627 to 630 only on tab 0, so tab 2 shows none of
  // them.
  SetShown(626, m_JournalTab == 1);
  for (uint32_t id = 627; id <= 630; ++id) SetShown(id, m_JournalTab == 0);
  if (m_pGame) m_pGame->RefreshJournalWindow(static_cast<int32_t>(m_JournalTab));
}

// Returns to the plain game screen. As in ShowGamePanel, the screen is left before m_ScreenId
// changes. The inventory needs a message besides this, which its callers send themselves.
void CHXO_UIEvent::CloseGameScreen() {
  if (m_pGame) m_pGame->EmptyUIHook(1, 0);
  LeaveScreen(SCREEN_IN_GAME);
  m_ScreenId = SCREEN_IN_GAME;
}

// ---- Toggles

void CHXO_UIEvent::ToggleCharSheet() {
  if (!m_pGame) return;
  // The merchant is closed before the screen is tested, so this happens whether the panel is about
  // to open or to close.
  m_pGame->CloseMerchantIfOpen();
  if (m_ScreenId == SCREEN_CHAR_SHEET) return CloseGameScreen();
  ShowCharSheet();
  m_pGame->SendCharAttributesRequest();
  m_pGame->RefreshCharacterInfo();
}

void CHXO_UIEvent::ToggleInventory(int32_t tab) {
  if (!m_pGame) return;
  m_pGame->CloseMerchantIfOpen();
  if (m_ScreenId == SCREEN_INVENTORY) {
    CloseGameScreen();
    // Closing the inventory is reported as well as opening it: the first argument is 0 here and 1
    // below.
    m_pGame->SendInventoryOpen(0, 0, 1);
    return;
  }
  ShowInventory(tab);
  m_pGame->SendInventoryOpen(1, static_cast<int32_t>(m_InventoryTab), 1);
  m_pGame->RefreshCharacterSheet();
}

void CHXO_UIEvent::ToggleSkills() {
  if (!m_pGame) return;
  m_pGame->CloseMerchantIfOpen();
  if (m_ScreenId == SCREEN_SKILLS) return CloseGameScreen();
  ShowSkills();
  m_pGame->SendSkillListRequest(0);
  // The page is set back to 0 before the refresh, so the list always opens at its beginning and
  // not where it was last left. Stances and powers do the same.
  m_pGame->SetSkillListPage(0);
  m_pGame->RefreshSkillList();
}

void CHXO_UIEvent::ToggleStances() {
  if (!m_pGame) return;
  m_pGame->CloseMerchantIfOpen();
  if (m_ScreenId == SCREEN_STANCES) return CloseGameScreen();
  ShowStances();
  m_pGame->SendStanceListRequest(0);
  m_pGame->SetStanceListPage(0);
  m_pGame->RefreshStanceList();
}

void CHXO_UIEvent::TogglePowers() {
  if (!m_pGame) return;
  m_pGame->CloseMerchantIfOpen();
  if (m_ScreenId == SCREEN_POWERS) return CloseGameScreen();
  ShowPowers();
  m_pGame->SendPowerListRequest(0);
  m_pGame->SetPowerListPage(0);
  m_pGame->RefreshPowerList();
}

// Asks for the data of the current tab only. SetJournalTab keeps the tab between 0 and 2, so the
// default is just a guard.
void CHXO_UIEvent::SendJournalRequest() {
  if (!m_pGame) return;
  switch (m_JournalTab) {
    case 0: m_pGame->SendStoryQuestRequest(-1); break;
    case 1: m_pGame->SendQuestJournalRequest(); break;
    case 2: m_pGame->SendWarDiaryRequest(); break;
    default: break;
  }
}

// Needs no check for a game, since each method called here makes its own. The request comes after
// the panel is shown and follows the tab that ShowJournal has just displayed.
void CHXO_UIEvent::ToggleJournal() {
  if (m_ScreenId == SCREEN_JOURNAL) return CloseGameScreen();
  ShowJournal();
  SendJournalRequest();
}

// Switches between the large party panel (`panel` not 0) and the small party window, which are
// never left open together. Calling it for the one that is open closes it; calling it for the
// other closes the first and opens the second.
void CHXO_UIEvent::TogglePartyList(int32_t panel) {
  if (!m_pGame) return;
  if (panel) {
    m_pGame->CloseMerchantIfOpen();
    if (m_ScreenId == SCREEN_PARTY_LIST) return CloseGameScreen();
    // The small window makes way before the large panel opens.
    if (m_WindowOpen[UIWIN_PARTY]) ShowPartyWindow(0, 1, -1);
    ShowPartyList();
  } else {
    if (m_WindowOpen[UIWIN_PARTY]) {
      ShowPartyWindow(0, 1, -1);
      return;
    }
    // Here the large panel makes way: with it open and `panel` at 0, the screen closes and the
    // small window opens in its place.
    if (m_ScreenId == SCREEN_PARTY_LIST) CloseGameScreen();
    ShowPartyWindow(1, 1, -1);
  }
  // Both closing paths have returned before this point, so the list is requested and refreshed
  // only after something was opened.
  m_pGame->SendPartyListRequest();
  m_pGame->RefreshPartyWindow();
}

// The tab is unsigned, so a negative number arrives as a large one and becomes tab 0, like any
// other value above 2.
void CHXO_UIEvent::SetJournalTab(uint32_t tab) { m_JournalTab = tab <= 2 ? tab : 0; }

// ---- Panel handlers

CHXO_UIEvent::Handler CHXO_UIEvent::PanelHandler(uint32_t screen) const {
  // Gives null for a screen that is not one of the seven panels, so the caller must test the
  // result before using it.
  switch (screen) {
    case SCREEN_CHAR_SHEET: return &CHXO_UIEvent::OnCharSheetEvent;
    case SCREEN_INVENTORY: return &CHXO_UIEvent::OnInventoryEvent;
    case SCREEN_SKILLS: return &CHXO_UIEvent::OnSkillsEvent;
    case SCREEN_STANCES: return &CHXO_UIEvent::OnStancesEvent;
    case SCREEN_POWERS: return &CHXO_UIEvent::OnPowersEvent;
    case SCREEN_PARTY_LIST: return &CHXO_UIEvent::OnPartyListEvent;
    case SCREEN_JOURNAL: return &CHXO_UIEvent::OnJournalEvent;
    default: return nullptr;
  }
}

int CHXO_UIEvent::OnCharSheetEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  // Pairs of raise button and attribute number. The numbers do not follow the ids: 282 raises
  // attribute 3 and 283 raises attribute 2.
  static constexpr uint32_t kRaises[5][2] = {{281, 1}, {282, 3}, {283, 2}, {284, 4}, {285, 5}};
  if (id == 252) {
    HandleTitleBar(249, code, data);
    return 1;
  }
  // The whole range is claimed, labels included, so a click on any part of the sheet goes no
  // further.
  if (id < 250 || id > 285) return 0;
  if (code != GUI_EV_LBUTTONUP || !m_pGame) return 1;
  if (id == 250) {
    CloseGameScreen();
  } else {
    for (const auto& raise : kRaises)
      if (raise[0] == static_cast<uint32_t>(id)) {
        m_pGame->SendRaiseAttribute(static_cast<int32_t>(raise[1]));
        // The button is switched off at once, so a quick second click cannot send another raise
        // before the button is enabled again.
        EnableWidget(raise[0], 0);
      }
  }
  Suppress();
  return 1;
}

// Turns a widget into an item slot, or -1 if it is neither a worn place nor a pack cell. Worn
// slots are fixed, while a pack cell depends on the open tab: on tab 2 the same cell stands for
// its own slot plus 2 * kPackPageSlots.
int32_t CHXO_UIEvent::InventorySlotOf(uint32_t id) const {
  if (const int32_t worn = hx::slots::RowOf(hx::slots::kWorn, id); worn >= 0)
    return static_cast<int32_t>(hx::slots::kWorn[worn].slot);
  if (const int32_t cell = hx::slots::RowOf(hx::slots::kPack, id); cell >= 0)
    return static_cast<int32_t>(hx::slots::kPack[cell].slot + m_InventoryTab * hx::slots::kPackPageSlots);
  return -1;
}

// Uses m_pGame without a test, so callers must have checked it. Any code but a left click is
// handled as a right click, so only these two may be passed in.
void CHXO_UIEvent::ClickSlotWidget(uint32_t widget, int32_t slot, int32_t code, int32_t leftModifiers,
                                   int32_t rightModifiers) {
  if (code == GUI_EV_LBUTTONUP) {
    m_pGame->ClickItemSlot(slot, 1, 0, 0, leftModifiers);
  } else {
    // The right click passes on the widget's corner, where the left click passes 0 and 0.
    int32_t rect[4] = {};
    GetWidgetRect(widget, rect);
    m_pGame->ClickItemSlot(slot, 0, rect[0], rect[1], rightModifiers);
  }
  Suppress();
}

int CHXO_UIEvent::OnInventoryEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  if (id == 289) {
    HandleTitleBar(286, code, data);
    return 1;
  }
  if (id < 289 || id > 338) return 0;
  if (!m_pGame) return 1;
  const uint32_t uid = static_cast<uint32_t>(id);
  const int32_t slot = InventorySlotOf(uid);
  if (slot >= 0) {
    // Entering a slot reports it to the hover hook and does not suppress a world click, as no
    // button is involved.
    if (code == GUI_EV_MOUSEENTER) {
      m_pGame->HoverHook(slot);
    } else if (code == GUI_EV_LBUTTONUP || code == GUI_EV_RBUTTONUP) {
      // Alt + left lifts a worn item, the weapon too, whose plain click draws or sheathes it.
      const bool worn = hx::slots::RowOf(hx::slots::kWorn, uid) >= 0;
      // Alt counts 2 and Shift counts 1, so both together give 3 on a pack cell. Shift is left out
      // for a worn item, which gets 0 or 2. They apply to the left click; the right click gets 0.
      const int32_t modifiers = (IsAltHeld() ? 2 : 0) + (!worn && IsShiftHeld() ? 1 : 0);
      ClickSlotWidget(uid, slot, code, modifiers, 0);
    }
    return 1;
  }
  if (id == 331 && code == GUI_EV_MOUSEENTER) {
    m_pGame->ShowTwoValueInfo();
    return 1;
  }
  if (id == 333 && code == GUI_EV_LBUTTONUP) {
    // Widget 333 is in neither slot table and acts as slot 0, without modifiers.
    ClickSlotWidget(uid, 0, code, 0, 0);
    return 1;
  }
  if (code != GUI_EV_LBUTTONUP) return 1;
  switch (id) {
    case 290:
      // The same pair of steps as closing through ToggleInventory, so the game hears of it here
      // too.
      CloseGameScreen();
      m_pGame->SendInventoryOpen(0, 0, 1);
      break;
    case 334: ToggleSidePocket(); break;
    case 335: m_pGame->BuildPopupMenu(31, 1); break;
    case 336:
    case 337:
    // The ids become groups 0 to 2: button 337 opens group 1.
    case 338: m_pGame->OpenInventoryGroup(id - 336); break;
    default: return 1;
  }
  Suppress();
  return 1;
}

// Shared by three panels: kind 0 is stances, 1 is skills and any other value is powers. The id is
// sorted into close, page, icon, raise or hover first, and the event code is looked at only after
// that.
int CHXO_UIEvent::OnAbilityPanelEvent(int32_t kind, int32_t id, int32_t code, void* data) {
  const AbilityPanel& panel = kind == 0 ? kStances : kind == 1 ? kSkills : kPowers;
  const uint32_t uid = static_cast<uint32_t>(id);
  if (uid == panel.title) {
    HandleTitleBar(panel.window, code, data);
    return 1;
  }
  // Icon and hover rows count from 1 as the game's icon calls and hover hook take them; the raise
  // row from 0 as its raise calls do.
  using hx::slots::ListRow;
  // ListRowOf gives -1 for no match, so adding 1 makes 0 mean none. The third icon gives 3, while
  // the third raise button stays 2. Where icons cannot be picked, this stays 0 and the icon counts
  // as a hover row below.
  const int32_t icon = panel.list.iconPicks ? hx::slots::ListRowOf(panel.list, &ListRow::icon, uid) + 1 : 0;
  const int32_t raise = hx::slots::ListRowOf(panel.list, &ListRow::raise, uid);
  int32_t hover = hx::slots::ListRowOf(panel.list, &ListRow::name, uid) + 1;
  if (!hover && !panel.list.iconPicks) hover = hx::slots::ListRowOf(panel.list, &ListRow::icon, uid) + 1;
  const int32_t step = PageStepOf(panel.pager, uid);
  const bool listed = uid == panel.close || step >= 0 || icon || raise >= 0 || hover;
  if (!listed) return 0;
  if (!m_pGame) return 1;
  if (code == GUI_EV_MOUSEENTER && (icon || hover)) {
    m_pGame->HoverHook(icon ? icon : hover);
    return 1;
  }
  if (icon && (code == GUI_EV_LBUTTONUP || code == GUI_EV_RBUTTONUP)) {
    const bool left = code == GUI_EV_LBUTTONUP;
    // Alt changes only a left click; a right click passes 0 even while Alt is held.
    const int32_t flags = left && IsAltHeld() ? 2 : 0;
    // Stances have no call here, but the click is still claimed and kept from the world.
    if (kind == 1) m_pGame->PutSkillOnHotBar(icon, left ? 1 : 0, flags);
    else if (kind == 2) m_pGame->PutPowerOnHotBar(icon, left ? 1 : 0, flags);
    Suppress();
    return 1;
  }
  if (code != GUI_EV_LBUTTONUP) return 1;
  if (uid == panel.close) {
    CloseGameScreen();
  } else if (raise >= 0) {
    if (kind == 0) m_pGame->RaiseStance(raise);
    else if (kind == 1) m_pGame->RaiseSkill(raise);
    else m_pGame->RaisePower(raise);
    // Switched off after the raise, as on the character sheet, so the same button cannot be used
    // twice in a row.
    EnableWidget(uid, 0);
  } else if (step >= 0) {
    // The 7 is the number of rows the panel shows at once.
    if (kind == 0) m_pGame->PageStanceList(step, 7);
    else if (kind == 1) m_pGame->PageSkillList(step, 7);
    else m_pGame->PagePowerList(step, 7);
  } else {
    // What remains is a row that only reacts to hovering. Its left click is claimed without being
    // suppressed.
    return 1;
  }
  Suppress();
  return 1;
}

int CHXO_UIEvent::OnSkillsEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  return OnAbilityPanelEvent(1, id, code, data);
}
int CHXO_UIEvent::OnPowersEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  return OnAbilityPanelEvent(2, id, code, data);
}
int CHXO_UIEvent::OnStancesEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  return OnAbilityPanelEvent(0, id, code, data);
}

int CHXO_UIEvent::OnPartyListEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  if (id == 525) {
    HandleTitleBar(522, code, data);
    return 1;
  }
  if (id < 523 || id > 617) return 0;
  if (code != GUI_EV_LBUTTONUP || !m_pGame) return 1;
  // Members count from 1, so 0 means that the widget is no member row. Rows and page buttons are
  // sought before the fixed ids.
  const int32_t member = hx::party::PanelRowOf(static_cast<uint32_t>(id));
  const int32_t step = PageStepOf(HXO_Pager::kPartyList, static_cast<uint32_t>(id));
  if (member) {
    m_pGame->TargetPartyMember(member, 0);
  } else if (step >= 0) {
    m_pGame->PagePartyMembers(step);
  } else {
    switch (id) {
      case 523: CloseGameScreen(); break;
      case 611: m_pGame->BuildPopupMenu(7, 1); break;
      case 612:
        // The list is asked for after the leave message, so that the answer can already reflect
        // it.
        m_pGame->SendLeaveParty();
        m_pGame->SendPartyListRequest();
        break;
      case 617: m_pGame->TogglePartyList(); break;
      default: return 1;
    }
  }
  Suppress();
  return 1;
}

int CHXO_UIEvent::OnJournalEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  if (id == 621) {
    HandleTitleBar(618, code, data);
    return 1;
  }
  if (id < 619 || id > 631) return 0;
  if (!m_pGame) return 1;
  if (id == 623) {
    if (code == GUI_EV_LINESELECTED) {
      const int32_t line = EventValue(data);
      // A picked line sends a request on tab 0 and opens its details directly on tab 2. On tab 1 a
      // pick does nothing.
      if (m_JournalTab == 0) m_pGame->SendStoryQuestInfoRequest(line);
      else if (m_JournalTab == 2) m_pGame->ShowEntryDetailsGM(line);
    }
    return 1;
  }
  if (code != GUI_EV_LBUTTONUP) return 1;
  switch (id) {
    case 619: CloseGameScreen(); break;
    case 624:
      // The tab must change before ShowJournal, which reads it to choose the buttons and the list.
      // The request follows once the panel is set up; the other two tab buttons keep the same
      // order.
      m_JournalTab = 1;
      ShowJournal();
      m_pGame->SendQuestJournalRequest();
      break;
    case 625:
      m_JournalTab = 0;
      ShowJournal();
      m_pGame->SendStoryQuestRequest(-1);
      break;
    case 631:
      m_JournalTab = 2;
      ShowJournal();
      m_pGame->SendWarDiaryRequest();
      break;
    case 626: m_pGame->SendQuitTask(); break;
    // The page buttons serve as case labels, so PagerButtons must yield compile-time constants
    // that differ from the other labels. They must also lie between 619 and 631, or the range
    // check above would turn them away.
    case PagerButtons(HXO_Pager::kStory).next:
    case PagerButtons(HXO_Pager::kStory).back:
      m_pGame->PageStoryQuests(PageStepOf(HXO_Pager::kStory, static_cast<uint32_t>(id)));
      break;
    default: return 1;
  }
  Suppress();
  return 1;
}
