// Reads a terrain mesh file made from the input, streams blocks around a few points and asks
// heights. Input: the 16-byte file header, a u16 length and that many bytes that start every
// block (the rest of each block is zeros), then the patch table and tail. Block contents are
// only copied and summed, so blocks are made rather than carried in the input; a terrain of up
// to 2 x 2 blocks gets its blocks, a larger one none (the reader finds it short). There are as
// many block slots as blocks: each slot costs a block's worth of vertex set-up.
#include "fuzz/engine/world/TerrainFuzzSupport.h"
#include "platform/sys/Sys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TerrainHarness* harness = new TerrainHarness();
  if (size > (1u << 20)) return 0;
  const size_t header = std::min<size_t>(size, terrain::kFileHeaderSize);
  size_t at = header;
  size_t patternSize = 0;
  if (size >= at + 2) {
    patternSize = std::min<size_t>(platform::LoadU16LE(data + at), std::min<size_t>(size - at - 2, terrain::kFileBlockSize));
    at += 2;
  }
  const uint8_t* pattern = data + at;
  at += patternSize;
  uint64_t blocks = 0;
  if (header == terrain::kFileHeaderSize) {
    const auto n = static_cast<int32_t>(platform::LoadU32LE(data + 12));
    if (n > 0 && n <= 24 && n % terrain::kPatchesPerBlockSide == 0) blocks = static_cast<uint64_t>(n / 12) * static_cast<uint64_t>(n / 12);
  }
  const uint64_t tableAt = header + blocks * terrain::kFileBlockSize;
  const uint64_t block = terrain::kFileBlockSize;
  std::string path = harness->WriteSparse("fuzz.ter", tableAt + (size - at),
                                          {{0, data, header},
                                           {header, pattern, blocks > 0 ? patternSize : 0},
                                           {header + block, pattern, blocks > 1 ? patternSize : 0},
                                           {header + 2 * block, pattern, blocks > 2 ? patternSize : 0},
                                           {header + 3 * block, pattern, blocks > 3 ? patternSize : 0},
                                           {tableAt, data + at, size - at}});
  FuzzLandscape& scene = harness->scene;
  scene.SetSlotCount(blocks > 0 ? static_cast<int32_t>(blocks) : 1);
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
  ClearRecordedCalls(harness->renderer);
  return 0;
}
