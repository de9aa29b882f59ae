// Text templates: the expansion of any raw text with arguments taken from the input's head.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "client/data/Data.h"
#include "client/data/StringTable.h"

// Expands one fuzzed template at three output capacities and traps when the returned length
// exceeds the capacity. Two head bytes give debug level and argument count, up to 64 bytes fill
// the arguments, and the rest is the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static CHXO_Data game;
  CHXO_StringTable table;
  table.SetSources(&game, nullptr, nullptr);
  table.SetDebugLevel(data[0] & 3);
  const uint32_t count = data[1] & 0x1F;
  uint32_t args[16] = {};
  data += 2;
  size -= 2;
  const size_t argBytes = std::min<size_t>(size, 64);
  std::memcpy(args, data, argBytes);
  data += argBytes;
  size -= argBytes;
  char16_t raw[CHXO_StringTable::kMaxText];
  const int length = static_cast<int>(std::min<size_t>(size / 2, CHXO_StringTable::kMaxText));
  std::memcpy(raw, data, static_cast<size_t>(length) * 2);
  // Leaves before raw[0] is set, so the forced "(" replaces a unit that was really read.
  if (length == 0) return 0;
  raw[0] = u'(';
  char16_t out[300];
  for (int capacity : {1, 17, 300}) {
    // The count can be up to 31, so it is held to the 16 entries of args.
    const int n = table.ExpandTemplate(1, raw, length, out, capacity, std::min<uint32_t>(count, 16), args);
    if (n > capacity) __builtin_trap();
  }
  return 0;
}
