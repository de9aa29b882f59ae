// The zone server's answer to the target-data request.
#include "tools/hxserver/LocalServer_TargetData.h"

#include <cstdio>

#include "platform/sys/Sys.h"
#include "tools/hxserver/LocalServer_Second.h"
#include "tools/hxserver/ZoneRecord.h"

namespace hx::server {

namespace {
// Answers a question about a target's health without keeping any state: the one known id gets a
// fixed value, and a wrong size or another id returns before anything is sent.
constexpr uint16_t kTargetDataRequest = 0xC00E, kTargetData = 0xD017;
constexpr size_t kRequestSize = 4, kAnswerSize = 8;
constexpr int kClass = 7;
}  // namespace

void TargetData::OnZoneMessage(const peers::ZoneMessage& m, peers::ZonePeer& zone, const RecordFn& record) {
  if (m.id != kTargetDataRequest) return;
  char line[96];
  if (!ZoneSizeIs(m, kRequestSize, "target data request", record)) return;
  const uint32_t id = platform::LoadU32LE(m.data.data());
  // The id alone decides. The character's phase is not looked at, so the answer is the same before
  // it appears and after it is removed.
  if (id != SecondCharacter::kId) {
    std::snprintf(line, sizeof line, "zone target data request id=%u unknown", id);
    record(line);
    return;
  }
  // Six bytes are written (4 + 1 + 1) and the last two stay zero.
  peers::Bytes p(kAnswerSize, 0);
  platform::ByteWriter w(p.data(), p.size());
  w.U32(id);
  w.U8(kSecondHealth);
  w.U8(0);  // state: no relation change
  zone.SendGameMessage(kTargetData, p, kClass);
  std::snprintf(line, sizeof line, "zone target data request id=%u -> health=%u", id, unsigned{kSecondHealth});
  record(line);
}

}  // namespace hx::server
