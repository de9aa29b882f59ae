// The client through the demo's gates against the zone server playing the demo's zone table, driven
// as a player with the default keys: the fighting stance taken in Greenhill, the forward key held
// from the start through the gate at the hill's foot into the vale and on, the character stays
// there, and the stance key once and the power's key there strike the goblin. And the camera
// stands behind the character after each zone change, into the vale and back.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "client/data/Data.h"
#include "client/game/Game.h"
#include "tests/app/ClientRunFixture.h"
#include "tools/hxdrive/Drive.h"
#include "tools/hxserver/LocalServer_Zones.h"

namespace hx::test {
namespace {

const std::string kShots = HX_SHOT_DIR;
const std::string kZones = HX_SOURCE_DIR "/tools/hxdemo/source/zones.txt";
// The default keys: next stance (E), the hot bar's second slot (the power).
constexpr platform::UINT kStanceKey = 0x45, kSlot2Key = 0x32;
constexpr int kSystemMessages = 68;
constexpr uint32_t kGreenhill = 1, kVale = 3;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
// The part of the record after the first line holding `mark` (empty without one).
std::string After(const std::string& record, const std::string& mark) {
  const size_t at = record.find(mark);
  return at == std::string::npos ? std::string() : record.substr(at);
}

// The zone of `scene` in the demo's zone table (a failure, and an empty zone, when it is missing).
hx::server::ZoneDesc ZoneOf(uint32_t scene) {
  hx::server::CZoneMap map;
  std::string why;
  if (!map.Load(kZones, &why)) ADD_FAILURE() << kZones << ": " << why;
  for (const hx::server::ZoneDesc& z : map.Zones())
    if (z.scene == scene) return z;
  ADD_FAILURE() << "no zone " << scene << " in " << kZones;
  return {};
}

// What a run reads of the game on each frame in the world.
struct Seen {
  uint32_t scene = 0;
  float at[2] = {};
  uint32_t stance = 0;
  uint32_t target = 0;
  std::chrono::steady_clock::time_point movedAt = std::chrono::steady_clock::now();
  bool Standing() const { return std::chrono::steady_clock::now() - movedAt > std::chrono::milliseconds(800); }
  void Read(CHXO_Game& g) {
    if (!g.m_bInWorld) {
      scene = 0;
      return;
    }
    scene = g.FrontEnd().sceneEntry.sceneId;
    float x = 0, y = 0, z = 0, heading = 0;
    if (g.OwnPose(&x, &y, &z, &heading)) {
      if (std::abs(x - at[0]) >= 0.5f || std::abs(z - at[1]) >= 0.5f) movedAt = std::chrono::steady_clock::now();
      at[0] = x;
      at[1] = z;
    }
    stance = g.Data().m_Own.stance;
    target = g.Data().m_pTarget ? g.Data().m_pTarget->id : 0;
  }
};

class ZoneChangeRunTest : public DemoDriveSuite<ZoneChangeRunTest> {
 public:
  static std::map<std::string, std::string> ExtraSources() { return {}; }
};

TEST_F(ZoneChangeRunTest, StanceTakenThenForwardHeldThroughTheGateStaysInTheValeWhereOneStanceKeyLetsThePowerStrike) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  const auto record = [&run] { return run.Record(); };
  const uint32_t goblin = [] {
    for (const hx::server::CrowdMember& c : ZoneOf(kVale).crowd)
      if (c.key == "goblin") return c.id;
    return 0u;
  }();
  ASSERT_NE(goblin, 0u);
  const hx::server::ZoneDesc vale = ZoneOf(kVale);
  Seen seen;
  NearestNpcPicker picker(goblin);
  std::u16string systemList, noStance;  // the system messages; text 2125
  bool leftTheVale = false;
  const std::string kArrived = "zone transfer -> scene=3";

  WorldDrive world(run, true);
  // The first walk stops at once: the stance key, then the forward key held from the start.
  world.ReadyWhen("world-moved", [] { return true; });
  world.Add("zones-stance", [&] { return seen.stance == 1 && Has(record(), "zone next stance id=1001 -> stance=1"); },
            [](const hx::drive::CHand&, platform::HWND w) { platform::InjectKey(w, hx::drive::kForwardKey, true); });
  // Held on through the vale, 1300 units past its entry, further than its gate back ever lay.
  // The walk's speed is the client's frame rate's: it is cut into legs of at most 650 units, each
  // a step of the drive, so that each step's limit measures the walk's progress.
  const auto valeWalked = [&] { return std::hypot(seen.at[0] - vale.entry[0], seen.at[1] - vale.entry[1]); };
  world.Add("zones-greenhill-way", [&] { return seen.scene == kVale || (seen.scene == kGreenhill && seen.at[1] > 700.0f); },
            nullptr, std::chrono::milliseconds(0));
  world.Add("zones-vale-arrived", [&] { return seen.scene == kVale; }, nullptr, std::chrono::milliseconds(0));
  world.Add("zones-vale-way", [&] { return seen.scene == kVale && valeWalked() > 650.0f; }, nullptr,
            std::chrono::milliseconds(0));
  world.Add("zones-vale-walked",
            [&] { return seen.scene == kVale && valeWalked() > 1300.0f; },
            [&](const hx::drive::CHand&, platform::HWND w) {
              platform::InjectKey(w, hx::drive::kForwardKey, false);
              picker.picking = true;
            });
  world.Add("zones-goblin", [&] { return seen.target == goblin && seen.Standing(); },
            [&](const hx::drive::CHand& h, platform::HWND w) {
              picker.picking = false;
              h.Press(w, kStanceKey);
            });
  world.Add("zones-vale-stance", [&] { return seen.stance == 1 && Has(After(record(), kArrived), "-> stance=1"); },
            [](const hx::drive::CHand& h, platform::HWND w) { h.Press(w, kSlot2Key); });
  world.Add("zones-vale-power", [&] { return Has(After(record(), kArrived), "zone power=7 target="); }, nullptr);
  std::vector<hx::drive::Step> steps = world.TakeSteps();
  for (hx::drive::Step& step : steps)
    if (step.screen == "world-moved") {
      step.settle = std::chrono::milliseconds(0);
      step.act = [](const hx::drive::CHand& h, platform::HWND w) {
        platform::InjectKey(w, hx::drive::kForwardKey, false);
        h.Press(w, kStanceKey);
      };
    }
  hx::drive::Timing timing = world.Timing(std::chrono::seconds(1), std::chrono::milliseconds(500));
  timing.step = std::chrono::seconds(45);  // a leg of the walk, or the vale's scene loading under the sanitizers
  hx::drive::CDrive drive(std::move(hand), std::move(steps), kShots, "zones-", timing);
  {
    hx::server::ServerOptions options = run.ServerOptions("zones-");
    options.zonesPath = kZones;
    EXPECT_EQ(run.RunInWindow(options,
                              [&](CHXO_Game& g, int frame) {
                                const uint32_t was = seen.scene;
                                seen.Read(g);
                                leftTheVale = leftTheVale || (was == kVale && seen.scene == kGreenhill);
                                if (g.m_bInWorld) {
                                  systemList = ListText(g, kSystemMessages);
                                  if (noStance.empty()) noStance = Expanded(g, 2125, {});
                                  picker.OnFrame(g);
                                }
                                drive.OnFrame(g, frame);
                              }),
                      0);
  }
  const std::string rec = run.Record();
  ASSERT_TRUE(run.Reached(drive));
  EXPECT_EQ(FaultLines(run.Logs()), "");
  // Into the vale once, never back: no gate of the vale was reached.
  EXPECT_FALSE(leftTheVale);
  EXPECT_TRUE(Has(rec, "zone gate of scene=1 reached")) << rec;
  EXPECT_FALSE(Has(rec, "zone gate of scene=3 reached")) << rec;
  // In the vale the first stance key took the stance, and the power went out without the
  // refusal's line.
  const std::string inVale = After(rec, kArrived);
  EXPECT_TRUE(Has(inVale, "zone next stance id=1001 -> stance=1 ")) << inVale;
  EXPECT_FALSE(Has(inVale, "-> stance=0")) << inVale;
  EXPECT_TRUE(Has(inVale, "zone own strikes goblin for 50 (critical)")) << inVale;
  ASSERT_FALSE(noStance.empty());
  EXPECT_FALSE(systemList.find(noStance) != std::u16string::npos);
}

TEST_F(ZoneChangeRunTest, TheCameraStandsBehindTheCharacterAfterEachZoneChange) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  const auto record = [&run] { return run.Record(); };
  const hx::server::ZoneDesc vale = ZoneOf(kVale);
  ASSERT_FALSE(vale.gates.empty());
  Seen seen;
  // The way back: to the vale's gate into Greenhill.
  hx::drive::CWalk back{{vale.gates.front().x, vale.gates.front().z}};
  bool walkingBack = false;
  // The view of the frame on the screen at each arrival's shot.
  DrawnState<OwnViewLine> drawnView;
  std::map<std::string, OwnViewLine> viewAtShot;

  WorldDrive world(run, true);
  world.ReadyWhen("world-moved", [] { return true; });
  // The forward key held from the start into the vale; let go there, the character stands.
  world.Add("camera-vale", [&] { return seen.scene == kVale && seen.Standing(); },
            [&](const hx::drive::CHand&, platform::HWND) { walkingBack = true; });
  world.Add("camera-back", [&] { return seen.scene == kGreenhill && Has(record(), "zone transfer -> scene=1") && seen.Standing(); },
            nullptr);
  std::vector<hx::drive::Step> steps = world.TakeSteps();
  for (hx::drive::Step& step : steps)
    if (step.screen == "world-moved") {
      step.settle = std::chrono::milliseconds(0);
      step.act = nullptr;
    }
  hx::drive::CDrive drive(std::move(hand), std::move(steps), kShots, "camera-",
                          world.Timing(std::chrono::seconds(1), std::chrono::milliseconds(1500)));
  {
    hx::server::ServerOptions options = run.ServerOptions("camera-");
    options.zonesPath = kZones;
    EXPECT_EQ(run.RunInWindow(options,
                              [&](CHXO_Game& g, int frame) {
                                const uint32_t was = seen.scene;
                                seen.Read(g);
                                // Let go of the forward key once in the vale (again until it stands: a
                                // key-up during the loading may go unseen).
                                if (seen.scene == kVale && !walkingBack && (was != kVale || !seen.Standing()))
                                  platform::InjectKey(g.Window(), hx::drive::kForwardKey, false);
                                if (walkingBack && seen.scene == kVale) back.OnFrame(g);
                                if (g.m_bInWorld) drawnView.Pass(g, OwnViewLineOf(g));
                                const size_t shots = drive.Shots().size();
                                drive.OnFrame(g, frame);
                                if (drive.Shots().size() > shots && drawnView.Drawn()) viewAtShot[drive.Shots().back()] = *drawnView.Drawn();
                              }),
                      0);
  }
  ASSERT_TRUE(run.Reached(drive));
  EXPECT_EQ(FaultLines(run.Logs()), "");
  for (const char* arrival : {"camera-vale", "camera-back"}) {
    const OwnViewLine* view = nullptr;
    for (const auto& [file, v] : viewAtShot)
      if (Has(file, std::string(arrival) + ".png")) view = &v;
    ASSERT_NE(view, nullptr) << arrival;
    EXPECT_TRUE(view->Behind()) << arrival << ": camera " << view->cameraBehind << " units behind; the point ahead " << view->up
                                << " px up, " << view->aside << " px aside";
  }
}

}  // namespace
}  // namespace hx::test
