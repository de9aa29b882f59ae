// Report mailer: field limits, the worker's states and texts (a failure's by the state shown),
// attempts and pauses, a second send refused while busy, stopping a send in flight, and the
// synchronous crash-path send.
#include "report/BugMailer.h"
#include "tests/common/TempDir.h"
#include "tests/report/FakeSmtpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using hx::test::FakeSmtpServer;

// The tests drive a real mailer over loopback against a scripted server. Retry pauses go into a
// list instead of passing, so a send that uses up its attempts takes no seconds of real time.
struct MailerFixture {
  hx::test::TempDir dir;
  CHXO_BugMailer mailer;
  std::vector<uint32_t> pauses;
  std::mutex pauseLock;

  // The tests that destroy a mailer in mid-send pass 60000 here, so a quick end there cannot come
  // from the timeout running out.
  explicit MailerFixture(uint16_t port, uint32_t timeoutMs = 2000) {
    mailer.SetServer("127.0.0.1");
    mailer.SetLogPath(dir.File("HXBugLog.txt"));
    // This hook is called wherever the send runs, which for Send(true) is the worker, so the list
    // is written under the lock.
    mailer.SetSleep([this](uint32_t ms) {
      std::lock_guard<std::mutex> lock(pauseLock);
      pauses.push_back(ms);
    });
    // The setup runs later than this constructor, when the mailer prepares its client, so port and
    // timeout are captured by value.
    mailer.SetSmtpSetup([port, timeoutMs](CSmtp& smtp) {
      smtp.SetPort(port);
      smtp.SetReplyPause(0);
      smtp.SetTimeout(timeoutMs);
    });
  }
  // Sets the header and two body lines but no attachment. A test that sends twice calls it again
  // after Clear, which empties the body.
  void Fill(const char* from = "player@example.org") {
    mailer.SetHeader(from, "reports@example.org", "Bug Report Session ID 00000001 00000002 , Client V. 1.0");
    mailer.AddBodyLine("Player-initiated bug report", true);
    mailer.AddBodyLine("===", true);
  }
  // Polls the state as the game's update does until the send ended; returns the texts shown.
  std::vector<int> Report() {
    // Keeps the texts in the order shown, so a test can compare the whole sequence or just the
    // last one.
    std::vector<int> texts;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      bool done = false;
      const int text = mailer.TakeStateText(&done);
      // Zero means there is nothing new to show. The text is stored before the end is checked,
      // because the call that reports the end can also bring the final text.
      if (text != 0) texts.push_back(text);
      // The ten seconds turn a send that never ends into a failed comparison instead of a hanging
      // test.
      if (done || std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) return texts;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
};

// The port is read before the local server is destroyed on return, so the caller gets a number on
// which that server no longer listens.
uint16_t ClosedPort() {
  FakeSmtpServer gone("220 hi\r\n", FakeSmtpServer::Accepting);
  return gone.Port();
}

TEST(BugMailer, BodyAndAttachmentLimitsRefuseWithoutChangingTheMail) {
  CHXO_BugMailer m;
  const std::string line1000(1000, 'b');
  ASSERT_TRUE(m.AddBodyLine(line1000.c_str(), false));
  // With its line end this line would bring the body to 1000 + 30 + 2 = 1032 characters, which is
  // refused whole: no shortened part of it may stay in the body.
  EXPECT_FALSE(m.AddBodyLine(std::string(30, 'c').c_str(), true));
  EXPECT_EQ(std::string(m.Body()), line1000);
  // The refusal does not block later lines: 1000 + 2 + 2 = 1004 characters still fit.
  EXPECT_TRUE(m.AddBodyLine("ok", true));
  EXPECT_EQ(std::string(m.Body()), line1000 + "ok\r\n");
  // Each name takes 99 characters plus a terminator. Twenty take 2000 bytes and one more for the
  // end of the list, while a twenty-first would need 2101, and that refusal ends the loop below.
  const std::string name(99, 'n');
  int added = 0;
  while (m.AddAttachment(name.c_str())) ++added;
  EXPECT_EQ(added, 20);  // 20 x 100 bytes plus the final terminator fit into 2048
  EXPECT_EQ(m.Attachments().size(), 20u);
  m.Clear();
  EXPECT_TRUE(m.Attachments().empty());
  EXPECT_STREQ(m.Body(), "");
}

TEST(BugMailer, SendWithAnEmptySubjectIsRefusedAndStartsNothing) {
  MailerFixture f(ClosedPort());
  f.mailer.SetHeader("player@example.org", "reports@example.org", "");
  f.mailer.AddBodyLine("text", true);
  // The refusal has to come before the worker starts: the mailer is neither busy nor out of its
  // idle state afterwards.
  EXPECT_FALSE(f.mailer.Send(true));
  EXPECT_FALSE(f.mailer.IsBusy());
  EXPECT_EQ(f.mailer.GetState(), CHXO_BugMailer::kIdle);
}

TEST(BugMailer, WorkerSendsBodyLinesAndAttachmentsAndReportsSent) {
  FakeSmtpServer server("220 hi\r\n", FakeSmtpServer::Accepting);
  MailerFixture f(server.Port());
  f.Fill();
  for (const char* name : {"bugmsg.txt", "bugstat.txt", "BRGLog.txt"})
    ASSERT_TRUE(f.mailer.AddAttachment(f.dir.Write(name, std::string("content of ") + name + "\r\n").c_str()));
  ASSERT_TRUE(f.mailer.Send(true));
  EXPECT_TRUE(f.mailer.IsBusy());
  const std::vector<int> texts = f.Report();
  ASSERT_FALSE(texts.empty());
  // Only the last text is certain. The poll looks every two milliseconds and can miss a state the
  // worker passes through quickly.
  EXPECT_EQ(texts.back(), 705);
  EXPECT_EQ(f.mailer.GetState(), CHXO_BugMailer::kSent);
  const auto c = server.Commands();
  // The server records the whole message as one entry. In SMTP's order the mail is therefore c[4],
  // after the greeting command, MAIL, RCPT and DATA, and QUIT makes six.
  ASSERT_EQ(c.size(), 6u);
  EXPECT_EQ(c[1], "MAIL FROM: <player@example.org>");
  // The blank line in front ends the headers, so this also checks that the text starts directly
  // after them and keeps its line ends.
  EXPECT_NE(c[4].find("\r\n\r\nPlayer-initiated bug report\r\n===\r\n"), std::string::npos);
  for (const char* name : {"bugmsg.txt", "bugstat.txt", "BRGLog.txt"})
    EXPECT_NE(c[4].find(std::string("filename=\"") + name + "\""), std::string::npos) << name;
  // Pauses belong to failed attempts, so a mail that goes out at the first try leaves the list
  // empty.
  EXPECT_TRUE(f.pauses.empty());
  // Cleared by the game's update, the mailer sends again.
  f.mailer.Clear();
  f.Fill();
  ASSERT_TRUE(f.mailer.Send(true));
  EXPECT_EQ(f.Report().back(), 705);
}

TEST(BugMailer, SecondSendWhileBusyIsRefusedAndStoppingInFlightEndsQuickly) {
  // The server greets and then answers no command, which leaves the worker waiting for the reply
  // to its first one.
  FakeSmtpServer silent("220 hi\r\n", [](const std::string&) { return std::string(FakeSmtpServer::kSilent); });
  const auto start = std::chrono::steady_clock::now();
  {
    MailerFixture f(silent.Port(), 60000);
    f.Fill();
    ASSERT_TRUE(f.mailer.Send(true));
    // While the worker has the mail, both kinds of send are refused, the synchronous one too.
    EXPECT_FALSE(f.mailer.Send(true));
    EXPECT_FALSE(f.mailer.Send(false));
    // Waits for the first command to arrive, so that the fixture is destroyed while the worker is
    // waiting for a reply and not before it has connected.
    while (silent.Commands().empty() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A greeting alone does not count as connected: the state stays here until the first command
    // is answered.
    EXPECT_EQ(f.mailer.GetState(), CHXO_BugMailer::kConnecting);
  }  // destroyed with the worker waiting for a reply
  // The limit covers the whole block, and it is far below the 60 second reply timeout, so only a
  // stop that interrupts the wait can meet it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // A new mailer afterwards works normally.
  FakeSmtpServer server("220 hi\r\n", FakeSmtpServer::Accepting);
  MailerFixture g(server.Port());
  g.Fill();
  ASSERT_TRUE(g.mailer.Send(true));
  EXPECT_EQ(g.Report().back(), 705);
}

TEST(BugMailer, DestroyingTheMailerWhileAServerStreamsReturnsWithinTwoSeconds) {
  // Unlike the silent server above, this one keeps data coming in place of a greeting, so the
  // client has to notice the stop while its reads succeed.
  FakeSmtpServer streaming(FakeSmtpServer::kStreaming, FakeSmtpServer::Accepting);
  std::chrono::steady_clock::time_point start;
  {
    MailerFixture f(streaming.Port(), 60000);
    f.Fill();
    ASSERT_TRUE(f.mailer.Send(true));
    const auto wait = std::chrono::steady_clock::now();
    while (streaming.Connections() == 0 && std::chrono::steady_clock::now() - wait < std::chrono::seconds(5))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Without a connection the time measured below would say nothing about stopping a read.
    ASSERT_GE(streaming.Connections(), 1);
    // Taken as the last step of the block, so that what is measured is the fixture's destruction
    // alone.
    start = std::chrono::steady_clock::now();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(BugMailer, UnreachableServerGetsSixAttemptsWithFivePausesThenText704) {
  MailerFixture f(ClosedPort());
  f.Fill();
  ASSERT_TRUE(f.mailer.Send(true));
  // The six attempts show as a single text. Neither the retries nor a "connected" state may
  // appear, since no connection was made.
  EXPECT_EQ(f.Report(), std::vector<int>{704});
  EXPECT_EQ(f.mailer.GetState(), CHXO_BugMailer::kFailed);
  // Five pauses for six attempts: the last failure is reported at once.
  EXPECT_EQ(f.pauses, std::vector<uint32_t>(5, CHXO_BugMailer::kRetryPauseMs));
}

// A server reached that refuses the mail: the failure's text follows the state last shown,
// 706 once "connected" was shown, 704 when the failure comes before the update showed it. The
// server holds its answer to DATA until the test has looked.
struct FailureTextCase {
  const char* name;
  bool showConnected;
  std::vector<int> texts;
};
class BugMailerFailureText : public testing::TestWithParam<FailureTextCase> {};

TEST_P(BugMailerFailureText, FailureTextFollowsTheLastShownState) {
  // Starts true in the row that must not see "connected", so the server refuses without waiting
  // there. It is declared before the server because the server's handler refers to it until the
  // server is gone.
  std::atomic<bool> answer{!GetParam().showConnected};
  FakeSmtpServer server("220 hi\r\n", [&answer](const std::string& c) -> std::string {
    if (c != "DATA") return FakeSmtpServer::Accepting(c);
    const auto start = std::chrono::steady_clock::now();
    // The limit lets the server finish even when the test never releases the answer.
    while (!answer.load() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return "554 no data\r\n";
  });
  MailerFixture f(server.Port());
  f.Fill();
  ASSERT_TRUE(f.mailer.Send(true));
  std::vector<int> texts;
  const auto start = std::chrono::steady_clock::now();
  auto waiting = [&start] { return std::chrono::steady_clock::now() - start < std::chrono::seconds(10); };
  if (GetParam().showConnected) {
    // TakeStateText is what marks a state as shown. Polling until 703 comes out puts "connected"
    // on record before the server may refuse.
    while (waiting() && (texts.empty() || texts.back() != 703)) {
      if (const int text = f.mailer.TakeStateText(nullptr)) texts.push_back(text);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    answer.store(true);
  } else {
    // GetState only looks and marks nothing as shown, so the failure arrives with "connected"
    // still unseen and the text has to be 704.
    while (waiting() && f.mailer.GetState() != CHXO_BugMailer::kFailed)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Adds what the end of the send brings, so the comparison covers the texts from before and after
  // the refusal.
  for (int text : f.Report()) texts.push_back(text);
  EXPECT_EQ(texts, GetParam().texts);
}

INSTANTIATE_TEST_SUITE_P(Rows, BugMailerFailureText,
                         testing::Values(FailureTextCase{"ConnectedShownThenRefused", true, {703, 706}},
                                         FailureTextCase{"RefusedBeforeConnectedWasShown", false, {704}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BugMailer, SenderThatIsNoAddressBecomesTheDisplayNameOfTheRecipient) {
  FakeSmtpServer server("220 hi\r\n", FakeSmtpServer::Accepting);
  MailerFixture f(server.Port());
  f.Fill("HXOnline Client");
  // The synchronous send returns its result directly, and the mailer is not busy afterwards.
  EXPECT_TRUE(f.mailer.Send(false));
  EXPECT_FALSE(f.mailer.IsBusy());
  const auto c = server.Commands();
  ASSERT_GE(c.size(), 5u);
  // The envelope needs a real address, so the recipient's is used for it and the given text
  // survives only as the name in the From header.
  EXPECT_EQ(c[1], "MAIL FROM: <reports@example.org>");
  EXPECT_NE(c[4].find("From: \"HXOnline Client\" <reports@example.org>\r\n"), std::string::npos);
}

// The crash path's send against a server that will not take the connection: six attempts a
// second apart on the test clock (the mailer's sleep moves it), then failure.
struct RefusedConnectionRow {
  const char* name;
  bool listening;  // false: nothing listens on the port; true: the server greets with a refusal
};
// GoogleTest finds this function by the row's type and prints the name in messages instead of the
// row's bytes.
void PrintTo(const RefusedConnectionRow& r, std::ostream* os) { *os << r.name; }
const RefusedConnectionRow kRefusedRows[] = {{"NothingListening", false}, {"GreetingRefuses", true}};
class BugMailerRefusedConnection : public testing::TestWithParam<RefusedConnectionRow> {};

TEST_P(BugMailerRefusedConnection, SynchronousSendMakesSixAttemptsASecondApartThenFails) {
  // The server is made for both rows. Where the mailer gets a closed port instead, it serves to
  // show that no connection came here.
  FakeSmtpServer server("554 no service here\r\n", FakeSmtpServer::Accepting);
  MailerFixture f(GetParam().listening ? server.Port() : ClosedPort());
  uint32_t clock = 0;
  std::vector<std::pair<uint32_t, int>> attemptsAtPause;  // (test clock, connections so far)
  // Takes the place of the fixture's recorder, so f.pauses stays empty in this test.
  f.mailer.SetSleep([&](uint32_t ms) {
    // Noted before the clock moves: the first pause is seen at 0, the second at one pause length,
    // the fifth at four.
    attemptsAtPause.emplace_back(clock, server.Connections());
    clock += ms;
  });
  f.Fill();
  EXPECT_FALSE(f.mailer.Send(false));
  ASSERT_EQ(attemptsAtPause.size(), 5u);
  for (size_t i = 0; i < attemptsAtPause.size(); ++i) {
    EXPECT_EQ(attemptsAtPause[i].first, i * CHXO_BugMailer::kRetryPauseMs);
    if (GetParam().listening) {
      // The first pause comes after the first attempt, so pause 0 sees one connection and pause 4
      // sees five.
      EXPECT_EQ(attemptsAtPause[i].second, static_cast<int>(i) + 1);
    }
  }
  // The sixth attempt has no pause after it and shows only in this final count.
  EXPECT_EQ(server.Connections(), GetParam().listening ? CHXO_BugMailer::kAttempts : 0);
}
INSTANTIATE_TEST_SUITE_P(Rows, BugMailerRefusedConnection, testing::ValuesIn(kRefusedRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The server refuses the mail for now, or drops the link at it: six attempts with a second's
// pause after each failed one but the last; a dropped link is made again for the next.
struct MailRefusalRow {
  const char* name;
  const char* answer;  // to MAIL FROM
  // A reply of "try later" leaves the link usable, so one connection carries all the attempts,
  // while a lost link costs a new connection each time.
  int connections;
};
void PrintTo(const MailRefusalRow& r, std::ostream* os) { *os << r.name; }
const MailRefusalRow kMailRefusalRows[] = {{"TryLater", "451 try later\r\n", 1},
                                           {"LinkLost", FakeSmtpServer::kClose, CHXO_BugMailer::kAttempts}};
class BugMailerMailRefusal : public testing::TestWithParam<MailRefusalRow> {};

TEST_P(BugMailerMailRefusal, SynchronousSendTriesTheMailSixTimesWithPausesAndReportsFailure) {
  const std::string answer = GetParam().answer;
  FakeSmtpServer server("220 hi\r\n", [answer](const std::string& c) -> std::string {
    // Only MAIL gets the row's answer. The commands before it succeed, so each failure happens at
    // the mail and not at the connection.
    return c.rfind("MAIL", 0) == 0 ? answer : FakeSmtpServer::Accepting(c);
  });
  MailerFixture f(server.Port());
  f.Fill();
  EXPECT_FALSE(f.mailer.Send(false));
  int mailFrom = 0;
  for (const std::string& c : server.Commands()) mailFrom += c.rfind("MAIL FROM", 0) == 0;
  // Both rows must offer the mail six times; they differ only in the number of connections.
  EXPECT_EQ(mailFrom, CHXO_BugMailer::kAttempts);
  EXPECT_EQ(server.Connections(), GetParam().connections);
  EXPECT_EQ(f.pauses, std::vector<uint32_t>(5, CHXO_BugMailer::kRetryPauseMs));
}
INSTANTIATE_TEST_SUITE_P(Rows, BugMailerMailRefusal, testing::ValuesIn(kMailRefusalRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BugMailer, SynchronousSendOfAnAddressTheClientRefusesStopsAtTheFirstAttempt) {
  FakeSmtpServer server("220 hi\r\n", FakeSmtpServer::Accepting);
  MailerFixture f(server.Port());
  f.mailer.SetHeader("player@example.org", "not an address", "Bug Report");
  f.mailer.AddBodyLine("text", true);
  EXPECT_FALSE(f.mailer.Send(false));
  // The test does not demand that the server heard nothing, only that no mail was begun for the
  // unusable recipient.
  for (const std::string& c : server.Commands()) EXPECT_NE(c.rfind("MAIL FROM", 0), 0u) << c;
  // No pause means no second attempt: the same address would be refused again each time.
  EXPECT_TRUE(f.pauses.empty());
}

}  // namespace
