// The on-screen view of the engine console: a translucent panel over the top half of the
// screen with a border, the last output lines and the input line, drawn with the bitmap font.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/Console.h"
#include "renderer/Font.h"
#include "renderer/RendererTypes.h"

class CBRG_ScreenConsole : public CBRG_Console {
 public:
  static constexpr uint32_t kLineChars = 127;
  static constexpr uint16_t kStageShader = 6;

  CBRG_ScreenConsole() = default;
  ~CBRG_ScreenConsole() override;

  // Loads the font and lays out the panel for the renderer's back buffer. 0 or E_FAIL (the
  // font did not load: nothing is allocated, Layout does nothing).
  platform::HRESULT Create(CBRG_Renderer* renderer, const char* fontFile, const char* textureFile,
                           const char* userShaderFile);
  void SetColours(uint32_t inputColour, uint32_t textColour, uint32_t backgroundColour);
  // Queues the background, the text (when any) and the border.
  void Render();
  // Rewrites the text vertices; `resetScroll` returns to the newest lines.
  void Layout(bool resetScroll);
  void OnChanged() override { Layout(true); }
  void ScrollUp();
  void ScrollDown();

  const CBRG_Font& Font() const { return m_Font; }
  int32_t VisibleLines() const { return m_VisibleLines; }
  int32_t ScrollOffset() const { return m_ScrollOffset; }
  float PanelHeight() const { return m_PanelHeight; }
  int32_t VertexCapacity() const { return m_VertexCapacity; }
  const RenderItem& TextItem() const { return m_TextItem; }
  const RenderItem& BorderItem() const { return m_BorderItem; }
  const RenderItem& BackgroundItem() const { return m_BackgroundItem; }
  const TextVertex* Vertices() const { return m_pVertices.get(); }
  const TextVertex* BorderVertices() const { return m_Border; }

 private:
  void PlacePanel(float width, float height);

  CBRG_Font m_Font;
  RenderItem m_TextItem;
  RenderItem m_BorderItem;
  RenderItem m_BackgroundItem;
  TextVertex m_Border[10] = {};
  std::unique_ptr<TextVertex[]> m_pVertices;
  uint32_t m_TextColour = 0xFFFFFFFF;
  uint32_t m_InputColour = 0xFFFFFFFF;
  uint32_t m_BackgroundColour = 0;
  int32_t m_VisibleLines = 0;
  int32_t m_VertexCapacity = 0;
  int32_t m_ScrollOffset = 0;
  float m_PanelHeight = 0.0f;
};
