// Game objects and effects spawned by event objects: each spawn is kept as one of 500 instance
// records until its time is up, when its object is released.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/sys/Sys.h"

class IBRG_WorldHost;
struct SceneEventObject;

struct GOInstance {
  // Instance flags.
  static constexpr uint32_t kDayClock = 0x1;   // the expiry is on the day clock
  static constexpr uint32_t kEffect = 0x2;     // the object is an effect instance
  static constexpr uint32_t kFollows = 0x8;    // an animated object whose placement follows its animation
  static constexpr uint32_t kExpired = 0x20;

  float expiry = 0.0f;
  uint32_t flags = 0;
  void* object = nullptr;  // a GORecord, or a CBRG_VFXInstance with kEffect
};

class CBRG_GOInstanceManager {
 public:
  static constexpr uint32_t kRecords = 500;

  CBRG_GOInstanceManager();
  ~CBRG_GOInstanceManager();
  CBRG_GOInstanceManager(const CBRG_GOInstanceManager&) = delete;
  CBRG_GOInstanceManager& operator=(const CBRG_GOInstanceManager&) = delete;

  // The engine: clocks, sky detail, the effect and game-object managers.
  void SetHost(IBRG_WorldHost* host) { m_pHost = host; }

  // 0 when nothing was due or the spawn succeeded; E_FAIL when the object or effect failed to
  // load or no record was free (what was made is then released again).
  platform::HRESULT SpawnFromEvent(SceneEventObject* event);
  // Null when no record is free.
  GOInstance* AddInstance(void* object, float expiry, uint32_t flags);
  // Releases what has expired; animated objects' placement follows their animation.
  void Update();
  // Releases every active object (without a host only the lists are reset).
  void Clear();

  uint32_t ActiveCount() const { return static_cast<uint32_t>(m_Active.size()); }
  uint32_t FreeCount() const { return static_cast<uint32_t>(m_Free.size()); }
  GOInstance* Active(uint32_t index) const { return index < m_Active.size() ? m_Active[index] : nullptr; }

 private:
  void ReleaseObject(GOInstance* instance);
  void Reset();

  std::unique_ptr<GOInstance[]> m_pRecords;
  std::deque<GOInstance*> m_Free;
  std::vector<GOInstance*> m_Active;
  IBRG_WorldHost* m_pHost = nullptr;
};
