// Scripted SMTP peer for the mail tests.
#include "tests/report/FakeSmtpServer.h"

using namespace platform;

namespace hx::test {

// The members named here and those with defaults in the header are set before this body runs, so
// the thread started at its end finds the waker, the lock and the flags ready.
FakeSmtpServer::FakeSmtpServer(std::string greeting, ReplyFn reply)
    : m_greeting(std::move(greeting)), m_reply(std::move(reply)) {
  m_listen = socket(SOCK_STREAM);
  SetReuseAddress(m_listen, true);
  // Port 0 lets the system pick a free port, so servers of different tests don't collide;
  // getsockname then reads back the chosen one for Port().
  bind(m_listen, MakeSockAddr(inet_addr("127.0.0.1"), 0));
  listen(m_listen, 8);
  SockAddrIn local{};
  getsockname(m_listen, &local);
  m_port = ntohs(local.port);
  m_thread = std::thread([this] { Run(); });
}

// The flag must be set before the wake: a thread woken from its wait looks at m_stop next and
// would otherwise wait again. The listening socket is closed after the join because Run() still
// uses it until then.
FakeSmtpServer::~FakeSmtpServer() {
  m_stop.store(true);
  m_waker.Wake();
  m_thread.join();
  closesocket(m_listen);
}

// Returns a copy taken under the lock, as the server thread may still be adding commands while a
// test looks at the list.
std::vector<std::string> FakeSmtpServer::Commands() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_commands;
}

void FakeSmtpServer::Record(const std::string& command) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_commands.push_back(command);
}

std::string FakeSmtpServer::Accepting(const std::string& command) {
  if (command.rfind("EHLO", 0) == 0 || command.rfind("HELO", 0) == 0) return "250 fake.test\r\n";
  if (command == "DATA") return "354 go ahead\r\n";
  if (command.rfind("DATA:", 0) == 0) return "250 queued\r\n";
  if (command == "QUIT") return "221 bye\r\n";
  return "250 OK\r\n";
}

void FakeSmtpServer::Run() {
  while (!m_stop.load()) {
    if (WaitReadable(m_listen, &m_waker, 0xFFFFFFFFu) != 1) continue;
    SockAddrIn from{};
    const SOCKET client = accept(m_listen, &from);
    if (client == INVALID_SOCKET) continue;
    // Clients are served one at a time: a second one waits in the listen queue until Serve()
    // returns.
    m_connections.fetch_add(1);
    Serve(client);
    closesocket(client);
  }
}

void FakeSmtpServer::Serve(SOCKET client) {
  auto answer = [&](const std::string& reply) {
    if (reply == kClose) return false;
    if (reply != kSilent && !reply.empty()) send(client, reply.data(), static_cast<int>(reply.size()));
    return true;
  };
  if (m_greeting == kStreaming) {
    answer("220 hi\r\n");
    std::string noise;
    while (noise.size() < 4096) noise += "250-more\r\n";
    while (!m_stop.load()) {
      // This wait has no waker, so it is kept short; when the client stops reading, the result 0
      // leads back to the test of m_stop.
      const int writable = WaitWritable(client, 20);
      if (writable < 0) return;
      if (writable == 1 && send(client, noise.data(), static_cast<int>(noise.size())) <= 0) return;
    }
    return;
  }
  if (!answer(m_greeting)) return;
  std::string pending;
  bool inData = false;
  char buffer[4096];
  while (!m_stop.load()) {
    const int ready = WaitReadable(client, &m_waker, 0xFFFFFFFFu);
    if (ready != 1) {
      if (m_stop.load()) return;
      continue;
    }
    const int n = recv(client, buffer, sizeof buffer);
    if (n <= 0) return;
    pending.append(buffer, static_cast<size_t>(n));
    // One recv can bring several commands or half of one. Complete ones are taken off the front of
    // pending, and a remainder waits for the next recv.
    for (;;) {
      std::string command;
      if (inData) {
        // The end mark is five characters and goes as a whole: "Hi\r\n.\r\n" becomes "DATA:Hi".
        const size_t end = pending.find("\r\n.\r\n");
        if (end == std::string::npos) break;
        command = "DATA:" + pending.substr(0, end);
        pending.erase(0, end + 5);
        inData = false;
      } else {
        const size_t end = pending.find("\r\n");
        if (end == std::string::npos) break;
        command = pending.substr(0, end);
        pending.erase(0, end + 2);
      }
      // Recorded before the reply is sent, so a client that has its reply can rely on finding the
      // command in Commands().
      Record(command);
      const std::string reply = m_reply(command);
      // Text mode starts only if the script agreed with 354; after a refused DATA the next line is
      // a command again.
      if (command == "DATA" && reply.rfind("354", 0) == 0) inData = true;
      if (!answer(reply)) return;
    }
  }
}

}  // namespace hx::test
