// The pending offer answer: posting the answer to the game event queue.
#include "client/core/DialogResponse.h"
#include "client/core/GameEventQueue.h"

void CHXO_DialogResponse::Answer(uint32_t slot) {
  if (m_pEvents == nullptr || m_bAnswered) return;
  const Event& e = m_Events[slot];
  if (e.kind != 0) {
    m_bAnswered = true;
    m_pEvents->Post(e.kind, e.value, e.param, 0);
  } else if (m_Responses[slot].id != 0) {
    m_bAnswered = true;
    m_pEvents->Post(kEventSend, slot, m_dwPacketClass, 0);
  }
}
