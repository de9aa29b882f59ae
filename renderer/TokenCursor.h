// A cursor over the tokens of a text (the engine's token reader) for the material parsers; a
// missing token reads as empty.
#pragma once

#include <strings.h>

#include <climits>
#include <cstdint>
#include <cstdlib>

#include "foundation/Tokens.h"

class TokenCursor {
 public:
  TokenCursor(const char* text, uint32_t position, uint32_t end) : m_pText(text), m_Position(position), m_End(end) {}

  // Reads the next token; false, with an empty token, at the end of the text.
  bool Next() {
    m_Token[0] = '\0';
    if (!m_pText || m_Position >= m_End) return false;
    const uint32_t used = GetToken(m_pText + m_Position, m_Token, m_End - m_Position);
    if (used == 0) {
      m_Position = m_End;
      return false;
    }
    m_Position += used;
    return true;
  }
  const char* Token() const { return m_Token; }
  bool Is(const char* word) const { return strcasecmp(m_Token, word) == 0; }
  bool IsNumber() const { return m_Token[0] != '\0' && IsNumericToken(m_Token); }
  uint32_t Position() const { return m_Position; }
  void Seek(uint32_t position) { m_Position = position; }

  // The next token as a number, or the fallback when it is none (the token is consumed).
  float NextFloat(float fallback) {
    Next();
    return IsNumber() ? std::strtof(m_Token, nullptr) : fallback;
  }
  int32_t NextInt(int32_t fallback) {
    Next();
    return IsNumber() ? TokenInt() : fallback;
  }
  // The token read as a decimal integer, clamped to the 32-bit range.
  int32_t TokenInt() const {
    const long long value = std::strtoll(m_Token, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int32_t>(value);
  }

 private:
  const char* m_pText;
  uint32_t m_Position;
  uint32_t m_End;
  char m_Token[kMaxTokenLength + 1] = {};
};
