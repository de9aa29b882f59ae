// The zone server's weapon.
#include "tools/hxserver/LocalServer_Weapon.h"

#include <cstdio>

#include "platform/sys/Sys.h"
#include "tools/hxserver/ZoneRecord.h"

namespace hx::server {

namespace {
constexpr uint16_t kOwnDataRequest = 0xC008, kWeaponChange = 0x5004, kSetItem = 0x7046, kWeapon = 0x5004;
constexpr size_t kOwnDataSize = 16, kWeaponChangeSize = 16, kWeaponSize = 20;
constexpr int kClass = 7;
}  // namespace

void ZoneWeapon::OnZoneMessage(const peers::ZoneMessage& m, peers::ZonePeer& zone, uint32_t now,
                               const std::function<void(const std::string&)>& record) {
  char line[112];
  if (m.id == kOwnDataRequest) {
    if (m.data.size() != kOwnDataSize || sent) return;
    sent = true;
    peers::Bytes p(8, 0);
    platform::StoreU32LE(p.data(), kSword);
    p[4] = 1;
    p[5] = static_cast<uint8_t>(kSlot);
    zone.SendGameMessage(kSetItem, p, kClass);
    std::snprintf(line, sizeof line, "zone hot bar weapon=%u slot=%u", kSword, kSlot);
    record(line);
    return;
  }
  if (m.id != kWeaponChange || !ZoneSizeIs(m, kWeaponChangeSize, "weapon change", record)) return;
  const uint32_t own = platform::LoadU32LE(m.data.data() + 4);
  const uint32_t asked = platform::LoadU32LE(m.data.data() + 8);
  const uint32_t weapon = asked == kSword ? kSword : 0;
  peers::Bytes p(kWeaponSize, 0);
  platform::StoreU32LE(p.data(), now);
  platform::StoreU32LE(p.data() + 4, own);
  platform::StoreU32LE(p.data() + 8, weapon);
  zone.SendGameMessage(kWeapon, p, kClass);
  std::snprintf(line, sizeof line, "zone weapon change id=%u weapon=%u slot=%u -> %s", own, asked, m.data[12],
                weapon ? "drawn" : "hand empty");
  record(line);
}

}  // namespace hx::server
