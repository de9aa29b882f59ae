// Processor affinity over sched_getaffinity and pthread_setaffinity_np.
#include "platform/sys/Affinity.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace platform {

// Reports processors as 64-bit masks and pins threads through Linux CPU sets; a failed count
// becomes 1.
uint32_t GetProcessorCount() {
  const long n = sysconf(_SC_NPROCESSORS_CONF);
  return n > 0 ? static_cast<uint32_t>(n) : 1u;
}

bool GetProcessAffinityMask(uint64_t* processMask, uint64_t* systemMask) {
  cpu_set_t set;
  CPU_ZERO(&set);
  // On failure both outputs stay unwritten.
  if (sched_getaffinity(0, sizeof set, &set) != 0) return false;
  uint64_t process = 0;
  for (int i = 0; i < 64; ++i) {
    if (CPU_ISSET(i, &set)) process |= uint64_t{1} << i;
  }
  // Four processors give (1 << 4) - 1 = 0xF; from 64 up the mask is all ones, because shifting a
  // 64-bit value by 64 is undefined.
  const uint32_t count = GetProcessorCount();
  *processMask = process;
  *systemMask = count >= 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
  return true;
}

bool SetCurrentThreadProcessor(uint32_t index) {
  if (index >= CPU_SETSIZE) return false;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(index, &set);
  // An index that fits the set but names no usable processor is refused here.
  return pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0;
}

}  // namespace platform
