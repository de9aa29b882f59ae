// hxdata <description> <output>: writes the data file a text description gives.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/hxdata/Description.h"

// Parses the description in full before it opens the output, so a bad description leaves an
// existing output file as it was. Returns 2 for a wrong argument count and 1 when a later stage
// fails.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: hxdata <description> <output>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "hxdata: cannot open %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::vector<uint8_t> image;
  std::string error;
  if (!hx::data::BuildFromDescription(text.str(), &image, &error)) {
    std::fprintf(stderr, "hxdata: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  // A failed open leaves the stream in its failed state, so it is caught here as well.
  if (!out) {
    std::fprintf(stderr, "hxdata: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
