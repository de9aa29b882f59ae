// Opens an arbitrary "SHA" shadow file for a 2 x 2-block terrain and reads every group.
#include "fuzz/engine/world/TerrainFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TerrainHarness* harness = [] {
    auto* h = new TerrainHarness();
    h->scene.InitGrid(24);
    return h;
  }();
  if (size > (4u << 20)) return 0;
  std::string path = harness->Write("fuzz.SHA", data, size);
  FuzzLandscape& scene = harness->scene;
  if (scene.OpenShadowFile(path.c_str()) == platform::S_OK) {
    for (int32_t r = -1; r <= 2; ++r)
      for (int32_t c = -1; c <= 2; ++c) scene.LoadShadowGroup(c, r, nullptr);
  }
  scene.ShadowCache().Clear();
  return 0;
}
