// Runs every file of the given folders (or single files) through one fuzz target, picked by
// name, so each fuzz target's seed corpus is an ordinary test:
//   hx_fuzz_corpus <target> <folder or file>...
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/CorpusTargets.h"

// Replays stored inputs through one fuzz target. main finds the target by name, then takes each
// further argument as a file or a folder searched recursively, and RunFile reads each file whole
// and calls the target once on its bytes. Files that cannot be opened are counted and make the
// exit code 1, while wrong usage gives 2.
static int RunFile(const FuzzTarget& target, const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot open %s\n", path.c_str());
    return 1;
  }
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The target's result is not used; a broken check shows by ending the process.
  target.run(bytes.data(), bytes.size());
  return 0;
}

static const FuzzTarget* FindTarget(const char* name) {
  for (size_t i = 0; i < kFuzzTargetCount; ++i) {
    if (std::strcmp(kFuzzTargets[i].name, name) == 0) return &kFuzzTargets[i];
  }
  return nullptr;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <target> <folder or file>...\n", argv[0]);
    return 2;
  }
  const FuzzTarget* target = FindTarget(argv[1]);
  if (!target) {
    std::fprintf(stderr, "unknown fuzz target %s; targets:", argv[1]);
    for (size_t i = 0; i < kFuzzTargetCount; ++i) std::fprintf(stderr, " %s", kFuzzTargets[i].name);
    std::fprintf(stderr, "\n");
    return 2;
  }
  int failures = 0;
  int count = 0;
  for (int i = 2; i < argc; ++i) {
    std::filesystem::path arg(argv[i]);
    if (std::filesystem::is_directory(arg)) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(arg)) {
        if (entry.is_regular_file()) {
          failures += RunFile(*target, entry.path());
          ++count;
        }
      }
    } else {
      // A path that does not exist also comes here and is reported as a failed open.
      failures += RunFile(*target, arg);
      ++count;
    }
  }
  // An empty folder fails the run, so a lost corpus does not pass as a success.
  if (count == 0) {
    std::fprintf(stderr, "no corpus files\n");
    return 1;
  }
  std::printf("%d corpus files run through %s\n", count, target->name);
  return failures == 0 ? 0 : 1;
}
