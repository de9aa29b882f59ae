// Report mailer: fixed-size mail fields, a worker thread with a state word, and the
// synchronous send of the crash path.
#include "report/BugMailer.h"

#include "report/MailText.h"
#include "platform/sys/Sys.h"

#include <chrono>
#include <cstring>

using platform::StrCopy;

CHXO_BugMailer::CHXO_BugMailer() { Clear(); }

CHXO_BugMailer::~CHXO_BugMailer() {
  {
    std::lock_guard<std::mutex> lock(m_pauseLock);
    m_stop.store(true);
  }
  m_pauseWake.notify_all();
  if (m_worker.joinable()) m_worker.join();
}

void CHXO_BugMailer::Clear() {
  m_from[0] = m_to[0] = m_subject[0] = m_body[0] = '\0';
  memset(m_attachments, 0, sizeof m_attachments);
  m_count = m_total = 0;
  m_busy.store(0);
  m_state.store(kIdle);
  m_shownState = 0;
}

void CHXO_BugMailer::SetServer(const char* name) { StrCopy(m_server, sizeof m_server, name != nullptr ? name : ""); }

void CHXO_BugMailer::SetHeader(const char* from, const char* to, const char* subject) {
  StrCopy(m_from, sizeof m_from, from != nullptr ? from : "");
  StrCopy(m_to, sizeof m_to, to != nullptr ? to : "");
  StrCopy(m_subject, sizeof m_subject, subject != nullptr ? subject : "");
}

bool CHXO_BugMailer::AddBodyLine(const char* text, bool endLine) {
  if (text == nullptr) return false;
  const size_t used = strlen(m_body);
  const size_t add = strlen(text) + (endLine ? 2 : 0);
  if (used + add + 1 > sizeof m_body) return false;
  memcpy(m_body + used, text, strlen(text));
  if (endLine) memcpy(m_body + used + strlen(text), "\r\n", 2);
  m_body[used + add] = '\0';
  return true;
}

bool CHXO_BugMailer::AddAttachment(const char* name) {
  if (name == nullptr || name[0] == '\0') return false;
  const size_t length = strlen(name);
  // The name, its terminator and the list's final extra terminator.
  if (m_total + length + 2 > sizeof m_attachments) return false;
  memcpy(m_attachments + m_total, name, length + 1);
  m_total += static_cast<uint32_t>(length + 1);
  m_attachments[m_total] = '\0';
  ++m_count;
  return true;
}

std::vector<std::string> CHXO_BugMailer::Attachments() const {
  std::vector<std::string> out;
  for (size_t pos = 0; pos < m_total && m_attachments[pos] != '\0';) {
    out.emplace_back(m_attachments + pos);
    pos += out.back().size() + 1;
  }
  return out;
}

bool CHXO_BugMailer::Send(bool threaded) {
  if (m_busy.load() != 0) return false;
  if (m_from[0] == '\0' || m_to[0] == '\0' || m_subject[0] == '\0' || m_body[0] == '\0') return false;
  if (!threaded) return SendNow();
  if (m_worker.joinable()) m_worker.join();  // an earlier worker that has finished
  // Busy before the worker starts, so that a second Send is refused at once.
  m_busy.store(1);
  m_state.store(kConnecting);
  m_shownState = kConnecting;
  std::string reason;
  if (!platform::StartThread(&m_worker, [this] { SendThread(); }, "bug report mail", &reason)) {
    // Shown as a failed connection: the update ends the send and the report files go.
    platform::LogLine("Bug report: the mail thread cannot start (%s)", reason.c_str());
    m_state.store(kFailed);
  }
  return true;
}

bool CHXO_BugMailer::Pause(uint32_t milliseconds) {
  if (m_sleep) {
    m_sleep(milliseconds);
    return !m_stop.load();
  }
  std::unique_lock<std::mutex> lock(m_pauseLock);
  return !m_pauseWake.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_stop.load(); });
}

CSmtpAddress CHXO_BugMailer::SenderRecord() const {
  if (IsValidMailAddress(m_from)) return CSmtpAddress{"", m_from};
  return CSmtpAddress{m_from, m_to};
}

void CHXO_BugMailer::PrepareSmtp(CSmtpBugLog& smtp) {
  smtp.SetAbortFlag(&m_stop);
  if (m_setup) m_setup(smtp);
}

bool CHXO_BugMailer::ConnectWithRetries(CSmtpBugLog& smtp) {
  for (int attempt = 0; attempt < kAttempts && !m_stop.load(); ++attempt) {
    if (attempt > 0 && !Pause(kRetryPauseMs)) return false;
    if (smtp.Connect(m_server) != 0) return true;
  }
  return false;
}

void CHXO_BugMailer::SendThread() {
  CSmtpBugLog smtp(m_logPath);
  PrepareSmtp(smtp);
  smtp.OpenLog();
  if (!ConnectWithRetries(smtp)) {
    smtp.Disconnect();
    smtp.CloseLog();
    m_state.store(kFailed);
    return;
  }
  m_state.store(kConnected);
  const int result = smtp.SendMailParts(SenderRecord(), CSmtpAddress{"", m_to}, m_subject, m_body, Attachments());
  smtp.Disconnect();
  smtp.CloseLog();
  m_state.store(result == 0 ? kSent : kFailed);
}

bool CHXO_BugMailer::SendNow() {
  CSmtpBugLog smtp(m_logPath);
  PrepareSmtp(smtp);
  smtp.OpenLog();
  bool sent = false;
  if (ConnectWithRetries(smtp)) {
    for (int attempt = 0; attempt < kAttempts && !sent; ++attempt) {
      if (attempt > 0 && !Pause(kRetryPauseMs)) break;
      // A link the server closed is made again; the attempt counts either way.
      if (!smtp.IsConnected() && smtp.Connect(m_server) == 0) continue;
      const int result = smtp.SendMailParts(SenderRecord(), CSmtpAddress{"", m_to}, m_subject, m_body, Attachments());
      sent = result == 0;
      // An address the client itself refuses stays refused: no attempt reaches the server.
      if (result == CSmtp::kRefusedAddress) break;
    }
  }
  smtp.Disconnect();
  smtp.CloseLog();
  return sent;
}

int CHXO_BugMailer::TakeStateText(bool* done) {
  if (done != nullptr) *done = false;
  const int32_t state = m_state.load();
  if (m_busy.load() == 0 || state == m_shownState) return 0;
  int text = 0;
  bool finished = false;
  if (state == kFailed) {
    // Named by the state last shown: a failure seen while connecting is a failed connection.
    text = m_shownState == kConnecting ? 704 : 706;
    finished = true;
  } else if (state == kConnected) {
    text = 703;
  } else if (state == kSent) {
    text = 705;
    finished = true;
  }
  m_shownState = state;
  if (done != nullptr) *done = finished;
  return text;
}
