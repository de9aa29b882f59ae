// The pending answer to an offer: up to two prepared messages (accept, decline) or game events,
// handed to the game event queue when the player answers. Main thread only.
#pragma once

#include <cstdint>

struct MsgHeader;
class CHXO_GameEventQueue;

class CHXO_DialogResponse {
 public:
  static constexpr uint32_t kMaxLength = 1024;
  static constexpr uint16_t kSlotClick = 0x7048;

  struct Event {
    uint32_t kind;
    uint32_t value;
    uint32_t param;
  };
  struct Response {
    uint16_t id;
    uint16_t length;
    uint8_t data[kMaxLength];
  };

  CHXO_DialogResponse();
  virtual ~CHXO_DialogResponse() = default;
  CHXO_DialogResponse(const CHXO_DialogResponse&) = delete;
  CHXO_DialogResponse& operator=(const CHXO_DialogResponse&) = delete;

  void SetQueue(CHXO_GameEventQueue* queue) { m_pQueue = queue; }
  // Clears both slots, events and offer fields; the offer is open to one answer again.
  void Reset(uint32_t packetClass);
  // Slot 0 accept, 1 decline; any other slot and lengths above kMaxLength are refused (false).
  bool SetResponse(uint32_t slot, uint16_t id, uint16_t length, const void* data);
  void SetEvent(uint32_t slot, uint32_t kind, uint32_t value, uint32_t param);
  // A new offer whose accept is the slot click (0x7048) on `slot` with `flags`: the Destroy and
  // drop-out questions.
  void PrepareSlotClick(uint8_t slot, uint8_t flags);
  // Whether the open offer's accept names a slot (what lies there must not change until answered).
  bool NamesSlot() const { return !m_bAnswered && m_Responses[0].id == kSlotClick; }
  // The first answer posts its event (or the send event for its slot); later ones until Reset do nothing.
  void Accept() { Answer(0); }
  void Decline() { Answer(1); }
  // Fills `out` with the slot's message (payload points into this object); 0 without one.
  int GetResponse(uint32_t slot, MsgHeader& out);

  bool Answered() const { return m_bAnswered; }
  uint32_t PacketClass() const { return m_PacketClass; }
  uint32_t m_dwBoxFlags = 0;
  uint32_t m_bTeamChallenge = 0;
  uint32_t m_dwRelationId = 0;
  float m_OfferPosition[3] = {};

 private:
  void Answer(uint32_t slot);

  CHXO_GameEventQueue* m_pQueue = nullptr;
  Event m_Events[2] = {};
  Response m_Responses[2] = {};
  uint32_t m_PacketClass = 7;
  bool m_bAnswered = false;
};
