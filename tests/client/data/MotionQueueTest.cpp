/*
 * Feeds timed position and jump samples to a motion queue and checks the pose, action code,
 * animation rate and remaining samples that come out. The fixture binds the queue to its own
 * sample pools and to a clock moved by hand, so elapsed time is exact. The movement tests queue a
 * first sample, call Update so that its segment starts at the current tick, then add a second
 * sample and ticks and call Update again to read the pose. The last test works without the fixture
 * and uses the pools that the startup sequence creates.
 */
#include "client/data/MotionQueue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "client/seams/GameServices.h"
#include "foundation/Matrix.h"
#include "engine/core/Startup.h"

namespace {

// Time passes only when a test adds to tick or when Sleep is called, which adds its milliseconds
// without blocking.
class HandClock final : public IHXO_Clock {
 public:
  uint32_t Now() override { return tick; }
  void Sleep(uint32_t ms) override { tick += ms; }
  uint32_t tick = 1000;
};

class MotionQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Binding comes before the first sample, because an unbound queue drops what it is given.
    queue.Bind(&pools, &clock);
    queue.SetSpeeds(230, 160, 80, 60);
  }
  // Gives the samples back while the pools still exist.
  void TearDown() override { queue.Clear(); }
  // Lists the times in queue order, so one comparison checks both which samples are left and how
  // they are sorted.
  std::vector<uint32_t> Times() const {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < queue.SampleCount(); ++i) out.push_back(queue.SampleAt(i)->time);
    return out;
  }
  void Pos(uint32_t t, float x, float z, float facing = 0, uint8_t motion = 2) {
    queue.AddPositionSample(t, x, 0, z, facing, motion);
  }
  CHXO_SamplePools pools;
  HandClock clock;
  CHXO_MotionQueue queue;
  CBRG_Matrix pose;
  uint32_t code = 0;
};

TEST_F(MotionQueueTest, SpeedsDefaultBackwardAndWalkingFromTheRunSpeed) {
  struct Case { float in[4]; float out[5]; };
  // The inputs are run, run back, walk and walk back. A run back speed of zero or less becomes the
  // run speed, and a walking speed of zero or less becomes half of it: 200 gives 200, 100 and 100.
  // The fifth output is one and a half times the run speed, so 230 gives 345.
  const Case cases[] = {
      {{230, 160, 80, 60}, {230, 160, 80, 60, 345}},
      {{200, 0, 0, 0}, {200, 200, 100, 100, 300}},
      {{200, -1, -5, 0}, {200, 200, 100, 100, 300}},
  };
  for (const Case& c : cases) {
    queue.SetSpeeds(c.in[0], c.in[1], c.in[2], c.in[3]);
    EXPECT_FLOAT_EQ(queue.RunSpeed(), c.out[0]);
    EXPECT_FLOAT_EQ(queue.RunBackSpeed(), c.out[1]);
    EXPECT_FLOAT_EQ(queue.WalkSpeed(), c.out[2]);
    EXPECT_FLOAT_EQ(queue.WalkBackSpeed(), c.out[3]);
    EXPECT_FLOAT_EQ(queue.ExtraSpeed(), c.out[4]);
  }
}

TEST_F(MotionQueueTest, LateSampleGoesFirstWithItsOffsetAndStandsAtTheFirstSample) {
  Pos(300, 30, 0);
  Pos(100, 10, 0);
  Pos(200, 20, 0);
  EXPECT_EQ(Times(), (std::vector<uint32_t>{100, 200, 300}));
  EXPECT_TRUE(queue.Restarting());
  // Sample 100 went in ahead of 300, which gives 100 - 300 = -200. Sample 200 then goes between
  // the two and leaves the offset alone.
  EXPECT_EQ(queue.RestartOffset(), -200);
  ASSERT_EQ(queue.Update(&pose, &code, 1), 1);
  // The negative offset is clamped: the character stands at the new first sample, not behind it.
  EXPECT_FLOAT_EQ(pose.m[3][0], 10.0f);
  EXPECT_EQ(code, 0u);
  EXPECT_FALSE(queue.Restarting());
}

TEST_F(MotionQueueTest, SampleTimesCompareAcrossTheClockWrap) {
  Pos(0xFFFFFF00u, 0, 0);
  // Compared as plain numbers 0x10 would sort first. Taken as a wrapping 32-bit difference it lies
  // 0x110 = 272 ms after the first sample, and 0xFFFFFFF0 lies 240 ms after it, so that one
  // belongs in between.
  Pos(0x00000010u, 1, 0);
  Pos(0xFFFFFFF0u, 2, 0);
  EXPECT_EQ(Times(), (std::vector<uint32_t>{0xFFFFFF00u, 0xFFFFFFF0u, 0x10u}));
  EXPECT_FALSE(queue.Restarting());
}

TEST_F(MotionQueueTest, EleventhSampleDropsTheOldestAndRestartsFromTheNewFirst) {
  // The times run from 0 to 1000 ms, far below the five second limit, so only the limit of ten
  // samples can drop anything. Each x equals its index, which is why a pose at 1.0 means the
  // sample with time 100.
  for (uint32_t i = 0; i < 11; ++i) Pos(100 * i, static_cast<float>(i), 0);
  EXPECT_EQ(queue.SampleCount(), 10u);
  EXPECT_EQ(queue.SampleAt(0)->time, 100u);
  EXPECT_EQ(queue.RestartOffset(), -1);
  ASSERT_EQ(queue.Update(&pose, &code, 1), 1);
  EXPECT_FLOAT_EQ(pose.m[3][0], 1.0f);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(pools.UsedCount(), 10u);  // the dropped sample went back to its pool
}

TEST_F(MotionQueueTest, SpanOverFiveSecondsDropsOldestBeforeThePose) {
  Pos(0, 0, 0);
  Pos(2000, 20, 0);
  Pos(5000, 50, 0);
  EXPECT_EQ(queue.SampleCount(), 3u);  // exactly 5000 ms is kept
  // The span is now 5500 ms. Dropping the sample at 0 leaves 5500 - 2000 = 3500 ms, so one drop is
  // enough and the pose is taken from x = 20.
  Pos(5500, 55, 0);
  ASSERT_EQ(queue.Update(&pose, &code, 1), 1);
  EXPECT_EQ(Times(), (std::vector<uint32_t>{2000, 5000, 5500}));
  EXPECT_FLOAT_EQ(pose.m[3][0], 20.0f);
}

TEST_F(MotionQueueTest, EqualPositionsCollapseWhenTheFirstIsReached) {
  Pos(0, 0, 0);
  Pos(100, 10, 0);
  Pos(200, 10, 0);
  Pos(300, 20, 0);
  // Advancing drops sample 0. The new first sample, 100, has the same place as 200, so it goes too
  // and the segment starts at the later of the two.
  queue.Advance();
  EXPECT_EQ(Times(), (std::vector<uint32_t>{200, 300}));
}

TEST_F(MotionQueueTest, PositionNearAPendingJumpPointIsIgnored) {
  struct Case { float distance; uint32_t count; uint32_t remembered; };
  // At 5 units the position is ignored and the count stays at 2, the two halves of the jump. At 6
  // units it is queued as a third sample, and the remembered jump kind is reset to 0.
  for (const Case& c : {Case{5.0f, 2, 64}, Case{6.0f, 3, 0}}) {
    // Without this the jump remembered from the first case would make the same jump point in the
    // second case count as a repeat.
    queue.Clear();
    queue.AddStopSample(100, 0, 0, 0, 0, 2, 64);
    Pos(200, c.distance, 0);
    EXPECT_EQ(queue.SampleCount(), c.count) << c.distance;
    EXPECT_EQ(queue.RememberedJumpKind(), c.remembered) << c.distance;
  }
}

TEST_F(MotionQueueTest, JumpPointQueuesBothHalvesDropsLaterSamplesAndIgnoresARepeat) {
  Pos(100, 0, 0);
  Pos(500, 50, 0);
  // The jump at 200 lies before the queued sample at 500, which is therefore dropped. Its position
  // half keeps time 200 and its stop half gets 201, so the two stay in order.
  queue.AddStopSample(200, 20, 0, 0, 1.0f, 2, 264);
  EXPECT_EQ(Times(), (std::vector<uint32_t>{100, 200, 201}));
  EXPECT_EQ(queue.SampleAt(2)->kind, kSampleStop);
  // Only the time differs from the jump before, and that does not make it a new one.
  queue.AddStopSample(300, 20, 0, 0, 1.0f, 2, 264);
  EXPECT_EQ(queue.SampleCount(), 3u);
  queue.AddStopSample(300, 20, 0, 0, 1.5f, 2, 264);  // another facing is a new jump
  EXPECT_EQ(queue.SampleCount(), 5u);
}

TEST_F(MotionQueueTest, JumpPointReachesTheFrontAndIsPeeked) {
  queue.AddStopSample(100, 7, 0, 3, 0.5f, 2, 136);
  ASSERT_EQ(queue.Update(&pose, &code, 1), 1);  // the position half
  uint32_t kind = 0;
  float facing = 0;
  EXPECT_EQ(queue.PeekStopSample(&kind, &pose, &facing), 1);
  EXPECT_EQ(kind, 136u);
  EXPECT_FLOAT_EQ(facing, 0.5f);
  EXPECT_FLOAT_EQ(pose.m[3][0], 7.0f);
  // With the stop half in front Update returns 0 instead of 1.
  EXPECT_EQ(queue.Update(&pose, &code, 1), 0);
}

TEST_F(MotionQueueTest, TurnGoesTheShortWayAndNeverPassesTheTarget) {
  const float pi2 = 2.0f * std::numbers::pi_v<float>;
  // From 0.1 the short way to 6.2 leads down through zero: 0.1 + (2 pi - 6.2) is about 0.183
  // radians. At 9.424778 radians per second that takes about 19.4 ms, so 19 ms stops just short
  // and 20 ms arrives. The long intervals check that the turn stops at the target.
  for (uint32_t dt : {1u, 10u, 19u, 20u, 50u, 300u, 1000u, 100000u}) {
    // Puts the facing back, so that each interval is measured from the same angle.
    queue.SetFacing(0.1f);
    const float f = queue.TurnTowards(6.2f, clock.tick + dt, 1);
    // Crossing zero splits the permitted arc in two: from 0.1 down to 0, and from a full turn down
    // to 6.2. The small margins allow for float rounding.
    const bool onShortWay = (f <= 0.1f + 1e-6f) || (f >= 6.2f - 1e-5f && f < pi2);
    EXPECT_TRUE(onShortWay) << dt << " ms gave " << f;
    const float expected = dt >= 20 ? 6.2f : CHXO_MotionQueue::WrapAngle(0.1f - 9.424778f * dt * 0.001f);
    EXPECT_NEAR(f, expected, 1e-4f) << dt;
  }
  queue.SetFacing(0.1f);
  EXPECT_FLOAT_EQ(queue.TurnTowards(6.2f, clock.tick + 300, 0), 0.1f);  // turning off
}

TEST_F(MotionQueueTest, SprintPairMovesAtItsMeasuredSpeedWithItsRate) {
  Pos(0, 0, 0, 0, 3);
  ASSERT_EQ(queue.Update(&pose, &code, 1), 1);  // alone: the segment starts now
  Pos(200, 0, 100, 0, 3);
  // The segment is timed by the clock, now at 1100, and not by the sample times 0 and 200, which
  // only supply the speed.
  clock.tick += 100;
  ASSERT_EQ(queue.Update(&pose, &code, 1), 1);
  // 100 units between samples 200 ms apart make 500 units per second, so 100 ms cover 50. The
  // animation is sped up by the same ratio to the run speed, 500 / 230.
  EXPECT_NEAR(pose.m[3][2], 50.0f, 1e-3f);
  EXPECT_EQ(code, CHXO_MotionQueue::kRun);
  EXPECT_NEAR(queue.AnimationRate(), 500.0f / 230.0f, 1e-5f);
}

TEST_F(MotionQueueTest, EqualTimeStampsSprintAtTheRunSpeed) {
  Pos(0, 0, 0, 0, 3);
  ASSERT_EQ(queue.Update(&pose, &code, 1), 1);
  // A time difference of zero gives no speed to measure, so the run speed is used: 230 units per
  // second for 100 ms make 23, at the normal animation rate.
  Pos(0, 0, 100, 0, 3);
  clock.tick += 100;
  ASSERT_EQ(queue.Update(&pose, &code, 1), 1);
  EXPECT_NEAR(pose.m[3][2], 23.0f, 1e-3f);
  EXPECT_FLOAT_EQ(queue.AnimationRate(), 1.0f);
}

TEST_F(MotionQueueTest, MotionClassPicksActionAndSpeed) {
  struct Case { uint8_t a, b; float toZ; uint32_t code; float speed; };
  // Facing 0 looks along positive z, so a negative toZ means going backwards. The speed comes from
  // the motion class and direction; the 100 units per second that the samples themselves would
  // give play no part.
  const Case cases[] = {
      {1, 1, 100, CHXO_MotionQueue::kWalk, 80},      {1, 1, -100, CHXO_MotionQueue::kWalkBack, 60},
      {2, 2, 100, CHXO_MotionQueue::kRun, 230},      {2, 2, -100, CHXO_MotionQueue::kRunBack, 160},
      {3, 3, -100, CHXO_MotionQueue::kRunBack, 160}, {0, 1, 100, CHXO_MotionQueue::kWalk, 80},
      {7, 0, 100, CHXO_MotionQueue::kRun, 230},
  };
  for (const Case& c : cases) {
    queue.Clear();
    Pos(0, 0, 0, 0, c.a);
    ASSERT_EQ(queue.Update(&pose, &code, 1), 1);
    Pos(1000, 0, c.toZ, 0, c.b);
    clock.tick += 100;
    ASSERT_EQ(queue.Update(&pose, &code, 0), 1);
    EXPECT_EQ(code, c.code) << int(c.a) << " " << c.toZ;
    // Backward cases end at negative z, hence the absolute value. Walking at 80 for 100 ms gives 8
    // units.
    EXPECT_NEAR(std::fabs(pose.m[3][2]), c.speed * 0.1f, 1e-3f) << int(c.a) << " " << c.toZ;
  }
}

TEST_F(MotionQueueTest, ReachingTheSecondSampleAdvancesAndWalksOn) {
  Pos(0, 0, 0, 0, 2);
  ASSERT_EQ(queue.Update(&pose, &code, 1), 1);
  Pos(100, 0, 23, 0, 2);
  Pos(200, 0, 46, 0, 2);
  clock.tick += 150;  // 34.5 units at 230 per second: past the second sample
  ASSERT_EQ(queue.Update(&pose, &code, 1), 1);
  EXPECT_EQ(Times(), (std::vector<uint32_t>{100, 200}));
  // The 11.5 units walked beyond the second sample are not carried over.
  EXPECT_NEAR(pose.m[3][2], 23.0f, 1e-3f);  // the segment starts anew at the reached sample
}

TEST_F(MotionQueueTest, ClearReturnsEverySampleAndForgetsTheJump) {
  Pos(0, 0, 0);
  queue.AddStopSample(100, 0, 0, 9, 0, 2, 64);
  // One position sample plus the two halves of the jump.
  EXPECT_EQ(pools.UsedCount(), 3u);
  queue.Clear();
  EXPECT_EQ(pools.UsedCount(), 0u);
  EXPECT_EQ(queue.RememberedJumpKind(), 0u);
  EXPECT_EQ(queue.FindPositionSample(&pose), 0);
}

TEST_F(MotionQueueTest, FindPositionSampleGivesTheNewestPosition) {
  Pos(0, 1, 0, 0.25f);
  Pos(100, 2, 0, 0.5f);
  ASSERT_EQ(queue.FindPositionSample(&pose), 1);
  EXPECT_FLOAT_EQ(pose.m[3][0], 2.0f);
  // The first matrix element is the cosine of the facing, so this shows that the facing comes from
  // the newest sample as well.
  EXPECT_NEAR(pose.m[0][0], std::cos(0.5f), 1e-6f);
}

TEST(SamplePoolsTest, UnboundQueueDropsSamplesAndProcessPoolsFollowTheStartupSequence) {
  CHXO_MotionQueue queue;
  queue.AddPositionSample(0, 0, 0, 0, 0, 1);
  EXPECT_EQ(queue.SampleCount(), 0u);
  ASSERT_EQ(CHXO_SamplePools::Process(), nullptr);
  {
    CBRG_StartupSequence sequence;
    AddSamplePoolStartupSteps(sequence);
    sequence.Start();
    ASSERT_NE(CHXO_SamplePools::Process(), nullptr);
    // No clock is needed, since this part only adds and clears samples.
    queue.Bind(CHXO_SamplePools::Process(), nullptr);
    queue.AddPositionSample(0, 0, 0, 0, 0, 1);
    EXPECT_EQ(CHXO_SamplePools::Process()->positions.BlockCount(), 1u);
    // The sample has to go back before Exit, which takes the process pools away.
    queue.Clear();
    sequence.Exit();
    EXPECT_EQ(CHXO_SamplePools::Process(), nullptr);
  }
}

}  // namespace
