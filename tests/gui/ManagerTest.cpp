// GUI manager: characters through the keyboard code page (double-byte pairs, held lead bytes,
// language changes), control characters, input-method results, bring-to-front, right-press
// focus and the press on empty space.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "gui/Panel.h"
#include "gui/TextBox.h"
#include "gui/TextContext.h"
#include "platform/window/Window.h"
#include "tests/gui/FakeFont.h"
#include "tests/gui/GuiTestSupport.h"

namespace hx::test {
namespace {

// Sets LANG (and clears LC_ALL, LC_CTYPE) while alive.
class Locale {
 public:
  // Old values are copied into strings before anything changes, because a pointer from getenv may
  // not survive setenv or unsetenv. LC_ALL and LC_CTYPE take precedence over LANG, so they have to
  // be cleared for lang to count.
  explicit Locale(const char* lang) {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* value = std::getenv(name);
      // An empty optional means the variable was not set, which is different from being set to an
      // empty string.
      m_Saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    setenv("LANG", lang, 1);
  }
  // Puts back each variable as it was, and removes those that did not exist, so later tests in the
  // process see the old environment.
  ~Locale() {
    for (const auto& [name, value] : m_Saved) {
      if (value)
        setenv(name, value->c_str(), 1);
      else
        unsetenv(name);
    }
  }

 private:
  // The names are string literals, so keeping bare pointers to them is enough; the values need
  // copies of their own.
  std::vector<std::pair<const char*, std::optional<std::string>>> m_Saved;
};

// Holds a small tree with one focusable panel, id 5. The tree belongs to the fixture and so
// outlives the listeners, which are locals of the test bodies.
class ManagerCharTest : public ::testing::Test {
 protected:
  // Makes the panel once and reuses it if called again. The root is set before the focus widget,
  // because the focus is given by id alone and needs a tree to be found in.
  void Attach(RecordingListener& listener) {
    root.SetGroup(1);
    if (!field) {
      auto panel = std::make_unique<CGUI_Panel>();
      panel->Setup(nullptr, MakeQuad(0, 0, 99, 99));
      panel->SetId(5);
      field = root.AddChild(std::move(panel));
    }
    listener.SetRoot(&root);
    listener.SetFocusWidget(5);
  }
  // Picks the characters out of the event log in order of arrival; the a field of an event carries
  // the character. Pass another code to read control characters in the same way.
  static std::vector<int32_t> Chars(const RecordingListener& listener, int32_t code = GUI_EV_CHAR) {
    std::vector<int32_t> chars;
    for (const GuiEventRecord& e : listener.events)
      if (e.code == code) chars.push_back(e.a);
    return chars;
  }

  CGUI_Widget root;
  CGUI_Widget* field = nullptr;
};

// A new listener is created under each locale. The Hong Kong case gives 950 although its encoding
// is UTF-8, so the language and region count there, not the encoding part.
TEST_F(ManagerCharTest, CodePageFollowsTheLocale) {
  {
    Locale locale("zh_CN.GBK");
    EXPECT_EQ(RecordingListener().GetKeyboardCodePage(), 936);
  }
  {
    Locale locale("zh_HK.UTF-8");
    EXPECT_EQ(RecordingListener().GetKeyboardCodePage(), 950);
  }
  {
    Locale locale("de_DE.UTF-8");
    EXPECT_EQ(RecordingListener().GetKeyboardCodePage(), 1252);
  }
}

TEST_F(ManagerCharTest, DoubleByteCharacterArrivesAfterItsTrailByte) {
  Locale locale("zh_CN.GBK");
  RecordingListener listener;
  Attach(listener);
  // A lead byte is reported as used, 1, although no event goes out yet; it waits as the one held
  // byte. 0xD0 then completes the pair D6 D0, which is U+4E2D in code page 936.
  EXPECT_EQ(listener.InputChar(0xD6, 0), 1);
  EXPECT_TRUE(Chars(listener).empty());
  EXPECT_EQ(listener.GetHeldByteCount(), 1);
  listener.InputChar(0xD0, 0);
  EXPECT_EQ(Chars(listener), (std::vector<int32_t>{0x4E2D}));
  listener.InputChar(0xD6D0, 0);  // both bytes in one code
  listener.InputChar(0x80, 0);    // leads nothing: unchanged
  listener.InputChar(u'a', 0);
  EXPECT_EQ(Chars(listener), (std::vector<int32_t>{0x4E2D, 0x4E2D, 0x80, 'a'}));
}

// The trail byte here has the same value as the lead byte. The second 0xA4 must complete the pair,
// not be held as a new lead.
TEST_F(ManagerCharTest, Big5PairsConvertToo) {
  Locale locale("zh_TW.BIG5");
  RecordingListener listener;
  Attach(listener);
  listener.InputChar(0xA4, 0);
  listener.InputChar(0xA4, 0);
  EXPECT_EQ(Chars(listener), (std::vector<int32_t>{0x4E2D}));
}

TEST_F(ManagerCharTest, LanguageChangeDropsAHeldByte) {
  Locale locale("zh_CN.GBK");
  RecordingListener listener;
  Attach(listener);
  listener.InputChar(0xD6, 0);
  // The message is watched but not claimed, hence 0. If the held 0xD6 stayed, the following 'a'
  // could be taken as its trail byte and vanish into a double-byte character.
  EXPECT_EQ(listener.HandleWindowMessage(nullptr, platform::WM_INPUTLANGCHANGE, 0, 0), 0);
  EXPECT_EQ(listener.GetHeldByteCount(), 0);
  listener.InputChar(u'a', 0);
  EXPECT_EQ(Chars(listener), (std::vector<int32_t>{'a'}));
}

TEST_F(ManagerCharTest, ControlCharactersDropAHeldLeadByteAndWideOnesPassWhole) {
  Locale locale("zh_CN.GBK");
  RecordingListener listener;
  Attach(listener);
  listener.InputControlChar(0xBA, 0);  // a virtual key in the lead-byte range: unchanged, not held
  EXPECT_EQ(listener.GetHeldByteCount(), 0);
  listener.InputChar(0xD6, 0);  // a lead byte held...
  ASSERT_EQ(listener.GetHeldByteCount(), 1);
  listener.InputControlChar(8, 0);  // ...and dropped by Backspace
  EXPECT_EQ(listener.GetHeldByteCount(), 0);
  listener.InputChar(u'b', 0);  // a character of its own, not a trail byte
  listener.InputControlChar(0x2190, 1);  // wide: the whole unit
  EXPECT_EQ(Chars(listener, GUI_EV_CONTROLCHAR), (std::vector<int32_t>{0xBA, 8, 0x2190}));
  EXPECT_EQ(Chars(listener), (std::vector<int32_t>{'b'}));
  // The second argument 1 marks a unit that is already wide, so it skips the code page; otherwise
  // 0x4E2D could be read as the two bytes 4E and 2D.
  listener.InputChar(0x4E2D, 1);
  EXPECT_EQ(Chars(listener).back(), 0x4E2D);
}

// The listener has neither root nor focus here. Characters go unused, 0, but WM_IME_CHAR is still
// claimed with 1.
TEST_F(ManagerCharTest, NothingWithoutFocusAndImeCharsAreSwallowed) {
  RecordingListener listener;
  EXPECT_EQ(listener.InputChar('a', 1), 0);
  EXPECT_EQ(listener.InputControlChar(8, 1), 0);
  EXPECT_EQ(listener.HandleWindowMessage(nullptr, platform::WM_IME_CHAR, 'a', 0), 1);
  EXPECT_EQ(listener.HandleWindowMessage(nullptr, platform::WM_COMMAND, platform::MAKEWPARAM(1005, 2), 0), 0);
  EXPECT_EQ(listener.IsPhoneticInputActive(), 0);
}

// ---- Input-method results through a headless window -----------------------------------------

RecordingListener* g_ImeListener = nullptr;

// The listener sees the message first, but its answer is dropped: the default procedure runs in
// either case.
platform::LRESULT ImeProc(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                          platform::LPARAM lParam) {
  if (g_ImeListener) g_ImeListener->HandleWindowMessage(window, message, wParam, lParam);
  return platform::DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(ManagerCharTest, CompositionResultGoesIntoTheFocusedTextBox) {
  platform::SetHeadlessWindows(true);
  platform::WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = ImeProc;
  wc.lpszClassName = "GuiImeTest";
  ASSERT_NE(platform::RegisterClassExA(&wc), 0);
  platform::HWND window =
      platform::CreateWindowExA(0, "GuiImeTest", "ime", 0, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  RecordingListener listener;
  root.SetGroup(1);
  FakeFont font;
  auto box = std::make_unique<CGUI_TextBox>();
  box->Setup(nullptr, MakeQuad(0, 0, 199, 19));
  box->SetFont(&font);
  box->SetMaxLines(1);
  box->SetId(5);
  // The tree takes ownership of the box; raw is kept to read the text afterwards.
  CGUI_TextBox* raw = static_cast<CGUI_TextBox*>(root.AddChild(std::move(box)));
  listener.SetRoot(&root);
  listener.SetFocusWidget(5);
  g_ImeListener = &listener;
  // The six bytes are UTF-8 for two characters: E4 B8 AD is U+4E2D and E6 96 87 is U+6587.
  platform::InjectText(window, "\xe4\xb8\xad\xe6\x96\x87");
  // The loop takes messages out of the queue until it is empty; dispatching each one runs ImeProc
  // and through it the listener.
  platform::MSG msg;
  while (platform::PeekMessageA(&msg, window, 0, 0, platform::PM_REMOVE)) platform::DispatchMessageA(&msg);
  g_ImeListener = nullptr;
  EXPECT_EQ(raw->GetText(), u"\u4e2d\u6587");
  // The length counts the two characters of the result, not its six UTF-8 bytes.
  EXPECT_EQ(listener.GetLastCompositionLength(), 2);
  // The window goes before its class, since a class cannot be unregistered while a window still
  // uses it. The headless switch is then set back for later tests.
  platform::DestroyWindow(window);
  platform::UnregisterClassA("GuiImeTest", nullptr);
  platform::SetHeadlessWindows(false);
}

// ---- Mouse and order ----------------------------------------------------------------------

TEST(ManagerTest, BringToFrontMovesADirectChildOnlyAndRightPressFocusesSilently) {
  CGUI_Widget root;
  root.SetGroup(1);
  // Panels are 50 units wide: 1 covers x 0 to 49 and 2 covers 20 to 69, so they overlap from 20 to
  // 49.
  auto make = [](int32_t id, float x) {
    auto panel = std::make_unique<CGUI_Panel>();
    panel->Setup(nullptr, MakeQuad(x, 0, x + 49, 49));
    panel->SetId(id);
    return panel;
  };
  CGUI_Widget* a = root.AddChild(make(1, 0));
  CGUI_Widget* b = root.AddChild(make(2, 20));
  a->AddChild(make(3, 0));
  RecordingListener listener;
  listener.SetRoot(&root);
  // Panel 3 is a child of panel 1, not of the root, so the call finds nothing to move.
  EXPECT_EQ(listener.BringToFront(3), nullptr);
  EXPECT_EQ(listener.BringToFront(1), a);
  // The last child in the list is the front one.
  EXPECT_EQ(root.GetChildList().back().get(), a);
  // The point 30, 10 lies in both panels. The hit may be a or its child, so the test rules out b
  // instead of naming the winner.
  EXPECT_NE(root.HitTest(30, 10), b);  // a and its child now lie on top
  (void)b;
  EXPECT_EQ(listener.OnLButtonDown(500, 500), 0);  // empty space: focus stays
  EXPECT_EQ(listener.GetFocusWidget(), nullptr);
  // x 60 is past the right edge of panel 1, so the press lands on b. The focus moves there, and
  // the loop below makes sure no focus event was sent for it.
  EXPECT_EQ(listener.OnRButtonDown(60, 10), 1);
  EXPECT_EQ(listener.GetFocusWidget(), b);
  for (const GuiEventRecord& e : listener.events) {
    EXPECT_NE(e.code, GUI_EV_FOCUSGAINED);
    EXPECT_NE(e.code, GUI_EV_FOCUSLOST);
  }
  // While the right button is held moves reach nobody.
  const size_t before = listener.events.size();
  listener.OnMouseMove(10, 10);
  EXPECT_EQ(listener.events.size(), before);
}

// The press ties the mouse to the left panel until the release. Moves over the right panel in
// between still go to the left one.
TEST(ManagerTest, DragWithoutEnterOrLeaveThenEnterAfterRelease) {
  CGUI_Widget root;
  root.SetGroup(1);
  auto left = std::make_unique<CGUI_Panel>();
  left->Setup(nullptr, MakeQuad(0, 0, 49, 49));
  left->SetId(1);
  auto right = std::make_unique<CGUI_Panel>();
  right->Setup(nullptr, MakeQuad(100, 0, 149, 49));
  right->SetId(2);
  root.AddChild(std::move(left));
  root.AddChild(std::move(right));
  RecordingListener listener;
  listener.SetRoot(&root);
  listener.OnMouseMove(10, 10);
  listener.OnLButtonDown(10, 10);
  listener.OnMouseMove(120, 10);
  // Not even an enter event may reach the right panel while the button is down.
  EXPECT_EQ(listener.CodesOf(2), std::vector<int32_t>{});
  EXPECT_EQ(listener.CodesOf(1).back(), GUI_EV_MOUSEMOVE);
  listener.OnLButtonUp(120, 10);
  // The release sends nothing to the right panel; the first move after it brings the enter event,
  // followed by the move itself.
  listener.OnMouseMove(121, 10);
  EXPECT_EQ(listener.CodesOf(2), (std::vector<int32_t>{GUI_EV_MOUSEENTER, GUI_EV_MOUSEMOVE}));
}

}  // namespace
}  // namespace hx::test

namespace hx::test {
namespace {

class ManagerRenderTest : public GuiFixture {};

TEST_F(ManagerRenderTest, TooltipFrameFollowsTheBox) {
  GuiTestClock clock(10000);
  // Declared before the root so that it outlives the widgets that use it.
  FakeFont font;
  CGUI_Widget root;
  root.SetGroup(1);
  auto owner = std::make_unique<CGUI_Panel>();
  owner->Setup(&renderer, MakeQuad(100, 200, 299, 399));
  owner->SetTooltip(u"HHHHHHHHHH", 10);
  CGUI_Widget* raw = root.AddChild(std::move(owner));
  RecordingListener listener;
  // No project is attached, so the box is built directly; its font and spacing are then set by
  // hand to make the sizes below predictable.
  listener.MakeTooltipBox(&renderer, MakeQuad(0, 0, 511, 255));
  CGUI_TextBox* box = listener.GetTooltipBox();
  box->SetFont(&font);
  box->SetFontHeight(14);
  box->SetLeftMargin(0);
  box->SetCharGap(0);
  box->SetLineGap(0);
  box->SetEditable(0);
  box->SetMaxLines(20);
  listener.SetRoot(&root);
  listener.OnMouseMove(166, 266);
  // The cursor has to rest on the owner for a while before the tooltip shows; one second is
  // enough.
  clock.Advance(1000);
  renderer.BeginFrame(0, 0);
  listener.Render();  // the widget's tooltip step takes the box
  ASSERT_EQ(listener.GetTooltipOwner(), raw);
  listener.Render();
  renderer.EndFrame(0.0f);
  int32_t x = 0, y = 0;
  box->GetRect(&x, &y, nullptr, nullptr);
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 300);
  // Ten letters of 10 units each give 100; one line of height 14 gives the height.
  EXPECT_EQ(box->GetTextWidth(), 100);
  EXPECT_EQ(box->GetTextHeight(), 14);
  // The frame hugs the text, not the 511 by 255 quad. The text ends at x 200 + 100 = 300; this
  // strip starts 2 units further on and is 2 wide, 302 to 304. It runs from 300 - 2 = 298 down to
  // 300 + 14 + 2 = 316.
  const GUIQuad& strip2 = listener.GetFrameWidget(1)->GetQuad();
  EXPECT_EQ(strip2.v[0].x, 302.0f);
  EXPECT_EQ(strip2.v[1].x, 304.0f);
  EXPECT_EQ(strip2.v[0].y, 298.0f);
  EXPECT_EQ(strip2.v[3].y, 316.0f);
  EXPECT_EQ(listener.GetFrameWidget(4)->GetQuad().v[0].x, 300.0f);
  // The cursor leaves: the owner is dropped and the hover state catches up.
  raw->SetVisible(0);
  // The cursor is still at 166, 266. Hiding the owner is enough, and the frame drops it without a
  // mouse message.
  listener.Render();
  EXPECT_EQ(listener.GetTooltipOwner(), nullptr);
}

TEST_F(ManagerRenderTest, DirtyTextRendersOnlyOnTicks) {
  GuiTestClock clock(10000);
  // The context and the font come before the root, since the box in the tree points to both.
  CGUI_TextContext context;
  FakeFont font;
  CGUI_Widget root;
  root.SetGroup(1);
  auto box = std::make_unique<CGUI_TextBox>();
  box->Setup(&renderer, MakeQuad(0, 0, 99, 19));
  box->SetTextContext(&context);
  box->SetFont(&font);
  CGUI_TextBox* raw = static_cast<CGUI_TextBox*>(root.AddChild(std::move(box)));
  RecordingListener listener;
  listener.SetRoot(&root);
  // The listener raises the same clock that the box reads through its text context; with separate
  // clocks the box would miss the tick.
  listener.UseClock(&context.Clock());
  listener.SetTickInterval(50);
  listener.Render();  // first tick
  raw->InsertText(u"a", 1, 0);
  clock.Advance(50);
  listener.Render();  // 50 ms: not more than the interval
  EXPECT_EQ(raw->IsDirty(), 1);
  // Now 51 ms have passed since the first tick, which is more than 50, so the box redraws and its
  // dirty mark goes.
  clock.Advance(1);
  listener.Render();
  EXPECT_EQ(raw->IsDirty(), 0);
  // The tick lasts for one frame: Render lowers the clock again before it returns.
  EXPECT_FALSE(context.Clock().IsRaised());
}

}  // namespace
}  // namespace hx::test
