// CHXO_UIEvent: the social list windows (one pattern), the party window, guild creation and
// the pop-up menu.
#include "client/seams/PartyRows.h"
#include "client/seams/Pagers.h"
#include "client/ui/UIEvent.h"
#include "gui/TextBox.h"

namespace {

// Reads the number an event carries. `data` must point to an int32_t when it is set; a null
// pointer gives -1, which callers can tell from a character or control code.
int32_t EventValue(const void* data) { return data ? *static_cast<const int32_t*>(data) : -1; }

// A character is accepted only while the length is below this limit: at 18 one more is typed, at
// 19 it is refused.
constexpr int32_t kGuildNameUnits = 19;

// One row of widget ids for each list window. ListWindowEvent works from these rows alone, so a
// wrong id here sends a click to the wrong action or leaves it unclaimed. A `menuKind` of 0 or
// more is passed on to BuildPopupMenu.
struct ListWindow {
  uint32_t window, close, title, list;
  const HXO_PagerButtons* pager;  // null: the window has no pages
  int32_t menuButton;
  int32_t menuKind;  // -1: the guild window's list pop-up
};

// The values follow the field order: window 654, close 655, title 657, list 659, the pager, menu
// button 662, menu kind 20. The rows keep the address of what PagerButtons returns, so it must
// refer to an object that lives for the whole program.
constexpr ListWindow kFriend = {654, 655, 657, 659, &PagerButtons(HXO_Pager::kFriends), 662, 20};
constexpr ListWindow kClanMember = {643, 644, 646, 648, &PagerButtons(HXO_Pager::kClanMembers), 650, 9};
constexpr ListWindow kBrother = {632, 633, 635, 637, &PagerButtons(HXO_Pager::kBrothers), 640, 8};
constexpr ListWindow kWho = {746, 753, 748, 750, &PagerButtons(HXO_Pager::kWho), 756, 21};
constexpr ListWindow kIgnore = {735, 742, 737, 739, &PagerButtons(HXO_Pager::kIgnored), 745, 21};
constexpr ListWindow kBan = {757, 764, 763, 760, &PagerButtons(HXO_Pager::kClanBans), 767, 26};
constexpr ListWindow kHall = {916, 919, 918, 921, &PagerButtons(HXO_Pager::kClanHalls), 926, 9};
constexpr ListWindow kOfficer = {934, 941, 936, 938, &PagerButtons(HXO_Pager::kClanOfficers), 944, 9};
constexpr ListWindow k927 = {927, 932, 929, 931, nullptr, 933, 9};
constexpr ListWindow kGuild = {1230, 1240, 1239, 1232, &PagerButtons(HXO_Pager::kGuild), 1243, -1};

}  // namespace

// Shows the one window that `kind` belongs to and closes the other nine. No kind appears in two
// groups, so at most one window is shown; a kind in none of the groups closes all ten.
void CHXO_UIEvent::ShowSocialList(uint32_t kind) {
  auto is = [kind](std::initializer_list<uint32_t> kinds) {
    for (uint32_t k : kinds)
      if (k == kind) return 1;
    return 0;
  };
  // Gives the second argument of each opener from the window's state just before that call. With
  // kind 0 and the clan member list open, that list gets (0, 1), while a list that was already
  // closed gets (0, 0).
  auto open = [this](HXO_UIWindow w) { return static_cast<int32_t>(m_WindowOpen[w] != 0); };
  const int32_t guild = is({12, 13, 14, 0xF0000002u});
  ShowFriendListWindow(is({0}), open(UIWIN_FRIEND_LIST));
  ShowClanMemberWindow(is({1, 9, 15}), open(UIWIN_CLAN_MEMBERS));
  ShowBrotherListWindow(is({2}), open(UIWIN_BROTHER_LIST));
  ShowIgnoreListWindow(is({4}), open(UIWIN_IGNORE_LIST));
  ShowClanBanListWindow(is({5}), open(UIWIN_CLAN_BAN_LIST));
  ShowWhoListWindow(is({3, 6, 7, 11}), open(UIWIN_WHO_LIST));
  ShowClanHallListWindow(is({8}), open(UIWIN_CLAN_HALL_LIST));
  ShowClanOfficerWindow(is({10}), open(UIWIN_CLAN_OFFICERS));
  // Four kinds share the guild window, so the kind itself is handed on to tell them apart: 13
  // gives a show of 1 and a third argument of 13. When the window is being closed, that argument
  // is 0.
  ShowGuildWindow(guild, open(UIWIN_GUILD), guild ? kind : 0);
  ShowListPanel927(is({0xF0000001u}), open(UIWIN_LIST927));
}

namespace {

// The shared list-window pattern; `closeWindow` runs the window's opener with show 0, save 1.
template <class Close>
int ListWindowEvent(CHXO_UIEvent& ui, IHXO_UIGame* game, const ListWindow& w, int32_t id, int32_t code, void* data,
                    Close closeWindow) {
  // Returns 1 when the widget belongs to this window, even if the event causes no action, and 0
  // when the id is foreign. A negative id turns into a large unsigned number and so matches none
  // of the rows.
  const uint32_t uid = static_cast<uint32_t>(id);
  // The title bar is served before the check for a game, so it works with none set.
  if (uid == w.title) {
    ui.HandleTitleBar(w.window, code, data);
    return 1;
  }
  // A step below 0 means the widget is not a page button. A window without a pager gets -1
  // directly, because its null pointer must not be dereferenced.
  const int32_t step = w.pager ? PageStepOf(*w.pager, uid) : -1;
  const bool paging = step >= 0;
  const bool listed = uid == w.close || uid == w.list || paging || uid == static_cast<uint32_t>(w.menuButton);
  if (!listed) return 0;
  // Without a game the event is still claimed, but nothing is done, not even for the close button.
  if (!game) return 1;
  if (uid == w.list) {
    // A pick arrives as a line event with its value in `data`. A plain button release over the
    // list only keeps the click from the world and selects nothing here.
    if (code == GUI_EV_LINESELECTED) game->ActOnListEntry(EventValue(data));
    else if (code == GUI_EV_LBUTTONUP || code == GUI_EV_RBUTTONUP) game->SuppressWorldClick();
    return 1;
  }
  // A right click on a button of the window does nothing but keep the click from the world.
  if (code == GUI_EV_RBUTTONUP) {
    game->SuppressWorldClick();
    return 1;
  }
  if (code != GUI_EV_LBUTTONUP) return 1;
  if (uid == w.close) {
    closeWindow();
  } else if (paging) {
    // The pager in the row decides which list moves. Clan halls and officers go through the scroll
    // calls by 16 and by 8, while the others have a page call of their own.
    switch (w.pager->pager) {
      case HXO_Pager::kFriends: game->PageFriendList(step); break;
      case HXO_Pager::kClanMembers: game->PageClanMemberList(step); break;
      case HXO_Pager::kBrothers: game->PageBrotherList(step); break;
      case HXO_Pager::kWho: game->PageWhoList(step); break;
      case HXO_Pager::kIgnored: game->PageIgnoreList(step); break;
      case HXO_Pager::kClanBans: game->PageClanBanList(step); break;
      case HXO_Pager::kClanHalls: game->ScrollListBy16(step); break;
      case HXO_Pager::kClanOfficers: game->ScrollListBy8(step); break;
      case HXO_Pager::kGuild: game->PageGuildList(step); break;
      default: break;
    }
  } else if (w.menuKind < 0) {
    // Only the guild row has a negative menu kind; 662 in the friend window, for example, leads to
    // BuildPopupMenu(20, 1) instead.
    game->OpenListPopupMenu();
  } else {
    game->BuildPopupMenu(w.menuKind, 1);
  }
  game->SuppressWorldClick();
  return 1;
}

}  // namespace

// This and the nine handlers below pair a row of ids with the call that closes the same window.
// The two must match, or the close button would shut another window.
int CHXO_UIEvent::OnFriendListEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  return ListWindowEvent(*this, m_pGame, kFriend, id, code, data, [this] { ShowFriendListWindow(0, 1); });
}
int CHXO_UIEvent::OnClanMemberEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  return ListWindowEvent(*this, m_pGame, kClanMember, id, code, data, [this] { ShowClanMemberWindow(0, 1); });
}
int CHXO_UIEvent::OnBrotherListEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  return ListWindowEvent(*this, m_pGame, kBrother, id, code, data, [this] { ShowBrotherListWindow(0, 1); });
}
int CHXO_UIEvent::OnWhoListEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  return ListWindowEvent(*this, m_pGame, kWho, id, code, data, [this] { ShowWhoListWindow(0, 1); });
}
int CHXO_UIEvent::OnIgnoreListEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  return ListWindowEvent(*this, m_pGame, kIgnore, id, code, data, [this] { ShowIgnoreListWindow(0, 1); });
}
int CHXO_UIEvent::OnClanBanListEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  return ListWindowEvent(*this, m_pGame, kBan, id, code, data, [this] { ShowClanBanListWindow(0, 1); });
}
int CHXO_UIEvent::OnClanHallListEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  return ListWindowEvent(*this, m_pGame, kHall, id, code, data, [this] { ShowClanHallListWindow(0, 1); });
}
int CHXO_UIEvent::OnClanOfficerEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  return ListWindowEvent(*this, m_pGame, kOfficer, id, code, data, [this] { ShowClanOfficerWindow(0, 1); });
}
int CHXO_UIEvent::OnListPanel927Event(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  return ListWindowEvent(*this, m_pGame, k927, id, code, data, [this] { ShowListPanel927(0, 1); });
}
int CHXO_UIEvent::OnGuildWindowEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  return ListWindowEvent(*this, m_pGame, kGuild, id, code, data, [this] { ShowGuildWindow(0, 1, 0); });
}

int CHXO_UIEvent::OnPartyWindowEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  if (id == 1191) {
    HandleTitleBar(1188, code, data);
    return 1;
  }
  int32_t row = 0;
  // Looks for the row whose bar has this id. Rows count from 1, so the first bar gives 1 and 0 is
  // left to mean that no bar matched.
  for (uint32_t r = 0; r < hx::party::kWindowRows; ++r)
    if (hx::party::kWindowFirstName + r * hx::party::kWindowStride + hx::party::kWindowBarOffset == static_cast<uint32_t>(id))
      row = static_cast<int32_t>(r + 1);
  if (!row && id != 1190 && id != 1192) return 0;
  // Past this point the id is one of the window's own, so the event is claimed even when it is not
  // a left click or no game is set.
  if (code != GUI_EV_LBUTTONUP || !m_pGame) return 1;
  // A row wins over the buttons. The second argument is 1 here, while the large party panel passes
  // 0 for the same call.
  if (row) m_pGame->TargetPartyMember(row, 1);
  else if (id == 1190) ShowPartyWindow(0, 1, -1);
  else m_pGame->TogglePartyList();
  Suppress();
  return 1;
}

int CHXO_UIEvent::OnGuildCreateEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  if (id == 912) {
    CGUI_TextBox* box = FindTextBox(912);
    const int32_t c = EventValue(data);
    // The test for `c >= 0` drops the -1 that EventValue gives for an event without data, which
    // would otherwise be typed as a character.
    if (box && code == GUI_EV_CHAR && c >= 0 && box->GetLength() < kGuildNameUnits)
      box->TypeChar(static_cast<char16_t>(c));
    else if (box && code == GUI_EV_CONTROLCHAR && (c == 8 || c == 46))
      box->Backspace();
    else if (code == GUI_EV_CONTROLCHAR && c == 27)
      ClearFocus(1);
    return 1;
  }
  // The text box above works without a game, but the two buttons need one.
  if ((id != 913 && id != 914) || !m_pGame) return 0;
  if (code == GUI_EV_LBUTTONUP) {
    if (id == 913) m_pGame->ConfirmCreateGuild();
    else ShowGuildCreateWindow(0);
    Suppress();
  } else if (code == GUI_EV_RBUTTONUP) {
    Suppress();
  }
  return 0;
}

int CHXO_UIEvent::OnPopupMenuEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  (void)data;
  // The entries have every second id from 673 to 691, which makes ten. An id between two entries,
  // such as 674, is refused.
  if (id < 673 || id > 691 || (id - 673) % 2 != 0) return 0;
  if ((code == GUI_EV_LBUTTONUP || code == GUI_EV_RBUTTONUP) && m_pGame) {
    // Turns the id into an entry number counted from 1: 673 gives 1, 677 gives (677 - 673) / 2 + 1
    // = 3 and 691 gives 10. Either mouse button runs the entry.
    m_pGame->RunPopupMenuEntry((id - 673) / 2 + 1);
    Suppress();
  }
  return 1;
}
