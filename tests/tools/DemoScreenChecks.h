// Checks of the demo screens on read-back pixels (0xAARRGGBB, rows from the top): the frame of a
// button or field at its place, and a label's light glyphs inside it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace hx::test {

// Colours the demo looks draw (tools/hxdemo/Screens.cpp).
constexpr uint32_t kDemoButtonFrame = 0xFFC8D8F0;
constexpr uint32_t kDemoFieldFrame = 0xFF6A7CA0;

struct DemoBox {
  int id;
  int x0, y0, x1, y1;
};

// The largest difference of two colours in any of red, green and blue.
inline int ChannelDistance(uint32_t a, uint32_t b) {
  int far = 0;
  for (int shift = 0; shift < 24; shift += 8)
    far = std::max(far, std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)));
  return far;
}

// The relative luminance of a colour (sRGB channels made linear, weighted 0.2126, 0.7152, 0.0722)
// and the contrast ratio of two colours, (lighter + 0.05) / (darker + 0.05), from 1 to 21.
inline double RelativeLuminance(uint32_t c) {
  const auto linear = [](uint32_t channel) {
    const double v = static_cast<double>(channel & 0xFF) / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c >> 16) + 0.7152 * linear(c >> 8) + 0.0722 * linear(c);
}
inline double ContrastRatio(uint32_t a, uint32_t b) {
  const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class DemoPixels {
 public:
  DemoPixels(const std::vector<uint32_t>& argb, int width) : m_Pixels(argb), m_Width(width) {}
  uint32_t At(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_Width || static_cast<size_t>(y) * m_Width + x >= m_Pixels.size()) return 0;
    return m_Pixels[static_cast<size_t>(y) * m_Width + x] | 0xFF000000u;
  }
  // A colour within 24 of `c` in every channel on the box's left edge (two pixels either side,
  // the middle row).
  bool EdgeIs(const DemoBox& b, uint32_t c) const {
    for (int x = b.x0 - 2; x <= b.x0 + 2; ++x) {
      if (ChannelDistance(At(x, (b.y0 + b.y1) / 2), c) <= 24) return true;
    }
    return false;
  }
  // Pixels inside the box (a frame's width in) lighter than any look's fill: a label's glyphs.
  int LightPixels(const DemoBox& b) const {
    int n = 0;
    for (int y = b.y0 + 3; y < b.y1 - 3; ++y)
      for (int x = b.x0 + 3; x < b.x1 - 3; ++x) {
        const uint32_t c = At(x, y);
        n += ((c >> 16 & 0xFF) > 120 && (c >> 8 & 0xFF) > 120 && (c & 0xFF) > 120);
      }
    return n;
  }
  // Pixels of the box's middle row within 24 of `c` in every channel: a bar's share in its colour.
  int RowPixelsNear(const DemoBox& b, uint32_t c) const {
    int n = 0;
    for (int x = b.x0; x <= b.x1; ++x) n += ChannelDistance(At(x, (b.y0 + b.y1) / 2), c) <= 24;
    return n;
  }

 private:
  const std::vector<uint32_t>& m_Pixels;
  int m_Width;
};

}  // namespace hx::test
