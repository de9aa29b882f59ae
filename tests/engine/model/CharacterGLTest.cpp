// Characters on the OpenGL device (headless llvmpipe): a kit character fading at half alpha
// blends with the background, the trail leaves ghost copies behind a moving character, and an
// attached mesh shows at its attachment point.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/model/CharBase.h"
#include "engine/model/CharLODList.h"
#include "engine/model/ControlledCharacter.h"
#include "engine/model/PCModel.h"
#include "engine/world/WorldHost.h"
#include "platform/gfx/GLDevice.h"
#include "renderer/Renderer.h"
#include "tests/engine/model/CharacterTestSupport.h"
#include "tests/platform/gfx/GLTestScene.h"

using namespace platform;
using namespace platform::gfx;

namespace {

using hx::data::CharacterKit;

constexpr D3DCOLOR kBackground = 0xFF000000;
constexpr D3DCOLOR kRed = 0xFFFF0000;
constexpr D3DCOLOR kCyan = 0xFF00FFFF;

class CharacterGLTest : public hx::test::CharacterFixture {
 protected:
  void SetUp() override {
    ASSERT_EQ(StartKitOnGL(), S_OK) << LogText();
    renderer.SetViewMatrix(CBRG_Matrix());
    LayerRenderStates& states = *renderer.Queue().LayerStates(0);
    states.lightingMode = 2;
    states.cullModeMode = 1;
    states.cullMode = D3DCULL_NONE;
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

class ListHost : public IBRG_WorldHost {
 public:
  float WorldTime() override { return time; }
  float WorldFrameStep() override { return 0.0f; }
  float WorldTimeOfDay() override { return 0.0f; }
  float WorldViewDistance() override { return 16000.0f; }
  float WorldBillboardDistance() override { return 3500.0f; }
  int32_t WorldContinueOnError() override { return 0; }
  float WorldSunRotation() override { return 0.0f; }
  void WorldLoadingProgress(const char*, int32_t, int32_t, float) override {}
  CBRG_Log* WorldLog() override { return nullptr; }
  CBRG_Renderer* WorldRenderer() override { return nullptr; }
  CBRG_Sky* WorldSky() override { return nullptr; }
  CBRG_FogManager* WorldFog() override { return nullptr; }
  IBRG_WorldSound* WorldSound() override { return nullptr; }
  CBRG_TimeOfDayKeys* WorldDayTrack(int) override { return nullptr; }
  float time = 0.0f;
};

// The own character and two NPCs through the visible-character list: the far one (5925)
// half faded; the own character counts as nearest. A PC with body, head and hair.
TEST_F(CharacterGLTest, TheVisibleListDrawsThreeCharactersWithTheFarOneHalfFaded) {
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
  ListHost host;
  list.Add(&far, 5925.0f);
  list.Add(&character, 300.0f);
  list.Add(&own, 7000.0f);
  renderer.BeginFrame(kBackground, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
  list.Render(&host, 1);
  renderer.EndFrame(0.0f);
  EXPECT_EQ(list.m_Drawn, 3u);
  EXPECT_EQ(list.EntryAt(0).character, &own);
  gfx::test::Scene scene(renderer.GetDevice());
  const std::vector<D3DCOLOR> pixels = scene.ReadBack();
  ExpectNear(At(pixels, 0.0f, 0.0f), kRed);          // the near NPC
  ExpectNear(At(pixels, 1.8f, -1.0f), 0xFF800000);   // the far one, half faded
  ExpectNear(At(pixels, -1.8f, -1.0f), kRed);        // the own character's body
  ExpectNear(At(pixels, -1.8f, 0.25f), 0xFFFFFF00);  // its head (red with green)
  ExpectNear(At(pixels, -1.8f, 0.6f), 0xFFFFFF00);   // its hair
  ExpectNear(At(pixels, -1.8f, 0.9f), kBackground);
}

}  // namespace
