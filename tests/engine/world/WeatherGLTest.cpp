// Rain on the OpenGL device (headless llvmpipe): red drops and green splashes read back from
// the picture while it rains, nothing before the start or after a reset.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/world/Sky.h"
#include "engine/world/Weather.h"
#include "platform/gfx/GLDevice.h"
#include "renderer/RenderQueue.h"
#include "tests/common/ImageFileWriters.h"
#include "tests/common/WeatherIniWriter.h"
#include "tests/engine/world/WeatherTestSupport.h"
#include "tests/platform/gfx/GLTestScene.h"
#include "tests/renderer/RendererTestSupport.h"

using namespace platform;
using namespace platform::gfx;

namespace {

// Opaque colours in ARGB order, far enough apart that one pixel can't match two of them within the
// tolerance used by Count.
constexpr D3DCOLOR kBackground = 0xFF000000;
constexpr D3DCOLOR kRed = 0xFFFF0000;
constexpr D3DCOLOR kGreen = 0xFF00FF00;

// Fixture that runs the weather on a real OpenGL picture. Frame moves time on and updates the
// weather without drawing; Draw renders what the last update left and reads the pixels back, so it
// can be called without changing the rain.
class WeatherGLTest : public hx::test::RendererFixture {
 protected:
  void SetUp() override {
    RendererConfig config = HeadlessGLConfig(4000, 6000);
    config.renderStages = 2;
    fileSystem.AddSearchDir(HX_SOURCE_DIR "/data/Shaders");
    ASSERT_EQ(StartGL(config), S_OK) << LogText();
    ASSERT_EQ(renderer.LoadVertexShaders(), S_OK) << LogText();
    fileSystem.AddSearchDir(dir.Path().c_str());
    ASSERT_EQ(renderer.SetProjection(1.5707963f, 1.0f, 20000.0f), S_OK);
    renderer.SetViewMatrix(CBRG_Matrix());  // at the origin looking along +z
    ASSERT_EQ(renderer.LoadShaderInit(dir.Write("shader.shd", WriteTexturedShader()).c_str()), S_OK) << LogText();
    UnlitUnculled();
    dir.Write("rain.tga", hx::test::SolidTga(4, kRed));
    dir.Write("splash.tga", hx::test::SolidTga(4, kGreen));
    // The weather loads its shaders by these names, so they must be written before Init, as must
    // the textures and the ini.
    for (const char* name : {"opaque.ush", "alphanoz.ush", "flash.ush"}) dir.Write(name, "cull none\r\n");
    hx::test::WeatherIniDesc ini;
    ini.rain = "rain.tga";
    ini.splash = "splash.tga";
    dir.Write("Weather.ini", hx::test::WriteWeatherIni(ini));
    host.renderer = &renderer;
    host.collision = &ground;
    host.sky = &sky;
    host.frameStep = 0.05f;
    ground.height = -20.0f;  // splashes land just below the eye
    // A fixed seed makes the drops fall the same way in each run.
    platform::SeedRand15(77);
    weather = std::make_unique<CBRG_Weather>();
    weather->SetWorkFolder(dir.Path().c_str());
    ASSERT_EQ(weather->Init(&host), S_OK) << LogText();
  }
  void TearDown() override {
    // The weather holds renderer resources, so it goes before the base class takes the renderer
    // down.
    weather.reset();
    RendererFixture::TearDown();
  }
  std::vector<D3DCOLOR> Draw() {
    renderer.BeginFrame(kBackground, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    weather->Render();
    renderer.EndFrame(host.time);
    platform::gfx::test::Scene picture(renderer.GetDevice());
    return picture.ReadBack();
  }
  static int Count(const std::vector<D3DCOLOR>& pixels, D3DCOLOR colour) {
    int n = 0;
    // Alpha is forced to opaque on the pixel read, so just the colour counts. A distance of up to
    // 24 allows for filtering and rounding.
    for (D3DCOLOR p : pixels) n += platform::gfx::test::ColorDistance(p | 0xFF000000, colour) <= 24 ? 1 : 0;
    return n;
  }
  void Frame() {
    host.time += host.frameStep;
    weather->Update(CBRG_Vector3{0.0f, 0.0f, 0.0f}, host.time);
  }

  hx::test::WeatherHost host;
  hx::test::ScriptedGround ground;
  CBRG_Sky sky;
  std::unique_ptr<CBRG_Weather> weather;
};

TEST_F(WeatherGLTest, RainDropsAndSplashesShowOnlyWhileItRains) {
  const std::vector<D3DCOLOR> before = Draw();
  ASSERT_EQ(before.size(), 64u * 64u);
  EXPECT_EQ(Count(before, kBackground), 64 * 64);
  weather->StartRain(700, 1);
  // Until enough drops fall and a few splashes live at once.
  int frames = 0;
  // Waits on what is alive, not on a fixed time, because drops appear gradually and splashes are
  // short-lived. The limit of 2000 frames, 100 s of weather, stops a hang if no rain comes.
  while (weather->ActiveCount() < 60 || weather->LiveSplashes() < 8) {
    Frame();
    ASSERT_LT(++frames, 2000);
  }
  const std::vector<D3DCOLOR> raining = Draw();
  EXPECT_GT(Count(raining, kRed), 40) << "active " << weather->ActiveCount();
  EXPECT_GT(Count(raining, kGreen), 0) << "splashes " << weather->LiveSplashes();
  // Splashes lie below the eye: the lower half of the picture.
  int upperGreen = 0;
  // The picture is 64 rows with the horizon in the middle. Stopping at row 30 leaves two rows of
  // margin above it.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 64; ++x)
      upperGreen += platform::gfx::test::ColorDistance(raining[y * 64 + x] | 0xFF000000, kGreen) <= 24 ? 1 : 0;
  EXPECT_EQ(upperGreen, 0);
  weather->Reset();
  // An update after the reset shows that the rain doesn't come back by itself.
  Frame();
  const std::vector<D3DCOLOR> after = Draw();
  EXPECT_EQ(Count(after, kBackground), 64 * 64);
}

}  // namespace
