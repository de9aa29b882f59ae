// Quad and billboard batches and debug boxes on the recording device.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "renderer/DebugBox.h"
#include "renderer/QuadBatch.h"
#include "renderer/UserShaderCache.h"
#include "tests/common/ImageFileWriters.h"
#include "tests/renderer/QueueTestSupport.h"

using namespace platform;
using namespace platform::gfx;

namespace hx::test {
namespace {

// Checks what quad batches, billboard batches and debug boxes put into the render queue and, in
// some tests, the device calls that follow. The fixture writes a one-texel texture and a small
// user shader, whose paths the batch tests hand to Create. A submitting test then sets m_Used,
// calls Submit inside a frame and reads the queued item through Entry before EndFrame. That order
// matters for the boxes, whose vertices the queue frees when the frame ends.
class QuadBatchTest : public QueueFixture {
 protected:
  void SetUp() override {
    QueueFixture::SetUp();
    LoadTwoShaders();
    TgaRecord tga;
    tga.width = tga.height = 1;
    tga.pixels = {0xFF, 0xFF, 0xFF, 0xFF};
    texturePath = dir.Write("Textures/Grass.tga", WriteTga(tga));
    shaderPath = dir.Write("grass.ush", "cull none\r\n");
  }
  // The entries queued so far in this frame.
  const RenderQueueEntry& Entry(uint32_t i) { return renderer.Frame().items[i]; }

  std::string texturePath;
  std::string shaderPath;
};

TEST_F(QuadBatchTest, QueuesNothingWithoutUsedQuads) {
  CBRG_QuadBatch batch;
  batch.m_pRenderer = &renderer;
  ASSERT_EQ(batch.Create(texturePath.c_str(), shaderPath.c_str(), 0, 100), S_OK);
  Frame([&] { batch.Submit(); });
  EXPECT_EQ(renderer.Stats().items, 0u);
}

TEST_F(QuadBatchTest, QueuesTheUsedQuadsAsOneIndexedItem) {
  CBRG_QuadBatch batch;
  batch.m_pRenderer = &renderer;
  ASSERT_EQ(batch.Create(texturePath.c_str(), shaderPath.c_str(), 1, 100), S_OK);
  // Three quads take 3 x 4 = 12 vertices, 3 x 6 = 18 indices and 3 x 2 = 6 triangles; the capacity
  // of 100 must not show in the counts.
  batch.m_Used = 3;
  renderer.BeginFrame(0, 0);
  batch.Submit();
  const RenderItem& item = Entry(0).item;
  EXPECT_EQ(item.vertexCount, 12);
  EXPECT_EQ(item.indexCount, 18);
  EXPECT_EQ(item.primitiveCount, 6);
  EXPECT_EQ(item.vertexFormat, 0x152);
  EXPECT_EQ(item.stride, 36);
  EXPECT_EQ(item.stageShader, 1);
  // Indices 6 to 11 belong to the second quad, whose vertices are 4 to 7; its two triangles share
  // the edge from 5 to 7.
  const uint16_t second[6] = {4, 5, 7, 5, 6, 7};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(item.indexData[6 + i], second[i]);
  EXPECT_EQ(batch.m_pVertices[11].colour, 0xFFFFFFFFu);
  renderer.EndFrame(0.0f);
  EXPECT_EQ(Device()->CallTexts({"DrawIndexedPrimitive"}),
            (std::vector<std::string>{"DrawIndexedPrimitive(4, 0, 0, 12, 0, 6)"}));
}

TEST_F(QuadBatchTest, TextureRecordKeepsItsOwnName) {
  CBRG_QuadBatch batch;
  batch.m_pRenderer = &renderer;
  ASSERT_EQ(batch.Create(texturePath.c_str(), shaderPath.c_str(), 0, 4), S_OK);
  EXPECT_STREQ(batch.m_pTexture->name, "Grass.tga");
  // Found again by its name: the record is shared.
  TextureRecord* again = renderer.TextureManager().FindOrLoad(texturePath.c_str(), 5, 255, 0, 0);
  EXPECT_EQ(again, batch.m_pTexture);
  renderer.TextureManager().Release(again);
}

TEST_F(QuadBatchTest, CreateFailsForMissingFilesAndBadCapacities) {
  CBRG_QuadBatch batch;
  batch.m_pRenderer = &renderer;
  EXPECT_EQ(batch.Create(dir.File("none.tga").c_str(), shaderPath.c_str(), 0, 4), E_FAIL);
  EXPECT_EQ(batch.Create(texturePath.c_str(), dir.File("none.ush").c_str(), 0, 4), E_FAIL);
  EXPECT_NE(batch.m_pVertices, nullptr);  // kept for Free
  EXPECT_EQ(batch.Create(texturePath.c_str(), shaderPath.c_str(), 0, 0), E_FAIL);
  EXPECT_EQ(batch.Create(texturePath.c_str(), shaderPath.c_str(), 0, CBRG_QuadBatch::kMaxQuads + 1), E_FAIL);
  batch.Free();
  EXPECT_EQ(batch.m_pTexture, nullptr);
}

TEST_F(QuadBatchTest, UsedCountAboveCapacityQueuesTheCapacity) {
  CBRG_QuadBatch batch;
  batch.m_pRenderer = &renderer;
  ASSERT_EQ(batch.Create(texturePath.c_str(), shaderPath.c_str(), 0, 2), S_OK);
  // Submit has to limit a count that was set too high: 50 becomes the capacity of 2, giving 2 x 4
  // = 8 vertices.
  batch.m_Used = 50;
  renderer.BeginFrame(0, 0);
  batch.Submit();
  EXPECT_EQ(Entry(0).item.vertexCount, 8);
  renderer.EndFrame(0.0f);
}

// One case: worldSpace and noVertexPrograms are the inputs, kind and inverseView are what the
// queued entry must then show.
struct BillboardRow {
  const char* name;
  int32_t worldSpace;
  bool noVertexPrograms;
  uint16_t kind;
  bool inverseView;
};

// GoogleTest finds this by argument type and prints the row's name in failures instead of its raw
// bytes.
void PrintTo(const BillboardRow& row, std::ostream* os) { *os << row.name; }

const BillboardRow kBillboardRows[] = {
    {"WorldSpace", 1, false, kVertexProgramNone, false},
    {"NoVertexProgramsUseInverseView", 0, true, kVertexProgramNone, true},
    {"BillboardProgram", 0, false, kVertexProgramBillboard, false},
};

class BillboardSubmitTest : public QuadBatchTest, public ::testing::WithParamInterface<BillboardRow> {};

TEST_P(BillboardSubmitTest, QueuesWithTheWorldMatrixAndProgramOfItsKind) {
  const BillboardRow& row = GetParam();
  CBRG_Matrix view;
  // Moving the view by +10 along z puts the camera at z = -10, so the inverse view can be told
  // from identity by m[3][2].
  view.SetTranslation(0, 0, 10);
  renderer.SetViewMatrix(view);
  renderer.SetFlags(row.noVertexPrograms ? CBRG_Renderer::kFlagNoVertexPrograms : 0);
  CBRG_BillboardBatch batch;
  batch.m_pRenderer = &renderer;
  ASSERT_EQ(batch.Create(texturePath.c_str(), shaderPath.c_str(), 0, 8), S_OK);
  batch.m_WorldSpace = row.worldSpace;
  batch.m_Used = 2;
  // The corner signs repeat with each group of four vertices: 5 and 7 are the second and fourth
  // corners of the second quad.
  EXPECT_EQ(batch.m_pVertices[5].corner[1], 1.0f);
  EXPECT_EQ(batch.m_pVertices[7].corner[0], 1.0f);
  EXPECT_EQ(batch.m_pVertices[7].corner[1], -1.0f);
  renderer.BeginFrame(0, 0);
  batch.Submit();
  const RenderQueueEntry& entry = Entry(0);
  EXPECT_EQ(entry.vertexProgram, row.kind);
  // Submit has to put the program kind back, or items queued after the batch would be drawn with
  // the billboard program.
  EXPECT_EQ(renderer.VertexProgramKind(), kVertexProgramNone);
  EXPECT_EQ(entry.worldMatrix->m[3][2], row.inverseView ? -10.0f : 0.0f);
  EXPECT_EQ(entry.vertexParams != nullptr, row.kind == kVertexProgramBillboard);
  EXPECT_EQ(entry.item.material->Diffuse.r, 0.7f);
  EXPECT_EQ(entry.item.centre[2], -10.0f);  // the camera position
  EXPECT_EQ(entry.item.vertexFormat, 0x40242);
  renderer.EndFrame(0.0f);
}

INSTANTIATE_TEST_SUITE_P(Rows, BillboardSubmitTest, ::testing::ValuesIn(kBillboardRows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Debug boxes ---------------------------------------------------------------------------

TEST_F(QuadBatchTest, BoxWithZeroExtentsQueuesTwelveEmptyLines) {
  renderer.BeginFrame(0, 0);
  // Twelve edges of two vertices each give 24 vertices. With zero extents they collapse onto the
  // centre, so each z is 3, but the lines are still queued.
  DrawDebugBox(&renderer, DebugBox{{1, 2, 3}, {0, 0, 0}}, 0xFFFF0000);
  const RenderItem& item = Entry(0).item;
  EXPECT_EQ(item.primitiveType, D3DPT_LINELIST);
  EXPECT_EQ(item.vertexCount, 24);
  EXPECT_EQ(item.primitiveCount, 12);
  EXPECT_EQ(item.freeAfterFrame, 1);
  const auto* vertices = static_cast<const StandardVertex*>(item.vertexData);
  for (int i = 0; i < 24; ++i) {
    EXPECT_EQ(vertices[i].position[2], 3.0f);
    EXPECT_EQ(vertices[i].colour, 0xFFFF0000u);
  }
  renderer.EndFrame(0.0f);
  EXPECT_EQ(Device()->Draws().size(), 1u);
  EXPECT_EQ(Entry(0).item.vertexData, nullptr);  // freed by the queue
}

TEST_F(QuadBatchTest, BoxEdgesJoinCornersDifferingOnOneAxis) {
  renderer.BeginFrame(0, 0);
  DrawDebugBox(&renderer, DebugBox{{0, 0, 0}, {1, 2, 3}}, 0xFFFFFFFF);
  const auto* v = static_cast<const StandardVertex*>(Entry(0).item.vertexData);
  // Vertices 2e and 2e + 1 form edge e. Each comparison adds 0 or 1, so a sum of 1 means the edge
  // runs along one axis; a diagonal would give 2 or 3.
  for (int e = 0; e < 12; ++e) {
    int differing = 0;
    for (int axis = 0; axis < 3; ++axis) differing += v[2 * e].position[axis] != v[2 * e + 1].position[axis];
    EXPECT_EQ(differing, 1) << "edge " << e;
    EXPECT_EQ(std::abs(v[2 * e].position[2]), 3.0f);
  }
  renderer.EndFrame(0.0f);
}

TEST_F(QuadBatchTest, OrientedBoxDrawsWithItsMatrixThenRestoresIdentity) {
  DebugOrientedBox box;
  box.transform.SetTranslation(5, 6, 7);
  box.halfExtent[0] = box.halfExtent[1] = box.halfExtent[2] = 0.5f;
  renderer.BeginFrame(0, 0);
  EXPECT_EQ(DrawDebugOrientedBox(&renderer, box, 0xFF00FF00), S_OK);
  // A plain triangle queued after the box shows whether the box's matrix carries over to later
  // entries.
  renderer.Submit(Triangle(1));
  EXPECT_EQ(Entry(0).worldMatrix->m[3][0], 5.0f);
  // The vertices stay in the box's own space, from -0.5 to 0.5; the matrix moves them when they
  // are drawn.
  EXPECT_EQ(static_cast<const StandardVertex*>(Entry(0).item.vertexData)[0].position[0], -0.5f);
  EXPECT_EQ(Entry(1).worldMatrix->m[3][0], 0.0f);
  renderer.EndFrame(0.0f);
  EXPECT_EQ(Device()->Draws().size(), 2u);
}

}  // namespace
}  // namespace hx::test
