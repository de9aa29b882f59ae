// The radar, the target arrows and the health bar through the OpenGL device (headless
// llvmpipe), read back: background, marker colours, the avatar turned with the own heading,
// and the arrows and bar around a known box.
#include <gtest/gtest.h>

#include <numbers>

#include "client/world/RadarMarkerSet.h"
#include "client/world/TargetOverlays.h"
#include "renderer/Renderer.h"
#include "tests/common/ImageFileWriters.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/platform/gfx/GLTestScene.h"

using namespace platform::gfx;

namespace hx::test {
namespace {

constexpr D3DCOLOR kRed = 0xffff0000, kBlue = 0xff0000ff, kWhite = 0xffffffff, kBlack = 0xff000000;
constexpr D3DCOLOR kGreen = 0xff00ff00, kGrey = 0xff404040;

class WorldMarkersGLTest : public RendererFixture {
 protected:
  void SetUp() override {
    RendererConfig config = HeadlessGLConfig(1000, 3000);
    config.renderStages = 2;
    fileSystem.AddSearchDir(dir.Path().c_str());
    ASSERT_EQ(StartGL(config), platform::S_OK) << LogText();
    const std::string list = WriteStageShaders(
        dir, "magfilter POINT minfilter POINT mipfilter NONE colorop MODULATE colorarg1 TEXTURE colorarg2 DIFFUSE");
    ASSERT_EQ(renderer.LoadShaderInit(list.c_str()), platform::S_OK);
    // The game's shaders draw both faces.
    dir.Write("AlphaXZ.USH", "cull none");
    dir.Write("Alpha.USH", "cull none");
  }
  std::vector<D3DCOLOR> Frame(const std::function<void()>& draw) {
    renderer.BeginFrame(kBlack, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    draw();
    renderer.EndFrame(0.0f);
    platform::gfx::test::Scene scene(renderer.GetDevice());
    return scene.ReadBack();
  }
  struct Expect {
    int x, y;
    D3DCOLOR colour;
  };
  static void Check(const std::vector<D3DCOLOR>& pixels, std::initializer_list<Expect> expected, const char* what) {
    ASSERT_EQ(pixels.size(), 64u * 64u);
    for (const Expect& e : expected) {
      const D3DCOLOR got = pixels[static_cast<size_t>(e.y) * 64 + e.x] | 0xff000000;
      EXPECT_LE(platform::gfx::test::ColorDistance(got, e.colour), 4)
          << what << ": pixel (" << e.x << ", " << e.y << ") is " << platform::gfx::test::ColorText(got);
    }
  }
};

TEST_F(WorldMarkersGLTest, RadarShowsBackgroundMarkerColoursAndTheTurnedAvatar) {
  dir.Write("map.tga", SolidTga(4, kGrey));
  dir.Write("blip.tga", SolidTga(4, kWhite));
  dir.Write("avatar.tga", WriteTgaRow({kRed, kRed, kBlue, kBlue}));
  CHXO_RadarMarkerSet radar;
  radar.SetRenderer(&renderer);
  radar.SetTextureNames("avatar.tga", "blip.tga");
  const float map[12] = {0, 0, 0, 0, 0, 1024, 1024, 0, 1024, 1024, 0, 0};
  ASSERT_EQ(radar.Init("map.tga", map, nullptr), 1);
  radar.GetQuadCorners(0, 0, 64, 64);
  radar.SetScale(0.0625f, 1);  // one world unit a pixel, markers of 8 pixels
  radar.SetCenter(512, 100, 512);
  const struct {
    uint32_t id;
    float x, z;
    uint32_t flags;
  } markers[] = {{1, 528, 512, 0x21}, {2, 512, 496, 0x01}, {3, 496, 512, 0x10}, {4, 512, 528, 0x41}};
  for (const auto& m : markers) {
    const float p[3] = {m.x, 100, m.z};
    ASSERT_EQ(radar.SetMarker(m.id, p, m.flags), 1);
  }
  // Facing +z: the avatar's picture is turned a quarter, its left half (red) at the bottom.
  Check(Frame([&] { radar.Draw(0); }),
        {{32, 16, kGreen}, {48, 32, 0xff400080}, {32, 48, kBlue}, {16, 32, 0xff030303}, {4, 4, kGrey},
         {60, 60, kGrey}, {32, 35, kRed}, {32, 28, kBlue}},
        "facing +z");
  CBRG_Matrix facingMinusX;
  facingMinusX.SetRotationY(std::numbers::pi_v<float> / 2.0f);
  facingMinusX.m[3][0] = 512;
  facingMinusX.m[3][1] = 100;
  facingMinusX.m[3][2] = 512;
  radar.SetViewMatrix(facingMinusX);
  Check(Frame([&] { radar.Draw(0); }), {{35, 32, kRed}, {28, 32, kBlue}}, "turned");
  // The map window's draw leaves out the background.
  Check(Frame([&] { radar.Draw(1); }), {{4, 4, kBlack}, {32, 16, kGreen}}, "no background");
}

TEST_F(WorldMarkersGLTest, ArrowsAndHealthBarStandAroundTheTargetsBox) {
  dir.Write("arrow.tga", SolidTga(4, kWhite));
  dir.Write("bar.tga", SolidTga(4, kGreen));
  ASSERT_EQ(renderer.SetProjection(1.57079633f, 0.1f, 1000.0f), platform::S_OK);
  renderer.SetViewMatrix(CBRG_Matrix());
  CHXO_TargetMarker marker;
  CHXO_HealthIndicator bar;
  ASSERT_EQ(marker.Init(&renderer, "arrow.tga"), 1);
  ASSERT_EQ(bar.Init(&renderer, "bar.tga"), 1);
  bar.SetLayout(1, 50.0f, 0);  // vertical, centred
  const float half[3] = {10, 20, 5};
  CBRG_Matrix world;
  world.SetTranslation(0, 0, 50);
  // Box x -10..10, y -20..20 at depth 50: a unit is 0.64 pixels; arrows of 12 at the corners.
  Check(Frame([&] {
          marker.Place(half, world);
          marker.Draw(renderer.ViewMatrix());
          bar.Place(half, world);
          bar.Draw(renderer.ViewMatrix());
        }),
        {{22, 15, kWhite}, {42, 15, kWhite}, {22, 48, kWhite}, {42, 48, kWhite}, {41, 32, kGreen}, {32, 32, kBlack},
         {5, 5, kBlack}},
        "target");
}

}  // namespace
}  // namespace hx::test
