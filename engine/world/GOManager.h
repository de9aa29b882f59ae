// Game objects: the type list "GameObjL.txt" and the static and animated objects that scenes
// place, the handle pool creates by type index and event objects spawn. A static object draws
// through a level-of-detail model; an animated one owns an animated model whose clips its
// controller plays. Objects are registered with the current scene and their boxes with the
// collision interface.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/HandlePool.h"
#include "engine/world/CollisionBox.h"
#include "engine/world/GOList.h"
#include "engine/world/SceneNode.h"

class CBRG_AnimModel;
class CBRG_Collision;
class CBRG_Log;
class CBRG_LODModelManager;
class CBRG_MeshManager;
class CBRG_Renderer;
class CBRG_Scene;
class CBRG_Skeleton;
class CBRG_FileSystem;
class IBRG_CommandReceiver;
class OrientedBoxList;
struct LODModel;
struct GORecord;

// Plays the clips of an animated object: blends between clips, and in auto-random mode blends
// into a random clip whenever one ends.
class CBRG_AnimController {
 public:
  static constexpr float kMaxBlend = 0.3f;

  void Attach(CBRG_AnimModel* model);
  void Play(int32_t clip, float time);
  void PlayIfDifferent(int32_t clip, float time);
  // Only while the default clip (not a random one) plays.
  void PlayRandom(float time);
  void PlayDefault(float time);
  void Update(float time, const CBRG_Matrix& world);
  void UpdateTime(float time);
  void UseAllClipsForRandom();

  CBRG_AnimModel* m_pModel = nullptr;
  CBRG_Skeleton* m_pClips = nullptr;
  int32_t m_Current = -1;
  int32_t m_Pending = -1;
  int32_t m_RandomRange = 0;
  int32_t m_Default = 0;
  int32_t m_Blending = 0;
  int32_t m_AutoRandom = 0;
  float m_BlendTime = 0.0f;

 private:
  int32_t RandomClip() const;
  float ClipDuration(int32_t clip) const;
};

// Node flags of game objects.
constexpr uint32_t kGONodeAnimate = 0x2;
constexpr uint32_t kGONodeUnplaced = 0x10;  // never put into the scene (water surfaces)
constexpr uint32_t kGONodeRandomClips = 0x40;

// The node of a static object: drawn through its level-of-detail model.
// A placed object's collision boxes as ray tests take them: each box of the model's list as
// the model-space box around it, taken afresh (an animated model's boxes follow its bones).
struct GORayBoxes {
  const ModelCollisionMesh* Of(const GORecord* record);
  std::vector<ModelCollisionBox> boxes;
  ModelCollisionMesh mesh;
};

class CBRG_GONode : public CBRG_SceneObject {
 public:
  // The boxes of the first level's model.
  const ModelCollisionMesh* CollisionBoxes() const override { return m_RayBoxes.Of(m_pRecord); }
  const CBRG_Model* RayModel() const override;
  void Render(IBRG_WorldHost* host, float distance) override;
  void GetBoundingBox(CBRG_Vector3* centre, CBRG_Vector3* halfExtents) const override;
  void DrawAllParts() override;

  LODModel* m_pLOD = nullptr;
  CBRG_LODModelManager* m_pLODManager = nullptr;
  GORecord* m_pRecord = nullptr;
  mutable GORayBoxes m_RayBoxes;
};

// The node of an animated object: animated at most once a frame and only near the camera.
class CBRG_AnimGONode : public CBRG_SceneObject {
 public:
  void Update(float time) override;
  void Render(IBRG_WorldHost* host, float distance) override;
  void GetBoundingBox(CBRG_Vector3* centre, CBRG_Vector3* halfExtents) const override;
  void DrawAllParts() override;
  // The boxes of its own model.
  const ModelCollisionMesh* CollisionBoxes() const override { return m_RayBoxes.Of(m_pRecord); }
  // Its own model, in the pose its system-memory vertices hold.
  const CBRG_Model* RayModel() const override;
  // The identity once its model skinned a pose into those vertices (world space), else the
  // world matrix.
  CBRG_Matrix RayWorld() const override;

  CBRG_AnimController m_Controller;
  CBRG_AnimModel* m_pModel = nullptr;
  int32_t m_Clip = 0;
  float m_Phase = 0.0f;
  uint32_t m_LastFrame = 0;
  GORecord* m_pRecord = nullptr;
  mutable GORayBoxes m_RayBoxes;
};

struct GORecord {
  ObjectHandle* handle = nullptr;  // written by the handle pool
  CBRG_SceneObject* node = nullptr;
  int32_t index = -1;  // the scene reader stores the object's index in its chunk
  int32_t scriptId = 0;
  const OrientedBoxList* boxes = nullptr;
  std::vector<SceneBox> slots;
  int32_t kind = 0;  // 0 static, 1 animated
  bool placed = false;  // in the scene: a new object is not until UpdateTransform puts it there

  CBRG_GONode* StaticNode() const { return kind == 0 ? static_cast<CBRG_GONode*>(node) : nullptr; }
  CBRG_AnimGONode* AnimNode() const { return kind == 1 ? static_cast<CBRG_AnimGONode*>(node) : nullptr; }
};

// Records and nodes in blocks of 200 that only grow; Reset gives every one back at once.
template <class T>
class CBRG_BlockPool {
 public:
  static constexpr uint32_t kBlock = 200;

  T* Take() {
    if (m_Free.empty()) {
      m_Blocks.push_back(std::make_unique<T[]>(kBlock));
      T* block = m_Blocks.back().get();
      for (uint32_t i = kBlock; i-- > 0;) m_Free.push_back(&block[i]);
    }
    T* item = m_Free.back();
    m_Free.pop_back();
    *item = T{};
    return item;
  }
  void Give(T* item) { m_Free.push_back(item); }
  void Reset() {
    m_Free.clear();
    for (auto& block : m_Blocks) {
      for (uint32_t i = kBlock; i-- > 0;) m_Free.push_back(&block[i]);
    }
  }
  uint32_t FreeCount() const { return static_cast<uint32_t>(m_Free.size()); }
  uint32_t TotalCount() const { return static_cast<uint32_t>(m_Blocks.size()) * kBlock; }

 private:
  std::vector<std::unique_ptr<T[]>> m_Blocks;
  std::vector<T*> m_Free;
};

class CBRG_GOManager : public IBRG_GameObjectHandles {
 public:
  CBRG_GOManager() = default;
  virtual ~CBRG_GOManager();
  CBRG_GOManager(const CBRG_GOManager&) = delete;
  CBRG_GOManager& operator=(const CBRG_GOManager&) = delete;

  platform::HRESULT LoadTypes(const char* fileName, CBRG_FileSystem* fileSystem) {
    return m_Types.Load(fileName, fileSystem);
  }
  const CBRG_GOList& Types() const { return m_Types; }
  void SetManagers(CBRG_MeshManager* meshes, CBRG_LODModelManager* lod, IBRG_CommandReceiver* messages, CBRG_Log* log) {
    m_pMeshes = meshes;
    m_pLOD = lod;
    m_pMessages = messages;
    m_pLog = log;
  }

  // A static object, not yet placed (UpdateTransform places it); null on failure
  // ("ERROR:: Failed to load GO %s\n").
  GORecord* LoadGO(const char* name, const CBRG_Matrix& world, int32_t scriptId);
  // An animated object playing `clip` (negative: random clips of the whole set) from `phase`.
  GORecord* LoadAnimatedGO(const char* name, const char* clipSet, const CBRG_Matrix& world, uint32_t flags,
                           int32_t clip, float phase, int32_t scriptId);
  // Into the scene and its boxes into the collision interface from the node's world matrix.
  void UpdateTransform(GORecord* record);
  void MoveTo(GORecord* record, const CBRG_Matrix& world);
  void ReleaseObject(GORecord* record);
  void UpdateAllTransforms();
  void ReleaseAll();
  // Objects and scripted objects loaded.
  void GetCounts(uint32_t* objects, uint32_t* scripted) const;
  void SetCollision(CBRG_Collision* collision, CBRG_Scene* scene) {
    m_pCollision = collision;
    m_pScene = scene;
  }
  // The renderer's texture reduction while a model loads: static objects take `objects` (the
  // "downsample" setting), animated ones `characters` ("chardownsample"); 0 leaves it alone.
  // It is 0 again once the load is over.
  void SetTextureReduction(CBRG_Renderer* renderer, uint32_t objects, uint32_t characters) {
    m_pRenderer = renderer;
    m_ObjectReduction = objects;
    m_CharacterReduction = characters;
  }
  CBRG_Collision* Collision() const { return m_pCollision; }
  CBRG_Scene* Scene() const { return m_pScene; }
  // The record owning a scene node of this manager, or null.
  GORecord* RecordOfNode(uintptr_t node) const;

  // ---- The pool's view of the manager (by type-list index)
  uint32_t TypeCount() const override { return m_Types.Count(); }
  // Model and animation by the type's names; a non-zero FLAG selects the random-clip flags.
  GOTypeInfo TypeInfo(uint32_t index) const override;
  void* LoadGO(uint32_t index, const CBRG_Matrix& transform, int32_t option) override;
  void* LoadAnimatedGO(uint32_t index, const CBRG_Matrix& transform, uint32_t flags, float startPhase,
                       int32_t option) override;
  void UpdateTransform(void* object) override { UpdateTransform(static_cast<GORecord*>(object)); }
  void AttachHandle(void* object, ObjectHandle* handle) override {
    if (object != nullptr) static_cast<GORecord*>(object)->handle = handle;
  }
  void ReleaseObject(void* object) override { ReleaseObject(static_cast<GORecord*>(object)); }

  // Pool counts (free, total) of records, static and animated nodes.
  uint32_t FreeRecords() const { return m_Records.FreeCount(); }
  uint32_t TotalRecords() const { return m_Records.TotalCount(); }
  uint32_t FreeStaticNodes() const { return m_StaticNodes.FreeCount(); }
  uint32_t FreeAnimNodes() const { return m_AnimNodes.FreeCount(); }

 private:
  GORecord* TakeRecord(CBRG_SceneObject* node, const char* name);
  void Fail(GORecord* record, const char* format, const char* a, const char* b);
  void ReleaseModel(GORecord* record);
  void RemoveFromScene(GORecord* record);
  void RemoveColliders(GORecord* record);
  void List(GORecord* record);
  void Unlist(GORecord* record);
  void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Reduce(uint32_t level);
  void EndReduction(uint32_t level);

  CBRG_BlockPool<GORecord> m_Records;
  CBRG_BlockPool<CBRG_GONode> m_StaticNodes;
  CBRG_BlockPool<CBRG_AnimGONode> m_AnimNodes;
  std::vector<GORecord*> m_MeshObjects;
  std::vector<GORecord*> m_ScriptedObjects;
  CBRG_GOList m_Types;
  CBRG_MeshManager* m_pMeshes = nullptr;
  CBRG_LODModelManager* m_pLOD = nullptr;
  IBRG_CommandReceiver* m_pMessages = nullptr;
  CBRG_Log* m_pLog = nullptr;
  CBRG_Collision* m_pCollision = nullptr;
  CBRG_Scene* m_pScene = nullptr;
  CBRG_Renderer* m_pRenderer = nullptr;
  uint32_t m_ObjectReduction = 0;
  uint32_t m_CharacterReduction = 0;
};
