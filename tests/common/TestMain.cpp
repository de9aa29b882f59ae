// Test entry shared by every test program: headless defaults for the platform libraries and a
// message-box sink that never blocks.
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/sys/Sys.h"

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("EGL_PLATFORM", "surfaceless", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
  platform::SetMessageBoxSink([](const char*, const char*, platform::UINT type) {
    return (type & 0xF) == platform::MB_YESNO ? platform::IDNO : platform::IDOK;
  });
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
