// Loads arbitrary collision chunks against a fixed brush set, then runs every query kind.
#include <cstdint>
#include <vector>

#include "engine/world/CollisionMesh.h"
#include "tests/common/BrushSetWriter.h"

namespace {

SyntheticBrushSet& Brushes() {
  // Built on the first call and kept, so every chunk meets the same three brushes.
  static SyntheticBrushSet set = [] {
    SyntheticBrushSet s;
    SyntheticBrush& floor = s.Add();
    const float a[3] = {0, 0, 0}, b[3] = {400, 0, 0}, c[3] = {400, 0, 400}, d[3] = {0, 0, 400};
    floor.AddTriangle(c, b, a);
    floor.AddTriangle(d, c, a);
    SyntheticBrush& wall = s.Add();
    const float e[3] = {200, 0, 0}, f[3] = {200, 200, 0}, g[3] = {200, 0, 400};
    // The same triangle in both corner orders, so the wall at x = 200 has a face to each side.
    wall.AddTriangle(e, f, g);
    wall.AddTriangle(g, f, e);
    wall.slide = 0.5f;
    SyntheticBrush& skipped = s.Add();
    skipped.AddTriangle(a, b, c);
    // Same corners as the floor's first triangle, but flagged out of collision.
    skipped.flags = kBrushNotCollidable;
    return s;
  }();
  return set;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1u << 20) return 0;
  const std::vector<BrushRecord>& records = Brushes().Records();
  CBRG_CollisionMesh mesh;
  if (mesh.LoadChunk(data, static_cast<uint32_t>(size), records.data(), static_cast<uint32_t>(records.size())) != 0)
    return 0;
  SceneBox box;
  box.world.SetRow(3, CBRG_Vector3{150, 30, 150});
  box.half = CBRG_Vector3{20, 30, 20};
  box.mask = 1;
  mesh.AddCollider(&box);
  std::vector<uint8_t> out(300 * kBrushVertexStride);
  int count = 0;
  mesh.CollectTriangles(CBRG_Vector3{180, 20, 180}, 250, out.data(), 300, &count);
  // 300 vertices hold 100 triangles of three corners, so a larger count would not fit in out.
  if (count < 0 || count > 100) __builtin_trap();
  mesh.HitTestSegment(CBRG_Vector3{0, 50, 150}, CBRG_Vector3{400, 10, 160}, 500, 0);
  int boxHit = 0;
  uintptr_t value = 0;
  // The direction has length 1 (0.36 + 0.64). From y = 100 it comes down to y = 0 after 125 units,
  // at x = 175, short of the wall's x = 200.
  mesh.RayCast(CBRG_Vector3{100, 100, 100}, CBRG_Vector3{0.6f, -0.8f, 0}, 800, &boxHit, 0, 0);
  mesh.RayCastNearest(&value, CBRG_Vector3{0, 30, 150}, CBRG_Vector3{1, 0, 0}, 800, 0);
  mesh.QueryPoint(&box.world, ~0u);
  CBRG_Matrix body(1);
  body.SetRow(3, CBRG_Vector3{100, 40, 100});
  mesh.SweepMove(&body, CBRG_Vector3{30, 30, 30}, CBRG_Vector3{250, -20, 90}, nullptr, 0, 1);
  // Both sweeps get the address of the same matrix, so this one starts from whatever the first
  // left there.
  mesh.SweepMove(&body, CBRG_Vector3{30, 30, 30}, CBRG_Vector3{0, -60, 0}, nullptr, 1, 1);
  // box is declared after mesh and so destroyed before it; it has to be taken out while it still
  // exists.
  mesh.RemoveCollider(&box);
  if (box.scratch != 0) __builtin_trap();
  return 0;
}
