// The crash mail, split so that the crashed process only does signal-safe work: at start-up a
// reporter process is forked (before any thread) that waits on a pipe. The crash callback
// writes one byte into the pipe and ends the process; the reporter then waits (bounded) for
// the game to end, reads the report settings, asks the player, mails the logs and the crash
// report synchronously and shows the answer. A normal exit closes the pipe and the reporter
// leaves without asking anything.
#pragma once

#include "platform/sys/Sys.h"
#include "report/Smtp.h"

#include <functional>
#include <string>

struct CHXO_CrashReporterConfig {
  std::string folder = ".";      // holds the settings, the logs and the crash report
  std::string reportName;        // the crash report's file name (GEN_EXCEPTION::ReportPath)
  uint32_t gameEndWaitMs = 10000;
  // The message box used to ask and answer (the window layer's dialog in the program).
  std::function<int(const char* text, const char* caption, platform::UINT type)> messageBox;
  // Applied to the SMTP sender before it connects (tests: port and time-outs).
  std::function<void(CSmtp&)> smtpSetup;
  std::function<void(uint32_t)> sleep;  // pauses between attempts; default: a real sleep
};

class CHXO_CrashReporter {
 public:
  // Start-up, before any thread: forks the reporter. False when the pipe or fork failed (the
  // game then runs without crash mail).
  static bool Start(const CHXO_CrashReporterConfig& config);
  // The crash callback (GEN_EXCEPTION::SetCallback): async-signal-safe. A second entry, or an
  // entry without a reporter, ends the process at once; both end it with exit code 1.
  static void OnCrash();
  // The reporter's work after a crash byte arrived and the game ended: returns true when the
  // mail went out. Also used directly by tests.
  static bool MailCrashReport(const CHXO_CrashReporterConfig& config);

 private:
  static void RunReporter(int readFd, const CHXO_CrashReporterConfig& config);
};
