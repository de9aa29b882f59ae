// Memory status from /proc/meminfo and the address-space limit.
#include "platform/sys/Memory.h"

#include <malloc.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
constexpr int kHeapBlockLimit = 32 << 20;  // the C library's largest threshold for mapped blocks
#ifndef MADV_POPULATE_WRITE
constexpr int MADV_POPULATE_WRITE = 23;
#endif

uint32_t Clamp32(uint64_t bytes) { return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(bytes); }

// Kilobyte values of /proc/meminfo by key; 0 when missing.
void ReadMemInfo(uint64_t* total, uint64_t* available, uint64_t* swapTotal, uint64_t* swapFree) {
  *total = *available = *swapTotal = *swapFree = 0;
  FILE* file = std::fopen("/proc/meminfo", "r");
  if (file == nullptr) return;
  char key[64];
  unsigned long long value = 0;
  while (std::fscanf(file, "%63s %llu kB\n", key, &value) == 2) {
    if (std::strcmp(key, "MemTotal:") == 0) *total = value * 1024;
    if (std::strcmp(key, "MemAvailable:") == 0) *available = value * 1024;
    if (std::strcmp(key, "SwapTotal:") == 0) *swapTotal = value * 1024;
    if (std::strcmp(key, "SwapFree:") == 0) *swapFree = value * 1024;
  }
  std::fclose(file);
}

// Bytes of address space the process uses (VmSize); 0 when unknown.
uint64_t ReadProcessVirtualSize() {
  FILE* file = std::fopen("/proc/self/status", "r");
  if (file == nullptr) return 0;
  char line[256];
  unsigned long long value = 0;
  while (std::fgets(line, sizeof(line), file) != nullptr) {
    if (std::sscanf(line, "VmSize: %llu kB", &value) == 1) break;
  }
  std::fclose(file);
  return value * 1024;
}

}  // namespace

void GlobalMemoryStatus(MEMORYSTATUS* status) {
  if (status == nullptr) return;
  std::memset(status, 0, sizeof(*status));
  status->dwLength = sizeof(*status);
  uint64_t total = 0, available = 0, swapTotal = 0, swapFree = 0;
  ReadMemInfo(&total, &available, &swapTotal, &swapFree);
  status->dwTotalPhys = Clamp32(total);
  status->dwAvailPhys = Clamp32(available);
  status->dwTotalPageFile = Clamp32(total + swapTotal);
  status->dwAvailPageFile = Clamp32(available + swapFree);
  if (total != 0) status->dwMemoryLoad = static_cast<uint32_t>((total - available) * 100 / total);
  rlimit limit{};
  uint64_t virtualTotal = 0xFFFFFFFFull;
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) virtualTotal = limit.rlim_cur;
  status->dwTotalVirtual = Clamp32(virtualTotal);
  const uint64_t used = ReadProcessVirtualSize();
  status->dwAvailVirtual = Clamp32(used < virtualTotal ? virtualTotal - used : 0);
}

bool HeapReserve::Start(size_t bytes) {
  if (m_Thread.joinable() || bytes == 0 || bytes > static_cast<size_t>(INT32_MAX) / 2) return false;
  // A block taken with the top padded by the reserve grows the break by both; a sanitizer's
  // allocator hands out blocks elsewhere and leaves the break alone.
  constexpr size_t kProbe = size_t{1} << 20;
  mallopt(M_MMAP_THRESHOLD, kHeapBlockLimit);
  mallopt(M_TOP_PAD, static_cast<int>(bytes));
  void* probe = std::malloc(kProbe);
  const auto top = reinterpret_cast<uintptr_t>(sbrk(0));
  mallopt(M_TOP_PAD, 128 << 10);  // the library's default
  const auto at = reinterpret_cast<uintptr_t>(probe);
  const bool heap = at != 0 && at < top && top - at >= bytes && top - at <= bytes + 4 * kProbe;
  if (heap) mallopt(M_TRIM_THRESHOLD, static_cast<int>(bytes * 2));
  const bool prepared = heap && Prepare(probe, top - at);
  std::free(probe);
  return prepared;
}

bool HeapReserve::Prepare(void* begin, size_t bytes) {
  if (m_Thread.joinable()) return false;
  const uintptr_t first = (reinterpret_cast<uintptr_t>(begin) + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t last = (reinterpret_cast<uintptr_t>(begin) + bytes) & ~(kHugePage - 1);
  if (last <= first || madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE) != 0) return false;
  m_Stop = false;
  m_Present = 0;
  m_Thread = std::thread([this, first, last] {
    // Only time no other thread wants: the pages that start-up touches first it makes itself.
    sched_param idle{};
    sched_setscheduler(0, SCHED_IDLE, &idle);
    // A kernel without the call (before 5.14) leaves the pages to their first touch.
    for (uintptr_t page = first; page < last && !m_Stop.load(); page += kHugePage) {
      if (madvise(reinterpret_cast<void*>(page), kHugePage, MADV_POPULATE_WRITE) != 0) break;
      m_Present += kHugePage;
    }
  });
  return true;
}

void HeapReserve::Stop() {
  m_Stop = true;
  if (m_Thread.joinable()) m_Thread.join();
}

}  // namespace platform
