// The per-frame update on the harness: game events, audio reset, count-down, refresh timers,
// held messages and their replay, the poll cap, the silence time-out, the mailer texts and the
// front end's polling and log-in timer.
#include <gtest/gtest.h>

#include <algorithm>

#include "client/game/Game.h"
#include "tests/client/harness/GameStepsDouble.h"
#include "tests/client/harness/StartupFiles.h"
#include "tests/client/harness/Harness.h"

namespace {

using hx::test::Msg;
using hx::test::ResultWithoutId;
using hx::test::RunConsoleCommand;

class GameUpdateTest : public ::testing::Test {
 protected:
  GameUpdateTest() : services(h.Services()), game(&services, &steps) {}

  bool UiHas(const std::string& line) {
    const auto& calls = h.Ui().Calls();
    return std::find(calls.begin(), calls.end(), line) != calls.end();
  }
  bool StepsHas(const std::string& line) const {
    const auto& calls = steps.Calls();
    return std::find(calls.begin(), calls.end(), line) != calls.end();
  }
  size_t StepsCount(const std::string& line) const {
    const auto& calls = steps.Calls();
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), line));
  }
  void EnterWorld() {
    game.SetInWorld(1);
    game.StartRefreshTimers();
  }

  hx::test::GameHarness h;
  hx::test::RecordingSteps steps;
  GameServices services;
  CHXO_Game game;
};

TEST_F(GameUpdateTest, AnEventIsAnnouncedInTheNextFrameAndCarriedOutInTheOneAfter) {
  game.EventQueue().Post(GAME_EVENT_TEXT_ENTRY, 1, 0, 0);
  game.Update(1);
  EXPECT_EQ(game.m_bTextEntry, 0);
  game.Update(1);
  EXPECT_EQ(game.m_bTextEntry, 1);

  // Return to the menu: music stops when announced; carried out it ends the frame.
  h.Ui().SetScreenId(0x1001);
  game.EventQueue().Post(GAME_EVENT_RETURN_TO_MENU, 56, 3, 0);
  game.Update(1);
  EXPECT_TRUE(h.Audio().Calls().size() == 1 && h.Audio().Calls()[0].rfind("StopMusic", 0) == 0);
  h.Net().Script({Msg(0x2033)});
  EXPECT_EQ(game.UpdateFrame(1), 1);
  EXPECT_TRUE(StepsHas("ReturnToMainMenu 3"));
  EXPECT_TRUE(UiHas("ShowMessageBox 56 1"));
  EXPECT_FALSE(StepsHas("OnMenuMessage 8243"));  // no poll in that frame
}

// A scene load announced on a main-menu screen shows box 61 and marks the front-end renderer
// busy at once; carrying it out only loads the scene.
struct LoadSceneCase {
  const char* name;
  uint32_t screen;
  bool box;
};
class LoadSceneEventTest : public ::testing::WithParamInterface<LoadSceneCase>, public GameUpdateTest {};
TEST_P(LoadSceneEventTest, TheAnnouncementMarksTheRendererBusyOnlyOnAMainMenuScreen) {
  h.Ui().SetScreenId(GetParam().screen);
  game.EventQueue().Post(GAME_EVENT_LOAD_SCENE, 0, 0, 0);
  game.Update(1);  // announced
  EXPECT_EQ(UiHas("ShowMessageBox 61 0"), GetParam().box);
  EXPECT_EQ(game.GameRenderer().RedrawRequested(), GetParam().box);
  EXPECT_FALSE(StepsHas("LoadScene"));
  EXPECT_EQ(game.UpdateFrame(1), 1);  // carried out
  EXPECT_TRUE(StepsHas("LoadScene"));
  EXPECT_EQ(game.GameRenderer().RedrawRequested(), GetParam().box);
}
INSTANTIATE_TEST_SUITE_P(Screens, LoadSceneEventTest,
                         ::testing::Values(LoadSceneCase{"CharacterSelect", 0x1003, true},
                                           LoadSceneCase{"InGame", 0x2000, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameUpdateTest, TwoClickUsedEventsKeepTheFlagUntilTheSecondIsCarriedOut) {
  // Two clicks the interface took: each posts the click-used event and marks the click used.
  ASSERT_EQ(game.SuppressWorldClick(0), 0);
  ASSERT_EQ(game.SuppressWorldClick(0), 0);
  EXPECT_EQ(game.m_bClickUsed, 1);
  game.Update(1);  // announces the first
  game.Update(1);  // carries out the first while the second is announced
  EXPECT_EQ(game.m_bClickUsed, 1);
  game.Update(1);
  EXPECT_EQ(game.m_bClickUsed, 0);
}

TEST_F(GameUpdateTest, AudioResetOfTwentyDipsBothVolumesForHalfASecondOfTicks) {
  hx::test::LoadSystemConfig(game, h, "SoundVolume=-10000\r\nMusicVolume=-500\r\n");
  ASSERT_EQ(game.Data().m_Config.soundVolume, -10000);
  ASSERT_EQ(game.Data().m_Config.musicVolume, -500);
  game.EventQueue().Post(GAME_EVENT_AUDIO_RESET, 20, 0, 0);
  int frames = 0;
  while (h.Audio().Calls().empty() && frames < 100) {
    game.Update(1);
    ++frames;
  }
  // Each re-post is carried out two frames later: 21 carry-outs, the first in frame 2.
  EXPECT_EQ(frames, 42);
  EXPECT_EQ(h.Audio().Calls(), (std::vector<std::string>{"SetSoundVolume -9900", "SetMusicVolume -10000"}));
  h.Clock().Advance(499);
  game.Update(1);
  EXPECT_EQ(h.Audio().Calls().size(), 2u);
  h.Clock().Advance(1);
  game.Update(1);
  EXPECT_EQ(h.Audio().Calls(), (std::vector<std::string>{"SetSoundVolume -9900", "SetMusicVolume -10000",
                                                         "SetSoundVolume -10000", "SetMusicVolume -500"}));
}

struct CountdownCase {
  uint32_t elapsed;
  const char* shown;  // empty: the return to the menu is posted
};

// The parameter base comes first: the game fixture is large enough that a base placed after it
// sits further from the object's start than the sanitizer's vptr check accepts.
class GameCountdownTest : public ::testing::WithParamInterface<CountdownCase>, public GameUpdateTest {};

TEST_P(GameCountdownTest, ShowsTheRoundedSecondsLeft) {
  hx::test::LoadSystemConfig(game, h, "NetTimeOutValue=60000\r\n");
  EnterWorld();
  game.StartCountdown(3);
  h.Clock().Advance(GetParam().elapsed);
  h.Net().Script({Msg(0x100)});  // keeps the server from falling silent
  game.Update(1);
  if (GetParam().shown[0]) {
    EXPECT_TRUE(UiHas(std::string("AddSystemMsg \"") + GetParam().shown + "\" 0xffff00ff 1")) << h.Ui().Calls().size();
  } else {
    uint32_t kind = 0, value = 0, param = 0;
    ASSERT_EQ(game.EventQueue().Peek(&kind, &value, &param), 0);
    EXPECT_EQ(kind, GAME_EVENT_RETURN_TO_MENU);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(param, 3u);
  }
}

const CountdownCase kCountdownCases[] = {
    {18501, "T611:1"},  // 1499 ms left
    {18500, "T611:2"},  // 1500 ms left
    {5000, "T611:15"},
    {20001, ""},
};
INSTANTIATE_TEST_SUITE_P(Left, GameCountdownTest, ::testing::ValuesIn(kCountdownCases));

TEST_F(GameUpdateTest, TargetAtExactly3000UnitsStaysSelected) {
  EnterWorld();
  CharacterRecord* foe = game.Data().AddCharacter(0x10000040);
  foe->loadState = 2;
  game.TargetEntityById(foe->id);  // the player's click
  steps.targetDistanceSquared = 9000000.0f;
  h.Clock().Advance(500);
  game.Update(1);
  EXPECT_TRUE(StepsHas("SendPositionUpdate"));
  EXPECT_EQ(game.Data().m_pTarget, foe);
  steps.targetDistanceSquared = 9000001.0f;
  h.Clock().Advance(500);
  game.Update(1);
  EXPECT_EQ(game.Data().m_pTarget, nullptr);
}

TEST_F(GameUpdateTest, RefreshTimersPaceTheirStepsAndTheWorldFrameRunsEveryFrame) {
  EnterWorld();
  h.Ui().SetScreenId(0x2000);  // the in-game interface, so the lag indicator is refreshed
  for (int i = 0; i < 120; ++i) {  // 6 seconds in 50 ms frames
    h.Clock().Advance(50);
    game.Update(1);
  }
  EXPECT_EQ(StepsCount("SendPositionUpdate"), 12u);
  EXPECT_EQ(StepsCount("CreatePendingObjects 3"), 12u);
  EXPECT_EQ(StepsCount("UpdateMusic"), 1u);
  EXPECT_EQ(StepsCount("UpdateWorld"), 1u);
  EXPECT_EQ(StepsCount("UpdateWorldFrame"), 120u);
  const auto& calls = h.Ui().Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "ShowWidget 3 1"), 12);  // lag indicator, every 500 ms
}

TEST_F(GameUpdateTest, MessagesHeldWhileFramesFailAreReplayedInOrderBeforeNewOnes) {
  EnterWorld();
  h.Net().Script({Msg(1, {1}), ResultWithoutId(1), Msg(2, {2, 2})});
  game.Update(0);
  h.Net().Script({Msg(3)});
  game.Update(0);
  EXPECT_EQ(game.DeferredCount(), 3u);
  EXPECT_TRUE(steps.Calls().empty() || !StepsHas("Dispatch 1 1"));
  h.Net().Script({Msg(4)});
  game.Update(1);
  std::vector<std::string> dispatched;
  for (const std::string& c : steps.Calls())
    if (c.rfind("Dispatch", 0) == 0) dispatched.push_back(c);
  EXPECT_EQ(dispatched, (std::vector<std::string>{"Dispatch 1 1", "Dispatch 2 2", "Dispatch 3 0", "Dispatch 4 0"}));
  EXPECT_EQ(game.DeferredCount(), 0u);
}

TEST_F(GameUpdateTest, AnUnknownIdStopsTheReplayAndEndsTheFrame) {
  EnterWorld();
  steps.unknownId = 2;
  h.Net().Script({Msg(1), Msg(2), Msg(3)});
  game.Update(0);
  steps.ClearCalls();
  EXPECT_EQ(game.UpdateFrame(1), 1);
  EXPECT_EQ(steps.Calls(), (std::vector<std::string>{"Dispatch 1 0", "Dispatch 2 0"}));
  EXPECT_EQ(game.DeferredCount(), 1u);
}

TEST_F(GameUpdateTest, PollingIsCappedPerFrameAndHeldMessagesAreCappedAndCounted) {
  EnterWorld();
  // A client that answers every poll without a message cannot hold the frame.
  std::vector<hx::test::NetStep> script(300, ResultWithoutId(1));
  h.Net().Script(script);
  game.Update(0);
  int left = 0;
  MsgHeader probe;
  while (h.Net().Poll(probe) > 0) ++left;
  EXPECT_EQ(left, 300 - static_cast<int>(CHXO_Game::kMaxPollsPerFrame));

  std::vector<hx::test::NetStep> many;
  for (int i = 0; i < 17 * 256; ++i) many.push_back(Msg(5));
  h.Net().Script(many);
  for (int i = 0; i < 17; ++i) game.Update(0);
  EXPECT_EQ(game.DeferredCount(), CHXO_Game::kMaxDeferred);
  EXPECT_EQ(game.DroppedMessages(), 256u);
}

TEST_F(GameUpdateTest, SilenceTimesOutOnlyAfterTheConfiguredTimeSinceEnteringTheWorld) {
  h.Clock().Set(0xFFFFFF00u);  // across the wrap
  hx::test::LoadSystemConfig(game, h, "NetTimeOutValue=20000\r\n");
  EnterWorld();
  game.Update(1);
  EXPECT_FALSE(StepsHas("ReturnToMainMenu 0"));
  h.Clock().Advance(20000);
  game.Update(1);
  EXPECT_TRUE(h.Ui().Calls().empty() || !UiHas("AddSystemMsg \"T57\" 0xffff00ff 1"));
  h.Clock().Advance(1);
  EXPECT_EQ(game.UpdateFrame(1), 1);
  EXPECT_TRUE(UiHas("AddSystemMsg \"T57\" 0xffff00ff 1"));
  uint32_t kind = 0, value = 0, param = 0;
  ASSERT_EQ(game.EventQueue().Peek(&kind, &value, &param), 0);
  EXPECT_EQ(kind, GAME_EVENT_RETURN_TO_MENU);
  EXPECT_EQ(value, 57u);
  // The clock restarts: the next frame does not time out again.
  h.Ui().ClearCalls();
  game.Update(1);
  EXPECT_FALSE(UiHas("AddSystemMsg \"T57\" 0xffff00ff 1"));
}

TEST_F(GameUpdateTest, TheMailerStateIsReportedWithTheHalfSecondWork) {
  EnterWorld();
  game.Update(1);
  EXPECT_FALSE(StepsHas("ReportMailerState"));
  h.Clock().Advance(500);
  game.Update(1);
  EXPECT_TRUE(StepsHas("ReportMailerState"));
}

TEST_F(GameUpdateTest, TheFrontEndPollsOnceAFrameOnlyOnMainMenuScreens) {
  h.Ui().SetScreenId(0x2000);
  h.Net().Script({Msg(0x203A), Msg(0xA000)});
  game.Update(1);
  EXPECT_FALSE(StepsHas("OnMenuMessage 8250"));
  h.Ui().SetScreenId(0x1003);
  game.Update(1);
  EXPECT_EQ(steps.Calls(), (std::vector<std::string>{"OnMenuMessage 8250"}));
  game.Update(1);
  EXPECT_EQ(steps.Calls(), (std::vector<std::string>{"OnMenuMessage 8250", "OnMenuMessage 40960"}));
}

TEST_F(GameUpdateTest, AnExpiredLoginTimerRetriesOnTheLoginScreenElseTimesOutTheMenu) {
  h.Ui().SetScreenId(0x1001);
  h.Ui().Return("IsWindowOpen", 1);
  game.LoginTimer().Start(100);
  game.Update(1);
  EXPECT_TRUE(steps.Calls().empty());
  h.Clock().Advance(101);
  game.Update(1);
  EXPECT_EQ(steps.Calls(), (std::vector<std::string>{"RetryLogin"}));
  h.Ui().SetScreenId(0x1002);
  game.LoginTimer().Start(100);
  h.Clock().Advance(101);
  game.Update(1);
  EXPECT_EQ(steps.Calls(), (std::vector<std::string>{"RetryLogin", "OnMenuTimeout"}));
}

TEST_F(GameUpdateTest, TheErrorCodeIsLoggedWhenItChanges) {
  h.Net().Script({hx::test::Error(10054)});
  h.Ui().SetScreenId(0x1001);
  game.Update(1);  // the poll sets the error
  game.Update(1);
  game.Update(1);
  size_t lines = 0;
  for (const std::string& c : h.Engine().Calls())
    if (c == "LogLine COMMS:: Error! Code= 00002746\n") ++lines;
  EXPECT_EQ(lines, 1u);
}

TEST_F(GameUpdateTest, ResponsesAreSentWithTheirPacketClassAndThePendingRemovalsRunInRenderedFrames) {
  RunConsoleCommand(game, 1025, 1);  // the send log level
  const uint8_t gold[3] = {1, 2, 3};
  game.GoldEntry().Reset(7);
  game.GoldEntry().SetSlot(2, 0x4002, 3, gold);
  game.GoldEntry().SelectSlot(2);
  game.GoldEntry().PostSelected();
  game.EventQueue().Post(GAME_EVENT_SEND_DIALOG_RESPONSE, 1, 9, 0);
  game.AddPendingRemoval(11);
  game.AddPendingRemoval(12);
  game.Update(0);
  EXPECT_FALSE(StepsHas("RemoveCharacter 11"));
  for (int i = 0; i < 3; ++i) game.Update(1);
  EXPECT_EQ(h.Net().Sent(), (std::vector<hx::test::SentMessage>{{0x4002, 3, {1, 2, 3}, 7}, {0x3001, 2, {7, 9}, 9}}));
  EXPECT_EQ(StepsCount("RemoveCharacter 11"), 1u);
  EXPECT_EQ(StepsCount("RemoveCharacter 12"), 1u);
  bool logged = false;
  for (const std::string& c : h.Engine().Calls())
    logged |= c == "LogLine CLIENT:: Sent gold entry response, MESSAGE_ID=4002 SIZE=3\n";
  EXPECT_TRUE(logged);
}

}  // namespace
