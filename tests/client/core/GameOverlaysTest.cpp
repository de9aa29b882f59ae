// The game's side of other characters: movement operations filling the record's motion queue
// from the process's sample pools, and the radar zoom kept in the configuration.
#include <gtest/gtest.h>

#include "client/core/Game.h"
#include "tests/client/core/GameInputDoubles.h"
#include "tests/client/core/GameStepsDouble.h"
#include "tests/client/harness/Harness.h"

namespace hx::test {
namespace {

class GameOverlaysTest : public GameSeamTest {
 protected:
  void SetUp() override { CHXO_SamplePools::StartProcess(); }
  // Queues hold samples from the process pools, so the entities go first, the count must then be
  // 0, and the pools end last. Ending them earlier would leave queues with samples from pools that
  // are gone.
  void TearDown() override {
    game.Data().ClearEntities(true);
    EXPECT_EQ(CHXO_SamplePools::Process()->UsedCount(), 0u);
    CHXO_SamplePools::ExitProcess();
  }
};

TEST_F(GameOverlaysTest, RadarZoomHalvesAndDoublesWithinItsClampAndIsKept) {
  struct Step { int32_t in; float scale; };
  // An input of 1 halves and 0 doubles. From 0.125 the scale stops at 0.03125 and, on the way
  // back, at 0.25; the repeated values show that the limits hold.
  const Step steps[] = {{1, 0.0625f}, {1, 0.03125f}, {1, 0.03125f}, {0, 0.0625f}, {0, 0.125f}, {0, 0.25f}, {0, 0.25f}};
  game.Radar().SetScale(0.125f, 1);
  for (const Step& s : steps) {
    game.ZoomRadar(s.in);
    EXPECT_FLOAT_EQ(game.Radar().Scale(), s.scale);
    EXPECT_FLOAT_EQ(game.Data().m_Config.radarScale, s.scale);
  }
}

TEST_F(GameOverlaysTest, MovementOperationsFillTheRecordsQueue) {
  CharacterRecord* r = game.Data().AddCharacter(0x10000005);
  ASSERT_NE(r, nullptr);
  r->x = 10;
  r->facing = 1.0f;
  const float speeds[4] = {230, 160, 80, 60};
  game.StartMotionQueue(r, speeds);
  CHXO_MotionQueue* q = r->motionQueue;
  ASSERT_EQ(q->SampleCount(), 1u);
  EXPECT_FLOAT_EQ(q->RunSpeed(), 230.0f);
  EXPECT_FLOAT_EQ(q->Facing(), 1.0f);
  const float pos[3] = {20, 0, 0};
  game.AddPositionSample(r, game.Data().GetServerTime() + 100, pos, 0.5f, 2);
  // A stop adds two samples where a position adds one, so 1 from the start, then 1 and 2 make 4.
  game.AddStopSample(r, game.Data().GetServerTime() + 200, pos, 0.5f, 2, 64);
  EXPECT_EQ(q->SampleCount(), 4u);
  // 7.0 is more than a full turn, so the facing is brought back to about 0.717.
  game.SetMotionFacing(r, 7.0f);
  EXPECT_NEAR(q->Facing(), 7.0f - 6.2831853f, 1e-5f);
  game.ClearMotion(r);
  EXPECT_EQ(q->SampleCount(), 0u);
  // A fresh sample is queued so that the removal has something to give back.
  game.AddPositionSample(r, 0, pos, 0, 1);
  game.Data().RemoveCharacter(r);  // the queue's samples go back with the record
  EXPECT_EQ(CHXO_SamplePools::Process()->UsedCount(), 0u);
}

TEST_F(GameOverlaysTest, MarkersNeedALoadedMapAndNoRecordNoQueue) {
  const float pos[3] = {1, 2, 3};
  game.SetRadarMarker(7, pos, 16);
  game.SetRelicMarker(8, pos);
  EXPECT_EQ(game.Radar().MarkerCount(), 0u);
  EXPECT_EQ(game.MapMarkers().MarkerCount(), 0u);
  EXPECT_EQ(game.MotionQueueOf(nullptr), nullptr);
}

}  // namespace
}  // namespace hx::test
