// The zone server's weapon. Whenever the client asks for its own character's data (at every scene
// entry), a sword goes on the hot bar's third slot; the client has put its own character back to
// no stance with an empty hand, and the zone, which keeps the character's stance and weapon through
// a zone change, sends the stance message with them when it holds either (another character
// starts with none); the client's weapon-change request for it
// is answered with the weapon message that puts the sword in the own character's hand, any other
// weapon change with the one that empties the hand. The next-stance request turns the own
// character's stance to the next of kStanceCount (0, no stance, then 1, the fighting stance a
// power needs, and round again), keeping the weapon in hand. Only requests of the exact sizes are
// answered; every other size is recorded as dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tools/netpeers/ZonePeer.h"

namespace hx::server {

struct ZoneWeapon {
  static constexpr uint32_t kSword = 0x000B0001u;  // a weapon item (type 11)
  static constexpr uint32_t kSlot = 30;             // the hot bar's third slot
  static constexpr uint16_t kStanceCount = 2;

  uint32_t own = 0;      // the own character, from its data request
  uint32_t inHand = 0;   // the weapon the own character holds
  uint16_t stance = 0;   // its stance
  void OnZoneMessage(const peers::ZoneMessage& m, peers::ZonePeer& zone, uint32_t now,
                     const std::function<void(const std::string&)>& record);

 private:
  // The stance message of the own character with its stance and the weapon in hand.
  void SendStance(peers::ZonePeer& zone) const;
};

}  // namespace hx::server
