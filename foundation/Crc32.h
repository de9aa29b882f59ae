// Table-driven CRC-32 (reflected IEEE polynomial) that starts at 0xFFFFFFFF and, unlike the
// usual form, returns the register without the final complement.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class CCrc32 {
 public:
  CCrc32();
  // CRC of the bytes; a length of 0 gives the start value 0xFFFFFFFF.
  uint32_t Compute(const void* data, size_t length) const;
  uint32_t TableEntry(uint8_t index) const { return m_Table[index]; }

 private:
  std::array<uint32_t, 256> m_Table;
  uint32_t m_Start = 0xFFFFFFFFu;
};
