// The statistics report of "NetLog.txt".
#include "net/NetLog.h"

#include "net/NetProtocol.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(NetLogTest, ReportWithoutErrorHasThreeCountsAndNoErrorLines) {
  NetLogStats s;
  s.SwitchOn("Hero", 42);
  // Both times are set after SwitchOn(), so the expected text cannot depend on the clock. The date
  // comes from stopTime and the period is stopTime - startTime.
  s.startTime = 0;
  s.stopTime = 86400 + 3600 + 61;  // Fri Jan  2 01:01:01 1970
  const std::string text = FormatNetLogReport(s);
  EXPECT_EQ(text,
            "Net log for Hero and CharID 42\n"
            "Date: Fri Jan  2 01:01:01 1970\n"
            "----------------------------------------------\n"
            "Number of packets sent is 0\n"
            "Number of packets received is 0\n"
            "Number of packets re-sent(lost) 0\n"
            "Period over 90061 seconds\n");
}

TEST(NetLogTest, ErrorLinesNameTheCodeLocationAndState) {
  NetLogStats s;
  s.SwitchOn("Hero", 1);
  s.CountSent();
  s.CountReceived();
  s.CountResent();
  // The log is on, so the error is kept although the last argument is true. 10054 is 0x2746 and
  // has a name, which brings its own line break before the location.
  s.RecordError(10054, NETLOC_UDP_RECV, STAT_PLAYING, true);
  s.stopTime = s.startTime;
  const std::string text = FormatNetLogReport(s);
  EXPECT_NE(text.find("Number of packets sent is 1\n"), std::string::npos);
  EXPECT_NE(text.find("Last Comms Error(0x2746):WSAECONNRESET\nError function location:UDP Recv\n"
                      "Program location is:STAT_PLAYING\n"),
            std::string::npos);
}

TEST(NetLogTest, UnknownCodeIsFollowedDirectlyByTheLocation) {
  NetLogStats s;
  s.SwitchOn("x", 0);
  // 12345 (0x3039), location 99 and state 40 have no names. The break after the code and the one
  // after the location come with the names, so the labels run together on one line.
  s.RecordError(12345, 99, 40, false);
  const std::string text = FormatNetLogReport(s);
  EXPECT_NE(text.find("Last Comms Error(0x3039):Error function location:Program location is:\n"), std::string::npos);
}

TEST(NetLogTest, CountersGrowOnlyWhileOnAndOnlyWhenOnErrorsWait) {
  NetLogStats s;
  s.CountSent();
  // With true as the last argument, an error that arrives while the log is off is dropped; with
  // false, as below, it is stored.
  s.RecordError(1, 1, 0, true);
  EXPECT_EQ(s.sent.load(), 0u);
  EXPECT_EQ(s.lastError.load(), 0u);
  s.RecordError(2, NETLOC_TCP_SEND, 0, false);
  EXPECT_EQ(s.lastError.load(), 2u);
}

TEST(NetLogTest, SwitchingOnStartsFromZeroCounts) {
  NetLogStats s;
  // Set directly, because the Count methods do nothing while the log is off.
  s.sent = 4;
  s.received = 5;
  s.resent = 6;
  s.SwitchOn("Hero", 1);
  EXPECT_EQ(s.sent.load(), 0u);
  EXPECT_EQ(s.received.load(), 0u);
  EXPECT_EQ(s.resent.load(), 0u);
}

// A counting thread never leaves a count behind a clear.
TEST(NetLogTest, CountersAreZeroAfterEveryClearWhileAnotherThreadCounts) {
  NetLogStats s;
  std::atomic<bool> stop{false};
  // Counts without pause while the main thread switches on and clears. The thread uses `s` and
  // `stop` by reference, so it must be joined before they go out of scope.
  std::thread counter([&] {
    while (!stop) {
      s.CountReceived();
      s.CountSent();
    }
  });
  int stale = 0;
  for (int i = 0; i < 20000; ++i) {
    s.SwitchOn("Hero", 1);
    s.Clear();
    // A count that saw the log on but was added only after Clear() would show here as 1. The sum
    // keeps such rounds, so one bad round in 20000 fails the test.
    stale += s.received.load() != 0 || s.sent.load() != 0;
  }
  // Must come before join(), which would otherwise wait forever.
  stop = true;
  counter.join();
  EXPECT_EQ(stale, 0);
  EXPECT_EQ(s.received.load(), 0u);
}

TEST(NetLogTest, ErrorRecordedWhileOffReachesTheNextReport) {
  NetLogStats s;
  s.RecordError(10061, NETLOC_TCP_CONNECT, STAT_AUTHORIZING, false);
  // Switching on zeroes the counts but must keep the stored error, or a failure to connect before
  // the log starts would be lost.
  s.SwitchOn("Hero", 3);
  const std::string text = FormatNetLogReport(s);
  EXPECT_NE(text.find("Number of packets sent is 0\n"), std::string::npos);
  EXPECT_NE(text.find("Last Comms Error(0x274d):Error function location:TCP Connect\n"
                      "Program location is:STAT_AUTHORIZING\n"),
            std::string::npos);
}

TEST(NetLogTest, ReportIsAppended) {
  hx::test::TempDir dir;
  NetLogStats s;
  s.SwitchOn("A", 1);
  ASSERT_TRUE(WriteNetLogReport(dir.File("NetLog.txt"), s));
  ASSERT_TRUE(WriteNetLogReport(dir.File("NetLog.txt"), s));
  const std::string text = dir.Read("NetLog.txt");
  EXPECT_EQ(text.find("Net log for A"), 0u);
  // The search starts at 5 to pass over the first report at 0, so a match proves that the second
  // write kept the first.
  EXPECT_NE(text.find("Net log for A", 5), std::string::npos);
  // Writing does not create folders; a missing one gives false.
  EXPECT_FALSE(WriteNetLogReport(dir.File("missing/folder/NetLog.txt"), s));
}

}  // namespace
