// WinSock-shaped socket calls over POSIX sockets: handles, error codes, addresses.
#include "platform/net/NetInternal.h"
#include "platform/sys/Sys.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <ctime>

namespace platform {

namespace {

// Gives each POSIX descriptor a handle with a serial number and carries out WinSock-style calls on
// it. The socket calls follow one path: HandleToFd checks the handle, the native call runs, and
// the outcome goes into this per-thread value, through Fail on an error and as 0 on success.
// connect, send, recv and closesocket also tell the notification watcher what changed, so that it
// knows what to wait for next. The serial table is shared by all threads through atomic entries.
thread_local int t_lastError = 0;

// Serial of the live handle of each descriptor (0 = none); a handle is (serial << 32) | fd.
constexpr int kMaxFd = 65536;
std::array<std::atomic<uint32_t>, kMaxFd> g_serials{};
std::atomic<uint32_t> g_nextSerial{1};

int Fail(int wsaError) {
  t_lastError = wsaError;
  return SOCKET_ERROR;
}

// Reads errno, so nothing that may change it can stand between the failed call and this one;
// connect, send and recv save it first because they call watcher hooks.
int FailErrno() { return Fail(ErrnoToWsaError(errno)); }

// Both forms hold network order, so nothing is swapped. The caller's family field is ignored.
sockaddr_in ToNative(const SockAddrIn& a) {
  sockaddr_in n{};
  n.sin_family = AF_INET;
  n.sin_port = a.port;
  n.sin_addr.s_addr = a.addr;
  return n;
}

SockAddrIn FromNative(const sockaddr_in& n) {
  SockAddrIn a;
  a.family = AF_INET;
  a.port = n.sin_port;
  a.addr = n.sin_addr.s_addr;
  return a;
}

}  // namespace

namespace netdetail {

// Serial 5 on descriptor 7 is the handle 0x0000000500000007. After closesocket slot 7 holds 0, and
// a later socket there gets another serial, say 6, so the old handle matches neither and gives -1.
// Serial 0 is refused outright, or a bare 7 would match an empty slot.
int HandleToFd(SOCKET s) {
  if (s == INVALID_SOCKET) return -1;
  const int fd = static_cast<int>(s & 0xFFFFFFFFu);
  const uint32_t serial = static_cast<uint32_t>(s >> 32);
  if (fd < 0 || fd >= kMaxFd || serial == 0) return -1;
  if (g_serials[fd].load(std::memory_order_acquire) != serial) return -1;
  return fd;
}

SOCKET FdToNewHandle(int fd) {
  uint32_t serial = g_nextSerial.fetch_add(1);
  // Zero marks an empty slot, so the counter skips it when it wraps after 2^32 handles.
  if (serial == 0) serial = g_nextSerial.fetch_add(1);
  g_serials[fd].store(serial, std::memory_order_release);
  return (static_cast<SOCKET>(serial) << 32) | static_cast<uint32_t>(fd);
}

void ForgetHandle(int fd) { g_serials[fd].store(0, std::memory_order_release); }

void SetLastError(int wsaError) { t_lastError = wsaError; }

}  // namespace netdetail

using netdetail::HandleToFd;

int WSAGetLastError() { return t_lastError; }

int ErrnoToWsaError(int error) {
  switch (error) {
    case 0: return 0;
    case EINTR: return WSAEINTR;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // On Linux both names have one value, and a second equal case label would not compile.
    case EWOULDBLOCK:
#endif
    // WinSock reports a non-blocking connect under way as WSAEWOULDBLOCK, so EINPROGRESS does not
    // become WSAEINPROGRESS.
    case EINPROGRESS:
    case EALREADY: return WSAEWOULDBLOCK;
    case EBADF:
    case ENOTSOCK: return WSAENOTSOCK;
    case EFAULT: return WSAEFAULT;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH:
    case EHOSTUNREACH: return WSAENETUNREACH;
    case ENETRESET: return WSAENETRESET;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET: return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM: return WSAENOBUFS;
    case ENOTCONN: return WSAENOTCONN;
    case EPIPE:
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    default: return WSAEINVAL;
  }
}

// POSIX sockets need no start-up or clean-up: both succeed.
int WSAStartup(uint16_t) { return 0; }
// Nothing was started, so nothing is cleaned up.
int WSACleanup() { return 0; }


// inet_pton accepts only the full four-part decimal form, so "127.1" is refused. The last error is
// left unchanged.
uint32_t inet_addr(const char* text) {
  if (text == nullptr) return INADDR_NONE;
  in_addr a{};
  if (::inet_pton(AF_INET, text, &a) != 1) return INADDR_NONE;
  return a.s_addr;
}

void InetToText(uint32_t addr, char* out, size_t cap) {
  if (cap == 0) return;
  in_addr a{};
  a.s_addr = addr;
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &a, text, sizeof text);
  std::snprintf(out, cap, "%s", text);
}

// The address is written only on success. Resolver failures of other kinds, a temporary one for
// example, also end as WSAHOST_NOT_FOUND.
bool ResolveHostIPv4(const char* host, uint32_t* addr) {
  if (host == nullptr || host[0] == 0) {
    t_lastError = WSAHOST_NOT_FOUND;
    return false;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr) {
    t_lastError = WSAHOST_NOT_FOUND;
    return false;
  }
  *addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  ::freeaddrinfo(found);
  t_lastError = 0;
  return true;
}

SockAddrIn MakeSockAddr(uint32_t networkAddr, uint16_t hostPort) {
  SockAddrIn a;
  a.family = AF_INET;
  a.addr = networkAddr;
  // Port 80, 0x0050, is stored as 0x5000.
  a.port = htons(hostPort);
  return a;
}

SOCKET socket(int type) {
  const int native = type == SOCK_STREAM ? ::SOCK_STREAM : ::SOCK_DGRAM;
  const int fd = ::socket(PF_INET, native | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    FailErrno();
    return INVALID_SOCKET;
  }
  if (fd >= kMaxFd) {
    ::close(fd);
    Fail(WSAENOBUFS);
    return INVALID_SOCKET;
  }
  // Datagrams carry the kernel's arrival time (ReceiveWaiting reads it); without it the read
  // time stands in.
  if (native == ::SOCK_DGRAM) {
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
  }
  t_lastError = 0;
  return netdetail::FdToNewHandle(fd);
}

// The order matters. Unregistering takes the watcher's lock, so a post under way ends first and
// none follows. The slot is cleared before the close, because the system may then give the
// descriptor to another thread's new socket at once, and a late clear would wipe that socket's
// serial.
int closesocket(SOCKET s) {
  const int fd = HandleToFd(s);
  if (fd < 0) return Fail(WSAENOTSOCK);
  netdetail::UnregisterAsync(s);
  netdetail::ForgetHandle(fd);
  ::close(fd);
  t_lastError = 0;
  return 0;
}

int shutdown(SOCKET s, int how) {
  const int fd = HandleToFd(s);
  if (fd < 0) return Fail(WSAENOTSOCK);
  const int native = how == SD_RECEIVE ? SHUT_RD : how == SD_SEND ? SHUT_WR : SHUT_RDWR;
  if (::shutdown(fd, native) != 0) return FailErrno();
  t_lastError = 0;
  return 0;
}

int bind(SOCKET s, const SockAddrIn& addr) {
  const int fd = HandleToFd(s);
  if (fd < 0) return Fail(WSAENOTSOCK);
  const sockaddr_in n = ToNative(addr);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&n), sizeof n) != 0) return FailErrno();
  t_lastError = 0;
  return 0;
}

int connect(SOCKET s, const SockAddrIn& addr) {
  const int fd = HandleToFd(s);
  if (fd < 0) return Fail(WSAENOTSOCK);
  const sockaddr_in n = ToNative(addr);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&n), sizeof n) != 0) {
    const int error = errno;
    // The watcher now polls a registered socket for the end of the connect and then posts
    // FD_CONNECT. Without a registration made beforehand, nothing is noted.
    if (error == EINPROGRESS) netdetail::NoteConnectPending(s);
    return Fail(ErrnoToWsaError(error));
  }
  netdetail::NoteConnected(s);
  t_lastError = 0;
  return 0;
}

int listen(SOCKET s, int backlog) {
  const int fd = HandleToFd(s);
  if (fd < 0) return Fail(WSAENOTSOCK);
  if (::listen(fd, backlog) != 0) return FailErrno();
  t_lastError = 0;
  return 0;
}

SOCKET accept(SOCKET s, SockAddrIn* from) {
  const int fd = HandleToFd(s);
  if (fd < 0) {
    Fail(WSAENOTSOCK);
    return INVALID_SOCKET;
  }
  sockaddr_in n{};
  socklen_t len = sizeof n;
  // On Linux the new socket blocks even when the listener does not, until SetNonBlocking or
  // WSAAsyncSelect changes it.
  const int client = ::accept4(fd, reinterpret_cast<sockaddr*>(&n), &len, SOCK_CLOEXEC);
  if (client < 0) {
    FailErrno();
    return INVALID_SOCKET;
  }
  if (client >= kMaxFd) {
    ::close(client);
    Fail(WSAENOBUFS);
    return INVALID_SOCKET;
  }
  if (from != nullptr) *from = FromNative(n);
  t_lastError = 0;
  return netdetail::FdToNewHandle(client);
}

int send(SOCKET s, const void* data, int length) {
  const int fd = HandleToFd(s);
  if (fd < 0) return Fail(WSAENOTSOCK);
  // MSG_NOSIGNAL makes a send on a broken connection fail with EPIPE, reported as WSAESHUTDOWN,
  // instead of raising SIGPIPE, which by default ends the process.
  const ssize_t n = ::send(fd, data, static_cast<size_t>(length), MSG_NOSIGNAL);
  if (n < 0) {
    const int error = errno;
    if (error == EAGAIN || error == EWOULDBLOCK) netdetail::ArmWrite(s);
    return Fail(ErrnoToWsaError(error));
  }
  // A partial send filled the buffer: FD_WRITE comes when there is room for the rest.
  if (n < length) netdetail::ArmWrite(s);
  t_lastError = 0;
  return static_cast<int>(n);
}

int recv(SOCKET s, void* data, int length) {
  const int fd = HandleToFd(s);
  if (fd < 0) return Fail(WSAENOTSOCK);
  const ssize_t n = ::recv(fd, data, static_cast<size_t>(length), 0);
  const int error = errno;
  // Arming comes after the read; before it, the watcher could post FD_READ for data this call is
  // about to take. The hook may change errno, hence the copy above.
  netdetail::ArmRead(s);
  if (n < 0) return Fail(ErrnoToWsaError(error));
  t_lastError = 0;
  return static_cast<int>(n);
}

int sendto(SOCKET s, const void* data, int length, const SockAddrIn& to) {
  const int fd = HandleToFd(s);
  if (fd < 0) return Fail(WSAENOTSOCK);
  const sockaddr_in n = ToNative(to);
  const ssize_t sent = ::sendto(fd, data, static_cast<size_t>(length), MSG_NOSIGNAL | MSG_DONTWAIT,
                                reinterpret_cast<const sockaddr*>(&n), sizeof n);
  if (sent < 0) return FailErrno();
  t_lastError = 0;
  return static_cast<int>(sent);
}

int recvfrom(SOCKET s, void* data, int length, SockAddrIn* from) {
  const int fd = HandleToFd(s);
  if (fd < 0) return Fail(WSAENOTSOCK);
  sockaddr_in n{};
  socklen_t len = sizeof n;
  // MSG_TRUNC makes the result the datagram's full length: 800 bytes into a buffer of 512 give
  // 800, hence WSAEMSGSIZE below. The rest of that datagram is lost and the sender is not written;
  // exactly 512 bytes succeed.
  const ssize_t got = ::recvfrom(fd, data, static_cast<size_t>(length), MSG_TRUNC,
                                 reinterpret_cast<sockaddr*>(&n), &len);
  if (got < 0) return FailErrno();
  // A datagram longer than the buffer is cut, as WinSock reports it.
  if (got > length) return Fail(WSAEMSGSIZE);
  if (from != nullptr) *from = FromNative(n);
  t_lastError = 0;
  return static_cast<int>(got);
}

namespace {

int64_t Nanoseconds(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

// The tick at which a datagram arrived: its kernel stamp (on the real-time clock) is `nowReal`
// minus its age, and so `nowTick` minus that age on the tick clock. The read tick when it has no
// stamp or one after `nowReal` (the real-time clock set back meanwhile).
uint32_t ArrivalTick(const msghdr& message, int64_t nowReal, uint32_t nowTick) {
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(const_cast<msghdr*>(&message), c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS || c->cmsg_len < CMSG_LEN(sizeof(timespec)))
      continue;
    timespec stamp{};
    std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
    // Read at tick 5000 with an age of 12.7 ms, a datagram arrived at tick 4988. The unsigned
    // subtraction also holds across a wrap of the tick: at tick 5 an age of 12 ms gives
    // 4294967289.
    const int64_t age = nowReal - Nanoseconds(stamp);
    if (age < 0) return nowTick;
    return nowTick - static_cast<uint32_t>(age / 1000000);
  }
  return nowTick;
}

}  // namespace

// Prepares one message header per slot, lets recvmmsg fill them in one system call, then turns
// each header's length, sender and stamp into its slot. Slots past the returned number get no
// result. After a return of 0 the last error is WSAEWOULDBLOCK or WSAEINTR, or 0 when a receive
// shutdown ended the call.
int ReceiveWaiting(SOCKET s, DatagramSlot* slots, int count, bool wait) {
  const int fd = HandleToFd(s);
  if (fd < 0) return Fail(WSAENOTSOCK);
  constexpr int kMaxBatch = 64;
  if (count <= 0 || slots == nullptr) return Fail(WSAEINVAL);
  // With 100 slots at most 64 are filled, so a result of 64 does not mean that the queue is empty.
  if (count > kMaxBatch) count = kMaxBatch;
  mmsghdr messages[kMaxBatch];
  iovec parts[kMaxBatch];
  sockaddr_in senders[kMaxBatch];
  // Room for each datagram's arrival stamp.
  union Control {
    cmsghdr align;
    char bytes[CMSG_SPACE(sizeof(timespec))];
  };
  Control controls[kMaxBatch];
  for (int i = 0; i < count; ++i) {
    parts[i] = iovec{slots[i].data, static_cast<size_t>(slots[i].capacity)};
    messages[i] = mmsghdr{};
    messages[i].msg_hdr.msg_iov = &parts[i];
    messages[i].msg_hdr.msg_iovlen = 1;
    messages[i].msg_hdr.msg_name = &senders[i];
    messages[i].msg_hdr.msg_namelen = sizeof senders[i];
    messages[i].msg_hdr.msg_control = controls[i].bytes;
    messages[i].msg_hdr.msg_controllen = sizeof controls[i].bytes;
  }
  // MSG_TRUNC: each length is the datagram's own, so a cut one is seen.
  const int flags = (wait ? MSG_WAITFORONE : MSG_DONTWAIT) | MSG_TRUNC;
  // MSG_WAITFORONE waits for the first datagram only and then takes what is there. The socket's
  // own receive time-out bounds that wait and ends it as EAGAIN, so no time-out is passed here.
  int got = ::recvmmsg(fd, messages, static_cast<unsigned>(count), flags, nullptr);
  if (got < 0) {
    const int error = ErrnoToWsaError(errno);
    if (error == WSAEWOULDBLOCK || (wait && error == WSAEINTR)) {
      t_lastError = error;
      return 0;
    }
    return Fail(error);
  }
  // Both clocks read together: the stamps' ages on the real-time clock carry over to the ticks.
  timespec real{};
  clock_gettime(CLOCK_REALTIME, &real);
  const uint32_t tick = GetTickCount();
  for (int i = 0; i < got; ++i) {
    // A socket shut down for receiving ends the wait with a result of no sender.
    if (messages[i].msg_len == 0 && messages[i].msg_hdr.msg_namelen == 0) {
      // A real empty datagram carries a sender and is kept with length 0. If the third message is
      // the first without one, the result is 2.
      got = i;
      break;
    }
    DatagramSlot& slot = slots[i];
    const unsigned length = messages[i].msg_len;
    slot.from = FromNative(senders[i]);
    // A capacity of 1500 takes 1500 bytes whole; 1501 is flagged, with the first 1500 in the
    // buffer.
    slot.error = length > static_cast<unsigned>(slot.capacity) ? WSAEMSGSIZE : 0;
    slot.length = slot.error != 0 ? SOCKET_ERROR : static_cast<int>(length);
    slot.arrived = ArrivalTick(messages[i].msg_hdr, Nanoseconds(real), tick);
  }
  t_lastError = 0;
  return got;
}

// After a bind to port 0 this tells which port the system chose.
int getsockname(SOCKET s, SockAddrIn* out) {
  const int fd = HandleToFd(s);
  if (fd < 0) return Fail(WSAENOTSOCK);
  sockaddr_in n{};
  socklen_t len = sizeof n;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&n), &len) != 0) return FailErrno();
  *out = FromNative(n);
  t_lastError = 0;
  return 0;
}

int SetLingerAbort(SOCKET s) {
  const int fd = HandleToFd(s);
  if (fd < 0) return Fail(WSAENOTSOCK);
  linger l{};
  l.l_onoff = 1;
  l.l_linger = 0;
  if (::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l) != 0) return FailErrno();
  t_lastError = 0;
  return 0;
}

// It affects a later bind, so it has to be set before that call.
int SetReuseAddress(SOCKET s, bool on) {
  const int fd = HandleToFd(s);
  if (fd < 0) return Fail(WSAENOTSOCK);
  const int v = on ? 1 : 0;
  if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &v, sizeof v) != 0) return FailErrno();
  t_lastError = 0;
  return 0;
}

int SetNonBlocking(SOCKET s, bool on) {
  const int fd = HandleToFd(s);
  if (fd < 0) return Fail(WSAENOTSOCK);
  const int flags = ::fcntl(fd, F_GETFL, 0);
  if (flags < 0 || ::fcntl(fd, F_SETFL, on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK)) < 0)
    return FailErrno();
  t_lastError = 0;
  return 0;
}

int SetReceiveTimeout(SOCKET s, uint32_t milliseconds) {
  const int fd = HandleToFd(s);
  if (fd < 0) return Fail(WSAENOTSOCK);
  // 1500 ms becomes 1 second and 500000 microseconds.
  timeval t{static_cast<time_t>(milliseconds / 1000), static_cast<suseconds_t>((milliseconds % 1000) * 1000)};
  if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t) != 0) return FailErrno();
  t_lastError = 0;
  return 0;
}

// Returning 0 does not promise the full size, since the result of the forced attempt is not
// checked; ReceiveBufferSize tells what was granted. The last error is cleared at the end because
// the inner size query sets it too.
int SetReceiveBuffer(SOCKET s, int bytes) {
  const int fd = HandleToFd(s);
  if (fd < 0) return Fail(WSAENOTSOCK);
  if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) != 0) return FailErrno();
  // The system caps SO_RCVBUF at net.core.rmem_max; a privileged process may go past it.
  if (ReceiveBufferSize(s) < bytes) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes);
  t_lastError = 0;
  return 0;
}

// The result is in the unit SetReceiveBuffer asks in: a request for 100000 is held as 200000 and
// returned as 100000, so the two can be compared there.
int ReceiveBufferSize(SOCKET s) {
  const int fd = HandleToFd(s);
  if (fd < 0) return Fail(WSAENOTSOCK);
  int bytes = 0;
  socklen_t length = sizeof bytes;
  if (::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, &length) != 0) return FailErrno();
  // Linux reports twice the size asked for (its own bookkeeping on top).
  return bytes / 2;
}

}  // namespace platform
