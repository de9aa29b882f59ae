// Reliable messages of both classes exchanged each way through the simulated network, with
// every message counted at its receiver: how many arrived twice and how many never arrived.
#pragma once

#include "tests/net/peers/NetSession.h"

#include <cstdint>

namespace hx::test {

constexpr uint16_t kClientMessageBase = 0x1000;
constexpr uint16_t kZoneMessageBase = 0x3000;
constexpr uint16_t kClientUnreliableId = 0x2FFF;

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
  bool finished = false;  // every message sent and nothing left to resend either way
};

// Sends `perClass` reliable messages of class 3 and as many of class 7 each way (the zone one
// every 50 ms of the session's clock, the client one every 200 ms and then unreliable ones),
// then steps until neither side has anything to resend.
ExchangeResult ExchangeReliableMessages(NetSession& s, int perClass);

}  // namespace hx::test
