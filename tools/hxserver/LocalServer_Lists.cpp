// The zone server's who list, friend list and ability lists.
#include "tools/hxserver/LocalServer_Lists.h"

#include <cstdio>
#include <iterator>
#include <vector>

#include "platform/sys/Sys.h"
#include "tools/hxserver/LocalServer_Second.h"
#include "tools/hxserver/LocalServer_Weapon.h"
#include "tools/hxserver/ZoneRecord.h"

namespace hx::server {

namespace {
// Answers requests for lists of players, friends and abilities one page at a time. OnZoneMessage
// builds the full list anew for each request, cuts the asked page out of it and sends that page
// with its start index and the full total, so the client can ask for the rest. What lasts between
// messages is small: the own id taken from the own-data request, and the points and raised levels
// of each ability list. The who list stays without the own character until that id is known.
constexpr uint16_t kOwnDataRequest = 0xC008, kWhoRequest = 0xC025, kFriendRequest = 0xC023;
constexpr uint16_t kWho = 0xD021, kFriendList = 0xD01F;
constexpr size_t kOwnDataSize = 16, kListRequestSize = 2, kWhoSize = 68, kFriendSize = 60, kAbilitySize = 60;

// The own character's skills, powers and stances: each list's request, raise, answer and record
// name.
struct AbilityList {
  uint16_t request, raise, answer;
  const char* name;
};
// The position in this table is also the index into `points` and `raised` and the `list` argument
// of AbilityRows, so the order skill, power, stance must stay the same in all of them.
constexpr AbilityList kAbilityLists[] = {
    {0xC00B, 0x201E, 0xD014, "skill"}, {0xC00C, 0x201F, 0xD015, "power"}, {0xC00D, 0x201D, 0xD016, "stance"}};
constexpr size_t kRaiseSize = 4;
constexpr int kClass = 7;

// The rows from `first` on that fit a page, and the total.
std::vector<ZoneLists::Row> Page(const std::vector<ZoneLists::Row>& all, uint16_t first) {
  std::vector<ZoneLists::Row> page;
  // `first` is a row index, not a page number: with 13 rows, 10 gives rows 10 to 12. An index past
  // the end gives an empty page, which is still answered with the total.
  for (size_t i = first; i < all.size() && page.size() < ZoneLists::kRows; ++i) page.push_back(all[i]);
  return page;
}
// The rows as " <id>=<value>" each.
std::string Ids(const std::vector<ZoneLists::Row>& rows) {
  std::string out;
  for (const ZoneLists::Row& r : rows) out += " " + std::to_string(r.id) + "=" + std::to_string(r.value);
  return out;
}

// The rows of list `list` (0 skills, 1 powers, 2 stances): the id, and its level as the value,
// raised where `raised` holds the id. The demo character knows no skill, has the power of the hot
// bar and the stances past "no stance" that the next-stance key turns to.
std::vector<ZoneLists::Row> AbilityRows(size_t list, const std::vector<ZoneLists::Row>& raised) {
  std::vector<ZoneLists::Row> rows;
  if (list == 1) rows.push_back({SecondCharacter::kPower, 1});
  if (list == 2)
    for (uint16_t stance = 1; stance < ZoneWeapon::kStanceCount; ++stance) rows.push_back({stance, 1});
  // The rows start at level 1 and take the stored level where a raise left one, so `raised` needs
  // entries only for raised ids.
  for (ZoneLists::Row& row : rows)
    for (const ZoneLists::Row& r : raised)
      if (r.id == row.id) row.value = r.value;
  return rows;
}

}  // namespace

// Counts by the same conditions that add rows to the who list, so the two must change together to
// keep the totals equal.
uint32_t ZoneLists::Online(bool secondHere) const {
  return (own != 0 ? 1u : 0u) + (secondHere ? 1u : 0u) + listed;
}

std::u16string ZoneLists::ListedName(uint32_t id) const {
  // The lower bound is tested first because the unsigned subtraction would wrap for a smaller id.
  // With `listed` at 3, the ids kFirstListed to kFirstListed + 2 give Wanderer1 to Wanderer3, and
  // the next one gives an empty name.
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
    std::vector<ZoneLists::Row> all;
    if (own != 0) all.push_back({own, levelOf ? levelOf(own) : uint16_t{0}});
    if (secondHere) all.push_back({SecondCharacter::kId, SecondCharacter::kLevel});
    // Levels run from 1 to 40 and start over: the player at i = 39 has level 40, the one at i = 40
    // level 1.
    for (uint32_t i = 0; i < listed; ++i) all.push_back({kFirstListed + i, static_cast<uint16_t>(1 + i % 40)});
    const uint16_t first = platform::LoadU16LE(m.data.data());
    const std::vector<ZoneLists::Row> page = Page(all, first);
    peers::Bytes p(kWhoSize, 0);
    // Values and ids lie in separate arrays sized for kRows: ten 16-bit levels fill bytes 0 to 19,
    // ten 32-bit ids bytes 20 to 59, and the row count follows at 60. Raising kRows would make
    // them overlap.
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
    // The one friend stays listed while away; only the online value changes.
    const std::vector<ZoneLists::Row> all = {{SecondCharacter::kId, static_cast<uint16_t>(secondHere ? 1 : 0)}};
    const uint16_t first = platform::LoadU16LE(m.data.data());
    const std::vector<ZoneLists::Row> page = Page(all, first);
    peers::Bytes p(kFriendSize, 0);
    for (size_t i = 0; i < page.size(); ++i) {
      // The online value takes a single byte per row here, not two as in the who list, and the ids
      // start at 12.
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
    return;
  }
  for (size_t l = 0; l < std::size(kAbilityLists); ++l) {
    const AbilityList& list = kAbilityLists[l];
    if (m.id == list.raise) {
      std::snprintf(line, sizeof line, "%s raise", list.name);
      if (!ZoneSizeIs(m, kRaiseSize, line, record)) return;
      const uint32_t id = platform::LoadU32LE(m.data.data());
      std::vector<ZoneLists::Row> all = AbilityRows(l, raised[l]);
      size_t index = 0;
      while (index < all.size() && all[index].id != id) ++index;
      if (index == all.size()) {
        std::snprintf(line, sizeof line, "zone %s raise id=%u unknown", list.name, id);
        record(line);
        return;
      }
      // Without a point left the raise changes nothing but is still answered, so the client sees
      // the level that stands. From the start, two raises of one entry give levels 2 and 3, and a
      // third answers 3 with 0 points.
      if (points[l] > 0) {
        --points[l];
        ++all[index].value;
        // The old entry goes before the new one is added, which keeps one entry per id.
        std::erase_if(raised[l], [id](const ZoneLists::Row& r) { return r.id == id; });
        raised[l].push_back(all[index]);
      }
      // Rounds down to the start of the page that holds the entry: index 13 gives 10, index 7
      // gives 0.
      const uint16_t first = static_cast<uint16_t>(index - index % kRows);
      zone.SendGameMessage(list.answer, AbilityPage(Page(all, first), first, static_cast<uint16_t>(all.size()), points[l]),
                           kClass);
      std::snprintf(line, sizeof line, "zone %s raise id=%u -> level %u, %u points left", list.name, id,
                    unsigned{all[index].value}, unsigned{points[l]});
      record(line);
      return;
    }
    // An id that matches neither the raise nor the request tries the next list; after the last one
    // the message is left without answer or record.
    if (m.id != list.request) continue;
    std::snprintf(line, sizeof line, "%s list request", list.name);
    if (!ZoneSizeIs(m, kListRequestSize, line, record)) return;
    const std::vector<ZoneLists::Row> all = AbilityRows(l, raised[l]);
    const uint16_t first = platform::LoadU16LE(m.data.data());
    const std::vector<ZoneLists::Row> page = Page(all, first);
    zone.SendGameMessage(list.answer, AbilityPage(page, first, static_cast<uint16_t>(all.size()), points[l]), kClass);
    std::snprintf(line, sizeof line, "zone %s list request index=%u -> %zu of %zu", list.name, unsigned{first},
                  page.size(), all.size());
    record(line + Ids(page));
    return;
  }
}

peers::Bytes ZoneLists::AbilityPage(const std::vector<Row>& page, uint16_t first, uint16_t total, uint16_t points) {
  peers::Bytes p(kAbilitySize, 0);
  platform::StoreU16LE(p.data(), total);
  platform::StoreU16LE(p.data() + 2, first);
  platform::StoreU16LE(p.data() + 4, points);
  // Ten ids fill bytes 8 to 47 and the one-byte levels start at 48, so a row past kRows would
  // write its id over the levels.
  for (size_t i = 0; i < page.size() && i < kRows; ++i) {
    platform::StoreU32LE(p.data() + 8 + 4 * i, page[i].id);
    p[48 + i] = static_cast<uint8_t>(page[i].value);
  }
  return p;
}

}  // namespace hx::server
