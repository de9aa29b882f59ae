// World texts and effects, offers and the guard range; the bad-input table of their messages.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "client/data/GameEventQueue.h"
#include "tests/client/protocol/ProtocolKit.h"

namespace hx::test {
namespace {

// Each test builds a raw message payload, delivers it to the protocol through a fixture and
// compares what the recording host or the send capture saw with literal text. Host calls are
// joined with "|" in the order made, so the expected strings check order as well as content, and
// T9:1,2 in them is text 9 with the arguments 1 and 2. Settings on the fake host, such as an
// unknown text, a missing name or a distance, must be in place before the message is delivered.
// The offer tests go one step further: the message fills a dialog, and answering that dialog
// yields the reply that is compared.
std::vector<uint8_t> StringMsg(uint16_t textId, uint32_t a, uint32_t b, uint8_t type) {
  return PayloadBuilder(16).Put(0, textId).Put(4, a).Put(8, b).Put(12, type).Bytes();
}


// ---- Text types ----

struct TypeCase {
  uint16_t id;
  uint8_t type;
  const char* calls;
};

// The same type can reach different places depending on the id. Type 0 under 0x8005 is a System
// line only, while under 0x8051 it is announced too. Types 240 and 255 open the reader and write
// no System line. A type without a meaning (9 or 77) is still shown, in white, after a Debug line.
const TypeCase kTypes[] = {
    {0x8005, 0, "System T9:1,2 0xFFFF00FF"},
    {0x8005, 1, "System T9:1,2 0xFF00FF00"},
    {0x8005, 2, "System T9:1,2 0xFFFFFF00"},
    {0x8005, 4, "System T9:1,2 0xFFFF8000"},
    {0x8005, 5, "System T9:1,2 0xFFFFFFE6|Announce T9:1,2 0xFFFFFFE6"},
    {0x8005, 6, "Info [T9:1,2] 0xFFFFFFE6 0 0|ShowInfoReader 0|System T9:1,2 0xFFFFFFE6|Announce T9:1,2 0xFFFFFFE6"},
    {0x8005, 7, "System T9:1,2 0xFFFFE6E6|Announce T9:1,2 0xFFFFE6E6"},
    {0x8005, 240, "Info [T9:1,2] 0xFFFFFF00 0 0|ShowInfoReader 0"},
    {0x8005, 9, "Debug Invalid string type!\n|System T9:1,2 0xFFFFFFFF"},
    {0x8051, 0, "System T9:1,2 0xFFFF00FF|Announce T9:1,2 0xFFFF00FF"},
    {0x8051, 255, "Info [T9:1,2] 0xFFFFFF00 0 0|ShowInfoReader 0|Announce T9:1,2 0xFFFFFF00"},
    {0x8023, 0, "SetTextBuffer [ab]|System T9:1,2 0xFFFF00FF"},
    {0x8023, 5, "SetTextBuffer [ab]|System T9:1,2 0xFFFFFFE6|Announce T9:1,2 0xFFFFFFE6"},
    {0x8050, 1, "SetTextBuffer [ab]|System T9:1,2 0xFF00FF00|Announce T9:1,2 0xFF00FF00"},
    {0x8050, 77, "SetTextBuffer [ab]|Debug Invalid string type!\n|System T9:1,2 0xFFFFFFFF|Announce T9:1,2 0xFFFFFFFF"},
};

class TextTypeTest : public ::testing::TestWithParam<TypeCase> {};

TEST_P(TextTypeTest, TypeChoosesColourAndDestinations) {
  const TypeCase& c = GetParam();
  ProtocolFixture f;
  if (c.id == 0x8005 || c.id == 0x8051) {
    f.Deliver(c.id, StringMsg(9, 1, 2, c.type));
  } else {
    // These ids put a 20-unit text buffer first. It takes bytes 0 to 39, so the text id moves to
    // 40, the arguments to 44 and 48 and the type to 52. Only two units are set here, and the host
    // must receive exactly [ab].
    f.Deliver(c.id, PayloadBuilder(56).Put(0, u'a').Put(2, u'b').Put<uint16_t>(40, 9).Put(44, 1u).Put(48, 2u).Put(52, c.type).Bytes());
  }
  EXPECT_EQ(Joined(f.host.Calls()), c.calls);
}
INSTANTIATE_TEST_SUITE_P(Types, TextTypeTest, ::testing::ValuesIn(kTypes));

TEST(BufferString, UnterminatedBufferStopsAtTwentyUnits) {
  ProtocolFixture f;
  PayloadBuilder b(56);
  // Twenty letters fill bytes 0 to 39 completely and leave no terminator. The next two bytes are
  // the text id 9, so a read that ran on past the buffer would add a character after the t.
  for (int i = 0; i < 20; ++i) b.Put(2 * i, static_cast<char16_t>(u'a' + i));
  b.Put<uint16_t>(40, 9).Put<uint8_t>(52, 0);
  f.Deliver(0x8023, b.Bytes());
  ASSERT_FALSE(f.host.Calls().empty());
  EXPECT_EQ(f.host.Calls()[0], "SetTextBuffer [abcdefghijklmnopqrst]");
}

TEST(VarString, ArgumentCountComesFromTheId) {
  ProtocolFixture f;
  f.Deliver(0x8010, PayloadBuilder(20).Put<uint16_t>(0, 4).Put(4, 1u).Put(8, 2u).Put(12, 3u).Put<uint8_t>(16, 0).Bytes());
  // Three arguments put the type at byte 16, so a 16-byte message ends just before it. The
  // expected string has no entry for this delivery: it is dropped, not shown with fewer arguments.
  f.Deliver(0x8010, PayloadBuilder(16).Put<uint16_t>(0, 4).Bytes());
  // This id carries no arguments, so the type follows the text id directly at byte 2 and the text
  // prints as plain T5.
  f.Deliver(0x800D, PayloadBuilder(4).Put<uint16_t>(0, 5).Put<uint8_t>(2, 1).Bytes());
  EXPECT_EQ(Joined(f.host.Calls()), "System T4:1,2,3 0xFFFF00FF|System T5 0xFF00FF00");
}

TEST(VarString, QuestTitleLeadsTheReaderText) {
  ProtocolFixture f;
  // With a quest pending, a reader text is preceded by the quest's title and a blank line, and the
  // pending quest is cleared before the text itself is added. The reader then opens with 1, where
  // the type 240 row of the table above gives 0.
  f.host.questPending = true;
  f.host.questTitle = 70;
  f.host.questKind = 2;
  f.Deliver(0x800E, PayloadBuilder(12).Put<uint16_t>(0, 4).Put(4, 6u).Put<uint8_t>(8, 241).Bytes());
  EXPECT_EQ(Joined(f.host.Calls()),
            "Info [T70] 0xFF00FF00 0 0|Info [  ] 0xFFFFFFFF 0 0|ClearPendingQuest|Info [T4:6] 0xFFFFFF00 0 0|"
            "ShowInfoReader 1");
}

TEST(MultiStr, ThreeAndTenTexts) {
  ProtocolFixture f;
  // Three ids at 0, 2 and 4 share the one type at byte 6. Type 5 announces each text straight
  // after its reader line. The last number of an Info call is 1 for the first line only.
  f.Deliver(0x8032, PayloadBuilder(8).Put<uint16_t>(0, 1).Put<uint16_t>(2, 2).Put<uint16_t>(4, 3).Put<uint8_t>(6, 5).Bytes());
  EXPECT_EQ(Joined(f.host.Calls()),
            "Info [T1] 0xFFFFFFE6 0 1|Announce T1 0xFFFFFFE6|Info [T2] 0xFFFFFFE6 0 0|Announce T2 0xFFFFFFE6|"
            "Info [T3] 0xFFFFFFE6 0 0|Announce T3 0xFFFFFFE6|ScrollInfoToFirstLine|ShowInfoReader 1");
  f.host.ClearCalls();
  PayloadBuilder b(22);
  for (uint16_t i = 0; i < 10; ++i) b.Put<uint16_t>(2 * i, static_cast<uint16_t>(100 + i));
  // Ten ids fill bytes 0 to 19, which puts the type at 20. The twelve calls are ten lines, then
  // the scroll and the opening of the reader, so type 200 gives white lines with neither an
  // announcement nor a Debug line.
  b.Put<uint8_t>(20, 200);
  f.Deliver(0x8039, b.Bytes());
  ASSERT_EQ(f.host.Calls().size(), 12u);
  EXPECT_EQ(f.host.Calls()[0], "Info [T100] 0xFFFFFFFF 0 1");
  EXPECT_EQ(f.host.Calls()[9], "Info [T109] 0xFFFFFFFF 0 0");
}

// Ids the string table lacks show nothing; when none of the texts is known the reader is not
// opened (an empty reader window over the world).
struct MultiStrUnknownCase {
  std::set<uint32_t> unknown;
  const char* calls;
};
// In the second row text 1 is unknown, and the closing 1 moves to T2: it marks the first line
// shown, not the first id in the message. In the first row even the scroll call is left out.
const MultiStrUnknownCase kMultiStrUnknown[] = {
    {{1, 2, 3}, ""},
    {{1, 3}, "Info [T2] 0xFFFFFF00 0 1|ScrollInfoToFirstLine|ShowInfoReader 1"},
    {{}, "Info [T1] 0xFFFFFF00 0 1|Info [T2] 0xFFFFFF00 0 0|Info [T3] 0xFFFFFF00 0 0|ScrollInfoToFirstLine|"
         "ShowInfoReader 1"},
};
class MultiStrUnknownTest : public ::testing::TestWithParam<MultiStrUnknownCase> {};
TEST_P(MultiStrUnknownTest, ReaderOpensOnlyWithAKnownText) {
  ProtocolFixture f;
  f.host.unknownTexts = GetParam().unknown;
  f.Deliver(0x8032, PayloadBuilder(8).Put<uint16_t>(0, 1).Put<uint16_t>(2, 2).Put<uint16_t>(4, 3).Put<uint8_t>(6, 2).Bytes());
  EXPECT_EQ(Joined(f.host.Calls()), GetParam().calls);
}
INSTANTIATE_TEST_SUITE_P(Ids, MultiStrUnknownTest, ::testing::ValuesIn(kMultiStrUnknown));

// Builds a dialogue of at most 10 lines and 9 answers; the arrays lie back to back, so more would
// overwrite the next one. Line ids start at 8 (8 + 10 * 2 = 28), their arguments at 28 and 68 (68
// + 10 * 4 = 108), answer ids at 108 and a second number per answer at 126 (126 + 9 * 2 = 144).
std::vector<uint8_t> Npc(bool full, int lines, int answers) {
  PayloadBuilder b(full ? 216 : 144);
  b.Put(0, 40u).Put(4, 3u);
  for (int i = 0; i < lines; ++i) b.Put<uint16_t>(8 + 2 * i, static_cast<uint16_t>(10 + i)).Put(28 + 4 * i, 1u).Put(68 + 4 * i, 2u);
  for (int i = 0; i < answers; ++i) {
    b.Put<uint16_t>(108 + 2 * i, static_cast<uint16_t>(20 + i)).Put<uint16_t>(126 + 2 * i, static_cast<uint16_t>(30 + i));
    // The answers' arguments exist only in the long form: two arrays of nine from 144 and 180,
    // ending at 216. The short form stops at 144, so writing them there would run past its end.
    if (full) b.Put(144 + 4 * i, 5u).Put(180 + 4 * i, 6u);
  }
  return b.Bytes();
}

TEST(NpcMessage, ShortFormAnswersWithoutArguments) {
  ProtocolFixture f;
  // The answer prints as "- T20" with no arguments, followed by 30, the number stored for it at
  // byte 126. Blank lines separate the text from the answers and close the list.
  f.Deliver(0x8006, Npc(false, 1, 1));
  EXPECT_EQ(Joined(f.host.Calls()),
            "BeginNpcDialog 3|Info [T10:1,2] 0xFFFFFF00 0 0|Info [  ] 0xFFFFFF00 0 0|"
            "Info [- T20] 0xFF80BFFF 30 0|Info [  ] 0xFFFFFFFF 0 0|ScrollInfoToFirstLine|ShowInfoReader 0");
}

TEST(NpcMessage, LongFormFullListsStopAtTenAndNine) {
  ProtocolFixture f;
  f.host.npcShowing = true;
  f.host.infoOpen = true;
  f.Deliver(0x8006, Npc(true, 10, 9));
  const auto& calls = f.host.Calls();
  // One BeginNpcDialog, ten lines, a blank, nine answers, a blank, then the scroll and the opening
  // of the reader: 24 calls. The first answer is therefore at index 12 and the ninth at index 20.
  ASSERT_EQ(calls.size(), 1u + 10 + 1 + 9 + 1 + 2);
  EXPECT_EQ(calls[1], "Info [T10:1,2] 0xFFFFFF00 0 1");  // first line carries the showing flag
  EXPECT_EQ(calls[2], "Info [T11:1,2] 0xFFFFFF00 0 0");
  EXPECT_EQ(calls[12], "Info [- T20:5,6] 0xFF80BFFF 30 0");
  EXPECT_EQ(calls[20], "Info [- T28:5,6] 0xFF80BFFF 38 0");
}

TEST(NpcMessage, HeldDialogueShownOnceAfterTheNameArrives) {
  ProtocolFixture f;
  // A non-zero expand status together with a missing id stands for a text that names a player not
  // yet known. The whole dialogue is held: the host sees no call at all, not even BeginNpcDialog,
  // and a single request goes out although five texts are waiting.
  f.host.expandStatus = 17;
  f.host.expandMissingId = 0x40000009;
  f.Deliver(0x8006, Npc(true, 3, 2));
  EXPECT_TRUE(f.host.Calls().empty());
  ASSERT_EQ(f.Sent().size(), 1u);
  f.host.expandStatus = 0;
  f.protocol.ReplayHeldMessages(0x40000009, 1);
  const auto& calls = f.host.Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "Info [T10:1,2] 0xFFFFFF00 0 0"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "BeginNpcDialog 3"), 1);
  // The total, 10 calls, rules out a repeat of any line that the two counts above do not look for.
  EXPECT_EQ(calls.size(), 1u + 3 + 1 + 2 + 1 + 2);
}

TEST(Effects, PositionConstantEffectsAndShowVfx) {
  ProtocolFixture f;
  f.Deliver(0x8001, PayloadBuilder(20).Put(0, 12u).Put(4, 0u).Put(8, 1.5f).Put(12, 2.0f).Put(16, -3.0f).Bytes());
  // The value is a set of bits, and each accepted bit n plays effect 340 + n: 0x21 has bits 0 and
  // 5 and gives 340 and 345. Bits 6 and 31 are set as well and must play nothing.
  f.Deliver(0x8024, PayloadBuilder(8).Put(0, 4u).Put(4, 0x21u | 0x40u | 0x80000000u).Bytes());
  f.Deliver(0x8020, PayloadBuilder(12).Put(0, 4u).Put(4, 5u).Put<uint16_t>(8, 6).Bytes());
  f.Deliver(0x8007, {3});
  f.Deliver(0x8008, PayloadBuilder(8).Put(0, 13.5f).Put(4, 6.0f).Bytes());
  // Switched off only now, so the first 0x8001 shows its effect and this last one must add nothing
  // after SetGameTime.
  f.data.m_Config.showVFX = 0;
  f.Deliver(0x8001, PayloadBuilder(20).Put(0, 12u).Bytes());
  EXPECT_EQ(Joined(f.host.Calls()),
            "ShowEffect 12 0 1.5 2.0 -3.0|ShowConstEffect 4 340|ShowConstEffect 4 345|PlayEmote 4 6 5|ShowGenericEmote 6 4 5|SetWeather 3|"
            "SetGameTime 13.50 6.00");
}

// ---- Offers ----

TEST(Offers, ResuscitationAcceptedSendsItsOffer) {
  OfferFixture f;
  f.Deliver(0x9012, PayloadBuilder(4).Put(0, 7u).Bytes());
  EXPECT_EQ(Joined(f.host.Calls()), "ShowConfirmBox 608 7");
  EXPECT_EQ(f.host.dialog.m_OfferPosition[0], 1.0f);
  EXPECT_EQ(f.Answer(true), "9013 07000000 class 7");
}

TEST(Offers, DoubleAcceptPostsOnceUntilTheNextOffer) {
  OfferFixture f;
  f.Deliver(0x9012, PayloadBuilder(4).Put(0, 7u).Bytes());
  // The first answer closes the offer, so the second Accept and the Decline post nothing.
  // Delivering another offer opens the dialog again, and its Decline is the second post.
  f.host.dialog.Accept();
  f.host.dialog.Accept();
  f.host.dialog.Decline();
  EXPECT_EQ(f.queue.Count(), 1u);
  f.Deliver(0x9012, PayloadBuilder(4).Put(0, 8u).Bytes());
  f.host.dialog.Decline();
  EXPECT_EQ(f.queue.Count(), 2u);
}

TEST(Offers, TeamChallengeDeclinedCarriesItsKind) {
  OfferFixture f;
  // The second number, 1, is the character being asked. The reply repeats the first two numbers
  // and widens the kind byte 2 to four bytes; the relation id 44 stays in the dialog and is not
  // sent back.
  f.Deliver(0x502F, PayloadBuilder(16).Put(0, 9u).Put(4, 1u).Put(8, 44u).Put<uint8_t>(12, 2).Bytes());
  EXPECT_EQ(Joined(f.host.Calls()), "ShowConfirmBox 1958 9 2530|ShowTeamChallengeButton");
  EXPECT_EQ(f.host.dialog.m_bTeamChallenge, 1u);
  EXPECT_EQ(f.host.dialog.m_dwRelationId, 44u);
  EXPECT_EQ(f.Answer(false), "5031 09000000010000000200000000000000 class 7");
}

TEST(Offers, DuelForAnotherCharacterShowsNothing) {
  OfferFixture f;
  f.Deliver(0x9012, PayloadBuilder(4).Put(0, 7u).Bytes());
  f.host.ClearCalls();
  // The target at byte 4 is 2, while the accepted challenges in these tests carry 1. The refusal
  // must come before the dialog is touched, or the answer to the earlier offer would be lost.
  f.Deliver(0x500A, PayloadBuilder(16).Put(0, 9u).Put(4, 2u).Put(8, 44u).Bytes());
  EXPECT_EQ(Joined(f.host.Calls()), "Debug Wrong target ID - not offering to me!!!\n");
  EXPECT_EQ(f.Answer(true), "9013 07000000 class 7");  // the pending offer stays
}

TEST(Offers, DuelAndGuardOffersPrepareBothAnswers) {
  OfferFixture f;
  f.Deliver(0x500A, PayloadBuilder(16).Put(0, 9u).Put(4, 1u).Put(8, 44u).Bytes());
  EXPECT_EQ(f.Answer(true), "500B 09000000010000000000000000000000 class 7");
  // The box receives the fields in payload order, the 16-bit ones included. The refusal sends back
  // only the first number and the own character, eight bytes in all.
  f.Deliver(0x901A, PayloadBuilder(16).Put(0, 9u).Put<uint16_t>(4, 10).Put<uint16_t>(6, 2).Put(8, 5u).Put<uint16_t>(12, 11).Put<uint16_t>(14, 3).Bytes());
  EXPECT_EQ(f.host.Calls().back(), "ShowConfirmBox 2500 9 10 2 5 11 3");
  EXPECT_EQ(f.Answer(false), "901D 0900000001000000 class 7");
}

TEST(Offers, SetResponseRefusesMoreThan1024Bytes) {
  CHXO_DialogResponse r;
  std::vector<uint8_t> big(1025, 1);
  // The limit is inclusive: 1025 bytes are refused and 1024 accepted. Slot 2 is refused even with
  // a small payload, as only 0 and 1 exist. The refused call must leave slot 0 empty, which the
  // GetResponse below checks.
  EXPECT_FALSE(r.SetResponse(0, 0x9013, 1025, big.data()));
  EXPECT_TRUE(r.SetResponse(1, 0x9014, 1024, big.data()));
  EXPECT_FALSE(r.SetResponse(2, 0x9014, 4, big.data()));
  MsgHeader h;
  EXPECT_EQ(r.GetResponse(0, h), 0);
  EXPECT_EQ(r.GetResponse(1, h), 1);
  EXPECT_EQ(h.length, 1024);
  r.Accept();  // without a queue: nothing, and still open
  EXPECT_FALSE(r.Answered());
}

struct GuardCase {
  uint32_t character, range;
  float distanceSquared;
  bool hasModel;
  const char* call;
};
// Range 10 is compared as 100 with the squared distance: 81 is inside, 121 outside. Without a
// distance the state is 0 however near the number says. 70000 squared is 4900000000, above the
// 32-bit limit; wrapped it would be 605032704 and put 1.0e9 outside. As a float it prints as
// 4899999744. Character 0 clears everything.
const GuardCase kGuard[] = {
    {4, 10, 81.0f, true, "SetGuardState 4 100 1"},
    {4, 10, 121.0f, true, "SetGuardState 4 100 0"},
    {4, 10, 1.0f, false, "SetGuardState 4 100 0"},
    {4, 70000, 1.0e9f, true, "SetGuardState 4 4899999744 1"},
    {0, 10, 1.0f, true, "SetGuardState 0 0 0"},
};
class GuardRangeTest : public ::testing::TestWithParam<GuardCase> {};
TEST_P(GuardRangeTest, SquaredRangeInFloatingPoint) {
  const GuardCase& c = GetParam();
  ProtocolFixture f;
  f.host.distanceSquared = c.distanceSquared;
  f.host.hasDistance = c.hasModel;
  f.Deliver(0x901B, PayloadBuilder(8).Put(0, c.character).Put(4, c.range).Bytes());
  EXPECT_EQ(Joined(f.host.Calls()), c.call);
}
INSTANTIATE_TEST_SUITE_P(Ranges, GuardRangeTest, ::testing::ValuesIn(kGuard));

// A string naming a player whose name is missing is not shown; each copy asks for the name, and
// the name's arrival shows every copy once, oldest first.
TEST(StringHeld, ShownOnceAfterTheNameArrives) {
  ProtocolFixture f;
  constexpr uint32_t kPlayer = 0x40000007;
  // Keeps only the System lines, so other calls that the name's arrival may cause do not disturb
  // the comparison.
  const auto shown = [&f] {
    std::vector<std::string> lines;
    for (const std::string& call : f.host.Calls())
      if (call.rfind("System ", 0) == 0) lines.push_back(call);
    return Joined(lines);
  };
  f.host.expandStatus = 17;
  f.host.expandMissingId = kPlayer;
  f.Deliver(0x8005, StringMsg(9, 1, 2, 0));
  f.Deliver(0x8005, StringMsg(10, 3, 4, 1));
  EXPECT_EQ(shown(), "");
  // Two held strings lack the same name, and each sends its own request; they are not merged. The
  // payload is the player id in little-endian order, 0x40000007 as 07000040.
  ASSERT_EQ(f.Sent().size(), 2u);
  for (const SentMessage& sent : f.Sent()) {
    EXPECT_EQ(sent.id, 0xC060);
    EXPECT_EQ(Hex(sent.payload), "07000040");
  }
  EXPECT_EQ(f.protocol.WaitList().Count(), 2u);
  // The name is known from now on.
  f.host.expandStatus = 0;
  f.host.ClearCalls();
  const std::vector<uint8_t> name = PayloadBuilder(44).Put<uint32_t>(0, kPlayer).Put<char16_t>(4, u'Z').Bytes();
  f.Deliver(0xD005, name);
  EXPECT_EQ(shown(), "System T9:1,2 0xFFFF00FF|System T10:3,4 0xFF00FF00");
  EXPECT_EQ(f.protocol.WaitList().Count(), 0u);
  f.host.ClearCalls();
  // The first arrival emptied the wait list, so the same name again shows nothing and asks for
  // nothing.
  f.Deliver(0xD005, name);
  EXPECT_EQ(shown(), "");
  EXPECT_EQ(f.Sent().size(), 2u);
}

}  // namespace
}  // namespace hx::test
