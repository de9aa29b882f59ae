// The engine's shared store of models, animated models, skeletons and paths, loaded by name
// and reference-counted. Idle models stay loaded (at most 37, least recently released evicted
// first). Main thread only.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "engine/mesh/AnimModel.h"
#include "engine/mesh/AnimPath.h"
#include "engine/mesh/Model.h"
#include "engine/mesh/Skeleton.h"

class CBRG_Renderer;

class CBRG_MeshManager {
 public:
  static constexpr uint32_t kBuckets = 16384;
  static constexpr int32_t kMaxIdleModels = 37;
  static constexpr size_t kNameSize = 256;

  CBRG_MeshManager();
  ~CBRG_MeshManager();
  CBRG_MeshManager(const CBRG_MeshManager&) = delete;
  CBRG_MeshManager& operator=(const CBRG_MeshManager&) = delete;

  // The engine's renderer (its file system reads skeletons and paths); set after construction.
  void SetRenderer(CBRG_Renderer* renderer) { m_pRenderer = renderer; }
  CBRG_Renderer* Renderer() const { return m_pRenderer; }

  CBRG_Model* GetModel(const char* name);
  CBRG_Model* GetModelFromMemory(const char* name, const uint8_t* image, uint32_t size);
  // A new instance over the shared model of that name, buffers created.
  CBRG_AnimModel* CreateAnimModel(const char* name);
  CBRG_Skeleton* GetSkeleton(const char* name);
  // Keyed by the file-name part of the name.
  CBRG_AnimPath* GetPath(const char* name);
  // Unknown pointers are ignored.
  void ReleaseModel(CBRG_Model* model);
  void ReleaseAnimModel(CBRG_AnimModel* model);
  void ReleaseSkeleton(CBRG_Skeleton* skeleton);
  void ReleasePath(CBRG_AnimPath* path);
  const char* GetModelName(const CBRG_Model* model) const;
  const char* GetAnimModelName(const CBRG_AnimModel* model) const;
  const char* GetSkeletonName(const CBRG_Skeleton* skeleton) const;
  // Models in use, animated models, idle models, skeletons, paths.
  void GetCounts(uint32_t* meshes, uint32_t* models, uint32_t* cache, uint32_t* animations, uint32_t* paths) const;
  // The reference count of a model in use or idle (0), -1 when unknown.
  int32_t ModelRefCount(const CBRG_Model* model) const;

 private:
  struct Entry {
    char name[kNameSize] = {};
    uint32_t hash = 0;
    int32_t refCount = 1;
    void SetName(const char* text);
    bool Matches(const char* text, uint32_t textHash) const;
  };
  struct ModelEntry : Entry {
    CBRG_Model model;
  };
  struct AnimModelEntry : Entry {
    CBRG_Model* shared = nullptr;
    CBRG_AnimModel model;
  };
  struct SkeletonEntry : Entry {
    CBRG_Skeleton skeleton;
  };
  struct PathEntry : Entry {
    CBRG_AnimPath path;
  };

  CBRG_Model* FindOrLoad(const char* name, const uint8_t* image, uint32_t size);
  ModelEntry* FindByName(const char* name, uint32_t hash) const;
  std::vector<ModelEntry*>& Bucket(uint32_t hash) { return m_Buckets[hash & (kBuckets - 1)]; }
  void Unhash(ModelEntry* entry);
  CBRG_FileSystem* FileSystem() const;

  std::vector<std::vector<ModelEntry*>> m_Buckets;
  std::list<ModelEntry*> m_Idle;  // most recently released first
  std::list<ModelEntry*> m_Models;
  std::list<std::unique_ptr<AnimModelEntry>> m_AnimModels;
  std::list<std::unique_ptr<SkeletonEntry>> m_Skeletons;
  std::list<std::unique_ptr<PathEntry>> m_Paths;
  CBRG_Renderer* m_pRenderer = nullptr;
};
