// Private to platform/gfx: the GL device, its adapter object and its resource classes.
#pragma once

#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/gfx/GLContext.h"
#include "platform/gfx/GLDevice.h"
#include "platform/gfx/GLFormats.h"
#include "platform/gfx/GLLoader.h"
#include "platform/gfx/GLShaderGen.h"
#include "platform/gfx/GLStateCache.h"
#include "platform/gfx/Gfx.h"
#include "platform/gfx/GfxShared.h"

namespace platform::gfx::gl {

class GLDevice;

// Shared by a device and every object it made, so objects may outlive their device.
struct Shared {
  Functions f;
  std::unique_ptr<StateCache> cache;
  GLDevice* device = nullptr;           // null once the device is gone (GL objects then leak
                                        // into the destroyed context, which frees them)
  std::set<const RefCounted*> defaultPool;  // live default-pool objects
  long long videoBytes = 0;             // default- and managed-pool bytes of live objects
  bool Alive() const { return device != nullptr; }
};

// Lock rules shared by surfaces and texture levels; fills `locked` on success.
HRESULT LockImage(Image& image, D3DLOCKED_RECT* locked, const RECT* rect);

// Texture storage shared by 2D and cube textures.
struct TextureStore {
  std::shared_ptr<Shared> shared;
  GLuint name = 0;
  GLenum target = GL_TEXTURE_2D;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  TexFormat glFormat{};
  UINT width = 0, height = 0, levels = 0, faces = 1;
  DWORD usage = 0;
  D3DPOOL pool = 0;
  std::vector<Image> images;  // [face * levels + level]; empty for render targets
  std::vector<RECT> lockRects;  // the same index: rectangle of the pending lock (empty = whole level)
  long long charged = 0;      // bytes counted in Shared::videoBytes

  Image* At(UINT face, UINT level) { return face < faces && level < levels ? &images[face * levels + level] : nullptr; }
  GLenum FaceTarget(UINT face) const {
    return target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
  }
  bool IsRenderTarget() const { return (usage & D3DUSAGE_RENDERTARGET) != 0; }
  bool HasGL() const { return pool != D3DPOOL_SYSTEMMEM && pool != D3DPOOL_SCRATCH; }
  // Creates the GL texture with every level allocated (nothing uploaded).
  bool CreateGL();
  // The level, or only `rect` of it (uncompressed formats), to GL.
  void Upload(UINT face, UINT level, const RECT* rect = nullptr);
  void Destroy();
};

class GLSurface;

class GLTexture final : public Texture {
 public:
  explicit GLTexture(TextureStore store) : m_store(std::move(store)) {}
  ~GLTexture() override;
  D3DRESOURCETYPE GetType() const override { return D3DRTYPE_TEXTURE; }
  DWORD GetLevelCount() override { return m_store.levels; }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT GetSurfaceLevel(UINT level, Surface** surface) override;
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect(UINT level) override;
  TextureStore& Store() { return m_store; }

 private:
  TextureStore m_store;
};

class GLCubeTexture final : public CubeTexture {
 public:
  explicit GLCubeTexture(TextureStore store) : m_store(std::move(store)) {}
  ~GLCubeTexture() override;
  D3DRESOURCETYPE GetType() const override { return D3DRTYPE_CUBETEXTURE; }
  DWORD GetLevelCount() override { return m_store.levels; }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, Surface** surface) override;
  HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                   DWORD flags) override;
  HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override;
  TextureStore& Store() { return m_store; }

 private:
  TextureStore m_store;
};

// The storage behind a texture of either kind; null for anything else.
TextureStore* StoreOf(BaseTexture* texture);

// A surface: a texture level (kept alive by the surface), a render target, a depth-stencil
// surface, a plain offscreen surface or the back buffer.
class GLSurface final : public Surface {
 public:
  enum class Kind { TextureLevel, RenderTarget, DepthStencil, Plain };
  GLSurface(std::shared_ptr<Shared> shared, Kind kind, D3DFORMAT format, UINT width, UINT height, D3DPOOL pool,
            DWORD usage);
  // A level of `parent` (one reference taken on it).
  GLSurface(BaseTexture* parent, TextureStore* store, UINT face, UINT level);
  ~GLSurface() override;

  D3DRESOURCETYPE GetType() const override { return D3DRTYPE_SURFACE; }
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect() override;

  Kind GetKind() const { return m_kind; }
  D3DFORMAT Format() const { return m_format; }
  UINT Width() const { return m_width; }
  UINT Height() const { return m_height; }
  D3DPOOL Pool() const { return m_pool; }
  // Colour attachment: texture name, face target and level. Depth: renderbuffer name.
  GLuint Texture() const { return m_store ? m_store->name : m_texture; }
  GLenum AttachTarget() const { return m_store ? m_store->FaceTarget(m_face) : GL_TEXTURE_2D; }
  GLint Level() const { return static_cast<GLint>(m_level); }
  GLuint Renderbuffer() const { return m_renderbuffer; }
  bool CanRender() const;  // a colour surface GL can draw into
  Image* Memory();         // CPU memory (plain surfaces, texture levels); null otherwise
  void SetLockable(bool lockable) { m_lockable = lockable; }
  bool CreateGL();         // render targets and depth surfaces
  void Upload() {          // a texture level's memory to GL
    if (m_store) m_store->Upload(m_face, m_level);
  }

 private:
  std::shared_ptr<Shared> m_shared;
  Kind m_kind;
  D3DFORMAT m_format;
  UINT m_width, m_height;
  D3DPOOL m_pool;
  DWORD m_usage;
  bool m_lockable = false;
  Image m_image;
  GLuint m_texture = 0, m_renderbuffer = 0;
  BaseTexture* m_parent = nullptr;
  TextureStore* m_store = nullptr;
  UINT m_face = 0, m_level = 0;
  bool m_readLocked = false;
  long long m_charged = 0;
};

// Buffer storage shared by vertex and index buffers: CPU memory the locks hand out, copied to
// a GL buffer object (array or element) on unlock, registered and charged under `owner`.
class BufferStore {
 public:
  BufferStore(std::shared_ptr<Shared> shared, const RefCounted* owner, bool element, UINT length, DWORD usage,
              D3DPOOL pool);
  ~BufferStore();
  BufferStore(const BufferStore&) = delete;
  BufferStore& operator=(const BufferStore&) = delete;
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags);
  HRESULT Unlock();
  GLuint Name() const { return m_name; }
  UINT Size() const { return static_cast<UINT>(m_data.size()); }
  bool Locked() const { return m_locked; }
  const uint8_t* Data() const { return m_data.data(); }
  DWORD Usage() const { return m_usage; }
  D3DPOOL Pool() const { return m_pool; }

 private:
  GLenum Target() const { return m_element ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER; }
  void BindGL() {
    if (m_element) {
      m_shared->cache->BindElementBuffer(m_name);
    } else {
      m_shared->cache->BindArrayBuffer(m_name);
    }
  }

  std::shared_ptr<Shared> m_shared;
  const RefCounted* m_owner;
  bool m_element;
  std::vector<uint8_t> m_data;
  DWORD m_usage;
  D3DPOOL m_pool;
  GLuint m_name = 0;
  bool m_locked = false;
  UINT m_lockOffset = 0, m_lockSize = 0;
  long long m_charged = 0;
};

class GLVertexBuffer final : public VertexBuffer {
 public:
  // The store makes the GL buffer; this keeps the vertex format.
  GLVertexBuffer(std::shared_ptr<Shared> shared, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
      : m_store(std::move(shared), this, false, length, usage, pool), m_fvf(fvf) {}
  D3DRESOURCETYPE GetType() const override { return D3DRTYPE_VERTEXBUFFER; }
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override {
    return m_store.Lock(offset, size, data, flags);
  }
  HRESULT Unlock() override { return m_store.Unlock(); }
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;
  GLuint Name() const { return m_store.Name(); }
  UINT Size() const { return m_store.Size(); }
  bool Locked() const { return m_store.Locked(); }
  const uint8_t* Data() const { return m_store.Data(); }

 private:
  BufferStore m_store;
  DWORD m_fvf;
};

class GLIndexBuffer final : public IndexBuffer {
 public:
  // The store makes the GL buffer; this keeps the index format.
  GLIndexBuffer(std::shared_ptr<Shared> shared, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
      : m_store(std::move(shared), this, true, length, usage, pool), m_format(format) {}
  D3DRESOURCETYPE GetType() const override { return D3DRTYPE_INDEXBUFFER; }
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override {
    return m_store.Lock(offset, size, data, flags);
  }
  HRESULT Unlock() override { return m_store.Unlock(); }
  HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;
  GLuint Name() const { return m_store.Name(); }
  UINT Size() const { return m_store.Size(); }
  D3DFORMAT Format() const { return m_format; }
  bool Locked() const { return m_store.Locked(); }
  const uint8_t* Data() const { return m_store.Data(); }

 private:
  BufferStore m_store;
  D3DFORMAT m_format;
};

// A program of the renderer: GLSL text from the code's comment block.
class GLVertexShader final : public VertexShader {
 public:
  GLVertexShader(std::string text, uint32_t id) : text(std::move(text)), id(id) {}
  const std::string text;
  const uint32_t id;
};
class GLPixelShader final : public PixelShader {
 public:
  GLPixelShader(std::string text, uint32_t id) : text(std::move(text)), id(id) {}
  const std::string text;
  const uint32_t id;
};

// Uniforms of the generated and framed programs (names in GLDevice_Draw.cpp).
enum UniformId {
  uWorldView, uProj, uNormalMat, uScreen, uPixelFix, uLightDiffuse, uLightSpecular, uLightAmbient, uLightPos,
  uLightDir, uLightAtt, uLightSpot, uMatDiffuse, uMatAmbient, uMatSpecular, uMatEmissive, uMatPower,
  uGlobalAmbient, uFogParams, uFogColor, uTexMat, uClipPlane, uUserClipPlane, uBlendWorldView, uBlendNormal, uTFactor, uStageConst, uBumpMat,
  uBumpLum, uAlphaRef, uVSConst, uPSConst, kUniformCount
};

// One linked program and what it was last given.
struct Program {
  GLuint name = 0;               // 0: generation or link failed (logged once)
  bool fixedVertex = true;
  bool fixedFragment = true;
  GLint loc[kUniformCount] = {};
  uint64_t seen[16] = {};        // versions of the uniform groups last uploaded
};

// The device's Direct3D-side state, kept for the Get calls and for building keys.
struct D3DState {
  DWORD renderStates[kRenderStateLimit] = {};
  DWORD stageStates[kMaxTextureStages][kTextureStageStateLimit] = {};
  DWORD samplerStates[kMaxSamplers][kSamplerStateLimit] = {};
  std::map<D3DTRANSFORMSTATETYPE, D3DMATRIX> transforms;
  D3DMATERIAL9 material{};
  std::map<DWORD, D3DLIGHT9> lights;
  std::set<DWORD> enabledLights;  // in index order
  float clipPlanes[kMaxClipPlanes][4] = {};
  D3DVIEWPORT9 viewport{};
  DWORD fvf = 0;
  BaseTexture* textures[kMaxSamplers] = {};
  VertexBuffer* stream = nullptr;
  UINT streamOffset = 0, streamStride = 0;
  IndexBuffer* indices = nullptr;
  GLVertexShader* vertexShader = nullptr;
  GLPixelShader* pixelShader = nullptr;
  float vsConst[kMaxVertexShaderConstants][4] = {};
  float psConst[kMaxPixelShaderConstants][4] = {};
  GLSurface* renderTargets[4] = {};
  GLSurface* depthStencil = nullptr;
};

// Uniform groups with version counters (Program::seen).
enum Group { kGroupTransform, kGroupLights, kGroupMaterial, kGroupFog, kGroupTexMat, kGroupStage,
             kGroupClip, kGroupScreen, kGroupVsConst, kGroupPsConst, kGroupAlpha, kGroupCount };

class GLDevice final : public Device {
 public:
  // Made by GLDirect3D::CreateDevice with a current context.
  static HRESULT Create(std::unique_ptr<Context> context, DWORD behaviorFlags, D3DPRESENT_PARAMETERS* params,
                        const D3DCAPS9& caps, Device** device);
  GLDeviceStats Stats() const;
  const Functions& F() const { return m_shared->f; }
  StateCache& Cache() { return *m_shared->cache; }

  HRESULT TestCooperativeLevel() override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
  HRESULT Present(const RECT* sourceRect, const RECT* destRect, WindowHandle destWindow) override;
  HRESULT GetBackBuffer(UINT swapChain, UINT index, DWORD type, Surface** surface) override;
  HRESULT GetFrontBufferData(UINT swapChain, Surface* destination) override;
  HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) override;
  HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
  HRESULT GetCreationParameters(D3DDEVTYPE* deviceType, DWORD* behaviorFlags) override;
  UINT GetAvailableTextureMem() override;
  HRESULT EvictManagedResources() override;
  HRESULT SetDialogBoxMode(BOOL enable) override;
  void SetGammaRamp(UINT swapChain, DWORD flags, const D3DGAMMARAMP* ramp) override;
  void GetGammaRamp(UINT swapChain, D3DGAMMARAMP* ramp) override;
  HRESULT SetSoftwareVertexProcessing(BOOL software) override;
  BOOL GetSoftwareVertexProcessing() override;

  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        Texture** texture) override;
  HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            CubeTexture** texture) override;
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, VertexBuffer** buffer) override;
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IndexBuffer** buffer) override;
  HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                             DWORD quality, BOOL lockable, Surface** surface) override;
  HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                    DWORD quality, BOOL discard, Surface** surface) override;
  HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                      Surface** surface) override;
  HRESULT UpdateSurface(Surface* source, const RECT* sourceRect, Surface* destination,
                        const POINT* destPoint) override;
  HRESULT UpdateTexture(BaseTexture* source, BaseTexture* destination) override;
  HRESULT GetRenderTargetData(Surface* renderTarget, Surface* destination) override;

  HRESULT SetRenderTarget(DWORD index, Surface* surface) override;
  HRESULT GetRenderTarget(DWORD index, Surface** surface) override;
  HRESULT SetDepthStencilSurface(Surface* surface) override;
  HRESULT GetDepthStencilSurface(Surface** surface) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
  HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
  HRESULT GetViewport(D3DVIEWPORT9* viewport) override;

  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
  HRESULT SetMaterial(const D3DMATERIAL9* material) override;
  HRESULT GetMaterial(D3DMATERIAL9* material) override;
  HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
  HRESULT GetLight(DWORD index, D3DLIGHT9* light) override;
  HRESULT LightEnable(DWORD index, BOOL enable) override;
  HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
  HRESULT SetClipPlane(DWORD index, const float* plane) override;
  HRESULT GetClipPlane(DWORD index, float* plane) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
  HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
  HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
  HRESULT SetTexture(DWORD sampler, BaseTexture* texture) override;
  HRESULT GetTexture(DWORD sampler, BaseTexture** texture) override;
  HRESULT ValidateDevice(DWORD* passes) override;

  HRESULT SetFVF(DWORD fvf) override;
  HRESULT GetFVF(DWORD* fvf) override;
  HRESULT SetStreamSource(UINT stream, VertexBuffer* buffer, UINT offsetBytes, UINT stride) override;
  HRESULT GetStreamSource(UINT stream, VertexBuffer** buffer, UINT* offsetBytes, UINT* stride) override;
  HRESULT SetIndices(IndexBuffer* buffer) override;
  HRESULT GetIndices(IndexBuffer** buffer) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT numVertices,
                               UINT startIndex, UINT primitiveCount) override;
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) override;
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT primitiveCount,
                                 const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                 UINT stride) override;

  HRESULT CreateVertexShader(const void* code, size_t bytes, VertexShader** shader) override;
  HRESULT SetVertexShader(VertexShader* shader) override;
  HRESULT GetVertexShader(VertexShader** shader) override;
  HRESULT SetVertexShaderConstantF(UINT startRegister, const float* data, UINT vector4fCount) override;
  HRESULT GetVertexShaderConstantF(UINT startRegister, float* data, UINT vector4fCount) override;
  HRESULT CreatePixelShader(const void* code, size_t bytes, PixelShader** shader) override;
  HRESULT SetPixelShader(PixelShader* shader) override;
  HRESULT GetPixelShader(PixelShader** shader) override;
  HRESULT SetPixelShaderConstantF(UINT startRegister, const float* data, UINT vector4fCount) override;
  HRESULT GetPixelShaderConstantF(UINT startRegister, float* data, UINT vector4fCount) override;

  // Reads the colour of a render surface as A8R8G8B8 rows, top row first.
  bool ReadColor(GLSurface* surface, std::vector<uint8_t>* bgra);

 private:
  GLDevice(std::unique_ptr<Context> context, std::shared_ptr<Shared> shared, DWORD behaviorFlags,
           const D3DPRESENT_PARAMETERS& params, const D3DCAPS9& caps);
  ~GLDevice() override;

  // GLDevice.cpp
  bool SwapChainSupported(const D3DPRESENT_PARAMETERS& params, std::string* error) const;
  bool CreateSwapChain(std::string* error);
  void ApplySwapInterval();
  void PaceToRetrace();
  void ReleaseSwapChain();
  void ResetStates();
  void UnbindAll();
  // Moves a binding, taking a device reference on the new object and dropping the old one's.
  template <class T>
  void Rebind(T*& slot, T* value) {
    if (slot == value) return;
    if (value) value->AddDeviceRef();
    T* old = slot;
    slot = value;
    if (old) old->ReleaseDeviceRef();
  }
  void Bump(Group group) { ++m_versions[group]; }
  void BindTargets();
  void ApplyViewport(bool pretransformed);

  // GLDevice_Draw.cpp
  bool PrepareDraw(bool indexedUP);
  void ApplyRenderStates();
  void ApplySamplers();
  void BuildKeys();
  void FillVertexKey(VertexKey& vk, FragmentKey& fk);
  void FillStageKeys(VertexKey& vk, FragmentKey& fk);
  Program* FindProgram();
  Program* LinkProgram(const std::string& vs, const std::string& fs, bool fixedVertex);
  void UploadUniforms(Program& program);
  void UploadFixedVertexUniforms(Program& program);
  void UploadLights(Program& program, const D3DMATRIX& view);
  void UploadBlendMatrices(Program& program, const D3DMATRIX& view);
  void UploadFragmentUniforms(Program& program);
  bool SetupVertexArrays(const uint8_t* base, GLuint buffer, UINT stride);
  HRESULT CheckDrawState(D3DPRIMITIVETYPE type, UINT primitiveCount, UINT stride) const;
  void IssueDraw(D3DPRIMITIVETYPE type, UINT count, GLenum indexType, const void* indices, GLint baseVertex);

  std::unique_ptr<Context> m_context;
  std::shared_ptr<Shared> m_shared;
  DWORD m_behaviorFlags;
  D3DPRESENT_PARAMETERS m_params;
  D3DCAPS9 m_caps;
  D3DState m_state;
  D3DGAMMARAMP m_gamma{};
  bool m_inScene = false;
  bool m_needsReset = false;  // a reset failed; TestCooperativeLevel answers DEVICENOTRESET
  int m_swapInterval = 1;
  std::chrono::steady_clock::time_point m_lastPresent{};  // of the last paced present
  bool m_softwareVP = false;
  bool m_dialogBoxMode = false;
  uint32_t m_nextShaderId = 1;

  GLSurface* m_backBuffer = nullptr;   // device-owned (one outside reference held by us)
  GLSurface* m_autoDepth = nullptr;
  GLuint m_fbo = 0, m_readFbo = 0, m_frontTexture = 0;
  GLuint m_samplers[kMaxSamplers] = {};
  bool m_samplerDirty[kMaxSamplers] = {};
  bool m_statesDirty = true, m_keysDirty = true, m_targetsDirty = true;

  uint64_t m_versions[kGroupCount] = {};
  VertexKey m_vertexKey{};
  FragmentKey m_fragmentKey{};
  // The vertex key, fragment key and the two user shader ids, byte for byte.
  using ProgramKey = std::array<char, sizeof(VertexKey) + sizeof(FragmentKey) + 2 * sizeof(uint32_t)>;
  struct ProgramKeyHash {
    size_t operator()(const ProgramKey& key) const noexcept {
      return std::hash<std::string_view>()(std::string_view(key.data(), key.size()));
    }
  };
  std::unordered_map<ProgramKey, std::unique_ptr<Program>, ProgramKeyHash> m_programs;
  Program* m_current = nullptr;
  uint64_t m_programsBuilt = 0, m_draws = 0;
  FvfLayout m_layout{};
  bool m_layoutValid = false;
  bool m_pretransformed = false;
};

// The adapter object.
class GLDirect3D final : public Direct3D {
 public:
  explicit GLDirect3D(GLAdapterProbe probe = &ProbeAdapterNames) : m_Probe(std::move(probe)) {}
  UINT GetAdapterCount() override;
  HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) override;
  std::string GetAdapterVersionText(UINT adapter) override;
  std::string GetAdapterError(UINT adapter) override;
  UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
  HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) override;
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
  HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                          BOOL windowed) override;
  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                            D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, WindowHandle focusWindow, DWORD behaviorFlags,
                       D3DPRESENT_PARAMETERS* params, Device** device) override;

 private:
  // The driver's names, probed at the first question (false when the probe failed, logged once).
  const GLAdapterNames* Names();

  GLAdapterProbe m_Probe;
  bool m_Probed = false;
  bool m_Named = false;
  GLAdapterNames m_Names;
  std::string m_ProbeError;  // why the names cannot be read
};

// The capabilities the GL device reports.
D3DCAPS9 DeviceCaps();
// Matrix helpers (row vectors, Direct3D layout).
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b);
bool Invert(const D3DMATRIX& m, D3DMATRIX* out);
D3DMATRIX Transpose(const D3DMATRIX& m);

}  // namespace platform::gfx::gl
