// Fixture of the GL pixel tests: one headless GL device and one recording device for the whole
// suite, both reset to default states before each scene.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "platform/gfx/GLDevice.h"
#include "platform/gfx/RecordingDevice.h"
#include "tests/platform/gfx/GLTestScene.h"

namespace platform::gfx::test {

D3DPRESENT_PARAMETERS TestParams();

// A point of the picture and the colour expected there.
struct Probe {
  int x, y;
  D3DCOLOR expected;
  int tolerance = 2;
};

// A colour as red, green, blue, alpha in 0..1, for reference formulas evaluated on the CPU.
using Rgba = std::array<float, 4>;
inline Rgba ToRgba(D3DCOLOR c) {
  return {((c >> 16) & 255) / 255.0f, ((c >> 8) & 255) / 255.0f, (c & 255) / 255.0f, (c >> 24) / 255.0f};
}
// Rounded and clamped back to 0xAARRGGBB.
inline D3DCOLOR ToColor(const Rgba& v) {
  auto byte = [](float f) { return static_cast<DWORD>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
  return (byte(v[3]) << 24) | (byte(v[0]) << 16) | (byte(v[1]) << 8) | byte(v[2]);
}

using SceneFn = std::function<void(Scene&)>;

class GLPixelTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;

  // Runs `scene` inside BeginScene/EndScene after a clear to `clear` on both devices and returns
  // the GL picture; fails the test when the two call logs differ.
  std::vector<D3DCOLOR> Run(const SceneFn& scene, D3DCOLOR clear = 0xFF000000);
  void ExpectProbes(const std::vector<D3DCOLOR>& pixels, const std::vector<Probe>& probes);

  static Direct3D* s_glD3D;
  static Device* s_gl;
  static RecordingDirect3D* s_recD3D;
  static Device* s_rec;
};

}  // namespace platform::gfx::test
