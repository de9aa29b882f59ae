// One effect the effect manager runs: the effect object with the record fields its owners read
// (flags, duration, placement). The manager's pool of these records and its lists belong to
// the manager; characters only hold pointers to live instances.
#pragma once

#include <cstdint>

#include "engine/core/Matrix.h"
#include "engine/world/VFXEffect.h"

// Instance flags (the effect chunk's flags).
constexpr uint32_t kVFXEffectLoop = 0x1;        // runs until stopped or released
constexpr uint32_t kVFXEffectList2 = 0x2;       // queued in the second effect list
constexpr uint32_t kVFXEffectFullMatrix = 0x4;  // a character's effect follows its whole matrix

struct CBRG_VFXInstance {
  CBRG_VFXEffect effect;
  uint32_t flags = 0;
  float duration = 0.0f;  // seconds
  CBRG_Matrix placement;
  int32_t queueValue = 0;  // level of detail it was queued with this frame

  bool Looping() const { return (flags & kVFXEffectLoop) != 0; }
};

// What the effect manager needs of the thing it starts an effect on: binding the instance,
// and the owner's own animation clock run to the engine time (the effect starts at it).
class IBRG_EffectOwner {
 public:
  virtual void AttachVFX(CBRG_VFXInstance* instance) = 0;
  // Runs the owner's clock with the engine time and returns the owner's time.
  virtual float RunEffectClock(float time) = 0;

 protected:
  ~IBRG_EffectOwner() = default;
};
