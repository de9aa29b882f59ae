// The zone server's chat and emote echo: a chat line the client sends comes back to it as a
// received chat line from its own character when its chat filter lets the line's type through,
// and an emote request as a generic emote. Only
// requests of the exact sizes are answered; the text is recorded without control characters.
// The world server's chat channels: which command carries a line of which chat type, and which
// of them need a group the character belongs to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "tools/netpeers/ZonePeer.h"

namespace hx::server {

constexpr uint16_t kChatMessage = 0x6010;
constexpr size_t kChatSize = 180, kChatUnits = 80;

// A received chat line of `type` from `sender` with the text's UTF-16 units read from `text` (at
// most kChatUnits, up to the first zero unit); `shown` gets the text's printable form.
peers::Bytes ChatLine(uint32_t sender, const uint8_t* text, uint32_t type, std::string* shown);

// A chat channel the world server carries: the command a line comes with, the chat type it is
// shown as and, for a group's channel, the system text that says the character is in no such
// group. The local world forms no parties, clans, guilds or alliances, so a line on those
// channels gets its refusal; a line on the others comes back to the speaker.
struct WorldChatChannel {
  uint8_t command;
  uint32_t chatType;
  uint16_t refusal;  // 0: the line is carried
  const char* name;
};
// The row of `command`, or null for a command that is no chat channel's (the tell's included).
const WorldChatChannel* FindWorldChatChannel(uint8_t command);
// The world's chat request after the account field: a word, the text (80 UTF-16 units), a word.
constexpr size_t kWorldChatSize = 168, kWorldChatText = 4;

struct ChatEcho {
  uint32_t character = 0;  // the own character, from its data request and its position updates
  // The chat types the client's shown tab lets through (its chat filter word, 0xC029): a line of
  // another type is not sent to it. Every type until the client sends its word.
  uint32_t filter = 0xFFFFFFFFu;
  // Answers one zone message when it is a chat line or an emote; `record` gets one line each.
  void OnZoneMessage(const peers::ZoneMessage& m, peers::ZonePeer& zone,
                     const std::function<void(const std::string&)>& record);
};

}  // namespace hx::server
