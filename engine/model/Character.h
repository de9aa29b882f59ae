// The character manager: turns a type number into a living character in the scene through the
// type lists, wraps it in a handle with a scene node, places it, and keeps released characters
// in two caches of 30 so that a character who comes back costs nothing to load.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_set>
#include <vector>

#include "engine/core/HandlePool.h"
#include "engine/mesh/MeshManager.h"
#include "engine/model/CharBase.h"
#include "engine/model/CharHandle.h"
#include "engine/model/CharLODList.h"
#include "engine/model/NPCList.h"
#include "engine/model/PCList.h"

class CBRG_FileSystem;
class CBRG_Log;
class CBRG_Scene;
class CBRG_UsageStats;

// What the manager needs of the engine.
class IBRG_CharacterHost {
 public:
  virtual CBRG_Log* CharacterLog() = 0;
  virtual float CharacterTime() = 0;
  // The current scene, or null.
  virtual CBRG_Scene* CharacterScene() = 0;
  // The "chardownsample" setting.
  virtual uint32_t CharacterDownsample() = 0;
  virtual CBRG_MeshManager* CharacterMeshes() = 0;
  virtual CBRG_VFXManager* CharacterEffects() = 0;
  virtual IBRG_CommandReceiver* CharacterCommands() = 0;
  virtual CBRG_UsageStats* CharacterNPCUsage() = 0;
  virtual CBRG_CharLODList* CharacterVisibleList() = 0;
  // With the engine's load-timing switch on: the console line for a load ("NPC" or "PC").
  virtual void CharacterLoadTiming(const char* /*kind*/, uint32_t /*id*/) {}

 protected:
  ~IBRG_CharacterHost() = default;
};

class CBRG_Character : public IBRG_CharacterHandles {
 public:
  static constexpr uint32_t kCacheSize = 30;
  static constexpr uint32_t kBuckets = 1024;

  CBRG_Character();
  virtual ~CBRG_Character();
  CBRG_Character(const CBRG_Character&) = delete;
  CBRG_Character& operator=(const CBRG_Character&) = delete;

  void SetHost(IBRG_CharacterHost* host) { m_pHost = host; }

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
  // The engine log, for the load warnings (the host's log once a host is set).
  void SetLog(CBRG_Log* log) { m_pLog = log; }
  // Gives a character made outside the manager (a front-end preview) the host's managers;
  // false without a host.
  bool PrepareCharacter(CBRG_CharBase* character) const {
    if (m_pHost == nullptr || character == nullptr) return false;
    Prepare(character);
    return true;
  }

  // ---- Loaders: a ready handle or null.
  CBRG_CharHandle* LoadNPC(uint32_t id, const CBRG_Matrix& matrix, int32_t addToScene);
  CBRG_CharHandle* LoadPC(uint32_t id, const CBRG_Matrix& matrix, int32_t addToScene);
  CBRG_CharHandle* LoadMPC(uint32_t id, const CBRG_Matrix& matrix, int32_t addToScene);
  void ReleaseHandle(CBRG_CharHandle* handle, int32_t remove);
  void DeleteHandle(CBRG_CharHandle* handle) { ReleaseHandle(handle, 1); }
  void DeleteAllHandles();
  void ClearCache(int32_t everything);
  void PrecacheNPC();
  void PrecachePC();
  platform::HRESULT ChangePCAppearance(CBRG_CharHandle* handle, uint32_t appearance);
  void SetHandleTransform(CBRG_CharHandle* handle, const CBRG_Matrix& matrix);
  // Live PCs, cached PCs, live NPCs, cached NPCs (MPCs are not counted).
  void GetCounts(uint32_t* pcs, uint32_t* pcCache, uint32_t* npcs, uint32_t* npcCache) const;
  // In constant time (the game asks per entity per frame).
  bool IsLive(const CBRG_CharHandle* handle) const;
  // The live handle whose scene node is at that address (a value a ray query gave), or null.
  CBRG_CharHandle* FindByNode(uintptr_t sceneNode) const;

  // ---- The handle pool's view (the character pointer is the handle)
  void* LoadPC(uint32_t typeId, const CBRG_Matrix& transform) override { return LoadPC(typeId, transform, 1); }
  void* LoadNPC(uint32_t typeId, const CBRG_Matrix& transform) override { return LoadNPC(typeId, transform, 1); }
  void AttachHandle(void* character, ObjectHandle* handle) override;
  void SetHandleTransform(void* character, const CBRG_Matrix& transform) override;
  void DeleteHandle(void* character) override;

 private:
  using Cache = std::list<CBRG_CharHandle*>;  // most recently released first
  struct CacheIndex {
    std::vector<std::vector<CBRG_CharHandle*>> buckets = std::vector<std::vector<CBRG_CharHandle*>>(kBuckets);
    // Newest first, so that a look-up finds the most recently released of equal ids.
    void Add(CBRG_CharHandle* handle) {
      auto& bucket = buckets[handle->m_Id & (kBuckets - 1)];
      bucket.insert(bucket.begin(), handle);
    }
    void Remove(CBRG_CharHandle* handle);
    CBRG_CharHandle* Find(uint32_t id) const;
    void Clear();
  };

  void Log(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  void Downsample(bool on);
  void Prepare(CBRG_CharBase* character) const;
  // The placing tail: live list, node, box and transform, the first action, the scene.
  void Place(CBRG_CharHandle* handle, const CBRG_Matrix& matrix, int32_t addToScene, bool firstSteps, bool lastSteps);
  CBRG_CharHandle* FindLive(int32_t type, uint32_t id, bool alsoMPC) const;
  CBRG_CharHandle* FindLiveOfPCType(uint32_t pcType) const;
  CBRG_CharHandle* TakeCached(Cache& cache, CacheIndex& index, uint32_t id);
  // Body, hair, head, skeleton and lists of a PC; false (logged) on a fatal failure.
  bool LoadPCParts(CBRG_PCModel* pc, uint32_t id, bool mpc);
  void ApplyMaterialSets(CBRG_PCModel* pc, uint32_t id) const;
  // The body index of an id, 0 when the type's body list is shorter (also the setup index).
  int32_t BodyIndex(uint32_t id) const;
  void Unlink(CBRG_CharHandle* handle);
  void RemoveFromScene(CBRG_CharHandle* handle) const;

  CBRG_PCList m_PCTypes;
  CBRG_NPCList m_NPCTypes;
  CBRG_NPCItemList m_PCItems[CBRG_PCList::kTypeCount];
  CBRG_NPCItemList m_Items;
  std::list<CBRG_CharHandle*> m_Live;  // creation order
  // The same handles, for a look-up in constant time (never read through: a pointer the
  // manager let go may be gone).
  std::unordered_set<const CBRG_CharHandle*> m_LiveSet;
  Cache m_PCCache;
  Cache m_NPCCache;
  CacheIndex m_PCIndex;
  CacheIndex m_NPCIndex;
  IBRG_CharacterHost* m_pHost = nullptr;
  CBRG_Log* m_pLog = nullptr;
};
