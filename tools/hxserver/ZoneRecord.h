// What the local zone server's message handlers share: the record line sink, the size check
// that records a request of the wrong size as dropped, and the movements of the characters it
// plays.
#pragma once

#include <cmath>
#include <cstddef>
#include <functional>
#include <string>

#include "platform/sys/Sys.h"
#include "tools/netpeers/ZonePeer.h"

namespace hx::server {

using ZoneRecordFn = std::function<void(const std::string&)>;

// A character the zone plays that stands still has its place sent again after this.
constexpr uint32_t kPlaceAgainMs = 5000;
// The own character's most hit points (its data and the fight).
constexpr int32_t kOwnHitPoints = 100;
// A system line by its text id (and a value for it), and the type of the yellow one.
constexpr uint16_t kSystemString = 0x8005;
constexpr uint8_t kYellowSystemLine = 2;

// True when `m` holds exactly `size` bytes; else records "zone <what> bad-length=N dropped".
inline bool ZoneSizeIs(const peers::ZoneMessage& m, size_t size, const char* what, const ZoneRecordFn& record) {
  if (m.data.size() == size) return true;
  record(std::string("zone ") + what + " bad-length=" + std::to_string(m.data.size()) + " dropped");
  return false;
}

// The facing byte (2 degrees a unit) of a step from a to b on the ground (x, z).
inline uint8_t FacingByte(const float a[2], const float b[2]) {
  double angle = std::atan2(double{b[0]} - a[0], double{b[1]} - a[1]);
  if (angle < 0) angle += 2 * M_PI;
  return static_cast<uint8_t>(std::lround(angle * 90.0 / M_PI) % 180);
}

constexpr uint16_t kCharacterMovement = 0x4000;

// The payload of a character's movement to `at` (x, z) on the ground at `now`.
inline peers::Bytes CharacterMovement(uint32_t id, uint32_t now, const float at[2], uint8_t facing, uint8_t speed) {
  peers::Bytes p(24, 0);
  platform::ByteWriter w(p.data(), p.size());
  w.U32(id);
  w.U32(now);
  w.F32(at[0]);
  w.F32(0.0f);
  w.F32(at[1]);
  w.U8(facing);
  w.U8(speed);
  return p;
}

inline void SendCharacterMovement(peers::ZonePeer& zone, uint32_t id, uint32_t now, const float at[2], uint8_t facing,
                                  uint8_t speed, int cls) {
  zone.SendGameMessage(kCharacterMovement, CharacterMovement(id, now, at, facing, speed), cls);
}

}  // namespace hx::server
