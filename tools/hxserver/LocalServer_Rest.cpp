// The zone server's answer to the sit and stand requests.
#include "tools/hxserver/LocalServer_Rest.h"

#include <string>

#include "platform/sys/Sys.h"

namespace hx::server {

namespace {
// Remembers the character id from position updates and answers a sit or stand request with one
// entity state message for that id. Each refusal returns early, so `sequence` advances only for a
// state that is sent.
constexpr uint16_t kPosition = 0xC003, kActionRequest = 0x801F, kEntityState = 0x1002;
constexpr size_t kPositionSize = 24, kActionSize = 1, kStateSize = 12;
constexpr uint8_t kSit = 1, kStand = 2, kSeated = 2, kNormal = 0;
constexpr int kClass = 3;
}  // namespace

void RestAnswer::OnZoneMessage(const peers::ZoneMessage& m, peers::ZonePeer& zone, const ZoneRecordFn& record,
                               const ZoneRecordFn& log) {
  // A position of any other size is ignored and the id learned earlier stays in use.
  if (m.id == kPosition && m.data.size() == kPositionSize) character = platform::LoadU32LE(m.data.data());
  if (m.id != kActionRequest) return;
  if (!ZoneSizeIs(m, kActionSize, "action request", record)) {
    log("zone: action request of " + std::to_string(m.data.size()) + " bytes refused (1 expected)");
    return;
  }
  const uint8_t action = m.data[0];
  if (action != kSit && action != kStand) {
    record("zone action=" + std::to_string(action) + " unknown");
    log("zone: action " + std::to_string(action) + " refused (only the sit 1 and the stand 2 are answered)");
    return;
  }
  if (character == 0) {
    record("zone action=" + std::to_string(action) + " before any position dropped");
    log("zone: action " + std::to_string(action) + " refused: no position update named the character yet");
    return;
  }
  // The fields fill nine bytes (4 + 4 + 1) and the last three stay zero. The state follows the two
  // 32-bit fields, which is why the record below reads it back from `state[8]`.
  peers::Bytes state(kStateSize, 0);
  platform::ByteWriter w(state.data(), state.size());
  w.U32(++sequence);
  w.U32(character);
  w.U8(action == kSit ? kSeated : kNormal);
  zone.SendGameMessage(kEntityState, state, kClass);
  record("zone action=" + std::to_string(action) + " -> entity state " + std::to_string(state[8]));
}

}  // namespace hx::server
