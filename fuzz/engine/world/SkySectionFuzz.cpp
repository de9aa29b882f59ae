// Reads the [sky] texture names from an arbitrary "Weather.ini".
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/world/Sky.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1u << 16) return 0;
  char path[] = "/tmp/hx_sky_fuzz_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return 0;
  size_t written = 0;
  while (written < size) {
    ssize_t n = write(fd, data + written, size - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  close(fd);
  char names[4][256];
  CBRG_Sky::ReadSkySection(path, names);
  unlink(path);
  for (auto& name : names) {
    if (strnlen(name, sizeof(name)) >= sizeof(name)) __builtin_trap();
  }
  return 0;
}
