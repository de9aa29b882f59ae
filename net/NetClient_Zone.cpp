// Sending on the zone connection: routing by state and id, the flush with compression, the
// local socket, the hello and the zone-transfer request.
#include "net/NetClient.h"

#include "net/Lzo.h"

#include <cstring>

using namespace platform;

namespace {

// Datagram bytes of a packet: LZO1X-1 for bodies over 500 bytes when it does not grow them.
size_t BuildDatagram(const NetPacket& p, uint8_t* out, void* work, bool allowCompression) {
  out[0] = p.header.type;
  out[1] = p.header.sequence;
  out[2] = p.header.flags;
  out[3] = 0;
  if (allowCompression && p.bodyLength > kCompressMin) {
    // `out` has room for the bound, so the body is packed in place.
    size_t packedLength = 0;
    if (LzoCompress(p.body, p.bodyLength, out + kPacketHeaderSize, &packedLength, work) &&
        packedLength <= p.bodyLength) {
      out[3] = 1;
      return kPacketHeaderSize + packedLength;
    }
  }
  std::memcpy(out + kPacketHeaderSize, p.body, p.bodyLength);
  return kPacketHeaderSize + p.bodyLength;
}

}  // namespace

size_t BuildZoneDatagram(const NetPacket& p, uint8_t* out, void* workMemory) {
  return BuildDatagram(p, out, workMemory, true);
}

int CNetClient::FlushSendQueue(bool allowCompression) {
  std::lock_guard<CriticalSection> lock(m_SendLock);
  if (m_Rebinding != 0) return 0;
  const SockAddrIn peer = MakeSockAddr(m_ZonePeerAddr, 0);
  SockAddrIn to = peer;
  to.port = m_ZonePeerPort;
  NetLogStats& stats = GlobalNetLogStats();
  while (NetPacket* p = m_SendPool.GetFirst()) {
    uint8_t datagram[kPacketHeaderSize + LzoBound(kMaxBody)];
    const size_t size = BuildDatagram(*p, datagram, m_LzoWork.data(), allowCompression);
    m_SendWatch.Begin();
    const int rc = sendto(m_UdpSocket.load(), datagram, static_cast<int>(size), to);
    m_SendWatch.End();
    if (rc < 0) {
      const int error = WSAGetLastError();
      if (error == WSAEWOULDBLOCK || error == WSAENOBUFS) return 0;
      // Flush failures are kept only while the log is on; a failed hello always.
      RecordError(static_cast<uint32_t>(error), NETLOC_UDP_SEND, allowCompression);
      m_LastError = 5;
      return -1;
    }
    stats.CountSent();
    m_SendPool.PacketSent(p);
  }
  return 0;
}

int CNetClient::QueueControlAndFlush(uint8_t type, const void* data, size_t length) {
  std::lock_guard<CriticalSection> lock(m_SendLock);
  if (m_SendPool.QueueControl(type, data, length) != 0) {
    LogLine("WARNING::COMMS:: No send slot for control packet %u\n", type);
    return -1;
  }
  return FlushSendQueue() < 0 ? -1 : 0;
}

int CNetClient::SendNormal(const MsgHeader& h, int cls) {
  // Class 0 (and any class without a receive queue) has no place on the zone connection.
  if (!IsZoneClass(cls)) {
    LogLine("WARNING::COMMS:: Message 0x%04X with packet class %d not sent to the zone\n", h.id, cls);
    return -1;
  }
  std::lock_guard<CriticalSection> lock(m_SendLock);
  const uint32_t now = GetTickCount();
  int rc = 0;
  if (now - m_LastFlush < m_FlushPeriod) {
    rc = m_SendPool.AddMessage(h, cls);
    m_SendPool.ResendDue();
  } else {
    m_LastFlush = now;
    QueueAcknowledgement();
    rc = m_SendPool.AddMessage(h, cls);
    m_SendPool.ResendDue();
    FlushSendQueue();
  }
  if (rc < 0) LogLine("WARNING::COMMS:: Message 0x%04X of %u bytes could not be placed\n", h.id, h.length);
  return rc < 0 ? -1 : 0;
}

int CNetClient::SendPlaying(const MsgHeader& h, int cls) {
  switch (h.id) {
    case MSG_SEND_MAIL:
      return SendWorldRequest(lobby::BuildMail(m_Request, m_szAccount, h), LOBBY_MAIL);
    case MSG_REQ_MAIL:
      return SendWorldRequest(lobby::BuildAccountOnly(m_Request, LOBBY_MAIL_REQUEST, m_szAccount), LOBBY_MAIL_REQUEST);
    case MSG_REQ_MOTD_LIST:
      return SendWorldRequest(lobby::BuildAccountOnly(m_Request, LOBBY_MOTD_LIST, m_szAccount), LOBBY_MOTD_LIST);
    case MSG_QUIT_REQUEST: return QueueControlAndFlush(PKT_LEAVE, nullptr, 0);
    case MSG_QUIT_CANCEL: return QueueControlAndFlush(PKT_QUIT_CANCEL, nullptr, 0);
    case MSG_LOAD_PROGRESS: return QueueControlAndFlush(PKT_LOAD_PROGRESS, nullptr, 0);
    case MSG_NET_CONTROL_61: return QueueControlAndFlush(PKT_CONTROL_61, nullptr, 0);
    case MSG_REQ_MOTD_LIST_NEW:
      if (h.length < 1 || h.payload == nullptr) return -1;
      return SendWorldRequest(lobby::BuildMotdListNew(m_Request, m_szAccount, h.payload[0]), 0);
    case MSG_REQ_MOTD_MESSAGES:
      if (h.length < 2 || h.payload == nullptr) return -1;
      return SendWorldRequest(lobby::BuildMotdMessages(m_Request, m_szAccount, h.payload[0], h.payload[1]), 0);
    case MSG_REQ_PC_DATA: {
      if (!IsZoneClass(cls)) return SendNormal(h, cls);
      std::lock_guard<CriticalSection> lock(m_SendLock);
      const int rc = m_SendPool.AddMessage(h, cls);
      FlushSendQueue();
      return rc < 0 ? -1 : 0;
    }
    case MSG_SEND_CHAT: {
      const uint8_t command = h.length >= 164 && h.payload != nullptr
                                  ? lobby::ChatCommandForChannel(LoadU32LE(h.payload + 160))
                                  : 0;
      if (command == 0) return SendNormal(h, cls);
      return SendWorldRequest(lobby::BuildChat(m_Request, m_szAccount, command, h), LOBBY_CHAT);
    }
    case MSG_MODIFY_FRIEND:
      if (h.length >= 4 && h.payload != nullptr)
        SendWorldRequest(lobby::BuildFriend(m_Request, m_szAccount, LoadU32LE(h.payload)), LOBBY_FRIEND);
      return SendNormal(h, cls);
    default: return SendNormal(h, cls);
  }
}

int CNetClient::Send(const MsgHeader& h, int packetClass) {
  switch (m_State.load()) {
    case STAT_LOBBY: {
      const size_t n = lobby::BuildGameMsg(m_Request, m_szAccount, h);
      if (n == 0) {
        LogLine("WARNING::COMMS:: Message 0x%04X of %u bytes too long for the world server\n", h.id, h.length);
        return -1;
      }
      return SendWorldRequest(n, 0);
    }
    case STAT_PLAYING: return SendPlaying(h, packetClass);
    default: return 0;
  }
}

int CNetClient::BindUdp() {
  std::lock_guard<CriticalSection> lock(m_SendLock);
  m_Rebinding = 1;
  const SOCKET old = m_UdpSocket.exchange(INVALID_SOCKET);
  if (old != INVALID_SOCKET) CloseUdpSocket(old);
  // Blocking for the receive thread's wait; sends never wait.
  const SOCKET s = socket(SOCK_DGRAM);
  uint32_t location = 0;
  if (s == INVALID_SOCKET) location = NETLOC_UDP_SOCKET;
  else if (SetReceiveTimeout(s, kReceiveWait) != 0 ||
           bind(s, MakeSockAddr(m_Config.bindAddress, GetUdpPort(m_LocalPortIndex))) != 0)
    location = NETLOC_UDP_BIND;
  if (location != 0) {
    RecordError(WSAGetLastError(), location);
    if (s != INVALID_SOCKET) closesocket(s);
    m_LastError = 2;
    SetState(STAT_DISCONNECTED);
    m_Rebinding = 0;
    return -1;
  }
  // Room for a burst of the zone's packets while the receive thread waits for a processor: a
  // datagram the queue has no room for is lost and comes again only with its resend. As much
  // as the system grants; a smaller queue still works.
  SetReceiveBuffer(s, kReceiveBuffer);
  m_UdpSocket = s;
  m_Rebinding = 0;
  m_Waker.Wake();
  return 0;
}

void CNetClient::CloseUdpSocket(SOCKET old) {
  shutdown(old, SD_RECEIVE);  // ends a wait in it (unconnected: fails with WSAENOTCONN but wakes)
  while (m_InReceive.load()) std::this_thread::yield();
  closesocket(old);
}

int CNetClient::ConnectZone(const char* address) {
  uint32_t addr = 0;
  if (address != nullptr && std::strcmp(address, m_szZoneAddress) != 0) {
    // Checked before anything changes, so a bad address leaves no half-made connection.
    addr = inet_addr(address);
    if (addr == INADDR_NONE || addr == INADDR_ANY) {
      LogLine("ERROR::COMMS:: Zone address \"%s\" is not a dotted IPv4 address\n", address);
      return -1;
    }
  }
  SetState(STAT_CONNECTING_TO_ZONE);
  if (address != nullptr) {
    if (std::strcmp(address, m_szZoneAddress) == 0) return 1;
    {
      std::lock_guard<CriticalSection> lock(m_SendLock);
      m_SendPool.Reset();
      m_ZonePeerAddr = addr;
      m_ZonePeerPort = htons(m_Config.zoneHelloPort);
    }
    {
      std::lock_guard<CriticalSection> lock(m_RecvLock);
      m_RcvPkt.Reset();
    }
    m_LocalPortIndex = (m_LocalPortIndex + 1) % 3;
    if (BindUdp() != 0) return -1;
    StrCopy(m_szZoneAddress, sizeof m_szZoneAddress, address);
  }
  std::lock_guard<CriticalSection> lock(m_SendLock);
  if (m_SendPool.QueueControl(PKT_ZONE_HELLO, m_szAccount, kAccountNameSize) != 0) {
    m_LastError = 6;
    return -1;
  }
  m_RequestTime = NowNonZero();
  if (FlushSendQueue(false) < 0) {
    m_LastError = 5;
    return -1;
  }
  return 0;
}

int CNetClient::RequestZoneTransfer(uint32_t zoneId, bool repeat) {
  SetState(STAT_ZONING);
  if (!repeat) m_Retries = 0;
  uint8_t body[4];
  StoreU32LE(body, zoneId);
  if (QueueControlAndFlush(PKT_ZONE_TRANSFER, body, sizeof body) != 0) return -1;
  m_RequestTime = NowNonZero();
  m_PendingZoneId = zoneId;
  return 0;
}
