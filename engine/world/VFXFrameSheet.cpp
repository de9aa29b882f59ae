// Texture sheets of square frames.
#include "engine/world/VFXFrameSheet.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "renderer/Renderer.h"

using platform::E_FAIL;
using platform::HRESULT;
using platform::S_OK;

HRESULT CBRG_VFXFrameSheet::Init(CBRG_Renderer* renderer, const char* textureName, const char* shaderName,
                                 uint32_t frameSize, uint32_t frameCount) {
  // Runs before m_pRenderer is overwritten, so a sheet that is initialised again gives its old
  // texture and shader back to the renderer they came from.
  Free();
  if (renderer == nullptr || textureName == nullptr) return E_FAIL;
  m_pRenderer = renderer;
  m_pTexture = renderer->TextureManager().FindOrLoad(textureName, 5, 255, 0, 1);
  if (shaderName != nullptr && shaderName[0] != '\0') {
    m_pUserShader = renderer->UserShaderCache().Acquire(shaderName);
    if (m_pUserShader == nullptr) {
      // The texture reference is already held here; returning without Free would leave the sheet
      // half filled.
      Free();
      return E_FAIL;
    }
  }
  // A texture without a size would divide the table by zero.
  if (m_pTexture == nullptr || m_pTexture->width == 0 || m_pTexture->height == 0) {
    Free();
    return E_FAIL;
  }
  std::strncpy(m_TextureName, textureName, sizeof(m_TextureName) - 1);
  m_TextureName[sizeof(m_TextureName) - 1] = '\0';
  const float width = m_pTexture->width;
  const float height = m_pTexture->height;
  if (frameCount == 0) frameCount = 1;
  if (frameSize == 0) {
    frameSize = m_pTexture->width;
    frameCount = 1;
  }
  // No more frames than the texture holds: the count comes from an effect file.
  const uint64_t across = std::max<uint64_t>(1, m_pTexture->width / frameSize);
  // Both divisions are held to at least 1, so a frame larger than the texture still leaves one
  // entry. A 256 by 128 texture with frames of 64 gives 4 across and 2 down, and a requested count
  // of 20 becomes 8.
  const uint64_t down = std::max<uint64_t>(1, m_pTexture->height / frameSize);
  frameCount = static_cast<uint32_t>(std::min<uint64_t>(frameCount, across * down));
  m_FrameCount = frameCount;
  m_FrameSize = frameSize;
  m_pFrames = std::make_unique<float[]>(static_cast<size_t>(frameCount) * 8);
  const uint64_t size = frameSize;
  uint64_t x = 0;
  uint64_t y = 0;
  for (uint32_t i = 0; i < frameCount; ++i) {
    const float left = static_cast<float>(x) / width;
    const float right = static_cast<float>(x + size) / width;
    const float top = static_cast<float>(y) / height;
    const float bottom = static_cast<float>(y + size) / height;
    float* f = &m_pFrames[static_cast<size_t>(i) * 8];
    f[0] = left;
    f[1] = bottom;
    f[2] = left;
    f[3] = top;
    f[4] = right;
    f[5] = top;
    f[6] = right;
    f[7] = bottom;
    x += size;
    // Wraps when the next frame would not fit whole. At width 100 and size 32 the frames start at
    // 0, 32 and 64; 96 + 32 exceeds 100, so the row ends and the last 4 columns stay unused.
    if (x + size > m_pTexture->width) {
      x = 0;
      y += size;
    }
  }
  return S_OK;
}

// Nulls each pointer after its release, so a second call, such as the destructor's after a failed
// Init, releases nothing twice.
void CBRG_VFXFrameSheet::Free() {
  if (m_pRenderer != nullptr) {
    if (m_pTexture != nullptr) m_pRenderer->TextureManager().Release(m_pTexture);
    if (m_pUserShader != nullptr) m_pRenderer->UserShaderCache().Release(m_pUserShader);
  }
  m_pTexture = nullptr;
  m_pUserShader = nullptr;
  m_pFrames.reset();
  m_FrameCount = 0;
  m_FrameSize = 0;
  m_TextureName[0] = '\0';
}
