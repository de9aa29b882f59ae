// GetItemName: answered by the recent-text cache versus read from the table file.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "client/data/EntityTables.h"
#include "foundation/FileSystem.h"
#include "platform/sys/Sys.h"

namespace {

constexpr uint32_t kItems = 2000;

// An item table of kItems entries with 20-unit names, written into a temporary folder.
struct ItemTableFile {
  ItemTableFile() {
    char pattern[] = "/tmp/hx_bench_XXXXXX";
    folder = mkdtemp(pattern);
    platform::ByteWriter w;
    w.U32(3911);
    w.U32(1);
    w.U32(1);
    w.U32(0);
    w.U32(kItems);
    for (uint32_t id = 0; id < kItems; ++id) {
      w.U32(id);
      w.U32(0);
      w.U32(0);
      w.U32(0);
      for (int text = 0; text < 2; ++text) {
        w.U16(20);
        for (int i = 0; i < 20; ++i) w.U16(static_cast<uint16_t>(u'a' + i));
      }
    }
    path = folder + "/map.bin";
    platform::WriteWholeFile(path.c_str(), w.Data(), w.Size());
  }
  ~ItemTableFile() {
    std::remove(path.c_str());
    rmdir(folder.c_str());
  }
  std::string folder;
  std::string path;
};

// The table loaded from its file.
struct LoadedTables {
  LoadedTables() {
    tables.SetFileSystem(&files);
    tables.LoadMap(file.path.c_str(), 0);
  }
  ItemTableFile file;
  CBRG_FileSystem files;
  CHXO_EntityTableManager tables;
};

void BM_GetItemNameCacheHit(benchmark::State& state) {
  LoadedTables loaded;
  CHXO_EntityTableManager& tables = loaded.tables;
  char16_t buffer[256];
  for (auto _ : state) {
    uint32_t length = 256;
    benchmark::DoNotOptimize(tables.GetItemName(7, 0, buffer, &length));
  }
}
BENCHMARK(BM_GetItemNameCacheHit);

void BM_GetItemNameFileRead(benchmark::State& state) {
  LoadedTables loaded;
  CHXO_EntityTableManager& tables = loaded.tables;
  char16_t buffer[256];
  uint32_t id = 0;
  for (auto _ : state) {
    uint32_t length = 256;
    // 2000 ids over 64 sets of 16 entries: every request misses the cache.
    benchmark::DoNotOptimize(tables.GetItemName(id, 0, buffer, &length));
    id = (id + 1) % kItems;
  }
}
BENCHMARK(BM_GetItemNameFileRead);

}  // namespace
BENCHMARK_MAIN();
