// Jumps, falls and moving through the scene with two ellipsoid sweeps: one along the wanted
// motion lifted by a step height, one straight down to find the ground.
#include <algorithm>

#include "foundation/Collision.h"
#include "engine/mesh/AnimModel.h"
#include "engine/mesh/Skeleton.h"
#include "engine/model/CharBase.h"
#include "engine/world/SweepSolver.h"

namespace {

constexpr float kJumpSpeed = 60.0f;
constexpr float kRunningJumpSpeed = 190.0f;
constexpr float kJumpRise = 750.0f;
constexpr float kRunningJumpRise = 700.0f;
constexpr float kJumpInPlaceRise = 830.0f;
constexpr float kRiseAcceleration = 7500.0f;
constexpr float kGravity = 500.0f;
constexpr float kStepHeight = 10.0f;
constexpr float kFallDrift = 50.0f;
constexpr float kSteepest = 0.7f;

// Bits of m_Jumping. kForwards and kBackwards have the same values as the start flags 0x08 and
// 0x10. m_Falling is not a set of these bits but holds one code: 8, 16 or 64.
constexpr int32_t kTakeOff = 0x01;
constexpr int32_t kInAir = 0x02;
constexpr int32_t kInPlace = 0x04;
constexpr int32_t kForwards = 0x08;
constexpr int32_t kBackwards = 0x10;
constexpr int32_t kDescending = 0x20;

}  // namespace

int32_t CBRG_CharBase::StartJump(uint32_t flags, float time) {
  if (m_Jumping != 0 && m_Falling != 0) return 0;
  const bool running = (flags & 0x100) != 0;
  // While kTakeOff is set, MoveWithCollision adds no rise, so m_Velocity.y stays 0 and
  // m_JumpVelocity.y only holds the speed to rise to.
  m_Jumping = kTakeOff;
  m_Velocity = CBRG_Vector3{0.0f, 0.0f, running ? kRunningJumpSpeed : kJumpSpeed};
  m_JumpVelocity.y = running ? kRunningJumpRise : kJumpRise;
  int32_t action = 9;
  // Backwards is tested first, so it wins when both direction flags are set.
  if ((flags & 0x10) != 0) {
    m_Velocity = m_Velocity * -1.0f;
    m_Jumping |= kBackwards;
    action = 13;
  } else if ((flags & 0x08) != 0) {
    m_Jumping |= kForwards;
    action = 11;
  } else {
    m_Jumping = kTakeOff | kInPlace;
    m_JumpVelocity = CBRG_Vector3{0.0f, kJumpInPlaceRise, 0.0f};
    m_Velocity = CBRG_Vector3{0.0f, 0.0f, 0.0f};
  }
  PlayAction(action, time, 0);
  // Copied after the branches so that the reversed or zeroed direction is taken over; y keeps the
  // rise speed chosen above.
  m_JumpVelocity.x = m_Velocity.x;
  m_JumpVelocity.z = m_Velocity.z;
  // MoveWithCollision sweeps from m_Position, not from the matrix, so the jump must start with the
  // two in agreement.
  m_Position = m_Matrix.GetRow(3);
  m_PrevPos = m_Position;
  return 1;
}

int32_t CBRG_CharBase::UpdateJump(float time, float step, CBRG_Collision* collision) {
  if (m_Jumping == 0 && m_Falling == 0) return 0;
  MoveWithCollision(collision, m_Velocity, time, step);
  return 1;
}

CBRG_Vector3 CBRG_CharBase::GetVelocity() const {
  if (m_Jumping != 0 || m_Falling != 0) return m_Velocity;
  const auto info = [this](int32_t clip) {
    return clip >= 0 && static_cast<size_t>(clip) < m_AnimInfo.size() ? m_AnimInfo[static_cast<size_t>(clip)]
                                                                      : CBRG_Vector3{0.0f, 0.0f, 0.0f};
  };
  if (m_Blending != 0 && m_pModel != nullptr) {
    // A weighted mean of both clips' velocities: w = 0.25 gives three quarters of the current
    // clip's and one quarter of the desired one's.
    const float w = m_pModel->PlayState().primary.weight;
    return info(m_CurrentAnimation) * (1.0f - w) + info(m_DesiredAnimation) * w;
  }
  return info(m_CurrentAnimation);
}

// Takes the first clip of mode 0's first action. Without a valid one it uses clip box 1, or box 0
// if there is just one clip; a model without clip boxes gives its own box, and no model gives
// m_BBox.
void CBRG_CharBase::IdleBoxOfModeZero(float box[6]) const {
  if (m_pModel == nullptr) {
    std::copy(m_BBox, m_BBox + 6, box);
    return;
  }
  const float* source = nullptr;
  if (m_pModel->HasClipBoxes()) {
    const int32_t clips = ClipCount();
    const bool hasIdle = m_ModeCount > 0 && !m_ActionTable.empty() && !m_ActionTable[0].actions.empty();
    const int32_t clip = hasIdle ? m_ActionTable[0].actions[0].clips[0] : -1;
    if (clip >= 0 && clip < clips) {
      source = m_pModel->GetClipBox(static_cast<uint32_t>(clip));
    } else {
      source = m_pModel->GetClipBox(clips > 1 ? 1u : 0u);
    }
    std::copy(source, source + 6, box);
    return;
  }
  std::copy(m_pModel->m_BoxCentre, m_pModel->m_BoxCentre + 3, box);
  std::copy(m_pModel->m_BoxHalf, m_pModel->m_BoxHalf + 3, box + 3);
}

int32_t CBRG_CharBase::MoveWithCollision(CBRG_Collision* collision, const CBRG_Vector3& v, float time, float step) {
  // Vertical phase.
  if (m_Jumping != 0) {
    if ((m_Jumping & kDescending) != 0) {
      m_Velocity.y -= kGravity * step;
    } else if ((m_Jumping & kTakeOff) == 0) {
      // With a step of 0.02 each call adds 150, so a running jump goes 150, 300, 450, 600 and is
      // then capped at 700, which sets kDescending.
      if (m_Velocity.y < m_JumpVelocity.y)
        m_Velocity.y = std::min(m_Velocity.y + kRiseAcceleration * step, m_JumpVelocity.y);
      if (m_Velocity.y >= m_JumpVelocity.y) m_Jumping |= kDescending;
    }
    // Apart from the tiny tolerance this asks whether the speed is below kGravity, not below 0. A
    // running jump slowing from 700 at 500 per second turns into a fall after about 0.4 seconds.
    if ((m_Jumping & kDescending) != 0 && m_Velocity.y * step - kGravity * step < -0.00001f) {
      int32_t action = 15;
      if ((m_Jumping & kForwards) != 0) {
        m_Falling = 8;
        action = 16;
      } else if ((m_Jumping & kBackwards) != 0) {
        m_Falling = 16;
        action = 17;
      } else {
        // The fall code remembers the kind of jump for the landing: 64 leads to action 18, 8 to 19
        // and 16 to 20.
        m_Falling = 64;
        m_Velocity.z = kFallDrift;
      }
      m_Jumping = 0;
      PlayAction(action, time, 0);
    }
  } else if (m_Falling != 0 && m_Velocity.y > 0.0f) {
    // The speed is reduced only while it is above 0. After that the downward probe below does the
    // falling.
    m_Velocity.y -= kGravity * step;
  }
  // The wanted motion in world space, the mover's ellipsoid.
  CBRG_Vector3 motion;
  Vec3RotateByMatrix(&motion, m_Matrix, v * step);
  // Without a collision world the speeds and actions above have still advanced, but the character
  // is not moved.
  if (collision == nullptr) return 0;
  const float* current = GetBoundingBox();
  float idle[6];
  IdleBoxOfModeZero(idle);
  // Whatever the boxes came from (setup or the model's own), the sweep divides by the radii.
  for (int i = 0; i < 6; ++i) idle[i] = CBRG_AnimModel::SweepableBoxValue(idle[i], i >= 3);
  // The ellipsoid has the idle pose's size but stands on the bottom of the current pose's box.
  // With that bottom at 0 and an idle half height of 40, its centre lies 40 above the position.
  const float bottom = CBRG_AnimModel::SweepableBoxValue(current[1], false) -
                       CBRG_AnimModel::SweepableBoxValue(current[4], true);
  // One radius for x and z keeps the shape the same whichever way the character faces.
  const float flat = std::max(idle[3], idle[5]);
  const CBRG_Vector3 radii{flat, idle[4], flat};
  const CBRG_Vector3 offset{idle[0], bottom + idle[4], idle[2]};
  CBRG_Matrix sweep = m_Matrix;
  sweep.SetRow(3, m_Position + offset + CBRG_Vector3{0.0f, kStepHeight, 0.0f});
  m_PrevPos = m_Position;
  CollisionHit first{};
  CollisionHit second{};
  int32_t hit = 0;
  // Takes back the step lift and adds the fall: with a step of 0.02 it reaches 20 down, 10 for the
  // lift and 10 for gravity.
  const CBRG_Vector3 probe{0.0f, -(kGravity * step + kStepHeight), 0.0f};
  // The order matters: the second sweep starts where the first one left the matrix. Lifted first,
  // the body can pass over low edges before it is set down.
  if (collision->SweepMove(&sweep, radii, motion, &first, 0, 1) != 0) hit = 1;
  if (collision->SweepMove(&sweep, radii, probe, &second, 1, 1) != 0) hit = 1;
  m_Sliding = 0;
  if (hit != 0) {
    if (m_Falling != 0) {
      // Only a surface facing upwards ends the fall with a landing action; a wall met in the air
      // does not. The ground flag below also ends it, but without an action.
      if (first.normal.y >= 0.00001f || second.normal.y >= 0.00001f) {
        const int32_t landing = m_Falling == 64 ? 18 : m_Falling == 8 ? 19 : 20;
        m_Falling = 0;
        PlayAction(landing, time, 0);
      }
      if (first.ground != 0 || second.ground != 0) m_Falling = 0;
    }
    // A normal with y below 0.7 belongs to a slope steeper than about 45 degrees.
    if (second.normal.y < kSteepest) m_Sliding = 1;
  }
  // Only the offset is subtracted, since the probe has already taken back the lift. If the probe
  // stops early, the character stays higher, which is how it climbs a step.
  m_Position = sweep.GetRow(3) - offset;
  m_Matrix.SetRow(3, m_Position);
  return first.ground != 0 || second.ground != 0 ? 1 : 0;
}
