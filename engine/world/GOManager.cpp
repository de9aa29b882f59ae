// Game-object types and the operations whose work belongs to the game-object code.
#include "engine/world/GOManager.h"

GOTypeInfo CBRG_GOManager::TypeInfo(uint32_t index) const {
  GOTypeInfo info{false, false, false};
  if (index >= m_Types.Count()) return info;
  const GOType& type = m_Types.Type(index);
  info.hasModel = type.mesh[0] != '\0';
  info.animated = type.anim[0] != '\0';
  return info;
}

void* CBRG_GOManager::LoadGO(uint32_t, const CBRG_Matrix&, int32_t) { return nullptr; }

void* CBRG_GOManager::LoadAnimatedGO(uint32_t, const CBRG_Matrix&, uint32_t, float, int32_t) { return nullptr; }

void CBRG_GOManager::GetCounts(uint32_t* objects, uint32_t* scripted) const {
  if (objects != nullptr) *objects = 0;
  if (scripted != nullptr) *scripted = 0;
}
