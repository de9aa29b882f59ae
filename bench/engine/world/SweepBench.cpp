// Swept-ellipsoid character moves on a 2,000-face brush mesh and on a generated landscape with
// 50 colliders: a character-sized ellipsoid, 200-unit moves, each the wanted move and the
// downward ground pass; moves per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/world/CollisionMesh.h"
#include "engine/world/TerrainCollision.h"
#include "tests/common/BrushSetWriter.h"
#include "tests/engine/world/TerrainTestSupport.h"

namespace {

// Two benchmarks time the same pair of sweeps, one against a brush mesh built here from a gently
// waving grid, the other against a test landscape. Each scene is a static local, so it is built
// once, outside the timed loop, and reused when the library calls the benchmark again with more
// iterations. An iteration starts a fresh body, sweeps it sideways, hands the same matrix to the
// downward sweep, and counts as one move.
constexpr int kQuadsX = 40, kQuadsZ = 25;  // 2,000 triangles
constexpr float kQuad = 25.0f, kCell = 100.0f;

float Height(float x, float z) { return 20.0f * std::sin(x * 0.01f) * std::cos(z * 0.013f); }

// Members are destroyed in reverse order, so set and chunk, which feed LoadChunk, outlive mesh.
struct Scene {
  SyntheticBrushSet set;
  hx::data::CollisionChunkDesc desc;
  std::vector<uint8_t> chunk;
  CBRG_CollisionMesh mesh;
  std::vector<SceneBox> boxes;

  Scene() {
    SyntheticBrush& b = set.Add();
    for (int j = 0; j <= kQuadsZ; ++j)
      for (int i = 0; i <= kQuadsX; ++i) b.AddVertex(i * kQuad, Height(i * kQuad, j * kQuad), j * kQuad);
    // Vertices are added row by row, 41 to a row, so corner (2, 1) is vertex 43. The last corner,
    // (40, 25), is 1065 and fits 16 bits.
    auto at = [](int i, int j) { return static_cast<uint16_t>(j * (kQuadsX + 1) + i); };
    desc.cellSize = kCell;
    desc.columns = static_cast<int32_t>(kQuadsX * kQuad / kCell);
    // The grid is 25 * 25 = 625 deep, which is 6.25 cells and rounds up to 7 rows. Cut to 6, the
    // quads from z = 600 on would index past the end of cells.
    desc.rows = static_cast<int32_t>(std::ceil(kQuadsZ * kQuad / kCell));
    desc.cells.resize(static_cast<size_t>(desc.columns * desc.rows));
    for (int j = 0; j < kQuadsZ; ++j)
      for (int i = 0; i < kQuadsX; ++i) {
        // A cell is exactly four quads wide, so no quad straddles two cells and each face is
        // listed once. Quad (39, 24) gives 6 * 10 + 9 = 69, the last of the 70 cells.
        const int cell = static_cast<int>(j * kQuad / kCell) * desc.columns + static_cast<int>(i * kQuad / kCell);
        // Wound so the cached (reversed) faces face up.
        const uint32_t f0 = b.AddFace(at(i, j), at(i, j + 1), at(i + 1, j + 1));
        const uint32_t f1 = b.AddFace(at(i, j), at(i + 1, j + 1), at(i + 1, j));
        desc.cells[cell].push_back({0, static_cast<uint16_t>(f0)});
        desc.cells[cell].push_back({0, static_cast<uint16_t>(f1)});
      }
    chunk = desc.Write();
    const auto& records = set.Records();
    mesh.LoadChunk(chunk.data(), static_cast<uint32_t>(chunk.size()), records.data(), 1);
    // Sized before the loop because AddCollider is given each box's address, and growing the
    // vector later would move the boxes.
    boxes.resize(50);
    for (size_t k = 0; k < boxes.size(); ++k) {
      SceneBox& box = boxes[k];
      box.world.SetRow(3, CBRG_Vector3{50.0f + 19.0f * k, 30.0f, 60.0f + 11.0f * (k % 50)});
      box.half = CBRG_Vector3{8, 30, 8};
      box.mask = 1;
      mesh.AddCollider(&box);
    }
  }
};

void BM_BrushMeshCharacterMove(benchmark::State& state) {
  static Scene scene;
  const CBRG_Vector3 radii{15, 40, 15};
  int n = 0;
  for (auto _ : state) {
    CBRG_Matrix body(1);
    const float a = 0.37f * static_cast<float>(n++);
    // Starts lie on an ellipse and the heading turns with the same angle, so successive moves
    // differ but repeat from run to run. For n = 0 the start is (650, 70, 310) and the move is 200
    // along z, ending inside the 1000 x 625 grid.
    body.SetRow(3, CBRG_Vector3{500 + 150 * std::cos(a), 70, 310 + 100 * std::sin(a)});
    CollisionHit hit{};
    scene.mesh.SweepMove(&body, radii, CBRG_Vector3{200 * std::sin(a), 0, 200 * std::cos(a)}, &hit, 0, 1);
    scene.mesh.SweepMove(&body, radii, CBRG_Vector3{0, -60, 0}, &hit, 1, 1);
    benchmark::DoNotOptimize(body);
  }
  state.counters["moves_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BrushMeshCharacterMove);

// The same moves on a generated landscape (flat with a ridge) with 50 colliders.
struct Land {
  hx::test::TestLandscape land;
  std::vector<SceneBox> boxes;
  Land() {
    boxes.resize(50);
    for (size_t k = 0; k < boxes.size(); ++k) {
      SceneBox& box = boxes[k];
      box.world.SetRow(3, CBRG_Vector3{-600.0f + 25.0f * static_cast<float>(k), 30.0f,
                                       -300.0f + 13.0f * static_cast<float>(k % 50)});
      box.half = CBRG_Vector3{8, 30, 8};
      box.mask = 1;
      land.AddCollider(&box);
    }
  }
  ~Land() {
    // The colliders must go while both members still exist: boxes is declared after land and is
    // therefore destroyed first.
    for (SceneBox& box : boxes) land.RemoveCollider(&box);
  }
};

void BM_LandscapeCharacterMove(benchmark::State& state) {
  static Land scene;
  CBRG_Collision* collision = scene.land.GetCollision();
  const CBRG_Vector3 radii{15, 40, 15};
  int n = 0;
  for (auto _ : state) {
    CBRG_Matrix body(1);
    const float a = 0.37f * static_cast<float>(n++);
    body.SetRow(3, CBRG_Vector3{-200 + 150 * std::cos(a), 45, 100 * std::sin(a)});
    CollisionHit hit{};
    collision->SweepMove(&body, radii, CBRG_Vector3{200 * std::sin(a), 0, 200 * std::cos(a)}, &hit, 0, 1);
    collision->SweepMove(&body, radii, CBRG_Vector3{0, -60, 0}, &hit, 1, 1);
    benchmark::DoNotOptimize(body);
  }
  state.counters["moves_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LandscapeCharacterMove);

}  // namespace

BENCHMARK_MAIN();
