// Recording device: life cycle, loss and reset, presentation, resource creation, copies,
// targets, scene and clear. States, geometry, draws and programs are in RecordingDevice_Draw.cpp.
#include <algorithm>
#include <cstring>

#include "platform/gfx/RecordingPrivate.h"

namespace platform::gfx {

using rec::Find;
using rec::Hex;
using rec::RecSurface;
using rec::RunCall;

namespace rec {

// Creates the back buffer, the optional automatic depth surface and the front image from s.params.
// The script, adapter, tracker and params must be set before the call. Targets are not bound here;
// ResetStates does that from the surfaces left in s, so it has to run afterwards.
void BuildSwapChain(RecordingState& s) {
  const D3DPRESENT_PARAMETERS& p = s.params;
  const D3DSURFACE_DESC colour{p.BackBufferFormat, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                               p.MultiSampleType, p.MultiSampleQuality, p.BackBufferWidth, p.BackBufferHeight};
  // The last argument is the number of bytes charged to the video-memory budget. It is 0 here, so
  // swap-chain surfaces do not reduce what textures and buffers may use.
  auto* back = new RecSurface(s.tracker, colour, (p.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0, 0);
  s.backBuffer.Set(back);
  back->Release();  // the device's reference is all that holds it
  // Dropped before the test, so that a reset which turns the automatic depth buffer off does not
  // keep the surface of the previous parameters.
  s.autoDepth.Set(nullptr);
  if (p.EnableAutoDepthStencil) {
    const D3DSURFACE_DESC depth{p.AutoDepthStencilFormat, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT,
                                p.MultiSampleType, p.MultiSampleQuality, p.BackBufferWidth, p.BackBufferHeight};
    auto* surface = new RecSurface(s.tracker, depth, p.AutoDepthStencilFormat == D3DFMT_D16_LOCKABLE, 0);
    s.autoDepth.Set(surface);
    // Gives up the creation reference, as for the back buffer, leaving the one autoDepth took.
    surface->Release();
  }
  const RecordingAdapter& adapter = s.script->adapters[s.adapter];
  // In a window the front image stands for the whole desktop, in full screen for the back buffer's
  // area. Present and GetFrontBufferData both work with this size, which can differ from the back
  // buffer's.
  s.frontWidth = p.Windowed ? adapter.desktop.Width : p.BackBufferWidth;
  s.frontHeight = p.Windowed ? adapter.desktop.Height : p.BackBufferHeight;
  // One 32-bit ARGB value per pixel, opaque black until the first Present. The cast makes the
  // product a size_t before it can overflow 32 bits.
  s.front.assign(static_cast<size_t>(s.frontWidth) * s.frontHeight, 0xFF000000u);
}

// Puts the pipeline state back to device defaults and rebinds the swap-chain surfaces. The
// constructor and Reset share it, both after BuildSwapChain. The draw list, present count, gamma
// ramp, dialog-box mode and vertex-processing mode are left alone, so they carry over a Reset.
void ResetStates(RecordingState& s) {
  size_t count = 0;
  const StateDefault* defaults = RenderStateDefaults(&count);
  // Ids that the defaults table does not list stay at 0; the table is then written over this,
  // indexed by state id.
  std::fill(std::begin(s.renderStates), std::end(s.renderStates), 0u);
  for (size_t i = 0; i < count; ++i) s.renderStates[defaults[i].id] = defaults[i].value;
  // This one default depends on the presentation parameters, so it has to be written after the
  // table, which holds a fixed value for it.
  s.renderStates[D3DRS_ZENABLE] = DefaultRenderState(D3DRS_ZENABLE, s.params.EnableAutoDepthStencil != 0);
  for (DWORD stage = 0; stage < kMaxTextureStages; ++stage) {
    // The stage is passed along because defaults differ by stage: Direct3D enables the colour
    // operation on stage 0 only.
    for (DWORD type = 0; type < kTextureStageStateLimit; ++type)
      s.stageStates[stage][type] = DefaultTextureStageState(stage, type);
  }
  for (DWORD sampler = 0; sampler < kMaxSamplers; ++sampler) {
    for (DWORD type = 0; type < kSamplerStateLimit; ++type) s.samplerStates[sampler][type] = DefaultSamplerState(type);
  }
  s.transforms.clear();
  s.material = D3DMATERIAL9{};
  s.lights.clear();
  std::memset(s.clipPlanes, 0, sizeof(s.clipPlanes));
  s.fvf = 0;
  // Setting the slots to null gives back the device's references to textures, buffers and shaders,
  // so objects from before a reset are not kept alive by a binding.
  for (auto& texture : s.textures) texture.Set(nullptr);
  for (auto& stream : s.streams) {
    stream.buffer.Set(nullptr);
    stream.offset = stream.stride = 0;
  }
  s.indices.Set(nullptr);
  s.vertexShader.Set(nullptr);
  s.pixelShader.Set(nullptr);
  std::fill(s.vertexConstants.begin(), s.vertexConstants.end(), 0.0f);
  std::fill(s.pixelConstants.begin(), s.pixelConstants.end(), 0.0f);
  for (DWORD i = 1; i < 4; ++i) s.renderTargets[i].Set(nullptr);
  // Slot 0 has to hold a surface from here on: Clear and SetViewport use it without a null test,
  // and SetRenderTarget refuses null for it.
  s.renderTargets[0].Set(s.backBuffer.Get());
  // Null when no automatic depth buffer was asked for; Clear then refuses depth and stencil flags
  // until a depth surface is set.
  s.depth.Set(s.autoDepth.Get());
  // Covers the back buffer exactly, matching the target just bound to slot 0.
  s.viewport = D3DVIEWPORT9{0, 0, s.params.BackBufferWidth, s.params.BackBufferHeight, 0.0f, 1.0f};
  s.inScene = false;
}

}  // namespace rec

namespace {

// A display mode has no alpha channel, so a back-buffer format with alpha is reported as the X
// format of the same layout. Other formats pass through unchanged.
D3DFORMAT DisplayFormat(D3DFORMAT format) {
  if (format == D3DFMT_A8R8G8B8) return D3DFMT_X8R8G8B8;
  if (format == D3DFMT_A1R5G5B5) return D3DFMT_X1R5G5B5;
  return format;
}

// Text of the parameters for the call log. Reset builds it before doing anything else, so the log
// shows the request as the caller passed it.
std::string ParamsText(const D3DPRESENT_PARAMETERS* p) {
  if (!p) return "null";
  return Format("{%ux%u fmt %s win %d depth %d/%s flags %s interval %s}", p->BackBufferWidth, p->BackBufferHeight,
                Hex(p->BackBufferFormat).c_str(), p->Windowed, p->EnableAutoDepthStencil,
                Hex(p->AutoDepthStencilFormat).c_str(), rec::Bits(p->Flags).c_str(), Hex(p->PresentationInterval).c_str());
}

// Copies a rectangle of whole blocks between two images of one format.
void CopyBlocks(const Image& from, UINT fromX, UINT fromY, Image& to, UINT toX, UINT toY, UINT width,
                UINT height) {
  // The format must be one FindFormat knows, as the result is used without a null test.
  // Coordinates must already lie inside both images and on block boundaries; UpdateSurface checks
  // both.
  const FormatInfo* info = FindFormat(from.format);
  const UINT block = info->blockSize;
  // Rounds up to whole blocks, so a partial block at the edge is copied too. A DXT1 width of 10
  // gives (10 + 3) / 4 = 3 blocks of 8 bytes, 24 bytes a row. For plain formats the block is 1 and
  // the width stays as it is.
  const size_t rowBytes = static_cast<size_t>((width + block - 1) / block) * info->blockBytes;
  const UINT rows = (height + block - 1) / block;
  for (UINT row = 0; row < rows; ++row) {
    // Pitch counts bytes per row of blocks, so the y coordinate is divided by the block size
    // before it is multiplied. With 4x4 blocks, y = 8 starts at row 2.
    const uint8_t* src = from.bytes.data() + static_cast<size_t>(fromY / block + row) * from.pitch +
                         static_cast<size_t>(fromX / block) * info->blockBytes;
    uint8_t* dst = to.bytes.data() + static_cast<size_t>(toY / block + row) * to.pitch +
                   static_cast<size_t>(toX / block) * info->blockBytes;
    std::memcpy(dst, src, rowBytes);
  }
}

// A coordinate is accepted on a block boundary or at the image's edge. The edge case matters for
// small mip levels: in a DXT level 2 pixels wide, a right side of 2 is no multiple of 4 but still
// ends the last block. Plain formats have a block of 1 and pass.
bool BlockAligned(D3DFORMAT format, UINT value, UINT edge) {
  const FormatInfo* info = FindFormat(format);
  return value % info->blockSize == 0 || value == edge;
}

// Sums the mip chain of one face, then multiplies by the faces. A 4x4 texture of 4-byte pixels
// with 3 levels takes 64 + 16 + 4 = 84 bytes, and a cube of that size 504.
size_t TextureBytes(UINT width, UINT height, UINT levels, UINT faces, D3DFORMAT format) {
  size_t bytes = 0;
  for (UINT level = 0; level < levels; ++level)
    bytes += FormatSurfaceBytes(format, MipLevelSize(width, level), MipLevelSize(height, level));
  return bytes * faces;
}

// v & (v - 1) clears the lowest set bit, so only a power of two leaves 0: 8 & 7 is 0, 12 & 11 is
// 8. Zero would pass that test and is excluded first.
bool IsPow2(UINT v) { return v != 0 && (v & (v - 1)) == 0; }

}  // namespace

// ---- Life cycle ----------------------------------------------------------------------------------

RecordingDevice::RecordingDevice(std::shared_ptr<RecordingScript> script, const D3DCAPS9& caps, UINT adapter,
                                 D3DDEVTYPE type, DWORD behaviorFlags, const D3DPRESENT_PARAMETERS& params)
    : m_state(std::make_unique<RecordingState>()) {
  // The fields are filled first, as BuildSwapChain reads script, adapter, tracker and params, and
  // ResetStates reads the params and the surfaces built from them.
  RecordingState& s = *m_state;
  s.script = std::move(script);
  s.tracker = std::make_shared<rec::Tracker>();
  // A plain back pointer to this device. The tracker is shared and can outlive the device, so the
  // destructor sets this to null.
  s.tracker->recorder = this;
  s.caps = caps;
  s.adapter = adapter;
  s.type = type;
  s.behavior = behaviorFlags;
  s.params = params;
  s.softwareVertexProcessing = (behaviorFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) ? 1 : 0;
  // Keeps at least one stream slot even when the caps report none. The constants below have the
  // same minimum, with four floats to a register.
  s.streams = std::vector<rec::StreamSlot>(std::max<DWORD>(caps.MaxStreams, 1));
  s.vertexConstants.assign(static_cast<size_t>(std::max<DWORD>(caps.MaxVertexShaderConst, 1)) * 4, 0.0f);
  s.pixelConstants.assign(static_cast<size_t>(kMaxPixelShaderConstants) * 4, 0.0f);
  // An identity ramp: multiplying by 257 spreads 0..255 over the full 16 bits, 0 to 0, 128 to
  // 32896 and 255 to 65535.
  for (int i = 0; i < 256; ++i) s.gamma.red[i] = s.gamma.green[i] = s.gamma.blue[i] = static_cast<WORD>(i * 257);
  rec::BuildSwapChain(s);
  rec::ResetStates(s);
}

// Cuts the two links that could outlast the device. The creator's link is cleared only while it
// still points here, so a link that already names another device is kept.
RecordingDevice::~RecordingDevice() {
  m_state->tracker->recorder = nullptr;
  if (m_state->creatorLink && *m_state->creatorLink == this) *m_state->creatorLink = nullptr;
}

// Stores the state without checking the step from the old one. Present, Clear,
// TestCooperativeLevel and Reset read it, so this is how a test stages a loss and then moves it
// from Lost to NotReset.
void RecordingDevice::SetLost(LostState state) { m_state->lost = state; }
RecordingDevice::LostState RecordingDevice::Lost() const { return m_state->lost; }
const std::vector<DrawRecord>& RecordingDevice::Draws() const { return m_state->draws; }
void RecordingDevice::ClearDraws() { m_state->draws.clear(); }
void RecordingDevice::SetDrawObserver(std::function<void(const DrawRecord&)> observer) {
  m_state->drawObserver = std::move(observer);
}
size_t RecordingDevice::VideoMemoryUsed() const { return m_state->tracker->videoBytes; }
size_t RecordingDevice::LiveObjects() const { return m_state->tracker->live.size(); }
const D3DPRESENT_PARAMETERS& RecordingDevice::PresentParameters() const { return m_state->params; }
UINT RecordingDevice::PresentCount() const { return m_state->presents; }
BOOL RecordingDevice::DialogBoxMode() const { return m_state->dialogBoxMode; }

// The pointer is only a key into the live table and is not dereferenced before it is found there,
// so one to an object no longer listed gives "?" instead of reading freed memory.
std::string RecordingDevice::NameOf(const RefCounted* object) const {
  if (!object) return "null";
  auto it = m_state->tracker->live.find(object);
  return it == m_state->tracker->live.end() ? "?" : it->second->Name();
}

// Reports the lost state and leaves it as it is; only SetLost and Reset change it in this code.
HRESULT RecordingDevice::TestCooperativeLevel() {
  return RunCall(*this, "TestCooperativeLevel", "", [&] {
    switch (m_state->lost) {
      case LostState::Lost: return D3DERR_DEVICELOST;
      case LostState::NotReset: return D3DERR_DEVICENOTRESET;
      default: return D3D_OK;
    }
  });
}

// Rebuilds the swap chain with new parameters and returns the state to defaults. It calls Scripted
// and Record itself instead of RunCall, because a scripted failure must also change the lost
// state. On every refusal the old surfaces, bindings and parameters stay in place.
HRESULT RecordingDevice::Reset(D3DPRESENT_PARAMETERS* params) {
  RecordingState& s = *m_state;
  const std::string args = ParamsText(params);
  if (HRESULT hr = Scripted("Reset")) {
    // A scripted DEVICELOST leaves the device lost; any other scripted failure leaves it waiting
    // for another Reset.
    s.lost = hr == D3DERR_DEVICELOST ? LostState::Lost : LostState::NotReset;
    return Record("Reset", args, hr);
  }
  // A device still in Lost cannot be reset, and its state stays as it was. From None or NotReset
  // the call goes on.
  if (s.lost == LostState::Lost) return Record("Reset", args, D3DERR_DEVICELOST);
  // Works on a copy, so that whatever the check changes reaches the caller's structure only when
  // the reset succeeds.
  D3DPRESENT_PARAMETERS p = params ? *params : D3DPRESENT_PARAMETERS{};
  HRESULT hr = rec::CheckPresentParameters(*s.script, s.adapter, s.caps, s.behavior, params ? &p : nullptr);
  if (Succeeded(hr)) {
    // Every default-pool object must be given back first, the back buffer included.
    for (const auto& [object, recording] : s.tracker->live) {
      // Only default-pool objects block a reset; those of the other pools may stay referenced.
      if (recording->Pool() == D3DPOOL_DEFAULT && object->OutsideRefs() > 0) hr = D3DERR_INVALIDCALL;
    }
  }
  if (Failed(hr)) {
    // A refused reset costs the device its working state even if it was fine before: Present then
    // fails until a later Reset succeeds.
    s.lost = LostState::NotReset;
    return Record("Reset", args, hr);
  }
  *params = p;
  s.params = p;
  // Lets go of the old target and depth surface before new ones are made; otherwise these bindings
  // would hold them until ResetStates rebinds the slots.
  s.renderTargets[0].Set(nullptr);
  s.depth.Set(nullptr);
  rec::BuildSwapChain(s);
  rec::ResetStates(s);
  // Set last, once the new surfaces and default states are in place.
  s.lost = LostState::None;
  return Record("Reset", args, D3D_OK);
}

// Copies the back buffer to the front image, converting each pixel to 32-bit ARGB. The rectangles
// and the window go into the log only; the copy runs from one top-left corner to the other without
// scaling. The back buffer keeps its contents.
HRESULT RecordingDevice::Present(const RECT* sourceRect, const RECT* destRect, WindowHandle destWindow) {
  RecordingState& s = *m_state;
  const std::string args = rec::RectText(sourceRect) + ", " + rec::RectText(destRect) + ", " +
                           (destWindow ? "window" : "null");
  return RunCall(*this, "Present", args, [&] {
    // Lost and NotReset both give DEVICELOST here; TestCooperativeLevel tells them apart. This
    // test comes before the scene test, so a loss in the middle of a scene is reported as a loss.
    if (s.lost != LostState::None) return D3DERR_DEVICELOST;
    if (s.inScene) return D3DERR_INVALIDCALL;
    auto* back = static_cast<RecSurface*>(s.backBuffer.Get());
    const Image& image = back->Pixels();
    const FormatInfo* info = FindFormat(image.format);
    // The two sizes can differ in a window, so only the common area is copied. An 800x600 back
    // buffer on a 1024x768 desktop changes 800x600 pixels, and the rest of the front image keeps
    // its values.
    const UINT width = std::min(image.width, s.frontWidth);
    const UINT height = std::min(image.height, s.frontHeight);
    for (UINT y = 0; y < height; ++y) {
      for (UINT x = 0; x < width; ++x) {
        const uint8_t* pixel = image.bytes.data() + static_cast<size_t>(y) * image.pitch + x * info->blockBytes;
        s.front[static_cast<size_t>(y) * s.frontWidth + x] = UnpackColor(image.format, pixel);
      }
    }
    ++s.presents;
    return D3D_OK;
  });
}

HRESULT RecordingDevice::GetBackBuffer(UINT swapChain, UINT index, DWORD type, Surface** surface) {
  RecordingState& s = *m_state;
  return RunCall(*this, "GetBackBuffer", Hex(swapChain) + ", " + Hex(index) + ", " + Hex(type), [&] {
    // With a BackBufferCount of 2, indices 0 and 1 are accepted and both give the same surface.
    if (!surface || swapChain != 0 || index >= s.params.BackBufferCount || type != D3DBACKBUFFER_TYPE_MONO)
      return D3DERR_INVALIDCALL;
    // Every back buffer of the chain shares the one image the recording keeps.
    *surface = s.backBuffer.Get();
    (*surface)->AddRef();
    return D3D_OK;
  });
}

HRESULT RecordingDevice::GetFrontBufferData(UINT swapChain, Surface* destination) {
  RecordingState& s = *m_state;
  return RunCall(*this, "GetFrontBufferData", Hex(swapChain) + ", " + NameOf(destination), [&] {
    RecSurface* dst = Find<RecSurface>(s, destination);
    if (swapChain != 0 || !dst) return D3DERR_INVALIDCALL;
    const D3DSURFACE_DESC& d = dst->Desc();
    // The front image is stored as 32-bit ARGB, so only A8R8G8B8 can take its rows as they are.
    // The destination may be larger than the front image but not smaller, must be in system or
    // scratch memory and must not be locked.
    if (d.Format != D3DFMT_A8R8G8B8 || (d.Pool != D3DPOOL_SYSTEMMEM && d.Pool != D3DPOOL_SCRATCH) ||
        d.Width < s.frontWidth || d.Height < s.frontHeight || dst->Pixels().locked)
      return D3DERR_INVALIDCALL;
    Image& image = dst->Pixels();
    // Row by row, because the destination's pitch can be wider than a front row. Pixels outside
    // the front image's area are not written.
    for (UINT y = 0; y < s.frontHeight; ++y)
      std::memcpy(image.bytes.data() + static_cast<size_t>(y) * image.pitch,
                  s.front.data() + static_cast<size_t>(y) * s.frontWidth, static_cast<size_t>(s.frontWidth) * 4);
    return D3D_OK;
  });
}

HRESULT RecordingDevice::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) {
  RecordingState& s = *m_state;
  return RunCall(*this, "GetDisplayMode", Hex(swapChain), [&] {
    if (!mode || swapChain != 0) return D3DERR_INVALIDCALL;
    // A window leaves the adapter's desktop mode in force; in full screen the mode follows from
    // the presentation parameters.
    if (s.params.Windowed) {
      *mode = s.script->adapters[s.adapter].desktop;
    } else {
      *mode = D3DDISPLAYMODE{s.params.BackBufferWidth, s.params.BackBufferHeight, s.params.FullScreen_RefreshRateInHz,
                             DisplayFormat(s.params.BackBufferFormat)};
    }
    return D3D_OK;
  });
}

HRESULT RecordingDevice::GetDeviceCaps(D3DCAPS9* caps) {
  return RunCall(*this, "GetDeviceCaps", "", [&] {
    if (!caps) return D3DERR_INVALIDCALL;
    *caps = m_state->caps;
    return D3D_OK;
  });
}

HRESULT RecordingDevice::GetCreationParameters(D3DDEVTYPE* deviceType, DWORD* behaviorFlags) {
  return RunCall(*this, "GetCreationParameters", "", [&] {
    if (!deviceType || !behaviorFlags) return D3DERR_INVALIDCALL;
    *deviceType = m_state->type;
    *behaviorFlags = m_state->behavior;
    return D3D_OK;
  });
}

UINT RecordingDevice::GetAvailableTextureMem() {
  const size_t budget = m_state->script->videoMemory;
  const size_t used = m_state->tracker->videoBytes;
  // The comparison comes before the subtraction, since the sizes are unsigned and would wrap if
  // more than the budget were in use. The result is then capped to 32 bits: with 5 GB left, the
  // call reports 0xFFFFFFFF.
  const UINT left = static_cast<UINT>(std::min<size_t>(used < budget ? budget - used : 0, 0xFFFFFFFFu));
  // The log has one result column, so the byte count is stored there in place of a status.
  // GetSoftwareVertexProcessing does the same with its flag.
  Record("GetAvailableTextureMem", "", static_cast<HRESULT>(left));
  return left;
}

HRESULT RecordingDevice::EvictManagedResources() {
  // Nothing is moved or freed, so managed resources go on counting against the budget after this
  // call.
  return RunCall(*this, "EvictManagedResources", "", [] { return D3D_OK; });
}

HRESULT RecordingDevice::SetDialogBoxMode(BOOL enable) {
  RecordingState& s = *m_state;
  return RunCall(*this, "SetDialogBoxMode", Hex(static_cast<DWORD>(enable)), [&] {
    // Turning the mode on needs a lockable back buffer without multisampling; turning it off skips
    // these conditions.
    if (enable && (!(s.params.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) || s.params.MultiSampleType != 0))
      return D3DERR_INVALIDCALL;
    s.dialogBoxMode = enable ? 1 : 0;
    return D3D_OK;
  });
}

// The call returns nothing, so a null ramp, another swap chain or a scripted failure just leaves
// the old ramp in place, and the log shows D3D_OK in each case. Of the ramp itself only the first
// and last red entries are logged.
void RecordingDevice::SetGammaRamp(UINT swapChain, DWORD flags, const D3DGAMMARAMP* ramp) {
  std::string args = Hex(swapChain) + ", " + Hex(flags);
  if (ramp) args += Format(", [%u..%u]", ramp->red[0], ramp->red[255]);
  // Scripted stands first in the condition so that it is asked on every call, even when the ramp
  // is null.
  if (!Scripted("SetGammaRamp") && ramp && swapChain == 0) m_state->gamma = *ramp;
  Record("SetGammaRamp", args, D3D_OK);
}

void RecordingDevice::GetGammaRamp(UINT swapChain, D3DGAMMARAMP* ramp) {
  if (ramp && swapChain == 0) *ramp = m_state->gamma;
  Record("GetGammaRamp", Hex(swapChain), D3D_OK);
}

HRESULT RecordingDevice::SetSoftwareVertexProcessing(BOOL software) {
  RecordingState& s = *m_state;
  return RunCall(*this, "SetSoftwareVertexProcessing", Hex(static_cast<DWORD>(software)), [&] {
    const bool mixed = (s.behavior & D3DCREATE_MIXED_VERTEXPROCESSING) != 0;
    const bool softwareOnly = (s.behavior & D3DCREATE_SOFTWARE_VERTEXPROCESSING) != 0;
    // Only a device created for mixed processing can switch. Any other accepts just the value it
    // already has: a hardware device takes FALSE and refuses TRUE, a software device the reverse.
    if (!mixed && (software != 0) != softwareOnly) return D3DERR_INVALIDCALL;
    s.softwareVertexProcessing = software ? 1 : 0;
    return D3D_OK;
  });
}

BOOL RecordingDevice::GetSoftwareVertexProcessing() {
  Record("GetSoftwareVertexProcessing", "", static_cast<HRESULT>(m_state->softwareVertexProcessing));
  return m_state->softwareVertexProcessing;
}

// ---- Resource creation ----------------------------------------------------------------------------

namespace {

// Texture request rules of Direct3D 9 against the caps; fills a level count of 0 in.
HRESULT CheckTextureRequest(const RecordingState& s, UINT width, UINT height, UINT* levels, DWORD usage,
                            D3DFORMAT format, D3DPOOL pool, bool cube) {
  // Tests run from the format outwards to size, pool, usage and caps. FindFormat's result is
  // tested first, as later lines read through it. The level count can be changed even when a later
  // test refuses the request, so callers may use it only on success.
  const D3DCAPS9& caps = s.caps;
  const FormatInfo* info = FindFormat(format);
  if (width == 0 || height == 0 || !info || format == D3DFMT_INDEX16 || format == D3DFMT_INDEX32)
    return D3DERR_INVALIDCALL;
  if (width > caps.MaxTextureWidth || height > caps.MaxTextureHeight) return D3DERR_INVALIDCALL;
  if (rec::FormatRefused(*s.script, usage, format)) return D3DERR_INVALIDCALL;
  if (pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  const bool target = (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0;
  if (target && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  // Works both ways: a depth format needs the depth-stencil usage, and that usage needs a depth
  // format.
  if (IsDepthFormat(format) != ((usage & D3DUSAGE_DEPTHSTENCIL) != 0)) return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_RENDERTARGET) && info->blockSize != 1) return D3DERR_INVALIDCALL;
  // Only the top level must be a multiple of 4; smaller mip levels may end in a partial block,
  // which the size functions count as a whole one.
  if (info->blockSize == 4 && (width % 4 != 0 || height % 4 != 0)) return D3DERR_INVALIDCALL;
  if (cube && !(caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP)) return D3DERR_INVALIDCALL;
  // Cube maps have their own power-of-two capability, so the flags for plain textures do not count
  // for them.
  const bool pow2Rule = cube ? (caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP_POW2) != 0
                             : (caps.TextureCaps & D3DPTEXTURECAPS_POW2) &&
                                   !(caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL);
  if (pow2Rule && (!IsPow2(width) || !IsPow2(height))) return D3DERR_INVALIDCALL;
  if ((caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) && width != height) return D3DERR_INVALIDCALL;
  // The full chain goes down to 1x1: 256x64 has 9 levels, from 256x64 to 1x1, so a request for 10
  // is refused. A count of 0 is replaced first, so that the mipmap capability test below sees the
  // real number.
  const UINT full = FullMipLevels(width, height);
  if (*levels == 0) *levels = full;
  if (*levels > full) return D3DERR_INVALIDCALL;
  const DWORD mipCap = cube ? D3DPTEXTURECAPS_MIPCUBEMAP : D3DPTEXTURECAPS_MIPMAP;
  if (*levels > 1 && !(caps.TextureCaps & mipCap)) return D3DERR_INVALIDCALL;
  return D3D_OK;
}

// Bytes the pool charges against the video-memory budget, or failure when they do not fit.
HRESULT Charge(const RecordingState& s, D3DPOOL pool, size_t bytes, size_t* charged) {
  *charged = (pool == D3DPOOL_DEFAULT || pool == D3DPOOL_MANAGED) ? bytes : 0;
  if (*charged && s.tracker->videoBytes + *charged > s.script->videoMemory) return D3DERR_OUTOFVIDEOMEMORY;
  return D3D_OK;
}

}  // namespace

namespace {

// The shared tail of every Create call: scripted failure, the request check, the memory charge,
// then `make(charged bytes)` builds the object and returns it as a recording object.
template <class Make>
HRESULT CreateObject(CallRecorder& recorder, const RecordingState& s, const char* call, const std::string& args,
                     HRESULT check, D3DPOOL pool, size_t bytes, Make&& make) {
  // A scripted failure wins over a bad argument. Callers have already worked out `check` and
  // `bytes`, so these must be valid to compute for any request.
  if (HRESULT hr = recorder.Scripted(call)) return recorder.Record(call, args, hr);
  size_t charged = 0;
  HRESULT hr = check;
  if (Succeeded(hr)) hr = Charge(s, pool, bytes, &charged);
  // On failure `make` does not run, so the caller's out-pointer is not written. `make` writes
  // through that pointer without a test, so `check` has to be a failure when it is null.
  if (Failed(hr)) return recorder.Record(call, args, hr);
  const rec::RecObject* created = make(charged);
  // The new object's name is added to the logged call, so that later log lines naming it can be
  // traced back here.
  return recorder.Record(call, args + " -> " + created->Name(), D3D_OK);
}

}  // namespace

HRESULT RecordingDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                       D3DPOOL pool, Texture** texture) {
  RecordingState& s = *m_state;
  // Built before the check, so the log keeps a requested level count of 0 and not the number the
  // check puts in its place.
  const std::string args =
      Format("%u, %u, %u, %s, %s, %u", width, height, levels, rec::Bits(usage).c_str(), Hex(format).c_str(), pool);
  // The check fills `levels` in through the pointer; the byte count and the constructor below rely
  // on that real number.
  const HRESULT check =
      texture ? CheckTextureRequest(s, width, height, &levels, usage, format, pool, false) : D3DERR_INVALIDCALL;
  // The size is worked out only for an accepted request, because an unknown format or a level
  // count above the full chain has no meaningful size.
  const size_t bytes = Succeeded(check) ? TextureBytes(width, height, levels, 1, format) : 0;
  return CreateObject(*this, s, "CreateTexture", args, check, pool, bytes, [&](size_t charged) {
    auto* created = new rec::RecTexture(s.tracker, width, height, levels, usage, format, pool, charged);
    *texture = created;
    return created;
  });
}

HRESULT RecordingDevice::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                           CubeTexture** texture) {
  RecordingState& s = *m_state;
  const std::string args = Format("%u, %u, %s, %s, %u", edge, levels, rec::Bits(usage).c_str(), Hex(format).c_str(), pool);
  // The edge serves as both width and height, so the size rules for plain textures apply and the
  // square rule is met. The charge covers six faces.
  const HRESULT check =
      texture ? CheckTextureRequest(s, edge, edge, &levels, usage, format, pool, true) : D3DERR_INVALIDCALL;
  const size_t bytes = Succeeded(check) ? TextureBytes(edge, edge, levels, 6, format) : 0;
  return CreateObject(*this, s, "CreateCubeTexture", args, check, pool, bytes, [&](size_t charged) {
    auto* created = new rec::RecCubeTexture(s.tracker, edge, levels, usage, format, pool, charged);
    *texture = created;
    return created;
  });
}

HRESULT RecordingDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                            VertexBuffer** buffer) {
  RecordingState& s = *m_state;
  const std::string args = Format("%u, %s, %s, %u", length, rec::Bits(usage).c_str(), Hex(fvf).c_str(), pool);
  const UINT stride = FvfStride(fvf);
  // An FVF of 0 means the buffer has no fixed layout, and then any nonzero length will do.
  // Otherwise the code must be one FvfStride knows and the buffer must hold at least one vertex:
  // position and diffuse take 12 + 4 = 16 bytes, so a length of 12 is refused.
  const bool bad = !buffer || length == 0 || pool > D3DPOOL_SCRATCH || (fvf != 0 && (stride == 0 || length < stride)) ||
                   ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED);
  return CreateObject(*this, s, "CreateVertexBuffer", args, bad ? D3DERR_INVALIDCALL : D3D_OK, pool, length,
                      [&](size_t charged) {
                        auto* created = new rec::RecVertexBuffer(s.tracker, length, usage, fvf, pool, charged);
                        *buffer = created;
                        return created;
                      });
}

HRESULT RecordingDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                           IndexBuffer** buffer) {
  RecordingState& s = *m_state;
  const std::string args = Format("%u, %s, %s, %u", length, rec::Bits(usage).c_str(), Hex(format).c_str(), pool);
  // 0 marks a format that is no index format and is refused below; otherwise the buffer must hold
  // at least one index.
  const UINT indexBytes = format == D3DFMT_INDEX16 ? 2 : format == D3DFMT_INDEX32 ? 4 : 0;
  // 32-bit indices are refused when the caps allow no vertex index above 0xFFFF, as 16 bits then
  // reach every vertex.
  const bool bad = !buffer || indexBytes == 0 || length < indexBytes || pool > D3DPOOL_SCRATCH ||
                   (format == D3DFMT_INDEX32 && s.caps.MaxVertexIndex <= 0xFFFF) ||
                   ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED);
  return CreateObject(*this, s, "CreateIndexBuffer", args, bad ? D3DERR_INVALIDCALL : D3D_OK, pool, length,
                      [&](size_t charged) {
                        auto* created = new rec::RecIndexBuffer(s.tracker, length, usage, format, pool, charged);
                        *buffer = created;
                        return created;
                      });
}

namespace {

// One surface with its own memory; a null out-pointer or a refused request gives INVALIDCALL.
HRESULT MakeSurface(CallRecorder& recorder, RecordingState& s, const char* call, const std::string& args,
                    const D3DSURFACE_DESC& desc, bool lockable, bool formatOk, Surface** surface) {
  // The callers put their own format, pool and multisample rules into `formatOk`; the null pointer
  // and empty sizes are tested here for all three. The byte count stays 0 for a refused request.
  const bool ok = surface && formatOk && desc.Width > 0 && desc.Height > 0;
  const size_t bytes = ok ? FormatSurfaceBytes(desc.Format, desc.Width, desc.Height) : 0;
  return CreateObject(recorder, s, call, args, ok ? D3D_OK : D3DERR_INVALIDCALL, desc.Pool, bytes,
                      [&](size_t charged) {
                        auto* created = new RecSurface(s.tracker, desc, lockable, charged);
                        *surface = created;
                        return created;
                      });
}

}  // namespace

HRESULT RecordingDevice::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format,
                                            D3DMULTISAMPLE_TYPE multiSample, DWORD quality, BOOL lockable,
                                            Surface** surface) {
  RecordingState& s = *m_state;
  const FormatInfo* info = FindFormat(format);
  // `info` is tested first, since FindFormat returns null for an unknown format. Compressed, depth
  // and index formats cannot be render targets, and a multisampled target cannot be lockable.
  const bool ok = info && info->blockSize == 1 && info->depthBits == 0 && format != D3DFMT_INDEX16 &&
                  format != D3DFMT_INDEX32 && multiSample <= 16 && !(lockable && multiSample) &&
                  !rec::FormatRefused(*s.script, D3DUSAGE_RENDERTARGET, format);
  const D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, multiSample, quality,
                             width, height};
  return MakeSurface(*this, s, "CreateRenderTarget",
                     Format("%u, %u, %s, %u, %u, %d", width, height, Hex(format).c_str(), multiSample, quality, lockable),
                     desc, lockable != 0, ok, surface);
}

HRESULT RecordingDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                                   D3DMULTISAMPLE_TYPE multiSample, DWORD quality, BOOL discard,
                                                   Surface** surface) {
  RecordingState& s = *m_state;
  const bool ok = IsDepthFormat(format) && multiSample <= 16 &&
                  !rec::FormatRefused(*s.script, D3DUSAGE_DEPTHSTENCIL, format);
  const D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, multiSample, quality,
                             width, height};
  // `discard` is only logged. Whether the surface can be locked follows from the format alone:
  // D16_LOCKABLE is the one that can.
  return MakeSurface(*this, s, "CreateDepthStencilSurface",
                     Format("%u, %u, %s, %u, %u, %d", width, height, Hex(format).c_str(), multiSample, quality, discard),
                     desc, format == D3DFMT_D16_LOCKABLE, ok, surface);
}

HRESULT RecordingDevice::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                     Surface** surface) {
  RecordingState& s = *m_state;
  const FormatInfo* info = FindFormat(format);
  // Compressed formats are allowed here, unlike for render targets. The managed pool is not, and
  // the surface is lockable in each of the three pools accepted.
  const bool ok = info && info->depthBits == 0 && format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32 &&
                  (pool == D3DPOOL_DEFAULT || pool == D3DPOOL_SYSTEMMEM || pool == D3DPOOL_SCRATCH) &&
                  !rec::FormatRefused(*s.script, 0, format);
  const D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, 0, pool, D3DMULTISAMPLE_NONE, 0, width, height};
  return MakeSurface(*this, s, "CreateOffscreenPlainSurface",
                     Format("%u, %u, %s, %u", width, height, Hex(format).c_str(), pool), desc, true, ok, surface);
}

// ---- Copies ----------------------------------------------------------------------------------------

HRESULT RecordingDevice::UpdateSurface(Surface* source, const RECT* sourceRect, Surface* destination,
                                       const POINT* destPoint) {
  RecordingState& s = *m_state;
  std::string args = NameOf(source) + ", " + rec::RectText(sourceRect) + ", " + NameOf(destination) + ", " +
                     (destPoint ? Format("{%d,%d}", destPoint->x, destPoint->y) : std::string("null"));
  return RunCall(*this, "UpdateSurface", std::move(args), [&] {
    RecSurface* src = Find<RecSurface>(s, source);
    RecSurface* dst = Find<RecSurface>(s, destination);
    // Goes one way, from system memory to the default pool, between unlocked surfaces of one
    // format that are not depth surfaces. Find's results are tested before either description is
    // read.
    if (!src || !dst || src->Desc().Pool != D3DPOOL_SYSTEMMEM || dst->Desc().Pool != D3DPOOL_DEFAULT ||
        src->Desc().Format != dst->Desc().Format || src->IsDepth() || dst->IsDepth() ||
        dst->Desc().MultiSampleType != 0 || src->Pixels().locked || dst->Pixels().locked)
      return D3DERR_INVALIDCALL;
    const Image& from = src->Pixels();
    Image& to = dst->Pixels();
    const RECT whole{0, 0, static_cast<LONG>(from.width), static_cast<LONG>(from.height)};
    // Without a rectangle the whole source is copied, and without a point it lands at 0,0.
    const RECT r = sourceRect ? *sourceRect : whole;
    const LONG toX = destPoint ? destPoint->x : 0, toY = destPoint ? destPoint->y : 0;
    // Right and bottom are exclusive, so an empty or reversed rectangle is refused. Nothing is
    // clipped: a rectangle that leaves the source or does not fit at the destination point fails
    // the whole call, which keeps CopyBlocks inside both buffers.
    if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || r.right > whole.right ||
        r.bottom > whole.bottom || toX < 0 || toY < 0 ||
        static_cast<UINT>(toX + (r.right - r.left)) > to.width || static_cast<UINT>(toY + (r.bottom - r.top)) > to.height)
      return D3DERR_INVALIDCALL;
    // All four sides and the destination point must fall on blocks or on their image's edge,
    // because CopyBlocks divides them by the block size and would otherwise move the rectangle.
    if (!BlockAligned(from.format, r.left, from.width) || !BlockAligned(from.format, r.top, from.height) ||
        !BlockAligned(from.format, r.right, from.width) || !BlockAligned(from.format, r.bottom, from.height) ||
        !BlockAligned(from.format, toX, to.width) || !BlockAligned(from.format, toY, to.height))
      return D3DERR_INVALIDCALL;
    CopyBlocks(from, r.left, r.top, to, toX, toY, r.right - r.left, r.bottom - r.top);
    return D3D_OK;
  });
}

HRESULT RecordingDevice::UpdateTexture(BaseTexture* source, BaseTexture* destination) {
  RecordingState& s = *m_state;
  return RunCall(*this, "UpdateTexture", NameOf(source) + ", " + NameOf(destination), [&] {
    // Both pointers must be found among the device's objects before GetType is called through them
    // below.
    if (!Find<rec::RecObject>(s, source) || !Find<rec::RecObject>(s, destination)) return D3DERR_INVALIDCALL;
    rec::RecTextureData* from = rec::TextureData(source);
    rec::RecTextureData* to = rec::TextureData(destination);
    if (!from || !to || source->GetType() != destination->GetType() ||
        Find<rec::RecObject>(s, source)->Pool() != D3DPOOL_SYSTEMMEM ||
        Find<rec::RecObject>(s, destination)->Pool() != D3DPOOL_DEFAULT || from->Format() != to->Format())
      return D3DERR_INVALIDCALL;
    // The source level whose size matches the destination's top level starts the copy.
    UINT first = 0;
    // A smaller destination takes the tail of the source chain. With a 256x256 source of 9 levels
    // and a 64x64 destination of 7, `first` stops at 2, and 9 - 2 = 7 levels are just enough. If
    // no level matches, `first` reaches the level count and the call is refused.
    while (first < from->Levels() && (from->Level(0, first)->width != to->Level(0, 0)->width ||
                                      from->Level(0, first)->height != to->Level(0, 0)->height))
      ++first;
    if (first >= from->Levels() || from->Levels() - first < to->Levels()) return D3DERR_INVALIDCALL;
    // The locks of all levels are checked before the first copy, so a refused call leaves the
    // destination unchanged.
    for (UINT face = 0; face < to->Faces(); ++face) {
      for (UINT level = 0; level < to->Levels(); ++level) {
        if (from->Level(face, first + level)->locked || to->Level(face, level)->locked) return D3DERR_INVALIDCALL;
      }
    }
    for (UINT face = 0; face < to->Faces(); ++face) {
      // Whole buffers can be assigned because paired levels have the same size and format: both
      // chains halve from the matching level on.
      for (UINT level = 0; level < to->Levels(); ++level) to->Level(face, level)->bytes = from->Level(face, first + level)->bytes;
    }
    return D3D_OK;
  });
}

HRESULT RecordingDevice::GetRenderTargetData(Surface* renderTarget, Surface* destination) {
  RecordingState& s = *m_state;
  return RunCall(*this, "GetRenderTargetData", NameOf(renderTarget) + ", " + NameOf(destination), [&] {
    RecSurface* src = Find<RecSurface>(s, renderTarget);
    RecSurface* dst = Find<RecSurface>(s, destination);
    // The two surfaces must match in size and format, as there is no scaling or conversion; that
    // is why the whole pixel buffer can be assigned below.
    if (!src || !dst || !src->IsRenderTarget() || src->Desc().MultiSampleType != 0 ||
        dst->Desc().Pool != D3DPOOL_SYSTEMMEM || src->Desc().Format != dst->Desc().Format ||
        src->Desc().Width != dst->Desc().Width || src->Desc().Height != dst->Desc().Height || dst->Pixels().locked)
      return D3DERR_INVALIDCALL;
    dst->Pixels().bytes = src->Pixels().bytes;
    return D3D_OK;
  });
}

// ---- Targets, scene, clear -------------------------------------------------------------------------

HRESULT RecordingDevice::SetRenderTarget(DWORD index, Surface* surface) {
  RecordingState& s = *m_state;
  return RunCall(*this, "SetRenderTarget", Hex(index) + ", " + NameOf(surface), [&] {
    RecSurface* target = Find<RecSurface>(s, surface);
    // Null unbinds slots 1 to 3 but is refused for slot 0. A surface that is given must belong to
    // this device and be a render target.
    if (index >= 4 || (index == 0 && !surface) || (surface && (!target || !target->IsRenderTarget())))
      return D3DERR_INVALIDCALL;
    s.renderTargets[index].Set(surface);
    // A new main target resets the viewport to its full size. This keeps the viewport inside the
    // target, which Clear relies on when it writes pixels; a custom viewport has to be set again
    // after this call.
    if (index == 0)
      s.viewport = D3DVIEWPORT9{0, 0, target->Desc().Width, target->Desc().Height, 0.0f, 1.0f};
    return D3D_OK;
  });
}

HRESULT RecordingDevice::GetRenderTarget(DWORD index, Surface** surface) {
  RecordingState& s = *m_state;
  return RunCall(*this, "GetRenderTarget", Hex(index), [&] {
    if (index >= 4 || !surface) return D3DERR_INVALIDCALL;
    Surface* bound = s.renderTargets[index].Get();
    // An empty slot gives NOTFOUND, and the caller's pointer is not written. On success the caller
    // receives a reference of its own to release.
    if (!bound) return D3DERR_NOTFOUND;
    bound->AddRef();
    *surface = bound;
    return D3D_OK;
  });
}

HRESULT RecordingDevice::SetDepthStencilSurface(Surface* surface) {
  RecordingState& s = *m_state;
  return RunCall(*this, "SetDepthStencilSurface", NameOf(surface), [&] {
    RecSurface* depth = Find<RecSurface>(s, surface);
    // Null is valid and leaves the device without a depth buffer; Clear then refuses the depth and
    // stencil flags.
    if (surface && (!depth || !depth->IsDepth())) return D3DERR_INVALIDCALL;
    s.depth.Set(surface);
    return D3D_OK;
  });
}

HRESULT RecordingDevice::GetDepthStencilSurface(Surface** surface) {
  RecordingState& s = *m_state;
  return RunCall(*this, "GetDepthStencilSurface", "", [&] {
    if (!surface) return D3DERR_INVALIDCALL;
    Surface* bound = s.depth.Get();
    if (!bound) return D3DERR_NOTFOUND;
    bound->AddRef();
    *surface = bound;
    return D3D_OK;
  });
}

HRESULT RecordingDevice::BeginScene() {
  return RunCall(*this, "BeginScene", "", [&] {
    // Scenes do not nest. The flag set here also makes Present fail until EndScene, and
    // ResetStates clears it, so a reset ends an open scene.
    if (m_state->inScene) return D3DERR_INVALIDCALL;
    m_state->inScene = true;
    return D3D_OK;
  });
}

HRESULT RecordingDevice::EndScene() {
  return RunCall(*this, "EndScene", "", [&] {
    if (!m_state->inScene) return D3DERR_INVALIDCALL;
    m_state->inScene = false;
    return D3D_OK;
  });
}

namespace {

// Writes one packed value into every pixel of a rectangle of an image.
void FillRect(Image& image, const D3DRECT& r, const uint8_t* value, UINT bytes) {
  for (LONG y = r.y1; y < r.y2; ++y) {
    uint8_t* row = image.bytes.data() + static_cast<size_t>(y) * image.pitch;
    for (LONG x = r.x1; x < r.x2; ++x) std::memcpy(row + static_cast<size_t>(x) * bytes, value, bytes);
  }
}

// The depth surface's pixel after a clear of depth and/or stencil (depth in the high bits).
void ClearDepthRect(Image& image, const D3DRECT& r, DWORD flags, float z, DWORD stencil) {
  const FormatInfo* info = FindFormat(image.format);
  for (LONG y = r.y1; y < r.y2; ++y) {
    for (LONG x = r.x1; x < r.x2; ++x) {
      uint8_t* p = image.bytes.data() + static_cast<size_t>(y) * image.pitch + static_cast<size_t>(x) * info->blockBytes;
      // Pixels of two bytes are treated as depth only, so the stencil flag changes nothing in
      // them.
      if (info->blockBytes == 2) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        // Adding 0.5 rounds to the nearest step: a depth of 0.5 gives 32767.5 + 0.5 = 32768.
        if (flags & D3DCLEAR_ZBUFFER) v = static_cast<uint16_t>(z * 65535.0f + 0.5f);
        std::memcpy(p, &v, 2);
        continue;
      }
      uint32_t v;
      std::memcpy(&v, p, 4);
      if (info->depthBits == 32) {
        // Computed in double because a float cannot hold 4294967295; it would round up to 2^32,
        // which no longer fits the 32-bit value.
        if (flags & D3DCLEAR_ZBUFFER) v = static_cast<uint32_t>(static_cast<double>(z) * 4294967295.0 + 0.5);
      } else {
        if (flags & D3DCLEAR_ZBUFFER) v = (v & 0xFF) | (static_cast<uint32_t>(z * 16777215.0f + 0.5f) << 8);
        // Stencil sits in the low 8 bits. Higher bits of the argument are cut off, so 0x1FF stores
        // 0xFF.
        if ((flags & D3DCLEAR_STENCIL) && info->stencilBits) v = (v & 0xFFFFFF00u) | (stencil & 0xFF);
      }
      std::memcpy(p, &v, 4);
    }
  }
}

}  // namespace

HRESULT RecordingDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                               DWORD stencil) {
  RecordingState& s = *m_state;
  std::string args = Format("%u, %s, %s, 0x%08X, %s, %u", count, rects ? "rects" : "null", rec::Bits(flags).c_str(), color,
                            rec::Flt(z).c_str(), stencil);
  return RunCall(*this, "Clear", std::move(args), [&] {
    auto* target = static_cast<RecSurface*>(s.renderTargets[0].Get());
    auto* depth = static_cast<RecSurface*>(s.depth.Get());
    // Unknown flag bits are refused, as is a count without rectangles. Rectangles with a count of
    // 0 are accepted and ignored.
    if (flags == 0 || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) || (count && !rects))
      return D3DERR_INVALIDCALL;
    // From here on `depth` is not null whenever a depth or stencil flag is set; the next line and
    // the loop depend on that.
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depth) return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_STENCIL) && FindFormat(depth->Desc().Format)->stencilBits == 0) return D3DERR_INVALIDCALL;
    // Written as a negated range so that NaN, for which every comparison is false, is refused as
    // well. Without the depth flag, z is not looked at.
    if ((flags & D3DCLEAR_ZBUFFER) && !(z >= 0.0f && z <= 1.0f)) return D3DERR_INVALIDCALL;
    // On a lost device the call succeeds without touching any pixel. It stands after the argument
    // tests, so bad arguments still fail.
    if (s.lost != LostState::None) return D3D_OK;
    const D3DVIEWPORT9& v = s.viewport;
    const D3DRECT view{static_cast<LONG>(v.X), static_cast<LONG>(v.Y), static_cast<LONG>(v.X + v.Width),
                       static_cast<LONG>(v.Y + v.Height)};
    uint8_t packed[4] = {};
    PackColor(target->Desc().Format, color, packed);
    const UINT pixelBytes = FindFormat(target->Desc().Format)->blockBytes;
    // A count of 0 still makes one pass, which clears the whole viewport.
    for (DWORD i = 0; i < (count ? count : 1); ++i) {
      D3DRECT r = view;
      if (count) {
        // Each rectangle is cut to the viewport. With a 640x480 viewport at 0,0, a rectangle from
        // 600,400 to 700,500 clears 600,400 to 640,480; one that lies wholly outside is skipped.
        r.x1 = std::max(r.x1, rects[i].x1);
        r.y1 = std::max(r.y1, rects[i].y1);
        r.x2 = std::min(r.x2, rects[i].x2);
        r.y2 = std::min(r.y2, rects[i].y2);
        if (r.x1 >= r.x2 || r.y1 >= r.y2) continue;
      }
      // `packed` holds 4 bytes, so targets with wider pixels are left unfilled rather than read
      // past its end.
      if ((flags & D3DCLEAR_TARGET) && pixelBytes <= 4) FillRect(target->Pixels(), r, packed, pixelBytes);
      if (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) {
        D3DRECT d = r;  // the depth surface may be larger than the target, never used smaller
        // If the cut leaves nothing, the right side ends up at or before the left and
        // ClearDepthRect's loops do not run.
        d.x2 = std::min<LONG>(d.x2, depth->Desc().Width);
        d.y2 = std::min<LONG>(d.y2, depth->Desc().Height);
        ClearDepthRect(depth->Pixels(), d, flags, z, stencil);
      }
    }
    return D3D_OK;
  });
}

HRESULT RecordingDevice::SetViewport(const D3DVIEWPORT9* viewport) {
  RecordingState& s = *m_state;
  std::string args = viewport ? Format("{%u,%u,%u,%u,%s,%s}", viewport->X, viewport->Y, viewport->Width,
                                       viewport->Height, rec::Flt(viewport->MinZ).c_str(),
                                       rec::Flt(viewport->MaxZ).c_str())
                              : std::string("null");
  return RunCall(*this, "SetViewport", std::move(args), [&] {
    if (!viewport) return D3DERR_INVALIDCALL;
    const D3DSURFACE_DESC& target = static_cast<RecSurface*>(s.renderTargets[0].Get())->Desc();
    const D3DVIEWPORT9& v = *viewport;
    // The sums are made in 64 bits, since X = 0xFFFFFFFF with a width of 2 would wrap to 1 and
    // pass. Refusing a viewport that leaves the target keeps Clear's writes inside the image. The
    // negated depth ranges refuse NaN too; MinZ may be greater than MaxZ.
    if (v.Width == 0 || v.Height == 0 || static_cast<uint64_t>(v.X) + v.Width > target.Width ||
        static_cast<uint64_t>(v.Y) + v.Height > target.Height || !(v.MinZ >= 0.0f && v.MinZ <= 1.0f) ||
        !(v.MaxZ >= 0.0f && v.MaxZ <= 1.0f))
      return D3DERR_INVALIDCALL;
    s.viewport = v;
    return D3D_OK;
  });
}

HRESULT RecordingDevice::GetViewport(D3DVIEWPORT9* viewport) {
  return RunCall(*this, "GetViewport", "", [&] {
    if (!viewport) return D3DERR_INVALIDCALL;
    *viewport = m_state->viewport;
    return D3D_OK;
  });
}

}  // namespace platform::gfx
