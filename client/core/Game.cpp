// The game object's pure helpers.
#include "client/core/Game.h"

// Types 2 to 5 pair 256 or 128 with 8 or 16: 264 = 256 + 8.
uint32_t CHXO_Game::JumpTypeToMoveFlags(uint32_t type) {
  switch (type & 0xFF) {
    case 1: return 64;
    case 2: return 264;
    case 3: return 136;
    case 4: return 272;
    case 5: return 144;
    default: return 0;
  }
}
