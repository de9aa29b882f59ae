/*
 * Carries out the world code's requests on the engine's scene, camera, effects and own character.
 * The adapter keeps plain pointers to the own character's handle and to one marker effect. A scene
 * load can delete the handle behind its back, so the handle is checked for being live before it is
 * used, mainly through OwnModel. CreateOwnCharacter must succeed before the own character's
 * methods have an effect; until then they do nothing or return a neutral value. MoveOwnCharacter
 * hands back a transform in the form UpdateCamera takes.
 */
#include "client/world/SceneWorld.h"

#include <algorithm>
#include <cmath>

#include "client/world/CharacterModels.h"
#include "engine/Engine.h"
#include "foundation/Collision.h"
#include "engine/model/CharHandle.h"
#include "engine/world/Scene.h"

// The marker effect is released while its scene still stands. The own handle is not touched here;
// the live checks deal with it afterwards.
void CHXO_SceneWorldAdapter::RemoveScene() {
  RemoveMarkerEffect();
  m_Engine.RemoveScene();
}

void CHXO_SceneWorldAdapter::DeleteOwnCharacter() {
  if (m_pOwn == nullptr) return;
  CBRG_Character& characters = m_Engine.Characters();
  // A scene load deletes every live handle, the own one with them.
  if (characters.IsLive(m_pOwn)) {
    characters.DeleteHandle(m_pOwn);
  }
  // Cleared even when the handle was already gone, so no later call looks at the old pointer.
  m_pOwn = nullptr;
}

// Overwrites the stored handle without deleting it, so call DeleteOwnCharacter first if there is
// one. The character starts at the identity transform and still has to be placed.
bool CHXO_SceneWorldAdapter::CreateOwnCharacter(uint32_t model) {
  CBRG_Matrix identity;
  identity.SetIdentity();
  m_pOwn = m_Engine.Characters().LoadMPC(model, identity, 1);
  return m_pOwn != nullptr;
}

void CHXO_SceneWorldAdapter::PlaceOwnCharacter(const CBRG_Matrix& transform) {
  if (m_pOwn == nullptr || !m_Engine.Characters().IsLive(m_pOwn)) return;
  m_Engine.Characters().SetHandleTransform(m_pOwn, transform);
}

void CHXO_SceneWorldAdapter::SetCameraTurnSpeed(float factor) { m_Engine.Camera().m_speed = factor; }

void CHXO_SceneWorldAdapter::SetCameraView(const CBRG_Matrix& transform) {
  // The same update as in UpdateCamera, but with no time passed and 0 as the last argument.
  m_Engine.Camera().Update(transform, 0.0f, 0);
}

void CHXO_SceneWorldAdapter::SetCameraFollow(int32_t on) { m_Engine.ToggleCameraFollow(on); }
void CHXO_SceneWorldAdapter::SetViewDistance(float distance) { m_Engine.SetViewDistance(distance); }
void CHXO_SceneWorldAdapter::SetGamma(float gamma) { m_Engine.SetGamma(gamma); }

uint32_t CHXO_SceneWorldAdapter::MusicAreaAt(const CBRG_Vector3& point) {
  CBRG_Scene* scene = m_Engine.CurrentScene();
  return scene ? scene->QueryPoint(point, kMusicAreaCategory) : 0;
}

// Read `ground` only after a true result, since a rejected first hit may already have been written
// to it.
bool CHXO_SceneWorldAdapter::GroundHeight(float x, float y, float z, float* ground) {
  CBRG_Collision* collision = m_Engine.SceneCollision();
  if (collision == nullptr || ground == nullptr) return false;
  const CBRG_Vector3 down{0.0f, -1.0f, 0.0f};
  // Near the feet first, in fine steps; else from high above in coarse steps, then fine again
  // around that hit. A terrain miss answers -1, a collision mesh the full length.
  const auto cast = [&](float top, float length, int coarse, float* hit) {
    int box = 0;
    const float d = collision->RayCast(CBRG_Vector3{x, top, z}, down, length, &box, coarse, 0);
    // Accepts hits from 0 up to but not including the full length, which rules out both miss
    // answers and a NaN.
    if (!(d >= 0.0f && d < length)) return false;
    *hit = top - d;
    return true;
  };
  constexpr float kAbove = 120.0f, kNear = 480.0f, kHigh = 8000.0f, kFar = 16000.0f, kRefine = 30.0f;
  // A hit at the first step means the start lay under the ground already.
  if (cast(y + kAbove, kNear, 0, ground) && *ground < y + kAbove - 2.5f) return true;
  float rough = 0.0f;
  if (!cast(y + kHigh, kFar, 1, &rough)) return false;
  // Casts from 30 above the rough hit to 30 below it. If the fine cast finds nothing there, the
  // coarse height is the answer.
  if (cast(rough + kRefine, 2.0f * kRefine, 0, ground)) return true;
  *ground = rough;
  return true;
}

// The distance the camera has now. SetCameraDistance writes another value, the wanted distance,
// which CameraWantedDistance reads back.
float CHXO_SceneWorldAdapter::CameraDistance() const { return m_Engine.Camera().m_currentDistance; }
void CHXO_SceneWorldAdapter::SetCameraDistance(float distance) { m_Engine.Camera().m_distance = distance; }
void CHXO_SceneWorldAdapter::AddCameraYaw(float radians) { m_Engine.Camera().m_yaw += radians; }
float CHXO_SceneWorldAdapter::CameraTilt() const { return m_Engine.Camera().m_tilt; }
float CHXO_SceneWorldAdapter::CameraPitchTarget() const { return m_Engine.Camera().m_tiltTarget; }
void CHXO_SceneWorldAdapter::SetCameraPitchTarget(float pitch) { m_Engine.Camera().m_tiltTarget = pitch; }

float CHXO_SceneWorldAdapter::OwnAlpha() const {
  CBRG_CharBase* own = OwnModel();
  // Without a model the answer is 1, fully opaque.
  if (own == nullptr) return 1.0f;
  return own->m_Alpha;
}

void CHXO_SceneWorldAdapter::SetOwnAlpha(float alpha) {
  CBRG_CharBase* own = OwnModel();
  if (own == nullptr) return;
  own->m_Alpha = alpha;
}

void CHXO_SceneWorldAdapter::PlayOwnAction(uint32_t action) {
  CBRG_CharBase* own = OwnModel();
  if (own == nullptr) return;
  // Larger numbers would turn negative in the cast below.
  if (action > 0x7FFFFFFF) return;
  own->PlayAction(static_cast<int32_t>(action), m_Engine.FrameTimer().m_GameTime, 0);
}

int32_t CHXO_SceneWorldAdapter::OwnCurrentAction() const {
  CBRG_CharBase* own = OwnModel();
  if (own == nullptr) return -1;
  return own->m_CurrentAction;
}

// Busy means an action from kFirstPlayedOutAction upwards, a jump or a fall. Without a model the
// character counts as not busy.
bool CHXO_SceneWorldAdapter::OwnBusy() const {
  const CBRG_CharBase* own = OwnModel();
  if (own == nullptr) return false;
  const bool acting = own->m_CurrentAction >= kFirstPlayedOutAction;
  const bool airborne = own->m_Jumping != 0 || own->m_Falling != 0;
  return acting || airborne;
}

bool CHXO_SceneWorldAdapter::OwnCrossFading() const {
  const CBRG_CharBase* own = OwnModel();
  return own != nullptr && own->m_Blending != 0;
}

void CHXO_SceneWorldAdapter::ShowMarkerEffect(uint32_t effect, const CBRG_Vector3& point) {
  // The old effect goes first, as there is one pointer for it and overwriting that would lose the
  // effect.
  RemoveMarkerEffect();
  // Records that a marker was asked for; it stays set even if the effect cannot be created.
  m_bMarkerShown = true;
  CBRG_Matrix at;
  at.SetIdentity();
  at.SetRow(3, point);
  m_pMarker = m_Engine.Effects().CreateById(effect, at, nullptr, m_Engine.FrameTimer().m_GameTime);
}

void CHXO_SceneWorldAdapter::RemoveMarkerEffect() {
  if (m_pMarker != nullptr) m_Engine.Effects().Release(m_pMarker);
  m_pMarker = nullptr;
  m_bMarkerShown = false;
}

void CHXO_SceneWorldAdapter::SetOwnTrail(int32_t on) {
  CBRG_CharBase* own = OwnModel();
  if (own == nullptr) return;
  own->SetMotionBlur(on);
}

void CHXO_SceneWorldAdapter::SetOwnAnimationRate(float rate) {
  CBRG_CharBase* own = OwnModel();
  if (own == nullptr) return;
  // A rate that is zero, negative or not finite falls back to normal speed, so the animation
  // cannot stop or run backwards.
  own->m_AnimTimer.m_PlaybackRate = std::isfinite(rate) && rate > 0.0f ? rate : 1.0f;
}

void CHXO_SceneWorldAdapter::SetOwnHidden(int32_t hidden) {
  // Called for its live check; the flag itself sits on the handle's node, not on the model.
  if (OwnModel() == nullptr) return;
  if (hidden)
    m_pOwn->m_Node.m_Flags |= kNodeHidden;
  else
    m_pOwn->m_Node.m_Flags &= ~kNodeHidden;
}

// Gives null when there is no handle or a scene load has deleted it; `m_pOwn` itself is not reset.
// Ask again for each use and do not keep the result.
CBRG_CharBase* CHXO_SceneWorldAdapter::OwnModel() const {
  if (m_pOwn == nullptr || !m_Engine.Characters().IsLive(m_pOwn)) return nullptr;
  return m_pOwn->m_pCharacter;
}

bool CHXO_SceneWorldAdapter::MoveOwnCharacter(uint32_t flags, float seconds, CBRG_Matrix* transform) {
  // The type test must come before the cast below, which is valid only for an MPC handle.
  if (OwnModel() == nullptr || m_pOwn->m_Type != kCharHandleMPC || transform == nullptr) return false;
  auto& own = static_cast<CBRG_MPCHandle*>(m_pOwn)->m_Character;
  // A step that is negative or not finite becomes 0.
  const float step = std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
  const float time = m_Engine.FrameTimer().m_GameTime;
  // The input is handled first and the movement applied next, against the scene's collision. Only
  // then is the resulting matrix copied to the handle and to the caller.
  own.HandleMoveInput(flags, time, step);
  own.ApplyMovement(m_Engine.SceneCollision(), time, step);
  m_Engine.Characters().SetHandleTransform(m_pOwn, own.m_Matrix);
  *transform = own.m_Matrix;
  return true;
}

void CHXO_SceneWorldAdapter::SetOwnMoveSpeeds(const float speeds[4]) {
  if (CBRG_CharBase* own = OwnModel()) SetMoveSpeeds(*own, speeds);
}

// Writes each speed as the z value of the first clip of a move action, with x and y 0: speeds[0]
// to speeds[3] go to actions 3 to 6. A clip shared by several actions keeps the last speed
// written.
void CHXO_SceneWorldAdapter::SetMoveSpeeds(CBRG_CharBase& model, const float speeds[4]) {
  constexpr int32_t kFirstMoveAction = 3;
  // The last two modes are left out. The smaller count keeps the index inside the table: a mode
  // count of 5 with 4 entries leaves modes 0 and 1, and a result below 1 skips the loop.
  const int32_t modes = std::min<int32_t>(model.m_ModeCount, static_cast<int32_t>(model.m_ActionTable.size())) - 2;
  for (int32_t m = 0; m < modes; ++m) {
    const CharMode& mode = model.m_ActionTable[static_cast<size_t>(m)];
    for (int32_t i = 0; i < 4; ++i) {
      const int32_t action = kFirstMoveAction + i;
      if (action >= mode.ActionCount()) break;
      const CharAction& a = mode.actions[static_cast<size_t>(action)];
      // Skips actions without a first clip, or whose clip number lies outside the clip table.
      if (a.count <= 0 || a.clips[0] < 0 || static_cast<size_t>(a.clips[0]) >= model.m_AnimInfo.size()) continue;
      model.m_AnimInfo[static_cast<size_t>(a.clips[0])] = CBRG_Vector3{0.0f, 0.0f, speeds[i]};
    }
  }
}

void CHXO_SceneWorldAdapter::UpdateCamera(const CBRG_Matrix& transform, float seconds) {
  m_Engine.Camera().Update(transform, std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f, 1);
}

float CHXO_SceneWorldAdapter::CameraYaw() const { return m_Engine.Camera().m_yaw; }
void CHXO_SceneWorldAdapter::SetCameraYaw(float yaw) {
  // A value that is not finite is ignored and the camera keeps its yaw; SetCameraPitch does the
  // same for the pitch.
  if (std::isfinite(yaw)) m_Engine.Camera().SetYaw(yaw);
}
float CHXO_SceneWorldAdapter::CameraPitch() const { return m_Engine.Camera().m_pitch; }
void CHXO_SceneWorldAdapter::SetCameraPitch(float pitch) {
  if (std::isfinite(pitch)) m_Engine.Camera().SetPitch(pitch);
}
float CHXO_SceneWorldAdapter::CameraWantedDistance() const { return m_Engine.Camera().m_distance; }
bool CHXO_SceneWorldAdapter::CameraFollowing() const { return (m_Engine.Camera().m_flags & CBRG_Camera::kFollow) != 0; }
// Row 3 of the camera's world matrix holds its position, as with the marker effect's matrix above.
CBRG_Vector3 CHXO_SceneWorldAdapter::CameraPosition() const { return m_Engine.Camera().m_world.GetRow(3); }
