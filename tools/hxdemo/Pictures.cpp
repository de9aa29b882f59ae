// Pictures drawn by code and the bitmap font.
#include "tools/hxdemo/Pictures.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/sys/Sys.h"
#include "platform/text/Text.h"

namespace hx::demo {

namespace {

uint32_t Channel(uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }

// Goes from `a` at t = 0 to `b` at t = range in all four channels, alpha included. Half the range
// is added to round to the nearest: 0 and 255 at t 1 of 2 give (255 + 1) / 2 = 128. `range` must
// not be 0 and `t` must not exceed it, or range - t wraps round.
uint32_t Mix(uint32_t a, uint32_t b, uint32_t t, uint32_t range) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t v = (Channel(a, shift) * (range - t) + Channel(b, shift) * t + range / 2) / range;
    out |= (v & 0xFF) << shift;
  }
  return out;
}

// Text and TextWidth both get their fonts here, so a measured width belongs to the same font that
// is drawn.
std::unique_ptr<platform::text::Font> MakeFont(const std::string& face, int32_t size) {
  return platform::text::CreateFont(face, size, 400, false, platform::text::kAnsiCharset);
}

}  // namespace

// Takes sequences of one to three bytes, each giving one unit. Four-byte sequences, which would
// need a surrogate pair, are refused, as are cut-off ones; `out` then holds the units decoded so
// far.
bool Utf8ToUtf16(const std::string& text, std::u16string* out) {
  out->clear();
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    uint32_t v = 0;
    size_t n = 0;
    if (c < 0x80) v = c, n = 1;
    else if ((c & 0xE0) == 0xC0) v = c & 0x1F, n = 2;
    else if ((c & 0xF0) == 0xE0) v = c & 0x0F, n = 3;
    else return false;
    if (i + n > text.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      const auto t = static_cast<unsigned char>(text[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      // Each following byte adds six bits: C3 A9 gives 3 << 6 | 0x29 = 0xE9.
      v = (v << 6) | (t & 0x3F);
    }
    out->push_back(static_cast<char16_t>(v));
    i += n;
  }
  return true;
}

// Sizes below 1 become 1, so there is at least one pixel. The pixel count is read from m_Width and
// m_Height, so the class must declare them ahead of m_Pixels.
Picture::Picture(int32_t width, int32_t height, uint32_t argb)
    : m_Width(std::max(width, 1)), m_Height(std::max(height, 1)),
      m_Pixels(static_cast<size_t>(m_Width) * m_Height, argb) {}

// x1 and y1 lie just outside the rectangle. It is clipped to the picture, and an empty or reversed
// one draws nothing. Pixels are replaced, alpha included, not blended.
void Picture::Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t argb) {
  x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, m_Width), y1 = std::min(y1, m_Height);
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = x0; x < x1; ++x) m_Pixels[static_cast<size_t>(y) * m_Width + x] = argb;
}

void Picture::Gradient(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t top, uint32_t bottom) {
  // One less than the height, so that the last row gets exactly `bottom`: ten rows run from 0 to 9
  // of 9. The minimum of 1 keeps Mix from dividing by zero on a single row.
  const int32_t rows = std::max(y1 - y0 - 1, 1);
  for (int32_t y = std::max(y0, 0); y < std::min(y1, m_Height); ++y)
    Fill(x0, y, x1, y + 1, Mix(top, bottom, static_cast<uint32_t>(y - y0), static_cast<uint32_t>(rows)));
}

// The border lies wholly inside the rectangle.
void Picture::Frame(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t argb, int32_t thickness) {
  Fill(x0, y0, x1, y0 + thickness, argb);
  Fill(x0, y1 - thickness, x1, y1, argb);
  Fill(x0, y0, x0 + thickness, y1, argb);
  Fill(x1 - thickness, y0, x1, y1, argb);
}

void Picture::Glow(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t centre, uint32_t rim) {
  const double cx = (x0 + x1) * 0.5, cy = (y0 + y1) * 0.5, rx = std::max((x1 - x0) * 0.5, 0.5),
               ry = std::max((y1 - y0) * 0.5, 0.5);
  // Mix takes whole numbers, so the distance is counted in 1024ths: 0.5 becomes step 512, halfway
  // between the colours.
  constexpr uint32_t kSteps = 1024;
  for (int32_t y = std::max(y0, 0); y < std::min(y1, m_Height); ++y)
    for (int32_t x = std::max(x0, 0); x < std::min(x1, m_Width); ++x) {
      // Distances to pixel centres, 0 in the middle and 1 on the ellipse.
      const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
      const double d = std::sqrt(dx * dx + dy * dy);
      // The corners outside the ellipse keep what was there.
      if (d >= 1.0) continue;
      m_Pixels[static_cast<size_t>(y) * m_Width + x] = Mix(centre, rim, static_cast<uint32_t>(d * kSteps), kSteps);
    }
}

void Picture::Blend(int32_t x, int32_t y, uint32_t argb, uint32_t coverage) {
  if (x < 0 || y < 0 || x >= m_Width || y >= m_Height || coverage == 0) return;
  uint32_t& pixel = m_Pixels[static_cast<size_t>(y) * m_Width + x];
  // The colour's own alpha scales the coverage: 128 and 128 give 128 * 128 / 255 = 64.
  const uint32_t a = Channel(argb, 24) * coverage / 255;
  const uint32_t rgb = Mix(pixel, argb, a, 255) & 0x00FFFFFF;
  // Uses the pixel's old alpha, so it must come before the pixel is stored. Alpha only grows: 64
  // over 0 gives 64, and over 255 it stays 255.
  const uint32_t alpha = std::min<uint32_t>(255, Channel(pixel, 24) + a * (255 - Channel(pixel, 24)) / 255);
  pixel = (alpha << 24) | rgb;
}

// Draws the run in white on a canvas of its own and takes the low byte of each canvas pixel as
// coverage, so the colour comes from `argb` alone. False before any pixel is changed when the text
// or the font fails.
bool Picture::Text(const std::string& face, int32_t size, int32_t x, int32_t y, const std::string& utf8,
                   uint32_t argb) {
  std::u16string run;
  if (!Utf8ToUtf16(utf8, &run)) return false;
  auto font = MakeFont(face, size);
  if (!font) return false;
  const platform::text::Size extent = font->RunExtent(run);
  platform::text::Canvas canvas(extent.cx + 2, extent.cy + 2);
  canvas.DrawRun(*font, 0, 0, run, 0xFFFFFF);
  for (int32_t cy = 0; cy < canvas.Height(); ++cy)
    for (int32_t cx = 0; cx < canvas.Width(); ++cx) Blend(x + cx, y + cy, argb, canvas.Pixel(cx, cy) & 0xFF);
  return true;
}

// Also 0 when the font or the text fails, so a caller cannot tell that from an empty run.
int32_t Picture::TextWidth(const std::string& face, int32_t size, const std::string& utf8) {
  std::u16string run;
  auto font = MakeFont(face, size);
  if (!font || !Utf8ToUtf16(utf8, &run)) return 0;
  return font->RunExtent(run).cx;
}

// Copies pixels with their alpha and without blending; what falls outside this picture is dropped.
void Picture::Place(const Picture& from, int32_t x, int32_t y) {
  for (int32_t fy = 0; fy < from.m_Height; ++fy)
    for (int32_t fx = 0; fx < from.m_Width; ++fx)
      if (x + fx >= 0 && y + fy >= 0 && x + fx < m_Width && y + fy < m_Height)
        m_Pixels[static_cast<size_t>(y + fy) * m_Width + x + fx] = from.At(fx, fy);
}

// An 18-byte header, then the pixels uncompressed. Width and height are stored in 16 bits, so
// neither may exceed 65535.
std::string Picture::Tga() const {
  platform::ByteWriter w;
  w.U8(0);
  w.U8(0);
  w.U8(2);
  w.Zeros(5);
  w.U16(0);
  w.U16(0);
  w.U16(static_cast<uint16_t>(m_Width));
  w.U16(static_cast<uint16_t>(m_Height));
  w.U8(32);
  w.U8(8 | 0x20);  // alpha bits, top-down rows
  for (uint32_t p : m_Pixels) w.U32(p);  // B, G, R, A in memory
  return std::string(reinterpret_cast<const char*>(w.Data()), w.Size());
}

// The four letters and a header of 124 bytes put the pixels at byte 128; a field added or dropped
// would shift them.
std::string Picture::Dds() const {
  platform::ByteWriter w;
  w.Bytes("DDS ", 4);
  w.U32(124);
  w.U32(0x1007 | 0x8);  // caps, height, width, pixel format, pitch
  w.U32(static_cast<uint32_t>(m_Height));
  w.U32(static_cast<uint32_t>(m_Width));
  w.U32(static_cast<uint32_t>(m_Width) * 4);
  w.U32(0);
  w.U32(0);
  w.Zeros(44);
  w.U32(32);
  w.U32(0x40 | 0x1);  // RGB with alpha
  w.U32(0);
  w.U32(32);
  for (uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) w.U32(mask);
  w.U32(0x1000);
  w.Zeros(16);
  for (uint32_t p : m_Pixels) w.U32(p);
  return std::string(reinterpret_cast<const char*>(w.Data()), w.Size());
}

// Only ".dds" and ".DDS" after the last dot choose DDS; other names, and those without a dot, get
// TGA.
std::string Picture::FileImage(const std::string& name) const {
  const size_t dot = name.rfind('.');
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
  return ext == ".dds" || ext == ".DDS" ? Dds() : Tga();
}

// `fnt` receives the cell height and then x, y and advance for each of 256 codes, 4 + 256 * 12 =
// 3076 bytes.
bool RenderBitmapFont(const std::string& face, int32_t size, std::string* fnt, std::string* tga) {
  auto font = MakeFont(face, size);
  if (!font) return false;
  const int32_t cell = font->Height();
  int32_t widest = 1;
  for (int c = 32; c < 256; ++c) widest = std::max(widest, font->UnitExtent(static_cast<char16_t>(c)).cx);
  // 16 glyphs a row, each cell one row lower than its record and one column wider.
  const int32_t cellWidth = widest + 1, rowHeight = cell + 1;
  // Both sides grow to powers of two: cells 10 wide need 160 and get 256.
  int32_t width = 1, height = 1;
  while (width < 16 * cellWidth) width *= 2;
  while (height < 16 * rowHeight + 1) height *= 2;
  // White with alpha 0, so that only alpha differs between a glyph and its surroundings.
  Picture texture(width, height, 0x00FFFFFF);
  platform::ByteWriter w;
  w.U32(static_cast<uint32_t>(cell));
  for (int c = 0; c < 256; ++c) {
    const int32_t x = (c % 16) * cellWidth, y = (c / 16) * rowHeight;
    // Codes below 32 are drawn as a space, which is why the measuring loop starts at 32.
    const auto unit = static_cast<char16_t>(c < 32 ? ' ' : c);
    platform::text::Canvas canvas(cellWidth, cell);
    const int32_t advance = canvas.DrawUnit(*font, 0, 0, unit, 0xFFFFFF);
    for (int32_t cy = 0; cy < cell; ++cy)
      for (int32_t cx = 0; cx < cellWidth; ++cx) {
        const uint32_t coverage = canvas.Pixel(cx, cy) & 0xFF;
        if (coverage) texture.Fill(x + cx, y + 1 + cy, x + cx + 1, y + 2 + cy, (coverage << 24) | 0xFFFFFF);
      }
    w.U32(static_cast<uint32_t>(x));
    w.U32(static_cast<uint32_t>(y));
    w.U32(static_cast<uint32_t>(advance + 1));
  }
  *fnt = std::string(reinterpret_cast<const char*>(w.Data()), w.Size());
  *tga = texture.Tga();
  return true;
}

}  // namespace hx::demo
