// Parses an arbitrary tile-set list.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/world/TerrainTextures.h"

// Parses the input as a tile-set list, then aborts if a failed parse left entries behind or if an
// entry's name fills its buffer without a terminating zero.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1u << 20) return 0;
  CBRG_TileSetList list;
  if (list.Parse(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size)) != platform::S_OK &&
      list.Count() != 0)
    std::abort();
  for (uint32_t i = 0; i < list.Count(); ++i) {
    if (strnlen(list.Entry(i).name, sizeof(list.Entry(i).name)) >= sizeof(list.Entry(i).name)) std::abort();
  }
  return 0;
}
