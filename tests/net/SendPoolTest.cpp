// Packing, queue order, sequence numbers, resends, acknowledgements and compression.
#include "net/Lzo.h"
#include "net/NetLog.h"
#include "net/NetSendPool.h"
#include "tests/net/TestClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> g_Data(2000, 0x5A);

MsgHeader Msg(uint16_t id, uint16_t length) { return MsgHeader{id, length, g_Data.data()}; }

std::vector<const NetPacket*> Queue(const CNetSendPool& pool) {
  std::vector<const NetPacket*> out;
  for (const NetPacket* p = pool.GetFirst(); p != nullptr; p = p->next) out.push_back(p);
  return out;
}

// Sends the whole queue the way the flush does.
void SendAll(CNetSendPool& pool) {
  while (NetPacket* p = pool.GetFirst()) pool.PacketSent(p);
}

TEST(SendPoolPackingTest, MessageOf1528BytesFillsAPacketAnd1529IsRefused) {
  CNetSendPool pool;
  ASSERT_EQ(pool.AddMessage(Msg(1, 1528), 1), 0);
  ASSERT_EQ(Queue(pool).size(), 1u);
  EXPECT_EQ(pool.GetFirst()->bodyLength, 1532u);
  EXPECT_EQ(pool.AddMessage(Msg(2, 1529), 1), -1);
  EXPECT_EQ(Queue(pool).size(), 1u);
}

TEST(SendPoolPackingTest, TwoMessagesOf600BytesShareAPacketAndAThirdStartsAnother) {
  CNetSendPool pool;
  ASSERT_EQ(pool.AddMessage(Msg(0x1111, 600), 1), 0);
  ASSERT_EQ(pool.AddMessage(Msg(0x2222, 600), 1), 0);
  ASSERT_EQ(Queue(pool).size(), 1u);
  const NetPacket* p = pool.GetFirst();
  EXPECT_EQ(p->bodyLength, 1208u);
  EXPECT_EQ(p->header.type, PKT_DATA);
  EXPECT_EQ(p->header.sequence, 0);
  EXPECT_EQ(p->header.flags, 1);
  // Record layout: length, then id.
  EXPECT_EQ(platform::LoadU16LE(p->body + 604), 600);
  EXPECT_EQ(platform::LoadU16LE(p->body + 606), 0x2222);
  ASSERT_EQ(pool.AddMessage(Msg(0x3333, 600), 1), 0);
  EXPECT_EQ(Queue(pool).size(), 2u);
}

TEST(SendPoolPackingTest, MessagesJoinOnlyTheirOwnClassAndAcknowledgementPacketsTakeClassOne) {
  CNetSendPool pool;
  pool.QueueAck();
  ASSERT_EQ(pool.AddMessage(Msg(1, 10), 1), 0);
  ASSERT_EQ(pool.AddMessage(Msg(2, 10), 3), 0);
  const auto q = Queue(pool);
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0]->Class(), 3);
  EXPECT_EQ(q[1]->header.type, PKT_DATA_ACK);
  EXPECT_EQ(q[1]->bodyLength, kAckBlockSize + 14);
}

TEST(SendPoolPackingTest, AllFiftySlotsInUseRefusesFurtherMessages) {
  CNetSendPool pool;
  for (int i = 0; i < CNetSendPool::kSlotCount; ++i) ASSERT_EQ(pool.AddMessage(Msg(1, 1000), 1), 0);
  EXPECT_EQ(pool.AddMessage(Msg(1, 1000), 1), -1);
  EXPECT_EQ(pool.QueueControl(PKT_LEAVE, nullptr, 0), -1);
  EXPECT_EQ(pool.QueueAck(), -1);
}

TEST(SendPoolPackingTest, ResentPacketTakesNoNewMessages) {
  hx::test::ManualClock clock;
  CNetSendPool pool;
  pool.AddMessage(Msg(1, 10), 3);
  SendAll(pool);
  clock.Advance(2000);
  EXPECT_EQ(pool.ResendDue(), 1);
  ASSERT_EQ(Queue(pool).size(), 1u);
  pool.AddMessage(Msg(2, 10), 3);
  EXPECT_EQ(Queue(pool).size(), 2u);  // the resend keeps its old contents
  EXPECT_EQ(pool.GetFirst()->bodyLength, 14u);
}

std::string Classes(const CNetSendPool& pool) {
  std::string s;
  for (const NetPacket* p : Queue(pool)) s += static_cast<char>('0' + p->Class());
  return s;
}

TEST(SendPoolOrderTest, ClassThreeGoesAheadOfClassSevenAndClassOne) {
  CNetSendPool pool;
  for (int i = 0; i < 3; ++i) pool.AddMessage(Msg(1, 1000), 7);
  pool.AddMessage(Msg(1, 10), 1);
  pool.AddMessage(Msg(1, 10), 3);
  EXPECT_EQ(Classes(pool), "37771");
}

TEST(SendPoolOrderTest, ClassSevenGoesAfterClassThreeAndBeforeUnreliable) {
  CNetSendPool pool;
  pool.AddMessage(Msg(1, 1000), 3);
  pool.AddMessage(Msg(1, 1000), 3);
  pool.AddMessage(Msg(1, 1000), 1);
  pool.AddMessage(Msg(1, 1000), 5);
  pool.AddMessage(Msg(1, 10), 7);
  EXPECT_EQ(Classes(pool), "33715");
  pool.QueueControl(PKT_LEAVE, nullptr, 0);
  EXPECT_EQ(Classes(pool), "333715");
  pool.QueueControl(PKT_ZONE_HELLO, "x", 1);
  EXPECT_EQ(Classes(pool), "3337151");
}

TEST(SendPoolSequenceTest, SkipsNumbersInFlight) {
  CNetSendPool pool;
  pool.SetSequenceCounter(5);
  pool.MarkInFlight(5, true);
  pool.MarkInFlight(6, true);
  EXPECT_EQ(pool.NextSequence(), 7);
  EXPECT_EQ(pool.SequenceCounter(), 8);
}

TEST(SendPoolSequenceTest, WrapsFrom255ToOne) {
  CNetSendPool pool;
  pool.SetSequenceCounter(255);
  EXPECT_EQ(pool.NextSequence(), 255);
  EXPECT_EQ(pool.NextSequence(), 1);
}

TEST(SendPoolSequenceTest, OnlyReliablePacketsTakeNumbers) {
  CNetSendPool pool;
  pool.AddMessage(Msg(1, 1000), 1);
  pool.AddMessage(Msg(1, 1000), 3);
  pool.AddMessage(Msg(1, 1000), 7);
  pool.QueueControl(PKT_QUIT_CANCEL, nullptr, 0);
  std::string seqs;
  for (const NetPacket* p : Queue(pool)) seqs += std::to_string(p->header.sequence) + ",";
  EXPECT_EQ(seqs, "1,3,2,0,");  // order 3, 3 (control), 7, 1
}

TEST(SendPoolAckTest, BlockAcknowledgesOnlyTheNumbersItNames) {
  hx::test::ManualClock clock;
  CNetSendPool pool;
  for (int i = 0; i < 10; ++i) pool.AddMessage(Msg(1, 1000), 3);
  SendAll(pool);  // numbers 1 .. 10 in flight
  clock.Advance(40);
  const uint8_t block[kAckBlockSize] = {7, 9, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(pool.ProcessAcks(block), 40u);
  EXPECT_FALSE(pool.InFlight(7));
  EXPECT_FALSE(pool.InFlight(9));
  EXPECT_TRUE(pool.InFlight(8));
  EXPECT_EQ(pool.FreeCount(), CNetSendPool::kSlotCount - 8);
  const uint8_t unknown[kAckBlockSize] = {200, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  clock.Advance(10);
  EXPECT_EQ(pool.ProcessAcks(unknown), 40u);  // nothing acknowledged: last average kept
  EXPECT_EQ(pool.FreeCount(), CNetSendPool::kSlotCount - 8);
}

TEST(SendPoolAckTest, QueuedBlockCarriesTheLastTenNumbersZerosLeftOut) {
  CNetSendPool pool;
  pool.NoteReceived(4);
  pool.NoteReceived(5);
  pool.NoteReceived(4);  // among the nine before: not written again
  ASSERT_EQ(pool.QueueAck(), 0);
  const NetPacket* p = pool.GetFirst();
  EXPECT_EQ(p->header.type, PKT_DATA_ACK);
  EXPECT_EQ(p->header.flags, 1);
  EXPECT_EQ(p->header.sequence, 0);
  const std::vector<uint8_t> expected{4, 5, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(p->body, p->body + 10), expected);
}

TEST(SendPoolAckTest, WaitingAcknowledgementPacketIsBroughtUpToDateWhileItLosesNoNumber) {
  CNetSendPool pool;
  uint8_t b = 1;
  EXPECT_EQ(pool.RefreshAck(), CNetSendPool::kNoneWaiting);
  pool.NoteReceived(1);
  ASSERT_EQ(pool.QueueAck(), 0);
  ASSERT_EQ(pool.AddMessage(MsgHeader{0x10, 1, &b}, 1), 0);  // rides behind the block
  for (uint8_t n = 2; n <= 10; ++n) {
    pool.NoteReceived(n);
    EXPECT_EQ(pool.RefreshAck(), CNetSendPool::kRefreshed) << int(n);
  }
  ASSERT_EQ(Queue(pool).size(), 1u);
  const NetPacket* p = pool.GetFirst();
  // The newest, not named yet, first; then the others.
  EXPECT_EQ(std::vector<uint8_t>(p->body, p->body + 10), (std::vector<uint8_t>{10, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(p->bodyLength, kAckBlockSize + 5);
  pool.NoteReceived(11);  // a number leaves the block: the waiting packet must go as it is
  EXPECT_EQ(pool.RefreshAck(), CNetSendPool::kWouldDrop);
  EXPECT_EQ(std::vector<uint8_t>(p->body, p->body + 10), (std::vector<uint8_t>{10, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  SendAll(pool);
  EXPECT_EQ(pool.RefreshAck(), CNetSendPool::kNoneWaiting);  // a sent one is not touched
}

TEST(SendPoolAckTest, DuplicateClearsTheOldEntryEnteringTheBlock) {
  CNetSendPool pool;
  for (uint8_t n = 1; n <= 15; ++n) {
    pool.NoteReceived(n);  // the ring is full
    if (n == 10 || n == 15) {
      ASSERT_EQ(pool.QueueAck(), 0);  // each number named once
    }
  }
  pool.NoteReceived(15);  // duplicate: 1 (noted fifteen ago) must not come back
  uint8_t entries[kAckBlockSize];
  pool.AckEntries(entries);
  // 15 owes its first naming again; 6 to 14 their later ones.
  EXPECT_EQ(std::vector<uint8_t>(entries, entries + 10), (std::vector<uint8_t>{15, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
}

// Each noted number is named in three blocks, those not named yet first, oldest first, then the
// least named; the last ten fill what is left. A copy noted again owes three namings anew; the
// count of numbers not named yet is what the receive thread sends a block for.
TEST(SendPoolAckTest, EachNumberIsNamedInThreeBlocksThoseNotNamedYetFirst) {
  CNetSendPool pool;
  for (uint8_t n = 1; n <= 23; ++n) pool.NoteReceived(n);
  EXPECT_EQ(pool.UnnamedCount(), 23);
  std::vector<std::vector<uint8_t>> blocks;
  std::map<uint8_t, int> namings;
  auto queue = [&] {
    EXPECT_EQ(pool.QueueAck(), 0);
    const NetPacket* p = Queue(pool).back();
    blocks.emplace_back(p->body, p->body + kAckBlockSize);
    for (uint8_t v : blocks.back()) ++namings[v];
  };
  for (int i = 0; i < 3; ++i) queue();
  EXPECT_EQ(blocks[0], (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(blocks[1], (std::vector<uint8_t>{11, 12, 13, 14, 15, 16, 17, 18, 19, 20}));
  EXPECT_EQ(blocks[2], (std::vector<uint8_t>{21, 22, 23, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(pool.UnnamedCount(), 0);
  pool.NoteReceived(2);  // a copy: named anew, first
  EXPECT_EQ(pool.UnnamedCount(), 1);
  uint8_t entries[kAckBlockSize];
  pool.AckEntries(entries);
  EXPECT_EQ(std::vector<uint8_t>(entries, entries + kAckBlockSize), (std::vector<uint8_t>{2, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
  // Blocks until every number has had its namings: then the last ten alone.
  for (int i = 0; i < 6; ++i) queue();
  // Out of the last ten: three namings each; 2 twice before its copy, three after, and the
  // last ten's fill.
  for (uint8_t n = 1; n <= 13; ++n) {
    if (n != 2) {
      EXPECT_EQ(namings[n], 3) << int(n);
    }
  }
  EXPECT_GE(namings[2], 5);
  pool.AckEntries(entries);
  EXPECT_EQ(std::vector<uint8_t>(entries, entries + kAckBlockSize), (std::vector<uint8_t>{15, 16, 17, 18, 19, 20, 21, 22, 23, 2}));
  pool.Reset();
  EXPECT_EQ(pool.UnnamedCount(), 0);
}

// A number's later namings stop once more than kNamingSpan numbers were noted after it: its
// sender may have used it again by then.
TEST(SendPoolAckTest, LaterNamingsStopOnceMoreThanTheSpanWereNotedAfter) {
  for (const uint32_t after : {CNetSendPool::kNamingSpan - 1, CNetSendPool::kNamingSpan + 1}) {
    CNetSendPool pool;
    pool.NoteReceived(1);
    ASSERT_EQ(pool.QueueAck(), 0);  // named once; owes two more
    SendAll(pool);
    for (uint32_t i = 0; i < after; ++i) pool.NoteReceived(static_cast<uint8_t>(2 + i));
    int namedAgain = 0;
    for (int i = 0; i < 20 && pool.UnnamedCount() > 0; ++i) {
      ASSERT_EQ(pool.QueueAck(), 0) << i;
      namedAgain += std::count(Queue(pool).back()->body, Queue(pool).back()->body + kAckBlockSize, 1);
      SendAll(pool);
    }
    EXPECT_EQ(pool.UnnamedCount(), 0);
    EXPECT_EQ(namedAgain, after < CNetSendPool::kNamingSpan ? 1 : 0) << after;
  }
}

TEST(SendPoolAckTest, NumberNotedTenOrMorePacketsEarlierIsWrittenAgainOnce) {
  CNetSendPool pool;
  for (uint8_t n = 1; n <= 10; ++n) pool.NoteReceived(n);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(pool.QueueAck(), 0);
    SendAll(pool);
  }
  uint8_t entries[kAckBlockSize];
  pool.AckEntries(entries);  // every naming had: the last ten
  EXPECT_EQ(std::vector<uint8_t>(entries, entries + kAckBlockSize), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  pool.NoteReceived(1);  // 1 has left the nine entries before the tenth: first, and not twice
  pool.AckEntries(entries);
  EXPECT_EQ(std::vector<uint8_t>(entries, entries + kAckBlockSize), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(SendPoolResendTest, LostPacketIsSentSevenTimesThenGivenUpWithAWarning) {
  hx::test::ManualClock clock;
  std::vector<std::string> lines;
  platform::SetLogSink([&](const char* line) { lines.emplace_back(line); });
  NetLogStats& stats = GlobalNetLogStats();
  stats.SwitchOn("tester", 1);
  const uint32_t givenBefore = stats.givenUp;
  CNetSendPool pool;
  pool.SetStats(&stats);
  pool.AddMessage(Msg(1, 10), 3);
  std::vector<uint32_t> sendTimes;
  for (int step = 0; step < 400000 && pool.ResendPending() + (pool.GetFirst() != nullptr) > 0; step += 1000) {
    if (pool.GetFirst() != nullptr) {
      sendTimes.push_back(clock.Now());
      SendAll(pool);
    }
    clock.Advance(1000);
    pool.ResendDue();
  }
  platform::SetLogSink(nullptr);
  ASSERT_EQ(sendTimes.size(), 7u);
  std::vector<uint32_t> gaps;
  for (size_t i = 1; i < sendTimes.size(); ++i) gaps.push_back(sendTimes[i] - sendTimes[i - 1]);
  EXPECT_EQ(gaps, (std::vector<uint32_t>{2000, 4000, 8000, 16000, 32000, 64000}));
  EXPECT_EQ(pool.GivenUpCount(), 1u);
  EXPECT_EQ(stats.givenUp - givenBefore, 1u);
  EXPECT_EQ(stats.resent.load(), 7u);
  EXPECT_FALSE(pool.InFlight(1));
  EXPECT_EQ(pool.FreeCount(), CNetSendPool::kSlotCount);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("WARNING::"), std::string::npos);
  stats.Clear();
}

// Packets never acknowledged, each first sent at its own time; the clock moves 100 ms a turn, each
// turn making one resend call and flushing what it queued, as the poll does.
struct ResendRow {
  const char* name;
  std::vector<uint32_t> firstSends;  // ms after the start
  int acknowledgedAfterSends = 0;    // the second packet is acknowledged after this many sends (0: never)
};
void PrintTo(const ResendRow& r, std::ostream* os) { *os << r.name; }

class SendPoolScheduleTest : public ::testing::TestWithParam<ResendRow> {};

TEST_P(SendPoolScheduleTest, EachPacketKeepsItsOwnDoublingWaitsWhileOthersWait) {
  const ResendRow& row = GetParam();
  hx::test::ManualClock clock(0);
  CNetSendPool pool;
  std::map<uint8_t, std::vector<uint32_t>> sends;
  size_t started = 0;
  for (uint32_t t = 0; t <= 600000; t += 100) {
    clock.Set(t);
    if (started < row.firstSends.size() && t == row.firstSends[started]) {
      pool.AddMessage(Msg(static_cast<uint16_t>(started + 1), 10), 3);
      ++started;
    }
    pool.ResendDue();
    while (NetPacket* p = pool.GetFirst()) {
      sends[p->header.sequence].push_back(t);
      pool.PacketSent(p);
    }
    if (row.acknowledgedAfterSends > 0 && sends[2].size() == static_cast<size_t>(row.acknowledgedAfterSends) && pool.InFlight(2)) {
      const uint8_t block[kAckBlockSize] = {2};
      pool.ProcessAcks(block);
    }
  }
  ASSERT_EQ(sends.size(), row.firstSends.size());
  // One packet leaves the list a call: packets falling due on the same turn go on later turns.
  const uint32_t lag = 100 * static_cast<uint32_t>(row.firstSends.size() - 1);
  const std::vector<uint32_t> schedule = {2000, 4000, 8000, 16000, 32000, 64000};
  for (const auto& [sequence, times] : sends) {
    const bool acknowledged = sequence == 2 && row.acknowledgedAfterSends > 0;
    ASSERT_EQ(times.size(), acknowledged ? static_cast<size_t>(row.acknowledgedAfterSends) : schedule.size() + 1) << "packet " << int{sequence};
    for (size_t i = 1; i < times.size(); ++i) {
      EXPECT_GE(times[i] - times[i - 1], schedule[i - 1]) << "packet " << int{sequence} << " send " << i;
      EXPECT_LE(times[i] - times[i - 1], schedule[i - 1] + lag) << "packet " << int{sequence} << " send " << i;
    }
    EXPECT_LE(times.back() - times.front(), CNetSendPool::LastResendAfter(CNetSendPool::kInitialTimeout) + 6 * lag)
        << "packet " << int{sequence};
    EXPECT_FALSE(pool.InFlight(sequence));
  }
  EXPECT_EQ(pool.GivenUpCount(), row.firstSends.size() - (row.acknowledgedAfterSends > 0 ? 1 : 0));
  EXPECT_EQ(pool.FreeCount(), CNetSendPool::kSlotCount);
}

// A newer packet's short wait ends while an older one's long wait still runs.
const ResendRow kResendRows[] = {
    {"SecondSentDuringTheFirstsLongestWait", {0, 63000}},
    {"ThreeSentAtStaggeredTimes", {0, 31000, 95000}},
    {"SecondSentRightAfterTheFirsts", {0, 100}},
    {"FiveSentTwoSecondsApart", {0, 2000, 4000, 6000, 8000}},
    {"SecondAcknowledgedAfterItsThirdSendOthersGoOn", {0, 30000, 31000}, 3},
};
INSTANTIATE_TEST_SUITE_P(Rows, SendPoolScheduleTest, ::testing::ValuesIn(kResendRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Random data whose LZO1X-1 output has exactly the wanted length, found by repeating a
// longer and longer run of it further on.
std::vector<uint8_t> BodyCompressingTo(size_t bodyLength, size_t wanted) {
  std::vector<uint8_t> work = LzoWorkMemory();
  for (size_t run = 0; run + 300 < bodyLength; ++run) {
    std::vector<uint8_t> body(bodyLength);
    std::mt19937 r(3);
    for (uint8_t& b : body) b = static_cast<uint8_t>(r());
    std::copy_n(body.begin() + 100, run, body.begin() + 300);
    std::vector<uint8_t> out(LzoBound(bodyLength));
    size_t n = 0;
    LzoCompress(body.data(), body.size(), out.data(), &n, work.data());
    if (n == wanted) return body;
  }
  return {};
}

struct CompressRow {
  size_t body;
  size_t compressed;  // 0: highly compressible
  bool sentCompressed;
};
void PrintTo(const CompressRow& r, std::ostream* os) { *os << r.body << "->" << r.compressed; }
class CompressionTest : public ::testing::TestWithParam<CompressRow> {};

TEST_P(CompressionTest, KeptOnlyWhenNotLonger) {
  const CompressRow row = GetParam();
  std::vector<uint8_t> body = row.compressed == 0 ? std::vector<uint8_t>(row.body, 'q')
                                                  : BodyCompressingTo(row.body, row.compressed);
  ASSERT_EQ(body.size(), row.body) << "no body found that compresses to " << row.compressed;
  NetPacket p;
  p.header = PacketHeader{PKT_DATA, 9, 3, 0};
  std::copy(body.begin(), body.end(), p.body);
  p.bodyLength = static_cast<uint32_t>(body.size());
  std::vector<uint8_t> work = LzoWorkMemory();
  std::vector<uint8_t> out(kPacketHeaderSize + LzoBound(kMaxBody));
  const size_t n = BuildZoneDatagram(p, out.data(), work.data());
  EXPECT_EQ(out[0], PKT_DATA);
  EXPECT_EQ(out[1], 9);
  EXPECT_EQ(out[2], 3);
  EXPECT_EQ(out[3], row.sentCompressed ? 1 : 0);
  if (!row.sentCompressed) {
    EXPECT_EQ(n, kPacketHeaderSize + row.body);
    return;
  }
  if (row.compressed != 0) {
    EXPECT_EQ(n, kPacketHeaderSize + row.compressed);
  }
  PacketHeader h;
  std::vector<uint8_t> back(kMaxBody);
  size_t length = 0;
  ASSERT_EQ(DecodeDatagram(out.data(), n, h, back.data(), length), DatagramError::kNone);
  EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.begin() + static_cast<long>(length)), body);
}

const CompressRow kCompressRows[] = {
    {500, 0, false},   // not offered to LZO
    {501, 0, true},    // shrinks
    {501, 501, true},  // same size: kept
    {501, 502, false}, // grows: sent plain
    {1532, 0, true},
};
INSTANTIATE_TEST_SUITE_P(Rows, CompressionTest, ::testing::ValuesIn(kCompressRows));

}  // namespace
