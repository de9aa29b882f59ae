// The receive queue of the zone connection: 1000 slots allocated once, one first-in first-out
// queue per packet class, a ring of the 100 last reliable packets for duplicates, and the
// message reader. Not locked itself: the owner holds the receive-queue lock around every call.
#pragma once

#include "engine/core/Crc32.h"
#include "net/NetProtocol.h"

#include <cstdint>
#include <vector>

struct RcvSlot {
  uint32_t bodyLength = 0;
  uint32_t readOffset = 0;
  PacketHeader header;
  uint8_t body[kMaxBody] = {};
  RcvSlot* next = nullptr;
};

class CRcvPkt {
 public:
  static constexpr int kSlotCount = 1000;
  static constexpr int kRingSize = 100;

  CRcvPkt();
  CRcvPkt(const CRcvPkt&) = delete;
  CRcvPkt& operator=(const CRcvPkt&) = delete;

  void Reset();
  // The slot the receive thread fills next; null when every slot is in use.
  RcvSlot* WriteSlot() const { return m_pWrite; }
  // Queues the filled write slot: 0 queued, 1 duplicate (the slot stays the write slot),
  // -1 dropped (no slot, or a class without a queue).
  int QueuePacket(uint32_t readOffset);
  // Next message into `out` (payload buffer of kMaxMsgLength bytes): 0 none, 1 a message with
  // more in its packet, 2 the message that finished its packet.
  int GetMessage(MsgHeader& out);
  int UsedCount() const { return m_Used; }

 private:
  RcvSlot* Dequeue();
  void Release(RcvSlot* slot);
  void TakeNext();
  bool SeenRecently(uint8_t sequence, uint32_t crc) const;

  struct Queue {
    RcvSlot* head = nullptr;
    RcvSlot* tail = nullptr;
    // Appends the slot (its link is cleared).
    void Push(RcvSlot* slot) {
      slot->next = nullptr;
      if (tail != nullptr) tail->next = slot;
      else head = slot;
      tail = slot;
    }
    // The first slot, unlinked, or nullptr.
    RcvSlot* Pop() {
      RcvSlot* slot = head;
      if (slot == nullptr) return nullptr;
      head = slot->next;
      if (head == nullptr) tail = nullptr;
      slot->next = nullptr;
      return slot;
    }
  };
  static int QueueIndex(int cls);  // -1 for a class without a queue

  std::vector<RcvSlot> m_Slots;
  CCrc32 m_Crc;
  // A reliable number with the CRC of its body: after 255 packets the zone reuses numbers,
  // so only a byte-identical copy counts as a duplicate.
  struct Recent {
    uint8_t sequence = 0;
    uint32_t crc = 0;
  };
  Recent m_Ring[kRingSize] = {};
  int m_RingCursor = 1;
  RcvSlot* m_pCurrent = nullptr;
  Queue m_Queues[4];  // classes 3, 1, 7, 5: the reading order
  Queue m_FreeList;
  RcvSlot* m_pWrite = nullptr;
  int m_Used = 0;
};
