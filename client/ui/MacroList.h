// Ten chat macros per character, kept in "macro.dat" in the working folder with one record per
// character id. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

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
  // the image count; 0 as well for a record cut short (`*damaged` set).
  static size_t FindRecord(uint32_t id, const uint8_t* data, size_t size, size_t offset, bool* damaged = nullptr);
  int LoadMacroFile(uint32_t id);
  // Only for the character whose macros were loaded; the file is replaced whole.
  int SaveMacroFile(uint32_t id);
  uint32_t CharacterId() const { return m_dwCharId; }

 private:
  void WriteSlots(uint8_t* record, uint32_t count) const;

  uint32_t m_dwCharId = 0;
  char16_t m_Slots[kSlots][kSlotUnits] = {};
  uint32_t m_Lengths[kSlots] = {};
};
