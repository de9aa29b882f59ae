// Brush face caches: slices per collidable brush, boxes and reversed face triangles, bad
// indices, pool growth past one block and free counts after Clear.
#include "engine/world/BrushCache.h"

#include <gtest/gtest.h>

#include "tests/common/BrushSetWriter.h"

namespace {

using V3 = CBRG_Vector3;

// Exercises a cache that hands out boxes and planes for single brush faces, drawing its entries
// from pools that grow in blocks. Each test fills a synthetic brush set, passes its records to
// Setup and then requests entries by brush and face index, with null meaning a refusal. Setup has
// to come first, because it lays out the per-brush slices that the requests look into.
const float kA[3] = {0, 0, 0}, kB[3] = {4, 2, 0}, kC[3] = {0, 0, 6};

TEST(BrushCacheTest, NotCollidableBrushHasNoSlotsAndRefusesFaces) {
  SyntheticBrushSet set;
  set.Add().AddTriangle(kA, kB, kC);
  SyntheticBrush& skipped = set.Add();
  skipped.AddTriangle(kA, kB, kC);
  skipped.flags = kBrushNotCollidable;
  set.Add().AddTriangle(kA, kB, kC);
  CBRG_BrushCache cache;
  cache.Setup(set.Records().data(), 3);
  EXPECT_EQ(cache.Entry(0).faceCount, 1u);
  EXPECT_EQ(cache.Entry(1).faceCount, 0u);
  EXPECT_EQ(cache.Entry(1).boxes, nullptr);
  // The skipped brush takes no room in the shared array, so brush 2's slice starts right after
  // brush 0's single slot.
  EXPECT_EQ(cache.Entry(2).boxes, cache.Entry(0).boxes + 1);
  EXPECT_EQ(cache.CacheFaceBox(1, 0), nullptr);
  EXPECT_EQ(cache.CacheFace(1, 0), nullptr);
  // Brush index 3 is one past the three records; in the next check, face 1 is one past brush 0's
  // only face.
  EXPECT_EQ(cache.CacheFaceBox(3, 0), nullptr);
  EXPECT_EQ(cache.CacheFace(0, 1), nullptr);
  EXPECT_EQ(cache.FaceBoxCount() + cache.FaceEntryCount(), 0u);
}

TEST(BrushCacheTest, FaceBoxAndReversedFaceWithPlane) {
  SyntheticBrushSet set;
  SyntheticBrush& b = set.Add();
  b.AddTriangle(kA, kB, kC);
  b.slide = 0.25f;
  CBRG_BrushCache cache;
  cache.Setup(set.Records().data(), 1);
  const FaceBoxEntry* box = cache.CacheFaceBox(0, 0);
  ASSERT_NE(box, nullptr);
  // The corners span (0, 0, 0) to (4, 2, 6), which gives the centre (2, 1, 3) and a half depth of
  // 3.
  EXPECT_FLOAT_EQ(box->centre.x, 2);
  EXPECT_FLOAT_EQ(box->centre.y, 1);
  EXPECT_FLOAT_EQ(box->centre.z, 3);
  EXPECT_FLOAT_EQ(box->halfExtents.z, 3);
  const FaceEntry* f = cache.CacheFace(0, 0);
  ASSERT_NE(f, nullptr);
  EXPECT_FLOAT_EQ(f->v[0].z, 6);  // third vertex first
  EXPECT_FLOAT_EQ(f->v[2].x, 0);
  EXPECT_FLOAT_EQ(f->slide, 0.25f);
  // Every corner must satisfy dot(normal, v) + distance = 0, which also fixes the sign convention
  // of distance.
  for (const V3& v : f->v) EXPECT_NEAR(V3::Dot(f->normal, v) + f->distance, 0.0f, 1e-5f);
  // A second request keeps the one entry instead of leaking another from the pool.
  EXPECT_EQ(cache.CacheFace(0, 0), f);
  EXPECT_EQ(cache.FaceEntryCount(), 1u);
  EXPECT_EQ(cache.FacePool().FreeCount(), 4999u);
}

TEST(BrushCacheTest, FaceWithVertexOutsideBrushIsRefused) {
  SyntheticBrushSet set;
  SyntheticBrush& b = set.Add();
  b.AddTriangle(kA, kB, kC);
  // Face index 1 is valid here; it is vertex 9, beyond the triangle's three, that gets both
  // requests refused.
  b.AddFace(0, 1, 9);
  CBRG_BrushCache cache;
  cache.Setup(set.Records().data(), 1);
  EXPECT_EQ(cache.CacheFace(0, 1), nullptr);
  EXPECT_EQ(cache.CacheFaceBox(0, 1), nullptr);
}

TEST(BrushCacheTest, PoolGrowsAtEntry5001AndClearReturnsEverything) {
  SyntheticBrushSet set;
  SyntheticBrush& b = set.Add();
  const uint16_t a = b.AddVertex(0, 0, 0), c = b.AddVertex(1, 0, 0), d = b.AddVertex(0, 0, 1);
  // The faces can share three vertices because entries are counted per face; 5001 is one more than
  // a block holds.
  for (int i = 0; i < 5001; ++i) b.AddFace(a, c, d);
  CBRG_BrushCache cache;
  cache.Setup(set.Records().data(), 1);
  for (uint32_t i = 0; i < 5000; ++i) ASSERT_NE(cache.CacheFace(0, i), nullptr);
  EXPECT_EQ(cache.FacePool().TotalCount(), 5000u);
  ASSERT_NE(cache.CacheFace(0, 5000), nullptr);
  EXPECT_EQ(cache.FacePool().TotalCount(), 10000u);
  // Two blocks of 5000 less the 5001 entries in use.
  EXPECT_EQ(cache.FacePool().FreeCount(), 4999u);
  cache.CacheFaceBox(0, 0);
  cache.Clear();
  cache.Setup(set.Records().data(), 1);
  // Clear gives entries back but keeps the grown blocks, so the total stays at 10000.
  EXPECT_EQ(cache.FacePool().FreeCount(), cache.FacePool().TotalCount());
  EXPECT_EQ(cache.BoxPool().FreeCount(), cache.BoxPool().TotalCount());
  EXPECT_EQ(cache.FacePool().TotalCount(), 10000u);
  EXPECT_EQ(cache.FaceEntryCount(), 0u);
}

}  // namespace
