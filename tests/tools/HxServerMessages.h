// Requests a client sends the local zone server, as the server's handlers take them: any message,
// the own-data request and a position update (cut to `size` bytes for the bad-length cases).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/sys/Sys.h"
#include "tools/netpeers/ZonePeer.h"

namespace hx::server::test {

inline peers::ZoneMessage Message(uint16_t id, std::vector<uint8_t> data) {
  peers::ZoneMessage m;
  m.id = id;
  m.data = std::move(data);
  return m;
}

inline const peers::ZoneMessage kOwnData = Message(0xC008, std::vector<uint8_t>(16));

inline peers::ZoneMessage Position(float x, float y, float z, uint8_t facing, size_t size = 24) {
  std::vector<uint8_t> p(24, 0);
  platform::ByteWriter w(p.data(), p.size());
  w.U32(1001);
  w.U32(5000);
  w.F32(x);
  w.F32(y);
  w.F32(z);
  w.U8(facing);
  p.resize(size);
  return Message(0xC003, p);
}

}  // namespace hx::server::test
