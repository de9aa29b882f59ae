// Messages of the zone server laid out as the server sends them, and the ways a test hands them
// to a game protocol, so that a test reaches the game's state the way the program does.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "client/data/OwnSheet.h"
#include "client/game/Game.h"
#include "client/protocol/GameProtocol.h"
#include "client/seams/ProtocolSeam.h"
#include "net/NetProtocol.h"
#include "platform/sys/Sys.h"

namespace hx::test {

// A payload written by offset: Put<T>(offset, value) grows the buffer as needed.
class PayloadBuilder {
 public:
  explicit PayloadBuilder(size_t size = 0) : m_Bytes(size, 0) {}
  template <class T>
  PayloadBuilder& Put(size_t offset, T value) {
    if (m_Bytes.size() < offset + sizeof(T)) m_Bytes.resize(offset + sizeof(T), 0);
    std::memcpy(m_Bytes.data() + offset, &value, sizeof(T));
    return *this;
  }
  const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

 private:
  std::vector<uint8_t> m_Bytes;
};

// A message whose id goes with its layout (the list pages).
struct ZoneMessage {
  uint16_t id;
  std::vector<uint8_t> payload;
};

// ---- Handing a message to a protocol ------------------------------------------------------------

namespace zone {
// Message `id` with `payload` taken in by `protocol` (cut at the longest message) and dispatched.
inline int Dispatch(IHXO_Protocol& protocol, uint16_t id, const std::vector<uint8_t>& payload) {
  MsgHeader& m = protocol.RecvMsg();
  m.id = id;
  m.length = static_cast<uint16_t>(std::min<size_t>(payload.size(), kMaxMsgLength));
  std::copy_n(payload.begin(), m.length, m.payload);
  return protocol.DispatchGameMsg();
}
}  // namespace zone

// Dispatched by the game's protocol (the game must have one).
inline int DeliverGameMsg(CHXO_Game& game, uint16_t id, const std::vector<uint8_t>& payload) {
  return zone::Dispatch(*game.Protocol(), id, payload);
}
inline int DeliverGameMsg(CHXO_Game& game, const ZoneMessage& message) {
  return DeliverGameMsg(game, message.id, message.payload);
}

// One of the game's own protocol steps, for games whose protocol is a recording double: its
// handlers change the game as they would in play.
template <typename Step>
decltype(auto) WithGameProtocol(CHXO_Game& game, Step step) {
  CHXO_GameProtocol protocol(game.Data(), *game.Services().net, *game.Services().clock, game);
  return step(protocol);
}
inline int DispatchWithGameProtocol(CHXO_Game& game, uint16_t id, const std::vector<uint8_t>& payload) {
  return WithGameProtocol(game, [&](CHXO_GameProtocol& protocol) { return zone::Dispatch(protocol, id, payload); });
}

// ---- Items, containers, lists, flags, clans and chat --------------------------------------------

namespace zone {

constexpr uint16_t kSetItem = 0x7046, kLoot = 0x701C, kStash = 0x701F, kRelicVault = 0x7020, kInventory = 0xD011,
                   kSkillList = 0xD014, kPowerList = 0xD015, kAddFlag = 0x203F, kClanUpdate = 0xE021,
                   kMoveSpeedAllowed = 0x4004, kBeginSprint = 0x4011, kMoveSpeedCurrent = 0x4012, kChat = 0x6010,
                   kStance = 0x5003, kWeapon = 0x5004;

// The server puts `item` (`count` of it) into slot `location`.
inline std::vector<uint8_t> SetItem(uint32_t item, uint8_t count, uint8_t location, uint8_t flags = 0) {
  return PayloadBuilder(8).Put(0, item).Put(4, count).Put(5, location).Put(6, flags).Bytes();
}

// A loot, stash or relic vault: its items in the first slots, one of each (0 an empty slot); a
// stash's name text and gold.
inline std::vector<uint8_t> Container(const std::vector<uint32_t>& items = {}, uint16_t nameText = 0,
                                      uint32_t gold = 0) {
  PayloadBuilder p(108);
  p.Put(0, nameText).Put(104, gold);
  for (size_t i = 0; i < items.size() && i < 16; ++i)
    p.Put(4 + 4 * i, items[i]).Put<uint8_t>(68 + i, items[i] != 0);
  return p.Bytes();
}

// Inventory group `group` (1 to 3): its items in the first slots, one of each (0 an empty slot).
inline std::vector<uint8_t> Inventory(uint8_t group, const std::vector<uint32_t>& items) {
  PayloadBuilder p(116);
  p.Put(0, group);
  for (size_t i = 0; i < items.size() && i < 16; ++i)
    p.Put(4 + 4 * i, items[i]).Put<uint8_t>(68 + 2 * i, items[i] != 0);
  return p.Bytes();
}

// Flags added to a character's (or the own character's) flags.
inline std::vector<uint8_t> AddFlag(uint32_t character, uint32_t flags) {
  return PayloadBuilder(8).Put(0, character).Put(4, flags).Bytes();
}

// A character's clan (its name text `clanText`, 0 none), guild, rank and flags.
inline std::vector<uint8_t> ClanUpdate(uint32_t character, uint32_t guild, uint16_t clanText, uint16_t rank = 0,
                                       uint8_t flags = 0) {
  return PayloadBuilder(16).Put(0, character).Put(4, guild).Put(8, clanText).Put(10, rank).Put(12, flags).Bytes();
}

// The chat line `text` of `type` (64 a tell) from `sender`.
inline std::vector<uint8_t> Chat(uint32_t sender, const std::u16string& text, uint32_t type) {
  PayloadBuilder p(180);
  p.Put(0, sender).Put(168, type);
  for (size_t i = 0; i < text.size() && i < 82; ++i) p.Put(4 + 2 * i, static_cast<uint16_t>(text[i]));
  return p.Bytes();
}

}  // namespace zone

// A page of the list window of `kind` with no rows: its start and total, and for the member
// lists (hall 9, guild 13) the hall or guild they list; for the clan member list (1) `owner`
// sends the long form whose title names clan `owner` (taken only for an administrator).
// Kinds: 0 friends, 1 clan members, 3 who, 4 ignored, 6 party finder, 7 game masters, 8 halls,
// 9 hall members, 12 guilds, 13 guild members.
inline ZoneMessage ListPage(int32_t kind, uint16_t start, uint16_t total, uint32_t owner = 0) {
  struct Form {
    uint16_t id;
    size_t length, countAt;
  };
  Form f{};
  switch (kind) {
    case 0: f = {0xD01F, 60, 52}; break;
    case 1: f = {0xE017, owner ? 484u : 476u, 470}; break;
    case 3: f = {0xD021, 68, 60}; break;
    case 4: f = {0xD01E, 448, 440}; break;
    case 6: f = {0xD022, 408, 400}; break;
    case 7: f = {0xD023, 448, 440}; break;
    case 8: f = {0xE03E, 140, 132}; break;
    case 9: f = {0xE03C, owner ? 88u : 76u, 70}; break;
    case 12: f = {0xE03A, 140, 132}; break;
    case 13: f = {0xE024, owner ? 88u : 76u, 70}; break;
    default: ADD_FAILURE() << "no list page of kind " << kind; return {};
  }
  PayloadBuilder p(f.length);
  p.Put(f.countAt + 2, start).Put(f.countAt + 4, total);
  if (owner && kind == 1) p.Put(476, static_cast<uint16_t>(55000 + owner));
  if (owner && (kind == 9 || kind == 13)) p.Put(76, owner);
  return {f.id, p.Bytes()};
}

// A story quest of the journal's page: its id, title text and colour.
struct StoryQuestRow {
  uint16_t id, textId;
  uint8_t colour;
};
// The journal's story-quest page: its start, the number of story quests and its rows
// (twenty-two at most).
inline ZoneMessage StoryQuestPage(uint16_t start, uint16_t total, const std::vector<StoryQuestRow>& rows = {}) {
  PayloadBuilder p(114);
  p.Put(0, total).Put(2, start);
  for (size_t i = 0; i < rows.size() && i < 22; ++i)
    p.Put(4 + 2 * i, rows[i].id).Put(48 + 2 * i, rows[i].textId).Put(92 + i, rows[i].colour);
  return {0xD01D, p.Bytes()};
}

// The own character's data (its flags word; everything else empty).
inline ZoneMessage OwnData(uint32_t flags) { return {0xD012, PayloadBuilder(252).Put(8, flags).Bytes()}; }

// ---- The own character's state, weapon and stance -----------------------------------------------

// The entity state message (0x1002): the change's sequence, the entity, its new state.
inline std::vector<uint8_t> EntityStatePayload(uint32_t entity, uint8_t state, uint32_t sequence) {
  return PayloadBuilder(12).Put(0, sequence).Put(4, entity).Put(8, state).Bytes();
}

// The zone sets the state of `entity` (sequence 0 is always taken).
inline void DeliverEntityState(CHXO_Game& game, uint32_t entity, uint8_t state, uint32_t sequence = 0) {
  DeliverGameMsg(game, 0x1002, EntityStatePayload(entity, state, sequence));
}

// The stance message (0x5003): the character, its weapon, stance and weapon range.
inline std::vector<uint8_t> StancePayload(uint32_t character, uint32_t weapon, uint16_t stance, uint16_t range = 0) {
  return PayloadBuilder(20).Put(4, character).Put(8, weapon).Put(12, stance).Put(14, range).Bytes();
}

// The weapon message (0x5004): the character draws `weapon` (0 puts it away).
inline std::vector<uint8_t> WeaponPayload(uint32_t character, uint32_t weapon) {
  return PayloadBuilder(20).Put(4, character).Put(8, weapon).Bytes();
}

// ---- The own character's attributes (0xD013) ---------------------------------------------------

struct CharAttributesFixture {
  int32_t progress = 0;
  uint8_t attribute[OwnCharacterSheet::kAttributes] = {};  // by the sheet's attribute index
  uint8_t base[OwnCharacterSheet::kAttributes] = {};
  uint16_t hitPoints = 0, maxHitPoints = 0;
  uint16_t chiPoints = 0, maxChiPoints = 0;
  uint16_t rangeMin[5] = {}, rangeMax[5] = {};
  uint8_t level = 0;
  uint16_t attributePoints = 0;
  uint16_t valueH = 0;
  uint32_t valueI = 0, valueJ = 0, valueK = 0;
};

inline std::vector<uint8_t> CharAttributesPayload(const CharAttributesFixture& f) {
  std::vector<uint8_t> p(124, 0);
  platform::StoreU32LE(p.data(), static_cast<uint32_t>(f.progress));
  using A = OwnCharacterSheet;
  // The wire's order of the five attributes.
  static constexpr uint32_t kOrder[5] = {A::kStr, A::kPer, A::kAgl, A::kMin, A::kCon};
  for (uint32_t i = 0; i < 5; ++i) {
    p[54 + 2 * i] = f.attribute[kOrder[i]];
    p[55 + 2 * i] = f.base[kOrder[i]];
  }
  platform::StoreU16LE(p.data() + 64, f.maxChiPoints);
  platform::StoreU16LE(p.data() + 66, f.chiPoints);
  platform::StoreU16LE(p.data() + 68, f.maxHitPoints);
  platform::StoreU16LE(p.data() + 70, f.hitPoints);
  for (uint32_t i = 0; i < 5; ++i) {
    platform::StoreU16LE(p.data() + 72 + 4 * i, f.rangeMin[i]);
    platform::StoreU16LE(p.data() + 74 + 4 * i, f.rangeMax[i]);
  }
  p[100] = f.level;
  platform::StoreU16LE(p.data() + 106, f.attributePoints);
  platform::StoreU16LE(p.data() + 96, f.valueH);
  platform::StoreU32LE(p.data() + 112, f.valueI);
  platform::StoreU32LE(p.data() + 116, f.valueJ);
  platform::StoreU32LE(p.data() + 120, f.valueK);
  return p;
}

inline void DeliverCharAttributes(CHXO_Game& game, const CharAttributesFixture& f) {
  DispatchWithGameProtocol(game, 0xD013, CharAttributesPayload(f));
}

// ---- Skill (0xD014), power (0xD015) and stance (0xD016) lists ----------------------------------

// Up to ten entries from `first` of a list of `total`, each id with its level.
inline std::vector<uint8_t> AbilityListPayload(uint16_t total, uint16_t first,
                                               const std::vector<std::pair<uint32_t, uint8_t>>& entries) {
  std::vector<uint8_t> p(60, 0);
  platform::StoreU16LE(p.data(), total);
  platform::StoreU16LE(p.data() + 2, first);
  for (size_t i = 0; i < std::min<size_t>(entries.size(), 10); ++i) {
    platform::StoreU32LE(p.data() + 8 + 4 * i, entries[i].first);
    p[48 + i] = entries[i].second;
  }
  return p;
}

// A list of `total` whose every entry in the own table of `capacity` is `id` at `level`, sent
// ten entries a message as the server pages it.
inline void DeliverUniformAbilityList(CHXO_Game& game, uint16_t listId, uint16_t total, uint32_t capacity,
                                      uint32_t id, uint8_t level) {
  for (uint32_t first = 0; first < capacity; first += 10) {
    std::vector<std::pair<uint32_t, uint8_t>> entries(std::min<uint32_t>(10, capacity - first), {id, level});
    DispatchWithGameProtocol(game, listId, AbilityListPayload(total, static_cast<uint16_t>(first), entries));
  }
}

// ---- Merchant, clan-upgrade and container lists ----------------------------------------------

// MERCHANT_INVENTORY (0x7011 merchant, 0x704E hero items, ...) or, for `clanUpgrades`,
// CLANUPGR_INV (0x7051, panel kind and list type 0): the entries up to the first 0 with their
// prices.
inline std::vector<uint8_t> MerchantListPayload(const std::vector<std::pair<uint32_t, uint32_t>>& entries,
                                                bool clanUpgrades = false) {
  std::vector<uint8_t> p(clanUpgrades ? 464 : 456, 0);
  for (size_t n = 0; n < std::min<size_t>(entries.size(), 50); ++n) {
    platform::StoreU32LE(p.data() + 4 + 4 * n, entries[n].first);
    platform::StoreU32LE(p.data() + 204 + 4 * n, entries[n].second);
  }
  return p;
}

// STASH_DATA (0x701F): the stash's name text, one item in `slot` and the gold.
inline void DeliverStash(CHXO_Game& game, uint16_t nameText, uint32_t slot, uint32_t item, uint32_t gold) {
  std::vector<uint32_t> items(slot + 1, 0);
  items[slot] = item;
  DispatchWithGameProtocol(game, zone::kStash, zone::Container(items, nameText, gold));
}

// ---- Flags, items, stance, party -----------------------------------------------------------------

// ADDFLAG (0x203F): `value` joins the entity's flags.
inline void DeliverAddFlag(CHXO_Game& game, uint32_t entity, uint32_t value) {
  DispatchWithGameProtocol(game, zone::kAddFlag, zone::AddFlag(entity, value));
}

// SET_ITEM (0x7046): `item` (count, flags) put into the game's slot `location`.
inline void DeliverSetItem(CHXO_Game& game, uint32_t item, uint8_t count, uint8_t location, uint8_t flags = 0) {
  DispatchWithGameProtocol(game, zone::kSetItem, zone::SetItem(item, count, location, flags));
}

// STANCE (0x5003): the character's stance and weapon.
inline void DeliverStance(CHXO_Game& game, uint32_t character, uint16_t stance, uint32_t weapon = 0) {
  DispatchWithGameProtocol(game, zone::kStance, StancePayload(character, weapon, stance));
}

// PARTY_DATA (0xD018): the members' ids (ten at most) and their count byte.
inline void DeliverPartyData(CHXO_Game& game, const std::vector<uint32_t>& ids, uint8_t count) {
  std::vector<uint8_t> p(44, 0);
  for (size_t i = 0; i < std::min<size_t>(ids.size(), 10); ++i) platform::StoreU32LE(p.data() + 4 * i, ids[i]);
  p[40] = count;
  DispatchWithGameProtocol(game, 0xD018, p);
}

// PARTY_UPDATE (0xD01C): each member's health and energy percent; `count` is the party's size.
struct PartyUpdateRow {
  uint32_t id;
  uint8_t health, energy;
};
inline void DeliverPartyUpdate(CHXO_Game& game, const std::vector<PartyUpdateRow>& rows, uint8_t count) {
  std::vector<uint8_t> p(144, 0);
  for (size_t i = 0; i < std::min<size_t>(rows.size(), 10); ++i) {
    platform::StoreU32LE(p.data() + 4 * i, rows[i].id);
    p[40 + i] = rows[i].health;
    p[50 + i] = rows[i].energy;
  }
  p[140] = count;
  DispatchWithGameProtocol(game, 0xD01C, p);
}

// CHAR_NAME (0xD005): the character's name (twenty units at most).
inline void DeliverCharName(CHXO_Game& game, uint32_t id, const std::u16string& name) {
  std::vector<uint8_t> p(44, 0);
  platform::StoreU32LE(p.data(), id);
  for (size_t i = 0; i < std::min<size_t>(name.size(), 20); ++i)
    platform::StoreU16LE(p.data() + 4 + 2 * i, static_cast<uint16_t>(name[i]));
  DispatchWithGameProtocol(game, 0xD005, p);
}

// INVENTORY (0xD011) of group 1 with the worn block: empty slots, the two further values.
inline void DeliverInventoryFurther(CHXO_Game& game, uint32_t first, uint32_t second) {
  std::vector<uint8_t> p(164, 0);
  p[0] = 1;
  platform::StoreU32LE(p.data() + 148, first);
  platform::StoreU32LE(p.data() + 152, second);
  DispatchWithGameProtocol(game, 0xD011, p);
}

// AUCTION_LIST (0x7040) of set `set`: up to two rows, each kept at the row of its key (or the
// first empty one); `restart` empties the list first.
struct AuctionRowFixture {
  uint32_t item, price, key;
  std::vector<uint32_t> attached = {};  // five at most
  std::u16string seller = u"";
};
inline std::vector<uint8_t> AuctionListPayload(uint32_t set, bool restart, const std::vector<AuctionRowFixture>& rows) {
  std::vector<uint8_t> p(168, 0);
  platform::StoreU32LE(p.data(), set);
  p[4] = static_cast<uint8_t>(std::min<size_t>(rows.size(), 2));
  p[5] = restart ? 1 : 0;
  for (size_t e = 0; e < std::min<size_t>(rows.size(), 2); ++e) {
    const AuctionRowFixture& r = rows[e];
    for (size_t i = 0; i < std::min<size_t>(r.seller.size(), 20); ++i)
      platform::StoreU16LE(p.data() + 6 + 40 * e + 2 * i, static_cast<uint16_t>(r.seller[i]));
    platform::StoreU32LE(p.data() + 88 + 4 * e, r.price);
    platform::StoreU32LE(p.data() + 96 + 4 * e, r.item);
    for (size_t a = 0; a < std::min<size_t>(r.attached.size(), 5); ++a)
      platform::StoreU32LE(p.data() + 104 + 20 * e + 4 * a, r.attached[a]);
    platform::StoreU32LE(p.data() + 144 + 4 * e, r.key);
  }
  return p;
}

// The rows in order, two a message, each under the key of its row number plus one.
inline void DeliverAuctionRows(CHXO_Game& game, uint32_t set, const std::vector<AuctionRowFixture>& rows) {
  for (size_t at = 0; at < rows.size(); at += 2) {
    std::vector<AuctionRowFixture> pair(rows.begin() + static_cast<std::ptrdiff_t>(at),
                                        rows.begin() + static_cast<std::ptrdiff_t>(std::min(at + 2, rows.size())));
    for (size_t i = 0; i < pair.size(); ++i) pair[i].key = static_cast<uint32_t>(at + i + 1);
    DispatchWithGameProtocol(game, 0x7040, AuctionListPayload(set, at == 0, pair));
  }
}

}  // namespace hx::test
