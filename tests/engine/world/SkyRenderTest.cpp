// The sky's loading, update and drawing through the renderer on the recording device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/world/Scene.h"
#include "engine/world/Sky.h"
#include "tests/common/ImageFileWriters.h"
#include "tests/common/ModelFiles.h"
#include "tests/renderer/RendererTestSupport.h"

namespace {

// Builds a solid-colour image: the same four values, ending in alpha 0xFF, are appended once per
// pixel, so the default 4 by 4 size holds 16 equal pixels.
std::string Tga(uint8_t b, uint8_t g, uint8_t r, uint16_t width = 4, uint16_t height = 4) {
  hx::test::TgaRecord tga;
  tga.width = width;
  tga.height = height;
  for (int i = 0; i < width * height; ++i) tga.pixels.insert(tga.pixels.end(), {b, g, r, 0xFF});
  return hx::test::WriteTga(tga);
}

// Names follow the slot order sky, sun, moon, star. The fixture writes sky0.tga and sky1.tga but
// no sky.tga, so loading has to derive the numbered layer names from the one given here. value3
// comes back as the view distance and value2 as the star box tiling.
SceneSkyDesc Desc() {
  SceneSkyDesc desc;
  std::snprintf(desc.names[0], sizeof(desc.names[0]), "sky.tga");
  std::snprintf(desc.names[1], sizeof(desc.names[1]), "sun.tga");
  std::snprintf(desc.names[2], sizeof(desc.names[2]), "moon.tga");
  std::snprintf(desc.names[3], sizeof(desc.names[3]), "star.tga");
  std::snprintf(desc.mesh, sizeof(desc.mesh), "dome.brm");
  desc.value1 = 3;
  desc.value2 = 4;
  desc.value3 = 20000;
  return desc;
}

class SkyRenderTest : public hx::test::RendererFixture {
 protected:
  // Every file has to be on disk before a test calls Load. Weather.ini leaves out the flash key
  // and sets moonflare to NONE; tests that need a flash texture rewrite it first.
  void SetUp() override {
    ASSERT_EQ(Start(WindowedConfig()), 0);
    fileSystem.AddSearchDir(dir.Path().c_str());
    for (const char* name : {"sky0.tga", "sky1.tga", "sun.tga", "star.tga", "ring.tga", "flare.tga"})
      dir.Write(name, Tga(0x80, 0x80, 0x80));
    dir.Write("moon.tga", Tga(0xFF, 0xFF, 0xFF, 256, 256));
    dir.Write("dome.brm", hx::test::AsString(hx::data::WriteBrm(hx::test::QuadModel())));
    dir.Write("Weather.ini", "[sky]\nring=ring.tga\nsunflare=flare.tga\nmoonflare=NONE\n");
    sky.SetRenderer(&renderer);
    sky.SetWorkFolder(dir.Path().c_str());
  }
  void TearDown() override {
    // The sky was handed a pointer to the fixture's renderer, so it lets go of its resources while
    // that renderer is still up.
    sky.Release();
    RendererFixture::TearDown();
  }
  // Items and objects one Render submits.
  std::pair<uint32_t, uint32_t> Submitted(int32_t reflection = 0) {
    // The frame counters keep growing across calls, so the result is the difference around one
    // Render. Two calls in the same test can therefore be compared directly.
    uint32_t items = renderer.Frame().itemCount;
    uint32_t objects = renderer.Frame().objectCount;
    sky.Render(CBRG_Vector3{0.0f, 100.0f, 0.0f}, reflection);
    return {renderer.Frame().itemCount - items, renderer.Frame().objectCount - objects};
  }
  // Times of day are seconds from midnight: the sun is up strictly between 21600 (6:00) and 64800
  // (18:00), and the moon takes all other times. 43200 gives the sun, while 0 and exactly 21600
  // give the moon. `time` is the separate engine clock that drives the fades and flashes.
  SkyParams Params(float timeOfDay, float time) {
    SkyParams p;
    p.sunShown = timeOfDay > 21600.0f && timeOfDay < 64800.0f;
    p.moonShown = !p.sunShown;
    p.sunAngle = 1.5707963f;
    p.moonAngle = 1.5707963f;
    p.zenith = 0xFF204080u;
    p.ring1 = 0xFF102030u;
    p.ring2 = 0xFF808080u;
    p.ring3 = 0xFF404040u;
    p.fog = 0xFF806040u;
    p.weather = 0xFFFFFFFFu;
    p.timeOfDay = timeOfDay;
    p.time = time;
    return p;
  }
  CBRG_Sky sky;
};

TEST_F(SkyRenderTest, LoadsModelTexturesMoonAndFlares) {
  ASSERT_EQ(sky.Load(Desc()), 0) << LogText();
  EXPECT_EQ(sky.Loaded(), 1);
  ASSERT_NE(sky.Model(), nullptr);
  EXPECT_FLOAT_EQ(sky.ViewDistance(), 20000.0f);
  // Star box tiling is value 2; the flash quad a square of half size 3200 at 1120.
  EXPECT_FLOAT_EQ(sky.Stars()[2].u0, 4.0f);
  // The NONE entry leaves the moon flare without a texture, yet the load still succeeds.
  EXPECT_EQ(sky.QuadItem(CBRG_Sky::kMoonFlare).textures.textureCount, 0);
  EXPECT_EQ(sky.QuadItem(CBRG_Sky::kSunFlare).textures.textureCount, 1);
  EXPECT_EQ(sky.QuadItem(CBRG_Sky::kMoon).textures.textureCount, 1);
}

struct MissingCase {
  const char* name;
  const char* removed;  // file deleted before the load
  platform::HRESULT expected;
};

class SkyMissingTest : public SkyRenderTest, public testing::WithParamInterface<MissingCase> {};

TEST_P(SkyMissingTest, MissingPiecesFailOrOnlyEmptyTheirItem) {
  // SetUp has already written the full set, so removing one file isolates its effect on Load.
  std::remove(dir.File(GetParam().removed).c_str());
  EXPECT_EQ(sky.Load(Desc()), GetParam().expected);
  EXPECT_EQ(sky.Loaded(), GetParam().expected == 0 ? 1 : 0);
  // After a failed load Render must submit nothing at all, not just skip the missing piece.
  if (GetParam().expected != 0) {
    EXPECT_EQ(Submitted(), (std::pair<uint32_t, uint32_t>{0, 0}));
  }
}

// The first sky layer, stars, moon, sun and the ring named in Weather.ini are required. The second
// sky layer and the dome model are optional, and Load still returns 0 without them.
INSTANTIATE_TEST_SUITE_P(
    Table, SkyMissingTest,
    testing::Values(MissingCase{"SkyTexture0", "sky0.tga", platform::E_FAIL},
                    MissingCase{"Stars", "star.tga", platform::E_FAIL},
                    MissingCase{"Moon", "moon.tga", platform::E_FAIL}, MissingCase{"Sun", "sun.tga", platform::E_FAIL},
                    MissingCase{"NamedRing", "ring.tga", platform::E_FAIL},
                    MissingCase{"SkyTexture1", "sky1.tga", 0}, MissingCase{"Model", "dome.brm", 0}),
    [](const testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.name); });

TEST_F(SkyRenderTest, StarsShowOnlyAtNightFadingTowardsTheHorizon) {
  ASSERT_EQ(sky.Load(Desc()), 0);
  SkyParams night = Params(0.0f, 1.0f);
  // Sun and moon are switched off in both updates so that the item counts differ by the star box
  // alone.
  night.sunShown = night.moonShown = 0;
  sky.Update(night);
  EXPECT_FLOAT_EQ(sky.StarAlpha(), 1.0f);
  for (int i = 0; i < CBRG_Sky::kStarVertices; ++i)
    EXPECT_EQ(sky.Stars()[i].colour >> 24, sky.Stars()[i].y > 0.0f ? 255u : 0u) << i;
  auto atNight = Submitted();
  SkyParams noon = Params(43200.0f, 2.0f);
  noon.sunShown = noon.moonShown = 0;
  sky.Update(noon);
  EXPECT_FLOAT_EQ(sky.StarAlpha(), 0.0f);
  auto atNoon = Submitted();
  EXPECT_EQ(atNight.first, atNoon.first + 1);  // the star box
}

TEST_F(SkyRenderTest, UpdateColoursDomeSkirtAndModel) {
  ASSERT_EQ(sky.Load(Desc()), 0);
  // Set before Update, which scales the colours by it: at 0.5 the zenith 0x204080 becomes
  // 0x102040.
  sky.m_WeatherLight = 0.5f;
  sky.Update(Params(43200.0f, 1.0f));
  // Vertex 0 is the top of the dome, and the rings after it start at 1, 9 and 17, eight vertices
  // apart.
  EXPECT_EQ(sky.Dome()[0].colour, 0xFF102040u);  // zenith halved
  EXPECT_EQ(sky.Dome()[1].colour, 0xFF102040u);  // ring 0 takes the zenith
  EXPECT_EQ(sky.Dome()[9].colour, 0xFF102030u);  // ring 1 unscaled
  EXPECT_EQ(sky.Dome()[17].colour, 0xFF404040u);
  EXPECT_EQ(sky.Skirt()[0].colour, 0xFF403020u);  // fog halved, alpha kept
  EXPECT_EQ(sky.Skirt()[17].colour, 0x00403020u);
}

// Visibility moves by 3.3 per second of engine time. From 10.0 to 10.1 the sun gains 0.33 and the
// moon drops to 0.67; the next 0.9 seconds would add 2.97, so both stop at their limits of 1 and
// 0.
TEST_F(SkyRenderTest, SunFadesInAndMoonOut) {
  ASSERT_EQ(sky.Load(Desc()), 0);
  sky.Update(Params(0.0f, 10.0f));
  EXPECT_FLOAT_EQ(sky.MoonVisibility(), 1.0f);
  sky.Update(Params(43200.0f, 10.1f));
  EXPECT_NEAR(sky.SunVisibility(), 0.33f, 1e-4);
  EXPECT_NEAR(sky.MoonVisibility(), 0.67f, 1e-4);
  sky.Update(Params(43200.0f, 11.0f));
  EXPECT_FLOAT_EQ(sky.SunVisibility(), 1.0f);
  EXPECT_FLOAT_EQ(sky.MoonVisibility(), 0.0f);
  // At noon (angle pi/2, engine time 0) the sun stands overhead.
  sky.Update(Params(43200.0f, 0.0f));
  CBRG_Vector3 p;
  TransformPoint(&p, sky.SunMatrix(), CBRG_Vector3{0.0f, 13000.0f, 0.0f});
  EXPECT_NEAR(p.y, 13000.0f, 1.0f);
}

struct DetailCase {
  const char* name;
  uint32_t lod;
  int32_t reflection;
  uint32_t items;    // dome, stars, sun flare, moon, sun at night
  uint32_t objects;  // the two sky layers
};

class SkyDetailTest : public SkyRenderTest, public testing::WithParamInterface<DetailCase> {};

TEST_P(SkyDetailTest, DrawsWhatTheDetailAndPassAllow) {
  ASSERT_EQ(sky.Load(Desc()), 0);
  // Three updates are needed to get sun and moon into one frame. At 3.0 the sun is fully in; 0.1
  // seconds into the night it has only fallen to about 0.67, while the moon has risen to about
  // 0.33.
  sky.Update(Params(0.0f, 1.0f));
  sky.Update(Params(43200.0f, 3.0f));  // sun up, stars gone
  sky.Update(Params(0.0f, 3.1f));      // stars back, sun still partly visible
  sky.m_Lod = GetParam().lod;
  auto counts = Submitted(GetParam().reflection);
  EXPECT_EQ(counts.first, GetParam().items);
  EXPECT_EQ(counts.second, GetParam().objects);
}

// Levels 0 and 1 draw the same. Level 2 loses one item and both sky layers, whereas the reflection
// pass loses one item but keeps the layers.
INSTANTIATE_TEST_SUITE_P(Table, SkyDetailTest,
                         testing::Values(DetailCase{"Full", 0, 0, 5, 2}, DetailCase{"Medium", 1, 0, 5, 2},
                                         DetailCase{"Lowest", 2, 0, 4 - 0, 0},
                                         DetailCase{"Reflection", 0, 1, 4, 2}),
                         [](const testing::TestParamInfo<DetailCase>& info) { return std::string(info.param.name); });

TEST_F(SkyRenderTest, FlashDrawsWithItsBrightnessThenFactorResets) {
  // Rewritten before Load so that the flash key is present when the texture names are read.
  dir.Write("Weather.ini", "[sky]\nring=ring.tga\nsunflare=flare.tga\nmoonflare=NONE\nflash=flare.tga\n");
  ASSERT_EQ(sky.Load(Desc()), 0);
  sky.Update(Params(43200.0f, 1.0f));
  auto before = Submitted();
  sky.StartFlash(0, {0.0f, 500.0f, 0.0f}, 1.0f);
  // 0.04 seconds after its start the flash is still in its first pulse, so it adds exactly one
  // item.
  sky.Update(Params(43200.0f, 1.04f));
  auto during = Submitted();
  EXPECT_EQ(during.first, before.first + 1);
  // The texture factor must be back to opaque white after Render, or later draws would inherit the
  // brightness of the flash.
  EXPECT_EQ(renderer.TextureFactor(), 0xFFFFFFFFu);
}

// The flash timing still runs, as state 1 shows, but with no texture the submitted counts stay the
// same.
TEST_F(SkyRenderTest, WithoutAFlashTextureAFlashDrawsNothing) {
  ASSERT_EQ(sky.Load(Desc()), 0);
  sky.Update(Params(43200.0f, 1.0f));
  auto before = Submitted();
  sky.StartFlash(0, {0.0f, 500.0f, 0.0f}, 1.0f);
  sky.Update(Params(43200.0f, 1.04f));
  EXPECT_EQ(sky.Flash(0).state, 1);
  EXPECT_EQ(Submitted(), before);
}

TEST_F(SkyRenderTest, FogSkirtAndFlareRingsOnlyWhileLoaded) {
  // Taken before Load and used as the base for all later checks, which therefore also require Load
  // and Update to submit nothing themselves.
  uint32_t items = renderer.Frame().itemCount;
  sky.RenderFog({});
  sky.RenderSunFlare({}, 0.0f);
  EXPECT_EQ(renderer.Frame().itemCount, items);
  ASSERT_EQ(sky.Load(Desc()), 0);
  sky.Update(Params(43200.0f, 1.0f));
  // One more second of engine time is enough to bring the sun to full visibility, whatever the
  // first update left.
  sky.Update(Params(43200.0f, 2.0f));
  sky.RenderFog({});
  EXPECT_EQ(renderer.Frame().itemCount, items + 1);
  // Adds two items on top of the single fog item, hence the total of three.
  sky.RenderSunFlare({}, 0.0f);
  EXPECT_EQ(renderer.Frame().itemCount, items + 3);
}

}  // namespace
