// The pending offer answer: slots and their reading.
#include "client/core/DialogResponse.h"

#include <cstring>

// Zero bytes mean an event of kind 0 and a response of id 0, both "none". The event queue stays
// attached.
void CHXO_DialogResponse::Reset(uint32_t packetClass) {
  std::memset(m_Events, 0, sizeof m_Events);
  std::memset(m_Responses, 0, sizeof m_Responses);
  m_dwBoxFlags = 0;
  m_bTeamChallenge = 0;
  m_dwRelationId = 0;
  m_OfferPos[0] = m_OfferPos[1] = m_OfferPos[2] = 0.0f;
  m_dwPacketClass = packetClass;
  m_bAnswered = false;
}

// A refused call leaves the slot as it was. Null data is accepted with length 0.
bool CHXO_DialogResponse::SetResponse(uint32_t slot, uint16_t id, uint16_t length, const uint8_t* data) {
  if (slot > 1 || length > kMaxData || (length > 0 && data == nullptr)) return false;
  Response& r = m_Responses[slot];
  r.id = id;
  r.length = length;
  if (length > 0) std::memcpy(r.data, data, length);
  return true;
}

// Other slots are ignored. Answer looks at the event first, so it wins over a response in the same
// slot.
void CHXO_DialogResponse::SetEvent(uint32_t slot, Event event) {
  if (slot <= 1) m_Events[slot] = event;
}

// The header is untouched when 0 is returned.
int CHXO_DialogResponse::GetResponse(uint32_t slot, MsgHeader& header) {
  if (slot > 1 || m_Responses[slot].id == 0) return 0;
  header.id = m_Responses[slot].id;
  header.length = m_Responses[slot].length;
  header.payload = m_Responses[slot].data;
  return 1;
}
