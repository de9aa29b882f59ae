// Helpers of the text lists: loading a list whole through the file system, and the
// conversion of numeric tokens.
#pragma once

#include <climits>
#include <cstdint>
#include <cstdlib>

#include "foundation/FileSystem.h"
#include "platform/sys/Sys.h"

// Loads the file (a new buffer), calls parse(text, length) and frees the file image. The text
// is not terminated. E_FAIL when the file cannot be loaded, else what parse returns.
template <class Parse>
platform::HRESULT LoadListFile(CBRG_FileSystem* fileSystem, const char* fileName, Parse parse) {
  if (fileSystem == nullptr || fileName == nullptr) return platform::E_FAIL;
  uint8_t* data = nullptr;
  uint32_t size = 0;
  if (platform::Failed(fileSystem->LoadFile(fileName, &data, &size, 1))) return platform::E_FAIL;
  platform::HRESULT hr = parse(reinterpret_cast<const char*>(data), size);
  fileSystem->FreeFile(data);
  return hr;
}

// Leading decimal integer of a token as atoi reads it ("2.5" gives 2), clamped to 32 bits.
inline int32_t ParseLeadingInt(const char* token) {
  long long value = std::strtoll(token, nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}
