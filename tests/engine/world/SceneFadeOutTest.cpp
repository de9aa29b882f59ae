// The fade-out texture through the renderer on the recording device.
#include <gtest/gtest.h>

#include "foundation/FileSystem.h"
#include "engine/world/Scene.h"
#include "platform/gfx/RecordingDevice.h"
#include "renderer/Log.h"
#include "renderer/Renderer.h"
#include "tests/common/TempDir.h"
#include "tests/engine/world/WorldHostFake.h"

namespace {

using NullHost = hx::test::FakeWorldHost;

// Runs a real CBRG_Renderer, windowed at 64 by 64, on a recording Direct3D object, so the texture
// checks go through the renderer's own texture manager and not a fake of it.
class SceneFadeOutTest : public testing::Test {
 protected:
  void SetUp() override {
    d3d = new platform::gfx::RecordingDirect3D();
    // The renderer gets a reference of its own, so the fixture's pointer stays valid until the
    // Release in TearDown.
    renderer.SetDirect3DFactory([this] {
      d3d->AddRef();
      return d3d;
    });
    renderer.SetFileSystem(&files);
    RendererConfig config;
    config.windowed = 1;
    config.width = 64;
    config.height = 64;
    config.dynamicVertexCapacity = 100;
    config.dynamicIndexCapacity = 300;
    config.window = reinterpret_cast<platform::gfx::WindowHandle>(1);
    ASSERT_EQ(renderer.Init(config, dir.File("BRGLog.txt").c_str()), 0);
    scene.SetEngine(&host, &renderer);
  }
  void TearDown() override {
    // The scene gives up its fade texture first, while the renderer that made it still has its
    // resources. g_RendererLog is global and outlives the fixture, so its file is closed here,
    // before the temporary directory member is destroyed.
    scene.Unload();
    renderer.ReleaseResources();
    g_RendererLog.Close();
    g_RendererLog.SetFileFlag(false);
    d3d->Release();
  }
  hx::test::TempDir dir;
  CBRG_FileSystem files;
  CBRG_Renderer renderer;
  platform::gfx::RecordingDirect3D* d3d = nullptr;
  NullHost host;
  CBRG_Scene scene;
};

TEST_F(SceneFadeOutTest, WhiteGradientOfFallingAlphaReleasedAtUnload) {
  // Counts are compared with this baseline, so textures the renderer made for itself in Init do
  // not matter.
  const uint32_t before = renderer.TextureManager().Count();
  ASSERT_EQ(scene.RenderFadeOut(), 0);
  ASSERT_EQ(scene.RenderFadeOut(), 0);  // the second replaces the first
  EXPECT_EQ(renderer.TextureManager().Count(), before + 1);
  TextureRecord* record = scene.m_pFadeTexture;
  ASSERT_NE(record, nullptr);
  EXPECT_STREQ(record->name, "$BRG$FadeOut");
  EXPECT_EQ(record->width, 256);
  EXPECT_EQ(record->height, 1);
  EXPECT_EQ(record->format, platform::gfx::D3DFMT_A8R8G8B8);
  auto* texture = static_cast<platform::gfx::Texture*>(record->texture);
  platform::gfx::D3DLOCKED_RECT locked{};
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), 0);
  const auto* texels = static_cast<const uint32_t*>(locked.pBits);
  // The colour is white at each sampled texel and alpha is 255 minus the index: 255 - 128 = 127 =
  // 0x7F in the middle, 0 at the last texel.
  EXPECT_EQ(texels[0], 0xFFFFFFFFu);
  EXPECT_EQ(texels[128], 0x7FFFFFFFu);
  EXPECT_EQ(texels[255], 0x00FFFFFFu);
  texture->UnlockRect(0);
  scene.Unload();
  EXPECT_EQ(scene.m_pFadeTexture, nullptr);
  EXPECT_EQ(renderer.TextureManager().Count(), before);
}

TEST(SceneFadeOutNoEngineTest, FailsWithoutHost) {
  CBRG_Scene scene;
  EXPECT_EQ(scene.RenderFadeOut(), platform::E_FAIL);
}

}  // namespace
