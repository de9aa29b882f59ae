// Collects one report mail (server, sender, recipient, subject, short body, files to attach)
// and sends it through CSmtpBugLog, on a worker thread of its own with a state word the game's
// update shows, or synchronously on the caller's thread (the crash path).
#pragma once

#include "report/SmtpBugLog.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CHXO_BugMailer {
 public:
  enum State : int32_t { kIdle = 0, kConnecting = 1, kConnected = 2, kSent = 3, kFailed = -1 };
  static constexpr int kAttempts = 6;
  static constexpr uint32_t kRetryPauseMs = 1000;

  CHXO_BugMailer();
  // Stops a send in flight (its waits end early) and joins the worker.
  virtual ~CHXO_BugMailer();
  CHXO_BugMailer(const CHXO_BugMailer&) = delete;
  CHXO_BugMailer& operator=(const CHXO_BugMailer&) = delete;

  // Empties everything but the server; busy, state and shown state become 0. Only while no
  // worker runs (busy is 0, or the state is 3 or -1).
  void Clear();
  void SetServer(const char* name);
  void SetHeader(const char* from, const char* to, const char* subject);
  // Appends text (and CR LF when endLine); refused (false, nothing appended) when it would not
  // fit into the 1024-byte body with its line end and terminator.
  bool AddBodyLine(const char* text, bool endLine);
  // Refused when the name would not fit into the 2048-byte list with its terminators.
  bool AddAttachment(const char* name);
  // Starts the send: on a worker (threaded) or now. Threaded: true when it started; refused
  // while busy and when from, to, subject or body is empty. Now: true when the mail went out.
  bool Send(bool threaded);

  bool IsBusy() const { return m_busy.load() != 0; }
  int32_t GetState() const { return m_state.load(); }
  int32_t GetShownState() const { return m_shownState; }
  // For the game's per-frame update: when busy and the state differs from the shown state,
  // returns the text to show (a failure after a shown 1: 704 connection failed, any other
  // failure 706 sending failed; 703 connected, 705 sent; 0 for none), makes the state the
  // shown one, and sets done when the send ended (the caller then clears the mailer and
  // deletes the report files). Send shows 1 at once.
  int TakeStateText(bool* done);

  const char* Server() const { return m_server; }
  const char* From() const { return m_from; }
  const char* To() const { return m_to; }
  const char* Subject() const { return m_subject; }
  const char* Body() const { return m_body; }
  std::vector<std::string> Attachments() const;

  // Test and deployment settings: the sleep between attempts, the exchange log's path, and a
  // hook that sets up each CSmtp before it connects (port, time-outs).
  void SetSleep(std::function<void(uint32_t)> sleep) { m_sleep = std::move(sleep); }
  void SetLogPath(std::string path) { m_logPath = std::move(path); }
  void SetSmtpSetup(std::function<void(CSmtp&)> setup) { m_setup = std::move(setup); }

 private:
  void SendThread();
  bool SendNow();
  // Up to kAttempts connects with a pause after each failed one but the last; false when none
  // connected or a stop was asked for.
  bool ConnectWithRetries(CSmtpBugLog& smtp);
  bool Pause(uint32_t milliseconds);  // false when a stop was asked for
  // The sender of the envelope and the From header: the given text when it is an address;
  // otherwise it is the display name and the recipient stands in as the address.
  CSmtpAddress SenderRecord() const;
  void PrepareSmtp(CSmtpBugLog& smtp);

  char m_server[256] = {};
  char m_from[256] = {};
  char m_to[256] = {};
  char m_subject[256] = {};
  char m_body[1024] = {};
  char m_attachments[2048] = {};
  uint32_t m_count = 0;
  uint32_t m_total = 0;
  std::atomic<uint32_t> m_busy{0};
  std::atomic<int32_t> m_state{kIdle};
  int32_t m_shownState = 0;

  std::thread m_worker;
  std::atomic<bool> m_stop{false};
  std::mutex m_pauseLock;
  std::condition_variable m_pauseWake;
  std::function<void(uint32_t)> m_sleep;
  std::string m_logPath = "HXBugLog.txt";
  std::function<void(CSmtp&)> m_setup;
};
