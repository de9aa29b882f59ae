// The player's bug report from the game: the window opened through the interface fake (the
// address put in, text 1040 while a report is in flight), the send step with a refused and an
// accepted address, the screenshot event, the mail reaching a scripted server with the zone
// server told, the statistics file filled from the game's data, and the update showing the
// mailer's texts, deleting the files when the send ended and taking the next report.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "client/game/Game.h"
#include "tests/client/harness/GameInputDoubles.h"
#include "tests/client/harness/GameStepsDouble.h"
#include "tests/client/harness/PanelDoubles.h"
#include "tests/client/harness/TextSteps.h"
#include "tests/client/harness/Harness.h"
#include "tests/client/harness/ModelsDouble.h"
#include "tests/client/harness/ZoneMessages.h"
#include "tests/report/FakeSmtpServer.h"

namespace {

using hx::test::FakeSmtpServer;

// Records the bug-report notices the game sends through its protocol.
class NoticeProtocol final : public hx::test::RecordingProtocol {
 public:
  int SendBugReport(uint32_t low, uint32_t high) override {
    notices.emplace_back(low, high);
    return 0;
  }
  std::vector<std::pair<uint32_t, uint32_t>> notices;
};

class GameBugReportTest : public ::testing::Test {
 protected:
  explicit GameBugReportTest(bool recordingSteps = true)
      : h(false),
        server("220 ready\r\n", &FakeSmtpServer::Accepting),
        services(h.Services()),
        game(&services, recordingSteps ? static_cast<IHXO_GameSteps*>(&steps) : &textSteps) {
    textSteps.Bind(game);
    auto protocol = std::make_unique<NoticeProtocol>();
    notices = protocol.get();
    game.SetProtocol(std::move(protocol));
    // The report's settings file, read at start-up: the recipient and the scripted mail server.
    h.Folder().Write("bugrpt.ini", "[ServerList]\r\nSendTo=reports@example.org\r\nServer1=127.0.0.1\r\n");
    game.Data().LoadBugReportSettings();
    const uint16_t port = server.Port();
    game.BugMailer().SetLogPath(h.Folder().File("HXBugLog.txt"));
    game.BugMailer().SetSmtpSetup([port](CSmtp& smtp) {
      smtp.SetPort(port);
      smtp.SetReplyPause(0);
      smtp.SetTimeout(3000);
    });
    game.BugReport().SetClock([] { return int64_t{0x5F000000}; });
    // Nothing but the scene entry sets the own id, and no scene loads here.
    game.Data().m_dwOwnCharId = 0x40000007;
  }
  bool UiHas(const std::string& line) {
    const auto& calls = h.Ui().Calls();
    return std::find(calls.begin(), calls.end(), line) != calls.end();
  }
  bool Exists(const char* name) { return platform::FileExists(h.Folder().File(name).c_str()); }
  void WaitForMail() {
    const auto start = std::chrono::steady_clock::now();
    while (game.BugMailer().GetState() != CHXO_BugMailer::kSent &&
           game.BugMailer().GetState() != CHXO_BugMailer::kFailed &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::string MailText() const {
    for (const std::string& c : server.Commands())
      if (c.rfind("DATA:", 0) == 0) return c;
    return "";
  }
  void Answer(const char* address, const char* message, int screenshot) {
    h.Ui().ReturnText("GetTextA", address);
    h.Ui().ReturnText("GetTextW", message);
    h.Ui().Return("GetCheck", screenshot);
  }

  hx::test::GameHarness h;
  FakeSmtpServer server;
  hx::test::RecordingSteps steps;
  hx::test::TextSteps textSteps;  // the game's own steps, texts as "T<id>"
  GameServices services;
  CHXO_Game game;
  NoticeProtocol* notices = nullptr;
};

TEST_F(GameBugReportTest, OpeningShowsTheWindowAgainWithTheStoredAddress) {
  platform::StrCopy(game.Data().m_BugReport.email, 256, "me@example.org");
  h.Ui().Return("IsWindowOpen", 1);
  game.OpenBugReport();
  const std::vector<std::string> want = {"IsWindowOpen 17", "ShowWindow 17 0", "ShowWindow 17 1",
                                         "SetWidgetTextA 821 \"me@example.org\""};
  EXPECT_EQ(h.Ui().Calls(), want);
}

TEST_F(GameBugReportTest, AnAddressWithoutADotAfterTheAtIsRefusedWithText789AndTheWindowStays) {
  for (const char* address : {"", "me.name@example", "me@example.org\r\nRCPT TO:<x@y.org>"}) {
    h.Ui().ClearCalls();
    Answer(address, "broken", 0);
    EXPECT_EQ(game.SubmitBugReport(0), 0) << address;
    EXPECT_TRUE(UiHas("AddSystemMsg \"T789\" 0xffff00ff 1")) << address;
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
  EXPECT_NE(h.Folder().Read("bugstat.txt").find("CHARID= 1073741831 (40000007)"), std::string::npos);
  EXPECT_TRUE(UiHas("AddSystemMsg \"T702\" 0xffff00ff 1"));
  ASSERT_EQ(notices->notices.size(), 1u);
  EXPECT_EQ(notices->notices[0], (std::pair<uint32_t, uint32_t>{0x40000007u, 0x5F000000u}));
  WaitForMail();
  EXPECT_EQ(game.BugMailer().GetState(), CHXO_BugMailer::kSent);
  const std::string mail = MailText();
  EXPECT_NE(mail.find("User did not attach screenshot."), std::string::npos);
  EXPECT_NE(mail.find("Bug Report Session ID 40000007 5F000000"), std::string::npos);
}

TEST_F(GameBugReportTest, TheStatisticsFileHoldsTheOwnSheetPartySceneAndTheEntitiesWithTheirDumps) {
  hx::test::TestCharacterModels models;
  hx::test::RecordingInputWorld view;
  game.SetCharacterModels(&models);
  game.SetInputSeams(&view, &view);
  view.entityPosition = CBRG_Vector3{7.5f, 8.25f, -9.0f};
  CHXO_Data& data = game.Data();
  // The zone's messages fill the own sheet and the party.
  const auto zone = [&](uint16_t id, const std::vector<uint8_t>& payload) {
    hx::test::DispatchWithGameProtocol(game, id, payload);
  };
  const auto put16 = [](std::vector<uint8_t>& p, size_t at, uint32_t v) {
    p[at] = static_cast<uint8_t>(v);
    p[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  const auto put32 = [&](std::vector<uint8_t>& p, size_t at, uint32_t v) {
    put16(p, at, v & 0xFFFF);
    put16(p, at + 2, v >> 16);
  };
  std::vector<uint8_t> attributes(124, 0);
  put32(attributes, 0, 3400);  // progress
  using A = OwnCharacterSheet;
  const A::Attribute order[5] = {A::kStr, A::kPer, A::kAgl, A::kMin, A::kCon};
  for (size_t i = 0; i < 5; ++i) {
    attributes[54 + 2 * i] = static_cast<uint8_t>(20 + order[i]);
    attributes[55 + 2 * i] = static_cast<uint8_t>(10 + order[i]);
  }
  put16(attributes, 64, 9);   // chi points: most, now
  put16(attributes, 66, 5);
  put16(attributes, 68, 60);  // hit points: most, now
  put16(attributes, 70, 30);
  attributes[100] = 12;       // level
  put16(attributes, 106, 4);  // attribute points
  zone(0xD013, attributes);
  // Stance, skill and power lists: ids with their ranks, and the points left.
  const auto list = [&](uint16_t id, std::vector<std::pair<uint32_t, uint8_t>> rows, uint32_t points) {
    std::vector<uint8_t> p(60, 0);
    put16(p, 0, static_cast<uint32_t>(rows.size()));
    put16(p, 4, points);
    for (size_t i = 0; i < rows.size(); ++i) {
      put32(p, 8 + 4 * i, rows[i].first);
      p[48 + i] = rows[i].second;
    }
    zone(id, p);
  };
  list(0xD016, {{101, 1}, {102, 2}, {103, 3}}, 2);
  list(0xD014, {{201, 5}}, 6);
  list(0xD015, {{301, 7}}, 8);
  // Items set in the inventory's first and last place (86, 133), the first ring (2) and the weapon (10).
  const auto item = [&](uint32_t id, uint8_t count, uint8_t place, uint8_t flags) {
    std::vector<uint8_t> p(8, 0);
    put32(p, 0, id);
    p[4] = count, p[5] = place, p[6] = flags;
    zone(0x7046, p);
  };
  item(0x130005, 3, 86, 1);
  item(0x130006, 1, 133, 0);
  item(0x140001, 1, 2, 1);
  item(0x150002, 1, 10, 1);
  // The party of one and its member's bars.
  std::vector<uint8_t> party(44, 0);
  put32(party, 0, 0x40000009);
  party[40] = 1;
  zone(0xD018, party);
  std::vector<uint8_t> bars(144, 0);
  put32(bars, 0, 0x40000009);
  bars[40] = 80, bars[50] = 40, bars[140] = 1;
  zone(0xD01C, bars);
  // Nothing but the scene entry sets the scene id, and no scene loads here.
  game.FrontEnd().sceneId = 5;
  CharacterRecord* own = data.AddCharacter(0x40000007);
  own->model = 0x22;
  own->x = 1.0f, own->y = 2.0f, own->z = 3.0f;
  CharacterRecord* npc = data.AddCharacter(0x10000003);
  npc->model = 0x31;
  npc->loadState = 2;
  npc->handle = models.NewHandle(0x10000003, 3);
  EntityRecord* object = data.AddObject(0x20000004);
  object->model = 0x41;
  object->loadState = 4;
  object->handle = models.NewHandle(0x20000004, 0);
  Answer("me@example.org", "It broke.", 0);
  ASSERT_EQ(game.SubmitBugReport(0), 1);
  const std::string stat = h.Folder().Read("bugstat.txt");
  // The item lines carry the flags as the zone's item messages leave them: light items marked 0x08.
  for (const char* line :
       {"Level :\t12\r\n", "XP :\t3400\r\n", "HP :\t30 / 60\r\n", "CP :\t5 / 9\r\n", "Strength :\t20 / 10\r\n",
        "Perception :\t24 / 14\r\n", "Attribute Points :\t4\r\n", "\t1 :\t0001245189:00130005 / 3 / 00000009\r\n",
        "\t48 :\t0001245190:00130006 / 1 / 00000008\r\n", "Ring 1 :\t0001310721:00140001\r\n",
        "Weapon :\t0001376258:00150002\r\n", "Stance ID 103 :\tRank 3\r\nStance Points :\t2\r\n",
        "Skill ID 201 :\tRank 5\r\n", "Skill Points :\t6\r\n", "Power ID 301 :\tRank 7\r\n", "Power Points :\t8\r\n",
        "Char ID :\t1073741833 (40000009)\r\n\tHP / CP :\t80% / 40%\r\n", "SceneID :\t5\r\n",
        "ModelID :\t34 (00000022)\r\nPosition :\tx= 1.00 y= 2.00 z= 3.00\r\n",
        "\tModelID :\t49 (00000031)\t(model is loaded)\r\n\tLabel :\t0\r\n"
        "\tPosition :\tx= 7.50 y= 8.25 z=-9.00\r\ndump of model 268435459\r\n",
        "Game Object ID :\t536870916 (20000004)\r\n"})
    EXPECT_NE(stat.find(line), std::string::npos) << line;
  // Objects get no dump; the own record, without a model, neither.
  EXPECT_EQ(stat.find("dump of model 536870916"), std::string::npos);
  EXPECT_EQ(stat.find("dump of model 1073741831"), std::string::npos);
  data.ClearEntities(true);
}

// The combat lines, the weapon slot and the action slots hold what the zone last sent: the sheet's
// values A and B, the five damage ranges in their order with each one's resistance, the stance
// message's weapon place and the side pockets.
TEST_F(GameBugReportTest, TheCombatLinesWeaponSlotAndActionSlotsHoldTheValuesTheZoneSent) {
  hx::test::TestCharacterModels models;
  hx::test::RecordingInputWorld view;
  game.SetCharacterModels(&models);
  game.SetInputSeams(&view, &view);
  using hx::test::PayloadBuilder;
  const auto zone = [&](uint16_t id, const PayloadBuilder& p) { hx::test::DispatchWithGameProtocol(game, id, p.Bytes()); };
  PayloadBuilder attributes(124);
  attributes.Put<uint16_t>(92, 41).Put<uint16_t>(94, 42);  // values A, B
  for (uint16_t i = 0; i < 5; ++i)  // ranges: minimum, maximum
    attributes.Put<uint16_t>(72 + 4 * i, static_cast<uint16_t>(10 * (i + 1))).Put<uint16_t>(74 + 4 * i, static_cast<uint16_t>(10 * (i + 1) + 5));
  // values D, E, G, F, C
  attributes.Put<int16_t>(4, -2).Put<int16_t>(6, 3).Put<int16_t>(8, 4).Put<int16_t>(10, 5).Put<int16_t>(12, 6);
  zone(0xD013, attributes);
  zone(0x200B, PayloadBuilder(8).Put<uint32_t>(0, 70));  // value A again
  zone(0x2010, PayloadBuilder(8).Put<int16_t>(0, -9));   // value G again
  // The sword drawn in stance 2 at weapon place 10.
  zone(0x5003, PayloadBuilder(20).Put<uint32_t>(4, 0x40000007).Put<uint32_t>(8, 0x150002).Put<uint16_t>(12, 2).Put<uint8_t>(16, 10));
  PayloadBuilder pockets(36);
  pockets.Put<uint32_t>(0, 0x130007).Put<uint8_t>(24, 2).Put<uint8_t>(30, 1);
  pockets.Put<uint32_t>(20, 0x130008).Put<uint8_t>(29, 4);
  zone(0x7034, pockets);
  Answer("me@example.org", "It broke.", 0);
  ASSERT_EQ(game.SubmitBugReport(0), 1);
  const std::string stat = h.Folder().Read("bugstat.txt");
  for (const char* line :
       {"AR/DR :\t70 / 42\r\n", "Physical Damage :\t10 / 15\r\n", "Fire Damage :\t20 / 25\r\n",
        "Cold Damage :\t30 / 35\r\n", "Poison Damage :\t40 / 45\r\n", "Lightning Damage :\t50 / 55\r\n",
        "Current Stance/WeaponSlot :\t2 / 10\r\n", "Resistances (F/C/Po/L/Py) :\t-2 / 3 / -9 / 5 / 6\r\n",
        "Action Slots :\r\n\t1 :\t0001245191:00130007 / 2 / 00000001\r\n",
        "\t6 :\t0001245192:00130008 / 4 / 00000000\r\nQuick Slots"})
    EXPECT_NE(stat.find(line), std::string::npos) << line << "\n" << stat;
  game.Data().ClearEntities(true);
}

TEST_F(GameBugReportTest, ATickedScreenshotWaitsForTheNextFrameAndMailsWithoutAPictureWhenTheGrabFails) {
  Answer("me@example.org", "It broke.", 1);
  EXPECT_EQ(game.SubmitBugReport(0), 1);
  EXPECT_TRUE(notices->notices.empty());  // nothing composed yet
  game.UpdateFrame(1);                    // announced
  game.UpdateFrame(1);                    // carried out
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
  EXPECT_EQ(h.Ui().Calls()[0], "AddSystemMsg \"T1040\" 0xffff00ff 1");
  EXPECT_FALSE(UiHas("ShowWindow 17 1"));
}

class GameBugReportUpdateTest : public GameBugReportTest {
 protected:
  GameBugReportUpdateTest() : GameBugReportTest(false) {}
};

TEST_F(GameBugReportUpdateTest, TheWorldUpdateShowsTheSentTextDeletesTheFilesAndTakesASecondReport) {
  game.SetInWorld(1);
  game.StartRefreshTimers();
  for (int report = 1; report <= 2; ++report) {
    h.Ui().ClearCalls();
    Answer("me@example.org", "It broke.", 0);
    ASSERT_EQ(game.SubmitBugReport(0), 1) << report;
    EXPECT_TRUE(UiHas("AddSystemMsg \"T702\" 0xffff00ff 1")) << report;
    WaitForMail();
    ASSERT_TRUE(Exists("bugstat.txt"));
    for (int i = 0; i < 4 && game.BugMailer().IsBusy(); ++i) {
      h.Clock().Advance(500);
      game.UpdateFrame(1);
    }
    EXPECT_FALSE(game.BugMailer().IsBusy()) << report;
    EXPECT_TRUE(UiHas("AddSystemMsg \"T705\" 0xffff00ff 1")) << report;
    EXPECT_FALSE(Exists("bugstat.txt"));
    EXPECT_FALSE(Exists("bugmsg.txt"));
  }
  EXPECT_EQ(server.Connections(), 2);
  EXPECT_EQ(notices->notices.size(), 2u);
}

}  // namespace
