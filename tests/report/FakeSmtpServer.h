// A scripted SMTP peer on 127.0.0.1 for the mail tests: it greets, hands every command line
// (and the DATA text, without its final ".") to a reply function and sends what that returns.
#pragma once

#include "platform/net/Net.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hx::test {

class FakeSmtpServer {
 public:
  // Special replies: kClose closes the connection, kSilent answers nothing.
  static constexpr const char* kClose = "<close>";
  static constexpr const char* kSilent = "<silent>";
  // As the greeting: "220 hi" and then continuation lines without pause, never a command read.
  static constexpr const char* kStreaming = "<streaming>";
  // Receives the command line without CR LF, or "DATA:" followed by the message text.
  using ReplyFn = std::function<std::string(const std::string& command)>;

  // An empty greeting is sent as nothing (silence); kClose closes at once.
  FakeSmtpServer(std::string greeting, ReplyFn reply);
  ~FakeSmtpServer();

  uint16_t Port() const { return m_port; }
  std::vector<std::string> Commands() const;
  int Connections() const { return m_connections.load(); }
  // The usual replies of a server that accepts everything.
  static std::string Accepting(const std::string& command);

 private:
  void Run();
  void Serve(platform::SOCKET client);
  void Record(const std::string& command);

  std::string m_greeting;
  ReplyFn m_reply;
  platform::SOCKET m_listen = platform::INVALID_SOCKET;
  uint16_t m_port = 0;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_connections{0};
  platform::SocketWaker m_waker;
  mutable std::mutex m_lock;
  std::vector<std::string> m_commands;
  std::thread m_thread;
};

}  // namespace hx::test
