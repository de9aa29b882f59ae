// Screen quad: loading, placing, the progress fill and drawing.
#include "client/frontend/ScreenQuad.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/Gfx.h"
#include "renderer/Renderer.h"

bool LoadQuadTexture(CBRG_Renderer* renderer, RenderItem& item, TextureRecord*& texture, CBRG_UserShader*& shader,
                     const char* textureName, const char* shaderName) {
  // Gives back what the caller's references hold and clears the item, so they must be null or
  // valid on entry, and a failed load leaves the item empty.
  ReleaseQuadTexture(renderer, item, texture, shader);
  if (!renderer || !textureName || !textureName[0]) return false;
  texture = renderer->TextureManager().FindOrLoad(textureName, 5, 1, 0, 0);
  if (!texture) return false;
  if (shaderName && shaderName[0]) shader = renderer->UserShaderCache().Acquire(shaderName);
  item.textures.textures[0] = texture;
  item.textures.textureCount = 1;
  item.userShader = shader;
  return true;
}

void ReleaseQuadTexture(CBRG_Renderer* renderer, RenderItem& item, TextureRecord*& texture, CBRG_UserShader*& shader) {
  if (renderer) {
    if (texture) renderer->TextureManager().Release(texture);
    if (shader) renderer->UserShaderCache().Release(shader);
  }
  // These are the caller's own pointers; nulling them makes a second release harmless.
  texture = nullptr;
  shader = nullptr;
  item.textures = TextureSlots{};
  item.userShader = nullptr;
}

CHXO_ScreenQuad::CHXO_ScreenQuad() {
  // Positions are already in screen space, hence rhw 1; opaque white leaves the texture's colours
  // unchanged.
  for (Vertex& v : m_Vertices) v = Vertex{0.0f, 0.0f, 0.0f, 1.0f, 0xFFFFFFFFu, 0.0f, 0.0f};
  m_Item.primitiveType = platform::gfx::D3DPT_TRIANGLELIST;
  // The item points into this object's own arrays, so later corner changes need no new binding; a
  // copied quad would still point at the original's arrays.
  m_Item.vertexData = m_Vertices;
  m_Item.indexData = m_Indices;
  m_Item.vertexCount = 4;
  m_Item.indexCount = 6;
  m_Item.primitiveCount = 2;
  m_Item.stride = kStride;
  m_Item.vertexFormat = kVertexFormat;
  UpdateVertices();
}

CHXO_ScreenQuad::~CHXO_ScreenQuad() { Release(); }

int CHXO_ScreenQuad::Load(CBRG_Renderer* renderer, const char* texture, const char* shader, int32_t,
                          uint16_t userValue) {
  Release();
  // Set after Release, which does not reset it, and kept even when the texture then fails to load.
  m_Item.stageShader = userValue;
  m_pRenderer = renderer;
  if (!renderer || !texture) return 0;
  m_pTexture = renderer->TextureManager().FindOrLoad(texture, 5, 1, 0, 0);
  if (!m_pTexture) return 0;
  if (shader && shader[0]) m_pShader = renderer->UserShaderCache().Acquire(shader);
  m_Item.textures = TextureSlots{};
  m_Item.textures.textures[0] = m_pTexture;
  m_Item.textures.textureCount = 1;
  m_Item.userShader = m_pShader;
  // Set only once the texture is held: Draw and the hand-back in Release both depend on it.
  m_Loaded = 1;
  return 1;
}

void CHXO_ScreenQuad::Release() {
  if (m_Loaded && m_pRenderer) {
    if (m_pTexture) m_pRenderer->TextureManager().Release(m_pTexture);
    if (m_pShader) m_pRenderer->UserShaderCache().Release(m_pShader);
  }
  m_pTexture = nullptr;
  m_pShader = nullptr;
  m_Item.textures = TextureSlots{};
  m_Item.userShader = nullptr;
  m_Loaded = 0;
  m_pRenderer = nullptr;
}

void CHXO_ScreenQuad::SetRect(int32_t x, int32_t y, int32_t width, int32_t height) {
  m_Left = x;
  m_Top = y;
  m_Right = x + width;
  m_Bottom = y + height;
  UpdateVertices();
}

void CHXO_ScreenQuad::SetRectFrom(const int32_t rect[4]) {
  m_Left = rect[0];
  m_Top = rect[1];
  m_Right = rect[2];
  m_Bottom = rect[3];
  UpdateVertices();
}

void CHXO_ScreenQuad::UpdateVertices() {
  const float l = static_cast<float>(m_Left), t = static_cast<float>(m_Top);
  const float r = static_cast<float>(m_Right), b = static_cast<float>(m_Bottom);
  // Top left, bottom left, bottom right, top right. The triangles in m_Indices and the corner
  // numbers in SetFill rely on this order.
  const float corners[4][4] = {{l, t, 0, 0}, {l, b, 0, 1}, {r, b, 1, 1}, {r, t, 1, 0}};
  for (int i = 0; i < 4; ++i) {
    m_Vertices[i].x = corners[i][0];
    m_Vertices[i].y = corners[i][1];
    m_Vertices[i].u = corners[i][2];
    m_Vertices[i].v = corners[i][3];
  }
}

// Works from the stored rectangle without changing it. SetRect, SetRectFrom and UpdateVertices
// restore the whole quad, so the fill has to be set again after them.
void CHXO_ScreenQuad::SetFill(float fraction, int full, int vertical) {
  // std::clamp would let a NaN through, since its comparisons are all false.
  if (std::isnan(fraction)) fraction = 0.0f;
  fraction = std::clamp(fraction, 0.0f, 1.0f);
  const float f = full ? 1.0f : fraction;
  // Starts from the whole rectangle, so an earlier fill, perhaps in the other direction, leaves no
  // trace.
  UpdateVertices();
  if (vertical) {
    // The top edge moves down: from 100 to 300 at a fraction of 0.25, y is 250 and v is 0.75,
    // showing the picture's lowest quarter; with full, v is 0 and the whole picture is squeezed
    // in.
    const float y = static_cast<float>(m_Top) + (1.0f - fraction) * static_cast<float>(m_Bottom - m_Top);
    m_Vertices[0].y = m_Vertices[3].y = y;
    m_Vertices[0].v = m_Vertices[3].v = 1.0f - f;
  } else {
    const float x = static_cast<float>(m_Left) + fraction * static_cast<float>(m_Right - m_Left);
    m_Vertices[2].x = m_Vertices[3].x = x;
    m_Vertices[2].u = m_Vertices[3].u = f;
  }
}

void CHXO_ScreenQuad::Draw() {
  if (m_Loaded && m_pRenderer) m_pRenderer->Submit(m_Item);
}
