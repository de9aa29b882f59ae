// SMTP exchange over the platform's sockets.
#include "report/Smtp.h"

#include "report/MailText.h"

#include <chrono>
#include <cstring>

using namespace platform;

namespace {

// Carries one mail over a socket as a chain of command-and-reply steps. Connect opens the link,
// reads the 220 banner and greets; SendMessage checks the addresses and then runs MAIL FROM, RCPT
// TO and DATA through Command, which sends with SendAll and reads with ReadReply. Reply codes come
// back as return values, with -1 for a broken link, while m_lastReply and m_socketError hold the
// details for the hooks. SendMessage does not connect by itself, so Connect must have succeeded
// first.
constexpr size_t kPiece = 1024;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

CSmtp::CSmtp() : m_sleep([](uint32_t ms) { platform::Sleep(ms); }) {}

// A derived class is already destroyed here, so hooks called during this QUIT run in their base
// versions.
CSmtp::~CSmtp() { Disconnect(); }

// Warnings do not stop the mail and their result is not used; the bug-report client logs them.
int CSmtp::Warn(int, const std::string&) { return 0; }
// Errors end the mail through Fail's code; this hook only lets the bug-report client log them.
int CSmtp::Err(int, const std::string&) { return 0; }
// Each command's answer is already handled by its caller; the hook is for a client that logs them.
void CSmtp::CmdRes(const char*, int, const std::string&) {}
int CSmtp::Progress(const char*, size_t, size_t) { return 1; }

// Returns its argument so that callers can end with "return Fail(code)". Clearing m_connected for
// -1 makes a later Disconnect skip QUIT on a dead link.
int CSmtp::Fail(int code) {
  if (code == -1) m_connected = false;
  Err(code, m_lastReply);
  return code;
}

bool CSmtp::SendAll(const char* text, size_t length) {
  size_t sent = 0;
  while (sent < length) {
    if (Aborted()) return false;
    // The time-out starts anew for each piece, so a long mail may take longer than m_timeoutMs in
    // total.
    if (WaitWritable(m_socket, m_timeoutMs) != 1) {
      // A wait that merely ran out may leave no socket error; the time-out code then stands in.
      m_socketError = WSAGetLastError() != 0 ? WSAGetLastError() : WSAETIMEDOUT;
      return false;
    }
    const size_t piece = length - sent < kPiece ? length - sent : kPiece;
    const int n = send(m_socket, text + sent, static_cast<int>(piece));
    if (n <= 0) {
      m_socketError = WSAGetLastError();
      return false;
    }
    // send may take fewer bytes than offered, so the position moves by n, not by piece. If all are
    // taken, 2500 bytes go out as 1024, 1024 and 452.
    sent += static_cast<size_t>(n);
    if (length > kPiece && Progress(text, sent, length) == 0) return false;
  }
  return true;
}

// Collects data until ParseReply sees a finished reply. The time-out covers the whole reply, so a
// peer sending single bytes cannot extend it.
int CSmtp::ReadReply() {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  std::string data;
  char buffer[kPiece];
  for (;;) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    if (elapsed >= static_cast<int64_t>(m_timeoutMs) || Aborted()) {
      m_socketError = WSAETIMEDOUT;
      break;
    }
    // Short slices, so that an abort request is seen soon.
    const int64_t left = static_cast<int64_t>(m_timeoutMs) - elapsed;
    const int ready = WaitReadable(m_socket, nullptr, static_cast<uint32_t>(left < 100 ? left : 100));
    if (ready < 0) {
      m_socketError = WSAGetLastError();
      break;
    }
    if (ready == 0) continue;
    const int n = recv(m_socket, buffer, sizeof buffer);
    if (n <= 0) {
      // Zero bytes means the peer closed the link in order; no socket error exists then, and
      // m_socketError says so.
      m_socketError = n == 0 ? 0 : WSAGetLastError();
      break;
    }
    data.append(buffer, static_cast<size_t>(n));
    if (ParseReply(data, nullptr) != kIncomplete || data.size() > kMaxReplyBytes) break;
  }
  // Parsed again because the loop also ends on time-out, error or the size cap. Whatever first
  // line arrived is kept for the hooks, and kIncomplete becomes -1 like a malformed reply.
  const int code = ParseReply(data, &m_lastReply);
  if (code < 0) return -1;
  m_socketError = 0;
  // With the default 3000 ms, a mail to one recipient pauses seven times, about 21 seconds:
  // banner, EHLO, MAIL FROM, RCPT TO, DATA, end of data and QUIT.
  if (m_replyPauseMs > 0 && m_sleep) m_sleep(m_replyPauseMs);
  return code;
}

int CSmtp::ParseReply(std::string_view data, std::string* firstLine) {
  if (firstLine != nullptr) *firstLine = CleanHeaderValue(data.substr(0, data.find_first_of("\r\n")));
  // Complete once a line whose fourth character is not '-' has ended.
  bool complete = false;
  // For "250-a\r\n250 ok\r\n" the first line has '-' in fourth place, so the scan goes on; the
  // second line completes the reply and the result is 250.
  for (size_t pos = 0;;) {
    const size_t lf = data.find('\n', pos);
    if (lf == std::string_view::npos) break;
    std::string_view line = data.substr(pos, lf - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A line too short for a fourth character, such as a bare "250", also ends the reply.
    if (line.size() < 4 || line[3] != '-') {
      complete = true;
      break;
    }
    pos = lf + 1;
  }
  if (!complete) return kIncomplete;
  if (data.size() < 3 || !IsDigit(data[0]) || !IsDigit(data[1]) || !IsDigit(data[2])) return -1;
  return (data[0] - '0') * 100 + (data[1] - '0') * 10 + (data[2] - '0');
}

int CSmtp::Command(const char* command) {
  // The old reply is cleared on these early exits so that Err does not report it as the answer to
  // this command.
  if (m_socket == INVALID_SOCKET) {
    m_lastReply.clear();
    return -1;
  }
  if (command != nullptr) {
    // Drop what is left of an earlier reply; a peer that keeps sending is dropped up to the
    // reply cap or the time-out, and an abort request ends the command.
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto limit = std::chrono::milliseconds(m_timeoutMs);
    char sink[kPiece];
    size_t dropped = 0;
    // Stale bytes left in the socket would be taken as the answer to this command and shift every
    // later reply by one. The zero wait only polls.
    while (dropped < kMaxReplyBytes && Clock::now() - start < limit && WaitReadable(m_socket, nullptr, 0) == 1) {
      if (Aborted()) break;
      const int n = recv(m_socket, sink, sizeof sink);
      if (n <= 0) break;
      dropped += static_cast<size_t>(n);
    }
    if (Aborted()) {
      m_lastReply.clear();
      return -1;
    }
    if (!SendAll(command, strlen(command))) {
      m_lastReply.clear();
      return -1;
    }
  }
  const int code = ReadReply();
  if (code != -1) CmdRes(command, code, m_lastReply);
  return code;
}

void CSmtp::CloseSocket() {
  if (m_socket == INVALID_SOCKET) return;
  shutdown(m_socket, SD_BOTH);
  closesocket(m_socket);
  m_socket = INVALID_SOCKET;
}

int CSmtp::Connect(const char* host) {
  Disconnect();
  // A dotted address is used directly; other text yields INADDR_NONE and goes to name lookup.
  uint32_t addr = host != nullptr ? inet_addr(host) : INADDR_NONE;
  if (addr == INADDR_NONE && (host == nullptr || !ResolveHostIPv4(host, &addr))) return 0;
  m_socket = socket(SOCK_STREAM);
  if (m_socket == INVALID_SOCKET) return 0;
  if (connect(m_socket, MakeSockAddr(addr, m_port)) != 0) {
    m_socketError = WSAGetLastError();
    CloseSocket();
    return 0;
  }
  // The server speaks first, so a null command reads its banner without sending.
  const int code = Command(nullptr);
  if (code != 220) {
    Fail(code);
    CloseSocket();
    return 0;
  }
  if (Greet() != 0) {
    CloseSocket();
    return 0;
  }
  return 1;
}

// The greeting names the local address as a literal, not the computer's name.
int CSmtp::Greet() {
  SockAddrIn local{};
  char literal[32] = "[127.0.0.1]";
  if (getsockname(m_socket, &local) == 0) {
    char dotted[16];
    InetToText(local.addr, dotted, sizeof dotted);
    FormatBounded(literal, sizeof literal, "[%s]", dotted);
  }
  m_esmtpAccepted = false;
  // A server that refuses EHLO gets a second chance with plain HELO. m_connected is set only after
  // one of them was answered 250.
  if (m_esmtp) m_esmtpAccepted = Command(Format("EHLO %s\r\n", literal).c_str()) == 250;
  if (!m_esmtpAccepted) {
    const int code = Command(Format("HELO %s\r\n", literal).c_str());
    if (code != 250) return Fail(code);
  }
  m_connected = true;
  if (m_esmtpAccepted) AuthLogin();
  return 0;
}

// No user name is ever held (it would cross the link in the clear), so there is no login.
int CSmtp::AuthLogin() { return 0; }

// The address goes into the line unescaped; SendMessage must have checked it, since a CR, LF or
// '>' would change the command.
int CSmtp::MailFrom(const std::string& address) {
  const std::string line = "MAIL FROM: <" + address + ">\r\n";
  int code = Command(line.c_str());
  // With kMaxAuthRetries at 3, MAIL FROM goes out at most four times.
  for (int i = 0; code == 530 && i < kMaxAuthRetries; ++i) {
    AuthLogin();
    code = Command(line.c_str());
  }
  return code == 250 ? 0 : Fail(code);
}

int CSmtp::RcptTo(const std::string& address) {
  const int code = Command(("RCPT TO: <" + address + ">\r\n").c_str());
  // 251 also means accepted: the server will forward the mail. A refusal is just a warning here,
  // as other recipients may still be accepted.
  if (code == 250 || code == 251) return 0;
  Warn(code, m_lastReply);
  return code;
}

int CSmtp::Data(CSmtpMessage& message) {
  int code = Command("DATA\r\n");
  if (code != 354) return Fail(code);
  std::string text;
  message.BuildBody(text);
  // A line holding a single dot ends the data. Content cannot end it early because Encode has
  // doubled the dots at line starts.
  text += "\r\n.\r\n";
  // The whole mail travels as one "command", so CmdRes receives its full text as the command
  // argument.
  code = Command(text.c_str());
  return code == 250 ? 0 : Fail(code);
}

int CSmtp::Quit() {
  if (!m_connected) return 0;
  const int code = Command("QUIT\r\n");
  if (code != 221) Fail(code);
  m_connected = false;
  return code == 221 ? 0 : code;
}

void CSmtp::Disconnect() {
  if (m_socket == INVALID_SOCKET) return;
  // After a broken link m_connected is false, and QUIT is skipped instead of waiting for a reply.
  if (m_connected) Quit();
  CloseSocket();
  m_connected = false;
}

int CSmtp::SendMessage(CSmtpMessage& message) {
  std::vector<const CSmtpAddress*> recipients;
  if (!message.m_Recipient.address.empty()) recipients.push_back(&message.m_Recipient);
  for (const CSmtpAddress& a : message.m_CC) recipients.push_back(&a);
  // Tested before the BCC list is added, so a mail with BCC recipients alone is refused. This exit
  // returns -1 without calling Err.
  if (message.m_Sender.address.empty() || recipients.empty()) return -1;
  for (const CSmtpAddress& a : message.m_BCC) recipients.push_back(&a);
  // One bad address refuses the whole mail before anything is sent.
  bool valid = IsValidMailAddress(message.m_Sender.address);
  for (const CSmtpAddress* a : recipients) valid = valid && IsValidMailAddress(a->address);
  if (!valid) {
    m_lastReply = "address refused by the client";
    Err(kRefusedAddress, m_lastReply);
    return kRefusedAddress;
  }
  if (const int code = MailFrom(message.m_Sender.address); code != 0) return code;
  int accepted = 0, lastCode = 0;
  for (const CSmtpAddress* a : recipients) {
    const int code = RcptTo(a->address);
    if (code == 0) ++accepted;
    else lastCode = code;
    if (code == -1) break;
  }
  // One accepted recipient is enough. Answers 250, 550 and 250 give two accepted, and the mail is
  // sent; if none is accepted, the last refusal is reported.
  if (accepted > 0) return Data(message);
  return Fail(lastCode);
}

int CSmtp::SendMailParts(const CSmtpAddress& sender, const CSmtpAddress& recipient, const char* subject,
                         const char* body, const std::vector<std::string>& attachments) {
  CSmtpMessage message;
  message.m_Sender = sender;
  message.m_Recipient = recipient;
  message.m_Subject = subject != nullptr ? subject : "";
  CSmtpPart part;
  part.text = body != nullptr ? body : "";
  message.m_Parts.push_back(part);
  for (const std::string& name : attachments) {
    if (name.empty()) continue;
    CSmtpAttachment a;
    a.path = name;
    message.m_Attachments.push_back(a);
  }
  return SendMessage(message);
}

int CSmtp::SendMail(const char* from, const char* to, const char* subject, const char* body,
                    const std::vector<std::string>& attachments) {
  // A null address becomes an empty one, which SendMessage turns down with -1.
  return SendMailParts(CSmtpAddress{"", from != nullptr ? from : ""}, CSmtpAddress{"", to != nullptr ? to : ""}, subject,
                       body, attachments);
}
