// What the local zone server's message handlers share: the record line sink and the size check
// that records a request of the wrong size as dropped.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "tools/netpeers/ZonePeer.h"

namespace hx::server {

using ZoneRecordFn = std::function<void(const std::string&)>;

// True when `m` holds exactly `size` bytes; else records "zone <what> bad-length=N dropped".
inline bool ZoneSizeIs(const peers::ZoneMessage& m, size_t size, const char* what, const ZoneRecordFn& record) {
  if (m.data.size() == size) return true;
  record(std::string("zone ") + what + " bad-length=" + std::to_string(m.data.size()) + " dropped");
  return false;
}

}  // namespace hx::server
