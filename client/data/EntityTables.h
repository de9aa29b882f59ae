// The entity tables: strings, items, tips and item sets. At load only the chosen language's
// file offsets are kept, in 2048 buckets per table; texts are read from the open files when
// asked for, with a small cache of recent item names and descriptions. Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "client/data/PoolList.h"

class CBRG_FileSystem;
class IHXO_PerfCounters;

class CHXO_EntityTableManager {
 public:
  static constexpr uint32_t kBuckets = 2048;
  static constexpr uint32_t kCacheSets = 64;
  static constexpr uint32_t kCacheWays = 16;
  static constexpr uint32_t kCacheUnits = 256;

  explicit CHXO_EntityTableManager(IHXO_PerfCounters* perf = nullptr);
  virtual ~CHXO_EntityTableManager();
  CHXO_EntityTableManager(const CHXO_EntityTableManager&) = delete;
  CHXO_EntityTableManager& operator=(const CHXO_EntityTableManager&) = delete;

  void SetFileSystem(CBRG_FileSystem* fileSystem) { m_pFileSystem = fileSystem; }

  // Loading; failures are written to the debugger output and leave the table empty.
  void LoadMap(const char* file, uint32_t language);
  void LoadTable(const char* file, uint32_t language);
  void LoadTOTD(const char* file, uint32_t language);
  void LoadSetItem(const char* file);

  // `length`: capacity in, units read out. 1 when a non-empty text was read.
  int GetString(uint32_t id, char16_t* buffer, uint32_t* length);
  int GetTip(uint32_t id, char16_t* buffer, uint32_t* length);
  int GetItemName(uint32_t id, uint32_t key, char16_t* buffer, uint32_t* length);
  int GetItemDescription(uint32_t id, uint32_t key, char16_t* buffer, uint32_t* length);
  int GetItemData(uint32_t id, uint32_t key, uint32_t* value1, uint32_t* value2, uint32_t* value3);
  int GetItemParams(uint32_t id, uint32_t key, uint32_t* value1, uint32_t* value2);
  // `length` in UTF-16 units (capacity in, units read out).
  int GetItemExtData(uint32_t id, uint32_t key, char16_t* buffer, uint32_t* length);
  // 0xAARRGGBB from the low four bits of value 3; -1 when the item is absent.
  int32_t GetItemColour(uint32_t id, uint32_t key);
  // Count of parts copied (at most `capacity`), 0 when absent, -1 on error or without a table.
  int32_t GetSetItemStrings(uint32_t setId, uint32_t capacity, uint32_t* textIds, uint32_t* params1,
                            uint32_t* params2, uint32_t* custom);

  bool IsLoaded(int table) const { return m_Tables[table].loaded != 0; }
  uint32_t HighestTipId() const { return m_dwHighestTip; }
  uint32_t FileReads() const { return m_nFileReads; }

  enum Table { kStrings, kItems, kTips, kSets, kTableCount };

 private:
  struct TextEntry {
    TextEntry* next;
    uint32_t id;
    uint32_t offset;
  };
  struct ItemEntry {
    ItemEntry* next;
    uint32_t id, key, value1, value2, value3;
    uint32_t nameOffset, descOffset, extOffset;
  };
  struct SetEntry {
    SetEntry* next;
    uint32_t setId;
    uint16_t a, b;
    uint32_t c, d, e;
    uint32_t partsOffset;
  };
  struct TableState {
    char path[260];
    FILE* file;
    int32_t loaded;
    void* heads[kBuckets];
    void* tails[kBuckets];
  };
  struct CacheEntry {
    uint32_t id, key, lastUse, used, kind;
    char16_t text[kCacheUnits];
    uint32_t length;
  };

  bool OpenTable(Table table, const char* file, const char* who, std::vector<uint8_t>& image);
  void ParseTextTable(Table table, const std::vector<uint8_t>& image, uint32_t magic, uint32_t language,
                      const char* who);
  void ParseItemTable(const std::vector<uint8_t>& image, uint32_t language);
  void ParseSetTable(const std::vector<uint8_t>& image);
  void ClearTable(Table table);
  TextEntry* FindText(Table table, uint32_t id) const;
  ItemEntry* FindItem(uint32_t id, uint32_t key) const;
  SetEntry* FindSet(uint32_t setId) const;
  int ReadString(FILE* file, uint32_t offset, char16_t* buffer, uint32_t* length);
  int ReadExtData(FILE* file, uint32_t offset, uint8_t* buffer, uint32_t* length);
  int GetItemText(uint32_t kind, uint32_t id, uint32_t key, char16_t* buffer, uint32_t* length);
  int GetCachedText(uint32_t kind, uint32_t id, uint32_t key, char16_t* buffer, uint32_t* length);
  void PutCachedText(uint32_t kind, uint32_t id, uint32_t key, const char16_t* text, uint32_t length);

  TableState m_Tables[kTableCount] = {};
  uint32_t m_dwHighestTip = 0;
  CacheEntry m_Cache[kCacheSets][kCacheWays] = {};
  CBRG_FileSystem* m_pFileSystem = nullptr;
  IHXO_PerfCounters* m_pPerf;
  CHXO_PoolList<TextEntry> m_TextPool;
  CHXO_PoolList<ItemEntry> m_ItemPool;
  CHXO_PoolList<SetEntry> m_SetPool;
  uint32_t m_nFileReads = 0;
};
