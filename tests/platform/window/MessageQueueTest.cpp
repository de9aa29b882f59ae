// The message queue: posting from other threads, filters, WM_QUIT and WM_PAINT, the default
// window procedure, input-method text, captions, capture and cursor.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "WindowTestSupport.h"

namespace hx::test {
namespace {

using namespace platform;

// Runs the message queue through the calls a program's loop makes: post or inject, peek, dispatch.
// Drain shows what was taken from the queue, while Received and Handled show what reached the
// window procedure, so each test looks at the side it cares about. Delivery order is a recurring
// theme: posted messages come first, then quit, then input, and paint waits for posted messages
// and quit. Tests whose window gets destroyed set m_window to null, and several that leave a key
// held finish with a focus change to drop it.
class MessageQueueTest : public WindowTest {
 protected:
  void SetUp() override { Open(true); }
  // Messages the window procedure received, without their window.
  static std::vector<Msg> Handled() {
    std::vector<Msg> out;
    for (const MSG& m : Received()) out.push_back(Msg{m.message, m.wParam, m.lParam});
    return out;
  }
  static bool HandledContains(const Msg& m) {
    // Handled builds a new vector on each call, so one copy is kept; begin and end taken from two
    // calls would belong to different vectors.
    auto h = Handled();
    return std::find(h.begin(), h.end(), m) != h.end();
  }
};

TEST_F(MessageQueueTest, MessagesPostedFromOtherThreadsArriveInOrder) {
  constexpr int kThreads = 4;
  constexpr int kEach = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([this, t] {
      // wParam carries the thread and lParam its running number, so the reader can check each
      // thread's order separately.
      for (int i = 0; i < kEach; ++i) EXPECT_TRUE(PostMessageA(m_window, 0x401, t, i));
    });
  // After the joins all 2000 messages are queued, so an empty queue below means the end and not a
  // slow thread.
  for (auto& th : threads) th.join();
  std::vector<int> next(kThreads, 0);
  MSG m;
  int count = 0;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    ASSERT_EQ(m.message, 0x401u);
    ASSERT_EQ(m.hwnd, m_window);
    // Threads may interleave freely; only the order within one thread is promised, so each has its
    // own expected number.
    EXPECT_EQ(m.lParam, next[m.wParam]++);
    ++count;
  }
  EXPECT_EQ(count, kThreads * kEach);
}

TEST_F(MessageQueueTest, DispatchCallsTheWindowProcedure) {
  PostMessageA(m_window, 0x401, 0x1234, 0x5678);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  // 0x401 is not a key message, so there is nothing to translate and the answer is 0.
  EXPECT_TRUE(TranslateMessage(&m) == 0);
  DispatchMessageA(&m);
  EXPECT_EQ(Handled(), (std::vector<Msg>{{0x401, 0x1234, 0x5678}}));
}

TEST_F(MessageQueueTest, PostingToADestroyedWindowFailsAndHandlesAreNotReused) {
  PostMessageA(m_window, 0x401, 1, 1);
  // Kept because m_window is cleared and then replaced; the old value is needed to show that it
  // stays dead.
  HWND old = m_window;
  ASSERT_TRUE(DestroyWindow(m_window));
  m_window = nullptr;
  EXPECT_FALSE(IsWindow(old));
  EXPECT_FALSE(PostMessageA(old, 0x401, 2, 2));
  EXPECT_TRUE(Drain().empty());  // queued messages of the window went with it
  m_window = CreateWindowExA(0, "HxTestWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // If a handle were reused, a message meant for the old window could reach the new one.
  EXPECT_NE(m_window, old);
  EXPECT_FALSE(PostMessageA(reinterpret_cast<HWND>(~uintptr_t{0}), 0x401, 0, 0));
}

TEST_F(MessageQueueTest, QueueHoldsTenThousandMessages) {
  for (int i = 0; i < 10000; ++i) ASSERT_TRUE(PostMessageA(m_window, WM_USER, 0, i));
  // A full queue refuses the new message and keeps the old ones, so the drain still finds 10000.
  EXPECT_FALSE(PostMessageA(m_window, WM_USER, 0, 10000));
  EXPECT_EQ(Drain().size(), 10000u);
  // Draining makes room again; the refusal was not permanent.
  EXPECT_TRUE(PostMessageA(m_window, WM_USER, 0, 0));
}

TEST_F(MessageQueueTest, PeekFiltersByRangeAndCanLeaveTheMessage) {
  PostMessageA(m_window, 0x401, 1, 0);
  PostMessageA(m_window, 0x402, 2, 0);
  MSG m;
  // The filter passes over the older 0x401, and PM_NOREMOVE leaves 0x402 in place for the next
  // peek to take.
  ASSERT_TRUE(PeekMessageA(&m, m_window, 0x402, 0x402, PM_NOREMOVE));
  EXPECT_EQ(m.message, 0x402u);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0x402, 0x410, PM_REMOVE));
  EXPECT_EQ(m.message, 0x402u);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0x402, 0x410, PM_REMOVE));
  EXPECT_EQ(Drain(), (std::vector<Msg>{{0x401, 1, 0}}));
}

TEST_F(MessageQueueTest, QuitComesAfterPostedMessagesWhateverTheFilterAndStaysUntilRemoved) {
  // Posted first but delivered second: quit waits until no posted message is left.
  PostQuitMessage(3);
  PostMessageA(m_window, 0x401, 0, 0);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, 0x401u);
  // Neither the window nor the 0x500-0x600 range holds quit back, and PM_NOREMOVE keeps it for the
  // next peek. It belongs to the thread, so its hwnd is null.
  ASSERT_TRUE(PeekMessageA(&m, m_window, 0x500, 0x600, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_EQ(m.hwnd, nullptr);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueueTest, PostedMessagesAndQuitComeBeforeInputMessages) {
  InjectKey(m_window, 'A', true);
  InjectMouseMove(m_window, 3, 4);
  PostMessageA(m_window, 0x401, 7, 0x00200001);  // a socket notification
  PostQuitMessage(0);
  PostMessageA(nullptr, 0x402, 0, 0);  // a thread message
  // The order goes by kind before time. The input was injected first yet comes last, and 0x402
  // overtakes the quit posted before it; within each kind the original order holds.
  EXPECT_EQ(Drain(), (std::vector<Msg>{{0x401, 7, 0x00200001},
                                       {0x402, 0, 0},
                                       {WM_QUIT, 0, 0},
                                       {WM_KEYDOWN, 'A', 0x001E0001},
                                       {WM_MOUSEMOVE, 0, 0x00040003}}));
  // The injected 'A' was never released; gaining and then losing focus makes the key state forget
  // it.
  InjectFocus(m_window, true);
  InjectFocus(m_window, false);
}

TEST_F(MessageQueueTest, SetCursorPosDropsMovesQueuedBeforeTheWarp) {
  InjectMouseMove(m_window, 335, 255);
  InjectKey(m_window, 'A', true);
  POINT centre{320, 240};
  // SetCursorPos takes screen coordinates, so the client centre (320, 240) becomes (420, 340).
  ClientToScreen(m_window, &centre);
  ASSERT_TRUE(SetCursorPos(centre.x, centre.y));
  // The old move to (335, 255) is gone, or a program that recentres the cursor would read it as 15
  // pixels of motion. The key press survives, and the warp adds a move of its own.
  EXPECT_EQ(Drain(), (std::vector<Msg>{{WM_KEYDOWN, 'A', 0x001E0001}, {WM_MOUSEMOVE, 0, MAKELPARAM(320, 240)}}));
  InjectFocus(m_window, true);
  InjectFocus(m_window, false);
}

TEST_F(MessageQueueTest, QuitComesBeforePaint) {
  ShowWindow(m_window, SW_SHOWDEFAULT);
  PostQuitMessage(0);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
  // Taking quit does not lose the pending paint; it was only waiting.
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_PAINT);
}

TEST_F(MessageQueueTest, PaintRepeatsUntilValidated) {
  MSG m;
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));  // hidden windows need no paint
  ShowWindow(m_window, SW_SHOWDEFAULT);
  PostMessageA(m_window, 0x401, 0, 0);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, 0x401u);  // paint waits for the queue to empty
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_PAINT);
  // PM_REMOVE does not use up a paint. It comes back until the window is validated, so a loop that
  // never validates would spin on it.
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_PAINT);
  DispatchMessageA(&m);  // the default procedure validates
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  InvalidateRect(m_window, nullptr, 0);
  // Hands the paint straight to the window procedure and not through the queue, so the peek that
  // follows finds nothing.
  UpdateWindow(m_window);
  EXPECT_TRUE(HandledContains({WM_PAINT, 0, 0}));
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueueTest, CloseByDefaultDestroysTheWindow) {
  InjectCloseRequest(m_window);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  // The default handling of WM_CLOSE destroys the window, and WM_DESTROY reaches the procedure
  // before this call returns.
  DispatchMessageA(&m);
  EXPECT_EQ(Handled(), (std::vector<Msg>{{WM_CLOSE, 0, 0}, {WM_DESTROY, 0, 0}}));
  EXPECT_FALSE(IsWindow(m_window));
  // The window is already gone, so the fixture must not be left holding its handle.
  m_window = nullptr;
}

TEST_F(MessageQueueTest, SystemCloseCommandClosesTheWindow) {
  // Sent, not posted: the command leads to WM_CLOSE and that to WM_DESTROY, all handled before
  // this returns and without a message loop.
  SendMessageA(m_window, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(Handled(), (std::vector<Msg>{{WM_SYSCOMMAND, SC_CLOSE, 0}, {WM_CLOSE, 0, 0}, {WM_DESTROY, 0, 0}}));
  EXPECT_FALSE(IsWindow(m_window));
  m_window = nullptr;
}

TEST_F(MessageQueueTest, AltF4ClosesTheWindow) {
  SetForegroundWindow(m_window);
  // VK_F1 + 3 is F4, as the function keys have consecutive codes.
  InjectKey(m_window, VK_F1 + 3, true);
  InjectKey(m_window, VK_F1 + 3, false);
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  EXPECT_FALSE(HandledContains({WM_SYSCOMMAND, SC_CLOSE, 0}));  // F4 alone does nothing
  InjectKey(m_window, VK_LMENU, true);
  // With Alt down this arrives as a system key, which the default procedure turns into SC_CLOSE,
  // and the close chain follows during dispatch.
  InjectKey(m_window, VK_F1 + 3, true);
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  EXPECT_TRUE(HandledContains({WM_SYSCOMMAND, SC_CLOSE, 0}));
  EXPECT_TRUE(HandledContains({WM_DESTROY, 0, 0}));
  EXPECT_FALSE(IsWindow(m_window));
  m_window = nullptr;
}

TEST_F(MessageQueueTest, TranslateMessageReportsKeyMessages) {
  MSG key{m_window, WM_SYSKEYUP, VK_F10, 0, 0, {0, 0}};
  MSG move{m_window, WM_MOUSEMOVE, 0, 0, 0, {0, 0}};
  // The result tells whether it was a key message, and system key-ups count as well.
  EXPECT_TRUE(TranslateMessage(&key));
  EXPECT_FALSE(TranslateMessage(&move));
  EXPECT_TRUE(Drain().empty());  // characters never come from here
}

TEST_F(MessageQueueTest, ShowWindowReportsThePreviousVisibility) {
  // The result is the state before the call, not success: the window starts hidden, so showing it
  // answers false and hiding it answers true.
  EXPECT_FALSE(ShowWindow(m_window, SW_SHOW));
  EXPECT_TRUE(ShowWindow(m_window, SW_HIDE));
  MSG m;
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));  // hidden: nothing to paint
  EXPECT_FALSE(ShowWindow(nullptr, SW_SHOW));
}

TEST_F(MessageQueueTest, DestroyWindowWhileHandlingDestroyDoesNotRecurse) {
  WNDCLASSEXA wc{};
  wc.lpfnWndProc = [](HWND w, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    if (msg == WM_DESTROY) {
      // The window is already being destroyed, so the nested call must refuse. Otherwise it would
      // send WM_DESTROY again and never end.
      EXPECT_FALSE(DestroyWindow(w));
    }
    return DefWindowProcA(w, msg, wp, lp);
  };
  wc.lpszClassName = "HxTestReentrant";
  ASSERT_NE(RegisterClassExA(&wc), 0);
  HWND w = CreateWindowExA(0, "HxTestReentrant", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(DestroyWindow(w));
  EXPECT_FALSE(IsWindow(w));
  // Works only because the window is gone, and it finds the class although the name is written in
  // lower case.
  EXPECT_TRUE(UnregisterClassA("hxtestreentrant", nullptr));
}

TEST_F(MessageQueueTest, F10ReleaseRaisesTheKeyMenuCommand) {
  SetForegroundWindow(m_window);
  InjectKey(m_window, VK_F10, true);
  InjectKey(m_window, VK_F10, false);
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  EXPECT_TRUE(HandledContains({WM_SYSCOMMAND, SC_KEYMENU, 0}));
  EXPECT_EQ(GetAsyncKeyState(VK_F10), 1);  // up again, but pressed since the last query
}

TEST_F(MessageQueueTest, DefaultHandlingLeavesThePressedBitsToTheProgram) {
  SetForegroundWindow(m_window);
  InjectKey(m_window, VK_LSHIFT, true);
  InjectKey(m_window, VK_F10, true);
  InjectKey(m_window, VK_F10, false);
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  // The pressed bit is cleared by the first query. It is still set here, so the default procedure
  // must track Shift and F10 without calling GetAsyncKeyState.
  EXPECT_EQ(static_cast<uint16_t>(GetAsyncKeyState(VK_SHIFT)), 0x8001);
  EXPECT_EQ(GetAsyncKeyState(VK_F10), 1);
  InjectFocus(m_window, false);
}

// Which key sequences make the default procedure raise SC_KEYMENU (F10 pressed and released).
struct KeyMenuRow {
  const char* name;
  std::vector<std::pair<UINT, bool>> keys;  // virtual key, down
  bool raised;
};
void PrintTo(const KeyMenuRow& r, std::ostream* os) { *os << r.name; }

// Pressing another key between F10's press and release does no harm, but releasing one cancels the
// command. Alt cancels it whether it goes down before or after F10, and a release without a press
// raises nothing.
const KeyMenuRow kKeyMenuRows[] = {
    {"F10", {{VK_F10, true}, {VK_F10, false}}, true},
    {"ShiftF10", {{VK_LSHIFT, true}, {VK_F10, true}, {VK_F10, false}}, true},
    {"OtherKeyPressedMeanwhile", {{VK_F10, true}, {'A', true}, {VK_F10, false}}, true},
    {"OtherKeyReleasedMeanwhile", {{VK_F10, true}, {'A', true}, {'A', false}, {VK_F10, false}}, false},
    {"AltF10", {{VK_LMENU, true}, {VK_F10, true}, {VK_F10, false}}, false},
    {"F10ThenAltKey", {{VK_F10, true}, {VK_LMENU, true}, {VK_F10, false}}, false},
    {"ReleaseWithoutPress", {{VK_F10, false}}, false},
    {"OtherKey", {{VK_F1 + 8, true}, {VK_F1 + 8, false}}, false},
};

class KeyMenuTest : public WindowTest, public ::testing::WithParamInterface<KeyMenuRow> {
 protected:
  void SetUp() override { Open(true); }
  void TearDown() override {
    InjectFocus(m_window, true);  // forget held keys
    InjectFocus(m_window, false);
    WindowTest::TearDown();
  }
};

TEST_P(KeyMenuTest, RaisesTheCommandAsWindowsDoes) {
  // The whole sequence is queued before anything is dispatched, so the result must follow from the
  // messages in order and not from the keyboard's final state.
  for (auto [vk, down] : GetParam().keys) InjectKey(m_window, vk, down);
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  int raised = 0;
  // Counts the commands instead of looking for one, so raising it twice fails too.
  for (const MSG& r : Received()) raised += r.message == WM_SYSCOMMAND && r.wParam == SC_KEYMENU;
  EXPECT_EQ(raised, GetParam().raised ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, KeyMenuTest, ::testing::ValuesIn(kKeyMenuRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MessageQueueTest, ForegroundSendsActivateOnce) {
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  EXPECT_TRUE(SetForegroundWindow(m_window));
  // The window is already in front, so this succeeds without a second WM_ACTIVATE.
  EXPECT_TRUE(SetForegroundWindow(m_window));
  EXPECT_EQ(Handled(), (std::vector<Msg>{{WM_ACTIVATE, WA_ACTIVE, 0}}));
  EXPECT_EQ(GetForegroundWindow(), m_window);
  EXPECT_EQ(GetFocus(), m_window);
}

TEST_F(MessageQueueTest, ForegroundMovesBetweenWindowsWithActivatePairs) {
  HWND second = CreateWindowExA(0, "HxTestWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  SetForegroundWindow(m_window);
  // Drops the first activation, so indexes 0 and 1 below are the messages of the switch itself.
  Received().clear();
  SetForegroundWindow(second);
  ASSERT_EQ(Received().size(), 2u);
  EXPECT_EQ(Received()[0].hwnd, m_window);
  // The window losing the front is told first, and lParam names the other window of the pair in
  // both messages.
  EXPECT_EQ(Handled()[0], (Msg{WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(second)}));
  EXPECT_EQ(Received()[1].hwnd, second);
  EXPECT_EQ(Handled()[1], (Msg{WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(m_window)}));
  DestroyWindow(second);
  // Destroying the front window leaves nothing in front; m_window does not inherit the place.
  EXPECT_EQ(GetForegroundWindow(), nullptr);
}

TEST_F(MessageQueueTest, CompositionResultIsReadWhileItsMessageIsHandled) {
  InjectText(m_window, "\xE4\xBD\xA0\xE5\xA5\xBD");  // two CJK characters
  InjectText(m_window, "\xCE\xA9");  // Greek: not in code page 1252 either
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  ASSERT_EQ(m.message, WM_IME_COMPOSITION);
  EXPECT_EQ(m.lParam & GCS_RESULTSTR, GCS_RESULTSTR);
  HIMC imc = ImmGetContext(m_window);
  ASSERT_NE(imc, nullptr);
  // A null buffer asks for the size in bytes: two UTF-16 units make 4.
  EXPECT_EQ(ImmGetCompositionStringW(imc, GCS_RESULTSTR, nullptr, 0), 4);
  char16_t buffer[8] = {};
  EXPECT_EQ(ImmGetCompositionStringW(imc, GCS_RESULTSTR, buffer, sizeof buffer), 4);
  // The call returns a length and is not relied on to add a terminator; the zeroed buffer ends the
  // string.
  EXPECT_EQ(std::u16string(buffer), u"\u4F60\u597D");
  EXPECT_EQ(ImmGetCompositionStringW(imc, GCS_RESULTSTR, buffer, 3), 2);  // whole units only
  EXPECT_EQ(ImmGetCompositionStringW(imc, 0x8, buffer, sizeof buffer), 0);
  EXPECT_TRUE(ImmReleaseContext(m_window, imc));
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  // Taking the second message replaced the result: now one unit, 2 bytes. The first text has to be
  // read before the next message is taken.
  EXPECT_EQ(ImmGetCompositionStringW(imc, GCS_RESULTSTR, buffer, sizeof buffer), 2);
  EXPECT_EQ(buffer[0], u'\u03A9');
}

TEST_F(MessageQueueTest, CaptionIsKeptAsCodePage1252Text) {
  ASSERT_TRUE(SetWindowTextA(m_window, "Kelvane\x99 1.0"));
  char out[64];
  // Counts bytes: 7 letters, the single byte 0x99, a space and "1.0" make 12. In UTF-8 the
  // trademark sign would take three bytes and the count would be 14.
  EXPECT_EQ(GetWindowTextA(m_window, out, sizeof out), 12);
  EXPECT_STREQ(out, "Kelvane\x99 1.0");
  // A buffer of 4 holds three characters and the terminator, and the result leaves the terminator
  // out.
  EXPECT_EQ(GetWindowTextA(m_window, out, 4), 3);
  EXPECT_STREQ(out, "Kel");
}

TEST_F(MessageQueueTest, ClassesAreCaseBlindAndStayWhileWindowsExist) {
  WNDCLASSEXA wc{};
  wc.lpfnWndProc = &RecordingProc;
  wc.lpszClassName = "HXTESTWINDOW";
  // Differs from the fixture's class only in case, so it counts as a duplicate and is refused.
  EXPECT_EQ(RegisterClassExA(&wc), 0);
  // Refused because m_window still uses the class.
  EXPECT_FALSE(UnregisterClassA("hxtestwindow", nullptr));
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  wc.lpfnWndProc = nullptr;
  wc.lpszClassName = "HxNoProc";
  // A class without a window procedure could not handle messages, so registration fails.
  EXPECT_EQ(RegisterClassExA(&wc), 0);
}

TEST_F(MessageQueueTest, ClientSizeAndCoordinates) {
  RECT r{};
  ASSERT_TRUE(GetClientRect(m_window, &r));
  EXPECT_EQ(r.right, 640);
  EXPECT_EQ(r.bottom, 480);
  RECT adjusted{0, 0, 800, 600};
  EXPECT_TRUE(AdjustWindowRect(&adjusted, WS_POPUP | WS_CAPTION, 1));
  // Even with a caption and a menu the rectangle does not grow: the client area is the whole
  // window.
  EXPECT_EQ(adjusted.right, 800);
  POINT p{150, 130};
  ASSERT_TRUE(ScreenToClient(m_window, &p));
  // The window sits at (100, 100), so screen (150, 130) is client (50, 30).
  EXPECT_EQ(p.x, 50);
  EXPECT_EQ(p.y, 30);
  ASSERT_TRUE(ClientToScreen(m_window, &p));
  EXPECT_EQ(p.x, 150);
}

TEST_F(MessageQueueTest, CursorPositionIsScreenCoordinates) {
  InjectMouseMove(m_window, 12, 34);
  Drain();
  POINT p{};
  ASSERT_TRUE(GetCursorPos(&p));
  EXPECT_EQ(p.x, 112);
  EXPECT_EQ(p.y, 134);
  ASSERT_TRUE(SetCursorPos(420, 340));
  // A warp also reports a move, in client coordinates: 420 - 100 = 320 and 340 - 100 = 240.
  EXPECT_EQ(Drain(), (std::vector<Msg>{{WM_MOUSEMOVE, 0, MAKELPARAM(320, 240)}}));
  ASSERT_TRUE(GetCursorPos(&p));
  EXPECT_EQ(p.x, 420);
}

TEST_F(MessageQueueTest, FullScreenWindowSitsAtTheScreenOrigin) {
  // Asks for (100, 100), but this topmost window of 640 by 480 is placed at the origin, as the
  // cursor position below shows.
  HWND full = CreateWindowExA(WS_EX_TOPMOST, "HxTestWindow", "", WS_POPUP, 100, 100, 640, 480, nullptr, nullptr,
                              nullptr, nullptr);
  ASSERT_NE(full, nullptr);
  InjectMouseMove(full, 12, 34);
  Drain();
  POINT p{};
  ASSERT_TRUE(GetCursorPos(&p));
  EXPECT_EQ(p.x, 12);  // screen and client coordinates agree
  EXPECT_EQ(p.y, 34);
  DestroyWindow(full);
}

TEST_F(MessageQueueTest, ProcessModuleHandle) {
  EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
  EXPECT_EQ(GetModuleHandleA(nullptr), GetModuleHandleA(nullptr));
  EXPECT_EQ(GetModuleHandleA("kernel32.dll"), nullptr);
}

TEST_F(MessageQueueTest, ShowCursorCountsLikeWindows) {
  // The counter starts at 0 and each call returns its new value. The two hides are balanced by two
  // shows, so it ends at 0 again.
  EXPECT_EQ(ShowCursor(0), -1);
  EXPECT_EQ(ShowCursor(0), -2);
  EXPECT_EQ(ShowCursor(1), -1);
  EXPECT_EQ(ShowCursor(1), 0);
}

TEST_F(MessageQueueTest, CaptureIsReleasedWhenFocusGoesAway) {
  // Returns the previous holder: null the first time, then the window itself.
  EXPECT_EQ(SetCapture(m_window), nullptr);
  EXPECT_EQ(SetCapture(m_window), m_window);
  EXPECT_EQ(GetCapture(), m_window);
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_EQ(GetCapture(), nullptr);
  // The window must have focus before it can lose it; the loss is what releases the capture.
  InjectFocus(m_window, true);
  SetCapture(m_window);
  InjectFocus(m_window, false);
  EXPECT_EQ(GetCapture(), nullptr);
}

}  // namespace
}  // namespace hx::test
