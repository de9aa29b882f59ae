// Fuzz target: the DDS readers (DXT level copies on a recording device and level-0 decoding).
#include <cstddef>
#include <cstdint>

#include "platform/gfx/RecordingDevice.h"
#include "renderer/Dds.h"
#include "renderer/ImageCodecs.h"

using namespace platform::gfx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static RecordingDirect3D* d3d = new RecordingDirect3D();
  static Device* device = [] {
    D3DPRESENT_PARAMETERS params{};
    params.Windowed = 1;
    params.BackBufferWidth = 16;
    params.BackBufferHeight = 16;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    Device* created = nullptr;
    d3d->CreateDevice(0, D3DDEVTYPE_HAL, reinterpret_cast<WindowHandle>(1), D3DCREATE_HARDWARE_VERTEXPROCESSING,
                      &params, &created);
    return created;
  }();
  Texture* texture = nullptr;
  uint32_t width = 0, height = 0, levels = 0;
  D3DFORMAT format = 0;
  if (device && LoadDdsTexture(device, data, size, &texture, D3DPOOL_MANAGED, &width, &height, &levels, &format,
                               static_cast<uint32_t>(size % 4)) == 0)
    texture->Release();
  DecodedImage image;
  DecodeImageFile(data, size, &image);
  // A call log kept from run to run grows the heap and costs a leak scan every run.
  if (device) static_cast<RecordingDevice*>(device)->ClearCalls();
  return 0;
}
