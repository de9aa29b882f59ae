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
  const float* f5 = sheet.Frame(5);
  // (left, bottom), (left, top), (right, top), (right, bottom)
  const float expected[8] = {0.25f, 1.0f, 0.25f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(f5[i], expected[i]) << i;
  for (uint32_t f = 0; f < 4; ++f) EXPECT_FLOAT_EQ(sheet.Frame(f)[3], 0.0f) << f;
  for (uint32_t f = 4; f < 8; ++f) EXPECT_FLOAT_EQ(sheet.Frame(f)[3], 0.5f) << f;
  EXPECT_FLOAT_EQ(sheet.Frame(3)[0], 0.75f);
  EXPECT_FLOAT_EQ(sheet.Frame(3)[4], 1.0f);
}

TEST_F(VFXFrameSheetTest, FrameSizeZeroIsOneFrameAsWideAsTheTexture) {
  CBRG_VFXFrameSheet sheet;
  ASSERT_EQ(sheet.Init(&renderer, "small.tga", nullptr, 0, 5), S_OK);
  EXPECT_EQ(sheet.FrameCount(), 1u);
  EXPECT_EQ(sheet.FrameSize(), 128u);
  const float expected[8] = {0.0f, 2.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 2.0f};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(sheet.Frame(0)[i], expected[i]) << i;
}

TEST_F(VFXFrameSheetTest, FrameCountZeroBecomesOneAndShaderIsHeld) {
  CBRG_VFXFrameSheet sheet;
  ASSERT_EQ(sheet.Init(&renderer, "wide.tga", "glow.ush", 64, 0), S_OK);
  EXPECT_EQ(sheet.FrameCount(), 1u);
  EXPECT_NE(sheet.UserShader(), nullptr);
  EXPECT_STREQ(sheet.TextureName(), "wide.tga");
}

TEST_F(VFXFrameSheetTest, MissingTextureOrShaderFailsAndReleasesEverything) {
  const uint32_t before = renderer.TextureManager().Count();
  CBRG_VFXFrameSheet sheet;
  EXPECT_EQ(sheet.Init(&renderer, "none.tga", "", 64, 8), E_FAIL);
  EXPECT_EQ(sheet.Texture(), nullptr);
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
  EXPECT_EQ(renderer.TextureManager().Count(), before + 1);
  sheet.Free();
  EXPECT_EQ(renderer.TextureManager().Count(), before);
  EXPECT_EQ(sheet.Texture(), nullptr);
}

}  // namespace
