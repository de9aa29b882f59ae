// Input events to Windows-style messages, key state, mouse capture and the cursor. Both
// backends come through the Translate* functions, so headless tests see what SDL gives.
#include <cstdlib>

#include "platform/window/WindowInternal.h"

namespace platform {
namespace window_detail {

static bool Held(UINT vk) { return System().keyDown[vk & 0xFF] != 0; }

// Everything the backends produce is an input message.
static void QueueInput(uint32_t id, UINT message, WPARAM wParam, LPARAM lParam, std::u16string text = {}) {
  Enqueue(id, message, wParam, lParam, Tier::Input, std::move(text));
}

// The code page 1252 byte of a printable character that code page holds, or 0.
static unsigned char PrintableCp1252(char16_t c) {
  if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return 0;
  const std::string byte = Utf16ToCp1252(std::u16string_view(&c, 1));
  const auto b = static_cast<unsigned char>(byte[0]);
  return b == '?' && c != u'?' ? 0 : b;  // '?' stands for what the code page lacks
}

UINT MouseKeyFlags() {
  UINT flags = 0;
  if (Held(VK_LBUTTON)) flags |= MK_LBUTTON;
  if (Held(VK_RBUTTON)) flags |= MK_RBUTTON;
  if (Held(VK_MBUTTON)) flags |= MK_MBUTTON;
  if (Held(VK_SHIFT)) flags |= MK_SHIFT;
  if (Held(VK_CONTROL)) flags |= MK_CONTROL;
  return flags;
}

// Sets `vk` in a key-state table, keeping the side-blind modifier in step with its two sides;
// the key whose state changed besides `vk` (the side-blind one), or `vk`.
static UINT SetSideBlind(std::array<uint8_t, 256>& held, UINT vk, bool down) {
  held[vk & 0xFF] = down;
  UINT generic = GenericVirtualKey(vk);
  if (generic == vk) return vk;
  UINT left = generic == VK_SHIFT ? VK_LSHIFT : generic == VK_CONTROL ? VK_LCONTROL : VK_LMENU;
  held[generic] = held[left] || held[left + 1];
  return generic;
}

// Records a key transition.
static void SetKeyState(UINT vk, bool down) {
  auto& s = System();
  const UINT generic = SetSideBlind(s.keyDown, vk, down);
  if (down) s.keyPressed[vk & 0xFF] = s.keyPressed[generic & 0xFF] = 1;
}

void NoteTakenKeyMessage(const MSG& m) {
  const bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
  if (!down && m.message != WM_KEYUP && m.message != WM_SYSKEYUP) return;
  // The message names a modifier side-blind; its scan code tells the side.
  const UINT key = static_cast<UINT>(m.wParam & 0xFF);
  const UINT sided = VirtualKeyFromScan(static_cast<UINT>(m.lParam >> 16) & 0xFF, (m.lParam & KF_EXTENDED_BIT) != 0);
  auto& s = System();
  if (down) s.takenShiftAtPress[key] = s.takenKeyDown[VK_SHIFT];
  SetSideBlind(s.takenKeyDown, sided != 0 && GenericVirtualKey(sided) == key ? sided : key, down);
}

void ResetInputState() {
  auto& s = System();
  s.keyDown.fill(0);
  s.keyPressed.fill(0);
  s.takenKeyDown.fill(0);
  s.takenShiftAtPress.fill(0);
  if (s.capture != 0) ReleaseCapture();
}

void TranslateKey(WindowState& w, UINT vk, UINT scan, bool extended, bool down, bool repeat) {
  if (vk == 0 || vk > 0xFF) return;
  UINT generic = GenericVirtualKey(vk);
  bool wasDown = Held(vk);
  bool altBefore = Held(VK_MENU);
  SetKeyState(vk, down);
  bool alt = Held(VK_MENU);
  bool ctrl = Held(VK_CONTROL);
  // Alt (without Ctrl) makes system keys, and so does F10 on its own; the release of Alt
  // itself is still a system key.
  bool altContext = generic == VK_MENU ? (down ? alt : altBefore) : alt;
  bool sys = generic == VK_F10 || (altContext && !ctrl);
  LPARAM lParam = 1 | (static_cast<LPARAM>(scan & 0xFF) << 16);
  if (extended) lParam |= KF_EXTENDED_BIT;
  if (sys && altContext) lParam |= KF_ALTDOWN_BIT;
  if (!down || wasDown || repeat) lParam |= KF_REPEAT_BIT;
  if (!down) lParam |= KF_UP_BIT;
  UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  QueueInput(w.id, message, generic, lParam);
  if (down && !sys) {
    if (UINT ch = ControlCharForKey(generic, ctrl, alt)) QueueInput(w.id, WM_CHAR, ch, lParam);
  }
}

void TranslateText(WindowState& w, std::string_view utf8) {
  // Left Alt with a key makes a system character on Windows, never WM_CHAR; X11 reports the
  // plain character as text. (Ctrl+Alt, as AltGr is on Windows, still types.)
  if (Held(VK_LMENU) && !Held(VK_CONTROL)) return;
  std::u16string text = Utf8ToUtf16(utf8);
  // Code page 1252 characters come as WM_CHAR (an ANSI window); each run of the others as one
  // input-method result.
  std::u16string other;
  auto flush = [&] {
    if (other.empty()) return;
    WPARAM last = other.back();
    QueueInput(w.id, WM_IME_COMPOSITION, last, GCS_RESULTSTR, std::move(other));
    other.clear();
  };
  for (char16_t c : text) {
    if (unsigned char b = PrintableCp1252(c)) {
      flush();
      QueueInput(w.id, WM_CHAR, b, 1);
    } else {
      other.push_back(c);
    }
  }
  flush();
}

void TranslateMouseMove(WindowState& w, int x, int y) {
  auto& s = System();
  s.cursorWindow = w.id;
  s.cursorClient = POINT{x, y};
  WPARAM flags = MouseKeyFlags();
  LPARAM pos = MAKELPARAM(x, y);
  // Moves that nobody has read yet collapse into the newest one, as on Windows.
  if (!ReplaceLastMove(w.id, flags, pos)) QueueInput(w.id, WM_MOUSEMOVE, flags, pos);
}

// Whether a press of `button` at (x, y) now is the second click of a double click; records it
// otherwise as the first click of a new sequence.
static bool IsDoubleClick(const WindowState& w, int button, int x, int y) {
  LastClick& last = System().lastClick;
  const DWORD now = GetTickCount();
  const bool second = last.window == w.id && last.button == button && now - last.time <= kDoubleClickTime &&
                      std::abs(x - last.x) <= kDoubleClickWidth / 2 && std::abs(y - last.y) <= kDoubleClickHeight / 2;
  // A double click ends the sequence: the press after it starts a new one.
  last = second ? LastClick{} : LastClick{w.id, button, x, y, now};
  return second;
}

void TranslateMouseButton(WindowState& w, int button, bool down, int x, int y) {
  static const struct {
    UINT vk, down, up, dblclk;
  } kButtons[] = {
      {VK_LBUTTON, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK},
      {VK_MBUTTON, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK},
      {VK_RBUTTON, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK},
  };
  if (button < 1 || button > 3) return;
  const auto& b = kButtons[button - 1];
  auto& s = System();
  s.cursorWindow = w.id;
  s.cursorClient = POINT{x, y};
  SetKeyState(b.vk, down);
  UINT message = b.up;
  if (down) {
    // Only classes that ask for double clicks get them.
    bool dbl = IsDoubleClick(w, button, x, y) && (w.windowClass->style & CS_DBLCLKS);
    message = dbl ? b.dblclk : b.down;
  }
  QueueInput(w.id, message, MouseKeyFlags(), MAKELPARAM(x, y));
}

void TranslateWheel(WindowState& w, int notches) {
  if (notches == 0) return;
  POINT p{0, 0};
  GetCursorPos(&p);
  QueueInput(w.id, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<int>(MouseKeyFlags()), notches * WHEEL_DELTA),
          MAKELPARAM(p.x, p.y));
}

void TranslateFocus(WindowState& w, bool gained) {
  auto& s = System();
  if (gained) {
    if (s.foreground == w.id) return;
    uint32_t previous = s.foreground;
    s.foreground = w.id;
    if (previous) QueueInput(previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(ToHandle(w.id)));
    QueueInput(w.id, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, w.minimized ? 1 : 0),
            reinterpret_cast<LPARAM>(ToHandle(previous)));
    return;
  }
  if (s.foreground != w.id) return;
  s.foreground = 0;
  // Releases made while another program has the keyboard never reach us.
  ResetInputState();
  QueueInput(w.id, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, w.minimized ? 1 : 0), 0);
}

bool TranslateResize(WindowState& w, int width, int height) {
  // The picture and the pointer keep the window's size: a stretched window would move every
  // button away from the pointer's coordinates.
  if (width != w.width || height != w.height) return false;
  w.minimized = false;
  w.needsPaint = true;
  QueueInput(w.id, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
  QueueInput(w.id, WM_EXITSIZEMOVE, 0, 0);
  return true;
}

void TranslateMinimize(WindowState& w) {
  if (w.minimized) return;
  w.minimized = true;
  QueueInput(w.id, WM_SIZE, SIZE_MINIMIZED, 0);
}

void TranslateRestore(WindowState& w) {
  if (!w.minimized) return;
  w.minimized = false;
  w.needsPaint = true;
  QueueInput(w.id, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w.width, w.height));
}

void TranslateMoved(WindowState& w, int x, int y) {
  w.x = x;
  w.y = y;
  QueueInput(w.id, WM_EXITSIZEMOVE, 0, 0);
}

void TranslateExposed(WindowState& w) { w.needsPaint = true; }

void TranslateClose(WindowState& w) { QueueInput(w.id, WM_CLOSE, 0, 0); }

void TranslateInputLanguageChange(WindowState& w) { QueueInput(w.id, WM_INPUTLANGCHANGE, 0, 0); }

}  // namespace window_detail

using namespace window_detail;

// ---- Key state, capture and cursor ------------------------------------------------------------

SHORT GetAsyncKeyState(int virtualKey) {
  auto& s = System();
  if (virtualKey < 0 || virtualKey > 0xFF || s.foreground == 0) return 0;
  unsigned state = (s.keyDown[virtualKey] ? 0x8000u : 0u) | (s.keyPressed[virtualKey] ? 1u : 0u);
  s.keyPressed[virtualKey] = 0;
  return static_cast<SHORT>(state);
}

SHORT GetKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey > 0xFF) return 0;
  return static_cast<SHORT>(System().takenKeyDown[static_cast<size_t>(virtualKey)] ? 0x8000u : 0u);
}

bool KeyPressedWithShift(int virtualKey) {
  if (virtualKey < 0 || virtualKey > 0xFF) return false;
  return System().takenShiftAtPress[static_cast<size_t>(virtualKey)] != 0;
}

UINT MapVirtualKeyA(UINT code, UINT mapType) {
  if (mapType == MAPVK_VK_TO_VSC) return KeyFromVirtualKey(code).scan;
  if (mapType == MAPVK_VSC_TO_VK) return GenericVirtualKey(VirtualKeyFromScan(code & 0xFF, false));
  return 0;
}

HWND SetCapture(HWND window) {
  auto& s = System();
  HWND previous = ToHandle(s.capture);
  WindowState* w = Find(window);
  if (!w) return previous;
  s.capture = w->id;
  if (w->sdl) SdlCapture(true);
  return previous;
}

BOOL ReleaseCapture() {
  auto& s = System();
  WindowState* w = Find(ToHandle(s.capture));
  s.capture = 0;
  if (w && w->sdl) SdlCapture(false);
  return 1;
}

HWND GetCapture() { return ToHandle(System().capture); }

BOOL GetCursorPos(POINT* out) {
  if (!out) return 0;
  auto& s = System();
  *out = s.cursorClient;
  if (WindowState* w = Find(ToHandle(s.cursorWindow))) {
    if (w->sdl) SdlWindowPosition(*w);
    out->x += w->x;
    out->y += w->y;
  }
  return 1;
}

BOOL SetCursorPos(int x, int y) {
  auto& s = System();
  WindowState* w = Find(ToHandle(s.cursorWindow));
  if (!w) w = Find(ToHandle(s.foreground));
  if (!w && !s.windows.empty()) w = s.windows.begin()->second.get();
  if (!w) {
    s.cursorClient = POINT{x, y};
    return 1;
  }
  if (w->sdl) SdlWindowPosition(*w);
  int cx = x - w->x;
  int cy = y - w->y;
  // Moves from before the warp would be counted again from the new place: read what SDL has
  // so far, then drop every move still queued.
  SdlPump();
  DropMoves(w->id);
  if (w->sdl) {
    // SDL reports the warp as a motion event, which becomes the WM_MOUSEMOVE.
    s.cursorWindow = w->id;
    s.cursorClient = POINT{cx, cy};
    SdlWarp(*w, cx, cy);
  } else {
    TranslateMouseMove(*w, cx, cy);
  }
  return 1;
}

int ShowCursor(BOOL show) {
  auto& s = System();
  s.cursorCount += show ? 1 : -1;
  SdlShowCursor(s.cursorCount >= 0);
  return s.cursorCount;
}

// ---- Injection for tests ------------------------------------------------------------------

void InjectKey(HWND window, UINT virtualKey, bool down, bool repeat) {
  if (WindowState* w = Find(window)) {
    KeyCode k = KeyFromVirtualKey(virtualKey);
    TranslateKey(*w, k.vk, k.scan, k.extended, down, repeat);
  }
}
void InjectText(HWND window, const char* utf8) {
  if (WindowState* w = Find(window); w && utf8) TranslateText(*w, utf8);
}
void InjectMouseMove(HWND window, int x, int y) {
  if (WindowState* w = Find(window)) TranslateMouseMove(*w, x, y);
}
void InjectMouseButton(HWND window, int button, bool down, int x, int y) {
  if (WindowState* w = Find(window)) TranslateMouseButton(*w, button, down, x, y);
}
void InjectMouseWheel(HWND window, int notches) {
  if (WindowState* w = Find(window)) TranslateWheel(*w, notches);
}
void InjectFocus(HWND window, bool gained) {
  if (WindowState* w = Find(window)) TranslateFocus(*w, gained);
}
void InjectCloseRequest(HWND window) {
  if (WindowState* w = Find(window)) TranslateClose(*w);
}
void InjectResize(HWND window, int width, int height) {
  if (WindowState* w = Find(window)) TranslateResize(*w, width, height);
}
void InjectMinimize(HWND window) {
  if (WindowState* w = Find(window)) TranslateMinimize(*w);
}
void InjectMoved(HWND window, int x, int y) {
  if (WindowState* w = Find(window)) TranslateMoved(*w, x, y);
}
void InjectExposed(HWND window) {
  if (WindowState* w = Find(window)) TranslateExposed(*w);
}

}  // namespace platform
