// The zone server's answer to the character-attributes request.
#include "tools/hxserver/LocalServer_Sheet.h"

#include <algorithm>
#include <cstdio>

#include "platform/sys/Sys.h"

namespace hx::server {

namespace {
constexpr uint16_t kAttributesRequest = 0xC009, kAttributes = 0xD013;
constexpr int kClass = 7;
constexpr size_t kNameUnits = 20;
// For STR, PER, AGL, MIN, CON, in the message's order, the creation attribute (0 to 4) it holds:
// the demo's sheet rows and creation rows both name them Strength, Agility, Spirit, Vigour, Focus.
constexpr int kFromCreation[5] = {0, 3, 1, 4, 2};
}  // namespace

peers::Bytes OwnSheet::Attributes(const Entering& c) {
  peers::Bytes p(kAnswerSize, 0);
  platform::ByteWriter w(p.data(), p.size());
  w.U32(1200);  // progress value
  for (int16_t v : {3, 2, 4, 1, 5}) w.U16(static_cast<uint16_t>(v));  // values D, E, G, F, C
  const size_t units = std::min(c.name.size(), kNameUnits);
  for (size_t i = 0; i < kNameUnits; ++i) w.U16(i < units ? static_cast<uint16_t>(c.name[i]) : 0);
  for (int from : kFromCreation) {
    w.U8(c.attributes[from]);  // value
    w.U8(c.attributes[from]);  // base
  }
  for (uint16_t v : {50, 50, 100, 100}) w.U16(v);  // maximum and current chi, maximum and current hit points
  for (uint16_t range = 0; range < 5; ++range) {
    w.U16(static_cast<uint16_t>(4 + range));
    w.U16(static_cast<uint16_t>(9 + 2 * range));
  }
  for (uint16_t v : {20, 15, 7, 0}) w.U16(v);  // values A, B, H, a further value
  w.U8(static_cast<uint8_t>(std::min<uint16_t>(c.level, 255)));
  w.U8(0);
  w.U16(0);  // flag type
  w.U16(0);
  // No points to raise attributes with: the demo zone grants none and answers no raise request.
  w.U16(0);
  w.U8(0);   // template flag
  w.Zeros(3);
  for (uint32_t v : {30u, 40u, 50u}) w.U32(v);  // values I, J, K
  return p;
}

void OwnSheet::OnZoneMessage(const peers::ZoneMessage& m, peers::ZonePeer& zone, const ZoneRecordFn& record) {
  if (m.id != kAttributesRequest) return;
  if (!ZoneSizeIs(m, 0, "attributes request", record)) return;
  Entering c;
  if (!entering || !entering(&c)) {
    record("zone attributes request without an entering character");
    return;
  }
  zone.SendGameMessage(kAttributes, Attributes(c), kClass);
  char line[96];
  std::snprintf(line, sizeof line, "zone attributes request -> level=%u", unsigned{c.level});
  record(line);
}

}  // namespace hx::server
