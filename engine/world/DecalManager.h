// Decals: the decal type list "Decal.txt" (the manager is the list) and the decals placed in
// the world. The list is read here; placing and drawing decals belongs to the decal code, so
// those operations do nothing for now.
#pragma once

#include "engine/core/Matrix.h"
#include "engine/world/GOList.h"

class CBRG_Engine;

class CBRG_DecalManager : public CBRG_DecalList {
 public:
  void Init(CBRG_Engine* /*engine*/) {}
  void Render(float /*time*/) {}
  void Reset() {}
  // Interface only: no decal is placed.
  void AddDecal(const CBRG_Matrix& /*transform*/, uint32_t /*decalType*/) {}
  void Release() {}
};
