// The front-end renderer on a recording device: the frame cap and redraw requests, lost and
// not-reset devices, the menu light, the layer table, and the console on the game's menu frame.
#include <gtest/gtest.h>

#include "client/frontend/FrontEnd.h"
#include "client/frontend/GameRenderer.h"
#include "tests/client/harness/FrontEndDoubles.h"
#include "tests/client/harness/GameInputDoubles.h"
#include "tests/client/harness/StartupFiles.h"
#include "tests/common/FontFileWriter.h"
#include <algorithm>

#include "tests/renderer/RendererTestSupport.h"

namespace {

namespace gfx = platform::gfx;

// The device hooks and the background drawer write a word into events instead of doing work, so a
// test can check both that they ran and in which order.
class GameRendererTest : public hx::test::RendererFixture {
 protected:
  void SetUp() override {
    ASSERT_EQ(Start(WindowedConfig()), platform::S_OK);
    front.SetRenderer(&renderer);
    front.SetDeviceHooks([this] { events.push_back("lost"); }, [this] { events.push_back("reset"); });
    front.SetView([this] { return view; });
    front.SetBackgroundDrawer([this](bool creation) { events.push_back(creation ? "creation quad" : "selection quad"); });
    // Starting well above 0 lets the first frame through the cap and keeps a drawn frame's time
    // apart from the 0 of a renderer that has drawn nothing.
    clock.Set(10000);
  }

  hx::test::TestClock clock;
  CHXO_GameRenderer front;
  FrontEndFrameView view;
  std::vector<std::string> events;
};

// A frame passes the cap only when more than 20 ms have gone by since the last drawn one: 20 is
// refused and 21 accepted. With the clock starting at 10000, frames are drawn at 10000, at 10020
// by request and at 10041, which gives the three presents and the last frame time.
TEST_F(GameRendererTest, CallsTenMillisecondsApartDrawOnceUnlessARedrawIsAsked) {
  const auto presents = Device()->PresentCount();
  EXPECT_TRUE(front.RenderFrame());
  clock.Advance(10);
  EXPECT_FALSE(front.RenderFrame());
  clock.Advance(10);
  EXPECT_FALSE(front.RenderFrame());  // 20 ms: still too soon
  front.RequestRedraw();
  EXPECT_TRUE(front.RenderFrame());
  EXPECT_FALSE(front.RenderFrame());  // the request was used up
  clock.Advance(21);
  EXPECT_TRUE(front.RenderFrame());
  EXPECT_EQ(Device()->PresentCount(), presents + 3);
  EXPECT_EQ(front.LastFrameTime(), clock.Now());
}

TEST_F(GameRendererTest, ALostDeviceDrawsNothingAndANotResetDeviceIsResetBetweenFrames) {
  Device()->SetLost(gfx::RecordingDevice::LostState::Lost);
  const auto presents = Device()->PresentCount();
  EXPECT_FALSE(front.RenderFrame());
  EXPECT_EQ(front.LastFrameTime(), 0u);
  EXPECT_TRUE(events.empty());
  Device()->SetLost(gfx::RecordingDevice::LostState::NotReset);
  // The call that finds the device ready for a reset is spent on the reset: the hooks run in the
  // order lost, reset, nothing is presented and the result is false. The next call draws although
  // the clock has not moved.
  EXPECT_FALSE(front.RenderFrame());
  EXPECT_EQ(events, (std::vector<std::string>{"lost", "reset"}));
  EXPECT_EQ(Device()->PresentCount(), presents);
  EXPECT_TRUE(front.RenderFrame());
}

TEST_F(GameRendererTest, SelectionWithoutBackgroundLightsWithLightZeroAndDrawsThePreviewInLayerZero) {
  hx::test::TestPreviewModels models;
  std::unique_ptr<IHXO_PreviewModel> preview = models.Create();
  view.screen = SCREEN_CHAR_SELECT;
  view.selectionPreview = preview.get();
  ASSERT_TRUE(front.RenderFrame());
  EXPECT_TRUE(renderer.StateCache().IsLightEnabled(0));
  EXPECT_EQ(renderer.StateCache().Light(0).Type, gfx::D3DLIGHT_DIRECTIONAL);
  EXPECT_FLOAT_EQ(renderer.StateCache().Light(0).Ambient.r, 0.35f);
  EXPECT_FLOAT_EQ(renderer.StateCache().Light(0).Direction.x, 5.0f);
  // The models are numbered from 1 in the order they are made, so "#1" is this preview, and the 0
  // is the layer. With no background the character takes layer 0, and events stays empty.
  EXPECT_EQ(models.Calls().back(), "#1 Draw 0");
  EXPECT_TRUE(events.empty());
}

struct LayerCase {
  const char* name;
  uint32_t screen;
  bool record, background, selection, creationPreview;
  // The four numbers are the background layer, the character layer, the interface layer and the
  // light; -1 marks a layer that is not drawn.
  FrontEndLayers layers;
};
// The plan is computed from the view alone, so this test needs no renderer or device, and the
// models serve only as pointers that are not null.
class LayerTableTest : public ::testing::TestWithParam<LayerCase> {};
TEST_P(LayerTableTest, TheCasePicksBackgroundCharacterAndInterfaceLayers) {
  const LayerCase& c = GetParam();
  hx::test::TestPreviewModels models;
  std::unique_ptr<IHXO_PreviewModel> model = models.Create();
  FrontEndFrameView v;
  v.screen = c.screen;
  v.creationRecord = c.record;
  v.charBackground = c.background;
  v.selectionPreview = c.selection ? model.get() : nullptr;
  v.creationPreview = c.creationPreview ? model.get() : nullptr;
  const FrontEndLayers l = PlanFrontEndLayers(v);
  EXPECT_EQ(l.background, c.layers.background);
  EXPECT_EQ(l.characters, c.layers.characters);
  EXPECT_EQ(l.interfaceLayer, c.layers.interfaceLayer);
  EXPECT_EQ(l.light, c.layers.light);
}
// Layers are numbered from the back and the interface takes the next free one: on the selection
// page 3 over background and character, 2 over one of them and 1 over neither. Light 0 is used
// there only without a background. Creation page 2 has background and characters without a
// creation preview, while page 1 loses both without one. On the other screens a kept record moves
// the interface from 0 to 1.
INSTANTIATE_TEST_SUITE_P(
    Table, LayerTableTest,
    ::testing::Values(LayerCase{"SelectBoth", SCREEN_CHAR_SELECT, false, true, true, false, {0, 1, 3, 1}},
                      LayerCase{"SelectBackground", SCREEN_CHAR_SELECT, false, true, false, false, {0, -1, 2, 1}},
                      LayerCase{"SelectPreview", SCREEN_CHAR_SELECT, false, false, true, false, {-1, 0, 2, 0}},
                      LayerCase{"SelectNeither", SCREEN_CHAR_SELECT, false, false, false, false, {-1, -1, 1, 0}},
                      LayerCase{"Carousel", SCREEN_CHAR_CREATE_2, true, false, false, false, {0, 1, 2, 1}},
                      LayerCase{"CreatePreview", SCREEN_CHAR_CREATE_3, true, false, false, true, {0, 1, 2, 1}},
                      LayerCase{"CreateOnePreview", SCREEN_CHAR_CREATE_1, true, false, false, true, {0, 1, 2, 1}},
                      LayerCase{"CreateHidden", SCREEN_CHAR_CREATE_1, true, false, false, false, {-1, -1, 1, 1}},
                      LayerCase{"OtherWithRecord", SCREEN_WORLD_LIST, true, false, false, false, {-1, -1, 1, 1}},
                      LayerCase{"OtherWithout", SCREEN_LOGIN, false, false, false, false, {-1, -1, 0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// A creation preview that is still shown (the creation record kept) is drawn with its background
// only on the two creation pages that show it, not on the other screens of the front end.
struct PreviewScreenCase {
  const char* name;
  uint32_t screen;
  bool drawn;
};
class PreviewScreenTest : public ::testing::WithParamInterface<PreviewScreenCase>, public GameRendererTest {};
TEST_P(PreviewScreenTest, TheCreationPreviewAndItsBackgroundAreDrawnOnlyOnItsPages) {
  const PreviewScreenCase& c = GetParam();
  hx::test::TestPreviewModels models;
  std::unique_ptr<IHXO_PreviewModel> preview = models.Create();
  view.screen = c.screen;
  view.creationRecord = true;
  view.creationPreview = preview.get();
  // The record is emptied after the model is made, so that only calls made by the frame are
  // searched.
  models.ClearCalls();
  ASSERT_TRUE(front.RenderFrame());
  const bool drawn = std::any_of(models.Calls().begin(), models.Calls().end(),
                                 [](const std::string& line) { return line.rfind("#1 Draw", 0) == 0; });
  EXPECT_EQ(drawn, c.drawn);
  EXPECT_EQ(events, c.drawn ? std::vector<std::string>{"creation quad"} : std::vector<std::string>{});
}
const PreviewScreenCase kPreviewScreenCases[] = {{"CreatePage3", SCREEN_CHAR_CREATE_3, true},
                                                 {"CreatePage1", SCREEN_CHAR_CREATE_1, true},
                                                 {"WorldList", SCREEN_WORLD_LIST, false},
                                                 {"Login", SCREEN_LOGIN, false},
                                                 {"Title", SCREEN_TITLE, false},
                                                 {"Info", SCREEN_INFO, false}};
INSTANTIATE_TEST_SUITE_P(Screens, PreviewScreenTest, ::testing::ValuesIn(kPreviewScreenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameRendererTest, TheCarouselPlacesSixModelsTheSelectedAtFullSize) {
  hx::test::TestPreviewModels models;
  std::unique_ptr<IHXO_PreviewModel> owned[16];
  IHXO_PreviewModel* carousel[16] = {};
  // owned keeps the models alive while carousel holds the plain pointers that the view takes, so
  // owned must last until the frame is drawn.
  for (int k = 0; k < 16; ++k) carousel[k] = (owned[k] = models.Create()).get();
  CharCreationData table;
  view.screen = SCREEN_CHAR_CREATE_2;
  view.creationRecord = true;
  view.carousel = carousel;
  view.carouselFirst = 1;
  // The selection is an index from 0 but the models are numbered from 1, so model 6 appears in the
  // calls as "#7".
  view.carouselSelection = 6;
  view.carouselTable = &table;
  models.ClearCalls();
  ASSERT_TRUE(front.RenderFrame());
  EXPECT_EQ(events, (std::vector<std::string>{"creation quad"}));
  size_t full = 0, half = 0;
  // One transform at full size and five at half size account for the six places, though sixteen
  // models are on offer.
  for (const std::string& line : models.Calls()) {
    full += line == "#7 SetTransform 1.000000";
    half += line.find("SetTransform 0.500000") != std::string::npos;
  }
  EXPECT_EQ(full, 1u);   // model 6 (made seventh)
  EXPECT_EQ(half, 5u);
  EXPECT_NE(std::find(models.Calls().begin(), models.Calls().end(), "#7 PlayAction 4"), models.Calls().end());
}

}  // namespace

// ---- The console on the menu frame ------------------------------------------------------------

// The game's own front-end renderer on the engine's renderer over a recording device, the
// engine's console made from a small font written here.
class MenuConsoleTest : public hx::test::GameSeamTest {
 protected:
  void SetUp() override {
    const hx::test::TempDir& dir = h.Folder();
    dir.Write("font.fnt", hx::test::WriteFnt(8, hx::test::GridGlyphs(8, 6)));
    dir.Write("font.tga", hx::test::WriteGridFontTexture(8));
    // The shader list names the same small shader seven times, so one written file is enough for
    // the whole list.
    dir.Write("shader.shd", "t.shd t.shd t.shd t.shd t.shd t.shd t.shd\r\n");
    dir.Write("t.shd", "name t\r\n");
    d3d = new gfx::RecordingDirect3D(gfx::RecordingScript::Default());
    CBRG_Renderer& renderer = game.Engine().Renderer();
    // The factory hands out an extra reference, so a release by the renderer does not destroy the
    // object that the fixture still reads through d3d. The fixture's own reference, from new, is
    // given back in TearDown.
    renderer.SetDirect3DFactory([this] {
      d3d->AddRef();
      return d3d;
    });
    // The folder has to be added before the shader list and the console font are loaded, since
    // both are named without a path.
    game.Engine().FileSystem().AddSearchDir(dir.Path().c_str());
    RendererConfig config;
    config.windowed = 1;
    config.width = 640;
    config.height = 480;
    config.dynamicVertexCapacity = 1000;
    config.dynamicIndexCapacity = 3000;
    config.window = reinterpret_cast<gfx::WindowHandle>(1);
    ASSERT_EQ(renderer.Init(config, dir.File("BRGLog.txt").c_str()), platform::S_OK);
    ASSERT_EQ(renderer.LoadShaderInit("shader.shd"), platform::S_OK);
    ASSERT_EQ(game.Engine().Console().Create(&renderer, "font.fnt", "font.tga", "text.ush"), platform::S_OK);
  }
  void TearDown() override {
    // TearDown runs even when an ASSERT has stopped SetUp halfway, so d3d may still be null. The
    // renderer lets go of its resources before the fixture drops its reference.
    game.Engine().Renderer().ReleaseResources();
    if (d3d) d3d->Release();
  }
  // Draws of one front-end frame.
  size_t FrameDraws() {
    gfx::RecordingDevice* device = d3d->LastDevice();
    device->ClearDraws();
    // The request gets past the frame cap, so repeated calls draw although the test never moves
    // the clock.
    game.GameRenderer().RequestRedraw();
    EXPECT_TRUE(game.GameRenderer().RenderFrame());
    return device->Draws().size();
  }

  gfx::RecordingDirect3D* d3d = nullptr;
};

TEST_F(MenuConsoleTest, WithTheConsoleOnABackQuoteOnTheTitleScreenDrawsTheConsoleOnTheMenuFrame) {
  hx::test::LoadSystemConfig(game, h, "Console=1\r\n");
  h.Ui().SetScreenId(SCREEN_TITLE);  // the interface shows the title screen
  const size_t closed = FrameDraws();
  game.OnChar(&game.Engine().InputForwarder(), '`');
  ASSERT_EQ(game.Engine().Console().State(), kConsoleInput);
  // The console's panel and its border over what the frame drew before.
  EXPECT_GE(FrameDraws(), closed + 2);
  // One press took the console from closed to input, but it takes two more to close it, so there
  // is a state in between. The draw count must then fall back to the closed figure, with nothing
  // of the console left on the frame.
  game.OnChar(&game.Engine().InputForwarder(), '`');
  game.OnChar(&game.Engine().InputForwarder(), '`');
  ASSERT_EQ(game.Engine().Console().State(), kConsoleClosed);
  EXPECT_EQ(FrameDraws(), closed);
}

// Without the option the back-quote is an ordinary key: no console opens or draws.
TEST_F(MenuConsoleTest, WithoutTheConsoleOptionABackQuoteOpensNoConsole) {
  hx::test::LoadSystemConfig(game, h, "Console=0\r\n");
  h.Ui().SetScreenId(SCREEN_TITLE);  // the interface shows the title screen
  const size_t before = FrameDraws();
  game.OnChar(&game.Engine().InputForwarder(), '`');
  EXPECT_EQ(game.Engine().Console().State(), kConsoleClosed);
  EXPECT_EQ(FrameDraws(), before);
}
