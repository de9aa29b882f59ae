// CGUI_HitMask: a one-bit-per-pixel picture of where a widget's image is solid, read from a
// "MASK" file (version 100): width, height, then rows of ceil(width / 8) bytes, the most
// significant bit the leftmost pixel.
#pragma once

#include <cstdint>
#include <memory>

class CBRG_FileSystem;

class CGUI_HitMask {
 public:
  static constexpr uint32_t kMagic = 0x4b53414d;  // "MASK"
  static constexpr uint32_t kVersion = 100;

  CGUI_HitMask() = default;
  // Frees earlier bits, then reads the file found through the file system. 1 when loaded;
  // 0 leaves the mask empty (a name found nowhere is refused before anything is opened; a
  // size that does not match the file, or a short read, fails).
  int Load(const char* name, CBRG_FileSystem* fileSystem);
  // A point inside the mask whose bit is set; false outside or when empty.
  bool IsSolid(int32_t x, int32_t y) const;
  uint32_t Width() const { return m_Width; }
  uint32_t Height() const { return m_Height; }
  uint32_t BytesPerRow() const { return m_BytesPerRow; }
  const uint8_t* Bits() const { return m_pBits.get(); }

 private:
  void Clear();

  uint32_t m_BytesPerRow = 0;
  uint32_t m_Width = 0;
  uint32_t m_Height = 0;
  std::unique_ptr<uint8_t[]> m_pBits;
};
