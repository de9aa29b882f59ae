// Screen console: panel layout, colours, text layout from the console's lines and scrolling.
#include "engine/ScreenConsole.h"

#include "platform/sys/Sys.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "renderer/Renderer.h"

using platform::E_FAIL;
using platform::HRESULT;
using platform::S_OK;

namespace {

// Two triangles, kept at the front of the vertex array ahead of the text.
constexpr uint32_t kBackgroundVertices = 6;
constexpr uint32_t kLineX = 5;

}  // namespace

CBRG_ScreenConsole::~CBRG_ScreenConsole() {
  m_pVertices.reset();
  m_Font.Release();
}

HRESULT CBRG_ScreenConsole::Create(CBRG_Renderer* renderer, const char* fontFile, const char* textureFile,
                                   const char* userShaderFile) {
  // Dropped before the font loads, so a failure leaves no vertex array. Layout and Render test for
  // that and do nothing.
  m_pVertices.reset();
  m_Font.SetRenderer(renderer);
  if (renderer == nullptr || !platform::Succeeded(m_Font.Load(fontFile, textureFile, userShaderFile))) return E_FAIL;
  const platform::gfx::D3DSURFACE_DESC& backBuffer = renderer->BackBufferDesc();
  // Whole lines in the top half; a cell taller than that leaves no visible line.
  const uint64_t lineHeight = static_cast<uint64_t>(m_Font.CellHeight()) + 2;
  // With a 768-pixel back buffer and 14-pixel cells, a line takes 16 pixels and 384 / 16 gives 24
  // lines. The upper bound keeps the capacity computed below within int32_t.
  m_VisibleLines = static_cast<int32_t>(std::min<uint64_t>(backBuffer.Height / 2 / lineHeight, INT32_MAX / 768));
  m_PanelHeight = static_cast<float>(lineHeight * static_cast<uint64_t>(m_VisibleLines) + 3);
  // 768 vertices are 128 quads of six, enough for the 127 characters a line is cut to. For 24
  // lines the array holds 18438 vertices.
  m_VertexCapacity = m_VisibleLines * 768 + static_cast<int32_t>(kBackgroundVertices);
  m_pVertices = std::make_unique<TextVertex[]>(static_cast<size_t>(m_VertexCapacity));

  m_TextItem = RenderItem{};
  m_TextItem.primitiveType = platform::gfx::D3DPT_TRIANGLELIST;
  // Text starts right after the background in the shared array. Its vertex and primitive counts
  // stay 0 until Layout fills them in.
  m_TextItem.vertexData = m_pVertices.get() + kBackgroundVertices;
  m_TextItem.vertexFormat = kTextVertexFormat;
  m_TextItem.stride = kTextVertexStride;
  m_TextItem.textures.textures[0] = m_Font.Texture();
  m_TextItem.textures.textureCount = 1;
  m_TextItem.userShader = m_Font.UserShader();
  m_TextItem.stageShader = kStageShader;

  m_BorderItem = RenderItem{};
  m_BorderItem.primitiveType = platform::gfx::D3DPT_LINELIST;
  m_BorderItem.vertexData = m_Border;
  m_BorderItem.vertexCount = 10;
  m_BorderItem.primitiveCount = 5;
  m_BorderItem.vertexFormat = kTextVertexFormat;
  m_BorderItem.stride = kTextVertexStride;
  m_BorderItem.stageShader = kStageShader;

  // Copied from the text item for the same format and shaders, then pointed at the first six
  // vertices and stripped of the font texture.
  m_BackgroundItem = m_TextItem;
  m_BackgroundItem.vertexData = m_pVertices.get();
  m_BackgroundItem.vertexCount = 6;
  m_BackgroundItem.primitiveCount = 2;
  m_BackgroundItem.textures = TextureSlots{};

  // One less than the width puts the right border on the last pixel column, x = 1023 for a width
  // of 1024.
  PlacePanel(static_cast<float>(backBuffer.Width) - 1.0f, m_PanelHeight);
  return S_OK;
}

void CBRG_ScreenConsole::PlacePanel(float w, float h) {
  // Keeps the colour already in the vertex, so placing the panel does not undo SetColours.
  const auto corner = [](TextVertex& v, float x, float y) { v = {x, y, 0.0f, 1.0f, v.colour, 0.0f, 0.0f}; };
  TextVertex* background = m_pVertices.get();
  corner(background[0], 0.0f, 0.0f);
  corner(background[1], w, 0.0f);
  corner(background[2], 0.0f, h);
  corner(background[3], 0.0f, h);
  corner(background[4], w, 0.0f);
  corner(background[5], w, h);
  // Marks off the input line. A height of 387 with 14-pixel cells gives y = 372, the same row
  // Layout computes for the input text.
  const float separator = h - static_cast<float>(m_Font.CellHeight()) - 1.0f;
  const float lines[5][4] = {{0, 0, w, 0}, {w, 0, w, h}, {w, h, 0, h}, {0, h, 0, 0}, {0, separator, w, separator}};
  for (int i = 0; i < 5; ++i) {
    corner(m_Border[i * 2], lines[i][0], lines[i][1]);
    corner(m_Border[i * 2 + 1], lines[i][2], lines[i][3]);
  }
}

// Call after Create, which allocates the array holding the background vertices. Text and input
// colours show from the next Layout, because they are written into the quads there.
void CBRG_ScreenConsole::SetColours(uint32_t inputColour, uint32_t textColour, uint32_t backgroundColour) {
  m_InputColour = inputColour;
  m_TextColour = textColour;
  m_BackgroundColour = backgroundColour;
  if (m_pVertices) {
    for (uint32_t i = 0; i < kBackgroundVertices; ++i) m_pVertices[i].colour = backgroundColour;
  }
  for (TextVertex& v : m_Border) v.colour = textColour;
}

void CBRG_ScreenConsole::Layout(bool resetScroll) {
  if (resetScroll) m_ScrollOffset = 0;
  if (!m_pVertices) return;
  const auto held = static_cast<int32_t>(Output().Count());
  const int32_t first = held - m_ScrollOffset - m_VisibleLines;
  TextVertex* const base = m_pVertices.get() + kBackgroundVertices;
  const auto room = static_cast<uint32_t>(m_VertexCapacity) - kBackgroundVertices;
  uint32_t written = 0;
  int32_t index = 0;
  int32_t shown = 0;
  char line[kLineChars + 1];
  for (PoolNode* node = Output().First(); node != nullptr && shown < m_VisibleLines && written < room;
       node = node->next, ++index) {
    if (index < first) continue;
    // Cuts a long line to kLineChars, so that one line cannot use up the vertex room of the
    // others.
    platform::StrCopy(line, sizeof line, static_cast<const char*>(node->data));
    written += m_Font.BuildTextQuads(kLineX, 1 + static_cast<uint32_t>(shown) * m_Font.CellHeight(), line,
                                     m_TextColour, base + written, room - written);
    ++shown;
  }
  const auto inputY = static_cast<uint32_t>(std::lround(m_PanelHeight)) - m_Font.CellHeight() - 1;
  // The input line is not cut: the room left and the viewport edge bound it.
  if (written < room) {
    written += m_Font.BuildTextQuads(kLineX, inputY, Input(), m_InputColour, base + written, room - written);
  }
  m_TextItem.vertexCount = static_cast<int32_t>(written);
  // Comes to written / 3, since the six background vertices added are the two triangles taken off
  // again: 600 text vertices give 606 / 3 - 2 = 200.
  m_TextItem.primitiveCount = static_cast<int32_t>((written + kBackgroundVertices) / 3) - 2;
}

void CBRG_ScreenConsole::Render() {
  CBRG_Renderer* renderer = m_Font.Renderer();
  if (renderer == nullptr || !m_pVertices) return;
  // Submitted from back to front: panel, text, then border. The text item is left out when it has
  // no vertices.
  renderer->Submit(m_BackgroundItem);
  if (m_TextItem.vertexCount > 0) renderer->Submit(m_TextItem);
  renderer->Submit(m_BorderItem);
}

void CBRG_ScreenConsole::ScrollUp() {
  const auto held = static_cast<int32_t>(Output().Count());
  if (m_ScrollOffset + m_VisibleLines >= held) {
    // The furthest scroll puts the oldest line at the top: 30 lines with 24 visible stop at an
    // offset of 6. With fewer lines than fit this goes negative, and the check below brings it
    // back to 0.
    m_ScrollOffset = held - m_VisibleLines;
  } else {
    ++m_ScrollOffset;
  }
  if (m_ScrollOffset < 0) m_ScrollOffset = 0;
  // False keeps the offset just set; true would jump back to the newest lines.
  Layout(false);
}

void CBRG_ScreenConsole::ScrollDown() {
  if (m_ScrollOffset != 0) --m_ScrollOffset;
  Layout(false);
}
