// Collision mesh over a synthetic brush set: chunk checks, grid collection rules, segment and
// ray tests, boxes, point queries and sweeps.
#include "engine/world/CollisionMesh.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/MathLib.h"
#include "tests/common/BrushSetWriter.h"

namespace {

using V3 = CBRG_Vector3;

// Adds a face whose cached plane normal points along `up`.
uint32_t AddFacing(SyntheticBrush& b, V3 p0, V3 p1, V3 p2, const V3& up) {
  const V3 n = V3::Cross(p2 - p1, p0 - p1);  // the cache reverses the vertices
  if (V3::Dot(n, up) < 0.0f) std::swap(p0, p2);
  const float a[3] = {p0.x, p0.y, p0.z}, c[3] = {p1.x, p1.y, p1.z}, d[3] = {p2.x, p2.y, p2.z};
  return b.AddTriangle(a, c, d);
}

// A 4 x 4 grid of 100-unit cells from (0, 0): a floor at y = 0 over the whole grid (two faces
// listed in every cell), a small face spanning the four middle cells, and a steep face.
class CollisionMeshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SyntheticBrush& floor = set.Add();
    AddFacing(floor, V3{0, 0, 0}, V3{400, 0, 0}, V3{400, 0, 400}, V3{0, 1, 0});
    AddFacing(floor, V3{0, 0, 0}, V3{400, 0, 400}, V3{0, 0, 400}, V3{0, 1, 0});
    SyntheticBrush& extra = set.Add();
    middle = AddFacing(extra, V3{190, 20, 190}, V3{210, 20, 190}, V3{200, 20, 210}, V3{0, 1, 0});
    // Steep: normal y = 0.2, rising from y 0 to 300 at z 50.
    const V3 n{0, 0.2f, -std::sqrt(1.0f - 0.04f)};
    V3 along = V3::Cross(n, V3{1, 0, 0});
    along.Normalize();
    if (along.y < 0) along = -along;
    steep = AddFacing(extra, V3{40, 0, 50}, V3{60, 0, 50}, V3{50, 0, 50} + along * (300.0f / along.y), n);
    SyntheticBrush& skipped = set.Add();
    AddFacing(skipped, V3{0, 5, 0}, V3{10, 5, 0}, V3{0, 5, 10}, V3{0, 1, 0});
    skipped.flags = kBrushNotCollidable;
    desc.columns = 4;
    desc.rows = 4;
    desc.cells.resize(16);
    for (auto& c : desc.cells) c = {{0, 0}, {0, 1}};
    for (int i : {5, 6, 9, 10}) desc.cells[i].push_back({1, static_cast<uint16_t>(middle)});
    desc.cells[0].push_back({1, static_cast<uint16_t>(steep)});
  }
  int Load() {
    chunk = desc.Write();
    const auto& records = set.Records();
    return mesh.LoadChunk(chunk.data(), static_cast<uint32_t>(chunk.size()), records.data(),
                          static_cast<uint32_t>(records.size()));
  }
  std::vector<V3> Collect(const V3& centre, float radius, int capacity = 300) {
    std::vector<uint8_t> out(static_cast<size_t>(capacity) * kBrushVertexStride);
    int count = -1;
    mesh.CollectTriangles(centre, radius, out.data(), capacity, &count);
    std::vector<V3> v(static_cast<size_t>(std::max(count, 0)) * 3);
    for (size_t i = 0; i < v.size(); ++i) std::memcpy(&v[i], &out[i * kBrushVertexStride], 12);
    return v;
  }
  static SceneBox Box(const V3& centre, const V3& half, uint32_t mask) {
    SceneBox b;
    b.world.SetRow(3, centre);
    b.half = half;
    b.mask = mask;
    return b;
  }

  SyntheticBrushSet set;
  CollisionChunkDesc desc;
  std::vector<uint8_t> chunk;
  CBRG_CollisionMesh mesh;
  uint32_t middle = 0, steep = 0;
};

TEST_F(CollisionMeshTest, EmptyGridGivesNeutralResults) {
  int count = 7, boxHit = 0;
  uint8_t buf[44 * 3];
  mesh.CollectTriangles(V3{0, 0, 0}, 100, buf, 3, &count);
  EXPECT_EQ(count, 7);
  EXPECT_EQ(mesh.HitTestSegment(V3{0, 10, 0}, V3{0, -10, 0}, 100, 0), 0);
  EXPECT_FLOAT_EQ(mesh.RayCast(V3{0, 10, 0}, V3{0, -1, 0}, 100, &boxHit, 0, 0), -1.0f);
  CBRG_Matrix body(1);
  EXPECT_EQ(mesh.SweepMove(&body, V3{1, 1, 1}, V3{5, 0, 0}, nullptr, 0, 1), 0);
  EXPECT_FLOAT_EQ(body.m[3][0], 0.0f);
  EXPECT_EQ(mesh.QueryPoint(&body, ~0u), 0u);
}

TEST_F(CollisionMeshTest, SmallRadiusCollectsAs200AndFaceInFourCellsOnce) {
  ASSERT_EQ(Load(), 0);
  const auto small = Collect(V3{200, 10, 200}, 50);
  const auto wide = Collect(V3{200, 10, 200}, 200);
  EXPECT_EQ(small.size(), wide.size());
  int middleCount = 0;
  for (size_t i = 0; i < small.size(); i += 3)
    if (small[i].y == 20.0f) ++middleCount;
  EXPECT_EQ(middleCount, 1);
  EXPECT_EQ(small.size(), 9u);  // two floor faces and the middle face, each once
}

TEST_F(CollisionMeshTest, SquarePastTheGridStillCollectsInsideCells) {
  ASSERT_EQ(Load(), 0);
  EXPECT_EQ(Collect(V3{390, 10, 390}, 300).size(), 9u);
  EXPECT_TRUE(Collect(V3{-600, 10, -600}, 300).empty());
}

TEST_F(CollisionMeshTest, SteepFaceCollectedOnlyWhenItsTopIsLow) {
  ASSERT_EQ(Load(), 0);
  auto hasSteep = [](const std::vector<V3>& v) {
    for (const V3& p : v)
      if (p.y > 100.0f) return true;
    return false;
  };
  // Top at 300: more than 210 above a centre at y 10.
  EXPECT_FALSE(hasSteep(Collect(V3{50, 10, 50}, 200)));
  // Centre at y 150: the face lies between y - 70 (partly) and y + 210.
  EXPECT_TRUE(hasSteep(Collect(V3{50, 150, 50}, 200)));
}

TEST_F(CollisionMeshTest, CollectionStopsWhenOutputIsFull) {
  ASSERT_EQ(Load(), 0);
  EXPECT_EQ(Collect(V3{200, 10, 200}, 200, 4).size(), 3u);
}

TEST_F(CollisionMeshTest, RaysAndSegmentsHitFloorAndBoxes) {
  ASSERT_EQ(Load(), 0);
  int boxHit = 5;
  EXPECT_NEAR(mesh.RayCast(V3{120, 50, 130}, V3{0, -1, 0}, 500, &boxHit, 0, 0), 50.0f, 1e-3f);
  EXPECT_EQ(boxHit, 0);
  uintptr_t value = 9;
  // Upwards nothing is hit: the maximum distance with value 0.
  EXPECT_FLOAT_EQ(mesh.RayCastNearest(&value, V3{120, 50, 130}, V3{0, 1, 0}, 500, 0), 500.0f);
  EXPECT_EQ(value, 0u);
  SceneBox box = Box(V3{350, 50, 50}, V3{10, 10, 10}, 1);
  box.rayValue = 42;
  mesh.AddCollider(&box);
  EXPECT_NEAR(mesh.RayCastNearest(&value, V3{300, 50, 50}, V3{1, 0, 0}, 500, 0), 40.0f, 1e-3f);
  EXPECT_EQ(value, 42u);
  // A segment meeting the box at exactly the maximum distance hits it.
  EXPECT_EQ(mesh.HitTestSegment(V3{300, 50, 50}, V3{399, 50, 50}, 40.0f, 0), 1);
  EXPECT_EQ(mesh.HitTestSegment(V3{300, 50, 50}, V3{399, 50, 50}, 39.9f, 0), 0);
  EXPECT_EQ(mesh.HitTestSegment(V3{300, 50, 50}, V3{399, 50, 50}, 100.0f, 1), 0);  // excluded
  // Bit 4 hides the box from RayCast, and ignoring boxes sees only faces.
  box.mask = 0x11;
  EXPECT_FLOAT_EQ(mesh.RayCast(V3{300, 50, 50}, V3{1, 0, 0}, 80, &boxHit, 0, 0), 80.0f);
  box.mask = 1;
  EXPECT_NEAR(mesh.RayCast(V3{300, 50, 50}, V3{1, 0, 0}, 80, &boxHit, 0, 0), 40.0f, 1e-3f);
  EXPECT_EQ(boxHit, 1);
  EXPECT_FLOAT_EQ(mesh.RayCast(V3{300, 50, 50}, V3{1, 0, 0}, 80, &boxHit, 0, 1), 80.0f);
  EXPECT_EQ(box.scratch, 0u);
  mesh.RemoveCollider(&box);
  EXPECT_FLOAT_EQ(mesh.RayCastNearest(&value, V3{300, 50, 50}, V3{1, 0, 0}, 80, 0), 80.0f);
}

TEST_F(CollisionMeshTest, PointQueryReturnsBoxValueOfMatchingMask) {
  ASSERT_EQ(Load(), 0);
  SceneBox a = Box(V3{150, 10, 150}, V3{20, 20, 20}, 0x4);
  a.value = 7;
  mesh.AddCollider(&a);
  CBRG_Matrix at(1);
  at.SetRow(3, V3{155, 5, 150});
  EXPECT_EQ(mesh.QueryPoint(&at, 0x4), 7u);
  EXPECT_EQ(mesh.QueryPoint(&at, 0x8), 0u);
  at.SetRow(3, V3{250, 5, 150});
  EXPECT_EQ(mesh.QueryPoint(&at, 0x4), 0u);
  mesh.RemoveCollider(&a);
}

TEST_F(CollisionMeshTest, SweepRestsOnFloor) {
  ASSERT_EQ(Load(), 0);
  CBRG_Matrix body(1);
  body.SetRow(3, V3{100, 40, 100});
  CollisionHit hit{};
  mesh.SweepMove(&body, V3{30, 30, 30}, V3{0, -100, 0}, &hit, 1, 1);
  EXPECT_NEAR(body.m[3][1], 30.0f, 0.5f);
  EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
}

// A body of radius 30 at x = 95 moving +x towards a wall whose face is at x = 190, so it stops
// near x = 160, 2.17 sphere units in: the move runs in half-unit sub-steps and the result is the
// collision flag of the last pass only. A move of 5.25 units ends with a quarter step that meets
// the wall; one of 5.004 ends with a pass too short to reach it from where the sphere stopped
// (0.01 short of the wall), which reports no collision although the body stands against it.
// A length a hair above a whole number of half steps is the same case, so whether a move of
// exactly 5 units reports the wall depends on how its length rounds.
struct WallSweep {
  const char* name;
  SqrtRoutine root;
  float motion;
  int result;
};

class CollisionMeshWallSweepTest : public CollisionMeshTest, public ::testing::WithParamInterface<WallSweep> {
 protected:
  void SetUp() override {
    CollisionMeshTest::SetUp();
    m_saved = g_pfnSqrt;
    g_pfnSqrt = GetParam().root;
  }
  void TearDown() override { g_pfnSqrt = m_saved; }

 private:
  SqrtRoutine m_saved = nullptr;
};

TEST_P(CollisionMeshWallSweepTest, StopsAtTheBoxAndReportsTheLastPass) {
  ASSERT_EQ(Load(), 0);
  SceneBox wall = Box(V3{200, 40, 100}, V3{10, 40, 80}, 1);
  mesh.AddCollider(&wall);
  CBRG_Matrix body(1);
  body.SetRow(3, V3{95, 31, 100});
  CollisionHit hit{};
  EXPECT_EQ(mesh.SweepMove(&body, V3{30, 30, 30}, V3{GetParam().motion, 0, 0}, &hit, 0, 1), GetParam().result);
  EXPECT_LE(body.m[3][0], 160.0f);
  EXPECT_GT(body.m[3][0], 159.5f);
  EXPECT_NEAR(body.m[3][1], 31.0f, 1e-3f);
  EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f);
  mesh.RemoveCollider(&wall);
}

// The estimate's error (up to about 0.07 %) moves a 5-unit length by up to 0.004 units, within
// the quarter step but not within the 0.01 gap: the short last pass is checked with the exact root.
const WallSweep kWallSweeps[] = {
    {"ExactRootQuarterStepMeetsTheWall", SqrtFPU, 157.5f, 1},
    {"EstimateQuarterStepMeetsTheWall", SqrtSSE, 157.5f, 1},
    {"ExactRootShortLastPassMissesTheWall", SqrtFPU, 150.12f, 0},
};

INSTANTIATE_TEST_SUITE_P(Sweeps, CollisionMeshWallSweepTest, ::testing::ValuesIn(kWallSweeps),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CollisionMeshTest, LongMoveTowardsNegativeXMeetsWhatItPasses) {
  ASSERT_EQ(Load(), 0);
  SceneBox wall = Box(V3{60, 40, 200}, V3{10, 40, 190}, 1);
  mesh.AddCollider(&wall);
  CBRG_Matrix body(1);
  body.SetRow(3, V3{390, 31, 200});
  mesh.SweepMove(&body, V3{30, 30, 30}, V3{-380, 0, 0}, nullptr, 0, 1);
  EXPECT_GE(body.m[3][0], 99.5f);
  mesh.RemoveCollider(&wall);
}

// A grid of 500-unit cells from (-2000, -2000), a floor at y = 0 listed in every cell. Just
// before a cell edge, (x + 2000) * 0.002 rounds up to the next whole number, naming the cell past
// the edge; a ray straight down there must still meet the floor (z 499.99997 is where weather
// flakes fell through a roof and floor).
TEST(CollisionMeshGridEdgeTest, RaysAndSegmentsStraightDownBesideEveryCellEdgeMeetTheFloor) {
  SyntheticBrushSet set;
  SyntheticBrush& floor = set.Add();
  AddFacing(floor, V3{-2000, 0, -2000}, V3{2000, 0, -2000}, V3{2000, 0, 1000}, V3{0, 1, 0});
  AddFacing(floor, V3{-2000, 0, -2000}, V3{2000, 0, 1000}, V3{-2000, 0, 1000}, V3{0, 1, 0});
  CollisionChunkDesc desc;
  desc.cellSize = 500.0f;
  desc.columns = 8;
  desc.rows = 6;
  desc.originX = desc.originZ = -2000.0f;
  desc.cells.assign(48, {{0, 0}, {0, 1}});
  const std::vector<uint8_t> chunk = desc.Write();
  CBRG_CollisionMesh mesh;
  ASSERT_EQ(mesh.LoadChunk(chunk.data(), static_cast<uint32_t>(chunk.size()), set.Records().data(),
                           static_cast<uint32_t>(set.Records().size())),
            0);
  // The seven inner edges across x (z in a cell's middle), then the five across z: a hair before,
  // on and a hair past each.
  std::vector<V3> points;
  for (int k = 1; k <= 7 + 5; ++k) {
    const bool alongX = k < 8;
    const float edge = -2000.0f + 500.0f * static_cast<float>(alongX ? k : k - 7);
    for (float v : {std::nextafter(edge, -1e9f), edge, std::nextafter(edge, 1e9f)})
      points.push_back(alongX ? V3{v, 100, -250} : V3{-250, 100, v});
  }
  for (const V3& p : points) {
    int boxHit = 5;
    EXPECT_NEAR(mesh.RayCast(p, V3{0, -1, 0}, 500, &boxHit, 0, 0), 100.0f, 1e-3f) << p.x << ", " << p.z;
    EXPECT_EQ(mesh.HitTestSegment(p, V3{p.x, -100, p.z}, 500, 0), 1) << p.x << ", " << p.z;
  }
}

struct BadChunk {
  const char* name;
  void (*edit)(CollisionChunkDesc*, std::vector<uint8_t>*);
};

class CollisionChunkBadInputTest : public CollisionMeshTest, public ::testing::WithParamInterface<BadChunk> {};

TEST_P(CollisionChunkBadInputTest, RefusedAndGridLeftEmpty) {
  CollisionChunkDesc d = desc;
  std::vector<uint8_t> bytes;
  GetParam().edit(&d, &bytes);
  if (bytes.empty()) bytes = d.Write();
  const auto& records = set.Records();
  EXPECT_NE(mesh.LoadChunk(bytes.data(), static_cast<uint32_t>(bytes.size()), records.data(),
                           static_cast<uint32_t>(records.size())),
            0);
  EXPECT_EQ(mesh.Columns(), 0);
  int boxHit = 0;
  EXPECT_FLOAT_EQ(mesh.RayCast(V3{120, 50, 130}, V3{0, -1, 0}, 500, &boxHit, 0, 0), -1.0f);
}

const BadChunk kBadChunks[] = {
    {"ShortHeader", [](CollisionChunkDesc* d, std::vector<uint8_t>* b) { *b = d->Write(); b->resize(12); }},
    {"ZeroCellSize", [](CollisionChunkDesc* d, std::vector<uint8_t>*) { d->cellSize = 0; }},
    {"NanCellSize", [](CollisionChunkDesc* d, std::vector<uint8_t>*) { d->cellSize = NAN; }},
    {"InfiniteCellSize", [](CollisionChunkDesc* d, std::vector<uint8_t>*) { d->cellSize = INFINITY; }},
    {"NegativeColumns", [](CollisionChunkDesc* d, std::vector<uint8_t>*) { d->columns = -4; }},
    {"HugeRows",
     [](CollisionChunkDesc* d, std::vector<uint8_t>* b) {
       *b = d->Write();
       const int32_t rows = 0x7FFFFFFF;
       std::memcpy(b->data() + 8, &rows, 4);
     }},
    {"CellCountPastEnd", [](CollisionChunkDesc* d, std::vector<uint8_t>* b) { *b = d->Write(); b->resize(b->size() - 9); }},
    {"MeshIndexOutside", [](CollisionChunkDesc* d, std::vector<uint8_t>*) { d->cells[3].push_back({3, 0}); }},
    {"FaceIndexOutside", [](CollisionChunkDesc* d, std::vector<uint8_t>*) { d->cells[3].push_back({0, 2}); }},
    {"FaceOfSkippedBrush", [](CollisionChunkDesc* d, std::vector<uint8_t>*) { d->cells[3].push_back({2, 1}); }},
};

INSTANTIATE_TEST_SUITE_P(Chunks, CollisionChunkBadInputTest, ::testing::ValuesIn(kBadChunks),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
