// Input events to Windows-style messages: every injected event gives exactly the messages, with
// the wParam/lParam packing, that Windows gives.
#include <atomic>
#include <string>
#include <vector>

#include "WindowTestSupport.h"

namespace hx::test {
namespace {

using namespace platform;

// Feeds input events to a window and checks the exact list of messages that comes out. Each row
// pairs a function that injects events with its expected messages, and one parameterised test runs
// it and compares everything Drain returns, so an extra, missing or reordered message fails.
// Further tests cover a window class without double clicks, and the double-click time under a
// substituted clock. Held keys and buttons are state that outlasts a single event, so the fixture
// clears them with a focus change after each row.
struct TranslationRow {
  const char* name;
  void (*act)(HWND w);
  std::vector<Msg> expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its raw
// bytes.
void PrintTo(const TranslationRow& row, std::ostream* os) { *os << row.name; }

// A key's lParam holds the repeat count in the low word, the scan code in bits 16-23, the extended
// flag in bit 24, Alt in bit 29, "was down" in bit 30 and "released" in bit 31. So 'A', scan code
// 0x1E, goes down as 0x001E0001 and up as 0xC01E0001. For composed text wParam is the last
// character of the run: U+4F60 U+597D gives 0x597D.
const TranslationRow kRows[] = {
    {"KeyDown", [](HWND w) { InjectKey(w, 'A', true); }, {{WM_KEYDOWN, 'A', 0x001E0001}}},
    {"KeyUp",
     [](HWND w) {
       InjectKey(w, 'A', true);
       InjectKey(w, 'A', false);
     },
     {{WM_KEYDOWN, 'A', 0x001E0001}, {WM_KEYUP, 'A', static_cast<LPARAM>(0xC01E0001u)}}},
    {"RepeatMarksKeyAlreadyDown",
     [](HWND w) {
       InjectKey(w, 'W', true);
       // The last argument marks an auto-repeat. It sets bit 30, turning 0x0011 into 0x4011 in the
       // high word, while the count stays 1.
       InjectKey(w, 'W', true, true);
     },
     {{WM_KEYDOWN, 'W', 0x00110001}, {WM_KEYDOWN, 'W', 0x40110001}}},
    {"EnterAlsoGivesItsCharacter", [](HWND w) { InjectKey(w, VK_RETURN, true); },
     {{WM_KEYDOWN, VK_RETURN, 0x001C0001}, {WM_CHAR, 13, 0x001C0001}}},
    {"BackspaceTabEscapeGiveCharacters",
     [](HWND w) {
       // These keys give their character from the key press itself, right after the key-down and
       // with the same lParam; no text is injected.
       InjectKey(w, VK_BACK, true);
       InjectKey(w, VK_TAB, true);
       InjectKey(w, VK_ESCAPE, true);
     },
     {{WM_KEYDOWN, VK_BACK, 0x000E0001},
      {WM_CHAR, 8, 0x000E0001},
      {WM_KEYDOWN, VK_TAB, 0x000F0001},
      {WM_CHAR, 9, 0x000F0001},
      {WM_KEYDOWN, VK_ESCAPE, 0x00010001},
      {WM_CHAR, 27, 0x00010001}}},
    {"CtrlLetterGivesControlCharacter",
     [](HWND w) {
       InjectKey(w, VK_LCONTROL, true);
       // The control character is the letter's low five bits: 'C' is 0x43, which gives 3.
       InjectKey(w, 'C', true);
     },
     {{WM_KEYDOWN, VK_CONTROL, 0x001D0001}, {WM_KEYDOWN, 'C', 0x002E0001}, {WM_CHAR, 3, 0x002E0001}}},
    {"AltMakesSystemKeys",
     [](HWND w) {
       InjectKey(w, VK_LMENU, true);
       // While Alt is held, keys become system keys with bit 29 set: scan code 0x2D gives
       // 0x202D0001. Alt's own release still carries the bit, hence 0xE0380001.
       InjectKey(w, 'X', true);
       InjectKey(w, 'X', false);
       InjectKey(w, VK_LMENU, false);
     },
     {{WM_SYSKEYDOWN, VK_MENU, 0x20380001},
      {WM_SYSKEYDOWN, 'X', 0x202D0001},
      {WM_SYSKEYUP, 'X', static_cast<LPARAM>(0xE02D0001u)},
      {WM_SYSKEYUP, VK_MENU, static_cast<LPARAM>(0xE0380001u)}}},
    {"F10IsASystemKeyWithoutAlt",
     [](HWND w) {
       // F10 uses the system messages even alone, but bit 29 stays clear because Alt is up.
       InjectKey(w, VK_F10, true);
       InjectKey(w, VK_F10, false);
     },
     {{WM_SYSKEYDOWN, VK_F10, 0x00440001}, {WM_SYSKEYUP, VK_F10, static_cast<LPARAM>(0xC0440001u)}}},
    {"ArrowKeysAreExtended", [](HWND w) { InjectKey(w, VK_RIGHT, true); }, {{WM_KEYDOWN, VK_RIGHT, 0x014D0001}}},
    {"RightShiftArrivesAsShift", [](HWND w) { InjectKey(w, VK_RSHIFT, true); },
     {{WM_KEYDOWN, VK_SHIFT, 0x00360001}}},
    {"AsciiTextArrivesAsCharacters", [](HWND w) { InjectText(w, "h~"); },
     {{WM_CHAR, 'h', 1}, {WM_CHAR, '~', 1}}},
    {"Cp1252TextArrivesAsCharacters", [](HWND w) { InjectText(w, "a\xC3\xA9\xC3\x9F"); },
     {{WM_CHAR, 'a', 1}, {WM_CHAR, 0xE9, 1}, {WM_CHAR, 0xDF, 1}}},
    {"EuroSignArrivesAsItsCp1252Byte", [](HWND w) { InjectText(w, "\xE2\x82\xAC"); }, {{WM_CHAR, 0x80, 1}}},
    {"TextOutsideCp1252ArrivesAsComposition", [](HWND w) { InjectText(w, "\xE4\xBD\xA0\xE5\xA5\xBD"); },
     {{WM_IME_COMPOSITION, 0x597D, GCS_RESULTSTR}}},
    {"MixedTextGivesCharactersAndOneCompositionPerRun",
     [](HWND w) { InjectText(w, "\xC3\xA9\xE4\xBD\xA0\xE5\xA5\xBDx\xCE\xA9"); },
     {{WM_CHAR, 0xE9, 1},
      {WM_IME_COMPOSITION, 0x597D, GCS_RESULTSTR},
      {WM_CHAR, 'x', 1},
      {WM_IME_COMPOSITION, 0x03A9, GCS_RESULTSTR}}},
    {"EmptyTextGivesNothing", [](HWND w) { InjectText(w, ""); }, {}},
    {"TextWithLeftAltIsASystemCharacterNotACharacter",
     [](HWND w) {
       InjectKey(w, VK_LMENU, true);
       InjectKey(w, 'X', true);
       // The text must add nothing to the queue; the two system key-downs are the whole result.
       InjectText(w, "x");
     },
     {{WM_SYSKEYDOWN, VK_MENU, 0x20380001}, {WM_SYSKEYDOWN, 'X', 0x202D0001}}},
    {"TextWithCtrlAltStillTypes",
     [](HWND w) {
       InjectKey(w, VK_LCONTROL, true);
       // With Ctrl already down, Alt is an ordinary key: WM_KEYDOWN with bit 29 clear. That lets
       // characters typed with AltGr, such as '@', through.
       InjectKey(w, VK_LMENU, true);
       InjectText(w, "@");
     },
     {{WM_KEYDOWN, VK_CONTROL, 0x001D0001}, {WM_KEYDOWN, VK_MENU, 0x00380001}, {WM_CHAR, '@', 1}}},
    {"MouseMovePacksXLowYHigh", [](HWND w) { InjectMouseMove(w, 10, 20); }, {{WM_MOUSEMOVE, 0, 0x0014000A}}},
    {"MouseMoveOutsideKeepsLowWords", [](HWND w) { InjectMouseMove(w, -3, -2); },
     {{WM_MOUSEMOVE, 0, static_cast<LPARAM>(0xFFFEFFFDu)}}},
    {"UnreadMovesCollapse",
     [](HWND w) {
       InjectMouseMove(w, 1, 1);
       // Replaces the unread first move, so only (2, 3) arrives, packed as 0x00030002.
       InjectMouseMove(w, 2, 3);
     },
     {{WM_MOUSEMOVE, 0, 0x00030002}}},
    {"LeftClick",
     [](HWND w) {
       InjectMouseButton(w, 1, true, 5, 6);
       // wParam shows the buttons held after the event, so the press carries MK_LBUTTON and the
       // release carries 0.
       InjectMouseButton(w, 1, false, 5, 6);
     },
     {{WM_LBUTTONDOWN, MK_LBUTTON, 0x00060005}, {WM_LBUTTONUP, 0, 0x00060005}}},
    {"MoveWhileHeldCarriesTheButton",
     [](HWND w) {
       InjectMouseButton(w, 3, true, 5, 6);
       InjectMouseMove(w, 7, 8);
     },
     {{WM_RBUTTONDOWN, MK_RBUTTON, 0x00060005}, {WM_MOUSEMOVE, MK_RBUTTON, 0x00080007}}},
    {"MiddleButton",
     [](HWND w) {
       InjectMouseButton(w, 2, true, 1, 2);
       InjectMouseButton(w, 2, false, 1, 2);
     },
     {{WM_MBUTTONDOWN, MK_MBUTTON, 0x00020001}, {WM_MBUTTONUP, 0, 0x00020001}}},
    {"SecondClickIsDoubleClick",
     [](HWND w) {
       InjectMouseButton(w, 1, true, 5, 6);
       InjectMouseButton(w, 1, false, 5, 6);
       InjectMouseButton(w, 1, true, 5, 6);
     },
     {{WM_LBUTTONDOWN, MK_LBUTTON, 0x00060005}, {WM_LBUTTONUP, 0, 0x00060005}, {WM_LBUTTONDBLCLK, MK_LBUTTON, 0x00060005}}},
    {"SecondClickTwoPixelsAwayIsDoubleClick",
     [](HWND w) {
       InjectMouseButton(w, 3, true, 5, 6);
       InjectMouseButton(w, 3, false, 5, 6);
       // Two pixels off on both axes still counts as the same spot; the message reports the new
       // position, (7, 4).
       InjectMouseButton(w, 3, true, 7, 4);
     },
     {{WM_RBUTTONDOWN, MK_RBUTTON, 0x00060005}, {WM_RBUTTONUP, 0, 0x00060005}, {WM_RBUTTONDBLCLK, MK_RBUTTON, 0x00040007}}},
    {"SecondClickThreePixelsAwayIsAPress",
     [](HWND w) {
       InjectMouseButton(w, 1, true, 5, 6);
       InjectMouseButton(w, 1, false, 5, 6);
       // Y goes from 6 to 9. Three pixels on one axis are enough to make this a new first click.
       InjectMouseButton(w, 1, true, 5, 9);
     },
     {{WM_LBUTTONDOWN, MK_LBUTTON, 0x00060005}, {WM_LBUTTONUP, 0, 0x00060005}, {WM_LBUTTONDOWN, MK_LBUTTON, 0x00090005}}},
    {"ClickOfAnotherButtonIsAPress",
     [](HWND w) {
       InjectMouseButton(w, 1, true, 5, 6);
       InjectMouseButton(w, 1, false, 5, 6);
       InjectMouseButton(w, 3, true, 5, 6);
     },
     {{WM_LBUTTONDOWN, MK_LBUTTON, 0x00060005}, {WM_LBUTTONUP, 0, 0x00060005}, {WM_RBUTTONDOWN, MK_RBUTTON, 0x00060005}}},
    {"ThirdClickIsAPlainPress",
     [](HWND w) {
       // A double click uses up both of its presses, so the third starts a new pair and arrives as
       // a plain press.
       for (int i = 0; i < 3; ++i) {
         InjectMouseButton(w, 3, true, 5, 6);
         InjectMouseButton(w, 3, false, 5, 6);
       }
     },
     {{WM_RBUTTONDOWN, MK_RBUTTON, 0x00060005},
      {WM_RBUTTONUP, 0, 0x00060005},
      {WM_RBUTTONDBLCLK, MK_RBUTTON, 0x00060005},
      {WM_RBUTTONUP, 0, 0x00060005},
      {WM_RBUTTONDOWN, MK_RBUTTON, 0x00060005},
      {WM_RBUTTONUP, 0, 0x00060005}}},
    {"ModifiersInMouseFlags",
     [](HWND w) {
       InjectKey(w, VK_LSHIFT, true);
       InjectKey(w, VK_RCONTROL, true);
       // Either side's modifier sets the mouse flag. Right Ctrl differs from left only in the
       // extended bit: 0x011D against 0x001D.
       InjectMouseButton(w, 1, true, 0, 0);
     },
     {{WM_KEYDOWN, VK_SHIFT, 0x002A0001},
      {WM_KEYDOWN, VK_CONTROL, 0x011D0001},
      {WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT | MK_CONTROL, 0}}},
    {"WheelTakesScreenPosition",
     [](HWND w) {
       InjectMouseMove(w, 10, 20);
       // A wheel event has no position of its own and uses the last move. Client (10, 20) becomes
       // screen (110, 120) because the window sits at (100, 100). One notch is 120 in the high
       // word of wParam.
       InjectMouseWheel(w, 1);
     },
     {{WM_MOUSEMOVE, 0, 0x0014000A}, {WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(110, 120)}}},
    {"WheelTowardsUserIsNegative",
     [](HWND w) {
       InjectMouseMove(w, 0, 0);
       InjectMouseWheel(w, -2);
     },
     {{WM_MOUSEMOVE, 0, 0}, {WM_MOUSEWHEEL, MAKEWPARAM(0, -240), MAKELPARAM(100, 100)}}},
    {"FocusGainedAndLost",
     [](HWND w) {
       InjectFocus(w, true);
       // A repeated gain changes nothing, so just one WA_ACTIVE is expected.
       InjectFocus(w, true);
       InjectFocus(w, false);
     },
     {{WM_ACTIVATE, WA_ACTIVE, 0}, {WM_ACTIVATE, WA_INACTIVE, 0}}},
    {"ResizeToItsOwnSizeEndsWithExitSizeMove", [](HWND w) { InjectResize(w, 640, 480); },
     {{WM_SIZE, SIZE_RESTORED, 0x01E00280}, {WM_EXITSIZEMOVE, 0, 0}}},
    {"ResizeToAnotherSizeIsRefused", [](HWND w) { InjectResize(w, 800, 600); }, {}},
    {"Minimize", [](HWND w) { InjectMinimize(w); }, {{WM_SIZE, SIZE_MINIMIZED, 0}}},
    {"MoveEndsWithExitSizeMove", [](HWND w) { InjectMoved(w, 5, 5); }, {{WM_EXITSIZEMOVE, 0, 0}}},
    {"CloseRequest", [](HWND w) { InjectCloseRequest(w); }, {{WM_CLOSE, 0, 0}}},
};

class InputTranslationTest : public WindowTest, public ::testing::WithParamInterface<TranslationRow> {
 protected:
  void SetUp() override { Open(true); }
  void TearDown() override {
    // The gain comes first so that the loss is a real change of focus. Both need the window, so
    // the base TearDown runs last.
    InjectFocus(m_window, true);  // the focus loss forgets held keys and buttons
    InjectFocus(m_window, false);
    WindowTest::TearDown();
  }
};

TEST_P(InputTranslationTest, GivesWindowsMessages) {
  GetParam().act(m_window);
  EXPECT_EQ(Drain(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, InputTranslationTest, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

class DoubleClickClassTest : public WindowTest {};

TEST_F(DoubleClickClassTest, ClassWithoutDoubleClicksGetsPlainPresses) {
  // The 0 leaves double clicks out of the window class, so the quick second press must look like
  // the first.
  Open(true, 0);
  for (int i = 0; i < 2; ++i) {
    InjectMouseButton(m_window, 1, true, 5, 6);
    EXPECT_EQ(Drain(), (std::vector<Msg>{{WM_LBUTTONDOWN, MK_LBUTTON, 0x00060005}}));
    InjectMouseButton(m_window, 1, false, 5, 6);
    // Discards the release so that the next check sees only the press.
    Drain();
  }
}

TEST_F(DoubleClickClassTest, SecondClickAfterTheDoubleClickTimeIsAPress) {
  std::atomic<uint32_t> now{1000};
  // Time now moves only when the test adds to it, which makes the limit exact to the millisecond.
  SetTickSourceForTest([&now] { return now.load(); });
  Open(true);
  const struct {
    uint32_t gap;
    UINT second;
  } rows[] = {{500, WM_LBUTTONDBLCLK}, {501, WM_LBUTTONDOWN}};
  for (const auto& row : rows) {
    InjectMouseButton(m_window, 1, true, 5, 6);
    InjectMouseButton(m_window, 1, false, 5, 6);
    now += row.gap;
    InjectMouseButton(m_window, 1, true, 5, 6);
    InjectMouseButton(m_window, 1, false, 5, 6);
    // Longer than the double-click time, so the next row's first press cannot pair with this row's
    // last one.
    now += 1000;
    const std::vector<Msg> got = Drain();
    ASSERT_EQ(got.size(), 4u);
    // The four messages are press, release, second press, release; index 2 is the one under test.
    EXPECT_EQ(got[2].message, row.second) << "after " << row.gap << " ms";
  }
  SetTickSourceForTest(nullptr);
}

}  // namespace
}  // namespace hx::test
