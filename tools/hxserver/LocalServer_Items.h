// The zone server's items and window commands. Whenever the client asks for its own character's
// data (at every scene entry), the demo items go into the first inventory slots and the first
// hot-bar slot; the first time, window commands also open the chat and hot-bar windows and flash
// the hot bar's first slot.
// An inventory-open request is answered with the items again, a character-name request with the
// name of one of the account's characters; item activations are recorded. Only requests of the exact sizes are answered; every
// other size is recorded as dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tools/netpeers/ZonePeer.h"

namespace hx::server {

struct ZoneItems {
  // The demo items (id, slot): inventory slots 86-89 and the first hot-bar slot (28).
  static constexpr uint32_t kItemCount = 5;
  static constexpr uint32_t kItems[kItemCount][2] = {{1, 86}, {2, 87}, {3, 88}, {4, 89}, {4, 28}};
  // Window commands (group, kind, command): open chat and hot bar, then flash the hot bar's
  // first slot.
  static constexpr uint32_t kCommandCount = 3;
  static constexpr uint8_t kCommands[kCommandCount][3] = {{3, 0, 1}, {2, 0, 1}, {2, 1, 2}};

  bool commandsSent = false;  // the window commands went with the first own-data answer
  // The name of a character of the account; empty for an unknown id.
  std::function<std::u16string(uint32_t)> nameOf;
  // Answers one zone message when it is the own-data or an inventory request; `record` gets one
  // line each.
  void OnZoneMessage(const peers::ZoneMessage& m, peers::ZonePeer& zone,
                     const std::function<void(const std::string&)>& record);
};

}  // namespace hx::server
