// DDS header checks and level copies, with crafted and truncated files.
#include <gtest/gtest.h>

#include "platform/gfx/RecordingDevice.h"
#include "renderer/Dds.h"
#include "tests/common/ImageFileWriters.h"
#include "tests/renderer/RendererTestSupport.h"

using namespace platform;
using namespace platform::gfx;
using hx::test::DdsRecord;
using hx::test::FourCC;

namespace {

using hx::test::Bytes;

// A DXT1 image of `width` x `height` with `levels` levels, each level filled with its number.
DdsRecord Dxt1(uint32_t width, uint32_t height, uint32_t levels) {
  DdsRecord dds;
  dds.width = width;
  dds.height = height;
  dds.mipCount = levels;
  dds.fourCC = FourCC("DXT1");
  // Covers level 0 alone, as the DDS header defines it for compressed images.
  dds.linearSize = static_cast<uint32_t>(DxtLevelBytes(D3DFMT_DXT1, width, height));
  for (uint32_t level = 0; level < levels; ++level) {
    // DXT1 stores 8 bytes for each 4 x 4 block and small levels still take a whole block, so 16 x
    // 8 with four levels gives 64, 16, 8 and 8 bytes.
    const size_t bytes = DxtLevelBytes(D3DFMT_DXT1, MipLevelSize(width, level), MipLevelSize(height, level));
    // Level n is filled with n + 1, so the first byte of a loaded level tells which level of the
    // file it was copied from.
    dds.data.insert(dds.data.end(), bytes, static_cast<uint8_t>(level + 1));
  }
  return dds;
}

using DdsDeviceTest = hx::test::RecordingDeviceTest;

TEST(CheckDdsHeaderTest, ReadsFormatSidesAndLevels) {
  std::vector<uint8_t> file = Bytes(hx::test::WriteDds(Dxt1(16, 8, 4)));
  D3DFORMAT format = 0;
  uint32_t w = 0, h = 0, levels = 0;
  ASSERT_EQ(CheckDdsHeader(file.data(), file.size(), &format, &w, &h, &levels), S_OK);
  EXPECT_EQ(format, D3DFMT_DXT1);
  EXPECT_EQ(w, 16u);
  EXPECT_EQ(h, 8u);
  EXPECT_EQ(levels, 4u);
}

TEST(CheckDdsHeaderTest, RefusesNoMipCountUncompressedAndShortFiles) {
  D3DFORMAT format = 0;
  uint32_t w = 0, h = 0, levels = 0;
  // With zero levels the helper writes no image data either, and the header carries a mip count of
  // 0.
  std::vector<uint8_t> noMips = Bytes(hx::test::WriteDds(Dxt1(8, 8, 0)));
  EXPECT_EQ(CheckDdsHeader(noMips.data(), noMips.size(), &format, &w, &h, &levels), E_FAIL);
  DdsRecord rgb;
  rgb.width = rgb.height = 4;
  rgb.mipCount = 1;
  // 0x41 marks RGB pixels with alpha and leaves out the FourCC flag, so the header describes an
  // uncompressed image.
  rgb.pixelFlags = 0x41;
  rgb.bitCount = 32;
  std::vector<uint8_t> uncompressed = Bytes(hx::test::WriteDds(rgb));
  EXPECT_EQ(CheckDdsHeader(uncompressed.data(), uncompressed.size(), &format, &w, &h, &levels), E_FAIL);
  std::vector<uint8_t> full = Bytes(hx::test::WriteDds(Dxt1(8, 8, 1)));
  // The whole file is in memory, but the stated size of 100 is below the 128 bytes of magic and
  // header; the check has to go by the size it is given.
  EXPECT_EQ(CheckDdsHeader(full.data(), 100, &format, &w, &h, &levels), E_FAIL);
}

// Level starts: from the levels' blocks, or for a square image from its linear size (level 0
// takes the 64 bytes the header states, 32 of blocks and 32 more; level 1 a quarter of that).
DdsRecord PaddedSquare() {
  DdsRecord dds = Dxt1(8, 8, 1);
  dds.mipCount = 2;
  dds.linearSize = 64;
  // The blocks of an 8 x 8 level take 32 bytes. A loader that stepped by blocks would find level 1
  // at byte 32 and read a 1, while stepping by the linear size reaches byte 64 and reads a 2.
  dds.data.assign(64, 1);
  dds.data.insert(dds.data.end(), 16, 2);
  return dds;
}
// One image and what loading it must give. The length of firstBytes is also the expected level
// count, so a row needs one entry for each level.
struct LevelRow {
  const char* name;
  DdsRecord dds;
  std::vector<uint8_t> firstBytes;  // of each level
};
class DdsLevelTest : public DdsDeviceTest, public ::testing::WithParamInterface<LevelRow> {};

TEST_P(DdsLevelTest, LoadsEveryLevelFromWhereItStarts) {
  const LevelRow& row = GetParam();
  std::vector<uint8_t> file = Bytes(hx::test::WriteDds(row.dds));
  Texture* texture = nullptr;
  uint32_t w = 0, h = 0, levels = 0;
  D3DFORMAT format = 0;
  ASSERT_EQ(LoadDdsTexture(device, file.data(), file.size(), &texture, D3DPOOL_MANAGED, &w, &h, &levels, &format, 0),
            S_OK);
  // Has to stop the test on a mismatch, since the loop below indexes firstBytes by the loaded
  // level count.
  ASSERT_EQ(levels, row.firstBytes.size());
  EXPECT_EQ(texture->GetLevelCount(), levels);
  for (UINT level = 0; level < levels; ++level) {
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<uint8_t*>(locked.pBits)[0], row.firstBytes[level]) << level;
    texture->UnlockRect(level);
  }
  texture->Release();
}
const LevelRow kLevelRows[] = {
    {"EveryLevelByteForByte", Dxt1(16, 16, 5), {1, 2, 3, 4, 5}},
    {"SquareLevelsWhereTheLinearSizePutsThem", PaddedSquare(), {1, 2}},
};
INSTANTIATE_TEST_SUITE_P(Rows, DdsLevelTest, ::testing::ValuesIn(kLevelRows),
                         [](const ::testing::TestParamInfo<LevelRow>& info) { return std::string(info.param.name); });

// The first four numbers describe the file and the number of top levels to leave out; the last
// three are the expected result. As levels are filled with their number, firstByte equals the
// levels really dropped plus one.
struct SkipRow {
  const char* name;
  uint32_t width, height, levels, skip;
  uint32_t keptWidth, keptLevels;
  uint8_t firstByte;
};
// Skipping stops at the last level and also before a side falls below 4. For 64 x 64 with skip 6,
// four levels go (64, 32, 16, 8), which leaves 4, 2 and 1: width 4, three levels, first byte 5.
// With three levels and skip 5 just two can go. At 64 x 4 the height is already 4, so nothing is
// dropped.
const SkipRow kSkipRows[] = {
    {"NoSkip", 64, 64, 7, 0, 64, 7, 1},
    {"SkipTwo", 64, 64, 7, 2, 16, 5, 3},
    {"SkipToBlockSize", 64, 64, 7, 6, 4, 3, 5},
    {"SkipPastTheLevels", 64, 64, 3, 5, 16, 1, 3},
    {"NarrowSideKeepsItsTop", 64, 4, 3, 5, 64, 3, 1},
};
class DdsSkipTest : public DdsDeviceTest, public ::testing::WithParamInterface<SkipRow> {};

TEST_P(DdsSkipTest, LeavesOutTopLevelsButNeverEveryLevel) {
  const SkipRow& row = GetParam();
  std::vector<uint8_t> file = Bytes(hx::test::WriteDds(Dxt1(row.width, row.height, row.levels)));
  Texture* texture = nullptr;
  uint32_t w = 0, h = 0, levels = 0;
  D3DFORMAT format = 0;
  ASSERT_EQ(LoadDdsTexture(device, file.data(), file.size(), &texture, D3DPOOL_MANAGED, &w, &h, &levels, &format,
                           row.skip),
            S_OK);
  // The reported width and level count describe the texture that was made, not the file.
  EXPECT_EQ(w, row.keptWidth);
  EXPECT_EQ(levels, row.keptLevels);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(static_cast<uint8_t*>(locked.pBits)[0], row.firstByte);
  texture->UnlockRect(0);
  texture->Release();
}
INSTANTIATE_TEST_SUITE_P(Rows, DdsSkipTest, ::testing::ValuesIn(kSkipRows),
                         [](const ::testing::TestParamInfo<SkipRow>& info) { return std::string(info.param.name); });

// A damaged image; cut is the number of bytes taken off the end of the written file, 0 where the
// header itself is the problem.
struct BadDdsRow {
  const char* name;
  DdsRecord dds;
  size_t cut;
};
DdsRecord LyingSides() {
  DdsRecord dds = Dxt1(8, 8, 1);
  // The data stays at the 32 bytes of an 8 x 8 image, so level 0 would reach far past the end of
  // the file.
  dds.width = dds.height = 4096;
  return dds;
}
DdsRecord LyingLevels() {
  DdsRecord dds = Dxt1(16, 16, 1);
  // The file carries the 128 bytes of level 0, and levels 1 to 4 have no data behind them.
  dds.mipCount = 5;
  return dds;
}
DdsRecord ZeroSide() {
  DdsRecord dds = Dxt1(8, 8, 1);
  // Data and linear size still fit 8 x 8, so the zero width is the one thing wrong.
  dds.width = 0;
  return dds;
}
DdsRecord LyingLinearSize() {
  DdsRecord dds = Dxt1(8, 8, 1);
  // The image is square, so its level starts come from this value, which is far larger than the
  // file.
  dds.linearSize = 0x7FFFFFFF;
  dds.width = dds.height = 1024;
  return dds;
}
DdsRecord WithLinearSize(DdsRecord dds, uint32_t linearSize) {
  // The record is passed by value, so the change touches a copy and each row gets its own.
  dds.linearSize = linearSize;
  return dds;
}
const BadDdsRow kBadDds[] = {
    {"TruncatedLevel", Dxt1(16, 16, 3), 1},
    {"TruncatedHeader", Dxt1(16, 16, 1), 32 + 16 + 1},
    {"LyingSides", LyingSides(), 0},
    {"LyingLevelCount", LyingLevels(), 0},
    {"ZeroSide", ZeroSide(), 0},
    {"LyingLinearSize", LyingLinearSize(), 0},
    // Square images: a linear size (level 0's bytes) far beyond the 24 bytes carried, and one
    // smaller than level 0's blocks.
    {"LinearSizeBeyondTheData", WithLinearSize(Dxt1(4, 4, 3), 65536), 0},
    {"LinearSizeBelowTheBlocks", WithLinearSize(Dxt1(16, 16, 1), 64), 0},
};
class DdsBadInput : public DdsDeviceTest, public ::testing::WithParamInterface<BadDdsRow> {};

TEST_P(DdsBadInput, IsRefusedWithALoggedErrorAndNoTexture) {
  hx::test::RendererLogCapture log;
  std::vector<uint8_t> file = Bytes(hx::test::WriteDds(GetParam().dds));
  file.resize(file.size() - GetParam().cut);
  // Counted after the device is set up, so the comparison at the end shows a texture that was
  // created and then not released on the failing path.
  const size_t liveBefore = Recording()->LiveObjects();
  Texture* texture = nullptr;
  uint32_t w = 0, h = 0, levels = 0;
  D3DFORMAT format = 0;
  EXPECT_EQ(LoadDdsTexture(device, file.data(), file.size(), &texture, D3DPOOL_MANAGED, &w, &h, &levels, &format, 0),
            E_FAIL);
  EXPECT_EQ(texture, nullptr);
  EXPECT_TRUE(log.Contains("DDS image refused"));
  EXPECT_EQ(Recording()->LiveObjects(), liveBefore);
}
INSTANTIATE_TEST_SUITE_P(Rows, DdsBadInput, ::testing::ValuesIn(kBadDds),
                         [](const ::testing::TestParamInfo<BadDdsRow>& info) { return std::string(info.param.name); });

}  // namespace
