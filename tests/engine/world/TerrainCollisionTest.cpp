// The landscape's collision over a generated terrain: marched segment and ray queries, point
// queries, triangle collection, the swept ellipsoid with its height clamp and collider filing.
#include "engine/world/TerrainCollision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "engine/world/LandscapeScene.h"
#include "tests/engine/world/TerrainTestSupport.h"

namespace {

using V3 = CBRG_Vector3;
using hx::test::TestLandscape;

// A node whose collision boxes count how often they are asked for.
class MeshNode : public CBRG_SceneObject {
 public:
  // Its box in model space, as the world matrix places it.
  void GetBoundingBox(CBRG_Vector3* centre, CBRG_Vector3* halfExtents) const override {
    *centre = V3{0, 0, 0};
    *halfExtents = box.half;
  }
  const ModelCollisionMesh* CollisionBoxes() const override {
    ++asked;
    return &mesh;
  }
  ModelCollisionBox box{{0, 0, 0}, {20, 20, 20}};
  ModelCollisionMesh mesh{1, &box};
  mutable int asked = 0;
};

class TerrainCollisionTest : public testing::Test {
 protected:
  CBRG_TerrainCollision& Collision() { return land.TerrainCollision(); }
  // A node at a point (model space centred on it) of the given type, filed in its patches.
  MeshNode* Node(const V3& at, int32_t type, float half = 20.0f) {
    auto& node = nodes.emplace_back(std::make_unique<MeshNode>());
    node->m_Centre = at;
    node->m_HalfExtents = V3{half, half, half};
    node->m_Radius = half * 1.8f;
    node->m_Type = type;
    node->m_World.SetIdentityTranslation(at);
    node->m_World.Inverse(&node->m_InvWorld);
    node->box.half = V3{half, half, half};
    land.File(node.get());
    return node.get();
  }
  SceneBox* Box(const V3& at, float half, uint32_t mask = 1, uint32_t value = 0) {
    auto& box = boxes.emplace_back(std::make_unique<SceneBox>());
    box->world.SetIdentityTranslation(at);
    box->half = V3{half, half, half};
    box->mask = mask;
    box->value = value;
    box->rayValue = value;
    Collision().AddCollider(box.get());
    return box.get();
  }
  void TearDown() override {
    for (auto& b : boxes) Collision().RemoveCollider(b.get());
  }

  TestLandscape land;
  std::vector<std::unique_ptr<MeshNode>> nodes;
  std::vector<std::unique_ptr<SceneBox>> boxes;
};

TEST_F(TerrainCollisionTest, LandscapeHandsOutItsTerrainCollision) {
  EXPECT_EQ(land.GetCollision(), &land.TerrainCollision());
  EXPECT_EQ(land.GetCollision()->m_pOwner, &land);
}

TEST_F(TerrainCollisionTest, ShortSegmentsAndRaysLookAtNothing) {
  const V3 start{0, -50, 0};  // under the ground: any step would hit
  EXPECT_EQ(Collision().HitTestSegment(start, V3{24, -50, 0}, 1000.0f, 0), 0);
  uintptr_t value = 7;
  EXPECT_EQ(Collision().RayCastNearest(&value, start, V3{1, 0, 0}, 24.0f, 0), -1.0f);
  EXPECT_EQ(value, 7u);
  int boxHit = 0;
  EXPECT_EQ(Collision().RayCast(start, V3{1, 0, 0}, 24.0f, &boxHit, 1, 0), -1.0f);
  EXPECT_EQ(Collision().RayCast(start, V3{1, 0, 0}, 1.5f, &boxHit, 0, 0), -1.0f);
  EXPECT_EQ(Collision().RayCast(start, V3{1, 0, 0}, 2.0f, &boxHit, 0, 0), 2.0f);
}

// Rays far longer than the terrain (or endless) end with the terrain: above it, along it and
// straight up they meet nothing, and every query answers.
struct LongRayCase {
  const char* name;
  float length;
  V3 direction;
};
void PrintTo(const LongRayCase& c, std::ostream* os) { *os << c.name; }

class TerrainLongRayTest : public TerrainCollisionTest, public testing::WithParamInterface<LongRayCase> {};

TEST_P(TerrainLongRayTest, EveryQueryAnswersEmpty) {
  const V3 origin{0, 9000, 0};
  const float length = GetParam().length;
  const V3 dir = GetParam().direction;
  uintptr_t value = 7;
  EXPECT_EQ(Collision().RayCastNearest(&value, origin, dir, length, 0), -1.0f);
  EXPECT_EQ(value, 7u);
  int boxHit = 1;
  EXPECT_EQ(Collision().RayCast(origin, dir, length, &boxHit, 1, 0), -1.0f);
  EXPECT_EQ(Collision().RayCast(origin, dir, length, &boxHit, 0, 0), -1.0f);
  EXPECT_EQ(boxHit, 0);
  const V3 end = origin + dir * 4e7f;
  EXPECT_EQ(Collision().HitTestSegment(origin, end, length, 0), 0);
}

const LongRayCase kLongRays[] = {
    {"EndlessAlongX", std::numeric_limits<float>::infinity(), V3{1, 0, 0}},
    {"EndlessUp", std::numeric_limits<float>::infinity(), V3{0, 1, 0}},
    {"FortyMillionAlongX", 4e7f, V3{1, 0, 0}},
    {"FortyMillionUp", 4e7f, V3{0, 1, 0}},
    {"FortyMillionAcross", 4e7f, V3{0.6f, 0, -0.8f}},
};
INSTANTIATE_TEST_SUITE_P(Rays, TerrainLongRayTest, testing::ValuesIn(kLongRays),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TerrainCollisionTest, SegmentIsTestedOnlyUpToTheLimit) {
  // The ridge's slope reaches height 100 at x = 250.
  const V3 start{0, 100, 0}, end{1000, 100, 0};
  EXPECT_EQ(Collision().HitTestSegment(start, end, 240.0f, 0), 0);
  EXPECT_EQ(Collision().HitTestSegment(start, end, 260.0f, 0), 1);
  // The scene's own segment test answers through its terrain.
  EXPECT_EQ(land.HitTestSegment(start, end, 240.0f), 0);
  EXPECT_EQ(land.HitTestSegment(start, end, 260.0f), 1);
}

TEST_F(TerrainCollisionTest, RayLeavingTheTerrainHitsOnlyBelowTheFloor) {
  int boxHit = 1;
  // Column 11 has no resident block, so leave through the west edge (x below -12000).
  EXPECT_EQ(Collision().RayCast(V3{-11900, 100, 0}, V3{-1, 0, 0}, 1000.0f, &boxHit, 1, 0), -1.0f);
  const float d = Collision().RayCast(V3{-11900, -900, 0}, V3{-0.6f, -0.8f, 0}, 1000.0f, &boxHit, 1, 0);
  EXPECT_GT(d, 0.0f);
  EXPECT_EQ(boxHit, 0);
  EXPECT_EQ(Collision().HitTestSegment(V3{-11900, -990, 0}, V3{-12500, -1010, 0}, 1000.0f, 0), 1);
}

TEST_F(TerrainCollisionTest, HillHidesAnObjectBehindIt) {
  Node(V3{900, 100, 0}, kNodeOwnMesh);
  uintptr_t value = 0;
  EXPECT_EQ(Collision().RayCastNearest(&value, V3{0, 100, 0}, V3{1, 0, 0}, 2000.0f, 0), -1.0f);
  // Above the ridge the object is found.
  const float d = Collision().RayCastNearest(&value, V3{0, 500, 0}, V3{1, 0, 0}, 2000.0f, 0);
  EXPECT_EQ(d, -1.0f);  // the node lies at y 100, the ray at y 500: nothing on the way
  MeshNode* high = Node(V3{900, 500, 0}, kNodeOwnMesh);
  EXPECT_NEAR(Collision().RayCastNearest(&value, V3{0, 500, 0}, V3{1, 0, 0}, 2000.0f, 0), 880.0f, 0.01f);
  EXPECT_EQ(value, reinterpret_cast<uintptr_t>(high));
}

struct KindCase {
  const char* name;
  int32_t type;
  uint32_t flags;
  bool hit;
};
class TerrainKindTest : public TerrainCollisionTest, public testing::WithParamInterface<KindCase> {};

TEST_P(TerrainKindTest, RayCastNearestTestsObjectsByKind) {
  MeshNode* node = Node(V3{-500, 100, 0}, GetParam().type);
  node->m_Flags = GetParam().flags;
  uintptr_t value = 0;
  const float d = Collision().RayCastNearest(&value, V3{-1000, 100, 0}, V3{1, 0, 0}, 1400.0f, 0);
  if (GetParam().hit) {
    EXPECT_NEAR(d, 480.0f, 0.1f);
    EXPECT_EQ(value, reinterpret_cast<uintptr_t>(node));
  } else {
    EXPECT_EQ(d, -1.0f);
  }
}
const KindCase kKinds[] = {{"LodMesh", kNodeLodMesh, 0, true},   {"OwnMesh", kNodeOwnMesh, 0, true},
                           {"Box", kNodeBox, 0, true},           {"NoRay", kNodeNoRay, 0, false},
                           {"BoxFlag20", kNodeBox, kNodeNoBoxRay, false}};
INSTANTIATE_TEST_SUITE_P(Kinds, TerrainKindTest, testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TerrainCollisionTest, ObjectOverTwoPatchesIsTestedOnce) {
  // Patch columns meet at x = 0 (origin -12000, 2000-unit patches).
  MeshNode* node = Node(V3{0, 500, 1000}, kNodeOwnMesh, 100.0f);
  node->box.half = V3{1, 1, 1};  // the segment passes beside its only box
  EXPECT_EQ(Collision().HitTestSegment(V3{-1000, 500, 1050}, V3{1000, 500, 1050}, 5000.0f, 0), 0);
  EXPECT_EQ(node->asked, 1);
}

TEST_F(TerrainCollisionTest, RayCastTerrainOnlyIgnoresBoxes) {
  Box(V3{-300, 100, 0}, 50, 1, 9);
  int boxHit = 0;
  EXPECT_NEAR(Collision().RayCast(V3{-1000, 100, 0}, V3{1, 0, 0}, 2000.0f, &boxHit, 1, 0), 650.0f, 0.01f);
  EXPECT_EQ(boxHit, 1);
  EXPECT_EQ(Collision().RayCast(V3{-1000, 100, 0}, V3{1, 0, 0}, 2000.0f, &boxHit, 1, 1), 1250.0f);
  EXPECT_EQ(boxHit, 0);
  // A box with flag 0x10 is not seen by the ray cast.
  boxes.back()->mask = 0x11;
  EXPECT_EQ(Collision().RayCast(V3{-1000, 100, 0}, V3{1, 0, 0}, 2000.0f, &boxHit, 1, 0), 1250.0f);
  EXPECT_EQ(boxes.back()->scratch, 0u);
}

TEST_F(TerrainCollisionTest, HitNotYetPassedWhenTheMarchEndsIsReported) {
  Box(V3{-1000 + 1015, 100, 0}, 20, 1, 5);  // front face 995 along the ray
  uintptr_t value = 0;
  EXPECT_NEAR(Collision().RayCastNearest(&value, V3{-1000, 100, 0}, V3{1, 0, 0}, 999.0f, 0), 995.0f, 0.01f);
  EXPECT_EQ(value, 5u);
  int boxHit = 0;
  EXPECT_NEAR(Collision().RayCast(V3{-1000, 100, 0}, V3{1, 0, 0}, 999.0f, &boxHit, 1, 0), 995.0f, 0.01f);
  EXPECT_EQ(boxHit, 1);
}

TEST_F(TerrainCollisionTest, QueryPointGivesTheBoxValueForAMatchingMask) {
  Box(V3{-3000, 50, -3000}, 100, 0x4, 42);
  CBRG_Matrix at;
  at.SetIdentityTranslation(V3{-2950, 50, -3000});
  EXPECT_EQ(Collision().QueryPoint(&at, 0x4), 42u);
  EXPECT_EQ(Collision().QueryPoint(&at, 0x8), 0u);
  EXPECT_EQ(land.QueryPoint(V3{-2950, 50, -3000}, 0x4), 42u);  // the scene's point query
  at.SetIdentityTranslation(V3{-2800, 50, -3000});
  EXPECT_EQ(Collision().QueryPoint(&at, 0x4), 0u);
}

TEST_F(TerrainCollisionTest, CollidersAreFiledIntoThePatchesTheyCover) {
  SceneBox* box = Box(V3{0, 0, 0}, 100);  // square +-170 over the corner of four patches
  int filed = 0;
  for (int32_t i = 0; i < land.PatchCount(); ++i) filed += static_cast<int>(land.Patch(i)->colliders.Count());
  EXPECT_EQ(filed, 4);
  Collision().RemoveCollider(box);
  filed = 0;
  for (int32_t i = 0; i < land.PatchCount(); ++i) filed += static_cast<int>(land.Patch(i)->colliders.Count());
  EXPECT_EQ(filed, 0);
  EXPECT_EQ(box->grid[0], -1);
}

TEST_F(TerrainCollisionTest, CollectsTrianglesOfResidentPatchesSplitAsDrawn) {
  std::vector<uint8_t> out(300 * 44);
  int count = 0;
  // 100 around a point inside one patch: a 2 x 2 vertex range gives 2 x 2 quads... the range
  // is widened to whole 200-unit cells: x 100..300 and z 100..300 cover cells 0..1 each way.
  Collision().CollectTriangles(V3{200, 0, 200}, 100.0f, out.data(), 300, &count);
  ASSERT_GT(count, 0);
  EXPECT_EQ(count % 2, 0);
  for (int t = 0; t < count; ++t) {
    float v[3][3];
    for (int k = 0; k < 3; ++k) std::memcpy(v[k], &out[static_cast<size_t>(t * 3 + k) * 44], 12);
    // Every vertex lies on the 200-unit lattice, and the triangle's centroid height matches the
    // height query on the drawn triangles.
    for (auto& p : v) EXPECT_EQ(std::fmod(std::fabs(p[0]), 200.0f), 0.0f);
    const float cx = (v[0][0] + v[1][0] + v[2][0]) / 3.0f, cz = (v[0][2] + v[1][2] + v[2][2]) / 3.0f;
    const float cy = (v[0][1] + v[1][1] + v[2][1]) / 3.0f;
    EXPECT_NEAR(land.GetHeight(cx, cz, nullptr), cy, 0.01f);
  }
  // The patches of column 11 are not resident: nothing there.
  Collision().CollectTriangles(V3{11000, 0, 0}, 100.0f, out.data(), 300, &count);
  EXPECT_EQ(count, 0);
  // No room for six more records: stops.
  Collision().CollectTriangles(V3{200, 0, 200}, 100.0f, out.data(), 5, &count);
  EXPECT_EQ(count, 0);
}

TEST_F(TerrainCollisionTest, SweepLandsOnTheGroundAndIsClampedAboveIt) {
  CBRG_Matrix body;
  body.SetIdentityTranslation(V3{-2000, 80, -2000});
  CollisionHit hit{};
  Collision().SweepMove(&body, V3{30, 60, 30}, V3{0, -200, 0}, &hit, 1, 1);
  EXPECT_GE(body.GetRow(3).y, 60.0f - 0.01f);
  EXPECT_LE(body.GetRow(3).y, 61.0f);
  // Outside the terrain the floor is -1000.
  body.SetIdentityTranslation(V3{-13000, -900, 0});
  Collision().SweepMove(&body, V3{30, 60, 30}, V3{0, -500, 0}, nullptr, 1, 1);
  EXPECT_NEAR(body.GetRow(3).y, -1000.0f + 60.0f, 0.01f);
}

TEST_F(TerrainCollisionTest, LongMoveTowardsMinusXIsStoppedByABox) {
  Box(V3{-3000, 100, 0}, 100, 1, 3);
  CBRG_Matrix body;
  body.SetIdentityTranslation(V3{-2000, 100, 0});
  // The gathered square covers the whole move: the box 900 units away stops the body.
  Collision().SweepMove(&body, V3{30, 60, 30}, V3{-2000, 0, 0}, nullptr, 0, 1);
  EXPECT_LT(body.GetRow(3).x, -2800.0f);
  EXPECT_GT(body.GetRow(3).x, -2900.0f + 29.0f);  // held off the box's face by the radius
}

}  // namespace
