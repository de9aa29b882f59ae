// The zones of the local zone server: their table, their characters and their gates.
#include "tools/hxserver/LocalServer_Zones.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "net/NetProtocol.h"
#include "platform/sys/Sys.h"
#include "tools/hxserver/Scene.h"
#include "tools/hxserver/ZoneRecord.h"

namespace hx::server {

namespace {

// Sizes for incoming messages are matched exactly, so a message with the right id and another
// length is passed over. Sizes for outgoing ones give zero-filled buffers, and bytes the writers
// do not reach go out as 0: the animate fields fill 14 of 16 bytes, the feedback fields 13 of 16.
constexpr uint16_t kOwnDataRequest = 0xC008, kUnknownRequest = 0xC005, kPositionUpdate = 0xC003;
constexpr uint16_t kAnimate = 0x4003, kNpcInfo = 0xD00E, kCombatFeedback = 0x5002;
constexpr size_t kOwnDataSize = 16, kUnknownSize = 8, kPositionSize = 24;
constexpr size_t kAnimateSize = 16, kNpcInfoSize = 36, kFeedbackSize = 16, kZoneInfoSize = 264;
constexpr uint8_t kSpeedRun = 1, kSpeedStop = 240;
constexpr int kClass = 7;
constexpr uint32_t kTransferWaitMs = 10000;  // the zone information goes out again after this
constexpr float kMostCoordinate = 1.0e6f;

// The whole word must be a number: strtof stops at the first character it cannot use, so "12x"
// leaves `end` at the "x" and is refused. Infinities, NaN and magnitudes above one million fail
// too, and `out` is then left as it was.
bool Coordinate(const std::string& w, float* out) {
  char* end = nullptr;
  const float v = std::strtof(w.c_str(), &end);
  if (w.empty() || *end != '\0' || !std::isfinite(v) || std::fabs(v) > kMostCoordinate) return false;
  *out = v;
  return true;
}

// The words of a line, taken one after another with their checks.
class LineReader {
 public:
  // Both arguments are kept by reference or pointer, so the words and the reason string must
  // outlive the reader.
  LineReader(const std::vector<std::string>& words, std::string* why) : m_Words(words), m_Why(why) {}
  bool More() const { return m_At < m_Words.size(); }
  const std::string& Peek() const { return m_Words[m_At]; }
  bool NextIs(const char* word) const { return More() && Peek() == word; }
  bool Word(std::string* out) {
    if (!More()) return Fail("a word is missing at the end");
    *out = m_Words[m_At++];
    return true;
  }
  bool Expect(const char* word) {
    if (!More() || Peek() != word) return Fail(std::string("\"") + word + "\" expected");
    ++m_At;
    return true;
  }
  // The position moves on only after a good number, so a failure names the offending word and
  // leaves it unread.
  bool Whole(uint64_t max, uint32_t* out) {
    if (!More() || !TableNumber(Peek(), max, out)) return Fail("a number up to " + std::to_string(max) + " expected");
    ++m_At;
    return true;
  }
  bool Place(float* x, float* z) {
    // Both coordinates are checked before the position moves, so a half-good pair consumes neither
    // word, though `x` may already have been written.
    if (m_At + 1 >= m_Words.size() || !Coordinate(m_Words[m_At], x) || !Coordinate(m_Words[m_At + 1], z))
      return Fail("a place \"<x> <z>\" expected");
    m_At += 2;
    return true;
  }
  // Looks ahead without consuming. It ends a walk's list of points: in "walk 500 10 20 30 act" the
  // pair 10 20 is a point, while 30 followed by "act" is not, so 30 is next read as an option and
  // refused.
  bool NextIsPlace() const {
    float x = 0, z = 0;
    return m_At + 1 < m_Words.size() && Coordinate(m_Words[m_At], &x) && Coordinate(m_Words[m_At + 1], &z);
  }
  // Returns false so that callers can write "return r.Fail(...)". A later call replaces the reason
  // of an earlier one, which is how a general failure from Whole becomes an option's own wording.
  bool Fail(const std::string& why) {
    *m_Why = why + (More() ? " (at \"" + Peek() + "\")" : "");
    return false;
  }

 private:
  const std::vector<std::string>& m_Words;
  std::string* m_Why;
  size_t m_At = 0;
};

// "facing <byte>" when it comes next; false on a bad byte.
bool OptionalFacing(LineReader& r, uint8_t* facing) {
  if (!r.NextIs("facing")) return true;
  r.Expect("facing");
  uint32_t v = 0;
  // A unit is 2 degrees, so 0 to 179 covers the full turn: 179 is 358 degrees.
  if (!r.Whole(179, &v)) return false;
  *facing = static_cast<uint8_t>(v);
  return true;
}

// The part from "npc" to the place has a fixed order; the options after it may come in any order.
// Repeating an option overwrites its earlier values, except that a second "walk" adds its points
// to the route already read.
bool ParseMember(LineReader& r, CrowdMember* c) {
  uint32_t v = 0;
  if (!r.Expect("npc") || !r.Word(&c->key) || !r.Expect("type") || !r.Whole(0xFFFF, &c->type) || !r.Expect("name") ||
      !r.Whole(0xFFFFFFFF, &c->nameText) || !r.Expect("at") || !r.Place(&c->at[0], &c->at[1]))
    return false;
  while (r.More()) {
    std::string option;
    r.Word(&option);
    if (option == "facing") {
      if (!r.Whole(179, &v)) return false;
      c->facing = static_cast<uint8_t>(v);
    } else if (option == "radius") {
      if (!r.Whole(10000, &v)) return r.Fail("a radius of 0 to 10000 expected");
      c->radius = static_cast<float>(v);
    } else if (option == "rate") {
      if (!r.Whole(0xFF, &v)) return false;
      c->moveRate = static_cast<uint8_t>(v);
    } else if (option == "stance") {
      if (!r.Whole(0xFFFF, &c->stance)) return false;
    } else if (option == "walk") {
      // Zero is refused because a step time of 0 stands for "does not walk" in Tick.
      if (!r.Whole(600000, &c->walkMs) || c->walkMs == 0) return r.Fail("a walk needs a step time of 1 to 600000 ms");
      while (r.NextIsPlace()) {
        std::array<float, 2> p{};
        r.Place(&p[0], &p[1]);
        c->route.push_back(p);
      }
      // With this check a walking character has at least two points to go between, its "at" and
      // one of the route.
      if (c->route.empty()) return r.Fail("a walk needs at least one point");
    } else if (option == "act") {
      if (!r.Whole(0xFFFF, &v) || !r.Whole(600000, &c->actMs) || c->actMs == 0)
        return r.Fail("\"act <action> <ms>\" expected");
      c->action = static_cast<uint16_t>(v);
    } else if (option == "fight") {
      // This fills the scripted fight against another character, whose key goes into `foe`. The
      // option named "foe" below is separate: it sets the hit points and blow used when the player
      // fights this one.
      if (!r.Word(&c->foe) || !r.Whole(0xFFFF, &v) || !r.Whole(600000, &c->fightMs) || c->fightMs == 0)
        return r.Fail("\"fight <key> <action> <ms> <damage>\" expected");
      c->strike = static_cast<uint16_t>(v);
      uint32_t damage = 0;
      if (!r.Whole(100, &damage)) return false;
      c->damage = static_cast<int32_t>(damage);
    } else if (option == "foe") {
      uint32_t hitPoints = 0, blow = 0;
      // Hit points of 0 mean "not a foe of the player", so the table may not give them.
      if (!r.Whole(10000, &hitPoints) || hitPoints == 0) return r.Fail("a foe needs 1 to 10000 hit points");
      if (!r.Whole(100, &blow) || !r.Whole(0xFFFF, &v)) return r.Fail("\"foe <hit points> <damage> <action>\" expected");
      c->hitPoints = static_cast<int32_t>(hitPoints);
      c->blow = static_cast<int32_t>(blow);
      c->blowAction = static_cast<uint16_t>(v);
    } else {
      return r.Fail("unknown option \"" + option + "\"");
    }
  }
  return true;
}

}  // namespace

// Works in two passes: each line is read into the table first, then references between zones and
// characters are checked, since a gate or a fight may name something listed further down. A
// failure leaves the entries read so far in the map, so the result is usable only when this
// returns true.
bool CZoneMap::Parse(const std::string& text, const std::string& name, std::string* error) {
  m_Zones.clear();
  m_OwnRadius = 0.0f;
  uint32_t nextId = kFirstId;
  const bool ok = ForEachTableLine(text, name, error, [&](const std::vector<std::string>& words, std::string* why) {
    LineReader r(words, why);
    uint32_t v = 0;
    // Handled before the check for a first zone, so the player's radius may stand anywhere in the
    // table.
    if (words[0] == "own") {
      if (!r.Expect("own") || !r.Expect("radius") || !r.Whole(10000, &v)) return r.Fail("\"own radius <n>\" expected");
      if (r.More()) return r.Fail("nothing may follow");
      m_OwnRadius = static_cast<float>(v);
      return true;
    }
    if (words[0] == "zone") {
      ZoneDesc z;
      if (!r.Expect("zone") || !r.Whole(0xFFFF, &z.scene) || !r.Expect("entry") || !r.Place(&z.entry[0], &z.entry[1]))
        return false;
      if (!OptionalFacing(r, &z.facing)) return false;
      if (r.NextIs("indoors")) {
        r.Expect("indoors");
        z.indoors = true;
      }
      if (r.More()) return r.Fail("nothing may follow");
      // Scene 0 is kept out because it is the value CZoneLife holds when the map has no zones;
      // duplicates are kept out because Find returns the first match.
      if (z.scene == 0 || Find(z.scene)) return r.Fail("the scene id must be new and not 0");
      m_Zones.push_back(z);
      return true;
    }
    if (m_Zones.empty()) return r.Fail("a zone line must come first");
    // The reference stays valid for this line only: a later zone line may reallocate the vector.
    ZoneDesc& zone = m_Zones.back();
    if (words[0] == "gate") {
      ZoneGate g;
      if (!r.Expect("gate") || !r.Whole(0xFFFF, &g.to) || !r.Place(&g.x, &g.z)) return false;
      if (!r.Whole(100000, &v) || v == 0) return r.Fail("a radius of 1 to 100000 expected");
      g.radius = static_cast<float>(v);
      if (r.NextIs("arrive")) {
        r.Expect("arrive");
        if (!r.Place(&g.arrival.at[0], &g.arrival.at[1])) return false;
        g.arrives = true;
        if (!OptionalFacing(r, &g.arrival.facing)) return false;
      }
      if (r.More()) return r.Fail("nothing may follow");
      zone.gates.push_back(g);
      return true;
    }
    if (words[0] == "npc") {
      CrowdMember c;
      if (!ParseMember(r, &c)) return false;
      // Keys are compared across all zones read so far, not just the current one, so a key names
      // one character in the whole table.
      for (const ZoneDesc& z : m_Zones)
        for (const CrowdMember& o : z.crowd)
          if (o.key == c.key) return r.Fail("the key \"" + c.key + "\" is taken");
      // The id is taken only once the line is accepted, so ids run without gaps in table order
      // across zones: 0x10000100, 0x10000101 and so on.
      c.id = nextId++;
      zone.crowd.push_back(c);
      return true;
    }
    return r.Fail("\"own\", \"zone\", \"gate\" or \"npc\" expected");
  });
  if (!ok) return false;
  // Gates lead to listed zones; a foe lives in the same zone.
  for (const ZoneDesc& z : m_Zones) {
    for (const ZoneGate& g : z.gates) {
      const ZoneDesc* to = Find(g.to);
      // The comma expression stores the message and then yields false as the return value; the
      // returns below use the same form.
      if (!to) return *error = name + ": a gate of zone " + std::to_string(z.scene) + " leads to the unknown zone " + std::to_string(g.to), false;
      // An arrival inside a gate, or just before one, would send the character on at once.
      if (g.arrives && !ClearOfGates(*to, g.arrival.at))
        return *error = name + ": a gate of zone " + std::to_string(z.scene) + " arrives within " +
                        std::to_string(static_cast<int>(kGateMargin)) + " units of a gate of zone " + std::to_string(g.to),
               false;
    }
    if (!ClearOfGates(z, z.entry))
      return *error = name + ": the entry of zone " + std::to_string(z.scene) + " lies within " +
                      std::to_string(static_cast<int>(kGateMargin)) + " units of one of its gates",
             false;
    for (const CrowdMember& c : z.crowd) {
      bool found = c.foe.empty();
      // The address comparison keeps a character from naming itself as its opponent.
      for (const CrowdMember& o : z.crowd) found = found || (o.key == c.foe && &o != &c);
      if (!found) return *error = name + ": \"" + c.key + "\" fights \"" + c.foe + "\", who is not in its zone", false;
    }
  }
  if (m_Zones.empty()) return *error = name + ": no zone", false;
  return true;
}

// The limit is measured from the gate's centre: a gate of radius 300 needs a distance of at least
// 300 + 200 = 500. Exactly 500 counts as clear.
bool CZoneMap::ClearOfGates(const ZoneDesc& zone, const float at[2]) {
  for (const ZoneGate& o : zone.gates)
    if (std::hypot(at[0] - o.x, at[1] - o.z) < o.radius + kGateMargin) return false;
  return true;
}

bool CZoneMap::Load(const std::string& path, std::string* error) {
  std::string text;
  return ReadTableFile(path, &text, error) && Parse(text, path, error);
}

// The pointer leads into the map's own vector, so it holds only until the map is parsed again.
// OnZoneMessage also relies on this to work out a zone's index.
const ZoneDesc* CZoneMap::Find(uint32_t scene) const {
  for (const ZoneDesc& z : m_Zones)
    if (z.scene == scene) return &z;
  return nullptr;
}

// Play starts in the first zone of the table. The map is held by reference and must outlive this
// object.
CZoneLife::CZoneLife(const CZoneMap& map, uint32_t respawnMs)
    : m_Map(map), m_RespawnMs(respawnMs), m_Scene(map.Zones().empty() ? 0 : map.Zones().front().scene) {}

const CrowdMember* CZoneLife::Member(uint32_t id) const {
  if (const ZoneDesc* z = Current())
    for (const CrowdMember& c : z->crowd)
      if (c.id == id) return &c;
  return nullptr;
}

// The gate part counts from 1 so that code 0 can mean none. For example 0x00010002 is the second
// gate of the second zone.
const ZoneGate* CZoneLife::GateOf(uint32_t code) const {
  const size_t zone = code >> 16, gate = code & 0xFFFFu;
  if (gate == 0 || zone >= m_Map.Zones().size() || gate > m_Map.Zones()[zone].gates.size()) return nullptr;
  return &m_Map.Zones()[zone].gates[gate - 1];
}

ZonePlace CZoneLife::Arrival() const {
  // The scene is read before the gate, the reverse of the order in which Tick stores them, so a
  // reader that sees the new scene also sees its gate. If the gate does not lead to the scene
  // read, the zone's entry is used.
  const uint32_t scene = m_Scene.load(), through = m_CameThrough.load();
  const ZoneGate* g = GateOf(through);
  if (g && g->arrives && g->to == scene) return g->arrival;
  ZonePlace entry;
  if (const ZoneDesc* z = m_Map.Find(scene)) entry = {{z->entry[0], z->entry[1]}, z->facing};
  return entry;
}

ZonePlace CZoneLife::EntryPlace() const {
  {
    // The lock covers the position, heading and flag together, so the caller gets one consistent
    // place. It is released before Arrival, which reads only atomics and the map.
    std::lock_guard<std::mutex> lock(m_OwnLock);
    if (m_OwnStoodHere) return ZonePlace{{m_OwnAt[0], m_OwnAt[1]}, m_OwnHeading};
  }
  return Arrival();
}

// The point must be at most the route's size; point 1 is route[0].
const float* CZoneLife::PointOf(const CrowdMember& c, uint32_t point) { return point == 0 ? c.at : c.route[point - 1].data(); }

void CZoneLife::SendNpcInfo(peers::ZonePeer& zone, const CrowdMember& c) {
  peers::Bytes p(kNpcInfoSize, 0);
  platform::ByteWriter w(p.data(), p.size());
  w.U32(c.id);
  w.U32(c.type);
  w.U32(0);  // flags
  w.U32(c.stance);
  w.U32(0);
  w.U32(0);  // label
  w.U32(c.nameText);
  w.U16(0);  // flag type
  w.U8(c.moveRate);
  w.U8(0);   // pose: standing
  w.U8(static_cast<uint8_t>(c.moveRate / 2));
  zone.SendGameMessage(kNpcInfo, p, kClass);
}

// Resets every character to its first point with full hit points. All timers start at `now`, so
// the first step, action or strike comes one full interval later rather than at once. The states
// share the crowd's indices, which the rest of the class depends on.
void CZoneLife::Appear(peers::ZonePeer& zone, uint32_t now, const RecordFn& record) {
  const ZoneDesc* z = Current();
  if (z == nullptr) return;
  m_Present = true;
  m_States.assign(z->crowd.size(), State{});
  for (size_t i = 0; i < m_States.size(); ++i) {
    State& s = m_States[i];
    s.lastWalk = s.lastAct = s.lastFight = s.lastPlaced = now;
    s.hitPoints = MostHitPoints(z->crowd[i]);
  }
  // Each one placed, then its model data at once: the client asks for an entity it does not know
  // and would show the crowd only a round trip later.
  for (const CrowdMember& c : z->crowd) {
    SendCharacterMovement(zone, c.id, now, c.at, c.facing, kSpeedStop, kClass);
    SendNpcInfo(zone, c);
  }
  char line[96];
  std::snprintf(line, sizeof line, "zone scene=%u crowd of %zu appears", z->scene, z->crowd.size());
  record(line);
}

// Rounds down, so 50 of 60 hit points give 83. Negative hit points count as 0, and an index
// without a state or character gives 0.
uint8_t CZoneLife::HealthPercent(size_t i) const {
  const ZoneDesc* z = Current();
  if (z == nullptr || i >= m_States.size() || i >= z->crowd.size()) return 0;
  return static_cast<uint8_t>(std::max(0, m_States[i].hitPoints) * 100 / MostHitPoints(z->crowd[i]));
}

bool CZoneLife::OnZoneMessage(const peers::ZoneMessage& m, peers::ZonePeer& zone, uint32_t now, const RecordFn& record) {
  char line[160];
  // The fight looks at each message first; one it claims goes no further.
  if (OnFightMessage(m, zone, now, record)) return true;
  if (m.id == kOwnDataRequest && m.data.size() == kOwnDataSize) {
    // A repeated own-data request in the same zone does not bring the crowd again, which would
    // reset its states.
    if (!m_Present) Appear(zone, now, record);
    // Returns false although the crowd was sent, because the request itself is not answered here.
    return false;
  }
  if (m.id == kUnknownRequest && m.data.size() == kUnknownSize) {
    const uint32_t id = platform::LoadU32LE(m.data.data());
    const CrowdMember* c = m_Present ? Member(id) : nullptr;
    if (c == nullptr) return false;
    SendNpcInfo(zone, *c);
    std::snprintf(line, sizeof line, "zone unknown entity request id=%u -> npc %s type=%u", id, c->key.c_str(), c->type);
    record(line);
    return true;
  }
  if (m.id == kPositionUpdate && m.data.size() == kPositionSize && !m_Leaving) {
    const ZoneDesc* z = Current();
    const float x = platform::LoadF32LE(m.data.data() + 8), y = platform::LoadF32LE(m.data.data() + 12),
                zz = platform::LoadF32LE(m.data.data() + 16);
    // The finite check matters for the gate test below: a comparison with NaN is false, so a NaN
    // position would not be skipped and would count as inside the gate.
    if (z == nullptr || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(zz)) return false;
    for (size_t gate = 0; gate < z->gates.size(); ++gate) {
      const ZoneGate& g = z->gates[gate];
      // Compares squared distances on the ground, ignoring height; the edge of the circle counts
      // as inside. Where circles overlap, the gate listed first wins.
      if ((x - g.x) * (x - g.x) + (zz - g.z) * (zz - g.z) > g.radius * g.radius) continue;
      // Subtracting the vector's start from `z` gives the zone's index. The first gate of the
      // second zone gives 1 << 16 | 1 = 65537.
      m_GateReached = static_cast<uint32_t>(z - m_Map.Zones().data()) << 16 | static_cast<uint32_t>(gate + 1);
      peers::Bytes info(kZoneInfoSize, 0);
      platform::StoreU32LE(info.data(), z->scene);
      platform::StoreU32LE(info.data() + 4, g.to);
      info[260] = 1;
      zone.SendReliablePacket(PKT_ZONE_INFO, info);
      // While this is set, further position updates inside the circle send nothing.
      m_Leaving = true;
      m_LeftAt = now;
      std::snprintf(line, sizeof line, "zone gate of scene=%u reached at x=%.0f z=%.0f -> zone info to=%u", z->scene,
                    double{x}, double{zz}, g.to);
      record(line);
      break;
    }
  }
  return false;
}

void CZoneLife::Tick(peers::ZonePeer& zone, uint32_t now, const RecordFn& record) {
  char line[160];
  // The peer's count is compared with the last one seen. Several transfers between two ticks are
  // taken as one, to the last zone named.
  if (zone.HandledCountOf(PKT_ZONE_TRANSFER) != m_Transfers) {
    m_Transfers = zone.HandledCountOf(PKT_ZONE_TRANSFER);
    const uint32_t to = zone.LastTransferZone();
    if (m_Map.Find(to) != nullptr) {
      // Through the gate reached when it leads there; else (a transfer the zone did not send) at
      // the zone's entry.
      const ZoneGate* g = GateOf(m_GateReached);
      // The gate must be stored before m_Scene, since Arrival on the other thread reads them in
      // the opposite order.
      m_CameThrough = g && g->to == to ? m_GateReached : 0;
      m_GateReached = 0;
      {
        std::lock_guard<std::mutex> lock(m_OwnLock);
        m_OwnStoodHere = false;
      }
      m_Scene = to;
      // The crowd waits for the client's own-data request in the new zone; until then nothing
      // below runs. Fight indices are dropped too, as they refer to the old zone's crowd.
      m_Present = false;
      m_States.clear();
      m_Engaged = m_Loot = kNone;
      m_Target = 0;
      const ZonePlace arrival = Arrival();
      std::snprintf(line, sizeof line, "zone transfer -> scene=%u arrives at x=%.0f z=%.0f", to, double{arrival.at[0]},
                    double{arrival.at[1]});
    } else {
      std::snprintf(line, sizeof line, "zone transfer to the unknown scene=%u refused; stays in scene=%u", to, m_Scene.load());
    }
    // Cleared after a refused transfer as well, so that a gate can be triggered again.
    m_Leaving = false;
    record(line);
  }
  // Unsigned subtraction keeps the elapsed time right when the millisecond clock wraps; the
  // interval tests below work the same way.
  if (m_Leaving && now - m_LeftAt >= kTransferWaitMs) m_Leaving = false;
  const ZoneDesc* z = Current();
  if (!m_Present || z == nullptr) return;
  TickFight(zone, now, record);
  for (size_t i = 0; i < z->crowd.size() && i < m_States.size(); ++i) {
    const CrowdMember& c = z->crowd[i];
    State& s = m_States[i];
    // Holding the timers at `now` makes a character wait a full interval once it is free again,
    // instead of catching up at once.
    if (Busy(i)) s.lastWalk = s.lastAct = s.lastFight = now;
    if (c.walkMs != 0 && now - s.lastWalk >= c.walkMs) {
      s.lastWalk = now;
      // Point 0 is "at", so a route of 3 points has 4 stops: from point 3 the next is (3 + 1) % 4
      // = 0. The movement carries the stop it heads for, and the facing from the one it leaves.
      const uint32_t from = s.point, to = (s.point + 1) % static_cast<uint32_t>(c.route.size() + 1);
      s.point = to;
      SendCharacterMovement(zone, c.id, now, PointOf(c, to), FacingByte(PointOf(c, from), PointOf(c, to)), kSpeedRun, kClass);
    }
    // A character that stays where it stands has its place sent again now and then: the client
    // forgets characters it has heard nothing of for a while.
    // So does one that is dead or fights the player, where it stopped.
    if ((c.walkMs == 0 || Busy(i)) && now - s.lastPlaced >= kPlaceAgainMs) {
      s.lastPlaced = now;
      const float* at = PlaceOf(i);
      const uint8_t facing = m_Engaged == i ? FacingByte(at, m_OwnAt) : c.facing;
      SendCharacterMovement(zone, c.id, now, at, facing, kSpeedStop, kClass);
      std::snprintf(line, sizeof line, "zone %s stands x=%.0f z=%.0f", c.key.c_str(), double{at[0]}, double{at[1]});
      record(line);
    }
    if (c.actMs != 0 && now - s.lastAct >= c.actMs) {
      s.lastAct = now;
      peers::Bytes p(kAnimateSize, 0);
      platform::ByteWriter w(p.data(), p.size());
      w.U32(c.id);
      w.U32(0);
      w.U32(0);
      w.U16(c.action);
      zone.SendGameMessage(kAnimate, p, kClass);
    }
    if (c.fightMs != 0 && now - s.lastFight >= c.fightMs) {
      s.lastFight = now;
      size_t foe = 0;
      while (foe < z->crowd.size() && z->crowd[foe].key != c.foe) ++foe;
      // The strike timer has already been reset, so a strike at an opponent that is dead or
      // fighting the player is dropped, not delayed.
      if (foe == z->crowd.size() || foe >= m_States.size() || Busy(foe)) continue;
      State& hit = m_States[foe];
      // A beaten foe recovers.
      hit.hitPoints = hit.hitPoints > c.damage ? hit.hitPoints - c.damage : MostHitPoints(z->crowd[foe]);
      peers::Bytes a(kAnimateSize, 0);
      platform::ByteWriter aw(a.data(), a.size());
      aw.U32(c.id);
      aw.U32(z->crowd[foe].id);
      aw.U32(0);
      aw.U16(c.strike);
      zone.SendGameMessage(kAnimate, a, kClass);
      peers::Bytes f(kFeedbackSize, 0);
      platform::ByteWriter fw(f.data(), f.size());
      fw.U32(c.id);
      fw.U32(z->crowd[foe].id);
      fw.I32(c.damage);
      fw.U8(HealthPercent(foe));
      zone.SendGameMessage(kCombatFeedback, f, kClass);
      std::snprintf(line, sizeof line, "zone %s strikes %s for %d -> health %u", c.key.c_str(), c.foe.c_str(), c.damage,
                    unsigned{HealthPercent(foe)});
      record(line);
    }
  }
}

}  // namespace hx::server
