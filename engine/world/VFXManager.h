// Visual effects: the effect name list "VFXList.txt" and the effects the engine starts, over
// the effect runtime. Every effect is an instance of a pool of 500: free, live (looping or
// owned by a character, or placed in the scene and ending by time) or cached by its name for
// the next request, so that no effect file is read twice while a copy is loaded.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/Matrix.h"
#include "engine/world/NameList.h"
#include "engine/world/VFXInstance.h"
#include "engine/world/VFXSystem.h"

class CBRG_CommandHandler;
class CBRG_FileSystem;
class CBRG_Log;
class CBRG_Renderer;
class CBRG_Scene;
class CBRG_UsageStats;

class CBRG_VFXManager : public CBRG_VFXSystem {
 public:
  static constexpr uint32_t kPoolSize = 500;
  static constexpr uint32_t kBuckets = 1024;
  static constexpr uint32_t kCacheLimit = 150;  // the cache never holds this many after a release
  static constexpr uint32_t kPrecacheEntries = 37;

  CBRG_VFXManager();
  ~CBRG_VFXManager() override;
  CBRG_VFXManager(const CBRG_VFXManager&) = delete;
  CBRG_VFXManager& operator=(const CBRG_VFXManager&) = delete;

  platform::HRESULT LoadNameList(const char* fileName, CBRG_FileSystem* fileSystem) {
    return m_Names.Load(fileSystem, fileName);
  }
  const CBRG_NameList& Names() const { return m_Names; }
  uint32_t EffectCount() const { return m_Names.Count(); }
  void SetLog(CBRG_Log* log) { m_pLog = log; }
  void SetCommandHandler(CBRG_CommandHandler* handler) { m_pHandler = handler; }
  CBRG_Log* GetEngineLog() const { return m_pLog; }
  // The engine's time (seconds) and frame counter, read by characters.
  void SetEngineClock(const float* time, const uint32_t* frame) {
    m_pEngineTime = time;
    m_pFrameCounter = frame;
  }
  float EngineTime() const { return m_pEngineTime != nullptr ? *m_pEngineTime : 0.0f; }
  uint32_t FrameCounter() const { return m_pFrameCounter != nullptr ? *m_pFrameCounter : 0; }
  // The engine's current-scene pointer (placed effects go into that scene) and the effect
  // usage counts ("vfx.bhv").
  void SetSceneSlot(CBRG_Scene* const* scene) { m_ppScene = scene; }
  void SetUsage(CBRG_UsageStats* usage) { m_pUsage = usage; }

  // An id at or beyond the effect count is refused with "ERROR: VFX ID out of range (%u) \n",
  // an id without a name with "ERROR: VFX ID is invalid (%u )\n"; neither counts a use.
  CBRG_VFXInstance* CreateById(uint32_t id, const CBRG_Matrix& transform, IBRG_EffectOwner* owner, float time);
  // A cached instance of the name, a copy of a live one or the file read; started at `time`
  // (the owner's clock for an owned effect). Null for no or too long a name, an empty pool or
  // an unreadable file ("ERROR: Failed to load %s\n").
  CBRG_VFXInstance* Create(const char* name, const CBRG_Matrix& transform, IBRG_EffectOwner* owner, float time);
  // Ends a live effect and caches it; an instance that is not live is logged and left alone.
  virtual void Release(CBRG_VFXInstance* instance);
  // The owner of an owned effect (nothing moves), else moves the effect in the scene (null).
  IBRG_EffectOwner* SetTransform(CBRG_VFXInstance* instance, const CBRG_Matrix& transform);
  virtual void QueueVisible(CBRG_VFXInstance* instance, int32_t value);
  void RenderQueuedFlagged();
  void RenderQueued();
  // The runtime's frame restart, expiry of timed effects, then both queues emptied.
  void Update(float time);
  void ReleaseAllActive();
  void Precache();
  void ClearCache();
  // Live looping or owned, live timed, cached.
  void GetCounts(uint32_t* looping, uint32_t* timed, uint32_t* cached) const;

  // ---- For tests and the statistics
  CBRG_VFXInstance* Pool() { return m_pPool.get(); }
  uint32_t ListCount(VFXInstanceState state) const { return m_Lists[static_cast<int>(state)].count; }
  CBRG_VFXInstance* ListHead(VFXInstanceState state) const { return m_Lists[static_cast<int>(state)].head; }
  uint32_t FirstQueueCount() const { return static_cast<uint32_t>(m_FirstQueue.size()); }
  uint32_t SecondQueueCount() const { return static_cast<uint32_t>(m_SecondQueue.size()); }
  // Appends to the queue of the effect's kind (the node's draw and QueueVisible).
  void Enqueue(CBRG_VFXInstance* instance);

 private:
  struct InstanceList {
    CBRG_VFXInstance* head = nullptr;
    CBRG_VFXInstance* tail = nullptr;
    uint32_t count = 0;
  };
  InstanceList& ListOf(VFXInstanceState state) { return m_Lists[static_cast<int>(state)]; }
  void PushHead(CBRG_VFXInstance* instance, VFXInstanceState state);
  void Unlink(CBRG_VFXInstance* instance);
  void HashInsert(CBRG_VFXInstance* instance);
  void HashRemove(CBRG_VFXInstance* instance);
  CBRG_VFXInstance* FindCached(const char* name, uint32_t hash) const;
  CBRG_VFXInstance* FindLive(const char* name, uint32_t hash) const;
  // Into the cache; evicts the oldest to the pool while the cache holds 150 or more.
  void CacheInstance(CBRG_VFXInstance* instance, bool clearEvicted);
  void ResetNode(CBRG_VFXInstance* instance);
  CBRG_Scene* Scene() const { return m_ppScene != nullptr ? *m_ppScene : nullptr; }
  void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));

  CBRG_NameList m_Names;
  std::unique_ptr<CBRG_VFXInstance[]> m_pPool;
  std::vector<CBRG_VFXInstance*> m_FirstQueue;
  std::vector<CBRG_VFXInstance*> m_SecondQueue;
  InstanceList m_Lists[4];
  CBRG_VFXInstance* m_Buckets[kBuckets] = {};
  CBRG_Log* m_pLog = nullptr;
  CBRG_CommandHandler* m_pHandler = nullptr;
  const float* m_pEngineTime = nullptr;
  const uint32_t* m_pFrameCounter = nullptr;
  CBRG_Scene* const* m_ppScene = nullptr;
  CBRG_UsageStats* m_pUsage = nullptr;
};
