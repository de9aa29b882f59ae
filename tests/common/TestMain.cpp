// Test entry shared by every test program: headless defaults for the platform libraries and a
// message-box sink that never blocks.
#include <cstdlib>

#include <gtest/gtest.h>

#include "foundation/MathLib.h"
#include "platform/sys/ProcessEnd.h"
#include "platform/sys/Sys.h"

#if defined(HX_SANITIZER_RUNTIME)
#include <sanitizer/lsan_interface.h>

// The leak check's reading of dynamic thread storage guesses a block's bounds from the 16 bytes
// before it when the block starts 16 bytes into a page; with glibc those bytes are the allocator's
// chunk header, and the check reads a wild range and dies. The blocks are heap chunks the thread's
// vector points to, so the check still reaches what they hold without that guess.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("EGL_PLATFORM", "surfaceless", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
  platform::SetMessageBoxSink([](const char*, const char*, platform::UINT type) {
    return (type & 0xF) == platform::MB_YESNO ? platform::IDNO : platform::IDOK;
  });
  // The processor's square-root estimate differs between processor makers (the error bound is
  // the same, the bits are not): tests take the exact root unless they choose the estimate.
  g_pfnSqrt = SqrtFPU;
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  // The graphics driver's and the window system's threads end before the leak check and the exit.
  platform::RunProcessEndSteps();
#if defined(HX_SANITIZER_RUNTIME)
  __lsan_do_leak_check();
#endif
  return result;
}
