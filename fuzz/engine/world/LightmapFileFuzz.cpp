// Reads arbitrary lightmap files (without a device: parsing and checks only).
#include <cstdint>

#include "engine/world/LightmapList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1u << 22) return 0;
  CBRG_LightmapList list;
  if (platform::Failed(list.ReadMemory(data, static_cast<uint32_t>(size)))) return 0;
  if (list.GetAt(list.Count()) != nullptr) __builtin_trap();
  return 0;
}
