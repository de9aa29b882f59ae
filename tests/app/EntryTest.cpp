// The program entry in-process: the command-line table, the updater without a launch token,
// the instance lock, and a whole run on the headless GL device with the sibling programs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/Entry.h"
#include "client/game/Game.h"
#include "gui/Widget.h"
#include "tests/engine/EngineTestSupport.h"
#include "tools/writers/DataWriters.h"

namespace {

// Runs HxMain inside the test process and judges a run by its return value, the message boxes it
// raised, its log and the files it leaves. A table first checks how a command line splits into
// tokens. The fixture then fills an EntryOptions whose frame hook watches the running game and
// posts the close that ends the loop. Tests that need a full run must call WriteGameData before
// HxMain, because start-up reads those files from the fixture's folder.
const std::string kLaunch = "Kv7_LaunchUpdater@hxonline_token2026";
const std::string kSecond = "Kv7_SecondCopy_hxonline_token2026";

struct LineCase {
  const char* name;
  std::string line;
  bool launch;
  bool second;
};
// GoogleTest finds this by argument-dependent lookup and prints a case by its name instead of its
// raw bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class CommandLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLineTest, FindsWholeTokensBetweenBlanksAndNewlines) {
  const std::vector<std::string> tokens = SplitCommandLine(GetParam().line);
  EXPECT_EQ(HasToken(tokens, kLaunch), GetParam().launch);
  EXPECT_EQ(HasToken(tokens, kSecond), GetParam().second);
}

// Built from kLaunch and kSecond during static initialisation, so both must stay defined above it.
// A tab is no separator: "x\t" plus the token is one word and does not match. In the long case the
// token starts at offset 3001 of a line of 5002 characters.
const LineCase kLines[] = {
    {"alone", kLaunch, true, false},
    {"between", "-a " + kLaunch + "\n-b", true, false},
    {"after_tab", "x\t" + kLaunch, false, false},
    {"inside_word", "x" + kLaunch + "y", false, false},
    {"second", kSecond + " \n " + kLaunch, true, true},
    {"empty", "", false, false},
    {"long", std::string(3000, 'w') + " " + kLaunch + " " + std::string(1964, 'v'), true, false},
};
// The case names become test name suffixes, so they must be unique and hold just letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Lines, CommandLineTest, ::testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.name); });

class EntryTest : public hx::test::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // The whole program runs here, on the real clock: its log-out waits in real sleeps for a
    // tick that a held test clock would never bring.
    platform::SetTickSourceForTest(nullptr);
    // Each box is kept as "caption: text type", which the tests compare whole. The lambda captures
    // this, so TearDown has to clear the sink before the fixture is destroyed.
    platform::SetMessageBoxSink([this](const char* text, const char* caption, platform::UINT type) {
      boxes.push_back(std::string(caption) + ": " + text + " " + std::to_string(type));
      return 1;
    });
    options.launchToken = kLaunch;
    options.secondToken = kSecond;
    options.lockFolder = nullptr;
    lockFolder = dir.Path();
    // The option keeps a pointer into the lockFolder member, so that string must outlive the run
    // and stay unchanged.
    options.lockFolder = lockFolder.c_str();
    options.crashHandler = false;
    options.headless = true;
    options.dialogMessageBox = false;
    // From the fifth pass on, once the front end has presented a frame: its pixel, then the close.
    options.onFrame = [this](CHXO_Game& game) {
      ++frames;
      windowSeen = game.Window() != nullptr;
      const bool drawn = game.GameRenderer().LastFrameTime() != 0;
      // The pixel is read before the close is posted, in the same pass; once closing is set
      // neither happens again.
      if (frames >= 5 && drawn && !closing) ReadPixel(game);
      interfaceAttached = game.UIEvent().GetProject() == &game.UIProject() && game.UIEvent().FindWidget(10) != nullptr;
      if (frames >= 5 && drawn && !closing) {
        platform::PostMessageA(game.Window(), platform::WM_CLOSE, 0, 0);
        closing = true;
      }
    };
  }
  void TearDown() override {
    platform::SetMessageBoxSink(nullptr);
    platform::SetHeadlessWindows(false);
    EngineFixture::TearDown();
  }
  std::string Settings() const override { return "[Init]\r\nwindow=1\r\nwidth=800\r\nheight=600\r\n"; }
  // A sibling program that leaves a marker file.
  void WriteSibling(const char* exe, const char* marker) {
    const std::string path = dir.Write(exe, std::string("#!/bin/sh\ntouch '") + dir.File(marker) + "'\n");
    // The script is started through its #! line, which needs the execute bit.
    chmod(path.c_str(), 0755);
  }
  // The front buffer's pixel inside the project's button, as 0xAARRGGBB.
  void ReadPixel(CHXO_Game& game) {
    uint32_t width = 0, height = 0;
    std::unique_ptr<uint8_t[]> pixels = game.Engine().Renderer().GrabFrontBuffer(&width, &height);
    // On a missing or too small buffer buttonPixel stays 0, so the check for green fails rather
    // than passing unnoticed.
    if (!pixels || width < 100 || height < 20) return;
    // Four bytes a pixel, rows without padding: x 50, y 10 at a width of 800 gives byte (10 * 800
    // + 50) * 4 = 32200. The point is the middle of the button's rectangle.
    const uint8_t* p = pixels.get() + (static_cast<size_t>(10) * width + 50) * 4;
    // The bytes lie blue, green, red, alpha. The cast comes before the shift because a byte
    // promoted to int could overflow when moved up 24 bits.
    buttonPixel = static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 |
                  static_cast<uint32_t>(p[1]) << 8 | p[0];
  }
  // The sibling is a separate process and may finish after HxMain returns, so its marker is polled
  // for, 200 tries 10 ms apart, about two seconds before giving up.
  bool WaitFor(const char* marker) {
    for (int i = 0; i < 200; ++i) {
      struct stat st;
      if (stat(dir.File(marker).c_str(), &st) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  void WriteGameData() {
    dir.Write("FmleSAnims.bxd", "login.example\r\n");
    dir.Write("version.txt", "0.1\r\n");
    dir.Write("viconlist.dat", "icons\r\n");
    // Stage shader 7 of the interface draws the widgets' colour.
    dir.Write("Shaders/shader.shd", "text.shd text.shd text.shd text.shd text.shd text.shd text.shd gui.shd\r\n");
    // The eighth name in the list above has index 7 counted from zero. This stage passes the
    // diffuse colour through with no texture, so the pixel read back is the button's own colour.
    dir.Write("Shaders/gui.shd", "name gui\r\nstage ( colorop SELECTARG1 colorarg1 DIFFUSE )\r\n");
    // The main menu's project: one button inside a group.
    hx::data::UiProject project;
    project.version = 1;
    project.records.push_back(hx::data::UiRecord::Tag(100));
    hx::data::UiRecord button = hx::data::UiRecord::Tag(1);
    // The frame hook looks the button up by this id to tell that the interface is attached.
    button.header.id = 10;
    button.header.colour = 0xff00ff00;
    button.header.Rect(0, 0, 99, 19);
    project.records.push_back(button);
    project.records.push_back(hx::data::UiRecord::Tag(101));
    const std::vector<uint8_t> bytes = hx::data::WriteUiProject(project);
    dir.Write("uimenu800.prj", std::string(bytes.begin(), bytes.end()));
    // Written without NetPriority, so finding that key after a run shows the program wrote the
    // configuration itself.
    dir.Write("HXConfig.ini", "[Interface]\r\nHealthBarIndicatorTexture=iarial.tga\r\n");
  }

  EntryOptions options;
  std::string lockFolder;
  std::vector<std::string> boxes;
  int frames = 0;
  bool windowSeen = false;
  bool interfaceAttached = false;
  uint32_t buttonPixel = 0;
  // Not reset between runs: a second full run in one test would never be sent its close. The
  // held-lock test calls HxMain twice, but its first call ends before any frame.
  bool closing = false;
};

TEST_F(EntryTest, WithoutTheLaunchTokenOnlyTheUpdaterStarts) {
  WriteSibling("LaunchUpdater.exe", "updater.ran");
  EXPECT_EQ(HxMain("other words", options), 0);
  EXPECT_TRUE(WaitFor("updater.ran"));
  EXPECT_EQ(frames, 0);
  EXPECT_FALSE(windowSeen);
}

TEST_F(EntryTest, AHeldLockShowsTheWarningAndEndsUnlessTheSecondTokenIsGiven) {
  // Stays in scope to the end of the test, so the lock is still held during the second run.
  platform::InstanceLock other;
  ASSERT_EQ(other.Acquire("hxonline.lock", lockFolder.c_str()), platform::InstanceLockResult::Acquired);
  EXPECT_EQ(HxMain(kLaunch, options), 0);
  EXPECT_EQ(boxes, (std::vector<std::string>{"Error: Another instance of HXOnline.exe already running! 48"}));
  EXPECT_EQ(frames, 0);

  // The second token passes the lock by and starts no patch program.
  WriteGameData();
  WriteSibling("hotfixer.exe", "hotfixer.ran");
  EXPECT_EQ(HxMain(kLaunch + " " + kSecond, options), 0);
  EXPECT_GE(frames, 5);
  // An absence cannot be waited for, so a program started by mistake gets 100 ms to leave its
  // marker.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  struct stat st;
  EXPECT_NE(stat(dir.File("hotfixer.ran").c_str(), &st), 0);
}

TEST_F(EntryTest, ARunStartsUpEndsOnACloseWritesTheConfigurationAndStartsThePatchProgram) {
  WriteGameData();
  WriteSibling("hotfixer.exe", "hotfixer.ran");
  EXPECT_EQ(HxMain("-x " + kLaunch, options), 0);
  EXPECT_TRUE(windowSeen);
  EXPECT_TRUE(interfaceAttached);
  EXPECT_EQ(buttonPixel & 0x00FFFFFFu, 0x0000FF00u);  // the front-end frame drew the interface
  EXPECT_GE(frames, 5);
  EXPECT_EQ(GetGame(), nullptr);
  // The 0.1 comes from version.txt. The space after \x99 ends the escape; a hex digit there would
  // be read as part of it.
  EXPECT_NE(EngineLog().find("Kelvane\x99 ( ) 0.1 :: Started up successfully!"), std::string::npos) << EngineLog();
  EXPECT_NE(dir.Read("HXConfig.ini").find("NetPriority"), std::string::npos);
  EXPECT_NE(dir.Read("PerfLog.txt").find("TOTAL UPTIME:"), std::string::npos);
  EXPECT_TRUE(WaitFor("hotfixer.ran"));
}

TEST_F(EntryTest, UnderSdlsOffscreenDriverTheWindowIsRealAndTheRunEndsOnAPostedClose) {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (!driver || std::string(driver) != "offscreen") GTEST_SKIP() << "needs SDL_VIDEODRIVER=offscreen";
  WriteGameData();
  // Overrides the fixture's headless setting, so this run opens its window through SDL.
  options.headless = false;
  EXPECT_EQ(HxMain(kLaunch + " " + kSecond, options), 0);
  EXPECT_TRUE(windowSeen);
  EXPECT_NE(EngineLog().find(":: Started up successfully!"), std::string::npos);
  EXPECT_NE(dir.Read("HXConfig.ini").find("NetPriority"), std::string::npos);
}

TEST_F(EntryTest, AMissingFileStopsTheRunWithItsMessage) {
  WriteGameData();
  std::remove(dir.File("uimenu800.prj").c_str());
  EXPECT_EQ(HxMain(kLaunch + " " + kSecond, options), -1);
  EXPECT_EQ(frames, 0);
  // A missing project gives the same text as one of the wrong version. The message ends in a
  // newline; the sink adds the space and the type.
  EXPECT_EQ(boxes, (std::vector<std::string>{"UI Project Error: File \"uimenu800.prj\" is not expected version 1!\n 48"}));
}

TEST_F(EntryTest, AProjectOfAnotherVersionStopsTheRunWithItsMessage) {
  WriteGameData();
  // Replaces the valid project with an empty one whose version is 2, so the version check stops
  // the run before its first frame.
  hx::data::UiProject project;
  project.version = 2;
  const std::vector<uint8_t> bytes = hx::data::WriteUiProject(project);
  dir.Write("uimenu800.prj", std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(HxMain(kLaunch + " " + kSecond, options), -1);
  EXPECT_EQ(frames, 0);
  EXPECT_EQ(boxes, (std::vector<std::string>{"UI Project Error: File \"uimenu800.prj\" is not expected version 1!\n 48"}));
}

}  // namespace
