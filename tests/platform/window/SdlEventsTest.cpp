// The SDL backend under the offscreen video driver: SDL events pushed in come out as the
// Windows-style messages, posted messages from other threads arrive among them, and the SDL
// window is what the graphics layer expects.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "WindowTestSupport.h"
#include "platform/window/WindowNative.h"

namespace hx::test {
namespace {

using namespace platform;

// Builds SDL events by hand, pushes them into SDL's queue and compares the drained messages with
// the expected ones. Simple cases are rows of a table, each run as its own test; cases that need
// several steps, a posted message, a warp or a window query are written out below it. Events carry
// the SDL window id, so the window must be open before they are built. Tests that leave a key or
// button down end with a gain and a loss of focus.
SDL_Event Key(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, Uint32 window, Uint8 repeat = 0) {
  SDL_Event e{};
  e.key.type = type;
  e.key.windowID = window;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat;
  e.key.keysym.scancode = scancode;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = KMOD_NUM;
  return e;
}

// The copy stops one byte short of the array, and the zeroed event supplies the terminator. Longer
// text would be cut, possibly inside a UTF-8 character, so keep the strings short.
SDL_Event Text(const char* utf8, Uint32 window) {
  SDL_Event e{};
  e.text.type = SDL_TEXTINPUT;
  e.text.windowID = window;
  std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
  return e;
}

SDL_Event Motion(int x, int y, Uint32 window) {
  SDL_Event e{};
  e.motion.type = SDL_MOUSEMOTION;
  e.motion.windowID = window;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

// The click count is the one SDL would report, 2 for the second press of a double click; the rows
// show that it doesn't decide alone.
SDL_Event Button(Uint32 type, Uint8 button, Uint8 clicks, int x, int y, Uint32 window) {
  SDL_Event e{};
  e.button.type = type;
  e.button.windowID = window;
  e.button.button = button;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = clicks;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event Wheel(int y, Uint32 direction, Uint32 window) {
  SDL_Event e{};
  e.wheel.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = window;
  e.wheel.y = y;
  e.wheel.direction = direction;
  return e;
}

// For a size change data1 and data2 are the width and height; the other window events here pass
// zeros.
SDL_Event WindowEvent(Uint8 event, int data1, int data2, Uint32 window) {
  SDL_Event e{};
  e.window.type = SDL_WINDOWEVENT;
  e.window.windowID = window;
  e.window.event = event;
  e.window.data1 = data1;
  e.window.data2 = data2;
  return e;
}

// The events come from a function because the window id is known only once the fixture has opened
// its window. The name becomes part of the test's name, so it must be unique and hold only
// letters, digits or underscores.
struct SdlRow {
  const char* name;
  std::vector<SDL_Event> (*events)(Uint32 window);
  std::vector<Msg> expected;
};
// GoogleTest finds this by argument lookup and prints the row's name in failures instead of its
// raw bytes.
void PrintTo(const SdlRow& r, std::ostream* os) { *os << r.name; }

// In a key's lParam the low word is the repeat count, bits 16 to 23 the scan code, bit 24 marks an
// extended key, bit 30 a key that was already down and bit 31 a release. A mouse lParam holds y in
// the high word and x in the low one, so (12, 34) gives 0x0022000C. Text that fits code page 1252
// comes as one WM_CHAR per character, with the euro sign as 0x80; the Chinese character does not
// fit and comes as an input method result instead.
const SdlRow kRows[] = {
    {"KeyDownAndUp",
     [](Uint32 w) {
       // The release is the press value 0x001E0001 with bits 30 and 31 added, which gives
       // 0xC01E0001.
       return std::vector<SDL_Event>{Key(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a, w),
                                     Key(SDL_KEYUP, SDL_SCANCODE_A, SDLK_a, w)};
     },
     {{WM_KEYDOWN, 'A', 0x001E0001}, {WM_KEYUP, 'A', static_cast<LPARAM>(0xC01E0001u)}}},
    {"KeyRepeat",
     [](Uint32 w) {
       // The left arrow is an extended key, hence 0x014B0001; the repeat adds bit 30 and gives
       // 0x414B0001.
       return std::vector<SDL_Event>{Key(SDL_KEYDOWN, SDL_SCANCODE_LEFT, SDLK_LEFT, w),
                                     Key(SDL_KEYDOWN, SDL_SCANCODE_LEFT, SDLK_LEFT, w, 1)};
     },
     {{WM_KEYDOWN, VK_LEFT, 0x014B0001}, {WM_KEYDOWN, VK_LEFT, 0x414B0001}}},
    {"EnterGivesKeyAndCharacter",
     [](Uint32 w) { return std::vector<SDL_Event>{Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, w)}; },
     {{WM_KEYDOWN, VK_RETURN, 0x001C0001}, {WM_CHAR, 13, 0x001C0001}}},
    {"F10IsASystemKey",
     [](Uint32 w) { return std::vector<SDL_Event>{Key(SDL_KEYDOWN, SDL_SCANCODE_F10, SDLK_F10, w)}; },
     {{WM_SYSKEYDOWN, VK_F10, 0x00440001}}},
    {"TextInput", [](Uint32 w) { return std::vector<SDL_Event>{Text("g", w)}; }, {{WM_CHAR, 'g', 1}}},
    {"Cp1252TextInputIsCharacters", [](Uint32 w) { return std::vector<SDL_Event>{Text("\xC3\xA9\xE2\x82\xAC", w)}; },
     {{WM_CHAR, 0xE9, 1}, {WM_CHAR, 0x80, 1}}},
    {"TextInputFromAnInputMethod",
     [](Uint32 w) { return std::vector<SDL_Event>{Text("\xE4\xBD\xA0", w)}; },
     {{WM_IME_COMPOSITION, 0x4F60, GCS_RESULTSTR}}},
    {"MouseMotion", [](Uint32 w) { return std::vector<SDL_Event>{Motion(12, 34, w)}; },
     {{WM_MOUSEMOVE, 0, 0x0022000C}}},
    {"RightClick",
     [](Uint32 w) {
       // wParam lists the buttons down after the event, so the press carries MK_RBUTTON and the
       // release carries 0.
       return std::vector<SDL_Event>{Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 5, 6, w),
                                     Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 1, 5, 6, w)};
     },
     {{WM_RBUTTONDOWN, MK_RBUTTON, 0x00060005}, {WM_RBUTTONUP, 0, 0x00060005}}},
    {"DoubleClick",
     [](Uint32 w) {
       // The second press is two pixels away from the first in each direction, (7, 8) against (5,
       // 6), which is still close enough. It replaces the second WM_LBUTTONDOWN rather than
       // following it.
       return std::vector<SDL_Event>{Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 5, 6, w),
                                     Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, 5, 6, w),
                                     Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 2, 7, 8, w)};
     },
     {{WM_LBUTTONDOWN, MK_LBUTTON, 0x00060005}, {WM_LBUTTONUP, 0, 0x00060005},
      {WM_LBUTTONDBLCLK, MK_LBUTTON, 0x00080007}}},
    {"SdlDoubleClickOutsideTheFourPixelRectangleIsAPress",
     [](Uint32 w) {
       // SDL counts two clicks here too, but x moves by ten, from 5 to 15, so the second press
       // stays a plain WM_LBUTTONDOWN.
       return std::vector<SDL_Event>{Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 5, 6, w),
                                     Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, 5, 6, w),
                                     Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 2, 15, 6, w)};
     },
     {{WM_LBUTTONDOWN, MK_LBUTTON, 0x00060005}, {WM_LBUTTONUP, 0, 0x00060005},
      {WM_LBUTTONDOWN, MK_LBUTTON, 0x0006000F}}},
    {"MiddleButton",
     [](Uint32 w) { return std::vector<SDL_Event>{Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 1, 0, 1, w)}; },
     {{WM_MBUTTONDOWN, MK_MBUTTON, 0x00010000}}},
    {"WheelAway",
     [](Uint32 w) {
       // The motion fixes the pointer position first, since the wheel event is given none. Wheel
       // messages carry screen coordinates: client (0, 0) becomes (100, 100), the window's origin
       // on the screen. One SDL step is 120 in the high word of wParam.
       return std::vector<SDL_Event>{Motion(0, 0, w), Wheel(1, SDL_MOUSEWHEEL_NORMAL, w)};
     },
     {{WM_MOUSEMOVE, 0, 0}, {WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(100, 100)}}},
    {"FlippedWheel",
     [](Uint32 w) {
       // The flipped direction reverses the sign, so the same step of 1 arrives as -120.
       return std::vector<SDL_Event>{Motion(0, 0, w), Wheel(1, SDL_MOUSEWHEEL_FLIPPED, w)};
     },
     {{WM_MOUSEMOVE, 0, 0}, {WM_MOUSEWHEEL, MAKEWPARAM(0, -120), MAKELPARAM(100, 100)}}},
    {"Close", [](Uint32 w) { return std::vector<SDL_Event>{WindowEvent(SDL_WINDOWEVENT_CLOSE, 0, 0, w)}; },
     {{WM_CLOSE, 0, 0}}},
    {"FocusGainedAndLost",
     [](Uint32 w) {
       return std::vector<SDL_Event>{WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED, 0, 0, w),
                                     WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST, 0, 0, w)};
     },
     {{WM_ACTIVATE, WA_ACTIVE, 0}, {WM_ACTIVATE, WA_INACTIVE, 0}}},
    {"KeyUpsSdlSendsBeforeFocusLossAreDropped",
     [](Uint32 w) {
       // When the keyboard focus goes, SDL first releases the held keys itself. Both releases are
       // directly followed by the focus loss, so neither may reach the program, and the shift key
       // arrives as plain VK_SHIFT.
       return std::vector<SDL_Event>{WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED, 0, 0, w),
                                     Key(SDL_KEYDOWN, SDL_SCANCODE_W, SDLK_w, w),
                                     Key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, w),
                                     Key(SDL_KEYUP, SDL_SCANCODE_W, SDLK_w, w),
                                     Key(SDL_KEYUP, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, w),
                                     WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST, 0, 0, w)};
     },
     {{WM_ACTIVATE, WA_ACTIVE, 0},
      {WM_KEYDOWN, 'W', 0x00110001},
      {WM_KEYDOWN, VK_SHIFT, 0x002A0001},
      {WM_ACTIVATE, WA_INACTIVE, 0}}},
    {"KeyUpFollowedByOtherInputBeforeFocusLossArrives",
     [](Uint32 w) {
       // The counterpart of the row above: the motion between the release and the focus loss shows
       // that the user let go of the key, so WM_KEYUP must come through, and before the motion.
       return std::vector<SDL_Event>{WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED, 0, 0, w),
                                     Key(SDL_KEYDOWN, SDL_SCANCODE_W, SDLK_w, w),
                                     Key(SDL_KEYUP, SDL_SCANCODE_W, SDLK_w, w), Motion(1, 2, w),
                                     WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST, 0, 0, w)};
     },
     {{WM_ACTIVATE, WA_ACTIVE, 0},
      {WM_KEYDOWN, 'W', 0x00110001},
      {WM_KEYUP, 'W', static_cast<LPARAM>(0xC0110001u)},
      {WM_MOUSEMOVE, 0, 0x00020001},
      {WM_ACTIVATE, WA_INACTIVE, 0}}},
    {"SizeChangedToItsOwnSize",
     [](Uint32 w) { return std::vector<SDL_Event>{WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 480, w)}; },
     {{WM_SIZE, SIZE_RESTORED, 0x01E00280}, {WM_EXITSIZEMOVE, 0, 0}}},
    {"MinimizedAndRestored",
     [](Uint32 w) {
       // The restore event carries no size, so the 0x01E00280 in the second message, 480 over 640,
       // has to come from the window itself.
       return std::vector<SDL_Event>{WindowEvent(SDL_WINDOWEVENT_MINIMIZED, 0, 0, w),
                                     WindowEvent(SDL_WINDOWEVENT_RESTORED, 0, 0, w)};
     },
     {{WM_SIZE, SIZE_MINIMIZED, 0}, {WM_SIZE, SIZE_RESTORED, 0x01E00280}}},
    {"KeymapChangeIsAnInputLanguageChange",
     [](Uint32) {
       // This event belongs to no window, so the id goes unused and only the type is set.
       SDL_Event e{};
       e.type = SDL_KEYMAPCHANGED;
       return std::vector<SDL_Event>{e};
     },
     {{WM_INPUTLANGCHANGE, 0, 0}}},
    {"EventsWithoutAWindowGoToOurs",
     [](Uint32) { return std::vector<SDL_Event>{Key(SDL_KEYDOWN, SDL_SCANCODE_B, SDLK_b, 0)}; },
     {{WM_KEYDOWN, 'B', 0x00300001}}},
    {"EventsOfUnknownWindowsAreDropped",
     [](Uint32 w) { return std::vector<SDL_Event>{Key(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a, w + 1000)}; },
     {}},
};

class SdlEventsTest : public WindowTest, public ::testing::WithParamInterface<SdlRow> {
 protected:
  void SetUp() override { Open(false); }
  // Rows such as KeyRepeat leave a key down, and state of that kind could outlast the window. The
  // focus changes need m_window, so they come before the base class tears down.
  void TearDown() override {
    InjectFocus(m_window, true);
    InjectFocus(m_window, false);
    WindowTest::TearDown();
  }
  Uint32 SdlId() const { return SDL_GetWindowID(GetSdlWindow(m_window)); }
};

TEST_P(SdlEventsTest, GiveWindowsMessages) {
  // SDL_PushEvent returns 1 only if the event was queued; 0 means it was filtered out. All events
  // go in before the drain, so a release can be judged by what follows it.
  for (SDL_Event e : GetParam().events(SdlId())) ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  EXPECT_EQ(Drain(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, SdlEventsTest, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

class SdlWindowTest : public WindowTest {
 protected:
  // The hook is not tied to a window, so one left set would still be there when a later test opens
  // its own.
  void TearDown() override {
    SetBeforeSdlWindowHook(nullptr);
    WindowTest::TearDown();
  }
};

TEST_F(SdlWindowTest, MessagePostedFromAnotherThreadComesBeforeInputEvents) {
  Open(false);
  const Uint32 id = SDL_GetWindowID(GetSdlWindow(m_window));
  SDL_Event e = Motion(1, 2, id);
  SDL_PushEvent(&e);
  std::thread poster([this] { EXPECT_TRUE(PostMessageA(m_window, 0x401, 9, 0x00200001)); });
  // Joining ensures that the message is posted before the drain. It still comes out ahead of the
  // motion that was pushed earlier, as posted messages go before input on Windows.
  poster.join();
  e = Key(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a, id);
  SDL_PushEvent(&e);
  EXPECT_EQ(Drain(), (std::vector<Msg>{{0x401, 9, 0x00200001}, {WM_MOUSEMOVE, 0, 0x00020001},
                                       {WM_KEYDOWN, 'A', 0x001E0001}}));
  InjectFocus(m_window, true);
  InjectFocus(m_window, false);
}

// A resize of the window from outside (a window manager's, here SDL's own call): the window is
// put back to its size, no message tells the program of another size, and the pointer's
// coordinates stay those of the picture.
TEST_F(SdlWindowTest, AResizeFromOutsideIsPutBackAndThePointerKeepsThePicturesCoordinates) {
  Open(false);
  SDL_Window* sdl = GetSdlWindow(m_window);
  ASSERT_NE(sdl, nullptr);
  SDL_SetWindowSize(sdl, 1000, 750);
  const std::vector<Msg> got = Drain();
  // A WM_SIZE may arrive or not; only one that names a size other than 640 by 480 is an error.
  for (const Msg& m : got) EXPECT_FALSE(m.message == WM_SIZE && m.lParam != MAKELPARAM(640, 480)) << m.lParam;
  int width = 0, height = 0;
  SDL_GetWindowSize(sdl, &width, &height);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  RECT client{};
  ASSERT_TRUE(GetClientRect(m_window, &client));
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 480);
  // A click at the picture's middle arrives at its middle.
  const Uint32 id = SDL_GetWindowID(sdl);
  SDL_Event e = Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 320, 240, id);
  SDL_PushEvent(&e);
  const std::vector<Msg> after = Drain();
  // Searches the whole list, because other messages may arrive around the click.
  EXPECT_NE(std::find(after.begin(), after.end(), Msg{WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(320, 240)}), after.end());
  InjectFocus(m_window, true);
  InjectFocus(m_window, false);
}

TEST_F(SdlWindowTest, WarpDropsMovesReadBeforeIt) {
  Open(false);
  const Uint32 id = SDL_GetWindowID(GetSdlWindow(m_window));
  // Moves SDL still holds, and one already queued, all from before the warp.
  SDL_Event e = Motion(330, 250, id);
  SDL_PushEvent(&e);
  e = Key(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a, id);
  SDL_PushEvent(&e);
  e = Motion(335, 255, id);
  SDL_PushEvent(&e);
  POINT centre{320, 240};
  // SetCursorPos takes screen coordinates. With the client origin at (100, 100), the centre (320,
  // 240) becomes (420, 340).
  ClientToScreen(m_window, &centre);
  ASSERT_TRUE(SetCursorPos(centre.x, centre.y));
  std::vector<Msg> got = Drain();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0], (Msg{WM_KEYDOWN, 'A', 0x001E0001}));
  // The warp may produce moves of its own, so any number is accepted as long as each is at the
  // target. The key press between the stale moves must survive and come first.
  for (size_t i = 1; i < got.size(); ++i)
    EXPECT_EQ(got[i], (Msg{WM_MOUSEMOVE, 0, MAKELPARAM(320, 240)})) << "a move from before the warp came through";
  POINT now{};
  GetCursorPos(&now);
  EXPECT_EQ(now.x, centre.x);
  EXPECT_EQ(now.y, centre.y);
  InjectFocus(m_window, true);
  InjectFocus(m_window, false);
}

TEST_F(SdlWindowTest, PushedKeysDriveTheKeyState) {
  Open(false);
  SetForegroundWindow(m_window);
  SDL_Event e = Key(SDL_KEYDOWN, SDL_SCANCODE_W, SDLK_w, SDL_GetWindowID(GetSdlWindow(m_window)));
  SDL_PushEvent(&e);
  Drain();
  // The high bit says the key is down now, the low bit that it was pressed since the last call.
  // This read uses up the low bit, which is why the state after the release is exactly 0.
  EXPECT_EQ(static_cast<uint16_t>(GetAsyncKeyState('W')), 0x8001);
  // Only the type changes and the state field still says pressed, so the release has to be
  // recognised by the event type.
  e.key.type = SDL_KEYUP;
  SDL_PushEvent(&e);
  Drain();
  EXPECT_EQ(GetAsyncKeyState('W'), 0);
  InjectFocus(m_window, false);
}

TEST_F(SdlWindowTest, CaptionIsShownAsUtf8) {
  Open(false);
  // Byte 0x99 is the trademark sign in code page 1252, U+2122, which takes the three bytes E2 84
  // A2 in UTF-8.
  SetWindowTextA(m_window, "Kelvane\x99");
  EXPECT_STREQ(SDL_GetWindowTitle(GetSdlWindow(m_window)), "Kelvane\xE2\x84\xA2");
}

TEST_F(SdlWindowTest, WindowIsMadeForOpenGLAfterTheHookRan) {
  // Static, so that the lambda can reach it without a capture; it is set to zero again in case the
  // test is repeated in one process.
  static int hookCalls;
  hookCalls = 0;
  // Has to be set before Open, which creates the SDL window.
  SetBeforeSdlWindowHook([] { ++hookCalls; });
  Open(false);
  EXPECT_EQ(hookCalls, 1);
  SDL_Window* sdl = GetSdlWindow(m_window);
  ASSERT_NE(sdl, nullptr);
  EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL);
  EXPECT_FALSE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN);
  int w = 0, h = 0;
  SDL_GetWindowSize(sdl, &w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
}

TEST_F(SdlWindowTest, CaptionlessTopmostPopupIsFullScreen) {
  // A popup style without a caption together with the topmost flag is what selects full screen;
  // the default window above is not full screen.
  Open(false, CS_DBLCLKS, WS_POPUP, WS_EX_TOPMOST);
  EXPECT_TRUE(SDL_GetWindowFlags(GetSdlWindow(m_window)) & SDL_WINDOW_FULLSCREEN);
  SDL_Event e = Motion(12, 34, SDL_GetWindowID(GetSdlWindow(m_window)));
  SDL_PushEvent(&e);
  Drain();
  POINT p{};
  // The client origin is now the screen's corner, so no offset is added, unlike the (100, 100) of
  // the windowed wheel rows.
  ASSERT_TRUE(GetCursorPos(&p));
  EXPECT_EQ(p.x, 12);  // screen and client coordinates agree
  EXPECT_EQ(p.y, 34);
}

TEST_F(SdlWindowTest, HeadlessWindowsHaveNoSdlWindow) {
  Open(true);
  // A headless window gives null here, as does a null handle, so callers must check before passing
  // the result to SDL.
  EXPECT_EQ(GetSdlWindow(m_window), nullptr);
  EXPECT_EQ(GetSdlWindow(nullptr), nullptr);
}

}  // namespace
}  // namespace hx::test
