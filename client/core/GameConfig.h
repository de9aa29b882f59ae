// The configuration record of the data object: values of "HXConfig.ini", the icon map and the
// option flags of the player data.
#pragma once

#include <cstdint>

struct GameConfig {
  static constexpr uint32_t kIconMapEntries = 64;
  // Bits 0x02, 0x04, 0x08 game options (0x02 also hides the tip of the day), 0x10 party list.
  uint32_t optionFlags = 0;
  // Entry n (1-64) at index n-1: the icon id of effect bit n.
  uint32_t iconMap[kIconMapEntries] = {};
  int32_t cameraTurnSpeed = 2;  // 1 to 4
};
