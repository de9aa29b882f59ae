// One frame of 200 characters' motion queues, each kept full (ten samples) by a new sample per
// frame: time per frame, and the allocations made after the warm-up (expected 0).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "client/seams/GameServices.h"
#include "client/data/MotionQueue.h"
#include "foundation/Matrix.h"

namespace {

std::atomic<uint64_t> g_Allocations{0};

class FrameClock final : public IHXO_Clock {
 public:
  uint32_t Now() override { return tick; }
  void Sleep(uint32_t ms) override { tick += ms; }
  uint32_t tick = 0;
};

void BM_MotionQueueFrame200(benchmark::State& state) {
  constexpr int kCharacters = 200;
  CHXO_SamplePools pools;
  FrameClock clock;
  std::vector<CHXO_MotionQueue> queues(kCharacters);
  uint32_t serverTime = 0;
  auto feed = [&](int i) {
    const float t = static_cast<float>(serverTime) * 0.2f;
    queues[i].AddPositionSample(serverTime, t + static_cast<float>(i), 0, t, 0.1f * static_cast<float>(i), 2);
  };
  for (int i = 0; i < kCharacters; ++i) {
    queues[i].Bind(&pools, &clock);
    queues[i].SetSpeeds(230, 160, 80, 60);
  }
  for (int f = 0; f < 20; ++f, serverTime += 100) {
    for (int i = 0; i < kCharacters; ++i) feed(i);
  }
  CBRG_Matrix pose;
  uint32_t code = 0;
  const uint64_t before = g_Allocations.load();
  for (auto _ : state) {
    clock.tick += 16;
    serverTime += 16;
    for (int i = 0; i < kCharacters; ++i) {
      feed(i);
      benchmark::DoNotOptimize(queues[i].Update(&pose, &code, 1));
    }
  }
  state.counters["allocations_after_warmup"] = static_cast<double>(g_Allocations.load() - before);
  for (CHXO_MotionQueue& q : queues) q.Clear();
}
BENCHMARK(BM_MotionQueueFrame200)->Unit(benchmark::kMicrosecond);

}  // namespace

// The counting replacement pairs malloc with free; the compiler cannot see that through the
// replaceable operators.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  g_Allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

BENCHMARK_MAIN();
