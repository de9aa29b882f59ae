// Third-person camera placement, collision, smoothing and shake.
#include "engine/core/Camera.h"

#include <algorithm>
#include <cmath>

#include "foundation/MathLib.h"
#include "platform/sys/Sys.h"

namespace {

constexpr float kPitchLimit = 1.2f;
constexpr double kTwoPi = 6.2831854820251465;
constexpr float kCornerOffset = 25.0f;
constexpr float kLowMargin = 20.0f;      // ray start above the target; wall margin
constexpr float kCeilingMargin = 10.0f;  // pivot distance below a ceiling
constexpr float kTiltRate = 1.7f;
constexpr float kSmoothBase = 5.5f;
constexpr float kSpeedSlope = 1.2f;
constexpr float kWallLift = 5.0f;
// Where the wall margin would leave the camera nearer the pivot than this, it swings up over the
// entity on a boom of this length round the pivot, looking down at it, instead of coming forward
// into the entity; it keeps kWallGap off the wall.
constexpr float kLeastBoom = 40.0f;
constexpr float kWallGap = 4.0f;
// A boom turned sideways shows the wall behind at the side of the view: the near plane's side
// reaches towards it, so the camera keeps up to this much more off it.
constexpr float kTurnedGap = 2.0f;
// The swing goes no steeper than 45 degrees (or the player's own steeper pitch); the boom shortens
// for it down to kShortestBoom, nearer than which the character's head fills the view.
// Where rising leaves too little room, the boom turns sideways along the wall in steps of
// kAzimuthStep, up to a right angle; where no turn leaves that room either, the longest boom of
// them down to kNearestBoom (nearer, the camera stands in the character's head); only where none
// is that long does it go steeper.
constexpr float kSteepest = 0.78539816f;
constexpr float kShortestBoom = 28.0f;
constexpr float kNearestBoom = 20.0f;
constexpr float kAzimuthStep = 0.26179939f;  // 15 degrees
constexpr int kAzimuthSteps = 6;
constexpr int kSteeperSteps = 3;

float ClampPitch(float p) { return p < -kPitchLimit ? -kPitchLimit : (p > kPitchLimit ? kPitchLimit : p); }

// Floor division, so odd and negative widths centre the range the same way.
// floor(v / 2), in 64 bits: the most negative amplitude has no 32-bit negation.
int64_t FloorHalf(int64_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

}  // namespace

CBRG_Camera::CBRG_Camera() { m_world.ToQuaternion(&m_orientation); }

void CBRG_Camera::SetPitch(float pitch) { m_pitch = ClampPitch(pitch); }

void CBRG_Camera::AddPitch(float delta) { m_pitch = ClampPitch(m_pitch + delta); }

void CBRG_Camera::SetYaw(float yaw) { m_yaw = static_cast<float>(std::fmod(static_cast<double>(yaw), kTwoPi)); }

void CBRG_Camera::AddYaw(float delta) { SetYaw(m_yaw + delta); }

void CBRG_Camera::SetFollow(int on) {
  if ((m_flags & kFollow) && !on) {
    m_flags = (m_flags & ~kFollow) | kModeChanged;
    m_pitch = 0.0f;
    m_yaw = 0.0f;
  } else if (!(m_flags & kFollow) && on) {
    m_pitch = 0.0f;
    m_yaw = -std::atan2(m_target.m[2][0], m_target.m[2][2]);
    m_flags |= kFollow | kModeChanged;
  }
}

void CBRG_Camera::SetViewMatrix(const CBRG_Matrix& m) {
  m_world = m;
  m.Inverse(&m_view);
  m.ToQuaternion(&m_orientation);
}

void CBRG_Camera::Shake(int32_t amplitude, float startTime, float duration) {
  m_shakeAmplitude = amplitude;
  m_shakeStart = startTime;
  m_shakeDuration = duration;
  m_flags |= kShake;
}

void CBRG_Camera::StopShake() { m_flags &= ~kShake; }

void CBRG_Camera::UpdateShake(float time) {
  if (!(m_flags & kShake)) return;
  const float elapsed = time - m_shakeStart;
  if (elapsed < 0.0f || elapsed > m_shakeDuration) m_flags &= ~kShake;
}

float CBRG_Camera::CastRay(const CBRG_Vector3& origin, const CBRG_Vector3& dir, float range) const {
  if (!m_pCollision) return -1.0f;
  int scratch = 0;
  return m_pCollision->RayCast(origin, dir, range, &scratch, 0, 0);
}

// Stands the pivot `height` above the position, or ten units below a ceiling in the way.
CBRG_Vector3 CBRG_Camera::RaisePivot(const CBRG_Vector3& position) const {
  CBRG_Vector3 q = position;
  q.y += kLowMargin;
  const float range = m_height - kLowMargin;
  const float t = CastRay(q, {0.0f, 1.0f, 0.0f}, range);
  if (t >= 0.0f && t <= range - 0.00001f) {
    q.y += t - kCeilingMargin;
  } else {
    q.y += range;
  }
  return q;
}

// The centre ray backwards from the pivot (its result also in `centre`), then the four corner
// rays, each taken when it is positive and nearer than the current result.
float CBRG_Camera::NearestObstacle(const CBRG_Vector3& pivot, const CBRG_Matrix& orientation, float* centre) const {
  const CBRG_Vector3 back = -orientation.GetRow(2);
  const CBRG_Vector3 right = orientation.GetRow(0) * kCornerOffset;
  const CBRG_Vector3 up = orientation.GetRow(1) * kCornerOffset;
  const float range = m_distance + kLowMargin;
  float t = CastRay(pivot, back, range);
  *centre = t;
  const CBRG_Vector3 corners[4] = {pivot + right + up, pivot + right - up, pivot - right + up, pivot - right - up};
  for (const CBRG_Vector3& corner : corners) {
    const float r = CastRay(corner, back, range);
    if (r > 0.0f && r < t) t = r;
  }
  return t;
}

// The boom's direction turned `azimuth` from the level back towards the right and raised by
// `elevation`.
CBRG_Vector3 CBRG_Camera::BoomFrame::Way(float azimuth, float elevation) const {
  const CBRG_Vector3 level = back * std::cos(azimuth) + right * std::sin(azimuth);
  return level * std::cos(elevation) + CBRG_Vector3{0.0f, std::sin(elevation), 0.0f};
}

// The boom `length` along `way`, shortened to end kWallGap before anything in its way.
float CBRG_Camera::ClearLength(const CBRG_Vector3& pivot, const CBRG_Vector3& way, float length) const {
  const float hit = CastRay(pivot, way, length + kWallGap);
  if (hit >= 0.0f && hit < length + kWallGap) return hit - kWallGap > 0.0f ? hit - kWallGap : 0.0f;
  return length;
}

// At one azimuth: the level ray finds the room behind; the boom rises from the wanted elevation
// until its level reach fits (no steeper than `steepest`), shortening once it is that steep; a
// ceiling or anything else on the raised boom shortens it, and a boom left too short tries the
// steepest elevation once more.
CBRG_Camera::BoomPlace CBRG_Camera::RiseAt(const BoomFrame& frame, float azimuth, float steepest, float boom) const {
  // A turned ray meets the wall behind obliquely: a longer gap along it keeps the camera off it.
  const float gap = (kWallGap + kTurnedGap * std::fabs(std::sin(azimuth))) / std::max(std::cos(azimuth), 0.25f);
  const float wall = CastRay(frame.pivot, frame.Way(azimuth, 0.0f), boom + gap);
  const float reach = wall >= 0.0f && wall < boom + gap ? std::max(wall - gap, 0.0f) : boom;
  const float cosSteepest = std::max(std::cos(steepest), 1e-3f);
  BoomPlace place{azimuth, frame.elevation, boom};
  if (boom * std::cos(frame.elevation) > reach) {
    if (boom * cosSteepest <= reach) {
      place.elevation = std::acos(reach / boom);
    } else {
      place.elevation = steepest;
      place.length = reach / cosSteepest;
    }
  }
  place.length = ClearLength(frame.pivot, frame.Way(azimuth, place.elevation), place.length);
  if (place.length < std::min(boom, kShortestBoom) && place.elevation < steepest) {
    const BoomPlace steep{azimuth, steepest, ClearLength(frame.pivot, frame.Way(azimuth, steepest), std::min(boom, reach / cosSteepest))};
    if (steep.length > place.length) place = steep;
  }
  return place;
}

// A wall too near behind: the camera rises over the entity looking down at the pivot, or turns
// sideways along the wall, keeping at least the shortest boom and no more than the steepest
// elevation; where nothing leaves that room, it takes the longest boom within the steepest
// elevation, or goes steeper, and at last takes the longest boom it found.
void CBRG_Camera::SwingOver(const CBRG_Vector3& pivot, float boom, CBRG_Matrix* orientation, CBRG_Vector3* position) {
  BoomFrame frame;
  frame.pivot = pivot;
  frame.right = orientation->GetRow(0);
  frame.right.y = 0.0f;
  if (frame.right.LengthSq() < 1e-6f) frame.right = {1.0f, 0.0f, 0.0f};
  frame.right.Normalize();
  frame.back = CBRG_Vector3::Cross({0.0f, 1.0f, 0.0f}, frame.right);
  const float backY = -orientation->GetRow(2).y;
  frame.elevation = std::asin(backY < -1.0f ? -1.0f : (backY > 1.0f ? 1.0f : backY));
  const float steepest = std::max(kSteepest, frame.elevation);
  const float shortest = std::min(boom, kShortestBoom);

  BoomPlace best = RiseAt(frame, 0.0f, steepest, boom);
  for (int step = 1; step <= kAzimuthSteps && best.length < shortest; ++step) {
    for (const float side : {1.0f, -1.0f}) {
      const BoomPlace turned = RiseAt(frame, side * kAzimuthStep * static_cast<float>(step), steepest, boom);
      if (turned.length > best.length) best = turned;
    }
  }
  for (int step = 1; step <= kSteeperSteps && best.length < std::min(boom, kNearestBoom); ++step) {
    const float steeper = steepest + (1.5707964f - steepest) * static_cast<float>(step) / kSteeperSteps;
    const BoomPlace raised = RiseAt(frame, 0.0f, steeper, boom);
    if (raised.length > best.length) best = raised;
  }

  // The view looks down the boom at the pivot.
  const float ca = std::cos(best.azimuth), sa = std::sin(best.azimuth);
  const float ce = std::cos(best.elevation), se = std::sin(best.elevation);
  const CBRG_Vector3 levelForward = -(frame.back * ca + frame.right * sa);
  const CBRG_Vector3 up{0.0f, 1.0f, 0.0f};
  orientation->SetRow(0, frame.right * ca - frame.back * sa);
  orientation->SetRow(1, levelForward * se + up * ce);
  orientation->SetRow(2, levelForward * ce - up * se);
  *position = pivot + frame.Way(best.azimuth, best.elevation) * best.length;
  m_currentDistance = best.length;
}

void CBRG_Camera::ApplyShake(CBRG_Matrix* orientation) {
  if (m_shakeAmplitude == 0) m_shakeAmplitude = 1;
  const int64_t amplitude = m_shakeAmplitude;
  const int64_t half = FloorHalf(amplitude);
  const int64_t r1 = platform::Rand15();
  const int64_t r2 = platform::Rand15();
  const int64_t oy = r1 % amplitude - half;
  const int64_t ox = r2 % amplitude - half;
  CBRG_Matrix offset;
  offset.SetTranslation(static_cast<float>(ox), static_cast<float>(oy), 0.0f);
  *orientation = MatrixMultiply(offset, *orientation);
}

void CBRG_Camera::Update(const CBRG_Matrix& target, float dt, int smooth) {
  const float k = (kSmoothBase + kSpeedSlope * (m_speed - 0.5f)) * dt;
  m_target = target;

  // The tilt eases towards its target in both modes: behind the target it pitches the view
  // about the target's own x axis; following, it is added to the camera's own pitch.
  m_tilt += (m_tiltTarget - m_tilt) * dt * kTiltRate;
  CBRG_Matrix o;
  if (!(m_flags & kFollow)) {
    o.SetRotationX(m_tilt);
    o = MatrixMultiply(o, target);
  } else {
    CBRG_Matrix pitch;
    CBRG_Matrix yaw;
    pitch.SetRotationX(m_tilt - m_pitch);
    yaw.SetRotationY(m_yaw);
    o = MatrixMultiply(pitch, yaw);
  }

  const CBRG_Vector3 pivot = RaisePivot(target.GetRow(3));
  const CBRG_Vector3 back = -o.GetRow(2);
  float centre = -1.0f;
  const float t = NearestObstacle(pivot, o, &centre);

  // Only the centre ray, from the pivot itself, swings the camera: a corner ray starts 25 off it,
  // maybe at or past a side wall, and brings the camera no nearer than the boom.
  CBRG_Vector3 position;
  const float boom = m_distance < kLeastBoom ? m_distance : kLeastBoom;
  if (centre >= 0.0f && centre - kLowMargin < boom) {
    SwingOver(pivot, boom, &o, &position);
  } else if (t >= 0.0f && t <= m_distance + kLowMargin) {
    const float d = std::max(t - kLowMargin, boom);
    position = pivot + back * d;
    if (d < kLowMargin) position.y += kWallLift;
    m_currentDistance = d;
  } else {
    position = pivot + back * m_distance;
    m_currentDistance = m_distance;
  }

  if (!(m_flags & (kFollow | kModeChanged)) && smooth) {
    CBRG_Vector3 smoothed;
    smoothed.Lerp(m_world.GetRow(3), position, k);
    position = smoothed;
  }
  o.SetRow(3, position);

  if (m_flags & kShake) ApplyShake(&o);

  m_world = o;
  o.Inverse(&m_view);
  m_flags &= ~kModeChanged;
}
