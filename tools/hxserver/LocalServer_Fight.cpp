// The player's fight with the zone's foes: attack, power, the foe's fall, its loot and its return.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/sys/Sys.h"
#include "tools/hxserver/LocalServer_Second.h"
#include "tools/hxserver/LocalServer_Zones.h"
#include "tools/hxserver/ZoneRecord.h"

namespace hx::server {

namespace {

constexpr uint16_t kOwnDataRequest = 0xC008, kPositionUpdate = 0xC003, kTargetRequest = 0x1000;
constexpr uint16_t kAttack = 0x5000, kStopAttack = 0x5009, kActivatePower = 0x5005, kUseEntity = 0x1004;
constexpr uint16_t kTakeAllLoot = 0x701E, kCloseLoot = 0x703A, kTargetDataRequest = 0xC00E;
constexpr uint16_t kCombatFeedback = 0x5002, kEntityState = 0x1002, kLootData = 0x701C, kSetItem = 0x7046;
constexpr uint16_t kGoldUpdate = 0x7006, kHitPoints = 0x2006, kCooldown = 0x5032, kAnimate = 0x4003;
constexpr uint16_t kTargetData = 0xD017;
constexpr size_t kOwnDataSize = 16, kPositionSize = 24, kTargetSize = 12, kAttackSize = 12, kPowerSize = 28;
constexpr size_t kUseSize = 12, kTargetDataRequestSize = 4;
constexpr uint8_t kAlive = 0, kDead = 1, kCarried = 1, kCritical = 3, kSpeedSprint = 3, kSpeedStop = 240;
// The system line of a take-all (yellow, type 2) and its text: what the loot brought.
constexpr uint16_t kLootTakenText = 5004;
// The line of an attack or a power that finds no living foe to strike ("You have no suitable target.").
constexpr uint16_t kNoTargetText = 1105;
// The line of a fallen foe's body used after its loot was taken.
constexpr uint16_t kEmptyBodyText = 5008;
constexpr int kClass = 7;

}  // namespace

void CZoneLife::Send(peers::ZonePeer& zone, uint16_t id, const peers::Bytes& data) {
  zone.SendGameMessage(id, data, kClass);
  if (onFightMessage) onFightMessage(id, data);
}

size_t CZoneLife::LivingFoe(uint32_t id) const {
  const ZoneDesc* z = Current();
  if (z == nullptr || id == 0 || !m_Present) return kNone;
  for (size_t i = 0; i < z->crowd.size() && i < m_States.size(); ++i)
    if (z->crowd[i].id == id && z->crowd[i].hitPoints > 0 && !m_States[i].dead) return i;
  return kNone;
}

void CZoneLife::SendSystemLine(peers::ZonePeer& zone, uint16_t text) {
  peers::Bytes why(16, 0);
  platform::StoreU16LE(why.data(), text);
  why[12] = kYellowSystemLine;
  Send(zone, kSystemString, why);
}

void CZoneLife::SendOwnHitPoints(peers::ZonePeer& zone) {
  peers::Bytes p(8, 0);
  platform::StoreU32LE(p.data(), static_cast<uint32_t>(m_OwnHitPoints));
  Send(zone, kHitPoints, p);
}

std::optional<int32_t> CZoneLife::Drink(peers::ZonePeer& zone) {
  if (m_OwnHitPoints >= kOwnHitPoints) return std::nullopt;
  const int32_t before = m_OwnHitPoints;
  m_OwnHitPoints = std::min(kOwnHitPoints, m_OwnHitPoints + kDraughtHeal);
  SendOwnHitPoints(zone);
  return m_OwnHitPoints - before;
}

// The foe stops where it is, turned to the own character, and leaves its scripted fight with all
// its hit points: a fight with the player always starts from whole, and the client is told so.
// The rounds follow from `now` (a foe out of reach comes closer first).
void CZoneLife::Engage(size_t i, peers::ZonePeer& zone, uint32_t now, const RecordFn& record) {
  const CrowdMember& c = Current()->crowd[i];
  m_Engaged = i;
  m_NextRound = now;
  m_OwnHeard = false;
  m_States[i].hitPoints = MostHitPoints(c);
  const float* at = PlaceOf(i);
  // One standing on the own character is set apart first (ComeInReach), not turned where it is.
  if (!TooClose(i))
    Send(zone, kCharacterMovement, CharacterMovement(c.id, now, at, FacingByte(at, m_OwnAt), kSpeedStop));
  SendTargetData(i, zone);
  record("zone fight with " + c.key + " begins");
}

void CZoneLife::SendTargetData(size_t i, peers::ZonePeer& zone) {
  peers::Bytes p(8, 0);
  platform::StoreU32LE(p.data(), Current()->crowd[i].id);
  p[4] = HealthPercent(i);
  Send(zone, kTargetData, p);
}

const float* CZoneLife::PlaceOf(size_t i) const {
  const State& s = m_States[i];
  return s.came ? s.place : PointOf(Current()->crowd[i], s.point);
}

bool CZoneLife::TooClose(size_t i) const {
  const float* at = PlaceOf(i);
  // A unit's slack: a foe set down at the melee distance lies there up to the rounding.
  return std::hypot(at[0] - m_OwnAt[0], at[1] - m_OwnAt[1]) < MeleeDistance(i) - 1.0f;
}

bool CZoneLife::ComeInReach(size_t i, peers::ZonePeer& zone, uint32_t now, const RecordFn& record) {
  State& s = m_States[i];
  const float* at = PlaceOf(i);
  const float dx = at[0] - m_OwnAt[0], dz = at[1] - m_OwnAt[1];
  const float d = std::sqrt(dx * dx + dz * dz);
  const float melee = MeleeDistance(i);
  const bool tooClose = TooClose(i);
  if (!(d > kReach) && !tooClose) return false;
  // Where the own character will stand is known only once it stopped: a foe coming to where it
  // was would meet it on one spot.
  if (!m_OwnHeard || m_OwnMoving) return true;
  // In front of the own character, the way its last position update faced.
  const double heading = m_OwnHeading * M_PI / 90.0;
  const float to[2] = {m_OwnAt[0] - melee * static_cast<float>(std::sin(heading)),
                       m_OwnAt[1] + melee * static_cast<float>(std::cos(heading))};
  const CrowdMember& c = Current()->crowd[i];
  uint32_t dash = 0;
  if (tooClose) {
    // Standing on the own character it steps back at once, turned to it.
    Send(zone, kCharacterMovement, CharacterMovement(c.id, now, to, FacingByte(to, m_OwnAt), kSpeedStop));
  } else {
    // Set down where it stood, then a dash timed to last `dash` (the client's sprint covers the
    // distance between two samples in the time between them).
    const uint8_t facing = FacingByte(at, to);
    dash = static_cast<uint32_t>(std::hypot(to[0] - at[0], to[1] - at[1]) / kComeSpeed * 1000.0f);
    Send(zone, kCharacterMovement, CharacterMovement(c.id, now, at, facing, kSpeedStop));
    Send(zone, kCharacterMovement, CharacterMovement(c.id, now + dash, to, facing, kSpeedSprint));
  }
  s.place[0] = to[0];
  s.place[1] = to[1];
  s.came = true;
  s.lastPlaced = now;
  m_NextRound = now + dash + kSettleMs;
  char line[128];
  std::snprintf(line, sizeof line, "zone %s comes from %.0f units to x=%.0f z=%.0f", c.key.c_str(), double{d}, double{to[0]},
                double{to[1]});
  record(line);
  return true;
}

// The number grows with each change, so that the client, which applies no change numbered below
// the last it took, takes the foe's standing up after its fall as well as its next fall.
void CZoneLife::SendFoeState(size_t i, uint8_t state, peers::ZonePeer& zone) {
  peers::Bytes p(12, 0);
  platform::ByteWriter w(p.data(), p.size());
  w.U32(++m_StateNumber);
  w.U32(Current()->crowd[i].id);
  w.U8(state);
  Send(zone, kEntityState, p);
}

// A foe out of reach comes up to the own character and strikes once it is there.
void CZoneLife::Round(size_t i, peers::ZonePeer& zone, uint32_t now, const RecordFn& record) {
  m_NextRound = now + kRoundMs;
  if (ComeInReach(i, zone, now, record)) return;
  OwnStrikes(i, kOwnBlow, 0, zone, now, record);
  if (m_Engaged == i) FoeStrikes(i, zone, record);
}

void CZoneLife::Disengage(const char* why, const RecordFn& record) {
  const ZoneDesc* z = Current();
  if (m_Engaged == kNone || z == nullptr) return;
  record("zone fight with " + z->crowd[m_Engaged].key + " ends: " + why);
  m_Engaged = kNone;
}

void CZoneLife::OwnStrikes(size_t i, int32_t amount, uint8_t kind, peers::ZonePeer& zone, uint32_t now, const RecordFn& record) {
  const CrowdMember& c = Current()->crowd[i];
  State& s = m_States[i];
  s.hitPoints = std::max(0, s.hitPoints - amount);
  peers::Bytes f(16, 0);
  platform::ByteWriter w(f.data(), f.size());
  w.U32(m_OwnId);
  w.U32(c.id);
  w.I32(amount);
  w.U8(HealthPercent(i));
  w.U8(kind);
  Send(zone, kCombatFeedback, f);
  char line[128];
  std::snprintf(line, sizeof line, "zone own strikes %s for %d%s -> health %u", c.key.c_str(), amount,
                kind == kCritical ? " (critical)" : "", unsigned{HealthPercent(i)});
  record(line);
  if (s.hitPoints > 0) return;
  // The foe falls where it stands: the fight ends, the own character recovers, the loot opens.
  s.dead = true;
  s.diedAt = now;
  SendFoeState(i, kDead, zone);
  record("zone " + c.key + " falls");
  if (m_Engaged == i) Disengage("the foe fell", record);
  m_OwnHitPoints = kOwnHitPoints;
  SendOwnHitPoints(zone);
  m_Loot = i;
  SendLoot(i, zone);
  record("zone loot of " + c.key + " opens");
}

void CZoneLife::FoeStrikes(size_t i, peers::ZonePeer& zone, const RecordFn& record) {
  const CrowdMember& c = Current()->crowd[i];
  peers::Bytes a(16, 0);
  platform::ByteWriter aw(a.data(), a.size());
  aw.U32(c.id);
  aw.U32(m_OwnId);
  aw.U32(0);
  aw.U16(c.blowAction);
  Send(zone, kAnimate, a);
  m_OwnHitPoints = std::max(1, m_OwnHitPoints - c.blow);
  peers::Bytes f(16, 0);
  platform::ByteWriter w(f.data(), f.size());
  w.U32(c.id);
  w.U32(m_OwnId);
  w.I32(c.blow);
  w.U8(static_cast<uint8_t>(m_OwnHitPoints * 100 / kOwnHitPoints));
  Send(zone, kCombatFeedback, f);
  SendOwnHitPoints(zone);
  char line[96];
  std::snprintf(line, sizeof line, "zone %s strikes own for %d -> hit points %d", c.key.c_str(), c.blow, m_OwnHitPoints);
  record(line);
}

void CZoneLife::SendSetItem(peers::ZonePeer& zone, uint32_t item, uint32_t count, uint8_t slot) {
  peers::Bytes p(8, 0);
  platform::StoreU32LE(p.data(), item);
  p[4] = static_cast<uint8_t>(count);
  p[5] = slot;
  Send(zone, kSetItem, p);
}

// The loot of the fallen foe: titled with its name, the draught in the first row, the gold.
void CZoneLife::SendLoot(size_t i, peers::ZonePeer& zone) {
  peers::Bytes p(108, 0);
  platform::StoreU16LE(p.data(), static_cast<uint16_t>(Current()->crowd[i].nameText));
  platform::StoreU32LE(p.data() + 4, kLootItem);
  p[68] = 1;  // count
  p[84] = 1;  // identified
  platform::StoreU32LE(p.data() + 104, kLootGold);
  Send(zone, kLootData, p);
}

bool CZoneLife::OnFightMessage(const peers::ZoneMessage& m, peers::ZonePeer& zone, uint32_t now, const RecordFn& record) {
  const uint8_t* d = m.data.data();
  char line[128];
  switch (m.id) {
    case kOwnDataRequest:
      if (m.data.size() == kOwnDataSize) m_OwnId = platform::LoadU32LE(d);
      return false;
    case kPositionUpdate:
      if (m.data.size() == kPositionSize) {
        // The client's model still moves while its run blends into standing, its speed already
        // 0: the own character stands once a still update finds it where the update before did
        // (the client repeats its place while it stands).
        const float x = platform::LoadF32LE(d + 8), z = platform::LoadF32LE(d + 16);
        bool moved = true;
        std::lock_guard<std::mutex> lock(m_OwnLock);
        if (std::isfinite(x) && std::isfinite(z)) {
          moved = x != m_OwnAt[0] || z != m_OwnAt[1];
          m_OwnAt[0] = x, m_OwnAt[1] = z;
          m_OwnHeading = d[20];
          m_OwnStoodHere = true;
        }
        m_OwnMoving = d[21] != 0 || moved;
        m_OwnHeard = true;
      }
      return false;
    case kTargetRequest:
      // Recorded by the second character's handler.
      if (m.data.size() == kTargetSize) m_Target = platform::LoadU32LE(d + 8);
      return false;
    case kAttack: {
      if (!ZoneSizeIs(m, kAttackSize, "attack", record)) return true;
      const uint32_t target = platform::LoadU32LE(d + 8);
      const size_t foe = LivingFoe(target);
      if (foe == kNone) {
        if (target == 0) Disengage("the attack stopped", record);
        else SendSystemLine(zone, kNoTargetText);  // a guard, a fallen foe, another player
        std::snprintf(line, sizeof line, "zone attack flag=%u target=%u: no foe", d[0], target);
        record(line);
        return true;
      }
      if (foe == m_Engaged) {
        record("zone attack on " + Current()->crowd[foe].key + " goes on");
        return true;
      }
      // The attack's first round is struck at once.
      Engage(foe, zone, now, record);
      Round(foe, zone, now, record);
      return true;
    }
    case kStopAttack:
      if (!ZoneSizeIs(m, 0, "stop attack", record)) return true;
      if (m_Engaged == kNone) record("zone stop attack: no fight");
      Disengage("the attack stopped", record);
      return true;
    case kActivatePower: {
      if (!ZoneSizeIs(m, kPowerSize, "power", record)) return true;
      const uint32_t power = platform::LoadU32LE(d + 4), target = platform::LoadU32LE(d + 8);
      if (power != SecondCharacter::kPower) {
        std::snprintf(line, sizeof line, "zone power=%u unknown", power);
        record(line);
        return true;
      }
      if (m_PowerUsed && static_cast<int32_t>(now - m_PowerReadyAt) < 0) {
        std::snprintf(line, sizeof line, "zone power=%u cooling for %u ms", power, m_PowerReadyAt - now);
        record(line);
        return true;
      }
      // Cast on the own character (a power without a range), it strikes the own target. Without a
      // living foe (one that fell as the power was pressed) it is not spent: no cooldown, a line why.
      const size_t foe = LivingFoe(target == m_OwnId || target == 0 ? m_Target : target);
      if (foe == kNone) {
        SendSystemLine(zone, kNoTargetText);
        std::snprintf(line, sizeof line, "zone power=%u target=%u: no foe", power, target);
        record(line);
        return true;
      }
      m_PowerUsed = true;
      m_PowerReadyAt = now + kPowerCooldownSeconds * 1000;
      peers::Bytes cooldown(8, 0);
      platform::StoreU16LE(cooldown.data(), static_cast<uint16_t>(power));
      platform::StoreU32LE(cooldown.data() + 4, kPowerCooldownSeconds);
      Send(zone, kCooldown, cooldown);
      std::snprintf(line, sizeof line, "zone power=%u target=%u -> cooldown %u s", power, target, kPowerCooldownSeconds);
      record(line);
      if (m_Engaged != foe) Engage(foe, zone, now, record);
      OwnStrikes(foe, kPowerBlow, kCritical, zone, now, record);
      return true;
    }
    case kUseEntity: {
      if (!ZoneSizeIs(m, kUseSize, "use entity", record)) return true;
      const uint32_t id = platform::LoadU32LE(d + 8);
      const ZoneDesc* z = Current();
      if (m_Loot == kNone || z == nullptr || z->crowd[m_Loot].id != id) {
        // A fallen foe whose loot was taken says so; anything else has nothing to use.
        const CrowdMember* c = m_Present ? Member(id) : nullptr;
        const size_t i = c != nullptr ? static_cast<size_t>(c - z->crowd.data()) : m_States.size();
        const bool emptied = i < m_States.size() && m_States[i].dead;
        if (emptied) SendSystemLine(zone, kEmptyBodyText);
        std::snprintf(line, sizeof line, "zone use entity=%u: %s", id, emptied ? "emptied body -> text 5008" : "no loot");
        record(line);
        return true;
      }
      SendLoot(m_Loot, zone);
      record("zone loot of " + z->crowd[m_Loot].key + " opens again");
      return true;
    }
    case kTakeAllLoot: {
      if (!ZoneSizeIs(m, 0, "take all loot", record)) return true;
      if (m_Loot == kNone) {
        record("zone take all loot: no loot open");
        return true;
      }
      // The draught goes onto the pack's draughts or into its first empty slot; with no room
      // the loot stays. Then the loot's row empties and the gold arrives.
      const auto stowed = onLoot ? onLoot(kLootItem) : std::nullopt;
      if (!stowed) {
        record("zone take all loot of " + Current()->crowd[m_Loot].key + ": the pack is full");
        return true;
      }
      m_Gold += kLootGold;
      SendSetItem(zone, 0, 0, kLootSlot);
      SendSetItem(zone, kLootItem, stowed->second, stowed->first);
      peers::Bytes gold(16, 0);
      platform::StoreU32LE(gold.data(), m_OwnId);
      platform::StoreU32LE(gold.data() + 8, m_Gold);
      gold[12] = kCarried;
      Send(zone, kGoldUpdate, gold);
      peers::Bytes taken(16, 0);
      platform::StoreU16LE(taken.data(), kLootTakenText);
      platform::StoreU32LE(taken.data() + 4, kLootGold);
      taken[12] = kYellowSystemLine;
      Send(zone, kSystemString, taken);
      std::snprintf(line, sizeof line, "zone take all loot of %s -> slot=%u draughts=%u gold=%u",
                    Current()->crowd[m_Loot].key.c_str(), stowed->first, stowed->second, m_Gold);
      record(line);
      m_Loot = kNone;
      return true;
    }
    case kCloseLoot:
      if (!ZoneSizeIs(m, 0, "close loot", record)) return true;
      record(m_Loot == kNone ? "zone close loot" : "zone close loot: left for later");
      return true;
    case kTargetDataRequest: {
      if (m.data.size() != kTargetDataRequestSize) return false;  // the second character's handler records it
      const uint32_t id = platform::LoadU32LE(d);
      const CrowdMember* c = m_Present ? Member(id) : nullptr;
      if (c == nullptr) return false;
      const size_t i = static_cast<size_t>(c - Current()->crowd.data());
      SendTargetData(i, zone);
      std::snprintf(line, sizeof line, "zone target data request id=%u -> %s health=%u", id, c->key.c_str(),
                    unsigned{HealthPercent(i)});
      record(line);
      return true;
    }
    default: return false;
  }
}

void CZoneLife::TickFight(peers::ZonePeer& zone, uint32_t now, const RecordFn& record) {
  const ZoneDesc* z = Current();
  for (size_t i = 0; i < m_States.size() && i < z->crowd.size(); ++i) {
    State& s = m_States[i];
    if (!s.dead || now - s.diedAt < m_RespawnMs) continue;
    // Up again where it started, with all its hit points; a loot not taken is gone: its row
    // empties, and with it the client's loot window closes.
    const CrowdMember& c = z->crowd[i];
    s.dead = false;
    s.came = false;
    s.hitPoints = MostHitPoints(c);
    s.point = 0;
    s.lastPlaced = now;
    if (m_Loot == i) {
      m_Loot = kNone;
      SendSetItem(zone, 0, 0, kLootSlot);
      record("zone loot of " + c.key + " is gone");
    }
    // Its sparring partners give it a whole round before their next blow, so it is seen up whole.
    for (size_t j = 0; j < z->crowd.size() && j < m_States.size(); ++j)
      if (z->crowd[j].foe == c.key) m_States[j].lastFight = now;
    SendFoeState(i, kAlive, zone);
    SendCharacterMovement(zone, c.id, now, c.at, c.facing, kSpeedStop, kClass);
    record("zone " + c.key + " stands up again");
  }
  if (m_Engaged != kNone && static_cast<int32_t>(now - m_NextRound) >= 0) Round(m_Engaged, zone, now, record);
}

}  // namespace hx::server
