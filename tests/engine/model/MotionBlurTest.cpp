// The motion-blur trail: buffer layout, snapshots rolling over five slots, the alphas by age,
// and the buffer that cannot be made.
#include <gtest/gtest.h>

#include "engine/mesh/AnimModel.h"
#include "engine/model/MotionBlur.h"
#include "renderer/Renderer.h"
#include "tests/engine/model/CharacterTestSupport.h"

namespace {

using hx::data::CharacterKit;

// Checks a trail through a character and directly on a model, reading the results back from the
// renderer's frame and from the trail's parts. DrawBuffers records a snapshot and
// InvalidateBuffers queues the recorded ones, so the tests call BeginFrame between the two and
// then see the items of that one pass. The buffer tests make vertex buffer creation fail at the
// device and look at what the trail falls back to.
class MotionBlurTest : public hx::test::CharacterFixture {
 protected:
  // The ghost's alpha travels in the top byte of the texture factor, so a factor of 0xCCFFFFFF
  // reads as 204. The order of the result is the order of queueing.
  std::vector<uint32_t> QueuedAlphas() {
    std::vector<uint32_t> alphas;
    for (uint32_t i = 0; i < renderer.Frame().itemCount; ++i)
      alphas.push_back(renderer.Frame().items[i].textureFactor >> 24);
    return alphas;
  }
};

TEST_F(MotionBlurTest, SnapshotsAreDrawnNewestFirstWithFallingAlpha) {
  CBRG_CharBase character;
  Load(character);
  character.SetMotionBlur(1);
  for (int i = 0; i < 3; ++i) character.DrawBuffers();
  renderer.BeginFrame(0, 0);
  character.InvalidateBuffers();
  // Of 255 these are 0.8, 0.6 and 0.4.
  EXPECT_EQ(QueuedAlphas(), (std::vector<uint32_t>{204, 153, 102}));
  EXPECT_EQ(renderer.Frame().items[0].overrideShader, character.m_pTrailShader);
  EXPECT_EQ(renderer.Frame().items[0].item.buffer, character.m_pMotionBlur->Buffer());
  // Queueing the ghosts must leave the renderer's override shader and texture factor at their
  // neutral values, or later draws would take on the trail's look.
  EXPECT_EQ(renderer.OverrideShader(), nullptr);
  EXPECT_EQ(renderer.TextureFactor(), 0xFFFFFFFFu);

  const RenderItem* newest = &character.m_pMotionBlur->PartAt(0).snapshots[0]->item;
  // Three and four make seven snapshots for five slots, so two slots are written a second time and
  // still only five ghosts come out.
  for (int i = 0; i < 4; ++i) character.DrawBuffers();
  renderer.BeginFrame(0, 0);
  character.InvalidateBuffers();
  EXPECT_EQ(QueuedAlphas(), (std::vector<uint32_t>{204, 153, 102, 51, 25}));
  // The oldest records are reused: the first snapshot made is now the third newest... and
  // slots stay within the five.
  const auto& part = character.m_pMotionBlur->PartAt(0);
  EXPECT_NE(&part.snapshots[0]->item, newest);
  for (const auto& snapshot : part.snapshots) {
    EXPECT_GE(snapshot->firstVertex, 0);
    EXPECT_LT(snapshot->firstVertex, 5 * part.vertexCount);
    EXPECT_EQ(snapshot->item.stageShader, CBRG_MotionBlur::kTrailStageShader);
  }
}

TEST_F(MotionBlurTest, TwoMeshesOfAHundredAndFiftyVerticesShareOneBuffer) {
  hx::data::BrmModel file;
  for (int32_t count : {100, 50}) {
    hx::data::BrmMesh mesh = hx::test::QuadMesh("m" + std::to_string(count), 0.0f, 0.0f, 1.0f);
    // The vertices added are copies of the first one and the indices stay those of the quad, so
    // the two meshes differ in vertex count but have six indices each.
    mesh.vertices.resize(static_cast<size_t>(count), mesh.vertices[0]);
    file.meshes.push_back(mesh);
  }
  file.materials.push_back(hx::test::TexturedMaterial({""}));
  dir.Write("two.brm", hx::test::AsString(hx::data::WriteBrm(file)));
  CBRG_Model* model = meshes.GetModel("two.brm");
  ASSERT_NE(model, nullptr);
  CBRG_MotionBlur trail;
  trail.Create(model, &renderer, nullptr);
  ASSERT_NE(trail.Buffer(), nullptr);
  // Five slots for each mesh: 5 * (100 + 50) vertices, and 5 * (6 + 6) indices.
  EXPECT_EQ(trail.Buffer()->vertexCount, 750);
  EXPECT_EQ(trail.Buffer()->indexCount, 5 * 12);
  EXPECT_EQ(trail.Buffer()->flags & RenderBuffer::kManaged, RenderBuffer::kManaged);
  ASSERT_EQ(trail.PartCount(), 2);
  // The second part starts after all five slots of the first: 5 * 100 vertices of 44 bytes, and 5
  // * 6 indices of two bytes.
  EXPECT_EQ(trail.PartAt(1).firstVertex, 500);
  EXPECT_EQ(trail.PartAt(1).vertexOffset, 500u * 44u);
  EXPECT_EQ(trail.PartAt(1).firstIndex, 30);
  EXPECT_EQ(trail.PartAt(1).indexOffset, 60u);
  trail.Update(model, CBRG_Vector3{1.0f, 2.0f, 3.0f});
  EXPECT_EQ(trail.PartAt(1).snapshots[0]->item.baseVertex, 500);
  EXPECT_FLOAT_EQ(trail.PartAt(1).snapshots[0]->item.centre[1], 2.0f);
  trail.Update(model, CBRG_Vector3{});
  // The second update takes the next slot of the part, one mesh of 50 vertices further on.
  EXPECT_EQ(trail.PartAt(1).snapshots[0]->item.baseVertex, 550);
  trail.Free();
  meshes.ReleaseModel(model);
}

TEST_F(MotionBlurTest, WithoutAManagedBufferTheSystemMemoryOneIsTaken) {
  CBRG_CharBase character;
  Load(character);
  // Armed after Load, so the buffers made while loading do not use up the failure. One failure
  // hits the managed attempt and lets the second attempt through.
  Device()->FailCall("CreateVertexBuffer", platform::gfx::D3DERR_OUTOFVIDEOMEMORY, 1);
  character.SetMotionBlur(1);
  ASSERT_NE(character.m_pMotionBlur->Buffer(), nullptr);
  EXPECT_EQ(character.m_pMotionBlur->Buffer()->flags & RenderBuffer::kSystemMemory, RenderBuffer::kSystemMemory);
}

TEST_F(MotionBlurTest, WhenNeitherBufferCanBeMadeTheTrailDrawsNothing) {
  CBRG_CharBase character;
  Load(character);
  // Two failures use up both the managed and the system memory attempt.
  Device()->FailCall("CreateVertexBuffer", platform::gfx::D3DERR_OUTOFVIDEOMEMORY, 2);
  character.SetMotionBlur(1);
  ASSERT_NE(character.m_pMotionBlur, nullptr);
  EXPECT_EQ(character.m_pMotionBlur->Buffer(), nullptr);
  character.DrawBuffers();
  renderer.BeginFrame(0, 0);
  character.InvalidateBuffers();
  EXPECT_EQ(renderer.Frame().itemCount, 0u);
  // The trail object stays in place without a buffer, and DrawBuffers then records nothing.
  EXPECT_TRUE(character.m_pMotionBlur->PartAt(0).snapshots.empty());
}

}  // namespace
