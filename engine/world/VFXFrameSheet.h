// A texture cut into square frames read left to right, top to bottom, with an optional user
// shader. Effect sprite batches and the sky use it.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/sys/Sys.h"

class CBRG_Renderer;
class CBRG_UserShader;
struct TextureRecord;

class CBRG_VFXFrameSheet {
 public:
  CBRG_VFXFrameSheet() = default;
  ~CBRG_VFXFrameSheet() { Free(); }
  CBRG_VFXFrameSheet(const CBRG_VFXFrameSheet&) = delete;
  CBRG_VFXFrameSheet& operator=(const CBRG_VFXFrameSheet&) = delete;

  // Loads the texture (and a non-empty shader name) and builds the frame table. Frame count 0
  // becomes 1; frame size 0 is one frame as wide as the texture. E_FAIL, with the sheet empty,
  // when the texture or shader cannot be had or the texture has no width or height.
  platform::HRESULT Init(CBRG_Renderer* renderer, const char* textureName, const char* shaderName,
                         uint32_t frameSize, uint32_t frameCount);
  // Releases the texture and shader and clears the fields.
  void Free();

  // Four texture-coordinate pairs (left, bottom), (left, top), (right, top), (right, bottom).
  const float* Frame(uint32_t index) const { return &m_pFrames[static_cast<size_t>(index) * 8]; }
  uint32_t FrameCount() const { return m_FrameCount; }
  uint32_t FrameSize() const { return m_FrameSize; }
  TextureRecord* Texture() const { return m_pTexture; }
  CBRG_UserShader* UserShader() const { return m_pUserShader; }
  const char* TextureName() const { return m_TextureName; }

 private:
  std::unique_ptr<float[]> m_pFrames;
  CBRG_Renderer* m_pRenderer = nullptr;
  CBRG_UserShader* m_pUserShader = nullptr;
  TextureRecord* m_pTexture = nullptr;
  uint32_t m_FrameCount = 0;
  uint32_t m_FrameSize = 0;
  char m_TextureName[256] = {};
};
