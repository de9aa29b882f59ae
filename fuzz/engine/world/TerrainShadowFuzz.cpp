// Opens a "SHA" shadow file made from the input for a 2 x 2-block terrain and reads every
// group. Input: the 16-byte file header, a u32 length of what follows it in the file (at most
// four groups and a byte), then bytes that start every group (the rest of each group is
// zeros). Group contents are only copied, so groups are made rather than carried in the input.
#include "fuzz/engine/world/TerrainFuzzSupport.h"
#include "fuzz/engine/world/TerrainGroupFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TerrainHarness* harness = [] {
    auto* h = new TerrainHarness();
    h->scene.InitGrid(24);
    return h;
  }();
  if (size > 65536) return 0;
  std::string path = WriteGroupFile(*harness, "fuzz.SHA", data, size, 512u * 1024u);
  FuzzLandscape& scene = harness->scene;
  if (scene.OpenShadowFile(path.c_str()) == platform::S_OK) {
    for (int32_t r = -1; r <= 2; ++r)
      for (int32_t c = -1; c <= 2; ++c) scene.LoadShadowGroup(c, r, nullptr);
  }
  // The cache keeps its textures for the next run: opening the file empties its slots.
  scene.CloseFiles();
  ClearRecordedCalls(harness->renderer);
  return 0;
}
