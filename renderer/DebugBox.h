// Debug boxes: the twelve edges of an axis-aligned or an oriented box queued as coloured lines.
#pragma once

#include <cstdint>

#include "foundation/Matrix.h"
#include "platform/sys/Sys.h"

class CBRG_Renderer;

struct DebugBox {
  float centre[3];
  float halfExtent[3];
};

struct DebugOrientedBox {
  CBRG_Matrix transform;
  float halfExtent[3];
};

// Corners centre +- half extent, drawn with the renderer's current world matrix.
void DrawDebugBox(CBRG_Renderer* renderer, const DebugBox& box, uint32_t colour);
// Corners (+-x, +-y, +-z) in the box's space: the box's matrix is pushed as world matrix, the
// lines queued, then the identity pushed. 0, or E_FAIL without a renderer.
platform::HRESULT DrawDebugOrientedBox(CBRG_Renderer* renderer, const DebugOrientedBox& box, uint32_t colour);
