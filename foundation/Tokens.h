// The token reader of every text format (whitespace-separated tokens, "//" comments), the
// file-name helpers and the case-blind name hash. Texts are byte arrays with an explicit
// length; every output buffer comes with its capacity and is always terminated (cap > 0).
#pragma once

#include <cstddef>
#include <cstdint>

// Longest token copied; longer tokens are cut (the reader still moves past all of them).
constexpr uint32_t kMaxTokenLength = 255;

// Copies the next token of text[0, length) into `token` (cut to min(255, tokenCap-1)) and
// returns the offset just behind it; 0, with an empty token, when no token is left. "//"
// where a token would start comments out the rest of the line (up to CR LF).
uint32_t GetToken(const char* text, char* token, size_t tokenCap, uint32_t length);
template <size_t N>
uint32_t GetToken(const char* text, char (&token)[N], uint32_t length) {
  return GetToken(text, token, N, length);
}
// Walks the tokens of a text (not necessarily terminated) with GetToken.
class CBRG_TokenReader {
 public:
  CBRG_TokenReader(const char* text, uint32_t length) : m_pText(text), m_Length(length) {}
  // Reads the next token; false (empty token) at the end of the text.
  bool Next();
  const char* Token() const { return m_Token; }
  // Case-blind comparison of the current token.
  bool Is(const char* keyword) const;

 private:
  const char* m_pText;
  uint32_t m_Length;
  uint32_t m_Pos = 0;
  char m_Token[kMaxTokenLength + 1] = {};
};
uint32_t CountTokens(const char* text, uint32_t length);
// 1 when every character is a digit, "+", "-" or "." (the empty token too), else 0.
int IsNumericToken(const char* token);

// Copies the characters before the first CR LF (all of them when there is none), cut to
// lineCap-1, and returns the length consumed: the copied line plus 2, or `length`.
uint32_t CopyLine(const char* text, char* line, size_t lineCap, uint32_t length);
template <size_t N>
uint32_t CopyLine(const char* text, char (&line)[N], uint32_t length) {
  return CopyLine(text, line, N, length);
}

// The part after the last "\", "/" or ":" (a separator in first place does not count), cut
// to nameCap-1. Returns 1.
int GetFileNamePart(const char* path, char* name, size_t nameCap);
template <size_t N>
int GetFileNamePart(const char* path, char (&name)[N]) {
  return GetFileNamePart(path, name, N);
}
// The text after the last "." unless that dot is the first character; without such a dot
// `extension` is left untouched.
void GetFileExtension(const char* path, char* extension, size_t extensionCap);
template <size_t N>
void GetFileExtension(const char* path, char (&extension)[N]) {
  GetFileExtension(path, extension, N);
}
// Replaces in place everything after the last "." (not the first character) of the path held
// in a buffer of `pathCap` bytes. A path without such a dot is left as it is. False, with the
// path unchanged, when the new extension does not fit.
bool ReplaceFileExtension(char* path, size_t pathCap, const char* extension);
template <size_t N>
bool ReplaceFileExtension(char (&path)[N], const char* extension) {
  return ReplaceFileExtension(path, N, extension);
}

// h = h * 33 + lower(c) over the characters taken as signed bytes, 32-bit wrap; only "A"-"Z"
// are lowered. nullptr gives 0.
uint32_t HashStringNoCaseOrNull(const char* text);
// The same without the null test: `text` must not be null.
uint32_t HashStringNoCase(const char* text);
