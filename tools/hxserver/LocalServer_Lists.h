// The zone server's who list, friend list and the own character's skill, power and stance lists.
// The who list holds the player characters in the zone: the own character (its level the value of
// its row) and, while it is there, the second character, then the demo players the options list;
// the friend list holds the second character, online while it is in the zone. The ability lists
// hold what the demo character has: no skill, the hot bar's power and the fighting stance, each at
// level 1, with kStartPoints of each list's points to raise them. A page starts at the asked index
// and holds at most kRows; the total counts them all. A raise of a listed entry spends a point on
// it while one is left and is answered with the page that holds the entry, its level and the
// points left (unraised when none was). Only requests of the exact size are answered; every other
// size is recorded as dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/netpeers/ZonePeer.h"

namespace hx::server {

struct ZoneLists {
  static constexpr uint32_t kRows = 10;

  struct Row {
    uint32_t id;
    uint16_t value;  // the level (who, abilities) or the online flag (friends)
  };
  // A skill, power or stance list's answer: the page's ids and levels from `first` of `total`,
  // and the points left to raise them.
  static peers::Bytes AbilityPage(const std::vector<Row>& page, uint16_t first, uint16_t total, uint16_t points);

  // Each list's points at the start (skills, powers, stances) and those left.
  static constexpr uint16_t kStartPoints = 2;
  uint16_t points[3] = {kStartPoints, kStartPoints, kStartPoints};
  // The levels the raises gave, by list and id; the others stand at 1.
  std::vector<Row> raised[3];

  // The demo players the who list names after those in the zone: ids from kFirstListed on, each
  // known by its name (ListedName) and of level 1 to 40.
  static constexpr uint32_t kFirstListed = 0x00E00001;
  uint32_t listed = 0;
  // The name of listed player `id`, "" for any other id.
  std::u16string ListedName(uint32_t id) const;

  uint32_t own = 0;  // the own character, from its data request
  // The level of a character of the account; 0 for an unknown id.
  std::function<uint16_t(uint32_t)> levelOf;

  using RecordFn = std::function<void(const std::string&)>;
  // The players in the zone, the who list's total.
  uint32_t Online(bool secondHere) const;
  // `secondHere`: the second character is in the zone.
  void OnZoneMessage(const peers::ZoneMessage& m, peers::ZonePeer& zone, bool secondHere, const RecordFn& record);
};

}  // namespace hx::server
