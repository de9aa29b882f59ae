// Word readers of the slash commands: words of the command line as 8-bit text or UTF-16,
// case-blind comparison, bounded saturating number readers and name hashes.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "client/ui/ChatTokenizer.h"
#include "foundation/Crc32.h"

namespace chatwords {

constexpr uint32_t kCapacity = 256;
constexpr uint32_t kReplyColour = 0xFFFF00FFu;
// The guild's chat type, and the reply to a guild line from a character in no guild.
constexpr uint32_t kGuildChat = 256;
constexpr uint32_t kNoGuildText = 2243;
// The text type the world server gives its refusals of a chat line (no clan, party, alliance).
constexpr uint8_t kRefusalTextType = 2;
constexpr int32_t kNameHashUnits = 20;
constexpr int32_t kWholeWord = -1;
// Digits read of a typed number: longer numbers saturate.
constexpr uint32_t kNumberChars = 19;

// One word as 8-bit text (low bytes); `n` <= 0 when the word is missing or empty.
struct Word {
  char text[kCapacity + 1] = {};
  int32_t n = 0;
  bool Present() const { return n > 0; }
};
struct WideWord {
  char16_t text[kCapacity] = {};
  int32_t n = 0;
  bool Present() const { return n > 0; }
};

Word Read(const CHXO_ChatTokenizer& line, uint32_t index);
// Word `index` alone (rest 0) or the rest of the line from it (rest 1).
WideWord ReadWide(const CHXO_ChatTokenizer& line, uint32_t index, int32_t rest);

// Case-blind whole-word comparison with any of the words.
bool Is(const char* text, std::initializer_list<const char*> words);
bool IsDigit(char c);
// The number at the start of `text` as atoi reads it (blanks, a sign, digits), from at most
// kNumberChars characters and saturated to 32 bits; 0 for no digits.
int32_t ReadInt(const char* text);
// ReadInt taken as unsigned (a negative number becomes a large value).
uint32_t ReadUnsigned(const char* text);
// CRC-32 over the little-endian bytes of the first `maxUnits` units (kWholeWord: all).
uint32_t NameHash(const CCrc32& crc, const char16_t* name, int32_t length, int32_t maxUnits);

}  // namespace chatwords
