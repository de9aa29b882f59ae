// Runs the fog table parser over arbitrary text.
#include <cstdint>

#include "engine/world/FogManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1u << 20) return 0;
  CBRG_FogManager fog;
  fog.Parse(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size));
  for (uint32_t id = 0; id < CBRG_FogManager::kFogTypes; ++id) {
    // The top byte of a colour must stay clear: 0x00FFFFFF passes, 0x01000000 traps.
    if ((fog.Entry(id).m_Colour & 0xFF000000u) != 0) __builtin_trap();
  }
  // The input's length serves as the target, so values beyond the table are tried too.
  fog.SetTarget(static_cast<uint32_t>(size));
  fog.Blend(1.0f);
  return 0;
}
