// The chat word filter and its files.
#include "client/ui/ChatFilter.h"

#include <algorithm>
#include <cstring>

#include "platform/sys/Sys.h"

namespace {

constexpr const char* kMaskCharacters = "!@#$%^&*()";

char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

}  // namespace

void CHXO_ChatFilter::Fill(FilterEntry& e, const char16_t* text, uint32_t length, uint8_t type) {
  e = FilterEntry{};
  std::memcpy(e.text, text, length * sizeof(char16_t));
  e.length = length;
  e.type = type;
  e.flags = std::all_of(text, text + length, [](char16_t c) { return c < 0x80; }) ? 1 : 0;
}

bool CHXO_ChatFilter::Append(const char16_t* text, uint32_t length, uint8_t type) {
  FilterEntry* e = (type == FilterEntry::kException ? m_Exceptions : m_Filters).Alloc();
  if (!e) return false;
  Fill(*e, text, length, type);
  (type == FilterEntry::kBase ? m_nBase : type == FilterEntry::kUser ? m_nUser : m_nExceptions)++;
  return true;
}

// The word at position p of w: case-blind on the low bytes when both are ASCII, else exact.
bool CHXO_ChatFilter::Matches(const FilterEntry& e, const char16_t* w, uint32_t p) {
  const uint32_t n = e.length;
  // Neither comparison can match when the first units differ both ways.
  if (w[p] != e.text[0] && FoldAscii(w[p]) != FoldAscii(e.text[0])) return false;
  const bool ascii = (e.flags & 1) && std::all_of(w + p, w + p + n, [](char16_t c) { return c < 0x80; });
  if (ascii) {
    for (uint32_t i = 0; i < n; ++i) {
      if (FoldAscii(w[p + i]) != FoldAscii(e.text[i])) return false;
    }
    return true;
  }
  return std::memcmp(w + p, e.text, n * sizeof(char16_t)) == 0;
}

void CHXO_ChatFilter::LoadFilterFiles() {
  m_Filters.Clear();
  m_Exceptions.Clear();
  m_nBase = m_nUser = m_nExceptions = 0;
  ReadFilterFile("filters.dat", FilterEntry::kBase);
  ReadFilterFile("userflt.dat", FilterEntry::kUser);
  ReadFilterFile("ignore.dat", FilterEntry::kException);
}

void CHXO_ChatFilter::ReadFilterFile(const char* name, uint8_t type) {
  std::vector<uint8_t> bytes;
  if (!platform::FileExists(name) || !platform::ReadWholeFile(name, bytes) || bytes.empty()) return;
  platform::ByteReader r(bytes.data(), bytes.size());
  if (r.U32() != kMagic) return;
  r.U32();  // version: any is accepted
  uint32_t count = r.U32();
  if (!r.Ok()) return;
  // Every entry takes at least its 2-byte length: a larger count stops at the file's end.
  count = std::min<uint32_t>(count, static_cast<uint32_t>(std::min<size_t>(r.Remaining() / 2, UINT32_MAX)));
  char16_t text[FilterEntry::kUnits];
  for (uint32_t i = 0; i < count; ++i) {
    const uint16_t length = r.U16();
    if (!r.Ok()) return;
    if (length == 0) continue;
    if (length > FilterEntry::kUnits) {
      if (!r.Skip(size_t{length} * 2)) return;
      continue;
    }
    for (uint32_t j = 0; j < length; ++j) text[j] = static_cast<char16_t>(r.U16());
    if (!r.Ok()) return;
    Append(text, length, type);
  }
}

uint32_t CHXO_ChatFilter::FilterText(char16_t* text, uint32_t count) {
  if (!text) return 0;
  count = std::min(count, kMaxText);
  char16_t w[kMaxText];
  std::memcpy(w, text, count * sizeof(char16_t));
  for (FilterEntry* e = m_Exceptions.Head(); e; e = CHXO_PoolList<FilterEntry>::NextOf(e)) {
    const uint32_t n = e->length;
    if (n == 0 || n > count) continue;
    for (uint32_t p = 0; p + n <= count;) {
      if (Matches(*e, w, p)) {
        std::fill(w + p, w + p + n, u'\0');
        p += n;
      } else {
        ++p;
      }
    }
  }
  for (FilterEntry* e = m_Filters.Head(); e; e = CHXO_PoolList<FilterEntry>::NextOf(e)) {
    const uint32_t n = e->length;
    if (n == 0 || n > count) continue;
    for (uint32_t p = 0; p + n <= count;) {
      if (w[p] != 0 && Matches(*e, w, p)) {
        for (uint32_t i = 0; i < n; ++i) w[p + i] = static_cast<char16_t>(kMaskCharacters[platform::Rand15() % 10]);
        p += n;
      } else {
        ++p;
      }
    }
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (w[i] != 0) text[i] = w[i];
  }
  return count;
}

int CHXO_ChatFilter::AddUserEntry(const char16_t* text, uint32_t length) {
  if (!text || length == 0 || length > FilterEntry::kUnits) return 0;
  FilterEntry probe;
  Fill(probe, text, length, FilterEntry::kUser);
  for (FilterEntry* e = m_Filters.Head(); e; e = CHXO_PoolList<FilterEntry>::NextOf(e)) {
    if (e->length == length && Matches(*e, probe.text, 0)) return 0;
  }
  if (!Append(text, length, FilterEntry::kUser)) return 0;
  if (m_nUser > kMaxUserWords) {
    for (FilterEntry* e = m_Filters.Head(); e; e = CHXO_PoolList<FilterEntry>::NextOf(e)) {
      if (e->type == FilterEntry::kUser) {
        m_Filters.Free(e);
        --m_nUser;
        break;
      }
    }
  }
  return 1;
}

int CHXO_ChatFilter::RemoveUserEntry(const char16_t* text, uint32_t length) {
  if (!text || length == 0 || length > FilterEntry::kUnits) return 0;
  FilterEntry probe;
  Fill(probe, text, length, FilterEntry::kUser);
  for (FilterEntry* e = m_Filters.Head(); e; e = CHXO_PoolList<FilterEntry>::NextOf(e)) {
    if (e->type == FilterEntry::kUser && e->length == length && Matches(*e, probe.text, 0)) {
      m_Filters.Free(e);
      --m_nUser;
      return 1;
    }
  }
  return 0;
}

uint32_t CHXO_ChatFilter::ListUserEntries(const char16_t** texts, uint32_t* lengths, uint32_t max) {
  uint32_t n = 0;
  for (FilterEntry* e = m_Filters.Head(); e && n < max; e = CHXO_PoolList<FilterEntry>::NextOf(e)) {
    if (e->type != FilterEntry::kUser) continue;
    if (texts) texts[n] = e->text;
    if (lengths) lengths[n] = e->length;
    ++n;
  }
  return n;
}

bool CHXO_ChatFilter::SaveUserFilter() {
  platform::ByteWriter w;
  w.U32(kMagic);
  w.U32(1);
  w.U32(m_nUser);
  for (FilterEntry* e = m_Filters.Head(); e; e = CHXO_PoolList<FilterEntry>::NextOf(e)) {
    if (e->type != FilterEntry::kUser) continue;
    w.U16(static_cast<uint16_t>(e->length));
    for (uint32_t i = 0; i < e->length; ++i) w.U16(e->text[i]);
  }
  return w.Ok() && platform::WriteWholeFile("userflt.dat", w.Data(), w.Size());
}
