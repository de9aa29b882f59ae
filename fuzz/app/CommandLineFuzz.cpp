// Command line: split into tokens and compared with the launch and second tokens.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/Entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> tokens = SplitCommandLine(line);
  size_t total = 0;
  for (const std::string& t : tokens) {
    if (t.empty() || t.find_first_of(" \n") != std::string::npos) __builtin_trap();
    total += t.size();
  }
  if (total > size) __builtin_trap();
  HasToken(tokens, "Kv7_LaunchUpdater@hxonline_token2026");
  return 0;
}
