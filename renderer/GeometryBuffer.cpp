// Geometry buffers: layout conversions and rest positions.
#include "renderer/GeometryBuffer.h"

#include <cstring>

// Owns the vertex, index, rest-position and tangent-frame arrays of one mesh and keeps its draw
// item pointing at the current vertices. SetGeometry takes over standard vertices;
// BuildTangentVertices and RemoveTangentVertices replace that array with one of the other layout.
// The tangent flag tells which type the untyped vertex pointer has, so pointer, flag and item must
// change together. Freeing reads the flag before clearing it, because delete[] needs the type the
// array was allocated with.
void CBRG_GeometryBuffer::Free() {
  if (m_TangentFlag) delete[] static_cast<TangentVertex*>(m_pVertices);
  else delete[] static_cast<StandardVertex*>(m_pVertices);
  delete[] m_pRestPositions;
  delete[] m_pIndices;
  FreeTangentFrames();
  m_pVertices = nullptr;
  m_pRestPositions = nullptr;
  m_pIndices = nullptr;
  m_pTangentFrames = nullptr;
  m_VertexCount = m_OwnerWord = m_IndexCount = m_TangentFlag = 0;
  m_LightPositionSet = 0;
  m_Item.vertexData = nullptr;
  m_Item.indexData = nullptr;
}

// The frames go back through the function their maker supplied, as TangentFrame is an incomplete
// type here.
void CBRG_GeometryBuffer::FreeTangentFrames() {
  if (m_pTangentFrames && m_pFreeTangentFrames) m_pFreeTangentFrames(m_pTangentFrames);
  m_pTangentFrames = nullptr;
}

void CBRG_GeometryBuffer::SetGeometry(StandardVertex* vertices, int32_t vertexCount, uint16_t* indices,
                                      int32_t indexCount) {
  // Runs before the new pointers are stored, so the arrays passed in must not be ones this buffer
  // already holds. It also resets the tangent flag, which makes the standard layout right for the
  // new array.
  Free();
  m_pVertices = vertices;
  m_VertexCount = vertexCount;
  m_pIndices = indices;
  m_IndexCount = indexCount;
  m_Item.indexData = indices;
  m_Item.vertexCount = vertexCount;
  m_Item.indexCount = indexCount;
  PointItemAtVertices(sizeof(StandardVertex), kStandardVertexFvf);
}

// The item keeps a plain pointer, so this has to follow each replacement of the vertex array;
// otherwise the item would still point at freed memory.
void CBRG_GeometryBuffer::PointItemAtVertices(int32_t stride, uint32_t fvf) {
  m_Item.vertexData = m_pVertices;
  m_Item.stride = stride;
  m_Item.vertexFormat = static_cast<int32_t>(fvf);
}

void CBRG_GeometryBuffer::SaveRestPositions() {
  if (!m_pVertices || m_VertexCount <= 0) return;
  // Sized once, three floats per vertex (100 vertices give 300). Later calls overwrite it, and
  // Free drops it when the geometry is replaced.
  if (!m_pRestPositions) m_pRestPositions = new float[static_cast<size_t>(m_VertexCount) * 3];
  for (int32_t i = 0; i < m_VertexCount; ++i) {
    const float* position = m_TangentFlag ? static_cast<TangentVertex*>(m_pVertices)[i].position
                                          : static_cast<StandardVertex*>(m_pVertices)[i].position;
    std::memcpy(m_pRestPositions + static_cast<size_t>(i) * 3, position, sizeof(float) * 3);
  }
}

// The second texture coordinates have no place in the tangent layout, so converting there and back
// leaves them zero.
void CBRG_GeometryBuffer::BuildTangentVertices() {
  if (m_TangentFlag || !m_pVertices || m_VertexCount <= 0) return;
  auto* source = static_cast<StandardVertex*>(m_pVertices);
  auto* converted = new TangentVertex[static_cast<size_t>(m_VertexCount)];
  for (int32_t i = 0; i < m_VertexCount; ++i) {
    TangentVertex& out = converted[i];
    std::memcpy(out.position, source[i].position, sizeof(out.position));
    std::memcpy(out.normal, source[i].normal, sizeof(out.normal));
    out.colour = source[i].colour;
    out.colour2 = 0xFFFFFFFFu;
    std::memcpy(out.uv0, source[i].uv0, sizeof(out.uv0));
    out.vector[0] = out.vector[1] = out.vector[2] = 0.0f;
  }
  delete[] source;
  m_pVertices = converted;
  m_TangentFlag = 1;
  PointItemAtVertices(sizeof(TangentVertex), kTangentVertexFvf);
}

void CBRG_GeometryBuffer::RemoveTangentVertices() {
  if (!m_TangentFlag || !m_pVertices || m_VertexCount <= 0) return;
  auto* source = static_cast<TangentVertex*>(m_pVertices);
  auto* converted = new StandardVertex[static_cast<size_t>(m_VertexCount)];
  for (int32_t i = 0; i < m_VertexCount; ++i) {
    StandardVertex& out = converted[i];
    std::memcpy(out.position, source[i].position, sizeof(out.position));
    std::memcpy(out.normal, source[i].normal, sizeof(out.normal));
    out.colour = source[i].colour;
    std::memcpy(out.uv0, source[i].uv0, sizeof(out.uv0));
    out.uv1[0] = out.uv1[1] = 0.0f;
  }
  delete[] source;
  FreeTangentFrames();
  m_pVertices = converted;
  m_TangentFlag = 0;
  PointItemAtVertices(sizeof(StandardVertex), kStandardVertexFvf);
}
