// Reliable message exchange through the simulated network.
#include "tests/net/peers/ReliableExchange.h"

#include <map>
#include <set>
#include <utility>

namespace hx::test {

namespace {

// Message `id` counted at its receiver: twice-or-more and never. Every `skipEvery`th id (when not
// 0) was not sent.
void Count(const std::map<uint16_t, int>& got, uint16_t base, int total, uint32_t& twice, uint32_t& lost,
           int skipEvery = 0) {
  for (int i = 0; i < total; ++i) {
    if (skipEvery != 0 && i % skipEvery == 0) continue;
    auto it = got.find(static_cast<uint16_t>(base + i));
    if (it == got.end()) ++lost;
    else if (it->second > 1) twice += static_cast<uint32_t>(it->second - 1);
  }
}

uint32_t CopiesOfReliablePackets(const std::vector<Bytes>& delivered) {
  std::set<std::pair<uint8_t, Bytes>> seen;
  uint32_t copies = 0;
  Bytes body(kMaxBody);
  for (const Bytes& d : delivered) {
    PacketHeader h;
    size_t length = 0;
    if (DecodeDatagram(d.data(), d.size(), h, body.data(), length) != DatagramError::kNone) continue;
    if (h.type != PKT_DATA || !IsReliableFlags(h.flags)) continue;
    if (!seen.emplace(h.sequence, Bytes(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(length))).second) ++copies;
  }
  return copies;
}

}  // namespace

ExchangeResult ExchangeReliableMessages(NetSession& s, int perClass, const ExchangePace& pace) {
  CNetClient& c = s.Client();
  ExchangeResult r;
  // The zone's character data ends the client's half-second acknowledgements, as in the game:
  // from then on the client acknowledges only with what it sends and in answer to the zone's
  // acknowledgements, and a zone that sends more than it hears from the client resends
  // packets whose acknowledgements were lost.
  s.Zone().SendGameMessage(MSG_PC_DATA, Bytes(16, 0), 3);
  if (!s.StepUntilMessage(MSG_PC_DATA)) return r;
  const int total = 2 * perClass;
  int fromZone = 0;
  int fromClient = 0;
  for (int step = 0; step < 100000; ++step) {
    // The zone sends a message every 5 steps, the client one every 20.
    // A message the full send pool refuses is offered again at the next turn.
    if (fromZone < total && step % 5 == 0) {
      const bool state = pace.stateEvery != 0 && fromZone % pace.stateEvery == 0;
      const Bytes data = state ? Bytes(40, 0x5A) : Bytes(8 + fromZone % 50, static_cast<uint8_t>(fromZone));
      const uint16_t id = state ? kZoneStateId : static_cast<uint16_t>(kZoneMessageBase + fromZone);
      if (s.Zone().SendGameMessage(id, data, fromZone % 2 == 0 ? 3 : 7) == 0) {
        ++fromZone;
        r.statesSent += state ? 1 : 0;
      } else {
        ++r.refused;
      }
    }
    if (step % 20 == 0) {
      // After its reliable messages the client goes on with unreliable ones, as a game does.
      const bool reliable = fromClient < total;
      const Bytes data(8 + fromClient % 50, static_cast<uint8_t>(fromClient));
      const uint16_t id = reliable ? static_cast<uint16_t>(kClientMessageBase + fromClient) : kClientUnreliableId;
      const int sent = c.Send(MsgHeader{id, static_cast<uint16_t>(data.size()), const_cast<uint8_t*>(data.data())},
                              !reliable ? 1 : fromClient % 2 == 0 ? 3 : 7);
      if (reliable && sent == 0) ++fromClient;
      else if (reliable) ++r.refused;
    }
    s.Step(pace.stepMs, 100);
    if (fromClient == total && fromZone == total && step % 50 == 0 && !s.Zone().ResendPending() &&
        !c.HasUnacknowledged()) {
      r.finished = true;
      break;
    }
  }
  std::map<uint16_t, int> atZone;
  for (const ZoneMessage& m : s.Zone().Messages()) ++atZone[m.id];
  std::map<uint16_t, int> atClient;
  for (const PolledMsg& m : s.Polled()) ++atClient[m.id];
  Count(atZone, kClientMessageBase, total, r.twiceAtZone, r.lostAtZone);
  Count(atClient, kZoneMessageBase, total, r.twiceAtClient, r.lostAtClient, pace.stateEvery);
  r.statesAtClient = static_cast<uint32_t>(atClient[kZoneStateId]);
  r.copiesToClient = CopiesOfReliablePackets(s.Zone().DeliveredToClient());
  return r;
}

}  // namespace hx::test
