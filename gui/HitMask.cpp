// Hit masks: file reading and the bit rule.
#include "gui/HitMask.h"

#include <cstdio>
#include <cstring>

#include "foundation/FileSystem.h"
#include "platform/sys/Sys.h"

// Zero sizes and null bits together mean empty, and IsSolid then answers false everywhere.
void CGUI_HitMask::Clear() {
  m_BytesPerRow = m_Width = m_Height = 0;
  m_pBits.reset();
}

namespace {

// Assembles the value from little-endian bytes, whatever the byte order of the machine.
bool ReadU32(FILE* file, uint32_t* value) {
  uint8_t b[4];
  if (std::fread(b, 1, 4, file) != 4) return false;
  *value = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
  return true;
}

}  // namespace

// The members are set only after the whole read has succeeded, so a failure at any step leaves the
// mask as empty as Clear made it.
int CGUI_HitMask::Load(const char* name, CBRG_FileSystem* fileSystem) {
  Clear();
  if (!name || !fileSystem) return 0;
  char path[512];
  uint32_t fileSize = 0;
  if (fileSystem->FindFile(name, path, sizeof(path), &fileSize) < 0) return 0;
  FILE* file = platform::OpenFile(path, "rb");
  if (!file) return 0;
  uint32_t magic = 0, version = 0, width = 0, height = 0;
  bool ok = ReadU32(file, &magic) && magic == kMagic && ReadU32(file, &version) && version == kVersion &&
            ReadU32(file, &width) && ReadU32(file, &height);
  // Widened to 64 bits so that neither the rounding nor the product with height can wrap: width 20
  // gives 3 bytes per row.
  const uint64_t bytesPerRow = (static_cast<uint64_t>(width) + 7) / 8;
  const uint64_t total = bytesPerRow * height;
  // The bits must be in the file: never allocate from an unchecked size.
  ok = ok && fileSize >= 16 && total <= fileSize - 16u;
  std::unique_ptr<uint8_t[]> bits;
  if (ok) {
    // A mask of zero size still gets one byte, so m_pBits is not null after a successful load.
    bits = std::make_unique<uint8_t[]>(total ? total : 1);
    ok = std::fread(bits.get(), 1, total, file) == total;
  }
  std::fclose(file);
  if (!ok) return 0;
  m_BytesPerRow = static_cast<uint32_t>(bytesPerRow);
  m_Width = width;
  m_Height = height;
  m_pBits = std::move(bits);
  return 1;
}

bool CGUI_HitMask::IsSolid(int32_t x, int32_t y) const {
  if (!m_pBits || x < 0 || y < 0 || static_cast<uint32_t>(x) >= m_Width || static_cast<uint32_t>(y) >= m_Height)
    return false;
  const uint8_t byte = m_pBits[static_cast<size_t>(y) * m_BytesPerRow + static_cast<size_t>(x) / 8];
  // At x 10 the byte is number 1 of the row and the shift is 5, which picks its third bit from the
  // left.
  return (byte >> (7 - (x % 8))) & 1;
}
