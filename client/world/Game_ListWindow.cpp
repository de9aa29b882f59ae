// The list window: drawing the entries of the current page, paging through the server's pages
// and locally, and the filter window.
#include <algorithm>
#include <cstdio>

#include "client/game/Game.h"
#include "client/seams/Pagers.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kRowNumberColour = 0xFF7FFFFFu;
constexpr int32_t kPageRows = 22;
// Bits of an entry's flags that change how its row is drawn; the two below decide whether it is
// drawn at all.
constexpr uint8_t kRowNoNumber = 0x01, kRowBlanks = 0x02, kRowEmptyLine = 0x10;
constexpr uint8_t kEntryAlwaysShown = 0x40, kEntryHidden = 0x80;

// bit is a shift count into the filter word, not a mask.
struct FilterEntry {
  uint32_t bit;
  uint32_t textId;
};
// The order here is the order on screen, not that of the bits: the eighth option is bit 9 and the
// ninth bit 8.
constexpr FilterEntry kChatFilter[] = {{0, 554}, {1, 553}, {2, 552}, {3, 617}, {4, 618},
                                       {5, 619}, {6, 551}, {9, 2609}, {8, 2610}};
constexpr FilterEntry kGameFilter[] = {{0, 857}, {1, 858}, {2, 859}, {3, 860}, {4, 861}, {5, 862}, {8, 863}};
constexpr FilterEntry kFriendlyFilter[] = {{1, 55001}, {2, 55002}, {3, 55003}, {4, 55004}, {5, 55005}, {0, 876}};
constexpr FilterEntry kNameTagFilter[] = {{0, 886}, {1, 887}, {2, 888}, {3, 874}, {4, 875}};
struct FilterTable {
  const FilterEntry* entries;
  int32_t count;
};
// Indexed by m_Filter.page. The counts are written by hand and must follow the arrays above, since
// the row loops trust them as bounds.
constexpr FilterTable kFilters[4] = {{kChatFilter, 9}, {kGameFilter, 7}, {kFriendlyFilter, 6}, {kNameTagFilter, 5}};
// For each of the seven rows on screen, the id of its text and the id of its check box.
constexpr uint32_t kFilterRows[7][2] = {{779, 780}, {782, 783}, {785, 786}, {788, 789},
                                        {791, 792}, {794, 795}, {797, 798}};
// The channel bit each chat window keeps: tabs 1 to 5 are windows 1 to 5; tab 0, the "other"
// tab, keeps none.
constexpr uint32_t kOwnChannelBit[5] = {4, 5, 3, 9, 8};

// The window that holds the text area ListTextArea gives for the same kind; a new kind must be
// added to both. RefreshListWindow stops on an unknown kind before it gets here, so there the
// default serves 3, 6, 7 and 11.
HXO_UIWindow ListPanel(int32_t kind) {
  switch (kind) {
    case 0: return UIWIN_FRIEND_LIST;
    case 1: case 9: case 15: return UIWIN_CLAN_MEMBERS;
    case 2: return UIWIN_BROTHER_LIST;
    case 4: return UIWIN_IGNORE_LIST;
    case 5: return UIWIN_CLAN_BAN_LIST;
    case 8: return UIWIN_CLAN_HALL_LIST;
    case 10: return UIWIN_LIST927;
    case 12: case 13: case 14: return UIWIN_GUILD;
    default: return UIWIN_WHO_LIST;
  }
}

}  // namespace

// 0 means the kind has no text area, and RefreshListWindow then draws nothing.
uint32_t CHXO_Game::ListTextArea(int32_t kind) {
  switch (kind) {
    case 0: return 659;
    case 1: case 9: case 15: return 648;
    case 2: return 637;
    case 4: return 739;
    case 5: return 760;
    case 8: return 921;
    case 10: return 938;
    case 12: case 13: case 14: return 1232;
    case 3: case 6: case 7: case 11: return 750;
    default: return 0;
  }
}

// The protocol's redraw: the window is painted afresh, a whole page (rows 0) or its first rows.
void CHXO_Game::RefreshListWindow(uint32_t rowsPerPage) {
  const int32_t rows = static_cast<int32_t>(rowsPerPage);
  // A start of 0 or -1 skips nothing, and a maxRows of 0 sets no limit.
  RefreshListWindow(1, rows > 0 ? 0 : -1, rows);
}

// Draws the held entries of the current list kind. start is how many visible entries to pass over
// and maxRows how many rows to draw; the entries come from the cursor in m_Data, which is rewound
// first.
void CHXO_Game::RefreshListWindow(int32_t clear, int32_t start, int32_t maxRows) {
  const uint32_t area = ListTextArea(m_Data.m_nListKind);
  if (area == 0) return;
  if (clear) m_pPanelUi->ClearText(area);
  // The page's start counts from 0, the rows from 1: a start of 22 numbers the first row 23.
  int32_t number = m_Data.m_nListStart + 1;
  int32_t skipped = 0, drawn = 0;
  m_Data.FirstListWindowEntry();
  while (const ListWindowEntry* e = m_Data.NextListWindowEntry()) {
    // Hidden entries and those without a first text use up neither a number nor a skip.
    if (e->length[0] == 0 || (e->flags & kEntryHidden)) continue;
    const bool numbered = !(e->flags & kRowNoNumber);
    // A skipped entry still takes its number, so after skipping 16 numbered entries the first row
    // shows 17 on the first page. Entries marked as always shown are drawn even inside the skipped
    // range and count towards maxRows.
    if (start > 0 && skipped < start && !(e->flags & kEntryAlwaysShown)) {
      ++skipped;
      if (numbered) ++number;
      continue;
    }
    if (maxRows > 0 && drawn >= maxRows) break;
    ++drawn;
    // Each piece of the row carries the entry's id as its tag; an id of 0 becomes -1, so the row
    // stands for no entry.
    const int32_t tag = e->id != 0 ? static_cast<int32_t>(e->id) : -1;
    if (numbered) {
      char digits[16];
      // The longest int32_t with its bracket and blank takes 13 characters, which fits the 16 here
      // and in text.
      const int n = std::snprintf(digits, sizeof digits, "%d) ", number++);
      char16_t text[16];
      for (int i = 0; i < n; ++i) text[i] = static_cast<char16_t>(digits[i]);
      m_pPanelUi->AppendText(area, text, n, kRowNumberColour, tag);
    }
    for (int t = 0; t < 3; ++t) {
      // The stored length is held to the size of the text array before it is used for reading.
      const uint32_t length = std::min(e->length[t], ListWindowEntry::kTextUnits);
      if (length == 0) continue;
      // values holds the colour of each text; 0 means none was given and is drawn white.
      m_pPanelUi->AppendText(area, e->text[t], static_cast<int32_t>(length), e->values[t] ? e->values[t] : kWhite,
                             tag);
      if (e->flags & kRowBlanks) m_pPanelUi->AppendText(area, u" ", 1, kWhite, tag);
    }
    m_pPanelUi->EndLine(area);
    // A second line end leaves an empty line, which is not counted as a row.
    if (e->flags & kRowEmptyLine) m_pPanelUi->EndLine(area);
  }
  m_pPanelUi->ScrollToTop(area);
  m_pPanelUi->Show(ListPanel(m_Data.m_nListKind), 1);
}

// ---- Paging ------------------------------------------------------------------------------------

template <class Request>
void CHXO_Game::PageCommon(std::initializer_list<int32_t> kinds, int32_t back, Request request) {
  // The window shows another kind of list, so its start and total say nothing about this one: the
  // entries are dropped and the list is asked for from 0.
  if (std::find(kinds.begin(), kinds.end(), m_Data.m_nListKind) == kinds.end()) {
    m_Data.ClearListWindowEntries();
    request(0);
    m_Data.m_bListNewPage = 1;
    return;
  }
  const int32_t start = m_Data.m_nListStart;
  int32_t next;
  if (back == kPageBack) {
    // Never below 0: a start of 44 goes to 22, and anything up to 22 goes to 0.
    next = start < kPageRows + 1 ? 0 : start - kPageRows;
  } else {
    next = start + kPageRows;
    // Already on the last page, so nothing is asked for and the new-page mark stays as it is: with
    // 44 entries, 22 is the last start.
    if (next >= m_Data.m_nListTotal) return;
  }
  request(static_cast<uint16_t>(next));
  m_Data.m_bListNewPage = 1;
}

void CHXO_Game::PageFriendList(int32_t back) {
  PageCommon({0}, back, [this](uint16_t at) {
    if (IHXO_GameRequests* r = Requests()) r->SendFriendListRequest(at, 1);
  });
}

void CHXO_Game::PageBrotherList(int32_t back) {
  PageCommon({2}, back, [this](uint16_t at) {
    if (IHXO_GameRequests* r = Requests()) r->SendBrotherListRequest(at, 1);
  });
}

void CHXO_Game::PageIgnoreList(int32_t back) {
  PageCommon({4}, back, [this](uint16_t at) {
    if (IHXO_GameRequests* r = Requests()) r->SendIgnoreListRequest(at, 1);
  });
}

void CHXO_Game::PageClanBanList(int32_t back) {
  PageCommon({5}, back, [this](uint16_t at) {
    if (m_pProtocol) m_pProtocol->SendClanBanListRequest(at, 1);
  });
}

void CHXO_Game::PageWhoList(int32_t back) {
  // Three kinds share this pager. The kind is read before PageCommon runs and picks the request: 7
  // the game masters, 6 the party finder, and any other kind the who list.
  const int32_t kind = m_Data.m_nListKind;
  PageCommon({3, 6, 7}, back, [this, kind](uint16_t at) {
    IHXO_GameRequests* r = Requests();
    if (kind == 7) {
      if (m_pProtocol) m_pProtocol->SendGMListRequest(at);
    } else if (r) {
      if (kind == 6)
        r->SendPartyFinderRequest(at);
      else
        r->SendWhoRequest(at, 1);
    }
  });
}

// Kind 1: the clan member list (the administrator's list of a clan with the administrator
// bit); kinds 9 and 13 the members of the list's hall or guild; from any other kind the
// guild/ally list from 0.
void CHXO_Game::PageClanMemberList(int32_t back) {
  const int32_t kind = m_Data.m_nListKind;
  if (kind == 9 || kind == 13) {
    PageOwnedMembers(kind, back);
    return;
  }
  // PageCommon would start the member list afresh; here another list is wanted instead, so this
  // case is handled before it.
  if (kind != 1) {
    m_Data.ClearListWindowEntries();
    if (IHXO_GameRequests* r = Requests()) r->SendGuildAllyListRequest(0, 1);
    m_Data.m_bListNewPage = 1;
    return;
  }
  PageCommon({1}, back, [this](uint16_t at) {
    if (!m_pProtocol) return;
    // The administrator's request needs both the flag and an owner id; with either missing, the
    // plain member list is asked for.
    if ((m_Data.m_Own.flags & 0x8000u) && m_Data.m_dwListOwnerId != 0)
      m_pProtocol->SendAdminClanList(static_cast<uint16_t>(m_Data.m_dwListOwnerId), at);
    else
      m_pProtocol->SendClanMemberListRequest(at, 1);
  });
}

// Hall (9) or guild (13) members: back from the first page returns to the hall or guild/ally
// list; without the hall or guild a forward page only marks a page as asked for.
void CHXO_Game::PageOwnedMembers(int32_t kind, int32_t back) {
  IHXO_GameRequests* r = Requests();
  if (!r) return;
  const uint32_t owner = m_Data.m_dwListOwnerId;
  // Both helpers choose hall or guild by kind, so the paging below is written once for the two.
  auto members = [&](int32_t at) {
    if (kind == 9)
      r->SendHallMemberListRequest(owner, static_cast<uint16_t>(at), 1);
    else
      r->SendGuildMemberListRequest(owner, static_cast<uint16_t>(at), 1);
  };
  auto parentList = [&] {
    if (kind == 9)
      r->SendHallListRequest(0, 1);
    else
      r->SendGuildAllyListRequest(0, 1);
  };
  const int32_t start = m_Data.m_nListStart;
  if (owner == 0) {
    if (back == kPageBack)
      parentList();
    else
      m_Data.m_bListNewPage = 1;
    return;
  }
  if (back != kPageBack) {
    const int32_t next = start + kPageRows;
    // At the last page nothing is sent and no page is marked as asked for.
    if (next >= m_Data.m_nListTotal) return;
    members(next);
  } else if (start <= 0) {
    parentList();
  } else {
    // A start of 44 goes back to 22, one of 10 to 0.
    members(start < kPageRows ? 0 : start - kPageRows);
  }
  m_Data.m_bListNewPage = 1;
}

// Kinds 12 and 14 scroll locally; kind 13 steps the guild's members by 10 from the server.
void CHXO_Game::PageGuildList(int32_t back) {
  const int32_t kind = m_Data.m_nListKind;
  if (kind == 12 || kind == 14) {
    ScrollListBy16(back);
    return;
  }
  if (kind != 13) return;
  IHXO_GameRequests* r = Requests();
  if (!r) return;
  const uint32_t guild = m_Data.m_dwListOwnerId;
  // A reference to the same position ScrollListLocally uses. It is moved before the request goes
  // out and is not taken from m_nListStart.
  int32_t& position = m_Panels.listPosition;
  if (back != kPageBack) {
    // With 25 members the position goes 0, 10, 20 and stops there, since 30 is past the end.
    if (position + 10 >= m_Data.m_nListTotal) return;
    position += 10;
  } else if (position == 0) {
    // Back from the first page: with a clan string id set it leaves for the guild/ally list,
    // otherwise it asks for the first members again.
    if (m_Data.m_Allegiance.clanStringId != 0)
      r->SendGuildAllyListRequest(0, 1);
    else
      r->SendGuildMemberListRequest(guild, 0, 0);
    return;
  } else {
    position = position > 10 ? position - 10 : 0;
  }
  r->SendGuildMemberListRequest(guild, static_cast<uint16_t>(position), 0);
}

// A clicked line: kind 8 opens the hall's members, kind 12 the guild's; elsewhere the entry's
// name goes into the chat input.
void CHXO_Game::ActOnListEntry(uint32_t id) {
  // Stored before the kind is looked at, for every kind; PrefillChatCommand is not handed the id.
  m_dwListEntryId = id;
  IHXO_GameRequests* r = Requests();
  if (m_Data.m_nListKind == 8) {
    if (r) r->SendHallMemberListRequest(id, 0, 1);
  } else if (m_Data.m_nListKind == 12) {
    if (r) r->SendGuildMemberListRequest(id, 0, 1);
  } else {
    PrefillChatCommand(0);
  }
}

void CHXO_Game::PageStoryQuests(int32_t back) {
  // Signed 64-bit values keep the sums below from wrapping: a start of 0 gives -22 and stops,
  // where unsigned arithmetic would give a huge number.
  const int64_t start = m_Data.m_Journal.storyStart;
  int64_t next;
  if (back == kPageBack) {
    next = start - kPageRows;
    if (next < 0) return;
  } else {
    next = start + kPageRows;
    if (next >= static_cast<int64_t>(m_Data.m_Journal.storyTotal)) return;
  }
  if (m_pProtocol) m_pProtocol->SendStoryQuestRequest(static_cast<int32_t>(next));
}

// Moves through entries already held, without a request. With 40 entries and a step of 16 the
// position goes 0, 16, 32 and stops; back from a position smaller than the step it lands on 0.
void CHXO_Game::ScrollListLocally(int32_t back, int32_t step) {
  int32_t& position = m_Panels.listPosition;
  if (back == kPageBack) {
    if (position == 0) return;
    position = position < step ? 0 : position - step;
  } else {
    if (position + step >= static_cast<int32_t>(m_Data.ListWindowCount())) return;
    position += step;
  }
  RefreshListWindow(1, position, step);
}

void CHXO_Game::ScrollListBy16(int32_t back) { ScrollListLocally(back, 16); }
void CHXO_Game::ScrollListBy8(int32_t back) { ScrollListLocally(back, 8); }

// ---- Filter window -----------------------------------------------------------------------------

uint32_t* CHXO_Game::FilterWord() {
  // Gives the live word, not a copy, so a toggle changes the filter at once. A null result covers
  // every page above 3, which is why callers index kFilters only after testing it.
  switch (m_Filter.page) {
    case 0: return m_Filter.tab < 6 ? &m_Data.m_ChatFilters[m_Filter.tab] : nullptr;
    case 1: return &m_Data.m_dwGameFilters;
    case 2: return &m_Data.m_dwFriendlyFilters;
    case 3: return &m_Data.m_dwNameTagFilters;
    default: return nullptr;
  }
}

void CHXO_Game::RedrawFilterOptions() {
  const uint32_t* word = FilterWord();
  if (!word) return;
  const FilterTable& table = kFilters[m_Filter.page];
  // With the variant set, the friendly page shows its boxes reversed: a set bit appears unchecked.
  // Only the drawing differs; a toggle flips the bit either way.
  const bool inverted = m_Filter.page == 2 && m_Filter.variant;
  for (int32_t r = 0; r < 7; ++r) {
    // Row page 1 starts at entry 7: the nine chat options leave two rows filled there and the
    // other five cleared.
    const int64_t e = r + 7 * static_cast<int64_t>(m_Filter.rowPage);
    if (e >= table.count) {
      m_pPanelUi->ClearText(kFilterRows[r][0]);
      m_pPanelUi->SetCheck(kFilterRows[r][1], 0);
      continue;
    }
    PanelText(kFilterRows[r][0], table.entries[e].textId, kWhite);
    const bool set = (*word >> table.entries[e].bit) & 1u;
    m_pPanelUi->SetCheck(kFilterRows[r][1], set != inverted ? 1 : 0);
  }
}

void CHXO_Game::ScrollFilterOptions(int32_t back) {
  // Only the chat table has more than seven entries, so the other pages have nothing to scroll.
  if (m_Filter.page != 0) return;
  m_Filter.rowPage = back ? 0 : 1;
  RedrawFilterOptions();
}

void CHXO_Game::ToggleFilterOption(int32_t row) {
  uint32_t* word = FilterWord();
  if (!word || row < 1 || row > 7) return;
  const FilterTable& table = kFilters[m_Filter.page];
  // Rows are passed counting from 1: row 2 on row page 1 is entry 8, which for chat is bit 8. The
  // same sum as in RedrawFilterOptions, so the click meets the option drawn there.
  const int64_t e = row - 1 + 7 * static_cast<int64_t>(m_Filter.rowPage);
  if (e >= table.count) return;
  const uint32_t bit = table.entries[e].bit;
  const uint32_t tab = m_Filter.tab;
  // A chat window's own channel can't be switched: on tab 1 a click on the option for bit 4 does
  // nothing.
  if (m_Filter.page == 0 && tab >= 1 && tab <= 5 && kOwnChannelBit[tab - 1] == bit) return;
  *word ^= 1u << bit;
  RedrawFilterOptions();
}

// The words were already changed by the toggles, so this only reports them and closes the window.
void CHXO_Game::ApplyFilterOptions() {
  if (m_pProtocol) {
    switch (m_Filter.page) {
      case 0:
        // Chat filters are sent only when the edited tab is the current chat tab; for another tab
        // the change stays in its word.
        if (m_Filter.tab == m_dwChatTab) m_pProtocol->SendChatFilters(m_Filter.tab);
        break;
      case 1: m_pProtocol->SendGameFilters(); break;
      case 2: m_pProtocol->SendFriendlyFilters(); break;
      default: break;
    }
  }
  m_pPanelUi->Show(UIWIN_FILTER, 0);
}

void CHXO_Game::RevertFilterOptions() {
  // Toggles write to the live word, so cancelling has to put back the value saved for this page.
  if (uint32_t* word = FilterWord(); word && m_Filter.page < 4) *word = m_Filter.saved[m_Filter.page];
  m_pPanelUi->Show(UIWIN_FILTER, 0);
}
