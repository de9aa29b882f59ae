// Attachments and bound effects: slots, placement in the attachment point's frame, linked
// effects, expiry, a character carried by a character, and releases that re-enter the
// character during a walk.
#include <gtest/gtest.h>

#include <memory>

#include "engine/mesh/AnimModel.h"
#include "renderer/Renderer.h"
#include "tests/engine/model/CharacterTestSupport.h"

namespace {

using hx::data::CharacterKit;
using platform::E_FAIL;
using platform::S_OK;

const CBRG_Vector3 kZero{0.0f, 0.0f, 0.0f};

class CharAttachTest : public hx::test::CharacterFixture {
 protected:
  // The fixture's own set-up has to run first, because Load uses the managers it prepares. Every
  // test in this suite therefore starts with a loaded character that has played nothing.
  void SetUp() override {
    CharacterFixture::SetUp();
    Load(character);
  }
  // Runs the character's clock up to t (steps of at most a second).
  void TickTo(float from, float to) {
    // The steps matter because the character's timer counts at most one second per reading. A
    // single jump from 0 to 10 would advance it by 1, while the readings 0, 1, ... 9 and then 10
    // bring it to 10. The last call lands exactly on the target, whatever the loop's rounding.
    for (float t = from; t < to; t += 1.0f) character.Tick(t);
    character.Tick(to);
  }
  // A fixture member, so it outlives the effects and managers that the tests declare as locals.
  // Those have to be taken out of it before a test returns.
  CBRG_CharBase character;
};

TEST_F(CharAttachTest, TwoMeshesInOneSlotAreDetachedAndReleasedTogether) {
  // After the mesh come the attachment point, the slot, the scale, the offset, the rotation in
  // degrees and the linked effect. Point and slot are independent: all three weapons hang on point
  // 0, but in slots 5, 5 and 6.
  ASSERT_EQ(character.AttachMesh(CharacterKit::kWeapon, 0, 5, 1.0f, kZero, kZero, nullptr), S_OK);
  ASSERT_EQ(character.AttachMesh(CharacterKit::kWeapon, 0, 5, 1.0f, kZero, kZero, nullptr), S_OK);
  ASSERT_EQ(character.AttachMesh(CharacterKit::kWeapon, 0, 6, 1.0f, kZero, kZero, nullptr), S_OK);
  CBRG_Model* weapon = character.Attachments()[0]->model;
  // One shared model backs the three attachments, each holding one reference. Emptying slot 5
  // drops two of them (3 to 1), and DetachAll drops the one from slot 6 (1 to 0).
  EXPECT_EQ(meshes.ModelRefCount(weapon), 3);
  character.DetachSlot(5);
  EXPECT_EQ(character.m_AttachmentList.Count(), 1u);
  EXPECT_EQ(meshes.ModelRefCount(weapon), 1);
  character.DetachSlot(9);  // nothing there
  character.DetachAll();
  EXPECT_EQ(character.m_AttachmentList.Count(), 0u);
  EXPECT_EQ(meshes.ModelRefCount(weapon), 0) << "idle";
}

TEST_F(CharAttachTest, AMissingPointOrMeshAttachesNothing) {
  // The kit offers a point 0, which the other tests use. An index without a point, one far too
  // high and a negative one must all fail without leaving an entry in the list.
  EXPECT_EQ(character.AttachMesh(CharacterKit::kWeapon, 1, 5, 1.0f, kZero, kZero, nullptr), E_FAIL);
  EXPECT_EQ(character.AttachMesh(CharacterKit::kWeapon, 10, 5, 1.0f, kZero, kZero, nullptr), E_FAIL);
  EXPECT_EQ(character.AttachMesh(CharacterKit::kWeapon, -1, 5, 1.0f, kZero, kZero, nullptr), E_FAIL);
  EXPECT_EQ(character.AttachMesh("sword.brm", 0, 5, 1.0f, kZero, kZero, nullptr), E_FAIL);
  EXPECT_TRUE(logLines.Contains("ERROR: Failed to load attachment mesh sword.brm"));
  // A null name has to reach the log as readable text and not be handed to the formatter as a null
  // string.
  EXPECT_EQ(character.AttachMesh(nullptr, 0, 5, 1.0f, kZero, kZero, nullptr), E_FAIL);
  EXPECT_TRUE(logLines.Contains("ERROR: Failed to load attachment mesh (null)"));
  EXPECT_EQ(character.AttachAnimModel("staff.brm", CharacterKit::kSkeleton, 0, 5, 1.0f, kZero, kZero, nullptr), E_FAIL);
  EXPECT_TRUE(logLines.Contains("ERROR: Failed to load attachment model staff.brm"));
  EXPECT_EQ(character.m_AttachmentList.Count(), 0u);
  CBRG_CharBase bare;
  EXPECT_EQ(bare.AttachModel(nullptr, 0, 1, 1.0f, kZero, kZero, nullptr), E_FAIL) << "no model: no points";
}

TEST_F(CharAttachTest, TheOffsetAppliesInTheAttachmentPointsFrame) {
  // Scale, offset and rotation are all non-trivial, so leaving one out or applying it in world
  // axes shows in the checks below.
  ASSERT_EQ(character.AttachMesh(CharacterKit::kWeapon, 0, 5, 2.0f, CBRG_Vector3{0.0f, 10.0f, 0.0f},
                                 CBRG_Vector3{0.0f, 90.0f, 0.0f}, nullptr),
            S_OK);
  // Turn the whole character a quarter about y so that the point's own axes differ from the world's.
  CBRG_Matrix turned;
  turned.SetRotationY(1.57079633f);
  turned.SetRow(3, CBRG_Vector3{100.0f, 0.0f, 0.0f});
  character.SetTransform(turned);
  // Attachments are placed during Update, so their matrices are read only after it. The
  // character's new transform reaches them through the same pass.
  ASSERT_EQ(character.Update(0.0f, 0), 1);
  CBRG_Matrix point;
  ASSERT_EQ(character.m_pModel->m_pSlots->GetSlotMatrix(0, &point), 1);
  const CBRG_Matrix& placed = character.Attachments()[0]->matrix;
  // The weapon's x axis: turned a quarter about the point's y axis and doubled.
  CBRG_Vector3 x;
  // In the point's frame the 90 degree turn takes the weapon's x axis to +z, and the scale of 2
  // makes it (0, 0, 2). Rotating that by the point's matrix gives the expected world axis, without
  // the point's translation.
  Vec3RotateByMatrix(&x, point, CBRG_Vector3{0.0f, 0.0f, 2.0f});
  EXPECT_NEAR(placed.m[0][0], x.x, 1e-4f);
  EXPECT_NEAR(placed.m[0][1], x.y, 1e-4f);
  EXPECT_NEAR(placed.m[0][2], x.z, 1e-4f);
  // Its origin: 10 along the point's y axis.
  const CBRG_Vector3 expected = point.GetRow(3) + point.GetRow(1) * 10.0f;
  // The offset is not scaled: with scale 2 and offset 10 the weapon sits 10 along the point's y
  // axis, not 20.
  EXPECT_NEAR(placed.m[3][0], expected.x, 1e-3f);
  EXPECT_NEAR(placed.m[3][1], expected.y, 1e-3f);
  EXPECT_NEAR(placed.m[3][2], expected.z, 1e-3f);
  // Guards the test itself. The hand's sideways distance now lies along z and x holds just the
  // translation of 100, so the point's frame really differs from the world's.
  EXPECT_NEAR(point.m[3][2], 0.5f, 1e-4f) << "the hand turned with the character";
  EXPECT_NEAR(point.m[3][0], 100.0f, 1e-4f);
}

TEST_F(CharAttachTest, ATwoSecondEffectAttachedAtTenIsReleasedAtTwelve) {
  TickTo(0.0f, 10.0f);
  ASSERT_NEAR(character.m_AnimTimer.GetTime(), 10.0f, 1e-4f);
  CBRG_VFXInstance effect;
  effect.duration = 2.0f;
  // The start time is set by hand to the timer's present value, so the effect is due at 10 + 2 =
  // 12. At 11.9 it must still be there, and at 12.0 it must go, so reaching the end exactly counts
  // as expired.
  effect.effect.m_StartTime = 10.0f;
  character.AttachVFX(&effect);
  EXPECT_EQ(effect.effect.m_pEventHandler, &character);
  EXPECT_EQ(character.m_VFXDurationList.Count(), 1u);
  character.Tick(11.0f);
  character.Tick(11.9f);
  EXPECT_TRUE(effects.released.empty());
  character.Tick(12.0f);
  ASSERT_EQ(effects.released.size(), 1u);
  EXPECT_EQ(effects.released[0], &effect);
  EXPECT_EQ(character.m_VFXList.Count(), 0u);
  EXPECT_EQ(character.m_VFXDurationList.Count(), 0u);
  EXPECT_EQ(effect.effect.m_pEventHandler, nullptr);
}

TEST_F(CharAttachTest, OnlyALoopingEffectIsLinkedAndGoesWithItsAttachment) {
  CBRG_VFXInstance looping;
  looping.flags = kVFXEffectLoop;
  CBRG_VFXInstance timed;
  timed.duration = 100.0f;
  character.AttachVFX(&looping);
  character.AttachVFX(&timed);
  EXPECT_EQ(character.m_VFXDurationList.Count(), 1u) << "a looping effect has no duration";
  // Both attachments name an effect, but the link is kept only for the looping one. The timed
  // effect ends by its own duration and must not be tied to the weapon.
  ASSERT_EQ(character.AttachMesh(CharacterKit::kWeapon, 0, 5, 1.0f, kZero, kZero, &looping), S_OK);
  ASSERT_EQ(character.AttachMesh(CharacterKit::kWeapon, 0, 6, 1.0f, kZero, kZero, &timed), S_OK);
  EXPECT_EQ(character.Attachments()[0]->linkedEffect, &looping);
  EXPECT_EQ(character.Attachments()[1]->linkedEffect, nullptr);
  // Releases the linked effect along with the weapon. Detaching slot 6 below releases nothing,
  // since no link was stored there.
  character.DetachSlot(5);
  ASSERT_EQ(effects.released.size(), 1u);
  EXPECT_EQ(effects.released[0], &looping);
  character.DetachSlot(6);
  EXPECT_EQ(effects.released.size(), 1u);
  EXPECT_EQ(character.m_VFXList.Count(), 1u);
  character.StopLoopingVFX();
  EXPECT_EQ(character.m_VFXList.Count(), 1u);
  character.DetachVFX(&looping);  // no longer there: nothing
  EXPECT_EQ(effects.released.size(), 1u);
  // Takes back the timed effect that is left, which makes two releases in all and empties the
  // duration list as well.
  character.RemoveEffects();
  EXPECT_EQ(effects.released.size(), 2u);
  EXPECT_EQ(character.m_VFXDurationList.Count(), 0u);
}

TEST_F(CharAttachTest, StopLoopingLeavesTheListsAsTheyAre) {
  CBRG_VFXInstance looping;
  looping.flags = kVFXEffectLoop;
  character.AttachVFX(&looping);
  character.StopLoopingVFX();
  EXPECT_EQ(character.m_VFXList.Count(), 1u);
  EXPECT_TRUE(effects.released.empty());
  character.RemoveEffects();
}

TEST_F(CharAttachTest, EffectsFollowTheRootsSwayAtGroundHeightOrTheWholeMatrix) {
  CBRG_VFXInstance ground;
  ground.flags = kVFXEffectLoop;
  CBRG_VFXInstance full;
  // Without the full-matrix flag an effect takes the root bone's x and the character's own height.
  // With it the effect gets the character's matrix and ignores the sway.
  full.flags = kVFXEffectLoop | kVFXEffectFullMatrix;
  character.AttachVFX(&ground);
  character.AttachVFX(&full);
  CBRG_Matrix placed;
  placed.SetTranslation(5.0f, 3.0f, 7.0f);
  character.SetTransform(placed);
  character.PlayAction(3, 0.0f, 0);  // walk: the root sways along x
  character.Update(0.0f, 0);
  // Half a second into the walk the root has moved sideways. At time 0 alone the two kinds of
  // placement could not be told apart.
  character.Update(0.5f, 0);
  const float rootX = character.m_pSkeleton->Bones()[0].world.m[3][0];
  // Makes sure the sway is large enough for the comparisons with 5.0 below to mean something.
  EXPECT_GT(rootX, 5.05f);
  EXPECT_FLOAT_EQ(ground.placement.m[3][0], rootX);
  EXPECT_FLOAT_EQ(ground.placement.m[3][1], 3.0f);
  EXPECT_FLOAT_EQ(full.placement.m[3][0], 5.0f);
  EXPECT_FLOAT_EQ(ground.effect.m_World.m[3][0], rootX);
  // The two instances are locals, so the character must let go of them before they are destroyed.
  character.RemoveEffects();
}

// An animated attachment on the character's own skeleton poses the shared bones again; the
// effects and the shadow's root still follow the character's root, as on a character without
// the attachment.
TEST_F(CharAttachTest, EffectsAndTheShadowRootFollowTheOwnRootWhenAnAttachmentSharesTheSkeleton) {
  // The control: the same character without the attachment. Its results are the expected values
  // for the one that carries it.
  CBRG_CharBase plain;
  Load(plain);
  ASSERT_EQ(character.AttachAnimModel(CharacterKit::kModel, CharacterKit::kSkeleton, 0, 4, 1.0f, kZero, kZero, nullptr),
            S_OK);
  // The case depends on this sharing. With a skeleton of its own the attachment could not disturb
  // the character's bones.
  ASSERT_EQ(character.Attachments()[0]->skeleton, character.m_pSkeleton);
  CBRG_VFXInstance ground;
  ground.flags = kVFXEffectLoop;
  CBRG_VFXInstance alone;
  alone.flags = kVFXEffectLoop;
  character.AttachVFX(&ground);
  plain.AttachVFX(&alone);
  CBRG_Matrix placed;
  placed.SetTranslation(5.0f, 3.0f, 7.0f);
  // Both characters get identical calls and times, so any difference in placement can come only
  // from the attachment posing the shared bones.
  for (CBRG_CharBase* c : {&character, &plain}) {
    c->SetTransform(placed);
    c->PlayAction(3, 0.0f, 0);  // walk: the root sways along x
    c->Update(0.0f, 0);
    c->Update(0.5f, 0);
  }
  EXPECT_GT(alone.placement.m[3][0], 5.05f);
  EXPECT_FLOAT_EQ(ground.placement.m[3][0], alone.placement.m[3][0]);
  EXPECT_FLOAT_EQ(ground.placement.m[3][2], alone.placement.m[3][2]);
  EXPECT_FLOAT_EQ(character.CasterRoot().x, alone.placement.m[3][0]);
  EXPECT_FLOAT_EQ(character.CasterRoot().z, alone.placement.m[3][2]);
  EXPECT_FLOAT_EQ(plain.CasterRoot().x, alone.placement.m[3][0]);
  character.RemoveEffects();
  plain.RemoveEffects();
  character.DetachAll();
}

TEST_F(CharAttachTest, ACarriedCharacterIsPlacedAtThePointWithoutTheOffsetAndDrawnByItsCarrier) {
  // Allocated on the heap because the carrier takes ownership: emptying the slot destroys the
  // rider, and the pointer must not be used afterwards.
  auto* rider = new CBRG_CharBase();
  Load(*rider);
  ASSERT_EQ(character.AttachCharacter(rider, 0, 3, 2.0f, CBRG_Vector3{0.0f, 10.0f, 0.0f},
                                      CBRG_Vector3{0.0f, 90.0f, 0.0f}, nullptr),
            S_OK);
  // A character cannot carry itself. Update and Render pass from carrier to rider, so such an
  // attachment would recurse without end.
  EXPECT_EQ(character.AttachCharacter(&character, 0, 3, 1.0f, kZero, kZero, nullptr), E_FAIL);
  ASSERT_EQ(character.Update(0.0f, 0), 1);
  CBRG_Matrix point;
  character.m_pModel->m_pSlots->GetSlotMatrix(0, &point);
  // The point is at height 1. Had the offset of 10 been applied, the rider would stand at 11, and
  // a scale of 2 or the 90 degree turn would show in the x axis below.
  EXPECT_FLOAT_EQ(rider->m_Matrix.m[3][1], point.m[3][1]);
  EXPECT_FLOAT_EQ(rider->m_Matrix.m[0][0], point.m[0][0]);
  EXPECT_FLOAT_EQ(rider->m_Position.y, 1.0f);
  // A freshly loaded character has action -1, so 0 shows that the carrier's Update ran the rider's
  // as well.
  EXPECT_EQ(rider->m_CurrentAction, 0) << "updated through its carrier";
  renderer.BeginFrame(0, 0);
  character.Render(0);
  EXPECT_EQ(renderer.Frame().objectCount, 2u);
  character.SetDetailLevel(2);
  EXPECT_EQ(rider->m_Lod, 2);
  // Counter 1 holds the live animated models. The rider's is the one that must disappear.
  const uint32_t before = MeshCount(1);
  character.DetachSlot(3);  // destroys the rider
  EXPECT_EQ(MeshCount(1), before - 1);
}

TEST_F(CharAttachTest, AnAnimatedAttachmentPlaysItsOwnSkeletonAndReleasesBoth) {
  // Counter 3 holds the loaded skeletons. The attachment shares the character's, so after
  // detaching the count must be back at this value, with the character's own reference intact.
  const uint32_t skeletons = MeshCount(3);
  ASSERT_EQ(character.AttachAnimModel(CharacterKit::kModel, CharacterKit::kSkeleton, 0, 4, 1.0f, kZero, kZero, nullptr),
            S_OK);
  CharAttachment* attachment = character.Attachments()[0];
  EXPECT_EQ(attachment->skeleton, character.m_pSkeleton) << "the same skeleton file is shared";
  EXPECT_EQ(attachment->animated, 1);
  character.Update(0.0f, 0);
  EXPECT_EQ(static_cast<CBRG_AnimModel*>(attachment->model)->PlayState().loop, 1u);
  character.DetachAll();
  EXPECT_EQ(MeshCount(3), skeletons);
}

// An effect manager that, while taking one effect back, detaches another from the same
// character (a release that re-enters the character during its walk).
class ReenteringEffects : public hx::test::SpyEffects {
 public:
  void Release(CBRG_VFXInstance* instance) override {
    // The release is recorded before the nested one, so the log shows the outer effect first and
    // then the one it detached.
    SpyEffects::Release(instance);
    if (character != nullptr && other != nullptr && instance != other) {
      CBRG_VFXInstance* target = other;
      // Cleared before the nested call, because DetachVFX comes back into Release. With the target
      // still set, later releases would try to detach it again.
      other = nullptr;
      character->DetachVFX(target);
    }
  }
  CBRG_CharBase* character = nullptr;
  CBRG_VFXInstance* other = nullptr;
};

TEST_F(CharAttachTest, AReleaseThatReentersTheCharacterDuringAWalkReleasesEachEffectOnce) {
  ReenteringEffects reentering;
  reentering.SetRenderer(&renderer);
  character.m_pVFXManager = &reentering;
  CBRG_VFXInstance a, b, c;
  for (CBRG_VFXInstance* e : {&a, &b, &c}) {
    e->duration = 1.0f;
    character.AttachVFX(e);
  }
  reentering.character = &character;
  // Releasing a detaches b while the walk still has b ahead of it. The walk must notice that b is
  // gone, or b would be released twice, and it must still reach c.
  reentering.other = &b;
  character.RemoveEffects();
  ASSERT_EQ(reentering.released.size(), 3u);
  EXPECT_EQ(reentering.released[0], &a);
  EXPECT_EQ(reentering.released[1], &b);
  EXPECT_EQ(reentering.released[2], &c);
  EXPECT_EQ(character.m_VFXList.Count(), 0u);

  // The same during expiry.
  for (CBRG_VFXInstance* e : {&a, &b, &c}) character.AttachVFX(e);
  reentering.released.clear();
  // The first run cleared the target, so it is set again, this time to the last effect, which is
  // itself due in the same expiry pass.
  reentering.other = &c;
  TickTo(0.0f, 2.0f);
  EXPECT_EQ(reentering.released.size(), 3u);
  // The local manager is destroyed at the end of this test while the character lives on, so the
  // fixture's manager is put back.
  character.m_pVFXManager = &effects;
}

// The walk snapshots keep a few entries inline and the rest beside them; every size keeps the
// list's order.
TEST(CharSnapshot, HoldsTheListsEntriesInOrderAtEverySize) {
  int values[20] = {};
  // Covers the empty list, a single entry, neighbouring sizes in the middle and the full length of
  // the values array.
  for (uint32_t size : {0u, 1u, 8u, 9u, 20u}) {
    CBRG_PtrList list;
    for (uint32_t i = 0; i < size; ++i) list.PushBack(&values[i]);
    const CharSnapshot<int> snapshot(list);
    ASSERT_EQ(snapshot.size(), size);
    EXPECT_EQ(snapshot.empty(), size == 0);
    uint32_t i = 0;
    for (int* item : snapshot) EXPECT_EQ(item, &values[i++]) << "size " << size;
    EXPECT_EQ(i, size);
    // Emptying the list must not touch the snapshot. That independence is what lets a walk go on
    // while releases edit the list.
    list.Clear();
    EXPECT_EQ(snapshot.size(), size) << "the snapshot is a copy";
  }
}

}  // namespace
