// Statistics block of the network client and the report of "NetLog.txt".
#include "net/NetLog.h"

#include "net/NetProtocol.h"
#include "platform/sys/Sys.h"

#include <cstring>
#include <ctime>

// Keeps the process-wide network statistics and turns them into a text report appended to a file.
// SwitchOn zeroes the counters and starts counting, RecordError keeps the latest socket error, and
// WriteNetLogReport writes what FormatNetLogReport builds. Clear wipes the times, name, error and
// counters that the report reads, so a report has to be written before it. The stop time is not
// set by SwitchOn or the formatter and must be stored before formatting.
const char* NetLocationText(uint32_t location) {
  switch (location) {
    case NETLOC_UDP_SEND: return "UDP Send\n";
    case NETLOC_UDP_RECV: return "UDP Recv\n";
    case NETLOC_UDP_BIND: return "UDP Bind\n";
    case NETLOC_UDP_SOCKET: return "UDP Socket\n";
    case NETLOC_TCP_SOCKET: return "TCP Socket\n";
    case NETLOC_TCP_ASYNC: return "TCP Async\n";
    case NETLOC_TCP_SETSOCKOPT: return "TCP SetSocketOpt\n";
    case NETLOC_TCP_BIND: return "TCP Bind\n";
    case NETLOC_TCP_SEND: return "TCP Send\n";
    case NETLOC_TCP_RECV: return "TCP Recv\n";
    case NETLOC_TCP_CONNECT: return "TCP Connect\n";
    default: return nullptr;
  }
}

// The names carry their own line end because the report puts them directly before its next label.
const char* NetErrorName(uint32_t code) {
  switch (code) {
    case 10014: return "WSAEFAULT\n";
    case 10035: return "WSAEWOULDBLOCK\n";
    case 10036: return "WSAEINPROGRESS\n";
    case 10038: return "WSAENOTSOCK\n";
    case 10050: return "WSAENETDOWN\n";
    case 10051: return "WSAENETUNREACH\n";
    case 10052: return "WSAENETRESET\n";
    case 10053: return "WSAECONNABORTED\n";
    case 10054: return "WSAECONNRESET\n";
    case 10055: return "WSAENOBUFS\n";
    case 10057: return "WSAENOTCONN\n";
    case 10058: return "WSAESHUTDOWN\n";
    case 10060: return "WSAETIMEDOUT\n";
    default: return nullptr;
  }
}

void NetLogStats::RecordError(uint32_t code, uint32_t location, int32_t state, bool onlyWhenOn) {
  if (onlyWhenOn && !IsOn()) return;
  // A later error replaces this one. Zero stands for "no error": the report then leaves out its
  // error part.
  lastError = code;
  errorLocation = location;
  stateAtError = state;
}

void NetLogStats::SwitchOn(const char* name, uint32_t id) {
  // The counters are zero while the log is off; an error recorded meanwhile stays for the report.
  platform::StrCopy(playerName, sizeof playerName, name != nullptr ? name : "");
  charId = id;
  startTime = static_cast<int64_t>(std::time(nullptr));
  std::lock_guard<std::mutex> lock(m_CountLock);
  resent = 0;
  sent = 0;
  received = 0;
  // Set last and under the lock, so a count from another thread lands after the zeroing, not
  // between the resets.
  on = 1;
}

void NetLogStats::Clear() {
  std::lock_guard<std::mutex> lock(m_CountLock);
  on = 0;
  resent = 0;
  sent = 0;
  received = 0;
  startTime = 0;
  stopTime = 0;
  lastError = 0;
  errorLocation = 0;
  stateAtError = 0;
  std::memset(playerName, 0, sizeof playerName);
  charId = 0;
}

NetLogStats& GlobalNetLogStats() {
  static NetLogStats stats;
  return stats;
}

std::string FormatNetLogReport(const NetLogStats& s) {
  std::string out = platform::Format("Net log for %s and CharID %u\n", s.playerName, s.charId);
  const time_t stop = static_cast<time_t>(s.stopTime);
  tm utc{};
  gmtime_r(&stop, &utc);
  char date[64] = {};
  asctime_r(&utc, date);
  // asctime_r ends its text with a newline, so the format adds none. The time is UTC; a stop time
  // of 0 prints as 1 January 1970.
  out += platform::Format("Date: %s", date);
  out += "----------------------------------------------\n";
  out += platform::Format("Number of packets sent is %d\n", static_cast<int>(s.sent.load()));
  out += platform::Format("Number of packets received is %d\n", static_cast<int>(s.received.load()));
  out += platform::Format("Number of packets re-sent(lost) %d\n", static_cast<int>(s.resent.load()));
  const int64_t period = s.stopTime - s.startTime;
  // A stop before the start is shown as 0: start 1000 and stop 0 give -1000, which the unsigned
  // cast alone would print as 4294966296.
  out += platform::Format("Period over %u seconds\n", static_cast<unsigned>(period < 0 ? 0 : period));
  if (s.lastError != 0) {
    out += platform::Format("Last Comms Error(0x%x):", s.lastError.load());
    if (const char* name = NetErrorName(s.lastError)) out += name;
    out += "Error function location:";
    if (const char* where = NetLocationText(s.errorLocation)) out += where;
    out += "Program location is:";
    out += StateName(s.stateAtError);
    out += "\n";
  }
  return out;
}

bool WriteNetLogReport(const std::string& path, const NetLogStats& stats) {
  FILE* f = platform::OpenFile(path.c_str(), "a+");
  if (f == nullptr) return false;
  const std::string text = FormatNetLogReport(stats);
  // A short write also gives false; the file is closed either way.
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  std::fclose(f);
  return ok;
}
