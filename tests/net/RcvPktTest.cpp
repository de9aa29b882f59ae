// Receive queue: class order, duplicates, message reading bounded by the real body length,
// datagram decoding and the zone information block.
#include "net/Lzo.h"
#include "net/RcvPkt.h"
#include "tests/net/TestClock.h"

#include "platform/sys/Sys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Packed(uint16_t id, std::initializer_list<uint8_t> data) {
  Bytes out{static_cast<uint8_t>(data.size()), static_cast<uint8_t>(data.size() >> 8), static_cast<uint8_t>(id),
            static_cast<uint8_t>(id >> 8)};
  for (uint8_t b : data) out.push_back(b);
  return out;
}

Bytes Cat(Bytes a, const Bytes& b) {
  for (uint8_t v : b) a.push_back(v);
  return a;
}

int Queue(CRcvPkt& q, uint8_t flags, uint8_t seq, const Bytes& body, uint32_t offset = 0) {
  RcvSlot* s = q.WriteSlot();
  if (s == nullptr) return -1;
  s->header = PacketHeader{PKT_DATA, seq, flags, 0};
  std::copy(body.begin(), body.end(), s->body);
  s->bodyLength = static_cast<uint32_t>(body.size());
  return q.QueuePacket(offset, platform::GetTickCount());
}

std::vector<uint16_t> DrainIds(CRcvPkt& q) {
  std::vector<uint16_t> ids;
  uint8_t buffer[kMaxMsgLength];
  MsgHeader h{0, 0, buffer};
  for (int guard = 0; guard < 10000; ++guard) {
    const int r = q.GetMessage(h);
    if (r == 0) {
      if (q.UsedCount() == 0) break;
      continue;
    }
    ids.push_back(h.id);
  }
  return ids;
}

TEST(RcvPktTest, ReadsClassThreeThenOneThenSevenThenFive) {
  CRcvPkt q;
  Queue(q, 5, 0, Packed(0x5, {}));
  Queue(q, 1, 0, Packed(0x1, {}));
  Queue(q, 7, 1, Packed(0x7, {}));
  Queue(q, 3, 2, Packed(0x3, {}));
  Queue(q, 1, 0, Packed(0x11, {}));
  EXPECT_EQ(DrainIds(q), (std::vector<uint16_t>{0x3, 0x1, 0x11, 0x7, 0x5}));
}

TEST(RcvPktTest, ReliableDuplicateIsNotQueuedButUnreliableAlwaysIs) {
  CRcvPkt q;
  EXPECT_EQ(Queue(q, 3, 9, Packed(1, {})), 0);
  EXPECT_EQ(Queue(q, 3, 9, Packed(1, {})), 1);
  EXPECT_EQ(Queue(q, 7, 9, Packed(1, {})), 1);
  EXPECT_EQ(Queue(q, 1, 9, Packed(2, {})), 0);
  EXPECT_EQ(Queue(q, 1, 9, Packed(2, {})), 0);
  EXPECT_EQ(DrainIds(q), (std::vector<uint16_t>{1, 2, 2}));
}

// Queues and reads reliable class-3 packets numbered from `first` on, `count` of them, each
// with a body unique to its place in the run; `skip` (when not 0) is a number the sender holds
// in flight and so passes over.
void QueueRun(CRcvPkt& q, int first, int count, uint16_t tag, int skip = 0) {
  uint8_t buffer[kMaxMsgLength];
  MsgHeader h{0, 0, buffer};
  for (int i = 0; i < count; ++i) {
    const int n = (first - 1 + i) % 255 + 1;
    if (n == skip) continue;
    ASSERT_EQ(Queue(q, 3, static_cast<uint8_t>(n), Packed(static_cast<uint16_t>(tag + i), {})), 0) << "number " << n;
    q.GetMessage(h);
  }
}

TEST(RcvPktTest, LateResendIsADuplicateHowEverFarTheNumbersMovedOn) {
  CRcvPkt q;
  QueueRun(q, 1, 200, 0x1000);
  EXPECT_EQ(Queue(q, 3, 70, Packed(0x1000 + 69, {})), 1);  // 131 packets later
  EXPECT_EQ(Queue(q, 3, 45, Packed(0x1000 + 44, {})), 1);  // 156 later
  EXPECT_EQ(Queue(q, 3, 38, Packed(0x1000 + 37, {})), 1);  // 163 later
  // The sender still holds 38 in flight and passes over it twice round; its resend comes last.
  QueueRun(q, 201, 600, 0x4000, 38);
  EXPECT_EQ(Queue(q, 3, 38, Packed(0x1000 + 37, {})), 1);
  EXPECT_EQ(DrainIds(q).size(), 0u);
}

// The record ages only as new numbers arrive: any number of copies leaves it standing.
TEST(RcvPktTest, CopiesDoNotAgeTheRecord) {
  CRcvPkt q;
  QueueRun(q, 1, 100, 0x1000);
  for (int round = 0; round < 6; ++round) {
    for (int n = 1; n <= 100; ++n) ASSERT_EQ(Queue(q, 3, static_cast<uint8_t>(n), Packed(static_cast<uint16_t>(0x1000 + n - 1), {})), 1);
  }
  EXPECT_EQ(Queue(q, 3, 5, Packed(0x1000 + 4, {})), 1);
  EXPECT_EQ(Queue(q, 3, 101, Packed(0x1000 + 100, {})), 0);
  EXPECT_EQ(DrainIds(q), (std::vector<uint16_t>{0x1000 + 100}));
}

TEST(RcvPktTest, ResendFromBeforeTheNumbersWrappedIsADuplicate) {
  CRcvPkt q;
  QueueRun(q, 100, 201, 0x2000);  // 100..255, then 1..45
  // 149 is "ahead" of 45 by serial arithmetic, but its contents tell the resend.
  EXPECT_EQ(Queue(q, 3, 149, Packed(0x2000 + 49, {})), 1);
  EXPECT_EQ(Queue(q, 3, 46, Packed(0x2FFF, {})), 0);
}

TEST(RcvPktTest, NumbersReusedRoundAfterRoundWithOtherContentsAreNew) {
  CRcvPkt q;
  for (int round = 0; round < 3; ++round) QueueRun(q, 1, 255, static_cast<uint16_t>(0x1000 * (round + 1)));
  // With a few numbers lost before the sender comes round again.
  QueueRun(q, 1, 200, 0x5000);
  EXPECT_EQ(Queue(q, 3, 240, Packed(0x77, {})), 0);
  EXPECT_EQ(Queue(q, 3, 240, Packed(0x77, {})), 1);
}

TEST(RcvPktTest, GrownResendDeliversOnlyTheAddedMessages) {
  CRcvPkt q;
  const Bytes first = Packed(0x10, {1});
  const Bytes grown = Cat(first, Packed(0x11, {2}));
  EXPECT_EQ(Queue(q, 3, 9, first), 0);
  EXPECT_EQ(Queue(q, 3, 9, grown), 0);
  EXPECT_EQ(Queue(q, 3, 9, first), 1);  // the earlier copy, late
  EXPECT_EQ(Queue(q, 3, 9, grown), 1);
  const Bytes grownAgain = Cat(grown, Packed(0x12, {3}));
  EXPECT_EQ(Queue(q, 3, 9, grownAgain), 0);
  EXPECT_EQ(DrainIds(q), (std::vector<uint16_t>{0x10, 0x11, 0x12}));
  // Behind an acknowledgement block the new part still starts after the earlier body.
  const Bytes block(kAckBlockSize, 0);
  EXPECT_EQ(Queue(q, 3, 10, Cat(block, Packed(0x20, {})), kAckBlockSize), 0);
  EXPECT_EQ(Queue(q, 3, 10, Cat(Cat(block, Packed(0x20, {})), Packed(0x21, {})), kAckBlockSize), 0);
  EXPECT_EQ(DrainIds(q), (std::vector<uint16_t>{0x20, 0x21}));
}

TEST(RcvPktTest, ReusedNumberWithOtherContentsIsNotADuplicate) {
  CRcvPkt q;
  EXPECT_EQ(Queue(q, 3, 9, Packed(1, {1})), 0);
  EXPECT_EQ(Queue(q, 3, 9, Packed(1, {2})), 0);
  EXPECT_EQ(Queue(q, 3, 9, Packed(1, {2})), 1);
}

// One arrival at the record: a packet, or `runOn` new packets numbered on from the newest.
struct RecordStep {
  uint8_t type;
  uint8_t number;
  Bytes body;
  bool accepted;
  uint32_t readOffset = 0;
  int runOn = 0;
  bool reset = false;
  uint32_t msEach = 0;  // the clock moves on this much before each of the `runOn` packets
};
struct RecordCase {
  const char* name;
  std::vector<RecordStep> steps;
};
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

const Bytes kA = Packed(0x10, {1});
const Bytes kAB = Cat(Packed(0x10, {1}), Packed(0x11, {2}));
RecordStep RunOn(int count, uint32_t msEach = 0) { return RecordStep{0, 0, {}, true, 0, count, false, msEach}; }
// A 96-byte body: one message of 92 bytes.
Bytes Body96(uint16_t id) {
  Bytes b = Packed(id, {});
  b[0] = 92;
  b.resize(96, 0x5A);
  return b;
}
const Bytes kState = Body96(0x6010);

const RecordCase kRecordCases[] = {
    {"ShorterCopyWhileTheNumberNamesItsPacketIsADuplicate",
     {{PKT_DATA, 9, kAB, true}, RunOn(100), {PKT_DATA, 9, kA, false}}},
    {"ShorterCopyAfterTheNumbersMovedPastHalfIsADuplicate",
     {{PKT_DATA, 9, kAB, true}, RunOn(130), {PKT_DATA, 9, kA, false}}},
    {"ShorterBodyOneRoundOnAfterTheEarliestRoundIsNew",
     {{PKT_DATA, 9, kAB, true}, RunOn(254, 200), {PKT_DATA, 9, kA, true}, {PKT_DATA, 9, kA, false}}},
    {"EqualBodyIsACopyWhileAndAfterTheNumberNamesItsPacket",
     {{PKT_DATA, 9, kA, true}, RunOn(100), {PKT_DATA, 9, kA, false}, RunOn(400), {PKT_DATA, 9, kA, false}}},
    {"GrownCopyAfterTheNumberCameRoundReadsOnlyWhatWasAdded",
     {{PKT_DATA, 9, kA, true}, RunOn(300), {PKT_DATA, 9, kAB, true, static_cast<uint32_t>(kA.size())},
      {PKT_DATA, 9, kAB, false}}},
    {"OtherTypeUnderTheSameNumberIsNew", {{PKT_LEAVE, 9, {}, true}, {PKT_QUIT_CANCEL, 9, {}, true}, {PKT_LEAVE, 9, {}, true}}},
    {"OtherContentsUnderTheSameNumberAreNew", {{PKT_DATA, 9, kA, true}, {PKT_DATA, 9, Packed(0x10, {2}), true}}},
    {"ResetForgetsEveryPacket", {{PKT_DATA, 9, kA, true}, {0, 0, {}, true, 0, 0, true}, {PKT_DATA, 9, kA, true}}},
    // The sender resends for 126 s; with the link's delay the horizon is 156 s from the first copy.
    {"EqualBodyAfterTheNumberCameRoundPastItsSendersHorizonIsNew",
     {{PKT_DATA, 65, kState, true}, RunOn(254, 1000), {PKT_DATA, 65, kState, true}, {PKT_DATA, 65, kState, false}}},
    // Within the horizon: farther from the newest than a sender holds unacknowledged, or two
    // rounds on, an equal body is a late copy.
    {"EqualBodyFarAheadOfTheNewestWithinTheHorizonIsACopy",
     {{PKT_DATA, 65, kState, true}, RunOn(150, 600), {PKT_DATA, 65, kState, false}}},
    // Behind the newest: the new packet's first send was lost or overtaken by those sent after it.
    {"EqualBodyOvertakenOneRoundOnAfterTheEarliestRoundIsNew",
     {{PKT_DATA, 65, kState, true}, RunOn(280, 300), {PKT_DATA, 65, kState, true}, {PKT_DATA, 65, kState, false}}},
    // Its first three sends lost, while the packets after it were acknowledged.
    {"EqualBodyFarBehindTheNewestOneRoundOnIsNew",
     {{PKT_DATA, 65, kState, true}, RunOn(254 + 255 - CReliableRecord::kMaxUnacknowledged - 1, 300),
      {PKT_DATA, 65, kState, true}}},
    // Two rounds on, 126 s after the first copy: the sender's last resend.
    {"EqualBodyTwoRoundsOnOnTheLastResendsScheduleIsACopy",
     {{PKT_DATA, 65, kState, true}, RunOn(254 + 255 - CReliableRecord::kMaxUnacknowledged, 274),
      {PKT_DATA, 65, kState, false}}},
    {"EqualBodyJustAheadOfTheNewestAfterTheRoundWithinTheHorizonIsNew",
     {{PKT_DATA, 65, kState, true}, RunOn(254 - CReliableRecord::kMaxUnacknowledged + 1, 500),
      {PKT_DATA, 65, kState, true}, {PKT_DATA, 65, kState, false}}},
    {"EqualBodyJustAheadOfTheNewestSoonerThanTheEarliestRoundIsACopy",
     {{PKT_DATA, 65, kState, true}, RunOn(254, 100), {PKT_DATA, 65, kState, false}}},
    {"EqualBodyOneNumberFartherAheadWithinTheHorizonIsACopy",
     {{PKT_DATA, 65, kState, true}, RunOn(254 - CReliableRecord::kMaxUnacknowledged, 500),
      {PKT_DATA, 65, kState, false}}},
    // Its number passed over twice with nothing under it (the sender held the packet), then 126
    // s on, a few ahead of the newest: the last resend, not a first send there.
    {"EqualBodyAheadOfTheNewestOnTheLastResendsScheduleAfterItsNumberWasPassedIsACopy",
     {{PKT_DATA, 65, kState, true}, RunOn(2 * 254 - 6, 251), {PKT_DATA, 65, kState, false}}},
    {"ResendPastTheHorizonBeforeTheNumberCameRoundIsACopy",
     {{PKT_DATA, 65, kState, true}, RunOn(100, 3000), {PKT_DATA, 65, kState, false}}},
};

class ReliableRecordTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(ReliableRecordTest, JudgesEachArrival) {
  hx::test::ManualClock clock;
  CReliableRecord record;
  const uint8_t held = GetParam().steps[0].number;  // the number under test stays with the sender
  uint8_t newest = 0;
  uint16_t tag = 0x4000;
  for (size_t i = 0; i < GetParam().steps.size(); ++i) {
    const RecordStep& step = GetParam().steps[i];
    if (step.reset) {
      record.Reset();
      continue;
    }
    for (int k = 0; k < step.runOn; ++k) {
      newest = static_cast<uint8_t>(newest % 255 + 1);
      if (newest == held) newest = static_cast<uint8_t>(newest % 255 + 1);
      clock.Advance(step.msEach);
      const Bytes body = Packed(tag++, {});
      uint32_t offset = 0;
      ASSERT_TRUE(record.Accept(PKT_DATA, newest, body.data(), static_cast<uint32_t>(body.size()), clock.Now(), offset)) << k;
    }
    if (step.runOn > 0) continue;
    uint32_t offset = 0;
    EXPECT_EQ(record.Accept(step.type, step.number, step.body.data(), static_cast<uint32_t>(step.body.size()), clock.Now(),
                            offset),
              step.accepted)
        << "step " << i;
    if (step.accepted) {
      EXPECT_EQ(offset, step.readOffset) << "step " << i;
    }
    newest = std::max(newest, step.number);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReliableRecordTest, ::testing::ValuesIn(kRecordCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A busy zone sends the same state again under the number that came round: delivered whatever
// the zone's rate, while a resend of the packet still in flight is not.
struct RoundRow {
  const char* name;
  uint32_t roundMs;  // from the packet to its number's next use, the other 254 numbers between
};
void PrintTo(const RoundRow& r, std::ostream* os) { *os << r.name; }
const RoundRow kRoundRows[] = {{"SixPointFourPerSecond", 40000}, {"TwoPointFivePerSecond", 100000},
                               {"OnePointSevenPerSecond", 150000}};
class RepeatedStateTest : public ::testing::TestWithParam<RoundRow> {};

TEST_P(RepeatedStateTest, SameBodyUnderTheNumberAfterARoundIsDeliveredAndAResendInFlightIsNot) {
  hx::test::ManualClock clock;
  CRcvPkt q;
  const Bytes state = Body96(0x6010);
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(Queue(q, 3, 65, state), 0) << round;
    clock.Advance(2000);
    EXPECT_EQ(Queue(q, 3, 65, state), 1) << round;  // the resend of the packet in flight
    for (int k = 1; k <= 254; ++k) {
      clock.Advance((GetParam().roundMs - 2000) / 254);
      const uint8_t n = static_cast<uint8_t>((65 + k - 1) % 255 + 1);
      ASSERT_EQ(Queue(q, 3, n, Packed(0x7000, {})), 0) << round << " " << k;
    }
    std::vector<uint16_t> ids = DrainIds(q);
    ASSERT_EQ(ids.size(), 255u) << round;
    EXPECT_EQ(ids[0], 0x6010) << round;
  }
}
INSTANTIATE_TEST_SUITE_P(Rates, RepeatedStateTest, ::testing::ValuesIn(kRoundRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Rows of arrivals at the receive queue on the test clock. The zone sends number 65 with a state
// message, then the other 254 numbers one by one; after them 65 comes round. A step is either
// `others` packets with bodies of their own on the zone's following numbers (65 passed over),
// `gapMs` apart, or one arrival of number 65, `gapMs` after the step before, queued or not.
struct ReceiveStep {
  int others = 0;
  uint32_t gapMs = 0;
  Bytes body = {};
  int queued = 0;  // 0 queued, 1 taken for a copy
};
struct ReceiveRow {
  const char* name;
  std::vector<ReceiveStep> steps;
  std::vector<uint16_t> stateIdsRead;  // the ids of the state messages read, in order
};
void PrintTo(const ReceiveRow& r, std::ostream* os) { *os << r.name; }

const Bytes kRoundState = Body96(0x6010);
const Bytes kGrownState = Cat(Body96(0x6010), Packed(0x6011, {7}));
constexpr uint32_t kAt2_5PerSecond = 400;
constexpr uint32_t kAt6_4PerSecond = 156;
constexpr uint32_t kAt6PerSecond = 167;
constexpr uint32_t kAt7PerSecond = 143;
constexpr uint32_t kAt7_3PerSecond = 137;
ReceiveStep Others(int count, uint32_t gapMs) { return ReceiveStep{count, gapMs}; }
ReceiveStep Arrives(const Bytes& body, uint32_t gapMs, int queued) { return ReceiveStep{0, gapMs, body, queued}; }

const ReceiveRow kReceiveRows[] = {
    // One round later the zone sends the same state under 65; its first send is lost, 66 to 70
    // arrive, and the resend 2 s after the first send is the new packet. A copy after it is not.
    {"SameBodyOneRoundOnFirstSendLostAt2_5PerSecondIsReadOnce",
     {Arrives(kRoundState, 0, 0), Others(254, kAt2_5PerSecond), Others(5, kAt2_5PerSecond),
      Arrives(kRoundState, 0, 0), Arrives(kRoundState, 4000, 1)},
     {0x6010, 0x6010}},
    // No loss: 66 overtakes 65 on the way.
    {"SameBodyOneRoundOnOvertakenBy66IsReadOnce",
     {Arrives(kRoundState, 0, 0), Others(254, kAt2_5PerSecond), Others(1, kAt2_5PerSecond),
      Arrives(kRoundState, 20, 0), Arrives(kRoundState, 10, 1)},
     {0x6010, 0x6010}},
    {"SameBodyOneRoundOnInOrderIsReadOnce",
     {Arrives(kRoundState, 0, 0), Others(254, kAt2_5PerSecond), Arrives(kRoundState, kAt2_5PerSecond, 0),
      Arrives(kRoundState, 2000, 1)},
     {0x6010, 0x6010}},
    // A new packet one round on whose body begins with the old one is read whole.
    {"LongerBodyBeginningWithTheOldOneOneRoundOnIsReadWhole",
     {Arrives(kRoundState, 0, 0), Others(254, kAt2_5PerSecond), Arrives(kGrownState, kAt2_5PerSecond, 0),
      Arrives(kGrownState, 2000, 1)},
     {0x6010, 0x6010, 0x6011}},
    {"LongerBodyOneRoundOnOvertakenIsReadWhole",
     {Arrives(kRoundState, 0, 0), Others(254, kAt2_5PerSecond), Others(3, kAt2_5PerSecond),
      Arrives(kGrownState, 800, 0)},
     {0x6010, 0x6010, 0x6011}},
    // Resends of the packet the zone still holds: the 2 s and the 30 s one are copies, at a rate
    // where the numbers have moved on by a third of a round and at one where they moved past half.
    {"ResendsAfter2And30SecondsAt2_5PerSecondAreCopies",
     {Arrives(kRoundState, 0, 0), Others(5, kAt2_5PerSecond), Arrives(kRoundState, 0, 1),
      Others(70, kAt2_5PerSecond), Arrives(kRoundState, 0, 1)},
     {0x6010}},
    {"ResendsAfter2And30SecondsAt6_4PerSecondAreCopies",
     {Arrives(kRoundState, 0, 0), Others(12, kAt6_4PerSecond), Arrives(kRoundState, 128, 1),
      Others(180, kAt6_4PerSecond), Arrives(kRoundState, 0, 1)},
     {0x6010}},
    // The state's first send is lost and its 2 s resend arrives; the zone sends the same state
    // again on time one round after its first send, 36.4 s at 7 packets a second.
    {"SameBodyOneRoundOnAfterAFirstUseThatCameOnItsFirstResendAt7PerSecondIsReadOnce",
     {Others(14, kAt7PerSecond), Arrives(kRoundState, 0, 0), Others(240, kAt7PerSecond),
      Arrives(kRoundState, kAt7PerSecond, 0), Arrives(kRoundState, 2000, 1)},
     {0x6010, 0x6010}},
    // The first use's first two sends lost (it arrives with the 6 s resend), the next use on time.
    {"SameBodyOneRoundOnAfterAFirstUseThatCameOnItsSecondResendAt6PerSecondIsReadOnce",
     {Others(36, kAt6PerSecond), Arrives(kRoundState, 0, 0), Others(218, kAt6PerSecond),
      Arrives(kRoundState, kAt6PerSecond, 0), Arrives(kRoundState, 2000, 1)},
     {0x6010, 0x6010}},
    {"SameBodyOneRoundOnAfterAFirstUseThatCameOnItsSecondResendAt7PerSecondIsReadOnce",
     {Others(42, kAt7PerSecond), Arrives(kRoundState, 0, 0), Others(212, kAt7PerSecond),
      Arrives(kRoundState, kAt7PerSecond, 0), Arrives(kRoundState, 2000, 1)},
     {0x6010, 0x6010}},
    {"SameBodyOneRoundOnAfterAFirstUseThatCameOnItsSecondResendAt7_3PerSecondIsReadOnce",
     {Others(44, kAt7_3PerSecond), Arrives(kRoundState, 0, 0), Others(210, kAt7_3PerSecond),
      Arrives(kRoundState, kAt7_3PerSecond, 0), Arrives(kRoundState, 2000, 1)},
     {0x6010, 0x6010}},
    // The same at 7.3 a second with the next use's first send lost too: its 2 s resend is read.
    {"SameBodyOneRoundOnBothFirstSendsLostAt7_3PerSecondIsReadOnce",
     {Others(44, kAt7_3PerSecond), Arrives(kRoundState, 0, 0), Others(210, kAt7_3PerSecond),
      Others(14, kAt7_3PerSecond), Arrives(kRoundState, 120, 0), Arrives(kRoundState, 4000, 1)},
     {0x6010, 0x6010}},
    // A new, longer body beginning with the old one, one round on at 7.3 a second after the old
    // one came on its 2 s resend: read whole.
    {"LongerBodyOneRoundOnAfterAFirstUseThatCameOnItsFirstResendAt7_3PerSecondIsReadWhole",
     {Others(14, kAt7_3PerSecond), Arrives(kRoundState, 0, 0), Others(240, kAt7_3PerSecond),
      Arrives(kGrownState, kAt7_3PerSecond, 0), Arrives(kGrownState, 2000, 1)},
     {0x6010, 0x6010, 0x6011}},
    // The zone's acknowledgements of 65 are lost for a minute: it passes over 65 when it comes
    // round and resends it 62 s after its first send, behind the newest. The 126 s resend lies
    // two rounds on. Each is a copy.
    {"ResendAfter62SecondsBehindTheNewestAt7PerSecondIsACopy",
     {Arrives(kRoundState, 0, 0), Others(433, kAt7PerSecond), Arrives(kRoundState, 81, 1)},
     {0x6010}},
    {"ResendAfter62And126SecondsAt7PerSecondAreCopies",
     {Arrives(kRoundState, 0, 0), Others(433, kAt7PerSecond), Arrives(kRoundState, 81, 1),
      Others(447, kAt7PerSecond), Arrives(kRoundState, 79, 1)},
     {0x6010}},
    // A copy grown by the zone while it waited for its resend: only the added message is read.
    {"ResendGrownAfter2SecondsReadsOnlyTheAddedMessage",
     {Arrives(kRoundState, 0, 0), Others(5, kAt2_5PerSecond), Arrives(kGrownState, 0, 0),
      Arrives(kRoundState, 10, 1)},
     {0x6010, 0x6011}},
};

class ReceiveRowTest : public ::testing::TestWithParam<ReceiveRow> {};

TEST_P(ReceiveRowTest, EachArrivalIsQueuedOrTakenForACopyAndTheStateIsReadAsOftenAsSent) {
  hx::test::ManualClock clock;
  CRcvPkt q;
  uint8_t next = 66;  // the zone's next number for the other packets
  uint16_t tag = 0x7000;
  std::vector<uint16_t> stateIds;
  auto read = [&] {
    for (uint16_t id : DrainIds(q))
      if (id == 0x6010 || id == 0x6011) stateIds.push_back(id);
  };
  for (size_t i = 0; i < GetParam().steps.size(); ++i) {
    const ReceiveStep& step = GetParam().steps[i];
    for (int k = 0; k < step.others; ++k) {
      clock.Advance(step.gapMs);
      ASSERT_EQ(Queue(q, 3, next, Packed(tag++, {})), 0) << "step " << i << " number " << int{next};
      next = static_cast<uint8_t>(next % 255 + 1);
      if (next == 65) next = 66;
      read();
    }
    if (step.others > 0) continue;
    clock.Advance(step.gapMs);
    EXPECT_EQ(Queue(q, 3, 65, step.body), step.queued) << "step " << i;
    read();
  }
  EXPECT_EQ(stateIds, GetParam().stateIdsRead);
}
INSTANTIATE_TEST_SUITE_P(Rows, ReceiveRowTest, ::testing::ValuesIn(kReceiveRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The zone sends numbers 1 to 8 with states of their own; their acknowledgements are lost for a
// minute, so it passes over 1 to 8 when it comes round and resends all eight at once 62 s after
// their first sends. Each resend is a copy wherever the numbers lie then (behind the newest at 5
// to 7 a second, at their first places at 3). Once acknowledged, the zone uses 1 to 8 again with
// the same states: each is read again.
struct BurstRow {
  const char* name;
  uint32_t gapMs;
};
void PrintTo(const BurstRow& r, std::ostream* os) { *os << r.name; }
const BurstRow kBurstRows[] = {
    {"At7PerSecond", 143}, {"At6PerSecond", 167}, {"At5PerSecond", 200}, {"At3PerSecond", 333}};
class LateResendBurstTest : public ::testing::TestWithParam<BurstRow> {};

TEST_P(LateResendBurstTest, EightResendsAfter62SecondsAreCopiesAndTheNextUsesAreRead) {
  hx::test::ManualClock clock;
  CRcvPkt q;
  const uint32_t gap = GetParam().gapMs;
  auto state = [](int n) { return Body96(static_cast<uint16_t>(0x6100 + n)); };
  const uint32_t start = clock.Now();
  for (int n = 1; n <= 8; ++n) {
    clock.Advance(gap);
    ASSERT_EQ(Queue(q, 3, static_cast<uint8_t>(n), state(n)), 0) << n;
  }
  uint8_t next = 9;
  uint16_t tag = 0x7000;
  bool held = true;  // 1 to 8 wait for their acknowledgements
  auto other = [&] {
    clock.Advance(gap);
    ASSERT_EQ(Queue(q, 3, next, Packed(tag++, {})), 0) << int{next};
    next = static_cast<uint8_t>(next % 255 + 1);
    if (held && next <= 8) next = 9;
  };
  while (clock.Now() - start < 62000 + gap) ASSERT_NO_FATAL_FAILURE(other());
  for (int n = 1; n <= 8; ++n) EXPECT_EQ(Queue(q, 3, static_cast<uint8_t>(n), state(n)), 1) << n;
  held = false;
  while (next != 1) ASSERT_NO_FATAL_FAILURE(other());
  for (int n = 1; n <= 8; ++n) {
    clock.Advance(gap);
    EXPECT_EQ(Queue(q, 3, static_cast<uint8_t>(n), state(n)), 0) << n;
  }
  std::map<uint16_t, int> reads;
  for (uint16_t id : DrainIds(q)) ++reads[id];
  for (int n = 1; n <= 8; ++n) EXPECT_EQ(reads[static_cast<uint16_t>(0x6100 + n)], 2) << n;
}
INSTANTIATE_TEST_SUITE_P(Rates, LateResendBurstTest, ::testing::ValuesIn(kBurstRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RcvPktTest, SecondMessageAnnouncing1025BytesEndsThePacket) {
  CRcvPkt q;
  Bytes body = Packed(0x10, {1, 2});
  Bytes big{0x01, 0x04, 0x20, 0x00};  // length 1025
  big.resize(big.size() + 1025, 0);
  Queue(q, 1, 0, Cat(body, big));
  Queue(q, 1, 0, Packed(0x30, {}));
  uint8_t buffer[kMaxMsgLength];
  MsgHeader h{0, 0, buffer};
  EXPECT_EQ(q.GetMessage(h), 1);
  EXPECT_EQ(h.id, 0x10);
  EXPECT_EQ(q.GetMessage(h), 0);
  EXPECT_EQ(q.GetMessage(h), 2);
  EXPECT_EQ(h.id, 0x30);
}

TEST(RcvPktTest, MessageRunningPastTheRealBodyIsNotRead) {
  CRcvPkt q;
  Bytes body = Packed(0x10, {1});
  body.push_back(9);  // a second header cut short
  body.push_back(0);
  Queue(q, 1, 0, body);
  Bytes lying{40, 0, 0x11, 0x00, 1, 2};  // claims 40 bytes, has 2
  Queue(q, 1, 0, lying);
  EXPECT_EQ(DrainIds(q), (std::vector<uint16_t>{0x10}));
  EXPECT_EQ(q.UsedCount(), 0);
}

TEST(RcvPktTest, ReadOffsetSkipsTheAcknowledgementBlock) {
  CRcvPkt q;
  Bytes body(kAckBlockSize, 7);
  Queue(q, 1, 0, Cat(body, Packed(0x44, {5})), kAckBlockSize);
  uint8_t buffer[kMaxMsgLength];
  MsgHeader h{0, 0, buffer};
  EXPECT_EQ(q.GetMessage(h), 2);
  EXPECT_EQ(h.id, 0x44);
  EXPECT_EQ(h.length, 1);
  EXPECT_EQ(buffer[0], 5);
}

// What the client reads: the messages of a packet before its last without the lock (ReadHeld),
// the rest through GetMessage. Both ways must give the same messages from the same packets.
std::vector<std::string> ReadAll(CRcvPkt& q, bool held) {
  std::vector<std::string> out;
  uint8_t buffer[kMaxMsgLength];
  MsgHeader h{0, 0, buffer};
  for (int guard = 0; guard < 10000; ++guard) {
    int r = 1;
    if (!held || !q.ReadHeld(h)) r = q.GetMessage(h);
    if (r == 0) {
      if (q.UsedCount() == 0) break;
      continue;
    }
    out.push_back(std::to_string(h.id) + ":" + std::string(reinterpret_cast<const char*>(buffer), h.length));
  }
  return out;
}

void QueueMixed(CRcvPkt& q) {
  Bytes big{0x01, 0x04, 0x20, 0x00};  // length 1025 after a whole message
  big.resize(big.size() + 1025, 0);
  Queue(q, 1, 0, Cat(Packed(0x10, {'a', 'b'}), big));
  Queue(q, 3, 1, Cat(Cat(Packed(0x11, {'c'}), Packed(0x12, {})), Packed(0x13, {'d', 'e'})));
  Queue(q, 1, 0, Bytes{40, 0, 0x14, 0x00, 1, 2});  // claims 40 bytes, has 2
  Queue(q, 1, 0, Cat(Packed(0x15, {'f'}), Bytes{9, 0}));  // a second header cut short
  Queue(q, 1, 0, Cat(Bytes(kAckBlockSize, 7), Cat(Packed(0x16, {'g'}), Packed(0x17, {'h'}))), kAckBlockSize);
  Queue(q, 5, 0, Packed(0x18, {}));
}

TEST(RcvPktTest, ReadingHeldPacketsWithoutTheLockGivesWhatGetMessageGives) {
  CRcvPkt plain, held;
  QueueMixed(plain);
  QueueMixed(held);
  const std::vector<std::string> expected{"17:c", "18:", "19:de", "16:ab", "21:f", "22:g", "23:h", "24:"};
  EXPECT_EQ(ReadAll(plain, false), expected);
  EXPECT_EQ(ReadAll(held, true), expected);
  EXPECT_EQ(held.UsedCount(), 0);
}

TEST(RcvPktTest, HeldReadLeavesThePacketsLastMessageToGetMessage) {
  CRcvPkt q;
  uint8_t buffer[kMaxMsgLength];
  MsgHeader h{0, 0, buffer};
  EXPECT_FALSE(q.ReadHeld(h));  // nothing held yet
  Queue(q, 3, 1, Cat(Packed(0x20, {1}), Packed(0x21, {2})));
  EXPECT_FALSE(q.ReadHeld(h));  // queued, not yet taken by GetMessage
  EXPECT_EQ(q.GetMessage(h), 1);
  EXPECT_EQ(h.id, 0x20);
  h.id = 0;
  EXPECT_FALSE(q.ReadHeld(h));  // the last one finishes the packet: left to GetMessage
  EXPECT_EQ(h.id, 0);
  EXPECT_EQ(q.GetMessage(h), 2);
  EXPECT_EQ(h.id, 0x21);
  EXPECT_EQ(q.UsedCount(), 0);
}

TEST(RcvPktTest, FullQueueDropsUntilMessagesAreRead) {
  CRcvPkt q;
  for (int i = 0; i < CRcvPkt::kSlotCount; ++i) ASSERT_EQ(Queue(q, 1, 0, Packed(1, {})), 0);
  EXPECT_EQ(q.WriteSlot(), nullptr);
  EXPECT_EQ(Queue(q, 3, 1, Packed(2, {})), -1);
  uint8_t buffer[kMaxMsgLength];
  MsgHeader h{0, 0, buffer};
  EXPECT_EQ(q.GetMessage(h), 2);
  EXPECT_NE(q.WriteSlot(), nullptr);
  EXPECT_EQ(Queue(q, 3, 1, Packed(2, {})), 0);
  // After a reset the same number of slots again, and no more.
  q.Reset();
  for (int i = 0; i < CRcvPkt::kSlotCount; ++i) ASSERT_EQ(Queue(q, 1, 0, Packed(3, {})), 0) << i;
  EXPECT_EQ(q.WriteSlot(), nullptr);
  EXPECT_EQ(Queue(q, 1, 0, Packed(3, {})), -1);
}

TEST(RcvPktTest, ClassWithoutAQueueIsDropped) {
  CRcvPkt q;
  EXPECT_EQ(Queue(q, 0, 0, Packed(1, {})), -1);
  EXPECT_EQ(Queue(q, 2, 4, Packed(1, {})), -1);
  EXPECT_EQ(DrainIds(q).size(), 0u);
}

TEST(DatagramTest, DecodesPlainAndCompressedAndRefusesDamage) {
  PacketHeader h;
  Bytes body(kMaxBody);
  size_t n = 0;
  const Bytes tiny{21, 0, 1};
  EXPECT_EQ(DecodeDatagram(tiny.data(), tiny.size(), h, body.data(), n), DatagramError::kShort);
  Bytes big(kMaxDatagram + 1, 0);
  EXPECT_EQ(DecodeDatagram(big.data(), big.size(), h, body.data(), n), DatagramError::kTooLong);
  Bytes plain{21, 5, 3, 0, 1, 0, 9, 9, 7};
  ASSERT_EQ(DecodeDatagram(plain.data(), plain.size(), h, body.data(), n), DatagramError::kNone);
  EXPECT_EQ(h.sequence, 5);
  EXPECT_EQ(n, 5u);
  Bytes garbage{21, 0, 1, 1, 0xFF, 0xFF, 0x00, 0x11};
  EXPECT_EQ(DecodeDatagram(garbage.data(), garbage.size(), h, body.data(), n), DatagramError::kBadCompression);
  // A compressed body that would expand past 1532 bytes is refused.
  Bytes large(3000, 'x');
  std::vector<uint8_t> work = LzoWorkMemory();
  Bytes packed(LzoBound(large.size()) + 4);
  size_t packedLength = 0;
  ASSERT_TRUE(LzoCompress(large.data(), large.size(), packed.data() + 4, &packedLength, work.data()));
  packed[0] = 21;
  packed[3] = 1;
  packed.resize(packedLength + 4);
  EXPECT_EQ(DecodeDatagram(packed.data(), packed.size(), h, body.data(), n), DatagramError::kBadCompression);
}

TEST(DatagramTest, PackedMessagesMustFillTheBodyExactly) {
  const Bytes two = Cat(Packed(1, {1, 2}), Packed(2, {}));
  EXPECT_TRUE(CheckPackedMsgs(two.data(), two.size(), 0));
  EXPECT_FALSE(CheckPackedMsgs(two.data(), two.size() - 1, 0));
  EXPECT_FALSE(CheckPackedMsgs(two.data(), 2, 0));
  EXPECT_TRUE(CheckPackedMsgs(two.data(), 0, 0));
}

TEST(ZoneInfoTest, CountAt260AboveSixtyFourIsRefused) {
  Bytes block(kZoneInfoSize, 0);
  platform::StoreU32LE(block.data(), 77);
  platform::StoreU32LE(block.data() + 4, 5);
  block[260] = 1;
  ZoneInfo info;
  ASSERT_TRUE(ParseZoneInfo(block.data(), block.size(), info));
  EXPECT_EQ(info.map, 77u);
  EXPECT_EQ(info.ids[0], 5u);
  EXPECT_EQ(info.count, 1);
  block[260] = 64;
  EXPECT_TRUE(ParseZoneInfo(block.data(), block.size(), info));
  block[260] = 65;
  EXPECT_FALSE(ParseZoneInfo(block.data(), block.size(), info));
  EXPECT_FALSE(ParseZoneInfo(block.data(), 263, info));
}

}  // namespace
