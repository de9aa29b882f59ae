// Tangent frames of 52-byte tangent vertices for bump mapping and refraction: per-triangle
// tangents, welded per-vertex frames, tangent-space light vectors and refraction vectors.
#pragma once

#include <cstdint>

#include "foundation/Matrix.h"
#include "foundation/Vector3.h"
#include "renderer/GeometryBuffer.h"

// Columns 0, 1, 2 hold the unit tangent T, N' = T x B and -B; row and column 3 the identity's.
struct TangentFrame {
  CBRG_Matrix matrix;
};

// Tangent and binormal of one triangle from positions and texture coordinates 0; both outputs
// are left as they are when the texture coordinates are collinear (|d| <= 1e-12).
void ComputeTriangleTangents(CBRG_Vector3* tangent, CBRG_Vector3* binormal, const TangentVertex& a,
                             const TangentVertex& b, const TangentVertex& c);
// Adds each triangle's tangent and binormal to the sums of its three corners. indexCount / 3
// triangles; a triangle with an index not below vertexCount is skipped.
void AccumulateTangents(const TangentVertex* vertices, int32_t vertexCount, const uint16_t* indices,
                        int32_t indexCount, CBRG_Vector3* tangentSums, CBRG_Vector3* binormalSums);
// Replaces *frames (freed with FreeTangentFrameArray first) with vertexCount new frames.
// Nothing happens for no vertices, no indices or a vertex count of 0.
void ComputeTangentFrames(TangentFrame** frames, const TangentVertex* vertices, int32_t vertexCount,
                          const uint16_t* indices, int32_t indexCount, int weld);
void FreeTangentFrameArray(TangentFrame* frames);
// Unit vectors from each vertex to the object-space light: into the third texture set as
// (L'x, -L'z, L'y) with toTexCoords, else into the second colour as a dot-product normal map
// colour.
void LightVectorsToTangentSpace(const TangentFrame* frames, TangentVertex* vertices, int32_t vertexCount,
                                const CBRG_Vector3& lightPosition, int toTexCoords);
// Third texture set = factor * (D.N) * N - (N.N) * D with D = eye - position.
void ComputeRefractionCoordinates(TangentVertex* vertices, int32_t vertexCount, const CBRG_Vector3& eyePosition,
                                  float factor);
// a += b, all sixteen floats.
void AddMatrices(CBRG_Matrix* a, const CBRG_Matrix& b);
