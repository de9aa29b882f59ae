// Effect ids and the operations whose work belongs to the effect code.
#include "engine/world/VFXManager.h"

#include "engine/core/Log.h"

void* CBRG_VFXManager::CreateById(uint32_t id, const CBRG_Matrix&, void*, float) {
  if (id >= m_Names.Count()) {
    if (m_pLog != nullptr) m_pLog->Print("ERROR: VFX ID out of range (%u) \n", id);
    return nullptr;
  }
  if (m_Names.Name(id)[0] == '\0') {
    if (m_pLog != nullptr) m_pLog->Print("ERROR: VFX ID is invalid (%u )\n", id);
    return nullptr;
  }
  return nullptr;
}

void CBRG_VFXManager::GetCounts(uint32_t* active, uint32_t* duration, uint32_t* cached) const {
  if (active != nullptr) *active = 0;
  if (duration != nullptr) *duration = 0;
  if (cached != nullptr) *cached = 0;
}
