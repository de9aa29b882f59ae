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
// n's record holds the type and body of its packet; its place in the sender's run of numbers (1 to
// 255, round after round), found from the newest number: no more than kMaxUnacknowledged ahead of
// it, else behind it; the tick the sender's counter was first known to be at or past that place
// (the first arrival of that place or of a later one: the packet was first sent no later), and the
// tick its last copy arrived. A packet with the record's type whose body equals the recorded one or
// is the start of it is a copy, one whose body extends it a copy grown by the sender, read from
// where the recorded body ends; unless the number names a new packet (NewUse). Other contents are
// a new packet.
//
// A sender resends a packet 2, 6, 14, 30, 62 and 126 s after its first send until it is
// acknowledged, and reuses a number only once its packet is acknowledged. So the same contents at
// another place than the record's are a copy while they come sooner than kEarliestRound after the
// record's place was reached, and a new packet after that, unless they come on the fifth or the
// sixth resend's schedule (a copy whose sends all went unacknowledged) and fit no schedule of a
// packet sent at their own place after fewer sends (ahead of the newest: no more than kMaxLead
// ahead, and the number's place not passed since the record's with no copy after), or a copy
// arrived after their place was reached (the sender still held the packet then, so it passed
// over the number there). Times are the datagrams' arrival ticks, however late they were read.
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
  // The sender's k-th resend after its first send.
  static constexpr uint32_t kFourthResend = CNetSendPool::ResendAfter(CNetSendPool::kInitialTimeout, 4);
  static constexpr uint32_t kFifthResend = CNetSendPool::ResendAfter(CNetSendPool::kInitialTimeout, 5);
  static constexpr uint32_t kSixthResend = CNetSendPool::ResendAfter(CNetSendPool::kInitialTimeout, 6);
  // How much later than its schedule a copy may arrive: the spread of the link's delay and the
  // sender's lateness in taking due resends (the receiver's pauses do not count: arrival ticks).
  static constexpr uint32_t kLate = 2000;
  // How much earlier than its schedule, counted from the tick its place was reached, a copy may
  // arrive: the packet and the three sent after it lost on their first sends, at the lowest rate
  // at which a copy on that schedule lies a round on (kEarlyPerSecond ms per second of the
  // schedule), and the link's spread.
  static constexpr uint32_t kEarly = 500;
  static constexpr uint32_t kEarlyPerSecond = 20;
  // Sooner than this after its place was reached, the same contents are a copy wherever the
  // number lies: the sender's first four resends.
  static constexpr uint32_t kEarliestRound = kFourthResend + kLate;
  // The first send of a new packet ahead of the newest number lies at most this far ahead: the
  // numbers between were lost on their first sends or are still on their way.
  static constexpr int32_t kMaxLead = 8;
  // A send of a new packet behind the newest arrives within these bounds of its schedule counted
  // from the tick its place was reached: that tick comes after its first send by the link's delay
  // and the packets after it lost; its resends come late by the sender's lateness and the spread.
  static constexpr uint32_t kEarlyNew = 2000;
  static constexpr uint32_t kLateNew = 2000;

  CReliableRecord();
  void Reset();
  // Judges a reliable packet that arrived at tick `arrived`: false for a copy already delivered,
  // else true with `readOffset` moved past what an earlier, shorter copy delivered. Every time
  // the record measures is between arrivals, so a receiver that took the packets off the socket
  // late (a stalled thread) judges them as when they came.
  bool Accept(uint8_t type, uint8_t sequence, const uint8_t* body, uint32_t length, uint32_t arrived,
              uint32_t& readOffset);

 private:
  // Where number n lies in the run: no more than kMaxUnacknowledged ahead of the newest, else
  // behind it; behind it too when more than kMaxLead ahead and on the schedule of one of the
  // first four resends at the place behind.
  uint32_t PlaceOf(uint8_t n, uint32_t now) const;
  // Whether number n at `place` names a new packet even with the recorded packet's contents.
  bool NewUse(uint8_t n, uint32_t place, uint32_t now) const;
  // Whether `age` after the record's place was reached fits the resend `at` after a first send.
  static bool OnResendSchedule(uint32_t age, uint32_t at);
  // The first of the sends from the `first`-th on (0 the first send, 1 to 6 the resends) of a
  // packet at a place whose schedule `sinceReached` after the place was reached fits; -1 none.
  static int SendOnSchedule(uint32_t sinceReached, int first);
  // The same for the fifth or the sixth resend, the ones that can come a round on: 5 or 6, else -1.
  static int LateResendOnSchedule(uint32_t age) {
    return OnResendSchedule(age, kFifthResend) ? 5 : OnResendSchedule(age, kSixthResend) ? 6 : -1;
  }
  // Moves the newest number on to `place`: every place passed is reached now.
  void Reach(uint8_t n, uint32_t place, uint32_t now);

  bool m_HaveNewest = false;
  uint8_t m_Newest = 0;
  uint32_t m_NewestPlace = 0;
  // By number: when the counter was first known at or past the number's newest place (its use or
  // its skip); valid for places within the last round.
  uint32_t m_ReachedTick[256] = {};
  bool m_Seen[256] = {};
  uint8_t m_Type[256] = {};
  uint32_t m_Place[256] = {};
  uint32_t m_SentBy[256] = {};    // the record's place reached: its first send was no later
  uint32_t m_LastCopy[256] = {};  // the last arrival of the record's packet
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
  // Queues the filled write slot, whose datagram arrived at tick `arrived`: 0 queued, 1 duplicate
  // (the slot stays the write slot), -1 dropped (no slot, or a class without a queue). A reliable
  // number already received with a body that the new one extends (a resend the sender added
  // messages to) is queued from the end of the earlier body, so only the new messages are read.
  int QueuePacket(uint32_t readOffset, uint32_t arrived);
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
