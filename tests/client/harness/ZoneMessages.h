// Messages of the zone server handed to the game's own protocol as the network brings them in,
// so that a test reaches the game's state the way the program does.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "client/game/Game.h"
#include "platform/sys/Sys.h"

namespace hx::test {

// Message `id` with `payload`, dispatched by the game's protocol (the game must have one).
inline void DeliverGameMsg(CHXO_Game& game, uint16_t id, const std::vector<uint8_t>& payload) {
  MsgHeader& m = game.Protocol()->RecvMsg();
  m.id = id;
  m.length = static_cast<uint16_t>(payload.size());
  std::copy(payload.begin(), payload.end(), m.payload);
  game.Protocol()->DispatchGameMsg();
}

// The entity state message (0x1002): the change's sequence, the entity, its new state.
inline std::vector<uint8_t> EntityStatePayload(uint32_t entity, uint8_t state, uint32_t sequence) {
  std::vector<uint8_t> p(12, 0);
  platform::StoreU32LE(p.data(), sequence);
  platform::StoreU32LE(p.data() + 4, entity);
  p[8] = state;
  return p;
}

// The zone sets the state of `entity` (sequence 0 is always taken).
inline void DeliverEntityState(CHXO_Game& game, uint32_t entity, uint8_t state, uint32_t sequence = 0) {
  DeliverGameMsg(game, 0x1002, EntityStatePayload(entity, state, sequence));
}

}  // namespace hx::test
