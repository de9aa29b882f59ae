// The player-character type list "PCList.txt": sixteen records, six by fixed keyword and up
// to ten "TEMP" records in file order.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/sys/Sys.h"

class CBRG_FileSystem;

struct PCName {
  char text[64];
};

struct PCType {
  std::vector<PCName> hair;
  std::vector<PCName> head;
  std::vector<PCName> body;
  std::vector<PCName> setup;
  char animation[64];
  char animList[64];
  char actionList[64];
  char itemList[64];

  int32_t HairCount() const { return static_cast<int32_t>(hair.size()); }
  int32_t HeadCount() const { return static_cast<int32_t>(head.size()); }
  int32_t BodyCount() const { return static_cast<int32_t>(body.size()); }
  int32_t SetupCount() const { return static_cast<int32_t>(setup.size()); }
};

class CBRG_PCList {
 public:
  static constexpr uint32_t kTypeCount = 16;
  static constexpr uint32_t kFirstTemp = 6;

  CBRG_PCList();
  virtual ~CBRG_PCList() = default;
  CBRG_PCList(const CBRG_PCList&) = delete;
  CBRG_PCList& operator=(const CBRG_PCList&) = delete;

  // Empties every record, then reads the file. E_FAIL when it cannot be loaded or a record
  // fails (the records read before it stay filled).
  platform::HRESULT Load(const char* fileName, CBRG_FileSystem* fileSystem);
  platform::HRESULT LoadFromMemory(const char* text, uint32_t length);
  void Free();

  const PCType& Type(uint32_t index) const { return m_Types[index]; }
  // Name `index` of that list of a PC type, or null when the type is not 0 to 15 or the index
  // is not below the list's count.
  const char* GetHairName(uint32_t type, int32_t index) const { return Name(type, &PCType::hair, index); }
  const char* GetHeadName(uint32_t type, int32_t index) const { return Name(type, &PCType::head, index); }
  const char* GetBodyName(uint32_t type, int32_t index) const { return Name(type, &PCType::body, index); }
  const char* GetSetupName(uint32_t type, int32_t index) const { return Name(type, &PCType::setup, index); }

 private:
  const char* Name(uint32_t type, std::vector<PCName> PCType::*list, int32_t index) const {
    if (type >= kTypeCount || index < 0) return nullptr;
    const std::vector<PCName>& names = m_Types[type].*list;
    return static_cast<size_t>(index) < names.size() ? names[static_cast<size_t>(index)].text : nullptr;
  }

  PCType m_Types[kTypeCount];
};
