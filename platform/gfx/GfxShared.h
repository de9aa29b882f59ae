// Private to platform/gfx: pieces both device implementations (GL and recording) share.
// Not included from outside platform/gfx.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/Gfx.h"

namespace platform::gfx {

// CPU memory of one surface or texture level, as the locks hand it out.
struct Image {
  D3DFORMAT format = D3DFMT_UNKNOWN;
  UINT width = 0, height = 0, pitch = 0, rows = 0;
  std::vector<uint8_t> bytes;
  bool locked = false;
  // Zero-filled memory for a `w` x `h` surface of format `f`, unlocked.
  void Allocate(D3DFORMAT f, UINT w, UINT h);
};

// D3DERR_INVALIDCALL when the image is not locked; otherwise unlocks it.
HRESULT UnlockImage(Image& image);

// The limits every device of this layer reports (texture sizes, stages, lights, clip planes,
// vertex processing, shader versions and constants) on a HAL device; each device adds its own
// presentation, device, comparison, blend and filter caps.
D3DCAPS9 LayerCaps();

// The identity matrix.
D3DMATRIX Identity();

// True for the transforms both devices keep: view, projection, texture 0..7 and the world matrices.
bool IsTransformState(D3DTRANSFORMSTATETYPE state);

}  // namespace platform::gfx
