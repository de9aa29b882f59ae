// The harness in use: scripted network, recorded sends and interface calls, the hand-moved
// clock and key state.
#include "tests/client/harness/Harness.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "client/data/Data.h"
#include "foundation/TickTimer.h"
#include "net/NetProtocol.h"
#include "platform/sys/Sys.h"

namespace {

using namespace hx::test;

// Each test builds its own GameHarness and plays the game's part against it, calling the
// interfaces, the platform functions or the GameServices pointers. The test scripts answers or
// moves the clock first, makes the calls, then reads back what the doubles recorded. Scripts and
// recordings live in the harness object, so nothing carries over from one test to the next, and
// the order of calls within a test decides the results.
TEST(HarnessTest, NetworkPlaysItsScriptIncludingAResultWithoutAnId) {
  GameHarness h(false);
  h.Net().Script({Msg(0x2001, {1, 2, 3}), ResultWithoutId(1), Msg(0x2002, {}), Error(10054), Msg(0x2003, {9})});
  uint8_t buffer[1024];
  std::vector<std::pair<int, uint16_t>> seen;
  // Six polls for five script entries: the last one shows that a used-up script gives 0. Each
  // header starts with id 0, which is what the entry without an id, the error and the empty poll
  // are expected to show.
  for (int i = 0; i < 6; ++i) {
    MsgHeader m{0, sizeof(buffer), buffer};
    const int r = h.Net().Poll(m);
    seen.emplace_back(r, m.id);
  }
  EXPECT_EQ(seen, (std::vector<std::pair<int, uint16_t>>{{1, 0x2001}, {1, 0}, {1, 0x2002}, {-1, 0}, {1, 0x2003}, {0, 0}}));
  // The code belongs to the fourth poll and is still readable after the two polls that followed
  // it.
  EXPECT_EQ(h.Net().GetLastError(), 10054u);
}

TEST(HarnessTest, SendsAreCapturedByteForByte) {
  GameHarness h(false);
  uint8_t a[] = {0x10, 0x20, 0x30};
  uint8_t b[] = {0xFF};
  h.Net().Send(MsgHeader{0x3001, 3, a}, 2);
  h.Net().Send(MsgHeader{0x3002, 1, b}, 0);
  a[0] = 0;  // the capture is a copy
  EXPECT_EQ(h.Net().Sent(), (std::vector<SentMessage>{{0x3001, 3, {0x10, 0x20, 0x30}, 2}, {0x3002, 1, {0xFF}, 0}}));
}

TEST(HarnessTest, InterfaceCallsAreRecordedAndAnswersScripted) {
  GameHarness h(false);
  IHXO_GameUI& ui = h.Ui();
  h.Ui().Return("GetCheck", 1);
  h.Ui().ReturnText("GetTextW", "héllo");
  ui.AddSystemMsg(u"Hi", 2, 0xFFFFFFFF, 0);
  EXPECT_EQ(ui.GetCheck(1200), 1);
  // A scripted answer serves one call; the next call falls back to 0.
  EXPECT_EQ(ui.GetCheck(1200), 0);
  char16_t text[3];
  // The five-character text is cut to the capacity of 3 and fills the buffer with no room for a
  // terminator, so the comparison below passes the length explicitly.
  EXPECT_EQ(ui.GetTextW(7, text, 3), 3);
  EXPECT_EQ(std::u16string(text, 3), u"hél");
  ui.SetScreenId(0x2000);
  EXPECT_EQ(ui.GetScreenId(), 0x2000u);
  EXPECT_EQ(h.Ui().Calls(), (std::vector<std::string>{"AddSystemMsg \"Hi\" 0xffffffff 0", "GetCheck 1200",
                                                      "GetCheck 1200", "GetTextW 7", "SetScreenId 0x2000"}));
}

TEST(HarnessTest, ClockMovesByHandAcrossTheWrapAndServesSleep) {
  GameHarness h(false);
  h.Clock().Set(0xFFFFFC18u);  // 1000 ms before the wrap
  CHXO_TickTimer timer;
  timer.Start(3000);
  EXPECT_EQ(platform::GetTickCount(), 0xFFFFFC18u);
  // 1500 ms from 1000 ms before the wrap gives tick 500. The 3000 ms timer is then half way, and
  // the next 1500 ms bring it exactly to its end.
  h.Clock().Sleep(1500);
  EXPECT_EQ(platform::GetTickCount(), 500u);
  EXPECT_EQ(timer.IsExpired(), 0);
  h.Clock().Advance(1500);
  EXPECT_EQ(timer.IsExpired(), 1);
  CHXO_Data data;
  data.SetServerTime(100, 0);
  h.Clock().Advance(50);
  EXPECT_EQ(data.GetServerTime(), 150u);
}

TEST(HarnessTest, WorkingFolderSinksAndKeyState) {
  std::string before = platform::GetWorkingDirectory();
  {
    // The inner scope destroys the harness before the last check, which expects the former working
    // folder back.
    GameHarness h;
    EXPECT_EQ(platform::GetWorkingDirectory(), h.Folder().Path());
    FILE* f = std::fopen("probe.txt", "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(platform::FileExists(h.Folder().File("probe.txt").c_str()));
    platform::OutputDebugStringA("CHXO_Data::Load failed\n");
    h.SetMessageBoxAnswer(platform::IDYES);
    EXPECT_EQ(platform::MessageBoxA(nullptr, "Quit?", "Game", platform::MB_YESNO), platform::IDYES);
    EXPECT_EQ(h.DebugLines(), std::vector<std::string>{"CHXO_Data::Load failed\n"});
    EXPECT_EQ(h.MessageBoxes(), std::vector<std::string>{"Game: Quit?"});
    ASSERT_NE(h.Window(), nullptr);
    h.PressKey(0x41);
    EXPECT_NE(platform::GetAsyncKeyState(0x41) & 0x8000, 0);
    h.ReleaseKey(0x41);
    EXPECT_EQ(platform::GetAsyncKeyState(0x41) & 0x8000, 0);
  }
  EXPECT_EQ(platform::GetWorkingDirectory(), before);
}

TEST(HarnessTest, ServicesHandTheDoublesToTheGame) {
  GameHarness h(false);
  GameServices s = h.Services();
  s.audio->PlayMusic(4, 12.5f, 1, 0);
  EXPECT_EQ(s.audio->GetCurrentMusic(), 4);
  s.engine->LogLine("hello");
  h.Engine().Return("Start", -1);
  EXPECT_EQ(s.engine->Start(nullptr), -1);
  EXPECT_EQ(h.Engine().Calls(), (std::vector<std::string>{"LogLine hello", "Start"}));
  EXPECT_EQ(s.clock->Now(), h.Clock().Now());
  EXPECT_EQ(h.Audio().Calls(), (std::vector<std::string>{"PlayMusic 4 12.5 1 0"}));
}

}  // namespace
