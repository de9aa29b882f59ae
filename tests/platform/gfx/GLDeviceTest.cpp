// The GL device drawn headless: clears, coverage, read-back, device life cycle.
#include <gtest/gtest.h>

#include "tests/platform/gfx/GLPixelTest.h"

namespace platform::gfx::test {
namespace {

using GLDeviceTest = GLPixelTest;

TEST_F(GLDeviceTest, ClearsAndReadsBack) {
  const auto pixels = Run([](Scene&) {}, 0xFF336699);
  ExpectProbes(pixels, {{0, 0, 0xFF336699, 0}, {63, 63, 0xFF336699, 0}});
}

TEST_F(GLDeviceTest, PretransformedQuadCoversExactPixels) {
  const auto pixels = Run([](Scene& s) { s.Rect(8, 8, 24, 40, 0xFFFF0000); });
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const bool inside = x >= 8 && x < 24 && y >= 8 && y < 40;
      ASSERT_EQ(pixels[y * 64 + x], inside ? 0xFFFF0000u : 0xFF000000u) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace platform::gfx::test
