// The receive queue of the zone connection: 1000 slots allocated once, one first-in first-out
// queue per packet class, a record of the last body of each reliable number for duplicates,
// and the message reader. Not locked itself: the owner holds the receive-queue lock around every call.
#pragma once

#include "engine/core/Crc32.h"
#include "net/NetProtocol.h"

#include <atomic>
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
  // Reliable packets received after which a number's record lapses: fewer than a sender
  // goes through before it reuses a number (all 255, less those lost), more than arrive
  // before a late resend.
  static constexpr uint32_t kRecordSpan = 160;

  CRcvPkt();
  CRcvPkt(const CRcvPkt&) = delete;
  CRcvPkt& operator=(const CRcvPkt&) = delete;

  void Reset();
  // The slot the receive thread fills next; null when every slot is in use.
  RcvSlot* WriteSlot() const { return m_pWrite; }
  // Queues the filled write slot: 0 queued, 1 duplicate (the slot stays the write slot),
  // -1 dropped (no slot, or a class without a queue). A reliable number already received
  // with a body that the new one extends (a resend the sender added messages to) is queued
  // from the end of the earlier body, so only the new messages are read.
  int QueuePacket(uint32_t readOffset);
  // Next message into `out` (payload buffer of kMaxMsgLength bytes): 0 none, 1 a message with
  // more in its packet, 2 the message that finished its packet.
  int GetMessage(MsgHeader& out);
  // Readable without the lock: 0 means nothing is queued or being read.
  int UsedCount() const { return m_Used.load(std::memory_order_relaxed); }

 private:
  RcvSlot* Dequeue();
  void Release(RcvSlot* slot);
  void TakeNext();
  // Judges a reliable packet by its number; false for a duplicate, else true with
  // `readOffset` moved past messages already delivered.
  bool AcceptReliable(const RcvSlot& s, uint32_t& readOffset);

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
  // Per reliable number, the body it last came with and when (counted in reliable packets
  // received). While that record stands, the same number with an equal body (or a shorter
  // copy of it) is a duplicate, one that extends the body is a grown resend, and any other
  // body is a new packet under a reused number.
  uint32_t m_Arrivals = 0;
  bool m_Seen[256] = {};
  uint32_t m_SeenAt[256] = {};
  uint16_t m_SeenLength[256] = {};
  std::vector<uint8_t> m_SeenBodies;  // 256 * kMaxBody

  RcvSlot* m_pCurrent = nullptr;
  Queue m_Queues[4];  // classes 3, 1, 7, 5: the reading order
  Queue m_FreeList;
  RcvSlot* m_pWrite = nullptr;
  std::atomic<int> m_Used{0};
};
