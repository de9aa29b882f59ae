// The zone server's answer to the own character's action request: the sit (1) seats and the
// stand (2) stands the character of the last position update, whose new state (2 seated,
// 0 normal) goes back as the entity state message. A request of another size, another action
// or one before any position update is refused: recorded and logged, nothing sent.
#pragma once

#include <cstdint>

#include "tools/hxserver/ZoneRecord.h"
#include "tools/netpeers/ZonePeer.h"

namespace hx::server {

struct RestAnswer {
  uint32_t character = 0;  // of the last position update
  uint32_t sequence = 0;   // of the entity states sent

  // `log` gets the reason of a refused request.
  void OnZoneMessage(const peers::ZoneMessage& m, peers::ZonePeer& zone, const ZoneRecordFn& record,
                     const ZoneRecordFn& log);
};

}  // namespace hx::server
