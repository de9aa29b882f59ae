// A zone's stream of reliable packets straight into the receive queue, in one thread on the test
// clock: the zone's send pool, the simulated network both ways, the receive queue and the client's
// record of received numbers, whose acknowledgements go back on a fixed period. Each datagram
// reaches the queue with its arrival tick, as the receive thread takes it from the socket. Every
// `stateEvery`-th message is the same state message; the others each carry their own index.
#pragma once

#include "tools/netpeers/NetSim.h"

#include <cstdint>

namespace hx::test {

struct StreamPace {
  double packetsPerSecond = 5.0;  // the zone's reliable packets, one message each
  int stateEvery = 5;
  uint32_t seconds = 600;
  uint32_t ackEveryMs = 100;  // the client's acknowledgements (its flushes)
  // Now and then the client stalls: nothing taken off the socket and no acknowledgement for
  // stallMs every stallEveryMs (0: never).
  uint32_t stallEveryMs = 0;
  uint32_t stallMs = 0;
  // Each datagram is judged by the tick it arrived (the kernel's stamp); false: by the tick it is
  // taken off the socket (a socket without stamps).
  bool stamped = true;
};

struct StreamResult {
  uint32_t sent = 0;          // messages the zone sent
  uint32_t twice = 0;         // unique messages read more than once (extra reads)
  uint32_t lost = 0;          // unique messages never read
  uint32_t statesSent = 0;
  uint32_t statesRead = 0;
  uint32_t givenUp = 0;       // packets the zone gave up
  uint32_t lateCopies = 0;    // copies that reached the client 60 s or more after their packet's first send
  // Packets the zone took for acknowledged though the client never had them: a block named their
  // number for an earlier packet under it (the number came free and was used again at once).
  uint32_t misacked = 0;
};

StreamResult StreamStates(uint32_t seed, const peers::NetSimSettings& link, const StreamPace& pace);

}  // namespace hx::test
