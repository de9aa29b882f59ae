// The radar in the demo world, closed and opened as a player does: its close box hides the whole
// radar (its tinted picture, the scene's map under it, the markers, the own character's dot and
// the camera mode's caption under it), and Shift+F4 shows it all again. The servers take free ports.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>

#include "client/game/Game.h"
#include "client/ui/UIEvent.h"
#include "tests/app/ClientRunFixture.h"
#include "tests/tools/DemoScreenChecks.h"
#include "tools/hxdrive/Drive.h"

namespace hx::test {
namespace {

const std::string kShots = HX_SHOT_DIR;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A box of the screen: its left and top edges in it, its right and bottom edges past it.
struct Area {
  int left, top, right, bottom;
  int Size() const { return (right - left) * (bottom - top); }
};

// The radar (widget 35) and its close box (38) in the demo's layout; the camera mode's caption under
// the radar (widget 1), its dark ground (it has no frame).
constexpr Area kRadar{672, 84, 792, 204};
constexpr int kCloseX = 782, kCloseY = 93;
constexpr Area kMode{674, 210, 790, 224};
constexpr uint32_t kModeGround = 0xFF101A2Cu;

// Whether two colours lie within 40 of each other in every channel.
bool Near(uint32_t p, uint32_t q) {
  for (const int shift : {0, 8, 16})
    if (std::abs(static_cast<int>(p >> shift & 0xFF) - static_cast<int>(q >> shift & 0xFF)) >= 40) return false;
  return true;
}

// Pixels of the radar's square that differ between the two shots.
int ChangedPixels(const DemoPixels& a, const DemoPixels& b) {
  int n = 0;
  for (int y = kRadar.top; y < kRadar.bottom; ++y)
    for (int x = kRadar.left; x < kRadar.right; ++x) n += !Near(a.At(x, y), b.At(x, y));
  return n;
}

// Pixels of the area near the colour that `colour` gives for their row: the world as it runs on
// from just left of the radar, or a fixed colour.
template <typename RowColour>
int PixelsNear(const DemoPixels& shot, const Area& a, RowColour colour) {
  int n = 0;
  for (int y = a.top; y < a.bottom; ++y)
    for (int x = a.left; x < a.right; ++x) n += Near(shot.At(x, y), colour(y));
  return n;
}
// Pixels of the area that show the world (near the pixel 6 left of the radar on the same row).
int WorldLikePixels(const DemoPixels& shot, const Area& a) {
  return PixelsNear(shot, a, [&shot](int y) { return shot.At(kRadar.left - 6, y); });
}
// Pixels of the camera mode's caption that show its dark ground.
int ModeGroundPixels(const DemoPixels& shot) {
  return PixelsNear(shot, kMode, [](int) { return kModeGround; });
}

class RadarRunTest : public DemoDriveSuite<RadarRunTest> {
 public:
  static std::map<std::string, std::string> ExtraSources() { return {}; }
};

TEST_F(RadarRunTest, TheCloseBoxHidesEveryPartOfTheRadarWithTheCameraModesCaptionAndShiftF4ShowsItAgain) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  WorldDrive world(run, true);
  const auto record = [&run] { return run.Record(); };
  bool open = false, loaded = false;
  world.Add("radar-open", [&] { return Has(record(), "zone position ") && open && loaded; },
            [](const hx::drive::CHand&, platform::HWND w) { LeftClickAt(w, kCloseX, kCloseY); },
            std::chrono::milliseconds(500));
  world.Add("radar-closed", [&] { return !open; },
            [](const hx::drive::CHand&, platform::HWND w) {
              platform::InjectKey(w, platform::VK_LSHIFT, true);
              platform::InjectKey(w, platform::VK_F1 + 3, true);
              platform::InjectKey(w, platform::VK_F1 + 3, false);
              platform::InjectKey(w, platform::VK_LSHIFT, false);
            },
            std::chrono::milliseconds(500));
  world.Add("radar-reopened", [&] { return open; }, nullptr, std::chrono::milliseconds(500));
  hx::drive::CDrive drive(std::move(hand), world.TakeSteps(), kShots, "radar-",
                          world.Timing(std::chrono::seconds(1), std::chrono::milliseconds(500)));
  {
    hx::server::CLocalServer server(run.ServerOptions("radar-"));
    ASSERT_TRUE(server.Start()) << "the local servers did not start";
    EXPECT_EQ(run.Run(ClientRun::PortsToken(server),
                      [&](CHXO_Game& game, int frame) {
                        if (CHXO_UIEventType* ui = game.UIEventIfAny(); ui && game.m_bInWorld)
                          open = ui->IsKeyWindowOpen(kWinRadar) != 0;
                        loaded = game.Radar().IsLoaded();
                        drive.OnFrame(game, frame);
                      }),
              0);
  }
  const std::string rec = run.Record();
  ASSERT_TRUE(drive.Done()) << drive.StopLine() << "\n" << FaultLines(run.Logs()) << rec;
  EXPECT_EQ(FaultLines(run.Logs()), "");
  const auto& shots = drive.ShotPixels();
  ASSERT_GE(shots.size(), 3u);
  const size_t n = shots.size();
  const int width = static_cast<int>(drive.ShotWidth());
  const DemoPixels before(shots[n - 3], width), closed(shots[n - 2], width), reopened(shots[n - 1], width);
  const int area = kRadar.Size();
  // Open, the radar's tinted picture stands apart from the sky beside it.
  EXPECT_LE(WorldLikePixels(before, kRadar), area / 10);
  // Closed, the square shows the world behind it (the sky beside it runs on into it): no tint,
  // no map and no dot are left.
  EXPECT_GE(WorldLikePixels(closed, kRadar), area * 9 / 10);
  EXPECT_GE(ChangedPixels(before, closed), area * 3 / 4);
  // Reopened, the radar is back as it was before.
  EXPECT_LE(ChangedPixels(before, reopened), area / 20);
  EXPECT_LE(WorldLikePixels(reopened, kRadar), area / 10);
  // The camera mode's caption goes and comes with it: its dark ground (behind its words) while open,
  // the world through it while closed.
  const int modeArea = kMode.Size();
  EXPECT_GE(ModeGroundPixels(before), modeArea / 2);
  EXPECT_GE(ModeGroundPixels(reopened), modeArea / 2);
  EXPECT_LE(ModeGroundPixels(closed), modeArea / 10);
  EXPECT_GE(WorldLikePixels(closed, kMode), modeArea * 9 / 10);
}

}  // namespace
}  // namespace hx::test
