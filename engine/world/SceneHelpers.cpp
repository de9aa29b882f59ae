// The world's shared small types and functions.
#include "engine/world/SceneHelpers.h"

#include <cstdlib>

#include "foundation/Matrix.h"
#include "platform/sys/Sys.h"

CBRG_GrowArray::CBRG_GrowArray(uint32_t capacity) {
  if (capacity == 0) return;
  // A capacity of 0 returns above with m_pItems still null, which Push can handle because realloc
  // of a null pointer allocates.
  m_pItems = static_cast<void**>(std::malloc(capacity * sizeof(void*)));
  if (m_pItems == nullptr) std::abort();
  m_Capacity = capacity;
}

CBRG_GrowArray::~CBRG_GrowArray() { std::free(m_pItems); }

int CBRG_GrowArray::Push(void* entry) {
  if (m_Count < m_Capacity) {
    m_pItems[m_Count++] = entry;
    return 1;
  }
  // Room grows by a fixed 10 slots, so a list made for 8 holds 18 after its ninth Push. realloc
  // may move the block, so a copy of m_pItems taken before a Push may be stale.
  uint32_t capacity = m_Capacity + 10;
  void* grown = std::realloc(m_pItems, capacity * sizeof(void*));
  // Owners treat Push as always succeeding; a refused allocation must not hand back a null
  // array with a raised capacity.
  if (grown == nullptr) std::abort();
  m_pItems = static_cast<void**>(grown);
  m_Capacity = capacity;
  m_pItems[m_Count++] = entry;
  return 0;
}

void CBRG_SmoothedVector::Update(float t) {
  if (m_LastTime < 0.0f) {
    m_Current = m_Target;
    m_LastTime = t;
    return;
  }
  float dt = t - m_LastTime;
  // A clock that stood still or ran backwards only resets the time base; the value stays where it
  // is.
  if (dt < 0.00001f) {
    m_LastTime = t;
    return;
  }
  CBRG_Vector3 goal = m_Target;
  if (m_SecondActive != 0) {
    goal = m_Second;
    // The goal is picked before the expiry check, so the update that first passes m_SecondUntil
    // still heads for m_Second and the next one returns to m_Target.
    if (t > m_SecondUntil) m_SecondActive = 0;
  }
  float k = dt * m_Rate;
  m_Current.x += (goal.x - m_Current.x) * k;
  m_Current.y += (goal.y - m_Current.y) * k;
  m_Current.z += (goal.z - m_Current.z) * k;
  m_LastTime = t;
}

int PolygonStraddlesPlane(const float plane[4], const float* points, int32_t count) {
  int behind = 0;
  int front = 0;
  for (int32_t i = 0; i < count; ++i) {
    const float* p = points + 3 * i;
    float s = plane[0] * p[0] + plane[1] * p[1] + plane[2] * p[2];
    // The test is a*x + b*y + c*z + d < 0 with d moved across. An empty polygon returns 0.
    if (s < -plane[3]) ++behind;
    else ++front;
    if (behind != 0 && front != 0) return 1;
  }
  return 0;
}

ColourFloats& ColourToFloats(uint32_t colour, ColourFloats& out) {
  constexpr float kScale = 0.003921569f;
  out.r = static_cast<float>((colour >> 16) & 0xFF) * kScale;
  out.g = static_cast<float>((colour >> 8) & 0xFF) * kScale;
  out.b = static_cast<float>(colour & 0xFF) * kScale;
  out.a = static_cast<float>((colour >> 24) & 0xFF) * kScale;
  return out;
}

int CompareVisibleCharDistance(const void* a, const void* b) {
  float da = *static_cast<const float*>(a);
  float db = *static_cast<const float*>(b);
  // Differences up to one half count as equal: 10.0 against 10.4 gives 0, 12.0 against 10.0 gives
  // 2, so nearer entries sort first.
  return platform::RoundHalfEven(da - db);
}

TerrainBlockSlot::~TerrainBlockSlot() {
  std::free(m_pVertices);
  m_pVertices = nullptr;
}

uint32_t ScaleColourRgb(uint32_t colour, float f) {
  auto channel = [&](int shift) {
    float v = static_cast<float>((colour >> shift) & 0xFFu) * f;
    // Clamping comes before the cast because converting an out-of-range float to unsigned is
    // undefined. 200 times 1.5 gives 300 and is stored as 255.
    v = v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v);
    return static_cast<uint32_t>(v) << shift;
  };
  return (colour & 0xFF000000u) | channel(16) | channel(8) | channel(0);
}

int UnlinkEntry(CBRG_PtrList& list, void* entry) {
  for (PoolNode* n = list.First(); n != nullptr; n = n->next) {
    if (n->data == entry) {
      list.Remove(n);
      return 1;
    }
  }
  return 0;
}

CBRG_Vector3 SkyLightDirection(const CBRG_Vector3& position, float rotation) {
  CBRG_Matrix spin;
  spin.SetRotationZ(rotation);
  CBRG_Vector3 out;
  Vec3RotateByMatrix(&out, spin, position * -1.0f);
  // A body at the origin yields a zero vector, which is returned as it is instead of being divided
  // by its length.
  if (out.Length() > 0.1f) out.Normalize();
  return out;
}
