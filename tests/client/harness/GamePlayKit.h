// The game built on recording doubles for the item, hot-bar, menu and chat-window tests: requests,
// interface, input seams and later-part steps all record; the entity tables read written files.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/game/Game.h"
#include "client/protocol/GameProtocol.h"
#include "foundation/FileSystem.h"
#include "tests/client/harness/GameInputDoubles.h"
#include "tests/client/harness/GameStepsDouble.h"
#include "tests/client/harness/RequestsDouble.h"
#include "tests/client/harness/Harness.h"
#include "tests/client/harness/StartupFiles.h"
#include "tests/client/harness/ZoneMessages.h"
#include "tools/writers/EntityTableWriter.h"

namespace hx::test {

class GamePlayKit : public ::testing::Test {
 protected:
  GamePlayKit() : h(false), services(h.Services()), game(&services, &steps) {
    game.SetRequests(&req);
    game.SetInputSeams(&world, &world);
    game.SetInWorld(1);
    // nothing but the scene entry sets the own id, and this kit enters no scene; set by hand
    game.Data().m_dwOwnCharId = 1;
    game.EntityTables().SetFileSystem(&files);
  }

  // The own character's state as the zone's entity state message sets it: what the message's
  // handler calls (this kit's game has no protocol; its requests record).
  void OwnState(uint8_t state) { game.SetEntityState(game.Data().m_dwOwnCharId, state, 0); }
  // Item-table entries (id, key, picture, use word) written and loaded.
  void Items(const std::vector<hx::data::ItemTableEntry>& entries) {
    h.Folder().Write("map.bin", hx::data::ItemTableBytes(3, {0}, entries).Str());
    game.EntityTables().LoadMap("map.bin", 0);
  }
  // A character record, targeted as a click on it targets it; loadState 1 player character, 2 NPC.
  CharacterRecord* Target(uint32_t id, uint8_t loadState) {
    CharacterRecord* record = game.Data().AddCharacter(id);
    record->loadState = loadState;
    record->kind = kEntityKindCharacter;
    Click(id);
    return record;
  }
  EntityRecord* ObjectTarget(uint32_t id) {
    EntityRecord* record = game.Data().AddObject(id);
    record->kind = kEntityKindObject;
    Click(id);
    return record;
  }
  // The targeting step of a click on entity `id`. Where the game has a protocol, the target
  // requests that click sends are left out of what the test then sees.
  void Click(uint32_t id) {
    const bool quiet = h.Net().Sent().empty();
    game.TargetEntityById(id);
    if (quiet) h.Net().ClearSent();
  }
  // The server puts `count` of `item` into slot `location` (1 the cursor, 2-10 the equipment,
  // 28-67 the hot bar, 86-133 the inventory, an open container's slots).
  void SetItem(uint32_t item, uint8_t count, uint8_t location, uint8_t flags = 0) {
    Receive(zone::kSetItem, zone::SetItem(item, count, location, flags));
  }
  // The server opens a container of `kind` (0 loot, 3 stash, 5 relic vault) holding `items`.
  void OpenContainer(uint32_t kind, const std::vector<uint32_t>& items = {}) {
    Receive(kind == 3 ? zone::kStash : kind == 5 ? zone::kRelicVault : zone::kLoot, zone::Container(items));
  }
  // A skill or power from the first row of its list (the list as the server sends it) onto the cursor.
  void SkillOnCursor(uint32_t id) {
    Receive(zone::kSkillList, AbilityListPayload(1, 0, {{id, 1}}));
    game.PutSkillOnHotBar(1, 1, 0);
  }
  void PowerOnCursor(uint32_t id) {
    Receive(zone::kPowerList, AbilityListPayload(1, 0, {{id, 1}}));
    game.PutPowerOnHotBar(1, 1, 0);
  }
  // The cursor as play fills it: an item by the server, a skill or power taken from its list.
  void Cursor(int32_t mode, uint32_t id, uint8_t count = 1, uint8_t bound = 0) {
    if (mode == kCursorSkill) SkillOnCursor(id);
    if (mode == kCursorPower) PowerOnCursor(id);
    if (mode == kCursorItem) SetItem(id, count, 1, bound);
  }
  // Inventory slot 4 (slot 90) holds item 0x1000, as the server's inventory list says.
  void InventoryItem() { Receive(zone::kInventory, zone::Inventory(1, {0, 0, 0, 0, 0x1000})); }
  // Hot-bar entry `entry` filled as play fills it: items and weapons by the server, skills and
  // powers dropped onto it from their lists (the cursor is empty after).
  void HotBarEntry(uint32_t entry, const HotBarSlot& slot) {
    const uint8_t location = static_cast<uint8_t>(28 + entry);  // the hot bar's first slot is 28
    if (slot.kindFlags & kHotBarChainPower) {
      // a chain entry reaches the hot bar only from the player data file the scene entry reads,
      // and this kit enters no scene; set by hand
      game.Data().m_Own.hotBar[entry] = slot;
    } else if (slot.kindFlags & (kHotBarSkill | kHotBarPower)) {
      if (slot.kindFlags & kHotBarSkill)
        SkillOnCursor(slot.objectId);
      else
        PowerOnCursor(slot.objectId);
      game.ClickItemSlot(location, 1, 0);  // a left click with the entry on the pointer
    } else if (slot.objectId) {
      SetItem(slot.objectId, slot.count, location);
    }
    const HotBarSlot& placed = game.Data().m_Own.hotBar[entry];
    EXPECT_EQ(placed.objectId, slot.objectId) << "hot-bar entry " << entry;
    EXPECT_EQ(placed.kindFlags, slot.kindFlags) << "hot-bar entry " << entry;
  }
  // The configuration file with `text`, loaded as start-up loads it.
  void Configure(const std::string& text) { LoadConfigText(game, h, text); }
  // Interface calls that start with the prefix.
  std::vector<std::string> Ui(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& c : h.Ui().Calls())
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
  }
  std::vector<std::string> Sent() { return req.Calls(); }
  // A zone server's message dispatched by the game's protocol (made at the first message); the
  // game's requests still go to the recorder.
  int Receive(uint16_t id, const std::vector<uint8_t>& payload) {
    if (!game.Protocol())
      game.SetProtocol(std::make_unique<CHXO_GameProtocol>(game.Data(), *game.Services().net, *game.Services().clock, game));
    return zone::Dispatch(*game.Protocol(), id, payload);
  }
  int Receive(const ZoneMessage& message) { return Receive(message.id, message.payload); }

  GameHarness h;
  GameServices services;
  RecordingSteps steps;
  RecordingRequests req;
  RecordingInputWorld world;
  CBRG_FileSystem files;
  CHXO_Game game;
};

}  // namespace hx::test
