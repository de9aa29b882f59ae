// The shadow and layer fuzz targets' file: a 16-byte header and groups of a fixed size, made
// from a short input (see the targets).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz/engine/world/TerrainFuzzSupport.h"
#include "platform/sys/Sys.h"

inline std::string WriteGroupFile(TerrainHarness& harness, const char* name, const uint8_t* data, size_t size,
                                  uint64_t groupBytes) {
  const size_t header = std::min<size_t>(size, 16);
  uint64_t body = 0;
  size_t at = header;
  if (size >= at + 4) {
    body = std::min<uint64_t>(platform::LoadU32LE(data + at), 4 * groupBytes + 1);
    at += 4;
  }
  const uint8_t* start = data + at;
  const size_t startSize = static_cast<size_t>(std::min<uint64_t>(size - at, groupBytes));
  return harness.WriteSparse(name, header + body,
                             {{0, data, header},
                              {16, start, startSize},
                              {16 + groupBytes, start, startSize},
                              {16 + 2 * groupBytes, start, startSize},
                              {16 + 3 * groupBytes, start, startSize}});
}
