// Visual effects: the effect name list "VFXList.txt" and the effects the engine starts, over
// the effect runtime. The instance pool and cache are not built yet, so no effect is created
// for now (see the operations).
#pragma once

#include <cstdint>

#include "engine/core/Matrix.h"
#include "engine/world/NameList.h"
#include "engine/world/VFXSystem.h"

class CBRG_CommandHandler;
class CBRG_FileSystem;
class CBRG_Log;
class CBRG_Renderer;
struct CBRG_VFXInstance;

class CBRG_VFXManager : public CBRG_VFXSystem {
 public:
  CBRG_VFXManager() = default;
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

  // Instance operations of the pool and the queues. Interface only while the pool is not
  // built: this manager creates no instance, so it has none to take back or queue.
  virtual void Release(CBRG_VFXInstance* /*instance*/) {}
  virtual void QueueVisible(CBRG_VFXInstance* /*instance*/, int32_t /*lod*/) {}

  // An id at or beyond the effect count is refused with "ERROR: VFX ID out of range (%u) \n",
  // an id without a name in the list with "ERROR: VFX ID is invalid (%u )\n". Interface only
  // beyond these checks: no effect is read or created (null).
  // The owner, when given, is the effect owner (IBRG_EffectOwner) the effect is started on.
  void* CreateById(uint32_t id, const CBRG_Matrix& transform, void* ownerModel, float time);
  void Update(float /*time*/) {}
  void RenderQueued() {}
  void RenderQueuedFlagged() {}
  void ReleaseAllActive() {}
  // Releases both tint shaders; the instance cache itself is not built yet.
  void ClearCache() { ReleaseShaders(); }
  void Precache() {}
  // Effects running, their total duration and cached effects: none while effects are not built.
  void GetCounts(uint32_t* active, uint32_t* duration, uint32_t* cached) const;

 private:
  CBRG_NameList m_Names;
  CBRG_Log* m_pLog = nullptr;
  CBRG_CommandHandler* m_pHandler = nullptr;
  const float* m_pEngineTime = nullptr;
  const uint32_t* m_pFrameCounter = nullptr;
};
