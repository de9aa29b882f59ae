// The stage-shader list file: loading every listed stage shader, validation on the device and
// the creation of the render layers.
#include <memory>

#include "foundation/FileSystem.h"
#include "foundation/Tokens.h"
#include "renderer/Log.h"
#include "renderer/Renderer.h"
#include "renderer/Shader.h"

using namespace platform;
using namespace platform::gfx;

namespace {
// Old drivers of that vendor report failures for stage setups they draw fine.
bool SkipsValidation(const AdapterRecord* adapters, uint32_t count) {
  // Without an adapter record the answer is no, so validation goes ahead.
  if (!adapters || count == 0) return false;
  const D3DADAPTER_IDENTIFIER9& id = adapters[0].identifier;
  const uint64_t version = static_cast<uint64_t>(id.DriverVersion);
  // The driver version packs four 16-bit parts, the product in the top one and the build in the
  // lowest. 0x0005000D000A0B00 gives product 5 and build 0x0B00 = 2816, within both limits below.
  const uint32_t product = static_cast<uint32_t>(version >> 48) & 0xFFFF;
  const uint32_t build = static_cast<uint32_t>(version) & 0xFFFF;
  return id.VendorId == 0x10DE && product <= 5 && build <= 2999;
}
}  // namespace

// The previous shaders are released before the file is read, so a failed load does not bring them
// back.
HRESULT CBRG_Renderer::LoadShaderInit(const char* path) {
  m_Queue.FreeShaders();
  uint8_t* data = nullptr;
  uint32_t size = 0;
  if (!m_pFileSystem || Failed(m_pFileSystem->LoadFile(path, &data, &size, 1))) {
    LogPrint(&g_RendererLog, "Error! Cannot load the Shader Initialization file (%s)!\n", path);
    return E_FAIL;
  }
  const char* text = reinterpret_cast<const char*>(data);
  const uint32_t count = CountTokens(text, size);
  if (count == 0) {
    LogPrint(&g_RendererLog, "Error! The Shader Initialization file is empty (%s)!\n", path);
    m_pFileSystem->FreeFile(data);
    return E_FAIL;
  }
  // The list stays local until its files have loaded: the failure return inside the loop frees it
  // and the queue receives no part of it.
  std::unique_ptr<CBRG_Shader[]> shaders(new CBRG_Shader[count]);
  uint32_t loaded = 0;
  uint32_t position = 0;
  char token[kMaxTokenLength + 1];
  while (loaded < count) {
    const uint32_t step = GetToken(text + position, token, size - position);
    if (step == 0) break;
    position += step;
    CBRG_Shader& shader = shaders[loaded];
    // Later shaders start as a copy of the first, so stages and states that their own file leaves
    // out keep the first one's values.
    if (loaded > 0) shader.CopyFrom(shaders[0]);
    shader.SetRenderer(this);
    if (Failed(shader.Load(m_pFileSystem, token))) {
      LogPrint(&g_RendererLog, "The Shader Initialization failed while loading %s!\n", token);
      m_pFileSystem->FreeFile(data);
      return E_FAIL;
    }
    ++loaded;
  }
  m_pFileSystem->FreeFile(data);
  m_Queue.SetShaders(std::move(shaders), static_cast<int32_t>(loaded));
  LogPrint(&g_RendererLog, "The Shader Initialization OK! (%s)\n", path);
  CBRG_Shader* list = m_Queue.Shaders();
  if (m_pDevice && !SkipsValidation(m_pAdapters.get(), m_AdapterCount)) {
    m_pDevice->SetFVF(kStandardFvf);
    LogPrint(&g_RendererLog, "\n Validating Shaders...");
    for (uint32_t j = 0; j < loaded; ++j) {
      // ApplyStates returns early for the current shader; clearing the pointer makes it set the
      // states.
      m_pFrame->memory.currentShader = nullptr;
      list[j].ApplyStates();
      DWORD passes = 0;
      const HRESULT hr = m_pDevice->ValidateDevice(&passes);
      if (Failed(hr)) {
        LogPrint(&g_RendererLog, "Shader %u failed to be validated (%8X)!\n", j, static_cast<uint32_t>(hr));
        // A rejected shader draws like the first one from here on. The first has nothing to fall
        // back to and is kept as it is.
        if (j > 0) list[j].CopyFrom(list[0]);
      }
    }
    m_pFrame->memory.currentShader = nullptr;
    list[0].ApplyStates();
    LogPrint(&g_RendererLog, "Done Validating Shaders!\n");
  }
  // CopyFrom rebuilds a shader's buckets, so the layers are created after the last copy.
  m_Queue.CreateLayers(m_Config.renderStages);
  m_StateCache.Init(m_pDevice);
  m_pFrame->memory.currentShader = nullptr;
  return S_OK;
}
