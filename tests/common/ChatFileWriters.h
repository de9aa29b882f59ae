// Writers of the chat files for fixtures: word-filter files and "macro.dat".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/common/UserFileWriters.h"

namespace hx::test {

// Serialises word-filter and macro files, including deliberately inconsistent ones. An override of
// zero or more replaces a stated count or length while the real contents are still written in
// full, so a reader can be given headers that disagree with the data; a negative override states
// the true size.
struct FilterWord {
  std::u16string text;
  int32_t lengthOverride = -1;
};

// The 64-bit override lets a test state any 32-bit count, even 0xFFFFFFFF.
inline Bytes FilterFileBytes(const std::vector<FilterWord>& words, int64_t countOverride = -1,
                             uint32_t version = 1, uint32_t magic = 0x049B1A9D) {
  Bytes b;
  b.U32(magic).U32(version);
  b.U32(countOverride >= 0 ? static_cast<uint32_t>(countOverride) : static_cast<uint32_t>(words.size()));
  for (const FilterWord& w : words) {
    b.U16(static_cast<uint16_t>(w.lengthOverride >= 0 ? w.lengthOverride : static_cast<int32_t>(w.text.size())));
    b.Text(w.text);
  }
  return b;
}

struct MacroRecordFixture {
  uint32_t id;
  std::vector<std::u16string> slots;  // written zero-filled to 250 units each
  int64_t countOverride = -1;
};

inline Bytes MacroRecordBytes(const MacroRecordFixture& r) {
  Bytes b;
  b.U32(r.id).U32(r.countOverride >= 0 ? static_cast<uint32_t>(r.countOverride)
                                       : static_cast<uint32_t>(r.slots.size()));
  for (const std::u16string& s : r.slots) {
    // Text beyond 250 units is cut, and a full slot has no terminating zero.
    for (size_t i = 0; i < 250; ++i) b.U16(i < s.size() ? s[i] : 0);
  }
  return b;
}

inline Bytes MacroFileBytes(const std::vector<MacroRecordFixture>& records) {
  Bytes b;
  b.Tag("MOXH").U32(1);
  std::string all = b.Str();
  // Records follow the header back to back, with no total count in front.
  for (const MacroRecordFixture& r : records) all += MacroRecordBytes(r).Str();
  Bytes out;
  for (char c : all) out.U8(static_cast<uint8_t>(c));
  return out;
}

}  // namespace hx::test
