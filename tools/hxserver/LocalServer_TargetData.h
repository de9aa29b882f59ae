// The zone server's answer to the client's target-data request: the second character's health
// and state. Requests of other sizes are recorded as dropped; other ids as unknown.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tools/netpeers/ZonePeer.h"

namespace hx::server {

struct TargetData {
  static constexpr uint8_t kSecondHealth = 60;  // percent

  using RecordFn = std::function<void(const std::string&)>;
  void OnZoneMessage(const peers::ZoneMessage& m, peers::ZonePeer& zone, const RecordFn& record);
};

}  // namespace hx::server
