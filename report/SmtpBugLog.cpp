// Log of the report mail exchange.
#include "report/SmtpBugLog.h"

#include <cstdarg>

using namespace platform;

namespace {

// Logs the mail exchange by overriding the sender's hooks. Warn, Err and CmdRes write through
// Print, which opens the log on first use and flushes after each entry, so that the text is on its
// way to the file even if the process ends abruptly. No caller has to open the log first, and one
// that cannot be opened makes Print do nothing. m_file is non-null exactly while the log is open.
struct Stamp {
  char date[16];
  char time[16];
};

Stamp Now() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  Stamp s{};
  FormatBounded(s.date, sizeof s.date, "%02u/%02u/%02u", t.wMonth, t.wDay, t.wYear % 100u);
  FormatBounded(s.time, sizeof s.time, "%02u:%02u:%02u", t.wHour, t.wMinute, t.wSecond);
  return s;
}

}  // namespace

CSmtpBugLog::CSmtpBugLog(std::string path) : m_path(std::move(path)) {}

CSmtpBugLog::~CSmtpBugLog() {
  // QUIT and its reply still reach the log before it closes.
  Disconnect();
  // This must come after Disconnect: a hook that ran later would reopen the log and add another
  // START banner.
  CloseLog();
}

// Needs an open m_file. It writes directly because Print would call OpenLog, which calls back
// here.
void CSmtpBugLog::Banner(const char* kind) {
  const Stamp s = Now();
  fprintf(m_file, "\n-----===== LOG %s %s %s =====-----\n", kind, s.date, s.time);
  fflush(m_file);
}

int CSmtpBugLog::OpenLog() {
  if (m_file != nullptr) return 1;
  // The size is checked only when opening, so a log can outgrow the limit while it stays open.
  // Exactly kMaxLogBytes is still appended to.
  const bool tooLarge = GetFileSize(m_path.c_str()) > kMaxLogBytes;
  // "w+" empties the file, "a+" keeps it and appends.
  m_file = OpenFile(m_path.c_str(), tooLarge ? "w+" : "a+");
  if (m_file == nullptr) return 0;
  Banner("START");
  return 1;
}

void CSmtpBugLog::CloseLog() {
  if (m_file == nullptr) return;
  Banner("END");
  fclose(m_file);
  m_file = nullptr;
}

void CSmtpBugLog::Print(const char* format, ...) {
  if (OpenLog() == 0) return;
  const Stamp s = Now();
  fprintf(m_file, "%s %s :: ", s.date, s.time);
  va_list args;
  va_start(args, format);
  vfprintf(m_file, format, args);
  va_end(args);
  fflush(m_file);
}

int CSmtpBugLog::Warn(int code, const std::string& reply) {
  Print("Warn :: val= %d , str= \"%s\"\n", code, reply.c_str());
  return CSmtp::Warn(code, reply);
}

int CSmtpBugLog::Err(int code, const std::string& reply) {
  const int socketError = LastSocketError();
  // For -1 the socket error tells more than the reply text. When the peer closed the link the
  // socket error is 0, and the plain line is written.
  if (code != -1 || socketError == 0) Print("Err :: val= %d , str= \"%s\"\n", code, reply.c_str());
  else Print("SOCKET_ERROR :: val = %d , str= \"%s\"\n", socketError, SocketErrorName(socketError));
  return CSmtp::Err(code, reply);
}

void CSmtpBugLog::CmdRes(const char*, int code, const std::string& reply) {
  Print("CmdRes :: val= %d , str= \"%s\"\n", code, reply.c_str());
}

int CSmtpBugLog::Progress(const char*, size_t, size_t) { return 1; }

const char* CSmtpBugLog::SocketErrorName(int code) {
  switch (code) {
    case WSAEINTR: return "WSAEINTR";
    case 10013: return "WSAEACCES";
    case WSAEFAULT: return "WSAEFAULT";
    case WSAEINVAL: return "WSAEINVAL";
    case WSAEWOULDBLOCK: return "WSAEWOULDBLOCK";
    case WSAEINPROGRESS: return "WSAEINPROGRESS";
    case WSAENOTSOCK: return "WSAENOTSOCK";
    case WSAEMSGSIZE: return "WSAEMSGSIZE";
    case 10045: return "WSAEOPNOTSUPP";
    case WSAENETDOWN: return "WSAENETDOWN";
    case WSAENETRESET: return "WSAENETRESET";
    case WSAECONNABORTED: return "WSAECONNABORTED";
    case WSAECONNRESET: return "WSAECONNRESET";
    case WSAENOBUFS: return "WSAENOBUFS";
    case WSAENOTCONN: return "WSAENOTCONN";
    case WSAESHUTDOWN: return "WSAESHUTDOWN";
    case WSAETIMEDOUT: return "WSAETIMEDOUT";
    case 10065: return "WSAEHOSTUNREACH";
    case 10093: return "WSANOTINITIALISED";
    default: return "UNKNOWN";
  }
}
