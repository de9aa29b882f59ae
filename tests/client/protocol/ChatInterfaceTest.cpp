// Effect icons, chat lines, mail and world-server results, window commands, the trade window's
// display commands and camera commands, as calls on the host double.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/client/protocol/ProtocolKit.h"

namespace hx::test {
namespace {

// Feeds hand-built payloads to the protocol and checks what reaches the host double, which records
// its calls as text. Fields are placed by byte offset, so the tests pin the message layout along
// with the behaviour. Deliver passes a message in, the protocol looks up names, options and item
// parameters that the test stored in f.data or f.host, and the result shows in the call log, the
// sent messages, the wait list or the item state. Lookup data must be in place before Deliver, and
// a test that judges a later delivery alone clears the log first.
constexpr uint32_t kOwn = 0x40000001;
constexpr uint32_t kOther = 0x40000002;

class ChatInterfaceTest : public ::testing::Test {
 protected:
  // Both ids get a host chat name, so their chat is shown at once; a sender without one is held.
  // These names are separate from those added with f.data.AddName, which supply the reply name.
  ChatInterfaceTest() {
    f.data.m_dwOwnCharId = kOwn;
    f.host.chatNames[kOwn] = "Me";
    f.host.chatNames[kOther] = "Bo";
  }
  // A chat message: text units (no zero added), type, parameters.
  static std::vector<uint8_t> Chat(uint32_t sender, const std::u16string& text, uint32_t type, uint32_t p2 = 0,
                                   uint32_t p3 = 0) {
    // 82 text units fill bytes 4 to 167 (4 + 2 * 82 = 168), so the type follows the last unit
    // directly. Keep text within 82 units: the type is written after the loop and would overwrite
    // units 83 and 84.
    PayloadBuilder b(180);
    b.Put<uint32_t>(0, sender);
    for (size_t i = 0; i < text.size(); ++i) b.Put<char16_t>(4 + 2 * i, text[i]);
    b.Put<uint32_t>(168, type).Put<uint32_t>(172, p2).Put<uint32_t>(176, p3);
    return b.Bytes();
  }
  ProtocolFixture f;
};

struct ColourCase {
  uint32_t type;
  uint32_t colour;
};
class ChatColourTest : public ::testing::WithParamInterface<ColourCase>, public ChatInterfaceTest {};

// The sender prefix keeps one fixed colour whatever the type; the type's colour applies to the
// text line and to the PushChat entry.
TEST_P(ChatColourTest, LineDrawnInTheColourOfItsType) {
  const ColourCase& c = GetParam();
  f.Deliver(0x6010, Chat(kOther, u"hi", c.type));
  const std::string colour = Fmt("0x%08X", c.colour);
  EXPECT_TRUE(f.host.Called(Fmt("PushChat [hi] %u [Bo: ] %s", c.type, colour.c_str()))) << Joined(f.host.Calls());
  EXPECT_TRUE(f.host.Called("ChatLine [Bo: ] 0xFF7FFFFF 0 1"));
  EXPECT_TRUE(f.host.Called(Fmt("ChatLine [hi] %s 1 1", colour.c_str())));
}
// The last three cases take the fallback colour. Type 3 contains bit 2 but does not get the colour
// of type 2, so types are matched as whole values and not as masks.
INSTANTIATE_TEST_SUITE_P(Types, ChatColourTest,
                         ::testing::Values(ColourCase{2, 0xFF007FFF}, ColourCase{4, 0xFFFF00FF},
                                           ColourCase{8, 0xFFFF0000}, ColourCase{16, 0xFFFF7F00},
                                           ColourCase{32, 0xFFFFFFFF}, ColourCase{64, 0xFFE5F20C},
                                           ColourCase{128, 0xFFFFB6DA}, ColourCase{256, 0xFFBF7F7F},
                                           ColourCase{512, 0xFFFFBF7F}, ColourCase{1, 0xFF00FF00},
                                           ColourCase{3, 0xFF00FF00}, ColourCase{0x80000000u, 0xFF00FF00}));

TEST_F(ChatInterfaceTest, TextStopsAtItsZeroOrAtEightyTwoUnitsAndIsFiltered) {
  f.Deliver(0x6010, Chat(kOther, u"axc", 32));
  EXPECT_TRUE(f.host.Called("ChatLine [a*c] 0xFFFFFFFF 1 1")) << Joined(f.host.Calls());
  f.host.ClearCalls();
  // 82 units and no zero: the type field that follows is never read as text.
  f.Deliver(0x6010, Chat(kOther, std::u16string(82, u'w'), 0x00770077u));
  // 0x00770077 would read as two more 'w' units, so an overrun would give 84 letters here. As a
  // type it has no colour of its own, hence the fallback 0xFF00FF00.
  EXPECT_TRUE(f.host.Called("ChatLine [" + std::string(82, 'w') + "] 0xFF00FF00 1 1")) << Joined(f.host.Calls());
}

// Without a name nothing is drawn: the message goes to the wait list and one 0xC060 request
// carries the id in little-endian order, 0x40000077 as 77000040.
TEST_F(ChatInterfaceTest, UnknownSenderHeldWithOneNameRequestAndShownWholeAfterTheName) {
  constexpr uint32_t kStranger = 0x40000077;
  f.Deliver(0x6010, Chat(kStranger, u"later", 2));
  EXPECT_TRUE(f.host.Calls().empty()) << Joined(f.host.Calls());
  ASSERT_EQ(f.Sent().size(), 1u);
  EXPECT_EQ(f.Sent()[0].id, 0xC060);
  EXPECT_EQ(Hex(f.Sent()[0].payload), "77000040");
  EXPECT_EQ(f.protocol.WaitList().Count(), 1u);
  // The name must be known before the replay, since the held message is handled again and looks it
  // up then. The final count of one sent message shows that the replay asks for nothing more.
  f.host.chatNames[kStranger] = "Cy";
  f.protocol.ReplayHeldMessages(kStranger, 1);
  EXPECT_TRUE(f.host.Called("PushChat [later] 2 [Cy: ] 0xFF007FFF")) << Joined(f.host.Calls());
  EXPECT_TRUE(f.host.Called("ChatLine [later] 0xFF007FFF 1 1"));
  EXPECT_EQ(f.protocol.WaitList().Count(), 0u);
  EXPECT_EQ(f.Sent().size(), 1u);
}

// The loop runs to kMaxHeld inclusive, one message more than fits, each from a different unknown
// sender. The first, 0x40001000, is dropped, which leaves 0x40001001 at the head and one log
// entry.
TEST_F(ChatInterfaceTest, HeldChatKeepsToTheWaitListCap) {
  for (uint32_t i = 0; i <= CHXO_NameWaitList::kMaxHeld; ++i) f.Deliver(0x6010, Chat(0x40001000 + i, u"z", 2));
  EXPECT_EQ(f.protocol.WaitList().Count(), CHXO_NameWaitList::kMaxHeld);
  ASSERT_EQ(f.host.engineLog.size(), 1u);
  EXPECT_EQ(f.host.engineLog[0], "CLIENT:: Name wait list full, oldest held message dropped\n");
  EXPECT_EQ(f.protocol.WaitList().Head()->entityId, 0x40001001u);
}

// The second tell comes from the own id, so a reply must still go to Bo and not back to the
// player.
TEST_F(ChatInterfaceTest, TellFromAnotherSetsTheReplyNameAndOneFromTheOwnCharacterLeavesIt) {
  f.data.AddName(kOther, 1, u"Bo", 2);
  f.data.AddName(kOwn, 1, u"Me", 2);
  f.Deliver(0x6010, Chat(kOther, u"psst", 64));
  EXPECT_EQ(Narrow(f.host.items.replyName, f.host.items.replyLength), "Bo");
  f.Deliver(0x6010, Chat(kOwn, u"back", 64));
  EXPECT_EQ(Narrow(f.host.items.replyName, f.host.items.replyLength), "Bo");
}

// The host's chat name for this sender is still the two-letter "Bo", so a length of 20 shows that
// the reply name is cut from the 26-unit name added to f.data.
TEST_F(ChatInterfaceTest, ReplyNameCutToTwentyUnits) {
  f.data.AddName(kOther, 1, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 26);
  f.Deliver(0x6010, Chat(kOther, u"x", 64));
  EXPECT_EQ(f.host.items.replyLength, 20u);
}

TEST_F(ChatInterfaceTest, TypeOneTwentyEightCopiedToTheReaderOnlyWithTheOption) {
  f.Deliver(0x6010, Chat(kOther, u"news", 128));
  EXPECT_FALSE(f.host.Called("ShowInfoWindow 1 1 1"));
  f.host.characterOptions[CharacterOption::kCopyInfoChat] = true;
  f.host.characterOptions[CharacterOption::kPopUpChat] = true;
  f.host.ClearCalls();
  f.Deliver(0x6010, Chat(kOther, u"news", 128));
  // The full string pins the order: both reader lines and the reader window come between the chat
  // prefix and the chat text, and the chat window is shown last. Both options are on, so this does
  // not tell their effects apart.
  EXPECT_EQ(Joined(f.host.Calls()),
            "PushChat [news] 128 [Bo: ] 0xFFFFB6DA|ChatLine [Bo: ] 0xFF7FFFFF 0 1|Info [Bo: ] 0xFF7FFFFF 0 0|"
            "Info [news] 0xFFFFB6DA 0 0|ShowInfoWindow 1 1 1|ChatLine [news] 0xFFFFB6DA 1 1|Show Chat 1 0");
}

// The payloads are empty, as the id alone selects the text. Text numbers do not follow the id
// order: 0x6013 gives 158 and 0x6015 gives 156. The last two also use another colour.
TEST_F(ChatInterfaceTest, ResultsOfTheWorldServerAndMailAddTheirTexts) {
  for (uint16_t id : {0x6013, 0x6014, 0x6015, 0x6016, 0x6018, 0x6019}) f.Deliver(id, {});
  EXPECT_EQ(Joined(f.host.Calls()),
            "System T158 0xFF00FF00|System T159 0xFF00FF00|System T156 0xFF00FF00|System T157 0xFF00FF00|"
            "System T163 0xFFFF00FF|System T162 0xFFFF00FF");
}

struct EffectCase {
  const char* label;
  uint16_t id;
  uint32_t effect;
  // Total after the message, counting the one icon the test adds beforehand.
  size_t icons;
  bool refreshed;
};
class EffectIconTest : public ::testing::WithParamInterface<EffectCase>, public ChatInterfaceTest {};

// The table gives effect 7 the mask 0x3. With bit 0 already set, adding it brings the total to 2
// and removing it clears both bits. Effect 9 has no entry and effect 8 has empty masks, so neither
// changes the icons or asks for a refresh.
TEST_P(EffectIconTest, MasksOfTheItemTableDecide) {
  const EffectCase& c = GetParam();
  f.host.itemParams[4][7] = {0x3, 0};
  f.host.itemParams[4][8] = {0, 0};
  for (uint32_t i = 0; i < 64; ++i) f.data.m_Config.iconMap[i] = 100 + i;
  f.data.AddEffectIcons(0x1, 0, 0);
  f.Deliver(c.id, PayloadBuilder(2).Put<uint16_t>(0, static_cast<uint16_t>(c.effect)).Bytes());
  EXPECT_EQ(f.data.EffectIconCount(), c.icons);
  EXPECT_EQ(f.host.Called("RefreshEffectIcons"), c.refreshed);
}
INSTANTIATE_TEST_SUITE_P(Ids, EffectIconTest,
                         ::testing::Values(EffectCase{"Add", 0x6005, 7, 2, true},
                                           EffectCase{"Remove", 0x6006, 7, 0, true},
                                           EffectCase{"Unknown", 0x6005, 9, 1, false},
                                           EffectCase{"ZeroMasks", 0x6005, 8, 1, false}),
                         [](const auto& info) { return std::string(info.param.label); });

// The call lists byte 2, byte 3, the command, a 1 that no field set here supplies, and the value
// at offset 4.
TEST_F(ChatInterfaceTest, EveryWindowCommandPassedThrough) {
  for (uint8_t command = 0; command <= 5; ++command)
    f.Deliver(0x601A, PayloadBuilder(8).Put<uint8_t>(0, command).Put<uint8_t>(2, 9).Put<uint8_t>(3, 4)
                          .Put<uint32_t>(4, 256).Bytes());
  ASSERT_EQ(f.host.Calls().size(), 6u);
  EXPECT_EQ(f.host.Calls()[0], "ExecuteUICommand 9 4 0 1 256");
  EXPECT_EQ(f.host.Calls()[5], "ExecuteUICommand 9 4 5 1 256");
}

struct SlotCase {
  uint8_t slot;
  uint32_t widget;  // 0: none
};
class TradeSlotTest : public ::testing::WithParamInterface<SlotCase>, public ChatInterfaceTest {};

// The item id 0x00050001 appears in decimal, 327681, in the Description call, and the byte at
// offset 5 becomes the frame number.
TEST_P(TradeSlotTest, SlotLandsInItsWidget) {
  const SlotCase& c = GetParam();
  f.host.itemParams[0][0x00050001] = {44, 0};
  f.Deliver(0x601D, PayloadBuilder(6).Put<uint32_t>(0, 0x00050001).Put<uint8_t>(4, c.slot).Put<uint8_t>(5, 3).Bytes());
  // A slot without a widget still opens the trade window; just the item display is left out.
  if (c.widget == 0) {
    EXPECT_EQ(Joined(f.host.Calls()), "OpenTradeWindow 1 0");
    return;
  }
  EXPECT_EQ(Joined(f.host.Calls()), Fmt("OpenTradeWindow 1 0|Picture %u 44|Frame %u 3|Description %u 327681|"
                                        "Flash %u 1 5000 0",
                                        c.widget, c.widget, c.widget, c.widget));
}
// Slots 1 and 4 follow 156 + slot, and slots 7 and 12 follow 135 + slot. Slots 5 and 6 are crossed
// (162 and 161), so one formula for 1 to 6 would be wrong.
INSTANTIATE_TEST_SUITE_P(Slots, TradeSlotTest,
                         ::testing::Values(SlotCase{1, 157}, SlotCase{4, 160}, SlotCase{5, 162}, SlotCase{6, 161},
                                           SlotCase{7, 142}, SlotCase{12, 147}, SlotCase{0, 0}, SlotCase{13, 0},
                                           SlotCase{255, 0}));

TEST_F(ChatInterfaceTest, UnknownTradeItemShowsNothingAndAnOpenWindowIsNotReopened) {
  f.host.openViews.insert(ItemView::kTrade);
  f.Deliver(0x601D, PayloadBuilder(6).Put<uint32_t>(0, 99).Put<uint8_t>(4, 1).Bytes());
  EXPECT_TRUE(f.host.Calls().empty()) << Joined(f.host.Calls());
}

// Side 0 uses widgets 154 and 155, side 1 uses 150 and 151, and side 2 is ignored. The amount is
// above the signed 32-bit range, so it must be printed as unsigned, and a flag of 7 is passed on
// as 1.
TEST_F(ChatInterfaceTest, GoldAndAgreementBySide) {
  f.host.openViews.insert(ItemView::kTrade);
  for (uint8_t side : {0, 1, 2}) {
    f.Deliver(0x601E, PayloadBuilder(5).Put<uint32_t>(0, 4000000000u).Put<uint8_t>(4, side).Bytes());
    f.Deliver(0x601F, PayloadBuilder(2).Put<uint8_t>(0, 7).Put<uint8_t>(1, side).Bytes());
  }
  EXPECT_EQ(Joined(f.host.Calls()),
            "TextA 154 4000000000|Flash 154 1 5000 0|Check 155 1|Flash 155 1 5000 0|"
            "TextA 150 4000000000|Flash 150 1 5000 0|Check 151 1|Flash 151 1 5000 0");
}

// Just the first byte decides: 5 opens, and 0 closes despite the bytes after it. The second
// argument is 1 here, but 0 when an arriving item opens the window.
TEST_F(ChatInterfaceTest, ToggleOpensWithClearingOrCloses) {
  f.Deliver(0x601C, {5});
  f.Deliver(0x601C, {0, 1, 2});
  EXPECT_EQ(Joined(f.host.Calls()), "OpenTradeWindow 1 1|OpenTradeWindow 0 1");
}

// The trade window messages carry no length check: a field past a short message reads 0, and
// nothing is logged as corrupt.
struct ShortTradeCase {
  const char* name;
  uint16_t id;
  std::vector<uint8_t> payload;
  const char* calls;
};
class ShortTradeTest : public ::testing::WithParamInterface<ShortTradeCase>, public ChatInterfaceTest {};
TEST_P(ShortTradeTest, ShortTradeAndStoreMessagesReadZeroPastTheirLength) {
  const ShortTradeCase& c = GetParam();
  f.host.recvLog = 2;
  f.host.openViews.insert(ItemView::kTrade);
  f.host.itemParams[0][0x00050001] = {44, 0};
  f.Deliver(c.id, c.payload);
  EXPECT_EQ(Joined(f.host.Calls()), c.calls);
  // The streamed front() is evaluated only when the check fails, so it is not called on an empty
  // log.
  EXPECT_TRUE(f.host.engineLog.empty()) << f.host.engineLog.front();
}
// A missing side byte reads 0 and so selects side 0, as in 75 landing in widget 154. An empty item
// message reads id 0, which has no item entry, so nothing is shown.
INSTANTIATE_TEST_SUITE_P(
    Messages, ShortTradeTest,
    ::testing::Values(ShortTradeCase{"EmptyToggleCloses", 0x601C, {}, "OpenTradeWindow 0 1"},
                      ShortTradeCase{"ItemWithoutCountShowsFrame0", 0x601D,
                                     PayloadBuilder(5).Put<uint32_t>(0, 0x00050001).Put<uint8_t>(4, 1).Bytes(),
                                     "Picture 157 44|Frame 157 0|Description 157 327681|Flash 157 1 5000 0"},
                      ShortTradeCase{"EmptyItemIsNoItem", 0x601D, {}, ""},
                      ShortTradeCase{"GoldWithoutSideIsOwn", 0x601E, PayloadBuilder(4).Put<uint32_t>(0, 75).Bytes(),
                                     "TextA 154 75|Flash 154 1 5000 0"},
                      ShortTradeCase{"FlagWithoutSideIsOwn", 0x601F, {1}, "Check 155 1|Flash 155 1 5000 0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChatInterfaceTest, CameraOrbitZoomAndStop) {
  // A reference to the live state, so each check below sees the latest delivery. Orbit turns 90
  // degrees into 1.5707963 radians and starts from 0; zoom keeps its step as sent and starts from
  // the current distance.
  const CameraCommand& cam = f.host.items.camera;
  f.Deliver(0x6020, PayloadBuilder(8).Put<uint8_t>(0, 1).Put<float>(4, 90.0f).Bytes());
  EXPECT_EQ(cam.active, 1u);
  EXPECT_EQ(cam.mode, 1u);
  EXPECT_FLOAT_EQ(cam.step, 1.5707963f);
  EXPECT_EQ(cam.accumulated, 0.0f);
  f.host.items.camera.bounced = 1;
  f.Deliver(0x6020, PayloadBuilder(8).Put<uint8_t>(0, 2).Put<float>(4, -2.5f).Bytes());
  EXPECT_EQ(cam.mode, 2u);
  EXPECT_EQ(cam.step, -2.5f);
  EXPECT_EQ(cam.accumulated, 321.0f);
  EXPECT_EQ(cam.distance, 321.0f);
  EXPECT_EQ(cam.bounced, 0u);
  // Mode 7 is unknown and must leave the running zoom untouched.
  f.Deliver(0x6020, PayloadBuilder(8).Put<uint8_t>(0, 7).Put<float>(4, 1.0f).Bytes());
  EXPECT_EQ(cam.mode, 2u);
  EXPECT_TRUE(f.host.Calls().empty());
  f.host.items.camera.bounced = 1;
  // A stop carries no step: any value is accepted.
  f.Deliver(0x6020, PayloadBuilder(8).Put<uint8_t>(0, 0).Put<float>(4, NAN).Bytes());
  EXPECT_EQ(cam.active, 0u);
  EXPECT_EQ(cam.bounced, 0u);
  EXPECT_EQ(Joined(f.host.Calls()), "StopFreeLook");
}

}  // namespace
}  // namespace hx::test
