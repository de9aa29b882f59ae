// A pair of R5G6B5 render-target textures of one size, a main one and a temporary one, sharing
// one D16 depth surface, each ready to be drawn into through the renderer.
#pragma once

#include <cstdint>

#include "platform/sys/Sys.h"
#include "renderer/RendererTypes.h"

class CBRG_Renderer;

class CBRG_TargetTextures {
 public:
  enum Which : int { kMain = 0, kTemp = 1 };

  CBRG_TargetTextures() = default;
  CBRG_TargetTextures(const CBRG_TargetTextures&) = delete;
  CBRG_TargetTextures& operator=(const CBRG_TargetTextures&) = delete;

  // The main texture, then the temporary one, then the depth surface; both textures cleared to
  // the colour. On any failure what was made is released and E_FAIL returned.
  platform::HRESULT Create(CBRG_Renderer* renderer, const char* mainName, const char* tempName, int32_t size,
                           uint32_t clearColour);
  void Release(CBRG_Renderer* renderer);
  bool Exist() const { return m_pTextures[kMain] != nullptr; }
  TextureRecord* Texture(Which which) const { return m_pTextures[which]; }
  RenderTargetRecord* Target(Which which) { return &m_Targets[which]; }

 private:
  TextureRecord* m_pTextures[2] = {};
  RenderTargetRecord m_Depth;
  RenderTargetRecord m_Targets[2];
};
