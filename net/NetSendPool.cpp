// Packing, queue order, sequence numbers, resends and acknowledgements of the send side.
#include "net/NetSendPool.h"

#include "net/NetLog.h"
#include "platform/sys/Sys.h"

#include <algorithm>
#include <cstring>

namespace {

// The send queue and the resend list are both doubly linked through next/prev.
void Append(NetPacket*& head, NetPacket*& tail, NetPacket* p) {
  // The old links of p are overwritten unread, so p must be off both lists before it comes here.
  p->next = nullptr;
  p->prev = tail;
  if (tail != nullptr) tail->next = p;
  else head = p;
  tail = p;
}

// The packet must be on the very list whose head and tail are passed, because a packet at either
// end rewrites them.
void Unlink(NetPacket*& head, NetPacket*& tail, NetPacket* p) {
  if (p->prev != nullptr) p->prev->next = p->next;
  else head = p->next;
  if (p->next != nullptr) p->next->prev = p->prev;
  else tail = p->prev;
  p->next = p->prev = nullptr;
}

}  // namespace

CNetSendPool::CNetSendPool() : m_Slots(kSlotCount), m_Free(kSlotCount) { Reset(); }

void CNetSendPool::Reset() {
  // Filled in reverse because the stack pops from its top, so slot 0 is handed out first. Every
  // slot becomes free whatever list it was on, so packet pointers obtained earlier must not be
  // used after a reset.
  for (int i = 0; i < kSlotCount; ++i) m_Free[i] = &m_Slots[kSlotCount - 1 - i];
  m_FreeTop = kSlotCount;
  m_pQueueHead = m_pQueueTail = nullptr;
  m_pResendHead = m_pResendTail = nullptr;
  std::memset(m_Ring, 0, sizeof m_Ring);
  m_RingCursor = 0;
  m_OwedCount = 0;
  std::memset(m_NamingsOwed, 0, sizeof m_NamingsOwed);
  m_Notings = 0;
  m_NextSequence = 1;
  std::memset(m_InFlight, 0, sizeof m_InFlight);
  ResendListChanged();
}

// Pops a slot and resets its bookkeeping, or returns null when all 50 are taken. The body keeps
// its old bytes; only bodyLength says what is valid.
NetPacket* CNetSendPool::AllocPacket() {
  if (m_FreeTop == 0) return nullptr;
  NetPacket* p = m_Free[--m_FreeTop];
  p->bodyLength = 0;
  p->sendTime = 0;
  p->sendCount = 0;
  p->resendTimeout = m_InitialTimeout;
  p->header = PacketHeader{};
  p->next = p->prev = nullptr;
  return p;
}

// The packet must be off its list first, since the next AllocPacket clears its links without
// repairing the neighbours.
void CNetSendPool::FreePacket(NetPacket* p) { m_Free[m_FreeTop++] = p; }

// Numbers run from 1 to 255 and wrap to 1, because 0 marks an empty entry in acknowledgement
// blocks. Numbers still in flight are skipped, so an acknowledgement matches one packet: with the
// counter at 255 and 255 in flight, the result is 1 and the counter becomes 2.
uint8_t CNetSendPool::NextSequence() {
  uint8_t n = m_NextSequence == 0 ? 1 : m_NextSequence;
  for (int tries = 0; tries < 255 && m_InFlight[n] != 0; ++tries) n = n == 255 ? 1 : n + 1;
  m_NextSequence = n == 255 ? 1 : n + 1;
  return n;
}

NetPacket* CNetSendPool::NewDataPacket(int cls) {
  NetPacket* p = AllocPacket();
  if (p == nullptr) return nullptr;
  p->header.type = PKT_DATA;
  p->header.flags = static_cast<uint8_t>(cls & 7);
  p->header.sequence = IsReliableFlags(p->header.flags) ? NextSequence() : 0;
  return p;
}

int CNetSendPool::AddMessage(const MsgHeader& msg, int cls) {
  const size_t need = msg.length + kPackedMsgHeader;
  if (need > kMaxBody || (msg.length > 0 && msg.payload == nullptr)) return -1;
  NetPacket* target = nullptr;
  for (NetPacket* p = m_pQueueHead; p != nullptr; p = p->next) {
    // Joining stops at kFillLimit, but a new packet takes any message up to kMaxBody: 1300 bytes
    // need 1304 and travel in a packet of their own. Class 1 messages may also follow the ten-byte
    // block of a waiting acknowledgement.
    if ((p->header.type == PKT_DATA || p->header.type == PKT_DATA_ACK) && p->Class() == cls &&
        p->sendCount == 0 && p->bodyLength + need <= kFillLimit) {
      target = p;
      break;
    }
  }
  if (target == nullptr) {
    target = NewDataPacket(cls);
    if (target == nullptr) return -1;
    InsertByClass(target);
  }
  uint8_t* at = target->body + target->bodyLength;
  platform::StoreU16LE(at, msg.length);
  platform::StoreU16LE(at + 2, msg.id);
  if (msg.length > 0) std::memcpy(at + 4, msg.payload, msg.length);
  target->bodyLength += static_cast<uint32_t>(need);
  return 0;
}

int CNetSendPool::QueueControl(uint8_t type, const void* data, size_t length) {
  if (length > kMaxBody || (length > 0 && data == nullptr)) return -1;
  NetPacket* p = AllocPacket();
  if (p == nullptr) return -1;
  p->header.type = type;
  // Reliable control packets get class 3, which puts them ahead of classes 7, 1 and 5 in the
  // queue; the others go out once as class 1 with sequence 0.
  const bool reliable = type == PKT_LEAVE || type == PKT_QUIT_CANCEL || type == PKT_CONTROL_61;
  p->header.flags = reliable ? 3 : 1;
  p->header.sequence = reliable ? NextSequence() : 0;
  if (length > 0) std::memcpy(p->body, data, length);
  p->bodyLength = static_cast<uint32_t>(length);
  InsertByClass(p);
  return 0;
}

void CNetSendPool::AckEntries(uint8_t out[kAckBlockSize]) const {
  std::memset(out, 0, kAckBlockSize);
  uint8_t last[kAckBlockSize];
  size_t lastCount = 0;
  for (int i = 0; i < static_cast<int>(kAckBlockSize); ++i) {
    // The window of ten starts at the cursor, so this walks from the oldest noted number to the
    // newest.
    const uint8_t v = m_Ring[(m_RingCursor + i) % kRingSize];
    if (v != 0) last[lastCount++] = v;
  }
  size_t n = 0;
  bool named[256] = {};
  // Numbers owing three namings come first, then two, then one, so a crowded block leaves out
  // those already named most often.
  for (uint8_t owed = kNamings; owed > 0 && n < kAckBlockSize; --owed) {
    for (int i = 0; i < m_OwedCount && n < kAckBlockSize; ++i) {
      const uint8_t v = m_Owed[i];
      if (m_NamingsOwed[v] != owed || !OwesNaming(v)) continue;
      out[n++] = v;
      named[v] = true;
    }
  }
  // Spare room repeats recent numbers that owe nothing more; the rest of the block stays zero.
  for (size_t i = 0; i < lastCount && n < kAckBlockSize; ++i)
    if (!named[last[i]]) out[n++] = last[i];
}

int CNetSendPool::UnnamedCount() const {
  int count = 0;
  for (int i = 0; i < m_OwedCount; ++i) count += m_NamingsOwed[m_Owed[i]] == kNamings ? 1 : 0;
  return count;
}

void CNetSendPool::Named(const uint8_t block[kAckBlockSize]) {
  if (m_OwedCount == 0) return;
  for (size_t i = 0; i < kAckBlockSize; ++i) {
    if (block[i] != 0 && m_NamingsOwed[block[i]] > 0) --m_NamingsOwed[block[i]];
  }
  int kept = 0;
  for (int i = 0; i < m_OwedCount; ++i) {
    // Compacts the list in place, keeping its order. A dropped number must go back to zero namings
    // owed, because NoteReceived lists a number again only when it finds zero there.
    if (OwesNaming(m_Owed[i])) m_Owed[kept++] = m_Owed[i];
    else m_NamingsOwed[m_Owed[i]] = 0;
  }
  m_OwedCount = kept;
}

int CNetSendPool::QueueAck() {
  NetPacket* p = AllocPacket();
  if (p == nullptr) return -1;
  p->header.type = PKT_DATA_ACK;
  p->header.flags = 1;
  AckEntries(p->body);
  // Namings are charged when the block is queued, not when it is sent.
  Named(p->body);
  p->bodyLength = kAckBlockSize;
  Append(m_pQueueHead, m_pQueueTail, p);
  return 0;
}

CNetSendPool::AckRefresh CNetSendPool::RefreshAck() {
  NetPacket* waiting = nullptr;
  for (NetPacket* p = m_pQueueHead; p != nullptr && waiting == nullptr; p = p->next) {
    if (p->header.type == PKT_DATA_ACK && p->sendCount == 0) waiting = p;
  }
  if (waiting == nullptr) return kNoneWaiting;
  uint8_t entries[kAckBlockSize];
  AckEntries(entries);
  for (size_t i = 0; i < kAckBlockSize; ++i) {
    const uint8_t n = waiting->body[i];
    // Replacing the block would lose a number already charged as named, so the waiting packet is
    // left as it is.
    if (n != 0 && std::find(entries, entries + kAckBlockSize, n) == entries + kAckBlockSize) return kWouldDrop;
  }
  // Only the numbers the waiting block did not name yet gain a naming: one block goes out.
  uint8_t added[kAckBlockSize] = {};
  for (size_t i = 0; i < kAckBlockSize; ++i)
    if (std::find(waiting->body, waiting->body + kAckBlockSize, entries[i]) == waiting->body + kAckBlockSize)
      added[i] = entries[i];
  // Only the first ten bytes change; messages packed behind the block and the body length stay as
  // they were.
  std::memcpy(waiting->body, entries, kAckBlockSize);
  Named(added);
  return kRefreshed;
}

void CNetSendPool::InsertBefore(NetPacket* p, NetPacket* before) {
  p->next = before;
  p->prev = before->prev;
  if (before->prev != nullptr) before->prev->next = p;
  else m_pQueueHead = p;
  before->prev = p;
}

void CNetSendPool::InsertByClass(NetPacket* p) {
  const int cls = p->Class();
  for (NetPacket* q = m_pQueueHead; q != nullptr; q = q->next) {
    // Class 3 goes behind the leading class 3 packets and class 7 ahead of the first unreliable
    // one; 1 and 5 go to the tail. In a queue of 3, 7, 1, a new 3 lands second and a new 7 third.
    if ((cls == 3 && q->Class() != 3) || (cls == 7 && !q->Reliable())) {
      InsertBefore(p, q);
      return;
    }
  }
  Append(m_pQueueHead, m_pQueueTail, p);
}

void CNetSendPool::PacketSent(NetPacket* p) {
  Unlink(m_pQueueHead, m_pQueueTail, p);
  ++p->sendCount;
  // An unreliable packet gives its slot back here, so the caller must not touch p afterwards.
  if (!p->Reliable()) {
    FreePacket(p);
    return;
  }
  // Renewed at every send, so the resend wait and the measured acknowledgement time both count
  // from the latest one.
  p->sendTime = platform::GetTickCount();
  m_InFlight[p->header.sequence] = 1;
  Append(m_pResendHead, m_pResendTail, p);
  ResendListChanged();
}

int CNetSendPool::ResendDue() {
  if (m_pResendHead == nullptr) return 0;
  // Each packet keeps its own schedule: a newer packet whose wait is over does not wait for an
  // older one whose longer wait still runs.
  const uint32_t now = platform::GetTickCount();
  NetPacket* p = m_pResendHead;
  while (p != nullptr && now - p->sendTime < p->resendTimeout) p = p->next;
  if (p == nullptr) return 1;
  if (m_pStats != nullptr) m_pStats->CountResent();
  Unlink(m_pResendHead, m_pResendTail, p);
  ResendListChanged();
  // From 2000 ms the waits double to 64000, giving six resends; the seventh wait, 128000, is above
  // the limit and ends in giving up. The sequence number stays in flight while the packet is
  // queued again.
  if (p->resendTimeout <= kGiveUpAbove) {
    InsertByClass(p);
    p->resendTimeout *= 2;
    return 1;
  }
  ++m_GivenUp;
  if (m_pStats != nullptr) m_pStats->CountGivenUp();
  platform::LogLine("WARNING::Reliable packet %u (type %u) given up after %u sends\n",
                    p->header.sequence, p->header.type, p->sendCount);
  m_InFlight[p->header.sequence] = 0;
  FreePacket(p);
  return 1;
}

void CNetSendPool::NoteReceived(uint8_t sequence) {
  if (sequence != 0) {
    // A number already listed keeps its place but owes the full three namings again.
    if (m_NamingsOwed[sequence] == 0) m_Owed[m_OwedCount++] = sequence;
    m_NamingsOwed[sequence] = kNamings;
    m_NotedAt[sequence] = ++m_Notings;
  }
  // The window moves on even for a repeat or a zero, so the oldest of the ten drops out each time.
  m_RingCursor = (m_RingCursor + 1) % kRingSize;
  uint8_t& tenth = m_Ring[(m_RingCursor + 9) % kRingSize];
  for (int i = 0; i < 9; ++i) {
    if (m_Ring[(m_RingCursor + i) % kRingSize] == sequence) {
      // The entry moving into the window is old; left there it would acknowledge a later
      // packet that reuses its number.
      tenth = 0;
      return;
    }
  }
  tenth = sequence;
}

void CNetSendPool::Acknowledge(NetPacket* p) {
  Unlink(m_pResendHead, m_pResendTail, p);
  ResendListChanged();
  m_InFlight[p->header.sequence] = 0;
  FreePacket(p);
}

uint32_t CNetSendPool::ProcessAcks(const uint8_t block[kAckBlockSize]) {
  const uint32_t now = platform::GetTickCount();
  uint64_t sum = 0;
  uint32_t count = 0;
  for (size_t i = 0; i < kAckBlockSize; ++i) {
    if (block[i] == 0) continue;
    for (NetPacket* p = m_pResendHead; p != nullptr;) {
      // Taken before Acknowledge, which clears the links of p and frees its slot.
      NetPacket* next = p->next;
      if (p->header.sequence == block[i]) {
        sum += now - p->sendTime;
        ++count;
        Acknowledge(p);
      }
      p = next;
    }
  }
  // A block that matches nothing keeps the previous average; matches after 40 and 60 ms give 50.
  if (count > 0) m_LastAverage = static_cast<uint32_t>(sum / count);
  return m_LastAverage;
}
