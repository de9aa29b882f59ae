// The client in the demo world with the zone server playing the demo's zone table: the villagers,
// guards and the troll appear with their equipment, walk, act and fight; running on into the gate
// at the hill's foot changes the zone to the vale, whose scene, characters and map picture
// show; walking on into the vale's gate brings the character back. Checked by the zone's record,
// the client's own state and pixel probes of the screenshots. Ports of its own
// (13777/14888/15999), so it runs beside the other runs of the client.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/core/Data.h"
#include "client/core/Game.h"
#include "tests/app/ClientRunFixture.h"
#include "tools/hxdrive/Drive.h"

namespace hx::test {
namespace {

const std::string kShots = HX_SHOT_DIR;
const std::string kZones = HX_SOURCE_DIR "/tools/hxdemo/source/zones.txt";
constexpr int kMapPicture = 892;            // the map window's picture (in-game description)

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
int Channel(uint32_t c, int shift) { return static_cast<int>(c >> shift & 0xFF); }
int Red(uint32_t c) { return Channel(c, 16); }
int Green(uint32_t c) { return Channel(c, 8); }
int Blue(uint32_t c) { return Channel(c, 0); }

// Pixels passing `test` in the box of `half` pixels around (x, y).
int CountAround(const DemoPixels& shot, int x, int y, int half, const std::function<bool(uint32_t)>& test) {
  int n = 0;
  for (int py = std::max(0, y - half); py < std::min(600, y + half); ++py)
    for (int px = std::max(0, x - half); px < std::min(800, x + half); ++px) n += test(shot.At(px, py)) ? 1 : 0;
  return n;
}

// The colours of the demo's character types (npcs.txt) under the world's light.
bool TunicBrown(uint32_t c) { return Red(c) > Green(c) + 15 && Green(c) > Blue(c) + 10 && Red(c) > 0x50; }
bool GuardGrey(uint32_t c) {
  return std::abs(Red(c) - Green(c)) < 24 && std::abs(Green(c) - Blue(c)) < 24 && Red(c) > 0x60;
}
bool TrollBlue(uint32_t c) { return Blue(c) > Red(c) + 60 && Blue(c) > Green(c) + 40 && Green(c) < 0x90; }
bool CleaverYellow(uint32_t c) { return Red(c) > 0xA0 && Green(c) > 0x90 && Blue(c) < 0x80; }
bool GoblinGreen(uint32_t c) { return Green(c) > Red(c) + 50 && Green(c) > Blue(c) + 50; }

// Where the client shows a character: its record's model centre on the screen.
struct Seen {
  bool modelled = false;
  int x = -1, y = -1;
};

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
  const hx::drive::CHand places = hand;  // the drive takes the hand
  WorldDrive world(run, true);
  world.Add("life-npcs", [&] { return modelled({"baker", "tomas", "halvard", "troll", "osric"}); }, nullptr);
  world.Add("life-fight", [&] { return Has(record(), "zone halvard strikes troll") && Has(record(), "zone troll strikes halvard"); },
            [](const hx::drive::CHand&, platform::HWND w) { platform::InjectKey(w, hx::drive::kForwardKey, true); });
  world.Add("life-vale", [&] { return Has(record(), "-> npc ysolde") && scene() == 3 && game->m_bInWorld; },
            [](const hx::drive::CHand& h, platform::HWND w) {
              platform::InjectKey(w, hx::drive::kForwardKey, false);
              h.Press(w, hx::drive::kMapKey);
            });
  world.Add("life-vale-map", [&] { return game && game->IsWindowOpen(kWinMap) != 0; },
            [](const hx::drive::CHand& h, platform::HWND w) {
              h.Press(w, hx::drive::kMapKey);
              platform::InjectKey(w, hx::drive::kForwardKey, true);
            });
  world.Add("life-back", [&] { return Has(record(), "zone transfer -> scene=1") && scene() == 1 && game->m_bInWorld; },
            [](const hx::drive::CHand&, platform::HWND w) { platform::InjectKey(w, hx::drive::kForwardKey, false); });
  hx::drive::CDrive drive(std::move(hand), world.TakeSteps(), kShots, "life-",
                          world.Timing(std::chrono::seconds(2), std::chrono::milliseconds(1500)));
  std::map<std::string, std::map<std::string, Seen>> seenAtShot;  // per screenshot, per character
  int trollHealth = 100;
  uint32_t lastScene = 0;
  {
    hx::server::ServerOptions options = run.ServerOptions("life-", 13777, 14888, 15999);
    options.zonesPath = kZones;
    hx::server::CLocalServer server(options);
    ASSERT_TRUE(server.Start()) << "the ports 13777, 14888, 15999 are taken";
    run.options.headless = false;
    EXPECT_EQ(run.Run("-ports=13777,14888,15999,14989",
                      [&](CHXO_Game& g, int frame) {
                        game = &g;
                        lastScene = g.FrontEnd().sceneEntry.sceneId;
                        std::map<std::string, Seen> now;
                        for (const auto& [key, id] : ids) {
                          CharacterRecord* r = g.Data().FindCharacter(id);
                          Seen s;
                          CBRG_Vector3 centre;
                          CBRG_Matrix matrix;
                          s.modelled = r && r->handle;
                          if (s.modelled && g.GetEntityCenterMatrix(r->handle, &centre, &matrix))
                            g.WorldToScreen(matrix.GetRow(3), &s.x, &s.y);
                          if (key == "troll" && r) trollHealth = std::min<int>(trollHealth, r->healthPercent);
                          now[key] = s;
                        }
                        const size_t shots = drive.Shots().size();
                        drive.OnFrame(g, frame);
                        if (drive.Shots().size() > shots) seenAtShot[drive.Shots().back()] = now;
                      }),
              0);
    game = nullptr;
  }
  const std::string rec = run.Record();
  ASSERT_TRUE(drive.Done()) << "the " << drive.Missing() << " screen did not show (scene " << lastScene << ")\n" << rec;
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
  const std::string logs = run.Logs();
  EXPECT_TRUE(Has(logs, "CLIENT:: Loading scene ID 3 with Character 1001")) << logs;

  const auto& pixels = drive.ShotPixels();
  ASSERT_EQ(pixels.size(), drive.Shots().size());
  const auto shot = [&](const std::string& name, std::map<std::string, Seen>* seen) {
    for (size_t i = 0; i < pixels.size(); ++i)
      if (Has(drive.Shots()[i], name + ".png")) {
        *seen = seenAtShot[drive.Shots()[i]];
        return DemoPixels(pixels[i], static_cast<int>(drive.ShotWidth()));
      }
    ADD_FAILURE() << "no screenshot " << name;
    return DemoPixels(pixels.back(), static_cast<int>(drive.ShotWidth()));
  };
  const auto onScreen = [](const Seen& s) { return s.modelled && s.x >= 0 && s.x < 800 && s.y >= 0 && s.y < 600; };
  // The characters in their colours where the client places them; the troll with its cleaver.
  std::map<std::string, Seen> at;
  const DemoPixels npcs = shot("life-npcs", &at);
  struct Probe {
    const char* key;
    bool (*colour)(uint32_t);
  };
  for (const Probe& p : {Probe{"baker", TunicBrown}, Probe{"tomas", TunicBrown}, Probe{"halvard", GuardGrey}, Probe{"troll", TrollBlue}}) {
    const Seen& s = at[p.key];
    ASSERT_TRUE(onScreen(s)) << p.key << " at " << s.x << "," << s.y;
    EXPECT_GT(CountAround(npcs, s.x, s.y, 8, p.colour), 20) << p.key << " at " << s.x << "," << s.y;
  }
  EXPECT_GT(CountAround(npcs, at["troll"].x, at["troll"].y, 70, CleaverYellow), 10) << "the troll's cleaver";
  // The fight: both fighters still there, the troll's cleaver shown.
  const DemoPixels fight = shot("life-fight", &at);
  ASSERT_TRUE(onScreen(at["troll"]));
  ASSERT_TRUE(onScreen(at["halvard"]));
  EXPECT_GT(CountAround(fight, at["troll"].x, at["troll"].y, 8, TrollBlue), 20);
  EXPECT_GT(CountAround(fight, at["halvard"].x, at["halvard"].y, 8, GuardGrey), 20);
  EXPECT_GT(CountAround(fight, at["troll"].x, at["troll"].y, 70, CleaverYellow), 10);
  // The vale: its goblin in green, its yellower meadow below the horizon; the map window's view
  // shows its light parchment under the markers, not a dark fill.
  const DemoPixels vale = shot("life-vale", &at);
  EXPECT_TRUE(at["goblin"].modelled && at["ysolde"].modelled);
  if (onScreen(at["goblin"])) {
    EXPECT_GT(CountAround(vale, at["goblin"].x, at["goblin"].y, 30, GoblinGreen), 10);
  }
  const uint32_t meadow = vale.At(560, 330);
  EXPECT_GT(Red(meadow) * 10, Green(meadow) * 7) << std::hex << meadow;
  const DemoPixels map = shot("life-vale-map", &at);
  const hx::test::DemoBox box = places.GameBox(kMapPicture);
  const uint32_t picture = map.At(box.x0 + (box.x1 - box.x0) / 4, (box.y0 + box.y1) / 2);
  EXPECT_GT(Red(picture), 0xA0) << std::hex << picture;
  EXPECT_GT(Green(picture), 0x90) << std::hex << picture;
  EXPECT_GT(Red(picture), Blue(picture) + 0x20) << std::hex << picture;
}

}  // namespace
}  // namespace hx::test
