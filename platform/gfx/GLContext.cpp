// EGL surfaceless and SDL GL contexts.
#include "platform/gfx/GLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL.h>

#include <cstdio>

#include "platform/sys/ProcessEnd.h"

namespace platform::gfx::gl {
namespace {

// Creates the OpenGL contexts that devices draw with, either on EGL without a window or on an SDL
// window, behind one Context interface. The factory functions construct an object, call its Open,
// and hand it out only when that succeeded; a failed one is destroyed and cleans up what it had
// reached. After a successful Open the context is current on the calling thread, which lets the
// caller load GL entry points right away. Headless contexts share one process-wide display that
// outlives them, while a windowed context depends on a window it does not own.
void* EglProc(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }
void* SdlProc(const char* name) { return SDL_GL_GetProcAddress(name); }

// eglGetError returns the thread's last error and resets it, so this has to run directly after the
// failing call, before any other EGL call.
std::string EglError(const char* what) {
  char text[96];
  std::snprintf(text, sizeof(text), "%s failed (EGL error 0x%04X)", what, static_cast<unsigned>(eglGetError()));
  return text;
}

// The surfaceless display is one per process and stays initialised once opened (terminating it
// unloads the driver, and contexts made later would start over) until the process ends: its
// end step terminates it, which ends the driver's worker threads behind it.
EGLDisplay g_surfaceless = EGL_NO_DISPLAY;

// Registered as a process end step by the first successful initialisation. The thread's context is
// released before the display is terminated, because EGL puts off destroying a context that is
// still current. Clearing g_surfaceless makes a second run do nothing.
void EndSurfaceless() {
  if (g_surfaceless == EGL_NO_DISPLAY) return;
  eglMakeCurrent(g_surfaceless, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglTerminate(g_surfaceless);
  eglReleaseThread();
  g_surfaceless = EGL_NO_DISPLAY;
}

// Draws without any EGL surface, so frames exist only in framebuffer objects. The destructor
// destroys the context but leaves the shared display initialised for later ones.
class EglContext final : public Context {
 public:
  ~EglContext() override {
    // Open resets m_display when the display could not be initialised, so there is nothing to undo
    // then.
    if (m_display == EGL_NO_DISPLAY) return;
    // Takes the thread's current context away, even when that is another object's on this display;
    // that one needs MakeCurrent again before its next GL call.
    eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (m_context != EGL_NO_CONTEXT) eglDestroyContext(m_display, m_context);
  }

  // Runs in a fixed order: display, API, config, context, make current. Each failure fills *error
  // and returns; m_display and m_context then tell the destructor how far it came.
  bool Open(std::string* error) {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
      *error = "eglGetPlatformDisplayEXT is missing";
      return false;
    }
    m_display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    // Later contexts get the same display handle again, and initialising it a second time is
    // harmless in EGL.
    if (m_display == EGL_NO_DISPLAY || !eglInitialize(m_display, &major, &minor)) {
      *error = EglError("eglInitialize (surfaceless)");
      m_display = EGL_NO_DISPLAY;
      return false;
    }
    // Only the first display is recorded, so the end step is registered once however many contexts
    // are opened.
    if (g_surfaceless == EGL_NO_DISPLAY) {
      g_surfaceless = m_display;
      platform::AddProcessEndStep(&EndSurfaceless);
    }
    // EGL starts each thread on OpenGL ES; without this, eglCreateContext would take the
    // attributes below as a request for an ES context.
    if (!eglBindAPI(EGL_OPENGL_API)) {
      *error = EglError("eglBindAPI");
      return false;
    }
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // No matching config is not an error here: the context is then requested without a config, and
    // eglCreateContext decides whether the driver accepts that.
    if (!eglChooseConfig(m_display, configAttribs, &config, 1, &count) || count < 1) config = nullptr;
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    m_context = eglCreateContext(m_display, config, EGL_NO_CONTEXT, contextAttribs);
    if (m_context == EGL_NO_CONTEXT) {
      *error = EglError("eglCreateContext");
      return false;
    }
    if (!MakeCurrent()) {
      *error = EglError("eglMakeCurrent");
      return false;
    }
    return true;
  }

  GetProcFn ProcLoader() const override { return &EglProc; }
  bool MakeCurrent() override {
    // Passing no draw or read surface needs a driver that supports surfaceless contexts; drawing
    // then has to go to a framebuffer object.
    return eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context) == EGL_TRUE;
  }
  // Surfaceless: no window to show, swap, pace or set the gamma of; the frame stays in the framebuffer.
  SDL_Window* Window() const override { return nullptr; }
  // Nothing to swap: the frame is read back from the framebuffer.
  void Swap() override {}
  // No window, so no display to pace.
  void SetSwapInterval(int) override {}
  // No display whose gamma ramp could be set: refused, as a display without ramps refuses it.
  bool SetGamma(const WORD*, const WORD*, const WORD*) override { return false; }

 private:
  EGLDisplay m_display = EGL_NO_DISPLAY;
  EGLContext m_context = EGL_NO_CONTEXT;
};

// Borrows the window and owns just the GL context, so the window has to outlive this object.
class SdlContext final : public Context {
 public:
  explicit SdlContext(SDL_Window* window) : m_window(window) {}
  ~SdlContext() override {
    if (m_context) SDL_GL_DeleteContext(m_context);
  }
  bool Open(std::string* error) {
    // SDL applies this attribute to contexts created afterwards, so it must come before
    // SDL_GL_CreateContext, which also makes the new context current.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    m_context = SDL_GL_CreateContext(m_window);
    if (!m_context) {
      *error = std::string("SDL_GL_CreateContext failed: ") + SDL_GetError();
      return false;
    }
    return true;
  }
  GetProcFn ProcLoader() const override { return &SdlProc; }
  bool MakeCurrent() override { return SDL_GL_MakeCurrent(m_window, m_context) == 0; }
  SDL_Window* Window() const override { return m_window; }
  void Swap() override { SDL_GL_SwapWindow(m_window); }
  void SetSwapInterval(int interval) override {
    // Refused where there is no swap control (some X servers): presents then do not wait.
    if (SDL_GL_SetSwapInterval(interval) != 0)
      LogLine("GL device: swap interval %d refused: %s", interval, SDL_GetError());
  }
  bool SetGamma(const WORD* red, const WORD* green, const WORD* blue) override {
    return SDL_SetWindowGammaRamp(m_window, red, green, blue) == 0;
  }

 private:
  SDL_Window* m_window;
  SDL_GLContext m_context = nullptr;
};

}  // namespace

std::unique_ptr<Context> CreateHeadlessContext(std::string* error) {
  auto context = std::make_unique<EglContext>();
  if (!context->Open(error)) return nullptr;
  return context;
}

std::unique_ptr<Context> CreateWindowContext(SDL_Window* window, std::string* error) {
  auto context = std::make_unique<SdlContext>(window);
  if (!context->Open(error)) return nullptr;
  return context;
}

// Takes the names from a temporary context and removes it again. The window path is used when SDL
// video is running, otherwise the headless one. Success depends on the renderer name alone; vendor
// and version may be empty.
bool ProbeAdapterNames(GLAdapterNames* names, std::string* error) {
  SDL_Window* window = nullptr;
  std::unique_ptr<Context> context;
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    // Never shown, but SDL creates a GL context only on a window made with the OpenGL flag.
    window = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
      *error = std::string("SDL_CreateWindow failed: ") + SDL_GetError();
      return false;
    }
    // A failure here does not return at once: context stays null, the query is skipped, and the
    // clean-up at the end still destroys the window.
    context = CreateWindowContext(window, error);
  } else {
    context = CreateHeadlessContext(error);
  }
  bool named = false;
  if (context && context->MakeCurrent()) {
    auto getString = reinterpret_cast<PFNGLGETSTRINGPROC>(context->ProcLoader()("glGetString"));
    auto text = [getString](GLenum name) {
      // A missing entry point or a null answer becomes an empty string, because std::string must
      // not be built from null.
      const GLubyte* value = getString ? getString(name) : nullptr;
      return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
    };
    *names = {text(GL_RENDERER), text(GL_VENDOR), text(GL_VERSION)};
    named = !names->renderer.empty();
    if (!named) *error = "glGetString gave no renderer";
  } else if (context) {
    *error = "the probe context cannot be made current";
  }
  // The context goes before the window it was created on.
  context.reset();
  if (window) SDL_DestroyWindow(window);
  return named;
}

}  // namespace platform::gfx::gl
