// Fuzz target: a level-of-detail definition (or plain model image) through Parse, drawn at the
// distances that pick each level and fade, then released: nothing may stay behind.
#include <cstdint>
#include <cstdlib>

#include "fuzz/engine/world/PlacedFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static PlacedHarness* harness = new PlacedHarness();  // lives for the whole run
  if (size > 1u << 16) return 0;
  CBRG_LODModelManager& lod = harness->lod;
  LODModel* record = lod.Parse("fuzz.blm", data, static_cast<uint32_t>(size), false);
  if (record != nullptr) {
    LODModel* again = lod.Parse("FUZZ.BLM", data, static_cast<uint32_t>(size), false);
    if (again != record || record->refs != 2) std::abort();
    harness->renderer.BeginFrame(0, 0);
    for (int mirror = 0; mirror < 2; ++mirror) {
      lod.m_ReflectionPass = mirror;
      for (float d : {0.0f, 100.0f, 1499.0f, 3750.0f, 12600.0f, 13000.0f, 20000.0f}) lod.Draw(CBRG_Matrix(), record, d);
    }
    lod.m_ReflectionPass = 0;
    lod.Batches().ClearQuads();
    harness->renderer.EndFrame(0.0f);
    lod.Release(again);
    lod.Release(record);
  }
  if (lod.Count() != 0 || lod.Batches().Count() != 0) std::abort();
  ClearRecordedCalls(harness->renderer);
  return 0;
}
