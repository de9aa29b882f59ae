// Jumps, falls and collision movement against a scripted collision, and the own character's
// movement input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Collision.h"
#include "engine/mesh/AnimModel.h"
#include "engine/model/ControlledCharacter.h"
#include "engine/world/SweepSolver.h"
#include "tests/engine/model/CharacterTestSupport.h"

namespace {

using hx::data::CharacterKit;
using platform::S_OK;

// Moves the body by what is asked, then answers with the scripted contact.
class ScriptedCollision : public CBRG_Collision {
 public:
  void AddCollider(SceneBox*) override {}
  void RemoveCollider(SceneBox*) override {}
  // Parameter 1 is the downward probe, which stops on groundY when one is set. A sweep with
  // another parameter moves the body in full and reports a touch according to `wall`. The velocity
  // is the displacement of this call, not a speed.
  int SweepMove(CBRG_Matrix* body, const CBRG_Vector3& radii, const CBRG_Vector3& velocity, CollisionHit* contact,
                int parameter, int flags) override {
    calls.push_back({body->GetRow(3), radii, velocity, parameter, flags});
    CBRG_Vector3 moved = velocity;
    if (parameter == 1 && groundY.has_value()) {
      // The probe stops on the ground plane.
      const float bottom = body->m[3][1] - radii.y;
      // For a drop both values are negative, and the larger one is the shorter way. With the
      // centre at 11, a radius of 1 and ground at 0, a probe of -60 becomes max(-60, 0 - 10) =
      // -10.
      moved.y = std::max(velocity.y, *groundY - bottom);
    }
    body->SetRow(3, body->GetRow(3) + moved);
    const bool touches = parameter == 1 ? groundY.has_value() && moved.y > velocity.y : wall;
    if (contact != nullptr && touches) {
      contact->normal = parameter == 1 ? groundNormal : CBRG_Vector3{-1.0f, 0.0f, 0.0f};
      contact->ground = parameter == 1 ? 1 : 0;
    }
    return touches ? 1 : 0;
  }
  void CollectTriangles(const CBRG_Vector3&, float, void*, int, int* count) override { *count = 0; }
  int HitTestSegment(const CBRG_Vector3&, const CBRG_Vector3&, float, uint32_t) override { return 0; }
  float RayCastNearest(uintptr_t*, const CBRG_Vector3&, const CBRG_Vector3&, float, int32_t) override { return -1.0f; }
  float RayCast(const CBRG_Vector3&, const CBRG_Vector3&, float, int*, int, int) override { return -1.0f; }
  uintptr_t QueryPoint(const CBRG_Matrix*, uint32_t) override { return 0; }

  struct Call {
    CBRG_Vector3 at, radii, velocity;
    int parameter, flags;
  };
  std::vector<Call> calls;
  std::optional<float> groundY;
  CBRG_Vector3 groundNormal{0.0f, 1.0f, 0.0f};
  bool wall = false;
};

class CharMovementTest : public hx::test::CharacterFixture {
 protected:
  void SetUp() override {
    CharacterFixture::SetUp();
    Load(character);
    character.PlayAction(0, 0.0f, 0);
  }
  CBRG_CharBase character;
  ScriptedCollision collision;
};

TEST_F(CharMovementTest, JumpStartsByFlags) {
  struct Case {
    uint32_t flags;
    int32_t action;
    int32_t jumping;
    float z;
    float rise;
  };
  // Bit 0x10 jumps backwards, 0x08 forwards, and neither means in place. 0x100 gives the forward
  // jump 190 instead of 60 along z and a rise of 700 instead of 750, but leaves a jump in place as
  // it was: 0x124 acts like 0. m_Jumping becomes 0x01 plus one bit for the direction.
  const Case cases[] = {{0x110, 13, 0x11, -190.0f, 700.0f}, {0x108, 11, 0x09, 190.0f, 700.0f},
                        {0x08, 11, 0x09, 60.0f, 750.0f},    {0xA8, 11, 0x09, 60.0f, 750.0f},
                        {0, 9, 0x05, 0.0f, 830.0f},         {0x124, 9, 0x05, 0.0f, 830.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    character.m_Jumping = character.m_Falling = 0;
    ASSERT_EQ(character.StartJump(c.flags, 0.1f), 1);
    EXPECT_EQ(character.m_CurrentAction, c.action);
    EXPECT_EQ(character.m_Jumping, c.jumping);
    EXPECT_FLOAT_EQ(character.m_Velocity.z, c.z);
    EXPECT_FLOAT_EQ(character.m_JumpVelocity.z, c.z);
    EXPECT_FLOAT_EQ(character.m_JumpVelocity.y, c.rise);
    // The rise is a target kept in m_JumpVelocity; the real vertical speed starts at zero and is
    // built up by MoveWithCollision.
    EXPECT_FLOAT_EQ(character.m_Velocity.y, 0.0f);
  }
}

TEST_F(CharMovementTest, RisingAddsSeventyFivePerHundredthAndStopsAtTheTarget) {
  character.m_Jumping = 0x02 | 0x08;
  character.m_JumpVelocity.y = 750.0f;
  character.m_Velocity = CBRG_Vector3{0.0f, 0.0f, 60.0f};
  // The speed climbs by 7500 a second, 75 for each 0.01 s, so the tenth step reaches 750 and sets
  // the descending bit 0x20.
  for (int i = 1; i <= 10; ++i) {
    character.MoveWithCollision(&collision, character.m_Velocity, 0.0f, 0.01f);
    ASSERT_FLOAT_EQ(character.m_Velocity.y, 75.0f * static_cast<float>(i));
  }
  EXPECT_EQ(character.m_Jumping & 0x20, 0x20) << "the target reached: descending";
  character.MoveWithCollision(&collision, character.m_Velocity, 0.0f, 0.01f);
  // From here gravity of 500 takes over: 750 - 500 * 0.01 = 745.
  EXPECT_FLOAT_EQ(character.m_Velocity.y, 745.0f);
}

TEST_F(CharMovementTest, TheFallStartsOnlyOnceTheVerticalStepNoLongerBeatsTheProbe) {
  character.m_Jumping = 0x02 | 0x20 | 0x08;
  // Each call takes 500 * 0.1 = 50 off the speed. The third one starts at 500, whose step of 50 no
  // longer exceeds the 50 units the probe pulls down, so the jump turns into a fall there.
  character.m_Velocity = CBRG_Vector3{0.0f, 600.0f, 60.0f};
  character.MoveWithCollision(&collision, character.m_Velocity, 0.0f, 0.1f);
  EXPECT_FLOAT_EQ(character.m_Velocity.y, 550.0f);
  EXPECT_NE(character.m_Jumping, 0);
  character.MoveWithCollision(&collision, character.m_Velocity, 0.1f, 0.1f);
  EXPECT_FLOAT_EQ(character.m_Velocity.y, 500.0f);
  EXPECT_NE(character.m_Jumping, 0);
  character.MoveWithCollision(&collision, character.m_Velocity, 0.2f, 0.1f);
  EXPECT_EQ(character.m_Jumping, 0);
  EXPECT_EQ(character.m_Falling, 8);
  EXPECT_EQ(character.m_CurrentAction, 16);
}

TEST_F(CharMovementTest, AJumpInPlaceFallsWithADrift) {
  character.m_Jumping = 0x02 | 0x20 | 0x04;
  character.m_Velocity = CBRG_Vector3{0.0f, 0.0f, 0.0f};
  // With no upward speed the fall starts in the first call. A jump in place gives 64 and action
  // 15, where the forward jump above gave 8 and 16, and it is given a forward speed of 50.
  character.MoveWithCollision(&collision, character.m_Velocity, 0.0f, 0.1f);
  EXPECT_EQ(character.m_Falling, 64);
  EXPECT_EQ(character.m_CurrentAction, 15);
  EXPECT_FLOAT_EQ(character.m_Velocity.z, 50.0f);
}

TEST_F(CharMovementTest, FlatGroundIsWalkableAndAFiftyDegreeSlopeSlides) {
  collision.groundY = 0.0f;
  collision.groundNormal = CBRG_Vector3{0.0f, 1.0f, 0.0f};
  EXPECT_EQ(character.MoveWithCollision(&collision, CBRG_Vector3{0.0f, 0.0f, 100.0f}, 0.0f, 0.1f), 1);
  EXPECT_EQ(character.m_Sliding, 0);
  // Lifted by 10, then probed down by 60 but stopped after 10, the character ends at the height it
  // began.
  EXPECT_NEAR(character.m_Position.y, 0.0f, 1e-4f) << "the step lift comes off through the probe";
  EXPECT_NEAR(character.m_Position.z, 10.0f, 1e-4f);
  EXPECT_FLOAT_EQ(character.m_Matrix.m[3][2], character.m_Position.z);
  EXPECT_FLOAT_EQ(character.m_PrevPos.z, 0.0f);
  // The factor turns degrees into radians. The normal's y is cos 50, about 0.64, and slides, while
  // the 45 degree landing below (0.71) leaves m_Sliding at 0.
  collision.groundNormal = CBRG_Vector3{0.0f, std::cos(50.0f * 0.017453292f), std::sin(50.0f * 0.017453292f)};
  character.MoveWithCollision(&collision, CBRG_Vector3{0.0f, 0.0f, 100.0f}, 0.1f, 0.1f);
  EXPECT_EQ(character.m_Sliding, 1);
}

TEST_F(CharMovementTest, TheSweepsUseModeZerosIdleEllipsoidLiftedByTheStep) {
  collision.groundY = 0.0f;
  CBRG_Matrix turned;
  // A quarter turn points the character's forward axis along -x, so the first sweep shows whether
  // the motion was turned before it reached the collision.
  turned.SetRotationY(1.57079633f);
  character.SetTransform(turned);
  character.MoveWithCollision(&collision, CBRG_Vector3{0.0f, 0.0f, 100.0f}, 0.0f, 0.1f);
  ASSERT_EQ(collision.calls.size(), 2u);
  const auto& first = collision.calls[0];
  EXPECT_FLOAT_EQ(first.radii.x, 0.5f);  // max of the idle box's half-sizes in x and z
  EXPECT_FLOAT_EQ(first.radii.y, 1.0f);
  EXPECT_FLOAT_EQ(first.at.y, 1.0f + 10.0f) << "ellipsoid centre at the box bottom plus its height, lifted 10";
  EXPECT_NEAR(first.velocity.x, -10.0f, 1e-4f) << "the forward motion turned with the character";
  EXPECT_EQ(first.parameter, 0);
  EXPECT_EQ(first.flags, 1);
  // The probe undoes the step lift of 10 and adds one frame's pull of 500 * 0.1, so 60 down in
  // all.
  EXPECT_FLOAT_EQ(collision.calls[1].velocity.y, -(500.0f * 0.1f + 10.0f));
  EXPECT_EQ(collision.calls[1].parameter, 1);
}

TEST_F(CharMovementTest, AFallingCharacterLandsOnAFortyFiveDegreeSlope) {
  character.m_Falling = 8;
  character.m_Velocity = CBRG_Vector3{0.0f, -100.0f, 0.0f};
  collision.groundY = -1.0f;
  collision.groundNormal = CBRG_Vector3{0.0f, 0.7071f, 0.7071f};
  character.MoveWithCollision(&collision, character.m_Velocity, 0.0f, 0.1f);
  EXPECT_EQ(character.m_Falling, 0);
  EXPECT_EQ(character.m_CurrentAction, 19);
  EXPECT_EQ(character.m_Sliding, 0);
}

TEST_F(CharMovementTest, WithoutGroundTheCharacterOnlySinksByTheProbe) {
  const float before = character.m_Position.y;
  EXPECT_EQ(character.MoveWithCollision(&collision, CBRG_Vector3{}, 0.0f, 0.1f), 0);
  // Lifted 10 and probed 60, it sinks a net 50. Finding no ground returns 0 but does not by itself
  // begin a fall.
  EXPECT_FLOAT_EQ(character.m_Position.y, before - 50.0f);
  EXPECT_EQ(character.m_Falling, 0);
  EXPECT_EQ(character.MoveWithCollision(nullptr, CBRG_Vector3{}, 0.1f, 0.1f), 0);
}

TEST_F(CharMovementTest, TheVelocityIsBlendedDuringACrossFade) {
  // Known vectors replace those of the clips. The fade runs from 0.1 to 0.4, so 0.25 is halfway
  // and gives (100 + 300) / 2 = 200.
  character.m_AnimInfo[0] = CBRG_Vector3{0.0f, 0.0f, 100.0f};
  character.m_AnimInfo[1] = CBRG_Vector3{0.0f, 0.0f, 300.0f};
  EXPECT_FLOAT_EQ(character.GetVelocity().z, 100.0f);
  character.PlayAction(3, 0.1f, 0);  // walk: a 0.3 s fade from idle
  character.Update(0.25f, 0);
  EXPECT_NEAR(character.GetVelocity().z, 200.0f, 1.0f);
  character.m_Jumping = 1;
  character.m_Velocity = CBRG_Vector3{1.0f, 2.0f, 3.0f};
  EXPECT_FLOAT_EQ(character.GetVelocity().z, 3.0f);
}

TEST_F(CharMovementTest, UpdateJumpMovesOnlyWhileJumpingOrFalling) {
  EXPECT_EQ(character.UpdateJump(0.0f, 0.1f, &collision), 0);
  EXPECT_TRUE(collision.calls.empty());
  character.m_Falling = 64;
  EXPECT_EQ(character.UpdateJump(0.0f, 0.1f, &collision), 1);
  EXPECT_EQ(collision.calls.size(), 2u);
}

// ---- The own character ---------------------------------------------------------------------

class OwnCharacterTest : public hx::test::CharacterFixture {
 protected:
  void SetUp() override {
    CharacterFixture::SetUp();
    Load(own);
    own.PlayAction(0, 0.0f, 0);
  }
  // Frames of 0.01 s from `from`, the blending cleared as if every fade had ended.
  void Hold(uint32_t bits, float from, int frames) {
    for (int i = 0; i < frames; ++i) {
      // A running cross-fade would hold back a new action, and no Update runs here to end it.
      own.m_Blending = 0;
      own.HandleMoveInput(bits, from + 0.01f * static_cast<float>(i), 0.01f);
    }
  }
  // Falls as the character turns right, hence the minus signs where the tests use it.
  float Yaw() const { return std::atan2(own.m_Matrix.m[0][2], own.m_Matrix.m[0][0]); }
  CBRG_ControlledCharacter own;
};

TEST_F(OwnCharacterTest, TurningSpeedsUpToItsCapAndIntegrates) {
  EXPECT_EQ(own.m_ControlledChar, 1);
  // The speed grows by 1 rad/s each second from 1.2217 and meets its cap of 2.1817 after 0.96 s,
  // so about the last four frames run at the cap.
  Hold(CBRG_ControlledCharacter::kTurnRight, 1.0f, 100);
  EXPECT_FLOAT_EQ(own.m_TurnSpeed, CBRG_ControlledCharacter::kMaxTurnSpeed);
  EXPECT_EQ(own.m_CurrentAction, 8);
  // 1.2217 + 0.5 rad, less what the cap takes off in the last frames.
  EXPECT_NEAR(-Yaw(), 1.2217305f + 0.5f, 0.01f);
  Hold(0, 2.0f, 1);
  EXPECT_FLOAT_EQ(own.m_TurnSpeed, CBRG_ControlledCharacter::kBaseTurnSpeed);
}

TEST_F(OwnCharacterTest, JumpsNeedThreeSecondsBetweenThem) {
  Hold(CBRG_ControlledCharacter::kJump, 1.5f, 1);
  EXPECT_EQ(own.m_Jumping, 0) << "the first request at 1.5 is within three seconds of -1";
  // This is 3.6 s after -1. The refused request at 1.5 did not count as a jump, or this one would
  // come too soon.
  Hold(CBRG_ControlledCharacter::kJump, 2.6f, 1);
  EXPECT_EQ(own.m_Jumping, 0x05);
  EXPECT_FLOAT_EQ(own.m_LastJumpTime, 2.6f);
  own.m_Jumping = 0;
  Hold(CBRG_ControlledCharacter::kJump, 4.6f, 1);
  EXPECT_EQ(own.m_Jumping, 0) << "2 s after the last";
  Hold(CBRG_ControlledCharacter::kJump, 5.7f, 1);
  EXPECT_EQ(own.m_Jumping, 0x05) << "3.1 s after the last";
}

TEST_F(OwnCharacterTest, ARunningJumpBackwardsPassesFlags0x130) {
  own.m_LastJumpTime = -10.0f;
  Hold(CBRG_ControlledCharacter::kMove | CBRG_ControlledCharacter::kBackwards | CBRG_ControlledCharacter::kRun |
           CBRG_ControlledCharacter::kJump,
       1.0f, 1);
  EXPECT_EQ(own.m_CurrentAction, 13);
  EXPECT_EQ(own.m_Jumping, 0x11);
  EXPECT_FLOAT_EQ(own.m_Velocity.z, -190.0f);
}

TEST_F(OwnCharacterTest, MoveBitsChooseWalkOrRunForwardsOrBackwards) {
  struct Case {
    uint32_t bits;
    int32_t action;
  };
  // The action is 3 plus the value of the two bits above the move bit: 0x05 gives 3 + 2 = 5.
  const Case cases[] = {{0x01, 3}, {0x03, 4}, {0x05, 5}, {0x07, 6}};
  for (const Case& c : cases) {
    Hold(c.bits, 1.0f, 1);
    EXPECT_EQ(own.m_CurrentAction, c.action) << c.bits;
  }
}

TEST_F(OwnCharacterTest, ReleasingKeysGoesIdleExceptForLongActions) {
  Hold(0x05, 1.0f, 1);
  ASSERT_EQ(own.m_CurrentAction, 5);
  Hold(0, 1.1f, 1);
  EXPECT_EQ(own.m_CurrentAction, 0);
  // Set directly to stand for an action that must play out. Run without the move bit is no
  // movement, yet 21 is not replaced by idle.
  own.m_CurrentAction = 21;
  Hold(CBRG_ControlledCharacter::kRun, 1.2f, 1);
  EXPECT_EQ(own.m_CurrentAction, 21);
}

TEST_F(OwnCharacterTest, ACrossFadeHoldsBackANewActionButNotTheTurn) {
  Hold(0x05, 1.0f, 1);
  ASSERT_EQ(own.m_Blending, 1);
  // Called directly, since Hold would clear the blending under test. The action stays at 5 while
  // the turn already advances by its first step, 1.2217 * 0.01 rad.
  own.HandleMoveInput(CBRG_ControlledCharacter::kTurnRight, 1.01f, 0.01f);
  EXPECT_EQ(own.m_CurrentAction, 5);
  EXPECT_NEAR(-Yaw(), CBRG_ControlledCharacter::kBaseTurnSpeed * 0.01f, 1e-5f);
  // With the fade ended and the last jump long ago, the sliding flag is what is left to forbid the
  // jump.
  own.m_Blending = 0;
  own.m_Sliding = 1;
  own.m_LastJumpTime = -10.0f;
  own.HandleMoveInput(CBRG_ControlledCharacter::kJump, 2.0f, 0.01f);
  EXPECT_EQ(own.m_Jumping, 0) << "no jump on steep ground";
}

// A held turn key from standing, frames as the game runs them (the drawn character's update ends
// a cross-fade, then the input): the turn is the time integral of a speed starting at 70 degrees
// a second and growing by a radian a second each second up to 125, whatever the frame rate and
// the idle clips' cross-fades, within one frame's step.
struct TurnHold {
  float seconds;
  int fps;
};
class TurnHoldTest : public hx::test::CharacterFixture, public ::testing::WithParamInterface<TurnHold> {
 protected:
  void SetUp() override {
    CharacterFixture::SetUp();
    Load(own);
    own.PlayAction(0, 0.0f, 0);
  }
  CBRG_ControlledCharacter own;
};

// As the speed grows by one radian a second each second, top - base (about 0.96) is also the
// number of seconds to the cap. For 2 s: 1.2217 * 0.96 + 0.5 * 0.96 * 0.96 + 2.1817 * 1.04, about
// 3.90 rad.
float ExpectedTurn(float seconds) {
  const float base = CBRG_ControlledCharacter::kBaseTurnSpeed, top = CBRG_ControlledCharacter::kMaxTurnSpeed;
  const float growing = std::min(seconds, top - base);
  return base * growing + 0.5f * growing * growing + top * (seconds - growing);
}

TEST_P(TurnHoldTest, AHeldTurnKeyTurnsByTheTimeHeldAtAnyFrameRate) {
  const TurnHold& h = GetParam();
  const float step = 1.0f / static_cast<float>(h.fps);
  // Standing a while first: the idle clips fade into one another now and then.
  float t = 0.0f, turned = 0.0f;
  int frame = 0;
  // The frame count runs on into the second loop, so the clock has no gap when the key goes down.
  for (; frame < h.fps * 3; ++frame) {
    t = step * static_cast<float>(frame);
    own.Update(t, 0);
    own.HandleMoveInput(0, t, step);
  }
  // Seconds times rate need not be whole: 0.3 s at 25 frames makes 7.5, rounded to 8 frames or
  // 0.32 s. The tolerance of one frame's turn covers the difference.
  const int frames = static_cast<int>(std::lround(h.seconds * static_cast<float>(h.fps)));
  float facing = std::atan2(own.m_Matrix.m[2][0], own.m_Matrix.m[2][2]);
  for (int i = 0; i < frames; ++i, ++frame) {
    t = step * static_cast<float>(frame);
    // Update has to come first: it ends a finished cross-fade, which would otherwise still hold
    // back the turning action in this frame.
    own.Update(t, 0);
    own.HandleMoveInput(CBRG_ControlledCharacter::kTurnRight, t, step);
    const float now = std::atan2(own.m_Matrix.m[2][0], own.m_Matrix.m[2][2]);
    // atan2 jumps at half a turn, so the small steps are wrapped and summed. The 2 s hold turns
    // about 3.9 rad, more than a single angle could show.
    turned += std::remainder(now - facing, 6.2831853f);
    facing = now;
  }
  EXPECT_EQ(own.m_CurrentAction, 8);
  EXPECT_NEAR(turned, ExpectedTurn(h.seconds), CBRG_ControlledCharacter::kMaxTurnSpeed * step)
      << h.seconds << " s at " << h.fps << " frames a second";
}

const TurnHold kTurnHolds[] = {{0.3f, 25}, {0.6f, 25}, {1.0f, 25}, {2.0f, 25},
                               {0.3f, 100}, {0.6f, 100}, {1.0f, 100}, {2.0f, 100}};
// Test names may hold only letters, digits and underscores, so the seconds are written in tenths:
// 0.3 at 25 becomes 3tenths_25fps.
INSTANTIATE_TEST_SUITE_P(Holds, TurnHoldTest, ::testing::ValuesIn(kTurnHolds), [](const auto& info) {
  return std::to_string(static_cast<int>(info.param.seconds * 10.0f)) + "tenths_" + std::to_string(info.param.fps) + "fps";
});

// A frame of no time (two frames within one tick of the clock) keeps a held key's speed.
TEST_F(OwnCharacterTest, AFrameOfNoTimeKeepsTheTurnSpeed) {
  Hold(CBRG_ControlledCharacter::kTurnRight, 1.0f, 20);
  const float speed = own.m_TurnSpeed;
  ASSERT_GT(speed, CBRG_ControlledCharacter::kBaseTurnSpeed);
  // A zero step adds no speed, yet it is not taken for a released key, which would reset the
  // speed.
  own.HandleMoveInput(CBRG_ControlledCharacter::kTurnRight, 1.2f, 0.0f);
  EXPECT_FLOAT_EQ(own.m_TurnSpeed, speed);
  own.HandleMoveInput(CBRG_ControlledCharacter::kTurnRight | CBRG_ControlledCharacter::kTurnLeft, 1.2f, 0.01f);
  EXPECT_FLOAT_EQ(own.m_TurnSpeed, CBRG_ControlledCharacter::kBaseTurnSpeed) << "both keys cancel";
}

TEST_F(OwnCharacterTest, ApplyMovementMovesByTheClipsVector) {
  ScriptedCollision collision;
  collision.groundY = 0.0f;
  own.m_CurrentAnimation = CharacterKit::kWalkClip;
  // The walk clip's own vector sets the speed: 20 units in 0.1 s means 200 a second along z.
  EXPECT_EQ(own.ApplyMovement(&collision, 1.0f, 0.1f), 1);
  EXPECT_NEAR(own.m_Position.z, 20.0f, 1e-3f);
}

}  // namespace
