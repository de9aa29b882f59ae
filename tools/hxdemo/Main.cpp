// hxdemo <source folder> <GPU program folder> <output folder>: writes the demo data set and
// prints its checksum.
#include "tools/hxdemo/DemoData.h"

#include <cinttypes>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: hxdemo <source folder> <GPU program folder> <output folder>\n");
    return 2;
  }
  std::vector<std::string> files;
  std::string error;
  if (!hx::demo::GenerateDemoData(argv[1], argv[2], argv[3], &files, &error)) {
    std::fprintf(stderr, "hxdemo: %s\n", error.c_str());
    return 1;
  }
  std::printf("hxdemo: %zu files in %s, checksum %016" PRIx64 "\n", files.size(), argv[3],
              hx::demo::ChecksumFiles(argv[3], files));
  return 0;
}
