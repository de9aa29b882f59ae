// SMTP exchange and its log against a scripted peer on loopback: transcripts of the normal
// exchange and of bad or missing server replies.
#include "report/SmtpBugLog.h"
#include "tests/common/TempDir.h"
#include "tests/report/FakeSmtpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using hx::test::FakeSmtpServer;

// A CSmtp that answers quickly and remembers its hooks.
class RecordingSmtp : public CSmtpBugLog {
 public:
  // The base class settings are replaced here for every test; a test that needs another time-out
  // calls SetTimeout again before Connect.
  explicit RecordingSmtp(const std::string& log, uint16_t port) : CSmtpBugLog(log) {
    SetPort(port);
    SetReplyPause(0);
    SetTimeout(2000);
  }
  // The code is noted first and the base class still decides: its result is passed on, so
  // recording doesn't change the exchange. Err below works the same way.
  int Warn(int code, const std::string& reply) override {
    warns.push_back(code);
    return CSmtpBugLog::Warn(code, reply);
  }
  int Err(int code, const std::string& reply) override {
    errs.push_back(code);
    return CSmtpBugLog::Err(code, reply);
  }
  // Here the base class result is dropped and abortAfter decides: the first call with more bytes
  // sent than that returns 0, which asks the sender to stop.
  int Progress(const char* data, size_t sent, size_t total) override {
    progress.push_back(sent);
    CSmtpBugLog::Progress(data, sent, total);
    return sent > abortAfter ? 0 : 1;
  }
  std::vector<int> warns, errs;
  std::vector<size_t> progress;
  // The largest size_t, so no count of sent bytes exceeds it and nothing is aborted unless a test
  // lowers it.
  size_t abortAfter = ~size_t{0};
};

// Replies of an accepting server with some commands answered otherwise.
FakeSmtpServer::ReplyFn Except(std::vector<std::pair<std::string, std::string>> overrides) {
  // The list is captured by copy because the server thread calls this long after Except has
  // returned. The first override whose text starts the command wins, so a longer prefix must stand
  // before a shorter one.
  return [overrides](const std::string& command) {
    for (const auto& o : overrides)
      if (command.rfind(o.first, 0) == 0) return o.second;
    return FakeSmtpServer::Accepting(command);
  };
}

std::string LogLines(const hx::test::TempDir& dir) { return dir.Read("HXBugLog.txt"); }

// True when text has "MM/DD/YY HH:MM:SS" at pos.
bool StampAt(const std::string& text, size_t pos) {
  // Serves as the pattern: a '0' stands for any digit, and the slashes, colons and blank must
  // match as they are. sizeof counts the closing zero, so the stamp is 17 characters long.
  static const char kShape[] = "00/00/00 00:00:00";
  if (pos + sizeof kShape - 1 > text.size()) return false;
  for (size_t i = 0; i + 1 < sizeof kShape; ++i) {
    const char c = text[pos + i];
    if (kShape[i] == '0' ? (c < '0' || c > '9') : c != kShape[i]) return false;
  }
  return true;
}

// A log line "<stamp> :: <message>".
bool HasLogLine(const std::string& log, const std::string& message) {
  // The stamp is the 17 characters before " :: ", and it must open the file (at == 17) or follow a
  // line end. A hit without a stamp is passed over and the search goes on one character further.
  for (size_t at = log.find(" :: " + message); at != std::string::npos; at = log.find(" :: " + message, at + 1))
    if (at >= 17 && StampAt(log, at - 17) && (at == 17 || log[at - 18] == '\n')) return true;
  return false;
}

// The positions of the banners "\n-----===== LOG <kind> <stamp> =====-----\n".
std::vector<size_t> Banners(const std::string& log, const std::string& kind) {
  std::vector<size_t> out;
  const std::string head = "\n-----===== LOG " + kind + " ";
  for (size_t at = log.find(head); at != std::string::npos; at = log.find(head, at + 1)) {
    const size_t stamp = at + head.size();
    const std::string tail = " =====-----\n";
    // StampAt has already made sure that 17 characters follow, so stamp + 17 is at most the size
    // of the log and compare can't throw. The position kept is that of the banner's leading line
    // end.
    if (StampAt(log, stamp) && log.compare(stamp + 17, tail.size(), tail) == 0) out.push_back(at);
  }
  return out;
}

TEST(Smtp, NormalExchangeSendsEveryCommandAndLogsEachReply) {
  hx::test::TempDir dir;
  FakeSmtpServer server("220 fake.test ESMTP\r\n", FakeSmtpServer::Accepting);
  {
    // The block ends the client's life before the log is read and searched for its END banner.
    RecordingSmtp smtp(dir.File("HXBugLog.txt"), server.Port());
    smtp.OpenLog();
    ASSERT_EQ(smtp.Connect("127.0.0.1"), 1);
    EXPECT_TRUE(smtp.EsmtpAccepted());
    EXPECT_EQ(smtp.SendMail("me@example.org", "you@example.org", "Subject line", "Hello\r\n", {}), 0);
    smtp.Disconnect();
    EXPECT_FALSE(smtp.IsConnected());
    EXPECT_TRUE(smtp.errs.empty());
  }
  const auto c = server.Commands();
  // The server records the mail text as an entry of its own after "DATA", so a mail to one
  // recipient makes six: EHLO, MAIL, RCPT, DATA, the text and QUIT.
  ASSERT_EQ(c.size(), 6u);
  EXPECT_EQ(c[0], "EHLO [127.0.0.1]");
  EXPECT_EQ(c[1], "MAIL FROM: <me@example.org>");
  EXPECT_EQ(c[2], "RCPT TO: <you@example.org>");
  EXPECT_EQ(c[3], "DATA");
  EXPECT_NE(c[4].find("\r\nSubject: Subject line\r\n"), std::string::npos);
  EXPECT_NE(c[4].find("\r\n\r\nHello\r\n"), std::string::npos);
  EXPECT_EQ(c[5], "QUIT");
  const std::string log = LogLines(dir);
  EXPECT_TRUE(HasLogLine(log, "CmdRes :: val= 220 , str= \"220 fake.test ESMTP\"\n")) << log;
  EXPECT_TRUE(HasLogLine(log, "CmdRes :: val= 221 , str= \"221 bye\"\n")) << log;
  EXPECT_EQ(Banners(log, "START").size(), 1u);
  ASSERT_EQ(Banners(log, "END").size(), 1u);
  // The END banner must come after the reply to QUIT, so the log stays open until the goodbye is
  // answered.
  EXPECT_GT(Banners(log, "END")[0], log.find("221 bye"));
}

TEST(Smtp, EhloRefusedFallsBackToHelo) {
  // Only EHLO is overridden; the HELO that follows gets its 250 from Accepting, and the mail must
  // then go through without ESMTP.
  FakeSmtpServer server("220 hi\r\n", Except({{"EHLO", "502 not here\r\n"}}));
  hx::test::TempDir dir;
  RecordingSmtp smtp(dir.File("HXBugLog.txt"), server.Port());
  ASSERT_EQ(smtp.Connect("127.0.0.1"), 1);
  EXPECT_FALSE(smtp.EsmtpAccepted());
  EXPECT_EQ(smtp.SendMail("me@example.org", "you@example.org", "s", "b", {}), 0);
  const auto c = server.Commands();
  ASSERT_GE(c.size(), 2u);
  EXPECT_EQ(c[0], "EHLO [127.0.0.1]");
  EXPECT_EQ(c[1], "HELO [127.0.0.1]");
}

TEST(Smtp, MultiLineReplyIsReadToItsLastLineAndTheFirstLineCounts) {
  // A dash after the code says that more lines follow, a blank marks the last. If the client
  // stopped at the first line, it would take "220-second" for the answer to EHLO.
  FakeSmtpServer server("220-first\r\n220-second\r\n220 last\r\n",
                        Except({{"EHLO", "250-fake.test\r\n250-AUTH LOGIN PLAIN\r\n250 SIZE 100\r\n"}}));
  hx::test::TempDir dir;
  RecordingSmtp smtp(dir.File("HXBugLog.txt"), server.Port());
  ASSERT_EQ(smtp.Connect("127.0.0.1"), 1);
  EXPECT_TRUE(smtp.EsmtpAccepted());
  EXPECT_EQ(smtp.LastReply(), "250-fake.test");
  EXPECT_EQ(smtp.SendMail("me@example.org", "you@example.org", "s", "b", {}), 0);
  // The server offered AUTH, but no login is ever sent.
  for (const std::string& c : server.Commands()) EXPECT_EQ(c.find("AUTH"), std::string::npos) << c;
}

TEST(Smtp, RefusedGreetingIsLoggedAsReplyAndError) {
  // The greeting itself is the refusal: it is logged first as a reply and then as an error, and
  // the client gives up without sending a command, not even QUIT.
  FakeSmtpServer server("554 go away\r\n", FakeSmtpServer::Accepting);
  hx::test::TempDir dir;
  {
    RecordingSmtp smtp(dir.File("HXBugLog.txt"), server.Port());
    EXPECT_EQ(smtp.Connect("127.0.0.1"), 0);
    EXPECT_EQ(smtp.errs, std::vector<int>{554});
  }
  const std::string log = LogLines(dir);
  const size_t cmd = log.find("CmdRes :: val= 554 , str= \"554 go away\"\n");
  const size_t err = log.find("Err :: val= 554 , str= \"554 go away\"\n");
  ASSERT_NE(cmd, std::string::npos) << log;
  ASSERT_NE(err, std::string::npos) << log;
  EXPECT_LT(cmd, err);
  EXPECT_TRUE(server.Commands().empty());
}

TEST(Smtp, RefusedRecipientWarnsAndTheMailStillGoesToTheOther) {
  // The override names one address in full, so the second recipient still gets 250. The refusal is
  // a warning and the result stays 0.
  FakeSmtpServer server("220 hi\r\n", Except({{"RCPT TO: <bad@example.org>", "550 no such user\r\n"}}));
  hx::test::TempDir dir;
  RecordingSmtp smtp(dir.File("HXBugLog.txt"), server.Port());
  ASSERT_EQ(smtp.Connect("127.0.0.1"), 1);
  CSmtpMessage m;
  m.m_Sender = {"", "me@example.org"};
  m.m_Recipient = {"", "bad@example.org"};
  m.m_CC.push_back({"Other", "good@example.org"});
  m.m_Parts.push_back(CSmtpPart{"text/plain", "iso-8859-1", "", 0, "text"});
  EXPECT_EQ(smtp.SendMessage(m), 0);
  EXPECT_EQ(smtp.warns, std::vector<int>{550});
  const auto c = server.Commands();
  ASSERT_GE(c.size(), 5u);
  // EHLO, MAIL and two RCPT take places 0 to 3, so DATA at 4 shows that the refused recipient
  // didn't stop the mail.
  EXPECT_EQ(c[4], "DATA");
}

TEST(Smtp, EndlessAuthRequiredIsBoundedAndReportedAsError) {
  // Each MAIL FROM is answered with 530, so a client that retried for as long as it was asked to
  // would never finish.
  FakeSmtpServer server("220 hi\r\n", Except({{"MAIL FROM", "530 authentication required\r\n"}}));
  hx::test::TempDir dir;
  RecordingSmtp smtp(dir.File("HXBugLog.txt"), server.Port());
  ASSERT_EQ(smtp.Connect("127.0.0.1"), 1);
  EXPECT_EQ(smtp.SendMail("me@example.org", "you@example.org", "s", "b", {}), 530);
  // One error for the whole mail, not one for each try.
  EXPECT_EQ(smtp.errs, std::vector<int>{530});
  int mailFrom = 0;
  for (const std::string& c : server.Commands()) mailFrom += c.rfind("MAIL FROM", 0) == 0;
  // The first try and then kMaxAuthRetries more; each comparison above adds 1 for a MAIL FROM and
  // 0 for other commands.
  EXPECT_EQ(mailFrom, 1 + CSmtp::kMaxAuthRetries);
}

TEST(Smtp, ConnectionClosedMidReplyFailsAndQuitIsNotSent) {
  std::atomic<int> step{0};
  FakeSmtpServer server("220 hi\r\n", [&](const std::string& c) -> std::string {
    // The server closes without a word after MAIL, so the client reads the end of the stream where
    // a reply should be and reports -1.
    if (c.rfind("MAIL", 0) == 0) return FakeSmtpServer::kClose;
    ++step;
    return FakeSmtpServer::Accepting(c);
  });
  hx::test::TempDir dir;
  {
    RecordingSmtp smtp(dir.File("HXBugLog.txt"), server.Port());
    ASSERT_EQ(smtp.Connect("127.0.0.1"), 1);
    EXPECT_EQ(smtp.SendMail("me@example.org", "you@example.org", "s", "b", {}), -1);
    EXPECT_FALSE(smtp.IsConnected());
    // The connection is already marked as lost, so this call must not try to send QUIT.
    smtp.Disconnect();
  }
  for (const std::string& c : server.Commands()) EXPECT_NE(c, "QUIT");
  EXPECT_NE(LogLines(dir).find("Err :: val= -1 , str= \"\""), std::string::npos) << LogLines(dir);
}

TEST(Smtp, PartialReplyThenCloseIsNoCode) {
  // Two digits without a line end, after which the server just waits for a command. The client's
  // time-out ends the wait, and the incomplete text must not be taken for a code, so the error is
  // -1.
  FakeSmtpServer server("22", FakeSmtpServer::Accepting);
  hx::test::TempDir dir;
  RecordingSmtp smtp(dir.File("HXBugLog.txt"), server.Port());
  smtp.SetTimeout(300);
  EXPECT_EQ(smtp.Connect("127.0.0.1"), 0);
  EXPECT_EQ(smtp.errs, std::vector<int>{-1});
}

TEST(Smtp, SilentServerFailsAtTheTimeOut) {
  // The greeting is answered normally and the silence starts with the first command, so it is the
  // wait for a command's reply that times out.
  FakeSmtpServer server("220 hi\r\n", [](const std::string&) { return std::string(FakeSmtpServer::kSilent); });
  hx::test::TempDir dir;
  {
    RecordingSmtp smtp(dir.File("HXBugLog.txt"), server.Port());
    smtp.SetTimeout(200);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(smtp.Connect("127.0.0.1"), 0);
    const auto took = std::chrono::steady_clock::now() - start;
    // Ten times the time-out set above, which leaves room for a slow machine but would still show
    // a client that ignores the setting.
    EXPECT_LT(took, std::chrono::seconds(2));
    EXPECT_FALSE(smtp.IsConnected());
  }
  EXPECT_NE(LogLines(dir).find("SOCKET_ERROR :: val = 10060 , str= \"WSAETIMEDOUT\""), std::string::npos)
      << LogLines(dir);
}

TEST(Smtp, APeerThatStreamsWithoutPauseIsDrainedOnlyUpToABound) {
  hx::test::TempDir dir;
  // Input never runs dry here, so a drain that read until nothing more came would never end. The
  // limit of eight seconds is loose on purpose: it proves that there is a bound, not how large it
  // is.
  FakeSmtpServer streaming(FakeSmtpServer::kStreaming, FakeSmtpServer::Accepting);
  RecordingSmtp smtp(dir.File("HXBugLog.txt"), streaming.Port());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(smtp.Connect("127.0.0.1"), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
}

TEST(Smtp, AnAbortRequestEndsTheDrainOfAStreamingPeer) {
  hx::test::TempDir dir;
  FakeSmtpServer streaming(FakeSmtpServer::kStreaming, FakeSmtpServer::Accepting);
  RecordingSmtp smtp(dir.File("HXBugLog.txt"), streaming.Port());
  // Far longer than the two seconds allowed below, so only the abort flag can end the call in
  // time.
  smtp.SetTimeout(60000);
  std::atomic<bool> abort{false};
  smtp.SetAbortFlag(&abort);
  std::thread stopper([&abort] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    abort.store(true);
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(smtp.Connect("127.0.0.1"), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  // Reached on every path, as EXPECT doesn't leave the test when it fails. The thread uses the
  // local abort and must have ended before that goes away, and destroying an unjoined std::thread
  // would end the program.
  stopper.join();
}

TEST(Smtp, ProgressIsReportedPerPieceAndZeroAbortsTheData) {
  FakeSmtpServer server("220 hi\r\n", FakeSmtpServer::Accepting);
  hx::test::TempDir dir;
  RecordingSmtp smtp(dir.File("HXBugLog.txt"), server.Port());
  // The data goes out in pieces of 1024 bytes. After the first, 1024 is not above the limit and
  // sending goes on; after the second, 2048 is, so Progress returns 0 and the rest of the
  // 3000-byte body is never sent.
  smtp.abortAfter = 1024;
  ASSERT_EQ(smtp.Connect("127.0.0.1"), 1);
  const std::string body(3000, 'x');
  EXPECT_EQ(smtp.SendMail("me@example.org", "you@example.org", "s", body.c_str(), {}), -1);
  ASSERT_EQ(smtp.progress.size(), 2u);
  EXPECT_EQ(smtp.progress[0], 1024u);
  EXPECT_EQ(smtp.progress[1], 2048u);
}

TEST(Smtp, ReplyWithoutCodeIsRefused) {
  // A complete line, unlike the "22" case, but without a number in front, so it must not pass as a
  // greeting.
  FakeSmtpServer server("hello there\r\n", FakeSmtpServer::Accepting);
  hx::test::TempDir dir;
  RecordingSmtp smtp(dir.File("HXBugLog.txt"), server.Port());
  EXPECT_EQ(smtp.Connect("127.0.0.1"), 0);
}

TEST(Smtp, NothingListeningFailsToConnect) {
  uint16_t port;
  {
    // This server lives just long enough to be given a port. Its destructor closes the listening
    // socket, which leaves a port number where nobody answers.
    FakeSmtpServer gone("220 hi\r\n", FakeSmtpServer::Accepting);
    port = gone.Port();
  }
  hx::test::TempDir dir;
  RecordingSmtp smtp(dir.File("HXBugLog.txt"), port);
  EXPECT_EQ(smtp.Connect("127.0.0.1"), 0);
  EXPECT_EQ(smtp.Connect(""), 0);
}

struct BadAddress {
  const char* name;
  std::string address;
};

void PrintTo(const BadAddress& b, std::ostream* os) { *os << b.name; }

class SmtpRefusedAddress : public ::testing::TestWithParam<BadAddress> {};

// Each bad address is tried first as sender and then as recipient. Both calls must fail before any
// command is sent, so the server sees only EHLO and QUIT.
TEST_P(SmtpRefusedAddress, NothingReachesTheServer) {
  FakeSmtpServer server("220 hi\r\n", FakeSmtpServer::Accepting);
  hx::test::TempDir dir;
  RecordingSmtp smtp(dir.File("HXBugLog.txt"), server.Port());
  ASSERT_EQ(smtp.Connect("127.0.0.1"), 1);
  const std::string& bad = GetParam().address;
  // An empty address is no mail at all (-1); any other bad one is refused by the client.
  const int expected = bad.empty() ? -1 : CSmtp::kRefusedAddress;
  EXPECT_EQ(smtp.SendMail(bad.c_str(), "you@example.org", "s", "b", {}), expected);
  EXPECT_EQ(smtp.SendMail("me@example.org", bad.c_str(), "s", "b", {}), expected);
  // QUIT is still expected, since a refused address leaves the connection open and usable.
  smtp.Disconnect();
  const auto c = server.Commands();
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[1], "QUIT");
}

// "CrLf" would slip a second RCPT line into the exchange if it were sent as it stands, and
// "AngleBracket" would close the brackets early. "TooLong" has 250 + 5 = 255 characters, one more
// than the longest address the client accepts.
const BadAddress kBadAddresses[] = {
    {"CrLf", "a@b.c\r\nRCPT TO: <x@y.z>"},
    {"AngleBracket", "a@b.c>"},
    {"Blank", "a b@c.d"},
    {"TwoAts", "a@b@c.d"},
    {"DotOnlyBeforeAt", "a.b@cd"},
    {"EightBit", "\xE9t\xE9@b.c"},
    {"TooLong", std::string(250, 'a') + "@b.cd"},
    {"Quote", "\"a\"@b.c"},
    {"Empty", ""},
};
INSTANTIATE_TEST_SUITE_P(Cases, SmtpRefusedAddress, ::testing::ValuesIn(kBadAddresses),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SmtpBugLog, TwoSendsAppendEachBetweenItsOwnBanners) {
  hx::test::TempDir dir;
  for (int i = 0; i < 2; ++i) {
    // Each round makes a new object on the same file, so the second one has to append to what the
    // first left behind.
    CSmtpBugLog log(dir.File("HXBugLog.txt"));
    log.OpenLog();
    log.Print("line %d\n", i);
    log.CloseLog();
  }
  const std::string text = LogLines(dir);
  const std::vector<size_t> starts = Banners(text, "START"), ends = Banners(text, "END");
  ASSERT_EQ(starts.size(), 2u) << text;
  ASSERT_EQ(ends.size(), 2u) << text;
  const size_t line0 = text.find(" :: line 0\n"), line1 = text.find(" :: line 1\n");
  EXPECT_TRUE(HasLogLine(text, "line 0\n") && HasLogLine(text, "line 1\n")) << text;
  // The whole order in one chain: the first pair of banners is closed before the second opens, and
  // each line lies within its own pair.
  EXPECT_TRUE(starts[0] < line0 && line0 < ends[0] && ends[0] < starts[1] && starts[1] < line1 && line1 < ends[1]);
}

TEST(SmtpBugLog, LogStartsAfreshAboveItsSizeCap) {
  hx::test::TempDir dir;
  // Ten bytes above the cap, so the next write must drop the old content instead of appending to
  // it.
  dir.Write("HXBugLog.txt", std::string(CSmtpBugLog::kMaxLogBytes + 10, 'o'));
  CSmtpBugLog log(dir.File("HXBugLog.txt"));
  log.Print("fresh\n");
  log.CloseLog();
  const std::string text = LogLines(dir);
  // Room for a banner or two and the line itself, but far too little for the old bytes to have
  // been kept.
  EXPECT_LT(text.size(), 300u);
  EXPECT_NE(text.find(":: fresh\n"), std::string::npos);
}

TEST(SmtpBugLog, UnwritableLogIsSkipped) {
  // The folder doesn't exist, so the file can't be created: OpenLog reports 0, and a Print after
  // that must do nothing rather than crash, since a failing log must not stop the mail.
  CSmtpBugLog log("/nonexistent-folder/HXBugLog.txt");
  EXPECT_EQ(log.OpenLog(), 0);
  log.Print("dropped\n");
  EXPECT_STREQ(CSmtpBugLog::SocketErrorName(10054), "WSAECONNRESET");
  EXPECT_STREQ(CSmtpBugLog::SocketErrorName(1), "UNKNOWN");
}

}  // namespace
