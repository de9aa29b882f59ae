// The list window and the filter window on the harness: drawing with row numbers and tags,
// paging through the server's pages and locally, and filter toggling, applying and reverting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "client/game/Game.h"
#include "tests/client/harness/GameInputDoubles.h"
#include "tests/client/harness/PanelDoubles.h"
#include "tests/client/harness/PlayerSteps.h"
#include "tests/client/harness/ZoneMessages.h"

namespace {

using namespace hx::test;

// Pages lists and edits filter words, then checks the rows drawn, the request sent, the new-page
// mark and the local position. Page() delivers a list page that sets kind, start, total and owner,
// and then forgets the recorded calls, so what Sends() returns afterwards belongs to the paging
// call under test. Server lists step by 22 rows, guild members by 10, and lists already held
// scroll locally by 8 or 16. The filter tests open a page, toggle bits in a word of the game data,
// and then apply or revert it.
class GameListWindowTest : public PanelGameTest {
 protected:
  // The zone's list pages reach the game's own protocol; the requests are still recorded.
  GameListWindowTest() {
    // The game takes ownership of the protocol; p is a plain pointer taken before the move and is
    // good for as long as the game keeps this protocol.
    auto protocol = std::make_unique<DispatchingRecordingProtocol>(game);
    p = protocol.get();
    game.SetProtocol(std::move(protocol));
  }
  // The zone's page of the list of `kind` (no rows); what it draws and asks is forgotten.
  void Page(int32_t kind, uint16_t start, uint16_t total, uint32_t owner = 0) {
    // A failed ASSERT leaves this helper but not the test that called it, so the test goes on with
    // the old page after such a failure.
    ASSERT_EQ(DeliverGameMsg(game, ListPage(kind, start, total, owner)), 1);
    ASSERT_EQ(game.Data().m_nListKind, kind);
    Forget();
  }
  // Requests are recorded in two places, the protocol itself and its requests member, so both are
  // cleared along with the drawing calls.
  void Forget() {
    ui.ClearCalls();
    p->ClearCalls();
    p->requests.ClearCalls();
  }
  // Adds a row to the list of the current kind, so Page() has to run first. The length counts
  // UTF-16 units without the terminator, and the zeroed entry leaves the rest of the text empty.
  // The row bits and the default 0x08 are merged into one flags byte.
  void Add(uint32_t id, const char16_t* text, uint8_t rowFlags = 0, uint8_t flags = 0x08) {
    ListWindowEntry e{};
    e.id = id;
    e.length[0] = static_cast<uint32_t>(std::char_traits<char16_t>::length(text));
    std::copy_n(text, e.length[0], e.text[0]);
    e.flags = static_cast<uint8_t>(rowFlags | flags);
    game.Data().AddListWindowEntry(e, game.Data().m_nListKind);
  }
};

// The page starts at row 22, so Ann is 23. The header takes neither a number nor a tag and does
// not use one up, which makes Bo 24 and not 25. Bo, added with 0x10, is followed by a second
// EndLine.
TEST_F(GameListWindowTest, RowsNumberedTaggedAndRowFlagZeroUnnumbered) {
  Page(0, 22, 45);
  Add(7, u"Ann");
  Add(0, u"Header", 0x01);
  Add(8, u"Bo", 0x10);
  Add(9, u"", 0);          // no text: skipped
  Add(10, u"Hid", 0, 0x88);  // hidden
  game.RefreshListWindow(1, -1, 0);
  EXPECT_EQ(ui.Calls(),
            (std::vector<std::string>{"Clear 659", "Append 659 \"23) \" 0xFF7FFFFF tag 7", "Append 659 \"Ann\" 0xFFFFFFFF tag 7",
                                      "EndLine 659", "Append 659 \"Header\" 0xFFFFFFFF tag -1", "EndLine 659",
                                      "Append 659 \"24) \" 0xFF7FFFFF tag 8", "Append 659 \"Bo\" 0xFFFFFFFF tag 8",
                                      "EndLine 659", "EndLine 659", "ScrollToTop 659", "Show 10 1"}));
}

struct AreaCase {
  int32_t kind;
  uint32_t area;
};
// The kinds 0 to 15 appear once apiece, and several share an area; the neighbours -1 and 16 lie
// outside the range and give area 0.
const AreaCase kAreaCases[] = {{0, 659}, {1, 648}, {9, 648}, {15, 648}, {2, 637}, {4, 739}, {5, 760}, {8, 921}, {10, 938},
                               {12, 1232}, {13, 1232}, {14, 1232}, {3, 750}, {6, 750}, {7, 750}, {11, 750}, {-1, 0}, {16, 0}};
// ListTextArea is static and needs no game, so this table runs without the window fixture.
class AreaTest : public ::testing::TestWithParam<AreaCase> {};
TEST_P(AreaTest, KindsDrawIntoTheirTextAreas) { EXPECT_EQ(CHXO_Game::ListTextArea(GetParam().kind), GetParam().area); }
INSTANTIATE_TEST_SUITE_P(Kinds, AreaTest, ::testing::ValuesIn(kAreaCases));

struct PageCase {
  const char* name;
  int32_t kind;
  int32_t start;
  int32_t total;
  // 1 pages back, 0 pages forward.
  int32_t back;
  std::vector<std::string> sends;
};

// Forward asks for start + 22 only if that row exists: 22 + 22 = 44 is asked for with a total of
// 45 but not with 44. Back subtracts 22 and stops at 0, so 30 gives 8 and 10 gives 0. Kind 4 is
// not a list of this pager, so it starts over at 0 whatever its position.
const PageCase kPageCases[] = {
    {"ForwardFrom22Count44Nothing", 0, 22, 44, 0, {}},
    {"ForwardFrom22Count45Asks44", 0, 22, 45, 0, {"SendFriendListRequest 44 1"}},
    {"FriendBackFrom10AsksZero", 0, 10, 45, 1, {"SendFriendListRequest 0 1"}},
    {"BackFrom30Asks8", 0, 30, 45, 1, {"SendFriendListRequest 8 1"}},
    {"OtherKindStartsAtZero", 4, 30, 45, 0, {"SendFriendListRequest 0 1"}},
};

class FriendPageTest : public ::testing::WithParamInterface<PageCase>, public GameListWindowTest {};
TEST_P(FriendPageTest, CommonRuleStepsByTwentyTwo) {
  const PageCase& c = GetParam();
  Page(c.kind, static_cast<uint16_t>(c.start), static_cast<uint16_t>(c.total));
  game.PageFriendList(c.back);
  EXPECT_EQ(Sends(), c.sends);
  // The new-page mark goes with a request: it is set when one was sent and stays 0 at the end of
  // the list.
  EXPECT_EQ(game.Data().m_bListNewPage, c.sends.empty() ? 0 : 1);
}
INSTANTIATE_TEST_SUITE_P(Edges, FriendPageTest, ::testing::ValuesIn(kPageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameListWindowTest, WhoPagingAsksTheListOfItsKind) {
  const std::pair<int32_t, const char*> kinds[] = {
      {3, "SendWhoRequest 22 1"}, {6, "SendPartyFinderRequest 22"}, {7, "SendGMListRequest 22"}};
  for (const auto& [kind, line] : kinds) {
    Page(kind, 0, 100);
    game.PageWhoList(0);
    EXPECT_EQ(Sends(), (std::vector<std::string>{line}));
  }
}

TEST_F(GameListWindowTest, AdministratorPagesTheClanItWatches) {
  // The page names clan 12, but the own character is no administrator yet.
  Page(1, 0, 100, 12);
  // The owner named by a page is kept only for an administrator, so here it stays 0 and the paging
  // below uses the ordinary member request.
  EXPECT_EQ(game.Data().m_dwListOwnerId, 0u);
  game.PageClanMemberList(0);
  // Copied now, because the next Page() clears the recorded requests.
  const std::vector<std::string> asMember = Sends();
  // The own data makes it an administrator; the next page of clan 12 is that clan's.
  ASSERT_EQ(DeliverGameMsg(game, OwnData(0x8000)), 1);
  Page(1, 0, 100, 12);
  EXPECT_EQ(game.Data().m_dwListOwnerId, 12u);
  game.PageClanMemberList(0);
  EXPECT_EQ(asMember, (std::vector<std::string>{"SendClanMemberListRequest 22 1"}));
  EXPECT_EQ(Sends(), (std::vector<std::string>{"SendAdminClanList 12 22"}));
}

struct MemberPageCase {
  const char* name;
  int32_t kind;
  uint32_t owner;
  int32_t start;
  int32_t total;
  int32_t back;
  std::vector<std::string> sends;
  // Kept apart from the requests because the two can differ: without an owner, forward sets the
  // mark and sends nothing, while back sends a request and leaves the mark at 0.
  int32_t newPage;
};

// Back has three outcomes: from 0 it leaves for the parent list, from 1 to 21 it goes to the first
// page, and from 22 on it subtracts 22, so 30 gives 8. An owner of 0 goes to the parent list even
// from 22.
const MemberPageCase kMemberPageCases[] = {
    {"HallForwardFrom22Count45", 9, 77, 22, 45, 0, {"SendHallMemberListRequest 77 44 1"}, 1},
    {"HallForwardFrom22Count44Nothing", 9, 77, 22, 44, 0, {}, 0},
    {"HallBackFromZeroToHallList", 9, 77, 0, 45, 1, {"SendHallListRequest 0 1"}, 1},
    {"HallBackFrom10ToFirstPage", 9, 77, 10, 45, 1, {"SendHallMemberListRequest 77 0 1"}, 1},
    {"HallBackFrom30", 9, 77, 30, 45, 1, {"SendHallMemberListRequest 77 8 1"}, 1},
    {"HallWithoutOwnerForwardOnlyMarks", 9, 0, 0, 45, 0, {}, 1},
    {"HallWithoutOwnerBackToHallList", 9, 0, 22, 45, 1, {"SendHallListRequest 0 1"}, 0},
    {"GuildForwardFrom0", 13, 5, 0, 30, 0, {"SendGuildMemberListRequest 5 22 1"}, 1},
    {"GuildBackFromZeroToAllyList", 13, 5, 0, 30, 1, {"SendGuildAllyListRequest 0 1"}, 1},
    {"GuildBackFrom21ToFirstPage", 13, 5, 21, 30, 1, {"SendGuildMemberListRequest 5 0 1"}, 1},
    {"GuildWithoutOwnerBackToAllyList", 13, 0, 22, 30, 1, {"SendGuildAllyListRequest 0 1"}, 0},
    {"OtherKindAsksTheAllyListFromZero", 4, 5, 30, 45, 0, {"SendGuildAllyListRequest 0 1"}, 1},
};

class MemberPageTest : public ::testing::WithParamInterface<MemberPageCase>, public GameListWindowTest {};
TEST_P(MemberPageTest, HallAndGuildMembersPageWithTheirOwnRequests) {
  const MemberPageCase& c = GetParam();
  Page(c.kind, static_cast<uint16_t>(c.start), static_cast<uint16_t>(c.total), c.owner);
  // For kind 4 the page's owner is not stored, although the row passes 5.
  ASSERT_EQ(game.Data().m_dwListOwnerId, c.kind == 4 ? 0u : c.owner);
  game.PageClanMemberList(c.back);
  EXPECT_EQ(Sends(), c.sends);
  EXPECT_EQ(game.Data().m_bListNewPage, c.newPage);
}
INSTANTIATE_TEST_SUITE_P(Edges, MemberPageTest, ::testing::ValuesIn(kMemberPageCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct GuildStepCase {
  const char* name;
  int32_t position;
  int32_t total;
  int32_t back;
  uint32_t clan;
  int32_t after;
  std::vector<std::string> sends;
};

// Forward moves only if position + 10 is below the total: 0 + 10 passes with 11 and fails with 10.
// Back from 0 depends on the own clan: with one it returns to the ally list, without one it asks
// for the first members again.
const GuildStepCase kGuildSteps[] = {
    {"ForwardBelowCount", 0, 11, 0, 0, 10, {"SendGuildMemberListRequest 5 10 0"}},
    {"ForwardAtCountNothing", 0, 10, 0, 0, 0, {}},
    {"BackFrom20", 20, 30, 1, 0, 10, {"SendGuildMemberListRequest 5 10 0"}},
    {"BackFrom10ToZero", 10, 30, 1, 0, 0, {"SendGuildMemberListRequest 5 0 0"}},
    {"BackFromZeroWithClanToAllyList", 0, 30, 1, 55003, 0, {"SendGuildAllyListRequest 0 1"}},
    {"BackFromZeroWithoutClanFirstMembers", 0, 30, 1, 0, 0, {"SendGuildMemberListRequest 5 0 0"}},
};

class GuildStepTest : public ::testing::WithParamInterface<GuildStepCase>, public GameListWindowTest {};
TEST_P(GuildStepTest, GuildMembersStepByTenWithoutMarkingAPage) {
  const GuildStepCase& c = GetParam();
  Page(13, 0, static_cast<uint16_t>(c.total), 5);
  if (c.clan != 0) {
    ASSERT_EQ(DeliverGameMsg(game, zone::kClanUpdate, zone::ClanUpdate(1, 0, static_cast<uint16_t>(c.clan))), 1);
  }
  // The position the player paged forward to, ten members a page.
  while (game.Panels().listPosition < c.position) {
    const int32_t before = game.Panels().listPosition;
    game.PageGuildList(0);
    // Keeps the loop from running forever if paging forward stops moving the position.
    ASSERT_GT(game.Panels().listPosition, before);
  }
  ASSERT_EQ(game.Panels().listPosition, c.position);
  // The requests made while getting to the start position are dropped, leaving those of the step
  // under test.
  Forget();
  game.PageGuildList(c.back);
  EXPECT_EQ(game.Panels().listPosition, c.after);
  EXPECT_EQ(Sends(), c.sends);
  EXPECT_EQ(game.Data().m_bListNewPage, 0);
}
INSTANTIATE_TEST_SUITE_P(Edges, GuildStepTest, ::testing::ValuesIn(kGuildSteps),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameListWindowTest, ClickedLineOpensHallOrGuildMembersElseNamesIntoChat) {
  const std::pair<int32_t, const char*> kinds[] = {{8, "SendHallMemberListRequest 40 0 1"},
                                                   {12, "SendGuildMemberListRequest 40 0 1"}};
  for (const auto& [kind, line] : kinds) {
    Page(kind, 0, 45);
    game.ActOnListEntry(40);
    EXPECT_EQ(Sends(), (std::vector<std::string>{line}));
  }
  Page(0, 0, 45);
  // The click passes an id and no text, so the name has to be known under id 41 before it can be
  // typed into the chat. It arrives with a space after it.
  ASSERT_NE(game.Data().AddName(41, 1, u"Ann", 3), nullptr);
  game.ActOnListEntry(41);
  EXPECT_TRUE(Sends().empty());
  EXPECT_EQ(h.Ui().Typed(946), u"Ann ");  // the chat input
}

struct StoryCase {
  int32_t start;
  int32_t count;
  int32_t back;
  std::vector<std::string> sends;
};
// Going back from 10 does nothing here, where the friend list would go to 0. Otherwise the step is
// the same 22: 30 gives 8, 22 gives 0, and 44 is asked for only when the count is above 44.
const StoryCase kStoryCases[] = {{10, 50, 1, {}}, {30, 50, 1, {"SendStoryQuestRequest 8"}}, {22, 44, 0, {}},
                                 {22, 45, 0, {"SendStoryQuestRequest 44"}}, {22, 50, 1, {"SendStoryQuestRequest 0"}}};
class StoryTest : public ::testing::WithParamInterface<StoryCase>, public GameListWindowTest {};
TEST_P(StoryTest, JournalPagesOnlyWithinItsCount) {
  ASSERT_EQ(DeliverGameMsg(game, StoryQuestPage(static_cast<uint16_t>(GetParam().start), static_cast<uint16_t>(GetParam().count))),
            1);
  Forget();
  game.PageStoryQuests(GetParam().back);
  EXPECT_EQ(Sends(), GetParam().sends);
  EXPECT_EQ(game.Data().m_bListNewPage, 0);
}
INSTANTIATE_TEST_SUITE_P(Edges, StoryTest, ::testing::ValuesIn(kStoryCases));

// Kind 12 is scrolled in the rows already held, and no request goes out. Position 0 + 16 leaves 20
// - 16 = 4 rows to draw; 16 + 16 = 32 is refused and the position stays. Back by 8 gives 8, and
// back by 16 from there stops at 0.
TEST_F(GameListWindowTest, LocalScrollingRedrawsFromTheNewPosition) {
  Page(12, 0, 20);
  for (uint32_t i = 0; i < 20; ++i) Add(100 + i, u"Guild");
  game.PageGuildList(0);
  EXPECT_EQ(game.Panels().listPosition, 16);
  // Rows 17 to 20 drawn: four lines.
  EXPECT_EQ(std::count(ui.Calls().begin(), ui.Calls().end(), std::string("EndLine 1232")), 4);
  game.PageGuildList(0);  // 32 is past the count
  EXPECT_EQ(game.Panels().listPosition, 16);
  game.ScrollListBy8(1);
  EXPECT_EQ(game.Panels().listPosition, 8);
  game.ScrollListBy16(1);
  EXPECT_EQ(game.Panels().listPosition, 0);
  EXPECT_TRUE(Sends().empty());
}

// ---- Filter window ------------------------------------------------------------------------------

// Tab 0 is the "other" tab; tabs 1 to 5 are chat windows 1 to 5, each keeping its own channel.
struct ChatTabCase {
  const char* name;
  uint32_t tab;
  uint32_t word;  // the scene entry's word without a player-data file
  int32_t kept;   // the bit no toggle clears, -1 for none
};
// A window's word starts with its own bit and bit 6: 80 is 64 + 16 (bit 4), 96 is 64 + 32 (bit 5),
// 72 is 64 + 8 (bit 3), 576 is 512 + 64 (bit 9) and 320 is 256 + 64 (bit 8).
const ChatTabCase kChatTabCases[] = {
    {"OtherTabTogglesEveryBit", 0, 0xFFFFFFFFu, -1}, {"Window1KeepsBit4", 1, 80, 4},
    {"Window2KeepsBit5", 2, 96, 5},                  {"Window3KeepsBit3", 3, 72, 3},
    {"Window4KeepsBit9", 4, 576, 9},                 {"Window5KeepsBit8", 5, 320, 8},
};
class ChatTabFilterTest : public ::testing::WithParamInterface<ChatTabCase>, public GameListWindowTest {};
TEST_P(ChatTabFilterTest, EveryRowFlipsItsBitButTheTabsOwnChannel) {
  const ChatTabCase& c = GetParam();
  EnterWorld(game, 1);
  // A reference, so the checks at the end see the word as the toggles left it.
  const uint32_t& word = game.Data().m_ChatFilters[c.tab];
  ASSERT_EQ(word, c.word);
  game.OpenChatFilters(c.tab);
  // Every entry of both pages in turn: bits 0 to 6, then 9 and 8.
  const uint32_t rows[2] = {7, 2};
  for (int32_t rowPage = 0; rowPage < 2; ++rowPage) {
    ui.ClearCalls();
    game.ScrollFilterOptions(rowPage == 0 ? 1 : 0);
    for (uint32_t row = 1; row <= rows[rowPage]; ++row) game.ToggleFilterOption(static_cast<int32_t>(row));
  }
  // The second page's third row has no entry: emptied, and toggling it changes nothing.
  EXPECT_TRUE(std::find(ui.Calls().begin(), ui.Calls().end(), "Clear 785") != ui.Calls().end());
  // Captions are three ids apart from 779, so the third row's is 779 + 2 * 3 = 785, the one found
  // cleared above.
  game.ToggleFilterOption(3);
  // Bits 0 to 6 are 0x7F and bits 8 and 9 are 0x300; bit 7 has no row. For window 1 the result is
  // 0x50 ^ 0x36F = 0x33F: bit 6 is cleared and bit 4 is still set.
  const uint32_t everyEntry = 0x37Fu;
  const uint32_t kept = c.kept < 0 ? 0u : 1u << c.kept;
  EXPECT_EQ(word, c.word ^ (everyEntry & ~kept));
  EXPECT_EQ(word & kept, kept);
}
INSTANTIATE_TEST_SUITE_P(Tabs, ChatTabFilterTest, ::testing::ValuesIn(kChatTabCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each page opens with its boxes drawn: every row's caption and check from the word it edits
// (they were drawn only by a scroll or a click).
TEST_F(GameListWindowTest, OpeningAFilterPageDrawsItsCaptionsAndChecks) {
  EnterWorld(game, 1);
  const struct {
    const char* what;
    // The lambdas capture nothing and so convert to plain function pointers.
    void (*open)(CHXO_Game&);
  } pages[] = {{"chat tab 1", [](CHXO_Game& g) { g.OpenChatFilters(1); }},
               {"game", [](CHXO_Game& g) { g.OpenGameFilters(); }},
               {"friendly", [](CHXO_Game& g) { g.OpenFriendlyFilters(0); }},
               {"name tags", [](CHXO_Game& g) { g.OpenNameTagFilters(); }}};
  for (const auto& page : pages) {
    SCOPED_TRACE(page.what);
    ui.ClearCalls();
    page.open(game);
    const std::vector<std::string>& calls = ui.Calls();
    const auto text = std::find_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("Text 779 ", 0) == 0; });
    EXPECT_NE(text, calls.end());
    EXPECT_NE(std::find_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("Check 780 ", 0) == 0; }), calls.end());
  }
  // The chat tab's word shown: tab 1's channel bit 4 checked on its row.
  ui.ClearCalls();
  game.OpenChatFilters(1);
  // Check boxes also step by three ids from 780, so bit 4 on the fifth row is 780 + 4 * 3 = 792.
  EXPECT_NE(std::find(ui.Calls().begin(), ui.Calls().end(), "Check 792 1"), ui.Calls().end());
}

// The first friendly row edits bit 1, so a word of 2 checks box 780 and leaves 783 clear. Mode 1
// shows the same word inverted, and box 780 turns to 0.
TEST_F(GameListWindowTest, RedrawChecksSetBitsAndInvertsTheFriendlySecondMode) {
  game.OpenFriendlyFilters(0);
  ToggleFiltersTo(game, game.Data().m_dwFriendlyFilters, 1u << 1);
  ui.ClearCalls();
  game.RedrawFilterOptions();
  EXPECT_EQ(ui.Calls()[0], "Text 779 \"T55001\" 0xFFFFFFFF");
  EXPECT_EQ(ui.Calls()[1], "Check 780 1");
  EXPECT_EQ(ui.Calls()[3], "Check 783 0");
  game.OpenFriendlyFilters(1);
  ui.ClearCalls();
  game.RedrawFilterOptions();
  EXPECT_EQ(ui.Calls()[1], "Check 780 0");
}

struct ApplyCase {
  const char* name;
  int32_t kind;
  // Window numbers count from 1, while the game's tabs count from 0; the test subtracts 1 when it
  // opens and shows them.
  int32_t window;
  int32_t active;
  std::vector<std::string> sends;
};
// Chat filters go to the server only for the window on show: window 2 is tab 1 and sends 1, while
// window 3 is edited with window 2 showing and sends nothing.
const ApplyCase kApplyCases[] = {
    {"ActiveChatWindowSends", 0, 2, 2, {"SendChatFilters 1"}},
    {"OtherChatWindowLocal", 0, 3, 2, {}},
    {"GameFilters", 1, 1, 1, {"SendGameFilters"}},
    {"FriendlyFilters", 2, 1, 1, {"SendFriendlyFilters"}},
    {"NameTagsLocal", 3, 1, 1, {}},
};
class ApplyTest : public ::testing::WithParamInterface<ApplyCase>, public GameListWindowTest {};
TEST_P(ApplyTest, SendsTheWordOfItsFilterAndCloses) {
  const ApplyCase& c = GetParam();
  switch (c.kind) {
    case 0: game.OpenChatFilters(static_cast<uint32_t>(c.window - 1)); break;
    case 1: game.OpenGameFilters(); break;
    case 2: game.OpenFriendlyFilters(0); break;
    default: game.OpenNameTagFilters(); break;
  }
  game.RefillChatWindow(c.active - 1);  // the chat tab shown
  // Marked open by hand, so that the 0 expected after applying shows a close.
  ui.open[UIWIN_FILTER] = 1;
  game.ApplyFilterOptions();
  EXPECT_EQ(Sends(), c.sends);
  EXPECT_EQ(ui.open[UIWIN_FILTER], 0);
}
INSTANTIATE_TEST_SUITE_P(Filters, ApplyTest, ::testing::ValuesIn(kApplyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameListWindowTest, RevertRestoresTheSavedWord) {
  ASSERT_EQ(game.Data().m_dwGameFilters, 31u);  // every game message shown
  game.OpenGameFilters();  // keeps the word as it was when the page opened
  // 5 differs from the starting 31, so the value found after the revert must have been put back.
  ToggleFiltersTo(game, game.Data().m_dwGameFilters, 5);
  ui.open[UIWIN_FILTER] = 1;
  game.RevertFilterOptions();
  EXPECT_EQ(game.Data().m_dwGameFilters, 31u);
  EXPECT_EQ(ui.open[UIWIN_FILTER], 0);
  EXPECT_TRUE(Sends().empty());
}

}  // namespace
