// Memory status from /proc/meminfo and the address-space limit.
#include "platform/sys/Memory.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstring>

namespace platform {

namespace {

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

}  // namespace platform
