// Fuzz target: hit-mask files; a loaded mask's bits are all inside what was read.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/FileSystem.h"
#include "fuzz/FuzzFile.h"
#include "gui/HitMask.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = [] {
    char pattern[] = "/tmp/hxfuzzmaskXXXXXX";
    const char* made = mkdtemp(pattern);
    return std::string(made ? made : "/tmp");
  }();
  const std::string path = folder + "/fuzz.msk";
  if (WriteFuzzInput(path.c_str(), data, size) != 0) return 0;
  // Made once: a file system allocates its index and read buffers.
  static CBRG_FileSystem* fileSystem = [] {
    auto* files = new CBRG_FileSystem();
    files->AddSearchDir(folder.c_str());
    return files;
  }();
  CGUI_HitMask mask;
  if (mask.Load("fuzz.msk", fileSystem)) {
    if (static_cast<uint64_t>(mask.BytesPerRow()) * mask.Height() + 16 > size) std::abort();
    // The last pixel, its coordinates cut to the 32-bit range the queries take.
    const auto last = [](uint32_t n) { return static_cast<int32_t>(std::min<int64_t>(int64_t{n} - 1, INT32_MAX)); };
    volatile bool solid = mask.IsSolid(last(mask.Width()), last(mask.Height()));
    (void)solid;
  }
  std::remove(path.c_str());
  return 0;
}
