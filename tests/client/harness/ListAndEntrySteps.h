// Steps the program runs, for tests that need the state they set: the scene entry that makes a
// character the own one, the targeting step, the filter window's rows as the player toggles them,
// and the zone's list pages and own data dispatched by the game's own protocol while the game's
// requests are still recorded.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "client/game/Game.h"
#include "client/protocol/GameProtocol.h"
#include "tests/client/harness/PanelDoubles.h"

namespace hx::test {

// The scene entry (the step that follows the zone's OK to play) with `ownId` as the own character,
// standing at x.
inline void EnterSceneAs(CHXO_Game& game, uint32_t ownId, uint32_t sceneId = 0, float x = 0.0f) {
  game.SetupWorldUI(SceneEntry{sceneId, ownId, 0, x, 0.0f, 0.0f, 0.0f});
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

// The recording protocol whose dispatch is the game's own protocol: the zone's messages set the
// game's state as the program does, and the game's requests are recorded as before.
class DispatchingRecordingProtocol final : public RecordingProtocol {
 public:
  explicit DispatchingRecordingProtocol(CHXO_Game& game)
      : m_Real(game.Data(), *game.Services().net, *game.Services().clock, game) {}
  MsgHeader& RecvMsg() override { return m_Real.RecvMsg(); }
  int DispatchGameMsg() override { return m_Real.DispatchGameMsg(); }

 private:
  CHXO_GameProtocol m_Real;
};

struct ZoneMessage {
  uint16_t id;
  std::vector<uint8_t> payload;
};

// A message of the zone dispatched by the game's protocol.
inline int Deliver(CHXO_Game& game, const ZoneMessage& message) {
  MsgHeader& m = game.Protocol()->RecvMsg();
  m.id = message.id;
  m.length = static_cast<uint16_t>(std::min<size_t>(message.payload.size(), kMaxMsgLength));
  std::memcpy(m.payload, message.payload.data(), m.length);
  return game.Protocol()->DispatchGameMsg();
}

// A message of `length` bytes, zero but for its fields (offset, width in bytes, value).
struct ZoneField {
  size_t at;
  size_t bytes;
  uint32_t value;
};
inline ZoneMessage ZoneFields(uint16_t id, size_t length, const std::vector<ZoneField>& fields) {
  ZoneMessage m{id, std::vector<uint8_t>(length, 0)};
  for (const ZoneField& f : fields)
    for (size_t i = 0; i < f.bytes; ++i) m.payload.at(f.at + i) = static_cast<uint8_t>(f.value >> (8 * i));
  return m;
}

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
  std::vector<ZoneField> fields{{f.countAt + 2, 2, start}, {f.countAt + 4, 2, total}};
  if (owner && kind == 1) fields.push_back({476, 2, 55000 + owner});
  if (owner && (kind == 9 || kind == 13)) fields.push_back({76, 4, owner});
  return ZoneFields(f.id, f.length, fields);
}

// The journal's story-quest page: its start and the number of story quests.
inline ZoneMessage StoryQuestPage(uint16_t start, uint16_t total) {
  return ZoneFields(0xD01D, 114, {{0, 2, total}, {2, 2, start}});
}

// The own character's data (its flags word; everything else empty).
inline ZoneMessage OwnData(uint32_t flags) { return ZoneFields(0xD012, 252, {{8, 4, flags}}); }

// The clan update for character `id`: its clan title text (0 none).
inline ZoneMessage ClanUpdate(uint32_t id, uint16_t title) {
  return ZoneFields(0xE021, 16, {{0, 4, id}, {8, 2, title}});
}

}  // namespace hx::test
