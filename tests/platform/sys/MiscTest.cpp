// Random numbers, rounding, ticks, critical sections, events and the bounded text helpers.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <time.h>

#include "platform/sys/Sys.h"

namespace {

// The ten values are the first draws after seeding, in order. One extra draw between the seed call
// and the loop would shift each comparison after it.
TEST(Rand15, SequenceFromSeedOneIsTheClassicOne) {
  platform::SeedRand15(1);
  const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
  for (int value : expected) EXPECT_EQ(platform::Rand15(), value);
}

// The range check runs from the largest 32-bit seed and asserts, so a bad draw stops the test at
// once instead of reporting up to 10000 failures.
TEST(Rand15, StaysIn15BitsAndFollowsItsSeed) {
  platform::SeedRand15(0);
  EXPECT_EQ(platform::Rand15(), 38);
  platform::SeedRand15(0xFFFFFFFFu);
  for (int i = 0; i < 10000; ++i) {
    int v = platform::Rand15();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 32767);
  }
  platform::SeedRand15(12345);
  int a = platform::Rand15();
  platform::SeedRand15(12345);
  EXPECT_EQ(platform::Rand15(), a);
  // Seed 1 is put back so that later tests in the same process do not start from 12345.
  platform::SeedRand15(1);
}

// Each value is narrowed to float in the test, so a new row must be exactly representable in both
// types. 100000.5 and 1e10 are; 0.1 would become a different number.
struct RoundRow {
  double value;
  int32_t halfEven;
  int32_t truncated;
};
void PrintTo(const RoundRow& row, std::ostream* os) { *os << row.value; }

// Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and 100000.5 gives 100000. Values beyond
// the int32_t range give INT32_MIN whatever their sign, so 1e10 does not saturate at INT32_MAX.
const RoundRow kRoundRows[] = {
    {2.5, 2, 2},    {3.5, 4, 3},     {-2.5, -2, -2}, {-3.5, -4, -3}, {0.5, 0, 0},   {1.5, 2, 1},
    {-0.5, 0, 0},   {2.25, 2, 2},    {2.75, 3, 2},   {-2.75, -3, -2}, {0.0, 0, 0},  {100000.5, 100000, 100000},
    {1e10, INT32_MIN, INT32_MIN},    {-1e10, INT32_MIN, INT32_MIN},
};

class RoundTable : public ::testing::TestWithParam<RoundRow> {};
TEST_P(RoundTable, RoundsHalfToEvenAndTruncatesTowardZero) {
  const RoundRow& row = GetParam();
  EXPECT_EQ(platform::RoundHalfEven(row.value), row.halfEven);
  EXPECT_EQ(platform::RoundHalfEven(static_cast<float>(row.value)), row.halfEven);
  EXPECT_EQ(platform::TruncateToInt(static_cast<float>(row.value)), row.truncated);
}
INSTANTIATE_TEST_SUITE_P(Misc, RoundTable, ::testing::ValuesIn(kRoundRows));

class TickTest : public ::testing::Test {
 protected:
  // The source set by a test stays in force until nullptr brings the real clock back. The wrap
  // test's source refers to a local variable, so it must not be called by anything that runs after
  // that test.
  void TearDown() override { platform::SetTickSourceForTest(nullptr); }
};

TEST_F(TickTest, ElapsedTimeSurvivesTheWrapOfTheTestSource) {
  std::atomic<uint32_t> now{0xFFFFFF00u};
  platform::SetTickSourceForTest([&now] { return now.load(); });
  uint32_t then = platform::GetTickCount();
  EXPECT_EQ(then, 0xFFFFFF00u);
  now = 0x00000100u;
  uint32_t later = platform::GetTickCount();
  // Unsigned subtraction works modulo 2^32: 0x100 ticks up to the wrap and 0x100 after it give
  // 0x200, although later is the smaller number.
  EXPECT_EQ(later - then, 0x200u);
}

TEST_F(TickTest, CountsFromBootLikeTheMonotonicClock) {
  // Timers that start at 0 must not see a tick count near 0 just because the process is new.
  timespec now{};
  ASSERT_EQ(clock_gettime(CLOCK_MONOTONIC, &now), 0);
  // The milliseconds are computed in 64 bits and then cut to 32, so the expected value wraps as
  // the tick count does after about 49.7 days of uptime.
  const uint32_t expected = static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u + now.tv_nsec / 1000000);
  const uint32_t ticks = platform::GetTickCount();
  // A tick count behind the clock reading would wrap to a huge difference and fail too, so this
  // one comparison bounds both sides.
  EXPECT_LT(ticks - expected, 1000u) << "ticks " << ticks << ", monotonic clock " << expected << " ms";
}

TEST_F(TickTest, RestoredSourceIsMonotonic) {
  platform::SetTickSourceForTest([] { return 5u; });
  EXPECT_EQ(platform::GetTickCount(), 5u);
  platform::SetTickSourceForTest(nullptr);
  uint32_t a = platform::GetTickCount();
  uint32_t b = platform::GetTickCount();
  EXPECT_LT(b - a, 1000u);
  double s1 = platform::MonotonicSeconds();
  EXPECT_LE(s1, platform::MonotonicSeconds());
  EXPECT_GT(platform::QueryPerformanceFrequency(), 0);
}

// Spin counts of none, one try, the network client's, and more tries than any hold here lasts.
class CriticalSectionSpinTest : public ::testing::TestWithParam<uint32_t> {};

// Threads that each enter (and enter again, as the holder may) many times: no increment is lost.
TEST_P(CriticalSectionSpinTest, ExcludesTheOtherThreadsAndLetsTheHolderEnterAgain) {
  platform::CriticalSection lock(GetParam());
  int counter = 0;  // guarded by lock only
  constexpr int kThreads = 3;
  constexpr int kRounds = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        lock.Enter();
        // The second Enter would deadlock if the lock did not know its holder. Each Enter needs
        // its own Leave before another thread can get in.
        lock.Enter();
        ++counter;
        lock.Leave();
        lock.Leave();
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, kThreads * kRounds);
}

// A holder that keeps the lock longer than any spin: the other thread's Enter stops spinning,
// waits, and returns only after the holder's last Leave.
TEST_P(CriticalSectionSpinTest, EnterWaitsPastItsSpinsUntilTheHoldersLastLeave) {
  platform::CriticalSection lock(GetParam());
  std::atomic<bool> released{false};
  std::atomic<bool> enteredBeforeRelease{false};
  lock.Enter();
  lock.Enter();
  std::thread other([&] {
    EXPECT_FALSE(lock.TryEnter());
    lock.Enter();
    // Read while the lock is held. The main thread sets released before its last Leave, so an
    // Enter that waited properly sees true here.
    enteredBeforeRelease = !released.load();
    lock.Leave();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  lock.Leave();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // still held once
  // Must be set before the last Leave. Set afterwards, the other thread could enter first, read
  // false and fail the test for no reason.
  released = true;
  lock.Leave();
  other.join();
  EXPECT_FALSE(enteredBeforeRelease.load());
  EXPECT_TRUE(lock.TryEnter());
  lock.Leave();
}

INSTANTIATE_TEST_SUITE_P(SpinCounts, CriticalSectionSpinTest, ::testing::Values(0u, 1u, 100u, 1000000u));

// The constructor takes manual reset first and the initial state second. Wait(0) polls without
// blocking, and a successful wait uses up the signal, so the second poll fails.
TEST(Event, AutoResetEventWakesOnceAndClears) {
  platform::Event event(false, false);
  EXPECT_FALSE(event.Wait(0));
  event.Set();
  EXPECT_TRUE(event.Wait(0));
  EXPECT_FALSE(event.Wait(0));
}

TEST(Event, ManualResetEventStaysSetUntilReset) {
  platform::Event event(true, true);
  EXPECT_TRUE(event.Wait(0));
  EXPECT_TRUE(event.Wait(0));
  event.Reset();
  EXPECT_FALSE(event.Wait(0));
}

// Set may run before the waiter reaches Wait; the event stays signalled until a wait consumes it,
// so either order ends. The last poll shows that a default event resets itself.
TEST(Event, SetFromAnotherThreadReleasesAnInfiniteWait) {
  platform::Event event;
  std::atomic<bool> woke{false};
  std::thread waiter([&] { woke = event.Wait(platform::INFINITE); });
  event.Set();
  waiter.join();
  EXPECT_TRUE(woke);
  EXPECT_FALSE(event.Wait(0));
}

TEST(Event, AutoResetSetReleasesExactlyOneOfTwoWaiters) {
  platform::Event event(false, false);
  std::atomic<int> woke{0};
  std::vector<std::thread> waiters;
  // The finite wait lets the losing thread time out after 300 ms and add 0. With an infinite wait
  // its join would hang.
  for (int i = 0; i < 2; ++i) waiters.emplace_back([&] { woke += event.Wait(300) ? 1 : 0; });
  event.Set();
  for (auto& t : waiters) t.join();
  EXPECT_EQ(woke.load(), 1);
}

TEST(TextHelpers, BoundedCopiesAndFormatsAlwaysTerminate) {
  char out[8];
  EXPECT_EQ(platform::StrCopy(out, sizeof(out), "abcdefghij"), 7u);
  EXPECT_STREQ(out, "abcdefg");
  // The limit of 5 counts the terminator: "42-xyz" is cut to "42-x". The result is the 4
  // characters written, not the 6 that snprintf would report.
  EXPECT_EQ(platform::FormatBounded(out, 5, "%d-%s", 42, "xyz"), 4u);
  EXPECT_STREQ(out, "42-x");
  EXPECT_EQ(platform::Format("%s=%u", "k", 7u), "k=7");
  EXPECT_EQ(platform::StrCompareNoCase("Data", "dATA"), 0);
  // Holds only when case is folded, since 'a' (0x61) is above 'B' (0x42) as a raw byte.
  EXPECT_LT(platform::StrCompareNoCase("a", "B"), 0);
  EXPECT_TRUE(platform::StrEqualNoCase("Shader.USH", "shader.ush"));
  EXPECT_FALSE(platform::StrEqualNoCase("a", "ab"));
  EXPECT_EQ(platform::BoundedLength("abcd", 4), 4u);
  EXPECT_EQ(platform::BoundedLength("ab\0d", 4), 2u);
}

}  // namespace
