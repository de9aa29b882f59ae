// Token reader, file-name helpers and name hash.
#include "foundation/Tokens.h"

#include <cstring>

#include "platform/sys/Sys.h"

namespace {

bool IsWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Offset behind the "//" comment that starts at `pos` after whitespace, or `pos` itself when
// none starts there.
uint32_t SkipComment(const char* text, uint32_t pos, uint32_t length) {
  // pos never exceeds length, so the unsigned difference cannot wrap.
  if (length - pos < 2) return pos;
  uint32_t i = pos;
  while (i < length - 1 && IsWhitespace(text[i])) ++i;
  if (i + 1 >= length || text[i] != '/' || text[i + 1] != '/') return pos;
  // Only "\r\n" ends a comment; a lone "\n" is part of it. Without a line end the comment runs to
  // the end of the text.
  for (i += 2; i + 1 < length; ++i) {
    if (text[i] == '\r' && text[i + 1] == '\n') return i + 2;
  }
  return length;
}

// Copies count bytes cut to cap-1 and terminates.
void CopyCut(char* out, size_t cap, const char* from, size_t count) {
  if (out == nullptr || cap == 0) return;
  if (count > cap - 1) count = cap - 1;
  std::memcpy(out, from, count);
  out[count] = '\0';
}

// Index of the last "." in a path unless it is the first character; -1 when there is none.
ptrdiff_t ExtensionDot(const char* path) {
  // A name such as ".cfg" counts as having no extension.
  const char* dot = std::strrchr(path, '.');
  if (dot == nullptr || dot == path) return -1;
  return dot - path;
}

}  // namespace

uint32_t GetToken(const char* text, char* token, size_t tokenCap, uint32_t length) {
  if (token != nullptr && tokenCap > 0) token[0] = '\0';
  if (text == nullptr) return 0;
  uint32_t pos = 0;
  // Each pass skips one comment with the whitespace before it, so comments on successive lines all
  // go. An unchanged position means none is left.
  for (;;) {
    uint32_t next = SkipComment(text, pos, length);
    if (next == pos) break;
    pos = next;
  }
  while (pos < length && IsWhitespace(text[pos])) ++pos;
  if (pos >= length) return 0;
  uint32_t end = pos;
  while (end < length && !IsWhitespace(text[end])) ++end;
  uint32_t count = end - pos;
  if (count > kMaxTokenLength) count = kMaxTokenLength;
  CopyCut(token, tokenCap, text + pos, count);
  // The offset behind the whole token, even when the copy was cut, so the caller does not resume
  // inside it. It is at least 1, which keeps 0 free to mean no token. A "//" inside a token does
  // not end it.
  return end;
}

uint32_t CountTokens(const char* text, uint32_t length) {
  char token[kMaxTokenLength + 1];
  uint32_t count = 0;
  uint32_t pos = 0;
  while (pos < length) {
    uint32_t step = GetToken(text + pos, token, sizeof(token), length - pos);
    if (step == 0) break;
    ++count;
    pos += step;
  }
  return count;
}

bool CBRG_TokenReader::Next() {
  uint32_t step = m_Pos < m_Length ? GetToken(m_pText + m_Pos, m_Token, m_Length - m_Pos) : 0;
  if (step == 0) {
    // Parking the position at the end makes later calls fail as well.
    m_Pos = m_Length;
    m_Token[0] = '\0';
    return false;
  }
  m_Pos += step;
  return true;
}

bool CBRG_TokenReader::Is(const char* keyword) const {
  return platform::StrCompareNoCase(m_Token, keyword) == 0;
}

// Only the characters are checked, not their order: "-1.5" gives 1 and "1e5" gives 0, while
// nullptr and an empty token give 1.
int IsNumericToken(const char* token) {
  if (token == nullptr) return 1;
  for (const char* c = token; *c != '\0'; ++c) {
    if (!((*c >= '0' && *c <= '9') || *c == '+' || *c == '-' || *c == '.')) return 0;
  }
  return 1;
}

uint32_t CopyLine(const char* text, char* line, size_t lineCap, uint32_t length) {
  if (text == nullptr) {
    CopyCut(line, lineCap, "", 0);
    return 0;
  }
  for (uint32_t i = 0; i + 1 < length; ++i) {
    if (text[i] == '\r' && text[i + 1] == '\n') {
      CopyCut(line, lineCap, text, i);
      // Past the line break, where the next line starts: "ab\r\ncd" copies "ab" and returns 4.
      return i + 2;
    }
  }
  CopyCut(line, lineCap, text, length);
  return length;
}

int GetFileNamePart(const char* path, char* name, size_t nameCap) {
  if (path == nullptr) path = "";
  const char* start = path;
  // The scan starts at the second character, so a leading separator stays in the name: "/a" yields
  // "/a", while "C:\dir\a.txt" yields "a.txt". An empty path starts on its terminator instead of
  // behind it.
  for (const char* c = path + (path[0] != '\0' ? 1 : 0); *c != '\0'; ++c) {
    if (*c == '\\' || *c == '/' || *c == ':') start = c + 1;
  }
  CopyCut(name, nameCap, start, std::strlen(start));
  return 1;
}

void GetFileExtension(const char* path, char* extension, size_t extensionCap) {
  if (path == nullptr) return;
  ptrdiff_t dot = ExtensionDot(path);
  // Without an extension the caller's buffer keeps its old content.
  if (dot < 0) return;
  const char* from = path + dot + 1;
  CopyCut(extension, extensionCap, from, std::strlen(from));
}

bool ReplaceFileExtension(char* path, size_t pathCap, const char* extension) {
  if (path == nullptr || extension == nullptr) return false;
  ptrdiff_t dot = ExtensionDot(path);
  if (dot < 0) return true;
  size_t extLength = std::strlen(extension);
  // Tested before writing, so a failure leaves the path intact. The >= reserves room for the
  // terminator: "a.txt" to "jpeg" needs 1 + 1 + 4 characters and so a pathCap of at least 7.
  if (static_cast<size_t>(dot) + 1 + extLength >= pathCap) return false;
  std::memcpy(path + dot + 1, extension, extLength + 1);
  return true;
}

uint32_t HashStringNoCase(const char* text) {
  uint32_t h = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    // The signed cast gives bytes above 127 the same value whether or not plain char is signed.
    // Only A to Z are folded: "Ab" and "ab" both hash to 97 * 33 + 98 = 3299.
    int32_t ch = static_cast<signed char>(*c);
    if (ch >= 'A' && ch <= 'Z') ch += 'a' - 'A';
    h = h * 33u + static_cast<uint32_t>(ch);
  }
  return h;
}

uint32_t HashStringNoCaseOrNull(const char* text) {
  // nullptr shares the hash 0 with the empty string.
  return text == nullptr ? 0 : HashStringNoCase(text);
}
