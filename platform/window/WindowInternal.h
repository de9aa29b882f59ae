// Private to platform/window: the window records, the thread queues, the input translator that
// both backends feed, and the SDL backend's entry points.
#pragma once

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/window/Window.h"

struct SDL_Window;

namespace platform::window_detail {

struct WindowClass {
  std::string name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int windowCount = 0;
};

struct WindowState {
  uint32_t id = 0;
  WindowClass* windowClass = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  std::string caption;  // code page 1252
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool visible = false;
  bool needsPaint = true;
  bool minimized = false;
  bool f10Armed = false;
  bool destroying = false;
  std::u16string compositionResult;
  SDL_Window* sdl = nullptr;  // null for headless windows
};

struct QueuedMessage {
  MSG msg;
  std::u16string text;  // result string of WM_IME_COMPOSITION
};

// The message queue of one thread. Reached under WindowSystem::mutex; `wake` is notified
// whenever something arrives.
struct ThreadQueue {
  DWORD thread = 0;
  std::deque<QueuedMessage> posted;  // PostMessageA, PostThreadMessageA: taken first
  std::deque<QueuedMessage> input;   // made by the backends from input and window events
  bool quitPending = false;
  int quitCode = 0;
  bool newPosted = false;  // arrived since the thread last looked at its queue
  bool newInput = false;
  WakeSignal wake;
};

// Where Enqueue puts a message.
enum class Tier { Posted, Input };

// The last press, for telling double clicks.
struct LastClick {
  uint32_t window = 0;
  int button = 0;
  int x = 0;
  int y = 0;
  DWORD time = 0;
};

// Everything the layer keeps. `mutex` guards `live` and `queues`, which other threads reach
// through the posting calls; the rest belongs to the thread that has the windows.
struct WindowSystem {
  std::mutex mutex;
  std::unordered_map<uint32_t, DWORD> live;  // live window -> the thread that made it
  std::map<DWORD, std::unique_ptr<ThreadQueue>> queues;
  DWORD nextThreadId = 1;

  std::map<std::string, std::unique_ptr<WindowClass>> classes;  // key: lower-case name
  std::map<uint32_t, std::unique_ptr<WindowState>> windows;
  uint32_t nextId = 1;
  bool headless = false;

  uint32_t foreground = 0;
  uint32_t capture = 0;
  int cursorCount = 0;
  POINT cursorClient = {0, 0};  // last known position, client coordinates of cursorWindow
  uint32_t cursorWindow = 0;
  std::array<uint8_t, 256> keyDown = {};
  std::array<uint8_t, 256> keyPressed = {};
  std::array<uint8_t, 256> takenKeyDown = {};  // as of the key messages taken from the queue
  std::array<uint8_t, 256> takenShiftAtPress = {};  // Shift in takenKeyDown when the key's last press was taken
  LastClick lastClick;
};

constexpr size_t kQueueLimit = 10000;
constexpr DWORD kDoubleClickTime = 500;  // ms, the Windows default
constexpr int kDoubleClickWidth = 4;     // pixels, SM_CXDOUBLECLK and SM_CYDOUBLECLK
constexpr int kDoubleClickHeight = 4;

WindowSystem& System();
WindowState* Find(HWND window);  // main thread; null when not a live window
HWND ToHandle(uint32_t id);
uint32_t ToId(HWND window);
// Queues a message for a live window, in the queue of its thread (id 0: a thread message for
// the calling thread).
bool Enqueue(uint32_t id, UINT message, WPARAM wParam, LPARAM lParam, Tier tier, std::u16string text = {});
// Replaces the newest input message when it is a mouse move of the window; false when it is not.
bool ReplaceLastMove(uint32_t id, WPARAM wParam, LPARAM lParam);
// Drops the window's queued mouse moves.
void DropMoves(uint32_t id);

// ---- Input translation (WindowInput.cpp), fed by Inject* and by the SDL backend ----------
// `vk` is the virtual key of the physical key (left/right modifiers as VK_LSHIFT...);
// `scan` its set-1 scan code, `extended` its E0 prefix.
void TranslateKey(WindowState& w, UINT vk, UINT scan, bool extended, bool down, bool repeat);
void TranslateText(WindowState& w, std::string_view utf8);
void TranslateMouseMove(WindowState& w, int x, int y);
void TranslateMouseButton(WindowState& w, int button, bool down, int x, int y);
void TranslateWheel(WindowState& w, int notches);
void TranslateFocus(WindowState& w, bool gained);
// Windows here have no sizing frame: a size other than the window's own is refused (false: the
// size and the messages stay as they were, and the backend puts its window's size back).
bool TranslateResize(WindowState& w, int width, int height);
void TranslateMinimize(WindowState& w);
void TranslateRestore(WindowState& w);
void TranslateMoved(WindowState& w, int x, int y);
void TranslateExposed(WindowState& w);
void TranslateClose(WindowState& w);
// The keyboard layout changed: WM_INPUTLANGCHANGE, with no character set or layout handle
// (wParam and lParam 0).
void TranslateInputLanguageChange(WindowState& w);
// Forgets key and capture state, as when the window loses focus.
void ResetInputState();
// Keeps the taken key state (GetKeyState) in step with a key message taken from the queue.
void NoteTakenKeyMessage(const MSG& message);
// MK_* flags of the buttons and modifiers now held.
UINT MouseKeyFlags();

// ---- Virtual keys (VirtualKeys.cpp) ------------------------------------------------------
struct KeyCode {
  UINT vk;    // 0: the key has no virtual key
  UINT scan;  // set-1 scan code, 0 when none
  bool extended;
};
// SDL scancode, keycode and modifier state (SDL values, passed as integers) to the Windows key.
// Letters follow the keycode (the layout), keypad keys the Num Lock state, all other keys
// (digits included) their position.
KeyCode KeyFromSdl(int scancode, int keycode, int modifiers);
// US-layout set-1 scan code of a virtual key (0 when none), and back.
KeyCode KeyFromVirtualKey(UINT vk);
UINT VirtualKeyFromScan(UINT scan, bool extended);
// VK_SHIFT, VK_CONTROL, VK_MENU for a left/right modifier, else the key itself.
UINT GenericVirtualKey(UINT vk);
// The WM_CHAR code a key-down gives besides text input (Backspace, Tab, Enter, Escape,
// Ctrl+letter), or 0.
UINT ControlCharForKey(UINT vk, bool ctrl, bool alt);

// ---- SDL backend (SdlBackend.cpp) ---------------------------------------------------------
// Creates the SDL window for `w` (w.sdl); false (logged) on failure.
bool SdlCreate(WindowState& w, bool fullscreen);
void SdlDestroy(WindowState& w);
void SdlShow(WindowState& w, int command);
void SdlSetCaption(WindowState& w);
void SdlRaise(WindowState& w);
void SdlShowCursor(bool show);
void SdlWarp(WindowState& w, int x, int y);
void SdlCapture(bool on);
void SdlWindowPosition(WindowState& w);  // refreshes w.x, w.y
// Reads every pending SDL event into the queues; does nothing until SDL video has started and
// on threads other than the one that started it.
void SdlPump();
// Whether the calling thread reads SDL events.
bool SdlThread();

// The dialog for a MessageBoxA type: SDL icon flags, buttons (SDL button flags), and the
// answer when no dialog can be shown (the one that takes no action).
struct DialogButton {
  int id;
  const char* label;
  int sdlFlags;
};
struct DialogLayout {
  uint32_t sdlFlags;
  int buttonCount;
  DialogButton buttons[2];
  int fallback;
};
DialogLayout DialogLayoutFor(UINT type);

}  // namespace platform::window_detail
