// The client in the demo world with the zone server playing the demo's zone table: the villagers,
// guards and the troll appear with their equipment, walk, act and fight; running on into the gate
// at the hill's foot changes the zone to the vale, whose scene, characters and map picture
// show; walking to the vale's gate behind its entry brings the character back. Checked by the zone's record,
// the client's own state and pixel probes of the screenshots: each character's colours within
// the box the client projects it to, shot once no probed character stands before another. And
// steered from the start through the inn's door, the character walks into the taproom and out
// again before the door; backed against the taproom's back wall, the camera rises over the
// character, which stays drawn; walked backwards against that wall or into a corner, the camera
// keeps out of the walls and the character shows upright. The servers' ports come from the
// system, so the runs go beside any other.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "client/data/Data.h"
#include "client/game/Game.h"
#include "gui/TextBox.h"
#include "tests/app/ClientRunFixture.h"
#include "tools/hxdrive/Drive.h"
#include "tools/hxserver/LocalServer_Second.h"
#include "tools/hxserver/LocalServer_Weapon.h"

namespace hx::test {
namespace {

const std::string kShots = HX_SHOT_DIR;
const std::string kZones = HX_SOURCE_DIR "/tools/hxdemo/source/zones.txt";
constexpr int kMapPicture = 892;            // the map window's picture (in-game description)
constexpr int kAreaName = 900;              // the box naming the scene or the landmark
constexpr int kHotBarSlot1 = 24;            // the hot bar's first slot; the next ones follow
constexpr int kMapPosition = 894;           // the map's line of the own position

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
int Channel(uint32_t c, int shift) { return static_cast<int>(c >> shift & 0xFF); }
int Red(uint32_t c) { return Channel(c, 16); }
int Green(uint32_t c) { return Channel(c, 8); }
int Blue(uint32_t c) { return Channel(c, 0); }

// The colours of the demo's character types (npcs.txt) under the world's light.
bool TunicBrown(uint32_t c) { return Red(c) > Green(c) + 15 && Green(c) > Blue(c) + 10 && Red(c) > 0x50; }
bool GuardGrey(uint32_t c) {
  return std::abs(Red(c) - Green(c)) < 24 && std::abs(Green(c) - Blue(c)) < 24 && Red(c) > 0x60;
}
bool TrollBlue(uint32_t c) { return Blue(c) > Red(c) + 60 && Blue(c) > Green(c) + 40 && Green(c) < 0x90; }
bool CleaverYellow(uint32_t c) { return Red(c) > 0xA0 && Green(c) > 0x90 && Blue(c) < 0x80; }
bool GoblinGreen(uint32_t c) { return Green(c) > Red(c) + 50 && Green(c) > Blue(c) + 50; }

// From the start (100, 100) round the fountain to the square's north side, then to the inn's door,
// in legs of 450 units at most.
hx::drive::CWalk WalkToTheInnDoor() {
  return hx::drive::CWalk{{-117.0f, 492.0f},  {-333.0f, 883.0f},   {-550.0f, 1275.0f}, {-767.0f, 1667.0f},
                          {-983.0f, 2058.0f}, {-1200.0f, 2450.0f}, {-1500.0f, 2500.0f}, {-1500.0f, 2700.0f}};
}

// Each leg of that walk a step of the drive, shown once the walk has reached its end, so that each
// step's limit measures the walk's progress.
void AddTheWayToTheInnDoor(WorldDrive& world, const std::string& name, const hx::drive::CWalk& toDoor) {
  for (size_t leg = 1; leg < 8; ++leg)
    world.Add(name + std::to_string(leg), [&toDoor, leg] { return toDoor.Passed() >= leg; }, nullptr,
              std::chrono::milliseconds(0));
}

class WorldLifeRunTest : public DemoDriveSuite<WorldLifeRunTest> {
 public:
  static std::map<std::string, std::string> ExtraSources() { return {}; }
};

TEST_F(WorldLifeRunTest, CharactersShowWithEquipmentAndFightAGateChangesTheZoneToTheValeWithItsMapAndBack) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  const auto record = [&run] { return run.Record(); };
  CHXO_Game* game = nullptr;
  std::map<std::string, uint32_t> ids;  // the table's characters by key
  {
    hx::server::CZoneMap map;
    std::string why;
    ASSERT_TRUE(map.Load(kZones, &why)) << why;
    for (const hx::server::ZoneDesc& z : map.Zones())
      for (const hx::server::CrowdMember& c : z.crowd) ids[c.key] = c.id;
  }
  const auto modelled = [&](std::initializer_list<const char*> keys) {
    if (game == nullptr) return false;
    for (const char* key : keys) {
      CharacterRecord* r = game->Data().FindCharacter(ids[key]);
      if (r == nullptr || r->handle == nullptr) return false;
    }
    return true;
  };
  const auto scene = [&] { return game ? game->FrontEnd().sceneEntry.sceneId : 0u; };
  // Where the client places the table's characters now and on the frame on the screen, and since
  // when the own character has stood still.
  std::map<std::string, ScreenBox> now;
  DrawnState<std::map<std::string, ScreenBox>> drawn;
  float ownAt[2] = {};
  // How far the own character came along the path with the last frame drawn.
  float ownStep = 0, ownAtFrame = 0;
  uint32_t ownFrame = 0;
  std::chrono::steady_clock::time_point movedAt = std::chrono::steady_clock::now();
  const auto standing = [&] { return std::chrono::steady_clock::now() - movedAt > std::chrono::milliseconds(500); };
  // A shot of characters waits until the frame on the screen shows none of those probed in front
  // of another.
  std::string notApart;  // why the last check found them not apart
  const auto apart = [&](std::initializer_list<const char*> keys) {
    if (!drawn.Drawn()) {
      notApart = "no frame drawn yet";
      return false;
    }
    std::map<std::string, ScreenBox> shown = *drawn.Drawn();
    for (const char* key : keys) {
      if (!shown[key].OnScreen()) {
        notApart = std::string(key) + " is not on the screen";
        return false;
      }
      for (const auto& [other, seen] : shown)
        if (other != key && shown[key].Overlaps(seen)) {
          notApart = std::string(key) + " and " + other + " overlap";
          return false;
        }
    }
    return true;
  };
  // The vale's way back, walked to once its map has shown.
  hx::drive::CWalk back;
  float valeGate[2] = {0, 0};
  bool walkingBack = false;
  {
    hx::server::CZoneMap map;
    std::string why;
    ASSERT_TRUE(map.Load(kZones, &why)) << why;
    for (const hx::server::ZoneDesc& z : map.Zones())
      if (z.scene == 3 && !z.gates.empty()) {
        back = hx::drive::CWalk{{z.gates.front().x, z.gates.front().z}};
        valeGate[0] = z.gates.front().x;
        valeGate[1] = z.gates.front().z;
      }
  }
  const hx::drive::CHand places = hand;  // the drive takes the hand
  WorldDrive world(run, true);
  world.Add("life-npcs",
            [&] { return modelled({"baker", "tomas", "halvard", "troll", "osric"}) && apart({"baker", "tomas", "halvard", "troll"}); },
            nullptr);
  world.Add("life-fight",
            [&] {
              return Has(record(), "zone halvard strikes troll") && Has(record(), "zone troll strikes halvard") && apart({"halvard", "troll"});
            },
            [](const hx::drive::CHand&, platform::HWND w) { platform::InjectKey(w, hx::drive::kForwardKey, true); });
  // In the vale the walk stops (the frame hook lets the key go); the shot waits until the own
  // character stands.
  world.Add("life-vale",
            [&] { return Has(record(), "-> npc ysolde") && scene() == 3 && game->m_bInWorld && standing() && apart({"goblin"}); },
            [](const hx::drive::CHand& h, platform::HWND w) { h.Press(w, hx::drive::kMapKey); });
  world.Add("life-vale-map", [&] { return game && game->IsWindowOpen(kWinMap) != 0; },
            [&](const hx::drive::CHand& h, platform::HWND w) {
              h.Press(w, hx::drive::kMapKey);
              walkingBack = true;
            });
  world.Add("life-back", [&] { return Has(record(), "zone transfer -> scene=1") && scene() == 1 && game->m_bInWorld; },
            [](const hx::drive::CHand&, platform::HWND w) { platform::InjectKey(w, hx::drive::kForwardKey, false); });
  // The entry's forward walk is let go of once the character has come 180 units up the path,
  // however long that took, so the table's characters stand in view. The frame after the key is
  // let go still moves it a step (a long one on a slow client): it is let go a step early.
  world.ReadyWhen("world-moved", [&] { return ownAt[1] + std::max(ownStep, 0.0f) >= 280.0f; });
  std::vector<hx::drive::Step> steps = world.TakeSteps();
  for (hx::drive::Step& step : steps)
    if (step.screen == "world-moved") step.settle = std::chrono::milliseconds(0);
  hx::drive::CDrive drive(std::move(hand), std::move(steps), kShots, "life-",
                          world.Timing(std::chrono::seconds(2), std::chrono::milliseconds(1500)));
  std::map<std::string, std::map<std::string, ScreenBox>> seenAtShot;  // per screenshot, per character
  int trollHealth = 100;
  uint32_t lastScene = 0;
  bool valeStopped = false;
  std::chrono::steady_clock::time_point letGoAt{};
  // The hot bar's first three entries (object ids) as the vale's shot shows them.
  std::vector<uint32_t> valeHotBar;
  // What the open map named under its view: the scene, and whether the own position's line read
  // the character's place of that frame.
  std::u16string mapName, valeName;
  bool mapPositionShown = false;
  // The landmarks the own character stood in while in Greenhill: the path from the start to the
  // vale's gate passes none (the hill and the village lie off it).
  std::set<int32_t> greenhillLandmarks;
  {
    hx::server::ServerOptions options = run.ServerOptions("life-");
    options.zonesPath = kZones;
    EXPECT_EQ(run.RunInWindow(options,
                              [&](CHXO_Game& g, int frame) {
                                game = &g;
                                lastScene = g.FrontEnd().sceneEntry.sceneId;
                                now.clear();
                                for (const auto& [key, id] : ids) {
                                  CharacterRecord* r = g.Data().FindCharacter(id);
                                  if (key == "troll" && r) trollHealth = std::min<int>(trollHealth, r->healthPercent);
                                  now[key] = ScreenBoxOf(g, r);
                                }
                                float x = 0, y = 0, z = 0, heading = 0;
                                if (g.m_bInWorld && g.OwnPose(&x, &y, &z, &heading)) {
                                  if (std::abs(x - ownAt[0]) >= 0.5f || std::abs(z - ownAt[1]) >= 0.5f) movedAt = std::chrono::steady_clock::now();
                                  ownAt[0] = x;
                                  ownAt[1] = z;
                                  if (const uint32_t f = g.Engine().FrameTimer().m_FrameCount; f != ownFrame) {
                                    ownStep = ownFrame != 0 ? z - ownAtFrame : 0.0f;
                                    ownAtFrame = z;
                                    ownFrame = f;
                                  }
                                }
                                // Let go of the key until the character stands (a key-up during the scene's
                                // loading may go unseen), four times a second at most.
                                const auto t = std::chrono::steady_clock::now();
                                if (!valeStopped && lastScene == 3 && g.m_bInWorld && t - letGoAt > std::chrono::milliseconds(250)) {
                                  platform::InjectKey(g.Window(), hx::drive::kForwardKey, false);
                                  letGoAt = t;
                                  valeStopped = standing();
                                }
                                if (walkingBack && lastScene == 3) back.OnFrame(g);
                                if (CHXO_UIEventType* ui = g.UIEventIfAny(); ui && g.m_bInWorld && g.IsWindowOpen(kWinMap)) {
                                  const auto text = [ui](int id) {
                                    const auto* box = dynamic_cast<const CGUI_TextBox*>(ui->FindWidget(id));
                                    return box ? box->GetText() : std::u16string();
                                  };
                                  mapName = text(kAreaName);
                                  valeName = Expanded(g, 4703, {});
                                  const std::u16string at = Expanded(g, 797, {static_cast<uint32_t>(static_cast<int32_t>(x)),
                                                                               static_cast<uint32_t>(static_cast<int32_t>(z))});
                                  mapPositionShown = mapPositionShown || (!at.empty() && text(kMapPosition) == at);
                                }
                                if (g.m_bInWorld && lastScene == 1) greenhillLandmarks.insert(g.LandmarkIndex());
                                drawn.Pass(g, now);
                                const size_t shots = drive.Shots().size();
                                const std::vector<uint32_t> hotBar{g.Data().m_Own.hotBar[0].objectId, g.Data().m_Own.hotBar[1].objectId,
                                                                   g.Data().m_Own.hotBar[2].objectId};
                                drive.OnFrame(g, frame);
                                if (drive.Shots().size() > shots && drawn.Drawn()) seenAtShot[drive.Shots().back()] = *drawn.Drawn();
                                if (drive.Shots().size() > shots && Has(drive.Shots().back(), "life-vale.png")) valeHotBar = hotBar;
                              }),
                      0);
    game = nullptr;
  }
  const std::string rec = run.Record();
  ASSERT_TRUE(drive.Done()) << drive.StopLine() << " (scene " << lastScene << "; last: " << notApart << ")\n" << rec;
  // The zone answered the client's requests for its characters with their model data, and the
  // gate's zone information brought the transfer request and the world server's zone change.
  for (const char* key : {"baker", "tomas", "halvard", "troll", "osric", "goblin", "ysolde"})
    EXPECT_TRUE(Has(rec, std::string("-> npc ") + key + " type=")) << key << "\n" << rec;
  EXPECT_TRUE(Has(rec, "zone gate of scene=1 reached")) << rec;
  EXPECT_TRUE(Has(rec, "world LOBBY_ZONE_CHANGE slot=1 -> LOBBY_ZONE_INFO")) << rec;
  EXPECT_TRUE(Has(rec, "zone gate of scene=3 reached")) << rec;
  EXPECT_FALSE(Has(rec, "dropped")) << rec;
  EXPECT_FALSE(Has(rec, "unexpected")) << rec;
  // The client took the guard's blows on the troll.
  EXPECT_LT(trollHealth, 100);
  EXPECT_EQ(greenhillLandmarks, std::set<int32_t>{-1});
  const std::string logs = run.Logs();
  EXPECT_TRUE(Has(logs, "CLIENT:: Loading scene ID 3 with Character 1001")) << logs;

  const auto& pixels = drive.ShotPixels();
  ASSERT_EQ(pixels.size(), drive.Shots().size());
  const auto shot = [&](const std::string& name, std::map<std::string, ScreenBox>* seen) {
    for (size_t i = 0; i < pixels.size(); ++i)
      if (Has(drive.Shots()[i], name + ".png")) {
        *seen = seenAtShot[drive.Shots()[i]];
        return DemoPixels(pixels[i], static_cast<int>(drive.ShotWidth()));
      }
    ADD_FAILURE() << "no screenshot " << name;
    return DemoPixels(pixels.back(), static_cast<int>(drive.ShotWidth()));
  };
  // Each character in its colours within its box where the client placed it; the troll's cleaver
  // beside it. The boxes are loose (a quarter of the height either side), the colours fill a
  // good part of them.
  const auto where = [](const char* key, const ScreenBox& s) {
    return std::string(key) + " at " + std::to_string(s.x) + "," + std::to_string(s.y) + " box " + std::to_string(s.x0) + "," +
           std::to_string(s.y0) + "-" + std::to_string(s.x1) + "," + std::to_string(s.y1);
  };
  struct Probe {
    const char* key;
    bool (*colour)(uint32_t);
  };
  std::map<std::string, ScreenBox> at;
  const DemoPixels npcs = shot("life-npcs", &at);
  for (const Probe& p : {Probe{"baker", TunicBrown}, Probe{"tomas", TunicBrown}, Probe{"halvard", GuardGrey}, Probe{"troll", TrollBlue}}) {
    const ScreenBox& s = at[p.key];
    ASSERT_TRUE(s.OnScreen()) << where(p.key, s);
    EXPECT_GT(s.Share(npcs, p.colour), 0.15) << where(p.key, s);
  }
  // The cleaver: yellow beside the troll, below its head (its yellow name tag is above).
  const auto cleaver = [](const DemoPixels& pixels, const ScreenBox& s) {
    const int h = s.y1 - s.y0;
    int n = 0;
    for (int y = std::max(0, s.y0); y < std::min(600, s.y1); ++y)
      for (int x = std::max(0, s.x - h); x < std::min(800, s.x + h); ++x) n += CleaverYellow(pixels.At(x, y)) ? 1 : 0;
    return n;
  };
  EXPECT_GT(cleaver(npcs, at["troll"]), 10) << "the troll's cleaver, " << where("troll", at["troll"]);
  // The fight: both fighters still there, the troll's cleaver shown.
  const DemoPixels fight = shot("life-fight", &at);
  ASSERT_TRUE(at["troll"].OnScreen()) << where("troll", at["troll"]);
  ASSERT_TRUE(at["halvard"].OnScreen()) << where("halvard", at["halvard"]);
  EXPECT_GT(at["troll"].Share(fight, TrollBlue), 0.15) << where("troll", at["troll"]);
  EXPECT_GT(at["halvard"].Share(fight, GuardGrey), 0.15) << where("halvard", at["halvard"]);
  EXPECT_GT(cleaver(fight, at["troll"]), 10) << "the troll's cleaver, " << where("troll", at["troll"]);
  // The vale: its goblin in green, its yellower meadow below the horizon.
  const DemoPixels vale = shot("life-vale", &at);
  EXPECT_TRUE(at["goblin"].modelled && at["ysolde"].modelled);
  ASSERT_TRUE(at["goblin"].OnScreen()) << where("goblin", at["goblin"]);
  EXPECT_GT(at["goblin"].Share(vale, GoblinGreen), 0.15) << where("goblin", at["goblin"]);
  int meadow = 0;
  for (int y = 320; y < 340; ++y)
    for (int x = 600; x < 780; ++x) meadow += Red(vale.At(x, y)) * 10 > Green(vale.At(x, y)) * 7 ? 1 : 0;
  EXPECT_GT(meadow, 180 * 20 / 2) << "the meadow at 600,320-780,340 is 0x" << std::hex << vale.At(690, 330);
  // The ridges at the sides run unbroken through eye level: far terrain fading out is hidden
  // behind the nearer ridge, not drawn over it as a dark row.
  int darkAtEyeLevel = 0;
  for (int x = 0; x < 800; ++x)
    if (x < 70 || x >= 730) darkAtEyeLevel += Green(vale.At(x, 303)) + 40 < Green(vale.At(x, 301)) ? 1 : 0;
  EXPECT_EQ(darkAtEyeLevel, 0) << "row 303 at the sides is 0x" << std::hex << vale.At(5, 303);
  // The zone change kept the hot bar: the draught, the power and the sword in its first three
  // slots, each drawn unlike the empty fourth (its middle differs by more than a shade).
  EXPECT_EQ(valeHotBar, (std::vector<uint32_t>{4, hx::server::SecondCharacter::kPower, hx::server::ZoneWeapon::kSword}));
  const auto middle = [&](int widget) {
    const hx::test::DemoBox b = places.GameBox(widget);
    return vale.At((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2);
  };
  const uint32_t empty = middle(kHotBarSlot1 + 3);
  for (int entry = 0; entry < 3; ++entry) {
    const uint32_t shown = middle(kHotBarSlot1 + entry);
    const int difference = std::abs(static_cast<int>(Red(shown)) - static_cast<int>(Red(empty))) +
                           std::abs(static_cast<int>(Green(shown)) - static_cast<int>(Green(empty))) +
                           std::abs(static_cast<int>(Blue(shown)) - static_cast<int>(Blue(empty)));
    EXPECT_GT(difference, 60) << "slot " << entry + 1 << " 0x" << std::hex << shown << ", empty 0x" << empty;
  }
  const DemoPixels map = shot("life-vale-map", &at);
  // The map window's view shows the vale's whole map (-12000..12000 on both axes), turned a
  // quarter like the radar: x on the screen follows the map's rows (north on the left), y its
  // columns (east at the top). Its gate back is an amber square there, a few steps from the own
  // marker; the meadow's ochre lies a quarter across from it, the path's green through the middle.
  const hx::test::DemoBox box = places.GameBox(kMapPicture);
  const float gateU = (valeGate[0] + 12000.0f) / 24000.0f, gateV = 1.0f - (valeGate[1] + 12000.0f) / 24000.0f;
  const int gateX = box.x0 + static_cast<int>(static_cast<float>(box.x1 - box.x0) * gateV);
  const int gateY = box.y0 + static_cast<int>(static_cast<float>(box.y1 - box.y0) * (1.0f - gateU));
  const auto amber = [](uint32_t c) {
    return Red(c) > 0xC0 && Green(c) > 0x90 && Green(c) < 0xC8 && Blue(c) < 0x60;
  };
  // Its core spans three texels, 9.8 pixels across and 7.1 down.
  int amberAtGate = 0;
  for (int y = gateY - 1; y <= gateY + 1; ++y)
    for (int x = gateX - 2; x <= gateX + 2; ++x) amberAtGate += amber(map.At(x, y)) ? 1 : 0;
  EXPECT_EQ(amberAtGate, 15) << "the gate at " << gateX << "," << gateY << " is 0x" << std::hex << map.At(gateX, gateY);
  int amberElsewhere = 0;
  for (int y = box.y0 + 10; y < box.y1 - 10; ++y)
    for (int x = box.x0 + 10; x < box.x1 - 10; ++x)
      amberElsewhere += (std::abs(x - gateX) > 16 || std::abs(y - gateY) > 16) && amber(map.At(x, y)) ? 1 : 0;
  EXPECT_EQ(amberElsewhere, 0);
  const uint32_t ochre = map.At(box.x0 + (box.x1 - box.x0) / 2, box.y0 + (box.y1 - box.y0) / 4);
  EXPECT_GT(Red(ochre), Blue(ochre) + 0x30) << std::hex << ochre;
  EXPECT_GT(Red(ochre), Green(ochre)) << std::hex << ochre;
  const uint32_t path = map.At(box.x0 + (box.x1 - box.x0) / 4, (box.y0 + box.y1) / 2);
  EXPECT_GT(Green(path), Red(path)) << std::hex << path;
  // Under the view the map names the vale and tells the own position, the position in light
  // glyphs on the window's dark ground.
  EXPECT_FALSE(valeName.empty());
  EXPECT_EQ(mapName, valeName);
  EXPECT_TRUE(mapPositionShown);
  const auto lightGlyphs = [&map](const hx::test::DemoBox& box) {
    int glyphs = 0;
    for (int y = box.y0; y < box.y1; ++y)
      for (int x = box.x0; x < box.x1; ++x) glyphs += Red(map.At(x, y)) > 0x90 && Green(map.At(x, y)) > 0x90 && Blue(map.At(x, y)) > 0x90;
    return glyphs;
  };
  EXPECT_GE(lightGlyphs(places.GameBox(kMapPosition)), 15);
  // The vale's name, set when the zone was entered while the map was closed, is drawn too.
  EXPECT_GE(lightGlyphs(places.GameBox(kAreaName)), 15);
}


// From the start the player steers to the inn on the village square with the turn and forward
// keys and walks through its door: the door's gate takes the character into the taproom a few
// steps inside the doorway, facing into the room; walking on, the taproom draws, lights the
// character and is named in the area box under the map. Back out through the doorway, a few steps
// towards the way out show its amber stone on the ground ahead, and the way out brings the
// character back before the inn's door on the square.
TEST_F(WorldLifeRunTest, WalkingThroughTheInnDoorLeadsIntoTheTaproomWhichDrawsAndTheWayOutBackToTheDoor) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  CHXO_Game* game = nullptr;
  const auto scene = [&] { return game ? game->FrontEnd().sceneEntry.sceneId : 0u; };
  float own[2] = {};
  bool walking = false;
  std::chrono::steady_clock::time_point movedAt = std::chrono::steady_clock::now();
  const auto standing = [&] { return std::chrono::steady_clock::now() - movedAt > std::chrono::milliseconds(500); };
  // From the start (100, 100) round the fountain to the square's north side, then to the door;
  // inside, on into the room. The walk's speed is the client's frame rate's: the long stretches
  // are cut into legs of 450 units at most, each a step of the drive, so that each step's limit
  // measures the walk's progress (450 units in 45 s: a client drawing a frame in 1.5 s).
  hx::drive::CWalk toDoor = WalkToTheInnDoor();
  hx::drive::CWalk intoRoom{{0.0f, 600.0f}};
  hx::server::ZoneGate exit, door;
  {
    hx::server::CZoneMap map;
    std::string why;
    ASSERT_TRUE(map.Load(kZones, &why)) << why;
    ASSERT_NE(map.Find(1), nullptr);
    ASSERT_NE(map.Find(2), nullptr);
    ASSERT_FALSE(map.Find(2)->gates.empty());
    exit = map.Find(2)->gates.front();
    for (const hx::server::ZoneGate& g : map.Find(1)->gates)
      if (g.to == 2) door = g;
  }
  ASSERT_EQ(door.to, 2u);
  // Out again: through the doorway to a few steps before the way out, a look at it, then onto it.
  hx::drive::CWalk out{{0.0f, exit.z + exit.radius + 250.0f}, {exit.x, exit.z}};
  bool walkingOut = false, exitSeen = false;
  DrawnState<GateSight> drawnExit;
  std::map<std::string, GateSight> exitAtShot;
  // Where the zone's answer entered the character into the taproom and back into Greenhill.
  std::map<uint32_t, std::array<float, 2>> arrival;
  WorldDrive world(run, true);
  // Each leg's step shows once the walk has reached its end; the step before the door's once the
  // character stands in the inn's scene, the gate having taken it there.
  AddTheWayToTheInnDoor(world, "inn-way-", toDoor);
  world.Add("inn-inside", [&] { return scene() == 2 && game->m_bInWorld; }, nullptr,
            std::chrono::milliseconds(0));
  world.Add("inn-taproom", [&] { return scene() == 2 && game->m_bInWorld && intoRoom.Arrived() && standing(); },
            [](const hx::drive::CHand& h, platform::HWND w) { h.Press(w, hx::drive::kMapKey); });
  world.Add("inn-map", [&] { return game && game->IsWindowOpen(kWinMap) != 0; },
            [&](const hx::drive::CHand& h, platform::HWND w) {
              h.Press(w, hx::drive::kMapKey);
              walkingOut = true;
            });
  world.Add("inn-exit", [&] { return scene() == 2 && out.Passed() >= 1 && standing(); },
            [&](const hx::drive::CHand&, platform::HWND) { exitSeen = true; }, std::chrono::milliseconds(0));
  world.Add("inn-out",
            [&] { return scene() == 1 && run.Record().find("zone transfer -> scene=1") != std::string::npos && standing(); },
            nullptr);
  std::vector<hx::drive::Step> steps = world.TakeStepsForAWalk(&walking);
  hx::drive::Timing timing = world.Timing(std::chrono::seconds(2), std::chrono::milliseconds(1500));
  timing.step = std::chrono::seconds(45);  // a leg of the walk, or the inn's scene loading under the sanitizers
  const hx::test::DemoBox area = hand.GameBox(kAreaName);  // the drive takes the hand
  hx::drive::CDrive drive(std::move(hand), std::move(steps), kShots, "inn-", timing);
  {
    hx::server::ServerOptions options = run.ServerOptions("inn-");
    options.zonesPath = kZones;
    EXPECT_EQ(run.RunInWindow(options,
                              [&](CHXO_Game& g, int frame) {
                                game = &g;
                                float x = 0, y = 0, z = 0, heading = 0;
                                if (g.m_bInWorld && g.OwnPose(&x, &y, &z, &heading)) {
                                  if (std::abs(x - own[0]) >= 0.5f || std::abs(z - own[1]) >= 0.5f) movedAt = std::chrono::steady_clock::now();
                                  own[0] = x;
                                  own[1] = z;
                                }
                                // The entry the zone's answer named, where the scene's load puts the
                                // character: into the taproom, then (walking out) back in Greenhill.
                                const SceneEntry& entry = g.FrontEnd().sceneEntry;
                                if (scene() == 2 || (scene() == 1 && walkingOut)) arrival[scene()] = {entry.x, entry.z};
                                if (walking && scene() == 1 && !walkingOut) toDoor.OnFrame(g);
                                if (walking && scene() == 2 && !walkingOut) intoRoom.OnFrame(g);
                                // The walk out waits, standing, for the look at the way out.
                                if (walkingOut && scene() == 2 && (out.Passed() < 1 || exitSeen)) out.OnFrame(g);
                                else if (walkingOut && scene() == 2) out.Stop(g.Window());
                                else if (walkingOut && scene() == 1) out.Stop(g.Window());
                                if (g.m_bInWorld && scene() == 2) drawnExit.Pass(g, GateSightOf(g, exit));
                                DriveKeepingShotState(drive, g, frame, drawnExit, &exitAtShot);
                              }),
                      0);
    game = nullptr;
  }
  const std::string rec = run.Record();
  ASSERT_TRUE(drive.Done()) << drive.StopLine() << " (scene " << scene() << " at " << own[0] << ","
                            << own[1] << ")\n" << rec;
  EXPECT_TRUE(Has(rec, "zone gate of scene=1 reached")) << rec;
  EXPECT_TRUE(Has(rec, "-> zone info to=2")) << rec;
  EXPECT_TRUE(Has(rec, "zone transfer -> scene=2")) << rec;
  EXPECT_TRUE(Has(rec, "zone gate of scene=2 reached")) << rec;
  EXPECT_FALSE(Has(rec, "unexpected")) << rec;
  EXPECT_TRUE(Has(run.Logs(), "CLIENT:: Loading scene ID 2 with Character 1001")) << run.Logs();
  // The character arrived in the taproom a few steps inside the doorway (0, 0), and back on the
  // square a few steps before the inn's door, outside its circle.
  ASSERT_EQ(arrival.count(2), 1u);
  EXPECT_GT(arrival[2][1], 100.0f);
  EXPECT_LT(std::hypot(arrival[2][0], arrival[2][1]), 400.0f);
  ASSERT_EQ(arrival.count(1), 1u);
  const float fromDoor = std::hypot(arrival[1][0] - door.x, arrival[1][1] - door.z);
  EXPECT_GT(fromDoor, door.radius);
  EXPECT_LT(fromDoor, 400.0f) << arrival[1][0] << "," << arrival[1][1];
  // The look out through the doorway: the way out's amber stone on the ground ahead.
  const GateSight* exitSight = nullptr;
  for (const auto& [file, sight] : exitAtShot)
    if (Has(file, "inn-exit.png")) exitSight = &sight;
  ASSERT_NE(exitSight, nullptr);
  ASSERT_TRUE(exitSight->ahead);
  EXPECT_GE(GateStonePixels(ShotOf(drive, "inn-exit"), *exitSight), 40)
      << exitSight->box.x0 << "," << exitSight->box.y0 << " - " << exitSight->box.x1 << "," << exitSight->box.y1;
  // The taproom seen past the character: its plastered back wall, the floor planks and the
  // table's wood, each over most of a square.
  const DemoPixels room = ShotOf(drive, "inn-taproom"), map = ShotOf(drive, "inn-map");
  struct Probe {
    int x, y, size;
    const char* what;
    bool (*holds)(uint32_t);
    int reach;
  };
  const auto plaster = [](uint32_t c) { return Red(c) >= Green(c) && Green(c) >= Blue(c) && Red(c) - Blue(c) < 0x30 && Red(c) > 0x50; };
  const auto wood = [](uint32_t c) { return Red(c) > Green(c) && Green(c) > Blue(c) && Red(c) > Blue(c) + 0x20; };
  // The character in the middle, its back to the camera, lit by the taproom's lights: its
  // tunic in its own blue, not the ambient's dim brown.
  const auto tunic = [](uint32_t c) { return Blue(c) > 0x48 && Blue(c) > Red(c) + 0x28 && Blue(c) > Green(c) + 0x20; };
  // The table stands at the left edge; where the walk stopped moves it by a step, so its square is
  // looked for over a band (`reach` pixels right and down of the first place).
  for (const Probe& p : {Probe{420, 170, 20, "the back wall", plaster, 0}, Probe{600, 140, 20, "the back wall", plaster, 0},
                         Probe{0, 390, 20, "the table", wood, 60},
                         Probe{390, 385, 20, "the character's lit tunic", tunic, 0}}) {
    int best = 0;
    for (int dy = 0; dy <= p.reach; dy += 4)
      for (int dx = 0; dx <= p.reach; dx += 4) {
        int holding = 0;
        for (int y = p.y + dy; y < p.y + dy + p.size; ++y)
          for (int x = p.x + dx; x < p.x + dx + p.size; ++x) holding += p.holds(room.At(x, y)) ? 1 : 0;
        best = std::max(best, holding);
      }
    EXPECT_GT(2 * best, p.size * p.size) << p.what << " at " << p.x << "," << p.y << std::hex << " is 0x" << room.At(p.x, p.y);
  }
  // The floor planks between the back wall's foot and the chat window: a band whose top moves
  // with where the walk stopped (a slow frame carries the character on a step past its goal).
  // The planks' brown is far redder than the lit plaster above them.
  const auto plank = [](uint32_t c) { return Red(c) > Green(c) && Green(c) > Blue(c) && Red(c) > Blue(c) + 0x40; };
  int planks = 0, plasterAbove = 0;
  for (int y = 400; y < 440; ++y)
    for (int x = 240; x < 260; ++x) {
      planks += plank(room.At(x, y)) ? 1 : 0;
      plasterAbove += y < 420 && plaster(room.At(x, y)) ? 1 : 0;
    }
  EXPECT_GE(planks, 60) << "the floor below 250,400" << std::hex << " is 0x" << room.At(250, 435);
  EXPECT_GT(plasterAbove, 200) << "the wall's foot above 250,420" << std::hex << " is 0x" << room.At(250, 410);
  // Under the map the area box names the inn ("The Greenhill Inn"): its text runs on past where
  // the village's name ("Greenhill") ends, 46 pixels from the box's left edge.
  int text = 0;
  for (int y = area.y0 + 1; y < area.y1 - 1; ++y)
    for (int x = area.x0 + 60; x < area.x0 + 100; ++x) text += Red(map.At(x, y)) > 0x60 && Green(map.At(x, y)) > 0x60 ? 1 : 0;
  EXPECT_GT(text, 30) << "the area box at " << area.x0 << "," << area.y0;
}

// What a frame of the taproom placed: the own character's feet and facing, the camera's eye,
// its distance in effect, the heading of its view and the follow camera's own heading (the view
// turns from it along a wall), and where the character's chest shows on the screen.
struct Backed {
  float ownX = 0, ownY = 0, ownZ = 0, facing = 0;
  CBRG_Vector3 eye;
  float distance = 0, yaw = 0, followYaw = 0;
  int32_t chestX = -1, chestY = -1;
  std::vector<std::array<int32_t, 4>> windows;  // x, y, width, height of each window on show
  bool UnderWindow(int x, int y) const {
    for (const auto& r : windows)
      if (x >= r[0] && x < r[0] + r[2] && y >= r[1] && y < r[1] + r[3]) return true;
    return false;
  }
};

float Wrapped(float angle) {
  constexpr float kPi = 3.14159265f;
  while (angle > kPi) angle -= 2 * kPi;
  while (angle < -kPi) angle += 2 * kPi;
  return angle;
}

constexpr float kPi = 3.14159265f;
constexpr float kBackWall = 800.0f, kRoomHalfWidth = 400.0f, kCeiling = 320.0f;
// The demo configuration's backward key ('S').
constexpr platform::UINT kBackKey = 0x53;

// The own character's tunic under the taproom's light.
bool TunicBlue(uint32_t c) { return Blue(c) > 0x48 && Blue(c) > Red(c) + 0x28 && Blue(c) > Green(c) + 0x20; }

// The tunic's pixels within `reach` of the chest where no window lies over the world, and the
// rows from its highest to its lowest pixel.
struct Tunic {
  int pixels = 0, height = 0;
};
Tunic TunicOf(const Backed& b, const DemoPixels& frame, int reach) {
  Tunic t;
  int top = 600, bottom = -1;
  for (int y = std::max(0, b.chestY - reach); y < std::min(600, b.chestY + reach); ++y)
    for (int x = std::max(0, b.chestX - reach); x < std::min(800, b.chestX + reach); ++x)
      if (!b.UnderWindow(x, y) && TunicBlue(frame.At(x, y))) {
        ++t.pixels;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  t.height = bottom >= top ? bottom - top + 1 : 0;
  return t;
}

// Steers the own character in the taproom on each pass of the frame hook (from the inn's door on)
// with what the last frame placed and how many frames drawn since have left the character where
// it stood (reset it on a change of what is held); true once it stands where the shot is taken.
using TaproomSteer = std::function<bool(CHXO_Game&, const Backed& now, int* stillFrames)>;

// From the start through the inn's door into the taproom, then steered there; `check` gets what
// the frame of the shot `shot` placed and its pixels.
void RunInTheTaproom(const hx::drive::CHand& hand, const std::string& shot, const TaproomSteer& steer,
                     const std::function<void(const Backed&, const DemoPixels&)>& check, const DemoDataSet& data) {
  ClientRun run(data.Path(), kShots);
  ASSERT_TRUE(run.InData());
  CHXO_Game* game = nullptr;
  const auto scene = [&] { return game ? game->FrontEnd().sceneEntry.sceneId : 0u; };
  bool walking = false, inside = false, settled = false;
  hx::drive::CWalk toDoor = WalkToTheInnDoor();
  int stillFrames = 0;
  uint32_t lastFrame = 0;
  Backed now;
  DrawnState<Backed> drawn;
  std::map<std::string, Backed> atShot;
  WorldDrive world(run, true);
  AddTheWayToTheInnDoor(world, shot + "-way-", toDoor);
  world.Add(shot + "-inside", [&] { return scene() == 2 && game->m_bInWorld; }, nullptr, std::chrono::milliseconds(0));
  world.Add(shot, [&] { return settled; }, nullptr, std::chrono::milliseconds(0));
  std::vector<hx::drive::Step> steps = world.TakeStepsForAWalk(&walking);
  hx::drive::Timing timing = world.Timing(std::chrono::seconds(1), std::chrono::milliseconds(1500));
  timing.step = std::chrono::seconds(45);  // a leg of the walk, or the inn's scene loading under the sanitizers
  hx::drive::CDrive drive(hx::drive::CHand(hand), std::move(steps), kShots, shot + "-", timing);
  {
    hx::server::ServerOptions options = run.ServerOptions(shot + "-");
    options.zonesPath = kZones;
    EXPECT_EQ(run.RunInWindow(options,
                              [&](CHXO_Game& g, int frame) {
                                game = &g;
                                float x = 0, y = 0, z = 0, facing = 0;
                                if (g.m_bInWorld && g.OwnPose(&x, &y, &z, &facing)) {
                                  const uint32_t f = g.Engine().FrameTimer().m_FrameCount;
                                  if (f != lastFrame) {
                                    const bool moved = std::abs(x - now.ownX) >= 0.5f || std::abs(z - now.ownZ) >= 0.5f;
                                    stillFrames = moved ? 0 : stillFrames + 1;
                                    lastFrame = f;
                                  }
                                  const CBRG_Camera& camera = g.Engine().Camera();
                                  now.ownX = x;
                                  now.ownY = y;
                                  now.ownZ = z;
                                  now.facing = facing;
                                  now.eye = camera.m_world.GetRow(3);
                                  now.distance = camera.m_currentDistance;
                                  const CBRG_Vector3 look = camera.m_world.GetRow(2);
                                  now.yaw = std::atan2(-look.x, look.z);
                                  now.followYaw = camera.m_yaw;
                                  if (!g.WorldToScreen(CBRG_Vector3{x, y + 60.0f, z}, &now.chestX, &now.chestY))
                                    now.chestX = now.chestY = -1;
                                  now.windows.clear();
                                  for (const auto& w : g.UIProject().GetRoot()->GetChildList()) {
                                    if (w->IsVisible() == 0) continue;
                                    std::array<int32_t, 4> r{};
                                    w->GetRect(&r[0], &r[1], &r[2], &r[3]);
                                    now.windows.push_back(r);
                                  }
                                }
                                if (walking && !inside && scene() == 1) toDoor.OnFrame(g);
                                if (!inside && scene() == 2 && g.m_bInWorld) {
                                  toDoor.Stop(g.Window());
                                  inside = true;
                                  stillFrames = 0;
                                }
                                if (inside) settled = steer(g, now, &stillFrames);
                                if (g.m_bInWorld && scene() == 2) drawn.Pass(g, now);
                                DriveKeepingShotState(drive, g, frame, drawn, &atShot);
                              }),
              0);
    game = nullptr;
  }
  ASSERT_TRUE(drive.Done()) << drive.StopLine() << " (scene " << scene() << " at " << now.ownX << "," << now.ownZ
                            << " facing " << now.facing << ", camera yaw " << now.yaw << ")\n"
                            << run.Record();
  EXPECT_EQ(FaultLines(run.Logs()), "");
  const Backed* shown = nullptr;
  for (const auto& [file, placed] : atShot)
    if (Has(file, shot + ".png")) shown = &placed;
  ASSERT_NE(shown, nullptr);
  check(*shown, ShotOf(drive, shot));
}

// The camera inside the taproom, out of its walls, ceiling and floor, and out of the character:
// not nearer the pivot (96 over the feet) than 20, where the own character stays drawn.
void ExpectTheCameraInTheRoomOutOfTheCharacter(const Backed& b) {
  EXPECT_LT(b.eye.z, kBackWall) << "the camera is in or behind the back wall";
  EXPECT_GT(b.eye.z, 0.0f) << "the camera is in or before the front wall";
  EXPECT_LT(std::abs(b.eye.x), kRoomHalfWidth) << "the camera is in a side wall";
  EXPECT_LT(b.eye.y, b.ownY + kCeiling);
  const CBRG_Vector3 pivot{b.ownX, b.ownY + 96.0f, b.ownZ};
  EXPECT_GE((b.eye - pivot).Length(), 20.0f - 0.5f) << "the camera is in the character";
  EXPECT_GE(b.distance, 10.0f);
}

// In the taproom the player walks straight at its back wall until the character stands against
// it, turns round in place with its back to the wall and lets the follow camera come round behind
// it: the wall leaves the camera no room behind the character, so it rises over the character and
// looks down at it; it stays inside the room, out of the wall and out of the character, and the
// character is drawn (not faded out), its tunic where its chest shows.
TEST_F(WorldLifeRunTest, BackedAgainstTheTaproomWallTheCameraRisesOverTheCharacterWhichStaysDrawn) {
  // On through the room, past the back wall: the walk cannot arrive there.
  hx::drive::CWalk toWall{{0.0f, 600.0f}, {0.0f, kBackWall + 200.0f}};
  int phase = 1;  // 1 at the wall, 2 turning round, 3 turned
  bool turnHeld[2] = {false, false};  // left, right
  const auto turn = [&](platform::HWND w, bool left, bool right) {
    if (turnHeld[0] != left) platform::InjectKey(w, hx::drive::kTurnLeftKey, left);
    if (turnHeld[1] != right) platform::InjectKey(w, hx::drive::kTurnRightKey, right);
    turnHeld[0] = left;
    turnHeld[1] = right;
  };
  // Facing away from the wall (-z, facing pi), the character still, the camera come round behind it.
  const TaproomSteer steer = [&](CHXO_Game& g, const Backed& now, int* stillFrames) {
    if (phase == 1) {
      toWall.OnFrame(g);
      if (toWall.Passed() >= 1 && now.ownZ > kBackWall - 150.0f && *stillFrames >= 5) {
        toWall.Stop(g.Window());
        phase = 2;
      }
    }
    if (phase == 2) {
      // The left key turns towards larger facings.
      const float off = Wrapped(kPi - now.facing);
      const bool done = std::abs(off) < 0.05f;
      turn(g.Window(), !done && off > 0, !done && off < 0);
      if (done) {
        phase = 3;
        *stillFrames = 0;
      }
    }
    if (phase == 3 && std::abs(Wrapped(kPi - now.facing)) >= 0.07f) phase = 2;
    return phase == 3 && *stillFrames >= 5 && std::abs(Wrapped(now.facing - kPi)) < 0.07f &&
           std::abs(Wrapped(now.followYaw - now.facing)) < 0.02f;
  };
  RunInTheTaproom(hand, "backed-at-wall", steer, [](const Backed& b, const DemoPixels& frame) {
    // Its back to the wall, the wall too near behind for the camera's margin.
    EXPECT_GT(b.ownZ, kBackWall - 60.0f) << "the character is not against the wall";
    EXPECT_LT(b.ownZ, kBackWall);
    ExpectTheCameraInTheRoomOutOfTheCharacter(b);
    // Above its head (the character is about 100 high), and behind it, not in front of it.
    EXPECT_GT(b.eye.y, b.ownY + 110.0f) << "the camera did not rise over the character";
    EXPECT_GE(b.eye.z, b.ownZ - 1.0f) << "the camera came in front of the character";
    // The character is drawn: its tunic's blue round where its chest shows. The camera looks down
    // from close over the head, which hides the chest's own point and much round it: the shoulders
    // show beyond the head, within 100 pixels of it, where no window lies over the world.
    ASSERT_GE(b.chestX, 0);
    EXPECT_GT(TunicOf(b, frame, 100).pixels, 400)
        << "the chest at " << b.chestX << "," << b.chestY << std::hex << " is 0x" << frame.At(b.chestX, b.chestY);
  }, *s_data);
}

// Turns the own character in place to a facing, then holds the backward key: it walks backwards
// until its back meets what stands behind. It starts once the character has stood for frames in
// the room (keys pressed while the zone still readies are lost), and presses a turn key again
// when frames drawn with it held leave the facing as it was. Settled once frames drawn no longer
// move the character and the follow camera has come round behind it.
class BackingUp {
 public:
  explicit BackingUp(float facing) : m_Facing(facing) {}
  bool operator()(CHXO_Game& g, const Backed& now, int* stillFrames) {
    if (!m_Started && *stillFrames < 10) return false;
    m_Started = true;
    const float off = Wrapped(m_Facing - now.facing);
    const bool faced = std::abs(off) < 0.05f;
    // The left key turns towards larger facings.
    const bool left = !m_Backing && !faced && off > 0, right = !m_Backing && !faced && off < 0;
    m_Unturned = (left || right) && now.facing == m_LastFacing && *stillFrames > 0 ? m_Unturned + 1 : 0;
    m_LastFacing = now.facing;
    if (m_Unturned > 20) {
      Hold(g, 0, false);
      Hold(g, 1, false);
      m_Unturned = 0;
      return false;
    }
    Hold(g, 0, left);
    Hold(g, 1, right);
    if (!m_Backing && faced) {
      platform::InjectKey(g.Window(), kBackKey, true);
      m_Backing = true;
      *stillFrames = 0;
    }
    return m_Backing && *stillFrames >= 10 && std::abs(Wrapped(now.followYaw - now.facing)) < 0.02f;
  }

 private:
  void Hold(CHXO_Game& g, int which, bool down) {
    if (m_Held[which] != down) platform::InjectKey(g.Window(), which == 0 ? hx::drive::kTurnLeftKey : hx::drive::kTurnRightKey, down);
    m_Held[which] = down;
  }
  float m_Facing, m_LastFacing = 0;
  bool m_Started = false, m_Backing = false;
  bool m_Held[2] = {false, false};  // left, right
  int m_Unturned = 0;               // passes with a turn key held and the facing unmoved
};

// The camera no steeper than 45 degrees over the pivot, and the character drawn upright: its
// tunic on the screen, many rows high, not a thin line seen from straight above.
void ExpectTheCharacterShownUpright(const Backed& b, const DemoPixels& frame) {
  const CBRG_Vector3 boom = b.eye - CBRG_Vector3{b.ownX, b.ownY + 96.0f, b.ownZ};
  EXPECT_LE(boom.y, std::sqrt(boom.x * boom.x + boom.z * boom.z) + 0.5f) << "steeper than 45 degrees";
  const Tunic tunic = TunicOf(b, frame, 800);
  EXPECT_GT(tunic.pixels, 400) << "the own character is not drawn";
  EXPECT_GT(tunic.height, 80) << "the character shows as a thin line: at " << b.ownX << "," << b.ownY << "," << b.ownZ
                              << " facing " << b.facing << ", the camera at " << b.eye.x << "," << b.eye.y << ","
                              << b.eye.z << " looking " << b.yaw;
}

// From the taproom's entry (0, 300) the character turns its back to the corner at the left end of
// the front wall and walks backwards into it until frames no longer move it, about (-381, 18):
// both walls close behind, the camera keeps out of them and out of the character, and the
// character is drawn upright.
TEST_F(WorldLifeRunTest, BackedIntoTheTaproomCornerTheCameraKeepsOutOfBothWallsAndTheCharacterShows) {
  RunInTheTaproom(hand, "backing-into-corner", BackingUp(std::atan2(-381.0f, 282.0f)), [](const Backed& b, const DemoPixels& frame) {
    EXPECT_LT(b.ownX, -381.0f + 25.0f) << "the character is not in the corner";
    EXPECT_LT(b.ownZ, 18.0f + 25.0f) << "the character is not in the corner";
    ExpectTheCameraInTheRoomOutOfTheCharacter(b);
    ExpectTheCharacterShownUpright(b, frame);
  }, *s_data);
}

// Facing the front wall with the backward key held, the character walks backwards until its back
// stands against the taproom's back wall: the camera keeps out of the wall and the character
// shows upright.
TEST_F(WorldLifeRunTest, WalkingBackwardsAgainstTheTaproomWallTheCharacterShowsUpright) {
  RunInTheTaproom(hand, "backing-at-wall", BackingUp(kPi), [](const Backed& b, const DemoPixels& frame) {
    EXPECT_GT(b.ownZ, kBackWall - 60.0f) << "the character is not against the wall";
    ExpectTheCameraInTheRoomOutOfTheCharacter(b);
    ExpectTheCharacterShownUpright(b, frame);
  }, *s_data);
}

}  // namespace
}  // namespace hx::test
