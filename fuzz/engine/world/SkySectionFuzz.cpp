// Reads the [sky] texture names from an arbitrary "Weather.ini".
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/world/Sky.h"
#include "fuzz/FuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1u << 16) return 0;
  // One file for the whole run: a new name each run would grow the file layer's path cache.
  static std::string path;
  if (path.empty()) {
    char name[] = "/tmp/hx_sky_fuzz_XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return 0;
    close(fd);
    path = name;
  }
  if (WriteFuzzInput(path.c_str(), data, size) != 0) return 0;
  char names[4][256];
  CBRG_Sky::ReadSkySection(path.c_str(), names);
  for (auto& name : names) {
    if (strnlen(name, sizeof(name)) >= sizeof(name)) __builtin_trap();
  }
  return 0;
}
