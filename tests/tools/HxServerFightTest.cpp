// The player's fight in the zone server's zones: the attack on a foe starts rounds of blows both
// ways by the clock, the power strikes a critical blow and cools down, the fallen foe's loot is
// taken all at once or opened again, the foe stands up again after a while; a scripted fight
// pauses meanwhile; the target data of the zone's characters; the who, friend and ability lists; requests
// of the wrong size or naming no foe are recorded and answered with nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/sys/Sys.h"
#include "tests/tools/HxServerMessages.h"
#include "tools/hxserver/LocalServer_Items.h"
#include "tools/hxserver/LocalServer_Lists.h"
#include "tools/hxserver/LocalServer_Second.h"
#include "tools/hxserver/LocalServer_Zones.h"

namespace hx::server {
namespace {

using test::Message;

constexpr uint32_t kOwn = 1001;
// The troll fights from 80 units (its radius and the player's), the goblin from 35.
const char* const kTable =
    "own radius 20\n"
    "zone 1 entry 100 100\n"
    "npc guard type 3 name 5903 at 0 900 fight troll 10 1500 40\n"
    "npc troll type 4 name 5904 at 0 1050 foe 100 8 14 radius 60\n"
    "npc goblin type 5 name 5906 at -120 260 walk 2500 -120 420 foe 30 5 10 radius 15\n";
constexpr uint32_t kGuard = CZoneMap::kFirstId, kTroll = CZoneMap::kFirstId + 1, kGoblin = CZoneMap::kFirstId + 2;

std::vector<uint8_t> U32s(std::initializer_list<uint32_t> values, size_t size) {
  std::vector<uint8_t> d(size, 0);
  size_t at = 0;
  for (uint32_t v : values) platform::StoreU32LE(d.data() + 4 * at++, v);
  return d;
}
peers::ZoneMessage OwnData() { return Message(0xC008, U32s({kOwn}, 16)); }
peers::ZoneMessage Attack(uint32_t target, uint8_t flag = 1) {
  std::vector<uint8_t> d = U32s({0, kOwn, target}, 12);
  d[0] = flag;
  return Message(0x5000, d);
}
// The own character's position update at (x, z), with its speed (0 standing) and heading (2
// degrees a unit: 0 faces +z, 45 faces -x).
peers::ZoneMessage Position(float x, float z, uint8_t speed = 0, uint8_t heading = 0) {
  std::vector<uint8_t> d(24, 0);
  d[20] = heading;
  platform::StoreU32LE(d.data(), kOwn);
  platform::StoreF32LE(d.data() + 8, x);
  platform::StoreF32LE(d.data() + 16, z);
  d[21] = speed;
  return Message(0xC003, d);
}
peers::ZoneMessage Target(uint32_t target) { return Message(0x1000, U32s({0, kOwn, target}, 12)); }
peers::ZoneMessage Power(uint32_t power, uint32_t target) { return Message(0x5005, U32s({5000, power, target}, 28)); }

// A message the fight sent: its id and payload.
using Sent = std::pair<uint16_t, std::vector<uint8_t>>;

class ZoneFightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(map.Parse(kTable, "zones", &error)) << error;
    life = std::make_unique<CZoneLife>(map);
    life->onFightMessage = [this](uint16_t id, const peers::Bytes& data) { sent.emplace_back(id, data); };
    life->onLoot = [this](uint32_t item) { return items.Stow(item); };
    Take(OwnData(), 1000);
    lines.clear();
  }
  bool Take(const peers::ZoneMessage& m, uint32_t now) { return life->OnZoneMessage(m, zone, now, record); }
  // The attack made standing within reach of the foe: 90 units before the troll, 40 beside the
  // goblin's first point.
  bool AttackBeside(uint32_t foe, uint32_t now) {
    if (foe == kTroll) Take(Position(0, 960), now);
    if (foe == kGoblin) Take(Position(-120, 300), now);
    return Take(Attack(foe), now);
  }
  void TickTo(uint32_t from, uint32_t to) {
    for (uint32_t now = from; now <= to; now += 100) life->Tick(zone, now, record);
  }
  std::vector<std::string> Lines(const std::string& start) const {
    std::vector<std::string> out;
    for (const std::string& l : lines)
      if (l.rfind(start, 0) == 0) out.push_back(l);
    return out;
  }
  // The lines but those of characters standing where they are.
  std::vector<std::string> FightLines() const {
    std::vector<std::string> out;
    for (const std::string& l : lines)
      if (l.find(" stands x=") == std::string::npos) out.push_back(l);
    return out;
  }
  std::vector<Sent> SentOf(uint16_t id) const {
    std::vector<Sent> out;
    for (const Sent& s : sent)
      if (s.first == id) out.push_back(s);
    return out;
  }
  CZoneMap map;
  std::unique_ptr<CZoneLife> life;
  ZoneItems items;  // the pack the loot goes into
  peers::ZonePeer zone;
  std::vector<std::string> lines;
  std::vector<Sent> sent;
  CZoneLife::RecordFn record = [this](const std::string& l) { lines.push_back(l); };
};

// Combat feedback: attacker, target, amount, target's health percent, kind of blow.
std::vector<uint8_t> Feedback(uint32_t attacker, uint32_t target, int32_t amount, uint8_t health, uint8_t kind) {
  std::vector<uint8_t> d = U32s({attacker, target, static_cast<uint32_t>(amount)}, 16);
  d[12] = health;
  d[13] = kind;
  return d;
}

TEST_F(ZoneFightTest, AttackTradesBlowsEachRoundUntilTheFoeFallsAndLeavesItsLoot) {
  EXPECT_TRUE(AttackBeside(kTroll, 2000));
  // The first round at once, then one every 1.5 s: 20 for the player, 8 back for the troll.
  TickTo(2100, 8000);
  EXPECT_EQ(FightLines(), (std::vector<std::string>{
                       "zone fight with troll begins", "zone own strikes troll for 20 -> health 80",
                       "zone troll strikes own for 8 -> hit points 92", "zone own strikes troll for 20 -> health 60",
                       "zone troll strikes own for 8 -> hit points 84", "zone own strikes troll for 20 -> health 40",
                       "zone troll strikes own for 8 -> hit points 76", "zone own strikes troll for 20 -> health 20",
                       "zone troll strikes own for 8 -> hit points 68", "zone own strikes troll for 20 -> health 0",
                       "zone troll falls", "zone fight with troll ends: the foe fell", "zone loot of troll opens"}));
  const std::vector<Sent> blows = SentOf(0x5002);
  ASSERT_EQ(blows.size(), 9u);
  EXPECT_EQ(blows[0].second, Feedback(kOwn, kTroll, 20, 80, 0));
  EXPECT_EQ(blows[1].second, Feedback(kTroll, kOwn, 8, 92, 0));
  EXPECT_EQ(blows[8].second, Feedback(kOwn, kTroll, 20, 0, 0));
  // The troll's strike plays its action at the own character.
  const std::vector<Sent> strikes = SentOf(0x4003);
  ASSERT_EQ(strikes.size(), 4u);
  EXPECT_EQ(strikes[0].second, (std::vector<uint8_t>{0x01, 0x01, 0, 0x10, 0xE9, 0x03, 0, 0, 0, 0, 0, 0, 14, 0, 0, 0}));
  // Hit points 92, 84, 76, 68, then whole again once the troll fell.
  std::vector<uint32_t> hitPoints;
  for (const Sent& s : SentOf(0x2006)) {
    ASSERT_EQ(s.second.size(), 8u);
    hitPoints.push_back(platform::LoadU32LE(s.second.data()));
  }
  EXPECT_EQ(hitPoints, (std::vector<uint32_t>{92, 84, 76, 68, 100}));
  // The fall, the zone's first state change of a foe: state 1.
  const std::vector<Sent> states = SentOf(0x1002);
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0].second, (std::vector<uint8_t>{1, 0, 0, 0, 0x01, 0x01, 0, 0x10, 1, 0, 0, 0}));
  // The loot: the troll's name, a draught in the first row (one, identified), 30 gold.
  const std::vector<Sent> loot = SentOf(0x701C);
  ASSERT_EQ(loot.size(), 1u);
  ASSERT_EQ(loot[0].second.size(), 108u);
  EXPECT_EQ(platform::LoadU16LE(loot[0].second.data()), 5904);
  EXPECT_EQ(platform::LoadU32LE(loot[0].second.data() + 4), CZoneLife::kLootItem);
  EXPECT_EQ(platform::LoadU32LE(loot[0].second.data() + 8), 0u);
  EXPECT_EQ(loot[0].second[68], 1);
  EXPECT_EQ(loot[0].second[84], 1);
  EXPECT_EQ(platform::LoadU32LE(loot[0].second.data() + 104), CZoneLife::kLootGold);
  // The attack again on the fallen troll names no foe and says so.
  lines.clear();
  sent.clear();
  EXPECT_TRUE(Take(Attack(kTroll), 9000));
  EXPECT_EQ(lines, (std::vector<std::string>{"zone attack flag=1 target=268435713: no foe"}));
  ASSERT_EQ(SentOf(0x8005).size(), 1u);
  EXPECT_EQ(platform::LoadU16LE(SentOf(0x8005)[0].second.data()), 1105);
}

TEST_F(ZoneFightTest, TakeAllMovesTheLootIntoThePackOnceUsingTheFallenFoeOpensItsLootAgainAndOnceEmptiedTellsNothingIsLeft) {
  AttackBeside(kGoblin, 2000);
  TickTo(2100, 5000);  // 30 hit points: the second round fells it
  ASSERT_EQ(Lines("zone goblin falls").size(), 1u);
  // Closed without taking: using the goblin opens it again.
  Take(Message(0x703A, {}), 5100);
  Take(Message(0x1004, U32s({0, kOwn, kGoblin}, 12)), 5200);
  EXPECT_EQ(SentOf(0x701C).size(), 2u);
  sent.clear();
  lines.clear();
  EXPECT_TRUE(Take(Message(0x701E, {}), 5300));
  EXPECT_TRUE(Take(Message(0x701E, {}), 5400));
  Take(Message(0x1004, U32s({0, kOwn, kGoblin}, 12)), 5500);
  EXPECT_EQ(lines, (std::vector<std::string>{"zone take all loot of goblin -> slot=89 draughts=2 gold=30",
                                             "zone take all loot: no loot open",
                                             "zone use entity=268435714: emptied body -> text 5008"}));
  // The loot's row empties, the draught goes onto the pack's draught, 30 gold carried, and a yellow
  // system line (text 5004) tells the 30 gold taken; the emptied body's use, a yellow line of text
  // 5008.
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[0], Sent(0x7046, (std::vector<uint8_t>{0, 0, 0, 0, 0, CZoneLife::kLootSlot, 0, 0})));
  EXPECT_EQ(sent[1], Sent(0x7046, (std::vector<uint8_t>{4, 0, 0, 0, 2, 89, 0, 0})));
  EXPECT_EQ(sent[2], Sent(0x7006, (std::vector<uint8_t>{0xE9, 0x03, 0, 0, 0, 0, 0, 0, 30, 0, 0, 0, 1, 0, 0, 0})));
  EXPECT_EQ(sent[3], Sent(0x8005, (std::vector<uint8_t>{0x8C, 0x13, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0})));
  EXPECT_EQ(sent[4], Sent(0x8005, (std::vector<uint8_t>{0x90, 0x13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0})));
}

// The take-all after the player moved pack items around: the draught goes onto the pack's
// draughts or into the first empty slot and never replaces another item; a full pack leaves the
// loot open, its row and gold untaken.
struct LootPackCase {
  const char* name;
  std::vector<uint8_t> clicks;  // the player's slot clicks before the fight
  bool fullPack;                // every empty pack slot filled with other items first
  std::vector<std::string> lines;
  std::vector<Sent> sent;
};
class ZoneLootPackTest : public ZoneFightTest, public ::testing::WithParamInterface<LootPackCase> {};

TEST_P(ZoneLootPackTest, TakeAllStacksOrFillsAnEmptySlotAndAFullPackKeepsTheLoot) {
  const LootPackCase& c = GetParam();
  for (uint8_t slot : c.clicks) items.OnZoneMessage(Message(0x7048, {slot, 0}), zone, 1500, record);
  for (uint32_t item = 100; c.fullPack && items.Stow(item); ++item) {
  }
  const uint32_t in90 = items.held[90];
  AttackBeside(kGoblin, 2000);
  TickTo(2100, 5000);
  ASSERT_EQ(Lines("zone goblin falls").size(), 1u);
  sent.clear();
  lines.clear();
  EXPECT_TRUE(Take(Message(0x701E, {}), 5300));
  Take(Message(0x1004, U32s({0, kOwn, kGoblin}, 12)), 5400);
  EXPECT_EQ(FightLines(), c.lines);
  std::vector<Sent> setItems = SentOf(0x7046);
  EXPECT_EQ(setItems, c.sent);
  EXPECT_EQ(items.held[90], in90);  // what the player put there stays
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZoneLootPackTest,
    ::testing::ValuesIn(std::vector<LootPackCase>{
        {"SwordInSlot90Stays",
         {86, 90},
         false,
         {"zone take all loot of goblin -> slot=89 draughts=2 gold=30", "zone use entity=268435714: emptied body -> text 5008"},
         {Sent(0x7046, {0, 0, 0, 0, 0, CZoneLife::kLootSlot, 0, 0}), Sent(0x7046, {4, 0, 0, 0, 2, 89, 0, 0})}},
        {"DraughtsMovedElsewhereStackThere",
         {89, 100},
         false,
         {"zone take all loot of goblin -> slot=100 draughts=2 gold=30", "zone use entity=268435714: emptied body -> text 5008"},
         {Sent(0x7046, {0, 0, 0, 0, 0, CZoneLife::kLootSlot, 0, 0}), Sent(0x7046, {4, 0, 0, 0, 2, 100, 0, 0})}},
        {"DraughtOnThePointerLootTakesTheFirstEmptySlot",
         {89},
         false,
         {"zone take all loot of goblin -> slot=89 draughts=1 gold=30", "zone use entity=268435714: emptied body -> text 5008"},
         {Sent(0x7046, {0, 0, 0, 0, 0, CZoneLife::kLootSlot, 0, 0}), Sent(0x7046, {4, 0, 0, 0, 1, 89, 0, 0})}},
        {"FullPackKeepsTheLootOpen",
         {89},
         true,
         {"zone take all loot of goblin: the pack is full", "zone loot of goblin opens again"},
         {}},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ZoneFightTest, ThePowerStrikesTheTargetCriticallyAndCoolsDownBeforeItStrikesAgain) {
  Take(Target(kTroll), 2000);
  // Without a range the client casts it on the own character: it strikes the target.
  EXPECT_TRUE(Take(Power(SecondCharacter::kPower, kOwn), 2100));
  EXPECT_TRUE(Take(Power(SecondCharacter::kPower, kOwn), 16000));   // 1.1 s short of its end
  EXPECT_TRUE(Take(Power(SecondCharacter::kPower, kTroll), 17100));  // cooled down
  EXPECT_EQ(Lines("zone power"), (std::vector<std::string>{"zone power=7 target=1001 -> cooldown 15 s",
                                                           "zone power=7 cooling for 1100 ms",
                                                           "zone power=7 target=268435713 -> cooldown 15 s"}));
  // The first power's blow and the one that fells the troll.
  EXPECT_EQ(Lines("zone own strikes troll for 50"),
            (std::vector<std::string>{"zone own strikes troll for 50 (critical) -> health 50",
                                      "zone own strikes troll for 50 (critical) -> health 0"}));
  const std::vector<Sent> cooldowns = SentOf(0x5032);
  ASSERT_EQ(cooldowns.size(), 2u);
  EXPECT_EQ(cooldowns[0].second, (std::vector<uint8_t>{7, 0, 0, 0, 15, 0, 0, 0}));
  EXPECT_EQ(SentOf(0x5002).front().second, Feedback(kOwn, kTroll, 50, 50, 3));
  // The first power started the fight, which the troll's fall ended.
  EXPECT_EQ(Lines("zone fight with troll"), (std::vector<std::string>{"zone fight with troll begins",
                                                                      "zone fight with troll ends: the foe fell"}));
}

// A power pressed as the foe falls, or with no foe targeted, is not spent: no cooldown, a yellow
// system line (text 1105) says why, and the power strikes at once once a living foe is targeted.
TEST_F(ZoneFightTest, APowerWithoutALivingFoeIsNotSpentAndSaysWhy) {
  AttackBeside(kGoblin, 2000);
  TickTo(2100, 5000);  // 30 hit points: the second round fells it
  ASSERT_EQ(Lines("zone goblin falls").size(), 1u);
  Take(Target(kGoblin), 5100);
  sent.clear();
  EXPECT_TRUE(Take(Power(SecondCharacter::kPower, kOwn), 5200));     // the fallen target
  EXPECT_TRUE(Take(Power(SecondCharacter::kPower, kGoblin), 5300));  // named by the client
  Take(Target(0), 5400);
  EXPECT_TRUE(Take(Power(SecondCharacter::kPower, kOwn), 5500));     // none
  EXPECT_TRUE(SentOf(0x5032).empty());
  const std::vector<uint8_t> why{0x51, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0};
  EXPECT_EQ(SentOf(0x8005), (std::vector<Sent>(3, Sent(0x8005, why))));
  Take(Target(kTroll), 5600);
  EXPECT_TRUE(Take(Power(SecondCharacter::kPower, kOwn), 5700));
  EXPECT_EQ(Lines("zone power"), (std::vector<std::string>{"zone power=7 target=1001: no foe",
                                                           "zone power=7 target=268435714: no foe",
                                                           "zone power=7 target=1001: no foe",
                                                           "zone power=7 target=1001 -> cooldown 15 s"}));
  EXPECT_EQ(SentOf(0x5032).size(), 1u);
}

// A zone told a longer lie keeps the fallen foe down that long.
TEST_F(ZoneFightTest, AFallenFoeLiesAsLongAsTheZoneIsToldBeforeItStandsUp) {
  constexpr uint32_t kLie = 2 * CZoneLife::kRespawnMs;
  life = std::make_unique<CZoneLife>(map, kLie);
  life->onLoot = [this](uint32_t item) { return items.Stow(item); };
  Take(OwnData(), 1000);
  AttackBeside(kGoblin, 2000);
  TickTo(2100, 3500);
  ASSERT_EQ(Lines("zone goblin falls").size(), 1u);
  TickTo(3600, 3500 + kLie - 100);
  EXPECT_TRUE(Lines("zone goblin stands up").empty());
  TickTo(3500 + kLie, 3500 + kLie);
  EXPECT_EQ(Lines("zone goblin stands up"), (std::vector<std::string>{"zone goblin stands up again"}));
}

TEST_F(ZoneFightTest, AFallenFoeStandsUpAgainWithAllItsHitPointsItsLootRowEmptiedAndFallsAgainUnderAHigherNumber) {
  AttackBeside(kGoblin, 2000);
  TickTo(2100, 3500);
  ASSERT_EQ(Lines("zone goblin falls").size(), 1u);
  sent.clear();
  TickTo(3600, 3500 + CZoneLife::kRespawnMs - 100);
  EXPECT_TRUE(Lines("zone goblin stands up").empty());
  TickTo(3500 + CZoneLife::kRespawnMs, 3500 + CZoneLife::kRespawnMs);
  EXPECT_EQ(Lines("zone goblin stands up"), (std::vector<std::string>{"zone goblin stands up again"}));
  EXPECT_EQ(Lines("zone loot of goblin is gone").size(), 1u);
  // The loot's first row empties (the client closes a loot window it emptied); then state 0
  // under the zone's second number.
  const std::vector<Sent> rows = SentOf(0x7046);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].second, (std::vector<uint8_t>{0, 0, 0, 0, 0, CZoneLife::kLootSlot, 0, 0}));
  std::vector<Sent> states = SentOf(0x1002);
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0].second, (std::vector<uint8_t>{2, 0, 0, 0, 0x02, 0x01, 0, 0x10, 0, 0, 0, 0}));
  lines.clear();
  Take(Message(0x701E, {}), 40000);
  AttackBeside(kGoblin, 40000);
  EXPECT_EQ(lines, (std::vector<std::string>{"zone take all loot: no loot open", "zone fight with goblin begins",
                                             "zone own strikes goblin for 20 -> health 33",
                                             "zone goblin strikes own for 5 -> hit points 95"}));
  // Its second fall: the third number.
  sent.clear();
  TickTo(40100, 43000);
  states = SentOf(0x1002);
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0].second, (std::vector<uint8_t>{3, 0, 0, 0, 0x02, 0x01, 0, 0x10, 1, 0, 0, 0}));
}

// Attacked from 1050 units off, the troll waits for a position update after the attack that finds
// the own character standing (not while it walks, nor at speed 0 a step on from the update before:
// the model's run blending into standing), then dashes to 80 units before it, set down where it stood and timed to
// arrive after 3.2 s; the blows begin 0.3 s after that. Stepped out of reach and standing there,
// it comes again before it strikes.
TEST_F(ZoneFightTest, AFoeOutOfReachComesToTheStandingOwnCharacterAndStrikesOnceItIsThere) {
  Take(Position(0, 0), 2000);
  EXPECT_TRUE(Take(Attack(kTroll), 2000));
  EXPECT_EQ(FightLines(), (std::vector<std::string>{"zone fight with troll begins"}));
  TickTo(2100, 3500);
  Take(Position(0, -30, 2), 3550);  // walking
  Take(Position(0, 0), 3600);       // speed 0, still gliding
  TickTo(3700, 5000);
  EXPECT_EQ(FightLines(), (std::vector<std::string>{"zone fight with troll begins"}));
  EXPECT_TRUE(SentOf(0x5002).empty());
  Take(Position(0, 0), 5050);
  TickTo(5100, 6500);
  EXPECT_EQ(FightLines(), (std::vector<std::string>{"zone fight with troll begins",
                                                    "zone troll comes from 1050 units to x=0 z=80"}));
  // The two movements: set down at its place at 6500, then the sprint (3) ending at 80 units 3.2 s later.
  std::vector<Sent> moves = SentOf(0x4000);
  ASSERT_GE(moves.size(), 2u);
  moves.erase(moves.begin(), moves.end() - 2);
  const auto at = [](const Sent& m, size_t o) { return platform::LoadU32LE(m.second.data() + o); };
  const auto f = [](const Sent& m, size_t o) { return platform::LoadF32LE(m.second.data() + o); };
  EXPECT_EQ(at(moves[0], 4), 6500u);
  EXPECT_FLOAT_EQ(f(moves[0], 16), 1050.0f);
  EXPECT_EQ(moves[0].second[21], 240);
  EXPECT_EQ(at(moves[1], 4), 6500u + 3233u);
  EXPECT_FLOAT_EQ(f(moves[1], 16), 80.0f);
  EXPECT_EQ(moves[1].second[21], 3);
  TickTo(6600, 10000);
  EXPECT_TRUE(Lines("zone own strikes").empty());
  lines.clear();
  TickTo(10100, 10100);
  EXPECT_EQ(Lines("zone own strikes"), (std::vector<std::string>{"zone own strikes troll for 20 -> health 80"}));
  lines.clear();
  Take(Position(0, -200), 10200);
  Take(Position(0, -200), 10250);
  TickTo(10300, 11600);
  EXPECT_EQ(FightLines(), (std::vector<std::string>{"zone troll comes from 280 units to x=0 z=-120"}));
}

// A draught drunk after the troll's blows brings back up to 30 hit points, never above the most,
// and tells the client the hit points; at full health none is drunk.
TEST_F(ZoneFightTest, ADraughtBringsBackHitPointsUpToTheMostAndIsNotDrunkAtFullHealth) {
  EXPECT_EQ(life->Drink(zone), std::nullopt);
  EXPECT_TRUE(AttackBeside(kTroll, 2000));
  TickTo(2100, 6600);  // four rounds: 32 hit points lost
  ASSERT_EQ(Lines("zone troll strikes own").size(), 4u);
  sent.clear();
  EXPECT_EQ(life->Drink(zone), 30);
  EXPECT_EQ(life->Drink(zone), 2);
  EXPECT_EQ(life->Drink(zone), std::nullopt);
  const std::vector<Sent> points = SentOf(0x2006);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(platform::LoadU32LE(points[0].second.data()), 98u);
  EXPECT_EQ(platform::LoadU32LE(points[1].second.data()), 100u);
}

// Where the own character stands and faces at the attack, and where the foe then fights from:
// the melee distance (the two collision radii) in front of it.
struct MeleeCase {
  const char* name;
  uint32_t foe;
  float x, z;
  uint8_t heading;
  float foeX, foeZ;
};

class ZoneMeleeTest : public ZoneFightTest, public ::testing::WithParamInterface<MeleeCase> {};

// From the attack until the foe stands up again, no place the zone sends for it (its fight's
// movements and the place it sends again now and then) lies closer to the standing own character
// than the melee distance; it ends up in front of the character and its body lies there after its
// fall.
TEST_P(ZoneMeleeTest, TheFoeFightsFromTheMeleeDistanceInFrontAndFallsThere) {
  const MeleeCase& t = GetParam();
  const float melee = t.foe == kTroll ? 80.0f : 35.0f;
  sent.clear();
  Take(Position(t.x, t.z, 0, t.heading), 2000);
  EXPECT_TRUE(Take(Attack(t.foe), 2000));
  for (uint32_t now = 2000; now <= 30000; now += 100) {
    if (now % 500 == 0) Take(Position(t.x, t.z, 0, t.heading), now);  // the client repeats its place
    life->Tick(zone, now, record);
  }
  EXPECT_EQ(Lines(t.foe == kTroll ? "zone troll falls" : "zone goblin falls").size(), 1u);
  size_t after = 0;
  float last[2] = {};
  for (const Sent& m : SentOf(0x4000)) {
    if (platform::LoadU32LE(m.second.data()) != t.foe) continue;
    last[0] = platform::LoadF32LE(m.second.data() + 8);
    last[1] = platform::LoadF32LE(m.second.data() + 16);
    EXPECT_GE(std::hypot(last[0] - t.x, last[1] - t.z), melee - 0.01f) << "at " << last[0] << ", " << last[1];
    ++after;
  }
  ASSERT_GE(after, 1u);
  EXPECT_NEAR(last[0], t.foeX, 0.01f);
  EXPECT_NEAR(last[1], t.foeZ, 0.01f);
  // The places the zone sends again now and then while it fights and after its fall.
  const std::string key = t.foe == kTroll ? "troll" : "goblin";
  bool fallen = false;
  int againAfterFall = 0;
  for (const std::string& l : lines) {
    fallen = fallen || l == "zone " + key + " falls";
    float x = 0, z = 0;
    if (std::sscanf(l.c_str(), ("zone " + key + " stands x=%f z=%f").c_str(), &x, &z) != 2) continue;
    EXPECT_GE(std::hypot(x - t.x, z - t.z), melee - 1.0f) << l;
    if (!fallen) continue;
    EXPECT_NEAR(x, t.foeX, 0.5f) << l;
    EXPECT_NEAR(z, t.foeZ, 0.5f) << l;
    ++againAfterFall;
  }
  EXPECT_GE(againAfterFall, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Places, ZoneMeleeTest,
    ::testing::ValuesIn(std::vector<MeleeCase>{
        {"FarFacingNorth", kTroll, 0, 0, 0, 0, 80},
        {"FarFacingWest", kTroll, 0, 0, 45, -80, 0},
        // Set down askew, it lies at the melee distance only up to the rounding, and strikes.
        {"FarFacingAskew", kTroll, 100, 348.1f, 3, 91.638f, 427.662f},
        {"OnTheTrollFacingSouth", kTroll, 0, 1050, 90, 0, 970},
        {"CloserThanTheRadiiFacingNorth", kTroll, 0, 1020, 0, 0, 1100},
        {"BesideTheGoblinFacingWest", kGoblin, -120, 270, 45, -155, 270},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ZoneFightTest, TheAttackFindsTheTrollWholeAndSaysSoItsScriptedFightPausesMeanwhileAndStopAttackEndsTheFight) {
  TickTo(1100, 2500);  // the guard's first blow
  EXPECT_EQ(Lines("zone guard strikes"), (std::vector<std::string>{"zone guard strikes troll for 40 -> health 60"}));
  lines.clear();
  AttackBeside(kTroll, 2600);
  // The client hears at once that the troll is whole again: its target data with 100 percent.
  EXPECT_EQ(SentOf(0xD017), (std::vector<Sent>{Sent(0xD017, {0x01, 0x01, 0, 0x10, 100, 0, 0, 0})}));
  TickTo(2700, 4100);
  EXPECT_EQ(Lines("zone own strikes"), (std::vector<std::string>{"zone own strikes troll for 20 -> health 80",
                                                                 "zone own strikes troll for 20 -> health 60"}));
  EXPECT_TRUE(Lines("zone guard strikes").empty());
  EXPECT_TRUE(Take(Message(0x5009, {}), 4200));
  EXPECT_EQ(Lines("zone fight with troll ends"), (std::vector<std::string>{"zone fight with troll ends: the attack stopped"}));
  lines.clear();
  TickTo(4300, 5800);
  // No more rounds; the guard strikes the troll again, 1.5 s after the last round it waited out.
  EXPECT_TRUE(Lines("zone own strikes").empty());
  EXPECT_EQ(Lines("zone guard strikes"), (std::vector<std::string>{"zone guard strikes troll for 40 -> health 20"}));
}

TEST_F(ZoneFightTest, TargetDataOfTheZonesCharactersGivesTheirHealth) {
  AttackBeside(kTroll, 2000);
  lines.clear();
  sent.clear();
  EXPECT_TRUE(Take(Message(0xC00E, U32s({kTroll}, 4)), 2100));
  EXPECT_TRUE(Take(Message(0xC00E, U32s({kGuard}, 4)), 2100));
  // Another id and another size are left to the second character's answer.
  EXPECT_FALSE(Take(Message(0xC00E, U32s({SecondCharacter::kId}, 4)), 2100));
  EXPECT_FALSE(Take(Message(0xC00E, U32s({kTroll}, 5)), 2100));
  EXPECT_EQ(lines, (std::vector<std::string>{"zone target data request id=268435713 -> troll health=80",
                                             "zone target data request id=268435712 -> guard health=100"}));
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], Sent(0xD017, (std::vector<uint8_t>{0x01, 0x01, 0, 0x10, 80, 0, 0, 0})));
}

struct FightRequestCase {
  const char* name;
  peers::ZoneMessage message;
  std::vector<std::string> lines;
  bool noTarget = false;  // answered with the yellow line "You have no suitable target." (1105)
};
void PrintTo(const FightRequestCase& c, std::ostream* os) { *os << c.name; }

class ZoneFightRequestTest : public ZoneFightTest, public ::testing::WithParamInterface<FightRequestCase> {};

// An attack on a character that is no living foe (the guard, an unknown id) is answered with a
// line why; every other request here with nothing.
TEST_P(ZoneFightRequestTest, ARequestOfTheWrongSizeOrWithoutAFoeIsRecordedAndOnlyAnAttackOnANonFoeIsAnsweredWithNoSuitableTarget) {
  EXPECT_TRUE(Take(GetParam().message, 2000));
  EXPECT_EQ(lines, GetParam().lines);
  const std::vector<uint8_t> why{0x51, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0};
  EXPECT_EQ(sent, GetParam().noTarget ? std::vector<Sent>{Sent(0x8005, why)} : std::vector<Sent>{});
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ZoneFightRequestTest,
    ::testing::ValuesIn(std::vector<FightRequestCase>{
        {"AttackShort", Message(0x5000, std::vector<uint8_t>(11)), {"zone attack bad-length=11 dropped"}},
        {"AttackLong", Message(0x5000, std::vector<uint8_t>(4000)), {"zone attack bad-length=4000 dropped"}},
        {"AttackOnTheGuard", Attack(kGuard), {"zone attack flag=1 target=268435712: no foe"}, true},
        {"AttackOnTheGuardWithFlag0", Attack(kGuard, 0), {"zone attack flag=0 target=268435712: no foe"}, true},
        {"AttackOnAnUnknownId", Attack(77), {"zone attack flag=1 target=77: no foe"}, true},
        {"AttackWithoutTarget", Attack(0, 0), {"zone attack flag=0 target=0: no foe"}},
        {"StopWithoutFight", Message(0x5009, {}), {"zone stop attack: no fight"}},
        {"StopWithBytes", Message(0x5009, {1}), {"zone stop attack bad-length=1 dropped"}},
        {"PowerShort", Message(0x5005, std::vector<uint8_t>(27)), {"zone power bad-length=27 dropped"}},
        {"PowerUnknown", Power(8, kOwn), {"zone power=8 unknown"}},
        {"TakeAllWithoutLoot", Message(0x701E, {}), {"zone take all loot: no loot open"}},
        {"TakeAllWithBytes", Message(0x701E, {0}), {"zone take all loot bad-length=1 dropped"}},
        {"CloseLootWithBytes", Message(0x703A, {0, 0}), {"zone close loot bad-length=2 dropped"}},
        {"UseLivingTroll", Message(0x1004, U32s({0, kOwn, kTroll}, 12)), {"zone use entity=268435713: no loot"}},
        {"UseShort", Message(0x1004, std::vector<uint8_t>(8)), {"zone use entity bad-length=8 dropped"}},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZoneFightBeforeTheCrowdTest, AnAttackBeforeTheZonesCharactersAppearedNamesNoFoe) {
  CZoneMap map;
  std::string error;
  ASSERT_TRUE(map.Parse(kTable, "zones", &error)) << error;
  CZoneLife life(map);
  peers::ZonePeer zone;
  std::vector<std::string> lines;
  EXPECT_TRUE(life.OnZoneMessage(Attack(kTroll), zone, 100, [&](const std::string& l) { lines.push_back(l); }));
  EXPECT_EQ(lines, (std::vector<std::string>{"zone attack flag=1 target=268435713: no foe"}));
}

// ---- The who, friend, skill, power and stance lists

struct ListCase {
  const char* name;
  std::vector<peers::ZoneMessage> messages;
  bool secondHere;
  std::vector<std::string> lines;
  uint32_t listed = 0;  // demo players the who list names besides those in the zone
};
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class ZoneListsTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(ZoneListsTest, AnswersAPageOfTheListAndRecordsItsRows) {
  peers::ZonePeer zone;
  ZoneLists lists;
  lists.listed = GetParam().listed;
  lists.levelOf = [](uint32_t id) { return static_cast<uint16_t>(id == kOwn ? 12 : 0); };
  std::vector<std::string> lines;
  for (const peers::ZoneMessage& m : GetParam().messages)
    lists.OnZoneMessage(m, zone, GetParam().secondHere, [&](const std::string& l) { lines.push_back(l); });
  EXPECT_EQ(lines, GetParam().lines);
}

const peers::ZoneMessage kWhoFirst = Message(0xC025, {0, 0}), kFriendsFirst = Message(0xC023, {0, 0});

INSTANTIATE_TEST_SUITE_P(
    Requests, ZoneListsTest,
    ::testing::ValuesIn(std::vector<ListCase>{
        {"WhoListsTheOwnCharacterWithItsLevelAndTheSecond", {OwnData(), kWhoFirst}, true,
         {"zone who request index=0 -> 2 of 2 1001=12 268435458=9"}},
        {"WhoWithoutTheSecond", {OwnData(), kWhoFirst}, false, {"zone who request index=0 -> 1 of 1 1001=12"}},
        {"WhoPageBeyondTheEnd", {OwnData(), Message(0xC025, {22, 0})}, true, {"zone who request index=22 -> 0 of 2"}},
        {"WhoShort", {Message(0xC025, {0})}, true, {"zone who request bad-length=1 dropped"}},
        {"WhoSecondPageOfThirtyListedPlayers", {OwnData(), Message(0xC025, {22, 0})}, false,
         {"zone who request index=22 -> 9 of 31 14680086=22 14680087=23 14680088=24 14680089=25 14680090=26 "
          "14680091=27 14680092=28 14680093=29 14680094=30"},
         30},
        {"FriendOnline", {OwnData(), kFriendsFirst}, true, {"zone friend list request index=0 -> 1 of 1 268435458=1"}},
        {"FriendOffline", {OwnData(), kFriendsFirst}, false, {"zone friend list request index=0 -> 1 of 1 268435458=0"}},
        {"FriendLong", {Message(0xC023, std::vector<uint8_t>(4000))}, true,
         {"zone friend list request bad-length=4000 dropped"}},
        {"OtherIdIgnored", {Message(0xC024, {0, 0})}, true, {}},
        {"PowersHoldTheHotBarsPower", {Message(0xC00C, {0, 0})}, true, {"zone power list request index=0 -> 1 of 1 7=1"}},
        {"StancesHoldTheFightingStance", {Message(0xC00D, {0, 0})}, true,
         {"zone stance list request index=0 -> 1 of 1 1=1"}},
        {"SkillsAreEmpty", {Message(0xC00B, {0, 0})}, true, {"zone skill list request index=0 -> 0 of 0"}},
        {"PowersPageBeyondTheEnd", {Message(0xC00C, {1, 0})}, true, {"zone power list request index=1 -> 0 of 1"}},
        {"PowersShort", {Message(0xC00C, {0})}, true, {"zone power list request bad-length=1 dropped"}},
        {"StancesLong", {Message(0xC00D, std::vector<uint8_t>(4000))}, true,
         {"zone stance list request bad-length=4000 dropped"}},
        {"PowerRaiseSpendsAPointAndTheListShowsTheLevel", {Message(0x201F, {7, 0, 0, 0}), Message(0xC00C, {0, 0})},
         true, {"zone power raise id=7 -> level 2, 1 points left", "zone power list request index=0 -> 1 of 1 7=2"}},
        {"PowerRaisesPastThePointsLeaveTheLevel",
         {Message(0x201F, {7, 0, 0, 0}), Message(0x201F, {7, 0, 0, 0}), Message(0x201F, {7, 0, 0, 0})}, true,
         {"zone power raise id=7 -> level 2, 1 points left", "zone power raise id=7 -> level 3, 0 points left",
          "zone power raise id=7 -> level 3, 0 points left"}},
        {"StanceRaiseKeepsThePowersPoints", {Message(0x201D, {1, 0, 0, 0}), Message(0x201F, {7, 0, 0, 0})}, true,
         {"zone stance raise id=1 -> level 2, 1 points left", "zone power raise id=7 -> level 2, 1 points left"}},
        {"RaiseOfAnUnlistedPower", {Message(0x201F, {9, 0, 0, 0})}, true, {"zone power raise id=9 unknown"}},
        {"SkillRaiseWithNoSkills", {Message(0x201E, {1, 0, 0, 0})}, true, {"zone skill raise id=1 unknown"}},
        {"PowerRaiseShort", {Message(0x201F, {7})}, true, {"zone power raise bad-length=1 dropped"}},
        {"StanceRaiseLong", {Message(0x201D, std::vector<uint8_t>(4000))}, true,
         {"zone stance raise bad-length=4000 dropped"}},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZoneAbilityPageTest, TotalFirstIdsAndLevelsStandWhereTheClientReadsThem) {
  std::vector<ZoneLists::Row> rows;
  for (uint32_t i = 0; i < ZoneLists::kRows; ++i) rows.push_back({100 + i, static_cast<uint16_t>(i + 1)});
  const peers::Bytes p = ZoneLists::AbilityPage(rows, 20, 35, 3);
  ASSERT_EQ(p.size(), 60u);
  EXPECT_EQ(platform::LoadU16LE(p.data()), 35);
  EXPECT_EQ(platform::LoadU16LE(p.data() + 2), 20);
  EXPECT_EQ(platform::LoadU16LE(p.data() + 4), 3);
  for (uint32_t i = 0; i < ZoneLists::kRows; ++i) {
    EXPECT_EQ(platform::LoadU32LE(p.data() + 8 + 4 * i), 100 + i) << i;
    EXPECT_EQ(p[48 + i], i + 1) << i;
  }
  // A short page ends with an id of 0, where the client stops reading.
  const peers::Bytes one = ZoneLists::AbilityPage({{7, 1}}, 0, 1, 0);
  EXPECT_EQ(platform::LoadU32LE(one.data() + 8), 7u);
  EXPECT_EQ(platform::LoadU32LE(one.data() + 12), 0u);
}

TEST(ZoneListsNames, ListedPlayersHaveNamesAndNoOtherIdDoes) {
  ZoneLists lists;
  lists.listed = 30;
  EXPECT_EQ(lists.ListedName(ZoneLists::kFirstListed), u"Wanderer1");
  EXPECT_EQ(lists.ListedName(ZoneLists::kFirstListed + 29), u"Wanderer30");
  EXPECT_EQ(lists.ListedName(ZoneLists::kFirstListed + 30), u"");
  EXPECT_EQ(lists.ListedName(ZoneLists::kFirstListed - 1), u"");
  EXPECT_EQ(lists.Online(false), 30u);
}

}  // namespace
}  // namespace hx::server
