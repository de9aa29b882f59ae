// Start-up and shut-down with the harness's doubles: step order, each start failure with its
// result, the shown cursor and the freed window class, the network priority and the mouse scale.
#include <gtest/gtest.h>

#include <algorithm>

#include "client/game/Game.h"
#include "tests/client/harness/GameStepsDouble.h"
#include "tests/client/harness/Harness.h"
#include "tests/client/harness/StartupFiles.h"

namespace {

// Run() builds a game on the doubles, plays it and copies what the tests ask about into the fields
// below, because the game is destroyed when Run() returns. The members are public so that the
// captureless lambdas in kFailures can reach h and steps from outside the class.
class GameRunTest : public ::testing::Test {
 public:
  // These files describe a start that succeeds. A test that needs something else overwrites or
  // removes a file before it calls Run().
  GameRunTest() : h(false) {
    h.Folder().Write("setting.ini", "[Init]\r\nwindow=1\r\nwidth=800\r\nheight=600\r\n");
    h.Folder().Write("FmleSAnims.bxd", "login1.example login2.example\r\n");
    h.Folder().Write("ForumList.txt", "web.example\r\n");
    h.Folder().Write("version.txt", "1.2.3\r\n");
    platform::SetHeadlessWindows(true);
  }
  // The switch is set through a free function and not held by the fixture, so it has to be turned
  // off here or it would stay on for the tests that follow.
  ~GameRunTest() override { platform::SetHeadlessWindows(false); }

  // Runs a game on the doubles; the window is closed after three frames.
  int Run() {
    // The game receives a pointer to this local, so it is declared first and is destroyed after
    // the game.
    GameServices services = h.Services();
    CHXO_Game game(&services, &steps);
    int frames = 0;
    const int result = hx::test::RunGame(game, [&] {
      // Comparing with == posts the close message once, in the third frame, even if more frames
      // run before the loop ends.
      if (++frames == 3) platform::PostMessageA(game.Window(), platform::WM_CLOSE, 0, 0);
    });
    netPriority = game.m_nNetPriority;
    mouseScale = game.MouseScale();
    style = game.WindowStyle();
    exStyle = game.WindowExStyle();
    servers = game.ServerList().size();
    toolTipsOn = game.UIEvent().AreToolTipsOn();
    frameTime = game.Engine().WorldTime();
    return result;
  }
  static int CursorCount() {
    // ShowCursor returns the display counter after changing it. With a counter of 0, hiding
    // returns -1, adding 1 gives 0 again, and the second call puts the counter back, so reading it
    // leaves it unchanged.
    const int count = platform::ShowCursor(0) + 1;
    platform::ShowCursor(1);
    return count;
  }
  // Searches for a part of a recorded call, so the prefix the engine double puts before the text
  // does not matter. An empty text matches as soon as one call was recorded.
  bool EngineLogged(const std::string& text) {
    for (const std::string& c : h.Engine().Calls())
      if (c.find(text) != std::string::npos) return true;
    return false;
  }

  hx::test::GameHarness h;
  hx::test::RecordingSteps steps;
  // Taken while the fixture is built, before a game can hide the cursor.
  int cursorBefore = CursorCount();
  int32_t netPriority = 0;
  float mouseScale = 0.0f;
  platform::DWORD style = 0;
  platform::DWORD exStyle = 0;
  size_t servers = 0;
  // Neither -1 here nor the -1.0f below is a value the tests expect, so a check cannot pass on a
  // field Run() never filled.
  int toolTipsOn = -1;
  float frameTime = -1.0f;
};

TEST_F(GameRunTest, StartsInOrderRunsTheLoopAndEndsWhenTheWindowCloses) {
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(h.Engine().Calls()[0], "Start");
  // rfind with position 0 tests for a prefix; the command's remaining arguments are left
  // unchecked.
  EXPECT_EQ(h.Engine().Calls()[1].rfind("ExecuteCommand 59 ", 0), 0u);  // time speed 6.0
  EXPECT_EQ(h.Engine().Calls()[2].rfind("ExecuteCommand 58 ", 0), 0u);  // noon
  EXPECT_EQ(h.Net().InitCalls(), 1);
  EXPECT_EQ(h.Net().DisconnectCalls(), 1);  // on the window's destruction
  // One for each of the two names in the constructor's FmleSAnims.bxd.
  EXPECT_EQ(servers, 2u);
  // Only the first three steps are compared, since the frames add further calls such as
  // FrontEndFrame. The 800 in the project name goes with the configured width.
  const std::vector<std::string> start(steps.Calls().begin(), steps.Calls().begin() + 3);
  EXPECT_EQ(start, (std::vector<std::string>{"LoadIconList", "LoadUIProject uimenu800.prj 4096",
                                             "InitHealthIndicator indicator.dds"}));
  EXPECT_GE(std::count(steps.Calls().begin(), steps.Calls().end(), "FrontEndFrame"), 1);
  EXPECT_TRUE(EngineLogged("Net Priority set to 3\n"));
  EXPECT_TRUE(EngineLogged(" :: Started up successfully!\n\n"));
  EXPECT_TRUE(EngineLogged("1.2.3 :: Started up successfully!"));
  // Music starts with the first carried-out event, at the engine frame timer's time.
  EXPECT_EQ(h.Audio().Calls().back(), platform::Format("PlayMusic 0 %g 1 0", static_cast<double>(frameTime)));
  EXPECT_EQ(CursorCount(), cursorBefore);  // hidden for the run, shown again
}

// The main menu's tool tips take the configured delay and switch, not the interface's own.
TEST_F(GameRunTest, StartUpGivesTheMainMenuTheConfiguredToolTips) {
  h.Folder().Write("HXConfig.ini", "[System]\r\nEnableToolTip=0\r\nToolTipSpeed=700\r\n");
  CGUI_Widget root;
  // If the widget already started with 700, the check after the run would prove nothing.
  ASSERT_NE(root.GetTooltipDelayMs(), 700u);
  // The doubled step loads no real project, so the hook puts a root widget in place at that
  // moment. It goes through g_pRunningGame because the game is a local of Run().
  steps.onLoadUIProject = [&root] { hx::test::g_pRunningGame->UIEvent().SetRoot(&root); };
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(root.GetTooltipDelayMs(), 700u);
  EXPECT_EQ(toolTipsOn, 0);
}

struct StartFailure {
  const char* name;
  void (*arrange)(GameRunTest&);
  int result;
  const char* logged;  // empty: nothing of the game's own
};
void PrintTo(const StartFailure& f, std::ostream* os) { *os << f.name; }

class GameRunFailureTest : public ::testing::WithParamInterface<StartFailure>, public GameRunTest {};

TEST_P(GameRunFailureTest, StopsWithItsResultShowsTheCursorAndFreesTheClass) {
  GetParam().arrange(*this);
  // The result alone does not tell the failures apart: the first two rows give 0 and the other
  // four -1. The logged text shows which step stopped the start.
  EXPECT_EQ(Run(), GetParam().result);
  EXPECT_TRUE(EngineLogged(GetParam().logged)) << GetParam().logged;
  EXPECT_FALSE(EngineLogged("Started up successfully!"));
  EXPECT_EQ(CursorCount(), cursorBefore);
  // The class is free again.
  platform::WNDCLASSEXA c{};
  c.cbSize = 48;
  c.lpfnWndProc = &hx::test::ToRunningGame;
  c.lpszClassName = CHXO_Game::kWindowClass;
  // Registering a name that is still taken returns 0, so a non-zero result shows that the failed
  // start released the class. The class is then unregistered again so that the next game can
  // register it.
  EXPECT_NE(platform::RegisterClassExA(&c), 0);
  EXPECT_TRUE(platform::UnregisterClassA(CHXO_Game::kWindowClass, nullptr));
}

// Each row spoils one thing in an otherwise good setup. The last three follow the order in which
// the successful start records its steps.
const StartFailure kFailures[] = {
    {"engine", [](GameRunTest& t) { t.h.Engine().Return("Start", -1); }, 0, "The engine cannot start"},
    {"server_list", [](GameRunTest& t) { std::remove(t.h.Folder().File("FmleSAnims.bxd").c_str()); }, 0,
     "\"FmleSAnims.bxd\" is missing"},
    {"screen_size",
     [](GameRunTest& t) { t.h.Folder().Write("setting.ini", "[Init]\r\nwidth=640\r\nheight=480\r\n"); }, -1,
     "No UI project fits"},
    {"icon_list", [](GameRunTest& t) { t.steps.iconListOk = 0; }, -1, "The icon list cannot be loaded"},
    {"ui_project", [](GameRunTest& t) { t.steps.uiProjectOk = 0; }, -1, "\"uimenu800.prj\" cannot be loaded"},
    {"indicator", [](GameRunTest& t) { t.steps.indicatorOk = 0; }, -1,
     "Could not load texture \"indicator.dds\" for health indicator!\n"},
};
INSTANTIATE_TEST_SUITE_P(Steps, GameRunFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// 0 and 6 leave -1 in place, while 4 ends as 0. The log line carries the configured number in each
// case, so 6 is reported as 6 and not as a clamped 5.
struct PriorityCase {
  int configured;
  int32_t threadPriority;  // -1: untouched or below normal
};

class GameNetPriorityTest : public ::testing::WithParamInterface<PriorityCase>, public GameRunTest {};

TEST_P(GameNetPriorityTest, OutsideOneToFiveChangesNothingButIsLogged) {
  h.Folder().Write("HXConfig.ini", "[System]\r\nNetPriority=" + std::to_string(GetParam().configured) + "\r\n");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(netPriority, GetParam().threadPriority);
  EXPECT_TRUE(EngineLogged("Net Priority set to " + std::to_string(GetParam().configured) + "\n"));
}
INSTANTIATE_TEST_SUITE_P(Values, GameNetPriorityTest,
                         ::testing::Values(PriorityCase{0, -1}, PriorityCase{6, -1}, PriorityCase{1, -1},
                                           PriorityCase{4, 0}));

TEST_F(GameRunTest, MouseSpeedIsAScaleOnTheDesktopCurveClampedToOneToTwenty) {
  // 0 gives the same factor as 1, and 25 the same as 20; 10 is the neutral speed with factor 1.
  // The run below then shows that a configured 25 reaches the game as 3.5.
  const std::pair<int, float> cases[] = {{0, 1.0f / 32}, {1, 1.0f / 32}, {10, 1.0f}, {20, 3.5f}, {25, 3.5f}};
  for (auto [speed, factor] : cases) EXPECT_FLOAT_EQ(CHXO_Game::MouseSpeedFactor(speed), factor) << speed;
  h.Folder().Write("HXConfig.ini", "[System]\r\nMouseSpeed=25\r\n");
  EXPECT_EQ(Run(), 0);
  EXPECT_FLOAT_EQ(mouseScale, 3.5f);
}

TEST_F(GameRunTest, WindowSettingZeroMakesATopMostPopupWithoutCaption) {
  h.Folder().Write("setting.ini", "[Init]\r\nwindow=0\r\nwidth=800\r\nheight=600\r\n");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(style, platform::WS_POPUP);
  EXPECT_EQ(exStyle, platform::WS_EX_TOPMOST);
  h.Folder().Write("setting.ini", "[Init]\r\nwindow=1\r\nwidth=800\r\nheight=600\r\n");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(style, platform::WS_POPUP | platform::WS_CAPTION);
  EXPECT_EQ(exStyle, 0u);
}

TEST_F(GameRunTest, MembersAreBuiltInTheirOrderAndTheInterfaceIsTheGuiManager) {
  GameServices services = h.Services();
  services.ui = nullptr;  // the game's own interface object
  CHXO_Game game(&services, &steps);
  // Members are laid out, built and (in reverse) destroyed in declaration order.
  const void* order[] = {&game.Engine(), &game.Data(), &game.LoginTimer(), &game.StringTable(),
                         &game.EventQueue(), &game.GoldEntry(), &game.UIProject(), &game.IconList()};
  // Comparing each address with the one before it is enough: if all the neighbours rise, the whole
  // list does. Moving one of these members in the class breaks this check.
  for (size_t i = 1; i < std::size(order); ++i) EXPECT_LT(order[i - 1], order[i]) << i;
  // This binding compiles only while the interface object is itself a CGUI_Manager, so the type
  // relation is checked at build time.
  CGUI_Manager& manager = game.UIEvent();
  EXPECT_EQ(manager.GetRoot(), nullptr);
  game.UIEvent().SetScreenId(0x1001);
  EXPECT_EQ(game.UIEvent().GetScreenId(), 0x1001u);
}

TEST_F(GameRunTest, DestructionWritesTheEngineSettingsAndTheConfiguration) {
  EXPECT_EQ(Run(), 0);
  EXPECT_NE(h.Folder().Read("setting.ini").find("width=800"), std::string::npos);
  // The fixture never writes HXConfig.ini, so finding the key shows that the run created the file.
  // Both files are read after Run() has returned and the game is gone.
  EXPECT_NE(h.Folder().Read("HXConfig.ini").find("NetPriority"), std::string::npos);
}

}  // namespace
