// Ten chat macros per character, kept in "macro.dat" in the working folder with one record per
// character id. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CHXO_MacroList {
 public:
  static constexpr uint32_t kSlots = 10;
  static constexpr uint32_t kSlotUnits = 250;
  static constexpr uint32_t kSlotBytes = kSlotUnits * 2;
  static constexpr uint32_t kRecordHeader = 8;
  static constexpr uint32_t kRecordBytes = kRecordHeader + kSlots * kSlotBytes;  // 5008
  static constexpr size_t kFileHeader = 8;

  CHXO_MacroList() = default;
  virtual ~CHXO_MacroList() = default;

  // Slot n (0-9) of the loaded character: its length, units copied without a terminator.
  uint32_t GetSlot(uint32_t n, char16_t* out) const;
  // Sets slot n, cut to 250 units; 1, or 0 without a loaded character or for another slot.
  int SetSlot(uint32_t n, const char16_t* text, uint32_t length);
  // Offset of the record of `id` at or after `offset`, or 0 when none. Only whole records inside
  // the image count; a record cut short ends the walk (`*cut` its offset, else 0).
  static size_t FindRecord(uint32_t id, const uint8_t* data, size_t size, size_t offset, size_t* cut = nullptr);
  // 1 when the file is missing or read; 0 when it exists but cannot be used, and the character's
  // slots start empty then.
  int LoadMacroFile(uint32_t id);
  // Only for the character whose macros were loaded; the file is replaced whole. A damaged file
  // (foreign header, or records cut short before this character's) is first kept unread as
  // "macro.dat.bad" (or .bad2 ... .bad9, the first name free); the new file holds the whole
  // records before the damage and this character's.
  int SaveMacroFile(uint32_t id);
  uint32_t CharacterId() const { return m_dwCharId; }

 private:
  static constexpr uint32_t kAsideNames = 9;
  void WriteSlots(uint8_t* record, uint32_t count) const;
  static bool HasHeader(const std::vector<uint8_t>& image);
  // Writes a damaged file's bytes under the first free aside name; false when none could be.
  static bool SetAside(const std::vector<uint8_t>& image);

  uint32_t m_dwCharId = 0;
  char16_t m_Slots[kSlots][kSlotUnits] = {};
  uint32_t m_Lengths[kSlots] = {};
};
