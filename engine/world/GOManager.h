// Game objects: the type list "GameObjL.txt" and the objects the handle pool loads. The type
// list is read here; loading and placing objects belongs to the game-object code, so every
// load fails for now (see the operations).
#pragma once

#include <cstdint>

#include "engine/core/HandlePool.h"
#include "engine/world/GOList.h"

class CBRG_Scene;  // engine/world/Scene.h
class CBRG_FileSystem;

class CBRG_GOManager : public IBRG_GameObjectHandles {
 public:
  CBRG_GOManager() = default;
  virtual ~CBRG_GOManager() = default;
  CBRG_GOManager(const CBRG_GOManager&) = delete;
  CBRG_GOManager& operator=(const CBRG_GOManager&) = delete;

  platform::HRESULT LoadTypes(const char* fileName, CBRG_FileSystem* fileSystem) {
    return m_Types.Load(fileName, fileSystem);
  }
  const CBRG_GOList& Types() const { return m_Types; }

  // ---- The pool's view of the manager
  uint32_t TypeCount() const override { return m_Types.Count(); }
  // Model and animation by the type's names; the extra animation option is a flag whose bit
  // the game-object code defines, so it reads false until then.
  GOTypeInfo TypeInfo(uint32_t index) const override;
  // Interface only: no object is loaded (null).
  void* LoadGO(uint32_t index, const CBRG_Matrix& transform, int32_t option) override;
  void* LoadAnimatedGO(uint32_t index, const CBRG_Matrix& transform, uint32_t flags, float startPhase,
                       int32_t option) override;
  void UpdateTransform(void* /*object*/) override {}
  void AttachHandle(void* /*object*/, ObjectHandle* /*handle*/) override {}
  void ReleaseObject(void* /*object*/) override {}

  // ---- The engine's calls
  void UpdateAllTransforms() {}
  void ReleaseAll() {}
  // Objects and scripted objects loaded: none while loading is not built.
  void GetCounts(uint32_t* objects, uint32_t* scripted) const;
  void SetCollision(CBRG_Collision* collision, CBRG_Scene* scene) {
    m_pCollision = collision;
    m_pScene = scene;
  }
  CBRG_Collision* Collision() const { return m_pCollision; }
  CBRG_Scene* Scene() const { return m_pScene; }

 private:
  CBRG_GOList m_Types;
  CBRG_Collision* m_pCollision = nullptr;
  CBRG_Scene* m_pScene = nullptr;
};

// Per-frame animation of placed game-object instances (interface only).
class CBRG_GOInstanceManager {
 public:
  void Update() {}
  void Clear() {}
};
