// The client on the generated demo data set: each required file taken away in turn stops the
// start with its message and no crash; a whole run against the local servers under SDL's
// offscreen driver with the start-up time to the first frame, the resident size and a
// read-back screenshot left in the build folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/Entry.h"
#include "client/core/EntityTables.h"
#include "client/core/Game.h"
#include "engine/core/FileSystem.h"
#include "platform/sys/Sys.h"
#include "platform/window/Window.h"
#include "renderer/Log.h"
#include "tests/common/TempDir.h"
#include "tools/hxdemo/DemoData.h"
#include "tools/hxdrive/Drive.h"
#include "tools/hxserver/LocalServer.h"

namespace {

namespace fs = std::filesystem;

const std::string kLaunch = "demo-run-launch-token";
const std::string kSecond = "demo-run-second-token";
const std::string kShots = HX_SHOT_DIR;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The front buffer saved in the shots folder as `name`.
std::pair<uint32_t, uint32_t> SaveScreenshot(CHXO_Game& game, const std::string& name) {
  return hx::drive::SaveScreenshot(game, kShots + "/" + name);
}

class DemoRunTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_data = new hx::test::TempDir;
    std::vector<std::string> files;
    std::string error;
    s_generated = hx::demo::GenerateDemoData(HX_SOURCE_DIR "/tools/hxdemo/source", HX_SOURCE_DIR "/data/Shaders",
                                             s_data->Path(), &files, &error);
    if (!s_generated) std::fprintf(stderr, "demo data: %s\n", error.c_str());
  }
  static void TearDownTestSuite() {
    delete s_data;
    s_data = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(s_generated);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    oldDir = cwd;
    ASSERT_EQ(chdir(s_data->Path().c_str()), 0);
    for (const char* log : {"BRGEngineLog.txt", "BRGLog.txt"}) std::remove(log);
    platform::ClearPathCache();
    platform::SetMessageBoxSink([this](const char* text, const char* caption, platform::UINT) {
      boxes.push_back(std::string(caption) + ": " + text);
      return 1;
    });
    options.launchToken = kLaunch;
    options.secondToken = kSecond;
    options.lockFolder = lockDir.Path().c_str();
    options.crashHandler = false;
    options.dialogMessageBox = false;
    options.headless = true;
  }
  void TearDown() override {
    if (serverLog) std::fclose(serverLog);
    platform::SetMessageBoxSink(nullptr);
    platform::SetHeadlessWindows(false);
    g_RendererLog.Close();
    g_RendererLog.SetFileFlag(false);
    platform::ClearPathCache();
    if (!oldDir.empty()) {
      EXPECT_EQ(chdir(oldDir.c_str()), 0);
    }
  }
  // Runs the program; `frame` is called on every pass of the main loop with the pass number.
  int Run(std::function<void(CHXO_Game&, int)> frame) {
    options.onFrame = [this, frame](CHXO_Game& game) { frame(game, ++frames); };
    return HxMain(kLaunch + " " + kSecond, options);
  }
  // Local-server options: the test account, its record and log in the shots folder under `prefix`.
  hx::server::ServerOptions ServerOptionsFor(const std::string& prefix) {
    hx::server::ServerOptions o;
    o.account = "demo";
    o.passwordForm = hx::server::PasswordForm("hxdemo");
    o.recordPath = kShots + "/" + prefix + "record.txt";
    fs::create_directories(kShots);
    serverLog = std::fopen((kShots + "/" + prefix + "server-log.txt").c_str(), "w");
    if (serverLog) o.log = serverLog;
    return o;
  }
  // After the servers stopped: the password is in no log or record of the run.
  void ExpectPasswordInNoFile(const std::string& prefix) {
    if (serverLog) std::fclose(serverLog);
    serverLog = nullptr;
    for (const std::string& file : {prefix + "server-log.txt", prefix + "record.txt"})
      EXPECT_EQ(ReadText(kShots + "/" + file).find("hxdemo"), std::string::npos) << file;
    EXPECT_EQ(Logs().find("hxdemo"), std::string::npos);
  }
  // The engine's and the renderer's logs and the message boxes of the run.
  std::string Logs() const {
    std::string all = ReadText("BRGEngineLog.txt") + ReadText("BRGLog.txt");
    for (const std::string& box : boxes) all += box + "\n";
    return all;
  }

  static hx::test::TempDir* s_data;
  static bool s_generated;
  hx::test::TempDir lockDir;
  std::string oldDir;
  EntryOptions options;
  std::vector<std::string> boxes;
  int frames = 0;
  FILE* serverLog = nullptr;
};

hx::test::TempDir* DemoRunTest::s_data = nullptr;
bool DemoRunTest::s_generated = false;

// A required file, and the message the start stops with without it (or with it spoilt).
struct RequiredFile {
  const char* file;
  const char* message;
  const char* spoilt = nullptr;  // when set: the file holds these bytes instead of going away
};
void PrintTo(const RequiredFile& c, std::ostream* os) { *os << c.file << (c.spoilt ? " (spoilt)" : ""); }

class DemoRequiredFileTest : public DemoRunTest, public ::testing::WithParamInterface<RequiredFile> {};

TEST_P(DemoRequiredFileTest, WithoutItTheStartStopsWithItsMessageBeforeAnyFrame) {
  const RequiredFile& c = GetParam();
  const std::string away = std::string(c.file) + ".away";
  ASSERT_EQ(std::rename(c.file, away.c_str()), 0) << c.file;
  if (c.spoilt) std::ofstream(c.file, std::ios::binary) << c.spoilt;
  const int result = Run([](CHXO_Game& game, int) { platform::PostMessageA(game.Window(), platform::WM_CLOSE, 0, 0); });
  if (c.spoilt) std::remove(c.file);
  ASSERT_EQ(std::rename(away.c_str(), c.file), 0);
  EXPECT_EQ(frames, 0);
  EXPECT_NE(result, 1);
  EXPECT_EQ(GetGame(), nullptr);
  EXPECT_NE(Logs().find(c.message), std::string::npos) << Logs();
}

INSTANTIATE_TEST_SUITE_P(
    Files, DemoRequiredFileTest,
    ::testing::ValuesIn(std::vector<RequiredFile>{
        {"setting.ini", "No UI project fits the configured screen size"},
        {"Shaders/shader.shd", "Error! Cannot load the Shader Initialization file (./Shaders/shader.shd)!"},
        {"Shaders/shader.shd", "Error! The Shader Initialization file is empty (./Shaders/shader.shd)!", " \r\n"},
        {"Shaders/base.shd", "The Shader Initialization failed while loading base.shd!"},
        {"Shaders/text.shd", "The Shader Initialization failed while loading text.shd!"},
        {"Shaders/gui.shd", "The Shader Initialization failed while loading gui.shd!"},
        {"iarial.fnt", "ERROR: Cannot find font iarial.fnt !"},
        {"iarial.fnt", "ERROR: Font file size is invalid (iarial.fnt) !", "short"},
        {"iarial.tga", "ERROR:: Cannot find texture 'iarial.tga'"},
        {"VFXList.txt", "ERROR:: Cannot load VFX list! (VFXList.txt)"},
        {"PCList.txt", "ERROR:: Cannot load PC type list! (PCList.txt)"},
        {"NPCList.txt", "ERROR:: Cannot load NPC type list! (NPCList.txt)"},
        {"GameObjL.txt", "ERROR:: Cannot load Game Obj type list! (GameObjL.txt)"},
        {"FmleSAnims.bxd", "The log-in server list \"FmleSAnims.bxd\" is missing"},
        {"uimenu800.prj", "UI Project Error: File \"uimenu800.prj\" is not expected version 1!"},
        {"indicator.dds", "Could not load texture \"indicator.dds\" for health indicator!"},
        {"indicator.dds", "Could not load texture \"indicator.dds\" for health indicator!", "DDS garbage"},
    }));

TEST_F(DemoRunTest, WithEveryFileTheClientStartsDrawsAndEndsOnAClose) {
  const int result = Run([](CHXO_Game& game, int frame) {
    if (frame == 3) platform::PostMessageA(game.Window(), platform::WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(result, 0);
  EXPECT_GE(frames, 3);
  const std::string logs = Logs();
  EXPECT_NE(logs.find(":: Started up successfully!"), std::string::npos) << logs;
  EXPECT_EQ(logs.find("ERROR: Cannot find user shader"), std::string::npos) << logs;
  EXPECT_EQ(logs.find("Cannot load"), std::string::npos) << logs;
  EXPECT_TRUE(boxes.empty());
}

TEST_F(DemoRunTest, TheGeneratedStringTipAndItemTablesReadBackInEnglish) {
  CBRG_FileSystem files;
  CHXO_EntityTableManager tables;
  tables.SetFileSystem(&files);
  tables.LoadTable("string.bin", 0);
  tables.LoadTOTD("tip.bin", 0);
  tables.LoadMap("map.bin", 0);
  char16_t buffer[256];
  uint32_t length = 256;
  ASSERT_EQ(tables.GetString(99, buffer, &length), 1);
  EXPECT_EQ(std::u16string(buffer, length), u"New character");
  length = 256;
  ASSERT_EQ(tables.GetTip(1, buffer, &length), 1);
  EXPECT_EQ(std::u16string(buffer, length), u"Log in with the test account the run command printed.");
  EXPECT_EQ(tables.HighestTipId(), 11u);
  length = 256;
  ASSERT_EQ(tables.GetItemName(2, 2, buffer, &length), 1);
  EXPECT_EQ(std::u16string(buffer, length), u"Wooden shield");
  length = 256;
  ASSERT_EQ(tables.GetItemDescription(2, 2, buffer, &length), 1);
  EXPECT_EQ(std::u16string(buffer, length), u"Light and sturdy.");
}

// The program under SDL's offscreen driver with the local servers on loopback; the frame it
// shows is saved to <build>/demo-shots with the start-up figures.
TEST_F(DemoRunTest, UnderTheOffscreenDriverWithTheLocalServersItStartsAndItsFirstFrameIsSavedAndMeasured) {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (!driver || std::string(driver) != "offscreen") GTEST_SKIP() << "needs SDL_VIDEODRIVER=offscreen";
  {
    hx::server::CLocalServer server(ServerOptionsFor("start-"));
    ASSERT_TRUE(server.Start()) << "the local servers' ports (7777, 8888, 9999) are taken";

    options.headless = false;
    const auto launched = std::chrono::steady_clock::now();
    double firstFrameSeconds = 0;
    uint64_t resident = 0;
    std::pair<uint32_t, uint32_t> shot;
    const int result = Run([&](CHXO_Game& game, int frame) {
      if (frame == 1) {
        firstFrameSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - launched).count();
        resident = hx::drive::ResidentBytes();
      }
      if (frame == 3) shot = SaveScreenshot(game, "01-first-screen.png");
      if (frame == 4) platform::PostMessageA(game.Window(), platform::WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(shot.first, 800u);
    EXPECT_EQ(shot.second, 600u);
    const std::string logs = Logs();
    EXPECT_NE(logs.find(":: Started up successfully!"), std::string::npos) << logs;
    std::ofstream(kShots + "/startup.txt") << "first frame after " << firstFrameSeconds << " s; resident "
                                          << resident / (1024 * 1024) << " MiB\n";
    std::printf("demo run: first frame after %.3f s, resident %.1f MiB\n", firstFrameSeconds,
                static_cast<double>(resident) / (1024.0 * 1024.0));
    EXPECT_GT(firstFrameSeconds, 0.0);
  }
  ExpectPasswordInNoFile("start-");
}

// The front end driven from the title screen into the world with a listed character, against
// the local servers; each screen reached is saved, the world with its head-up display last.
TEST_F(DemoRunTest, UnderTheOffscreenDriverThePlayerLogsInPicksAWorldAndEntersTheWorldWithACharacter) {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (!driver || std::string(driver) != "offscreen") GTEST_SKIP() << "needs SDL_VIDEODRIVER=offscreen";
  hx::drive::CHand hand;
  std::string error;
  ASSERT_TRUE(hand.Load(HX_SOURCE_DIR "/tools/hxdemo/source/menu.txt", &error)) << error;
  ASSERT_TRUE(hand.LoadGame(HX_SOURCE_DIR "/tools/hxdemo/source/game.txt", &error)) << error;
  // The drive ends once the zone has the world's first request (up to 30 s after the world
  // showed: slow under the sanitizers on two cores).
  hx::drive::Timing timing;
  timing.first = std::chrono::seconds(20);
  timing.step = std::chrono::seconds(20);
  timing.linger = std::chrono::seconds(30);
  timing.finished = [] { return ReadText(kShots + "/drive-record.txt").find("speed=2") != std::string::npos; };
  // The character list is acted on once the server has sent it and the client has had a while
  // to show it (its "Please wait" box closes).
  timing.settle = std::chrono::milliseconds(1500);
  timing.ready = [](const std::string& screen) {
    return screen != "char-select" ||
           ReadText(kShots + "/drive-record.txt").find("MSG_CHAR_LIST") != std::string::npos;
  };
  hx::drive::CDrive drive(std::move(hand), hx::drive::FrontEndSteps("demo", "hxdemo", true), kShots, "drive-",
                          timing);
  // From the zone's answer to the client's hello to the end of the first world frame (drawn on
  // the second pass of the main loop in the world, after the pass that loaded the scene).
  using Clock = std::chrono::steady_clock;
  std::atomic<int64_t> zoneOkAt{0};
  Clock::time_point worldFrameAt{};
  int worldPasses = 0;
  std::pair<uint32_t, uint32_t> loadingShot;
  std::vector<uint32_t> loadingPixels;
  {
    hx::server::ServerOptions serverOptions = ServerOptionsFor("drive-");
    serverOptions.onRecord = [&zoneOkAt](const std::string& line) {
      if (line.find("-> PKT_ZONE_PORT") != std::string::npos && zoneOkAt.load() == 0)
        zoneOkAt = Clock::now().time_since_epoch().count();
    };
    hx::server::CLocalServer server(serverOptions);
    ASSERT_TRUE(server.Start()) << "the local servers' ports (7777, 8888, 9999) are taken";
    options.headless = false;
    options.onLoadingScreen = [&loadingShot, &loadingPixels](CHXO_Game& game) {
      if (loadingPixels.empty()) loadingShot = hx::drive::SaveScreenshot(game, kShots + "/drive-loading.png", &loadingPixels);
    };
    EXPECT_EQ(Run([&](CHXO_Game& game, int frame) {
                if (game.m_bInWorld && ++worldPasses == 2) worldFrameAt = Clock::now();
                drive.OnFrame(game, frame);
              }),
              0);
  }
  ASSERT_NE(zoneOkAt.load(), 0) << "the zone never answered the client's hello";
  ASSERT_GE(worldPasses, 2) << "no world frame was drawn";
  const double okToWorldSeconds =
      std::chrono::duration<double>(worldFrameAt - Clock::time_point(Clock::duration(zoneOkAt.load()))).count();
  std::ofstream(kShots + "/scene-entry.txt") << "first world frame " << okToWorldSeconds << " s after the zone's OK\n";
  std::printf("demo run: first world frame %.3f s after the zone's OK\n", okToWorldSeconds);
  EXPECT_GT(okToWorldSeconds, 0.0);
  // The loading screen was on screen during the scene's entry: its picture (dark blue, lighter
  // towards the bottom) centred over black.
  ASSERT_EQ(loadingShot.first, 800u) << "no loading screen was shown";
  ASSERT_EQ(loadingPixels.size(), 800u * loadingShot.second);
  {
    const hx::test::DemoPixels loading(loadingPixels, 800);
    const uint32_t picture = loading.At(200, 400), outside = loading.At(50, 50);
    const int r = (picture >> 16) & 0xFF, g = (picture >> 8) & 0xFF, b = picture & 0xFF;
    EXPECT_TRUE(b > 0x30 && b > r && b > g) << "loading picture at 200,400" << std::hex << " is 0x" << picture;
    EXPECT_EQ(outside, 0xFF000000u) << "beside the picture" << std::hex << " 0x" << outside;
  }
  ExpectPasswordInNoFile("drive-");
  const std::string record = ReadText(kShots + "/drive-record.txt");
  ASSERT_GT(drive.Reached(), 0u) << "the client drew no title screen";
  if (drive.Reached() >= 4) {
    const uint64_t selectResident = drive.Resident()[3];
    std::ofstream(kShots + "/char-select.txt") << "resident at character selection "
                                                << selectResident / (1024 * 1024) << " MiB\n";
    std::printf("demo run: resident at character selection %.1f MiB\n",
                static_cast<double>(selectResident) / (1024.0 * 1024.0));
  }
  EXPECT_TRUE(drive.Done()) << "the " << drive.Missing() << " screen did not show";
  // The world frame: sky above the hill, textured ground below (neither black nor flat white).
  if (drive.Done() && drive.ShotPixels().size() >= 5 && drive.ShotWidth() == 800) {
    const hx::test::DemoPixels world(drive.ShotPixels()[4], 800);
    struct Probe {
      int x, y;
      bool sky;
    };
    for (const Probe& p : {Probe{400, 100, true}, Probe{560, 60, true}, Probe{650, 520, false}, Probe{150, 560, false}}) {
      const uint32_t c = world.At(p.x, p.y);
      const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
      if (p.sky) {
        EXPECT_TRUE(b > 0x80 && b > r) << "sky at " << p.x << "," << p.y << std::hex << " is 0x" << c;
      } else {
        EXPECT_TRUE(g > b && g < 0xF0 && g > 0x20) << "ground at " << p.x << "," << p.y << std::hex << " is 0x" << c;
      }
    }
  }
  EXPECT_NE(record.find("login LOBBY_LOGIN account=demo -> LOBBY_LOGIN_OK"), std::string::npos) << record;
  EXPECT_NE(record.find("world LOBBY_SELECT_WORLD -> LOBBY_OK"), std::string::npos) << record;
  EXPECT_NE(record.find("world MSG_REQ_CHAR_LIST -> MSG_CHAR_LIST"), std::string::npos) << record;
  EXPECT_NE(record.find("world LOBBY_ENTER_WORLD slot=1 -> LOBBY_ZONE_INFO"), std::string::npos) << record;
  EXPECT_NE(record.find("zone PKT_ZONE_HELLO account=ACC-0001"), std::string::npos) << record;
  // In the world the client asks for its own character's data.
  EXPECT_NE(record.find("zone message id=0xC008 length=16"), std::string::npos) << record;
  // Every request the client makes in the world is one the servers know.
  EXPECT_EQ(record.find("unexpected"), std::string::npos) << record;
  EXPECT_NE(record.find("world LOBBY_MOTD_LIST_NEW language="), std::string::npos) << record;
  // Holding the forward key runs the character along its facing (+z at facing 0): the zone's
  // position updates carry speed 2 and a growing z.
  float lastZ = -1.0f;
  int running = 0;
  for (size_t at = record.find("zone position "); at != std::string::npos; at = record.find("zone position ", at + 1)) {
    float x = 0, y = 0, z = 0;
    unsigned id = 0, heading = 0, speed = 0;
    if (std::sscanf(record.c_str() + at, "zone position id=%u x=%f y=%f z=%f heading=%u speed=%u", &id, &x, &y, &z,
                    &heading, &speed) != 6 || speed != 2)
      continue;
    EXPECT_GT(z, lastZ);
    lastZ = z;
    ++running;
  }
  EXPECT_GE(running, 2) << record;
  const std::string logs = Logs();
  EXPECT_NE(logs.find("CLIENT:: Loading scene ID 1 with Character 1001 (model 1)"), std::string::npos) << logs;
  EXPECT_NE(logs.find("CLIENT:: Successfully loaded scene!"), std::string::npos) << logs;
}

}  // namespace
