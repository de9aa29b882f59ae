// One-request TCP exchanges with the log-in and world servers.
#include "net/NetClient.h"

#include <cstring>

using namespace platform;

// Carries one request and one reply over a fresh TCP connection, driven by socket notifications
// instead of blocking calls. Callers build the frame in m_Request, then ConnectTcp opens the
// socket and m_TcpPhase moves through connecting, sending and reading as OnSocketEvent calls
// SendTcp and ReceiveTcp. A complete reply closes the socket and is left in m_Reply with the phase
// kReplyWaiting, where Poll picks it up. Request, reply and phase exist once, so a new request
// discards the previous exchange.
int CNetClient::ConnectTcp(size_t frameLength, uint32_t addr, uint16_t port) {
  // One connection slot: a new request takes it over and closes the earlier socket.
  CloseTcp();
  m_RequestLength = frameLength;
  m_RequestSent = 0;
  m_TcpPeer = MakeSockAddr(addr, port);
  // Also drops a reply that Poll has not consumed yet, so it cannot be taken for the answer to
  // this request.
  m_TcpPhase = kIdle;
  m_Reply.Begin();
  const SOCKET s = socket(SOCK_STREAM);
  if (s == INVALID_SOCKET) {
    RecordError(WSAGetLastError(), NETLOC_TCP_SOCKET);
    m_LastError = 2;
    return -1;
  }
  m_TcpSocket = s;
  uint32_t location = 0;
  // Port 0 lets the system pick the local port. The chain stops at the first failing step, and
  // location stays 0 when they all pass.
  if (bind(s, MakeSockAddr(m_Config.bindAddress, 0)) != 0) location = NETLOC_TCP_BIND;
  else if (SetLingerAbort(s) != 0) location = NETLOC_TCP_SETSOCKOPT;
  else if (WSAAsyncSelect(s, m_Poster, kSocketMessage, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE) != 0)
    location = NETLOC_TCP_ASYNC;
  else if (connect(s, m_TcpPeer) != 0 && WSAGetLastError() != WSAEWOULDBLOCK) location = NETLOC_TCP_CONNECT;
  if (location != 0) {
    // The error is read before CloseTcp, whose socket calls could replace it.
    RecordError(WSAGetLastError(), location);
    CloseTcp();
    m_LastError = 2;
    return -1;
  }
  // Set before the notification below, since OnSocketEvent ignores FD_CONNECT in other phases.
  m_TcpPhase = kConnecting;
  // Poll measures kLobbyTimeout from here, so the 10000 ms cover the whole exchange and not just
  // the connect.
  m_ConnectTick = GetTickCount();
  if (WSAGetLastError() == 0 && m_Poster) m_Poster(kSocketMessage, s, WSAMAKESELECTREPLY(FD_CONNECT, 0));
  return 0;
}

int CNetClient::SendLobbyRequest(size_t frameLength, uint32_t addr, uint16_t port) {
  // A zero length is refused before ConnectTcp, so the open connection is not closed for it.
  if (frameLength == 0) return -1;
  return ConnectTcp(frameLength, addr, port);
}

int CNetClient::SendWorldRequest(size_t frameLength, uint8_t lastCommand) {
  if (frameLength == 0) return -1;
  // ReportLobbyResult uses this to tell which request a bare LOBBY_OK or LOBBY_FAIL answers; 0
  // keeps the previous command.
  if (lastCommand != 0) m_LastLobbyCommand = lastCommand;
  return ConnectTcp(frameLength, m_WorldServer, m_Config.worldPort);
}

// Leaves m_TcpPhase alone. After a connect, send or receive error it stays at kConnecting or
// above, which lets Poll's timeout in STAT_LOBBY report the failure.
void CNetClient::CloseTcp() {
  if (m_TcpSocket == INVALID_SOCKET) return;
  shutdown(m_TcpSocket, SD_SEND);
  closesocket(m_TcpSocket);
  m_TcpSocket = INVALID_SOCKET;
}

void CNetClient::OnSocketEvent(uint64_t socket, uint64_t lParam) {
  // Notifications of a socket that has since been closed belong to an earlier request.
  if (socket != m_TcpSocket || m_TcpSocket == INVALID_SOCKET) return;
  const uint32_t event = WSAGETSELECTEVENT(lParam);
  const uint32_t error = WSAGETSELECTERROR(lParam);
  if (event == FD_CONNECT) {
    // A repeated FD_CONNECT finds the phase already advanced and is ignored, so sending is not
    // started twice.
    if (m_TcpPhase != kConnecting) return;
    if (error != 0) {
      RecordError(error, NETLOC_TCP_CONNECT);
      CloseTcp();
      return;
    }
    m_TcpPhase = kSendPending;
    SendTcp();
  } else if (event == FD_WRITE) {
    if (m_TcpPhase == kSendPending) SendTcp();
  } else if (event == FD_READ) {
    if (m_TcpPhase == kReadHeader || m_TcpPhase == kReadBody) ReceiveTcp();
  }
}

// Sends from where the last call stopped. If 40 of 60 bytes go out, the phase stays kSendPending
// and a later FD_WRITE continues with the other 20.
void CNetClient::SendTcp() {
  const int n = send(m_TcpSocket, m_Request + m_RequestSent, static_cast<int>(m_RequestLength - m_RequestSent));
  if (n < 0) {
    if (WSAGetLastError() == WSAEWOULDBLOCK) return;
    RecordError(WSAGetLastError(), NETLOC_TCP_SEND);
    CloseTcp();
    return;
  }
  m_RequestSent += static_cast<size_t>(n);
  if (m_RequestSent >= m_RequestLength) m_TcpPhase = kReadHeader;
}

void CNetClient::ReceiveTcp() {
  for (;;) {
    // Asks for no more than the current part of the reply still lacks, then loops until the reply
    // is complete or the socket has no more data.
    const int n = recv(m_TcpSocket, m_Reply.WritePtr(), static_cast<int>(m_Reply.Missing()));
    if (n < 0) {
      if (WSAGetLastError() == WSAEWOULDBLOCK) return;
      RecordError(WSAGetLastError(), NETLOC_TCP_RECV);
      CloseTcp();
      return;
    }
    // The peer has closed its side; looping on would read 0 again and again.
    if (n == 0) return;
    switch (m_Reply.Advance(static_cast<size_t>(n))) {
      case CLobbyReply::kNeedMore:
        m_TcpPhase = m_Reply.InBody() ? kReadBody : kReadHeader;
        break;
      case CLobbyReply::kTooLong:
        LogLine("ERROR::COMMS:: Lobby reply %u announces %u bytes\n", m_Reply.Command(), m_Reply.Length());
        CloseTcp();
        m_TcpPhase = kIdle;
        // A nonzero m_LastError makes the next Poll report MSG_NET_DISCONNECTED.
        m_LastError = 8;
        return;
      case CLobbyReply::kComplete:
        CloseTcp();
        m_ReplyCommand = m_Reply.Command();
        m_ReplyLength = m_Reply.Length();
        // The payload stays in m_Reply only until the next ConnectTcp, so it must be parsed before
        // another request starts.
        m_TcpPhase = kReplyWaiting;
        return;
    }
  }
}

// ---- Front-end requests ----------------------------------------------------------------------

int CNetClient::Login(const char* host, const char* account, const char* password) {
  if (m_State != STAT_RUNNING || account == nullptr || password == nullptr) return -1;
  uint32_t addr = 0;
  if (!ResolveHostIPv4(host, &addr)) return -1;
  m_LoginServer = addr;
  if (SendLobbyRequest(lobby::BuildLogin(m_Request, account, password), addr, m_Config.loginPort) != 0)
    return -1;
  // Reached only with a connection under way. An unresolved host leaves STAT_RUNNING, so Login can
  // be called again.
  SetState(STAT_AUTHORIZING);
  return 0;
}

// With two worlds, op 1 returns the first without advancing; op 2 then returns the first, the
// second and null. The pointers refer into m_Worlds and end when the list is replaced or cleared.
const WorldListEntry* CNetClient::WorldListOp(int op, uint16_t* count) {
  if (count != nullptr) *count = static_cast<uint16_t>(m_Worlds.size());
  switch (op) {
    case 1:
      m_WorldCursor = 0;
      return m_Worlds.empty() ? nullptr : &m_Worlds[0];
    case 2:
      if (m_WorldCursor >= m_Worlds.size()) return nullptr;
      return &m_Worlds[m_WorldCursor++];
    case 3:
      SendLobbyRequest(lobby::BuildAccountOnly(m_Request, LOBBY_RELOGIN, m_szAccount), m_LoginServer,
                       m_Config.loginPort);
      return nullptr;
    default:
      return nullptr;
  }
}

int CNetClient::SelectWorld(uint16_t number) {
  if (m_Worlds.empty()) {
    m_LastError = 9;
    return -1;
  }
  // Numbers count from 1, and 0 also means the first world. With two worlds, 3 gives index 2 and
  // is refused.
  const size_t index = number == 0 ? 0 : number - 1u;
  if (index >= m_Worlds.size()) {
    m_LastError = 10;
    return -1;
  }
  const uint32_t addr = inet_addr(m_Worlds[index].address);
  if (addr == INADDR_NONE) {
    LogLine("ERROR::COMMS:: World \"%s\" has no valid address\n", m_Worlds[index].name);
    return -1;
  }
  SetState(STAT_AUTHENTICATING_WORLD);
  // Kept because EnterWorld and SendWorldRequest connect to the same server.
  m_WorldServer = addr;
  return SendLobbyRequest(lobby::BuildAccountOnly(m_Request, LOBBY_SELECT_WORLD, m_szAccount), addr,
                          m_Config.worldPort);
}

int CNetClient::EnterWorld(uint8_t slot) {
  SetState(STAT_GETTING_ZONE_INFO);
  return SendLobbyRequest(lobby::BuildEnterWorld(m_Request, m_szAccount, slot), m_WorldServer, m_Config.worldPort);
}

int CNetClient::Logout() {
  const int32_t state = m_State;
  if (state == STAT_AUTHORIZED || state == STAT_LOBBY) {
    // The log-out goes to the server last connected to. Its port is in network order, hence the
    // ntohs below.
    const SockAddrIn peer = m_TcpPeer;
    SetState(STAT_DISCONNECTING_AUTHWORLD);
    SendLobbyRequest(lobby::BuildAccountOnly(m_Request, LOBBY_LOGOUT, m_szAccount), peer.addr, ntohs(peer.port));
  } else if (state == STAT_PLAYING) {
    QueueControlAndFlush(PKT_LEAVE, nullptr, 0);
    // Starts the 6000 ms after which PollAfter ends STAT_DISCONNECTING_ZONE and reports the
    // disconnect.
    m_RequestTime = NowNonZero();
    SetState(STAT_DISCONNECTING_ZONE);
  }
  return 0;
}

int CNetClient::SendZoneChange() {
  // Reuses the address of the last TCP request. The result is not passed on; in STAT_ZONING,
  // PollZoning repeats the request after kZoneRetryWait.
  SendLobbyRequest(lobby::BuildAccountOnly(m_Request, LOBBY_ZONE_CHANGE, m_szAccount), m_TcpPeer.addr,
                   ntohs(m_TcpPeer.port));
  return 1;
}
