// Runs an arbitrary terrain chunk payload through the terrain chunk reader; a valid terrain
// mesh and tile-set list lie beside it.
#include <vector>

#include "fuzz/engine/world/TerrainFuzzSupport.h"
#include "tools/writers/TerrainWriters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TerrainHarness* harness = [] {
    auto* h = new TerrainHarness();
    h->scene.SetSlotCount(1);  // the one-block terrain needs no more
    hx::data::TerrainMeshDesc mesh;
    mesh.n = 12;
    std::vector<uint8_t> bytes = hx::data::WriteTerrainMesh(mesh);
    h->Write("land.ter", bytes.data(), bytes.size());
    std::string tiles = hx::data::WriteTileSetList({{"rock.tga", {1, 2, 3, 4}}});
    h->Write("tiles.txt", reinterpret_cast<const uint8_t*>(tiles.data()), tiles.size());
    return h;
  }();
  if (size > 4096) return 0;
  harness->scene.ReadTerrainChunk(data, static_cast<uint32_t>(size));
  harness->scene.Unload();
  ClearRecordedCalls(harness->renderer);
  return 0;
}
