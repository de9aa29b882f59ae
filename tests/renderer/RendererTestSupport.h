// Shared helpers of the renderer tests: a sink that keeps the renderer log's lines and a
// fixture with a recording device.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/RecordingDevice.h"
#include "renderer/Log.h"

namespace hx::test {

// Captures the renderer log's lines while alive.
class RendererLogCapture : public CBRG_LogSink {
 public:
  RendererLogCapture() { g_RendererLog.SetSink(this); }
  ~RendererLogCapture() override { g_RendererLog.SetSink(nullptr); }
  void Line(const char* text) override { lines.emplace_back(text); }
  bool Contains(const std::string& part) const {
    for (const std::string& line : lines)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> lines;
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
