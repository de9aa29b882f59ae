// The zone messages, data files and steps that set the state the panel, targeting and pointer
// tests read: the scene entry, the own character's attributes, ability lists, flags, items and
// party, and the configuration, map and logo files the program loads.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "client/data/OwnSheet.h"
#include "client/frontend/FrontEnd.h"
#include "client/game/Game.h"
#include "client/protocol/GameProtocol.h"
#include "platform/sys/Sys.h"
#include "tests/client/harness/GameInputDoubles.h"
#include "tests/client/harness/ZoneFeed.h"

namespace hx::test {

// The scene entry of the own character `ownId` at (x, 0, z) facing `facing`: in the world, the
// own id and record set, the camera as the configuration keeps it.
inline void EnterWorld(CHXO_Game& game, uint32_t ownId, float x = 0.0f, float z = 0.0f, float facing = 0.0f) {
  game.SetupWorldUI(SceneEntry{0, ownId, 0, x, 0.0f, z, facing});
}

// The zone's OK to play for scene `sceneId` and the own character `ownId` at the origin: the
// entry the scene load and the map's name take.
inline void DeliverZoneOk(CHXO_Game& game, uint32_t sceneId, uint32_t ownId) {
  uint8_t payload[kSceneEntrySize] = {};
  platform::StoreU32LE(payload, sceneId);
  platform::StoreU32LE(payload + 4, ownId);
  game.OnZoneOk(MsgHeader{0, static_cast<uint16_t>(kSceneEntrySize), payload});
}

// ---- The own character's attributes (0xD013) ---------------------------------------------------

struct CharAttributesFixture {
  int32_t progress = 0;
  uint8_t attribute[OwnCharacterSheet::kAttributes] = {};  // by the sheet's attribute index
  uint8_t base[OwnCharacterSheet::kAttributes] = {};
  uint16_t hitPoints = 0, maxHitPoints = 0;
  uint16_t rangeMin[5] = {}, rangeMax[5] = {};
  uint8_t level = 0;
  uint16_t attributePoints = 0;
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
  platform::StoreU16LE(p.data() + 68, f.maxHitPoints);
  platform::StoreU16LE(p.data() + 70, f.hitPoints);
  for (uint32_t i = 0; i < 5; ++i) {
    platform::StoreU16LE(p.data() + 72 + 4 * i, f.rangeMin[i]);
    platform::StoreU16LE(p.data() + 74 + 4 * i, f.rangeMax[i]);
  }
  p[100] = f.level;
  platform::StoreU16LE(p.data() + 106, f.attributePoints);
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

// One of the game's own protocol steps, for games whose protocol is a recording double: the
// merchant and clan-upgrade rows' clicks and scrolls are the protocol's.
template <typename Step>
void WithGameProtocol(CHXO_Game& game, Step step) {
  CHXO_GameProtocol protocol(game.Data(), *game.Services().net, *game.Services().clock, game);
  step(protocol);
}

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
  std::vector<uint8_t> p(108, 0);
  platform::StoreU16LE(p.data(), nameText);
  platform::StoreU32LE(p.data() + 4 + 4 * slot, item);
  p[68 + slot] = 1;
  platform::StoreU32LE(p.data() + 104, gold);
  DispatchWithGameProtocol(game, 0x701F, p);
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
  std::vector<uint8_t> p(20, 0);
  platform::StoreU32LE(p.data() + 4, character);
  platform::StoreU32LE(p.data() + 8, weapon);
  platform::StoreU16LE(p.data() + 12, stance);
  DispatchWithGameProtocol(game, 0x5003, p);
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
