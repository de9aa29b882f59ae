// Little-endian fields of the received payload read by offset; a field past the length reads 0.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "client/data/DataRecords.h"
#include "net/NetProtocol.h"

namespace wire {

template <class T>
inline T At(const MsgHeader& m, size_t offset) {
  T v{};
  if (offset + sizeof(T) <= m.length) std::memcpy(&v, m.payload + offset, sizeof(T));
  return v;
}
inline uint8_t U8(const MsgHeader& m, size_t o) { return At<uint8_t>(m, o); }
inline uint16_t U16(const MsgHeader& m, size_t o) { return At<uint16_t>(m, o); }
inline int16_t I16(const MsgHeader& m, size_t o) { return At<int16_t>(m, o); }
inline uint32_t U32(const MsgHeader& m, size_t o) { return At<uint32_t>(m, o); }
inline int32_t I32(const MsgHeader& m, size_t o) { return At<int32_t>(m, o); }
inline float F32(const MsgHeader& m, size_t o) { return At<float>(m, o); }

// A name of at most 20 units at `offset`: units up to the first zero, never past the payload.
inline uint32_t Name(const MsgHeader& m, size_t offset, char16_t out[kNameUnits]) {
  uint32_t n = 0;
  for (; n < kNameUnits && offset + 2 * n + 2 <= m.length; ++n) {
    const char16_t c = At<char16_t>(m, offset + 2 * n);
    if (c == 0) break;
    out[n] = c;
  }
  for (uint32_t i = n; i < kNameUnits; ++i) out[i] = 0;
  return n;
}

inline bool Finite(std::initializer_list<float> values) {
  for (float v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace wire
