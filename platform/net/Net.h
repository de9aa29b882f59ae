// Sockets in the shape the network client expects of WinSock: TCP and UDP over POSIX sockets,
// WinSock error codes, and asynchronous notification by a posted message (WSAAsyncSelect),
// delivered through a poster function the program supplies. IPv4 only.
#pragma once

#include <cstdint>
#include <functional>

namespace platform {

// ---- Handles, results, error codes -----------------------------------------------------------
// A socket handle is never reused for a later socket, so a stale handle fails with WSAENOTSOCK.
using SOCKET = uint64_t;
constexpr SOCKET INVALID_SOCKET = ~static_cast<SOCKET>(0);
constexpr int SOCKET_ERROR = -1;

constexpr int WSAEINTR = 10004;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAENETRESET = 10052;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAHOST_NOT_FOUND = 11001;

// The last socket error of the calling thread (0 after a call that succeeded).
int WSAGetLastError();
// Maps an errno value to its WinSock code (unknown values map to WSAEINVAL).
int ErrnoToWsaError(int error);

// Socket library start and stop; version 2.2 is the only one. Return 0.
int WSAStartup(uint16_t version);
int WSACleanup();

// ---- Addresses --------------------------------------------------------------------------------
// An IPv4 socket address; port and address are in network byte order, as on the wire.
struct SockAddrIn {
  uint16_t family = 0;  // AF_INET or 0
  uint16_t port = 0;
  uint32_t addr = 0;
  bool operator==(const SockAddrIn&) const = default;
};
constexpr uint16_t AF_INET = 2;
constexpr uint32_t INADDR_ANY = 0;
constexpr uint32_t INADDR_NONE = 0xFFFFFFFFu;

uint16_t htons(uint16_t v);
uint16_t ntohs(uint16_t v);
uint32_t htonl(uint32_t v);
uint32_t ntohl(uint32_t v);
// Dotted text a.b.c.d to a network-order address; INADDR_NONE for anything else.
uint32_t inet_addr(const char* text);
// Network-order address to dotted text, written into out (at least 16 bytes).
void InetToText(uint32_t addr, char* out, size_t cap);
// Resolves a host name or dotted text to its first IPv4 address (network order). Blocking.
// Returns false (WSAHOST_NOT_FOUND) when the name has no IPv4 address.
bool ResolveHostIPv4(const char* host, uint32_t* addr);
SockAddrIn MakeSockAddr(uint32_t networkAddr, uint16_t hostPort);

// ---- Sockets ----------------------------------------------------------------------------------
constexpr int SOCK_STREAM = 1;
constexpr int SOCK_DGRAM = 2;
constexpr int SD_RECEIVE = 0;
constexpr int SD_SEND = 1;
constexpr int SD_BOTH = 2;

// Creates an IPv4 stream or datagram socket; INVALID_SOCKET on failure.
SOCKET socket(int type);
int closesocket(SOCKET s);
int shutdown(SOCKET s, int how);
int bind(SOCKET s, const SockAddrIn& addr);
// A non-blocking socket returns SOCKET_ERROR with WSAEWOULDBLOCK while the connect runs.
int connect(SOCKET s, const SockAddrIn& addr);
int listen(SOCKET s, int backlog);
SOCKET accept(SOCKET s, SockAddrIn* from);
int send(SOCKET s, const void* data, int length);
int recv(SOCKET s, void* data, int length);
// Never waits, on a blocking socket too: WSAEWOULDBLOCK when the send buffer is full.
int sendto(SOCKET s, const void* data, int length, const SockAddrIn& to);
int recvfrom(SOCKET s, void* data, int length, SockAddrIn* from);
// One datagram of a batch receive: the caller's buffer in, its length, sender and arrival out.
// length is SOCKET_ERROR with error WSAEMSGSIZE for a datagram longer than the buffer (cut);
// error 0 else. arrived is the GetTickCount tick at which the datagram reached the host (the
// kernel's stamp; the tick it was read when the datagram has none), however long it waited in
// the socket.
struct DatagramSlot {
  uint8_t* data = nullptr;
  int capacity = 0;
  int length = 0;
  int error = 0;
  SockAddrIn from;
  uint32_t arrived = 0;
};
// Takes every waiting datagram up to `count`, in arrival order: the number taken, 0 when none
// waited (WSAEWOULDBLOCK), SOCKET_ERROR after a hard error with none taken. An error after some
// were taken is reported by the next call. With `wait`, on a blocking socket, the first datagram
// is waited for up to the socket's receive time-out (SetReceiveTimeout; none waits without
// limit); 0 then also when the time ran out, the wait was interrupted or the socket was shut
// down for receiving (shutdown with SD_RECEIVE ends a wait; later calls on that socket return
// at once).
int ReceiveWaiting(SOCKET s, DatagramSlot* slots, int count, bool wait = false);
int getsockname(SOCKET s, SockAddrIn* out);
// Lingering on with time 0: closing resets the connection.
int SetLingerAbort(SOCKET s);
int SetReuseAddress(SOCKET s, bool on);
int SetNonBlocking(SOCKET s, bool on);
// Asks for `bytes` of queue for datagrams not yet read; past the system's cap where the process
// may. ReceiveBufferSize gives what the socket holds (SOCKET_ERROR on a bad handle).
int SetReceiveBuffer(SOCKET s, int bytes);
int ReceiveBufferSize(SOCKET s);
int SetReceiveTimeout(SOCKET s, uint32_t milliseconds);  // 0: no time-out

// ---- Asynchronous notification (WSAAsyncSelect) -----------------------------------------------
constexpr long FD_READ = 1;
constexpr long FD_WRITE = 2;
constexpr long FD_CONNECT = 16;
constexpr long FD_CLOSE = 32;
constexpr uint32_t WSAMAKESELECTREPLY(uint32_t event, uint32_t error) { return (error << 16) | event; }
constexpr uint32_t WSAGETSELECTEVENT(uint64_t lParam) { return static_cast<uint32_t>(lParam & 0xFFFF); }
constexpr uint32_t WSAGETSELECTERROR(uint64_t lParam) { return static_cast<uint32_t>((lParam >> 16) & 0xFFFF); }

// Receives (message, wParam = socket, lParam = WSAMAKESELECTREPLY(event, error)). Called from
// the watcher thread; it must only hand the notification over (a thread-safe post).
using SocketPoster = std::function<void(uint32_t msg, uint64_t wParam, uint64_t lParam)>;

// Makes the socket non-blocking and posts `msg` for the events in `events`, as WinSock does:
// FD_CONNECT once when a connect ends (with its error), FD_WRITE after the connect (at once when
// the socket is connected already) and again after a send that would block or sent only part,
// FD_READ when data waits (again after each recv), FD_CLOSE once when the peer closed. events == 0 stops the notifications. closesocket ends them too, and no
// notification for a socket is posted after closesocket has returned. The watcher thread starts
// with the first registration; the process's end steps (platform/sys/ProcessEnd.h) end it and
// every registration with it, and a registration after them starts it again.
int WSAAsyncSelect(SOCKET s, SocketPoster poster, uint32_t msg, long events);

// ---- Waiting for a datagram with a way to be woken ---------------------------------------------
// Lets another thread wake a thread waiting in WaitReadable.
class SocketWaker {
 public:
  SocketWaker();
  ~SocketWaker();
  SocketWaker(const SocketWaker&) = delete;
  SocketWaker& operator=(const SocketWaker&) = delete;
  void Wake();   // thread-safe; the next (or current) wait returns
  void Clear();  // drops pending wakes

 private:
  friend int WaitReadable(SOCKET, SocketWaker*, uint32_t);
  int m_fd = -1;
};
// Waits until the socket has data (1), the waker was woken or the time ran out (0), or the
// socket is invalid (SOCKET_ERROR with WSAENOTSOCK). s may be INVALID_SOCKET (waits on the
// waker only). milliseconds == 0xFFFFFFFF waits without limit.
int WaitReadable(SOCKET s, SocketWaker* waker, uint32_t milliseconds);
// Waits until a send on the socket would not block (1), the time ran out (0), or the socket is
// invalid or broken (SOCKET_ERROR). milliseconds == 0xFFFFFFFF waits without limit.
int WaitWritable(SOCKET s, uint32_t milliseconds);

}  // namespace platform
