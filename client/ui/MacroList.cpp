// Chat macros and "macro.dat".
#include "client/ui/MacroList.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sys/Sys.h"

namespace {

constexpr const char* kFile = "macro.dat";
constexpr char kMagic[4] = {'M', 'O', 'X', 'H'};

void LoadDebug(const char* what) {
  platform::OutputDebugStringA((std::string("CHXO_MacroLisg::LoadMacroFile() - ") + what).c_str());
}
void SaveDebug(const char* what) {
  platform::OutputDebugStringA((std::string("CHXO_MacroList::SaveMacroFile() - ") + what).c_str());
}

}  // namespace

uint32_t CHXO_MacroList::GetSlot(uint32_t n, char16_t* out) const {
  if (m_dwCharId == 0 || n >= kSlots || !out) return 0;
  std::memcpy(out, m_Slots[n], m_Lengths[n] * sizeof(char16_t));
  return m_Lengths[n];
}

int CHXO_MacroList::SetSlot(uint32_t n, const char16_t* text, uint32_t length) {
  if (m_dwCharId == 0 || n >= kSlots || !text) return 0;
  std::fill(std::begin(m_Slots[n]), std::end(m_Slots[n]), u'\0');
  m_Lengths[n] = std::min(length, kSlotUnits);
  std::memcpy(m_Slots[n], text, m_Lengths[n] * sizeof(char16_t));
  return 1;
}

size_t CHXO_MacroList::FindRecord(uint32_t id, const uint8_t* data, size_t size, size_t offset, bool* damaged) {
  if (damaged) *damaged = false;
  while (offset < size) {
    // Sizes in 64 bits: a crafted count can neither wrap the walk nor step past the image.
    if (size - offset < kRecordHeader) break;
    const uint64_t count = platform::LoadU32LE(data + offset + 4);
    const uint64_t bytes = kRecordHeader + count * kSlotBytes;
    if (bytes > size - offset) break;
    if (platform::LoadU32LE(data + offset) == id) return offset;
    offset += static_cast<size_t>(bytes);
  }
  if (offset < size && damaged) *damaged = true;
  return 0;
}

int CHXO_MacroList::LoadMacroFile(uint32_t id) {
  m_dwCharId = 0;
  std::memset(m_Slots, 0, sizeof(m_Slots));
  std::memset(m_Lengths, 0, sizeof(m_Lengths));
  std::vector<uint8_t> image;
  if (platform::FileExists(kFile)) {
    if (platform::GetFileSize(kFile) == 0) {
      LoadDebug("File size is 0!\n");
      return 0;
    }
    if (!platform::ReadWholeFile(kFile, image)) {
      LoadDebug("Error reading file!\n");
      return 0;
    }
    if (image.size() < kFileHeader || std::memcmp(image.data(), kMagic, 4) != 0) {
      LoadDebug("Bad file header!\n");
      return 0;
    }
    bool damaged = false;
    const size_t at = FindRecord(id, image.data(), image.size(), kFileHeader, &damaged);
    if (at == 0 && damaged) {
      LoadDebug("Error reading file!\n");
      return 0;
    }
    if (at != 0) {
      const uint32_t count = std::min(platform::LoadU32LE(&image[at + 4]), kSlots);
      for (uint32_t n = 0; n < count; ++n) {
        const uint8_t* slot = &image[at + kRecordHeader + n * kSlotBytes];
        for (uint32_t i = 0; i < kSlotUnits; ++i) m_Slots[n][i] = static_cast<char16_t>(platform::LoadU16LE(slot + i * 2));
        m_Lengths[n] = static_cast<uint32_t>(std::find(m_Slots[n], m_Slots[n] + kSlotUnits, u'\0') - m_Slots[n]);
      }
    }
  }
  m_dwCharId = id;
  return 1;
}

void CHXO_MacroList::WriteSlots(uint8_t* record, uint32_t count) const {
  for (uint32_t n = 0; n < count; ++n) {
    for (uint32_t i = 0; i < kSlotUnits; ++i) {
      const char16_t unit = i < m_Lengths[n] ? m_Slots[n][i] : u'\0';
      platform::StoreU16LE(record + kRecordHeader + n * kSlotBytes + i * 2, unit);
    }
  }
}

int CHXO_MacroList::SaveMacroFile(uint32_t id) {
  // A character whose load failed (or another one) would overwrite stored slots with empty ones.
  if (id == 0 || id != m_dwCharId) return 0;
  std::vector<uint8_t> image;
  if (platform::FileExists(kFile) && !platform::ReadWholeFile(kFile, image)) {
    SaveDebug("Error reading file contents!\n");
    return 0;
  }
  if (image.empty()) {
    image.assign(kMagic, kMagic + 4);
    image.resize(kFileHeader);
    platform::StoreU32LE(&image[4], 1);
  } else if (image.size() < kFileHeader || std::memcmp(image.data(), kMagic, 4) != 0) {
    SaveDebug("Bad file header!\n");
    return 0;
  }
  bool damaged = false;
  const size_t at = FindRecord(id, image.data(), image.size(), kFileHeader, &damaged);
  if (at != 0) {
    WriteSlots(&image[at], std::min(platform::LoadU32LE(&image[at + 4]), kSlots));
  } else if (damaged) {
    SaveDebug("Error reading file contents!\n");
    return 0;
  } else {
    const size_t end = image.size();
    image.resize(end + kRecordBytes);
    platform::StoreU32LE(&image[end], id);
    platform::StoreU32LE(&image[end + 4], kSlots);
    WriteSlots(&image[end], kSlots);
  }
  if (!platform::WriteWholeFile(kFile, image.data(), image.size())) {
    SaveDebug("Error writing entire buffer back to file!\n");
    return 0;
  }
  return 1;
}
