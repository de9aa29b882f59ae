/*
 * Holds up to two prepared answers and turns the first one given into a single queue post. Reset
 * opens an offer, SetResponse and SetEvent fill its slots, and Answer posts the slot's own event
 * or a send event carrying the slot number that GetResponse takes.
 */
#include "client/data/DialogResponse.h"

#include <cstring>

#include "client/data/GameEventQueue.h"
#include "net/NetProtocol.h"

CHXO_DialogResponse::CHXO_DialogResponse() { Reset(7); }

void CHXO_DialogResponse::Reset(uint32_t packetClass) {
  std::memset(m_Responses, 0, sizeof m_Responses);
  std::memset(m_Events, 0, sizeof m_Events);
  m_dwBoxFlags = 0;
  m_dwRelationId = 0;
  m_bTeamChallenge = 0;
  m_OfferPosition[0] = m_OfferPosition[1] = m_OfferPosition[2] = 0.0f;
  m_PacketClass = packetClass;
  m_bAnswered = false;
}

bool CHXO_DialogResponse::SetResponse(uint32_t slot, uint16_t id, uint16_t length, const void* data) {
  if (slot > 1 || length > kMaxLength || (length && !data)) return false;
  Response& response = m_Responses[slot];
  response.id = id;
  response.length = length;
  if (length) std::memcpy(response.data, data, length);
  return true;
}

void CHXO_DialogResponse::SetEvent(uint32_t slot, uint32_t kind, uint32_t value, uint32_t param) {
  if (slot <= 1) m_Events[slot] = Event{kind, value, param};
}

void CHXO_DialogResponse::PrepareSlotClick(uint8_t slot, uint8_t flags) {
  const uint8_t payload[2] = {slot, flags};
  // Has to come first, since it zeroes both slots and would wipe the response set below.
  Reset(7);
  SetResponse(0, kSlotClick, sizeof payload, payload);
}

void CHXO_DialogResponse::Answer(uint32_t slot) {
  if (!m_pQueue || m_bAnswered) return;
  const Event& event = m_Events[slot];
  // An event wins over a message in the same slot. With neither, nothing is posted and the offer
  // stays open.
  if (event.kind != 0) {
    m_bAnswered = true;
    m_pQueue->Post(event.kind, event.value, event.param, 0);
  } else if (m_Responses[slot].id != 0) {
    m_bAnswered = true;
    m_pQueue->Post(GAME_EVENT_SEND_DIALOG_RESPONSE, slot, m_PacketClass, 0);
  }
}

int CHXO_DialogResponse::GetResponse(uint32_t slot, MsgHeader& out) {
  if (slot > 1 || m_Responses[slot].id == 0) return 0;
  out.id = m_Responses[slot].id;
  out.length = m_Responses[slot].length;
  out.payload = m_Responses[slot].data;
  return 1;
}
