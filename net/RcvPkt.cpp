// Receive slots, class queues, duplicate ring and the message reader.
#include "net/RcvPkt.h"

#include "platform/sys/Sys.h"

#include <algorithm>
#include <cstring>

CRcvPkt::CRcvPkt() : m_Slots(kSlotCount), m_SeenBodies(256 * kMaxBody) { Reset(); }

void CRcvPkt::Reset() {
  m_FreeList = Queue{};
  for (int i = 1; i < kSlotCount; ++i) m_FreeList.Push(&m_Slots[i]);
  m_pWrite = &m_Slots[0];
  m_pWrite->next = nullptr;
  for (Queue& q : m_Queues) q = Queue{};
  m_pCurrent = nullptr;
  m_Used = 0;
  m_Arrivals = 0;
  std::memset(m_Seen, 0, sizeof m_Seen);
}

int CRcvPkt::QueueIndex(int cls) {
  switch (cls) {
    case 3: return 0;
    case 1: return 1;
    case 7: return 2;
    case 5: return 3;
    default: return -1;
  }
}

bool CRcvPkt::AcceptReliable(const RcvSlot& s, uint32_t& readOffset) {
  const uint8_t n = s.header.sequence;
  uint8_t* recorded = m_SeenBodies.data() + static_cast<size_t>(n) * kMaxBody;
  ++m_Arrivals;
  if (m_Seen[n] && m_Arrivals - m_SeenAt[n] <= kRecordSpan) {
    const uint32_t before = m_SeenLength[n];
    if (std::memcmp(recorded, s.body, std::min(before, s.bodyLength)) == 0) {
      // Still in the sender's hands: the record lives on from this copy.
      m_SeenAt[n] = m_Arrivals;
      if (s.bodyLength <= before) return false;  // the same packet, or an earlier shorter copy
      readOffset = std::max(readOffset, before);  // grown: only what was added
    }
    // A body that differs is a new packet under a reused number.
  }
  m_Seen[n] = true;
  m_SeenAt[n] = m_Arrivals;
  m_SeenLength[n] = static_cast<uint16_t>(s.bodyLength);
  std::memcpy(recorded, s.body, s.bodyLength);
  return true;
}

int CRcvPkt::QueuePacket(uint32_t readOffset) {
  RcvSlot* s = m_pWrite;
  if (s == nullptr) return -1;
  const int cls = ClassOfFlags(s->header.flags);
  const int index = QueueIndex(cls);
  if (index < 0) return -1;
  // Number 0 is no reliable number; such a packet is not judged (the receive thread drops
  // reliable data numbered 0 before it gets here).
  if (IsReliableFlags(s->header.flags) && s->header.sequence != 0 && !AcceptReliable(*s, readOffset)) return 1;
  s->readOffset = readOffset;
  m_Queues[index].Push(s);
  if (cls == 1) {
    std::string when = platform::LocalTimeText();
    if (!when.empty() && when.back() == '\n') when.pop_back();
    const uint32_t n = s->bodyLength >= 4 ? s->bodyLength - 4 : 0;
    char line[160];
    platform::FormatBounded(line, sizeof line,
                            "%s - CRcvPkt::QueuePacket() - Queueing Quick UNGUAR packet size %d CRC%u\n",
                            when.c_str(), static_cast<int>(s->bodyLength) - 4, m_Crc.Compute(s->body, n));
    platform::OutputDebugStringA(line);
  }
  ++m_Used;
  m_pWrite = m_FreeList.Pop();
  return 0;
}

RcvSlot* CRcvPkt::Dequeue() {
  for (Queue& q : m_Queues) {
    if (RcvSlot* s = q.Pop()) return s;
  }
  return nullptr;
}

void CRcvPkt::Release(RcvSlot* slot) {
  --m_Used;
  slot->next = nullptr;
  if (m_pWrite == nullptr) {
    m_pWrite = slot;
    return;
  }
  m_FreeList.Push(slot);
}

void CRcvPkt::TakeNext() {
  Release(m_pCurrent);
  m_pCurrent = Dequeue();
}

int CRcvPkt::GetMessage(MsgHeader& out) {
  if (m_pCurrent == nullptr) m_pCurrent = Dequeue();
  if (m_pCurrent == nullptr) return 0;
  RcvSlot* s = m_pCurrent;
  // The real body length bounds every read.
  if (s->readOffset + kPackedMsgHeader > s->bodyLength) {
    TakeNext();
    return 0;
  }
  const uint16_t length = platform::LoadU16LE(s->body + s->readOffset);
  if (length > kMaxMsgLength) {
    TakeNext();
    return 0;
  }
  const uint16_t id = platform::LoadU16LE(s->body + s->readOffset + 2);
  if (length > s->bodyLength - s->readOffset - kPackedMsgHeader) {
    TakeNext();
    return 0;
  }
  out.length = length;
  out.id = id;
  s->readOffset += kPackedMsgHeader;
  if (length > 0) {
    std::memcpy(out.payload, s->body + s->readOffset, length);
    s->readOffset += length;
  }
  if (s->readOffset >= s->bodyLength) {
    TakeNext();
    return 2;
  }
  return 1;
}
