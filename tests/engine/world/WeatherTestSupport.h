// Fakes of the weather tests: a sound interface recording its calls, scripted flat ground and
// a world host with sound, sky detail and water.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/AudioManager.h"
#include "foundation/Collision.h"
#include "tests/engine/world/WorldHostFake.h"

namespace hx::test {

// Records every call as a line ("replay 12 1", "fadein 12 11", ...); ids past 999 load nothing.
class RecordingWorldSound : public IBRG_WorldSound {
 public:
  void SetEnvironment(uint32_t) override {}
  SoundInstance* PlaySound(uint32_t, float, const CBRG_Vector3&, uint32_t) override { return nullptr; }
  // The call is recorded before the id is checked, so a refused load still leaves its "load" line.
  // Id 999 yields an instance and id 1000 yields null.
  SoundInstance* LoadSound(uint32_t index) override {
    Add("load", index);
    if (index >= 1000) return nullptr;
    // The instances are held by pointer so that the raw pointers handed out stay valid when the
    // vector grows. They live until the fake is destroyed.
    instances.push_back(std::make_unique<SoundInstance>());
    instances.back()->m_Index = index;
    return instances.back().get();
  }
  SoundInstance* LoadSoundAt(uint32_t index, float, const CBRG_Matrix*, uint32_t) override {
    Add("loadat", index);
    return nullptr;
  }
  // The index for the line is read from the instance, so a null pointer may not be passed here.
  void StopSound(SoundInstance* s) override { Add("stop", s->m_Index); }
  platform::HRESULT CheckSound(SoundInstance* s, uint32_t) const override {
    return s != nullptr ? platform::S_OK : platform::E_FAIL;
  }
  void CacheSound(SoundInstance* s) override { Add("cache", s->m_Index); }
  platform::HRESULT ReplaySound(SoundInstance* s, float, const CBRG_Vector3&, uint32_t flags) override {
    // The flags go through the float parameter of Add, so small ones print as integers, but from
    // 1000000 up the stream switches to a form such as "1e+06".
    Add("replay", s->m_Index, static_cast<float>(flags));
    return 0;
  }
  void FadeInSound(SoundInstance* s, float, float seconds) override { Add("fadein", s->m_Index, seconds); }
  void FadeOutSound(SoundInstance* s, float, float seconds) override { Add("fadeout", s->m_Index, seconds); }
  void SetInstanceFade(SoundInstance* s, float factor) override { Add("fade", s->m_Index, factor); }
  int32_t IsSoundPlaying(SoundInstance*) override { return playing; }

  // Whole lines are compared: "fadein 12" does not match a recorded "fadein 12 11".
  int Count(const std::string& line) const {
    int n = 0;
    for (const std::string& c : calls) n += c == line ? 1 : 0;
    return n;
  }

  std::vector<std::string> calls;
  std::vector<std::unique_ptr<SoundInstance>> instances;
  int32_t playing = 0;

 private:
  // A negative value means that the call has none and is left out of the line. Zero is written, so
  // a fade to nothing reads "fade 12 0".
  void Add(const char* what, uint32_t id, float value = -1.0f) {
    std::ostringstream line;
    line << what << ' ' << id;
    if (value >= 0.0f) line << ' ' << value;
    calls.push_back(line.str());
  }
};

// Flat ground at a fixed height (or nothing), hitting an object when asked.
class ScriptedGround : public CBRG_Collision {
 public:
  void AddCollider(SceneBox*) override {}
  void RemoveCollider(SceneBox*) override {}
  int SweepMove(CBRG_Matrix*, const CBRG_Vector3&, const CBRG_Vector3&, CollisionHit*, int, int) override { return 0; }
  void CollectTriangles(const CBRG_Vector3&, float, void*, int, int* count) override { *count = 0; }
  int HitTestSegment(const CBRG_Vector3&, const CBRG_Vector3&, float, uint32_t) override { return 0; }
  float RayCastNearest(uintptr_t*, const CBRG_Vector3&, const CBRG_Vector3&, float, int32_t) override { return -1.0f; }
  // The result is the vertical drop, which is the true distance for a straight downward unit ray:
  // from y 100 to the default height it is 600. Neither dir nor maxDistance limits it. The object
  // is stored even when the ray misses.
  float RayCast(const CBRG_Vector3& origin, const CBRG_Vector3& dir, float maxDistance, int* boxHit, int, int) override {
    ++rays;
    lastDir = dir;
    lastLength = maxDistance;
    *boxHit = object;
    if (!ground) return -1.0f;
    return origin.y - height;
  }
  uintptr_t QueryPoint(const CBRG_Matrix*, uint32_t) override { return 0; }
  float height = -500.0f;
  bool ground = true;
  int object = 0;
  int rays = 0;
  CBRG_Vector3 lastDir{};
  float lastLength = 0.0f;
};

class WeatherHost : public hx::test::FakeWorldHost {
 public:
  IBRG_WorldSound* WorldSound() override { return &sound; }
  uint32_t WorldSkyDetail() override { return skyDetail; }
  CBRG_WaterManager* WorldWater() override { return water; }
  // Hides the sound pointer of the base class, so setting that pointer has no effect on what
  // WorldSound returns here.
  RecordingWorldSound sound;
  uint32_t skyDetail = 0;
  CBRG_WaterManager* water = nullptr;
};

}  // namespace hx::test
