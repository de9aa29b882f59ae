// Cooldown timers.
#include "client/data/CooldownList.h"

CooldownEntry* CHXO_CooldownList::Find(uint32_t id, uint8_t kind) {
  for (CooldownEntry* e = m_List.Head(); e != nullptr; e = CHXO_PoolList<CooldownEntry>::NextOf(e))
    if (e->id == id && e->kind == kind) return e;
  return nullptr;
}

CooldownEntry* CHXO_CooldownList::Append() { return m_List.Alloc(); }

uint32_t CHXO_CooldownList::EndTick(uint32_t now, uint32_t seconds) {
  // The sum needs 64 bits: 4294967000 plus one second is 4294968000, which would wrap to a small
  // tick and is held at 4294967295 instead.
  const uint64_t end = uint64_t{now} + uint64_t{seconds} * 1000u;
  return end > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(end);
}

void CHXO_CooldownList::Apply(uint32_t id, uint8_t kind, uint32_t seconds, uint32_t now) {
  CooldownEntry* e = Find(id, kind);
  if (e != nullptr) {
    if (seconds > 0) {
      e->start = now;
      e->end = EndTick(now, seconds);
      // A restarted timer must lose the mark of an earlier early end.
      e->flags &= static_cast<uint8_t>(~kEndedEarly);
    } else {
      // Only marks the entry; it stays in the list with its start and end ticks unchanged.
      e->flags |= kEndedEarly;
    }
    return;
  }
  // With no entry found, there is nothing to end.
  if (seconds == 0) return;
  e = Append();
  if (e == nullptr) return;
  *e = CooldownEntry{id, EndTick(now, seconds), now, kind, 0};
}
