// String table and text expansion.
#include "client/data/StringTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "client/data/Data.h"
#include "client/data/EntityTables.h"
#include "client/seams/GameServices.h"
#include "platform/sys/Sys.h"

namespace {

// Fetches a text by id and, when it starts with a parenthesis, expands it with the caller's
// arguments. GetText resets the status, failing id and colour flag, then FetchRaw reads a tip, or
// a string through a small cache. Expand parses the format part, fills one slot per descriptor
// from arguments, names or the buffer given earlier to SetBuffer, and writes the result. Output is
// counted in units and gets no terminating zero. The status and colour describe the latest
// GetText, so they are read before the next one.
int Put(char16_t* out, int at, int capacity, const char* text) {
  for (const char* p = text; *p && at < capacity; ++p) out[at++] = static_cast<char16_t>(static_cast<uint8_t>(*p));
  return at;
}

// Only the start is compared, so "VAL2" also counts as "VAL".
bool StartsWith(const char* text, const char* keyword) { return std::strncmp(text, keyword, std::strlen(keyword)) == 0; }

int HexDigit(char16_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// Text beyond kMaxText is cut; a null text or a length of 0 or less empties the buffer, which
// makes a BUFFER descriptor fail.
void CHXO_StringTable::SetBuffer(const char16_t* text, int length) {
  length = std::clamp(length, 0, kMaxText);
  if (length && text) std::memcpy(m_Buffer, text, static_cast<size_t>(length) * sizeof(char16_t));
  m_BufferLength = text ? static_cast<uint32_t>(length) : 0;
}

// Hands out a colour once: the flag drops with the read, and the output is left untouched when
// there is none.
int CHXO_StringTable::GetTextColour(uint32_t* colour) {
  if (!m_ColourFlag) return 0;
  *colour = m_Colour;
  m_ColourFlag = 0;
  return 1;
}

// The text array must have room for kMaxText units. On false the length is 0; an empty text counts
// as not found.
bool CHXO_StringTable::FetchRaw(uint32_t id, char16_t* text, uint32_t* length) {
  *length = 0;
  if (!m_pTables) return false;
  uint32_t n = kMaxText;
  // Tips bypass the cache, which is keyed by id alone and would mix a tip with the string of the
  // same number.
  if (m_TipMode) return m_pTables->GetTip(id, text, &n) && (*length = std::min<uint32_t>(n, kMaxText)) > 0;
  if (m_pPerf) m_pPerf->Start(0);
  for (CacheEntry& e : m_Cache[id % kBuckets]) {
    if (e.valid && e.id == id) {
      // Refreshing the tick keeps entries in use from being the ones AddToCache replaces.
      e.lastUse = platform::GetTickCount();
      std::memcpy(text, e.text, e.length * sizeof(char16_t));
      *length = e.length;
      if (m_pPerf) m_pPerf->Stop(0, 1);
      return true;
    }
  }
  const int found = m_pTables->GetString(id, text, &n);
  if (m_pPerf) m_pPerf->Stop(0, 0);
  // Failed lookups are not cached, so each new request asks the tables again.
  if (!found || n == 0) return false;
  *length = std::min<uint32_t>(n, kMaxText);
  AddToCache(id, text, *length);
  return true;
}

void CHXO_StringTable::AddToCache(uint32_t id, const char16_t* text, uint32_t length) {
  CacheEntry* bucket = m_Cache[id % kBuckets];
  CacheEntry* target = nullptr;
  // An entry with the same id is reused first, so that one id never fills two places in its
  // bucket; then an unused place, then the one with the lowest last-use tick.
  for (uint32_t i = 0; i < kWays && !target; ++i)
    if (bucket[i].valid && bucket[i].id == id) target = &bucket[i];
  if (!target)
    for (uint32_t i = 0; i < kWays && !target; ++i)
      if (!bucket[i].valid) target = &bucket[i];
  if (!target) {
    target = &bucket[0];
    for (uint32_t i = 1; i < kWays; ++i)
      if (bucket[i].lastUse < target->lastUse) target = &bucket[i];
  }
  target->id = id;
  target->length = std::min<uint32_t>(length, kMaxText);
  std::memcpy(target->text, text, target->length * sizeof(char16_t));
  target->valid = 1;
  target->lastUse = platform::GetTickCount();
}

// Returns the units written, or -1 for no usable text. Only the low byte of the count matters, and
// it is capped at kMaxArgs, the size of the slot and order arrays.
int CHXO_StringTable::GetText(uint32_t id, char16_t* buffer, int capacity, uint32_t count, const uint32_t* args) {
  m_Status = 0;
  m_FailingId = 0;
  m_ColourFlag = 0;
  count &= 0xFF;
  if (!args) count = 0;
  if (count > kMaxArgs) count = kMaxArgs;
  if (capacity < 1 || !buffer) return -1;  // nothing can be written

  char16_t raw[kMaxText];
  uint32_t rawLength = 0;
  if (!FetchRaw(id, raw, &rawLength)) {
    m_Status = kNoText;
    // From debug level 2 a missing text shows its id, as in "ERR_STR_1234"; below that the caller
    // gets -1.
    if (m_DebugLevel < 2) return -1;
    char text[32];
    std::snprintf(text, sizeof text, "ERR_STR_%u", id);
    return Put(buffer, 0, capacity, text);
  }
  // A text without the opening parenthesis is copied as it stands: percent signs stay and
  // arguments are ignored.
  if (raw[0] != u'(') {
    int n = std::min<int>(static_cast<int>(rawLength), capacity);
    std::memcpy(buffer, raw, static_cast<size_t>(n) * sizeof(char16_t));
    if (m_DebugLevel >= 3) {
      char tag[16];
      std::snprintf(tag, sizeof tag, "[%u]", id);
      n = Put(buffer, n, capacity, tag);
    }
    return n;
  }
  const int n = Expand(id, raw, static_cast<int>(rawLength), buffer, capacity, count, args);
  // At debug level 0 one failed descriptor rejects the whole text, although the buffer has already
  // been written; higher levels return it with "ERROR" in place.
  return (m_Status != 0 && m_DebugLevel == 0) ? -1 : n;
}

// A later failure overwrites the status and id of an earlier one, so the last one is reported.
void CHXO_StringTable::Fail(Slot& slot, uint32_t status, uint32_t failingId) {
  m_Status = status;
  m_FailingId = failingId;
  slot.length = Put(slot.text, 0, kMaxText, "ERROR");
}

bool CHXO_StringTable::FillItem(Slot& slot, uint32_t id, uint32_t kind) {
  // Passed in as the room available and read back as the length.
  uint32_t n = kMaxText;
  if (!m_pTables || !m_pTables->GetItemName(id, kind, slot.text, &n)) return false;
  slot.length = static_cast<int>(std::min<uint32_t>(n, kMaxText));
  return true;
}

// Tries the own character first, then the character records for a player, or the entity records
// and cached entity names otherwise. The name list is the last resort for both.
bool CHXO_StringTable::FillName(Slot& slot, uint32_t id, bool player) {
  if (!m_pData) return false;
  auto copy = [&slot](const char16_t* text, uint32_t length) {
    length = std::min<uint32_t>(length, kNameUnits);
    std::memcpy(slot.text, text, length * sizeof(char16_t));
    slot.length = static_cast<int>(length);
  };
  auto zeroEnded = [](const char16_t* text) {
    // Stops at kNameUnits, since a name that fills its array has no terminating zero.
    uint32_t n = 0;
    while (n < kNameUnits && text[n]) ++n;
    return n;
  };
  // The test for 0 keeps an argument of 0 from matching an own id that is itself 0.
  if (id == m_pData->m_dwOwnCharId && id != 0) {
    copy(m_pData->m_Own.name, std::min<uint32_t>(m_pData->m_Own.nameLength, zeroEnded(m_pData->m_Own.name)));
    return true;
  }
  if (player) {
    if (CharacterRecord* c = m_pData->FindCharacter(id)) {
      // The stored length is signed; a negative one would turn into a huge unsigned value and copy
      // a full array.
      copy(c->name, static_cast<uint32_t>(std::max(c->nameLength, 0)));
      return true;
    }
  } else {
    if (EntityRecord* e = m_pData->FindEntity(id)) {
      copy(e->name, zeroEnded(e->name));
      return true;
    }
    uint32_t length = 0;
    if (m_pData->GetCachedEntityName(id, slot.text, kNameUnits, &length)) {
      slot.length = static_cast<int>(length);
      return true;
    }
  }
  if (NameEntry* name = m_pData->FindName(id, 1)) {
    copy(name->text, name->length);
    return true;
  }
  return false;
}

// Works in three passes. For "(%s hits for %d),NAME,VAL" with arguments 7 and 25, the first notes
// the types s and d, the second puts the name of 7 in slot 0 and "25" in slot 1, and the third
// writes the format with the slots filled in.
int CHXO_StringTable::Expand(uint32_t id, const char16_t* raw, int rawLength, char16_t* buffer, int capacity,
                             uint32_t count, const uint32_t* args) {
  // Format pass: placeholder types and the end of the format part.
  char types[kMaxArgs] = {};
  int placeholders = 0;
  // Without a closing parenthesis everything counts as format and no descriptors are read.
  int close = rawLength;
  for (int i = 1; i < rawLength; ++i) {
    const char16_t c = raw[i];
    if (c == u')') {
      close = i;
      break;
    }
    if (c != u'%' || i + 1 >= rawLength) continue;
    const char16_t next = raw[i + 1];
    // Skipping the escaped character keeps "%)" from ending the format part.
    if (next == u'%' || next == u'(' || next == u')') {
      ++i;
    } else if ((next >= u'1' && next <= u'9') || next == u'd' || next == u's' || next == u'u') {
      if (placeholders < static_cast<int>(kMaxArgs)) types[placeholders] = static_cast<char>(next);
      ++placeholders;
      ++i;
    }
  }

  // Descriptor pass.
  static Slot slots[kMaxArgs];  // main thread only; kept off the stack
  // The slots outlive the call, so a length of 0 is what hides text from an earlier expansion.
  for (Slot& s : slots) s.length = 0;
  uint8_t order[kMaxArgs];
  for (uint32_t k = 0; k < kMaxArgs; ++k) order[k] = static_cast<uint8_t>(k);
  bool hasBuffer = false;
  // Counts consumed arguments, apart from the descriptor index n: in "BUFFER,VAL" slot 1 takes
  // argument 0, because BUFFER uses none.
  uint32_t used = 0;
  // Skips the closing parenthesis and the one separator after it.
  int pos = close + 2;
  for (uint32_t n = 0; n < kMaxArgs && pos < rawLength; ++n) {
    char descriptor[kMaxText + 1];
    int d = 0;
    while (pos < rawLength && raw[pos] != u',') {
      if (raw[pos] != u' ' && d < kMaxText) descriptor[d++] = static_cast<char>(raw[pos] & 0xFF);
      ++pos;
    }
    ++pos;  // past the comma
    descriptor[d] = '\0';
    Slot& slot = slots[n];
    const bool left = used < count;
    const uint32_t arg = left ? args[used] : 0;
    if (left && StartsWith(descriptor, "VAL")) {
      char text[32];
      // The type is that of the placeholder at the descriptor's own position; ORDER= does not
      // change it.
      const char type = n < kMaxArgs ? types[n] : 0;
      if (type == 'u')
        std::snprintf(text, sizeof text, "%u", arg);
      else if (type >= '1' && type <= '9')
        std::snprintf(text, sizeof text, "%.*u", type - '0', arg);
      else
        std::snprintf(text, sizeof text, "%d", static_cast<int32_t>(arg));
      slot.length = Put(slot.text, 0, kMaxText, text);
      ++used;
      continue;
    }
    if (left && StartsWith(descriptor, "STRING")) {
      uint32_t length = 0;
      if (FetchRaw(arg, slot.text, &length))
        slot.length = static_cast<int>(length);
      else
        Fail(slot, kNoString, arg);
      // Consumed even after a failure, so later descriptors still get their own arguments.
      ++used;
      continue;
    }
    static constexpr struct {
      const char* keyword;
      uint32_t kind;
      uint32_t status;
    } kItems[] = {{"SKILL", 3, kNoSkill}, {"POWER", 2, kNoPower}, {"STANCE", 1, kNoStance},
                  {"ITEM", 0, kNoItem},   {"EFFECT", 4, kNoEffect}, {"ICON", 5, kNoIcon}};
    bool done = false;
    for (const auto& item : kItems) {
      if (left && StartsWith(descriptor, item.keyword)) {
        if (!FillItem(slot, arg, item.kind)) Fail(slot, item.status, arg);
        ++used;
        done = true;
        break;
      }
    }
    if (done) continue;
    if (left && StartsWith(descriptor, "NAME")) {
      if (!FillName(slot, arg, false)) Fail(slot, kNoName, arg);
      ++used;
      continue;
    }
    if (StartsWith(descriptor, "ORDER=")) {
      // The digit at position k names the slot shown at placeholder k: "ORDER=10" swaps the first
      // two. Positions without a valid digit keep their default.
      for (int k = 0; k < static_cast<int>(kMaxArgs) && descriptor[6 + k]; ++k) {
        const int digit = HexDigit(static_cast<char16_t>(static_cast<uint8_t>(descriptor[6 + k])));
        if (digit < 0)
          m_Status = kBadOrder;
        else
          order[k] = static_cast<uint8_t>(digit);
      }
      continue;
    }
    if (StartsWith(descriptor, "BUFFER")) {
      // Lifts the output pass's limit by argument count, as this slot needs no argument.
      hasBuffer = true;
      if (m_BufferLength == 0) {
        Fail(slot, kEmptyBuffer, 0);
        m_FailingId = 0;
      } else {
        std::memcpy(slot.text, m_Buffer, m_BufferLength * sizeof(char16_t));
        slot.length = static_cast<int>(m_BufferLength);
      }
      continue;
    }
    // The remaining descriptors need an argument; once they run out, the slot stays empty without
    // an error.
    if (!left) continue;
    if (StartsWith(descriptor, "GUILD")) {
      if (NameEntry* name = m_pData ? m_pData->FindName(arg, 0) : nullptr) {
        const uint32_t length = std::min<uint32_t>(name->length, kNameUnits);
        std::memcpy(slot.text, name->text, length * sizeof(char16_t));
        slot.length = static_cast<int>(length);
      } else {
        Fail(slot, kNoGuild, arg);
      }
    } else if (StartsWith(descriptor, "PLAYER")) {
      if (!FillName(slot, arg, true)) Fail(slot, kNoPlayer, arg);
    } else if (StartsWith(descriptor, "UTCTIME")) {
      const time_t when = static_cast<time_t>(arg);
      struct tm local {};
      localtime_r(&when, &local);
      static const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
      // Whole hours only: an offset of 19800 seconds gives 5.
      const long east = local.tm_gmtoff / 3600;
      char text[64];
      // The sign also looks at the raw offset, because -1800 seconds divides to 0 hours and still
      // has to print a minus.
      std::snprintf(text, sizeof text, "%s %02d, %02d:%02d (%c%ldGMT)", kMonths[local.tm_mon % 12], local.tm_mday,
                    local.tm_hour, local.tm_min, east >= 0 && local.tm_gmtoff >= 0 ? '+' : '-',
                    east >= 0 ? east : -east);
      slot.length = Put(slot.text, 0, kMaxText, text);
    } else if (StartsWith(descriptor, "CLANUPGRADE")) {
      if (!FillItem(slot, arg, 6)) Fail(slot, kNoClanUpgrade, arg);
    } else {
      slot.length = Put(slot.text, 0, kMaxText, "NULL");
      m_Status = kUnknownDescriptor;
      continue;  // not consumed
    }
    ++used;
  }

  // Output pass.
  const int end = std::min(close, rawLength);
  int out = 0;
  uint32_t written = 0;
  uint32_t next = 0;
  for (int i = 1; i < end && out < capacity; ++i) {
    const char16_t c = raw[i];
    if (c != u'%' || i + 1 >= end) {
      // A lone percent sign at the very end is dropped.
      if (c != u'%') buffer[out++] = c;
      continue;
    }
    const char16_t after = raw[i + 1];
    if (after == u'%' || after == u'(' || after == u')') {
      buffer[out++] = after;
      ++i;
      continue;
    }
    // "%c" and six hex digits set the text colour and print nothing: "%cFF8000" gives 0xFFFF8000.
    // With several, the last one wins.
    if (after == u'c' && i + 7 < end) {
      uint32_t rgb = 0;
      bool hex = true;
      for (int k = 0; hex && k < 6; ++k) {
        const int digit = HexDigit(raw[i + 2 + k]);
        hex = digit >= 0;
        rgb = rgb << 4 | static_cast<uint32_t>(digit < 0 ? 0 : digit);
      }
      if (hex) {
        m_Colour = 0xFF000000u | rgb;
        m_ColourFlag = 1;
        // Seven here and one from the loop pass all eight characters.
        i += 7;
        continue;
      }
    }
    ++i;
    const uint32_t slotIndex = next < kMaxArgs ? order[next] : kMaxArgs;
    ++next;
    if (written > count && !hasBuffer) continue;  // more placeholders than arguments
    ++written;
    // An ORDER= digit can go up to 15, so the index is checked before the slot is read.
    if (slotIndex >= kMaxArgs) continue;
    const Slot& slot = slots[slotIndex];
    for (int k = 0; k < slot.length && out < capacity; ++k) buffer[out++] = slot.text[k];
    // The bound keeps the read inside the caller's arguments and skips it when args is null, as
    // the count is then 0.
    if (m_DebugLevel >= 3 && slotIndex < count) {
      char tag[16];
      std::snprintf(tag, sizeof tag, "[%u]", args[slotIndex]);
      out = Put(buffer, out, capacity, tag);
    }
  }
  if (m_DebugLevel >= 3) {
    char tag[16];
    std::snprintf(tag, sizeof tag, "[%u]", id);
    out = Put(buffer, out, capacity, tag);
  }
  return out;
}
