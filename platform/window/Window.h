// The window layer: window classes and windows with a queue of Windows-style messages
// (same ids, wParam/lParam packing and virtual-key codes as Windows), key state, cursor,
// input-method text, the single-instance lock, sibling programs and the dialog message box.
// SDL2 drives it in the program; a headless backend, fed by the Inject* calls, in tests.
#pragma once

#include <cstdint>
#include <string>

#include "platform/sys/Sys.h"

namespace platform {

// ---- Types -----------------------------------------------------------------------------
struct HWND__;
using HWND = HWND__*;  // opaque; never reused after DestroyWindow
using HINSTANCE = void*;
using HIMC = HWND__*;  // an input context is the window's own
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using ATOM = uint16_t;
using SHORT = int16_t;
using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

struct POINT {
  LONG x;
  LONG y;
};
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;  // GetTickCount when queued
  POINT pt;    // cursor position in screen coordinates when taken off the queue
};
struct WNDCLASSEXA {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  void* hIcon;
  void* hCursor;
  void* hbrBackground;
  const char* lpszMenuName;
  const char* lpszClassName;
  void* hIconSm;
};

// ---- Message ids and packing (Windows values) -------------------------------------------
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_INPUTLANGCHANGE = 0x0051;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_IME_COMPOSITION = 0x010F;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_POWERBROADCAST = 0x0218;
constexpr UINT WM_EXITSIZEMOVE = 0x0232;
constexpr UINT WM_IME_CHAR = 0x0286;
constexpr UINT WM_USER = 0x0400;

// WM_ACTIVATE: low word of wParam.
constexpr UINT WA_INACTIVE = 0;
constexpr UINT WA_ACTIVE = 1;
constexpr UINT WA_CLICKACTIVE = 2;
// WM_SIZE: wParam.
constexpr UINT SIZE_RESTORED = 0;
constexpr UINT SIZE_MINIMIZED = 1;
constexpr UINT SIZE_MAXIMIZED = 2;
// WM_SYSCOMMAND: wParam.
constexpr UINT SC_CLOSE = 0xF060;
constexpr UINT SC_KEYMENU = 0xF100;
// WM_POWERBROADCAST.
constexpr UINT PBT_APMQUERYSUSPEND = 0x0000;
constexpr UINT PBT_APMRESUMESUSPEND = 0x0007;
constexpr LRESULT BROADCAST_QUERY_DENY = 0x424D5144;
// Mouse message key flags (wParam of mouse messages, low word of WM_MOUSEWHEEL's wParam).
constexpr UINT MK_LBUTTON = 0x0001;
constexpr UINT MK_RBUTTON = 0x0002;
constexpr UINT MK_SHIFT = 0x0004;
constexpr UINT MK_CONTROL = 0x0008;
constexpr UINT MK_MBUTTON = 0x0010;
constexpr int WHEEL_DELTA = 120;
// WM_IME_COMPOSITION: lParam flag, and the index for ImmGetCompositionStringW.
constexpr DWORD GCS_RESULTSTR = 0x0800;

// Key message lParam: bits 0-15 repeat count, 16-23 scan code, 24 extended key, 29 Alt
// held, 30 key was already down, 31 key is being released.
constexpr LPARAM KF_EXTENDED_BIT = 1 << 24;
constexpr LPARAM KF_ALTDOWN_BIT = 1 << 29;
constexpr LPARAM KF_REPEAT_BIT = 1 << 30;
constexpr LPARAM KF_UP_BIT = static_cast<LPARAM>(1u << 31);

constexpr WORD LOWORD(uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
// Position words hold signed 16-bit client coordinates (negative while captured outside).
constexpr int GET_X_LPARAM(LPARAM v) { return static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(v))); }
constexpr int GET_Y_LPARAM(LPARAM v) { return static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(v))); }
constexpr LPARAM MAKELPARAM(int low, int high) {
  return static_cast<LPARAM>((static_cast<uint32_t>(high & 0xFFFF) << 16) | static_cast<uint32_t>(low & 0xFFFF));
}
constexpr WPARAM MAKEWPARAM(int low, int high) { return static_cast<WPARAM>(static_cast<uint32_t>(MAKELPARAM(low, high))); }
constexpr int GET_WHEEL_DELTA_WPARAM(WPARAM v) { return static_cast<int16_t>(HIWORD(v)); }

// ---- Virtual-key codes (Windows values; the settings files store them) ------------------
constexpr UINT VK_LBUTTON = 0x01;
constexpr UINT VK_RBUTTON = 0x02;
constexpr UINT VK_MBUTTON = 0x04;
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_CLEAR = 0x0C;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;
constexpr UINT VK_PAUSE = 0x13;
constexpr UINT VK_CAPITAL = 0x14;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_SNAPSHOT = 0x2C;
constexpr UINT VK_INSERT = 0x2D;
constexpr UINT VK_DELETE = 0x2E;
// '0'..'9' are 0x30..0x39 and 'A'..'Z' are 0x41..0x5A.
constexpr UINT VK_LWIN = 0x5B;
constexpr UINT VK_RWIN = 0x5C;
constexpr UINT VK_APPS = 0x5D;
constexpr UINT VK_NUMPAD0 = 0x60;  // ..VK_NUMPAD9 = 0x69
constexpr UINT VK_MULTIPLY = 0x6A;
constexpr UINT VK_ADD = 0x6B;
constexpr UINT VK_SUBTRACT = 0x6D;
constexpr UINT VK_DECIMAL = 0x6E;
constexpr UINT VK_DIVIDE = 0x6F;
constexpr UINT VK_F1 = 0x70;  // ..VK_F24 = 0x87
constexpr UINT VK_F10 = 0x79;
constexpr UINT VK_F12 = 0x7B;
constexpr UINT VK_NUMLOCK = 0x90;
constexpr UINT VK_SCROLL = 0x91;
constexpr UINT VK_LSHIFT = 0xA0;
constexpr UINT VK_RSHIFT = 0xA1;
constexpr UINT VK_LCONTROL = 0xA2;
constexpr UINT VK_RCONTROL = 0xA3;
constexpr UINT VK_LMENU = 0xA4;
constexpr UINT VK_RMENU = 0xA5;
constexpr UINT VK_OEM_1 = 0xBA;       // ;:
constexpr UINT VK_OEM_PLUS = 0xBB;    // =+
constexpr UINT VK_OEM_COMMA = 0xBC;   // ,<
constexpr UINT VK_OEM_MINUS = 0xBD;   // -_
constexpr UINT VK_OEM_PERIOD = 0xBE;  // .>
constexpr UINT VK_OEM_2 = 0xBF;       // /?
constexpr UINT VK_OEM_3 = 0xC0;       // `~
constexpr UINT VK_OEM_4 = 0xDB;       // [{
constexpr UINT VK_OEM_5 = 0xDC;       // \|
constexpr UINT VK_OEM_6 = 0xDD;       // ]}
constexpr UINT VK_OEM_7 = 0xDE;       // '"
constexpr UINT VK_OEM_102 = 0xE2;     // the extra key of ISO keyboards

// MapVirtualKeyA map types.
constexpr UINT MAPVK_VK_TO_VSC = 0;
constexpr UINT MAPVK_VSC_TO_VK = 1;

// ---- Window classes and windows (main thread) -------------------------------------------
constexpr UINT CS_DBLCLKS = 0x0008;  // the class gets double-click messages
constexpr UINT CS_CLASSDC = 0x0040;
constexpr DWORD WS_POPUP = 0x80000000u;
constexpr DWORD WS_VISIBLE = 0x10000000u;
constexpr DWORD WS_CAPTION = 0x00C00000u;
constexpr DWORD WS_EX_TOPMOST = 0x00000008u;
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOW = 5;
constexpr int SW_SHOWDEFAULT = 10;

// The process's own module for a null name (a fixed non-null handle); null for any named
// module, as there are no loadable modules here.
HINSTANCE GetModuleHandleA(const char* moduleName);
// Registers a class by name (case-blind); 0 when the name is taken or the record is bad.
ATOM RegisterClassExA(const WNDCLASSEXA* windowClass);
// Fails (0) while windows of the class exist or when it is unknown.
BOOL UnregisterClassA(const char* className, HINSTANCE instance);
// Creates a top-level window; width and height are the client size (decorations belong to the
// window manager), which it keeps: it has no sizing frame, and a resize from outside is put back.
// A captionless popup with WS_EX_TOPMOST is full-screen (placed at the display origin, so screen
// and client coordinates agree), anything else a window. Hidden until ShowWindow unless `style` has WS_VISIBLE. Null (logged) on failure.
// `parent`, `menu`, `instance` and `param` are accepted and ignored.
HWND CreateWindowExA(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, void* menu, HINSTANCE instance, void* param);
// Sends WM_DESTROY to the window procedure, then removes the window and its queued messages.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);  // any thread
HWND GetDesktopWindow();     // null: windows have no desktop parent here
// Returns whether the window was visible before.
BOOL ShowWindow(HWND window, int command);
// Sends WM_PAINT at once when the window needs painting.
BOOL UpdateWindow(HWND window);
// Makes the window the foreground window; when it was not, sends WM_ACTIVATE (WA_INACTIVE)
// to the one that was, then WM_ACTIVATE (WA_ACTIVE) to this one. lParam: the other window.
BOOL SetForegroundWindow(HWND window);
// The window of this process that is in front, or null while another program is.
HWND GetForegroundWindow();
HWND GetFocus();  // same as GetForegroundWindow: there are no child windows
// Captions are 8-bit code page 1252 text (shown as UTF-8).
BOOL SetWindowTextA(HWND window, const char* text);
int GetWindowTextA(HWND window, char* out, int size);  // length copied, cut to size-1
BOOL GetClientRect(HWND window, RECT* out);
// Leaves the rectangle as it is: window sizes here are client sizes.
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu);
BOOL ScreenToClient(HWND window, POINT* point);
BOOL ClientToScreen(HWND window, POINT* point);
// The whole client area is painted or not: `rect` is ignored.
BOOL ValidateRect(HWND window, const RECT* rect);
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);

// ---- Messages and thread queues -----------------------------------------------------------
// Every thread has its own queue, made on its first call to GetCurrentThreadId or to a message
// function, and dropped when the thread ends. A window's messages go to the queue of the
// thread that created it. A queue holds three kinds, taken in this order, as on Windows:
// posted messages (PostMessageA, PostThreadMessageA), then WM_QUIT once PostQuitMessage was
// called on that thread (whatever the filter), then input messages (what the backends make of
// keyboard, mouse and window events), then WM_PAINT when a window of the thread needs painting.
// Only the thread that started SDL video (the one that created the first SDL window) reads
// SDL events, inside PeekMessageA, GetMessageA and MsgWaitForMultipleObjects.
constexpr UINT PM_NOREMOVE = 0;
constexpr UINT PM_REMOVE = 1;
// The calling thread's id (never 0); also makes the thread's queue.
DWORD GetCurrentThreadId();
// Returns the first message of the calling thread's queue for `window` (null: any) within
// [min, max] (0, 0: all), in the order above. FALSE when there is none.
BOOL PeekMessageA(MSG* out, HWND window, UINT min, UINT max, UINT removeFlags);
// Waits for a message of the calling thread's queue and removes it: 0 for WM_QUIT, -1 when
// `out` is null, else 1.
int GetMessageA(MSG* out, HWND window, UINT min, UINT max);
// Characters are queued by the layer itself (from text input, and right after the key-down
// of Backspace, Tab, Enter, Escape and Ctrl+letter), so this only says whether `msg` is a
// key message.
BOOL TranslateMessage(const MSG* msg);
// Calls the window procedure of msg->hwnd; 0 for thread messages and dead windows.
LRESULT DispatchMessageA(const MSG* msg);
// Window thread: calls the window procedure at once.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Any thread. Queues the message for the window's thread (null window: a thread message for
// the calling thread). FALSE for a dead window or a full queue (10000 messages).
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Any thread. Queues a thread message (hwnd null) for thread `threadId`; FALSE when that
// thread has no queue (never made one, or has ended) or the queue is full. WM_QUIT posted this
// way is an ordinary posted message that ends GetMessageA.
BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// WM_QUIT with `exitCode` as wParam becomes pending on the calling thread's queue.
void PostQuitMessage(int exitCode);

// MsgWaitForMultipleObjects: the wake mask bits (QS_*) and the answers (WAIT_*).
constexpr DWORD QS_KEY = 0x0001;
constexpr DWORD QS_MOUSEMOVE = 0x0002;
constexpr DWORD QS_MOUSEBUTTON = 0x0004;
constexpr DWORD QS_POSTMESSAGE = 0x0008;
constexpr DWORD QS_TIMER = 0x0010;
constexpr DWORD QS_PAINT = 0x0020;
constexpr DWORD QS_SENDMESSAGE = 0x0040;
constexpr DWORD QS_HOTKEY = 0x0080;
constexpr DWORD QS_ALLPOSTMESSAGE = 0x0100;
constexpr DWORD QS_MOUSE = QS_MOUSEMOVE | QS_MOUSEBUTTON;
constexpr DWORD QS_INPUT = QS_MOUSE | QS_KEY;
constexpr DWORD QS_ALLEVENTS = QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY;
constexpr DWORD QS_ALLINPUT = QS_ALLEVENTS | QS_SENDMESSAGE;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 0x102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;
// Waits until one of `events` is set (WAIT_OBJECT_0 + its index; an auto-reset event is
// taken), or a message of a kind in `wakeMask` arrived in the calling thread's queue since the
// thread last called PeekMessageA or GetMessageA (WAIT_OBJECT_0 + count; posted messages and
// WM_QUIT count as QS_POSTMESSAGE, input messages as QS_INPUT), or `milliseconds` passed
// (WAIT_TIMEOUT; INFINITE waits without limit). As on Windows, messages already there when the
// thread last looked do not end the wait: drain the queue before waiting. Waiting for all
// (`waitAll`) is not offered: WAIT_FAILED, as for more than 63 events or null `events`.
DWORD MsgWaitForMultipleObjects(DWORD count, Event* const* events, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask);
// The default handling: WM_CLOSE destroys the window, WM_PAINT validates it, the release of
// F10 (after its WM_SYSKEYDOWN, Shift or not, with no other key released in between) sends
// WM_SYSCOMMAND SC_KEYMENU, Alt+F4 posts WM_SYSCOMMAND SC_CLOSE, SC_CLOSE sends WM_CLOSE.
// Everything else gives 0.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Text input. Characters that code page 1252 holds (printable ones) arrive as WM_CHAR with
// their code page 1252 byte, as for an ANSI window class; each run of other characters arrives
// as one WM_IME_COMPOSITION with GCS_RESULTSTR, whose UTF-16 result string is read here while
// that message is handled. Text typed with the left Alt key held (and no Ctrl) is dropped: on
// Windows it is a system character, not text.
HIMC ImmGetContext(HWND window);
BOOL ImmReleaseContext(HWND window, HIMC context);
// Copies the result string (index GCS_RESULTSTR) into `buffer`, cut to whole units that fit
// `bufferBytes`; returns the bytes copied, or the bytes needed when bufferBytes is 0.
LONG ImmGetCompositionStringW(HIMC context, DWORD index, void* buffer, DWORD bufferBytes);

// ---- Keyboard and mouse state (main thread) ---------------------------------------------
// Bit 15 while the key is down, bit 0 when it was pressed since the previous query of that
// key (the query clears it). 0 while no window of the process is in front. Mouse buttons
// answer as VK_LBUTTON, VK_RBUTTON, VK_MBUTTON; VK_SHIFT, VK_CONTROL and VK_MENU for either
// side. The state follows the input events received, and is cleared when focus goes away;
// as on Windows, losing focus gives no key-up messages for the keys that were held.
// The release of F10 raises SC_KEYMENU after F10 is up: then only bit 0 is set.
SHORT GetAsyncKeyState(int virtualKey);
// Bit 15 while the key was down as of the key messages this program has taken from its queue
// (PeekMessageA with PM_REMOVE, GetMessageA): while a key message is handled, the modifiers as
// they were when that key went down or up, however soon after they were let go. Cleared with
// the asynchronous state when focus goes away.
SHORT GetKeyState(int virtualKey);
// Whether Shift was down (as GetKeyState has it) when the last press of `virtualKey` was taken
// from the queue: a quick Shift+key often lets Shift go before the key (xdotool's "key shift+F2"
// does), and the key's release still belongs to the chord. False outside the table and once
// focus went away.
bool KeyPressedWithShift(int virtualKey);
// Scan codes are the US layout's set-1 codes.
UINT MapVirtualKeyA(UINT code, UINT mapType);
HWND SetCapture(HWND window);  // returns the previous capture window
BOOL ReleaseCapture();
HWND GetCapture();
// Screen coordinates: client coordinates plus the window's position.
BOOL GetCursorPos(POINT* out);
// Moves the cursor; a WM_MOUSEMOVE to the new place follows, and moves made before (queued or
// not yet read from SDL) are dropped, so nothing is counted again from the new place.
BOOL SetCursorPos(int x, int y);
// Display counter: the cursor shows while it is 0 or more. Returns the new count.
int ShowCursor(BOOL show);

// ---- Single instance and sibling programs -----------------------------------------------
// A lock held by this process until Release or exit (also after a crash), named `name` per
// user: a second start of the program finds it held.
enum class InstanceLockResult { Acquired, HeldElsewhere, Unavailable };
class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock() { Release(); }
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  // `name` must be a plain file name; the lock file lives in `folder`, or when that is null
  // in $XDG_RUNTIME_DIR, else the temp folder. Unavailable (logged) when no lock file can be
  // made there, so the caller decides whether to run unguarded.
  InstanceLockResult Acquire(const char* name, const char* folder = nullptr);
  void Release();
  bool Held() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};
// Starts the program `name` (a data name, e.g. ".\\hotfixer.exe", resolved against the
// working folder) without arguments or a shell, detached; does not wait for it. FALSE when the
// file is missing or not executable, or the start failed.
BOOL StartSiblingProgram(const char* name);

// ---- Message boxes ----------------------------------------------------------------------
// Installs the dialog message box (SDL) as the system layer's message-box sink. Texts are
// code page 1252. Types MB_OK, MB_OKCANCEL and MB_YESNO with an icon flag. When no dialog
// can be shown the text goes to the log and the answer is the one that takes no action
// (IDOK, IDCANCEL, IDNO).
void InstallDialogMessageBox();

// ---- Testing ----------------------------------------------------------------------------
// Windows created while this is on have no SDL window behind them; the Inject* calls below
// feed their input. Off by default.
void SetHeadlessWindows(bool headless);
// Each call updates key and cursor state and queues the messages the event gives, exactly as
// the SDL backend does for the matching SDL event. `virtualKey` may be a left/right modifier
// (VK_LSHIFT...); `button` is 1 left, 2 middle, 3 right. A press is a double click (for
// classes with CS_DBLCLKS) when it follows a press of the same button on the same window
// within the double-click time (500 ms, by GetTickCount) and a 4 by 4 pixel rectangle around
// it; a double click ends the sequence.
void InjectKey(HWND window, UINT virtualKey, bool down, bool repeat = false);
void InjectText(HWND window, const char* utf8);
void InjectMouseMove(HWND window, int x, int y);
void InjectMouseButton(HWND window, int button, bool down, int x, int y);
void InjectMouseWheel(HWND window, int notches);
void InjectFocus(HWND window, bool gained);
void InjectCloseRequest(HWND window);
// A size other than the window's own is refused (no window here has a sizing frame): no message.
void InjectResize(HWND window, int width, int height);
void InjectMinimize(HWND window);
void InjectMoved(HWND window, int x, int y);
void InjectExposed(HWND window);

}  // namespace platform
