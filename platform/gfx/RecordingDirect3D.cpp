// The recording adapter object: scripted adapters, modes, format checks and device creation,
// and the call log with failure injection shared by both recording classes.
#include <algorithm>
#include <cstring>

#include "platform/gfx/RecordingPrivate.h"

namespace platform::gfx {

using rec::Hex;

// ---- CallRecorder -------------------------------------------------------------------------------

void CallRecorder::FailCall(std::string_view name, HRESULT result, int times, int skip) {
  // Rules for one name are used in the order they were added, and a later one waits until the
  // earlier one is used up. With times 2 and skip 1, the first call passes, the second and third
  // fail and the fourth passes. A times value of 0 or less does not run out.
  m_failures.push_back(Failure{std::string(name), result, times, skip});
}

// Drops partly used rules as well; the call log is kept.
void CallRecorder::ClearFailures() { m_failures.clear(); }

// Failed calls count too, because Record stores every call with whatever result it had.
size_t CallRecorder::CountCalls(std::string_view name) const {
  return static_cast<size_t>(
      std::count_if(m_calls.begin(), m_calls.end(), [&](const RecordedCall& c) { return c.name == name; }));
}

// Returns the logged calls as text in the order they were made, not in the order of `names`. An
// empty list of names selects everything.
std::vector<std::string> CallRecorder::CallTexts(const std::vector<std::string>& names) const {
  std::vector<std::string> texts;
  for (const RecordedCall& call : m_calls) {
    if (names.empty() || std::find(names.begin(), names.end(), call.name) != names.end())
      texts.push_back(call.Text());
  }
  return texts;
}

// Returns the failure scripted for this call, or D3D_OK. Asking uses up a skip or a failure, so a
// method should ask exactly once per call.
HRESULT CallRecorder::Scripted(std::string_view name) {
  for (auto it = m_failures.begin(); it != m_failures.end(); ++it) {
    if (it->name != name) continue;
    if (it->skip > 0) {
      // A skipped call ends the search, so a second rule for the same name is not consulted during
      // the first rule's skips.
      --it->skip;
      return D3D_OK;
    }
    // The result is copied out first because erasing the rule invalidates the iterator.
    const HRESULT result = it->result;
    if (it->times > 0 && --it->times == 0) m_failures.erase(it);
    return result;
  }
  return D3D_OK;
}

// Hands the result back so that a method can log and return in one statement.
HRESULT CallRecorder::Record(std::string_view name, std::string args, HRESULT result) {
  m_calls.push_back(RecordedCall{std::string(name), std::move(args), result});
  return result;
}

// ---- Script defaults --------------------------------------------------------------------------------

D3DCAPS9 RecordingScript::DefaultCaps() {
  // Starts from the caps of LayerCaps and replaces only the members set below.
  D3DCAPS9 caps = LayerCaps();
  // ValidInterval tests requested intervals against these bits, so removing one makes device
  // creation with that interval fail.
  caps.PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_TWO | D3DPRESENT_INTERVAL_THREE |
                               D3DPRESENT_INTERVAL_FOUR | D3DPRESENT_INTERVAL_IMMEDIATE;
  // The hardware transform and light bit is the one CheckPresentParameters looks for; without it,
  // hardware and mixed vertex processing are not available.
  caps.DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_EXECUTEVIDEOMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY |
                 D3DDEVCAPS_TLVERTEXVIDEOMEMORY | D3DDEVCAPS_TEXTURESYSTEMMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY |
                 D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_HWTRANSFORMANDLIGHT |
                 D3DDEVCAPS_HWRASTERIZATION;
  caps.MaxStreams = 16;
  return caps;
}

RecordingScript RecordingScript::Default() {
  RecordingScript script;
  RecordingAdapter adapter;
  StrCopy(adapter.identifier.Driver, sizeof(adapter.identifier.Driver), "recording");
  StrCopy(adapter.identifier.Description, sizeof(adapter.identifier.Description), "Recording Adapter");
  StrCopy(adapter.identifier.DeviceName, sizeof(adapter.identifier.DeviceName), "\\\\.\\DISPLAY1");
  // Packs four 16-bit parts from high to low in the way Direct3D reports driver versions, here
  // 6.14.10.1. The 64-bit casts are needed because the top two parts are shifted past 32 bits.
  adapter.identifier.DriverVersion = (int64_t{6} << 48) | (int64_t{14} << 32) | (int64_t{10} << 16) | 1;
  adapter.halCaps = DefaultCaps();
  adapter.refCaps = DefaultCaps();
  // CheckSwapChain reads the device type from the caps when it applies refused display formats, so
  // the reference caps must name their own type.
  adapter.refCaps.DeviceType = D3DDEVTYPE_REF;
  // Gives six modes at 60 Hz: three sizes in 32-bit colour, then the same three in 16-bit.
  // EnumAdapterModes relies on this order when it counts the modes of one format.
  for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
    for (const auto& size : {std::pair<UINT, UINT>{640, 480}, {800, 600}, {1024, 768}})
      adapter.modes.push_back(D3DDISPLAYMODE{size.first, size.second, 60, format});
  }
  script.adapters.push_back(adapter);
  return script;
}

// ---- Request checks ----------------------------------------------------------------------------------

namespace rec {

// A rule with usage 0 refuses the format for every usage; otherwise one shared bit is enough. A
// rule for render targets therefore also catches a request that combines render target with other
// flags.
bool FormatRefused(const RecordingScript& script, DWORD usage, D3DFORMAT format) {
  for (const auto& [refusedUsage, refused] : script.refusedFormats) {
    if (refused == format && (refusedUsage == 0 || (refusedUsage & usage) != 0)) return true;
  }
  return false;
}

namespace {

// Maps a back buffer format with alpha to the display format it is shown in, since display modes
// are listed without alpha. Other formats map to themselves.
D3DFORMAT DisplayFormatOf(D3DFORMAT format) {
  if (format == D3DFMT_A8R8G8B8) return D3DFMT_X8R8G8B8;
  if (format == D3DFMT_A1R5G5B5) return D3DFMT_X1R5G5B5;
  return format;
}

bool Displayable(D3DFORMAT format) {
  const FormatInfo* info = FindFormat(format);
  return info && info->displayable;
}

// A rule with device type 0 applies to every device type; otherwise the type must match exactly.
bool DisplayFormatRefused(const RecordingScript& script, D3DDEVTYPE type, D3DFORMAT format) {
  for (const auto& [refusedType, refused] : script.refusedDisplayFormats) {
    if (refused == format && (refusedType == 0 || refusedType == type)) return true;
  }
  return false;
}

bool ValidInterval(UINT interval, bool windowed, const D3DCAPS9& caps) {
  // The default interval is 0 and has no bit in the caps, so the test at the end would refuse it.
  if (interval == D3DPRESENT_INTERVAL_DEFAULT) return true;
  if (windowed && interval != D3DPRESENT_INTERVAL_ONE && interval != D3DPRESENT_INTERVAL_IMMEDIATE) return false;
  // Clearing the lowest set bit must leave nothing, so combinations are refused: ONE | TWO is 3,
  // and 3 & 2 is not 0.
  const bool single = (interval & (interval - 1)) == 0;
  return single && (caps.PresentationIntervals & interval) != 0;
}

// Checks the swap chain request and fills in its defaults in place. A failure can leave `p` partly
// completed, so the caller passes a copy. Defaults are filled in before the format checks, which
// then see the final values.
HRESULT CheckSwapChain(const RecordingScript& script, const RecordingAdapter& adapter, const D3DCAPS9& caps,
                       D3DPRESENT_PARAMETERS& p) {
  if (p.SwapEffect < D3DSWAPEFFECT_DISCARD || p.SwapEffect > D3DSWAPEFFECT_COPY) return D3DERR_INVALIDCALL;
  if (p.BackBufferCount > 3) return D3DERR_INVALIDCALL;
  if (p.BackBufferCount == 0) p.BackBufferCount = 1;
  if (p.MultiSampleType > 16) return D3DERR_INVALIDCALL;
  // Multisampling requires the discard swap effect and a back buffer that cannot be locked, as in
  // Direct3D 9.
  if (p.MultiSampleType != D3DMULTISAMPLE_NONE &&
      (p.SwapEffect != D3DSWAPEFFECT_DISCARD || (p.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER)))
    return D3DERR_INVALIDCALL;
  if (p.Windowed) {
    // In a window, unknown or zero values are taken from the desktop format and the scripted
    // window size.
    if (p.BackBufferFormat == D3DFMT_UNKNOWN) p.BackBufferFormat = adapter.desktop.Format;
    if (p.BackBufferWidth == 0) p.BackBufferWidth = script.windowWidth;
    if (p.BackBufferHeight == 0) p.BackBufferHeight = script.windowHeight;
  } else {
    if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0) return D3DERR_INVALIDCALL;
    // Full screen must match a listed mode in size and display format; the refresh rate is not
    // compared. An 800x600 A8R8G8B8 back buffer matches the 800x600 X8R8G8B8 mode.
    const D3DFORMAT display = DisplayFormatOf(p.BackBufferFormat);
    const bool modeFound = std::any_of(adapter.modes.begin(), adapter.modes.end(), [&](const D3DDISPLAYMODE& m) {
      return m.Width == p.BackBufferWidth && m.Height == p.BackBufferHeight && m.Format == display;
    });
    if (!modeFound) return D3DERR_INVALIDCALL;
  }
  if (!Displayable(p.BackBufferFormat)) return D3DERR_INVALIDCALL;
  // A format that the script refuses counts as not available, whereas a malformed request is an
  // invalid call.
  if (DisplayFormatRefused(script, caps.DeviceType, p.BackBufferFormat)) return D3DERR_NOTAVAILABLE;
  if (!ValidInterval(p.PresentationInterval, p.Windowed != 0, caps)) return D3DERR_INVALIDCALL;
  // The depth format is looked at only when an automatic depth buffer is requested, so its value
  // does not matter otherwise.
  if (p.EnableAutoDepthStencil &&
      (!IsDepthFormat(p.AutoDepthStencilFormat) ||
       FormatRefused(script, D3DUSAGE_DEPTHSTENCIL, p.AutoDepthStencilFormat)))
    return D3DERR_INVALIDCALL;
  return D3D_OK;
}

}  // namespace

HRESULT CheckPresentParameters(const RecordingScript& script, UINT adapter, const D3DCAPS9& caps,
                               DWORD behaviorFlags, D3DPRESENT_PARAMETERS* params) {
  if (!params || adapter >= script.adapters.size()) return D3DERR_INVALIDCALL;
  const DWORD kinds = D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                      D3DCREATE_MIXED_VERTEXPROCESSING;
  const DWORD vp = behaviorFlags & kinds;
  // Exactly one vertex processing kind must be given. Software and hardware together are 0x60, and
  // 0x60 & 0x5F leaves 0x40, so the pair is refused, as is none at all.
  if (vp == 0 || (vp & (vp - 1)) != 0) return D3DERR_INVALIDCALL;
  if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && !(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT))
    return D3DERR_NOTAVAILABLE;
  // Works on a copy, so the caller's parameters change only when the whole request is accepted.
  D3DPRESENT_PARAMETERS p = *params;
  if (HRESULT hr = CheckSwapChain(script, script.adapters[adapter], caps, p); Failed(hr)) return hr;
  *params = p;
  return D3D_OK;
}

}  // namespace rec

// ---- RecordingDirect3D --------------------------------------------------------------------------------

// No device made yet.
RecordingDirect3D::RecordingDirect3D(RecordingScript script)
    : m_script(std::make_shared<RecordingScript>(std::move(script))),
      m_lastDevice(std::make_shared<RecordingDevice*>(nullptr)) {}

// Returns null for an unknown adapter, for a type the adapter lacks, and for types other than HAL
// and REF. The pointer leads into the script's own data, so callers that change the caps copy them
// first.
const D3DCAPS9* RecordingDirect3D::FindCaps(UINT adapter, D3DDEVTYPE type) const {
  if (adapter >= m_script->adapters.size()) return nullptr;
  const RecordingAdapter& a = m_script->adapters[adapter];
  if (type == D3DDEVTYPE_HAL && a.hasHal) return &a.halCaps;
  if (type == D3DDEVTYPE_REF && a.hasRef) return &a.refCaps;
  return nullptr;
}

UINT RecordingDirect3D::GetAdapterCount() {
  // The method has no error code to return, so a scripted failure shows up as zero adapters. The
  // log entry holds the count in its result field.
  const UINT count = Scripted("GetAdapterCount") ? 0 : static_cast<UINT>(m_script->adapters.size());
  Record("GetAdapterCount", "", static_cast<HRESULT>(count));
  return count;
}

HRESULT RecordingDirect3D::GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) {
  const std::string args = Hex(adapter) + ", " + Hex(flags);
  // A scripted failure takes effect before the arguments are checked, and the output stays
  // unwritten. The other HRESULT methods of this class follow the same order.
  if (HRESULT hr = Scripted("GetAdapterIdentifier")) return Record("GetAdapterIdentifier", args, hr);
  if (!identifier || adapter >= m_script->adapters.size())
    return Record("GetAdapterIdentifier", args, D3DERR_INVALIDCALL);
  *identifier = m_script->adapters[adapter].identifier;
  return Record("GetAdapterIdentifier", args, D3D_OK);
}

// Does not ask Scripted, so FailCall has no effect on it. An unknown adapter gives an empty text,
// and the error is visible only in the log.
std::string RecordingDirect3D::GetAdapterVersionText(UINT adapter) {
  const bool known = adapter < m_script->adapters.size();
  Record("GetAdapterVersionText", Hex(adapter), known ? D3D_OK : D3DERR_INVALIDCALL);
  return known ? m_script->adapters[adapter].versionText : std::string();
}

// Asked only after a failed GetAdapterIdentifier: the script gives no reason of its own.
std::string RecordingDirect3D::GetAdapterError(UINT adapter) {
  Record("GetAdapterError", Hex(adapter), D3D_OK);
  return Format("the script refuses adapter %u", adapter);
}

UINT RecordingDirect3D::GetAdapterModeCount(UINT adapter, D3DFORMAT format) {
  UINT count = 0;
  // Scripted is asked first, so its counters advance even for an unknown adapter. Either condition
  // gives a count of 0.
  if (!Scripted("GetAdapterModeCount") && adapter < m_script->adapters.size()) {
    for (const D3DDISPLAYMODE& mode : m_script->adapters[adapter].modes) count += mode.Format == format;
  }
  Record("GetAdapterModeCount", Hex(adapter) + ", " + Hex(format), static_cast<HRESULT>(count));
  return count;
}

HRESULT RecordingDirect3D::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) {
  const std::string args = Hex(adapter) + ", " + Hex(format) + ", " + Hex(mode);
  if (HRESULT hr = Scripted("EnumAdapterModes")) return Record("EnumAdapterModes", args, hr);
  if (!out || adapter >= m_script->adapters.size()) return Record("EnumAdapterModes", args, D3DERR_INVALIDCALL);
  UINT index = 0;
  for (const D3DDISPLAYMODE& m : m_script->adapters[adapter].modes) {
    if (m.Format != format) continue;
    // `mode` counts only modes of the requested format. In the default script, R5G6B5 mode 1 is
    // the fifth entry overall, 800x600. An index past the last match falls through to the invalid
    // call below.
    if (index++ == mode) {
      *out = m;
      return Record("EnumAdapterModes", args, D3D_OK);
    }
  }
  return Record("EnumAdapterModes", args, D3DERR_INVALIDCALL);
}

HRESULT RecordingDirect3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
  const std::string args = Hex(adapter);
  if (HRESULT hr = Scripted("GetAdapterDisplayMode")) return Record("GetAdapterDisplayMode", args, hr);
  if (!mode || adapter >= m_script->adapters.size()) return Record("GetAdapterDisplayMode", args, D3DERR_INVALIDCALL);
  *mode = m_script->adapters[adapter].desktop;
  return Record("GetAdapterDisplayMode", args, D3D_OK);
}

HRESULT RecordingDirect3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                           D3DFORMAT backBufferFormat, BOOL windowed) {
  const std::string args = Hex(adapter) + ", " + Hex(type) + ", " + Hex(adapterFormat) + ", " +
                           Hex(backBufferFormat) + ", " + Hex(static_cast<DWORD>(windowed));
  if (HRESULT hr = Scripted("CheckDeviceType")) return Record("CheckDeviceType", args, hr);
  // The caps are not read here; the lookup only establishes that the adapter offers this device
  // type.
  if (!FindCaps(adapter, type)) return Record("CheckDeviceType", args, D3DERR_NOTAVAILABLE);
  if (!windowed && backBufferFormat == D3DFMT_UNKNOWN) return Record("CheckDeviceType", args, D3DERR_INVALIDCALL);
  // An unknown back buffer format means the adapter's own format, which is allowed for windowed
  // use only.
  const D3DFORMAT backBuffer = backBufferFormat == D3DFMT_UNKNOWN ? adapterFormat : backBufferFormat;
  // Both formats must be displayable, map to the same display format and be free of refusals.
  // A8R8G8B8 over X8R8G8B8 passes; R5G6B5 over X8R8G8B8 does not, even in a window.
  const bool usable = rec::Displayable(adapterFormat) && rec::Displayable(backBuffer) &&
                      rec::DisplayFormatOf(backBuffer) == rec::DisplayFormatOf(adapterFormat) &&
                      !rec::DisplayFormatRefused(*m_script, type, adapterFormat) &&
                      !rec::DisplayFormatRefused(*m_script, type, backBuffer);
  return Record("CheckDeviceType", args, usable ? D3D_OK : D3DERR_NOTAVAILABLE);
}

HRESULT RecordingDirect3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                             D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) {
  const std::string args = Hex(adapter) + ", " + Hex(type) + ", " + Hex(adapterFormat) + ", " + rec::Bits(usage) + ", " +
                           Hex(resourceType) + ", " + Hex(checkFormat);
  if (HRESULT hr = Scripted("CheckDeviceFormat")) return Record("CheckDeviceFormat", args, hr);
  if (!FindCaps(adapter, type)) return Record("CheckDeviceFormat", args, D3DERR_NOTAVAILABLE);
  const FormatInfo* info = FindFormat(checkFormat);
  bool ok = info && checkFormat != D3DFMT_INDEX16 && checkFormat != D3DFMT_INDEX32 &&
            !rec::FormatRefused(*m_script, usage, checkFormat);
  // Works in both directions: a depth format needs the depth usage, and a colour format must not
  // ask for it.
  if (ok && IsDepthFormat(checkFormat) != ((usage & D3DUSAGE_DEPTHSTENCIL) != 0)) ok = false;
  if (ok && (usage & D3DUSAGE_RENDERTARGET) && IsCompressedFormat(checkFormat)) ok = false;
  // Surfaces, textures and cube textures are the accepted resource types; volume textures, for
  // one, are reported as not available.
  if (ok && resourceType != D3DRTYPE_SURFACE && resourceType != D3DRTYPE_TEXTURE &&
      resourceType != D3DRTYPE_CUBETEXTURE)
    ok = false;
  return Record("CheckDeviceFormat", args, ok ? D3D_OK : D3DERR_NOTAVAILABLE);
}

HRESULT RecordingDirect3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
  const std::string args = Hex(adapter) + ", " + Hex(type);
  if (HRESULT hr = Scripted("GetDeviceCaps")) return Record("GetDeviceCaps", args, hr);
  const D3DCAPS9* found = FindCaps(adapter, type);
  // A null output outranks a missing device, so that combination is reported as an invalid call.
  if (!caps) return Record("GetDeviceCaps", args, D3DERR_INVALIDCALL);
  if (!found) return Record("GetDeviceCaps", args, D3DERR_NOTAVAILABLE);
  *caps = *found;
  // The ordinal is set on the caller's copy, since the scripted caps need not carry the right
  // adapter number.
  caps->AdapterOrdinal = adapter;
  return Record("GetDeviceCaps", args, D3D_OK);
}

HRESULT RecordingDirect3D::CreateDevice(UINT adapter, D3DDEVTYPE type, WindowHandle focusWindow,
                                        DWORD behaviorFlags, D3DPRESENT_PARAMETERS* params, Device** device) {
  // The window is logged as a word instead of its handle value, which would differ between runs.
  std::string args = Hex(adapter) + ", " + Hex(type) + ", " + (focusWindow ? "window" : "null") + ", " +
                     rec::Bits(behaviorFlags);
  // The text is made before the defaults are filled in, so the log shows what the caller asked
  // for.
  if (params) {
    args += Format(", {%ux%u fmt %s count %u ms %u swap %u win %d depth %d/%s flags %s interval %s}",
                   params->BackBufferWidth, params->BackBufferHeight, Hex(params->BackBufferFormat).c_str(),
                   params->BackBufferCount, params->MultiSampleType, params->SwapEffect, params->Windowed,
                   params->EnableAutoDepthStencil, Hex(params->AutoDepthStencilFormat).c_str(),
                   rec::Bits(params->Flags).c_str(), Hex(params->PresentationInterval).c_str());
  }
  if (HRESULT hr = Scripted("CreateDevice")) return Record("CreateDevice", args, hr);
  if (!device) return Record("CreateDevice", args, D3DERR_INVALIDCALL);
  const D3DCAPS9* caps = FindCaps(adapter, type);
  if (!caps) return Record("CreateDevice", args, D3DERR_NOTAVAILABLE);
  D3DPRESENT_PARAMETERS completed = params ? *params : D3DPRESENT_PARAMETERS{};
  // Null parameters are passed on as null and refused there, so the later write through `params`
  // has a valid target.
  if (HRESULT hr = rec::CheckPresentParameters(*m_script, adapter, *caps, behaviorFlags, params ? &completed : nullptr);
      Failed(hr))
    return Record("CreateDevice", args, hr);
  const DWORD vp = behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                    D3DCREATE_MIXED_VERTEXPROCESSING);
  // Rules are matched against the completed parameters, so a rule for the desktop format also
  // catches a windowed request that left the format unknown. Zero, or a negative `windowed`,
  // matches anything, and the first matching rule decides the result.
  for (const CreateRefusal& rule : m_script->refusedCreates) {
    const bool match =
        (rule.backBufferFormat == 0 || rule.backBufferFormat == completed.BackBufferFormat) &&
        (rule.depthFormat == 0 || (completed.EnableAutoDepthStencil && rule.depthFormat == completed.AutoDepthStencilFormat)) &&
        (rule.vertexProcessing == 0 || rule.vertexProcessing == vp) &&
        (rule.windowed < 0 || rule.windowed == (completed.Windowed ? 1 : 0));
    if (match) return Record("CreateDevice", args, rule.result);
  }
  *params = completed;
  D3DCAPS9 deviceCaps = *caps;
  deviceCaps.AdapterOrdinal = adapter;
  // Reached only after every check and rule has passed, so a refused creation leaves both the
  // caller's parameters and the device pointer unchanged.
  RecordingDevice* created = new RecordingDevice(m_script, deviceCaps, adapter, type, behaviorFlags, completed);
  // The device is given this object's shared holder for the last device, and the next line stores
  // the new device in it. A later creation replaces that entry.
  created->m_state->creatorLink = m_lastDevice;
  *m_lastDevice = created;
  *device = created;
  return Record("CreateDevice", args, D3D_OK);
}

}  // namespace platform::gfx
