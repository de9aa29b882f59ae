// Usage counts of effects, sounds or non-player character types per scene, kept across runs
// in "BHVD" files ("vfx.bhv", "sound.bhv", "npc.bhv") for precaching.
#pragma once

#include <cstdint>

#include "platform/sys/Sys.h"

class CBRG_FileSystem;

struct UsagePair {
  uint16_t m_Id = 0;
  uint16_t m_Count = 0;
};

class CBRG_UsageStats {
 public:
  static constexpr uint32_t kIds = 2048;
  static constexpr uint32_t kMagic = 0x44564842u;  // "BHVD"
  static constexpr uint32_t kVersion = 100;
  static constexpr uint32_t kNameSize = 256;
  static constexpr uint32_t kRecordSize = kNameSize + kIds * 4;  // 8448
  static constexpr uint32_t kSaveAfterMs = 120000;

  CBRG_UsageStats() = default;
  // Zeroes the tables and reads the scene's record, when the file has one. E_FAIL when the
  // file is missing or foreign (the tables stay zero).
  platform::HRESULT Load(CBRG_FileSystem* fileSystem, const char* fileName, const char* sceneFileName);
  // Reads the scene's record from a whole file in memory: E_FAIL for a foreign file.
  platform::HRESULT ReadRecord(const uint8_t* data, uint32_t size);
  // Merges the counts into the scene's record and writes the file at the path given to Load.
  // Nothing before 120 s after the last successful load. E_FAIL when the file cannot be written.
  platform::HRESULT Save(CBRG_FileSystem* fileSystem);
  // Sort order of the sorted table: b.count - a.count.
  static int Compare(const void* a, const void* b);

  // One more use of an id (ids of 2048 or more are not counted).
  void Count(uint32_t id) {
    if (id < kIds) ++m_Counts[id];
  }
  const UsagePair* Stored() const { return m_Stored; }
  const UsagePair* Sorted() const { return m_Sorted; }
  uint32_t CountOf(uint32_t id) const { return id < kIds ? m_Counts[id] : 0; }

 private:
  // Offset of the scene's record in a whole file, or 0 when there is none.
  size_t FindRecord(const uint8_t* data, size_t size) const;
  void MergeCounts();

  UsagePair m_Stored[kIds];
  UsagePair m_Sorted[kIds];
  uint32_t m_Counts[kIds] = {};
  char m_FilePath[kNameSize] = {};
  char m_SceneName[kNameSize] = {};
  uint32_t m_Time = 0;
};
