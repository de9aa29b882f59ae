// TGA decoding and writing, pixel conversions and surface helpers.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gfx/RecordingDevice.h"
#include "renderer/ImageFiles.h"
#include "tests/common/ImageFileWriters.h"
#include "tests/common/TempDir.h"
#include "tests/renderer/RendererTestSupport.h"

using namespace platform;
using namespace platform::gfx;
using hx::test::TgaRecord;

namespace {

using hx::test::Bytes;

TEST(DecodeTgaTest, TwentyFourBitBottomUpBecomesTopDownWithZeroFourthByte) {
  TgaRecord tga;
  tga.width = 2;
  tga.height = 2;
  tga.bits = 24;
  // With bit 5 clear the first row in the file is the bottom one, and no alpha bits are declared.
  tga.descriptor = 0;
  tga.pixels = {1, 2, 3, 4, 5, 6,  // bottom row
                7, 8, 9, 10, 11, 12};
  std::vector<uint8_t> file = Bytes(hx::test::WriteTga(tga));
  uint32_t w = 0, h = 0, format = 0;
  int allocated = 0;
  uint8_t* pixels = DecodeTga(file.data(), file.size(), &w, &h, &format, &allocated);
  ASSERT_NE(pixels, nullptr);
  // Widening three bytes to four needs a new buffer. The flag reports this, and it is passed to
  // FreeDecodedPixels together with the pointer.
  EXPECT_EQ(allocated, 1);
  // `format` is an index into kPixelFormats, not a D3DFORMAT value itself.
  EXPECT_EQ(kPixelFormats[format].format, D3DFMT_X8R8G8B8);
  const uint8_t expected[16] = {7, 8, 9, 0, 10, 11, 12, 0, 1, 2, 3, 0, 4, 5, 6, 0};
  EXPECT_EQ(std::memcmp(pixels, expected, 16), 0);
  FreeDecodedPixels(pixels, allocated);
}

TEST(DecodeTgaTest, ThirtyTwoBitTopDownStaysInTheFileMemory) {
  TgaRecord tga;
  tga.width = 1;
  tga.height = 2;
  tga.descriptor = 0x28;
  tga.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<uint8_t> file = Bytes(hx::test::WriteTga(tga));
  uint32_t w = 0, h = 0, format = 0;
  // Starts at 1 so that the check below proves the decoder really writes 0.
  int allocated = 1;
  uint8_t* pixels = DecodeTga(file.data(), file.size(), &w, &h, &format, &allocated);
  // The pixels begin right behind the 18-byte header. They belong to `file`, so they are valid
  // only while it lives and are not freed here.
  ASSERT_EQ(pixels, file.data() + 18);
  EXPECT_EQ(allocated, 0);
  EXPECT_EQ(kPixelFormats[format].format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(pixels[0], 1);
  EXPECT_EQ(pixels[4], 5);
}

TEST(DecodeTgaTest, SixteenBitFormatFollowsTheAlphaBits) {
  TgaRecord tga;
  tga.width = 1;
  tga.height = 1;
  tga.bits = 16;
  // Top-down rows (0x20) with one alpha bit (0x01); that one bit is what selects A1R5G5B5 below.
  tga.descriptor = 0x21;
  tga.pixels = {0x34, 0x92};
  std::vector<uint8_t> file = Bytes(hx::test::WriteTga(tga));
  uint32_t w = 0, h = 0, format = 0;
  int allocated = 0;
  uint8_t* pixels = DecodeTga(file.data(), file.size(), &w, &h, &format, &allocated);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(kPixelFormats[format].format, D3DFMT_A1R5G5B5);
  // The word is read low byte first, so 0x34, 0x92 is 0x9234, unchanged by the decoder.
  EXPECT_EQ(LoadU16LE(pixels), 0x9234);
  FreeDecodedPixels(pixels, allocated);
}

struct BadTgaRow {
  const char* name;
  TgaRecord tga;
  size_t cut;  // bytes removed from the end
};

// Builds a TGA record whose pixel byte count is given separately from width, height and depth, so
// a row can claim more pixels than it carries.
TgaRecord Tga(uint8_t type, uint8_t colorMap, uint16_t w, uint16_t h, uint8_t bits, uint8_t descriptor,
              size_t pixelBytes) {
  TgaRecord tga;
  tga.imageType = type;
  tga.colorMapType = colorMap;
  tga.width = w;
  tga.height = h;
  tga.bits = bits;
  tga.descriptor = descriptor;
  tga.pixels.assign(pixelBytes, 0x55);
  return tga;
}

// A row aims at one reason for refusal. TruncatedPixels has the full 4 * 4 * 4 = 64 bytes and then
// loses one; LyingSize claims 4096 x 4096 but carries 64 bytes; LyingSize24 would need 270000
// bytes and has 100; TruncatedHeader drops 13 of its 18 bytes and keeps 5.
const BadTgaRow kBadTgas[] = {
    {"EightBit", Tga(2, 0, 2, 2, 8, 0, 4), 0},
    {"RunLengthEncoded", Tga(10, 0, 2, 2, 32, 8, 16), 0},
    {"ColourMapped", Tga(1, 1, 2, 2, 8, 0, 4), 0},
    {"GreyScale", Tga(3, 0, 2, 2, 16, 0, 8), 0},
    {"TruncatedPixels", Tga(2, 0, 4, 4, 32, 8, 64), 1},
    {"LyingSize", Tga(2, 0, 4096, 4096, 32, 8, 64), 0},
    {"LyingSize24", Tga(2, 0, 300, 300, 24, 0, 100), 0},
    {"ZeroWidth", Tga(2, 0, 0, 4, 32, 8, 0), 0},
    {"SixteenBitEightAlphaBits", Tga(2, 0, 1, 1, 16, 8, 2), 0},
    {"TruncatedHeader", Tga(2, 0, 1, 1, 32, 8, 0), 18 - 5},
};

class DecodeTgaBadInput : public ::testing::TestWithParam<BadTgaRow> {};

TEST_P(DecodeTgaBadInput, IsRefusedWithALoggedError) {
  // Created before decoding so that it sees the refusal line checked at the end.
  hx::test::RendererLogCapture log;
  std::vector<uint8_t> file = Bytes(hx::test::WriteTga(GetParam().tga));
  // The cut is made on the finished file, so it can reach into the header when there are no
  // pixels.
  file.resize(file.size() - GetParam().cut);
  uint32_t w = 7, h = 7, format = 0;
  int allocated = 0;
  EXPECT_EQ(DecodeTga(file.data(), file.size(), &w, &h, &format, &allocated), nullptr);
  EXPECT_TRUE(log.Contains("TGA image refused"));
}

INSTANTIATE_TEST_SUITE_P(Rows, DecodeTgaBadInput, ::testing::ValuesIn(kBadTgas),
                         [](const ::testing::TestParamInfo<BadTgaRow>& info) { return std::string(info.param.name); });

TEST(WriteTgaTest, ThirtyTwoBitRoundTripsThroughTheDecoder) {
  hx::test::TempDir dir;
  const uint8_t pixels[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 99, 99, 99, 99};
  // Two rows of two pixels with a pitch of ten bytes.
  const uint8_t padded[] = {1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 9, 10, 11, 12, 13, 14, 15, 16, 0, 0};
  (void)pixels;
  // The pitch of 10 is two bytes more than a row of two pixels. The writer has to step by the
  // pitch but write only 8 bytes a row, which the file size of 18 + 16 confirms.
  ASSERT_EQ(WriteTga32(dir.File("a.tga").c_str(), padded, 2, 2, 10), S_OK);
  std::vector<uint8_t> file = Bytes(dir.Read("a.tga"));
  ASSERT_EQ(file.size(), 18u + 16u);
  // Byte 2 is the image type (2, uncompressed true colour), byte 16 the depth, and byte 17 the
  // descriptor: eight alpha bits with the top-down flag clear.
  EXPECT_EQ(file[2], 2);
  EXPECT_EQ(file[16], 32);
  EXPECT_EQ(file[17], 8);
  uint32_t w = 0, h = 0, format = 0;
  int allocated = 0;
  uint8_t* decoded = DecodeTga(file.data(), file.size(), &w, &h, &format, &allocated);
  ASSERT_NE(decoded, nullptr);
  const uint8_t expected[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  EXPECT_EQ(std::memcmp(decoded, expected, 16), 0);
}

TEST(WriteTgaTest, Rgb565IsWrittenAs1555WithoutChangingTheCallersPixels) {
  hx::test::TempDir dir;
  uint16_t pixels[1] = {0xFFFF};  // white 565
  ASSERT_EQ(WriteTga16(dir.File("b.tga").c_str(), pixels, 1, 1, 2, 0), S_OK);
  EXPECT_EQ(pixels[0], 0xFFFF);
  std::vector<uint8_t> file = Bytes(dir.Read("b.tga"));
  ASSERT_EQ(file.size(), 20u);
  // The descriptor declares one alpha bit, which is what the 1555 layout has.
  EXPECT_EQ(file[17], 1);
  // White keeps five set bits per channel and gains the alpha bit, so all sixteen bits are set.
  EXPECT_EQ(LoadU16LE(file.data() + 18), 0xFFFF);
}

TEST(WriteTgaTest, UnwritablePathFails) {
  EXPECT_EQ(WriteTga32("/nonexistent-folder/x.tga", "abcd", 1, 1, 4), E_FAIL);
}

TEST(PixelHelpersTest, HalfSizeTakesTheTopLeftPixelOfEachBlock) {
  const uint8_t pixels[] = {10, 11, 12, 13, 20, 21, 22, 23};  // 4 x 2, one byte per pixel
  auto half = HalfSizePixels(pixels, 4, 2, 1);
  ASSERT_NE(half, nullptr);
  // The left block holds 10, 11, 20 and 21 and yields 10; an average would give 15.
  EXPECT_EQ(half[0], 10);
  EXPECT_EQ(half[1], 12);
  // A side of one pixel cannot be halved, and the helper answers null instead of an empty buffer.
  EXPECT_EQ(HalfSizePixels(pixels, 1, 8, 1), nullptr);
}

TEST(PixelHelpersTest, FlipRowsSwapsOuterRows) {
  uint8_t pixels[] = {1, 2, 3, 4, 5, 6};  // 2 x 3
  FlipRows(pixels, 2, 3, 1);
  // With an odd number of rows the middle one, 3 and 4, stays where it is.
  const uint8_t expected[] = {5, 6, 3, 4, 1, 2};
  EXPECT_EQ(std::memcmp(pixels, expected, 6), 0);
}

TEST(PixelHelpersTest, ConvertRgba8To1555NarrowsAndSetsAlphaBit) {
  const uint8_t pixels[] = {255, 0, 0, 1, 0, 255, 0, 0};  // blue with alpha, green without
  auto out = ConvertRgba8To1555(pixels, 2, 1);
  // Blue 255 narrows to 31 (0x001F), and an alpha of only 1 already sets bit 15: the rule is
  // nonzero, not at least half. The second pixel is green 31 << 5 = 0x03E0 with alpha 0.
  EXPECT_EQ(out[0], 0x801F);
  EXPECT_EQ(out[1], 0x03E0);
}

using SurfaceHelpersTest = hx::test::RecordingDeviceTest;

TEST_F(SurfaceHelpersTest, SavingAnR5G6B5SurfaceLeavesItsPixelsAlone) {
  hx::test::TempDir dir;
  Surface* surface = nullptr;
  ASSERT_EQ(device->CreateOffscreenPlainSurface(2, 1, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM, &surface), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
  StoreU16LE(locked.pBits, 0xF800);  // red
  StoreU16LE(static_cast<uint8_t*>(locked.pBits) + 2, 0x07E0);  // green
  surface->UnlockRect();
  ASSERT_EQ(SaveSurfaceAsTga(device, surface, dir.File("s.tga").c_str()), S_OK);
  // The surface is locked again to look at its own memory: a conversion done in place would have
  // left 0xFC00 here instead of 0xF800.
  ASSERT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(LoadU16LE(locked.pBits), 0xF800);
  surface->UnlockRect();
  std::vector<uint8_t> file = Bytes(dir.Read("s.tga"));
  ASSERT_EQ(file.size(), 18u + 4u);
  EXPECT_EQ(file[17], 1);
  // Red 31 moves from bit 11 to bit 10, giving 0x7C00, and the alpha bit makes it 0xFC00. Green 63
  // loses its lowest bit and becomes 31, which gives 0x83E0.
  EXPECT_EQ(LoadU16LE(file.data() + 18), 0xFC00);
  EXPECT_EQ(LoadU16LE(file.data() + 20), 0x83E0);
  surface->Release();
}

TEST_F(SurfaceHelpersTest, SavingAnUnsupportedFormatWritesNothing) {
  hx::test::TempDir dir;
  Surface* surface = nullptr;
  ASSERT_EQ(device->CreateOffscreenPlainSurface(2, 2, D3DFMT_L8, D3DPOOL_SYSTEMMEM, &surface), D3D_OK);
  EXPECT_EQ(SaveSurfaceAsTga(device, surface, dir.File("l.tga").c_str()), E_FAIL);
  // The refusal must not leave an empty or partial file behind.
  EXPECT_FALSE(FileExists(dir.File("l.tga").c_str()));
  surface->Release();
}

TEST_F(SurfaceHelpersTest, SurfaceToArgb32WidensEachFormat) {
  struct Row {
    D3DFORMAT format;
    uint16_t pixel;
    uint8_t expected[4];
  };
  // Expected bytes are B, G, R, A. The X1 format has no alpha, so it widens to 255 although the
  // top bit is clear, while A1 turns that bit into 0 or 255. In 0x8F00 alpha 8 becomes 8 * 17 =
  // 136 and red 15 becomes 255.
  const Row rows[] = {
      {D3DFMT_X1R5G5B5, 0x7C00, {0, 0, 255, 255}},
      {D3DFMT_A1R5G5B5, 0x001F, {255, 0, 0, 0}},
      {D3DFMT_A1R5G5B5, 0x83E0, {0, 255, 0, 255}},
      {D3DFMT_A4R4G4B4, 0x8F00, {0, 0, 255, 136}},
  };
  for (const Row& row : rows) {
    Surface* surface = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(1, 1, row.format, D3DPOOL_SYSTEMMEM, &surface), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
    StoreU16LE(locked.pBits, row.pixel);
    surface->UnlockRect();
    std::unique_ptr<uint8_t[]> pixels;
    ASSERT_EQ(SurfaceToArgb32(surface, &pixels), S_OK);
    EXPECT_EQ(std::memcmp(pixels.get(), row.expected, 4), 0) << "format " << row.format;
    surface->Release();
  }
}

TEST_F(SurfaceHelpersTest, FadeMipLevelsLeavesLevelZeroAndFadesTheLastToTheColour) {
  Texture* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 3, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  for (UINT level = 0; level < 3; ++level) {
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
    // Clears the level row by row length in memory: the pitch may exceed four bytes a pixel, and a
    // level has 4 >> level rows, so 4, 2 and 1.
    std::memset(locked.pBits, 0, static_cast<size_t>(locked.Pitch) * (4 >> level));
    texture->UnlockRect(level);
  }
  ASSERT_EQ(FadeMipLevels(texture, 4, 4, 3, 0xFFFFFFFF), S_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(static_cast<uint8_t*>(locked.pBits)[0], 0);
  texture->UnlockRect(0);
  ASSERT_EQ(texture->LockRect(1, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  // Level 1 of levels 0 to 2 is halfway to the colour: 255 / 2 is 127 with the fraction dropped.
  // Level 0 keeps its 0 and level 2 reaches 255.
  EXPECT_EQ(static_cast<uint8_t*>(locked.pBits)[0], 127);
  texture->UnlockRect(1);
  ASSERT_EQ(texture->LockRect(2, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(static_cast<uint8_t*>(locked.pBits)[0], 255);
  texture->UnlockRect(2);
  texture->Release();
}

TEST_F(SurfaceHelpersTest, FadeMipLevelsFailsOnR5G6B5AndSkipsOneLevel) {
  Texture* one = nullptr;
  Texture* rgb = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &one), D3D_OK);
  ASSERT_EQ(device->CreateTexture(4, 4, 2, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &rgb), D3D_OK);
  // A single level leaves nothing to fade, so the call succeeds even in a format that fails as
  // soon as there is a second level.
  EXPECT_EQ(FadeMipLevels(one, 4, 4, 1, 0xFFFFFFFF), S_OK);
  EXPECT_EQ(FadeMipLevels(rgb, 4, 4, 2, 0xFFFFFFFF), E_FAIL);
  one->Release();
  rgb->Release();
}

TEST_F(SurfaceHelpersTest, FillCubeTextureLevelSplitsTheStripIntoFaces) {
  CubeTexture* cube = nullptr;
  ASSERT_EQ(device->CreateCubeTexture(1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
  uint8_t strip[24];
  // Numbering the bytes makes a face's first byte tell which pixel of the strip it came from.
  for (int i = 0; i < 24; ++i) strip[i] = static_cast<uint8_t>(i);
  // The strip is six one-pixel faces side by side at four bytes a pixel, so face 2 must start with
  // byte 8.
  ASSERT_EQ(FillCubeTextureLevel(cube, strip, 6, 1, 0, 4), S_OK);
  for (UINT face = 0; face < 6; ++face) {
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(cube->LockRect(face, 0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<uint8_t*>(locked.pBits)[0], face * 4);
    cube->UnlockRect(face, 0);
  }
  cube->Release();
}

}  // namespace
