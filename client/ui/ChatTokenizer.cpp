// The chat command tokenizer.
#include "client/ui/ChatTokenizer.h"

#include <algorithm>
#include <cstring>

// SetLine keeps a copy of the line and records where each word starts; GetWord copies from such a
// start up to the next blank, a zero unit, or the line's end.
void CHXO_ChatTokenizer::SetLine(const char16_t* units, uint32_t count) {
  m_nLength = units ? std::min(count, kMaxUnits) : 0;
  std::memset(m_Line, 0, sizeof(m_Line));
  if (m_nLength) std::memcpy(m_Line, units, m_nLength * sizeof(char16_t));
  m_nWords = 1;
  m_WordStarts[0] = 0;
  // Only the stored units are walked: a short line never picks up words of an older one.
  for (uint32_t i = 1; i <= m_nLength && m_nWords < kMaxWords; ++i) {
    const char16_t unit = m_Line[i - 1];
    if (unit == 0) break;
    // Double blanks give an empty word: "a  b" has starts 0, 2 and 3.
    if (unit == u' ') m_WordStarts[m_nWords++] = i;
  }
}

template <class Unit>
int32_t CHXO_ChatTokenizer::GetWord(uint32_t index, Unit* out, uint32_t max, int32_t rest) const {
  // Before the first SetLine there are no words, so index 0 gives -1; after an empty line it gives
  // 0.
  if (index >= m_nWords) return -1;
  if (m_nLength == 0 || !out) return 0;
  uint32_t copied = 0;
  for (uint32_t i = m_WordStarts[index]; i < m_nLength && copied < max; ++i) {
    const char16_t unit = m_Line[i];
    if (unit == 0 || (!rest && unit == u' ')) break;
    out[copied++] = static_cast<Unit>(unit);
  }
  if (rest) {
    while (copied > 0 && out[copied - 1] == static_cast<Unit>(u' ')) --copied;
  }
  return static_cast<int32_t>(copied);
}

int32_t CHXO_ChatTokenizer::GetWordA(uint32_t index, char* out, uint32_t max, int32_t rest) const {
  const int32_t n = GetWord(index, out, max, rest);
  // GetWord may fill all max characters, so n can equal max here.
  if (n >= 0 && out && m_nLength != 0) out[n] = '\0';
  return n;
}

int32_t CHXO_ChatTokenizer::GetWordW(uint32_t index, char16_t* out, uint32_t max, int32_t rest) const {
  return GetWord(index, out, max, rest);
}
