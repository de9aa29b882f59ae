// Modes and actions on a scripted clock: first actions, repeats, cross-fades, modes, sequences
// with and without blending, holding, overlays, frame skips and the idle fall-back.
#include <gtest/gtest.h>

#include <string>

#include "engine/mesh/AnimModel.h"
#include "engine/mesh/Skeleton.h"
#include "tests/engine/model/CharacterTestSupport.h"

namespace {

using platform::S_OK;

// Drives a character through timed scripts and checks its action, clip, cross-fade and overlay
// state after every step. The fixture writes a small skeleton and an action list to files, loads
// them and resets the character; Run then performs one step and compares the fields that the step
// names. Time is passed in by each call, so nothing depends on a real clock, but the steps of a
// script share one character and build on each other. The tests after the table reach into the
// character's public fields for situations that a script cannot express.
constexpr int32_t kAny = -99;
// Neither marker may be a value that a script expects for real, such as -1, which means that no
// overlay is running.
constexpr int32_t kIdle = -98;  // any of the idle actions 0 to 2

// Play and PlayKeep both call PlayAction and differ in its last argument: with 1 the character
// holds the last clip instead of returning to idle. SetAction starts an overlay on top of the
// current action.
enum class Op { Play, PlayKeep, PlayEx, SetMode, SetAction, Update, Tick, SetUpdateStatus };

// Scripts use designated initialisers, so a step names only what it sets or checks, and everything
// else keeps a default that is skipped.
struct Step {
  Op op;
  float t = 0.0f;
  // This is an action number, a mode or an update status, depending on the operation.
  int32_t a = 0;
  int32_t blend = 0;  // PlayEx
  // With 1 the clip starts at its end, so the next Update, even 0.01 s later, moves on: action 5
  // fades to its second clip, an idle picks an idle again, and action 4 is repeated.
  int32_t atEnd = 0;  // PlayEx
  // Expected afterwards (kAny: not checked).
  int32_t action = kAny;
  int32_t animation = kAny;
  // While a cross-fade runs, animation still names the old clip and desired the new one; an Update
  // after the fade's end makes the new clip the current one.
  int32_t desired = kAny;
  int32_t blending = kAny;
  // This is the position within the action's clip list, not a clip number: in action 5, index 1 is
  // clip 6. It already advances when the fade to that clip begins.
  int32_t index = kAny;
  // An overlay lasts as long as its clip. Started at 0.2 s with the 0.2 s clip it is still there
  // at 0.3 and gone at 0.45; an action of -1 ends it at once.
  int32_t overlay = kAny;  // ModBlendAction
  int32_t overlayOn = kAny;
  // Only Update fills this in; a step with another operation that expected a result would fail.
  int32_t result = kAny;  // Update
  // The fade length is bounded by both clips: between a 1 s and a 0.2 s clip it is 0.2 s in either
  // direction, and between two half-second clips 0.3 s. Zero is a valid length, so a negative
  // value marks the check as unused.
  float blendTime = -1.0f;
};

struct ScriptCase {
  const char* name;
  std::vector<Step> steps;
};

// Clips: 0-2 idles (1 s), 3 short (0.2 s), 4 long (1 s), 5-7 half a second each.
// Mode 0: actions 0-2 idle, 3 short, 4 long, 5 = 5 6 7 blended, 6 = 5 6 7 cut, 7 long with
// effect 17. Mode 1: long. Mode 2: short, idle 1, idle 2.
constexpr const char* kActions =
    "mode ( action 1 0 0 0 action 1 1 0 0 action 1 2 0 0 action 1 3 0 0 action 1 4 0 0 action 3 5 6 7 1 0 "
    "action 3 5 6 7 0 0 action 1 4 0 17 )\r\nmode ( action 1 4 0 0 )\r\nmode ( action 1 3 0 0 action 1 1 0 0 "
    "action 1 2 0 0 )\r\n";

// Each test gets a fresh character, so no script sees the state left by another.
class CharActionsTest : public hx::test::CharacterFixture, public ::testing::WithParamInterface<ScriptCase> {
 protected:
  void SetUp() override {
    CharacterFixture::SetUp();
    hx::data::BrgaBone root;
    root.name = "root";
    hx::data::BrgaBone hand;
    hand.name = "hand";
    hand.parent = 0;
    // A clip of n frames lasts n - 1 intervals of 0.1 s, so 11 frames make 1 s, 3 make 0.2 s and 6
    // make 0.5 s. The script times depend on these lengths.
    const uint32_t frames[8] = {11, 11, 11, 3, 11, 6, 6, 6};
    std::vector<hx::data::BrgaClip> clips;
    for (uint32_t c = 0; c < 8; ++c) clips.push_back({"c" + std::to_string(c), frames[c], 100, 0});
    dir.Write("seq.bra", hx::test::AsString(hx::data::WriteBrga(hx::data::MakeBrga(
                             {root, hand}, clips, [](uint32_t, uint32_t, const hx::data::BrgaClip& clip) {
                               return hx::data::ConstantBlock(clip, 0, 0, 0);
                             }))));
    dir.Write("seq.txt", kActions);
    character.SetManagers(&meshes, &effects, &messages);
    ASSERT_EQ(character.LoadModel(hx::data::CharacterKit::kModel), S_OK);
    ASSERT_EQ(character.LoadAnimation("seq.bra"), S_OK);
    // The null name leaves out the anim list, which these scripts do not need.
    ASSERT_EQ(character.LoadActionAndAnimList("seq.txt", nullptr), S_OK);
    character.ResetState();
    // The fixed seed makes the choice among the idle actions repeatable; the scripts still accept
    // any of the three.
    platform::SeedRand15(7);
  }
  void Run(const Step& step) {
    int32_t result = kAny;
    switch (step.op) {
      case Op::Play:
        character.PlayAction(step.a, step.t, 0);
        break;
      case Op::PlayKeep:
        character.PlayAction(step.a, step.t, 1);
        break;
      case Op::PlayEx:
        // PlayActionEx first looks at a fade in progress. One begun at 0.1 s with a length of 0.2
        // s is over by 0.4 even if no Update has run, so clip 3 counts as current and the new fade
        // starts from it. At 0.2 it is still running, and blending stays 1 although no blend was
        // requested.
        character.PlayActionEx(step.a, step.t, step.blend, 0, step.atEnd);
        break;
      case Op::SetMode:
        // A negative time switches the mode but leaves the running clip alone. Playing action 0
        // afterwards takes it from the new mode, so in mode 2 it fades to clip 3. A mode below
        // zero or past the last one is ignored.
        character.SetMode(step.a, step.t);
        break;
      case Op::SetAction:
        character.SetAction(step.a, step.t);
        break;
      case Op::Update:
        result = character.Update(step.t, 0);
        break;
      case Op::Tick:
        // Tick moves the sequence on without posing the model: the 0.2 s clip started at 0 has
        // given way to an idle by the Tick at 0.25.
        character.Tick(step.t);
        break;
      case Op::SetUpdateStatus:
        // A status of 3 makes the next two Update calls return 0 without doing a frame, and the
        // third returns 1.
        character.m_UpdateStatus = step.a;
        break;
    }
    const auto check = [](int32_t expected, int32_t actual, const char* what) {
      if (expected == kIdle) {
        EXPECT_TRUE(actual >= 0 && actual <= 2) << what << " " << actual;
      } else if (expected != kAny) {
        EXPECT_EQ(actual, expected) << what;
      }
    };
    check(step.action, character.m_CurrentAction, "action");
    check(step.animation, character.m_CurrentAnimation, "animation");
    check(step.desired, character.m_DesiredAnimation, "desired");
    check(step.blending, character.m_Blending, "blending");
    check(step.index, character.m_CurrentActionAnimIdx, "index");
    check(step.overlay, character.m_ModBlendAction, "overlay");
    // The pointer is reduced to 0 or 1 so that it can go through the same integer check as the
    // other fields.
    check(step.overlayOn, character.m_pModel->PlayState().overlay.clips != nullptr ? 1 : 0, "overlay on");
    check(step.result, result, "update result");
    if (step.blendTime >= 0.0f) {
      EXPECT_NEAR(character.m_pModel->PlayState().primary.blendDuration, step.blendTime, 1e-5f);
    }
  }
  CBRG_CharBase character;
};

TEST_P(CharActionsTest, FollowsTheScript) {
  int number = 0;
  for (const Step& step : GetParam().steps) {
    // The trace adds the step number to a failure. Run uses non-fatal checks, so later steps still
    // execute and can fail as a consequence; the first reported step is the one to look at.
    SCOPED_TRACE("step " + std::to_string(number++));
    Run(step);
  }
}

// A clip's end is noticed by the first Update after it, and the next clip starts at that Update's
// time. In the sequence without blending, clip 5 ends at 0.5 and clip 6 starts at 0.55; that one
// ends at 1.05, clip 7 starts at 1.1 and ends at 1.6, and the Update at 1.65 goes idle. Requesting
// the running action again does not disturb its clip but buys one more run: action 4, asked for
// again at 0.6, restarts at 1.05, still plays at 2.0 and is idle by 2.1.
INSTANTIATE_TEST_SUITE_P(
    Cases, CharActionsTest,
    ::testing::Values(
        ScriptCase{"TheFirstActionStartsHardTheNextCrossFades",
                   {{.op = Op::Play, .t = 0.0f, .a = 3, .action = 3, .animation = 3, .blending = 0},
                    {.op = Op::Play, .t = 0.1f, .a = 4, .action = 4, .animation = 3, .desired = 4, .blending = 1}}},
        ScriptCase{"ARepeatedActionChangesNoClipAndRestartsInsteadOfGoingIdle",
                   {{.op = Op::Play, .t = 0.0f, .a = 4, .animation = 4},
                    {.op = Op::Update, .t = 0.5f},
                    {.op = Op::Play, .t = 0.6f, .a = 4, .action = 4, .animation = 4, .blending = 0},
                    {.op = Op::Update, .t = 1.05f, .action = 4, .animation = 4, .blending = 0, .index = 0},
                    {.op = Op::Update, .t = 2.0f, .action = 4},
                    {.op = Op::Update, .t = 2.1f, .action = kIdle, .blending = 1}}},
        ScriptCase{"AShortClipCrossFadesInItsOwnLength",
                   {{.op = Op::Play, .t = 0.0f, .a = 4},
                    {.op = Op::Play, .t = 0.5f, .a = 3, .desired = 3, .blending = 1, .blendTime = 0.2f},
                    {.op = Op::Update, .t = 0.69f, .animation = 4, .blending = 1},
                    {.op = Op::Update, .t = 0.71f, .animation = 3, .blending = 0}}},
        ScriptCase{"IntoALongClipTheShortOneBoundsTheFade",
                   {{.op = Op::Play, .t = 0.0f, .a = 3},
                    {.op = Op::Play, .t = 0.1f, .a = 4, .blending = 1, .blendTime = 0.2f}}},
        ScriptCase{"SetModeWithoutTimeKeepsTheClipAndTheNextActionZeroRestarts",
                   {{.op = Op::Play, .t = 0.0f, .a = 0, .animation = 0},
                    {.op = Op::SetMode, .t = -1.0f, .a = 2, .action = 0, .animation = 0, .blending = 0},
                    {.op = Op::Play, .t = 0.5f, .a = 0, .action = 0, .desired = 3, .blending = 1}}},
        ScriptCase{
            "SetModeOutOfRangeChangesNothing",
            {{.op = Op::Play, .t = 0.0f, .a = 4}, {.op = Op::SetMode, .t = 0.1f, .a = 3, .action = 4, .blending = 0}}},
        ScriptCase{
            "SetModeBelowZeroChangesNothing",
            {{.op = Op::Play, .t = 0.0f, .a = 4}, {.op = Op::SetMode, .t = 0.1f, .a = -1, .action = 4, .blending = 0}}},
        ScriptCase{"StartAtEndMovesOnAtTheNextUpdate",
                   {{.op = Op::PlayEx, .t = 0.0f, .a = 5, .atEnd = 1, .action = 5, .animation = 5, .index = 0},
                    {.op = Op::Update, .t = 0.01f, .action = 5, .desired = 6, .blending = 1, .index = 1}}},
        ScriptCase{"StartAtEndOfAnIdleGoesIdle",
                   {{.op = Op::PlayEx, .t = 0.0f, .a = 1, .atEnd = 1, .animation = 1},
                    {.op = Op::Update, .t = 0.01f, .action = kIdle, .index = 0}}},
        ScriptCase{"StartAtEndOfARequestedActionRepeatsIt",
                   {{.op = Op::PlayEx, .t = 0.0f, .a = 4, .atEnd = 1, .animation = 4},
                    {.op = Op::Update, .t = 0.01f, .action = 4, .animation = 4, .blending = 0, .index = 0}}},
        ScriptCase{"ABlendedSequenceCrossFadesIntoEachClip",
                   {{.op = Op::Play, .t = 0.0f, .a = 5, .animation = 5},
                    {.op = Op::Update, .t = 0.3f, .index = 0},
                    {.op = Op::Update, .t = 0.55f, .desired = 6, .blending = 1, .index = 1, .blendTime = 0.3f},
                    {.op = Op::Update, .t = 0.9f, .animation = 6, .blending = 0},
                    // The clip continues from where the fade brought it: it ends at 0.9 - 0.3 + 0.5.
                    {.op = Op::Update, .t = 1.08f, .animation = 6, .blending = 0, .index = 1},
                    {.op = Op::Update, .t = 1.12f, .desired = 7, .blending = 1, .index = 2},
                    {.op = Op::Update, .t = 1.45f, .animation = 7, .blending = 0},
                    {.op = Op::Update, .t = 1.7f, .action = kIdle}}},
        ScriptCase{"ASequenceWithoutBlendingCuts",
                   {{.op = Op::Play, .t = 0.0f, .a = 6, .animation = 5},
                    {.op = Op::Update, .t = 0.3f, .index = 0},
                    {.op = Op::Update, .t = 0.55f, .animation = 6, .blending = 0, .index = 1},
                    {.op = Op::Update, .t = 1.1f, .animation = 7, .blending = 0, .index = 2},
                    {.op = Op::Update, .t = 1.65f, .action = kIdle}}},
        ScriptCase{"DoNotReturnToIdleHoldsTheLastClip",
                   {{.op = Op::PlayKeep, .t = 0.0f, .a = 4, .animation = 4},
                    {.op = Op::Update, .t = 1.05f, .action = 4, .animation = 4, .blending = 0},
                    {.op = Op::Update, .t = 1.5f, .action = 4, .animation = 4, .blending = 0}}},
        ScriptCase{"AnOverlayStopsOnRequestOrAfterItsClip",
                   {{.op = Op::Play, .t = 0.0f, .a = 4},
                    {.op = Op::SetAction, .t = 0.1f, .a = 3, .overlay = 3, .overlayOn = 1},
                    {.op = Op::SetAction, .t = 0.15f, .a = -1, .overlay = -1, .overlayOn = 0},
                    {.op = Op::SetAction, .t = 0.2f, .a = 3, .overlay = 3, .overlayOn = 1},
                    {.op = Op::Update, .t = 0.3f, .overlay = 3},
                    {.op = Op::Update, .t = 0.45f, .overlay = -1, .overlayOn = 0}}},
        ScriptCase{"UpdateStatusThreeSkipsTwoFrames",
                   {{.op = Op::Play, .t = 0.0f, .a = 4},
                    {.op = Op::SetUpdateStatus, .a = 3},
                    {.op = Op::Update, .t = 0.1f, .result = 0},
                    {.op = Op::Update, .t = 0.2f, .result = 0},
                    {.op = Op::Update, .t = 0.3f, .result = 1}}},
        ScriptCase{"AnOldCrossFadeCountsAsDoneForPlayActionEx",
                   {{.op = Op::Play, .t = 0.0f, .a = 4},
                    {.op = Op::Play, .t = 0.1f, .a = 3, .blending = 1},
                    {.op = Op::PlayEx,
                     .t = 0.4f,
                     .a = 5,
                     .blend = 1,
                     .action = 5,
                     .animation = 3,
                     .desired = 5,
                     .blending = 1}}},
        ScriptCase{"AYoungCrossFadeKeepsItsClipForPlayActionEx",
                   {{.op = Op::Play, .t = 0.0f, .a = 4},
                    {.op = Op::Play, .t = 0.1f, .a = 3, .blending = 1},
                    {.op = Op::PlayEx, .t = 0.2f, .a = 0, .action = 0, .animation = 0, .blending = 1}}},
        ScriptCase{"TickRunsTheSequenceWithoutAPose",
                   {{.op = Op::Play, .t = 0.0f, .a = 3, .animation = 3},
                    {.op = Op::Tick, .t = 0.1f, .action = 3},
                    {.op = Op::Tick, .t = 0.25f, .action = kIdle, .blending = 1}}},
        ScriptCase{"OutOfRangeActionsChangeNothing",
                   {{.op = Op::Play, .t = 0.0f, .a = 3},
                    {.op = Op::Play, .t = 0.1f, .a = 8, .action = 3, .blending = 0},
                    {.op = Op::PlayEx, .t = 0.1f, .a = -1, .action = 3},
                    {.op = Op::Play, .t = 0.1f, .a = -4, .action = 3}}}),
    [](const auto& info) { return std::string(info.param.name); });

// These tests reuse the set-up but are not parameterised, so nothing they call may use GetParam.
class CharActionMessagesTest : public CharActionsTest {};

TEST_F(CharActionMessagesTest, StartingAnActionSendsItsEffectButPlayActionExDoesNot) {
  character.PlayAction(7, 0.0f, 0);
  ASSERT_EQ(messages.sent.size(), 1u);
  EXPECT_EQ(messages.sent[0].id, 256u);
  // The low 16 bits carry the effect number from the action list, with bit 16 set on top.
  EXPECT_EQ(messages.sent[0].param0, 17u | 0x10000u);
  EXPECT_EQ(messages.sent[0].target, &character);
  character.PlayActionEx(7, 0.5f, 0, 0, 0);
  EXPECT_EQ(messages.sent.size(), 1u);
  character.SetAction(7, 0.6f);
  EXPECT_EQ(messages.sent.size(), 2u) << "an overlay sends its effect";
}

TEST_F(CharActionMessagesTest, AClipOutsideTheSkeletonLeavesTheCharacterOnItsClip) {
  character.PlayAction(4, 0.0f, 0);
  // The skeleton has clips 0 to 7, so clip 40 cannot start. The clip has to be checked before the
  // action number changes, or the character would report action 3 while still playing clip 4.
  character.m_ActionTable[0].actions[3].clips[0] = 40;
  character.PlayAction(3, 0.1f, 0);
  EXPECT_EQ(character.m_CurrentAction, 4);
  EXPECT_EQ(character.m_CurrentAnimation, 4);
  EXPECT_EQ(character.m_Blending, 0);
}

TEST_F(CharActionMessagesTest, AModeWithoutActionsStopsTheSequenceStep) {
  character.PlayAction(3, 0.0f, 0);
  // The current action loses its definition while its clip plays. By 0.3 s the 0.2 s clip is over,
  // so the sequence step must cope with an empty mode, and it falls back to action number 0.
  character.m_ActionTable[0].actions.clear();
  character.Update(0.3f, 0);
  EXPECT_EQ(character.m_CurrentAction, 0);
  character.m_ActionTable.clear();
  // The mode count is kept apart from the table, so both are cleared together. The two calls below
  // have no expectation beyond returning normally.
  character.m_ModeCount = 0;
  character.Update(0.6f, 0);
  character.Tick(0.9f);
}

TEST_F(CharActionMessagesTest, TakeOffPlaysTheInAirActionWithTheJumpVelocity) {
  character.PlayAction(3, 0.0f, 0);
  // A value of 1 is a jump waiting for take-off. When the 0.2 s clip has ended, the Update at 0.25
  // starts action 4 and moves the value to 2.
  character.m_Jumping = 1;
  character.m_JumpVelocity = CBRG_Vector3{10.0f, 20.0f, 30.0f};
  character.Update(0.25f, 0);
  EXPECT_EQ(character.m_CurrentAction, 4);
  EXPECT_EQ(character.m_Jumping, 2);
  EXPECT_FLOAT_EQ(character.m_Velocity.x, 10.0f);
  // Only x and z of the jump velocity are taken over here; the 20 in y does not appear in
  // m_Velocity.
  EXPECT_FLOAT_EQ(character.m_Velocity.y, 0.0f);
  EXPECT_FLOAT_EQ(character.m_Velocity.z, 30.0f);
}

// Blending out of a one-frame clip takes no time: the switch is instant, the weight and the
// velocity stay finite and belong to the clip blended to.
TEST_F(CharActionMessagesTest, ABlendOutOfAOneFrameClipSwitchesAtOnceWithAFiniteVelocity) {
  hx::data::BrgaBone root;
  root.name = "root";
  // A single frame has no interval and therefore no length, while the 11 frames of the second clip
  // last 1 s.
  dir.Write("one.bra", hx::test::AsString(hx::data::WriteBrga(hx::data::MakeBrga(
                           {root}, {{"still", 1, 100, 0}, {"walk", 11, 100, 0}},
                           [](uint32_t, uint32_t, const hx::data::BrgaClip& clip) {
                             return hx::data::ConstantBlock(clip, 0, 0, 0);
                           }))));
  dir.Write("one.txt", "mode ( action 1 0 0 0 action 1 1 0 0 )\r\n");
  CBRG_CharBase still;
  still.SetManagers(&meshes, &effects, &messages);
  ASSERT_EQ(still.LoadModel(hx::data::CharacterKit::kModel), S_OK);
  ASSERT_EQ(still.LoadAnimation("one.bra"), S_OK);
  ASSERT_EQ(still.LoadActionAndAnimList("one.txt", nullptr), S_OK);
  still.ResetState();
  // No anim list was loaded, so the velocities are set directly, one per clip. They point along
  // different axes, which shows how much each clip contributes.
  still.m_AnimInfo = {CBRG_Vector3{1.0f, 0.0f, 0.0f}, CBRG_Vector3{0.0f, 0.0f, 2.0f}};
  still.PlayAction(0, 0.0f, 0);
  still.PlayActionEx(1, 0.5f, 1, 0, 0);
  ASSERT_EQ(still.m_Blending, 1);
  // The shorter clip bounds the fade, and here that clip has length zero.
  EXPECT_EQ(still.m_pModel->PlayState().primary.blendDuration, 0.0f);
  // The time equals the start of the fade, so elapsed time and duration are both zero. Dividing
  // one by the other would give NaN, which would spread into the velocity; the weight has to be 1
  // instead.
  still.Tick(0.5f);
  EXPECT_EQ(still.m_pModel->PlayState().primary.weight, 1.0f);
  const CBRG_Vector3 velocity = still.GetVelocity();
  // With a weight of 1 nothing of the old clip's x = 1 may remain, and the new clip's z = 2 counts
  // in full.
  EXPECT_EQ(velocity.x, 0.0f);
  EXPECT_EQ(velocity.z, 2.0f);
  still.Update(0.5f, 0);
  EXPECT_EQ(still.m_Blending, 0);
  EXPECT_EQ(still.m_CurrentAnimation, 1);
}

}  // namespace
