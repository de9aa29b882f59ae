// The chat line queue.
#include "client/ui/ChatQueue.h"

#include <algorithm>
#include <cstring>

// Push stores prefix and text back to back in one record and drops a line once there are more than
// 192; Rewind followed by repeated Pop calls reads the lines back.
void CHXO_ChatQueue::Push(const char16_t* text, int32_t textLength, uint32_t kind, const char16_t* prefix,
                          int32_t prefixLength, uint32_t parameter) {
  if (!text || textLength < 1) return;
  ChatLine* line = m_Lines.Alloc();
  if (!line) return;
  const uint32_t prefixUnits = prefix ? std::min<uint32_t>(std::max(prefixLength, 0), ChatLine::kUnits) : 0;
  // A prefix of 20 units leaves 236 for the text.
  const uint32_t textUnits = std::min<uint32_t>(static_cast<uint32_t>(textLength), ChatLine::kUnits - prefixUnits);
  line->kind = kind;
  line->prefixLength = prefixUnits;
  line->parameter = parameter;
  if (prefixUnits) std::memcpy(line->buffer, prefix, prefixUnits * sizeof(char16_t));
  std::memcpy(line->buffer + prefixUnits, text, textUnits * sizeof(char16_t));
  line->totalLength = prefixUnits + textUnits;
  if (m_Lines.Count() > kMaxLines) {
    // Reading shares this cursor, so a push into a full queue also moves the place Pop reads from.
    m_Lines.Rewind();
    m_Lines.FreeAtCursor();
  }
}

uint32_t CHXO_ChatQueue::Pop(char16_t* out, uint32_t max, uint32_t* kind, uint32_t* prefixLength,
                             uint32_t* parameter) {
  ChatLine* line = m_Lines.Cursor();
  if (!line) return 0;
  m_Lines.Advance();
  if (kind) *kind = line->kind;
  if (prefixLength) *prefixLength = line->prefixLength;
  if (parameter) *parameter = line->parameter;
  // With a null out the line is still passed and the result is 0, the same as at the end.
  const uint32_t units = out ? std::min(line->totalLength, max) : 0;
  if (units) std::memcpy(out, line->buffer, units * sizeof(char16_t));
  return units;
}
