// The GL device's resource creation and copies between resources.
#include <algorithm>
#include <cstring>

#include "platform/gfx/GLPrivate.h"

namespace platform::gfx::gl {

namespace {

// Checks each creation request, builds the texture, buffer or surface it asks for, and copies
// pixels from system-memory resources into default-pool ones. Both texture calls go through one
// helper that fills a TextureStore, which then moves into the new object, while buffers and
// surfaces are constructed directly on the shared state. Output pointers are written only after
// everything has succeeded. The update calls write into the destination's memory image first and
// then call Upload on it, so they refuse destinations without such an image.
bool ValidPool(D3DPOOL pool) { return pool <= D3DPOOL_SCRATCH; }

// Fills the store for both texture kinds, a cube being six faces of one square size. The argument
// checks come before the shared state is attached, so a refused request has created no GL object
// and charged no memory.
HRESULT MakeStore(const std::shared_ptr<Shared>& shared, const D3DCAPS9& caps, UINT width, UINT height,
                  UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, bool cube, TextureStore* store) {
  if (width == 0 || height == 0 || width > caps.MaxTextureWidth || height > caps.MaxTextureHeight ||
      !ValidPool(pool) || (usage & D3DUSAGE_DEPTHSTENCIL))
    return D3DERR_INVALIDCALL;
  if (!LookupTexFormat(format, &store->glFormat)) return D3DERR_INVALIDCALL;
  // A render target must be in the default pool and have a format from the render target list;
  // being loadable as a texture is not enough.
  if ((usage & D3DUSAGE_RENDERTARGET) && (pool != D3DPOOL_DEFAULT || !IsRenderTargetFormat(format)))
    return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  const FormatInfo* info = FindFormat(format);
  // Block formats need a top level made of whole blocks: with 4-texel blocks, 8x12 passes and 6x8
  // is refused. Smaller mip levels are not held to this.
  if (info->blockSize > 1 && (width % info->blockSize || height % info->blockSize)) return D3DERR_INVALIDCALL;
  const UINT full = FullMipLevels(width, height);
  // A count of zero passes here and is replaced by the full chain below; a count above the full
  // chain is refused.
  if (levels > full) return D3DERR_INVALIDCALL;
  store->shared = shared;
  store->target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
  store->format = format;
  store->width = width;
  store->height = height;
  store->levels = levels ? levels : full;
  store->faces = cube ? 6 : 1;
  store->usage = usage;
  store->pool = pool;
  // A render target gets no memory images, so code that calls At on a store has to rule render
  // targets out first, as UpdateTexture does.
  if (!store->IsRenderTarget()) {
    store->images.resize(static_cast<size_t>(store->faces) * store->levels);
    for (UINT face = 0; face < store->faces; ++face) {
      for (UINT level = 0; level < store->levels; ++level) {
        store->At(face, level)->Allocate(format, MipLevelSize(width, level), MipLevelSize(height, level));
      }
    }
  }
  // CreateGL takes no arguments and works from the store alone, so the size, format and images
  // have to be in place before this call.
  if (store->HasGL() && !store->CreateGL()) {
    store->Destroy();
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  // The charge is summed over the levels and multiplied by the faces: levels of 64, 16 and 4 bytes
  // on a cube give 84 * 6 = 504. The store keeps its own share in charged as well as adding it to
  // the shared total, so the two must change together.
  if (store->HasGL()) {
    for (UINT level = 0; level < store->levels; ++level) {
      store->charged += static_cast<long long>(FormatSurfaceBytes(format, MipLevelSize(width, level),
                                                                  MipLevelSize(height, level))) * store->faces;
    }
    shared->videoBytes += store->charged;
  }
  return D3D_OK;
}

}  // namespace

HRESULT GLDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                Texture** texture) {
  if (!texture) return D3DERR_INVALIDCALL;
  TextureStore store;
  // D3D_OK is zero, so any other result leaves here before an object is allocated.
  if (HRESULT hr = MakeStore(m_shared, m_caps, width, height, levels, usage, format, pool, false, &store)) return hr;
  auto* created = new GLTexture(std::move(store));
  // The set holds plain pointers to default-pool textures, so an entry must not outlive its
  // texture.
  if (pool == D3DPOOL_DEFAULT) m_shared->defaultPool.insert(created);
  *texture = created;
  return D3D_OK;
}

HRESULT GLDevice::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    CubeTexture** texture) {
  if (!texture) return D3DERR_INVALIDCALL;
  TextureStore store;
  if (HRESULT hr = MakeStore(m_shared, m_caps, edge, edge, levels, usage, format, pool, true, &store)) return hr;
  // The store is moved, not copied, so the GL objects it describes have one holder; the local
  // store must not be used after this.
  auto* created = new GLCubeTexture(std::move(store));
  if (pool == D3DPOOL_DEFAULT) m_shared->defaultPool.insert(created);
  *texture = created;
  return D3D_OK;
}

HRESULT GLDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, VertexBuffer** buffer) {
  // The pools are ordered, so this comparison shuts out scratch memory, which textures and plain
  // surfaces do accept.
  if (!buffer || length == 0 || pool > D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
  // An fvf of zero is accepted and means the buffer declares no vertex layout; a nonzero one must
  // yield a stride.
  if (fvf != 0 && FvfStride(fvf) == 0) return D3DERR_INVALIDCALL;
  *buffer = new GLVertexBuffer(m_shared, length, usage, fvf, pool);
  return D3D_OK;
}

HRESULT GLDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IndexBuffer** buffer) {
  if (!buffer || length == 0 || pool > D3DPOOL_SYSTEMMEM || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
    return D3DERR_INVALIDCALL;
  *buffer = new GLIndexBuffer(m_shared, length, usage, format, pool);
  return D3D_OK;
}

// The unnamed parameter, the multisample quality, has no effect because only surfaces without
// multisampling are accepted.
HRESULT GLDevice::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                     DWORD, BOOL lockable, Surface** surface) {
  if (!surface || width == 0 || height == 0 || width > m_caps.MaxTextureWidth ||
      height > m_caps.MaxTextureHeight || !IsRenderTargetFormat(format) || multiSample != D3DMULTISAMPLE_NONE)
    return D3DERR_INVALIDCALL;
  auto* created = new GLSurface(m_shared, GLSurface::Kind::RenderTarget, format, width, height, D3DPOOL_DEFAULT,
                                D3DUSAGE_RENDERTARGET);
  created->SetLockable(lockable != 0);
  // On failure the half-built surface is given up through Release, and the caller's pointer keeps
  // its old value.
  if (!created->CreateGL()) {
    created->Release();
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  *surface = created;
  return D3D_OK;
}

// Follows the same path as CreateRenderTarget, but takes depth formats only and ignores the
// quality and discard arguments.
HRESULT GLDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                            D3DMULTISAMPLE_TYPE multiSample, DWORD, BOOL, Surface** surface) {
  if (!surface || width == 0 || height == 0 || width > m_caps.MaxTextureWidth ||
      height > m_caps.MaxTextureHeight || !IsDepthFormat(format) || multiSample != D3DMULTISAMPLE_NONE)
    return D3DERR_INVALIDCALL;
  auto* created = new GLSurface(m_shared, GLSurface::Kind::DepthStencil, format, width, height, D3DPOOL_DEFAULT,
                                D3DUSAGE_DEPTHSTENCIL);
  if (!created->CreateGL()) {
    created->Release();
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  *surface = created;
  return D3D_OK;
}

HRESULT GLDevice::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                              Surface** surface) {
  // Any format known to the format table will do, even one that cannot be a texture, apart from
  // depth and index formats. No size limit from the caps applies, and CreateGL is not called here.
  if (!surface || width == 0 || height == 0 || pool == D3DPOOL_MANAGED || !ValidPool(pool) ||
      !FindFormat(format) || IsDepthFormat(format) || format == D3DFMT_INDEX16 || format == D3DFMT_INDEX32)
    return D3DERR_INVALIDCALL;
  *surface = new GLSurface(m_shared, GLSurface::Kind::Plain, format, width, height, pool, 0);
  return D3D_OK;
}

namespace {

// Copies a rectangle between two images of one format (block rows for DXT).
void CopyRect(const Image& source, const RECT& rect, Image& dest, LONG destX, LONG destY) {
  // Sizes round up to whole blocks: a 10x6 DXT1 rectangle is 3 blocks wide and 2 high, so two rows
  // of 24 bytes are copied. Nothing is checked against the image bounds here; the caller must have
  // done that.
  const FormatInfo* info = FindFormat(source.format);
  const UINT block = info->blockSize;
  const size_t rowBytes = static_cast<size_t>((rect.right - rect.left + block - 1) / block) * info->blockBytes;
  const UINT rows = static_cast<UINT>((rect.bottom - rect.top + block - 1) / block);
  for (UINT r = 0; r < rows; ++r) {
    const uint8_t* from = source.bytes.data() + static_cast<size_t>(rect.top / block + r) * source.pitch +
                          static_cast<size_t>(rect.left / block) * info->blockBytes;
    uint8_t* to = dest.bytes.data() + static_cast<size_t>(destY / block + r) * dest.pitch +
                  static_cast<size_t>(destX / block) * info->blockBytes;
    std::memcpy(to, from, rowBytes);
  }
}

}  // namespace

HRESULT GLDevice::UpdateSurface(Surface* source, const RECT* sourceRect, Surface* destination,
                                const POINT* destPoint) {
  // The casts give null for a null argument as well as for a surface of another class, so one test
  // below covers both.
  auto* src = dynamic_cast<GLSurface*>(source);
  auto* dst = dynamic_cast<GLSurface*>(destination);
  if (!src || !dst || src->Pool() != D3DPOOL_SYSTEMMEM || dst->Pool() != D3DPOOL_DEFAULT ||
      src->Format() != dst->Format())
    return D3DERR_INVALIDCALL;
  Image* from = src->Memory();
  Image* to = dst->Memory();
  if (!from || !to || from->locked || to->locked) return D3DERR_INVALIDCALL;
  const RECT rect =
      sourceRect ? *sourceRect : RECT{0, 0, static_cast<LONG>(from->width), static_cast<LONG>(from->height)};
  const LONG dx = destPoint ? destPoint->x : 0, dy = destPoint ? destPoint->y : 0;
  const FormatInfo* info = FindFormat(from->format);
  // The signs are tested before the casts to UINT, since a negative coordinate would turn into a
  // huge unsigned one. Empty and inverted rectangles are refused as well.
  if (rect.left < 0 || rect.top < 0 || rect.right <= rect.left || rect.bottom <= rect.top ||
      static_cast<UINT>(rect.right) > from->width || static_cast<UINT>(rect.bottom) > from->height || dx < 0 ||
      dy < 0 || static_cast<UINT>(dx + rect.right - rect.left) > to->width ||
      static_cast<UINT>(dy + rect.bottom - rect.top) > to->height)
    return D3DERR_INVALIDCALL;
  // CopyRect divides the offsets by the block size, so a corner inside a block would be silently
  // moved to that block's start.
  if (info->blockSize > 1 && (rect.left % 4 || rect.top % 4 || dx % 4 || dy % 4)) return D3DERR_INVALIDCALL;
  CopyRect(*from, rect, *to, dx, dy);
  // CopyRect has changed only the memory image, so the upload has to follow it.
  dst->Upload();
  return D3D_OK;
}

HRESULT GLDevice::UpdateTexture(BaseTexture* source, BaseTexture* destination) {
  TextureStore* from = StoreOf(source);
  TextureStore* to = StoreOf(destination);
  if (!from || !to || from->pool != D3DPOOL_SYSTEMMEM || to->pool != D3DPOOL_DEFAULT || from->target != to->target ||
      from->format != to->format || to->IsRenderTarget() || to->levels > from->levels)
    return D3DERR_INVALIDCALL;
  // The destination's top level matches a level of the source.
  UINT first = 0;
  while (first < from->levels && MipLevelSize(from->width, first) != to->width) ++first;
  // If no level has the right width, first ends at the source's level count and the sum is too
  // large. With a 256-wide source of 9 levels and a 64-wide destination of 7, first is 2 and 2 + 7
  // = 9 just fits.
  if (first + to->levels > from->levels || MipLevelSize(from->height, first) != to->height)
    return D3DERR_INVALIDCALL;
  for (UINT face = 0; face < to->faces; ++face) {
    for (UINT level = 0; level < to->levels; ++level) {
      Image* src = from->At(face, first + level);
      Image* dst = to->At(face, level);
      if (src->locked || dst->locked) return D3DERR_INVALIDCALL;
      // Whole levels can be copied as they are because the formats are equal and the sizes run in
      // step from the matched level down.
      dst->bytes = src->bytes;
      to->Upload(face, level);
    }
  }
  return D3D_OK;
}

}  // namespace platform::gfx::gl
