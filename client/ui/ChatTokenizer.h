// The command line the slash-command interpreter works on, handed out word by word as 8-bit
// text or UTF-16. Main thread only.
#pragma once

#include <cstdint>

class CHXO_ChatTokenizer {
 public:
  static constexpr uint32_t kMaxUnits = 512;
  static constexpr uint32_t kMaxWords = 64;

  CHXO_ChatTokenizer() = default;
  virtual ~CHXO_ChatTokenizer() = default;

  // Stores the first 512 units and finds the words (every blank starts a new one).
  void SetLine(const char16_t* units, uint32_t count);
  // Word `index` (rest != 0: to the end of the line, trailing blanks removed). Returns the
  // characters written, 0 for an empty line, -1 for an index beyond the words. GetWordA keeps
  // each unit's low byte and writes a NUL after them: `out` needs max + 1 bytes.
  int32_t GetWordA(uint32_t index, char* out, uint32_t max, int32_t rest) const;
  int32_t GetWordW(uint32_t index, char16_t* out, uint32_t max, int32_t rest) const;
  uint32_t WordCount() const { return m_nWords; }

 private:
  template <class Unit>
  int32_t GetWord(uint32_t index, Unit* out, uint32_t max, int32_t rest) const;

  char16_t m_Line[kMaxUnits] = {};
  uint32_t m_WordStarts[kMaxWords] = {};
  uint32_t m_nLength = 0;
  uint32_t m_nWords = 0;
};
