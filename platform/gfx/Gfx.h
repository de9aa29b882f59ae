// The graphics layer: a Direct3D-9-shaped device interface in plain C++ (no COM). Values and
// records are in GfxTypes.h, pure table functions in GfxTables.h. Two implementations:
// RecordingDevice (memory only, records every call; RecordingDevice.h) and GLDevice (OpenGL).
// Main thread only. Every call returns a 32-bit result as Direct3D does (D3D_OK, D3DERR_...);
// a failed call changes nothing and leaves out-parameters untouched unless said otherwise.
// Every call that hands out an object (Create*, Get*) gives it with one outside reference that
// the caller gives back with Release, as Direct3D does.
#pragma once

#include <string>

#include "platform/gfx/GfxTables.h"
#include "platform/gfx/GfxTypes.h"

namespace platform::gfx {

// ---- Reference counting ----------------------------------------------------------------
// Objects start with one outside reference held by their creator. Release drops one and deletes
// the object once no outside reference and no device reference is left. A device takes a
// device reference for each binding it holds (texture, stream, indices, render target, depth
// surface, program) and drops it when the binding changes, at Reset and when it is destroyed;
// those never count in the value Release returns, as with Direct3D's internal references.
class RefCounted {
 public:
  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;

  ULONG AddRef() { return ++m_refs; }
  ULONG Release() {
    if (m_refs == 0) return 0;  // over-release: ignored rather than freed twice
    const ULONG left = --m_refs;
    if (left == 0 && m_deviceRefs == 0) delete this;
    return left;
  }
  ULONG OutsideRefs() const { return m_refs; }

  // For device implementations only.
  void AddDeviceRef() { ++m_deviceRefs; }
  void ReleaseDeviceRef() {
    if (m_deviceRefs == 0) return;
    if (--m_deviceRefs == 0 && m_refs == 0) delete this;
  }

 protected:
  RefCounted() = default;
  virtual ~RefCounted() = default;

 private:
  ULONG m_refs = 1;
  ULONG m_deviceRefs = 0;
};

// ---- Resources ----------------------------------------------------------------------------
class Resource : public RefCounted {
 public:
  virtual D3DRESOURCETYPE GetType() const = 0;
};

// A 2D image: a level of a texture, a cube face level, a render target, a depth-stencil
// surface, an offscreen plain surface or a back buffer. A surface of a texture keeps its
// texture alive.
class Surface : public Resource {
 public:
  virtual HRESULT GetDesc(D3DSURFACE_DESC* desc) = 0;
  // Locks the whole surface (rect null) or a rectangle (block-aligned for DXT). Render targets
  // lock only when created lockable, depth surfaces only in D16_LOCKABLE; one lock at a time.
  // DISCARD only on dynamic textures. The memory stays valid until UnlockRect.
  virtual HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
  virtual HRESULT UnlockRect() = 0;
};

class BaseTexture : public Resource {
 public:
  virtual DWORD GetLevelCount() = 0;
};

class Texture : public BaseTexture {
 public:
  virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
  // The surface of a level, with one outside reference for the caller.
  virtual HRESULT GetSurfaceLevel(UINT level, Surface** surface) = 0;
  virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
  virtual HRESULT UnlockRect(UINT level) = 0;
};

class CubeTexture : public BaseTexture {
 public:
  virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
  virtual HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, Surface** surface) = 0;
  virtual HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                           DWORD flags) = 0;
  virtual HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) = 0;
};

// Vertex and index buffers. Lock(offset, size) in bytes; size 0 (with offset 0) locks the whole
// buffer. DISCARD and NOOVERWRITE are only for buffers made with D3DUSAGE_DYNAMIC: DISCARD
// hands out memory whose old contents are gone, NOOVERWRITE keeps them (the caller promises not
// to touch data a pending draw reads). One lock at a time; a locked buffer cannot be drawn from.
class VertexBuffer : public Resource {
 public:
  virtual HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
  virtual HRESULT Unlock() = 0;
  virtual HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) = 0;
};

class IndexBuffer : public Resource {
 public:
  virtual HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
  virtual HRESULT Unlock() = 0;
  virtual HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) = 0;
};

// Compiled vertex and pixel programs (Direct3D 9 shader token streams). They survive Reset.
class VertexShader : public RefCounted {};
class PixelShader : public RefCounted {};

// ---- The device --------------------------------------------------------------------------
// States start at Direct3D's defaults (GfxTables.h) at creation and again after every Reset,
// which also unbinds every texture, stream, index buffer, program and render target 1..3, and
// puts the back buffer and automatic depth surface back as targets. While the device is lost,
// state calls work as usual, Clear and the draw calls succeed without drawing, Present reports
// D3DERR_DEVICELOST, and TestCooperativeLevel tells when Reset may be called.
class Device : public RefCounted {
 public:
  // -- Life cycle and presentation
  // D3D_OK, D3DERR_DEVICELOST (not yet resettable) or D3DERR_DEVICENOTRESET (call Reset).
  virtual HRESULT TestCooperativeLevel() = 0;
  // Re-creates the swap chain with new parameters (written back like CreateDevice). Fails with
  // D3DERR_INVALIDCALL while any default-pool resource (render targets, depth surfaces and the
  // back buffer included) still has an outside reference, D3DERR_DEVICELOST while the device is
  // not yet resettable; a failed Reset leaves the device needing a reset.
  virtual HRESULT Reset(D3DPRESENT_PARAMETERS* params) = 0;
  // Shows the back buffer (source and destination rectangles null = whole; window null = the
  // device window). Not inside BeginScene/EndScene.
  virtual HRESULT Present(const RECT* sourceRect, const RECT* destRect, WindowHandle destWindow) = 0;
  virtual HRESULT GetBackBuffer(UINT swapChain, UINT index, DWORD type, Surface** surface) = 0;
  // Copies the front buffer (display-mode size) into an A8R8G8B8 system-memory surface at least
  // that large.
  virtual HRESULT GetFrontBufferData(UINT swapChain, Surface* destination) = 0;
  virtual HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) = 0;
  virtual HRESULT GetDeviceCaps(D3DCAPS9* caps) = 0;
  virtual HRESULT GetCreationParameters(D3DDEVTYPE* deviceType, DWORD* behaviorFlags) = 0;
  virtual UINT GetAvailableTextureMem() = 0;
  virtual HRESULT EvictManagedResources() = 0;
  virtual HRESULT SetDialogBoxMode(BOOL enable) = 0;  // needs a lockable back buffer
  virtual void SetGammaRamp(UINT swapChain, DWORD flags, const D3DGAMMARAMP* ramp) = 0;
  virtual void GetGammaRamp(UINT swapChain, D3DGAMMARAMP* ramp) = 0;
  virtual HRESULT SetSoftwareVertexProcessing(BOOL software) = 0;  // mixed devices only
  virtual BOOL GetSoftwareVertexProcessing() = 0;

  // -- Resources (each out-pointer gets an object with one outside reference)
  // levels 0 = the full chain. RENDERTARGET and DEPTHSTENCIL textures live in the default pool.
  virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                D3DPOOL pool, Texture** texture) = 0;
  virtual HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    CubeTexture** texture) = 0;
  virtual HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                     VertexBuffer** buffer) = 0;
  virtual HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IndexBuffer** buffer) = 0;
  virtual HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                     DWORD quality, BOOL lockable, Surface** surface) = 0;
  virtual HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                            D3DMULTISAMPLE_TYPE multiSample, DWORD quality, BOOL discard,
                                            Surface** surface) = 0;
  // Pools SYSTEMMEM, SCRATCH or DEFAULT.
  virtual HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                              Surface** surface) = 0;
  // Copies a system-memory surface (or rectangle) into a default-pool surface of the same format.
  virtual HRESULT UpdateSurface(Surface* source, const RECT* sourceRect, Surface* destination,
                                const POINT* destPoint) = 0;
  // Copies every level of a system-memory texture into a default-pool texture of the same kind,
  // format and size (the destination may have fewer levels).
  virtual HRESULT UpdateTexture(BaseTexture* source, BaseTexture* destination) = 0;
  // Read-back: copies a render target into a system-memory surface of the same size and format.
  virtual HRESULT GetRenderTargetData(Surface* renderTarget, Surface* destination) = 0;

  // -- Targets and scene
  virtual HRESULT SetRenderTarget(DWORD index, Surface* surface) = 0;  // index 0 needs a surface
  virtual HRESULT GetRenderTarget(DWORD index, Surface** surface) = 0;  // NOTFOUND when none
  virtual HRESULT SetDepthStencilSurface(Surface* surface) = 0;          // null: none
  virtual HRESULT GetDepthStencilSurface(Surface** surface) = 0;         // NOTFOUND when none
  virtual HRESULT BeginScene() = 0;  // not nested
  virtual HRESULT EndScene() = 0;
  // Clears the viewport (or the rectangles within it) of render target 0 and the depth surface.
  virtual HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                        DWORD stencil) = 0;
  virtual HRESULT SetViewport(const D3DVIEWPORT9* viewport) = 0;  // must lie within the target
  virtual HRESULT GetViewport(D3DVIEWPORT9* viewport) = 0;

  // -- Fixed-function state
  virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
  virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) = 0;
  virtual HRESULT SetMaterial(const D3DMATERIAL9* material) = 0;
  virtual HRESULT GetMaterial(D3DMATERIAL9* material) = 0;
  // Any light index may be set; at most MaxActiveLights lights are enabled at once. Enabling a
  // light that was never set gives it Direct3D's default light (white directional along +z).
  virtual HRESULT SetLight(DWORD index, const D3DLIGHT9* light) = 0;
  virtual HRESULT GetLight(DWORD index, D3DLIGHT9* light) = 0;  // INVALIDCALL when never set
  virtual HRESULT LightEnable(DWORD index, BOOL enable) = 0;
  virtual HRESULT GetLightEnable(DWORD index, BOOL* enable) = 0;
  // Plane (a, b, c, d) in world space (clip space with a vertex program); index below 6.
  virtual HRESULT SetClipPlane(DWORD index, const float* plane) = 0;
  virtual HRESULT GetClipPlane(DWORD index, float* plane) = 0;
  virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
  virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;
  // Stages 0..7.
  virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
  virtual HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) = 0;
  // Samplers 0..15.
  virtual HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) = 0;
  virtual HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) = 0;
  // Samplers 0..15; null unbinds. A texture of any pool but SYSTEMMEM/SCRATCH.
  virtual HRESULT SetTexture(DWORD sampler, BaseTexture* texture) = 0;
  virtual HRESULT GetTexture(DWORD sampler, BaseTexture** texture) = 0;  // null when none
  // D3D_OK with the number of passes, or the reason the current stage setup cannot be drawn.
  virtual HRESULT ValidateDevice(DWORD* passes) = 0;

  // -- Geometry
  virtual HRESULT SetFVF(DWORD fvf) = 0;
  virtual HRESULT GetFVF(DWORD* fvf) = 0;
  virtual HRESULT SetStreamSource(UINT stream, VertexBuffer* buffer, UINT offsetBytes, UINT stride) = 0;
  virtual HRESULT GetStreamSource(UINT stream, VertexBuffer** buffer, UINT* offsetBytes, UINT* stride) = 0;
  virtual HRESULT SetIndices(IndexBuffer* buffer) = 0;
  virtual HRESULT GetIndices(IndexBuffer** buffer) = 0;
  // Draws from stream 0 with the current FVF (or vertex program). Inside a scene only; the
  // vertices (and indices) read must lie within the bound buffers.
  virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) = 0;
  virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT numVertices,
                                       UINT startIndex, UINT primitiveCount) = 0;
  // Draws from caller memory; stream 0 and the index buffer are unbound afterwards.
  virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                                  UINT stride) = 0;
  virtual HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                         UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                         const void* vertices, UINT stride) = 0;

  // -- Programs
  // `code` is a compiled token stream of `bytes` bytes (checked; malformed code gives
  // D3DERR_INVALIDCALL). Float constants are registers of four floats; they keep their values
  // when programs change and go back to zero at Reset. A register range past the limit
  // (caps MaxVertexShaderConst for vertex, kMaxPixelShaderConstants for pixel) is refused.
  virtual HRESULT CreateVertexShader(const void* code, size_t bytes, VertexShader** shader) = 0;
  virtual HRESULT SetVertexShader(VertexShader* shader) = 0;  // null: fixed function
  virtual HRESULT GetVertexShader(VertexShader** shader) = 0;
  virtual HRESULT SetVertexShaderConstantF(UINT startRegister, const float* data, UINT vector4fCount) = 0;
  virtual HRESULT GetVertexShaderConstantF(UINT startRegister, float* data, UINT vector4fCount) = 0;
  virtual HRESULT CreatePixelShader(const void* code, size_t bytes, PixelShader** shader) = 0;
  virtual HRESULT SetPixelShader(PixelShader* shader) = 0;    // null: texture stages
  virtual HRESULT GetPixelShader(PixelShader** shader) = 0;
  virtual HRESULT SetPixelShaderConstantF(UINT startRegister, const float* data, UINT vector4fCount) = 0;
  virtual HRESULT GetPixelShaderConstantF(UINT startRegister, float* data, UINT vector4fCount) = 0;
};

// ---- The adapter object (the role of Direct3DCreate9's object) ----------------------------------
class Direct3D : public RefCounted {
 public:
  virtual UINT GetAdapterCount() = 0;
  virtual HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) = 0;
  // The driver's own version text (OpenGL: GL_VERSION); empty when the driver gives only the
  // identifier's numbers or the adapter does not exist.
  virtual std::string GetAdapterVersionText(UINT adapter) = 0;
  // Why GetAdapterIdentifier fails for the adapter (the driver's own message); empty when it
  // does not.
  virtual std::string GetAdapterError(UINT adapter) = 0;
  virtual UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) = 0;
  virtual HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) = 0;
  virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) = 0;  // the desktop
  // D3D_OK when a device of that type can show `backBufferFormat` on `adapterFormat`.
  virtual HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                  D3DFORMAT backBufferFormat, BOOL windowed) = 0;
  // D3D_OK when a resource of that type, usage and format can be created.
  virtual HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                    D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) = 0;
  virtual HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) = 0;
  // Creates the device from the renderer's request: `behaviorFlags` holds exactly one of the
  // three vertex-processing kinds; `params` is completed in place (size, format). `focusWindow`
  // and params->hDeviceWindow are the creator's opaque handles.
  virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, WindowHandle focusWindow, DWORD behaviorFlags,
                               D3DPRESENT_PARAMETERS* params, Device** device) = 0;
};

}  // namespace platform::gfx
