// Scene point lights and the per-scene selector that offers, weighs, chooses, fades, blinks
// and flickers them.
#pragma once

#include <cstdint>

#include "foundation/Matrix.h"
#include "foundation/Vector3.h"
#include "engine/world/SceneHelpers.h"

struct LightColour {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

// Light flags.
constexpr uint32_t kLightUseAttenuation = 0x1;
constexpr uint32_t kLightTimeWindow = 0x2;
constexpr uint32_t kLightAnimated = 0x4;
constexpr uint32_t kLightByChance = 0x8;
constexpr uint32_t kLightSmallBox = 0x10;
constexpr uint32_t kLightNeverOffered = 0x20;
constexpr uint32_t kLightLit = 0x200;

struct SceneLight {
  // The device light (point).
  uint32_t m_Type = 1;
  LightColour m_Diffuse, m_Specular, m_Ambient;
  CBRG_Vector3 m_Position{};
  CBRG_Vector3 m_Direction{};
  float m_Range = 0.0f;
  float m_Falloff = 0.0f;
  float m_Attenuation0 = 0.0f, m_Attenuation1 = 0.0f, m_Attenuation2 = 0.0f;
  float m_Theta = 0.0f, m_Phi = 0.0f;
  // Colours as loaded; the selector scales them into the device colours.
  LightColour m_BaseDiffuse, m_BaseSpecular, m_BaseAmbient;
  uint32_t m_Id = 0;
  uint32_t m_Placed = 0;  // 1: filed into the scene
  uint32_t m_Flags = 0;
  float m_WorkDistance = 0.0f;  // squared camera distance minus squared range
  int32_t m_Offered = 0;
  float m_WindowStart = 0.0f;  // seconds of the day
  float m_WindowEnd = 0.0f;
  float m_OnShare = 0.0f;     // file word at 172
  float m_Period = 0.0f;      // file word at 168, seconds
  float m_LastSwitch = 0.0f;  // frame-timer seconds
  float m_Fade = 0.0f;
  float m_Weight = 0.0f;  // whole number
};

class CBRG_SceneLights {
 public:
  static constexpr float kRangeLimit = 20000.0f;

  CBRG_SceneLights();
  ~CBRG_SceneLights() = default;
  CBRG_SceneLights(const CBRG_SceneLights&) = delete;
  CBRG_SceneLights& operator=(const CBRG_SceneLights&) = delete;

  // Empties every list (scene unload).
  void Reset();
  // Keeps the camera, clears the offered marks and empties the offered and candidate lists.
  void BeginFrame(const CBRG_Matrix& camera);
  // Offers a light: ignored when already offered this frame or outside its time window.
  void AddCandidate(SceneLight* light, float timeOfDay);
  // Chooses at most `maxCount` lights with fades; writes them to `out` and returns how many.
  uint32_t SelectActive(SceneLight** out, uint32_t maxCount, float now, float dt);

  uint32_t OfferedCount() const { return m_Offered.m_Count; }
  uint32_t CandidateCount() const { return m_Candidates.m_Count; }
  uint32_t ActiveCount() const { return m_Active.m_Count; }
  SceneLight* Candidate(uint32_t i) const { return static_cast<SceneLight*>(m_Candidates.m_pItems[i]); }

 private:
  static void ApplyColours(SceneLight* light, float now);

  CBRG_GrowArray m_Offered;
  CBRG_GrowArray m_Candidates;
  CBRG_GrowArray m_Active;
  CBRG_GrowArray m_FadingOut;
  CBRG_GrowArray m_New;
  CBRG_GrowArray m_Chosen;
  CBRG_Matrix m_Camera;
  CBRG_Matrix m_View;
  CBRG_Vector3 m_CameraPosition{};
  float m_RangeLimit = kRangeLimit;
  float m_RangeLimitSq = kRangeLimit * kRangeLimit;
};
