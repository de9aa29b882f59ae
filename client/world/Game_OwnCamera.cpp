// The camera behind the own character: the follow camera switched on and off, its yaw turning
// after the character's facing, the screen-edge camera keys; and the own character's speeds.
#include <algorithm>
#include <cmath>

#include "client/game/Game.h"
#include "platform/sys/Sys.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
constexpr float kNearCameraSquared = 250000.0f;  // 500 units
constexpr uint32_t kFollowOnText = 423, kFollowOffText = 424;

float Wrap(float angle) {
  angle = std::fmod(angle, kTwoPi);
  return angle < 0.0f ? angle + kTwoPi : angle;
}

}  // namespace

void CHXO_Game::ResetCamera(int32_t on) {
  const int32_t follow = on ? 1 : 0;
  // A scripted camera motion of the server holds the follow camera as it is.
  if (m_Control.mouseLook && m_Items.camera.active) return;
  if (!follow) {
    // Free view turns the same camera, without the follow camera's limits: its pitch and yaw are
    // not kept as the follow camera's.
    if (m_Control.mouseLook && m_Control.viewMode == 0) {
      m_FollowCamera.stored = true;
      m_FollowCamera.yaw = m_pSceneWorld->CameraYaw();
      m_FollowCamera.pitch = m_pSceneWorld->CameraPitch();
      m_FollowCamera.distance = m_pSceneWorld->CameraWantedDistance();
    }
    m_Control.mouseLook = 0;
    m_Control.viewMode = 0;
    m_Data.m_Config.cameraMode = 0;
    m_pSceneWorld->SetCameraFollow(0);
    if (m_FollowCamera.stored) m_pSceneWorld->SetCameraDistance(m_FollowCamera.freeDistance);
  } else if (!m_Control.mouseLook || !m_pSceneWorld->CameraFollowing()) {
    m_FollowCamera.freeDistance = m_pSceneWorld->CameraWantedDistance();
    m_pSceneWorld->SetCameraFollow(1);
    m_Control.mouseLook = 1;
    m_Data.m_Config.cameraMode = 1;
    // Never switched off before: the engine's switch put the camera behind the character.
    if (m_FollowCamera.stored) {
      m_pSceneWorld->SetCameraYaw(m_FollowCamera.yaw);
      m_pSceneWorld->SetCameraPitch(m_FollowCamera.pitch);
      m_pSceneWorld->SetCameraDistance(m_FollowCamera.distance);
    }
    m_FollowCamera.turning = false;
    m_pSceneWorld->SetCameraView(m_World.ownTransform);
  }
  ShowCameraModeText();
}

void CHXO_Game::MouseLookOff() {
  m_Control.mouseLook = 0;
  m_Control.viewMode = 0;
  m_pSceneWorld->SetCameraFollow(0);
}

void CHXO_Game::PlaceCameraBehind() {
  if (!m_pSceneWorld->CameraFollowing()) return;
  // The yaw the follow turns to, taken at once: a scene's first frame is not a turn from the last.
  m_pSceneWorld->SetCameraYaw(Wrap(m_World.facing));
  m_FollowCamera.turning = false;
  m_pSceneWorld->SetCameraView(m_World.ownTransform);
}

void CHXO_Game::UpdateCameraFollow(int32_t flags) {
  if (!m_bInWorld) return;
  if (!m_pSceneWorld->CameraFollowing() && (flags & 1) == 0) return;
  const float heading = Wrap(m_World.facing);
  const float yaw = Wrap(m_pSceneWorld->CameraYaw());
  const float apart = std::fabs(heading - yaw);
  float d = heading - yaw;
  if (d > kPi) d -= kTwoPi;
  if (d < -kPi) d += kTwoPi;
  const uint32_t now = m_Services.clock ? m_Services.clock->Now() : platform::GetTickCount();
  const bool start = (flags & 2) != 0;
  float rate = m_Data.GetCameraTurnFactor() * d * 0.5f;
  const CBRG_Vector3 camera = m_pSceneWorld->CameraPosition();
  const CBRG_Vector3 own = m_World.ownTransform.GetRow(3);
  const float dx = camera.x - own.x, dy = camera.y - own.y, dz = camera.z - own.z;
  if (!start && dx * dx + dy * dy + dz * dz < kNearCameraSquared) rate *= 2.0f;
  if (start || !m_FollowCamera.turning) {
    m_FollowCamera.rate = rate;
    m_FollowCamera.turning = true;
    if (!start) {
      m_FollowCamera.startTick = now;
      return;
    }
  } else if (rate * m_FollowCamera.rate <= 0.0f || std::fabs(rate) > std::fabs(m_FollowCamera.rate)) {
    // The character turned on (a drag, a key, facing a target) since the turn began, past the
    // yaw or further away: the turn keeps up with the difference as it is now.
    m_FollowCamera.rate = rate;
  }
  // A quarter to three quarters of a turn apart on either side turns half as fast again.
  const bool side = apart > kPi * 0.25f && apart < kPi * 1.75f && !(apart >= kPi * 0.75f && apart <= kPi * 1.25f);
  const float step = (side ? 1.5f : 1.0f) * static_cast<float>(now - m_FollowCamera.startTick) * m_FollowCamera.rate * 0.001f;
  const bool behind = apart >= kPi * 0.75f && apart <= kPi * 1.25f;
  if (behind || !(std::fabs(step) < std::fabs(d)) || !std::isfinite(step)) {
    m_pSceneWorld->SetCameraYaw(heading);
    m_FollowCamera.turning = false;
    return;
  }
  m_pSceneWorld->SetCameraYaw(yaw + step);
  m_FollowCamera.startTick = now;
}

void CHXO_Game::UpdateOwnHeading() {
  if (!m_bInWorld) return;
  m_fOwnHeading = Wrap(m_World.facing + kPi * 0.5f);
  // A scripted camera motion turns the camera itself.
  if (m_Items.camera.active) return;
  // While a button is held or a drag runs the mouse turns the camera; the follow starts afresh
  // from where the drag left it once the button is up.
  if (m_bLeftDown || m_bRightDown || m_bDragging) {
    m_FollowCamera.turning = false;
    return;
  }
  UpdateCameraFollow(0);
}

void CHXO_Game::UpdateCameraKeys(float seconds) {
  if (!m_bInWorld || !std::isfinite(seconds) || seconds <= 0.0f) return;
  if (!m_Control.mouseLook || m_Control.viewMode == 1 || m_bLeftDown || m_bRightDown || m_bDragging) return;
  const float turn = m_Data.GetCameraTurnFactor() * seconds;
  switch (m_nScreenEdge) {
    case 1: m_pSceneWorld->AddCameraYaw(turn * kPi * 0.5f); break;
    case 3: m_pSceneWorld->AddCameraYaw(-turn * kPi * 0.5f); break;
    case 2: m_pSceneWorld->SetCameraPitch(std::max(m_pSceneWorld->CameraPitch() - turn * kPi / 6.0f, -0.25f)); break;
    case 4: m_pSceneWorld->SetCameraPitch(std::min(m_pSceneWorld->CameraPitch() + turn * kPi / 6.0f, 0.5f)); break;
    default: break;
  }
}

void CHXO_Game::ApplyOwnMoveSpeeds() {
  const float speeds[4] = {m_World.walkSpeed, m_World.walkBackSpeed, m_World.runSpeed, m_World.runBackSpeed};
  m_pSceneWorld->SetOwnMoveSpeeds(speeds);
}
