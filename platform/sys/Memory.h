// Memory status of the machine and the process, GlobalMemoryStatus-shaped: values above
// 4 GiB are reported as 0xFFFFFFFF, as the 32-bit call does.
#pragma once

#include <cstdint>

namespace platform {

struct MEMORYSTATUS {
  uint32_t dwLength;
  uint32_t dwMemoryLoad;  // percent of physical memory in use
  uint32_t dwTotalPhys;
  uint32_t dwAvailPhys;
  uint32_t dwTotalPageFile;
  uint32_t dwAvailPageFile;
  uint32_t dwTotalVirtual;
  uint32_t dwAvailVirtual;
};

// Reads /proc/meminfo and the process's address-space limit; fields that cannot be read are 0.
void GlobalMemoryStatus(MEMORYSTATUS* status);

}  // namespace platform
