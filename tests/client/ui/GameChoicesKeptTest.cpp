// What the player picks through the game's own interface is what the game shows and keeps: the
// hot-bar page and the chat channel across zone changes and log-ins, and the game page's
// visual-effects boxes.
#include <cstring>

#include "platform/sys/Sys.h"
#include "tests/client/harness/SceneWorldDouble.h"
#include "tests/client/harness/StartupFiles.h"
#include "tests/client/ui/GameWindowsFixture.h"

namespace hx::test {
namespace {

constexpr uint32_t kOwnId = 1001;
constexpr uint32_t kHotBarWindow = 6, kHotBarClose = 7, kFirstPageButton = 8;
constexpr uint32_t kChannelLabel = 84;                                  // chat layout 0
constexpr uint32_t kChannelButtons[6] = {74, 72, 73, 79, 81, 82};       // chat layout 0
constexpr const char16_t* kChannelCaptions[6] = {u"T616", u"T25", u"T152", u"T24", u"T2609", u"T2610"};

class ChoicesKeptTest : public GameWindowsFixture {
 public:
  void SetUp() override {
    GameWindowsFixture::SetUp();
    harness.Folder().Write("HXOSceneMap.ini",
                           "[Map]\r\nMapCount=1\r\n[Header]\r\nZoneCount=1\r\n[Zone1]\r\nSceneCount=2\r\n"
                           "Scene1=5,first.ter\r\nScene2=6,second.ter\r\n");
    harness.Folder().Write("userdata/keep", "");
    Prepare();
  }
  // The scene world and the data a log-in gives the game.
  void Prepare() {
    g->SetSceneWorld(&world);
    g->Data().LoadSceneMap();
    // nothing but the world list's choice sets the world id, and these tests start past it
    g->Data().m_dwWorldId = 1;
  }
  // The program ends and starts again in the same folder.
  void Restart() {
    g.reset();
    gameProject.reset();
    g = std::make_unique<CHXO_Game>(&services, &steps);
    gameProject = std::make_unique<CGUI_Project>();
    const std::vector<uint8_t> bytes = hx::data::WriteUiProject(WindowsProject());
    ASSERT_EQ(gameProject->LoadFromMemory(bytes.data(), bytes.size(), &renderer, nullptr, 0), 1);
    Ui().AttachProject(gameProject.get());
    Ui().ResetGameUI();
    Prepare();
  }
  // The scene load the zone's OK to play asks for: the first entry, or a zone change.
  void Enter(uint32_t scene) {
    SceneEntry e{scene, kOwnId, 0x22, 1.0f, 2.0f, 3.0f, 0.0f};
    g->LoadScene(&e);
    ASSERT_EQ(g->m_bInWorld, 1);
    ASSERT_EQ(g->FrontEnd().sceneId, scene);
  }
  void Click(uint32_t id) {
    GUIPoint at{0, 0};
    Ui().OnEvent(static_cast<int32_t>(id), GUI_EV_LBUTTONUP, &at, Ui().GetRoot()->FindById(static_cast<int32_t>(id)));
  }
  std::u16string Text(uint32_t id) {
    char16_t buffer[256];
    const int32_t n = Ui().GetTextW(id, buffer, 256);
    return std::u16string(buffer, static_cast<size_t>(std::max(n, 0)));
  }
  bool HotBarOpen() { return Ui().IsWindowFlagSet(UIWIN_HOTBAR) != 0; }
  // The page the hot bar's buttons show and the one the interface keeps agree.
  void ExpectPage(uint32_t page) {
    EXPECT_EQ(Ui().GetHotbarGroup(), page);
    for (uint32_t p = 0; p < 4; ++p) EXPECT_EQ(Ui().GetCheck(kFirstPageButton + p), p == page ? 1 : 0) << p;
  }
  // The channel's button alone is selected and the label names it.
  void ExpectChannel(uint32_t channel) {
    EXPECT_EQ(Ui().GetChatChannel(), channel);
    for (uint32_t c = 0; c < 6; ++c) EXPECT_EQ(Ui().GetCheck(kChannelButtons[c]), c == channel ? 1 : 0) << c;
    EXPECT_EQ(Text(kChannelLabel), kChannelCaptions[channel]);
  }
  // The page and the channel the player data file holds (version 4: the page at 208, the
  // channel after the six chat filter words).
  std::pair<int32_t, int32_t> FilePageAndChannel() {
    const std::string bytes = harness.Folder().Read("userdata/pdat_1_1001.dat");
    EXPECT_GE(bytes.size(), 240u);
    if (bytes.size() < 240) return {-1, -1};
    return {static_cast<int32_t>(platform::LoadU32LE(bytes.data() + 208)),
            static_cast<int32_t>(platform::LoadU32LE(bytes.data() + 236))};
  }

  TestSceneWorld world;
};

TEST_F(ChoicesKeptTest, ThePickedHotBarPageAndChatChannelStayThroughZoneChangesAndALogIn) {
  Enter(5);
  ASSERT_TRUE(HotBarOpen());
  ExpectPage(0);
  Click(kFirstPageButton + 2);
  Click(kChannelButtons[3]);
  ExpectPage(2);
  ExpectChannel(3);
  for (uint32_t scene : {5u, 6u}) {  // the same scene, then another
    Enter(scene);
    EXPECT_TRUE(HotBarOpen()) << scene;
    ExpectPage(2);
    ExpectChannel(3);
    EXPECT_EQ(FilePageAndChannel(), std::make_pair(2, 3)) << scene;
  }
  g->ReturnToMainMenuNow(0);
  EXPECT_EQ(FilePageAndChannel(), std::make_pair(2, 3));
  Restart();
  ASSERT_EQ(Ui().GetHotbarGroup(), 0u);
  Enter(5);
  ExpectPage(2);
  ExpectChannel(3);
}

TEST_F(ChoicesKeptTest, AClosedHotBarStaysClosedThroughZoneChangesAndKeepsItsPage) {
  Enter(5);
  Click(kFirstPageButton + 1);
  Click(kHotBarClose);
  ASSERT_FALSE(HotBarOpen());
  for (uint32_t scene : {6u, 6u}) {  // another scene, then the same
    Enter(scene);
    EXPECT_FALSE(HotBarOpen()) << scene;
    EXPECT_EQ(Ui().GetHotbarGroup(), 1u) << scene;
  }
  EXPECT_EQ(FilePageAndChannel(), std::make_pair(1, 0));
  Ui().ToggleHotbar();  // the hot bar's key
  EXPECT_TRUE(HotBarOpen());
  ExpectPage(1);
  EXPECT_TRUE(Ui().GetRoot()->FindById(static_cast<int32_t>(kHotBarWindow))->IsVisible());
}

// A player data file from elsewhere: the page and channel beyond their ranges, or a file that
// cannot be read, show the nearest page and channel or the defaults, and the interface stays usable.
struct PlayerFileCase {
  const char* name;
  int32_t group, channel;  // written by the game's own writer, unless
  std::string bytes;       // the file's bytes are given
  uint32_t page, shownChannel;
};
class PlayerFileTest : public ::testing::WithParamInterface<PlayerFileCase>, public ChoicesKeptTest {};
TEST_P(PlayerFileTest, TheFilesPageAndChannelReachTheHotBarAndTheChatButtons) {
  const PlayerFileCase& c = GetParam();
  if (c.bytes.empty()) {
    const PlayerDataRecord record{c.group, c.channel, 0};
    ASSERT_TRUE(g->Data().SavePlayerData(kOwnId, &record));
  } else {
    harness.Folder().Write("userdata/pdat_1_1001.dat", c.bytes);
  }
  Enter(5);
  ExpectPage(c.page);
  ExpectChannel(c.shownChannel);
  // The player can still page.
  Click(kFirstPageButton + 1);
  ExpectPage(1);
}
const PlayerFileCase kPlayerFileCases[] = {
    {"PageTwoChannelFive", 2, 5, "", 2, 5},
    {"GroupFourIsTheLastPage", 4, 1, "", 3, 1},
    {"GroupBeyondAndChannelBelow", 9, -3, "", 3, 0},
    {"Truncated", 0, 0, "PDAT\x04", 0, 0},
    {"WrongMagic", 0, 0, std::string("XDAT\x04\0\0\0", 8), 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Files, PlayerFileTest, ::testing::ValuesIn(kPlayerFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The game page's visual-effects boxes ---------------------------------------------------------

TEST_F(ChoicesKeptTest, TheGamePagesEffectBoxesShowTheSettingAndFollowTheClicksAndDefaults) {
  LoadSystemConfig(*g, harness, "ShowVFX=0\r\nMovedDataFiles=2\r\n");
  Ui().OpenOptionsPage(3);
  ASSERT_EQ(Ui().GetOptionsPage(), 3u);
  EXPECT_EQ(Ui().GetCheck(1128), 0);
  EXPECT_EQ(Ui().GetCheck(1129), 1);
  Click(1128);
  EXPECT_EQ(g->Data().m_Config.showVFX, 1);
  EXPECT_EQ(Ui().GetCheck(1128), 1);
  EXPECT_EQ(Ui().GetCheck(1129), 0);
  Click(1129);
  EXPECT_EQ(g->Data().m_Config.showVFX, 0);
  EXPECT_EQ(Ui().GetCheck(1128), 0);
  EXPECT_EQ(Ui().GetCheck(1129), 1);
  Click(1125);  // Defaults
  EXPECT_EQ(g->Data().m_Config.showVFX, 1);
  EXPECT_EQ(Ui().GetCheck(1128), 1);
  EXPECT_EQ(Ui().GetCheck(1129), 0);
}

}  // namespace
}  // namespace hx::test
