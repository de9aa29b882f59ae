// Screen quads and the loading screen on the recording renderer: loading, the progress fill,
// and the loading screen's queueing order.
#include <gtest/gtest.h>

#include "client/frontend/LoadingScreen.h"
#include "renderer/Renderer.h"
#include "tests/common/ImageFileWriters.h"
#include "tests/gui/GuiTestSupport.h"

namespace hx::test {
namespace {

// The override hides the base set-up, so it calls it first. The search folder lets the quads open
// red.tga, a picture of one red pixel, by its bare name.
class LoadingScreenQuadTest : public GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    fileSystem.AddSearchDir(dir.Path().c_str());
    dir.Write("red.tga", WriteTgaRow({0xffff0000}));
  }
};

TEST_F(LoadingScreenQuadTest, LoadsItsTextureAndQueuesOnlyWhenLoaded) {
  CHXO_ScreenQuad quad;
  // A failed load returns 0 and leaves the quad unloaded; drawing it is then allowed and adds
  // nothing to the frame's queue.
  EXPECT_EQ(quad.Load(&renderer, "missing.tga", nullptr, 0, 7), 0);
  renderer.BeginFrame(0, 0);
  quad.Draw();
  EXPECT_EQ(renderer.Queue().OpaqueList(0).Count(), 0u);
  ASSERT_EQ(quad.Load(&renderer, "red.tga", "", 0, 7), 1);
  quad.SetRect(10, 20, 100, 50);
  quad.Draw();
  ASSERT_EQ(renderer.Queue().OpaqueList(0).Count(), 1u);
  const RenderItem& item = renderer.Queue().OpaqueList(0)[0]->item;
  EXPECT_EQ(item.vertexFormat, 324);
  EXPECT_EQ(item.stride, 28);
  // The stage shader is the last argument given to Load.
  EXPECT_EQ(item.stageShader, 7);
  EXPECT_EQ(item.indexCount, 6);
  renderer.EndFrame(0.0f);
  quad.Release();
  EXPECT_FALSE(quad.IsLoaded());
}

TEST_F(LoadingScreenQuadTest, TheLoadingScreenQueuesQuads0131AndTheBarLast) {
  CHXO_LoadingScreen screen;
  for (int32_t i = 0; i < CHXO_LoadingScreen::kQuads; ++i)
    ASSERT_EQ(screen.Quad(i).Load(&renderer, "red.tga", nullptr, 0, 7), 1);
  renderer.BeginFrame(0, 0);
  screen.Draw();
  const CBRG_EntryArray& queued = renderer.Queue().OpaqueList(0);
  ASSERT_EQ(queued.Count(), 4u);
  const int32_t order[4] = {0, 1, 3, 2};
  // All four quads share one texture, so the address of each item's vertices is what tells them
  // apart. Quad 2, the bar, must come last to lie over the others.
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(queued[i]->item.vertexData, screen.Quad(order[i]).Vertices()) << i;
  renderer.EndFrame(0.0f);
}

}  // namespace
}  // namespace hx::test
