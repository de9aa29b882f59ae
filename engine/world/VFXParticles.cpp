// Particle emitter element.
#include <algorithm>
#include <cmath>

#include "engine/world/VFXEffect.h"
#include "engine/world/VFXElement.h"
#include "engine/world/VFXSystem.h"

using platform::HRESULT;
using platform::S_OK;

namespace {

// A fraction 0..1 from the process-wide generator.
float Unit() { return static_cast<float>(platform::Rand15()) * 3.0518509e-5f; }
// Centred on the base: base 2 and range 1 give 1.5 to 2.5.
float Spread(float base, float range) { return base + Unit() * range - range / 2.0f; }

// Nearest integer, halves to even; out of the 32-bit range gives 0.
int32_t RoundEven(float value) {
  const float r = std::nearbyint(value);
  // Written as a negated range test so that NaN, which fails both comparisons, also gives 0. In
  // the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
  if (!(r > -2147483648.0f && r < 2147483648.0f)) return 0;
  return static_cast<int32_t>(r);
}

}  // namespace

// Empties the list of pointers into m_pParticles, so SetParams calls it before replacing that
// array. Room for the whole pool is reserved here to keep Update from allocating.
void CBRG_VFXEmitter::ResetLiveList() {
  if (m_Live.capacity() != m_Params.particleCount) {
    std::vector<VFXParticle*> fresh;
    fresh.reserve(m_Params.particleCount);
    m_Live.swap(fresh);
  }
  m_Live.clear();
}

void CBRG_VFXEmitter::ResetParticles() {
  // A negative birth time marks an unborn particle. Timed emitters need only that mark, as Update
  // initialises a particle when its burst comes; the others get their random values, including the
  // start delay, now.
  if ((m_Params.flags & VFX_EMIT_TIMED) != 0) {
    for (uint32_t i = 0; i < m_Params.particleCount; ++i) m_pParticles[i].birthTime = -1.0f;
  } else {
    for (uint32_t i = m_Params.particleCount; i-- > 0;) InitParticle(i);
  }
}

void CBRG_VFXEmitter::SetParams(const VFXEmitterParams& params) {
  m_Params = params;
  ResetLiveList();
  // The range is used as a divisor for the random start frame, so 0 becomes 1.
  if (m_Params.startRange == 0) m_Params.startRange = 1;
  // Replaces the value that came with the parameters: a frame time of 0.04 gives 25 frames a
  // second, and 0 gives 0 instead of a division by zero.
  m_Params.inverseFrameTime = m_Params.frameTime != 0.0f ? 1.0f / m_Params.frameTime : 0.0f;
  m_pParticles = std::make_unique<VFXParticle[]>(m_Params.particleCount);
  ResetParticles();
}

void CBRG_VFXEmitter::Restart() {
  CBRG_VFXElement::Restart();
  if (!m_pParticles) return;
  ResetLiveList();
  if (m_Params.startRange == 0) m_Params.startRange = 1;
  m_LastEmission = 0.0f;
  // This field holds the time of the previous Update, from which the next step length is taken.
  m_StartTime = 0.0f;
  // Keys may have changed the spread while running. It has to be restored before ResetParticles,
  // which places particles with it.
  m_SpawnSpread = m_Params.spawnSpread;
  ResetParticles();
}

// Fills a particle in the emitter's own space; Place must carry it into the world once, at birth.
void CBRG_VFXEmitter::InitParticle(uint32_t index) {
  VFXParticle& p = m_pParticles[index];
  const VFXEmitterParams& q = m_Params;
  // Both angles are centred on zero, where the velocity is (0, speed, 0). The first tilts it
  // towards z, the second turns it towards x.
  const float a = Unit() * q.elevationSpread - q.elevationSpread / 2.0f;
  const float c = Unit() * q.azimuthSpread - q.azimuthSpread / 2.0f;
  p.velocity[0] = q.speed * std::cos(a) * std::sin(c);
  p.velocity[1] = q.speed * std::cos(a) * std::cos(c);
  p.velocity[2] = q.speed * std::sin(a);
  p.delay = Spread(q.delayBase, q.delayRange);
  p.life = Spread(q.lifeBase, q.lifeRange);
  p.size = Spread(q.sizeBase, q.sizeRange);
  p.birthTime = -1.0f;
  // The start range is not 0 here; a negative one spreads by its size below a start frame
  // raised by half of it (the remainder takes the random number's sign). Variants and frames
  // per particle come from the file.
  const int32_t range = q.startRange != 0 ? q.startRange : 1;
  auto mod = [](int32_t value, int32_t divisor) { return divisor > 0 ? value % divisor : 0; };
  // Frame numbers from the file's counts, worked in 64 bits and held to the 32-bit range.
  auto Clamp32 = [](int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
  };
  int32_t first = 0;
  int32_t last = 0;
  if (q.variantCount < 2) {
    // With start frame 4 and range 4 this gives 2 to 5. A result outside the frame limit falls
    // back to frame 0 rather than to the nearest end.
    first = Clamp32(static_cast<int64_t>(platform::Rand15() % range) - range / 2 + q.startFrame);
    if (first < 0 || first >= q.frameLimit) first = 0;
    last = Clamp32(static_cast<int64_t>(first) + q.framesPerParticle - 1);
  } else {
    // Each variant owns a run of framesPerParticle frames: with 8 per particle and start range 1,
    // variant 2 plays 16 to 23.
    const int32_t v = mod(platform::Rand15(), q.variantCount);
    first = Clamp32(static_cast<int64_t>(platform::Rand15() % range) + static_cast<int64_t>(q.framesPerParticle) * v - range / 2);
    if (first < 0 || first >= q.frameLimit) first = 0;
    last = Clamp32(static_cast<int64_t>(v + 1) * q.framesPerParticle - 1);
  }
  if (last > q.frameLimit - 1) last = q.frameLimit - 1;
  // Keeps last at or above first, so the cycle span in Update is at least 1.
  if (last < first) last = first;
  p.firstFrame = first;
  p.lastFrame = last;
  p.frame = first;
  p.position[2] = Unit() * m_SpawnSpread - m_SpawnSpread / 2.0f;
  p.position[0] = Unit() * m_SpawnSpread - m_SpawnSpread / 2.0f;
  p.position[1] = 0.0f;
}

// Position is transformed as a point, velocity only rotated. The result overwrites the local
// values, so a second call would transform them twice; after birth the particle no longer follows
// the emitter.
void CBRG_VFXEmitter::Place(VFXParticle& p) {
  CBRG_Vector3 out;
  TransformPoint(&out, m_World, CBRG_Vector3{p.position[0], p.position[1], p.position[2]});
  p.position[0] = out.x;
  p.position[1] = out.y;
  p.position[2] = out.z;
  Vec3RotateByMatrix(&out, m_World, CBRG_Vector3{p.velocity[0], p.velocity[1], p.velocity[2]});
  p.velocity[0] = out.x;
  p.velocity[1] = out.y;
  p.velocity[2] = out.z;
}

void CBRG_VFXEmitter::Update(const CBRG_Matrix& effectMatrix, float cycleTime, float sinceStart,
                             CBRG_VFXEffect* effect) {
  if (!m_pParticles) return;
  UpdateTransform(effectMatrix, cycleTime, sinceStart, effect);
  float f = 0.0f;
  const VFXEmitterKey* a = nullptr;
  const VFXEmitterKey* b = nullptr;
  const bool keyed = m_Keys.Find(cycleTime, &f, &a, &b);
  m_Live.clear();
  const bool recycle = (m_Params.flags & VFX_EMIT_RECYCLE) != 0;
  const bool timed = (m_Params.flags & VFX_EMIT_TIMED) != 0;
  // Recycling emitters age their particles on the time since start, the others on the cycle time.
  const float T = recycle ? sinceStart : cycleTime;
  float dt = sinceStart - m_StartTime;
  m_StartTime = sinceStart;
  // After a long gap particles move by at most half a second. Ages are not capped.
  if (dt > 0.5f) dt = 0.5f;
  if (keyed) {
    // The emit switch comes from the earlier key unblended, while the values below are
    // interpolated.
    m_Emitting = a->emit;
    for (int k = 0; k < 3; ++k) m_Params.acceleration[k] = VFXLerp(a->acceleration[k], b->acceleration[k], f);
    if (timed) {
      m_BurstCount = RoundEven(VFXLerp(static_cast<float>(a->burstCount), static_cast<float>(b->burstCount), f));
      m_Interval = VFXLerp(a->interval, b->interval, f);
      m_SpawnSpread = VFXLerp(a->spread, b->spread, f);
    }
  } else {
    m_BurstCount = m_Params.burstCount;
    m_Interval = m_Params.delayBase;
    m_SpawnSpread = m_Params.spawnSpread;
    m_Emitting = 1;
  }
  // Must follow both branches, since each sets m_Emitting anew. Stopping only prevents births;
  // living particles play on.
  if (m_Stopping != 0) m_Emitting = 0;

  auto animateAndList = [this, dt](VFXParticle& p, float age) {
    for (int k = 0; k < 3; ++k) {
      // Moves with the old velocity before accelerating: velocity 10, acceleration -10 and dt 0.1
      // move by 1 and leave velocity 9.
      p.position[k] += p.velocity[k] * dt;
      p.velocity[k] += m_Params.acceleration[k] * dt;
    }
    if (m_Params.frameTime > 0.0f) {
      // In 64 bits: a long life at a short frame time steps past the 32-bit range.
      int64_t frame = static_cast<int64_t>(p.firstFrame) + RoundEven(age * m_Params.inverseFrameTime);
      if (frame > p.lastFrame) {
        if ((m_Params.flags & VFX_EMIT_CYCLE_FRAMES) != 0) {
          int64_t span = static_cast<int64_t>(p.lastFrame) - p.firstFrame + 1;
          if (span <= 0) span = 1;
          // For frames 4 to 7, a computed frame 9 wraps to 4 + 5 % 4 = 5.
          frame = p.firstFrame + (frame - p.firstFrame) % span;
        } else if ((m_Params.flags & VFX_EMIT_DIE_AT_LAST_FRAME) != 0) {
          // The particle is dead from the next update on but is still listed below, so its last
          // frame is drawn once more.
          p.life = 0.0f;
          p.birthTime = -1.0f;
          frame = p.lastFrame;
        } else {
          frame = p.lastFrame;
        }
      }
      if (frame < p.firstFrame) frame = p.firstFrame;
      p.frame = static_cast<int32_t>(frame);
    }
    if (p.frame < 0 || p.frame >= m_Params.frameLimit) p.frame = 0;
    // Grows by 10 only when an append finds it full: with room for every particle it never does,
    // so a restart keeps it.
    if (m_Live.size() == m_Live.capacity()) m_Live.reserve(m_Live.capacity() + 10);
    // The pointer stays valid because the particle array is replaced or dropped only where this
    // list is cleared as well.
    m_Live.push_back(&p);
  };

  if (timed) {
    if (sinceStart < m_LastEmission) m_LastEmission = 0.0f;
    int32_t births = 0;
    // With interval 0.5 and a burst at 1.0, the next comes in the first update at or after 1.5.
    // The time is set to now, so a long gap yields one burst, not several.
    if (sinceStart - m_LastEmission >= m_Interval && m_Emitting != 0) {
      births = m_BurstCount;
      m_LastEmission = sinceStart;
    }
    for (uint32_t i = 0; i < m_Params.particleCount; ++i) {
      VFXParticle& p = m_pParticles[i];
      // Births fill free slots in index order; those left over when the pool is full are dropped.
      if (p.birthTime < 0.0f && births > 0) {
        InitParticle(i);
        Place(p);
        p.birthTime = sinceStart;
        --births;
      }
      if (p.birthTime < 0.0f) continue;
      const float age = T - p.birthTime;
      if (age <= p.life) {
        animateAndList(p, age);
      } else if (recycle) {
        p.birthTime = -1.0f;
      }
    }
    return;
  }
  for (uint32_t i = 0; i < m_Params.particleCount; ++i) {
    VFXParticle& p = m_pParticles[i];
    if (p.delay > 0.0f) {
      p.delay -= dt;
      continue;
    }
    // A particle that died at a nonzero last frame has frame equal to lastFrame and is not placed
    // again with its old world position. It must first pass through InitParticle below.
    if (p.birthTime < 0.0f && m_Emitting != 0 && (p.frame < p.lastFrame || p.frame == 0)) {
      Place(p);
      p.birthTime = T;
    }
    const float age = T - p.birthTime;
    if (p.birthTime >= 0.0f && age <= p.life) {
      animateAndList(p, age);
    } else if (recycle && m_Emitting != 0) {
      // Draws new random values, a new delay among them; the rebirth comes in a later update at
      // the earliest.
      InitParticle(i);
    }
  }
}

void CBRG_VFXEmitter::Render(CBRG_VFXSystem* system, uint32_t lod) {
  const auto n = static_cast<uint32_t>(m_Live.size());
  // Drops a third of the list per detail level, from its end: of 10 particles, level 1 hides 3,
  // level 2 hides 6, and level 3 or more hides all. An empty list also returns below.
  const uint32_t hidden = std::min<uint32_t>(lod, 3) * n / 3;
  if (hidden == n) return;
  // White with the low 8 bits of the alpha on top: 0x80 gives 0x80FFFFFF.
  const uint32_t colour = (m_SpriteAlpha & 0xFFu) << 24 | 0xFFFFFFu;
  for (uint32_t i = 0; i < n - hidden; ++i) {
    const VFXParticle& p = *m_Live[i];
    system->AddSprite(m_pBatch, CBRG_Vector3{p.position[0], p.position[1], p.position[2]},
                      static_cast<uint32_t>(p.frame), p.size, colour);
  }
}

HRESULT CBRG_VFXEmitter::CopyFrom(CBRG_VFXSystem* system, const CBRG_VFXElement& source) {
  // The cast is unchecked, so the source must be an emitter.
  const auto& other = static_cast<const CBRG_VFXEmitter&>(source);
  (void)CopyBase(system->MeshManager(), other);
  m_Keys.CopyFrom(other.m_Keys, sizeof(VFXEmitterKey));
  m_Emitting = other.m_Emitting;
  m_SpriteAlpha = other.m_SpriteAlpha;
  m_LastEmission = other.m_LastEmission;
  m_BurstCount = other.m_BurstCount;
  m_Interval = other.m_Interval;
  m_SpawnSpread = other.m_SpawnSpread;
  // Comes after m_SpawnSpread is copied, because it initialises particles with it. The copy gets
  // its own fresh particles rather than the source's running ones.
  SetParams(other.m_Params);
  m_pBatch = other.m_pBatch;
  // The batch is shared, so this copy counts its own reference, which ReleaseResources gives back.
  if (m_pBatch != nullptr) ++m_pBatch->m_RefCount;
  return S_OK;
}

void CBRG_VFXEmitter::ReleaseResources(CBRG_VFXSystem* system) {
  CBRG_VFXElement::ReleaseResources(system);
  if (m_pBatch != nullptr) system->ReleaseBatch(m_pBatch);
  m_pBatch = nullptr;
  m_pParticles.reset();
  // Without particles Update returns at once, and with an empty list Render returns before using
  // the null batch.
  m_Live.clear();
}
