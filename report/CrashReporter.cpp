// Reporter process of the crash mail and the crashed process's side of it.
#include "report/CrashReporter.h"

#include "report/BugMailer.h"
#include "report/BugReportSettings.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::atomic<int> g_entries{0};
int g_crashPipe = -1;
constexpr char kCrashByte = 'C';

// Waits until the pipe ends (the game's process is gone) or the time ran out.
void WaitForEnd(int fd, uint32_t milliseconds) {
  char sink[64];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    const int n = poll(&p, 1, static_cast<int>(milliseconds));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    const ssize_t got = read(fd, sink, sizeof sink);
    // Read returns 0 once each copy of the writing end is closed. Bytes that arrive before that
    // are thrown away.
    if (got <= 0) return;
  }
}

}  // namespace

// Runs in a process that may be damaged, so it allocates nothing, takes no lock and leaves through
// _exit, which skips exit handlers and destructors. The exit also closes the socket, which ends
// the reporter's wait in WaitForEnd. A second entry, such as a crash in here, exits at once.
void CHXO_CrashReporter::OnCrash() {
  if (g_entries.fetch_add(1) > 0) _exit(1);
  if (g_crashPipe >= 0) {
    // A reporter that is gone refuses the byte without a SIGPIPE ending the process.
    const char c = kCrashByte;
    (void)!send(g_crashPipe, &c, 1, MSG_NOSIGNAL);
  }
  _exit(1);
}

bool CHXO_CrashReporter::Start(const CHXO_CrashReporterConfig& config) {
  // A stream socket pair rather than a pipe: its writer can refuse SIGPIPE.
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    platform::LogLine("Crash reporter: no socket pair (%s)", strerror(errno));
    return false;
  }
  // The child gets only the calling thread; a lock held by another thread at this moment would
  // stay locked in the reporter.
  const pid_t pid = fork();
  if (pid < 0) {
    platform::LogLine("Crash reporter: fork failed (%s)", strerror(errno));
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (pid == 0) {
    // The reporter must drop its own copy of the writing end, or its read would not see the end
    // when the game exits.
    close(fds[1]);
    RunReporter(fds[0], config);
    // Keeps the child from returning into the caller's game code.
    _exit(0);
  }
  close(fds[0]);
  g_crashPipe = fds[1];
  return true;
}

void CHXO_CrashReporter::RunReporter(int readFd, const CHXO_CrashReporterConfig& config) {
  char c = 0;
  ssize_t got;
  do {
    got = read(readFd, &c, 1);
  } while (got < 0 && errno == EINTR);
  if (got != 1 || c != kCrashByte) return;  // the game ended normally
  // Gives the game time to end before its logs are attached.
  WaitForEnd(readFd, config.gameEndWaitMs);
  close(readFd);
  MailCrashReport(config);
}

bool CHXO_CrashReporter::MailCrashReport(const CHXO_CrashReporterConfig& config) {
  auto box = [&config](const char* text, const char* caption, platform::UINT type) {
    return config.messageBox ? config.messageBox(text, caption, type) : platform::MessageBoxA(nullptr, text, caption, type);
  };
  const int answer = box("An error has been detected!\nDo you want a bug report to be sent for debugging?", "ERROR",
                         platform::MB_YESNO | platform::MB_ICONWARNING);
  if (answer != platform::IDYES) return false;
  CHXO_BugReportSettings settings;
  settings.Load(config.folder);
  CHXO_BugMailer mailer;
  mailer.SetLogPath(config.folder + "/HXBugLog.txt");
  if (config.smtpSetup) mailer.SetSmtpSetup(config.smtpSetup);
  if (config.sleep) mailer.SetSleep(config.sleep);
  mailer.SetServer(settings.SmtpServer());
  // The fixed name keeps the sender from being empty, which Send would refuse.
  mailer.SetHeader(settings.email[0] != '\0' ? settings.email : "HXOnline Client", settings.recipient,
                   "ExceptionTermination");
  for (const char* line : {"===", "Crash auto-send activated", "This is an automated client-crash event message", "==="})
    mailer.AddBodyLine(line, true);
  // An empty reportName is skipped here, because with the folder in front it would no longer be
  // empty and AddAttachment would take it.
  for (const std::string& name : {std::string("BRGLog.txt"), std::string("BRGEngineLog.txt"), config.reportName})
    if (!name.empty()) mailer.AddAttachment((config.folder + "/" + name).c_str());
  // Sent on this thread, so the result is known for the box below. The call blocks through the
  // retries, up to six connects with a pause between them.
  const bool sent = mailer.Send(false);
  if (sent) {
    box("Sending OK!", "Done", platform::MB_OK);
  } else {
    const std::string text = "Failed to send!\nPlease manually send us a copy of BRGEngineLog.txt, BRGLog.txt and " +
                             config.reportName + " for debugging!";
    box(text.c_str(), "ERROR", platform::MB_OK);
  }
  return sent;
}
