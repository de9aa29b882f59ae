// The draw of one stage shader's bucket: per item the material states or the blur program,
// textures, matrices, material, texture factor and vertex program, then the geometry from the
// item's static buffers or streamed through the renderer's dynamic buffers with
// append-and-wrap cursors.
#include <algorithm>
#include <cstring>

#include "renderer/GpuPrograms.h"
#include "renderer/Log.h"
#include "renderer/Renderer.h"
#include "renderer/Shader.h"

using namespace platform;
using namespace platform::gfx;

// The write position in the shared dynamic buffers and what is bound to the device, kept for one
// Draw call. The indexed and the plain path share it but advance it differently, so a change of
// path starts it again from zero.
struct CBRG_Shader::DrawCursor {
  // The vertex format set last; it begins with the format Draw sets before its loop.
  uint32_t fvf = CBRG_Renderer::kStandardFvf;
  // True while stream 0 holds the dynamic vertex buffer bound by the indexed path with the current
  // stride. Whoever binds something else has to clear it.
  bool streamBound = false;
  // Byte offset of the next vertex write. It must equal vertexIndex times the stride, since the
  // fill uses the bytes and the draw uses the index: four vertices of 24 bytes move them to 96 and
  // 4.
  uint32_t vertexBytes = 0;
  uint32_t vertexIndex = 0;
  // The next free place in the dynamic index buffer, counted in 16-bit indices and not in bytes.
  uint32_t index = 0;
  // Tells which path streamed last: true for the indexed one.
  bool indexed = true;
  bool program = false;  // this item draws with a vertex program
};

namespace {
const char* const kSource = "BRG_Shader";

// The format must take a string, an unsigned line and a hexadecimal result, in that order, like
// the constants below.
void LogDrawError(const char* format, unsigned line, HRESULT hr) {
  LogPrint(&g_RendererLog, format, kSource, line, static_cast<uint32_t>(hr));
}

const char* const kFillVertexError = "Error::Failed to Fill Vertex Buffer at file %s line %u ERROR(%8X)\n";
const char* const kFillIndexError = "Error::Failed to Fill Index Buffer at file %s line %u ERROR(%8X)\n";
const char* const kSetIndicesError = "Error::Failed to SetIndices at file %s line %u ERROR(%8X)\n";
const char* const kDrawIndexedError = "Error::Failed to DrawIndexedPrim at file %s line %u ERROR(%8X)\n";
const char* const kDrawError = "Error::Failed to DrawPrim at file %s line %u ERROR(%8X)\n";
const char* const kStreamError = "Error::Failed to set stream source at file %s line %u ERROR(%8X)\n";
const char* const kDynamicStreamError = "Error::Failed to SetStreamSource at file %s line %u ERROR(%8X)\n";

// A missing buffer or a failed query counts as no room, so a streaming cursor at zero leads to a
// refused item and not to a write.
uint32_t BufferBytes(VertexBuffer* buffer) {
  D3DVERTEXBUFFER_DESC desc{};
  if (!buffer || Failed(buffer->GetDesc(&desc))) return 0;
  return desc.Size;
}

uint32_t BufferIndices(IndexBuffer* buffer) {
  D3DINDEXBUFFER_DESC desc{};
  if (!buffer || Failed(buffer->GetDesc(&desc))) return 0;
  // Indices are 16 bits wide, two bytes each.
  return desc.Size / 2;
}
}  // namespace

// Sets the shader's states once, then binds and draws the bucket item by item or in runs of quads,
// and empties the bucket at the end. The result is 1 even when single items failed; those are
// logged and left out of the statistics.
int CBRG_Shader::Draw(int32_t layer) {
  // The renderer's device of the moment: a device made again after a release is another object.
  m_pDevice = m_pRenderer ? m_pRenderer->GetDevice() : nullptr;
  // These early returns leave the bucket untouched, so without a device its entries stay queued.
  if (layer < 0 || layer >= m_LayerCount || !m_pDevice) return 0;
  CBRG_EntryArray& bucket = m_pBuckets[layer];
  if (bucket.Count() == 0) return 0;
  CBRG_StateCache& cache = m_pRenderer->StateCache();
  RenderFrameData& frame = m_pRenderer->Frame();
  RenderDrawMemory& memory = frame.memory;
  ApplyStates();
  // Taken after ApplyStates and before the first item, so the snapshot holds this shader's states
  // without an item's material changes.
  cache.Snapshot();
  DrawCursor cursor;
  cache.SetVertexProgramOrFormat(CBRG_Renderer::kStandardFvf, 0);
  // Seeds the remembered factor with the cache's value, so the first item's comparison in
  // BindItemStates is made against the state really set.
  memory.textureFactor = cache.GetRenderState(D3DRS_TEXTUREFACTOR);
  // Matrices are recognised by address, and an address remembered from an earlier draw may hold
  // other contents by now.
  for (auto& matrix : memory.textureMatrices) matrix = nullptr;
  for (uint32_t i = 0; i < bucket.Count();) {
    RenderQueueEntry* entry = bucket[i];
    RenderItem& item = entry->item;
    // Quads in a row with the same states go to the device as one list.
    const uint32_t run = QuadRunLength(bucket, i);
    // The run has to be measured before this call, which writes the default format, stride and
    // white textures into the first item. Compared afterwards, a first quad with format 0 would no
    // longer match its untouched neighbours.
    BindItemStates(entry, cursor);
    // A failed device step skips these items only; the rest of the bucket is drawn.
    bool drawn = false;
    if (run > 1 && !cursor.program) drawn = DrawQuadRun(bucket, i, run, cursor);
    else drawn = item.buffer ? DrawStatic(entry, cursor) : DrawDynamic(entry, cursor);
    // A failed run is skipped as a whole, because the loop moves on by the same amount either way.
    const uint32_t taken = run > 1 && !cursor.program ? run : 1;
    if (drawn) {
      // The queued items' own counts are summed, so a run of five quads adds 10 primitives and 20
      // vertices, as five single strips would.
      for (uint32_t k = i; k < i + taken; ++k) {
        frame.stats.primitives += static_cast<uint32_t>(bucket[k]->item.primitiveCount);
        frame.stats.vertices += static_cast<uint32_t>(bucket[k]->item.vertexCount);
      }
    }
    i += taken;
  }
  cache.ApplyMaterialStates(nullptr, nullptr);
  bucket.Clear();
  return 1;
}

// Prepares the device for one entry, comparing with the cursor and the frame's draw memory to
// avoid repeated calls. It also completes the queued item itself, and the draw methods rely on the
// format and stride it fills in.
void CBRG_Shader::BindItemStates(RenderQueueEntry* entry, DrawCursor& cursor) {
  RenderItem& item = entry->item;
  CBRG_StateCache& cache = m_pRenderer->StateCache();
  RenderDrawMemory& memory = m_pRenderer->Frame().memory;
  // Format 0 stands for the standard format, and the stride is replaced along with it.
  if (item.vertexFormat == 0) {
    item.vertexFormat = static_cast<int32_t>(CBRG_Renderer::kStandardFvf);
    item.stride = CBRG_Renderer::kStandardStride;
  }
  // Vertex offsets count in strides, so they do not carry over to another format: ten vertices of
  // 24 bytes end at byte 240, but vertex 10 at 32 bytes begins at 320. The index cursor can stay,
  // as indices do not depend on the vertex format.
  if (static_cast<uint32_t>(item.vertexFormat) != cursor.fvf) {
    cursor.fvf = static_cast<uint32_t>(item.vertexFormat);
    cursor.vertexBytes = cursor.vertexIndex = 0;
    cursor.streamBound = false;
  }
  if (entry->pixelProgram == kPixelProgramBlur) {
    if (CBRG_BlurPixelShader* blur = m_pRenderer->BlurShader()) blur->Bind(entry->pixelParams);
  } else {
    // An earlier item of the bucket may have left the blur program bound.
    cache.SetPixelShader(nullptr);
    cache.ApplyMaterialStates(item.userShader, entry->overrideShader);
    TextureSlots& slots = item.textures;
    // An item with a material shader and at most two textures gets white in place of a missing
    // one. This comes after ApplyMaterialStates because the material's states decide whether stage
    // 1 is in use.
    if ((item.userShader || entry->overrideShader) && slots.textureCount <= 2) {
      TextureRecord* white = m_pRenderer->WhiteTexture();
      if (!slots.textures[0]) slots.textures[0] = white;
      if (cache.GetTextureStageState(1, D3DTSS_COLOROP) != D3DTOP_DISABLE && !slots.textures[1]) {
        slots.textures[1] = white;
        // SetItemTextures ignores slots at or beyond textureCount, so the count has to cover the
        // slot just filled.
        slots.textureCount = 2;
      }
    }
  }
  SetItemTextures(item);
  // A holder whose program files failed to load leaves the item to the fixed-function path.
  const CBRG_SkinningShader* skinning = m_pRenderer->SkinningShader();
  const CBRG_BillboardShader* billboard = m_pRenderer->BillboardShader();
  // The null and Loaded checks made here are the ones BindVertexProgram depends on; it uses the
  // holder without testing it again.
  cursor.program = (entry->vertexProgram == kVertexProgramSkinning && skinning && skinning->Loaded()) ||
                   (entry->vertexProgram == kVertexProgramBillboard && billboard && billboard->Loaded());
  SetItemMatrices(entry, cursor.program);
  cache.SetMaterial(item.material ? item.material : &m_pRenderer->DefaultMaterial());
  // The factor is sent again only when it differs from the one remembered from the item before.
  if (entry->textureFactor != memory.textureFactor) {
    cache.SetRenderState(D3DRS_TEXTUREFACTOR, entry->textureFactor);
    memory.textureFactor = entry->textureFactor;
  }
  if (cursor.program) {
    BindVertexProgram(entry);
    // The program reads the item's vertices in their own layout.
    m_pDevice->SetFVF(static_cast<DWORD>(item.vertexFormat));
  } else {
    cache.SetVertexProgramOrFormat(static_cast<uint32_t>(item.vertexFormat), 0);
  }
}

void CBRG_Shader::SetItemTextures(const RenderItem& item) {
  CBRG_StateCache& cache = m_pRenderer->StateCache();
  const TextureSlots& slots = item.textures;
  // Limits the count to the eight texture slots an item has.
  const int32_t count = slots.textureCount > 8 ? 8 : slots.textureCount;
  if (count == 0) {
    cache.SetTexture(0, nullptr);
    cache.SetTexture(1, nullptr);
    return;
  }
  for (int32_t i = 0; i < m_StageCount && i < 8; ++i) {
    // The shader decides which item slot feeds a stage. With stages mapped to slots 0 and 3 and an
    // item of two textures, stage 0 gets slot 0 and stage 1 gets none, because 3 is not below 2.
    const int32_t index = m_pStages[i].textureIndex;
    const TextureRecord* record = index >= 0 && index < count ? slots.textures[index] : nullptr;
    cache.SetTexture(static_cast<DWORD>(i), record ? record->texture : nullptr);
  }
  if (count < 8) cache.SetTexture(static_cast<DWORD>(count), nullptr);
}

void CBRG_Shader::SetItemMatrices(RenderQueueEntry* entry, bool usesProgram) {
  RenderDrawMemory& memory = m_pRenderer->Frame().memory;
  // An entry without a world matrix uses the one already set. Addresses are compared, not
  // contents, so a queued matrix must not be changed in place between items.
  if (entry->worldMatrix && entry->worldMatrix != memory.worldMatrix) {
    const D3DMATRIX world = ToD3D(*entry->worldMatrix);
    m_pDevice->SetTransform(D3DTS_WORLD, &world);
    memory.worldMatrix = entry->worldMatrix;
  }
  for (int k = 0; k < 4; ++k) {
    // After a program item a matching address does not count as set either: that item made a
    // transposed copy and did not send the matrix to the device's texture transform.
    const CBRG_Matrix* matrix = entry->textureMatrices[k];
    // A program item always takes its transposed copy: a fixed-function item before it may
    // have left the same pointer remembered without one.
    if (matrix == memory.textureMatrices[k] && !memory.previousUsedProgram && !usesProgram) continue;
    // Remembered even when null, so that a later item returning to the earlier matrix sends it
    // again.
    memory.textureMatrices[k] = matrix;
    if (!matrix) continue;
    if (usesProgram) {
      matrix->Transpose(&memory.transposedTexture[k]);
    } else {
      const D3DMATRIX texture = ToD3D(*matrix);
      m_pDevice->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + k), &texture);
    }
  }
  // Updated after the loop, which still needs the previous item's value for all four matrices.
  memory.previousUsedProgram = usesProgram;
}

// Runs only when BindItemStates found the requested holder loaded. The holder binds its program
// first; projection and view are written to the constants afterwards.
void CBRG_Shader::BindVertexProgram(RenderQueueEntry* entry) {
  // Entries without parameters get zeros, not the values of the item drawn before.
  static const ProgramParams kZeroParams{};
  const ProgramParams* params = entry->vertexParams ? entry->vertexParams : &kZeroParams;
  CBRG_VertexShader* holder = nullptr;
  if (entry->vertexProgram == kVertexProgramSkinning) holder = m_pRenderer->SkinningShader();
  else holder = m_pRenderer->BillboardShader();
  holder->Bind(entry->worldMatrix, entry->item.centre, params);
  CBRG_Matrix projection(0), view(0);
  m_pRenderer->StateCache().m_Projection[0].Transpose(&projection);
  m_pRenderer->ViewMatrix().Transpose(&view);
  // The transposed projection fills constants 1 to 4 and the first three rows of the transposed
  // view fill 5 to 7, so the two ranges do not overlap.
  m_pDevice->SetVertexShaderConstantF(1, &projection.m[0][0], 4);
  m_pDevice->SetVertexShaderConstantF(5, &view.m[0][0], 3);
}

// ---- Static geometry ---------------------------------------------------------------------

bool CBRG_Shader::DrawStatic(RenderQueueEntry* entry, DrawCursor& cursor) {
  RenderItem& item = entry->item;
  RenderBuffer* buffer = item.buffer;
  RenderDrawMemory& memory = m_pRenderer->Frame().memory;
  // The buffer's own format takes precedence over the item's, which BindItemStates has already
  // set.
  if (static_cast<uint32_t>(buffer->vertexFormat) != cursor.fvf) {
    cursor.fvf = static_cast<uint32_t>(buffer->vertexFormat);
    if (cursor.program) m_pDevice->SetFVF(cursor.fvf);
    else m_pRenderer->StateCache().SetVertexProgramOrFormat(cursor.fvf, 0);
  }
  // The vertex buffers are compared, not the records, so two records sharing one vertex buffer
  // need a single bind.
  if (!memory.boundBuffer || memory.boundBuffer->vertexBuffer != buffer->vertexBuffer) {
    const HRESULT hr = m_pDevice->SetStreamSource(0, buffer->vertexBuffer, 0, static_cast<UINT>(item.stride));
    if (Failed(hr)) {
      LogDrawError(kStreamError, __LINE__, hr);
      // Forgetting the buffer makes the next static item bind its stream again after this failure.
      memory.boundBuffer = nullptr;
      return false;
    }
  }
  memory.boundBuffer = buffer;
  // Stream 0 now belongs to the static buffer, so the next streamed indexed item has to bind the
  // dynamic one again.
  cursor.streamBound = false;
  const D3DPRIMITIVETYPE type = static_cast<D3DPRIMITIVETYPE>(item.primitiveType);
  IndexBuffer* indices = buffer->indexBuffer;
  // Here the vertices are static while the indices come from the item and are streamed through the
  // dynamic index buffer, starting at offset 0. Without indices the vertices are drawn directly
  // from baseVertex.
  if (buffer->flags & RenderBuffer::kBorrowedIndices) {
    if (item.indexCount == 0) {
      const HRESULT hr = m_pDevice->DrawPrimitive(type, static_cast<UINT>(item.baseVertex),
                                                  static_cast<UINT>(item.primitiveCount));
      if (Failed(hr)) LogDrawError(kDrawError, __LINE__, hr);
      return Succeeded(hr);
    }
    indices = m_pRenderer->DynamicBuffer().indexBuffer;
    // Computed in 64 bits so that the doubling cannot wrap. A negative count becomes at least
    // 2147483648, hence at least 4294967296 bytes, and fails the limit below.
    const uint64_t bytes = static_cast<uint64_t>(static_cast<uint32_t>(item.indexCount)) * 2;
    const HRESULT hr = bytes > UINT32_MAX ? E_FAIL
                                          : m_pRenderer->FillIndexBuffer(indices, item.indexData, 0,
                                                                         static_cast<uint32_t>(bytes), 1);
    // The dynamic index buffer was discarded: the streaming cursors start again, the byte
    // cursor with the vertex index so that a streamed item's base vertex finds its vertices.
    cursor.index = cursor.vertexIndex = cursor.vertexBytes = 0;
    if (Failed(hr)) {
      LogDrawError(kFillIndexError, __LINE__, hr);
      return false;
    }
  }
  HRESULT hr = m_pDevice->SetIndices(indices);
  if (Failed(hr)) {
    LogDrawError(kSetIndicesError, __LINE__, hr);
    return false;
  }
  hr = m_pDevice->DrawIndexedPrimitive(type, item.baseVertex, 0, static_cast<UINT>(item.vertexCount),
                                       static_cast<UINT>(item.startIndex), static_cast<UINT>(item.primitiveCount));
  if (Failed(hr)) LogDrawError(kDrawIndexedError, __LINE__, hr);
  return Succeeded(hr);
}

// ---- Streamed geometry -------------------------------------------------------------------

bool CBRG_Shader::DrawDynamic(RenderQueueEntry* entry, DrawCursor& cursor) {
  // Stream 0 is about to leave the static buffer. If it stayed remembered, a later item with the
  // same vertex buffer would skip its bind and draw from the streamed data.
  m_pRenderer->Frame().memory.boundBuffer = nullptr;
  RenderItem& item = entry->item;
  // Rejected before the casts to unsigned, where a negative count would turn huge; a zero stride
  // would also be a division by zero in DrawDynamicPlain.
  if (item.stride <= 0 || item.vertexCount < 0 || item.indexCount < 0) {
    LogDrawError(kFillVertexError, __LINE__, E_FAIL);
    return false;
  }
  return item.indexData ? DrawDynamicIndexed(item, cursor) : DrawDynamicPlain(item, cursor);
}

bool CBRG_Shader::DrawDynamicIndexed(RenderItem& item, DrawCursor& cursor) {
  RenderBuffer& dynamic = m_pRenderer->DynamicBuffer();
  // Set for each item, since a static item in between may have bound its own index buffer.
  HRESULT hr = m_pDevice->SetIndices(dynamic.indexBuffer);
  if (Failed(hr)) {
    LogDrawError(kSetIndicesError, __LINE__, hr);
    return false;
  }
  if (item.indexCount == 0) return false;
  // The plain path keeps its own positions and binds, so the first indexed item after it starts at
  // zero and binds the stream again.
  if (!cursor.indexed) {
    cursor.vertexBytes = cursor.vertexIndex = cursor.index = 0;
    cursor.indexed = true;
    cursor.streamBound = false;
  }
  const uint64_t vertexBytes = static_cast<uint64_t>(item.stride) * static_cast<uint32_t>(item.vertexCount);
  const uint32_t capacity = BufferBytes(dynamic.vertexBuffer);
  // Items are appended while they fit, otherwise writing starts again at the front. With 1000
  // bytes and the cursor at 900, an item of 200 wraps to 0, while one of 1200 is refused because
  // it would not fit an empty buffer either.
  if (vertexBytes > capacity - cursor.vertexBytes) {
    if (cursor.vertexBytes == 0 || vertexBytes > capacity) {
      LogDrawError(kFillVertexError, __LINE__, E_FAIL);
      // Makes the next indexed item reset the cursors.
      cursor.indexed = false;
      return false;
    }
    cursor.vertexBytes = cursor.vertexIndex = 0;
  }
  const uint32_t indexCount = static_cast<uint32_t>(item.indexCount);
  const uint32_t indexCapacity = BufferIndices(dynamic.indexBuffer);
  // The index buffer wraps on its own; the vertex cursor need not return to zero with it.
  if (indexCount > indexCapacity - cursor.index) {
    if (cursor.index == 0 || indexCapacity < indexCount) {
      LogDrawError(kFillIndexError, __LINE__, E_FAIL);
      return false;
    }
    cursor.index = 0;
  }
  // Both fills come before the cursors move, so after a failed fill the next item writes to the
  // same place.
  hr = m_pRenderer->FillVertexBuffer(dynamic.vertexBuffer, item.vertexData, cursor.vertexBytes,
                                     static_cast<uint32_t>(vertexBytes), 1);
  if (Failed(hr)) {
    LogDrawError(kFillVertexError, __LINE__, hr);
    return false;
  }
  hr = m_pRenderer->FillIndexBuffer(dynamic.indexBuffer, item.indexData, cursor.index * 2, indexCount * 2, 1);
  if (Failed(hr)) {
    LogDrawError(kFillIndexError, __LINE__, hr);
    return false;
  }
  // The buffer is bound once at offset 0 and items are reached through the base vertex, so items
  // of one format in a row share the bind.
  if (!cursor.streamBound) {
    hr = m_pDevice->SetStreamSource(0, dynamic.vertexBuffer, 0, static_cast<UINT>(item.stride));
    if (Failed(hr)) {
      LogDrawError(kDynamicStreamError, __LINE__, hr);
      return false;
    }
    cursor.streamBound = true;
  }
  // The item's indices stay relative to its own vertices. After one quad of 4 vertices and 6
  // indices, the next draws with base vertex 4 and start index 6, and its index 0 reaches vertex
  // 4.
  hr = m_pDevice->DrawIndexedPrimitive(static_cast<D3DPRIMITIVETYPE>(item.primitiveType),
                                       static_cast<INT>(cursor.vertexIndex), 0, static_cast<UINT>(item.vertexCount),
                                       cursor.index, static_cast<UINT>(item.primitiveCount));
  // Advanced even when the draw failed, because the data already occupies that part of the
  // buffers.
  cursor.vertexBytes += static_cast<uint32_t>(vertexBytes);
  cursor.vertexIndex += static_cast<uint32_t>(item.vertexCount);
  cursor.index += indexCount;
  if (Failed(hr)) LogDrawError(kDrawIndexedError, __LINE__, hr);
  return Succeeded(hr);
}

bool CBRG_Shader::DrawDynamicPlain(RenderItem& item, DrawCursor& cursor) {
  RenderBuffer& dynamic = m_pRenderer->DynamicBuffer();
  if (item.vertexCount == 0) return false;
  if (cursor.indexed) {
    cursor.vertexBytes = cursor.vertexIndex = cursor.index = 0;
    cursor.indexed = false;
  }
  const uint32_t stride = static_cast<uint32_t>(item.stride);
  // Counted in whole vertices: 1000 bytes at a stride of 24 hold 41, and the 16 bytes left over
  // are not used.
  const uint32_t capacity = BufferBytes(dynamic.vertexBuffer) / stride;
  const uint32_t count = static_cast<uint32_t>(item.vertexCount);
  // The same append-and-wrap rule as in the indexed path, here in vertices.
  if (count > capacity - cursor.vertexIndex) {
    if (cursor.vertexIndex == 0 || count > capacity) {
      LogDrawError(kFillVertexError, __LINE__, E_FAIL);
      return false;
    }
    cursor.vertexIndex = 0;
  }
  const uint32_t start = cursor.vertexIndex;
  HRESULT hr = m_pRenderer->FillVertexBuffer(dynamic.vertexBuffer, item.vertexData, start * stride, count * stride, 1);
  if (Failed(hr)) {
    LogDrawError(kFillVertexError, __LINE__, hr);
    return false;
  }
  // The space is used once the fill has succeeded, whatever the bind and the draw return. The byte
  // cursor is derived from the index to keep the two in step.
  cursor.vertexIndex += count;
  cursor.vertexBytes = cursor.vertexIndex * stride;
  hr = m_pDevice->SetStreamSource(0, dynamic.vertexBuffer, 0, stride);
  if (Failed(hr)) {
    LogDrawError(kStreamError, __LINE__, hr);
    return false;
  }
  cursor.streamBound = false;  // the indexed path binds with its own stride
  hr = m_pDevice->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(item.primitiveType), start,
                                static_cast<UINT>(item.primitiveCount));
  if (Failed(hr)) LogDrawError(kDrawError, __LINE__, hr);
  return Succeeded(hr);
}

// ---- Runs of quads -----------------------------------------------------------------------

namespace {

// A quad drawn from memory: a strip of four vertices.
bool IsLooseQuad(const RenderQueueEntry& e) {
  // States are bound for the first quad of a run only, so whatever needs work per item is
  // excluded: static buffers, own indices, animated textures and programs. A stride of 0 passes
  // with format 0, because BindItemStates then supplies the standard stride.
  const RenderItem& item = e.item;
  return !item.buffer && !item.indexData && item.vertexData && item.primitiveType == D3DPT_TRIANGLESTRIP &&
         item.vertexCount == 4 && item.primitiveCount == 2 && (item.stride > 0 || item.vertexFormat == 0) &&
         !item.textures.hasAnimation &&
         e.vertexProgram == 0 && e.pixelProgram == 0;
}

// Everything the binding of an item reads is the same for both.
bool SameBinding(const RenderQueueEntry& a, const RenderQueueEntry& b) {
  // A field that BindItemStates newly reads has to be compared here too, or quads would be drawn
  // with the first one's value. Pointers are compared by address, so equal matrices stored in two
  // places end a run.
  const RenderItem& x = a.item;
  const RenderItem& y = b.item;
  if (x.vertexFormat != y.vertexFormat || x.stride != y.stride || x.material != y.material ||
      x.userShader != y.userShader || a.overrideShader != b.overrideShader || a.textureFactor != b.textureFactor ||
      a.worldMatrix != b.worldMatrix || a.vertexParams != b.vertexParams || a.pixelParams != b.pixelParams ||
      x.textures.textureCount != y.textures.textureCount)
    return false;
  for (int k = 0; k < 4; ++k)
    if (a.textureMatrices[k] != b.textureMatrices[k]) return false;
  for (int k = 0; k < 8; ++k)
    if (x.textures.textures[k] != y.textures.textures[k]) return false;
  return true;
}

}  // namespace

// How many quads from `first` on can be drawn together (1 when the item is no quad). A run
// stays within what 16-bit indices reach and what the dynamic buffers hold.
uint32_t CBRG_Shader::QuadRunLength(const CBRG_EntryArray& bucket, uint32_t first) const {
  const RenderQueueEntry& head = *bucket[first];
  if (!IsLooseQuad(head)) return 1;
  uint32_t n = 1;
  // At most 16384 quads: the last one starts at vertex 65532 and ends at 65535, the highest 16-bit
  // index.
  while (first + n < bucket.Count() && n < 0x10000 / 4 && IsLooseQuad(*bucket[first + n]) &&
         SameBinding(head, *bucket[first + n]))
    ++n;
  if (n == 1) return 1;
  RenderBuffer& dynamic = m_pRenderer->DynamicBuffer();
  // The first item may still have format 0 and no stride here, so the stride it will receive from
  // BindItemStates is used.
  const uint32_t stride =
      static_cast<uint32_t>(head.item.vertexFormat == 0 ? CBRG_Renderer::kStandardStride : head.item.stride);
  // A quad takes four vertices and six indices. With a stride of 24, a vertex buffer of 60000
  // bytes holds 60000 / 96 = 625 quads. Staying within both capacities keeps DrawDynamicIndexed
  // from refusing the run for its size.
  n = std::min(n, BufferBytes(dynamic.vertexBuffer) / (stride * 4));
  n = std::min(n, BufferIndices(dynamic.indexBuffer) / 6);
  return n < 2 ? 1 : n;
}

// The run's quads as one indexed list: each strip (0 1 2 3) becomes the triangles (0 1 2) and
// (2 1 3), the strip's own two triangles with their own winding.
bool CBRG_Shader::DrawQuadRun(const CBRG_EntryArray& bucket, uint32_t first, uint32_t count, DrawCursor& cursor) {
  const RenderItem& head = bucket[first]->item;
  // BindItemStates has filled in the first item's stride. The others may still hold 0, but they
  // share its format, so its stride applies to them too.
  const size_t quadBytes = static_cast<size_t>(head.stride) * 4;
  // The arrays are members, so their memory is reused from one run to the next.
  m_RunVertices.resize(quadBytes * count);
  m_RunIndices.resize(static_cast<size_t>(count) * 6);
  for (uint32_t q = 0; q < count; ++q) {
    std::memcpy(m_RunVertices.data() + quadBytes * q, bucket[first + q]->item.vertexData, quadBytes);
    // Fits 16 bits because QuadRunLength limits the run. Quad 2 has base 8 and gets the indices 8
    // 9 10 and 10 9 11.
    const uint16_t base = static_cast<uint16_t>(q * 4);
    uint16_t* out = &m_RunIndices[static_cast<size_t>(q) * 6];
    out[0] = base;
    out[1] = static_cast<uint16_t>(base + 1);
    out[2] = static_cast<uint16_t>(base + 2);
    out[3] = static_cast<uint16_t>(base + 2);
    out[4] = static_cast<uint16_t>(base + 1);
    out[5] = static_cast<uint16_t>(base + 3);
  }
  // A copy is changed, so the queued item keeps its strip counts for the statistics in Draw.
  RenderItem list = head;
  list.primitiveType = D3DPT_TRIANGLELIST;
  list.vertexData = m_RunVertices.data();
  list.indexData = m_RunIndices.data();
  // Three quads become 12 vertices, 18 indices and 6 triangles.
  list.vertexCount = static_cast<int32_t>(count * 4);
  list.indexCount = static_cast<int32_t>(count * 6);
  list.primitiveCount = static_cast<int32_t>(count * 2);
  // DrawDynamic is bypassed, so the static buffer it would forget has to be forgotten here.
  m_pRenderer->Frame().memory.boundBuffer = nullptr;
  return DrawDynamicIndexed(list, cursor);
}
