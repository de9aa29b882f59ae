// The network statistics block and its report, appended to "NetLog.txt".
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

// Error locations recorded with a socket error.
enum : uint32_t {
  NETLOC_UDP_SEND = 1,
  NETLOC_UDP_RECV = 2,
  NETLOC_UDP_BIND = 3,
  NETLOC_UDP_SOCKET = 4,
  NETLOC_TCP_SOCKET = 16,
  NETLOC_TCP_ASYNC = 17,
  NETLOC_TCP_SETSOCKOPT = 18,
  NETLOC_TCP_BIND = 19,
  NETLOC_TCP_SEND = 20,
  NETLOC_TCP_RECV = 21,
  NETLOC_TCP_CONNECT = 22,
};

// Text of an error location ("UDP Send\n"...) or of a WinSock code ("WSAEFAULT\n"...); null
// when the table has none.
const char* NetLocationText(uint32_t location);
const char* NetErrorName(uint32_t code);

// One block for the process. The counters are touched by both threads.
struct NetLogStats {
  std::atomic<uint32_t> on{0};
  std::atomic<uint32_t> resent{0};
  std::atomic<uint32_t> sent{0};
  std::atomic<uint32_t> received{0};
  std::atomic<uint32_t> givenUp{0};  // reliable packets dropped after their last resend
  std::atomic<uint32_t> dropped{0};  // datagrams refused (foreign sender, bad length)
  int64_t startTime = 0;
  int64_t stopTime = 0;
  std::atomic<uint32_t> lastError{0};
  std::atomic<uint32_t> errorLocation{0};
  std::atomic<int32_t> stateAtError{0};
  char playerName[52] = {};
  uint32_t charId = 0;

  bool IsOn() const { return on.load() != 0; }
  // Each count is taken under the lock that switching on and clearing hold, so a count never
  // lands after a clear: the counters are zero whenever the log is off. While it is off nothing
  // is counted and the lock is not taken.
  void CountSent() { Count(sent); }
  void CountReceived() { Count(received); }
  void CountResent() { Count(resent); }
  // Given-up packets and refused datagrams are counted whether or not the log is on.
  void CountGivenUp() { ++givenUp; }
  void CountDropped() { ++dropped; }
  // Records a socket error; with onlyWhenOn it is kept only while the log is on.
  void RecordError(uint32_t code, uint32_t location, int32_t state, bool onlyWhenOn);
  // Starts the log: switches on, notes the start time, name and id (a socket error recorded
  // while it was off is kept).
  void SwitchOn(const char* name, uint32_t charId);
  // Clears everything but the given-up and dropped counts (the log is off).
  void Clear();

 private:
  void Count(std::atomic<uint32_t>& counter) {
    if (!IsOn()) return;
    std::lock_guard<std::mutex> lock(m_CountLock);
    if (IsOn()) ++counter;
  }
  std::mutex m_CountLock;
};

NetLogStats& GlobalNetLogStats();

// Appends the report to the file (mode "a+"); false when it cannot be opened.
bool WriteNetLogReport(const std::string& path, const NetLogStats& stats);
// The report text itself.
std::string FormatNetLogReport(const NetLogStats& stats);
