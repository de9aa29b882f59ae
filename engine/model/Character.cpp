// Character operations whose work belongs to the character code.
#include "engine/model/Character.h"

void* CBRG_Character::LoadPC(uint32_t, const CBRG_Matrix&) { return nullptr; }

void* CBRG_Character::LoadNPC(uint32_t, const CBRG_Matrix&) { return nullptr; }

namespace {
void Zero(uint32_t* value) {
  if (value != nullptr) *value = 0;
}
}  // namespace

void CBRG_Character::GetCounts(uint32_t* pcs, uint32_t* pcCache, uint32_t* npcs, uint32_t* npcCache) const {
  Zero(pcs);
  Zero(pcCache);
  Zero(npcs);
  Zero(npcCache);
}

void CBRG_MeshManager::GetCounts(uint32_t* meshes, uint32_t* models, uint32_t* cache, uint32_t* animations,
                                 uint32_t* paths) const {
  Zero(meshes);
  Zero(models);
  Zero(cache);
  Zero(animations);
  Zero(paths);
}
