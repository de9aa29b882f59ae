// The start-up heap reserve: huge pages advised and made present on its thread, stopped and
// restarted while it works, and the heap it takes.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sys/Memory.h"

namespace platform {
namespace {

constexpr size_t kHuge = size_t{2} << 20;

bool HugePagesOff() {
  std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return text.empty() || text.find("[never]") != std::string::npos;
}

// An anonymous mapping with its first huge page boundary; unmapped at the end.
struct Mapping {
  explicit Mapping(size_t bytes) : size(bytes + kHuge) {
    base = static_cast<uint8_t*>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    aligned = base + ((kHuge - reinterpret_cast<uintptr_t>(base) % kHuge) % kHuge);
  }
  ~Mapping() { munmap(base, size); }
  // Pages of [from, from + bytes) in memory.
  size_t Resident(const uint8_t* from, size_t bytes) const {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> in(bytes / page);
    if (mincore(const_cast<uint8_t*>(from), bytes, in.data()) != 0) return 0;
    size_t n = 0;
    for (unsigned char c : in) n += c & 1;
    return n * page;
  }
  uint8_t* base;
  uint8_t* aligned;
  size_t size;
};

bool WaitForPresent(const HeapReserve& reserve, size_t bytes) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (reserve.Present() < bytes && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return reserve.Present() == bytes;
}

TEST(HeapReserveTest, WholeHugePagesOfTheRangeAreMadePresentWithTheirContentsKept) {
  if (HugePagesOff()) GTEST_SKIP() << "huge pages are off on this machine";
  Mapping m(4 * kHuge);
  // The range starts a little into the first huge page and ends a little into the fifth: only
  // the three whole ones between are the reserve's.
  uint8_t* begin = m.aligned + 4096;
  const size_t bytes = 4 * kHuge - 4096 + 8192;
  begin[0] = 0x5A;  // written before: kept
  HeapReserve reserve;
  ASSERT_TRUE(reserve.Prepare(begin, bytes));
  ASSERT_TRUE(WaitForPresent(reserve, 3 * kHuge));
  EXPECT_EQ(m.Resident(m.aligned + kHuge, 3 * kHuge), 3 * kHuge);
  EXPECT_EQ(m.Resident(m.aligned + 5 * kHuge - 4096, 4096), 0u) << "past the last whole huge page";
  EXPECT_EQ(begin[0], 0x5A);
  for (size_t at = kHuge; at < 4 * kHuge; at += 4096) ASSERT_EQ(m.aligned[at], 0) << at;
  reserve.Stop();
  EXPECT_EQ(reserve.Present(), 3 * kHuge);
}

TEST(HeapReserveTest, StopWhileMakingPagesPresentEndsAndARestartFinishesTheRange) {
  if (HugePagesOff()) GTEST_SKIP() << "huge pages are off on this machine";
  constexpr size_t kBytes = 64 * kHuge;
  Mapping m(kBytes);
  m.aligned[kBytes - 1] = 7;
  for (int round = 0; round < 3; ++round) {
    HeapReserve reserve;
    ASSERT_TRUE(reserve.Prepare(m.aligned, kBytes));
    const auto start = std::chrono::steady_clock::now();
    reserve.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_LE(reserve.Present(), kBytes);
  }
  HeapReserve reserve;
  ASSERT_TRUE(reserve.Prepare(m.aligned, kBytes));
  reserve.Stop();
  const size_t stopped = reserve.Present();
  ASSERT_TRUE(reserve.Prepare(m.aligned, kBytes)) << "a stopped reserve starts again";
  ASSERT_TRUE(WaitForPresent(reserve, kBytes));
  EXPECT_LE(stopped, kBytes);
  EXPECT_EQ(m.Resident(m.aligned, kBytes), kBytes);
  EXPECT_EQ(m.aligned[kBytes - 1], 7);
}

TEST(HeapReserveTest, RefusesRangesWithoutAWholeHugePageAndASecondRangeWhileOneIsHeld) {
  if (HugePagesOff()) GTEST_SKIP() << "huge pages are off on this machine";
  Mapping m(2 * kHuge);
  HeapReserve reserve;
  EXPECT_FALSE(reserve.Prepare(m.aligned + 4096, kHuge)) << "no whole huge page";
  EXPECT_FALSE(reserve.Prepare(m.aligned, 0));
  EXPECT_FALSE(reserve.Start(0));
  ASSERT_TRUE(reserve.Prepare(m.aligned, 2 * kHuge));
  EXPECT_FALSE(reserve.Prepare(m.aligned, 2 * kHuge));
  EXPECT_FALSE(reserve.Start(16 << 20));
}

TEST(HeapReserveTest, StartTakesOnlyTheLibrarysOwnHeapAndLaterBlocksComeFromIt) {
  HeapReserve reserve;
#if defined(HX_SANITIZER_RUNTIME)
  const bool sanitizerHeap = true;
#else
  const bool sanitizerHeap = false;
#endif
  const bool started = reserve.Start(16 << 20);
  EXPECT_EQ(started, !sanitizerHeap && !HugePagesOff());
  // Blocks are whole and usable either way; with the reserve a large one lies below the break.
  std::vector<void*> blocks;
  for (int i = 0; i < 3; ++i) {
    void* p = std::malloc(4 << 20);
    ASSERT_NE(p, nullptr);
    std::memset(p, i + 1, 4 << 20);
    blocks.push_back(p);
  }
  if (started) {
    EXPECT_LT(reinterpret_cast<uintptr_t>(blocks[0]), reinterpret_cast<uintptr_t>(sbrk(0)));
  }
  for (void* p : blocks) std::free(p);
}

}  // namespace
}  // namespace platform
