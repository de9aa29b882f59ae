// The game's help and facts pages: the page set the game attaches to its interface at start-up,
// the help files opened from the working folder, the facts page address built from the first web
// host, the account, the own character and the selected world, one kind closing the other, and
// the backdrop placed behind them. The game's renderer runs on the recording device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "client/game/Game.h"
#include "client/ui/UIEvent.h"
#include "gui/HelpPages.h"
#include "gui/Webform.h"
#include "platform/gfx/RecordingDevice.h"
#include "renderer/Log.h"
#include "renderer/Renderer.h"
#include "tests/client/harness/FrontEndDoubles.h"
#include "tests/client/harness/GameStepsDouble.h"
#include "tests/client/harness/Harness.h"
#include "tests/client/harness/PlayerSteps.h"
#include "tests/client/harness/ZoneMessages.h"
#include "tests/renderer/RendererTestSupport.h"

namespace hx::test {
namespace {

// The renderer tests' windowed configuration.
struct ScreenConfig : RendererFixture {
  using RendererFixture::WindowedConfig;
};

// Holds the recording device until after the game (and its renderer) are gone.
struct RecordingDeviceHolder {
  ~RecordingDeviceHolder() {
    g_RendererLog.Close();
    g_RendererLog.SetFileFlag(false);
    if (d3d) d3d->Release();
  }
  platform::gfx::RecordingDirect3D* d3d = new platform::gfx::RecordingDirect3D(platform::gfx::RecordingScript::Default());
};

class GameHelpPagesTest : public ::testing::Test {
 protected:
  GameHelpPagesTest() : services(h.Services()), game(&services, &steps) {
    RendererConfig config = ScreenConfig::WindowedConfig();
    config.width = 1024;
    config.height = 768;
    CBRG_Renderer& renderer = game.Engine().Renderer();
    renderer.SetDirect3DFactory([this] {
      device.d3d->AddRef();
      return device.d3d;
    });
    started = renderer.Init(config, h.Folder().File("BRGLog.txt").c_str()) == platform::S_OK;
    game.SetLoginCredentials("me&you=1", "secret");
    // The log-in server's list of two worlds, the second chosen on the list, then the scene entry.
    lobby.AddWorld("Amber Hills", "127.0.0.2", 0);
    lobby.AddWorld("Jade \xE9Sea", "127.0.0.3", 0);
    game.SetFrontEndServices(&lobby, nullptr, nullptr);
    MsgHeader worldList{MSG_NET_WORLD_LIST, 0, nullptr};
    game.OnMenuMessageNow(worldList);
    game.SelectWorldRow(2);
    EnterWorld(game, 0x40000007);
  }

  CGUI_HelpPages* Pages() { return dynamic_cast<CGUI_HelpPages*>(game.UIEvent().GetPageSet()); }
  std::string Address(CGUI_HelpPages::Pane pane) {
    CGUI_Webform* form = Pages() ? Pages()->GetWebform(pane) : nullptr;
    return form ? form->GetPageAddress() : "";
  }
  static ServerName Host(const char* name) {
    ServerName host{};
    std::snprintf(host.data(), host.size(), "%s", name);
    return host;
  }
  std::vector<float> Backdrop() {
    const GUIQuad& q = game.UIEvent().GetBackdropQuad();
    return {q.v[0].x, q.v[0].y, q.v[3].x, q.v[3].y};
  }

  RecordingDeviceHolder device;
  GameHarness h;
  RecordingSteps steps;
  GameServices services;
  TestLobby lobby;
  CHXO_Game game;
  bool started = false;
};

TEST_F(GameHelpPagesTest, TheGameAttachesItsHelpPagesAndOpensTheHelpFilesOfItsWorkingFolder) {
  ASSERT_TRUE(started);
  ASSERT_NE(Pages(), nullptr);
  h.Folder().Write("help/eng/toc.htm", "<p>contents</p>");
  h.Folder().Write("help/eng/mainhelp.htm", "<p>main</p>");
  game.ShowHelpPages();
  EXPECT_EQ(game.IsHelpPagesOpen(), 1);
  EXPECT_EQ(Address(CGUI_HelpPages::kContents), "file://" + h.Folder().Path() + "/help/eng/toc.htm");
  EXPECT_EQ(Address(CGUI_HelpPages::kPage), "file://" + h.Folder().Path() + "/help/eng/mainhelp.htm");
  EXPECT_EQ(Backdrop(), (std::vector<float>{169, 118, 845, 645}));
  game.ShowHelpPages();  // again: closes
  EXPECT_EQ(game.IsHelpPagesOpen(), 0);
}

TEST_F(GameHelpPagesTest, FactsPageOpensOnTheFirstWebHostForAccountCharacterAndSelectedWorldClosingTheHelp) {
  ASSERT_TRUE(started);
  game.SetHostLists({}, {Host("127.0.0.1:9"), Host("second.example")});
  game.ShowHelpPages();
  ASSERT_EQ(game.IsHelpPagesOpen(), 1);
  game.ShowFactsPage();
  EXPECT_EQ(game.IsFactsPageOpen(), 1);
  EXPECT_EQ(game.IsHelpPagesOpen(), 0);
  // The world name's units reduced to their low bytes (0xE9), each value percent-encoded.
  EXPECT_EQ(Address(CGUI_HelpPages::kFacts),
            "http://127.0.0.1:9/ingamefacts/index.php?Username=me%26you%3D1&CharID=1073741831&Lang=ENG"
            "&WorldID=Jade%20%E9Sea");
  EXPECT_EQ(Backdrop(), (std::vector<float>{246, 118, 781, 645}));
  // Opening the help closes the facts page.
  game.ShowHelpPages();
  EXPECT_EQ(game.IsHelpPagesOpen(), 1);
  EXPECT_EQ(game.IsFactsPageOpen(), 0);
}

TEST_F(GameHelpPagesTest, WithoutAWebHostTheFactsPageOpensNothingAndTheHelpStaysOpen) {
  ASSERT_TRUE(started);
  for (std::vector<ServerName> hosts : {std::vector<ServerName>{}, std::vector<ServerName>{Host("")}}) {
    game.SetHostLists({}, hosts);
    game.OpenHelpPages(1);
    game.ShowFactsPage();
    EXPECT_EQ(game.IsFactsPageOpen(), 0);
    EXPECT_EQ(game.IsHelpPagesOpen(), 1);
    EXPECT_EQ(Address(CGUI_HelpPages::kFacts), "");  // never created, nothing fetched
  }
}

}  // namespace
}  // namespace hx::test
