// Pixels between image files, memory and device surfaces: TGA writing and decoding, the pixel
// conversions, mip halving, filling texture levels and cube faces, fading detail mip levels and
// reading surfaces back as 32-bit pixels. In memory a 32-bit pixel is the bytes B, G, R, A.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/gfx/Gfx.h"

// The texture manager's pixel-format table: {format, bytes per pixel, alpha bits}.
struct PixelFormatEntry {
  platform::gfx::D3DFORMAT format;
  uint32_t bytesPerPixel;
  uint32_t alphaBits;
};
constexpr uint32_t kPixelFormatCount = 11;
extern const PixelFormatEntry kPixelFormats[kPixelFormatCount];
constexpr uint32_t kNoPixelFormat = 0x7fffffff;
// Index of the first entry with these bytes per pixel and alpha bits, or kNoPixelFormat.
uint32_t FindPixelFormat(uint32_t bytesPerPixel, uint32_t alphaBits);
// The entry of a format, or null when the table does not list it.
const PixelFormatEntry* FindPixelFormatEntry(platform::gfx::D3DFORMAT format);

// n-bit channel to 8 bits and back, rounded to nearest (n is 4, 5, 6 or 8).
uint32_t WidenChannel(uint32_t value, uint32_t bits);
uint32_t NarrowChannel(uint32_t value, uint32_t bits);

// Writes an uncompressed TGA (bottom row first). pitch is the byte distance of the rows.
// 0, or E_FAIL when the file cannot be written (a partly written file is removed).
platform::HRESULT WriteTga32(const char* path, const void* pixels, uint32_t width, uint32_t height,
                             uint32_t pitch);
// 16-bit rows: alphaBits 1 (1555) and 4 (4444) as they are; 0 means 565 pixels, written as
// 1555 with the alpha bit set (the caller's memory is not changed).
platform::HRESULT WriteTga16(const char* path, const void* pixels, uint32_t width, uint32_t height,
                             uint32_t pitch, uint32_t alphaBits);
// Writes a surface of format 21..26 as TGA; a surface outside system memory is first read back
// into a copy. E_FAIL, with nothing written, for other formats or when reading fails.
platform::HRESULT SaveSurfaceAsTga(platform::gfx::Device* device, platform::gfx::Surface* surface,
                                   const char* path);

// Decodes an uncompressed true-colour TGA (type 2, no colour map) of 16, 24 or 32 bits into
// top-down pixels. 32-bit pixels stay in (and are flipped inside) `data` with *allocated 0;
// otherwise *allocated is 1 and the result is new[]-allocated (free with FreeDecodedPixels).
// formatIndex indexes kPixelFormats. Null, after one logged error, for anything else or for a
// file too short for its pixels.
uint8_t* DecodeTga(uint8_t* data, size_t size, uint32_t* width, uint32_t* height, uint32_t* formatIndex,
                   int* allocated);
void FreeDecodedPixels(uint8_t* pixels, int allocated);

// 32-bit B, G, R, A pixels to 1555 (alpha bit set when A is not 0).
std::unique_ptr<uint16_t[]> ConvertRgba8To1555(const uint8_t* pixels, uint32_t width, uint32_t height);
// Point-sampled half size: each output pixel is the top-left pixel of its 2x2 block. Null when
// either half is 0.
std::unique_ptr<uint8_t[]> HalfSizePixels(const uint8_t* pixels, uint32_t width, uint32_t height,
                                          uint32_t bytesPerPixel);
void FlipRows(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bytesPerPixel);
void CopyRows(uint8_t* destination, const uint8_t* source, uint32_t destinationPitch, uint32_t sourcePitch,
              uint32_t width, uint32_t rows, uint32_t bytesPerPixel);

// Copies tightly packed rows into a texture level (bounded by the level's size).
platform::HRESULT FillTextureLevel(platform::gfx::Texture* texture, const uint8_t* pixels, uint32_t width,
                                   uint32_t height, uint32_t level, uint32_t bytesPerPixel);
// A strip of six square faces side by side into the six faces of a cube level.
platform::HRESULT FillCubeTextureLevel(platform::gfx::CubeTexture* texture, const uint8_t* pixels,
                                       uint32_t stripWidth, uint32_t height, uint32_t level,
                                       uint32_t bytesPerPixel);
// One level of a system-memory texture into another texture through the device's surface update.
platform::HRESULT CopySurfaceLevel(platform::gfx::Device* device, platform::gfx::Texture* destination,
                                   platform::gfx::Texture* source, uint32_t level, const platform::RECT* sourceRect,
                                   const platform::POINT* destinationPoint);
// Fills a surface with one pixel value through a system-memory surface of its size and format.
platform::HRESULT FillSurfaceColour(platform::gfx::Device* device, platform::gfx::Surface* surface,
                                    uint32_t pixelValue, uint32_t bytesPerPixel);
// Fades levels 1..levels-1 towards an ARGB colour (level e by e / (levels - 1)); level 0 stays.
platform::HRESULT FadeMipLevels(platform::gfx::Texture* texture, uint32_t width, uint32_t height, uint32_t levels,
                                uint32_t colour);
// One row of `width` pixels of format 21, 22, 24, 25 or 26 as 32-bit B, G, R, A pixels (alpha
// 255 where the format has none); false, nothing written, for other formats.
bool RowToArgb32(const uint8_t* row, platform::gfx::D3DFORMAT format, uint32_t width, uint8_t* out);
// Reads a surface of format 21, 22, 24, 25 or 26 as width x height 32-bit B, G, R, A pixels.
platform::HRESULT SurfaceToArgb32(platform::gfx::Surface* surface, std::unique_ptr<uint8_t[]>* pixels);
