// The zone server's items and window commands.
#include "tools/hxserver/LocalServer_Items.h"

#include <cstdio>

#include "platform/sys/Sys.h"
#include "tools/hxserver/ZoneRecord.h"

namespace hx::server {

namespace {
constexpr uint16_t kOwnDataRequest = 0xC008, kInventoryRequest = 0x6004, kNameRequest = 0xC060, kActivateItem = 0x7002;
constexpr uint16_t kSetItem = 0x7046, kUICommand = 0x601A, kCharName = 0xD005;
constexpr size_t kOwnDataSize = 16, kInventorySize = 3, kNameRequestSize = 4, kNameUnits = 20, kActivateSize = 12;

void SendItems(peers::ZonePeer& zone) {
  for (const auto& item : ZoneItems::kItems) {
    peers::Bytes p(8, 0);
    platform::StoreU32LE(p.data(), item[0]);
    p[4] = 1;                                  // count
    p[5] = static_cast<uint8_t>(item[1]);      // slot
    zone.SendGameMessage(kSetItem, p, 7);
  }
}

// A window command (group, kind, command, parameter).
void SendCommand(const uint8_t (&c)[4], peers::ZonePeer& zone, const std::function<void(const std::string&)>& record) {
  peers::Bytes p(8, 0);
  p[0] = c[2];
  p[2] = c[0];
  p[3] = c[1];
  platform::StoreU32LE(p.data() + 4, c[3]);
  zone.SendGameMessage(kUICommand, p, 7);
  char line[80];
  const int n = std::snprintf(line, sizeof line, "zone window command group=%u kind=%u command=%u", c[0], c[1], c[2]);
  if (c[3] != 0 && n > 0) std::snprintf(line + n, sizeof line - static_cast<size_t>(n), " parameter=%u", c[3]);
  record(line);
}
}  // namespace

void ZoneItems::EndHint(const char* why, peers::ZonePeer& zone, const std::function<void(const std::string&)>& record) {
  if (hint != Hint::Flashing) return;
  hint = Hint::Ended;
  record(std::string("zone hot bar hint ends: ") + why);
  SendCommand(kStopFlash, zone, record);
}

void ZoneItems::Tick(peers::ZonePeer& zone, uint32_t now, const std::function<void(const std::string&)>& record) {
  if (hint == Hint::Flashing && now - flashedAt >= kHintMs) EndHint("time", zone, record);
}

void ZoneItems::OnZoneMessage(const peers::ZoneMessage& m, peers::ZonePeer& zone, uint32_t now,
                              const std::function<void(const std::string&)>& record) {
  char line[96];
  if (m.id == kOwnDataRequest) {
    if (m.data.size() != kOwnDataSize) return;
    // The client asks at every scene entry and empties its hot bar before: the items go each time,
    // the window commands only with the first.
    SendItems(zone);
    if (hint == Hint::NotShown) {
      for (const auto& c : kCommands) SendCommand(c, zone, record);
      hint = Hint::Flashing;
      flashedAt = now;
    }
    std::snprintf(line, sizeof line, "zone items set=%u", kItemCount);
    record(line);
    return;
  }
  if (m.id == kActivateItem) {
    if (!ZoneSizeIs(m, kActivateSize, "activate item", record)) return;
    std::snprintf(line, sizeof line, "zone activate item=%u target=%u slot=%u", platform::LoadU32LE(m.data.data()),
                  platform::LoadU32LE(m.data.data() + 4), m.data[8]);
    record(line);
    if (m.data[8] == kFlashedSlot) EndHint("used", zone, record);
    return;
  }
  if (m.id == kNameRequest) {
    if (!ZoneSizeIs(m, kNameRequestSize, "name request", record)) return;
    const uint32_t id = platform::LoadU32LE(m.data.data());
    const std::u16string name = nameOf ? nameOf(id) : std::u16string();
    if (name.empty()) {
      std::snprintf(line, sizeof line, "zone name request id=%u unknown", id);
      record(line);
      return;
    }
    peers::Bytes p(4 + 2 * kNameUnits, 0);
    platform::StoreU32LE(p.data(), id);
    for (size_t i = 0; i < name.size() && i < kNameUnits - 1; ++i) platform::StoreU16LE(p.data() + 4 + 2 * i, name[i]);
    zone.SendGameMessage(kCharName, p, 7);
    std::snprintf(line, sizeof line, "zone name request id=%u -> name", id);
    record(line);
    return;
  }
  if (m.id == kInventoryRequest) {
    if (!ZoneSizeIs(m, kInventorySize, "inventory request", record)) return;
    const bool open = m.data[0] != 0;
    if (open) SendItems(zone);
    std::snprintf(line, sizeof line, "zone inventory open=%u group=%u -> items=%u", open ? 1u : 0u, m.data[1],
                  open ? kItemCount : 0u);
    record(line);
  }
}

}  // namespace hx::server
