// The renderer's program holders: loading at start and after a reset, release before a reset
// and at shut-down.
#include "renderer/GpuPrograms.h"
#include "renderer/Log.h"
#include "renderer/Renderer.h"

using namespace platform;

// Releasing first lets this run again after a reset without leaking the old holders. A skinning
// failure does not stop the billboard load; it is returned at the end. Failed holders stay
// allocated until ReleaseVertexShaders.
HRESULT CBRG_Renderer::LoadVertexShaders() {
  ReleaseVertexShaders();
  m_pSkinningShader = new CBRG_SkinningShader(this);
  const HRESULT skinning = m_pSkinningShader->Load(this);
  LogPrint(&g_RendererLog, Succeeded(skinning) ? "Skinning Shader Loaded!\n" : "Failed to load Skinning Shader!\n");
  m_pBillboardShader = new CBRG_BillboardShader(this);
  if (Failed(m_pBillboardShader->Load(this))) {
    LogPrint(&g_RendererLog, "Failed to load Billboard Shader!\n");
    return E_FAIL;
  }
  LogPrint(&g_RendererLog, "Billboard Shader Loaded!\n");
  return skinning;
}

// Replaces any earlier holder. After a failed load the pointer is still set, so a non-null pointer
// does not mean the shader is usable.
HRESULT CBRG_Renderer::LoadBlurShader() {
  ReleaseBlurShader();
  m_pBlurShader = new CBRG_BlurPixelShader(this);
  if (Failed(m_pBlurShader->Load(this))) {
    LogPrint(&g_RendererLog, "ERROR::Blurring Pixel Shader not loaded!\n");
    return E_FAIL;
  }
  LogPrint(&g_RendererLog, "Blurring Pixel Shader Loaded!\n");
  return S_OK;
}

// Each holder gets its Release before the delete, and the nulls make a repeated call harmless.
void CBRG_Renderer::ReleaseVertexShaders() {
  if (m_pBillboardShader) m_pBillboardShader->Release();
  delete m_pBillboardShader;
  m_pBillboardShader = nullptr;
  if (m_pSkinningShader) m_pSkinningShader->Release();
  delete m_pSkinningShader;
  m_pSkinningShader = nullptr;
}

void CBRG_Renderer::ReleaseBlurShader() {
  if (m_pBlurShader) m_pBlurShader->Release();
  delete m_pBlurShader;
  m_pBlurShader = nullptr;
}
