// The client through the demo's gates against the zone server playing the demo's zone table, driven
// as a player with the default keys: the fighting stance taken in Greenhill, the forward key held
// from the start through the gate at the hill's foot into the vale and on, the character stays
// there in the stance the zone kept, and the power's key there strikes the goblin at once. A zone
// change keeps the system messages, the clock and the stance the player sees. And the
// camera stands behind the character after each zone change, into the vale and back, where the
// way back arrives a few steps before Greenhill's gate. Standing in the vale, the ground shows no
// dark line along x = 0, where the character entered, nor along the edges of the terrain's patches.
// Keys pressed while a zone loads flash the Lag window's light, never its frame and blue; after the
// flash the light shows its state's colour on the window's own. And standing in the world with the
// zone's answers held back by the local zone, the light turns yellow past 300 ms of round trip, red
// past 750 and green again once the answers come at once, each on the window's own blue.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "client/data/Data.h"
#include "client/game/Game.h"
#include "engine/world/LandscapeScene.h"
#include "gui/Widget.h"
#include "tests/app/ClientRunFixture.h"
#include "tools/hxdrive/Drive.h"
#include "tools/hxserver/LocalServer_Zones.h"

namespace hx::test {
namespace {

const std::string kShots = HX_SHOT_DIR;
const std::string kZones = HX_SOURCE_DIR "/tools/hxdemo/source/zones.txt";
// The default keys: next stance (E), the hot bar's second slot (the power).
constexpr platform::UINT kStanceKey = 0x45, kSlot2Key = 0x32;
constexpr int kSystemMessages = 68, kClock = 37;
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

// Greenhill's way into the vale and the vale's way back (failures when the table lacks them).
struct ValeGates {
  hx::server::ZoneGate toVale, back;
};
ValeGates TheValeGates() {
  const hx::server::ZoneDesc greenhill = ZoneOf(kGreenhill), vale = ZoneOf(kVale);
  if (greenhill.gates.empty() || vale.gates.empty()) {
    ADD_FAILURE() << "Greenhill or the vale has no gate in " << kZones;
    return {};
  }
  const ValeGates gates{greenhill.gates.front(), vale.gates.front()};
  EXPECT_EQ(gates.toVale.to, kVale);
  EXPECT_EQ(gates.back.to, kGreenhill);
  return gates;
}

// The drive's steps, whose first walk in the world stops at once with the stance key.
std::vector<hx::drive::Step> StanceFirst(WorldDrive& world) {
  std::vector<hx::drive::Step> steps = world.TakeSteps();
  for (hx::drive::Step& step : steps)
    if (step.screen == "world-moved") {
      step.settle = std::chrono::milliseconds(0);
      step.act = [](const hx::drive::CHand& h, platform::HWND w) {
        platform::InjectKey(w, hx::drive::kForwardKey, false);
        h.Press(w, kStanceKey);
      };
    }
  return steps;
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

// The ground read on the screen across a straight mark on it (the line x = 0, or a patch's edge):
// the darkest pixel within 80 units of the mark and the mean of those 160 to 400 units from it.
struct GroundLine {
  std::string name;
  double darkest = 1e9, beside = -1;
  int onMark = 0, besideMark = 0;
};

double Luminance(uint32_t c) {
  return 0.299 * static_cast<double>(c >> 16 & 0xFF) + 0.587 * static_cast<double>(c >> 8 & 0xFF) + 0.114 * static_cast<double>(c & 0xFF);
}

// The frame on the screen read across x = 0 at three distances ahead of the own character (beside
// its figure, which stands on that line), and across three patch edges (z = 2000, 4000, 6000; the
// terrain's patches are 2000 units square from the origin) 250 units to its right; pixels under a
// window are left out. Saved as `shot`.
std::vector<GroundLine> ReadGroundLines(ClientRun& run, CHXO_Game& g, const std::string& shot) {
  std::vector<uint32_t> argb;
  const auto [width, height] = run.SaveScreenshot(g, shot, &argb);
  const auto* land = dynamic_cast<const CBRG_LandscapeScene*>(g.Engine().CurrentScene());
  CHXO_UIEventType* ui = g.UIEventIfAny();
  std::vector<GroundLine> lines;
  if (land == nullptr || width == 0) return lines;
  const CBRG_Vector3 feet = g.m_World.ownTransform.GetRow(3);
  // The own character's figure on the screen (from its feet to 90 units above them, a quarter of
  // that height either side), which stands in front of the line x = 0 close ahead.
  CBRG_Vector3 head = feet;
  head.y += 90.0f;
  int32_t feetX = 0, feetY = 0, headX = 0, headY = 0;
  const bool figure = g.WorldToScreen(feet, &feetX, &feetY) && g.WorldToScreen(head, &headX, &headY);
  const int32_t halfWidth = (feetY - headY) / 4;
  const auto read = [&](const std::string& name, float x0, float z0, bool alongX) {
    GroundLine line{name};
    double sum = 0;
    for (float u = -400.0f; u <= 400.0f; u += 4.0f) {
      const float x = alongX ? x0 + u : x0, z = alongX ? z0 : z0 + u;
      int32_t patch = -1;
      int32_t sx = 0, sy = 0;
      if (!g.WorldToScreen(CBRG_Vector3(x, land->GetHeight(x, z, &patch), z), &sx, &sy)) continue;
      if (sx < 0 || sy < 0 || sx >= static_cast<int32_t>(width) || sy >= static_cast<int32_t>(height)) continue;
      if (ui != nullptr && ui->GetRoot()->HitTest(sx, sy) != nullptr) continue;
      if (figure && sy >= headY && std::abs(sx - feetX) <= halfWidth) continue;
      const double l = Luminance(argb[static_cast<size_t>(sy) * width + static_cast<size_t>(sx)]);
      if (std::abs(u) <= 80.0f) {
        line.darkest = std::min(line.darkest, l);
        ++line.onMark;
      } else if (std::abs(u) >= 160.0f) {
        sum += l;
        ++line.besideMark;
      }
    }
    if (line.besideMark > 0) line.beside = sum / line.besideMark;
    lines.push_back(line);
  };
  for (const float ahead : {120.0f, 220.0f, 350.0f}) read("x = 0, " + std::to_string(static_cast<int>(ahead)) + " ahead", 0.0f, feet.z + ahead, true);
  for (const float edge : {2000.0f, 4000.0f, 6000.0f}) read("patch edge z = " + std::to_string(static_cast<int>(edge)), 250.0f, edge, false);
  return lines;
}

// The Lag window (800 x 600: 672..792 x 238..260): a pixel of its frame and one of its own blue
// between the light and the close box, and the middle of its light.
constexpr int kLagFrameX = 672, kLagBlueX = 752, kLagLightX = 729, kLagY = 249;
constexpr uint32_t kLagFrameColour = 0xFF8CA0C8;

// The window's own colours in a frame: its frame's colour, and blue above red and green.
bool LagWindowKeepsItsColours(const DemoPixels& frame) {
  const uint32_t blue = frame.At(kLagBlueX, kLagY);
  const int r = static_cast<int>(blue >> 16 & 0xFF), g = static_cast<int>(blue >> 8 & 0xFF), b = static_cast<int>(blue & 0xFF);
  return ChannelDistance(frame.At(kLagFrameX, kLagY), kLagFrameColour) <= 24 && b > r + 8 && b > g + 8;
}

// The Lag window's lights (green up to 300 ms of round trip, yellow up to 750, red beyond) and
// their colours.
struct LagLight {
  uint32_t widget;
  uint32_t colour;
};
constexpr LagLight kLagLights[] = {{3, 0xFF48C060}, {5, 0xFFE0C048}, {4, 0xFFE04848}};

// The zone's answers held back by each step's delay, and the light the round trip then calls for.
struct LagPhase {
  const char* step;
  uint32_t delayMs;
  LagLight light;
};
constexpr LagPhase kLagPhases[] = {
    {"lag-yellow", 450, kLagLights[1]}, {"lag-red", 1000, kLagLights[2]}, {"lag-green", 0, kLagLights[0]}};

class ZoneChangeRunTest : public DemoDriveSuite<ZoneChangeRunTest> {
 public:
  static std::map<std::string, std::string> ExtraSources() { return {}; }
};

TEST_F(ZoneChangeRunTest, StanceTakenThenForwardHeldThroughTheGateStaysInTheValeWhereThePowerStrikesInTheKeptStance) {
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
  // Held through the gate it walks on in the vale only once released and pressed again; then on
  // through the vale, 1300 units past its entry, further than its gate back ever lay.
  // The walk's speed is the client's frame rate's: it is cut into legs of at most 650 units, each
  // a step of the drive, so that each step's limit measures the walk's progress.
  const auto valeWalked = [&] { return std::hypot(seen.at[0] - vale.entry[0], seen.at[1] - vale.entry[1]); };
  world.Add("zones-greenhill-way", [&] { return seen.scene == kVale || (seen.scene == kGreenhill && seen.at[1] > 700.0f); },
            nullptr, std::chrono::milliseconds(0));
  world.Add("zones-vale-arrived", [&] { return seen.scene == kVale; },
            [](const hx::drive::CHand&, platform::HWND w) { platform::InjectKey(w, hx::drive::kForwardKey, false); },
            std::chrono::milliseconds(0));
  world.Add("zones-vale-pressed", [&] { return seen.scene == kVale && valeWalked() < 100.0f; },
            [](const hx::drive::CHand&, platform::HWND w) { platform::InjectKey(w, hx::drive::kForwardKey, true); });
  world.Add("zones-vale-way", [&] { return seen.scene == kVale && valeWalked() > 650.0f; }, nullptr,
            std::chrono::milliseconds(0));
  world.Add("zones-vale-walked",
            [&] { return seen.scene == kVale && valeWalked() > 1300.0f; },
            [&](const hx::drive::CHand&, platform::HWND w) {
              platform::InjectKey(w, hx::drive::kForwardKey, false);
              picker.picking = true;
            });
  world.Add("zones-goblin", [&] { return seen.target == goblin && seen.Standing() && seen.stance == 1; },
            [&](const hx::drive::CHand& h, platform::HWND w) {
              picker.picking = false;
              h.Press(w, kSlot2Key);
            });
  world.Add("zones-vale-power", [&] { return Has(After(record(), kArrived), "zone power=7 target="); }, nullptr);
  std::vector<hx::drive::Step> steps = StanceFirst(world);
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
  // The vale's entry told the stance the zone kept, no stance key was needed there, and the power
  // went out without the refusal's line.
  const std::string inVale = After(rec, kArrived);
  EXPECT_TRUE(Has(inVale, "zone entry keeps id=1001 stance=1 ")) << inVale;
  EXPECT_FALSE(Has(inVale, "zone next stance")) << inVale;
  EXPECT_TRUE(Has(inVale, "zone own strikes goblin for 50 (critical)")) << inVale;
  ASSERT_FALSE(noStance.empty());
  EXPECT_FALSE(systemList.find(noStance) != std::u16string::npos);
}

TEST_F(ZoneChangeRunTest, TheCameraStandsBehindTheCharacterFromTheFirstFrameOfEachZoneChangeAndTheWayBackArrivesAtTheHillsGate) {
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
  // Where the camera stood for each arrival's first frame.
  DrawnState<CameraSight> arrivalSight;
  uint32_t arriving = 0;
  std::map<uint32_t, CameraSight> firstSight;
  // The scene whose load placed the own character last. The entry's scene id is written when the
  // zone's answer comes, frames before the load; the load puts the character on the entry's place.
  uint32_t loaded = 0;
  // The place of each scene's last entry the zone's answer named (x, z), where its load puts the
  // character.
  std::map<uint32_t, std::array<float, 2>> placedAt;
  // The vale's ground, read once the character stands there.
  std::vector<GroundLine> valeGround;

  WorldDrive world(run, true);
  world.ReadyWhen("world-moved", [] { return true; });
  // The forward key held from the start into the vale; let go there, the character stands.
  world.Add("camera-vale", [&] { return seen.scene == kVale && seen.Standing(); },
            [&](const hx::drive::CHand&, platform::HWND) { walkingBack = true; });
  world.Add("camera-back", [&] { return seen.scene == kGreenhill && Has(record(), "zone transfer -> scene=1") && seen.Standing(); },
            nullptr);
  // Then the Lag window once the flashes are over: the light the round trip calls for.
  uint32_t lagLight = 0;
  bool flashing = true;
  // Frames read while a flash ran (the world not ready on the way), and those whose Lag window
  // lost its own colours.
  int flashFrames = 0, tintedFrames = 0;
  world.Add("camera-lag", [&] { return lagLight != 0 && lagLight != 99 && !flashing; }, nullptr);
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
                                // The frame of the vale's shot, before the walk back turns the character.
                                if (walkingBack && seen.scene == kVale && valeGround.empty())
                                  valeGround = ReadGroundLines(run, g, "camera-vale-ground.png");
                                // Past the gate the walk lets go: a turn key held into the next
                                // scene would turn the character away from the camera placed behind it.
                                if (walkingBack && seen.scene == kVale) back.OnFrame(g);
                                else if (walkingBack) back.Stop(g.Window());
                                if (g.m_bInWorld) drawnView.Pass(g, OwnViewLineOf(g));
                                const SceneEntry& entry = g.FrontEnd().sceneEntry;
                                const CBRG_Vector3 own = g.m_World.ownTransform.GetRow(3);
                                if (entry.sceneId != 0) placedAt[entry.sceneId] = {entry.x, entry.z};
                                if (seen.scene != 0 && entry.sceneId != loaded && own.x == entry.x && own.z == entry.z) {
                                  loaded = arriving = entry.sceneId;
                                  arrivalSight = {};
                                }
                                if (arriving != 0) {
                                  arrivalSight.Pass(g, CameraSightOf(g));
                                  if (arrivalSight.Drawn()) {
                                    firstSight[arriving] = *arrivalSight.Drawn();
                                    arriving = 0;
                                  }
                                }
                                if (CHXO_UIEventType* ui = g.UIEventIfAny(); ui != nullptr && g.m_bInWorld) {
                                  lagLight = 0;
                                  for (const LagLight& light : kLagLights)
                                    if (const CGUI_Widget* w = ui->FindWidget(static_cast<int32_t>(light.widget)); w && w->IsVisible())
                                      lagLight = lagLight == 0 ? light.widget : 99;  // 99: more than one shown
                                  flashing = ui->GetActiveFlashCount() > 0;
                                  if (flashing && g.m_bZoneReady) {
                                    std::vector<uint32_t> argb;
                                    const uint32_t width = run.SaveScreenshot(g, "", &argb).first;
                                    ++flashFrames;
                                    if (!LagWindowKeepsItsColours(DemoPixels(argb, static_cast<int>(width))) && tintedFrames++ == 0)
                                      hx::drive::SavePixels(kShots + "/camera-lag-tinted.png", width, argb);
                                  }
                                }
                                DriveKeepingShotState(drive, g, frame, drawnView, &viewAtShot);
                              }),
                      0);
  }
  ASSERT_TRUE(run.Reached(drive));
  EXPECT_EQ(FaultLines(run.Logs()), "");
  // While the world was not ready the Lag window's light flashed; every frame of it kept the
  // window's own colours. After it the light showed its colour on the window's own.
  EXPECT_GT(flashFrames, 0);
  EXPECT_EQ(tintedFrames, 0) << "of " << flashFrames << "; the first: " << kShots << "/camera-lag-tinted.png";
  const DemoPixels lag = ShotOf(drive, "camera-lag");
  EXPECT_TRUE(LagWindowKeepsItsColours(lag));
  const auto shown = std::find_if(std::begin(kLagLights), std::end(kLagLights), [lagLight](const LagLight& l) { return l.widget == lagLight; });
  ASSERT_NE(shown, std::end(kLagLights)) << lagLight;
  EXPECT_LE(ChannelDistance(lag.At(kLagLightX, kLagY), shown->colour), 24) << std::hex << "0x" << lag.At(kLagLightX, kLagY);
  // The vale's ground: no line along x = 0 or along a patch's edge darker than the ground beside
  // it (by more than 10 levels of 255).
  ASSERT_EQ(valeGround.size(), 6u);
  for (const GroundLine& line : valeGround) {
    EXPECT_GE(line.onMark, 5) << line.name;
    EXPECT_GE(line.besideMark, 10) << line.name;
    EXPECT_GE(line.darkest, line.beside - 10.0) << line.name << ": darkest " << line.darkest << " on the mark, " << line.beside
                                                << " beside it; " << kShots << "/camera-vale-ground.png";
  }
  // The way back arrived before Greenhill's gate to the vale, clear of its circle by the margin
  // arrivals keep, not at Greenhill's start.
  const hx::server::ZoneDesc greenhill = ZoneOf(kGreenhill);
  ASSERT_FALSE(greenhill.gates.empty());
  const hx::server::ZoneGate& hillGate = greenhill.gates.front();
  ASSERT_EQ(hillGate.to, kVale);
  ASSERT_EQ(placedAt.count(kGreenhill), 1u);
  const float fromGate = std::hypot(placedAt[kGreenhill][0] - hillGate.x, placedAt[kGreenhill][1] - hillGate.z);
  EXPECT_GE(fromGate, hillGate.radius + hx::server::CZoneMap::kGateMargin);
  EXPECT_LT(fromGate, hillGate.radius + hx::server::CZoneMap::kGateMargin + 200.0f)
      << placedAt[kGreenhill][0] << "," << placedAt[kGreenhill][1];
  // Each arrival's first frame already looked from behind the character, the way it faces.
  for (uint32_t scene : {kVale, kGreenhill}) {
    ASSERT_EQ(firstSight.count(scene), 1u) << scene;
    EXPECT_GT(firstSight[scene].cameraBehind, 50.0f) << scene;
    EXPECT_LT(firstSight[scene].degreesOff, 5.0f) << scene;
  }
  for (const char* arrival : {"camera-vale", "camera-back"}) {
    const OwnViewLine* view = nullptr;
    for (const auto& [file, v] : viewAtShot)
      if (Has(file, std::string(arrival) + ".png")) view = &v;
    ASSERT_NE(view, nullptr) << arrival;
    EXPECT_TRUE(view->Behind()) << arrival << ": camera " << view->cameraBehind << " units behind; the point ahead " << view->up
                                << " px up, " << view->aside << " px aside";
  }
}

// The clock's text ("hh:mm") in minutes of the day; -1 when it reads no time.
int ClockMinutes(const std::u16string& text) {
  if (text.size() != 5 || text[2] != u':') return -1;
  int value = 0;
  for (size_t i : {0u, 1u, 3u, 4u}) {
    if (text[i] < u'0' || text[i] > u'9') return -1;
    value = value * 10 + (text[i] - u'0');
  }
  return value / 100 * 60 + value % 100;
}

// What the player sees of a zone change, frame by frame in the world.
struct Sight {
  std::u16string clock, systemList;
  int ownMode = -1;
};

TEST_F(ZoneChangeRunTest, AZoneChangeKeepsTheSystemMessagesTheZonesClockAndTheStanceTheZoneHolds) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  const auto record = [&run] { return run.Record(); };
  Seen seen;
  Sight sight;
  bool holding = false;
  std::chrono::steady_clock::time_point letGoAt{};
  // The game time's line in the system messages once told, and the clock's minutes then.
  std::u16string told;
  int toldMinutes = -1;
  // Per arrival (the scene entered): what its first frame showed; every frame's faults.
  std::map<uint32_t, Sight> firstFrame;
  std::vector<std::string> faults;
  uint32_t lastScene = 0;
  // Per gate: when the world server was first seen answering the zone change, and from then until
  // the zone was seen greeted again.
  size_t changesSeen = 0, hellosSeen = 0;
  bool awaitingHello = false;
  std::chrono::steady_clock::time_point changeSeenAt{};
  std::vector<std::chrono::milliseconds> greetedAfter;
  const std::string kToVale = "zone transfer -> scene=3", kBack = "zone transfer -> scene=1";
  const hx::server::ZoneDesc vale = ZoneOf(kVale);
  ASSERT_FALSE(vale.gates.empty());
  // The way back: to the vale's gate into Greenhill.
  hx::drive::CWalk back{{vale.gates.front().x, vale.gates.front().z}};
  bool walkingBack = false;
  // After the transfer `mark`, the entry's answer told the fighting stance the zone kept.
  const auto keeps = [&](const std::string& mark) { return Has(After(record(), mark), "zone entry keeps id=1001 stance=1 "); };

  WorldDrive world(run, true);
  world.ReadyWhen("world-moved", [] { return true; });
  // The fighting stance, then the zone's first minute message: the day has gone on from the entry.
  world.Add("keep-minute", [&] { return seen.stance == 1 && sight.ownMode == 1 && Has(record(), "zone game time hours="); },
            [](const hx::drive::CHand&, platform::HWND w) { SayWithKeys(w, "/time"); });
  // The game time's line in the system messages; then the forward key held into the vale.
  world.Add("keep-told", [&] { return sight.systemList.find(u"Game time") != std::u16string::npos && ClockMinutes(sight.clock) > 12 * 60; },
            [&](const hx::drive::CHand&, platform::HWND w) {
              // The game time's line as the list holds it.
              const size_t at = sight.systemList.find(u"Game time");
              told = sight.systemList.substr(at, sight.systemList.find(u'\n', at) - at);
              toldMinutes = ClockMinutes(sight.clock);
              holding = true;
              platform::InjectKey(w, hx::drive::kForwardKey, true);
            });
  // In the vale, standing, in the stance the zone told, its model in the stance's pose.
  world.Add("keep-vale",
            [&] { return seen.scene == kVale && seen.Standing() && keeps(kToVale) && seen.stance == 1 && sight.ownMode == 1; },
            [&](const hx::drive::CHand&, platform::HWND) { walkingBack = true; });
  // Back in Greenhill through the vale's gate, standing, in the stance the zone told again.
  world.Add("keep-back",
            [&] { return seen.scene == kGreenhill && seen.Standing() && keeps(kBack) && seen.stance == 1 && sight.ownMode == 1; },
            nullptr);
  std::vector<hx::drive::Step> steps = StanceFirst(world);
  hx::drive::Timing timing = world.Timing(std::chrono::seconds(1), std::chrono::milliseconds(500));
  timing.step = std::chrono::seconds(90);  // the zone's first minute message, or a scene's loading under the sanitizers
  hx::drive::CDrive drive(std::move(hand), std::move(steps), kShots, "keep-", timing);
  {
    hx::server::ServerOptions options = run.ServerOptions("keep-");
    options.zonesPath = kZones;
    EXPECT_EQ(run.RunInWindow(options,
                              [&](CHXO_Game& g, int frame) {
                                seen.Read(g);
                                if (g.m_bInWorld) {
                                  CHXO_UIEventType* ui = g.UIEventIfAny();
                                  const auto* clock = ui ? dynamic_cast<const CGUI_TextBox*>(ui->FindWidget(kClock)) : nullptr;
                                  sight.clock = clock ? clock->GetText() : std::u16string();
                                  sight.systemList = ListText(g, kSystemMessages);
                                  ObjectHandle* own = g.Models().OwnModel();
                                  sight.ownMode = own ? g.Models().CurrentMode(own) : -1;
                                  if (seen.scene != lastScene && toldMinutes >= 0) firstFrame[seen.scene] = sight;
                                  if (toldMinutes >= 0 && sight.systemList.find(told) == std::u16string::npos)
                                    faults.push_back("scene " + std::to_string(seen.scene) + ": the system messages lost their line \"" +
                                                     std::string(told.begin(), told.end()) + "\" (" +
                                                     std::to_string(sight.systemList.size()) + " units left)");
                                  if (toldMinutes >= 0 && ClockMinutes(sight.clock) < toldMinutes)
                                    faults.push_back("scene " + std::to_string(seen.scene) + ": the clock went back");
                                  // Let go of the forward key once in the vale, again twice a second until it
                                  // stands (a key-up during the loading may go unseen); the walk back holds its own.
                                  const auto t = std::chrono::steady_clock::now();
                                  if (holding && !walkingBack && seen.scene == kVale && !seen.Standing() &&
                                      t - letGoAt > std::chrono::milliseconds(500)) {
                                    platform::InjectKey(g.Window(), hx::drive::kForwardKey, false);
                                    letGoAt = t;
                                  }
                                  if (walkingBack && seen.scene == kVale) back.OnFrame(g);
                                  // Back in Greenhill: the walk's keys let go, again twice a second until it stands.
                                  if (walkingBack && seen.scene == kGreenhill && !seen.Standing() &&
                                      t - letGoAt > std::chrono::milliseconds(500)) {
                                    for (platform::UINT key : {hx::drive::kForwardKey, hx::drive::kTurnLeftKey, hx::drive::kTurnRightKey})
                                      platform::InjectKey(g.Window(), key, false);
                                    letGoAt = t;
                                  }
                                }
                                lastScene = seen.scene;
                                {
                                  const std::string rec = record();
                                  const auto count = [&rec](const char* line) {
                                    size_t n = 0;
                                    for (size_t at = rec.find(line); at != std::string::npos; at = rec.find(line, at + 1)) ++n;
                                    return n;
                                  };
                                  const auto t = std::chrono::steady_clock::now();
                                  const size_t changes = count("world LOBBY_ZONE_CHANGE"), hellos = count("zone PKT_ZONE_HELLO");
                                  if (changes > changesSeen) {
                                    changesSeen = changes;
                                    changeSeenAt = t;
                                    awaitingHello = true;
                                  }
                                  if (awaitingHello && hellos > hellosSeen) {
                                    awaitingHello = false;
                                    greetedAfter.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(t - changeSeenAt));
                                  }
                                  hellosSeen = hellos;
                                }
                                drive.OnFrame(g, frame);
                              }),
                      0);
  }
  ASSERT_TRUE(run.Reached(drive));
  EXPECT_EQ(FaultLines(run.Logs()), "");
  // Each frame after the game time was told kept its line and a clock no earlier than it.
  // Each gate's zone, the one in use, was greeted at once, not after the 6 s the greeting is repeated in.
  ASSERT_EQ(greetedAfter.size(), 2u);
  for (const std::chrono::milliseconds after : greetedAfter) EXPECT_LT(after.count(), 4000) << after.count() << " ms";
  EXPECT_LT(faults.size(), 1u) << (faults.empty() ? "" : faults.front()) << " (" << faults.size() << " frames)";
  // The arrival's first frame showed the zone's time, not the start's: the day went on.
  ASSERT_GT(toldMinutes, 12 * 60);
  for (uint32_t scene : {kVale, kGreenhill}) {
    ASSERT_EQ(firstFrame.count(scene), 1u) << scene;
    EXPECT_GE(ClockMinutes(firstFrame[scene].clock), toldMinutes) << scene;
  }
  // The zone told each entry the time of its own clock.
  const std::string rec = run.Record();
  EXPECT_FALSE(Has(After(rec, kToVale), "-> own data hours=12.00")) << rec;
  EXPECT_TRUE(Has(After(rec, kBack), "zone PC data request -> own data hours=")) << rec;
  EXPECT_FALSE(Has(After(rec, kBack), "-> own data hours=12.00")) << rec;
}

// The gate at the hill's foot seen from the start, and the vale's gate back seen while walking to
// it: each frame shows the amber stone on the ground over the gate's circle, where the map and the
// radar put their amber marks.
TEST_F(ZoneChangeRunTest, EachGateOnTheWayToTheValeAndBackShowsItsAmberStoneOnTheGroundAhead) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  const auto record = [&run] { return run.Record(); };
  const ValeGates gates = TheValeGates();
  const hx::server::ZoneGate& toVale = gates.toVale;
  const hx::server::ZoneGate& back = gates.back;
  Seen seen;
  hx::drive::CWalk walkBack{{back.x, back.z}};
  bool walkingBack = false;
  DrawnState<GateSight> drawn;
  std::map<std::string, GateSight> sightAtShot;

  WorldDrive world(run, true);
  // The first walk stops after a few units: the character stands at the start, the hill's gate ahead.
  world.Add("gates-greenhill", [&] { return seen.scene == kGreenhill && seen.Standing(); },
            [](const hx::drive::CHand&, platform::HWND w) { platform::InjectKey(w, hx::drive::kForwardKey, true); });
  world.Add("gates-vale", [&] { return seen.scene == kVale; },
            [&](const hx::drive::CHand&, platform::HWND w) {
              platform::InjectKey(w, hx::drive::kForwardKey, false);
              walkingBack = true;
            }, std::chrono::milliseconds(0));
  // Turned round and walking to the gate back, still 450 units or more before its circle.
  world.Add("gates-vale-back",
            [&] {
              const float left = std::hypot(seen.at[0] - back.x, seen.at[1] - back.z) - back.radius;
              return seen.scene == kVale && walkingBack && seen.at[1] < -100.0f && left < 700.0f && left > 450.0f;
            },
            nullptr, std::chrono::milliseconds(0));
  world.Add("gates-back", [&] { return seen.scene == kGreenhill && Has(record(), "zone transfer -> scene=1"); }, nullptr);
  hx::drive::Timing timing = world.Timing(std::chrono::seconds(1), std::chrono::milliseconds(800));
  timing.step = std::chrono::seconds(90);  // the walk through the gate, or a scene's loading under the sanitizers
  hx::drive::CDrive drive(std::move(hand), world.TakeSteps(), kShots, "gates-", timing);
  {
    hx::server::ServerOptions options = run.ServerOptions("gates-");
    options.zonesPath = kZones;
    EXPECT_EQ(run.RunInWindow(options,
                              [&](CHXO_Game& g, int frame) {
                                seen.Read(g);
                                if (walkingBack && seen.scene == kVale) walkBack.OnFrame(g);
                                if (seen.scene == kGreenhill) drawn.Pass(g, GateSightOf(g, toVale));
                                else if (seen.scene == kVale) drawn.Pass(g, GateSightOf(g, back));
                                DriveKeepingShotState(drive, g, frame, drawn, &sightAtShot);
                              }),
                      0);
  }
  ASSERT_TRUE(run.Reached(drive));
  EXPECT_EQ(FaultLines(run.Logs()), "");
  for (const char* view : {"gates-greenhill", "gates-vale-back"}) {
    const GateSight* sight = nullptr;
    for (const auto& [name, s] : sightAtShot)
      if (Has(name, std::string(view) + ".png")) sight = &s;
    ASSERT_NE(sight, nullptr) << view;
    ASSERT_TRUE(sight->ahead) << view;
    const DemoPixels shot = ShotOf(drive, view);
    EXPECT_GE(GateStonePixels(shot, *sight), 40) << view << " in " << sight->box.x0 << "," << sight->box.y0 << " - " << sight->box.x1 << "," << sight->box.y1;
  }
}

// Greenhill, the vale, Greenhill, the vale and Greenhill again, each through its gate: after each
// arrival a chat line typed there reaches the zone and comes back into the chat list.
TEST_F(ZoneChangeRunTest, AfterEachArrivalOfTwoRoundTripsToTheValeTheZoneAnswersAChatLine) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  const auto record = [&run] { return run.Record(); };
  const ValeGates gates = TheValeGates();
  const hx::server::ZoneGate& toVale = gates.toVale;
  const hx::server::ZoneGate& back = gates.back;
  constexpr uint32_t kLegs[] = {kGreenhill, kVale, kGreenhill, kVale, kGreenhill};
  constexpr int kChatList = 78;
  Seen seen;
  std::u16string chatList;
  // The walk to the gate of the zone the character stands in; none while it stands for its line.
  std::optional<hx::drive::CWalk> walk;
  uint32_t walkingIn = 0;
  const auto line = [](size_t leg) { return "arrival " + std::to_string(leg) + " speaks"; };

  WorldDrive world(run, true);
  bool inWorld = false;
  std::vector<hx::drive::Step> steps = world.TakeStepsForAWalk(&inWorld);
  for (size_t leg = 0; leg < std::size(kLegs); ++leg) {
    const uint32_t scene = kLegs[leg];
    const std::string into = "zone transfer -> scene=" + std::to_string(scene);
    // Arrived (the leg's count of transfers into the scene), standing: the line typed.
    const size_t transfers = leg == 0 ? 0 : (leg + 1) / 2;
    world.Add("rounds-" + std::to_string(leg) + "-arrived",
              [&, scene, into, transfers] {
                return inWorld && seen.scene == scene && Count(record(), into) == transfers && seen.Standing();
              },
              [&, leg](const hx::drive::CHand&, platform::HWND w) { SayWithKeys(w, line(leg)); });
    // The zone took it and the client shows its answer: then on to the gate.
    world.Add("rounds-" + std::to_string(leg) + "-answered",
              [&, leg] {
                const std::string said = line(leg);
                return Has(record(), "text=" + said) &&
                       chatList.find(std::u16string(said.begin(), said.end())) != std::u16string::npos;
              },
              leg + 1 < std::size(kLegs) ? std::function<void(const hx::drive::CHand&, platform::HWND)>(
                                               [&, scene](const hx::drive::CHand&, platform::HWND) {
                                                 const hx::server::ZoneGate& gate = scene == kGreenhill ? toVale : back;
                                                 walk.emplace(hx::drive::CWalk{{gate.x, gate.z}});
                                                 walkingIn = scene;
                                               })
                                         : nullptr);
  }
  for (hx::drive::Step& step : world.TakeSteps()) steps.push_back(std::move(step));
  hx::drive::Timing timing = world.Timing(std::chrono::seconds(1), std::chrono::milliseconds(300));
  timing.step = std::chrono::seconds(90);  // a walk to a gate and the next scene's loading under the sanitizers
  hx::drive::CDrive drive(std::move(hand), std::move(steps), kShots, "rounds-", timing);
  {
    hx::server::ServerOptions options = run.ServerOptions("rounds-");
    options.zonesPath = kZones;
    EXPECT_EQ(run.RunInWindow(options,
                              [&](CHXO_Game& g, int frame) {
                                seen.Read(g);
                                if (g.m_bInWorld) chatList = ListText(g, kChatList);
                                // Through the gate the walk lets go: the next leg's line waits for a standing character.
                                if (walk && seen.scene == walkingIn) walk->OnFrame(g);
                                else if (walk) {
                                  walk->Stop(g.Window());
                                  walk.reset();
                                }
                                drive.OnFrame(g, frame);
                              }),
                      0);
  }
  const std::string rec = run.Record();
  ASSERT_TRUE(run.Reached(drive)) << rec.substr(rec.size() > 6000 ? rec.size() - 6000 : 0);
  EXPECT_EQ(FaultLines(run.Logs()), "");
  EXPECT_EQ(Count(rec, "zone gate of scene=1 reached"), 2u);
  EXPECT_EQ(Count(rec, "zone gate of scene=3 reached"), 2u);
}

// Into the vale and back, then a walk away from the way back's arrival: logged out there (/exit)
// and in again, the character enters Greenhill where it stood, not at the last gate's arrival.
TEST_F(ZoneChangeRunTest, LoggedOutAfterAWalkOnFromTheValesWayBackTheCharacterEntersAgainWhereItStood) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  const auto record = [&run] { return run.Record(); };
  const ValeGates gates = TheValeGates();
  const hx::server::ZoneGate& toVale = gates.toVale;
  const hx::server::ZoneGate& back = gates.back;
  ASSERT_TRUE(back.arrives);
  // Open grass east of the way back's arrival, clear of the villagers' walks.
  constexpr float kAway[2] = {520.0f, 1080.0f};
  Seen seen;
  std::optional<hx::drive::CWalk> walk;
  uint32_t walkingIn = 0;
  const auto walkTo = [&](float x, float z) {
    walk.emplace(hx::drive::CWalk{{x, z}});
    walkingIn = seen.scene;
  };
  std::array<float, 2> stood{}, entered{};
  bool inWorld = false;

  WorldDrive world(run, true);
  std::vector<hx::drive::Step> steps = world.TakeStepsForAWalk(&inWorld);
  world.Add("relog-start", [&] { return inWorld && seen.scene == kGreenhill && seen.Standing(); },
            [&](const hx::drive::CHand&, platform::HWND) { walkTo(toVale.x, toVale.z); });
  world.Add("relog-vale", [&] { return seen.scene == kVale && seen.Standing(); },
            [&](const hx::drive::CHand&, platform::HWND) { walkTo(back.x, back.z); });
  world.Add("relog-back", [&] { return seen.scene == kGreenhill && Has(record(), "zone transfer -> scene=1") && seen.Standing(); },
            [&](const hx::drive::CHand&, platform::HWND) { walkTo(kAway[0], kAway[1]); });
  world.Add("relog-away", [&] { return seen.scene == kGreenhill && walk && walk->Arrived() && seen.Standing(); },
            [&](const hx::drive::CHand&, platform::HWND w) {
              stood = {seen.at[0], seen.at[1]};
              SayWithKeys(w, "/exit");
            });
  for (hx::drive::Step& step : world.TakeSteps()) steps.push_back(std::move(step));
  // The count-down over, the title; a new log-in into the world, no key held there.
  std::vector<hx::drive::Step> again = hx::drive::FrontEndSteps("demo", ClientRun::kPassword, true);
  std::erase_if(again, [](const hx::drive::Step& s) { return s.screen == "world-moved"; });
  for (hx::drive::Step& step : again) {
    step.screen = "relog-again-" + step.screen;
    if (step.inGame) {
      step.widget = WorldDrive::kCompass;
      step.act = nullptr;
    }
  }
  again.front().holds = [](CHXO_Game& g) { return !g.m_bInWorld; };
  world.ReadyWhen("relog-again-world-list", [&] { return Count(record(), "LOBBY_WORLD_LIST") >= 2; });
  world.ReadyWhen("relog-again-char-select", [&] { return Count(record(), "MSG_CHAR_LIST") >= 2; });
  world.ReadyWhen("relog-again-world", [&] { return Count(record(), "LOBBY_ENTER_WORLD") >= 2 && seen.scene != 0 && seen.Standing(); });
  for (hx::drive::Step& step : again) steps.push_back(std::move(step));
  hx::drive::Timing timing = world.Timing(std::chrono::seconds(1), std::chrono::milliseconds(300));
  timing.step = std::chrono::seconds(90);  // a walk to a gate, a scene's loading under the sanitizers, the log-out's count-down
  hx::drive::CDrive drive(std::move(hand), std::move(steps), kShots, "relog-", timing);
  {
    hx::server::ServerOptions options = run.ServerOptions("relog-");
    options.zonesPath = kZones;
    EXPECT_EQ(run.RunInWindow(options,
                              [&](CHXO_Game& g, int frame) {
                                seen.Read(g);
                                if (walk && seen.scene == walkingIn) walk->OnFrame(g);
                                else if (walk) walk->Stop(g.Window());
                                if (g.m_bInWorld && Count(record(), "LOBBY_ENTER_WORLD") >= 2)
                                  entered = {g.FrontEnd().sceneEntry.x, g.FrontEnd().sceneEntry.z};
                                drive.OnFrame(g, frame);
                              }),
                      0);
  }
  const std::string rec = run.Record();
  ASSERT_TRUE(run.Reached(drive)) << rec.substr(rec.size() > 6000 ? rec.size() - 6000 : 0);
  EXPECT_EQ(FaultLines(run.Logs()), "");
  EXPECT_TRUE(Has(rec, "zone PKT_LEAVE")) << rec;
  // It had walked on from the arrival, and entered again where it stood, in Greenhill.
  EXPECT_GT(std::hypot(stood[0] - back.arrival.at[0], stood[1] - back.arrival.at[1]), 300.0f);
  EXPECT_EQ(seen.scene, kGreenhill);
  EXPECT_LT(std::hypot(entered[0] - stood[0], entered[1] - stood[1]), 5.0f)
      << "entered at " << entered[0] << "," << entered[1] << "; stood at " << stood[0] << "," << stood[1];
  EXPECT_LT(std::hypot(seen.at[0] - stood[0], seen.at[1] - stood[1]), 30.0f)
      << "stands at " << seen.at[0] << "," << seen.at[1] << "; stood at " << stood[0] << "," << stood[1];
}

TEST_F(ZoneChangeRunTest, StandingWithTheZonesAnswersHeldBackTheLagLightTakesEachRoundTripsColourOnTheWindowsBlue) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  hx::server::CLocalServer server(run.ServerOptions("lag-"));
  ASSERT_TRUE(server.Start()) << "the local servers did not start";
  uint32_t lagLight = 0;  // the one light shown; 99 for more than one
  // Each step holds the zone's answers back by the next phase's delay and presses the stance key
  // once: the client times the round trip on the acknowledgement of that one reliable request,
  // and takes its estimate from the zone's answers to its acknowledgement packets that follow,
  // while it sends nothing reliable.
  const auto holdBack = [&](size_t phase) -> std::function<void(const hx::drive::CHand&, platform::HWND)> {
    return [&, phase](const hx::drive::CHand& h, platform::HWND w) {
      server.SetZoneAnswerDelay(kLagPhases[phase].delayMs);
      h.Press(w, kStanceKey);
    };
  };
  WorldDrive world(run, true);
  std::vector<hx::drive::Step> steps = world.TakeStepsStandingInTheWorld();
  ASSERT_FALSE(steps.empty());
  steps.back().act = holdBack(0);
  for (size_t i = 0; i < std::size(kLagPhases); ++i)
    world.Add(kLagPhases[i].step, [&, i] { return lagLight == kLagPhases[i].light.widget; },
              i + 1 < std::size(kLagPhases) ? holdBack(i + 1) : nullptr);
  for (hx::drive::Step& step : world.TakeSteps()) steps.push_back(std::move(step));
  hx::drive::CDrive drive(std::move(hand), std::move(steps), kShots, "lag-",
                          world.Timing(std::chrono::seconds(1), std::chrono::milliseconds(500)));
  EXPECT_EQ(run.RunInWindow(server,
                            [&](CHXO_Game& g, int frame) {
                              if (CHXO_UIEventType* ui = g.UIEventIfAny(); ui != nullptr && g.m_bInWorld) {
                                lagLight = 0;
                                for (const LagLight& light : kLagLights)
                                  if (const CGUI_Widget* w = ui->FindWidget(static_cast<int32_t>(light.widget)); w && w->IsVisible())
                                    lagLight = lagLight == 0 ? light.widget : 99;
                                if (ui->GetActiveFlashCount() > 0) lagLight = 0;
                              }
                              drive.OnFrame(g, frame);
                            }),
            0);
  ASSERT_TRUE(run.Reached(drive));
  EXPECT_EQ(FaultLines(run.Logs()), "");
  for (const LagPhase& phase : kLagPhases) {
    const DemoPixels shot = ShotOf(drive, phase.step);
    EXPECT_TRUE(LagWindowKeepsItsColours(shot)) << phase.step;
    EXPECT_LE(ChannelDistance(shot.At(kLagLightX, kLagY), phase.light.colour), 24)
        << phase.step << std::hex << " 0x" << shot.At(kLagLightX, kLagY);
  }
}

}  // namespace
}  // namespace hx::test
