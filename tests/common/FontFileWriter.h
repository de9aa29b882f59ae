// ".fnt" bitmap-font files and their glyph textures, written by the tests: a cell height and
// 256 glyph records {x, y, width}; the texture as 32-bit TGA pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/common/ImageFileWriters.h"

namespace hx::test {

struct FntGlyph {
  uint32_t x;
  uint32_t y;
  uint32_t width;
};

inline void AppendU32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The file image: cell height, then the given glyphs in order (the rest zero), cut or padded
// to `size` bytes (3076 for a valid file).
inline std::string WriteFnt(uint32_t cellHeight, const std::vector<FntGlyph>& glyphs, size_t size = 3076) {
  std::string out;
  AppendU32(out, cellHeight);
  for (const FntGlyph& glyph : glyphs) {
    AppendU32(out, glyph.x);
    AppendU32(out, glyph.y);
    AppendU32(out, glyph.width);
  }
  out.resize(size, '\0');
  return out;
}

// A grid font: glyph c at ((c % 32) * cell, (c / 32) * cell), every glyph `width` wide.
inline std::vector<FntGlyph> GridGlyphs(uint32_t cell, uint32_t width) {
  std::vector<FntGlyph> glyphs;
  for (uint32_t c = 0; c < 256; ++c) glyphs.push_back({(c % 32) * cell, (c / 32) * cell, width});
  return glyphs;
}

// The grid font's texture (32 cells wide, 16 high: the glyph rows and room below them, since
// glyphs are sampled one texel down): opaque white, with the space glyph's cell black, as a
// top-down 32-bit TGA.
inline std::string WriteGridFontTexture(uint32_t cell) {
  TgaRecord tga;
  tga.width = static_cast<uint16_t>(32 * cell);
  tga.height = static_cast<uint16_t>(16 * cell);
  tga.descriptor = 8 | 0x20;  // alpha bits, top-down rows
  for (uint32_t y = 0; y < tga.height; ++y) {
    for (uint32_t x = 0; x < tga.width; ++x) {
      const bool space = y / cell == 1 && x / cell == 0;  // character 32
      const uint8_t v = space ? 0 : 255;
      tga.pixels.insert(tga.pixels.end(), {v, v, v, 255});
    }
  }
  return WriteTga(tga);
}

}  // namespace hx::test
