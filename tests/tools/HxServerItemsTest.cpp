// The zone server's items and window commands: each own-data request of its exact size (one at
// every scene entry) sends the items, the first also the commands; an inventory-open request of its exact size answers with the items, other sizes are
// recorded as dropped or left alone. A slot click moves items between their slots and the pointer. The first hot-bar slot's flash ends with one stop command on
// the use of that slot or 20 s after it began.
#include <gtest/gtest.h>

#include <optional>
#include <string>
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
        {"ActivateItem", {Message(0x7002, {4, 0, 0, 0, 0xE9, 0x03, 0, 0, 28, 0, 0, 0})},
         {"zone activate item=4 target=1001 slot=28"}},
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
        {"SlotClickOnAnEmptySlotMovesNothing", {Message(0x7048, {100, 0}), Message(0x7048, {0, 0})},
         {"zone slot click slot=100 -> nothing moves", "zone slot click slot=0 -> nothing moves"}},
        {"SlotClickOnTheHotBarMovesNothing", {Message(0x7048, {28, 0})}, {"zone slot click slot=28 -> nothing moves"}},
        {"SlotClickShortDropped", {Message(0x7048, {86})}, {"zone slot click bad-length=1 dropped"}},
        {"SlotClickLongDropped", {Message(0x7048, std::vector<uint8_t>(3000, 86))}, {"zone slot click bad-length=3000 dropped"}},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// An item another part of the zone put into the pack (the fight's loot) moves like the zone's own.
TEST(ZoneItemsPutTest, AnItemPutByTheFightMovesOnASlotClick) {
  peers::ZonePeer zone;
  ZoneItems items;
  items.Put(90, 4, 3);
  std::vector<std::string> lines;
  items.OnZoneMessage(Message(0x7048, {90, 0}), zone, 0, [&](const std::string& l) { lines.push_back(l); });
  items.OnZoneMessage(Message(0x7048, {91, 0}), zone, 0, [&](const std::string& l) { lines.push_back(l); });
  EXPECT_EQ(lines, (std::vector<std::string>{"zone slot click slot=90 -> slot item=0 pointer item=4",
                                             "zone slot click slot=91 -> slot item=4 pointer item=0"}));
  EXPECT_EQ(items.counts[91], 3);
}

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
