// CHXO_UIEvent: window placement (the game's window-position table), dragging, z-order and
// the openers of every window.
#include <algorithm>
#include <iterator>

#include "client/ui/UIEvent.h"
#include "foundation/DebugPrintf.h"
#include "gui/TextArea.h"
#include "gui/TextBox.h"

namespace {

// Ties a window's id to the row of the saved position table it uses. Windows with the same group
// share one saved place: 71, 1036 and 1055 all read and write row 2, so moving one decides where
// the others open.
struct GroupMember {
  uint32_t window;
  int32_t group;
};
// The group is used directly as an index into positions, so that table needs a row for the highest
// group here, 18. Renumbering a group makes its windows read another group's saved coordinates.
constexpr GroupMember kGroups[] = {
    {66, 0},    {665, 1},  {71, 2},   {1036, 2}, {1055, 2}, {249, 3},  {286, 3},  {381, 3},   {428, 3},
    {475, 3},   {522, 3},  {618, 3},  {107, 4},  {163, 4},  {339, 6},  {994, 6},  {1074, 6},  {176, 7},
    {136, 8},   {632, 9},  {643, 9},  {654, 9},  {735, 9},  {746, 9},  {757, 9},  {916, 9},   {934, 9},
    {1230, 9},  {695, 10}, {189, 11}, {211, 11}, {233, 11}, {1116, 11}, {775, 12}, {880, 13}, {875, 14},
    {6, 15},    {891, 16}, {947, 17}, {1188, 18}};

// Which pair of a group the screen width selects: 0, 2, or -1 when unusable.
int32_t PairOf(int32_t width) {
  // A row of the table holds two x, y pairs: elements 0 and 1 for width 800, elements 2 and 3 for
  // 1024 and wider. A width of 900 matches neither and gives -1.
  if (width == 800) return 0;
  if (width >= 1024) return 2;
  return -1;
}

}  // namespace

// Linear search of kGroups. The result -1 means the window has no saved place, which callers treat
// as a normal case and not as an error.
int32_t CHXO_UIEvent::GroupOf(uint32_t window) const {
  for (const GroupMember& m : kGroups)
    if (m.window == window) return m.group;
  return -1;
}

// ---- Placement

void CHXO_UIEvent::SetCanvasPos(CGUI_Widget* window) {
  // Puts a window at its saved place for the current screen width. Without a group or a saved pair
  // it stays where it is.
  if (!window || !m_pGame) return;
  const int32_t pair = PairOf(m_pGame->GetScreenWidth());
  if (pair < 0) {
    DebugPrintf("CHXO_UIEvent::SetCanvasPos() - Could not get proper screen res!!!\n");
    return;
  }
  const int32_t group = GroupOf(static_cast<uint32_t>(window->GetId()));
  if (group < 0) return;
  const int32_t* stored = m_pGame->GetUIWindowSettings().positions[group];
  if (stored[pair] == HXO_UIWindowSettings::kNoPosition || stored[pair + 1] == HXO_UIWindowSettings::kNoPosition)
    return;
  // The stored y leaves out the chat window's rise, so the rise is taken off here and added back
  // in UpdateUISettings. Change the two together, or the window drifts at each save and restore.
  // MoveCanvas also clamps and saves again, so a place too far out is replaced by the clamped one.
  MoveCanvas(window, stored[pair], stored[pair + 1] - ChatWindowRise(window), 0);
}

// Writes the window's present position into its group's row. The result 0 means there was no
// window, no game or no usable width; 1 also covers a window without a group, where there is
// nothing to save.
int CHXO_UIEvent::UpdateUISettings(CGUI_Widget* window) {
  if (!window || !m_pGame) return 0;
  const int32_t pair = PairOf(m_pGame->GetScreenWidth());
  if (pair < 0) {
    DebugPrintf("CHXO_UIEvent::UpdateUISettings() - Could not get proper screen res!!!\n");
    return 0;
  }
  const int32_t group = GroupOf(static_cast<uint32_t>(window->GetId()));
  if (group < 0) return 1;
  int32_t x, y, w, h;
  window->GetRect(&x, &y, &w, &h);
  int32_t* stored = m_pGame->GetUIWindowSettings().positions[group];
  stored[pair] = x;
  // Reverses the subtraction in SetCanvasPos, so the saved y does not depend on the rise at the
  // moment of saving.
  stored[pair + 1] = y + ChatWindowRise(window);
  return 1;
}

// Adjusts x and y in place so that the window may pass a screen edge by no more than the game's
// margin. With width 800, margin 10 and a window 200 wide, x ends up between -10 and 610. Without
// a game the values stay as given.
void CHXO_UIEvent::ClampToScreen(CGUI_Widget* window, int32_t& x, int32_t& y) {
  if (!m_pGame) return;
  int32_t mx = 0, my = 0, left, top, w, h;
  m_pGame->GetWindowMargins(mx, my);
  window->GetRect(&left, &top, &w, &h);
  const int32_t width = m_pGame->GetScreenWidth();
  const int32_t height = m_pGame->GetScreenHeight();
  if (x < -mx) x = -mx;
  else if (x + w > width + mx) x = width + mx - w;
  if (y < -my) y = -my;
  else if (y + h > height + my) y = height + my - h;
}

// Moves a window to an absolute place and records it. The save comes after MoveTo because
// UpdateUISettings reads the position back from the widget.
void CHXO_UIEvent::MoveCanvas(CGUI_Widget* window, int32_t x, int32_t y, int noClamp) {
  if (!window) return;
  if (!noClamp) ClampToScreen(window, x, y);
  window->MoveTo(x, y);
  UpdateUISettings(window);
  // Window 891 is the one ShowMapWindow opens; moving it through here also picks map marker 4
  // again.
  if (window->GetId() == 891 && m_pGame) m_pGame->PickMapMarker(4);
}

// Centres by halving the free space: a window 300 wide on a screen of 800 gets x = 250. The
// windows opened with kPlaceCentred in this file are not in kGroups, so the save inside MoveCanvas
// stores nothing for them.
void CHXO_UIEvent::CenterCanvas(CGUI_Widget* window) {
  if (!window || !m_pGame) return;
  int32_t x, y, w, h;
  window->GetRect(&x, &y, &w, &h);
  MoveCanvas(window, (m_pGame->GetScreenWidth() - w) / 2, (m_pGame->GetScreenHeight() - h) / 2, 0);
}

// Looks the window up by id; an unknown id ends in the null check of DragCanvas.
void CHXO_UIEvent::DragWindow(uint32_t id, int32_t x, int32_t y, int noClamp, int32_t order) {
  DragCanvas(FindWidget(static_cast<int32_t>(id)), x, y, noClamp, order);
}

// Moves a panel by the cursor's step since its previous position, not to the cursor itself.
// Widgets of other kinds are ignored.
void CHXO_UIEvent::DragCanvas(CGUI_Widget* window, int32_t x, int32_t y, int noClamp, int32_t order) {
  if (!window || window->GetKind() != GUI_KIND_PANEL || !m_pGame) return;
  int32_t px = 0, py = 0, left, top, w, h;
  m_pGame->GetPrevCursorPosition(px, py);
  window->GetRect(&left, &top, &w, &h);
  // With the window at 100, the previous cursor at 250 and the new one at 260, left becomes 110.
  // The step is added to the widget's present place, so the previous cursor position must be the
  // one from before this move.
  left += x - px;
  top += y - py;
  if (!noClamp) ClampToScreen(window, left, top);
  window->MoveTo(left, top);
  // An order of 0 leaves the stacking alone, which is what HandleTitleBar passes.
  if (order) SetWindowOrder(static_cast<uint32_t>(window->GetId()), order);
  UpdateUISettings(window);
}

// Order 1 brings the window to the front and order 2 moves it to the start of the root's child
// list; other values do nothing. Order 2 searches the root's direct children, so a nested widget
// is not found.
void CHXO_UIEvent::SetWindowOrder(uint32_t id, int32_t order) {
  if (!m_pRoot) return;
  if (order == 1) {
    BringToFront(static_cast<int32_t>(id));
  } else if (order == 2) {
    for (const std::unique_ptr<CGUI_Widget>& child : m_pRoot->GetChildList())
      if (child->GetId() == static_cast<int32_t>(id)) {
        // Return straight after the move, because it changes the list this loop is walking.
        m_pRoot->MoveChildToStart(child.get());
        return;
      }
  }
}

// Places panel a diagonally off a corner of b, first choice up and to the left. The two axes are
// decided separately.
void CHXO_UIEvent::PlaceBesideWidget(uint32_t a, uint32_t b) {
  CGUI_Widget* wa = FindWidget(static_cast<int32_t>(a));
  CGUI_Widget* wb = FindWidget(static_cast<int32_t>(b));
  if (!wa || !wb || wa->GetKind() != GUI_KIND_PANEL || !m_pGame) return;
  int32_t ax, ay, aw, ah, bx, by, bw, bh;
  wa->GetRect(&ax, &ay, &aw, &ah);
  wb->GetRect(&bx, &by, &bw, &bh);
  // Try the left side, then the right, then keep a's own x. With a 120 wide and b at x = 50 and 50
  // wide, the left gives -70, so a goes to 100 if it fits there.
  int32_t x = bx - aw;
  if (x < 0) {
    x = bx + bw;
    if (x + aw > m_pGame->GetScreenWidth()) x = ax;
  }
  // The same choice vertically: above b, then below it, then a's own y.
  int32_t y = by - ah;
  if (y < 0) {
    y = by + bh;
    if (y + ah > m_pGame->GetScreenHeight()) y = ay;
  }
  MoveCanvas(wa, x, y, 0);
}

// Shared title bar behaviour: a press raises the window and a move with the left button held drags
// it. The result 1 marks the event as handled, and a move counts as handled even when nothing is
// dragged.
int CHXO_UIEvent::HandleTitleBar(uint32_t window, int32_t code, void* data) {
  if (code == GUI_EV_LBUTTONDOWN) {
    SetWindowOrder(window, 1);
    Suppress();
    return 1;
  }
  if (code == GUI_EV_MOUSEMOVE) {
    if (data && m_pGame && m_pGame->IsLeftButtonDown()) {
      const auto* p = static_cast<const GUIPoint*>(data);
      // The press has already raised the window, so the drag passes order 0; clamping stays on.
      DragWindow(window, p->x, p->y, 0, 0);
    }
    return 1;
  }
  return 0;
}

// ---- The opener pattern

bool CHXO_UIEvent::RunOpener(const OpenerEntry& opener, int32_t show, int32_t save) {
  // While the interface is hidden both showing and hiding are refused, and the open flags keep
  // their values.
  if (m_Hidden) return false;
  CGUI_Widget* window = FindWindowWidget(opener.window);
  if (!window) return false;
  if (show) {
    // Placement comes before SetVisible, so the window does not appear at its old spot first. With
    // kPlaceNone it opens where it lies. A stored placement has the same effect for windows
    // missing from kGroups, such as 816, 831, 927 and 1152.
    if (opener.place == kPlaceStored) SetCanvasPos(window);
    else if (opener.place == kPlaceCentred) CenterCanvas(window);
    if (opener.front) SetWindowOrder(opener.window, 1);
    window->SetEnabled(1);
    window->SetVisible(1);
    m_WindowOpen[opener.flag] = 1;
  } else {
    // The save flag matters on a hide alone, and a window already closed does not overwrite its
    // group's row, which another member may have updated since.
    if (save && m_WindowOpen[opener.flag]) UpdateUISettings(window);
    if (opener.clearOnHide) ClearText(opener.clearOnHide);
    window->SetVisible(0);
    window->SetEnabled(0);
    m_WindowOpen[opener.flag] = 0;
  }
  return true;
}

// The member pointer picks which setting to write. Any nonzero open is stored as 1. Callers do
// this after RunOpener succeeds, so a refused request leaves the setting alone.
void CHXO_UIEvent::StoreOpenState(uint32_t HXO_UIWindowSettings::*field, int32_t open) {
  if (m_pGame) m_pGame->GetUIWindowSettings().*field = open ? 1 : 0;
}

// Loads a string with its arguments and replaces the widget's text with it. Text areas and text
// boxes are filled; other kinds receive no text.
void CHXO_UIEvent::PutStringInto(uint32_t id, uint32_t textId, int32_t argCount, const uint32_t* args) {
  char16_t text[257];
  const int32_t n = LoadString(textId, text, 256, argCount, args);
  // Cleared before the length is tested, so a string that fails to load leaves the widget empty
  // and not showing the previous message.
  ClearText(id);
  if (n <= 0) return;
  CGUI_Widget* w = FindWidget(static_cast<int32_t>(id));
  if (!w) return;
  if (w->GetKind() == GUI_KIND_TEXTAREA) static_cast<CGUI_TextArea*>(w)->InsertText(text, n, 0);
  else if (w->GetKind() == GUI_KIND_TEXTBOX) static_cast<CGUI_TextBox*>(w)->InsertText(text, n, 0);
}

// ---- Openers

// The stash and the loot come to the front like the other windows a player's action opens: left
// where they lay, one opened under the system messages showed its first row of items hidden.
void CHXO_UIEvent::ShowStashWindow(int32_t show, int32_t tab, int32_t save) {
  // The stash and the loot window share group 4, so the one opened takes the place where the other
  // was last put.
  if (!RunOpener({UIWIN_STASH, 107, kPlaceStored, 1, 0}, show, save) || !show) return;
  for (int32_t t = 0; t < 3; ++t) {
    // Buttons 133 to 135 stand for tabs 0 to 2: tab 1 ticks 134 and clears its neighbours. A tab
    // outside that range, such as -1, hides all three.
    const uint32_t button = 133 + static_cast<uint32_t>(t);
    SetShown(button, tab >= 0 && tab <= 2);
    if (tab >= 0 && tab <= 2) SetCheck(button, t == tab);
  }
  // Stash and loot exclude each other. The call back and forth ends here, because a call with show
  // 0 returns right after RunOpener.
  if (m_WindowOpen[UIWIN_LOOT]) ShowLootWindow(0, 1);
}

void CHXO_UIEvent::ShowLootWindow(int32_t show, int32_t save) {
  if (!RunOpener({UIWIN_LOOT, 163, kPlaceStored, 1, 0}, show, save) || !show) return;
  if (m_WindowOpen[UIWIN_STASH]) ShowStashWindow(0, -1, 1);
}

void CHXO_UIEvent::ShowAmountDialog(int32_t show) {
  if (!RunOpener({UIWIN_AMOUNT, 99, kPlaceNone, 1, 0}, show, 0) || !show) return;
  if (CGUI_TextBox* box = FindTextBox(106)) {
    box->ClearText();
    // The box starts at 0 on each opening and takes the focus, so a previous amount does not
    // linger and typing works at once.
    box->TypeChar(u'0');
    SetFocusWidget(106);
  }
}

void CHXO_UIEvent::ShowMerchantWindow(int32_t show, int32_t save) {
  RunOpener({UIWIN_MERCHANT, 339, kPlaceStored, 1, 0}, show, save);
}

void CHXO_UIEvent::ShowSidePocketWindow(int32_t show, int32_t save, int32_t) {
  RunOpener({UIWIN_SIDE_POCKET, 176, kPlaceStored, 1, 0}, show, save);
}

void CHXO_UIEvent::ShowClanMemberWindow(int32_t show, int32_t save) {
  // The last value, 648, is the widget emptied on hide; the other list openers use the same slot.
  // This window shares group 9 with the friend, brother, who, ignore, ban, officer, clan hall and
  // guild windows, so they open at one common place.
  RunOpener({UIWIN_CLAN_MEMBERS, 643, kPlaceStored, 1, 648}, show, save);
}

void CHXO_UIEvent::ShowFriendListWindow(int32_t show, int32_t save) {
  RunOpener({UIWIN_FRIEND_LIST, 654, kPlaceStored, 1, 659}, show, save);
}

void CHXO_UIEvent::ShowBrotherListWindow(int32_t show, int32_t save) {
  RunOpener({UIWIN_BROTHER_LIST, 632, kPlaceStored, 1, 637}, show, save);
}

void CHXO_UIEvent::ShowAuctionCollectWindow(int32_t show, int32_t save) {
  RunOpener({UIWIN_AUCTION_COLLECT, 695, kPlaceStored, 1, 0}, show, save);
}

// Four page windows act as one: they share the UIWIN_OPTIONS flag and the position of group 11. A
// page outside 0 to 3 is ignored on show.
void CHXO_UIEvent::ShowOptionsWindow(int32_t show, int32_t page, int32_t) {
  static constexpr uint32_t kPages[4] = {189, 233, 211, 1116};
  static constexpr uint32_t kTicked[4] = {195, 239, 219, 1123};
  static constexpr uint32_t kCleared[4][3] = {{194, 196, 210}, {238, 240, 248}, {217, 218, 227}, {1120, 1121, 1122}};
  if (m_Hidden) return;
  if (!show) {
    // Closing hides all four pages, whichever is up. No save is asked for, since moves by
    // MoveCanvas and DragCanvas are recorded as they happen.
    for (uint32_t id : kPages) RunOpener({UIWIN_OPTIONS, id, kPlaceStored, 1, 0}, 0, 0);
    return;
  }
  if (page < 0 || page > 3) return;
  if (!RunOpener({UIWIN_OPTIONS, kPages[page], kPlaceStored, 1, 0}, 1, 0)) return;
  // Each page has its own copy of the page buttons. Page 1 opens 233, ticks 239 and clears 238,
  // 240 and 248. The three tables must stay in the same page order.
  SetCheck(kTicked[page], 1);
  for (uint32_t id : kCleared[page]) SetCheck(id, 0);
  for (int32_t p = 0; p < 4; ++p)
    if (p != page) Hide(kPages[p]);
  m_OptionsPage = static_cast<uint32_t>(page);
}

void CHXO_UIEvent::ShowWhoListWindow(int32_t show, int32_t save) {
  RunOpener({UIWIN_WHO_LIST, 746, kPlaceStored, 1, 750}, show, save);
}

void CHXO_UIEvent::ShowIgnoreListWindow(int32_t show, int32_t save) {
  RunOpener({UIWIN_IGNORE_LIST, 735, kPlaceStored, 1, 739}, show, save);
}

void CHXO_UIEvent::ShowClanBanListWindow(int32_t show, int32_t save) {
  RunOpener({UIWIN_CLAN_BAN_LIST, 757, kPlaceStored, 1, 760}, show, save);
}

void CHXO_UIEvent::ShowAuctionPostWindow(int32_t show) {
  RunOpener({UIWIN_AUCTION_POST, 768, kPlaceCentred, 1, 772}, show, 0);
}

void CHXO_UIEvent::ShowBugReportWindow(int32_t show, int32_t save) {
  // This window has two texts to empty: RunOpener clears 821 and this line clears 824, on a hide
  // that was carried out.
  if (RunOpener({UIWIN_BUG_REPORT, 816, kPlaceStored, 1, 821}, show, save) && !show) ClearText(824);
}

void CHXO_UIEvent::ShowPanel831(int32_t show, int32_t save) {
  RunOpener({UIWIN_PANEL831, 831, kPlaceStored, 1, 0}, show, save);
}

void CHXO_UIEvent::ShowPanel880(int32_t show, int32_t save) {
  RunOpener({UIWIN_PANEL880, 880, kPlaceStored, 1, 0}, show, save);
}

void CHXO_UIEvent::ShowTargetWindow(int32_t show, int32_t save) {
  RunOpener({UIWIN_TARGET, 875, kPlaceStored, 1, 0}, show, save);
}

void CHXO_UIEvent::ShowMapWindow(int32_t show) {
  RunOpener({UIWIN_MAP, 891, kPlaceStored, 1, 0}, show, 0);
}

void CHXO_UIEvent::ShowGuildCreateWindow(int32_t show) {
  RunOpener({UIWIN_GUILD_CREATE, 911, kPlaceCentred, 1, 912}, show, 0);
}

void CHXO_UIEvent::ShowClanHallListWindow(int32_t show, int32_t save) {
  RunOpener({UIWIN_CLAN_HALL_LIST, 916, kPlaceStored, 1, 921}, show, save);
}

void CHXO_UIEvent::ShowListPanel927(int32_t show, int32_t save) {
  RunOpener({UIWIN_LIST927, 927, kPlaceStored, 1, 931}, show, save);
}

void CHXO_UIEvent::ShowClanOfficerWindow(int32_t show, int32_t save) {
  RunOpener({UIWIN_CLAN_OFFICERS, 934, kPlaceStored, 1, 938}, show, save);
}

void CHXO_UIEvent::ShowChainPowerWindow(int32_t show, int32_t save) {
  RunOpener({UIWIN_CHAIN_POWER, 947, kPlaceStored, 1, 0}, show, save);
}

void CHXO_UIEvent::ShowShopWindow(int32_t show, int32_t save) {
  RunOpener({UIWIN_SHOP, 994, kPlaceStored, 1, 0}, show, save);
}

void CHXO_UIEvent::ShowClanUpgradeWindow(int32_t show, int32_t kind, int32_t save) {
  if (!RunOpener({UIWIN_CLAN_UPGRADE, 1074, kPlaceStored, 1, 0}, show, save) || !show) return;
  static constexpr uint32_t kTitles[4] = {1075, 1113, 1115, 1114};
  // Kinds count from 1, so kind 3 shows 1115 and hides the other titles. A kind outside 1 to 4
  // hides all four.
  for (int32_t k = 0; k < 4; ++k) ShowWidget(kTitles[k], kind == k + 1);
}

void CHXO_UIEvent::ShowGuardWindow(int32_t show, int32_t save) {
  RunOpener({UIWIN_GUARD, 1152, kPlaceStored, 1, 0}, show, save);
}

void CHXO_UIEvent::ShowPanel1160(int32_t show) {
  RunOpener({UIWIN_PANEL1160, 1160, kPlaceCentred, 1, 0}, show, 0);
}

void CHXO_UIEvent::ShowPartyWindow(int32_t show, int32_t save, int32_t members) {
  if (!RunOpener({UIWIN_PARTY, 1188, kPlaceStored, 1, 0}, show, save) || !show) return;
  static constexpr uint32_t kRows[9] = {1193, 1198, 1202, 1206, 1210, 1214, 1218, 1222, 1226};
  // A count from 0 to 8 shows that many rows from the top: 3 shows 1193, 1198 and 1202. Any other
  // value, such as the -1 from ShowWindow, shows all nine.
  const bool counted = members >= 0 && members <= 8;
  for (int32_t i = 0; i < 9; ++i) SetShown(kRows[i], !counted || i < members);
}

void CHXO_UIEvent::ShowGuildWindow(int32_t show, int32_t save, uint32_t kind) {
  if (!RunOpener({UIWIN_GUILD, 1230, kPlaceStored, 1, 1232}, show, save) || !show) return;
  ShowWidget(1235, kind == 13);
  ShowWidget(1238, kind == 12);
  ShowWidget(1237, kind == 14);
  // Kinds 0 and 0xF0000002 share widget 1236. A kind not tested here leaves all four widgets
  // hidden.
  ShowWidget(1236, kind == 0 || kind == 0xF0000002u);
}

void CHXO_UIEvent::ShowTutorialWindow(int32_t show) {
  RunOpener({UIWIN_TUTORIAL, 1244, kPlaceCentred, 1, 0}, show, 0);
}

void CHXO_UIEvent::ShowMessageBox(int32_t show, uint32_t textId, int32_t argCount, const uint32_t* args,
                                  int32_t button) {
  if (!RunOpener({UIWIN_MESSAGE_BOX, 150, kPlaceCentred, 1, 0}, show, 0) || !show) return;
  PutStringInto(152, textId, argCount, args);
  SetShown(153, button != 0);
}

void CHXO_UIEvent::ShowMessageBox2(int32_t show, uint32_t textId, uint32_t arg1, uint32_t arg2, int32_t button) {
  const uint32_t args[2] = {arg1, arg2};
  ShowMessageBox(show, textId, 2, args, button);
}

void CHXO_UIEvent::ShowConfirmBox(int32_t show, uint32_t textId, int32_t argCount, const uint32_t* args) {
  // The screen family is the fourth hex digit of the screen id: 0x2010 would give 0x2000. It is
  // worked out again on a hide, so the box must be closed while the screen is still in the family
  // where it was opened.
  const uint32_t family = m_ScreenId & 0xf000;
  uint32_t window, text;
  if (family == SCREEN_FRONT_END_FAMILY) {
    window = 145, text = 147;
  } else if (family == SCREEN_IN_GAME_FAMILY) {
    window = 1180, text = 1183;
  } else {
    return;
  }
  if (!RunOpener({UIWIN_CONFIRM_BOX, window, kPlaceCentred, 1, 0}, show, 0)) return;
  if (!show) {
    // Closing also drops flag 0x80 of the game's dialog response flags.
    if (m_pGame) m_pGame->ClearDialogResponseFlags(0x80);
    return;
  }
  PutStringInto(text, textId, argCount, args);
  if (window == 1180) Hide(1187);
}

void CHXO_UIEvent::ShowMenuBox(int32_t show, uint32_t textId, int32_t argCount, const uint32_t* args,
                               int32_t button) {
  // ShowLootWindow uses id 163 for its window, while here it is the box's button. The family test
  // keeps this method from touching that window on an in-game screen.
  if ((m_ScreenId & 0xf000) != SCREEN_FRONT_END_FAMILY) return;
  if (!RunOpener({UIWIN_MENU_BOX, 160, kPlaceCentred, 1, 0}, show, 0) || !show) return;
  PutStringInto(162, textId, argCount, args);
  EnableWidget(163, button != 0);
}

void CHXO_UIEvent::ShowSystemMsgWindow(int32_t show, int32_t save, int32_t front) {
  // Its lines (fights, loot, the count-down) are nowhere else: a hide keeps them.
  if (RunOpener({UIWIN_SYSTEM_MSG, 66, kPlaceStored, front, 0}, show, save))
    StoreOpenState(&HXO_UIWindowSettings::systemMsgOpen, show);
}

void CHXO_UIEvent::ShowChatWindow(int32_t show, int32_t save, int32_t front) { OpenChatWindow(show, save, front, false); }

void CHXO_UIEvent::OpenChatWindow(int32_t show, int32_t save, int32_t front, bool keepLines) {
  // With keepLines a hide passes 0 and leaves the chat list alone; ShowChatWindow passes false, so
  // its hide empties the list.
  if (!RunOpener({UIWIN_CHAT, ChatWindowId(), kPlaceStored, front, keepLines ? 0u : ChatListId()}, show, save)) return;
  StoreOpenState(&HXO_UIWindowSettings::chatOpen, show);
  // Selects the remembered channel again on each show.
  if (show) SelectChatChannel(m_ChatChannel, 0);
}

void CHXO_UIEvent::ShowInfoWindow(int32_t show, int32_t save, int32_t front) {
  if (RunOpener({UIWIN_INFO, 665, kPlaceStored, front, 670}, show, save) && !show && m_pGame)
    m_pGame->ClearPendingNpcMessage();
}

void CHXO_UIEvent::ShowTradeWindow(int32_t show, int32_t save, uint32_t textId) {
  if (RunOpener({UIWIN_TRADE, 136, kPlaceStored, 1, 0}, show, save) && show && textId) PutStringInto(139, textId, 0, nullptr);
}

// Has its own path instead of RunOpener because the window is resized to its number of entries.
// The position is not saved. Passing -1 for both x and y keeps the present place.
void CHXO_UIEvent::ShowPopupMenu(int32_t show, int32_t entries, int32_t x, int32_t y) {
  if (m_Hidden) return;
  CGUI_Widget* window = FindWidget(671);
  if (!window) return;
  if (!show) {
    window->SetVisible(0);
    window->SetEnabled(0);
    m_WindowOpen[UIWIN_POPUP_MENU] = 0;
    return;
  }
  window->SetVisible(1);
  window->SetEnabled(1);
  entries = std::clamp(entries, 0, 10);
  int32_t left, top, width, height;
  window->GetRect(&left, &top, &width, nullptr);
  // The menu's height starts from the project's ten rows, whatever the last menu shrank it to.
  const GUIQuad& full = window->GetSetupQuad();
  height = static_cast<int32_t>(full.v[3].y - full.v[1].y + 1.0f);
  for (int32_t k = 1; k <= 10; ++k) {
    // Entry k owns widgets 670 + 2k and the one after it: 672 and 673 for the first, 690 and 691
    // for the tenth.
    const uint32_t row = 670 + 2 * static_cast<uint32_t>(k);
    const bool used = k <= entries;
    SetShown(row, used);
    SetShown(row + 1, used);
    if (!used)
      if (CGUI_Widget* r = FindWidget(static_cast<int32_t>(row))) {
        int32_t rx, ry, rw, rh;
        r->GetRect(&rx, &ry, &rw, &rh);
        // Take off the height of the unused row. From a full height of 170 with rows 16 high, four
        // entries leave 170 - 6 * 16 = 74.
        height -= rh;
      }
  }
  if (x == -1 && y == -1) {
    x = left;
    y = top;
  }
  const int32_t screenW = m_pGame ? m_pGame->GetScreenWidth() : 0;
  const int32_t screenH = m_pGame ? m_pGame->GetScreenHeight() : 0;
  // A menu that would pass the right edge opens to the left of the point: on a width of 800, x =
  // 750 with a width of 120 becomes 630. The vertical test works the same way.
  if (x + width > screenW) x -= width;
  else if (x < 0) x = 0;
  if (y + height > screenH) y -= height;
  else if (y < 0) y = 0;
  // The window takes the shown rows' height, so the space of the hidden rows takes no clicks.
  GUIQuad quad = window->GetQuad();
  // Corners 0 and 2 form the left side, 0 and 1 the top. The far edges are inclusive, hence the -1
  // here and the +1 where the height was measured.
  quad.v[0].x = quad.v[2].x = static_cast<float>(x);
  quad.v[1].x = quad.v[3].x = static_cast<float>(x + width - 1);
  quad.v[0].y = quad.v[1].y = static_cast<float>(y);
  quad.v[2].y = quad.v[3].y = static_cast<float>(y + height - 1);
  window->SetScreenQuad(quad);
  SetWindowOrder(671, 1);
  m_WindowOpen[UIWIN_POPUP_MENU] = 1;
}

void CHXO_UIEvent::ShowRadarWindow(int32_t show) {
  if (RunOpener({UIWIN_RADAR, 34, kPlaceNone, 0, 0}, show, 0)) StoreOpenState(&HXO_UIWindowSettings::radarOpen, show);
}

void CHXO_UIEvent::ShowHotbar(int32_t show, int32_t group, int32_t save) {
  if (!RunOpener({UIWIN_HOTBAR, 6, kPlaceStored, 0, 0}, show, save)) return;
  StoreOpenState(&HXO_UIWindowSettings::hotbarOpen, show);
  if (!show) return;
  // Buttons 8 to 11 stand for groups 0 to 3, so group 2 ticks 10. A hide returns earlier and keeps
  // m_HotbarGroup, which ShowWindow passes back on the next show.
  group = std::clamp(group, 0, 3);
  for (int32_t g = 0; g < 4; ++g) SetCheck(8 + static_cast<uint32_t>(g), g == group);
  m_HotbarGroup = static_cast<uint32_t>(group);
}

void CHXO_UIEvent::ShowPanel0(int32_t show, int32_t refresh) {
  if (!RunOpener({UIWIN_PANEL0, 0, kPlaceNone, 0, 0}, show, 0)) return;
  StoreOpenState(&HXO_UIWindowSettings::window0Open, show);
  if (show && refresh && m_pGame) m_pGame->UpdateLagIndicator();
}

void CHXO_UIEvent::ShowFilterWindow(int32_t show, int32_t save, uint32_t textId, uint32_t kind) {
  if (!RunOpener({UIWIN_FILTER, 775, kPlaceStored, 1, 0}, show, save) || !show) return;
  // A textId of 0 keeps the present text, as when ShowWindow opens the window.
  if (textId) {
    char16_t text[257];
    const int32_t n = LoadString(textId, text, 256);
    if (CGUI_TextBox* box = FindTextBox(799)) {
      box->ClearText();
      box->ClearTooltip();
      if (n > 0) {
        box->InsertText(text, n, 0);
        // The overflow can be tested once the text is in the box, so the insert comes first. The
        // old tooltip was cleared above, so a text that fits does not keep it.
        if (m_ToolTipsOn && box->GetOverflow()) box->SetTooltip(text, n);
      }
    }
  }
  m_FilterKind = kind;
}

void CHXO_UIEvent::ShowRespawnBox(int32_t show, uint32_t textId, int32_t argCount, const uint32_t* args) {
  if (RunOpener({UIWIN_RESPAWN_BOX, 1146, kPlaceCentred, 1, 0}, show, 0) && show)
    PutStringInto(1149, textId, argCount, args);
}

void CHXO_UIEvent::ShowRespawnBox2(int32_t show, uint32_t textId, uint32_t arg1, uint32_t arg2) {
  const uint32_t args[2] = {arg1, arg2};
  ShowRespawnBox(show, textId, 2, args);
}

void CHXO_UIEvent::ShowPanel692(int32_t show, int32_t clear) {
  // Tested here as well as in RunOpener, so that a refused show does not empty the two texts.
  if (m_Hidden || !FindWidget(692)) return;
  if (show && clear) {
    ClearText(693);
    ClearText(694);
  }
  RunOpener({UIWIN_PANEL692, 692, kPlaceNone, 0, 0}, show, 0);
  // Moves the panel to the start of the root's child list, unlike the openers that bring their
  // window to the front.
  if (show) SetWindowOrder(692, 2);
}

// ---- Openers the game reaches through IHXO_GameUI

void CHXO_UIEvent::ShowWindow(uint32_t window, int32_t on) {
  switch (window) {
    case kUiRadar: ShowRadarWindow(on); break;
    case kUiMap: ShowMapWindow(on); break;
    case kUiChat: ShowChatWindow(on, 1, 1); break;
    case kUiPopupMenu: ShowPopupMenu(on, 0, -1, -1); break;
    case kUiAuction: ShowAuctionCollectWindow(on, 1); break;
    case kUiLoot: ShowLootWindow(on, 1); break;
    case kUiList: ShowListPanel927(on, 1); break;
    case kUiInfo: ShowInfoWindow(on, 1, 1); break;
    case kUiFilter: ShowFilterWindow(on, 1, 0, m_FilterKind); break;
    case kUiTrade: ShowTradeWindow(on, 1, 0); break;
    case kUiTarget: ShowTargetWindow(on, 1); break;
    case kUiGuard: ShowGuardWindow(on, 1); break;
    case kUiTutorial: ShowTutorialWindow(on); break;
    case kUiPartyList: ShowPartyWindow(on, 1, -1); break;
    case kUiMainMenuBox: ShowMenuBox(on, 0, 0, nullptr, 1); break;
    case kUiBugReport: ShowBugReportWindow(on, 1); break;
    case kUiHotBar: ShowHotbar(on, static_cast<int32_t>(m_HotbarGroup), 1); break;
    case kUiChainPower: ShowChainPowerWindow(on, 1); break;
    case kUiSidePocket: ShowSidePocketWindow(on, 1, 0); break;
    case kUiStash: ShowStashWindow(on, static_cast<int32_t>(m_StashTab), 1); break;
    case kUiSystemMsg: ShowSystemMsgWindow(on, 1, 1); break;
    case kUiHideAll:
      // Toggles when the wanted state differs from the present one, so asking twice to hide does
      // not bring the interface back.
      if ((on != 0) != (m_Hidden != 0)) ToggleHideUI(0);  // on: hide, off: restore
      break;
    case kUiContainers:
      // Containers can be closed as a set but not opened: a request with on set does nothing.
      if (!on) CloseContainerWindows(1);
      break;
    default: break;
  }
}

// Answers from the open flags, not from the widgets' visibility. RunOpener leaves those flags
// alone while the interface is hidden, so a window can count as open then. Unknown numbers give 0.
int32_t CHXO_UIEvent::IsWindowOpen(uint32_t window) {
  switch (window) {
    case kUiRadar: return m_WindowOpen[UIWIN_RADAR];
    case kUiMap: return m_WindowOpen[UIWIN_MAP];
    case kUiChat: return m_WindowOpen[UIWIN_CHAT];
    case kUiPopupMenu: return m_WindowOpen[UIWIN_POPUP_MENU];
    case kUiAuction: return m_WindowOpen[UIWIN_AUCTION_COLLECT];
    case kUiLoot: return m_WindowOpen[UIWIN_LOOT];
    case kUiList: return m_WindowOpen[UIWIN_LIST927];
    case kUiInfo: return m_WindowOpen[UIWIN_INFO];
    case kUiFilter: return m_WindowOpen[UIWIN_FILTER];
    case kUiTrade: return m_WindowOpen[UIWIN_TRADE];
    case kUiTarget: return m_WindowOpen[UIWIN_TARGET];
    case kUiGuard: return m_WindowOpen[UIWIN_GUARD];
    case kUiTutorial: return m_WindowOpen[UIWIN_TUTORIAL];
    case kUiPartyList: return m_WindowOpen[UIWIN_PARTY];
    case kUiMainMenuBox: return m_WindowOpen[UIWIN_MENU_BOX];
    case kUiBugReport: return m_WindowOpen[UIWIN_BUG_REPORT];
    case kUiHotBar: return m_WindowOpen[UIWIN_HOTBAR];
    case kUiChainPower: return m_WindowOpen[UIWIN_CHAIN_POWER];
    case kUiSidePocket: return m_WindowOpen[UIWIN_SIDE_POCKET];
    case kUiStash: return m_WindowOpen[UIWIN_STASH];
    case kUiSystemMsg: return m_WindowOpen[UIWIN_SYSTEM_MSG];
    case kUiAmount: return m_WindowOpen[UIWIN_AMOUNT];
    case kUiHideAll: return m_Hidden;
    case kUiContainers: return m_WindowOpen[UIWIN_LOOT] || m_WindowOpen[UIWIN_STASH];
    default: return 0;
  }
}
