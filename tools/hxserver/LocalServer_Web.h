// The local servers' web host: a small HTTP server that answers GET requests for the in-game
// facts page ("/ingamefacts/...") with a page of its own. Every request is recorded with its
// path; a malformed request, a head longer than its cap or any method but GET is answered with
// 400, an unknown path with 404. One connection at a time, on its own thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "platform/net/Net.h"

namespace hx::server {

class FactsWeb {
 public:
  static constexpr size_t kMaxHead = 4096;
  static constexpr uint32_t kReadMs = 3000;

  using RecordFn = std::function<void(const std::string&)>;
  using CountFn = std::function<uint32_t()>;
  // Listens on the address and port (0 = any free port); `record` gets one line a request;
  // `playersOnline` gives the page's count of players online when a request is answered.
  FactsWeb(const char* address, uint16_t port, RecordFn record, CountFn playersOnline);
  ~FactsWeb();
  FactsWeb(const FactsWeb&) = delete;
  FactsWeb& operator=(const FactsWeb&) = delete;

  bool Listening() const { return m_listener != platform::INVALID_SOCKET; }
  uint16_t Port() const { return m_port; }

  // The answer (status line, head and body) to one request head, and the record line for it.
  static std::string Answer(const std::string& head, uint32_t playersOnline, std::string* recordLine);

 private:
  void Run();
  void Serve(platform::SOCKET s);

  RecordFn m_record;
  CountFn m_playersOnline;
  platform::SOCKET m_listener = platform::INVALID_SOCKET;
  uint16_t m_port = 0;
  std::atomic<bool> m_stop{false};
  platform::SocketWaker m_waker;
  std::thread m_thread;
};

}  // namespace hx::server
