// Cooldown timers of powers, stances and items, read by the hot bar and the powers window.
// Entries come from pooled blocks of 500. Main thread only.
#pragma once

#include <cstdint>

#include "client/data/PoolList.h"

struct CooldownEntry {
  uint32_t id;
  uint32_t end;    // tick
  uint32_t start;  // tick
  uint8_t kind;    // CHXO_CooldownList::kPower, kSkill or kChain
  uint8_t flags;   // bit 0: ended early
};

class CHXO_CooldownList {
 public:
  static constexpr uint8_t kEndedEarly = 1;
  // Record kinds. A chain's record carries the chain index, as its activation request names it.
  static constexpr uint8_t kPower = 2, kSkill = 3, kChain = 100;

  CooldownEntry* Find(uint32_t id, uint8_t kind);
  // A new entry at the tail (null when no block could be added).
  CooldownEntry* Append();
  // A server timer of `seconds` for (id, kind) at `now`: restarts or adds it; 0 ends a running one.
  void Apply(uint32_t id, uint8_t kind, uint32_t seconds, uint32_t now);
  // Tick `now + seconds * 1000`, saturating at the largest tick.
  static uint32_t EndTick(uint32_t now, uint32_t seconds);
  uint32_t Count() const { return m_List.Count(); }
  // Walk from the oldest entry; removing the entry just returned is safe.
  CooldownEntry* First() { return m_List.IterFirst(); }
  CooldownEntry* Next() { return m_List.IterNext(); }
  // The count that remains; null or an entry of another list changes nothing.
  uint32_t Remove(CooldownEntry* entry) { return m_List.Release(entry); }
  void Clear() { m_List.Clear(); }

 private:
  CHXO_PoolList<CooldownEntry> m_List;
};
