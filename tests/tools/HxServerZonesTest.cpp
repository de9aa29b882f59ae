// The zone server's zone table and the life in its zones: the table's lines and their refusals,
// the characters appearing on the own-data request and answering the unknown-entity request,
// walking, acting and fighting by the clock, and the gate that sends the zone information.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/sys/Sys.h"
#include "tests/tools/HxServerMessages.h"
#include "tools/hxserver/LocalServer_Second.h"
#include "tools/hxserver/LocalServer_Zones.h"

namespace hx::server {
namespace {

const char* const kTable =
    "# two zones\n"
    "zone 1 entry 100 100\n"
    "gate 2 100 -900 250   # to the vale\n"
    "npc baker type 2 name 5901 at -200 520 facing 45 walk 2500 -200 700 -40 700\n"
    "npc guard type 3 name 5903 at 0 900 rate 50 stance 4 fight troll 10 1500 40\n"
    "npc troll type 4 name 5904 at 0 1050 act 12 3000\n"
    "zone 2 entry 0 0 facing 90\n"
    "gate 1 0 1200 250 arrive 100 -400 facing 90\n"
    "npc goblin type 5 name 5906 at -150 500\n";

// From each zone's entry of the demo's table, seen from the camera 200 units behind the
// character, no two characters stand in one line: every place of one (where it stands and where
// it walks; the second character's the corners of its square) lies at least 5 degrees aside from
// every place of another, or at least a third farther or nearer, so that their names, drawn above
// their heads, do not cover each other.
TEST(ZoneMapTest, FromEachEntryOfTheDemoTableNoTwoCharactersStandInOneLine) {
  CZoneMap map;
  std::string error;
  ASSERT_TRUE(map.Load(HX_SOURCE_DIR "/tools/hxdemo/source/zones.txt", &error)) << error;
  int checked = 0;
  for (const ZoneDesc& zone : map.Zones()) {
    if (zone.crowd.empty()) continue;
    // The entry's facing in units of 2 degrees from +z.
    const double facing = zone.facing * 2.0 * 3.14159265358979 / 180.0;
    const double ahead[2] = {std::sin(facing), std::cos(facing)};
    const double camera[2] = {zone.entry[0] - 200.0 * ahead[0], zone.entry[1] - 200.0 * ahead[1]};
    struct Place {
      std::string who;
      double bearing, distance;
    };
    std::vector<Place> places;
    const auto add = [&](const std::string& who, float x, float z) {
      const double dx = x - camera[0], dz = z - camera[1];
      const double along = dx * ahead[0] + dz * ahead[1], across = dx * ahead[1] - dz * ahead[0];
      places.push_back({who, std::atan2(across, along) * 180.0 / 3.14159265358979, std::hypot(dx, dz)});
    };
    for (const CrowdMember& c : zone.crowd) {
      add(c.key, c.at[0], c.at[1]);
      for (const auto& point : c.route) add(c.key, point[0], point[1]);
    }
    for (const auto& corner : SecondCharacter::kCorners) add("second", corner[0], corner[1]);
    for (const Place& a : places)
      for (const Place& b : places) {
        if (a.who >= b.who) continue;
        ++checked;
        const double ratio = std::max(a.distance, b.distance) / std::min(a.distance, b.distance);
        EXPECT_TRUE(std::fabs(a.bearing - b.bearing) >= 5.0 || ratio >= 4.0 / 3.0)
            << "scene " << zone.scene << ": " << a.who << " at " << a.bearing << " degrees, " << a.distance << " away; " << b.who
            << " at " << b.bearing << " degrees, " << b.distance << " away";
      }
  }
  EXPECT_GT(checked, 0);
}

// A zone line may end with "indoors": no weather falls there. Of the demo's zones only the inn's
// taproom is one.
TEST(ZoneMapTest, AZoneMarkedIndoorsKeepsTheMarkAndTheDemosTaproomIsTheOnlyOne) {
  CZoneMap map;
  std::string error;
  ASSERT_TRUE(map.Parse("zone 1 entry 0 0\nzone 2 entry 0 300 facing 10 indoors\n", "zones", &error)) << error;
  ASSERT_EQ(map.Zones().size(), 2u);
  EXPECT_FALSE(map.Zones()[0].indoors);
  EXPECT_TRUE(map.Zones()[1].indoors);
  EXPECT_EQ(map.Zones()[1].facing, 10);
  CZoneMap demo;
  ASSERT_TRUE(demo.Load(HX_SOURCE_DIR "/tools/hxdemo/source/zones.txt", &error)) << error;
  std::vector<uint32_t> indoors;
  for (const ZoneDesc& zone : demo.Zones())
    if (zone.indoors) indoors.push_back(zone.scene);
  EXPECT_EQ(indoors, std::vector<uint32_t>{2});
}

// Every place a character arrives at in the demo's zones, each zone's entry and each gate's
// arrival, lies clear of every gate of its zone by the margin, so that a step on does not take it
// back at once.
TEST(ZoneMapTest, EachArrivalOfTheDemoTableLiesOutsideEveryGateOfItsZone) {
  CZoneMap map;
  std::string error;
  ASSERT_TRUE(map.Load(HX_SOURCE_DIR "/tools/hxdemo/source/zones.txt", &error)) << error;
  int checked = 0;
  for (const ZoneDesc& zone : map.Zones()) {
    std::vector<std::pair<const ZoneDesc*, const float*>> arrivals = {{&zone, zone.entry}};
    for (const ZoneGate& g : zone.gates)
      if (g.arrives) arrivals.emplace_back(map.Find(g.to), g.arrival.at);
    for (const auto& [into, at] : arrivals) {
      ASSERT_NE(into, nullptr);
      for (const ZoneGate& g : into->gates) {
        EXPECT_GE(std::hypot(at[0] - g.x, at[1] - g.z), g.radius + CZoneMap::kGateMargin)
            << "zone " << into->scene << " at " << at[0] << ", " << at[1];
        ++checked;
      }
    }
  }
  EXPECT_GE(checked, 8);
}

TEST(ZoneMapTest, TableGivesEachZoneItsEntryGatesAndCharactersNumberedInOrder) {
  CZoneMap map;
  std::string error;
  ASSERT_TRUE(map.Parse(kTable, "zones", &error)) << error;
  ASSERT_EQ(map.Zones().size(), 2u);
  const ZoneDesc& first = map.Zones()[0];
  EXPECT_EQ(first.scene, 1u);
  EXPECT_EQ(first.entry[0], 100.0f);
  ASSERT_EQ(first.gates.size(), 1u);
  EXPECT_EQ(first.gates[0].to, 2u);
  EXPECT_EQ(first.gates[0].z, -900.0f);
  EXPECT_EQ(first.gates[0].radius, 250.0f);
  ASSERT_EQ(first.crowd.size(), 3u);
  const CrowdMember& baker = first.crowd[0];
  EXPECT_EQ(baker.id, CZoneMap::kFirstId);
  EXPECT_EQ(baker.type, 2u);
  EXPECT_EQ(baker.nameText, 5901u);
  EXPECT_EQ(baker.facing, 45);
  EXPECT_EQ(baker.walkMs, 2500u);
  ASSERT_EQ(baker.route.size(), 2u);
  EXPECT_EQ(baker.route[1][0], -40.0f);
  const CrowdMember& guard = first.crowd[1];
  EXPECT_EQ(guard.moveRate, 50);
  EXPECT_EQ(guard.stance, 4u);
  EXPECT_EQ(guard.foe, "troll");
  EXPECT_EQ(guard.strike, 10);
  EXPECT_EQ(guard.fightMs, 1500u);
  EXPECT_EQ(guard.damage, 40);
  EXPECT_EQ(first.crowd[2].action, 12);
  EXPECT_EQ(first.crowd[2].actMs, 3000u);
  const ZoneDesc* vale = map.Find(2);
  ASSERT_NE(vale, nullptr);
  EXPECT_EQ(vale->facing, 90);
  // The gate back names where it arrives; the one into the vale arrives at the vale's entry.
  ASSERT_EQ(vale->gates.size(), 1u);
  EXPECT_TRUE(vale->gates[0].arrives);
  EXPECT_EQ(vale->gates[0].arrival.at[0], 100.0f);
  EXPECT_EQ(vale->gates[0].arrival.at[1], -400.0f);
  EXPECT_EQ(vale->gates[0].arrival.facing, 90);
  EXPECT_FALSE(first.gates[0].arrives);
  EXPECT_EQ(vale->crowd[0].id, CZoneMap::kFirstId + 3);
  EXPECT_EQ(map.Find(3), nullptr);
}

struct BadTable {
  const char* name;
  std::string text;
  std::string error;
};
void PrintTo(const BadTable& c, std::ostream* os) { *os << c.name; }

class ZoneMapBadTest : public ::testing::TestWithParam<BadTable> {};

TEST_P(ZoneMapBadTest, MalformedTableIsRefusedNamingTheLineAndWhy) {
  CZoneMap map;
  std::string error;
  EXPECT_FALSE(map.Parse(GetParam().text, "zones", &error));
  EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ZoneMapBadTest,
    ::testing::ValuesIn(std::vector<BadTable>{
        {"Empty", "# nothing\n", "zones: no zone"},
        {"NpcBeforeZone", "npc a type 1 name 1 at 0 0\n", "zones:1: a zone line must come first (at \"npc\")"},
        {"UnknownLine", "zone 1 entry 0 0\nhouse 1\n", "zones:2: \"own\", \"zone\", \"gate\" or \"npc\" expected (at \"house\")"},
        {"ZoneWithoutEntry", "zone 1 0 0\n", "zones:1: \"entry\" expected (at \"0\")"},
        {"ZoneSceneZero", "zone 0 entry 0 0\n", "zones:1: the scene id must be new and not 0"},
        {"ZoneTwice", "zone 1 entry 0 0\nzone 1 entry 5 5\n", "zones:2: the scene id must be new and not 0"},
        {"ZoneTrailingWord", "zone 1 entry 0 0 north\n", "zones:1: nothing may follow (at \"north\")"},
        {"IndoorsTrailingWord", "zone 1 entry 0 0 indoors north\n", "zones:1: nothing may follow (at \"north\")"},
        {"EntryNotANumber", "zone 1 entry x 0\n", "zones:1: a place \"<x> <z>\" expected (at \"x\")"},
        {"EntryInfinite", "zone 1 entry inf 0\n", "zones:1: a place \"<x> <z>\" expected (at \"inf\")"},
        {"EntryFarOut", "zone 1 entry 1e30 0\n", "zones:1: a place \"<x> <z>\" expected (at \"1e30\")"},
        {"FacingTooLarge", "zone 1 entry 0 0 facing 180\n", "zones:1: a number up to 179 expected (at \"180\")"},
        {"GateRadiusZero", "zone 1 entry 0 0\ngate 1 0 0 0\n", "zones:2: a radius of 1 to 100000 expected"},
        {"GateToUnknownZone", "zone 1 entry 0 0\ngate 7 0 0 10\n", "zones: a gate of zone 1 leads to the unknown zone 7"},
        {"ArrivalWithoutPlace", "zone 1 entry 0 0\ngate 1 0 0 10 arrive 5\n", "zones:2: a place \"<x> <z>\" expected (at \"5\")"},
        {"ArrivalFacingTooLarge", "zone 1 entry 0 0\ngate 1 0 0 10 arrive 50 50 facing 200\n",
         "zones:2: a number up to 179 expected (at \"200\")"},
        {"ArrivalTrailingWord", "zone 1 entry 0 0\ngate 1 0 0 10 arrive 50 50 north\n", "zones:2: nothing may follow (at \"north\")"},
        // An arrival inside a gate of the zone it leads to, or just before one, would send the
        // character on at once (a key held through the change walks on); so would such an entry.
        {"ArrivalInsideAGate", "zone 1 entry 1000 1000\ngate 2 0 0 10\nzone 2 entry 500 500\ngate 1 900 900 100 arrive 5 5\n",
         "zones: a gate of zone 2 arrives within 200 units of a gate of zone 1"},
        {"ArrivalJustOutsideAGate", "zone 1 entry 1000 1000\ngate 2 0 0 10\nzone 2 entry 500 500\ngate 1 900 900 100 arrive 0 209\n",
         "zones: a gate of zone 2 arrives within 200 units of a gate of zone 1"},
        {"EntryJustOutsideAGate", "zone 1 entry 0 300\ngate 1 0 0 101\n", "zones: the entry of zone 1 lies within 200 units of one of its gates"},
        {"OwnRadiusWithoutNumber", "own radius\nzone 1 entry 0 0\n", "zones:1: \"own radius <n>\" expected"},
        {"OwnTrailingWord", "own radius 18 more\nzone 1 entry 0 0\n", "zones:1: nothing may follow (at \"more\")"},
        {"NpcRadiusTooLarge", "zone 1 entry 0 0\nnpc a type 1 name 1 at 0 0 radius 20000\n",
         "zones:2: a radius of 0 to 10000 expected (at \"20000\")"},
        {"NpcWithoutType", "zone 1 entry 0 0\nnpc a name 1 at 0 0\n", "zones:2: \"type\" expected (at \"name\")"},
        {"NpcKeyTaken", "zone 1 entry 0 0\nnpc a type 1 name 1 at 0 0\nnpc a type 1 name 1 at 5 5\n",
         "zones:3: the key \"a\" is taken"},
        {"NpcUnknownOption", "zone 1 entry 0 0\nnpc a type 1 name 1 at 0 0 dance\n", "zones:2: unknown option \"dance\""},
        {"WalkWithoutPoint", "zone 1 entry 0 0\nnpc a type 1 name 1 at 0 0 walk 100\n", "zones:2: a walk needs at least one point"},
        {"WalkStepZero", "zone 1 entry 0 0\nnpc a type 1 name 1 at 0 0 walk 0 5 5\n",
         "zones:2: a walk needs a step time of 1 to 600000 ms (at \"5\")"},
        {"ActWithoutTime", "zone 1 entry 0 0\nnpc a type 1 name 1 at 0 0 act 5\n", "zones:2: \"act <action> <ms>\" expected"},
        {"FightDamageTooHigh", "zone 1 entry 0 0\nnpc a type 1 name 1 at 0 0 fight b 1 100 101\nnpc b type 1 name 1 at 0 9\n",
         "zones:2: a number up to 100 expected (at \"101\")"},
        {"FoeWithoutHitPoints", "zone 1 entry 0 0\nnpc a type 1 name 1 at 0 0 foe 0 5 10\n",
         "zones:2: a foe needs 1 to 10000 hit points (at \"5\")"},
        {"FoeWithoutAction", "zone 1 entry 0 0\nnpc a type 1 name 1 at 0 0 foe 50 5\n",
         "zones:2: \"foe <hit points> <damage> <action>\" expected"},
        {"FoeDamageTooHigh", "zone 1 entry 0 0\nnpc a type 1 name 1 at 0 0 foe 50 500 10\n",
         "zones:2: \"foe <hit points> <damage> <action>\" expected (at \"500\")"},
        {"FightsHimself", "zone 1 entry 0 0\nnpc a type 1 name 1 at 0 0 fight a 1 100 5\n",
         "zones: \"a\" fights \"a\", who is not in its zone"},
        {"FoeInAnotherZone", "zone 1 entry 0 0\nnpc a type 1 name 1 at 0 0 fight b 1 100 5\nzone 2 entry 0 0\nnpc b type 1 name 1 at 0 0\n",
         "zones: \"a\" fights \"b\", who is not in its zone"},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZoneMapTest, MissingFileIsRefused) {
  CZoneMap map;
  std::string error;
  EXPECT_FALSE(map.Load("/nonexistent/zones.txt", &error));
  EXPECT_EQ(error, "cannot read \"/nonexistent/zones.txt\"");
}

using test::kOwnData;
using test::Message;

peers::ZoneMessage Unknown(uint32_t id) {
  std::vector<uint8_t> d(8, 0);
  platform::StoreU32LE(d.data(), id);
  return Message(0xC005, d);
}
peers::ZoneMessage Position(float x, float z, size_t size = 24) { return test::Position(x, 0.0f, z, 0, size); }

class ZoneLifeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(map.Parse(kTable, "zones", &error)) << error;
    life = std::make_unique<CZoneLife>(map);
  }
  bool Take(const peers::ZoneMessage& m, uint32_t now) { return life->OnZoneMessage(m, zone, now, record); }
  CZoneMap map;
  std::unique_ptr<CZoneLife> life;
  peers::ZonePeer zone;
  std::vector<std::string> lines;
  CZoneLife::RecordFn record = [this](const std::string& l) { lines.push_back(l); };
};

TEST_F(ZoneLifeTest, BeforeAnyGateTheCharacterArrivesAtTheFirstZonesEntry) {
  const ZonePlace start = life->Arrival();
  EXPECT_EQ(start.at[0], 100.0f);
  EXPECT_EQ(start.at[1], 100.0f);
  EXPECT_EQ(start.facing, 0);
  // A gate reached without the transfer moves nothing.
  Take(kOwnData, 1000);
  Take(Position(100, -900), 1100);
  EXPECT_EQ(life->Arrival().at[1], 100.0f);
}

// An entry into the world (a log-in after leaving) puts the character where its last position
// update stood, facing as it faced; before any, at its arrival. A gate's arrival stays the gate's.
TEST_F(ZoneLifeTest, AnEntryPlacesTheCharacterWhereItsLastPositionUpdateStoodElseAtItsArrival) {
  EXPECT_EQ(life->EntryPlace().at[0], 100.0f);
  EXPECT_EQ(life->EntryPlace().at[1], 100.0f);
  Take(kOwnData, 1000);
  Take(test::Position(300.0f, 0.0f, 420.0f, 30), 1100);
  Take(test::Position(310.0f, 0.0f, 440.0f, 45), 1600);
  // Updates that are no place leave it.
  Take(test::Position(NAN, 0.0f, 900.0f, 10), 1700);
  Take(test::Position(500.0f, 0.0f, 900.0f, 10, 23), 1800);
  const ZonePlace stood = life->EntryPlace();
  EXPECT_EQ(stood.at[0], 310.0f);
  EXPECT_EQ(stood.at[1], 440.0f);
  EXPECT_EQ(stood.facing, 45);
  EXPECT_EQ(life->Arrival().at[0], 100.0f);
  EXPECT_EQ(life->Arrival().at[1], 100.0f);
}

TEST_F(ZoneLifeTest, CharactersAppearOnceOnTheOwnDataRequestAndOnlyTheirsAreAnswered) {
  EXPECT_EQ(life->Scene(), 1u);
  // Before they appear no request is theirs.
  EXPECT_FALSE(Take(Unknown(CZoneMap::kFirstId), 900));
  EXPECT_FALSE(Take(kOwnData, 1000));
  EXPECT_FALSE(Take(kOwnData, 1100));
  EXPECT_TRUE(Take(Unknown(CZoneMap::kFirstId + 1), 1200));
  // The other zone's goblin and an id nobody has are left to others.
  EXPECT_FALSE(Take(Unknown(CZoneMap::kFirstId + 3), 1300));
  EXPECT_FALSE(Take(Unknown(0x10000002u), 1300));
  // A request of another size is not theirs either.
  EXPECT_FALSE(Take(Message(0xC005, std::vector<uint8_t>(9)), 1400));
  EXPECT_EQ(lines, (std::vector<std::string>{"zone scene=1 crowd of 3 appears",
                                             "zone unknown entity request id=268435713 -> npc guard type=3"}));
}

TEST_F(ZoneLifeTest, TheClockWalksActsAndFightsAndABeatenFoeRecovers) {
  Take(kOwnData, 1000);
  for (uint32_t now = 1100; now <= 7000; now += 100) life->Tick(zone, now, record);
  // The guard strikes every 1.5 s for 40: 60, 20, then the troll recovers to 100, then 60. The
  // two who stay where they stand have their places sent again after 5 s; the walking baker not.
  EXPECT_EQ(lines, (std::vector<std::string>{"zone scene=1 crowd of 3 appears", "zone guard strikes troll for 40 -> health 60",
                                             "zone guard strikes troll for 40 -> health 20",
                                             "zone guard strikes troll for 40 -> health 100",
                                             "zone guard stands x=0 z=900", "zone troll stands x=0 z=1050",
                                             "zone guard strikes troll for 40 -> health 60"}));
}

TEST_F(ZoneLifeTest, APositionInsideAGateSendsTheZoneInformationOnceUntilTheWaitIsOver) {
  Take(kOwnData, 1000);
  lines.clear();
  Take(Position(100, -600), 1100);        // outside the circle
  Take(Position(100, -900, 23), 1150);    // a short update is no place
  Take(Position(NAN, -900), 1160);        // nor one that is not a number
  EXPECT_TRUE(lines.empty());
  Take(Position(120, -800), 1200);
  Take(Position(120, -850), 1300);        // already sent
  life->Tick(zone, 11199, record);
  Take(Position(120, -850), 11200);
  life->Tick(zone, 11200, record);
  Take(Position(120, -850), 11300);       // ten seconds without a transfer: sent again
  std::vector<std::string> gates;         // without the guard's blows meanwhile
  for (const std::string& l : lines)
    if (l.rfind("zone gate", 0) == 0) gates.push_back(l);
  EXPECT_EQ(gates, (std::vector<std::string>{"zone gate of scene=1 reached at x=120 z=-800 -> zone info to=2",
                                             "zone gate of scene=1 reached at x=120 z=-850 -> zone info to=2"}));
  EXPECT_EQ(life->Scene(), 1u);
}

}  // namespace
}  // namespace hx::server
