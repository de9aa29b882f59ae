// A textured screen rectangle: four pre-transformed vertices and six indices queued as one
// render item. The front end's backgrounds and the loading screen's pictures and bar use it.
#pragma once

#include <cstdint>

#include "platform/window/Window.h"
#include "renderer/RendererTypes.h"

class CBRG_Renderer;
class CBRG_UserShader;
struct TextureRecord;

class CHXO_ScreenQuad {
 public:
  // x, y, z, rhw, diffuse, u, v.
  struct Vertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
  };
  static constexpr int32_t kVertexFormat = 324;  // XYZRHW | DIFFUSE | TEX1
  static constexpr int32_t kStride = 28;

  CHXO_ScreenQuad();
  virtual ~CHXO_ScreenQuad();
  CHXO_ScreenQuad(const CHXO_ScreenQuad&) = delete;
  CHXO_ScreenQuad& operator=(const CHXO_ScreenQuad&) = delete;

  // Releases what was loaded, then loads the texture and, when a name is given, the user
  // shader; `value` is the item's stage shader. Non-zero when loaded.
  int Load(CBRG_Renderer* renderer, const char* texture, const char* shader, int32_t unused, uint16_t value);
  void Release();
  void SetRect(int32_t x, int32_t y, int32_t width, int32_t height);
  void SetRectFrom(const platform::RECT& rect);
  void UpdateVertices();
  // Fraction clamped to 0..1; full keeps the whole picture squeezed instead of cut.
  void SetFill(float fraction, int32_t full, int32_t vertical);
  // Queues the item when loaded.
  void Draw();
  bool IsLoaded() const { return m_bLoaded; }
  const Vertex* Vertices() const { return m_Vertices; }

 private:
  Vertex m_Vertices[4];
  uint16_t m_Indices[6] = {0, 3, 2, 0, 2, 1};
  RenderItem m_Item;
  TextureRecord* m_pTexture = nullptr;
  CBRG_UserShader* m_pShader = nullptr;
  bool m_bLoaded = false;
  CBRG_Renderer* m_pRenderer = nullptr;
  platform::RECT m_Rect{0, 0, 0, 0};
};
