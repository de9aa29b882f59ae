// Spawned instances: the spawn of an event object, expiry and release.
#include "engine/world/GOInstances.h"

#include <algorithm>

#include "foundation/Matrix.h"
#include "engine/mesh/AnimModel.h"
#include "engine/mesh/Skeleton.h"
#include "engine/world/GOManager.h"
#include "engine/world/Scene.h"
#include "engine/world/VFXManager.h"
#include "engine/world/WorldHost.h"

namespace {
// rand() x range x (2 / 32767) - range, and rand() x (4 pi / 32767) - 2 pi.
constexpr float kOffsetStep = 0.00006103702f;
constexpr float kAngleStep = 0.0003835069f;
constexpr float kTwoPi = 6.2831855f;

float Rand() { return static_cast<float>(platform::Rand15()); }
}  // namespace

CBRG_GOInstanceManager::CBRG_GOInstanceManager() : m_pRecords(new GOInstance[kRecords]) { Reset(); }

// Only the records are reset here; objects still held are not released. Clear has to run earlier,
// with a host set, for that.
CBRG_GOInstanceManager::~CBRG_GOInstanceManager() {
  m_pHost = nullptr;
  Reset();
}

void CBRG_GOInstanceManager::Reset() {
  m_Active.clear();
  m_Free.clear();
  for (uint32_t i = 0; i < kRecords; ++i) {
    // Forgets the object pointer without releasing it. Clear releases first when it has a host.
    m_pRecords[i] = GOInstance{};
    m_Free.push_back(&m_pRecords[i]);
  }
}

GOInstance* CBRG_GOInstanceManager::AddInstance(void* object, float expiry, uint32_t flags) {
  if (m_Free.empty()) return nullptr;
  // Records are taken at the front and returned at the back, so a just freed one is reused last.
  GOInstance* instance = m_Free.front();
  m_Free.pop_front();
  instance->object = object;
  instance->expiry = expiry;
  instance->flags = flags;
  m_Active.push_back(instance);
  return instance;
}

void CBRG_GOInstanceManager::ReleaseObject(GOInstance* instance) {
  if (m_pHost == nullptr || instance->object == nullptr) return;
  // The flag decides what the untyped pointer is cast to, so it must match the way the object was
  // made.
  if ((instance->flags & GOInstance::kEffect) != 0) {
    if (CBRG_VFXManager* effects = m_pHost->WorldEffects()) effects->Release(static_cast<CBRG_VFXInstance*>(instance->object));
  } else if (CBRG_GOManager* objects = m_pHost->WorldGameObjects()) {
    objects->ReleaseObject(static_cast<GORecord*>(instance->object));
  }
  // Cleared even when the manager is absent, so a second call does nothing.
  instance->object = nullptr;
}

platform::HRESULT CBRG_GOInstanceManager::SpawnFromEvent(SceneEventObject* event) {
  if (event == nullptr || m_pHost == nullptr || m_pHost->WorldSkyDetail() == 2) return platform::S_OK;
  const float now = m_pHost->WorldTime();
  const float day = m_pHost->WorldTimeOfDay();
  const float start = event->windowStart;
  const float end = event->windowEnd;
  // A start later than the end means the window runs past the turn of the day: with start 22 and
  // end 4, both 23 and 2 are inside and 12 is not.
  const bool inside = start > end ? (day >= start || day <= end) : (day >= start && day <= end);
  if (!inside) {
    // Keeps the interval from running while the window is shut, so the first spawn comes a full
    // interval after it opens.
    event->lastSpawn = now;
    return platform::S_OK;
  }
  if (now - event->lastSpawn < event->interval) return platform::S_OK;
  // Set before the roll and the loading, so a lost roll or a failed load also waits for the next
  // interval.
  event->lastSpawn = now;
  // The roll is 0 to 99: a chance of 30 passes for 0 to 29, 100 passes every time and 0 at no
  // time.
  if (static_cast<int32_t>(platform::Rand15() % 100) >= event->chance) return platform::S_OK;

  CBRG_Vector3 offset{};
  if ((event->flags & SceneEventObject::kRandomOffset) != 0) {
    // Spreads evenly over -range..range: with a range of 10, a roll of 0 gives -10 and 32767 gives
    // about 10.
    offset.x = Rand() * event->range[0] * kOffsetStep - event->range[0];
    offset.y = Rand() * event->range[1] * kOffsetStep - event->range[1];
    offset.z = Rand() * event->range[2] * kOffsetStep - event->range[2];
  }
  CBRG_Matrix matrix = event->world;
  if ((event->flags & (SceneEventObject::kRotateX | SceneEventObject::kRotateY)) != 0) {
    float angles[3] = {};
    const uint32_t bits[3] = {SceneEventObject::kRotateX, SceneEventObject::kRotateY, SceneEventObject::kRotateZ};
    for (int k = 0; k < 3; ++k) {
      if ((event->flags & bits[k]) != 0) angles[k] = Rand() * kAngleStep - kTwoPi;
    }
    // About x, then y, then z.
    CBRG_Matrix rx;
    CBRG_Matrix ry;
    CBRG_Matrix rz;
    rx.SetRotationX(angles[0]);
    ry.SetRotationY(angles[1]);
    rz.SetRotationZ(angles[2]);
    // The random turn replaces the event's own orientation instead of adding to it.
    matrix = MatrixMultiply(MatrixMultiply(rx, ry), rz);
  }
  // Has to follow the rotation, which overwrote the whole matrix including its translation.
  matrix.SetRow(3, event->position + offset);

  uint32_t flags = 0;
  float expiry = event->lifetime;
  if ((event->flags & SceneEventObject::kDayLifetime) != 0) {
    expiry += day;
    flags |= GOInstance::kDayClock;
  } else {
    expiry += now;
  }

  void* object = nullptr;
  CBRG_GOManager* objects = m_pHost->WorldGameObjects();
  if ((event->flags & SceneEventObject::kEffect) != 0) {
    CBRG_VFXManager* effects = m_pHost->WorldEffects();
    CBRG_VFXInstance* effect = effects != nullptr ? effects->Create(event->name, matrix, nullptr, now) : nullptr;
    if (effect == nullptr) return platform::E_FAIL;
    object = effect;
    flags |= GOInstance::kEffect;
    if ((event->flags & SceneEventObject::kOwnLifetime) != 0) {
      // The effect's own duration is added to world time, so the day clock flag must go or Update
      // would compare the wrong clocks.
      flags &= ~GOInstance::kDayClock;
      expiry = now + effect->effect.m_Duration;
    }
  } else if (event->animName[0] != '\0') {
    GORecord* record =
        objects != nullptr ? objects->LoadAnimatedGO(event->name, event->animName, matrix, kGONodeAnimate, 0, 0.0f, 0)
                           : nullptr;
    if (record == nullptr) return platform::E_FAIL;
    object = record;
    flags |= GOInstance::kFollows;
    CBRG_AnimGONode* node = record->AnimNode();
    CBRG_Skeleton* clips = node->m_pModel->Skeleton();
    const auto count = static_cast<int32_t>(clips->ClipCount());
    const int32_t clip = (event->flags & SceneEventObject::kRandomClip) != 0
                             ? static_cast<int32_t>(platform::Rand15()) % count
                             : std::min(std::max(event->clip, 0), count - 1);
    node->m_pModel->PlayAnimation(clip, 0.0f, 1);
    node->m_Clip = clip;
    if ((event->flags & SceneEventObject::kOwnLifetime) != 0) {
      flags &= ~GOInstance::kDayClock;
      expiry = now + clips->ClipDuration(static_cast<uint32_t>(clip));
    }
    // Loading only builds the record; this call puts it into the scene and adds its colliders.
    objects->UpdateTransform(record);
  } else {
    GORecord* record = objects != nullptr ? objects->LoadGO(event->name, matrix, 0) : nullptr;
    if (record == nullptr) return platform::E_FAIL;
    object = record;
    objects->UpdateTransform(record);
  }

  if (AddInstance(object, expiry, flags) != nullptr) return platform::S_OK;
  // No record is free: what was made goes again rather than staying for the whole scene.
  GOInstance spare{expiry, flags, object};
  // The temporary record carries the flags, so ReleaseObject picks the right manager for the
  // object.
  ReleaseObject(&spare);
  return platform::E_FAIL;
}

void CBRG_GOInstanceManager::Update() {
  if (m_pHost == nullptr) return;
  const float now = m_pHost->WorldTime();
  const float day = m_pHost->WorldTimeOfDay();
  CBRG_GOManager* objects = m_pHost->WorldGameObjects();
  // The index advances only when the instance stays; after an erase the next one has moved into
  // the same place.
  for (size_t i = 0; i < m_Active.size();) {
    GOInstance* instance = m_Active[i];
    const float t = (instance->flags & GOInstance::kDayClock) != 0 ? day : now;
    if (t >= instance->expiry) {
      instance->flags |= GOInstance::kExpired;
      ReleaseObject(instance);
      m_Active.erase(m_Active.begin() + static_cast<std::ptrdiff_t>(i));
      m_Free.push_back(instance);
      continue;
    }
    if ((instance->flags & GOInstance::kFollows) != 0 && objects != nullptr) {
      auto* record = static_cast<GORecord*>(instance->object);
      CBRG_AnimGONode* node = record->AnimNode();
      if (node != nullptr && node->m_pModel != nullptr) {
        // Placement and collision follow the animation; the node keeps drawing with its own matrix.
        const CBRG_Matrix kept = node->m_World;
        objects->MoveTo(record, node->m_pModel->WorldMatrix());
        // MoveTo overwrote m_World. The node evaluates its pose from that matrix, so leaving the
        // moved one would feed the animation's motion back into itself.
        node->m_World = kept;
      }
    }
    ++i;
  }
}

void CBRG_GOInstanceManager::Clear() {
  if (m_pHost == nullptr) {
    Reset();
    return;
  }
  for (GOInstance* instance : m_Active) {
    ReleaseObject(instance);
    m_Free.push_back(instance);
  }
  // Emptied after the loop, since the loop is still walking this vector.
  m_Active.clear();
}
