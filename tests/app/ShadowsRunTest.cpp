// The shadow settings in the demo world, set as a player sets them: every step of the options
// page's Shadows slider and every preset button leaves the ground around the own character lit
// (at most a shadow under it), "Defaults" gives the first start's setting, and a start with the
// projected shadows stored in the settings draws it lit too. The servers take free ports.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "client/game/Game.h"
#include "client/seams/GameInput.h"
#include "client/ui/UIEvent.h"
#include "tests/app/ClientRunFixture.h"
#include "tests/tools/DemoScreenChecks.h"
#include "tools/hxdrive/Drive.h"

namespace hx::test {
namespace {

const std::string kShots = HX_SHOT_DIR;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The Shadows scroll bar (widget 203, 384..540 x 227..243): its arrows' middles.
constexpr int kShadowLowArrowX = 392, kShadowHighArrowX = 532, kShadowArrowY = 235;

// A setting made on the options page: a click at a point of it, and the shadow step the game
// stores and the engine's shadow mode that follow.
struct ShadowCase {
  const char* name;
  int x, y;
  int stored;      // ShadowDetailValue
  uint32_t mode;   // the engine's shadows: 0 projected, 1 blob, 2 off
};

// From a fresh demo's first start (step 2, the projected shadows): the slider down to 0 and up
// to 2 again, then the presets High, Best, Low, Medium and Defaults (widgets 208, 209, 206, 207
// and 201), which gives the first start's step again.
const ShadowCase kCases[] = {
    {"slider-down-1", kShadowLowArrowX, kShadowArrowY, 1, 1}, {"slider-0", kShadowLowArrowX, kShadowArrowY, 0, 2},
    {"slider-1", kShadowHighArrowX, kShadowArrowY, 1, 1},     {"slider-2", kShadowHighArrowX, kShadowArrowY, 2, 0},
    {"high", 435, 329, 2, 0},                                 {"best", 505, 329, 2, 0},
    {"low", 295, 329, 0, 2},                                  {"medium", 365, 329, 1, 1},
    {"defaults", 490, 427, 2, 0},
};

// Screen points of the ground ahead of and beside the own character inside the shadows' reach
// (60 to 160 units from its feet).
struct GroundPoints {
  std::vector<std::pair<int, int>> near;
};

GroundPoints GroundPointsOf(CHXO_Game& g) {
  GroundPoints points;
  const CBRG_Vector3 feet = g.m_World.ownTransform.GetRow(3);
  CBRG_Vector3 forward = g.m_World.ownTransform.GetRow(2);
  const float heading = std::atan2(forward.x, forward.z);
  for (int k = -6; k <= 6; ++k) {
    const float a = heading + static_cast<float>(k) * 0.2f;  // up to 69 degrees either side
    for (const float r : {60.0f, 90.0f, 120.0f, 160.0f}) {
      int32_t x = 0, y = 0;
      const CBRG_Vector3 at(feet.x + r * std::sin(a), feet.y, feet.z + r * std::cos(a));
      if (!g.WorldToScreen(at, &x, &y) || x < 0 || x >= 800 || y < 0 || y >= 540) continue;
      points.near.push_back({x, y});
    }
  }
  return points;
}

bool Black(uint32_t c) {
  return std::max({static_cast<int>(c >> 16 & 0xFF), static_cast<int>(c >> 8 & 0xFF), static_cast<int>(c & 0xFF)}) < 24;
}

// The ground near the character is lit: against the same frame with the shadows off, at most a
// tenth of its points (a shadow under the character) turned black.
void ExpectGroundLit(const DemoPixels& shot, const DemoPixels& off, const GroundPoints& points, const std::string& name) {
  ASSERT_GE(points.near.size(), 20u) << name;
  size_t black = 0;
  for (const auto& [x, y] : points.near) black += Black(shot.At(x, y)) && !Black(off.At(x, y)) ? 1 : 0;
  EXPECT_LE(black * 10, points.near.size()) << name << ": " << black << " of " << points.near.size()
                                            << " ground points black that are not with the shadows off";
}

class ShadowsRunTest : public DemoDriveSuite<ShadowsRunTest> {
 public:
  static std::map<std::string, std::string> ExtraSources() { return {}; }

 protected:
  // The data folder's settings with ShadowDetailValue set to `value`.
  void StoreShadowStep(int value) {
    const std::string path = s_data->Path() + "/HXConfig.ini";
    std::string text = ReadWholeFile(path);
    ASSERT_FALSE(text.empty());
    const std::string line = "ShadowDetailValue=" + std::to_string(value);
    if (Has(text, "ShadowDetailValue="))
      text = std::regex_replace(text, std::regex("ShadowDetailValue=[0-9-]*"), line);
    else
      text = std::regex_replace(text, std::regex("\\[System\\]\r?\n"), "$&" + line + "\r\n");
    ASSERT_TRUE(Has(text, line)) << text;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }
  // The data folder's settings as the demo ships them, before any run saved its own.
  void FreshSettings() {
    const std::string text = ReadWholeFile(std::string(HX_DEMO_DIR) + "/HXConfig.ini");
    ASSERT_FALSE(text.empty());
    std::ofstream(s_data->Path() + "/HXConfig.ini", std::ios::binary | std::ios::trunc) << text;
  }
};

// The drive into the world, the player standing still there, and on with `more` (each an in-world
// step told by the compass, ready once its readiness answers true).
struct MoreStep {
  std::string name;
  std::function<bool()> ready;
  std::function<void(const hx::drive::CHand&, platform::HWND)> act;
  std::chrono::milliseconds settle{-1};
};
std::vector<hx::drive::Step> StandingThen(WorldDrive& world, const std::vector<MoreStep>& more) {
  std::vector<hx::drive::Step> steps = world.TakeStepsStandingInTheWorld();
  for (const MoreStep& m : more) {
    steps.push_back({m.name, WorldDrive::kCompass, hx::drive::kHudFrame, m.act, true, nullptr, m.settle});
    world.ReadyWhen(m.name, m.ready);
  }
  return steps;
}

struct Seen {
  bool inWorld = false, optionsOpen = false;
  int stored = -1;
  uint32_t mode = 99;
  // The step and mode of the first frame in the world.
  int firstStored = -1;
  uint32_t firstMode = 99;
};

// The client driven against the local servers; `now` follows the game, `atShot` keeps the ground
// points each shot's frame was drawn with.
void RunWatchingShadows(ClientRun& run, hx::drive::CDrive& drive, const std::string& prefix, Seen* now,
                        std::map<std::string, GroundPoints>* atShot) {
  DrawnState<GroundPoints> drawn;
  hx::server::CLocalServer server(run.ServerOptions(prefix));
  ASSERT_TRUE(server.Start()) << "the local servers did not start";
  EXPECT_EQ(run.Run(ClientRun::PortsToken(server),
                    [&](CHXO_Game& game, int frame) {
                      now->inWorld = game.m_bInWorld != 0;
                      if (CHXO_UIEventType* ui = game.UIEventIfAny(); ui && now->inWorld)
                        now->optionsOpen = ui->IsKeyWindowOpen(kWinOptions) != 0;
                      now->stored = game.Data().m_Config.shadowDetailValue;
                      now->mode = game.Engine().Shadows().m_Lod;
                      if (now->inWorld && now->firstStored < 0) {
                        now->firstStored = now->stored;
                        now->firstMode = now->mode;
                      }
                      if (now->inWorld) drawn.Pass(game, GroundPointsOf(game));
                      DriveKeepingShotState(drive, game, frame, drawn, atShot);
                    }),
            0);
}

TEST_F(ShadowsRunTest, EveryShadowsSliderStepAndEveryPresetLeavesTheGroundNearTheCharacterLitAndDefaultsIsTheFirstStartsStep) {
  FreshSettings();
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  WorldDrive world(run, true);
  const auto record = [&run] { return run.Record(); };
  Seen now;
  std::vector<std::string> shotOf;  // the shot each case is judged on
  const auto press = [](const hx::drive::CHand& h, platform::HWND w) { h.Press(w, hx::drive::kOptionsKey); };
  std::vector<MoreStep> more = {{"shadows-open", [&] { return Has(record(), "zone position ") && now.inWorld; }, press}};
  for (const ShadowCase& c : kCases) {
    more.push_back({std::string("shadows-page-") + c.name, [&] { return now.optionsOpen; },
                    [c](const hx::drive::CHand&, platform::HWND w) { LeftClickAt(w, c.x, c.y); }});
    more.push_back({std::string("shadows-set-") + c.name,
                    [&now, c] { return now.stored == c.stored && now.mode == c.mode; }, press});
    more.push_back({std::string("shadows-") + c.name, [&] { return !now.optionsOpen; }, press,
                    std::chrono::milliseconds(1000)});
  }
  hx::drive::CDrive drive(std::move(hand), StandingThen(world, more), kShots, "shadows-",
                          world.Timing(std::chrono::seconds(1), std::chrono::milliseconds(400)));
  std::map<std::string, GroundPoints> atShot;
  RunWatchingShadows(run, drive, "shadows-", &now, &atShot);
  ASSERT_TRUE(run.Reached(drive));
  EXPECT_EQ(FaultLines(run.Logs()), "");
  const DemoPixels off = ShotOf(drive, "shadows-slider-0");
  for (const ShadowCase& c : kCases) {
    const std::string name = std::string("shadows-") + c.name;
    const DemoPixels shot = ShotOf(drive, name);
    const auto it = std::find_if(atShot.begin(), atShot.end(),
                                 [&name](const auto& kv) { return kv.first.find(name + ".png") != std::string::npos; });
    ASSERT_NE(it, atShot.end()) << "the frame of " << name << " was drawn from an unknown state";
    ExpectGroundLit(shot, off, it->second, name);
  }
  // The first start had the projected shadows, the top step, as "Defaults" gives; the last
  // setting is kept for the next start.
  EXPECT_EQ(now.firstStored, 2);
  EXPECT_EQ(now.firstMode, 0u);
  EXPECT_EQ(kCases[std::size(kCases) - 1].stored, now.firstStored);
  EXPECT_EQ(kCases[std::size(kCases) - 1].mode, now.firstMode);
  EXPECT_TRUE(Has(ReadWholeFile("HXConfig.ini"), "ShadowDetailValue=2")) << ReadWholeFile("HXConfig.ini");
}

TEST_F(ShadowsRunTest, AStartWithProjectedShadowsStoredDrawsTheGroundNearTheCharacterLit) {
  StoreShadowStep(2);
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  WorldDrive world(run, true);
  const auto record = [&run] { return run.Record(); };
  Seen now;
  // Then the shadows turned off on the options page for the frame to compare with.
  const auto press = [](const hx::drive::CHand& h, platform::HWND w) { h.Press(w, hx::drive::kOptionsKey); };
  const std::vector<MoreStep> more = {
      {"stored-world", [&] { return Has(record(), "zone position ") && now.inWorld && now.mode == 0 && !now.optionsOpen; },
       press, std::chrono::milliseconds(1500)},
      {"stored-page", [&] { return now.optionsOpen; },
       [](const hx::drive::CHand&, platform::HWND w) {
         LeftClickAt(w, kShadowLowArrowX, kShadowArrowY);
         LeftClickAt(w, kShadowLowArrowX, kShadowArrowY);
       }},
      {"stored-set-off", [&] { return now.stored == 0 && now.mode == 2; }, press},
      {"stored-off", [&] { return !now.optionsOpen; }, nullptr, std::chrono::milliseconds(1000)}};
  hx::drive::CDrive drive(std::move(hand), StandingThen(world, more), kShots, "shadows-stored-",
                          world.Timing(std::chrono::seconds(1), std::chrono::milliseconds(400)));
  std::map<std::string, GroundPoints> atShot;
  RunWatchingShadows(run, drive, "shadows-stored-", &now, &atShot);
  ASSERT_TRUE(run.Reached(drive));
  EXPECT_EQ(FaultLines(run.Logs()), "");
  const auto at = std::find_if(atShot.begin(), atShot.end(), [](const auto& kv) {
    return kv.first.find("stored-world.png") != std::string::npos;
  });
  ASSERT_NE(at, atShot.end()) << "the frame of stored-world was drawn from an unknown state";
  ExpectGroundLit(ShotOf(drive, "stored-world"), ShotOf(drive, "stored-off"), at->second, "stored-world");
}

}  // namespace
}  // namespace hx::test
