// The renderer log's machine report, configuration lines, adapter report and capability report.
#include <sys/utsname.h>

#include <cstring>
#include <string>
#include <vector>

#include "renderer/Log.h"
#include "renderer/Renderer.h"

using namespace platform;
using namespace platform::gfx;

namespace {
CBRG_Log* RLog() { return &g_RendererLog; }

// Kilobytes of a /proc/meminfo field; 0 when missing.
uint64_t MemInfoKb(const std::string& text, const char* key) {
  // The key includes its colon, so the number starts right behind it. strtoull skips the padding
  // and stops at the unit: "MemTotal:   16384 kB" gives 16384.
  const size_t at = text.find(key);
  if (at == std::string::npos) return 0;
  return std::strtoull(text.c_str() + at + std::strlen(key), nullptr, 10);
}

// If the read yields no bytes, the fields all come out as 0 and the report prints zeros instead of
// failing.
void LogMemory() {
  std::vector<uint8_t> bytes;
  ReadWholeFile("/proc/meminfo", bytes);
  const std::string text(bytes.begin(), bytes.end());
  // The fields are in kilobytes; the log shows bytes.
  const uint64_t total = MemInfoKb(text, "MemTotal:") * 1024, available = MemInfoKb(text, "MemAvailable:") * 1024;
  const uint64_t swapTotal = MemInfoKb(text, "SwapTotal:") * 1024, swapFree = MemInfoKb(text, "SwapFree:") * 1024;
  // Percentage of memory not available, rounded down: 16000 total with 4000 available gives 75. A
  // total of 0 would divide by zero, so it reports 0.
  const unsigned load = total ? static_cast<unsigned>((total - available) * 100 / total) : 0;
  LogPrintLevel(RLog(), 0, "...Physical Memory = %llu/%llu\n", static_cast<unsigned long long>(available),
                static_cast<unsigned long long>(total));
  // The figures under this label are the swap space, free then total.
  LogPrintLevel(RLog(), 0, "...Virtual Memory = %llu/%llu\n", static_cast<unsigned long long>(swapFree),
                static_cast<unsigned long long>(swapTotal));
  LogPrintLevel(RLog(), 0, "...Memory Load = %u\n\n", load);
}

void LogSystem() {
  utsname name{};
  LogPrintLevel(RLog(), 0, "System Version...\n");
  if (uname(&name) != 0) {
    // Keeps the blank lines that close the section even when there is nothing to show.
    LogPrintLevel(RLog(), 0, "\n\n");
    return;
  }
  LogPrintLevel(RLog(), 0, "...%s %s %s\n", name.sysname, name.release, name.machine);
  LogPrintLevel(RLog(), 0, "...%s\n\n", name.version);
}
}  // namespace

// Also fills m_CpuInfo, so it does more than log. A failed detection costs only the processor
// section; memory and system lines are still written.
void CBRG_Renderer::LogMachineReport() {
  LogPrintLevel(RLog(), 0, "Brisgle, Started: %s \n", LocalTimeText().c_str());
  if (Failed(DetectCpuInfo(&m_CpuInfo))) {
    LogPrintLevel(RLog(), 2, "Error:: Failed to detect CPU Information\n");
  } else {
    LogPrintLevel(RLog(), 0, "Processor Info...\n");
    LogPrintLevel(RLog(), 0, "...Manufacturer = %s\n", m_CpuInfo.manufacturer);
    LogPrintLevel(RLog(), 0, "...Name = %s\n", m_CpuInfo.name);
    LogPrintLevel(RLog(), 0, "...Family, Model, Type, Stepping = %u, %u, %u, %u\n", m_CpuInfo.family, m_CpuInfo.model,
                  m_CpuInfo.type, m_CpuInfo.stepping);
    LogPrintLevel(RLog(), 0, "...Speed = %f MHz\n", static_cast<double>(m_CpuInfo.speed));
    LogPrintLevel(RLog(), 0, "...Streaming SIMD Extensions = %s\n", (m_CpuInfo.features & 0x00100000) ? "yes" : "no");
  }
  LogMemory();
  LogSystem();
}

// Prints the requested settings from m_Config. Nothing is read from the device, so it can run
// before one exists.
void CBRG_Renderer::LogConfiguration() {
  LogPrintLevel(RLog(), 0, "Initializing Renderer...\n");
  LogPrintLevel(RLog(), 0, "...Windowed = %d\n", m_Config.windowed);
  LogPrintLevel(RLog(), 0, "...Size (%dx%d)\n", m_Config.width, m_Config.height);
  LogPrintLevel(RLog(), 0, "...Pixel Format = %d\n", m_Config.backBufferFormat);
  LogPrintLevel(RLog(), 0, "...BackBufferCount = %d\n", m_Config.backBufferCount);
  LogPrintLevel(RLog(), 0, "...Multisample = %d\n", m_Config.multisample);
  // The setting stores the off switch, so it is flipped here: tnlOff 0 prints 1.
  LogPrintLevel(RLog(), 0, "...TNL = %d\n", m_Config.tnlOff ? 0 : 1);
  LogPrintLevel(RLog(), 0, "...Adapter = %d\n", m_Config.adapter);
  LogPrintLevel(RLog(), 0, "\n");
}

void CBRG_Renderer::LogAdapterIds(const D3DADAPTER_IDENTIFIER9& id) {
  // The version packs four 16-bit parts, highest first: 0x0001000200030004 prints as 1.2.3.4. The
  // top part needs no mask because the unsigned shift leaves only 16 bits.
  const uint64_t version = static_cast<uint64_t>(id.DriverVersion);
  LogPrintLevel(RLog(), 0, "Version : %u.%u.%u.%u\n", static_cast<unsigned>(version >> 48),
                static_cast<unsigned>((version >> 32) & 0xFFFF), static_cast<unsigned>((version >> 16) & 0xFFFF),
                static_cast<unsigned>(version & 0xFFFF));
  LogPrintLevel(RLog(), 0, "VendorId : %u\n", id.VendorId);
  LogPrintLevel(RLog(), 0, "DeviceId : %u\n", id.DeviceId);
  LogPrintLevel(RLog(), 0, "SubSysId : %u\n", id.SubSysId);
  LogPrintLevel(RLog(), 0, "Revision : %u\n", id.Revision);
  const GUID& g = id.DeviceIdentifier;
  LogPrintLevel(RLog(), 0, "GUID : %X-%X-%X-%X%X-%X%X%X%X%X%X\n", g.Data1, g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  LogPrintLevel(RLog(), 0, "WHQL : %u\n\n", id.WHQLLevel);
}

// The index is used unchecked, so it must be below m_AdapterCount. Numeric ids are printed only
// when the adapter gives no version text.
void CBRG_Renderer::LogAdapterNames(uint32_t a) {
  const D3DADAPTER_IDENTIFIER9& id = m_pAdapters[a].identifier;
  // The extra zeroed byte keeps a terminator in place even when a name fills its whole array,
  // which the %s below depends on.
  char description[sizeof(id.Description) + 1] = {};
  char driver[sizeof(id.Driver) + 1] = {};
  std::memcpy(description, id.Description, BoundedLength(id.Description, sizeof(id.Description)));
  std::memcpy(driver, id.Driver, BoundedLength(id.Driver, sizeof(id.Driver)));
  LogPrintLevel(RLog(), 0, "Description : %s\n", description);
  LogPrintLevel(RLog(), 0, "Driver : %s\n", driver);
  // A driver that names its version in text (OpenGL) has no numeric ids either.
  const std::string versionText = m_pD3D->GetAdapterVersionText(a);
  if (!versionText.empty()) {
    LogPrintLevel(RLog(), 0, "Version : %s\n\n", versionText.c_str());
  } else {
    LogAdapterIds(id);
  }
}

// Walks adapters, then their devices, then each device's modes. An adapter without an identity
// still has its devices and modes listed.
void CBRG_Renderer::LogAdapters() {
  for (uint32_t a = 0; a < m_AdapterCount; ++a) {
    const AdapterRecord& adapter = m_pAdapters[a];
    if (!adapter.identityError.empty()) {
      // Unidentified: no names and no numbers to report, only why.
      LogPrintLevel(RLog(), 2, "ERROR:: Adapter %u: %s\n\n", a, adapter.identityError.c_str());
    } else {
      LogAdapterNames(a);
    }
    for (int32_t d = 0; d < adapter.deviceCount; ++d) {
      const DeviceRecord& device = adapter.devices[d];
      // Passing a null string to %s is undefined, so a nameless device prints as empty.
      LogPrintLevel(RLog(), 0, "\tDevice %d : %s\n", d, device.name ? device.name : "");
      for (int32_t m = 0; m < device.modeCount; ++m)
        LogPrintLevel(RLog(), 0, "\t\t%dx%d (%s)\n", device.modes[m].width, device.modes[m].height,
                      GetD3DFormatName(device.modes[m].format));
    }
  }
}

// Needs a live device and filled m_Caps, as neither is checked. It also sets m_VertexShaderVersion
// and m_PixelShaderVersion at the end, so code that reads those depends on this call having run.
void CBRG_Renderer::LogDeviceCaps() {
  // Ordered by name, not by bit value, and the log follows this order. A capability bit with no
  // row here goes unreported.
  static const struct {
    DWORD bit;
    const char* line;
  } kDevCaps[] = {
      {0x20000, "\t\tD3DDEVCAPS_CANBLTSYSTONONLOCAL\n"}, {0x800, "\t\tD3DDEVCAPS_CANRENDERAFTERFLIP\n"},
      {0x400, "\t\tD3DDEVCAPS_DRAWPRIMTLVERTEX\n"},       {0x10, "\t\tD3DDEVCAPS_EXECUTESYSTEMMEMORY\n"},
      {0x20, "\t\tD3DDEVCAPS_EXECUTEVIDEOMEMORY\n"},      {0x80000, "\t\tD3DDEVCAPS_HWRASTERIZATION\n"},
      {0x10000, "\t\tD3DDEVCAPS_HWTRANSFORMANDLIGHT\n"},  {0x1000000, "\t\tD3DDEVCAPS_NPATCHES\n"},
      {0x100000, "\t\tD3DDEVCAPS_PUREDEVICE\n"},          {0x200000, "\t\tD3DDEVCAPS_QUINTICRTPATCHES\n"},
      {0x400000, "\t\tD3DDEVCAPS_RTPATCHES\n"},           {0x800000, "\t\tD3DDEVCAPS_RTPATCHHANDLEZERO\n"},
      {0x4000, "\t\tD3DDEVCAPS_SEPARATETEXTUREMEMORIES\n"}, {0x1000, "\t\tD3DDEVCAPS_TEXTURENONLOCALVIDMEM\n"},
      {0x100, "\t\tD3DDEVCAPS_TEXTURESYSTEMMEMORY\n"},    {0x200, "\t\tD3DDEVCAPS_TEXTUREVIDEOMEMORY\n"},
      {0x40, "\t\tD3DDEVCAPS_TLVERTEXSYSTEMMEMORY\n"},    {0x80, "\t\tD3DDEVCAPS_TLVERTEXVIDEOMEMORY\n"},
  };
  const D3DCAPS9& caps = m_Caps;
  LogPrintLevel(RLog(), 0, "\nDevice CAPS:\n\n");
  LogPrintLevel(RLog(), 0, "Available video memory = %d\n", static_cast<int>(m_pDevice->GetAvailableTextureMem()));
  LogPrintLevel(RLog(), 0, "\tDevice Type: ");
  // The label above ends without a newline, so each case, the default too, has to finish the line.
  switch (caps.DeviceType) {
    case D3DDEVTYPE_HAL: LogPrintLevel(RLog(), 0, "HAL\n"); break;
    case D3DDEVTYPE_REF: LogPrintLevel(RLog(), 0, "REF\n"); break;
    case D3DDEVTYPE_SW: LogPrintLevel(RLog(), 0, "SW\n"); break;
    default: LogPrintLevel(RLog(), 0, "NOT DEFINED\n"); break;
  }
  LogPrintLevel(RLog(), 0, "\tDevice Caps:\n");
  for (const auto& entry : kDevCaps)
    if (caps.DevCaps & entry.bit) g_RendererLog.PrintText(entry.line);
  LogPrintLevel(RLog(), 0, "\n");
  LogPrintLevel(RLog(), 0, "\tMax Texture Width x Height = (%dx%d)\n", static_cast<int>(caps.MaxTextureWidth),
                static_cast<int>(caps.MaxTextureHeight));
  LogPrintLevel(RLog(), 0, "\tMax Texture Stages = %d\n", static_cast<int>(caps.MaxTextureBlendStages));
  LogPrintLevel(RLog(), 0, "\tMax Simultaneous Texture = %d\n", static_cast<int>(caps.MaxSimultaneousTextures));
  LogPrintLevel(RLog(), 0, "\tMax Lights = %d\n", static_cast<int>(caps.MaxActiveLights));
  LogPrintLevel(RLog(), 0, "\tMax Primitive Count = %d\n", static_cast<int>(caps.MaxPrimitiveCount));
  LogPrintLevel(RLog(), 0, "\tMax Blend Matrices = %d\n", static_cast<int>(caps.MaxVertexBlendMatrices));
  LogPrintLevel(RLog(), 0, "\tMax Blend Matrix Index = %d\n", static_cast<int>(caps.MaxVertexBlendMatrixIndex));
  // Direct3D keeps the major version in the second-lowest byte and the minor in the lowest:
  // 0xFFFE0300 gives 3 and 0.
  const DWORD vsMajor = D3DSHADER_VERSION_MAJOR(caps.VertexShaderVersion);
  const DWORD vsMinor = D3DSHADER_VERSION_MINOR(caps.VertexShaderVersion);
  const DWORD psMajor = D3DSHADER_VERSION_MAJOR(caps.PixelShaderVersion);
  const DWORD psMinor = D3DSHADER_VERSION_MINOR(caps.PixelShaderVersion);
  LogPrintLevel(RLog(), 0, "\tVertex Shader Version = %d.%d\n", static_cast<int>(vsMajor), static_cast<int>(vsMinor));
  LogPrintLevel(RLog(), 0, "\tPixel Shader Version = %d.%d\n", static_cast<int>(psMajor), static_cast<int>(psMinor));
  LogPrintLevel(RLog(), 0, "\n");
  // Folds major and minor into one number, so 1 and 4 become about 1.4. This works for minors 0 to
  // 9, and since 0.1 is not exact in binary, thresholds are better compared with some slack than
  // for equality.
  m_VertexShaderVersion = static_cast<float>(vsMajor) + static_cast<float>(vsMinor) * 0.1f;
  m_PixelShaderVersion = static_cast<float>(psMajor) + static_cast<float>(psMinor) * 0.1f;
}
