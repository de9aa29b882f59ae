// 20 emitters of 500 particles updated, drawn and flushed each frame on the recording device,
// with the sprites expanded here and by the billboard program: particles per second for each.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "foundation/FileSystem.h"
#include "foundation/MathLib.h"
#include "engine/mesh/MeshManager.h"
#include "engine/world/VFXEffect.h"
#include "engine/world/VFXSystem.h"
#include "platform/gfx/RecordingDevice.h"
#include "renderer/Renderer.h"
#include "tools/writers/EffectWriter.h"

namespace {

// A small texture and an effect file are written to a temporary folder and read back by name, and
// the started effect is then stepped and drawn in a loop. Both benchmarks run the same Frames loop
// on one shared scene and differ only in the renderer flags they pass. Each frame updates the
// effect, renders it, flushes the system's batches and then resets them before the next frame.
constexpr int kEmitters = 20;
constexpr uint32_t kParticles = 500;

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct Scene {
  Scene() {
    InitMathLibrary();
    folder = std::filesystem::temp_directory_path() / "hx_vfx_bench";
    std::filesystem::create_directories(folder);
    // A 2x2 32-bit TGA.
    std::vector<uint8_t> tga(18, 0);
    // Header of an uncompressed true-colour TGA: width and height are little-endian at bytes 12
    // and 14, then come 32 bits per pixel and 8 alpha bits. The 16 bytes of 0xFF added below are
    // the 2 * 2 * 4 bytes of opaque white pixels.
    tga[2] = 2;
    tga[12] = 2;
    tga[14] = 2;
    tga[16] = 32;
    tga[17] = 8;
    tga.insert(tga.end(), 16, 0xFF);
    WriteFile(folder / "spark.tga", tga);
    hx::data::BrfxFile file;
    file.flags = 1;
    file.duration = 1000.0f;
    for (int i = 0; i < kEmitters; ++i) {
      hx::data::BrfxElement e;
      e.kind = 4;
      e.texture = "spark.tga";
      e.shader = "";
      e.params.particleCount = kParticles;
      e.params.flags = 4;  // recycle
      e.params.speed = 10.0f;
      e.params.elevationSpread = 1.0f;
      e.params.azimuthSpread = 6.0f;
      e.params.lifeBase = 1.0e6f;
      e.params.frameLimit = 1;
      file.elements.push_back(e);
    }
    WriteFile(folder / "sparks.vfx", hx::data::WriteBrfx(file));
    // Read is given a bare file name, so the files must be written and their folder added to the
    // search before it is called.
    fileSystem.AddSearchDir(folder.string().c_str());
    renderer.SetDirect3DFactory([] { return new platform::gfx::RecordingDirect3D(); });
    renderer.SetFileSystem(&fileSystem);
    RendererConfig config;
    config.windowed = 1;
    config.width = 16;
    config.height = 16;
    // A made-up non-null handle; no window is created for the recording device.
    config.window = reinterpret_cast<platform::gfx::WindowHandle>(1);
    if (renderer.Init(config, (folder / "BRGLog.txt").string().c_str()) != platform::S_OK) std::abort();
    meshes.SetRenderer(&renderer);
    system.SetRenderer(&renderer);
    system.SetMeshManager(&meshes);
    effect.SetOwner(&system);
    if (effect.Read("sparks.vfx", 1) != platform::S_OK) std::abort();
    effect.Start(0.0f);
  }
  std::filesystem::path folder;
  CBRG_FileSystem fileSystem;
  CBRG_Renderer renderer;
  CBRG_MeshManager meshes;
  CBRG_VFXSystem system;
  CBRG_VFXEffect effect;
};

void Frames(benchmark::State& state, uint32_t flags) {
  // Built on the first call and never deleted, so its setup stays out of the timed loop and no
  // destructor runs at exit.
  static Scene* scene = new Scene();
  // Set on every call, because the other benchmark may have left its own flags on the shared
  // renderer.
  scene->renderer.SetFlags(flags);
  float time = 0.0f;
  for (auto _ : state) {
    time += 0.016f;
    scene->renderer.BeginFrame(0, 0);
    scene->effect.Update(time);
    scene->effect.Render(0);
    scene->system.FlushBatches();
    scene->system.ResetBatches();
  }
  // Each frame counts the configured 20 * 500 = 10,000 particles, whatever number was drawn.
  state.SetItemsProcessed(state.iterations() * kEmitters * kParticles);
}

void BM_ParticlesExpandedHere(benchmark::State& state) { Frames(state, CBRG_Renderer::kFlagNoVertexPrograms); }
void BM_ParticlesBillboardProgram(benchmark::State& state) { Frames(state, 0); }

}  // namespace

BENCHMARK(BM_ParticlesExpandedHere)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParticlesBillboardProgram)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
