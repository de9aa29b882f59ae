// Private to platform/: what the graphics layer needs of the SDL window behind a window.
#pragma once

#include <functional>

#include "platform/window/Window.h"

struct SDL_Window;

namespace platform {

// The SDL window behind `window`; null for headless windows and dead handles. Main thread.
SDL_Window* GetSdlWindow(HWND window);

// Every SDL window is created with SDL_WINDOW_OPENGL. Before each SDL_CreateWindow the layer
// asks for a compatibility-profile 2.1 context with RGBA 8-8-8-8, depth 24, stencil 8 and
// double buffering, then calls this hook (null: none) so the graphics layer can change the
// SDL_GL attributes. Main thread.
void SetBeforeSdlWindowHook(std::function<void()> hook);

}  // namespace platform
