// The pending answer of an offer: both possible replies prepared as whole messages (or as game
// events), sent by the per-frame update on game event 6 after the player answers. Main thread.
#pragma once

#include <cstdint>

#include "net/NetProtocol.h"

class CHXO_GameEventQueue;

class CHXO_DialogResponse {
 public:
  static constexpr uint32_t kMaxData = 1024;
  static constexpr uint32_t kEventSend = 6;

  struct Event {
    uint32_t kind;  // 0 none
    uint32_t value;
    uint32_t param;
  };
  struct Response {
    uint16_t id;  // 0 none
    uint16_t length;
    uint8_t data[kMaxData];
  };

  CHXO_DialogResponse() { Reset(7); }
  virtual ~CHXO_DialogResponse() = default;

  void SetEventQueue(CHXO_GameEventQueue* queue) { m_pEvents = queue; }
  // Both slots, events and offer fields cleared; the offer is open to one answer again.
  void Reset(uint32_t packetClass);
  // Slot 0 accept, 1 decline; refused (false) for another slot or more than 1024 bytes.
  bool SetResponse(uint32_t slot, uint16_t id, uint16_t length, const uint8_t* data);
  void SetEvent(uint32_t slot, Event event);
  // The first answer posts its event (or event 6 for its slot); later ones until Reset do nothing.
  void Accept() { Answer(0); }
  void Decline() { Answer(1); }
  // 1 with the slot's message in `header` (payload points into this object), else 0.
  int GetResponse(uint32_t slot, MsgHeader& header);

  bool Answered() const { return m_bAnswered; }
  uint32_t PacketClass() const { return m_dwPacketClass; }

  uint32_t m_dwBoxFlags = 0;
  uint32_t m_bTeamChallenge = 0;
  uint32_t m_dwRelationId = 0;
  float m_OfferPos[3] = {};

 private:
  void Answer(uint32_t slot);

  CHXO_GameEventQueue* m_pEvents = nullptr;
  Event m_Events[2] = {};
  Response m_Responses[2] = {};
  uint32_t m_dwPacketClass = 7;
  bool m_bAnswered = false;
};
