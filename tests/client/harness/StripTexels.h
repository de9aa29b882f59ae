// The four-texel strip the game's GL tests draw interface widgets from: red, green, blue and
// white texels side by side (written with WriteTgaRow).
#pragma once

#include <algorithm>

namespace hx::test {

// The texture coordinates of texel i (0 red, 1 green, 2 blue, 3 white): its middle part, so
// point sampling stays inside it.
inline void Texel(int i, float uv[8]) {
  const float l = 0.25f * static_cast<float>(i) + 0.05f, r = l + 0.15f;
  const float values[8] = {l, 0, r, 0, r, 1, l, 1};
  std::copy(values, values + 8, uv);
}

}  // namespace hx::test
