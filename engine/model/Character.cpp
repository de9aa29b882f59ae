// Character operations whose work belongs to the character code.
#include "engine/model/Character.h"

#include "engine/core/Log.h"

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


platform::HRESULT CBRG_Character::LoadItemLists(const char* fileName, CBRG_FileSystem* fileSystem) {
  for (uint32_t type = 0; type < CBRG_PCList::kTypeCount; ++type) {
    const char* name = m_PCTypes.Type(type).itemList;
    if (platform::Failed(m_PCItems[type].Load(name, fileSystem)) && m_pLog != nullptr) {
      m_pLog->Print("WARNING:: Failed to load PC Itemlist (%s)!\n", name);
    }
  }
  if (platform::Failed(m_Items.Load(fileName, fileSystem)) && m_pLog != nullptr) {
    m_pLog->Print("WARNING:: Failed to load NPC Itemlist (%s)!\n", fileName != nullptr ? fileName : "");
  }
  return platform::S_OK;
}
