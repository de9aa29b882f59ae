// What scenes place besides their geometry: sound objects, event objects, billboards and
// billboard groups, each frame.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/MathLib.h"
#include "engine/world/GOInstances.h"
#include "engine/world/Scene.h"
#include "engine/world/WorldHost.h"
#include "platform/sys/Sys.h"

namespace {
constexpr float kSineSteps = 40.743664f;  // 256 / 2 pi
constexpr float kSwayScale = 5.0f;
constexpr uint32_t kSoundLooping = 3;  // play flags of a looping placed sound
constexpr uint32_t kSoundOnce = 2;

// The angle is in table steps, 256 to a turn. The mask wraps it both ways: 257 reads entry 1 and
// -1 reads entry 255.
float Sine(float a) { return g_SinTable[static_cast<uint32_t>(std::lround(a)) & 255u]; }

// A looping sound's play time: the engine's clock.
bool InsideWindow(float day, float start, float end) {
  if (start < end) return !(day < start || day > end);
  // A start after the end means a window across midnight: from 79200 to 21600, 82800 is inside and
  // 43200 is not. Equal start and end cover the whole day.
  return !(day > end && day < start);
}
}  // namespace

// ---- Sound objects ----------------------------------------------------------------------------

void SceneSound::Stop(IBRG_WorldHost* host) {
  if (instance == nullptr) return;
  IBRG_WorldSound* sound = host != nullptr ? host->WorldSound() : nullptr;
  if (sound != nullptr) {
    sound->StopSound(instance);
    sound->CacheSound(instance);
  }
  // The pointer is dropped even when there is no sound system to return it to, so a later Update
  // can load the loop again.
  instance = nullptr;
}

void SceneSound::Update(IBRG_WorldHost* host) {
  if (host == nullptr) return;
  if ((flags & kWindow) != 0 && !InsideWindow(host->WorldTimeOfDay(), windowStart, windowEnd)) {
    Stop(host);
    return;
  }
  IBRG_WorldSound* sound = host->WorldSound();
  if (sound == nullptr) return;
  const float now = host->WorldTime();
  if ((flags & kLooping) != 0) {
    // The loop is loaded once and kept in `instance`; after Stop clears it at the window's end,
    // the next update inside the window loads a new one.
    if (instance == nullptr) instance = sound->LoadSoundAt(soundId, now, &world, kSoundLooping);
  } else if (now >= nextPlay) {
    if (static_cast<float>(platform::Rand15() % 100) < chance) sound->PlaySound(soundId, now, position, kSoundOnce);
    // The next try is set whether or not the draw passed, so a chance of 30 means about 30 plays
    // in 100 intervals, not a retry each frame.
    nextPlay = now + interval;
  }
}

// ---- Event objects ----------------------------------------------------------------------------

platform::HRESULT SceneEventObject::Trigger(IBRG_WorldHost* host) {
  CBRG_GOInstanceManager* instances = host != nullptr ? host->WorldGOInstances() : nullptr;
  return instances != nullptr ? instances->SpawnFromEvent(this) : platform::S_OK;
}

// ---- Billboard quads --------------------------------------------------------------------------

void BillboardQuad::FromBrushCorners(const uint8_t* corners) {
  CBRG_Vector3 p[4];
  for (int k = 0; k < 4; ++k) {
    // Corner records are 44 bytes apart and the last read ends at byte 168, so `corners` must
    // reach at least that far.
    const uint8_t* v = corners + 44 * k;
    p[k] = {platform::LoadF32LE(v), platform::LoadF32LE(v + 4), platform::LoadF32LE(v + 8)};
    QuadVertex& q = quad[k];
    q.position[0] = p[k].x;
    q.position[1] = p[k].y;
    q.position[2] = p[k].z;
    q.colour = platform::LoadU32LE(v + 24);
    q.uv[0] = platform::LoadF32LE(v + 28);
    q.uv[1] = platform::LoadF32LE(v + 32);
  }
  // Face normal of corners 0, 2, 1: (a - b) x (c - b) with a, b, c = corners 0, 2, 1.
  CBRG_Vector3 n = CBRG_Vector3::Cross(p[0] - p[2], p[1] - p[2]);
  n.Normalize();
  for (QuadVertex& q : quad) {
    q.normal[0] = n.x;
    q.normal[1] = n.y;
    q.normal[2] = n.z;
  }
  rest0 = p[0];
  rest3 = p[3];
  // The sway strength follows the height of corner 0 above corner 1: 200 units give 1.0, and 260
  // or more give 1.3.
  sizeFactor = std::min((p[0].y - p[1].y) * 0.005f, 1.3f);
}

void BillboardQuad::BackFace(QuadVertex out[4]) const {
  // The same corners in the opposite winding, with the normals turned round to match.
  const int order[4] = {0, 3, 2, 1};
  for (int k = 0; k < 4; ++k) {
    out[k] = quad[order[k]];
    for (float& v : out[k].normal) v = -v;
  }
}

void BillboardQuad::Sway(QuadVertex out[4], float a, float t) const {
  std::memcpy(out, quad, sizeof(quad));
  const CBRG_Vector3* rest[2] = {&rest0, &rest3};
  const int corner[2] = {0, 3};
  for (int k = 0; k < 2; ++k) {
    // Only x and z of corners 0 and 3 move, and each time from the rest position, so the offset
    // never accumulates. Adding the corner's own coordinate to the phase keeps neighbouring quads
    // out of step.
    out[corner[k]].position[0] = rest[k]->x + a * Sine(t + rest[k]->x * kSineSteps);
    out[corner[k]].position[2] = rest[k]->z + a * Sine(t + rest[k]->z * kSineSteps);
  }
}

void CBRG_BillboardNode::Draw(IBRG_WorldHost* host, float d2, float limit) {
  if (host == nullptr || m_pBatch == nullptr || host->WorldBillboardDetail() == 0) return;
  const float amplitude = host->WorldSwayFactor() * m_SizeFactor * kSwayScale;
  const float t = host->WorldSwayPhase() * kSineSteps;
  QuadVertex front[4];
  if ((m_Flags & kSway) != 0 && host->WorldBillboardDetail() == 2) {
    m_Quad.Sway(front, amplitude, t);
  } else {
    std::memcpy(front, m_Quad.quad, sizeof(front));
  }
  // Alpha falls over the last 250000 before the limit. With a limit of 1000000, d2 of 750000 gives
  // 1, 875000 gives 0.5 and 1000000 gives 0.
  const float alpha = d2 > limit - 250000.0f ? (limit - d2) * 0.000004f : 1.0f;
  m_pBatch->AddQuad(front, alpha);
  if ((m_Flags & kTwoSided) != 0) {
    // The back is built from the swayed front, so both sides stay together.
    BillboardQuad swayed = m_Quad;
    std::memcpy(swayed.quad, front, sizeof(front));
    QuadVertex back[4];
    swayed.BackFace(back);
    m_pBatch->AddQuad(back, alpha);
  }
}

int CBRG_BillboardGroupNode::RenderGroup(IBRG_WorldHost* host, float) {
  if (host == nullptr || host->WorldBillboardDetail() == 0) return 0;
  if (CBRG_Scene* scene = host->WorldScene()) ++scene->m_Counts.billboardGroups;
  if (m_pBatch == nullptr) return 1;
  const bool twoSided = (m_Flags & CBRG_BillboardNode::kTwoSided) != 0;
  // The quads enter the batch on the first call only. Later calls set m_Used again and, when the
  // group sways, rewrite positions in place.
  if (m_Filled == 0) {
    m_Filled = 1;
    for (const BillboardQuad& q : m_Quads) {
      m_pBatch->AddQuad(q.quad, 1.0f);
      if (twoSided) {
        QuadVertex back[4];
        q.BackFace(back);
        m_pBatch->AddQuad(back, 1.0f);
      }
    }
    return 1;
  }
  const auto quads = static_cast<int32_t>(m_Quads.size()) * (twoSided ? 2 : 1);
  m_pBatch->m_Used = std::min(quads, m_pBatch->m_Capacity);
  if ((m_Flags & CBRG_BillboardNode::kSway) == 0 || host->WorldBillboardDetail() != 2) return 1;
  const float group = host->WorldSwayFactor() * kSwayScale;
  const float t = host->WorldSwayPhase() * kSineSteps;
  int32_t at = 0;
  for (const BillboardQuad& q : m_Quads) {
    QuadVertex moved[4];
    q.Sway(moved, group * q.sizeFactor, t);
    // Slots follow the order of the first fill, front then back for each quad: in a two-sided
    // group quad 2 has its front in slot 4, from vertex 16. Changing one loop without the other
    // would move the wrong quads.
    for (int side = 0; side < (twoSided ? 2 : 1) && at < m_pBatch->m_Capacity; ++side, ++at) {
      QuadVertex* out = m_pBatch->m_pVertices + 4 * at;
      if (side == 0) {
        for (int k : {0, 3}) std::memcpy(out[k].position, moved[k].position, sizeof(moved[k].position));
      } else {
        // The back face holds corners 0, 3, 2, 1: its 0 and 1 are the front's 0 and 3.
        std::memcpy(out[0].position, moved[0].position, sizeof(moved[0].position));
        std::memcpy(out[1].position, moved[3].position, sizeof(moved[3].position));
      }
    }
  }
  return 1;
}
