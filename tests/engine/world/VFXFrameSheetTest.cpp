// Frame sheets: frame tables of wide and narrow textures, defaults, failures.
#include <gtest/gtest.h>

#include "engine/world/VFXFrameSheet.h"
#include "renderer/Renderer.h"
#include "tests/engine/world/VFXTestSupport.h"

namespace {

using platform::E_FAIL;
using platform::S_OK;

class VFXFrameSheetTest : public hx::test::VFXFixture {
 protected:
  void SetUp() override {
    ASSERT_EQ(Start(WindowedConfig()), S_OK);
    WriteSheets();
  }
};

TEST_F(VFXFrameSheetTest, EightFramesOf64On256x128FillTwoRowsLeftToRight) {
  CBRG_VFXFrameSheet sheet;
  ASSERT_EQ(sheet.Init(&renderer, "wide.tga", "", 64, 8), S_OK);
  EXPECT_EQ(sheet.FrameCount(), 8u);
  // Frame 5 is row 1, column 1 of a grid four across: u runs from 64 / 256 = 0.25 to 0.5 and v
  // from 64 / 128 = 0.5 to 1.
  const float* f5 = sheet.Frame(5);
  // (left, bottom), (left, top), (right, top), (right, bottom)
  const float expected[8] = {0.25f, 1.0f, 0.25f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(f5[i], expected[i]) << i;
  // Index 3 is the top v of a frame: 0 for the first row of four and 0.5 for the second.
  for (uint32_t f = 0; f < 4; ++f) EXPECT_FLOAT_EQ(sheet.Frame(f)[3], 0.0f) << f;
  for (uint32_t f = 4; f < 8; ++f) EXPECT_FLOAT_EQ(sheet.Frame(f)[3], 0.5f) << f;
  EXPECT_FLOAT_EQ(sheet.Frame(3)[0], 0.75f);
  EXPECT_FLOAT_EQ(sheet.Frame(3)[4], 1.0f);
}

struct FrameBoundRow {
  const char* texture;
  uint32_t frameSize;
  uint32_t frameCount;
  // The frame count the sheet must report after the cut.
  uint32_t kept;
};
// Gives gtest readable text for a failing row; without it the struct would be printed as raw
// bytes.
void PrintTo(const FrameBoundRow& r, std::ostream* os) {
  *os << r.texture << " " << r.frameSize << " x " << r.frameCount;
}
class VFXFrameBoundTest : public VFXFrameSheetTest, public ::testing::WithParamInterface<FrameBoundRow> {};

// An effect file's frame count is cut to the frames the texture holds (a frame larger than the
// texture is one frame); the frames kept lie inside the texture.
TEST_P(VFXFrameBoundTest, FrameCountIsBoundByWhatTheTextureHolds) {
  const FrameBoundRow& row = GetParam();
  CBRG_VFXFrameSheet sheet;
  ASSERT_EQ(sheet.Init(&renderer, row.texture, "", row.frameSize, row.frameCount), S_OK);
  EXPECT_EQ(sheet.FrameCount(), row.kept);
  // A frame larger than its texture is kept at full size, so its coordinates run past 1 (1000 /
  // 256 for the largest row) and the bounds below do not apply to it.
  if (row.frameSize <= 64) {
    for (uint32_t f = 0; f < sheet.FrameCount(); ++f) {
      EXPECT_LE(sheet.Frame(f)[4], 1.0f) << f;  // right
      EXPECT_LE(sheet.Frame(f)[0 + 1], 1.0f) << f;  // bottom
    }
  }
}
const FrameBoundRow kFrameBoundRows[] = {
    {"wide.tga", 64, 8, 8},             // 256 x 128: four across, two down
    {"wide.tga", 64, 9, 8},
    {"wide.tga", 64, 0x10000000u, 8},   // a count from a damaged file
    {"wide.tga", 100, 0xFFFFFFFFu, 2},  // two across, one down
    {"wide.tga", 1000, 50, 1},          // larger than the texture
    {"red.tga", 1, 0x7FFFFFFFu, 16},    // 4 x 4 texels
};
INSTANTIATE_TEST_SUITE_P(Rows, VFXFrameBoundTest, ::testing::ValuesIn(kFrameBoundRows));

TEST_F(VFXFrameSheetTest, FrameSizeZeroIsOneFrameAsWideAsTheTexture) {
  CBRG_VFXFrameSheet sheet;
  // Size 0 takes the texture's width of 128, and the five frames asked for become one. Frames are
  // square, so on a texture 64 high v runs to 128 / 64 = 2. A null shader name means no shader, as
  // an empty one does.
  ASSERT_EQ(sheet.Init(&renderer, "small.tga", nullptr, 0, 5), S_OK);
  EXPECT_EQ(sheet.FrameCount(), 1u);
  EXPECT_EQ(sheet.FrameSize(), 128u);
  const float expected[8] = {0.0f, 2.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 2.0f};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(sheet.Frame(0)[i], expected[i]) << i;
}

TEST_F(VFXFrameSheetTest, FrameCountZeroBecomesOneAndShaderIsHeld) {
  CBRG_VFXFrameSheet sheet;
  ASSERT_EQ(sheet.Init(&renderer, "wide.tga", "glow.ush", 64, 0), S_OK);
  // A count of 0 still gives one frame, so frame 0 can be used after a successful Init.
  EXPECT_EQ(sheet.FrameCount(), 1u);
  EXPECT_NE(sheet.UserShader(), nullptr);
  EXPECT_STREQ(sheet.TextureName(), "wide.tga");
}

TEST_F(VFXFrameSheetTest, MissingTextureOrShaderFailsAndReleasesEverything) {
  const uint32_t before = renderer.TextureManager().Count();
  CBRG_VFXFrameSheet sheet;
  // The first failure leaves the sheet empty and ready for another Init.
  EXPECT_EQ(sheet.Init(&renderer, "none.tga", "", 64, 8), E_FAIL);
  EXPECT_EQ(sheet.Texture(), nullptr);
  // Here the texture loads before the shader fails, so Init has to give the texture back; the
  // manager's count at the end shows that it did.
  EXPECT_EQ(sheet.Init(&renderer, "wide.tga", "none.ush", 64, 8), E_FAIL);
  EXPECT_EQ(sheet.Texture(), nullptr);
  EXPECT_EQ(sheet.UserShader(), nullptr);
  EXPECT_EQ(sheet.FrameCount(), 0u);
  EXPECT_EQ(renderer.TextureManager().Count(), before);
}

TEST_F(VFXFrameSheetTest, FreeReleasesTheTexture) {
  const uint32_t before = renderer.TextureManager().Count();
  CBRG_VFXFrameSheet sheet;
  ASSERT_EQ(sheet.Init(&renderer, "wide.tga", "", 64, 8), S_OK);
  // The sheet holds the one reference to this texture, so Free must bring the manager's count back
  // to where it began.
  EXPECT_EQ(renderer.TextureManager().Count(), before + 1);
  sheet.Free();
  EXPECT_EQ(renderer.TextureManager().Count(), before);
  EXPECT_EQ(sheet.Texture(), nullptr);
}

}  // namespace
