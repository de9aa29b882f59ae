// A program with the crash handler and the crash reporter started as the game starts them; it
// crashes or exits as its arguments say. Message boxes go to "boxes.txt" in the working folder
// and are answered as told.
// Usage: test_reporter_child <smtp port> <yes|no> <crash|exit>
#include "platform/crash/Crash.h"
#include "report/CrashReporter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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
  if (strcmp(argv[3], "crash") == 0) {
    volatile int* volatile p = nullptr;
    *p = 1;
  }
  platform::GEN_EXCEPTION::Restore();
  return 0;
}
