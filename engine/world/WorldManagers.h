// The world services the engine owns whose work belongs to the world code: water
// (WaterManager.h), weather, shadows (ShadowManager.h), sky, fog, usage statistics, day tracks
// and level-of-detail models. Each has the operations the engine calls; values the engine and the console set are kept, and every
// operation that would load, build or draw something does nothing or returns E_NOTIMPL.
#pragma once

#include <cstdint>

#include "engine/core/Collision.h"
#include "engine/core/Vector3.h"
#include "engine/world/FogManager.h"
#include "engine/world/LODModelManager.h"
#include "engine/world/ShadowManager.h"
#include "engine/world/WaterManager.h"
#include "engine/world/Sky.h"
#include "engine/world/TimeOfDayKeys.h"
#include "engine/world/UsageStats.h"
#include "platform/sys/Sys.h"

class CBRG_Engine;
class CBRG_FileSystem;
class CBRG_SceneObject;

class CBRG_Weather {
 public:
  static constexpr int32_t kMaxIntensity = 700;
  // Interface only: E_NOTIMPL (the engine logs it and goes on).
  platform::HRESULT Init(CBRG_Engine* /*engine*/) { return platform::E_NOTIMPL; }
  void Update(const CBRG_Vector3& /*camera*/, float /*time*/) {}
  void Render() {}
  void Reset() {}
  void Release() {}
  // Interface only: no precipitation starts, so IsPrecipitating stays false.
  void StartRain(int32_t /*intensity*/, int32_t /*flags*/) {}
  void StartSnow(int32_t /*intensity*/, int32_t /*flags*/) {}
  void SetIntensity(int32_t /*intensity*/) {}
  void StopPrecipitation() {}
  // Interface only: the fade of the precipitation sounds (the portal scene sets it each frame).
  void SetSoundFade(float /*fade*/) {}
  bool IsPrecipitating() const { return m_Precipitating != 0; }

 private:
  int32_t m_Precipitating = 0;
};

