// The sky around the camera: dome of coloured rings, star box, fog skirt, sun and moon with
// their flares, lightning flashes. The fixed geometry, the fog skirt, the star fade and the
// flash pulses are here; loading the sky's model, textures and shaders and drawing them come
// with the sky's drawing (Load refuses until then, so nothing is drawn).
#pragma once

#include <cstdint>

#include "engine/core/Vector3.h"
#include "platform/sys/Sys.h"

struct SceneSkyDesc;

// 44-byte sky vertex: position, normal, ARGB colour, two coordinate pairs.
struct SkyVertex {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float nx = 0.0f, ny = 1.0f, nz = 0.0f;
  uint32_t colour = 0xFFFFFFFFu;
  float u0 = 0.0f, v0 = 0.0f, u1 = 0.0f, v1 = 0.0f;
};

struct SkyFlash {
  int32_t state = 0;  // 0 idle, 1 rising, 2 falling
  CBRG_Vector3 position{};
  float brightness = 0.0f;
  float lastTime = 0.0f;
  int32_t pulse = 0;
};

class CBRG_Sky {
 public:
  static constexpr int kDomeVertices = 33;
  static constexpr int kDomeIndices = 168;
  static constexpr int kStarVertices = 20;
  static constexpr int kSkirtVertices = 25;
  static constexpr int kSkirtIndices = 120;
  static constexpr int kFlashSlots = 3;

  CBRG_Sky();
  ~CBRG_Sky() { Release(); }
  CBRG_Sky(const CBRG_Sky&) = delete;
  CBRG_Sky& operator=(const CBRG_Sky&) = delete;

  // Loading the model, textures and shaders belongs to the sky's drawing: E_NOTIMPL, the sky
  // stays unloaded.
  platform::HRESULT Load(const SceneSkyDesc& desc);
  // Clears the flash slots; loaded := 0.
  void Release();
  // The [sky] texture names of an INI file: "ring", "sunflare", "moonflare", "flash", each
  // "NONE" when absent, cut to 255 characters.
  static void ReadSkySection(const char* iniPath, char names[4][256]);
  // Rebuilds the fog skirt for max(distance, 10000).
  void SetViewDistance(float distance);
  float ViewDistance() const { return m_ViewDistance; }
  void StartFlash(int slot, const CBRG_Vector3& position, float time);
  // One step of the three flash slots at engine time `time`.
  void UpdateFlashes(float time);
  // 1 from 21:00 to 04:30, 0 from 06:30 to 19:00, linear between.
  static float StarVisibility(float secondsOfDay);

  const SkyVertex* Dome() const { return m_Dome; }
  const uint16_t* DomeIndices() const { return m_DomeIndices; }
  const SkyVertex* Stars() const { return m_Stars; }
  const SkyVertex* Skirt() const { return m_Skirt; }
  const uint16_t* SkirtIndices() const { return m_SkirtIndices; }
  const SkyFlash& Flash(int slot) const { return m_Flashes[slot]; }
  int32_t Loaded() const { return m_Loaded; }

  uint32_t m_Lod = 0;    // sky detail 0 to 2 (2 lowest); the engine's sky level of detail
  uint32_t m_Phase = 2;  // 0 to 14, written by the day clock
  float m_WeatherLight = 1.0f;

 private:
  void BuildDome();
  void BuildStars(float tiling);

  SkyVertex m_Dome[kDomeVertices];
  uint16_t m_DomeIndices[kDomeIndices] = {};
  SkyVertex m_Stars[kStarVertices];
  SkyVertex m_Skirt[kSkirtVertices];
  uint16_t m_SkirtIndices[kSkirtIndices] = {};
  SkyFlash m_Flashes[kFlashSlots];
  float m_ViewDistance = 0.0f;
  int32_t m_Loaded = 0;
};
