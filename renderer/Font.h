// The 256-glyph bitmap font: a ".fnt" file of glyph cells, a texture and a user shader; text
// becomes screen-space quads (pre-transformed vertices) queued as one draw.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/sys/Sys.h"

class CBRG_Renderer;
class CBRG_UserShader;
struct TextureRecord;

// A text vertex: pre-transformed position, colour, one coordinate pair (28 bytes).
struct TextVertex {
  float x, y, z, rhw;
  uint32_t colour;
  float u, v;
};
constexpr int32_t kTextVertexFormat = 324;  // XYZRHW | DIFFUSE | TEX1
constexpr int32_t kTextVertexStride = 28;

struct FontGlyph {
  uint32_t x;
  uint32_t y;
  uint32_t width;
};

struct GlyphCoords {
  float left, top, right, bottom;
};

class CBRG_Font {
 public:
  static constexpr uint32_t kFileSize = 3076;  // cell height and 256 glyph records

  CBRG_Font() = default;
  ~CBRG_Font();
  CBRG_Font(const CBRG_Font&) = delete;
  CBRG_Font& operator=(const CBRG_Font&) = delete;

  void SetRenderer(CBRG_Renderer* renderer) { m_pRenderer = renderer; }
  // Reads the glyph file through the renderer's file system, takes the texture from the
  // texture manager and the user shader from its cache (a missing shader is no failure).
  // 0 or E_FAIL.
  platform::HRESULT Load(const char* fontFile, const char* textureFile, const char* userShaderFile);
  // Gives the texture and the user shader back to their caches.
  void Release();
  // Six vertices per character from (x, y), at most capacity / 6 characters, stopping after
  // the first character whose right edge passes the viewport width. The number written.
  uint32_t BuildTextQuads(uint32_t x, uint32_t y, const char* text, uint32_t colour, TextVertex* vertices,
                          uint32_t capacity) const;
  // Queues the text as one draw with the given stage shader. E_FAIL for an empty text or an
  // unloaded font.
  platform::HRESULT DrawText(uint32_t x, uint32_t y, const char* text, uint32_t colour, uint16_t stageShader);
  // Sum of the glyph widths and the cell height. 1 when something was written.
  int MeasureText(const char* text, uint32_t* width, uint32_t* height) const;

  bool IsLoaded() const { return m_pTexture != nullptr; }
  uint32_t CellHeight() const { return m_CellHeight; }
  const FontGlyph& Glyph(uint8_t c) const { return m_Glyphs[c]; }
  const GlyphCoords& Coords(uint8_t c) const { return m_Coords[c]; }
  TextureRecord* Texture() const { return m_pTexture; }
  CBRG_UserShader* UserShader() const { return m_pUserShader; }
  CBRG_Renderer* Renderer() const { return m_pRenderer; }

 private:
  // The six vertices of one glyph at (x, y).
  void WriteGlyph(float x, float y, uint8_t c, uint32_t colour, TextVertex* out) const;

  CBRG_Renderer* m_pRenderer = nullptr;
  TextureRecord* m_pTexture = nullptr;
  CBRG_UserShader* m_pUserShader = nullptr;
  uint32_t m_CellHeight = 0;
  GlyphCoords m_Coords[256] = {};
  FontGlyph m_Glyphs[256] = {};
};
