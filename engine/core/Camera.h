// The engine's third-person camera: placed behind and above the followed entity each frame,
// kept clear of ceilings and walls by ray casts against the scene's collision (a wall too close
// behind swings it up over the entity, looking down, or sideways along the wall), smoothed, and
// optionally shaken. Main thread only.
#pragma once

#include <cstdint>

#include "foundation/Collision.h"
#include "foundation/Matrix.h"
#include "foundation/Quaternion.h"

class CBRG_Camera {
 public:
  enum : uint32_t {
    kFollow = 0x1,       // own pitch and yaw instead of the entity's rotation
    kModeChanged = 0x2,  // follow just switched; the next update does not smooth
    kShake = 0x4,
  };

  CBRG_Camera();

  // Pitch is clamped to [-1.2, 1.2]; yaw is kept in (-2pi, 2pi) by a floating remainder.
  void SetPitch(float pitch);
  void AddPitch(float delta);
  void SetYaw(float yaw);
  void AddYaw(float delta);
  // Switching on takes the yaw from the target's heading; either switch zeroes the pitch and
  // suppresses smoothing for one update.
  void SetFollow(int on);
  // Places the camera at M directly.
  void SetViewMatrix(const CBRG_Matrix& m);
  void Shake(int32_t amplitude, float startTime, float duration);
  void StopShake();
  // Ends the shake once `time` leaves [start, start + duration].
  void UpdateShake(float time);
  // One frame: target is the followed entity's world matrix, dt the frame time in seconds.
  void Update(const CBRG_Matrix& target, float dt, int smooth);

  // Fields the engine and the game read and write directly.
  float m_distance = 200.0f;         // wanted distance from the pivot
  float m_currentDistance = 200.0f;  // the camera's distance from the pivot after the last update
  float m_height = 96.0f;            // pivot height above the followed position
  CBRG_Quaternion m_orientation;
  CBRG_Matrix m_world;   // rows 0..2 right, up, forward; row 3 position
  CBRG_Matrix m_view;    // inverse of m_world
  CBRG_Matrix m_target;  // last matrix passed to Update
  float m_pitch = 0.0f;
  float m_yaw = 0.0f;
  float m_tilt = 0.0f;        // smoothed pitch offset, in either mode
  float m_tiltTarget = 0.0f;  // written by the game, within [-0.5, 0.25]
  float m_shakeStart = 0.0f;
  float m_shakeDuration = 0.0f;
  int32_t m_shakeAmplitude = 0;  // width of the random offset range, world units
  float m_speed = 1.0f;          // smoothing speed factor
  uint32_t m_flags = 0;
  CBRG_Collision* m_pCollision = nullptr;  // the loaded scene's collision, or null

 private:
  // Distance of the first hit along the ray, or a negative value for none.
  float CastRay(const CBRG_Vector3& origin, const CBRG_Vector3& dir, float range) const;
  CBRG_Vector3 RaisePivot(const CBRG_Vector3& position) const;
  float NearestObstacle(const CBRG_Vector3& pivot, const CBRG_Matrix& orientation, float* centre) const;
  // The level back and right of the view about the pivot and the wanted boom's elevation.
  struct BoomFrame {
    CBRG_Vector3 pivot, back, right;
    float elevation = 0.0f;
    CBRG_Vector3 Way(float azimuth, float elevation) const;
  };
  struct BoomPlace {
    float azimuth, elevation, length;
  };
  float ClearLength(const CBRG_Vector3& pivot, const CBRG_Vector3& way, float length) const;
  BoomPlace RiseAt(const BoomFrame& frame, float azimuth, float steepest, float boom) const;
  void SwingOver(const CBRG_Vector3& pivot, float boom, CBRG_Matrix* orientation, CBRG_Vector3* position);
  void ApplyShake(CBRG_Matrix* orientation);
};
