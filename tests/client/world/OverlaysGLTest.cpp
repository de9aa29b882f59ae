// The game's world overlays through the OpenGL device (headless llvmpipe), read back: floating
// combat numbers rise and fade over their entity in the colour of whom they concern, and the
// target arrows and health bar stand around the target's enlarged box (the bar only over a
// living character).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/game/Game.h"
#include "renderer/Renderer.h"
#include "tests/client/harness/GameInputDoubles.h"
#include "tests/client/harness/GameStepsDouble.h"
#include "tests/client/harness/Harness.h"
#include "tests/client/harness/PanelDoubles.h"
#include "tests/client/harness/PlayerSteps.h"
#include "tests/client/harness/ZoneMessages.h"
#include "tests/client/harness/ModelsDouble.h"
#include "tests/common/FontFileWriter.h"
#include "tests/common/ImageFileWriters.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/platform/gfx/GLTestScene.h"

using namespace platform::gfx;

namespace hx::test {
namespace {

constexpr uint32_t kOwn = 0x10000001, kNpc = 0x40000002;
constexpr D3DCOLOR kBlack = 0xff000000, kWhite = 0xffffffff, kGreen = 0xff00ff00;
constexpr int kWidth = 64, kHeight = 128;

class OverlaysGLTest : public RendererFixture {
 protected:
  void SetUp() override {
    CHXO_SamplePools::StartProcess();
    RendererConfig config = HeadlessGLConfig(1000, 3000);
    config.width = kWidth;
    config.height = kHeight;
    config.renderStages = 2;
    fileSystem.AddSearchDir(dir.Path().c_str());
    ASSERT_EQ(StartGL(config), platform::S_OK) << LogText();
    // Stage shader 6 (the combat texts') takes colour and alpha from the vertex; 7 modulates.
    std::string list;
    for (int i = 0; i < 8; ++i) {
      const std::string stage = i == 6   ? "colorop SELECTARG1 colorarg1 DIFFUSE alphaop SELECTARG1 alphaarg1 DIFFUSE"
                                : i == 7 ? "magfilter POINT minfilter POINT mipfilter NONE colorop MODULATE "
                                           "colorarg1 TEXTURE colorarg2 DIFFUSE"
                                         : "colorop SELECTARG1 colorarg1 DIFFUSE";
      list += dir.Write("s" + std::to_string(i) + ".shd", "name s" + std::to_string(i) + "\nstage ( " + stage + " )\n") +
              "\n";
    }
    ASSERT_EQ(renderer.LoadShaderInit(dir.Write("shader.shd", list).c_str()), platform::S_OK);
    dir.Write("TEXT.USH", "blend srcalpha invsrcalpha\r\nzenable false\r\ncull none\r\n");
    dir.Write("AlphaXZ.USH", "cull none");
    dir.Write("Alpha.USH", "cull none");
    dir.Write("iarial.fnt", WriteFnt(8, GridGlyphs(8, 6)));
    dir.Write("iarial.tga", WriteGridFontTexture(8));

    services = h.Services();
    game = std::make_unique<CHXO_Game>(&services, &steps);
    game->SetInputSeams(&w, &w);
    game->SetCharacterModels(&models);
    game->GameRenderer().SetRenderer(&renderer);
    ASSERT_EQ(game->GameRenderer().LoadFont(), platform::S_OK);
    EnterWorld(*game, kOwn);
    own = game->Data().FindCharacter(kOwn);
    npc = game->Data().AddCharacter(kNpc);
    npc->loadState = 2;
    npc->handle = models.NewHandle(kNpc, 3);
    w.backWidth = kWidth;
    w.backHeight = kHeight;
    // World x and y are pixels for the projection of points.
    w.projection.m[0][0] = 2.0f / kWidth;
    w.projection.m[1][1] = -2.0f / kHeight;
    w.projection.m[3][0] = -1.0f;
    w.projection.m[3][1] = 1.0f;
    h.Clock().Set(100000);
  }
  void TearDown() override {
    if (game) game->Data().ClearEntities(true);
    game.reset();
    CHXO_SamplePools::ExitProcess();
    RendererFixture::TearDown();
  }
  std::vector<D3DCOLOR> Frame(const std::function<void()>& draw) {
    renderer.BeginFrame(kBlack, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    draw();
    renderer.EndFrame(0.0f);
    return platform::gfx::test::Scene(renderer.GetDevice()).ReadBack();
  }
  static D3DCOLOR At(const std::vector<D3DCOLOR>& pixels, int x, int y) {
    return pixels[static_cast<size_t>(y) * kWidth + x] | 0xff000000;
  }
  // Lit pixels of the rows, and the brightest red and blue among them.
  struct Band {
    int lit = 0;
    int red = 0, green = 0, blue = 0;
  };
  static Band Rows(const std::vector<D3DCOLOR>& pixels, int y0, int y1) {
    Band b;
    for (int y = std::max(0, y0); y <= std::min(kHeight - 1, y1); ++y)
      for (int x = 0; x < kWidth; ++x) {
        const D3DCOLOR c = pixels[static_cast<size_t>(y) * kWidth + x];
        if ((c & 0x00ffffff) == 0) continue;
        ++b.lit;
        b.red = std::max(b.red, static_cast<int>((c >> 16) & 0xff));
        b.green = std::max(b.green, static_cast<int>((c >> 8) & 0xff));
        b.blue = std::max(b.blue, static_cast<int>(c & 0xff));
      }
    return b;
  }

  GameHarness h;
  RecordingSteps steps;
  RecordingInputWorld w;
  TestCharacterModels models;
  GameServices services;
  std::unique_ptr<CHXO_Game> game;
  CharacterRecord* own = nullptr;
  CharacterRecord* npc = nullptr;
};

// A wall between the eye and the character's chest hides its number; the ray runs from the eye
// (the view's origin here) towards the point 60 units above the feet, stopping short of it. With
// the wall gone the number shows again.
TEST_F(OverlaysGLTest, ACombatNumberWhosePointTheSceneHidesFromTheEyeIsNotDrawn) {
  w.entityPosition = CBRG_Vector3{32, 120, 0.5f};
  ASSERT_TRUE(game->FloatCombatNumber(kNpc, false, "-12", 0));
  w.rayDistance = 40.0f;
  std::vector<D3DCOLOR> pixels = Frame([&] { game->RenderCombatTexts(); });
  EXPECT_EQ(Rows(pixels, 0, kHeight - 1).lit, 0);
  EXPECT_TRUE(w.Has("CastRay " + std::to_string(static_cast<int>(std::hypot(32.0f, 180.0f, 0.5f) - 10.0f))));
  EXPECT_NEAR(w.rayOrigin.x, 0.0f, 1e-4f);
  EXPECT_NEAR(w.rayDirection.x * 180.0f - w.rayDirection.y * 32.0f, 0.0f, 1e-3f);
  EXPECT_GT(w.rayDirection.y, 0.9f);
  EXPECT_EQ(game->Data().CombatTexts().Count(), 1u);  // kept for when it shows again
  w.rayDistance = -1.0f;
  pixels = Frame([&] { game->RenderCombatTexts(); });
  EXPECT_GT(Rows(pixels, 70, 78).lit, 20);
}

TEST_F(OverlaysGLTest, CombatNumbersRiseFadeAndTakeTheColourOfWhomTheyConcern) {
  w.entityPosition = CBRG_Vector3{32, 120, 0.5f};  // the character stands at pixel (32, 120)
  ASSERT_TRUE(game->FloatCombatNumber(kNpc, false, "-5", 0));
  // Two glyphs of 6 pixels: centred by half their width.
  std::vector<D3DCOLOR> pixels = Frame([&] { game->RenderCombatTexts(); });
  // 50 pixels above the anchor, one cell high (the quad's lower edge row included).
  Band fresh = Rows(pixels, 70, 78);
  EXPECT_GT(fresh.lit, 20);
  EXPECT_GE(fresh.red, 0xf0);
  EXPECT_EQ(fresh.green, 0);
  EXPECT_EQ(fresh.blue, 0);
  EXPECT_EQ(Rows(pixels, 0, 69).lit + Rows(pixels, 79, kHeight - 1).lit, 0);
  EXPECT_EQ(At(pixels, 25, 73), kBlack);  // left of "-5" as centred at x 26..37
  EXPECT_EQ(At(pixels, 38, 73), kBlack);

  // Halfway through its life: 87 pixels above the anchor at half alpha.
  h.Clock().Advance(1000);
  pixels = Frame([&] { game->RenderCombatTexts(); });
  Band half = Rows(pixels, 33, 41);
  EXPECT_GT(half.lit, 20);
  EXPECT_NEAR(half.red, 0x80, 6);
  EXPECT_EQ(Rows(pixels, 42, kHeight - 1).lit + Rows(pixels, 0, 32).lit, 0);

  // Past its end the text is removed.
  h.Clock().Advance(1001);
  pixels = Frame([&] { game->RenderCombatTexts(); });
  EXPECT_EQ(Rows(pixels, 0, kHeight - 1).lit, 0);
  EXPECT_EQ(game->Data().CombatTexts().Count(), 0u);

  // A number about the own character floats over its model in blue; the lighter kind 3 paler.
  CBRG_Matrix pose;
  pose.SetTranslation(32, 120, 0.5f);
  models.SetTransform(models.Own(), pose);
  ASSERT_TRUE(game->FloatCombatNumber(kOwn, true, "-7", 0));
  pixels = Frame([&] { game->RenderCombatTexts(); });
  Band blue = Rows(pixels, 70, 78);
  EXPECT_GT(blue.lit, 20);
  EXPECT_EQ(blue.red, 0);
  EXPECT_NEAR(blue.green, 0x80, 2);
  EXPECT_GE(blue.blue, 0xf0);
  game->Data().RemoveCombatTextsOf(kOwn);
  ASSERT_TRUE(game->FloatCombatNumber(kNpc, false, "-9!", 3));
  pixels = Frame([&] { game->RenderCombatTexts(); });
  Band pale = Rows(pixels, 70, 78);
  EXPECT_GE(pale.red, 0xf0);
  EXPECT_NEAR(pale.green, 0x80, 2);
  EXPECT_NEAR(pale.blue, 0x80, 2);
}

TEST_F(OverlaysGLTest, TargetArrowsAndBarStandAroundTheEnlargedLoweredBoxAndTheBarOnlyOverTheLiving) {
  dir.Write("arrow.tga", SolidTga(4, kWhite));
  dir.Write("bar.tga", SolidTga(4, kGreen));
  ASSERT_EQ(renderer.SetProjection(1.57079633f, 0.1f, 1000.0f), platform::S_OK);
  renderer.SetViewMatrix(CBRG_Matrix());
  ASSERT_EQ(game->TargetMarker().Init(&renderer, "arrow.tga"), 1);
  ASSERT_EQ(game->HealthIndicator().Init(&renderer, "bar.tga"), 1);
  game->HealthIndicator().SetLayout(1, 50.0f, 0);
  // The configuration file's smallest box, read as the program starts.
  h.Folder().Write("HXConfig.ini", "[Interface]\r\nMinRecticleSize=12\r\n");
  game->Data().LoadConfig();
  ASSERT_FLOAT_EQ(game->Data().m_Config.minRecticleSize, 12.0f);
  w.entityPosition = CBRG_Vector3{0, 0, 50};
  w.bounds.centre = CBRG_Vector3{0, 2, 0};
  w.bounds.halfExtents = CBRG_Vector3{10, 20, 5};
  TargetById(*game, kNpc);
  ASSERT_EQ(game->Data().m_pTarget, npc);

  // What the overlays must show: half extents x 1.1 (11 and 5.5 raised to 12), the centre lowered
  // by a twentieth of the enlarged height.
  const float half[3] = {12, 20 * 1.1f, 12};
  CBRG_Matrix world;
  world.SetTranslation(0, 2.0f - 0.05f * 2.0f * half[1], 50);
  auto expected = [&](bool bar) {
    return Frame([&] {
      game->TargetMarker().Place(half, world);
      game->TargetMarker().Draw(renderer.ViewMatrix());
      if (bar) {
        game->HealthIndicator().Place(half, world);
        game->HealthIndicator().Draw(renderer.ViewMatrix());
      }
    });
  };
  const std::vector<D3DCOLOR> both = expected(true), arrowsOnly = expected(false);
  ASSERT_NE(both, arrowsOnly);
  EXPECT_GT(Rows(arrowsOnly, 0, kHeight - 1).lit, 40);

  EXPECT_EQ(Frame([&] { game->RenderTargetOverlays(); }), both);
  npc->pose = 1;  // dead: arrows only
  EXPECT_EQ(Frame([&] { game->RenderTargetOverlays(); }), arrowsOnly);
  npc->pose = 0;
  npc->flags = 1;  // flag bit 0: arrows only
  EXPECT_EQ(Frame([&] { game->RenderTargetOverlays(); }), arrowsOnly);
  TargetById(*game, 0);
  EXPECT_EQ(Rows(Frame([&] { game->RenderTargetOverlays(); }), 0, kHeight - 1).lit, 0);
}

// The target's health bar stands upright beside it over the box's full height; its picture's
// lower half is green and its upper half dark red, and the bar shows half the picture's height.
// The health the target's combat feedback and target data carry (in percent) sets the green share
// of the bar.
TEST_F(OverlaysGLTest, TheUprightBarsGreenShareFollowsTheHealthTheTargetsMessagesCarry) {
  constexpr D3DCOLOR kDarkRed = 0xff601818, kBarGreen = 0xff20c040;
  TgaRecord halves;
  halves.width = 4;
  halves.height = 8;
  halves.descriptor = 0x28;  // rows from the top
  for (int row = 0; row < 8; ++row)
    for (int x = 0; x < 4; ++x)
      for (int shift : {0, 8, 16, 24}) halves.pixels.push_back(static_cast<uint8_t>((row < 4 ? kDarkRed : kBarGreen) >> shift));
  dir.Write("halves.tga", WriteTga(halves));
  ASSERT_EQ(renderer.SetProjection(1.57079633f, 0.1f, 1000.0f), platform::S_OK);
  renderer.SetViewMatrix(CBRG_Matrix());
  ASSERT_EQ(game->HealthIndicator().Init(&renderer, "halves.tga"), 1);
  game->HealthIndicator().SetLayout(1, 50.0f, 3);
  w.entityPosition = CBRG_Vector3{-10, 0, 50};
  w.bounds.halfExtents = CBRG_Vector3{10, 20, 5};
  TargetById(*game, kNpc);
  ASSERT_EQ(game->Data().m_pTarget, npc);

  const struct {
    uint16_t message;
    uint8_t percent;
  } cases[] = {{0x5002, 100}, {0x5002, 75}, {0xD017, 50}, {0x5002, 25}, {0xD017, 90}};
  for (const auto& c : cases) {
    std::vector<uint8_t> payload = c.message == 0x5002 ? std::vector<uint8_t>(16, 0) : std::vector<uint8_t>(8, 0);
    platform::StoreU32LE(payload.data(), c.message == 0x5002 ? kOwn : kNpc);
    if (c.message == 0x5002) {
      platform::StoreU32LE(payload.data() + 4, kNpc);
      platform::StoreU32LE(payload.data() + 8, 20);
      payload[12] = c.percent;
    } else {
      payload[4] = c.percent;
    }
    DispatchWithGameProtocol(*game, c.message, payload);
    ASSERT_EQ(npc->healthPercent, c.percent);
    const std::vector<D3DCOLOR> pixels = Frame([&] { game->RenderTargetOverlays(); });
    int green = 0, red = 0;
    for (const D3DCOLOR p : pixels) {
      const int r = static_cast<int>(p >> 16 & 0xff), g = static_cast<int>(p >> 8 & 0xff);
      green += g > r + 0x40;
      red += r > g + 0x20;
    }
    ASSERT_GT(green + red, 40) << c.percent;
    EXPECT_NEAR(static_cast<double>(green) / (green + red), c.percent / 100.0, 0.06)
        << "message " << std::hex << c.message << std::dec << " with " << int{c.percent} << " %: " << green << " green, " << red << " red";
  }
}

// The pending operations draw the game's radar (set 0) and the map window (set 1), each with
// its map picture under its markers; any other set draws nothing.
TEST_F(OverlaysGLTest, DrawMarkersDrawsTheRadarAndTheMapWindowEachOverItsMapPicture) {
  constexpr D3DCOLOR kGrey = 0xff404040;
  dir.Write("map.tga", SolidTga(4, kGrey));
  dir.Write("blip.tga", SolidTga(4, kWhite));
  dir.Write("avatar.tga", SolidTga(4, kWhite));
  const float map[12] = {0, 0, 0, 0, 0, 1024, 1024, 0, 1024, 1024, 0, 0};
  // The radar in the top square, the map window in the bottom one; a green marker in each.
  int top = 0;
  for (CHXO_RadarMarkerSet* set : {&game->Radar(), &game->MapMarkers()}) {
    set->SetRenderer(&renderer);
    set->SetTextureNames("avatar.tga", "blip.tga");
    ASSERT_EQ(set->Init("map.tga", map, nullptr), 1);
    set->GetQuadCorners(0, top, 64, 64);
    set->SetScale(0.0625f, 1);
    set->SetCenter(512, 100, 512);
    const float at[3] = {528, 100, 512};
    ASSERT_EQ(set->SetMarker(1, at, 0x21), 1);
    top += 64;
  }
  CHXO_Game& ops = *game;
  // Pixels: a background corner and the marker, in the radar and in the map window.
  const struct {
    int32_t set;
    D3DCOLOR radarCorner, radarMarker, mapCorner, mapMarker;
  } cases[] = {
      {0, kGrey, kGreen, kBlack, kBlack},
      {1, kBlack, kBlack, kGrey, kGreen},
      {2, kBlack, kBlack, kBlack, kBlack},
      {-1, kBlack, kBlack, kBlack, kBlack},
  };
  for (const auto& c : cases) {
    const std::vector<D3DCOLOR> pixels = Frame([&] { ops.DrawMarkers(c.set); });
    EXPECT_EQ(At(pixels, 4, 4), c.radarCorner) << "set " << c.set;
    EXPECT_EQ(At(pixels, 32, 16), c.radarMarker) << "set " << c.set;
    EXPECT_EQ(At(pixels, 4, 68), c.mapCorner) << "set " << c.set;
    EXPECT_EQ(At(pixels, 32, 80), c.mapMarker) << "set " << c.set;
  }
}

}  // namespace
}  // namespace hx::test
