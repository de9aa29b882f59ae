// Packed colour.
#include "foundation/Color32.h"

#include "platform/sys/Sys.h"

namespace {

// The mask keeps an out-of-range component out of its neighbour's byte: 0.5 gives 127, 1.5 gives
// 126.
uint32_t ToByte(float component) {
  return static_cast<uint32_t>(platform::TruncateToInt(component * 255.0f)) & 0xFFu;
}

}  // namespace

CColor32::CColor32(float a, float r, float g, float b)
    : m_Value((ToByte(a) << 24) | (ToByte(r) << 16) | (ToByte(g) << 8) | ToByte(b)) {}
