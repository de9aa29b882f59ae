// End to end: the game object with its interface operations, the real network client and the
// local servers on loopback: log in, world, list, create through the pages, list again, delete
// after confirming, enter, OK to play, and the scene load's way back to the title with text 70.
#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/frontend/FrontEndAdapters.h"
#include "client/game/GameServiceAdapters.h"
#include "client/game/GameUIOps.h"
#include "tests/client/harness/FrontEndDoubles.h"
#include "tests/client/harness/TextSteps.h"
#include "tests/common/RefusedThreadStart.h"
#include "platform/sys/ProcessEnd.h"
#include "platform/sys/Sys.h"
#include "tests/net/peers/NetSession.h"
#include "tools/hxserver/LocalServer.h"

namespace {

constexpr char kPassword[] = "sesame42";

// The client's socket notices handed over before each poll.
class NoticeNet final : public IHXO_Network {
 public:
  NoticeNet(CNetClient& client, hx::test::SocketNotices& notices) : m_Adapter(client), m_Client(client), m_Notices(notices) {}
  int Init(void* w) override { return m_Adapter.Init(w); }
  int Poll(MsgHeader& h) override {
    m_Notices.DeliverTo(m_Client);
    return m_Adapter.Poll(h);
  }
  int Send(const MsgHeader& h, int c) override { return m_Adapter.Send(h, c); }
  int32_t GetState() const override { return m_Adapter.GetState(); }
  uint32_t GetLastError() const override { return m_Adapter.GetLastError(); }
  int Disconnect() override { return m_Adapter.Disconnect(); }

 private:
  CHXO_NetClientAdapter m_Adapter;
  CNetClient& m_Client;
  hx::test::SocketNotices& m_Notices;
};

class LoginRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hx::server::ServerOptions o;
    o.loginPort = o.worldPort = o.zonePort = 0;
    o.account = "tester";
    o.passwordForm = hx::server::PasswordForm(kPassword);
    o.log = std::fopen(dir.File("server.log").c_str(), "w");
    m_ServerLog = o.log;
    server = std::make_unique<hx::server::CLocalServer>(o);
    ASSERT_TRUE(server->Start());
    client = hx::test::MakeLoopbackClient(server->LoginPort(), server->WorldPort(), server->ZonePort(), dir.Path(),
                                          notices);
  }
  void TearDown() override {
    if (client) client->Disconnect();
    server.reset();
    if (m_ServerLog) std::fclose(m_ServerLog);
  }
  // The game on the real network client with its interface operations, the server's address
  // its one log-in host.
  struct Road {
    explicit Road(LoginRoadTest& t) : net(*t.client, t.notices), services(WithNet(hx::test::WriteSettings(h, 800), &net)),
                                      lobby(*t.client), frontUi(h.Ui()), game(&services, &steps), ops(game) {
      steps.Bind(game);
      game.SetFrontEndServices(&lobby, &frontUi, &previews);
      ServerName host{};
      std::snprintf(host.data(), host.size(), "127.0.0.1");
      game.SetHostLists({host}, {});
    }
    // Frames until `done` holds (real time, bounded; the harness clock moves along).
    bool Pump(const std::function<bool()>& done) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!done() && std::chrono::steady_clock::now() < deadline) {
        game.Update(1);
        h.Clock().Advance(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      return done();
    }
    // The game keeps a copy of its services: the network is in them before it is made.
    static GameServices WithNet(GameServices services, IHXO_Network* net) {
      services.net = net;
      return services;
    }
    hx::test::GameHarness h;
    NoticeNet net;
    GameServices services;
    CHXO_LobbyAdapter lobby;
    hx::test::TestFrontEndUI frontUi;
    hx::test::TestPreviewModels previews;
    hx::test::TextSteps steps;
    CHXO_Game game;
    CHXO_GameUIOps ops;
  };
  hx::test::TempDir dir;
  FILE* m_ServerLog = nullptr;
  hx::test::SocketNotices notices;
  std::unique_ptr<hx::server::CLocalServer> server;
  std::unique_ptr<CNetClient> client;
};

// The system refuses the thread that watches the log-in connection: the log-in fails as a
// connection that cannot be made, with the reason in the log, and the next log-in goes through.
TEST_F(LoginRoadTest, RefusedConnectionWatcherFailsTheLogInAndTheNextOneGoesThrough) {
  platform::RunProcessEndSteps();  // the watcher of the tests before goes
  std::vector<std::string> logged;
  std::mutex loggedMutex;
  platform::SetLogSink([&](const char* line) {
    std::lock_guard<std::mutex> lock(loggedMutex);
    logged.emplace_back(line);
  });
  Road r(*this);
  r.h.Ui().SetScreenId(SCREEN_LOGIN);
  {
    hx::test::RefusedThreadStart refused({"socket watcher"});
    EXPECT_LT(r.ops.Login("tester", kPassword), 0);
    EXPECT_EQ(refused.Refused(), 1);
  }
  EXPECT_EQ(client->GetLastError(), 2u);  // a connection that failed
  EXPECT_EQ(r.game.FrontEnd().worldCount, 0);
  {
    std::lock_guard<std::mutex> lock(loggedMutex);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], "ERROR:: the socket watcher's thread cannot start: Resource temporarily unavailable\n");
  }
  platform::SetLogSink(nullptr);
  // As the log-in screen does after a failed log-in: log out, then the player tries again.
  r.ops.Logout(1);
  ASSERT_GE(r.ops.Login("tester", kPassword), 0);
  ASSERT_TRUE(r.Pump([&] { return r.game.FrontEnd().worldCount == 2; }));
  EXPECT_EQ(r.h.Ui().GetScreenId(), SCREEN_WORLD_LIST);
}

TEST_F(LoginRoadTest, LogInCreateListDeleteEnterAndBackToTheTitle) {
  Road r(*this);
  hx::test::GameHarness& h = r.h;
  hx::test::TestFrontEndUI& frontUi = r.frontUi;
  CHXO_Game& road = r.game;
  CHXO_GameUIOps& ops = r.ops;
  auto pump = [&](const std::function<bool()>& done) { return r.Pump(done); };
  auto screen = [&] { return h.Ui().GetScreenId(); };

  h.Ui().SetScreenId(SCREEN_LOGIN);
  ASSERT_EQ(ops.IsValidLoginText("tester", kPassword), 1);
  ASSERT_GE(ops.Login("tester", kPassword), 0);
  ASSERT_TRUE(pump([&] { return road.FrontEnd().worldCount == 2; }));
  EXPECT_EQ(screen(), SCREEN_WORLD_LIST);

  ops.SelectWorldRow(1);
  ASSERT_GE(ops.SelectWorld(), 0);
  const bool listed = pump([&] { return road.FrontEnd().rowCount == 2; });  // the server's first character and the new row
  ASSERT_TRUE(listed);
  EXPECT_EQ(road.FrontEnd().newCharRow, 1);

  auto create = [&](const std::u16string& name) {
    ops.ShowCharScreenPage(0);
    ops.SelectCreationOption(road.FrontEnd().newCharRow + 1);
    ops.ConfirmCharScreenPage(1);  // play the new-character row
    ASSERT_TRUE(pump([&] { return road.Creation() != nullptr; }));
    EXPECT_EQ(screen(), SCREEN_CHAR_CREATE_2);
    ops.StepPreviewAction(1);
    ops.ApplySelectedPreset();
    EXPECT_EQ(road.CreationPage(), 1);
    ops.ConfirmCharScreenPage(1);  // templates
    ops.ConfirmCharScreenPage(1);  // none: attributes
    for (int i = 0; i < 5; ++i) ops.StepCreationAttribute1(1);
    ops.ConfirmCharScreenPage(1);  // classes
    ops.SelectCreationOption(1);
    ops.ConfirmCharScreenPage(1);  // options
    for (int n = 1; n <= 3; ++n) ops.SelectCreationOption(n);
    ops.ConfirmCharScreenPage(1);  // list A
    ops.SelectCreationOption(1);
    ops.ConfirmCharScreenPage(1);  // list B
    ops.SelectCreationOption(1);
    ops.ConfirmCharScreenPage(1);  // name
    ASSERT_EQ(road.CreationPage(), 8);
    frontUi.name = name;
    ops.ConfirmCharScreenPage(1);
    ASSERT_TRUE(pump([&] { return road.Creation() == nullptr; }));
  };
  create(u"Zed");
  ASSERT_TRUE(pump([&] { return road.FrontEnd().charCount == 2; }));
  const std::vector<hx::server::Character> made = server->Characters();
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[1].name, u"Zed");
  EXPECT_EQ(made[1].klass, 1);
  // The request as the server received it: slot 2, the first preset's looks (hair 1), the
  // name, option codes 1 to 3, class 1, list B 1, attribute 1 raised by the five points.
  std::vector<uint8_t> golden(64, 0);
  golden[0] = 2;
  golden[7] = 0x08;
  golden[8] = 'Z', golden[10] = 'e', golden[12] = 'd';
  golden[48] = 1, golden[49] = 2, golden[50] = 3;
  golden[54] = 1, golden[55] = 1;
  golden[56] = 15, golden[57] = 10, golden[58] = 10, golden[59] = 10, golden[60] = 10;
  golden[62] = 1;
  EXPECT_EQ(made[1].request, golden);

  // Delete the second after confirming.
  ops.SelectCreationOption(2);
  ASSERT_EQ(ops.RequestDeleteCharacter(), 0);
  EXPECT_TRUE(h.Ui().Calls().back() == "ShowConfirmBox 138");
  ops.Accept();
  ASSERT_TRUE(pump([&] { return road.FrontEnd().charCount == 1; }));
  EXPECT_EQ(server->Characters().size(), 1u);

  // Enter with the first: OK to play; the scene is in no scene map of this folder (text 69).
  ops.SelectCreationOption(1);
  frontUi.ClearCalls();
  ops.ConfirmCharScreenPage(1);
  ASSERT_TRUE(pump([&] { return std::find(frontUi.Calls().begin(), frontUi.Calls().end(), "Box 69 1") != frontUi.Calls().end(); }));
  EXPECT_EQ(road.FrontEnd().sceneEntry.characterId, server->Characters()[0].characterId);
  EXPECT_EQ(screen(), SCREEN_TITLE);

  std::fflush(m_ServerLog);
  const std::string form = hx::server::PasswordForm(kPassword);
  for (const std::string& text : {dir.Read("server.log")}) EXPECT_EQ(text.find(kPassword), std::string::npos);
  for (const std::string& line : h.Engine().Calls()) {
    EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
    EXPECT_EQ(line.find(form), std::string::npos) << line;
  }
}

}  // namespace
