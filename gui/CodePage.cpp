// Keyboard code page, lead bytes and double-byte conversion.
#include "gui/CodePage.h"

#include <iconv.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

// The first variable that is set and not empty decides alone. Only the first five characters are
// compared, so "zh_CN.UTF-8" gives 936, and an unset or other locale falls back to 1252.
int32_t KeyboardCodePage() {
  const char* locale = nullptr;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    locale = std::getenv(name);
    if (locale && *locale) break;
  }
  if (!locale) return 1252;
  if (std::strncmp(locale, "zh_CN", 5) == 0) return 936;
  if (std::strncmp(locale, "zh_TW", 5) == 0 || std::strncmp(locale, "zh_HK", 5) == 0) return 950;
  return 1252;
}

// Under any other code page the result is false, so each byte stands as a character of its own.
bool IsLeadByte(int32_t codePage, uint8_t byte) {
  return (codePage == 936 || codePage == 950) && byte >= 0x81 && byte <= 0xFE;
}

// *unit is written only on success; a caller must not read it after false.
bool ConvertDoubleByte(int32_t codePage, uint8_t lead, uint8_t trail, char16_t* unit) {
  const char* from = codePage == 936 ? "GBK" : codePage == 950 ? "BIG5" : nullptr;
  if (!from || !unit) return false;
  iconv_t cd = iconv_open("UTF-16LE", from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
  // Room for two units: one unit leaves outLeft at 2, while a pair that yields two leaves 0 and is
  // refused.
  unsigned char out[4] = {};
  char* inPtr = in;
  char* outPtr = reinterpret_cast<char*>(out);
  size_t inLeft = 2, outLeft = sizeof(out);
  const size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  // Exactly one unit from both bytes.
  if (done == static_cast<size_t>(-1) || inLeft != 0 || outLeft != 2) return false;
  *unit = static_cast<char16_t>(out[0] | out[1] << 8);
  return true;
}
