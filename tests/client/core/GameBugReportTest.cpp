// The player's bug report from the game: the window opened through the interface fake (the
// address put in, text 1040 while a report is in flight), the send step with a refused and an
// accepted address, the screenshot event, the mail reaching a scripted server with the zone
// server told, and the update deleting the files when the send ended.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "client/core/Game.h"
#include "tests/client/core/PanelDoubles.h"
#include "tests/client/core/GameStepsDouble.h"
#include "tests/client/harness/Harness.h"
#include "tests/report/FakeSmtpServer.h"

namespace {

using hx::test::FakeSmtpServer;

// Records the bug-report notices the game sends through its protocol.
class NoticeProtocol final : public hx::test::RecordingProtocol {
 public:
  // The two halves are kept as a pair in the order the game passes them: own character id first,
  // then the value of the bug-report clock.
  int SendBugReport(uint32_t low, uint32_t high) override {
    notices.emplace_back(low, high);
    return 0;
  }
  std::vector<std::pair<uint32_t, uint32_t>> notices;
};

// Runs the game's own mailer against a scripted mail server on the local machine, while the window
// is played by the interface fake. The game holds pointers to the services and steps, so it is
// declared after them and destroyed before them.
class GameBugReportTest : public ::testing::Test {
 protected:
  // With true the game's steps go to a double that only logs them. With false the game gets a null
  // steps pointer, for tests that check what an update does rather than which step it called.
  explicit GameBugReportTest(bool recordingSteps = true)
      : h(false),
        server("220 ready\r\n", &FakeSmtpServer::Accepting),
        services(h.Services()),
        game(&services, recordingSteps ? &steps : nullptr) {
    // The raw pointer has to be taken before the move, which leaves the unique_ptr empty. The game
    // owns the protocol from then on.
    auto protocol = std::make_unique<NoticeProtocol>();
    notices = protocol.get();
    game.SetProtocol(std::move(protocol));
    CHXO_BugReportSettings& s = game.Data().m_BugReport;
    platform::StrCopy(s.recipient, sizeof s.recipient, "reports@example.org");
    platform::StrCopy(s.servers[0], sizeof s.servers[0], "127.0.0.1");
    s.serverCount = 1;
    // The port is copied into the callback, so the mail setup can run later without reaching back
    // into the fixture.
    const uint16_t port = server.Port();
    game.BugMailer().SetLogPath(h.Folder().File("HXBugLog.txt"));
    game.BugMailer().SetSmtpSetup([port](CSmtp& smtp) {
      smtp.SetPort(port);
      smtp.SetReplyPause(0);
      smtp.SetTimeout(3000);
    });
    // A fixed clock makes the second half of the session id predictable: it appears as 5F000000 in
    // the mail and as the second number of the notice.
    game.BugReport().SetClock([] { return int64_t{0x5F000000}; });
    game.Data().m_dwOwnCharId = 0x40000007;
  }
  bool UiHas(const std::string& line) {
    const auto& calls = h.Ui().Calls();
    return std::find(calls.begin(), calls.end(), line) != calls.end();
  }
  bool Exists(const char* name) { return platform::FileExists(h.Folder().File(name).c_str()); }
  // Polls every 2 ms until the send has ended either way. After 10 seconds it returns without
  // failing the test, so the caller has to check the state or the mail itself.
  void WaitForMail() {
    const auto start = std::chrono::steady_clock::now();
    while (game.BugMailer().GetState() != CHXO_BugMailer::kSent &&
           game.BugMailer().GetState() != CHXO_BugMailer::kFailed &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Gives the first command that starts with "DATA:", or an empty string when no mail arrived, so
  // that a later find fails the expectation.
  std::string MailText() const {
    for (const std::string& c : server.Commands())
      if (c.rfind("DATA:", 0) == 0) return c;
    return "";
  }
  // Scripts what the window's widgets will answer; it must come before SubmitBugReport, which
  // reads them.
  void Answer(const char* address, const char* message, int screenshot) {
    h.Ui().ReturnText("GetTextA", address);
    h.Ui().ReturnText("GetTextW", message);
    h.Ui().Return("GetCheck", screenshot);
  }

  hx::test::GameHarness h;
  FakeSmtpServer server;
  hx::test::RecordingSteps steps;
  GameServices services;
  CHXO_Game game;
  NoticeProtocol* notices = nullptr;
};

TEST_F(GameBugReportTest, OpeningShowsTheWindowAgainWithTheStoredAddress) {
  platform::StrCopy(game.Data().m_BugReport.email, 256, "me@example.org");
  h.Ui().Return("IsWindowOpen", 1);
  game.OpenBugReport();
  // The whole log is compared, so order counts: a window that is already open is hidden first,
  // shown again, and only then given the address.
  const std::vector<std::string> want = {"IsWindowOpen 17", "ShowWindow 17 0", "ShowWindow 17 1",
                                         "SetWidgetTextA 821 \"me@example.org\""};
  EXPECT_EQ(h.Ui().Calls(), want);
}

TEST_F(GameBugReportTest, AnAddressWithoutADotAfterTheAtIsRefusedWithText789AndTheWindowStays) {
  // The first is empty and the second has its only dot before the at. The third does have a dot
  // after the at, but also a line break and a second recipient command, and must be refused too.
  for (const char* address : {"", "me.name@example", "me@example.org\r\nRCPT TO:<x@y.org>"}) {
    // Without this, the T789 logged for the first address would satisfy the check for the later
    // ones.
    h.Ui().ClearCalls();
    Answer(address, "broken", 0);
    EXPECT_EQ(game.SubmitBugReport(0), 0) << address;
    EXPECT_TRUE(UiHas("AddSystemMsg \"T789\" 0xffff00ff 0")) << address;
    EXPECT_FALSE(UiHas("ShowWindow 17 0"));
  }
  EXPECT_FALSE(Exists("bugmsg.txt"));
  EXPECT_STREQ(game.Data().m_BugReport.email, "");
  EXPECT_EQ(server.Connections(), 0);
}

TEST_F(GameBugReportTest, AnAcceptedReportWritesItsFilesClosesTheWindowMailsAndTellsTheZoneServer) {
  Answer("me@example.org", "It broke.", 0);
  EXPECT_EQ(game.SubmitBugReport(0), 1);
  EXPECT_STREQ(game.Data().m_BugReport.email, "me@example.org");
  EXPECT_TRUE(UiHas("ShowWindow 17 0"));
  EXPECT_TRUE(Exists("bugmsg.txt"));
  // The id is written in both bases: 0x40000007 is 1073741824 + 7 = 1073741831.
  EXPECT_NE(h.Folder().Read("bugstat.txt").find("CHARID= 1073741831 (40000007)"), std::string::npos);
  EXPECT_TRUE(UiHas("AddSystemMsg \"T702\" 0xffff00ff 0"));
  ASSERT_EQ(notices->notices.size(), 1u);
  EXPECT_EQ(notices->notices[0], (std::pair<uint32_t, uint32_t>{0x40000007u, 0x5F000000u}));
  WaitForMail();
  EXPECT_EQ(game.BugMailer().GetState(), CHXO_BugMailer::kSent);
  const std::string mail = MailText();
  EXPECT_NE(mail.find("User did not attach screenshot."), std::string::npos);
  EXPECT_NE(mail.find("Bug Report Session ID 40000007 5F000000"), std::string::npos);
}

TEST_F(GameBugReportTest, ATickedScreenshotWaitsForTheNextFrameAndMailsWithoutAPictureWhenTheGrabFails) {
  Answer("me@example.org", "It broke.", 1);
  EXPECT_EQ(game.SubmitBugReport(0), 1);
  EXPECT_TRUE(notices->notices.empty());  // nothing composed yet
  game.UpdateFrame(1);                    // announced
  game.UpdateFrame(1);                    // carried out
  // The steps double has only logged the call, so no report has been composed yet and the test
  // makes the call itself below. That is why exactly one notice is expected afterwards.
  const auto& calls = steps.Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "SubmitBugReport 1"), calls.end());
  EXPECT_EQ(game.SubmitBugReport(1), 1);  // the step itself: no device, no picture
  EXPECT_FALSE(Exists("bugscr.jpg"));
  ASSERT_EQ(notices->notices.size(), 1u);
  WaitForMail();
  EXPECT_NE(MailText().find("User did not attach screenshot."), std::string::npos);
}

TEST_F(GameBugReportTest, OpeningWhileAReportIsBeingSentShowsText1040Only) {
  FakeSmtpServer silent("", &FakeSmtpServer::Accepting);  // no greeting: the send waits
  const uint16_t port = silent.Port();
  // Replaces the fixture's setup before the submit. The 60-second timeout keeps the send waiting
  // while the checks run, where the fixture's 3 seconds could end it on a slow machine.
  game.BugMailer().SetSmtpSetup([port](CSmtp& smtp) {
    smtp.SetPort(port);
    smtp.SetTimeout(60000);
  });
  Answer("me@example.org", "It broke.", 0);
  ASSERT_EQ(game.SubmitBugReport(0), 1);
  ASSERT_TRUE(game.BugMailer().IsBusy());
  h.Ui().ClearCalls();
  game.OpenBugReport();
  ASSERT_FALSE(h.Ui().Calls().empty());
  EXPECT_EQ(h.Ui().Calls()[0], "AddSystemMsg \"T1040\" 0xffff00ff 0");
  EXPECT_FALSE(UiHas("ShowWindow 17 1"));
}

class GameBugReportUpdateTest : public GameBugReportTest {
 protected:
  GameBugReportUpdateTest() : GameBugReportTest(false) {}
};

TEST_F(GameBugReportUpdateTest, TheWorldUpdateClearsTheMailerAndDeletesTheFilesWhenTheSendEnded) {
  Answer("me@example.org", "It broke.", 0);
  ASSERT_EQ(game.SubmitBugReport(0), 1);
  // The send must have ended first, because the update is expected to clean up only then. The
  // mailer still counts as busy at this point, which is what lets the loop below run.
  WaitForMail();
  ASSERT_TRUE(Exists("bugstat.txt"));
  game.SetInWorld(1);
  game.StartRefreshTimers();
  // At most four steps of 500 ms, 2 seconds of harness time; the bound turns a mailer that is
  // never cleared into a failed expectation instead of an endless loop.
  for (int i = 0; i < 4 && game.BugMailer().IsBusy(); ++i) {
    h.Clock().Advance(500);
    game.UpdateFrame(1);
  }
  EXPECT_FALSE(game.BugMailer().IsBusy());
  EXPECT_FALSE(Exists("bugstat.txt"));
  EXPECT_FALSE(Exists("bugmsg.txt"));
}

}  // namespace
