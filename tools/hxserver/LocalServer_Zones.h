// The zones the local zone server plays, read from a text table: each zone's scene, where a
// character enters it, its gates to other zones and the non-player characters and monsters that
// live in it. A zone line starts a zone; the lines after it belong to it:
//   zone <scene id> entry <x> <z> [facing <byte>]
//   gate <scene id> <x> <z> <radius>      (a player inside the circle is taken to that zone)
//   npc <key> type <n> name <text id> at <x> <z> [facing <byte>] [rate <n>] [stance <n>]
//       [walk <ms> <x> <z>...] [act <action> <ms>] [fight <key> <action> <ms> <damage>]
// "walk" sends the character round its points (back to "at" after the last), one point every
// <ms>; "act" plays an action every <ms>; "fight" strikes the named character of the same zone
// with the action every <ms> for the damage. '#' starts a comment.
//
// On the own-data request the zone's characters appear (a movement each); the client's request
// for an unknown entity is answered with the character's model data. When the own character
// reaches a gate the zone sends the zone information that starts the client's zone transfer;
// the world server's answer to the client's zone change names the new zone's scene and entry.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/netpeers/ZonePeer.h"

namespace hx::server {

struct CrowdMember {
  std::string key;
  uint32_t id = 0;
  uint32_t type = 0;      // the NPC type (model)
  uint32_t nameText = 0;  // the name's text id
  float at[2] = {};       // where it stands (x, z)
  uint8_t facing = 0;
  uint8_t moveRate = 46;  // five times this is its running speed
  uint32_t stance = 0;
  uint32_t walkMs = 0;    // 0: it stands
  std::vector<std::array<float, 2>> route;  // the points after "at"
  uint16_t action = 0;
  uint32_t actMs = 0;     // 0: it does not act
  std::string foe;        // the key of the one it fights; "" none
  uint16_t strike = 0;
  uint32_t fightMs = 0;
  int32_t damage = 0;
};

struct ZoneGate {
  uint32_t to = 0;
  float x = 0, z = 0, radius = 0;
};

struct ZoneDesc {
  uint32_t scene = 0;
  float entry[2] = {};
  uint8_t facing = 0;
  std::vector<ZoneGate> gates;
  std::vector<CrowdMember> crowd;
};

class CZoneMap {
 public:
  static constexpr uint32_t kFirstId = 0x10000100u;  // the characters' ids, in the table's order

  // False with "<name>:<line>: <reason>" in `error` on a malformed line.
  bool Parse(const std::string& text, const std::string& name, std::string* error);
  bool Load(const std::string& path, std::string* error);
  const std::vector<ZoneDesc>& Zones() const { return m_Zones; }
  const ZoneDesc* Find(uint32_t scene) const;

 private:
  std::vector<ZoneDesc> m_Zones;
};

// The zone thread's play of the zone map for the one client.
class CZoneLife {
 public:
  using RecordFn = std::function<void(const std::string&)>;
  explicit CZoneLife(const CZoneMap& map);

  // Brings the current zone's characters on the own-data request, answers the unknown-entity
  // request for one of them (true: the request was theirs), and sends the zone information when
  // a position update lies inside a gate.
  bool OnZoneMessage(const peers::ZoneMessage& m, peers::ZonePeer& zone, uint32_t now, const RecordFn& record);
  // Walks, acts and fights; takes the client's transfer request to a known zone.
  void Tick(peers::ZonePeer& zone, uint32_t now, const RecordFn& record);
  // The zone the character is in (its scene id) and the one the world server enters it into
  // next; read by the world server's thread.
  uint32_t Scene() const { return m_Scene.load(); }
  const ZoneDesc* Current() const { return m_Map.Find(m_Scene.load()); }

 private:
  struct State {
    uint32_t point = 0;  // 0 "at", then the route's points
    uint32_t lastWalk = 0, lastAct = 0, lastFight = 0, lastPlaced = 0;
    uint8_t health = 100;
  };
  void Appear(peers::ZonePeer& zone, uint32_t now, const RecordFn& record);
  const CrowdMember* Member(uint32_t id) const;

  const CZoneMap& m_Map;
  std::atomic<uint32_t> m_Scene;
  std::vector<State> m_States;  // the current zone's characters
  bool m_Present = false;       // the current zone's characters have appeared
  bool m_Leaving = false;       // the zone information went out; waiting for the transfer
  uint32_t m_LeftAt = 0;
  int m_Transfers = 0;          // transfer requests taken
};

}  // namespace hx::server
