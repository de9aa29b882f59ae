// The front-end renderer: outside the world it draws the main-menu screens (the lit preview
// characters and their backgrounds, the interface, the console on top), at most one frame per
// 21 ms unless a redraw is asked, and it rides out a lost device. Main thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/gfx/GfxTypes.h"
#include "renderer/Font.h"

class CBRG_Renderer;
struct LayerRenderStates;
class CBRG_ScreenConsole;
class CGUI_Manager;
class IHXO_PreviewModel;
struct CharCreationData;
struct CharModelSlot;

// What a front-end frame shows, filled by the game each frame.
struct FrontEndFrameView {
  uint32_t screen = 0;
  bool creationRecord = false;
  bool charBackground = false;            // the selection screen's background quad
  IHXO_PreviewModel* selectionPreview = nullptr;
  IHXO_PreviewModel* creationPreview = nullptr;  // only while shown
  IHXO_PreviewModel* const* carousel = nullptr;  // 16 entries on the carousel page
  int32_t carouselFirst = 0;
  int32_t carouselSelection = -1;
  const CharCreationData* carouselTable = nullptr;
  const CharModelSlot* carouselSlots = nullptr;  // 16 records with their "CharDistance"
  bool consoleOpen = false;
};

// Layers of a front-end frame: background, characters (-1 none), interface; light index.
struct FrontEndLayers {
  int32_t background;
  int32_t characters;
  int32_t interfaceLayer;
  uint32_t light;
};
FrontEndLayers PlanFrontEndLayers(const FrontEndFrameView& view);

class CHXO_GameRenderer {
 public:
  static constexpr uint32_t kFrameMs = 20;  // frames at least 21 ms apart

  CHXO_GameRenderer();
  virtual ~CHXO_GameRenderer();
  CHXO_GameRenderer(const CHXO_GameRenderer&) = delete;
  CHXO_GameRenderer& operator=(const CHXO_GameRenderer&) = delete;

  void SetRenderer(CBRG_Renderer* renderer) { m_pRenderer = renderer; }
  void SetGui(CGUI_Manager* gui) { m_pGui = gui; }
  void SetConsole(CBRG_ScreenConsole* console) { m_pConsole = console; }
  // The engine's release and re-creation of its render targets around a device reset.
  void SetDeviceHooks(std::function<void()> lost, std::function<void()> reset);
  // The frame's contents and the background quads (the selection's or the creation's).
  void SetView(std::function<FrontEndFrameView()> view) { m_View = std::move(view); }
  void SetBackgroundDrawer(std::function<void(bool creation)> draw) { m_DrawBackground = std::move(draw); }

  // Loads "iarial.fnt" with "iarial.tga" and "TEXT.USH" once the engine runs; 0 or E_FAIL.
  int LoadFont();
  // One front-end frame; true when one was drawn.
  bool RenderFrame();
  void RequestRedraw() { m_Redraw = 1; }
  bool RedrawRequested() const { return m_Redraw != 0; }
  float* ViewMatrix() { return m_View4x4; }
  uint32_t LastFrameTime() const { return m_dwLastFrame; }
  const CBRG_Font& Font() const { return m_Font; }
  CBRG_Font& Font() { return m_Font; }

 private:
  // A layer's light slot as it was before the frame.
  struct MenuLightSlot {
    uint32_t index = 0;
    int32_t mode = 0;
    platform::gfx::D3DLIGHT9 light{};
  };
  // Sets and enables the menu light `index`, also in the light block of `layer` (restored
  // from `saved` after the frame); the block, or null.
  LayerRenderStates* SetMenuLight(uint32_t index, int32_t layer, MenuLightSlot& saved);
  void RenderCharSelectScene(const FrontEndFrameView& view, int32_t& layer);

  CBRG_Renderer* m_pRenderer = nullptr;
  CBRG_Font m_Font;
  CGUI_Manager* m_pGui = nullptr;
  CBRG_ScreenConsole* m_pConsole = nullptr;
  std::function<void()> m_OnLost;
  std::function<void()> m_OnReset;
  std::function<FrontEndFrameView()> m_View;
  std::function<void(bool)> m_DrawBackground;
  float m_View4x4[16];
  uint32_t m_dwLastFrame = 0;
  uint8_t m_Redraw = 0;
};
