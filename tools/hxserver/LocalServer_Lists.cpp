// The zone server's who list and friend list.
#include "tools/hxserver/LocalServer_Lists.h"

#include <cstdio>
#include <vector>

#include "platform/sys/Sys.h"
#include "tools/hxserver/LocalServer_Second.h"
#include "tools/hxserver/ZoneRecord.h"

namespace hx::server {

namespace {
constexpr uint16_t kOwnDataRequest = 0xC008, kWhoRequest = 0xC025, kFriendRequest = 0xC023;
constexpr uint16_t kWho = 0xD021, kFriendList = 0xD01F;
constexpr size_t kOwnDataSize = 16, kListRequestSize = 2, kWhoSize = 68, kFriendSize = 60;
constexpr int kClass = 7;

struct Row {
  uint32_t id;
  uint16_t value;  // the level (who) or the online flag (friends)
};

// The rows from `first` on that fit a page, and the total.
std::vector<Row> Page(const std::vector<Row>& all, uint16_t first) {
  std::vector<Row> page;
  for (size_t i = first; i < all.size() && page.size() < ZoneLists::kRows; ++i) page.push_back(all[i]);
  return page;
}
// The rows as " <id>=<value>" each.
std::string Ids(const std::vector<Row>& rows) {
  std::string out;
  for (const Row& r : rows) out += " " + std::to_string(r.id) + "=" + std::to_string(r.value);
  return out;
}
}  // namespace

uint32_t ZoneLists::Online(bool secondHere) const {
  return (own != 0 ? 1u : 0u) + (secondHere ? 1u : 0u) + listed;
}

std::u16string ZoneLists::ListedName(uint32_t id) const {
  if (id < kFirstListed || id - kFirstListed >= listed) return {};
  const std::string name = "Wanderer" + std::to_string(id - kFirstListed + 1);
  return std::u16string(name.begin(), name.end());
}

void ZoneLists::OnZoneMessage(const peers::ZoneMessage& m, peers::ZonePeer& zone, bool secondHere, const RecordFn& record) {
  char line[112];
  if (m.id == kOwnDataRequest) {
    if (m.data.size() == kOwnDataSize) own = platform::LoadU32LE(m.data.data());
    return;
  }
  if (m.id == kWhoRequest) {
    if (!ZoneSizeIs(m, kListRequestSize, "who request", record)) return;
    std::vector<Row> all;
    if (own != 0) all.push_back({own, levelOf ? levelOf(own) : uint16_t{0}});
    if (secondHere) all.push_back({SecondCharacter::kId, SecondCharacter::kLevel});
    for (uint32_t i = 0; i < listed; ++i) all.push_back({kFirstListed + i, static_cast<uint16_t>(1 + i % 40)});
    const uint16_t first = platform::LoadU16LE(m.data.data());
    const std::vector<Row> page = Page(all, first);
    peers::Bytes p(kWhoSize, 0);
    for (size_t i = 0; i < page.size(); ++i) {
      platform::StoreU16LE(p.data() + 2 * i, page[i].value);
      platform::StoreU32LE(p.data() + 20 + 4 * i, page[i].id);
    }
    p[60] = static_cast<uint8_t>(page.size());
    platform::StoreU16LE(p.data() + 62, first);
    platform::StoreU16LE(p.data() + 64, static_cast<uint16_t>(all.size()));
    zone.SendGameMessage(kWho, p, kClass);
    std::snprintf(line, sizeof line, "zone who request index=%u -> %zu of %zu", unsigned{first}, page.size(), all.size());
    record(line + Ids(page));
    return;
  }
  if (m.id == kFriendRequest) {
    if (!ZoneSizeIs(m, kListRequestSize, "friend list request", record)) return;
    const std::vector<Row> all = {{SecondCharacter::kId, static_cast<uint16_t>(secondHere ? 1 : 0)}};
    const uint16_t first = platform::LoadU16LE(m.data.data());
    const std::vector<Row> page = Page(all, first);
    peers::Bytes p(kFriendSize, 0);
    for (size_t i = 0; i < page.size(); ++i) {
      p[i] = static_cast<uint8_t>(page[i].value);
      platform::StoreU32LE(p.data() + 12 + 4 * i, page[i].id);
    }
    p[52] = static_cast<uint8_t>(page.size());
    platform::StoreU16LE(p.data() + 54, first);
    platform::StoreU16LE(p.data() + 56, static_cast<uint16_t>(all.size()));
    zone.SendGameMessage(kFriendList, p, kClass);
    std::snprintf(line, sizeof line, "zone friend list request index=%u -> %zu of %zu", unsigned{first}, page.size(),
                  all.size());
    record(line + Ids(page));
  }
}

}  // namespace hx::server
