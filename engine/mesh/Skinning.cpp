// Skinning routines and their selection.
#include "engine/mesh/Skinning.h"

#include <xmmintrin.h>

#include <algorithm>

#include "foundation/MathLib.h"
#include "foundation/Matrix.h"
#include "engine/core/Startup.h"
#include "engine/mesh/Model.h"

// Turns bind-pose vertices into posed positions and normals by summing bone transforms.
// CBRG_Mesh::Skin calls through this pointer into one of two entry points, which share SkinWith
// for the checks and the vertex loop and differ in the per-vertex routine they hand it. Starting
// at the scalar routine keeps Skin usable before SelectSkinningRoutine has run.
SkinRoutine g_pfnSkinVertices = SkinVerticesFPU;

namespace {

constexpr float kWeightEnd = 0.00001f;

// Weighted sums normals over the influences like positions. FirstBone turns the normal by the
// first influence alone, at full weight. Rigid does that for the position too.
enum class NormalMode { Weighted, FirstBone, Rigid };

// Which vertices a call handles and how.
struct SkinPass {
  const uint16_t* list = nullptr;  // null: every vertex
  int32_t count = 0;
  NormalMode mode = NormalMode::Weighted;
};

SkinPass PassFor(const CBRG_Mesh& mesh, int32_t level, int32_t firstBoneNormals) {
  SkinPass pass;
  // Levels count from 1, so level 1 reads m_pLods[0]. Level 0, or one above m_LodCount, falls
  // through to the whole mesh.
  if (level >= 1 && level <= mesh.m_LodCount && mesh.m_pLods != nullptr) {
    pass.list = mesh.m_pLods[level - 1].vertices;
    // A level without a list gets a count of 0, because a null list with a count would be taken as
    // every vertex.
    pass.count = pass.list != nullptr ? mesh.m_pLods[level - 1].vertexCount : 0;
    pass.mode = level <= 2 ? NormalMode::FirstBone : NormalMode::Rigid;
  } else {
    pass.count = mesh.m_VertexCount;
    pass.mode = firstBoneNormals ? NormalMode::FirstBone : NormalMode::Weighted;
  }
  return pass;
}

// Influences that take part: the first always, then while the weights hold.
int32_t UsedInfluences(const SkinInfluence& influence, NormalMode mode) {
  if (mode == NormalMode::Rigid) return 1;
  // Weights 0.6, 0.4, 0, 0 give 2. With 0.6, 0, 0.4, 0 the result is 1: the gap hides the
  // influence behind it, so weights have to be stored without gaps.
  int32_t used = 1;
  while (used < 4 && influence.weights[used] >= kWeightEnd) ++used;
  return used;
}

void SkinVertexScalar(const CBRG_Mesh& mesh, const CBRG_Matrix* bones, int32_t v, NormalMode mode,
                      StandardVertex* out) {
  const SkinInfluence& influence = mesh.m_pInfluences[v];
  const BindVertex& bind = mesh.m_pBindPose[v];
  const float* p = bind.position;
  const float* n = bind.normal;
  float position[3] = {};
  float normal[3] = {};
  const int32_t used = UsedInfluences(influence, mode);
  for (int32_t i = 0; i < used; ++i) {
    // An influence's bone number is an index into the mesh's palette, which in turn gives the
    // index into bones.
    const float (*m)[4] = bones[mesh.m_pPalette[influence.bones[i]]].m;
    const float w = mode == NormalMode::Rigid ? 1.0f : influence.weights[i];
    // Row-vector product: rows 0 to 2 rotate and scale, row 3 adds the translation. Normals leave
    // row 3 out, as moving a bone must not change a direction.
    for (int c = 0; c < 3; ++c)
      position[c] += w * (p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c] + m[3][c]);
    if (i == 0 && mode != NormalMode::Weighted) {
      for (int c = 0; c < 3; ++c) normal[c] = n[0] * m[0][c] + n[1] * m[1][c] + n[2] * m[2][c];
    } else if (mode == NormalMode::Weighted) {
      for (int c = 0; c < 3; ++c) normal[c] += w * (n[0] * m[0][c] + n[1] * m[1][c] + n[2] * m[2][c]);
    }
  }
  // Sets position and normal alone, so whatever else the vertex holds survives. The normal is
  // stored at the length the sum gave it.
  for (int c = 0; c < 3; ++c) {
    out->position[c] = position[c];
    out->normal[c] = normal[c];
  }
}

// Has to follow the same rules as SkinVertexScalar, because GrowSkinnedBounds measures with the
// scalar routine even while this one draws up the vertices.
void SkinVertexSSE(const CBRG_Mesh& mesh, const CBRG_Matrix* bones, int32_t v, NormalMode mode,
                   StandardVertex* out) {
  const SkinInfluence& influence = mesh.m_pInfluences[v];
  const BindVertex& bind = mesh.m_pBindPose[v];
  const __m128 px = _mm_set1_ps(bind.position[0]);
  const __m128 py = _mm_set1_ps(bind.position[1]);
  const __m128 pz = _mm_set1_ps(bind.position[2]);
  const __m128 nx = _mm_set1_ps(bind.normal[0]);
  const __m128 ny = _mm_set1_ps(bind.normal[1]);
  const __m128 nz = _mm_set1_ps(bind.normal[2]);
  __m128 position = _mm_setzero_ps();
  __m128 normal = _mm_setzero_ps();
  const int32_t used = UsedInfluences(influence, mode);
  for (int32_t i = 0; i < used; ++i) {
    const float* m = &bones[mesh.m_pPalette[influence.bones[i]]].m[0][0];
    // Unaligned loads, so the matrices may lie at addresses that are not multiples of 16.
    const __m128 r0 = _mm_loadu_ps(m);
    const __m128 r1 = _mm_loadu_ps(m + 4);
    const __m128 r2 = _mm_loadu_ps(m + 8);
    const __m128 r3 = _mm_loadu_ps(m + 12);
    const __m128 rotated = _mm_add_ps(_mm_add_ps(_mm_mul_ps(px, r0), _mm_mul_ps(py, r1)), _mm_mul_ps(pz, r2));
    const __m128 moved = _mm_add_ps(rotated, r3);
    const __m128 turned = _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, r0), _mm_mul_ps(ny, r1)), _mm_mul_ps(nz, r2));
    if (mode == NormalMode::Rigid) {
      position = moved;
    } else {
      position = _mm_add_ps(position, _mm_mul_ps(_mm_set1_ps(influence.weights[i]), moved));
    }
    if (i == 0 && mode != NormalMode::Weighted) {
      normal = turned;
    } else if (mode == NormalMode::Weighted) {
      normal = _mm_add_ps(normal, _mm_mul_ps(_mm_set1_ps(influence.weights[i]), turned));
    }
  }
  // A store writes four floats, so it goes through aligned temporaries: writing straight to the
  // three-float fields would spill into what follows them.
  alignas(16) float p[4];
  alignas(16) float n[4];
  _mm_store_ps(p, position);
  _mm_store_ps(n, normal);
  for (int c = 0; c < 3; ++c) {
    out->position[c] = p[c];
    out->normal[c] = n[c];
  }
}

template <typename VertexRoutine>
void SkinWith(CBRG_Mesh* mesh, const CBRG_Matrix* bones, int32_t level, int32_t firstBoneNormals,
              VertexRoutine routine) {
  if (mesh == nullptr || bones == nullptr || mesh->m_pSkinDestination == nullptr || !mesh->IsSkinned() ||
      mesh->m_pBindPose == nullptr)
    return;
  const SkinPass pass = PassFor(*mesh, level, firstBoneNormals);
  for (int32_t i = 0; i < pass.count; ++i) {
    const int32_t v = pass.list != nullptr ? pass.list[i] : i;
    // Source and destination share the index v, so skinning a level updates that level's vertices
    // in place and leaves the rest as they were.
    routine(*mesh, bones, v, pass.mode, &mesh->m_pSkinDestination[v]);
  }
}

}  // namespace

void SkinVerticesFPU(CBRG_Mesh* mesh, const CBRG_Matrix* bones, int32_t level, int32_t firstBoneNormals) {
  SkinWith(mesh, bones, level, firstBoneNormals, SkinVertexScalar);
}

void SkinVerticesSSE(CBRG_Mesh* mesh, const CBRG_Matrix* bones, int32_t level, int32_t firstBoneNormals) {
  SkinWith(mesh, bones, level, firstBoneNormals, SkinVertexSSE);
}

void GrowSkinnedBounds(const CBRG_Mesh& mesh, const CBRG_Matrix* bones, int32_t level, float* min, float* max) {
  if (bones == nullptr || !mesh.SkinsItsVertices() || mesh.m_pBindPose == nullptr) return;
  // The flag for first-bone normals can be 0 here, since it does not affect positions and the
  // normals are thrown away.
  const SkinPass pass = PassFor(mesh, level, 0);
  for (int32_t i = 0; i < pass.count; ++i) {
    StandardVertex posed{};
    SkinVertexScalar(mesh, bones, pass.list != nullptr ? pass.list[i] : i, pass.mode, &posed);
    for (int c = 0; c < 3; ++c) {
      // Widens what the caller passes in, so min and max must already hold a box or starting
      // extremes.
      min[c] = std::min(min[c], posed.position[c]);
      max[c] = std::max(max[c], posed.position[c]);
    }
  }
}

void SelectSkinningRoutine() { g_pfnSkinVertices = IsSSESupported() ? SkinVerticesSSE : SkinVerticesFPU; }

void SetSkinningRoutine(SkinRoutine routine) { g_pfnSkinVertices = routine != nullptr ? routine : SkinVerticesFPU; }

void AddModelStartupSteps(CBRG_StartupSequence& sequence) {
  sequence.Add({"model-code SSE routines", [] { SelectSkinningRoutine(); }, nullptr});
}

void CBRG_Mesh::Skin(const CBRG_Matrix* bones, int32_t level, int32_t firstBoneNormals) {
  // The same test GrowSkinnedBounds makes, which keeps the bounds in step with the meshes skinned
  // here.
  if (!SkinsItsVertices()) return;
  g_pfnSkinVertices(this, bones, level, firstBoneNormals);
}
