// The GL device on a window (SDL offscreen driver): an SDL GL context, presentation to the
// window and the front buffer kept for read-back.
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/gfx/GLDevice.h"
#include "platform/window/Window.h"

namespace platform::gfx {
namespace {

// Runs the GL device on a window through one frame: create, clear, present, then read the front
// buffer back and compare a pixel. The same device then takes a gamma ramp and is reset to present
// without waiting for the display. Teardown order matters: the device and its Direct3D object go
// before the window they use, and the window class is unregistered once its window is gone.
LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST(GLWindowTest, PresentsToAnSdlWindow) {
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = &Procedure;
  windowClass.lpszClassName = "HxGLWindowTest";
  ASSERT_NE(RegisterClassExA(&windowClass), 0);
  HWND window = CreateWindowExA(0, "HxGLWindowTest", "gl", WS_CAPTION, 0, 0, 96, 64, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  Direct3D* d3d = CreateGLDirect3D();
  // Back buffer width, height and format stay zero here; CreateDevice has to fill them in, and the
  // checks after it read them from this same structure.
  D3DPRESENT_PARAMETERS p{};
  p.Windowed = 1;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.hDeviceWindow = window;
  Device* dev = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &dev), D3D_OK);
  EXPECT_EQ(p.BackBufferWidth, 96u);  // the window's client size
  EXPECT_EQ(p.BackBufferHeight, 64u);
  EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8);
  EXPECT_EQ(SDL_GL_GetSwapInterval(), 1) << "the default interval waits for the display";
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204060, 1.0f, 0), D3D_OK);
  EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr), D3D_OK);
  Surface* copy = nullptr;
  ASSERT_EQ(dev->CreateOffscreenPlainSurface(96, 64, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy), D3D_OK);
  ASSERT_EQ(dev->GetFrontBufferData(0, copy), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  // Row 32, column 48 is the middle of the 96 by 64 picture; the index counts in pixels, with rows
  // of 96.
  EXPECT_EQ(static_cast<D3DCOLOR*>(locked.pBits)[96 * 32 + 48], 0xFF204060u);
  copy->UnlockRect();
  copy->Release();
  D3DGAMMARAMP ramp{};
  // A linear ramp: the last entry is 255 * 256 = 65280, which still fits a 16-bit WORD.
  for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<WORD>(i * 256);
  dev->SetGammaRamp(0, D3DSGR_NO_CALIBRATION, &ramp);  // the window system may refuse it
  D3DGAMMARAMP back{};
  dev->GetGammaRamp(0, &back);
  // The device must return the ramp it was given even when the window system did not apply it.
  EXPECT_EQ(back.red[255], 255 * 256);
  // The copy carries the size and format that CreateDevice filled in, so the reset changes the
  // interval alone.
  D3DPRESENT_PARAMETERS immediate = p;
  immediate.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  ASSERT_EQ(dev->Reset(&immediate), D3D_OK);
  EXPECT_EQ(SDL_GL_GetSwapInterval(), 0);
  dev->Release();
  d3d->Release();
  DestroyWindow(window);
  UnregisterClassA("HxGLWindowTest", nullptr);
}

}  // namespace
}  // namespace platform::gfx
