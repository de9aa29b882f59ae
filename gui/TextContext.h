// What text boxes render with: the 32-bit canvas, the three fonts, the seven texture spaces
// (lockable managed A4R4G4B4 textures of 512 x 512) and the GUI clock whose tick gates
// re-rendering. The UI project owns one; tests build it directly. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/text/Text.h"
#include "renderer/RendererTypes.h"

class CBRG_Renderer;
class CBRG_Log;

// The process's GUI tick: raised by the manager for the frames in which dirty text renders.
class CGUI_Clock {
 public:
  void Raise() { m_Tick = true; }
  void Lower() { m_Tick = false; }
  bool IsRaised() const { return m_Tick; }

 private:
  bool m_Tick = false;
};

class CGUI_TextContext {
 public:
  static constexpr int32_t kSpaceCount = 7;
  static constexpr int32_t kSpaceSize = 512;

  CGUI_TextContext() : m_Canvas(kSpaceSize, kSpaceSize) {}
  ~CGUI_TextContext();
  CGUI_TextContext(const CGUI_TextContext&) = delete;
  CGUI_TextContext& operator=(const CGUI_TextContext&) = delete;

  platform::text::Canvas& Canvas() { return m_Canvas; }
  CGUI_Clock& Clock() { return m_Clock; }
  // The main GUI font, the 10-pixel font and the 12-pixel "Arial".
  platform::text::Font* MainFont() const { return m_pMainFont.get(); }
  platform::text::Font* MiniFont() const { return m_pMiniFont.get(); }
  platform::text::Font* ArialFont() const { return m_pArialFont.get(); }
  void SetFonts(std::unique_ptr<platform::text::Font> main, std::unique_ptr<platform::text::Font> mini,
                std::unique_ptr<platform::text::Font> arial);

  // Creates the seven spaces ("texturespace_0".."texturespace_6") once; false for a space
  // whose texture could not be made (it stays without texture). Logs one line per space.
  bool CreateSpaces(CBRG_Renderer* renderer, CBRG_Log* log);
  bool HasSpaces() const { return m_SpacesCreated; }
  // Space i (0..6), or null.
  TextureRecord* Space(int32_t i) { return (i >= 0 && i < kSpaceCount) ? &m_Spaces[i] : nullptr; }

 private:
  platform::text::Canvas m_Canvas;
  CGUI_Clock m_Clock;
  std::unique_ptr<platform::text::Font> m_pMainFont;
  std::unique_ptr<platform::text::Font> m_pMiniFont;
  std::unique_ptr<platform::text::Font> m_pArialFont;
  TextureRecord m_Spaces[kSpaceCount];
  bool m_SpacesCreated = false;
};
