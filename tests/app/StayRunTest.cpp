// A player who stands still in the world stays there: the zone's regular markers keep the client's
// silence time-out from running out. The client's time-out is set to 10 s (a sanitizer build on a
// loaded machine can stall for seconds on its first frames in the world) and the zone's marker to
// every second; the drive stops once the world shows, and the idle stretch after that lasts three
// time-outs by the client's own clock; without the markers the same run ends at the main menu.
// The zone's second character stands still after its first place (a step of ten minutes), so
// that nothing but the markers reaches the client in the idle stretch: its place sent again
// every five seconds would keep the client. Each case runs in a shard of its own, on ports the
// system gives.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "client/game/Game.h"
#include "client/seams/Screens.h"
#include "tests/app/ClientRunFixture.h"
#include "tools/hxdrive/Drive.h"

namespace hx::test {
namespace {

const std::string kShots = HX_SHOT_DIR;
constexpr uint32_t kIdleTimeOuts = 3;  // the idle stretch, in the client's time-outs

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct StayCase {
  const char* name;
  uint32_t markerMs;  // the zone's marker interval; 0xFFFFFFFF sends none
  bool staysInWorld;
};
void PrintTo(const StayCase& c, std::ostream* os) { *os << c.name; }

class StayRunTest : public DemoDriveSuite<StayRunTest>, public ::testing::WithParamInterface<StayCase> {
 public:
  static std::map<std::string, std::string> ExtraSources() { return {{"files/HXConfig.ini", "NetTimeOutValue=10000\n"}}; }
};

TEST_P(StayRunTest, AnIdleCharacterPastTheTimeOutStaysInTheWorldOnlyWhileTheZoneSendsItsMarkers) {
  const StayCase& c = GetParam();
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  WorldDrive world(run, true);
  // The player stands still once the world shows.
  std::vector<hx::drive::Step> steps = world.TakeStepsStandingInTheWorld();
  ASSERT_FALSE(steps.empty());
  // The idle stretch on the client's clock, from the frame after the drive's last step, and the
  // time since the client last heard from the zone.
  bool idle = false;
  uint32_t idleFrom = 0, idleMs = 0, silentMs = 0, timeOutMs = 0;
  bool leftWorld = false;
  uint32_t screenAtEnd = 0;
  // The window closes once the client left the world, or once it has stayed the whole stretch
  // while the zone still reaches it; a client left in silence is given until it leaves (the
  // linger only bounds a client that never does).
  hx::drive::CDrive drive(std::move(hand), std::move(steps), kShots, std::string("stay-") + c.name + "-",
                          world.Timing(std::chrono::minutes(3), std::chrono::milliseconds(1500), [&] {
                            return leftWorld ||
                                   (idle && idleMs > kIdleTimeOuts * timeOutMs && silentMs < timeOutMs);
                          }));
  {
    hx::server::ServerOptions options = run.ServerOptions(std::string("stay-") + c.name + "-");
    options.markerMs = c.markerMs;
    options.secondStepMs = 600000;
    EXPECT_EQ(run.RunInWindow(options,
                              [&](CHXO_Game& game, int frame) {
                                const uint32_t now = game.Services().clock->Now();
                                if (drive.Done() && !idle) {
                                  idle = true;
                                  idleFrom = now;
                                  timeOutMs = game.Data().m_Config.netTimeOut;
                                }
                                if (idle) idleMs = now - idleFrom;
                                silentMs = now - game.m_dwLastRecvTick;
                                if (idle && !game.m_bInWorld) leftWorld = true;
                                screenAtEnd = game.ScreenMode();
                                drive.OnFrame(game, frame);
                              }),
                      0);
  }
  const std::string rec = run.Record();
  ASSERT_TRUE(drive.Done()) << drive.StopLine() << "\n" << rec << run.Logs();
  EXPECT_EQ(timeOutMs, 10000u);
  EXPECT_EQ(Has(rec, "zone marker "), c.staysInWorld) << rec;
  EXPECT_EQ(leftWorld, !c.staysInWorld) << "idle for " << idleMs << " ms of the client's clock\n" << rec;
  if (c.staysInWorld) {
    EXPECT_GT(idleMs, kIdleTimeOuts * timeOutMs);
  }
  EXPECT_EQ((screenAtEnd & 0xF000u) == SCREEN_IN_GAME, c.staysInWorld) << std::hex << screenAtEnd;
}

INSTANTIATE_TEST_SUITE_P(Zones, StayRunTest,
                         ::testing::ValuesIn(std::vector<StayCase>{{"WithMarkers", 1000, true},
                                                                   {"WithoutMarkers", 0xFFFFFFFFu, false}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hx::test
