// A log-in or world server (127.0.0.1 by default) for the tests and the local server: accepts one connection at a time, reads one
// lobby frame and answers as its script says (a reply, maybe in pieces; silence; a closed
// connection). It waits for a frame until it has come whole or the client closed the connection.
// Runs on its own thread.
#pragma once

#include "platform/net/Net.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace hx::peers {

using Bytes = std::vector<uint8_t>;

struct LobbyRequest {
  uint8_t command = 0;
  Bytes payload;
  Bytes raw;  // the whole frame as received
};

struct LobbyAction {
  enum Kind { kReply, kSilence, kClose } kind = kReply;
  Bytes bytes;                // the reply as sent (use LobbyFrameBytes)
  std::vector<size_t> pieces; // write sizes; empty = all at once
};

Bytes LobbyFrameBytes(uint8_t command, const Bytes& payload);
// A frame with a stated length that differs from the payload it carries.
Bytes LobbyFrameBytesWithLength(uint8_t command, uint16_t statedLength, const Bytes& payload);

// A TCP socket listening on the address and port (0 = any free port), its port in `bound`;
// INVALID_SOCKET when it cannot be bound (the port is taken).
platform::SOCKET ListenTcp(const char* address, uint16_t port, uint16_t* bound);

class LobbyPeer {
 public:
  using Script = std::function<LobbyAction(const LobbyRequest&)>;
  explicit LobbyPeer(Script script);
  // Listens on the given address and port (0 = any free port).
  LobbyPeer(Script script, const char* address, uint16_t port);
  ~LobbyPeer();
  uint16_t Port() const { return m_port; }
  // False when the listening socket could not be bound (the port is taken).
  bool Listening() const { return m_listener != platform::INVALID_SOCKET; }
  void SetScript(Script script);
  // Requests received so far (a copy).
  std::vector<LobbyRequest> Requests();
  // Waits (real time, bounded) until at least n requests have come in.
  bool WaitForRequests(size_t n, int milliseconds = 3000);
  // True when the connection from this client address is kept open without a reply.
  bool KeepsSilentTo(const platform::SockAddrIn& client);

 private:
  void Run();
  void Serve(platform::SOCKET s, const platform::SockAddrIn& from);
  bool ReadExactly(platform::SOCKET s, uint8_t* out, size_t n);

  platform::SOCKET m_listener = platform::INVALID_SOCKET;
  uint16_t m_port = 0;
  std::mutex m_mutex;
  std::condition_variable m_cond;
  Script m_script;
  std::vector<LobbyRequest> m_requests;
  std::vector<platform::SOCKET> m_silent;  // connections kept open without a reply
  std::vector<platform::SockAddrIn> m_silentTo;  // and their clients' addresses
  std::atomic<bool> m_stop{false};
  platform::SocketWaker m_waker;
  std::thread m_thread;
};

}  // namespace hx::peers
