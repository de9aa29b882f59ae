// The loading screen through the OpenGL device (headless llvmpipe): four overlapping quads whose
// read-back colours show the drawing order 0, 1, 3, then the bar.
#include <gtest/gtest.h>

#include "client/frontend/LoadingScreen.h"
#include "renderer/Renderer.h"
#include "tests/common/ImageFileWriters.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/platform/gfx/GLTestScene.h"

using namespace platform::gfx;

namespace hx::test {
namespace {

constexpr D3DCOLOR kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff, kWhite = 0xffffffff;

class LoadingScreenGLTest : public RendererFixture {};

TEST_F(LoadingScreenGLTest, OverlapsShowQuads0131ThenTheBarOnTop) {
  RendererConfig config = HeadlessGLConfig(1000, 3000);
  config.renderStages = 2;
  fileSystem.AddSearchDir(dir.Path().c_str());
  ASSERT_EQ(StartGL(config), platform::S_OK) << LogText();
  const std::string list = WriteStageShaders(dir, "colorop MODULATE colorarg1 TEXTURE colorarg2 DIFFUSE");
  ASSERT_EQ(renderer.LoadShaderInit(list.c_str()), platform::S_OK) << LogText();
  const D3DCOLOR colours[4] = {kRed, kGreen, kWhite, kBlue};
  const int32_t rects[4][4] = {{0, 0, 64, 64}, {0, 0, 32, 64}, {24, 24, 40, 40}, {0, 0, 64, 32}};
  CHXO_LoadingScreen screen;
  for (int32_t i = 0; i < 4; ++i) {
    const std::string name = "q" + std::to_string(i) + ".tga";
    dir.Write(name, WriteTgaRow({colours[i]}));
    ASSERT_EQ(screen.Quad(i).Load(&renderer, name.c_str(), nullptr, 0, 7), 1);
    screen.Quad(i).SetRectFrom(rects[i]);
  }
  renderer.BeginFrame(0xff000000, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
  screen.Draw();
  renderer.EndFrame(0.0f);
  platform::gfx::test::Scene scene(renderer.GetDevice());
  const std::vector<D3DCOLOR> pixels = scene.ReadBack();
  ASSERT_EQ(pixels.size(), 64u * 64u);
  const struct {
    int x, y;
    D3DCOLOR colour;
  } expected[] = {
      {8, 8, kBlue},     // 0, 1 and 3: quad 3 after quad 1
      {8, 56, kGreen},   // 0 and 1: quad 1 after quad 0
      {56, 56, kRed},    // quad 0 alone
      {56, 8, kBlue},    // 0 and 3
      {30, 28, kWhite},  // the bar over 0, 1 and 3
      {36, 36, kWhite},  // the bar over 0
  };
  for (const auto& e : expected) {
    const D3DCOLOR got = pixels[static_cast<size_t>(e.y) * 64 + e.x] | 0xff000000;
    EXPECT_LE(platform::gfx::test::ColorDistance(got, e.colour), 3)
        << "pixel (" << e.x << ", " << e.y << ") is " << platform::gfx::test::ColorText(got);
  }
}

}  // namespace
}  // namespace hx::test
