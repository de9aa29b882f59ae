// The zone server's items and window commands: each own-data request of its exact size (one at
// every scene entry) sends the items, the first also the commands; an inventory-open request of its exact size answers with the items, other sizes are
// recorded as dropped or left alone.
#include <gtest/gtest.h>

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
    items.OnZoneMessage(m, zone, [&](const std::string& l) { lines.push_back(l); });
  EXPECT_EQ(lines, GetParam().lines);
}

const std::vector<std::string> kOwnData = {
    "zone window command group=3 kind=0 command=1", "zone window command group=2 kind=0 command=1",
    "zone window command group=2 kind=1 command=2",
    "zone items set=5"};

INSTANTIATE_TEST_SUITE_P(
    Requests, ZoneItemsTest,
    ::testing::ValuesIn(std::vector<ItemsCase>{
        {"OwnDataSendsItemsAndCommands", {Message(0xC008, std::vector<uint8_t>(16))}, kOwnData},
        {"OwnDataAtEachSceneEntrySendsTheItemsAgainAndTheCommandsOnce",
         {Message(0xC008, std::vector<uint8_t>(16)), Message(0xC008, std::vector<uint8_t>(16))},
         {kOwnData[0], kOwnData[1], kOwnData[2], kOwnData[3], "zone items set=5"}},
        {"OwnDataShortIgnored", {Message(0xC008, std::vector<uint8_t>(15))}, {}},
        {"OwnDataLongIgnored", {Message(0xC008, std::vector<uint8_t>(4000))}, {}},
        {"InventoryOpen", {Message(0x6004, {1, 1, 1})}, {"zone inventory open=1 group=1 -> items=5"}},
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
    }),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hx::server
