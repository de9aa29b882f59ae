// FreeType fonts: cell-height sizing from the face's Windows metrics, per-font advance cache,
// grey antialiased glyphs and the CJK face for characters the chosen face lacks.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <unordered_map>

#include "platform/text/Text.h"

namespace platform::text {
namespace {

// Turns a face request into a font measured in Windows-style cells and draws its glyphs on a
// canvas. CreateFont resolves a main and a fallback file and hands the font out once the main face
// has opened, so later calls can rely on that face. Measuring and drawing share one glyph lookup,
// which opens the fallback when the main face first lacks a character. The lock covers opening and
// closing faces; glyph loading and the advance cache run without it, so calls on one font must not
// overlap.
std::mutex g_LibraryLock;  // FreeType's library and face creation are not thread-safe

FT_Library Library() {
  // Tried once per process: after a failure the null stays, and Open refuses each later face.
  static FT_Library library = [] {
    FT_Library made = nullptr;
    if (FT_Init_FreeType(&made) != 0) {
      std::fprintf(stderr, "text: FT_Init_FreeType failed\n");
      return static_cast<FT_Library>(nullptr);
    }
    return made;
  }();
  return library;
}

// One opened face sized to a cell height.
struct SizedFace {
  FT_Face face = nullptr;
  int32_t ascent = 0;

  ~SizedFace() {
    std::lock_guard<std::mutex> lock(g_LibraryLock);
    if (face) FT_Done_Face(face);
  }
  bool Open(const FaceFile& file, int32_t height) {
    std::lock_guard<std::mutex> lock(g_LibraryLock);
    if (!Library() || file.path.empty()) return false;
    if (FT_New_Face(Library(), file.path.c_str(), file.index, &face) != 0) {
      std::fprintf(stderr, "text: cannot open face %d of %s\n", file.index, file.path.c_str());
      face = nullptr;
      return false;
    }
    // GDI's positive height is the cell: the Windows ascent + descent scale to it.
    double winAscent = face->ascender, winDescent = -face->descender;
    // The OS/2 table is optional. Without it, or with both values zero, the face's own ascender
    // and descender stay in use.
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 && os2->usWinAscent + os2->usWinDescent > 0) {
      winAscent = os2->usWinAscent;
      winDescent = os2->usWinDescent;
    }
    if (winAscent + winDescent <= 0 || face->units_per_EM == 0) {
      winAscent = 0.8 * face->units_per_EM;
      winDescent = 0.2 * face->units_per_EM;
    }
    // With 2048 units per em, ascent 1854 and descent 434, a height of 16 gives the scale 16/2288.
    // The em is then about 14.32 pixels rather than 16, and the ascent of 12.97 rounds to 13.
    const double scale = height / (winAscent + winDescent);
    const double em = face->units_per_EM * scale;
    // At 72 dpi a point is one pixel, so the em passes straight through as 26.6 fixed point: 14.32
    // pixels become 917.
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(em * 64.0)), 72, 72);
    ascent = static_cast<int32_t>(std::lround(winAscent * scale));
    return true;
  }
};

class FreeTypeFont : public Font {
 public:
  // The faces open in Open().
  FreeTypeFont(const FaceFile& file, const FaceFile& fallback, int32_t height)
      : m_File(file), m_FallbackFile(fallback), m_Height(height) {}

  bool Open() {
    if (!m_Primary.Open(m_File, m_Height)) return false;
    // The clamp keeps Descent() from going negative, since it is whatever the ascent leaves of the
    // cell.
    m_Ascent = std::min(m_Primary.ascent, m_Height);
    if (m_Primary.face->family_name) m_Family = m_Primary.face->family_name;
    return true;
  }
  int32_t Height() const override { return m_Height; }
  int32_t Ascent() const override { return m_Ascent; }
  int32_t Descent() const override { return m_Height - m_Ascent; }
  const FaceFile& File() const override { return m_File; }
  const std::string& FamilyName() const override { return m_Family; }

  Size UnitExtent(char16_t unit) override {
    auto it = m_Advances.find(unit);
    if (it == m_Advances.end()) {
      FT_Face face = nullptr;
      const FT_UInt glyph = Glyph(unit, &face);
      int32_t advance = 0;
      // Rounds 26.6 fixed point to whole pixels: 600 (9.375) gives 9, 608 (9.5) gives 10. A glyph
      // that fails to load is cached with advance 0 and not tried again here.
      if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) == 0) advance = static_cast<int32_t>((face->glyph->advance.x + 32) >> 6);
      it = m_Advances.emplace(unit, advance).first;
    }
    return Size{it->second, m_Height};
  }

  int32_t DrawGlyph(Canvas& canvas, int32_t x, int32_t y, char16_t unit, uint32_t rgb) override {
    FT_Face face = nullptr;
    const FT_UInt glyph = Glyph(unit, &face);
    // Must come before the render below: on a cache miss it loads the same glyph into the face's
    // single slot and would replace the rendered bitmap.
    const int32_t advance = UnitExtent(unit).cx;
    if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return advance;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    const int32_t left = x + face->glyph->bitmap_left;
    // y is the top of the cell and bitmap_top counts upwards from the baseline. With y 100, ascent
    // 13 and bitmap_top 10, the first row lands on 103. Fallback glyphs use the main face's ascent
    // too, so both share a baseline.
    const int32_t top = y + m_Ascent - face->glyph->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      const unsigned char* line = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
      for (unsigned col = 0; col < bitmap.width; ++col) {
        // Stays 0 for pixel modes other than grey and mono. In mono bitmaps the leftmost pixel is
        // the high bit: column 10 is bit 5 of byte 1.
        uint32_t coverage = 0;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
          coverage = bitmap.num_grays > 1 ? line[col] * 255u / (bitmap.num_grays - 1) : line[col];
        else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
          coverage = (line[col / 8] >> (7 - col % 8)) & 1 ? 255u : 0u;
        canvas.Blend(left + static_cast<int32_t>(col), top + static_cast<int32_t>(row), rgb, coverage);
      }
    }
    return advance;
  }

 private:
  // The glyph of a unit: the primary face, else the CJK face (opened on first need).
  FT_UInt Glyph(char16_t unit, FT_Face* face) {
    *face = m_Primary.face;
    const FT_UInt glyph = FT_Get_Char_Index(m_Primary.face, unit);
    // Index 0 is FreeType's missing glyph. After a failed fallback it is returned at once, so the
    // file is not reopened for each missing character.
    if (glyph != 0 || m_FallbackFailed) return glyph;
    if (!m_Fallback.face && !m_Fallback.Open(m_FallbackFile, m_Height)) {
      m_FallbackFailed = true;
      return 0;
    }
    const FT_UInt other = FT_Get_Char_Index(m_Fallback.face, unit);
    // Neither face has the character: *face still points to the main face, whose missing-glyph
    // shape is then measured and drawn.
    if (other == 0) return 0;
    *face = m_Fallback.face;
    return other;
  }

  FaceFile m_File;
  FaceFile m_FallbackFile;
  int32_t m_Height;
  int32_t m_Ascent = 0;
  std::string m_Family;
  SizedFace m_Primary;
  SizedFace m_Fallback;
  bool m_FallbackFailed = false;
  std::unordered_map<char16_t, int32_t> m_Advances;
};

}  // namespace

std::unique_ptr<Font> CreateFont(std::string_view face, int32_t height, int32_t weight, bool italic, int32_t charset) {
  if (height <= 0) {
    std::fprintf(stderr, "text: font height %d refused\n", height);
    return nullptr;
  }
  auto font = std::make_unique<FreeTypeFont>(ResolveFace(face, charset, weight, italic), ResolveFallbackFace(charset),
                                             height);
  if (!font->Open()) return nullptr;
  return font;
}

}  // namespace platform::text
