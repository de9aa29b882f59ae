// Readers and writers of the image formats the renderer does not read by hand: PNG (libpng),
// JPEG (libjpeg), BMP (a small reader and writer of our own), uncompressed DDS and DXT block
// decompression. Decoded images are top-down rows of 32-bit B, G, R, A pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/sys/Sys.h"

struct DecodedImage {
  uint32_t width = 0;
  uint32_t height = 0;
  bool hasAlpha = false;
  std::vector<uint8_t> pixels;  // width x height x 4, B, G, R, A
};

// Each returns false, with one logged error, for data it cannot read.
bool DecodePng(const uint8_t* data, size_t size, DecodedImage* out);
bool DecodeJpeg(const uint8_t* data, size_t size, DecodedImage* out);
// Uncompressed 24- and 32-bit BMP (bottom-up or top-down).
bool DecodeBmp(const uint8_t* data, size_t size, DecodedImage* out);
// Any of the above, or a DDS image (level 0), recognised by its first bytes.
bool DecodeImageFile(const uint8_t* data, size_t size, DecodedImage* out);

// Writes 32-bit B, G, R, A rows (top-down, tightly packed) as a 24-bit BMP. 0 or E_FAIL (a partly
// written file is removed).
platform::HRESULT WriteBmp24(const char* path, const uint8_t* pixels, uint32_t width, uint32_t height);

// Decompresses DXT1..DXT5 blocks (rows of 4x4 blocks, `blockPitch` bytes apart) of a
// width x height image into B, G, R, A pixels. DXT2 and DXT4 are read as DXT3 and DXT5.
void DecompressDxt(uint32_t fourCC, const uint8_t* blocks, size_t blockPitch, uint32_t width, uint32_t height,
                   uint8_t* pixels);

// A full mip chain by 2x2 box filtering: level 0 is `image`; each further level halves the
// sides (at least 1) down to 1x1 or `levels` levels (0 = full chain).
std::vector<std::vector<uint8_t>> BuildMipChain(const DecodedImage& image, uint32_t levels);
