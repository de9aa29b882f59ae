// The receive queue of the zone connection: up to 1000 slots in room allocated once, one first-in first-out
// queue per packet class, the record of reliable packets received for duplicates,
// and the message reader. Not locked itself: the owner holds the receive-queue lock around every call.
#pragma once

#include "foundation/Crc32.h"
#include "net/NetProtocol.h"
#include "net/NetSendPool.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

struct RcvSlot {
  uint32_t bodyLength = 0;
  uint32_t readOffset = 0;
  PacketHeader header;
  uint8_t body[kMaxBody] = {};
  RcvSlot* next = nullptr;
};

// Which reliable packets arrived, by number and contents, so that each is delivered once. Number
// n's record holds the type and body of its packet, the tick it first arrived and its place in
// the sender's run of numbers (1 to 255, round after round), found from the newest number first
// seen: no more than kMaxUnacknowledged ahead of it, else behind it. A packet with the record's
// type whose body equals the recorded one or is the start of it is a copy, one whose body extends
// it a copy grown by the sender, read from where the recorded body ends; unless the number names
// a new packet: it lies exactly one round past the record and kEarliestRound has passed since the
// record; or the sender can no longer be resending the recorded packet (kCopyHorizon) and the
// number has moved from its place. Other contents are a new packet.
class CReliableRecord {
 public:
  // A sender's last resend comes at most this long after a packet first arrived: its resend
  // schedule and the time a datagram may spend on its way.
  static constexpr uint32_t kLinkDelay = 30000;
  static constexpr uint32_t kCopyHorizon = CNetSendPool::LastResendAfter(CNetSendPool::kInitialTimeout) + kLinkDelay;
  // The most packets a sender holds unacknowledged: a new packet lies no farther than this ahead
  // of the newest number seen (the numbers before it that were skipped or lost are in flight);
  // one behind it may lie far back (its first sends lost while the later ones got through).
  static constexpr int32_t kMaxUnacknowledged = CNetSendPool::kSlotCount;
  // A number that comes round sooner than this after its packet first arrived is taken for a
  // copy wherever it lies: the sender's first four resends (2, 6, 14 and 30 s after the first
  // send) with some seconds on the link. Only a copy that follows four lost acknowledgements can
  // come later.
  static constexpr uint32_t kEarliestRound = 35000;

  CReliableRecord();
  void Reset();
  // Judges a reliable packet: false for a copy already delivered, else true with `readOffset`
  // moved past what an earlier, shorter copy delivered.
  bool Accept(uint8_t type, uint8_t sequence, const uint8_t* body, uint32_t length, uint32_t& readOffset);

 private:
  // Where number n lies in the run: the place nearest the newest first-seen number.
  uint32_t PlaceOf(uint8_t n) const;
  // Whether number n at `place` names a new packet even with the recorded packet's contents.
  bool NewUse(uint8_t n, uint32_t place, uint32_t now) const;

  bool m_HaveNewest = false;
  uint8_t m_Newest = 0;
  uint32_t m_NewestPlace = 0;
  bool m_Seen[256] = {};
  uint8_t m_Type[256] = {};
  uint32_t m_Place[256] = {};
  uint32_t m_FirstTick[256] = {};
  uint16_t m_Length[256] = {};
  // 256 * kMaxBody; number n's bytes are read only after its record is written.
  std::unique_ptr<uint8_t[]> m_Bodies;
};

class CRcvPkt {
 public:
  static constexpr int kSlotCount = 1000;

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
  // The next message of the packet being read when more follow it in that packet; false, with
  // nothing changed, otherwise (GetMessage then). Only the reader touches the packet it holds,
  // so this needs no lock while the reader is the only caller of GetMessage and Reset.
  bool ReadHeld(MsgHeader& out);
  // Readable without the lock: 0 means nothing is queued or being read.
  int UsedCount() const { return m_Used.load(std::memory_order_relaxed); }

 private:
  RcvSlot* Dequeue();
  void Release(RcvSlot* slot);
  void TakeNext();
  int NextLength() const;
  void CopyMessage(MsgHeader& out, uint16_t length);
  // A free slot: a released one, else a new one while fewer than kSlotCount exist; null when none.
  RcvSlot* FreeSlot();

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

  std::vector<RcvSlot> m_Slots;  // capacity kSlotCount: the slots never move
  CCrc32 m_Crc;
  CReliableRecord m_Record;

  RcvSlot* m_pCurrent = nullptr;
  Queue m_Queues[4];  // classes 3, 1, 7, 5: the reading order
  Queue m_FreeList;
  RcvSlot* m_pWrite = nullptr;
  std::atomic<int> m_Used{0};
};
