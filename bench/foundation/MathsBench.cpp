// SSE against scalar: the square root and the 4x4 matrix product.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "foundation/MathLib.h"
#include "foundation/Matrix.h"

namespace {

// Each routine is timed through a function pointer on random inputs drawn from fixed seeds, so the
// variants of one operation work on the same numbers.
std::vector<float> Inputs() {
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> value(0.001f, 10000.0f);
  std::vector<float> v(1024);
  for (float& x : v) x = value(rng);
  return v;
}

// Calls go through a pointer the compiler cannot see through, as the engine's calls through
// g_pfnSqrt and g_pfnMatrixMultiply do.
void BM_Sqrt(benchmark::State& state, SqrtRoutine routine) {
  const std::vector<float> inputs = Inputs();
  benchmark::DoNotOptimize(routine);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(routine(inputs[i]));
    // The mask wraps 1023 back to 0 and works only while Inputs returns 1024 values, a power of
    // two.
    i = (i + 1) & 1023;
  }
}

void BM_MatrixProduct(benchmark::State& state, MatrixProductRoutine routine) {
  std::mt19937 rng(2);
  std::uniform_real_distribution<float> value(-10.0f, 10.0f);
  CBRG_Matrix a(0), b(0), out(0);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      a.m[r][c] = value(rng);
      b.m[r][c] = value(rng);
    }
  }
  benchmark::DoNotOptimize(routine);
  for (auto _ : state) {
    routine(&out, &a, &b);
    benchmark::DoNotOptimize(out);
    // Makes the compiler treat memory as read and changed, so the product is really stored and
    // computed anew each time.
    benchmark::ClobberMemory();
  }
}

// Gives the lookup a function that fits SqrtRoutine, so it is timed through the same indirect call
// as the others.
float SqrtLookupRoutine(float x) { return SqrtLookup(x); }

BENCHMARK_CAPTURE(BM_Sqrt, FPU, SqrtFPU);
BENCHMARK_CAPTURE(BM_Sqrt, SSE, SqrtSSE);
BENCHMARK_CAPTURE(BM_Sqrt, Lookup, SqrtLookupRoutine);
BENCHMARK_CAPTURE(BM_MatrixProduct, FPU, MatrixMultiplyFPU);
BENCHMARK_CAPTURE(BM_MatrixProduct, SSE, MatrixMultiplySSE);

}  // namespace

// Written out in place of BENCHMARK_MAIN so that the maths library is set up before any routine
// runs.
int main(int argc, char** argv) {
  InitMathLibrary();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
