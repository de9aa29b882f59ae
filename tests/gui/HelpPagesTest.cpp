// Help and facts pages: placement on the screen, the language table, the facts address and
// query, links followed only inside the help folder or under the facts base, the scroll bars
// sized from the page and scrolling it, and closing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "gui/HelpPages.h"
#include "gui/RangeBar.h"
#include "gui/Webform.h"
#include "platform/window/Window.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/WebTestServer.h"

namespace hx::test {
namespace {

// Drives CGUI_HelpPages on a 1024 x 768 screen, both directly and through the manager. Pages are
// files in a temporary folder or answers from a local web server, and mouse messages are sent at
// screen positions worked out from where the panes lie. A click only takes effect once the
// WM_COMMAND notices it posts have been handed back, so the tests click, pump and then read the
// pane's address. The parameterized tests call the static link and address rules alone, without a
// screen or panes.
platform::LPARAM Point(int32_t x, int32_t y) {
  return static_cast<platform::LPARAM>((static_cast<uint32_t>(y) << 16) | static_cast<uint16_t>(x));
}

// The manager is given a plain pointer to root, and the pages get plain pointers to the manager
// and the renderer, so the fixture owns them all and takes them down in order.
class HelpPagesTest : public GuiFixture {
 protected:
  void SetUp() override {
    StartScreen(1024, 768);
    // These ids tie the bars to the panes: 1033 is the facts page, 1034 the help page and 1035 the
    // help contents. Each must be in the tree before the pages are told its id further down.
    for (int32_t id : {1033, 1034, 1035}) {
      auto bar = std::make_unique<CGUI_VScrollBar>();
      bar->SetId(id);
      bar->Setup(&renderer, MakeQuad(0, 0, 15, 511));
      root.AddChild(std::move(bar));
    }
    // Added after the bars, so none of them is the last child at the start. A test that later
    // finds bar 1034 at the back of the child list knows that opening the help moved it there.
    root.AddChild(std::make_unique<CGUI_Widget>(GUI_KIND_PANEL))->SetId(77);
    manager.SetRoot(&root);
    pages = std::make_unique<CGUI_HelpPages>(&manager, &renderer);
    pages->SetWorkingFolder(dir.Path());
    pages->SetFactsWindow(1033);
    pages->SetHelpPageWindow(1034);
    pages->SetHelpTocWindow(1035);
  }
  // The pages go first, while the manager and renderer they were built on still stand; the manager
  // then lets go of the root, and the base fixture ends the renderer last.
  void TearDown() override {
    pages.reset();
    manager.Reset();
    GuiFixture::TearDown();
  }
  // Hands the queued WM_COMMAND notices to the pages, as a window procedure would. The message
  // filter leaves other messages in the queue, and the loop runs until no notice is left, so a
  // notice posted while another is handled is delivered too.
  void Pump() {
    platform::MSG msg{};
    while (platform::PeekMessageA(&msg, nullptr, platform::WM_COMMAND, platform::WM_COMMAND, platform::PM_REMOVE))
      pages->OnCommand(msg.wParam);
  }
  // Takes screen coordinates, not pane ones. The press carries 1 (left button held) and the
  // release 0. Without the pump at the end a followed link would still be waiting in the queue.
  void Click(int32_t x, int32_t y) {
    pages->ForwardMouseMessage(platform::WM_LBUTTONDOWN, 1, Point(x, y));
    pages->ForwardMouseMessage(platform::WM_LBUTTONUP, 0, Point(x, y));
    Pump();
  }
  void Frame() {
    renderer.BeginFrame(0, 0);
    pages->Render(nullptr);
    renderer.EndFrame(0.0f);
  }
  // The zero margin puts the link in the pane's top left corner, so a click at 10, 5 inside the
  // pane lands on it. The empty block under it sets how far the page can scroll.
  static std::string Page(const std::string& href, int32_t height) {
    return "<body style=\"margin:0\"><a href=\"" + href + "\">LINKLINKLINK</a><div style=\"height:" +
           std::to_string(height) + "px\"></div></body>";
  }
  CGUI_Widget* Bar(int32_t id) { return manager.FindWidget(id); }

  CGUI_Widget root;
  CGUI_Manager manager;
  std::unique_ptr<CGUI_HelpPages> pages;
};

TEST_F(HelpPagesTest, WindowsAreHiddenUntilOpened) {
  for (int32_t id : {1033, 1034, 1035}) {
    EXPECT_EQ(Bar(id)->IsVisible(), 0);
    EXPECT_EQ(Bar(id)->IsEnabled(), 0);
  }
}

TEST_F(HelpPagesTest, HelpPagesSitInTheMiddleAndLanguage2OpensTheSimplifiedChineseFiles) {
  dir.Write("help/simpchin/toc_cht.htm", Page("mainhelp_cht.htm#top", 10));
  dir.Write("help/simpchin/mainhelp_cht.htm", Page("x.htm", 2000));
  CGUI_Widget* front = pages->OpenHelpPages(1, 2, nullptr);
  EXPECT_EQ(front, Bar(1034));
  EXPECT_EQ(root.GetChildList().back().get(), Bar(1034));
  int32_t x, y, w, h;
  pages->GetWebform(CGUI_HelpPages::kContents)->GetRect(&x, &y, &w, &h);
  // The two panes and their gaps are centred: 180 on the left and 180 after 844 on the right make
  // up 1024. Down the screen, (768 - 512) / 2 gives 128.
  EXPECT_EQ((std::vector<int32_t>{x, y, w, h}), (std::vector<int32_t>{180, 128, 128, 512}));
  pages->GetWebform(CGUI_HelpPages::kPage)->GetRect(&x, &y, &w, &h);
  EXPECT_EQ((std::vector<int32_t>{x, y, w, h}), (std::vector<int32_t>{320, 128, 512, 512}));
  // Each bar starts where its pane ends: 320 + 512 = 832 for the page and 180 + 128 = 308 for the
  // contents.
  EXPECT_FLOAT_EQ(Bar(1034)->GetQuad().v[0].x, 832.0f);
  EXPECT_FLOAT_EQ(Bar(1035)->GetQuad().v[0].x, 308.0f);
  EXPECT_EQ(Bar(1034)->IsVisible(), 1);
  const GUIVertex* backdrop = manager.GetBackdropQuad().v;
  // The backdrop reaches past the panes and bars by fixed margins: 180 - 11 = 169, 128 - 10 = 118,
  // 832 + 13 = 845 and 640 + 5 = 645. Vertex 0 is its top left corner and vertex 3 its bottom
  // right one.
  EXPECT_FLOAT_EQ(backdrop[0].x, 169.0f);
  EXPECT_FLOAT_EQ(backdrop[0].y, 118.0f);
  EXPECT_FLOAT_EQ(backdrop[3].x, 845.0f);
  EXPECT_FLOAT_EQ(backdrop[3].y, 645.0f);
  EXPECT_EQ(backdrop[0].colour, 0xff000000u);
  EXPECT_EQ(pages->GetWebform(CGUI_HelpPages::kContents)->GetPageAddress(),
            "file://" + dir.Path() + "/help/simpchin/toc_cht.htm");
  EXPECT_EQ(pages->GetWebform(CGUI_HelpPages::kPage)->GetPageAddress(),
            "file://" + dir.Path() + "/help/simpchin/mainhelp_cht.htm");
  // The page's scroll bar follows the page height and scrolls it.
  Frame();
  auto* bar = static_cast<CGUI_RangeBar*>(Bar(1034));
  int32_t pageHeight = 0;
  pages->GetWebform(CGUI_HelpPages::kPage)->GetScrollSize(nullptr, &pageHeight);
  // The range is the part of the page that does not fit the 512 high pane. The block alone is 2000
  // high, so the maximum is at least 1488, which the looser check below allows for without
  // depending on the height of the link's line.
  EXPECT_EQ(bar->GetMax(), pageHeight - 512);
  EXPECT_GT(bar->GetMax(), 1000);
  bar->SetPos(300, 1);
  EXPECT_EQ(pages->GetWebform(CGUI_HelpPages::kPage)->GetScrollY(), 300);
  // Closing hides both windows.
  EXPECT_EQ(pages->OpenHelpPages(0, 0, nullptr), nullptr);
  EXPECT_EQ(pages->IsHelpOpen(), 0);
  EXPECT_EQ(Bar(1034)->IsVisible(), 0);
  EXPECT_EQ(Bar(1035)->IsEnabled(), 0);
}

TEST_F(HelpPagesTest, ContentsLinksOpenInThePagePaneOnlyInsideTheHelpFolder) {
  // The link carries a query, which the address checked after the click no longer has.
  dir.Write("help/eng/toc.htm", Page("chapter.htm?x=1", 10));
  dir.Write("help/eng/chapter.htm", "<p>chapter</p>");
  // From help/eng this climbs two folders to secret.htm, next to the help folder. That file is
  // really written, so a refusal can't be put down to a missing file.
  dir.Write("help/eng/mainhelp.htm", Page("../../secret.htm", 10));
  dir.Write("secret.htm", "<p>secret</p>");
  pages->OpenHelpPages(1, 0, nullptr);
  Pump();
  Click(180 + 10, 128 + 5);  // a link in the contents pane
  EXPECT_EQ(pages->GetWebform(CGUI_HelpPages::kPage)->GetPageAddress(), "file://" + dir.Path() + "/help/eng/chapter.htm");
  Click(320 + 10, 128 + 5);  // the chapter has no link
  // The pane still shows the chapter, so it is sent back to the main page to bring the climbing
  // link under the mouse.
  pages->GetWebform(CGUI_HelpPages::kPage)->Go(("file://" + dir.Path() + "/help/eng/mainhelp.htm").c_str());
  Pump();
  Click(320 + 10, 128 + 5);  // "../../secret.htm" is refused
  EXPECT_EQ(pages->GetWebform(CGUI_HelpPages::kPage)->GetPageAddress(), "file://" + dir.Path() + "/help/eng/mainhelp.htm");
}

TEST_F(HelpPagesTest, TheManagerForwardsOpeningInputNoticesAndDrawingToThePages) {
  dir.Write("help/eng/toc.htm", Page("chapter.htm", 10));
  dir.Write("help/eng/chapter.htm", Page("x.htm", 1500));
  dir.Write("help/eng/mainhelp.htm", "<p>main</p>");
  manager.SetPageSet(pages.get());
  manager.SetHelpPageWindow(1034);  // reaches the pages' bar as well
  EXPECT_EQ(manager.OpenHelpPages(1, 0, nullptr), Bar(1034));
  EXPECT_EQ(manager.IsHelpPagesOpen(), 1);
  EXPECT_EQ(manager.IsFactsPageOpen(), 0);
  // A click on the contents link through the manager's window handler, its notice too.
  EXPECT_EQ(manager.HandleWindowMessage(nullptr, platform::WM_LBUTTONDOWN, 1, Point(190, 133)), 1);
  EXPECT_EQ(manager.HandleWindowMessage(nullptr, platform::WM_LBUTTONUP, 0, Point(190, 133)), 1);
  platform::MSG msg{};
  int notices = 0;
  while (platform::PeekMessageA(&msg, nullptr, platform::WM_COMMAND, platform::WM_COMMAND, platform::PM_REMOVE))
    notices += manager.HandleWindowMessage(nullptr, platform::WM_COMMAND, msg.wParam, msg.lParam);
  EXPECT_GE(notices, 1);
  EXPECT_EQ(pages->GetWebform(CGUI_HelpPages::kPage)->GetPageAddress(), "file://" + dir.Path() + "/help/eng/chapter.htm");
  // Empties the queue again, since handling the first notices starts a navigation that may post
  // more.
  while (platform::PeekMessageA(&msg, nullptr, platform::WM_COMMAND, platform::WM_COMMAND, platform::PM_REMOVE))
    manager.HandleWindowMessage(nullptr, platform::WM_COMMAND, msg.wParam, msg.lParam);
  // Drawing through the manager sizes the page's scroll bar.
  renderer.BeginFrame(0, 0);
  manager.Render();
  renderer.EndFrame(0.0f);
  EXPECT_GT(static_cast<CGUI_RangeBar*>(Bar(1034))->GetMax(), 900);
  // Outside the panes the manager's own handling answers.
  EXPECT_EQ(manager.HandleWindowMessage(nullptr, platform::WM_LBUTTONDOWN, 1, Point(5, 5)), 0);
  EXPECT_EQ(manager.OpenHelpPages(0, 0, nullptr), nullptr);
  EXPECT_EQ(manager.IsHelpPagesOpen(), 0);
  // The same point that was taken while the help was open is now left to the manager.
  EXPECT_EQ(manager.HandleWindowMessage(nullptr, platform::WM_LBUTTONDOWN, 1, Point(190, 133)), 0);
  // Unhooked here because TearDown destroys the pages before it resets the manager, which would
  // otherwise still point at them.
  manager.SetPageSet(nullptr);
}

struct HelpLinkCase {
  const char* address;  // "@" stands for the temporary folder
  bool allowed;
};

class HelpLinkTest : public ::testing::TestWithParam<HelpLinkCase> {
 protected:
  TempDir dir;
};

// An accepted link gives a path and a refused one an empty string. Only folders are created, so
// the accepted cases show that the target file need not exist.
TEST_P(HelpLinkTest, FollowsOnlyFilesInsideTheHelpFolder) {
  std::filesystem::create_directories(dir.Path() + "/help/eng");
  // This folder's name begins with the help folder's name, so a comparison of plain prefixes
  // without the closing slash would let it in.
  std::filesystem::create_directories(dir.Path() + "/help2");
  std::string address = GetParam().address;
  if (const size_t at = address.find('@'); at != std::string::npos) address.replace(at, 1, dir.Path());
  const std::string path = CGUI_HelpPages::ResolveHelpLink(dir.Path() + "/help/", address);
  EXPECT_EQ(!path.empty(), GetParam().allowed) << address << " -> " << path;
}

// Dot segments are resolved before the comparison: help/eng/../eng/a.htm stays inside and passes,
// while help/eng/../../secret.htm ends outside and fails. A relative name, the help folder itself
// and schemes other than file are refused too.
INSTANTIATE_TEST_SUITE_P(Cases, HelpLinkTest,
                         ::testing::Values(HelpLinkCase{"file://@/help/eng/a.htm", true},
                                           HelpLinkCase{"@/help/eng/a.htm#part", true},
                                           HelpLinkCase{"file://@/help/eng/../eng/a.htm?x=1", true},
                                           HelpLinkCase{"file://@/help/eng/../../secret.htm", false},
                                           HelpLinkCase{"file://@/help2/a.htm", false},
                                           HelpLinkCase{"file://@/help", false},
                                           HelpLinkCase{"file:///etc/passwd", false},
                                           HelpLinkCase{"/etc/passwd", false},
                                           HelpLinkCase{"eng/a.htm", false},
                                           HelpLinkCase{"http://example.com/help/eng/a.htm", false},
                                           HelpLinkCase{"javascript:alert(1)", false},
                                           HelpLinkCase{"mailto:a@b", false},
                                           HelpLinkCase{"", false}));

struct FactsLinkCase {
  const char* address;
  bool allowed;
};

class FactsLinkTest : public ::testing::TestWithParam<FactsLinkCase> {};

TEST_P(FactsLinkTest, FollowsOnlyAddressesUnderTheFactsBase) {
  EXPECT_EQ(CGUI_HelpPages::IsFactsLink("http://game.example/ingamefacts/", GetParam().address), GetParam().allowed)
      << GetParam().address;
}

INSTANTIATE_TEST_SUITE_P(Cases, FactsLinkTest,
                         ::testing::Values(FactsLinkCase{"http://game.example/ingamefacts/item.php?id=1", true},
                                           FactsLinkCase{"HTTP://Game.Example/ingamefacts/a.php", true},
                                           FactsLinkCase{"http://game.example/ingamefacts/", false},
                                           FactsLinkCase{"http://game.example/ingamefactsX/a.php", false},
                                           FactsLinkCase{"http://game.example/other/a.php", false},
                                           FactsLinkCase{"http://game.example.evil/ingamefacts/a.php", false},
                                           FactsLinkCase{"http://evil/ingamefacts/a.php", false},
                                           FactsLinkCase{"https://game.example/ingamefacts/a.php", false},
                                           FactsLinkCase{"file:///ingamefacts/a.php", false},
                                           FactsLinkCase{"http://game.example/ingamefacts/../admin.php", false},
                                           FactsLinkCase{"http://game.example/ingamefacts/%2E%2E/admin", false},
                                           FactsLinkCase{"http://game.example@evil/ingamefacts/a.php", false},
                                           FactsLinkCase{"http://game.example/INGAMEFACTS/a.php", false}));

struct FactsAddressCase {
  int32_t language;
  const char* lang;
};

class FactsAddressTest : public ::testing::TestWithParam<FactsAddressCase> {};

// The name and world are percent-encoded, so their own & and = can't start a new query field:
// "a&b=c d" becomes a%26b%3Dc%20d, with %20 rather than a plus for the space. The host goes in as
// given, port included.
TEST_P(FactsAddressTest, BuildsTheAddressWithEncodedValuesAndTheLanguage) {
  EXPECT_EQ(CGUI_HelpPages::FactsAddress("host:81", "a&b=c d", 42, "W/1", GetParam().language),
            std::string("http://host:81/ingamefacts/index.php?Username=a%26b%3Dc%20d&CharID=42&Lang=") +
                GetParam().lang + "&WorldID=W%2F1");
}

// Languages 1 to 3 have codes of their own; 0 and the unlisted 7 both fall back to ENG.
INSTANTIATE_TEST_SUITE_P(Cases, FactsAddressTest,
                         ::testing::Values(FactsAddressCase{1, "CTRAD"}, FactsAddressCase{2, "CSIMP"},
                                           FactsAddressCase{3, "BM"}, FactsAddressCase{0, "ENG"},
                                           FactsAddressCase{7, "ENG"}));

TEST_F(HelpPagesTest, FactsPageIsFetchedFromTheHostAndFollowsOnlyLinksUnderItsBase) {
  WebTestServer server;
  // Two pages joined into one body give two links, one above the other: the first stays under
  // /ingamefacts/, the second leaves it.
  server.Set("/ingamefacts/index.php", {Page("item.php?id=3", 10) + Page("/other/x.php", 10), 0});
  server.Set("/ingamefacts/item.php", {"<p>item</p>", 0});
  const std::string host = "127.0.0.1:" + std::to_string(server.Port());
  CGUI_Widget* front = pages->OpenFactsPage(1, "a&b=c", host.c_str(), 42, "World 1", 2, nullptr);
  EXPECT_EQ(front, Bar(1033));
  int32_t x, y, w, h;
  CGUI_Webform* facts = pages->GetWebform(CGUI_HelpPages::kFacts);
  facts->GetRect(&x, &y, &w, &h);
  // A single pane is centred both ways: (1024 - 512) / 2 = 256 and (768 - 512) / 2 = 128. Its bar
  // begins at 256 + 512 = 768, and the backdrop has a margin of 10 on the left.
  EXPECT_EQ((std::vector<int32_t>{x, y, w, h}), (std::vector<int32_t>{256, 128, 512, 512}));
  EXPECT_FLOAT_EQ(Bar(1033)->GetQuad().v[0].x, 768.0f);
  EXPECT_FLOAT_EQ(manager.GetBackdropQuad().v[0].x, 246.0f);
  EXPECT_FLOAT_EQ(manager.GetBackdropQuad().v[3].x, 781.0f);
  EXPECT_FLOAT_EQ(manager.GetBackdropQuad().v[3].y, 645.0f);
  // The fetch runs while frames are drawn, so this draws and sleeps until the navigation is
  // complete. It gives up after 500 rounds, at least 2.5 seconds, and leaves the failure to the
  // checks that follow. The last pump delivers the notices posted on the way.
  auto wait = [&] {
    for (int i = 0; i < 500 && !facts->GetNavigationCompleted(); ++i) {
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Pump();
  };
  wait();
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0], "/ingamefacts/index.php?Username=a%26b%3Dc&CharID=42&Lang=CSIMP&WorldID=World%201");
  // The second link ("/other/x.php") lies outside the base: refused.
  int32_t secondY = 0;
  // The second link's height on the screen depends on the height of a text line, so rows are tried
  // one by one from 20 down, below the row used for the first link. The last address names a link
  // even when it was refused, which is how the hit is noticed.
  for (int32_t yy = 20; yy < 200 && !secondY; ++yy) {
    Click(256 + 10, 128 + yy);
    if (!facts->GetLastAddress().empty() && facts->GetLastAddress().find("/other/") != std::string::npos) secondY = yy;
  }
  ASSERT_NE(secondY, 0);
  // Still only the first request: refusing the link sent nothing to the server.
  EXPECT_EQ(server.Requests().size(), 1u);
  Click(256 + 10, 128 + 5);
  wait();
  EXPECT_EQ(server.Requests().size(), 2u);
  // The relative link is resolved against the folder of the page it stands on.
  EXPECT_EQ(facts->GetPageAddress(), "http://" + host + "/ingamefacts/item.php?id=3");
  // A first argument of 0 closes the page; the null strings are never needed then.
  pages->OpenFactsPage(0, nullptr, nullptr, 0, nullptr, 0, nullptr);
  EXPECT_EQ(Bar(1033)->IsVisible(), 0);
  EXPECT_EQ(facts->HasFocus(), 0);
}

// No pane has been created yet, so closing must cope with a missing webform, which GetWebform
// reports as null.
TEST_F(HelpPagesTest, ClosingWhenNothingIsOpenOnlyHidesTheWindows) {
  EXPECT_EQ(pages->OpenFactsPage(0, nullptr, nullptr, 0, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(pages->OpenHelpPages(0, 0, nullptr), nullptr);
  EXPECT_EQ(pages->GetWebform(CGUI_HelpPages::kFacts), nullptr);
  EXPECT_EQ(Bar(1033)->IsVisible(), 0);
  Frame();  // nothing open, nothing drawn
}

}  // namespace
}  // namespace hx::test
