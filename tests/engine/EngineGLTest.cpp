// The engine started on the OpenGL device (headless llvmpipe) with a generated grid font:
// the statistics overlay and the screen console with typed text, read back as pixels.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/gfx/GLDevice.h"
#include "tests/engine/EngineTestSupport.h"

namespace {

using hx::test::kFontCell;
using hx::test::kGlyphWidth;

constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 240;

struct Pixel {
  int r, g, b;
};

class EngineGLTest : public hx::test::EngineFixture {
 protected:
  std::string Settings() const override {
    return "[Init]\r\nwindow=0\r\nwidth=320\r\nheight=240\r\npixeldepth=32\r\nTimeSpeed=2000.0\r\nStartTime=6\r\n";
  }
  void StartGL() {
    ASSERT_EQ(Start([] { return platform::gfx::CreateGLDirect3D(); }), platform::S_OK)
        << EngineLog() << dir.Read("BRGLog.txt");
    UseFakeScenes();
    const uint8_t data[1] = {0};
    ASSERT_EQ(engine->LoadScene("town.scn", data, 1), platform::S_OK);
  }
  // One frame, then the presented picture.
  void Frame() {
    Advance(16);
    engine->Update();
    uint32_t width = 0;
    uint32_t height = 0;
    pixels = engine->Renderer().GrabFrontBuffer(&width, &height);
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(width, kWidth);
    ASSERT_EQ(height, kHeight);
  }
  Pixel At(uint32_t x, uint32_t y) const {
    const uint8_t* p = pixels.get() + (static_cast<size_t>(y) * kWidth + x) * 4;
    return {p[2], p[1], p[0]};
  }
  static bool Near(Pixel p, uint32_t rgb) {
    const int r = static_cast<int>((rgb >> 16) & 0xFF), g = static_cast<int>((rgb >> 8) & 0xFF),
              b = static_cast<int>(rgb & 0xFF);
    return std::abs(p.r - r) <= 8 && std::abs(p.g - g) <= 8 && std::abs(p.b - b) <= 8;
  }
  // The centre of character `index` of a text drawn at (x, y).
  static uint32_t CharX(uint32_t x, uint32_t index) { return x + index * kGlyphWidth + kGlyphWidth / 2; }
  static uint32_t CharY(uint32_t y) { return y + kFontCell / 2 + 1; }

  std::unique_ptr<uint8_t[]> pixels;
};

std::string Describe(Pixel p) {
  return "(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) + ")";
}

TEST_F(EngineGLTest, StatisticsOverlayShowsTheFrameLineAndTheTimeOfDay) {
  StartGL();
  engine->m_StatisticsLevel = 1;
  Frame();
  // "** FPS = ..." at (10, 10) in magenta: the two stars.
  EXPECT_TRUE(Near(At(CharX(10, 0), CharY(10)), 0xFF00FF)) << Describe(At(CharX(10, 0), CharY(10)));
  EXPECT_TRUE(Near(At(CharX(10, 1), CharY(10)), 0xFF00FF)) << Describe(At(CharX(10, 1), CharY(10)));
  // Character 2 is a blank: its glyph cell is black.
  EXPECT_TRUE(Near(At(CharX(10, 2), CharY(10)), 0x000000)) << Describe(At(CharX(10, 2), CharY(10)));
  // " 6: 0. 0" at (20, 25) in 0x0F00FF: the hour digit.
  EXPECT_TRUE(Near(At(CharX(20, 1), CharY(25)), 0x0F00FF)) << Describe(At(CharX(20, 1), CharY(25)));
  EXPECT_TRUE(Near(At(CharX(20, 0), CharY(25)), 0x000000));
  // Nothing else is drawn below the two lines (the scene clears to black).
  EXPECT_TRUE(Near(At(160, 200), 0x000000)) << Describe(At(160, 200));
  EXPECT_TRUE(Near(At(CharX(10, 0), CharY(70)), 0x000000));
  // Level 2 adds the block: "--- Render Stat ---" at (10, 70) and the timings at (10, 260)
  // fall below this 240-pixel screen; the ratio line at (10, 320) too.
  engine->m_StatisticsLevel = 2;
  Frame();
  EXPECT_TRUE(Near(At(CharX(10, 0), CharY(70)), 0x00FF00)) << Describe(At(CharX(10, 0), CharY(70)));
  EXPECT_TRUE(Near(At(CharX(10, 3), CharY(90)), 0x00FF00)) << Describe(At(CharX(10, 3), CharY(90)));
  // Without statistics the overlay is gone.
  engine->m_StatisticsLevel = 0;
  Frame();
  EXPECT_TRUE(Near(At(CharX(10, 0), CharY(10)), 0x000000)) << Describe(At(CharX(10, 0), CharY(10)));
}

TEST_F(EngineGLTest, ScreenConsoleShowsOutputLinesAndTypedInput) {
  StartGL();
  engine->Console().Clear();
  engine->Console().AddLine("->A");
  Type("~");  // open for input
  Type("hi");
  Frame();
  const CBRG_ScreenConsole& console = engine->Console();
  ASSERT_EQ(console.VisibleLines(), 12);  // (240 / 2) / (8 + 2)
  ASSERT_FLOAT_EQ(console.PanelHeight(), 123.0f);
  // Output line 0 at (5, 1) in the text colour 0x00C5FF: "->A".
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(Near(At(CharX(5, i), CharY(1)), 0x00C5FF)) << i << " " << Describe(At(CharX(5, i), CharY(1)));
  }
  // The input line at (5, 123 - 8 - 1) in white: "hi".
  const uint32_t inputY = 123 - kFontCell - 1;
  EXPECT_TRUE(Near(At(CharX(5, 0), CharY(inputY)), 0xFFFFFF)) << Describe(At(CharX(5, 0), CharY(inputY)));
  EXPECT_TRUE(Near(At(CharX(5, 1), CharY(inputY)), 0xFFFFFF)) << Describe(At(CharX(5, 1), CharY(inputY)));
  // Past the typed text the input line shows the panel, not text.
  EXPECT_FALSE(Near(At(CharX(5, 4), CharY(inputY)), 0xFFFFFF));
  // Below the panel the scene's black is untouched.
  EXPECT_TRUE(Near(At(160, 200), 0x000000)) << Describe(At(160, 200));

  // Entering the line echoes it as an output line and empties the input.
  Type("\r");
  Frame();
  EXPECT_TRUE(Near(At(CharX(5, 0), CharY(1 + kFontCell)), 0x00C5FF)) << Describe(At(CharX(5, 0), CharY(9)));
  EXPECT_FALSE(Near(At(CharX(5, 0), CharY(inputY)), 0xFFFFFF));
  // Closing the console removes the panel.
  Type("`");
  Type("`");
  Frame();
  EXPECT_TRUE(Near(At(CharX(5, 0), CharY(1)), 0x000000)) << Describe(At(CharX(5, 0), CharY(1)));
}

TEST_F(EngineGLTest, FailedResetSkipsTheRestoreStepsUntilAResetSucceedsAndThenDrawsAgain) {
  StartGL();
  engine->m_StatisticsLevel = 1;
  Frame();
  ASSERT_TRUE(Near(At(CharX(10, 0), CharY(10)), 0xFF00FF));
  platform::gfx::Device* device = engine->Renderer().GetDevice();
  // A default-pool texture held outside the renderer makes every reset fail.
  platform::gfx::Texture* held = nullptr;
  ASSERT_EQ(device->CreateTexture(8, 8, 1, platform::gfx::D3DUSAGE_RENDERTARGET, platform::gfx::D3DFMT_A8R8G8B8,
                                  platform::gfx::D3DPOOL_DEFAULT, &held),
            platform::S_OK);
  platform::gfx::D3DPRESENT_PARAMETERS params = engine->Renderer().PresentParameters();
  ASSERT_EQ(device->Reset(&params), platform::gfx::D3DERR_INVALIDCALL);
  ASSERT_EQ(device->TestCooperativeLevel(), platform::gfx::D3DERR_DEVICENOTRESET);
  for (int frame = 0; frame < 3; ++frame) {
    Advance(16);
    engine->Update();
    EXPECT_EQ(game.updates.back(), 0) << "frame " << frame << " was drawn on a device waiting for reset";
    EXPECT_EQ(game.postRenders, 0) << "restore steps ran after a failed reset";
  }
  EXPECT_EQ(device->TestCooperativeLevel(), platform::gfx::D3DERR_DEVICENOTRESET);
  held->Release();
  // The next frame's reset succeeds and restores; the frame after it is drawn.
  Advance(16);
  engine->Update();
  EXPECT_EQ(game.updates.back(), 0);
  EXPECT_EQ(game.postRenders, 1);
  EXPECT_EQ(device->TestCooperativeLevel(), platform::S_OK);
  Frame();
  EXPECT_EQ(game.updates.back(), 1);
  EXPECT_TRUE(Near(At(CharX(10, 0), CharY(10)), 0xFF00FF)) << Describe(At(CharX(10, 0), CharY(10)));
  EXPECT_TRUE(Near(At(160, 200), 0x000000)) << Describe(At(160, 200));
}

}  // namespace
