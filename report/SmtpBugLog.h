// The SMTP sender of the report mailer: every reply, warning and error of the exchange is
// appended to a log file ("HXBugLog.txt" in the working folder), between start and end banners.
#pragma once

#include "report/Smtp.h"

#include <cstdio>
#include <string>

class CSmtpBugLog : public CSmtp {
 public:
  // The log starts afresh when it has grown past this size.
  static constexpr long kMaxLogBytes = 1 << 20;

  explicit CSmtpBugLog(std::string path = "HXBugLog.txt");
  ~CSmtpBugLog() override;

  // 1 when the log is open (already, or now), 0 when it cannot be opened.
  int OpenLog();
  void CloseLog();
  // One line: "MM/DD/YY HH:MM:SS :: " and the message (formats end with their own '\n').
  void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));

  int Warn(int code, const std::string& reply) override;
  int Err(int code, const std::string& reply) override;
  void CmdRes(const char* command, int code, const std::string& reply) override;
  int Progress(const char* data, size_t sent, size_t total) override;

  // Name of a WinSock error code of the log's table, "UNKNOWN" for others.
  static const char* SocketErrorName(int code);

 private:
  void Banner(const char* kind);

  std::string m_path;
  FILE* m_file = nullptr;
};
