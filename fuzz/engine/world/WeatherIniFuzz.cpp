// Fuzz target: an arbitrary "Weather.ini" through the weather's Init, then rain, a stop, snow
// and a reset over flat ground; the particle and splash tables must stay whole.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioManager.h"
#include "foundation/Collision.h"
#include "engine/world/Weather.h"
#include "engine/world/WorldHost.h"
#include "fuzz/FuzzFile.h"
#include "fuzz/engine/world/PlacedFuzzSupport.h"

namespace {

// Puts the weather through a fixed script of rain, stop, snow and reset, with its settings read
// from the input, and checks its counters after each update. FuzzHost supplies the clock, a sky, a
// sound stub and flat ground; Run advances that clock, updates and checks frame by frame, then
// draws once. The settings reach the weather through a file on disk, so the file must be written
// and the work folder set before Init is called.
class FuzzSound : public IBRG_WorldSound {
 public:
  void SetEnvironment(uint32_t) override {}
  SoundInstance* PlaySound(uint32_t, float, const CBRG_Vector3&, uint32_t) override { return nullptr; }
  SoundInstance* LoadSound(uint32_t index) override {
    // Indices from 2048 up yield null, so callers meet a failed load as well as a good one.
    if (index >= 2048) return nullptr;
    // Each instance has its own allocation, so pointers already handed out stay valid when the
    // vector grows. They end with this sound object.
    instances.push_back(std::make_unique<SoundInstance>());
    instances.back()->m_Index = index;
    return instances.back().get();
  }
  SoundInstance* LoadSoundAt(uint32_t, float, const CBRG_Matrix*, uint32_t) override { return nullptr; }
  void StopSound(SoundInstance*) override {}
  platform::HRESULT CheckSound(SoundInstance* s, uint32_t) const override {
    return s != nullptr ? platform::S_OK : platform::E_FAIL;
  }
  void CacheSound(SoundInstance*) override {}
  std::vector<std::unique_ptr<SoundInstance>> instances;
};

class FuzzGround : public CBRG_Collision {
 public:
  void AddCollider(SceneBox*) override {}
  void RemoveCollider(SceneBox*) override {}
  int SweepMove(CBRG_Matrix*, const CBRG_Vector3&, const CBRG_Vector3&, CollisionHit*, int, int) override { return 0; }
  void CollectTriangles(const CBRG_Vector3&, float, void*, int, int* count) override { *count = 0; }
  int HitTestSegment(const CBRG_Vector3&, const CBRG_Vector3&, float, uint32_t) override { return 0; }
  float RayCastNearest(uintptr_t*, const CBRG_Vector3&, const CBRG_Vector3&, float, int32_t) override { return -1.0f; }
  float RayCast(const CBRG_Vector3& origin, const CBRG_Vector3&, float, int* boxHit, int, int) override {
    *boxHit = 0;
    // Acts as flat ground at y = -500, with the result as the distance down to it: an origin at y
    // = 200 gives 700. Direction and range are ignored.
    return origin.y + 500.0f;
  }
  uintptr_t QueryPoint(const CBRG_Matrix*, uint32_t) override { return 0; }
};

class FuzzHost : public IBRG_WorldHost {
 public:
  explicit FuzzHost(PlacedHarness* h) : harness(h) {}
  float WorldTime() override { return time; }
  float WorldFrameStep() override { return 0.1f; }
  float WorldTimeOfDay() override { return 0.0f; }
  float WorldViewDistance() override { return 16000.0f; }
  float WorldBillboardDistance() override { return 3500.0f; }
  int32_t WorldContinueOnError() override { return 0; }
  float WorldSunRotation() override { return 0.0f; }
  void WorldLoadingProgress(const char*, int32_t, int32_t, float) override {}
  CBRG_Log* WorldLog() override { return nullptr; }
  CBRG_Renderer* WorldRenderer() override { return &harness->renderer; }
  CBRG_Sky* WorldSky() override { return &sky; }
  CBRG_FogManager* WorldFog() override { return nullptr; }
  IBRG_WorldSound* WorldSound() override { return &sound; }
  CBRG_TimeOfDayKeys* WorldDayTrack(int) override { return nullptr; }
  CBRG_Collision* WorldCollision() override { return &ground; }

  PlacedHarness* harness;
  CBRG_Sky sky;
  FuzzSound sound;
  FuzzGround ground;
  float time = 1.0f;
};

void Check(const CBRG_Weather& weather) {
  // The range must hold whatever the script asks for, including the requests for 100000 and -5.
  if (weather.Intensity() < 0 || weather.Intensity() > CBRG_Weather::kMaxIntensity) __builtin_trap();
  if (weather.ActiveCount() < 0 || weather.ActiveCount() > CBRG_Weather::kMaxIntensity) __builtin_trap();
  // A splash slot is either live or free, so a slot that is lost or freed twice shows up as a
  // wrong sum.
  if (weather.LiveSplashes() + weather.FreeSplashes() != CBRG_Weather::kSplashes) __builtin_trap();
}

void Run(CBRG_Weather& weather, FuzzHost& host, int frames) {
  for (int i = 0; i < frames; ++i) {
    // The clock belongs to the host and carries on from one Run to the next: starting at 1.0, the
    // runs of 30, 30, 10 and 3 frames end near 4.0, 7.0, 8.0 and 8.3.
    host.time += 0.1f;
    weather.Update(CBRG_Vector3{0.0f, 0.0f, 0.0f}, host.time);
    Check(weather);
  }
  host.harness->renderer.BeginFrame(0, 0);
  weather.Render();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static PlacedHarness* harness = new PlacedHarness();  // lives for the whole run
  // The folder is made once per process and reused by later runs; if it cannot be made, /tmp
  // itself is used.
  static std::string folder = [] {
    char path[] = "/tmp/hx_weather_fuzz_XXXXXX";
    const char* made = mkdtemp(path);
    return std::string(made != nullptr ? made : "/tmp");
  }();
  if (size > 1u << 16) return 0;
  const std::string ini = folder + "/Weather.ini";
  if (WriteFuzzInput(ini.c_str(), data, size) != 0) return 0;
  FuzzHost host(harness);
  harness->renderer.SetViewMatrix(CBRG_Matrix());
  {
    // The inner scope destroys the weather before the recorded calls are cleared, while the host
    // it was initialised with is still alive.
    CBRG_Weather weather;
    weather.SetWorkFolder(folder.c_str());
    weather.Init(&host);
    weather.StartRain(700, 1);
    Run(weather, host, 30);
    weather.StopPrecipitation();
    // Updates go on after the stop so that the counters are also checked while no new
    // precipitation is being asked for.
    Run(weather, host, 30);
    weather.StartSnow(100000, 0);
    Run(weather, host, 10);
    weather.SetIntensity(-5);
    Run(weather, host, 3);
    weather.Reset();
    // Checks the tables straight after the reset, before any update could change them.
    Check(weather);
    weather.Release();
  }
  std::remove(ini.c_str());
  ClearRecordedCalls(harness->renderer);
  return 0;
}
