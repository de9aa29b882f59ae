// Test log-in and world server.
#include "tools/netpeers/LobbyPeer.h"

#include <chrono>

namespace hx::peers {

using namespace platform;

Bytes LobbyFrameBytes(uint8_t command, const Bytes& payload) {
  return LobbyFrameBytesWithLength(command, static_cast<uint16_t>(payload.size()), payload);
}

// The stated length goes in low byte first and is not compared with the payload, so a frame can
// claim more or fewer bytes than it carries.
Bytes LobbyFrameBytesWithLength(uint8_t command, uint16_t statedLength, const Bytes& payload) {
  Bytes out{command, static_cast<uint8_t>(statedLength), static_cast<uint8_t>(statedLength >> 8)};
  for (uint8_t v_ : payload) out.push_back(v_);
  return out;
}

// Port 0 lets the system pick a free port, which ListenTcp reads back with getsockname.
LobbyPeer::LobbyPeer(Script script) : LobbyPeer(std::move(script), "127.0.0.1", 0) {}

SOCKET ListenTcp(const char* address, uint16_t port, uint16_t* bound) {
  SOCKET s = socket(SOCK_STREAM);
  if (s != INVALID_SOCKET) SetReuseAddress(s, true);
  if (s != INVALID_SOCKET && (bind(s, MakeSockAddr(inet_addr(address), port)) != 0 || listen(s, 8) != 0)) {
    closesocket(s);
    s = INVALID_SOCKET;
  }
  if (s == INVALID_SOCKET) return s;
  SockAddrIn addr;
  getsockname(s, &addr);
  *bound = ntohs(addr.port);
  return s;
}

// The thread starts last, once the script and listener it uses are set. If listening fails, no
// thread runs and the destructor has none to join.
LobbyPeer::LobbyPeer(Script script, const char* address, uint16_t port) : m_script(std::move(script)) {
  m_listener = ListenTcp(address, port, &m_port);
  if (m_listener == INVALID_SOCKET) return;
  m_thread = std::thread([this] { Run(); });
}

LobbyPeer::~LobbyPeer() {
  // The flag must be set before the wake, or the thread could wake, find it false and wait again.
  // The sockets are closed only after the join, as the thread may still be using them.
  m_stop = true;
  m_waker.Wake();
  if (m_thread.joinable()) m_thread.join();
  for (SOCKET s : m_silent) closesocket(s);
  if (m_listener != INVALID_SOCKET) closesocket(m_listener);
}

void LobbyPeer::SetScript(Script script) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_script = std::move(script);
}

std::vector<LobbyRequest> LobbyPeer::Requests() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_requests;
}

bool LobbyPeer::WaitForRequests(size_t n, int milliseconds) {
  std::unique_lock<std::mutex> lock(m_mutex);
  // `n` counts all requests since construction, not those since this call, so it returns at once
  // when enough are already there.
  return m_cond.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return m_requests.size() >= n; });
}

// TCP may deliver the bytes in several parts, so it reads on until `n` are there. A closed
// connection, an error or a stop gives false.
bool LobbyPeer::ReadExactly(SOCKET s, uint8_t* out, size_t n) {
  size_t have = 0;
  while (have < n) {
    // However long the client takes: a loaded client sends its request only once it has
    // handled the connect's notification.
    const int ready = WaitReadable(s, &m_waker, 0xFFFFFFFFu);
    if (m_stop || ready < 0) return false;
    if (ready == 0) continue;
    const int got = recv(s, out + have, static_cast<int>(n - have));
    if (got <= 0) return false;
    have += static_cast<size_t>(got);
  }
  return true;
}

void LobbyPeer::Run() {
  while (!m_stop) {
    if (WaitReadable(m_listener, &m_waker, 0xFFFFFFFFu) != 1) continue;
    SockAddrIn from;
    SOCKET s = accept(m_listener, &from);
    // Served on this same thread, so clients are handled one after another and later ones wait in
    // the listen queue.
    if (s != INVALID_SOCKET) Serve(s, from);
  }
}

bool LobbyPeer::KeepsSilentTo(const SockAddrIn& client) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const SockAddrIn& a : m_silentTo) {
    if (a == client) return true;
  }
  return false;
}

void LobbyPeer::Serve(SOCKET s, const SockAddrIn& from) {
  LobbyRequest request;
  uint8_t header[3];
  if (!ReadExactly(s, header, 3)) {
    closesocket(s);
    return;
  }
  const size_t length = header[1] | (header[2] << 8);
  request.command = header[0];
  request.payload.resize(length);
  if (length > 0 && !ReadExactly(s, request.payload.data(), length)) {
    closesocket(s);
    return;
  }
  request.raw.assign(header, header + 3);
  for (uint8_t v_ : request.payload) request.raw.push_back(v_);
  LobbyAction action;
  // Recorded before the reply goes out: whoever has the reply finds its request recorded.
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The script runs with m_mutex held, so it must not call SetScript, Requests or another method
    // that locks it. Without a script the connection is just closed.
    action = m_script ? m_script(request) : LobbyAction{LobbyAction::kClose, {}, {}};
    m_requests.push_back(request);
    if (action.kind == LobbyAction::kSilence) {
      // The socket stays open without an answer and now belongs to m_silent; the destructor closes
      // it.
      m_silent.push_back(s);
      m_silentTo.push_back(from);
    }
  }
  m_cond.notify_all();
  if (action.kind == LobbyAction::kReply) {
    size_t at = 0, k = 0;
    while (at < action.bytes.size()) {
      // The last piece size repeats until the bytes run out: 10 bytes with pieces 3, 2 go as 3, 2,
      // 2, 2, 1. Without pieces all goes in one send.
      size_t n = action.pieces.empty() ? action.bytes.size() - at : action.pieces[std::min(k++, action.pieces.size() - 1)];
      n = std::min(n, action.bytes.size() - at);
      send(s, action.bytes.data() + at, static_cast<int>(n));
      at += n;
      if (!action.pieces.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  if (action.kind != LobbyAction::kSilence) {
    shutdown(s, SD_SEND);
    closesocket(s);
  }
}

}  // namespace hx::peers
