// Skinning of a 5,000-vertex mesh with four influences per vertex at levels 0 and 2, with the
// scalar and the SSE routine: vertices per second for each (the ratio is SSE over scalar).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "foundation/MathLib.h"
#include "engine/mesh/Model.h"
#include "engine/mesh/Skinning.h"
#include "tools/writers/DataWriters.h"

namespace {

constexpr int kVertices = 5000;
constexpr int kBones = 60;

struct SkinnedMesh {
  SkinnedMesh() {
    InitMathLibrary();
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
    std::uniform_int_distribution<int> bone(0, kBones - 1);
    hx::data::BrmModel file;
    hx::data::BrmMesh mesh;
    mesh.vertices.resize(kVertices);
    mesh.influences.resize(kVertices);
    // The palette maps each index to itself, so the random influence indices select the matrices
    // in bones directly.
    for (int b = 0; b < kBones; ++b) mesh.palette.push_back(static_cast<uint8_t>(b));
    // Lists each vertex once, for the level records below. 16 bits are enough because 5,000 is
    // below 65,536.
    std::vector<uint16_t> all;
    for (int v = 0; v < kVertices; ++v) {
      for (int i = 0; i < 3; ++i) mesh.vertices[v].position[i] = coordinate(random);
      for (int i = 0; i < 4; ++i) {
        mesh.influences[v].bones[i] = static_cast<uint8_t>(bone(random));
        mesh.influences[v].weights[i] = 0.25f;
      }
      // Triangles without area; they serve to refer to each vertex from the index list.
      mesh.indices.insert(mesh.indices.end(), {static_cast<uint32_t>(v), static_cast<uint32_t>(v),
                                               static_cast<uint32_t>(v)});
      all.push_back(static_cast<uint16_t>(v));
    }
    file.meshes.push_back(mesh);
    file.materials.resize(1);
    file.materials[0].sets.resize(1);
    // Both level records list all the vertices, so neither cuts the work down; the vertices/s
    // counter relies on this, as it assumes kVertices at either level.
    file.levels = {{hx::data::BrmLevel{{0, 1, 2}, all}, hx::data::BrmLevel{{0, 1, 2}, all}}};
    const std::vector<uint8_t> image = hx::data::WriteBrm(file);
    model.Read(image.data(), image.size(), 1);
    model.CheckSkeleton(kBones, nullptr);
    out.resize(kVertices);
    // The address is taken after the resize, and out must not be resized again: a reallocation
    // would leave the mesh pointing at freed memory.
    model.m_pMeshes[0].m_pSkinDestination = out.data();
    for (int b = 0; b < kBones; ++b) {
      bones[b].SetRotationY(0.01f * static_cast<float>(b));
      // The offset goes into row 3 after the rotation is set, so setting the rotation can't
      // overwrite it. Bone 59 ends up turned by 0.59 radians and moved 5.9 along x.
      bones[b].SetRow(3, CBRG_Vector3{0.1f * static_cast<float>(b), 0.0f, 0.0f});
    }
  }
  CBRG_Model model;
  std::vector<StandardVertex> out;
  // Aligned SSE loads fault on an address that is not a multiple of 16, hence the explicit
  // alignment.
  alignas(16) CBRG_Matrix bones[kBones];
};

// Built on the first call and shared by the four runs, so both routines skin the same vertices
// with the same matrices.
SkinnedMesh& Mesh() {
  static SkinnedMesh mesh;
  return mesh;
}

void Skin(benchmark::State& state, SkinRoutine routine) {
  SkinnedMesh& mesh = Mesh();
  const auto level = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    // The routine is called directly, without any pose evaluation, so the time is that of skinning
    // alone. Each pass writes over the same output buffer.
    routine(&mesh.model.m_pMeshes[0], mesh.bones, level, 0);
    benchmark::DoNotOptimize(mesh.out.data());
  }
  // This kind of counter is multiplied by the iterations and divided by the time: 1,000 passes in
  // 0.01 s give 5,000 * 1,000 / 0.01 = 500 million vertices per second.
  state.counters["vertices/s"] =
      benchmark::Counter(static_cast<double>(kVertices), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_SkinScalar(benchmark::State& state) { Skin(state, SkinVerticesFPU); }
void BM_SkinSSE(benchmark::State& state) { Skin(state, SkinVerticesSSE); }

}  // namespace

// The argument is the level that Skin reads through state.range(0); both routines need the same
// arguments for their ratio to mean anything.
BENCHMARK(BM_SkinScalar)->Arg(0)->Arg(2);
BENCHMARK(BM_SkinSSE)->Arg(0)->Arg(2);
BENCHMARK_MAIN();
