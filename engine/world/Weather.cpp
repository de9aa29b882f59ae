/*
 * Runs rain or snow around the camera from a fixed array of particles, with splashes, ripples,
 * lightning, sound and a darkening sky. Init loads what Weather.ini names, a start points
 * m_pCurrent at the rain or snow batch, and each Update then moves the particles and fills the
 * batches that Render submits. A null m_pCurrent means no weather. StopPrecipitation only raises
 * m_Stopping, and Update lets the fall run out and clears m_pCurrent itself, while Reset ends it
 * at once. m_Active counts the particles in use, so it has to change together with their state.
 */
#include "engine/world/Weather.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/Collision.h"
#include "foundation/Log.h"
#include "foundation/MathLib.h"
#include "foundation/Matrix.h"
#include "engine/world/WaterManager.h"
#include "engine/world/WorldHost.h"
#include "renderer/Renderer.h"

using platform::E_FAIL;
using platform::HRESULT;
using platform::S_OK;

namespace {

// Ground is searched from this far above a particle's start, so roofs and hills higher than the
// particle are found as well.
constexpr float kSpawnHeight = 10000.0f;
// Reaches 2500 below the particle's start, since the first 10000 lie above it.
constexpr float kRayLength = 12500.0f;
// Stands in for the ray length on a miss and gives a fall of 20500 - 10000 = 10500 before the
// random lowering.
constexpr float kNoHit = 20500.0f;
constexpr float kSplashLife = 0.5f;
// With fewer particles than this left, a stop in progress clears the rest.
constexpr int32_t kStopParticles = 30;

// (u, v) of the four corners of each quarter of the 2 x 2 atlas, in the batches' vertex order.
const float kFrames[4][8] = {
    {0.5f, 0.0f, 0.5f, 0.5f, 0.0f, 0.5f, 0.0f, 0.0f},
    {1.0f, 0.0f, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f},
    {0.5f, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f, 0.0f, 0.5f},
    {1.0f, 0.5f, 1.0f, 1.0f, 0.5f, 1.0f, 0.5f, 0.5f},
};

float TableSin(float angle) { return g_SinTable[SinTableIndex(angle)]; }

}  // namespace

// Both pools are allocated once at full size. The particle array has kMaxIntensity entries, which
// is why every intensity is clamped to that before it is used as a loop bound.
CBRG_Weather::CBRG_Weather()
    : m_pSplashes(std::make_unique<WeatherSplash[]>(kSplashes)),
      m_Particles(std::make_unique<WeatherParticle[]>(kMaxIntensity)) {
  m_LiveSplashes.SetOwns(false);
  m_FreeSplashes.SetOwns(false);
  for (int32_t i = 0; i < kSplashes; ++i) m_FreeSplashes.PushBack(&m_pSplashes[i]);
  for (auto& quad : m_FlashQuads) {
    for (SkyVertex& v : quad) v = SkyVertex{};
  }
}

// The lists only link splashes that the array owns, so clearing them deletes nothing.
CBRG_Weather::~CBRG_Weather() {
  Release();
  m_LiveSplashes.Clear();
  m_FreeSplashes.Clear();
  ClearBatches();
}

void CBRG_Weather::Print(const char* format, ...) {
  CBRG_Log* log = m_pHost != nullptr ? m_pHost->WorldLog() : nullptr;
  if (log == nullptr) return;
  va_list args;
  va_start(args, format);
  log->PrintV(format, args);
  va_end(args);
}

// Loads only what is still missing, so a second call keeps the sounds and batches already held. A
// sound with no id in the file is skipped and the weather stays silent, but a named texture that
// fails to load, or a missing flash shader, makes the call fail.
HRESULT CBRG_Weather::Init(IBRG_WorldHost* host) {
  m_pHost = host;
  m_pRenderer = host != nullptr ? host->WorldRenderer() : nullptr;
  const std::string path = (m_WorkFolder.empty() ? platform::GetWorkingDirectory() : m_WorkFolder) + "/Weather.ini";
  IBRG_WorldSound* sound = host != nullptr ? host->WorldSound() : nullptr;
  SoundInstance** sounds[3] = {&m_pSnowSound, &m_pRainSound, &m_pThunderSound};
  static const char* const kSoundKeys[3] = {"snowsound", "rainsound", "thundersound"};
  for (int i = 0; i < 3; ++i) {
    const uint32_t id = platform::GetPrivateProfileIntA("Weather", kSoundKeys[i], 0, path.c_str());
    if (id != 0 && sound != nullptr && *sounds[i] == nullptr) *sounds[i] = sound->LoadSound(id);
  }
  CBRG_BillboardBatch** batches[3] = {&m_pSplashBatch, &m_pSnowBatch, &m_pRainBatch};
  static const char* const kTextureKeys[3] = {"rainsplash", "snow", "rain"};
  static const char* const kShaders[3] = {"opaque.ush", "opaque.USH", "AlphaNoZ.USH"};
  for (int i = 0; i < 3; ++i) {
    char name[256];
    platform::GetPrivateProfileStringA("Weather", kTextureKeys[i], "NONE", name, sizeof(name), path.c_str());
    // NONE is also the default for a missing key. The batch then stays null, and Start refuses
    // that kind of weather.
    if (platform::StrCompareNoCase(name, "NONE") == 0 || *batches[i] != nullptr) continue;
    *batches[i] = CreateBatch(m_pRenderer, name, kShaders[i], 0, kBatchQuads);
    if (*batches[i] == nullptr) {
      Print("ERROR:: Weather texture %s (%s) failed to load\n", name, kTextureKeys[i]);
      return E_FAIL;
    }
  }
  if (m_pFlashShader == nullptr && m_pRenderer != nullptr) {
    m_pFlashShader = m_pRenderer->UserShaderCache().Acquire("flash.ush");
  }
  if (m_pFlashShader == nullptr) {
    Print("ERROR:: Weather shader flash.ush is missing\n");
    return E_FAIL;
  }
  static const float kCorners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
  for (auto& quad : m_FlashQuads) {
    for (int k = 0; k < 4; ++k) {
      quad[k] = SkyVertex{};
      quad[k].ny = 1.0f;
      quad[k].colour = 0xFFFFFFFFu;
      quad[k].u0 = kCorners[k][0];
      quad[k].v0 = kCorners[k][1];
    }
  }
  return S_OK;
}

CBRG_BillboardBatch* CBRG_Weather::CreateBatch(CBRG_Renderer* renderer, const char* texture, const char* shader,
                                               int32_t unique, int32_t quads) {
  if (renderer == nullptr) return nullptr;
  return m_Batches.FindOrCreate(renderer, texture, shader, unique != 0, quads);
}

CBRG_BillboardBatch* CBRG_Weather::FindBatch(const char* texture, const char* shader) const {
  return m_Batches.Find(texture, shader);
}

// The named pointers are borrowed from m_Batches, so they are set to null before the batches are
// freed. This also ends the running weather as far as Update and Render can tell.
void CBRG_Weather::ClearBatches() {
  m_pSplashBatch = m_pSnowBatch = m_pRainBatch = nullptr;
  m_pCurrent = m_pActiveSplash = nullptr;
  m_Batches.Free();
}

// A default particle has state 0, which marks a free slot, so the count goes back to 0 with it.
void CBRG_Weather::ClearParticles() {
  std::fill(m_Particles.get(), m_Particles.get() + kMaxIntensity, WeatherParticle{});
  m_Active = 0;
}

int32_t CBRG_Weather::StartRain(int32_t intensity, int32_t immediate) { return Start(m_pRainBatch, intensity, immediate); }

int32_t CBRG_Weather::StartSnow(int32_t intensity, int32_t immediate) { return Start(m_pSnowBatch, intensity, immediate); }

// Shared by rain and snow, which differ in batch, sounds and fade-in time. The result is 0 on
// every path, so it does not tell whether anything started.
int32_t CBRG_Weather::Start(CBRG_BillboardBatch* batch, int32_t intensity, int32_t immediate) {
  const bool rain = batch == m_pRainBatch;
  intensity = std::clamp(intensity, 0, kMaxIntensity);
  // The same kind while it runs: only the intensity. A start during a stop begins anew.
  if (batch != nullptr && m_pCurrent == batch && m_Stopping == 0) {
    m_Intensity = intensity;
    return 0;
  }
  // Reset before the batch test, so even a refused start puts the sound fade back to full and
  // re-arms the thunder.
  m_SoundFade = 1.0f;
  m_BoltStart = 0.0f;
  // Rain can't run without the splash batch; snow can.
  if (batch == nullptr || (rain && m_pSplashBatch == nullptr)) return 0;
  ClearParticles();
  m_Intensity = intensity;
  batch->m_WorldSpace = 1;
  m_Stopping = 0;
  m_pCurrent = batch;
  if (m_pSplashBatch != nullptr) m_pSplashBatch->Clear();
  m_pActiveSplash = m_pSplashBatch;
  // Splashes left from the last weather are dropped by rebuilding the free list, both lists being
  // emptied first so that no splash is linked twice.
  m_LiveSplashes.Clear();
  m_FreeSplashes.Clear();
  for (int32_t i = 0; i < kSplashes; ++i) m_FreeSplashes.PushBack(&m_pSplashes[i]);
  IBRG_WorldSound* sound = m_pHost != nullptr ? m_pHost->WorldSound() : nullptr;
  SoundInstance* own = rain ? m_pRainSound : m_pSnowSound;
  SoundInstance* other = rain ? m_pSnowSound : m_pRainSound;
  if (sound != nullptr) {
    if (platform::Succeeded(sound->CheckSound(other, 0))) sound->StopSound(other);
    if (platform::Succeeded(sound->CheckSound(own, 0))) {
      sound->ReplaySound(own, m_pHost->WorldTime(), CBRG_Vector3{0.0f, 0.0f, 0.0f}, 1);
      // A gradual start fades the sound in, slowly for rain because its drops wait for the sky to
      // darken.
      if (immediate == 0) sound->FadeInSound(own, 0.0f, rain ? 11.0f : 3.0f);
    }
  }
  // Jumps straight to the brightness Update would darken to, for example 1 - 400 * 0.00125 = 0.5,
  // so the rain begins without the wait.
  if (rain && immediate != 0) m_Brightness = 1.0f - static_cast<float>(m_Intensity) * 0.00125f;
  return 0;
}

// Only fades the sound and sets the counter. The particles keep falling until Update has wound
// them down, and a start of either kind in the meantime cancels the stop.
void CBRG_Weather::StopPrecipitation() {
  IBRG_WorldSound* sound = m_pHost != nullptr ? m_pHost->WorldSound() : nullptr;
  SoundInstance* own = m_pCurrent != nullptr && m_pCurrent == m_pRainBatch ? m_pRainSound : m_pSnowSound;
  if (sound != nullptr && platform::Succeeded(sound->CheckSound(own, 0))) sound->FadeOutSound(own, 0.0f, 2.0f);
  m_Stopping = 1;
}

// Returns the clamped value, or 0 when no weather runs and nothing was changed.
int32_t CBRG_Weather::SetIntensity(int32_t intensity) {
  if (m_pCurrent == nullptr) return 0;
  m_Intensity = std::clamp(intensity, 0, kMaxIntensity);
  return m_Intensity;
}

// The new value is stored only when the running weather has a sound. Lightning reads it later,
// because a replayed thunder needs the fade set again.
void CBRG_Weather::SetSoundFade(float fade) {
  if (m_pCurrent == nullptr || fade == m_SoundFade) return;
  IBRG_WorldSound* sound = m_pHost != nullptr ? m_pHost->WorldSound() : nullptr;
  if (IsRaining()) {
    if (m_pRainSound == nullptr) return;
    if (sound != nullptr) {
      sound->SetInstanceFade(m_pRainSound, fade);
      if (m_pThunderSound != nullptr) sound->SetInstanceFade(m_pThunderSound, fade);
    }
  } else {
    if (m_pSnowSound == nullptr) return;
    if (sound != nullptr) sound->SetInstanceFade(m_pSnowSound, fade);
  }
  m_SoundFade = fade;
}

// Starts flashes at random and lets thunder follow them. m_BoltStart holds the stage: 0 is waiting
// for a bright moment, a positive value is the time that moment came, and -1 means the thunder for
// this flash is done. It uses m_pHost unchecked, relying on the test in Update.
void CBRG_Weather::Lightning(const CBRG_Vector3& centre, float time) {
  CBRG_Sky* sky = m_pHost->WorldSky();
  if (sky == nullptr) return;
  const SkyFlash& flash = sky->Flash(0);
  // A new strike is possible only when no flash runs or the last one has reached its third pulse,
  // and then with a chance of 1 in 300 per call, within 3000 units of the centre on each axis.
  if (flash.state == 0 || flash.pulse >= 3) {
    if (platform::Rand15() % 300 != 0) return;
    const float x = centre.x + static_cast<float>(platform::Rand15() % 6000 - 3000);
    const float z = centre.z + static_cast<float>(platform::Rand15() % 6000 - 3000);
    const CBRG_Vector3 strike{x, 1110.0f, z};
    // No new strike begins during a stop, but a flash already running still gets its thunder.
    if (m_Stopping == 0) {
      sky->StartFlash(0, strike, time);
      m_BoltPosition = strike;
      m_BoltStart = 0.0f;
    }
    return;
  }
  if (flash.brightness > 0.5f && m_BoltStart == 0.0f && platform::Rand15() % 30 == 0) m_BoltStart = time;
  // The thunder comes a little after the light. The stage moves on even if the sound can't play or
  // is still playing, so one flash gives at most one attempt.
  if (m_BoltStart > 0.0f && time - m_BoltStart > 0.25f) {
    m_BoltStart = -1.0f;
    IBRG_WorldSound* sound = m_pHost->WorldSound();
    if (sound != nullptr && platform::Succeeded(sound->CheckSound(m_pThunderSound, 0)) && sound->IsSoundPlaying(m_pThunderSound) == 0) {
      sound->ReplaySound(m_pThunderSound, time, CBRG_Vector3{0.0f, 0.0f, 0.0f}, 0);
      sound->SetInstanceFade(m_pThunderSound, m_SoundFade);
    }
  }
}

// Picks a random point ahead of the camera and above it, and measures the drop to the ground or
// water once. The particle then falls by that stored length without further collision tests. When
// there is too little room it returns with the slot still free, and a later Update tries again.
void CBRG_Weather::Spawn(WeatherParticle& p, const CBRG_Matrix& cameraWorld, bool rain, uint32_t skyDetail) {
  const float lx = static_cast<float>(platform::Rand15() % 1000 - 500);
  const float lz = static_cast<float>(platform::Rand15() % 1000 + 100);
  CBRG_Vector3 point;
  TransformPoint(&point, cameraWorld, CBRG_Vector3{lx, 500.0f, lz});
  const CBRG_Vector3 origin{point.x, point.y + kSpawnHeight, point.z};
  float distance = -1.0f;
  int objectHit = 0;
  if (CBRG_Collision* collision = m_pHost->WorldCollision()) {
    distance = collision->RayCast(origin, CBRG_Vector3{0.0f, -1.0f, 0.0f}, kRayLength, &objectHit, 0, 0);
  }
  // A miss: the terrain answers a negative distance, a collision mesh the full length.
  if (!(distance >= 0.0f) || distance >= kRayLength) {
    distance = kNoHit;
    objectHit = 0;
  }
  // Drops that land on an object leave no splash; terrain and water each have their own kind.
  uint16_t kind = objectHit != 0 ? kNoSplash : kGroundSplash;
  // Rain over water lands on the water (looking down from the spawn origin).
  CBRG_WaterManager* water = m_pHost->WorldWater();
  float waterDistance = 0.0f;
  // Water counts only if it is nearer than the ground, so a pool under a roof stays dry. The test
  // covers the water manager's current surface, not all water.
  if (skyDetail < 2 && water != nullptr && water->RayTestWaterBelow(origin, kRayLength, &waterDistance) != 0 &&
      waterDistance < distance) {
    distance = waterDistance;
    kind = kWaterSplash;
  }
  // Needs at least 500 of free fall. The random lowering below takes at most 499, so the fall left
  // is never under 1. Ground 800 below the point gives 10800 - 10000 = 800, and lowering by 300
  // leaves 500.
  if (distance < kSpawnHeight + 500.0f) return;
  float fall = distance - kSpawnHeight;
  const float lower = static_cast<float>(platform::Rand15() % 500);
  point.y -= lower;
  fall -= lower;
  p.position[0] = point.x;
  p.position[1] = point.y;
  p.position[2] = point.z;
  p.splashKind = kind;
  p.frame = static_cast<uint16_t>(platform::Rand15() % 4);
  if (rain) {
    p.fallSpeed = -static_cast<float>(platform::Rand15() % 50 + 600);
    // The state counts falls as well as marking the slot as used. A particle is reused until it
    // lands in state 4, so rain starting at 1 can fall four times and snow starting at 3 twice,
    // all on one ray cast.
    p.state = 1;
    p.size = static_cast<float>(platform::Rand15() % 7 + 17);
  } else {
    p.fallSpeed = -static_cast<float>(platform::Rand15() % 90 + 90);
    p.state = 3;
    p.size = static_cast<float>(platform::Rand15() % 8) + 3.5f;
  }
  // fullFall keeps the whole length so that the next fall can start from the same height.
  p.remaining = p.fullFall = fall;
  ++m_Active;
}

// Runs one frame in a fixed order: the stop counter, the sky's brightness, lightning, the
// particles, the splashes, and last the end of a stop. The batches are rebuilt from nothing each
// time.
void CBRG_Weather::Update(const CBRG_Vector3& camera, float time) {
  if (m_pCurrent == nullptr || m_pHost == nullptr || m_pRenderer == nullptr) return;
  m_Camera = camera;
  const CBRG_Matrix& cameraWorld = m_pRenderer->ViewInverse();
  // Lightning is centred well ahead along the view direction, so that strikes tend to be in sight.
  const CBRG_Vector3 centre = camera + cameraWorld.GetRow(2) * 4300.0f;
  const bool rain = IsRaining();
  const float frameStep = m_pHost->WorldFrameStep();
  CBRG_Sky* sky = m_pHost->WorldSky();
  const uint32_t skyDetail = m_pHost->WorldSkyDetail();

  // Counts the stages of a stop, one step per 0.9 of time. From 4 on, particles that land are
  // freed and no longer start another fall.
  if (m_Stopping != 0 && time - m_LastStopStep > 0.9f) {
    m_LastStopStep = time;
    ++m_Stopping;
  }
  const float step = frameStep * 0.1f;
  auto lightSky = [&] {
    if (sky == nullptr) return;
    sky->m_WeatherLight = std::min(1.0f, m_Brightness + 0.5f);
    sky->m_WeatherActive = 1;
  };
  if (rain) {
    const float target = 1.0f - static_cast<float>(m_Intensity) * 0.00125f;
    m_Brightness += m_Stopping != 0 ? step : -step;
    // Rain at 400 has a target of 0.5, so the brightness moves between 0.5 and 0.9: down while it
    // rains, up again during a stop.
    m_Brightness = std::min(std::max(m_Brightness, target), 0.9f);
    if (m_Brightness > target + 0.2f) {
      lightSky();
      // The sky darkens first, then the rain begins.
      if (m_Stopping == 0 && m_Active == 0) return;
    }
  } else {
    m_Brightness = std::min(m_Brightness + step, 0.9f);
  }
  lightSky();

  m_pCurrent->Clear();
  if (rain && m_Intensity >= 500) Lightning(centre, time);

  // Limits the spawns tried per call, since each one casts a ray, so heavy weather builds up over
  // many frames. Tries that fail use up the quota too.
  int32_t quota = skyDetail >= 2 ? 5 : 2;
  for (int32_t i = m_Intensity - 1; i >= 0; --i) {
    WeatherParticle& p = m_Particles[i];
    if (p.state == 0) {
      if (m_Stopping == 0 && quota > 0) {
        --quota;
        Spawn(p, cameraWorld, rain, skyDetail);
      }
      continue;
    }
    bool nextFall = false;
    // A particle far below the camera is out of use: it starts its next fall, or is freed after
    // the last, without a splash.
    if (camera.y - 500.0f > p.position[1]) {
      if (p.state >= 4) {
        p = WeatherParticle{};
        --m_Active;
        continue;
      }
      nextFall = true;
    } else if (p.remaining <= 0.0f) {
      if (skyDetail < 2 && m_FreeSplashes.Count() > 0 && p.splashKind != kNoSplash) {
        if (p.splashKind == kGroundSplash && rain) {
          auto* splash = static_cast<WeatherSplash*>(m_FreeSplashes.First());
          m_FreeSplashes.Remove(splash);
          m_LiveSplashes.PushBack(splash);
          splash->position[0] = p.position[0];
          splash->position[1] = p.position[1] + 2.0f;
          splash->position[2] = p.position[2];
          splash->start = m_pHost->WorldTime();
        } else if (p.splashKind == kWaterSplash) {
          // AddRipple looks for water above the point, and a landed drop rests just over the
          // surface, so it is pushed under first.
          p.position[1] -= 10.0f;
          if (CBRG_WaterManager* water = m_pHost->WorldWater()) {
            water->AddRipple(CBRG_Vector3{p.position[0], p.position[1], p.position[2]}, 50.0f, 0.0f);
          }
        }
      }
      if (p.state < 4 && m_Stopping < 4) {
        nextFall = true;
      } else {
        p = WeatherParticle{};
        --m_Active;
        continue;
      }
    }
    // Lifts the particle by the full length for another fall at the same x and z, where the
    // measured ground still holds. It is not drawn in this frame.
    if (nextFall) {
      p.position[1] += p.fullFall;
      ++p.state;
      p.remaining = p.fullFall;
      continue;
    }
    const float dy = frameStep * p.fallSpeed;
    p.position[1] += dy;
    p.remaining += dy;
    // Undoes the overshoot and leaves the particle 1 above the ground. With 4 remaining and a step
    // of 10, remaining becomes -6, and the particle is raised by 6 + 1.
    if (p.remaining <= 0.0f) p.position[1] = p.position[1] - p.remaining + 1.0f;
    if (rain) {
      const float at[3] = {p.position[0], p.position[1] + p.size, p.position[2]};
      m_pCurrent->AddUpright(at, kFrames[p.frame & 3], p.size, 1.0f);
    } else {
      const float fi = static_cast<float>(i);
      // Only the drawn position sways, by up to 5 units, so the flake still lands where the ray
      // was cast. The index shifts the phase, which keeps the flakes from moving in step.
      const float at[3] = {p.position[0] + 5.0f * TableSin(fi + 5.0f * time), p.position[1],
                           p.position[2] + 5.0f * TableSin(fi + 10.0f * time)};
      m_pCurrent->AddUpright(at, kFrames[p.frame & 3], p.size, 1.0f);
    }
  }

  DrawSplashes(time);

  if (m_Active < kStopParticles && m_Stopping != 0) {
    m_pCurrent->Clear();
    if (m_pActiveSplash != nullptr) m_pActiveSplash->Clear();
    // Brightness is capped at 0.9, so the test sits just under it to allow for rounding. Until it
    // is reached the weather stays current with no particles, letting the sky finish clearing
    // after rain.
    if (m_Brightness > 0.89999f) {
      m_Stopping = 0;
      m_pCurrent = nullptr;
      m_pActiveSplash = nullptr;
      m_Brightness = 1.0f;
      if (sky != nullptr) sky->m_WeatherActive = 0;
    }
    ClearParticles();
    IBRG_WorldSound* sound = m_pHost->WorldSound();
    if (sound != nullptr && m_pThunderSound != nullptr) sound->FadeOutSound(m_pThunderSound, 0.0f, 2.0f);
  }
}

void CBRG_Weather::DrawSplashes(float time) {
  if (m_pActiveSplash == nullptr) return;
  // A splash texture shared with the snow keeps one batch: the flakes stay in it.
  if (m_pActiveSplash != m_pCurrent) m_pActiveSplash->Clear();
  CBRG_ListNode* node = m_LiveSplashes.First();
  while (node != nullptr) {
    // Read before the splash may move to the free list, which changes its links.
    CBRG_ListNode* next = node->m_pNext;
    auto* splash = static_cast<WeatherSplash*>(node);
    const float age = time - splash->start;
    if (age > kSplashLife) {
      m_LiveSplashes.Remove(splash);
      m_FreeSplashes.PushBack(splash);
    } else {
      // Steps through the four atlas frames: age 0.1 gives 0.8 and frame 1, and age 0.5 gives 4,
      // clamped to 3.
      const int frame = std::clamp(static_cast<int>(std::lround(age * 8.0f)), 0, 3);
      m_pActiveSplash->AddFacing(splash->position, kFrames[frame], 5.0f, 1.0f);
    }
    node = next;
  }
}

void CBRG_Weather::Render() {
  if (m_pRenderer == nullptr) return;
  if (m_pCurrent != nullptr) m_pCurrent->Submit();
  // When both pointers name one batch it is submitted once, or its quads would be drawn twice.
  if (m_pActiveSplash != nullptr && m_pActiveSplash != m_pCurrent) m_pActiveSplash->Submit();
  CBRG_Matrix at;
  at.SetTranslation(m_Camera.x, m_Camera.y, m_Camera.z);
  m_pRenderer->PushWorldMatrix(at);
  CBRG_Matrix identity;
  identity.SetIdentity();
  m_pRenderer->PushWorldMatrix(identity);
}

// Ends the weather immediately, without the fades of StopPrecipitation. Sounds and batches stay
// loaded, so a new start needs no Init, and live splashes are left for Start to collect.
void CBRG_Weather::Reset() {
  IBRG_WorldSound* sound = m_pHost != nullptr ? m_pHost->WorldSound() : nullptr;
  if (sound != nullptr) {
    for (SoundInstance* s : {m_pRainSound, m_pSnowSound, m_pThunderSound}) {
      if (s != nullptr) sound->StopSound(s);
    }
  }
  if (m_pCurrent != nullptr) m_pCurrent->Clear();
  if (m_pActiveSplash != nullptr) m_pActiveSplash->Clear();
  m_SoundFade = 1.0f;
  m_Brightness = 1.0f;
  m_LastStopStep = 0.0f;
  m_pCurrent = nullptr;
  m_pActiveSplash = nullptr;
  ClearParticles();
  m_Stopping = 0;
  if (CBRG_Sky* sky = m_pHost != nullptr ? m_pHost->WorldSky() : nullptr) sky->m_WeatherActive = 0;
}

// Gives back the shader and the sounds. The batches are not touched here; the destructor frees
// them through ClearBatches.
void CBRG_Weather::Release() {
  if (m_pFlashShader != nullptr && m_pRenderer != nullptr) m_pRenderer->UserShaderCache().Release(m_pFlashShader);
  m_pFlashShader = nullptr;
  m_pFlashTexture = nullptr;
  // The host is asked only while sounds are held (a second release runs in the destructor).
  for (SoundInstance** s : {&m_pRainSound, &m_pSnowSound, &m_pThunderSound}) {
    if (*s == nullptr) continue;
    if (IBRG_WorldSound* sound = m_pHost != nullptr ? m_pHost->WorldSound() : nullptr) sound->CacheSound(*s);
    *s = nullptr;
  }
}
