// Fuzz target: a scene file whose placed-object chunks (models, effects, sounds, events,
// billboards, groups) create objects through the real managers; the objects are placed,
// drawn and triggered, then everything is released: no object or batch may stay behind.
#include <cstdint>
#include <cstdlib>

#include "engine/world/Scene.h"
#include "engine/world/WorldManagers.h"
#include "fuzz/engine/world/PlacedFuzzSupport.h"

namespace {

// Loads the input as a scene, runs one frame of drawing and triggering over what it placed, tears
// everything down and aborts if the counts do not come out right. FuzzHost answers the world's
// queries with fixed values and the harness's managers, while FuzzScene only counts objects as
// they are added and removed. The harness lives on between runs but host and scene are locals, so
// each run hooks them up before loading and unhooks them before returning.
class FuzzHost : public IBRG_WorldHost {
 public:
  explicit FuzzHost(PlacedHarness* h) : harness(h) {}
  float WorldTime() override { return time; }
  float WorldFrameStep() override { return 0.1f; }
  float WorldTimeOfDay() override { return 3600.0f * 23.0f; }
  float WorldViewDistance() override { return 16000.0f; }
  float WorldBillboardDistance() override { return 3500.0f; }
  int32_t WorldContinueOnError() override { return 1; }
  float WorldSunRotation() override { return 0.0f; }
  void WorldLoadingProgress(const char*, int32_t, int32_t, float) override {}
  CBRG_Log* WorldLog() override { return nullptr; }
  CBRG_Renderer* WorldRenderer() override { return &harness->renderer; }
  CBRG_Sky* WorldSky() override { return nullptr; }
  CBRG_FogManager* WorldFog() override { return nullptr; }
  IBRG_WorldSound* WorldSound() override { return nullptr; }
  CBRG_WaterManager* WorldWater() override { return &water; }
  CBRG_TimeOfDayKeys* WorldDayTrack(int) override { return nullptr; }
  uint32_t WorldFrameNumber() override { return 1; }
  CBRG_Scene* WorldScene() override { return scene; }
  float WorldSwayFactor() override { return 1.0f; }
  float WorldSwayPhase() override { return 0.5f; }
  CBRG_VFXManager* WorldEffects() override { return &harness->effects; }
  CBRG_GOManager* WorldGameObjects() override { return &harness->objects; }
  CBRG_GOInstanceManager* WorldGOInstances() override { return &harness->instances; }
  CBRG_LODModelManager* WorldLODModels() override { return &harness->lod; }

  PlacedHarness* harness;
  CBRG_WaterManager water;
  CBRG_Scene* scene = nullptr;
  float time = 0.0f;
};

// Places nothing in cells: every object is kept in one list.
class FuzzScene : public CBRG_Scene {
 public:
  platform::HRESULT Load(const char*, const uint8_t* data, uint32_t size) override {
    SceneHeader header;
    // The header has to be read first because its version is passed on to the chunk walk.
    if (platform::Failed(ReadHeader(data, size, &header))) return platform::E_FAIL;
    platform::HRESULT hr = WalkChunks(data, size, header.version);
    if (platform::Succeeded(hr)) PlaceObjects();
    return hr;
  }
  void AddObject(CBRG_SceneNode* node) override { ++placed; (void)node; }
  void RemoveObject(CBRG_SceneNode*) override { --placed; }
  int placed = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static PlacedHarness* harness = new PlacedHarness();  // lives for the whole run
  // The limit is 4 MiB, which also keeps the later cast of size to uint32_t lossless.
  if (size > 1u << 22) return 0;
  FuzzHost host(harness);
  FuzzScene scene;
  host.scene = &scene;
  harness->instances.SetHost(&host);
  harness->objects.SetCollision(nullptr, &scene);
  // The effects manager receives the address of this local pointer, so the slot must be set back
  // to null before the function returns.
  CBRG_Scene* current = &scene;
  harness->effects.SetSceneSlot(&current);
  scene.SetEngine(&host, &harness->renderer);
  if (platform::Succeeded(scene.Load("fuzz.bsc", data, static_cast<uint32_t>(size)))) {
    harness->objects.UpdateAllTransforms();
    harness->renderer.BeginFrame(0, 0);
    scene.ClearBillboardBatches();
    for (CBRG_BillboardNode& billboard : scene.m_Billboards) billboard.Draw(&host, 100.0f, 1e7f);
    // The second pass draws each group again with whatever state the first one left in it.
    for (int pass = 0; pass < 2; ++pass) {
      for (CBRG_BillboardGroupNode& group : scene.m_Groups) group.RenderGroup(&host, 10.0f);
    }
    scene.BeginPlacedPass();
    for (SceneSound& sound : scene.m_Sounds) scene.OfferSound(&sound);
    for (SceneEventObject& event : scene.m_Events) scene.OfferEvent(&event);
    scene.EndPlacedPass();
    scene.SubmitBillboardBatches();
    harness->renderer.EndFrame(0.0f);
    // The clock jumps from 0 to 1,000,000 before the single instance update, so that update sees a
    // huge elapsed time.
    host.time = 1e6f;
    harness->instances.Update();
  }
  // Teardown also runs after a failed load, since a chunk walk that stops part-way may already
  // have created objects. The scene, host and collision pointers are cleared only once the
  // releases are done.
  harness->instances.Clear();
  harness->objects.ReleaseAll();
  harness->effects.ReleaseAllActive();
  scene.Unload();
  harness->effects.SetSceneSlot(nullptr);
  harness->objects.SetCollision(nullptr, nullptr);
  harness->instances.SetHost(nullptr);
  uint32_t objects = 0;
  harness->objects.GetCounts(&objects, nullptr);
  // The placed count drops below zero only when objects were removed more often than they were
  // added.
  if (objects != 0 || scene.placed < 0 || harness->lod.Count() != 0 || scene.m_Batches.Count() != 0) std::abort();
  // The renderer outlives this run, so its recorded calls are dropped here rather than piling up
  // from input to input.
  ClearRecordedCalls(harness->renderer);
  return 0;
}
