// The character-screen previews through the OpenGL device (headless llvmpipe): the demo
// character kit built from an appearance word by the engine's preview models, drawn by the
// front-end renderer on the selection screen and on a creation page, shows in the middle of
// the screen; a word the type lists cannot build leaves the screen empty; with back faces
// culled and lighting on, the kit shows lit to a camera in front of it only with its front side.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/frontend/FrontEnd.h"
#include "client/frontend/FrontEndAdapters.h"
#include "client/frontend/GameRenderer.h"
#include "client/frontend/Preview.h"
#include "engine/model/CharLODList.h"
#include "engine/model/Character.h"
#include "renderer/Renderer.h"
#include "tests/engine/model/CharacterTestSupport.h"
#include "tests/platform/gfx/GLTestScene.h"

using namespace platform;
using namespace platform::gfx;

namespace {

constexpr D3DCOLOR kBackground = 0xFF000000;

struct PreviewCase {
  const char* name;
  uint32_t appearance;  // type 0 of the kit's list: heads 0-1, bodies 0-1, no hair
  uint32_t weapons;
  bool shown;
};

class PreviewFrameFixture : public hx::test::CharacterFixture {
 protected:
  void SetUp() override {
    ASSERT_EQ(StartKitOnGL(), S_OK) << LogText();
    for (const auto& [name, bytes] : hx::data::MakeCharacterDataSet()) dir.Write(name, hx::test::AsString(bytes));
    for (int32_t layer = 0; layer < renderer.Queue().LayerCount(); ++layer) UnlitUnculled(layer);
    host.log = &engineLog;
    host.meshes = &meshes;
    host.effects = &effects;
    host.commands = &messages;
    characters.SetHost(&host);
    ASSERT_EQ(characters.LoadPCList("PCList.txt", &fileSystem), S_OK);
    ASSERT_EQ(characters.LoadItemLists("NPCItemL.txt", &fileSystem), S_OK);
  }
  // One selection frame: the camera three units from the kit along z (behind it by default),
  // level with its middle.
  // With `background` the selection screen has its background quad (drawing nothing here).
  std::vector<D3DCOLOR> Frame(IHXO_PreviewModel* preview, uint32_t screen, float eyeZ = -3.0f,
                              bool background = false) {
    const float eye[3] = {0.0f, 1.0f, eyeZ}, target[3] = {0.0f, 1.0f, 0.0f}, up[3] = {0.0f, 1.0f, 0.0f};
    CHXO_GameRenderer front;
    front.SetRenderer(&renderer);
    PreviewLookAt(eye, target, up, front.ViewMatrix());
    front.SetBackgroundDrawer([](bool) {});
    front.SetView([preview, screen, background] {
      FrontEndFrameView view;
      view.screen = screen;
      view.charBackground = background;
      if (screen == SCREEN_CHAR_SELECT) {
        view.selectionPreview = preview;
      } else {
        view.creationRecord = true;
        view.creationPreview = preview;
      }
      return view;
    });
    front.RequestRedraw();
    EXPECT_TRUE(front.RenderFrame());
    gfx::test::Scene scene(renderer.GetDevice());
    return scene.ReadBack();
  }
  static D3DCOLOR At(const std::vector<D3DCOLOR>& pixels, int x, int y) {
    return pixels[static_cast<size_t>(y) * 64 + static_cast<size_t>(x)] | 0xFF000000;
  }
  void TearDown() override {
    characters.SetHost(nullptr);
    CharacterFixture::TearDown();
  }
  hx::test::CharacterManagerHost host;
  CBRG_Character characters;
};

class PreviewGLTest : public PreviewFrameFixture, public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(PreviewGLTest, ThePreviewShowsInTheMiddleOnlyWhenTheWordBuilds) {
  const PreviewCase& c = GetParam();
  CHXO_EnginePreviewModels previews(characters);
  std::unique_ptr<IHXO_PreviewModel> preview = BuildPreviewModel(previews, c.appearance);
  ASSERT_EQ(preview != nullptr, c.shown);
  if (preview) {
    preview->SetMode(0, -1.0f);
    AttachPreviewItem(previews, *preview, 0, c.weapons & 0xFFFF, 9);
    preview->PlayAction(0, 0.0f);
  }
  // The selection screen and a creation page with the preview shown.
  for (uint32_t screen : {static_cast<uint32_t>(SCREEN_CHAR_SELECT), static_cast<uint32_t>(SCREEN_CHAR_CREATE_1)}) {
    const std::vector<D3DCOLOR> pixels = Frame(preview.get(), screen);
    ASSERT_EQ(pixels.size(), 64u * 64u);
    // The body stands from y 0 to 2 around the camera's line of sight: the middle pixel.
    const D3DCOLOR middle = At(pixels, 32, 32);
    if (c.shown)
      EXPECT_GT(gfx::test::ColorDistance(middle, kBackground), 64) << std::hex << screen << " " << gfx::test::ColorText(middle);
    else
      EXPECT_LE(gfx::test::ColorDistance(middle, kBackground), 4) << std::hex << screen << " " << gfx::test::ColorText(middle);
    // The corners stay background either way.
    for (const auto& [x, y] : {std::pair{2, 2}, std::pair{61, 2}, std::pair{2, 61}, std::pair{61, 61}})
      EXPECT_LE(gfx::test::ColorDistance(At(pixels, x, y), kBackground), 4) << std::hex << screen << " " << x << "," << y;
  }
}

constexpr uint32_t Word(uint32_t head, uint32_t body, uint32_t hair = 0) { return head << 4 | body << 14 | hair << 27; }

const PreviewCase kCases[] = {
    {"FirstLooks", Word(0, 0), 0, true},
    {"SecondHeadAndBody", Word(1, 1), 0, true},
    {"WithTheWeaponItem", Word(0, 0), 1, true},
    {"HairPastTheListStillShows", Word(0, 0, 5), 0, true},
    {"HeadPastTheList", Word(2, 0), 0, false},
    {"BodyPastTheList", Word(0, 2), 0, false},
    {"TypeWithoutLists", Word(0, 0) | 3, 0, false},
};
INSTANTIATE_TEST_SUITE_P(Words, PreviewGLTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PreviewCase>& info) { return info.param.name; });

// The character screens' cameras stand in front of the character (+z, the side the menu light
// falls on); the layers as the engine sets them: lighting on, back faces culled, and layer 0
// switching all eight lights off.
struct FacingCase {
  const char* name;
  bool twoSided;  // the kit's quads have their twins facing +z
  uint32_t screen;
  bool background;  // the selection's background quad: the characters go to layer 1, light 1
  bool shown;
};

class PreviewFacingGLTest : public PreviewFrameFixture, public ::testing::WithParamInterface<FacingCase> {};

TEST_P(PreviewFacingGLTest, TheCharacterShowsLitByTheMenuLightFromInFrontOnlyWithAFrontSide) {
  const FacingCase& c = GetParam();
  for (const auto& [name, bytes] : hx::data::MakeCharacterDataSet(1.0f, "", "", c.twoSided))
    dir.Write(name, hx::test::AsString(bytes));
  for (int32_t layer = 0; layer < renderer.Queue().LayerCount(); ++layer) {
    LayerRenderStates& states = *renderer.Queue().LayerStates(layer);
    states.lightingMode = 1;
    states.cullMode = D3DCULL_CCW;
  }
  LayerRenderStates& first = *renderer.Queue().LayerStates(0);
  for (int32_t& mode : first.lightModes) mode = 2;
  first.ambientMode = 1;
  first.ambient = 0xFF000000;
  const LayerRenderStates before = *renderer.Queue().LayerStates(1);

  CHXO_EnginePreviewModels previews(characters);
  std::unique_ptr<IHXO_PreviewModel> preview = BuildPreviewModel(previews, Word(0, 0));
  ASSERT_NE(preview, nullptr);
  preview->PlayAction(0, 0.0f);
  const std::vector<D3DCOLOR> pixels = Frame(preview.get(), c.screen, 3.0f, c.background);
  ASSERT_EQ(pixels.size(), 64u * 64u);
  const D3DCOLOR middle = At(pixels, 32, 32);
  const uint32_t red = middle >> 16 & 0xFF, green = middle >> 8 & 0xFF;
  if (c.shown) {
    // The red body, lit.
    EXPECT_GT(red, 96u) << gfx::test::ColorText(middle);
    EXPECT_GT(red, green + 64) << gfx::test::ColorText(middle);
  } else {
    EXPECT_LE(gfx::test::ColorDistance(middle, kBackground), 4) << gfx::test::ColorText(middle);
  }
  // The layers' light blocks are as before the frame.
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(first.lightModes[i], 2) << i;
    EXPECT_EQ(renderer.Queue().LayerStates(1)->lightModes[i], before.lightModes[i]) << i;
  }
}

const FacingCase kFacingCases[] = {
    {"SelectionWithBackground", true, SCREEN_CHAR_SELECT, true, true},
    {"SelectionWithoutBackground", true, SCREEN_CHAR_SELECT, false, true},
    {"CreationPage", true, SCREEN_CHAR_CREATE_1, false, true},
    {"OneSidedKitIsCulled", false, SCREEN_CHAR_SELECT, true, false},
};
INSTANTIATE_TEST_SUITE_P(Cameras, PreviewFacingGLTest, ::testing::ValuesIn(kFacingCases),
                         [](const ::testing::TestParamInfo<FacingCase>& info) { return info.param.name; });

}  // namespace
