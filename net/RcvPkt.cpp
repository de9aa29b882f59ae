// Receive slots, class queues, duplicate ring and the message reader.
#include "net/RcvPkt.h"

#include "platform/sys/Sys.h"

#include <cstring>

CRcvPkt::CRcvPkt() : m_Slots(kSlotCount) { Reset(); }

void CRcvPkt::Reset() {
  m_FreeList = Queue{};
  for (int i = 1; i < kSlotCount; ++i) m_FreeList.Push(&m_Slots[i]);
  m_pWrite = &m_Slots[0];
  m_pWrite->next = nullptr;
  for (Queue& q : m_Queues) q = Queue{};
  m_pCurrent = nullptr;
  m_Used = 0;
  for (Recent& r : m_Ring) r = Recent{};
  m_RingCursor = 1;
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

bool CRcvPkt::SeenRecently(uint8_t sequence, uint32_t crc) const {
  for (const Recent& r : m_Ring) {
    if (r.sequence == sequence && r.crc == crc) return true;
  }
  return false;
}

int CRcvPkt::QueuePacket(uint32_t readOffset) {
  RcvSlot* s = m_pWrite;
  if (s == nullptr) return -1;
  if (IsReliableFlags(s->header.flags)) {
    const uint32_t crc = m_Crc.Compute(s->body, s->bodyLength);
    if (SeenRecently(s->header.sequence, crc)) return 1;
    m_Ring[m_RingCursor] = Recent{s->header.sequence, crc};
    m_RingCursor = (m_RingCursor + 1) % kRingSize;
  }
  const int cls = ClassOfFlags(s->header.flags);
  const int index = QueueIndex(cls);
  if (index < 0) return -1;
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
