// The zone server's items and window commands.
#include "tools/hxserver/LocalServer_Items.h"

#include <cstdio>
#include <utility>

#include "platform/sys/Sys.h"
#include "tools/hxserver/ZoneRecord.h"

namespace hx::server {

namespace {
// Keeps one client's item slots and answers the messages that show, move, use or destroy what they
// hold. OnZoneMessage picks the path by message id and checks the size before reading any byte; a
// click or a drink changes `held` and `counts` first and then sends each changed slot. Both arrays
// are filled once by Stock, which has to run before the slots are read. The hint goes from
// NotShown to Flashing with the first own-data answer, and to Ended by the flashed slot's use or
// by Tick.
constexpr uint16_t kOwnDataRequest = 0xC008, kInventoryRequest = 0x6004, kNameRequest = 0xC060, kActivateItem = 0x7002;
constexpr uint16_t kSetItem = 0x7046, kUICommand = 0x601A, kCharName = 0xD005, kClickSlot = 0x7048;
constexpr size_t kOwnDataSize = 16, kInventorySize = 3, kNameRequestSize = 4, kNameUnits = 20, kActivateSize = 12;
constexpr size_t kClickSlotSize = 2;
constexpr uint8_t kPointer = 1;
constexpr uint8_t kDestroyFlags = 2;  // a slot click's flags from the item menu's Destroy

// `count` of `item` (0 none) put into `slot`.
void SendSetItem(peers::ZonePeer& zone, uint32_t item, uint8_t count, uint8_t slot) {
  peers::Bytes p(8, 0);
  platform::StoreU32LE(p.data(), item);
  p[4] = item ? count : 0;
  p[5] = slot;
  zone.SendGameMessage(kSetItem, p, 7);
}

// The slots whose items a click moves: worn items, the pack and the side pockets.
bool Movable(uint8_t slot) {
  // The pointer (1) and the hot bar (28 to 67) lie outside these ranges, so a click there moves
  // and destroys nothing.
  return (slot >= 2 && slot <= 10) || (slot >= ZoneItems::kPackFirst && slot <= ZoneItems::kPackLast) ||
         (slot >= 151 && slot <= 156);
}

// A window command (group, kind, command, parameter).
void SendCommand(const uint8_t (&c)[4], peers::ZonePeer& zone, const std::function<void(const std::string&)>& record) {
  peers::Bytes p(8, 0);
  // The message orders the bytes differently from the array: command, a zero, group, kind, then
  // the parameter as 32 bits. kStopFlash {2, 1, 3, 0} becomes 3, 0, 2, 1, 0, 0, 0, 0.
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

void ZoneItems::Stock() {
  // Filling again would bring back drunk or destroyed items and undo moves.
  if (stocked) return;
  for (const auto& item : kItems) {
    held[item[1]] = item[0];
    counts[item[1]] = 1;
  }
  stocked = true;
}

// One pass looks for a stack to join and remembers the first empty slot, so a stack behind a gap
// still wins over the gap. A stack of 255 is passed over. `item` must not be 0, which marks an
// empty slot. Nothing is sent here: a draught stowed into the fresh stock returns slot 89 and
// count 2.
std::optional<std::pair<uint8_t, uint8_t>> ZoneItems::Stow(uint32_t item) {
  Stock();
  uint8_t empty = 0;
  for (uint8_t slot = kPackFirst; slot <= kPackLast; ++slot) {
    if (held[slot] == item && counts[slot] < UINT8_MAX) {
      ++counts[slot];
      return std::make_pair(slot, counts[slot]);
    }
    if (held[slot] == 0 && empty == 0) empty = slot;
  }
  if (empty == 0) return std::nullopt;
  held[empty] = item;
  counts[empty] = 1;
  return std::make_pair(empty, counts[empty]);
}

uint32_t ZoneItems::SendItems(peers::ZonePeer& zone) {
  Stock();
  uint32_t sent = 0;
  // The counter is wider than a slot number, as a uint8_t would wrap from 255 to 0 and never end
  // the loop.
  for (uint32_t slot = 0; slot < 256; ++slot)
    if (held[slot] != 0) {
      SendSetItem(zone, held[slot], counts[slot], static_cast<uint8_t>(slot));
      ++sent;
    }
  return sent;
}

// Destroy is tried first, then the drop outside the windows, then the swap with the pointer;
// Destroy with slot 0 falls through to the drop. Each path leaves one line to record.
void ZoneItems::ClickSlot(uint8_t slot, uint8_t flags, peers::ZonePeer& zone,
                          const std::function<void(const std::string&)>& record) {
  char line[96];
  if (flags == kDestroyFlags && slot != 0) {
    // The item menu's confirmed Destroy: the item goes from its own slot.
    if (Movable(slot) && held[slot] != 0) {
      std::snprintf(line, sizeof line, "zone slot click slot=%u flags=%u -> destroyed item=%u", slot, flags, held[slot]);
      held[slot] = 0;
      counts[slot] = 0;
      SendSetItem(zone, 0, 0, slot);
    } else {
      std::snprintf(line, sizeof line, "zone slot click slot=%u flags=%u -> nothing to destroy", slot, flags);
    }
  } else if (slot == 0 && held[kPointer] != 0) {
    std::snprintf(line, sizeof line, "zone slot click slot=0 -> destroyed item=%u", held[kPointer]);
    held[kPointer] = 0;
    counts[kPointer] = 0;
    SendSetItem(zone, 0, 0, kPointer);
  } else if (Movable(slot) && (held[kPointer] != 0 || held[slot] != 0)) {
    // One exchange serves lifting, putting down and trading, as an empty side is item 0 with count
    // 0. Clicking 86 with item 1 there and an empty pointer leaves 86 at 0 and the pointer at 1.
    // Stacks of the same item trade places without merging.
    std::swap(held[kPointer], held[slot]);
    std::swap(counts[kPointer], counts[slot]);
    SendSetItem(zone, held[slot], counts[slot], slot);
    SendSetItem(zone, held[kPointer], counts[kPointer], kPointer);
    std::snprintf(line, sizeof line, "zone slot click slot=%u -> slot item=%u pointer item=%u", slot, held[slot],
                  held[kPointer]);
  } else {
    std::snprintf(line, sizeof line, "zone slot click slot=%u -> nothing moves", slot);
  }
  record(line);
}

void ZoneItems::Drink(uint8_t slot, peers::ZonePeer& zone, const std::function<void(const std::string&)>& record) {
  Stock();
  // Hot-bar slot 28, for one, gives 0 here, and the loop then takes the pack's first draught. 0
  // can mean none because the pack starts at 86.
  uint8_t from = slot >= kPackFirst && slot <= kPackLast && held[slot] == kDraught ? slot : 0;
  for (uint8_t s = kPackFirst; from == 0 && s <= kPackLast; ++s)
    if (held[s] == kDraught) from = s;
  peers::Bytes said(16, 0);
  said[12] = kYellowSystemLine;
  if (from == 0) {
    platform::StoreU16LE(said.data(), kNoDraughtText);
    zone.SendGameMessage(kSystemString, said, 7);
    record("zone draught: none in the pack");
    return;
  }
  // Without a fight nothing hurts the own character: it is at full health.
  const std::optional<int32_t> healed = onDrink ? onDrink(zone) : std::nullopt;
  // Only an empty optional keeps the draught; a healed amount of 0 still uses it up.
  if (!healed) {
    platform::StoreU16LE(said.data(), kFullHealthText);
    zone.SendGameMessage(kSystemString, said, 7);
    record("zone draught: already at full health, kept");
    return;
  }
  const int32_t regained = *healed;
  // A held item has a count of at least 1, so this can't wrap. Clearing the id at 0 makes the
  // message below empty the client's slot.
  if (--counts[from] == 0) held[from] = 0;
  SendSetItem(zone, held[from], counts[from], from);
  platform::StoreU16LE(said.data(), kDrinkText);
  platform::StoreU32LE(said.data() + 4, static_cast<uint32_t>(regained));
  zone.SendGameMessage(kSystemString, said, 7);
  char line[96];
  std::snprintf(line, sizeof line, "zone draught from slot=%u -> %u left, hit points +%d", from, counts[from], regained);
  record(line);
  // With the pack's last draught gone, the hot-bar slots that used it empty.
  for (uint8_t s = kPackFirst; s <= kPackLast; ++s)
    if (held[s] == kDraught) return;
  // Hot-bar slots have entries of their own that drinking doesn't count down. With the fresh
  // stock, using slot 28 drinks the draught in 89, and 28 is then cleared here.
  for (uint8_t s = kHotBarFirst; s <= kHotBarLast; ++s) {
    if (held[s] != kDraught) continue;
    held[s] = 0;
    counts[s] = 0;
    SendSetItem(zone, 0, 0, s);
    std::snprintf(line, sizeof line, "zone hot bar slot=%u emptied: no draught left", s);
    record(line);
  }
}

void ZoneItems::EndHint(const char* why, peers::ZonePeer& zone, const std::function<void(const std::string&)>& record) {
  // Timeout and use both end here; the state check lets only the first through, so the stop
  // command isn't sent twice.
  if (hint != Hint::Flashing) return;
  hint = Hint::Ended;
  record(std::string("zone hot bar hint ends: ") + why);
  SendCommand(kStopFlash, zone, record);
}

void ZoneItems::Tick(peers::ZonePeer& zone, uint32_t now, const std::function<void(const std::string&)>& record) {
  // Unsigned subtraction stays right when the tick count wraps. A flash begun at 5000 ends with
  // the first Tick from 25000 on.
  if (hint == Hint::Flashing && now - flashedAt >= kHintMs) EndHint("time", zone, record);
}

void ZoneItems::OnZoneMessage(const peers::ZoneMessage& m, peers::ZonePeer& zone, uint32_t now,
                              const std::function<void(const std::string&)>& record) {
  char line[96];
  if (m.id == kOwnDataRequest) {
    if (m.data.size() != kOwnDataSize) return;
    // The client asks at every scene entry and empties its hot bar before: the items go each time,
    // the window commands only with the first.
    const uint32_t sent = SendItems(zone);
    if (hint == Hint::NotShown) {
      for (const auto& c : kCommands) SendCommand(c, zone, record);
      hint = Hint::Flashing;
      flashedAt = now;
    }
    std::snprintf(line, sizeof line, "zone items set=%u", sent);
    record(line);
    return;
  }
  if (m.id == kActivateItem) {
    if (!ZoneSizeIs(m, kActivateSize, "activate item", record)) return;
    std::snprintf(line, sizeof line, "zone activate item=%u target=%u slot=%u", platform::LoadU32LE(m.data.data()),
                  platform::LoadU32LE(m.data.data() + 4), m.data[8]);
    record(line);
    // This comes before Drink and ignores the item id, so a refused draught ends the hint too.
    if (m.data[8] == kFlashedSlot) EndHint("used", zone, record);
    if (platform::LoadU32LE(m.data.data()) == kDraught) Drink(m.data[8], zone, record);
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
    // At most 19 of the 20 units are copied, so the last stays zero and ends the name.
    for (size_t i = 0; i < name.size() && i < kNameUnits - 1; ++i) platform::StoreU16LE(p.data() + 4 + 2 * i, name[i]);
    zone.SendGameMessage(kCharName, p, 7);
    std::snprintf(line, sizeof line, "zone name request id=%u -> name", id);
    record(line);
    return;
  }
  if (m.id == kInventoryRequest) {
    if (!ZoneSizeIs(m, kInventorySize, "inventory request", record)) return;
    const bool open = m.data[0] != 0;
    const uint32_t sent = open ? SendItems(zone) : 0;
    std::snprintf(line, sizeof line, "zone inventory open=%u group=%u -> items=%u", open ? 1u : 0u, m.data[1], sent);
    record(line);
    return;
  }
  if (m.id == kClickSlot) {
    if (!ZoneSizeIs(m, kClickSlotSize, "slot click", record)) return;
    // ClickSlot doesn't stock the slots itself, and a click may come before any request that does.
    Stock();
    ClickSlot(m.data[0], m.data[1], zone, record);
  }
}

}  // namespace hx::server
