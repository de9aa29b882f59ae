// The character manager and the visible-character list as the engine and the
// handle pool use them. The type and item lists are read here; loading, animating and drawing
// characters belong to the character code, so every load fails for now (see the operations).
#pragma once

#include <cstdint>

#include "engine/core/HandlePool.h"
#include "engine/mesh/MeshManager.h"
#include "engine/model/CharBase.h"
#include "engine/model/CharLODList.h"
#include "engine/model/NPCList.h"
#include "engine/model/PCList.h"

class CBRG_Engine;
class CBRG_FileSystem;
class CBRG_Log;

class CBRG_Character : public IBRG_CharacterHandles {
 public:
  CBRG_Character() = default;
  virtual ~CBRG_Character() = default;
  CBRG_Character(const CBRG_Character&) = delete;
  CBRG_Character& operator=(const CBRG_Character&) = delete;

  platform::HRESULT LoadPCList(const char* fileName, CBRG_FileSystem* fileSystem) {
    return m_PCTypes.Load(fileName, fileSystem);
  }
  platform::HRESULT LoadNPCList(const char* fileName, CBRG_FileSystem* fileSystem) {
    return m_NPCTypes.Load(fileName, fileSystem);
  }
  // The item list each player-character type names, then the NPC item list ("NPCItemL.txt").
  // A list that does not load is logged as a warning and the rest go on; always 0.
  platform::HRESULT LoadItemLists(const char* fileName, CBRG_FileSystem* fileSystem);
  const CBRG_PCList& PCTypes() const { return m_PCTypes; }
  const CBRG_NPCList& NPCTypes() const { return m_NPCTypes; }
  const CBRG_NPCItemList& Items() const { return m_Items; }
  const CBRG_NPCItemList& PCItems(uint32_t pcType) const { return m_PCItems[pcType]; }
  // The engine log, for the load warnings.
  void SetLog(CBRG_Log* log) { m_pLog = log; }

  // ---- The pool's view. Interface only: no character loads (null).
  void* LoadPC(uint32_t typeId, const CBRG_Matrix& transform) override;
  void* LoadNPC(uint32_t typeId, const CBRG_Matrix& transform) override;
  void AttachHandle(void* /*character*/, ObjectHandle* /*handle*/) override {}
  void SetHandleTransform(void* /*character*/, const CBRG_Matrix& /*transform*/) override {}
  void DeleteHandle(void* /*character*/) override {}

  // ---- The engine's calls
  void DeleteAllHandles() {}
  void ClearCache(int32_t /*everything*/) {}
  void PrecachePC() {}
  void PrecacheNPC() {}
  // Player characters, their cache, non-player characters, their cache: none loaded.
  void GetCounts(uint32_t* pcs, uint32_t* pcCache, uint32_t* npcs, uint32_t* npcCache) const;

 private:
  CBRG_PCList m_PCTypes;
  CBRG_NPCList m_NPCTypes;
  CBRG_NPCItemList m_Items;
  CBRG_NPCItemList m_PCItems[CBRG_PCList::kTypeCount];
  CBRG_Log* m_pLog = nullptr;
};
