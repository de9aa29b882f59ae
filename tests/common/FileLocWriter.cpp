// File-location index writer for tests.
#include "tests/common/FileLocWriter.h"

#include "platform/sys/Sys.h"

namespace hx::test {

FileLocRecord FileLocEntry(const std::string& path) {
  size_t separator = path.find_last_of("\\/");
  // The offset counts from the start of the path, so "a/b.txt" (separator at 1) gives 2. A path
  // without a separator gives 0, and one ending in a separator gives its own length, an empty name
  // part.
  return {static_cast<uint32_t>(separator == std::string::npos ? 0 : separator + 1), path};
}

std::string WriteFileLoc(const FileLocImage& image) {
  platform::ByteWriter writer;
  char magic[4] = {};
  for (size_t i = 0; i < 4 && i < image.magic.size(); ++i) magic[i] = image.magic[i];
  writer.Bytes(magic, 4);
  writer.U32(image.version);
  // An explicit count goes in unchecked, so the header can disagree with the records that follow.
  writer.U32(image.count.value_or(static_cast<uint32_t>(image.records.size())));
  for (const FileLocRecord& record : image.records) {
    writer.U32(record.nameOffset);
    size_t length = record.path.size() < 256 ? record.path.size() : 256;
    writer.Bytes(record.path.data(), length);
    writer.Zeros(256 - length);
  }
  std::vector<uint8_t> bytes = writer.TakeVector();
  // This can only shorten: the SIZE_MAX default leaves the image whole, while a value below 12
  // cuts into the header itself.
  if (image.truncateTo < bytes.size()) bytes.resize(image.truncateTo);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace hx::test
