// The web page control on the recording device: the page drawn into its texture, scrolling,
// link clicks reported (never followed), the query decoder, temporary pages, mouse routing and
// pages fetched from a loopback server (slow, oversized, stopped and restarted in flight).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "gui/Webform.h"
#include "platform/gfx/Gfx.h"
#include "platform/window/Window.h"
#include "tests/common/ImageFileWriters.h"
#include "tests/common/RefusedThreadStart.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/WebTestServer.h"

namespace hx::test {
namespace {

using platform::LPARAM;

// The y value goes in the high 16 bits and x in the low 16, as the mouse messages carry them:
// Point(10, 5) gives 0x0005000A. Narrowing x to 16 bits first keeps a negative x from spreading
// its sign bits over y.
LPARAM Point(int32_t x, int32_t y) { return static_cast<LPARAM>((static_cast<uint32_t>(y) << 16) | static_cast<uint16_t>(x)); }

// The WM_COMMAND notices posted to this thread (owner window null), as (id, code).
std::vector<std::pair<uint32_t, uint32_t>> TakeNotices() {
  std::vector<std::pair<uint32_t, uint32_t>> notices;
  platform::MSG msg{};
  // The same message number as lower and upper filter bound takes WM_COMMAND alone and leaves
  // other messages queued. Removing the notices means that a call reports just what was posted
  // since the previous one, so tests call this both to check and to discard.
  while (platform::PeekMessageA(&msg, nullptr, platform::WM_COMMAND, platform::WM_COMMAND, platform::PM_REMOVE))
    notices.emplace_back(static_cast<uint32_t>(msg.wParam & 0xffff), static_cast<uint32_t>((msg.wParam >> 16) & 0xffff));
  return notices;
}

using Notices = std::vector<std::pair<uint32_t, uint32_t>>;

// The link sits in the top left corner, where Click(10, 5) hits it. The HTML entity &amp; becomes
// a plain & in the reported address, while %41 and + stay encoded there and are decoded only in
// the query list.
const char* kLinkPage =
    "<html><body style=\"margin:0\"><p style=\"margin:0\"><a href=\"next.html?a=1&amp;b=%41+c\">"
    "LINKLINKLINK</a></p><div style=\"height:1000px\"></div></body></html>";

// Holds one control, created anew for each test with id 1005, 200 pixels wide and 100 high, using
// a temporary folder and a clock that stands still until a test moves it. Many expected values
// below follow from that size, such as the furthest scroll offset, the height of an empty page and
// the points that count as outside.
class WebformTest : public GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    // Tests in one process share the thread's message queue, so notices left by an earlier test
    // have to go before exact comparisons can hold.
    TakeNotices();
    webform = CGUI_Webform::CreateInstance(nullptr, 1005, &renderer);
    ASSERT_NE(webform, nullptr);
    // The lambda reads the member at each call, so a test advances time by adding to now. It
    // captures the fixture, which is why the control has to be deleted before the fixture goes.
    webform->SetClock([this] { return now; });
    webform->SetFolder(dir.Path());
    webform->SetRect(0, 0, 200, 100);
  }
  void TearDown() override {
    // Tests that delete the control themselves leave the pointer null, so this call is also made
    // with a null control. It runs before the base TearDown because the control was created on the
    // fixture's renderer.
    DeleteWebform(&webform);
    EXPECT_EQ(webform, nullptr);
    GuiFixture::TearDown();
  }
  // Texel (x, y) of the control's texture as 0xRRGGBB.
  uint32_t Texel(int32_t x, int32_t y) {
    auto* texture = static_cast<platform::gfx::Texture*>(webform->GetTexture()->texture);
    platform::gfx::D3DLOCKED_RECT locked{};
    EXPECT_GE(texture->LockRect(0, &locked, nullptr, platform::gfx::D3DLOCK_READONLY), 0);
    uint32_t p = 0;
    // Rows are Pitch bytes apart, which can be more than width times 4, so y is multiplied by the
    // pitch and only x by the texel size. The mask on return drops the top byte, leaving alpha out
    // of the comparisons.
    std::memcpy(&p, static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
    texture->UnlockRect(0);
    return p & 0xffffff;
  }
  void Frame() {
    renderer.BeginFrame(0, 0);
    webform->Render(nullptr);
    renderer.EndFrame(0.0f);
  }
  // Renders frames until the fetched page arrives (or the time runs out).
  bool WaitForDocument(int32_t ms) {
    // Real time is used here, not the test clock, because the transfer runs on its own thread
    // while now stands still. Each pass lets Update look for a finished fetch. False means the
    // time ran out, so callers assert on the result before they look at the page.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      webform->Update();
      if (webform->GetNavigationCompleted()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  void Click(int32_t x, int32_t y) {
    // Press and release at the same point make one click; the 1 is the wParam flag for the left
    // button being held, which is gone again at the release.
    webform->ForwardMouseMessage(platform::WM_LBUTTONDOWN, 1, Point(x, y));
    webform->ForwardMouseMessage(platform::WM_LBUTTONUP, 0, Point(x, y));
  }

  uint32_t now = 1000;
  CGUI_Webform* webform = nullptr;
};

TEST_F(WebformTest, LocalPageIsDrawnIntoTheTextureAndScrollingMovesIt) {
  // A 40 x 20 red PNG below a heading, then a long page.
  std::vector<uint8_t> red;
  for (int i = 0; i < 40 * 20; ++i) red.insert(red.end(), {255, 0, 0});
  dir.Write("red.png", WritePng(40, 20, red, false));
  const std::string page = dir.Write(
      "help.html",
      "<html><body style=\"margin:0\"><h1 style=\"margin:0;height:30px\">Title</h1>"
      "<img src=\"red.png\"><p>Some text</p><div style=\"height:600px\"></div>"
      "<div style=\"background-color:#0000ff;height:20px\"></div></body></html>");
  webform->Go(page.c_str());
  // A local page is loaded inside Go: its notice 3 is already queued before any frame is drawn.
  // Fetched pages post theirs later.
  EXPECT_EQ(TakeNotices(), (Notices{{1005, 3}}));
  Frame();
  // The heading is 30 pixels high and the image 40 x 20, so the image covers x 0 to 39 and y 30 to
  // 49. The point (10, 40) is inside it and (150, 40) is to its right.
  EXPECT_EQ(Texel(10, 40), 0xff0000u);    // the image under the heading
  EXPECT_EQ(Texel(150, 40), 0xffffffu);   // page background beside it
  bool dark = false;                      // the heading's text
  // Where the glyphs fall depends on the font, so the heading area is searched for one dark texel
  // instead of testing a fixed point. The low byte is enough to tell dark text from the white
  // background.
  for (int32_t x = 0; x < 60 && !dark; ++x)
    for (int32_t y = 0; y < 30 && !dark; ++y) dark = (Texel(x, y) & 0xff) < 0x40;
  EXPECT_TRUE(dark);
  int32_t w = 0, h = 0;
  webform->GetScrollSize(&w, &h);
  // Only a lower bound of 670 is checked, because the paragraph adds a height that depends on the
  // font.
  EXPECT_GE(h, 30 + 20 + 600 + 20);
  EXPECT_EQ(w, 200);
  // The control shows 100 rows, so h - 100 is the furthest offset. The blue strip then fills rows
  // 80 to 99 of the texture, and the row read below, 89, lies within it. A larger request, tried
  // at the end, is held at the same offset.
  webform->ScrollTo(0, h - 100);
  EXPECT_EQ(webform->GetScrollY(), h - 100);
  Frame();
  EXPECT_EQ(Texel(10, 99 - 10), 0x0000ffu);  // the blue strip at the bottom of the page
  webform->ScrollTo(0, 1 << 20);
  EXPECT_EQ(webform->GetScrollY(), h - 100);
}

TEST_F(WebformTest, CaptureRunsEvery150MsOrWhenARedrawIsNeeded) {
  webform->Go(dir.Write("a.html", "<p>x</p>").c_str());
  Frame();  // redraw needed
  const std::string first = dir.Write("b.html", "<body style=\"background:#00ff00\"></body>");
  EXPECT_EQ(webform->GetRedrawNeeded(), 0);
  // 100 ms is short of the capture interval, so this frame has no reason to capture again. The
  // second page has only been written to disk so far, and the texture still shows the first one.
  now += 100;
  Frame();
  EXPECT_EQ(Texel(5, 5), 0xffffffu);
  // The clock has not moved since the last frame; the green texel therefore shows that the redraw
  // request alone is enough for a capture.
  webform->Go(first.c_str());  // a new page asks for a redraw
  Frame();
  EXPECT_EQ(Texel(5, 5), 0x00ff00u);
  const GUIVertex* quad = webform->GetPageQuad();
  EXPECT_FLOAT_EQ(quad[3].x, 200.0f);
  // The page fills only part of a 512 x 512 texture, so the quad's far corner stops at 200/512 =
  // 0.390625 across and 100/512 = 0.1953125 down.
  EXPECT_FLOAT_EQ(quad[3].u, 200.0f / 512.0f);
  EXPECT_FLOAT_EQ(quad[3].v, 100.0f / 512.0f);
}

TEST_F(WebformTest, LinkClickPostsNotice2WithTheAddressAndDoesNotChangeThePage) {
  const std::string page = dir.Write("index.html", kLinkPage);
  webform->Go(page.c_str());
  // Discards the notice 3 of the page load, so that the comparison after the click sees the
  // click's notice alone.
  TakeNotices();
  int32_t h0 = 0;
  webform->GetScrollSize(nullptr, &h0);
  Click(10, 5);
  EXPECT_EQ(TakeNotices(), (Notices{{1005, 2}}));
  EXPECT_EQ(webform->GetLastAddress(), "file://" + dir.Path() + "/next.html?a=1&b=%41+c");
  EXPECT_EQ(webform->GetLastAddressWide(), platform::Utf8ToUtf16(webform->GetLastAddress()));
  const std::vector<char> query = webform->GetLastQuery();
  // The length has to be given because the list contains zero bytes, at which a plain C string
  // would end: 2 + 2 + 2 + 4 bytes for the four strings and 1 for the closing empty one make 11.
  // The literal is split so that "\0" followed by "1" is not read as one octal escape.
  EXPECT_EQ(std::string(query.begin(), query.end()), std::string("a\0" "1\0" "b\0" "A c\0" "\0", 11));
  int32_t h1 = 0;
  webform->GetScrollSize(nullptr, &h1);
  EXPECT_EQ(h1, h0);  // still the same page
  Click(10, 500);     // no link there
  EXPECT_TRUE(TakeNotices().empty());
}

// A GET form: a text field at (0, 0), a password field at (0, 30), a hidden value; a text area
// at (0, 60) outside the form.
const char* kFormPage =
    "<html><body style=\"margin:0\"><form action=\"find.html\" method=\"get\">"
    "<div style=\"height:30px\"><input name=\"q\" value=\"ab\"></div>"
    "<div style=\"height:30px\"><input type=\"PASSWORD\" name=\"pw\"></div>"
    "<input type=\"hidden\" name=\"h\" value=\"1 2\"></form>"
    "<textarea name=\"t\">x</textarea><p>plain text</p></body></html>";

TEST_F(WebformTest, TextFieldsTakeTheFocusAndTypedCharactersAndReturnSubmitsTheFormByItsGetAction) {
  webform->Go(dir.Write("form.html", kFormPage).c_str());
  TakeNotices();
  EXPECT_EQ(webform->IsTextInputFocused(), 0);
  EXPECT_EQ(webform->InputChar(u'z'), 0);  // no field has the focus
  Click(20, 8);
  ASSERT_EQ(webform->IsTextInputFocused(), 1);
  // The field starts as "ab". Typing c gives "abc", the backspace takes it back to "ab", and "d e"
  // makes "abd e".
  for (char16_t c : std::u16string(u"c\bd e")) EXPECT_EQ(webform->InputChar(c), 1);
  EXPECT_EQ(webform->Page().GetFieldValue("q"), u"abd e");
  Click(20, 38);  // the password field
  ASSERT_EQ(webform->IsTextInputFocused(), 1);
  for (char16_t c : std::u16string(u"s&=")) webform->InputChar(c);
  EXPECT_EQ(webform->Page().GetFieldValue("q"), u"abd e");
  EXPECT_EQ(webform->Page().GetFieldValue("pw"), u"s&=");
  EXPECT_TRUE(TakeNotices().empty());
  webform->InputChar(13);
  EXPECT_EQ(TakeNotices(), (Notices{{1005, 2}}));
  // Values are encoded in document order, the hidden one included: a space becomes +, & becomes
  // %26 and = becomes %3D, so typed separators cannot split the query. The text area is outside
  // the form and does not appear.
  EXPECT_EQ(webform->GetLastAddress(), "file://" + dir.Path() + "/find.html?q=abd+e&pw=s%26%3D&h=1+2");
  // A text area takes lines; Return there submits nothing.
  Click(20, 70);
  ASSERT_EQ(webform->IsTextInputFocused(), 1);
  webform->InputChar(13);
  webform->InputChar(u'y');
  // The carriage return is stored as a single line feed behind the initial "x".
  EXPECT_EQ(webform->Page().GetFieldValue("t"), u"x\ny");
  EXPECT_TRUE(TakeNotices().empty());
  // Plain text, and a click outside the control, leave no field focused.
  Click(20, 120);
  EXPECT_EQ(webform->IsTextInputFocused(), 0);
  Click(20, 8);
  webform->ForwardMouseMessage(platform::WM_LBUTTONDOWN, 1, Point(500, 500));
  EXPECT_EQ(webform->IsTextInputFocused(), 0);
}

TEST_F(WebformTest, TheCaretStandsBehindTheFocusedFieldsTextAndAnOverlongValueIsCut) {
  webform->Go(dir.Write("form.html", kFormPage).c_str());
  Frame();
  EXPECT_EQ(webform->IsCaretShown(), 0);
  Click(20, 8);
  Frame();
  ASSERT_EQ(webform->IsCaretShown(), 1);
  const GUIVertex* caret = webform->GetCaretQuad();
  const float x0 = caret[0].x;
  EXPECT_GT(x0, 3.0f);  // behind "ab"
  // Corners 0 and 3 of a quad are opposite each other, so their difference is the caret's size: 2
  // wide and 13 high.
  EXPECT_FLOAT_EQ(caret[3].x - caret[0].x, 2.0f);
  EXPECT_FLOAT_EQ(caret[3].y - caret[0].y, 13.0f);
  EXPECT_EQ(caret[0].colour, 0xff000000u);
  webform->InputChar(u'W');
  Frame();
  EXPECT_GT(webform->GetCaretQuad()[0].x, x0);
  for (int i = 0; i < 5000; ++i) webform->InputChar(u'x');
  // The limit counts the text already there: "ab" and "W" take three places, leaving room for 1021
  // of the 5000 characters typed.
  EXPECT_EQ(webform->Page().GetFieldValue("q").size(), 1024u);
}

TEST_F(WebformTest, DoubleClicksAreNotForwardedAndClicksOutsideGiveTheFocusBack) {
  webform->Go(dir.Write("index.html", kLinkPage).c_str());
  TakeNotices();
  // A result of 0 means that the control did not take the message. Neither a double click nor a
  // move without a prior press is taken, even over the link.
  EXPECT_EQ(webform->ForwardMouseMessage(platform::WM_LBUTTONDBLCLK, 1, Point(10, 5)), 0);
  EXPECT_EQ(webform->ForwardMouseMessage(platform::WM_RBUTTONDBLCLK, 1, Point(10, 5)), 0);
  EXPECT_EQ(webform->ForwardMouseMessage(platform::WM_MOUSEMOVE, 0, Point(10, 5)), 0);
  EXPECT_TRUE(TakeNotices().empty());
  EXPECT_EQ(webform->ForwardMouseMessage(platform::WM_LBUTTONDOWN, 1, Point(10, 5)), 1);
  EXPECT_EQ(webform->HasFocus(), 1);
  // The control is 200 wide, so x = 201 lies outside. The press is not taken, yet it still has the
  // effect of removing the focus.
  EXPECT_EQ(webform->ForwardMouseMessage(platform::WM_LBUTTONDOWN, 1, Point(201, 5)), 0);
  EXPECT_EQ(webform->HasFocus(), 0);
  webform->SetEnabled(0);
  EXPECT_EQ(webform->ForwardMouseMessage(platform::WM_LBUTTONUP, 0, Point(10, 5)), 0);
  EXPECT_TRUE(TakeNotices().empty());
}

// The expected list is a std::string with an explicit length, since it holds zero bytes between
// and after its entries.
struct QueryCase {
  const char* address;
  std::string list;
};

class WebformQueryTest : public ::testing::TestWithParam<QueryCase> {};

TEST_P(WebformQueryTest, DecodesTheQueryList) {
  const std::vector<char> list = CGUI_Webform::DecodeQuery(GetParam().address);
  EXPECT_EQ(std::string(list.begin(), list.end()), GetParam().list);
}

// Names and values alternate, each ended by a zero byte, and one more zero closes the list, so no
// query gives a single zero. A cut-off escape such as %4 stays as written, while %00 and %zz each
// become a lone %. A name without = gets an empty value, the empty piece between two & is skipped,
// and only the first ? and the first = split.
INSTANTIATE_TEST_SUITE_P(Cases, WebformQueryTest,
                         ::testing::Values(QueryCase{"x?a=1&b=%41+c", std::string("a\0" "1\0" "b\0" "A c\0" "\0", 11)},
                                           QueryCase{"x", std::string("\0", 1)},
                                           QueryCase{"x?n=%4", std::string("n\0" "%4\0" "\0", 6)},
                                           QueryCase{"x?n=%00&m=%zz", std::string("n\0" "%\0" "m\0" "%\0" "\0", 9)},
                                           QueryCase{"x?n&&m=%6a%6A", std::string("n\0" "\0" "m\0" "jj\0" "\0", 9)},
                                           QueryCase{"x?a=b=c?d", std::string("a\0" "b=c?d\0" "\0", 9)}));

TEST_F(WebformTest, TemporaryPageIsShownThenDeletedAndMisuseIsRefused) {
  // The cast picks the char overload, since a bare null would fit both pointer versions of Go.
  // Null asks for the page prepared through Ready.
  webform->Go(static_cast<const char*>(nullptr));  // nothing was Ready
  EXPECT_TRUE(TakeNotices().empty());
  std::FILE* file = webform->Ready();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(webform->Ready(), nullptr);
  const std::string path = webform->GetPreparedPath();
  EXPECT_NE(path.find("/wbf"), std::string::npos);
  EXPECT_EQ(path.substr(path.size() - 5), ".html");
  // The test writes to the stream but does not close it. The text may still be in the stream's
  // buffer, so Go(null) has to bring it to disk before it loads the page.
  std::fputs("<body style=\"background:#ff00ff\"></body>", file);
  webform->Go("elsewhere.html");  // refused while a page is prepared
  EXPECT_TRUE(TakeNotices().empty());
  EXPECT_TRUE(std::filesystem::exists(path));
  webform->Go(static_cast<const char16_t*>(nullptr));
  EXPECT_EQ(TakeNotices(), (Notices{{1005, 3}}));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(webform->GetPreparedPath(), "");
  Frame();
  EXPECT_EQ(Texel(3, 3), 0xff00ffu);
  // A name in use is skipped.
  std::FILE* second = webform->Ready();
  ASSERT_NE(second, nullptr);
  const std::string secondPath = webform->GetPreparedPath();
  // Deleting the control while a page is still prepared removes its file too, so an unused
  // temporary page is not left behind.
  DeleteWebform(&webform);
  EXPECT_FALSE(std::filesystem::exists(secondPath));
}

TEST_F(WebformTest, OverlongAddressesAreRefusedNotCut) {
  const std::string page = dir.Write("long.html", "<a href=\"" + std::string(300, 'x') + "\">LINKLINKLINK</a>");
  webform->Go(page.c_str());
  TakeNotices();
  // This page keeps its default body margin, so the click is a little further in than on pages
  // that set the margin to 0.
  Click(12, 12);
  EXPECT_TRUE(TakeNotices().empty());
  EXPECT_EQ(webform->GetLastAddress(), "");
  webform->Go(("/" + std::string(400, 'y')).c_str());
  EXPECT_TRUE(TakeNotices().empty());
}

// The server is a member, so it exists before SetUp and is destroyed after TearDown. The control,
// with any fetch still running, is deleted first.
class WebformFetchTest : public WebformTest {
 protected:
  WebTestServer server;
};

TEST_F(WebformFetchTest, RemotePageArrivesWithoutBlockingAndItsLinksResolveOnTheServer) {
  server.Set("/facts/index.html", {"<body style=\"margin:0\"><a href=\"item.html?id=7\">LINKLINKLINK</a></body>", 0});
  const std::string address = server.Base() + "/facts/index.html?lang=1";
  webform->Go(address.c_str());
  EXPECT_TRUE(TakeNotices().empty());  // not yet
  ASSERT_TRUE(WaitForDocument(5000));
  EXPECT_EQ(TakeNotices(), (Notices{{1005, 3}}));
  EXPECT_EQ(webform->TakeNoticePosted(), 1);
  // The server looks pages up by path without the query, but records the request with it. This
  // shows that the query was sent, and that the page was fetched once.
  EXPECT_EQ(server.Requests(), (std::vector<std::string>{"/facts/index.html?lang=1"}));
  Click(10, 5);
  EXPECT_EQ(webform->GetLastAddress(), server.Base() + "/facts/item.html?id=7");
}

TEST_F(WebformFetchTest, SlowAndOversizedPagesShowNothingAndNeverStallAFrame) {
  // Each page breaks one limit set below: 3000 ms of delay against 1000 ms in total, and 300000
  // bytes against 100000.
  server.Set("/slow", {"<p>late</p>", 3000});
  server.Set("/big", {std::string(300000, 'a'), 0});
  CGUI_WebFetch::Limits limits;
  limits.totalMs = 1000;  // a fetch that blocked the frame would hold it at least this long
  limits.maxBytes = 100000;
  webform->Fetch().SetLimits(limits);
  for (const char* path : {"/slow", "/big"}) {
    webform->Go((server.Base() + path).c_str());
    const auto start = std::chrono::steady_clock::now();
    Frame();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500)) << path;
    ASSERT_TRUE(WaitForDocument(4000)) << path;
    int32_t h = 0;
    webform->GetScrollSize(nullptr, &h);
    // An empty page reports the control's own height of 100. The failed fetch still posts notice
    // 3, so whoever waits for the page is told that it has ended.
    EXPECT_EQ(h, 100) << path;  // an empty page
    EXPECT_EQ(TakeNotices(), (Notices{{1005, 3}})) << path;
  }
}

// The system gives the fetch no worker thread: the page fails at once with the reason logged,
// shows empty and reports its end; the next fetch, with threads again, arrives.
TEST_F(WebformFetchTest, AFetchWhoseThreadCannotStartFailsWithTheReasonLoggedAndTheNextArrives) {
  server.Set("/fast", {"<body style=\"background:#00ffff\"></body>", 0});
  std::mutex lock;
  std::string logged;
  // The sink uses local variables by reference, so it has to be removed before they go out of
  // scope. The lock is there because text can be logged from a thread other than the test's.
  platform::SetDebugSink([&](const char* text) {
    std::lock_guard<std::mutex> hold(lock);
    logged += text;
  });
  {
    // The inner block limits the refusal to the first fetch; after it, threads can start again.
    // With no transfer to wait for, 100 ms is ample for the failure to show.
    RefusedThreadStart refused({"web fetch"});
    webform->Go((server.Base() + "/fast").c_str());
    EXPECT_EQ(refused.Refused(), 1);
    ASSERT_TRUE(WaitForDocument(100));
  }
  platform::SetDebugSink(nullptr);
  EXPECT_NE(logged.find("Webform: fetching " + server.Base() + "/fast failed: the fetch thread cannot start ("),
            std::string::npos)
      << logged;
  EXPECT_EQ(webform->Fetch().Poll(), CGUI_WebFetch::State::Failed);
  EXPECT_TRUE(server.Requests().empty());
  int32_t h = 0;
  webform->GetScrollSize(nullptr, &h);
  EXPECT_EQ(h, 100);  // an empty page
  EXPECT_EQ(TakeNotices(), (Notices{{1005, 3}}));
  webform->Go((server.Base() + "/fast").c_str());
  ASSERT_TRUE(WaitForDocument(3000));
  Frame();
  EXPECT_EQ(Texel(3, 3), 0x00ffffu);
}

TEST_F(WebformFetchTest, StoppingAndRestartingWhileAFetchIsInFlight) {
  server.Set("/slow", {"<p>late</p>", 5000});
  server.Set("/fast", {"<body style=\"background:#00ffff\"></body>", 0});
  webform->Go((server.Base() + "/slow").c_str());
  // Gives the slow transfer time to get under way, so that the next Go really interrupts one in
  // flight.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const auto start = std::chrono::steady_clock::now();
  webform->Go((server.Base() + "/fast").c_str());  // the slow transfer is stopped
  ASSERT_TRUE(WaitForDocument(3000));
  // The slow page takes 5000 ms, so finishing within 2000 shows that the second fetch did not wait
  // for the first. Only one notice follows, as the stopped fetch reports nothing.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
  Frame();
  EXPECT_EQ(Texel(3, 3), 0x00ffffu);
  EXPECT_EQ(TakeNotices(), (Notices{{1005, 3}}));
  webform->Go((server.Base() + "/slow").c_str());
  DeleteWebform(&webform);  // destroyed in flight
}

}  // namespace
}  // namespace hx::test
