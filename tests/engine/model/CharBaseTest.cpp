// The character base: its clock, loading and copying, drawing with the fade override and the
// effect queue, level of detail, the idle-pose box, the trail switch, events and the dump.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/mesh/AnimModel.h"
#include "engine/model/CharHandle.h"
#include "engine/model/MotionBlur.h"
#include "engine/world/SceneNode.h"
#include "renderer/Renderer.h"
#include "renderer/UserShader.h"
#include "tests/engine/model/CharacterTestSupport.h"

namespace {

using hx::data::CharacterKit;
using platform::S_OK;

// ---- Timer -----------------------------------------------------------------------------------

struct TimerCase {
  // Becomes the suffix of the generated test's name, so it may hold only characters that
  // GoogleTest accepts there.
  const char* name;
  // Clock readings in order, not step lengths. The expected time and elapsed values are those
  // after the last reading.
  std::vector<float> updates;
  int32_t paused;
  float time;
  float elapsed;
};

class AnimTimerTest : public ::testing::TestWithParam<TimerCase> {};

TEST_P(AnimTimerTest, FollowsTheClock) {
  CBRG_AnimTimer timer;
  // A negative last time means that no reading has come yet. The first one then only sets the
  // start: readings 2.0 and 2.5 give a time of 0.5, and the 2.0 itself is not counted.
  timer.m_LastTime = -1.0f;
  timer.m_Paused = GetParam().paused;
  for (float t : GetParam().updates) timer.Update(t);
  EXPECT_NEAR(timer.GetTime(), GetParam().time, 1e-6f);
  EXPECT_NEAR(timer.GetElapsed(), GetParam().elapsed, 1e-6f);
}

// The step from 1 to 6 is cut to 1. In the tiny case the step of 0.000005 is held back, not lost:
// the last reading reports the whole 0.00002 since 1.0. Going from 5 back to 2 starts over, and
// 2.25 then gives 0.25.
INSTANTIATE_TEST_SUITE_P(Cases, AnimTimerTest,
                         ::testing::Values(TimerCase{"SameTimeTwiceChangesNothing", {2.0f, 2.5f, 2.5f}, 0, 0.5f, 0.0f},
                                           TimerCase{"FiveSecondStepGivesTheMaximum", {1.0f, 6.0f}, 0, 1.0f, 1.0f},
                                           TimerCase{"PausedReportsNoStep", {1.0f, 3.0f}, 1, 0.0f, 0.0f},
                                           TimerCase{
                                               "TinyStepsAddUp", {1.0f, 1.000005f, 1.00002f}, 0, 0.00002f, 0.00002f},
                                           TimerCase{"ClockGoingBackRestarts", {5.0f, 2.0f, 2.25f}, 0, 0.25f, 0.25f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AnimTimer, APausedTimerFollowsTheClockSoResumingTakesNoJump) {
  CBRG_AnimTimer timer;
  timer.m_LastTime = -1.0f;
  timer.Update(1.0f);
  timer.m_Paused = 1;
  // Paused, the timer does not add these 3 seconds but still remembers 4.0 as its last reading.
  // The next step is therefore 0.5. Measured from 1.0 it would be 3.5, cut to the maximum of 1.
  timer.Update(4.0f);
  timer.m_Paused = 0;
  timer.Update(4.5f);
  EXPECT_FLOAT_EQ(timer.GetTime(), 0.5f);
}

// ---- Character -------------------------------------------------------------------------------

class CharBaseTest : public hx::test::CharacterFixture {
 protected:
  // Draws the character into a fresh frame; the queued mesh entries.
  void Draw(CBRG_CharBase& character, int32_t plain = 0) {
    // A new frame empties the queue, so the counts read after a Draw belong to that call alone. A
    // non-zero plain selects the shadow pass.
    renderer.BeginFrame(0, 0);
    character.Render(plain);
  }
  const RenderQueueEntry& Object(uint32_t i) { return renderer.Frame().objects[i]; }
};

TEST_F(CharBaseTest, LoadingTheKitFillsActionsClipsAndMovement) {
  CBRG_CharBase character;
  Load(character);
  EXPECT_EQ(character.m_AnimCount, CharacterKit::kClipCount);
  EXPECT_EQ(character.m_ModeCount, 1);
  ASSERT_EQ(character.m_ActionTable[0].ActionCount(), 21);
  EXPECT_EQ(character.m_ActionTable[0].actions[3].clips[0], CharacterKit::kWalkClip);
  EXPECT_EQ(character.m_ActionTable[0].actions[4].clips[0], CharacterKit::kWalkBackClip);
  // The z component is the clip's forward movement, and its sign gives the direction: walking back
  // is negative.
  EXPECT_FLOAT_EQ(character.m_AnimInfo[CharacterKit::kWalkClip].z, 200.0f);
  EXPECT_FLOAT_EQ(character.m_AnimInfo[CharacterKit::kWalkBackClip].z, -150.0f);
  EXPECT_EQ(character.m_DefaultVFX, 0);
  ASSERT_NE(character.m_pAlphaShader, nullptr);
  EXPECT_STREQ(character.m_pAlphaShader->m_Name, "FTFactor.ush");
  EXPECT_STREQ(character.m_pTrailShader->m_Name, "FDAlpha.ush");
  // Loading starts no action. -1 stands for nothing played yet, and the pose box relies on that to
  // fall back to the mode's box.
  EXPECT_EQ(character.m_CurrentAction, -1);
}

TEST_F(CharBaseTest, LoadingFailuresLeaveTheCharacterUsable) {
  CBRG_CharBase character;
  // The managers are set by hand instead of through Load, so that each loading step can be tried
  // out of order: model first, then skeleton, then the setup and the lists, which depend on them.
  character.SetManagers(&meshes, &effects, &messages);
  EXPECT_EQ(character.LoadAnimation(CharacterKit::kSkeleton), platform::E_FAIL);  // no model yet
  EXPECT_EQ(character.LoadModel(""), platform::E_FAIL);
  EXPECT_EQ(character.LoadModel("missing.brm"), platform::E_FAIL);
  // A failed load must leave the pointer null, since the later steps and Render test it to see
  // what there is to work with.
  EXPECT_EQ(character.m_pModel, nullptr);
  EXPECT_EQ(character.LoadSetup(CharacterKit::kSetup), platform::E_FAIL);
  ASSERT_EQ(character.LoadModel(CharacterKit::kModel), S_OK);
  EXPECT_EQ(character.LoadAnimation("missing.bra"), platform::E_FAIL);
  EXPECT_EQ(character.m_pSkeleton, nullptr);
  EXPECT_EQ(character.LoadActionAndAnimList(CharacterKit::kActionList, CharacterKit::kAnimList), platform::E_FAIL)
      << "the anim list needs the skeleton";
  character.Update(1.0f, 0);  // no skeleton: nothing to play, no crash
  character.Tick(2.0f);
  Draw(character);
  // The earlier failures must leave nothing behind that stops the same calls from succeeding once
  // their files and prerequisites are there.
  ASSERT_EQ(character.LoadAnimation(CharacterKit::kSkeleton), S_OK);
  EXPECT_EQ(character.LoadActionAndAnimList(CharacterKit::kActionList, CharacterKit::kAnimList), S_OK);
}

TEST_F(CharBaseTest, HalfAlphaDrawsWithTheOverrideAlpha128AndTheFadeShader) {
  CBRG_CharBase character;
  Load(character);
  // Only the position is set, not the matrix, so a sort centre of 3 can have come from the
  // position alone.
  character.m_Position = CBRG_Vector3{1.0f, 2.0f, 3.0f};
  character.m_Alpha = 0.5f;
  Draw(character);
  ASSERT_EQ(renderer.Frame().objectCount, 1u);
  // The top byte is the alpha, 0x80 or 128 for a half, and the colour bytes stay at full so that
  // the fade does not tint the body.
  EXPECT_EQ(Object(0).textureFactor, 0x80FFFFFFu);
  EXPECT_EQ(Object(0).overrideShader, character.m_pAlphaShader);
  EXPECT_FLOAT_EQ(Object(0).item.centre[2], 3.0f) << "the faded body sorts at the character";
  // The override is renderer state shared by whatever is drawn next. Left in place, it would fade
  // other objects too.
  EXPECT_EQ(renderer.TextureFactor(), 0xFFFFFFFFu) << "the override is put back";
  EXPECT_EQ(renderer.OverrideShader(), nullptr);

  character.m_Alpha = 1.0f;
  Draw(character);
  ASSERT_EQ(renderer.Frame().objectCount, 1u);
  EXPECT_EQ(Object(0).textureFactor, 0xFFFFFFFFu);
  EXPECT_EQ(Object(0).overrideShader, nullptr);

  // The shadow pass draws the bare model even when faded.
  character.m_FadeInAlpha = 0.25f;
  Draw(character, 1);
  EXPECT_EQ(Object(0).textureFactor, 0xFFFFFFFFu);
}

TEST_F(CharBaseTest, AHiddenCharacterStillQueuesItsEffectsAndFarOnesThinThem) {
  CBRG_CharBase character;
  Load(character);
  CBRG_VFXInstance effect;
  effect.flags = kVFXEffectLoop;
  character.AttachVFX(&effect);
  // Hides the body only. The effects are queued independently of it, so the object count is 0
  // while one effect still goes out.
  character.m_DontRenderChar = 1;
  Draw(character);
  EXPECT_EQ(renderer.Frame().objectCount, 0u);
  ASSERT_EQ(effects.queued.size(), 1u);
  EXPECT_EQ(effects.lods[0], 0);

  character.m_Lod = 4;
  Draw(character);
  EXPECT_EQ(effects.queued.size(), 1u) << "level 4 queues no effect";
  character.m_Lod = 3;
  // At level 3 the effects are drawn every other frame. With a value of 1, frame 1 is odd and
  // skipped, and frame 2 is even and queued.
  character.m_RandTemp = 1;
  effects.frame = 1;
  Draw(character);
  EXPECT_EQ(effects.queued.size(), 1u) << "level 3 skips the frames whose parity is RandTemp";
  effects.frame = 2;
  Draw(character);
  EXPECT_EQ(effects.queued.size(), 2u);
  EXPECT_EQ(effects.lods[1], 3);
  Draw(character, 1);
  EXPECT_EQ(effects.queued.size(), 2u) << "the shadow pass queues no effect";
  // The effect is declared after the character and so is destroyed before it. Taking it out here
  // keeps the character from holding a dead pointer.
  character.RemoveEffects();
}

TEST_F(CharBaseTest, DetailLevelFollowsDistance) {
  CBRG_CharBase character;
  EXPECT_EQ(character.SetLODByDistance(1000.0f), 1) << "without a model the level is only returned";
  EXPECT_EQ(character.m_Lod, 0);
  Load(character);
  // A stale non-zero value, so that the check below can show the change of level resetting it to
  // 0.
  character.m_UpdateStatus = 5;
  EXPECT_EQ(character.SetLODByDistance(1000.0f), 1);
  EXPECT_EQ(character.m_Lod, 1);
  EXPECT_EQ(character.m_UpdateStatus, 0);
  EXPECT_EQ(character.SetLODByDistance(3000.0f), 4);
  EXPECT_EQ(character.m_Lod, 4);
}

TEST_F(CharBaseTest, TheBoxIsTheIdlePoseOfTheCurrentMode) {
  CBRG_CharBase character;
  Load(character);
  character.m_CurrentMode = 0;
  // Makes the jump clip the idle clip of mode 0. The box is looked up through the mode's action 0,
  // so it must now be the lifted one.
  character.m_ActionTable[0].actions[0].clips[0] = CharacterKit::kJumpClip;
  EXPECT_FLOAT_EQ(character.GetBoundingBox()[1], 1.5f);
  // One past the last valid clip index, the nearest value that must be caught before it is used to
  // index the boxes.
  character.m_ActionTable[0].actions[0].clips[0] = CharacterKit::kClipCount;  // outside the skeleton: clip 0
  EXPECT_FLOAT_EQ(character.GetBoundingBox()[1], 1.0f);
  character.m_CurrentMode = 5;  // invalid: clip 1 of the kit's skeleton
  const float* box = character.GetBoundingBox();
  // A box is six floats: the centre in 0 to 2 and the half sizes in 3 to 5. Index 1 is thus the
  // centre's height and index 3 half the width.
  EXPECT_FLOAT_EQ(box[1], 1.0f);
  EXPECT_FLOAT_EQ(box[3], 0.5f);
}

TEST_F(CharBaseTest, ThePoseBoxIsThatOfTheClipPlayingNowAndTheModesBoxStaysTheIdlePose) {
  CBRG_CharBase character;
  Load(character);
  EXPECT_FLOAT_EQ(character.GetPoseBox()[1], 1.0f) << "nothing played yet: the mode's box";
  character.PlayAction(9, 0.0f, 0);  // a jump: the lifted box
  EXPECT_FLOAT_EQ(character.GetPoseBox()[1], 1.5f);
  EXPECT_FLOAT_EQ(character.GetBoundingBox()[1], 1.0f);
  // The half height is the same in both clips, so the jump moves the box up without making it
  // taller.
  EXPECT_FLOAT_EQ(character.GetPoseBox()[4], 1.0f);
}

// The scene node's box, which the pick's rays meet, is that of the clip playing: a jumping (or
// fallen) character is picked where it is drawn.
TEST_F(CharBaseTest, TheNodesBoxThatRaysMeetIsThePoseBoxOfTheClipPlaying) {
  CBRG_CharBase character;
  Load(character);
  CBRG_CharNode node;
  // The node holds a plain pointer and asks the character at each call, so the second query sees
  // the jump without any update of the node.
  node.m_pCharacter = &character;
  CBRG_Vector3 centre, half;
  node.GetBoundingBox(&centre, &half);
  EXPECT_FLOAT_EQ(centre.y, 1.0f);
  character.PlayAction(9, 0.0f, 0);  // a jump: the lifted box
  node.GetBoundingBox(&centre, &half);
  EXPECT_FLOAT_EQ(centre.y, 1.5f);
  EXPECT_FLOAT_EQ(half.y, 1.0f);
}

// A character falling (cross-fading from standing into the lying clip, half-way turned) is met by
// the pick's rays where its pose is drawn: at points of its drawn body, also where neither the
// standing nor the lying box reaches, and not beyond it: over where it stood, where its lying box
// reaches, past its ends. The character stands turned and moved, so the box goes through the node's frame.
TEST_F(CharBaseTest, AFallingCharacterIsPickedAtPointsOfItsDrawnPoseAndNotOutsideIt) {
  // The files have to be replaced before Load reads them. The dead action played below needs the
  // lying clip of this kit.
  PrepareFiles(hx::data::MakeCharacterKit(0xFFFF0000, "", 1.0f, "", false, "", true));
  CBRG_CharBase character;
  Load(character);
  CBRG_Matrix place;
  place.SetRotationY(0.6f);
  place.SetRow(3, CBRG_Vector3{10.0f, 2.0f, -4.0f});
  character.SetTransform(place);
  CBRG_CharNode node;
  node.m_pCharacter = &character;
  node.m_World = character.m_Matrix;
  // The inverse is stored separately and does not follow m_World by itself. Whoever sets one must
  // recompute the other, as is done again after the move below.
  node.m_World.Inverse(&node.m_InvWorld);
  character.Update(0.0f, 0);  // standing
  character.PlayAction(CharacterKit::kNpcDeadAction, 1.0f, 0);
  // The action was started at 1.0, so 1.15 is 0.15 s into the 0.3 s fade, and the body is half-way
  // between standing and lying.
  character.Update(1.15f, 0);  // half-way through the 0.3 s cross-fade into the lying clip
  // Without a running blend the body would be in one clip's pose, and the test would no longer
  // reach the case it is for.
  ASSERT_NE(character.m_Blending, 0);
  // The body's drawn corners, in the world, as the skinning wrote them for drawing: the quad's
  // corners (-0.5, 0), (0.5, 0), (-0.5, 2).
  CBRG_AnimModel* model = character.m_pModel;
  const CBRG_Mesh& body = model->m_pMeshes[0];
  ASSERT_NE(model->m_pRenderBuffer, nullptr);
  void* data = nullptr;
  platform::gfx::VertexBuffer* buffer = model->m_pRenderBuffer->vertexBuffer;
  // Offset 0 and size 0 lock the whole buffer. It is only read here, to see what the skinning last
  // wrote.
  ASSERT_EQ(buffer->Lock(0, 0, &data, platform::gfx::D3DLOCK_READONLY), S_OK);
  // The mesh's vertices start at baseVertex within the buffer. From there on, drawn[v] is the
  // posed form of m_pBindPose[v].
  const auto* drawn = static_cast<const StandardVertex*>(data) + body.m_Item.baseVertex;
  CBRG_Vector3 corner[3];
  const float binds[3][2] = {{-0.5f, 0.0f}, {0.5f, 0.0f}, {-0.5f, 2.0f}};
  for (int c = 0; c < 3; ++c) {
    bool found = false;
    // The corners are found by their bind position, so the test does not depend on the order of
    // the vertices in the mesh.
    for (int32_t v = 0; v < body.m_VertexCount; ++v) {
      const float* bind = body.m_pBindPose[v].position;
      if (std::fabs(bind[0] - binds[c][0]) < 1e-4f && std::fabs(bind[1] - binds[c][1]) < 1e-4f) {
        const float* at = drawn[v].position;
        corner[c] = CBRG_Vector3{at[0], at[1], at[2]};
        found = true;
      }
    }
    EXPECT_TRUE(found) << c;
  }
  // The corners were copied by value above. The locked pointer must not be used after this call.
  buffer->Unlock();
  // Turned part-way: its top is neither up nor along the ground.
  ASSERT_GT(corner[2].y - corner[0].y, 0.5f);
  // Standing, the top is 2 above the feet, and lying it is about level with them. Between 0.5 and
  // 1.8 the body is clearly in neither pose.
  ASSERT_LT(corner[2].y - corner[0].y, 1.8f);
  // u runs across the body from the first corner to the second, v from the feet to the head. (0.5,
  // 0.5) is the middle, (1, 1) the fourth corner, and values below 0 or above 1 lie off the body.
  const auto onBody = [&](float u, float v) { return corner[0] + (corner[1] - corner[0]) * u + (corner[2] - corner[0]) * v; };
  // Takes a point in the character's own standing frame, in the plane of the quad, to the world.
  // Unlike onBody it does not follow the fall.
  const auto inPlace = [&](float x, float y) {
    CBRG_Vector3 at;
    TransformPoint(&at, place, CBRG_Vector3{x, y, 0.0f});
    return at;
  };
  // Rays along the character's facing, from in front of the point.
  CBRG_Vector3 along;
  // A direction must be rotated only. Sent through the full transform it would also pick up the
  // translation.
  Vec3RotateByMatrix(&along, place, CBRG_Vector3{0.0f, 0.0f, 1.0f});
  const auto picked = [&](const CBRG_Vector3& point) {
    CBRG_Vector3 centre, half;
    // Fetched anew for each ray, so the cases after the node is moved test the box as it is then.
    node.GetBoundingBox(&centre, &half);
    float d = 0.0f;
    // The ray starts 5 units before the point, well outside the body, and d must be positive so
    // that the box lies ahead of the start and not behind it.
    return RayMeetsPlacedBox(node.m_World, centre, half, point - along * 5.0f, along, &d) && d > 0.0f;
  };
  struct PickCase {
    const char* where;
    CBRG_Vector3 point;
    bool picked;
  };
  // The misses matter as much as the hits. A box merely grown to hold both the standing and the
  // lying clip would pass the hits but also accept the points beside the feet or above the head.
  const PickCase cases[] = {
      {"body's middle", onBody(0.5f, 0.5f), true},
      {"body near its feet", onBody(0.5f, 0.1f), true},
      {"body near its head, beyond both clips' boxes", onBody(0.5f, 0.9f), true},
      {"body's side", onBody(0.15f, 0.6f), true},
      {"where its lying clip's box ends, beside its feet", inPlace(-0.95f, 0.3f), false},
      {"over the top of where it stood", inPlace(0.0f, 2.3f), false},
      {"past its feet", onBody(-0.3f, -0.3f), false},
      {"past its head", onBody(1.3f, 1.3f), false},
  };
  for (const PickCase& c : cases) EXPECT_EQ(picked(c.point), c.picked) << c.where;
  // The sphere the scene's rays must meet before the box holds the whole body as drawn, its far
  // corner too (the sphere of the box it stood in ends short of a body lying out).
  CBRG_Vector3 sphere;
  float radius = 0.0f;
  // The sphere is a first test before the box. If it were too small, a ray through the visible
  // body would be dropped before the box is ever tried.
  node.RaySphere(&sphere, &radius);
  const auto inSphere = [&](const CBRG_Vector3& p) {
    const CBRG_Vector3 d = p - sphere;
    // The small slack covers rounding for corners that lie right on the sphere.
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) <= radius + 1e-3f;
  };
  for (const CBRG_Vector3& p : {corner[0], corner[1], corner[2], onBody(1.0f, 1.0f), onBody(0.5f, 0.9f)})
    EXPECT_TRUE(inSphere(p)) << p.x << " " << p.y << " " << p.z;
  EXPECT_LT(radius, 3.0f);  // and no more than the box's reach
  // The game moving the node before the next pose is drawn leaves the box where the body shows.
  CBRG_Matrix moved = place;
  // Moves the node one unit along x without updating the character, so the drawn vertices still
  // stand where they were.
  moved.SetRow(3, CBRG_Vector3{11.0f, 2.0f, -4.0f});
  node.m_World = moved;
  node.m_World.Inverse(&node.m_InvWorld);
  // The same world point as before is still hit, so the box stays with the drawn pose and not with
  // the node's new matrix.
  EXPECT_TRUE(picked(onBody(0.5f, 0.5f)));
  EXPECT_FALSE(picked(onBody(0.5f, 0.5f) + CBRG_Vector3{1.5f, 0.0f, 0.0f}));
}

TEST_F(CharBaseTest, AnInvalidModeWithOneClipGivesClipZerosBox) {
  hx::data::CharacterKit kit = hx::data::MakeCharacterKit();
  hx::data::BrgaBone root;
  root.name = "root";
  hx::data::BrgaBone hand;
  hand.name = "hand";
  // An index into the bone list: the hand hangs on bone 0, the root.
  hand.parent = 0;
  hx::data::BrgaClip only{"only", 3, 100, 0};
  dir.Write("one.bra", hx::test::AsString(hx::data::WriteBrga(hx::data::MakeBrga(
                           {root, hand}, {only}, [](uint32_t, uint32_t, const hx::data::BrgaClip& clip) {
                             return hx::data::ConstantBlock(clip, 0, 0, 0);
                           }))));
  hx::data::BradFile setup;
  // The counts describe the skeleton written above, two bones and one clip, so the setup holds
  // exactly one box.
  setup.boneCount = 2;
  setup.clipCount = 1;
  // The single box, centre then half sizes. The height of 7 occurs in no other box here, so
  // reading it back proves that this one was used.
  setup.boxes = {0, 7, 0, 1, 2, 3};
  dir.Write("one.bxd", hx::test::AsString(hx::data::WriteBrad(setup)));
  CBRG_CharBase character;
  character.SetManagers(&meshes, &effects, &messages);
  ASSERT_EQ(character.LoadModel(CharacterKit::kModel), S_OK);
  ASSERT_EQ(character.LoadAnimation("one.bra"), S_OK);
  ASSERT_EQ(character.LoadSetup("one.bxd"), S_OK);
  // No action list was loaded, so no mode is valid. The usual fallback, clip 1, does not exist in
  // a skeleton with one clip, and clip 0 has to serve without reading past the boxes.
  character.m_CurrentMode = 3;
  const float* box = character.GetBoundingBox();
  EXPECT_FLOAT_EQ(box[1], 7.0f);
  EXPECT_FLOAT_EQ(box[5], 3.0f);
}

TEST_F(CharBaseTest, ACopyIsIndependentAndReleasesItsOwnReferences) {
  const std::string threeModes =
      "mode ( action 1 0 0 0 action 1 1 0 0 action 1 2 0 0 )\r\nmode ( action 1 1 0 0 )\r\nmode ( action 1 2 0 0 )\r\n";
  dir.Write("three.txt", threeModes);
  // Held by pointer so that the source can be destroyed before the end of the test and the counts
  // checked afterwards.
  auto source = std::make_unique<CBRG_CharBase>();
  Load(*source, "three.txt");
  ASSERT_EQ(source->m_ModeCount, 3);
  // A value no file supplies, so finding it in the copy shows that the boxes were copied from the
  // source and not loaded again.
  source->m_BBox[4] = 9.0f;
  {
    CBRG_CharBase copy;
    ASSERT_EQ(copy.CopyFrom(source.get()), S_OK);
    EXPECT_EQ(copy.m_ModeCount, 3);
    EXPECT_FLOAT_EQ(copy.m_BBox[4], 9.0f);
    // The copy gets an animated model of its own, since posing writes into it, while the skeleton
    // and the shaders are shared and counted.
    EXPECT_NE(copy.m_pModel, source->m_pModel);
    EXPECT_EQ(copy.m_pModel->m_pMeshes[0].m_VertexCount, source->m_pModel->m_pMeshes[0].m_VertexCount);
    EXPECT_EQ(copy.m_pSkeleton, source->m_pSkeleton);
    EXPECT_EQ(copy.m_pAlphaShader, source->m_pAlphaShader);
    EXPECT_EQ(source->m_pAlphaShader->m_RefCount, 2);
    EXPECT_EQ(MeshCount(1), 2u) << "two animated models over one shared model";
    // Writes to the copy's tables must not reach the source. A shallow copy would show these
    // values in the checks below.
    copy.m_ActionTable[1].actions[0].clips[0] = 2;
    copy.m_AnimInfo[1].z = -1.0f;
    EXPECT_EQ(source->m_ActionTable[1].actions[0].clips[0], 1);
    EXPECT_FLOAT_EQ(source->m_AnimInfo[1].z, 200.0f);
  }
  // Destroying the copy gives back its model and its shader reference but leaves everything the
  // source still uses.
  EXPECT_EQ(MeshCount(1), 1u);
  EXPECT_EQ(MeshCount(3), 1u) << "the skeleton is still held by the source";
  EXPECT_EQ(source->m_pAlphaShader->m_RefCount, 1);
  source.reset();
  EXPECT_EQ(MeshCount(1), 0u);
  EXPECT_EQ(MeshCount(3), 0u);
  // With the last holder gone the shader cache must be empty. An entry left here means a reference
  // was taken without being released.
  EXPECT_EQ(renderer.UserShaderCache().Count(), 0u);
}

TEST_F(CharBaseTest, CopyTablesAreDeep) {
  CBRG_CharBase source;
  Load(source);
  CBRG_CharBase other;
  Load(other);
  // Emptied first, so that whatever the table holds afterwards can only have come from the copy.
  other.m_ActionTable.clear();
  other.m_ModeCount = 0;
  other.CopyActionTable(&source);
  other.CopyAnimInfo(&source);
  EXPECT_EQ(other.m_ModeCount, 1);
  other.m_ActionTable[0].actions[0].clips[0] = 2;
  EXPECT_EQ(source.m_ActionTable[0].actions[0].clips[0], 0);
  ASSERT_EQ(other.m_AnimInfo.size(), static_cast<size_t>(CharacterKit::kClipCount));
  EXPECT_FLOAT_EQ(other.m_AnimInfo[1].z, 200.0f);
}

TEST_F(CharBaseTest, MotionBlurIsBuiltOnceAndRebuiltAfterSwitchingOff) {
  CBRG_CharBase character;
  Load(character);
  // Counts the vertex buffers created on the recording device. A rebuild of the trail shows up
  // there even if the object's pointer stays the same.
  const auto creates = [&] { return Device()->CountCalls("CreateVertexBuffer"); };
  const size_t before = creates();
  character.SetMotionBlur(1);
  ASSERT_NE(character.m_pMotionBlur, nullptr);
  CBRG_MotionBlur* trail = character.m_pMotionBlur;
  EXPECT_EQ(creates(), before + 1);
  // Switching on what is already on must do nothing: a rebuild would throw away the trail and
  // create another buffer.
  character.SetMotionBlur(1);
  EXPECT_EQ(creates(), before + 1);
  character.SetMotionBlur(0);
  EXPECT_EQ(character.m_pMotionBlur, trail) << "switching off keeps the trail";
  EXPECT_EQ(character.m_EnableMotionBlur, 0);
  // Switching off kept the object, but switching on again builds the trail anew, so that old
  // snapshots do not appear behind the character. That costs one more buffer.
  character.SetMotionBlur(1);
  EXPECT_EQ(creates(), before + 2);
  EXPECT_EQ(character.m_EnableMotionBlur, 1);
}

TEST_F(CharBaseTest, TheTrailTakesASnapshotAtMostEveryFiftiethOfASecondAndDrawsBeforeIt) {
  CBRG_CharBase character;
  Load(character);
  character.SetMotionBlur(1);
  // Poses the character first, so that there is a body to take a snapshot of.
  character.Update(0.0f, 0);
  // The interval is measured on the effect manager's clock, not on the character's timer, so the
  // test steps that one.
  effects.time = 1.0f;
  Draw(character);
  EXPECT_FLOAT_EQ(character.m_LastMotionBlur, 1.0f);
  EXPECT_EQ(character.m_pMotionBlur->PartAt(0).snapshots.size(), 1u);
  // 0.04 s after the last snapshot no new one is taken, and the stored time stays at 1.0. At 1.06
  // the gap has grown to 0.06 s and a second one is added.
  effects.time = 1.04f;
  Draw(character);
  EXPECT_EQ(character.m_pMotionBlur->PartAt(0).snapshots.size(), 1u);
  // Drawing does not depend on the interval: the snapshot taken earlier is drawn in this frame
  // although none was added.
  EXPECT_EQ(renderer.Frame().itemCount, 1u) << "the trail is drawn every frame";
  effects.time = 1.06f;
  Draw(character);
  EXPECT_EQ(character.m_pMotionBlur->PartAt(0).snapshots.size(), 2u);
}

TEST_F(CharBaseTest, SoundAndEffectKeysTargetTheCharacterOrItsMatrixAndOthersCarryIt) {
  CBRG_CharBase character;
  Load(character);
  EventKey sound{{128, {5 | 0x10000, 0}, nullptr}, 0.0f};
  // The caller passes an empty source. The character fills in the target and the source itself,
  // depending on the kind of key.
  character.ExecuteCommand(&sound, 0.5f, EventSource{});
  EventKey effect{{256, {7, 0}, nullptr}, 0.0f};
  character.ExecuteCommand(&effect, 0.0f, EventSource{});
  EventKey other{{110, {2, 0}, nullptr}, 0.0f};
  character.ExecuteCommand(&other, 0.0f, EventSource{});
  ASSERT_EQ(messages.sent.size(), 3u);
  EXPECT_EQ(messages.sent[0].target, &character);
  EXPECT_EQ(messages.sent[0].source.kind, kEventSourceObject);
  // The effect key is sent with the address of the character's matrix as its target, so it is
  // valid only as long as the character lives.
  EXPECT_EQ(messages.sent[1].target, &character.m_Matrix);
  EXPECT_EQ(messages.sent[2].source.kind, kEventSourceCharacter);
  EXPECT_EQ(messages.sent[2].source.character, &character);

  // Without a message manager the command is dropped silently, and the count stays at 3.
  character.m_pMessManager = nullptr;
  character.ExecuteCommand(&other, 0.0f, EventSource{});
  EXPECT_EQ(messages.sent.size(), 3u);
}

TEST_F(CharBaseTest, RotateYawTurnsAboutTheCharactersOwnAxis) {
  CBRG_CharBase character;
  CBRG_Matrix placed;
  placed.SetTranslation(10.0f, 0.0f, 5.0f);
  character.SetTransform(placed);
  character.RotateYaw(1.57079633f);
  // A positive quarter turn takes the character's x axis to -z. The translation row must stay as
  // it was: a turn about the world's origin would swing the character away from (10, 0, 5).
  EXPECT_NEAR(character.m_Matrix.m[0][2], -1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(character.m_Matrix.m[3][0], 10.0f);
  EXPECT_FLOAT_EQ(character.m_Matrix.m[3][2], 5.0f);
  EXPECT_FLOAT_EQ(character.m_PrevPos.x, 10.0f);
}

TEST_F(CharBaseTest, TheDumpListsEveryValueBetweenTwoHeaders) {
  CBRG_CharBase character;
  Load(character);
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  character.DumpDebugInfo(file);
  // The stream changes from writing to reading, and C requires a repositioning call in between.
  std::rewind(file);
  std::string text;
  char buffer[512];
  for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), file)) > 0;) text.append(buffer, n);
  std::fclose(file);
  // The address is written in decimal, and the same line opens and closes the dump. Searching from
  // both ends checks that nothing stands before the first or after the last.
  const std::string header =
      "---------- Debug Info for " + std::to_string(reinterpret_cast<uintptr_t>(&character)) + " -----------\r\n";
  EXPECT_EQ(text.find(header), 0u);
  EXPECT_EQ(text.rfind(header), text.size() - header.size());
  EXPECT_NE(text.find("\t Model = " + std::to_string(reinterpret_cast<uintptr_t>(character.m_pModel)) + " \r\n"),
            std::string::npos);
  EXPECT_NE(text.find("\t AnimCount = 8 \r\n"), std::string::npos);
  EXPECT_NE(text.find("\t Alpha = 1.000000 \r\n"), std::string::npos);
  EXPECT_NE(text.find("\t\t 1.000000 0.000000 0.000000 0.000000 \r\n"), std::string::npos);
  EXPECT_NE(text.find("\t m_iJumping = 0 \r\n"), std::string::npos);
  EXPECT_NE(text.find("\t PrevPos = 0.000000, 0.000000, 0.000000 \r\n"), std::string::npos);
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  // Counts each line, both headers included. A value added to or removed from the dump changes
  // this number.
  EXPECT_EQ(lines, 56u);
}

}  // namespace
