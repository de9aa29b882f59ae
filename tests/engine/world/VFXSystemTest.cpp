// Sprite batches: sharing rules, release, the 500-sprite queue and both flush paths.
#include <gtest/gtest.h>

#include "engine/world/VFXSystem.h"
#include "renderer/Renderer.h"
#include "tests/engine/world/VFXTestSupport.h"

namespace {

using platform::S_OK;

// Exercises CBRG_VFXSystem against a started renderer: which requests share a batch, how the
// reference count ends one, how sprites queue up, and what vertices a flush leaves behind. SetUp
// starts the renderer and then lets WriteSheets create the textures and shaders and connect the
// system, so test bodies can acquire batches at once. Tests read the batch's public fields
// directly after each call. TearDown releases the tint shaders before the base fixture's teardown,
// also in tests that never loaded them.
class VFXSystemTest : public hx::test::VFXFixture {
 protected:
  void SetUp() override {
    ASSERT_EQ(Start(WindowedConfig()), S_OK);
    WriteSheets();
  }
  void TearDown() override {
    system.ReleaseShaders();
    hx::test::VFXFixture::TearDown();
  }
};

TEST_F(VFXSystemTest, SameTextureShaderLayoutAndStageShareOneBatchUntilTheLastRelease) {
  CBRG_VFXSpriteBatch* a = system.AcquireBatch("wide.tga", "glow.ush", 64, 8, 0);
  // The upper-case spelling must find the batch made for "wide.tga", so the texture name is
  // matched without regard to case.
  CBRG_VFXSpriteBatch* b = system.AcquireBatch("WIDE.TGA", "glow.ush", 64, 8, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->m_RefCount, 2);
  // No shader name hashes to another key: a batch of its own.
  CBRG_VFXSpriteBatch* plain = system.AcquireBatch("wide.tga", nullptr, 64, 8, 0);
  EXPECT_NE(plain, a);
  EXPECT_EQ(plain->m_Sheet.UserShader(), nullptr);
  // Another stage, frame size or frame count gets its own batch.
  CBRG_VFXSpriteBatch* other = system.AcquireBatch("wide.tga", "glow.ush", 64, 8, 1);
  EXPECT_NE(other, a);
  EXPECT_NE(system.AcquireBatch("wide.tga", "glow.ush", 32, 8, 0), a);
  // Five acquisitions gave four batches: the first two share one, and the null shader, stage 1 and
  // frame size 32 each added another.
  EXPECT_EQ(system.BatchCount(), 4u);
  system.ReleaseBatch(a);
  EXPECT_EQ(system.BatchCount(), 4u);
  EXPECT_EQ(a->m_RefCount, 1);
  // The first release only lowered the count from 2 to 1, so the batch could still be read. This
  // one removes it, and the pointer must not be used afterwards.
  system.ReleaseBatch(a);
  EXPECT_EQ(system.BatchCount(), 3u);
}

TEST_F(VFXSystemTest, BatchesWithoutUserShaderAreNotSharedByEmptyShaderNames) {
  CBRG_VFXSpriteBatch* a = system.AcquireBatch("wide.tga", "", 64, 8, 0);
  CBRG_VFXSpriteBatch* b = system.AcquireBatch("wide.tga", "", 64, 8, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(system.BatchCount(), 2u);
}

TEST_F(VFXSystemTest, MissingTextureOrShaderGivesNoBatch) {
  EXPECT_EQ(system.AcquireBatch("none.tga", "", 64, 8, 0), nullptr);
  EXPECT_EQ(system.AcquireBatch("wide.tga", "none.ush", 64, 8, 0), nullptr);
  // A failed acquisition must leave nothing registered, whether the texture or the shader was
  // missing.
  EXPECT_EQ(system.BatchCount(), 0u);
}

TEST_F(VFXSystemTest, NewBatchHasCornerCodesAndTheSharedIndexTable) {
  CBRG_VFXSpriteBatch* batch = system.AcquireBatch("wide.tga", "", 64, 8, 0);
  ASSERT_NE(batch, nullptr);
  EXPECT_EQ(batch->m_Item.vertexFormat, 0x40242);
  EXPECT_EQ(batch->m_Item.stride, 36);
  EXPECT_EQ(batch->m_Item.primitiveType, 4);
  const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
  // Eight vertices cover two quads, which shows the corner pattern repeating: vertex 5 has 5 % 4 =
  // 1, so its corner is (-1, 1). No sprite has been added yet, so these values come from creating
  // the batch.
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(batch->m_pVertices[k].colour, 0xFFFFFFFFu);
    EXPECT_EQ(batch->m_pVertices[k].cornerX, corners[k % 4][0]);
    EXPECT_EQ(batch->m_pVertices[k].cornerY, corners[k % 4][1]);
    EXPECT_EQ(batch->m_pVertices[k].size, 1.0f);
  }
  const uint16_t* indices = CBRG_VFXSystem::SpriteIndices();
  // Each sprite owns four vertices, so sprite 499 starts at 499 * 4 = 1996. Its two triangles
  // share the edge from 1996 to 1998.
  const uint16_t quad499[6] = {1996, 1997, 1998, 1996, 1998, 1999};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(indices[499 * 6 + i], quad499[i]);
}

TEST_F(VFXSystemTest, The501stSpriteIsDroppedAndResetEmptiesTheQueue) {
  CBRG_VFXSpriteBatch* batch = system.AcquireBatch("wide.tga", "", 64, 8, 0);
  ASSERT_NE(batch, nullptr);
  for (int i = 0; i < 501; ++i) system.AddSprite(batch, CBRG_Vector3{0, 0, 0}, 0, 1.0f, 0x80FFFFFF);
  EXPECT_EQ(batch->m_SpriteCount, 500u);
  // Vertex 1999 is the last corner of sprite 499. Its colour is already there without a flush, so
  // adding a sprite writes the colour straight into the vertices.
  EXPECT_EQ(batch->m_pVertices[1999].colour, 0x80FFFFFFu);
  system.ResetBatches();
  EXPECT_EQ(batch->m_SpriteCount, 0u);
}

struct FlushCase {
  const char* name;
  uint32_t flags;
};

class VFXFlushTest : public VFXSystemTest, public ::testing::WithParamInterface<FlushCase> {};

TEST_P(VFXFlushTest, FrameBeyondTheSheetIsDrawnAsFrameZeroAndTheItemCountsTheSprites) {
  renderer.SetFlags(GetParam().flags);
  CBRG_Matrix view;
  // Moving the view 10 along z makes view-space positions differ from world positions, which tells
  // the two paths apart below.
  view.SetTranslation(0.0f, 0.0f, 10.0f);
  renderer.SetViewMatrix(view);
  renderer.BeginFrame(0, 0);
  CBRG_VFXSpriteBatch* batch = system.AcquireBatch("wide.tga", "", 64, 8, 0);
  CBRG_VFXSpriteBatch* empty = system.AcquireBatch("small.tga", "", 0, 1, 0);
  ASSERT_NE(batch, nullptr);
  ASSERT_NE(empty, nullptr);
  // The 256 x 128 sheet holds 4 x 2 frames of 64 pixels, numbered 0 to 7, so frame 9 is out of
  // range.
  system.AddSprite(batch, CBRG_Vector3{1.0f, 2.0f, 3.0f}, 9, 2.0f, 0xFFFFFFFF);
  system.AddSprite(batch, CBRG_Vector3{0.0f, 0.0f, 0.0f}, 5, 1.0f, 0xFFFFFFFF);
  system.FlushBatches();
  EXPECT_EQ(system.SpritesDrawn(), 2);
  EXPECT_EQ(batch->m_pSprites[0].frame, 0u);
  EXPECT_EQ(batch->m_Item.vertexCount, 8);
  EXPECT_EQ(batch->m_Item.indexCount, 12);
  EXPECT_EQ(batch->m_Item.primitiveCount, 4);
  EXPECT_EQ(renderer.Frame().itemCount, 1u);  // the empty batch is not submitted
  const VFXSpriteVertex* v = batch->m_pVertices.get();
  // Frame 0: (0, 0.5), (0, 0), (0.25, 0), (0.25, 0.5); frame 5 on the second quad.
  EXPECT_FLOAT_EQ(v[0].u, 0.0f);
  EXPECT_FLOAT_EQ(v[0].v, 0.5f);
  EXPECT_FLOAT_EQ(v[2].u, 0.25f);
  // Frame 5 is column 1, row 1 of the sheet. Its first corner is therefore u = 1/4 and v = 2/2.
  EXPECT_FLOAT_EQ(v[4].u, 0.25f);
  EXPECT_FLOAT_EQ(v[4].v, 1.0f);
  if ((GetParam().flags & CBRG_Renderer::kFlagNoVertexPrograms) != 0) {
    // In view space: the centre moved by the view, corners by the size.
    EXPECT_FLOAT_EQ(v[0].x, -1.0f);
    EXPECT_FLOAT_EQ(v[0].y, 0.0f);
    EXPECT_FLOAT_EQ(v[0].z, 13.0f);
    EXPECT_FLOAT_EQ(v[2].x, 3.0f);
    EXPECT_FLOAT_EQ(v[2].y, 4.0f);
    EXPECT_EQ(renderer.VertexProgramKind(), 0);
  } else {
    // On this path all four vertices keep the untransformed centre; corner code and size travel
    // beside it in the vertex.
    for (int k = 0; k < 4; ++k) {
      EXPECT_FLOAT_EQ(v[k].x, 1.0f);
      EXPECT_FLOAT_EQ(v[k].z, 3.0f);
      EXPECT_FLOAT_EQ(v[k].size, 2.0f);
    }
    EXPECT_EQ(v[1].cornerY, 1.0f);
    EXPECT_EQ(renderer.VertexProgramKind(), 0);  // back after the flush
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, VFXFlushTest,
                         ::testing::Values(FlushCase{"Software", CBRG_Renderer::kFlagNoVertexPrograms},
                                           FlushCase{"Billboard", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VFXSystemTest, TintShadersAreAcquiredOnceAndReleased) {
  EXPECT_EQ(system.LoadShaders(), S_OK);
  CBRG_UserShader* tint = system.TintShaderZ();
  ASSERT_NE(tint, nullptr);
  EXPECT_EQ(system.LoadShaders(), S_OK);
  EXPECT_EQ(system.TintShaderZ(), tint);
  // One release clears both shaders although LoadShaders ran twice, so repeated loads need no
  // matching releases.
  system.ReleaseShaders();
  EXPECT_EQ(system.TintShader(), nullptr);
  EXPECT_EQ(system.TintShaderZ(), nullptr);
}

}  // namespace
