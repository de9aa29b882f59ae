// Private to the recording device: its resource classes, the tracker they share with the
// device, and the device state. Not included from outside platform/gfx.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/GfxShared.h"
#include "platform/gfx/RecordingDevice.h"

namespace platform::gfx::rec {

// ---- Formatting of recorded arguments ---------------------------------------------------------
std::string Hex(DWORD value);      // small values in decimal, others as 0x...
std::string Bits(DWORD flags);     // flag words: 0, or 0x...
std::string Flt(float value);      // %g
std::string Matrix(const D3DMATRIX* m);
std::string RectText(const RECT* r);

class RecObject;

// Runs one recorded call: a scripted failure replaces the body; either way the call is logged.
template <class Body>
HRESULT RunCall(CallRecorder& recorder, const char* name, std::string args, Body&& body) {
  if (HRESULT hr = recorder.Scripted(name)) return recorder.Record(name, std::move(args), hr);
  const HRESULT hr = body();
  return recorder.Record(name, std::move(args), hr);
}

// Checks a device request against the script and the caps and completes the parameters (size,
// format, back-buffer count) as CreateDevice and Reset write them back. D3D_OK or the refusal.
HRESULT CheckPresentParameters(const RecordingScript& script, UINT adapter, const D3DCAPS9& caps,
                               DWORD behaviorFlags, D3DPRESENT_PARAMETERS* params);
// True when CheckDeviceFormat's script refuses the format for that usage.
bool FormatRefused(const RecordingScript& script, DWORD usage, D3DFORMAT format);

// Shared by a device and every object it made, so objects outlive their device safely.
struct Tracker {
  CallRecorder* recorder = nullptr;  // the device's log; null once the device is gone
  std::map<const RefCounted*, RecObject*> live;
  size_t videoBytes = 0;
  unsigned nextId = 1;
};

// The recording side of every object: name, pool, memory charge and call logging.
class RecObject {
 public:
  RecObject(std::shared_ptr<Tracker> tracker, const RefCounted* self, const char* prefix, D3DPOOL pool,
            size_t videoBytes);
  virtual ~RecObject();
  RecObject(const RecObject&) = delete;
  RecObject& operator=(const RecObject&) = delete;

  const std::string& Name() const { return m_name; }
  D3DPOOL Pool() const { return m_pool; }
  const RefCounted* Self() const { return m_self; }
  HRESULT Scripted(const char* call) const;
  HRESULT Record(const char* call, const std::string& args, HRESULT result) const;
  // Runs one logged call of this object: a scripted failure replaces `body`.
  template <class Body>
  HRESULT Run(const char* call, const std::string& args, Body&& body) const {
    if (HRESULT hr = Scripted(call)) return Record(call, args, hr);
    return Record(call, args, body());
  }
  const std::shared_ptr<Tracker>& GetTracker() const { return m_tracker; }

 private:
  std::shared_ptr<Tracker> m_tracker;
  const RefCounted* m_self;
  std::string m_name;
  D3DPOOL m_pool;
  size_t m_videoBytes;
};

// Lock rules shared by surfaces and texture levels (UnlockImage in GfxShared.h).
HRESULT LockImage(Image& image, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags, bool dynamic);
constexpr uint8_t kDiscardFill = 0xCD;  // what discarded memory reads as

class SurfaceOwner {  // a texture that hands out level surfaces
 public:
  virtual void SurfaceGone(const Surface* surface) = 0;
  virtual ~SurfaceOwner() = default;
};

class RecSurface final : public Surface, public RecObject {
 public:
  // Own memory (render target, depth, offscreen, back buffer).
  RecSurface(std::shared_ptr<Tracker> tracker, const D3DSURFACE_DESC& desc, bool lockable, size_t videoBytes);
  // A level of a texture: borrows its image and keeps the texture alive.
  RecSurface(std::shared_ptr<Tracker> tracker, const D3DSURFACE_DESC& desc, Image* image, RefCounted* container,
             SurfaceOwner* owner, bool lockable, bool dynamic);
  ~RecSurface() override;

  D3DRESOURCETYPE GetType() const override { return D3DRTYPE_SURFACE; }
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect() override;

  const D3DSURFACE_DESC& Desc() const { return m_desc; }
  Image& Pixels() { return *m_image; }
  bool IsRenderTarget() const { return (m_desc.Usage & D3DUSAGE_RENDERTARGET) != 0; }
  bool IsDepth() const { return (m_desc.Usage & D3DUSAGE_DEPTHSTENCIL) != 0; }

 private:
  D3DSURFACE_DESC m_desc;
  Image m_own;
  Image* m_image;
  RefCounted* m_container = nullptr;
  SurfaceOwner* m_owner = nullptr;
  bool m_lockable;
  bool m_dynamic = false;
};

// 2D and cube textures: faces x levels images, face-major.
class RecTextureData : public SurfaceOwner {
 public:
  RecTextureData(const RecObject& object, RefCounted* self, UINT width, UINT height, UINT levels, UINT faces,
                 DWORD usage, D3DFORMAT format, D3DPOOL pool);
  ~RecTextureData() override;
  void SurfaceGone(const Surface* surface) override;

  UINT Levels() const { return m_levels; }
  UINT Faces() const { return m_faces; }
  DWORD Usage() const { return m_usage; }
  D3DFORMAT Format() const { return m_format; }
  Image* Level(UINT face, UINT level) { return &m_images[face * m_levels + level]; }
  HRESULT LevelDesc(UINT level, D3DSURFACE_DESC* desc) const;
  HRESULT GetSurface(UINT face, UINT level, Surface** surface);
  HRESULT Lock(UINT face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
  HRESULT Unlock(UINT face, UINT level);

 private:
  const RecObject& m_object;
  RefCounted* m_self;
  UINT m_width, m_height, m_levels, m_faces;
  DWORD m_usage;
  D3DFORMAT m_format;
  D3DPOOL m_pool;
  std::vector<Image> m_images;
  std::vector<RecSurface*> m_surfaces;  // cached level surfaces (not referenced)
};

class RecTexture final : public Texture, public RecObject {
 public:
  RecTexture(std::shared_ptr<Tracker> tracker, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
             D3DPOOL pool, size_t videoBytes);
  D3DRESOURCETYPE GetType() const override { return D3DRTYPE_TEXTURE; }
  DWORD GetLevelCount() override;
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT GetSurfaceLevel(UINT level, Surface** surface) override;
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect(UINT level) override;
  RecTextureData& Data() { return m_data; }

 private:
  RecTextureData m_data;
};

class RecCubeTexture final : public CubeTexture, public RecObject {
 public:
  RecCubeTexture(std::shared_ptr<Tracker> tracker, UINT edge, UINT levels, DWORD usage, D3DFORMAT format,
                 D3DPOOL pool, size_t videoBytes);
  D3DRESOURCETYPE GetType() const override { return D3DRTYPE_CUBETEXTURE; }
  DWORD GetLevelCount() override;
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, Surface** surface) override;
  HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                   DWORD flags) override;
  HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override;
  RecTextureData& Data() { return m_data; }

 private:
  RecTextureData m_data;
};

// Either kind of texture behind a BaseTexture pointer.
RecTextureData* TextureData(BaseTexture* texture);

// Vertex and index buffer memory with the lock rules.
struct BufferData {
  std::vector<uint8_t> bytes;
  DWORD usage = 0;
  bool locked = false;
  UINT discards = 0;
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags);
  HRESULT Unlock();
  // The same, logged and open to scripted failure under the owner's name.
  HRESULT RecordedLock(const RecObject& owner, UINT offset, UINT size, void** data, DWORD flags);
  HRESULT RecordedUnlock(const RecObject& owner);
};

class RecVertexBuffer final : public VertexBuffer, public RecObject {
 public:
  RecVertexBuffer(std::shared_ptr<Tracker> tracker, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                  size_t videoBytes);
  D3DRESOURCETYPE GetType() const override { return D3DRTYPE_VERTEXBUFFER; }
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
  HRESULT Unlock() override;
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;
  BufferData& Data() { return m_data; }

 private:
  BufferData m_data;
  DWORD m_fvf;
};

class RecIndexBuffer final : public IndexBuffer, public RecObject {
 public:
  RecIndexBuffer(std::shared_ptr<Tracker> tracker, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                 size_t videoBytes);
  D3DRESOURCETYPE GetType() const override { return D3DRTYPE_INDEXBUFFER; }
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
  HRESULT Unlock() override;
  HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;
  BufferData& Data() { return m_data; }
  D3DFORMAT Format() const { return m_format; }

 private:
  BufferData m_data;
  D3DFORMAT m_format;
};

// Vertex and pixel programs: a copy of their code.
template <class Base>
class RecProgram final : public Base, public RecObject {
 public:
  // Keeps a copy of the program's code.
  RecProgram(std::shared_ptr<Tracker> tracker, const char* prefix, const void* data, size_t bytes)
      : RecObject(std::move(tracker), this, prefix, D3DPOOL_SYSTEMMEM, 0),
        code(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + bytes) {}
  std::vector<uint8_t> code;
};
using RecVertexShader = RecProgram<VertexShader>;
using RecPixelShader = RecProgram<PixelShader>;

// A binding slot that holds a device reference on what it points at.
template <class T>
class Binding {
 public:
  Binding() = default;
  Binding(const Binding&) = delete;
  Binding& operator=(const Binding&) = delete;
  ~Binding() { Set(nullptr); }
  void Set(T* value) {
    if (value == m_value) return;
    if (value) value->AddDeviceRef();
    T* old = m_value;
    m_value = value;
    if (old) old->ReleaseDeviceRef();
  }
  T* Get() const { return m_value; }

 private:
  T* m_value = nullptr;
};

struct LightSlot {
  D3DLIGHT9 light{};
  bool set = false;
  bool enabled = false;
};

struct StreamSlot {
  Binding<VertexBuffer> buffer;
  UINT offset = 0;
  UINT stride = 0;
};

}  // namespace platform::gfx::rec

namespace platform::gfx {

struct RecordingState {
  std::shared_ptr<RecordingScript> script;
  std::shared_ptr<rec::Tracker> tracker;
  std::shared_ptr<RecordingDevice*> creatorLink;
  D3DCAPS9 caps{};
  UINT adapter = 0;
  D3DDEVTYPE type = D3DDEVTYPE_HAL;
  DWORD behavior = 0;
  D3DPRESENT_PARAMETERS params{};
  RecordingDevice::LostState lost = RecordingDevice::LostState::None;
  bool inScene = false;
  BOOL dialogBoxMode = 0;
  BOOL softwareVertexProcessing = 0;
  UINT presents = 0;

  DWORD renderStates[kRenderStateLimit] = {};
  DWORD stageStates[kMaxTextureStages][kTextureStageStateLimit] = {};
  DWORD samplerStates[kMaxSamplers][kSamplerStateLimit] = {};
  std::map<DWORD, D3DMATRIX> transforms;  // only those set since creation or Reset
  D3DMATERIAL9 material{};
  std::map<DWORD, rec::LightSlot> lights;
  float clipPlanes[kMaxClipPlanes][4] = {};
  D3DVIEWPORT9 viewport{};
  D3DGAMMARAMP gamma{};

  rec::Binding<Surface> renderTargets[4];
  rec::Binding<Surface> depth;
  rec::Binding<Surface> backBuffer;  // the device's own, held by device reference
  rec::Binding<Surface> autoDepth;
  std::vector<uint32_t> front;  // A8R8G8B8 of the last presented frame
  UINT frontWidth = 0;
  UINT frontHeight = 0;

  rec::Binding<BaseTexture> textures[kMaxSamplers];
  DWORD fvf = 0;
  std::vector<rec::StreamSlot> streams;
  rec::Binding<IndexBuffer> indices;
  rec::Binding<VertexShader> vertexShader;
  rec::Binding<PixelShader> pixelShader;
  std::vector<float> vertexConstants;  // 4 floats per register
  std::vector<float> pixelConstants;

  std::vector<DrawRecord> draws;
  std::function<void(const DrawRecord&)> drawObserver;
};

}  // namespace platform::gfx

namespace platform::gfx::rec {

// The recording object behind a pointer of this device, or null for null, a foreign or a dead one.
template <class T>
T* Find(const RecordingState& s, const RefCounted* object) {
  if (!object) return nullptr;
  auto it = s.tracker->live.find(object);
  return it == s.tracker->live.end() ? nullptr : dynamic_cast<T*>(it->second);
}
// Makes the back buffer and automatic depth surface for s.params and binds them.
void BuildSwapChain(RecordingState& s);
// Every state, binding and constant back to the defaults (creation and Reset).
void ResetStates(RecordingState& s);

}  // namespace platform::gfx::rec
