// Player-character models: head and hair on the body's skeleton, their trails, drawing with and
// without them, skipped frames, copies; the PC list's name readers.
#include <gtest/gtest.h>

#include <string>

#include "engine/mesh/AnimModel.h"
#include "engine/model/MotionBlur.h"
#include "engine/model/PCList.h"
#include "engine/model/PCModel.h"
#include "renderer/Renderer.h"
#include "tests/engine/model/CharacterTestSupport.h"

namespace {

using hx::data::CharacterKit;
using platform::E_FAIL;
using platform::S_OK;

// Loads a body with head and hair from the character kit and checks what the three models share
// and what each has for itself. Most tests run LoadPC first, then draw or update, and judge the
// outcome by the renderer's object count, the skinned vertices or the number of models held by the
// mesh manager. The last test leaves the models aside and reads names from a parsed
// player-character list.
class PCModelTest : public hx::test::CharacterFixture {
 protected:
  // Head and hair are loaded before the skeleton here, and the first test checks that they still
  // end up on the body's. An ASSERT that fails in this helper leaves the helper, not the calling
  // test.
  void LoadPC(CBRG_PCModel& pc, bool hair = true) {
    pc.SetManagers(&meshes, &effects, &messages);
    ASSERT_EQ(pc.LoadModel(CharacterKit::kModel), S_OK);
    if (hair) {
      ASSERT_EQ(pc.LoadHairModel(CharacterKit::kHair), S_OK);
    }
    ASSERT_EQ(pc.LoadHeadModel(CharacterKit::kHead), S_OK);
    ASSERT_EQ(pc.LoadAnimation(CharacterKit::kSkeleton), S_OK);
    ASSERT_EQ(pc.LoadActionAndAnimList(CharacterKit::kActionList, CharacterKit::kAnimList), S_OK);
    ASSERT_EQ(pc.LoadSetup(CharacterKit::kSetup), S_OK);
    pc.ResetState();
  }
  // BeginFrame starts the count afresh, so the result covers this one Render.
  uint32_t Drawn(CBRG_CharBase& character) {
    renderer.BeginFrame(0, 0);
    character.Render(0);
    return renderer.Frame().objectCount;
  }
  // The first skinned vertex of a model's shared buffer.
  float FirstX(CBRG_AnimModel* model) {
    void* data = nullptr;
    EXPECT_EQ(model->m_pRenderBuffer->vertexBuffer->Lock(0, 0, &data, 0), S_OK);
    // The models share a vertex buffer, so the mesh's base vertex selects where its own vertices
    // begin. The value is copied out before Unlock, after which the pointer may not be used.
    const float x = static_cast<const StandardVertex*>(data)[model->m_pMeshes[0].m_Item.baseVertex].position[0];
    model->m_pRenderBuffer->vertexBuffer->Unlock();
    return x;
  }
};

TEST_F(PCModelTest, BodyHeadAndHairAreDrawnOnlyWithAHead) {
  CBRG_PCModel full;
  LoadPC(full);
  // The pointers are equal: the parts use the body's skeleton itself, not a copy, so one pose
  // moves all three.
  EXPECT_EQ(full.m_pHeadModel->Skeleton(), full.m_pSkeleton);
  EXPECT_EQ(full.m_pHairModel->Skeleton(), full.m_pSkeleton);
  EXPECT_EQ(Drawn(full), 3u);
  CBRG_PCModel bald;
  LoadPC(bald, false);
  EXPECT_EQ(Drawn(bald), 2u);
  CBRG_PCModel headless;
  headless.SetManagers(&meshes, &effects, &messages);
  ASSERT_EQ(headless.LoadModel(CharacterKit::kModel), S_OK);
  ASSERT_EQ(headless.LoadHairModel(CharacterKit::kHair), S_OK);
  // Both an unknown name and an empty one fail and leave the character without a head. The hair
  // did load, yet the count below is one.
  EXPECT_EQ(headless.LoadHeadModel("missing.brm"), E_FAIL);
  EXPECT_EQ(headless.LoadHeadModel(""), E_FAIL);
  EXPECT_EQ(Drawn(headless), 1u) << "without a head the hair is not drawn either";
}

TEST_F(PCModelTest, AFadedPCFadesItsHeadAndHairToo) {
  CBRG_PCModel pc;
  LoadPC(pc);
  pc.m_Alpha = 0.5f;
  ASSERT_EQ(Drawn(pc), 3u);
  // Alpha 0.5 becomes 0x80 in the top byte, and the colour below it stays white.
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(renderer.Frame().objects[i].textureFactor, 0x80FFFFFFu) << i;
  EXPECT_EQ(renderer.TextureFactor(), 0xFFFFFFFFu);
}

TEST_F(PCModelTest, ANewHeadSwitchesMotionBlurOffAndSwitchingOnBuildsAllThreeTrails) {
  CBRG_PCModel pc;
  LoadPC(pc);
  pc.SetMotionBlur(1);
  ASSERT_NE(pc.m_pHeadTrail, nullptr);
  ASSERT_NE(pc.m_pHairTrail, nullptr);
  ASSERT_NE(pc.m_pMotionBlur, nullptr);
  // Loading a head drops the trails and clears the flag, even though it is the same file again.
  // Blur has to be switched on anew to get trails for the new head.
  ASSERT_EQ(pc.LoadHeadModel(CharacterKit::kHead), S_OK);
  EXPECT_EQ(pc.m_EnableMotionBlur, 0);
  EXPECT_EQ(pc.m_pHeadTrail, nullptr);
  pc.SetMotionBlur(1);
  EXPECT_EQ(pc.m_EnableMotionBlur, 1);
  ASSERT_NE(pc.m_pHeadTrail, nullptr);
  EXPECT_NE(pc.m_pHeadTrail->Buffer(), nullptr);
  pc.DrawBuffers();
  renderer.BeginFrame(0, 0);
  pc.InvalidateBuffers();
  // One DrawBuffers call gives one snapshot in each of the three trails.
  EXPECT_EQ(renderer.Frame().itemCount, 3u) << "one ghost each of head, hair and body";
}

TEST_F(PCModelTest, ASecondHairReleasesTheFirst) {
  CBRG_PCModel pc;
  LoadPC(pc);
  const uint32_t models = MeshCount(1);
  ASSERT_EQ(pc.LoadHairModel(CharacterKit::kHair), S_OK);
  EXPECT_EQ(MeshCount(1), models);
  // The head's file is already in use here, yet the count stays the same: the new hair counts as a
  // model of its own and replaces the old one.
  ASSERT_EQ(pc.LoadHairModel(CharacterKit::kHead), S_OK);
  EXPECT_EQ(MeshCount(1), models);
}

TEST_F(PCModelTest, ASkippedFrameLeavesHeadAndHairInTheirLastPose) {
  CBRG_PCModel pc;
  LoadPC(pc);
  // Update returns 1 when it has posed the character and 0 when it has skipped the frame.
  ASSERT_EQ(pc.Update(0.0f, 0), 1);
  const float before = FirstX(pc.m_pHeadModel);
  CBRG_Matrix moved;
  moved.SetTranslation(10.0f, 0.0f, 0.0f);
  pc.SetTransform(moved);
  // With this status the next update is skipped. The transform was already moved, so a head
  // skinned anyway would show up 10 units away. The update after that runs without the test
  // resetting anything.
  pc.m_UpdateStatus = 2;
  ASSERT_EQ(pc.Update(0.1f, 0), 0);
  EXPECT_FLOAT_EQ(FirstX(pc.m_pHeadModel), before);
  ASSERT_EQ(pc.Update(0.2f, 0), 1);
  // The tolerance leaves room for the animation to shift the vertex as time goes on.
  EXPECT_NEAR(FirstX(pc.m_pHeadModel), before + 10.0f, 0.5f);
  // The starting value was read from the head, so this also relies on the kit's hair beginning at
  // nearly the same x.
  EXPECT_NEAR(FirstX(pc.m_pHairModel), before + 10.0f, 0.5f);
}

TEST_F(PCModelTest, ACopyMakesNewInstancesOverTheSameModelsAndSkeleton) {
  CBRG_PCModel source;
  LoadPC(source);
  const uint32_t models = MeshCount(1);
  {
    // The copy lives in its own block, so that its destructor has run before the count is taken
    // again.
    CBRG_PCModel copy;
    ASSERT_EQ(copy.CopyFromPC(&source), S_OK);
    // Body, head and hair each get a new instance, while the skeleton below is the same pointer as
    // the source's.
    EXPECT_EQ(MeshCount(1), models + 3);
    EXPECT_NE(copy.m_pHeadModel, source.m_pHeadModel);
    EXPECT_STREQ(meshes.GetAnimModelName(copy.m_pHeadModel), CharacterKit::kHead);
    EXPECT_STREQ(meshes.GetAnimModelName(copy.m_pHairModel), CharacterKit::kHair);
    EXPECT_EQ(copy.m_pSkeleton, source.m_pSkeleton);
    EXPECT_EQ(copy.m_pHeadModel->Skeleton(), source.m_pSkeleton);
    EXPECT_EQ(Drawn(copy), 3u);
  }
  EXPECT_EQ(MeshCount(1), models);
  CBRG_PCModel empty;
  EXPECT_EQ(empty.CopyFromPC(nullptr), E_FAIL);
}

TEST(PCListNames, ReadersGiveTheNameOrNull) {
  CBRG_PCList list;
  const std::string text =
      "MALE ( HAIR ( h0.brm NOHAIR ) HEAD ( head0.brm head1.brm ) BODY ( body0.brm ) SETUP ( s0.bxd ) "
      "ANIMATION a.bra ANIMLIST al.txt ACTIONLIST ac.txt ITEMLIST il.txt )";
  list.LoadFromMemory(text.c_str(), static_cast<uint32_t>(text.size()));
  // NOHAIR is handed out as an ordinary name; the reader gives it no special meaning.
  EXPECT_STREQ(list.GetHairName(0, 1), "NOHAIR");
  EXPECT_STREQ(list.GetHeadName(0, 1), "head1.brm");
  // The index is checked at both ends: two heads make 2 the first bad one, and -1 is refused as
  // well.
  EXPECT_EQ(list.GetHeadName(0, 2), nullptr);
  EXPECT_EQ(list.GetBodyName(0, -1), nullptr);
  EXPECT_STREQ(list.GetSetupName(0, 0), "s0.bxd");
  EXPECT_EQ(list.GetBodyName(16, 0), nullptr) << "the type is checked";
  // Type 1 is a valid type that the text does not define, so it has no names.
  EXPECT_EQ(list.GetBodyName(1, 0), nullptr);
}

}  // namespace
