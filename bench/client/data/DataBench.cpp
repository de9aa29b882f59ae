// FindCharacter over 2,000 records: answered by the one-entry cache, by the hash table, and a miss.
#include <benchmark/benchmark.h>

#include "client/data/Data.h"

namespace {

constexpr uint32_t kRecords = 2000;

void Fill(CHXO_Data& data) {
  for (uint32_t id = 1; id <= kRecords; ++id) data.AddCharacter(id);
}

void BM_FindCharacterOneEntryHit(benchmark::State& state) {
  CHXO_Data data;
  Fill(data);
  data.FindCharacter(1000);
  for (auto _ : state) benchmark::DoNotOptimize(data.FindCharacter(1000));
}
BENCHMARK(BM_FindCharacterOneEntryHit);

void BM_FindCharacterHashHit(benchmark::State& state) {
  CHXO_Data data;
  Fill(data);
  uint32_t id = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(data.FindCharacter(id));
    id = id % kRecords + 1;  // a different id every time: the one-entry cache never answers
  }
}
BENCHMARK(BM_FindCharacterHashHit);

void BM_FindCharacterMiss(benchmark::State& state) {
  CHXO_Data data;
  Fill(data);
  uint32_t id = kRecords + 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(data.FindCharacter(id));
    id = id == 2 * kRecords ? kRecords + 1 : id + 1;
  }
}
BENCHMARK(BM_FindCharacterMiss);

}  // namespace
