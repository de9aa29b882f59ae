// The renderer's device object: adapter enumeration, device creation with its fallbacks,
// reset after loss, back-buffer size, projection levels, viewports, render targets, screen
// grabs and screenshots, the renderer's buffers and its log reports. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/CpuInfo.h"
#include "foundation/Matrix.h"
#include "foundation/PtrList.h"
#include "platform/gfx/Gfx.h"
#include "renderer/RenderQueue.h"
#include "renderer/RendererTypes.h"
#include "renderer/StateCache.h"
#include "renderer/TextureManager.h"
#include "renderer/UserShaderCache.h"

class CBRG_FileSystem;
class CBRG_SkinningShader;
class CBRG_BillboardShader;
class CBRG_BlurPixelShader;

class CBRG_Renderer {
 public:
  // Makes the adapter object (the role of Direct3DCreate9); null when there is none.
  using Direct3DFactory = std::function<platform::gfx::Direct3D*()>;
  static constexpr uint32_t kCollectedModes = 100;
  static constexpr uint32_t kStandardFvf = 594;  // XYZ | NORMAL | DIFFUSE | TEX2, 44 bytes
  static constexpr int32_t kStandardStride = 44;
  static constexpr uint32_t kFlagNoPixelPrograms = 1;
  static constexpr uint32_t kFlagNoVertexPrograms = 2;

  CBRG_Renderer();
  ~CBRG_Renderer();
  CBRG_Renderer(const CBRG_Renderer&) = delete;
  CBRG_Renderer& operator=(const CBRG_Renderer&) = delete;

  void SetDirect3DFactory(Direct3DFactory factory) { m_Direct3DFactory = std::move(factory); }
  void SetFileSystem(CBRG_FileSystem* fileSystem);

  // ---- Life cycle
  // Opens the renderer log (null name: "BRGLog.txt"), writes the machine report, creates the
  // device and the renderer's own resources. 0 or E_FAIL.
  platform::HRESULT Init(const RendererConfig& config, const char* logFileName = nullptr);
  // Releases what does not survive a reset, resets the device once and re-creates it all. A
  // failed reset is logged and returned (E_FAIL); the resources stay released and the caller
  // tries again on a later frame. Never waits.
  platform::HRESULT ResetDevice();
  // Windowed devices only: the new size, then a reset.
  platform::HRESULT SetBackBufferSize(int32_t width, int32_t height);
  void ReleaseResources();

  // ---- Frame and output
  platform::HRESULT Present(const platform::RECT* sourceRect, const platform::RECT* destRect,
                            platform::gfx::WindowHandle window);
  platform::HRESULT SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
  platform::HRESULT SetProjection(float fov, float zNear, float zFar);
  platform::HRESULT SetProjectionAspect(float fov, float xScale, float zNear, float zFar);
  platform::HRESULT SetProjectionMatrix(const CBRG_Matrix& matrix, int allLevels);
  platform::HRESULT SetRenderTarget(RenderTargetRecord* record);
  void RestoreRenderTarget();
  platform::HRESULT CreateRenderTarget(RenderTargetRecord* record, int registerRecord);
  void ReleaseRenderTarget(RenderTargetRecord* record, int unregisterRecord);
  // The last presented picture of the game's own back buffer as width x height 32-bit B, G, R,
  // A pixels (never anything outside the game); null on failure.
  std::unique_ptr<uint8_t[]> GrabFrontBuffer(uint32_t* width, uint32_t* height);
  // ".bmp", ".tga" or ".jpg" by extension (case-blind); any other extension writes nothing and
  // gives E_FAIL.
  platform::HRESULT SaveScreenshot(const char* path);

  // ---- Buffers
  platform::HRESULT CreateBuffer(RenderBuffer* buffer, int registerRecord);
  platform::HRESULT ReleaseBuffer(RenderBuffer* buffer);
  // Bounded copies: a range outside the buffer is refused with a logged error.
  platform::HRESULT FillVertexBuffer(platform::gfx::VertexBuffer* buffer, const void* source, uint32_t offset,
                                     uint32_t bytes, int dynamic);
  platform::HRESULT FillIndexBuffer(platform::gfx::IndexBuffer* buffer, const void* source, uint32_t offset,
                                    uint32_t bytes, int dynamic);
  void ReleaseDefaultPoolBuffers();
  platform::HRESULT RecreateBuffers();
  void ReleaseAllBuffers();
  platform::HRESULT CreateDynamicBuffers();

  // ---- Log reports
  void LogAdapters();
  // An identified adapter's names, its version and, without a version text, its numeric lines.
  void LogAdapterNames(uint32_t adapter);
  // The identifier's numeric lines: driver version, ids, GUID and WHQL level.
  void LogAdapterIds(const platform::gfx::D3DADAPTER_IDENTIFIER9& id);
  void LogDeviceCaps();

  // ---- Enumeration (used by Init; public for the tests)
  platform::HRESULT EnumerateAdapters();
  platform::HRESULT CreateDeviceFullscreen();
  platform::HRESULT CreateDeviceWindowed();

  // ---- Accessors
  platform::gfx::Device* GetDevice() const { return m_pDevice; }
  platform::gfx::Direct3D* GetDirect3D() const { return m_pD3D; }
  CBRG_StateCache& StateCache() { return m_StateCache; }
  CBRG_TextureManager& TextureManager() { return m_TextureManager; }
  CBRG_UserShaderCache& UserShaderCache() { return m_UserShaders; }
  const RendererConfig& Config() const { return m_Config; }
  const platform::gfx::D3DCAPS9& Caps() const { return m_Caps; }
  const platform::gfx::D3DPRESENT_PARAMETERS& PresentParameters() const { return m_PresentParams; }
  const platform::gfx::D3DSURFACE_DESC& BackBufferDesc() const { return m_BackBufferDesc; }
  const platform::gfx::D3DVIEWPORT9& Viewport() const { return m_Viewport; }
  uint32_t CompressedSupport() const { return m_CompressedSupport; }
  const AdapterRecord* Adapters() const { return m_pAdapters.get(); }
  uint32_t AdapterCount() const { return m_AdapterCount; }
  bool StencilFlag() const { return m_Stencil; }
  TextureRecord* WhiteTexture() const { return m_pWhiteTexture; }
  RenderBuffer& DynamicBuffer() { return m_DynamicBuffer; }
  uint32_t BufferCount() const { return m_Buffers.Count(); }
  uint32_t RenderTargetCount() const { return m_RenderTargets.Count(); }
  const RenderTargetRecord* CurrentRenderTarget() const { return m_pCurrentTarget; }
  float VertexShaderVersion() const { return m_VertexShaderVersion; }
  float PixelShaderVersion() const { return m_PixelShaderVersion; }
  uint32_t Flags() const { return m_Flags; }
  void SetFlags(uint32_t flags) { m_Flags = flags; }
  const CBRG_Matrix& ViewMatrix() const { return m_View; }
  CBRG_FileSystem* FileSystem() const { return m_pFileSystem; }
  // Releases the device's managed resources (the device call); E_FAIL without a device.
  platform::HRESULT EvictManagedResources();
  // World to screen pixels: view x projection level 0 x the viewport's scale and offset (divide
  // by w after the product).
  CBRG_Matrix ScreenTransform() const;
  // A world matrix callers keep across their own pushes.
  CBRG_Matrix& SavedWorldMatrix() { return m_SavedWorld; }
  // The texture reduction level that model and brush readers set while they load (0 after).
  void SetTextureReduction(uint32_t level) { m_TextureReduction = level; }
  uint32_t TextureReduction() const { return m_TextureReduction; }

  // ---- Render queue (Renderer_Queue.cpp)
  // Stores the view, its inverse and the inverse of its 3x3 part and sets D3DTS_VIEW.
  platform::HRESULT SetViewMatrix(const CBRG_Matrix& matrix);
  const CBRG_Matrix& ViewInverse() const { return m_ViewInverse; }
  const CBRG_Matrix& ViewInverse3x3() const { return m_ViewInverse3x3; }
  // Empties the queues and the per-frame arrays (one identity world and texture matrix each)
  // and clears when clearFlags is not 0. The Clear result, else 0.
  platform::HRESULT BeginFrame(platform::gfx::D3DCOLOR clearColour, platform::DWORD clearFlags);
  // Queues a copy of the item with the submission state; at most 3499 items a frame. An item
  // with free after frame set has vertex and index data from std::malloc, freed after the frame
  // (at once when the item is refused or can never be drawn).
  void Submit(const RenderItem& item);
  // Queues an object whose item is part of it; at most 4999 objects a frame.
  void SubmitObject(CBRG_RenderObject* object);
  // Draws the queue layer by layer; time goes to animated textures and user shaders.
  platform::HRESULT EndFrame(float time);
  // Appends a copy to the frame's world matrices (dropped when full). 0.
  platform::HRESULT PushWorldMatrix(const CBRG_Matrix& matrix);
  // Appends a copy to texture-matrix array `stage` (0..3; dropped when full) and returns the
  // array's last matrix, or none for a stage out of range.
  CBRG_Matrix* PushTextureMatrix(int stage, const CBRG_Matrix& matrix);
  void PushVertexProgramParams(uintptr_t w0, uintptr_t w1, uintptr_t w2, uintptr_t w3, uintptr_t w4);
  void PushPixelProgramParams(uintptr_t w0, uintptr_t w1, uintptr_t w2, uintptr_t w3, uintptr_t w4);
  // The blur pass's request {four floats, four words}: a pixel-program parameter record.
  void QueuePixelShaderConstant(const float* data, int32_t a, int32_t b, int32_t c, int32_t d);
  // Submission state copied into every entry; callers put it back (none, 0xFFFFFFFF, 0, 0).
  void SetOverrideShader(CBRG_UserShader* shader) { m_pOverrideShader = shader; }
  CBRG_UserShader* OverrideShader() const { return m_pOverrideShader; }
  void SetTextureFactor(uint32_t factor) { m_TextureFactor = factor; }
  uint32_t TextureFactor() const { return m_TextureFactor; }
  void SetVertexProgramKind(uint16_t kind) { m_VertexProgramKind = kind; }
  uint16_t VertexProgramKind() const { return m_VertexProgramKind; }
  void SetPixelProgramKind(uint16_t kind) { m_PixelProgramKind = kind; }
  uint16_t PixelProgramKind() const { return m_PixelProgramKind; }
  CBRG_RenderQueue& Queue() { return m_Queue; }
  RenderFrameData& Frame() { return *m_pFrame; }
  const RenderStats& Stats() const { return m_pFrame->stats; }
  const platform::gfx::D3DMATERIAL9& DefaultMaterial() const { return m_DefaultMaterial; }
  // The layer's states through the state cache, its viewport and projection level, then the
  // state cache's snapshot.
  void ApplyLayerStates(const LayerRenderStates& states);
  // Back to front by view depth over the first 10000 entries.
  void SortByViewDepth(CBRG_EntryArray& list);

  // ---- Stage shaders (Renderer_Shaders.cpp)
  // Reads the list file, loads every stage-shader file it names, validates them and creates
  // the render layers. 0 or E_FAIL.
  platform::HRESULT LoadShaderInit(const char* path);

  // ---- GPU programs (Renderer_Programs.cpp)
  platform::HRESULT LoadVertexShaders();
  platform::HRESULT LoadBlurShader();
  void ReleaseVertexShaders();
  void ReleaseBlurShader();
  CBRG_SkinningShader* SkinningShader() const { return m_pSkinningShader; }
  CBRG_BillboardShader* BillboardShader() const { return m_pBillboardShader; }
  CBRG_BlurPixelShader* BlurShader() const { return m_pBlurShader; }

 private:
  void LogMachineReport();
  void LogConfiguration();
  void CheckCompressedFormats();
  platform::HRESULT CreateWhiteTexture();
  platform::HRESULT TakeBackBufferDesc();
  void FillPresentParameters(platform::gfx::D3DFORMAT depthFormat, bool windowed,
                             platform::gfx::D3DFORMAT backBufferFormat);
  platform::HRESULT TryCreateDevice(uint32_t vertexProcessing);
  platform::HRESULT RecreateRenderTargets();
  void ReleaseForReset();
  platform::HRESULT SetProjectionLevels(float fov, float xScale, float zNear, float zFar);
  platform::HRESULT FillBuffer(platform::gfx::Resource* buffer, bool isVertex, const void* source, uint32_t offset,
                               uint32_t bytes, int dynamic);
  bool IsRegisteredBuffer(const RenderBuffer* buffer, PoolNode** node) const;

  CBRG_StateCache m_StateCache;
  platform::gfx::Direct3D* m_pD3D = nullptr;
  platform::gfx::Device* m_pDevice = nullptr;
  platform::gfx::D3DCAPS9 m_Caps{};
  platform::gfx::D3DPRESENT_PARAMETERS m_PresentParams{};
  platform::gfx::D3DSURFACE_DESC m_BackBufferDesc{};
  platform::gfx::D3DVIEWPORT9 m_Viewport{};
  std::unique_ptr<AdapterRecord[]> m_pAdapters;
  uint32_t m_AdapterCount = 0;
  CBRG_TextureManager m_TextureManager;
  CBRG_UserShaderCache m_UserShaders;
  CBRG_FileSystem* m_pFileSystem = nullptr;
  TextureRecord* m_pWhiteTexture = nullptr;
  RendererConfig m_Config;
  CpuInfo m_CpuInfo{};
  bool m_Stencil = false;
  platform::gfx::Surface* m_pSavedColour = nullptr;
  platform::gfx::Surface* m_pSavedDepth = nullptr;
  RenderTargetRecord* m_pCurrentTarget = nullptr;
  RenderBuffer m_DynamicBuffer{};
  CBRG_PtrList m_Buffers;
  CBRG_PtrList m_RenderTargets;
  float m_VertexShaderVersion = 0.0f;
  float m_PixelShaderVersion = 0.0f;
  uint32_t m_Flags = 0;
  uint32_t m_CompressedSupport = 0;
  bool m_ResetPending = false;  // resources released by a reset that has not succeeded yet
  CBRG_Matrix m_View;
  Direct3DFactory m_Direct3DFactory;
  // Render queue, stage shaders and programs.
  void Flush(float time);
  void DrawScene(float time);
  bool LinkEntry(RenderQueueEntry* entry, bool isObject);  // false: layer out of range
  void FillEntry(RenderQueueEntry* entry, const RenderItem& item);
  void FillBuckets(int32_t layer, const CBRG_EntryArray& list, float time);
  CBRG_RenderQueue m_Queue;
  std::unique_ptr<RenderFrameData> m_pFrame = std::make_unique<RenderFrameData>();
  CBRG_Matrix m_ViewInverse;
  CBRG_Matrix m_SavedWorld;
  uint32_t m_TextureReduction = 0;
  CBRG_Matrix m_ViewInverse3x3;
  CBRG_UserShader* m_pOverrideShader = nullptr;
  uint32_t m_TextureFactor = 0xFFFFFFFF;
  uint16_t m_VertexProgramKind = 0;
  uint16_t m_PixelProgramKind = 0;
  platform::gfx::D3DMATERIAL9 m_DefaultMaterial = MakeDefaultMaterial();
  CBRG_SkinningShader* m_pSkinningShader = nullptr;
  CBRG_BillboardShader* m_pBillboardShader = nullptr;
  CBRG_BlurPixelShader* m_pBlurShader = nullptr;
};
