/*
 * Checks the small helpers of the scene one by one: the growing pointer array, the smoothed
 * vector, the plane test, colour splitting, distance comparison and the terrain slot. Each test
 * builds its own object or calls a free function, so nothing is shared between them and their
 * order does not matter.
 */
#include "engine/world/SceneHelpers.h"

#include <gtest/gtest.h>

#include <cstdint>

// Push returns 0 when it had to grow and 1 when there was room, so 0 is not a failure. The first
// push grows from nothing to 10 and the eleventh to 20, with the earlier pointers kept.
TEST(GrowArrayTest, GrowsByTenAndReportsGrowth) {
  CBRG_GrowArray array;
  int dummy[21];
  EXPECT_EQ(array.Push(&dummy[0]), 0);
  EXPECT_EQ(array.m_Capacity, 10u);
  for (int i = 1; i < 10; ++i) EXPECT_EQ(array.Push(&dummy[i]), 1);
  EXPECT_EQ(array.Push(&dummy[10]), 0);
  EXPECT_EQ(array.m_Capacity, 20u);
  ASSERT_EQ(array.m_Count, 11u);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(array.m_pItems[i], &dummy[i]);
}

// The first update ignores the rate. Later ones move by rate times elapsed time, not limited to 1:
// 2 x 0.25 = 0.5 takes 10 to 15, then 2 x 1 = 2 takes 15 to 15 + 2 x 5 = 25, past the target of
// 20.
TEST(SmoothedVectorTest, FirstUpdateJumpsSameTimeHoldsThenMovesByRate) {
  CBRG_SmoothedVector v;
  v.m_Target = {10.0f, 0.0f, 0.0f};
  v.m_Rate = 0.001f;
  v.Update(5.0f);
  EXPECT_FLOAT_EQ(v.m_Current.x, 10.0f);
  v.m_Target = {20.0f, 0.0f, 0.0f};
  v.m_Rate = 2.0f;
  v.Update(5.0f);
  EXPECT_FLOAT_EQ(v.m_Current.x, 10.0f);
  v.Update(5.25f);  // factor 0.5
  EXPECT_FLOAT_EQ(v.m_Current.x, 15.0f);
  v.Update(6.25f);  // factor 2 overshoots
  EXPECT_FLOAT_EQ(v.m_Current.x, 25.0f);
}

TEST(SmoothedVectorTest, SecondTargetUsedUntilItsTimeThenOnceMore) {
  CBRG_SmoothedVector v;
  v.m_Target = {0.0f, 0.0f, 0.0f};
  v.Update(0.0f);
  v.m_Second = {0.0f, 8.0f, 0.0f};
  v.m_SecondUntil = 1.0f;
  v.m_SecondActive = 1;
  v.m_Rate = 0.5f;
  // A time equal to m_SecondUntil still counts as within it. Halfway from 0 to 8 is 4, the next
  // step gives 6, and the return to the first target at 0 gives 3.
  v.Update(1.0f);
  EXPECT_FLOAT_EQ(v.m_Current.y, 4.0f);
  EXPECT_EQ(v.m_SecondActive, 1);
  v.Update(2.0f);  // past its time: flag cleared, second target still used this step
  EXPECT_FLOAT_EQ(v.m_Current.y, 6.0f);
  EXPECT_EQ(v.m_SecondActive, 0);
  v.Update(3.0f);
  EXPECT_FLOAT_EQ(v.m_Current.y, 3.0f);
}

struct StraddleCase {
  const char* name;
  float points[9];
  int32_t count;
  int expected;
};

class PolygonStraddlesPlaneTest : public testing::TestWithParam<StraddleCase> {};

// A point on the plane counts as being in front: together with points behind it the answer is 1,
// while points that all lie on the plane give 0. A count of zero or less gives 0.
TEST_P(PolygonStraddlesPlaneTest, AnswersWhetherPointsLieOnBothSides) {
  const float plane[4] = {0.0f, 1.0f, 0.0f, -2.0f};  // y = 2
  EXPECT_EQ(PolygonStraddlesPlane(plane, GetParam().points, GetParam().count), GetParam().expected);
}

const StraddleCase kStraddleCases[] = {
    {"AllOnPlane", {0, 2, 0, 1, 2, 0, 0, 2, 1}, 3, 0},
    {"BothSides", {0, 1, 0, 0, 3, 0, 1, 3, 0}, 3, 1},
    {"AllBehind", {0, 1, 0, 5, 0, 0, 0, -4, 1}, 3, 0},
    {"OnPlaneAndBehind", {0, 2, 0, 0, 1, 0, 0, 1, 1}, 3, 1},
    {"NoPoints", {0, 1, 0, 0, 3, 0, 0, 0, 0}, 0, 0},
    {"NegativeCount", {0, 1, 0, 0, 3, 0, 0, 0, 0}, -1, 0},
};
INSTANTIATE_TEST_SUITE_P(Cases, PolygonStraddlesPlaneTest, testing::ValuesIn(kStraddleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ColourToFloatsTest, SplitsArgbBytes) {
  ColourFloats out{};
  ColourToFloats(0x80FF0000u, out);
  EXPECT_FLOAT_EQ(out.r, 1.0f);
  EXPECT_FLOAT_EQ(out.g, 0.0f);
  EXPECT_FLOAT_EQ(out.b, 0.0f);
  EXPECT_NEAR(out.a, 0.502f, 0.001f);
  // 0x133 is 1 in green and 0x33 = 51 in blue, and 51 / 255 = 0.2.
  ColourToFloats(0x00000133u, out);
  EXPECT_NEAR(out.g, 1.0f / 255.0f, 1e-6f);
  EXPECT_NEAR(out.b, 0.2f, 1e-6f);
}

// The third number is the expected result. Exact halves go to the even neighbour: 0.5 gives 0 and
// 1.5 gives 2, so characters up to half a unit apart compare as equal.
TEST(CompareVisibleCharDistanceTest, RoundsDifferenceHalfToEven) {
  const float cases[][3] = {{10.0f, 3.0f, 7}, {3.0f, 10.0f, -7}, {5.4f, 5.0f, 0}, {5.5f, 5.0f, 0},
                            {6.5f, 5.0f, 2}, {5.0f, 5.0f, 0}};
  for (const auto& c : cases) EXPECT_EQ(CompareVisibleCharDistance(&c[0], &c[1]), static_cast<int>(c[2])) << c[0];
}

TEST(TerrainBlockSlotTest, StartsEmptyAndFreesItsVertices) {
  auto* slot = new TerrainBlockSlot;
  EXPECT_EQ(slot->m_Column, -1);
  EXPECT_EQ(slot->m_Row, -1);
  EXPECT_EQ(slot->m_Index, -1);
  EXPECT_EQ(slot->m_BaseVertex, 0);
  EXPECT_EQ(slot->m_pVertexBuffer, nullptr);
  // The slot owns this block and must release it with free, to match malloc. Deleting through the
  // base only reaches that code if the list node's destructor is virtual.
  slot->m_pVertices = std::malloc(64);
  CBRG_ListNode* node = slot;
  delete node;  // through the list-node base; the sanitiser build checks the free
}
