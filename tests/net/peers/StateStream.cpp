// A zone's reliable stream into the receive queue on the test clock.
#include "tests/net/peers/StateStream.h"

#include "net/Lzo.h"
#include "net/NetSendPool.h"
#include "net/RcvPkt.h"
#include "platform/sys/Sys.h"
#include "tests/net/TestClock.h"

#include <map>
#include <vector>

namespace hx::test {

namespace {

constexpr uint16_t kStreamId = 0x3100;
constexpr uint16_t kStreamStateId = 0x2F20;
// The clock moves in whole steps, so sends, arrivals and acknowledgements are seen at multiples of
// 10 ms.
constexpr uint32_t kStepMs = 10;

using Bytes = std::vector<uint8_t>;

}  // namespace

StreamResult StreamStates(uint32_t seed, const peers::NetSimSettings& link, const StreamPace& pace) {
  ManualClock clock;
  CNetSendPool zone;
  CNetSendPool client;  // only its record of received numbers and its acknowledgement packets
  CRcvPkt queue;
  peers::NetSim toClient(seed, link);
  // The way back gets its own seed derived from the first (1 gives 7920), so the two directions do
  // not repeat one another's losses.
  peers::NetSim toZone(seed * 7919u + 1u, link);
  const std::vector<uint8_t> work = LzoWorkMemory();
  Bytes datagram(kPacketHeaderSize + LzoBound(kMaxBody));
  Bytes body(kMaxBody);
  uint8_t buffer[kMaxMsgLength];
  std::vector<uint8_t> reads;  // by message index
  std::map<Bytes, uint32_t> firstSent;
  // Filled by TakeDue alongside the datagrams it returns: arrivals[i] belongs to due[i].
  std::vector<uint32_t> arrivals;  // of the datagrams taken in a step
  // By number: the datagram of the zone's packet now under it, and whether the client has had it.
  std::map<uint8_t, Bytes> currentUse;
  bool useReceived[256] = {};
  StreamResult r;

  auto flush = [&](CNetSendPool& pool, peers::NetSim& sim, bool fromZone) {
    while (NetPacket* p = pool.GetFirst()) {
      const size_t n = BuildZoneDatagram(*p, datagram.data(), const_cast<uint8_t*>(work.data()));
      Bytes d(datagram.begin(), datagram.begin() + static_cast<std::ptrdiff_t>(n));
      // Resends are left out, so the first-send time stays that of the original. This must run
      // before PacketSent. The key is the whole datagram: an identical one sent anew replaces the
      // earlier time.
      if (fromZone && p->sendCount == 0) {
        firstSent[d] = clock.Now();
        currentUse[p->header.sequence] = d;
        useReceived[p->header.sequence] = false;
      }
      sim.Offer(std::move(d), clock.Now());
      pool.PacketSent(p);
    }
  };
  const uint32_t sendUntil = pace.seconds * 1000u;
  // At the default 5 packets a second the gap is 200 ms, one message every 20 steps. A gap under
  // 10 ms makes the loop below send several in one step.
  const double gapMs = 1000.0 / pace.packetsPerSecond;
  double nextSend = 0.0;
  uint32_t nextAck = 0;
  const uint32_t start = clock.Now();
  // The extra 400 seconds bound the draining phase; normally the loop ends earlier, once nothing
  // waits to be resent and both directions are empty.
  for (uint32_t t = 0; t < sendUntil + 400000u; t += kStepMs) {
    clock.Set(start + t);
    const bool sending = t < sendUntil;
    if (!sending && !zone.ResendPending() && toClient.Pending() == 0 && toZone.Pending() == 0) break;
    while (sending && nextSend <= static_cast<double>(t)) {
      nextSend += gapMs;
      // r.sent grows on success alone, so a refused message keeps its index and kind at the next
      // try. With stateEvery 5, messages 0, 5 and 10 are states.
      const bool state = pace.stateEvery != 0 && r.sent % static_cast<uint32_t>(pace.stateEvery) == 0;
      Bytes payload = state ? Bytes(40, 0x5A) : Bytes(8, 0);
      if (!state) platform::StoreU32LE(payload.data(), r.sent);
      const MsgHeader m{state ? kStreamStateId : kStreamId, static_cast<uint16_t>(payload.size()), payload.data()};
      // One message a packet: each is flushed before the next is placed.
      if (zone.AddMessage(m, 3) != 0) {
        nextSend -= gapMs;  // the pool is full: offered again next step
        break;
      }
      flush(zone, toClient, true);
      ++r.sent;
      r.statesSent += state ? 1 : 0;
      reads.push_back(state ? 1 : 0);  // a state's index counts as read once
    }
    zone.ResendDue();
    flush(zone, toClient, true);
    // The stall is the tail of the period: with stallEveryMs 10000 and stallMs 2000 it covers 8000
    // to 9990. Meanwhile the zone goes on sending and datagrams wait in the simulated network.
    const bool stalled = pace.stallEveryMs != 0 && t % pace.stallEveryMs >= pace.stallEveryMs - pace.stallMs;
    if (!stalled) {
      const std::vector<Bytes> due = toClient.TakeDue(clock.Now(), &arrivals);
      for (size_t i = 0; i < due.size(); ++i) {
        const Bytes& d = due[i];
        PacketHeader h;
        size_t length = 0;
        if (DecodeDatagram(d.data(), d.size(), h, body.data(), length) != DatagramError::kNone) continue;
        auto first = firstSent.find(d);
        if (first != firstSent.end() && clock.Now() - first->second >= 60000) ++r.lateCopies;
        // Comparing the whole datagram, not the number alone, keeps a late copy of an earlier
        // packet from marking the number's newer use as received.
        if (currentUse[h.sequence] == d) useReceived[h.sequence] = true;
        client.NoteReceived(h.sequence);
        RcvSlot* slot = queue.WriteSlot();
        if (slot == nullptr) continue;
        slot->header = h;
        slot->header.compressed = 0;
        std::copy(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(length), slot->body);
        slot->bodyLength = static_cast<uint32_t>(length);
        // The two ticks part after a stall: a datagram that arrived at 8500 and was taken at 10000
        // is judged by one or the other.
        queue.QueuePacket(0, pace.stamped ? arrivals[i] : clock.Now());
      }
      MsgHeader out{0, 0, buffer};
      while (queue.UsedCount() > 0) {
        if (queue.GetMessage(out) == 0) continue;
        if (out.id == kStreamStateId) ++r.statesRead;
        else if (out.id == kStreamId) ++reads[platform::LoadU32LE(out.payload)];
      }
      if (t >= nextAck) {
        nextAck = t + pace.ackEveryMs;
        if (client.QueueAck() == 0) flush(client, toZone, false);
      }
    }
    for (const Bytes& d : toZone.TakeDue(clock.Now())) {
      PacketHeader h;
      size_t length = 0;
      if (DecodeDatagram(d.data(), d.size(), h, body.data(), length) != DatagramError::kNone) continue;
      if (h.type == PKT_DATA_ACK && length >= kAckBlockSize) {
        // Counted before ProcessAcks, while the packets named by the block are still in flight.
        // Zero entries are passed over.
        for (size_t i = 0; i < kAckBlockSize; ++i) r.misacked += body[i] != 0 && zone.InFlight(body[i]) && !useReceived[body[i]];
        zone.ProcessAcks(body.data());
      }
    }
  }
  // A message read three times adds 2 to twice, one read once adds nothing. States were entered as
  // 1, so they count in neither total.
  for (uint8_t n : reads) {
    if (n == 0) ++r.lost;
    else r.twice += n - 1u;
  }
  r.givenUp = zone.GivenUpCount();
  return r;
}

}  // namespace hx::test
