// Small image fixtures written by the tests themselves: TGA, DDS and PNG files as byte strings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hx::test {

// An 18-byte TGA header followed by `pixels` as given (the test lays the rows out).
struct TgaRecord {
  uint8_t idLength = 0;
  uint8_t colorMapType = 0;
  uint8_t imageType = 2;
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t bits = 32;
  uint8_t descriptor = 8;
  std::vector<uint8_t> pixels;
};
std::string WriteTga(const TgaRecord& record);
// A 32-bit TGA of one row of texels given as 0xAARRGGBB, top to bottom.
std::string WriteTgaRow(const std::vector<uint32_t>& texels);
// A size x size 32-bit TGA of one colour (0xAARRGGBB).
std::string SolidTga(uint16_t size, uint32_t argb);

// A 128-byte DDS header followed by `data`.
struct DdsRecord {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t mipCount = 0;
  uint32_t linearSize = 0;
  uint32_t pixelFlags = 0x4;  // DDPF_FOURCC
  uint32_t fourCC = 0;
  uint32_t bitCount = 0;
  uint32_t masks[4] = {};
  std::vector<uint8_t> data;
};
std::string WriteDds(const DdsRecord& record);
uint32_t FourCC(const char* code);

// A DXT1 block of one colour (R5G6B5 value) for every texel.
std::vector<uint8_t> SolidDxt1Block(uint16_t colour565);
// A DXT5 block of one colour and one alpha.
std::vector<uint8_t> SolidDxt5Block(uint16_t colour565, uint8_t alpha);

// An RGBA (alpha true) or RGB PNG of top-down rows of R, G, B[, A] bytes, through libpng.
std::string WritePng(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels, bool alpha);

}  // namespace hx::test
