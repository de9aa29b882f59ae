// The text layer: GDI-shaped text drawn into a 32-bit canvas over FreeType. Fonts are chosen
// by face name, cell height, weight, italic and character set through a fixed substitution
// table of Debian font files (fontconfig only locates the files and answers for faces the
// table lacks); a character the face lacks comes from a CJK face. Glyphs are antialiased in
// grey: the colour is scaled by coverage over black, so black stays the key colour of the
// canvas. Colours here are 0x00RRGGBB (the canvas's 32-bit pixels, B, G, R, X in memory).
// Fonts and canvases are used from one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::text {

struct Size {
  int32_t cx = 0;
  int32_t cy = 0;
};

// Right and bottom exclusive.
struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// ---- Faces -----------------------------------------------------------------------------
// A font file and the face inside it.
struct FaceFile {
  std::string path;  // empty when nothing was found
  int32_t index = 0;
};
// GDI character sets the table knows.
constexpr int32_t kAnsiCharset = 0;
constexpr int32_t kGb2312Charset = 134;
constexpr int32_t kChineseBig5Charset = 136;

// The file a face name (case-blind) and character set resolve to: "Arial" -> Liberation Sans,
// "MingLiU"/"PMingLiU" and character sets 134/136 -> AR PL UMing (CN for 134, TW otherwise),
// then WenQuanYi Micro Hei; a name the table lacks -> the face fontconfig has under exactly
// that family name; DejaVu Sans last. weight >= 600 and italic pick the matching style file
// where the family has one.
FaceFile ResolveFace(std::string_view face, int32_t charset, int32_t weight = 400, bool italic = false);
// The CJK face that supplies characters the chosen face lacks.
FaceFile ResolveFallbackFace(int32_t charset);
// Every font family fontconfig lists, sorted, without repeats.
std::vector<std::string> ListFamilies();

// ---- Fonts ---------------------------------------------------------------------------------
class Canvas;

class Font {
 public:
  virtual ~Font() = default;
  // Cell height (ascent + descent), ascent and descent in pixels.
  virtual int32_t Height() const = 0;
  virtual int32_t Ascent() const = 0;
  virtual int32_t Descent() const = 0;
  // Advance and cell height of one UTF-16 unit; cached per font.
  virtual Size UnitExtent(char16_t unit) = 0;
  // Sum of the units' advances and the cell height.
  virtual Size RunExtent(std::u16string_view run);
  // Blends the unit's glyph into the canvas with the cell's top-left at (x, y); clipped.
  // Returns the advance.
  virtual int32_t DrawGlyph(Canvas& canvas, int32_t x, int32_t y, char16_t unit, uint32_t rgb) = 0;
  // The file of the face in use (tests and logs).
  virtual const FaceFile& File() const = 0;
  // Its family name as the file states it.
  virtual const std::string& FamilyName() const = 0;
};

// A FreeType font of `height` pixels (the cell height GDI means by a positive height: the
// face's Windows ascent + descent scale to it). Null, after a message on stderr, when no face
// file can be opened or height is not positive.
std::unique_ptr<Font> CreateFont(std::string_view face, int32_t height, int32_t weight, bool italic, int32_t charset);

// ---- Canvas --------------------------------------------------------------------------------
class Canvas {
 public:
  // width x height pixels, cleared to black; sizes below 1 count as 1.
  Canvas(int32_t width, int32_t height);

  int32_t Width() const { return m_Width; }
  int32_t Height() const { return m_Height; }
  // Row stride is Width() pixels.
  uint32_t* Pixels() { return m_Pixels.data(); }
  const uint32_t* Pixels() const { return m_Pixels.data(); }
  uint32_t Pixel(int32_t x, int32_t y) const;

  // Every write is clipped to the canvas and to this rectangle.
  void SetClip(const Rect& clip);
  void ResetClip();
  const Rect& Clip() const { return m_Clip; }
  // Transparent: glyphs blend over what is there; opaque (default): a unit's cell is first
  // filled with black.
  void SetTransparent(bool transparent) { m_Transparent = transparent; }
  bool IsTransparent() const { return m_Transparent; }

  void Clear() { FillRect({0, 0, m_Width, m_Height}, 0); }
  void FillRect(const Rect& rect, uint32_t rgb);
  // A unit or a run with the cell's top-left at (x, y) (baseline at the ascent). Return the
  // advance.
  int32_t DrawUnit(Font& font, int32_t x, int32_t y, char16_t unit, uint32_t rgb);
  int32_t DrawRun(Font& font, int32_t x, int32_t y, std::u16string_view run, uint32_t rgb);
  // Blends `rgb` at coverage 0..255 into one pixel (clipped); used by fonts.
  void Blend(int32_t x, int32_t y, uint32_t rgb, uint32_t coverage);

 private:
  int32_t m_Width;
  int32_t m_Height;
  std::vector<uint32_t> m_Pixels;
  Rect m_Clip;
  bool m_Transparent = false;
};

}  // namespace platform::text
