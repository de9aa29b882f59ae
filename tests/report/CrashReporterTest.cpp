// Crash mail end to end: a child crashes, its reporter asks, mails the logs and the crash report
// to a scripted server, and answers; No connects nowhere; a normal exit asks nothing.
#include "platform/sys/Sys.h"
#include "report/BugReportSettings.h"
#include "tests/common/TempDir.h"
#include "tests/report/FakeSmtpServer.h"
#include "tests/report/MailDecode.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using hx::test::FakeSmtpServer;
using Clock = std::chrono::steady_clock;

// Returns when the child itself has ended. The reporter may still be at work then, so the tests
// wait separately for what it writes.
int RunChild(const std::string& dir, uint16_t port, const char* answer, const char* mode) {
  const pid_t pid = fork();
  if (pid == 0) {
    // Changes the directory in the child only. _exit skips the exit handlers and buffered output
    // copied from the test process, and 120 and 121 keep a failed start apart from the 0 or 1 the
    // tests expect.
    if (chdir(dir.c_str()) != 0) _exit(120);
    const std::string portText = std::to_string(port);
    execl(HX_REPORTER_CHILD, HX_REPORTER_CHILD, portText.c_str(), answer, mode, static_cast<char*>(nullptr));
    _exit(121);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A death by signal gives 128 plus its number, for example 139 for signal 11, so it cannot pass
  // for an exit code of 1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Waits until the reporter wrote `lines` message boxes; returns what it wrote.
std::string WaitForBoxes(const hx::test::TempDir& dir, size_t lines) {
  const auto start = Clock::now();
  std::string text;
  while (Clock::now() - start < std::chrono::seconds(15)) {
    // The reporter creates the file at its first box, so until then a missing file counts as empty
    // text.
    text = access(dir.File("boxes.txt").c_str(), F_OK) == 0 ? dir.Read("boxes.txt") : "";
    size_t count = 0;
    // Counts line ends, not boxes. The question takes two lines and "Sending OK!" one, so a
    // successful mail is complete at 3; the failure box has two lines and makes it 4.
    for (char c : text) count += c == '\n';
    if (count >= lines) return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return text;
}

// The files have no entry for the port; the child receives it as an argument.
void WriteSettings(const hx::test::TempDir& dir, uint16_t) {
  dir.Write("bugrpt.ini", "[ServerList]\r\nSendTo=reports@example.org\r\nServer1=127.0.0.1\r\n");
  dir.Write("bugrptop.ini", "[Options]\r\nE-mail=\r\n");
  dir.Write("BRGLog.txt", "renderer log\r\nline two\r\n");
  // 10 + 1 + 11 + 1 characters and the literal's own ending zero make 24 bytes, so the file has
  // one zero inside and one at its end, and both must survive the mail.
  dir.Write("BRGEngineLog.txt", std::string("engine log\0with a zero\n", 24));
}

TEST(CrashReporter, YesMailsTheFourBodyLinesAndThreeAttachmentsIntact) {
  FakeSmtpServer server("220 hi\r\n", FakeSmtpServer::Accepting);
  hx::test::TempDir dir;
  WriteSettings(dir, server.Port());
  EXPECT_EQ(RunChild(dir.Path(), server.Port(), "yes", "crash"), 1);
  const std::string boxes = WaitForBoxes(dir, 3);
  EXPECT_EQ(boxes,
            "ERROR|An error has been detected!\nDo you want a bug report to be sent for debugging?\n"
            "Done|Sending OK!\n");
  const auto c = server.Commands();
  ASSERT_EQ(c.size(), 6u);
  // No player address is set, so the recipient's serves as sender and the client's name is only
  // displayed.
  EXPECT_EQ(c[1], "MAIL FROM: <reports@example.org>");
  EXPECT_NE(c[4].find("From: \"HXOnline Client\" <reports@example.org>\r\n"), std::string::npos);
  EXPECT_NE(c[4].find("Subject: ExceptionTermination\r\n"), std::string::npos);
  EXPECT_NE(c[4].find("\r\n\r\n===\r\nCrash auto-send activated\r\nThis is an automated client-crash event message\r\n===\r\n"),
            std::string::npos);
  hx::test::TempDir out;
  hx::test::DecodeWithPython(out, c[4].substr(5));
  EXPECT_EQ(out.Read("out_BRGLog.txt"), dir.Read("BRGLog.txt"));
  EXPECT_EQ(out.Read("out_BRGEngineLog.txt"), dir.Read("BRGEngineLog.txt"));
  const std::string report = out.Read("out_test_reporter_child.rpt");
  EXPECT_NE(report.find("Exception code: C0000005 ACCESS_VIOLATION"), std::string::npos) << report;
  // Compared with the file left in the child's directory, so the attachment has to match it byte
  // for byte.
  EXPECT_EQ(report, dir.Read("test_reporter_child.rpt"));
}

TEST(CrashReporter, NoConnectsNowhere) {
  FakeSmtpServer server("220 hi\r\n", FakeSmtpServer::Accepting);
  hx::test::TempDir dir;
  WriteSettings(dir, server.Port());
  EXPECT_EQ(RunChild(dir.Path(), server.Port(), "no", "crash"), 1);
  EXPECT_EQ(WaitForBoxes(dir, 1).rfind("ERROR|An error has been detected!", 0), 0u);
  // That nothing happens cannot be polled for, so a connection made by mistake gets 200 ms to show
  // up before the count is read.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(server.Connections(), 0);
  EXPECT_EQ(WaitForBoxes(dir, 1).find("Sending"), std::string::npos);
}

TEST(CrashReporter, UnreachableServerShowsTheFailureBox) {
  uint16_t port;
  {
    // The server lives only in this block, so its port has no listener by the time the child uses
    // it.
    FakeSmtpServer gone("220 hi\r\n", FakeSmtpServer::Accepting);
    port = gone.Port();
  }
  hx::test::TempDir dir;
  WriteSettings(dir, port);
  EXPECT_EQ(RunChild(dir.Path(), port, "yes", "crash"), 1);
  const std::string boxes = WaitForBoxes(dir, 4);
  EXPECT_NE(boxes.find("ERROR|Failed to send!\nPlease manually send us a copy of BRGEngineLog.txt, BRGLog.txt and "
                       "test_reporter_child.rpt for debugging!\n"),
            std::string::npos)
      << boxes;
}

TEST(CrashReporter, CrashAfterTheReporterWasKilledStillEndsWithCodeOne) {
  FakeSmtpServer server("220 hi\r\n", FakeSmtpServer::Accepting);
  hx::test::TempDir dir;
  WriteSettings(dir, server.Port());
  // With its reporter gone the child gets no answer, yet it must neither hang nor end with another
  // code.
  EXPECT_EQ(RunChild(dir.Path(), server.Port(), "yes", "crash-reporter-killed"), 1);
  EXPECT_EQ(server.Connections(), 0);
  EXPECT_NE(access(dir.File("boxes.txt").c_str(), F_OK), 0);  // no reporter asked anything
}

TEST(CrashReporter, NormalExitAsksNothing) {
  FakeSmtpServer server("220 hi\r\n", FakeSmtpServer::Accepting);
  hx::test::TempDir dir;
  WriteSettings(dir, server.Port());
  EXPECT_EQ(RunChild(dir.Path(), server.Port(), "yes", "exit"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // The file appears with the first box, so its absence shows that the player was asked nothing.
  EXPECT_EQ(access(dir.File("boxes.txt").c_str(), F_OK), -1);
  EXPECT_EQ(server.Connections(), 0);
}

TEST(BugReportSettings, ReadsServersRecipientAndOptionsAndDropsBadAddresses) {
  hx::test::TempDir dir;
  // Server3 is left out, so reading stops at the gap: the count is 2 and Server4 is not taken.
  dir.Write("bugrpt.ini", "[ServerList]\r\nSendTo=reports@example.org\r\nServer1=mail1.example.org\r\n"
                          "Server2=mail2.example.org\r\nServer4=never.example.org\r\n");
  dir.Write("bugrptop.ini", "[Options]\r\nE-mail=me@example.org\r\nEnglishOnly=1\r\nImageQuality=2\r\n");
  CHXO_BugReportSettings s;
  s.Load(dir.Path());
  EXPECT_EQ(s.serverCount, 2);
  // With no AltSmtp entry, the first listed server is used.
  EXPECT_STREQ(s.SmtpServer(), "mail1.example.org");
  EXPECT_STREQ(s.recipient, "reports@example.org");
  EXPECT_STREQ(s.email, "me@example.org");
  EXPECT_EQ(s.englishOnly, 1);
  EXPECT_EQ(BugImageQuality(s.imageQuality), 65);
  // The trailing ">" makes the whole address unusable: it is dropped, not trimmed.
  dir.Write("bugrptop.ini", "[Options]\r\nE-mail=me@example.org>\r\nAltSmtp=alt.example.org\r\n");
  dir.Write("bugrpt.ini", "[ServerList]\r\nSendTo=not an address\r\n");
  CHXO_BugReportSettings t;
  t.Load(dir.Path());
  EXPECT_STREQ(t.email, "");
  // An unusable recipient and an empty server list each fall back to the built-in value.
  EXPECT_STREQ(t.recipient, CHXO_BugReportSettings::BuiltInRecipient());
  EXPECT_STREQ(t.servers[0], CHXO_BugReportSettings::BuiltInServer());
  // AltSmtp goes before the server list, even when that list holds the built-in server.
  EXPECT_STREQ(t.SmtpServer(), "alt.example.org");
  // Options are not saved while the address is empty; once one is set they are, and a fresh load
  // reads it back.
  EXPECT_FALSE(t.SaveOptions());
  platform::StrCopy(t.email, sizeof t.email, "new@example.org");
  EXPECT_TRUE(t.SaveOptions());
  CHXO_BugReportSettings u;
  u.Load(dir.Path());
  EXPECT_STREQ(u.email, "new@example.org");
  // Indexes outside 0 to 3, here 9 and -1, give 50, the same as index 1.
  const int qualities[][2] = {{0, 35}, {1, 50}, {2, 65}, {3, 80}, {9, 50}, {-1, 50}};
  for (const auto& q : qualities) EXPECT_EQ(BugImageQuality(q[0]), q[1]);
}

}  // namespace
