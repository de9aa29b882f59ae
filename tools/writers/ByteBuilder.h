// A little-endian byte builder for the data writers.
#pragma once

#include <cstdint>
#include <string>

namespace hx::data {

class ByteBuilder {
 public:
  ByteBuilder& Tag(const char* four) {
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(four[i]));
    return *this;
  }
  ByteBuilder& U8(uint8_t v) {
    m_b += static_cast<char>(v);
    return *this;
  }
  ByteBuilder& U16(uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
  ByteBuilder& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  ByteBuilder& Text(const std::u16string& s) {
    for (char16_t c : s) U16(c);
    return *this;
  }
  const std::string& Str() const { return m_b; }
  size_t Size() const { return m_b.size(); }
  // The first `n` bytes (a file cut short).
  std::string Cut(size_t n) const { return m_b.substr(0, n); }

 private:
  std::string m_b;
};

}  // namespace hx::data
