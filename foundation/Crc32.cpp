// CRC-32 without final complement.
#include "foundation/Crc32.h"

// The constructor folds each byte value through eight shift steps into a table, so that Compute
// needs one lookup and one shift per input byte.
CCrc32::CCrc32() {
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    m_Table[i] = c;
  }
}

uint32_t CCrc32::Compute(const void* data, size_t length) const {
  const auto* bytes = static_cast<const uint8_t*>(data);
  uint32_t c = m_Start;
  for (size_t i = 0; i < length; ++i) c = m_Table[(c ^ bytes[i]) & 0xFFu] ^ (c >> 8);
  return c;
}
