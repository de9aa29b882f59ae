// The game's screen projection per call: WorldToScreen and ScreenToRay with fixed matrices.
#include <benchmark/benchmark.h>

#include "client/game/Game.h"

namespace {

// An engine view of fixed matrices and a 640 x 480 back buffer.
class FixedView final : public IHXO_GameView {
 public:
  // Both matrices are built once here and handed out by reference, so the timed calls include no
  // matrix building by the view.
  FixedView() {
    MatrixLookAt(&m_View, CBRG_Vector3{30.0f, 12.0f, -40.0f}, CBRG_Vector3{-5.0f, 0.0f, 20.0f},
                 CBRG_Vector3{0.0f, 1.0f, 0.0f});
    // The ratio 0.75 is 480 / 640, the height over the width that GetBackBufferSize reports;
    // change one and the other has to follow.
    MatrixPerspectiveFov(&m_Projection, 1.2f, 0.75f, 1.0f, 5000.0f);
  }
  void GetCursorPos(int32_t* x, int32_t* y) override { *x = *y = 0; }
  void WorldButtonDown(int) override {}
  ObjectHandle* PickObject() override { return nullptr; }
  bool GetEntityMatrix(const ObjectHandle&, CBRG_Matrix*) override { return false; }
  bool GetEntityBounds(const ObjectHandle&, EntityBounds*) override { return false; }
  bool GetEntityPoseBounds(const ObjectHandle&, EntityBounds*) override { return false; }
  int SphereInView(const CBRG_Vector3&, float) override { return 1; }
  float CastRay(const CBRG_Vector3&, const CBRG_Vector3&, float) override { return -1.0f; }
  const CBRG_Matrix& ViewMatrix() override { return m_View; }
  const CBRG_Matrix& ProjectionMatrix() override { return m_Projection; }
  void GetBackBufferSize(uint32_t* width, uint32_t* height) override {
    *width = 640;
    *height = 480;
  }
  int32_t LayerCount() override { return 1; }
  void SetLayer(int32_t) override {}

 private:
  CBRG_Matrix m_View;
  CBRG_Matrix m_Projection;
};

void BM_WorldToScreen(benchmark::State& state) {
  CHXO_Game game;
  FixedView view;
  // The first seam stays null because these loops use just the view, which supplies the matrices
  // and the back buffer size.
  game.SetInputSeams(nullptr, &view);
  CBRG_Vector3 point{1.0f, 2.0f, 3.0f};
  int32_t x = 0, y = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(game.WorldToScreen(point, &x, &y));
    // The point creeps along x so that successive calls don't project the same input.
    point.x += 0.001f;
  }
}
BENCHMARK(BM_WorldToScreen);

void BM_ScreenToRay(benchmark::State& state) {
  CHXO_Game game;
  FixedView view;
  game.SetInputSeams(nullptr, &view);
  CBRG_Vector3 origin, direction;
  int32_t x = 0;
  for (auto _ : state) {
    game.ScreenToRay(x, 240, &origin, &direction);
    benchmark::DoNotOptimize(direction);
    // 7 and 640 share no factor, so x visits all 640 columns before it repeats: 0, 7, ... 637,
    // then 644 % 640 = 4. Row 240 is the middle of the 480 rows.
    x = (x + 7) % 640;
  }
}
BENCHMARK(BM_ScreenToRay);

}  // namespace

BENCHMARK_MAIN();
