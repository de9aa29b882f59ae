// Opens an arbitrary "TLA" layer file for a 2 x 2-block terrain and unpacks every group.
#include "fuzz/engine/world/TerrainFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TerrainHarness* harness = [] {
    auto* h = new TerrainHarness();
    h->scene.InitGrid(24);
    return h;
  }();
  if (size > (2u << 20)) return 0;
  std::string path = harness->Write("fuzz.TLA", data, size);
  FuzzLandscape& scene = harness->scene;
  if (scene.OpenLayerFile(path.c_str()) == platform::S_OK) {
    for (int32_t r = -1; r <= 2; ++r)
      for (int32_t c = -1; c <= 2; ++c) scene.LoadLayerGroup(c, r, nullptr);
  }
  for (int i = 0; i < 4; ++i) scene.LayerCache(i).Clear();
  return 0;
}
