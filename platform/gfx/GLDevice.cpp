// The GL device: life cycle, swap chain, targets, clears and the Direct3D-side state.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "platform/gfx/GLPrivate.h"
#include "platform/gfx/GLTranslate.h"

namespace platform::gfx::gl {

namespace {
// Implements a Direct3D 9 style device on OpenGL. The setters check their arguments, store the
// value in m_state and mark what became stale, through the dirty flags or a version group raised
// by Bump, while clears, presents and reads reach GL at once. Create needs a context that is
// already current and runs CreateSwapChain, ResetStates and ApplySwapInterval, the same three that
// Reset repeats. GL state is shared with StateCache, so code that binds a framebuffer directly
// must make the cache forget it and set m_targetsDirty. Getters that return an object add a
// reference which the caller has to release.
constexpr size_t kReportedVideoMemory = 512u << 20;

// The light that LightEnable stores for an index that was never set: white, shining along +z.
D3DLIGHT9 DefaultLight() {
  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
  light.Direction = {0.0f, 0.0f, 1.0f};
  return light;
}
}  // namespace

// Loads the entry points first, since the constructor already issues GL calls. *device is written
// only on success; any failure is logged and returns D3DERR_NOTAVAILABLE.
HRESULT GLDevice::Create(std::unique_ptr<Context> context, DWORD behaviorFlags, D3DPRESENT_PARAMETERS* params,
                         const D3DCAPS9& caps, Device** device) {
  auto shared = std::make_shared<Shared>();
  if (const char* missing = shared->f.Load(context->ProcLoader())) {
    LogLine("GL device: the GL entry point %s is missing", missing);
    return D3DERR_NOTAVAILABLE;
  }
  shared->cache = std::make_unique<StateCache>(shared->f);
  // The context moves into the device here, so from now on releasing the device also ends the
  // context.
  auto* created = new GLDevice(std::move(context), shared, behaviorFlags, *params, caps);
  std::string error;
  if (!created->CreateSwapChain(&error)) {
    LogLine("GL device: %s", error.c_str());
    // The device is reference counted, so a half-built one is given up with Release instead of
    // delete.
    created->Release();
    return D3DERR_NOTAVAILABLE;
  }
  // Runs after CreateSwapChain and leaves the targets and viewport set there alone.
  created->ResetStates();
  created->ApplySwapInterval();
  auto text = [&](GLenum name) {
    const GLubyte* value = shared->f.GetString(name);
    return value ? reinterpret_cast<const char*>(value) : "?";
  };
  LogLine("GL device: renderer \"%s\", vendor \"%s\", version \"%s\"", text(GL_RENDERER), text(GL_VENDOR),
          text(GL_VERSION));
  *device = created;
  return D3D_OK;
}

// Expects the context to be current. Sets the GL state that stays fixed for the device's life and
// creates the helper objects; surfaces follow in CreateSwapChain, which can fail.
GLDevice::GLDevice(std::unique_ptr<Context> context, std::shared_ptr<Shared> shared, DWORD behaviorFlags,
                   const D3DPRESENT_PARAMETERS& params, const D3DCAPS9& caps)
    : m_context(std::move(context)), m_shared(std::move(shared)), m_behaviorFlags(behaviorFlags),
      m_params(params), m_caps(caps) {
  // Surfaces hold Shared too, so this back pointer is cleared in the destructor for those that
  // outlive the device.
  m_shared->device = this;
  const Functions& f = F();
  // The cache skips calls it believes redundant, so it must start without assumptions about the
  // context.
  Cache().Invalidate();
  // m_fbo carries the targets being drawn, m_readFbo is for copies and reads, so reading a surface
  // does not change the attachments used for drawing.
  f.GenFramebuffers(1, &m_fbo);
  f.GenFramebuffers(1, &m_readFbo);
  // Direct3D's conventions: first row at the top, depth 0..1, clockwise front faces, the first
  // vertex's colour for flat shading.
  f.ClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  f.FrontFace(GL_CW);
  f.ProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  // GL assumes rows padded to 4 bytes by default; with 1, rows are taken as tightly packed, as the
  // buffers in ReadColor and GetFrontBufferData are.
  f.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  f.PixelStorei(GL_PACK_ALIGNMENT, 1);
  f.Enable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
  f.GenSamplers(kMaxSamplers, m_samplers);
  // Sampler object i is bound to unit i here, so a sampler state change needs to touch the object
  // and not the binding.
  for (GLuint unit = 0; unit < kMaxSamplers; ++unit) f.BindSampler(unit, m_samplers[unit]);
  // The identity ramp: 257 stretches 0..255 over the full 16 bits, so 128 gives 32896 and 255
  // gives 65535. It is stored for GetGammaRamp and not sent to the display.
  for (int i = 0; i < 256; ++i) m_gamma.red[i] = m_gamma.green[i] = m_gamma.blue[i] = static_cast<WORD>(i * 257);
}

GLDevice::~GLDevice() {
  // GL deletes names in whichever context is current, so with several devices the wrong one's
  // objects could go. The context itself is a member and ends after this body.
  m_context->MakeCurrent();
  UnbindAll();
  ReleaseSwapChain();
  const Functions& f = F();
  for (auto& entry : m_programs) f.DeleteProgram(entry.second->name);
  f.DeleteSamplers(kMaxSamplers, m_samplers);
  f.DeleteFramebuffers(1, &m_fbo);
  f.DeleteFramebuffers(1, &m_readFbo);
  m_shared->device = nullptr;
}

GLDeviceStats GLDevice::Stats() const {
  GLDeviceStats stats;
  stats.stateCallsIssued = m_shared->cache->Counts().issued;
  stats.stateCallsSkipped = m_shared->cache->Counts().skipped;
  stats.programsBuilt = m_programsBuilt;
  stats.draws = m_draws;
  stats.swapInterval = m_swapInterval;
  return stats;
}

// ---- Swap chain and life cycle ------------------------------------------------------------------

bool GLDevice::SwapChainSupported(const D3DPRESENT_PARAMETERS& params, std::string* error) const {
  const UINT w = params.BackBufferWidth, h = params.BackBufferHeight;
  if (w == 0 || h == 0 || w > m_caps.MaxTextureWidth || h > m_caps.MaxTextureHeight ||
      !IsRenderTargetFormat(params.BackBufferFormat)) {
    *error = "unsupported back buffer";
    return false;
  }
  if (params.EnableAutoDepthStencil && !IsDepthFormat(params.AutoDepthStencilFormat)) {
    *error = "unsupported depth format";
    return false;
  }
  return true;
}

// Builds the back buffer, the optional depth surface and the front copy from m_params, then binds
// them as current targets. A failure can leave some of them created; ReleaseSwapChain handles that
// state, since it tests each pointer.
bool GLDevice::CreateSwapChain(std::string* error) {
  if (!SwapChainSupported(m_params, error)) return false;
  const UINT w = m_params.BackBufferWidth, h = m_params.BackBufferHeight;
  // The device keeps this creation reference of its own, apart from the target slot bound below;
  // Reset allows for exactly that one.
  m_backBuffer = new GLSurface(m_shared, GLSurface::Kind::RenderTarget, m_params.BackBufferFormat, w, h,
                               D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET);
  m_backBuffer->SetLockable((m_params.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0);
  if (!m_backBuffer->CreateGL()) {
    *error = "cannot create the back buffer";
    return false;
  }
  if (m_params.EnableAutoDepthStencil) {
    m_autoDepth = new GLSurface(m_shared, GLSurface::Kind::DepthStencil, m_params.AutoDepthStencilFormat, w, h,
                                D3DPOOL_DEFAULT, D3DUSAGE_DEPTHSTENCIL);
    if (!m_autoDepth->CreateGL()) {
      *error = "cannot create the depth buffer";
      return false;
    }
  }
  const Functions& f = F();
  // Holds a copy of the last presented image, because the content of the back buffer changes with
  // the next frame.
  f.GenTextures(1, &m_frontTexture);
  Cache().BindTexture(StateCache::kUnits - 1, GL_TEXTURE_2D, m_frontTexture);
  f.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, GL_BGRA,
               GL_UNSIGNED_BYTE, nullptr);
  Rebind(m_state.renderTargets[0], m_backBuffer);
  // m_autoDepth is null when no automatic depth buffer was asked for, which empties the slot.
  Rebind(m_state.depthStencil, m_autoDepth);
  // The viewport starts over the whole back buffer with the full depth range, as after a Direct3D
  // reset.
  m_state.viewport = {0, 0, w, h, 0.0f, 1.0f};
  m_targetsDirty = true;
  return true;
}

// Empties the target slots before giving up the device's own references. Target 0 is null
// afterwards, so CreateSwapChain has to succeed before anything calls BindTargets.
void GLDevice::ReleaseSwapChain() {
  for (GLSurface*& target : m_state.renderTargets) Rebind(target, static_cast<GLSurface*>(nullptr));
  Rebind(m_state.depthStencil, static_cast<GLSurface*>(nullptr));
  if (m_backBuffer) m_backBuffer->Release();
  if (m_autoDepth) m_autoDepth->Release();
  m_backBuffer = m_autoDepth = nullptr;
  if (m_frontTexture) {
    // GL may hand out a deleted name again; if the cache still held it as bound, it would skip the
    // bind of the new texture.
    Cache().ForgetTexture(m_frontTexture);
    F().DeleteTextures(1, &m_frontTexture);
    m_frontTexture = 0;
  }
}

// Lets go of the objects the application has bound. Target 0 and the depth surface are left to
// ReleaseSwapChain, hence the loop from 1.
void GLDevice::UnbindAll() {
  for (BaseTexture*& texture : m_state.textures) Rebind(texture, static_cast<BaseTexture*>(nullptr));
  Rebind(m_state.stream, static_cast<VertexBuffer*>(nullptr));
  Rebind(m_state.indices, static_cast<IndexBuffer*>(nullptr));
  Rebind(m_state.vertexShader, static_cast<GLVertexShader*>(nullptr));
  Rebind(m_state.pixelShader, static_cast<GLPixelShader*>(nullptr));
  for (int i = 1; i < 4; ++i) Rebind(m_state.renderTargets[i], static_cast<GLSurface*>(nullptr));
}

// Restores default values but releases no bound objects; Reset calls UnbindAll for those
// beforehand.
void GLDevice::ResetStates() {
  const bool autoDepth = m_params.EnableAutoDepthStencil != 0;
  size_t count = 0;
  const StateDefault* defaults = RenderStateDefaults(&count);
  // Ids missing from the defaults table read as 0 instead of keeping an old value.
  std::memset(m_state.renderStates, 0, sizeof(m_state.renderStates));
  for (size_t i = 0; i < count; ++i) {
    if (defaults[i].id < kRenderStateLimit) m_state.renderStates[defaults[i].id] = defaults[i].value;
  }
  // This default depends on the swap chain: depth testing starts enabled only with an automatic
  // depth buffer.
  m_state.renderStates[D3DRS_ZENABLE] = DefaultRenderState(D3DRS_ZENABLE, autoDepth);
  for (DWORD stage = 0; stage < kMaxTextureStages; ++stage) {
    for (DWORD type = 0; type < kTextureStageStateLimit; ++type) {
      // Ids that are no valid state are held at 0, so the whole array has a known content.
      m_state.stageStates[stage][type] = IsTextureStageState(type) ? DefaultTextureStageState(stage, type) : 0;
    }
  }
  for (auto& sampler : m_state.samplerStates) {
    for (DWORD type = 0; type < kSamplerStateLimit; ++type) {
      sampler[type] = IsSamplerState(type) ? DefaultSamplerState(type) : 0;
    }
  }
  // No entry means identity, as GetTransform answers for a missing one.
  m_state.transforms.clear();
  m_state.material = {};
  m_state.lights.clear();
  m_state.enabledLights.clear();
  std::memset(m_state.clipPlanes, 0, sizeof(m_state.clipPlanes));
  std::memset(m_state.vsConst, 0, sizeof(m_state.vsConst));
  std::memset(m_state.psConst, 0, sizeof(m_state.psConst));
  m_state.fvf = 0;
  m_state.streamOffset = m_state.streamStride = 0;
  for (bool& dirty : m_samplerDirty) dirty = true;
  // Raising the versions, rather than setting them to 0, keeps them different from a number
  // remembered before the reset.
  for (uint64_t& version : m_versions) ++version;
  m_statesDirty = m_keysDirty = m_targetsDirty = true;
}

// Reports the flag that a failed Reset leaves behind; the application is expected to call Reset
// again until this returns D3D_OK.
HRESULT GLDevice::TestCooperativeLevel() { return m_needsReset ? D3DERR_DEVICENOTRESET : D3D_OK; }

// Replaces the swap chain and returns the state to defaults. m_needsReset goes up early and comes
// down on the last line, so every failure after that point leaves the device waiting.
HRESULT GLDevice::Reset(D3DPRESENT_PARAMETERS* params) {
  if (!params) return D3DERR_INVALIDCALL;
  m_context->MakeCurrent();  // another device's context may have been made current meanwhile
  // Until a reset succeeds the device only waits for one: nothing is drawn or presented.
  m_needsReset = true;
  // Objects in the default pool must be released by the application first. The two swap chain
  // surfaces are allowed the one reference the device holds itself; a second one, for example from
  // GetBackBuffer, makes the reset fail.
  for (const RefCounted* object : m_shared->defaultPool) {
    const ULONG own = (object == m_backBuffer || object == m_autoDepth) ? 1 : 0;
    if (object->OutsideRefs() > own) return D3DERR_INVALIDCALL;
  }
  // Works on a copy, so the caller's parameters are changed only once the reset succeeded.
  D3DPRESENT_PARAMETERS next = *params;
  // Zero or unknown fields take the current value: a request of 0 x 0 on a 1024 x 768 device stays
  // 1024 x 768.
  if (next.BackBufferWidth == 0) next.BackBufferWidth = m_params.BackBufferWidth;
  if (next.BackBufferHeight == 0) next.BackBufferHeight = m_params.BackBufferHeight;
  if (next.BackBufferFormat == D3DFMT_UNKNOWN) next.BackBufferFormat = m_params.BackBufferFormat;
  if (next.BackBufferCount == 0) next.BackBufferCount = 1;
  std::string error;
  // Tested before the teardown, so a refused size or format costs nothing.
  if (!SwapChainSupported(next, &error)) {
    LogLine("GL device: reset failed: %s", error.c_str());
    return D3DERR_INVALIDCALL;
  }
  UnbindAll();
  ReleaseSwapChain();
  // Kept for the way back, since CreateSwapChain reads its sizes from m_params.
  const D3DPRESENT_PARAMETERS previous = m_params;
  m_params = next;
  if (!CreateSwapChain(&error)) {
    LogLine("GL device: reset failed: %s", error.c_str());
    // The device keeps real surfaces while it waits: the previous chain comes back.
    ReleaseSwapChain();
    m_params = previous;
    if (!CreateSwapChain(&error)) LogLine("GL device: the previous back buffer is gone too: %s", error.c_str());
    // Fails even when the previous chain is back: the request was not met, and m_needsReset stays
    // set.
    return D3DERR_INVALIDCALL;
  }
  *params = next;
  ResetStates();
  ApplySwapInterval();
  m_inScene = false;
  m_needsReset = false;
  return D3D_OK;
}

// Translates the Direct3D interval to a number of refreshes. PaceToRetrace uses the same number,
// so 0 also turns its waiting off.
void GLDevice::ApplySwapInterval() {
  switch (m_params.PresentationInterval) {
    case D3DPRESENT_INTERVAL_IMMEDIATE: m_swapInterval = 0; break;
    case D3DPRESENT_INTERVAL_TWO: m_swapInterval = 2; break;
    case D3DPRESENT_INTERVAL_THREE: m_swapInterval = 3; break;
    case D3DPRESENT_INTERVAL_FOUR: m_swapInterval = 4; break;
    default: m_swapInterval = 1; break;  // DEFAULT and ONE wait for the display
  }
  m_context->SetSwapInterval(m_swapInterval);
}

// Copies the back buffer to the front texture, shows it when there is a window, then paces the
// caller. The window handle argument is ignored.
HRESULT GLDevice::Present(const RECT* sourceRect, const RECT* destRect, WindowHandle) {
  if (m_needsReset) return D3DERR_DEVICELOST;
  // A present between BeginScene and EndScene is refused, as in Direct3D.
  if (m_inScene) return D3DERR_INVALIDCALL;
  const Functions& f = F();
  const GLint w = static_cast<GLint>(m_params.BackBufferWidth), h = static_cast<GLint>(m_params.BackBufferHeight);
  f.BindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
  // The back buffer is attached to m_readFbo, which becomes the source of both the copy and the
  // blit below.
  f.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_backBuffer->Texture(), 0);
  f.FramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
  // Keep the shown image for GetFrontBufferData.
  Cache().BindTexture(StateCache::kUnits - 1, GL_TEXTURE_2D, m_frontTexture);
  f.CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, w, h);
  // A headless context has no window, so its present ends with the copy.
  if (m_context->Window()) {
    RECT src = sourceRect ? *sourceRect : RECT{0, 0, w, h};
    int windowW = w, windowH = h;
    // The drawable is measured in pixels and may differ from the back buffer, as on high-density
    // displays; the blit then scales.
    SDL_GL_GetDrawableSize(m_context->Window(), &windowW, &windowH);
    // The blit swaps top and bottom: with windowH 600, a destination of 0 to 600 is passed as 600
    // to 0.
    RECT dst = destRect ? *destRect : RECT{0, 0, windowW, windowH};
    f.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The scissor test also cuts blits, so a rectangle left over from drawing would clip the shown
    // image.
    Cache().Enable(GL_SCISSOR_TEST, false);
    Cache().ColorMask(true, true, true, true);
    // The window's framebuffer has its first row at the bottom: flip.
    f.BlitFramebuffer(src.left, src.top, src.right, src.bottom, dst.left, windowH - dst.top, dst.right,
                      windowH - dst.bottom, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    m_context->Swap();
    // Scissor and colour mask no longer match the render states and must be applied again before
    // drawing.
    m_statesDirty = true;
  }
  f.BindFramebuffer(GL_FRAMEBUFFER, 0);
  // The binds above went around the cache. Without forgetting both names, BindTargets could
  // believe m_fbo still bound and skip the call.
  Cache().ForgetFramebuffer(m_fbo);
  Cache().ForgetFramebuffer(0);
  m_targetsDirty = true;
  PaceToRetrace();
  return D3D_OK;
}

// Without a display (offscreen, or a swap that ignores its interval) nothing waits for the
// retrace and the frame loop would spin: a present that asks to wait keeps a 60 Hz display's
// pace instead. A display that waited already spaced the presents a period apart, so no wait is
// added there.
void GLDevice::PaceToRetrace() {
  if (m_swapInterval <= 0) return;
  const auto period = std::chrono::microseconds(16667) * m_swapInterval;
  // Nine tenths of the period leaves room for jitter. For interval 1 that is 15000 of 16667
  // microseconds, so a swap that really waited is past it and does not sleep.
  const auto earliest = m_lastPresent + period * 9 / 10;
  if (std::chrono::steady_clock::now() < earliest) std::this_thread::sleep_until(earliest);
  // Taken after the sleep, so the next wait is measured from the end of this one.
  m_lastPresent = std::chrono::steady_clock::now();
}

// There is one swap chain with one back buffer, so any index but 0 is refused.
HRESULT GLDevice::GetBackBuffer(UINT swapChain, UINT index, DWORD type, Surface** surface) {
  if (swapChain != 0 || index != 0 || type != D3DBACKBUFFER_TYPE_MONO || !surface || !m_backBuffer)
    return D3DERR_INVALIDCALL;
  m_backBuffer->AddRef();
  *surface = m_backBuffer;
  return D3D_OK;
}

// Reads a whole surface level as tightly packed BGRA bytes. No row flip is needed, because the
// clip control set in the constructor already puts the first row on top. Returns false when the
// surface cannot be a target or GL reports an error.
bool GLDevice::ReadColor(GLSurface* surface, std::vector<uint8_t>* bgra) {
  if (!surface || !surface->CanRender()) return false;
  const Functions& f = F();
  f.BindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
  f.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, surface->AttachTarget(), surface->Texture(),
                         surface->Level());
  f.ReadBuffer(GL_COLOR_ATTACHMENT0);
  // Sized before the read, as ReadPixels writes width * height * 4 bytes without knowing the
  // vector's length.
  bgra->assign(static_cast<size_t>(surface->Width()) * surface->Height() * 4, 0);
  f.ReadPixels(0, 0, static_cast<GLsizei>(surface->Width()), static_cast<GLsizei>(surface->Height()), GL_BGRA,
               GL_UNSIGNED_BYTE, bgra->data());
  f.BindFramebuffer(GL_FRAMEBUFFER, 0);
  Cache().ForgetFramebuffer(m_fbo);
  Cache().ForgetFramebuffer(0);
  m_targetsDirty = true;
  return f.GetError() == GL_NO_ERROR;
}

namespace {
// Writes A8R8G8B8 rows into a plain surface of `format` (same size).
HRESULT StoreColor(const std::vector<uint8_t>& bgra, UINT width, UINT height, GLSurface* destination) {
  Image* image = destination->Memory();
  const FormatInfo* info = FindFormat(destination->Format());
  // A locked image is refused, since the application may be writing to its memory.
  if (!image || !info || image->locked) return D3DERR_INVALIDCALL;
  if (destination->Format() == D3DFMT_A8R8G8B8) {
    // The read's bytes are this format's: rows copied as they are.
    const size_t row = static_cast<size_t>(std::min(width, image->width)) * 4;
    // Each side steps by its own row size: the source is packed at width * 4, while the
    // destination has its own pitch. Both loops stop at the smaller of the two sizes.
    for (UINT y = 0; y < height && y < image->height; ++y)
      std::memcpy(image->bytes.data() + static_cast<size_t>(y) * image->pitch,
                  bgra.data() + static_cast<size_t>(y) * width * 4, row);
    return D3D_OK;
  }
  for (UINT y = 0; y < height && y < image->height; ++y) {
    for (UINT x = 0; x < width && x < image->width; ++x) {
      D3DCOLOR color;
      // The bytes B, G, R, A read as a little-endian 32-bit value give 0xAARRGGBB, the D3DCOLOR
      // layout.
      std::memcpy(&color, bgra.data() + (static_cast<size_t>(y) * width + x) * 4, 4);
      if (!PackColor(destination->Format(), color, image->bytes.data() + y * image->pitch + x * info->blockBytes))
        return D3DERR_INVALIDCALL;
    }
  }
  return D3D_OK;
}
}  // namespace

// Returns the image saved by the last Present, not the current back buffer. The destination may be
// larger; its top left part is filled then.
HRESULT GLDevice::GetFrontBufferData(UINT swapChain, Surface* destination) {
  auto* dest = dynamic_cast<GLSurface*>(destination);
  if (swapChain != 0 || !dest || dest->GetKind() != GLSurface::Kind::Plain || dest->Format() != D3DFMT_A8R8G8B8 ||
      dest->Width() < m_params.BackBufferWidth || dest->Height() < m_params.BackBufferHeight)
    return D3DERR_INVALIDCALL;
  if (m_needsReset) return D3DERR_DEVICELOST;
  const Functions& f = F();
  const UINT w = m_params.BackBufferWidth, h = m_params.BackBufferHeight;
  std::vector<uint8_t> bgra(static_cast<size_t>(w) * h * 4);
  f.BindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
  f.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_frontTexture, 0);
  f.ReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_BGRA, GL_UNSIGNED_BYTE, bgra.data());
  f.BindFramebuffer(GL_FRAMEBUFFER, 0);
  Cache().ForgetFramebuffer(m_fbo);
  Cache().ForgetFramebuffer(0);
  m_targetsDirty = true;
  return StoreColor(bgra, w, h, dest);
}

// Copies a target to system memory. Size and format must match exactly, because StoreColor would
// silently cut a smaller destination instead of scaling.
HRESULT GLDevice::GetRenderTargetData(Surface* renderTarget, Surface* destination) {
  auto* source = dynamic_cast<GLSurface*>(renderTarget);
  auto* dest = dynamic_cast<GLSurface*>(destination);
  if (!source || !dest || !source->CanRender() || dest->GetKind() != GLSurface::Kind::Plain ||
      dest->Pool() != D3DPOOL_SYSTEMMEM || dest->Width() != source->Width() || dest->Height() != source->Height() ||
      dest->Format() != source->Format())
    return D3DERR_INVALIDCALL;
  std::vector<uint8_t> bgra;
  if (!ReadColor(source, &bgra)) return D3DERR_INVALIDCALL;
  return StoreColor(bgra, source->Width(), source->Height(), dest);
}

// Describes the back buffer rather than a real display; the fixed 60 Hz is the rate that
// PaceToRetrace assumes.
HRESULT GLDevice::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) {
  if (swapChain != 0 || !mode) return D3DERR_INVALIDCALL;
  *mode = {m_params.BackBufferWidth, m_params.BackBufferHeight, 60, m_params.BackBufferFormat};
  return D3D_OK;
}

HRESULT GLDevice::GetDeviceCaps(D3DCAPS9* caps) {
  if (!caps) return D3DERR_INVALIDCALL;
  *caps = m_caps;
  return D3D_OK;
}

HRESULT GLDevice::GetCreationParameters(D3DDEVTYPE* deviceType, DWORD* behaviorFlags) {
  if (!deviceType || !behaviorFlags) return D3DERR_INVALIDCALL;
  *deviceType = D3DDEVTYPE_HAL;
  *behaviorFlags = m_behaviorFlags;
  return D3D_OK;
}

UINT GLDevice::GetAvailableTextureMem() {
  // Subtracts the bytes in use from a fixed 512 MiB budget: 100 MiB used gives 412 MiB. The signed
  // type lets an overdrawn budget go negative, and it is then reported as 0 instead of wrapping to
  // a huge value.
  const long long left = static_cast<long long>(kReportedVideoMemory) - m_shared->videoBytes;
  return static_cast<UINT>(std::max(0LL, left));
}

// Accepted without doing anything.
HRESULT GLDevice::EvictManagedResources() { return D3D_OK; }

HRESULT GLDevice::SetDialogBoxMode(BOOL enable) {
  // Direct3D ties dialog box mode to a lockable back buffer, so the call fails without that flag.
  if (!(m_params.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER)) return D3DERR_INVALIDCALL;
  m_dialogBoxMode = enable != 0;
  return D3D_OK;
}

void GLDevice::SetGammaRamp(UINT swapChain, DWORD, const D3DGAMMARAMP* ramp) {
  if (swapChain != 0 || !ramp) return;
  // Stored before the context is asked, so GetGammaRamp returns the requested ramp even when the
  // window system refuses it.
  m_gamma = *ramp;
  m_context->SetGamma(m_gamma.red, m_gamma.green, m_gamma.blue);  // refused by some window systems
}

void GLDevice::GetGammaRamp(UINT swapChain, D3DGAMMARAMP* ramp) {
  if (swapChain == 0 && ramp) *ramp = m_gamma;
}

HRESULT GLDevice::SetSoftwareVertexProcessing(BOOL software) {
  // Switching is possible just for devices created with mixed processing; others keep the mode
  // chosen at creation.
  if (!(m_behaviorFlags & D3DCREATE_MIXED_VERTEXPROCESSING)) return D3DERR_INVALIDCALL;
  m_softwareVP = software != 0;
  return D3D_OK;
}

BOOL GLDevice::GetSoftwareVertexProcessing() {
  return m_softwareVP || (m_behaviorFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) ? 1 : 0;
}

// ---- Targets and scene ---------------------------------------------------------------------------

HRESULT GLDevice::SetRenderTarget(DWORD index, Surface* surface) {
  // The cast gives null for a surface of another implementation, which the next test tells apart
  // from a null passed on purpose.
  auto* target = dynamic_cast<GLSurface*>(surface);
  // Slots 1 to 3 may be emptied with null, but slot 0 may not, because BindTargets uses it without
  // a check.
  if (index >= 4 || (index == 0 && !surface) || (surface && (!target || !target->CanRender())))
    return D3DERR_INVALIDCALL;
  Rebind(m_state.renderTargets[index], target);
  if (index == 0) {
    // As in Direct3D, a new target 0 resets the viewport to its full size, so a caller wanting a
    // smaller one must set it afterwards.
    m_state.viewport = {0, 0, target->Width(), target->Height(), 0.0f, 1.0f};
    Bump(kGroupScreen);
  }
  m_targetsDirty = true;
  return D3D_OK;
}

HRESULT GLDevice::GetRenderTarget(DWORD index, Surface** surface) {
  if (index >= 4 || !surface) return D3DERR_INVALIDCALL;
  if (!m_state.renderTargets[index]) return D3DERR_NOTFOUND;
  m_state.renderTargets[index]->AddRef();
  *surface = m_state.renderTargets[index];
  return D3D_OK;
}

HRESULT GLDevice::SetDepthStencilSurface(Surface* surface) {
  auto* depth = dynamic_cast<GLSurface*>(surface);
  // Null is valid and removes the depth surface; any other surface must be of the depth-stencil
  // kind.
  if (surface && (!depth || depth->GetKind() != GLSurface::Kind::DepthStencil)) return D3DERR_INVALIDCALL;
  Rebind(m_state.depthStencil, depth);
  m_targetsDirty = true;
  m_statesDirty = true;  // depth and stencil tests depend on having a depth surface
  return D3D_OK;
}

HRESULT GLDevice::GetDepthStencilSurface(Surface** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  if (!m_state.depthStencil) return D3DERR_NOTFOUND;
  m_state.depthStencil->AddRef();
  *surface = m_state.depthStencil;
  return D3D_OK;
}

// Binds m_fbo and, only when the targets changed, attaches them again. Needs a non-null target 0.
void GLDevice::BindTargets() {
  StateCache& cache = Cache();
  if (!m_targetsDirty) {
    cache.BindFramebuffer(m_fbo);
    return;
  }
  const Functions& f = F();
  // The attachment calls below act on the bound framebuffer, so the bind has to come first.
  cache.BindFramebuffer(m_fbo);
  // Only target 0 is drawn: the generated and framed programs write one colour.
  GLSurface* target = m_state.renderTargets[0];
  f.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target->AttachTarget(), target->Texture(),
                         target->Level());
  const GLenum buffer = GL_COLOR_ATTACHMENT0;
  f.DrawBuffers(1, &buffer);
  // Renderbuffer 0 detaches depth and stencil, so a surface from earlier does not stay attached.
  f.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                            m_state.depthStencil ? m_state.depthStencil->Renderbuffer() : 0);
  const GLenum status = f.CheckFramebufferStatus(GL_FRAMEBUFFER);
  // An incomplete framebuffer is logged and not reported to the caller.
  if (status != GL_FRAMEBUFFER_COMPLETE) LogLine("GL device: incomplete framebuffer (0x%04X)", status);
  m_targetsDirty = false;
}

HRESULT GLDevice::BeginScene() {
  if (m_inScene) return D3DERR_INVALIDCALL;
  m_inScene = true;
  return D3D_OK;
}

HRESULT GLDevice::EndScene() {
  if (!m_inScene) return D3DERR_INVALIDCALL;
  m_inScene = false;
  // Pushes the queued commands to the driver without waiting for them to finish.
  F().Flush();
  return D3D_OK;
}

// Clears the chosen planes inside the viewport, or inside the parts of the given rectangles that
// lie in it.
HRESULT GLDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  if ((count > 0 && !rects) || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
    return D3DERR_INVALIDCALL;
  // Asking for depth or stencil without a depth surface is an error, not a partial clear.
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !m_state.depthStencil) return D3DERR_INVALIDCALL;
  if (z < 0.0f || z > 1.0f) return D3DERR_INVALIDCALL;
  if (m_needsReset) return D3D_OK;  // as Direct3D: accepted, nothing drawn
  BindTargets();
  const Functions& f = F();
  StateCache& cache = Cache();
  GLbitfield mask = 0;
  if (flags & D3DCLEAR_TARGET) {
    float rgba[4];
    ColorToFloats(color, rgba);
    f.ClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
    // GL clears obey the write masks, so a mask left closed by a render state would suppress this
    // one; the same goes for depth and stencil below.
    cache.ColorMask(true, true, true, true);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & D3DCLEAR_ZBUFFER) {
    f.ClearDepth(z);
    cache.DepthMask(true);
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  if (flags & D3DCLEAR_STENCIL) {
    // The stencil value is cut to its low 8 bits, matching the mask of 0xFF.
    f.ClearStencil(static_cast<GLint>(stencil & 0xFF));
    cache.StencilMask(0xFF);
    mask |= GL_STENCIL_BUFFER_BIT;
  }
  if (!mask) return D3D_OK;
  const D3DVIEWPORT9& vp = m_state.viewport;
  const LONG vx1 = static_cast<LONG>(vp.X), vy1 = static_cast<LONG>(vp.Y);
  const LONG vx2 = vx1 + static_cast<LONG>(vp.Width), vy2 = vy1 + static_cast<LONG>(vp.Height);
  // GL clears ignore the viewport while Direct3D's stay inside it, so the scissor rectangle does
  // the limiting.
  cache.Enable(GL_SCISSOR_TEST, true);
  const DWORD areas = count ? count : 1;
  for (DWORD i = 0; i < areas; ++i) {
    LONG x1 = vx1, y1 = vy1, x2 = vx2, y2 = vy2;
    // With rectangles, each is cut to the viewport: in a 640 wide viewport, x from 600 to 700
    // becomes 600 to 640.
    if (count) {
      x1 = std::max(x1, rects[i].x1), y1 = std::max(y1, rects[i].y1);
      x2 = std::min(x2, rects[i].x2), y2 = std::min(y2, rects[i].y2);
    }
    // A rectangle fully outside gives a zero or negative size, and GL rejects negative scissor
    // sizes.
    if (x2 <= x1 || y2 <= y1) continue;
    cache.Scissor(x1, y1, x2 - x1, y2 - y1);
    f.Clear(mask);
  }
  m_statesDirty = true;  // masks and scissor go back to the render states at the next draw
  return D3D_OK;
}

HRESULT GLDevice::SetViewport(const D3DVIEWPORT9* viewport) {
  GLSurface* target = m_state.renderTargets[0];
  // The viewport must lie inside target 0. The sums use 64 bits because X 0xFFFFFFFF plus Width 2
  // would wrap to 1 in 32 bits and pass.
  if (!viewport || !target || viewport->Width == 0 || viewport->Height == 0 ||
      uint64_t{viewport->X} + viewport->Width > target->Width() ||
      uint64_t{viewport->Y} + viewport->Height > target->Height())
    return D3DERR_INVALIDCALL;
  m_state.viewport = *viewport;
  Bump(kGroupScreen);
  return D3D_OK;
}

HRESULT GLDevice::GetViewport(D3DVIEWPORT9* viewport) {
  if (!viewport) return D3DERR_INVALIDCALL;
  *viewport = m_state.viewport;
  return D3D_OK;
}

// Such vertices already carry window depth, so mapping it through MinZ and MaxZ again would shift
// it.
void GLDevice::ApplyViewport(bool pretransformed) {
  const D3DVIEWPORT9& vp = m_state.viewport;
  Cache().Viewport(static_cast<GLint>(vp.X), static_cast<GLint>(vp.Y), static_cast<GLsizei>(vp.Width),
                   static_cast<GLsizei>(vp.Height));
  // Pre-transformed depth is used as it stands.
  if (pretransformed) {
    Cache().DepthRange(0.0f, 1.0f);
  } else {
    Cache().DepthRange(vp.MinZ, vp.MaxZ);
  }
}

// ---- Fixed-function state ----------------------------------------------------------------------

HRESULT GLDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  const bool texture = state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7;
  if (!matrix || !IsTransformState(state)) return D3DERR_INVALIDCALL;
  m_state.transforms[state] = *matrix;
  if (texture) {
    Bump(kGroupTexMat);
  } else {
    Bump(kGroupTransform);
    // Lights and clip planes are given in world space, so data derived with the view matrix goes
    // stale together with it.
    if (state == D3DTS_VIEW) {
      Bump(kGroupLights);
      Bump(kGroupClip);
    }
  }
  return D3D_OK;
}

// A state that was never set reads as identity instead of failing.
HRESULT GLDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
  if (!matrix) return D3DERR_INVALIDCALL;
  auto found = m_state.transforms.find(state);
  *matrix = found == m_state.transforms.end() ? Identity() : found->second;
  return D3D_OK;
}

HRESULT GLDevice::SetMaterial(const D3DMATERIAL9* material) {
  if (!material) return D3DERR_INVALIDCALL;
  m_state.material = *material;
  Bump(kGroupMaterial);
  return D3D_OK;
}

HRESULT GLDevice::GetMaterial(D3DMATERIAL9* material) {
  if (!material) return D3DERR_INVALIDCALL;
  *material = m_state.material;
  return D3D_OK;
}

HRESULT GLDevice::SetLight(DWORD index, const D3DLIGHT9* light) {
  if (!light || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
  m_state.lights[index] = *light;
  // Changing a disabled light marks nothing, because LightEnable marks both when it is switched
  // on.
  if (m_state.enabledLights.count(index)) {
    Bump(kGroupLights);
    m_keysDirty = true;
  }
  return D3D_OK;
}

HRESULT GLDevice::GetLight(DWORD index, D3DLIGHT9* light) {
  auto found = m_state.lights.find(index);
  if (!light || found == m_state.lights.end()) return D3DERR_INVALIDCALL;
  *light = found->second;
  return D3D_OK;
}

// Enabling an unknown index creates it with the default light, which GetLight then returns.
// Disabling keeps the stored light, so it can be enabled again later.
HRESULT GLDevice::LightEnable(DWORD index, BOOL enable) {
  if (enable) {
    // The limit applies only to lights not yet enabled, so enabling one twice works even with the
    // set full.
    if (!m_state.enabledLights.count(index) && m_state.enabledLights.size() >= kMaxActiveLights)
      return D3DERR_INVALIDCALL;
    if (!m_state.lights.count(index)) m_state.lights[index] = DefaultLight();
    m_state.enabledLights.insert(index);
  } else {
    m_state.enabledLights.erase(index);
  }
  Bump(kGroupLights);
  m_keysDirty = true;
  return D3D_OK;
}

// Fails for an index that was neither set nor enabled before, rather than answering disabled.
HRESULT GLDevice::GetLightEnable(DWORD index, BOOL* enable) {
  if (!enable || !m_state.lights.count(index)) return D3DERR_INVALIDCALL;
  *enable = m_state.enabledLights.count(index) ? 1 : 0;
  return D3D_OK;
}

HRESULT GLDevice::SetClipPlane(DWORD index, const float* plane) {
  if (index >= kMaxClipPlanes || !plane) return D3DERR_INVALIDCALL;
  // A plane is four floats, all read from the caller's pointer.
  std::memcpy(m_state.clipPlanes[index], plane, sizeof(float) * 4);
  Bump(kGroupClip);
  return D3D_OK;
}

HRESULT GLDevice::GetClipPlane(DWORD index, float* plane) {
  if (index >= kMaxClipPlanes || !plane) return D3DERR_INVALIDCALL;
  std::memcpy(plane, m_state.clipPlanes[index], sizeof(float) * 4);
  return D3D_OK;
}

// Stores the value and marks just what depends on it. A state put in the wrong branch would change
// in m_state without the matching refresh, so a new case needs its branch chosen with care.
HRESULT GLDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  if (!IsRenderState(state)) return D3DERR_INVALIDCALL;
  DWORD& slot = m_state.renderStates[state];
  // Applications often set the same value again; leaving here avoids needless refresh work.
  if (slot == value) return D3D_OK;
  slot = value;
  switch (state) {
    case D3DRS_FOGCOLOR: case D3DRS_FOGSTART: case D3DRS_FOGEND: case D3DRS_FOGDENSITY:
      Bump(kGroupFog);
      break;
    case D3DRS_AMBIENT: Bump(kGroupMaterial); break;
    case D3DRS_TEXTUREFACTOR: Bump(kGroupStage); break;
    case D3DRS_ALPHAREF: Bump(kGroupAlpha); break;
    case D3DRS_LIGHTING: case D3DRS_NORMALIZENORMALS: case D3DRS_LOCALVIEWER: case D3DRS_COLORVERTEX:
    case D3DRS_DIFFUSEMATERIALSOURCE: case D3DRS_SPECULARMATERIALSOURCE: case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE: case D3DRS_FOGENABLE: case D3DRS_FOGTABLEMODE: case D3DRS_FOGVERTEXMODE:
    case D3DRS_RANGEFOGENABLE: case D3DRS_SPECULARENABLE: case D3DRS_ALPHATESTENABLE: case D3DRS_ALPHAFUNC:
    case D3DRS_SHADEMODE: case D3DRS_VERTEXBLEND:
      m_keysDirty = true;
      break;
    // Marks both the keys and the GL states, unlike the cases above, which mark one thing.
    case D3DRS_CLIPPLANEENABLE:
      m_keysDirty = true;
      m_statesDirty = true;
      break;
    // Unlisted states, such as blending or culling, are treated as plain GL state.
    default:
      m_statesDirty = true;
  }
  return D3D_OK;
}

HRESULT GLDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  if (!value || !IsRenderState(state)) return D3DERR_INVALIDCALL;
  *value = m_state.renderStates[state];
  return D3D_OK;
}

HRESULT GLDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  if (stage >= kMaxTextureStages || !IsTextureStageState(type)) return D3DERR_INVALIDCALL;
  DWORD& slot = m_state.stageStates[stage][type];
  if (slot == value) return D3D_OK;
  slot = value;
  switch (type) {
    // These are numeric values, so they raise the stage group's version; the other stage states
    // set m_keysDirty instead.
    case D3DTSS_BUMPENVMAT00: case D3DTSS_BUMPENVMAT01: case D3DTSS_BUMPENVMAT10: case D3DTSS_BUMPENVMAT11:
    case D3DTSS_BUMPENVLSCALE: case D3DTSS_BUMPENVLOFFSET: case D3DTSS_CONSTANT:
      Bump(kGroupStage);
      break;
    default:
      m_keysDirty = true;
  }
  return D3D_OK;
}

HRESULT GLDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
  if (!value || stage >= kMaxTextureStages || !IsTextureStageState(type)) return D3DERR_INVALIDCALL;
  *value = m_state.stageStates[stage][type];
  return D3D_OK;
}

HRESULT GLDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  if (sampler >= kMaxSamplers || !IsSamplerState(type)) return D3DERR_INVALIDCALL;
  DWORD& slot = m_state.samplerStates[sampler][type];
  if (slot == value) return D3D_OK;
  slot = value;
  // Marks this one sampler, so the rest need no update.
  m_samplerDirty[sampler] = true;
  return D3D_OK;
}

HRESULT GLDevice::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
  if (!value || sampler >= kMaxSamplers || !IsSamplerState(type)) return D3DERR_INVALIDCALL;
  *value = m_state.samplerStates[sampler][type];
  return D3D_OK;
}

HRESULT GLDevice::SetTexture(DWORD sampler, BaseTexture* texture) {
  if (sampler >= kMaxSamplers) return D3DERR_INVALIDCALL;
  if (texture) {
    TextureStore* store = StoreOf(texture);
    // A texture without a GL object cannot be sampled, so it is refused here instead of at the
    // draw.
    if (!store || !store->HasGL()) return D3DERR_INVALIDCALL;
  }
  BaseTexture*& slot = m_state.textures[sampler];
  if (slot == texture) return D3D_OK;
  // Worked out before Rebind, which replaces slot. Going from or to no texture counts as a change
  // of kind, while swapping two textures of the same type leaves the keys valid.
  const bool kindChanged = !slot || !texture || slot->GetType() != texture->GetType();
  Rebind(slot, texture);
  if (kindChanged) m_keysDirty = true;
  return D3D_OK;
}

HRESULT GLDevice::GetTexture(DWORD sampler, BaseTexture** texture) {
  if (sampler >= kMaxSamplers || !texture) return D3DERR_INVALIDCALL;
  *texture = m_state.textures[sampler];
  if (*texture) (*texture)->AddRef();
  return D3D_OK;
}

// Collects the stage states in a plain form and leaves the judgement to ValidateStageSetup.
// *passes is written only on success.
HRESULT GLDevice::ValidateDevice(DWORD* passes) {
  if (!passes) return D3DERR_INVALIDCALL;
  StageSetup stages[kMaxTextureStages];
  for (DWORD i = 0; i < kMaxTextureStages; ++i) {
    const DWORD* s = m_state.stageStates[i];
    stages[i] = {s[D3DTSS_COLOROP], s[D3DTSS_COLORARG0], s[D3DTSS_COLORARG1], s[D3DTSS_COLORARG2],
                 s[D3DTSS_ALPHAOP], s[D3DTSS_ALPHAARG0], s[D3DTSS_ALPHAARG1], s[D3DTSS_ALPHAARG2],
                 s[D3DTSS_RESULTARG], m_state.textures[i] != nullptr};
  }
  const HRESULT hr = ValidateStageSetup(stages, kMaxTextureStages, m_caps);
  if (hr == D3D_OK) *passes = 1;
  return hr;
}

// ---- Geometry bindings ---------------------------------------------------------------------------

HRESULT GLDevice::SetFVF(DWORD fvf) {
  if (fvf == m_state.fvf) return D3D_OK;
  // Decoded into a local, so an unsupported format leaves the previous one and its layout in
  // force. Format 0 is accepted and marks the layout as not valid.
  FvfLayout layout;
  if (fvf != 0 && !DescribeFvf(fvf, &layout)) return D3DERR_INVALIDCALL;
  m_state.fvf = fvf;
  m_layout = layout;
  m_layoutValid = fvf != 0;
  m_keysDirty = true;
  return D3D_OK;
}

HRESULT GLDevice::GetFVF(DWORD* fvf) {
  if (!fvf) return D3DERR_INVALIDCALL;
  *fvf = m_state.fvf;
  return D3D_OK;
}

HRESULT GLDevice::SetStreamSource(UINT stream, VertexBuffer* buffer, UINT offsetBytes, UINT stride) {
  if (stream != 0) return D3DERR_INVALIDCALL;  // one stream (caps MaxStreams)
  // A buffer of another implementation is refused; null is allowed and unbinds the stream.
  if (buffer && !dynamic_cast<GLVertexBuffer*>(buffer)) return D3DERR_INVALIDCALL;
  Rebind(m_state.stream, buffer);
  m_state.streamOffset = offsetBytes;
  m_state.streamStride = stride;
  return D3D_OK;
}

HRESULT GLDevice::GetStreamSource(UINT stream, VertexBuffer** buffer, UINT* offsetBytes, UINT* stride) {
  if (stream != 0 || !buffer || !offsetBytes || !stride) return D3DERR_INVALIDCALL;
  *buffer = m_state.stream;
  if (*buffer) (*buffer)->AddRef();
  *offsetBytes = m_state.streamOffset;
  *stride = m_state.streamStride;
  return D3D_OK;
}

HRESULT GLDevice::SetIndices(IndexBuffer* buffer) {
  if (buffer && !dynamic_cast<GLIndexBuffer*>(buffer)) return D3DERR_INVALIDCALL;
  Rebind(m_state.indices, buffer);
  return D3D_OK;
}

HRESULT GLDevice::GetIndices(IndexBuffer** buffer) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = m_state.indices;
  if (*buffer) (*buffer)->AddRef();
  return D3D_OK;
}

// ---- Programs -------------------------------------------------------------------------------------

HRESULT GLDevice::CreateVertexShader(const void* code, size_t bytes, VertexShader** shader) {
  std::string text;
  if (!shader || !CheckShaderCode(code, bytes, true)) return D3DERR_INVALIDCALL;
  if (!ExtractGlslProgramText(code, bytes, true, &text)) {
    LogLine("GL device: vertex program code carries no GLSL text");
    return D3DERR_INVALIDCALL;
  }
  *shader = new GLVertexShader(std::move(text), m_nextShaderId++);
  return D3D_OK;
}

HRESULT GLDevice::SetVertexShader(VertexShader* shader) {
  auto* program = dynamic_cast<GLVertexShader*>(shader);
  if (shader && !program) return D3DERR_INVALIDCALL;
  // Compared before Rebind, since afterwards the slot would already equal the new shader.
  if (program != m_state.vertexShader) m_keysDirty = true;
  Rebind(m_state.vertexShader, program);
  return D3D_OK;
}

HRESULT GLDevice::GetVertexShader(VertexShader** shader) {
  if (!shader) return D3DERR_INVALIDCALL;
  *shader = m_state.vertexShader;
  if (*shader) (*shader)->AddRef();
  return D3D_OK;
}

HRESULT GLDevice::SetVertexShaderConstantF(UINT startRegister, const float* data, UINT count) {
  // The start is tested first so that the subtraction cannot wrap. With 256 registers, start 250
  // leaves 6, so a count of 10 is refused although 250 alone is valid.
  if (!data || startRegister > m_caps.MaxVertexShaderConst || count > m_caps.MaxVertexShaderConst - startRegister)
    return D3DERR_INVALIDCALL;
  // A register is four floats, so count is in registers and the caller's array needs count * 4
  // floats.
  std::memcpy(m_state.vsConst[startRegister], data, sizeof(float) * 4 * count);
  Bump(kGroupVsConst);
  return D3D_OK;
}

HRESULT GLDevice::GetVertexShaderConstantF(UINT startRegister, float* data, UINT count) {
  if (!data || startRegister > m_caps.MaxVertexShaderConst || count > m_caps.MaxVertexShaderConst - startRegister)
    return D3DERR_INVALIDCALL;
  std::memcpy(data, m_state.vsConst[startRegister], sizeof(float) * 4 * count);
  return D3D_OK;
}

// Works like CreateVertexShader, with the flag false selecting the pixel kind in both helper
// calls.
HRESULT GLDevice::CreatePixelShader(const void* code, size_t bytes, PixelShader** shader) {
  std::string text;
  if (!shader || !CheckShaderCode(code, bytes, false)) return D3DERR_INVALIDCALL;
  if (!ExtractGlslProgramText(code, bytes, false, &text)) {
    LogLine("GL device: pixel program code carries no GLSL text");
    return D3DERR_INVALIDCALL;
  }
  *shader = new GLPixelShader(std::move(text), m_nextShaderId++);
  return D3D_OK;
}

HRESULT GLDevice::SetPixelShader(PixelShader* shader) {
  auto* program = dynamic_cast<GLPixelShader*>(shader);
  if (shader && !program) return D3DERR_INVALIDCALL;
  // Setting the same shader again leaves the keys valid.
  if (program != m_state.pixelShader) m_keysDirty = true;
  Rebind(m_state.pixelShader, program);
  return D3D_OK;
}

HRESULT GLDevice::GetPixelShader(PixelShader** shader) {
  if (!shader) return D3DERR_INVALIDCALL;
  *shader = m_state.pixelShader;
  if (*shader) (*shader)->AddRef();
  return D3D_OK;
}

HRESULT GLDevice::SetPixelShaderConstantF(UINT startRegister, const float* data, UINT count) {
  // The same wrap-proof range test as for vertex constants, but against a fixed limit instead of
  // one from the caps.
  if (!data || startRegister > kMaxPixelShaderConstants || count > kMaxPixelShaderConstants - startRegister)
    return D3DERR_INVALIDCALL;
  std::memcpy(m_state.psConst[startRegister], data, sizeof(float) * 4 * count);
  Bump(kGroupPsConst);
  return D3D_OK;
}

HRESULT GLDevice::GetPixelShaderConstantF(UINT startRegister, float* data, UINT count) {
  if (!data || startRegister > kMaxPixelShaderConstants || count > kMaxPixelShaderConstants - startRegister)
    return D3DERR_INVALIDCALL;
  // Returns the stored copy, so nothing is read back from GL.
  std::memcpy(data, m_state.psConst[startRegister], sizeof(float) * 4 * count);
  return D3D_OK;
}

}  // namespace platform::gfx::gl
