// The client in the world against the local servers, driven as a player: with the map window open
// and the own character standing, a run of world frames allocates nothing on the main thread, over
// frames in which the camp fire's scorch mark expires and timed effects end. The program's
// operator new counts the main thread's allocations outside the test's frame hook.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "client/game/Game.h"
#include "engine/world/DecalManager.h"
#include "engine/world/VFXManager.h"
#include "tests/app/ClientRunFixture.h"
#include "tests/common/CountingNew.h"
#include "tools/hxdrive/Drive.h"

namespace hx::test {
namespace {

const std::string kShots = HX_SHOT_DIR;
constexpr uint32_t kWarmFrames = 100;      // after the map opened: what comes into view loads
// A text box written anew every frame takes memory for its line starts only once in about 128
// writes: the run is long enough to see that more than once. It goes on until a decal has expired
// and an effect has ended within it (the fire lays a mark that lasts 32 s and throws a burst of
// sparks, a timed effect of its own, every 30 s).
constexpr uint32_t kMeasuredFrames = 300;

class FrameAllocRunTest : public DemoDriveSuite<FrameAllocRunTest> {
 public:
  static std::map<std::string, std::string> ExtraSources() { return {}; }
};

TEST_F(FrameAllocRunTest, WorldFramesWithTheMapOpenAndTheCharacterStandingAllocateNothingOnTheMainThread) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  WorldDrive world(run, true);
  // The player stands still once the world shows.
  std::vector<hx::drive::Step> steps = world.TakeStepsStandingInTheWorld();
  ASSERT_FALSE(steps.empty());
  enum class Phase { kDriving, kOpening, kWarming, kMeasuring, kDone } phase = Phase::kDriving;
  uint32_t frameAt = 0, frames = 0;
  uint64_t countAt = 0, allocations = 0;
  bool mapShown = true;
  // Decals expired and timed effects ended within the measured frames, seen frame by frame.
  uint32_t decalsExpired = 0, effectsEnded = 0, expiredBefore = 0, timedBefore = 0;
  hx::drive::CDrive drive(std::move(hand), std::move(steps), kShots, "frame-alloc-",
                          world.Timing(std::chrono::minutes(3), std::chrono::milliseconds(500),
                                       [&] { return phase == Phase::kDone; }));
  {
    hx::server::CLocalServer server(run.ServerOptions("frame-alloc-"));
    ASSERT_TRUE(server.Start()) << "the local servers did not start";
    EXPECT_EQ(run.Run(ClientRun::PortsToken(server),
                      [&](CHXO_Game& game, int frame) {
                        hx::alloc::t_counting = false;  // the hook's own work is not the frame's
                        drive.OnFrame(game, frame);
                        const uint32_t drawn = game.Engine().FrameTimer().m_FrameCount;
                        switch (phase) {
                          case Phase::kDriving:
                            if (!drive.Done()) break;
                            platform::InjectKey(game.Window(), hx::drive::kMapKey, true);
                            platform::InjectKey(game.Window(), hx::drive::kMapKey, false);
                            phase = Phase::kOpening;
                            break;
                          case Phase::kOpening:
                            if (game.IsWindowOpen(kWinMap) == 0) break;
                            phase = Phase::kWarming;
                            frameAt = drawn;
                            break;
                          case Phase::kWarming:
                            if (drawn - frameAt < kWarmFrames) break;
                            phase = Phase::kMeasuring;
                            frameAt = drawn;
                            countAt = hx::alloc::g_count.load();
                            expiredBefore = game.Engine().Decals().ExpiredCount();
                            timedBefore = game.Engine().Effects().ListCount(VFXInstanceState::Timed);
                            break;
                          case Phase::kMeasuring: {
                            mapShown = mapShown && game.IsWindowOpen(kWinMap) != 0;
                            const uint32_t expired = game.Engine().Decals().ExpiredCount();
                            const uint32_t timed = game.Engine().Effects().ListCount(VFXInstanceState::Timed);
                            if (expired > expiredBefore) decalsExpired += expired - expiredBefore;
                            if (timed < timedBefore) effectsEnded += timedBefore - timed;
                            expiredBefore = expired;
                            timedBefore = timed;
                            if (drawn - frameAt < kMeasuredFrames || decalsExpired == 0 || effectsEnded == 0) break;
                            frames = drawn - frameAt;
                            allocations = hx::alloc::g_count.load() - countAt;
                            phase = Phase::kDone;
                            break;
                          }
                          case Phase::kDone: break;
                        }
                        hx::alloc::t_counting = phase == Phase::kMeasuring;
                      }),
              0);
  }
  hx::alloc::t_counting = false;
  ASSERT_TRUE(drive.Done()) << drive.StopLine() << "\n" << FaultLines(run.Logs()) << run.Record();
  ASSERT_EQ(phase, Phase::kDone) << "the map did not open, or the frames did not run; decals expired "
                                 << decalsExpired << ", effects ended " << effectsEnded;
  EXPECT_TRUE(mapShown);
  EXPECT_GE(frames, kMeasuredFrames);
  EXPECT_GT(decalsExpired, 0u);
  EXPECT_GT(effectsEnded, 0u);
  EXPECT_EQ(allocations, 0u) << "over " << frames << " frames; the first one's stack follows";
  if (allocations != 0) hx::alloc::PrintFirstStack();
  EXPECT_EQ(FaultLines(run.Logs()), "");
}

}  // namespace
}  // namespace hx::test
