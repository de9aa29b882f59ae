// The keyboard's ANSI code page and double-byte characters: 936 for zh_CN, 950 for zh_TW and
// zh_HK locales, else 1252; lead bytes of 936 (GBK) and 950 (Big5); a lead and trail byte
// pair to one UTF-16 unit through iconv.
#pragma once

#include <cstdint>

// The code page of the current locale (LC_ALL, LC_CTYPE, then LANG).
int32_t KeyboardCodePage();
// A byte that starts a two-byte character in that code page.
bool IsLeadByte(int32_t codePage, uint8_t byte);
// The UTF-16 unit of a lead and trail byte; false when the pair is no character of the page.
bool ConvertDoubleByte(int32_t codePage, uint8_t lead, uint8_t trail, char16_t* unit);
