// Feeds arbitrary bytes to the "FileLoc.dir" index reader and looks names up afterwards.
#include <cstdint>
#include <cstring>

#include "foundation/FileSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CBRG_FileSystem fs;
  if (platform::Succeeded(fs.ReadFileLocDirFromMemory(data, size))) {
    fs.FindIndexPath("a.txt");
    fs.FindIndexPath("");
    // Look up the name of the first record through the index.
    if (size >= 12 + 260 && platform::LoadU32LE(data + 8) > 0) {
      char path[257] = {};
      std::memcpy(path, data + 16, 256);  // the whole field: an accepted key ends inside it
      uint32_t offset = platform::LoadU32LE(data + 12);
      if (offset < 256 && fs.FindIndexPath(path + offset) == nullptr) __builtin_trap();
    }
  }
  return 0;
}
