// Landscape and sky on the OpenGL device (headless llvmpipe): a generated 24 x 24-patch
// terrain seen from above shows its tile colours where the patches lie, darkened where the
// shadow group says; the sky dome takes the day track colours and the stars show only at night.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "engine/world/DecalManager.h"
#include "tests/engine/world/LandscapeGLSupport.h"

using namespace platform;
using namespace platform::gfx;

namespace {

constexpr D3DCOLOR kRed = 0xFFFF0000;
constexpr D3DCOLOR kGreen = 0xFF00FF00;

class LandscapeGLTest : public hx::test::LandscapeGLFixture {
 protected:
  void SetUp() override {
    RendererConfig config = HeadlessGLConfig(1000, 3000);
    config.renderStages = 2;
    ASSERT_EQ(StartGL(config), S_OK) << LogText();
    Prepare();
    // Stage shaders 0 to 17: the vertex colour (0, the sky's items), the tile alone, or the
    // tile times the second texture over the block coordinates (8, the far patch with its
    // shadow).
    const std::string tile = "stage ( magfilter POINT minfilter POINT mipfilter NONE colorop SELECTARG1 colorarg1 TEXTURE )\n";
    const std::string shaded =
        tile + "stage ( textureindex 1 texcoordindex 1 magfilter POINT minfilter POINT mipfilter NONE colorop MODULATE "
               "colorarg1 TEXTURE colorarg2 CURRENT )\n";
    const std::string diffuse = "stage ( colorop SELECTARG1 colorarg1 DIFFUSE alphaop SELECTARG1 alphaarg1 DIFFUSE )\n";
    // 16, a layer pass: the layer's colour with the alpha of the second texture (its alpha map),
    // clamped at the group's edge.
    const std::string layer =
        tile + "stage ( textureindex 1 texcoordindex 1 magfilter POINT minfilter POINT mipfilter NONE colorop SELECTARG1 "
               "colorarg1 CURRENT alphaop SELECTARG1 alphaarg1 TEXTURE addressu CLAMP addressv CLAMP )\n";
    // 14, the fading far patch: the tile with the alpha of the fade-out texture, looked up by
    // the camera depth through the stage's texture transform.
    const std::string fade =
        tile + "stage ( textureindex 1 texcoordindex CAMERASPACEPOSITION texturetransformflags COUNT2 addressu CLAMP "
               "addressv CLAMP magfilter POINT minfilter POINT mipfilter NONE colorop SELECTARG1 colorarg1 CURRENT "
               "alphaop SELECTARG1 alphaarg1 TEXTURE )\n";
    std::string list;
    for (int i = 0; i < 18; ++i) {
      std::string name = "s" + std::to_string(i) + ".shd";
      const std::string& stages = i == 0 ? diffuse : i == 8 ? shaded : i == 14 ? fade : i == 16 ? layer : tile;
      list += dir.Write(name, "name s" + std::to_string(i) + "\n" + stages) + "\n";
    }
    ASSERT_EQ(renderer.LoadShaderInit(dir.Write("shader.shd", list).c_str()), S_OK) << LogText();
    hx::test::PlainLayerStates(renderer);
  }
  // Straight down on the middle of the terrain from 20000 above.
  static CBRG_Matrix TopView() {
    CBRG_Matrix view;
    MatrixLookAt(&view, CBRG_Vector3{0.0f, 20000.0f, 0.0f}, CBRG_Vector3{0.0f, 0.0f, 0.0f}, CBRG_Vector3{0.0f, 0.0f, 1.0f});
    return view;
  }
  // A layered 24 x 24-patch terrain, every patch listing `list` of the layers red, green and
  // white: red full everywhere, green absent in the western groups and at weight 8 in the
  // eastern, white nowhere; loaded, every block resident, the terrain alone in view.
  platform::HRESULT LoadEastGreenLand(std::array<uint8_t, 4> list) {
    hx::data::TerrainMeshDesc mesh;
    mesh.n = 24;
    mesh.version = 101;
    mesh.layerRecords = {{"red.tga", 1.0f}, {"green.tga", 1.0f}, {"white.tga", 1.0f}};
    mesh.layers.assign(24 * 24, list);
    WriteMesh("land.ter", mesh);
    hx::data::LayerFileDesc layers;
    layers.word = [](uint32_t group, uint32_t, uint32_t) { return uint16_t(group % 2 == 0 ? 0x000F : 0x008F); };
    std::vector<uint8_t> bytes = hx::data::WriteLayerFile(layers);
    dir.Write("land.TLA", bytes.data(), bytes.size());
    dir.Write("SH5Alpha.USH", "blend SRCALPHA INVSRCALPHA\n");
    host.viewDistance = 100000.0f;
    host.sky = &sky;
    const platform::HRESULT result = LoadScene(SceneFile("land.ter", ""));
    host.sky = nullptr;
    scene.SetViewDistance(40000.0f);
    return result;
  }
  // Red under green at weight 8.
  static constexpr int kEightFifteenths = 8 * 255 / 15;
  static constexpr D3DCOLOR kHalfGreen =
      0xFF000000u | (static_cast<uint32_t>(255 - kEightFifteenths) << 16) | (static_cast<uint32_t>(kEightFifteenths) << 8);
};

TEST_F(LandscapeGLTest, TilesWhereThePatchesLieAndTheShadowDarkensItsGroup) {
  hx::data::TerrainMeshDesc mesh;
  mesh.n = 24;
  mesh.colourMap = "white.tga";
  mesh.tiles.resize(24 * 24);
  for (int p = 0; p < 24 * 24; ++p) mesh.tiles[p] = (p % 24) < 12 ? 0 : 1;  // west red, east green
  WriteMesh("land.ter", mesh);
  hx::data::ShadowFileDesc shadow;
  // Group 0 (north-west) half dark, the others white.
  shadow.texel = [](uint32_t group, uint32_t, uint32_t) { return uint16_t(group == 0 ? 0x8000 | (15 << 10) | (15 << 5) | 15 : 0xFFFF); };
  std::vector<uint8_t> bytes = hx::data::WriteShadowFile(shadow);
  dir.Write("world.SHA", bytes.data(), bytes.size());
  host.sky = nullptr;  // the terrain alone
  host.viewDistance = 100000.0f;
  sky.SetRenderer(&renderer);
  host.sky = &sky;
  ASSERT_EQ(LoadScene(SceneFile("land.ter")), 0) << LogText();
  host.sky = nullptr;
  ASSERT_EQ(scene.ShadowsOff(), 0);
  scene.SetViewDistance(40000.0f);  // every block resident
  CBRG_Matrix view;
  MatrixLookAt(&view, CBRG_Vector3{0.0f, 20000.0f, 0.0f}, CBRG_Vector3{0.0f, 0.0f, 0.0f}, CBRG_Vector3{0.0f, 0.0f, 1.0f});
  const std::vector<D3DCOLOR> pixels = Frame(view, 100000.0f);
  ASSERT_GT(scene.m_Counts.terrain, 100u);
  ExpectNear(pixels, 16, 16, 0xFF7B0000);  // north-west: red in the shadow
  ExpectNear(pixels, 16, 48, kRed);        // south-west
  ExpectNear(pixels, 48, 16, kGreen);      // north-east
  ExpectNear(pixels, 48, 48, kGreen);
}

TEST_F(LandscapeGLTest, ADecalLiesOnTheGeneratedTerrainWhereItWasPlaced) {
  ASSERT_EQ(LoadGreenLand(), 0) << LogText();  // green everywhere
  dir.Write("border.tga", hx::test::SolidTga(0xFF, 0xFF, 0xFF));
  dir.Write("adec.ush", "zenable false\ncull none\n");
  CBRG_DecalManager decals;
  const char* list = "DECAL ( TEX red.tga SIZE 400 DURATION 100 )";
  ASSERT_EQ(decals.LoadFromMemory(list, static_cast<uint32_t>(std::strlen(list))), 0);
  host.collision = scene.GetCollision();
  CBRG_Matrix view;
  CBRG_Frustum frustum(90.0f, 1.0f, 100000.0f);
  LookDown(1000.0f, 2000.0f, 1000.0f, &view, &frustum);
  host.frustum = &frustum;
  decals.Init(&host);
  ASSERT_TRUE(decals.HasBuffer());
  CBRG_Matrix at;
  at.SetTranslation(1000.0f, 0.0f, 2000.0f);
  decals.AddDecal(at, 0);
  ASSERT_EQ(decals.LiveCount(), 1u);
  // 1000 above the ground, a quarter turn wide: 2000 units over 64 pixels, the decal's 400 over
  // about 13 in the middle.
  const std::vector<D3DCOLOR> pixels = Frame(view, 100000.0f, [&] { decals.Render(host.time); });
  ExpectNear(pixels, 32, 32, kRed);
  ExpectNear(pixels, 28, 36, kRed);
  ExpectNear(pixels, 32, 20, kGreen);
  ExpectNear(pixels, 44, 32, kGreen);
  ExpectNear(pixels, 8, 8, kGreen);
  // Without the decal the middle is the ground again.
  decals.Reset();
  const std::vector<D3DCOLOR> bare = Frame(view, 100000.0f, [&] { decals.Render(host.time); });
  ExpectNear(bare, 32, 32, kGreen);
  decals.Release();
}

TEST_F(LandscapeGLTest, LayersBlendByTheirWeights) {
  ASSERT_EQ(LoadEastGreenLand({0, 1, 0xFF, 0xFF}), 0) << LogText();
  const std::vector<D3DCOLOR> pixels = Frame(TopView(), 100000.0f);
  ASSERT_GT(scene.m_Counts.terrain, 100u);
  ExpectNear(pixels, 16, 16, kRed);
  ExpectNear(pixels, 16, 48, kRed);
  ExpectNear(pixels, 48, 16, kHalfGreen);
  ExpectNear(pixels, 48, 48, kHalfGreen);
}

TEST_F(LandscapeGLTest, ALayerListedWithoutWeightDrawsNoPassAndLeavesThePixelsOfTheTerrainWithoutIt) {
  struct Seen {
    std::vector<D3DCOLOR> pixels;
    uint64_t draws = 0;
    uint32_t patches = 0;
  };
  const auto frameWith = [&](std::array<uint8_t, 4> list) {
    Seen seen;
    scene.Unload();
    EXPECT_EQ(LoadEastGreenLand(list), 0) << LogText();
    Frame(TopView(), 100000.0f);  // the layer groups read in
    platform::gfx::GLDeviceStats start{}, end{};
    EXPECT_TRUE(platform::gfx::GetGLDeviceStats(renderer.GetDevice(), &start));
    seen.pixels = Frame(TopView(), 100000.0f);
    EXPECT_TRUE(platform::gfx::GetGLDeviceStats(renderer.GetDevice(), &end));
    seen.draws = end.draws - start.draws;
    seen.patches = scene.m_Counts.terrain;
    return seen;
  };
  // The white layer weighs nothing anywhere.
  const Seen listed = frameWith({0, 1, 2, 0xFF});
  const Seen unlisted = frameWith({0, 1, 0xFF, 0xFF});
  ASSERT_GT(listed.patches, 100u);
  EXPECT_EQ(listed.patches, unlisted.patches);
  EXPECT_EQ(listed.draws, unlisted.draws);
  EXPECT_EQ(listed.pixels, unlisted.pixels);
  ExpectNear(listed.pixels, 16, 16, kRed);
  ExpectNear(listed.pixels, 48, 48, kHalfGreen);
}

TEST_F(LandscapeGLTest, FarPatchesFadeOverTheLastTwoThousandUnits) {
  hx::data::TerrainMeshDesc mesh;
  mesh.n = 24;
  mesh.colourMap = "white.tga";
  WriteMesh("land.ter", mesh);  // every tile red
  dir.Write("fadeout.ush", "blend SRCALPHA INVSRCALPHA\n");
  host.viewDistance = 30000.0f;  // fading from 28000 to 30000 units deep
  ASSERT_EQ(LoadScene(SceneFile("land.ter")), 0) << LogText();
  host.sky = nullptr;
  scene.SetViewDistance(40000.0f);
  CBRG_Matrix view;
  MatrixLookAt(&view, CBRG_Vector3{0.0f, 29000.0f, 0.0f}, CBRG_Vector3{0.0f, 0.0f, 0.0f}, CBRG_Vector3{0.0f, 0.0f, 1.0f});
  const std::vector<D3DCOLOR> pixels = Frame(view, 100000.0f);
  // Near the middle the patches are nearer than E - 4100 across: drawn whole. In the corner
  // (about 32000 across) they fade: 29000 deep is half way.
  ExpectNear(pixels, 32, 32, kRed);
  ExpectNear(pixels, 57, 6, 0xFF800000, 16);
}

TEST_F(LandscapeGLTest, SkyDomeTakesTheDayColoursAndStarsShowOnlyAtNight) {
  hx::data::TerrainMeshDesc mesh;
  mesh.n = 12;
  WriteMesh("land.ter", mesh);
  ASSERT_EQ(LoadScene(SceneFile("land.ter")), 0) << LogText();
  ASSERT_EQ(sky.Loaded(), 1);
  // Zenith track: deep blue at midnight, sky blue at noon.
  DayKey keys[2];
  keys[0].m_Time = 0.0f;
  keys[0].m_Colour[0] = 0.0f, keys[0].m_Colour[1] = 0.0f, keys[0].m_Colour[2] = 64.0f / 255.0f;
  keys[1].m_Time = 43200.0f;
  keys[1].m_Colour[0] = 64.0f / 255.0f, keys[1].m_Colour[1] = 128.0f / 255.0f, keys[1].m_Colour[2] = 1.0f;
  tracks[2].SetKeys(keys, 2);
  // Rings 1 to 3: one brown all day.
  DayKey ring;
  ring.m_Colour[0] = 128.0f / 255.0f, ring.m_Colour[1] = 64.0f / 255.0f, ring.m_Colour[2] = 0.0f;
  for (int track : {3, 4, 5}) tracks[track].SetKeys(&ring, 1);
  CBRG_Matrix up, north;
  MatrixLookAt(&up, CBRG_Vector3{0.0f, 500.0f, 0.0f}, CBRG_Vector3{0.0f, 1000.0f, 0.0f}, CBRG_Vector3{0.0f, 0.0f, 1.0f});
  MatrixLookAt(&north, CBRG_Vector3{0.0f, 500.0f, 0.0f}, CBRG_Vector3{0.0f, 500.0f, 1000.0f}, CBRG_Vector3{0.0f, 1.0f, 0.0f});
  struct Case {
    float timeOfDay;
    uint32_t lod;
    D3DCOLOR zenith;
    D3DCOLOR horizon;  // the star box stands in front of the rings
  };
  const Case cases[] = {{43200.0f, 0, 0xFF4080FF, 0xFF804000},
                        {0.0f, 2, 0xFF000040, 0xFF804000},
                        {0.0f, 0, 0xFF000040, 0xFFFFFFFF}};
  host.sunRotation = 2.3561945f;  // sun and moon out of both views
  float time = 1.0f;
  for (const Case& c : cases) {
    host.timeOfDay = c.timeOfDay;
    tracks[2].Update(c.timeOfDay);
    for (int track : {3, 4, 5}) tracks[track].Update(c.timeOfDay);
    sky.m_Lod = c.lod;
    SCOPED_TRACE(testing::Message() << c.timeOfDay << " detail " << c.lod);
    host.time = time += 1.0f;
    ExpectNear(Frame(up, 100000.0f), 32, 32, c.zenith, 4);
    host.time = time += 1.0f;
    ExpectNear(Frame(north, 100000.0f), 32, 32, c.horizon, 4);
  }
}

}  // namespace
