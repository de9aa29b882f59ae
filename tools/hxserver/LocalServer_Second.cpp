// The zone server's second character.
#include "tools/hxserver/LocalServer_Second.h"

#include <cmath>
#include <cstdio>

#include "platform/sys/Sys.h"
#include "tools/hxserver/ZoneRecord.h"

namespace hx::server {

namespace {
// Plays one scripted character as a state machine driven from two sides. Messages start the scene
// and turn waiting into targeted, while Tick takes the steps that depend on time and sends at most
// one of them per call. Both sides share `phase`, `since` and `ready`: each step sets `since`
// again, so every delay counts from the step before it. Nothing happens in Tick until the own-data
// request has placed the character.
constexpr uint16_t kOwnDataRequest = 0xC008, kUnknownRequest = 0xC005, kTargetRequest = 0x1000, kPositionReport = 0xC003;
constexpr uint16_t kSetItem = 0x7046, kPowerCooldown = 0x5032;
constexpr uint16_t kPCInfo = 0xD00D, kEntityState = 0x1002, kRemoveEntity = 0x1003, kAnimate = 0x4003;
constexpr size_t kOwnDataSize = 16, kUnknownSize = 8, kTargetSize = 12;
constexpr size_t kPCInfoSize = 92, kEntityStateSize = 12, kRemoveSize = 8, kAnimateSize = 16;
constexpr uint8_t kHotBarPower = 0x40;
constexpr uint8_t kSpeedRun = 1, kSpeedStop = 240, kSeated = 2;
constexpr int kClass = 7;

void SendMovement(peers::ZonePeer& zone, uint32_t now, const float at[2], uint8_t facing, uint8_t speed) {
  SendCharacterMovement(zone, SecondCharacter::kId, now, at, facing, speed, kClass);
}

// The name starts at byte 52, after two 32-bit fields and 44 zero bytes. "Brynja" takes 12 bytes
// there, up to byte 64, and the rest of the 92 stays zero.
void SendModelData(peers::ZonePeer& zone) {
  peers::Bytes p(kPCInfoSize, 0);
  platform::ByteWriter w(p.data(), p.size());
  w.U32(SecondCharacter::kId);
  w.U32(SecondCharacter::kModel);
  w.Zeros(52 - 8);  // flags, stance, weapons, guild, attachments, flag type, pose 0 (standing)
  for (char16_t c : std::u16string(SecondCharacter::kName)) w.U16(c);
  zone.SendGameMessage(kPCInfo, p, kClass);
}
}  // namespace

void SecondCharacter::OnZoneMessage(const peers::ZoneMessage& m, peers::ZonePeer& zone, uint32_t now,
                                    const RecordFn& record) {
  char line[112];
  if (m.id == kOwnDataRequest) {
    // Only an absent character is started. A repeated request neither restarts a running scene nor
    // brings the character back once it is gone.
    if (m.data.size() != kOwnDataSize || phase != Phase::kAbsent) return;
    phase = Phase::kWalking;
    corner = 0;
    // Holds the walk in Tick until the client has shown that it is in the world.
    ready = false;
    since = now;
    // Placed, then its model data at once: on the client's question alone the character would
    // show only a round trip later.
    SendMovement(zone, now, kCorners[0], 0, kSpeedStop);
    SendModelData(zone);
    peers::Bytes item(8, 0);
    platform::ByteWriter w(item.data(), item.size());
    w.U32(kPower);
    w.U8(1);
    w.U8(static_cast<uint8_t>(kPowerSlot));
    w.U8(kHotBarPower);
    zone.SendGameMessage(kSetItem, item, kClass);
    std::snprintf(line, sizeof line, "zone hot bar power=%u slot=%u", kPower, kPowerSlot);
    record(line);
    std::snprintf(line, sizeof line, "zone second corner=0 x=%.0f z=%.0f facing=0", double{kCorners[0][0]},
                  double{kCorners[0][1]});
    record(line);
    return;
  }
  // The client in the world (its first place report, or its question for the character): the walk
  // starts from the first corner, placed again for a client whose scene was still loading.
  if (phase == Phase::kWalking && !ready && (m.id == kPositionReport || m.id == kUnknownRequest)) {
    ready = true;
    // Counting again from here gives the client a full `stepMs` at the first corner, however long
    // it took to load.
    since = now;
    // Only a position report needs the placement repeated here. A question for the character goes
    // on to the branch below, which sends the model data itself.
    if (m.id == kPositionReport) {
      SendMovement(zone, now, kCorners[0], 0, kSpeedStop);
      SendModelData(zone);
    }
  }
  if (m.id == kUnknownRequest) {
    if (!ZoneSizeIs(m, kUnknownSize, "unknown entity request", record)) return;
    const uint32_t id = platform::LoadU32LE(m.data.data());
    // Outside its time in the zone the character is as unknown as any other id, so the client is
    // sent no model data for it.
    if (id != kId || phase == Phase::kAbsent || phase == Phase::kGone) {
      std::snprintf(line, sizeof line, "zone unknown entity request id=%u unknown", id);
      record(line);
      return;
    }
    SendModelData(zone);
    std::snprintf(line, sizeof line, "zone unknown entity request id=%u -> model data", id);
    record(line);
    return;
  }
  if (m.id == kTargetRequest) {
    if (!ZoneSizeIs(m, kTargetSize, "target request", record)) return;
    // The target's id is at byte 8 and the source's at byte 4; the first four bytes are not read.
    const uint32_t target = platform::LoadU32LE(m.data.data() + 8);
    std::snprintf(line, sizeof line, "zone target request source=%u target=%u", platform::LoadU32LE(m.data.data() + 4),
                  target);
    record(line);
    // Only the waiting phase reacts. A target request during the walk, or a second one afterwards,
    // is recorded but starts no cooldown and leaves the sit timer alone.
    if (target == kId && phase == Phase::kWaiting) {
      phase = Phase::kTargeted;
      since = now;
      waved = false;
      peers::Bytes p(8, 0);
      platform::ByteWriter w(p.data(), p.size());
      w.U16(static_cast<uint16_t>(kPower));
      w.U16(0);
      w.U32(kCooldownSeconds);
      zone.SendGameMessage(kPowerCooldown, p, kClass);
      std::snprintf(line, sizeof line, "zone cooldown power=%u seconds=%u", kPower, kCooldownSeconds);
      record(line);
    }
  }
}

void SecondCharacter::Tick(peers::ZonePeer& zone, uint32_t now, const RecordFn& record) {
  char line[112];
  // Unsigned subtraction stays right when the tick counter wraps: since 0xFFFFFF00 and now 0x100
  // give 512.
  const uint32_t elapsed = now - since;
  if (phase == Phase::kWalking && ready && elapsed >= stepMs) {
    // Both indices are taken before `corner` goes up. On the fourth step `corner` is 3, so the
    // walk goes from corner 3 to corner 0 and `corner` becomes 4, which ends the square where it
    // began.
    const uint32_t from = corner % kCornerCount, to = (corner + 1) % kCornerCount;
    ++corner;
    since = now;
    const bool last = corner == kCornerCount;
    const uint8_t facing = last ? FacingByte(kCorners[to], kOwnPlace) : FacingByte(kCorners[from], kCorners[to]);
    SendMovement(zone, now, kCorners[to], facing, last ? kSpeedStop : kSpeedRun);
    std::snprintf(line, sizeof line, "zone second corner=%u x=%.0f z=%.0f facing=%u", corner, double{kCorners[to][0]},
                  double{kCorners[to][1]}, facing);
    record(line);
    // The repeats of the waiting place are timed from this last step of the walk.
    placed = now;
    if (corner == kCornerCount) {
      phase = Phase::kWaiting;
      record("zone second waits");
    }
  } else if (phase == Phase::kTargeted && waveAfterMs != 0 && !waved && elapsed >= waveAfterMs && elapsed < sitAfterMs) {
    // The wave (entity, target, value, action): it stands where it waited while it plays.
    peers::Bytes p(kAnimateSize, 0);
    platform::ByteWriter w(p.data(), p.size());
    w.U32(kId);
    w.U32(0);
    w.U32(0);
    w.U16(kWaveAction);
    zone.SendGameMessage(kAnimate, p, kClass);
    waved = true;
    record("zone second waves");
  } else if (phase == Phase::kTargeted && elapsed >= sitAfterMs) {
    peers::Bytes p(kEntityStateSize, 0);
    platform::ByteWriter w(p.data(), p.size());
    w.U32(1);  // the state's sequence
    w.U32(kId);
    w.U8(kSeated);
    zone.SendGameMessage(kEntityState, p, kClass);
    phase = Phase::kSeated;
    since = now;
    record("zone second sits");
  } else if ((phase == Phase::kWaiting || (phase == Phase::kTargeted && !waved)) && now - placed >= kPlaceAgainMs) {
    // Once it waved, nothing but the wave reaches the client until it sits: what the client shows
    // meanwhile comes from the wave alone.
    placed = now;
    SendMovement(zone, now, kCorners[0], FacingByte(kCorners[0], kOwnPlace), kSpeedStop);
    std::snprintf(line, sizeof line, "zone second stands x=%.0f z=%.0f", double{kCorners[0][0]}, double{kCorners[0][1]});
    record(line);
  } else if (phase == Phase::kSeated && elapsed >= kLeaveAfterMs) {
    peers::Bytes p(kRemoveSize, 0);
    platform::ByteWriter w(p.data(), p.size());
    w.U32(0);
    w.U32(kId);
    zone.SendGameMessage(kRemoveEntity, p, kClass);
    // No branch of Tick matches this phase, so the scene ends here.
    phase = Phase::kGone;
    record("zone second removed");
  }
}

}  // namespace hx::server
