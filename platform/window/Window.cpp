// Window classes, windows, the message queue and the default window procedure.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/window/WindowInternal.h"

namespace platform {
namespace window_detail {

WindowSystem& System() {
  static WindowSystem system;
  return system;
}

HWND ToHandle(uint32_t id) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(id)); }
uint32_t ToId(HWND window) {
  uintptr_t v = reinterpret_cast<uintptr_t>(window);
  return v > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(v);
}

WindowState* Find(HWND window) {
  auto& s = System();
  auto it = s.windows.find(ToId(window));
  return it == s.windows.end() ? nullptr : it->second.get();
}

static POINT CursorScreen() {
  auto& s = System();
  POINT p = s.cursorClient;
  auto it = s.windows.find(s.cursorWindow);
  if (it != s.windows.end()) {
    p.x += it->second->x;
    p.y += it->second->y;
  }
  return p;
}

bool Enqueue(uint32_t id, UINT message, WPARAM wParam, LPARAM lParam, std::u16string text) {
  auto& s = System();
  // The cursor position is filled in when the message is taken, on the main thread.
  QueuedMessage q{MSG{ToHandle(id), message, wParam, lParam, GetTickCount(), {0, 0}}, std::move(text)};
  std::lock_guard<std::mutex> lock(s.mutex);
  if (id != 0 && !s.live.count(id)) return false;
  if (s.queue.size() >= kQueueLimit) return false;
  s.queue.push_back(std::move(q));
  return true;
}

static std::string LowerName(const char* name) {
  std::string out(name);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

static bool Matches(const MSG& m, uint32_t filterId, UINT min, UINT max) {
  if (filterId != 0 && ToId(m.hwnd) != filterId) return false;
  if (min == 0 && max == 0) return true;
  return m.message >= min && m.message <= max;
}

// Takes or copies the first matching queued message; false when none.
static bool TakeQueued(MSG* out, uint32_t filterId, UINT min, UINT max, bool remove, std::u16string* text) {
  auto& s = System();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (auto it = s.queue.begin(); it != s.queue.end();) {
    uint32_t id = ToId(it->msg.hwnd);
    if (id != 0 && !s.live.count(id)) {
      it = s.queue.erase(it);
      continue;
    }
    if (!Matches(it->msg, filterId, min, max)) {
      ++it;
      continue;
    }
    *out = it->msg;
    *text = it->text;
    if (remove) s.queue.erase(it);
    return true;
  }
  return false;
}

static bool TakePaint(MSG* out, uint32_t filterId, UINT min, UINT max) {
  auto& s = System();
  for (auto& [id, w] : s.windows) {
    if (!w->needsPaint || !w->visible || (filterId != 0 && id != filterId)) continue;
    MSG m{ToHandle(id), WM_PAINT, 0, 0, GetTickCount(), CursorScreen()};
    if (!Matches(m, filterId, min, max)) return false;
    *out = m;
    return true;
  }
  return false;
}

static bool TakeQuit(MSG* out, bool remove) {
  auto& s = System();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.quitPending) return false;
  *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(static_cast<intptr_t>(s.quitCode)), 0, GetTickCount(), {0, 0}};
  if (remove) s.quitPending = false;
  return true;
}

}  // namespace window_detail

using namespace window_detail;

// ---- Classes and windows ------------------------------------------------------------------

HINSTANCE GetModuleHandleA(const char* moduleName) {
  static char self;
  return moduleName ? nullptr : &self;
}

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass) {
  if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc || !*windowClass->lpszClassName)
    return 0;
  auto& s = System();
  std::string key = LowerName(windowClass->lpszClassName);
  if (s.classes.count(key)) return 0;
  auto c = std::make_unique<WindowClass>();
  c->name = windowClass->lpszClassName;
  c->style = windowClass->style;
  c->proc = windowClass->lpfnWndProc;
  s.classes[key] = std::move(c);
  return static_cast<ATOM>(0xC000 + s.classes.size());
}

BOOL UnregisterClassA(const char* className, HINSTANCE) {
  if (!className) return 0;
  auto& s = System();
  auto it = s.classes.find(LowerName(className));
  if (it == s.classes.end() || it->second->windowCount > 0) return 0;
  s.classes.erase(it);
  return 1;
}

HWND CreateWindowExA(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y,
                     int width, int height, HWND, void*, HINSTANCE, void*) {
  auto& s = System();
  auto it = className ? s.classes.find(LowerName(className)) : s.classes.end();
  if (it == s.classes.end()) {
    LogLine("WARNING:: CreateWindowExA: class \"%s\" is not registered\n", className ? className : "(null)");
    return nullptr;
  }
  auto w = std::make_unique<WindowState>();
  w->id = s.nextId++;
  w->windowClass = it->second.get();
  w->style = style;
  w->exStyle = exStyle;
  w->caption = windowName ? windowName : "";
  w->x = x == CW_USEDEFAULT ? 0 : x;
  w->y = y == CW_USEDEFAULT ? 0 : y;
  w->width = std::max(1, width == CW_USEDEFAULT ? 640 : width);
  w->height = std::max(1, height == CW_USEDEFAULT ? 480 : height);
  w->visible = (style & WS_VISIBLE) != 0;
  bool fullscreen = (exStyle & WS_EX_TOPMOST) && !(style & WS_CAPTION);
  if (fullscreen) {
    // A full-screen window covers the display from its origin: screen and client coordinates
    // are the same.
    w->x = 0;
    w->y = 0;
  }
  if (!s.headless && !SdlCreate(*w, fullscreen)) return nullptr;
  uint32_t id = w->id;
  w->windowClass->windowCount++;
  s.windows[id] = std::move(w);
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.live.insert(id);
  }
  return ToHandle(id);
}

BOOL DestroyWindow(HWND window) {
  WindowState* w = Find(window);
  if (!w || w->destroying) return 0;
  w->destroying = true;
  SendMessageA(window, WM_DESTROY, 0, 0);
  auto& s = System();
  uint32_t id = w->id;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.live.erase(id);
    s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(),
                                 [id](const QueuedMessage& q) { return ToId(q.msg.hwnd) == id; }),
                  s.queue.end());
  }
  if (s.foreground == id) {
    s.foreground = 0;
    ResetInputState();
  }
  if (s.capture == id) ReleaseCapture();
  if (s.cursorWindow == id) s.cursorWindow = 0;
  w->windowClass->windowCount--;
  if (w->sdl) SdlDestroy(*w);
  s.windows.erase(id);
  return 1;
}

BOOL IsWindow(HWND window) {
  auto& s = System();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.live.count(ToId(window)) ? 1 : 0;
}

HWND GetDesktopWindow() { return nullptr; }

BOOL ShowWindow(HWND window, int command) {
  WindowState* w = Find(window);
  if (!w) return 0;
  BOOL was = w->visible ? 1 : 0;
  w->visible = command != SW_HIDE;
  if (w->visible) w->needsPaint = true;
  if (w->sdl) SdlShow(*w, command);
  return was;
}

BOOL UpdateWindow(HWND window) {
  WindowState* w = Find(window);
  if (!w) return 0;
  if (w->needsPaint && w->visible) SendMessageA(window, WM_PAINT, 0, 0);
  return 1;
}

BOOL SetForegroundWindow(HWND window) {
  WindowState* w = Find(window);
  if (!w) return 0;
  if (w->sdl) SdlRaise(*w);
  auto& s = System();
  if (s.foreground == w->id) return 1;
  HWND previous = ToHandle(s.foreground);
  s.foreground = w->id;
  if (Find(previous)) SendMessageA(previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(window));
  SendMessageA(window, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(previous));
  return 1;
}

HWND GetForegroundWindow() { return ToHandle(System().foreground); }
HWND GetFocus() { return GetForegroundWindow(); }

BOOL SetWindowTextA(HWND window, const char* text) {
  WindowState* w = Find(window);
  if (!w) return 0;
  w->caption = text ? text : "";
  if (w->sdl) SdlSetCaption(*w);
  return 1;
}

int GetWindowTextA(HWND window, char* out, int size) {
  WindowState* w = Find(window);
  if (!out || size <= 0) return 0;
  out[0] = 0;
  if (!w) return 0;
  return static_cast<int>(StrCopy(out, static_cast<size_t>(size), w->caption.c_str()));
}

BOOL GetClientRect(HWND window, RECT* out) {
  WindowState* w = Find(window);
  if (!w || !out) return 0;
  *out = RECT{0, 0, w->width, w->height};
  return 1;
}

BOOL AdjustWindowRect(RECT* rect, DWORD, BOOL) { return rect ? 1 : 0; }

BOOL ScreenToClient(HWND window, POINT* point) {
  WindowState* w = Find(window);
  if (!w || !point) return 0;
  if (w->sdl) SdlWindowPosition(*w);
  point->x -= w->x;
  point->y -= w->y;
  return 1;
}

BOOL ClientToScreen(HWND window, POINT* point) {
  WindowState* w = Find(window);
  if (!w || !point) return 0;
  if (w->sdl) SdlWindowPosition(*w);
  point->x += w->x;
  point->y += w->y;
  return 1;
}

BOOL ValidateRect(HWND window, const RECT*) {
  WindowState* w = Find(window);
  if (!w) return 0;
  w->needsPaint = false;
  return 1;
}

BOOL InvalidateRect(HWND window, const RECT*, BOOL) {
  WindowState* w = Find(window);
  if (!w) return 0;
  w->needsPaint = true;
  return 1;
}

// ---- Messages -----------------------------------------------------------------------------

BOOL PeekMessageA(MSG* out, HWND window, UINT min, UINT max, UINT removeFlags) {
  if (!out) return 0;
  SdlPump();
  uint32_t filterId = ToId(window);
  bool remove = (removeFlags & PM_REMOVE) != 0;
  std::u16string text;
  if (TakeQueued(out, filterId, min, max, remove, &text)) {
    out->pt = CursorScreen();
    if (remove && out->message == WM_IME_COMPOSITION) {
      if (WindowState* w = Find(out->hwnd)) w->compositionResult = std::move(text);
    }
    return 1;
  }
  if (TakeQuit(out, remove)) {
    out->pt = CursorScreen();
    return 1;
  }
  return TakePaint(out, filterId, min, max) ? 1 : 0;
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg) return 0;
  switch (msg->message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      return 1;
    default:
      return 0;
  }
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowState* w = Find(window);
  if (!w) return 0;
  return w->windowClass->proc(window, message, wParam, lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window && ToId(window) == 0) return 0;
  return Enqueue(ToId(window), message, wParam, lParam) ? 1 : 0;
}

void PostQuitMessage(int exitCode) {
  auto& s = System();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.quitPending = true;
  s.quitCode = exitCode;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowState* w = Find(window);
  if (!w) return 0;
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_PAINT:
      w->needsPaint = false;
      return 0;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageA(window, WM_CLOSE, 0, 0);
      return 0;
    case WM_SYSKEYDOWN:
      // F10 arms the menu key (with or without Shift); a key pressed with Alt disarms it.
      // Alt+F4 asks the window to close.
      if (lParam & KF_ALTDOWN_BIT) {
        w->f10Armed = false;
        if (wParam == VK_F1 + 3) PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      } else if (wParam == VK_F10) {
        w->f10Armed = true;
      }
      return 0;
    case WM_SYSKEYUP:
    case WM_KEYUP: {
      // Any key release disarms it; the release of F10 itself raises the command.
      bool raise = wParam == VK_F10 && w->f10Armed;
      w->f10Armed = false;
      if (raise) SendMessageA(window, WM_SYSCOMMAND, SC_KEYMENU, 0);
      return 0;
    }
    default:
      return 0;
  }
}

// ---- Input method -------------------------------------------------------------------------

HIMC ImmGetContext(HWND window) { return Find(window) ? window : nullptr; }
BOOL ImmReleaseContext(HWND window, HIMC context) { return Find(window) && context == window ? 1 : 0; }

LONG ImmGetCompositionStringW(HIMC context, DWORD index, void* buffer, DWORD bufferBytes) {
  WindowState* w = Find(context);
  if (!w || index != GCS_RESULTSTR) return 0;
  const std::u16string& text = w->compositionResult;
  size_t bytes = text.size() * sizeof(char16_t);
  if (bufferBytes == 0) return static_cast<LONG>(bytes);
  if (!buffer) return 0;
  bytes = std::min<size_t>(bytes, (bufferBytes / sizeof(char16_t)) * sizeof(char16_t));
  std::memcpy(buffer, text.data(), bytes);
  return static_cast<LONG>(bytes);
}

void SetHeadlessWindows(bool headless) { System().headless = headless; }

}  // namespace platform
