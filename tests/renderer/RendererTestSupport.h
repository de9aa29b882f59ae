// Shared helpers of the renderer tests: a sink that keeps the renderer log's lines and a
// fixture with a recording device.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/RecordingDevice.h"
#include "renderer/Log.h"
#include "tests/common/LogLines.h"

namespace hx::test {

// Captures the renderer log's lines while alive.
class RendererLogCapture : public LineSink {
 public:
  RendererLogCapture() { g_RendererLog.SetSink(this); }
  ~RendererLogCapture() override { g_RendererLog.SetSink(nullptr); }
};

inline std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// A windowed 64 x 64 recording device.
class RecordingDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    d3d = new platform::gfx::RecordingDirect3D();
    platform::gfx::D3DPRESENT_PARAMETERS params{};
    params.Windowed = 1;
    params.BackBufferWidth = 64;
    params.BackBufferHeight = 64;
    params.SwapEffect = platform::gfx::D3DSWAPEFFECT_DISCARD;
    params.EnableAutoDepthStencil = 1;
    params.AutoDepthStencilFormat = platform::gfx::D3DFMT_D24X8;
    ASSERT_EQ(d3d->CreateDevice(0, platform::gfx::D3DDEVTYPE_HAL, reinterpret_cast<platform::gfx::WindowHandle>(1),
                                platform::gfx::D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device),
              platform::gfx::D3D_OK);
  }
  void TearDown() override {
    if (device) device->Release();
    d3d->Release();
  }
  platform::gfx::RecordingDevice* Recording() const { return static_cast<platform::gfx::RecordingDevice*>(device); }
  platform::gfx::RecordingDirect3D* d3d = nullptr;
  platform::gfx::Device* device = nullptr;
};

}  // namespace hx::test

#include "foundation/FileSystem.h"
#include "platform/gfx/GLDevice.h"
#include "renderer/Renderer.h"
#include "tests/common/TempDir.h"

namespace hx::test {

// A renderer started on a recording device (Start) or on the headless GL device (StartGL); the
// log goes to a temporary folder.
class RendererFixture : public ::testing::Test {
 protected:
  static RendererConfig WindowedConfig() {
    RendererConfig config;
    config.windowed = 1;
    config.width = 640;
    config.height = 480;
    config.dynamicVertexCapacity = 1000;
    config.dynamicIndexCapacity = 3000;
    config.window = reinterpret_cast<platform::gfx::WindowHandle>(1);
    return config;
  }
  static RendererConfig FullscreenConfig() {
    RendererConfig config = WindowedConfig();
    config.windowed = 0;
    config.backBufferFormat = platform::gfx::D3DFMT_X8R8G8B8;
    return config;
  }
  platform::HRESULT Start(const RendererConfig& config,
                          platform::gfx::RecordingScript script = platform::gfx::RecordingScript::Default()) {
    d3d = new platform::gfx::RecordingDirect3D(std::move(script));
    renderer.SetDirect3DFactory([this] {
      d3d->AddRef();
      return d3d;
    });
    renderer.SetFileSystem(&fileSystem);
    return renderer.Init(config, dir.File("BRGLog.txt").c_str());
  }
  // Full screen at 64 x 64: without a window the GL device is headless, of the configured size.
  static RendererConfig HeadlessGLConfig(int32_t vertexCapacity, int32_t indexCapacity) {
    RendererConfig config;
    config.windowed = 0;
    config.width = 64;
    config.height = 64;
    config.backBufferFormat = platform::gfx::D3DFMT_X8R8G8B8;
    config.dynamicVertexCapacity = vertexCapacity;
    config.dynamicIndexCapacity = indexCapacity;
    return config;
  }
  platform::HRESULT StartGL(const RendererConfig& config) {
    renderer.SetDirect3DFactory([] { return platform::gfx::CreateGLDirect3D(); });
    renderer.SetFileSystem(&fileSystem);
    return renderer.Init(config, dir.File("BRGLog.txt").c_str());
  }
  void TearDown() override {
    renderer.ReleaseResources();
    g_RendererLog.Close();
    g_RendererLog.SetFileFlag(false);
    if (d3d) d3d->Release();
  }
  platform::gfx::RecordingDevice* Device() const { return d3d ? d3d->LastDevice() : nullptr; }
  std::string LogText() const { return dir.Read("BRGLog.txt"); }
  // The layer's models drawn without the lighting and without culling.
  void UnlitUnculled(int32_t layer = 0) {
    LayerRenderStates& states = *renderer.Queue().LayerStates(layer);
    states.lightingMode = 2;
    states.cullModeMode = 1;
    states.cullMode = platform::gfx::D3DCULL_NONE;
  }
  // A stage shader "textured" that shows the texture point-sampled, written into `dir` as
  // "textured.shd"; its path.
  std::string WriteTexturedShader() {
    return dir.Write("textured.shd",
                     "name textured\nstage ( magfilter POINT minfilter POINT mipfilter NONE colorop SELECTARG1 "
                     "colorarg1 TEXTURE )\n");
  }

  TempDir dir;
  CBRG_FileSystem fileSystem;
  CBRG_Renderer renderer;
  platform::gfx::RecordingDirect3D* d3d = nullptr;
};

}  // namespace hx::test
