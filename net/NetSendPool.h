// The send side of the zone connection: 50 packet slots, the send queue ordered by class,
// sequence numbers, the resend list with doubling waits, and acknowledgement blocks.
// Not locked itself: the owner holds the send-pool lock around every call.
#pragma once

#include "net/NetProtocol.h"

#include <atomic>
#include <cstdint>
#include <vector>

struct NetLogStats;

struct NetPacket {
  uint32_t bodyLength = 0;
  uint32_t sendTime = 0;
  uint32_t resendTimeout = 0;
  uint32_t sendCount = 0;  // datagrams made of it so far; messages join only unsent packets
  PacketHeader header;
  uint8_t body[kMaxBody] = {};
  NetPacket* next = nullptr;
  NetPacket* prev = nullptr;
  bool Reliable() const { return IsReliableFlags(header.flags); }
  int Class() const { return ClassOfFlags(header.flags); }
};

class CNetSendPool {
 public:
  static constexpr int kSlotCount = 50;
  static constexpr int kRingSize = 15;
  static constexpr uint32_t kGiveUpAbove = 120000;
  static constexpr uint32_t kInitialTimeout = 2000;
  // Each noted number is named in this many acknowledgement blocks, so that one lost block does
  // not leave it unacknowledged: the numbers of a burst (a stalled receiver taking what waited)
  // leave the last ten at once and would be named once each.
  static constexpr uint8_t kNamings = 3;
  // A number's namings after its first stop once this many numbers were noted after it: by then
  // its sender may have had the first and used the number again.
  static constexpr uint32_t kNamingSpan = 100;
  // From a packet's first send to its last resend on the schedule that starts at `initial` ms
  // and doubles while the wait is at most kGiveUpAbove (126000 from 2000). Every packet keeps
  // this schedule however many are in flight, give or take a call for each falling due at once.
  // From a packet's first send to its k-th resend (k from 1) on that schedule.
  static constexpr uint32_t ResendAfter(uint32_t initial, int k) { return initial * ((1u << k) - 1); }
  static constexpr uint32_t LastResendAfter(uint32_t initial) {
    uint32_t total = 0;
    for (uint32_t wait = initial; wait > 0 && wait <= kGiveUpAbove; wait *= 2) total += wait;
    return total;
  }

  CNetSendPool();
  CNetSendPool(const CNetSendPool&) = delete;
  CNetSendPool& operator=(const CNetSendPool&) = delete;

  // Counters for the statistics log (may be null).
  void SetStats(NetLogStats* stats) { m_pStats = stats; }
  void Reset();
  void SetInitialTimeout(uint32_t ms) { m_InitialTimeout = ms; }
  NetPacket* AllocPacket();
  void FreePacket(NetPacket* p);
  uint8_t NextSequence();

  // Places one message (class as given to CNetClient::Send); -1 when m + 4 > 1532 or no
  // slot is free.
  int AddMessage(const MsgHeader& msg, int cls);
  // Queues a control packet of the given type; -1 when no slot is free or data is too long.
  int QueueControl(uint8_t type, const void* data, size_t length);
  // Queues a PKT_DATA_ACK with the numbers of AckEntries, which are then named; -1 when no slot
  // is free.
  int QueueAck();
  // Brings the block of an acknowledgement packet still waiting to be sent up to date, when
  // the current entries still name every number it names. kNoneWaiting and kWouldDrop leave
  // it unchanged (the caller sends the waiting one before queuing another).
  enum AckRefresh { kRefreshed, kNoneWaiting, kWouldDrop };
  AckRefresh RefreshAck();

  NetPacket* GetFirst() const { return m_pQueueHead; }
  // After a successful send of `p` (the queue head or any queued packet).
  void PacketSent(NetPacket* p);
  // 1 while the resend list is not empty; moves the oldest packet whose wait is over back into
  // the queue, or gives it up after its last wait.
  int ResendDue();
  void NoteReceived(uint8_t sequence);
  // Numbers noted since the last block that named them (a copy noted again counts anew).
  int UnnamedCount() const;
  // Acknowledges the numbers of a 10-byte block; returns the last average acknowledgement time.
  uint32_t ProcessAcks(const uint8_t block[kAckBlockSize]);
  bool ResendPending() const { return m_pResendHead != nullptr; }
  // The same, readable without the lock (it may be a moment late).
  bool MayHaveResends() const { return m_HasResends.load(std::memory_order_relaxed); }

  // Inspection.
  int FreeCount() const { return m_FreeTop; }
  uint32_t LastAverage() const { return m_LastAverage; }
  uint32_t GivenUpCount() const { return m_GivenUp; }
  bool InFlight(uint8_t sequence) const { return m_InFlight[sequence] != 0; }
  uint8_t SequenceCounter() const { return m_NextSequence; }
  void SetSequenceCounter(uint8_t v) { m_NextSequence = v == 0 ? 1 : v; }
  void MarkInFlight(uint8_t sequence, bool on) { m_InFlight[sequence] = on ? 1 : 0; }
  const NetPacket* ResendHead() const { return m_pResendHead; }
  // The ten entries an acknowledgement block would carry, zeros left out and filled up: the
  // numbers owed a naming, the least named first and oldest first among those, then the others
  // of the last ten noted.
  void AckEntries(uint8_t out[kAckBlockSize]) const;

 private:
  NetPacket* NewDataPacket(int cls);
  void InsertByClass(NetPacket* p);
  void InsertBefore(NetPacket* p, NetPacket* before);
  void Acknowledge(NetPacket* p);
  // Whether number v still owes a naming: its first, or a later one within kNamingSpan notings.
  bool OwesNaming(uint8_t v) const {
    return m_NamingsOwed[v] == kNamings || (m_NamingsOwed[v] > 0 && m_Notings - m_NotedAt[v] <= kNamingSpan);
  }
  // The block's numbers are named: each owes one naming less, off the list at none.
  void Named(const uint8_t block[kAckBlockSize]);

  std::vector<NetPacket> m_Slots;
  std::vector<NetPacket*> m_Free;
  int m_FreeTop = 0;
  NetPacket* m_pQueueHead = nullptr;
  NetPacket* m_pQueueTail = nullptr;
  NetPacket* m_pResendHead = nullptr;
  NetPacket* m_pResendTail = nullptr;
  uint8_t m_Ring[kRingSize] = {};
  int m_RingCursor = 0;
  // Numbers noted and named in fewer than kNamings queued blocks since, oldest first, each once,
  // and by number how many namings it still owes.
  uint8_t m_Owed[256] = {};
  int m_OwedCount = 0;
  uint8_t m_NamingsOwed[256] = {};
  uint32_t m_NotedAt[256] = {};  // the count of notings when the number was last noted
  uint32_t m_Notings = 0;
  uint8_t m_NextSequence = 1;
  uint32_t m_InitialTimeout = kInitialTimeout;
  uint32_t m_LastAverage = 0;
  uint32_t m_GivenUp = 0;
  uint8_t m_InFlight[256] = {};
  NetLogStats* m_pStats = nullptr;
  std::atomic<bool> m_HasResends{false};
  void ResendListChanged() { m_HasResends.store(m_pResendHead != nullptr, std::memory_order_relaxed); }
};

// The datagram of a packet as the flush sends it: header, then the body, LZO1X-1 compressed
// when it is longer than 500 bytes and compression does not make it longer. `out` holds
// kPacketHeaderSize + LzoBound(kMaxBody) bytes; `workMemory` comes from LzoWorkMemory().
size_t BuildZoneDatagram(const NetPacket& p, uint8_t* out, void* workMemory);
