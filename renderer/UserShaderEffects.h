// What the render queue hands the user-shader code at the flush and the draw: per-frame matrix
// arrays, the renderer's view inverses, one queued object as the shader sees it, and the name
// tables the material and stage-shader files share. Main thread only.
//
// Calls the queue makes:
//  - Flush, for each object entry with a user shader (its own, else the override):
//      shader->Apply(frame, layerStates.lights[0], target, time);  (CBRG_UserShader, UserShader.h)
//    then the entry goes to the translucent list when that shader (or the override) has m_Sort.
//  - Scene draw, for each queued item with textures.hasAnimation set:
//      AdvanceAnimatedTextures(&item.textures, time);             (MaterialTextures.h)
//  - Draw loop, per item: CBRG_StateCache::ApplyMaterialStates(first, second) as before.
#pragma once

#include <cstdint>

#include "foundation/Matrix.h"
#include "platform/gfx/GfxTypes.h"
#include "renderer/RendererTypes.h"

class CBRG_GeometryBuffer;

// ---- Name tables (case-blind); kNameNotFound when the name is not in the table.
constexpr int32_t kNameNotFound = 0x7fffffff;
// "DISABLE" 1 .. "DOTPRODUCT3" 24 (texture-operation values).
int32_t LookupTextureOperation(const char* name);
// "ZERO" 1 .. "BOTHINVSRCALPHA" 13.
int32_t LookupBlend(const char* name);
// "FALSE" 0, "NEVER" 1 .. "ALWAYS" 8.
int32_t LookupComparison(const char* name);
// "CURRENT" 1, "DIFFUSE" 0, "SELECTMASK" 15, "SPECULAR" 4, "TEMP" 5, "TEXTURE" 2, "TFACTOR" 3.
int32_t LookupTextureArgument(const char* name);

// ---- Per-frame matrix storage owned by the render queue (allocated once).
struct FrameMatrixArray {
  CBRG_Matrix* items = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
};
// Copies the matrix in while the array has room and returns the array's last matrix (at
// capacity the last one stored before); null only for an array that holds nothing.
CBRG_Matrix* AppendFrameMatrix(FrameMatrixArray* array, const CBRG_Matrix& matrix);

// What a user shader reads of the renderer during one flush.
struct UserShaderFrame {
  const CBRG_Matrix* inverseView = nullptr;          // row 3 is the eye position
  const CBRG_Matrix* inverseViewRotation = nullptr;  // inverse of the view's 3x3 part
  FrameMatrixArray* textureMatrices[4] = {};         // per-frame arrays of texture stages 0..3
};

// One object-queue entry as the shader sees it; every pointer refers into the entry.
struct UserShaderTarget {
  CBRG_GeometryBuffer* object = nullptr;    // the submitted geometry buffer
  RenderItem* item = nullptr;               // the entry's copy of the item: vertex data, format,
                                            // stride, buffer and indices may be switched
  const CBRG_Matrix* worldMatrix = nullptr;  // null counts as identity
  CBRG_Matrix** textureMatrices = nullptr;   // the entry's four texture-matrix pointers; the
                                             // shader re-points stages 0 and 1
};
