// A landscape on the OpenGL device (headless llvmpipe): one frame of the scene and what the
// caller adds, read back, and the pixel checks the landscape pictures share.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "foundation/Frustum.h"
#include "platform/gfx/GLDevice.h"
#include "tests/engine/world/LandscapeTestSupport.h"
#include "tests/platform/gfx/GLTestScene.h"

namespace hx::test {

class LandscapeGLFixture : public LandscapeFixture {
 protected:
  // A 24 x 24-patch landscape of the green tile.
  platform::HRESULT LoadGreenLand() {
    hx::data::TerrainMeshDesc mesh;
    mesh.n = 24;
    mesh.colourMap = "white.tga";
    mesh.tiles.assign(24 * 24, 1);
    WriteMesh("land.ter", mesh);
    host.viewDistance = 100000.0f;
    const platform::HRESULT result = LoadScene(SceneFile("land.ter"));
    host.sky = nullptr;
    scene.SetViewDistance(40000.0f);
    return result;
  }
  // `before` runs once the view is set, before the frame begins (passes into targets).
  std::vector<platform::gfx::D3DCOLOR> Frame(const CBRG_Matrix& view, float farZ, const std::function<void()>& more = {},
                                             const std::function<void()>& before = {}) {
    renderer.SetProjection(1.5707963f, 10.0f, farZ);
    renderer.SetViewMatrix(view);
    if (before) before();
    renderer.BeginFrame(0xFF000000, platform::gfx::D3DCLEAR_TARGET | platform::gfx::D3DCLEAR_ZBUFFER);
    CBRG_Frustum frustum(90.0f, 10.0f, farZ);
    CBRG_Matrix projection;
    MatrixPerspectiveFov(&projection, 1.5707963f, 1.0f, 10.0f, farZ);
    frustum.Extract(view, projection);
    scene.Cull(view, frustum, 0, nullptr);
    scene.Render();
    if (more) more();
    // The render states the scene wrote would light and fog the test's plain colours.
    for (int layer = 0; layer < renderer.Queue().LayerCount(); ++layer) {
      LayerRenderStates& states = *renderer.Queue().LayerStates(layer);
      states.lightingMode = 2;
      states.fogMode = 2;
    }
    renderer.EndFrame(host.time);
    platform::gfx::test::Scene reader(renderer.GetDevice());
    return reader.ReadBack();
  }
  static platform::gfx::D3DCOLOR At(const std::vector<platform::gfx::D3DCOLOR>& pixels, int x, int y) {
    return pixels[static_cast<size_t>(y) * 64 + x] | 0xFF000000;
  }
  void ExpectNear(const std::vector<platform::gfx::D3DCOLOR>& pixels, int x, int y, platform::gfx::D3DCOLOR expected,
                  int tolerance = 12) {
    ASSERT_EQ(pixels.size(), 64u * 64u);
    EXPECT_LE(platform::gfx::test::ColorDistance(At(pixels, x, y), expected), tolerance)
        << "pixel (" << x << ", " << y << ") is " << platform::gfx::test::ColorText(At(pixels, x, y));
  }
};

}  // namespace hx::test
