// Runs the token reader, line copier and path helpers over arbitrary text.
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/Tokens.h"

// Walks the same bytes with the token reader and then the line copier, trapping on a step beyond
// the remaining length, and gives the text before the first zero byte to the path helpers. The
// input has no terminating zero of its own, so both walks depend on the length passed in.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1u << 20) return 0;
  const char* text = reinterpret_cast<const char*>(data);
  auto length = static_cast<uint32_t>(size);

  uint32_t tokens = 0;
  char token[256];
  for (uint32_t pos = 0; pos < length;) {
    uint32_t step = GetToken(text + pos, token, length - pos);
    if (step == 0) break;
    if (step > length - pos || std::strlen(token) > 255) __builtin_trap();
    pos += step;
    ++tokens;
  }
  if (CountTokens(text, length) != tokens) __builtin_trap();

  char line[32];
  for (uint32_t pos = 0; pos < length;) {
    uint32_t step = CopyLine(text + pos, line, length - pos);
    // Here a zero step is an error, unlike in the token walk, where it ends the loop.
    if (step == 0 || step > length - pos) __builtin_trap();
    pos += step;
  }

  std::string path(text, size);
  path = path.c_str();  // up to the first zero byte
  char part[16];
  GetFileNamePart(path.c_str(), part);
  char extension[8] = "";
  GetFileExtension(path.c_str(), extension);
  IsNumericToken(path.c_str());
  HashStringNoCaseOrNull(path.c_str());
  char buffer[64] = {};
  std::strncpy(buffer, path.c_str(), sizeof(buffer) - 1);
  ReplaceFileExtension(buffer, "extension");
  return 0;
}
