// Animated models on the recording device: setup files, clip boxes, shared buffers skinned
// in place, posing without a skeleton, and events passed on with the model's matrix.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/mesh/AnimModel.h"
#include "tests/engine/mesh/ModelTestSupport.h"

namespace {

using hx::data::BradFile;
using hx::data::BrgaBlock;
using hx::data::BrgaClip;
using platform::E_FAIL;
using platform::S_OK;

// Two bones; clip c of 11 frames of 100 ms puts bone b at x = 10 c + frame, y = b.
BrgaBlock Block(uint32_t bone, uint32_t clip, const BrgaClip& header) {
  BrgaBlock block;
  for (uint32_t f = 0; f < header.frameCount; ++f) {
    // Clip 1 at frame 5, for example, puts either bone at x = 15, with y = 0 for bone 0 and y = 1
    // for bone 1. Rotations are identity throughout, so expected positions are plain sums.
    block.positions.insert(block.positions.end(), {10.0f * static_cast<float>(clip) + static_cast<float>(f),
                                                   static_cast<float>(bone), 0.0f});
    block.rotations.insert(block.rotations.end(), {0.0f, 0.0f, 0.0f, 1.0f});
  }
  return block;
}

// Records what the model passes on. The three vectors grow together, one entry per command.
class Target : public IBRG_CommandReceiver {
 public:
  void ExecuteCommand(EventKey* key, float lateness, const EventSource& source) override {
    targets.push_back(key->command.target);
    kinds.push_back(source.kind);
    latenesses.push_back(lateness);
  }
  std::vector<void*> targets;
  std::vector<uint32_t> kinds;
  std::vector<float> latenesses;
};

// Each test gets a started device and a skeleton that already holds three clips; the model is made
// in the test itself, since several tests need it before a skeleton or setup is attached.
class AnimModelTest : public hx::test::ModelFixture {
 protected:
  void SetUp() override {
    StartWith(Start(WindowedConfig()));
    std::vector<hx::data::BrgaBone> bones(2);
    // Bone 1 hangs from bone 0, so its world position adds both: at x = 15 in the clip it stands
    // at 30 in the world.
    bones[1].parent = 0;
    hx::data::BrgaFile file = hx::data::MakeBrga(bones, {{"a", 11, 100, 0}, {"b", 11, 100, 0}, {"c", 11, 100, 0}}, Block);
    // One event list per clip. Clip 0 has a single key at 0.5 s, the others have none.
    file.events = std::vector<hx::data::EventTrackRecord>{{{128, {7, 0}, 0, 0.5f}}, {}, {}};
    const std::vector<uint8_t> image = hx::data::WriteBrga(file);
    ASSERT_EQ(skeleton.ReadAnimation(image.data(), image.size(), 0, 1), S_OK);
  }
  // A skinned quad following bone 1, a second one following bone 0.
  hx::data::BrmModel SkinnedFile() {
    hx::data::BrmModel file = hx::test::QuadModel();
    file.meshes.push_back(hx::test::QuadMesh("second", 5.0f, 0.0f, 1.0f));
    for (uint8_t m = 0; m < 2; ++m) {
      // Mesh 0 gets bone 1 and mesh 1 gets bone 0. The crossed order catches skinning that takes a
      // mesh number for a bone number.
      file.meshes[m].palette = {static_cast<uint8_t>(1 - m)};
      hx::data::BrmInfluence influence;
      influence.weights[0] = 1.0f;
      // One influence for each of the quad's four corners, with full weight on its first slot, so
      // a vertex follows exactly one bone.
      file.meshes[m].influences.assign(4, influence);
    }
    return file;
  }
  // Builds a setup that fits the skeleton, then lets the caller alter it before it is written. A
  // test can thus spoil one thing and know that the refusal comes from it.
  std::vector<uint8_t> Setup(const std::function<void(BradFile&)>& change) {
    BradFile setup;
    setup.boneCount = 2;
    setup.clipCount = 3;
    setup.positions = {0, 0, 0, 50, 60, 70};
    // i % 5 == 0 picks elements 0, 5, 10 and 15, the diagonal, so both bones begin with an
    // identity bind.
    for (int b = 0; b < 2; ++b)
      for (int i = 0; i < 16; ++i) setup.binds.push_back(i % 5 == 0 ? 1.0f : 0.0f);
    // Element 12 is row 3, column 0, the x translation. The offset 16 skips bone 0's matrix.
    setup.binds[16 + 12] = -50.0f;  // bone 1 binds with a move of -50 in x
    // Element 4 of a clip's six box values is 1 + c, which tells the clips apart: clip 2 has 3.
    for (int c = 0; c < 3; ++c) setup.boxes.insert(setup.boxes.end(), {0, 0, 0, 1, 1 + static_cast<float>(c), 1});
    change(setup);
    return hx::data::WriteBrad(setup);
  }

  CBRG_Skeleton skeleton;
  CBRG_Matrix world;
};

TEST_F(AnimModelTest, ASetupWithAnotherClipCountIsRefusedAndTheSkeletonsBindsStay) {
  CBRG_AnimModel model;
  ASSERT_EQ(Load(model, SkinnedFile()), S_OK);
  std::vector<uint8_t> setup = Setup([](BradFile&) {});
  EXPECT_EQ(model.ReadSetup(setup.data(), setup.size(), 0), E_FAIL);  // no skeleton yet
  model.SetSkeleton(&skeleton);
  setup = Setup([](BradFile& f) { f.clipCount = 4; });
  EXPECT_EQ(model.ReadSetup(setup.data(), setup.size(), 0), E_FAIL);
  // In turn: another version, a bone too many, a box value missing and five position values where
  // two bones need six.
  for (const auto& change : std::vector<std::function<void(BradFile&)>>{
           [](BradFile& f) { f.version = 101; }, [](BradFile& f) { f.boneCount = 3; },
           [](BradFile& f) { f.boxes.pop_back(); }, [](BradFile& f) { f.positions.resize(5); }}) {
    setup = Setup(change);
    EXPECT_EQ(model.ReadSetup(setup.data(), setup.size(), 0), E_FAIL);
  }
  setup = Setup([](BradFile&) {});
  setup.push_back(7);  // a trailing partial chunk header
  EXPECT_EQ(model.ReadSetup(setup.data(), setup.size(), 0), E_FAIL);
  // After all these refusals nothing of a rejected setup may remain attached to the play state.
  EXPECT_EQ(model.PlayState().primary.bindOverrides, nullptr);
  ASSERT_EQ(model.PlayAnimation(0, 0.0f, 0), S_OK);
  model.EvaluatePose(0.3f, world, 0, 0);
  // At 0.3 s the clip is at frame 3, so bone 1 stands at 3 + 3 = 6. With an identity bind the skin
  // matrix equals the world matrix; the setup's bind of -50 would have shown here.
  EXPECT_NEAR(skeleton.Bones()[1].skin.m[3][0], 6.0f, 1e-4f);  // the skeleton's identity bind
}

TEST_F(AnimModelTest, UnderASetupTheRootKeepsItsClipPositionAndTheOthersTheSetups) {
  CBRG_AnimModel model;
  ASSERT_EQ(Load(model, SkinnedFile()), S_OK);
  model.SetSkeleton(&skeleton);
  // The additional chunk must not keep the rest of the setup from being read.
  const std::vector<uint8_t> setup = Setup([](BradFile& f) { f.extraChunks.push_back({3, std::vector<uint8_t>(8)}); });
  ASSERT_EQ(model.ReadSetup(setup.data(), setup.size(), 0), S_OK);
  ASSERT_EQ(model.PlayAnimation(0, 0.0f, 0), S_OK);
  model.EvaluatePose(0.3f, world, 0, 0);
  EXPECT_NEAR(skeleton.Bones()[0].world.m[3][0], 3.0f, 1e-4f);
  // Bone 1 takes its offset of 50 from the setup instead of the clip's 3, and hangs from the root
  // at 3: 3 + 50 = 53.
  EXPECT_NEAR(skeleton.Bones()[1].world.m[3][0], 53.0f, 1e-4f);
  EXPECT_NEAR(skeleton.Bones()[1].world.m[3][1], 60.0f, 1e-4f);
  // The bind moves by -50, so 53 becomes 3.
  EXPECT_NEAR(skeleton.Bones()[1].skin.m[3][0], 3.0f, 1e-4f);  // the setup's bind
  EXPECT_NEAR(model.WorldMatrix().m[3][0], 3.0f, 1e-4f);
  EXPECT_FLOAT_EQ(model.GetClipBox(2)[4], 3.0f);
  // Clip 5 does not exist among the three, so the answer falls back to the model's own box, centre
  // first and half size after it.
  const float* own = model.GetClipBox(5);
  EXPECT_FLOAT_EQ(own[0], model.m_BoxCentre[0]);
  EXPECT_FLOAT_EQ(own[3], model.m_BoxHalf[0]);
}

TEST_F(AnimModelTest, PosingSkinsIntoTheSharedBufferLockedOnce) {
  CBRG_AnimModel model;
  ASSERT_EQ(Load(model, SkinnedFile()), S_OK);
  ASSERT_EQ(model.CreateBuffers(-1), S_OK);
  // Two quads of four vertices and six indices each, merged into one buffer.
  EXPECT_EQ(model.MergedVertexCount(), 8u);
  EXPECT_EQ(model.MergedIndices().size(), 12u);
  model.SetSkeleton(&skeleton);
  // At 0.5 s clip 1 is at frame 5: x = 10 + 5 = 15 for both bones.
  ASSERT_EQ(model.PlayAnimation(1, 0.0f, 0), S_OK);
  EXPECT_EQ(model.EvaluatePose(0.5f, world, 1, 0), 0);
  void* data = nullptr;
  platform::gfx::VertexBuffer* buffer = model.m_pRenderBuffer->vertexBuffer;
  ASSERT_EQ(buffer->Lock(0, 0, &data, platform::gfx::D3DLOCK_READONLY), S_OK);
  const auto* vertices = static_cast<const StandardVertex*>(data);
  // Mesh 0 follows bone 1 (world x 15 + 15, y 1), mesh 1 bone 0 (x 15, y 0), bind identity.
  EXPECT_NEAR(vertices[1].position[0], 31.0f, 1e-4f);
  // vertices[1] belongs to mesh 0: its own x of 1 plus bone 1's 30 gives 31. vertices[4] is the
  // first corner of mesh 1: 5 plus bone 0's 15 gives 20.
  EXPECT_NEAR(vertices[1].position[1], 1.0f, 1e-4f);
  EXPECT_NEAR(vertices[4].position[0], 20.0f, 1e-4f);
  EXPECT_NEAR(vertices[4].position[1], 0.0f, 1e-4f);
  EXPECT_EQ(vertices[4].colour, 0xFFFFFFFFu);  // colours untouched
  buffer->Unlock();
  // Eleven frames of 100 ms last 1 s, so at 2 s the clip, started without looping, reports its end
  // with 1.
  EXPECT_EQ(model.EvaluatePose(2.0f, world, 1, 0), 1);
}

TEST_F(AnimModelTest, MixedTangentMeshesGetNoSharedBuffer) {
  CBRG_AnimModel model;
  ASSERT_EQ(Load(model, SkinnedFile()), S_OK);
  // Giving tangents to one of the two meshes leaves them with different vertex formats, which
  // cannot share one buffer. The refusal must leave neither a buffer nor the created mark behind.
  model.m_pMeshes[0].BuildTangentVertices();
  EXPECT_EQ(model.CreateBuffers(-1), E_FAIL);
  EXPECT_EQ(model.m_pRenderBuffer, nullptr);
  EXPECT_EQ(model.m_BuffersCreated, 0);
}

TEST_F(AnimModelTest, WithoutASkeletonPosingCopiesTheMatrixAndSkinsNothing) {
  CBRG_AnimModel model;
  ASSERT_EQ(Load(model, SkinnedFile()), S_OK);
  CBRG_Matrix placed;
  placed.SetTranslation(4.0f, 5.0f, 6.0f);
  // Compared exactly rather than nearly, because the vertex must not be written at all.
  const float before = model.m_pMeshes[0].Vertices()[1].position[0];
  EXPECT_EQ(model.EvaluatePose(1.0f, placed, 1, 0), 0);
  EXPECT_EQ(model.WorldMatrix().m[3][1], 5.0f);
  EXPECT_EQ(model.m_pMeshes[0].Vertices()[1].position[0], before);
  // Without a skeleton these calls still give usable answers: playing succeeds, the time stays 0
  // and an overlay counts as finished.
  EXPECT_EQ(model.PlayAnimation(0, 0.0f, 0), S_OK);
  EXPECT_EQ(model.GetAnimTime(3.0f), 0.0f);
  EXPECT_EQ(model.OverlayFinished(3.0f), 1);
  EXPECT_EQ(model.UpdateTime(3.0f), 0);
}

TEST_F(AnimModelTest, EventsGoOnWithTheWorldMatrixAndSourceThreeOnlyWithATarget) {
  CBRG_AnimModel model;
  ASSERT_EQ(Load(model, SkinnedFile()), S_OK);
  model.SetSkeleton(&skeleton);
  ASSERT_EQ(model.PlayAnimation(0, 0.0f, 1), S_OK);
  Target target;
  model.UpdateTime(0.1f);
  model.UpdateTime(0.6f);  // the key at 0.5 fires with no target: dropped
  EXPECT_TRUE(target.kinds.empty());
  model.SetEventTarget(&target);
  // The first playback has already passed its key, so the clip is started again at 1.0 and the key
  // falls due at 1.5.
  ASSERT_EQ(model.PlayAnimation(0, 1.0f, 1), S_OK);
  model.UpdateTime(1.1f);
  // The key lies between the two updates, at 1.1 and 1.7, so it fires once and is 1.7 - 1.5 = 0.2
  // s late.
  model.UpdateTime(1.7f);
  ASSERT_EQ(target.kinds.size(), 1u);
  EXPECT_EQ(target.kinds[0], kEventSourceAnimModel);
  // The command's target is the address of the model's own matrix, not a copy, so the receiver can
  // tell where the model stands.
  EXPECT_EQ(target.targets[0], &model.WorldMatrix());
  EXPECT_NEAR(target.latenesses[0], 0.2f, 1e-4f);
}

}  // namespace
