// Material texture slots filled by file name: images through the texture manager, or
// "brg_texture" files that give an animated texture (frames with display times) or a detail
// texture (mip levels faded towards white). Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/sys/Sys.h"
#include "renderer/RendererTypes.h"

class CBRG_Renderer;

class CBRG_AnimatedTexture {
 public:
  static constexpr size_t kPathSize = 256;
  static constexpr int32_t kHoldFrame = 0x1;  // flags: the current frame does not advance
  static constexpr uint32_t kDetailDefaultMips = 3000;

  CBRG_AnimatedTexture();
  ~CBRG_AnimatedTexture() { Destroy(); }
  CBRG_AnimatedTexture(const CBRG_AnimatedTexture&) = delete;
  CBRG_AnimatedTexture& operator=(const CBRG_AnimatedTexture&) = delete;

  // Reads a "brg_texture" text ("detail" or "animation"). On failure every texture loaded so
  // far is given back and the object is empty again. 0 or E_FAIL.
  platform::HRESULT Parse(CBRG_Renderer* renderer, const char* resolvedPath, const char* text, uint32_t size);
  // The frame to show at `time`; advances at most one frame per call. Null when empty.
  TextureRecord* GetFrame(float time);
  // Deep copy: one more reference on each frame, last switch and flags 0.
  void CopyFrom(const CBRG_AnimatedTexture& other);
  // Every frame back to the texture manager; all fields zero.
  void Destroy();

  char m_Path[kPathSize];
  TextureRecord** m_pFrames;
  float* m_pDurations;
  int32_t m_CurrentFrame;
  int32_t m_FrameCount;
  float m_LastSwitch;
  int32_t m_Flags;
  CBRG_Renderer* m_pRenderer;
};

// Empties the slot, then fills it from the file: 0 when the slot holds a texture afterwards,
// else E_FAIL with the slot empty. A slot index outside 0..7 is refused (logged, E_FAIL).
platform::HRESULT LoadMaterialTexture(CBRG_Renderer* renderer, TextureSlots* slots, const char* path,
                                      int32_t slotIndex, uint32_t mipLevels, uint32_t skipLevels);
// Empties all eight slots; texture count and has-animation become 0.
void ReleaseMaterialTextures(CBRG_Renderer* renderer, TextureSlots* slots);
// For each slot below the texture count that has an animated texture, the slot's texture
// becomes that texture's frame for `time`. Called by the scene draw for items with animation.
void AdvanceAnimatedTextures(TextureSlots* slots, float time);
