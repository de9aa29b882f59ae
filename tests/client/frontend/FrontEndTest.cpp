// Front-end messages on the harness: world list, character list, the error answers per network
// state, the in-use repeats, the OK to play and the way back to the main menu.
#include <cstring>

#include "client/ui/UIEvent.h"
#include "platform/sys/Sys.h"
#include "tests/client/harness/FrontEndDoubles.h"
#include "tests/client/harness/PanelDoubles.h"
#include "tools/writers/CharWriters.h"

namespace {

using hx::test::FrontEndTest;

// Builds a character-list payload whose count byte is given apart from the entries really filled
// in, so a case can claim more characters than it carries. names may be at most 3, the length of
// kNames. Entry i gets level 10 + i, so Ann is level 10, the number that the "T3:10" check looks
// for.
std::vector<uint8_t> CharList(uint8_t count, uint8_t most, int names) {
  std::vector<hx::data::CharListEntry> entries(static_cast<size_t>(names));
  const char16_t* const kNames[3] = {u"Ann", u"Bob", u"Cyd"};
  for (int i = 0; i < names; ++i) {
    entries[i].name = kNames[i];
    entries[i].level = static_cast<uint16_t>(10 + i);
  }
  return hx::data::CharListPayload(entries, most, count);
}

// The list is cut at 40 worlds, and the lobby's cursor at 40 shows that the last five are not even
// read. Paging moves one world at a time, 0 forwards and 1 backwards, and stops at index 39, that
// of the last kept world, although 50 calls are made.
TEST_F(FrontEndTest, FortyFiveWorldsKeepFortyAndPagingStopsAtTheLast) {
  for (int i = 0; i < 45; ++i) lobby.AddWorld("W" + std::to_string(i), "10.0.0." + std::to_string(i), 3);
  game.LoginTimer().Start(5000);
  Deliver(MSG_NET_WORLD_LIST);
  EXPECT_FALSE(game.LoginTimer().IsActive());
  EXPECT_EQ(game.FrontEnd().worldCount, 40);
  EXPECT_EQ(lobby.cursor, 40u);
  for (int i = 0; i < 50; ++i) game.PageWorldList(0);
  EXPECT_EQ(game.FrontEnd().firstWorld, 39);
  game.PageWorldList(1);
  EXPECT_EQ(game.FrontEnd().firstWorld, 38);
  frontUi.ClearCalls();
  // Rows count from 1, so with world 38 first, row 2 is 38 + 2 - 1 = 39 and row 3 would be 40, one
  // past the last index. The row below the chosen one has no world, so its text is cleared.
  game.SelectWorldRow(2);  // world 39
  EXPECT_EQ(game.FrontEnd().selectedWorld, 39);
  EXPECT_TRUE(Has(frontUi.Calls(), "Text 32 \"W39\" ffff0000"));
  EXPECT_TRUE(Has(frontUi.Calls(), "Text 34 clear"));
  game.SelectWorldRow(3);  // beyond the list: no change
  EXPECT_EQ(game.FrontEnd().selectedWorld, 39);
}

TEST_F(FrontEndTest, PagingAnEmptyWorldListDoesNothing) {
  Deliver(MSG_NET_WORLD_LIST);
  game.PageWorldList(0);
  game.PageWorldList(1);
  EXPECT_EQ(game.FrontEnd().firstWorld, 0);
}

TEST_F(FrontEndTest, LoadValuesShowTheirTextsAndColoursAndPlainStatusShowsTheNumber) {
  // The top bit marks a load value held in the low bits; without it the status is shown as a plain
  // number. The loads sit on both sides of each limit: 20 gives T957, 21 and 90 give T958, 91
  // gives T959, and the bare 3 appears as "3".
  for (uint16_t status : {0x8000 | 20, 0x8000 | 21, 0x8000 | 90, 0x8000 | 91, 3}) lobby.AddWorld("W", "1.1.1.1", status);
  Deliver(MSG_NET_WORLD_LIST);
  const auto& c = frontUi.Calls();
  EXPECT_TRUE(Has(c, "Text 31 \"T957\" ff00ff00"));
  EXPECT_TRUE(Has(c, "Text 33 \"T958\" ffff7f3f"));
  EXPECT_TRUE(Has(c, "Text 35 \"T958\" ffff7f3f"));
  EXPECT_TRUE(Has(c, "Text 37 \"T959\" ffff7f7f"));
  EXPECT_TRUE(Has(c, "Text 41 \"3\" ffffffff"));
  EXPECT_TRUE(Has(c, "Text 39 clear"));
}

// One delivered list and what the page should hold afterwards. rows counts the new-character row
// as well as the characters; newRow is that row's zero-based index, or -1 for none. For a refused
// list the test returns early, so rows and newRow are not looked at.
struct ListCase {
  const char* name;
  std::vector<uint8_t> payload;
  int32_t rows;
  int32_t newRow;
  bool refused;
};
class CharListTest : public ::testing::WithParamInterface<ListCase>, public FrontEndTest {};
TEST_P(CharListTest, RowsFollowTheCountAndTheAccountsLargestNumber) {
  const ListCase& c = GetParam();
  h.Ui().SetScreenId(SCREEN_CHAR_SELECT);
  Deliver(MSG_CHAR_LIST, c.payload);
  if (c.refused) {
    EXPECT_TRUE(Has(frontUi.Calls(), "Box 71 1"));
    EXPECT_TRUE(Has(frontUi.Calls(), "Screen 0x1000"));
    EXPECT_TRUE(Has(lobby.Calls(), "Logout"));
    return;
  }
  EXPECT_EQ(game.FrontEnd().rowCount, c.rows);
  EXPECT_EQ(game.FrontEnd().newCharRow, c.newRow);
  EXPECT_TRUE(Has(frontUi.Calls(), "Text 62 \"Ann\" ffff0000"));
  EXPECT_TRUE(Has(frontUi.Calls(), "Text 81 \"T3:10\" ffffffff"));
  if (c.newRow >= 0) {
    EXPECT_TRUE(Has(frontUi.Calls(), "Text " + std::to_string(65 + c.newRow) + " \"T99\" ffffffff"));
    frontUi.ClearCalls();
    previews.ClearCalls();
    // ShowCharSlot counts from 1 while newCharRow counts from 0, hence the + 1. The row has no
    // character behind it, so the level text is emptied and no preview model is touched.
    game.ShowCharSlot(c.newRow + 1);
    EXPECT_TRUE(Has(frontUi.Calls(), "Text 81 clear"));
    EXPECT_TRUE(previews.Calls().empty());
  }
}
// The new-character row exists only while the characters are fewer than the account's largest
// number: 2 of 3 gives 2 + 1 = 3 rows with the new one at index 2, and 3 of 3 gives no extra row.
// A count of 7 is cut to 3, and as 3 is below 8 the extra row follows at index 3.
INSTANTIATE_TEST_SUITE_P(Cases, CharListTest,
                         ::testing::Values(ListCase{"TwoOfThree", CharList(2, 3, 2), 3, 2, false},
                                           ListCase{"ThreeOfThree", CharList(3, 3, 3), 3, -1, false},
                                           ListCase{"CountSevenIsCutToThree", CharList(7, 8, 3), 4, 3, false},
                                           ListCase{"WrongSize", std::vector<uint8_t>(295, 1), 0, -1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Playing the selected row of the character list (OK on the selection page): a character of the
// list enters the world with its slot + 1 (text 60, or on failure the log-out, the title and text
// 75); the new-character row asks the server for its creation.
struct PlayRowCase {
  const char* name;
  int32_t slot;          // 1-based, as the list's rows are chosen
  int enterResult;
  const char* box;       // the box shown last ("" none)
  bool title;
  // An empty list also tells the test that EnterWorld must have been called; a message expected
  // here means that it must not.
  std::vector<hx::test::SentMessage> sent;
};
class PlayRowTest : public ::testing::WithParamInterface<PlayRowCase>, public FrontEndTest {};
TEST_P(PlayRowTest, OkOnTheSelectionPagePlaysTheSelectedRow) {
  const PlayRowCase& c = GetParam();
  h.Ui().SetScreenId(SCREEN_CHAR_SELECT);
  Deliver(MSG_CHAR_LIST, CharList(2, 3, 2));
  game.ShowCharSlot(c.slot);
  lobby.Return("EnterWorld", c.enterResult);
  // The records are emptied after the slot is shown, so only what the OK does is checked. The
  // EnterWorld result is scripted before this and needed after it, so ClearCalls must leave
  // scripted results alone.
  lobby.ClearCalls();
  frontUi.ClearCalls();
  h.Net().ClearSent();
  game.ConfirmCharScreenPage(1);
  EXPECT_EQ(Has(lobby.Calls(), "EnterWorld " + std::to_string(c.slot)), c.sent.empty());
  // Only the last box is compared, so a box put up earlier by the same OK does not matter.
  // Matching at position 0 keeps "HideBox" and "MenuBox" calls out.
  const std::vector<std::string> boxes = [&] {
    std::vector<std::string> b;
    for (const std::string& call : frontUi.Calls())
      if (call.rfind("Box ", 0) == 0) b.push_back(call);
    return b;
  }();
  EXPECT_EQ(boxes.empty() ? std::string() : boxes.back(), std::string(c.box));
  EXPECT_EQ(Has(frontUi.Calls(), "Screen 0x1000"), c.title);
  EXPECT_EQ(Has(lobby.Calls(), "Logout"), c.title);
  EXPECT_EQ(h.Net().Sent(), c.sent);
}
INSTANTIATE_TEST_SUITE_P(
    Rows, PlayRowTest,
    ::testing::Values(PlayRowCase{"ACharacterEntersTheWorld", 2, 0, "Box 60 0", false, {}},
                      PlayRowCase{"AFailedEntryLogsOutToTheTitle", 1, -1, "Box 75 1", true, {}},
                      PlayRowCase{"TheNewCharacterRowAsksForItsCreation", 3, 0, "", false,
                                  {hx::test::SentMessage{MSG_SELECT_CHAR, 2, {3, 0}, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Error answers ---------------------------------------------------------------------------

struct ErrorCase {
  const char* name;
  uint16_t id;
  int32_t state;
  uint32_t screen;
  std::vector<std::string> front;  // front-end interface calls in order
  int disconnects;
};
class ErrorAnswerTest : public ::testing::WithParamInterface<ErrorCase>, public FrontEndTest {};
TEST_P(ErrorAnswerTest, EachAnswerStopsTheTimeOutAndLeadsWhereItShould) {
  const ErrorCase& c = GetParam();
  h.Net().SetState(c.state);
  h.Ui().SetScreenId(c.screen);
  game.LoginTimer().Start(5000);
  // The first two log-in attempts that an answer sets off fail, so a disconnection on the log-in
  // screen ends at the title with text 56 here. The retry that succeeds has its own test below.
  lobby.Return("Login", -1);
  lobby.Return("Login", -1);
  Deliver(c.id);
  EXPECT_FALSE(game.LoginTimer().IsActive());
  EXPECT_EQ(frontUi.Calls(), c.front);
  EXPECT_EQ(h.Net().DisconnectCalls(), c.disconnects);
}
const std::vector<std::string> kTitle(const std::string& box) { return {"Screen 0x1000", box}; }
// A general failure depends on the network state: authorized or in the lobby it goes to screen
// 0x1002 with text 154, running it goes to the title with text 153, and playing it leaves the
// interface alone; none of these disconnects. Zone fail and zone unavailable share text 790, but
// only the first leaves the screen and disconnects.
INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorAnswerTest,
    ::testing::Values(
        ErrorCase{"CommsError", MSG_NET_COMMS_FAILED_ID, STAT_LOBBY, SCREEN_WORLD_LIST, kTitle("Box 68 1"), 1},
        ErrorCase{"ZoneConnect", MSG_NET_ZONE_CONNECT_FAILED, STAT_LOBBY, SCREEN_WORLD_LIST, kTitle("Box 68 1"), 1},
        ErrorCase{"ZoneFail", MSG_NET_ZONE_FAIL, STAT_LOBBY, SCREEN_CHAR_SELECT, kTitle("Box 790 1"), 1},
        ErrorCase{"ZoneUnavailable", MSG_NET_ZONE_UNAVAILABLE, STAT_LOBBY, SCREEN_CHAR_SELECT, {"Box 790 1"}, 0},
        ErrorCase{"Disabled", MSG_NET_DISABLED, STAT_AUTHORIZING, SCREEN_LOGIN, kTitle("Box 872 1"), 1},
        ErrorCase{"Billing", MSG_NET_BILLING_ISSUE, STAT_AUTHORIZING, SCREEN_LOGIN, kTitle("Box 953 1"), 1},
        ErrorCase{"NoCredit", MSG_NET_NO_CREDIT, STAT_AUTHORIZING, SCREEN_LOGIN, kTitle("Box 954 1"), 1},
        ErrorCase{"CharDisabled", MSG_NET_CHAR_DISABLED, STAT_LOBBY, SCREEN_CHAR_SELECT, kTitle("Box 298 1"), 1},
        ErrorCase{"GeneralAuthorized", MSG_NET_GENERAL_FAILURE, STAT_AUTHORIZED, SCREEN_WORLD_LIST,
                  {"Screen 0x1002", "Box 154 1"}, 0},
        ErrorCase{"GeneralLobby", MSG_NET_GENERAL_FAILURE, STAT_LOBBY, SCREEN_CHAR_SELECT,
                  {"Screen 0x1002", "Box 154 1"}, 0},
        ErrorCase{"GeneralRunning", MSG_NET_GENERAL_FAILURE, STAT_RUNNING, SCREEN_LOGIN, kTitle("Box 153 1"), 0},
        ErrorCase{"GeneralPlaying", MSG_NET_GENERAL_FAILURE, STAT_PLAYING, SCREEN_CHAR_SELECT, {}, 0},
        ErrorCase{"DisconnectedOnLoginRetries", MSG_NET_DISCONNECTED, STAT_AUTHORIZING, SCREEN_LOGIN,
                  kTitle("Box 56 1"), 1},
        ErrorCase{"DisconnectedElsewhere", MSG_NET_DISCONNECTED, STAT_LOBBY, SCREEN_WORLD_LIST, kTitle("Box 56 1"),
                  1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrontEndTest, ADisconnectionOnTheLoginScreenRetriesWithTheNextServer) {
  lobby.Return("Login", 0);
  ASSERT_EQ(game.Login("demo", "secret"), 0);
  h.Ui().SetScreenId(SCREEN_LOGIN);
  frontUi.ClearCalls();
  lobby.ClearCalls();
  lobby.Return("Login", 0);
  Deliver(MSG_NET_DISCONNECTED);
  EXPECT_EQ(frontUi.Calls(), (std::vector<std::string>{"Box 141 0"}));
  // The first 18 characters, "Login login2 demo ", are fixed here and the rest is copied from the
  // recorded call itself, so the check covers the server and the account name but not what follows
  // them.
  EXPECT_TRUE(Has(lobby.Calls(), "Login login2 demo " + std::string(lobby.Calls().back()).substr(18)));
  EXPECT_TRUE(game.LoginTimer().IsActive());

  // A time-out elsewhere is the same with text 57.
  h.Ui().SetScreenId(SCREEN_WORLD_LIST);
  frontUi.ClearCalls();
  game.OnMenuTimeoutNow();
  EXPECT_EQ(frontUi.Calls(), (std::vector<std::string>{"Screen 0x1000", "Box 57 1"}));
}

TEST_F(FrontEndTest, FiveInUseAnswersAreRepeatedAfterThirtySecondsThenText871) {
  // Production steps: the update repeats the log-in when the time-out expires on the log-in
  // screen with the main-menu box shown.
  CHXO_Game own(&services);
  own.SetFrontEndServices(&lobby, &frontUi, &previews);
  // With a single log-in host the repeats can only go to login1 again, so the expected call is the
  // same in each round.
  own.SetHostLists({Name("login1")}, {});
  lobby.Return("Login", 0);
  ASSERT_EQ(own.Login("demo", "secret"), 0);
  h.Ui().SetScreenId(SCREEN_LOGIN);
  for (int answer = 1; answer <= 5; ++answer) {
    frontUi.ClearCalls();
    MsgHeader m;
    m.id = MSG_NET_IN_USE;
    m.length = 0;
    own.OnMenuMessageNow(m);
    EXPECT_EQ(frontUi.Calls(), (std::vector<std::string>{"HideBox", "MenuBox 60 1"}));
    EXPECT_EQ(own.FrontEnd().retryCount, static_cast<uint32_t>(answer));
    lobby.ClearCalls();
    // 29999 ms is just short of the time-out and must cause no lobby call; 2 more make 30001, just
    // past thirty seconds, and the next update logs in once.
    h.Clock().Advance(29999);
    own.Update(1);
    EXPECT_TRUE(lobby.Calls().empty());
    h.Clock().Advance(2);
    h.Ui().Return("IsWindowOpen", 1);
    lobby.Return("Login", 0);
    own.Update(1);
    ASSERT_EQ(lobby.Calls().size(), 1u) << answer;
    EXPECT_EQ(lobby.Calls()[0].rfind("Login login1 demo ", 0), 0u);
  }
  frontUi.ClearCalls();
  MsgHeader m;
  m.id = MSG_NET_IN_USE;
  m.length = 0;
  own.OnMenuMessageNow(m);
  EXPECT_EQ(frontUi.Calls(), (std::vector<std::string>{"HideMenuBox", "Screen 0x1000", "Box 871 1"}));
  // Logging in again by hand starts the count afresh.
  lobby.Return("Login", 0);
  // The count survives the repeats made by Update, which is how it could climb to 5, but a call to
  // Login from outside sets it back to 0.
  own.Login("demo", "secret");
  EXPECT_EQ(own.FrontEnd().retryCount, 0u);
}

// ---- OK to play, load and return ------------------------------------------------------------

struct ZoneCase {
  size_t length;
  bool accepted;
};
class ZoneOkTest : public ::testing::WithParamInterface<ZoneCase>, public FrontEndTest {};
TEST_P(ZoneOkTest, AtLeastTwentyEightBytesAreTakenShorterAreDropped) {
  std::vector<uint8_t> p = hx::data::ZoneEntryPayload(5, 1001, 0x23, 1, 2, 3, 0.5f);
  // resize cuts the payload or fills it up with zero bytes, so only the length differs between the
  // cases. 27 and 28 sit on the two sides of the limit, and 32 shows that a longer message is
  // still taken.
  p.resize(GetParam().length);
  Deliver(MSG_NET_ZONE_OK, p);
  EXPECT_EQ(game.EventQueue().Count(), GetParam().accepted ? 1u : 0u);
  EXPECT_EQ(game.FrontEnd().inputReady, GetParam().accepted ? 0 : 1);
  if (GetParam().accepted) {
    EXPECT_EQ(game.FrontEnd().sceneEntry.sceneId, 5u);
    EXPECT_EQ(game.FrontEnd().sceneEntry.characterId, 1001u);
  }
}
INSTANTIATE_TEST_SUITE_P(Cases, ZoneOkTest,
                         ::testing::Values(ZoneCase{28, true}, ZoneCase{32, true}, ZoneCase{27, false},
                                           ZoneCase{0, false}));

TEST_F(FrontEndTest, ReturningFromTheWorldLogsOutAndBringsTheTitleAndMusicBack) {
  game.SetInWorld(1);
  game.ReturnToMainMenuNow(0);
  EXPECT_EQ(game.m_bInWorld, 0);
  EXPECT_TRUE(Has(lobby.Calls(), "Logout"));
  EXPECT_TRUE(Has(lobby.Calls(), "Start"));
  EXPECT_TRUE(Has(h.Ui().Calls(), "ResetMainMenuUI"));
  EXPECT_TRUE(Has(steps.Calls(), "LoadUIProject uimenu800.prj 4096"));
  EXPECT_EQ(game.EventQueue().Count(), 1u);
  // Outside the world only the pending state is cleared.
  lobby.ClearCalls();
  // The first call already set the in-world flag to 0, so this one takes the path outside the
  // world, with no log-out and no new start of the lobby.
  game.ReturnToMainMenuNow(0);
  EXPECT_TRUE(lobby.Calls().empty());
}

TEST_F(FrontEndTest, ReturningEmptiesTheAnnouncementAndCooldownListsAndResetsTheProtocolInOrOutOfTheWorld) {
  auto protocol = std::make_unique<hx::test::RecordingProtocol>();
  // The reference is taken before the pointer is moved into the game. Moving a unique_ptr does not
  // move the object, so seen stays valid for as long as the game keeps this protocol.
  hx::test::RecordingProtocol& seen = *protocol;
  game.SetProtocol(std::move(protocol));
  for (int32_t inWorld : {1, 0}) {
    seen.ClearCalls();
    game.SetInWorld(inWorld);
    // Both lists are filled again in each round because the round before emptied them; otherwise
    // the out-of-world round would pass whatever the return does.
    game.Cooldowns().Apply(7, 2, 30, 0);
    ASSERT_NE(game.Announcements().InsertBeforeCursor(), nullptr);
    game.ReturnToMainMenuNow(0);
    EXPECT_EQ(game.Cooldowns().Count(), 0u) << inWorld;
    EXPECT_EQ(game.Announcements().Count(), 0u) << inWorld;
    EXPECT_TRUE(Has(seen.Calls(), "ResetForMainMenu")) << inWorld;
  }
}

}  // namespace
