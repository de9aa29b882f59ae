// Receive slots, class queues, the record of reliable packets and the message reader.
#include "net/RcvPkt.h"

#include "platform/sys/Sys.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr uint32_t kNumbers = 255;      // reliable numbers run 1..255
constexpr uint32_t kFirstPlace = 1u << 20;  // the first packet's place; none was sent before it
}  // namespace

CReliableRecord::CReliableRecord() : m_Bodies(std::make_unique_for_overwrite<uint8_t[]>(256 * kMaxBody)) { Reset(); }

void CReliableRecord::Reset() {
  m_HaveNewest = false;
  m_Newest = 0;
  m_NewestPlace = kFirstPlace;
  std::memset(m_Seen, 0, sizeof m_Seen);
}

uint32_t CReliableRecord::PlaceOf(uint8_t n, uint32_t now) const {
  if (!m_HaveNewest) return kFirstPlace;
  const uint32_t ahead = (static_cast<uint32_t>(n) + kNumbers - m_Newest) % kNumbers;
  const uint32_t behind = m_NewestPlace - (kNumbers - ahead);
  if (ahead > static_cast<uint32_t>(kMaxUnacknowledged)) return behind;
  // Farther ahead than a first send lies, on the schedule of one of the first four resends at the
  // place behind: a packet whose first sends were lost while the numbers went on a round less a
  // few. (The fifth and sixth are left out: at a rate where they fit every place behind, packets
  // placed behind would never move the newest on.)
  if (ahead <= static_cast<uint32_t>(kMaxLead) || static_cast<int32_t>(behind - kFirstPlace) < 0)
    return m_NewestPlace + ahead;
  const int resend = SendOnSchedule(now - m_ReachedTick[n], 1);
  return resend >= 1 && resend <= 4 ? behind : m_NewestPlace + ahead;
}

void CReliableRecord::Reach(uint8_t n, uint32_t place, uint32_t now) {
  if (!m_HaveNewest) {
    // The places before the first packet count as reached with it.
    std::fill(std::begin(m_ReachedTick), std::end(m_ReachedTick), now);
    m_HaveNewest = true;
    m_Newest = n;
    m_NewestPlace = place;
    return;
  }
  for (uint32_t p = m_NewestPlace + 1; static_cast<int32_t>(p - place) <= 0; ++p) {
    m_Newest = static_cast<uint8_t>(m_Newest % kNumbers + 1);
    m_ReachedTick[m_Newest] = now;
  }
  m_NewestPlace = place;
}

bool CReliableRecord::OnResendSchedule(uint32_t age, uint32_t at) {
  return age + kEarly + kEarlyPerSecond * (at / 1000) >= at && age <= at + kLate;
}

int CReliableRecord::SendOnSchedule(uint32_t sinceReached, int first) {
  for (int k = first; k <= 6; ++k) {
    const uint32_t at = CNetSendPool::ResendAfter(CNetSendPool::kInitialTimeout, k);
    if (sinceReached + kEarlyNew >= at && sinceReached <= at + kLateNew) return k;
  }
  return -1;
}

bool CReliableRecord::NewUse(uint8_t n, uint32_t place, uint32_t now) const {
  if (place == m_Place[n]) return false;
  const uint32_t age = now - m_SentBy[n];
  if (age > kCopyHorizon) return true;
  if (age < kEarliestRound) return false;
  const int32_t lead = static_cast<int32_t>(place - m_NewestPlace);
  if (lead <= 0) {
    // The place was reached, used or passed over. A copy that arrived after it was reached shows
    // the sender still held the packet there: it passed over the number.
    const uint32_t reached = m_ReachedTick[n];
    if (static_cast<int32_t>(m_LastCopy[n] - reached) >= static_cast<int32_t>(kLate)) return false;
    const int copy = LateResendOnSchedule(age);
    if (copy < 0) return true;
    // On a late resend's schedule: new when it fits the schedule of a packet sent at that place
    // after fewer sends than the copy (whose sends all went unacknowledged).
    const int send = SendOnSchedule(now - reached, 0);
    return send >= 0 && send < copy;
  }
  if (LateResendOnSchedule(age) < 0) return true;
  // The number's place was passed since the record's with nothing under it, and no copy came
  // after: the sender held the packet there, and this is its late resend.
  if (static_cast<int32_t>(place - kNumbers - m_Place[n]) > 0 &&
      static_cast<int32_t>(m_LastCopy[n] - m_ReachedTick[n]) < 0)
    return false;
  return lead <= kMaxLead;
}

bool CReliableRecord::Accept(uint8_t type, uint8_t n, const uint8_t* body, uint32_t length, uint32_t now,
                             uint32_t& readOffset) {
  const uint32_t place = PlaceOf(n, now);
  uint8_t* recorded = m_Bodies.get() + static_cast<size_t>(n) * kMaxBody;
  if (m_Seen[n] && m_Type[n] == type && !NewUse(n, place, now)) {
    const uint32_t before = m_Length[n];
    const uint32_t common = std::min(before, length);
    if (common == 0 || std::memcmp(recorded, body, common) == 0) {
      // The packet again, or an earlier and shorter copy of it.
      m_LastCopy[n] = now;
      if (length <= before) return false;
      readOffset = std::max(readOffset, before);  // grown: only what was added
      m_Length[n] = static_cast<uint16_t>(length);
      std::memcpy(recorded, body, length);
      return true;
    }
    // Other contents: a new packet under a number that came round again.
  }
  if (!m_HaveNewest || static_cast<int32_t>(place - m_NewestPlace) > 0) Reach(n, place, now);
  m_Seen[n] = true;
  m_Type[n] = type;
  m_Place[n] = place;
  m_SentBy[n] = m_ReachedTick[n];
  m_LastCopy[n] = now;
  m_Length[n] = static_cast<uint16_t>(length);
  if (length > 0) std::memcpy(recorded, body, length);
  return true;
}

// The slots' room is taken at once (untouched until used); a slot is made when the queue first
// needs it, so a client that receives little never fills the 1000.
CRcvPkt::CRcvPkt() {
  m_Slots.reserve(kSlotCount);
  Reset();
}

RcvSlot* CRcvPkt::FreeSlot() {
  if (RcvSlot* slot = m_FreeList.Pop()) return slot;
  if (m_Slots.size() < static_cast<size_t>(kSlotCount)) return &m_Slots.emplace_back();  // never beyond the room taken
  return nullptr;
}

void CRcvPkt::Reset() {
  m_FreeList = Queue{};
  for (RcvSlot& slot : m_Slots) m_FreeList.Push(&slot);
  m_pWrite = FreeSlot();
  for (Queue& q : m_Queues) q = Queue{};
  m_pCurrent = nullptr;
  m_Used = 0;
  m_Record.Reset();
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

int CRcvPkt::QueuePacket(uint32_t readOffset, uint32_t arrived) {
  RcvSlot* s = m_pWrite;
  if (s == nullptr) return -1;
  const int cls = ClassOfFlags(s->header.flags);
  const int index = QueueIndex(cls);
  if (index < 0) return -1;
  // Number 0 is no reliable number; such a packet is not judged (the receive thread drops
  // reliable data numbered 0 before it gets here).
  if (IsReliableFlags(s->header.flags) && s->header.sequence != 0 &&
      !m_Record.Accept(s->header.type, s->header.sequence, s->body, s->bodyLength, arrived, readOffset))
    return 1;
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
  m_pWrite = FreeSlot();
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

// Length of the held packet's next message when the packet holds it whole; -1 when not.
int CRcvPkt::NextLength() const {
  const RcvSlot* s = m_pCurrent;
  // The real body length bounds every read.
  if (s->readOffset + kPackedMsgHeader > s->bodyLength) return -1;
  const uint16_t length = platform::LoadU16LE(s->body + s->readOffset);
  if (length > kMaxMsgLength || length > s->bodyLength - s->readOffset - kPackedMsgHeader) return -1;
  return length;
}

void CRcvPkt::CopyMessage(MsgHeader& out, uint16_t length) {
  RcvSlot* s = m_pCurrent;
  out.length = length;
  out.id = platform::LoadU16LE(s->body + s->readOffset + 2);
  s->readOffset += kPackedMsgHeader;
  if (length > 0) {
    std::memcpy(out.payload, s->body + s->readOffset, length);
    s->readOffset += length;
  }
}

bool CRcvPkt::ReadHeld(MsgHeader& out) {
  if (m_pCurrent == nullptr) return false;
  const int length = NextLength();
  if (length < 0 || m_pCurrent->readOffset + kPackedMsgHeader + static_cast<uint32_t>(length) >= m_pCurrent->bodyLength)
    return false;
  CopyMessage(out, static_cast<uint16_t>(length));
  return true;
}

int CRcvPkt::GetMessage(MsgHeader& out) {
  if (m_pCurrent == nullptr) m_pCurrent = Dequeue();
  if (m_pCurrent == nullptr) return 0;
  const int length = NextLength();
  if (length < 0) {
    TakeNext();
    return 0;
  }
  CopyMessage(out, static_cast<uint16_t>(length));
  if (m_pCurrent->readOffset >= m_pCurrent->bodyLength) {
    TakeNext();
    return 2;
  }
  return 1;
}
