// The renderer's vertex and index buffers: creation, release, bounded fills and resets.
#include <cstdint>
#include <cstring>

#include "renderer/Log.h"
#include "renderer/Renderer.h"

using namespace platform;
using namespace platform::gfx;

// Zeroing leaves null buffers, no source data, zero counts and no flags, so a caller sets just the
// fields it needs before CreateBuffer. The pointers are overwritten without a Release, so a record
// that still owns buffers must be released first.
void InitRenderBuffer(RenderBuffer* buffer) {
  std::memset(buffer, 0, sizeof(*buffer));
  buffer->primitiveType = D3DPT_TRIANGLELIST;
}

namespace {
// Releases what the record owns; a borrowed buffer keeps both its reference and its pointer. Owned
// pointers become null, so a second call does nothing.
void ReleaseOwnBuffers(RenderBuffer* buffer) {
  if (!(buffer->flags & RenderBuffer::kBorrowedVertices) && buffer->vertexBuffer) buffer->vertexBuffer->Release();
  if (!(buffer->flags & RenderBuffer::kBorrowedIndices) && buffer->indexBuffer) buffer->indexBuffer->Release();
  if (!(buffer->flags & RenderBuffer::kBorrowedVertices)) buffer->vertexBuffer = nullptr;
  if (!(buffer->flags & RenderBuffer::kBorrowedIndices)) buffer->indexBuffer = nullptr;
}
}  // namespace

// Creates each buffer that is not borrowed, fills it when source data is set, and lists the record
// on request. Owned pointers are overwritten without a Release, so they must already be released.
// Once the vertex buffer exists, a later failure goes through ReleaseOwnBuffers, so no half-built
// record is left.
HRESULT CBRG_Renderer::CreateBuffer(RenderBuffer* buffer, int registerRecord) {
  if (!m_pDevice || !buffer) return E_FAIL;
  const int32_t flags = buffer->flags;
  // With both buffers borrowed there would be nothing to create.
  if ((flags & RenderBuffer::kBorrowedIndices) && (flags & RenderBuffer::kBorrowedVertices)) return E_FAIL;
  D3DPOOL pool = D3DPOOL_DEFAULT;
  // System memory wins over the managed flag, and is also forced when the device has no hardware
  // transform and lighting.
  if ((flags & RenderBuffer::kSystemMemory) || !(m_Caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT))
    pool = D3DPOOL_SYSTEMMEM;
  else if (flags & RenderBuffer::kManaged)
    pool = D3DPOOL_MANAGED;
  // ReleaseDefaultPoolBuffers and RecreateBuffers go by this mark: Direct3D 9 wants default-pool
  // resources gone before a device reset, while the other two pools survive it.
  buffer->defaultPool = pool == D3DPOOL_DEFAULT ? 1 : 0;

  if (!(flags & RenderBuffer::kBorrowedVertices)) {
    // The product is taken in 64 bits so it cannot wrap before the check: stride 65536 times 65536
    // vertices is 4294967296, which is refused here but would be 0 in 32 bits.
    const int64_t vertexBytes = static_cast<int64_t>(buffer->stride) * buffer->vertexCount;
    if (buffer->stride < 0 || buffer->vertexCount < 0 || vertexBytes > INT32_MAX) return E_FAIL;
    buffer->vertexBytes = static_cast<int32_t>(vertexBytes);
    DWORD usage = D3DUSAGE_WRITEONLY;
    if (flags & RenderBuffer::kDynamicVertices) usage |= D3DUSAGE_DYNAMIC;
    if (flags & RenderBuffer::kSoftwareProcessing) usage |= D3DUSAGE_SOFTWAREPROCESSING;
    const HRESULT hr = m_pDevice->CreateVertexBuffer(static_cast<UINT>(buffer->vertexBytes), usage,
                                                     static_cast<DWORD>(buffer->vertexFormat), pool,
                                                     &buffer->vertexBuffer);
    if (Failed(hr) || !buffer->vertexBuffer) {
      buffer->vertexBuffer = nullptr;
      LogPrintLevel(&g_RendererLog, 2, "Error Creating Vertex Buffer: (%s)", GetD3DErrorName(hr));
      return E_FAIL;
    }
    // Without source data the buffer stays unfilled. The final 0 asks for a plain lock, even on a
    // dynamic buffer.
    if (buffer->vertexData &&
        Failed(FillVertexBuffer(buffer->vertexBuffer, buffer->vertexData, 0, static_cast<uint32_t>(buffer->vertexBytes), 0))) {
      ReleaseOwnBuffers(buffer);
      return E_FAIL;
    }
  }
  if (!(flags & RenderBuffer::kBorrowedIndices)) {
    // Indices take two bytes each, so the limit is half of INT32_MAX: 1073741823 indices make
    // 2147483646 bytes, which still fits.
    if (buffer->indexCount < 0 || buffer->indexCount > INT32_MAX / 2) {
      ReleaseOwnBuffers(buffer);
      return E_FAIL;
    }
    const uint32_t bytes = 2u * static_cast<uint32_t>(buffer->indexCount);
    DWORD usage = D3DUSAGE_WRITEONLY;
    if (flags & RenderBuffer::kDynamicIndices) usage |= D3DUSAGE_DYNAMIC;
    const HRESULT hr = m_pDevice->CreateIndexBuffer(bytes, usage, D3DFMT_INDEX16, pool, &buffer->indexBuffer);
    if (Failed(hr) || !buffer->indexBuffer) {
      buffer->indexBuffer = nullptr;
      LogPrintLevel(&g_RendererLog, 2, "Error Creating Index Buffer: (%s)", GetD3DErrorName(hr));
      ReleaseOwnBuffers(buffer);
      return E_FAIL;
    }
    if (buffer->indexData && Failed(FillIndexBuffer(buffer->indexBuffer, buffer->indexData, 0, bytes, 0))) {
      ReleaseOwnBuffers(buffer);
      return E_FAIL;
    }
  }
  // Listing comes last, so a failed creation never leaves a record in the list. No check is made
  // here for a record already listed, which is why RecreateBuffers passes 0.
  if (registerRecord) m_Buffers.PushBack(buffer);
  return S_OK;
}

// Compares addresses, not contents. The node is written only on a hit, and the caller may pass
// null for it.
bool CBRG_Renderer::IsRegisteredBuffer(const RenderBuffer* buffer, PoolNode** found) const {
  for (PoolNode* node = m_Buffers.First(); node; node = node->next) {
    if (node->data == buffer) {
      if (found) *found = node;
      return true;
    }
  }
  return false;
}

// The buffers are released even when the record was never listed; E_FAIL then only tells that
// there was no node to remove.
HRESULT CBRG_Renderer::ReleaseBuffer(RenderBuffer* buffer) {
  if (!buffer) return E_FAIL;
  ReleaseOwnBuffers(buffer);
  // Borrowed pointers are still set at this point. They are dropped without a Release because the
  // reference belongs to someone else.
  buffer->vertexBuffer = nullptr;
  buffer->indexBuffer = nullptr;
  PoolNode* node = nullptr;
  if (!IsRegisteredBuffer(buffer, &node)) return E_FAIL;
  m_Buffers.Remove(node);
  return S_OK;
}

HRESULT CBRG_Renderer::FillBuffer(Resource* resource, bool isVertex, const void* source, uint32_t offset,
                                  uint32_t bytes, int dynamic) {
  const char* const failure = isVertex ? "Error Filling Vertex Buffer! (%s)\n" : "Error Filling Index Buffer! (%s)\n";
  if (!resource || (!source && bytes > 0)) {
    LogPrintLevel(&g_RendererLog, 2, failure, GetD3DErrorName(D3DERR_INVALIDCALL));
    return E_FAIL;
  }
  // Exactly one of the two pointers is set, so the code below tests only the vertex one.
  auto* vertices = isVertex ? static_cast<VertexBuffer*>(resource) : nullptr;
  auto* indices = isVertex ? nullptr : static_cast<IndexBuffer*>(resource);
  // Testing offset against size first keeps size - offset from wrapping. With size 100 and offset
  // 90, 10 bytes pass and 20 are refused.
  UINT size = 0;
  if (vertices) {
    D3DVERTEXBUFFER_DESC desc{};
    vertices->GetDesc(&desc);
    size = desc.Size;
  } else {
    D3DINDEXBUFFER_DESC desc{};
    indices->GetDesc(&desc);
    size = desc.Size;
  }
  // The copy must lie inside the buffer.
  if (offset > size || bytes > size - offset) {
    LogPrintLevel(&g_RendererLog, 2, failure, GetD3DErrorName(D3DERR_INVALIDCALL));
    return E_FAIL;
  }
  // Must come before the lock, since Direct3D reads a lock of size 0 at offset 0 as the whole
  // buffer.
  if (bytes == 0) return S_OK;
  DWORD lockFlags = 0;
  // A dynamic fill at offset 0 discards the old contents, so the GPU can go on reading the old
  // storage. At a later offset it promises not to overwrite data in use, so the caller must write
  // past what was drawn since the last discard.
  if (dynamic) lockFlags = offset == 0 ? (D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK) : (D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK);
  void* data = nullptr;
  const HRESULT hr = vertices ? vertices->Lock(offset, bytes, &data, lockFlags) : indices->Lock(offset, bytes, &data, lockFlags);
  if (Failed(hr) || !data) {
    LogPrintLevel(&g_RendererLog, 2, failure, GetD3DErrorName(hr));
    return E_FAIL;
  }
  std::memcpy(data, source, bytes);
  if (vertices) vertices->Unlock();
  else indices->Unlock();
  return S_OK;
}

HRESULT CBRG_Renderer::FillVertexBuffer(VertexBuffer* buffer, const void* source, uint32_t offset, uint32_t bytes,
                                        int dynamic) {
  return FillBuffer(buffer, true, source, offset, bytes, dynamic);
}

HRESULT CBRG_Renderer::FillIndexBuffer(IndexBuffer* buffer, const void* source, uint32_t offset, uint32_t bytes,
                                       int dynamic) {
  return FillBuffer(buffer, false, source, offset, bytes, dynamic);
}

// The records stay listed with null pointers, which is how RecreateBuffers finds them again.
void CBRG_Renderer::ReleaseDefaultPoolBuffers() {
  for (PoolNode* node = m_Buffers.First(); node; node = node->next) {
    auto* buffer = static_cast<RenderBuffer*>(node->data);
    if (buffer->defaultPool) ReleaseOwnBuffers(buffer);
  }
}

// Run after ReleaseDefaultPoolBuffers, because CreateBuffer overwrites the pointers. Records with
// source data are refilled from it, so that memory must outlive the reset. The first failure ends
// the walk and leaves later records without buffers.
HRESULT CBRG_Renderer::RecreateBuffers() {
  for (PoolNode* node = m_Buffers.First(); node; node = node->next) {
    auto* buffer = static_cast<RenderBuffer*>(node->data);
    if (buffer->defaultPool && Failed(CreateBuffer(buffer, 0))) return E_FAIL;
  }
  return S_OK;
}

// Takes the head afresh on each pass, because ReleaseBuffer removes that node from the list.
void CBRG_Renderer::ReleaseAllBuffers() {
  while (PoolNode* head = m_Buffers.First()) ReleaseBuffer(static_cast<RenderBuffer*>(head->data));
}

// Being listed, this record takes part in the release and recreation around a reset. It has no
// source data, so it starts unfilled each time.
HRESULT CBRG_Renderer::CreateDynamicBuffers() {
  InitRenderBuffer(&m_DynamicBuffer);
  m_DynamicBuffer.flags = RenderBuffer::kDynamicVertices | RenderBuffer::kDynamicIndices;
  m_DynamicBuffer.vertexCount = m_Config.dynamicVertexCapacity;
  m_DynamicBuffer.indexCount = m_Config.dynamicIndexCapacity;
  m_DynamicBuffer.stride = kStandardStride;
  if (Failed(CreateBuffer(&m_DynamicBuffer, 1))) {
    LogPrintLevel(&g_RendererLog, 2, "Failed to create Dynamic Vertex Buffer!\n");
    return E_FAIL;
  }
  return S_OK;
}
