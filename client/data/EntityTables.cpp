// The entity tables: loading the four files into offset buckets, reading texts on demand and
// the recent-text cache.
#include "client/data/EntityTables.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "client/seams/GameServices.h"
#include "foundation/FileSystem.h"
#include "platform/sys/Sys.h"

namespace {

constexpr uint32_t kStringMagic = 1;
constexpr uint32_t kTipMagic = 7620;
constexpr uint32_t kItemMagic = 3911;
constexpr uint32_t kSetMagic = 1139;
constexpr uint32_t kPerfTableAccess = 1;

void Debug(const char* who, const char* what) {
  platform::OutputDebugStringA(platform::Format("CHXO_EntityTableManager::%s() - %s", who, what).c_str());
}

// Appends at the tail, so a bucket keeps file order and the finders return the first of two equal
// ids. The mask needs kBuckets to be a power of two. Heads and tails are void pointers because one
// TableState serves three entry types, so a table must hold a single type.
template <class E>
void AppendEntry(void** heads, void** tails, uint32_t id, E* entry) {
  const uint32_t bucket = id & (CHXO_EntityTableManager::kBuckets - 1);
  entry->next = nullptr;
  if (tails[bucket]) {
    static_cast<E*>(tails[bucket])->next = entry;
  } else {
    heads[bucket] = entry;
  }
  tails[bucket] = entry;
}

// Skips one {u16 length; units} text and returns the offset of its length field.
bool SkipText(platform::ByteReader& r, uint32_t* offset) {
  *offset = static_cast<uint32_t>(r.Position());
  const uint16_t length = r.U16();
  return r.Ok() && r.Skip(size_t{length} * 2);
}

// The language list: count, ids; the index of the last id equal to `language`, or -1.
bool ReadLanguages(platform::ByteReader& r, uint32_t language, int64_t* index) {
  const uint32_t count = r.U32();
  // Ids take 4 bytes each, so with 40 bytes left a count of 11 is refused before the loop runs on
  // it.
  if (!r.Ok() || count == 0 || count > r.Remaining() / 4) return false;
  *index = -1;
  for (uint32_t i = 0; i < count; ++i) {
    if (r.U32() == language) *index = i;
  }
  return r.Ok();
}

}  // namespace

CHXO_EntityTableManager::CHXO_EntityTableManager(IHXO_PerfCounters* perf) : m_pPerf(perf) {}

CHXO_EntityTableManager::~CHXO_EntityTableManager() {
  for (int t = 0; t < kTableCount; ++t) ClearTable(static_cast<Table>(t));
}

// Heads and tails must go together: with a stale tail AppendEntry would link new entries behind
// old ones and leave the head null, out of reach of the finders. The kept file handle is closed
// here too.
void CHXO_EntityTableManager::ClearTable(Table table) {
  TableState& t = m_Tables[table];
  std::fill(std::begin(t.heads), std::end(t.heads), nullptr);
  std::fill(std::begin(t.tails), std::end(t.tails), nullptr);
  if (t.file) std::fclose(t.file);
  t.file = nullptr;
  t.path[0] = '\0';
  t.loaded = 0;
}

// ---- Loading ----------------------------------------------------------------------------------

bool CHXO_EntityTableManager::OpenTable(Table table, const char* file, const char* who, std::vector<uint8_t>& image) {
  // Clears first, so a load that fails at a later step leaves the table empty instead of with its
  // former entries.
  ClearTable(table);
  if (!m_pFileSystem || !file) return false;
  TableState& t = m_Tables[table];
  uint8_t* data = nullptr;
  uint32_t size = 0;
  if (platform::Failed(m_pFileSystem->LoadFileWithPath(file, t.path, sizeof(t.path), &data, &size, 1))) return false;
  image.assign(data, data + size);
  m_pFileSystem->FreeFile(data);
  // The handle stays open for the reads on demand. Entries store offsets found in the image, so
  // the path must lead to the same bytes, and binary mode keeps the positions equal.
  t.file = platform::OpenFile(t.path, "rb");
  if (!t.file) {
    Debug(who, "Unable to get file handle!\n");
    return false;
  }
  return true;
}

void CHXO_EntityTableManager::LoadTable(const char* file, uint32_t language) {
  std::vector<uint8_t> image;
  if (OpenTable(kStrings, file, "LoadTable", image)) ParseTextTable(kStrings, image, kStringMagic, language, "LoadTable");
}

void CHXO_EntityTableManager::LoadTOTD(const char* file, uint32_t language) {
  std::vector<uint8_t> image;
  if (OpenTable(kTips, file, "LoadTOTD", image)) ParseTextTable(kTips, image, kTipMagic, language, "LoadTOTD");
}

void CHXO_EntityTableManager::LoadMap(const char* file, uint32_t language) {
  std::vector<uint8_t> image;
  if (OpenTable(kItems, file, "LoadMap", image)) ParseItemTable(image, language);
}

void CHXO_EntityTableManager::LoadSetItem(const char* file) {
  std::vector<uint8_t> image;
  if (OpenTable(kSets, file, "LoadSetItem", image)) ParseSetTable(image);
}

// Runs in two passes: the records are first parsed into a local list, and only when all have
// passed are they moved to the pool and linked. A damaged image thus adds nothing and leaves
// loaded at 0. The texts are not kept, just the offset of the one in the requested language.
void CHXO_EntityTableManager::ParseTextTable(Table table, const std::vector<uint8_t>& image, uint32_t magic,
                                             uint32_t language, const char* who) {
  platform::ByteReader r(image.data(), image.size());
  int64_t index = -1;
  const bool header = r.U32() == magic && r.Skip(4) && image.size() <= UINT32_MAX;
  if (!header || !ReadLanguages(r, language, &index)) {
    Debug(who, "Invalid file format!\n");
    return;
  }
  if (index < 0) {
    Debug(who, "Unable to find requested language\n");
    return;
  }
  // Recovers the language count from the position: 12 bytes come before the ids, so at position 24
  // it is (24 - 12) / 4 = 3.
  const uint32_t languages = static_cast<uint32_t>((r.Position() - 12) / 4);
  const uint32_t count = r.U32();
  std::vector<TextEntry> entries;
  // The smallest entry is an id plus an empty text per language, 10 bytes for 3 languages. A count
  // that cannot fit is refused before the loop, and the 64-bit product cannot wrap.
  bool ok = r.Ok() && uint64_t{count} * (4 + 2ull * languages) <= r.Remaining();
  for (uint32_t i = 0; ok && i < count; ++i) {
    TextEntry e{nullptr, r.U32(), 0};
    for (uint32_t j = 0; ok && j < languages; ++j) {
      uint32_t offset = 0;
      ok = SkipText(r, &offset);
      if (j == index) e.offset = offset;
    }
    entries.push_back(e);
  }
  if (!ok) {
    Debug(who, "Invalid file format!\n");
    return;
  }
  TableState& t = m_Tables[table];
  if (table == kTips) m_dwHighestTip = 0;
  for (const TextEntry& e : entries) {
    TextEntry* entry = m_TextPool.Alloc();
    // If the pool gives no entry, this record is left out and the table still counts as loaded.
    if (!entry) continue;
    *entry = e;
    AppendEntry(t.heads, t.tails, e.id, entry);
    if (table == kTips) m_dwHighestTip = std::max(m_dwHighestTip, e.id);
  }
  t.loaded = 1;
}

// Same two passes as ParseTextTable, with a version where that one skips a word. Version 2 adds a
// block of extra bytes at the end of an entry, version 3 another value and a reserved word after
// the first four.
void CHXO_EntityTableManager::ParseItemTable(const std::vector<uint8_t>& image, uint32_t language) {
  platform::ByteReader r(image.data(), image.size());
  int64_t index = -1;
  const bool header = r.U32() == kItemMagic && image.size() <= UINT32_MAX;
  const uint32_t version = r.U32();
  if (!header || version < 1 || version > 3 || !ReadLanguages(r, language, &index)) {
    Debug("LoadMap", "Invalid file format!\n");
    return;
  }
  // Unlike the text tables, items fall back to the first language when the requested one is
  // missing.
  if (index < 0) index = 0;
  const uint32_t languages = static_cast<uint32_t>((r.Position() - 12) / 4);
  const uint32_t count = r.U32();
  // Four words, two more from version 3 on, two text lengths per language and the extra length
  // from version 2 on. Version 3 with 2 languages: 16 + 8 + 8 + 2 = 34 bytes.
  const uint64_t smallest = 16 + (version >= 3 ? 8 : 0) + 4ull * languages + (version >= 2 ? 2 : 0);
  std::vector<ItemEntry> entries;
  bool ok = r.Ok() && uint64_t{count} * smallest <= r.Remaining();
  for (uint32_t i = 0; ok && i < count; ++i) {
    ItemEntry e{};
    e.id = r.U32();
    e.key = r.U32();
    e.value1 = r.U32();
    e.value2 = r.U32();
    if (version >= 3) {
      e.value3 = r.U32();
      r.U32();  // reserved
    }
    for (uint32_t j = 0; ok && j < languages; ++j) {
      uint32_t name = 0, desc = 0;
      ok = SkipText(r, &name) && SkipText(r, &desc);
      if (j == index) {
        e.nameOffset = name;
        e.descOffset = desc;
      }
    }
    if (ok && version >= 2) {
      const uint32_t at = static_cast<uint32_t>(r.Position());
      const uint16_t length = r.U16();
      ok = r.Ok() && r.Skip(length);
      // Points at the length field, which counts bytes here, not units. 0 can stand for no extra
      // data, because offset 0 holds the magic.
      e.extOffset = length ? at : 0;
    }
    ok = ok && r.Ok();
    entries.push_back(e);
  }
  if (!ok) {
    Debug("LoadMap", "Invalid file format!\n");
    return;
  }
  TableState& t = m_Tables[kItems];
  for (const ItemEntry& e : entries) {
    ItemEntry* entry = m_ItemPool.Alloc();
    if (!entry) continue;
    *entry = e;
    AppendEntry(t.heads, t.tails, e.id, entry);
  }
  t.loaded = 1;
}

void CHXO_EntityTableManager::ParseSetTable(const std::vector<uint8_t>& image) {
  platform::ByteReader r(image.data(), image.size());
  const bool header = r.U32() == kSetMagic && r.Skip(4) && image.size() <= UINT32_MAX;
  const uint32_t count = r.U32();
  bool ok = header && r.Ok() && uint64_t{count} * 24 <= r.Remaining();
  std::vector<SetEntry> entries;
  for (uint32_t i = 0; ok && i < count; ++i) {
    SetEntry e{};
    e.setId = r.U32();
    e.a = r.U16();
    e.b = r.U16();
    e.c = r.U32();
    e.d = r.U32();
    e.e = r.U32();
    e.partsOffset = static_cast<uint32_t>(r.Position());
    const uint32_t parts = r.U32();
    // A part is four words, so 3 parts skip 48 bytes. GetSetItemStrings later reads them from
    // partsOffset, where the part count stands.
    ok = r.Ok() && uint64_t{parts} * 16 <= r.Remaining() && r.Skip(size_t{parts} * 16);
    entries.push_back(e);
  }
  if (!ok) {
    Debug("LoadSetItem", "Invalid file format!\n");
    return;
  }
  TableState& t = m_Tables[kSets];
  for (const SetEntry& e : entries) {
    SetEntry* entry = m_SetPool.Alloc();
    if (!entry) {
      Debug("LoadSetItem", "Unable to alloc mem for node!");
      continue;
    }
    *entry = e;
    AppendEntry(t.heads, t.tails, e.setId, entry);
  }
  t.loaded = 1;
}

// ---- Finding entries and reading texts --------------------------------------------------------

CHXO_EntityTableManager::TextEntry* CHXO_EntityTableManager::FindText(Table table, uint32_t id) const {
  // Uses the same mask as AppendEntry. A cleared table has null heads, so the search finds nothing
  // without a test of loaded.
  for (auto* e = static_cast<TextEntry*>(m_Tables[table].heads[id & (kBuckets - 1)]); e; e = e->next) {
    if (e->id == id) return e;
  }
  return nullptr;
}

CHXO_EntityTableManager::ItemEntry* CHXO_EntityTableManager::FindItem(uint32_t id, uint32_t key) const {
  for (auto* e = static_cast<ItemEntry*>(m_Tables[kItems].heads[id & (kBuckets - 1)]); e; e = e->next) {
    // One id can occur with several keys. The bucket depends on the id alone, so they share a
    // chain.
    if (e->id == id && e->key == key) return e;
  }
  return nullptr;
}

CHXO_EntityTableManager::SetEntry* CHXO_EntityTableManager::FindSet(uint32_t setId) const {
  for (auto* e = static_cast<SetEntry*>(m_Tables[kSets].heads[setId & (kBuckets - 1)]); e; e = e->next) {
    if (e->setId == setId) return e;
  }
  return nullptr;
}

// *length is the capacity in units on entry and the units read on return, 0 after a failure. The
// text gets no terminator. A longer text is cut: 40 stored units with room for 32 give 32.
int CHXO_EntityTableManager::ReadString(FILE* file, uint32_t offset, char16_t* buffer, uint32_t* length) {
  const uint32_t capacity = *length;
  *length = 0;
  ++m_nFileReads;
  if (!file || std::fseek(file, offset, SEEK_SET) != 0) {
    Debug("ReadString", "Bad file pointer\n");
    return 0;
  }
  uint8_t head[2];
  if (std::fread(head, 1, 2, file) != 2) {
    Debug("ReadString", "Error reading stream length\n");
    return 0;
  }
  const uint32_t units = std::min<uint32_t>(platform::LoadU16LE(head), capacity);
  std::vector<uint8_t> bytes(size_t{units} * 2);
  if (units && std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    Debug("ReadString", "Error reading stream\n");
    return 0;
  }
  for (uint32_t i = 0; i < units; ++i) buffer[i] = static_cast<char16_t>(platform::LoadU16LE(&bytes[i * 2]));
  *length = units;
  return 1;
}

int CHXO_EntityTableManager::ReadExtData(FILE* file, uint32_t offset, uint8_t* buffer, uint32_t* length) {
  const uint32_t capacity = *length;
  *length = 0;
  if (!file || std::fseek(file, offset, SEEK_SET) != 0) {
    Debug("ReadExtData", "Bad file pointer\n");
    return 0;
  }
  uint8_t head[2];
  if (std::fread(head, 1, 2, file) != 2) {
    Debug("ReadExtData", "Error reading stream length\n");
    return 0;
  }
  const uint32_t bytes = std::min<uint32_t>(platform::LoadU16LE(head), capacity);
  if (bytes && std::fread(buffer, 1, bytes, file) != bytes) {
    Debug("ReadExtData", "Error reading stream\n");
    return 0;
  }
  *length = bytes;
  return 1;
}

// Returns 0 both for an unknown id and for an empty or unreadable text. *length is only rewritten
// when the id was found.
int CHXO_EntityTableManager::GetString(uint32_t id, char16_t* buffer, uint32_t* length) {
  const TextEntry* e = FindText(kStrings, id);
  if (!e || !buffer || !length) return 0;
  ReadString(m_Tables[kStrings].file, e->offset, buffer, length);
  return *length != 0 ? 1 : 0;
}

int CHXO_EntityTableManager::GetTip(uint32_t id, char16_t* buffer, uint32_t* length) {
  const TextEntry* e = FindText(kTips, id);
  if (!e || !buffer || !length) return 0;
  ReadString(m_Tables[kTips].file, e->offset, buffer, length);
  return *length != 0 ? 1 : 0;
}

// Kind 1 the name, 0 the description. The text enters the cache whole (up to 256 units) and
// is then copied out for the caller's capacity.
int CHXO_EntityTableManager::GetItemText(uint32_t kind, uint32_t id, uint32_t key, char16_t* buffer,
                                         uint32_t* length) {
  if (!buffer || !length) return 0;
  if (m_pPerf) m_pPerf->Start(kPerfTableAccess);
  // The cache is asked first, as a hit spares the file read. Start and Stop must stay paired on
  // both ways out; the last argument of Stop is 1 for a hit and 0 otherwise.
  int result = GetCachedText(kind, id, key, buffer, length);
  if (result) {
    if (m_pPerf) m_pPerf->Stop(kPerfTableAccess, 1);
    return 1;
  }
  const ItemEntry* e = FindItem(id, key);
  if (!e) {
    // For an unknown item a name request leaves *length alone, as does an entry without text, so
    // callers must go by the return value.
    if (kind == 0) *length = 0;
  } else {
    char16_t text[kCacheUnits];
    uint32_t units = kCacheUnits;
    ReadString(m_Tables[kItems].file, kind ? e->nameOffset : e->descOffset, text, &units);
    if (units != 0) {
      // The cache keeps more than the caller may have room for: of 100 units a caller with room
      // for 64 gets 64, and a later one with room for 128 can get all 100 from the cache.
      PutCachedText(kind, id, key, text, units);
      const uint32_t copied = std::min(units, *length);
      std::memcpy(buffer, text, copied * sizeof(char16_t));
      *length = copied;
      result = 1;
    }
  }
  if (m_pPerf) m_pPerf->Stop(kPerfTableAccess, 0);
  return result;
}

int CHXO_EntityTableManager::GetItemName(uint32_t id, uint32_t key, char16_t* buffer, uint32_t* length) {
  return GetItemText(1, id, key, buffer, length);
}

int CHXO_EntityTableManager::GetItemDescription(uint32_t id, uint32_t key, char16_t* buffer, uint32_t* length) {
  return GetItemText(0, id, key, buffer, length);
}

// Output pointers may be null. value3 is 0 when the file is below version 3.
int CHXO_EntityTableManager::GetItemData(uint32_t id, uint32_t key, uint32_t* v1, uint32_t* v2, uint32_t* v3) {
  const ItemEntry* e = FindItem(id, key);
  if (!e) return 0;
  if (v1) *v1 = e->value1;
  if (v2) *v2 = e->value2;
  if (v3) *v3 = e->value3;
  return 1;
}

int CHXO_EntityTableManager::GetItemParams(uint32_t id, uint32_t key, uint32_t* v1, uint32_t* v2) {
  return GetItemData(id, key, v1, v2, nullptr);
}

int CHXO_EntityTableManager::GetItemExtData(uint32_t id, uint32_t key, char16_t* buffer, uint32_t* length) {
  if (!length) return 0;
  const ItemEntry* e = FindItem(id, key);
  if (!e || e->extOffset == 0 || !buffer) {
    *length = 0;
    return 0;
  }
  // The capacity is in units, the stored block in bytes: room for 10 units asks for up to 20
  // bytes. An odd last byte is dropped, so 7 bytes give 3 units.
  std::vector<uint8_t> bytes(size_t{*length} * 2);
  uint32_t read = static_cast<uint32_t>(bytes.size());
  ReadExtData(m_Tables[kItems].file, e->extOffset, bytes.data(), &read);
  *length = read / 2;
  for (uint32_t i = 0; i < *length; ++i) buffer[i] = static_cast<char16_t>(platform::LoadU16LE(&bytes[i * 2]));
  return *length != 0 ? 1 : 0;
}

// Only the low four bits of value3 choose: 0x25 picks entry 5, and 7 to 15 fall back to entry 0.
// The colours are negative as int32_t because their top bit is set, so a missing item must be
// tested as -1, not as below 0.
int32_t CHXO_EntityTableManager::GetItemColour(uint32_t id, uint32_t key) {
  const ItemEntry* e = FindItem(id, key);
  if (!e) return -1;
  static const uint32_t kColours[7] = {0xFF0C0C0Cu, 0xFF0000FFu, 0xFF7F0000u, 0xFFFF0000u,
                                       0xFF00FF00u, 0xFF7F007Fu, 0xFFFF7F00u};
  const uint32_t n = e->value3 & 0xF;
  return static_cast<int32_t>(n < 7 ? kColours[n] : kColours[0]);
}

// Returns the number of parts delivered, 0 for an unknown set, and -1 when the table is not loaded
// or a read fails. After -1 the arrays may already hold some parts.
int32_t CHXO_EntityTableManager::GetSetItemStrings(uint32_t setId, uint32_t capacity, uint32_t* textIds,
                                                   uint32_t* params1, uint32_t* params2, uint32_t* custom) {
  if (!m_Tables[kSets].loaded) return -1;
  const SetEntry* e = FindSet(setId);
  if (!e) return 0;
  FILE* f = m_Tables[kSets].file;
  const char* who = "GetSetItemStrings";
  if (!f || std::fseek(f, e->partsOffset, SEEK_SET) != 0) {
    Debug(who, "Bad file pointer\n");
    return -1;
  }
  auto readU32 = [f](uint32_t* out) {
    uint8_t b[4];
    if (std::fread(b, 1, 4, f) != 4) return false;
    *out = platform::LoadU32LE(b);
    return true;
  };
  uint32_t parts = 0;
  if (!readU32(&parts)) {
    Debug(who, "Error reading stream length\n");
    return -1;
  }
  const uint32_t n = std::min(parts, capacity);
  for (uint32_t i = 0; i < n; ++i) {
    // A null array still has its word read into skipped, since the four words of a part follow
    // each other in the file and the next read must start at the right one.
    uint32_t skipped = 0;
    if (!readU32(textIds ? &textIds[i] : &skipped)) return Debug(who, "Error reading stream (string)\n"), -1;
    if (!readU32(params1 ? &params1[i] : &skipped)) return Debug(who, "Error reading stream (params 1)\n"), -1;
    if (!readU32(params2 ? &params2[i] : &skipped)) return Debug(who, "Error reading stream (params 2)\n"), -1;
    if (custom) {
      if (!readU32(&custom[i])) return Debug(who, "Error reading stream (custom)\n"), -1;
    } else if (std::fseek(f, 4, SEEK_CUR) != 0) {
      return Debug(who, "Bad file pointer seek\n"), -1;
    }
  }
  return static_cast<int32_t>(n);
}

// ---- Recent-text cache ------------------------------------------------------------------------

int CHXO_EntityTableManager::GetCachedText(uint32_t kind, uint32_t id, uint32_t key, char16_t* buffer,
                                           uint32_t* length) {
  // The set follows from the low bits of the id, so the name and description of an item compete
  // for the same places. kind must match, or one would be returned for the other.
  for (CacheEntry& c : m_Cache[id & (kCacheSets - 1)]) {
    if (!c.used || c.id != id || c.key != key || c.kind != kind) continue;
    const uint32_t units = std::min(c.length, *length);
    std::memcpy(buffer, c.text, units * sizeof(char16_t));
    *length = units;
    c.lastUse = platform::GetTickCount();
    return 1;
  }
  return 0;
}

void CHXO_EntityTableManager::PutCachedText(uint32_t kind, uint32_t id, uint32_t key, const char16_t* text,
                                            uint32_t length) {
  if (!text || length == 0) return;
  CacheEntry* set = m_Cache[id & (kCacheSets - 1)];
  CacheEntry* slot = nullptr;
  for (uint32_t i = 0; i < kCacheWays; ++i) {
    CacheEntry& c = set[i];
    if (c.used && c.id == id && c.key == key && c.kind == kind) {
      c.lastUse = platform::GetTickCount();
      return;
    }
    if (!c.used && !slot) slot = &c;
  }
  if (!slot) {
    // All places are taken, so the least recently used one is replaced: last uses 900, 400, 700
    // pick the 400.
    slot = &set[0];
    for (uint32_t i = 1; i < kCacheWays; ++i) {
      if (set[i].lastUse < slot->lastUse) slot = &set[i];
    }
  }
  slot->id = id;
  slot->key = key;
  slot->kind = kind;
  slot->used = 1;
  slot->length = std::min(length, kCacheUnits);
  std::memcpy(slot->text, text, slot->length * sizeof(char16_t));
  slot->lastUse = platform::GetTickCount();  // a new entry is not the first to go
}
