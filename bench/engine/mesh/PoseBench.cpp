// Pose evaluation plus skinning of a 60-bone, 5,000-vertex animated model per frame, with the
// SSE and the scalar skinning routine: microseconds per model.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "foundation/MathLib.h"
#include "engine/mesh/AnimModel.h"
#include "engine/mesh/Skinning.h"
#include "tools/writers/DataWriters.h"

namespace {

constexpr int kVertices = 5000;
constexpr uint32_t kBones = 60;

// Gives MakeBrga the keys of one bone. The quaternion (0, sin a, 0, cos a) turns by 2a about y,
// and a grows with both frame and bone number: bone 59 at frame 10 has a = 0.01 * 10 * 60 = 6. At
// frame 0 no bone is turned.
hx::data::BrgaBlock Turning(uint32_t bone, uint32_t, const hx::data::BrgaClip& clip) {
  hx::data::BrgaBlock block;
  for (uint32_t f = 0; f < clip.frameCount; ++f) {
    const float angle = 0.01f * static_cast<float>(f * (bone + 1));
    // The root stays at the origin and the other bones sit 0.1 along x. A frame adds three
    // position floats and four rotation floats, so the two arrays stay in step.
    block.positions.insert(block.positions.end(), {bone == 0 ? 0.0f : 0.1f, 0.0f, 0.0f});
    block.rotations.insert(block.rotations.end(), {0.0f, std::sin(angle), 0.0f, std::cos(angle)});
  }
  return block;
}

struct Scene {
  Scene() {
    InitMathLibrary();
    std::vector<hx::data::BrgaBone> bones(kBones);
    // Links the bones into one chain 60 deep, each hanging from the one before. Bone 0 is skipped
    // and keeps its default parent.
    for (uint32_t b = 1; b < kBones; ++b) bones[b].parent = static_cast<int32_t>(b - 1);
    const std::vector<uint8_t> clips =
        hx::data::WriteBrga(hx::data::MakeBrga(bones, {{"walk", 31, 33, 0}}, Turning));
    skeleton.ReadAnimation(clips.data(), clips.size(), 0, 1);
    // The fixed seed makes the same model each run, so timings can be compared.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
    std::uniform_int_distribution<int> bone(0, kBones - 1);
    hx::data::BrmModel file;
    hx::data::BrmMesh mesh;
    mesh.vertices.resize(kVertices);
    mesh.influences.resize(kVertices);
    // An identity palette: a palette index in the influences is also the bone's number in the
    // skeleton.
    for (uint32_t b = 0; b < kBones; ++b) mesh.palette.push_back(static_cast<uint8_t>(b));
    for (int v = 0; v < kVertices; ++v) {
      for (int i = 0; i < 3; ++i) mesh.vertices[v].position[i] = coordinate(random);
      for (int i = 0; i < 4; ++i) {
        mesh.influences[v].bones[i] = static_cast<uint8_t>(bone(random));
        // Four weights of 0.25 add up to 1, also when the same bone is drawn more than once for a
        // vertex.
        mesh.influences[v].weights[i] = 0.25f;
      }
      // One triangle with three equal corners per vertex: it has no area, but the index list
      // refers to each vertex.
      mesh.indices.insert(mesh.indices.end(), {static_cast<uint32_t>(v), static_cast<uint32_t>(v),
                                               static_cast<uint32_t>(v)});
    }
    file.meshes.push_back(mesh);
    file.materials.resize(1);
    file.materials[0].sets.resize(1);
    const std::vector<uint8_t> image = hx::data::WriteBrm(file);
    model.Read(image.data(), image.size(), 1);
    model.SetSkeleton(&skeleton);
    model.PlayAnimation(0, 0.0f, 1);
  }
  // Declared before the model, which is given its address, so it is destroyed after it.
  CBRG_Skeleton skeleton;
  CBRG_AnimModel model;
};

// The scene is built on the first call and shared by both benchmarks, so the two routines work on
// the same model and the building is not repeated.
Scene& TheScene() {
  static Scene scene;
  return scene;
}

void Pose(benchmark::State& state, SkinRoutine routine) {
  Scene& scene = TheScene();
  // The routine is a shared setting, as EvaluatePose is not passed one. It has to be chosen before
  // the loop and is cleared after it, so the choice does not carry over to later code.
  SetSkinningRoutine(routine);
  float time = 0.0f;
  for (auto _ : state) {
    // Moves on by about one frame at 60 per second, so the pose is evaluated at a new time in each
    // pass.
    time += 0.016f;
    benchmark::DoNotOptimize(scene.model.EvaluatePose(time, CBRG_Matrix(), 1, 0));
  }
  SetSkinningRoutine(nullptr);
}

void BM_PoseAndSkinScalar(benchmark::State& state) { Pose(state, SkinVerticesFPU); }
void BM_PoseAndSkinSSE(benchmark::State& state) { Pose(state, SkinVerticesSSE); }

}  // namespace

BENCHMARK(BM_PoseAndSkinScalar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PoseAndSkinSSE)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
