// Fixture of the GL pixel tests: one headless GL device and one recording device for the whole
// suite, both reset to default states before each scene.
#pragma once

#include <gtest/gtest.h>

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
