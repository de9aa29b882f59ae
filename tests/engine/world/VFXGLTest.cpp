// Effects on the OpenGL device (headless llvmpipe): one sprite batch flushed on both paths
// shows the same pixels, the frame's texel colour where the sprite stands; a trail's strip
// shows its texture along the path it was dragged, and none once its cut key is active; an
// effect asking for more particles and trail samples than the pools hold is read into them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/world/VFXEffect.h"
#include "platform/gfx/GLDevice.h"
#include "tests/engine/world/VFXTestSupport.h"
#include "tests/platform/gfx/GLTestScene.h"

using namespace platform;
using namespace platform::gfx;

namespace {

constexpr float kQuarterTurn = 1.57079633f;
constexpr D3DCOLOR kBackground = 0xFF000000;
constexpr D3DCOLOR kRed = 0xFFFF0000;
constexpr D3DCOLOR kGreen = 0xFF00FF00;

// 8 x 4: the left square red, the right square green (frames 0 and 1 of size 4).
std::string TwoFrames() {
  hx::test::TgaRecord tga;
  tga.width = 8;
  tga.height = 4;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      const D3DCOLOR c = x < 4 ? kRed : kGreen;
      for (int shift : {0, 8, 16, 24}) tga.pixels.push_back(static_cast<uint8_t>(c >> shift));
    }
  return hx::test::WriteTga(tga);
}

class VFXGLTest : public hx::test::VFXFixture {
 protected:
  void SetUp() override {
    RendererConfig config = HeadlessGLConfig(1000, 3000);
    config.renderStages = 2;
    fileSystem.AddSearchDir(HX_SOURCE_DIR "/data/Shaders");
    ASSERT_EQ(StartGL(config), S_OK) << LogText();
    WriteSheets();
    ASSERT_EQ(renderer.LoadVertexShaders(), S_OK) << LogText();
    ASSERT_EQ(renderer.SetProjection(kQuarterTurn, 0.1f, 100.0f), S_OK);
    renderer.SetViewMatrix(CBRG_Matrix());
    ASSERT_EQ(renderer.LoadShaderInit(dir.Write("shader.shd", WriteTexturedShader()).c_str()), S_OK) << LogText();
    UnlitUnculled();
    dir.Write("frames.tga", TwoFrames());
  }
  template <class Queue>
  std::vector<D3DCOLOR> Draw(Queue queue) {
    renderer.BeginFrame(kBackground, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    queue();
    renderer.EndFrame(0.0f);
    platform::gfx::test::Scene scene(renderer.GetDevice());
    return scene.ReadBack();
  }
  static D3DCOLOR At(const std::vector<D3DCOLOR>& pixels, int x, int y) {
    return pixels[static_cast<size_t>(y) * 64 + x] | 0xFF000000;
  }
  void ExpectColour(const std::vector<D3DCOLOR>& pixels, int x, int y, D3DCOLOR expected) {
    ASSERT_EQ(pixels.size(), 64u * 64u);
    EXPECT_LE(platform::gfx::test::ColorDistance(At(pixels, x, y), expected), 3)
        << "pixel (" << x << ", " << y << ") is " << platform::gfx::test::ColorText(At(pixels, x, y));
  }
};

TEST_F(VFXGLTest, SpriteBatchGivesTheSamePixelsOnBothPaths) {
  CBRG_VFXSpriteBatch* batch = system.AcquireBatch("frames.tga", "", 4, 2, 0);
  ASSERT_NE(batch, nullptr);
  std::vector<D3DCOLOR> pictures[2];
  const uint32_t flags[2] = {CBRG_Renderer::kFlagNoVertexPrograms, 0};
  for (int path = 0; path < 2; ++path) {
    renderer.SetFlags(flags[path]);
    pictures[path] = Draw([&] {
      system.AddSprite(batch, CBRG_Vector3{0.0f, 0.0f, 5.0f}, 1, 1.0f, 0xFFFFFFFF);
      system.FlushBatches();
    });
    system.ResetBatches();
    SCOPED_TRACE(path);
    ExpectColour(pictures[path], 32, 32, kGreen);
    ExpectColour(pictures[path], 4, 4, kBackground);
  }
  int differing = 0;
  for (size_t i = 0; i < pictures[0].size(); ++i)
    if (platform::gfx::test::ColorDistance(pictures[0][i] | 0xFF000000, pictures[1][i] | 0xFF000000) > 3) ++differing;
  EXPECT_LE(differing, 8);  // at most a rasterised edge apart
}

TEST_F(VFXGLTest, TrailStripShowsItsTextureAlongThePath) {
  hx::data::BrfxFile file;
  file.duration = 100.0f;
  hx::data::BrfxElement trail = hx::test::TrailElement();
  trail.halfWidth = 0.5f;
  trail.stage = 0;
  file.elements = {trail};
  CBRG_VFXEffect effect;
  ASSERT_EQ(ReadInto(effect, file), S_OK);
  effect.Start(0.0f);
  for (int i = 0; i <= 12; ++i) {
    effect.m_World.SetTranslation(-3.0f + 0.5f * static_cast<float>(i), 0.0f, 5.0f);
    effect.Update(0.05f * static_cast<float>(i + 1));
  }
  auto* element = static_cast<CBRG_VFXTrail*>(effect.Element(0));
  ASSERT_GT(element->m_Item.vertexCount, 2);
  // The head sits at x = 3; the strip reaches back past x = 1.5 (screen x 42 at depth 5).
  EXPECT_LT(element->m_pSamples[2 * element->m_SampleCount - 2].x, 1.5f);
  const std::vector<D3DCOLOR> pixels = Draw([&] { effect.Render(0); });
  ExpectColour(pixels, 42, 32, kRed);
  ExpectColour(pixels, 42, 4, kBackground);
  ExpectColour(pixels, 20, 32, kBackground);  // never reached by the head's samples
}

// An emitter of 2,500 particles and a trail of 2,000 samples: both read as the pools' sizes with
// a warning each, the effect runs and its trail draws; from the cut key on no ribbon shows.
TEST_F(VFXGLTest, OversizedPoolsAreReadIntoRangeAndACutTrailDrawsNoRibbon) {
  hx::test::RendererLogCapture log;
  hx::data::BrfxFile file;
  file.duration = 100.0f;
  hx::data::BrfxElement emitter = hx::test::EmitterElement(2500);
  emitter.name = "sparks";
  emitter.matrix[14] = -50.0f;  // behind the camera: the trail's pixels stay its own
  hx::data::BrfxElement trail = hx::test::TrailElement();
  trail.name = "ribbon";
  trail.halfWidth = 0.5f;
  trail.stage = 0;
  trail.capacity = 2000;
  hx::data::BrfxKey plain;
  plain.values = {1, 1, 1, 1};
  hx::data::BrfxKey cut = plain;
  cut.time = 1.0f;
  cut.flags = 2;
  trail.keys = {plain, cut};
  file.elements = {emitter, trail};
  CBRG_VFXEffect effect;
  ASSERT_EQ(ReadInto(effect, file), S_OK);
  EXPECT_TRUE(log.Contains("WARNING:: Effect element sparks: particle count 2500 read as 2000"));
  EXPECT_TRUE(log.Contains("WARNING:: Effect element ribbon: trail capacity 2000 read as 1024"));
  auto* particles = static_cast<CBRG_VFXEmitter*>(effect.Element(0));
  auto* ribbon = static_cast<CBRG_VFXTrail*>(effect.Element(1));
  ASSERT_NE(particles, nullptr);
  ASSERT_NE(ribbon, nullptr);
  EXPECT_EQ(particles->m_Params.particleCount, kVFXMaxParticles);
  EXPECT_EQ(ribbon->m_Capacity, kVFXMaxTrailSamples);
  effect.Start(0.0f);
  for (int i = 0; i <= 12; ++i) {
    effect.m_World.SetTranslation(-3.0f + 0.5f * static_cast<float>(i), 0.0f, 5.0f);
    effect.Update(0.05f * static_cast<float>(i + 1));
  }
  EXPECT_EQ(particles->m_Live.size(), kVFXMaxParticles);
  std::vector<D3DCOLOR> pixels = Draw([&] { effect.Render(0); });
  ExpectColour(pixels, 42, 32, kRed);
  system.ResetBatches();
  // The head stands still at x = 3 from here: a ribbon left standing would still show.
  effect.Update(1.02f);
  EXPECT_EQ(ribbon->m_SampleCount, 0);
  pixels = Draw([&] { effect.Render(0); });
  ExpectColour(pixels, 42, 32, kBackground);
  system.ResetBatches();
}

}  // namespace
