// The zone server's second character. Once the client has asked for its own character's data,
// another player's character stands near the own one, its model data sent right after its place
// (both again each step until the client asks for its model data), walks a square of four corners with position updates, waits there until the client asks to target it,
// then (when a test asks for it) waves, sits and later leaves.
// While it stands waiting or targeted its place is sent again every few seconds, as a live zone
// keeps a character in view fresh: a client forgets a character it has not heard of for a while.
// The client's request for an unknown entity is answered with the character's model data.
// A power goes on the hot bar's second slot at the start; the target request for the character
// starts that power's cooldown. Only requests of the exact sizes are answered; every other size is recorded as dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tools/netpeers/ZonePeer.h"

namespace hx::server {

struct SecondCharacter {
  static constexpr uint32_t kId = 0x10000002u;  // a player character's id
  static constexpr uint32_t kModel = 1;
  static constexpr uint16_t kLevel = 9;
  static constexpr char16_t kName[] = u"Brynja";
  static constexpr uint32_t kCornerCount = 4;
  // The square's corners (x, z) in front of the own character's place (100, 0, 100).
  static constexpr float kCorners[kCornerCount][2] = {{150, 300}, {150, 240}, {90, 240}, {90, 300}};
  // Where the own character enters; the character stops turned towards it, so that a camera
  // behind the own character sees it from the front and not side-on.
  static constexpr float kOwnPlace[2] = {100, 100};
  static constexpr uint32_t kPower = 7, kPowerSlot = 29, kCooldownSeconds = 10;
  static constexpr uint32_t kStepMs = 1500;   // from one corner to the next
  static constexpr uint16_t kWaveAction = 26;
  static constexpr uint32_t kSitAfterMs = 3000;  // after the target request
  static constexpr uint32_t kLeaveAfterMs = 5000;  // after sitting (a loaded client checks its screens seconds apart)

  enum class Phase { kAbsent, kWalking, kWaiting, kTargeted, kSeated, kGone };
  uint32_t sitAfterMs = kSitAfterMs;  // from the target request to sitting
  uint32_t waveAfterMs = 0;           // from the target request to a wave (0: it does not wave)
  uint32_t stepMs = kStepMs;          // from one corner to the next
  Phase phase = Phase::kAbsent;
  uint32_t corner = 0;  // the corner last sent
  bool ready = false;   // the client is in the world since the placement: the walk goes on
  bool waved = false;   // it waved since it was targeted
  uint32_t since = 0;   // tick of the phase's last step
  uint32_t placed = 0;  // tick its place was last sent

  using RecordFn = std::function<void(const std::string&)>;
  // Starts the character and puts the power on the hot bar on the own-data request; answers the
  // unknown-entity request for the character; records the target requests and answers the one
  // for the character with the power's cooldown.
  void OnZoneMessage(const peers::ZoneMessage& m, peers::ZonePeer& zone, uint32_t now, const RecordFn& record);
  // In the zone: from its first place until it is removed.
  bool Here() const { return phase != Phase::kAbsent && phase != Phase::kGone; }
  // Moves the scene on: the next corner, its place again, sitting, leaving.
  void Tick(peers::ZonePeer& zone, uint32_t now, const RecordFn& record);
};

}  // namespace hx::server
