// SDL keys to virtual keys and scan codes, the characters keys give, and the dialog layouts.
#include <SDL_keycode.h>
#include <SDL_messagebox.h>
#include <SDL_scancode.h>

#include <gtest/gtest.h>

#include "platform/window/WindowInternal.h"

namespace hx::test {
namespace {

using namespace platform;
using namespace platform::window_detail;

// Checks three translations of the window layer, each against a table of expected results: SDL
// keys to Windows key codes, keys with Ctrl or Alt to control characters, and message box types to
// SDL dialog layouts. Each table has a row struct, a parameterised fixture and one test body that
// runs once for each row, so a new case needs only a new row. The tests open no window and share
// no changing state, so they can run in any order.
struct SdlKeyRow {
  const char* name;
  // Plain ints rather than SDL's enums, so that a row can pass a value no key has, such as -5.
  int scancode;
  int keycode;
  int modifiers;
  UINT vk;
  UINT scan;
  // Tells apart keys that share a scan code: 0x48 is the up arrow when extended and keypad 8 when
  // not.
  bool extended;
};

class SdlKeyTest : public ::testing::TestWithParam<SdlKeyRow> {};

TEST_P(SdlKeyTest, GivesTheWindowsKey) {
  const SdlKeyRow& r = GetParam();
  KeyCode k = KeyFromSdl(r.scancode, r.keycode, r.modifiers);
  EXPECT_EQ(k.vk, r.vk);
  EXPECT_EQ(k.scan, r.scan);
  EXPECT_EQ(k.extended, r.extended);
}

// A letter's virtual key comes from the keycode but its scan code from the position: the Q
// position giving "a" expects 'A' with 0x10. Num Lock changes only the virtual key of keypad 8,
// from VK_UP to VK_NUMPAD0 + 8. A key without a translation expects zeros throughout.
const SdlKeyRow kSdlKeys[] = {
    {"Letter", SDL_SCANCODE_A, SDLK_a, 0, 'A', 0x1E, false},
    {"LetterFollowsTheLayout", SDL_SCANCODE_Q, SDLK_a, 0, 'A', 0x10, false},  // AZERTY
    {"DigitRowFollowsThePosition", SDL_SCANCODE_1, SDLK_AMPERSAND, 0, '1', 0x02, false},
    {"Space", SDL_SCANCODE_SPACE, SDLK_SPACE, 0, VK_SPACE, 0x39, false},
    {"Slash", SDL_SCANCODE_SLASH, SDLK_SLASH, 0, VK_OEM_2, 0x35, false},
    {"Grave", SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, 0, VK_OEM_3, 0x29, false},
    {"F1", SDL_SCANCODE_F1, SDLK_F1, 0, VK_F1, 0x3B, false},
    {"F10", SDL_SCANCODE_F10, SDLK_F10, 0, VK_F10, 0x44, false},
    {"F12", SDL_SCANCODE_F12, SDLK_F12, 0, VK_F12, 0x58, false},
    {"LeftShift", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, 0, VK_LSHIFT, 0x2A, false},
    {"RightControl", SDL_SCANCODE_RCTRL, SDLK_RCTRL, 0, VK_RCONTROL, 0x1D, true},
    {"RightAlt", SDL_SCANCODE_RALT, SDLK_RALT, 0, VK_RMENU, 0x38, true},
    {"ArrowUp", SDL_SCANCODE_UP, SDLK_UP, 0, VK_UP, 0x48, true},
    {"Delete", SDL_SCANCODE_DELETE, SDLK_DELETE, 0, VK_DELETE, 0x53, true},
    {"KeypadWithNumLock", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM, VK_NUMPAD0 + 8, 0x48, false},
    {"KeypadWithoutNumLock", SDL_SCANCODE_KP_8, SDLK_KP_8, 0, VK_UP, 0x48, false},
    {"KeypadPeriodWithoutNumLock", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, 0, VK_DELETE, 0x53, false},
    {"KeypadDivideIsExtended", SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, 0, VK_DIVIDE, 0x35, true},
    {"KeypadEnterIsReturn", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0, VK_RETURN, 0x1C, true},
    {"PrintScreen", SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, 0, VK_SNAPSHOT, 0x37, true},
    {"IsoExtraKey", SDL_SCANCODE_NONUSBACKSLASH, SDLK_LESS, 0, VK_OEM_102, 0x56, false},
    {"UnknownKey", SDL_SCANCODE_AUDIONEXT, SDLK_AUDIONEXT, 0, 0, 0, false},
    {"OutOfRange", -5, 0, 0, 0, 0, false},
};
// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, SdlKeyTest, ::testing::ValuesIn(kSdlKeys),
                         [](const auto& info) { return std::string(info.param.name); });

struct ControlCharRow {
  UINT vk;
  bool ctrl;
  bool alt;
  // 0 means that the key gives no control character.
  UINT expected;
};
// GoogleTest finds this by argument type and shows its text for a row, such as "41 ctrl" for
// Ctrl+A.
void PrintTo(const ControlCharRow& r, std::ostream* os) {
  *os << std::hex << r.vk << (r.ctrl ? " ctrl" : "") << (r.alt ? " alt" : "");
}

class ControlCharTest : public ::testing::TestWithParam<ControlCharRow> {};

TEST_P(ControlCharTest, MatchesWindowsTranslation) {
  EXPECT_EQ(ControlCharForKey(GetParam().vk, GetParam().ctrl, GetParam().alt), GetParam().expected);
}

// Ctrl with a letter gives its place in the alphabet: 'Z' is 0x5A, less 0x40 is 26. Alt suppresses
// the character, with Ctrl or without.
const ControlCharRow kControlChars[] = {
    {VK_BACK, false, false, 8},    {VK_TAB, false, false, 9},        {VK_RETURN, false, false, 13},
    {VK_ESCAPE, false, false, 27}, {'A', false, false, 0},           {VK_SPACE, false, false, 0},
    {'A', true, false, 1},         {'Z', true, false, 26},           {VK_BACK, true, false, 0x7F},
    {VK_RETURN, true, false, 10},  {'1', true, false, 0},            {VK_RETURN, false, true, 0},
    {'C', true, true, 0},
};
INSTANTIATE_TEST_SUITE_P(Rows, ControlCharTest, ::testing::ValuesIn(kControlChars));

struct DialogRow {
  UINT type;
  uint32_t sdlFlags;
  int buttonCount;
  int firstId;
  int fallback;
};
void PrintTo(const DialogRow& r, std::ostream* os) { *os << "type 0x" << std::hex << r.type; }

class DialogLayoutTest : public ::testing::TestWithParam<DialogRow> {};

TEST_P(DialogLayoutTest, MapsTypeToDialog) {
  DialogLayout d = DialogLayoutFor(GetParam().type);
  EXPECT_EQ(d.sdlFlags, GetParam().sdlFlags);
  // Must stop the test on a mismatch: a count of 0 would make the index below -1.
  ASSERT_EQ(d.buttonCount, GetParam().buttonCount);
  EXPECT_EQ(d.buttons[0].id, GetParam().firstId);
  EXPECT_TRUE(d.buttons[0].sdlFlags & SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT);
  // With a single button this is the first one again, which must then carry both default flags.
  EXPECT_TRUE(d.buttons[d.buttonCount - 1].sdlFlags & SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT);
  EXPECT_EQ(d.fallback, GetParam().fallback);
}

// The fallback is the last button's id in each row, so Yes/No expects IDNO.
const DialogRow kDialogs[] = {
    {MB_OK, SDL_MESSAGEBOX_INFORMATION, 1, IDOK, IDOK},
    {MB_OK | MB_ICONWARNING, SDL_MESSAGEBOX_WARNING, 1, IDOK, IDOK},
    {MB_OK | MB_ICONERROR | MB_TOPMOST, SDL_MESSAGEBOX_ERROR, 1, IDOK, IDOK},
    {MB_YESNO | MB_ICONQUESTION, SDL_MESSAGEBOX_INFORMATION, 2, IDYES, IDNO},
    {MB_OKCANCEL | MB_ICONINFORMATION, SDL_MESSAGEBOX_INFORMATION, 2, IDOK, IDCANCEL},
};
INSTANTIATE_TEST_SUITE_P(Rows, DialogLayoutTest, ::testing::ValuesIn(kDialogs));

}  // namespace
}  // namespace hx::test
