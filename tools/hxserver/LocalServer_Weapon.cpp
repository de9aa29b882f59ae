// The zone server's weapon.
#include "tools/hxserver/LocalServer_Weapon.h"

#include <cstdio>

#include "platform/sys/Sys.h"
#include "tools/hxserver/ZoneRecord.h"

namespace hx::server {

namespace {
constexpr uint16_t kOwnDataRequest = 0xC008, kWeaponChange = 0x5004, kSetItem = 0x7046, kWeapon = 0x5004;
constexpr uint16_t kNextStance = 0x5006, kStance = 0x5003;
constexpr size_t kOwnDataSize = 16, kWeaponChangeSize = 16, kWeaponSize = 20, kStanceSize = 20;
constexpr int kClass = 7;
}  // namespace

void ZoneWeapon::SendStance(peers::ZonePeer& zone) const {
  // Stance, then weapon range and location, which the weapon message leaves 0 as well.
  peers::Bytes p(kStanceSize, 0);
  platform::StoreU32LE(p.data() + 4, own);
  platform::StoreU32LE(p.data() + 8, inHand);
  platform::StoreU16LE(p.data() + 12, stance);
  zone.SendGameMessage(kStance, p, kClass);
}

void ZoneWeapon::OnZoneMessage(const peers::ZoneMessage& m, peers::ZonePeer& zone, uint32_t now,
                               const std::function<void(const std::string&)>& record) {
  char line[112];
  if (m.id == kOwnDataRequest) {
    // Asked at every scene entry, after the client emptied its hot bar and put its own character
    // back to no stance with an empty hand. The character keeps its stance and weapon through a
    // zone change: when it holds either, the zone tells the client, so both agree on them.
    if (m.data.size() != kOwnDataSize) return;
    const uint32_t asking = platform::LoadU32LE(m.data.data());
    if (asking != own) {
      stance = 0;
      inHand = 0;
    }
    own = asking;
    peers::Bytes p(8, 0);
    platform::StoreU32LE(p.data(), kSword);
    p[4] = 1;
    p[5] = static_cast<uint8_t>(kSlot);
    zone.SendGameMessage(kSetItem, p, kClass);
    std::snprintf(line, sizeof line, "zone hot bar weapon=%u slot=%u", kSword, kSlot);
    record(line);
    if (stance != 0 || inHand != 0) {
      SendStance(zone);
      std::snprintf(line, sizeof line, "zone entry keeps id=%u stance=%u weapon=%u", own, unsigned{stance}, inHand);
      record(line);
    }
    return;
  }
  if (m.id == kNextStance) {
    if (!ZoneSizeIs(m, 0, "next stance", record)) return;
    stance = static_cast<uint16_t>((stance + 1) % kStanceCount);
    SendStance(zone);
    std::snprintf(line, sizeof line, "zone next stance id=%u -> stance=%u weapon=%u", own, unsigned{stance}, inHand);
    record(line);
    return;
  }
  if (m.id != kWeaponChange || !ZoneSizeIs(m, kWeaponChangeSize, "weapon change", record)) return;
  const uint32_t character = platform::LoadU32LE(m.data.data() + 4);
  const uint32_t asked = platform::LoadU32LE(m.data.data() + 8);
  const uint32_t weapon = asked == kSword ? kSword : 0;
  inHand = weapon;
  peers::Bytes p(kWeaponSize, 0);
  platform::StoreU32LE(p.data(), now);
  platform::StoreU32LE(p.data() + 4, character);
  platform::StoreU32LE(p.data() + 8, weapon);
  zone.SendGameMessage(kWeapon, p, kClass);
  std::snprintf(line, sizeof line, "zone weapon change id=%u weapon=%u slot=%u -> %s", character, asked, m.data[12],
                weapon ? "drawn" : "hand empty");
  record(line);
}

}  // namespace hx::server
