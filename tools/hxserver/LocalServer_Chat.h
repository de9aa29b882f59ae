// The zone server's chat and emote echo: a chat line the client sends comes back to it as a
// received chat line from its own character, and an emote request as a generic emote. Only
// requests of the exact sizes are answered; the text is recorded without control characters.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tools/netpeers/ZonePeer.h"

namespace hx::server {

struct ChatEcho {
  uint32_t character = 0;  // the own character, from its position updates
  // Answers one zone message when it is a chat line or an emote; `record` gets one line each.
  void OnZoneMessage(const peers::ZoneMessage& m, peers::ZonePeer& zone,
                     const std::function<void(const std::string&)>& record);
};

}  // namespace hx::server
