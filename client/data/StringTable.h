// Texts by id from the string table with a small cache, and the expansion of templates:
// "(" format ")" separator, then comma-separated descriptors that fill the placeholders.
// Main thread only.
#pragma once

#include <cstdint>

class CHXO_Data;
class CHXO_EntityTableManager;
class IHXO_PerfCounters;

class CHXO_StringTable {
 public:
  static constexpr int kMaxText = 256;
  static constexpr uint32_t kBuckets = 10;
  static constexpr uint32_t kWays = 10;
  static constexpr uint32_t kMaxArgs = 16;

  enum Status : uint32_t {
    kOk = 0, kNoText = 3, kUnknownDescriptor = 4, kNoName = 5, kNoStance = 7, kNoSkill = 8, kNoPower = 9,
    kNoEffect = 10, kNoIcon = 11, kNoString = 12, kNoItem = 13, kBadOrder = 14, kEmptyBuffer = 15,
    kNoGuild = 16, kNoPlayer = 17, kNoClanUpgrade = 18,
  };

  CHXO_StringTable() = default;
  virtual ~CHXO_StringTable() = default;
  CHXO_StringTable(const CHXO_StringTable&) = delete;
  CHXO_StringTable& operator=(const CHXO_StringTable&) = delete;

  void SetSources(CHXO_Data* data, CHXO_EntityTableManager* tables, IHXO_PerfCounters* perf) {
    m_pData = data;
    m_pTables = tables;
    m_pPerf = perf;
  }
  // The text with its placeholders filled from `count` arguments: units written (not
  // terminated), or -1 when nothing usable was written.
  int GetText(uint32_t id, char16_t* buffer, int capacity, uint32_t count, const uint32_t* args);
  void SetBuffer(const char16_t* text, int length);
  // 1 and the colour of the last colour code (the flag is cleared), else 0.
  int GetTextColour(uint32_t* colour);

  // The expansion of a raw template (the first unit is '('); also the fuzz target's entry.
  int ExpandTemplate(uint32_t id, const char16_t* raw, int rawLength, char16_t* buffer, int capacity,
                     uint32_t count, const uint32_t* args) {
    m_Status = m_FailingId = m_ColourFlag = 0;
    return Expand(id, raw, rawLength, buffer, capacity, count, args);
  }

  uint32_t Status() const { return m_Status; }
  uint32_t FailingId() const { return m_FailingId; }
  void SetDebugLevel(uint32_t level) { m_DebugLevel = level; }
  void SetTipMode(uint32_t on) { m_TipMode = on; }

 private:
  struct CacheEntry {
    uint32_t id = 0;
    char16_t text[kMaxText] = {};
    uint32_t length = 0;
    uint32_t valid = 0;
    uint32_t lastUse = 0;
  };
  struct Slot {
    char16_t text[kMaxText];
    int length;
  };
  // Raw text of an id into `text` (at most 256 units); false when missing or empty.
  bool FetchRaw(uint32_t id, char16_t* text, uint32_t* length);
  void AddToCache(uint32_t id, const char16_t* text, uint32_t length);
  int Expand(uint32_t id, const char16_t* raw, int rawLength, char16_t* buffer, int capacity, uint32_t count,
             const uint32_t* args);
  void Fail(Slot& slot, uint32_t status, uint32_t failingId);
  bool FillName(Slot& slot, uint32_t id, bool player);
  bool FillItem(Slot& slot, uint32_t id, uint32_t kind);

  uint32_t m_Status = 0;
  uint32_t m_FailingId = 0;
  CHXO_Data* m_pData = nullptr;
  char16_t m_Buffer[kMaxText] = {};
  uint32_t m_BufferLength = 0;
  CHXO_EntityTableManager* m_pTables = nullptr;
  IHXO_PerfCounters* m_pPerf = nullptr;
  CacheEntry m_Cache[kBuckets][kWays];
  uint32_t m_TipMode = 0;
  uint32_t m_ColourFlag = 0;
  uint32_t m_DebugLevel = 1;
  uint32_t m_Colour = 0;
};
