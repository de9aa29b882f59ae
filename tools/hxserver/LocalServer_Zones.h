// The zones the local zone server plays, read from a text table: each zone's scene, where a
// character enters it, its gates to other zones and the non-player characters and monsters that
// live in it. A zone line starts a zone; the lines after it belong to it:
//   zone <scene id> entry <x> <z> [facing <byte>]
//   gate <scene id> <x> <z> <radius> [arrive <x> <z> [facing <byte>]]
//        (a player inside the circle is taken to that zone, at the arrival when one is given,
//        else at the zone's entry; arrivals and entries lie kGateMargin clear of their zone's gates)
//   npc <key> type <n> name <text id> at <x> <z> [facing <byte>] [rate <n>] [stance <n>]
//       [walk <ms> <x> <z>...] [act <action> <ms>] [fight <key> <action> <ms> <damage>]
//       [foe <hit points> <damage> <action>] [radius <n>]
//   own radius <n>
// "walk" sends the character round its points (back to "at" after the last), one point every
// <ms>; "act" plays an action every <ms>; "fight" strikes the named character of the same zone
// with the action every <ms> for the damage; "foe" lets the player fight it: it has that many hit
// points and strikes back with the action for the damage. "radius" is the character's collision
// radius on the ground, "own radius" the player's: a foe fights the player from their sum apart.
// '#' starts a comment.
//
// On the own-data request the zone's characters appear (a movement each); the client's request
// for an unknown entity is answered with the character's model data. When the own character
// reaches a gate the zone sends the zone information that starts the client's zone transfer;
// the world server's answer to the client's zone change names the new zone's scene and the place
// the character arrives at: the gate's arrival, or the zone's entry at the start and for a gate
// without one.
//
// The player's fight with a foe (LocalServer_Fight.cpp): the attack request naming a living foe
// starts a fight, the foe with all its hit points (whatever a scripted fight left it, and sent as
// its target data so that the client shows it whole), and an
// exchange of blows within kReach of the own character: a foe farther off waits until a position
// update after the attack tells that the own character stands still, at speed 0 where the update
// before found it (the client may be walking it up to the foe meanwhile), then dashes to the
// melee distance (its and the player's collision radii apart) in front of it, the way it faces
// (and again whenever the own character stepped out of reach, or onto the foe, and stopped), and
// the blows begin once it is there; in reach, one round
// at once and one every kRoundMs: the own character
// strikes for kOwnBlow, then the foe strikes back for its damage (the own hit points stop at 1:
// the demo zone lets no one die). The power of the hot bar strikes a critical blow for
// kPowerBlow at the current target (starting a fight when there is none) and starts the power's
// cooldown. A foe
// without hit points falls, the fight ends, the own character's hit points are whole again and
// the foe's loot opens (a healing draught and kLootGold gold); take-all moves it into the pack
// and a system line tells what it brought,
// using the fallen foe opens its loot again. After kRespawnMs the foe stands up with all its hit
// points, so that the next player can fight it; a loot not taken by then empties its row, which
// closes the client's loot window. Each state change of a foe carries a number that grows
// with every change the zone sends, the client applying no change older than the last it took.
// A scripted fight pauses while one of its two
// fighters is dead or fights the player. The target-data request is answered with a character's
// health.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/hxserver/ZoneRecord.h"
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
  int32_t hitPoints = 0;  // as a foe of the player; 0: not one
  int32_t blow = 0;       // its damage to the player
  uint16_t blowAction = 0;
  float radius = 0;       // its collision radius on the ground
};

struct ZonePlace {
  float at[2] = {};  // x, z
  uint8_t facing = 0;
};

struct ZoneGate {
  uint32_t to = 0;
  float x = 0, z = 0, radius = 0;
  bool arrives = false;  // it names where the character arrives in the other zone
  ZonePlace arrival;
};

struct ZoneDesc {
  uint32_t scene = 0;
  float entry[2] = {};
  uint8_t facing = 0;
  bool indoors = false;  // no weather falls here: the zone sends clear weather and no turns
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
  // The player's collision radius on the ground.
  float OwnRadius() const { return m_OwnRadius; }
  // An arrival or entry this far outside a gate's circle is clear of it.
  static constexpr float kGateMargin = 200.0f;

 private:
  static bool ClearOfGates(const ZoneDesc& zone, const float at[2]);
  std::vector<ZoneDesc> m_Zones;
  float m_OwnRadius = 0.0f;
};

// The zone thread's play of the zone map for the one client.
class CZoneLife {
 public:
  using RecordFn = std::function<void(const std::string&)>;
  static constexpr uint32_t kRoundMs = 1500;
  static constexpr int32_t kOwnBlow = 20, kPowerBlow = 50;
  static constexpr uint32_t kPowerCooldownSeconds = 15;
  static constexpr uint32_t kRespawnMs = 30000;  // how long a fallen foe lies, unless told otherwise
  static constexpr float kReach = 150.0f;  // units on the ground
  // A foe coming up dashes at this many units a second; the round after its dash waits this much
  // longer than the dash, so that the client has it standing there before the blows.
  static constexpr float kComeSpeed = 300.0f;
  static constexpr uint32_t kSettleMs = 300;
  static constexpr uint32_t kLootItem = 4, kLootGold = 30;  // a healing draught
  static constexpr uint8_t kLootSlot = 175;  // the loot's first row
  // `respawnMs`: how long a fallen foe lies before it stands up again.
  explicit CZoneLife(const CZoneMap& map, uint32_t respawnMs = kRespawnMs);

  // Brings the current zone's characters on the own-data request, answers the unknown-entity
  // request for one of them (true: the request was theirs), and sends the zone information when
  // a position update lies inside a gate.
  bool OnZoneMessage(const peers::ZoneMessage& m, peers::ZonePeer& zone, uint32_t now, const RecordFn& record);
  // Walks, acts and fights; takes the client's transfer request to a known zone.
  void Tick(peers::ZonePeer& zone, uint32_t now, const RecordFn& record);
  // When set, gets each message the player's fight sends (id, payload).
  std::function<void(uint16_t id, const peers::Bytes& data)> onFightMessage;
  // Puts one of the loot's item into the pack: the pack slot it went to and the count that slot
  // now holds, or none when the pack has no room (the loot then stays).
  std::function<std::optional<std::pair<uint8_t, uint8_t>>(uint32_t item)> onLoot;
  // A healing draught drunk: the own hit points rise by kDraughtHeal up to the most; the hit
  // points regained, none at full health (nothing is drunk then).
  std::optional<int32_t> Drink(peers::ZonePeer& zone);
  static constexpr int32_t kDraughtHeal = 30;
  // The zone the character is in (its scene id) and the one the world server enters it into
  // next; read by the world server's thread.
  uint32_t Scene() const { return m_Scene.load(); }
  const ZoneDesc* Current() const { return m_Map.Find(m_Scene.load()); }
  // Where the character enters the current zone: the arrival of the gate it came through, else
  // the zone's entry. Read by the world server's thread.
  ZonePlace Arrival() const;
  // Where an entry into the world puts the character: where it last stood in the current zone
  // (its position updates since it arrived there), else its arrival. Read by the world server's
  // thread.
  ZonePlace EntryPlace() const;

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);
  struct State {
    uint32_t point = 0;  // 0 "at", then the route's points
    uint32_t lastWalk = 0, lastAct = 0, lastFight = 0, lastPlaced = 0;
    int32_t hitPoints = 0;  // set to the most it has when the zone's characters appear
    bool dead = false;
    uint32_t diedAt = 0;
    bool came = false;  // it came to the own character and stands at `place`, off its points
    float place[2] = {};
  };
  void Appear(peers::ZonePeer& zone, uint32_t now, const RecordFn& record);
  // A crowd member's model data (0xD00E).
  static void SendNpcInfo(peers::ZonePeer& zone, const CrowdMember& c);
  const CrowdMember* Member(uint32_t id) const;
  // The gate of a (zone index << 16 | gate index + 1) code; null for 0 or one out of the map.
  const ZoneGate* GateOf(uint32_t code) const;
  // The place of a character's point: 0 "at", then its route's.
  static const float* PointOf(const CrowdMember& c, uint32_t point);
  // Where character i stands now: where it came to, else its point.
  const float* PlaceOf(size_t i) const;
  static int32_t MostHitPoints(const CrowdMember& c) { return c.hitPoints > 0 ? c.hitPoints : 100; }
  uint8_t HealthPercent(size_t i) const;
  // Dead or fighting the player: it stands and its scripted fight pauses.
  bool Busy(size_t i) const { return i < m_States.size() && (m_States[i].dead || m_Engaged == i); }
  // The fight (LocalServer_Fight.cpp).
  bool OnFightMessage(const peers::ZoneMessage& m, peers::ZonePeer& zone, uint32_t now, const RecordFn& record);
  void TickFight(peers::ZonePeer& zone, uint32_t now, const RecordFn& record);
  size_t LivingFoe(uint32_t id) const;
  void Engage(size_t i, peers::ZonePeer& zone, uint32_t now, const RecordFn& record);
  // The own character's blow, then the foe's.
  void Round(size_t i, peers::ZonePeer& zone, uint32_t now, const RecordFn& record);
  void Disengage(const char* why, const RecordFn& record);
  void OwnStrikes(size_t i, int32_t amount, uint8_t kind, peers::ZonePeer& zone, uint32_t now, const RecordFn& record);
  void FoeStrikes(size_t i, peers::ZonePeer& zone, const RecordFn& record);
  // A foe out of reach of the own character, or closer than the melee distance, dashes to the
  // melee distance in front of it once the own character stands still; false when it was in
  // reach (a blow may fall).
  bool ComeInReach(size_t i, peers::ZonePeer& zone, uint32_t now, const RecordFn& record);
  void SendFoeState(size_t i, uint8_t state, peers::ZonePeer& zone);
  // The foe's and the player's collision radii together.
  float MeleeDistance(size_t i) const { return Current()->crowd[i].radius + m_Map.OwnRadius(); }
  // Foe i stands closer to the own character than the melee distance.
  bool TooClose(size_t i) const;
  // The foe's health as the answer to a target-data request carries it.
  void SendTargetData(size_t i, peers::ZonePeer& zone);
  void SendLoot(size_t i, peers::ZonePeer& zone);
  void SendSetItem(peers::ZonePeer& zone, uint32_t item, uint32_t count, uint8_t slot);
  void SendOwnHitPoints(peers::ZonePeer& zone);
  // A yellow system line of string-table text `text`.
  void SendSystemLine(peers::ZonePeer& zone, uint16_t text);
  void Send(peers::ZonePeer& zone, uint16_t id, const peers::Bytes& data);

  const CZoneMap& m_Map;
  const uint32_t m_RespawnMs;
  std::atomic<uint32_t> m_Scene;
  std::vector<State> m_States;  // the current zone's characters
  bool m_Present = false;       // the current zone's characters have appeared
  bool m_Leaving = false;       // the zone information went out; waiting for the transfer
  // The gate last reached and the one the current zone was entered through, each as
  // (zone index << 16 | gate index + 1); 0 none.
  uint32_t m_GateReached = 0;
  std::atomic<uint32_t> m_CameThrough{0};
  uint32_t m_LeftAt = 0;
  int m_Transfers = 0;          // transfer requests taken
  // The player's side of the fight.
  uint32_t m_OwnId = 0;         // from the own-data request
  // From the position updates, written under m_OwnLock (the world server's thread reads them).
  float m_OwnAt[2] = {};        // (x, z)
  uint8_t m_OwnHeading = 0;     // 2 degrees a unit, 0 facing +z, 45 facing -x
  bool m_OwnStoodHere = false;  // an update came since the character arrived in the current zone
  mutable std::mutex m_OwnLock;
  bool m_OwnMoving = false;     // the last position update's speed was not 0, or it moved since the one before
  bool m_OwnHeard = false;      // a position update came since the fight began
  uint32_t m_Target = 0;        // from the target requests
  size_t m_Engaged = kNone;     // the foe the player fights
  uint32_t m_NextRound = 0;     // the fight's next round is due then
  int32_t m_OwnHitPoints = kOwnHitPoints;
  uint32_t m_PowerReadyAt = 0;  // the power's cooldown ends then
  bool m_PowerUsed = false;
  size_t m_Loot = kNone;        // the fallen foe whose loot is still there
  uint32_t m_StateNumber = 0;   // the number the last foe state change carried
  uint32_t m_Gold = 0;          // the pack's gold the loot brought
};

}  // namespace hx::server
