// The client data object: construction, registries, name caches and data-file look-ups.
#include "client/data/Data.h"

#include <algorithm>
#include <cstring>

#include "client/seams/GameServices.h"
#include "foundation/TickTimer.h"
#include "platform/sys/Sys.h"

namespace {

// Holds the registries of characters and objects, the name caches, the recent chat partners and
// the look-ups into loaded data tables. Characters and objects live in separate hash tables, but
// both searches share one remembered record, m_pLastFound, which is tried before the table. Other
// state refers to records by plain pointer (the target, that remembered record, the combat texts),
// so removal clears those references before the table entry goes. A character also borrows a
// motion queue from a pool, taken when it is added and handed back when it is removed or the
// registry is cleared.
constexpr uint32_t kPerfCharacterAccess = 2;
constexpr uint32_t kPerfObjectAccess = 3;
constexpr uint32_t kPerfCharacterAlloc = 5;
constexpr uint32_t kPerfObjectAlloc = 6;

// Value-initialises the whole structure first, so the two fields that do not start at zero must be
// set after it.
void ResetOwnState(OwnCharacterState& own) {
  own = OwnCharacterState{};
  own.stance = 2;
  own.moveMode = 2;
}

}  // namespace

CHXO_Data::CHXO_Data(IHXO_PerfCounters* perf) : m_pPerf(perf) {
  ResetOwnState(m_Own);
  m_Characters.Init(kTableBuckets);
  m_Objects.Init(kTableBuckets);
  m_pOwnTimer = new CHXO_TickTimer();
  ClearListWindowEntries();
}

CHXO_Data::~CHXO_Data() {
  // Must run while the pools still exist: it walks the characters and returns their motion queues
  // to m_MotionQueues, which is destroyed further down.
  ClearEntities(true);
  delete m_pOwnTimer;
  m_pOwnTimer = nullptr;
  m_pScenes.reset();
  m_ListEntries.Destroy();
  m_MotionQueues.Destroy();
  m_EffectIcons.Destroy();
  m_CombatTexts.Destroy();
  m_CharNames.Destroy();
  m_GuildNames.Destroy();
  m_Objects.Destroy();
  m_Characters.Destroy();
}

void CHXO_Data::PerfStart(uint32_t category) const {
  if (m_pPerf) m_pPerf->Start(category);
}

// `hit` is 1 when the remembered record answered a look-up and 0 when the table was searched,
// whether or not the id was found there. The allocation timings pass 0.
void CHXO_Data::PerfStop(uint32_t category, int32_t hit) const {
  if (m_pPerf) m_pPerf->Stop(category, hit);
}

// ---- Registries -------------------------------------------------------------------------------

CharacterRecord* CHXO_Data::FindCharacter(uint32_t id) {
  PerfStart(kPerfCharacterAccess);
  // The kind is compared as well as the id, because the tables are separate and an object may
  // carry the same number as a character. It also makes the downcast valid.
  if (m_pLastFound && m_pLastFound->kind == kEntityKindCharacter && m_pLastFound->id == id) {
    PerfStop(kPerfCharacterAccess, 1);
    return static_cast<CharacterRecord*>(m_pLastFound);
  }
  CharacterRecord* record = m_Characters.Find(id);
  // A failed search keeps the old remembered record. FindEntity gains from this: its object search
  // can miss without pushing out the character it asks for next.
  if (record) m_pLastFound = record;
  PerfStop(kPerfCharacterAccess, 0);
  return record;
}

EntityRecord* CHXO_Data::FindObject(uint32_t id) {
  PerfStart(kPerfObjectAccess);
  if (m_pLastFound && m_pLastFound->kind == kEntityKindObject && m_pLastFound->id == id) {
    PerfStop(kPerfObjectAccess, 1);
    return m_pLastFound;
  }
  EntityRecord* record = m_Objects.Find(id);
  if (record) m_pLastFound = record;
  PerfStop(kPerfObjectAccess, 0);
  return record;
}

// When an object and a character share an id, the object is returned.
EntityRecord* CHXO_Data::FindEntity(uint32_t id) {
  EntityRecord* record = FindObject(id);
  return record ? record : FindCharacter(id);
}

CharacterRecord* CHXO_Data::AddCharacter(uint32_t id) {
  PerfStart(kPerfCharacterAlloc);
  CharacterRecord* record = nullptr;
  // Searches the table directly, so adding neither counts as a look-up nor changes the remembered
  // record.
  if (!m_Characters.Find(id) && m_Characters.Count() < kMaxRecords) record = m_Characters.Insert(id);
  if (record) {
    *record = CharacterRecord{};
    record->id = id;
    record->kind = kEntityKindCharacter;
    record->loadState = 1;
    CHXO_MotionQueue* queue = m_MotionQueues.Alloc();
    // A character without a motion queue is not kept: the fresh table entry is taken out again and
    // the caller gets null, as for a duplicate id.
    if (!queue) {
      m_Characters.Erase(id);
      record = nullptr;
    } else {
      record->motionQueue = queue;
      queue->Clear();
      record->healthPercent = 100;
      record->nameTag = -1;
      record->nameTag2 = -1;
    }
  }
  PerfStop(kPerfCharacterAlloc, 0);
  return record;
}

EntityRecord* CHXO_Data::AddObject(uint32_t id) {
  PerfStart(kPerfObjectAlloc);
  EntityRecord* record = nullptr;
  if (!m_Objects.Find(id) && m_Objects.Count() < kMaxRecords) record = m_Objects.Insert(id);
  if (record) {
    *record = EntityRecord{};
    record->id = id;
    record->loadState = 3;
    record->kind = kEntityKindObject;
    record->nameTag = -1;
  }
  PerfStop(kPerfObjectAlloc, 0);
  return record;
}

// The record is used up to the Erase call, which needs its id, so that call comes last. Callers
// must not use the pointer afterwards.
void CHXO_Data::RemoveCharacter(CharacterRecord* record) {
  if (!record) return;
  if (m_pLastFound == record) m_pLastFound = nullptr;
  if (m_pTarget == record) m_pTarget = nullptr;
  RemoveCombatTextsPointingAt(record);
  if (record->motionQueue) {
    record->motionQueue->Clear();
    m_MotionQueues.Free(record->motionQueue);
  }
  record->motionQueue = nullptr;
  m_Characters.Erase(record->id);
}

void CHXO_Data::RemoveCharacterById(uint32_t id) { RemoveCharacter(FindCharacter(id)); }

void CHXO_Data::RemoveObject(EntityRecord* record) {
  if (!record) return;
  if (m_pLastFound == record) m_pLastFound = nullptr;
  if (m_pTarget == record) m_pTarget = nullptr;
  RemoveCombatTextsPointingAt(record);
  m_Objects.Erase(record->id);
}

void CHXO_Data::RemoveObjectById(uint32_t id) { RemoveObject(FindObject(id)); }

// First() serves only as the test for an empty table; the record itself comes from Next(). The
// position belongs to the table, so two walks over the characters cannot be nested.
CharacterRecord* CHXO_Data::FirstCharacter() { return m_Characters.First() ? m_Characters.Next() : nullptr; }
CharacterRecord* CHXO_Data::NextCharacter() { return m_Characters.Next(); }
EntityRecord* CHXO_Data::FirstObject() { return m_Objects.First() ? m_Objects.Next() : nullptr; }
EntityRecord* CHXO_Data::NextObject() { return m_Objects.Next(); }

void CHXO_Data::ClearEntities(bool clearIcons) {
  // Queues are returned one by one before the table is cleared, since the records hold the only
  // pointers used here to give them back.
  for (CharacterRecord* r = FirstCharacter(); r; r = NextCharacter()) {
    if (r->motionQueue) {
      r->motionQueue->Clear();
      m_MotionQueues.Free(r->motionQueue);
    }
    r->motionQueue = nullptr;
  }
  m_Characters.Clear();
  m_Objects.Clear();
  m_CombatTexts.Clear();
  m_pTarget = nullptr;
  m_pLastFound = nullptr;
  if (clearIcons) ClearEffectIcons();
}

// ---- Name caches ------------------------------------------------------------------------------

CHXO_PoolHash<NameEntry>* CHXO_Data::NameCache(uint32_t kind) {
  if (kind == 0) return &m_GuildNames;
  if (kind == 1) return &m_CharNames;
  return nullptr;
}

NameEntry* CHXO_Data::FindName(uint32_t id, uint32_t kind) {
  CHXO_PoolHash<NameEntry>* cache = NameCache(kind);
  return cache ? cache->Find(id) : nullptr;
}

NameEntry* CHXO_Data::AddName(uint32_t id, uint32_t kind, const char16_t* text, uint32_t length) {
  CHXO_PoolHash<NameEntry>* cache = NameCache(kind);
  if (!cache) return nullptr;
  // A known id keeps its old text and does not set m_bNamesChanged. To replace a name, the cache
  // has to be cleared first.
  if (NameEntry* existing = cache->Find(id)) return existing;
  NameEntry* entry = cache->Insert(id);
  if (!entry) return nullptr;
  *entry = NameEntry{};
  entry->id = id;
  entry->kind = kind;
  entry->length = text ? std::min(length, kNameUnits) : 0;
  if (entry->length) std::memcpy(entry->text, text, entry->length * sizeof(char16_t));
  m_bNamesChanged = 1;
  return entry;
}

void CHXO_Data::ClearNames(uint32_t kind) {
  if (CHXO_PoolHash<NameEntry>* cache = NameCache(kind)) cache->Clear();
  m_bNamesChanged = 1;
}

void CHXO_Data::CacheEntityName(uint32_t id, const char16_t* text, uint32_t length) {
  // The mask works as a remainder only because kEntityNameSets is a power of two. Id 300 gives 300
  // & 127 = 44, and ids 128 apart compete for the same 16 slots.
  EntityNameSlot* set = m_EntityNames[id & (kEntityNameSets - 1)];
  EntityNameSlot* slot = nullptr;
  // Stops at the first slot that is free or already holds the id. This relies on used slots
  // filling a set from the front: a free slot ahead of the id's own one would give it a second
  // entry.
  for (uint32_t i = 0; i < kEntityNameWays && !slot; ++i) {
    if (!set[i].used || set[i].id == id) slot = &set[i];
  }
  if (!slot) {
    // With the set full, the slot with the smallest last-use tick is overwritten. Reading a name
    // refreshes its tick, so names still being shown tend to stay.
    slot = &set[0];
    for (uint32_t i = 1; i < kEntityNameWays; ++i) {
      if (set[i].lastUse < slot->lastUse) slot = &set[i];
    }
  }
  const uint32_t units = text ? std::min(length, kNameUnits) : 0;
  slot->id = id;
  if (units) std::memcpy(slot->text, text, units * sizeof(char16_t));
  slot->length = units;
  slot->lastUse = platform::GetTickCount();
  slot->used = 1;
}

int CHXO_Data::GetCachedEntityName(uint32_t id, char16_t* buffer, uint32_t capacity, uint32_t* length) {
  EntityNameSlot* set = m_EntityNames[id & (kEntityNameSets - 1)];
  for (uint32_t i = 0; i < kEntityNameWays; ++i) {
    EntityNameSlot& slot = set[i];
    if (!slot.used || slot.id != id) continue;
    const uint32_t units = buffer ? std::min(slot.length, capacity) : 0;
    if (units) std::memcpy(buffer, slot.text, units * sizeof(char16_t));
    if (length) *length = units;
    slot.lastUse = platform::GetTickCount();
    return 1;
  }
  return 0;
}

// ---- Recent chat partners ---------------------------------------------------------------------

int32_t CHXO_Data::RememberChatName(const char16_t* text, int32_t length) {
  if (!text || length < 1) return -1;
  const int32_t units = std::min<int32_t>(length, kNameUnits);
  const uint32_t now = platform::GetTickCount();
  for (uint32_t i = 0; i < kChatNames; ++i) {
    // Compares the length after cutting, so two names that differ only beyond 20 units count as
    // the same partner.
    if (m_ChatNameLengths[i] == units && std::memcmp(m_ChatNames[i], text, units * sizeof(char16_t)) == 0) {
      m_ChatNameTimes[i] = now;
      return static_cast<int32_t>(i);
    }
  }
  int32_t slot = -1;
  // There is no early exit, so the highest free slot wins: the first name stored after a clear
  // goes to slot 4, the next to slot 3.
  for (uint32_t i = 0; i < kChatNames; ++i) {
    if (m_ChatNameLengths[i] == 0) slot = static_cast<int32_t>(i);
  }
  if (slot < 0) {
    // No slot is free, so the one with the oldest tick is reused; on equal ticks the lower index
    // is taken.
    slot = 0;
    for (uint32_t i = 1; i < kChatNames; ++i) {
      if (m_ChatNameTimes[i] < m_ChatNameTimes[slot]) slot = static_cast<int32_t>(i);
    }
  }
  std::memset(m_ChatNames[slot], 0, sizeof(m_ChatNames[slot]));
  std::memcpy(m_ChatNames[slot], text, units * sizeof(char16_t));
  m_ChatNameLengths[slot] = units;
  m_ChatNameTimes[slot] = now;
  // The name has been stored by now, but the selection pointed at the partner just replaced. It is
  // dropped, and -1 tells the caller so.
  if (slot == m_nChatNameSelected) {
    m_nChatNameSelected = -1;
    return -1;
  }
  return slot;
}

void CHXO_Data::ClearChatNames() {
  std::memset(m_ChatNames, 0, sizeof(m_ChatNames));
  std::memset(m_ChatNameLengths, 0, sizeof(m_ChatNameLengths));
  std::memset(m_ChatNameTimes, 0, sizeof(m_ChatNameTimes));
  m_nChatNameSelected = -1;
}

// ---- Data-file look-ups -----------------------------------------------------------------------

int CHXO_Data::GetSceneName(uint32_t sceneId, char* buffer, uint32_t capacity) const {
  if (!m_pScenes || !buffer) return 0;
  for (uint32_t i = 0; i < m_nSceneCount; ++i) {
    const SceneRecord& scene = m_pScenes[i];
    if (scene.sceneId != sceneId) continue;
    const size_t length = platform::BoundedLength(scene.name, sizeof(scene.name));
    // Needs room for the terminator too: a name of 5 characters takes a capacity of 6. A name that
    // does not fit gives 0 and leaves the buffer untouched, rather than being cut.
    if (length + 1 > capacity) return 0;
    std::memcpy(buffer, scene.name, length);
    buffer[length] = '\0';
    return 1;
  }
  return 0;
}

uint32_t CHXO_Data::GetSceneMusic(uint32_t sceneId) const {
  if (!m_pScenes) return 0;
  for (uint32_t i = 0; i < m_nSceneCount; ++i) {
    if (m_pScenes[i].sceneId == sceneId) return m_pScenes[i].musicId;
  }
  return 0;
}

MapRecord* CHXO_Data::GetMapScene(uint32_t sceneId) {
  if (sceneId == 0 || sceneId > kMapScenes) return nullptr;
  if (!m_pMaps) return nullptr;  // no map data read
  // Scene ids count from 1, so id 512 is the last record, at index 511.
  MapRecord& map = m_pMaps[sceneId - 1];
  return map.present ? &map : nullptr;
}

uint32_t CHXO_Data::GetClanLogo(uint32_t clanId) const {
  for (const ClanLogo& logo : m_ClanLogos) {
    if (logo.clanId == clanId) return logo.logoId;
  }
  return 0;
}

// The factor is 1 at speed 2, grows by 2 per step above it and shrinks as a fraction below it:
// speed 1 gives 1 / (1 + 1) = 0.5, speed 3 gives 2 and speed 4 gives 4.
float CHXO_Data::GetCameraTurnFactor() const {
  const float s = static_cast<float>(m_Config.cameraTurnSpeed);
  if (s > 2.0f) return (s - 2.0f) * 2.0f;
  if (s < 2.0f) return 1.0f / ((2.0f - s) + 1.0f);
  return 1.0f;
}

// ---- Server clock and own character -----------------------------------------------------------

uint32_t CHXO_Data::GetServerTime() const {
  return platform::GetTickCount() + static_cast<uint32_t>(m_nServerClockOffset);
}

// Stores only the distance to the local tick, so the clock runs on by itself. With time 900, delta
// 50 and a local tick of 1000 the offset is -50; at tick 1200 GetServerTime returns 1150. The
// unsigned arithmetic keeps this right across a tick wrap.
void CHXO_Data::SetServerTime(uint32_t time, uint32_t delta) {
  m_nServerClockOffset = static_cast<int32_t>(time + delta - platform::GetTickCount());
}

// The timer is replaced, not restarted, so a pointer to it taken earlier is no longer valid.
void CHXO_Data::ResetOwnCharacter() {
  delete m_pOwnTimer;
  ResetOwnState(m_Own);
  m_pOwnTimer = new CHXO_TickTimer();
}
