// Writers of the entity-table files (strings, tips, items, item sets) from readable
// descriptions, for fixtures and the demo data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/writers/ByteBuilder.h"

namespace hx::data {

using Bytes = ByteBuilder;

struct TextTableEntry {
  uint32_t id;
  std::vector<std::u16string> texts;  // one per language
};

// String table (magic 1) or tip table (magic 7620).
inline Bytes TextTableBytes(uint32_t magic, const std::vector<uint32_t>& languages,
                            const std::vector<TextTableEntry>& entries) {
  Bytes b;
  b.U32(magic).U32(0).U32(static_cast<uint32_t>(languages.size()));
  for (uint32_t l : languages) b.U32(l);
  b.U32(static_cast<uint32_t>(entries.size()));
  for (const TextTableEntry& e : entries) {
    b.U32(e.id);
    // No text count is written per entry: the language count in the header stands for it, so texts
    // must hold one string per language. Each length counts 16-bit units, not bytes, and must
    // itself fit in 16 bits.
    for (const std::u16string& t : e.texts) b.U16(static_cast<uint16_t>(t.size())).Text(t);
  }
  return b;
}

struct ItemTableEntry {
  uint32_t id, key, value1 = 0, value2 = 0, value3 = 0;
  std::vector<std::pair<std::u16string, std::u16string>> texts;  // {name, description} per language
  std::string extra;                                              // version 2 and later
};

inline Bytes ItemTableBytes(uint32_t version, const std::vector<uint32_t>& languages,
                            const std::vector<ItemTableEntry>& entries) {
  Bytes b;
  b.U32(3911).U32(version).U32(static_cast<uint32_t>(languages.size()));
  for (uint32_t l : languages) b.U32(l);
  b.U32(static_cast<uint32_t>(entries.size()));
  for (const ItemTableEntry& e : entries) {
    b.U32(e.id).U32(e.key).U32(e.value1).U32(e.value2);
    // Version 3 puts value3 and a zero word ahead of the texts, while the version 2 addition
    // follows them, so each test has to stay in its place.
    if (version >= 3) b.U32(e.value3).U32(0);
    for (const auto& [name, desc] : e.texts) {
      b.U16(static_cast<uint16_t>(name.size())).Text(name).U16(static_cast<uint16_t>(desc.size())).Text(desc);
    }
    if (version >= 2) {
      // This length is in bytes, one per char, unlike the 16-bit units counted for the texts.
      b.U16(static_cast<uint16_t>(e.extra.size()));
      for (char c : e.extra) b.U8(static_cast<uint8_t>(c));
    }
  }
  return b;
}

struct SetPart {
  uint32_t textId, param1, param2, custom;
};
struct SetTableEntry {
  uint32_t setId;
  std::vector<SetPart> parts;
};

inline Bytes SetTableBytes(const std::vector<SetTableEntry>& sets) {
  Bytes b;
  b.U32(1139).U32(0).U32(static_cast<uint32_t>(sets.size()));
  for (const SetTableEntry& s : sets) {
    // Apart from the id and the part count, these are the same fixed numbers for each set. With 24
    // bytes here and 16 per part, a set of three parts takes 72.
    b.U32(s.setId).U16(1).U16(2).U32(3).U32(4).U32(5).U32(static_cast<uint32_t>(s.parts.size()));
    for (const SetPart& p : s.parts) b.U32(p.textId).U32(p.param1).U32(p.param2).U32(p.custom);
  }
  return b;
}

}  // namespace hx::data
