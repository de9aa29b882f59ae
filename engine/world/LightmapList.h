// The lightmaps of a portal scene: the square textures of the scene's "LMP" file, indexed from
// 0; brushes name theirs from 1.
#pragma once

#include <cstdint>

#include "platform/sys/Sys.h"

class CBRG_Renderer;
struct TextureRecord;

constexpr uint32_t kLightmapMagic = 0x4D4C5242u;  // "BRLM"
constexpr uint32_t kLightmapHeaderSize = 28;

class CBRG_LightmapList {
 public:
  CBRG_LightmapList() { Init(); }
  ~CBRG_LightmapList() { Clear(); }
  CBRG_LightmapList(const CBRG_LightmapList&) = delete;
  CBRG_LightmapList& operator=(const CBRG_LightmapList&) = delete;

  void Init();
  void SetRenderer(CBRG_Renderer* renderer) { m_pRenderer = renderer; }
  // Loads the file through the renderer's file system. E_FAIL for a missing file, a wrong
  // magic or version, or sizes that run past the file (the list stays empty). A lightmap whose
  // texture cannot be made stays null.
  platform::HRESULT Read(const char* fileName);
  // The same from a file image already in memory.
  platform::HRESULT ReadMemory(const uint8_t* data, uint32_t size);
  TextureRecord* GetAt(uint32_t index) const { return index < m_Count ? m_ppTextures[index] : nullptr; }
  // Releases every texture, last first; the list is empty.
  void Clear();
  uint32_t Count() const { return m_Count; }
  uint32_t StoredValue() const { return m_StoredValue; }

 private:
  CBRG_Renderer* m_pRenderer = nullptr;
  TextureRecord** m_ppTextures = nullptr;
  uint32_t m_StoredValue = 0;
  uint32_t m_Count = 0;
};
