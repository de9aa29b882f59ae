// Server-name list files: names of at most 23 characters, comments skipped.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "client/game/SmallClasses.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const ServerName& name : ParseServerNames(reinterpret_cast<const char*>(data), size)) {
    const size_t length = strnlen(name.data(), name.size());
    if (length == 0 || length > 23) __builtin_trap();
  }
  return 0;
}
