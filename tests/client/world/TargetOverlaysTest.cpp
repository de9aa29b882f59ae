// Target arrows and health bar on a recording renderer: the bar's texture slide, arrow and bar
// placing around a known box in view space, distance scaling and the bob period.
#include "client/world/TargetOverlays.h"

#include <gtest/gtest.h>

#include <cmath>

#include "renderer/Renderer.h"
#include "tests/gui/GuiTestSupport.h"

namespace hx::test {
namespace {

// Checks the geometry that the target arrows and the health bar compute on the CPU, by reading
// their quad vertices back, mostly without drawing. The fixture supplies two small textures, an
// identity view matrix and a box centre at depth 100, so view space equals world space and the
// expected corners are plain sums. Tests set the state first (layout, scaling or bob phase) and
// then call Place, which writes the vertices they inspect. In these quads vertex 0 is bottom left,
// 1 top left and 2 top right. The percent and bob tests need no renderer.
class TargetOverlaysTest : public RendererFixture {
 protected:
  void SetUp() override {
    ASSERT_EQ(Start(WindowedConfig()), platform::S_OK);
    fileSystem.AddSearchDir(dir.Path().c_str());
    dir.Write("arrow.tga", SolidTga(4, 0xffffffff));
    dir.Write("bar.tga", SolidTga(4, 0xff00ff00));
    ASSERT_EQ(renderer.SetViewMatrix(CBRG_Matrix()), platform::S_OK);  // camera at 0 looking along +z
    world.SetTranslation(0, 0, 100);
  }
  CBRG_Matrix world;
  // Half extents: the box is 20 wide, 40 high and 10 deep around the translation in world.
  const float half[3] = {10, 20, 5};
};

// For an accepted percent the bottom edge gets percent / 200 and the top edge 0.5 more, so 100
// gives 0.5 and 1.0.
struct PercentCase { int32_t percent; float top, bottom; };
class HealthPercentTest : public ::testing::TestWithParam<PercentCase> {};

TEST_P(HealthPercentTest, TextureSlidesByHalfItsHeightAndIgnoresOutOfRange) {
  const PercentCase& c = GetParam();
  CHXO_HealthIndicator bar;
  // Gives the rejected values something to preserve: 101 and -1 must leave the 0.75 and 0.25 that
  // 50 produced.
  bar.SetPercent(50);
  bar.SetPercent(c.percent);
  const StandardVertex* v = bar.Bar().vertices;
  EXPECT_FLOAT_EQ(v[1].uv0[1], c.top);  // vertices 1 and 2: top edge
  EXPECT_FLOAT_EQ(v[2].uv0[1], c.top);
  EXPECT_FLOAT_EQ(v[0].uv0[1], c.bottom);
  EXPECT_FLOAT_EQ(v[3].uv0[1], c.bottom);
  EXPECT_FLOAT_EQ(v[0].uv0[0], 0.0f);
  EXPECT_FLOAT_EQ(v[2].uv0[0], 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Percents, HealthPercentTest,
                         ::testing::Values(PercentCase{100, 1.0f, 0.5f}, PercentCase{0, 0.5f, 0.0f},
                                           PercentCase{101, 0.75f, 0.25f}, PercentCase{-1, 0.75f, 0.25f}));

TEST_F(TargetOverlaysTest, ArrowsSitAtTheBoxCornersAndMoveInByTheBob) {
  CHXO_TargetMarker marker;
  ASSERT_EQ(marker.Init(&renderer, "arrow.tga"), 1);
  marker.Place(half, world);
  // Box x -10..10, y -20..20, depth 95..105; arrows of 12.
  struct Corner { int arrow; float left, bottom, right, top; };
  // Each arrow touches its box corner from outside: arrow 0 ends at x = -10 and starts 12 further
  // left at -22, with its bottom on the box top at 20.
  const Corner corners[] = {{0, -22, 20, -10, 32}, {1, 10, 20, 22, 32}, {2, -22, -32, -10, -20}, {3, 10, -32, 22, -20}};
  for (const Corner& c : corners) {
    const StandardVertex* v = marker.Arrow(c.arrow).vertices;
    EXPECT_FLOAT_EQ(v[0].position[0], c.left) << c.arrow;
    EXPECT_FLOAT_EQ(v[0].position[1], c.bottom) << c.arrow;
    EXPECT_FLOAT_EQ(v[2].position[0], c.right) << c.arrow;
    EXPECT_FLOAT_EQ(v[2].position[1], c.top) << c.arrow;
    EXPECT_FLOAT_EQ(v[1].position[2], 100.0f) << c.arrow;
  }
  marker.Animate(1.0f / 6.0f);  // a quarter period: bob 2
  EXPECT_NEAR(marker.BobOffset(), 2.0f, 1e-4f);
  // The bob reaches the vertices only through a new Place; arrow 0's right edge then goes from -10
  // to -10 + 2 = -8.
  marker.Place(half, world);
  EXPECT_NEAR(marker.Arrow(0).vertices[2].position[0], -8.0f, 1e-4f);  // towards the box
  EXPECT_NEAR(marker.Arrow(3).vertices[1].position[1], -18.0f, 1e-4f);
}

TEST_F(TargetOverlaysTest, BobRunsAFullPeriodInTwoThirdsOfASecond) {
  CHXO_TargetMarker marker;
  marker.Animate(1.0f / 3.0f);
  EXPECT_NEAR(marker.Phase(), 180.0f, 1e-3f);
  EXPECT_NEAR(marker.BobOffset(), 0.0f, 1e-4f);
  marker.Animate(1.0f / 3.0f);
  // The remainder accepts a phase that reads 0 or 360 after the full turn.
  EXPECT_NEAR(std::fmod(marker.Phase(), 360.0f), 0.0f, 1e-2f);
  marker.Animate(0.5f);  // three quarters
  EXPECT_NEAR(marker.BobOffset(), -2.0f, 1e-3f);
}

TEST_F(TargetOverlaysTest, DistanceScalingDoublesTheArrowsAt500Units) {
  CHXO_TargetMarker marker;
  ASSERT_EQ(marker.Init(&renderer, "arrow.tga"), 1);
  marker.SetDistanceScaling(1);
  // Replaces the fixture's depth of 100; at 500 the 12-unit arrows must measure 24 both ways.
  world.SetTranslation(0, 0, 500);
  marker.Place(half, world);
  const StandardVertex* v = marker.Arrow(0).vertices;
  EXPECT_NEAR(v[2].position[0] - v[0].position[0], 24.0f, 1e-3f);
  EXPECT_NEAR(v[2].position[1] - v[0].position[1], 24.0f, 1e-3f);
}

TEST_F(TargetOverlaysTest, HealthBarLiesBesideTheBoxByOrientationAndAlignment) {
  struct Case { int32_t orientation, alignment; float left, bottom, right, top; };
  // Orientation 0 lies 3 above the box top (20 + 3 = 23), orientation 1 lies 3 to its right, both
  // 3 thick. Alignment 1 starts at the box's left or bottom edge, 2 ends at the right or top edge,
  // 3 takes the box's own extent and 0 centres the bar. With length 50, alignment 2 horizontally
  // runs from 10 - 50 = -40 to 10.
  const Case cases[] = {
      {0, 1, -10, 23, 40, 26},  {0, 2, -40, 23, 10, 26}, {0, 3, -10, 23, 10, 26}, {0, 0, -25, 23, 25, 26},
      {1, 1, 13, -20, 16, 30},  {1, 2, 13, -30, 16, 20}, {1, 3, 13, -20, 16, 20}, {1, 0, 13, -25, 16, 25},
  };
  CHXO_HealthIndicator bar;
  ASSERT_EQ(bar.Init(&renderer, "bar.tga"), 1);
  for (const Case& c : cases) {
    // The horizontal cases pass -1 and still expect a length of 50, already in the first case on a
    // fresh bar.
    bar.SetLayout(c.orientation, c.orientation ? 50.0f : -1.0f, c.alignment);
    bar.Place(half, world);
    const StandardVertex* v = bar.Bar().vertices;
    EXPECT_FLOAT_EQ(v[0].position[0], c.left) << c.orientation << " " << c.alignment;
    EXPECT_FLOAT_EQ(v[0].position[1], c.bottom) << c.orientation << " " << c.alignment;
    EXPECT_FLOAT_EQ(v[2].position[0], c.right) << c.orientation << " " << c.alignment;
    EXPECT_FLOAT_EQ(v[2].position[1], c.top) << c.orientation << " " << c.alignment;
    EXPECT_FLOAT_EQ(v[0].position[2], 100.0f);
  }
}

TEST_F(TargetOverlaysTest, MissingTextureLeavesBothUnloadedAndUndrawn) {
  CHXO_TargetMarker marker;
  CHXO_HealthIndicator bar;
  EXPECT_EQ(marker.Init(&renderer, "none.dds"), 0);
  EXPECT_EQ(bar.Init(&renderer, "none.dds"), 0);
  EXPECT_EQ(bar.Init(nullptr, "bar.tga"), 0);
  // Empties the recording so that the check sees only draws made in this frame.
  Device()->ClearDraws();
  renderer.BeginFrame(0, 0);
  marker.Draw(CBRG_Matrix());
  bar.Draw(CBRG_Matrix());
  renderer.EndFrame(0.0f);
  EXPECT_TRUE(Device()->Draws().empty());
}

}  // namespace
}  // namespace hx::test
