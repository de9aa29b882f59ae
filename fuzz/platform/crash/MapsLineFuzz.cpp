// Lines of /proc/self/maps as the crash handler parses them: any bytes, no read past the line.
#include "platform/crash/Crash.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> line(data, data + size);  // exact size, so a read past it is caught
  platform::MapsEntry e;
  if (platform::ParseMapsLine(line.data(), line.size(), &e)) {
    if (e.end < e.start) abort();
    if (e.path < line.data() || e.path + e.pathLength > line.data() + line.size()) abort();
  }
  return 0;
}
