// The world's batch cache and the quad adds its users draw with, on the recording device.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/world/BatchCache.h"
#include "tests/common/ImageFileWriters.h"
#include "tests/renderer/QueueTestSupport.h"

using namespace platform;

namespace hx::test {
namespace {

// Covers two layers: the cache, which hands the same batch to users with the same texture file
// name and shader, and the batches themselves, which collect quads up to a limit. FindOrCreate
// adds a user, Release takes one away, and the last release frees the batch along with its texture
// use. The quad tests create their batches without the cache and compare the stored vertices with
// values worked out by hand. SetUp puts the textures and shaders into a folder tree that is
// searched as a whole.
class BatchCacheTest : public QueueFixture {
 protected:
  void SetUp() override {
    QueueFixture::SetUp();
    LoadTwoShaders();
    TgaRecord tga;
    tga.width = tga.height = 1;
    tga.pixels = {0xFF, 0xFF, 0xFF, 0xFF};
    // The same file name in two folders; the texture manager finds both by the file name.
    grassA = dir.Write("Textures/Grass.tga", WriteTga(tga));
    grassB = dir.Write("Other/Deep/GRASS.TGA", WriteTga(tga));
    leaf = dir.Write("Textures/Leaf.tga", WriteTga(tga));
    shader = dir.Write("opaque.ush", "cull none\r\n");
    dir.Write("alphanoz.ush", "cull none\r\n");
    fileSystem.AddSearchDirTree(dir.Path().c_str());
  }
  // Full paths, as returned by the writer. The cache tests name the shader by its bare file name
  // instead and rely on the search folders to find it.
  std::string grassA, grassB, leaf, shader;
};

struct LookupRow {
  const char* name;
  const char* secondTexture;  // relative to the folder, or a leaf
  const char* secondShader;
  bool exclusive;
  // Whether the second lookup should return the first batch again.
  bool shared;
};

void PrintTo(const LookupRow& row, std::ostream* os) { *os << row.name; }

// Each row is a second lookup after a first one for Textures/Grass.tga with opaque.ush, not
// exclusive. The first two rows differ from it in folder or letter case alone, which does not
// count.
const LookupRow kLookupRows[] = {
    {"SameFileNameOtherFolderShares", "Other/Deep/GRASS.TGA", "opaque.ush", false, true},
    {"ShaderNameIsCaseBlind", "Textures/Grass.tga", "OPAQUE.USH", false, true},
    {"OtherShaderMakesANewBatch", "Textures/Grass.tga", "alphanoz.ush", false, false},
    {"OtherTextureMakesANewBatch", "Textures/Leaf.tga", "opaque.ush", false, false},
    {"ExclusiveIsNeverShared", "Textures/Grass.tga", "opaque.ush", true, false},
};

class BatchLookupTest : public BatchCacheTest, public ::testing::WithParamInterface<LookupRow> {};

TEST_P(BatchLookupTest, SharesOnlyNonExclusiveBatchesOfTheSameFileNameAndShader) {
  const LookupRow& row = GetParam();
  CBRG_QuadBatchCache cache;
  CBRG_QuadBatch* first = cache.FindOrCreate(&renderer, grassA.c_str(), "opaque.ush", false, 800);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->m_Capacity, 800);
  EXPECT_EQ(first->m_Exclusive, 0);
  const std::string second = dir.File(row.secondTexture);
  // The capacity asked for differs from the first on purpose: a shared batch ignores it, and a new
  // one takes it.
  CBRG_QuadBatch* again = cache.FindOrCreate(&renderer, second.c_str(), row.secondShader, row.exclusive, 20);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again == first, row.shared);
  EXPECT_EQ(cache.Count(), row.shared ? 1u : 2u);
  // Sharing shows up as a second user of the first batch. Otherwise that batch keeps its one user
  // and the cache holds two batches.
  EXPECT_EQ(cache.Users(first), row.shared ? 2 : 1);
  if (!row.shared) {
    EXPECT_EQ(again->m_Capacity, 20);
  }
  // An exclusive batch is not found by a later lookup either.
  if (row.exclusive) {
    // Both batches have the same texture and shader here, so the search must pass over the
    // exclusive one.
    EXPECT_EQ(cache.Find(grassA.c_str(), "opaque.ush"), first);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, BatchLookupTest, ::testing::ValuesIn(kLookupRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BatchCacheTest, LastReleaseFreesTheBatchAndGivesBackItsTexture) {
  CBRG_BillboardBatchCache cache;
  CBRG_BillboardBatch* a = cache.FindOrCreate(&renderer, grassA.c_str(), "opaque.ush", false, 800);
  ASSERT_NE(a, nullptr);
  // Another folder and another spelling of the shader lead to the same batch, which now has two
  // users and needs two releases.
  ASSERT_EQ(cache.FindOrCreate(&renderer, grassB.c_str(), "Opaque.ush", false, 800), a);
  cache.Release(a);
  EXPECT_EQ(cache.Count(), 1u);
  EXPECT_EQ(cache.Users(a), 1);
  cache.Release(a);
  EXPECT_EQ(cache.Count(), 0u);
  EXPECT_EQ(cache.Find(grassA.c_str(), "opaque.ush"), nullptr);
  // The texture manager no longer counts the batch's use.
  TextureRecord* again = renderer.TextureManager().FindOrLoad(grassA.c_str(), 5, 255, 0, 0);
  // The one use is the test's own, from the line above. Had the batch kept its use, the count
  // would be 2.
  EXPECT_EQ(again->refCount, 1);
  renderer.TextureManager().Release(again);
}

TEST_F(BatchCacheTest, FailedCreationKeepsNothing) {
  CBRG_QuadBatchCache cache;
  // Three ways to fail: no such texture, no such shader, and a capacity of zero. None of them may
  // leave an entry behind.
  EXPECT_EQ(cache.FindOrCreate(&renderer, dir.File("none.tga").c_str(), "opaque.ush", false, 800), nullptr);
  EXPECT_EQ(cache.FindOrCreate(&renderer, grassA.c_str(), "missing.ush", false, 800), nullptr);
  EXPECT_EQ(cache.FindOrCreate(&renderer, grassA.c_str(), "opaque.ush", false, 0), nullptr);
  EXPECT_EQ(cache.Count(), 0u);
  // Releasing what the cache does not hold changes nothing.
  CBRG_QuadBatch stray;
  cache.Release(&stray);
  EXPECT_EQ(cache.Count(), 0u);
}

TEST_F(BatchCacheTest, ClearAndSubmitReachEveryBatch) {
  CBRG_QuadBatchCache cache;
  CBRG_QuadBatch* a = cache.FindOrCreate(&renderer, grassA.c_str(), "opaque.ush", false, 8);
  // This batch is exclusive, so lookups pass over it, but submitting and clearing must reach it
  // all the same.
  CBRG_QuadBatch* b = cache.FindOrCreate(&renderer, leaf.c_str(), "opaque.ush", true, 8);
  ASSERT_TRUE(a && b);
  QuadVertex quad[4] = {};
  a->AddQuad(quad, 1.0f);
  b->AddQuad(quad, 1.0f);
  b->AddQuad(quad, 1.0f);
  renderer.BeginFrame(0, 0);
  cache.SubmitAll();
  // Three quads were added, but each batch is queued as one item.
  EXPECT_EQ(renderer.Frame().itemCount, 2u);
  renderer.EndFrame(0.0f);
  cache.ClearQuads();
  EXPECT_EQ(a->m_Used, 0);
  EXPECT_EQ(b->m_Used, 0);
}

// ---- Quad adds --------------------------------------------------------------------------------

struct AlphaRow {
  float alpha;
  uint32_t byte;
};
const AlphaRow kAlphaRows[] = {{1.0f, 255}, {0.5f, 127}, {0.0f, 0}, {-2.0f, 0}, {7.0f, 255}, {0.8f, 204}};

class QuadAlphaTest : public BatchCacheTest, public ::testing::WithParamInterface<AlphaRow> {};

TEST_P(QuadAlphaTest, AddQuadCopiesTheQuadAndSetsOnlyTheAlphaByte) {
  CBRG_QuadBatch batch;
  // The cache is not involved here, so the test gives the batch its renderer itself, ahead of
  // Create.
  batch.m_pRenderer = &renderer;
  ASSERT_EQ(batch.Create(grassA.c_str(), shader.c_str(), 0, 2), S_OK);
  QuadVertex quad[4] = {};
  for (int k = 0; k < 4; ++k) {
    quad[k].position[0] = static_cast<float>(k);
    quad[k].uv[1] = 0.25f * static_cast<float>(k);
    quad[k].colour = 0x11223344u;
  }
  batch.AddQuad(quad, GetParam().alpha);
  ASSERT_EQ(batch.m_Used, 1);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(batch.m_pVertices[k].position[0], static_cast<float>(k));
    EXPECT_EQ(batch.m_pVertices[k].uv[1], 0.25f * static_cast<float>(k));
    // The old top byte 0x11 is replaced and the colour below it stays. With alpha 0.5 the result
    // is 0x7F223344.
    EXPECT_EQ(batch.m_pVertices[k].colour, (GetParam().byte << 24) | 0x223344u);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, QuadAlphaTest, ::testing::ValuesIn(kAlphaRows));

TEST_F(BatchCacheTest, AddQuadDropsQuadsPastTheCapacity) {
  CBRG_QuadBatch batch;
  batch.m_pRenderer = &renderer;
  ASSERT_EQ(batch.Create(grassA.c_str(), shader.c_str(), 0, 2), S_OK);
  QuadVertex quad[4] = {};
  // Five quads for a capacity of two: the last three are dropped without an error and write
  // nothing past the end.
  for (int i = 0; i < 5; ++i) batch.AddQuad(quad, 1.0f);
  EXPECT_EQ(batch.m_Used, 2);
  CBRG_QuadBatch empty;  // never created
  // A batch without vertices ignores the add, so callers need not check whether Create succeeded.
  empty.AddQuad(quad, 1.0f);
  EXPECT_EQ(empty.m_Used, 0);
}

struct UprightRow {
  const char* name;
  bool noVertexPrograms;
  int32_t worldSpace;
  // Whether the stored corners should have gone through the view matrix.
  bool viewSpace;
};
void PrintTo(const UprightRow& row, std::ostream* os) { *os << row.name; }
// The corners are turned into view space on the CPU in one case: vertex programs are off and the
// batch is not marked as world space. Either of the other two settings leaves them in world space.
const UprightRow kUprightRows[] = {
    {"ProgramKeepsWorldCorners", false, 0, false},
    {"WorldSpaceBatchKeepsWorldCorners", true, 1, false},
    {"NoProgramsGivesViewSpace", true, 0, true},
};

class UprightTest : public BatchCacheTest, public ::testing::WithParamInterface<UprightRow> {};

TEST_P(UprightTest, StandsUprightAlongTheCameraRight) {
  const UprightRow& row = GetParam();
  // The camera at (0, 0, -10) turned 90 degrees about y: its right direction is (0, 0, -1).
  CBRG_Matrix view;
  view.SetRotationY(-1.5707963f);
  CBRG_Matrix move;
  move.SetTranslation(0, 0, 10);
  renderer.SetViewMatrix(MatrixMultiply(view, move));
  renderer.SetFlags(row.noVertexPrograms ? CBRG_Renderer::kFlagNoVertexPrograms : 0);
  CBRG_BillboardBatch batch;
  batch.m_pRenderer = &renderer;
  ASSERT_EQ(batch.Create(grassA.c_str(), shader.c_str(), 0, 4), S_OK);
  // Set after Create and before the add, which is where the choice of space takes effect.
  batch.m_WorldSpace = row.worldSpace;
  const float centre[3] = {1, 2, 3};
  // Four u, v pairs, one for each corner of the quad in the order in which the vertices are
  // stored.
  const float corners[8] = {0, 0, 0, 1, 1, 1, 1, 0};
  batch.AddUpright(centre, corners, 2.0f, 0.5f);
  ASSERT_EQ(batch.m_Used, 1);
  const CBRG_Vector3 right = renderer.ViewInverse().GetRow(0);
  // The size 2 is a half extent, so y runs from 0 to 4 around the centre's 2. With the right
  // direction (0, 0, -1) the first corner is (1, 4, 1) and the third is (1, 0, 5). The order is
  // right top, right bottom, left bottom, left top.
  const float want[4][3] = {{1 + 2 * right.x, 4, 3 + 2 * right.z},
                            {1 + 2 * right.x, 0, 3 + 2 * right.z},
                            {1 - 2 * right.x, 0, 3 - 2 * right.z},
                            {1 - 2 * right.x, 4, 3 - 2 * right.z}};
  for (int k = 0; k < 4; ++k) {
    CBRG_Vector3 expected{want[k][0], want[k][1], want[k][2]};
    if (row.viewSpace) {
      // Keeps the world position apart, because the transform writes its result into expected.
      const CBRG_Vector3 world = expected;
      TransformPoint(&expected, renderer.ViewMatrix(), world);
    }
    const BillboardVertex& v = batch.m_pVertices[k];
    EXPECT_NEAR(v.position[0], expected.x, 1e-4f) << k;
    EXPECT_NEAR(v.position[1], expected.y, 1e-4f) << k;
    EXPECT_NEAR(v.position[2], expected.z, 1e-4f) << k;
    EXPECT_EQ(v.corner[2], 0.0f);
    EXPECT_EQ(v.uv[0], corners[2 * k]);
    EXPECT_EQ(v.uv[1], corners[2 * k + 1]);
    EXPECT_EQ(v.colour >> 24, 127u);
  }
  // Guards the setup: the camera's right must lie along z. With an unturned camera, a quad laid
  // out along the world's x axis would pass as well.
  EXPECT_NEAR(std::fabs(right.z), 1.0f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Rows, UprightTest, ::testing::ValuesIn(kUprightRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BatchCacheTest, UprightAndFacingStopAt800Quads) {
  CBRG_BillboardBatch batch;
  batch.m_pRenderer = &renderer;
  // The capacity is above 800 on purpose, to show that these two adds have a limit of their own.
  ASSERT_EQ(batch.Create(grassA.c_str(), shader.c_str(), 0, 1000), S_OK);
  const float centre[3] = {};
  const float corners[8] = {};
  for (int i = 0; i < 500; ++i) batch.AddUpright(centre, corners, 1.0f, 1.0f);
  // Both kinds of add count against the same total: 500 upright quads leave room for 300 facing
  // ones, and the other 200 are dropped.
  for (int i = 0; i < 500; ++i) batch.AddFacing(centre, corners, 1.0f, 1.0f);
  EXPECT_EQ(batch.m_Used, 800);
}

}  // namespace
}  // namespace hx::test
