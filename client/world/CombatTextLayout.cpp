// Combat-text rise, fade and colour.
#include "client/world/CombatTextLayout.h"

// Works out the place, fade and colour of one floating text from f, the share of its life still
// left, which runs from 1 at start to 0 at end.
CombatTextPlacement PlaceCombatText(int32_t anchorX, int32_t anchorY, int32_t xOffset, int32_t yOffset,
                                    uint32_t start, uint32_t end, uint32_t now, bool own, uint32_t type,
                                    int32_t width, int32_t height) {
  CombatTextPlacement p{false, 0, 0, 0, 0, 0, 0};
  // Unsigned subtraction keeps the span right across a tick wrap: 0xFFFFFF00 to 0x100 gives 512.
  const int32_t life = static_cast<int32_t>(end - start);
  const int32_t left = static_cast<int32_t>(end - now);
  if (life <= 0 || left < 0 || left > life) return p;
  const float f = static_cast<float>(left) / static_cast<float>(life);
  p.x = anchorX + xOffset;
  // With start 1000, end 2000 and now 1250, f is 0.75 and the text stands 50 + 18 pixels above its
  // anchor, 18.75 being cut to 18.
  p.y = anchorY - 50 - static_cast<int32_t>((1.0f - f) * 75.0f) + yOffset;
  p.visible = p.x >= 0 && p.y >= 0 && p.x <= width && p.y <= height;
  p.alpha = f;
  const bool light = type == 3;
  if (own) {
    p.red = light ? 0.5f : 0.0f;
    p.green = light ? 0.75f : 0.5f;
    p.blue = 1.0f;
  } else {
    p.red = 1.0f;
    p.green = light ? 0.5f : 0.0f;
    p.blue = light ? 0.5f : 0.0f;
  }
  return p;
}
