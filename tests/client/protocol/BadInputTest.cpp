// Malformed entity, movement, state, combat, world text and offer messages: wrong lengths and
// non-finite values are dropped with the corrupt line, and nothing reaches the host or the network.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>

#include "tests/client/protocol/ProtocolKit.h"

namespace hx::test {
namespace {

// Feeds malformed messages to the protocol and checks that each leaves no trace beyond its corrupt
// line. Cases() builds the list: wrong lengths derived from the table of good ones, then
// hand-written rows for messages with two accepted lengths, for non-finite floats and for combat,
// text and offer messages. The parameterised test delivers every case twice to one fixture, first
// just below the log level of its line and then at it, and afterwards looks through the state a
// handler could have changed. A separate test covers names that fill their field without a
// terminator.
struct BadCase {
  // First part of the test's name. Many cases share a label, so the index added at the end is what
  // keeps the names apart.
  const char* label;
  uint16_t id;
  std::vector<uint8_t> payload;
  const char* name;  // in the corrupt line; "" for none
  uint32_t level;    // receive log level at which the line appears
};

// Zero content leaves the length as the one thing wrong with the message.
std::vector<uint8_t> Zeros(size_t n) { return std::vector<uint8_t>(n, 0); }
// The float must end within `size`, or Put would grow the buffer and the case would test a wrong
// length instead. With size 20 and offset 16 it fills the last four bytes and the length stays 20.
std::vector<uint8_t> WithFloat(size_t size, size_t at, float v) { return PayloadBuilder(size).Put(at, v).Bytes(); }

// Good length of every message with its name: short, long and empty forms are made of each.
struct Message {
  uint16_t id;
  // One byte less and one byte more must both be refused. PC_INFO also has a second accepted
  // length, so its two ids are listed with one form each, 92 and 52.
  size_t length;
  const char* name;
};
// A row gives three cases, or two when its length is 1. The name must match the log text exactly,
// and several ids may share one, as the five MERCHANT_INVENTORY rows do.
const Message kMessages[] = {
    {0x1000, 12, "TARGETING"}, {0x1002, 12, "ENTITY_STATE"}, {0x1003, 8, "REMOVE_ENTITY"},
    {0x1006, 8, "ADD_ATTACHMENT"}, {0x1007, 8, "REMOVE_ATTACHMENT"}, {0xD005, 44, "CHAR_NAME"},
    {0xD00D, 92, "PC_INFO"}, {0xD030, 52, "PC_INFO"}, {0xD00E, 36, "NPC_INFO"}, {0xD00F, 12, "OBJECT_INFO"},
    {0xD010, 60, "SPOBJ_INFO"},
    {0x4000, 24, "MOVEMENT"}, {0x4002, 28, "JUMP"}, {0x4003, 16, "ANIMATE"}, {0x4004, 1, "MOVE_SPEED (Allowed)"},
    {0x4005, 20, "ANIM_QUEUE"}, {0x4011, 1, "BEGIN_SPRINT"}, {0x4012, 1, "MOVE_SPEED (Current)"},
    {0x4020, 20, "MOVE_MARKER"}, {0x4021, 16, "MOVE_VECTOR"}, {0x4022, 16, "RELIC_POS"},
    {0x2000, 8, "STAT_UPDATE"}, {0x2014, 8, "STAT_UPDATE"}, {0x202D, 8, "STAT_UPDATE"},
    {0x2005, 10, "PRIMARY_STAT_UPDATE"}, {0x2006, 8, "HITPOINT"}, {0x2009, 8, "CHIPOINT"},
    {0x200A, 4, "DAMAGE_UPDATE"}, {0x2020, 1, "TEMPLATE_UPDATE"}, {0x202E, 1, "LVL_GAUGE"}, {0x203E, 8, "MODELID"},
    {0x2043, 8, "SET_FLAG"}, {0xD011, 164, "INVENTORY"}, {0xD012, 252, "PC_DATA"}, {0xD013, 124, "CHAR_ATTRIBUTES"},
    {0xD014, 60, "SKILL_LIST"}, {0xD015, 60, "POWER_LIST"}, {0xD016, 60, "STANCE_LIST"}, {0xD017, 8, "TARGET_DATA"},
    {0x6005, 2, "ADD_EFFECT_ICON"}, {0x6006, 2, "REMOVE_EFFECT_ICON"}, {0x6010, 180, "CHAT"},
    {0x601A, 8, "UI_COMMAND"}, {0x6020, 8, "CAMERA_COMMAND"},
    {0x7006, 16, "GOLD_UPDATE"}, {0x7007, 8, "PCTRADE_REQ"}, {0x700A, 8, "TRADE_AGREE"}, {0x700B, 8, "BEGIN_TRADE"},
    {0x7011, 456, "MERCHANT_INVENTORY"}, {0x7012, 456, "MERCHANT_INVENTORY"}, {0x7013, 456, "MERCHANT_INVENTORY"},
    {0x7014, 456, "MERCHANT_INVENTORY"}, {0x704E, 456, "MERCHANT_INVENTORY"}, {0x701B, 8, "MOUSE_SLOT"},
    {0x701C, 108, "LOOT_DATA"}, {0x701F, 108, "STASH_DATA"}, {0x7020, 108, "RELIC_DATA"},
    {0x702A, 48, "ITEM_EVALUATED"}, {0x7034, 36, "SIDEPOCKET_DATA"}, {0x7035, 48, "TRADE_DATA"},
    {0x7038, 4, "CUR_WEIGHT"}, {0x7040, 168, "AUCTION_LIST"}, {0x7046, 8, "SET_ITEM"}, {0x7047, 16, "SET_ITEM2"},
    {0x7049, 4, "IDENT_PRICE"}, {0x704C, 2, "BREAK_ITEM_ICON"}, {0x7051, 464, "CLANUPGR_INV"},
};

std::vector<BadCase> Cases() {
  std::vector<BadCase> cases;
  for (const Message& m : kMessages) {
    // MOVEMENT reports its corrupt line at receive log level 2, the other messages here at 1.
    const uint32_t level = m.id == 0x4000 ? 2 : 1;
    // For a length of 1 the short form would be zero bytes, which is the empty case below.
    if (m.length > 1) cases.push_back({"Short", m.id, Zeros(m.length - 1), m.name, level});
    cases.push_back({"Long", m.id, Zeros(m.length + 1), m.name, level});
    cases.push_back({"Empty", m.id, {}, m.name, level});
  }
  // Between the two accepted lengths.
  cases.push_back({"Between", 0xD00D, Zeros(53), "PC_INFO", 1});
  // 53 and 91 are the edges of the gap between 52 and 92. The table already tries 91 on 0xD00D and
  // 53 on 0xD030, so with these two rows each id meets both edges.
  cases.push_back({"Between", 0xD030, Zeros(91), "PC_INFO", 1});
  // The shorter INVENTORY form is the 116 bytes that zone::Inventory builds, so 117 is the first
  // length above it and 163 the last below the long form.
  cases.push_back({"Between", 0xD011, Zeros(117), "INVENTORY", 1});
  cases.push_back({"Between", 0xD011, Zeros(163), "INVENTORY", 1});
  // Non-finite positions, facings, factors and game times.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The length is right and the entity is one the test adds to the game data, so neither a wrong
  // size nor an unknown id can account for the drop. The row below does the same with the object
  // 0x20000001.
  cases.push_back({"NaN", 0x4000, PayloadBuilder(24).Put<uint32_t>(0, 0x10000001).Put<float>(8, nan).Bytes(),
                   "MOVEMENT", 2});
  cases.push_back({"Inf", 0x4000, PayloadBuilder(24).Put<uint32_t>(0, 0x20000001).Put<float>(16, -inf).Bytes(),
                   "MOVEMENT", 2});
  cases.push_back({"NaN", 0x4002, PayloadBuilder(28).Put<uint32_t>(0, 0x10000001).Put<float>(20, nan).Bytes(), "JUMP", 1});
  cases.push_back({"Inf", 0x4020, PayloadBuilder(20).Put<float>(8, inf).Put<uint8_t>(17, 240).Bytes(), "MOVE_MARKER", 1});
  cases.push_back({"NaN", 0x4005, PayloadBuilder(20).Put<uint32_t>(0, 0x10000001).Put<float>(8, nan).Put<uint8_t>(18, 1).Bytes(),
                   "ANIM_QUEUE", 1});
  cases.push_back({"NaN", 0x4022, PayloadBuilder(16).Put<uint32_t>(0, 9).Put<float>(4, nan).Bytes(), "RELIC_POS", 1});
  // The float takes the last four of the 252 bytes, so the check has to reach the very end of the
  // message.
  cases.push_back({"Inf", 0xD012, PayloadBuilder(252).Put<float>(248, inf).Bytes(), "PC_DATA", 1});
  // Combat, world text and offer messages ("": dropped without a line).
  const BadCase kCombatAndText[] = {
      {"Bad", 0x5001, Zeros(0), "", 1}, {"Bad", 0x5001, Zeros(2), "", 1},
      {"Bad", 0x5002, Zeros(15), "COMBAT_FEEDBACK", 1}, {"Bad", 0x5002, Zeros(17), "COMBAT_FEEDBACK", 1},
      {"Bad", 0x5003, Zeros(19), "STANCE", 1}, {"Bad", 0x5003, Zeros(21), "STANCE", 1},
      {"Bad", 0x5004, Zeros(19), "WEAPON", 1}, {"Bad", 0x5029, Zeros(7), "RDY_WEAPON", 1},
      {"Bad", 0x5029, Zeros(9), "RDY_WEAPON", 1}, {"Bad", 0x500D, Zeros(7), "BEGIN_WAGER", 1},
      {"Bad", 0x5032, Zeros(7), "COOLDOWN", 1}, {"Bad", 0x5034, Zeros(12), "COOLDOWN", 1},
      {"Bad", 0x500A, Zeros(15), "DUELCHALLENGE", 1}, {"Bad", 0x502F, Zeros(17), "TEAMCHALLENGE", 1},
      {"Bad", 0x8001, Zeros(19), "EFFECT", 1}, {"Bad", 0x8001, Zeros(21), "EFFECT", 1},
      {"Bad", 0x8001, WithFloat(20, 8, nan), "EFFECT", 1}, {"Bad", 0x8001, WithFloat(20, 16, inf), "EFFECT", 1},
      {"Bad", 0x8005, Zeros(15), "STRING", 1}, {"Bad", 0x8051, Zeros(17), "STRING", 1},
      {"Bad", 0x8006, Zeros(143), "NPC_MESSAGE", 1}, {"Bad", 0x8006, Zeros(145), "NPC_MESSAGE", 1},
      {"Bad", 0x8006, Zeros(180), "NPC_MESSAGE", 1}, {"Bad", 0x8007, Zeros(0), "WEATHER", 1},
      {"Bad", 0x8007, Zeros(2), "WEATHER", 1}, {"Bad", 0x8008, Zeros(7), "GAME_TIME", 1},
      {"Bad", 0x8008, WithFloat(8, 0, nan), "GAME_TIME", 1}, {"Bad", 0x8008, WithFloat(8, 4, -inf), "GAME_TIME", 1},
      {"Bad", 0x800D, Zeros(8), "VAR_STRING", 1}, {"Bad", 0x800E, Zeros(4), "VAR_STRING", 1},
      {"Bad", 0x8010, Zeros(16), "VAR_STRING", 1}, {"Bad", 0x8010, Zeros(24), "VAR_STRING", 1},
      {"Bad", 0x801D, Zeros(68), "VAR_STRING", 1}, {"Bad", 0x8020, Zeros(11), "GEN_EMOTE", 1},
      {"Bad", 0x8023, Zeros(55), "BUFFER_STRING", 1}, {"Bad", 0x8050, Zeros(60), "BUFFER_STRING", 1},
      {"Bad", 0x8024, Zeros(7), "CONST_FX", 1}, {"Bad", 0x8032, Zeros(6), "MULTI_STR", 1},
      {"Bad", 0x8032, Zeros(10), "MULTI_STR", 1}, {"Bad", 0x8039, Zeros(20), "MULTI_STR", 1},
      {"Bad", 0x9012, Zeros(3), "RESUS_OFFER", 1}, {"Bad", 0x9012, Zeros(8), "RESUS_OFFER", 1},
      {"Bad", 0x901A, Zeros(15), "OFFER_GUARD", 1}, {"Bad", 0x901B, Zeros(7), "GUARD_RANGE", 1},
  };
  // "Bad" stands for wrong lengths and non-finite values alike: EFFECT is refused at 19 and 21
  // bytes, and at its proper 20 with a NaN at byte 8 or an infinity at byte 16.
  cases.insert(cases.end(), std::begin(kCombatAndText), std::end(kCombatAndText));
  // Non-finite camera steps. (Short trade window and store messages read 0 past their length:
  // ShortTradeAndStoreMessagesReadZeroPastTheirLength.)
  const BadCase kShort[] = {
      {"NaN", 0x6020, PayloadBuilder(8).Put<uint8_t>(0, 1).Put<float>(4, nan).Bytes(), "CAMERA_COMMAND", 1},
      {"Inf", 0x6020, PayloadBuilder(8).Put<uint8_t>(0, 2).Put<float>(4, inf).Bytes(), "CAMERA_COMMAND", 1},
  };
  // Eight bytes is the accepted camera length, so the float at byte 4 is what gets these refused,
  // once for each of two leading bytes.
  cases.insert(cases.end(), std::begin(kShort), std::end(kShort));
  return cases;
}

class BadInputTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadInputTest, DroppedWithTheCorruptLine) {
  const BadCase& c = GetParam();
  ProtocolFixture f;
  f.data.m_dwOwnCharId = 0x40000001;
  // Records every handler could touch, so a wrongly accepted message would show.
  CharacterRecord* r = f.data.AddCharacter(0x10000001);
  // Gives the character a handle, so that a lack of host calls is not owed to a record without
  // one.
  r->handle = f.host.handle;
  f.data.AddObject(0x20000001);
  f.protocol.m_bPCDataReceived = true;
  // One below the line's level: 0 for most cases, 1 for MOVEMENT. The message must be dropped here
  // as well, just without a line.
  f.host.recvLog = c.level - 1;
  EXPECT_EQ(f.Deliver(c.id, c.payload), 1);
  EXPECT_TRUE(f.host.engineLog.empty()) << "below its level";
  f.host.recvLog = c.level;
  EXPECT_EQ(f.Deliver(c.id, c.payload), 1);
  // Neither log nor calls are cleared between the deliveries, so this and the checks below cover
  // both.
  EXPECT_TRUE(f.host.Calls().empty()) << Joined(f.host.Calls());
  EXPECT_TRUE(f.Sent().empty());
  EXPECT_EQ(f.protocol.PendingObjects().Count(), 0u);
  EXPECT_EQ(f.host.cooldowns.Count(), 0u);
  // 0 means that the dialog has no answer to give, so no offer was opened.
  EXPECT_EQ(f.host.dialog.GetResponse(0, f.protocol.RecvMsg()), 0);
  const ItemState& items = f.host.items;
  EXPECT_EQ(items.pMerchant, nullptr);
  EXPECT_EQ(items.pClanUpgradeList, nullptr);
  EXPECT_EQ(items.pTrade, nullptr);
  EXPECT_EQ(items.camera.active, 0u);
  // Adding the fields checks four of them in one line, since a value left in one makes the sum
  // differ from 0.
  EXPECT_EQ(items.container.kind + items.container.id + items.auction.set + items.weight, 0u);
  EXPECT_EQ(items.auction.key[0] + items.sidePockets[0].item + items.mouse.item, 0u);
  EXPECT_EQ(f.data.EffectIconCount(), 0u);
  // Cases without a name must stay silent even at their level, so they end before the check for
  // exactly one line.
  if (c.name[0] == '\0') {
    EXPECT_TRUE(f.host.engineLog.empty());
    return;
  }
  ASSERT_EQ(f.host.engineLog.size(), 1u);
  EXPECT_EQ(f.host.engineLog[0], std::string("CLIENT:: Msg for ") + c.name + " invalid or corrupt!\n");
}
INSTANTIATE_TEST_SUITE_P(Messages, BadInputTest, ::testing::ValuesIn(Cases()), [](const auto& info) {
  char name[64];
  // The first case becomes "Short_1000_0". The index counts through the whole list, so a row added
  // in the middle renames the tests after it.
  std::snprintf(name, sizeof name, "%s_%04X_%zu", info.param.label, info.param.id, info.index);
  return std::string(name);
});

TEST(BadInput, UnterminatedNamesStopAtTwentyUnitsAndThePayload) {
  ProtocolFixture f;
  CharacterRecord* r = f.data.AddCharacter(5);
  PayloadBuilder b(92);
  b.Put<uint32_t>(0, 5);
  // Twenty units of two bytes from byte 52 end at byte 92, so the name fills the payload and no
  // terminator follows.
  for (int i = 0; i < 20; ++i) b.Put<char16_t>(52 + 2 * i, u'x');
  f.Deliver(0xD00D, b.Bytes());
  EXPECT_EQ(r->nameLength, 20);
  // A 52-byte form never reads a name past its end.
  CharacterRecord* s = f.data.AddCharacter(6);
  // Stores an empty name for character 6 beforehand, so the check below starts from a known name.
  f.data.AddName(6, 1, u"", 0);
  // The name field would begin at byte 52, which is where this form ends.
  f.Deliver(0xD00D, PayloadBuilder(52).Put<uint32_t>(0, 6).Bytes());
  // Accepts a negative length as well as 0; what matters is that no characters were taken as a
  // name.
  EXPECT_LE(s->nameLength, 0);
}

}  // namespace
}  // namespace hx::test
