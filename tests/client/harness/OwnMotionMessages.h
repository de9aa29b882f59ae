// Zone messages that set the own character's weapon, stance and movement modes, as payloads for
// the game's protocol (DeliverGameMsg or a kit's Receive).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/sys/Sys.h"

namespace hx::test {

// The stance message (0x5003): the character, its weapon, stance and weapon range.
inline std::vector<uint8_t> StancePayload(uint32_t character, uint32_t weapon, uint16_t stance, uint16_t range = 0) {
  std::vector<uint8_t> p(20, 0);
  platform::StoreU32LE(p.data() + 4, character);
  platform::StoreU32LE(p.data() + 8, weapon);
  platform::StoreU16LE(p.data() + 12, stance);
  platform::StoreU16LE(p.data() + 14, range);
  return p;
}
constexpr uint16_t kMsgStance = 0x5003;

// The weapon message (0x5004): the character draws `weapon` (0 puts it away).
inline std::vector<uint8_t> WeaponPayload(uint32_t character, uint32_t weapon) {
  std::vector<uint8_t> p(20, 0);
  platform::StoreU32LE(p.data() + 4, character);
  platform::StoreU32LE(p.data() + 8, weapon);
  return p;
}
constexpr uint16_t kMsgWeapon = 0x5004;

// The own movement modes: the allowed one (0x4004), the current one (0x4012), and the sprint
// (0x4011) whose rate byte times five is the run speed.
constexpr uint16_t kMsgMoveSpeedAllowed = 0x4004;
constexpr uint16_t kMsgBeginSprint = 0x4011;
constexpr uint16_t kMsgMoveSpeedCurrent = 0x4012;

}  // namespace hx::test
