// The receive thread of the zone connection: hello answers, control packets, acknowledgements
// and data packets into the receive queue.
#include "net/NetClient.h"

#include <unistd.h>

#include <cstring>
#include <vector>

using namespace platform;

namespace {

bool InMainLoopState(int32_t s) {
  return s == STAT_CONNECTING_TO_ZONE || s == STAT_PLAYING || s == STAT_DISCONNECTING_ZONE ||
         s == STAT_ZONING || s == STAT_ZONING_W;
}

constexpr int kRetry = 0;
constexpr int kFatal = -1;

}  // namespace

bool CNetClient::WaitWhileSuspended() {
  std::unique_lock<std::mutex> lock(m_ResumeMutex);
  if (m_RecvWatch.state == 2) {
    m_Suspended = true;
    m_InMainLoop = false;
  }
  m_ResumeCond.wait(lock, [this] { return !m_Suspended || m_StopThread; });
  return !m_StopThread;
}

bool CNetClient::FromZone(const SockAddrIn& from) const {
  if (from.addr != m_ZonePeerAddr.load()) return false;
  return from.port == htons(m_Config.zoneHelloPort) || from.port == m_ZonePeerPort.load();
}

// Only the zone server's address, from its hello port or the port it named, is heard.
bool CNetClient::AcceptSender(const SockAddrIn& from) {
  if (FromZone(from)) return true;
  ++m_Dropped;
  GlobalNetLogStats().CountDropped();
  return false;
}

void CNetClient::DropDatagram(const char* why, uint8_t type) {
  ++m_Dropped;
  GlobalNetLogStats().CountDropped();
  LogLine("WARNING::COMMS:: Datagram of type %u dropped: %s\n", type, why);
}

// Datagrams taken off the socket in one call and not handled yet (receive thread only).
struct CNetClient::RecvBatch {
  static constexpr int kSize = 32;
  RecvBatch() : storage(kSize * kMaxDatagram) {
    for (int i = 0; i < kSize; ++i) {
      slots[i].data = storage.data() + static_cast<size_t>(i) * kMaxDatagram;
      slots[i].capacity = static_cast<int>(kMaxDatagram);
    }
  }
  // The last datagram handed out goes back to be handed out again.
  void PutBack() { --next; }
  // The arrival tick of a datagram handed out, never before the one handed out before it: each
  // receive call carries its stamps onto the tick clock with its own reading of both clocks.
  uint32_t InOrder(uint32_t arrived) {
    if (haveArrived && static_cast<int32_t>(arrived - lastArrived) < 0) return lastArrived;
    haveArrived = true;
    lastArrived = arrived;
    return arrived;
  }
  std::vector<uint8_t> storage;
  DatagramSlot slots[kSize];
  int count = 0;
  int next = 0;
  SOCKET socket = INVALID_SOCKET;
  bool haveArrived = false;
  uint32_t lastArrived = 0;
};

// The next datagram: its size (*data points at it, *arrived is the tick it reached the host),
// kRetry when there was none, kFatal after a hard error. Waits in the receive call itself: a
// datagram, the socket's receive time-out, or a shutdown of the socket for receiving (stop, new
// socket) ends the wait.
int CNetClient::ReceiveOne(RecvBatch& batch, const uint8_t** data, SockAddrIn* from, uint32_t* arrived, bool mainLoop) {
  if (batch.next < batch.count && m_UdpSocket.load() != batch.socket) {
    // What was taken from a socket since closed goes with it, as if still in the socket.
    batch.count = batch.next = 0;
  }
  if (batch.next == batch.count) {
    // Marked before the socket is read: a new socket on the main thread either sees the mark
    // or is the socket read here.
    m_InReceive = true;
    const SOCKET s = m_UdpSocket.load();
    // The watch is busy around the call. A suspension asked meanwhile stays asked through a
    // time-out; a datagram that arrives ends it, and the thread goes on.
    if (m_RecvWatch.state != 2) m_RecvWatch.Begin();
    const int n = s != INVALID_SOCKET ? ReceiveWaiting(s, batch.slots, RecvBatch::kSize, true) : 0;
    const int error = WSAGetLastError();
    if (n > 0 || m_RecvWatch.state == 1) m_RecvWatch.End();
    m_InReceive = false;
    batch.socket = s;
    batch.next = 0;
    batch.count = n > 0 ? n : 0;
    if (s == INVALID_SOCKET) {
      WaitReadable(INVALID_SOCKET, &m_Waker, 10);
      return kRetry;
    }
    if (n == 0) return kRetry;
    if (n < 0) {
      if (error == WSAEWOULDBLOCK || error == WSAEINTR || error == WSAEINVAL || error == WSAENOTSOCK ||
          (mainLoop && error == WSAECONNRESET))
        return kRetry;
      RecordError(static_cast<uint32_t>(error), NETLOC_UDP_RECV, true);
      m_LastError = 5;
      return kFatal;
    }
  }
  const DatagramSlot& slot = batch.slots[batch.next++];
  *from = slot.from;
  if (slot.error == WSAEMSGSIZE) {
    DropDatagram("longer than 1536 bytes", 0);
    ++m_Seen;
    return kRetry;
  }
  if (slot.length == 0) {
    if (FromZone(*from)) DropDatagram("empty", 0);
    ++m_Seen;
    return kRetry;
  }
  *data = slot.data;
  *arrived = batch.InOrder(slot.arrived);
  return slot.length;
}

void CNetClient::ReceiveThread() {
  m_ThreadTid = static_cast<int>(gettid());
  RecvBatch batch;
  const uint8_t* data = nullptr;
  SockAddrIn from;
  uint32_t arrived = 0;
  while (WaitWhileSuspended()) {
    // Hello wait: the first answer of the zone.
    while (!m_StopThread && !m_InMainLoop && m_State == STAT_CONNECTING_TO_ZONE) {
      const int n = ReceiveOne(batch, &data, &from, &arrived, false);
      if (n == kFatal) return;
      if (n <= 0) continue;
      // The state moved on while the thread waited: the datagram waits for the next pass.
      if (m_StopThread || m_State != STAT_CONNECTING_TO_ZONE) {
        batch.PutBack();
        break;
      }
      GlobalNetLogStats().CountReceived();
      if (AcceptSender(from)) HandleHelloAnswer(data, static_cast<size_t>(n));
      ++m_Seen;
      if (m_State == STAT_ZONE_FAIL) return;
    }
    while (!m_StopThread && InMainLoopState(m_State)) {
      m_InMainLoop = true;
      const int n = ReceiveOne(batch, &data, &from, &arrived, true);
      if (n == kFatal) return;
      if (n <= 0) continue;
      if (m_StopThread || !InMainLoopState(m_State)) {
        batch.PutBack();
        break;
      }
      GlobalNetLogStats().CountReceived();
      const bool goOn = AcceptSender(from) ? HandleDatagram(data, static_cast<size_t>(n), arrived) : true;
      ++m_Seen;
      if (!goOn) return;
    }
    // Nothing to receive in this state: wait for a change instead of spinning.
    if (!m_StopThread && !InMainLoopState(m_State) && m_State != STAT_CONNECTING_TO_ZONE)
      WaitReadable(INVALID_SOCKET, &m_Waker, 50);
  }
}

void CNetClient::HandleHelloAnswer(const uint8_t* data, size_t size) {
  if (size < kPacketHeaderSize) return;
  if (data[0] == PKT_ZONE_PORT) {
    if (size < kPacketHeaderSize + 2 || data[3] != 0) {
      DropDatagram("zone port too short", data[0]);
      return;
    }
    m_ZonePeerPort = LoadU16LE(data + 4);  // network order as sent
    BindUdp();
    if (m_State == STAT_CONNECTING_TO_ZONE) SetState(STAT_CONNECTED_TO_ZONE);
  } else if (data[0] == PKT_ZONE_REFUSED) {
    SetState(STAT_ZONE_FAIL);
  }
}

// Acts on one datagram of the main loop; false ends the thread.
bool CNetClient::HandleDatagram(const uint8_t* data, size_t size, uint32_t arrived) {
  PacketHeader header;
  size_t length = 0;
  DatagramError error = DecodeDatagram(data, size, header, m_RecvBody, length);
  // Length checks come before the number is noted, so a damaged packet is not acknowledged.
  if (error == DatagramError::kNone) error = CheckZoneBody(header, m_RecvBody, length);
  if (error != DatagramError::kNone) {
    DropDatagram(DatagramErrorText(error), size > 0 ? data[0] : 0);
    return true;
  }
  if (IsReliableFlags(header.flags) && header.sequence == 0) {
    DropDatagram("reliable packet without a number", header.type);
    return true;
  }
  if (header.type == PKT_DATA || header.type == PKT_DATA_ACK) {
    // A message running past the body ends it: the whole messages before it are kept, and
    // the number and acknowledgements are still taken.
    const size_t start = header.type == PKT_DATA_ACK ? kAckBlockSize : 0;
    const size_t whole = WholePackedMsgsEnd(m_RecvBody, length, start);
    if (whole != length) {
      ++m_Dropped;
      GlobalNetLogStats().CountDropped();
      LogLine("WARNING::COMMS:: Datagram of type %u cut to its whole messages: %u of %u body bytes\n", header.type,
              static_cast<unsigned>(whole), static_cast<unsigned>(length));
      length = whole;
    }
  }
  if (IsReliableFlags(header.flags)) {
    std::lock_guard<CriticalSection> lock(m_SendLock);
    m_SendPool.NoteReceived(header.sequence);
    // A burst, or a main thread that does not send for a while: a block's worth of numbers not
    // yet named goes out now, before they leave the last ten.
    if (m_SendPool.UnnamedCount() >= static_cast<int>(kAckBlockSize)) {
      QueueAcknowledgement();
      FlushSendQueue();
    }
  }
  const int32_t state = m_State;
  switch (header.type) {
    case PKT_LEAVE: SetState(STAT_DISCONNECTED_ZONE); break;
    case PKT_ZONE_PORT: {
      const uint16_t port = LoadU16LE(m_RecvBody);
      if (state == STAT_DISCONNECTING_ZONE) {
        SetState(STAT_DISCONNECTED_ZONE);
      } else if (state == STAT_ZONING) {
        SetState(STAT_ZONING_W);
        m_ZoneChangeWanted = true;  // the main thread owns the TCP connection
      } else if (state == STAT_CONNECTING_TO_ZONE && ntohs(port) >= 40000) {
        m_ZonePeerPort = port;
        SetState(STAT_CONNECTED_TO_ZONE);
      }
      break;
    }
    case PKT_ZONE_REFUSED:
      if (state == STAT_ZONING) {
        SetState(STAT_ZONE_FAIL);
        return false;
      }
      break;
    case PKT_ZONE_INFO: HandleZoneInfo(header, m_RecvBody, length, arrived); break;
    case PKT_DATA_ACK: HandleData(header, m_RecvBody, length, true, arrived); break;
    case PKT_DATA: HandleData(header, m_RecvBody, length, false, arrived); break;
    default: break;
  }
  return true;
}

// One waiting acknowledgement packet is enough: while the game does not send, packets queued one
// per arrival would take every send slot, and a flush would carry blocks naming the same numbers. The waiting one is sent first when the new block would
// no longer name one of its numbers. Under the send-pool lock.
void CNetClient::QueueAcknowledgement() {
  const CNetSendPool::AckRefresh refresh = m_SendPool.RefreshAck();
  if (refresh == CNetSendPool::kWouldDrop) FlushSendQueue();
  if (refresh != CNetSendPool::kRefreshed) m_SendPool.QueueAck();
}

void CNetClient::HandleZoneInfo(const PacketHeader& header, const uint8_t* body, size_t length, uint32_t arrived) {
  if (IsReliableFlags(header.flags)) {
    char line[64];
    FormatBounded(line, sizeof line, "END OF ZONE UID IS  %u\n", header.sequence);
    OutputDebugStringA(line);
  }
  int queued = -1;
  uint8_t count = 0;
  uint32_t firstId = 0;
  {
    std::lock_guard<CriticalSection> lock(m_RecvLock);
    ParseZoneInfo(body, length, m_ZoneInfo);
    count = m_ZoneInfo.count;
    firstId = m_ZoneInfo.ids[0];
    RcvSlot* slot = m_RcvPkt.WriteSlot();
    if (slot != nullptr) {
      slot->header = PacketHeader{PKT_DATA, header.sequence, 3, 0};
      StoreU16LE(slot->body, static_cast<uint16_t>(kZoneInfoSize));
      StoreU16LE(slot->body + 2, MSG_END_OF_ZONE);
      std::memcpy(slot->body + 4, body, kZoneInfoSize);
      // Count as one byte with zero reserved bytes, so a 32-bit read of it agrees.
      std::memset(slot->body + 4 + 261, 0, 3);
      slot->bodyLength = kZoneInfoSize + 4;
      queued = m_RcvPkt.QueuePacket(0, arrived);
    }
  }
  if (queued == 0 && count == 1) RequestZoneTransfer(firstId);
}

void CNetClient::HandleData(const PacketHeader& header, const uint8_t* body, size_t length, bool withAcks,
                            uint32_t arrived) {
  const size_t offset = withAcks ? kAckBlockSize : 0;
  if (length > offset) {
    std::lock_guard<CriticalSection> lock(m_RecvLock);
    RcvSlot* slot = m_RcvPkt.WriteSlot();
    if (slot != nullptr) {
      slot->header = header;
      slot->header.compressed = 0;
      std::memcpy(slot->body, body, length);
      slot->bodyLength = static_cast<uint32_t>(length);
      m_RcvPkt.QueuePacket(static_cast<uint32_t>(offset), arrived);
    }
  }
  if (!withAcks) return;
  uint32_t average = 0;
  {
    std::lock_guard<CriticalSection> lock(m_SendLock);
    average = m_SendPool.ProcessAcks(body);
    QueueAcknowledgement();
  }
  if (m_RttLeft > 0) {
    m_RttSum += average;
    --m_RttLeft;
  } else {
    m_RoundTrip = m_RttSum / 10;
    m_RttLeft = 10;
    m_RttSum = 0;
  }
}
