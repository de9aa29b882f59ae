// PNG, JPEG, BMP and DDS readers, the BMP writer and DXT decompression.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gfx/GfxTypes.h"
#include "renderer/ImageCodecs.h"
#include "renderer/JpegFile.h"
#include "tests/common/ImageFileWriters.h"
#include "tests/common/TempDir.h"
#include "tests/renderer/RendererTestSupport.h"

using namespace platform;

namespace {

using hx::test::Bytes;

TEST(ImageCodecsTest, PngWithAlphaDecodesToBgra) {
  const std::vector<uint8_t> rgba = {255, 0, 0, 128, 0, 0, 255, 255};
  std::vector<uint8_t> file = Bytes(hx::test::WritePng(2, 1, rgba, true));
  DecodedImage image;
  ASSERT_TRUE(DecodeImageFile(file.data(), file.size(), &image));
  EXPECT_TRUE(image.hasAlpha);
  ASSERT_EQ(image.pixels.size(), 8u);
  // The input was R, G, B, A; the decoder swaps red and blue and leaves alpha as it was, so
  // half-transparent red becomes 0, 0, 255, 128.
  const uint8_t expected[8] = {0, 0, 255, 128, 255, 0, 0, 255};
  EXPECT_EQ(std::memcmp(image.pixels.data(), expected, 8), 0);
}

TEST(ImageCodecsTest, BmpRoundTripsThroughTheWriter) {
  hx::test::TempDir dir;
  // The alpha bytes are 255 because a 24-bit BMP stores none: the reader has to fill in 255 for
  // the comparison below to match.
  const uint8_t bgra[] = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255};  // 1 x 3, top-down
  ASSERT_EQ(WriteBmp24(dir.File("a.bmp").c_str(), bgra, 1, 3), S_OK);
  std::vector<uint8_t> file = Bytes(dir.Read("a.bmp"));
  // 54 header bytes, then three rows of one 3-byte pixel, each padded to a multiple of four: 54 +
  // 12 = 66.
  EXPECT_EQ(file.size(), 54u + 3u * 4u);
  DecodedImage image;
  ASSERT_TRUE(DecodeImageFile(file.data(), file.size(), &image));
  EXPECT_EQ(image.width, 1u);
  EXPECT_EQ(image.height, 3u);
  EXPECT_EQ(std::memcmp(image.pixels.data(), bgra, sizeof(bgra)), 0);
}

TEST(ImageCodecsTest, JpegFromTheWriterDecodes) {
  hx::test::TempDir dir;
  std::vector<uint8_t> rgb(16 * 16 * 3);
  for (size_t i = 0; i < rgb.size(); i += 3) {
    rgb[i] = 0;
    rgb[i + 1] = 0;
    rgb[i + 2] = 250;
  }
  JpegFile jpeg;
  ASSERT_EQ(jpeg.SaveRGB(dir.File("b.jpg").c_str(), rgb.data(), 16, 16, 1, 100), 1);
  std::vector<uint8_t> file = Bytes(dir.Read("b.jpg"));
  DecodedImage image;
  ASSERT_TRUE(DecodeImageFile(file.data(), file.size(), &image));
  EXPECT_FALSE(image.hasAlpha);
  // Index 0 is blue and index 2 red, so a missed channel swap would show as 0 and 250 exchanged.
  EXPECT_NEAR(image.pixels[0], 250, 4);
  EXPECT_NEAR(image.pixels[2], 0, 4);
}

TEST(ImageCodecsTest, UncompressedDdsUsesItsMasks) {
  hx::test::DdsRecord dds;
  dds.width = 1;
  dds.height = 1;
  dds.pixelFlags = 0x41;  // RGB with alpha
  dds.bitCount = 16;
  dds.masks[0] = 0x0F00;
  dds.masks[1] = 0x00F0;
  dds.masks[2] = 0x000F;
  dds.masks[3] = 0xF000;
  // The bytes form the little-endian word 0x800F, which the masks split into its four nibbles.
  dds.data = {0x0F, 0x80};  // alpha 8, red 0, green 0, blue 15
  std::vector<uint8_t> file = Bytes(hx::test::WriteDds(dds));
  DecodedImage image;
  ASSERT_TRUE(DecodeImageFile(file.data(), file.size(), &image));
  EXPECT_TRUE(image.hasAlpha);
  // A four-bit value is widened by 17, so that 15 reaches 255: blue 15 becomes 255 and alpha 8
  // becomes 136.
  const uint8_t expected[4] = {255, 0, 0, 136};
  EXPECT_EQ(std::memcmp(image.pixels.data(), expected, 4), 0);
}

TEST(ImageCodecsTest, DxtBlocksDecompress) {
  const std::vector<uint8_t> dxt1 = hx::test::SolidDxt1Block(0xF800);
  uint8_t pixels[16 * 4];
  DecompressDxt(platform::gfx::D3DFMT_DXT1, dxt1.data(), 8, 4, 4, pixels);
  EXPECT_EQ(pixels[2], 255);
  EXPECT_EQ(pixels[1], 0);
  // Byte 63 is the alpha of the last of the 16 pixels, so the whole block was written and is
  // opaque.
  EXPECT_EQ(pixels[63], 255);
  const std::vector<uint8_t> dxt5 = hx::test::SolidDxt5Block(0x001F, 77);
  // The 2 x 2 image is smaller than a block, so only part of the decoded 4 x 4 texels may go to
  // the output.
  DecompressDxt(platform::gfx::D3DFMT_DXT5, dxt5.data(), 16, 2, 2, pixels);
  EXPECT_EQ(pixels[0], 255);
  EXPECT_EQ(pixels[3], 77);
}

TEST(ImageCodecsTest, MipChainAveragesBlocks) {
  DecodedImage image;
  image.width = 2;
  image.height = 2;
  // The four texels average to (0 + 100 + 200 + 100) / 4 = 100, whereas taking just the top-left
  // one would give 0.
  image.pixels = {0, 0, 0, 0, 100, 100, 100, 100, 200, 200, 200, 200, 100, 100, 100, 100};
  const auto chain = BuildMipChain(image, 0);
  // The chain counts the full-size level as entry 0, so a 2 x 2 image has two entries and entry 1
  // is the single texel.
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_EQ(chain[1][0], 100);
}

// One refused file. The name becomes part of the gtest name, so it must be unique and made of
// letters, digits or underscores; the bytes are a std::string because they may contain zeros.
struct BadImageRow {
  const char* name;
  std::string bytes;
};
std::string Cut(std::string text, size_t keep) { return text.substr(0, keep); }
// A 2 x 2 BMP with the given bit depth. Its 16 pixel bytes are exactly two 24-bit rows of 6 bytes
// padded to 8, so with 24 bits the size fits and the rows built on it go wrong elsewhere.
std::string BmpWithBits(uint16_t bits) {
  std::string file(54 + 16, '\0');
  file[0] = 'B';
  file[1] = 'M';
  // Offset 10 holds where the pixels start, 14 the info header's size, 18 the width, 22 the height
  // and 28 the bit depth.
  StoreU32LE(&file[10], 54);
  StoreU32LE(&file[14], 40);
  StoreU32LE(&file[18], 2);
  StoreU32LE(&file[22], 2);
  StoreU16LE(&file[28], bits);
  return file;
}
std::string BmpLyingSize() {
  std::string file = BmpWithBits(24);
  // The header now claims rows of 180000 bytes while 16 bytes of pixels follow.
  StoreU32LE(&file[18], 60000);
  return file;
}
std::vector<BadImageRow> BadImages() {
  const std::string png = hx::test::WritePng(4, 4, std::vector<uint8_t>(48, 9), false);
  // The JPEG row passes its length because the literal holds a zero byte, which would otherwise
  // end the string there.
  return {
      {"Empty", ""},
      {"Unknown", "GIF89a...."},
      {"TruncatedPng", Cut(png, png.size() / 2)},
      {"PngSignatureOnly", Cut(png, 8)},
      {"TruncatedJpeg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10)},
      {"BmpEightBit", BmpWithBits(8)},
      {"BmpLyingSize", BmpLyingSize()},
      {"BmpTruncatedHeader", Cut(BmpWithBits(24), 30)},
      {"DdsUnknownFourCC", [] {
         hx::test::DdsRecord dds;
         dds.width = dds.height = 4;
         dds.fourCC = hx::test::FourCC("ATI2");
         // 16 bytes are enough for one 4 x 4 block of that size, so it is the four-character code
         // that gets the file refused, not its length.
         dds.data.assign(16, 0);
         return hx::test::WriteDds(dds);
       }()},
      {"DdsTruncatedPixels", [] {
         hx::test::DdsRecord dds;
         dds.width = dds.height = 64;
         dds.pixelFlags = 0x40;
         dds.bitCount = 32;
         // 64 x 64 pixels of 32 bits need 16384 bytes; only 100 are there.
         dds.data.assign(100, 0);
         return hx::test::WriteDds(dds);
       }()},
  };
}
class ImageBadInput : public ::testing::TestWithParam<BadImageRow> {};
TEST_P(ImageBadInput, IsRefusedWithALoggedError) {
  // The capture has to exist before the decoder runs, or the logged error would be missed.
  hx::test::RendererLogCapture log;
  const std::string& bytes = GetParam().bytes;
  DecodedImage image;
  EXPECT_FALSE(DecodeImageFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &image));
  EXPECT_FALSE(log.lines.empty());
}
INSTANTIATE_TEST_SUITE_P(Rows, ImageBadInput, ::testing::ValuesIn(BadImages()),
                         [](const ::testing::TestParamInfo<BadImageRow>& info) { return std::string(info.param.name); });

}  // namespace
