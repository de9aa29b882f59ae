// CHXO_ScreenQuad: one textured rectangle in screen pixels drawn through the renderer, for the
// loading screen and its progress bar and the character-screen backgrounds. Main thread only.
#pragma once

#include <cstdint>

#include "renderer/RendererTypes.h"

class CBRG_Renderer;
class CBRG_UserShader;
struct TextureRecord;

// A quad's texture and user shader: loads them into the item (texture flags 5, one level;
// false when the texture does not load), and gives both back and clears the item.
bool LoadQuadTexture(CBRG_Renderer* renderer, RenderItem& item, TextureRecord*& texture, CBRG_UserShader*& shader,
                     const char* textureName, const char* shaderName);
void ReleaseQuadTexture(CBRG_Renderer* renderer, RenderItem& item, TextureRecord*& texture, CBRG_UserShader*& shader);

class CHXO_ScreenQuad {
 public:
  // Pre-transformed, coloured, one texture: x, y, z, rhw, colour, u, v (28 bytes).
  struct Vertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
  };
  static constexpr int32_t kVertexFormat = 324;
  static constexpr int32_t kStride = 28;

  CHXO_ScreenQuad();
  virtual ~CHXO_ScreenQuad();
  CHXO_ScreenQuad(const CHXO_ScreenQuad&) = delete;
  CHXO_ScreenQuad& operator=(const CHXO_ScreenQuad&) = delete;

  // Releases what was loaded, then loads the texture and, when a name is given, the user
  // shader. Non-zero when the texture loaded; a quad without it is never drawn.
  int Load(CBRG_Renderer* renderer, const char* texture, const char* shader, int32_t unused, uint16_t userValue);
  void Release();
  void SetRect(int32_t x, int32_t y, int32_t width, int32_t height);
  void SetRectFrom(const int32_t rect[4]);  // left, top, right, bottom
  // Corners from the rectangle; texture coordinates (0, 0), (0, 1), (1, 1), (1, 0).
  void UpdateVertices();
  // A progress bar: the fraction (clamped to 0..1, NaN as 0) of the rectangle from the left
  // (or from the bottom when vertical); the picture cut, or squeezed when full.
  void SetFill(float fraction, int full, int vertical);
  void Draw();

  int IsLoaded() const { return m_Loaded; }
  const Vertex* Vertices() const { return m_Vertices; }
  const RenderItem& Item() const { return m_Item; }
  int32_t Left() const { return m_Left; }
  int32_t Top() const { return m_Top; }
  int32_t Right() const { return m_Right; }
  int32_t Bottom() const { return m_Bottom; }

 private:
  Vertex m_Vertices[4];
  uint16_t m_Indices[6] = {0, 3, 2, 0, 2, 1};
  RenderItem m_Item;
  TextureRecord* m_pTexture = nullptr;
  CBRG_UserShader* m_pShader = nullptr;
  int32_t m_Loaded = 0;
  CBRG_Renderer* m_pRenderer = nullptr;
  int32_t m_Left = 0, m_Top = 0, m_Right = 0, m_Bottom = 0;
};
