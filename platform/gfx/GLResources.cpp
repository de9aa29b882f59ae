// Textures, surfaces and buffers of the GL device: CPU memory the locks hand out, uploaded to
// GL objects on unlock.
#include <algorithm>
#include <cstring>

#include "platform/gfx/GLPrivate.h"

namespace platform::gfx::gl {

namespace {
// Keeps pixel and buffer contents in CPU memory, lends that memory out through locks, and copies
// it to GL objects on unlock. Textures and their level surfaces meet in one TextureStore, so a
// lock through either goes through LockLevel and UnlockLevel; buffers follow the same pattern in
// BufferStore. Objects hold a common Shared with the GL functions, the binding cache, the set of
// default-pool objects and the count of video bytes. Destructors undo the accounting in any case
// but delete GL names only while Shared is alive.
constexpr GLuint kScratchUnit = StateCache::kUnits - 1;  // texture unit for uploads

// Records default-pool objects by address, so an object has to be taken out again before its
// memory is freed.
void Register(const std::shared_ptr<Shared>& shared, const RefCounted* object, D3DPOOL pool) {
  if (pool == D3DPOOL_DEFAULT) shared->defaultPool.insert(object);
}
// Called without looking at the pool: erasing an object that was not registered leaves the set
// unchanged.
void Unregister(const std::shared_ptr<Shared>& shared, const RefCounted* object) {
  shared->defaultPool.erase(object);
}
}  // namespace

// ---- Images and locks --------------------------------------------------------------------------

// Lock flags change nothing for images kept in memory (DISCARD on a texture that is not
// dynamic is ignored, as Direct3D does).
HRESULT LockImage(Image& image, D3DLOCKED_RECT* locked, const RECT* rect) {
  // An image carries one lock at a time, and an image without storage cannot be locked.
  if (!locked || image.locked || image.bytes.empty()) return D3DERR_INVALIDCALL;
  size_t offset = 0;
  if (rect) {
    const FormatInfo* info = FindFormat(image.format);
    const UINT block = info ? info->blockSize : 1;
    // Negative edges are refused before the casts to unsigned, and an empty or reversed rectangle
    // is refused too. UnlockLevel relies on this when it reads an empty stored rectangle as "whole
    // level".
    if (rect->left < 0 || rect->top < 0 || rect->right <= rect->left || rect->bottom <= rect->top ||
        static_cast<UINT>(rect->right) > image.width || static_cast<UINT>(rect->bottom) > image.height)
      return D3DERR_INVALIDCALL;
    // In a block-compressed format an address exists only at a block's corner, so left and top
    // must be multiples of the block size.
    if (block > 1 && (rect->left % block || rect->top % block)) return D3DERR_INVALIDCALL;
    // Rows and columns are counted in blocks. With 4x4 blocks of 8 bytes, left 8 and top 4 give
    // one pitch plus 16 bytes.
    offset = static_cast<size_t>(rect->top / block) * image.pitch +
             static_cast<size_t>(rect->left / block) * (info ? info->blockBytes : 0);
  }
  // Set only after the checks, so a refused lock leaves the image unlocked. The pitch handed out
  // is that of the full image even for a partial rectangle.
  image.locked = true;
  locked->Pitch = static_cast<INT>(image.pitch);
  locked->pBits = image.bytes.data() + offset;
  return D3D_OK;
}

// ---- Texture storage ----------------------------------------------------------------------------

bool TextureStore::CreateGL() {
  const Functions& f = shared->f;
  f.GenTextures(1, &name);
  // Binding goes through the cache; a direct GL bind would change the unit without the cache
  // knowing.
  shared->cache->BindTexture(kScratchUnit, target, name);
  // GL otherwise expects a chain down to 1x1 when mipmaps are used. A store with 3 levels sets the
  // maximum to 2.
  f.TexParameteri(target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels) - 1);
  f.TexParameteri(target, GL_TEXTURE_SWIZZLE_R, glFormat.swizzle[0]);
  f.TexParameteri(target, GL_TEXTURE_SWIZZLE_G, glFormat.swizzle[1]);
  f.TexParameteri(target, GL_TEXTURE_SWIZZLE_B, glFormat.swizzle[2]);
  f.TexParameteri(target, GL_TEXTURE_SWIZZLE_A, glFormat.swizzle[3]);
  std::vector<uint8_t> zeros;
  for (UINT face = 0; face < faces; ++face) {
    for (UINT level = 0; level < levels; ++level) {
      const UINT w = MipLevelSize(width, level), h = MipLevelSize(height, level);
      if (glFormat.compressed) {
        // Compressed levels are created from real zero bytes of the exact size. The uncompressed
        // branch passes null, which leaves the texels undefined until something is uploaded or
        // drawn.
        zeros.assign(FormatSurfaceBytes(format, w, h), 0);
        f.CompressedTexImage2D(FaceTarget(face), static_cast<GLint>(level), glFormat.internalFormat,
                               static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0,
                               static_cast<GLsizei>(zeros.size()), zeros.data());
      } else {
        f.TexImage2D(FaceTarget(face), static_cast<GLint>(level), static_cast<GLint>(glFormat.internalFormat),
                     static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, glFormat.format, glFormat.type, nullptr);
      }
    }
  }
  // GL holds an error until it is read, so this one check covers the calls above.
  return f.GetError() == GL_NO_ERROR;
}

// Copies one level from CPU memory to GL. A null rect means the full level; a partial upload is
// done only where pixels can be addressed singly, and the remaining cases fall through to the full
// path.
void TextureStore::Upload(UINT face, UINT level, const RECT* rect) {
  Image* image = At(face, level);
  // Without a GL name or a live context the data simply stays in CPU memory.
  if (!image || !name || !shared->Alive()) return;
  const Functions& f = shared->f;
  shared->cache->BindTexture(kScratchUnit, target, name);
  const GLenum faceTarget = FaceTarget(face);
  const FormatInfo* info = FindFormat(format);
  if (rect && !glFormat.compressed && info && info->blockSize == 1) {
    // Direct3D's dirty region of a managed texture: only the locked rectangle goes up.
    const uint8_t* start = image->bytes.data() + static_cast<size_t>(rect->top) * image->pitch +
                           static_cast<size_t>(rect->left) * info->blockBytes;
    // The start address above is that of the rectangle's first pixel: top 2, left 8, pitch 256 and
    // 4 bytes per pixel give 2 * 256 + 32 = 544.
    const GLsizei w = rect->right - rect->left, h = rect->bottom - rect->top;
    if (glFormat.convert != Convert::None) {
      std::vector<uint8_t> converted;
      // The converted pixels are uploaded with the default row length, so their rows must be
      // packed to the rectangle's width, not to the image's pitch.
      ConvertForUpload(format, start, image->pitch, static_cast<UINT>(w), static_cast<UINT>(h), &converted);
      f.TexSubImage2D(faceTarget, static_cast<GLint>(level), rect->left, rect->top, w, h, glFormat.format,
                      glFormat.type, converted.data());
    } else {
      // The row length is in pixels and makes GL step by the full image's pitch while it reads the
      // narrower rectangle: a pitch of 256 at 4 bytes per pixel gives 64.
      f.PixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(image->pitch / info->blockBytes));
      f.TexSubImage2D(faceTarget, static_cast<GLint>(level), rect->left, rect->top, w, h, glFormat.format,
                      glFormat.type, start);
      // The setting is context-wide; the other uploads here assume 0 and would read skewed rows if
      // it stayed.
      f.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    return;
  }
  const GLsizei w = static_cast<GLsizei>(image->width), h = static_cast<GLsizei>(image->height);
  if (glFormat.compressed) {
    // Compressed levels are specified anew in full, even when a rectangle was locked.
    f.CompressedTexImage2D(faceTarget, static_cast<GLint>(level), glFormat.internalFormat, w, h, 0,
                           static_cast<GLsizei>(image->bytes.size()), image->bytes.data());
  } else if (glFormat.convert != Convert::None) {
    std::vector<uint8_t> converted;
    ConvertForUpload(format, image->bytes.data(), image->pitch, image->width, image->height, &converted);
    f.TexSubImage2D(faceTarget, static_cast<GLint>(level), 0, 0, w, h, glFormat.format, glFormat.type,
                    converted.data());
  } else {
    // No row length is set, so this relies on the image's pitch being the row size GL derives from
    // the width and its unpack alignment.
    f.TexSubImage2D(faceTarget, static_cast<GLint>(level), 0, 0, w, h, glFormat.format, glFormat.type,
                    image->bytes.data());
  }
}

void TextureStore::Destroy() {
  // The bytes are given back even when the context is gone. Zeroing the charge and the name makes
  // a second call do nothing.
  shared->videoBytes -= charged;
  charged = 0;
  if (name && shared->Alive()) {
    // GL may hand out a deleted name again. If the cache still held it, it could take a new
    // texture for one already bound.
    shared->cache->ForgetTexture(name);
    shared->f.DeleteTextures(1, &name);
  }
  name = 0;
}

// Finds the store by the texture's dynamic type; a null pointer or another texture class gives
// null.
TextureStore* StoreOf(BaseTexture* texture) {
  if (auto* t = dynamic_cast<GLTexture*>(texture)) return &t->Store();
  if (auto* c = dynamic_cast<GLCubeTexture*>(texture)) return &c->Store();
  return nullptr;
}

namespace {

HRESULT LevelDesc(TextureStore& store, UINT level, D3DSURFACE_DESC* desc) {
  if (!desc || level >= store.levels) return D3DERR_INVALIDCALL;
  *desc = {store.format, D3DRTYPE_SURFACE, store.usage, store.pool, D3DMULTISAMPLE_NONE, 0,
           MipLevelSize(store.width, level), MipLevelSize(store.height, level)};
  return D3D_OK;
}

HRESULT LockLevel(TextureStore& store, UINT face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect) {
  Image* image = store.At(face, level);
  // Render targets are refused here, and the next check refuses default-pool textures unless they
  // are dynamic.
  if (!image || store.IsRenderTarget()) return D3DERR_INVALIDCALL;
  const bool dynamic = (store.usage & D3DUSAGE_DYNAMIC) != 0;
  if (store.pool == D3DPOOL_DEFAULT && !dynamic) return D3DERR_INVALIDCALL;
  const HRESULT hr = LockImage(*image, locked, rect);
  if (hr == D3D_OK) {
    // The list of rectangles is sized on the first successful lock, one entry per image.
    store.lockRects.resize(store.images.size());
    // Entries run level by level within a face: face 2, level 1 of a 4-level cube is entry 9. An
    // empty rectangle stands for a lock of the full level.
    store.lockRects[face * store.levels + level] = rect ? *rect : RECT{0, 0, 0, 0};
  }
  return hr;
}

HRESULT UnlockLevel(TextureStore& store, UINT face, UINT level) {
  Image* image = store.At(face, level);
  // A level that cannot be unlocked returns before the upload, so an unmatched unlock sends
  // nothing.
  if (!image || UnlockImage(*image) != D3D_OK) return D3DERR_INVALIDCALL;
  const size_t index = face * store.levels + level;
  const RECT dirty = index < store.lockRects.size() ? store.lockRects[index] : RECT{0, 0, 0, 0};
  // The stored rectangle limits the upload to what was locked; an empty one becomes null, the full
  // level.
  if (store.HasGL()) store.Upload(face, level, dirty.right > dirty.left ? &dirty : nullptr);
  return D3D_OK;
}

}  // namespace

GLTexture::~GLTexture() {
  Unregister(m_store.shared, this);
  m_store.Destroy();
}
HRESULT GLTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) { return LevelDesc(m_store, level, desc); }
// Makes a new surface object on each call, so asking twice for a level gives two objects over the
// same memory.
HRESULT GLTexture::GetSurfaceLevel(UINT level, Surface** surface) {
  if (!surface || level >= m_store.levels) return D3DERR_INVALIDCALL;
  *surface = new GLSurface(this, &m_store, 0, level);
  return D3D_OK;
}
HRESULT GLTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD) {
  return LockLevel(m_store, 0, level, locked, rect);
}
HRESULT GLTexture::UnlockRect(UINT level) { return UnlockLevel(m_store, 0, level); }

GLCubeTexture::~GLCubeTexture() {
  Unregister(m_store.shared, this);
  m_store.Destroy();
}
HRESULT GLCubeTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) { return LevelDesc(m_store, level, desc); }
HRESULT GLCubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, Surface** surface) {
  if (!surface || level >= m_store.levels || face >= 6) return D3DERR_INVALIDCALL;
  *surface = new GLSurface(this, &m_store, face, level);
  return D3D_OK;
}
HRESULT GLCubeTexture::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                                DWORD) {
  return LockLevel(m_store, face, level, locked, rect);
}
HRESULT GLCubeTexture::UnlockRect(D3DCUBEMAP_FACES face, UINT level) { return UnlockLevel(m_store, face, level); }

// ---- Surfaces ---------------------------------------------------------------------------------

GLSurface::GLSurface(std::shared_ptr<Shared> shared, Kind kind, D3DFORMAT format, UINT width, UINT height,
                     D3DPOOL pool, DWORD usage)
    : m_shared(std::move(shared)), m_kind(kind), m_format(format), m_width(width), m_height(height), m_pool(pool),
      m_usage(usage) {
  // Plain surfaces get their memory now. A render target fills m_image only when it is locked.
  if (kind == Kind::Plain) m_image.Allocate(format, width, height);
  Register(m_shared, this, pool);
}

GLSurface::GLSurface(BaseTexture* parent, TextureStore* store, UINT face, UINT level)
    : m_shared(store->shared), m_kind(Kind::TextureLevel), m_format(store->format),
      m_width(MipLevelSize(store->width, level)), m_height(MipLevelSize(store->height, level)),
      m_pool(store->pool), m_usage(store->usage), m_parent(parent), m_store(store), m_face(face), m_level(level) {
  // The surface points into the parent's store, so it keeps the parent alive for as long as it
  // exists.
  parent->AddRef();
}

GLSurface::~GLSurface() {
  Unregister(m_shared, this);
  m_shared->videoBytes -= m_charged;
  // This may destroy the parent and the store inside it, so m_store must not be used from here on.
  // m_shared stays valid because the surface holds its own reference.
  if (m_parent) m_parent->Release();
  if (m_shared->Alive()) {
    const Functions& f = m_shared->f;
    if (m_texture) {
      m_shared->cache->ForgetTexture(m_texture);
      f.DeleteTextures(1, &m_texture);
    }
    if (m_renderbuffer) f.DeleteRenderbuffers(1, &m_renderbuffer);
  }
}

bool GLSurface::CreateGL() {
  const Functions& f = m_shared->f;
  if (m_kind == Kind::DepthStencil) {
    f.GenRenderbuffers(1, &m_renderbuffer);
    f.BindRenderbuffer(GL_RENDERBUFFER, m_renderbuffer);
    // Storage is 24-bit depth plus 8-bit stencil whatever m_format says, hence 4 bytes per pixel
    // in the charge: 640x480 counts 1,228,800.
    f.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, static_cast<GLsizei>(m_width),
                          static_cast<GLsizei>(m_height));
    m_charged = static_cast<long long>(m_width) * m_height * 4;
    m_shared->videoBytes += m_charged;
    return f.GetError() == GL_NO_ERROR;
  }
  TexFormat format{};
  // A format without a GL equivalent fails before a texture name is generated.
  if (!LookupTexFormat(m_format, &format)) return false;
  f.GenTextures(1, &m_texture);
  m_shared->cache->BindTexture(kScratchUnit, GL_TEXTURE_2D, m_texture);
  f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  f.TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format.internalFormat), static_cast<GLsizei>(m_width),
               static_cast<GLsizei>(m_height), 0, format.format, format.type, nullptr);
  m_charged = static_cast<long long>(FormatSurfaceBytes(m_format, m_width, m_height));
  m_shared->videoBytes += m_charged;
  return f.GetError() == GL_NO_ERROR;
}

// True for stand-alone render targets and for levels of textures created as render targets.
bool GLSurface::CanRender() const {
  if (m_kind == Kind::RenderTarget) return true;
  return m_kind == Kind::TextureLevel && m_store && m_store->IsRenderTarget();
}

// Returns the CPU copy that belongs to the surface. Render targets and depth surfaces give null,
// even while a render target is locked through m_image.
Image* GLSurface::Memory() {
  if (m_kind == Kind::Plain) return &m_image;
  if (m_kind == Kind::TextureLevel && m_store) return m_store->At(m_face, m_level);
  return nullptr;
}

HRESULT GLSurface::GetDesc(D3DSURFACE_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = {m_format, D3DRTYPE_SURFACE, m_usage, m_pool, D3DMULTISAMPLE_NONE, 0, m_width, m_height};
  return D3D_OK;
}

HRESULT GLSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD) {
  if (m_kind == Kind::TextureLevel) return LockLevel(*m_store, m_face, m_level, locked, rect);
  if (m_kind == Kind::Plain) return LockImage(m_image, locked, rect);
  if (m_kind != Kind::RenderTarget || !m_lockable || m_readLocked || !locked || !m_shared->Alive())
    return D3DERR_INVALIDCALL;
  // A lockable render target: read back, converted to its format.
  std::vector<uint8_t> bgra;
  // Fetches the pixels as 4-byte BGRA, packed row after row; the loop below repacks them into the
  // surface's own format and pitch.
  if (!m_shared->device->ReadColor(this, &bgra)) return D3DERR_INVALIDCALL;
  m_image.Allocate(m_format, m_width, m_height);
  const UINT bytesPerPixel = FindFormat(m_format)->blockBytes;
  for (UINT y = 0; y < m_height; ++y) {
    for (UINT x = 0; x < m_width; ++x) {
      D3DCOLOR color;
      // Copying bytes avoids an aligned 32-bit read from a byte array.
      std::memcpy(&color, bgra.data() + (static_cast<size_t>(y) * m_width + x) * 4, 4);
      PackColor(m_format, color, m_image.bytes.data() + y * m_image.pitch + x * bytesPerPixel);
    }
  }
  // The rectangle is checked only here, after the full surface has been read back. If it is
  // refused, m_readLocked stays false and a later unlock fails.
  const HRESULT hr = LockImage(m_image, locked, rect);
  m_readLocked = hr == D3D_OK;
  return hr;
}

HRESULT GLSurface::UnlockRect() {
  if (m_kind == Kind::TextureLevel) return UnlockLevel(*m_store, m_face, m_level);
  if (m_kind == Kind::Plain) return UnlockImage(m_image);
  // Reached by render targets and depth surfaces; without a successful read-back lock there is
  // nothing to release.
  if (!m_readLocked) return D3DERR_INVALIDCALL;
  m_readLocked = false;
  m_image.locked = false;  // writes into a locked render target are not shown (read-back only)
  return D3D_OK;
}

// ---- Buffers ----------------------------------------------------------------------------------

BufferStore::BufferStore(std::shared_ptr<Shared> shared, const RefCounted* owner, bool element, UINT length,
                         DWORD usage, D3DPOOL pool)
    : m_shared(std::move(shared)), m_owner(owner), m_element(element), m_data(length, 0), m_usage(usage),
      m_pool(pool) {
  m_shared->f.GenBuffers(1, &m_name);
  BindGL();
  // GL receives the size but no contents. The zeroed m_data is the master copy, and GL sees just
  // the ranges Unlock sends.
  m_shared->f.BufferData(Target(), static_cast<GLsizeiptr>(length), nullptr,
                         (usage & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  Register(m_shared, m_owner, pool);
  // System-memory buffers still get a GL buffer but are not counted as video memory.
  m_charged = pool == D3DPOOL_SYSTEMMEM ? 0 : length;
  m_shared->videoBytes += m_charged;
}

BufferStore::~BufferStore() {
  Unregister(m_shared, m_owner);
  // The count is corrected before the early return, so it stays right after the context has gone.
  m_shared->videoBytes -= m_charged;
  if (!m_shared->Alive() || !m_name) return;
  m_shared->cache->ForgetBuffer(m_name);
  m_shared->f.DeleteBuffers(1, &m_name);
}

HRESULT BufferStore::Lock(UINT offset, UINT size, void** data, DWORD flags) {
  if (!data || m_locked) return D3DERR_INVALIDCALL;
  const bool dynamic = (m_usage & D3DUSAGE_DYNAMIC) != 0;
  // DISCARD and NOOVERWRITE are hints for dynamic buffers; elsewhere they are ignored.
  if (!dynamic) flags &= ~(D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE);
  // Size 0 means "to the end": offset 40 in a 100-byte buffer locks 60 bytes. Offset 0 is let
  // through even for an empty buffer.
  if (size == 0) {
    if (offset != 0 && offset >= m_data.size()) return D3DERR_INVALIDCALL;
    size = static_cast<UINT>(m_data.size()) - offset;
  }
  // Compares with the space left instead of adding offset and size, which could wrap around in 32
  // bits.
  if (offset > m_data.size() || size > m_data.size() - offset) return D3DERR_INVALIDCALL;
  m_locked = true;
  m_lockOffset = offset;
  m_lockSize = size;
  *data = m_data.data() + offset;
  return D3D_OK;
}

HRESULT BufferStore::Unlock() {
  if (!m_locked) return D3DERR_INVALIDCALL;
  m_locked = false;
  // Only the locked range is sent, whether or not it was written to. The buffer counts as unlocked
  // even when there is no GL buffer to update.
  if (m_shared->Alive() && m_name && m_lockSize != 0) {
    BindGL();
    m_shared->f.BufferSubData(Target(), m_lockOffset, m_lockSize, m_data.data() + m_lockOffset);
  }
  return D3D_OK;
}

HRESULT GLVertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, m_store.Usage(), m_store.Pool(), m_store.Size(), m_fvf};
  return D3D_OK;
}

HRESULT GLIndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = {m_format, D3DRTYPE_INDEXBUFFER, m_store.Usage(), m_store.Pool(), m_store.Size()};
  return D3D_OK;
}

}  // namespace platform::gfx::gl
