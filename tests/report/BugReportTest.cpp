// Player bug report through a fake game host: message and statistics files, the screenshot,
// the mail's fields and order, the texts shown, and the files deleted when the mail is done.
#include "report/BugReport.h"
#include "tests/common/RefusedThreadStart.h"
#include "tests/common/TempDir.h"
#include "tests/report/FakeSmtpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace {

using hx::test::FakeSmtpServer;

// Plays the game for the report: gives fixed answers and keeps what the report shows or sends. The
// pairs in sent are the notices to the game server, apart from the mail itself.
class FakeHost : public CHXO_BugReportHost {
 public:
  uint32_t OwnCharacterId() override { return 0x1234; }
  std::string AccountName() override { return "player1"; }
  std::string VersionText() override { return "1.2.3"; }
  void FillStatData(CHXO_BugStatData& d) override { d = data; }
  bool GrabFrontBuffer(uint32_t& w, uint32_t& h, std::vector<uint8_t>& bgra) override {
    if (!grabWorks) return false;
    w = 8;
    h = 4;
    // Four bytes a pixel, 8 x 4 x 4 = 128 in all, in the order blue, green, red, unused; offset 2
    // is therefore red.
    bgra.assign(8 * 4 * 4, 0);
    for (size_t i = 0; i < bgra.size(); i += 4) bgra[i + 2] = 0xFF;  // red
    return true;
  }
  void ShowSystemText(int id) override { texts.push_back(id); }
  void SendBugReport(uint32_t charId, uint32_t time) override { sent.push_back({charId, time}); }

  CHXO_BugStatData data;
  bool grabWorks = true;
  std::vector<int> texts;
  std::vector<std::pair<uint32_t, uint32_t>> sent;
};

struct ReportFixture {
  hx::test::TempDir dir;
  FakeHost host;
  CHXO_BugMailer mailer;
  CHXO_BugReportSettings settings;
  // Declared after the members it is built from. It works on these settings and not on a copy: an
  // accepted address appears in them, and a test can change them after construction.
  CHXO_BugReport report{host, mailer, settings, dir.Path()};

  // Fills the settings by hand instead of loading files. Two tests pass port 25, and neither gets
  // as far as a connection.
  explicit ReportFixture(uint16_t port) {
    StrCopy(settings.recipient, "reports@example.org");
    StrCopy(settings.servers[0], "127.0.0.1");
    settings.serverCount = 1;
    mailer.SetLogPath(dir.File("HXBugLog.txt"));
    mailer.SetSmtpSetup([port](CSmtp& s) {
      s.SetPort(port);
      s.SetReplyPause(0);
      s.SetTimeout(3000);
    });
    // The fixed time makes the session ID predictable: it returns as 5F000000 in the mail's
    // subject and in the notice to the game server.
    report.SetClock([] { return int64_t{0x5F000000}; });
    // The report does not write this log itself but attaches it after its own files, so it has to
    // exist beforehand.
    dir.Write("BRGLog.txt", "log\r\n");
  }
  // Taking the array by reference keeps its size, so sizeof gives 256 here and not the size of a
  // pointer.
  static void StrCopy(char (&dst)[256], const char* src) { platform::StrCopy(dst, sizeof dst, src); }
  bool Exists(const char* name) const { return platform::FileExists(dir.File(name).c_str()); }
  // Plays the game loop. The tests read the final text right after it, which needs the mailer to
  // stay busy until an Update has shown that text and dealt with the files.
  void RunUpdatesUntilDone() {
    const auto start = std::chrono::steady_clock::now();
    while (mailer.IsBusy() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
      report.Update();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
};

TEST(BugReportFiles, MessageFileInUtf16OrEightBitText) {
  hx::test::TempDir dir;
  const std::string path = dir.File("bugmsg.txt");
  ASSERT_TRUE(CHXO_BugReport::WriteMessageFile(path, u"", false));
  // UTF-16 output is a byte order mark, the text and a 16-bit zero, so an empty message still
  // gives four bytes. The length is passed because the literal contains zeros.
  EXPECT_EQ(dir.Read("bugmsg.txt"), std::string("\xFF\xFE\0\0", 4));
  ASSERT_TRUE(CHXO_BugReport::WriteMessageFile(path, u"H\u00E9\u4E2D", false));
  // Low byte first: 00E9 becomes E9 00 and 4E2D becomes 2D 4E. Mark, three characters and the
  // ending zero make 2 + 6 + 2 = 10 bytes.
  EXPECT_EQ(dir.Read("bugmsg.txt"), std::string("\xFF\xFEH\0\xE9\0\x2D\x4E\0\0", 10));
  ASSERT_TRUE(CHXO_BugReport::WriteMessageFile(path, u"H\u00E9", true));
  // The 8-bit form has neither a mark nor an ending zero.
  EXPECT_EQ(dir.Read("bugmsg.txt"), "H\xE9");
  // Removed first, so that the check below shows the refused empty message created no file, rather
  // than finding the one from before.
  platform::DeleteFileA(path.c_str());
  EXPECT_FALSE(CHXO_BugReport::WriteMessageFile(path, u"", true));
  EXPECT_FALSE(platform::FileExists(path.c_str()));
  ASSERT_TRUE(CHXO_BugReport::WriteMessageFile(path, std::u16string(3000, u'a'), true));
  // A long message is cut and still accepted. The 8-bit form keeps 2048 characters, the UTF-16
  // form 1023 and its ending zero.
  EXPECT_EQ(dir.Read("bugmsg.txt").size(), 2048u);
  ASSERT_TRUE(CHXO_BugReport::WriteMessageFile(path, std::u16string(3000, u'a'), false));
  EXPECT_EQ(dir.Read("bugmsg.txt").size(), 2u + 1023u * 2u + 2u);
}

TEST(BugReportFiles, StatFileListsTheCharacterInItsFixedLayout) {
  hx::test::TempDir dir;
  // Only some fields are set; the others print as zeros, which the expected text below includes.
  CHXO_BugStatData d;
  d.charId = 0x1234;
  d.level = 12;
  d.hp[0] = 90;
  d.hp[1] = 100;
  d.resistances[0] = -5;
  d.attributePoints = 3;
  // Slots are numbered from 1 in the file, so index 1 is printed as slot 2.
  d.inventory[1] = {77, 2, 0x10};
  // The flags choose the label: 0x18 gives Weapon, 0x60 Power and 0x20 Skill. As 0x60 contains the
  // bit 0x20, a test of that bit alone would call the second slot a Skill too. The empty fourth
  // slot gets no label.
  d.quickSlots[0] = {5, 1, 0x18};
  d.quickSlots[1] = {6, 1, 0x60};
  d.quickSlots[2] = {7, 1, 0x20};
  d.stances[0] = {1, 2};
  d.stances[1] = {4, 1};
  d.stances[2] = {9, 3};
  d.stancePoints = 7;
  d.party[0] = {0x99, 50, 75, {0x1, 0x80000000u}};
  d.position[0] = 1.5f;
  CHXO_BugStatData::Entity npc;
  npc.id = 500;
  npc.modelId = 20;
  npc.kind = 2;
  npc.modelLoaded = true;
  npc.position[2] = -3.25f;
  // An entity brings its own writer, whose output goes into the same file directly after the
  // entity's position.
  npc.dump = [](FILE* f) { fputs("DUMP\r\n", f); };
  d.characters.push_back(npc);
  // The copy keeps the writer and the position, so their absence from the object's entry can only
  // come from modelLoaded being false.
  CHXO_BugStatData::Entity object = npc;
  object.id = 600;
  object.modelLoaded = false;
  d.objects.push_back(object);
  ASSERT_TRUE(CHXO_BugReport::WriteStatFile(dir.File("bugstat.txt"), d));
  const std::string t = dir.Read("bugstat.txt");
  // Each piece spans several lines, which fixes the order and spacing within a section while the
  // text between the pieces stays unchecked. Numbers keep a place for the sign, as in "y= 0.00
  // z=-3.25".
  const char* expected[] = {
      "CHAR STAT FILE FOR BUG REPORT, CHARID= 4660 (1234)\r\n\r\nLevel :\t12\r\nXP :\t0\r\n",
      "HP :\t90 / 100\r\nCP :\t0 / 0\r\n",
      "Resistances (F/C/Po/L/Py) :\t-5 / 0 / 0 / 0 / 0\r\n",
      "Attribute Points :\t3\r\n\r\nCHAR INV [format SLOT / ITEM DEC:HEX / QUANTITY / FLAGS]\r\n\r\nGold/Stash :\t0 / 0\r\n",
      "Mouse :\t0000000000:00000000 / 0 / 00000000\r\nInventory :\r\n\t1 :\t0000000000:00000000 / 0 / 00000000\r\n"
      "\t2 :\t0000000077:0000004D / 2 / 00000010\r\n",
      "\t48 :\t0000000000:00000000 / 0 / 00000000\r\nRing 1 :\t0000000000:00000000\r\n",
      "Weapon :\t0000000000:00000000\r\nAction Slots :\r\n",
      "Quick Slots :\r\n\t1 :\t0000000005:00000005 / 1 / 00000018\t(Weapon)\r\n\t2 :\t0000000006:00000006 / 1 / 00000060\t(Power)\r\n"
      "\t3 :\t0000000007:00000007 / 1 / 00000020\t(Skill)\r\n\t4 :\t0000000000:00000000 / 0 / 00000000\r\n",
      "\r\nCHAR STANCES\r\n\r\nStance ID 1 :\tRank 2\r\nStance ID 4 :\tRank 1\r\nStance ID 9 :\tRank 3\r\nStance Points :\t7\r\n",
      "\r\nCHAR PARTY\r\n\r\nChar ID :\t153 (00000099)\r\n\tHP / CP :\t50% / 75%\r\nEffect Flags :\t00000001 80000000\r\n",
      "\r\nSURROUNDING ENVIRONMENT\r\n\r\nSceneID :\t0\r\nModelID :\t0 (00000000)\r\nPosition :\tx= 1.50 y= 0.00 z= 0.00\r\n",
      "PC or NPC ID :\t500 (000001F4)\r\n\tModelID :\t20 (00000014)\t(model is loaded)\r\n\tLabel :\t0\r\n"
      "\tPosition :\tx= 0.00 y= 0.00 z=-3.25\r\nDUMP\r\n\r\n",
      "Game Object ID :\t600 (00000258)\r\n\tModelID :\t20 (00000014)\t(model is not loaded)\r\n\tLabel :\t0\r\n\r\n",
  };
  for (const char* e : expected) EXPECT_NE(t.find(e), std::string::npos) << e;
  // The search starts at the object's heading, because the character listed before it does print
  // its dump.
  EXPECT_EQ(t.find("DUMP", t.find("Game Object")), std::string::npos);
}

TEST(BugReport, BadAddressShows789AndWritesNothing) {
  ReportFixture f(25);
  // The cases are an empty text, two addresses without a dot after the @, and one that is followed
  // by a line break, which would end the mail command it is put into.
  for (const char* bad : {"", "player.one@example", "a.b@cd", "a@b.c\r\nRCPT"}) {
    EXPECT_FALSE(f.report.AcceptSubmission(bad, u"text"));
    EXPECT_EQ(f.host.texts.back(), 789);
  }
  // The address is checked before any file is written, so a refusal leaves nothing to delete.
  EXPECT_FALSE(f.Exists("bugmsg.txt"));
  EXPECT_FALSE(f.Exists("bugstat.txt"));
}

TEST(BugReport, ScreenshotReportMailsFieldsAndFilesInOrderThenDeletesThem) {
  FakeSmtpServer server("220 hi\r\n", FakeSmtpServer::Accepting);
  ReportFixture f(server.Port());
  ASSERT_TRUE(f.report.AcceptSubmission("me@example.org", u"It broke"));
  // The accepted address is kept in the settings as well as used for this mail.
  EXPECT_STREQ(f.settings.email, "me@example.org");
  f.report.TakeScreenshotAndCompose();
  // Read before the updates run, since they delete the picture once the mail is done.
  const std::string jpeg = f.dir.Read("bugscr.jpg");
  ASSERT_GT(jpeg.size(), 4u);
  EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
  EXPECT_EQ(f.host.texts, std::vector<int>{702});
  ASSERT_EQ(f.host.sent.size(), 1u);
  // The same pair of numbers forms the session ID in the subject, so notice and mail can be
  // matched.
  EXPECT_EQ(f.host.sent[0], std::make_pair(0x1234u, 0x5F000000u));
  // Opening again while the mail is in flight is refused.
  EXPECT_FALSE(f.report.CanOpen());
  EXPECT_EQ(f.host.texts.back(), 1040);
  f.RunUpdatesUntilDone();
  EXPECT_EQ(f.host.texts.back(), 705);
  EXPECT_FALSE(f.Exists("bugscr.jpg"));
  EXPECT_FALSE(f.Exists("bugmsg.txt"));
  EXPECT_FALSE(f.Exists("bugstat.txt"));
  const auto c = server.Commands();
  ASSERT_EQ(c.size(), 6u);
  const std::string& mail = c[4];
  EXPECT_NE(mail.find("Subject: Bug Report Session ID 00001234 5F000000 , Client V. 1.2.3\r\n"), std::string::npos);
  EXPECT_NE(mail.find("From: <me@example.org>\r\n"), std::string::npos);
  EXPECT_NE(mail.find("\r\n\r\nPlayer-initiated bug report\r\n===\r\nReported on: "), std::string::npos);
  EXPECT_NE(mail.find("\r\nUser ID: player1\r\nCharacter ID: 4660 (00001234)\r\nScreenshot is attached.\r\n"
                      "This is an automated message generated by HXO Client Version 1.2.3\r\n===\r\n"),
            std::string::npos);
  // Each name must be found further on than the one before, which checks the order of the
  // attachments as well as their presence.
  size_t last = 0;
  for (const char* name : {"bugscr.jpg", "bugmsg.txt", "bugstat.txt", "BRGLog.txt"}) {
    const size_t at = mail.find(std::string("filename=\"") + name + "\"");
    ASSERT_NE(at, std::string::npos) << name;
    EXPECT_GT(at, last) << name;
    last = at;
  }
  EXPECT_NE(mail.find("Content-Type: image/jpeg;\r\n\tname=\"bugscr.jpg\""), std::string::npos);
  // With the mail finished, the same check that refused above lets the player open the report
  // again.
  EXPECT_TRUE(f.report.CanOpen());
}

TEST(BugReport, FailedGrabSendsWithoutThePicture) {
  FakeSmtpServer server("220 hi\r\n", FakeSmtpServer::Accepting);
  ReportFixture f(server.Port());
  // A failed grab must not cost the player the report: the mail still goes out in full, with
  // another body line and no mention of the picture file.
  f.host.grabWorks = false;
  ASSERT_TRUE(f.report.AcceptSubmission("me@example.org", u"x"));
  f.report.TakeScreenshotAndCompose();
  f.RunUpdatesUntilDone();
  const auto c = server.Commands();
  ASSERT_EQ(c.size(), 6u);
  EXPECT_NE(c[4].find("User did not attach screenshot.\r\n"), std::string::npos);
  EXPECT_EQ(c[4].find("bugscr.jpg"), std::string::npos);
}

TEST(BugReport, RefusedSendShows706AndClearsTheMailer) {
  ReportFixture f(25);
  f.settings.recipient[0] = '\0';  // no recipient: the mailer refuses
  ASSERT_TRUE(f.report.AcceptSubmission("me@example.org", u"x"));
  // Composing without a screenshot starts the send directly, so the mailer's refusal comes back as
  // the result.
  EXPECT_FALSE(f.report.Compose(false));
  EXPECT_EQ(f.host.texts.back(), 706);
  EXPECT_FALSE(f.mailer.IsBusy());
  // The game server gets no notice of a report whose mail was never started.
  EXPECT_TRUE(f.host.sent.empty());
}

// The system gives the mail no worker thread: the report ends as a failed connection (704,
// its files deleted, nothing sent to the server) with the reason logged, and the next report
// goes out once threads start again.
TEST(BugReport, AMailThreadThatCannotStartShows704LogsTheReasonAndTheNextReportGoesOut) {
  FakeSmtpServer server("220 hi\r\n", FakeSmtpServer::Accepting);
  ReportFixture f(server.Port());
  std::mutex lock;
  std::string logged;
  // The sink may be called from another thread, hence the lock. It refers to this test's locals,
  // so it is taken out again before they go.
  platform::SetLogSink([&](const char* line) {
    std::lock_guard<std::mutex> hold(lock);
    logged += line;
  });
  {
    // Only the thread with this name is refused. The server is already running, and the end of the
    // block lets the second report's thread start.
    hx::test::RefusedThreadStart refused({"bug report mail"});
    ASSERT_TRUE(f.report.AcceptSubmission("me@example.org", u"x"));
    f.report.TakeScreenshotAndCompose();
    EXPECT_EQ(refused.Refused(), 1);
    // The failure still takes the normal way through Update, which shows 704 and deletes the
    // files.
    f.RunUpdatesUntilDone();
  }
  platform::SetLogSink(nullptr);
  EXPECT_NE(logged.find("Bug report: the mail thread cannot start ("), std::string::npos) << logged;
  EXPECT_EQ(f.host.texts, (std::vector<int>{702, 704}));
  EXPECT_FALSE(f.mailer.IsBusy());
  EXPECT_FALSE(f.Exists("bugscr.jpg"));
  EXPECT_FALSE(f.Exists("bugmsg.txt"));
  EXPECT_FALSE(f.Exists("bugstat.txt"));
  EXPECT_TRUE(server.Commands().empty());
  ASSERT_TRUE(f.report.CanOpen());
  ASSERT_TRUE(f.report.AcceptSubmission("me@example.org", u"again"));
  f.report.TakeScreenshotAndCompose();
  f.RunUpdatesUntilDone();
  EXPECT_EQ(f.host.texts.back(), 705);
  // Six is the second report's own count, since the first sent no command.
  EXPECT_EQ(server.Commands().size(), 6u);
}

TEST(BugReport, QualityTableFeedsTheJpegWriter) {
  hx::test::TempDir dir;
  std::vector<uint8_t> noise(64 * 64 * 4);
  // The picture is uneven on purpose: a plain one would give files of nearly the same size at both
  // qualities.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>((i * 7919u) >> 3);
  ASSERT_TRUE(CHXO_BugReport::SaveScreenshot(dir.File("low.jpg"), 64, 64, noise, BugImageQuality(0)));
  ASSERT_TRUE(CHXO_BugReport::SaveScreenshot(dir.File("high.jpg"), 64, 64, noise, BugImageQuality(3)));
  EXPECT_LT(dir.Read("low.jpg").size(), dir.Read("high.jpg").size());
  // A 64 x 64 picture needs 64 x 64 x 4 = 16384 bytes. Ten are refused by size instead of being
  // read past their end.
  EXPECT_FALSE(CHXO_BugReport::SaveScreenshot(dir.File("short.jpg"), 64, 64, std::vector<uint8_t>(10), 50));
}

}  // namespace
