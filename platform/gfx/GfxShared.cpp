// Pieces shared by the GL and the recording device.
#include "platform/gfx/GfxShared.h"

#include <sys/mman.h>

#include <cstdlib>

namespace platform::gfx {

namespace {
// From this size an image is mapped as huge pages made present in one call: first writes into
// fresh pages otherwise fault one 4 KiB page at a time, which on a virtual machine costs far more
// than the writing.
constexpr size_t kMappedBytes = size_t{1} << 20;
#ifndef MADV_POPULATE_WRITE
constexpr int MADV_POPULATE_WRITE = 23;
#endif
}  // namespace

void* AllocateZeroed(size_t bytes) {
  if (bytes < kMappedBytes) return std::calloc(bytes, 1);
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  // Refused advice (no huge pages, an older kernel) leaves the pages to their first touch.
  madvise(p, bytes, MADV_HUGEPAGE);
  madvise(p, bytes, MADV_POPULATE_WRITE);
  return p;
}

void FreeZeroed(void* p, size_t bytes) {
  if (p == nullptr) return;
  if (bytes < kMappedBytes) std::free(p);
  else munmap(p, bytes);
}

void Image::Allocate(D3DFORMAT f, UINT w, UINT h) {
  format = f;
  width = w;
  height = h;
  pitch = FormatPitch(f, w);
  rows = FormatRows(f, h);
  locked = false;
  const size_t size = static_cast<size_t>(pitch) * rows;
  if (bytes.capacity() >= size) {
    bytes.assign(size, 0);  // memory handed back for reuse
    return;
  }
  // Fresh memory: zero without a pass over it (see ZeroedAllocator).
  ImageBytes fresh;
  fresh.resize(size);
  bytes.swap(fresh);
}

HRESULT UnlockImage(Image& image) {
  if (!image.locked) return D3DERR_INVALIDCALL;
  image.locked = false;
  return D3D_OK;
}

D3DCAPS9 LayerCaps() {
  D3DCAPS9 caps{};
  caps.DeviceType = D3DDEVTYPE_HAL;
  caps.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_PROJECTED |
                     D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_MIPCUBEMAP;
  caps.MaxTextureWidth = caps.MaxTextureHeight = 4096;
  caps.MaxTextureRepeat = 8192;
  caps.MaxTextureAspectRatio = 4096;
  caps.MaxAnisotropy = 16;
  caps.TextureOpCaps = D3DTEXOPCAPS_ALL;
  caps.MaxTextureBlendStages = 8;
  caps.MaxSimultaneousTextures = 8;
  caps.VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                              D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER | D3DVTXPCAPS_TEXGEN_SPHEREMAP;
  caps.MaxActiveLights = kMaxActiveLights;
  caps.MaxUserClipPlanes = kMaxClipPlanes;
  caps.MaxVertexBlendMatrices = 4;  // non-indexed blending only
  caps.MaxPointSize = 64.0f;
  caps.MaxPrimitiveCount = 0xFFFFF;
  caps.MaxVertexIndex = 0xFFFFFF;
  caps.MaxStreamStride = 255;
  caps.VertexShaderVersion = D3DVS_VERSION(2, 0);
  caps.MaxVertexShaderConst = kMaxVertexShaderConstants;
  caps.PixelShaderVersion = D3DPS_VERSION(2, 0);
  caps.PixelShader1xMaxValue = 8.0f;
  return caps;
}

D3DMATRIX Identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

bool IsTransformState(D3DTRANSFORMSTATETYPE state) {
  return state == D3DTS_VIEW || state == D3DTS_PROJECTION || (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) ||
         (state >= D3DTS_WORLD && state < D3DTS_WORLD + kMaxWorldMatrices);
}

}  // namespace platform::gfx
