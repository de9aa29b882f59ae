// Writes "FileLoc.dir" file-location index images for tests: the header (magic, version,
// count) and 260-byte records (name offset, 256-byte path field).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hx::test {

struct FileLocRecord {
  uint32_t nameOffset;
  // Written zero-padded into the 256-byte field; 256 characters or more fill it without a
  // terminator (cut to 256).
  std::string path;
};

struct FileLocImage {
  std::string magic = "BDIR";        // first 4 bytes are written (zero padded)
  uint32_t version = 100;
  std::optional<uint32_t> count;     // defaults to the number of records
  std::vector<FileLocRecord> records;
  size_t truncateTo = SIZE_MAX;      // cut the image to this many bytes
};

// A record whose name part starts after the path's last "\" or "/".
FileLocRecord FileLocEntry(const std::string& path);
std::string WriteFileLoc(const FileLocImage& image);

}  // namespace hx::test
