// Writers of the per-user files from readable descriptions, for fixtures: player data, names
// and the message of the day, each as the bytes of the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/writers/ByteBuilder.h"

namespace hx::test {

using Bytes = hx::data::ByteBuilder;

struct ChatNameFixture {
  std::u16string name;
  uint32_t tick;
};

struct PlayerDataFixture {
  uint32_t version = 4;
  std::vector<std::pair<uint32_t, uint8_t>> slots;  // the first slots {id, code}; the rest empty
  int32_t group = 0;
  uint32_t chatFilters[6] = {1, 2, 3, 4, 5, 6};
  int32_t channel = 0;
  uint32_t filters[3] = {31, 0, 7};
  std::vector<ChatNameFixture> names;
  // 0 counts as an override too: with two names it writes a count of 0, and both names still
  // follow.
  int64_t countOverride = -1;  // written instead of names.size() when not -1
  int32_t chatTab = 2;
  uint32_t options = 0;
};

// Builds the file in its fixed field order, with the version deciding which fields exist. Version
// 1 ends after the names, 2 adds the chat tab and 3 the options, both at the end. Version 4 puts
// the chat filters between group and channel, so everything behind them shifts.
inline Bytes PlayerDataBytes(const PlayerDataFixture& f) {
  Bytes b;
  b.Tag("PDAT").U32(f.version);
  // All 40 slots are written whatever the fixture holds; entries beyond the fortieth are ignored.
  for (size_t i = 0; i < 40; ++i) {
    if (i < f.slots.size()) {
      b.U32(f.slots[i].first).U8(f.slots[i].second);
    } else {
      b.U32(0).U8(0);
    }
  }
  b.U32(static_cast<uint32_t>(f.group));
  if (f.version >= 4) {
    for (uint32_t w : f.chatFilters) b.U32(w);
  }
  b.U32(static_cast<uint32_t>(f.channel));
  for (uint32_t w : f.filters) b.U32(w);
  b.U32(f.countOverride >= 0 ? static_cast<uint32_t>(f.countOverride) : static_cast<uint32_t>(f.names.size()));
  // The length counts UTF-16 units and is cut to 8 bits, so a name of 300 units would be announced
  // as 44.
  for (const ChatNameFixture& n : f.names) b.U8(static_cast<uint8_t>(n.name.size())).Text(n.name).U32(n.tick);
  if (f.version >= 2) b.U32(static_cast<uint32_t>(f.chatTab));
  if (f.version >= 3) b.U32(f.options);
  return b;
}

struct NameFixture {
  uint32_t id;
  uint32_t kind;
  std::u16string name;
  // Replaces only the length written before the name; the name itself is still written from
  // `name`, so the two can disagree.
  int32_t lengthOverride = -1;
};

// Version 2 adds a kind to each record, and version 3 adds two header words ahead of the count,
// the second of them zero. With version 1 the `kind` of a fixture is ignored, and below 3 so is
// `namesVersion`.
inline Bytes NamesBytes(uint32_t version, const std::vector<NameFixture>& names, int64_t countOverride = -1,
                        uint32_t namesVersion = 0) {
  Bytes b;
  b.Tag("HXGN").U32(version);
  if (version >= 3) b.U32(namesVersion).U32(0);
  b.U32(countOverride >= 0 ? static_cast<uint32_t>(countOverride) : static_cast<uint32_t>(names.size()));
  for (const NameFixture& n : names) {
    b.U32(n.id);
    if (version >= 2) b.U32(n.kind);
    // Both choices are brought to int32_t before narrowing to 16 bits, so an override of 65536 or
    // more wraps.
    b.U16(static_cast<uint16_t>(n.lengthOverride >= 0 ? n.lengthOverride : static_cast<int32_t>(n.name.size())));
    b.Text(n.name);
  }
  return b;
}

inline Bytes MotdBytes(uint32_t version, uint8_t value, const std::vector<std::u16string>& lines,
                       int64_t countOverride = -1) {
  Bytes b;
  // The first word after the tag is fixed at 1; `version` is the second, and `value` is widened
  // from 8 bits to a full word.
  b.Tag("MOTD").U32(1).U32(version).U32(value);
  b.U32(countOverride >= 0 ? static_cast<uint32_t>(countOverride) : static_cast<uint32_t>(lines.size()));
  for (const std::u16string& l : lines) b.U16(static_cast<uint16_t>(l.size())).Text(l);
  return b;
}

}  // namespace hx::test
