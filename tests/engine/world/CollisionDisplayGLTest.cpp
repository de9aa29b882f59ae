// The collision display on the OpenGL device (headless llvmpipe): a portal scene's collision
// faces (blue edges) and boxes (yellow), and a landscape's collision boxes (green), read back
// where they lie.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gfx/GLDevice.h"
#include "renderer/RenderQueue.h"
#include "tests/engine/world/PortalTestSupport.h"
#include "tests/engine/world/TerrainTestSupport.h"
#include "tests/platform/gfx/GLTestScene.h"
#include "tests/renderer/RendererTestSupport.h"

using namespace platform;
using namespace platform::gfx;

namespace {

constexpr D3DCOLOR kBackground = 0xFF000000;
constexpr D3DCOLOR kFaceBlue = 0xFF0000FF;
constexpr D3DCOLOR kBoxYellow = 0xFFFFFF00;
constexpr D3DCOLOR kBoxGreen = 0xFF00FF00;

class CollisionDisplayGLTest : public hx::test::RendererFixture {
 protected:
  void SetUp() override {
    ASSERT_EQ(StartGL(HeadlessGLConfig(1000, 3000)), S_OK) << LogText();
    fileSystem.AddSearchDir(dir.Path().c_str());
    dir.Write("diffuse.shd", "name diffuse\nstage ( colorop SELECTARG1 colorarg1 DIFFUSE )\n");
    ASSERT_EQ(renderer.LoadShaderInit(dir.Write("shader.shd", "diffuse.shd\n").c_str()), S_OK) << LogText();
    UnlitUnculled();
  }
  template <class Queue>
  std::vector<D3DCOLOR> Draw(const CBRG_Vector3& eye, Queue queue) {
    CBRG_Matrix view;
    MatrixLookAt(&view, eye, eye + CBRG_Vector3{0, 0, 1}, CBRG_Vector3{0, 1, 0});
    EXPECT_EQ(renderer.SetProjection(1.5707963f, 1.0f, 20000.0f), S_OK);
    renderer.SetViewMatrix(view);
    renderer.Queue().SetCurrentLayer(0);
    renderer.BeginFrame(kBackground, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    queue();
    renderer.EndFrame(0.0f);
    platform::gfx::test::Scene picture(renderer.GetDevice());
    return picture.ReadBack();
  }
  // The pixel or one of its eight neighbours shows the colour.
  static bool Near(const std::vector<D3DCOLOR>& pixels, int x, int y, D3DCOLOR colour) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (platform::gfx::test::ColorDistance(pixels[static_cast<size_t>(y + dy) * 64 + x + dx] | 0xFF000000, colour) <=
            40)
          return true;
    return false;
  }
};

TEST_F(CollisionDisplayGLTest, PortalSceneShowsTheFacesAndBoxesOfTheCellUnderThePoint) {
  hx::test::PortalHost host;
  CBRG_PortalScene scene;
  scene.SetEngine(&host, &renderer);
  hx::test::PortalSceneDesc d = hx::test::TwoRooms();
  hx::data::CollisionChunkDesc collision = hx::test::RoomsGrid();
  for (uint16_t f = 0; f < 12; ++f) collision.cells[5].push_back({1, f});  // the back room's box brush
  d.after.push_back({kChunkCollisionMesh, collision.Write()});
  const std::vector<uint8_t> bytes = d.Write();
  ASSERT_EQ(scene.Load("rooms.bsc", bytes.data(), static_cast<uint32_t>(bytes.size())), S_OK) << host.lines.All();
  SceneBox box;
  box.world.SetIdentityTranslation(CBRG_Vector3{0, 0, 1150});
  box.half = CBRG_Vector3{20, 20, 20};
  box.mask = 1;
  scene.AddCollider(&box);
  const std::vector<D3DCOLOR> pixels =
      Draw(CBRG_Vector3{0, 0, 1000}, [&] { scene.DrawCollisionAround(CBRG_Vector3{500, 0, 1500}, 200.0f); });
  ASSERT_EQ(pixels.size(), 64u * 64u);
  // The brush's near face (z 1150, +-50) has its top edge on row 21; the box's near face
  // (z 1130, +-20) its left edge on column 27.
  EXPECT_TRUE(Near(pixels, 32, 21, kFaceBlue)) << platform::gfx::test::ColorText(pixels[21 * 64 + 32]);
  EXPECT_TRUE(Near(pixels, 27, 32, kBoxYellow)) << platform::gfx::test::ColorText(pixels[32 * 64 + 27]);
  EXPECT_TRUE(Near(pixels, 5, 5, kBackground));
  // A point outside the grid shows nothing.
  const std::vector<D3DCOLOR> none =
      Draw(CBRG_Vector3{0, 0, 1000}, [&] { scene.DrawCollisionAround(CBRG_Vector3{5000, 0, 1500}, 200.0f); });
  EXPECT_FALSE(Near(none, 32, 21, kFaceBlue));
  scene.RemoveCollider(&box);
  scene.Unload();
}

TEST_F(CollisionDisplayGLTest, LandscapeShowsTheCollisionBoxesAroundThePoint) {
  hx::test::TestLandscape land;
  land.SetEngine(nullptr, &renderer);
  SceneBox box;
  box.world.SetIdentityTranslation(CBRG_Vector3{0, 100, 300});
  box.half = CBRG_Vector3{50, 50, 50};
  box.mask = 1;
  land.AddCollider(&box);
  const std::vector<D3DCOLOR> pixels =
      Draw(CBRG_Vector3{0, 100, 0}, [&] { land.DrawCollisionAround(CBRG_Vector3{0, 100, 100}, 200.0f); });
  ASSERT_EQ(pixels.size(), 64u * 64u);
  // The near face (z 250, +-50) has its left edge on column 25.
  EXPECT_TRUE(Near(pixels, 25, 32, kBoxGreen)) << platform::gfx::test::ColorText(pixels[32 * 64 + 25]);
  EXPECT_TRUE(Near(pixels, 32, 32, kBackground));
  land.RemoveCollider(&box);
}

}  // namespace
