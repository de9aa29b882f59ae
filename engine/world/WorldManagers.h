// The world services the engine owns whose work belongs to the world code: water, weather,
// shadows (ShadowManager.h), sky, fog, usage statistics, day tracks and level-of-detail models. Each has the
// operations the engine calls; values the engine and the console set are kept, and every
// operation that would load, build or draw something does nothing or returns E_NOTIMPL.
#pragma once

#include <cstdint>

#include "engine/core/Collision.h"
#include "engine/core/Vector3.h"
#include "engine/world/FogManager.h"
#include "engine/world/LODModelManager.h"
#include "engine/world/ShadowManager.h"
#include "engine/world/Sky.h"
#include "engine/world/TimeOfDayKeys.h"
#include "engine/world/UsageStats.h"
#include "platform/sys/Sys.h"

class CBRG_Engine;
class CBRG_FileSystem;
class CBRG_SceneObject;
struct WaterSurface;

class CBRG_WaterManager {
 public:
  enum ReflectionMode : int32_t { kOff = 0, kReflection = 1, kBump = 2 };
  virtual ~CBRG_WaterManager() = default;
  // A ripple where the point lies in a water surface. Interface only: no surfaces are held yet,
  // so none is made.
  virtual void AddRipple(const CBRG_Vector3& /*point*/, float /*size*/, float /*strength*/) {}
  // A placed model that is a water surface (model flag 0x10) becomes a surface with its own
  // water node in the scene. Interface only: no surface is kept yet.
  virtual void AddSurface(CBRG_SceneObject* /*object*/) {}
  // A surface's node was found visible this frame (the water draw reads and clears the mark).
  // Interface only.
  virtual void MarkVisible(WaterSurface* /*surface*/) {}
  // Interface only: E_NOTIMPL.
  platform::HRESULT Init() { return platform::E_NOTIMPL; }
  void Render() {}
  void RenderRipples() {}
  void SetReflectionMode(int32_t mode) { m_ReflectionMode = mode; }
  int32_t ReflectionMode() const { return m_ReflectionMode; }
  void ReleaseTargets() {}
  void RestoreTargets() {}
  void ClearWaters() {}
  void Release() {}

 private:
  int32_t m_ReflectionMode = kOff;
};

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
  bool IsPrecipitating() const { return m_Precipitating != 0; }

 private:
  int32_t m_Precipitating = 0;
};

