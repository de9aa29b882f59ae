// The 32-bit canvas: clipping, fills, blending and drawing units and runs.
#include <algorithm>

#include "platform/text/Text.h"

namespace platform::text {

// Draws fills and glyph pixels into a row-by-row buffer, each write limited to a clip rectangle
// that always lies inside the canvas. Drawing a unit or run first blackens its background unless
// the canvas is transparent, then hands over to the font, which can blend pixels back through the
// canvas. A run's extent is the plain sum of its units' advances; an empty run has width 0 but the
// full cell height.
Size Font::RunExtent(std::u16string_view run) {
  Size size{0, Height()};
  for (char16_t unit : run) size.cx += UnitExtent(unit).cx;
  return size;
}

Canvas::Canvas(int32_t width, int32_t height)
    : m_Width(std::max(1, width)),
      m_Height(std::max(1, height)),
      m_Pixels(static_cast<size_t>(m_Width) * static_cast<size_t>(m_Height), 0u),
      m_Clip{0, 0, m_Width, m_Height} {}

uint32_t Canvas::Pixel(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= m_Width || y >= m_Height) return 0;
  return m_Pixels[static_cast<size_t>(y) * m_Width + x];
}

void Canvas::SetClip(const Rect& clip) {
  m_Clip.left = std::clamp(clip.left, 0, m_Width);
  m_Clip.top = std::clamp(clip.top, 0, m_Height);
  // Clamped from the new left edge, so left must be set first. On a canvas 100 wide, left 80 and
  // right 20 become an empty 80 to 80.
  m_Clip.right = std::clamp(clip.right, m_Clip.left, m_Width);
  m_Clip.bottom = std::clamp(clip.bottom, m_Clip.top, m_Height);
}

void Canvas::ResetClip() { m_Clip = Rect{0, 0, m_Width, m_Height}; }

void Canvas::FillRect(const Rect& rect, uint32_t rgb) {
  const int32_t left = std::max(rect.left, m_Clip.left), right = std::min(rect.right, m_Clip.right);
  const int32_t top = std::max(rect.top, m_Clip.top), bottom = std::min(rect.bottom, m_Clip.bottom);
  for (int32_t y = top; y < bottom; ++y)
    std::fill_n(m_Pixels.begin() + static_cast<ptrdiff_t>(y) * m_Width + left, std::max(0, right - left),
                rgb & 0xffffffu);
}

void Canvas::Blend(int32_t x, int32_t y, uint32_t rgb, uint32_t coverage) {
  if (x < m_Clip.left || x >= m_Clip.right || y < m_Clip.top || y >= m_Clip.bottom || coverage == 0) return;
  uint32_t& pixel = m_Pixels[static_cast<size_t>(y) * m_Width + x];
  const uint32_t a = std::min(coverage, 255u);
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t src = (rgb >> shift) & 0xff, dst = (pixel >> shift) & 0xff;
    // Adding 127 rounds to nearest: source 10 at coverage 100 over black is 1127 / 255 = 4, not 3.
    // Coverage 255 gives exactly the source.
    out |= ((src * a + dst * (255 - a) + 127) / 255) << shift;
  }
  pixel = out;
}

int32_t Canvas::DrawUnit(Font& font, int32_t x, int32_t y, char16_t unit, uint32_t rgb) {
  if (!m_Transparent) FillRect({x, y, x + font.UnitExtent(unit).cx, y + font.Height()}, 0);
  return font.DrawGlyph(*this, x, y, unit, rgb);
}

int32_t Canvas::DrawRun(Font& font, int32_t x, int32_t y, std::u16string_view run, uint32_t rgb) {
  // One background for the whole run, so no cell covers its neighbour's overhang.
  if (!m_Transparent) FillRect({x, y, x + font.RunExtent(run).cx, y + font.Height()}, 0);
  int32_t advance = 0;
  // Each glyph starts where the advances returned so far end.
  for (char16_t unit : run) advance += font.DrawGlyph(*this, x + advance, y, unit, rgb);
  return advance;
}

}  // namespace platform::text
