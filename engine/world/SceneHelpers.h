// Small value types and functions the world code shares: the growable pointer array of the
// per-frame lists, a vector that follows a target over time, the plane-side test, packed colour
// to floats, the visible-character distance order and the terrain block cache slot.
#pragma once

#include <cstdint>

#include "foundation/List.h"
#include "foundation/PtrList.h"
#include "foundation/Vector3.h"

// Unlinks the first node of the list carrying the entry; 0 when there is none.
int UnlinkEntry(CBRG_PtrList& list, void* entry);

// Growable array of pointers (never owned). Owners empty it by setting m_Count to 0.
class CBRG_GrowArray {
 public:
  CBRG_GrowArray() = default;
  explicit CBRG_GrowArray(uint32_t capacity);
  ~CBRG_GrowArray();
  CBRG_GrowArray(const CBRG_GrowArray&) = delete;
  CBRG_GrowArray& operator=(const CBRG_GrowArray&) = delete;

  // Appends; 1 when the entry fitted, 0 when the array grew by 10 first. The entry is always
  // appended: when the allocator refuses, the program stops rather than losing it.
  int Push(void* entry);

  void** m_pItems = nullptr;
  uint32_t m_Count = 0;
  uint32_t m_Capacity = 0;
};

// Follows a target (or, while m_SecondActive is set, a second target until m_SecondUntil).
struct CBRG_SmoothedVector {
  CBRG_Vector3 m_Current{};
  CBRG_Vector3 m_Target{};
  CBRG_Vector3 m_Second{};
  float m_SecondUntil = 0.0f;
  float m_LastTime = -1.0f;  // negative: never updated
  float m_Rate = 1.0f;       // per second
  int32_t m_SecondActive = 0;

  // Advances the current value to time t (seconds of the caller's clock). The step factor is
  // not clamped: rate x dt above 1 overshoots.
  void Update(float t);
};

// Plane a*x + b*y + c*z + d = 0 as four floats; points are packed 3-float positions.
// 1 when the points lie on both sides (a point on the plane counts as in front).
int PolygonStraddlesPlane(const float plane[4], const float* points, int32_t count);

struct ColourFloats {
  float r, g, b, a;
};
// Packed colour (bytes in memory blue, green, red, alpha) to four floats 0..1.
ColourFloats& ColourToFloats(uint32_t colour, ColourFloats& out);

// Red, green and blue of a packed colour times f (truncated, kept in 0..255), alpha kept.
uint32_t ScaleColourRgb(uint32_t colour, float f);

// The direction a sky light travels: minus the body's position, turned about the z axis by the
// rotation (radians), normalised when its length exceeds 0.1.
CBRG_Vector3 SkyLightDirection(const CBRG_Vector3& position, float rotation);

// Sort order of the visible-character list: each argument points to an entry whose first
// field is its float distance; (a - b) rounded half to even.
int CompareVisibleCharDistance(const void* a, const void* b);

// One slot of the landscape's terrain block cache.
struct TerrainBlockSlot : CBRG_ListNode {
  TerrainBlockSlot() = default;
  ~TerrainBlockSlot() override;

  int32_t m_Column = -1;
  int32_t m_Row = -1;
  int32_t m_Index = -1;
  int32_t m_BaseVertex = 0;
  void* m_pVertices = nullptr;      // malloc'ed by the landscape; freed here
  void* m_pVertexBuffer = nullptr;  // the slot's device buffer (not owned)
};
