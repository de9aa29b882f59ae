// What scene entry needs of the engine beyond loading the scene file: removing the scene, the
// own (player-controlled) character's model, its place and the camera.
// The production adapter works on the engine's character manager and camera; tests record.
#pragma once

#include <cstdint>

#include "foundation/Matrix.h"

class CBRG_Engine;
class CBRG_CharBase;
class CBRG_CharHandle;
struct CBRG_VFXInstance;

class IHXO_SceneWorld {
 public:
  virtual ~IHXO_SceneWorld() = default;
  virtual void RemoveScene() = 0;
  // Removes the own character's model when one exists (a handle the scene load already
  // released is only forgotten).
  virtual void DeleteOwnCharacter() = 0;
  // Creates the own character of the model at the identity transform; false when not created.
  virtual bool CreateOwnCharacter(uint32_t model) = 0;
  virtual bool HasOwnCharacter() const = 0;
  virtual void PlaceOwnCharacter(const CBRG_Matrix& transform) = 0;
  virtual void SetCameraTurnSpeed(float factor) = 0;
  // Places the camera behind the transform at once.
  virtual void SetCameraView(const CBRG_Matrix& transform) = 0;
  virtual void SetCameraFollow(int32_t on) = 0;
  virtual void SetViewDistance(float distance) = 0;
  virtual void SetGamma(float gamma) = 0;
  // The height of the ground under (x, z) nearest below y (or, inside a slope, above it);
  // false when the scene has no ground there.
  virtual bool GroundHeight(float x, float y, float z, float* ground) = 0;
  // The music of the scene's music area holding the point; 0 outside every one.
  virtual uint32_t MusicAreaAt(const CBRG_Vector3& point) = 0;
  // The camera's distance in effect, the wanted distance, its yaw, its tilt and the tilt's target.
  virtual float CameraDistance() const = 0;
  virtual void SetCameraDistance(float distance) = 0;
  virtual void AddCameraYaw(float radians) = 0;
  virtual float CameraTilt() const = 0;
  virtual float CameraPitchTarget() const = 0;
  virtual void SetCameraPitchTarget(float pitch) = 0;
  // The own character's alpha (1 opaque).
  virtual float OwnAlpha() const = 0;
  virtual void SetOwnAlpha(float alpha) = 0;
  // The own model's action: played at the engine's time; -1 without a model.
  virtual void PlayOwnAction(uint32_t action) = 0;
  virtual int32_t OwnCurrentAction() const = 0;
  // Whether the own model is busy: acting (an action of 21 and above, which plays out, has not
  // ended) or in the air (jumping or falling). False without a model.
  virtual bool OwnBusy() const = 0;
  // Whether the own model cross-fades two clips (its controller takes no input until the fade
  // ends). False without a model.
  virtual bool OwnCrossFading() const = 0;
  // The marker of a clicked destination: the effect placed at the point (an old one is given
  // back first). A marker asked for counts as shown even when the effect could not be made,
  // so a missing effect is not asked for again every frame.
  virtual void ShowMarkerEffect(uint32_t effect, const CBRG_Vector3& point) = 0;
  virtual void RemoveMarkerEffect() = 0;
  virtual bool HasMarkerEffect() const = 0;
  // The own model's motion-blur trail and its animation playback rate (1 normal).
  virtual void SetOwnTrail(int32_t on) = 0;
  // The own model left out of the scene's drawing (a scripted camera hides it) or drawn again.
  virtual void SetOwnHidden(int32_t hidden) = 0;
  virtual void SetOwnAnimationRate(float rate) = 0;
  // One frame of the own character's controller: the movement flags (0x01 move, 0x02 with it
  // backward, 0x04 run, 0x08 and 0x10 turn left and right, 0x20 jump) pick its action, turn it
  // and move it by its speeds with the scene's collision over the frame; the handle takes the
  // place. Writes the transform that results; false without an own character.
  virtual bool MoveOwnCharacter(uint32_t flags, float seconds, CBRG_Matrix* transform) = 0;
  // Speeds along the facing, units a second, for the own character's walk, walk back, run and
  // run back in every mode but the last two (the death and rest poses) of the model it has now
  // (a model made later moves as its files say until it is given them).
  virtual void SetOwnMoveSpeeds(const float speeds[4]) = 0;
  // The camera behind the transform, eased over the frame's seconds.
  virtual void UpdateCamera(const CBRG_Matrix& transform, float seconds) = 0;
  // The follow mode's own yaw and pitch, the wanted distance, whether it follows, and where the
  // camera stands.
  virtual float CameraYaw() const = 0;
  virtual void SetCameraYaw(float yaw) = 0;
  virtual float CameraPitch() const = 0;
  virtual void SetCameraPitch(float pitch) = 0;
  virtual float CameraWantedDistance() const = 0;
  virtual bool CameraFollowing() const = 0;
  virtual CBRG_Vector3 CameraPosition() const = 0;
};

class CHXO_SceneWorldAdapter final : public IHXO_SceneWorld {
 public:
  explicit CHXO_SceneWorldAdapter(CBRG_Engine& engine) : m_Engine(engine) {}
  void RemoveScene() override;
  void DeleteOwnCharacter() override;
  bool CreateOwnCharacter(uint32_t model) override;
  bool HasOwnCharacter() const override { return m_pOwn != nullptr; }
  void PlaceOwnCharacter(const CBRG_Matrix& transform) override;
  void SetCameraTurnSpeed(float factor) override;
  void SetCameraView(const CBRG_Matrix& transform) override;
  void SetCameraFollow(int32_t on) override;
  void SetViewDistance(float distance) override;
  void SetGamma(float gamma) override;
  bool GroundHeight(float x, float y, float z, float* ground) override;
  // Scene boxes of the music category hold the area's music as their value.
  static constexpr uint32_t kMusicAreaCategory = 0x20;
  uint32_t MusicAreaAt(const CBRG_Vector3& point) override;
  float CameraDistance() const override;
  void SetCameraDistance(float distance) override;
  void AddCameraYaw(float radians) override;
  float CameraTilt() const override;
  float CameraPitchTarget() const override;
  void SetCameraPitchTarget(float pitch) override;
  float OwnAlpha() const override;
  void SetOwnAlpha(float alpha) override;
  void PlayOwnAction(uint32_t action) override;
  int32_t OwnCurrentAction() const override;
  bool OwnBusy() const override;
  bool OwnCrossFading() const override;
  void ShowMarkerEffect(uint32_t effect, const CBRG_Vector3& point) override;
  void RemoveMarkerEffect() override;
  bool HasMarkerEffect() const override { return m_bMarkerShown; }
  void SetOwnTrail(int32_t on) override;
  void SetOwnHidden(int32_t hidden) override;
  void SetOwnAnimationRate(float rate) override;
  bool MoveOwnCharacter(uint32_t flags, float seconds, CBRG_Matrix* transform) override;
  void SetOwnMoveSpeeds(const float speeds[4]) override;
  void UpdateCamera(const CBRG_Matrix& transform, float seconds) override;
  float CameraYaw() const override;
  void SetCameraYaw(float yaw) override;
  float CameraPitch() const override;
  void SetCameraPitch(float pitch) override;
  float CameraWantedDistance() const override;
  bool CameraFollowing() const override;
  CBRG_Vector3 CameraPosition() const override;
  CBRG_CharHandle* OwnHandle() const { return m_pOwn; }
  // Walk, walk back, run and run back (actions 3 to 6) of every mode but the last two move the
  // model along its facing at the speeds, through the first clip each plays.
  static void SetMoveSpeeds(CBRG_CharBase& model, const float speeds[4]);

 private:
  // The own character's model while its handle lives, else null.
  CBRG_CharBase* OwnModel() const;
  CBRG_Engine& m_Engine;
  CBRG_CharHandle* m_pOwn = nullptr;
  CBRG_VFXInstance* m_pMarker = nullptr;
  bool m_bMarkerShown = false;
};
