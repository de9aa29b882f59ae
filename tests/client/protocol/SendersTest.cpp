// Golden bytes of the request senders, their preconditions and side effects.
#include <gtest/gtest.h>

#include <functional>

#include "client/protocol/GameRequests.h"
#include "tests/client/protocol/ProtocolKit.h"

namespace hx::test {
namespace {

// Checks what each request sender puts on the network and what it does on the way. The table
// kCases covers the plain senders: a row holds a call and the id, packet class, payload bytes and
// log line expected from it, with own character and target set beforehand. The tests after it
// cover what one call cannot show: throttles driven by the fixture's clock, refused requests,
// clamped texts, and side effects on the host or the protocol's fields. Each test builds its own
// fixture, so no throttle or selection carries over.
struct SendCase {
  const char* name;
  // Takes the protocol by reference, so the row can be built before any fixture exists; the test
  // supplies its own protocol later.
  std::function<int(CHXO_GameProtocol&)> call;
  // Can depend on the argument: quit 1 expects 0xA023 and quit 0 expects 0xA024, while skills 3
  // and 8 expect 0x9001 and 0x9002.
  uint16_t id;
  int packetClass;
  // Lowercase, two digits per byte, lowest byte of a number first: Whois with 0xDEAD expects
  // adde0000. Some rows pass a number wider than a byte to show that only its low byte is sent:
  // Duel turns 0x1FF into ff000000 and TradeAgree turns 0x101 into 01000000.
  const char* payload;  // hex
  const char* log;      // "" none
};

// Own character 0x11, target 0x22 for every row.
const SendCase kCases[] = {
    {"Target", [](auto& p) { return p.SendTargetRequest(5); }, 0x1000, 3, "000000001100000005000000",
     "CLIENT:: Sent request to target entity, ID=5\n"},
    {"TargetData", [](auto& p) { return p.SendTargetDataRequest(0); }, 0xC00E, 5, "22000000",
     "CLIENT:: Sent request for target data, ID=34\n"},
    {"Attack", [](auto& p) { return p.SendAttackRequest(7); }, 0x5000, 3, "010000001100000022000000",
     "CLIENT:: Sent request to attack target, ID=34\n"},
    {"AttackMode", [](auto& p) { return p.SendAttackMode(2); }, 0x5001, 3, "02",
     "CLIENT:: Sent request to set attack mode, MODE=2\n"},
    {"Quit", [](auto& p) { return p.SendQuitRequest(1); }, 0xA023, 3, "", ""},
    {"QuitCancel", [](auto& p) { return p.SendQuitRequest(0); }, 0xA024, 3, "", ""},
    {"LoadProgress", [](auto& p) { return p.SendLoadProgress(50); }, 0xA027, 1, "32", ""},
    {"BugReport", [](auto& p) { return p.SendBugReport(0xAB, 0xCD); }, 0xC052, 7, "ab000000cd000000",
     "CLIENT:: Sending bug report, SESSIONID= 000000AB 000000CD\n"},
    {"ChainSlot", [](auto& p) { return p.SendChainPowerSlot(1, 2); }, 0x502C, 7, "0100000002000000",
     "CLIENT:: Sending request to click chain power slot, SLOT=1 POWER=2\n"},
    {"ChainPower", [](auto& p) { return p.SendActivateChainPower(0, 9); }, 0x502B, 3, "2200000009000000",
     "CLIENT:: Sending request to activate chain power, TARGET=34 ID=9\n"},
    {"ChainList", [](auto& p) { return p.SendChainPowersRequest(); }, 0xC05D, 3, "",
     "CLIENT:: Sending request for chain powers"},
    {"Duel", [](auto& p) { return p.SendDuelChallenge(0x1FF); }, 0x500A, 7, "1100000022000000ff00000000000000",
     "CLIENT:: Sent duel challenge, TARGET=34\n"},
    {"Emote", [](auto& p) { return p.SendEmote(3); }, 0xC019, 7, "220000001c000000",
     "CLIENT:: Sent generic emote, CHAR_ID=28 TARGET=34\n"},
    {"Skill3", [](auto& p) { return p.SendActivateSkill(3, 8); }, 0x9001, 7, "08000000",
     "CLIENT:: Sent request to activate skill, SKILL=3 TARGET=8\n"},
    {"Skill8", [](auto& p) { return p.SendActivateSkill(8, 8); }, 0x9002, 7, "08000000",
     "CLIENT:: Sent request to activate skill, SKILL=8 TARGET=8\n"},
    {"Attribute2", [](auto& p) { return p.SendRaiseAttribute(0x102); }, 0x201C, 7, "",
     "CLIENT:: Sent request to +1 an attribute\n"},
    {"Resus", [](auto& p) { return p.SendResuscitate(0); }, 0x9004, 7, "22000000",
     "CLIENT:: Sent request skill resuscitate, TARGET_ID=34\n"},
    {"Repair", [](auto& p) { return p.SendRepair(4); }, 0x9016, 3, "04", "CLIENT:: Sent request to repair, SLOT=4\n"},
    {"Template", [](auto& p) { return p.SendTemplateFlag(9); }, 0x2020, 7, "01",
     "CLIENT:: Sent request to set template, FLAG=1\n"},
    {"SkillList", [](auto& p) { return p.SendSkillListRequest(0x102); }, 0xC00B, 7, "0201",
     "CLIENT:: Sent request for skill list, INDEX=258\n"},
    {"Item", [](auto& p) { return p.SendActivateItem(5, 6, 7); }, 0x7002, 3, "050000000600000007000000",
     "CLIENT:: Sent request to activate item, ITEM=5 LOC=7 TARGET=6\n"},
    {"Inventory", [](auto& p) { return p.SendInventoryOpen(1, 2, 0); }, 0x6004, 7, "010300",
     "CLIENT:: Sent open/close inventory, FLAG=1 GROUP=3 GETALL=0\n"},
    {"Trade", [](auto& p) { return p.SendTradeRequest(); }, 0x7007, 7, "1100000022000000",
     "CLIENT:: Sent trade request, TARGET=34\n"},
    {"TradeAgree", [](auto& p) { return p.SendTradeAgree(0x101); }, 0x700A, 7, "1100000001000000",
     "CLIENT:: Sent trade agree, CHAR=17 FLAG=1\n"},
    {"ClickSlot", [](auto& p) { return p.SendClickSlot(3, 4); }, 0x7048, 7, "0304",
     "CLIENT:: Sent request to click slot, LOC=3 FLAGS=4"},
    {"Upgrade", [](auto& p) { return p.SendClanUpgrade(1, 2, 3); }, 0x7052, 7, "020000000300000001000000",
     "CLIENT:: Sending request upgrade clan, ID=1 TYPE=2 LOC=3\n"},
    {"MailReq", [](auto& p) { return p.SendMailRequest(0x105); }, 0xA018, 7, "",
     "CLIENT:: Sent request for mail, REM=5\n"},
    {"CharName", [](auto& p) { return p.SendCharNameRequest(9); }, 0xC060, 3, "09000000",
     "CLIENT:: Sending request for char name, ID=9\n"},
    {"Whois", [](auto& p) { return p.SendWhois(0xDEAD); }, 0xC06A, 7, "adde0000", "CLIENT:: Sent whois, TARGET=57005\n"},
    {"Kick", [](auto& p) { return p.SendKickBrother(3, 1); }, 0xE020, 7, "0300000001000000",
     "CLIENT:: Sending kick brother, ID=3 TYPE=1\n"},
    {"SetRank", [](auto& p) { return p.SendClanSetRank(1, 2, 3); }, 0xE01A, 7, "0102000003000000",
     "CLIENT:: Sent clan set rank, TYPE=1 RANK=2 DATA=3\n"},
    {"PartyOffer", [](auto& p) { return p.SendPartyOffer(); }, 0xE000, 7, "11000000220000000000000000000000",
     "CLIENT:: Sent offer to join party, TARGET=34\n"},
    {"ClanInfo", [](auto& p) { return p.SendClanInfoRequest(7); }, 0xC061, 7, "0700",
     "CLIENT:: Sending request for clan info, ID=7\n"},
    {"Response3", [](auto& p) { return p.SendDialogResponse(3); }, 0xB002, 7, "00000000110000002200000003000000",
     "CLIENT:: Sent response message, RESPONSE=3 ENTITY=34 LABEL=0\n"},
};

class SenderTest : public ::testing::TestWithParam<SendCase> {};

TEST_P(SenderTest, SendsGoldenBytesAndLogLine) {
  ProtocolFixture f;
  // Several payloads start with this id, for example 11000000 in the Duel and Trade rows.
  f.data.m_dwOwnCharId = 0x11;
  // Also the fallback for a zero argument: SendTargetDataRequest(0), SendResuscitate(0) and
  // SendActivateChainPower(0, 9) all expect 22000000 and log it as 34.
  f.SetTarget(0x22);
  f.host.sendLog = 1;
  const SendCase& c = GetParam();
  c.call(f.protocol);
  // Stops the test here if nothing was sent, because the checks below index the first entry.
  ASSERT_EQ(f.Sent().size(), 1u);
  EXPECT_EQ(f.Sent()[0].id, c.id);
  EXPECT_EQ(f.Sent()[0].packetClass, c.packetClass);
  EXPECT_EQ(Hex(f.Sent()[0].payload), c.payload);
  // The length given with the message must match the bytes captured, so a wrong size fails even
  // when the content is right.
  EXPECT_EQ(f.Sent()[0].length, f.Sent()[0].payload.size());
  if (c.log[0] == '\0') {
    EXPECT_TRUE(f.host.console.empty());
  } else {
    ASSERT_FALSE(f.host.console.empty());
    // Only the first entry is compared; further lines from the same call would not fail the row.
    EXPECT_EQ(f.host.console[0], c.log);
  }
}
// The row's name becomes part of the test name, so it must be unique in the table and use only
// characters that GoogleTest accepts there, such as letters and digits.
INSTANTIATE_TEST_SUITE_P(Senders, SenderTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Senders, UnknownEntityThrottleAt2999And3000AndAcrossTheWrap) {
  ProtocolFixture f;
  CharacterRecord character{};
  EntityRecord object{};
  // 2048 ms before the counter wraps. After 2999 ms it reads 0x3B7, which is below the start, and
  // only unsigned subtraction still yields 2999.
  f.harness.Clock().Set(0xFFFFF800u);
  f.protocol.SendUnknownEntityRequest(1, 0, &character);
  f.protocol.SendUnknownEntityRequest(2, 0, &object);  // each record keeps its own tick
  f.harness.Clock().Advance(2999);
  // One millisecond short of the limit, so neither record may send again and the count stays at 2.
  f.protocol.SendUnknownEntityRequest(1, 0, &character);
  f.protocol.SendUnknownEntityRequest(2, 0, &object);
  EXPECT_EQ(f.Sent().size(), 2u);
  f.protocol.SendUnknownEntityRequest(3, 0, nullptr);  // without a record: always
  EXPECT_EQ(f.Sent().size(), 3u);
  f.harness.Clock().Advance(1);  // 3000 ms later, past the wrap
  // Accepted at exactly 3000 ms. The second argument is now 1 and shows up as the second word of
  // the payload.
  f.protocol.SendUnknownEntityRequest(1, 1, &character);
  ASSERT_EQ(f.Sent().size(), 4u);
  EXPECT_EQ(character.lastUnknownRequest, 0x3B8u);  // 0xFFFFF800 + 3000, wrapped
  EXPECT_EQ(Hex(f.Sent()[3].payload), "0100000001000000");
  EXPECT_EQ(f.Sent()[3].packetClass, 1);
}

struct JumpCase {
  float heading;
  uint32_t flags;
  // The heading in steps of two degrees. A full turn of 6.2831855 radians gives 180 and is not
  // folded to 0; -0.1 radians is about -5.7 degrees, becomes 354.3 after adding 360, and gives
  // 177.
  uint8_t headingByte;
  uint8_t type;
};
// The last column follows the flags: 0 gives type 1, and with bit 0x01 set the bits 0x02 and 0x04
// decide, so 0x01, 0x05, 0x07 and 0x03 give 3, 2, 4 and 5.
const JumpCase kJumps[] = {
    {6.2831855f, 0, 180, 1}, {-0.1f, 0x01, 177, 3}, {0.0f, 0x05, 0, 2}, {0.0f, 0x07, 0, 4}, {0.0f, 0x03, 0, 5},
};
class JumpTest : public ::testing::TestWithParam<JumpCase> {};
TEST_P(JumpTest, HeadingByteAndType) {
  ProtocolFixture f;
  // The pose is x, y, z and heading, so index 3 is the heading that the jump sends.
  f.host.pose[3] = GetParam().heading;
  f.protocol.SendJump(GetParam().flags);
  ASSERT_EQ(f.Sent().size(), 1u);
  EXPECT_EQ(f.Sent()[0].payload[20], GetParam().headingByte);
  EXPECT_EQ(f.Sent()[0].payload[21], 2);
  EXPECT_EQ(f.Sent()[0].payload[22], GetParam().type);
  EXPECT_EQ(f.Sent()[0].packetClass, 1);
}
INSTANTIATE_TEST_SUITE_P(Headings, JumpTest, ::testing::ValuesIn(kJumps));

TEST(Senders, SecondJumpWithinASecondSendsNothingAndKeepsTheThrottle) {
  ProtocolFixture f;
  f.harness.Clock().Advance(5000);
  f.protocol.SendJump(0);
  f.harness.Clock().Advance(999);
  f.protocol.SendJump(0);
  // Now 1000 ms after the first jump but 1 ms after the refused one. The third jump goes out only
  // if the refused call left the stored time alone; otherwise the count below would be 1.
  f.harness.Clock().Advance(1);
  f.protocol.SendJump(0);
  EXPECT_EQ(f.Sent().size(), 2u);
}

TEST(Senders, InvalidSkillLogsAndSendsNothing) {
  ProtocolFixture f;
  f.host.sendLog = 1;
  // Skill 5 has no message of its own, unlike 3 and 8 in the table. The call returns 0, and the
  // complaint is the second of two console lines.
  EXPECT_EQ(f.protocol.SendActivateSkill(5, 1), 0);
  EXPECT_TRUE(f.Sent().empty());
  ASSERT_EQ(f.host.console.size(), 2u);
  EXPECT_EQ(f.host.console[1], "CLIENT:: Invalid Skill ID detected\n");
}

TEST(Senders, ActionDuringQuit) {
  ProtocolFixture f;
  f.host.quitPending = true;
  f.protocol.SendAction(1);
  // Action 1 leaves a pending quit in place; action 2 is the one that calls it off.
  EXPECT_TRUE(f.host.quitPending);
  f.protocol.SendAction(2);
  // One message from action 1 and two from action 2: the action itself, then the same quit cancel
  // as in the QuitCancel row. The order matters, as the cancel must come after the action.
  ASSERT_EQ(f.Sent().size(), 3u);
  EXPECT_EQ(f.Sent()[1].id, 0x801F);
  EXPECT_EQ(f.Sent()[2].id, 0xA024);
  EXPECT_EQ(f.Sent()[2].packetClass, 3);
  EXPECT_EQ(f.host.Calls().back(), "ShowSystemText 612 0xFFFF00FF");
}

TEST(Senders, ChatClampsTo80UnitsAndMasksControlBytes) {
  ProtocolFixture f;
  f.host.sendLog = 1;
  std::u16string text(100, u'a');
  text[0] = u'\x07';
  f.protocol.SendChat(text.data(), 100, 8, 1, 2);
  ASSERT_EQ(f.Sent().size(), 1u);
  // 160 bytes for 80 units of text plus 20 bytes after them, the first of which is the type at
  // offset 160.
  EXPECT_EQ(f.Sent()[0].length, 180);
  EXPECT_EQ(f.Sent()[0].payload[158], 'a');  // the 80th unit, no terminator
  EXPECT_EQ(f.Sent()[0].payload[160], 8);
  EXPECT_EQ(f.host.console[0], "CLIENT:: Sent chat, LENGTH=80 TYPE=8 PARAM1=1 PARAM2=2\n");
  // The control character 0x07 is printed as a question mark. With the 78 letters that makes 79
  // characters, one fewer than the 80 units in the payload.
  EXPECT_EQ(f.host.console[1], "CLIENT:: Message:: ?" + std::string(78, 'a') + "\n");
}

TEST(Senders, CreateGuildCopiesAtMost20Units) {
  ProtocolFixture f;
  std::u16string name(30, u'g');
  f.protocol.SendCreateGuild(name.data(), 30);
  // 20 units of two bytes each; the other 10 units of the name are left out.
  ASSERT_EQ(f.Sent()[0].length, 40);
}

TEST(Senders, DialogResponseWords) {
  ProtocolFixture f;
  // Some words are handled locally: 0xF001 only shows a text and returns 0, and 0xF005 below drops
  // the stored offer.
  EXPECT_EQ(f.protocol.SendDialogResponse(0xF001), 0);
  EXPECT_EQ(f.host.Calls().back(), "ShowSystemText 1040 0xFFFF00FF");
  // Given a value first so that the reset to 0 can be seen.
  f.protocol.m_dwOfferCharId = 9;
  f.protocol.SendDialogResponse(0xF005);
  EXPECT_TRUE(f.Sent().empty());
  EXPECT_EQ(f.protocol.m_dwOfferCharId, 0u);
  f.protocol.SendDialogResponse(0x0003);  // no target: entity 0
  // A count of 1 also proves that the two earlier words sent nothing.
  ASSERT_EQ(f.Sent().size(), 1u);
  // Offset 8 holds the entity, as the Response3 row shows with 22000000 in that place.
  EXPECT_EQ(f.Sent()[0].payload[8], 0);
}

TEST(Senders, ChallengesWithoutTargetShowText1105) {
  ProtocolFixture f;
  f.protocol.SendDuelChallenge(1);
  f.protocol.SendTeamChallenge(1);
  EXPECT_TRUE(f.Sent().empty());
  // One text for each refused challenge.
  EXPECT_EQ(f.host.Calls().size(), 2u);
  EXPECT_EQ(f.host.Calls()[0], "ShowSystemText 1105 0xFFFF00FF");
}

TEST(Senders, PartyMemberUpdatesNeedTwoMembers) {
  ProtocolFixture f;
  f.host.party = {5};
  f.protocol.SendPartyMemberUpdateRequest();
  EXPECT_TRUE(f.Sent().empty());
  f.host.party = {5, 6};
  f.protocol.SendPartyMemberUpdateRequest();
  ASSERT_EQ(f.Sent().size(), 1u);
  EXPECT_EQ(f.Sent()[0].length, 44);
  // The member count sits behind the first 40 bytes and is followed by three more, which gives the
  // length of 44.
  EXPECT_EQ(f.Sent()[0].payload[40], 2);
  EXPECT_EQ(f.Sent()[0].packetClass, 5);
}

TEST(Senders, ListRequestsEmptyTheListAndShowTheirWindow) {
  ProtocolFixture f;
  f.protocol.SendFriendListRequest(0, 1);
  // The whole call list is compared, so the window must be shown with 0 first and then with 1, and
  // no other host call may come between.
  EXPECT_EQ(f.host.Calls(), (std::vector<std::string>{"ShowListWindow 1 0", "ShowListWindow 1 1"}));
}

TEST(Senders, EvaluateSelectedItemClearsTheSelection) {
  ProtocolFixture f;
  CHXO_ProtocolRequests requests(f.protocol);
  // Stored through the request wrapper but read by the protocol itself, so both share one
  // selection.
  requests.SelectItem(7, 3);
  // With 0 the selected item is used, and its two numbers 7 and 3 form the payload.
  f.protocol.SendEvaluate(0);
  ASSERT_EQ(f.Sent().size(), 1u);
  EXPECT_EQ(f.Sent()[0].id, 0x702A);
  EXPECT_EQ(Hex(f.Sent()[0].payload), "0700000003000000");
  // Cleared after sending, so the selection serves for one request.
  EXPECT_EQ(f.protocol.m_SelectedItem.itemId, 0u);
}

TEST(Senders, EchoBeepsThroughTheSink) {
  ProtocolFixture f;
  int beeps = 0;
  platform::SetBeepSink([&] { ++beeps; });
  f.protocol.SendEcho();
  // The sink outlives the test and holds a reference to the local counter, so it has to be removed
  // before the function ends; a later beep would otherwise write to a dead variable.
  platform::SetBeepSink(nullptr);
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(f.Sent()[0].id, 0xA00C);
}

}  // namespace
}  // namespace hx::test
