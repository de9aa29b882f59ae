// Name tags through the OpenGL device (headless llvmpipe): tags placed over boxes are drawn in
// their bands, and a box behind the eye shows none; checked by read-back pixels.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/ui/UIEvent.h"
#include "foundation/Matrix.h"
#include "gui/Project.h"
#include "renderer/Renderer.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/platform/gfx/GLTestScene.h"
#include "tools/writers/DataWriters.h"

namespace hx::test {
namespace {

class NameTagGLTest : public GuiFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartGuiOnGL());
    dir.Write("Alpha.USH", "blend srcalpha invsrcalpha\r\nzenable false\r\ncull none\r\n");

    hx::data::UiProject p;
    p.records = {hx::data::UiRecord::Tag(100), UiPanel()};
    const std::vector<uint8_t> bytes = hx::data::WriteUiProject(p);
    ASSERT_EQ(project.LoadFromMemory(bytes.data(), bytes.size(), &renderer, nullptr, 0), 1);
    ui = std::make_unique<CHXO_UIEvent>();
    ui->AttachProject(&project);
    ui->LoadNameTagShaders(&renderer);
    UsePixelProjection();
  }
  void TearDown() override {
    if (ui) ui->ReleaseNameTagShaders();
    ui.reset();
    GuiFixture::TearDown();
  }
  static hx::data::UiRecord UiPanel() {
    hx::data::UiRecord r = hx::data::UiRecord::Tag(0);
    r.header.id = 1;
    r.header.Rect(0, 0, 9, 9);
    r.header.visible = 0;
    return r;
  }
  // World units are pixels: x / 32 - 1, 1 - y / 32, z, w = 1.
  void UsePixelProjection() {
    CBRG_Matrix p;
    p.m[0][0] = 1.0f / 32;
    p.m[1][1] = -1.0f / 32;
    p.m[3][0] = -1.0f;
    p.m[3][1] = 1.0f;
    renderer.SetViewMatrix(CBRG_Matrix());
    renderer.SetProjectionMatrix(p, 1);
  }
  // A tag whose upper edge lands on `top`: the box's top is y - 1, the tag 35 - offset below.
  int32_t Tag(float top) {
    const int32_t slot = ui->AllocNameTag();
    ui->SetNameTag(HXO_NameTagText{slot, u"HHHHHHHH", 8, 0, 0});
    Place(slot, top, 0.5f);
    return slot;
  }
  void Place(int32_t slot, float top, float z) {
    CBRG_Matrix object;
    object.SetTranslation(32.0f, 10.0f, z);  // centred text: the cell's middle at x = 32
    const float half[3] = {1.0f, 1.0f, 0.1f};
    ui->PlaceNameTag(slot, 1, half, object, 9.0f + 35.0f - top);
  }
  std::vector<platform::gfx::D3DCOLOR> Frame() {
    renderer.BeginFrame(0xff000000, platform::gfx::D3DCLEAR_TARGET | platform::gfx::D3DCLEAR_ZBUFFER);
    ui->DrawNameTags(&renderer, CBRG_Matrix());
    renderer.EndFrame(0.0f);
    return platform::gfx::test::Scene(renderer.GetDevice()).ReadBack();
  }
  static int Lit(const std::vector<platform::gfx::D3DCOLOR>& pixels, int y0, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = 0; x < 64; ++x)
        if ((pixels[static_cast<size_t>(y) * 64 + x] & 0x00ffffff) != 0) ++n;
    return n;
  }

  CGUI_Project project;
  std::unique_ptr<CHXO_UIEvent> ui;
};

TEST_F(NameTagGLTest, TwoTagsDrawInTheirBandsAndABoxBehindTheEyeShowsNone) {
  const int32_t a = Tag(2.0f);
  const int32_t b = Tag(24.0f);
  const int32_t c = Tag(46.0f);
  ASSERT_TRUE(ui->IsNameTagShown(a) && ui->IsNameTagShown(b) && ui->IsNameTagShown(c));
  std::vector<platform::gfx::D3DCOLOR> pixels = Frame();
  ASSERT_EQ(pixels.size(), 64u * 64u);
  EXPECT_GT(Lit(pixels, 2, 19), 20);
  EXPECT_GT(Lit(pixels, 24, 41), 20);
  EXPECT_GT(Lit(pixels, 46, 63), 20);
  EXPECT_EQ(Lit(pixels, 20, 23), 0);

  // Placed again through a projection with w = z: a box at z = -2 lies behind the eye.
  CBRG_Matrix perspective;
  perspective.m[2][3] = 1.0f;
  perspective.m[3][3] = 0.0f;
  renderer.SetProjectionMatrix(perspective, 1);
  Place(c, 46.0f, -2.0f);
  EXPECT_FALSE(ui->IsNameTagShown(c));
  UsePixelProjection();
  pixels = Frame();
  EXPECT_GT(Lit(pixels, 2, 19), 20);
  EXPECT_GT(Lit(pixels, 24, 41), 20);
  EXPECT_EQ(Lit(pixels, 46, 63), 0);
}

// Through a perspective camera, as in the world: the tag placed over a box ten units ahead
// lands on the pixels it was placed at (its band below the box's top), not through the
// projection a second time.
TEST_F(NameTagGLTest, TagThroughAPerspectiveCameraLandsWhereItWasPlaced) {
  CBRG_Matrix projection, view;
  ASSERT_EQ(MatrixPerspectiveFov(&projection, 1.5707964f, 1.0f, 1.0f, 100.0f), platform::S_OK);
  ASSERT_EQ(MatrixLookAt(&view, CBRG_Vector3{0, 0, -10}, CBRG_Vector3{0, 0, 0}, CBRG_Vector3{0, 1, 0}), platform::S_OK);
  renderer.SetViewMatrix(view);
  renderer.SetProjectionMatrix(projection, 1);
  const int32_t slot = ui->AllocNameTag();
  ui->SetNameTag(HXO_NameTagText{slot, u"HHHHHHHH", 8, 0, 0});
  const float half[3] = {1.0f, 1.0f, 0.1f};
  ui->PlaceNameTag(slot, 1, half, CBRG_Matrix(), 35.0f);  // upper edge on the box's top
  ASSERT_TRUE(ui->IsNameTagShown(slot));
  const float* v = ui->GetNameTagVertices(slot);
  EXPECT_NEAR(v[1], 28.8f, 0.5f);  // the box's top: 32 - 32 / 10 (about 3 pixels)
  renderer.BeginFrame(0xff000000, platform::gfx::D3DCLEAR_TARGET | platform::gfx::D3DCLEAR_ZBUFFER);
  ui->DrawNameTags(&renderer, view);
  renderer.EndFrame(0.0f);
  const std::vector<platform::gfx::D3DCOLOR> pixels = platform::gfx::test::Scene(renderer.GetDevice()).ReadBack();
  ASSERT_EQ(pixels.size(), 64u * 64u);
  EXPECT_GT(Lit(pixels, 30, 46), 20);
  EXPECT_EQ(Lit(pixels, 0, 27), 0);
  EXPECT_EQ(Lit(pixels, 49, 63), 0);
}

}  // namespace
}  // namespace hx::test
