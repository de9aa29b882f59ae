// The chat word filter: base words ("filters.dat") and the player's own words ("userflt.dat")
// are masked in chat and mail text unless they lie inside an exception word ("ignore.dat").
// The files are in the working folder. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "client/core/PoolList.h"

struct FilterEntry {
  static constexpr uint32_t kUnits = 256;
  static constexpr uint8_t kBase = 0;
  static constexpr uint8_t kUser = 1;
  static constexpr uint8_t kException = 2;
  char16_t text[kUnits];
  uint32_t length;  // 1 to 256
  uint8_t type;
  uint8_t flags;    // bit 0: every unit is ASCII
};

class CHXO_ChatFilter {
 public:
  static constexpr uint32_t kMagic = 0x049B1A9Du;
  static constexpr uint32_t kMaxUserWords = 64;
  static constexpr uint32_t kMaxText = 1024;

  CHXO_ChatFilter() = default;
  virtual ~CHXO_ChatFilter() = default;
  CHXO_ChatFilter(const CHXO_ChatFilter&) = delete;
  CHXO_ChatFilter& operator=(const CHXO_ChatFilter&) = delete;

  // Empties both lists and reads the three files.
  void LoadFilterFiles();
  // Appends the entries of one file. Entries of length 0 are refused, longer than 256 units
  // are skipped whole; the count is bounded by what the file holds.
  void ReadFilterFile(const char* name, uint8_t type);
  // Masks filter words in place in the first 1024 units; returns the units looked at.
  uint32_t FilterText(char16_t* text, uint32_t count);
  // 1 when added (an empty word or one already present is refused: 0). At most 64 user words.
  int AddUserEntry(const char16_t* text, uint32_t length);
  int RemoveUserEntry(const char16_t* text, uint32_t length);
  uint32_t ListUserEntries(const char16_t** texts, uint32_t* lengths, uint32_t max);
  // Writes the user words to "userflt.dat", also when none are left.
  bool SaveUserFilter();

  uint32_t BaseCount() const { return m_nBase; }
  uint32_t UserCount() const { return m_nUser; }
  uint32_t ExceptionCount() const { return m_nExceptions; }

 private:
  static bool Matches(const FilterEntry& e, const char16_t* w, uint32_t p);
  static void Fill(FilterEntry& e, const char16_t* text, uint32_t length, uint8_t type);
  bool Append(const char16_t* text, uint32_t length, uint8_t type);

  CHXO_PoolList<FilterEntry> m_Filters;
  CHXO_PoolList<FilterEntry> m_Exceptions;
  uint32_t m_nBase = 0;
  uint32_t m_nUser = 0;
  uint32_t m_nExceptions = 0;
};
