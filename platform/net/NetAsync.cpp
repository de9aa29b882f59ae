// The readiness watcher behind WSAAsyncSelect: one thread polls the registered sockets and
// posts their notifications through each socket's poster. It starts with the first registration
// and runs until the process's end steps stop it; a start the system refuses fails the
// registration (WSAENOBUFS) and the next registration tries again.
#include "platform/net/NetInternal.h"

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sys/ProcessEnd.h"
#include "platform/sys/Sys.h"

namespace platform {

namespace netdetail {
namespace {

// Turns poll's repeated readiness reports into WinSock's one-time notifications. Each registered
// socket has a record of flags for what it still waits on; the socket calls change these through
// the Note and Arm hooks and wake the thread through an eventfd. The thread rebuilds its poll set
// from the records, polls without the lock, and posts under it, changing the flags so that one
// readiness is not posted twice. WaitReadable and WaitWritable poll on the caller's own thread,
// without the watcher.
struct Registration {
  SocketPoster poster;
  uint32_t msg = 0;
  long events = 0;
  bool connecting = false;
  bool connected = false;
  // Starts true, so data already waiting at registration is reported; cleared when that data is
  // seen and set again by recv.
  bool readArmed = true;
  bool writeArmed = false;
  bool closeSent = false;
};

class Watcher {
 public:
  Watcher() { m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }
  // The flag is set before the wake, so the thread sees it in its next round and the join ends.
  // The descriptor closes last because the thread polls it.
  ~Watcher() {
    if (m_thread.joinable()) {
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
      }
      Wake();
      m_thread.join();
    }
    if (m_wakeFd >= 0) ::close(m_wakeFd);
  }
  // False, with the system's reason, when no thread was given.
  bool Start(std::string* reason) { return StartThread(&m_thread, [this] { Run(); }, "socket watcher", reason); }
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

  // An existing entry is updated in place, so a new event mask keeps a connect in progress and the
  // close state.
  void Register(SOCKET s, SocketPoster poster, uint32_t msg, long events) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (events == 0) {
      m_regs.erase(s);
    } else {
      Registration& r = m_regs[s];
      r.poster = std::move(poster);
      r.msg = msg;
      r.events = events;
      // A socket that is connected already (connected before, or accepted) gets FD_WRITE at
      // once, then FD_READ and FD_CLOSE as they happen.
      sockaddr_storage peer{};
      socklen_t len = sizeof peer;
      if (!r.connecting && ::getpeername(HandleToFd(s), reinterpret_cast<sockaddr*>(&peer), &len) == 0) {
        r.connected = true;
        r.writeArmed = true;
      }
    }
    Wake();
  }

  // Without the wake the thread would stay in poll with a set built from the old flags.
  template <typename F>
  void Update(SOCKET s, F change) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_regs.find(s);
    if (it == m_regs.end()) return;
    change(it->second);
    Wake();
  }

  void Remove(SOCKET s) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_regs.erase(s) != 0) Wake();
  }

 private:
  // Wakes add up in the eventfd counter: three of them are cleared by one read. A write refused by
  // a full counter loses nothing, since the descriptor is readable already.
  void Wake() {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(m_wakeFd, &one, sizeof one);
  }

  void Run() {
    std::vector<pollfd> fds;
    std::vector<SOCKET> handles;
    for (;;) {
      if (!BuildPollSet(fds, handles)) return;
      const int n = ::poll(fds.data(), fds.size(), -1);
      if (n < 0 && errno != EINTR) continue;
      // The counter is cleared before the poll set is rebuilt, so a change whose wake is consumed
      // here is in the next set.
      if (fds[0].revents != 0) {
        uint64_t count = 0;
        [[maybe_unused]] ssize_t r = ::read(m_wakeFd, &count, sizeof count);
      }
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_stop) return;
      for (size_t i = 1; i < fds.size(); ++i) {
        if (fds[i].revents != 0) Dispatch(handles[i], fds[i].revents);
      }
    }
  }

  // False once the watcher is to stop.
  bool BuildPollSet(std::vector<pollfd>& fds, std::vector<SOCKET>& handles) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stop) return false;
    fds.assign(1, pollfd{m_wakeFd, POLLIN, 0});
    handles.assign(1, INVALID_SOCKET);
    for (auto& [handle, r] : m_regs) {
      const int fd = HandleToFd(handle);
      if (fd < 0) continue;
      short want = 0;
      if (r.connecting || (r.connected && r.writeArmed)) want |= POLLOUT;
      if (r.connected && r.readArmed && !r.closeSent) want |= POLLIN;
      // poll reports POLLERR and POLLHUP unasked, so a socket with a failed connect or a reported
      // close would make the loop spin if it stayed in the set.
      if (want == 0) continue;
      fds.push_back(pollfd{fd, want, 0});
      handles.push_back(handle);
    }
    return true;
  }

  // Called under the lock, so the socket cannot be closed meanwhile.
  void Dispatch(SOCKET handle, short revents) {
    // The entry is looked up again because the socket may have been closed during poll. A new
    // socket on the same descriptor has another serial in its handle and is not mistaken for it.
    auto it = m_regs.find(handle);
    if (it == m_regs.end()) return;
    Registration& r = it->second;
    const int fd = HandleToFd(handle);
    if (fd < 0) return;
    // Posts run with m_mutex held, so a poster that itself called recv or closesocket would lock
    // it twice. An event not asked for is dropped here, but a finished connect still marks the
    // socket connected.
    auto post = [&](long event, int error) {
      if ((r.events & event) == 0 || !r.poster) return;
      r.poster(r.msg, handle, WSAMAKESELECTREPLY(static_cast<uint32_t>(event), static_cast<uint32_t>(error)));
    };
    if (r.connecting && (revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      // Readiness tells only that the connect has ended; SO_ERROR tells how. A refused one gives
      // ECONNREFUSED and posts FD_CONNECT with 10061.
      int error = 0;
      socklen_t len = sizeof error;
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
      r.connecting = false;
      const int wsa = ErrnoToWsaError(error);
      post(FD_CONNECT, wsa);
      if (wsa == 0) {
        r.connected = true;
        r.writeArmed = false;
        post(FD_WRITE, 0);
      }
      return;
    }
    if (r.connected && r.writeArmed && (revents & POLLOUT) != 0) {
      r.writeArmed = false;
      post(FD_WRITE, 0);
    }
    if (r.connected && r.readArmed && !r.closeSent && (revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      char byte = 0;
      // The peek leaves the data in place and tells it from an end of stream. If the peer sends 10
      // bytes and closes, FD_READ comes first, and FD_CLOSE only after those bytes were read and
      // recv has armed the socket again.
      const ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
      if (n > 0) {
        // Left armed, the socket would be reported again at once and the program flooded with
        // FD_READ until it reads.
        r.readArmed = false;
        post(FD_READ, 0);
      } else if (n == 0) {
        r.closeSent = true;
        post(FD_CLOSE, 0);
      } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        r.closeSent = true;
        post(FD_CLOSE, ErrnoToWsaError(errno));
      }
    }
  }

  std::mutex m_mutex;
  std::map<SOCKET, Registration> m_regs;
  bool m_stop = false;
  int m_wakeFd = -1;
  std::thread m_thread;
};

// The running watcher; a caller's reference keeps it alive while the end step stops it.
std::mutex g_watcherMutex;
std::shared_ptr<Watcher> g_watcher;

// The process's end step: the watcher's thread ends, whatever sockets are still registered.
void EndWatcher() {
  // Declared outside the lock's scope, so the watcher's destructor, which joins the thread, runs
  // after g_watcherMutex is released.
  std::shared_ptr<Watcher> ending;
  {
    std::lock_guard<std::mutex> lock(g_watcherMutex);
    ending.swap(g_watcher);
  }
}

// The running watcher, started when `start` is set; null when none runs and none is to start,
// or when its thread could not start (logged).
std::shared_ptr<Watcher> Current(bool start) {
  std::lock_guard<std::mutex> lock(g_watcherMutex);
  if (!g_watcher && start) {
    auto watcher = std::make_shared<Watcher>();
    std::string reason;
    if (!watcher->Start(&reason)) {
      LogLine("ERROR:: the socket watcher's thread cannot start: %s\n", reason.c_str());
      return nullptr;
    }
    g_watcher = std::move(watcher);
    AddProcessEndStep(&EndWatcher);
  }
  return g_watcher;
}

// Passing false keeps sockets without notifications from starting the thread.
template <typename F>
void UpdateRegistration(SOCKET s, F change) {
  if (const std::shared_ptr<Watcher> watcher = Current(false)) watcher->Update(s, change);
}

}  // namespace

void UnregisterAsync(SOCKET s) {
  if (const std::shared_ptr<Watcher> watcher = Current(false)) watcher->Remove(s);
}
void NoteConnectPending(SOCKET s) {
  UpdateRegistration(s, [](Registration& r) { r.connecting = true; });
}
void NoteConnected(SOCKET s) {
  UpdateRegistration(s, [](Registration& r) {
    r.connecting = false;
    r.connected = true;
  });
}
void ArmWrite(SOCKET s) {
  UpdateRegistration(s, [](Registration& r) { r.writeArmed = true; });
}
void ArmRead(SOCKET s) {
  UpdateRegistration(s, [](Registration& r) { r.readArmed = true; });
}

}  // namespace netdetail

int WSAAsyncSelect(SOCKET s, SocketPoster poster, uint32_t msg, long events) {
  if (netdetail::HandleToFd(s) < 0) {
    netdetail::SetLastError(WSAENOTSOCK);
    return SOCKET_ERROR;
  }
  if (SetNonBlocking(s, true) != 0) return SOCKET_ERROR;
  const auto watcher = netdetail::Current(true);
  if (!watcher) {
    netdetail::SetLastError(WSAENOBUFS);
    return SOCKET_ERROR;
  }
  watcher->Register(s, std::move(poster), msg, events);
  netdetail::SetLastError(0);
  return 0;
}

// ---- SocketWaker --------------------------------------------------------------------------------

SocketWaker::SocketWaker() { m_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

SocketWaker::~SocketWaker() {
  if (m_fd >= 0) ::close(m_fd);
}

void SocketWaker::Wake() {
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(m_fd, &one, sizeof one);
}

void SocketWaker::Clear() {
  uint64_t count = 0;
  [[maybe_unused]] ssize_t n = ::read(m_fd, &count, sizeof count);
}

namespace {
// The cap keeps large values from turning negative, which poll takes as no limit: 3000000000
// becomes 2147483647, about 24.8 days.
int PollTimeout(uint32_t milliseconds) {
  return milliseconds == 0xFFFFFFFFu ? -1 : static_cast<int>(milliseconds > 0x7FFFFFFF ? 0x7FFFFFFF : milliseconds);
}
}  // namespace

// A wake wins over the socket: with data waiting as well the result is 0, and a later call finds
// the data. With neither socket nor waker the call just sleeps. An interrupted poll also gives 0,
// with WSAEINTR as the last error.
int WaitReadable(SOCKET s, SocketWaker* waker, uint32_t milliseconds) {
  pollfd fds[2];
  nfds_t count = 0;
  int socketIndex = -1;
  if (s != INVALID_SOCKET) {
    const int fd = netdetail::HandleToFd(s);
    if (fd < 0) {
      netdetail::SetLastError(WSAENOTSOCK);
      return SOCKET_ERROR;
    }
    socketIndex = static_cast<int>(count);
    fds[count++] = pollfd{fd, POLLIN, 0};
  }
  int wakerIndex = -1;
  if (waker != nullptr && waker->m_fd >= 0) {
    wakerIndex = static_cast<int>(count);
    fds[count++] = pollfd{waker->m_fd, POLLIN, 0};
  }
  const int timeout = PollTimeout(milliseconds);
  const int n = ::poll(fds, count, timeout);
  if (n < 0) {
    netdetail::SetLastError(ErrnoToWsaError(errno));
    return errno == EINTR ? 0 : SOCKET_ERROR;
  }
  netdetail::SetLastError(0);
  if (wakerIndex >= 0 && fds[wakerIndex].revents != 0) {
    waker->Clear();
    return 0;
  }
  if (socketIndex >= 0 && (fds[socketIndex].revents & POLLNVAL) != 0) {
    netdetail::SetLastError(WSAENOTSOCK);
    return SOCKET_ERROR;
  }
  // POLLERR and POLLHUP count as readable too, so the next receive call can report the cause.
  if (socketIndex >= 0 && fds[socketIndex].revents != 0) return 1;
  return 0;
}

int WaitWritable(SOCKET s, uint32_t milliseconds) {
  const int fd = netdetail::HandleToFd(s);
  if (fd < 0) {
    netdetail::SetLastError(WSAENOTSOCK);
    return SOCKET_ERROR;
  }
  pollfd p{fd, POLLOUT, 0};
  const int timeout = PollTimeout(milliseconds);
  const int n = ::poll(&p, 1, timeout);
  if (n < 0) {
    netdetail::SetLastError(ErrnoToWsaError(errno));
    return errno == EINTR ? 0 : SOCKET_ERROR;
  }
  netdetail::SetLastError(0);
  if ((p.revents & POLLNVAL) != 0) {
    netdetail::SetLastError(WSAENOTSOCK);
    return SOCKET_ERROR;
  }
  // A broken socket is an error even when POLLOUT is set as well, and the code is WSAECONNRESET
  // whatever the cause.
  if ((p.revents & (POLLERR | POLLHUP)) != 0) {
    netdetail::SetLastError(WSAECONNRESET);
    return SOCKET_ERROR;
  }
  return n > 0 ? 1 : 0;
}

}  // namespace platform
