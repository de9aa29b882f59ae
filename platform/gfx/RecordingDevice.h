// The in-memory twin of the graphics device, for exact tests of renderer logic. Resources are
// plain memory (locks return it, read-back returns what was written, Clear fills targets; no
// triangles are rasterised), every call is recorded in order with its arguments and result, and
// a script makes creation, format checks, resets, memory or any single call fail on purpose.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/Gfx.h"

namespace platform::gfx {

// One recorded call. Resources appear in `args` by their recording name ("tex1", "vb2",
// "surf3", "ib4", "cube5", "vs6", "ps7"; "null" for none), floats with %g, matrices as their 16
// values.
struct RecordedCall {
  std::string name;
  std::string args;
  HRESULT result = D3D_OK;
  std::string Text() const { return name + "(" + args + ")"; }
};

// What a draw call read: the vertices in the order the primitive assembly takes them (indices
// resolved, base vertex applied), stride bytes each, and the textures bound to samplers 0..7.
struct DrawRecord {
  std::string call;  // "DrawPrimitive", "DrawIndexedPrimitive", ...
  D3DPRIMITIVETYPE type = 0;
  UINT primitiveCount = 0;
  DWORD fvf = 0;
  UINT stride = 0;
  bool vertexProgram = false;
  bool pixelProgram = false;
  std::vector<uint8_t> vertices;
  std::string textures[8];  // recording names
};

// A display adapter as the script describes it.
struct RecordingAdapter {
  D3DADAPTER_IDENTIFIER9 identifier{};
  std::string versionText;  // empty: the driver's version is the identifier's numbers
  D3DDISPLAYMODE desktop{1024, 768, 60, D3DFMT_X8R8G8B8};
  std::vector<D3DDISPLAYMODE> modes;  // every format mixed; EnumAdapterModes filters by format
  bool hasHal = true;
  bool hasRef = false;
  D3DCAPS9 halCaps{};
  D3DCAPS9 refCaps{};
};

// Creation refusal: a field of 0 (or -1 for `windowed`) matches anything.
struct CreateRefusal {
  D3DFORMAT backBufferFormat = 0;
  D3DFORMAT depthFormat = 0;
  DWORD vertexProcessing = 0;  // D3DCREATE_*_VERTEXPROCESSING
  int windowed = -1;
  HRESULT result = D3DERR_NOTAVAILABLE;
};

// The script shared by a RecordingDirect3D and the devices it creates. Change it at any time.
struct RecordingScript {
  std::vector<RecordingAdapter> adapters;
  // Formats CheckDeviceFormat refuses, per usage bit set (0 = any usage).
  std::vector<std::pair<DWORD, D3DFORMAT>> refusedFormats;
  // Display formats CheckDeviceType refuses, per device type (0 = any type).
  std::vector<std::pair<D3DDEVTYPE, D3DFORMAT>> refusedDisplayFormats;
  std::vector<CreateRefusal> refusedCreates;
  // Client size of a window, used when a windowed device asks for size 0.
  UINT windowWidth = 640;
  UINT windowHeight = 480;
  // Bytes of default- and managed-pool resources that fit before creation fails with
  // D3DERR_OUTOFVIDEOMEMORY (GetAvailableTextureMem reports what is left).
  size_t videoMemory = 256u << 20;

  // Default: one adapter "Recording Adapter" with HAL caps below and modes 640x480, 800x600,
  // 1024x768 in X8R8G8B8 and R5G6B5.
  static RecordingScript Default();
  // A capable hardware device: hardware T&L, DXT, 8 stages and textures, vs/ps 2.0, 4096
  // textures, no power-of-two or square rule.
  static D3DCAPS9 DefaultCaps();
};

class RecordingDevice;

// Call-by-call failure injection and the call log, shared by both recording classes.
class CallRecorder {
 public:
  // The next `times` calls named `name` (after `skip` more pass) return `result` and do nothing.
  void FailCall(std::string_view name, HRESULT result, int times = 1, int skip = 0);
  void ClearFailures();

  const std::vector<RecordedCall>& Calls() const { return m_calls; }
  void ClearCalls() { m_calls.clear(); }
  size_t CountCalls(std::string_view name) const;
  // Texts of the calls, optionally only those named in `names`.
  std::vector<std::string> CallTexts(const std::vector<std::string>& names = {}) const;

  // For the recording classes: the scripted result of the call, or D3D_OK to go on.
  HRESULT Scripted(std::string_view name);
  HRESULT Record(std::string_view name, std::string args, HRESULT result);

 private:
  struct Failure {
    std::string name;
    HRESULT result;
    int times;
    int skip;
  };
  std::vector<Failure> m_failures;
  std::vector<RecordedCall> m_calls;
};

// The adapter object of the recording layer.
class RecordingDirect3D : public Direct3D, public CallRecorder {
 public:
  explicit RecordingDirect3D(RecordingScript script = RecordingScript::Default());
  RecordingScript& Script() { return *m_script; }
  // The device created last (not referenced), or null.
  RecordingDevice* LastDevice() const { return *m_lastDevice; }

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
  friend class RecordingDevice;
  const D3DCAPS9* FindCaps(UINT adapter, D3DDEVTYPE type) const;
  std::shared_ptr<RecordingScript> m_script;
  std::shared_ptr<RecordingDevice*> m_lastDevice;  // cleared by the device when it goes
};

struct RecordingState;  // private to the implementation

// The recording device. Created by RecordingDirect3D::CreateDevice.
class RecordingDevice : public Device, public CallRecorder {
 public:
  enum class LostState { None, Lost, NotReset };
  // Scripted loss: Lost makes TestCooperativeLevel and Present report D3DERR_DEVICELOST and Reset
  // fail with it; NotReset makes them report D3DERR_DEVICENOTRESET until a Reset succeeds.
  void SetLost(LostState state);
  LostState Lost() const;

  // Draws recorded since creation or the last ClearDraws, and a hook called at each draw while
  // the device state is that of the draw.
  const std::vector<DrawRecord>& Draws() const;
  void ClearDraws();
  void SetDrawObserver(std::function<void(const DrawRecord&)> observer);

  // The recording name of an object ("tex3"), "null" for none, "?" for an unknown pointer.
  std::string NameOf(const RefCounted* object) const;
  // Default- and managed-pool bytes in use; objects alive (outside or device references).
  size_t VideoMemoryUsed() const;
  size_t LiveObjects() const;
  const D3DPRESENT_PARAMETERS& PresentParameters() const;
  UINT PresentCount() const;
  BOOL DialogBoxMode() const;

  // Device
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

 private:
  friend class RecordingDirect3D;
  RecordingDevice(std::shared_ptr<RecordingScript> script, const D3DCAPS9& caps, UINT adapter, D3DDEVTYPE type,
                  DWORD behaviorFlags, const D3DPRESENT_PARAMETERS& params);
  ~RecordingDevice() override;
  std::unique_ptr<RecordingState> m_state;
};

}  // namespace platform::gfx
