// The SDL2 backend: creates the windows, turns SDL events into input for the translator, and
// shows dialog message boxes.
#include <SDL.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/sys/ProcessEnd.h"
#include "platform/window/WindowInternal.h"
#include "platform/window/WindowNative.h"

namespace platform {
namespace window_detail {
namespace {

std::function<void()> g_beforeCreate;
std::atomic<std::thread::id> g_videoThread{};  // the thread that started SDL video

// The process's end step: the GL library and video go, and with them the driver's threads
// behind SDL's display.
void EndVideo() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  SDL_GL_UnloadLibrary();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_Quit();
}

bool StartVideo() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  g_videoThread = std::this_thread::get_id();
  // Signals belong to the crash handler, and closing the window is the program's decision.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    LogLine("WARNING:: SDL video could not start: %s\n", SDL_GetError());
    return false;
  }
  // Video and the GL library stay loaded until the process's end step: unloading Mesa between
  // windows costs time and strands its allocations.
  if (SDL_GL_LoadLibrary(nullptr) != 0) LogLine("WARNING:: OpenGL library not loaded: %s\n", SDL_GetError());
  AddProcessEndStep(&EndVideo);
  SDL_ShowCursor(System().cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return true;
}

void SetGLAttributes() {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  if (g_beforeCreate) g_beforeCreate();
}

// The window an event belongs to; events without one go to the window in front, or the first.
WindowState* WindowFor(uint32_t sdlId) {
  auto& s = System();
  SDL_Window* target = sdlId ? SDL_GetWindowFromID(sdlId) : nullptr;
  if (sdlId && !target) return nullptr;
  WindowState* fallback = nullptr;
  for (auto& [id, w] : s.windows) {
    if (!w->sdl) continue;
    if (target && w->sdl == target) return w.get();
    if (!fallback || id == s.foreground) fallback = w.get();
  }
  return target ? nullptr : fallback;
}

void WindowEvent(WindowState& w, const SDL_WindowEvent& e) {
  switch (e.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      TranslateFocus(w, true);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      TranslateFocus(w, false);
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      if (!TranslateResize(w, e.data1, e.data2) && w.sdl) {
        LogLine("WARNING:: the window cannot be resized: it keeps %dx%d, the size in setting.ini (asked for %dx%d)\n", w.width,
                w.height, e.data1, e.data2);
        SDL_SetWindowSize(w.sdl, w.width, w.height);
      }
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      TranslateMinimize(w);
      break;
    case SDL_WINDOWEVENT_RESTORED:
      TranslateRestore(w);
      break;
    case SDL_WINDOWEVENT_MOVED:
      TranslateMoved(w, e.data1, e.data2);
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      TranslateExposed(w);
      break;
    case SDL_WINDOWEVENT_CLOSE:
      TranslateClose(w);
      break;
    default:
      break;
  }
}

void HandleEvent(const SDL_Event& e) {
  WindowState* w = nullptr;
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if ((w = WindowFor(e.key.windowID))) {
        KeyCode k = KeyFromSdl(e.key.keysym.scancode, e.key.keysym.sym, e.key.keysym.mod);
        TranslateKey(*w, k.vk, k.scan, k.extended, e.type == SDL_KEYDOWN, e.key.repeat != 0);
      }
      break;
    case SDL_TEXTINPUT:
      if ((w = WindowFor(e.text.windowID))) TranslateText(*w, e.text.text);
      break;
    case SDL_MOUSEMOTION:
      if ((w = WindowFor(e.motion.windowID))) TranslateMouseMove(*w, e.motion.x, e.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // SDL numbers left, middle and right 1, 2, 3 as the translator does.
      if ((w = WindowFor(e.button.windowID)))
        TranslateMouseButton(*w, e.button.button, e.type == SDL_MOUSEBUTTONDOWN, e.button.x, e.button.y);
      break;
    case SDL_MOUSEWHEEL:
      if ((w = WindowFor(e.wheel.windowID)))
        TranslateWheel(*w, e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
      break;
    case SDL_WINDOWEVENT:
      if ((w = WindowFor(e.window.windowID))) WindowEvent(*w, e.window);
      break;
    case SDL_KEYMAPCHANGED:
      if ((w = WindowFor(0))) TranslateInputLanguageChange(*w);
      break;
    default:
      break;
  }
}

}  // namespace

bool SdlCreate(WindowState& w, bool fullscreen) {
  if (!StartVideo()) return false;
  SetGLAttributes();
  Uint32 flags = SDL_WINDOW_OPENGL | (w.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN;
  std::string title = Cp1252ToUtf8(w.caption);
  w.sdl = SDL_CreateWindow(title.c_str(), w.x, w.y, w.width, w.height, flags);
  if (!w.sdl) {
    LogLine("WARNING:: SDL_CreateWindow failed: %s\n", SDL_GetError());
    return false;
  }
  SDL_GetWindowSize(w.sdl, &w.width, &w.height);
  SdlWindowPosition(w);
  return true;
}

void SdlDestroy(WindowState& w) {
  SDL_DestroyWindow(w.sdl);
  w.sdl = nullptr;
}

void SdlShow(WindowState& w, int command) {
  if (command == SW_HIDE)
    SDL_HideWindow(w.sdl);
  else if (command == SW_MINIMIZE)
    SDL_MinimizeWindow(w.sdl);
  else
    SDL_ShowWindow(w.sdl);
}

void SdlSetCaption(WindowState& w) { SDL_SetWindowTitle(w.sdl, Cp1252ToUtf8(w.caption).c_str()); }
void SdlRaise(WindowState& w) { SDL_RaiseWindow(w.sdl); }

void SdlShowCursor(bool show) {
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void SdlWarp(WindowState& w, int x, int y) { SDL_WarpMouseInWindow(w.sdl, x, y); }

void SdlCapture(bool on) {
  // Unsupported by some drivers (offscreen); SDL also captures by itself while a button is held.
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
}

void SdlWindowPosition(WindowState& w) { SDL_GetWindowPosition(w.sdl, &w.x, &w.y); }

bool SdlThread() { return SDL_WasInit(SDL_INIT_VIDEO) && g_videoThread.load() == std::this_thread::get_id(); }

void SdlPump() {
  // Also without windows, so events of destroyed windows do not wait for the next one.
  if (!SdlThread()) return;
  // When a window loses focus SDL first releases every key it holds; Windows sends no key-ups
  // then. Key-ups are held back until the next event shows whether a focus loss follows them.
  std::vector<SDL_Event> keyUps;
  auto release = [&] {
    for (const SDL_Event& up : keyUps) HandleEvent(up);
    keyUps.clear();
  };
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_KEYUP) {
      keyUps.push_back(e);
      continue;
    }
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST &&
        std::erase_if(keyUps, [&](const SDL_Event& up) { return up.key.windowID == e.window.windowID; }) > 0) {
      ResetInputState();  // the keys are up all the same
    }
    release();
    HandleEvent(e);
  }
  release();
}

DialogLayout DialogLayoutFor(UINT type) {
  DialogLayout d{};
  UINT icon = type & 0xF0;
  d.sdlFlags = icon == MB_ICONERROR ? SDL_MESSAGEBOX_ERROR
               : icon == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                        : SDL_MESSAGEBOX_INFORMATION;
  constexpr int kEnter = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
  constexpr int kEscape = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
  switch (type & 0xF) {
    case MB_YESNO:
      d.buttons[0] = {IDYES, "Yes", kEnter};
      d.buttons[1] = {IDNO, "No", kEscape};
      d.buttonCount = 2;
      d.fallback = IDNO;
      break;
    case MB_OKCANCEL:
      d.buttons[0] = {IDOK, "OK", kEnter};
      d.buttons[1] = {IDCANCEL, "Cancel", kEscape};
      d.buttonCount = 2;
      d.fallback = IDCANCEL;
      break;
    default:
      d.buttons[0] = {IDOK, "OK", kEnter | kEscape};
      d.buttonCount = 1;
      d.fallback = IDOK;
      break;
  }
  return d;
}

}  // namespace window_detail

using namespace window_detail;

SDL_Window* GetSdlWindow(HWND window) {
  WindowState* w = Find(window);
  return w ? w->sdl : nullptr;
}

void SetBeforeSdlWindowHook(std::function<void()> hook) { g_beforeCreate = std::move(hook); }

static int DialogMessageBox(const char* text, const char* caption, UINT type) {
  DialogLayout layout = DialogLayoutFor(type);
  std::string utf8Text = Cp1252ToUtf8(text ? text : "");
  std::string utf8Caption = Cp1252ToUtf8(caption ? caption : "");
  SDL_MessageBoxButtonData buttons[2];
  for (int i = 0; i < layout.buttonCount; ++i)
    buttons[i] = SDL_MessageBoxButtonData{static_cast<Uint32>(layout.buttons[i].sdlFlags), layout.buttons[i].id,
                                          layout.buttons[i].label};
  SDL_MessageBoxData data{layout.sdlFlags, nullptr, utf8Caption.c_str(), utf8Text.c_str(), layout.buttonCount,
                          buttons, nullptr};
  int pressed = 0;
  if (SDL_ShowMessageBox(&data, &pressed) != 0) {
    // No dialog possible (no display): keep the text in the log and answer "no action".
    LogLine("WARNING:: message box not shown (%s): %s: %s\n", SDL_GetError(), utf8Caption.c_str(),
            utf8Text.c_str());
    return layout.fallback;
  }
  return pressed > 0 ? pressed : layout.fallback;  // -1: closed without a button
}

void InstallDialogMessageBox() { SetMessageBoxSink(DialogMessageBox); }

}  // namespace platform
