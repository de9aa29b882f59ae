// Reads an arbitrary terrain mesh file, streams blocks around a few points and asks heights.
#include "fuzz/engine/world/TerrainFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TerrainHarness* harness = new TerrainHarness();
  if (size > (8u << 20)) return 0;
  std::string path = harness->Write("fuzz.ter", data, size);
  FuzzLandscape& scene = harness->scene;
  if (scene.ReadTerrainMesh(path.c_str()) == platform::S_OK) {
    const float points[][2] = {{0.0f, 0.0f}, {-30000.0f, 30000.0f}, {12345.0f, -999.0f}, {1e9f, -1e9f}};
    for (const auto& p : points) {
      scene.UpdateStreaming(CBRG_Vector3{p[0], 0.0f, p[1]});
      int32_t index = 0;
      float h = scene.GetHeight(p[0], p[1], &index);
      if (index < -1 || index >= scene.PatchCount()) std::abort();
      (void)h;
    }
  }
  scene.Unload();
  return 0;
}
