// Word readers of the slash commands.
#include "client/game/ChatCommandWords.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace chatwords {

Word Read(const CHXO_ChatTokenizer& line, uint32_t index) {
  Word w;
  w.n = line.GetWordA(index, w.text, kCapacity, 0);
  // A missing word becomes an empty string, so Is and ReadInt can take the text without asking
  // Present first.
  if (w.n <= 0) w.text[0] = '\0';
  return w;
}

WideWord ReadWide(const CHXO_ChatTokenizer& line, uint32_t index, int32_t rest) {
  WideWord w;
  w.n = line.GetWordW(index, w.text, kCapacity, rest);
  return w;
}

namespace {
// Folds A to Z only, whatever the locale; other bytes must match exactly.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool Is(const char* text, std::initializer_list<const char*> words) {
  for (const char* word : words) {
    size_t i = 0;
    while (text[i] && word[i] && Lower(text[i]) == Lower(word[i])) ++i;
    // Both must end together, so "lo" does not match "lol".
    if (text[i] == '\0' && word[i] == '\0') return true;
  }
  return false;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int32_t ReadInt(const char* text) {
  uint32_t i = 0;
  while (i < kNumberChars && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < kNumberChars && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t value = 0;
  // Capping at 2147483648 after each digit keeps the 64-bit value from overflowing. That is one
  // above the largest int32_t so that -2147483648 is still read exactly, while the positive number
  // is clamped to 2147483647 below.
  for (; i < kNumberChars && IsDigit(text[i]); ++i)
    value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t{std::numeric_limits<int32_t>::max()} + 1);
  if (negative) value = -value;
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

uint32_t ReadUnsigned(const char* text) { return static_cast<uint32_t>(ReadInt(text)); }

uint32_t NameHash(const CCrc32& crc, const char16_t* name, int32_t length, int32_t maxUnits) {
  int32_t units = std::max(length, 0);
  if (maxUnits != kWholeWord) units = std::min(units, maxUnits);
  // Keeps the loop inside the buffer, which holds two bytes for each of kCapacity units.
  units = std::min<int32_t>(units, static_cast<int32_t>(kCapacity));
  uint8_t bytes[kCapacity * 2];
  for (int32_t i = 0; i < units; ++i) {
    // Low byte first on any host, so the hash does not depend on its byte order: 0x0041 gives 41
    // 00.
    bytes[2 * i] = static_cast<uint8_t>(name[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<uint8_t>(name[i] >> 8);
  }
  return crc.Compute(bytes, static_cast<size_t>(units) * 2);
}

}  // namespace chatwords
