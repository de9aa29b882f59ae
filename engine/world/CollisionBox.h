// The scene's collision box (collider record): filed by the scenes, read by the collision code.
#pragma once

#include <cstdint>

#include "foundation/Matrix.h"

struct SceneBox {
  CBRG_Matrix world{1};
  CBRG_Vector3 half{};
  uint32_t id = 0;
  uint32_t mask = 0;  // bit 0 solid; others match query and exclusion masks
  uint32_t value = 0;  // returned by point queries
  uint32_t scratch = 0;  // bit 0: tested in the running query
  int32_t grid[4] = {-1, 0, 0, 0};  // first and last column, first and last row; -1: not filed
  uintptr_t rayValue = 0;  // what a ray hitting the box reports (a game object's node)
};
