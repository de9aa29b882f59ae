// Private to platform/gfx: the GL context a GL device draws with. Headless: EGL on Mesa's
// surfaceless platform (the device renders into framebuffer objects only). Windowed: an SDL
// GL context on the window's SDL window.
#pragma once

#include <memory>
#include <string>

#include "platform/gfx/GLDevice.h"
#include "platform/gfx/GLLoader.h"
#include "platform/gfx/GfxTypes.h"

struct SDL_Window;

namespace platform::gfx::gl {

class Context {
 public:
  virtual ~Context() = default;
  virtual GetProcFn ProcLoader() const = 0;
  // Makes the context current on this thread; false (logged) on failure.
  virtual bool MakeCurrent() = 0;
  // The window's drawable, or null when headless.
  virtual SDL_Window* Window() const = 0;
  // Shows the default framebuffer (windowed only).
  virtual void Swap() = 0;
  // Display refreshes each Swap waits for (0: none). Headless contexts never show anything, so
  // there is nothing to wait for.
  virtual void SetSwapInterval(int interval) = 0;
  // Sets the window's gamma ramp; false when the window system refuses or headless.
  virtual bool SetGamma(const WORD* red, const WORD* green, const WORD* blue) = 0;
};

// Reads the adapter's names through a short-lived context of the kind a device would get: on a
// hidden SDL window while SDL's video is up, else headless. False with `error` filled when no
// context can be made. Leaves no context current.
bool ProbeAdapterNames(GLAdapterNames* names, std::string* error);

// Null with `error` filled when no context can be made.
std::unique_ptr<Context> CreateHeadlessContext(std::string* error);
std::unique_ptr<Context> CreateWindowContext(SDL_Window* window, std::string* error);

}  // namespace platform::gfx::gl
