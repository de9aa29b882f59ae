// Runs the usage-file record reader over arbitrary bytes.
#include <cstdint>

#include "engine/world/UsageStats.h"

// Feeds the input to a statistics object kept between runs, and traps if a record with the right
// signature and version is refused or the sorted counts are out of order.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1u << 22) return 0;
  static CBRG_UsageStats stats;
  platform::HRESULT hr = stats.ReadRecord(data, static_cast<uint32_t>(size));
  if (platform::Failed(hr) && size >= 8 && data[0] == 'B' && data[1] == 'H' && data[2] == 'V' && data[3] == 'D' &&
      platform::LoadU32LE(data + 4) == CBRG_UsageStats::kVersion) {
    __builtin_trap();
  }
  for (uint32_t i = 1; i < CBRG_UsageStats::kIds; ++i) {
    // Equal neighbours are allowed: counts of 5, 5, 2 pass, while 2, 5 traps.
    if (stats.Sorted()[i].m_Count > stats.Sorted()[i - 1].m_Count) __builtin_trap();
  }
  return 0;
}
