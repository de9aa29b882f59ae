// The renderer log and the name tables of its reports.
#include "renderer/Log.h"

#include "platform/sys/Sys.h"

using namespace platform::gfx;

// Formats renderer messages into one shared log and turns Direct3D codes into names for its
// reports. The two variadic print functions only collect their arguments; LogPrintV does the
// formatting on the stack and passes the finished text to the log given by the caller. The name
// functions are independent of the log: they return string literals, so a caller can put the
// result straight into a message and never frees it.
CBRG_Log g_RendererLog;

// Takes a va_list because a variadic function cannot pass its own "..." on to another one. A null
// log drops the message before any formatting is done.
static void LogPrintV(CBRG_Log* log, const char* format, va_list args) {
  if (!log) return;
  char text[CBRG_Log::kLineSize];
  platform::FormatBoundedV(text, sizeof(text), format, args);
  // The text goes in as data, already expanded, so it must not be handed to a function that would
  // read it as a format again.
  log->PrintText(text);
}

// Gives the same output as LogPrint; the level is accepted but has no effect on what is written.
void LogPrintLevel(CBRG_Log* log, int /*level*/, const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogPrintV(log, format, args);
  // Has to run in the function that called va_start, after LogPrintV has consumed the arguments.
  va_end(args);
}

void LogPrint(CBRG_Log* log, const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogPrintV(log, format, args);
  va_end(args);
}

namespace {
struct FormatName {
  D3DFORMAT format;
  const char* name;
};
// Searched by value rather than indexed, because format values are not consecutive: the DXT and
// YUV formats are four-character codes and D3DFMT_FORCE_DWORD is 0x7fffffff. The order of the
// entries therefore does not matter.
constexpr FormatName kFormatNames[] = {
    {D3DFMT_UNKNOWN, "D3DFMT_UNKNOWN"},       {D3DFMT_R8G8B8, "D3DFMT_R8G8B8"},
    {D3DFMT_A8R8G8B8, "D3DFMT_A8R8G8B8"},     {D3DFMT_X8R8G8B8, "D3DFMT_X8R8G8B8"},
    {D3DFMT_R5G6B5, "D3DFMT_R5G6B5"},         {D3DFMT_X1R5G5B5, "D3DFMT_X1R5G5B5"},
    {D3DFMT_A1R5G5B5, "D3DFMT_A1R5G5B5"},     {D3DFMT_A4R4G4B4, "D3DFMT_A4R4G4B4"},
    {D3DFMT_R3G3B2, "D3DFMT_R3G3B2"},         {D3DFMT_A8, "D3DFMT_A8"},
    {D3DFMT_A8R3G3B2, "D3DFMT_A8R3G3B2"},     {D3DFMT_X4R4G4B4, "D3DFMT_X4R4G4B4"},
    {D3DFMT_A8P8, "D3DFMT_A8P8"},             {D3DFMT_P8, "D3DFMT_P8"},
    {D3DFMT_L8, "D3DFMT_L8"},                 {D3DFMT_A8L8, "D3DFMT_A8L8"},
    {D3DFMT_A4L4, "D3DFMT_A4L4"},             {D3DFMT_V8U8, "D3DFMT_V8U8"},
    {D3DFMT_L6V5U5, "D3DFMT_L6V5U5"},         {D3DFMT_X8L8V8U8, "D3DFMT_X8L8V8U8"},
    {D3DFMT_UYVY, "D3DFMT_UYVY"},             {D3DFMT_YUY2, "D3DFMT_YUY2"},
    {D3DFMT_DXT1, "D3DFMT_DXT1"},             {D3DFMT_DXT2, "D3DFMT_DXT2"},
    {D3DFMT_DXT3, "D3DFMT_DXT3"},             {D3DFMT_DXT4, "D3DFMT_DXT4"},
    {D3DFMT_DXT5, "D3DFMT_DXT5"},             {D3DFMT_D16, "D3DFMT_D16"},
    {D3DFMT_D16_LOCKABLE, "D3DFMT_D16_LOCKABLE"}, {D3DFMT_D32, "D3DFMT_D32"},
    {D3DFMT_D24X8, "D3DFMT_D24X8"},           {D3DFMT_D24X4S4, "D3DFMT_D24X4S4"},
    {D3DFMT_VERTEXDATA, "D3DFMT_VERTEXDATA"}, {D3DFMT_INDEX16, "D3DFMT_INDEX16"},
    {D3DFMT_INDEX32, "D3DFMT_INDEX32"},       {D3DFMT_FORCE_DWORD, "D3DFMT_FORCE_DWORD"},
};
// Adding or removing a format means changing this count as well, or the build stops here.
static_assert(sizeof(kFormatNames) / sizeof(kFormatNames[0]) == 36);
}  // namespace

const char* GetD3DFormatName(D3DFORMAT format) {
  for (const FormatName& entry : kFormatNames)
    if (entry.format == format) return entry.name;
  // An unlisted value gets the same text as D3DFMT_UNKNOWN itself, so a report cannot tell the two
  // apart.
  return "D3DFMT_UNKNOWN";
}

// Matches exact codes, not success or failure in general: a success code other than D3D_OK also
// ends in "Unknown". Two labels with equal values would not compile, so an alias of a listed code
// cannot be added.
const char* GetD3DErrorName(platform::HRESULT result) {
  switch (result) {
    case D3D_OK: return "D3D_OK";
    case D3DERR_WRONGTEXTUREFORMAT: return "D3DERR_WRONGTEXTUREFORMAT";
    case D3DERR_UNSUPPORTEDCOLOROPERATION: return "D3DERR_UNSUPPORTEDCOLOROPERATION";
    case D3DERR_UNSUPPORTEDCOLORARG: return "D3DERR_UNSUPPORTEDCOLORARG";
    case D3DERR_UNSUPPORTEDALPHAOPERATION: return "D3DERR_UNSUPPORTEDALPHAOPERATION";
    case D3DERR_UNSUPPORTEDALPHAARG: return "D3DERR_UNSUPPORTEDALPHAARG";
    case D3DERR_TOOMANYOPERATIONS: return "D3DERR_TOOMANYOPERATIONS";
    case D3DERR_CONFLICTINGTEXTUREFILTER: return "D3DERR_CONFLICTINGTEXTUREFILTER";
    case D3DERR_UNSUPPORTEDFACTORVALUE: return "D3DERR_UNSUPPORTEDFACTORVALUE";
    case D3DERR_CONFLICTINGRENDERSTATE: return "D3DERR_CONFLICTINGRENDERSTATE";
    case D3DERR_UNSUPPORTEDTEXTUREFILTER: return "D3DERR_UNSUPPORTEDTEXTUREFILTER";
    case D3DERR_DRIVERINTERNALERROR: return "D3DERR_DRIVERINTERNALERROR";
    case D3DERR_NOTFOUND: return "D3DERR_NOTFOUND";
    case D3DERR_MOREDATA: return "D3DERR_MOREDATA";
    case D3DERR_DEVICELOST: return "D3DERR_DEVICELOST";
    case D3DERR_DEVICENOTRESET: return "D3DERR_DEVICENOTRESET";
    case D3DERR_NOTAVAILABLE: return "D3DERR_NOTAVAILABLE";
    case D3DERR_INVALIDDEVICE: return "D3DERR_INVALIDDEVICE";
    case D3DERR_INVALIDCALL: return "D3DERR_INVALIDCALL";
    case D3DERR_DRIVERINVALIDCALL: return "D3DERR_DRIVERINVALIDCALL";
    case D3DERR_OUTOFVIDEOMEMORY: return "D3DERR_OUTOFVIDEOMEMORY";
    case D3DERR_WASSTILLDRAWING: return "D3DERR_WASSTILLDRAWING";
    case platform::E_FAIL: return "E_FAIL";
    case platform::E_OUTOFMEMORY: return "E_OUTOFMEMORY";
    case platform::E_INVALIDARG: return "E_INVALIDARG";
    case platform::E_NOTIMPL: return "E_NOTIMPL";
    default: return "Unknown";
  }
}
