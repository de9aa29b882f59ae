// The GL pixel-test fixture.
#include "tests/platform/gfx/GLPixelTest.h"

namespace platform::gfx::test {

// Creates a GL device and a recording device for each test suite, runs scenes on both and checks
// pixels of the GL picture. The static pointers are shared by the suite's tests, so SetUp resets
// both devices before each test. Run plays the scene on each device in turn, compares the two
// logs, then holds the recorder's own call list against the second log. Tests pass the returned
// pixels to ExpectProbes.
Direct3D* GLPixelTest::s_glD3D = nullptr;
Device* GLPixelTest::s_gl = nullptr;
RecordingDirect3D* GLPixelTest::s_recD3D = nullptr;
Device* GLPixelTest::s_rec = nullptr;

D3DPRESENT_PARAMETERS TestParams() {
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = kSize;
  p.BackBufferHeight = kSize;
  p.BackBufferFormat = D3DFMT_A8R8G8B8;
  p.BackBufferCount = 1;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.Windowed = 1;
  p.EnableAutoDepthStencil = 1;
  // The stencil tests need the eight stencil bits of this format.
  p.AutoDepthStencilFormat = D3DFMT_D24S8;
  return p;
}

void GLPixelTest::SetUpTestSuite() {
  s_glD3D = CreateGLDirect3D();
  D3DPRESENT_PARAMETERS p = TestParams();
  s_glD3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &s_gl);
  s_recD3D = new RecordingDirect3D();
  // Filled in again because CreateDevice takes the structure by pointer and may write to it.
  p = TestParams();
  s_recD3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &s_rec);
}

void GLPixelTest::TearDownTestSuite() {
  if (s_gl) s_gl->Release();
  if (s_rec) s_rec->Release();
  s_glD3D->Release();
  s_recD3D->Release();
  s_gl = s_rec = nullptr;
}

void GLPixelTest::SetUp() {
  ASSERT_NE(s_gl, nullptr) << "no headless GL device";
  ASSERT_NE(s_rec, nullptr);
  for (Device* device : {s_gl, s_rec}) {
    D3DPRESENT_PARAMETERS p = TestParams();
    ASSERT_EQ(device->Reset(&p), D3D_OK);
  }
  // Run compares the recorded calls with the scene's log from the first entry on, so nothing from
  // the reset may remain.
  static_cast<RecordingDevice*>(s_rec)->ClearCalls();
}

std::vector<D3DCOLOR> GLPixelTest::Run(const SceneFn& scene, D3DCOLOR clear) {
  std::vector<D3DCOLOR> pixels;
  std::vector<std::string> logs[2];
  for (int i = 0; i < 2; ++i) {
    Scene s(i == 0 ? s_gl : s_rec);
    HX_DEV(s, Clear, 0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, clear, 1.0f, 0);
    HX_DEV(s, BeginScene);
    scene(s);
    HX_DEV(s, EndScene);
    std::vector<D3DCOLOR> read = s.ReadBack();
    if (i == 0) pixels = read;
    logs[i] = s.log;
  }
  EXPECT_EQ(logs[0], logs[1]) << "the scene's calls differ between the GL and the recording device";
  // The recording device saw exactly the calls the harness made, in order.
  std::vector<std::string> recorded;
  for (const RecordedCall& call : static_cast<RecordingDevice*>(s_rec)->Calls()) recorded.push_back(call.name);
  std::vector<std::string> made;
  // Log entries have the form name=result; only the part before '=' is comparable with the
  // recorder's names.
  for (const std::string& entry : logs[1]) made.push_back(entry.substr(0, entry.find('=')));
  EXPECT_EQ(recorded, made);
  static_cast<RecordingDevice*>(s_rec)->ClearCalls();
  return pixels;
}

void GLPixelTest::ExpectProbes(const std::vector<D3DCOLOR>& pixels, const std::vector<Probe>& probes) {
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kSize) * kSize);
  for (const Probe& probe : probes) {
    // Pixels are stored row by row from the top, so probe coordinates must lie inside the target.
    const D3DCOLOR got = pixels[static_cast<size_t>(probe.y) * kSize + probe.x];
    EXPECT_LE(ColorDistance(got, probe.expected), probe.tolerance)
        << "at (" << probe.x << ", " << probe.y << ") expected " << ColorText(probe.expected) << " got "
        << ColorText(got);
  }
}

}  // namespace platform::gfx::test
