// Third-person camera placement, collision, smoothing and shake.
#include "engine/core/Camera.h"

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
// The swing goes no steeper than 45 degrees while the boom can shorten for it, down to
// kShortestBoom: seen from high above, a character is little more than its head and shoulders.
constexpr float kCosSteepest = 0.70710678f;
constexpr float kShortestBoom = 20.0f;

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

// The centre ray backwards from the pivot, then the four corner rays, each taken when it is
// positive and nearer than the current result.
float CBRG_Camera::NearestObstacle(const CBRG_Vector3& pivot, const CBRG_Matrix& orientation) const {
  const CBRG_Vector3 back = -orientation.GetRow(2);
  const CBRG_Vector3 right = orientation.GetRow(0) * kCornerOffset;
  const CBRG_Vector3 up = orientation.GetRow(1) * kCornerOffset;
  const float range = m_distance + kLowMargin;
  float t = CastRay(pivot, back, range);
  const CBRG_Vector3 corners[4] = {pivot + right + up, pivot + right - up, pivot - right + up, pivot - right - up};
  for (const CBRG_Vector3& corner : corners) {
    const float r = CastRay(corner, back, range);
    if (r > 0.0f && r < t) t = r;
  }
  return t;
}

// The boom of `boom` units (shortened to keep the swing at 45 degrees where the wall allows) swung
// up from behind towards the up axis until its reach behind the pivot leaves kWallGap to the wall
// `wall` units behind; the view pitched down by the same angle
// looks at the pivot. A ceiling in the swung boom's way shortens it, kWallGap short of it.
void CBRG_Camera::SwingOver(const CBRG_Vector3& pivot, float wall, float boom, CBRG_Matrix* orientation,
                            CBRG_Vector3* position) {
  const float reach = wall - kWallGap > 0.0f ? wall - kWallGap : 0.0f;
  if (reach < boom * kCosSteepest) boom = std::max(reach / kCosSteepest, std::min(boom, kShortestBoom));
  const float c = reach < boom ? reach / boom : 1.0f;
  const float s = std::sqrt(1.0f - c * c);
  const CBRG_Vector3 way = -orientation->GetRow(2) * c + orientation->GetRow(1) * s;
  float length = boom;
  const float hit = CastRay(pivot, way, boom + kWallGap);
  if (hit >= 0.0f && hit < boom + kWallGap) length = hit - kWallGap > 0.0f ? hit - kWallGap : 0.0f;
  CBRG_Matrix down;
  down.SetRotationX(-std::atan2(s, c));
  *orientation = MatrixMultiply(down, *orientation);
  *position = pivot + way * length;
  m_currentDistance = length;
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
  const float t = NearestObstacle(pivot, o);

  CBRG_Vector3 position;
  const float boom = m_distance < kLeastBoom ? m_distance : kLeastBoom;
  if (t >= 0.0f && t - kLowMargin < boom) {
    SwingOver(pivot, t, boom, &o, &position);
  } else if (t >= 0.0f && t <= m_distance + kLowMargin) {
    const float d = t - kLowMargin;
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
