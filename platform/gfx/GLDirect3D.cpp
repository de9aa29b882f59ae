// The GL adapter object: modes, format checks, capabilities and device creation.
#include <SDL.h>

#include <cstring>

#include "platform/gfx/GLPrivate.h"
#include "platform/window/WindowNative.h"

namespace platform::gfx {

// Presents OpenGL as a Direct3D 9 object with a single adapter, number 0, and a single device
// type, HAL. Format queries use the same tables as resource creation, and modes come from SDL when
// its video part is running, otherwise from a short fixed list. Adapter names are read through a
// probe on first need, and the outcome is kept. CreateDevice picks a window or headless context,
// fills gaps in the caller's parameters and hands both to GLDevice::Create. The matrix helpers at
// the end use no adapter state.
Direct3D* CreateGLDirect3D() { return new gl::GLDirect3D(); }

// Takes over the caller's probe, which Names runs later; creating the object does not call it.
Direct3D* CreateGLDirect3DProbedBy(GLAdapterProbe probe) { return new gl::GLDirect3D(std::move(probe)); }

// Returns false for a null device, a device of another class or a null stats pointer, and then
// writes nothing.
bool GetGLDeviceStats(Device* device, GLDeviceStats* stats) {
  auto* glDevice = dynamic_cast<gl::GLDevice*>(device);
  if (!glDevice || !stats) return false;
  *stats = glDevice->Stats();
  return true;
}

namespace gl {
namespace {

// Modes offered without a display (headless) and the desktop mode then.
const D3DDISPLAYMODE kHeadlessModes[] = {{640, 480, 60, D3DFMT_X8R8G8B8},
                                         {800, 600, 60, D3DFMT_X8R8G8B8},
                                         {1024, 768, 60, D3DFMT_X8R8G8B8}};

bool DisplayFormat(D3DFORMAT format) {
  return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8 || format == D3DFMT_R5G6B5;
}

// The list is built afresh on each call, so an index from EnumAdapterModes holds only while SDL's
// state and display stay the same.
std::vector<D3DDISPLAYMODE> Modes() {
  std::vector<D3DDISPLAYMODE> modes;
  if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetNumVideoDisplays() > 0) {
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
      SDL_DisplayMode mode{};
      // A mode that cannot be read is skipped, so the result can be shorter than SDL's count.
      if (SDL_GetDisplayMode(0, i, &mode) != 0) continue;
      modes.push_back({static_cast<UINT>(mode.w), static_cast<UINT>(mode.h), static_cast<UINT>(mode.refresh_rate),
                       D3DFMT_X8R8G8B8});
    }
  }
  // Covers both a missing display and one with no readable mode, so callers always get at least
  // one entry.
  if (modes.empty()) modes.assign(std::begin(kHeadlessModes), std::end(kHeadlessModes));
  return modes;
}

}  // namespace

D3DCAPS9 DeviceCaps() {
  // Starts from the shared layer caps and overrides some of them. GetDeviceCaps and CreateDevice
  // both use this function, so a device is created with the caps that were reported.
  D3DCAPS9 caps = LayerCaps();
  caps.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
  caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_DRAWPRIMTLVERTEX |
                 D3DDEVCAPS_EXECUTEVIDEOMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY | D3DDEVCAPS_PUREDEVICE;
  caps.ZCmpCaps = caps.AlphaCmpCaps = 0xFF;
  caps.SrcBlendCaps = caps.DestBlendCaps = 0x1FFF;
  caps.TextureFilterCaps = caps.CubeTextureFilterCaps = 0x03030700;
  caps.TextureAddressCaps = 0x1F;
  caps.StencilCaps = 0xFF;
  caps.FVFCaps = 8;
  caps.MaxStreams = 1;
  return caps;
}

UINT GLDirect3D::GetAdapterCount() { return 1; }

const GLAdapterNames* GLDirect3D::Names() {
  if (!m_Probed) {
    // Set before the probe runs, so a failed probe is not repeated; later calls return null again
    // and m_ProbeError keeps the reason.
    m_Probed = true;
    std::string error;
    m_Named = m_Probe(&m_Names, &error);
    if (!m_Named) m_ProbeError = "its names cannot be read: " + error;
  }
  return m_Named ? &m_Names : nullptr;
}

// An empty string means the adapter is usable. Names has to run first, as it is what fills
// m_ProbeError.
std::string GLDirect3D::GetAdapterError(UINT adapter) {
  if (adapter != 0) return "no such adapter";
  return Names() ? std::string() : m_ProbeError;
}

// The driver names the adapter (renderer) and itself (vendor); GL gives no numeric ids.
HRESULT GLDirect3D::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* identifier) {
  if (adapter != 0 || !identifier) return D3DERR_INVALIDCALL;
  const GLAdapterNames* names = Names();
  if (!names) return D3DERR_NOTAVAILABLE;
  // Clearing the structure leaves the numeric ids and every other field not set below at zero.
  std::memset(identifier, 0, sizeof(*identifier));
  StrCopy(identifier->Driver, sizeof(identifier->Driver), names->vendor.c_str());
  StrCopy(identifier->Description, sizeof(identifier->Description), names->renderer.c_str());
  StrCopy(identifier->DeviceName, sizeof(identifier->DeviceName), "\\\\.\\DISPLAY1");
  return D3D_OK;
}

std::string GLDirect3D::GetAdapterVersionText(UINT adapter) {
  const GLAdapterNames* names = adapter == 0 ? Names() : nullptr;
  return names ? names->version : std::string();
}

UINT GLDirect3D::GetAdapterModeCount(UINT adapter, D3DFORMAT format) {
  // Modes are listed for X8R8G8B8 alone, though CheckDeviceType accepts two more display formats.
  if (adapter != 0 || format != D3DFMT_X8R8G8B8) return 0;
  return static_cast<UINT>(Modes().size());
}

HRESULT GLDirect3D::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) {
  const std::vector<D3DDISPLAYMODE> modes = Modes();
  if (adapter != 0 || format != D3DFMT_X8R8G8B8 || mode >= modes.size() || !out) return D3DERR_INVALIDCALL;
  *out = modes[mode];
  return D3D_OK;
}

HRESULT GLDirect3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
  if (adapter != 0 || !mode) return D3DERR_INVALIDCALL;
  SDL_DisplayMode desktop{};
  // The desktop is asked for only once SDL video is running; without it, or when the query fails,
  // the answer is 1024x768 at 60 Hz.
  if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
    *mode = {static_cast<UINT>(desktop.w), static_cast<UINT>(desktop.h), static_cast<UINT>(desktop.refresh_rate),
             D3DFMT_X8R8G8B8};
  } else {
    *mode = kHeadlessModes[2];
  }
  return D3D_OK;
}

HRESULT GLDirect3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                    D3DFORMAT backBufferFormat, BOOL) {
  if (adapter != 0 || type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  if (!DisplayFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
  // An unknown back buffer format passes because CreateDevice replaces it with X8R8G8B8.
  if (backBufferFormat != D3DFMT_UNKNOWN && !DisplayFormat(backBufferFormat)) return D3DERR_NOTAVAILABLE;
  return D3D_OK;
}

HRESULT GLDirect3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT, DWORD usage,
                                      D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) {
  if (adapter != 0 || type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  // Depth is tested first, so a request carrying both usage bits is judged as depth alone. Depth
  // is offered for surfaces but not textures, in line with texture creation, which refuses that
  // usage.
  if (usage & D3DUSAGE_DEPTHSTENCIL) {
    return IsDepthFormat(checkFormat) && resourceType == D3DRTYPE_SURFACE ? D3D_OK : D3DERR_NOTAVAILABLE;
  }
  if (usage & D3DUSAGE_RENDERTARGET) return IsRenderTargetFormat(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
  TexFormat format{};
  return LookupTexFormat(checkFormat, &format) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT GLDirect3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
  if (adapter != 0 || !caps) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  *caps = DeviceCaps();
  return D3D_OK;
}

HRESULT GLDirect3D::CreateDevice(UINT adapter, D3DDEVTYPE type, WindowHandle focusWindow, DWORD behaviorFlags,
                                 D3DPRESENT_PARAMETERS* params, Device** device) {
  if (adapter != 0 || !params || !device) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  const DWORD kinds = behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                       D3DCREATE_MIXED_VERTEXPROCESSING);
  // Exactly one vertex processing flag must be set. Clearing the lowest set bit leaves something
  // only if there were two or more: 0x40 & 0x3F is 0 and passes, 0x60 & 0x5F is 0x40 and is
  // refused.
  if (kinds == 0 || (kinds & (kinds - 1)) != 0) return D3DERR_INVALIDCALL;
  // The device window takes precedence over the focus window. If neither leads to an SDL window,
  // the device is created headless.
  WindowHandle windowHandle = params->hDeviceWindow ? params->hDeviceWindow : focusWindow;
  SDL_Window* window = windowHandle ? GetSdlWindow(windowHandle) : nullptr;
  std::string error;
  std::unique_ptr<Context> context =
      window ? CreateWindowContext(window, &error) : CreateHeadlessContext(&error);
  // The context is made before the parameters are touched, so this failure leaves the caller's
  // structure unchanged.
  if (!context) {
    LogLine("GL device: %s", error.c_str());
    return D3DERR_NOTAVAILABLE;
  }
  // Each missing dimension is filled by itself: a width of 800 with height 0 on a 1024x768 window
  // becomes 800x768. The values go into the caller's structure, which therefore shows the size
  // chosen.
  if (params->BackBufferWidth == 0 || params->BackBufferHeight == 0) {
    int w = 640, h = 480;
    if (window) SDL_GetWindowSize(window, &w, &h);
    if (params->BackBufferWidth == 0) params->BackBufferWidth = static_cast<UINT>(w);
    if (params->BackBufferHeight == 0) params->BackBufferHeight = static_cast<UINT>(h);
  }
  if (params->BackBufferFormat == D3DFMT_UNKNOWN) params->BackBufferFormat = D3DFMT_X8R8G8B8;
  if (params->BackBufferCount == 0) params->BackBufferCount = 1;
  return GLDevice::Create(std::move(context), behaviorFlags, params, DeviceCaps(), device);
}

// ---- Matrices (row vectors, Direct3D layout) ---------------------------------------------------

D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  // With row vectors, v * (a * b) equals (v * a) * b, so a is applied first. The result is built
  // in a local, so it may be assigned back to either operand.
  D3DMATRIX r{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
      r.m[i][j] = sum;
    }
  }
  return r;
}

D3DMATRIX Transpose(const D3DMATRIX& m) {
  D3DMATRIX r{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) r.m[i][j] = m.m[j][i];
  }
  return r;
}

bool Invert(const D3DMATRIX& m, D3DMATRIX* out) {
  // Gauss-Jordan with partial pivoting.
  double a[4][8];
  // The left half starts as m and the right half as the identity. Row steps that turn the left
  // half into the identity turn the right half into the inverse, with doubles limiting the
  // rounding error.
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      a[i][j] = m.m[i][j];
      a[i][j + 4] = i == j ? 1.0 : 0.0;
    }
  }
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    // Taking the largest remaining entry as pivot avoids dividing by a small one, and also handles
    // a zero on the diagonal.
    for (int row = col + 1; row < 4; ++row) {
      if (std::abs(a[row][col]) > std::abs(a[pivot][col])) pivot = row;
    }
    // No usable pivot means the matrix is singular, or close to it; out is left untouched.
    if (std::abs(a[pivot][col]) < 1e-12) return false;
    if (pivot != col) {
      for (int j = 0; j < 8; ++j) std::swap(a[pivot][j], a[col][j]);
    }
    const double scale = 1.0 / a[col][col];
    for (int j = 0; j < 8; ++j) a[col][j] *= scale;
    for (int row = 0; row < 4; ++row) {
      if (row == col) continue;
      // Saved first because the loop below changes a[row][col] itself, just as scale is saved
      // before its row is scaled.
      const double factor = a[row][col];
      for (int j = 0; j < 8; ++j) a[row][j] -= factor * a[col][j];
    }
  }
  // The output is written only after m has been fully read, so out may point to the same matrix.
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) out->m[i][j] = static_cast<float>(a[i][j + 4]);
  }
  return true;
}

}  // namespace gl
}  // namespace platform::gfx
