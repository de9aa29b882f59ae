// Screen quads: loading, placing, filling and queueing.
#include "client/core/ScreenQuad.h"

#include <algorithm>

#include "platform/gfx/Gfx.h"
#include "renderer/Renderer.h"

CHXO_ScreenQuad::CHXO_ScreenQuad() {
  for (Vertex& v : m_Vertices) v = Vertex{0.0f, 0.0f, 0.0f, 1.0f, 0xFFFFFFFFu, 0.0f, 0.0f};
  m_Item.primitiveType = platform::gfx::D3DPT_TRIANGLELIST;
  // The item points into this object's own arrays, so changes to m_Vertices need no new binding.
  m_Item.vertexData = m_Vertices;
  m_Item.indexData = m_Indices;
  m_Item.vertexCount = 4;
  m_Item.indexCount = 6;
  m_Item.primitiveCount = 2;
  m_Item.vertexFormat = kVertexFormat;
  m_Item.stride = kStride;
  UpdateVertices();
}

CHXO_ScreenQuad::~CHXO_ScreenQuad() { Release(); }

int CHXO_ScreenQuad::Load(CBRG_Renderer* renderer, const char* texture, const char* shader, int32_t,
                          uint16_t value) {
  // Gives back the earlier texture and shader first, while m_pRenderer still names the renderer
  // they came from.
  Release();
  m_Item.stageShader = value;
  m_pRenderer = renderer;
  if (!renderer || !texture) return 0;
  m_pTexture = renderer->TextureManager().FindOrLoad(texture, TextureRecord::k2D | TextureRecord::kManaged, 1, 0, 1);
  if (!m_pTexture) return 0;
  // The shader is optional, and its result does not decide whether the load succeeds.
  if (shader && shader[0]) m_pShader = renderer->UserShaderCache().Acquire(shader);
  m_Item.textures.textures[0] = m_pTexture;
  m_Item.textures.textureCount = 1;
  m_Item.userShader = m_pShader;
  // Set last: Draw and the giving back in Release both depend on it, so a failed load draws
  // nothing.
  m_bLoaded = true;
  return 1;
}

void CHXO_ScreenQuad::Release() {
  if (m_bLoaded && m_pRenderer) {
    if (m_pTexture) m_pRenderer->TextureManager().Release(m_pTexture);
    if (m_pShader) m_pRenderer->UserShaderCache().Release(m_pShader);
  }
  m_pTexture = nullptr;
  m_pShader = nullptr;
  // The item holds its own copies of the pointers, which must go along with the members.
  m_Item.textures = TextureSlots{};
  m_Item.userShader = nullptr;
  m_bLoaded = false;
  m_pRenderer = nullptr;
}

void CHXO_ScreenQuad::SetRect(int32_t x, int32_t y, int32_t width, int32_t height) {
  m_Rect = platform::RECT{x, y, x + width, y + height};
  // Rewrites all four corners, which undoes an earlier SetFill; set the fill again after moving
  // the rectangle.
  UpdateVertices();
}

void CHXO_ScreenQuad::SetRectFrom(const platform::RECT& rect) {
  m_Rect = rect;
  UpdateVertices();
}

void CHXO_ScreenQuad::UpdateVertices() {
  const float left = static_cast<float>(m_Rect.left), top = static_cast<float>(m_Rect.top);
  const float right = static_cast<float>(m_Rect.right), bottom = static_cast<float>(m_Rect.bottom);
  // Top-left, bottom-left, bottom-right, top-right.
  const float corners[4][4] = {{left, top, 0, 0}, {left, bottom, 0, 1}, {right, bottom, 1, 1}, {right, top, 1, 0}};
  // Touches position and texture coordinates only; z, rhw and colour stay as the constructor set
  // them.
  for (int i = 0; i < 4; ++i) {
    m_Vertices[i].x = corners[i][0];
    m_Vertices[i].y = corners[i][1];
    m_Vertices[i].u = corners[i][2];
    m_Vertices[i].v = corners[i][3];
  }
}

void CHXO_ScreenQuad::SetFill(float fraction, int32_t full, int32_t vertical) {
  fraction = std::clamp(fraction, 0.0f, 1.0f);
  const float f = full ? 1.0f : fraction;
  // Starts from the whole rectangle, so a previous fill, even along the other axis, leaves no
  // trace.
  UpdateVertices();
  if (vertical) {
    // Fills from the bottom up by lowering the top edge. With top 100, bottom 300 and fraction
    // 0.25, y is 250; the top v is 0.75 when cut, or 0 when the whole picture is squeezed in.
    const float y = static_cast<float>(m_Rect.top) + (1.0f - fraction) * static_cast<float>(m_Rect.bottom - m_Rect.top);
    m_Vertices[0].y = m_Vertices[3].y = y;
    m_Vertices[0].v = m_Vertices[3].v = 1.0f - f;
  } else {
    // Fills from the left by moving the right edge: 0 to 200 at 0.25 ends at x 50, with u 0.25
    // when cut or 1 when squeezed.
    const float x = static_cast<float>(m_Rect.left) + fraction * static_cast<float>(m_Rect.right - m_Rect.left);
    m_Vertices[2].x = m_Vertices[3].x = x;
    m_Vertices[2].u = m_Vertices[3].u = f;
  }
}

void CHXO_ScreenQuad::Draw() {
  if (m_bLoaded && m_pRenderer) m_pRenderer->Submit(m_Item);
}
