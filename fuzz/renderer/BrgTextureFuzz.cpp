// Fuzz target: a "brg_texture" file through a material texture slot (animation or detail),
// then frames over time, a copy and the release; every texture must go back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/renderer/MaterialFuzzSupport.h"
#include "platform/gfx/RecordingDevice.h"
#include "renderer/MaterialTextures.h"
#include "renderer/Renderer.h"

namespace {

struct Harness {
  Harness() {
    d3d = new platform::gfx::RecordingDirect3D();
    platform::gfx::D3DPRESENT_PARAMETERS params{};
    params.Windowed = 1;
    params.BackBufferWidth = 16;
    params.BackBufferHeight = 16;
    params.SwapEffect = platform::gfx::D3DSWAPEFFECT_DISCARD;
    d3d->CreateDevice(0, platform::gfx::D3DDEVTYPE_HAL, reinterpret_cast<platform::gfx::WindowHandle>(1),
                      platform::gfx::D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device);
    renderer.SetFileSystem(&fileSystem);
    renderer.TextureManager().Init(device, 0);
  }
  platform::gfx::RecordingDirect3D* d3d = nullptr;
  platform::gfx::Device* device = nullptr;
  MemoryFileSystem fileSystem;
  CBRG_Renderer renderer;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness* harness = new Harness();  // lives for the whole run
  CBRG_Renderer& renderer = harness->renderer;
  harness->fileSystem.Set("fuzz.tex", data, size);
  TextureSlots slots;
  if (LoadMaterialTexture(&renderer, &slots, "fuzz.tex", 1, 255, 0) == platform::S_OK) {
    slots.textureCount = 2;
    for (float time : {0.0f, 0.5f, 0.25f, 100.0f, 1e30f}) AdvanceAnimatedTextures(&slots, time);
    if (slots.animated[1]) {
      CBRG_AnimatedTexture copy;
      copy.CopyFrom(*slots.animated[1]);
      copy.GetFrame(3.0f);
    }
  }
  ReleaseMaterialTextures(&renderer, &slots);
  if (renderer.TextureManager().Count() != 0) std::abort();  // a texture was not given back
  static_cast<platform::gfx::RecordingDevice*>(harness->device)->ClearCalls();  // keep the call log small
  return 0;
}
