// Id-to-name table read from a list of (id, name) pairs: "VFXList.txt" for the effects and
// "SndList.txt" for the sounds.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/sys/Sys.h"

class CBRG_FileSystem;

struct NameListEntry {
  char name[32];  // empty when the file has no line for the id
};

class CBRG_NameList {
 public:
  // Ids are 16-bit wherever they are used (event commands carry them in 16 bits); a larger
  // id in a file is reported and skipped instead of sizing the table after it.
  static constexpr int32_t kMaxId = 0xFFFF;

  CBRG_NameList() = default;
  ~CBRG_NameList() = default;
  CBRG_NameList(const CBRG_NameList&) = delete;
  CBRG_NameList& operator=(const CBRG_NameList&) = delete;

  // Loads the file through the file system and parses it. E_FAIL, with an empty table, when
  // the file cannot be loaded or an id has no name after it.
  platform::HRESULT Load(CBRG_FileSystem* fileSystem, const char* fileName);
  platform::HRESULT LoadFromMemory(const char* text, uint32_t length);
  void Free();

  // Highest stored id + 1; 0 when empty.
  uint32_t Count() const { return m_Count; }
  const NameListEntry* Table() const { return m_pTable.get(); }
  // The name of an id, or nullptr when the id is at or beyond Count(). May be empty.
  const char* Name(uint32_t id) const { return id < m_Count ? m_pTable[id].name : nullptr; }

 private:
  std::unique_ptr<NameListEntry[]> m_pTable;
  uint32_t m_Count = 0;
};
