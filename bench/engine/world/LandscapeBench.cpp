// A generated 24 x 24-patch landscape seen from 3000 above its middle: the frame's CPU time
// (visibility pass, drawing and the queue's flush) with narrow and wide streaming on the
// recording and the OpenGL device, the cost of loading one block into a slot, and of streaming
// in one group of a layered landscape (its block, shadow and layer weights) and its layer
// weights alone.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/FileSystem.h"
#include "foundation/Frustum.h"
#include "foundation/MathLib.h"
#include "engine/world/FogManager.h"
#include "engine/world/LandscapeScene.h"
#include "engine/world/TimeOfDayKeys.h"
#include "platform/gfx/GLDevice.h"
#include "platform/gfx/RecordingDevice.h"
#include "renderer/Renderer.h"
#include "tests/engine/world/WorldHostFake.h"
#include "tools/writers/TerrainWriters.h"

namespace {

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

std::string Tga(uint8_t r, uint8_t g, uint8_t b) {
  std::string tga(18, '\0');
  tga[2] = 2;
  tga[12] = 4;
  tga[14] = 4;
  tga[16] = 32;
  tga[17] = 8;
  for (int i = 0; i < 16; ++i) tga += {static_cast<char>(b), static_cast<char>(g), static_cast<char>(r), '\xFF'};
  return tga;
}

struct Land {
  // Layered: four layers listed on every patch, weights varying over each group.
  explicit Land(bool gl, bool layered = false) {
    InitMathLibrary();
    folder = std::filesystem::temp_directory_path() / "hx_landscape_bench";
    std::filesystem::create_directories(folder);
    hx::data::TerrainMeshDesc mesh;
    mesh.n = 24;
    mesh.heights.shape = hx::data::TerrainHeights::kHill;
    mesh.heights.peak = 800.0f;
    mesh.colourMap = "white.tga";
    mesh.tiles.resize(24 * 24);
    for (int p = 0; p < 24 * 24; ++p) mesh.tiles[p] = static_cast<uint16_t>(p & 1);
    if (layered) {
      mesh.version = 101;
      mesh.layerRecords = {{"red.tga", 1.0f}, {"green.tga", 1.0f}, {"white.tga", 1.0f}, {"red.tga", 2.0f}};
      mesh.layers.assign(24 * 24, {0, 1, 2, 3});
      hx::data::LayerFileDesc weights;
      weights.word = [](uint32_t group, uint32_t x, uint32_t y) {
        return static_cast<uint16_t>(0x000F | ((x / 37 + group) % 3 == 0 ? 0x0080 : 0) | ((y / 53) % 4 == 1 ? 0x0F00 : 0));
      };
      WriteFile(folder / "land.TLA", hx::data::WriteLayerFile(weights));
    }
    WriteFile(folder / "land.ter", hx::data::WriteTerrainMesh(mesh));
    WriteFile(folder / "world.SHA", hx::data::WriteShadowFile(hx::data::ShadowFileDesc{}));
    WriteFile(folder / "tiles.txt", hx::data::WriteTileSetList({{"red.tga", {0, 0, 0, 0}}, {"green.tga", {0, 0, 0, 0}}}));
    WriteFile(folder / "red.tga", Tga(255, 0, 0));
    WriteFile(folder / "green.tga", Tga(0, 255, 0));
    WriteFile(folder / "white.tga", Tga(255, 255, 255));
    fileSystem.AddSearchDir(folder.string().c_str());
    if (gl) renderer.SetDirect3DFactory([] { return platform::gfx::CreateGLDirect3D(); });
    else renderer.SetDirect3DFactory([] { return new platform::gfx::RecordingDirect3D(); });
    renderer.SetFileSystem(&fileSystem);
    RendererConfig config;
    config.windowed = gl ? 0 : 1;
    config.width = 64;
    config.height = 64;
    config.backBufferFormat = platform::gfx::D3DFMT_X8R8G8B8;
    config.dynamicVertexCapacity = 4000;
    config.dynamicIndexCapacity = 12000;
    if (!gl) config.window = reinterpret_cast<platform::gfx::WindowHandle>(1);
    if (renderer.Init(config, (folder / "BRGLog.txt").string().c_str()) != platform::S_OK) std::abort();
    std::string list;
    for (int i = 0; i < 18; ++i) {
      std::filesystem::path shader = folder / ("s" + std::to_string(i) + ".shd");
      WriteFile(shader, "name s" + std::to_string(i) + "\nstage ( colorop SELECTARG1 colorarg1 TEXTURE )\n");
      list += shader.string() + "\n";
    }
    WriteFile(folder / "shader.shd", list);
    if (renderer.LoadShaderInit((folder / "shader.shd").string().c_str()) != platform::S_OK) std::abort();
    host.renderer = &renderer;
    host.fog = &fog;
    host.viewDistance = 40000.0f;
    for (int i = 0; i < IBRG_WorldHost::kDayTracks; ++i) host.tracks[i] = &tracks[i];
    scene.SetEngine(&host, &renderer);
    // The terrain chunk reads the mesh and the tile set; without a sky its last step fails,
    // which leaves the terrain alone to measure.
    std::vector<uint8_t> chunk = hx::data::WriteTerrainChunk("land.ter", "tiles.txt");
    scene.ReadTerrainChunk(chunk.data(), static_cast<uint32_t>(chunk.size()));
    if (scene.PatchCount() != 24 * 24 || (!layered && scene.TileTexture(1) == nullptr)) std::abort();
    scene.OpenShadowFile((folder / "world.SHA").string().c_str());
    if (layered && (scene.Layered() == 0 || scene.OpenLayerFile((folder / "land.TLA").string().c_str()) != platform::S_OK))
      std::abort();
    renderer.SetProjection(1.5707963f, 10.0f, 100000.0f);
  }
  ~Land() {
    scene.Unload();
    renderer.ReleaseResources();
  }
  void Frame(float dx) {
    CBRG_Matrix view;
    MatrixLookAt(&view, CBRG_Vector3{dx, 3000.0f, -6000.0f}, CBRG_Vector3{dx, 0.0f, 6000.0f}, CBRG_Vector3{0.0f, 1.0f, 0.0f});
    CBRG_Matrix projection;
    MatrixPerspectiveFov(&projection, 1.5707963f, 1.0f, 10.0f, 100000.0f);
    CBRG_Frustum frustum(90.0f, 10.0f, 100000.0f);
    frustum.Extract(view, projection);
    renderer.SetViewMatrix(view);
    renderer.BeginFrame(0xFF000000, 3);
    scene.Cull(view, frustum, 0, nullptr);
    scene.Render();
    renderer.EndFrame(0.0f);
  }

  std::filesystem::path folder;
  CBRG_FileSystem fileSystem;
  CBRG_Renderer renderer;
  CBRG_FogManager fog;
  CBRG_TimeOfDayKeys tracks[IBRG_WorldHost::kDayTracks];
  hx::test::FakeWorldHost host;
  CBRG_LandscapeScene scene;
};

// Arguments: device (0 recording, 1 GL), streaming (0 narrow, 1 wide).
void BM_LandscapeFrame(benchmark::State& state) {
  Land land(state.range(0) != 0);
  land.scene.SetViewDistance(state.range(1) != 0 ? 30000.0f : 17000.0f);
  float dx = 0.0f;
  for (auto _ : state) {
    land.Frame(dx);
    dx = dx > 1000.0f ? 0.0f : dx + 10.0f;  // inside one block: no streaming
  }
  state.counters["patches"] = static_cast<double>(land.scene.m_Counts.terrain);
}
BENCHMARK(BM_LandscapeFrame)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMicrosecond);

void BM_LandscapeBlockLoad(benchmark::State& state) {
  Land land(false);
  land.scene.ReleaseAllBlocks();
  for (auto _ : state) {
    auto* slot = static_cast<TerrainBlockSlot*>(land.scene.FreeSlotList().Last());
    land.scene.FreeSlotList().Remove(slot);
    land.scene.LoadBlock(1, 1, slot);
    state.PauseTiming();
    land.scene.ReleaseAllBlocks();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LandscapeBlockLoad)->Unit(benchmark::kMicrosecond);

// Streaming in group (1, 1) of a layered landscape as the visibility pass does: its block into a
// slot, its shadow and its layer weights read from their files into the block textures.
// Argument: device (0 recording, 1 GL).
void BM_LandscapeLayeredGroupStream(benchmark::State& state) {
  Land land(state.range(0) != 0, true);
  land.scene.ReleaseAllBlocks();
  constexpr uint32_t kKey = 1 + 1 + 2;  // group (1, 1) of 2 x 2, plus 1
  for (auto _ : state) {
    auto* slot = static_cast<TerrainBlockSlot*>(land.scene.FreeSlotList().Last());
    land.scene.FreeSlotList().Remove(slot);
    land.scene.LoadBlock(1, 1, slot);
    if (land.scene.LoadShadowGroup(1, 1, nullptr) != platform::S_OK || land.scene.LoadLayerGroup(1, 1, nullptr) != platform::S_OK)
      std::abort();
    state.PauseTiming();
    land.scene.ReleaseAllBlocks();
    land.scene.ShadowCache().Drop(kKey);
    for (int i = 0; i < 4; ++i) land.scene.LayerCache(i).Drop(kKey);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LandscapeLayeredGroupStream)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The layer weights of one group alone, read from the file into its four textures.
void BM_LandscapeLayerGroupLoad(benchmark::State& state) {
  Land land(state.range(0) != 0, true);
  constexpr uint32_t kKey = 1 + 1 + 2;
  for (auto _ : state) {
    if (land.scene.LoadLayerGroup(1, 1, nullptr) != platform::S_OK) std::abort();
    state.PauseTiming();
    for (int i = 0; i < 4; ++i) land.scene.LayerCache(i).Drop(kKey);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LandscapeLayerGroupLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
