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

// Writes only the slot's length in units, so `out` needs room for 250 to take any slot. A result
// of 0 can mean an empty slot as well as no loaded character or a bad slot number.
uint32_t CHXO_MacroList::GetSlot(uint32_t n, char16_t* out) const {
  if (m_dwCharId == 0 || n >= kSlots || !out) return 0;
  std::memcpy(out, m_Slots[n], m_Lengths[n] * sizeof(char16_t));
  return m_Lengths[n];
}

int CHXO_MacroList::SetSlot(uint32_t n, const char16_t* text, uint32_t length) {
  if (m_dwCharId == 0 || n >= kSlots || !text) return 0;
  // The whole slot is zeroed first, so a shorter text leaves no units of the old one behind it.
  std::fill(std::begin(m_Slots[n]), std::end(m_Slots[n]), u'\0');
  m_Lengths[n] = std::min(length, kSlotUnits);
  std::memcpy(m_Slots[n], text, m_Lengths[n] * sizeof(char16_t));
  return 1;
}

// Walks from record to record by the size each header gives: 8 bytes plus count times 500, so a
// count of 10 moves 5008 bytes on. Since 0 means not found, the walk must start past offset 0;
// both callers start at 8, behind the file header.
size_t CHXO_MacroList::FindRecord(uint32_t id, const uint8_t* data, size_t size, size_t offset, size_t* cut) {
  if (cut) *cut = 0;
  while (offset < size) {
    // Sizes in 64 bits: a crafted count can neither wrap the walk nor step past the image.
    if (size - offset < kRecordHeader) break;
    const uint64_t count = platform::LoadU32LE(data + offset + 4);
    const uint64_t bytes = kRecordHeader + count * kSlotBytes;
    if (bytes > size - offset) break;
    if (platform::LoadU32LE(data + offset) == id) return offset;
    offset += static_cast<size_t>(bytes);
  }
  // Whole records end exactly at `size`, so an offset still below it marks the first record that
  // does not fit. A match returns earlier, so damage behind the wanted record goes unreported.
  if (offset < size && cut) *cut = offset;
  return 0;
}

int CHXO_MacroList::LoadMacroFile(uint32_t id) {
  m_dwCharId = 0;
  std::memset(m_Slots, 0, sizeof(m_Slots));
  std::memset(m_Lengths, 0, sizeof(m_Lengths));
  int result = 1;
  std::vector<uint8_t> image;
  size_t cut = 0, at = 0;
  if (!platform::FileExists(kFile)) {
  } else if (platform::GetFileSize(kFile) == 0) {
    LoadDebug("File size is 0!\n");
    result = 0;
  } else if (!platform::ReadWholeFile(kFile, image)) {
    LoadDebug("Error reading file!\n");
    result = 0;
  } else if (!HasHeader(image)) {
    LoadDebug("Bad file header!\n");
    result = 0;
  } else if ((at = FindRecord(id, image.data(), image.size(), kFileHeader, &cut)) == 0 && cut != 0) {
    LoadDebug("Error reading file!\n");
    result = 0;
  } else if (at != 0) {
    // A stored count above ten is cut for the copy, though FindRecord steps by the full count.
    const uint32_t count = std::min(platform::LoadU32LE(&image[at + 4]), kSlots);
    for (uint32_t n = 0; n < count; ++n) {
      const uint8_t* slot = &image[at + kRecordHeader + n * kSlotBytes];
      for (uint32_t i = 0; i < kSlotUnits; ++i) m_Slots[n][i] = static_cast<char16_t>(platform::LoadU16LE(slot + i * 2));
      // The first zero unit ends the text; a slot with none is full and gets length 250.
      m_Lengths[n] = static_cast<uint32_t>(std::find(m_Slots[n], m_Slots[n] + kSlotUnits, u'\0') - m_Slots[n]);
    }
  }
  // A file that cannot be used still leaves the character's ten slots to set; the save sets the
  // damaged file aside.
  m_dwCharId = id;
  return result;
}

bool CHXO_MacroList::HasHeader(const std::vector<uint8_t>& image) {
  return image.size() >= kFileHeader && std::memcmp(image.data(), kMagic, 4) == 0;
}

bool CHXO_MacroList::SetAside(const std::vector<uint8_t>& image) {
  for (uint32_t n = 1; n <= kAsideNames; ++n) {
    const std::string name = std::string(kFile) + ".bad" + (n > 1 ? std::to_string(n) : "");
    if (platform::FileExists(name.c_str())) continue;
    // A failed write ends the search, and the false result makes SaveMacroFile stop before it
    // replaces the damaged file.
    if (!platform::WriteWholeFile(name.c_str(), image.data(), image.size())) break;
    SaveDebug(("Damaged file kept as " + name + "\n").c_str());
    return true;
  }
  SaveDebug("Error keeping the damaged file!\n");
  return false;
}

// `count` must not pass ten, and the record must already hold 8 + count * 500 bytes. Units past a
// slot's length are written as zeros, which clears old text and gives the load its end mark.
void CHXO_MacroList::WriteSlots(uint8_t* record, uint32_t count) const {
  for (uint32_t n = 0; n < count; ++n) {
    for (uint32_t i = 0; i < kSlotUnits; ++i) {
      const char16_t unit = i < m_Lengths[n] ? m_Slots[n][i] : u'\0';
      platform::StoreU16LE(record + kRecordHeader + n * kSlotBytes + i * 2, unit);
    }
  }
}

int CHXO_MacroList::SaveMacroFile(uint32_t id) {
  // A character whose macros were not loaded (or another one) would overwrite stored slots.
  if (id == 0 || id != m_dwCharId) return 0;
  std::vector<uint8_t> image;
  // A missing file leaves the image empty and a new one is built. One that exists but cannot be
  // read stops the save, since writing then would lose the other characters' records.
  if (platform::FileExists(kFile) && !platform::ReadWholeFile(kFile, image)) {
    SaveDebug("Error reading file contents!\n");
    return 0;
  }
  size_t cut = 0;
  size_t at = 0;
  if (!image.empty() && !HasHeader(image)) {
    SaveDebug("Bad file header!\n");
    if (!SetAside(image)) return 0;
    image.clear();
  } else if (!image.empty() && (at = FindRecord(id, image.data(), image.size(), kFileHeader, &cut)) == 0 && cut != 0) {
    // The whole records before the damage stay; the file as it was is kept aside.
    SaveDebug("Error reading file contents!\n");
    if (!SetAside(image)) return 0;
    image.resize(cut);
  }
  if (image.empty()) {
    image.assign(kMagic, kMagic + 4);
    image.resize(kFileHeader);
    platform::StoreU32LE(&image[4], 1);
  }
  if (at != 0) {
    WriteSlots(&image[at], std::min(platform::LoadU32LE(&image[at + 4]), kSlots));
  } else {
    // Behind a bare header `end` is 8 and the image grows to 5016 bytes. An offset is kept, not a
    // pointer, because the resize can move the buffer.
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
