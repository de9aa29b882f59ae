// Reliable messages of both classes exchanged each way through the simulated network, with
// every message counted at its receiver: how many arrived twice and how many never arrived.
#pragma once

#include "tests/net/peers/NetSession.h"

#include <cstdint>

namespace hx::test {

constexpr uint16_t kClientMessageBase = 0x1000;
constexpr uint16_t kZoneMessageBase = 0x3000;
constexpr uint16_t kClientUnreliableId = 0x2FFF;
// A state message the zone sends again and again with the same bytes.
constexpr uint16_t kZoneStateId = 0x2F10;

// 20% loss and nothing else.
constexpr NetSimSettings kLossOnly{0.20, 0.0, 0, 0, 0.0, 0};
// 20% loss, 2% duplication, 20 ms delay with 10 ms jitter, 4% of datagrams held back 300 ms.
constexpr NetSimSettings kLossy{0.20, 0.02, 20, 10, 0.04, 300};

struct ExchangeResult {
  uint32_t twiceAtZone = 0;
  uint32_t lostAtZone = 0;
  uint32_t twiceAtClient = 0;
  uint32_t lostAtClient = 0;
  // Copies of reliable packets the client already had that reached it (resends whose
  // acknowledgement was lost, and duplicated datagrams).
  uint32_t copiesToClient = 0;
  uint32_t refused = 0;    // sends a full send pool refused (offered again later)
  uint32_t statesSent = 0;       // the zone's repeated state messages
  uint32_t statesAtClient = 0;   // and how many the client read
  bool finished = false;  // every message sent and nothing left to resend either way
};

struct ExchangePace {
  uint32_t stepMs = 10;  // the clock's move per step: the zone sends every 5 steps, the client every 20
  int stateEvery = 0;    // when not 0, every such message of the zone is the same state message instead
};

// Sends `perClass` reliable messages of class 3 and as many of class 7 each way (the zone one
// every 5 steps of the session's clock, the client one every 20 and then unreliable ones),
// then steps until neither side has anything to resend.
ExchangeResult ExchangeReliableMessages(NetSession& s, int perClass, const ExchangePace& pace = {});

}  // namespace hx::test
