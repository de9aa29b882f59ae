// The renderer's device: start, enumeration, creation with fallbacks, reset, viewports,
// projection levels, render targets, screen grabs and shut-down.
#include "renderer/Renderer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/Tokens.h"
#include "renderer/ImageCodecs.h"
#include "renderer/ImageFiles.h"
#include "renderer/JpegFile.h"
#include "renderer/Log.h"

using namespace platform;
using namespace platform::gfx;

namespace {
CBRG_Log* RLog() { return &g_RendererLog; }

// The vertex processing of the first mode with that size and format; software when none.
uint32_t FindModeVertexProcessing(const DeviceRecord* device, int32_t width, int32_t height, D3DFORMAT format) {
  if (!device) return D3DCREATE_SOFTWARE_VERTEXPROCESSING;
  for (int32_t i = 0; i < device->modeCount; ++i) {
    const DisplayModeEntry& mode = device->modes[i];
    // Size and format must all match exactly. The value returned is the one EnumerateAdapters
    // stored in the mode.
    if (mode.width == width && mode.height == height && mode.format == format)
      return static_cast<uint32_t>(mode.vertexProcessing);
  }
  return D3DCREATE_SOFTWARE_VERTEXPROCESSING;
}
}  // namespace

CBRG_Renderer::CBRG_Renderer() : m_TextureManager(nullptr) {
  InitRenderBuffer(&m_DynamicBuffer);
  m_View.SetIdentity();
}

// ReleaseResources nulls the device and Direct3D pointers, so an earlier explicit call does not
// make this one release them twice.
CBRG_Renderer::~CBRG_Renderer() { ReleaseResources(); }

void CBRG_Renderer::SetFileSystem(CBRG_FileSystem* fileSystem) {
  m_pFileSystem = fileSystem;
  m_TextureManager.SetFileSystem(fileSystem);
  m_UserShaders.SetFileSystem(fileSystem);
}

// ---- Start ---------------------------------------------------------------------------------

HRESULT CBRG_Renderer::Init(const RendererConfig& config, const char* logFileName) {
  // The log is opened before anything else because the steps below report their progress and
  // failures into it.
  g_RendererLog.SetFileFlag(true);
  g_RendererLog.Open(logFileName ? logFileName : "BRGLog.txt");
  m_Config = config;
  LogMachineReport();
  LogConfiguration();
  m_pD3D = m_Direct3DFactory ? m_Direct3DFactory() : nullptr;
  if (!m_pD3D) {
    LogPrintLevel(RLog(), 2, "Failed to get D3D object!\n");
    return E_FAIL;
  }
  // A failed enumeration is not fatal. With no adapter records both creation paths fall back to
  // software vertex processing.
  if (Failed(EnumerateAdapters())) LogPrintLevel(RLog(), 2, "\nFailed to enumerate device...\n");
  else LogAdapters();
  const HRESULT created = m_Config.windowed == 0 ? CreateDeviceFullscreen() : CreateDeviceWindowed();
  if (Failed(created)) return E_FAIL;
  m_StateCache.Init(m_pDevice);
  LogPrintLevel(RLog(), 0, "\nGetting Device Caps...\n");
  m_pDevice->GetDeviceCaps(&m_Caps);
  LogDeviceCaps();
  // The description must be read before the next steps: the viewport takes its size from it and
  // CheckCompressedFormats its format.
  TakeBackBufferDesc();
  m_Viewport = {0, 0, m_BackBufferDesc.Width, m_BackBufferDesc.Height, m_Config.viewportMinZ, m_Config.viewportMaxZ};
  const HRESULT viewport = m_pDevice->SetViewport(&m_Viewport);
  if (Failed(viewport)) {
    LogPrintLevel(RLog(), 2, "\nFailed to set Viewport! (%s)\n", GetD3DErrorName(viewport));
    return E_FAIL;
  }
  CheckCompressedFormats();
  // The manager needs the renderer before CreateWhiteTexture below can create a texture through
  // it.
  m_TextureManager.Init(this);
  CreateDynamicBuffers();
  if (Failed(CreateWhiteTexture())) return E_FAIL;
  LogPrintLevel(RLog(), 0, "\nInitializing Vertex Shaders...\n");
  LoadVertexShaders();  // a missing program only logs
  LogPrintLevel(RLog(), 0, "Initializing Pixel Shaders...\n");
  LoadBlurShader();
  if (m_Config.gdiCompatible) {
    m_pDevice->SetDialogBoxMode(1);
    LogPrintLevel(RLog(), 0, "\tSetting Dialog Box Mode to 1");
  }
  return S_OK;
}

HRESULT CBRG_Renderer::TakeBackBufferDesc() {
  Surface* backBuffer = nullptr;
  if (Failed(m_pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)) || !backBuffer) return E_FAIL;
  backBuffer->GetDesc(&m_BackBufferDesc);
  // GetBackBuffer added a reference. If it were kept, the next device reset would fail, because
  // Direct3D refuses to reset while a back-buffer surface is held.
  backBuffer->Release();
  return S_OK;
}

void CBRG_Renderer::CheckCompressedFormats() {
  static const char* const kSupported[] = {"\tDXT1 supported\n", "\tDXT2 supported\n", "\tDXT3 supported\n",
                                           "\tDXT4 supported\n", "\tDXT5 supported\n"};
  static const char* const kMissing[] = {"\tDXT1 not supported\n", "\tDXT2 not supported\n", "\tDXT3 not supported\n",
                                         "\tDXT4 not supported\n", "\tDXT5 not supported\n"};
  static const D3DFORMAT kFormats[] = {D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5};
  LogPrintLevel(RLog(), 0, "Getting Compress Texture Support...\n");
  // Bit i stands for entry i of kFormats. A device that takes only DXT1, DXT3 and DXT5 ends with 1
  // + 4 + 16 = 21.
  m_CompressedSupport = 0;
  for (int i = 0; i < 5; ++i) {
    const HRESULT hr = m_pD3D->CheckDeviceFormat(static_cast<UINT>(m_Config.adapter), m_Config.deviceType,
                                                 m_BackBufferDesc.Format, 0, D3DRTYPE_TEXTURE, kFormats[i]);
    if (Succeeded(hr)) m_CompressedSupport |= 1u << i;
    g_RendererLog.PrintText(Succeeded(hr) ? kSupported[i] : kMissing[i]);
  }
}

HRESULT CBRG_Renderer::CreateWhiteTexture() {
  auto* record = new TextureRecord;
  record->format = D3DFMT_R5G6B5;
  record->flags = TextureRecord::k2D | TextureRecord::kManaged;
  record->mipLevels = 1;
  record->width = record->height = 2;
  record->depth = 16;
  if (Failed(m_TextureManager.CreateTexture(record, 1))) {  // a failed record is freed by the manager
    LogPrintLevel(RLog(), 2, "\nFailed to create white texture!");
    return E_FAIL;
  }
  auto* texture = static_cast<Texture*>(record->texture);
  D3DLOCKED_RECT locked{};
  if (Failed(texture->LockRect(0, &locked, nullptr, 0))) {
    // From here on the record was created successfully, so this method has to give it back itself,
    // unlike in the failure above.
    m_TextureManager.Release(record);
    LogPrintLevel(RLog(), 2, "\nFailed to lock white texture!");
    return E_FAIL;
  }
  // Pitch is the byte length of a row including padding, so two pitches cover both rows. With all
  // bits set each 5-6-5 channel is at its maximum, which is white.
  std::memset(locked.pBits, 0xFF, static_cast<size_t>(locked.Pitch) * 2);
  texture->UnlockRect(0);
  // The member is set only once the texels are written, so a failed attempt never leaves it
  // pointing at a released record.
  m_pWhiteTexture = record;
  return S_OK;
}

// ---- Enumeration ---------------------------------------------------------------------------

namespace {
// Groups modes by format, higher format value first, then by rising width and height: 800 x 600
// comes before 1024 x 768 of the same format. Equal modes compare false both ways, as std::sort
// requires.
bool CompareDisplayModes(const DisplayModeEntry& a, const DisplayModeEntry& b) {
  if (a.format != b.format) return a.format > b.format;
  if (a.width != b.width) return a.width < b.width;
  return a.height < b.height;
}

// Distinct modes of at least 640 x 400 in the adapter formats, at most `limit` of them.
void CollectModes(Direct3D* d3d, UINT adapter, uint32_t limit, std::vector<DisplayModeEntry>* modes,
                  std::vector<D3DFORMAT>* formats) {
  static const D3DFORMAT kAdapterFormats[] = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_A2R10G10B10,
                                              D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_R5G6B5};
  for (D3DFORMAT format : kAdapterFormats) {
    const UINT count = d3d->GetAdapterModeCount(adapter, format);
    for (UINT m = 0; m < count; ++m) {
      D3DDISPLAYMODE mode{};
      if (Failed(d3d->EnumAdapterModes(adapter, format, m, &mode))) continue;
      // The bounds are inclusive at 640 and 400: 640 x 400 is kept, 640 x 350 is skipped.
      if (mode.Width <= 639 || mode.Height <= 399) continue;
      const DisplayModeEntry entry{static_cast<int32_t>(mode.Width), static_cast<int32_t>(mode.Height), mode.Format, 0};
      // Direct3D lists one size and format once for each refresh rate. The rate is not stored, so
      // those repeats would be identical entries.
      const bool known = std::any_of(modes->begin(), modes->end(), [&](const DisplayModeEntry& e) {
        return e.width == entry.width && e.height == entry.height && e.format == entry.format;
      });
      if (known || modes->size() >= limit) continue;
      modes->push_back(entry);
      // Formats are kept without repeats, so EnumerateAdapters tests each one only once per device
      // type.
      if (std::find(formats->begin(), formats->end(), mode.Format) == formats->end()) formats->push_back(mode.Format);
    }
  }
  // Sorting happens after the limit was applied, so when there are too many modes the enumeration
  // order decides which ones are kept.
  std::sort(modes->begin(), modes->end(), CompareDisplayModes);
}

// The first 16-bit 640 x 480 mode wins at once; otherwise the last 640 x 480 mode in another
// format is taken, and without one, index 0. With 640 x 480 only in 32-bit formats at indices 0
// and 5 the result is 5. An empty list also gives 0, but EnumerateAdapters does not list such a
// device.
int32_t ChooseDefaultMode(const DeviceRecord& device) {
  int32_t last = -1;
  for (int32_t i = 0; i < device.modeCount; ++i) {
    const DisplayModeEntry& mode = device.modes[i];
    if (mode.width != 640 || mode.height != 480) continue;
    if (mode.format == D3DFMT_R5G6B5 || mode.format == D3DFMT_X1R5G5B5 || mode.format == D3DFMT_A1R5G5B5) return i;
    last = i;
  }
  return last >= 0 ? last : 0;
}
}  // namespace

// Collects the modes once per adapter, then filters them for each device type. Fails only when
// there is no adapter at all.
HRESULT CBRG_Renderer::EnumerateAdapters() {
  const UINT count = m_pD3D->GetAdapterCount();
  if (count == 0) return E_FAIL;
  m_pAdapters.reset(new AdapterRecord[count]());
  m_AdapterCount = count;
  static const D3DDEVTYPE kTypes[] = {D3DDEVTYPE_HAL, D3DDEVTYPE_REF};
  static const char* const kNames[] = {"HAL", "REF"};
  for (UINT a = 0; a < count; ++a) {
    AdapterRecord& adapter = m_pAdapters[a];
    // An adapter that cannot be identified keeps the error text and is still enumerated, since its
    // modes and devices may work.
    if (Failed(m_pD3D->GetAdapterIdentifier(a, 0, &adapter.identifier))) {
      adapter.identityError = m_pD3D->GetAdapterError(a);
      if (adapter.identityError.empty()) adapter.identityError = "the driver gives no reason";
    }
    adapter.currentDevice = 0;
    adapter.deviceCount = 0;
    std::vector<DisplayModeEntry> modes;
    std::vector<D3DFORMAT> formats;
    CollectModes(m_pD3D, a, kCollectedModes, &modes, &formats);
    for (int t = 0; t < 2 && adapter.deviceCount < AdapterRecord::kMaxDevices; ++t) {
      // This slot is only borrowed until deviceCount is raised at the end of the loop. If HAL is
      // rejected, REF is written into the same slot, which is why the record is cleared first.
      DeviceRecord& device = adapter.devices[adapter.deviceCount];
      device = DeviceRecord{};
      device.deviceType = static_cast<int32_t>(kTypes[t]);
      if (Failed(m_pD3D->GetDeviceCaps(a, kTypes[t], &device.caps))) continue;
      device.name = kNames[t];
      device.words[0] = 1;
      device.words[2] = 1;
      // The choice is made per device and copied into each of its modes, so all modes of one
      // device carry the same value.
      const int32_t processing = (device.caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT)
                                     ? D3DCREATE_HARDWARE_VERTEXPROCESSING
                                     : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
      // A format counts as usable when the device can show it full screen with a back buffer of
      // the same format.
      std::vector<D3DFORMAT> usable;
      for (D3DFORMAT format : formats)
        if (Succeeded(m_pD3D->CheckDeviceType(a, kTypes[t], format, format, 0))) usable.push_back(format);
      for (const DisplayModeEntry& mode : modes) {
        if (std::find(usable.begin(), usable.end(), mode.format) == usable.end()) continue;
        if (device.modeCount >= DeviceRecord::kMaxModes) break;
        device.modes[device.modeCount] = mode;
        device.modes[device.modeCount].vertexProcessing = processing;
        ++device.modeCount;
      }
      device.defaultMode = ChooseDefaultMode(device);
      // The slot is claimed only with at least one mode, so for a listed device defaultMode is a
      // valid index.
      if (device.modeCount > 0) ++adapter.deviceCount;
    }
  }
  return S_OK;
}

// ---- Device creation -----------------------------------------------------------------------

void CBRG_Renderer::FillPresentParameters(D3DFORMAT depthFormat, bool windowed, D3DFORMAT backBufferFormat) {
  // Everything is cleared first, so callers must set Flags, PresentationInterval and other special
  // values after this call.
  m_PresentParams = D3DPRESENT_PARAMETERS{};
  m_PresentParams.BackBufferWidth = static_cast<UINT>(m_Config.width);
  m_PresentParams.BackBufferHeight = static_cast<UINT>(m_Config.height);
  m_PresentParams.BackBufferFormat = backBufferFormat;
  m_PresentParams.BackBufferCount = 1;
  m_PresentParams.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(m_Config.multisample);
  // A configured swap effect of 0 means none was chosen and selects discard.
  m_PresentParams.SwapEffect = m_Config.swapEffect ? static_cast<D3DSWAPEFFECT>(m_Config.swapEffect) : D3DSWAPEFFECT_DISCARD;
  m_PresentParams.hDeviceWindow = m_Config.window;
  m_PresentParams.Windowed = windowed ? 1 : 0;
  // Direct3D makes the depth buffer together with the back buffer and remakes it on Reset, so this
  // class does not track it as a render target.
  m_PresentParams.EnableAutoDepthStencil = 1;
  m_PresentParams.AutoDepthStencilFormat = depthFormat;
}

HRESULT CBRG_Renderer::TryCreateDevice(uint32_t vertexProcessing) {
  // CreateDevice may write into the structure it is given. Working on a copy keeps the requested
  // values intact for a retry with another depth format; only a success stores what Direct3D
  // settled on, which ResetDevice uses later.
  D3DPRESENT_PARAMETERS params = m_PresentParams;
  const HRESULT hr = m_pD3D->CreateDevice(static_cast<UINT>(m_Config.adapter), m_Config.deviceType, m_Config.window,
                                          vertexProcessing, &params, &m_pDevice);
  if (Succeeded(hr)) m_PresentParams = params;
  return hr;
}

HRESULT CBRG_Renderer::CreateDeviceFullscreen() {
  D3DFORMAT depth = D3DFMT_D24X8;
  m_Stencil = false;
  if (m_Config.stencil) {
    depth = D3DFMT_D24S8;
    m_Stencil = true;
  }
  const D3DFORMAT backBufferFormat = static_cast<D3DFORMAT>(m_Config.backBufferFormat);
  // D24X8 stands in for 24-bit depth here even when D24S8 is wanted. A device that refuses only
  // D24S8 is caught by the 16-bit retry below.
  if (Failed(m_pD3D->CheckDeviceFormat(static_cast<UINT>(m_Config.adapter), D3DDEVTYPE_HAL, backBufferFormat,
                                       D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24X8))) {
    depth = D3DFMT_D16;
    m_Stencil = false;
  }
  FillPresentParameters(depth, false, backBufferFormat);
  // A lockable back buffer, needed for GDI dialogs, cannot be multisampled. The configuration is
  // changed as well, so that it agrees with the device.
  if (m_Config.gdiCompatible) {
    m_PresentParams.MultiSampleType = 0;
    m_Config.multisample = 0;
    m_PresentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
    m_PresentParams.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  }
  LogPrintLevel(RLog(), 0, "\n");
  if (m_Config.vsyncOff) {
    m_PresentParams.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    LogPrintLevel(RLog(), 0, "Using Immediate Presentation Interval...\n");
  }
  uint32_t processing = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
  // Unless hardware processing is turned off, the mode matching the requested size and format
  // decides; no match means software.
  if (!m_Config.tnlOff) {
    const DeviceRecord* device =
        m_AdapterCount > 0 && m_pAdapters[0].deviceCount > 0 ? &m_pAdapters[0].devices[m_pAdapters[0].currentDevice] : nullptr;
    processing = FindModeVertexProcessing(device, m_Config.width, m_Config.height, backBufferFormat);
  }
  // Hardware becomes mixed because Direct3D lets software vertex processing be switched on and off
  // at run time only on a mixed device.
  if (processing == D3DCREATE_HARDWARE_VERTEXPROCESSING) {
    processing = D3DCREATE_MIXED_VERTEXPROCESSING;
    LogPrintLevel(RLog(), 0, "Using Mixed Vertex Processing...\n");
  } else {
    LogPrintLevel(RLog(), 0, "Using Software Vertex Processing...\n");
  }
  LogPrintLevel(RLog(), 0, "Using Device %d...\n", m_Config.deviceType);
  LogPrintLevel(RLog(), 0, "Trying 24bit Depth Buffer...\n");
  HRESULT hr = TryCreateDevice(processing);
  if (Succeeded(hr)) return S_OK;
  // The retry makes sense only if the first attempt asked for 24 bits. D16 has no stencil bits, so
  // m_Stencil must be cleared with it.
  if (depth != D3DFMT_D16) {
    m_PresentParams.AutoDepthStencilFormat = D3DFMT_D16;
    m_Stencil = false;
    LogPrintLevel(RLog(), 0, "Trying 16bit Depth Buffer...\n");
    hr = TryCreateDevice(processing);
    if (Succeeded(hr)) return S_OK;
  }
  LogPrintLevel(RLog(), 2, "Failed to init D3D FullScreen! (%s)\n", GetD3DErrorName(hr));
  return E_FAIL;
}

HRESULT CBRG_Renderer::CreateDeviceWindowed() {
  if (!m_Config.window) return E_FAIL;
  D3DDISPLAYMODE desktop{};
  if (Failed(m_pD3D->GetAdapterDisplayMode(static_cast<UINT>(m_Config.adapter), &desktop))) return E_FAIL;
  m_Stencil = m_Config.stencil != 0;
  const D3DFORMAT depth = m_Stencil ? D3DFMT_D24S8 : D3DFMT_D24X8;
  // A window shares the desktop's display mode, so its back buffer takes the desktop format and
  // the configured format is not used.
  FillPresentParameters(depth, true, desktop.Format);
  uint32_t processing = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
  if (m_AdapterCount > 0 && m_pAdapters[0].deviceCount > 0) {
    const DeviceRecord& device = m_pAdapters[0].devices[m_pAdapters[0].currentDevice];
    // A window's size need not equal a display mode, so there is no search by size. Any mode would
    // do, as all modes of a device carry the same value.
    if (device.modeCount > 0) processing = static_cast<uint32_t>(device.modes[device.defaultMode].vertexProcessing);
  }
  if (processing == D3DCREATE_HARDWARE_VERTEXPROCESSING) processing = D3DCREATE_MIXED_VERTEXPROCESSING;
  // If software processing results without being asked for, the configuration is updated to say
  // so, and code reading tnlOff sees what the device really does.
  if (m_Config.tnlOff) processing = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
  else if (processing == D3DCREATE_SOFTWARE_VERTEXPROCESSING) m_Config.tnlOff = 1;
  HRESULT hr = TryCreateDevice(processing);
  if (Failed(hr) && depth != D3DFMT_D16) {
    m_PresentParams.AutoDepthStencilFormat = D3DFMT_D16;
    m_Stencil = false;
    hr = TryCreateDevice(processing);
  }
  if (Failed(hr)) {
    LogPrintLevel(RLog(), 2, "Failed to init D3D window! (%s) \n", GetD3DErrorName(hr));
    return E_FAIL;
  }
  return S_OK;
}

// ---- Reset and size ------------------------------------------------------------------------

void CBRG_Renderer::ReleaseForReset() {
  // Surfaces held for a current render target would keep the reset from succeeding.
  RestoreRenderTarget();
  ReleaseVertexShaders();
  ReleaseBlurShader();
  // Direct3D refuses to reset while default-pool resources exist, so these buffers go here and
  // come back through RecreateBuffers.
  ReleaseDefaultPoolBuffers();
  m_TextureManager.ReleaseForReset();
  // Passing 0 keeps the records listed: RecreateRenderTargets needs them afterwards, and removing
  // nodes would break this walk.
  for (PoolNode* node = m_RenderTargets.First(); node; node = node->next)
    ReleaseRenderTarget(static_cast<RenderTargetRecord*>(node->data), 0);
}

HRESULT CBRG_Renderer::RecreateRenderTargets() {
  for (PoolNode* node = m_RenderTargets.First(); node;) {
    auto* record = static_cast<RenderTargetRecord*>(node->data);
    // The walk steps on before the record is handled, because a failure below can remove the
    // record's node from the list.
    node = node->next;
    HRESULT hr = S_OK;
    if (record->flags & RenderTargetRecord::kCreateColour)
      hr = m_pDevice->CreateRenderTarget(static_cast<UINT>(record->width), static_cast<UINT>(record->height),
                                         record->colourFormat, static_cast<D3DMULTISAMPLE_TYPE>(record->multisample), 0,
                                         (record->flags & RenderTargetRecord::kLockable) ? 1 : 0,
                                         &record->colourSurface);
    if (Failed(hr) || !(record->flags & RenderTargetRecord::kCreateDepth)) continue;
    // If the depth surface cannot be made, the colour surface is released too and the record
    // leaves the list, so later resets no longer try it. The reset itself carries on.
    if (Failed(m_pDevice->CreateDepthStencilSurface(static_cast<UINT>(record->width), static_cast<UINT>(record->height),
                                                    record->depthFormat,
                                                    static_cast<D3DMULTISAMPLE_TYPE>(record->multisample), 0, 1,
                                                    &record->depthSurface)))
      ReleaseRenderTarget(record, 1);
  }
  return S_OK;
}

HRESULT CBRG_Renderer::ResetDevice() {
  if (!m_pDevice) return E_FAIL;
  // Resources are released once per reset, not once per attempt. While the device stays lost,
  // Reset fails and the flag remains set, so the next call goes straight to Reset.
  if (!m_ResetPending) {
    ReleaseForReset();
    m_ResetPending = true;
  }
  LogPrintLevel(RLog(), 0, "Resseting device: ");
  const HRESULT hr = m_pDevice->Reset(&m_PresentParams);
  if (Failed(hr)) {
    LogPrintLevel(RLog(), 2, "\tFailed to Reset device: %s", GetD3DErrorName(hr));
    return E_FAIL;
  }
  m_ResetPending = false;
  LogPrintLevel(RLog(), 0, "Device Reset OK!\n");
  // The size may have changed, for example through SetBackBufferSize, and SetProjection and
  // GrabFrontBuffer rely on this description.
  if (Failed(TakeBackBufferDesc())) {
    LogPrintLevel(RLog(), 2, "\tFailed to Get backbuffer");
    return E_FAIL;
  }
  m_TextureManager.RecreateAfterReset();
  RecreateRenderTargets();
  RecreateBuffers();
  // Reset returns the transforms to their defaults, so the view and projection level 0 are loaded
  // again from the copies kept here.
  const D3DMATRIX view = ToD3D(m_View);
  if (Succeeded(m_pDevice->SetTransform(D3DTS_VIEW, &view))) {
    const D3DMATRIX projection = ToD3D(m_StateCache.m_Projection[0]);
    m_pDevice->SetTransform(D3DTS_PROJECTION, &projection);
  }
  m_pDevice->SetVertexShader(nullptr);
  m_pDevice->SetFVF(kStandardFvf);
  LoadVertexShaders();
  LoadBlurShader();
  // The device states are back at their defaults after Reset, so what the cache knew from before
  // no longer describes the device.
  m_StateCache.Init(m_pDevice);
  if (m_Config.gdiCompatible) m_pDevice->SetDialogBoxMode(1);
  return S_OK;
}

// Works only for a windowed device. The new size is stored before the reset, so if that fails, a
// later ResetDevice still uses it.
HRESULT CBRG_Renderer::SetBackBufferSize(int32_t width, int32_t height) {
  if (!m_pDevice || !m_PresentParams.Windowed) return E_FAIL;
  m_Config.width = width;
  m_Config.height = height;
  m_PresentParams.BackBufferWidth = static_cast<UINT>(width);
  m_PresentParams.BackBufferHeight = static_cast<UINT>(height);
  return ResetDevice();
}

// ---- Frame and output ----------------------------------------------------------------------

HRESULT CBRG_Renderer::Present(const RECT* sourceRect, const RECT* destRect, WindowHandle window) {
  return m_pDevice ? m_pDevice->Present(sourceRect, destRect, window) : E_FAIL;
}

HRESULT CBRG_Renderer::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
  // A negative corner or size has no viewport (as unsigned it would be a huge one).
  if (x < 0 || y < 0 || width < 0 || height < 0) {
    LogPrintLevel(RLog(), 2, "Failed to set Viewport!\n");
    return E_FAIL;
  }
  // A width or height of 0 passes the check above and is left for the device to judge.
  m_Viewport = {static_cast<DWORD>(x), static_cast<DWORD>(y), static_cast<DWORD>(width), static_cast<DWORD>(height),
                m_Config.viewportMinZ, m_Config.viewportMaxZ};
  if (!m_pDevice || Failed(m_pDevice->SetViewport(&m_Viewport))) {
    LogPrintLevel(RLog(), 2, "Failed to set Viewport!\n");
    return E_FAIL;
  }
  return S_OK;
}

// Builds one projection per level, each with both planes moved 0.01 further out: near 1 and far
// 100 become 1.03 and 100.03 at level 3. In a standard perspective projection this lowers the
// depth of a given point slightly, so a higher level draws a little in front of a lower one.
HRESULT CBRG_Renderer::SetProjectionLevels(float fov, float xScale, float zNear, float zFar) {
  for (uint32_t i = 0; i < CBRG_StateCache::kProjectionLevels; ++i) {
    const float shift = 0.01f * static_cast<float>(i);
    if (Failed(MatrixPerspectiveFov(&m_StateCache.m_Projection[i], fov, xScale, zNear + shift, zFar + shift)))
      return E_FAIL;
  }
  // The stored levels alone do not change what the device draws with, so level 0 is loaded at
  // once.
  m_StateCache.LoadProjectionLevel(0);
  return S_OK;
}

HRESULT CBRG_Renderer::SetProjection(float fov, float zNear, float zFar) {
  // The width is 0 until a back-buffer description has been read. Stopping here also prevents a
  // division by zero.
  if (m_BackBufferDesc.Width == 0) return E_FAIL;
  // The factor is height over width, the inverse of the usual aspect ratio: 640 x 480 gives 0.75.
  const float xScale = static_cast<float>(m_BackBufferDesc.Height) / static_cast<float>(m_BackBufferDesc.Width);
  return SetProjectionLevels(fov, xScale, zNear, zFar);
}

// Takes the factor from the caller instead of the back buffer, in the same sense as SetProjection:
// 0.75 for a 4:3 picture.
HRESULT CBRG_Renderer::SetProjectionAspect(float fov, float xScale, float zNear, float zFar) {
  return SetProjectionLevels(fov, xScale, zNear, zFar);
}

// With allLevels set, all levels hold the same matrix and the depth shift between them disappears.
// The matrix is stored even without a device, although the call then returns E_FAIL.
HRESULT CBRG_Renderer::SetProjectionMatrix(const CBRG_Matrix& matrix, int allLevels) {
  const uint32_t levels = allLevels ? CBRG_StateCache::kProjectionLevels : 1;
  for (uint32_t i = 0; i < levels; ++i) m_StateCache.m_Projection[i] = matrix;
  if (!m_pDevice) return E_FAIL;
  const D3DMATRIX projection = ToD3D(matrix);
  return m_pDevice->SetTransform(D3DTS_PROJECTION, &projection);
}

// ---- Render targets ------------------------------------------------------------------------

HRESULT CBRG_Renderer::CreateRenderTarget(RenderTargetRecord* record, int registerRecord) {
  if (!m_pDevice || !record) return E_FAIL;
  if (record->flags & RenderTargetRecord::kCreateColour) {
    const HRESULT hr = m_pDevice->CreateRenderTarget(
        static_cast<UINT>(record->width), static_cast<UINT>(record->height), record->colourFormat,
        static_cast<D3DMULTISAMPLE_TYPE>(record->multisample), 0,
        (record->flags & RenderTargetRecord::kLockable) ? 1 : 0, &record->colourSurface);
    if (Failed(hr)) return hr;
  }
  if (record->flags & RenderTargetRecord::kCreateDepth) {
    const HRESULT hr = m_pDevice->CreateDepthStencilSurface(
        static_cast<UINT>(record->width), static_cast<UINT>(record->height), record->depthFormat,
        static_cast<D3DMULTISAMPLE_TYPE>(record->multisample), 0, 1, &record->depthSurface);
    if (Failed(hr)) {
      // The colour surface may already exist, so it is released as well. Unregistering matters
      // when the record was listed by an earlier call.
      ReleaseRenderTarget(record, 1);
      return hr;
    }
  }
  if (registerRecord) {
    bool listed = false;
    // A record listed twice would be recreated twice after a reset, and the second surface would
    // overwrite the pointer to the first, which could then never be released.
    for (PoolNode* node = m_RenderTargets.First(); node && !listed; node = node->next) listed = node->data == record;
    if (!listed) m_RenderTargets.PushBack(record);
  }
  return S_OK;
}

void CBRG_Renderer::ReleaseRenderTarget(RenderTargetRecord* record, int unregisterRecord) {
  if (!record) return;
  // Only surfaces the flags mark as created here are released; a surface the owner put into the
  // record without the flag is left alone. Clearing the pointer prevents a second release.
  if ((record->flags & RenderTargetRecord::kCreateColour) && record->colourSurface) {
    record->colourSurface->Release();
    record->colourSurface = nullptr;
  }
  if ((record->flags & RenderTargetRecord::kCreateDepth) && record->depthSurface) {
    record->depthSurface->Release();
    record->depthSurface = nullptr;
  }
  if (!unregisterRecord) return;
  for (PoolNode* node = m_RenderTargets.First(); node; node = node->next) {
    if (node->data == record) {
      m_RenderTargets.Remove(node);
      break;
    }
  }
}

HRESULT CBRG_Renderer::SetRenderTarget(RenderTargetRecord* record) {
  if (!m_pDevice || !record) return E_FAIL;
  // The surfaces are saved only on the first switch away from the back buffer. Going from target A
  // to target B keeps that pair, so RestoreRenderTarget returns to the back buffer and not to A.
  const bool saving = m_pCurrentTarget == nullptr;
  if (saving) {
    // Both calls add a reference to the surface they return. The failure branch below or
    // RestoreRenderTarget has to release it.
    m_pDevice->GetRenderTarget(0, &m_pSavedColour);
    m_pDevice->GetDepthStencilSurface(&m_pSavedDepth);
  }
  // Direct3D also sets the viewport to the whole new target here, while m_Viewport keeps its old
  // values.
  HRESULT hr = m_pDevice->SetRenderTarget(0, record->colourSurface);
  if (Failed(hr)) {
    OutputDebugStringA(Format("ERROR:: Error changing render target! (%u)", static_cast<unsigned>(hr)).c_str());
  } else {
    // A null depthSurface is allowed and leaves the target without a depth buffer.
    hr = m_pDevice->SetDepthStencilSurface(record->depthSurface);
    if (Failed(hr)) {
      OutputDebugStringA(
          Format("ERROR:: Error changing Depth Stencil Surface! (%u)", static_cast<unsigned>(hr)).c_str());
      // The colour surface goes back too, so that device and record keep agreeing.
      Surface* previous = saving ? m_pSavedColour : m_pCurrentTarget->colourSurface;
      if (previous) m_pDevice->SetRenderTarget(0, previous);
    }
  }
  // When another target was already current, it stays current and the saved pair is kept for it.
  if (Failed(hr)) {
    if (saving) {
      // Nothing became current: the back buffer's surfaces are given back at once.
      if (m_pSavedColour) m_pSavedColour->Release();
      if (m_pSavedDepth) m_pSavedDepth->Release();
      m_pSavedColour = m_pSavedDepth = nullptr;
    }
    return hr;
  }
  m_pCurrentTarget = record;
  return S_OK;
}

void CBRG_Renderer::RestoreRenderTarget() {
  if (!m_pCurrentTarget) return;
  if (m_pDevice) {
    // Render target 0 may not be null in Direct3D 9, hence the test. The depth surface may be
    // null, so it is set in either case.
    if (m_pSavedColour) m_pDevice->SetRenderTarget(0, m_pSavedColour);
    m_pDevice->SetDepthStencilSurface(m_pSavedDepth);
  }
  // The references are dropped only after the surfaces are bound again, when the device holds its
  // own.
  if (m_pSavedColour) m_pSavedColour->Release();
  if (m_pSavedDepth) m_pSavedDepth->Release();
  m_pSavedColour = m_pSavedDepth = nullptr;
  m_pCurrentTarget = nullptr;
}

// ---- Screen grabs --------------------------------------------------------------------------

std::unique_ptr<uint8_t[]> CBRG_Renderer::GrabFrontBuffer(uint32_t* width, uint32_t* height) {
  if (!m_pDevice || !width || !height) return nullptr;
  D3DDISPLAYMODE mode{};
  // The front buffer is read at the size of the whole display, even for a windowed device, so the
  // surface takes the display mode's size.
  if (Failed(m_pDevice->GetDisplayMode(0, &mode)) || mode.Width == 0 || mode.Height == 0) return nullptr;
  Surface* surface = nullptr;
  // GetFrontBufferData accepts only an A8R8G8B8 surface in system memory, whatever the display
  // format is.
  if (Failed(m_pDevice->CreateOffscreenPlainSurface(mode.Width, mode.Height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                    &surface)))
    return nullptr;
  std::unique_ptr<uint8_t[]> full;
  const bool ok = Succeeded(m_pDevice->GetFrontBufferData(0, surface)) && Succeeded(SurfaceToArgb32(surface, &full));
  // Released before the result is tested, so that success and failure both give the surface back.
  surface->Release();
  if (!ok) return nullptr;
  // Only the game's own picture: the back-buffer rectangle at the top left.
  const uint32_t w = std::min(m_BackBufferDesc.Width ? m_BackBufferDesc.Width : mode.Width, mode.Width);
  const uint32_t h = std::min(m_BackBufferDesc.Height ? m_BackBufferDesc.Height : mode.Height, mode.Height);
  std::unique_ptr<uint8_t[]> pixels(new uint8_t[static_cast<size_t>(w) * h * 4]);
  // Source and destination rows differ in length. For an 800 x 600 picture on a 1024 x 768
  // display, 3200 bytes are copied per row while the source advances 4096.
  CopyRows(pixels.get(), full.get(), w * 4, mode.Width * 4, w, h, 4);
  *width = w;
  *height = h;
  return pixels;
}

HRESULT CBRG_Renderer::SaveScreenshot(const char* path) {
  if (!path) return E_FAIL;
  char extension[16] = {};
  GetFileExtension(path, extension);
  const bool bmp = StrCompareNoCase(extension, "BMP") == 0;
  const bool tga = StrCompareNoCase(extension, "TGA") == 0;
  const bool jpg = StrCompareNoCase(extension, "JPG") == 0;
  // An unknown extension is refused before the grab, because reading the front buffer is slow.
  if (!bmp && !tga && !jpg) return E_FAIL;
  uint32_t width = 0, height = 0;
  std::unique_ptr<uint8_t[]> pixels = GrabFrontBuffer(&width, &height);
  if (!pixels) return E_FAIL;
  if (bmp) return WriteBmp24(path, pixels.get(), width, height);
  if (tga) return WriteTga32(path, pixels.get(), width, height, width * 4);
  // B, G, R, A repacked in place to R, G, B.
  const size_t count = static_cast<size_t>(width) * height;
  uint8_t* bytes = pixels.get();
  // Going forwards in place works because writing never overtakes reading: pixel 2 is read from
  // bytes 8 to 10 and written to bytes 6 to 8. The three values are read first because these
  // ranges can overlap.
  for (size_t i = 0; i < count; ++i) {
    const uint8_t b = bytes[i * 4], g = bytes[i * 4 + 1], r = bytes[i * 4 + 2];
    bytes[i * 3] = r;
    bytes[i * 3 + 1] = g;
    bytes[i * 3 + 2] = b;
  }
  JpegFile jpeg;
  return jpeg.SaveRGB(path, bytes, width, height, 1, 100) ? S_OK : E_FAIL;
}

// ---- Shut-down -----------------------------------------------------------------------------

void CBRG_Renderer::ReleaseResources() {
  // This comes first, while the device still exists, because the saved back-buffer surfaces must
  // be bound again and released.
  RestoreRenderTarget();
  ReleaseVertexShaders();
  ReleaseBlurShader();
  if (m_pDevice) m_pDevice->SetVertexShader(nullptr);
  // The white texture is given back and its pointer cleared before ReleaseAll empties the manager,
  // so no pointer to a freed record remains.
  if (m_pWhiteTexture) m_TextureManager.Release(m_pWhiteTexture);
  m_pWhiteTexture = nullptr;
  m_TextureManager.ReleaseAll();
  ReleaseAllBuffers();
  // The nodes stay in place during the walk and Clear drops them together afterwards.
  for (PoolNode* node = m_RenderTargets.First(); node; node = node->next)
    ReleaseRenderTarget(static_cast<RenderTargetRecord*>(node->data), 0);
  m_RenderTargets.Clear();
  m_StateCache.Init(nullptr);
  // The device goes after the resources made from it, and the Direct3D object that created the
  // device goes last.
  if (m_pDevice) m_pDevice->Release();
  if (m_pD3D) m_pD3D->Release();
  m_pDevice = nullptr;
  m_pD3D = nullptr;
  m_ResetPending = false;
}
