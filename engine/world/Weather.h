// Rain and snow around the camera: a fixed table of 700 falling quads, ground splashes, ripples
// where the rain lands on water, the sky darkening while it rains, lightning with thunder in
// heavy rain and the looping rain or snow sound. Textures and sound ids come from [Weather] of
// "Weather.ini". Main thread only; nothing is allocated per frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/List.h"
#include "foundation/Vector3.h"
#include "engine/world/BatchCache.h"
#include "engine/world/Sky.h"
#include "platform/sys/Sys.h"
#include "renderer/QuadBatch.h"

class CBRG_UserShader;
class IBRG_WorldHost;
struct SoundInstance;
struct TextureRecord;

struct WeatherParticle {
  float position[3] = {};
  float fallSpeed = 0.0f;  // units per second, negative
  int32_t state = 0;       // 0 inactive, else the current fall (rain from 1, snow from 3) up to 4
  float size = 0.0f;       // half the quad's edge
  float remaining = 0.0f;  // distance still to fall
  float fullFall = 0.0f;   // start height to the surface below, measured at spawn
  uint16_t frame = 0;      // quarter of the 2 x 2 atlas
  uint16_t splashKind = 0; // 0 none (an object), 1 ground, 2 water
};

struct WeatherSplash : CBRG_ListNode {
  float position[3] = {};
  float start = 0.0f;
};

class CBRG_Weather {
 public:
  static constexpr int32_t kMaxIntensity = 700;
  static constexpr int32_t kSplashes = 500;
  static constexpr int32_t kBatchQuads = 800;
  enum SplashKind : uint16_t { kNoSplash = 0, kGroundSplash = 1, kWaterSplash = 2 };

  CBRG_Weather();
  ~CBRG_Weather();
  CBRG_Weather(const CBRG_Weather&) = delete;
  CBRG_Weather& operator=(const CBRG_Weather&) = delete;

  // The folder holding "Weather.ini" (empty: the working folder).
  void SetWorkFolder(const char* folder) { m_WorkFolder = folder != nullptr ? folder : ""; }
  // Sounds and batches from [Weather], the "flash.ush" shader, the flash quads. E_FAIL at the
  // first named texture that cannot be loaded or without "flash.ush" (what was loaded stays).
  platform::HRESULT Init(IBRG_WorldHost* host);
  // Rain or snow with `intensity` particles (at most 700); the same kind while it runs only
  // changes the intensity. Nothing starts without the kind's batch (rain: also the splash
  // batch). Immediate skips the sound's fade-in and (rain) darkens the sky at once. 0.
  int32_t StartRain(int32_t intensity, int32_t immediate);
  int32_t StartSnow(int32_t intensity, int32_t immediate);
  // The running sound fades out over 2 s; no new particles fall, the rest land and end.
  void StopPrecipitation();
  // The new intensity (at most 700), or 0 and nothing changed while idle.
  int32_t SetIntensity(int32_t intensity);
  // Fade factor of the precipitation sounds (rain: also the thunder).
  void SetSoundFade(float fade);
  // Once per frame before the scene is culled, while precipitation runs.
  void Update(const CBRG_Vector3& camera, float time);
  // Submits the particle and splash batches.
  void Render();
  // Back to idle: sounds stopped, tables and batches emptied.
  void Reset();
  // Gives back the flash shader and the three sounds.
  void Release();

  // The batch cache: a shared batch of the texture's file-name part and shader (case-blind),
  // or a new one; null when it cannot be made.
  CBRG_BillboardBatch* CreateBatch(CBRG_Renderer* renderer, const char* texture, const char* shader, int32_t unique,
                                   int32_t quads);
  CBRG_BillboardBatch* FindBatch(const char* texture, const char* shader) const;
  void ClearBatches();

  bool IsPrecipitating() const { return m_pCurrent != nullptr; }
  bool IsRaining() const { return m_pCurrent != nullptr && m_pCurrent == m_pRainBatch; }
  bool IsSnowing() const { return m_pCurrent != nullptr && m_pCurrent == m_pSnowBatch; }
  int32_t Intensity() const { return m_Intensity; }
  int32_t ActiveCount() const { return m_Active; }
  int32_t Stopping() const { return m_Stopping; }
  float Brightness() const { return m_Brightness; }
  float SoundFade() const { return m_SoundFade; }
  float BoltStart() const { return m_BoltStart; }
  const CBRG_Vector3& BoltPosition() const { return m_BoltPosition; }
  const WeatherParticle& Particle(int32_t i) const { return m_Particles[i]; }
  uint32_t LiveSplashes() const { return m_LiveSplashes.Count(); }
  uint32_t FreeSplashes() const { return m_FreeSplashes.Count(); }
  CBRG_BillboardBatch* RainBatch() const { return m_pRainBatch; }
  CBRG_BillboardBatch* SnowBatch() const { return m_pSnowBatch; }
  CBRG_BillboardBatch* SplashBatch() const { return m_pSplashBatch; }
  CBRG_BillboardBatch* CurrentBatch() const { return m_pCurrent; }
  CBRG_BillboardBatch* ActiveSplashBatch() const { return m_pActiveSplash; }
  uint32_t BatchCount() const { return m_Batches.Count(); }
  SoundInstance* RainSound() const { return m_pRainSound; }
  SoundInstance* SnowSound() const { return m_pSnowSound; }
  SoundInstance* ThunderSound() const { return m_pThunderSound; }
  const CBRG_UserShader* FlashShader() const { return m_pFlashShader; }
  const SkyVertex* FlashQuad(int i) const { return m_FlashQuads[i]; }

 private:
  int32_t Start(CBRG_BillboardBatch* batch, int32_t intensity, int32_t immediate);
  void ClearParticles();
  void Spawn(WeatherParticle& p, const CBRG_Matrix& cameraWorld, bool rain, uint32_t skyDetail);
  void Lightning(const CBRG_Vector3& centre, float time);
  void DrawSplashes(float time);
  void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));

  CBRG_BillboardBatchCache m_Batches;
  CBRG_List m_LiveSplashes;
  CBRG_List m_FreeSplashes;
  std::unique_ptr<WeatherSplash[]> m_pSplashes;
  CBRG_BillboardBatch* m_pSplashBatch = nullptr;
  CBRG_BillboardBatch* m_pSnowBatch = nullptr;
  CBRG_BillboardBatch* m_pRainBatch = nullptr;
  CBRG_BillboardBatch* m_pCurrent = nullptr;
  CBRG_BillboardBatch* m_pActiveSplash = nullptr;
  CBRG_UserShader* m_pFlashShader = nullptr;
  TextureRecord* m_pFlashTexture = nullptr;  // always null
  SoundInstance* m_pRainSound = nullptr;
  SoundInstance* m_pSnowSound = nullptr;
  SoundInstance* m_pThunderSound = nullptr;
  IBRG_WorldHost* m_pHost = nullptr;
  CBRG_Renderer* m_pRenderer = nullptr;
  std::string m_WorkFolder;
  SkyVertex m_FlashQuads[3][4];
  CBRG_Vector3 m_BoltPosition{0.0f, 0.0f, 0.0f};
  float m_BoltStart = 0.0f;  // 0 waiting for the bolt, > 0 its start, -1 done
  std::unique_ptr<WeatherParticle[]> m_Particles;
  int32_t m_Intensity = 0;
  int32_t m_Active = 0;
  int32_t m_Stopping = 0;
  float m_Brightness = 1.0f;
  float m_LastStopStep = 0.0f;
  float m_SoundFade = 1.0f;
  CBRG_Vector3 m_Camera{0.0f, 0.0f, 0.0f};
};
