// Image fixture writers.
#include "tests/common/ImageFileWriters.h"

#include <png.h>

#include <cstring>

#include "platform/sys/Sys.h"

namespace hx::test {

// The width field has 16 bits, so a row of more than 65535 texels would wrap in the header while
// all its pixels were still written.
std::string WriteTgaRow(const std::vector<uint32_t>& texels) {
  TgaRecord record;
  record.width = static_cast<uint16_t>(texels.size());
  record.height = 1;
  // 0x20 marks the rows as top-down and 8 is the number of alpha bits.
  record.descriptor = 0x28;
  // Each texel goes out low byte first, which is the B, G, R, A order of TGA: 0xFF102030 becomes
  // 30 20 10 FF.
  for (uint32_t c : texels)
    for (int shift : {0, 8, 16, 24}) record.pixels.push_back(static_cast<uint8_t>(c >> shift));
  return WriteTga(record);
}

std::string SolidTga(uint16_t size, uint32_t argb) {
  TgaRecord record;
  record.width = record.height = size;
  record.descriptor = 0x28;
  // The cast comes before the multiplication because two uint16_t values are promoted to int,
  // which 65535 * 65535 would overflow.
  for (uint32_t i = 0; i < static_cast<uint32_t>(size) * size; ++i)
    for (int shift : {0, 8, 16, 24}) record.pixels.push_back(static_cast<uint8_t>(argb >> shift));
  return WriteTga(record);
}

std::string WriteTga(const TgaRecord& record) {
  platform::ByteWriter writer;
  writer.U8(record.idLength);
  writer.U8(record.colorMapType);
  writer.U8(record.imageType);
  // These five bytes are the colour map specification. It stays zero and no map is written, even
  // when colorMapType is set.
  writer.Zeros(5);
  writer.U16(0);
  writer.U16(0);
  writer.U16(record.width);
  writer.U16(record.height);
  writer.U8(record.bits);
  writer.U8(record.descriptor);
  // The ID field lies between header and pixels, so a non-zero idLength moves the pixel data back
  // by that many bytes.
  writer.Zeros(record.idLength);
  writer.Bytes(record.pixels.data(), record.pixels.size());
  return std::string(reinterpret_cast<const char*>(writer.Data()), writer.Size());
}

// Reads exactly four characters, the first into the lowest byte, so "DDS " gives 0x20534444. Going
// through uint8_t keeps a char above 0x7F from sign-extending over the other bytes.
uint32_t FourCC(const char* code) {
  return static_cast<uint32_t>(static_cast<uint8_t>(code[0])) | static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(code[3])) << 24;
}

std::string WriteDds(const DdsRecord& record) {
  platform::ByteWriter writer;
  writer.U32(FourCC("DDS "));
  writer.U32(124);
  // Caps, height, width and pixel format are flagged in every header; the mip count and linear
  // size flags are set only when their fields are non-zero.
  writer.U32(0x1007 | (record.mipCount ? 0x20000 : 0) | (record.linearSize ? 0x80000 : 0));
  writer.U32(record.height);
  writer.U32(record.width);
  writer.U32(record.linearSize);
  writer.U32(0);
  writer.U32(record.mipCount);
  writer.Zeros(44);
  writer.U32(32);
  writer.U32(record.pixelFlags);
  writer.U32(record.fourCC);
  writer.U32(record.bitCount);
  for (uint32_t mask : record.masks) writer.U32(mask);
  writer.U32(0x1000);
  writer.Zeros(16);
  writer.Bytes(record.data.data(), record.data.size());
  return std::string(reinterpret_cast<const char*>(writer.Data()), writer.Size());
}

// Index 0 selects the first endpoint for all texels, so the second endpoint only has to be smaller
// to select four-colour mode. Black has no smaller value: both endpoints are 0, and index 0 still
// reads black.
std::vector<uint8_t> SolidDxt1Block(uint16_t colour565) {
  // c0 > c1 (four-colour mode) with every index 0.
  const uint16_t c1 = colour565 == 0 ? 0 : static_cast<uint16_t>(colour565 - 1);
  std::vector<uint8_t> block(8, 0);
  platform::StoreU16LE(block.data(), colour565);
  platform::StoreU16LE(block.data() + 2, colour565 == 0 ? 0 : c1);
  return block;
}

std::vector<uint8_t> SolidDxt5Block(uint16_t colour565, uint8_t alpha) {
  std::vector<uint8_t> block(8, 0);
  // With both alpha endpoints equal and the index bytes zero, every texel takes `alpha`. The
  // colour block follows these eight bytes.
  block[0] = alpha;
  block[1] = alpha;
  const std::vector<uint8_t> colour = SolidDxt1Block(colour565);
  block.insert(block.end(), colour.begin(), colour.end());
  return block;
}

std::string WritePng(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels, bool alpha) {
  png_image image;
  // libpng's simplified API needs the structure cleared, its opaque pointer included, before the
  // version and the picture fields are set.
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  // One compression into room for the largest result (asking for the size first compresses twice).
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
  std::string out(size, '\0');
  // `size` passes the buffer's capacity in and brings the written length back, hence the resize
  // below. A row stride of 0 means tightly packed rows. A failed write returns an empty string.
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr)) return {};
  out.resize(size);
  return out;
}

}  // namespace hx::test
