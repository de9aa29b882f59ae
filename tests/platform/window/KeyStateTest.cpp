// Key state with the Windows meaning: the down bit, the pressed-since-last-query bit, and no
// answer while the window is not in front; the key state as of the messages taken.
#include "WindowTestSupport.h"

namespace hx::test {
namespace {

using namespace platform;

class KeyStateTest : public WindowTest {
 protected:
  void SetUp() override { Open(true); }
  void TearDown() override {
    InjectFocus(m_window, true);
    InjectFocus(m_window, false);
    WindowTest::TearDown();
  }
  static uint16_t State(int vk) { return static_cast<uint16_t>(GetAsyncKeyState(vk)); }
};

TEST_F(KeyStateTest, PressAndReleaseBeforeTheQueryLeavesOnlyThePressedBit) {
  SetForegroundWindow(m_window);
  InjectKey(m_window, 'Q', true);
  InjectKey(m_window, 'Q', false);
  EXPECT_EQ(State('Q'), 0x0001);
  EXPECT_EQ(State('Q'), 0x0000);  // the query cleared it
}

TEST_F(KeyStateTest, HeldKeyKeepsTheDownBit) {
  SetForegroundWindow(m_window);
  InjectKey(m_window, VK_UP, true);
  EXPECT_EQ(State(VK_UP), 0x8001);
  EXPECT_EQ(State(VK_UP), 0x8000);
  EXPECT_LT(GetAsyncKeyState(VK_UP), 0);  // negative as a 16-bit value, as callers test it
  InjectKey(m_window, VK_UP, true, true);  // auto-repeat presses again
  EXPECT_EQ(State(VK_UP), 0x8001);
  InjectKey(m_window, VK_UP, false);
  EXPECT_EQ(State(VK_UP), 0x0000);
  EXPECT_EQ(State('Z'), 0x0000);  // other keys untouched
}

TEST_F(KeyStateTest, QueriesAnswerZeroWhileNoWindowIsInFront) {
  InjectKey(m_window, 'E', true);
  EXPECT_EQ(State('E'), 0);
  SetForegroundWindow(m_window);
  EXPECT_EQ(State('E'), 0x8001);  // the unanswered query consumed nothing
}

TEST_F(KeyStateTest, LosingFocusForgetsKeysAndButtons) {
  SetForegroundWindow(m_window);
  InjectKey(m_window, 'W', true);
  InjectMouseButton(m_window, 1, true, 0, 0);
  InjectFocus(m_window, false);
  EXPECT_EQ(State('W'), 0);
  InjectFocus(m_window, true);
  EXPECT_EQ(State('W'), 0);  // the release happened elsewhere; the key must not stick
  EXPECT_EQ(State(VK_LBUTTON), 0);
}

TEST_F(KeyStateTest, SideBlindModifierFollowsBothSides) {
  SetForegroundWindow(m_window);
  InjectKey(m_window, VK_LSHIFT, true);
  InjectKey(m_window, VK_RSHIFT, true);
  InjectKey(m_window, VK_LSHIFT, false);
  EXPECT_EQ(State(VK_SHIFT) & 0x8000, 0x8000);
  EXPECT_EQ(State(VK_LSHIFT) & 0x8000, 0);
  EXPECT_EQ(State(VK_RSHIFT) & 0x8000, 0x8000);
  InjectKey(m_window, VK_RSHIFT, false);
  EXPECT_EQ(State(VK_SHIFT), 0);
  InjectKey(m_window, VK_MENU, true);  // a side-blind injection counts as the left key
  EXPECT_EQ(State(VK_LMENU), 0x8001);
  EXPECT_EQ(State(VK_MENU), 0x8001);
}

TEST_F(KeyStateTest, MouseButtonsAnswerAsKeys) {
  SetForegroundWindow(m_window);
  InjectMouseButton(m_window, 3, true, 0, 0);
  EXPECT_EQ(State(VK_RBUTTON), 0x8001);
  InjectMouseButton(m_window, 3, false, 0, 0);
  EXPECT_EQ(State(VK_RBUTTON), 0);
  EXPECT_EQ(State(VK_LBUTTON), 0);
}

TEST_F(KeyStateTest, KeysOutsideTheTableAnswerZero) {
  SetForegroundWindow(m_window);
  EXPECT_EQ(State(-1), 0);
  EXPECT_EQ(State(256), 0);
  EXPECT_EQ(State(0x10000 + 'A'), 0);
}

// Takes every queued message, noting each key message's state as the program's loop does.
void TakeAll() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
}

TEST_F(KeyStateTest, TakenKeyStateFollowsTheMessagesTakenNotTheKeyboard) {
  SetForegroundWindow(m_window);
  TakeAll();
  // Shift+F3 let go all at once: while F3's key-up is handled, Shift still counts as held.
  InjectKey(m_window, VK_LSHIFT, true);
  InjectKey(m_window, VK_F1 + 2, true);
  InjectKey(m_window, VK_F1 + 2, false);
  InjectKey(m_window, VK_LSHIFT, false);
  EXPECT_EQ(State(VK_SHIFT), 0x0001);  // the keyboard: Shift already up
  MSG m;
  bool sawF3Up = false;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_KEYUP && m.wParam == VK_F1 + 2) {
      sawF3Up = true;
      EXPECT_EQ(static_cast<uint16_t>(GetKeyState(VK_SHIFT)), 0x8000);
      EXPECT_EQ(static_cast<uint16_t>(GetKeyState(VK_LSHIFT)), 0x8000);
      EXPECT_EQ(GetKeyState(VK_F1 + 2), 0);
    }
  }
  EXPECT_TRUE(sawF3Up);
  EXPECT_EQ(GetKeyState(VK_SHIFT), 0);  // Shift's key-up taken too
}

TEST_F(KeyStateTest, AKeyPressedWithShiftKeepsThatWhenShiftIsLetGoBeforeIt) {
  SetForegroundWindow(m_window);
  TakeAll();
  // Shift+F2 as xdotool sends it: Shift goes up before F2; then F2 alone, and F2 outside the table.
  InjectKey(m_window, VK_LSHIFT, true);
  InjectKey(m_window, VK_F1 + 1, true);
  InjectKey(m_window, VK_LSHIFT, false);
  InjectKey(m_window, VK_F1 + 1, false);
  InjectKey(m_window, VK_F1 + 1, true);
  InjectKey(m_window, VK_F1 + 1, false);
  std::vector<bool> withShift;  // at each F2 key-up
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_KEYUP && m.wParam == VK_F1 + 1) {
      EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
      withShift.push_back(KeyPressedWithShift(VK_F1 + 1));
    }
  }
  EXPECT_EQ(withShift, (std::vector<bool>{true, false}));
  InjectKey(m_window, VK_LSHIFT, true);
  InjectKey(m_window, 'Q', true);
  TakeAll();
  EXPECT_TRUE(KeyPressedWithShift('Q'));
  InjectFocus(m_window, false);
  EXPECT_FALSE(KeyPressedWithShift('Q'));  // forgotten with focus
  for (const int bad : {-1, 256}) EXPECT_FALSE(KeyPressedWithShift(bad)) << bad;
}

TEST_F(KeyStateTest, TakenKeyStateKeepsTheSideBlindModifierForEitherSide) {
  SetForegroundWindow(m_window);
  TakeAll();
  InjectKey(m_window, VK_LSHIFT, true);
  InjectKey(m_window, VK_RSHIFT, true);
  InjectKey(m_window, VK_LSHIFT, false);
  TakeAll();
  EXPECT_EQ(static_cast<uint16_t>(GetKeyState(VK_SHIFT)), 0x8000);
  EXPECT_EQ(static_cast<uint16_t>(GetKeyState(VK_RSHIFT)), 0x8000);
  EXPECT_EQ(GetKeyState(VK_LSHIFT), 0);
  InjectKey(m_window, VK_RSHIFT, false);
  TakeAll();
  EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
}

TEST_F(KeyStateTest, TakenKeyStateIsForgottenWithFocusAndAnswersZeroOutsideTheTable) {
  SetForegroundWindow(m_window);
  InjectKey(m_window, 'W', true);
  TakeAll();
  EXPECT_EQ(static_cast<uint16_t>(GetKeyState('W')), 0x8000);
  InjectFocus(m_window, false);
  EXPECT_EQ(GetKeyState('W'), 0);
  for (const int bad : {-1, 256, 0x10000 + 'A'}) EXPECT_EQ(GetKeyState(bad), 0) << bad;
}

struct ScanRow {
  UINT code;
  UINT mapType;
  UINT expected;
};
void PrintTo(const ScanRow& r, std::ostream* os) { *os << std::hex << r.code << " type " << r.mapType; }

class MapVirtualKeyTest : public ::testing::TestWithParam<ScanRow> {};

TEST_P(MapVirtualKeyTest, MapsWithTheUsLayout) {
  EXPECT_EQ(MapVirtualKeyA(GetParam().code, GetParam().mapType), GetParam().expected);
}

const ScanRow kScanRows[] = {
    {0x35, MAPVK_VSC_TO_VK, VK_OEM_2},  // the "/" key the chat shortcut asks for
    {0x1E, MAPVK_VSC_TO_VK, 'A'},
    {0x2A, MAPVK_VSC_TO_VK, VK_SHIFT},
    {0x36, MAPVK_VSC_TO_VK, VK_SHIFT},
    {0x1D, MAPVK_VSC_TO_VK, VK_CONTROL},
    {0x48, MAPVK_VSC_TO_VK, VK_UP},  // keypad 8 without Num Lock
    {0x44, MAPVK_VSC_TO_VK, VK_F10},
    {0x7F, MAPVK_VSC_TO_VK, 0},
    {'A', MAPVK_VK_TO_VSC, 0x1E},
    {VK_SHIFT, MAPVK_VK_TO_VSC, 0x2A},
    {VK_OEM_2, MAPVK_VK_TO_VSC, 0x35},
    {VK_LBUTTON, MAPVK_VK_TO_VSC, 0},
    {'A', 7, 0},
};
INSTANTIATE_TEST_SUITE_P(Rows, MapVirtualKeyTest, ::testing::ValuesIn(kScanRows));

}  // namespace
}  // namespace hx::test
