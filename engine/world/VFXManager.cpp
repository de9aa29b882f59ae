// The effect manager: the instance pool, its four lists, the name cache and the draw queues.
#include "engine/world/VFXManager.h"

#include <cstdarg>
#include <cstring>

#include "foundation/Log.h"
#include "foundation/Tokens.h"
#include "engine/world/Scene.h"
#include "engine/world/UsageStats.h"
#include "engine/world/WorldHost.h"

// ---- Effect node ------------------------------------------------------------------------------

void CBRG_VFXNode::Update(float time) {
  if (m_pInstance != nullptr) m_pInstance->effect.AdvanceEvents(time);
}

void CBRG_VFXNode::Render(IBRG_WorldHost* host, float) {
  if (m_pInstance == nullptr || m_pManager == nullptr) return;
  const float now = host != nullptr ? host->WorldTime() : m_pManager->EngineTime();
  // The node's matrix goes to the effect before its update, so a moved node is drawn at its new
  // place in the same frame.
  m_pInstance->effect.m_World = m_World;
  // A drawn effect fires its timed events too (the time slot runs only for near effects out of
  // view); a second pass in the same frame (the water's mirrored view) fires nothing again.
  if (now > m_pInstance->effect.m_LastEventTime) m_pInstance->effect.AdvanceEvents(now);
  m_pInstance->effect.Update(now);
  // Effects drawn through the scene node use value 0; QueueVisible is the path that sets another
  // one.
  m_pInstance->queueValue = 0;
  m_pManager->Enqueue(m_pInstance);
}

// ---- Manager ----------------------------------------------------------------------------------

CBRG_VFXManager::CBRG_VFXManager() : m_pPool(new CBRG_VFXInstance[kPoolSize]) {
  m_FirstQueue.reserve(600);
  m_SecondQueue.reserve(300);
  // The last pushed first, so that the pool's first instance ends at the head.
  for (uint32_t i = kPoolSize; i-- > 0;) {
    CBRG_VFXInstance* instance = &m_pPool[i];
    instance->node.m_pInstance = instance;
    instance->node.m_pManager = this;
    ResetNode(instance);
    PushHead(instance, VFXInstanceState::Free);
  }
}

CBRG_VFXManager::~CBRG_VFXManager() {
  // The engine's scenes and log may be gone by now.
  m_ppScene = nullptr;
  m_pLog = nullptr;
  // With the scene slot and log nulled, ClearCache skips RemoveObject and its messages, and still
  // clears the loaded effects.
  ClearCache();
}

void CBRG_VFXManager::Log(const char* format, ...) {
  if (m_pLog == nullptr) return;
  va_list args;
  va_start(args, format);
  m_pLog->PrintV(format, args);
  va_end(args);
}

void CBRG_VFXManager::ResetNode(CBRG_VFXInstance* instance) {
  instance->node.Init();
  instance->node.m_Kind = kKindEffect;
}

// Heads are the newest entries and tails the oldest, which the free pool and cache eviction rely
// on. The instance must be in no list when this is called, since its links are overwritten.
void CBRG_VFXManager::PushHead(CBRG_VFXInstance* instance, VFXInstanceState state) {
  InstanceList& list = ListOf(state);
  instance->state = state;
  instance->prev = nullptr;
  instance->next = list.head;
  if (list.head != nullptr) list.head->prev = instance;
  else list.tail = instance;
  list.head = instance;
  ++list.count;
}

// Finds the list through instance->state, so it must run before the state changes. The old state
// stays in place until PushHead writes the next one.
void CBRG_VFXManager::Unlink(CBRG_VFXInstance* instance) {
  InstanceList& list = ListOf(instance->state);
  if (instance->prev != nullptr) instance->prev->next = instance->next;
  else list.head = instance->next;
  if (instance->next != nullptr) instance->next->prev = instance->prev;
  else list.tail = instance->prev;
  instance->prev = instance->next = nullptr;
  --list.count;
}

void CBRG_VFXManager::HashInsert(CBRG_VFXInstance* instance) {
  instance->nameHash = HashStringNoCaseOrNull(instance->name);
  // The mask works as a remainder because kBuckets is a power of two: hash 0x1403 & 0x3FF is
  // bucket 3. Several instances of one name may share a bucket, the latest in front.
  CBRG_VFXInstance*& bucket = m_Buckets[instance->nameHash & (kBuckets - 1)];
  instance->hashNext = bucket;
  bucket = instance;
}

// Walks the links themselves rather than the instances, so removing the first entry rewrites the
// bucket without a special case. The bucket comes from the stored nameHash, which must not change
// while the instance is cached.
void CBRG_VFXManager::HashRemove(CBRG_VFXInstance* instance) {
  for (CBRG_VFXInstance** at = &m_Buckets[instance->nameHash & (kBuckets - 1)]; *at != nullptr; at = &(*at)->hashNext) {
    if (*at == instance) {
      *at = instance->hashNext;
      instance->hashNext = nullptr;
      return;
    }
  }
}

CBRG_VFXInstance* CBRG_VFXManager::FindCached(const char* name, uint32_t hash) const {
  for (CBRG_VFXInstance* i = m_Buckets[hash & (kBuckets - 1)]; i != nullptr; i = i->hashNext) {
    // The hash comparison is the cheap filter; the name comparison settles two names with equal
    // hashes.
    if (i->nameHash == hash && platform::StrEqualNoCase(i->name, name)) return i;
  }
  return nullptr;
}

// Live instances are not in the buckets, so both live lists are walked. Create needs this only
// after the cache has missed.
CBRG_VFXInstance* CBRG_VFXManager::FindLive(const char* name, uint32_t hash) const {
  for (VFXInstanceState state : {VFXInstanceState::Looping, VFXInstanceState::Timed}) {
    for (CBRG_VFXInstance* i = m_Lists[static_cast<int>(state)].head; i != nullptr; i = i->next) {
      if (i->nameHash == hash && platform::StrEqualNoCase(i->name, name)) return i;
    }
  }
  return nullptr;
}

CBRG_VFXInstance* CBRG_VFXManager::CreateById(uint32_t id, const CBRG_Matrix& transform, IBRG_EffectOwner* owner,
                                              float time) {
  if (id >= m_Names.Count()) {
    Log("ERROR: VFX ID out of range (%u) \n", id);
    return nullptr;
  }
  if (m_Names.Name(id)[0] == '\0') {
    Log("ERROR: VFX ID is invalid (%u )\n", id);
    return nullptr;
  }
  // An id beyond the usage table is still started, just not counted.
  if (m_pUsage != nullptr && id < CBRG_UsageStats::kIds) m_pUsage->Count(id);
  return Create(m_Names.Name(id), transform, owner, time);
}

CBRG_VFXInstance* CBRG_VFXManager::Create(const char* name, const CBRG_Matrix& transform, IBRG_EffectOwner* owner,
                                          float time) {
  if (name == nullptr || name[0] == '\0') return nullptr;
  // One byte is kept for the terminator: 255 characters pass, 256 are refused. Cutting the name
  // instead would cache the effect under a different one.
  if (std::strlen(name) >= CBRG_VFXInstance::kNameSize) {
    Log("ERROR: VFX name too long (%.64s...)\n", name);
    return nullptr;
  }
  const uint32_t hash = HashStringNoCaseOrNull(name);
  CBRG_VFXInstance* instance = FindCached(name, hash);
  if (instance != nullptr) {
    // A cached instance is in both a bucket chain and the cached list and has to leave both. Its
    // effect stays loaded, so no file is read.
    HashRemove(instance);
    Unlink(instance);
  } else {
    // Takes the instance that has been free longest. In a new pool that is the last array element,
    // since the constructor pushes it first. It stays in the free list until its effect is loaded,
    // so a failed load needs no list repair.
    instance = ListOf(VFXInstanceState::Free).tail;
    if (instance == nullptr) return nullptr;
    ResetNode(instance);
    instance->effect.SetOwner(this);
    platform::StrCopy(instance->name, sizeof(instance->name), name);
    CBRG_VFXInstance* live = FindLive(name, hash);
    // A failed copy falls through to reading the file, just as when no live instance has the name.
    if (live == nullptr || platform::Failed(instance->effect.CopyFrom(live->effect))) {
      instance->nameHash = hash;
      if (platform::Failed(instance->effect.Read(name, 1))) {
        instance->effect.Clear();
        Log("ERROR: Failed to load %s\n", name);
        return nullptr;
      }
    } else {
      instance->nameHash = live->nameHash;
    }
    // The state is still Free here, so this takes the instance out of the free list.
    Unlink(instance);
  }

  CBRG_VFXEffect& effect = instance->effect;
  instance->owner = owner;
  instance->queueValue = 0;
  instance->flags = effect.m_Flags;
  instance->duration = effect.m_Duration;
  instance->placement = transform;
  CBRG_VFXNode& node = instance->node;
  node.m_World = transform;
  // The radius is capped at 5000 for the node only; the effect keeps its own value.
  node.m_Radius = effect.m_Radius > 5000.0f ? 5000.0f : effect.m_Radius;
  node.m_HalfExtents = {node.m_Radius, node.m_Radius, node.m_Radius};
  node.m_Centre = transform.GetRow(3);
  node.m_pOwner = this;
  effect.m_World = transform;
  // A reused instance may carry bones and a handler from its last run. They are cleared before
  // AttachVFX, so whatever the owner binds there is kept.
  effect.m_pBones = nullptr;
  effect.m_BoneCount = 0;
  effect.SetEventHandler(nullptr);

  if (owner != nullptr) {
    // During this call the instance is in no list and its state is still Free or Cached, so a
    // Release from inside AttachVFX would be refused as not live.
    owner->AttachVFX(instance);
    effect.Start(owner->RunEffectClock(time));
    // Owned effects go to the looping list whatever their flags, which keeps Update from ending
    // them by duration. They are not added to the scene either.
    PushHead(instance, VFXInstanceState::Looping);
  } else {
    effect.Start(time);
    if (CBRG_Scene* scene = Scene()) scene->AddObject(&node);
    PushHead(instance, (effect.m_Flags & kVFXEffectLoop) != 0 ? VFXInstanceState::Looping : VFXInstanceState::Timed);
  }
  return instance;
}

// Expects an instance already unlinked from its live list.
void CBRG_VFXManager::CacheInstance(CBRG_VFXInstance* instance, bool clearEvicted) {
  PushHead(instance, VFXInstanceState::Cached);
  HashInsert(instance);
  // The limit itself is not reached at rest: the insertion that brings the count to 150 evicts the
  // oldest, leaving 149. The new entry is at the head, so it is not the one evicted.
  while (ListOf(VFXInstanceState::Cached).count >= kCacheLimit) {
    CBRG_VFXInstance* oldest = ListOf(VFXInstanceState::Cached).tail;
    HashRemove(oldest);
    Unlink(oldest);
    if (clearEvicted) oldest->effect.Clear();
    ResetNode(oldest);
    PushHead(oldest, VFXInstanceState::Free);
  }
}

void CBRG_VFXManager::Release(CBRG_VFXInstance* instance) {
  if (instance == nullptr) return;
  // The range test comes first so that a pointer from outside the pool is never dereferenced, not
  // even for its name in the log. Releasing an instance twice ends here too, as its state is then
  // Cached.
  const bool pooled = instance >= m_pPool.get() && instance < m_pPool.get() + kPoolSize;
  if (!pooled || (instance->state != VFXInstanceState::Looping && instance->state != VFXInstanceState::Timed)) {
    Log("ERROR: Releasing a VFX that is not live (%s)\n", pooled ? instance->name : "?");
    return;
  }
  Unlink(instance);
  // Owned and placed effects undo different things: the first drop the pointer to the owner's
  // bones, which must not outlive the binding, the second leave the scene.
  if (instance->owner != nullptr) {
    instance->effect.m_pBones = nullptr;
    instance->effect.m_BoneCount = 0;
    instance->owner = nullptr;
  } else if (CBRG_Scene* scene = Scene()) {
    scene->RemoveObject(&instance->node);
  }
  instance->effect.SetEventHandler(nullptr);
  CacheInstance(instance, true);
}

IBRG_EffectOwner* CBRG_VFXManager::SetTransform(CBRG_VFXInstance* instance, const CBRG_Matrix& transform) {
  if (instance == nullptr) return nullptr;
  // Returning the owner tells the caller that nothing moved and that placement is the owner's
  // business. Null means either that the effect was moved or that no instance was given.
  if (instance->owner != nullptr) return instance->owner;
  CBRG_Scene* scene = Scene();
  // The node is out of the scene while its matrix and centre change, and goes back in with the new
  // values.
  if (scene != nullptr) scene->RemoveObject(&instance->node);
  instance->node.m_World = transform;
  instance->effect.m_World = transform;
  instance->placement = transform;
  instance->node.m_Centre = transform.GetRow(3);
  if (scene != nullptr) scene->AddObject(&instance->node);
  return nullptr;
}

// The queues hold plain pointers that live until Update or ClearCache empties them. Nothing
// filters duplicates, and entries for one instance share its single queueValue.
void CBRG_VFXManager::Enqueue(CBRG_VFXInstance* instance) {
  if ((instance->effect.m_Flags & kVFXEffectList2) != 0) m_SecondQueue.push_back(instance);
  else m_FirstQueue.push_back(instance);
}

void CBRG_VFXManager::QueueVisible(CBRG_VFXInstance* instance, int32_t value) {
  if (instance == nullptr) return;
  instance->queueValue = value;
  Enqueue(instance);
}

// Renders at detail 0 and ignores queueValue. It does not call FlushBatches; RenderQueued does,
// after its own queue.
void CBRG_VFXManager::RenderQueuedFlagged() {
  for (CBRG_VFXInstance* instance : m_SecondQueue) instance->effect.Render(0);
}

void CBRG_VFXManager::RenderQueued() {
  for (CBRG_VFXInstance* instance : m_FirstQueue) instance->effect.Render(static_cast<uint32_t>(instance->queueValue));
  FlushBatches();
}

void CBRG_VFXManager::Update(float time) {
  ResetBatches();
  CBRG_VFXInstance* next = nullptr;
  for (CBRG_VFXInstance* i = ListOf(VFXInstanceState::Timed).head; i != nullptr; i = next) {
    // Saved first because CacheInstance relinks i into the cached list, after which i->next leads
    // there. Evictions touch only that list, so the saved pointer stays valid.
    next = i->next;
    // An effect started at 10 with duration 2 stays at 11.5 (1.5 < 2) and ends at 12.
    if (time - i->effect.m_StartTime < i->effect.m_Duration) continue;
    if (CBRG_Scene* scene = Scene()) scene->RemoveObject(&i->node);
    Unlink(i);
    i->effect.SetEventHandler(nullptr);
    // An evicted effect is cleared by the next read or copy into its instance.
    CacheInstance(i, false);
  }
  m_FirstQueue.clear();
  m_SecondQueue.clear();
}

void CBRG_VFXManager::ReleaseAllActive() {
  for (VFXInstanceState state : {VFXInstanceState::Looping, VFXInstanceState::Timed}) {
    // Release unlinks the head, and that is what ends this loop. An override of Release must still
    // take the instance out of its live list.
    while (CBRG_VFXInstance* instance = ListOf(state).head) {
      // An owner lets go of its effect through the manager.
      Release(instance);
    }
  }
}

void CBRG_VFXManager::Precache() {
  Log("***Precaching VFX...\n");
  int32_t visited = 0;
  if (m_pUsage != nullptr) {
    const UsagePair* sorted = m_pUsage->Sorted();
    const CBRG_Matrix identity;
    for (uint32_t k = 0; k < kPrecacheEntries && k < CBRG_UsageStats::kIds; ++k) {
      // Stops at the first entry without uses, so fewer than 37 may be visited.
      if (sorted[k].m_Count == 0) break;
      ++visited;
      // Creating and at once releasing leaves the loaded effect in the cache for the next Create.
      // The 37 entries fit well below the cache limit, so they do not push each other out.
      if (CBRG_VFXInstance* instance = CreateById(sorted[k].m_Id, identity, nullptr, 0.0f)) Release(instance);
    }
  }
  Log("***Finish Precaching VFX (%d)...\n", visited);
}

// Reaches further than the cache: live effects end too, and owners are not called, so instance
// pointers held elsewhere must be dropped by then.
void CBRG_VFXManager::ClearCache() {
  std::memset(m_Buckets, 0, sizeof(m_Buckets));
  Log("Clearing VFX cache...");
  CBRG_Scene* scene = Scene();
  for (uint32_t i = 0; i < kPoolSize; ++i) {
    CBRG_VFXInstance& instance = m_pPool[i];
    const bool live = instance.state == VFXInstanceState::Looping || instance.state == VFXInstanceState::Timed;
    if (live && instance.owner == nullptr && scene != nullptr) scene->RemoveObject(&instance.node);
    if (instance.state != VFXInstanceState::Free) instance.effect.Clear();
  }
  // Lists are emptied wholesale rather than unlinked one by one. This must precede the pushes
  // below, which would otherwise link to old heads.
  for (InstanceList& list : m_Lists) list = InstanceList{};
  for (uint32_t i = kPoolSize; i-- > 0;) {
    CBRG_VFXInstance* instance = &m_pPool[i];
    instance->owner = nullptr;
    instance->hashNext = nullptr;
    ResetNode(instance);
    PushHead(instance, VFXInstanceState::Free);
  }
  // Queued pointers would now refer to instances back in the free pool.
  m_FirstQueue.clear();
  m_SecondQueue.clear();
  Log("Done!\n");
  ReleaseShaders();
}

void CBRG_VFXManager::GetCounts(uint32_t* looping, uint32_t* timed, uint32_t* cached) const {
  if (looping != nullptr) *looping = ListCount(VFXInstanceState::Looping);
  if (timed != nullptr) *timed = ListCount(VFXInstanceState::Timed);
  if (cached != nullptr) *cached = ListCount(VFXInstanceState::Cached);
}
