// A font of fixed-width cells for layout tests: every unit is `width` pixels wide (spaces
// `spaceWidth`), and a drawn glyph fills its whole cell ('.' is a 2 x 2 dot at the bottom), so
// positions can be checked exactly.
#pragma once

#include "platform/text/Text.h"

namespace hx::test {

class FakeFont : public platform::text::Font {
 public:
  explicit FakeFont(int32_t width = 10, int32_t height = 14, int32_t spaceWidth = 10)
      : m_Width(width), m_Height(height), m_SpaceWidth(spaceWidth) {}
  int32_t Height() const override { return m_Height; }
  int32_t Ascent() const override { return m_Height - 2; }
  int32_t Descent() const override { return 2; }
  platform::text::Size UnitExtent(char16_t unit) override { return {unit == u' ' ? m_SpaceWidth : m_Width, m_Height}; }
  int32_t DrawGlyph(platform::text::Canvas& canvas, int32_t x, int32_t y, char16_t unit, uint32_t rgb) override {
    const int32_t w = UnitExtent(unit).cx;
    if (unit == u'.') {
      for (int32_t j = m_Height - 2; j < m_Height; ++j)
        for (int32_t i = 0; i < 2; ++i) canvas.Blend(x + i, y + j, rgb, 255);
    } else if (unit != u' ')
      for (int32_t j = 0; j < m_Height; ++j)
        for (int32_t i = 0; i < w; ++i) canvas.Blend(x + i, y + j, rgb, 255);
    return w;
  }
  const platform::text::FaceFile& File() const override { return m_File; }
  const std::string& FamilyName() const override { return m_Family; }

 private:
  int32_t m_Width, m_Height, m_SpaceWidth;
  platform::text::FaceFile m_File;
  std::string m_Family = "Fake";
};

}  // namespace hx::test
