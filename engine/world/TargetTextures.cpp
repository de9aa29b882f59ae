/*
 * Builds and frees two render-target textures that share a single depth surface. Create makes the
 * textures, then the depth surface, then a target record joining each texture's top surface to the
 * shared depth, and finally clears the colours. Each failure after the renderer check goes through
 * Release, which copes with a partly built set.
 */
#include "engine/world/TargetTextures.h"

#include "platform/gfx/Gfx.h"
#include "renderer/Renderer.h"

namespace gfx = platform::gfx;

platform::HRESULT CBRG_TargetTextures::Create(CBRG_Renderer* renderer, const char* mainName, const char* tempName,
                                              int32_t size, uint32_t clearColour) {
  if (renderer == nullptr) return platform::E_FAIL;
  // Frees any earlier pair first, so Create can be called again to change the size.
  Release(renderer);
  CBRG_TextureManager& textures = renderer->TextureManager();
  const char* names[2] = {mainName, tempName};
  for (int k = 0; k < 2; ++k) {
    auto* record = new TextureRecord;
    platform::StrCopy(record->name, sizeof(record->name), names[k]);
    record->flags = TextureRecord::k2D;
    record->usage = gfx::D3DUSAGE_RENDERTARGET;
    record->format = gfx::D3DFMT_R5G6B5;
    record->mipLevels = 1;
    record->width = record->height = static_cast<uint16_t>(size);
    record->depth = 16;
    if (platform::Failed(textures.CreateTexture(record, 1))) {  // the manager freed the record
      Release(renderer);
      return platform::E_FAIL;
    }
    // Stored only after success; a record the manager has already freed must not reach Release.
    m_pTextures[k] = record;
  }
  m_Depth = RenderTargetRecord{};
  m_Depth.width = m_Depth.height = size;
  m_Depth.depthFormat = gfx::D3DFMT_D16;
  m_Depth.flags = RenderTargetRecord::kCreateDepth;
  if (platform::Failed(renderer->CreateRenderTarget(&m_Depth, 1))) {
    Release(renderer);
    return platform::E_FAIL;
  }
  for (int k = 0; k < 2; ++k) {
    RenderTargetRecord& target = m_Targets[k];
    target = RenderTargetRecord{};
    target.width = target.height = size;
    // Both targets borrow this pointer, so the depth surface is released once, through m_Depth.
    target.depthSurface = m_Depth.depthSurface;
    auto* texture = static_cast<gfx::Texture*>(m_pTextures[k]->texture);
    // GetSurfaceLevel adds a reference to the surface, which Release gives back.
    if (texture == nullptr || platform::Failed(texture->GetSurfaceLevel(0, &target.colourSurface))) {
      Release(renderer);
      return platform::E_FAIL;
    }
  }
  if (gfx::Device* device = renderer->GetDevice()) {
    for (RenderTargetRecord& target : m_Targets) {
      if (platform::Succeeded(renderer->SetRenderTarget(&target))) {
        // Only colour is cleared; the depth and stencil values are unused with this flag.
        device->Clear(0, nullptr, gfx::D3DCLEAR_TARGET, clearColour, 1.0f, 0);
      }
    }
    renderer->RestoreRenderTarget();
  }
  return platform::S_OK;
}

// The colour surfaces go first and need no renderer. With a null renderer the textures and depth
// surface stay held, so a later call with the renderer can still free them.
void CBRG_TargetTextures::Release(CBRG_Renderer* renderer) {
  for (RenderTargetRecord& target : m_Targets) {
    if (target.colourSurface != nullptr) target.colourSurface->Release();
    target = RenderTargetRecord{};
  }
  if (renderer == nullptr) return;
  for (TextureRecord*& texture : m_pTextures) {
    if (texture != nullptr) renderer->TextureManager().Release(texture);
    texture = nullptr;
  }
  if (m_Depth.depthSurface != nullptr) renderer->ReleaseRenderTarget(&m_Depth, 1);
}
