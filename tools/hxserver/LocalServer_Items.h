// The zone server's items and window commands. Whenever the client asks for its own character's
// data (at every scene entry), the demo items go into the first inventory slots and the first
// hot-bar slot; the first time, window commands also open the chat and hot-bar windows, turn the
// hot bar to its first page and flash that page's first slot. The flash is a hint: the stop-flash command ends it once the player
// uses that slot's item, or kHintMs after it began, whichever comes first.
// An inventory-open request is answered with the items again, a character-name request with the
// name of one of the account's characters; item activations are recorded, and the use of the
// healing draught (from the hot bar or the pack) drinks one of the pack's: the own character
// regains hit points, the slot's count falls (the last empties it) and a system line tells it;
// once the pack holds no draught, the hot-bar slots holding it empty too; a use without a
// draught left says so. A slot click lifts the
// item of a pack, worn or side-pocket slot onto the pointer, or puts the pointer's item there
// (taking what was there onto the pointer); the drop outside every window (slot 0) destroys the
// pointer's item, a click with flags 2 (the item menu's Destroy) the item of its slot; the items stay where they were moved through the zone changes. The fight's loot
// is stowed onto the pack's stack of the same item or into its first empty slot. Only requests of the exact sizes are answered; every
// other size is recorded as dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "tools/hxserver/LocalServer_Weapon.h"
#include "tools/netpeers/ZonePeer.h"

namespace hx::server {

struct ZoneItems {
  // The demo items (id, slot): inventory slots 86-89, the first hot-bar slot (28) and the sword
  // in the weapon slot (10).
  static constexpr uint32_t kItemCount = 6;
  static constexpr uint32_t kItems[kItemCount][2] = {{1, 86}, {2, 87}, {3, 88}, {4, 89}, {4, 28}, {ZoneWeapon::kSword, 10}};
  // Window commands (group, kind, command, parameter): open chat and hot bar, turn the hot bar
  // back a page three times (from whichever of its four pages the player kept to the first,
  // where the draught lies), then flash the hot bar's first slot.
  static constexpr uint32_t kCommandCount = 6;
  static constexpr uint8_t kCommands[kCommandCount][4] = {{3, 0, 1, 0}, {2, 0, 1, 0}, {2, 0, 4, 1},
                                                          {2, 0, 4, 1}, {2, 0, 4, 1}, {2, 1, 2, 0}};
  // The stop-flash command for the hot bar's first slot, and the slot the client names when it
  // uses that slot's item.
  static constexpr uint8_t kStopFlash[4] = {2, 1, 3, 0};
  static constexpr uint8_t kFlashedSlot = 28;
  static constexpr uint32_t kHintMs = 20000;

  // What each slot holds (slot 1 the pointer) and how many, from the first own-data request on.
  uint32_t held[256] = {};
  uint8_t counts[256] = {};
  bool stocked = false;
  // The pack's slots and the hot bar's.
  static constexpr uint8_t kPackFirst = 86, kPackLast = 133;
  static constexpr uint8_t kHotBarFirst = 28, kHotBarLast = 67;
  // One of `item` put into the pack (the fight's loot): onto a pack slot holding the same item
  // with room in its count, else into the first empty pack slot; the slot it went to and the
  // count there, or none when the pack has no room. No other item is ever replaced.
  std::optional<std::pair<uint8_t, uint8_t>> Stow(uint32_t item);

  enum class Hint { NotShown, Flashing, Ended };
  Hint hint = Hint::NotShown;  // the window commands went with the first own-data answer
  uint32_t flashedAt = 0;      // when they went
  // The healing draught, and the system lines of drinking one (with the hit points regained), of
  // finding none and of being at full health already.
  static constexpr uint32_t kDraught = 4;
  static constexpr uint16_t kDrinkText = 5005, kNoDraughtText = 5006, kFullHealthText = 5007;
  // Heals the own character by a draught: the hit points it regained, none when it is at full
  // health (the draught is kept); unset, the character is always at full health.
  std::function<std::optional<int32_t>(peers::ZonePeer&)> onDrink;
  // The name of a character of the account; empty for an unknown id.
  std::function<std::u16string(uint32_t)> nameOf;
  // Answers one zone message when it is the own-data or an inventory request, or ends the hint on
  // the use of the flashed slot; `record` gets one line each.
  void OnZoneMessage(const peers::ZoneMessage& m, peers::ZonePeer& zone, uint32_t now,
                     const std::function<void(const std::string&)>& record);
  // Ends the hint kHintMs after it began.
  void Tick(peers::ZonePeer& zone, uint32_t now, const std::function<void(const std::string&)>& record);

 private:
  void EndHint(const char* why, peers::ZonePeer& zone, const std::function<void(const std::string&)>& record);
  // The demo items in their slots, once.
  void Stock();
  // Sends every held item to its slot; the number sent.
  uint32_t SendItems(peers::ZonePeer& zone);
  // One draught drunk: from `slot` when it holds draughts, else from the pack's first that does.
  void Drink(uint8_t slot, peers::ZonePeer& zone, const std::function<void(const std::string&)>& record);
  void ClickSlot(uint8_t slot, uint8_t flags, peers::ZonePeer& zone, const std::function<void(const std::string&)>& record);
};

}  // namespace hx::server
