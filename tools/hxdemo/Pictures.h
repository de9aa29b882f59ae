// Pictures of the demo data set, drawn by code: an ARGB image with fills, gradients, frames,
// glows and text through the text layer, written as TGA or uncompressed DDS; and the console's bitmap
// font (".fnt" glyph records and its TGA) rendered from a face of the text layer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hx::demo {

// Top-down 0xAARRGGBB pixels.
class Picture {
 public:
  Picture(int32_t width, int32_t height, uint32_t argb = 0);
  int32_t Width() const { return m_Width; }
  int32_t Height() const { return m_Height; }
  uint32_t At(int32_t x, int32_t y) const { return m_Pixels[static_cast<size_t>(y) * m_Width + x]; }

  // Rectangles are right and bottom exclusive and clipped to the picture.
  void Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t argb);
  // Rows blend from `top` to `bottom`.
  void Gradient(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t top, uint32_t bottom);
  // A border `thickness` pixels wide inside the rectangle.
  void Frame(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t argb, int32_t thickness = 1);
  // The ellipse inscribed in the rectangle, blending from `centre` at its middle to `rim` at its
  // edge; pixels outside it are left as they are.
  void Glow(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t centre, uint32_t rim);
  // UTF-8 text of `face` at `size` pixels with the cell's top-left at (x, y), blended over the
  // picture; returns false when the face cannot be made or the text is not UTF-8.
  bool Text(const std::string& face, int32_t size, int32_t x, int32_t y, const std::string& utf8, uint32_t argb);
  // The width of the text in that face and size (0 when it cannot be measured).
  static int32_t TextWidth(const std::string& face, int32_t size, const std::string& utf8);
  // Copies `from` with its top-left at (x, y).
  void Place(const Picture& from, int32_t x, int32_t y);

  // File images: 32-bit top-down TGA, or DDS with A8R8G8B8 pixels.
  std::string Tga() const;
  std::string Dds() const;
  // By the name's extension (".dds" or else TGA).
  std::string FileImage(const std::string& name) const;

 private:
  void Blend(int32_t x, int32_t y, uint32_t argb, uint32_t coverage);
  int32_t m_Width;
  int32_t m_Height;
  std::vector<uint32_t> m_Pixels;
};

bool Utf8ToUtf16(const std::string& text, std::u16string* out);

// The bitmap font: ".fnt" bytes (cell height and 256 {x, y, width} records) and its texture
// (white glyphs, coverage in alpha; each glyph one row below its record's y, as the reader
// samples). False when the face cannot be made.
bool RenderBitmapFont(const std::string& face, int32_t size, std::string* fnt, std::string* tga);

}  // namespace hx::demo
