/*
 * Serves canned replies over loopback, with one thread accepting connections and one more for each
 * connection. Set fills the reply map and Requests copies the log; both share a mutex with the
 * answering threads. The stop flag is polled in every wait, so destruction does not have to sit
 * out a delay or a silent client.
 */
#include "tests/gui/WebTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace hx::test {

WebTestServer::WebTestServer() {
  m_Listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, which is read back below.
  addr.sin_port = 0;
  ::bind(m_Listen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
  ::listen(m_Listen, 16);
  socklen_t len = sizeof(addr);
  ::getsockname(m_Listen, reinterpret_cast<sockaddr*>(&addr), &len);
  m_Port = ntohs(addr.sin_port);
  // Started last, once the socket listens and the port is known.
  m_Thread = std::thread(&WebTestServer::Serve, this);
}

WebTestServer::~WebTestServer() {
  m_Stop = true;
  // The accepting thread is joined first because it alone adds to m_Clients; after that the list
  // can be walked without a lock.
  m_Thread.join();
  for (std::thread& t : m_Clients) t.join();
  ::close(m_Listen);
}

void WebTestServer::Set(const std::string& path, Reply reply) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Replies[path] = std::move(reply);
}

std::vector<std::string> WebTestServer::Requests() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_Requests;
}

void WebTestServer::Serve() {
  while (!m_Stop) {
    pollfd p{m_Listen, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    const int client = ::accept4(m_Listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    m_Clients.emplace_back(&WebTestServer::Answer, this, client);
  }
}

void WebTestServer::Answer(int client) {
  std::string request;
  char buffer[1024];
  // Headers may arrive in pieces, so the blank line is searched for in all the text received so
  // far.
  while (request.find("\r\n\r\n") == std::string::npos && !m_Stop) {
    pollfd p{client, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    const ssize_t n = ::recv(client, buffer, sizeof(buffer), 0);
    if (n <= 0) break;
    request.append(buffer, static_cast<size_t>(n));
  }
  const std::string line = request.substr(0, request.find("\r\n"));
  const size_t s1 = line.find(' '), s2 = line.rfind(' ');
  const std::string target = s1 == std::string::npos || s2 <= s1 ? "" : line.substr(s1 + 1, s2 - s1 - 1);
  Reply reply;
  bool found = false;
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Requests.push_back(target);
    // The log keeps the query but the lookup drops it: "/a?b=1" is recorded whole and answered
    // with the reply for "/a".
    const auto it = m_Replies.find(target.substr(0, target.find('?')));
    if (it != m_Replies.end()) reply = it->second, found = true;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(reply.delayMs);
  while (!m_Stop && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // No length is sent, so closing the socket is what marks the end of the body.
  const std::string head = std::string(found ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found") +
                           "\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n";
  const std::string all = head + reply.body;
  size_t sent = 0;
  while (!m_Stop && sent < all.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise SIGPIPE
    // could end the test process.
    const ssize_t n = ::send(client, all.data() + sent, all.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  ::close(client);
}

}  // namespace hx::test
