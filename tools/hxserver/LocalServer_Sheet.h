// The zone server's answer to the character-attributes request (0xC009): the entering character's
// name, level and attributes with the demo's points and damage ranges (0xD013). A request with a
// payload is recorded as dropped; no entering character answers nothing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "tools/hxserver/ZoneRecord.h"
#include "tools/netpeers/ZonePeer.h"

namespace hx::server {

struct OwnSheet {
  struct Entering {
    std::u16string name;
    uint16_t level = 0;
    std::array<uint8_t, 5> attributes{};  // as the creation request orders them
  };
  static constexpr size_t kAnswerSize = 124;

  // The character entering the zone; false while none does.
  std::function<bool(Entering*)> entering;
  void OnZoneMessage(const peers::ZoneMessage& m, peers::ZonePeer& zone, const ZoneRecordFn& record);
  // The 0xD013 payload for `c`.
  static peers::Bytes Attributes(const Entering& c);
};

}  // namespace hx::server
