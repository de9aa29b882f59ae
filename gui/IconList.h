// CGUI_IconList: up to eight icon textures, each a grid of 15 x 15 icons of 32 x 32 texels
// at a 33-texel pitch, with A4R4G4B4 system-memory copies for copying icons into text, and
// the icon groups of "viconlist.dat". Loaded once for the run; main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/Gfx.h"

class CBRG_FileSystem;
class CBRG_Log;
class CBRG_Renderer;
struct TextureRecord;

// One icon: its texture (null when the index names no loaded icon), the system copy,
// u, v of top-left, top-right, bottom-right, bottom-left, and its top-left texel.
struct GUIIconRecord {
  TextureRecord* texture = nullptr;
  platform::gfx::Texture* systemCopy = nullptr;
  float uv[8] = {};
  int32_t x = 0;
  int32_t y = 0;
};

struct GUIIconGroup {
  std::vector<GUIIconRecord> icons;
  int32_t Count() const { return static_cast<int32_t>(icons.size()); }
};

class CGUI_IconList {
 public:
  static constexpr int32_t kMaxTextures = 8;
  static constexpr int32_t kIconsPerTexture = 225;
  static constexpr int32_t kMaxIndex = kMaxTextures * kIconsPerTexture;  // indices stop below
  static constexpr size_t kMaxNumbers = 10000;
  static constexpr size_t kMaxNameLength = 255;

  CGUI_IconList() = default;
  ~CGUI_IconList();
  CGUI_IconList(const CGUI_IconList&) = delete;
  CGUI_IconList& operator=(const CGUI_IconList&) = delete;

  void SetFileManager(CBRG_FileSystem* fileSystem) { m_pFileSystem = fileSystem; }
  void SetLog(CBRG_Log* log) { m_pLog = log; }
  // Textures named by ".\iconlist.dat" (missing file: none) and the groups of
  // "viconlist.dat" found through "FileLoc.dir". 0 without a file system or when a found
  // texture file cannot be made into a system copy; else 1.
  int Load(CBRG_Renderer* renderer);
  // Null when i < 0 or i >= the group count.
  const GUIIconGroup* GetGroup(int32_t i) const;
  int32_t GroupCount() const { return static_cast<int32_t>(m_Groups.size()); }
  // The record of an icon index; an empty record (logged) for indices outside 0..1799, and
  // one without textures when the icon lies outside its texture.
  GUIIconRecord GetIcon(int32_t index) const;
  TextureRecord* GetTexture(int32_t i) const { return (i >= 0 && i < kMaxTextures) ? m_Textures[i] : nullptr; }
  platform::gfx::Texture* GetSystemCopy(int32_t i) const {
    return (i >= 0 && i < kMaxTextures) ? m_SystemCopies[i] : nullptr;
  }
  // Groups from the text of "viconlist.dat" (replacing the old ones).
  void ParseGroups(const char* text, uint32_t length);

 private:
  int LoadTextures(CBRG_Renderer* renderer);
  platform::gfx::Texture* MakeSystemCopy(CBRG_Renderer* renderer, const char* path);
  void LoadGroups();
  void ReleaseAll();
  void Log(const char* text) const;

  TextureRecord* m_Textures[kMaxTextures] = {};
  platform::gfx::Texture* m_SystemCopies[kMaxTextures] = {};
  std::vector<GUIIconGroup> m_Groups;
  CBRG_FileSystem* m_pFileSystem = nullptr;
  CBRG_Log* m_pLog = nullptr;
  CBRG_Renderer* m_pRenderer = nullptr;
};
