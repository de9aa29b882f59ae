// The zone server's items and window commands: each own-data request of its exact size (one at
// every scene entry) sends the items, the first also the commands; an inventory-open request of its exact size answers with the items, other sizes are
// recorded as dropped or left alone. A slot click moves items between their slots and the pointer. The first hot-bar slot's flash ends with one stop command on
// the use of that slot or 20 s after it began.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/hxserver/LocalServer_Items.h"

namespace hx::server {
namespace {

peers::ZoneMessage Message(uint16_t id, std::vector<uint8_t> data) {
  peers::ZoneMessage m;
  m.id = id;
  m.data = std::move(data);
  return m;
}

struct ItemsCase {
  const char* name;
  std::vector<peers::ZoneMessage> messages;
  std::vector<std::string> lines;
};
void PrintTo(const ItemsCase& c, std::ostream* os) { *os << c.name; }

class ZoneItemsTest : public ::testing::TestWithParam<ItemsCase> {};

TEST_P(ZoneItemsTest, AnswersExactSizesAndRecordsWhatItDid) {
  peers::ZonePeer zone;
  ZoneItems items;
  items.nameOf = [](uint32_t id) { return id == 1001 ? std::u16string(u"Aldric") : std::u16string(); };
  items.onDrink = [](peers::ZonePeer&) { return std::make_optional(30); };  // a hurt character
  std::vector<std::string> lines;
  for (const peers::ZoneMessage& m : GetParam().messages)
    items.OnZoneMessage(m, zone, 0, [&](const std::string& l) { lines.push_back(l); });
  EXPECT_EQ(lines, GetParam().lines);
}

// Chat and hot bar open, the hot bar turned back to its first page from any of the four, the
// first slot flashed.
const std::vector<std::string> kOwnData = {
    "zone window command group=3 kind=0 command=1", "zone window command group=2 kind=0 command=1",
    "zone window command group=2 kind=0 command=4 parameter=1", "zone window command group=2 kind=0 command=4 parameter=1",
    "zone window command group=2 kind=0 command=4 parameter=1", "zone window command group=2 kind=1 command=2",
    "zone items set=6"};

INSTANTIATE_TEST_SUITE_P(
    Requests, ZoneItemsTest,
    ::testing::ValuesIn(std::vector<ItemsCase>{
        {"OwnDataSendsItemsAndCommands", {Message(0xC008, std::vector<uint8_t>(16))}, kOwnData},
        {"OwnDataAtEachSceneEntrySendsTheItemsAgainAndTheCommandsOnce",
         {Message(0xC008, std::vector<uint8_t>(16)), Message(0xC008, std::vector<uint8_t>(16))},
         {kOwnData[0], kOwnData[1], kOwnData[2], kOwnData[3], kOwnData[4], kOwnData[5], kOwnData[6], "zone items set=6"}},
        {"OwnDataShortIgnored", {Message(0xC008, std::vector<uint8_t>(15))}, {}},
        {"OwnDataLongIgnored", {Message(0xC008, std::vector<uint8_t>(4000))}, {}},
        {"InventoryOpen", {Message(0x6004, {1, 1, 1})}, {"zone inventory open=1 group=1 -> items=6"}},
        {"InventoryClose", {Message(0x6004, {0, 2, 0})}, {"zone inventory open=0 group=2 -> items=0"}},
        {"InventoryEmpty", {Message(0x6004, {})}, {"zone inventory request bad-length=0 dropped"}},
        {"InventoryLong", {Message(0x6004, {1, 1, 1, 1})}, {"zone inventory request bad-length=4 dropped"}},
        {"OtherIdIgnored", {Message(0x6005, {1, 1, 1})}, {}},
        // The draught of the hot bar's first slot is drunk from the pack (slot 89, its only one),
        // which empties that hot-bar slot; the next use finds none left.
        {"ActivateTheDraughtDrinksThePacksOneEmptiesTheHotBarSlotThenFindsNone",
         {Message(0x7002, {4, 0, 0, 0, 0xE9, 0x03, 0, 0, 28, 0, 0, 0}), Message(0x7002, {4, 0, 0, 0, 0xE9, 0x03, 0, 0, 28, 0, 0, 0})},
         {"zone activate item=4 target=1001 slot=28", "zone draught from slot=89 -> 0 left, hit points +30",
          "zone hot bar slot=28 emptied: no draught left", "zone activate item=4 target=1001 slot=28",
          "zone draught: none in the pack"}},
        // Moved to slot 90, it is drunk from there.
        {"ActivateTheDraughtInAnotherPackSlot",
         {Message(0x7048, {89, 0}), Message(0x7048, {90, 0}), Message(0x7002, {4, 0, 0, 0, 0xE9, 0x03, 0, 0, 90, 0, 0, 0})},
         {"zone slot click slot=89 -> slot item=0 pointer item=4", "zone slot click slot=90 -> slot item=4 pointer item=0",
          "zone activate item=4 target=1001 slot=90", "zone draught from slot=90 -> 0 left, hit points +30",
          "zone hot bar slot=28 emptied: no draught left"}},
        {"ActivateAnotherItemIsOnlyRecorded", {Message(0x7002, {1, 0, 0, 0, 0xE9, 0x03, 0, 0, 86, 0, 0, 0})},
         {"zone activate item=1 target=1001 slot=86"}},
        {"ActivateItemShort", {Message(0x7002, std::vector<uint8_t>(11))}, {"zone activate item bad-length=11 dropped"}},
        {"NameOfKnownCharacter", {Message(0xC060, {0xE9, 0x03, 0, 0})}, {"zone name request id=1001 -> name"}},
        {"NameOfUnknownCharacter", {Message(0xC060, {0xEA, 0x03, 0, 0})}, {"zone name request id=1002 unknown"}},
        {"NameRequestShort", {Message(0xC060, {0xE9, 0x03, 0})}, {"zone name request bad-length=3 dropped"}},
        {"NameRequestLong", {Message(0xC060, std::vector<uint8_t>(4000))}, {"zone name request bad-length=4000 dropped"}},
        {"SlotClickLiftsAPackItemOntoThePointer", {Message(0x7048, {86, 0})},
         {"zone slot click slot=86 -> slot item=0 pointer item=1"}},
        {"SlotClickPutsThePointersItemIntoAnEmptyPackSlot", {Message(0x7048, {86, 0}), Message(0x7048, {90, 0})},
         {"zone slot click slot=86 -> slot item=0 pointer item=1", "zone slot click slot=90 -> slot item=1 pointer item=0"}},
        {"SlotClickSwapsWithAFullSlot", {Message(0x7048, {86, 0}), Message(0x7048, {87, 0})},
         {"zone slot click slot=86 -> slot item=0 pointer item=1", "zone slot click slot=87 -> slot item=1 pointer item=2"}},
        {"SlotClickLiftsTheWeapon", {Message(0x7048, {10, 0})},
         {"zone slot click slot=10 -> slot item=0 pointer item=720897"}},
        {"DropOutsideDestroysThePointersItem", {Message(0x7048, {86, 0}), Message(0x7048, {0, 0})},
         {"zone slot click slot=86 -> slot item=0 pointer item=1", "zone slot click slot=0 -> destroyed item=1"}},
        {"DestroyFlagsDestroyTheSlotsItemInPlace", {Message(0x7048, {89, 2}), Message(0x7048, {89, 0})},
         {"zone slot click slot=89 flags=2 -> destroyed item=4",
          "zone slot click slot=89 -> nothing moves"}},
        {"DestroyFlagsLeaveThePointersItem", {Message(0x7048, {86, 0}), Message(0x7048, {87, 2}), Message(0x7048, {90, 0})},
         {"zone slot click slot=86 -> slot item=0 pointer item=1", "zone slot click slot=87 flags=2 -> destroyed item=2",
          "zone slot click slot=90 -> slot item=1 pointer item=0"}},
        {"DestroyFlagsOnAnEmptySlotDestroyNothing", {Message(0x7048, {100, 2})},
         {"zone slot click slot=100 flags=2 -> nothing to destroy"}},
        {"DestroyFlagsOnTheHotBarDestroyNothing", {Message(0x7048, {28, 2})},
         {"zone slot click slot=28 flags=2 -> nothing to destroy"}},
        {"SlotClickOnAnEmptySlotMovesNothing", {Message(0x7048, {100, 0}), Message(0x7048, {0, 0})},
         {"zone slot click slot=100 -> nothing moves", "zone slot click slot=0 -> nothing moves"}},
        {"SlotClickOnTheHotBarMovesNothing", {Message(0x7048, {28, 0})}, {"zone slot click slot=28 -> nothing moves"}},
        {"SlotClickShortDropped", {Message(0x7048, {86})}, {"zone slot click bad-length=1 dropped"}},
        {"SlotClickLongDropped", {Message(0x7048, std::vector<uint8_t>(3000, 86))}, {"zone slot click bad-length=3000 dropped"}},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// Two draughts stacked in the pack's slot (one looted): each use heals through the fight's hook
// and lowers the count, the last empties the slot and the hot bar's draught slot (sent to the
// client as empty); then none is left and nothing heals.
TEST(ZoneDraughtTest, EachUseHealsOnceAndLowersTheStackUntilNoneIsLeft) {
  peers::ZonePeer zone;
  ZoneItems items;
  std::vector<std::string> lines;
  int drunk = 0;
  items.onDrink = [&](peers::ZonePeer&) { return std::make_optional(++drunk * 10); };
  const auto use = [&] {
    items.OnZoneMessage(Message(0x7002, {4, 0, 0, 0, 0xE9, 0x03, 0, 0, 28, 0, 0, 0}), zone, 0,
                        [&](const std::string& l) { lines.push_back(l); });
  };
  ASSERT_EQ(items.Stow(ZoneItems::kDraught), (std::make_optional(std::make_pair<uint8_t, uint8_t>(89, 2))));
  use();
  EXPECT_EQ(items.held[89], ZoneItems::kDraught);
  EXPECT_EQ(items.counts[89], 1);
  use();
  EXPECT_EQ(items.held[89], 0u);
  EXPECT_EQ(items.counts[89], 0);
  EXPECT_EQ(items.held[28], 0u);
  EXPECT_EQ(items.counts[28], 0);
  use();
  EXPECT_EQ(drunk, 2);
  EXPECT_EQ(lines, (std::vector<std::string>{"zone activate item=4 target=1001 slot=28", "zone draught from slot=89 -> 1 left, hit points +10",
                                             "zone activate item=4 target=1001 slot=28", "zone draught from slot=89 -> 0 left, hit points +20",
                                             "zone hot bar slot=28 emptied: no draught left",
                                             "zone activate item=4 target=1001 slot=28", "zone draught: none in the pack"}));
}

// At full health the draught is kept: the yellow line 5007 says why, the pack and the hot bar
// keep it, and a use once hurt drinks it. Without a fight to hurt it the character is always at
// full health.
TEST(ZoneDraughtTest, AtFullHealthTheDraughtIsKeptAndALineSaysSo) {
  {
    peers::ZonePeer zone;
    ZoneItems unhurt;
    std::vector<std::string> lines;
    unhurt.OnZoneMessage(Message(0x7002, {4, 0, 0, 0, 0xE9, 0x03, 0, 0, 28, 0, 0, 0}), zone, 0,
                         [&](const std::string& l) { lines.push_back(l); });
    EXPECT_EQ(unhurt.counts[89], 1);
    EXPECT_EQ(lines, (std::vector<std::string>{"zone activate item=4 target=1001 slot=28", "zone draught: already at full health, kept"}));
  }
  peers::ZonePeer zone;
  ZoneItems items;
  std::vector<std::string> lines;
  std::optional<int32_t> heal;
  items.onDrink = [&](peers::ZonePeer&) { return heal; };
  const auto use = [&] {
    items.OnZoneMessage(Message(0x7002, {4, 0, 0, 0, 0xE9, 0x03, 0, 0, 28, 0, 0, 0}), zone, 0,
                        [&](const std::string& l) { lines.push_back(l); });
  };
  use();
  EXPECT_EQ(items.held[89], ZoneItems::kDraught);
  EXPECT_EQ(items.counts[89], 1);
  EXPECT_EQ(items.held[28], ZoneItems::kDraught);
  heal = 30;
  use();
  EXPECT_EQ(items.held[89], 0u);
  EXPECT_EQ(lines, (std::vector<std::string>{"zone activate item=4 target=1001 slot=28", "zone draught: already at full health, kept",
                                             "zone activate item=4 target=1001 slot=28", "zone draught from slot=89 -> 0 left, hit points +30",
                                             "zone hot bar slot=28 emptied: no draught left"}));
}

// One of an item stowed into the pack (the fight's loot) after the player's slot clicks and
// after other items were stowed: where it goes and the count there; no other item is replaced.
struct StowCase {
  const char* name;
  std::vector<uint8_t> clicks;   // slot clicks first
  std::vector<uint32_t> before;  // then these items stowed
  uint32_t item;
  std::optional<std::pair<uint8_t, uint8_t>> stowed;
};
class ZoneItemsStowTest : public ::testing::TestWithParam<StowCase> {};

TEST_P(ZoneItemsStowTest, TheItemGoesOntoItsStackOrTheFirstEmptyPackSlotAndReplacesNothing) {
  const StowCase& c = GetParam();
  peers::ZonePeer zone;
  ZoneItems items;
  std::vector<std::string> lines;
  for (uint8_t slot : c.clicks)
    items.OnZoneMessage(Message(0x7048, {slot, 0}), zone, 0, [&](const std::string& l) { lines.push_back(l); });
  for (uint32_t item : c.before) ASSERT_TRUE(items.Stow(item)) << item;
  uint32_t heldBefore[256], countsBefore[256];
  for (int slot = 0; slot < 256; ++slot) {
    heldBefore[slot] = items.held[slot];
    countsBefore[slot] = items.counts[slot];
  }
  EXPECT_EQ(items.Stow(c.item), c.stowed);
  for (int slot = 0; slot < 256; ++slot) {
    if (c.stowed && slot == c.stowed->first) continue;
    EXPECT_EQ(items.held[slot], heldBefore[slot]) << slot;
    EXPECT_EQ(items.counts[slot], countsBefore[slot]) << slot;
  }
  if (c.stowed) {
    EXPECT_EQ(items.held[c.stowed->first], c.item);
    EXPECT_EQ(items.counts[c.stowed->first], c.stowed->second);
  }
  // What the stowed item went into moves on a slot click like the zone's own items.
  if (c.stowed) {
    lines.clear();
    items.OnZoneMessage(Message(0x7048, {c.stowed->first, 0}), zone, 0, [&](const std::string& l) { lines.push_back(l); });
    EXPECT_EQ(lines, (std::vector<std::string>{"zone slot click slot=" + std::to_string(c.stowed->first) +
                                               " -> slot item=" + std::to_string(heldBefore[1]) +
                                               " pointer item=" + std::to_string(c.item)}));
  }
}

// Distinct items filling every empty pack slot of the stocked demo (86-89 hold items 1-4).
std::vector<uint32_t> FillingThePack() {
  std::vector<uint32_t> items;
  for (uint32_t i = 0; i < ZoneItems::kPackLast - ZoneItems::kPackFirst + 1 - 4; ++i) items.push_back(100 + i);
  return items;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZoneItemsStowTest,
    ::testing::ValuesIn(std::vector<StowCase>{
        {"SwordMovedIntoSlot90StaysAndTheDraughtStacks", {86, 90}, {}, 4, std::make_pair(uint8_t{89}, uint8_t{2})},
        {"DraughtsMovedElsewhereStackThere", {89, 100}, {4}, 4, std::make_pair(uint8_t{100}, uint8_t{3})},
        {"DraughtOnThePointerLeavesItAndTakesTheFirstEmptySlot", {89}, {}, 4, std::make_pair(uint8_t{89}, uint8_t{1})},
        {"NewItemTakesTheFirstEmptySlotPastAMovedSword", {86, 90}, {}, 7, std::make_pair(uint8_t{86}, uint8_t{1})},
        {"FullPackTakesNoNewItem", {}, FillingThePack(), 999, std::nullopt},
        {"FullPackStillStacksTheDraught", {}, FillingThePack(), 4, std::make_pair(uint8_t{89}, uint8_t{2})},
        {"FullStackGoesToTheFirstEmptySlot", {}, std::vector<uint32_t>(254, 4), 4, std::make_pair(uint8_t{90}, uint8_t{1})},
        {"FullStackInAFullPackHasNoRoom", {}, [] {
           std::vector<uint32_t> v(254, 4);
           for (uint32_t i : FillingThePack()) v.push_back(i);
           return v;
         }(), 4, std::nullopt},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// The hint's steps: a message at a time, or the zone's tick when there is none.
struct HintStep {
  uint32_t at;
  std::optional<peers::ZoneMessage> message;
};
struct HintCase {
  const char* name;
  std::vector<HintStep> steps;
  std::vector<std::string> lines;  // the hint's lines: its commands and its end
};
void PrintTo(const HintCase& c, std::ostream* os) { *os << c.name; }

class ZoneHintTest : public ::testing::TestWithParam<HintCase> {};

TEST_P(ZoneHintTest, StopsTheFlashOnceAfterTheSlotsUseOrTwentySeconds) {
  peers::ZonePeer zone;
  ZoneItems items;
  std::vector<std::string> lines;
  const auto record = [&](const std::string& l) {
    if (l.rfind("zone window command", 0) == 0 || l.rfind("zone hot bar hint", 0) == 0) lines.push_back(l);
  };
  for (const HintStep& s : GetParam().steps) {
    if (s.message) items.OnZoneMessage(*s.message, zone, s.at, record);
    else items.Tick(zone, s.at, record);
  }
  EXPECT_EQ(lines, GetParam().lines);
}

peers::ZoneMessage Use(uint8_t slot, size_t size = 12) {
  std::vector<uint8_t> p{4, 0, 0, 0, 0xE9, 0x03, 0, 0, slot, 0, 0, 0};
  p.resize(size);
  return Message(0x7002, p);
}
const peers::ZoneMessage kOwnDataRequest = Message(0xC008, std::vector<uint8_t>(16));
const std::vector<std::string> kShown(kOwnData.begin(), kOwnData.end() - 1);
std::vector<std::string> ShownThenEnded(const char* why) {
  std::vector<std::string> l = kShown;
  l.push_back(std::string("zone hot bar hint ends: ") + why);
  l.push_back("zone window command group=2 kind=1 command=3");
  return l;
}

INSTANTIATE_TEST_SUITE_P(
    Hint, ZoneHintTest,
    ::testing::ValuesIn(std::vector<HintCase>{
        {"UseOfTheFirstSlotEndsIt", {{100, kOwnDataRequest}, {5000, Use(28)}, {5001, {}}}, ShownThenEnded("used")},
        {"TwentySecondsEndIt", {{1000, kOwnDataRequest}, {20999, {}}, {21000, {}}}, ShownThenEnded("time")},
        {"NotBeforeTwentySeconds", {{1000, kOwnDataRequest}, {1001, {}}, {20999, {}}}, kShown},
        {"UseAfterTheTimeSendsNoSecondStop",
         {{0, kOwnDataRequest}, {20000, {}}, {20001, Use(28)}, {60000, {}}},
         ShownThenEnded("time")},
        {"TimeAfterTheUseSendsNoSecondStop",
         {{0, kOwnDataRequest}, {10, Use(28)}, {11, Use(28)}, {20000, {}}, {90000, {}}},
         ShownThenEnded("used")},
        {"UseOfAnotherSlotLeavesIt", {{0, kOwnDataRequest}, {10, Use(29)}, {19999, {}}}, kShown},
        {"ShortUseLeavesIt", {{0, kOwnDataRequest}, {10, Use(28, 11)}, {19999, {}}}, kShown},
        {"LongUseLeavesIt", {{0, kOwnDataRequest}, {10, Use(28, 13)}, {19999, {}}}, kShown},
        {"UseBeforeTheFlashSendsNothing", {{0, Use(28)}, {30000, {}}}, {}},
        {"NextSceneEntryKeepsTheFirstStart",
         {{0, kOwnDataRequest}, {15000, kOwnDataRequest}, {20000, {}}},
         ShownThenEnded("time")},
        {"TimeAcrossTheTickCountsWrapEndsIt",
         {{0xFFFFF000u, kOwnDataRequest}, {0x3000u, {}}, {0x3E20u, {}}},
         ShownThenEnded("time")},
    }),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hx::server
