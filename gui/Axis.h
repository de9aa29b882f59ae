// Private helper of the range controls: a quad's extent along one axis and the checked
// conversions their layouts use.
#pragma once

#include <cmath>
#include <cstdint>

#include "gui/GuiTypes.h"

struct GuiAxis {
  bool horizontal;

  float Start(const GUIQuad& q) const { return horizontal ? q.v[0].x : q.v[0].y; }
  float End(const GUIQuad& q) const { return horizontal ? q.v[1].x : q.v[2].y; }
  // Length in pixels (inclusive edges), truncated.
  int32_t Length(const GUIQuad& q) const { return static_cast<int32_t>(End(q) - Start(q) + 1.0f); }
  void SetStart(GUIQuad& q, float value) const {
    if (horizontal)
      q.v[0].x = q.v[2].x = value;
    else
      q.v[0].y = q.v[1].y = value;
  }
  void SetEnd(GUIQuad& q, float value) const {
    if (horizontal)
      q.v[1].x = q.v[3].x = value;
    else
      q.v[2].y = q.v[3].y = value;
  }
  float Corner(const GUIQuad& q, int i) const { return horizontal ? q.v[i].x : q.v[i].y; }
  void SetCorner(GUIQuad& q, int i, float value) const {
    if (horizontal)
      q.v[i].x = value;
    else
      q.v[i].y = value;
  }
  int32_t Along(int32_t x, int32_t y) const { return horizontal ? x : y; }
};

// Truncation towards zero, clamped to the int32 range (not-a-number gives 0).
inline int64_t GuiTruncClamped(double value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return 2147483647;
  if (value <= -2147483648.0) return -2147483648LL;
  return static_cast<int64_t>(std::trunc(value));
}

inline int32_t GuiClampToInt(int64_t value) {
  return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}
