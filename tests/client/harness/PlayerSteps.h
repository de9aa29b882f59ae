// Steps the program runs, for tests that need the state they set: the zone's OK to play and the
// scene entry that makes a character the own one, the targeting step, and the filter window's rows
// as the player toggles them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "client/frontend/FrontEnd.h"
#include "client/game/Game.h"
#include "net/NetProtocol.h"
#include "platform/sys/Sys.h"

namespace hx::test {

// Where the scene entry puts the own character.
struct ScenePlace {
  uint32_t sceneId = 0;
  float x = 0.0f, z = 0.0f, facing = 0.0f;
};

// The scene entry (the step that follows the zone's OK to play) of the own character `ownId`: in
// the world, the own id and record set, the camera as the configuration keeps it.
inline void EnterWorld(CHXO_Game& game, uint32_t ownId, const ScenePlace& place = {}) {
  game.SetupWorldUI(SceneEntry{place.sceneId, ownId, 0, place.x, 0.0f, place.z, place.facing});
}

// The zone's OK to play (MSG_NET_ZONE_OK) with the record of the scene to load: input waits for
// the scene.
inline void DeliverZoneOk(CHXO_Game& game, const SceneEntry& e) {
  uint8_t record[kSceneEntrySize] = {};
  platform::StoreU32LE(record, e.sceneId);
  platform::StoreU32LE(record + 4, e.characterId);
  platform::StoreU32LE(record + 8, e.modelId);
  const float floats[4] = {e.x, e.y, e.z, e.facing};
  std::memcpy(record + 12, floats, sizeof floats);
  game.OnZoneOk(MsgHeader{MSG_NET_ZONE_OK, static_cast<uint16_t>(kSceneEntrySize), record});
}

// The player targets the entity by its id (or clears the target with 0).
inline void TargetById(CHXO_Game& game, uint32_t id) {
  if (id == 0)
    game.ClearTarget();
  else
    game.TargetEntityById(id);
}

// The open filter page's rows toggled as the player does until `word` (the page's filter word)
// is `wanted` on every bit the page lists; the rows end on their first page again.
inline void ToggleFiltersTo(CHXO_Game& game, const uint32_t& word, uint32_t wanted) {
  for (int32_t rowPage = 0; rowPage < 2; ++rowPage) {
    if (rowPage == 1) game.ScrollFilterOptions(0);
    for (int32_t row = 1; row <= 7; ++row) {
      const uint32_t before = word;
      game.ToggleFilterOption(row);
      const uint32_t changed = before ^ word;
      if (changed != 0 && (word & changed) != (wanted & changed)) game.ToggleFilterOption(row);
    }
  }
  game.ScrollFilterOptions(1);
  ASSERT_EQ(word, wanted);
}

}  // namespace hx::test
