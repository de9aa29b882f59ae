// A private working folder for a fuzz target's files, entered once per process.
#pragma once

#include <stdlib.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "fuzz/FuzzFile.h"
#include "platform/sys/Sys.h"

inline void EnterFuzzFolder() {
  static bool entered = false;
  if (entered) return;
  entered = true;
  static char pattern[] = "/tmp/hx_fuzz_XXXXXX";
  if (mkdtemp(pattern) && chdir(pattern) == 0) platform::CreateDirectoryA("userdata");
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
  });
  platform::ClearPathCache();
}

// Writes the file (no temporary and rename: the folder is the target's own).
inline void WriteFuzzFile(const char* name, const uint8_t* data, size_t size) {
  if (WriteFuzzInput(name, data, size) != 0) std::abort();
}
