// The client on the generated demo data set: each required file taken away in turn stops the
// start with its message and no crash; a whole run against the local servers under SDL's
// offscreen driver with the start-up time to the first frame, the resident size and a
// read-back screenshot left in the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/Entry.h"
#include "client/data/EntityTables.h"
#include "client/game/Game.h"
#include "client/ui/UIEvent.h"
#include "engine/world/DecalManager.h"
#include "engine/world/FogManager.h"
#include "engine/world/Sky.h"
#include "engine/world/VFXManager.h"
#include "foundation/FileSystem.h"
#include "gui/GuiTypes.h"
#include "platform/window/Window.h"
#include "tests/app/ClientRunFixture.h"
#include "tools/hxdrive/Drive.h"
#include "tools/hxserver/LocalServer.h"

namespace hx::test {
namespace {

class DemoRunTest : public DemoDataSuite<DemoRunTest> {
 public:
  static std::map<std::string, std::string> ExtraSources() { return {}; }

 protected:
  void SetUp() override {
    ASSERT_TRUE(s_data->Ok());
    run = std::make_unique<ClientRun>(s_data->Path(), kShots);
    ASSERT_TRUE(run->InData());
    run->options.launchToken = "demo-run-launch-token";
    run->options.secondToken = "demo-run-second-token";
  }
  void TearDown() override { run.reset(); }
  // Drives a run from the title into the world against the local servers on free ports, the
  // screens saved as <prefix>...; `adjust` may change the servers' options first. With `afterOwnData`
  // the world is saved only that long after the zone sent the own character's data (its time of
  // day and weather), and with `until` once that answers true for the game. `scale`: the screen's
  // size against 800 x 600; `figures`, when given, takes the run's start-up figures. With `stand`
  // the player does not walk at the entry.
  std::unique_ptr<hx::drive::CDrive> DriveIntoWorld(const std::string& prefix,
                                                    const std::function<void(hx::server::ServerOptions&)>& adjust,
                                                    std::chrono::milliseconds afterOwnData = std::chrono::milliseconds(0),
                                                    double scale = 1.0, hx::drive::CStartupFigures* figures = nullptr,
                                                    bool (*until)(CHXO_Game&) = nullptr,
                                                    const std::function<void(WorldDrive&, CHXO_Game* const&)>& more = nullptr,
                                                    bool stand = false) {
    hx::drive::CHand hand;
    std::string error;
    if (!hand.Load(HX_SOURCE_DIR "/tools/hxdemo/source/menu.txt", &error, scale) ||
        !hand.LoadGame(HX_SOURCE_DIR "/tools/hxdemo/source/game.txt", &error, scale)) {
      ADD_FAILURE() << error;
      return nullptr;
    }
    WorldDrive world(*run, false);
    using Clock = std::chrono::steady_clock;
    auto ownDataAt = std::make_shared<Clock::time_point>();
    CHXO_Game* game = nullptr;
    if (afterOwnData.count() > 0 || until != nullptr)
      world.ReadyWhen("world", [this, ownDataAt, afterOwnData, until, &game] {
        if (run->Record().find("zone PC data request -> own data") == std::string::npos) return false;
        if (*ownDataAt == Clock::time_point{}) *ownDataAt = Clock::now();
        return Clock::now() - *ownDataAt >= afterOwnData && (until == nullptr || (game != nullptr && until(*game)));
      });
    if (more) more(world, game);
    hx::drive::Timing timing = world.Timing(std::chrono::seconds(2), std::chrono::milliseconds(1500));
    timing.step += afterOwnData + (until != nullptr ? std::chrono::seconds(40) : std::chrono::seconds(0));
    std::vector<hx::drive::Step> steps = world.TakeSteps();
    for (hx::drive::Step& step : steps)
      if (stand && step.screen == "world") step.act = nullptr;
    auto drive = std::make_unique<hx::drive::CDrive>(std::move(hand), std::move(steps), kShots, prefix, timing);
    hx::server::ServerOptions options = run->ServerOptions(prefix);
    if (adjust) adjust(options);
    hx::server::CLocalServer server(options);
    if (!server.Start()) {
      ADD_FAILURE() << "the local servers did not start";
      return nullptr;
    }
    run->options.headless = false;
    if (figures) *figures = hx::drive::CStartupFigures(std::chrono::steady_clock::now());  // the client's start
    if (figures)
      run->options.onLoadingScreen = [figures](CHXO_Game&) { figures->OnLoadingScreen(std::chrono::steady_clock::now()); };
    EXPECT_EQ(run->Run(ClientRun::PortsToken(server),
                       [&drive, figures, &game](CHXO_Game& g, int frame) {
                         game = &g;
                         if (figures) figures->OnFrame(g.m_bInWorld, std::chrono::steady_clock::now());
                         drive->OnFrame(g, frame);
                       }),
              0);
    return drive;
  }

  static inline const std::string kShots = HX_SHOT_DIR;
  std::unique_ptr<ClientRun> run;
};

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
  const int result = run->Run("", [](CHXO_Game& game, int) { platform::PostMessageA(game.Window(), platform::WM_CLOSE, 0, 0); });
  if (c.spoilt) std::remove(c.file);
  ASSERT_EQ(std::rename(away.c_str(), c.file), 0);
  EXPECT_EQ(run->Frames(), 0);
  EXPECT_NE(result, 1);
  EXPECT_EQ(GetGame(), nullptr);
  EXPECT_NE(run->Logs().find(c.message), std::string::npos) << run->Logs();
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
  const int result = run->Run("", [](CHXO_Game& game, int frame) {
    if (frame == 3) platform::PostMessageA(game.Window(), platform::WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(result, 0);
  EXPECT_GE(run->Frames(), 3);
  const std::string logs = run->Logs();
  EXPECT_NE(logs.find(":: Started up successfully!"), std::string::npos) << logs;
  EXPECT_EQ(logs.find("ERROR: Cannot find user shader"), std::string::npos) << logs;
  EXPECT_EQ(logs.find("Cannot load"), std::string::npos) << logs;
  EXPECT_TRUE(run->Boxes().empty());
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
  EXPECT_EQ(std::u16string(buffer, length), u"R runs on by itself; V switches walking and running.");
  EXPECT_EQ(tables.HighestTipId(), 11u);
  // The shield is an item (key 0) with its picture, and no power (key 2) of the same id.
  length = 256;
  ASSERT_EQ(tables.GetItemName(2, 0, buffer, &length), 1);
  EXPECT_EQ(std::u16string(buffer, length), u"Wooden shield");
  length = 256;
  ASSERT_EQ(tables.GetItemDescription(2, 0, buffer, &length), 1);
  EXPECT_EQ(std::u16string(buffer, length), u"Light and sturdy.");
  uint32_t picture = 0, frame = 0;
  ASSERT_EQ(tables.GetItemParams(2, 0, &picture, &frame), 1);
  EXPECT_EQ(picture, 9u);
  length = 256;
  EXPECT_EQ(tables.GetItemName(2, 2, buffer, &length), 0);
}

// The program under SDL's offscreen driver with the local servers on loopback; the frame it
// shows is saved to <build>/demo-shots with the start-up figures.
TEST_F(DemoRunTest, UnderTheOffscreenDriverWithTheLocalServersItStartsAndItsFirstFrameIsSavedAndMeasured) {
  if (!OffscreenDriver()) GTEST_SKIP() << "needs SDL_VIDEODRIVER=offscreen";
  {
    hx::server::CLocalServer server(run->ServerOptions("start-"));
    ASSERT_TRUE(server.Start()) << "the local servers did not start";

    run->options.headless = false;
    const auto launched = std::chrono::steady_clock::now();
    double firstFrameSeconds = 0;
    uint64_t resident = 0;
    std::pair<uint32_t, uint32_t> shot;
    const int result = run->Run(ClientRun::PortsToken(server), [&](CHXO_Game& game, int frame) {
      if (frame == 1) {
        firstFrameSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - launched).count();
        resident = hx::drive::ResidentBytes();
      }
      if (frame == 3) shot = run->SaveScreenshot(game, "01-first-screen.png");
      if (frame == 4) platform::PostMessageA(game.Window(), platform::WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(shot.first, 800u);
    EXPECT_EQ(shot.second, 600u);
    const std::string logs = run->Logs();
    EXPECT_NE(logs.find(":: Started up successfully!"), std::string::npos) << logs;
    std::ofstream(kShots + "/startup.txt") << "first frame after " << firstFrameSeconds << " s; resident "
                                          << resident / (1024 * 1024) << " MiB\n";
    std::printf("demo run: first frame after %.3f s, resident %.1f MiB\n", firstFrameSeconds,
                static_cast<double>(resident) / (1024.0 * 1024.0));
    EXPECT_GT(firstFrameSeconds, 0.0);
  }
  run->ExpectPasswordInNoFile();
}

// The front end driven from the title screen into the world with a listed character, against
// the local servers; each screen reached is saved, the world with its head-up display last.
TEST_F(DemoRunTest, UnderTheOffscreenDriverThePlayerLogsInPicksAWorldAndEntersTheWorldWithACharacter) {
  if (!OffscreenDriver()) GTEST_SKIP() << "needs SDL_VIDEODRIVER=offscreen";
  hx::drive::CHand hand;
  std::string error;
  ASSERT_TRUE(hand.Load(HX_SOURCE_DIR "/tools/hxdemo/source/menu.txt", &error)) << error;
  ASSERT_TRUE(hand.LoadGame(HX_SOURCE_DIR "/tools/hxdemo/source/game.txt", &error)) << error;
  // The drive ends once the zone has the world's first request (up to 30 s after the world
  // showed: slow under the sanitizers on two cores). The character list is acted on once the
  // client has had a while to show it (its "Please wait" box closes).
  WorldDrive world(*run, false);
  hx::drive::CDrive drive(std::move(hand), world.TakeSteps(), kShots, "drive-",
                          world.Timing(std::chrono::seconds(30), std::chrono::milliseconds(1500),
                                       [this] { return run->Record().find("speed=2") != std::string::npos; }));
  // From the zone's answer to the client's hello to the end of the first world frame (drawn on
  // the second pass of the main loop in the world, after the pass that loaded the scene).
  using Clock = std::chrono::steady_clock;
  std::atomic<int64_t> zoneOkAt{0};
  Clock::time_point worldFrameAt{};
  int worldPasses = 0;
  std::pair<uint32_t, uint32_t> loadingShot;
  std::vector<uint32_t> loadingPixels;
  // The screen at the first pass in the world, before the world's first frame.
  std::vector<uint32_t> entryPixels;
  // The first frame drawn in the world, and what it was drawn from.
  DrawnState<CameraSight> firstView;
  CameraSight firstWorldView;
  std::pair<uint32_t, uint32_t> firstWorldShot;
  std::vector<uint32_t> firstWorldPixels;
  {
    hx::server::ServerOptions serverOptions = run->ServerOptions("drive-");
    serverOptions.onRecord = [&zoneOkAt](const std::string& line) {
      if (line.find("-> PKT_ZONE_PORT") != std::string::npos && zoneOkAt.load() == 0)
        zoneOkAt = Clock::now().time_since_epoch().count();
    };
    hx::server::CLocalServer server(serverOptions);
    ASSERT_TRUE(server.Start()) << "the local servers did not start";
    run->options.headless = false;
    run->options.onLoadingScreen = [this, &loadingShot, &loadingPixels](CHXO_Game& game) {
      if (loadingPixels.empty()) loadingShot = run->SaveScreenshot(game, "drive-loading.png", &loadingPixels);
    };
    EXPECT_EQ(run->Run(ClientRun::PortsToken(server), [&](CHXO_Game& game, int frame) {
                if (game.m_bInWorld && ++worldPasses == 2) worldFrameAt = Clock::now();
                if (game.m_bInWorld && entryPixels.empty())
                  run->SaveScreenshot(game, "drive-world-entry.png", &entryPixels);
                if (game.m_bInWorld && firstWorldPixels.empty()) {
                  firstView.Pass(game, CameraSightOf(game));
                  if (firstView.Drawn()) {
                    firstWorldShot = run->SaveScreenshot(game, "drive-first-world.png", &firstWorldPixels);
                    firstWorldView = *firstView.Drawn();
                  }
                }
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
  // Nothing is shown between the loading screen and the first world frame: once the client is in
  // the world, until that frame, the screen keeps the loading screen's last frame (its picture,
  // black beside it), not the interface over an undrawn world.
  ASSERT_EQ(entryPixels.size(), loadingPixels.size()) << "the screen was not read back at the world's entry";
  {
    const hx::test::DemoPixels loading(loadingPixels, 800), entry(entryPixels, 800);
    for (const auto& [x, y] : {std::pair{200, 400}, std::pair{620, 380}, std::pair{400, 200}, std::pair{50, 50},
                               std::pair{480, 100}, std::pair{150, 560}})
      EXPECT_EQ(entry.At(x, y), loading.At(x, y))
          << "screen at the world's entry, at " << x << "," << y << std::hex << ": 0x" << entry.At(x, y);
  }
  // The first world frame shows the scene (sky above the hill, ground below, as the world's shot
  // below) with the camera already behind the character, looking the way it faces.
  ASSERT_EQ(firstWorldShot.first, 800u) << "no world frame was read back";
  {
    const hx::test::DemoPixels first(firstWorldPixels, 800);
    for (const auto& [x, y, sky] : {std::tuple{480, 100, true}, std::tuple{560, 60, true}, std::tuple{620, 380, false}}) {
      const uint32_t c = first.At(x, y);
      const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
      if (sky)
        EXPECT_TRUE(b > 0x80 && b > r) << "first world frame: sky at " << x << "," << y << std::hex << " is 0x" << c;
      else
        EXPECT_TRUE(g > b && g < 0xF0 && g > 0x20) << "first world frame: ground at " << x << "," << y << std::hex << " is 0x" << c;
    }
    EXPECT_GT(firstWorldView.cameraBehind, 50.0f);
    EXPECT_LT(firstWorldView.degreesOff, 5.0f);
  }
  run->ExpectPasswordInNoFile();
  const std::string record = run->Record();
  ASSERT_GT(drive.Reached(), 0u) << "the client drew no title screen";
  if (drive.Reached() >= 4) {
    const uint64_t selectResident = drive.Resident()[3];
    std::ofstream(kShots + "/char-select.txt") << "resident at character selection "
                                                << selectResident / (1024 * 1024) << " MiB\n";
    std::printf("demo run: resident at character selection %.1f MiB\n",
                static_cast<double>(selectResident) / (1024.0 * 1024.0));
  }
  EXPECT_TRUE(drive.Done()) << drive.StopLine();
  // The world frame: sky above the hill, textured ground below (neither black nor flat white).
  if (drive.Done() && drive.ShotPixels().size() >= 5 && drive.ShotWidth() == 800) {
    const hx::test::DemoPixels world(drive.ShotPixels()[4], 800);
    struct Probe {
      int x, y;
      bool sky;
    };
    for (const Probe& p : {Probe{480, 100, true}, Probe{560, 60, true}, Probe{620, 380, false}, Probe{150, 560, false}}) {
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
  // position updates carry speed 2 and a z that never falls back and grows over the run (the
  // controller blends in from standing, so a slow machine reports the start more than once).
  float lastZ = -1.0f, firstZ = -1.0f;
  int running = 0, advanced = 0;
  for (size_t at = record.find("zone position "); at != std::string::npos; at = record.find("zone position ", at + 1)) {
    float x = 0, y = 0, z = 0;
    unsigned id = 0, heading = 0, speed = 0;
    if (std::sscanf(record.c_str() + at, "zone position id=%u x=%f y=%f z=%f heading=%u speed=%u", &id, &x, &y, &z,
                    &heading, &speed) != 6 || speed != 2)
      continue;
    EXPECT_GE(z, lastZ);
    if (running > 0 && z > lastZ) ++advanced;
    if (running == 0) firstZ = z;
    lastZ = z;
    ++running;
  }
  EXPECT_GE(running, 2) << record;
  EXPECT_GE(advanced, 1) << record;
  EXPECT_GT(lastZ, firstZ + 20.0f) << record;
  const std::string logs = run->Logs();
  EXPECT_NE(logs.find("CLIENT:: Loading scene ID 1 with Character 1001 (model 1)"), std::string::npos) << logs;
  EXPECT_NE(logs.find("CLIENT:: Successfully loaded scene!"), std::string::npos) << logs;
}

TEST(DemoRunLogLines, FaultLinesAreTheErrorWarningAndFailureLines) {
  EXPECT_EQ(FaultLines("Loading scene file...\nWARNING:: Failed to load PC Itemlist ()!\nok\n"
                       "ERROR::Error cannot find terrain shadow file\nSound: unable to open x.wav\nplain\n"
                       "->\tERROR: Failed to load fx.vfx\n==12==ERROR: AddressSanitizer: heap-use-after-free\n"
                       "x.cpp:3: runtime error: shift exponent\nUI Project Error: File \"a.prj\" is not expected version 1!"),
            "WARNING:: Failed to load PC Itemlist ()!\nERROR::Error cannot find terrain shadow file\n"
            "Sound: unable to open x.wav\n->\tERROR: Failed to load fx.vfx\n==12==ERROR: AddressSanitizer: heap-use-after-free\n"
            "x.cpp:3: runtime error: shift exponent\nUI Project Error: File \"a.prj\" is not expected version 1!\n");
  EXPECT_EQ(FaultLines("PC type list loaded!\nFinish placing object! (0.1)\n"), "");
}

// Start-up, the front end and the world's first seconds write no error or warning into the
// engine's log: every file the demo data names is there and loads.
TEST_F(DemoRunTest, FromTheStartIntoTheWorldTheEngineLogHoldsNoErrorOrWarningLine) {
  if (!OffscreenDriver()) GTEST_SKIP() << "needs SDL_VIDEODRIVER=offscreen";
  const std::unique_ptr<hx::drive::CDrive> drive = DriveIntoWorld("log-", nullptr);
  ASSERT_NE(drive, nullptr);
  ASSERT_TRUE(drive->Done()) << drive->StopLine();
  const std::string log = ReadWholeFile("BRGEngineLog.txt") + ReadWholeFile("BRGLog.txt");
  ASSERT_NE(log.find("CLIENT:: Successfully loaded scene!"), std::string::npos) << log;
  EXPECT_EQ(FaultLines(log), "") << log;
}

// Entering at midnight (the zone's time of day) the sky is the night's dark blue where at noon
// it is the day's light blue, and the ground lies in the night's dim light.
TEST_F(DemoRunTest, EnteringAtMidnightShowsTheDarkNightSky) {
  if (!OffscreenDriver()) GTEST_SKIP() << "needs SDL_VIDEODRIVER=offscreen";
  // Shot once the engine's clock has taken the zone's hour (a loaded machine reads the own data late).
  const auto atNight = [](CHXO_Game& game) {
    const float t = game.Engine().WorldTimeOfDay();
    return t < 2.0f * 3600.0f || t > 22.0f * 3600.0f;
  };
  const std::unique_ptr<hx::drive::CDrive> drive = DriveIntoWorld(
      "night-", [](hx::server::ServerOptions& o) { o.startHours = 0.0f; }, std::chrono::milliseconds(1), 1.0, nullptr,
      atNight);
  ASSERT_NE(drive, nullptr);
  ASSERT_TRUE(drive->Done()) << drive->StopLine();
  ASSERT_GE(drive->ShotPixels().size(), 5u);
  ASSERT_EQ(drive->ShotWidth(), 800u);
  const hx::test::DemoPixels night(drive->ShotPixels()[4], 800);
  for (const auto& [x, y] : {std::pair{480, 100}, std::pair{560, 60}, std::pair{250, 40}}) {
    const uint32_t c = night.At(x, y);
    const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    EXPECT_TRUE(b >= r && b >= g && b < 0x60) << "night sky at " << x << "," << y << std::hex << " is 0x" << c;
  }
  const uint32_t ground = night.At(620, 380);
  EXPECT_LT((ground >> 8) & 0xFF, 0x70u) << "night ground" << std::hex << " is 0x" << ground;
}

// At 1024 x 768 (set in the data folder's settings, as the options page does) the client shows
// the 1024 projects: the drive finds every screen from the title into the world at the scaled
// places, the screens are 1024 x 768, and the run's start-up figures are all reached.
TEST_F(DemoRunTest, At1024x768TheDriveFindsEveryScreenIntoTheWorldAndTakesTheStartUpFigures) {
  if (!OffscreenDriver()) GTEST_SKIP() << "needs SDL_VIDEODRIVER=offscreen";
  const std::string settings = ReadWholeFile("setting.ini");
  ASSERT_FALSE(settings.empty());
  struct Restore {
    const std::string& text;
    ~Restore() { std::ofstream("setting.ini", std::ios::binary) << text; }
  } restore{settings};
  ASSERT_TRUE(platform::WritePrivateProfileStringA("Init", "width", "1024", "setting.ini"));
  ASSERT_TRUE(platform::WritePrivateProfileStringA("Init", "height", "768", "setting.ini"));
  hx::drive::CStartupFigures figures(std::chrono::steady_clock::now());
  const std::unique_ptr<hx::drive::CDrive> drive = DriveIntoWorld("wide-", nullptr, std::chrono::milliseconds(0), hx::drive::kScale1024, &figures);
  ASSERT_NE(drive, nullptr);
  ASSERT_TRUE(drive->Done()) << drive->StopLine() << " at 1024 x 768";
  EXPECT_EQ(drive->ShotWidth(), 1024u);
  EXPECT_EQ(drive->ShotHeight(), 768u);
  const std::string text = figures.Text(*drive);
  std::ofstream(kShots + "/wide-startup.txt") << text;
  std::printf("demo run at 1024 x 768:\n%s", text.c_str());
  EXPECT_NE(text.find("screen 1024 x 768\n"), std::string::npos) << text;
  for (const char* figure : {"launch to title ", "launch to log-in ", "zone answer to first world frame ", "resident "}) {
    const size_t at = text.find(figure);
    ASSERT_NE(at, std::string::npos) << figure << "\n" << text;
    double value = 0;
    EXPECT_EQ(std::sscanf(text.c_str() + at + std::strlen(figure), "%lf", &value), 1) << figure << "\n" << text;
    EXPECT_GT(value, 0.0) << figure << "\n" << text;
  }
}

// A set with extra source lines is generated once for the build's set and kept: a second set with
// the same lines is a copy of the kept one; a set kept for an earlier build's set goes. Without the
// build's set there is none, and the error names its target.
TEST(DemoDataSetCopy, ASetWithExtraLinesIsGeneratedOnceAndCopiedAfterwards) {
  namespace fs = std::filesystem;
  TempDir build;
  const std::string built = build.File("demo"), sets = built + "-sets";
  fs::create_directories(built);
  std::ofstream(built + "/string.bin") << "the build's set";
  fs::create_directories(sets + "/0000000000000001-0000000000000002");  // an earlier build's set's
  const std::map<std::string, std::string> extra = {{"strings.txt", "4242 A line of the test's own\n"}};
  const DemoDataSet first(built, HX_SOURCE_DIR "/tools/hxdemo/source", HX_SOURCE_DIR "/data/Shaders", extra);
  ASSERT_TRUE(first.Ok()) << first.Error();
  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(sets))
    if (entry.is_directory()) kept.push_back(entry.path());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_NE(kept[0].filename().string().rfind("0000000000000001-", 0), 0u);
  const fs::file_time_type madeAt = fs::last_write_time(kept[0] / "string.bin");
  const DemoDataSet second(built, HX_SOURCE_DIR "/tools/hxdemo/source", HX_SOURCE_DIR "/data/Shaders", extra);
  ASSERT_TRUE(second.Ok()) << second.Error();
  EXPECT_EQ(fs::last_write_time(kept[0] / "string.bin"), madeAt);
  EXPECT_NE(second.Path(), first.Path());
  EXPECT_EQ(ReadWholeFile(second.Path() + "/string.bin"), ReadWholeFile(first.Path() + "/string.bin"));
  {
    ClientRun run(second.Path(), HX_SHOT_DIR);
    ASSERT_TRUE(run.InData());
    CBRG_FileSystem files;
    CHXO_EntityTableManager tables;
    tables.SetFileSystem(&files);
    tables.LoadTable("string.bin", 0);
    char16_t buffer[64];
    uint32_t length = 64;
    ASSERT_EQ(tables.GetString(4242, buffer, &length), 1);
    EXPECT_EQ(std::u16string(buffer, length), u"A line of the test's own");
  }
  const DemoDataSet none(build.File("nothing"), HX_SOURCE_DIR "/tools/hxdemo/source", HX_SOURCE_DIR "/data/Shaders");
  EXPECT_FALSE(none.Ok());
  EXPECT_NE(none.Error().find("target demo_data"), std::string::npos) << none.Error();
}

// A run that stops short of its last screen leaves a line naming the screen and what it lacked,
// and the screen as it was then: at the drive's time-out (a frame colour the title never shows),
// and when the run ends without the drive closing it (a readiness that never answers yes, the
// window closed by the test).
struct DriveStop {
  const char* name;
  bool clientEnds;
  const char* line;
  const char* shot;
};
void PrintTo(const DriveStop& c, std::ostream* os) { *os << c.name; }

class DemoDriveStopTest : public DemoRunTest, public ::testing::WithParamInterface<DriveStop> {};

TEST_P(DemoDriveStopTest, TheStopLineNamesTheScreenAndWhyAndTheScreenThenIsSaved) {
  if (!OffscreenDriver()) GTEST_SKIP() << "needs SDL_VIDEODRIVER=offscreen";
  const DriveStop& c = GetParam();
  hx::drive::CHand hand;
  std::string error;
  ASSERT_TRUE(hand.Load(HX_SOURCE_DIR "/tools/hxdemo/source/menu.txt", &error)) << error;
  const std::string prefix = "stop-", shot = kShots + "/" + prefix + c.shot;
  std::filesystem::remove(shot);
  hx::drive::Timing timing;
  timing.first = std::chrono::seconds(60);
  timing.step = std::chrono::seconds(c.clientEnds ? 60 : 2);
  timing.settle = std::chrono::milliseconds(100);
  timing.ready = [&c](const std::string& screen) { return screen != "never" || !c.clientEnds; };
  timing.waitsOn = [](const std::string&) { return std::string("what never comes"); };
  hx::drive::CDrive drive(std::move(hand),
                          {{"title", 5, kDemoButtonFrame, nullptr}, {"never", 5, 0xFF010203u, nullptr}}, kShots, prefix,
                          timing);
  run->options.headless = false;
  int waited = 0;
  EXPECT_EQ(run->Run("",
                     [&](CHXO_Game& game, int frame) {
                       drive.OnFrame(game, frame);
                       // The test ends the run a while after the title was reached.
                       if (c.clientEnds && drive.Reached() == 1 && ++waited == 30)
                         platform::PostMessageA(game.Window(), platform::WM_CLOSE, 0, 0);
                     }),
            0);
  ASSERT_EQ(drive.Reached(), 1u);
  EXPECT_EQ(drive.Closed(), !c.clientEnds);
  EXPECT_EQ(drive.StopLine(), std::string(c.line) + shot);
  const std::string png = ReadWholeFile(shot);
  EXPECT_EQ(png.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0) << shot;
}

INSTANTIATE_TEST_SUITE_P(
    Stops, DemoDriveStopTest,
    ::testing::Values(DriveStop{"timeout", false,
                                "screen \"never\" did not show within 2 s: the frame 0xFF010203 of widget 5 is not on "
                                "the screen; the screen then: ",
                                "timeout-never.png"},
                      DriveStop{"ended", true,
                                "the run ended before screen \"never\" showed, the drive closing nothing: its readiness "
                                "answers no (it waits on what never comes); the screen last read back: ",
                                "ended-never.png"}),
    [](const ::testing::TestParamInfo<DriveStop>& info) { return std::string(info.param.name); });

// On a client that draws a frame in 400 ms, a screen with a settle of 300 ms is acted on at the
// second pass after it showed: the drive looks by the clock, not at every third frame.
TEST_F(DemoRunTest, OnASlowClientTheDriveActsOnASettledScreenAtTheSecondPassAfterItShowed) {
  if (!OffscreenDriver()) GTEST_SKIP() << "needs SDL_VIDEODRIVER=offscreen";
  hx::drive::CHand hand;
  std::string error;
  ASSERT_TRUE(hand.Load(HX_SOURCE_DIR "/tools/hxdemo/source/menu.txt", &error)) << error;
  hx::drive::Timing timing;
  timing.first = std::chrono::seconds(60);
  timing.step = std::chrono::seconds(20);
  timing.settle = std::chrono::milliseconds(300);
  timing.linger = std::chrono::milliseconds(0);
  hx::drive::CDrive drive(std::move(hand),
                          {{"title", 5, kDemoButtonFrame, nullptr}, {"title-settled", 5, kDemoButtonFrame, nullptr}},
                          kShots, "slow-", timing);
  int passes = 0;  // the passes after the first screen was reached, until the second was
  run->options.headless = false;
  EXPECT_EQ(run->Run("",
                     [&](CHXO_Game& game, int frame) {
                       if (drive.Reached() == 1) {
                         ++passes;
                         std::this_thread::sleep_for(std::chrono::milliseconds(400));
                       }
                       drive.OnFrame(game, frame);
                     }),
            0);
  ASSERT_TRUE(drive.Done()) << drive.StopLine();
  EXPECT_EQ(passes, 2);
}

// Before a drive reached anything every figure reads "-".
TEST(DemoStartupFigures, FiguresNotReachedReadAsDashes) {
  hx::drive::CDrive drive(hx::drive::CHand{}, {}, "", "");
  hx::drive::CStartupFigures figures(std::chrono::steady_clock::now());
  figures.OnFrame(true, std::chrono::steady_clock::now());  // in the world without the zone's answer
  EXPECT_EQ(figures.Text(drive),
            "screen 0 x 0\nlaunch to title -\nlaunch to log-in -\nzone answer to first world frame -\nresident -\n");
}

// A probe of a world shot: the pixel at (x, y), or most pixels of the square of `size` from there,
// and what their colour must show.
struct ShotProbe {
  int x, y;
  const char* what;
  bool (*holds)(int r, int g, int b);
  int size = 1;
  int least = 0;  // when set: at least this many pixels of the square (a moving part's sweep)
  int rows = 0;   // when set: a band `size` wide and this many rows high instead of the square
};

// A place of the demo world with the time and weather the zone enters the character with, and the
// probes of its first world frame (800 x 600, the head-up display over it).
struct WorldShot {
  const char* name;
  uint32_t scene;
  float place[4];  // x, y, z, facing
  float hours;
  uint8_t weather;
  int waitMs;  // after the own character's data
  std::vector<ShotProbe> probes;
  bool (*until)(CHXO_Game&) = nullptr;  // and once this holds
};
void PrintTo(const WorldShot& s, std::ostream* os) { *os << s.name; }

class DemoWorldShotTest : public DemoRunTest, public ::testing::WithParamInterface<WorldShot> {};

TEST_P(DemoWorldShotTest, EnteredThereTheWorldFrameShowsWhatEachProbeExpects) {
  if (!OffscreenDriver()) GTEST_SKIP() << "needs SDL_VIDEODRIVER=offscreen";
  const WorldShot& s = GetParam();
  const std::unique_ptr<hx::drive::CDrive> drive =
      DriveIntoWorld(std::string("shot-") + s.name + "-", [&s](hx::server::ServerOptions& o) {
        o.startScene = s.scene;
        for (int i = 0; i < 4; ++i) o.startPlace[i] = s.place[i];
        o.startHours = s.hours;
        o.startWeather = s.weather;
      }, std::chrono::milliseconds(s.waitMs), 1.0, nullptr, s.until);
  ASSERT_NE(drive, nullptr);
  ASSERT_TRUE(drive->Done()) << drive->StopLine();
  ASSERT_GE(drive->ShotPixels().size(), 5u);
  ASSERT_EQ(drive->ShotWidth(), 800u);
  const hx::test::DemoPixels shot(drive->ShotPixels()[4], 800);
  for (const ShotProbe& p : s.probes) {
    const int rows = p.rows > 0 ? p.rows : p.size;
    int holding = 0;
    for (int y = p.y; y < p.y + rows; ++y)
      for (int x = p.x; x < p.x + p.size; ++x) {
        const uint32_t c = shot.At(x, y);
        holding += p.holds((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF) ? 1 : 0;
      }
    const bool holds = p.least > 0 ? holding >= p.least : 2 * holding > p.size * rows;
    EXPECT_TRUE(holds) << s.name << ": " << p.what << " at " << p.x << "," << p.y << ": " << holding << " of "
                       << p.size * rows << " pixels" << std::hex << "; 0x" << shot.At(p.x, p.y);
  }
  const std::string logs = run->Logs();
  EXPECT_NE(logs.find("CLIENT:: Loading scene ID " + std::to_string(s.scene)), std::string::npos) << logs;
}

constexpr float kHalfTurn = 3.14159265f;

// What the probes look for.
bool Sky(int r, int, int b) { return b > 0xC0 && b > r + 0x30; }
bool NightSky(int r, int g, int b) { return b >= r && b >= g && b < 0x60; }
bool Roof(int r, int g, int b) { return r > g + 0x30 && r > b + 0x30; }
bool Foliage(int r, int g, int b) { return g > r + 0x18 && g > b + 0x18 && g < 0xA0; }
bool Rock(int r, int g, int b) { return std::abs(r - g) < 0x18 && std::abs(g - b) < 0x20 && r > 0x50 && r < 0xC0; }
bool Water(int r, int g, int b) { return b > r + 0x40 && b > g + 0x10 && b > 0x50 && b < 0xB0; }
// Green foliage added to the water's blue: far brighter than either.
bool Mirrored(int r, int g, int) { return g > r + 0x40 && g > 0x90; }
bool Earth(int r, int g, int b) { return r > g && g > b && r > b + 0x28 && r < 0xC0; }
bool Plaster(int r, int g, int b) { return r >= g && g >= b && r - b < 0x30 && r > 0x50; }
bool Wood(int r, int g, int b) { return r > g && g > b && r > b + 0x28; }
bool DimWall(int r, int, int) { return r < 0x70; }
bool Sail(int r, int g, int b) { return r > 0xB8 && g > 0xB0 && b > 0xA0 && r >= b && r - b < 0x30; }
bool RainSky(int r, int, int b) { return b > r && b > 0x60 && b < 0xB8; }
bool Scorch(int r, int g, int b) { return r < 0x60 && g < 0x50 && r > b + 0x10; }
bool Flame(int r, int g, int b) { return r > 0xC0 && r > g + 0x30 && g > b + 0x10; }
bool NotBlack(int r, int g, int b) { return std::max({r, g, b}) >= 0x40; }

// The rain has set in: the sky has darkened to the rain's depth, the fog the far sky fades into
// has come to the rain's colour and distance (it follows them by a frame's step, so a slow client
// takes many seconds), no lightning lights the sky and drops are falling.
bool RainFalling(CHXO_Game& game) {
  const CBRG_Weather& w = game.Engine().Weather();
  const CBRG_FogManager* fog = game.Engine().WorldFog();
  const CBRG_Sky* sky = game.Engine().WorldSky();
  if (!w.IsRaining() || w.ActiveCount() == 0 || fog == nullptr || sky == nullptr) return false;
  for (int slot = 0; slot < CBRG_Sky::kFlashSlots; ++slot)
    if (sky->Flash(slot).state != 0) return false;
  if (w.Brightness() > 1.0f - static_cast<float>(w.Intensity()) * 0.00125f + 0.01f) return false;
  // Within two in each channel: a step rounds down, so a colour below a target that rose a
  // little stays a little below it.
  const FogEntry &now = fog->Current(), &target = fog->Target();
  for (int shift = 0; shift <= 16; shift += 8)
    if (std::abs(static_cast<int>(now.m_Colour >> shift & 0xFF) - static_cast<int>(target.m_Colour >> shift & 0xFF)) > 2)
      return false;
  return std::abs(now.m_Distance - target.m_Distance) <= 0.01f * target.m_Distance;
}

// In heavy rain the map window opens over the world: the rain falls behind the interface, so
// the zone map's grass stays unstreaked (the rain's white or grey would lighten it or wash out
// its green). The middle, where the own and the nearby characters' markers and the gates sit,
// the map's rim and whatever the map picture shows other than grass round a pixel's texel (the
// village, the lake, the hill's rock) are left out. The view shows the whole map turned a
// quarter: x on the screen follows the picture's rows, y its columns from the last.
TEST_F(DemoRunTest, RainFallsBehindTheOpenMapWindowAndLeavesItsMapUnstreaked) {
  if (!OffscreenDriver()) GTEST_SKIP() << "needs SDL_VIDEODRIVER=offscreen";
  hx::drive::CHand hand;
  std::string error;
  ASSERT_TRUE(hand.LoadGame(HX_SOURCE_DIR "/tools/hxdemo/source/game.txt", &error)) << error;
  const hx::test::DemoBox view = hand.GameBox(892);
  bool rainingAtShot = false;
  const std::unique_ptr<hx::drive::CDrive> drive = DriveIntoWorld(
      "rain-map-", [](hx::server::ServerOptions& o) { o.startWeather = 19; }, std::chrono::milliseconds(1), 1.0,
      nullptr, RainFalling, [&rainingAtShot](WorldDrive& world, CHXO_Game* const& game) {
        world.Add("rain-falling", [&game] { return game != nullptr && RainFalling(*game); },
                  [](const hx::drive::CHand& h, platform::HWND w) { h.Press(w, hx::drive::kMapKey); });
        world.Add("rain-map", [&game, &rainingAtShot] {
          rainingAtShot = game != nullptr && game->IsWindowOpen(kWinMap) != 0 && RainFalling(*game);
          return rainingAtShot;
        }, nullptr);
      });
  ASSERT_NE(drive, nullptr);
  ASSERT_TRUE(drive->Done()) << drive->StopLine();
  ASSERT_TRUE(rainingAtShot);
  ASSERT_EQ(drive->ShotWidth(), 800u);
  const hx::test::DemoPixels map(drive->ShotPixels().back(), 800);
  const auto green = [](uint32_t c) {
    const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    return g <= 0x80 && g - r >= 0x20 && g - b >= 0x20;
  };
  const std::string maps = ReadWholeFile(s_data->Path() + "/HXOMapData.dat");
  const size_t name = maps.find("MapName=", maps.find("[Scene1]"));
  const std::string picture = ReadWholeFile(s_data->Path() + "/" + maps.substr(name + 8, maps.find_first_of("\r\n", name) - name - 8));
  ASSERT_GT(picture.size(), 128u);
  int32_t w = 0, h = 0;
  std::memcpy(&h, picture.data() + 12, 4);
  std::memcpy(&w, picture.data() + 16, 4);
  ASSERT_EQ(picture.size(), 128u + 4u * static_cast<size_t>(w) * static_cast<size_t>(h));
  const auto texel = [&](int32_t u, int32_t v) {
    uint32_t c = 0;
    std::memcpy(&c, picture.data() + 128 + 4 * (static_cast<size_t>(std::clamp(v, 0, h - 1)) * static_cast<size_t>(w) +
                                                 static_cast<size_t>(std::clamp(u, 0, w - 1))), 4);
    return c;
  };
  const auto grassAround = [&](int x, int y) {
    const auto u = static_cast<int32_t>((1.0f - static_cast<float>(y - view.y0) / static_cast<float>(view.y1 - view.y0)) * static_cast<float>(w));
    const auto v = static_cast<int32_t>(static_cast<float>(x - view.x0) / static_cast<float>(view.x1 - view.x0) * static_cast<float>(h));
    for (int32_t dv = -1; dv <= 1; ++dv)
      for (int32_t du = -1; du <= 1; ++du)
        if (!green(texel(u + du, v + dv))) return false;
    return true;
  };
  int streaked = 0, looked = 0, firstX = 0, firstY = 0;
  const int midX = (view.x0 + view.x1) / 2, midY = (view.y0 + view.y1) / 2;
  for (int y = view.y0 + 10; y < view.y1 - 10; ++y)
    for (int x = view.x0 + 10; x < view.x1 - 10; ++x) {
      if ((std::abs(x - midX) < 70 && std::abs(y - midY) < 70) || !grassAround(x, y)) continue;
      ++looked;
      if (green(map.At(x, y))) continue;
      if (streaked++ == 0) {
        firstX = x;
        firstY = y;
      }
    }
  EXPECT_GT(looked, 60000);  // the grass: about 70,000 of the 107,000 pixels outside the middle
  EXPECT_EQ(streaked, 0) << "the first at " << firstX << "," << firstY << std::hex << ": 0x" << map.At(firstX, firstY);
}

// In the taproom by its east wall, the character looks along it with its back to the wall at a
// slant: the camera, kept off the wall only along its own line, comes within the near plane's
// distance of it, and the wall on the camera's right is cut away; nothing lies behind it. The lag
// window over that side, closed there, leaves no trace: where it stood, the next frames show only
// the colour the frame clears to, as below it.
TEST_F(DemoRunTest, AgainstTheTaproomWallAClosedWindowLeavesNoTraceOnTheNextFrames) {
  if (!OffscreenDriver()) GTEST_SKIP() << "needs SDL_VIDEODRIVER=offscreen";
  auto frames = std::make_shared<int>(0);
  const std::unique_ptr<hx::drive::CDrive> drive = DriveIntoWorld(
      "wall-lag-", [](hx::server::ServerOptions& o) {
        o.startScene = 2;
        const float place[4] = {382.0f, 0.0f, 300.0f, 0.09f};
        std::copy(std::begin(place), std::end(place), o.startPlace);
      }, std::chrono::milliseconds(1500), 1.0, nullptr, nullptr, [frames](WorldDrive& world, CHXO_Game* const& game) {
        world.Add("lag-shown", [&game] { return game != nullptr; },
                  [](const hx::drive::CHand& h, platform::HWND w) { h.ClickAt(w, 779, 248); });  // its close box
        world.Add("lag-closed", [frames] { return ++*frames > 20; }, nullptr);
      }, true);
  ASSERT_NE(drive, nullptr);
  ASSERT_TRUE(drive->Done()) << drive->StopLine();
  ASSERT_EQ(drive->ShotWidth(), 800u);
  const std::vector<std::vector<uint32_t>>& shots = drive->ShotPixels();
  ASSERT_GE(shots.size(), 2u);
  // Pixels where the window stood unlike the colour the frame clears to, seen below it.
  const auto unlikeTheClear = [](const std::vector<uint32_t>& shot) {
    const hx::test::DemoPixels pixels(shot, 800);
    const uint32_t clear = pixels.At(730, 400) & 0xFFFFFFu;
    int count = 0;
    for (int y = 240; y < 259; ++y)
      for (int x = 676; x < 789; ++x) count += (pixels.At(x, y) & 0xFFFFFFu) != clear ? 1 : 0;
    return count;
  };
  EXPECT_GT(unlikeTheClear(shots[shots.size() - 2]), 1000);  // the window shows
  EXPECT_EQ(unlikeTheClear(shots.back()), 0);
}

// Heavy snow from the zone's entry, watched from a place of the demo world for a number of frames.
struct SnowPlace {
  const char* name;
  uint32_t scene;
  float place[4];  // x, y, z, facing
  bool indoors;    // the taproom: the zone keeps the weather out, and no flake falls
};
void PrintTo(const SnowPlace& s, std::ostream* os) { *os << s.name; }

class DemoSnowTest : public DemoRunTest, public ::testing::WithParamInterface<SnowPlace> {};

bool Snowing(CHXO_Game& game) { return game.Engine().Weather().IsSnowing(); }
bool Anyway(CHXO_Game&) { return true; }

// The zone's weather is heavy snow (code 35). On the square the flakes fall round the camera; the
// taproom is an indoor zone: its own data carries clear weather, so no snow starts and no flake
// falls, none inside the room (its floor, walls and ceiling: x -400 to 400, z 0 to 800, y 0 to
// 320), where the rain's streaks, drawn without a depth test, would also show through its walls.
TEST_P(DemoSnowTest, SnowFallsInTheOpenAndNoFlakeFallsInsideTheTaproom) {
  if (!OffscreenDriver()) GTEST_SKIP() << "needs SDL_VIDEODRIVER=offscreen";
  const SnowPlace& s = GetParam();
  struct Watch {
    int frames = 0, mostActive = 0, mostInside = 0;
    bool snowed = false;
  };
  auto watch = std::make_shared<Watch>();
  // Indoors the zone table marks the zone, its entry the place (a half turn is 90 units of 2 degrees).
  TempDir zones;
  const std::string zonesPath = s.indoors ? zones.Write("zones.txt", "zone " + std::to_string(s.scene) + " entry " +
                                                                         std::to_string(static_cast<int>(s.place[0])) + " " +
                                                                         std::to_string(static_cast<int>(s.place[2])) +
                                                                         " facing 90 indoors\n")
                                          : std::string();
  const std::unique_ptr<hx::drive::CDrive> drive = DriveIntoWorld(
      std::string("snow-") + s.name + "-",
      [&s, &zonesPath](hx::server::ServerOptions& o) {
        o.startScene = s.scene;
        std::copy(std::begin(s.place), std::end(s.place), o.startPlace);
        o.startWeather = 35;
        o.zonesPath = zonesPath;
      },
      std::chrono::milliseconds(1), 1.0, nullptr, s.indoors ? Anyway : Snowing,
      [watch](WorldDrive& world, CHXO_Game* const& game) {
        world.Add("snow-watched", [watch, &game] {
          if (game == nullptr) return false;
          watch->snowed = watch->snowed || Snowing(*game);
          const CBRG_Weather& w = game->Engine().Weather();
          int inside = 0;
          for (int32_t i = 0; i < CBRG_Weather::kMaxIntensity; ++i) {
            const WeatherParticle& p = w.Particle(i);
            inside += p.state != 0 && std::fabs(p.position[0]) < 400.0f && p.position[2] > 0.0f &&
                              p.position[2] < 800.0f && p.position[1] > 0.0f && p.position[1] < 320.0f
                          ? 1
                          : 0;
          }
          watch->mostActive = std::max(watch->mostActive, static_cast<int>(w.ActiveCount()));
          watch->mostInside = std::max(watch->mostInside, inside);
          return ++watch->frames >= 150;
        }, nullptr);
      },
      true);
  ASSERT_NE(drive, nullptr);
  ASSERT_TRUE(drive->Done()) << drive->StopLine();
  if (s.indoors) {
    EXPECT_FALSE(watch->snowed);
    EXPECT_EQ(watch->mostActive, 0);
    EXPECT_EQ(watch->mostInside, 0) << "flakes inside the taproom";
  } else {
    EXPECT_TRUE(watch->snowed);
    EXPECT_GE(watch->mostActive, 100) << s.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Places, DemoSnowTest,
                         ::testing::ValuesIn(std::vector<SnowPlace>{
                             {"square", 1, {-1200.0f, 0.0f, 900.0f, 0.0f}, false},
                             {"taproom", 2, {0.0f, 0.0f, 450.0f, kHalfTurn}, true},
                         }),
                         [](const auto& info) { return std::string(info.param.name); });

// The zone's others (the demo zone's crowd and the second character) arrive just after the entry:
// from the first world frame on the own character is drawn, and no frame holds one of the others
// without its model, waiting for the model data it would ask for (a round trip on).
TEST_F(DemoRunTest, FromTheFirstWorldFrameEveryCharacterArrivesWithItsModelAndIsDrawn) {
  if (!OffscreenDriver()) GTEST_SKIP() << "needs SDL_VIDEODRIVER=offscreen";
  struct Watch {
    uint32_t last = 0;  // the world frame last read
    int frames = 0, withoutModel = 0, mostDrawn = 0;
    uint32_t firstDrawn = 0, firstMissing = 0;  // what the first frame drew; the first id without a model
  };
  auto watch = std::make_shared<Watch>();
  const std::unique_ptr<hx::drive::CDrive> drive = DriveIntoWorld(
      "first-frames-", [](hx::server::ServerOptions& o) { o.zonesPath = HX_SOURCE_DIR "/tools/hxdemo/source/zones.txt"; },
      std::chrono::milliseconds(0), 1.0, nullptr, nullptr,
      [watch](WorldDrive& world, CHXO_Game* const& game) {
        world.ReadyWhen("world", [watch, &game] {
          if (game == nullptr || !game->m_bInWorld) return false;
          // Read once each world frame has been drawn.
          const uint32_t number = game->Engine().WorldFrameNumber();
          if (watch->last == 0 || number == watch->last) {
            watch->last = number;
            return false;
          }
          watch->last = number;
          const uint32_t drawn = game->Engine().FrameStats().charactersDrawn;
          if (watch->frames++ == 0) watch->firstDrawn = drawn;
          watch->mostDrawn = std::max(watch->mostDrawn, static_cast<int>(drawn));
          for (CharacterRecord* c = game->Data().FirstCharacter(); c; c = game->Data().NextCharacter()) {
            if (c->id == game->Data().m_dwOwnCharId || c->handle != nullptr) continue;
            ++watch->withoutModel;
            if (watch->firstMissing == 0) watch->firstMissing = c->id;
          }
          return watch->frames >= 30;
        });
      },
      true);
  ASSERT_NE(drive, nullptr);
  ASSERT_TRUE(drive->Done()) << drive->StopLine();
  EXPECT_GE(watch->firstDrawn, 1u) << "the own character on the first frame";
  EXPECT_GE(watch->mostDrawn, 3) << "the own character and others of the zone";
  EXPECT_EQ(watch->withoutModel, 0) << "character " << watch->firstMissing << " was there without its model";
}

// The fire has laid its scorch mark on the ground.
bool ScorchLaid(CHXO_Game& game) { return game.Engine().Decals().LiveCount() > 0; }

// The scene's live placed effect of the file, or null.
const CBRG_VFXInstance* PlacedEffect(CHXO_Game& game, const char* file) {
  const CBRG_VFXManager& effects = game.Engine().Effects();
  for (VFXInstanceState state : {VFXInstanceState::Looping, VFXInstanceState::Timed})
    for (const CBRG_VFXInstance* i = effects.ListHead(state); i != nullptr; i = i->next)
      if (i->owner == nullptr && std::strcmp(i->name, file) == 0) return i;
  return nullptr;
}

// The display page's presets clicked as the page takes them (Medium, High, Best, Low, then
// Defaults, which the later runs on the same data folder start from again), the window closed;
// then the fire and the fountain are still live once the engine clock has run past the end of the
// fire's first cycle, with the scorch mark laid.
bool PresetsClickedAndTheFireAndFountainOutliveACycle(CHXO_Game& game) {
  static CHXO_Game* clicked = nullptr;
  if (clicked != &game) {
    clicked = &game;
    CHXO_UIEvent& ui = game.UIEvent();
    ui.OpenOptionsPage(0);
    for (int32_t button : {207, 208, 209, 206, 201}) ui.OnOptionsEvent(button, GUI_EV_LBUTTONUP, nullptr, nullptr);
    ui.ToggleOptionsWindow();
  }
  const CBRG_VFXInstance* fire = PlacedEffect(game, "fire.vfx");
  if (fire == nullptr || PlacedEffect(game, "fountain.vfx") == nullptr || !ScorchLaid(game)) return false;
  return game.Engine().WorldTime() > fire->effect.m_StartTime + fire->effect.m_Duration + 1.0f;
}

INSTANTIATE_TEST_SUITE_P(
    Places, DemoWorldShotTest,
    ::testing::ValuesIn(std::vector<WorldShot>{
        {"overview", 1, {100.0f, 0.0f, 100.0f, 0.0f}, 12.0f, 0, 2000,
         {{250, 227, "a village roof", Roof}, {480, 100, "the sky", Sky}, {400, 250, "the rocky hill top", Rock},
          {470, 160, "a tree on the hill", Foliage}}},
        // The lake mirrors the trees of its far shore (the water's reflection); off their mirror
        // image it keeps its own colour.
        {"lake", 1, {4200.0f, 0.0f, 1500.0f, -kHalfTurn / 2}, 12.0f, 0, 2000,
         {{560, 400, "the lake", Water}, {650, 390, "the lake", Water}, {600, 150, "the sky", Sky},
          {460, 330, "the far shore's trees mirrored in the lake", Mirrored, 60, 600}}},
        {"village", 1, {-1200.0f, 0.0f, 900.0f, 0.0f}, 12.0f, 0, 2000,
         {{440, 183, "the roof across the square", Roof}, {290, 290, "the fountain's basin", Rock},
          {450, 300, "the square's earth", Earth}, {100, 260, "a house wall", Plaster}}},
        {"interior", 2, {0.0f, 0.0f, 450.0f, kHalfTurn}, 12.0f, 0, 2000,
         {{400, 250, "the sky through the doorway", Sky}, {150, 240, "the front wall", Plaster},
          {150, 400, "the floor", Wood}, {400, 60, "the ceiling", Wood}}},
        // The fire on the square's edge, its scorch mark (a ground decal its effect lays) dark at
        // its foot, on the square's earth. The flames rise from the mark's middle: new ones, low
        // on the ground, hide a varying part of the mark behind them, but never the band of the
        // mark's dark ground in front of where they rise (rows 359 to 362 from here).
        {"fire", 1, {-780.0f, 0.0f, 1150.0f, 0.0f}, 12.0f, 0, 2000,
         {{300, 359, "the scorch mark in front of the fire", Scorch, 60, 180, 4},
          {300, 300, "the fire's flames", Flame, 80, 300}},
         ScorchLaid},
        // The same after the display presets were clicked through, past the fire's first cycle.
        {"firepresets", 1, {-780.0f, 0.0f, 1150.0f, 0.0f}, 12.0f, 0, 20000,
         {{300, 300, "the fire's flames", Flame, 80, 300}},
         PresetsClickedAndTheFireAndFountainOutliveACycle},
        {"night", 1, {-1200.0f, 0.0f, 900.0f, 0.0f}, 0.0f, 0, 3000,
         {{250, 40, "the night sky", NightSky}, {100, 260, "a house wall in the dark", DimWall}}},
        // Trees by the lake, their crowns against the sky.
        {"vegetation", 1, {4500.0f, 0.0f, -300.0f, 0.0f}, 12.0f, 0, 2000,
         {{160, 240, "a tree's crown", Foliage, 40}, {420, 110, "a tree's crown", Foliage, 30},
          {245, 350, "a tree's trunk", Wood, 20}}},
        // The mill's tower under its turning sails: whatever their angle, a sail sweeps the square
        // below the hub.
        {"mill", 1, {-3400.0f, 0.0f, 2350.0f, 0.0f}, 12.0f, 0, 2000,
         {{280, 30, "the mill's sails", Sail, 200, 1500}, {360, 230, "the mill's tower", Rock, 40}}},
        // The vale's far ground fades into the day's amber haze up to the sky: no pixel of a band
        // over the horizon, left of the character and below the messages, is black.
        {"valehorizon", 3, {0.0f, 0.0f, 0.0f, kHalfTurn / 2}, 12.0f, 0, 2000,
         {{0, 225, "the far vale and the sky over it", NotBlack, 340, 340 * 110, 110}}},
        // Heavy rain darkens the sky before it falls; a streak may cross any one pixel.
        {"rain", 1, {100.0f, 0.0f, 100.0f, 0.0f}, 12.0f, 19, 2000,
         {{470, 90, "the sky darkened by the rain", RainSky, 20}, {510, 125, "the sky darkened by the rain", RainSky, 10}},
         RainFalling},
    }),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hx::test
