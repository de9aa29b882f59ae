// Quad and billboard batches: creation, per-frame submission and release.
#include "renderer/QuadBatch.h"

#include <cstring>
#include <type_traits>

#include "renderer/Renderer.h"
#include "renderer/UserShaderCache.h"

using namespace platform;
using namespace platform::gfx;

namespace {
// Collects textured quads in arrays allocated once and submits the used part as a single indexed
// triangle list. Create allocates the arrays, fills the indices and obtains texture and shader,
// for which the renderer pointer must already be set; the Add methods fill the next free quad, and
// Submit sets the counts and passes the item to the renderer. Billboards are turned towards the
// camera either on the processor or by a vertex program, and Add and Submit have to agree on which
// one.
constexpr int32_t kMaxBillboardQuads = 800;
// Corner codes of a billboard quad's vertices (x, y, size).
constexpr float kBillboardCorners[4][3] = {{-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}, {1, -1, 1}};

// Splits quad k into two triangles that share the diagonal between corners 1 and 3; k = 1 gives 4,
// 5, 7 and 5, 6, 7. A 16-bit index reaches vertex 65535, so a batch may hold at most 16384 quads.
void FillQuadIndices(uint16_t* indices, int32_t capacity) {
  for (int32_t k = 0; k < capacity; ++k) {
    const auto base = static_cast<uint16_t>(4 * k);
    const uint16_t quad[6] = {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 3),
                              static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                              static_cast<uint16_t>(base + 3)};
    std::memcpy(indices + 6 * k, quad, sizeof(quad));
  }
}

// Texture and shader by name; the texture record keeps its own name so that it stays shared.
HRESULT AcquireResources(QuadBatchHead* head, const char* textureFile, const char* shaderFile) {
  if (!head->m_pRenderer) return E_FAIL;
  head->m_pTexture = head->m_pRenderer->TextureManager().FindOrLoad(textureFile, 5, 255, 0, 0);
  // Whatever was obtained before a failure stays in the head and is released by the next Free,
  // which Create also calls first.
  if (!head->m_pTexture) return E_FAIL;
  head->m_pShader = head->m_pRenderer->UserShaderCache().Acquire(shaderFile);
  return head->m_pShader ? S_OK : E_FAIL;
}

void ReleaseResources(QuadBatchHead* head) {
  if (!head->m_pRenderer) return;
  if (head->m_pTexture) head->m_pRenderer->TextureManager().Release(head->m_pTexture);
  if (head->m_pShader) head->m_pRenderer->UserShaderCache().Release(head->m_pShader);
  head->m_pTexture = nullptr;
  head->m_pShader = nullptr;
}

// The item keeps plain pointers to the batch's arrays, texture and shader and owns none of them.
// It has to be prepared again whenever the arrays are replaced.
void PrepareItem(RenderItem* item, const QuadBatchHead& head, void* vertices, uint16_t* indices, uint32_t fvf) {
  *item = RenderItem{};
  item->vertexData = vertices;
  item->indexData = indices;
  item->primitiveType = D3DPT_TRIANGLELIST;
  item->vertexFormat = static_cast<int32_t>(fvf);
  // Used for both batches, so both vertex types must stay 36 bytes long.
  item->stride = 36;
  item->textures.textures[0] = head.m_pTexture;
  item->textures.textureCount = 1;
  item->userShader = head.m_pShader;
  item->stageShader = static_cast<uint16_t>(head.m_StageShader);
}

// Zeroed arrays for `capacity` quads, the stage shader, then texture and shader by name.
template <typename Batch>
HRESULT CreateArrays(Batch* batch, const char* textureFile, const char* shaderFile, int32_t stageShader,
                     int32_t capacity) {
  // Drops the arrays and resources of an earlier Create, so a batch can be created again with
  // another size or texture.
  batch->Free();
  if (capacity <= 0 || capacity > Batch::kMaxQuads) return E_FAIL;
  batch->m_Capacity = capacity;
  using Vertex = std::remove_pointer_t<decltype(batch->m_pVertices)>;
  batch->m_pVertices = new Vertex[static_cast<size_t>(capacity) * 4]();
  batch->m_pIndices = new uint16_t[static_cast<size_t>(capacity) * 6]();
  batch->m_StageShader = stageShader;
  if (Failed(AcquireResources(batch, textureFile, shaderFile))) return E_FAIL;
  FillQuadIndices(batch->m_pIndices, capacity);
  return S_OK;
}

template <typename Batch>
void FreeBatch(Batch* batch) {
  delete[] batch->m_pVertices;
  delete[] batch->m_pIndices;
  batch->m_pVertices = nullptr;
  batch->m_pIndices = nullptr;
  // Clears the pointers to the arrays just deleted, so the item cannot lead to freed memory.
  batch->m_Item = RenderItem{};
  batch->m_Used = 0;
  batch->m_Capacity = 0;
  ReleaseResources(batch);
}

// alpha x 255 truncated; out-of-range values are held to the byte (a float past int range has
// no cast).
uint32_t AlphaByte(float alpha) {
  // An alpha of 0.5 gives 127.5 and so 127; 2.0 is held to 255. A NaN fails the first comparison
  // and becomes 0.
  const float scaled = alpha * 255.0f;
  return static_cast<uint32_t>(scaled > 0.0f ? (scaled < 255.0f ? scaled : 255.0f) : 0.0f);
}

// Replaces the old alpha instead of multiplying by it: 0xFF336699 with alpha 0x80 becomes
// 0x80336699.
uint32_t WithAlpha(uint32_t colour, uint32_t alphaByte) { return (colour & 0x00FFFFFFu) | (alphaByte << 24); }

// Counts and centre (the camera position) of the used quads; false when none is used.
bool PrepareSubmit(RenderItem* item, CBRG_Renderer* renderer, int32_t used, int32_t capacity) {
  if (!renderer || used <= 0 || capacity <= 0) return false;
  if (used > capacity) used = capacity;
  // Ten used quads give 40 vertices, 60 indices and 20 triangles; the unused rest of the arrays is
  // not drawn.
  item->vertexCount = 4 * used;
  item->indexCount = 6 * used;
  item->primitiveCount = 2 * used;
  const CBRG_Matrix& eye = renderer->ViewInverse();
  for (int i = 0; i < 3; ++i) item->centre[i] = eye.m[3][i];
  return true;
}
}  // namespace

// ---- Quad batch --------------------------------------------------------------------------

HRESULT CBRG_QuadBatch::Create(const char* textureFile, const char* shaderFile, int32_t stageShader,
                               int32_t capacity) {
  if (Failed(CreateArrays(this, textureFile, shaderFile, stageShader, capacity))) return E_FAIL;
  for (int32_t v = 0; v < capacity * 4; ++v) m_pVertices[v].colour = 0xFFFFFFFF;
  PrepareItem(&m_Item, *this, m_pVertices, m_pIndices, kQuadVertexFvf);
  return S_OK;
}

// Leaves the used count as it is, so the same quads are drawn again by the next call unless the
// count is changed in between.
void CBRG_QuadBatch::Submit() {
  if (!PrepareSubmit(&m_Item, m_pRenderer, m_Used, m_Capacity)) return;
  m_pRenderer->Submit(m_Item);
}

void CBRG_QuadBatch::Free() { FreeBatch(this); }

// A quad that no longer fits is dropped without a report. The given alpha replaces the one in each
// vertex, while the RGB part is kept.
void CBRG_QuadBatch::AddQuad(const QuadVertex quad[4], float alpha) {
  if (!m_pVertices || m_Used >= m_Capacity) return;
  const uint32_t alphaByte = AlphaByte(alpha);
  QuadVertex* out = m_pVertices + 4 * m_Used;
  for (int k = 0; k < 4; ++k) {
    out[k] = quad[k];
    out[k].colour = WithAlpha(quad[k].colour, alphaByte);
  }
  ++m_Used;
}

// ---- Billboard batch ---------------------------------------------------------------------

HRESULT CBRG_BillboardBatch::Create(const char* textureFile, const char* shaderFile, int32_t stageShader,
                                    int32_t capacity) {
  if (Failed(CreateArrays(this, textureFile, shaderFile, stageShader, capacity))) return E_FAIL;
  for (int32_t v = 0; v < capacity * 4; ++v) {
    // The Add methods of this batch change only the alpha byte, so the white set here remains the
    // RGB part of every billboard.
    m_pVertices[v].colour = 0xFFFFFFFF;
    std::memcpy(m_pVertices[v].corner, kBillboardCorners[v % 4], sizeof(kBillboardCorners[0]));
  }
  PrepareItem(&m_Item, *this, m_pVertices, m_pIndices, kBillboardVertexFvf);
  m_Material.Diffuse = {0.7f, 0.7f, 0.7f, 1.0f};
  m_Material.Ambient = {0.7f, 0.7f, 0.7f, 1.0f};
  m_Material.Specular = {0.1f, 0.1f, 0.1f, 1.0f};
  m_Material.Emissive = {0.05f, 0.05f, 0.05f, 1.0f};
  m_Material.Power = 0.0f;
  // Set after PrepareItem, which resets the whole item. It points into this object, so the batch
  // must stay at its address while the item is in use.
  m_Item.material = &m_Material;
  return S_OK;
}

// Picks the world matrix that fits the space the vertices were written in. World-space vertices
// need the identity. Without vertex programs they are already in view space, and the inverse view
// matrix as world matrix cancels the view transform. Otherwise the billboard program does the
// turning.
void CBRG_BillboardBatch::Submit() {
  if (!PrepareSubmit(&m_Item, m_pRenderer, m_Used, m_Capacity)) return;
  const CBRG_Matrix identity;
  if (m_WorldSpace) {
    m_pRenderer->PushWorldMatrix(identity);
    m_pRenderer->Submit(m_Item);
  } else if (m_pRenderer->Flags() & CBRG_Renderer::kFlagNoVertexPrograms) {
    m_pRenderer->PushWorldMatrix(m_pRenderer->ViewInverse());
    m_pRenderer->Submit(m_Item);
  } else {
    m_pRenderer->PushWorldMatrix(identity);
    m_pRenderer->SetVertexProgramKind(kVertexProgramBillboard);
    m_pRenderer->PushVertexProgramParams(0, 0, 0, 0, 0);
    m_pRenderer->Submit(m_Item);
    // Switched back at once, so that later submissions do not run through the billboard program.
    m_pRenderer->SetVertexProgramKind(kVertexProgramNone);
  }
}

void CBRG_BillboardBatch::Free() { FreeBatch(this); }

// On the processor the centre is moved into view space and the corners are spread along the view's
// x and y axes: centre (5, 3, 10) with size 2 puts the first corner at (3, 1, 10). With vertex
// programs all four vertices stay at the world centre and the size travels in corner[2]. Beyond
// 800 quads nothing is added, even if the capacity is larger.
void CBRG_BillboardBatch::AddFacing(const float centre[3], const float corners[8], float size, float alpha) {
  if (!m_pVertices || !m_pRenderer || m_Used >= m_Capacity || m_Used >= kMaxBillboardQuads) return;
  const bool onProcessor = (m_pRenderer->Flags() & CBRG_Renderer::kFlagNoVertexPrograms) != 0;
  CBRG_Vector3 at{centre[0], centre[1], centre[2]};
  if (onProcessor) TransformPoint(&at, m_pRenderer->ViewMatrix(), CBRG_Vector3{centre[0], centre[1], centre[2]});
  const uint32_t alphaByte = AlphaByte(alpha);
  BillboardVertex* quad = m_pVertices + 4 * m_Used;
  for (int k = 0; k < 4; ++k) {
    BillboardVertex& v = quad[k];
    const float* code = kBillboardCorners[k];
    v.position[0] = onProcessor ? at.x + size * code[0] : at.x;
    v.position[1] = onProcessor ? at.y + size * code[1] : at.y;
    v.position[2] = at.z;
    v.corner[0] = code[0];
    v.corner[1] = code[1];
    v.corner[2] = onProcessor ? code[2] : size;
    v.uv[0] = corners[2 * k];
    v.uv[1] = corners[2 * k + 1];
    v.colour = WithAlpha(v.colour, alphaByte);
  }
  ++m_Used;
}

// Turns only about the vertical axis: the width follows the x and z parts of the camera's right
// vector, its y part is left out, and the height runs along world y. For a right vector of (1, 0,
// 0) and size 2 the first corner is at (+2, +2, 0) from the centre. The corners start at the upper
// right, not at the lower left as in AddFacing, so the texture coordinates must be given in that
// order.
void CBRG_BillboardBatch::AddUpright(const float centre[3], const float corners[8], float size, float alpha) {
  if (!m_pVertices || !m_pRenderer || m_Used >= m_Capacity || m_Used >= kMaxBillboardQuads) return;
  const bool toView = !m_WorldSpace && (m_pRenderer->Flags() & CBRG_Renderer::kFlagNoVertexPrograms) != 0;
  const CBRG_Matrix& eye = m_pRenderer->ViewInverse();
  const float rx = eye.m[0][0] * size;
  const float rz = eye.m[0][2] * size;
  const float offsets[4][3] = {{rx, size, rz}, {rx, -size, rz}, {-rx, -size, -rz}, {-rx, size, -rz}};
  const uint32_t alphaByte = AlphaByte(alpha);
  BillboardVertex* quad = m_pVertices + 4 * m_Used;
  for (int k = 0; k < 4; ++k) {
    BillboardVertex& v = quad[k];
    CBRG_Vector3 at{centre[0] + offsets[k][0], centre[1] + offsets[k][1], centre[2] + offsets[k][2]};
    // Submit pushes the inverse view matrix in just this case, so the vertices have to be in view
    // space.
    if (toView) {
      const CBRG_Vector3 world = at;
      TransformPoint(&at, m_pRenderer->ViewMatrix(), world);
    }
    v.position[0] = at.x;
    v.position[1] = at.y;
    v.position[2] = at.z;
    // No spread by the billboard program.
    v.corner[2] = 0.0f;
    v.uv[0] = corners[2 * k];
    v.uv[1] = corners[2 * k + 1];
    v.colour = WithAlpha(v.colour, alphaByte);
  }
  ++m_Used;
}
