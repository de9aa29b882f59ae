/*
 * Answers collision queries over the landscape from the terrain heights and from the objects and
 * boxes filed in the patches. Rays and segments march in fixed steps: a step looks up the ground
 * height and the patch under its point, then tests what that patch holds against the whole ray.
 * The sweep instead gathers triangles and boxes in a square around the motion, passes them to the
 * solver in ellipsoid space and writes the new position into the body. The queries share the
 * visited set, the box marks and the triangle buffer, so two of them must not overlap on one
 * instance.
 */
#include "engine/world/TerrainCollision.h"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "foundation/Intersect.h"
#include "engine/world/LandscapeScene.h"
#include "renderer/DebugBox.h"

using V3 = CBRG_Vector3;

namespace {

// Step of HitTestSegment, RayCastNearest and the coarse RayCast. A query shorter than its step
// returns a miss at once.
constexpr float kMarchStep = 25.0f;
constexpr float kFineStep = 2.0f;
constexpr float kFloorHeight = -1000.0f;  // the height the landscape gives beside its terrain
// Bytes from one vertex record to the next. Only the first 12, the position, are written and read
// in this code.
constexpr uint32_t kRecordSize = 44;
// Boxes with this bit are skipped by RayCast alone; RayCastNearest looks only at bit 0 of the
// mask.
constexpr uint32_t kHiddenFromRayCast = 0x10;



}  // namespace

// Moving the segment into model space makes an oriented box axis-aligned, so a plain clip is
// enough. The distance is written only on a hit.
int IntersectSegmentBox(const CBRG_Matrix& toModel, const V3& centre, const V3& half, const V3& start, const V3& end,
                        float /*length*/, float* distance) {
  V3 s, e;
  TransformPoint(&s, toModel, start);
  TransformPoint(&e, toModel, end);
  V3 entry;
  if (!ClipSegmentToBox(centre - half, centre + half, s, e, &entry)) return 0;
  *distance = (entry - s).Length();
  return 1;
}

int IntersectSegmentMeshBoxes(const CBRG_Matrix& toModel, const ModelCollisionMesh* mesh, const V3& start,
                              const V3& end, float length, float* distance) {
  if (mesh == nullptr || mesh->boxes == nullptr) return 0;
  // The unsigned counter is compared before it is decremented, so a count of 0 runs no pass and
  // the last pass sees index 0.
  for (uint32_t i = mesh->count; i-- > 0;) {
    if (IntersectSegmentBox(toModel, mesh->boxes[i].centre, mesh->boxes[i].half, start, end, length, distance)) return 1;
  }
  return 0;
}

CBRG_TerrainCollision::CBRG_TerrainCollision(CBRG_LandscapeScene* landscape) : m_pLandscape(landscape) {
  m_pOwner = landscape;
  m_solver.Reserve();
  // 900 records of 44 bytes give 39600 bytes. SweepMove passes the same slot count as capacity, so
  // the two must stay in step.
  m_terrain.resize(static_cast<size_t>(kTerrainSlots) * kRecordSize);
  m_marks.reserve(2000);
  m_visited.reserve(2000);
}

CBRG_TerrainCollision::~CBRG_TerrainCollision() = default;

// Turns two opposite corners, in either order, into an inclusive range of patch columns and rows.
// Rows count from the north, so the corner with the low z supplies the last row and the one with
// the high z the first.
CBRG_TerrainCollision::Range CBRG_TerrainCollision::PatchRange(float x0, float z0, float x1, float z1) const {
  Range r{};
  m_pLandscape->PatchAt(V3{std::min(x0, x1), 0.0f, std::min(z0, z1)}, &r.c0, &r.r1);
  m_pLandscape->PatchAt(V3{std::max(x0, x1), 0.0f, std::max(z0, z1)}, &r.c1, &r.r0);
  // The loops over a range run upwards and would do nothing if the bounds came back reversed.
  if (r.c0 > r.c1) std::swap(r.c0, r.c1);
  if (r.r0 > r.r1) std::swap(r.r0, r.r1);
  return r;
}

// True only the first time a node is seen in a query. A node filed in several patches is thus
// tested once, which suffices because the test uses the whole ray and not the current step.
bool CBRG_TerrainCollision::Visit(CBRG_SceneNode* node) { return m_visited.insert(node).second; }

// Does for boxes what Visit does for nodes, but keeps the state in bit 0 of the box's own scratch
// word. The list remembers which boxes to reset; a bit left set would hide the box from later
// queries.
bool CBRG_TerrainCollision::Mark(SceneBox* box) {
  if ((box->scratch & 1u) != 0) return false;
  box->scratch |= 1u;
  m_marks.push_back(box);
  return true;
}

void CBRG_TerrainCollision::ClearMarks() {
  for (size_t i = m_marks.size(); i-- > 0;) m_marks[i]->scratch &= ~1u;
  m_marks.clear();
}

// Finds the distance at which the ray leaves the terrain's box and allows one step more. With
// length 100, step 25 and an exit at 60, the march is min(100, 85) = 85, which gives 3 steps: 25,
// 50 and 75. This is also what keeps a ray of infinite length finite.
uint64_t CBRG_TerrainCollision::MarchSteps(const V3& origin, const V3& dir, float length, float step) const {
  // Written as a negation so that a NaN length is refused too.
  if (!(length >= step)) return 0;
  // The box of the terrain's square and heights; beside it the ground is the floor at -1000.
  float low = kFloorHeight;
  float high = kFloorHeight;
  for (int32_t i = 0; i < m_pLandscape->PatchCount(); ++i) {
    const TerrainPatch* patch = m_pLandscape->Patch(i);
    low = std::min(low, patch->centre.y - patch->extents.y);
    high = std::max(high, patch->centre.y + patch->extents.y);
  }
  const V3& corner = m_pLandscape->Origin();
  const float extent = m_pLandscape->Extent();
  const float lo[3] = {corner.x, low, corner.z};
  const float hi[3] = {corner.x + extent, high, corner.z + extent};
  const float from[3] = {origin.x, origin.y, origin.z};
  const float along[3] = {dir.x, dir.y, dir.z};
  float limit = FLT_MAX;
  // On each axis the face that the ray heads for bounds the distance, and the smallest bound wins.
  // A ray parallel to an axis and outside the box on it can never enter, so its limit is 0.
  for (int a = 0; a < 3; ++a) {
    if (along[a] > 0.0f) limit = std::min(limit, (hi[a] - from[a]) / along[a]);
    else if (along[a] < 0.0f) limit = std::min(limit, (lo[a] - from[a]) / along[a]);
    else if (from[a] < lo[a] || from[a] > hi[a]) limit = 0.0f;
  }
  // A falling ray may leave the terrain's square and still meet the floor beside it, so the limit
  // is extended to the floor's distance.
  if (dir.y < 0.0f) limit = std::max(limit, (origin.y - kFloorHeight) / -dir.y);
  // An origin already past a face gives a negative limit; that and NaN both become 0, leaving at
  // most the one extra step.
  if (!(limit >= 0.0f)) limit = 0.0f;
  const double march = std::min(static_cast<double>(length), static_cast<double>(limit) + step);
  return static_cast<uint64_t>(march / step);
}

// Touching counts as reached, as does any point below the ground. The patch index is passed back
// even when the result is 0, and the marches use it to find the filed objects.
int CBRG_TerrainCollision::Reached(const V3& p, int32_t* patch) const {
  const float h = m_pLandscape->GetHeight(p.x, p.z, patch);
  return h >= p.y ? 1 : 0;
}

// ---- Filing ---------------------------------------------------------------------------------

// The landscape files colliders into its patches; one filing for both entry points.
void CBRG_TerrainCollision::AddCollider(SceneBox* box) { m_pLandscape->AddCollider(box); }

void CBRG_TerrainCollision::RemoveCollider(SceneBox* box) { m_pLandscape->RemoveCollider(box); }

// ---- Triangles ------------------------------------------------------------------------------

void CBRG_TerrainCollision::CollectTriangles(const V3& centre, float radius, void* vertexRecords, int capacity,
                                             int* triangleCount) {
  *triangleCount = 0;
  const int32_t n = m_pLandscape->PatchesPerSide();
  if (n <= 0 || vertexRecords == nullptr) return;
  const Range g = PatchRange(centre.x - radius, centre.z - radius, centre.x + radius, centre.z + radius);
  // 50-unit steps over the whole terrain (40 per patch); rows counted from the north.
  const V3& origin = m_pLandscape->Origin();
  // The terrain's side counted in 50-unit steps, used to turn a z step counted from the south into
  // one counted from the north.
  const float w = m_pLandscape->Extent() * 0.02f;
  // Subtracting a half before rounding acts roughly as a floor: 130 units become 2.6 - 0.5 = 2.1,
  // step 2.
  auto step = [](float v) { return static_cast<int32_t>(std::lround(v * 0.02f - 0.5f)); };
  const int32_t x0 = step(centre.x - radius - origin.x), x1 = step(centre.x + radius - origin.x);
  const int32_t zLow = static_cast<int32_t>(w) - step(centre.z - radius - origin.z);
  const int32_t zHigh = static_cast<int32_t>(w) - step(centre.z + radius - origin.z);
  const int32_t z0 = std::min(zLow, zHigh), z1 = std::max(zLow, zHigh);
  auto* out = static_cast<uint8_t*>(vertexRecords);
  int written = 0;
  auto emit = [&](const TerrainVertex& v) {
    const float p[3] = {v.x, v.y, v.z};
    std::memcpy(out + static_cast<size_t>(written++) * kRecordSize, p, sizeof p);
  };
  for (int32_t row = g.r0; row <= g.r1; ++row) {
    for (int32_t column = g.c0; column <= g.c1; ++column) {
      const TerrainPatch* patch = m_pLandscape->Patch(row * n + column);
      if (patch == nullptr || patch->vertices == nullptr) continue;  // block not resident
      auto local = [](int32_t v, int32_t base) { return std::clamp(v - base, 0, 40); };
      // Four 50-unit steps make one 200-unit cell. The start rounds down and the end rounds up: in
      // column 1, global steps 47 and 50 become local 7 and 10, then cells 1 and 3, with the end
      // excluded.
      const int32_t i0 = std::clamp(local(x0, 40 * column) / 4, 0, 10);
      const int32_t i1 = std::clamp((local(x1, 40 * column) + 3) / 4, 0, 10);
      const int32_t j0 = std::clamp(local(z0, 40 * row) / 4, 0, 10);
      const int32_t j1 = std::clamp((local(z1, 40 * row) + 3) / 4, 0, 10);
      const TerrainVertex* v = patch->vertices;
      auto at = [v](int32_t i, int32_t j) -> const TerrainVertex& { return v[j * terrain::kVertsPerSide + i]; };
      for (int32_t i = i0; i < i1; ++i) {
        for (int32_t j = j0; j < j1; ++j) {
          // The capacity counts vertex records and a cell needs six. Stopping here keeps the
          // triangles already written valid and counted.
          if (written + 6 > capacity) return;
          const TerrainVertex &a = at(i, j), &b = at(i + 1, j), &c = at(i, j + 1), &d = at(i + 1, j + 1);
          // The cell's diagonal alternates like a chessboard: a-d where i + j is odd, b-c where it
          // is even. A patch has ten cells a side, so the pattern carries on across patch borders.
          // Both branches list their corners in the same winding.
          if (((i + j) & 1) != 0) {
            for (const TerrainVertex* t : {&a, &b, &d, &a, &d, &c}) emit(*t);
          } else {
            for (const TerrainVertex* t : {&a, &b, &c, &b, &d, &c}) emit(*t);
          }
          *triangleCount += 2;
        }
      }
    }
  }
}

// ---- Segment and rays -----------------------------------------------------------------------

int CBRG_TerrainCollision::HitTestSegment(const V3& start, const V3& end, float limit, uint32_t /*mask*/) {
  V3 dir = end - start;
  const float full = dir.Length();
  const float length = std::min(full, limit);
  // Also guards the division below: full is at least 25 here, and an infinite or NaN length would
  // spoil the direction.
  if (!(length >= kMarchStep) || !std::isfinite(full)) return 0;
  CollisionQueryScope scope(&m_inQuery);
  dir = dir * (1.0f / full);
  const V3 stop = start + dir * length;
  m_visited.clear();
  int result = 0;
  const uint64_t steps = MarchSteps(start, dir, length, kMarchStep);
  // Samples lie at whole steps from the start, which itself is not sampled: a length of 60 tests
  // the ground at 25 and 50.
  for (uint64_t k = 1; k <= steps && result == 0; ++k) {
    const V3 p = start + dir * (static_cast<float>(k) * kMarchStep);
    int32_t index = -1;
    if (Reached(p, &index)) {
      result = 1;
      break;
    }
    TerrainPatch* patch = index >= 0 ? m_pLandscape->Patch(index) : nullptr;
    if (patch == nullptr) continue;
    for (PoolNode* n = patch->nodes.First(); n != nullptr && result == 0; n = n->next) {
      auto* node = static_cast<CBRG_SceneNode*>(n->data);
      if (node->m_Type == kNodeNoRay || !Visit(node)) continue;
      float t = 0.0f;
      V3 point;
      // The bounding sphere is the cheap test that spares most of the work of transforming the
      // segment for the mesh boxes.
      if (!IntersectRaySphere(start, dir, limit, node->m_Centre, node->m_Radius, &t, &point)) continue;
      if (node->m_Type != kNodeLodMesh && node->m_Type != kNodeOwnMesh) continue;
      float d = 0.0f;
      if (IntersectSegmentMeshBoxes(node->m_InvWorld, node->CollisionBoxes(), start, stop, limit, &d)) result = 1;
    }
  }
  m_visited.clear();
  return result;
}

// Returns the distance of the nearest object or box, or -1 when there is none or the terrain comes
// first. On a hit, value receives the node's address or the box's rayValue; on a miss it is left
// untouched.
float CBRG_TerrainCollision::RayCastNearest(uintptr_t* value, const V3& origin, const V3& dir, float length,
                                            int32_t /*mask*/) {
  if (!(length >= kMarchStep)) return -1.0f;
  CollisionQueryScope scope(&m_inQuery);
  m_visited.clear();
  m_marks.clear();
  float best = FLT_MAX;
  uintptr_t owner = 0;
  const uint64_t steps = MarchSteps(origin, dir, length, kMarchStep);
  // An endless ray ends where the march does.
  const float reach = std::isfinite(length) ? length : static_cast<float>(steps) * kMarchStep;
  // The box tests need a finite end point, hence the replacement of an infinite length above.
  const V3 far = origin + dir * reach;
  float result = -1.0f;
  bool done = false;
  for (uint64_t k = 1; k <= steps && !done; ++k) {
    const float s = static_cast<float>(k) * kMarchStep;
    const V3 p = origin + dir * s;
    int32_t index = -1;
    const int reached = Reached(p, &index);
    TerrainPatch* patch = index >= 0 ? m_pLandscape->Patch(index) : nullptr;
    if (patch == nullptr) {
      if (reached) done = true;
      continue;
    }
    for (PoolNode* n = patch->nodes.First(); n != nullptr; n = n->next) {
      auto* node = static_cast<CBRG_SceneNode*>(n->data);
      if (node->m_Type == kNodeNoRay || !Visit(node)) continue;
      if ((node->m_Flags & kNodeNoBoxRay) != 0) continue;
      float t = 0.0f;
      V3 point;
      V3 sphere;
      float radius = 0.0f;
      node->RaySphere(&sphere, &radius);
      if (!IntersectRaySphere(origin, dir, reach, sphere, radius, &t, &point)) continue;
      float d = 0.0f;
      int hit = 0;
      if (node->m_Type == kNodeLodMesh || node->m_Type == kNodeOwnMesh) {
        hit = IntersectSegmentMeshBoxes(node->m_InvWorld, node->CollisionBoxes(), origin, far, reach, &d);
      } else if (node->m_Type == kNodeBox) {
        V3 centre = node->m_Centre, half = node->m_HalfExtents;
        // A scene object supplies its own box here; other nodes of this type keep the centre and
        // half extents stored in the node.
        if (auto* object = dynamic_cast<CBRG_SceneObject*>(node)) object->GetBoundingBox(&centre, &half);
        hit = IntersectSegmentBox(node->m_InvWorld, centre, half, origin, far, reach, &d);
      }
      if (hit && d < best) {
        best = d;
        owner = reinterpret_cast<uintptr_t>(node);
      }
    }
    for (PoolNode* n = patch->colliders.First(); n != nullptr; n = n->next) {
      auto* box = static_cast<SceneBox*>(n->data);
      // The order matters: Mark changes the box, so it runs only for boxes that pass the mask
      // test.
      if ((box->mask & 1u) == 0 || !Mark(box)) continue;
      const float half[3] = {box->half.x, box->half.y, box->half.z};
      float t = 0.0f;
      if (IntersectRayBox(box->world, half, origin, dir, &t) && t >= 0.0f && t < best) {
        best = t;
        owner = box->rayValue;
      }
    }
    // A hit is final only once the march has passed it, since a patch further on may hold
    // something nearer. With best at 130, the step at 125 goes on and the one at 150 ends the
    // search.
    if (best != FLT_MAX && s > best) {
      result = best;
      done = true;
    } else if (reached) {
      done = true;  // the terrain hides what lies behind it
    }
  }
  // A hit recorded but not yet passed when the march ends is still a hit.
  if (!done && best != FLT_MAX && best <= length) result = best;
  if (result >= 0.0f && value != nullptr) *value = owner;
  ClearMarks();
  m_visited.clear();
  return result;
}

// Returns the distance of the first hit or -1. A ground hit gives the marched distance, a multiple
// of 25 or 2 units, while a box hit gives the distance from the box test. boxHit tells the two
// apart and is 0 on a miss.
float CBRG_TerrainCollision::RayCast(const V3& origin, const V3& dir, float length, int* boxHit, int coarse,
                                     int terrainOnly) {
  const float step = coarse != 0 ? kMarchStep : kFineStep;
  if (!(length >= step)) return -1.0f;
  CollisionQueryScope scope(&m_inQuery);
  m_marks.clear();
  int flag = 0;
  float best = FLT_MAX;
  int32_t last = -1;
  float result = -1.0f;
  bool done = false;
  const uint64_t steps = MarchSteps(origin, dir, length, step);
  for (uint64_t k = 1; k <= steps && !done; ++k) {
    const float s = static_cast<float>(k) * step;
    const V3 p = origin + dir * s;
    int32_t index = -1;
    const int reached = Reached(p, &index);
    // Boxes are tested only when the march enters another patch; with the fine step many samples
    // in a row fall into the same one.
    if (index >= 0 && index != last && terrainOnly == 0) {
      TerrainPatch* patch = m_pLandscape->Patch(index);
      for (PoolNode* n = patch->colliders.First(); n != nullptr; n = n->next) {
        auto* box = static_cast<SceneBox*>(n->data);
        if ((box->mask & kHiddenFromRayCast) != 0 || (box->mask & 1u) == 0 || !Mark(box)) continue;
        const float half[3] = {box->half.x, box->half.y, box->half.z};
        float t = 0.0f;
        if (IntersectRayBox(box->world, half, origin, dir, &t) && t >= 0.0f && t < best) {
          best = t;
          flag = 1;
        }
      }
      if (best != FLT_MAX) {
        // Dropping the marks lets a box be tested again in the next patch. That cannot change the
        // result, because only a strictly smaller distance replaces best.
        ClearMarks();
        flag = 1;
        if (s > best) {
          result = best;
          done = true;
          continue;
        }
      }
      last = index;
    }
    if (reached) {
      flag = 0;
      result = s;
      done = true;
    } else if (flag != 0 && s > best) {
      result = best;
      done = true;
    }
  }
  if (!done && best != FLT_MAX && best <= length) {
    flag = 1;
    result = best;
  }
  ClearMarks();
  if (boxHit != nullptr) *boxHit = result >= 0.0f ? flag : 0;
  return result;
}

uintptr_t CBRG_TerrainCollision::QueryPoint(const CBRG_Matrix* object, uint32_t mask) {
  if (object == nullptr) return 0;
  const V3 p = object->GetRow(3);
  TerrainPatch* patch = m_pLandscape->GetPatch(p);
  if (patch == nullptr) return 0;
  for (PoolNode* n = patch->colliders.First(); n != nullptr; n = n->next) {
    const auto* box = static_cast<const SceneBox*>(n->data);
    // The point is tested as a box of half size 0.1. A mask of 0 matches no box.
    if ((box->mask & mask) != 0 && TestBoxOverlap(p, V3{0.1f, 0.1f, 0.1f}, box->world, box->half)) return box->value;
  }
  return 0;
}

// ---- Sweep ----------------------------------------------------------------------------------

int CBRG_TerrainCollision::SweepMove(CBRG_Matrix* body, const V3& radii, const V3& velocity, CollisionHit* contact,
                                     int groundPass, int slide) {
  // Motions shorter than 0.1 (0.01 squared) end here, with body and contact left as they were.
  if (velocity.LengthSq() < 0.01f || m_pLandscape->PatchCount() <= 0) return 0;
  CollisionQueryScope scope(&m_inQuery);
  const V3 pos = body->GetRow(3);
  const V3 centre = pos + velocity * 0.5f;
  // The square covers the whole motion widened by the largest radius (long moves towards -x
  // or -z and wide movers included).
  const float u = SweepGatherHalfSize(velocity, radii);
  const Range g = PatchRange(centre.x - u, centre.z - u, centre.x + u, centre.z + u);
  m_solver.Clear();
  m_marks.clear();
  if (contact != nullptr) *contact = CollisionHit{};
  SweepPacket packet;
  packet.Setup(*body, radii, velocity, groundPass);
  int triangles = 0;
  {
    // The terrain's own collection runs inside this query.
    m_inQuery = false;
    CollectTriangles(centre, u, m_terrain.data(), static_cast<int>(kTerrainSlots), &triangles);
    m_inQuery = true;
  }
  for (int t = 0; t < triangles; ++t) {
    V3 v[3];
    for (int k = 0; k < 3; ++k) std::memcpy(&v[k], &m_terrain[(static_cast<size_t>(t) * 3 + k) * kRecordSize], 12);
    V3 e[3];
    // The corners are taken in the order 2, 1, 0, which reverses the winding that CollectTriangles
    // wrote.
    for (int k = 0; k < 3; ++k) TransformPoint(&e[k], packet.toEllipsoid, v[2 - k]);
    m_solver.AddTriangle(e[0], e[1], e[2], 1.0f, 0, 0, 0);
  }
  const int32_t n = m_pLandscape->PatchesPerSide();
  const V3 extent{u, u, u};
  for (int32_t row = g.r0; row <= g.r1; ++row) {
    for (int32_t column = g.c0; column <= g.c1; ++column) {
      TerrainPatch* patch = m_pLandscape->Patch(row * n + column);
      for (PoolNode* node = patch->colliders.First(); node != nullptr; node = node->next) {
        auto* box = static_cast<SceneBox*>(node->data);
        // A box reaching into several patches of the range must enter the solver only once.
        if ((box->mask & 1u) == 0 || !Mark(box)) continue;
        if (TestBoxOverlap(centre, extent, box->world, box->half))
          m_solver.AddBox(box->world, box->half, static_cast<uint32_t>(box->rayValue), packet.toEllipsoid);
      }
    }
  }
  const V3 r3 = m_solver.Sweep(&packet, contact, slide);
  V3 world;
  // The solver's result is an offset, not a position, so it is only rotated back before being
  // added to the old position.
  Vec3RotateByMatrix(&world, packet.fromEllipsoid, r3);
  V3 end = pos + world;
  // Never below the terrain: the floor outside it is -1000.
  const float h = m_pLandscape->GetHeight(end.x, end.z, nullptr);
  // Lifts the body until its lowest point rests on the ground: with height 100, radius 50 and
  // end.y 140, the bottom is at 90, so end.y becomes about 150. This lift is not reported as a
  // collision in the return value.
  if (end.y - radii.y < h) end.y = h + radii.y + 0.00001f;
  body->SetRow(3, end);
  ClearMarks();
  m_solver.ReportDropped("SweepMove");
  return packet.collisionFound;
}

// ---- Debug display --------------------------------------------------------------------------

void CBRG_TerrainCollision::CollectTerrainAround(const V3& point, float radius, CBRG_Renderer* renderer) {
  if (m_pLandscape->PatchCount() <= 0 || renderer == nullptr) return;
  const Range g = PatchRange(point.x - radius, point.z - radius, point.x + radius, point.z + radius);
  const int32_t n = m_pLandscape->PatchesPerSide();
  m_marks.clear();
  for (int32_t row = g.r0; row <= g.r1; ++row) {
    for (int32_t column = g.c0; column <= g.c1; ++column) {
      for (PoolNode* node = m_pLandscape->Patch(row * n + column)->colliders.First(); node != nullptr;
           node = node->next) {
        auto* box = static_cast<SceneBox*>(node->data);
        // Without the mark, a box filed in several patches of the range would be drawn once for
        // each.
        if ((box->mask & 1u) == 0 || !Mark(box)) continue;
        DebugOrientedBox shape;
        shape.transform = box->world;
        shape.halfExtent[0] = box->half.x;
        shape.halfExtent[1] = box->half.y;
        shape.halfExtent[2] = box->half.z;
        DrawDebugOrientedBox(renderer, shape, 0xFF00FF00u);
      }
    }
  }
  ClearMarks();
}
