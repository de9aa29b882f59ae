// Resources of the recording device: plain memory with Direct3D's lock rules, every call
// logged in the device's call list.
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/gfx/GfxTables.h"
#include "platform/gfx/RecordingPrivate.h"

namespace platform::gfx::rec {

namespace {

// Pixel memory of released texture levels, kept for the next level of the same size: a cache
// that makes and releases the same large textures again and again then costs no fresh pages.
// Only large levels are kept, at most kKeptBytes in all.
class PixelStore {
 public:
  // A 128x128 level at 4 bytes per pixel is 65536 bytes and just qualifies; a 64x64 one, at 16384,
  // is left to the normal allocator.
  static constexpr size_t kSmallest = 64 * 1024;
  // One unpadded 4096x4096 level at 4 bytes per pixel fills this budget on its own.
  static constexpr size_t kKeptBytes = 64u << 20;

  // An empty result means that nothing suitable was kept, and the caller then has to allocate as
  // usual. The search is linear, and the lock is held throughout it.
  ImageBytes Take(size_t size) {
    if (size < kSmallest) return {};
    std::lock_guard<std::mutex> lock(m_mutex);
    for (size_t i = 0; i < m_kept.size(); ++i) {
      // The match is exact, not "large enough". Give charges the budget by capacity too, so
      // subtracting size below takes off just what was added for this buffer.
      if (m_kept[i].capacity() != size) continue;
      ImageBytes bytes = std::move(m_kept[i]);
      // The last entry fills the gap, so taking A from A, B, C leaves C, B. The test avoids moving
      // the last entry onto itself.
      if (i + 1 < m_kept.size()) m_kept[i] = std::move(m_kept.back());
      m_kept.pop_back();
      m_bytes -= size;
      return bytes;
    }
    return {};
  }
  // Nothing is moved out on the early returns: a refused buffer stays with the caller, whose own
  // destructor frees it.
  void Give(ImageBytes&& bytes) {
    const size_t size = bytes.capacity();
    if (size < kSmallest) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    // A full store refuses the newcomer and evicts nothing. With 60 MiB held, a 4 MiB buffer still
    // fits exactly, while an 8 MiB one is turned away.
    if (m_bytes + size > kKeptBytes) return;
    m_bytes += size;
    m_kept.push_back(std::move(bytes));
  }

 private:
  // Guards both fields below, because one store serves the textures of every device in the
  // process.
  std::mutex m_mutex;
  std::vector<ImageBytes> m_kept;
  // Sum of the capacities in m_kept; Take and Give must change the two together under the lock.
  size_t m_bytes = 0;
};

// The store is never deleted, so a texture released during static destruction at exit can still
// hand its memory back. Inside RecSurface the plain name Pixels finds that class's own member
// instead.
PixelStore& Pixels() {
  static PixelStore* store = new PixelStore();  // outlives every device
  return *store;
}

}  // namespace

// ---- Formatting -----------------------------------------------------------------------------

std::string Hex(DWORD value) { return value < 0x10000 ? Format("%u", value) : Format("0x%X", value); }

std::string Bits(DWORD flags) { return flags ? Format("0x%X", flags) : std::string("0"); }

// %g keeps six significant digits, so 0.1234567 is logged as 0.123457 and values that differ only
// beyond that look the same in the log.
std::string Flt(float value) { return Format("%g", static_cast<double>(value)); }

// Writes the 16 values row by row: i = 6 is row 1, column 2. The identity begins "[1 0 0 0 0 1".
std::string Matrix(const D3DMATRIX* m) {
  if (!m) return "null";
  std::string text = "[";
  for (int i = 0; i < 16; ++i) {
    if (i) text += ' ';
    text += Flt(m->m[i / 4][i % 4]);
  }
  return text + "]";
}

std::string RectText(const RECT* r) {
  return r ? Format("{%d,%d,%d,%d}", r->left, r->top, r->right, r->bottom) : std::string("null");
}

// ---- RecObject --------------------------------------------------------------------------------

RecObject::RecObject(std::shared_ptr<Tracker> tracker, const RefCounted* self, const char* prefix, D3DPOOL pool,
                     size_t videoBytes)
    : m_tracker(std::move(tracker)), m_self(self), m_pool(pool), m_videoBytes(videoBytes) {
  // The counter is shared by all prefixes, so a tracker may hand out tex1, surf2, vb3, and no
  // number is used twice. The member is used here because the parameter has already been moved
  // from.
  m_name = Format("%s%u", prefix, m_tracker->nextId++);
  // The key is the RefCounted address, which can differ from this in a class with two bases. Find
  // looks up that same address and then casts the RecObject.
  m_tracker->live[self] = this;
  m_tracker->videoBytes += videoBytes;
}

// Once the entry is gone, Find returns null for this pointer. The derived parts are already
// destroyed at this point, so nothing here may use them.
RecObject::~RecObject() {
  m_tracker->live.erase(m_self);
  m_tracker->videoBytes -= m_videoBytes;
}

// D3D_OK means "no scripted failure", so Run goes on to the body. Objects that outlive their
// device therefore keep working, only without a log or a script.
HRESULT RecObject::Scripted(const char* call) const {
  return m_tracker->recorder ? m_tracker->recorder->Scripted(call) : D3D_OK;
}

// Puts the object's name before the arguments: a LockRect on level 0 of tex3 without a rectangle
// or flags is logged as "tex3, 0, null, 0". The result is passed through so that callers can
// return it directly.
HRESULT RecObject::Record(const char* call, const std::string& args, HRESULT result) const {
  if (m_tracker->recorder) m_tracker->recorder->Record(call, m_name + (args.empty() ? "" : ", " + args), result);
  return result;
}

// ---- Images -------------------------------------------------------------------------------------

HRESULT LockImage(Image& image, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags, bool dynamic) {
  // An image takes one lock at a time, whatever the rectangle; two locks on separate areas are not
  // possible.
  if (!locked || image.locked) return D3DERR_INVALIDCALL;
  // DISCARD and NOOVERWRITE are ignored on resources that are not dynamic.
  if (!dynamic) flags &= ~(D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE);
  // Comes after the masking above, so the flag is an error on a dynamic image and harmless on any
  // other.
  if (flags & D3DLOCK_NOOVERWRITE) return D3DERR_INVALIDCALL;  // buffers only
  const FormatInfo* info = FindFormat(image.format);
  if (!info) return D3DERR_INVALIDCALL;
  size_t offset = 0;
  if (rect) {
    const UINT block = info->blockSize;
    // Empty and inverted rectangles are refused as well. The sign tests run first, so the casts to
    // UINT only see positive values.
    const bool inside = rect->left >= 0 && rect->top >= 0 && rect->left < rect->right && rect->top < rect->bottom &&
                        static_cast<UINT>(rect->right) <= image.width &&
                        static_cast<UINT>(rect->bottom) <= image.height;
    if (!inside) return D3DERR_INVALIDCALL;
    // Block formats lock in whole blocks, except that an edge may coincide with the image's own.
    // In an image 10 wide with blocks of 4, a right edge of 8 or 10 passes and 9 does not.
    const auto aligned = [block](LONG v, UINT edge) { return v % block == 0 || static_cast<UINT>(v) == edge; };
    if (!aligned(rect->left, image.width) || !aligned(rect->top, image.height) ||
        !aligned(rect->right, image.width) || !aligned(rect->bottom, image.height))
      return D3DERR_INVALIDCALL;
    // The pitch spans one row of blocks, not of pixels. With 4x4 blocks of 8 bytes and a pitch of
    // 128, left 8 and top 4 give 1 * 128 + 2 * 8 = 144.
    offset = static_cast<size_t>(rect->top / block) * image.pitch + static_cast<size_t>(rect->left / block) * info->blockBytes;
  }
  // Discards the whole image, even when only a rectangle is being locked.
  if (flags & D3DLOCK_DISCARD) std::memset(image.bytes.data(), kDiscardFill, image.bytes.size());
  // Set only after every check has passed, so a refused call leaves both the image and the
  // caller's structure as they were.
  image.locked = true;
  locked->Pitch = static_cast<INT>(image.pitch);
  locked->pBits = image.bytes.data() + offset;
  return D3D_OK;
}

// ---- Surfaces ------------------------------------------------------------------------------------

RecSurface::RecSurface(std::shared_ptr<Tracker> tracker, const D3DSURFACE_DESC& desc, bool lockable,
                       size_t videoBytes)
    : RecObject(std::move(tracker), this, "surf", desc.Pool, videoBytes), m_desc(desc), m_image(&m_own),
      m_lockable(lockable) {
  // m_image points into this very object, so the surface must never be copied or moved; RecObject
  // deletes the copy operations.
  m_own.Allocate(desc.Format, desc.Width, desc.Height);
}

// Charges no video memory, since the texture already pays for its levels. Because the image is
// shared, a lock taken through the surface also blocks the texture's LockRect for that level, and
// the other way round.
RecSurface::RecSurface(std::shared_ptr<Tracker> tracker, const D3DSURFACE_DESC& desc, Image* image,
                       RefCounted* container, SurfaceOwner* owner, bool lockable, bool dynamic)
    : RecObject(std::move(tracker), this, "surf", desc.Pool, 0), m_desc(desc), m_image(image),
      m_container(container), m_owner(owner), m_lockable(lockable), m_dynamic(dynamic) {
  // Paired with the release in the destructor; the borrowed image lives inside the container and
  // must not go first.
  m_container->AddDeviceRef();
}

RecSurface::~RecSurface() {
  // Must come before the release below: that may drop the last reference to the texture, and the
  // owner is part of it.
  if (m_owner) m_owner->SurfaceGone(this);
  if (m_container) m_container->ReleaseDeviceRef();
}

HRESULT RecSurface::GetDesc(D3DSURFACE_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = m_desc;
  return D3D_OK;
}

HRESULT RecSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  const std::string args = RectText(rect) + ", " + Bits(flags);
  return Run("LockRect", args, [&] {
    // The lockable test sits inside the body, so a refused lock still shows up in the log.
    return m_lockable ? LockImage(*m_image, locked, rect, flags, m_dynamic) : D3DERR_INVALIDCALL;
  });
}

HRESULT RecSurface::UnlockRect() {
  return Run("UnlockRect", "", [&] { return UnlockImage(*m_image); });
}

// ---- Textures -------------------------------------------------------------------------------------

RecTextureData::RecTextureData(const RecObject& object, RefCounted* self, UINT width, UINT height, UINT levels,
                               UINT faces, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : m_object(object), m_self(self), m_width(width), m_height(height), m_levels(levels), m_faces(faces),
      m_usage(usage), m_format(format), m_pool(pool), m_images(static_cast<size_t>(faces) * levels),
      m_surfaces(m_images.size(), nullptr) {
  // m_surfaces takes its size from m_images in the initializer list, so the two members must stay
  // declared in that order.
  for (UINT face = 0; face < faces; ++face) {
    for (UINT level = 0; level < levels; ++level) {
      const UINT w = MipLevelSize(width, level);
      const UINT h = MipLevelSize(height, level);
      // m_images is never resized after construction, which keeps the image pointers held by level
      // surfaces valid.
      Image* image = Level(face, level);
      // The size asked for has to equal the capacity given back earlier, or nothing is reused. For
      // 256x256 at 4 bytes per pixel without padding, the first two levels (262144 and 65536
      // bytes) can come from the store and the smaller ones cannot.
      image->bytes = Pixels().Take(static_cast<size_t>(FormatPitch(format, w)) * FormatRows(format, h));
      image->Allocate(format, w, h);
    }
  }
}

// Level surfaces keep the texture alive, so none is left.
RecTextureData::~RecTextureData() {
  // Buffers the store refuses stay in their image and are freed along with m_images.
  for (Image& image : m_images) Pixels().Give(std::move(image.bytes));
}

// Called from the surface's destructor, so the pointer is only compared, never followed. An
// emptied slot makes the next GetSurface build a new surface.
void RecTextureData::SurfaceGone(const Surface* surface) {
  for (RecSurface*& cached : m_surfaces) {
    if (cached == surface) cached = nullptr;
  }
}

HRESULT RecTextureData::LevelDesc(UINT level, D3DSURFACE_DESC* desc) const {
  if (!desc || level >= m_levels) return D3DERR_INVALIDCALL;
  *desc = D3DSURFACE_DESC{m_format, D3DRTYPE_SURFACE, m_usage, m_pool, D3DMULTISAMPLE_NONE, 0,
                          MipLevelSize(m_width, level), MipLevelSize(m_height, level)};
  return D3D_OK;
}

HRESULT RecTextureData::GetSurface(UINT face, UINT level, Surface** surface) {
  if (!surface || face >= m_faces || level >= m_levels) return D3DERR_INVALIDCALL;
  // Face 2, level 1 of a texture with 4 levels is slot 2 * 4 + 1 = 9. This is a reference, so the
  // assignment below also fills the cache.
  RecSurface*& cached = m_surfaces[face * m_levels + level];
  if (cached) {
    // The cache holds no reference of its own, so each repeated request must add one for its
    // caller. While the surface lives, callers get the same pointer.
    cached->AddRef();
  } else {
    D3DSURFACE_DESC desc;
    LevelDesc(level, &desc);
    // The same rule as in Lock below; change both together, or a level would lock through one path
    // and not through the other.
    const bool lockable = !(m_usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) &&
                          (m_pool != D3DPOOL_DEFAULT || (m_usage & D3DUSAGE_DYNAMIC));
    cached = new RecSurface(m_object.GetTracker(), desc, Level(face, level), m_self, this, lockable,
                            (m_usage & D3DUSAGE_DYNAMIC) != 0);
  }
  *surface = cached;
  return D3D_OK;
}

HRESULT RecTextureData::Lock(UINT face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  if (face >= m_faces || level >= m_levels) return D3DERR_INVALIDCALL;
  // Default-pool textures lock only when dynamic; targets never.
  if (m_usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) return D3DERR_INVALIDCALL;
  // Textures in other pools pass here whatever their usage.
  if (m_pool == D3DPOOL_DEFAULT && !(m_usage & D3DUSAGE_DYNAMIC)) return D3DERR_INVALIDCALL;
  return LockImage(*Level(face, level), locked, rect, flags, (m_usage & D3DUSAGE_DYNAMIC) != 0);
}

HRESULT RecTextureData::Unlock(UINT face, UINT level) {
  if (face >= m_faces || level >= m_levels) return D3DERR_INVALIDCALL;
  return UnlockImage(*Level(face, level));
}

// A texture: one face of `levels` levels.
RecTexture::RecTexture(std::shared_ptr<Tracker> tracker, UINT width, UINT height, UINT levels, DWORD usage,
                       D3DFORMAT format, D3DPOOL pool, size_t videoBytes)
    : RecObject(std::move(tracker), this, "tex", pool, videoBytes),
      m_data(*this, this, width, height, levels, 1, usage, format, pool) {}

// Level count and description bypass Run: they are not logged and cannot be made to fail by the
// script.
DWORD RecTexture::GetLevelCount() { return m_data.Levels(); }

HRESULT RecTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) { return m_data.LevelDesc(level, desc); }

HRESULT RecTexture::GetSurfaceLevel(UINT level, Surface** surface) {
  // The level is checked inside the body, so an out-of-range request is logged with its error.
  return Run("GetSurfaceLevel", Hex(level), [&] { return m_data.GetSurface(0, level, surface); });
}

HRESULT RecTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  const std::string args = Hex(level) + ", " + RectText(rect) + ", " + Bits(flags);
  return Run("LockRect", args, [&] { return m_data.Lock(0, level, locked, rect, flags); });
}

HRESULT RecTexture::UnlockRect(UINT level) {
  return Run("UnlockRect", Hex(level), [&] { return m_data.Unlock(0, level); });
}

// A cube texture: six faces of `levels` levels.
RecCubeTexture::RecCubeTexture(std::shared_ptr<Tracker> tracker, UINT edge, UINT levels, DWORD usage,
                               D3DFORMAT format, D3DPOOL pool, size_t videoBytes)
    : RecObject(std::move(tracker), this, "cube", pool, videoBytes),
      m_data(*this, this, edge, edge, levels, 6, usage, format, pool) {}

DWORD RecCubeTexture::GetLevelCount() { return m_data.Levels(); }

HRESULT RecCubeTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) { return m_data.LevelDesc(level, desc); }

// The face goes on as a plain index; values beyond the six faces are refused by GetSurface.
HRESULT RecCubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, Surface** surface) {
  const std::string args = Hex(face) + ", " + Hex(level);
  return Run("GetCubeMapSurface", args, [&] { return m_data.GetSurface(face, level, surface); });
}

HRESULT RecCubeTexture::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                                 DWORD flags) {
  const std::string args = Hex(face) + ", " + Hex(level) + ", " + RectText(rect) + ", " + Bits(flags);
  return Run("LockRect", args, [&] { return m_data.Lock(face, level, locked, rect, flags); });
}

HRESULT RecCubeTexture::UnlockRect(D3DCUBEMAP_FACES face, UINT level) {
  return Run("UnlockRect", Hex(face) + ", " + Hex(level), [&] { return m_data.Unlock(face, level); });
}

// Only the reported type decides the cast, so the pointer must come from a recording device.
RecTextureData* TextureData(BaseTexture* texture) {
  if (!texture) return nullptr;
  if (texture->GetType() == D3DRTYPE_TEXTURE) return &static_cast<RecTexture*>(texture)->Data();
  if (texture->GetType() == D3DRTYPE_CUBETEXTURE) return &static_cast<RecCubeTexture*>(texture)->Data();
  return nullptr;
}

// ---- Buffers ----------------------------------------------------------------------------------------

HRESULT BufferData::Lock(UINT offset, UINT size, void** data, DWORD flags) {
  if (!data || locked) return D3DERR_INVALIDCALL;
  // Without this masking, a static buffer would be wiped by DISCARD, and the check on both flags
  // below would refuse it.
  if (!(usage & D3DUSAGE_DYNAMIC)) flags &= ~(D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE);  // ignored there
  const bool discard = (flags & D3DLOCK_DISCARD) != 0;
  const bool noOverwrite = (flags & D3DLOCK_NOOVERWRITE) != 0;
  if (discard && noOverwrite) return D3DERR_INVALIDCALL;
  const size_t length = bytes.size();
  if (offset > length) return D3DERR_INVALIDCALL;
  // A size of 0 skips this check and means "from the offset on". In a 100-byte buffer, offset 60
  // takes size 40 but not 41, and offset 100 with size 0 succeeds with a pointer just past the
  // end.
  if (size != 0 && static_cast<size_t>(offset) + size > length) return D3DERR_INVALIDCALL;
  if (discard) {
    // The old contents are gone: a caller that still reads them sees the fill pattern.
    std::memset(bytes.data(), kDiscardFill, length);
    // Counts successful discards only; refused locks have returned before this.
    ++discards;
  }
  locked = true;
  *data = bytes.data() + offset;
  return D3D_OK;
}

HRESULT BufferData::Unlock() {
  // A second Unlock in a row fails, as does one without a Lock.
  if (!locked) return D3DERR_INVALIDCALL;
  locked = false;
  return D3D_OK;
}

// The owner supplies the name and the log, since BufferData knows neither. Discarding the first
// 256 bytes of vb4 is logged as "vb4, 0, 256, 0x2000".
HRESULT BufferData::RecordedLock(const RecObject& owner, UINT offset, UINT size, void** data, DWORD flags) {
  const std::string args = Hex(offset) + ", " + Hex(size) + ", " + Bits(flags);
  return owner.Run("Lock", args, [&] { return Lock(offset, size, data, flags); });
}

HRESULT BufferData::RecordedUnlock(const RecObject& owner) {
  return owner.Run("Unlock", "", [&] { return Unlock(); });
}

RecVertexBuffer::RecVertexBuffer(std::shared_ptr<Tracker> tracker, UINT length, DWORD usage, DWORD fvf,
                                 D3DPOOL pool, size_t videoBytes)
    : RecObject(std::move(tracker), this, "vb", pool, videoBytes), m_fvf(fvf) {
  // Starts zeroed, so reading a part that was never written gives the same result on every run.
  m_data.bytes.assign(length, 0);
  // Lock reads the usage from here; left at 0, a dynamic buffer would silently lose its DISCARD
  // and NOOVERWRITE flags.
  m_data.usage = usage;
}

HRESULT RecVertexBuffer::Lock(UINT offset, UINT size, void** data, DWORD flags) {
  return m_data.RecordedLock(*this, offset, size, data, flags);
}

HRESULT RecVertexBuffer::Unlock() { return m_data.RecordedUnlock(*this); }

HRESULT RecVertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = D3DVERTEXBUFFER_DESC{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, m_data.usage, Pool(),
                               static_cast<UINT>(m_data.bytes.size()), m_fvf};
  return D3D_OK;
}

RecIndexBuffer::RecIndexBuffer(std::shared_ptr<Tracker> tracker, UINT length, DWORD usage, D3DFORMAT format,
                               D3DPOOL pool, size_t videoBytes)
    : RecObject(std::move(tracker), this, "ib", pool, videoBytes), m_format(format) {
  m_data.bytes.assign(length, 0);
  m_data.usage = usage;
}

// Offset and size are in bytes, not indices: index 10 of a 16-bit buffer starts at byte 20. The
// format plays no part in the lock.
HRESULT RecIndexBuffer::Lock(UINT offset, UINT size, void** data, DWORD flags) {
  return m_data.RecordedLock(*this, offset, size, data, flags);
}

HRESULT RecIndexBuffer::Unlock() { return m_data.RecordedUnlock(*this); }

HRESULT RecIndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
  // Like the vertex buffer's GetDesc, this is not logged, and it works while the buffer is locked.
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = D3DINDEXBUFFER_DESC{m_format, D3DRTYPE_INDEXBUFFER, m_data.usage, Pool(),
                              static_cast<UINT>(m_data.bytes.size())};
  return D3D_OK;
}

}  // namespace platform::gfx::rec
