// UTF-8, UTF-16 and code page 1252 conversions and 16-bit string helpers.
#include "platform/sys/Sys.h"

namespace platform {
namespace {

// Converts between UTF-8, UTF-16 and code page 1252, going through single code points for UTF-8
// and 16-bit units for the code page. Malformed UTF-8 and unpaired surrogates become U+FFFD, and
// characters the code page lacks become '?', so bad input never stops a conversion. The
// conversions take views and carry embedded zeros through; the U16 helpers work on zero-terminated
// strings and accept null.
constexpr char32_t kReplacement = 0xFFFD;

// Code points of bytes 0x80..0x9F in code page 1252; 0 marks the five undefined bytes.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char16_t Cp1252ToUnit(unsigned char c) {
  // Only this range differs from the Unicode values: 0x80 becomes U+20AC, while 0xE9 stays U+00E9.
  if (c >= 0x80 && c < 0xA0) {
    char16_t u = kCp1252High[c - 0x80];
    return u != 0 ? u : static_cast<char16_t>(c);  // undefined bytes map to C1 controls
  }
  return static_cast<char16_t>(c);
}

// Expects a code point that is no surrogate, which callers ensure. U+20AC takes the three-byte
// branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    // The remaining 20 bits split into two tens: U+1F600 leaves 0xF600, giving D83D and DE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// Decodes one UTF-8 sequence at text[i]; advances i; invalid input gives U+FFFD.
char32_t DecodeUtf8(std::string_view text, size_t& i) {
  // Needs i < text.size(). At least this byte is consumed, so a caller's loop always moves on.
  unsigned char c = static_cast<unsigned char>(text[i++]);
  if (c < 0x80) return c;
  int extra;
  char32_t cp;
  // Smallest code point that needs this sequence length; a lower result is an overlong form.
  char32_t min;
  if ((c & 0xE0) == 0xC0) {
    extra = 1, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3, cp = c & 0x07, min = 0x10000;
  } else {
    // A stray continuation byte or an impossible lead byte costs one byte and one U+FFFD.
    return kReplacement;
  }
  for (int k = 0; k < extra; ++k) {
    // The offending byte is not consumed, as it may begin the next character: E2 41 gives U+FFFD
    // and then 'A'.
    if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return kReplacement;
    cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
  }
  // Refuses overlong forms (C0 80 would be 0), values past Unicode's end and encoded surrogates
  // (ED A0 80 would be U+D800).
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return kReplacement;
  return cp;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // Enough for any input: no sequence yields more units than it has bytes.
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) AppendUtf16(out, DecodeUtf8(text, i));
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t u = text[i];
    if (u >= 0xD800 && u < 0xDC00) {
      if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600; the extra step of i skips the low
        // half.
        u = 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        ++i;
      } else {
        u = kReplacement;
      }
    } else if (u >= 0xDC00 && u < 0xE000) {
      u = kReplacement;
    }
    AppendUtf8(out, u);
  }
  return out;
}

std::u16string Cp1252ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char c : text) out.push_back(Cp1252ToUnit(static_cast<unsigned char>(c)));
  return out;
}

std::string Cp1252ToUtf8(std::string_view text) { return Utf16ToUtf8(Cp1252ToUtf16(text)); }

std::string Utf16ToCp1252(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t u : text) {
    // The five bytes that code page 1252 leaves undefined stand for the C1 controls both ways.
    bool undefinedByte = u >= 0x80 && u < 0xA0 && kCp1252High[u - 0x80] == 0;
    if (u < 0x80 || (u >= 0xA0 && u < 0x100) || undefinedByte) {
      out.push_back(static_cast<char>(u));
      continue;
    }
    char mapped = '?';
    // U+0000 was handled above, so the zero slots of the table cannot match. U+20AC is found at 0
    // and gives byte 0x80. Each half of a surrogate pair ends as its own '?'.
    for (int k = 0; k < 32; ++k)
      if (kCp1252High[k] == u) {
        mapped = static_cast<char>(0x80 + k);
        break;
      }
    out.push_back(mapped);
  }
  return out;
}

size_t U16Length(const char16_t* text) {
  if (text == nullptr) return 0;
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// `cap` counts 16-bit units, terminator included: cap 4 stores at most three units and the zero.
size_t U16Copy(char16_t* dst, size_t cap, const char16_t* src) {
  if (dst == nullptr || cap == 0) return 0;
  size_t n = 0;
  if (src != nullptr)
    while (n + 1 < cap && src[n] != 0) {
      dst[n] = src[n];
      ++n;
    }
  dst[n] = 0;
  return n;
}

// Orders by unit value, not by language or code point; null comes before any string.
int U16Compare(const char16_t* a, const char16_t* b) {
  if (a == nullptr || b == nullptr) return a == b ? 0 : (a == nullptr ? -1 : 1);
  for (;; ++a, ++b) {
    if (*a != *b || *a == 0) return static_cast<int>(*a) - static_cast<int>(*b);
  }
}

}  // namespace platform
