// SMTP sender: connects, greets with EHLO (or HELO), sends MAIL FROM, RCPT TO and DATA with a
// composed message, says QUIT. Each exchange is one blocking command-and-reply step with a
// time-out; four hooks report warnings, errors, replies and progress.
#pragma once

#include "platform/net/Net.h"
#include "report/SmtpMessage.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CSmtp {
 public:
  // A MAIL FROM answered 530 is repeated at most this often.
  static constexpr int kMaxAuthRetries = 3;
  // The reply of one command may not pass this size.
  static constexpr size_t kMaxReplyBytes = 64 * 1024;
  // Returned (and passed to Err) when the client refuses an address before sending anything.
  static constexpr int kRefusedAddress = 501;

  CSmtp();
  virtual ~CSmtp();
  CSmtp(const CSmtp&) = delete;
  CSmtp& operator=(const CSmtp&) = delete;

  // Warnings (AUTH not offered, a refused recipient); the result is not used here.
  virtual int Warn(int code, const std::string& reply);
  // Errors (greeting, HELO, MAIL FROM, no recipient, DATA, end of data, QUIT, broken link).
  virtual int Err(int code, const std::string& reply);
  // The reply of each command (command is null when only a reply was read).
  virtual void CmdRes(const char* command, int code, const std::string& reply);
  // Progress of a send longer than 1024 bytes; 0 aborts it.
  virtual int Progress(const char* data, size_t sent, size_t total);

  // Host name or dotted IPv4 address. 1 when connected and greeted.
  int Connect(const char* host);
  void Disconnect();
  int SendMail(const char* from, const char* to, const char* subject, const char* body,
               const std::vector<std::string>& attachments);
  int SendMailParts(const CSmtpAddress& sender, const CSmtpAddress& recipient, const char* subject,
                    const char* body, const std::vector<std::string>& attachments);
  int SendMessage(CSmtpMessage& message);
  // Sends command (CR LF terminated; null: read a reply only) and reads the reply: its code,
  // or -1 when nothing usable came (time-out, closed connection, malformed reply).
  int Command(const char* command);

  // Code of a reply text: its first three digits once the reply's last line has ended,
  // kIncomplete before that, -1 for a reply without a code. firstLine (may be null) receives
  // the first line without its end and without control characters.
  static constexpr int kIncomplete = -2;
  static int ParseReply(std::string_view data, std::string* firstLine);

  bool IsConnected() const { return m_connected; }
  bool EsmtpAccepted() const { return m_esmtpAccepted; }
  const std::string& LastReply() const { return m_lastReply; }
  int LastSocketError() const { return m_socketError; }

  // Settings: port (host order, 25), reply time-out (30 s), the pause after each complete
  // reply (3000 ms), the sleep used for it (tests pass one that returns at once).
  void SetPort(uint16_t port) { m_port = port; }
  void SetTimeout(uint32_t milliseconds) { m_timeoutMs = milliseconds; }
  void SetReplyPause(uint32_t milliseconds) { m_replyPauseMs = milliseconds; }
  void SetSleep(std::function<void(uint32_t)> sleep) { m_sleep = std::move(sleep); }
  void SetEsmtp(bool on) { m_esmtp = on; }
  // A flag another thread may set to end the current wait (the step then fails with -1).
  void SetAbortFlag(const std::atomic<bool>* flag) { m_abort = flag; }

 private:
  int Greet();
  int AuthLogin();
  int MailFrom(const std::string& address);
  int RcptTo(const std::string& address);
  int Data(CSmtpMessage& message);
  int Quit();
  void CloseSocket();
  bool SendAll(const char* text, size_t length);
  int ReadReply();
  int Fail(int code);
  bool Aborted() const { return m_abort != nullptr && m_abort->load(); }  // clears connected for -1, reports through Err, returns code

  bool m_esmtp = true;
  uint32_t m_timeoutMs = 30000;
  uint16_t m_port = 25;
  uint32_t m_replyPauseMs = 3000;
  std::function<void(uint32_t)> m_sleep;
  const std::atomic<bool>* m_abort = nullptr;
  platform::SOCKET m_socket = platform::INVALID_SOCKET;
  std::string m_lastReply;
  bool m_connected = false;
  bool m_esmtpAccepted = false;
  int m_socketError = 0;
};
