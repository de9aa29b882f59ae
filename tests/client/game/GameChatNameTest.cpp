// Chat-name prefixes, compass sectors, emote texts, the message log, teleport and the party
// list switch.
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "tests/client/harness/FrontEndDoubles.h"

namespace {

using hx::test::GameHarness;
using hx::test::RecordingSteps;

// Checks the game's chat, heading, emote, compass, blink and music rules as tables of inputs and
// expected results, then its message log, party list switch, clock and health warning on a game
// built over a harness. The table tests call static functions of CHXO_Game and so need no game
// object. The others share a fixture whose harness records interface calls as text lines; a test
// acts on the game and then searches or compares those lines. The record grows with each call, so
// tests that compare it exactly clear it between steps.
struct PrefixCase {
  const char* name;
  uint32_t type, status, level, language, capacity;
  std::u16string expected;
};
class ChatPrefixTest : public ::testing::TestWithParam<PrefixCase> {};
TEST_P(ChatPrefixTest, PrefixHoldsStarNameStatusAndColonWithinTheCapacity) {
  const PrefixCase& c = GetParam();
  char16_t out[80];
  // The buffer is longer than the largest capacity in the table (64), so the unit just past the
  // capacity can be read, and the filler there shows up an overrun.
  std::fill(std::begin(out), std::end(out), u'#');
  const int32_t n =
      CHXO_Game::FormatChatPrefix(u"Bob", 3, c.type, c.status, c.level, u"Guard", 5, c.language, out, c.capacity);
  EXPECT_EQ(std::u16string(out, static_cast<size_t>(n)), c.expected);
  EXPECT_LE(static_cast<uint32_t>(n), c.capacity);
  EXPECT_EQ(out[c.capacity], u'#');  // nothing written past the capacity
}
// Types 16 and 512 put a star before a level above 1500: 1500 gives none, 1501 does. Type 256
// shows the status without a star, and type 1 shows neither. Status 3 appears as two letters for
// languages 0 and 3 and whole for language 1. A capacity of 4 cuts the first row's text to "*Bob".
INSTANTIATE_TEST_SUITE_P(
    Cases, ChatPrefixTest,
    ::testing::Values(PrefixCase{"TellHighLevelStatusLanguage0", 16, 3, 1600, 0, 64, u"*Bob(Gu): "},
                      PrefixCase{"TellLevel1500NoStar", 16, 0, 1500, 0, 64, u"Bob: "},
                      PrefixCase{"Type512Level1501Star", 512, 0, 1501, 0, 64, u"*Bob: "},
                      PrefixCase{"Type256NoStarButStatus", 256, 3, 2000, 0, 64, u"Bob(Gu): "},
                      PrefixCase{"Language1WholeStatus", 16, 3, 10, 1, 64, u"Bob(Guard): "},
                      PrefixCase{"Language3CutStatus", 16, 3, 10, 3, 64, u"Bob(Gu): "},
                      PrefixCase{"StatusFiveNotShown", 16, 5, 10, 0, 64, u"Bob: "},
                      PrefixCase{"SayTypeNoStatus", 1, 3, 2000, 0, 64, u"Bob: "},
                      PrefixCase{"CapacityCutsTheLine", 16, 3, 1600, 0, 4, u"*Bob"},
                      PrefixCase{"CapacityOneUnit", 16, 0, 1600, 0, 1, u"*"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both refusals return 0, not an error code. This plain TEST can share the fixture's name because
// the table's tests are registered under Cases/ChatPrefixTest.
TEST(ChatPrefixTest, ZeroCapacityOrNoBufferWritesNothing) {
  EXPECT_EQ(CHXO_Game::FormatChatPrefix(u"Bob", 3, 16, 3, 1600, u"Guard", 5, 0, nullptr, 64), 0);
  char16_t one = u'#';
  EXPECT_EQ(CHXO_Game::FormatChatPrefix(u"Bob", 3, 16, 3, 1600, u"Guard", 5, 0, &one, 0), 0);
  EXPECT_EQ(one, u'#');
}

struct SectorCase {
  float degrees;
  uint32_t text;
};
class HeadingSectorTest : public ::testing::TestWithParam<SectorCase> {};
TEST_P(HeadingSectorTest, HeadingGivesItsCompassSectorText) {
  EXPECT_EQ(CHXO_Game::HeadingSectorText(GetParam().degrees), GetParam().text);
}
// Sectors are 45 degrees wide, and an exact edge goes to the sector centred on 45, 135, 225 or
// 315. So 22.5 and 67.5 both give 118, while 22.4 and 337.6 give 114 on either side of zero.
INSTANTIATE_TEST_SUITE_P(Cases, HeadingSectorTest,
                         ::testing::Values(SectorCase{0.0f, 114}, SectorCase{22.4f, 114}, SectorCase{22.5f, 118},
                                           SectorCase{67.5f, 118}, SectorCase{90.0f, 117}, SectorCase{112.5f, 119},
                                           SectorCase{157.5f, 119}, SectorCase{180.0f, 115}, SectorCase{202.5f, 121},
                                           SectorCase{247.5f, 121}, SectorCase{270.0f, 116}, SectorCase{292.5f, 120},
                                           SectorCase{337.5f, 120}, SectorCase{337.6f, 114}));

struct EmoteCase {
  uint32_t code;
  bool ownActor, hasTarget, ownTarget;
  uint32_t text;
};
class EmoteTextTest : public ::testing::TestWithParam<EmoteCase> {};
TEST_P(EmoteTextTest, CodeAndActorsPickTheText) {
  const EmoteCase& c = GetParam();
  EXPECT_EQ(CHXO_Game::EmoteText(c.code, c.ownActor, c.hasTarget, c.ownTarget), c.text);
}
// Code 26 runs through the actors: the own actor without a target 2044, the own actor on another
// 2045, another on the own character 2046, another on someone else 2047. Another actor without a
// target gives 0 for code 26 but 2169 for code 47, so that case depends on the code.
INSTANTIATE_TEST_SUITE_P(Cases, EmoteTextTest,
                         ::testing::Values(EmoteCase{26, true, false, false, 2044}, EmoteCase{26, true, true, false, 2045},
                                           EmoteCase{26, false, true, true, 2046}, EmoteCase{26, false, true, false, 2047},
                                           EmoteCase{26, false, false, false, 0}, EmoteCase{48, true, true, false, 2171},
                                           EmoteCase{30, true, true, false, 2088}, EmoteCase{30, false, true, true, 2089},
                                           EmoteCase{47, false, false, false, 2169}, EmoteCase{25, true, false, false, 0},
                                           EmoteCase{49, false, true, true, 0}));

class GameChatNameTest : public ::testing::Test {
 protected:
  GameChatNameTest() : services(hx::test::WriteSettings(h, 800)), game(&services, &steps) {}
  // A file that cannot be opened reads as an empty string: a check for a present line then fails,
  // but a check for an absent one would pass by itself.
  std::string ReadLog(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Declaration order matters: the services are built from the harness, and the game is given
  // pointers to the services and steps, so these must exist before it and outlive it.
  GameHarness h;
  RecordingSteps steps;
  GameServices services;
  CHXO_Game game;
};

TEST_F(GameChatNameTest, UnknownSenderAsksForTheNameAndAKnownOneIsFormatted) {
  char16_t out[CHXO_Game::kChatPrefixCapacity + 1] = {};
  EXPECT_EQ(game.FormatChatName(7, out, 16, 0, 10), -1);
  // The sender id that gave -1 succeeds once its name is in the game's data. A second -1 would
  // become a huge length in the cast below.
  game.Data().AddName(7, 1, u"Bob", 3);
  const int32_t n = game.FormatChatName(7, out, 16, 0, 1600);
  EXPECT_EQ(std::u16string(out, static_cast<size_t>(n)), u"*Bob: ");
}

TEST_F(GameChatNameTest, MessageLogStartsOnceWritesLinesAndStopsOnZero) {
  game.SetMessageLogging("0");  // off while off: nothing
  EXPECT_FALSE(game.MessageLog().IsRunning());
  game.SetMessageLogging("1");
  ASSERT_TRUE(game.MessageLog().IsRunning());
  const std::string file = game.MessageLog().FileName();
  EXPECT_NE(file.find("message - "), std::string::npos) << file;
  game.SetMessageLogging("1");  // running: the same file
  EXPECT_EQ(game.MessageLog().FileName(), file);
  game.WriteMessageLog(u"hello there", 11);
  game.WriteChatLog(u"not this one", 12);  // the chat log is not running
  // A null text and a negative length must be tolerated while the log runs, and the line written
  // before them must still reach the file.
  game.WriteMessageLog(nullptr, 5);
  game.WriteMessageLog(u"x", -3);
  // Text that is not a number stops the log just as "0" does.
  game.SetMessageLogging("not a number");
  EXPECT_FALSE(game.MessageLog().IsRunning());
  const std::string text = ReadLog(file);
  EXPECT_NE(text.find("hello there"), std::string::npos);
  EXPECT_EQ(text.find("not this one"), std::string::npos);
}

TEST_F(GameChatNameTest, MessageLogWithAnEscapingFolderStaysInTheWorkingFolder) {
  h.Folder().Write("HXConfig.ini", "[System]\nMessageLogDir=../../x/\n");
  // The folder setting comes in through the loaded configuration, so the file is written first and
  // logging is started last.
  game.Data().LoadConfig();
  game.SetMessageLogging("1");
  ASSERT_TRUE(game.MessageLog().IsRunning());
  EXPECT_EQ(game.MessageLog().FileName().find(".."), std::string::npos);
  game.SetMessageLogging("0");
}

TEST_F(GameChatNameTest, PartyListSwitchShowsAndHidesByTheFlag) {
  ASSERT_EQ(game.Data().m_Config.optionFlags, 0u);  // a new game's options are clear
  game.TogglePartyList();
  EXPECT_EQ(game.Data().m_Config.optionFlags, 0x10u);
  game.TogglePartyList();
  EXPECT_EQ(game.Data().m_Config.optionFlags, 0u);
  const std::string on = "ShowWindow " + std::to_string(kUiPartyList) + " 1";
  const std::string off = "ShowWindow " + std::to_string(kUiPartyList) + " 0";
  const auto& calls = h.Ui().Calls();
  // The hide call is searched for from the show call onward, so the test also proves their order.
  const auto first = std::find(calls.begin(), calls.end(), on);
  ASSERT_NE(first, calls.end());
  EXPECT_NE(std::find(first, calls.end(), off), calls.end());
}

// No own character is set up here, so OwnPose reports false, and it must still do so after each
// call. The null pointers ask for its result alone.
TEST_F(GameChatNameTest, TeleportOutsideTheWorldOrWithNaNMovesNothing) {
  game.Teleport(1, 2, 3);
  EXPECT_FALSE(game.OwnPose(nullptr, nullptr, nullptr, nullptr));
  game.Teleport(std::numeric_limits<float>::quiet_NaN(), 0, 0);
  EXPECT_FALSE(game.OwnPose(nullptr, nullptr, nullptr, nullptr));
}

}  // namespace

namespace {

// Angles are in radians, and the expected step is signed: negative turns towards smaller angles.
struct CompassCase {
  const char* name;
  float compass, heading, seconds, step;
};
class CompassStepTest : public ::testing::TestWithParam<CompassCase> {};
TEST_P(CompassStepTest, CompassTurnsTheShortWayAtMostAQuarterTurnASecond) {
  const CompassCase& c = GetParam();
  EXPECT_NEAR(CHXO_Game::CompassStep(c.compass, c.heading, c.seconds), c.step, 1e-5f);
}
// The limit is pi/2 per second, so 0.01 s allows 0.0157080 of the 0.1 wanted. From 6.2 to 0.05 the
// short way crosses zero: 0.05 - 6.2 + 2 pi = 0.1331853, and the reverse gives the same size with
// a minus sign. Negative time gives no step, not a turn backwards.
INSTANTIATE_TEST_SUITE_P(Cases, CompassStepTest,
                         ::testing::Values(CompassCase{"LimitedAtOneHundredth", 0.0f, 0.1f, 0.01f, 0.0157080f},
                                           CompassCase{"SmallDifferenceWhole", 1.0f, 1.001f, 0.01f, 0.001f},
                                           CompassCase{"WrapsOverZeroForward", 6.2f, 0.05f, 1.0f, 0.1331853f},
                                           CompassCase{"WrapsOverZeroBackward", 0.05f, 6.2f, 1.0f, -0.1331853f},
                                           CompassCase{"HalfTurnLimited", 0.0f, 3.0f, 0.5f, 0.7853982f},
                                           CompassCase{"NegativeTimeStill", 0.0f, 1.0f, -1.0f, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BlinkCase {
  int32_t health;
  uint32_t ms;
};
class LowHealthBlinkTest : public ::testing::TestWithParam<BlinkCase> {};
TEST_P(LowHealthBlinkTest, BlinkIntervalGrowsWithHealth) {
  EXPECT_EQ(CHXO_Game::LowHealthBlinkMs(GetParam().health), GetParam().ms);
}
// The values fit a straight line from 125 ms at 0 to 250 ms at 33: health 16 gives 125 + 125 * 16
// / 33 = 185.6, expected as 185. Health outside that range is held to its ends, so -5 gives 125
// and 90 gives 250.
INSTANTIATE_TEST_SUITE_P(Cases, LowHealthBlinkTest,
                         ::testing::Values(BlinkCase{0, 125}, BlinkCase{16, 185}, BlinkCase{33, 250}, BlinkCase{-5, 125},
                                           BlinkCase{90, 250}));

// Fixed draws instead of random ones, so a table row has one possible result.
int DrawZero() { return 0; }
int DrawOne() { return 1; }
int DrawFifty() { return 50; }
int DrawFive() { return 5; }

struct MusicCase {
  const char* name;
  int32_t weapon, playing, repeat, restart;
  int (*draw)();
  bool post;
  int32_t track;
  uint32_t flags;
};
class ChooseMusicTest : public ::testing::TestWithParam<MusicCase> {};
TEST_P(ChooseMusicTest, WeaponPlayingTrackAndRepeatChooseTheMusic) {
  const MusicCase& c = GetParam();
  const CHXO_Game::MusicChoice m = CHXO_Game::ChooseMusic(c.weapon, c.playing, 7, c.repeat, c.restart, c.draw);
  EXPECT_EQ(m.post, c.post);
  if (c.post) {
    EXPECT_EQ(m.track, c.track);
    EXPECT_EQ(m.flags, c.flags);
  }
}
// With the weapon drawn the track is 40 plus the draw, so DrawFive gives 45, and a combat track
// already playing goes on unless a restart is asked for. Sheathed, a combat track gives way to
// area track 7. From silence, 7 starts on a draw of 1 or with repeat set, but not on a draw of 50.
// A restart adds 2 to the flags: 1 becomes 3, 0 becomes 2. Track and flags are not compared in
// rows without a post.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseMusicTest,
    ::testing::Values(MusicCase{"DrawnOverAreaTrack", 1, 7, 0, 0, DrawFive, true, 45, 1},
                      MusicCase{"DrawnRestart", 1, 42, 0, 1, DrawZero, true, 40, 3},
                      MusicCase{"DrawnCombatGoesOn", 1, 42, 0, 0, DrawZero, false, 0, 0},
                      MusicCase{"DrawnSilence", 1, 0, 0, 0, DrawOne, true, 41, 1},
                      MusicCase{"SheathedCombatBackToArea", 0, 43, 0, 0, DrawFifty, true, 7, 0},
                      MusicCase{"SheathedSilenceLuckyDraw", 0, 0, 0, 0, DrawOne, true, 7, 0},
                      MusicCase{"SheathedSilenceOtherDraw", 0, 0, 0, 0, DrawFifty, false, 0, 0},
                      MusicCase{"SheathedSilenceRepeat", 0, 0, 1, 0, DrawFifty, true, 7, 0},
                      MusicCase{"SheathedRestart", 0, 7, 0, 1, DrawFifty, true, 7, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Adds nothing to the fixture; it gives the interface tests a suite name of their own.
class GameHudTest : public GameChatNameTest {};

TEST_F(GameHudTest, ClockShowsHoursAndMinutesAndHoldsBadServerValues) {
  const struct {
    float seconds;
    const char* text;
  } cases[] = {{13.5f * 3600.0f, "\"13:30\""}, {-50.0f, "\"00:00\""}, {1e30f, "\"23:59\""},
               {std::numeric_limits<float>::quiet_NaN(), "\"00:00\""}, {59.0f, "\"00:00\""}};
  for (const auto& c : cases) {
    // Cleared for each case because the comparison below is exact: one clock update must make one
    // call. A time of 59 seconds still shows 00:00, as minutes are cut, not rounded.
    h.Ui().ClearCalls();
    game.SetGameTime(c.seconds / 3600.0f, 0.0f);  // what the server's time message does
    game.UpdateClock();
    EXPECT_EQ(h.Ui().Calls(), std::vector<std::string>{std::string("SetWidgetText 37 ") + c.text}) << c.seconds;
  }
}

TEST_F(GameHudTest, LowHealthWarningBlinksTheBarAndEndsAboveAThird) {
  // Returns the bar's show and hide calls since the last look and empties the record, so each
  // check sees just the update before it.
  auto shows = [&] {
    std::vector<std::string> v;
    for (const std::string& line : h.Ui().Calls())
      if (line.rfind("ShowWidget 56", 0) == 0) v.push_back(line);
    h.Ui().ClearCalls();
    return v;
  };
  game.UpdateLowHealthWarning(50, 0);
  EXPECT_TRUE(shows().empty());
  game.UpdateLowHealthWarning(0, 1000);
  EXPECT_EQ(shows(), std::vector<std::string>{"ShowWidget 56 1"});
  // At health 0 the interval is 125 ms. Counted from the first show at 1000, 124 ms changes
  // nothing and 125 ms hides the bar; it then flips again at 1250 and 1375.
  game.UpdateLowHealthWarning(0, 1124);
  EXPECT_TRUE(shows().empty());
  game.UpdateLowHealthWarning(0, 1125);
  EXPECT_EQ(shows(), std::vector<std::string>{"ShowWidget 56 0"});
  game.UpdateLowHealthWarning(0, 1250);
  EXPECT_EQ(shows(), std::vector<std::string>{"ShowWidget 56 1"});
  game.UpdateLowHealthWarning(0, 1375);
  EXPECT_EQ(shows(), std::vector<std::string>{"ShowWidget 56 0"});
  // The blink left the bar hidden at 1375, so ending the warning must show it once more. The 25 ms
  // since then do not delay this, and later updates stay silent.
  game.UpdateLowHealthWarning(34, 1400);
  EXPECT_EQ(shows(), std::vector<std::string>{"ShowWidget 56 1"});
  game.UpdateLowHealthWarning(34, 5000);
  EXPECT_TRUE(shows().empty());
}

}  // namespace
