// Where and how a floating combat text is drawn: it rises 50 pixels above its anchor and 75 more
// over its life while it fades; texts about the own character are blue, others red, and the
// lighter kind (type 3) paler.
#pragma once

#include <cstdint>

struct CombatTextPlacement {
  bool visible;
  int32_t x, y;
  float alpha, red, green, blue;
};

// `now` between start and end (wrapping ticks); off screen (negative or beyond the size) and
// texts outside their life are not visible.
CombatTextPlacement PlaceCombatText(int32_t anchorX, int32_t anchorY, int32_t xOffset, int32_t yOffset,
                                    uint32_t start, uint32_t end, uint32_t now, bool own, uint32_t type,
                                    int32_t width, int32_t height);
