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
#include "tools/writers/EntityTableWriter.h"

namespace hx::test {

class GamePlayKit : public ::testing::Test {
 protected:
  GamePlayKit() : h(false), services(h.Services()), game(&services, &steps) {
    game.SetRequests(&req);
    game.SetInputSeams(&world, &world);
    game.SetInWorld(1);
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
  // A character record as the current target; loadState 1 player character, 2 NPC.
  CharacterRecord* Target(uint32_t id, uint8_t loadState) {
    CharacterRecord* record = game.Data().AddCharacter(id);
    record->loadState = loadState;
    record->kind = kEntityKindCharacter;
    game.Data().m_pTarget = record;
    return record;
  }
  EntityRecord* ObjectTarget(uint32_t id) {
    EntityRecord* record = game.Data().AddObject(id);
    record->kind = kEntityKindObject;
    game.Data().m_pTarget = record;
    return record;
  }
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
    MsgHeader& m = game.Protocol()->RecvMsg();
    m.id = id;
    m.length = static_cast<uint16_t>(std::min<size_t>(payload.size(), kMaxMsgLength));
    std::copy_n(payload.begin(), m.length, m.payload);
    return game.Protocol()->DispatchGameMsg();
  }

  GameHarness h;
  GameServices services;
  RecordingSteps steps;
  RecordingRequests req;
  RecordingInputWorld world;
  CBRG_FileSystem files;
  CHXO_Game game;
};

}  // namespace hx::test
