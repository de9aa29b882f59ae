// Numbered handles through which the game refers to game objects and characters, kept in
// 8192 buckets by id, taken from blocks of 200; and picking of the handle under the cursor.
#pragma once

#include <cstdint>

#include "foundation/Collision.h"
#include "foundation/List.h"
#include "foundation/Log.h"
#include "foundation/Matrix.h"
#include "platform/sys/Sys.h"

enum ObjectHandleType : uint32_t {
  kHandleGameObject = 0,
  kHandlePlayerCharacter = 2,
  kHandleNonPlayerCharacter = 3,
};

class ObjectHandle : public CBRG_ListNode {
 public:
  ObjectHandle* m_pNextFree = nullptr;
  uint32_t m_Id = 0;
  uint32_t m_Type = 0;
  void* m_pObject = nullptr;  // a game object or a character handle of its manager
};

// The character manager as the pool uses it.
class IBRG_CharacterHandles {
 public:
  // A new character of the type at the transform, or nullptr.
  virtual void* LoadPC(uint32_t typeId, const CBRG_Matrix& transform) = 0;
  virtual void* LoadNPC(uint32_t typeId, const CBRG_Matrix& transform) = 0;
  // The character keeps a back pointer to its handle and the handle's id.
  virtual void AttachHandle(void* character, ObjectHandle* handle) = 0;
  virtual void SetHandleTransform(void* character, const CBRG_Matrix& transform) = 0;
  virtual void DeleteHandle(void* character) = 0;

 protected:
  ~IBRG_CharacterHandles() = default;
};

// What the pool needs to know of a game-object type.
struct GOTypeInfo {
  bool hasModel;
  bool animated;
  bool extraAnimation;  // selects animation flags 66 instead of 2
};

// The game-object manager as the pool uses it.
class IBRG_GameObjectHandles {
 public:
  virtual uint32_t TypeCount() const = 0;
  virtual GOTypeInfo TypeInfo(uint32_t index) const = 0;
  // A loaded object or nullptr.
  virtual void* LoadGO(uint32_t index, const CBRG_Matrix& transform, int32_t option) = 0;
  virtual void* LoadAnimatedGO(uint32_t index, const CBRG_Matrix& transform, uint32_t flags, float startPhase,
                               int32_t option) = 0;
  // Places a new object in the manager.
  virtual void UpdateTransform(void* object) = 0;
  // The object keeps a back pointer to its handle.
  virtual void AttachHandle(void* object, ObjectHandle* handle) = 0;
  virtual void ReleaseObject(void* object) = 0;

 protected:
  ~IBRG_GameObjectHandles() = default;
};

// The view picking looks through: cursor, viewport and camera of the renderer, the current
// scene's collision interface and the owners of its scene nodes.
class IBRG_PickView {
 public:
  virtual bool GetCursor(int32_t* x, int32_t* y) = 0;  // client coordinates
  virtual void GetViewport(uint32_t* width, uint32_t* height) = 0;
  virtual const CBRG_Matrix& Projection() = 0;
  // Rows right, up, forward, position.
  virtual const CBRG_Matrix& InverseView() = 0;
  // nullptr while no scene is loaded.
  virtual CBRG_Collision* Collision() = 0;
  // The handle of the object that owns a hit scene node, or nullptr.
  virtual ObjectHandle* OwnerHandle(uintptr_t sceneNode) = 0;

  // What picking writes to the engine log about a hit model while the statistics level is
  // above 0. The defaults know no level, no model and no log, so nothing is written.
  struct PickedModel {
    const char* modelName;
    const char* meshFile;
    uint32_t meshCount;
    uint32_t materialCount;
    uint32_t faceCount;
    uint32_t vertexCount;
  };
  // Defaults for a host without statistics or a log: level 0, no log.
  virtual int32_t StatisticsLevel() { return 0; }
  // False when the hit scene node shows no model.
  virtual bool DescribeModel(uintptr_t /*sceneNode*/, PickedModel* /*model*/) { return false; }
  // No log unless the engine that owns the pool gives one.
  virtual CBRG_Log* EngineLog() { return nullptr; }

 protected:
  ~IBRG_PickView() = default;
};

class CBRG_HandlePool {
 public:
  static constexpr uint32_t kBuckets = 8192;
  static constexpr uint32_t kBlockHandles = 200;
  static constexpr float kPickRange = 10000.0f;

  CBRG_HandlePool();
  ~CBRG_HandlePool();
  CBRG_HandlePool(const CBRG_HandlePool&) = delete;
  CBRG_HandlePool& operator=(const CBRG_HandlePool&) = delete;

  void SetCharacters(IBRG_CharacterHandles* characters) { m_pCharacters = characters; }
  void SetGameObjects(IBRG_GameObjectHandles* gameObjects) { m_pGameObjects = gameObjects; }
  void SetPickView(IBRG_PickView* view) { m_pPickView = view; }

  // The first handle inserted with the id, or nullptr.
  ObjectHandle* Find(uint32_t id) const;
  ObjectHandle* CreatePCHandle(uint32_t id, uint32_t typeId, const CBRG_Matrix& transform);
  ObjectHandle* CreateNPCHandle(uint32_t id, uint32_t typeId, const CBRG_Matrix& transform);
  // nullptr for an index at or above the type count, a type without a model or a failed load.
  ObjectHandle* CreateGameObjectHandle(uint32_t id, uint32_t listIndex, const CBRG_Matrix& transform,
                                       int32_t option);
  // Releases the object through its manager and puts the handle at the head of the free list;
  // a handle that is not in use (freed already, or stale) is refused with a debug line.
  void FreeHandle(ObjectHandle* handle);
  // 0, or E_FAIL when no handle has the id.
  platform::HRESULT Delete(uint32_t id);
  void FreeAll();
  void SetCharacterTransform(ObjectHandle* handle, const CBRG_Matrix& transform);
  // The handle under the cursor, or nullptr (also without a scene).
  void PickObject(ObjectHandle** out);

  uint32_t FreeCount() const { return m_FreeCount; }
  uint32_t TotalCount() const { return m_TotalCount; }

 private:
  struct Block;
  ObjectHandle* TakeHandle();
  void GiveHandle(ObjectHandle* handle);
  bool InUse(const ObjectHandle* handle) const;
  void Insert(ObjectHandle* handle);
  ObjectHandle* CreateCharacterHandle(uint32_t id, uint32_t type, uint32_t typeId, const CBRG_Matrix& transform);
  void LogPickedModel(uintptr_t sceneNode);

  CBRG_List* m_pBuckets;
  Block* m_pBlocks = nullptr;
  ObjectHandle* m_pFreeHead = nullptr;
  uint32_t m_FreeCount = 0;
  uint32_t m_TotalCount = 0;
  IBRG_CharacterHandles* m_pCharacters = nullptr;
  IBRG_GameObjectHandles* m_pGameObjects = nullptr;
  IBRG_PickView* m_pPickView = nullptr;
};
