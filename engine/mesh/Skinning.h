// Software vertex skinning: a scalar and an SSE routine computing the same posed positions and
// normals, behind one routine pointer chosen by an explicit start-up step.
#pragma once

#include <cstdint>

class CBRG_Matrix;
class CBRG_Mesh;
class CBRG_StartupSequence;

using SkinRoutine = void (*)(CBRG_Mesh* mesh, const CBRG_Matrix* bones, int32_t level, int32_t firstBoneNormals);

// Skins the mesh into its skinning destination. Level 1..mesh levels: that level's vertices,
// weighted positions with first-bone normals for levels 1 and 2, rigid for 3 and above.
// Otherwise every vertex: weighted positions, and first-bone or weighted normals by the flag.
// A weight below 0.00001 from the second influence on ends that vertex's sum.
void SkinVerticesFPU(CBRG_Mesh* mesh, const CBRG_Matrix* bones, int32_t level, int32_t firstBoneNormals);
// The same with four-wide SSE arithmetic; bone rows are best 16-byte aligned.
void SkinVerticesSSE(CBRG_Mesh* mesh, const CBRG_Matrix* bones, int32_t level, int32_t firstBoneNormals);

// Widens min and max (x, y, z) by the positions the mesh's skinning at that level gives under
// `bones`, without writing the vertices. A mesh CBRG_Mesh::Skin leaves alone adds nothing.
void GrowSkinnedBounds(const CBRG_Mesh& mesh, const CBRG_Matrix* bones, int32_t level, float* min, float* max);

// The routine CBRG_Mesh::Skin calls; starts at SkinVerticesFPU.
extern SkinRoutine g_pfnSkinVertices;
// SkinVerticesSSE when the processor has SSE (IsSSESupported), else SkinVerticesFPU.
void SelectSkinningRoutine();
// Forces a routine (tests and benchmarks); null restores SkinVerticesFPU.
void SetSkinningRoutine(SkinRoutine routine);
// Appends the model code's start-up step ("model-code SSE routines", SelectSkinningRoutine)
// to the process sequence; it must follow the maths library's step.
void AddModelStartupSteps(CBRG_StartupSequence& sequence);
