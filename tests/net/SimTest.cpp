// Reliable delivery through the simulated network: loss, duplication, delay and reordering.
#include "net/NetClient.h"
#include "tests/net/peers/NetSession.h"
#include "tests/net/peers/ReliableExchange.h"
#include "tests/net/peers/StateStream.h"

#include "platform/sys/Sys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <string>

namespace {

using namespace hx::test;

// Message ids of the zone, per class, in the order they first reached the client in any
// datagram: the order in which each should be read once.
std::map<int, std::vector<uint16_t>> FirstArrivalOrder(const std::vector<Bytes>& delivered) {
  std::map<int, std::vector<uint16_t>> order;
  std::set<uint16_t> seen;
  std::vector<uint8_t> body(kMaxBody);
  for (const Bytes& d : delivered) {
    PacketHeader h;
    size_t length = 0;
    if (DecodeDatagram(d.data(), d.size(), h, body.data(), length) != DatagramError::kNone) continue;
    if (h.type != PKT_DATA && h.type != PKT_DATA_ACK) continue;
    size_t at = h.type == PKT_DATA_ACK ? kAckBlockSize : 0;
    while (at + 4 <= length) {
      const uint16_t m = platform::LoadU16LE(body.data() + at);
      const uint16_t id = platform::LoadU16LE(body.data() + at + 2);
      if (id >= kZoneMessageBase && id < kZoneMessageBase + 0x1000 && seen.insert(id).second) order[ClassOfFlags(h.flags)].push_back(id);
      at += 4 + m;
    }
  }
  return order;
}

struct SimRun {
  uint32_t seed;
  bool lossOnly;     // 20% loss and nothing else, else loss with duplication, delay and reordering
  bool growResends;  // the zone adds new messages to packets waiting for their resend
  // Every fifth zone message is the same state message, at 5 packets a second: a round of the
  // 255 numbers takes about 51 s, and the state falls under a number that carried it the round
  // before.
  bool repeatState = false;
  uint32_t stepMs = 40;  // with a repeated state: the zone sends every 5 steps (40: 5 a second)
};
void PrintTo(const SimRun& r, std::ostream* os) {
  *os << "seed " << r.seed << (r.lossOnly ? " loss only" : "") << (r.growResends ? " growing" : "")
      << (r.repeatState ? " repeated state" : "") << (r.stepMs != 40 ? " step " + std::to_string(r.stepMs) + " ms" : "");
}

std::vector<SimRun> SimRuns() {
  std::vector<SimRun> runs;
  for (uint32_t seed = 1; seed <= 24; ++seed) runs.push_back(SimRun{seed, true, false});
  for (uint32_t seed = 1; seed <= 24; ++seed) runs.push_back(SimRun{seed, false, false});
  for (uint32_t seed = 101; seed <= 116; ++seed) runs.push_back(SimRun{seed, false, true});
  for (uint32_t seed = 201; seed <= 212; ++seed) runs.push_back(SimRun{seed, true, false, true});
  for (uint32_t seed = 301; seed <= 306; ++seed) runs.push_back(SimRun{seed, false, false, true});
  // The same state at 3, 6 and 7 reliable packets a second.
  for (uint32_t step : {67u, 33u, 28u})
    for (uint32_t seed = 401; seed <= 406; ++seed) runs.push_back(SimRun{seed, seed % 2 == 1, false, true, step});
  return runs;
}

class NetSimSeedTest : public ::testing::TestWithParam<SimRun> {};

TEST_P(NetSimSeedTest, ReliableMessagesArriveExactlyOnceInArrivalOrder) {
  const SimRun run = GetParam();
  NetSession s(run.seed);
  ASSERT_TRUE(s.ReachPlaying());
  const NetSimSettings settings = run.lossOnly ? kLossOnly : kLossy;
  s.Zone().SetSimulation(settings, settings);
  s.Zone().GrowResends(run.growResends);
  CNetClient& c = s.Client();
  const ExchangeResult r = run.repeatState ? ExchangeReliableMessages(s, 250, ExchangePace{run.stepMs, 5})
                                            : ExchangeReliableMessages(s, 150);
  ASSERT_EQ(c.GetState(), STAT_PLAYING);
  EXPECT_GT(s.Zone().SimulatedLosses(), 50u);
  if (!run.lossOnly) {
    EXPECT_GT(s.Zone().SimulatedDuplicates(), 0u);
  }
  if (run.growResends) {
    EXPECT_GT(s.Zone().GrownResends(), 0u);
  }
  EXPECT_TRUE(r.finished);

  // Each way, each reliable message once. None is lost but with a packet given up after all
  // seven sends were lost (logged and counted; about one packet in 80,000 at 20% loss), which
  // takes its few messages with it.
  EXPECT_EQ(r.twiceAtZone, 0u);
  EXPECT_EQ(r.twiceAtClient, 0u);
  EXPECT_LE(r.lostAtZone, 4u * c.GivenUpPackets());
  EXPECT_LE(r.lostAtClient, 4u * s.Zone().GivenUp());
  // The repeated state: each one sent read once.
  EXPECT_LE(r.statesAtClient, r.statesSent);
  EXPECT_GE(r.statesAtClient + 4u * s.Zone().GivenUp(), r.statesSent);
  if (run.repeatState) {
    EXPECT_EQ(r.statesSent, 100u);
  }

  // Zone to client: in first-arrival order within each class.
  std::map<int, std::vector<uint16_t>> got;
  for (const PolledMsg& m : s.Polled()) {
    if (m.id < kZoneMessageBase || m.id >= kZoneMessageBase + 0x1000) continue;
    got[(m.id - kZoneMessageBase) % 2 == 0 ? 3 : 7].push_back(m.id);
  }
  const auto expected = FirstArrivalOrder(s.Zone().DeliveredToClient());
  EXPECT_EQ(got[3], expected.at(3));
  EXPECT_EQ(got[7], expected.at(7));
}

INSTANTIATE_TEST_SUITE_P(Seeds, NetSimSeedTest, ::testing::ValuesIn(SimRuns()),
                         [](const auto& info) {
                           return std::string(info.param.repeatState ? "RepeatedState" : "") +
                                  (info.param.stepMs != 40 ? "Step" + std::to_string(info.param.stepMs) : "") +
                                  (info.param.lossOnly ? "LossOnly" : info.param.growResends ? "Growing" : "Lossy") +
                                  std::to_string(info.param.seed);
                         });

// The zone's reliable packets straight into the receive queue for five minutes at a steady rate,
// every fifth the same state message, at 20% loss alone and with duplication and reordering:
// each message is read once and the state as often as it was sent.
struct StreamRun {
  double perSecond;
  uint32_t seed;
  bool lossOnly;
};
void PrintTo(const StreamRun& r, std::ostream* os) {
  *os << r.perSecond << "/s seed " << r.seed << (r.lossOnly ? " loss only" : " lossy");
}
std::vector<StreamRun> StreamRuns() {
  std::vector<StreamRun> runs;
  for (double rate : {3.0, 5.0, 6.0, 7.0, 7.3})
    for (uint32_t seed = 1; seed <= 6; ++seed) runs.push_back(StreamRun{rate, seed, seed % 2 == 1});
  return runs;
}
class StateStreamTest : public ::testing::TestWithParam<StreamRun> {};

TEST_P(StateStreamTest, EachMessageIsReadOnceAndTheStateAsOftenAsSent) {
  const StreamRun run = GetParam();
  StreamPace pace;
  pace.packetsPerSecond = run.perSecond;
  pace.seconds = 300;
  const StreamResult r = StreamStates(run.seed, run.lossOnly ? kLossOnly : kLossy, pace);
  EXPECT_GT(r.sent, static_cast<uint32_t>(run.perSecond * 290));
  EXPECT_EQ(r.givenUp, 0u);
  EXPECT_EQ(r.misacked, 0u);
  EXPECT_EQ(r.twice, 0u);
  EXPECT_EQ(r.lost, 0u);
  EXPECT_EQ(r.statesRead, r.statesSent);
}
INSTANTIATE_TEST_SUITE_P(Rates, StateStreamTest, ::testing::ValuesIn(StreamRuns()), [](const auto& info) {
  return "PerSecondX10_" + std::to_string(static_cast<int>(info.param.perSecond * 10)) + "_Seed" +
         std::to_string(info.param.seed);
});

// A client whose receive side stalls 9 s every minute (nothing taken off the socket, nothing
// acknowledged) at 20% loss for ten minutes: judged by the datagrams' arrival ticks, no message
// is read twice and no more states are lost than in the same run without stalls.
class StalledStreamTest : public ::testing::TestWithParam<StreamRun> {};

TEST_P(StalledStreamTest, NothingIsReadTwiceAndNoStateIsLostBeyondTheRunWithoutStalls) {
  const StreamRun run = GetParam();
  StreamPace pace;
  pace.packetsPerSecond = run.perSecond;
  const StreamResult steady = StreamStates(run.seed, kLossOnly, pace);
  pace.stallEveryMs = 60000;
  pace.stallMs = 9000;
  const StreamResult r = StreamStates(run.seed, kLossOnly, pace);
  EXPECT_GT(r.sent, static_cast<uint32_t>(run.perSecond * 580));
  EXPECT_EQ(r.twice, 0u);
  EXPECT_LE(r.statesRead, r.statesSent);
  EXPECT_LE(r.statesSent - r.statesRead, steady.statesSent - steady.statesRead);
  EXPECT_LE(r.lost, r.givenUp + r.misacked);
}
INSTANTIATE_TEST_SUITE_P(Rates, StalledStreamTest, ::testing::ValuesIn([] {
                           std::vector<StreamRun> runs;
                           for (double rate : {3.0, 5.0, 6.0, 7.0})
                             for (uint32_t seed = 1; seed <= 6; ++seed) runs.push_back(StreamRun{rate, seed, true});
                           return runs;
                         }()),
                         [](const auto& info) {
                           return "PerSecond" + std::to_string(static_cast<int>(info.param.perSecond)) + "_Seed" +
                                  std::to_string(info.param.seed);
                         });

// Zone messages of about 700 bytes that do not compress: two to a datagram.
Bytes BurstPayload(int n) {
  Bytes b(700);
  uint32_t x = 2654435761u * static_cast<uint32_t>(n + 1);
  for (uint8_t& v : b) {
    x = x * 1664525u + 1013904223u;
    v = static_cast<uint8_t>(x >> 24);
  }
  return b;
}

struct BurstRun {
  const char* name;
  bool loss;
};
class NetBurstTest : public ::testing::TestWithParam<BurstRun> {};

// The zone sends `messages` burst messages of class 3 as fast as its send pool takes them; each
// reaches the game once, whole, in first-arrival order.
void SendBurstAndExpectEachMessageOnceInOrder(NetSession& s, int messages) {
  int sent = 0;
  auto polledCount = [&] {
    int n = 0;
    for (const PolledMsg& m : s.Polled()) n += m.id >= kZoneMessageBase && m.id < kZoneMessageBase + messages;
    return n;
  };
  for (int step = 0; step < 5000 && (sent < messages || polledCount() < messages); ++step) {
    while (sent < messages &&
           s.Zone().SendGameMessage(static_cast<uint16_t>(kZoneMessageBase + sent), BurstPayload(sent), 3) == 0)
      ++sent;
    s.Step(50, 400);
  }
  std::vector<uint16_t> got;
  for (const PolledMsg& m : s.Polled()) {
    if (m.id < kZoneMessageBase || m.id >= kZoneMessageBase + messages) continue;
    got.push_back(m.id);
    EXPECT_EQ(m.data, BurstPayload(m.id - kZoneMessageBase)) << m.id;
  }
  EXPECT_EQ(got.size(), static_cast<size_t>(messages));
  EXPECT_EQ(got, FirstArrivalOrder(s.Zone().DeliveredToClient())[3]);
}

// Each step the zone sends what its send pool takes at once: far more datagrams than the
// receive thread takes off the socket in one call.
TEST_P(NetBurstTest, DatagramsWaitingBeyondOneReceiveArriveOnceInFirstArrivalOrder) {
  NetSession s(9);
  ASSERT_TRUE(s.ReachPlaying());
  if (GetParam().loss) s.Zone().SetSimulation(kLossOnly, kLossOnly);
  SendBurstAndExpectEachMessageOnceInOrder(s, 300);
  if (GetParam().loss) {
    EXPECT_GT(s.Zone().SimulatedLosses(), 10u);
  }
  EXPECT_EQ(s.Client().GetState(), STAT_PLAYING);
}

// The receive thread waits in its receive call: a stop while a burst is in flight ends that wait
// at once, and the restarted client takes its next burst whole.
TEST(NetBurstStopTest, StopDuringABurstReturnsPromptlyAndTheRestartedClientGetsItsNextBurstOnceInOrder) {
  NetSession s(11);
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(s.ReachPlaying()) << "round " << round;
    s.Polled().clear();
    // In flight: reliable packets straight from the zone, some taken and read, the rest on their way.
    for (int n = 1; n <= 120; ++n) {
      s.Zone().SendPacket(PKT_DATA, static_cast<uint8_t>(n), 3, PackedMsg(static_cast<uint16_t>(0x4B00 + n), BurstPayload(n)));
      if (n == 40) s.Step(0, 10);
    }
    const auto start = std::chrono::steady_clock::now();
    s.Client().Disconnect();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "round " << round;
    EXPECT_EQ(s.Client().GetState(), STAT_SHUTDOWN);
    std::set<uint16_t> once;
    for (const PolledMsg& m : s.Polled()) EXPECT_TRUE(once.insert(m.id).second) << "round " << round << " id " << m.id;
    ASSERT_EQ(s.Client().Start(), 0);
  }
  // The last session: a burst through to the end.
  ASSERT_TRUE(s.ReachPlaying());
  s.Polled().clear();
  SendBurstAndExpectEachMessageOnceInOrder(s, 200);
  EXPECT_EQ(s.Client().GetState(), STAT_PLAYING);
}

const BurstRun kBurstRuns[] = {{"NoLoss", false}, {"LossOnly", true}};
INSTANTIATE_TEST_SUITE_P(Runs, NetBurstTest, ::testing::ValuesIn(kBurstRuns),
                         [](const auto& info) { return std::string(info.param.name); });

// The client's acknowledgements are lost often enough that the zone resends packets the client
// already has, some of them after the numbers have come round; every copy is dropped.
TEST(NetSimTest, CopiesOfPacketsTheClientHadAreDroppedWhenItsAcknowledgementsAreLost) {
  uint32_t copies = 0;
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    NetSession s(seed);
    ASSERT_TRUE(s.ReachPlaying());
    s.Zone().SetSimulation(kLossOnly, kLossOnly);
    const ExchangeResult r = ExchangeReliableMessages(s, 150);
    EXPECT_EQ(r.twiceAtClient, 0u) << "seed " << seed;
    EXPECT_EQ(r.lostAtClient, 0u) << "seed " << seed;
    copies += r.copiesToClient;
  }
  EXPECT_GT(copies, 0u);
}

TEST(NetSimTest, PacketLostSevenTimesIsGivenUpLoggedAndCounted) {
  NetSession s(5);
  ASSERT_TRUE(s.ReachPlaying());
  std::vector<std::string> lines;
  platform::SetLogSink([&](const char* line) { lines.emplace_back(line); });
  s.Zone().SetSimulation(NetSimSettings{1.0, 0, 0, 0}, NetSimSettings{});
  uint8_t b = 1;
  ASSERT_EQ(s.Client().Send(MsgHeader{0x1234, 1, &b}, 3), 0);
  s.StepUntil([&] { return s.Client().GivenUpPackets() > 0; }, 400, 1000, 5);
  platform::SetLogSink(nullptr);
  EXPECT_EQ(s.Client().GivenUpPackets(), 1u);
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("WARNING::Reliable packet") == 0; }));
  EXPECT_EQ(s.Client().GetState(), STAT_PLAYING);
}

}  // namespace
