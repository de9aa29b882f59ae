// The zone server's chat and emote echo.
#include "tools/hxserver/LocalServer_Chat.h"

#include <cstdio>
#include <iterator>

#include "net/NetProtocol.h"
#include "platform/sys/Sys.h"

namespace hx::server {

namespace {
// Answers a client's chat and emote requests with the messages it would receive for them, sent
// back over the same zone connection. Identity and filter requests only update the state kept in
// ChatEcho, and later chat and emote requests read it, so a line handled before any identity
// arrives goes out with sender 0.
constexpr uint16_t kChatRequest = 0xC020, kChatFilterRequest = 0xC029;
constexpr uint16_t kEmoteRequest = 0xC019, kEmoteMessage = 0x8020;
constexpr uint16_t kPositionRequest = 0xC003, kEntryDataRequest = 0xC008;
constexpr size_t kEntryDataSize = 16;
constexpr size_t kEmoteSize = 8;

// Each chat type is a single bit, so the zone can test a line's type against the filter mask.
constexpr WorldChatChannel kWorldChannels[] = {
    {LOBBY_CHAT_BIT3, 8, 5011, "party"},      {LOBBY_CHAT_BIT4, 16, 0, "world"},
    {LOBBY_CHAT_BIT5, 32, 5012, "clan"},      {LOBBY_CHAT_BIT7, 128, 0, "broadcast"},
    {LOBBY_CHAT_BIT8, 256, 2243, "guild"},    {LOBBY_CHAT_BIT9, 512, 5013, "alliance"},
};
}  // namespace

const WorldChatChannel* FindWorldChatChannel(uint8_t command) {
  for (const WorldChatChannel& c : kWorldChannels)
    if (c.command == command) return &c;
  return nullptr;
}

// `text` must have 160 readable bytes unless a zero unit comes earlier. The units end at byte 164
// and the type starts at 168, so even a full 80-unit text is followed by zeros.
peers::Bytes ChatLine(uint32_t sender, const uint8_t* text, uint32_t type, std::string* shown) {
  peers::Bytes line(kChatSize, 0);
  platform::StoreU32LE(line.data(), sender);
  for (size_t i = 0; i < kChatUnits; ++i) {
    const uint16_t unit = platform::LoadU16LE(text + 2 * i);
    if (unit == 0) break;
    platform::StoreU16LE(line.data() + 4 + 2 * i, unit);
    if (shown) shown->push_back(unit >= 0x20 && unit < 0x7F ? static_cast<char>(unit) : '?');
  }
  platform::StoreU32LE(line.data() + 168, type);
  return line;
}

void ChatEcho::OnZoneMessage(const peers::ZoneMessage& m, peers::ZonePeer& zone,
                             const std::function<void(const std::string&)>& record) {
  const uint8_t* p = m.data.data();
  // The own character: named by its data request at the entry, then by each position update.
  if ((m.id == kPositionRequest && m.data.size() >= 4) || (m.id == kEntryDataRequest && m.data.size() == kEntryDataSize)) {
    character = platform::LoadU32LE(p);
    // The data request carries the chat filter of the tab shown at the entry.
    if (m.id == kEntryDataRequest) filter = platform::LoadU32LE(p + 4);
    return;
  }
  if (m.id == kChatFilterRequest && m.data.size() == 4) {
    filter = platform::LoadU32LE(p);
    char line[48];
    std::snprintf(line, sizeof line, "zone chat filter=%08X", filter);
    record(line);
    return;
  }
  if (m.id == kChatRequest && m.data.size() == kChatSize) {
    const uint32_t channel = platform::LoadU32LE(p + 2 * kChatUnits);
    std::string shown;
    const peers::Bytes echo = ChatLine(character, p, channel, &shown);
    // With filter 0x18, type 8 passes and type 32 does not; type 0 matches no filter, not even the
    // initial one.
    const bool shownThere = (channel & filter) != 0;
    if (shownThere) zone.SendGameMessage(kChatMessage, echo, 7);
    char line[64];
    std::snprintf(line, sizeof line, "zone chat channel=%u%s text=", channel, shownThere ? "" : " filtered");
    // The text is appended outside the fixed buffer, which holds just the short prefix.
    record(line + shown);
    return;
  }
  if (m.id == kEmoteRequest && m.data.size() == kEmoteSize) {
    const uint32_t target = platform::LoadU32LE(p);
    const uint16_t action = platform::LoadU16LE(p + 4);
    // Actor, target and action fill ten bytes; the last two stay zero.
    peers::Bytes echo(12, 0);
    platform::StoreU32LE(echo.data(), character);
    platform::StoreU32LE(echo.data() + 4, target);
    platform::StoreU16LE(echo.data() + 8, action);
    zone.SendGameMessage(kEmoteMessage, echo, 7);
    char line[64];
    std::snprintf(line, sizeof line, "zone emote action=%u target=%u", action, target);
    record(line);
  }
}

}  // namespace hx::server
