// System-memory geometry with its own draw description, in the standard 44-byte vertex layout
// or the 52-byte tangent layout, and the conversions between the two.
#pragma once

#include <cstdint>

#include "renderer/RendererTypes.h"

// Position, normal, colour, texture coordinates 0 and 1 (FVF 594).
struct StandardVertex {
  float position[3];
  float normal[3];
  uint32_t colour;
  float uv0[2];
  float uv1[2];
};
static_assert(sizeof(StandardVertex) == 44);

// Position, normal, colour, second colour, texture coordinates 0 and a three-float vector in
// texture set 1 (FVF 262866).
struct TangentVertex {
  float position[3];
  float normal[3];
  uint32_t colour;
  uint32_t colour2;
  float uv0[2];
  float vector[3];
};
static_assert(sizeof(TangentVertex) == 52);

constexpr uint32_t kStandardVertexFvf = 594;
constexpr uint32_t kTangentVertexFvf = 262866;

struct TangentFrame;  // per-vertex tangent frame, made by the bump-mapping code

class CBRG_GeometryBuffer {
 public:
  CBRG_GeometryBuffer() = default;
  ~CBRG_GeometryBuffer() { Free(); }
  CBRG_GeometryBuffer(const CBRG_GeometryBuffer&) = delete;
  CBRG_GeometryBuffer& operator=(const CBRG_GeometryBuffer&) = delete;

  // Frees every array; counts and the tangent flag become 0.
  void Free();
  // Copies every vertex position once into the rest positions (allocated on first use).
  void SaveRestPositions();
  // Standard to tangent vertices (second colour white, vector 0); only when not converted yet.
  void BuildTangentVertices();
  // Tangent to standard vertices (texture coordinates 1 zero); frees the tangent frames.
  void RemoveTangentVertices();
  // With tangent vertices: the tangent frames from the vertices and indices, welded
  // (TangentFrames.cpp).
  void ComputeTangents();

  // Takes ownership of new[]-allocated arrays (standard vertices) and points the item at them.
  void SetGeometry(StandardVertex* vertices, int32_t vertexCount, uint16_t* indices, int32_t indexCount);
  const StandardVertex* Vertices() const { return m_TangentFlag ? nullptr : static_cast<StandardVertex*>(m_pVertices); }
  const TangentVertex* TangentVertices() const {
    return m_TangentFlag ? static_cast<TangentVertex*>(m_pVertices) : nullptr;
  }

  void* m_pVertices = nullptr;  // StandardVertex[] or TangentVertex[] by the tangent flag
  float* m_pRestPositions = nullptr;
  uint16_t* m_pIndices = nullptr;
  TangentFrame* m_pTangentFrames = nullptr;
  void (*m_pFreeTangentFrames)(TangentFrame*) = nullptr;  // set by whoever makes the frames
  int32_t m_VertexCount = 0;
  int32_t m_OwnerWord = 0;
  int32_t m_IndexCount = 0;
  int32_t m_TangentFlag = 0;
  RenderItem m_Item;
  int32_t m_OwnerWords[3] = {};
  // Object-space light position the tangent-space light vectors were last written for.
  float m_LightPosition[3] = {};
  int32_t m_LightPositionSet = 0;

 private:
  void PointItemAtVertices(int32_t stride, uint32_t fvf);
  void FreeTangentFrames();
};
