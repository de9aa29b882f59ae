// Reliable delivery through the simulated network: loss, duplication, delay and reordering.
#include "net/NetClient.h"
#include "tests/net/peers/NetSession.h"

#include "platform/sys/Sys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace {

using namespace hx::test;

constexpr uint16_t kClientBase = 0x1000;
constexpr uint16_t kZoneBase = 0x3000;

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
      if (id >= kZoneBase && id < kZoneBase + 0x1000 && seen.insert(id).second) order[ClassOfFlags(h.flags)].push_back(id);
      at += 4 + m;
    }
  }
  return order;
}

struct SimRun {
  uint32_t seed;
  bool growResends;  // the zone adds new messages to packets waiting for their resend
};
void PrintTo(const SimRun& r, std::ostream* os) { *os << "seed " << r.seed << (r.growResends ? " growing" : ""); }

std::vector<SimRun> SimRuns() {
  std::vector<SimRun> runs;
  for (uint32_t seed = 1; seed <= 24; ++seed) runs.push_back(SimRun{seed, false});
  for (uint32_t seed = 101; seed <= 116; ++seed) runs.push_back(SimRun{seed, true});
  return runs;
}

class NetSimSeedTest : public ::testing::TestWithParam<SimRun> {};

TEST_P(NetSimSeedTest, ReliableMessagesArriveExactlyOnceInArrivalOrderAtTwentyPercentLoss) {
  NetSession s(GetParam().seed);
  ASSERT_TRUE(s.ReachPlaying());
  // 20% loss, 2% duplication, 4% of datagrams held back behind later ones.
  const NetSimSettings lossy{0.20, 0.02, 20, 10, 0.04, 300};
  s.Zone().SetSimulation(lossy, lossy);
  s.Zone().GrowResends(GetParam().growResends);
  CNetClient& c = s.Client();
  constexpr int kEach = 300;  // 150 reliable messages per class each way
  int sent = 0;
  for (int step = 0; step < 60000; ++step) {
    // One reliable message each way every 50 ms.
    if (sent < kEach && step % 5 == 0) {
      Bytes data(8 + sent % 50, static_cast<uint8_t>(sent));
      const int cls = sent % 2 == 0 ? 3 : 7;
      ASSERT_EQ(c.Send(MsgHeader{static_cast<uint16_t>(kClientBase + sent), static_cast<uint16_t>(data.size()), data.data()}, cls), 0);
      s.Zone().SendGameMessage(static_cast<uint16_t>(kZoneBase + sent), data, cls);
      ++sent;
    }
    s.Step(10, 100);
    if (sent == kEach && step % 50 == 0 && !s.Zone().ResendPending() && !c.HasUnacknowledged()) break;
  }
  ASSERT_EQ(c.GetState(), STAT_PLAYING);
  EXPECT_GT(s.Zone().SimulatedLosses(), 50u);
  EXPECT_GT(s.Zone().SimulatedDuplicates(), 0u);
  if (GetParam().growResends) {
    EXPECT_GT(s.Zone().GrownResends(), 0u);
  }

  // Client to zone: each reliable message once, none lost unless given up.
  std::map<uint16_t, int> atZone;
  for (const ZoneMessage& m : s.Zone().Messages()) {
    if (m.id >= kClientBase && m.id < kClientBase + kEach) ++atZone[m.id];
  }
  for (const auto& [id, n] : atZone) EXPECT_EQ(n, 1) << "message " << id;
  // A given-up packet (logged and counted) takes its few messages with it; nothing else is lost.
  EXPECT_LE(kEach - atZone.size(), 10u * c.GivenUpPackets());

  // Zone to client: each once, in first-arrival order within its class, none lost.
  std::map<int, std::vector<uint16_t>> got;
  std::map<uint16_t, int> atClient;
  for (const PolledMsg& m : s.Polled()) {
    if (m.id < kZoneBase || m.id >= kZoneBase + kEach) continue;
    ++atClient[m.id];
    got[(m.id - kZoneBase) % 2 == 0 ? 3 : 7].push_back(m.id);
  }
  for (const auto& [id, n] : atClient) EXPECT_EQ(n, 1) << "message " << id;
  EXPECT_EQ(s.Zone().GivenUp(), 0u);
  EXPECT_EQ(atClient.size(), static_cast<size_t>(kEach));
  const auto expected = FirstArrivalOrder(s.Zone().DeliveredToClient());
  EXPECT_EQ(got[3], expected.at(3));
  EXPECT_EQ(got[7], expected.at(7));
}

INSTANTIATE_TEST_SUITE_P(Seeds, NetSimSeedTest, ::testing::ValuesIn(SimRuns()),
                         [](const auto& info) {
                           return (info.param.growResends ? "Growing" : "Plain") + std::to_string(info.param.seed);
                         });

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
