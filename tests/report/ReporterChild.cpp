// A program with the crash handler and the crash reporter started as the game starts them; it
// crashes or exits as its arguments say. Message boxes go to "boxes.txt" in the working folder
// and are answered as told.
// Usage: test_reporter_child <smtp port> <yes|no> <crash|exit|crash-reporter-killed>
#include "platform/crash/Crash.h"
#include "report/CrashReporter.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const uint16_t port = static_cast<uint16_t>(atoi(argv[1]));
  const bool yes = strcmp(argv[2], "yes") == 0;
  if (!platform::GEN_EXCEPTION::Prepare(nullptr)) return 4;
  CHXO_CrashReporterConfig config;
  config.reportName = platform::GEN_EXCEPTION::ReportPath();
  config.gameEndWaitMs = 5000;
  config.messageBox = [yes](const char* text, const char* caption, platform::UINT) {
    if (FILE* f = fopen("boxes.txt", "a")) {
      fprintf(f, "%s|%s\n", caption, text);
      fclose(f);
    }
    return yes ? platform::IDYES : platform::IDNO;
  };
  config.smtpSetup = [port](CSmtp& smtp) {
    smtp.SetPort(port);
    smtp.SetReplyPause(0);
    smtp.SetTimeout(2000);
  };
  config.sleep = [](uint32_t) {};
  if (!CHXO_CrashReporter::Start(config)) return 5;
  if (!platform::GEN_EXCEPTION::Install()) return 6;
  platform::GEN_EXCEPTION::SetCallback(CHXO_CrashReporter::OnCrash);
  if (strcmp(argv[3], "crash-reporter-killed") == 0) {
    // The reporter is this process's only child: killed and reaped before the crash.
    std::ifstream children("/proc/self/task/" + std::to_string(getpid()) + "/children");
    pid_t reporter = 0;
    if (!(children >> reporter) || reporter <= 0) return 7;
    kill(reporter, SIGKILL);
    waitpid(reporter, nullptr, 0);
  }
  if (strncmp(argv[3], "crash", 5) == 0) {
    volatile int* volatile p = nullptr;
    *p = 1;
  }
  platform::GEN_EXCEPTION::Restore();
  return 0;
}
