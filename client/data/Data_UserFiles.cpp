// Per-user files: player data, UI settings and the name cache per world and character in
// "userdata", and "motd.dat". Writers build the file in memory and replace it whole.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "client/data/Data.h"
#include "platform/sys/Sys.h"

using platform::ByteReader;
using platform::ByteWriter;

namespace {

// The current layout, which SavePlayerData writes; LoadPlayerData accepts 1 up to this. The chat
// tab is stored from version 2 on, the option flags from 3, the chat filters from 4. A new field
// needs a higher number and a default for older files, or their bytes would be read at the wrong
// places.
constexpr uint32_t kPlayerDataVersion = 4;
constexpr uint32_t kPlayerUIVersion = 2;
constexpr uint32_t kNamesVersion = 3;
constexpr uint32_t kChatFilterDefaults[6] = {0xFFFFFFFFu, 80, 96, 72, 576, 320};
// Window groups of a layout block in file order; group 18 from version 2 on, group 5 never.
constexpr uint32_t kLayoutGroups[] = {1, 0, 3, 4, 2, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};

std::string UserFile(const std::string& name) { return "userdata/" + name; }

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
  return platform::FileExists(path.c_str()) && platform::ReadWholeFile(path.c_str(), bytes);
}

bool Magic(ByteReader& r, const char* magic) {
  char m[4];
  return r.Bytes(m, 4) && std::memcmp(m, magic, 4) == 0;
}

bool WriteFile(const std::string& path, ByteWriter& w) {
  // A writer that failed while building stops here, before the existing file is replaced.
  return w.Ok() && platform::WriteWholeFile(path.c_str(), w.Data(), w.Size());
}

// Turns the stored code of a hot bar slot back into its flag byte. The flag replaces the whole
// byte; a code not listed returns the flags passed in, so the slot keeps what it had.
uint8_t KindFlagOfCode(uint32_t code, uint8_t flags) {
  switch (code) {
    case 2: return 0x40;
    case 3: return 0x20;
    case 100: return 0x80;
    default: return flags;
  }
}

// Inverse of KindFlagOfCode for a single flag. With several set the order of the tests decides:
// 0x60 gives 3, which loads again as 0x20 alone. 0 means no kind, and SavePlayerData then stores
// the slot as empty.
uint8_t CodeOfKindFlags(uint8_t flags) {
  if (flags & 0x20) return 3;
  if (flags & 0x80) return 100;
  if (flags & 0x40) return 2;
  return 0;
}

bool ReadUnits(ByteReader& r, char16_t* out, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) out[i] = static_cast<char16_t>(r.U16());
  return r.Ok();
}

// Bit i set when value i is not 0.
uint32_t FlagBits(const int32_t* values, uint32_t count) {
  // Example: {1, 0, 7, 0, 0} gives binary 00101, which is 5. The shift needs count to be at most
  // 32.
  uint32_t bits = 0;
  for (uint32_t i = 0; i < count; ++i) bits |= values[i] != 0 ? (1u << i) : 0u;
  return bits;
}

void WriteUnits(ByteWriter& w, const char16_t* text, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) w.U16(text[i]);
}

}  // namespace

// ---- Player data ------------------------------------------------------------------------------

int CHXO_Data::LoadPlayerData(uint32_t charId, PlayerDataRecord* record, int clear) {
  if (m_dwWorldId == 0 || charId == 0 || !record) return 0;
  std::vector<uint8_t> bytes;
  if (!ReadFile(UserFile(platform::Format("pdat_%u_%u.dat", m_dwWorldId, charId)), bytes)) return 0;
  ByteReader r(bytes.data(), bytes.size());
  if (!Magic(r, "PDAT")) return 0;
  const uint32_t version = r.U32();
  if (!r.Ok() || version < 1 || version > kPlayerDataVersion) return 0;
  // Slots are filled in place. An id of 0 marks an empty record: the slot is reset when clear is
  // set and otherwise keeps its present content.
  for (HotBarSlot& slot : m_Own.hotBar) {
    const uint32_t id = r.U32();
    const uint8_t code = r.U8();
    if (!r.Ok()) return 0;
    if (id != 0) {
      slot.objectId = id;
      slot.count = 1;
      slot.kindFlags = KindFlagOfCode(code, slot.kindFlags);
    } else if (clear) {
      slot = HotBarSlot{};
    }
  }
  const int32_t group = r.I32();
  if (!r.Ok()) return 0;
  record->hotBarGroup = std::clamp(group, 0, 4);
  // Below version 4 nothing is read here, so the reader stays in step with the older layout.
  for (uint32_t i = 0; i < 6; ++i) m_ChatFilters[i] = version >= 4 ? r.U32() : kChatFilterDefaults[i];
  const int32_t channel = r.I32();
  if (!r.Ok()) return 0;
  record->chatChannel = std::clamp(channel, 0, 5);
  m_dwGameFilters = r.U32();
  m_dwFriendlyFilters = r.U32();
  m_dwNameTagFilters = r.U32();
  const uint32_t count = r.U32();
  if (!r.Ok() || count > kChatNames) return 0;
  // Taken before ClearChatNames and put back after it, provided it still points at a loaded name:
  // with 3 names 2 stays, while 3 becomes -1.
  const int32_t selected = m_nChatNameSelected;
  ClearChatNames();
  m_nChatNameSelected = selected < static_cast<int32_t>(count) ? selected : -1;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t length = r.U8();
    if (!r.Ok() || length > kNameUnits || !ReadUnits(r, m_ChatNames[i], length)) return 0;
    m_ChatNameLengths[i] = length;
    m_ChatNameTimes[i] = r.U32();
    if (!r.Ok()) return 0;
  }
  // Shifts the times so that the oldest becomes 0 and the gaps stay: 500, 700, 620 turn into 0,
  // 200, 120. The count test matters because min_element on an empty range returns its end, which
  // must not be read.
  if (count > 0) {
    const uint32_t oldest = *std::min_element(m_ChatNameTimes, m_ChatNameTimes + count);
    for (uint32_t i = 0; i < count; ++i) m_ChatNameTimes[i] -= oldest;
  }
  if (version < 2) {
    record->chatTab = 1;
    m_Config.optionFlags = 0;
    return 1;
  }
  const int32_t tab = r.I32();
  if (!r.Ok()) return 0;
  // Unlike the group and channel, which are clamped, a tab out of range falls back to 1: 9 gives
  // 1, not 5.
  record->chatTab = (tab >= 0 && tab <= 5) ? tab : 1;
  if (version < 3) {
    m_Config.optionFlags = 0;
    return 1;
  }
  const uint32_t options = r.U32();
  if (!r.Ok()) return 0;
  m_Config.optionFlags = options;
  return 1;
}

bool CHXO_Data::SavePlayerData(uint32_t charId, const PlayerDataRecord* record) {
  if (m_dwWorldId == 0 || charId == 0 || !record) return false;
  ByteWriter w;
  w.Bytes("PDAT", 4);
  w.U32(kPlayerDataVersion);
  for (const HotBarSlot& slot : m_Own.hotBar) {
    const uint8_t code = CodeOfKindFlags(slot.kindFlags);
    // LoadPlayerData takes id 0 as empty, so a slot without a known kind is stored that way even
    // if it has an object id. The slot's count is not stored; loading sets it to 1.
    w.U32(code ? slot.objectId : 0);
    w.U8(code);
  }
  w.I32(record->hotBarGroup);
  for (uint32_t filter : m_ChatFilters) w.U32(filter);
  w.I32(record->chatChannel);
  w.U32(m_dwGameFilters);
  w.U32(m_dwFriendlyFilters);
  w.U32(m_dwNameTagFilters);
  // Counted with the same test the loop below uses to skip, since the loader reads exactly this
  // many records. Names close up on the way: lengths 5, 0, 3 give two records, which load as
  // entries 0 and 1.
  uint32_t count = 0;
  for (int32_t length : m_ChatNameLengths) count += length >= 1 ? 1 : 0;
  w.U32(count);
  for (uint32_t i = 0; i < kChatNames; ++i) {
    const int32_t length = std::min<int32_t>(m_ChatNameLengths[i], kNameUnits);
    if (length < 1) continue;
    w.U8(static_cast<uint8_t>(length));
    WriteUnits(w, m_ChatNames[i], static_cast<uint32_t>(length));
    w.U32(m_ChatNameTimes[i]);
  }
  w.I32(record->chatTab);
  w.U32(m_Config.optionFlags);
  return WriteFile(UserFile(platform::Format("pdat_%u_%u.dat", m_dwWorldId, charId)), w);
}

// Touches only what lives in this object; hot bar group, chat channel and chat tab belong to the
// caller's PlayerDataRecord.
void CHXO_Data::ResetPlayerData() {
  for (HotBarSlot& slot : m_Own.hotBar) slot = HotBarSlot{};
  m_Config.optionFlags = 0;
  std::copy(std::begin(kChatFilterDefaults), std::end(kChatFilterDefaults), m_ChatFilters);
  m_dwGameFilters = 31;
  m_dwFriendlyFilters = 0;
  m_dwNameTagFilters = 7;
  ClearChatNames();
}

// ---- UI settings ------------------------------------------------------------------------------

int CHXO_Data::LoadPlayerUI(uint32_t charId) {
  if (m_dwWorldId == 0 || charId == 0) return 0;
  std::vector<uint8_t> bytes;
  if (!ReadFile(UserFile(platform::Format("%u_%u.ui", m_dwWorldId, charId)), bytes)) return 0;
  ByteReader r(bytes.data(), bytes.size());
  if (!Magic(r, "PCUI")) return 0;
  const uint32_t version = r.U32();
  if (!r.Ok() || version < 1 || version > kPlayerUIVersion) return 0;
  // Read into a copy: only a whole record reaches the configuration.
  GameConfig c = m_Config;
  c.cameraMode = r.I32();
  const uint32_t windows = r.U32();
  const uint32_t switches = r.U32();
  if (!r.Ok()) return 0;
  // Unpacks what FlagBits packed: 5 opens windows 0 and 2. Values come back as 0 or 1.
  for (uint32_t i = 0; i < 5; ++i) c.windowOpen[i] = (windows >> i) & 1;
  for (uint32_t i = 0; i < 2; ++i) c.interfaceSwitch[i] = (switches >> i) & 1;
  c.interfaceValue = r.I32();
  c.radarScale = r.F32();
  for (float& v : c.cameraValues) v = r.F32();
  if (!r.Ok()) return 0;
  for (uint32_t layout = 0; layout < 2; ++layout) {
    // The order of kLayoutGroups is the file order for both loading and saving. Group 5 is not in
    // it and keeps the value copied from m_Config. A layout takes 18 * 8 + 4 = 148 bytes, or 140
    // in version 1, where group 18 has no bytes and must be skipped without reading.
    for (uint32_t group : kLayoutGroups) {
      int32_t* pos = c.windowPos[group][layout];
      if (group == 18 && version < 2) {
        pos[0] = pos[1] = GameConfig::kNoPosition;
        continue;
      }
      pos[0] = r.I32();
      pos[1] = r.I32();
    }
    c.layoutExtra[layout] = r.U32();
    if (!r.Ok()) return 0;
  }
  m_Config = c;
  return 1;
}

bool CHXO_Data::SavePlayerUI(uint32_t charId) {
  if (m_dwWorldId == 0 || charId == 0) return false;
  const GameConfig& c = m_Config;
  ByteWriter w;
  w.Bytes("PCUI", 4);
  w.U32(kPlayerUIVersion);
  w.I32(c.cameraMode);
  w.U32(FlagBits(c.windowOpen, 5));
  w.U32(FlagBits(c.interfaceSwitch, 2));
  w.I32(c.interfaceValue);
  w.F32(c.radarScale);
  for (float v : c.cameraValues) w.F32(v);
  for (uint32_t layout = 0; layout < 2; ++layout) {
    for (uint32_t group : kLayoutGroups) {
      w.I32(c.windowPos[group][layout][0]);
      w.I32(c.windowPos[group][layout][1]);
    }
    w.U32(c.layoutExtra[layout]);
  }
  return WriteFile(UserFile(platform::Format("%u_%u.ui", m_dwWorldId, charId)), w);
}

// Covers the settings of the .ui file, plus group 5, which the file lacks. m_Config.optionFlags is
// left alone; ResetPlayerData handles it.
void CHXO_Data::ResetPlayerUI() {
  GameConfig& c = m_Config;
  for (auto& group : c.windowPos) {
    for (auto& layout : group) layout[0] = layout[1] = GameConfig::kNoPosition;
  }
  c.layoutExtra[0] = c.layoutExtra[1] = 0;
  std::fill(std::begin(c.windowOpen), std::end(c.windowOpen), 1);
  c.interfaceSwitch[0] = c.interfaceSwitch[1] = 1;
  c.cameraMode = 1;
  c.interfaceValue = 0;
  c.radarScale = 0.125f;
  const float camera[4] = {0.5f, 0.22268f, 350.0f, 350.0f};
  std::copy(camera, camera + 4, c.cameraValues);
}

// ---- Names of a world -------------------------------------------------------------------------

void CHXO_Data::LoadGuildNames() {
  if (m_dwWorldId == 0) return;
  // Both caches are emptied before the file is tried, so names of another world do not remain when
  // this one has no file.
  m_GuildNames.Clear();
  m_CharNames.Clear();
  std::vector<uint8_t> bytes;
  if (!ReadFile(UserFile(platform::Format("gnames_%u.dat", m_dwWorldId)), bytes)) return;
  ByteReader r(bytes.data(), bytes.size());
  if (!Magic(r, "HXGN")) return;
  const uint32_t version = r.U32();
  if (!r.Ok() || version < 1 || version > kNamesVersion) return;
  // The two header words exist from version 3 on, the kind of a record from version 2 on; older
  // records all count as kind 0.
  if (version >= 3) {
    m_dwNamesVersion = r.U32();
    m_dwNamesWord2 = r.U32();
  }
  // A count beyond the records is read until the first record that fails; those before stay.
  const uint32_t count = r.U32();
  if (!r.Ok()) return;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t id = r.U32();
    const uint32_t kind = version >= 2 ? r.U32() : 0;
    const uint16_t length = r.U16();
    char16_t text[kNameUnits];
    if (!r.Ok() || kind > 1 || length > kNameUnits || !ReadUnits(r, text, length)) return;
    NameEntry* entry = (kind == 0 ? m_GuildNames : m_CharNames).Insert(id);
    if (!entry) return;
    *entry = NameEntry{};
    entry->id = id;
    entry->kind = kind;
    entry->length = length;
    std::memcpy(entry->text, text, length * sizeof(char16_t));
  }
  m_bNamesChanged = 0;
}

bool CHXO_Data::SaveGuildNames() {
  if (m_dwWorldId == 0 || !m_bNamesChanged) return false;
  ByteWriter w;
  w.Bytes("HXGN", 4);
  w.U32(kNamesVersion);
  w.U32(m_dwNamesVersion);
  // Fills the place that LoadGuildNames reads into m_dwNamesWord2; without it the count would be
  // read from the wrong offset.
  w.U32(0);
  w.U32(m_GuildNames.Count() + m_CharNames.Count());
  for (CHXO_PoolHash<NameEntry>* cache : {&m_GuildNames, &m_CharNames}) {
    if (!cache->First()) continue;
    while (NameEntry* e = cache->Next()) {
      const uint32_t length = std::min(e->length, kNameUnits);
      w.U32(e->id);
      w.U32(e->kind);
      w.U16(static_cast<uint16_t>(length));
      WriteUnits(w, e->text, length);
    }
  }
  if (!WriteFile(UserFile(platform::Format("gnames_%u.dat", m_dwWorldId)), w)) return false;
  // Cleared only once the file is written, so that after a failure the next call tries again.
  m_bNamesChanged = 0;
  return true;
}

// ---- Message of the day -----------------------------------------------------------------------

int CHXO_Data::LoadMotd(MotdRecord* record) {
  // The caller's record is emptied first and filled at the end from a local one, so a failed load
  // leaves it empty and not half read.
  if (!record) return 0;
  *record = MotdRecord{};
  std::vector<uint8_t> bytes;
  if (!ReadFile("motd.dat", bytes)) return 0;
  ByteReader r(bytes.data(), bytes.size());
  if (!Magic(r, "MOTD")) return 0;
  r.U32();  // file version
  MotdRecord read{};
  read.version = r.U32();
  read.value = static_cast<uint8_t>(r.U32());
  const uint32_t count = r.U32();
  // Checked while still 32 bits wide: the cast below would turn 256 into 0.
  if (!r.Ok() || count > MotdRecord::kMaxLines) return 0;
  read.lineCount = static_cast<uint8_t>(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint16_t length = r.U16();
    if (!r.Ok() || length > MotdRecord::kLineUnits || !ReadUnits(r, read.lines[i], length)) return 0;
    read.lengths[i] = length;
  }
  *record = read;
  return 1;
}

bool CHXO_Data::SaveMotd(const MotdRecord* record) {
  if (!record) return false;
  ByteWriter w;
  w.Bytes("MOTD", 4);
  w.U32(1);
  w.U32(record->version);
  w.U32(record->value);
  const uint32_t count = std::min<uint32_t>(record->lineCount, MotdRecord::kMaxLines);
  w.U32(count);
  for (uint32_t i = 0; i < count; ++i) {
    // Keeps the length within what LoadMotd accepts; a longer one would make it reject the whole
    // file.
    const uint32_t length = std::min(record->lengths[i], MotdRecord::kLineUnits);
    w.U16(static_cast<uint16_t>(length));
    WriteUnits(w, record->lines[i], length);
  }
  return WriteFile("motd.dat", w);
}
