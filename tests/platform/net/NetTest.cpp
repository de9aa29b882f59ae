// Sockets on loopback: addresses, UDP exchange, TCP with posted notifications, waking a waiter.
#include "platform/net/Net.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/sys/ProcessEnd.h"
#include "platform/sys/Sys.h"
#include "tests/common/RefusedThreadStart.h"

namespace {

using namespace platform;

const uint32_t kLoopback = inet_addr("127.0.0.1");

struct Notice {
  uint32_t msg;
  uint64_t socket;
  uint64_t lParam;
};

// Collects posted notifications the way a window queue would.
class NoticeQueue {
 public:
  SocketPoster Poster() {
    return [this](uint32_t msg, uint64_t w, uint64_t l) {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_items.push_back({msg, w, l});
      m_cond.notify_all();
    };
  }
  // Waits (at most two seconds of real time, never reached when things work) for an event.
  bool WaitFor(uint32_t event, Notice* out = nullptr) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
      for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (WSAGETSELECTEVENT(it->lParam) == event) {
          if (out != nullptr) *out = *it;
          m_items.erase(it);
          return true;
        }
      }
      if (m_cond.wait_until(lock, deadline) == std::cv_status::timeout) return false;
    }
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cond;
  std::deque<Notice> m_items;
};

struct AddrRow {
  const char* text;
  uint32_t expected;  // host order
};
void PrintTo(const AddrRow& r, std::ostream* os) { *os << '"' << r.text << '"'; }

class InetAddrTest : public ::testing::TestWithParam<AddrRow> {};

const AddrRow kAddrRows[] = {
    {"127.0.0.1", 0x7F000001u}, {"10.0.0.1", 0x0A000001u}, {"255.255.255.254", 0xFFFFFFFEu},
    {"1.2.3", INADDR_NONE},     {"", INADDR_NONE},         {"256.1.1.1", INADDR_NONE},
    {"a.b.c.d", INADDR_NONE},
};

TEST_P(InetAddrTest, ParsesDottedText) {
  const uint32_t got = inet_addr(GetParam().text);
  EXPECT_EQ(got == INADDR_NONE ? INADDR_NONE : ntohl(got), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Rows, InetAddrTest, ::testing::ValuesIn(kAddrRows));

TEST(NetSocketTest, UdpDatagramsTravelOnLoopback) {
  SOCKET a = socket(SOCK_DGRAM);
  SOCKET b = socket(SOCK_DGRAM);
  ASSERT_NE(a, INVALID_SOCKET);
  ASSERT_EQ(bind(a, MakeSockAddr(kLoopback, 0)), 0);
  ASSERT_EQ(bind(b, MakeSockAddr(kLoopback, 0)), 0);
  SockAddrIn addrB;
  ASSERT_EQ(getsockname(b, &addrB), 0);
  ASSERT_EQ(sendto(a, "hello", 5, addrB), 5);
  char buf[16] = {};
  SockAddrIn from;
  ASSERT_EQ(WaitReadable(b, nullptr, 2000), 1);
  ASSERT_EQ(recvfrom(b, buf, sizeof buf, &from), 5);
  EXPECT_STREQ(buf, "hello");
  SockAddrIn addrA;
  getsockname(a, &addrA);
  EXPECT_EQ(from, addrA);
  closesocket(a);
  closesocket(b);
}

// Slots over buffers of `capacity` bytes each.
struct Slots {
  Slots(int count, int capacity) : buffers(static_cast<size_t>(count) * capacity), slots(count) {
    for (int i = 0; i < count; ++i) {
      slots[i].data = reinterpret_cast<uint8_t*>(buffers.data()) + static_cast<size_t>(i) * capacity;
      slots[i].capacity = capacity;
    }
  }
  std::string Text(int i) const { return std::string(reinterpret_cast<const char*>(slots[i].data), slots[i].length); }
  std::vector<char> buffers;
  std::vector<DatagramSlot> slots;
};

// Two UDP sockets on loopback ports, closed at the end of the test.
struct LoopbackPair {
  LoopbackPair() {
    bound = bind(a, MakeSockAddr(kLoopback, 0)) == 0 && bind(b, MakeSockAddr(kLoopback, 0)) == 0;
    getsockname(a, &addrA);
    getsockname(b, &addrB);
  }
  ~LoopbackPair() {
    closesocket(a);
    closesocket(b);
  }
  SOCKET a = socket(SOCK_DGRAM);
  SOCKET b = socket(SOCK_DGRAM);
  SockAddrIn addrA, addrB;
  bool bound = false;
};

TEST(NetSocketTest, ReceiveWaitingTakesWaitingDatagramsInOrderAtMostTheSlotsGiven) {
  LoopbackPair pair;
  ASSERT_TRUE(pair.bound);
  const SOCKET a = pair.a, b = pair.b;
  const SockAddrIn addrA = pair.addrA, addrB = pair.addrB;
  const char* kSent[5] = {"d0", "d1-", "d2--", "d3---", "d4----"};
  for (const char* d : kSent) ASSERT_EQ(sendto(a, d, static_cast<int>(std::strlen(d)), addrB), static_cast<int>(std::strlen(d)));
  Slots got(3, 16);
  std::vector<std::string> texts;
  int calls = 0;
  while (texts.size() < 5 && calls < 50) {
    ASSERT_EQ(WaitReadable(b, nullptr, 2000), 1);
    const int n = ReceiveWaiting(b, got.slots.data(), 3);
    ++calls;
    ASSERT_GE(n, 1);
    ASSERT_LE(n, 3);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(got.slots[i].error, 0);
      EXPECT_EQ(got.slots[i].from, addrA);
      texts.push_back(got.Text(i));
    }
  }
  EXPECT_EQ(texts, std::vector<std::string>(std::begin(kSent), std::end(kSent)));
  EXPECT_LT(calls, 5);  // several datagrams a call
  EXPECT_EQ(ReceiveWaiting(b, got.slots.data(), 3), 0);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
}

// Two datagrams sent 300 ms apart and read together 300 ms after the second: each reports the
// tick it was sent at (the kernel stamps it in the send on loopback), not the tick it was read.
// A datagram that came before the system's stamping was on keeps the read tick, as before stamps.
TEST(NetSocketTest, ReceiveWaitingReportsEachDatagramsArrivalTickNotTheReadTick) {
  LoopbackPair pair;
  ASSERT_TRUE(pair.bound);
  constexpr uint32_t kSlack = 3;  // the ticks' millisecond rounding on both clocks
  Slots got(4, 16);
  // The kernel turns arrival stamping on for the whole system a moment after the first socket asks
  // for it (deferred work, slow on a loaded machine); a datagram that arrives before is stamped
  // when it is read. Warm-up datagrams, each read 20 ms after it was sent, until one shows its
  // age.
  bool stamping = false;
  for (int attempt = 0; attempt < 200 && !stamping; ++attempt) {
    ASSERT_EQ(sendto(pair.a, "warm", 4, pair.addrB), 4);
    Sleep(20);
    ASSERT_EQ(WaitReadable(pair.b, nullptr, 2000), 1);
    const int n = ReceiveWaiting(pair.b, got.slots.data(), 4);
    ASSERT_GE(n, 1);
    stamping = GetTickCount() - got.slots[n - 1].arrived >= 15;
  }
  ASSERT_TRUE(stamping) << "the kernel never stamped a datagram's arrival";
  uint32_t before[2] = {}, after[2] = {};
  for (int i = 0; i < 2; ++i) {
    before[i] = GetTickCount();
    ASSERT_EQ(sendto(pair.a, i == 0 ? "first" : "second", i == 0 ? 5 : 6, pair.addrB), i == 0 ? 5 : 6);
    after[i] = GetTickCount();
    Sleep(300);
  }
  std::vector<uint32_t> arrived;
  while (arrived.size() < 2) {
    ASSERT_EQ(WaitReadable(pair.b, nullptr, 2000), 1);
    const int n = ReceiveWaiting(pair.b, got.slots.data(), 4);
    ASSERT_GE(n, 1);
    for (int i = 0; i < n; ++i) arrived.push_back(got.slots[i].arrived);
  }
  const uint32_t read = GetTickCount();
  for (int i = 0; i < 2; ++i) {
    EXPECT_LE(static_cast<int32_t>(before[i] - arrived[i]), static_cast<int32_t>(kSlack)) << i;
    EXPECT_LE(static_cast<int32_t>(arrived[i] - after[i]), static_cast<int32_t>(kSlack)) << i;
  }
  EXPECT_GE(read - arrived[0], 600u - kSlack);
  EXPECT_GE(read - arrived[1], 300u - kSlack);
}

// A burst far past the system's default queue (about 200 KiB on Linux) sent before the reader
// takes any: with the queue set to 1 MiB every datagram waits to be read, none is lost.
TEST(NetSocketTest, AReceiveQueueOfOneMebibyteHoldsABurstUnreadWithoutLoss) {
  LoopbackPair pair;
  ASSERT_TRUE(pair.bound);
  EXPECT_EQ(ReceiveBufferSize(INVALID_SOCKET), SOCKET_ERROR);
  EXPECT_EQ(SetReceiveBuffer(pair.b, 1 << 20), 0);
  ASSERT_GE(ReceiveBufferSize(pair.b), 1 << 20);
  constexpr int kBurst = 600;
  char datagram[200] = {};
  for (int i = 0; i < kBurst; ++i) {
    std::memcpy(datagram, &i, sizeof i);
    ASSERT_EQ(sendto(pair.a, datagram, sizeof datagram, pair.addrB), static_cast<int>(sizeof datagram));
  }
  Slots got(64, 256);
  int taken = 0;
  for (int n; (n = ReceiveWaiting(pair.b, got.slots.data(), 64)) > 0;) {
    for (int i = 0; i < n; ++i) {
      int number = -1;
      std::memcpy(&number, got.slots[i].data, sizeof number);
      EXPECT_EQ(number, taken + i);
    }
    taken += n;
  }
  EXPECT_EQ(taken, kBurst);
}

TEST(NetSocketTest, ReceiveWaitingMarksADatagramLongerThanItsSlotAndKeepsTheNext) {
  SOCKET a = socket(SOCK_DGRAM);
  SOCKET b = socket(SOCK_DGRAM);
  ASSERT_EQ(bind(a, MakeSockAddr(kLoopback, 0)), 0);
  ASSERT_EQ(bind(b, MakeSockAddr(kLoopback, 0)), 0);
  SockAddrIn addrB;
  getsockname(b, &addrB);
  const std::string longOne(40, 'x');
  sendto(a, longOne.data(), static_cast<int>(longOne.size()), addrB);
  sendto(a, "short", 5, addrB);
  sendto(a, "", 0, addrB);
  Slots got(4, 8);
  std::vector<DatagramSlot> all;
  std::vector<std::string> texts;
  for (int calls = 0; all.size() < 3 && calls < 50; ++calls) {
    ASSERT_EQ(WaitReadable(b, nullptr, 2000), 1);
    const int n = ReceiveWaiting(b, got.slots.data(), 4);
    ASSERT_GE(n, 1);
    for (int i = 0; i < n; ++i) {
      all.push_back(got.slots[i]);
      texts.push_back(got.slots[i].length > 0 ? got.Text(i) : "");
    }
  }
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].error, WSAEMSGSIZE);
  EXPECT_EQ(all[0].length, SOCKET_ERROR);
  EXPECT_EQ(all[1].error, 0);
  EXPECT_EQ(texts[1], "short");
  EXPECT_EQ(all[2].error, 0);
  EXPECT_EQ(all[2].length, 0);
  closesocket(a);
  closesocket(b);
}

struct BadBatchRow {
  const char* name;
  bool closed;
  int count;
  int error;
};
class ReceiveWaitingBadInputTest : public ::testing::TestWithParam<BadBatchRow> {};

TEST_P(ReceiveWaitingBadInputTest, FailsWithItsErrorAndTakesNothing) {
  SOCKET a = socket(SOCK_DGRAM);
  SOCKET b = socket(SOCK_DGRAM);
  bind(a, MakeSockAddr(kLoopback, 0));
  bind(b, MakeSockAddr(kLoopback, 0));
  SockAddrIn addrB;
  getsockname(b, &addrB);
  sendto(a, "kept", 4, addrB);
  ASSERT_EQ(WaitReadable(b, nullptr, 2000), 1);
  Slots got(2, 16);
  if (GetParam().closed) closesocket(b);
  EXPECT_EQ(ReceiveWaiting(b, got.slots.data(), GetParam().count), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), GetParam().error);
  if (!GetParam().closed) {
    ASSERT_EQ(ReceiveWaiting(b, got.slots.data(), 2), 1);  // the datagram is still there
    EXPECT_EQ(got.Text(0), "kept");
    closesocket(b);
  }
  closesocket(a);
}
const BadBatchRow kBadBatchRows[] = {
    {"ClosedHandle", true, 2, WSAENOTSOCK},
    {"NoSlots", false, 0, WSAEINVAL},
    {"NegativeCount", false, -3, WSAEINVAL},
};
INSTANTIATE_TEST_SUITE_P(Rows, ReceiveWaitingBadInputTest, ::testing::ValuesIn(kBadBatchRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NetSocketTest, ClosedHandleIsNotReusedAndFailsWithNotSock) {
  SOCKET a = socket(SOCK_DGRAM);
  ASSERT_EQ(closesocket(a), 0);
  SOCKET b = socket(SOCK_DGRAM);  // likely the same descriptor
  EXPECT_NE(a, b);
  char c = 0;
  EXPECT_EQ(recvfrom(a, &c, 1, nullptr), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  EXPECT_EQ(closesocket(a), SOCKET_ERROR);
  closesocket(b);
}

TEST(NetSocketTest, WriteWaitSeesRoomAndRefusesAClosedHandle) {
  SOCKET a = socket(SOCK_DGRAM);
  bind(a, MakeSockAddr(kLoopback, 0));
  EXPECT_EQ(WaitWritable(a, 1000), 1);
  ASSERT_EQ(closesocket(a), 0);
  EXPECT_EQ(WaitWritable(a, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST(NetSocketTest, WouldBlockMapsToWsaCode) {
  SOCKET a = socket(SOCK_DGRAM);
  bind(a, MakeSockAddr(kLoopback, 0));
  SetNonBlocking(a, true);
  char c = 0;
  EXPECT_EQ(recvfrom(a, &c, 1, nullptr), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  closesocket(a);
}

TEST(NetSocketTest, WakerEndsAWaitAtOnce) {
  SOCKET a = socket(SOCK_DGRAM);
  bind(a, MakeSockAddr(kLoopback, 0));
  SocketWaker waker;
  std::thread t([&] { waker.Wake(); });
  EXPECT_EQ(WaitReadable(a, &waker, 0xFFFFFFFFu), 0);
  t.join();
  EXPECT_EQ(WaitReadable(a, &waker, 0), 0);  // nothing waiting, no wake left
  closesocket(a);
}

// The receive thread's wait: in the receive call, ended by a datagram, the time-out or a shutdown.
TEST(NetSocketTest, ReceiveWaitingWithWaitEndsAtADatagramTheTimeOutOrAShutdownAndKeepsWaitingDatagramsFirst) {
  LoopbackPair pair;
  ASSERT_TRUE(pair.bound);
  const SOCKET a = pair.a, b = pair.b;
  const SockAddrIn addrA = pair.addrA, addrB = pair.addrB;
  Slots got(4, 16);
  // Far beyond every wait below: a wait that is not ended fails the test instead of hanging it.
  ASSERT_EQ(SetReceiveTimeout(b, 5000), 0);

  // A datagram sent while the call waits ends it.
  int n = -2;
  std::thread waiter([&] { n = ReceiveWaiting(b, got.slots.data(), 4, true); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(sendto(a, "one", 3, addrB), 3);
  waiter.join();
  ASSERT_EQ(n, 1);
  EXPECT_EQ(got.Text(0), "one");
  EXPECT_EQ(got.slots[0].from, addrA);

  // The time-out: nothing taken.
  ASSERT_EQ(SetReceiveTimeout(b, 30), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ReceiveWaiting(b, got.slots.data(), 4, true), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));
  ASSERT_EQ(SetReceiveTimeout(b, 5000), 0);

  // A shutdown for receiving ends a wait; later calls hand out what waited, then return at once.
  const auto shutStart = std::chrono::steady_clock::now();
  std::thread shut([&] { n = ReceiveWaiting(b, got.slots.data(), 4, true); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  shutdown(b, SD_RECEIVE);  // unconnected: reports WSAENOTCONN, the wait ends all the same
  shut.join();
  EXPECT_EQ(n, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - shutStart, std::chrono::seconds(4));
  ASSERT_EQ(sendto(a, "two", 3, addrB), 3);
  ASSERT_EQ(sendto(a, "three", 5, addrB), 5);
  std::vector<std::string> texts;
  for (int calls = 0; calls < 10 && texts.size() < 2; ++calls) {
    n = ReceiveWaiting(b, got.slots.data(), 4, true);
    for (int i = 0; i < n; ++i) texts.push_back(got.Text(i));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"two", "three"}));
  const auto emptyStart = std::chrono::steady_clock::now();
  EXPECT_EQ(ReceiveWaiting(b, got.slots.data(), 4, true), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - emptyStart, std::chrono::seconds(4));
}

TEST(NetSocketTest, ResolvesDottedTextAndRejectsEmptyName) {
  uint32_t addr = 0;
  ASSERT_TRUE(ResolveHostIPv4("127.0.0.1", &addr));
  EXPECT_EQ(addr, kLoopback);
  EXPECT_FALSE(ResolveHostIPv4("", &addr));
  EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
}

class AsyncTcpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_listener = socket(SOCK_STREAM);
    ASSERT_EQ(bind(m_listener, MakeSockAddr(kLoopback, 0)), 0);
    ASSERT_EQ(listen(m_listener, 4), 0);
    getsockname(m_listener, &m_addr);
  }
  void TearDown() override { closesocket(m_listener); }

  SOCKET m_listener = INVALID_SOCKET;
  SockAddrIn m_addr;
  NoticeQueue m_queue;
};

TEST_F(AsyncTcpTest, PostsConnectReadAndCloseForTheSocket) {
  SOCKET c = socket(SOCK_STREAM);
  ASSERT_EQ(WSAAsyncSelect(c, m_queue.Poster(), 0x401, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE), 0);
  const int rc = connect(c, m_addr);
  ASSERT_TRUE(rc == 0 || WSAGetLastError() == WSAEWOULDBLOCK);
  SOCKET server = accept(m_listener, nullptr);
  ASSERT_NE(server, INVALID_SOCKET);
  Notice n{};
  if (rc != 0) {
    ASSERT_TRUE(m_queue.WaitFor(FD_CONNECT, &n));
    EXPECT_EQ(n.msg, 0x401u);
    EXPECT_EQ(n.socket, c);
    EXPECT_EQ(WSAGETSELECTERROR(n.lParam), 0u);
  }
  EXPECT_EQ(send(c, "abc", 3), 3);
  char buf[8] = {};
  SetNonBlocking(server, false);
  EXPECT_EQ(recv(server, buf, 3), 3);
  EXPECT_EQ(send(server, "xy", 2), 2);
  ASSERT_TRUE(m_queue.WaitFor(FD_READ, &n));
  EXPECT_EQ(n.socket, c);
  EXPECT_EQ(recv(c, buf, 1), 1);
  ASSERT_TRUE(m_queue.WaitFor(FD_READ));  // re-armed by the recv, one byte still waits
  EXPECT_EQ(recv(c, buf, 1), 1);
  closesocket(server);
  ASSERT_TRUE(m_queue.WaitFor(FD_CLOSE, &n));
  EXPECT_EQ(n.socket, c);
  closesocket(c);
}

TEST_F(AsyncTcpTest, RefusedConnectIsPostedWithItsError) {
  SOCKET probe = socket(SOCK_STREAM);
  bind(probe, MakeSockAddr(kLoopback, 0));
  SockAddrIn unused;
  getsockname(probe, &unused);
  closesocket(probe);  // nobody listens there now
  SOCKET c = socket(SOCK_STREAM);
  WSAAsyncSelect(c, m_queue.Poster(), 0x401, FD_CONNECT | FD_WRITE | FD_READ | FD_CLOSE);
  if (connect(c, unused) != 0 && WSAGetLastError() == WSAEWOULDBLOCK) {
    Notice n{};
    ASSERT_TRUE(m_queue.WaitFor(FD_CONNECT, &n));
    EXPECT_EQ(WSAGETSELECTERROR(n.lParam), static_cast<uint32_t>(WSAECONNREFUSED));
  } else {
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
  }
  closesocket(c);
}

TEST_F(AsyncTcpTest, SocketRegisteredAfterItConnectedGetsWriteThenReadAndClose) {
  SOCKET c = socket(SOCK_STREAM);
  ASSERT_EQ(connect(c, m_addr), 0);  // blocking: connected before any registration
  SOCKET server = accept(m_listener, nullptr);
  ASSERT_NE(server, INVALID_SOCKET);
  ASSERT_EQ(send(server, "hi", 2), 2);
  ASSERT_EQ(WSAAsyncSelect(c, m_queue.Poster(), 0x401, FD_READ | FD_WRITE | FD_CLOSE), 0);
  Notice n{};
  ASSERT_TRUE(m_queue.WaitFor(FD_WRITE, &n));
  EXPECT_EQ(n.socket, c);
  ASSERT_TRUE(m_queue.WaitFor(FD_READ, &n));
  char buf[4] = {};
  EXPECT_EQ(recv(c, buf, 4), 2);
  closesocket(server);
  ASSERT_TRUE(m_queue.WaitFor(FD_CLOSE, &n));
  EXPECT_EQ(n.socket, c);
  closesocket(c);
}

TEST_F(AsyncTcpTest, AcceptedSocketRegisteredLaterGetsWrite) {
  SOCKET c = socket(SOCK_STREAM);
  ASSERT_EQ(connect(c, m_addr), 0);
  SOCKET server = accept(m_listener, nullptr);
  ASSERT_NE(server, INVALID_SOCKET);
  ASSERT_EQ(WSAAsyncSelect(server, m_queue.Poster(), 0x402, FD_WRITE), 0);
  Notice n{};
  ASSERT_TRUE(m_queue.WaitFor(FD_WRITE, &n));
  EXPECT_EQ(n.msg, 0x402u);
  closesocket(server);
  closesocket(c);
}

TEST_F(AsyncTcpTest, PartialSendIsContinuedOnTheNextWriteNotification) {
  SOCKET c = socket(SOCK_STREAM);
  ASSERT_EQ(connect(c, m_addr), 0);
  SOCKET server = accept(m_listener, nullptr);
  ASSERT_NE(server, INVALID_SOCKET);
  ASSERT_EQ(WSAAsyncSelect(c, m_queue.Poster(), 0x401, FD_WRITE), 0);
  ASSERT_TRUE(m_queue.WaitFor(FD_WRITE));
  // More than the socket buffers hold: the first send takes only part.
  std::vector<uint8_t> data(16u << 20);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  const int first = send(c, data.data(), static_cast<int>(data.size()));
  ASSERT_GT(first, 0);
  ASSERT_LT(static_cast<size_t>(first), data.size()) << "the send was not partial";
  std::vector<uint8_t> received;
  std::thread reader([&] {
    SetNonBlocking(server, false);
    std::vector<uint8_t> chunk(1 << 16);
    while (received.size() < data.size()) {
      const int got = recv(server, chunk.data(), static_cast<int>(chunk.size()));
      if (got <= 0) break;
      received.insert(received.end(), chunk.begin(), chunk.begin() + got);
    }
  });
  size_t sent = static_cast<size_t>(first);
  while (sent < data.size()) {
    // Each partial send (or one that would block) is followed by FD_WRITE once there is room.
    ASSERT_TRUE(m_queue.WaitFor(FD_WRITE)) << "no FD_WRITE after " << sent << " bytes";
    const int n = send(c, data.data() + sent, static_cast<int>(data.size() - sent));
    if (n > 0) sent += static_cast<size_t>(n);
    else ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  }
  reader.join();
  EXPECT_EQ(received, data);
  closesocket(server);
  closesocket(c);
}

// The threads of this process.
size_t ThreadCount() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// Waits (at most two seconds of real time, never reached when things work) until the process
// runs `count` threads.
bool ThreadCountBecomes(size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (ThreadCount() != count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST_F(AsyncTcpTest, RefusedWatcherThreadFailsTheRegistrationAndTheNextStartsIt) {
  RunProcessEndSteps();  // the watcher of the tests before goes
  SetLogSink([](const char*) {});
  SOCKET c = socket(SOCK_STREAM);
  const size_t without = ThreadCount();
  {
    hx::test::RefusedThreadStart refused({"socket watcher"});
    EXPECT_EQ(WSAAsyncSelect(c, m_queue.Poster(), 0x401, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOBUFS);
    EXPECT_EQ(refused.Refused(), 1);
    EXPECT_EQ(ThreadCount(), without);
  }
  SetLogSink(nullptr);
  ASSERT_EQ(WSAAsyncSelect(c, m_queue.Poster(), 0x401, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE), 0);
  EXPECT_EQ(ThreadCount(), without + 1);
  const int rc = connect(c, m_addr);
  ASSERT_TRUE(rc == 0 || WSAGetLastError() == WSAEWOULDBLOCK);
  SOCKET server = accept(m_listener, nullptr);
  ASSERT_NE(server, INVALID_SOCKET);
  EXPECT_TRUE(m_queue.WaitFor(rc == 0 ? FD_WRITE : FD_CONNECT));
  closesocket(server);
  closesocket(c);
}

TEST_F(AsyncTcpTest, EndStepsStopTheWatcherThreadWhileDataArrivesAndARegistrationStartsItAgain) {
  RunProcessEndSteps();  // the watcher of the tests before goes
  SOCKET c = socket(SOCK_STREAM);
  ASSERT_EQ(connect(c, m_addr), 0);
  SOCKET server = accept(m_listener, nullptr);
  ASSERT_NE(server, INVALID_SOCKET);
  // The peer keeps sending while the watcher runs and while it is stopped (never blocking, so
  // that it can be stopped however full the buffers are).
  SetNonBlocking(server, true);
  std::atomic<bool> sending{true};
  std::thread sender([&] {
    while (sending) {
      send(server, "x", 1);
      std::this_thread::yield();
    }
  });
  const size_t without = ThreadCount();
  ASSERT_EQ(WSAAsyncSelect(c, m_queue.Poster(), 0x401, FD_READ | FD_WRITE | FD_CLOSE), 0);
  EXPECT_EQ(ThreadCount(), without + 1);
  char buf[64];
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(m_queue.WaitFor(FD_READ)) << i;
    recv(c, buf, sizeof buf);
  }
  RunProcessEndSteps();
  EXPECT_TRUE(ThreadCountBecomes(without)) << ThreadCount() << " threads";
  recv(c, buf, sizeof buf);  // arms nothing: no watcher runs
  EXPECT_EQ(ThreadCount(), without);
  // A registration starts it again: the connected socket's FD_WRITE, then the data waiting.
  NoticeQueue again;
  ASSERT_EQ(WSAAsyncSelect(c, again.Poster(), 0x401, FD_READ | FD_WRITE | FD_CLOSE), 0);
  EXPECT_EQ(ThreadCount(), without + 1);
  EXPECT_TRUE(again.WaitFor(FD_WRITE));
  EXPECT_TRUE(again.WaitFor(FD_READ));
  sending = false;
  sender.join();
  closesocket(server);
  closesocket(c);
  RunProcessEndSteps();
  EXPECT_TRUE(ThreadCountBecomes(without - 1)) << ThreadCount() << " threads";
}

}  // namespace
