// The mesh manager's tables, loads, releases and eviction.
#include "engine/mesh/MeshManager.h"

#include <strings.h>

#include <algorithm>

#include "foundation/Tokens.h"
#include "renderer/Renderer.h"

using platform::S_OK;

// Hands out shared models, skeletons and paths by name and counts their users, and builds animated
// instances on top of shared models. A request cuts the name, hashes it and looks for a loaded
// entry before it reads a file; a failed load leaves no entry behind, so the next request tries
// again. Models move between an in-use list and an idle list while a hash table finds them in
// either, whereas skeletons and paths are searched linearly and destroyed with their last
// reference. An animated instance holds one reference on its shared model until it is released.
void CBRG_MeshManager::Entry::SetName(const char* text) { platform::StrCopy(name, kNameSize, text); }

// The hash rejects most entries cheaply; the caseless text compare then settles collisions. It
// stops at 255 characters, the longest name an entry can hold.
bool CBRG_MeshManager::Entry::Matches(const char* text, uint32_t textHash) const {
  return hash == textHash && strncasecmp(name, text, kNameSize - 1) == 0;
}

CBRG_MeshManager::CBRG_MeshManager() : m_Buckets(kBuckets) {}

CBRG_MeshManager::~CBRG_MeshManager() {
  // Buckets hold plain pointers without owning them. A model sits in exactly one of the idle and
  // in-use lists, so the two loops below delete each one once.
  for (auto& bucket : m_Buckets) bucket.clear();
  for (ModelEntry* entry : m_Idle) delete entry;
  for (ModelEntry* entry : m_Models) delete entry;
  m_Idle.clear();
  m_Models.clear();
  m_AnimModels.clear();
  m_Skeletons.clear();
  m_Paths.clear();
}

CBRG_FileSystem* CBRG_MeshManager::FileSystem() const {
  return m_pRenderer != nullptr ? m_pRenderer->FileSystem() : nullptr;
}

// ---- Models --------------------------------------------------------------------------------

CBRG_MeshManager::ModelEntry* CBRG_MeshManager::FindByName(const char* name, uint32_t hash) const {
  // The mask works as a modulo because the bucket count is a power of two: hash 16385 lands in
  // bucket 1.
  for (ModelEntry* entry : m_Buckets[hash & (kBuckets - 1)])
    if (entry->Matches(name, hash)) return entry;
  return nullptr;
}

void CBRG_MeshManager::Unhash(ModelEntry* entry) {
  std::vector<ModelEntry*>& bucket = Bucket(entry->hash);
  bucket.erase(std::remove(bucket.begin(), bucket.end(), entry), bucket.end());
}

CBRG_Model* CBRG_MeshManager::FindOrLoad(const char* name, const uint8_t* image, uint32_t size) {
  if (name == nullptr) return nullptr;
  // Names are kept cut to 255 characters; look up by the cut name.
  char key[kNameSize];
  platform::StrCopy(key, sizeof(key), name);
  const uint32_t hash = HashStringNoCaseOrNull(key);
  if (ModelEntry* entry = FindByName(key, hash)) {
    // An idle model is still hashed, so it is found here and goes back to the in-use list without
    // a reload. Its count restarts at 0 and the increment below makes it 1.
    if (entry->refCount <= 0) {
      m_Idle.remove(entry);
      m_Models.push_back(entry);
      entry->refCount = 0;
    }
    ++entry->refCount;
    return &entry->model;
  }
  auto entry = std::make_unique<ModelEntry>();
  entry->hash = hash;
  entry->model.SetRenderer(m_pRenderer);
  const platform::HRESULT result = image != nullptr ? entry->model.Read(image, size, 1)
                                                    : entry->model.LoadByName(FileSystem(), key, 0, 1);
  if (result != S_OK) return nullptr;
  entry->SetName(key);
  // From here the lists own the model by plain pointer. It must be in both m_Models and its
  // bucket, since releases search the list and lookups search the bucket.
  ModelEntry* kept = entry.release();
  m_Models.push_back(kept);
  Bucket(hash).push_back(kept);
  return &kept->model;
}

CBRG_Model* CBRG_MeshManager::GetModel(const char* name) { return FindOrLoad(name, nullptr, 0); }

CBRG_Model* CBRG_MeshManager::GetModelFromMemory(const char* name, const uint8_t* image, uint32_t size) {
  if (image == nullptr) return nullptr;
  return FindOrLoad(name, image, size);
}

void CBRG_MeshManager::ReleaseModel(CBRG_Model* model) {
  auto found = std::find_if(m_Models.begin(), m_Models.end(), [model](ModelEntry* e) { return &e->model == model; });
  if (found == m_Models.end()) return;
  ModelEntry* entry = *found;
  // The last reference moves the model to the front of the idle list; it stays in its bucket so
  // that a later request can revive it.
  if (--entry->refCount >= 1) return;
  m_Models.erase(found);
  entry->refCount = 0;
  m_Idle.push_front(entry);
  // When a 38th model becomes idle, the one at the back, idle the longest, goes. It must leave its
  // bucket before the delete, or a lookup would read a freed entry.
  if (m_Idle.size() > static_cast<size_t>(kMaxIdleModels) && m_Idle.size() > 1) {
    ModelEntry* oldest = m_Idle.back();
    m_Idle.pop_back();
    Unhash(oldest);
    delete oldest;
  }
}

int32_t CBRG_MeshManager::ModelRefCount(const CBRG_Model* model) const {
  for (const auto* list : {&m_Models, &m_Idle})
    for (ModelEntry* entry : *list)
      if (&entry->model == model) return entry->refCount;
  return -1;
}

const char* CBRG_MeshManager::GetModelName(const CBRG_Model* model) const {
  // Idle models are not searched, so a fully released model gives null here although ModelRefCount
  // still reports 0 for it.
  for (ModelEntry* entry : m_Models)
    if (&entry->model == model) return entry->name;
  return nullptr;
}

// ---- Animated models -----------------------------------------------------------------------

CBRG_AnimModel* CBRG_MeshManager::CreateAnimModel(const char* name) {
  CBRG_Model* shared = GetModel(name);
  if (shared == nullptr) return nullptr;
  auto entry = std::make_unique<AnimModelEntry>();
  // The reference taken by GetModel above is kept with the instance, and ReleaseAnimModel gives it
  // back.
  entry->shared = shared;
  entry->model.CopyFrom(*shared, 1);
  entry->model.CreateBuffers(-1);
  entry->SetName(name);
  entry->hash = HashStringNoCaseOrNull(entry->name);
  m_AnimModels.push_back(std::move(entry));
  return &m_AnimModels.back()->model;
}

void CBRG_MeshManager::ReleaseAnimModel(CBRG_AnimModel* model) {
  auto found = std::find_if(m_AnimModels.begin(), m_AnimModels.end(),
                            [model](const auto& e) { return &e->model == model; });
  if (found == m_AnimModels.end() || --(*found)->refCount > 0) return;
  // The shared pointer is read out first because the erase destroys the entry holding it. The
  // instance goes before its reference on the shared model does.
  CBRG_Model* shared = (*found)->shared;
  m_AnimModels.erase(found);
  ReleaseModel(shared);
}

const char* CBRG_MeshManager::GetAnimModelName(const CBRG_AnimModel* model) const {
  for (const auto& entry : m_AnimModels)
    if (&entry->model == model) return entry->name;
  return nullptr;
}

// ---- Skeletons and paths -------------------------------------------------------------------

CBRG_Skeleton* CBRG_MeshManager::GetSkeleton(const char* name) {
  if (name == nullptr) return nullptr;
  char key[kNameSize];
  platform::StrCopy(key, sizeof(key), name);
  const uint32_t hash = HashStringNoCaseOrNull(key);
  for (const auto& entry : m_Skeletons) {
    if (entry->Matches(key, hash)) {
      ++entry->refCount;
      return &entry->skeleton;
    }
  }
  auto entry = std::make_unique<SkeletonEntry>();
  if (entry->skeleton.ReadAnimationList(key, 0, FileSystem(), 1) != S_OK) return nullptr;
  entry->SetName(key);
  entry->hash = hash;
  m_Skeletons.push_back(std::move(entry));
  return &m_Skeletons.back()->skeleton;
}

void CBRG_MeshManager::ReleaseSkeleton(CBRG_Skeleton* skeleton) {
  auto found = std::find_if(m_Skeletons.begin(), m_Skeletons.end(),
                            [skeleton](const auto& e) { return &e->skeleton == skeleton; });
  // There is no idle list for skeletons: the last release destroys the entry, and the next request
  // reads the file again.
  if (found != m_Skeletons.end() && --(*found)->refCount <= 0) m_Skeletons.erase(found);
}

const char* CBRG_MeshManager::GetSkeletonName(const CBRG_Skeleton* skeleton) const {
  for (const auto& entry : m_Skeletons)
    if (&entry->skeleton == skeleton) return entry->name;
  return nullptr;
}

CBRG_AnimPath* CBRG_MeshManager::GetPath(const char* name) {
  if (name == nullptr) return nullptr;
  char key[kNameSize];
  // Names that differ only in their directory share one entry, and the load below also gets the
  // cut name.
  GetFileNamePart(name, key);
  const uint32_t hash = HashStringNoCaseOrNull(key);
  for (const auto& entry : m_Paths) {
    if (entry->Matches(key, hash)) {
      ++entry->refCount;
      return &entry->path;
    }
  }
  auto entry = std::make_unique<PathEntry>();
  entry->hash = hash;
  if (entry->path.Load(key, FileSystem()) != S_OK) return nullptr;
  entry->SetName(key);
  m_Paths.push_back(std::move(entry));
  return &m_Paths.back()->path;
}

void CBRG_MeshManager::ReleasePath(CBRG_AnimPath* path) {
  auto found = std::find_if(m_Paths.begin(), m_Paths.end(), [path](const auto& e) { return &e->path == path; });
  if (found != m_Paths.end() && --(*found)->refCount <= 0) m_Paths.erase(found);
}

void CBRG_MeshManager::GetCounts(uint32_t* meshes, uint32_t* models, uint32_t* cache, uint32_t* animations,
                                 uint32_t* paths) const {
  // Each output may be null when the caller does not want that count.
  if (meshes != nullptr) *meshes = static_cast<uint32_t>(m_Models.size());
  if (models != nullptr) *models = static_cast<uint32_t>(m_AnimModels.size());
  if (cache != nullptr) *cache = static_cast<uint32_t>(m_Idle.size());
  if (animations != nullptr) *animations = static_cast<uint32_t>(m_Skeletons.size());
  if (paths != nullptr) *paths = static_cast<uint32_t>(m_Paths.size());
}
