// Tangent frames for bump mapping and the per-vertex light and refraction vectors.
#include "renderer/TangentFrames.h"

#include <cmath>
#include <memory>
#include <vector>

#include "foundation/MathLib.h"

namespace {

// Builds a tangent frame per vertex for bump mapping and uses it to turn light directions into
// texture coordinates or a packed colour. Triangle tangents come from positions and uv0, are
// summed per vertex, normalised, and completed with a normal on the side of the vertex normal. An
// optional weld then shares frames between vertices with nearly equal normals. ComputeTangents
// runs this for a geometry buffer and keeps the array; refraction vectors need only positions and
// normals.
constexpr float kDegenerate = 1e-12f;
// Limit on the squared difference of two normals: about 0.0032 in length, or 0.18 degrees for unit
// normals. Positions are not compared.
constexpr float kWeldDistanceSq = 0.00001f;
constexpr int kWeldCollect = 50;
constexpr int kWeldMaxMembers = 4;

CBRG_Vector3 Position(const TangentVertex& v) { return {v.position[0], v.position[1], v.position[2]}; }
CBRG_Vector3 Normal(const TangentVertex& v) { return {v.normal[0], v.normal[1], v.normal[2]}; }

// Unit length through InvSqrt; a zero vector stays zero (no division by zero).
CBRG_Vector3 Unit(CBRG_Vector3 v) {
  const float lengthSq = v.LengthSq();
  // Written as a negated test so that a NaN length also gives the zero vector.
  if (!(lengthSq > 0.0f)) return {};
  return v * InvSqrt(lengthSq);
}

CBRG_Vector3 Column(const CBRG_Matrix& m, int c) { return {m.m[0][c], m.m[1][c], m.m[2][c]}; }

// trunc(value) taken to its low eight bits; a value that is no finite number gives 0.
uint32_t Channel(float value) {
  // Checked before the cast, because converting a float that does not fit the integer type is
  // undefined.
  if (!std::isfinite(value) || std::fabs(value) > 1e9f) return 0;
  return static_cast<uint32_t>(static_cast<int64_t>(value)) & 0xFFu;
}

// Each list holds only later vertices, so a pair is found once. With six vertices sharing a
// normal, vertex 0 lists five and is skipped, while vertex 1 lists four and welds vertices 1 to 5.
void WeldFrames(TangentFrame* frames, const TangentVertex* vertices, int32_t vertexCount) {
  std::vector<std::vector<int32_t>> groups(static_cast<size_t>(vertexCount));
  for (int32_t i = 0; i < vertexCount; ++i) {
    const CBRG_Vector3 normal = Normal(vertices[i]);
    for (int32_t j = i + 1; j < vertexCount && static_cast<int>(groups[i].size()) < kWeldCollect; ++j)
      if ((Normal(vertices[j]) - normal).LengthSq() < kWeldDistanceSq) groups[i].push_back(j);
  }
  for (int32_t i = 0; i < vertexCount; ++i) {
    const std::vector<int32_t>& group = groups[i];
    if (group.empty() || static_cast<int>(group.size()) > kWeldMaxMembers) continue;
    CBRG_Matrix sum = frames[i].matrix;
    for (int32_t member : group) AddMatrices(&sum, frames[member].matrix);
    sum.NormalizeAxes();
    frames[i].matrix = sum;
    for (int32_t member : group) {
      frames[member].matrix = sum;
      // Stops a welded member from starting a weld of its own later in the loop.
      groups[member].clear();
    }
  }
}

}  // namespace

// Solves e1 = du1*T + dv1*B and e2 = du2*T + dv2*B for T and B. With uv corners (0,0), (1,0) and
// (0,1), d is 1, T is e1 and B is e2.
void ComputeTriangleTangents(CBRG_Vector3* tangent, CBRG_Vector3* binormal, const TangentVertex& a,
                             const TangentVertex& b, const TangentVertex& c) {
  const CBRG_Vector3 e1 = Position(b) - Position(a);
  const CBRG_Vector3 e2 = Position(c) - Position(a);
  const float du1 = b.uv0[0] - a.uv0[0], dv1 = b.uv0[1] - a.uv0[1];
  const float du2 = c.uv0[0] - a.uv0[0], dv2 = c.uv0[1] - a.uv0[1];
  const float d = du1 * dv2 - du2 * dv1;
  // The uv triangle has almost no area, so there is no usable solution. The outputs keep the
  // values the caller gave them.
  if (std::fabs(d) <= kDegenerate) return;
  *tangent = (e1 * dv2 - e2 * dv1) * (1.0f / d);
  *binormal = (e2 * du1 - e1 * du2) * (1.0f / d);
}

// Adds to the sums without clearing them; both arrays need vertexCount entries, zeroed by the
// caller.
void AccumulateTangents(const TangentVertex* vertices, int32_t vertexCount, const uint16_t* indices,
                        int32_t indexCount, CBRG_Vector3* tangentSums, CBRG_Vector3* binormalSums) {
  if (!vertices || !indices || indexCount <= 0) return;
  // Leftover indices are dropped: 7 indices make 2 triangles.
  const int32_t triangles = indexCount / 3;
  for (int32_t t = 0; t < triangles; ++t) {
    const uint16_t* corner = indices + static_cast<size_t>(t) * 3;
    if (corner[0] >= vertexCount || corner[1] >= vertexCount || corner[2] >= vertexCount) continue;
    CBRG_Vector3 tangent, binormal;
    ComputeTriangleTangents(&tangent, &binormal, vertices[corner[0]], vertices[corner[1]], vertices[corner[2]]);
    for (int k = 0; k < 3; ++k) {
      tangentSums[corner[k]] += tangent;
      binormalSums[corner[k]] += binormal;
    }
  }
}

void FreeTangentFrameArray(TangentFrame* frames) { delete[] frames; }

// *frames must be null or an array from an earlier call, since it is freed and replaced. On
// rejected input it is left as it was.
void ComputeTangentFrames(TangentFrame** frames, const TangentVertex* vertices, int32_t vertexCount,
                          const uint16_t* indices, int32_t indexCount, int weld) {
  if (!frames || !vertices || !indices || vertexCount <= 0) return;
  FreeTangentFrameArray(*frames);
  *frames = new TangentFrame[static_cast<size_t>(vertexCount)];
  std::vector<CBRG_Vector3> tangents(static_cast<size_t>(vertexCount));
  std::vector<CBRG_Vector3> binormals(static_cast<size_t>(vertexCount));
  AccumulateTangents(vertices, vertexCount, indices, indexCount, tangents.data(), binormals.data());
  for (int32_t i = 0; i < vertexCount; ++i) {
    const CBRG_Vector3 t = Unit(tangents[i]);
    const CBRG_Vector3 b = Unit(binormals[i]);
    CBRG_Vector3 n = CBRG_Vector3::Cross(t, b);
    // Mirrored texture coordinates turn the cross product to the back of the surface; the flip
    // brings it to the side of the vertex normal.
    if (CBRG_Vector3::Dot(Unit(Normal(vertices[i])), n) < 0.0f) n = -n;
    CBRG_Matrix& m = (*frames)[i].matrix;
    m.SetIdentity();
    const CBRG_Vector3 columns[3] = {t, n, -b};
    for (int c = 0; c < 3; ++c) {
      m.m[0][c] = columns[c].x;
      m.m[1][c] = columns[c].y;
      m.m[2][c] = columns[c].z;
    }
  }
  if (weld) WeldFrames(*frames, vertices, vertexCount);
}

void LightVectorsToTangentSpace(const TangentFrame* frames, TangentVertex* vertices, int32_t vertexCount,
                                const CBRG_Vector3& lightPosition, int toTexCoords) {
  if (!frames || !vertices) return;
  for (int32_t i = 0; i < vertexCount; ++i) {
    TangentVertex& v = vertices[i];
    const CBRG_Vector3 l = Unit(lightPosition - Position(v));
    const CBRG_Matrix& frame = frames[i].matrix;
    if (toTexCoords) {
      CBRG_Vector3 local;
      Vec3RotateByMatrix(&local, frame, l);
      // The frame's columns are T, N and -B, so swapping y and z and negating z gives the T, B, N
      // order used for the colour below.
      v.vector[0] = local.x;
      v.vector[1] = -local.z;
      v.vector[2] = local.y;
      continue;
    }
    const float t = CBRG_Vector3::Dot(l, Column(frame, 0));
    const float b = CBRG_Vector3::Dot(l, Column(frame, 2));  // column 2 holds -B
    const float n = CBRG_Vector3::Dot(l, Column(frame, 1));
    // Maps -1..1 to 0..255, with T in red, B in green and N in blue. A light straight along the
    // normal gives 127, 127, 255, or 0xFF7F7FFF.
    v.colour2 = 0xFF000000u | Channel((t + 1.0f) * 127.5f) << 16 | Channel((1.0f - b) * 127.5f) << 8 |
                Channel((n + 1.0f) * 127.5f);
  }
}

void ComputeRefractionCoordinates(TangentVertex* vertices, int32_t vertexCount, const CBRG_Vector3& eyePosition,
                                  float factor) {
  if (!vertices) return;
  for (int32_t i = 0; i < vertexCount; ++i) {
    TangentVertex& v = vertices[i];
    const CBRG_Vector3 n = Normal(v);
    const CBRG_Vector3 d = eyePosition - Position(v);
    // With factor 2 and a unit normal this mirrors d about n: n (0,0,1) and d (1,0,1) give
    // (-1,0,1). Scaling d by the squared normal length avoids a division; the result is not
    // normalised.
    const CBRG_Vector3 r = n * (factor * CBRG_Vector3::Dot(d, n)) - d * n.LengthSq();
    v.vector[0] = r.x;
    v.vector[1] = r.y;
    v.vector[2] = r.z;
  }
}

void AddMatrices(CBRG_Matrix* a, const CBRG_Matrix& b) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) a->m[r][c] += b.m[r][c];
}

void CBRG_GeometryBuffer::ComputeTangents() {
  if (!m_TangentFlag) return;
  auto* frames = m_pTangentFrames;
  ComputeTangentFrames(&frames, static_cast<const TangentVertex*>(m_pVertices), m_VertexCount, m_pIndices,
                       m_IndexCount, 1);
  m_pTangentFrames = frames;
  // Stored with the array so that its release uses the delete[] that matches the allocation.
  m_pFreeTangentFrames = FreeTangentFrameArray;
}
