// A tiny HTTP server on 127.0.0.1 for page fetch tests: every request gets the body the test
// set for its path, optionally after a delay (ended early when the server stops). Records the
// request lines it saw.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hx::test {

class WebTestServer {
 public:
  struct Reply {
    std::string body;
    int32_t delayMs = 0;
  };
  WebTestServer();
  ~WebTestServer();
  uint16_t Port() const { return m_Port; }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_Port); }
  void Set(const std::string& path, Reply reply);
  std::vector<std::string> Requests();

 private:
  void Serve();
  void Answer(int client);

  int m_Listen = -1;
  uint16_t m_Port = 0;
  std::atomic<bool> m_Stop{false};
  std::mutex m_Mutex;
  std::map<std::string, Reply> m_Replies;
  std::vector<std::string> m_Requests;
  std::vector<std::thread> m_Clients;
  std::thread m_Thread;
};

}  // namespace hx::test
