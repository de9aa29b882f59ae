// One effect the effect manager runs: the effect object with the record fields its owners read
// (flags, duration, placement), its scene node and the manager's bookkeeping. The manager owns
// the pool of these records and its lists; characters only hold pointers to live instances.
#pragma once

#include <cstdint>

#include "foundation/Matrix.h"
#include "engine/world/SceneNode.h"
#include "engine/world/VFXEffect.h"

// Instance flags (the effect's own flags, or the effect chunk's).
constexpr uint32_t kVFXEffectLoop = 0x1;        // runs until stopped or released
constexpr uint32_t kVFXEffectList2 = 0x2;       // queued in the second effect list
constexpr uint32_t kVFXEffectFullMatrix = 0x4;  // a character's effect follows its whole matrix

class CBRG_VFXManager;
struct CBRG_VFXInstance;
class IBRG_EffectOwner;

// The scene node of an effect instance: advancing sets off its timed events, drawing runs the
// effect at the engine time and queues it with the manager.
class CBRG_VFXNode : public CBRG_SceneNode {
 public:
  void Update(float time) override;
  void Render(IBRG_WorldHost* host, float distance) override;

  CBRG_VFXInstance* m_pInstance = nullptr;
  CBRG_VFXManager* m_pManager = nullptr;
};

// Where an instance stands; each is in exactly one of the manager's lists.
enum class VFXInstanceState : uint8_t { Free, Looping, Timed, Cached };

struct CBRG_VFXInstance {
  static constexpr size_t kNameSize = 256;

  CBRG_VFXEffect effect;
  uint32_t flags = 0;
  float duration = 0.0f;  // seconds
  CBRG_Matrix placement;
  int32_t queueValue = 0;  // level of detail it was queued with this frame

  // ---- The manager's
  CBRG_VFXNode node;
  uint32_t nameHash = 0;
  char name[kNameSize] = {};
  IBRG_EffectOwner* owner = nullptr;
  VFXInstanceState state = VFXInstanceState::Free;
  CBRG_VFXInstance* prev = nullptr;      // in its list
  CBRG_VFXInstance* next = nullptr;
  CBRG_VFXInstance* hashNext = nullptr;  // in its cache bucket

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
