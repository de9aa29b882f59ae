// Frame timer, day clock and orbits on an injected clock.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

#include "engine/DayClock.h"
#include "engine/FrameTimer.h"
#include "platform/sys/Sys.h"

namespace {

class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetTickSourceForTest([this] { return ticks.load(); }); }
  void TearDown() override { platform::SetTickSourceForTest(nullptr); }
  std::atomic<uint32_t> ticks{5000};
};

using FrameTimerTest = ClockTest;

TEST_F(FrameTimerTest, LongFrameIsCappedAtTheMaximumStep) {
  CBRG_FrameTimer timer;
  timer.m_MaxStep = 0.075f;
  timer.Reset();
  ticks += 16;
  timer.Update();
  EXPECT_FLOAT_EQ(timer.m_Step, 0.016f);
  EXPECT_EQ(timer.m_GameClock, 16u);
  ticks += 500;
  timer.Update();
  EXPECT_FLOAT_EQ(timer.m_Step, 0.075f);
  EXPECT_FLOAT_EQ(timer.m_GameTime, 0.016f + 0.075f);
  EXPECT_EQ(timer.m_GameClock, 91u);
  // The stall is not made up later: the next frame steps from the capped clock.
  ticks += 10;
  timer.Update();
  EXPECT_FLOAT_EQ(timer.m_Step, 0.010f);
  EXPECT_EQ(timer.m_GameClock, 101u);
  EXPECT_EQ(timer.m_FrameCount, 3u);
}

TEST_F(FrameTimerTest, RateScalesGameTimeButNotTheStep) {
  CBRG_FrameTimer timer;
  timer.Reset();
  timer.m_Rate = 2.0f;
  ticks += 100;
  timer.Update();
  EXPECT_EQ(timer.m_GameClock, 200u);
  EXPECT_FLOAT_EQ(timer.m_Step, 0.1f);
}

TEST_F(FrameTimerTest, PausedTimerHoldsGameTimeAndDoesNotCountFrames) {
  CBRG_FrameTimer timer;
  timer.Reset();
  ticks += 40;
  timer.Update();
  timer.m_Paused = 1;
  ticks += 300;
  timer.Update();
  EXPECT_EQ(timer.m_GameClock, 40u);
  EXPECT_FLOAT_EQ(timer.m_Step, 0.0f);
  EXPECT_EQ(timer.m_FrameCount, 1u);
  timer.m_Paused = 0;
  ticks += 20;
  timer.Update();
  EXPECT_EQ(timer.m_GameClock, 60u);
}

TEST_F(FrameTimerTest, RealClockWrapKeepsCounting) {
  ticks = 0xFFFFFFF0u;
  CBRG_FrameTimer timer;
  timer.m_MaxStep = 0.075f;
  timer.Reset();
  ticks += 0x20;  // wraps to 0x10
  timer.Update();
  EXPECT_EQ(timer.m_GameClock, 0x20u);
}

using DayClockTest = ClockTest;

TEST_F(DayClockTest, StartTimeSixAtSpeed2000StartsTheDayAt21600Seconds) {
  CBRG_DayClock clock;
  clock.m_TimeSpeed = 2000.0f;
  clock.StartAt(6.0);
  clock.Update();
  EXPECT_FLOAT_EQ(clock.m_TimeOfDay, 21600.0f);
  // One real second is 2000 game seconds.
  ticks += 1000;
  clock.Update();
  EXPECT_FLOAT_EQ(clock.m_TimeOfDay, 23600.0f);
}

TEST_F(DayClockTest, DayCounterStepsAtNoonAndWrapsAfter29) {
  CBRG_DayClock clock;
  clock.m_TimeSpeed = 2000.0f;
  clock.StartAt(11.0);
  EXPECT_FALSE(clock.Update());
  EXPECT_EQ(clock.m_DayCounter, 0u);
  ticks += 2000;  // 11:00 -> 12:06:40
  EXPECT_TRUE(clock.Update());
  EXPECT_EQ(clock.m_DayCounter, 1u);
  EXPECT_EQ(clock.SkyPhase(), 0u);
  ticks += 2000;  // still afternoon: no second step
  EXPECT_FALSE(clock.Update());
  EXPECT_EQ(clock.m_DayCounter, 1u);
  for (uint32_t day = 2; day <= 30; ++day) {
    ticks += 21600;  // half a game day: the morning after
    clock.Update();
    ticks += 21600;  // past noon again
    clock.Update();
    EXPECT_EQ(clock.m_DayCounter, day % 30) << "day " << day;
  }
  EXPECT_EQ(clock.SkyPhase(), 0u);
}

TEST_F(DayClockTest, TimeOfDayStaysExactAfterDaysOfRunningAndAcrossTheTickWrap) {
  ticks = 0xFFF00000u;  // the tick wraps about 17 minutes in
  CBRG_DayClock clock;
  clock.m_TimeSpeed = 2000.0f;
  clock.StartAt(0.0);
  clock.Update();
  // Three real days in steps of one minute, then 7 ms: 7 ms is 14 game seconds.
  for (int minute = 0; minute < 3 * 24 * 60; ++minute) {
    ticks += 60000;
    clock.Update();
  }
  const float before = clock.m_TimeOfDay;
  ticks += 7;
  clock.Update();
  EXPECT_FLOAT_EQ(clock.m_TimeOfDay - before, 14.0f);
  // 3 real days = 259200 s real = 518400000 game s, a whole number of game days.
  EXPECT_FLOAT_EQ(before, 0.0f);
}

TEST_F(DayClockTest, NewSpeedKeepsTheTimeOfDay) {
  CBRG_DayClock clock;
  clock.m_TimeSpeed = 2000.0f;
  clock.StartAt(6.0);
  clock.Update();
  clock.SetSpeed(100.0f);
  clock.Update();
  EXPECT_NEAR(clock.m_TimeOfDay, 21600.0f, 0.01f);
  ticks += 1000;
  clock.Update();
  EXPECT_NEAR(clock.m_TimeOfDay, 21700.0f, 0.01f);
}

struct OrbitCase {
  float phase;
  float timeOfDay;
  float y;
  float z;
};
void PrintTo(const OrbitCase& c, std::ostream* os) { *os << "phase " << c.phase << " t " << c.timeOfDay; }

class OrbitTest : public ::testing::TestWithParam<OrbitCase> {};

TEST_P(OrbitTest, PositionFollowsTheTimeOfDay) {
  CBRG_Orbit orbit;
  orbit.Place(GetParam().phase, 20000.0f);
  orbit.Update(GetParam().timeOfDay);
  EXPECT_GE(orbit.m_Angle, 0.0f);
  EXPECT_LE(orbit.m_Angle, 6.2831853f);
  EXPECT_FLOAT_EQ(orbit.m_Position[0], 0.0f);
  EXPECT_NEAR(orbit.m_Position[1], GetParam().y, 2.0f);
  EXPECT_NEAR(orbit.m_Position[2], GetParam().z, 2.0f);
}

// Angle = t / 86400 * 2 pi - pi + phase: the sun (phase 0) is at -radius at midnight and at
// +radius at noon; the moon (phase pi) the other way round.
const OrbitCase kOrbitCases[] = {
    {0.0f, 0.0f, -20000.0f, 0.0f},     {0.0f, 43200.0f, 20000.0f, 0.0f},
    {0.0f, 21600.0f, 0.0f, -20000.0f}, {0.0f, 64800.0f, 0.0f, 20000.0f},
    {3.14159265f, 0.0f, 20000.0f, 0.0f}, {3.14159265f, 43200.0f, -20000.0f, 0.0f},
};
INSTANTIATE_TEST_SUITE_P(SunAndMoon, OrbitTest, ::testing::ValuesIn(kOrbitCases));

}  // namespace
