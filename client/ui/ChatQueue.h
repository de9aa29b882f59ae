// The most recent incoming chat lines (at most 192), read back when the chat tab changes.
// Main thread only.
#pragma once

#include <cstdint>

#include "client/data/PoolList.h"

struct ChatLine {
  static constexpr uint32_t kUnits = 256;
  uint32_t kind;          // chat kind bits; 0x80 shows on every tab
  uint32_t totalLength;   // prefix + text units
  uint32_t prefixLength;  // units of the speaker prefix at the start of the buffer
  uint32_t parameter;     // colour of the text part
  char16_t buffer[kUnits];
};

class CHXO_ChatQueue {
 public:
  static constexpr uint32_t kMaxLines = 192;

  CHXO_ChatQueue() = default;
  virtual ~CHXO_ChatQueue() = default;
  CHXO_ChatQueue(const CHXO_ChatQueue&) = delete;
  CHXO_ChatQueue& operator=(const CHXO_ChatQueue&) = delete;

  // Appends a line; an empty text stores nothing. The prefix is cut to the buffer and the text
  // to the room left after it.
  void Push(const char16_t* text, int32_t textLength, uint32_t kind, const char16_t* prefix, int32_t prefixLength,
            uint32_t parameter);
  void Rewind() { m_Lines.Rewind(); }
  // Copies min(total, max) units of the line at the cursor and moves on; 0 past the newest line.
  uint32_t Pop(char16_t* out, uint32_t max, uint32_t* kind, uint32_t* prefixLength, uint32_t* parameter);
  void Clear() { m_Lines.Clear(); }
  uint32_t Count() const { return m_Lines.Count(); }

 private:
  CHXO_PoolList<ChatLine> m_Lines;
};
