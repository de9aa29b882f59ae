// The message ids, flags and key codes the program relies on carry their Windows numbers (the
// settings files store virtual keys, and posted ids such as 0x401 are agreed between layers).
#include <cctype>
#include <string>

#include <gtest/gtest.h>

#include "platform/window/Window.h"

namespace hx::test {
namespace {

using namespace platform;

struct ValueRow {
  const char* name;
  uint64_t value;
  uint64_t windows;
};
void PrintTo(const ValueRow& r, std::ostream* os) { *os << r.name; }

class WindowsValuesTest : public ::testing::TestWithParam<ValueRow> {};

TEST_P(WindowsValuesTest, MatchesWindows) { EXPECT_EQ(GetParam().value, GetParam().windows); }

#define ROW(name, windows) {#name, static_cast<uint64_t>(name), static_cast<uint64_t>(windows)}
const ValueRow kValues[] = {
    ROW(WM_DESTROY, 0x0002), ROW(WM_SIZE, 0x0005), ROW(WM_ACTIVATE, 0x0006),
    ROW(WM_PAINT, 0x000F), ROW(WM_CLOSE, 0x0010), ROW(WM_QUIT, 0x0012),
    ROW(WM_INPUTLANGCHANGE, 0x0051), ROW(WM_KEYDOWN, 0x0100), ROW(WM_KEYUP, 0x0101),
    ROW(WM_CHAR, 0x0102), ROW(WM_SYSKEYDOWN, 0x0104), ROW(WM_SYSKEYUP, 0x0105),
    ROW(WM_IME_COMPOSITION, 0x010F), ROW(WM_COMMAND, 0x0111), ROW(WM_SYSCOMMAND, 0x0112),
    ROW(WM_MOUSEMOVE, 0x0200), ROW(WM_LBUTTONDOWN, 0x0201), ROW(WM_LBUTTONUP, 0x0202),
    ROW(WM_LBUTTONDBLCLK, 0x0203), ROW(WM_RBUTTONDOWN, 0x0204), ROW(WM_RBUTTONUP, 0x0205),
    ROW(WM_MBUTTONDOWN, 0x0207), ROW(WM_MBUTTONUP, 0x0208), ROW(WM_MOUSEWHEEL, 0x020A),
    ROW(WM_POWERBROADCAST, 0x0218), ROW(WM_EXITSIZEMOVE, 0x0232), ROW(WM_IME_CHAR, 0x0286),
    ROW(WM_USER, 0x0400), ROW(WA_INACTIVE, 0), ROW(WA_ACTIVE, 1),
    ROW(WA_CLICKACTIVE, 2), ROW(SIZE_MINIMIZED, 1), ROW(SC_CLOSE, 0xF060),
    ROW(SC_KEYMENU, 0xF100), ROW(PBT_APMQUERYSUSPEND, 0x0000), ROW(PBT_APMRESUMESUSPEND, 0x0007),
    ROW(BROADCAST_QUERY_DENY, 0x424D5144), ROW(MK_LBUTTON, 0x0001), ROW(MK_RBUTTON, 0x0002),
    ROW(MK_SHIFT, 0x0004), ROW(MK_CONTROL, 0x0008), ROW(MK_MBUTTON, 0x0010),
    ROW(GCS_RESULTSTR, 0x0800), ROW(CS_DBLCLKS | CS_CLASSDC, 0x48), ROW(WS_POPUP, 0x80000000u),
    ROW(WS_CAPTION, 0x00C00000), ROW(WS_EX_TOPMOST, 0x00000008), ROW(SW_HIDE, 0),
    ROW(SW_SHOWNORMAL, 1), ROW(SW_SHOWDEFAULT, 10),
    ROW(MAPVK_VSC_TO_VK, 1), ROW(VK_LBUTTON, 0x01),
    ROW(VK_RBUTTON, 0x02), ROW(VK_MBUTTON, 0x04), ROW(VK_BACK, 0x08),
    ROW(VK_TAB, 0x09), ROW(VK_RETURN, 0x0D), ROW(VK_SHIFT, 0x10),
    ROW(VK_CONTROL, 0x11), ROW(VK_MENU, 0x12), ROW(VK_ESCAPE, 0x1B),
    ROW(VK_SPACE, 0x20), ROW(VK_LEFT, 37), ROW(VK_UP, 38),
    ROW(VK_RIGHT, 39), ROW(VK_DOWN, 40), ROW(VK_SNAPSHOT, 0x2C),
    ROW(VK_NUMPAD0, 0x60), ROW(VK_F1, 0x70), ROW(VK_F1 + 5, 0x75),
    ROW(VK_F10, 121), ROW(VK_F12, 0x7B), ROW(VK_LSHIFT, 0xA0),
    ROW(VK_RMENU, 0xA5), ROW(VK_OEM_2, 0xBF), ROW(VK_OEM_3, 0xC0),
};
#undef ROW

INSTANTIATE_TEST_SUITE_P(Rows, WindowsValuesTest, ::testing::ValuesIn(kValues), [](const auto& info) {
  std::string name;
  for (char c : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name + "_" + std::to_string(info.index);
});

// Packing of the message parameters: x in the low word, y in the high word; the wheel delta in
// the high word of wParam, signed; the key flags in the low word.
TEST(WindowsPackingTest, WordsAndSignedHalves) {
  LPARAM pos = MAKELPARAM(-3, 700);
  EXPECT_EQ(static_cast<uint32_t>(pos), 0x02BCFFFDu);
  EXPECT_EQ(LOWORD(pos), 0xFFFD);  // read as unsigned by the input handler
  EXPECT_EQ(GET_X_LPARAM(pos), -3);
  EXPECT_EQ(GET_Y_LPARAM(pos), 700);
  WPARAM wheel = MAKEWPARAM(MK_SHIFT | MK_LBUTTON, -2 * WHEEL_DELTA);
  EXPECT_EQ(LOWORD(wheel), MK_SHIFT | MK_LBUTTON);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel), -240);
  EXPECT_EQ(HIWORD(MAKEWPARAM(1006, 2)), 2);  // WM_COMMAND notification code
  EXPECT_EQ(LOWORD(MAKEWPARAM(1006, 2)), 1006);
  EXPECT_EQ(static_cast<uint32_t>(KF_UP_BIT | KF_REPEAT_BIT | KF_ALTDOWN_BIT | KF_EXTENDED_BIT), 0xE1000000u);
}

}  // namespace
}  // namespace hx::test
