// Hit masks: the file format, the bit rule and refused files.
#include <gtest/gtest.h>

#include <string>

#include "foundation/FileSystem.h"
#include "gui/HitMask.h"
#include "tests/common/GuiFileWriters.h"
#include "tests/common/TempDir.h"

namespace hx::test {
namespace {

// Writes mask files into a temporary folder, loads them through a file system that searches it and
// checks the size and the single pixels. One mask object serves a whole test, so a second load
// shows what happens to the contents of the first. Damaged files come from a table and must be
// refused with the mask left empty.
class HitMaskTest : public ::testing::Test {
 protected:
  void SetUp() override { fileSystem.AddSearchDir(dir.Path().c_str()); }
  int Load(const std::string& bytes) {
    dir.Write("pic.msk", bytes);
    return mask.Load("pic.msk", &fileSystem);
  }
  TempDir dir;
  CBRG_FileSystem fileSystem;
  CGUI_HitMask mask;
};

// Nine pixels need two bytes a row. Row 0 is 80 80, so the top bit of each byte sets pixels 0 and
// 8; row 1 is 01 00, whose lowest bit sets pixel 7. Positions outside the mask count as not solid.
TEST_F(HitMaskTest, NineByTwoMaskHasTwoBytesPerRowAndReadsBitsMostSignificantFirst) {
  MaskRecord record;
  record.width = 9;
  record.height = 2;
  record.bits = {0x80, 0x80, 0x01, 0x00};
  ASSERT_EQ(Load(WriteMask(record)), 1);
  EXPECT_EQ(mask.BytesPerRow(), 2u);
  EXPECT_EQ(mask.Width(), 9u);
  EXPECT_EQ(mask.Height(), 2u);
  EXPECT_TRUE(mask.IsSolid(0, 0));
  EXPECT_FALSE(mask.IsSolid(1, 0));
  EXPECT_TRUE(mask.IsSolid(8, 0));
  EXPECT_TRUE(mask.IsSolid(7, 1));
  EXPECT_FALSE(mask.IsSolid(8, 1));
  EXPECT_FALSE(mask.IsSolid(9, 0));
  EXPECT_FALSE(mask.IsSolid(-1, 0));
  EXPECT_FALSE(mask.IsSolid(0, 2));
}

TEST_F(HitMaskTest, NameFoundNowhereIsRefused) {
  EXPECT_EQ(mask.Load("missing.msk", &fileSystem), 0);
  EXPECT_EQ(mask.Load(nullptr, &fileSystem), 0);
  EXPECT_EQ(mask.Load("pic.msk", nullptr), 0);
}

struct BadMaskCase {
  const char* name;
  MaskRecord record;
  size_t cut;  // bytes kept (SIZE_MAX: all)
};

class BadMaskTest : public HitMaskTest, public ::testing::WithParamInterface<BadMaskCase> {};

TEST_P(BadMaskTest, LeavesTheMaskEmpty) {
  // A good mask is loaded first, so the zero sizes below prove that a failed load drops the old
  // contents.
  MaskRecord good;
  good.width = 8;
  good.height = 1;
  good.bits = {0xff};
  ASSERT_EQ(Load(WriteMask(good)), 1);
  std::string bytes = WriteMask(GetParam().record);
  if (GetParam().cut < bytes.size()) bytes.resize(GetParam().cut);
  EXPECT_EQ(Load(bytes), 0);
  EXPECT_EQ(mask.Width(), 0u);
  EXPECT_EQ(mask.Height(), 0u);
  EXPECT_EQ(mask.Bits(), nullptr);
  EXPECT_FALSE(mask.IsSolid(0, 0));
}

MaskRecord Mask(uint32_t magic, uint32_t version, uint32_t width, uint32_t height, std::vector<uint8_t> bits) {
  MaskRecord r;
  r.magic = magic;
  r.version = version;
  r.width = width;
  r.height = height;
  r.bits = std::move(bits);
  return r;
}

// The header fields take four bytes each, so cuts at 3, 6, 10 and 14 fall inside each in turn.
// ShortBits needs 2 rows of 2 bytes and has 3. In the last case 0x80000 * 0x10000 is 2^35, which
// is 0 in 32 bits, so a wrapped product would make one byte look like enough.
INSTANTIATE_TEST_SUITE_P(
    Files, BadMaskTest,
    ::testing::ValuesIn(std::vector<BadMaskCase>{
        {"WrongMagic", Mask(0x4b53414e, 100, 8, 1, {0xff}), SIZE_MAX},
        {"Version101", Mask(0x4b53414d, 101, 8, 1, {0xff}), SIZE_MAX},
        {"CutInMagic", Mask(0x4b53414d, 100, 8, 1, {0xff}), 3},
        {"CutInVersion", Mask(0x4b53414d, 100, 8, 1, {0xff}), 6},
        {"CutInWidth", Mask(0x4b53414d, 100, 8, 1, {0xff}), 10},
        {"CutInHeight", Mask(0x4b53414d, 100, 8, 1, {0xff}), 14},
        {"ShortBits", Mask(0x4b53414d, 100, 16, 2, {0xff, 0xff, 0xff}), SIZE_MAX},
        {"HugeSize", Mask(0x4b53414d, 100, 0xffffffffu, 0xffffffffu, {0xff}), SIZE_MAX},
        {"WidthTimesHeightWraps32Bits", Mask(0x4b53414d, 100, 0x80000, 0x10000, {0xff}), SIZE_MAX},
    }),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hx::test
