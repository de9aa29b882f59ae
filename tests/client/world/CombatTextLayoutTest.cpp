/*
 * Checks where a rising combat text stands, how far it has faded and which colour it has at a
 * given tick. One table drives the parameterised test, and a separate test covers a life that
 * crosses the 32-bit tick wrap.
 */
#include "client/world/CombatTextLayout.h"

#include <gtest/gtest.h>

namespace {

// When visible is false the test stops after that check, so the zeros in the remaining fields are
// not expectations.
struct TextCase {
  const char* name;
  int32_t ax, ay;
  uint32_t now;
  bool own;
  uint32_t type;
  bool visible;
  int32_t y;
  float alpha, red, green, blue;
};
// GoogleTest finds this by argument lookup and prints the case name instead of raw bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class CombatTextLayoutTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(CombatTextLayoutTest, RisesFadesAndTakesItsColour) {
  const TextCase& c = GetParam();
  // A life of 2000 ms from tick 1000.
  const CombatTextPlacement p = PlaceCombatText(c.ax, c.ay, 4, -2, 1000, 3000, c.now, c.own, c.type, 640, 480);
  EXPECT_EQ(p.visible, c.visible);
  if (!c.visible) return;
  EXPECT_EQ(p.x, c.ax + 4);
  EXPECT_EQ(p.y, c.y);
  EXPECT_FLOAT_EQ(p.alpha, c.alpha);
  EXPECT_FLOAT_EQ(p.red, c.red);
  EXPECT_FLOAT_EQ(p.green, c.green);
  EXPECT_FLOAT_EQ(p.blue, c.blue);
}

// The rise goes from 50 to 125 over the life: halfway is 50 plus 37.5, taken as 87, and the offset
// of -2 lifts it further. Tick 3000 still shows at alpha 0; 3001 does not. From y 60 the halfway
// text would stand at -29, off the screen.
INSTANTIATE_TEST_SUITE_P(
    Cases, CombatTextLayoutTest,
    ::testing::Values(TextCase{"HalfwayIs87UpAtHalfAlpha", 100, 300, 2000, false, 0, true, 300 - 87 - 2, 0.5f, 1, 0, 0},
                      TextCase{"StartIs50Up", 100, 300, 1000, true, 0, true, 248, 1.0f, 0, 0.5f, 1},
                      TextCase{"OwnLight", 100, 300, 2000, true, 3, true, 211, 0.5f, 0.5f, 0.75f, 1},
                      TextCase{"OtherLight", 100, 300, 3000, false, 3, true, 173, 0.0f, 1, 0.5f, 0.5f},
                      TextCase{"AboveTheScreen", 100, 60, 2000, false, 0, false, 0, 0, 0, 0, 0},
                      TextCase{"BeyondTheWidth", 700, 300, 2000, false, 0, false, 0, 0, 0, 0, 0},
                      TextCase{"NotStarted", 100, 300, 999, false, 0, false, 0, 0, 0, 0, 0},
                      TextCase{"Ended", 100, 300, 3001, false, 0, false, 0, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// The start is 1000 ticks before the wrap and the end 1000 after it, so tick 0 is halfway.
// Comparing the raw values would put now before the start and hide the text.
TEST(CombatTextLayoutWrapTest, LifeAcrossTheWrapIsMeasuredByDifference) {
  const CombatTextPlacement p = PlaceCombatText(100, 300, 0, 0, 0xFFFFFC18u, 1000, 0, false, 0, 640, 480);
  EXPECT_TRUE(p.visible);
  EXPECT_FLOAT_EQ(p.alpha, 0.5f);
  EXPECT_EQ(p.y, 300 - 87);
}

}  // namespace
