// A player who stands still in the world stays there: the zone's regular markers keep the client's
// silence time-out from running out. The client's time-out is set to its shortest (5 s) and the
// zone's marker to every second, so the idle stretch after the world showed lasts three time-outs;
// without the markers the same run ends at the main menu. Each case has ports of its own and runs
// in a shard of its own, below the system's range of ephemeral ports (32768 and up), where any
// socket another test opens could take one first.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>

#include "client/game/Game.h"
#include "client/seams/Screens.h"
#include "tests/app/ClientRunFixture.h"
#include "tools/hxdrive/Drive.h"

namespace hx::test {
namespace {

const std::string kShots = HX_SHOT_DIR;
constexpr auto kIdle = std::chrono::seconds(15);  // three of the client's time-outs

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct StayCase {
  const char* name;
  uint32_t markerMs;  // the zone's marker interval; 0xFFFFFFFF sends none
  bool staysInWorld;
  uint16_t basePort;  // log-in port; world +1111, zone +2222, datagram +1212
};
void PrintTo(const StayCase& c, std::ostream* os) { *os << c.name; }

class StayRunTest : public DemoDriveSuite<StayRunTest>, public ::testing::WithParamInterface<StayCase> {
 public:
  static std::map<std::string, std::string> ExtraSources() { return {{"files/HXConfig.ini", "NetTimeOutValue=5000\n"}}; }
};

TEST_P(StayRunTest, AnIdleCharacterPastTheTimeOutStaysInTheWorldOnlyWhileTheZoneSendsItsMarkers) {
  const StayCase& c = GetParam();
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  WorldDrive world(run, true);
  using Clock = std::chrono::steady_clock;
  Clock::time_point idleFrom{};
  bool leftWorld = false;
  uint32_t screenAtEnd = 0;
  hx::drive::CDrive drive(std::move(hand), world.TakeSteps(), kShots, std::string("stay-") + c.name + "-",
                          world.Timing(kIdle + std::chrono::seconds(2), std::chrono::milliseconds(1500), [&] {
                            return leftWorld || (idleFrom != Clock::time_point{} && Clock::now() > idleFrom + kIdle);
                          }));
  {
    const uint16_t login = c.basePort, world = login + 1111, zone = login + 2222, datagram = login + 1212;
    hx::server::ServerOptions options = run.ServerOptions(std::string("stay-") + c.name + "-", login, world, zone);
    options.markerMs = c.markerMs;
    hx::server::CLocalServer server(options);
    ASSERT_TRUE(server.Start()) << "the ports " << login << ", " << world << ", " << zone << " are taken";
    run.options.headless = false;
    const std::string ports = "-ports=" + std::to_string(login) + "," + std::to_string(world) + "," +
                              std::to_string(zone) + "," + std::to_string(datagram);
    EXPECT_EQ(run.Run(ports,
                      [&](CHXO_Game& game, int frame) {
                        if (drive.Done() && idleFrom == Clock::time_point{}) idleFrom = Clock::now();
                        if (idleFrom != Clock::time_point{} && !game.m_bInWorld) leftWorld = true;
                        screenAtEnd = game.ScreenMode();
                        drive.OnFrame(game, frame);
                      }),
              0);
  }
  const std::string rec = run.Record();
  ASSERT_TRUE(drive.Done()) << drive.StopLine() << "\n" << rec;
  EXPECT_EQ(Has(rec, "zone marker "), c.staysInWorld) << rec;
  EXPECT_EQ(leftWorld, !c.staysInWorld);
  EXPECT_EQ((screenAtEnd & 0xF000u) == SCREEN_IN_GAME, c.staysInWorld) << std::hex << screenAtEnd;
}

INSTANTIATE_TEST_SUITE_P(Zones, StayRunTest,
                         ::testing::ValuesIn(std::vector<StayCase>{{"WithMarkers", 1000, true, 4777},
                                                                   {"WithoutMarkers", 0xFFFFFFFFu, false, 11777}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hx::test
