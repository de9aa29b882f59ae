// The game object. Its make-up, run operation and procedures come with the later parts of the
// game core; the pure helpers it offers its handlers are here.
#pragma once

#include <cstdint>

class CHXO_Game {
 public:
  // Movement flags of a jump type (only its low byte counts): 1 -> 64, 2 -> 264, 3 -> 136,
  // 4 -> 272, 5 -> 144, any other -> 0.
  static uint32_t JumpTypeToMoveFlags(uint32_t type);
};
