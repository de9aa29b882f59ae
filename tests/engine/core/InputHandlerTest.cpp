// The input forwarder: each window message reaches the right operation of the target with the
// right arguments; cursor and key queries for the main window.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/InputHandler.h"

namespace {

using namespace platform;

// None is never recorded. It marks the table rows whose message must produce no call at all.
enum class Op { None, ButtonUp, ButtonDown, MouseMove, Char, KeyUp, KeyDown };

// For operations with a single argument b stays 0, so the defaulted comparison can check whole
// calls, singly or as a vector.
struct Call {
  Op op;
  int a;
  int b;
  bool operator==(const Call&) const = default;
};
// Lets a failed comparison print readable calls; op appears as its number in the enum, so {op 3,
// 320, 240} is a MouseMove.
std::ostream& operator<<(std::ostream& os, const Call& c) {
  return os << "{op " << static_cast<int>(c.op) << ", " << c.a << ", " << c.b << "}";
}

// Stands in for the game's handler. The six overrides all go through Record, which appends to both
// vectors, so calls[i] and sources[i] describe the same call.
class RecordingHandler : public CBRG_InputHandler {
 public:
  int OnButtonUp(CBRG_InputHandler* s, int button) override { return Record(s, {Op::ButtonUp, button, 0}); }
  int OnButtonDown(CBRG_InputHandler* s, int button) override { return Record(s, {Op::ButtonDown, button, 0}); }
  int OnMouseMove(CBRG_InputHandler* s, int x, int y) override { return Record(s, {Op::MouseMove, x, y}); }
  int OnChar(CBRG_InputHandler* s, int c) override { return Record(s, {Op::Char, c, 0}); }
  int OnKeyUp(CBRG_InputHandler* s, int key) override { return Record(s, {Op::KeyUp, key, 0}); }
  int OnKeyDown(CBRG_InputHandler* s, int key) override { return Record(s, {Op::KeyDown, key, 0}); }

  std::vector<Call> calls;
  // The handler passed as first argument of the operation. With a forwarder in front this is the
  // forwarder, not the recorder itself.
  std::vector<CBRG_InputHandler*> sources;

 private:
  int Record(CBRG_InputHandler* source, Call c) {
    calls.push_back(c);
    sources.push_back(source);
    return 0;
  }
};

// One message and the call it must cause. The name becomes part of the generated test name, so it
// has to be unique and made of letters, digits or underscores.
struct MessageRow {
  const char* name;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  Call expected;  // Op::None: no call
};
// Found by googletest through argument lookup; failures then show the row's name instead of its
// raw bytes.
void PrintTo(const MessageRow& r, std::ostream* os) { *os << r.name; }

// Key rows carry a filled lParam, yet the expected call holds nothing but the key from wParam.
// Buttons arrive as 1 for left, 2 for middle and 4 for right. MAKELPARAM(-1, -2) packs the halves
// 0xFFFF and 0xFFFE, and the target must see 65535 and 65534: the halves are not sign-extended.
// The Op::None rows pin down what stays out, such as double clicks, system keys and the wheel.
const MessageRow kMessages[] = {
    {"KeyDown", WM_KEYDOWN, 'W', 0x00110001, {Op::KeyDown, 'W', 0}},
    {"KeyUp", WM_KEYUP, VK_F1, static_cast<LPARAM>(0xC03B0001u), {Op::KeyUp, VK_F1, 0}},
    {"Char", WM_CHAR, '`', 1, {Op::Char, '`', 0}},
    {"MouseMove", WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(320, 240), {Op::MouseMove, 320, 240}},
    {"MouseMoveHalvesAreUnsigned", WM_MOUSEMOVE, 0, MAKELPARAM(-1, -2), {Op::MouseMove, 0xFFFF, 0xFFFE}},
    {"LeftDown", WM_LBUTTONDOWN, MK_LBUTTON, 0, {Op::ButtonDown, 1, 0}},
    {"LeftUp", WM_LBUTTONUP, 0, 0, {Op::ButtonUp, 1, 0}},
    {"MiddleDown", WM_MBUTTONDOWN, MK_MBUTTON, 0, {Op::ButtonDown, 2, 0}},
    {"MiddleUp", WM_MBUTTONUP, 0, 0, {Op::ButtonUp, 2, 0}},
    {"RightDown", WM_RBUTTONDOWN, MK_RBUTTON, 0, {Op::ButtonDown, 4, 0}},
    {"RightUp", WM_RBUTTONUP, 0, 0, {Op::ButtonUp, 4, 0}},
    {"LeftDoubleClickIsNotForwarded", WM_LBUTTONDBLCLK, MK_LBUTTON, 0, {Op::None, 0, 0}},
    {"RightDoubleClickIsNotForwarded", WM_RBUTTONDBLCLK, MK_RBUTTON, 0, {Op::None, 0, 0}},
    {"SystemKeyIsNotForwarded", WM_SYSKEYDOWN, VK_F10, 0x00440001, {Op::None, 0, 0}},
    {"WheelIsNotForwarded", WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0, {Op::None, 0, 0}},
    {"SocketNotificationIsNotForwarded", 0x401, 5, 1, {Op::None, 0, 0}},
    {"ActivateIsNotForwarded", WM_ACTIVATE, WA_ACTIVE, 0, {Op::None, 0, 0}},
};

class InputHandlerMessageTest : public ::testing::TestWithParam<MessageRow> {};

TEST_P(InputHandlerMessageTest, ReachesTheTargetOperation) {
  const MessageRow& r = GetParam();
  CBRG_InputHandler forwarder;
  RecordingHandler target;
  forwarder.SetTarget(&target);
  forwarder.HandleMessage(nullptr, r.message, r.wParam, r.lParam);
  // A row without a call has no entry to compare, so it ends before the indexing below.
  if (r.expected.op == Op::None) {
    EXPECT_TRUE(target.calls.empty());
    return;
  }
  // A fatal check, because the next lines read element 0 of both vectors.
  ASSERT_EQ(target.calls.size(), 1u);
  EXPECT_EQ(target.calls[0], r.expected);
  // The target is told who forwarded the message, which is the object whose HandleMessage ran.
  EXPECT_EQ(target.sources[0], &forwarder);
}

INSTANTIATE_TEST_SUITE_P(Rows, InputHandlerMessageTest, ::testing::ValuesIn(kMessages),
                         [](const auto& info) { return std::string(info.param.name); });

// Setting a null target makes the handler its own target instead of leaving it without one.
// Another target is set first, so the null call has to replace something: a version that ignored
// null would send the clicks to other.
TEST(InputHandlerTest, NullTargetForwardsToItself) {
  RecordingHandler handler;
  RecordingHandler other;
  handler.SetTarget(&other);
  handler.SetTarget(nullptr);
  EXPECT_EQ(handler.GetTarget(), &handler);
  // wParam is 0 here, so the expected button 4 can come from the message number alone.
  handler.HandleMessage(nullptr, WM_RBUTTONDOWN, 0, 0);
  handler.HandleMessage(nullptr, WM_RBUTTONUP, 0, 0);
  EXPECT_EQ(handler.calls, (std::vector<Call>{{Op::ButtonDown, 4, 0}, {Op::ButtonUp, 4, 0}}));
  EXPECT_EQ(handler.sources[0], &handler);
  EXPECT_TRUE(other.calls.empty());
}

// With itself as target, the plain base class receives all table messages through its own
// operations. They must cope with that and answer 0.
TEST(InputHandlerTest, DefaultOperationsIgnoreEverything) {
  CBRG_InputHandler handler;
  handler.SetTarget(nullptr);
  for (const MessageRow& r : kMessages) handler.HandleMessage(nullptr, r.message, r.wParam, r.lParam);
  EXPECT_EQ(handler.OnKeyDown(&handler, 'A'), 0);
  EXPECT_EQ(handler.OnChar(&handler, 'a'), 0);
}

// Two headless windows: the game's and "another application's".
class InputHandlerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetHeadlessWindows(true);
    WNDCLASSEXA wc{};
    wc.lpfnWndProc = &DefWindowProcA;
    wc.lpszClassName = "HxInputTest";
    // A fatal failure in SetUp skips the test body, but TearDown still runs; the handles therefore
    // start as null.
    ASSERT_NE(RegisterClassExA(&wc), 0);
    // The origin (100, 100) is what separates screen from client coordinates in the cursor test.
    m_game = CreateWindowExA(0, "HxInputTest", "", WS_POPUP | WS_CAPTION, 100, 100, 640, 480, nullptr, nullptr,
                             nullptr, nullptr);
    m_other = CreateWindowExA(0, "HxInputTest", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(m_game, nullptr);
    ASSERT_NE(m_other, nullptr);
  }
  void TearDown() override {
    // Windows go before their class, since a class with living windows cannot be unregistered.
    DestroyWindow(m_game);
    DestroyWindow(m_other);
    UnregisterClassA("HxInputTest", nullptr);
    MSG m;
    // Throws away messages still queued, without dispatching them, so that input injected by one
    // test does not reach the next.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    SetHeadlessWindows(false);
  }
  HWND m_game = nullptr;
  HWND m_other = nullptr;
};

// The high bit says the key is down, the low bit that it was pressed since the last query. The
// first query therefore gives 0x8001 and uses up the low bit, the second gives 0x8000. The cast to
// uint16_t keeps the set high bit from making the value negative in the comparison.
TEST_F(InputHandlerWindowTest, KeyStateWhileTheWindowIsInFront) {
  CBRG_InputHandler forwarder;
  forwarder.SetWindow(m_game);
  SetForegroundWindow(m_game);
  InjectKey(m_game, 'D', true);
  EXPECT_EQ(static_cast<uint16_t>(forwarder.GetKeyState('D')), 0x8001);
  EXPECT_EQ(static_cast<uint16_t>(forwarder.GetKeyState('D')), 0x8000);
  InjectKey(m_game, 'D', false);
  EXPECT_EQ(forwarder.GetKeyState('D'), 0);
}

// The key really is down, but the forwarder's window is not in front, so it has to answer 0 for
// keys and mouse buttons alike.
TEST_F(InputHandlerWindowTest, EveryKeyAnswersZeroWhileAnotherWindowIsInFront) {
  CBRG_InputHandler forwarder;
  forwarder.SetWindow(m_game);
  SetForegroundWindow(m_other);
  InjectKey(m_other, 'D', true);
  EXPECT_EQ(forwarder.GetKeyState('D'), 0);
  EXPECT_EQ(forwarder.GetKeyState(VK_LBUTTON), 0);
  CBRG_InputHandler fullScreen;  // no window: the key state as it stands
  // The low bit is still set, so the refused query for 'D' above did not consume the key press. A
  // forwarder that read the state first and dropped it afterwards would leave 0x8000 here.
  EXPECT_EQ(static_cast<uint16_t>(fullScreen.GetKeyState('D')), 0x8001);
  InjectFocus(m_other, false);
}

TEST_F(InputHandlerWindowTest, CursorIsInClientCoordinatesWhenAWindowIsSet) {
  // Client point (30, 40) in a window at (100, 100) is screen point (130, 140).
  InjectMouseMove(m_game, 30, 40);
  CBRG_InputHandler forwarder;
  // Starting at -1 makes an output that was never written show up as a failure.
  int x = -1, y = -1;
  forwarder.GetCursorPos(&x, &y);
  EXPECT_EQ(x, 130);  // screen coordinates without a window
  EXPECT_EQ(y, 140);
  forwarder.SetWindow(m_game);
  forwarder.GetCursorPos(&x, &y);
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 40);
}

}  // namespace
