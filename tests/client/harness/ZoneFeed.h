// Zone server messages for the item, hot-bar, menu and chat tests, laid out as the server sends
// them and dispatched by a game protocol, so that a test reaches the game's state the way the
// program does.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "client/seams/ProtocolSeam.h"
#include "net/NetProtocol.h"
#include "platform/sys/Sys.h"

namespace hx::test::zone {

// Message `id` with `payload` taken in by `protocol` (cut at the longest message) and dispatched.
inline int Dispatch(IHXO_Protocol& protocol, uint16_t id, const std::vector<uint8_t>& payload) {
  MsgHeader& m = protocol.RecvMsg();
  m.id = id;
  m.length = static_cast<uint16_t>(std::min<size_t>(payload.size(), kMaxMsgLength));
  std::copy_n(payload.begin(), m.length, m.payload);
  return protocol.DispatchGameMsg();
}

// A payload of `size` zero bytes, written little-endian by offset.
struct Payload {
  explicit Payload(size_t size) : bytes(size, 0) {}
  Payload& U8(size_t at, uint8_t v) { return bytes[at] = v, *this; }
  Payload& U16(size_t at, uint16_t v) { return platform::StoreU16LE(bytes.data() + at, v), *this; }
  Payload& U32(size_t at, uint32_t v) { return platform::StoreU32LE(bytes.data() + at, v), *this; }
  std::vector<uint8_t> bytes;
};

constexpr uint16_t kSetItem = 0x7046, kLoot = 0x701C, kStash = 0x701F, kRelicVault = 0x7020, kInventory = 0xD011,
                   kSkillList = 0xD014, kPowerList = 0xD015, kAddFlag = 0x203F, kClanUpdate = 0xE021,
                   kIgnoreList = 0xD01E, kGuildList = 0xE03A, kGuildMemberList = 0xE024, kMoveSpeedCurrent = 0x4012,
                   kChat = 0x6010, kStance = 0x5003;

// The server puts `item` (`count` of it) into slot `location`.
inline std::vector<uint8_t> SetItem(uint32_t item, uint8_t count, uint8_t location, uint8_t flags = 0) {
  return Payload(8).U32(0, item).U8(4, count).U8(5, location).U8(6, flags).bytes;
}

// A loot, stash or relic vault: its items in the first slots, one of each (0 an empty slot).
inline std::vector<uint8_t> Container(const std::vector<uint32_t>& items = {}) {
  Payload p(108);
  for (size_t i = 0; i < items.size() && i < 16; ++i) p.U32(4 + 4 * i, items[i]).U8(68 + i, items[i] != 0);
  return p.bytes;
}

// Inventory group `group` (1 to 3): its items in the first slots, one of each (0 an empty slot).
inline std::vector<uint8_t> Inventory(uint8_t group, const std::vector<uint32_t>& items) {
  Payload p(116);
  p.U8(0, group);
  for (size_t i = 0; i < items.size() && i < 16; ++i) p.U32(4 + 4 * i, items[i]).U8(68 + 2 * i, items[i] != 0);
  return p.bytes;
}

// A page of the skill or power list: `ids` from row `first` on, `total` rows in all.
inline std::vector<uint8_t> AbilityList(uint16_t first, uint16_t total, const std::vector<uint32_t>& ids) {
  Payload p(60);
  p.U16(0, total).U16(2, first);
  for (size_t i = 0; i < ids.size() && i < 10; ++i) p.U32(8 + 4 * i, ids[i]).U8(48 + i, 1);
  return p.bytes;
}

// Flags added to a character's (or the own character's) flags.
inline std::vector<uint8_t> AddFlag(uint32_t character, uint32_t flags) { return Payload(8).U32(0, character).U32(4, flags).bytes; }

// A character's clan (its name text `clanText`) and guild.
inline std::vector<uint8_t> ClanUpdate(uint32_t character, uint32_t guild, uint16_t clanText) {
  return Payload(16).U32(0, character).U32(4, guild).U16(8, clanText).bytes;
}

// An empty page of a list the server sends: the page's first row and the list's length.
inline std::vector<uint8_t> IgnoreListPage(uint16_t start, uint16_t total) { return Payload(448).U16(442, start).U16(444, total).bytes; }
inline std::vector<uint8_t> GuildListPage(uint16_t start, uint16_t total) { return Payload(140).U16(134, start).U16(136, total).bytes; }
inline std::vector<uint8_t> GuildMemberPage(uint16_t start, uint16_t total) { return Payload(76).U16(72, start).U16(74, total).bytes; }

// The chat line `text` of `type` (64 a tell) from `sender`.
inline std::vector<uint8_t> Chat(uint32_t sender, const std::u16string& text, uint32_t type) {
  Payload p(180);
  p.U32(0, sender).U32(168, type);
  for (size_t i = 0; i < text.size() && i < 82; ++i) p.U16(4 + 2 * i, text[i]);
  return p.bytes;
}

}  // namespace hx::test::zone
