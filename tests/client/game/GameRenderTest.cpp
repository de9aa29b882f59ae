// The render step on the recording seams (layers, loading screen, front end, interface) and the
// screen projection with fixed matrices.
#include <gtest/gtest.h>

#include <cmath>

#include "client/game/Game.h"
#include "tests/client/harness/GameInputDoubles.h"
#include "tests/client/harness/GameStepsDouble.h"
#include "tests/client/harness/Harness.h"

namespace {

constexpr float kPi = 3.14159265f;

class GameRenderTest : public hx::test::GameSeamTest {
 protected:
  GameRenderTest() {
    // 90 degrees, square pixels of a 640 x 480 buffer, near plane 1.
    MatrixPerspectiveFov(&w.projection, kPi / 2.0f, 1.0f, 1.0f, 1000.0f);
  }
  std::vector<std::string> Calls() const { return w.Calls(); }
};

// ---- Projection -------------------------------------------------------------------------------

TEST_F(GameRenderTest, TheViewAxisMapsToTheCentre) {
  int32_t x = -1, y = -1;
  ASSERT_TRUE(game.WorldToScreen(CBRG_Vector3{0.0f, 0.0f, 10.0f}, &x, &y));
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 240);
}

TEST_F(GameRenderTest, ANearPointDividesByItsDepth) {
  // Depth 2, one unit right: half way to the right edge, not at it.
  int32_t x = -1, y = -1;
  ASSERT_TRUE(game.WorldToScreen(CBRG_Vector3{1.0f, 0.0f, 2.0f}, &x, &y));
  EXPECT_EQ(x, 480);
  EXPECT_EQ(y, 240);
  ASSERT_TRUE(game.WorldToScreen(CBRG_Vector3{0.0f, 1.0f, 2.0f}, &x, &y));
  EXPECT_EQ(y, 120);
}

TEST_F(GameRenderTest, PointsBehindOrOnTheCameraPlaneAreNotProjected) {
  int32_t x = 7, y = 8;
  EXPECT_FALSE(game.WorldToScreen(CBRG_Vector3{1.0f, 0.0f, -2.0f}, &x, &y));
  EXPECT_FALSE(game.WorldToScreen(CBRG_Vector3{1.0f, 1.0f, 0.0f}, &x, &y));
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 8);
}

TEST_F(GameRenderTest, ScreenToRayProjectsBackWithinOnePixel) {
  CBRG_Matrix view;
  ASSERT_EQ(MatrixLookAt(&view, CBRG_Vector3{30.0f, 12.0f, -40.0f}, CBRG_Vector3{-5.0f, 0.0f, 20.0f},
                         CBRG_Vector3{0.0f, 1.0f, 0.0f}),
            platform::S_OK);
  w.view = view;
  MatrixPerspectiveFov(&w.projection, 1.2f, 480.0f / 640.0f, 1.0f, 5000.0f);
  for (int32_t px = 0; px < 640; px += 53) {
    for (int32_t py = 0; py < 480; py += 47) {
      CBRG_Vector3 origin, direction;
      game.ScreenToRay(px, py, &origin, &direction);
      EXPECT_NEAR(direction.Length(), 1.0f, 1e-3f);  // table square roots
      CBRG_Vector3 point = direction;
      point *= 250.0f;
      point += origin;
      int32_t x = 0, y = 0;
      ASSERT_TRUE(game.WorldToScreen(point, &x, &y));
      EXPECT_LE(std::abs(x - px), 1) << px << "," << py;
      EXPECT_LE(std::abs(y - py), 1) << px << "," << py;
    }
  }
}

TEST_F(GameRenderTest, EntityGeometryAndDistances) {
  ObjectHandle handle;
  handle.m_Type = kHandlePlayerCharacter;
  w.entityPosition = CBRG_Vector3{3.0f, 0.0f, 4.0f};
  w.bounds.centre = CBRG_Vector3{0.0f, 50.0f, 0.0f};
  w.bounds.radius = 40.0f;
  EXPECT_FLOAT_EQ(game.GetDistanceToEntity(&handle, 0), 5.0f);
  EXPECT_FLOAT_EQ(game.GetDistanceToEntity(&handle, 1), 25.0f);
  EXPECT_FLOAT_EQ(game.GetDistanceToEntity(nullptr, 0), 0.0f);
  EXPECT_FLOAT_EQ(game.GetDistanceToEntity(nullptr, 1), 0.0f);
  CBRG_Vector3 centre;
  CBRG_Matrix matrix;
  ASSERT_TRUE(game.GetEntityCenterMatrix(&handle, &centre, &matrix));
  EXPECT_FLOAT_EQ(matrix.m[3][1], 50.0f);
  EXPECT_FLOAT_EQ(matrix.m[3][2], 4.0f);
  EXPECT_EQ(game.IsEntityInView(&handle), 1);
  // The sphere is the bounds' centre placed at the entity's position.
  EXPECT_TRUE(w.Has("SphereInView 3 50 4 40"));
  handle.m_Type = 1;  // no such type
  EXPECT_FLOAT_EQ(game.GetEntityPosition(&handle).x, 0.0f);
  EXPECT_EQ(game.IsEntityInView(&handle), 0);
  EXPECT_FALSE(game.GetEntityCenterMatrix(&handle, &centre, &matrix));
  // Heading: forward is +z; a negative speed turns it round.
  EXPECT_NEAR(CHXO_Game::GetEntityHeading(CBRG_Vector3{0.0f, 0.0f, 1.0f}, 1.0f), 0.0f, 1e-6f);
  EXPECT_NEAR(CHXO_Game::GetEntityHeading(CBRG_Vector3{-1.0f, 0.0f, 0.0f}, 1.0f), kPi / 2.0f, 1e-6f);
  EXPECT_NEAR(CHXO_Game::GetEntityHeading(CBRG_Vector3{1.0f, 0.0f, 0.0f}, -1.0f), kPi / 2.0f, 1e-6f);
}

// ---- Render step ------------------------------------------------------------------------------

TEST_F(GameRenderTest, InTheWorldMarkersInterfaceMapTextAndOverlaysOneLayerDown) {
  game.SetInWorld(1);
  // Nothing but the scene entry sets the own id, and no scene loads here.
  game.Data().m_dwOwnCharId = 1;
  CharacterRecord* own = game.Data().AddCharacter(1);
  own->x = 123.9f;
  own->z = -45.5f;
  hx::test::WindowTree windows(game, {34, 891});
  game.ToggleWindow(kWinRadar);
  game.ToggleWindow(kWinMap);
  h.Ui().ClearCalls();
  w.view.m[3][2] = 17.0f;
  game.Render(5);
  // The interface on the layer, the map window's markers one up, the world's overlays one down.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"SetLayer 5", "Gui.Render", "SetLayer 6", "SetLayer 4"}));
  EXPECT_EQ(h.Ui().Calls(),
            (std::vector<std::string>{"GetTextW 894", "SetWidgetText 894 \"T797:123:4294967251\""}));
  // The box already showing that text is not written again.
  h.Ui().ClearCalls();
  h.Ui().ReturnText("GetTextW", "T797:123:4294967251");
  game.Render(5);
  EXPECT_EQ(h.Ui().Calls(), (std::vector<std::string>{"GetTextW 894"}));
}

TEST_F(GameRenderTest, ALayerAtOrAboveTheCountDrawsOnTheLast) {
  game.SetInWorld(1);
  hx::test::WindowTree windows(game, {891});
  game.ToggleWindow(kWinMap);
  game.Render(10);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"SetLayer 9", "Gui.Render", "SetLayer 9", "SetLayer 9"}));
}

TEST_F(GameRenderTest, HiddenWindowsAndInterfaceDrawOnlyTheWorldOverlays) {
  game.SetInWorld(1);
  hx::test::WindowTree windows(game, {34, 891});
  game.ToggleWindow(kWinRadar);
  game.ToggleWindow(kWinMap);
  game.UIEvent().ToggleHideUI(0);
  ASSERT_EQ(game.AreWindowsHidden(), 1);
  h.Ui().ClearCalls();
  hx::test::RunConsoleCommand(game, 1030, 1);  // the console's hide-interface switch
  game.Render(3);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"SetLayer 3", "SetLayer 2"}));
  EXPECT_TRUE(h.Ui().Calls().empty());  // no map text
}

struct HiddenSceneCase {
  const char* name;
  bool loading;
  bool inWorld;
  bool hideInterface;
  std::vector<std::string> calls;
};

class HiddenSceneTest : public ::testing::WithParamInterface<HiddenSceneCase>, public GameRenderTest {};

TEST_P(HiddenSceneTest, WhileTheSceneIsHiddenOneThingIsDrawn) {
  // The engine hides the scene while one loads, and only a scene file's load does that: set by hand.
  game.Engine().m_bSceneHidden = 1;
  if (GetParam().loading) {
    hx::test::LoadProgressBarFile(game, h, 1);
    game.ShowLoadingScreen(1);
    ASSERT_EQ(game.LoadingScreen().m_bActive, 1);
  }
  game.SetInWorld(GetParam().inWorld ? 1 : 0);
  hx::test::RunConsoleCommand(game, 1030, GetParam().hideInterface ? 1 : 0);  // hide-interface switch
  game.Render(2);
  EXPECT_EQ(Calls(), GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HiddenSceneTest,
    ::testing::Values(HiddenSceneCase{"LoadingScreen", true, true, false, {"SetLayer 2"}},
                      HiddenSceneCase{"FrontEnd", false, false, false, {"SetLayer 2"}},
                      HiddenSceneCase{"WorldInterface", false, true, false, {"SetLayer 2", "Gui.Render"}},
                      HiddenSceneCase{"WorldWithoutInterface", false, true, true, {"SetLayer 2"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
