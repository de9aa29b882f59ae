// A scripted collision for the world tests: flat ground at a fixed height, `perCall` triangles
// (at most what fits) around the centre of each triangle collection.
#pragma once

#include "foundation/Collision.h"
#include "renderer/GeometryBuffer.h"

namespace hx::test {

class FlatGround : public CBRG_Collision {
 public:
  void AddCollider(SceneBox*) override {}
  void RemoveCollider(SceneBox*) override {}
  int SweepMove(CBRG_Matrix*, const CBRG_Vector3&, const CBRG_Vector3&, CollisionHit*, int, int) override { return 0; }
  void CollectTriangles(const CBRG_Vector3& centre, float radius, void* records, int capacity, int* count) override {
    ++calls;
    lastRadius = radius;
    *count = 0;
    auto* out = static_cast<StandardVertex*>(records);
    for (int t = 0; t < perCall && (t + 1) * 3 <= capacity; ++t) {
      const float x = centre.x - radius + static_cast<float>(t % 20) * 20.0f;
      const float z = centre.z - radius + static_cast<float>(t / 20) * 20.0f;
      const float corners[3][2] = {{x, z}, {x + 20.0f, z}, {x, z + 20.0f}};
      for (int k = 0; k < 3; ++k) {
        StandardVertex& v = out[t * 3 + k];
        v.position[0] = corners[k][0];
        v.position[1] = height;
        v.position[2] = corners[k][1];
      }
      ++*count;
    }
    if (reported >= 0) *count = reported;
  }
  int HitTestSegment(const CBRG_Vector3&, const CBRG_Vector3&, float, uint32_t) override { return 0; }
  float RayCastNearest(uintptr_t*, const CBRG_Vector3&, const CBRG_Vector3&, float, int32_t) override { return 0; }
  float RayCast(const CBRG_Vector3&, const CBRG_Vector3&, float, int*, int, int) override { return -1.0f; }
  uintptr_t QueryPoint(const CBRG_Matrix*, uint32_t) override { return 0; }

  int perCall = 8;
  float height = 0.0f;
  float lastRadius = 0.0f;
  int calls = 0;
  int reported = -1;  // when set, the count reported whatever was written
};

}  // namespace hx::test
