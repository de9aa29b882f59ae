// The loading screen through the OpenGL device (headless llvmpipe): four overlapping quads whose
// read-back colours show the drawing order 0, 1, 3, then the bar; the game's bar filled by the
// scene load's progress reports.
#include <gtest/gtest.h>

#include "client/frontend/LoadingScreen.h"
#include "client/game/Game.h"
#include "renderer/Renderer.h"
#include "tests/client/harness/GameStepsDouble.h"
#include "tests/client/harness/Harness.h"
#include "tests/client/harness/StartupFiles.h"
#include "tests/common/ImageFileWriters.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/platform/gfx/GLTestScene.h"

using namespace platform::gfx;

namespace hx::test {
namespace {

constexpr D3DCOLOR kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff, kWhite = 0xffffffff;

// The 64 x 64 device, its stage shaders modulating the texture by the vertex colour.
class LoadingScreenGLTest : public GuiFixture {
 protected:
  void SetUp() override { StartGuiOnGL(); }
};

TEST_F(LoadingScreenGLTest, OverlapsShowQuads0131ThenTheBarOnTop) {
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

TEST_F(LoadingScreenGLTest, TheGamesBarGrowsWithEachProgressReportOfTheSceneLoad) {
  dir.Write("bar.tga", WriteTgaRow({kWhite}));
  GameHarness h;
  GameServices services = h.Services();
  RecordingSteps steps;
  CHXO_Game game(&services, &steps);
  // The loading screen's pictures come from its file, read at start-up; one picture whose texture
  // the game's engine, without a device here, cannot load.
  LoadProgressBarFile(game, h, 1);
  ASSERT_EQ(game.Data().m_Loading.imageCount, 1);
  game.ShowLoadingScreen(1);
  ASSERT_EQ(game.LoadingScreen().m_bActive, 1);
  // The bar, drawn by this test's device (the game's engine has none here), over the whole target.
  CHXO_ScreenQuad& bar = game.LoadingScreen().Quad(CHXO_LoadingScreen::kBar);
  ASSERT_EQ(bar.Load(&renderer, "bar.tga", nullptr, 0, 7), 1);
  bar.SetRect(0, 0, 64, 64);
  // White columns of the middle row after each report.
  const auto filled = [&](const char* message, int32_t done, int32_t total, float percent) {
    game.OnLoadProgress(message, done, total, percent);
    renderer.BeginFrame(0xff000000, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    game.LoadingScreen().Draw();
    renderer.EndFrame(0.0f);
    const std::vector<D3DCOLOR> pixels = platform::gfx::test::Scene(renderer.GetDevice()).ReadBack();
    int columns = 0;
    for (int x = 0; x < 64 && pixels.size() == 64u * 64u; ++x)
      columns += platform::gfx::test::ColorDistance(pixels[32 * 64 + static_cast<size_t>(x)] | 0xff000000, kWhite) <= 3;
    return columns;
  };
  EXPECT_EQ(filled(nullptr, 0, 0, 0.0f), 0);  // the load begins: an empty bar
  const int quarter = filled("terrain", 1, 4, 0.0f);
  EXPECT_NEAR(quarter, 16, 1);
  const int most = filled("objects", 2, 4, 50.0f);  // two steps and half the third
  EXPECT_NEAR(most, 40, 1);
  EXPECT_GT(most, quarter);
  EXPECT_EQ(filled("steps", 9, 4, 0.0f), 64);    // past the last step: no more than full
  EXPECT_EQ(filled("none", 3, 0, 0.0f), 0);      // a load of no steps shows an empty bar
  EXPECT_EQ(filled(nullptr, -1, 0, 0.0f), 64);  // done: full
  game.ShowLoadingScreen(0);
  EXPECT_EQ(bar.IsLoaded(), 0);  // the loading screen's end gives the bar's texture back
}

}  // namespace
}  // namespace hx::test
