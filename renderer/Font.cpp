// Bitmap font: ".fnt" reading, glyph coordinates, text quads, queued text and measuring.
#include "renderer/Font.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/FileSystem.h"
#include "renderer/Log.h"
#include "renderer/Renderer.h"
#include "renderer/UserShaderCache.h"

using platform::E_FAIL;
using platform::HRESULT;
using platform::S_OK;

namespace {

// Turns a fixed-size glyph file and a texture into text drawn as screen-space triangles. Load
// fills the glyph cells, the cell height and the normalised coordinates, and WriteGlyph combines
// the three into six vertices. BuildTextQuads writes them into the caller's array, DrawText into
// an array of its own that it submits to the renderer, and MeasureText sums the same widths
// without drawing. SetRenderer has to come before Load, because the file system, texture manager
// and shader cache are reached through the renderer.
constexpr int32_t kFontTextureFlags = 5;

}  // namespace

CBRG_Font::~CBRG_Font() { Release(); }

// Both resources go back through the renderer, so it must still be alive when a font that was
// given one is destroyed. Clearing the pointers makes a second call do nothing.
void CBRG_Font::Release() {
  if (m_pRenderer == nullptr) return;
  if (m_pTexture != nullptr) m_pRenderer->TextureManager().Release(m_pTexture);
  if (m_pUserShader != nullptr) m_pRenderer->UserShaderCache().Release(m_pUserShader);
  m_pTexture = nullptr;
  m_pUserShader = nullptr;
}

HRESULT CBRG_Font::Load(const char* fontFile, const char* textureFile, const char* userShaderFile) {
  if (m_pRenderer == nullptr || fontFile == nullptr) return E_FAIL;
  CBRG_FileSystem* fileSystem = m_pRenderer->FileSystem();
  uint8_t* data = nullptr;
  uint32_t size = 0;
  if (fileSystem == nullptr || !platform::Succeeded(fileSystem->LoadFile(fontFile, &data, &size, 1)) ||
      data == nullptr) {
    LogPrint(&g_RendererLog, "ERROR: Cannot find font %s !\n", fontFile);
    return E_FAIL;
  }
  // The exact size is 4 bytes of cell height plus 256 records of 12 bytes: 4 + 3072 = 3076. With
  // it checked, the reads below stay within the data.
  if (size != kFileSize) {
    LogPrint(&g_RendererLog, "ERROR: Font file size is invalid (%s) !\n", fontFile);
    fileSystem->FreeFile(data);
    return E_FAIL;
  }
  platform::ByteReader reader(data, size);
  const uint32_t cellHeight = reader.U32();
  for (FontGlyph& glyph : m_Glyphs) {
    glyph.x = reader.U32();
    glyph.y = reader.U32();
    glyph.width = reader.U32();
  }
  // The values are copied out by now, so the later failure returns have no file data to free.
  fileSystem->FreeFile(data);

  // The former texture is given back before the new lookup; if that fails, the pointer is null and
  // IsLoaded reports false.
  if (m_pTexture != nullptr) m_pRenderer->TextureManager().Release(m_pTexture);
  m_pTexture = m_pRenderer->TextureManager().FindOrLoad(textureFile, kFontTextureFlags, 1, 0, 0);
  if (m_pTexture == nullptr) return E_FAIL;
  // A line is the cell and two texels: a cell whose line height wraps to nothing is refused.
  if (cellHeight > UINT32_MAX - 2) {
    LogPrint(&g_RendererLog, "ERROR: Font cell height %u is invalid (%s) !\n", cellHeight, fontFile);
    m_pRenderer->TextureManager().Release(m_pTexture);
    m_pTexture = nullptr;
    return E_FAIL;
  }
  m_CellHeight = cellHeight;
  const auto width = static_cast<float>(m_pTexture->width);
  const auto height = static_cast<float>(m_pTexture->height);
  const auto cell = static_cast<float>(m_CellHeight);
  for (int c = 0; c < 256; ++c) {
    const FontGlyph& glyph = m_Glyphs[c];
    const auto x = static_cast<float>(glyph.x);
    const auto y = static_cast<float>(glyph.y);
    // Texels become fractions of the texture. For x 10, width 8 and a 256-wide texture, left is
    // 10/256 and right 17/256; for y 32 and cell 16, top takes 33 and bottom 49 over the height.
    m_Coords[c] = {x / width, (y + 1.0f) / height, (x + static_cast<float>(glyph.width) - 1.0f) / width,
                   (y + cell + 1.0f) / height};
  }
  if (m_pUserShader != nullptr) m_pRenderer->UserShaderCache().Release(m_pUserShader);
  m_pUserShader = userShaderFile != nullptr ? m_pRenderer->UserShaderCache().Acquire(userShaderFile) : nullptr;
  return S_OK;
}

// The two triangles share the diagonal from top left to bottom right. With y 100 and a cell height
// of 16 the bottom edge lies at 117.
void CBRG_Font::WriteGlyph(float x, float y, uint8_t c, uint32_t colour, TextVertex* out) const {
  const float right = x + static_cast<float>(m_Glyphs[c].width);
  const float bottom = static_cast<float>(m_CellHeight) + y + 1.0f;
  const GlyphCoords& uv = m_Coords[c];
  out[0] = {right, bottom, 0.0f, 1.0f, colour, uv.right, uv.bottom};
  out[1] = {x, bottom, 0.0f, 1.0f, colour, uv.left, uv.bottom};
  out[2] = {x, y, 0.0f, 1.0f, colour, uv.left, uv.top};
  out[3] = {x, y, 0.0f, 1.0f, colour, uv.left, uv.top};
  out[4] = {right, y, 0.0f, 1.0f, colour, uv.right, uv.top};
  out[5] = {right, bottom, 0.0f, 1.0f, colour, uv.right, uv.bottom};
}

uint32_t CBRG_Font::BuildTextQuads(uint32_t x, uint32_t y, const char* text, uint32_t colour, TextVertex* vertices,
                                   uint32_t capacity) const {
  if (text == nullptr || vertices == nullptr) return 0;
  const auto length = static_cast<uint32_t>(std::strlen(text));
  // Room is counted in whole characters: a capacity of 20 gives at most 3 characters, or 18
  // vertices.
  const uint32_t characters = length < capacity / 6 ? length : capacity / 6;
  std::memset(vertices, 0, sizeof(TextVertex) * 6 * characters);
  // Without a renderer the limit is the largest float, so the width test does not cut the text
  // short.
  const float viewportWidth =
      m_pRenderer != nullptr ? static_cast<float>(m_pRenderer->Viewport().Width) : 3.402823466e+38f;
  auto left = static_cast<float>(x);
  const auto top = static_cast<float>(y);
  uint32_t written = 0;
  for (uint32_t i = 0; i < characters; ++i) {
    const auto c = static_cast<uint8_t>(text[i]);
    WriteGlyph(left, top, c, colour, vertices + written);
    written += 6;
    left += static_cast<float>(m_Glyphs[c].width);
    // Tested after the glyph is written, so the one crossing the edge is kept: with a 100-wide
    // viewport and 40-wide glyphs from x 0, the third ends at 120 and is the last.
    if (left > viewportWidth) break;
  }
  return written;
}

HRESULT CBRG_Font::DrawText(uint32_t x, uint32_t y, const char* text, uint32_t colour, uint16_t stageShader) {
  if (text == nullptr || text[0] == '\0' || m_pRenderer == nullptr || m_pTexture == nullptr) return E_FAIL;
  const auto length = static_cast<uint32_t>(std::strlen(text));
  // The array must outlive this call, since the queued item points at it; freeAfterFrame leaves
  // its release to the renderer.
  auto* vertices = static_cast<TextVertex*>(std::calloc(static_cast<size_t>(length) * 6, sizeof(TextVertex)));
  if (vertices == nullptr) return E_FAIL;
  auto left = static_cast<float>(x);
  for (uint32_t i = 0; i < length; ++i) {
    const auto c = static_cast<uint8_t>(text[i]);
    WriteGlyph(left, static_cast<float>(y), c, colour, vertices + i * 6);
    left += static_cast<float>(m_Glyphs[c].width);
  }
  RenderItem item;
  item.primitiveType = platform::gfx::D3DPT_TRIANGLELIST;
  item.vertexData = vertices;
  item.freeAfterFrame = 1;
  item.stageShader = stageShader;
  item.vertexCount = static_cast<int32_t>(length * 6);
  item.primitiveCount = static_cast<int32_t>(length * 2);
  item.vertexFormat = kTextVertexFormat;
  item.stride = kTextVertexStride;
  item.textures.textures[0] = m_pTexture;
  item.textures.textureCount = 1;
  item.userShader = m_pUserShader;
  m_pRenderer->Submit(item);
  return S_OK;
}

// Either output may be null, but not both. An empty text gives width 0 and still returns 1. A line
// break is no special case, so the height is one cell whatever the text.
int CBRG_Font::MeasureText(const char* text, uint32_t* width, uint32_t* height) const {
  if (text == nullptr || (width == nullptr && height == nullptr)) return 0;
  if (width != nullptr) {
    uint32_t sum = 0;
    for (const char* p = text; *p != '\0'; ++p) sum += m_Glyphs[static_cast<uint8_t>(*p)].width;
    *width = sum;
  }
  if (height != nullptr) *height = m_CellHeight;
  return 1;
}
