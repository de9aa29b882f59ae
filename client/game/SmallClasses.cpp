// Small client classes.
#include "client/game/SmallClasses.h"

#include <cstring>

#include "client/data/GameEventQueue.h"
#include "net/NetProtocol.h"
#include "platform/sys/Sys.h"

void CHXO_IntervalTimer::Start(uint32_t interval) {
  m_Interval = interval;
  m_Next = platform::GetTickCount() + interval;
  m_Active = 1;
}

int CHXO_IntervalTimer::IsDue() {
  if (!m_Active) return 0;
  const uint32_t now = platform::GetTickCount();
  if (static_cast<int32_t>(now - m_Next) < 0) return 0;
  // Advancing from the due time rather than from now keeps the pace: with interval 100 and due
  // time 1000, repeated calls at 1250 return 1 three times before 0.
  m_Next += m_Interval;
  return 1;
}

// Id 0 marks a slot empty, so old payload bytes may stay; selection 0 makes PostSelected do
// nothing.
void CHXO_GoldEntryResponse::Reset(int32_t packetClass) {
  for (Slot& slot : m_Slots) slot.id = slot.length = 0;
  m_PacketClass = packetClass;
  m_Selected = 0;
}

void CHXO_GoldEntryResponse::SetSlot(uint32_t slot, uint16_t id, uint16_t length, const uint8_t* payload) {
  if (slot < 1 || slot > kSlots || length > kPayloadSize || (length && !payload)) return;
  Slot& s = m_Slots[slot - 1];
  s.id = id;
  s.length = length;
  if (length) std::memcpy(s.payload, payload, length);
}

// The event carries the slot number, not the reply, so the slot must keep its contents until
// GetSlot reads it.
void CHXO_GoldEntryResponse::PostSlot(uint32_t slot) {
  if (slot < 1 || slot > kSlots || !m_pQueue || m_Slots[slot - 1].id == 0) return;
  m_pQueue->Post(GAME_EVENT_SEND_GOLD_ENTRY, slot, static_cast<uint32_t>(m_PacketClass), 0);
}

// The payload handed out is the slot's own storage; a later SetSlot changes what the caller sees.
int CHXO_GoldEntryResponse::GetSlot(uint32_t slot, MsgHeader& out) {
  if (slot < 1 || slot > kSlots || m_Slots[slot - 1].id == 0) return 0;
  Slot& s = m_Slots[slot - 1];
  out.id = s.id;
  out.length = s.length;
  out.payload = s.payload;
  return 1;
}

std::vector<ServerName> ParseServerNames(const char* text, size_t size) {
  std::vector<ServerName> names;
  size_t i = 0;
  bool lineStart = true;
  while (i < size) {
    const char c = text[i];
    if (c == '\n' || c == '\r') {
      lineStart = true;
      ++i;
      continue;
    }
    if (c == ' ' || c == '\t') {
      ++i;
      continue;
    }
    // Only the first word of a line can open a comment: "a //b" gives the names a and //b.
    if (lineStart && c == '/' && i + 1 < size && text[i + 1] == '/') {
      while (i < size && text[i] != '\n' && text[i] != '\r') ++i;
      continue;
    }
    lineStart = false;
    const size_t start = i;
    while (i < size && text[i] != ' ' && text[i] != '\t' && text[i] != '\n' && text[i] != '\r' && text[i] != '\0')
      ++i;
    const size_t length = i - start;
    // Only a zero byte gives length 0 here; without the step past it the loop would never end.
    if (length == 0) {
      ++i;  // a zero byte separates too
      continue;
    }
    if (length <= 23) {
      ServerName name{};
      std::memcpy(name.data(), text + start, length);
      names.push_back(name);
    }
  }
  return names;
}
