// Characters on the OpenGL device (headless llvmpipe): a kit character fading at half alpha
// blends with the background, the trail leaves ghost copies behind a moving character, an
// attached mesh shows at its attachment point, a character shows its back to a camera
// behind it and its front to one it faces, and a demo type's body has bulk seen from the side.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/model/CharBase.h"
#include "engine/model/CharLODList.h"
#include "engine/model/ControlledCharacter.h"
#include "engine/model/PCModel.h"
#include "platform/gfx/GLDevice.h"
#include "renderer/Renderer.h"
#include "tests/common/ImageFileWriters.h"
#include "tests/engine/model/CharacterTestSupport.h"
#include "tests/engine/world/LandscapeTestSupport.h"
#include "tests/platform/gfx/GLTestScene.h"
#include "tools/hxdemo/Characters.h"

using namespace platform;
using namespace platform::gfx;

namespace {

using hx::data::CharacterKit;

constexpr float kQuarterTurn = 1.57079633f;
constexpr D3DCOLOR kBackground = 0xFF000000;
constexpr D3DCOLOR kRed = 0xFFFF0000;
constexpr D3DCOLOR kCyan = 0xFF00FFFF;
constexpr D3DCOLOR kGreen = 0xFF00FF00;

class CharacterGLTest : public hx::test::CharacterFixture {
 protected:
  void SetUp() override {
    RendererConfig config = HeadlessGLConfig(1000, 3000);
    config.renderStages = stages;
    ASSERT_EQ(StartGL(config), S_OK) << LogText();
    PrepareFiles(kit);
    ASSERT_EQ(renderer.SetProjection(kQuarterTurn, 0.1f, 100.0f), S_OK);
    renderer.SetViewMatrix(CBRG_Matrix());
    // Six stage shaders taking the vertex colour (the trail draws with the sixth), then ones
    // taking the first texture (the terrain's tiles).
    std::string list;
    for (int i = 0; i < 18; ++i) {
      const std::string name = "stage" + std::to_string(i) + ".shd";
      const char* stage = i < 6 ? "stage ( colorop SELECTARG1 colorarg1 DIFFUSE alphaop SELECTARG1 alphaarg1 DIFFUSE )\n"
                                : "stage ( magfilter POINT minfilter POINT mipfilter NONE colorop SELECTARG1 colorarg1 "
                                  "TEXTURE )\n";
      list += dir.Write(name, "name s" + std::to_string(i) + "\n" + stage) + "\n";
    }
    ASSERT_EQ(renderer.LoadShaderInit(dir.Write("shader.shd", list).c_str()), S_OK) << LogText();
    UnlitUnculled();
    Load(character);
    Place(0.0f);
  }
  // Stands the character at x on the ground line y = -1, three units in front of the camera.
  void Place(float x) {
    CBRG_Matrix placed;
    placed.SetTranslation(x, -1.0f, 3.0f);
    character.SetTransform(placed);
  }
  std::vector<D3DCOLOR> Frame(float time) {
    effects.time = time;
    character.Update(time, 0);
    renderer.BeginFrame(kBackground, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    character.Render(0);
    renderer.EndFrame(time);
    gfx::test::Scene scene(renderer.GetDevice());
    return scene.ReadBack();
  }
  // The pixel of a point at depth 3 (one unit is 32 / 3 pixels).
  static D3DCOLOR At(const std::vector<D3DCOLOR>& pixels, float x, float y) {
    const int px = 32 + static_cast<int>(x * 32.0f / 3.0f);
    const int py = 32 - static_cast<int>(y * 32.0f / 3.0f);
    return pixels[static_cast<size_t>(py) * 64 + static_cast<size_t>(px)] | 0xFF000000;
  }
  void ExpectNear(D3DCOLOR actual, D3DCOLOR expected, int tolerance = 4) {
    EXPECT_LE(gfx::test::ColorDistance(actual, expected), tolerance) << gfx::test::ColorText(actual);
  }
  CBRG_CharBase character;
  int32_t stages = 2;  // render layers
  hx::data::CharacterKit kit = hx::data::MakeCharacterKit();
};

TEST_F(CharacterGLTest, AFadingCharacterBlendsHalfWithTheBackground) {
  std::vector<D3DCOLOR> pixels = Frame(0.0f);
  ASSERT_EQ(pixels.size(), 64u * 64u);
  ExpectNear(At(pixels, 0.0f, 0.0f), kRed);
  ExpectNear(At(pixels, 1.2f, 0.0f), kBackground);
  character.m_Alpha = 0.5f;
  pixels = Frame(0.1f);
  ExpectNear(At(pixels, 0.0f, 0.0f), 0xFF800000);
}

TEST_F(CharacterGLTest, TheTrailLeavesGhostsBehindAMovingCharacter) {
  character.SetMotionBlur(1);
  Place(-1.5f);
  Frame(1.0f);  // snapshot at -1.5
  Place(0.0f);
  Frame(1.1f);  // ghost at -1.5, snapshot at 0
  Place(1.5f);
  const std::vector<D3DCOLOR> pixels = Frame(1.2f);
  ExpectNear(At(pixels, 1.5f, 0.0f), kRed);
  ExpectNear(At(pixels, 0.0f, 0.0f), 0xFFCC0000, 6);   // the newest ghost at alpha 204
  ExpectNear(At(pixels, -1.5f, 0.0f), 0xFF990000, 6);  // the older one at alpha 153
  ExpectNear(At(pixels, -2.6f, 0.0f), kBackground);
}

TEST_F(CharacterGLTest, AnAttachedMeshShowsAtItsAttachmentPoint) {
  const CBRG_Vector3 zero{0.0f, 0.0f, 0.0f};
  ASSERT_EQ(character.AttachMesh(CharacterKit::kWeapon, 0, 1, 1.0f, zero, zero, nullptr), S_OK);
  // The hand is at (0.5, 1) of the body, (0.5, 0) on screen; the blade rises 0.5 from it.
  const std::vector<D3DCOLOR> pixels = Frame(0.0f);
  ExpectNear(At(pixels, 0.65f, 0.25f), kCyan);
  ExpectNear(At(pixels, 0.65f, 0.7f), kBackground);
  ExpectNear(At(pixels, 0.0f, 0.25f), kRed);
}

// A flat green landscape 2.2 units below the camera, its near blocks streamed in.
class CharacterOnLandGLTest : public CharacterGLTest {
 protected:
  void SetUp() override {
    stages = 6;  // the terrain's level 1 and the objects' level 2 among them
    CharacterGLTest::SetUp();
    hx::data::TerrainHeights flat;
    flat.base = -2.2f;
    ASSERT_EQ(land.Load(dir, renderer, flat, 0, 0xFF, 0), S_OK) << LogText();
    for (int layer = 0; layer < renderer.Queue().LayerCount(); ++layer) {
      LayerRenderStates& states = *renderer.Queue().LayerStates(layer);
      states.cullModeMode = 1;
      states.cullMode = D3DCULL_NONE;
    }
  }
  void TearDown() override {
    land.Release();
    CharacterGLTest::TearDown();
  }
  // Culls and draws the landscape into the frame begun (camera at the origin looking along +z).
  void DrawLand() {
    const CBRG_Matrix view;
    CBRG_Matrix projection;
    MatrixPerspectiveFov(&projection, kQuarterTurn, 1.0f, 0.1f, 100.0f);
    CBRG_Frustum frustum(90.0f, 0.1f, 100.0f);
    frustum.Extract(view, projection);
    land.scene.Cull(view, frustum, 0, nullptr);
    land.scene.Render();
  }
  // The scene's render states would light and fog the plain colours.
  void Unlit() {
    for (int layer = 0; layer < renderer.Queue().LayerCount(); ++layer) {
      LayerRenderStates& states = *renderer.Queue().LayerStates(layer);
      states.lightingMode = 2;
      states.fogMode = 2;
    }
  }
  hx::test::TileLand land;
};

// The own character and two NPCs standing on a landscape, through the visible-character list:
// the far one (5925) half faded over the ground; the own character counts as nearest. A PC
// with body, head and hair.
TEST_F(CharacterOnLandGLTest, TheVisibleListDrawsThreeCharactersOnTheGroundWithTheFarOneHalfFaded) {
  CBRG_ControlledCharacter own;
  own.SetManagers(&meshes, &effects, &messages);
  ASSERT_EQ(own.LoadModel(CharacterKit::kModel), S_OK);
  ASSERT_EQ(own.LoadHairModel(CharacterKit::kHair), S_OK);
  ASSERT_EQ(own.LoadHeadModel(CharacterKit::kHead), S_OK);
  ASSERT_EQ(own.LoadAnimation(CharacterKit::kSkeleton), S_OK);
  ASSERT_EQ(own.LoadActionAndAnimList(CharacterKit::kActionList, CharacterKit::kAnimList), S_OK);
  own.ResetState();
  CBRG_CharBase far;
  Load(far);
  CBRG_Matrix at;
  at.SetTranslation(-1.8f, -2.0f, 3.0f);
  own.SetTransform(at);
  at.SetTranslation(1.8f, -2.0f, 3.0f);
  far.SetTransform(at);
  Place(0.0f);
  CBRG_CharLODList list;
  list.Add(&far, 5925.0f);
  list.Add(&character, 300.0f);
  list.Add(&own, 7000.0f);
  renderer.BeginFrame(kBackground, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
  DrawLand();
  renderer.Queue().SetCurrentLayer(2);  // the scene's object level
  list.Render(&land.host, 1);
  Unlit();
  renderer.EndFrame(0.0f);
  EXPECT_GT(land.scene.m_Counts.terrain, 0u);
  EXPECT_EQ(list.m_Drawn, 3u);
  EXPECT_EQ(list.EntryAt(0).character, &own);
  gfx::test::Scene scene(renderer.GetDevice());
  const std::vector<D3DCOLOR> pixels = scene.ReadBack();
  ExpectNear(At(pixels, 0.0f, 0.0f), kRed);          // the near NPC
  ExpectNear(At(pixels, 1.8f, -1.0f), 0xFF808000);   // the far one, half faded over the ground
  ExpectNear(At(pixels, -1.8f, -1.0f), kRed);        // the own character's body
  ExpectNear(At(pixels, -1.8f, 0.25f), 0xFFFFFF00);  // its head (red with green)
  ExpectNear(At(pixels, -1.8f, 0.6f), 0xFFFFFF00);   // its hair
  ExpectNear(At(pixels, -1.8f, 0.9f), kBackground);
  ExpectNear(At(pixels, 0.0f, -2.5f), kGreen);       // the ground between them
  ExpectNear(At(pixels, -0.9f, 0.9f), kBackground);  // above the horizon nothing is drawn
}

// The two-sided kit with a picture whose left half (the front) is red and right half (the back)
// blue, three units ahead of the camera with back faces culled as the world draws them.
struct FacingCase {
  const char* name;
  float facing;  // the character's turn about the vertical axis
  D3DCOLOR seen;
};

// A character with textures point-sampled, unlit, back faces culled as the world draws them.
class CulledCharacterGLTest : public hx::test::CharacterFixture {
 protected:
  void Start(const CharacterKit& kit) {
    RendererConfig config = HeadlessGLConfig(1000, 3000);
    config.renderStages = 2;
    ASSERT_EQ(StartGL(config), S_OK) << LogText();
    PrepareFiles(kit);
    ASSERT_EQ(renderer.SetProjection(kQuarterTurn, 0.1f, 100.0f), S_OK);
    renderer.SetViewMatrix(CBRG_Matrix());
    std::string list;
    for (int i = 0; i < 2; ++i)
      list += dir.Write("t" + std::to_string(i) + ".shd",
                        "name t" + std::to_string(i) +
                            "\nstage ( magfilter POINT minfilter POINT mipfilter NONE colorop SELECTARG1 colorarg1 TEXTURE )\n") +
              "\n";
    ASSERT_EQ(renderer.LoadShaderInit(dir.Write("shader.shd", list).c_str()), S_OK) << LogText();
    UnlitUnculled();
    renderer.Queue().LayerStates(0)->cullMode = D3DCULL_CCW;
  }
  // The character turned `facing` about the vertical axis, standing at (0, -1, 3), at `time`.
  std::vector<D3DCOLOR> Shot(float facing, float time) {
    CBRG_Matrix placed;
    placed.SetRotationY(facing);
    placed.SetRow(3, CBRG_Vector3{0.0f, -1.0f, 3.0f});
    character.SetTransform(placed);
    effects.time = time;
    character.Update(time, 0);
    renderer.BeginFrame(kBackground, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    character.Render(0);
    renderer.EndFrame(time);
    return gfx::test::Scene(renderer.GetDevice()).ReadBack();
  }
  CBRG_CharBase character;
};

class KitFacingGLTest : public CulledCharacterGLTest, public ::testing::WithParamInterface<FacingCase> {
 protected:
  void SetUp() override {
    Start(hx::data::MakeCharacterKit(0xFFFFFFFF, "halves.tga", 1.0f, "", true));
    dir.Write("halves.tga", hx::test::WriteTgaRow({kRed, 0xFF0000FF}));
    Load(character);
  }
};

TEST_P(KitFacingGLTest, TheCameraSeesTheSideTheCharacterTurnsToIt) {
  const std::vector<D3DCOLOR> pixels = Shot(GetParam().facing, 0.0f);
  ASSERT_EQ(pixels.size(), 64u * 64u);
  // The middle of the body, a quarter of its width to either side.
  for (const int x : {28, 36}) {
    const D3DCOLOR got = pixels[32 * 64 + static_cast<size_t>(x)] | 0xFF000000;
    EXPECT_LE(gfx::test::ColorDistance(got, GetParam().seen), 4) << x << ": " << gfx::test::ColorText(got);
  }
}

// Facing +z (away from the camera): its back; turned half round: its front.
INSTANTIATE_TEST_SUITE_P(Sides, KitFacingGLTest,
                         ::testing::Values(FacingCase{"WalkingAwayShowsTheBack", 0.0f, 0xFF0000FF},
                                           FacingCase{"FacingTheCameraShowsTheFront", 3.14159265f, kRed},
                                           FacingCase{"ALittleTurnedAwayStillTheBack", 0.5f, 0xFF0000FF}),
                         [](const auto& info) { return std::string(info.param.name); });

// The kit with its rest modes, standing three units ahead of the camera, in each of its modes:
// both stance modes stand 2 high; the seated mode (the second to last) lowers the body by 0.8;
// the dead mode (the last) lays it on its side across its spot, 0.2 to 1.2 above the ground.
struct RestModeCase {
  const char* name;
  int32_t fromEnd;         // the mode, counted back from the mode count; 4 and 3 are the stance modes
  bool upperBody, lowerBody;  // the body seen at y 0.5 and at y -0.5 above and below its middle
  bool across;             // the body seen at x -0.8 and 0.8 on the row y -0.5, past a standing body's sides
};

class RestModesGLTest : public CharacterGLTest, public ::testing::WithParamInterface<RestModeCase> {
 protected:
  RestModesGLTest() { kit = hx::data::MakeCharacterKit(kRed, "", 1.0f, "", false, "", true); }
};

TEST_P(RestModesGLTest, TheModeShowsItsPoseOfTheBody) {
  ASSERT_EQ(character.m_ModeCount, 4);
  character.SetMode(character.m_ModeCount - GetParam().fromEnd, 0.0f);
  ASSERT_EQ(character.m_CurrentMode, 4 - GetParam().fromEnd);
  const std::vector<D3DCOLOR> pixels = Frame(0.5f);
  const auto red = [](D3DCOLOR c) { return gfx::test::ColorDistance(c, kRed) <= 4; };
  EXPECT_EQ(red(At(pixels, 0.0f, 0.5f)), GetParam().upperBody) << gfx::test::ColorText(At(pixels, 0.0f, 0.5f));
  EXPECT_EQ(red(At(pixels, 0.0f, -0.5f)), GetParam().lowerBody) << gfx::test::ColorText(At(pixels, 0.0f, -0.5f));
  for (const float x : {-0.8f, 0.8f})
    EXPECT_EQ(red(At(pixels, x, -0.5f)), GetParam().across) << x << ": " << gfx::test::ColorText(At(pixels, x, -0.5f));
}

INSTANTIATE_TEST_SUITE_P(Modes, RestModesGLTest,
                         ::testing::Values(RestModeCase{"StanceStandsUpright", 4, true, true, false},
                                           RestModeCase{"FightingStanceStandsUpright", 3, true, true, false},
                                           RestModeCase{"SeatedLowersTheBody", 2, false, true, false},
                                           RestModeCase{"DeadLiesOnItsSideAcrossItsSpot", 1, false, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A type of the demo's generator (bare, scale 1: one unit wide, two high), turned side on three
// units ahead of the camera with back faces culled as the world draws them, standing or lying
// dead; on the row through its middle the body covers a run of pixels as wide as its depth (half
// a unit: about five pixels at that distance, eight at the near end of a body lying along the
// view); a flat figure would leave one pixel or none.
struct SideCase {
  const char* name;
  int32_t fromEnd;  // the mode, counted back from the mode count: 4 the stance, 1 dead
  int row;          // the pixel row through the body's middle
  int minWidth;
};

void PrintTo(const SideCase& c, std::ostream* os) { *os << c.name; }

class DemoTypeSideGLTest : public CulledCharacterGLTest, public ::testing::WithParamInterface<SideCase> {
 protected:
  void SetUp() override {
    Start(hx::data::MakeCharacterKit(0xFFFFFFFF, "", 1.0f, "", false, "", true));  // its action and anim lists
    std::map<std::string, std::string> files{{"NPCList.txt", ""}, {"NPCItemL.txt", ""}};
    std::string error;
    ASSERT_TRUE(hx::demo::BuildNpcTypes("type 0 colour 0xFF2A3AA0 scale 1\n", &files, &error)) << error;
    for (const auto& [name, bytes] : files) dir.Write(name, bytes);
    character.SetManagers(&meshes, &effects, &messages);
    ASSERT_EQ(character.LoadModel("npc0_body.brm"), S_OK);
    ASSERT_EQ(character.LoadAnimation("npc0_body.bra"), S_OK);
    ASSERT_EQ(character.LoadActionAndAnimList(CharacterKit::kActionList, CharacterKit::kAnimList), S_OK);
    ASSERT_EQ(character.LoadSetup("npc0_body.bxd"), S_OK);
    character.ResetState();
  }
};

TEST_P(DemoTypeSideGLTest, SeenFromTheSideTheBodyCoversAWidthOfPixels) {
  ASSERT_EQ(character.m_ModeCount, 4);
  character.SetMode(character.m_ModeCount - GetParam().fromEnd, 0.0f);
  const std::vector<D3DCOLOR> pixels = Shot(kQuarterTurn, 0.5f);
  ASSERT_EQ(pixels.size(), 64u * 64u);
  int widest = 0, run = 0;
  for (size_t x = 0; x < 64; ++x) {
    const bool body = gfx::test::ColorDistance(pixels[static_cast<size_t>(GetParam().row) * 64 + x] | 0xFF000000, kBackground) > 16;
    run = body ? run + 1 : 0;
    widest = std::max(widest, run);
  }
  EXPECT_GE(widest, GetParam().minWidth);
  EXPECT_LE(widest, 12);  // not its front: that is a unit wide
}

INSTANTIATE_TEST_SUITE_P(Poses, DemoTypeSideGLTest,
                         ::testing::Values(SideCase{"StandingSideOn", 4, 32, 4}, SideCase{"LyingDeadEdgeOn", 1, 37, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
