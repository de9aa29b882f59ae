// Arbitrary units as a command line, then every word read both ways with arbitrary limits.
#include <cstddef>
#include <algorithm>
#include <cstdint>

#include "client/ui/ChatTokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint32_t max = data[0];
  const int32_t rest = data[1] & 1;
  char16_t units[700];
  const size_t count = std::min<size_t>((size - 2) / 2, 700);
  for (size_t i = 0; i < count; ++i) units[i] = static_cast<char16_t>(data[2 + i * 2] | data[3 + i * 2] << 8);
  CHXO_ChatTokenizer tokenizer;
  tokenizer.SetLine(units, static_cast<uint32_t>(count));
  char narrow[257];
  char16_t wide[256];
  for (uint32_t index = 0; index < 70; ++index) {
    tokenizer.GetWordA(index, narrow, max, rest);
    tokenizer.GetWordW(index, wide, max, rest);
  }
  return 0;
}
