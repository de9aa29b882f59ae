// Portal scenes drawn on the OpenGL device (headless llvmpipe) and read back: a brush behind a
// portal shows only while the portal is in view, a lightmap darkens its brush, and a brush near
// the end of the view distance is drawn through its fade item.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/Frustum.h"
#include "platform/gfx/GLDevice.h"
#include "renderer/RenderQueue.h"
#include "tests/common/ImageFileWriters.h"
#include "tests/engine/world/PortalTestSupport.h"
#include "tests/platform/gfx/GLTestScene.h"
#include "tests/renderer/RendererTestSupport.h"

using namespace platform;
using namespace platform::gfx;
using hx::data::BrushDesc;
using hx::test::PortalSceneDesc;

namespace {

constexpr D3DCOLOR kBackground = 0xFF000000;
constexpr D3DCOLOR kRed = 0xFFFF0000;
constexpr D3DCOLOR kWhite = 0xFFFFFFFF;

// A grey 4 x 4 lightmap: a DXT3 first image and 16-bit second texels (whichever the device takes).
std::string GreyLightmap() {
  hx::data::LightmapFileDesc file;
  file.version = 100;
  file.edge = 4;
  std::string texels;
  for (int i = 0; i < 16; ++i) texels += std::string("\xEF\xBD", 2);  // A1R5G5B5 grey, opaque
  file.entries = {{hx::test::SolidDxt3Dds(0x7BEF), texels, -1}};
  return hx::data::WriteLightmapFile(file);
}

// A quad facing -z at depth z spanning x0..x1 and y0..y1.
BrushDesc Wall(float z, float x0, float x1, float y0, float y1, const std::string& texture) {
  BrushDesc b = BrushDesc::Quad({{{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}}}, texture);
  for (auto& v : b.vertices) {
    v.uv1[0] = 0.5f;
    v.uv1[1] = 0.5f;
  }
  return b;
}

class PortalSceneGLTest : public hx::test::RendererFixture {
 protected:
  void SetUp() override {
    ASSERT_EQ(StartGL(HeadlessGLConfig(1000, 3000)), S_OK) << LogText();
    fileSystem.AddSearchDir(dir.Path().c_str());
    // Stage shaders: 0 the texture; 1 the texture times the lightmap of set 1; 14 the texture
    // with the fade texture's alpha of set 1. The list repeats 0 up to index 13.
    dir.Write("textured.shd", "name textured\nstage ( magfilter POINT minfilter POINT mipfilter NONE colorop SELECTARG1 "
                              "colorarg1 TEXTURE alphaop SELECTARG1 alphaarg1 TEXTURE )\n");
    dir.Write("lightmapped.shd",
              "name lightmapped\nstage ( magfilter POINT minfilter POINT mipfilter NONE colorop SELECTARG1 colorarg1 "
              "TEXTURE )\nstage ( magfilter POINT minfilter POINT mipfilter NONE texcoordindex 1 colorop MODULATE "
              "colorarg1 TEXTURE colorarg2 CURRENT )\n");
    dir.Write("faded.shd",
              "name faded\nstage ( magfilter POINT minfilter POINT mipfilter NONE colorop SELECTARG1 colorarg1 TEXTURE "
              "alphaop SELECTARG1 alphaarg1 TEXTURE )\nstage ( magfilter POINT minfilter POINT mipfilter NONE "
              "texcoordindex 1 colorop SELECTARG1 colorarg1 CURRENT alphaop SELECTARG1 alphaarg1 TEXTURE )\n");
    std::string list = "textured.shd\nlightmapped.shd\n";
    for (int i = 2; i < 14; ++i) list += "textured.shd\n";
    list += "faded.shd\n";
    ASSERT_EQ(renderer.LoadShaderInit(dir.Write("shader.shd", list).c_str()), S_OK) << LogText();
    dir.Write("fadeout.ush", "blend SRCALPHA INVSRCALPHA sort true");
    dir.Write("lmap.ush", "cull none");
    dir.Write("red.tga", hx::test::SolidTga(4, kRed));
    dir.Write("white.tga", hx::test::SolidTga(4, kWhite));
    scene.SetEngine(&host, &renderer);
  }
  void TearDown() override {
    scene.Unload();
    RendererFixture::TearDown();
  }
  void Load(const PortalSceneDesc& d, const char* name = "rooms.bsc") {
    bytes = d.Write();
    ASSERT_EQ(scene.Load(name, bytes.data(), static_cast<uint32_t>(bytes.size())), S_OK) << host.lines.All();
    scene.PrepareFrame();  // the fog distance at its target
    for (int32_t layer = 0; layer < renderer.Queue().LayerCount(); ++layer) {
      LayerRenderStates& states = *renderer.Queue().LayerStates(layer);
      states.cullModeMode = 1;
      states.cullMode = D3DCULL_NONE;
    }
  }
  // Draws the scene from the eye looking along the yaw angle (0: +z) and reads it back.
  std::vector<D3DCOLOR> Draw(const CBRG_Vector3& eye, float yaw) {
    const CBRG_Vector3 direction{std::sin(yaw), 0.0f, std::cos(yaw)};
    CBRG_Matrix view;
    MatrixLookAt(&view, eye, eye + direction, CBRG_Vector3{0, 1, 0});
    EXPECT_EQ(renderer.SetProjection(1.5707963f, 1.0f, 20000.0f), S_OK);
    renderer.SetViewMatrix(view);
    CBRG_Matrix projection;
    MatrixPerspectiveFov(&projection, 1.5707963f, 1.0f, 1.0f, 20000.0f);
    CBRG_Frustum frustum(90.0f, 1.0f, 20000.0f);
    frustum.Extract(view, projection);
    renderer.BeginFrame(kBackground, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    scene.Cull(view, frustum, 0, nullptr);
    scene.Render();
    renderer.EndFrame(0.0f);
    platform::gfx::test::Scene picture(renderer.GetDevice());
    return picture.ReadBack();
  }
  static D3DCOLOR At(const std::vector<D3DCOLOR>& pixels, int x, int y) {
    return pixels[static_cast<size_t>(y) * 64 + x] | 0xFF000000;
  }
  void ExpectColour(const std::vector<D3DCOLOR>& pixels, int x, int y, D3DCOLOR expected, int tolerance = 3) {
    ASSERT_EQ(pixels.size(), 64u * 64u);
    EXPECT_LE(platform::gfx::test::ColorDistance(At(pixels, x, y), expected), tolerance)
        << "pixel (" << x << ", " << y << ") is " << platform::gfx::test::ColorText(At(pixels, x, y));
  }

  hx::test::PortalHost host;
  CBRG_PortalScene scene;
  std::vector<uint8_t> bytes;
};

TEST_F(PortalSceneGLTest, BrushBehindAPortalShowsOnlyWhileThePortalIsInView) {
  PortalSceneDesc d = hx::test::TwoRooms();
  // A wide red wall at the back of the second room, in view at both angles below.
  d.objects[0].brushes = {Wall(1400, -1000, 6000, -300, 300, "red.tga")};
  d.cells[0].brushes = {};
  d.cells[1].brushes = {0};
  host.viewDistance = 100000.0f;  // the scene's fog ends far beyond the wall
  Load(d);
  const CBRG_Vector3 eye{0, 0, -400};
  ExpectColour(Draw(eye, 0.0f), 32, 32, kRed);
  // Turned 60 degrees: the wall still fills the middle of the view, the opening does not.
  const std::vector<D3DCOLOR> turned = Draw(eye, 1.0471976f);
  ExpectColour(turned, 32, 32, kBackground);
  EXPECT_EQ(scene.CellsEntered(), (std::vector<int32_t>{0}));
}

TEST_F(PortalSceneGLTest, LightmapDarkensItsBrush) {
  dir.Write("lit.LMP", GreyLightmap());
  PortalSceneDesc d;
  hx::data::BrushObjectDesc o;
  o.brushes = {Wall(300, -300, 0, -200, 200, "white.tga"), Wall(300, 0, 300, -200, 200, "white.tga")};
  o.brushes[1].lightmap = 1;
  o.brushes[1].stageShader = 1;
  d.objects = {o};
  hx::data::CellDesc cell;
  cell.boxes = {hx::test::CellBox(0, 0, 0, 1000, 1000, 1000)};
  cell.brushes = {0, 1};
  d.cells = {cell};
  const uint32_t texturesBefore = renderer.TextureManager().Count();
  Load(d, "lit.bsc");
  ASSERT_EQ(scene.Lightmaps().Count(), 1u);
  ASSERT_EQ(scene.Brush(1).item.textures.textureCount, 2);
  const std::vector<D3DCOLOR> pixels = Draw(CBRG_Vector3{0, 0, 0}, 0.0f);
  ExpectColour(pixels, 16, 32, kWhite);
  ExpectColour(pixels, 48, 32, 0xFF7B7B7B, 12);
  // Unloading gives back every texture once: the brushes', the lightmap and the fade texture.
  scene.Unload();
  EXPECT_EQ(renderer.TextureManager().Count(), texturesBefore);
}

TEST_F(PortalSceneGLTest, FarBrushIsDrawnThroughItsFadeItem) {
  host.viewDistance = 6000.0f;  // brushes beyond 1000 units less their radius fade
  PortalSceneDesc d;
  hx::data::BrushObjectDesc o;
  o.brushes = {Wall(2000, -2500, 0, -600, 600, "red.tga"), Wall(2000, 0, 2500, -600, 600, "red.tga")};
  o.brushes[1].flags = kBrushNeverFaded;
  d.objects = {o};
  hx::data::CellDesc cell;
  cell.boxes = {hx::test::CellBox(0, 0, 0, 2900, 1000, 2900)};
  cell.brushes = {0, 1};
  d.cells = {cell};
  Load(d);
  ASSERT_NE(scene.Brush(0).fade.userShader, nullptr);
  const std::vector<D3DCOLOR> pixels = Draw(CBRG_Vector3{0, 0, 0}, 0.0f);
  // The fade texture's alpha at u = 0.5 is about half: the red is blended over black, against
  // the same red (fogged alike) of the brush that never fades.
  const D3DCOLOR faded = At(pixels, 16, 32), whole = At(pixels, 48, 32);
  EXPECT_GT((whole >> 16) & 0xFF, 0xC0u) << platform::gfx::test::ColorText(whole);
  EXPECT_NEAR(static_cast<double>((faded >> 16) & 0xFF), ((whole >> 16) & 0xFF) / 2.0, 12.0)
      << platform::gfx::test::ColorText(faded);
  EXPECT_EQ(faded & 0xFFFF, 0u);
}

}  // namespace
