// Window classes, windows, the message queue and the default window procedure.
#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstring>

#include "platform/window/WindowInternal.h"

namespace platform {
namespace window_detail {

// Keeps a Win32-style window system in one shared state object, with a message queue per thread.
// Input and posted messages enter through Enqueue, wait in the queue of the thread that created
// the window, and leave through PeekMessageA, which also makes up paint messages when nothing is
// queued. Dispatching calls the class's window procedure directly on the calling thread. The mutex
// guards the queues and the table of live window ids, which is what posting threads consult. The
// window objects themselves are reached without it, so they belong to the thread that runs the
// windows.
WindowSystem& System() {
  // Never destroyed: threads may still post while the process ends.
  static WindowSystem* system = new WindowSystem();
  return *system;
}

HWND ToHandle(uint32_t id) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(id)); }
// A handle too wide for 32 bits becomes 0, the id the queue code reads as "no window", instead of
// being cut down to some other window's id.
uint32_t ToId(HWND window) {
  uintptr_t v = reinterpret_cast<uintptr_t>(window);
  return v > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(v);
}

WindowState* Find(HWND window) {
  auto& s = System();
  auto it = s.windows.find(ToId(window));
  return it == s.windows.end() ? nullptr : it->second.get();
}

namespace {

// The calling thread's queue id; the queue goes when the thread ends.
struct QueueOwner {
  DWORD id = 0;
  // Window ids may still map to this thread afterwards; TargetQueueLocked then finds no queue and
  // the post fails.
  ~QueueOwner() {
    if (id == 0) return;
    auto& s = System();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.queues.erase(id);
  }
};
thread_local QueueOwner t_queue;
// Stays set after the last window is gone. It keeps other threads from walking s.windows, which
// the mutex does not cover.
thread_local bool t_hasWindows = false;  // this thread created windows

// The calling thread's queue, made on first use. Call with s.mutex held.
ThreadQueue& CurrentQueueLocked() {
  auto& s = System();
  if (t_queue.id == 0) {
    t_queue.id = s.nextThreadId++;
    auto q = std::make_unique<ThreadQueue>();
    q->thread = t_queue.id;
    s.queues[t_queue.id] = std::move(q);
  }
  return *s.queues[t_queue.id];
}

// The reference outlives the lock: the queue is held by pointer, so changes to the map do not move
// it, and it is erased when its own thread ends.
ThreadQueue& CurrentQueue() {
  auto& s = System();
  std::lock_guard<std::mutex> lock(s.mutex);
  return CurrentQueueLocked();
}

// The queue a message for window `id` (0: the calling thread) goes to, or null. s.mutex held.
ThreadQueue* TargetQueueLocked(uint32_t id) {
  auto& s = System();
  if (id == 0) return &CurrentQueueLocked();
  auto live = s.live.find(id);
  if (live == s.live.end()) return nullptr;
  auto q = s.queues.find(live->second);
  return q == s.queues.end() ? nullptr : q->second.get();
}

bool PushLocked(ThreadQueue& q, QueuedMessage message, Tier tier) {
  std::deque<QueuedMessage>& list = tier == Tier::Posted ? q.posted : q.input;
  // Both tiers count towards one limit, so a flood of input can make posts fail as well.
  if (q.posted.size() + q.input.size() >= kQueueLimit) return false;
  list.push_back(std::move(message));
  (tier == Tier::Posted ? q.newPosted : q.newInput) = true;
  q.wake.Notify();
  return true;
}

// Adds the window's origin to the client position: (10, 20) in a window at (100, 50) gives (110,
// 70).
POINT CursorScreen() {
  auto& s = System();
  if (!t_hasWindows) return POINT{0, 0};  // the cursor belongs to the window thread
  POINT p = s.cursorClient;
  auto it = s.windows.find(s.cursorWindow);
  if (it != s.windows.end()) {
    p.x += it->second->x;
    p.y += it->second->y;
  }
  return p;
}

}  // namespace

bool Enqueue(uint32_t id, UINT message, WPARAM wParam, LPARAM lParam, Tier tier, std::u16string text) {
  auto& s = System();
  // The cursor position is filled in when the message is taken.
  QueuedMessage q{MSG{ToHandle(id), message, wParam, lParam, GetTickCount(), {0, 0}}, std::move(text)};
  std::lock_guard<std::mutex> lock(s.mutex);
  ThreadQueue* target = TargetQueueLocked(id);
  return target && PushLocked(*target, std::move(q), tier);
}

// Merges a mouse move into the newest input message if that is a move for the same window. Looking
// no further back keeps the order: after move, button down, a new move is not merged, because it
// would then appear to precede the click. False means nothing was changed.
bool ReplaceLastMove(uint32_t id, WPARAM wParam, LPARAM lParam) {
  auto& s = System();
  std::lock_guard<std::mutex> lock(s.mutex);
  ThreadQueue* q = TargetQueueLocked(id);
  if (!q || q->input.empty()) return false;
  MSG& last = q->input.back().msg;
  if (last.message != WM_MOUSEMOVE || ToId(last.hwnd) != id) return false;
  last.wParam = wParam;
  last.lParam = lParam;
  last.time = GetTickCount();
  // Flagged as news again, because an earlier peek may have cleared the flag while leaving this
  // move in the queue.
  q->newInput = true;
  q->wake.Notify();
  return true;
}

void DropMoves(uint32_t id) {
  auto& s = System();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (ThreadQueue* q = TargetQueueLocked(id)) {
    std::erase_if(q->input, [id](const QueuedMessage& m) {
      return m.msg.message == WM_MOUSEMOVE && ToId(m.msg.hwnd) == id;
    });
  }
}

static std::string LowerName(const char* name) {
  std::string out(name);
  // The cast matters for accented letters: tolower is undefined for negative char values.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

static bool Matches(const MSG& m, uint32_t filterId, UINT min, UINT max) {
  if (filterId != 0 && ToId(m.hwnd) != filterId) return false;
  // A range of 0 to 0 means no limit; otherwise both ends are included. Messages without a window
  // fail a window filter.
  if (min == 0 && max == 0) return true;
  return m.message >= min && m.message <= max;
}

// Takes or copies the first matching message of `list`; false when none. s.mutex held.
static bool TakeQueued(std::deque<QueuedMessage>& list, MSG* out, uint32_t filterId, UINT min, UINT max,
                       bool remove, std::u16string* text) {
  auto& s = System();
  for (auto it = list.begin(); it != list.end();) {
    uint32_t id = ToId(it->msg.hwnd);
    // Messages for windows that no longer exist are dropped here, even during a peek that removes
    // nothing. Id 0 marks a thread message and is kept.
    if (id != 0 && !s.live.count(id)) {
      it = list.erase(it);
      continue;
    }
    if (!Matches(it->msg, filterId, min, max)) {
      ++it;
      continue;
    }
    *out = it->msg;
    *text = it->text;
    if (remove) list.erase(it);
    return true;
  }
  return false;
}

// Quit ignores the window and range filters, and a peek without removal leaves it pending. The
// exit code is widened as a signed value, so -1 survives the trip through WPARAM.
static bool TakeQuit(ThreadQueue& q, MSG* out, bool remove) {
  if (!q.quitPending) return false;
  *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(static_cast<intptr_t>(q.quitCode)), 0, GetTickCount(), {0, 0}};
  if (remove) q.quitPending = false;
  return true;
}

// Posted messages, then WM_QUIT, then input messages. Clears the queue's news.
static bool TakeFromQueue(MSG* out, uint32_t filterId, UINT min, UINT max, bool remove, std::u16string* text) {
  auto& s = System();
  std::lock_guard<std::mutex> lock(s.mutex);
  ThreadQueue& q = CurrentQueueLocked();
  // Cleared even if messages stay behind because of the filter or a peek. A later wait therefore
  // sleeps until something new arrives instead of returning at once for messages already looked
  // at.
  q.newPosted = q.newInput = false;
  return TakeQueued(q.posted, out, filterId, min, max, remove, text) || TakeQuit(q, out, remove) ||
         TakeQueued(q.input, out, filterId, min, max, remove, text);
}

// Paint messages are built from needsPaint and are not queued. The flag is not cleared here, so
// the same window is reported again until it is validated or the default procedure handles
// WM_PAINT.
static bool TakePaint(MSG* out, uint32_t filterId, UINT min, UINT max) {
  auto& s = System();
  if (!t_hasWindows) return false;
  for (auto& [id, w] : s.windows) {
    if (!w->needsPaint || !w->visible || (filterId != 0 && id != filterId)) continue;
    MSG m{ToHandle(id), WM_PAINT, 0, 0, GetTickCount(), CursorScreen()};
    // The id filter has already passed, so a mismatch means the range excludes WM_PAINT, which
    // holds for the other windows too.
    if (!Matches(m, filterId, min, max)) return false;
    *out = m;
    return true;
  }
  return false;
}

}  // namespace window_detail

using namespace window_detail;

// ---- Classes and windows ------------------------------------------------------------------

HINSTANCE GetModuleHandleA(const char* moduleName) {
  // Its address serves as a unique non-null handle for the program itself; named modules give
  // null.
  static char self;
  return moduleName ? nullptr : &self;
}

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass) {
  if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc || !*windowClass->lpszClassName)
    return 0;
  auto& s = System();
  std::string key = LowerName(windowClass->lpszClassName);
  // Names are compared in lower case, so "Main" and "MAIN" are the same class and the second
  // registration fails.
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
  // Windows keep a plain pointer to their class, so it cannot go while one of them exists.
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
  // Topmost without a caption is taken as the request for full screen.
  bool fullscreen = (exStyle & WS_EX_TOPMOST) && !(style & WS_CAPTION);
  if (fullscreen) {
    // A full-screen window covers the display from its origin: screen and client coordinates
    // are the same.
    w->x = 0;
    w->y = 0;
  }
  // Nothing is registered yet at this point, so a failure just frees the state. On success the
  // backend has written the real size and position into it.
  if (!s.headless && !SdlCreate(*w, fullscreen)) return nullptr;
  uint32_t id = w->id;
  w->windowClass->windowCount++;
  s.windows[id] = std::move(w);
  t_hasWindows = true;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    // From here on other threads can post to the window, and their messages go to the creating
    // thread's queue. The window object must already be in s.windows by then.
    s.live[id] = CurrentQueueLocked().thread;
  }
  return ToHandle(id);
}

BOOL DestroyWindow(HWND window) {
  WindowState* w = Find(window);
  if (!w || w->destroying) return 0;
  // Blocks a second DestroyWindow call made from inside the WM_DESTROY handler.
  w->destroying = true;
  // Sent while the window can still be found, so the handler can use its handle normally.
  SendMessageA(window, WM_DESTROY, 0, 0);
  auto& s = System();
  uint32_t id = w->id;
  {
    // Emptying the queue and ending the live entry under one lock leaves no gap for a late post.
    // Messages posted to the window by its WM_DESTROY handler go too, while a quit request
    // survives because it is a flag and not a queue entry.
    std::lock_guard<std::mutex> lock(s.mutex);
    if (ThreadQueue* q = TargetQueueLocked(id)) {
      auto ofWindow = [id](const QueuedMessage& m) { return ToId(m.msg.hwnd) == id; };
      std::erase_if(q->posted, ofWindow);
      std::erase_if(q->input, ofWindow);
    }
    s.live.erase(id);
  }
  if (s.foreground == id) {
    s.foreground = 0;
    ResetInputState();
  }
  if (s.capture == id) ReleaseCapture();
  if (s.cursorWindow == id) s.cursorWindow = 0;
  w->windowClass->windowCount--;
  if (w->sdl) SdlDestroy(*w);
  // Frees the state, so w must not be used after this.
  s.windows.erase(id);
  return 1;
}

BOOL IsWindow(HWND window) {
  auto& s = System();
  // Asks the guarded table and not s.windows, so other threads may call this as well.
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.live.count(ToId(window)) ? 1 : 0;
}

// Windows have no desktop parent here: null, as the declaration says.
HWND GetDesktopWindow() { return nullptr; }

BOOL ShowWindow(HWND window, int command) {
  WindowState* w = Find(window);
  if (!w) return 0;
  // The return value is the previous visibility, not success: showing a hidden window returns 0.
  BOOL was = w->visible ? 1 : 0;
  w->visible = command != SW_HIDE;
  if (w->visible) w->needsPaint = true;
  if (w->sdl) SdlShow(*w, command);
  return was;
}

BOOL UpdateWindow(HWND window) {
  WindowState* w = Find(window);
  if (!w) return 0;
  // Calls the procedure at once, bypassing the queue. Clearing needsPaint is left to the
  // procedure.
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
  // Set before the messages go out, so handlers that ask for the foreground window already get the
  // new one. The old window hears of its loss first.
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
  // Emptied before the window is checked, so an unknown window still leaves a valid string.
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

// The rectangle stays as it is because window sizes here are already client sizes.
BOOL AdjustWindowRect(RECT* rect, DWORD, BOOL) { return rect ? 1 : 0; }

BOOL ScreenToClient(HWND window, POINT* point) {
  WindowState* w = Find(window);
  if (!w || !point) return 0;
  // The user may have moved the window, so the origin is refreshed first. With the origin at (100,
  // 50), screen point (110, 70) becomes (10, 20).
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
  // The rectangle is ignored: the whole window counts as painted or, in InvalidateRect, as needing
  // paint.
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

DWORD GetCurrentThreadId() { return CurrentQueue().thread; }

BOOL PeekMessageA(MSG* out, HWND window, UINT min, UINT max, UINT removeFlags) {
  if (!out) return 0;
  // Pumped first so that fresh SDL input can be returned by this very call.
  SdlPump();
  uint32_t filterId = ToId(window);
  bool remove = (removeFlags & PM_REMOVE) != 0;
  std::u16string text;
  if (TakeFromQueue(out, filterId, min, max, remove, &text)) {
    out->pt = CursorScreen();
    // Key state follows messages that are really taken; a mere peek must not count a key twice.
    if (remove) NoteTakenKeyMessage(*out);
    // The text travels with its message and reaches the window when that message is taken, so
    // ImmGetCompositionStringW returns the text belonging to the message being handled.
    if (remove && out->message == WM_IME_COMPOSITION) {
      if (WindowState* w = Find(out->hwnd)) w->compositionResult = std::move(text);
    }
    return 1;
  }
  return TakePaint(out, filterId, min, max) ? 1 : 0;
}

int GetMessageA(MSG* out, HWND window, UINT min, UINT max) {
  if (!out) return -1;
  // A post that arrives between the failed peek and the wait sets the queue's news flag, so the
  // wait returns at once and the message is not missed.
  while (!PeekMessageA(out, window, min, max, PM_REMOVE))
    MsgWaitForMultipleObjects(0, nullptr, 0, INFINITE, QS_ALLINPUT);
  return out->message == WM_QUIT ? 0 : 1;
}

DWORD MsgWaitForMultipleObjects(DWORD count, Event* const* events, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask) {
  // Waiting for all events at once is not supported. The index after the last event stands for
  // "message arrived", which is why a full set of events is refused.
  if (waitAll || count >= MAXIMUM_WAIT_OBJECTS || (count > 0 && !events)) return WAIT_FAILED;
  auto& s = System();
  ThreadQueue& q = CurrentQueue();
  // Registered before the first check, so an event signalled between check and sleep still wakes
  // the queue.
  for (DWORD i = 0; i < count; ++i) events[i]->Watch(&q.wake);
  const bool sdl = SdlThread();
  // Real time, not the tick count, which tests may hold still.
  const auto start = std::chrono::steady_clock::now();
  DWORD result = WAIT_TIMEOUT;
  for (;;) {
    DWORD hit = WAIT_TIMEOUT;
    // Events are checked before messages, and the lowest index wins.
    for (DWORD i = 0; i < count && hit == WAIT_TIMEOUT; ++i) {
      if (events[i]->Wait(0)) hit = WAIT_OBJECT_0 + i;
    }
    if (hit != WAIT_TIMEOUT) {
      result = hit;
      break;
    }
    if (sdl) SdlPump();
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      // Looks at news, not at queue contents: messages an earlier peek left behind do not end the
      // wait.
      const bool posted = q.newPosted && (wakeMask & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE));
      const bool input = q.newInput && (wakeMask & (QS_INPUT | QS_PAINT | QS_SENDMESSAGE));
      if (posted || input) {
        result = WAIT_OBJECT_0 + count;
        break;
      }
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // Capped below INFINITE so that a very long wait still fits a DWORD.
    const DWORD spent = static_cast<DWORD>(std::min<int64_t>(elapsed.count(), INFINITE - 1));
    // Tested after events and messages, so a timeout of 0 still checks both once.
    if (milliseconds != INFINITE && spent >= milliseconds) break;
    // For a 20 ms wait with 12 ms spent, 8 ms remain; the SDL thread sleeps at most 5 of them
    // before it pumps again.
    DWORD slice = milliseconds == INFINITE ? INFINITE : milliseconds - spent;
    // SDL has no way to wake us: its thread looks for events every few milliseconds.
    if (sdl) slice = std::min<DWORD>(slice, 5);
    q.wake.Wait(slice);
  }
  // Each way out of the loop leads here, so no event keeps a pointer to this thread's wake signal.
  for (DWORD i = 0; i < count; ++i) events[i]->Unwatch(&q.wake);
  return result;
}

// Only reports whether this is a key message and posts no characters; typed text comes from SDL's
// text events.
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
  // Runs on the caller's thread, whichever thread created the window. The procedure may destroy
  // the window, so w is not touched after the call.
  return w->windowClass->proc(window, message, wParam, lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Without this check a handle too wide for an id would turn into 0 and the message would land in
  // the caller's own queue.
  if (window && ToId(window) == 0) return 0;
  return Enqueue(ToId(window), message, wParam, lParam, Tier::Posted) ? 1 : 0;
}

BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  auto& s = System();
  QueuedMessage q{MSG{nullptr, message, wParam, lParam, GetTickCount(), {0, 0}}, {}};
  std::lock_guard<std::mutex> lock(s.mutex);
  // A thread has an entry only after its first use of a queue; until then posting to it fails.
  auto it = s.queues.find(threadId);
  return it != s.queues.end() && PushLocked(*it->second, std::move(q), Tier::Posted) ? 1 : 0;
}

void PostQuitMessage(int exitCode) {
  auto& s = System();
  std::lock_guard<std::mutex> lock(s.mutex);
  ThreadQueue& q = CurrentQueueLocked();
  // Kept as a flag, so the queue limit cannot refuse it and messages already posted come out
  // first. A second call before it is taken replaces the exit code.
  q.quitPending = true;
  q.quitCode = exitCode;
  q.newPosted = true;
  q.wake.Notify();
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
      // The low four bits are masked off before comparing, so 0xF062 still counts as SC_CLOSE
      // (0xF060).
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageA(window, WM_CLOSE, 0, 0);
      return 0;
    case WM_SYSKEYDOWN:
      // F10 arms the menu key (with or without Shift); a key pressed with Alt disarms it.
      // Alt+F4 asks the window to close.
      if (lParam & KF_ALTDOWN_BIT) {
        w->f10Armed = false;
        // VK_F1 + 3 is F4. The command is posted, so the key message finishes before the close
        // runs through WM_SYSCOMMAND and WM_CLOSE to DestroyWindow.
        if (wParam == VK_F1 + 3) PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      } else if (wParam == VK_F10) {
        w->f10Armed = true;
      }
      return 0;
    case WM_SYSKEYUP:
    case WM_KEYUP: {
      // Any key release disarms it; the release of F10 itself raises the command.
      bool raise = wParam == VK_F10 && w->f10Armed;
      // Disarmed before sending, since the handler may destroy the window and leave w dangling.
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
  // A size of 0 asks for the length in bytes, so callers can size their buffer first.
  if (bufferBytes == 0) return static_cast<LONG>(bytes);
  if (!buffer) return 0;
  // Rounded down to whole UTF-16 units: a 5-byte buffer receives 4 bytes. No terminator is added,
  // so the returned byte count marks the end.
  bytes = std::min<size_t>(bytes, (bufferBytes / sizeof(char16_t)) * sizeof(char16_t));
  std::memcpy(buffer, text.data(), bytes);
  return static_cast<LONG>(bytes);
}

// Read when a window is created, so it has no effect on windows that already exist.
void SetHeadlessWindows(bool headless) { System().headless = headless; }

}  // namespace platform
