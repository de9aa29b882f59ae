// The message of the day with its summary flags through the game's protocol, the tip-of-the-day
// and tutorial windows, the announcement list, the dialog question, the respawn question, the
// awaited quest's title and "debug setitem", on the harness and recording panel and request doubles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "client/game/Game.h"
#include "client/game/GameUIOps.h"
#include "client/protocol/GameProtocol.h"
#include "foundation/FileSystem.h"
#include "platform/sys/Sys.h"
#include "tests/client/harness/PanelDoubles.h"
#include "tests/client/harness/RequestsDouble.h"
#include "tests/client/harness/SceneWorldDouble.h"
#include "tests/client/harness/TextSteps.h"
#include "tests/client/harness/Harness.h"
#include "tests/client/harness/ZoneMessages.h"
#include "tests/client/protocol/ProtocolKit.h"
#include "tools/writers/EntityTableWriter.h"

namespace hx::test {
namespace {

using hx::data::TextTableBytes;
using hx::data::TextTableEntry;

// The panel and UI doubles record each call as text, so the window ids are turned into strings
// once here and spliced into the expected call lines below.
const std::string kInfo = std::to_string(kUiInfo);
const std::string kTutorial = std::to_string(kUiTutorial);
const std::string kTipWindow = std::to_string(UIWIN_PANEL1160);

// The game with its own protocol; texts are "T<id>:<args>", tips come from a written tip table.
class MotdGame : public ::testing::Test {
 protected:
  MotdGame() : MotdGame(true) {}
  // `inWorld` false: the game starts out of the world, for a test that enters a scene.
  explicit MotdGame(bool inWorld) : h(false), services(h.Services()), game(&services, &steps) {
    // The game's constructor already took the address of `steps`, but the steps need a complete
    // game to work on, so the binding can only happen in the constructor body.
    steps.Bind(game);
    // The protocol takes the game's own data, network and clock, so it can only be built once the
    // game exists. The game then owns it through the moved unique_ptr.
    game.SetProtocol(std::make_unique<CHXO_GameProtocol>(game.Data(), *game.Services().net,
                                                         *game.Services().clock, game));
    game.SetRequests(&req);
    game.SetPanelUI(&panel);
    if (inWorld) game.SetInWorld(1);
    // nothing but the scene entry sets the own id; this game enters no scene
    game.Data().m_dwOwnCharId = 1;
    // Id 1 matches the own id set above, so code that looks up the player's own character finds
    // one. RespawnTest later changes the state of this same character.
    game.Data().AddCharacter(1);
    game.EntityTables().SetFileSystem(&files);
  }

  // A tip table holding "tip <id>" for each id.
  void Tips(const std::vector<uint32_t>& ids) {
    // Builds the table in memory, writes it to the harness folder and loads it. Calling this again
    // overwrites tip.bin and loads the new table in place of the old one, which StepToTip relies
    // on.
    std::vector<TextTableEntry> entries;
    for (uint32_t id : ids) entries.push_back({id, {u"tip " + platform::Utf8ToUtf16(std::to_string(id))}});
    h.Folder().Write("tip.bin", TextTableBytes(7620, {0}, entries).Str());
    game.EntityTables().LoadTOTD("tip.bin", 0);
  }
  // Scripts one message as incoming and runs a single frame, in which the protocol reads and
  // handles it. When this returns, its effects can be checked at once.
  void Deliver(uint16_t id, const std::vector<uint8_t>& payload) {
    h.Net().Script({Msg(id, payload)});
    game.UpdateFrame(1);
  }
  // Sends the line down the path of typed chat, slash included. The length passed on counts UTF-16
  // units, not the bytes of `line`.
  void Type(const char* line) {
    const std::u16string text = platform::Utf8ToUtf16(line);
    game.PreprocessChatCommand(text.data(), static_cast<int32_t>(text.size()));
  }
  // Returns the recorded UI calls that begin with `prefix`, in call order; rfind with position 0
  // can match at the start only. A prefix that includes the closing quote of a text pins the whole
  // text: "n1" with its quote does not match "n16".
  std::vector<std::string> UiCalls(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& c : h.Ui().Calls())
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
  }
  std::vector<uint16_t> SentIds() {
    std::vector<uint16_t> ids;
    for (const auto& m : h.Net().Sent()) ids.push_back(m.id);
    return ids;
  }
  // The option word, which the scene entry loads from the player data file; this game enters no
  // scene, so the tests set it by hand.
  uint32_t& Flags() { return game.Data().m_Config.optionFlags; }
  // The tips of `ids` as the game's table; none: the tip file is missing.
  void TipTable(const std::vector<uint32_t>& ids) {
    // The failed load must also drop the table loaded before it. StepToTip has just loaded a full
    // one, and the rows without a table expect none of its tips to appear.
    if (ids.empty())
      game.EntityTables().LoadTOTD("missing-tip.bin", 0);
    else
      Tips(ids);
  }
  // The tip window's Next button pressed from the first tip until `tip` is the current one, over
  // a table that reaches past it; then `ids` become the table.
  void StepToTip(uint32_t tip, const std::vector<uint32_t>& ids) {
    // For tip 4 this makes the ids 0 to 5, so four presses lead from 0 to 4 without coming near
    // the wrap back to 10 that follows the last tip.
    std::vector<uint32_t> steps;
    for (uint32_t id = 0; id <= tip + 1; ++id) steps.push_back(id);
    Tips(steps);
    for (uint32_t i = 0; i < tip; ++i) game.NextTip();
    // A failed ASSERT leaves this helper only, not the test that called it, so the recorded calls
    // and the table then stay as the presses left them.
    ASSERT_EQ(game.m_dwCurrentTip, tip);
    // The presses drew tips into the panel themselves. Dropping those calls leaves the test with
    // just what its own action draws.
    panel.ClearCalls();
    TipTable(ids);
  }
  // Leaving the tutorial: the next character data is to show a tip.
  void LeaveTutorial() {
    // Zero means leaving rather than staying. Besides owing a tip, this sets bit 0x20 in the
    // option word, so a test that needs certain flags has to set them after this call.
    game.CloseTutorialWindow(0);
    ASSERT_TRUE(game.WantsTips());
    panel.ClearCalls();
  }

  // Members are built in this order and destroyed in reverse. The game comes last because it holds
  // pointers to the services, steps, requests, panel and file system above it, which must exist
  // before it and outlive it.
  GameHarness h;
  GameServices services;
  TextSteps steps;
  RecordingRequests req;
  RecordingPanelUI panel;
  CBRG_FileSystem files;
  CHXO_Game game;
};

// ---- The summary line of the message-of-the-day list -----------------------------------------

struct SummaryCase {
  const char* name;
  bool firstScene;
  bool typedInfo;
  int firstShows, secondShows;  // summary lines after the first and the second empty list
};
// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// the type. Failure messages then name the case instead of dumping its bytes. The PrintTo
// functions further down serve the same end.
void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.name; }

// MotdGame already derives from ::testing::Test, so the parameter comes from WithParamInterface.
// TestWithParam would bring in a second Test base.
class MotdSummaryTest : public ::testing::WithParamInterface<SummaryCase>, public MotdGame {
 protected:
  // Starts outside the world because the test body enters the scene itself through LoadScene.
  MotdSummaryTest() : MotdGame(false) {}
};

TEST_P(MotdSummaryTest, AnEmptyListShowsTheRemainingCountOnlyWhenInfoOrTheFirstSceneAsksForIt) {
  const SummaryCase& c = GetParam();
  // The run's first scene entry, and for a later scene a second entry.
  TestSceneWorld world;
  game.SetSceneWorld(&world);
  LoadOneSceneMap(h, game, 5);
  const SceneEntry entry{5, 1, 0x22, 0, 0, 0, 0};
  game.LoadScene(&entry);
  if (!c.firstScene) game.LoadScene(&entry);
  // `world` is a local of this test while the game belongs to the fixture and lives longer, so the
  // pointer is taken back before `world` goes away.
  game.SetSceneWorld(nullptr);
  ASSERT_EQ(game.FrontEnd().sceneId, 5u);
  if (c.typedInfo) Type("/info");
  // An all-zero payload is a list without entries, so the remaining count in the summary is 0 and
  // the line reads "T160:0".
  const std::vector<uint8_t> empty(104, 0);
  h.Ui().ClearCalls();
  Deliver(0xA016, empty);
  EXPECT_EQ(static_cast<int>(UiCalls("AddInfoText \"T160:0\"").size()), c.firstShows);
  EXPECT_EQ(static_cast<int>(UiCalls("ShowInfoWindow 1 1 0").size()), c.firstShows);
  h.Ui().ClearCalls();
  Deliver(0xA016, empty);
  EXPECT_EQ(static_cast<int>(UiCalls("AddInfoText \"T160:0\"").size()), c.secondShows);
}

// The two reasons for the summary differ in how long they last. The first scene alone keeps
// asking, so both lists show it (1, 1). A typed /info is used up by one list (1, 0), and in the
// last row it takes the first-scene reason with it: the second list stays silent although the
// scene is still the first.
INSTANTIATE_TEST_SUITE_P(Flags, MotdSummaryTest,
                         ::testing::ValuesIn(std::vector<SummaryCase>{
                             {"neither", false, false, 0, 0},
                             {"first_scene_every_list", true, false, 1, 1},
                             {"info_once", false, true, 1, 0},
                             {"info_ends_the_first_scene_flag", true, true, 1, 0},
                         }));

TEST_F(MotdGame, TheFirstCharacterDataSkipsOneVersionMessageAndTheNextStartsTheDownload) {
  std::vector<uint8_t> version = PayloadBuilder(12).Put<uint32_t>(0, 5).Put<uint8_t>(4, 2).Bytes();
  EXPECT_FALSE(game.MotdVersionKnown());
  game.MarkMotdToOpen();
  Deliver(0xA030, version);
  EXPECT_TRUE(SentIds().empty());
  EXPECT_FALSE(game.MotdVersionKnown());
  Deliver(0xA030, version);
  ASSERT_EQ(SentIds().size(), 1u);
  EXPECT_EQ(SentIds()[0], 0xA032);  // line 1 asked for
  EXPECT_TRUE(game.MotdVersionKnown());
}

// ---- The cached lines ------------------------------------------------------------------------

struct MotdLinesCase {
  const char* name;
  uint8_t lineCount;
  uint32_t length0, length1;
  std::vector<std::string> expected;
};
void PrintTo(const MotdLinesCase& c, std::ostream* os) { *os << c.name; }

class ShowMotdTest : public ::testing::WithParamInterface<MotdLinesCase>, public MotdGame {};

TEST_P(ShowMotdTest, LinesGoGreenWithTheFirstReplacingThenABlankAndTheWindow) {
  const MotdLinesCase& c = GetParam();
  MotdRecord& record = game.Motd().record;
  for (uint32_t line = 0; line < MotdRecord::kMaxLines; ++line)
    for (uint32_t u = 0; u < MotdRecord::kLineUnits; ++u) record.lines[line][u] = static_cast<char16_t>(u'a' + line);
  record.lineCount = c.lineCount;
  // Lines past the second keep length 1, so a row that reaches them prints a single letter for
  // each.
  for (uint32_t& length : record.lengths) length = 1;
  record.lengths[0] = c.length0;
  record.lengths[1] = c.length1;
  h.Ui().ClearCalls();
  game.ShowMotd();
  // The shortening below gets the text length from where the colour begins. The call's name, a
  // space and the opening quote take 13 characters and the closing quote one more, so a colour
  // found at position 264 means 264 - 14 = 250 units.
  std::vector<std::string> calls = h.Ui().Calls();
  // Long lines are checked by their length only.
  for (std::string& call : calls)
    if (call.size() > 80) call = "AddInfoText <" + std::to_string(call.find(" 0xff00ff00") - 14) + " units>" + call.substr(call.find(" 0xff00ff00"));
  EXPECT_EQ(calls, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Records, ShowMotdTest,
    ::testing::ValuesIn(std::vector<MotdLinesCase>{
        {"two_lines", 2, 1, 2,
         {"AddInfoText \"a\" 0xff00ff00 0 1 1", "AddInfoText \"bb\" 0xff00ff00 0 0 1", "AddInfoText \"  \" 0xffffffff 0 0 1",
          "ShowWindow " + kInfo + " 1"}},
        {"no_lines", 0, 1, 1, {"AddInfoText \"  \" 0xffffffff 0 0 1", "ShowWindow " + kInfo + " 1"}},
        {"empty_first_line", 2, 0, 1,
         {"AddInfoText \"\" 0xff00ff00 0 1 1", "AddInfoText \"b\" 0xff00ff00 0 0 1", "AddInfoText \"  \" 0xffffffff 0 0 1",
          "ShowWindow " + kInfo + " 1"}},
        // A corrupt record: the count and the lengths are cut to the record's room.
        {"count_and_lengths_past_the_record", 255, 100000, 0xFFFFFFFF,
         {"AddInfoText <250 units> 0xff00ff00 0 1 1", "AddInfoText <250 units> 0xff00ff00 0 0 1",
          "AddInfoText \"c\" 0xff00ff00 0 0 1", "AddInfoText \"d\" 0xff00ff00 0 0 1", "AddInfoText \"e\" 0xff00ff00 0 0 1",
          "AddInfoText \"f\" 0xff00ff00 0 0 1", "AddInfoText \"g\" 0xff00ff00 0 0 1", "AddInfoText \"h\" 0xff00ff00 0 0 1",
          "AddInfoText \"i\" 0xff00ff00 0 0 1", "AddInfoText \"j\" 0xff00ff00 0 0 1", "AddInfoText \"  \" 0xffffffff 0 0 1",
          "ShowWindow " + kInfo + " 1"}},
    }));

// ---- Tip of the day --------------------------------------------------------------------------

struct TipCase {
  const char* name;
  // Bit 0x02 switches the tips off and 0x20 says that the first tips were seen. Bit 0x01 plays no
  // part here and must survive: 0x01 becomes 0x21 once the first tips are shown.
  uint32_t flags;
  std::vector<uint32_t> tips;  // ids in the tip table; empty: no table
  uint32_t current;
  std::vector<std::string> panel;  // panel writes; "random" rows compare against the seeded draw
  uint32_t flagsAfter;
  uint32_t currentAfter;
};
void PrintTo(const TipCase& c, std::ostream* os) { *os << c.name; }

class TipOfTheDayTest : public ::testing::WithParamInterface<TipCase>, public MotdGame {};

// The upper end is left out: Range(0, 25) gives 0 to 24, a table whose count is 25.
std::vector<uint32_t> Range(uint32_t from, uint32_t to) {
  std::vector<uint32_t> ids;
  for (uint32_t i = from; i < to; ++i) ids.push_back(i);
  return ids;
}
// The calls that end a full showing of the window. NextTip redraws the text of a window that is
// already open, so its rows pass an empty tail instead.
const std::vector<std::string> kShown = {"Check 2 0", "ScrollToTop 1176", "Show " + kTipWindow + " 1"};
// Builds the panel calls expected for the given tips: one clear, an append and a line end for each
// tip, then the tail. Lines({10}, {}) is just the clear, "tip 10" and its line end.
std::vector<std::string> Lines(std::vector<uint32_t> ids, std::vector<std::string> tail = kShown) {
  std::vector<std::string> out = {"Clear 1176"};
  for (uint32_t id : ids) {
    out.push_back("Append 1176 \"tip " + std::to_string(id) + "\" 0xFFFFFFFF tag -1");
    out.push_back("EndLine 1176");
  }
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

TEST_P(TipOfTheDayTest, ShowsTheFirstTipsOnceThenOneAtRandomUnlessSwitchedOff) {
  const TipCase& c = GetParam();
  // The order of this setup matters. Stepping and leaving the tutorial both change state that the
  // case fixes, so the flags are set after them, and the seed comes right before the call so that
  // its first draw is the one SeededDraw predicts.
  StepToTip(c.current, c.tips);
  LeaveTutorial();
  Flags() = c.flags;
  platform::SeedRand15(77);
  game.ShowTipOfTheDay();
  EXPECT_EQ(panel.Calls(), c.panel);
  EXPECT_EQ(Flags(), c.flagsAfter);
  EXPECT_EQ(game.m_dwCurrentTip, c.currentAfter);
  // Showing nothing leaves the owed tip owing, whether the tips are switched off or missing from
  // the table. A tip that was really shown pays it.
  EXPECT_EQ(game.WantsTips(), c.panel.empty());
}

// Repeats the game's draw from the same seed, which gives an id from 10 to count - 1. For 25 that
// is a remainder of 0 to 14 plus 10, so 10 to 24. The count must be above 10, since 10 would
// divide by zero.
uint32_t SeededDraw(uint32_t count) {
  platform::SeedRand15(77);
  return static_cast<uint32_t>(platform::Rand15()) % (count - 10) + 10;
}

// The first showing walks through ids 0 to 9, passing over missing ones, and leaves the current
// tip at 9 even if none was found. Bit 0x20 is set only if at least one was shown, so a table
// without them leaves the first tips due. Once seen, a count of 11 can only draw 10, while a count
// of 10 or less leaves nothing to draw from and the current tip is tried.
INSTANTIATE_TEST_SUITE_P(
    Tables, TipOfTheDayTest,
    ::testing::ValuesIn(std::vector<TipCase>{
        {"switched_off", 0x02, Range(0, 25), 4, {}, 0x02, 4},
        {"switched_off_after_seen", 0x22, Range(0, 25), 4, {}, 0x22, 4},
        {"first_time_tips_zero_to_nine", 0x01, Range(0, 25), 0, Lines(Range(0, 10)), 0x21, 9},
        {"first_time_skips_missing_tips", 0, {0, 1, 2, 4, 5, 6, 7, 8, 9, 12}, 0, Lines({0, 1, 2, 4, 5, 6, 7, 8, 9}), 0x20, 9},
        {"first_time_without_any", 0, {12, 13}, 0, {}, 0, 9},
        {"first_time_without_a_table", 0, {}, 3, {}, 0, 9},
        {"seen_draws_from_ten_up", 0x20, Range(0, 25), 4, Lines({SeededDraw(25)}), 0x20, SeededDraw(25)},
        {"seen_with_ten_tips_shows_the_current", 0x20, Range(0, 10), 4, Lines({4}), 0x20, 4},
        {"seen_with_eleven_tips_shows_ten", 0x20, Range(0, 11), 4, Lines({10}), 0x20, 10},
        {"seen_missing_tip_shows_nothing", 0x20, {0, 1, 2, 3}, 7, {}, 0x20, 7},
    }));

struct NextTipCase {
  const char* name;
  std::vector<uint32_t> tips;
  uint32_t current;
  uint32_t next;
  std::vector<std::string> panel;
};
void PrintTo(const NextTipCase& c, std::ostream* os) { *os << c.name; }

class NextTipTest : public ::testing::WithParamInterface<NextTipCase>, public MotdGame {};

TEST_P(NextTipTest, StepsToTheNextTipAndAfterTheLastToTen) {
  const NextTipCase& c = GetParam();
  StepToTip(c.current, c.tips);
  game.NextTip();
  EXPECT_EQ(game.m_dwCurrentTip, c.next);
  EXPECT_EQ(panel.Calls(), c.panel);
}

// The count is the largest id plus one, not the number of entries: {0, 10, 12} counts 13, so 10
// steps to 11, which is missing, and the area is merely cleared. From 24 of 25 the next would be
// 25, which is outside the count, so it becomes 10. Without a table the count is 0 and any step
// lands on 10.
INSTANTIATE_TEST_SUITE_P(
    Tables, NextTipTest,
    ::testing::ValuesIn(std::vector<NextTipCase>{
        {"from_24_of_25_to_10", Range(0, 25), 24, 10, Lines({10}, {})},
        {"from_11_to_12", Range(0, 25), 11, 12, Lines({12}, {})},
        {"from_a_first_time_tip", Range(0, 25), 9, 10, Lines({10}, {})},
        {"past_the_count_to_10", Range(0, 25), 40, 10, Lines({10}, {})},
        {"missing_next_tip_empties_the_area", {0, 10, 12}, 10, 11, {"Clear 1176"}},
        {"without_a_table", {}, 3, 10, {"Clear 1176"}},
        // A table naming the largest id: the count saturates, the step goes on to the next id.
        {"largest_id_in_the_table", {10, 11, 0xFFFFFFFFu}, 10, 11, Lines({11}, {})},
    }));

TEST_F(MotdGame, ClosingTheTipWindowTakesTheTipsOffBox) {
  Flags() = 0x21;
  h.Ui().Return("GetCheck", 1);
  game.CloseTipOfTheDay();
  EXPECT_EQ(Flags(), 0x23u);
  // The panel double keeps adding to its list, so this is checked before the second close adds
  // another hide.
  EXPECT_EQ(panel.Calls(), std::vector<std::string>{"Show " + kTipWindow + " 0"});
  h.Ui().Return("GetCheck", 0);
  game.CloseTipOfTheDay();
  // An unticked box clears 0x02 again, so the option follows the box at each close, and the other
  // bits 0x21 stay as they were.
  EXPECT_EQ(Flags(), 0x21u);
  EXPECT_EQ(UiCalls("GetCheck"), (std::vector<std::string>{"GetCheck 1179", "GetCheck 1179"}));
}

// ---- Tutorial ---------------------------------------------------------------------------------

TEST_F(MotdGame, TheTutorialWindowHidesTheTipWindowAndForgetsTheSeenTips) {
  panel.open[UIWIN_PANEL1160] = 1;
  Flags() = 0x21;
  game.SetTutorialPending();
  h.Ui().ClearCalls();
  game.ShowTutorialWindow();
  EXPECT_EQ(panel.Calls(), (std::vector<std::string>{"Show " + kTipWindow + " 0", "Text 1258 \"T2668\" 0xFFFFFFFF"}));
  EXPECT_EQ(h.Ui().Calls(), std::vector<std::string>{"ShowWindow " + kTutorial + " 1"});
  // Losing bit 0x20 makes the tips start over: the next showing lists tips 0 to 9 again instead of
  // drawing one.
  EXPECT_EQ(Flags(), 0x01u);
  EXPECT_FALSE(game.TutorialPending());
}

struct TutorialCloseCase {
  const char* name;
  int32_t stay;
  std::vector<std::string> requests;
  bool tipShown;
  uint32_t flagsAfter;
  bool wantsTips;
};
void PrintTo(const TutorialCloseCase& c, std::ostream* os) { *os << c.name; }

class TutorialCloseTest : public ::testing::WithParamInterface<TutorialCloseCase>, public MotdGame {};

TEST_P(TutorialCloseTest, StayingShowsTheTipsLeavingSendsTheExitAndOwesATip) {
  const TutorialCloseCase& c = GetParam();
  Tips(Range(0, 12));
  Flags() = 0x01;
  h.Ui().ClearCalls();
  CHXO_GameUIOps ops(game);
  ops.CloseTutorialWindow(c.stay);
  EXPECT_EQ(UiCalls("ShowWindow"), std::vector<std::string>{"ShowWindow " + kTutorial + " 0"});
  EXPECT_EQ(req.Calls(), c.requests);
  EXPECT_EQ(panel.open[UIWIN_PANEL1160], c.tipShown ? 1 : 0);
  EXPECT_EQ(Flags(), c.flagsAfter);
  EXPECT_EQ(game.WantsTips(), c.wantsTips);
}

// Both choices end with 0x21 but get there differently. Staying shows the first tips, which sets
// 0x20. Leaving sets it without showing anything and leaves the tip owed.
INSTANTIATE_TEST_SUITE_P(Choices, TutorialCloseTest,
                         ::testing::ValuesIn(std::vector<TutorialCloseCase>{
                             {"stay", 1, {}, true, 0x21, false},
                             {"leave", 0, {"SendExitTutorial"}, false, 0x21, true},
                         }));

// The flags start without 0x20, so the random tip proves that leaving the tutorial set it;
// otherwise tips 0 to 9 would be listed. The panel is not cleared in between, so the comparison
// also shows that leaving draws nothing there.
TEST_F(MotdGame, AfterLeavingTheTutorialTheNextTipIsOneAtRandomAndPaysTheDebt) {
  Tips(Range(0, 25));
  Flags() = 0x01;
  game.CloseTutorialWindow(0);
  ASSERT_TRUE(game.WantsTips());
  platform::SeedRand15(77);
  game.ShowTipOfTheDay();
  EXPECT_EQ(panel.Calls(), Lines({SeededDraw(25)}));
  EXPECT_FALSE(game.WantsTips());
}

// ---- Announcements ----------------------------------------------------------------------------

class AnnouncementsTest : public MotdGame {
 protected:
  // The list prints clock times in the local zone, so the zone is pinned to UTC to make 3723
  // seconds read 01:02:03 on any machine. The old value is copied into a string because setenv may
  // invalidate the pointer from getenv.
  AnnouncementsTest() {
    const char* zone = std::getenv("TZ");
    m_OldZone = zone ? zone : "";
    m_HadZone = zone != nullptr;
    setenv("TZ", "UTC0", 1);
    tzset();
  }
  // Restores the zone for the tests that follow in this process. An unset TZ and an empty one mean
  // different things, hence the separate flag.
  ~AnnouncementsTest() override {
    if (m_HadZone)
      setenv("TZ", m_OldZone.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  // Overwrites the time of the entry just added, which sits at the tail, so the printed time does
  // not depend on when the test runs.
  void Add(const char16_t* text, uint32_t colour, uint32_t time) {
    game.AddAnnouncement(text, static_cast<uint32_t>(std::char_traits<char16_t>::length(text)), colour);
    game.Announcements().Tail()->time = time;
  }
  std::string m_OldZone;
  bool m_HadZone = false;
};

TEST_F(AnnouncementsTest, WithoutAnyAnEmptyLineAndTheWindow) {
  game.ShowAnnouncements();
  EXPECT_EQ(h.Ui().Calls(), (std::vector<std::string>{"AddInfoText \"  \" 0xffffffff 0 0 1", "ShowWindow " + kInfo + " 1"}));
}

TEST_F(AnnouncementsTest, OldestFirstEachWithItsTimeInCyanThenItsTextInItsColour) {
  Add(u"first", 0xFFFFFF00u, 3723);           // 01:02:03
  Add(u"second", 0xFF00FF00u, 86399);         // 23:59:59
  game.ShowAnnouncements();
  EXPECT_EQ(h.Ui().Calls(), (std::vector<std::string>{
                                "AddInfoText \"01:02:03 - \" 0xff7fffff 0 1 0", "AddInfoText \"first\" 0xffffff00 0 0 1",
                                "AddInfoText \"23:59:59 - \" 0xff7fffff 0 0 0", "AddInfoText \"second\" 0xff00ff00 0 0 1",
                                "ShowWindow " + kInfo + " 1"}));
}

TEST_F(AnnouncementsTest, TheSlashCommandListsTheLatestSixteen) {
  // One more than the list shows, with the number doubling as the time in seconds. The oldest, n0
  // at 00:00:00, must drop out, so the first line shown is 00:00:01 and it is the one that
  // replaces the old text.
  for (uint32_t i = 0; i < 17; ++i) {
    const std::u16string text = u"n" + platform::Utf8ToUtf16(std::to_string(i));
    Add(text.c_str(), 0xFFFFFFFFu, i);
  }
  Type("/announce");
  const std::vector<std::string> times = UiCalls("AddInfoText \"00:00:");
  ASSERT_EQ(times.size(), 16u);
  EXPECT_EQ(times.front(), "AddInfoText \"00:00:01 - \" 0xff7fffff 0 1 0");
  EXPECT_EQ(UiCalls("AddInfoText \"n16\"").size(), 1u);
  EXPECT_TRUE(UiCalls("AddInfoText \"n0\"").empty());
}

// ---- The dialog question -----------------------------------------------------------------------

struct QuestionCase {
  const char* name;
  uint32_t teamChallenge;
  uint32_t relation;
  std::vector<std::string> expected;
};
void PrintTo(const QuestionCase& c, std::ostream* os) { *os << c.name; }

class DialogQuestionTest : public ::testing::WithParamInterface<QuestionCase>, public MotdGame {};

TEST_P(DialogQuestionTest, ATeamChallengesItemShowsText1979AndItsDescription) {
  const QuestionCase& c = GetParam();
  // Item 40 has a description and item 41 an empty one. Id 99 in the cases below is in neither
  // row.
  h.Folder().Write("map.bin", hx::data::ItemTableBytes(3, {0}, {{40, 0, 0, 0, 0, {{u"Arena", u"Last one standing"}}, ""},
                                                              {41, 0, 0, 0, 0, {{u"Bare", u""}}, ""}})
                                  .Str());
  game.EntityTables().LoadMap("map.bin", 0);
  CHXO_DialogResponse& pending = game.DialogResponse();
  pending.Reset(7);
  pending.m_bTeamChallenge = c.teamChallenge;
  pending.m_dwRelationId = c.relation;
  h.Ui().ClearCalls();
  CHXO_GameUIOps ops(game);
  ops.ShowDialogQuestion();
  EXPECT_EQ(h.Ui().Calls(), c.expected);
}

// The question needs all of these at once: the team challenge mark, a relation id other than 0, an
// item in the table and a description that is not empty. If one is missing, not even the window
// opens.
INSTANTIATE_TEST_SUITE_P(
    Offers, DialogQuestionTest,
    ::testing::ValuesIn(std::vector<QuestionCase>{
        {"team_challenge_item", 1, 40,
         {"AddInfoText \"T1979\" 0xff00ff00 0 0 1", "AddInfoText \"Last one standing\" 0xffffffff 0 0 1",
          "ShowWindow " + kInfo + " 1"}},
        {"not_a_team_challenge", 0, 40, {}},
        {"no_relation", 1, 0, {}},
        {"item_the_table_lacks", 1, 99, {}},
        {"item_without_description", 1, 41, {}},
    }));

// ---- Respawn ------------------------------------------------------------------------------------

struct RespawnCase {
  const char* name;
  int32_t ownState;
  int32_t confirmed;
  std::vector<std::string> requests;
  std::vector<std::string> ui;
};
void PrintTo(const RespawnCase& c, std::ostream* os) { *os << c.name; }

class RespawnTest : public ::testing::WithParamInterface<RespawnCase>, public MotdGame {};

TEST_P(RespawnTest, OnlyTheDeadRespawnOrHearText784) {
  const RespawnCase& c = GetParam();
  // Entity 1 is the player's own character. The state goes in through a delivered message, and the
  // calls are cleared afterwards so that only those of Respawn are compared.
  DeliverEntityState(game, 1, static_cast<uint8_t>(c.ownState));
  req.ClearCalls();
  h.Ui().ClearCalls();
  CHXO_GameUIOps ops(game);
  ops.Respawn(c.confirmed);
  EXPECT_EQ(req.Calls(), c.requests);
  EXPECT_EQ(h.Ui().Calls(), c.ui);
}

// State 1 is the dead one. Confirming sends the request and prints nothing, while declining sends
// nothing and explains itself with text 784. In the other states either answer is ignored.
INSTANTIATE_TEST_SUITE_P(States, RespawnTest,
                         ::testing::ValuesIn(std::vector<RespawnCase>{
                             {"dead_confirms", 1, 1, {"SendRespawn"}, {}},
                             {"dead_declines", 1, 0, {}, {"AddInfoText \"T784\" 0xffff00ff 0 0 1", "ShowWindow " + kInfo + " 1"}},
                             {"alive_confirms", 0, 1, {}, {}},
                             {"alive_declines", 0, 0, {}, {}},
                             {"seated_confirms", 2, 1, {}, {}},
                         }));

// ---- The awaited quest ----------------------------------------------------------------------------

TEST_F(MotdGame, TheAwaitedQuestsTitleAndKindComeFromItsStoryEntryUntilCleared) {
  // Each entry holds the quest id, the text id of its title and its kind. Quest 7 comes after 8 on
  // purpose of the lookup: it must be found by its id and not by its place.
  const ZoneMessage page = StoryQuestPage(0, 4, {{5, 400, 1}, {6, 401, 1}, {8, 402, 1}, {7, 500, 2}});
  Deliver(page.id, page.payload);
  uint32_t title = 0, kind = 0;
  EXPECT_FALSE(game.PendingQuestTitle(&title, &kind));
  game.SetAwaitedQuest(7);
  ASSERT_TRUE(game.PendingQuestTitle(&title, &kind));
  EXPECT_EQ(title, 500u);
  EXPECT_EQ(kind, 2u);
  game.SetAwaitedQuest(9);
  EXPECT_FALSE(game.PendingQuestTitle(&title, &kind));
  // Quest 5 is on the page and would be found, so the failure that follows can come only from the
  // clearing.
  game.SetAwaitedQuest(5);
  game.ClearPendingQuest();
  EXPECT_FALSE(game.PendingQuestTitle(&title, &kind));
}

TEST_F(MotdGame, AQuestTextOfType241IsHeadedOnceByTheAwaitedQuestsTitle) {
  const ZoneMessage page = StoryQuestPage(0, 1, {{7, 500, 3}});
  Deliver(page.id, page.payload);
  game.SetAwaitedQuest(7);
  // A text without arguments (0x800D): text id, then the type.
  const std::vector<uint8_t> text = PayloadBuilder(4).Put<uint16_t>(0, 900).Put<uint8_t>(2, 241).Bytes();
  Deliver(0x800D, text);
  EXPECT_EQ(UiCalls("AddInfoText \"T500\" 0xffff0000").size(), 1u);
  EXPECT_EQ(UiCalls("AddInfoText \"T900\"").size(), 1u);
  h.Ui().ClearCalls();
  // The same text again prints without the title: the first one used up the awaited quest's
  // heading.
  Deliver(0x800D, text);
  EXPECT_TRUE(UiCalls("AddInfoText \"T500\"").empty());
  EXPECT_EQ(UiCalls("AddInfoText \"T900\"").size(), 1u);
}

// ---- "debug setitem" --------------------------------------------------------------------------------

struct SetItemCase {
  const char* line;
  std::vector<std::string> expected;  // info lines, replies and windows
};
void PrintTo(const SetItemCase& c, std::ostream* os) { *os << c.line; }

class DebugSetItemTest : public ::testing::WithParamInterface<SetItemCase>, public MotdGame {};

TEST_P(DebugSetItemTest, OpensTheInformationWindowOnlyForASetThatAddedLines) {
  // Set 5 has an entry with id 0 between two real ones, and set 6 has nothing but such an entry.
  // This separates skipping an empty entry from stopping at it.
  h.Folder().Write("setitem.bin", hx::data::SetTableBytes({{5, {{300, 1, 2, 0}, {0, 0, 0, 0}, {301, 3, 4, 0}}},
                                                            {6, {{0, 9, 9, 0}}}})
                                      .Str());
  game.EntityTables().LoadSetItem("setitem.bin");
  h.Ui().ClearCalls();
  Type(GetParam().line);
  std::vector<std::string> seen;
  for (const std::string& c : h.Ui().Calls())
    if (c.rfind("AddInfoText", 0) == 0 || c.rfind("AddSystemMsg", 0) == 0 || c.rfind("ShowWindow", 0) == 0 ||
        c.rfind("ShowInfoWindow", 0) == 0)
      seen.push_back(c);
  EXPECT_EQ(seen, GetParam().expected);
}

const std::string kNoSet = "AddSystemMsg \"Error:: Cannot find or invalid set\" 0xffff00ff 1";
// An entry's first number is the text id and the next two its arguments, so {300, 1, 2, 0} prints
// as "T300:1:2". Set 6 exists but adds no line, so it gets the same reply as an unknown number, 0
// or a word, and no window opens.
INSTANTIATE_TEST_SUITE_P(Lines, DebugSetItemTest,
                         ::testing::ValuesIn(std::vector<SetItemCase>{
                             {"/debug setitem 5",
                              {"AddInfoText \"T300:1:2\" 0xffffffff 0 0 1", "AddInfoText \"T301:3:4\" 0xffffffff 0 0 1",
                               "ShowInfoWindow 1 1 0"}},
                             {"/debug setitem 6", {kNoSet}},
                             {"/debug setitem 77", {kNoSet}},
                             {"/debug setitem 0", {kNoSet}},
                             {"/debug setitem x", {kNoSet}},
                         }));

}  // namespace
}  // namespace hx::test
