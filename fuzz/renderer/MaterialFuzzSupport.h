// A file system for the material fuzz targets: one named file holds the fuzz input, every
// other ".tga" name is a 2x2 image, anything else is missing.
#pragma once

#include <strings.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/FileSystem.h"

// Answers load requests from memory: the name is compared with the one given to Set, then by its
// ending, and the matching bytes are copied into a new buffer. The caller owns that buffer and
// gives it back through FreeFile, whose delete[] pairs with the new[] of the load. Set replaces
// both name and bytes, so one object can serve run after run.
class MemoryFileSystem : public CBRG_FileSystem {
 public:
  void Set(const char* name, const uint8_t* data, size_t size) {
    m_Name = name;
    m_Input.assign(data, data + size);
  }
  platform::HRESULT LoadFile(const char* name, uint8_t** data, uint32_t* size, int plain) override {
    return LoadFileWithPath(name, nullptr, 0, data, size, plain);
  }
  platform::HRESULT LoadFileWithPath(const char* name, char* pathOut, size_t pathCap, uint8_t** data, uint32_t* size,
                                     int) override {
    *data = nullptr;
    *size = 0;
    const std::vector<uint8_t>* source = nullptr;
    if (m_Name == name) source = &m_Input;
    const size_t length = std::strlen(name);
    if (!source && length > 4 && strcasecmp(name + length - 4, ".tga") == 0) source = &Tga();
    // An empty input fails like an unknown name, with the outputs already null and 0.
    if (!source || source->empty()) return platform::E_FAIL;
    *data = new uint8_t[source->size()];
    std::memcpy(*data, source->data(), source->size());
    *size = static_cast<uint32_t>(source->size());
    if (pathOut && pathCap) std::snprintf(pathOut, pathCap, "%s", name);
    return platform::S_OK;
  }
  void FreeFile(void* data) override { delete[] static_cast<uint8_t*>(data); }

 private:
  static const std::vector<uint8_t>& Tga() {
    // 2x2, 32 bits, uncompressed.
    static const std::vector<uint8_t> tga = [] {
      // An 18-byte header and 2 * 2 pixels of 4 bytes; the header is zeroed next, so just the
      // pixels keep 0x7F.
      std::vector<uint8_t> bytes(18 + 16, 0x7F);
      std::memset(bytes.data(), 0, 18);
      bytes[2] = 2;
      bytes[12] = 2;
      bytes[14] = 2;
      bytes[16] = 32;
      bytes[17] = 8;
      return bytes;
    }();
    return tga;
  }

  std::string m_Name;
  std::vector<uint8_t> m_Input;
};
