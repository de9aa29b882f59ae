// Pieces shared by the GL and the recording device.
#include "platform/gfx/GfxShared.h"

namespace platform::gfx {

void Image::Allocate(D3DFORMAT f, UINT w, UINT h) {
  format = f;
  width = w;
  height = h;
  pitch = FormatPitch(f, w);
  rows = FormatRows(f, h);
  bytes.assign(static_cast<size_t>(pitch) * rows, 0);
  locked = false;
}

HRESULT UnlockImage(Image& image) {
  if (!image.locked) return D3DERR_INVALIDCALL;
  image.locked = false;
  return D3D_OK;
}

}  // namespace platform::gfx
