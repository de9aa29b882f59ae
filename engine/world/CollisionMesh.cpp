/*
 * Answers sweeps, rays, segment tests, point queries and triangle gathering against brush faces
 * and boxes sorted into a grid over x and z. LoadChunk must succeed first, since without cells the
 * queries find nothing. Most queries turn their reach into a clamped cell range, walk those cells,
 * and fetch each face through the brush cache, which builds it on first use. Because a face or box
 * can sit in several cells, these walks mark what they have tested and must clear the marks before
 * they return. Boxes are held by pointer and stay owned by whoever files them.
 */
#include "engine/world/CollisionMesh.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/DebugPrintf.h"
#include "foundation/Intersect.h"
#include "renderer/DebugBox.h"
#include "renderer/Renderer.h"

using V3 = CBRG_Vector3;

namespace {

constexpr uint32_t kHeaderSize = 20;
constexpr float kHuge = 1.0e30f;

// Copies bytes instead of casting the pointer, because a cell's two-byte count can leave the
// references after it off a four-byte boundary.
template <typename T>
T ReadAt(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}


}  // namespace

CBRG_CollisionMesh::CBRG_CollisionMesh() {
  // Room is set aside up front so that queries seldom allocate. The two lists can still grow past
  // 5000.
  m_solver.Reserve();
  m_visitedList.reserve(5000);
  m_boxList.reserve(5000);
}

CBRG_CollisionMesh::~CBRG_CollisionMesh() { Clear(); }

// Dropping the cells also drops the boxes filed in them, so colliders have to be added again after
// a load. The boxes are not touched and keep their old grid range, which RemoveCollider allows
// for. The ray trace hook survives.
void CBRG_CollisionMesh::Clear() {
  m_cells.clear();
  m_pool.clear();
  m_visited.clear();
  m_faceBase.clear();
  m_cache.Clear();
  m_cellSize = m_invCellSize = 0.0f;
  m_columns = m_rows = m_cellCount = 0;
  m_originX = m_originZ = m_centreX = m_centreZ = 0.0f;
}

// The chunk is a 20-byte header (cell size, columns, rows, origin x and z) followed by the cells
// row by row, each a two-byte count and that many four-byte mesh and face pairs. The first pass
// checks everything and counts the references, and the second copies them, so the payload is not
// needed afterwards. The brush records are still read later by the cache.
int CBRG_CollisionMesh::LoadChunk(const uint8_t* payload, uint32_t size, const BrushRecord* brushes,
                                  uint32_t brushCount) {
  Clear();
  auto fail = [this](const char* why) {
    Clear();
    DebugPrintf("ERROR:: collision chunk: %s\n", why);
    return -1;
  };
  if (!payload || size < kHeaderSize) return fail("shorter than its header");
  const float cellSize = ReadAt<float>(payload);
  const int32_t columns = ReadAt<int32_t>(payload + 4);
  const int32_t rows = ReadAt<int32_t>(payload + 8);
  const float originX = ReadAt<float>(payload + 12);
  const float originZ = ReadAt<float>(payload + 16);
  // The cell size is inverted further down and scales every cell lookup, so zero, negative,
  // infinite and NaN values are refused.
  if (!std::isfinite(cellSize) || !(cellSize > 0.0f)) return fail("bad cell size");
  if (!std::isfinite(originX) || !std::isfinite(originZ)) return fail("bad grid origin");
  // Every cell needs at least its two-byte count.
  if (columns <= 0 || rows <= 0 || static_cast<uint64_t>(columns) * static_cast<uint64_t>(rows) >
                                       (size - kHeaderSize) / 2)
    return fail("grid larger than the chunk");
  // The check above bounds the product by half the payload size, so the int multiplication cannot
  // overflow.
  const uint32_t cellCount = static_cast<uint32_t>(columns * rows);
  // First pass: counts and references against the payload and the brushes.
  uint32_t at = kHeaderSize;
  uint64_t refs = 0;
  for (uint32_t i = 0; i < cellCount; ++i) {
    // The offset never passes size, so these unsigned subtractions cannot wrap.
    if (size - at < 2) return fail("cell count past the end");
    const uint16_t c = ReadAt<uint16_t>(payload + at);
    at += 2;
    if ((size - at) / 4 < c) return fail("face references past the end");
    for (uint16_t k = 0; k < c; ++k, at += 4) {
      const uint16_t mesh = ReadAt<uint16_t>(payload + at);
      const uint16_t face = ReadAt<uint16_t>(payload + at + 2);
      if (mesh >= brushCount || face >= brushes[mesh].faceCount) return fail("face reference outside the brushes");
      for (int v = 0; v < 3; ++v)
        if (brushes[mesh].faces[face * 3 + v] >= brushes[mesh].vertexCount)
          return fail("face vertex outside its brush");
    }
    refs += c;
  }
  // The pool gets its final size before any cell points into it, as a later resize could move the
  // storage and leave those pointers dangling.
  m_pool.resize(refs);
  m_cells.resize(cellCount);
  at = kHeaderSize;
  size_t next = 0;
  for (uint32_t i = 0; i < cellCount; ++i) {
    const uint16_t c = ReadAt<uint16_t>(payload + at);
    at += 2;
    m_cells[i].faceCount = c;
    m_cells[i].faces = m_pool.data() + next;
    if (c != 0) std::memcpy(m_pool.data() + next, payload + at, 4u * c);
    next += c;
    at += 4u * c;
  }
  m_cellSize = cellSize;
  m_invCellSize = 1.0f / cellSize;
  m_columns = columns;
  m_rows = rows;
  m_cellCount = static_cast<int>(cellCount);
  m_originX = originX;
  m_originZ = originZ;
  m_centreX = static_cast<float>(columns / 2) * cellSize + originX;
  m_centreZ = static_cast<float>(rows / 2) * cellSize + originZ;
  m_cache.Setup(brushes, brushCount);
  m_faceBase.resize(brushCount);
  uint32_t total = 0;
  for (uint32_t b = 0; b < brushCount; ++b) {
    // Lays the faces of all brushes end to end in the visited array. Brushes with 10, 4 and 6
    // faces get bases 0, 10 and 14, so face 3 of brush 1 uses slot 13. Brushes that are not
    // collidable are counted as well, because a cell may refer to them.
    m_faceBase[b] = total;
    total += brushes[b].faceCount;
  }
  m_visited.assign(total, 0);
  return 0;
}

// Accepts the corners in either order. An area past the far edges is not refused but clamped: with
// four columns of width 10 from origin 0, x from 25 to 90 gives columns 2 to 3. Returns 0 as well
// when no grid is loaded, leaving out unset.
int CBRG_CollisionMesh::RangeOf(float x0, float z0, float x1, float z1, Range* out) const {
  if (m_cells.empty()) return 0;
  if (x0 > x1) std::swap(x0, x1);
  if (z0 > z1) std::swap(z0, z1);
  if (x1 < m_originX || z1 < m_originZ) return 0;
  out->c0 = CellOf(x0, m_originX, m_columns);
  out->c1 = CellOf(x1, m_originX, m_columns);
  out->r0 = CellOf(z0, m_originZ, m_rows);
  out->r1 = CellOf(z1, m_originZ, m_rows);
  return 1;
}

float CBRG_CollisionMesh::CellEdge(float origin, int index) const {
  return origin + static_cast<float>(index) * m_cellSize;
}

int CBRG_CollisionMesh::CellOf(float v, float origin, int limit) const {
  const float f = std::floor((v - origin) * m_invCellSize);
  // The negated comparison sends NaN to cell 0, and the upper limit is compared as a float so that
  // a huge value is never cast to int.
  int cell = !(f > 0.0f) ? 0 : f >= static_cast<float>(limit - 1) ? limit - 1 : static_cast<int>(f);
  // The scaled offset rounds across an edge for a point a hair beside it: take the cell whose
  // edges hold the point.
  if (cell > 0 && v < CellEdge(origin, cell)) {
    --cell;
  } else if (cell < limit - 1 && v > CellEdge(origin, cell + 1)) {
    ++cell;
  }
  return cell;
}

// The cell is treated as a column of practically unlimited height, so only the x and z course of
// the segment decides.
int CBRG_CollisionMesh::CellCrossed(int column, int row, const V3& a, const V3& b) const {
  const V3 mn{CellEdge(m_originX, column), -kHuge, CellEdge(m_originZ, row)};
  const V3 mx{CellEdge(m_originX, column + 1), kHuge, CellEdge(m_originZ, row + 1)};
  V3 unused;
  return ClipSegmentToBox(mn, mx, a, b, &unused);
}

int CBRG_CollisionMesh::MarkFace(const CollisionFaceRef& ref) {
  // The mesh and face must come from a loaded cell, where LoadChunk has checked them against the
  // brushes.
  const uint32_t slot = m_faceBase[ref.mesh] + ref.face;
  if (m_visited[slot]) return 0;
  m_visited[slot] = 1;
  m_visitedList.push_back(slot);
  return 1;
}

// The mark lives in the box itself. A bit left set would make later queries skip the box, which is
// why each marked box is also listed for ClearBoxMarks.
int CBRG_CollisionMesh::MarkBox(SceneBox* box) {
  if (box->scratch & 1u) return 0;
  box->scratch |= 1u;
  m_boxList.push_back(box);
  return 1;
}

void CBRG_CollisionMesh::ClearBoxMarks() {
  for (SceneBox* b : m_boxList) b->scratch &= ~1u;
  m_boxList.clear();
}

// Resets only the slots this query touched, so the cost follows the size of the query and not the
// number of faces in the scene.
void CBRG_CollisionMesh::ClearMarks() {
  for (uint32_t slot : m_visitedList) m_visited[slot] = 0;
  m_visitedList.clear();
  ClearBoxMarks();
}

void CBRG_CollisionMesh::AddCollider(SceneBox* box) {
  if (m_cells.empty()) return;
  // The reach ignores rotation and uses the largest half extent on both axes: half extents 1, 2
  // and 1 file the box 3.4 units to each side of its centre.
  const float r = std::max({box->half.x, box->half.y, box->half.z}) * 1.7f;
  const V3 c = box->world.GetRow(3);
  Range g;
  if (!RangeOf(c.x - r, c.z - r, c.x + r, c.z + r, &g)) return;
  // Remembering the range lets RemoveCollider find the same cells even after the box has moved.
  box->grid[0] = g.c0;
  box->grid[1] = g.c1;
  box->grid[2] = g.r0;
  box->grid[3] = g.r1;
  for (int row = g.r0; row <= g.r1; ++row)
    for (int col = g.c0; col <= g.c1; ++col) {
      auto& list = m_cells[row * m_columns + col].boxes;
      // Inserting at the front makes QueryPoint prefer the box filed last.
      list.insert(list.begin(), box);
    }
}

void CBRG_CollisionMesh::RemoveCollider(SceneBox* box) {
  if (m_cells.empty()) return;
  Range g;
  if (box->grid[0] >= 0) {
    // The range may date from an earlier, larger grid, so it is cut to the current one before it
    // indexes the cells.
    g = {std::min(box->grid[0], m_columns - 1), std::min(box->grid[1], m_columns - 1),
         std::min(box->grid[2], m_rows - 1), std::min(box->grid[3], m_rows - 1)};
  } else {
    // A box without a stored range is looked for where its present position would file it.
    const float r = std::max({box->half.x, box->half.y, box->half.z}) * 1.7f;
    const V3 c = box->world.GetRow(3);
    if (!RangeOf(c.x - r, c.z - r, c.x + r, c.z + r, &g)) return;
  }
  for (int row = std::max(g.r0, 0); row <= g.r1; ++row)
    for (int col = std::max(g.c0, 0); col <= g.c1; ++col) {
      auto& list = m_cells[row * m_columns + col].boxes;
      // Removes every copy of the pointer, so a box added twice also goes completely.
      list.erase(std::remove(list.begin(), list.end(), box), list.end());
    }
  box->grid[0] = -1;
}

// Gathers floor and wall faces near the centre as a plain triangle list. Capacity and kept count
// vertices, while the result counts triangles. Only the position at the start of each 44-byte
// record is written, and the other bytes stay as the caller left them.
void CBRG_CollisionMesh::CollectTriangles(const V3& centre, float radius, void* vertexRecords, int capacity,
                                          int* triangleCount) {
  if (m_cells.empty()) return;
  CollisionQueryScope scope(&m_inQuery);
  *triangleCount = 0;
  if (radius < 200.0f) radius = 200.0f;
  Range g;
  if (!RangeOf(centre.x - radius, centre.z - radius, centre.x + radius, centre.z + radius, &g)) return;
  auto* out = static_cast<uint8_t*>(vertexRecords);
  int kept = 0;
  const V3 extent{radius, 150.0f, radius};
  for (int row = g.r0; row <= g.r1; ++row)
    for (int col = g.c0; col <= g.c1; ++col) {
      const CollisionCell& cell = m_cells[row * m_columns + col];
      for (uint16_t k = 0; k < cell.faceCount; ++k) {
        // A triangle is written whole or not at all, so a capacity of 8 yields two triangles.
        if (kept + 3 > capacity) break;
        const CollisionFaceRef& ref = cell.faces[k];
        if (!MarkFace(ref)) continue;
        const FaceBoxEntry* box = m_cache.CacheFaceBox(ref.mesh, ref.face);
        const FaceEntry* f = m_cache.CacheFace(ref.mesh, ref.face);
        if (!box || !f) continue;
        // Faces that point clearly downwards, such as ceilings, are dropped before the box test.
        if (f->normal.y < -0.3f || !TestAabbOverlap(box->centre, box->halfExtents, centre, extent)) continue;
        bool low = false, high = false, under = true;
        for (const V3& v : f->v) {
          low |= v.y <= centre.y + 110.0f;
          high |= v.y >= centre.y - 70.0f;
          under &= v.y <= centre.y + 210.0f;
        }
        // The face must reach into the band from 70 below the centre to 110 above it. Steep faces,
        // with a normal y under 0.3, must also lie entirely below 210: with the centre at 0, a
        // wall from 0 to 300 is dropped, while a slope of that height with normal y 0.5 stays.
        if (!(low && high && (f->normal.y >= 0.3f || under))) continue;
        for (const V3& v : f->v) {
          std::memcpy(out + static_cast<size_t>(kept) * kBrushVertexStride, &v, sizeof(float) * 3);
          ++kept;
        }
      }
      *triangleCount = kept / 3;
    }
  ClearMarks();
}

int CBRG_CollisionMesh::RayFace(const FaceEntry& f, const V3& origin, const V3& dir, float* t) const {
  const float nd = V3::Dot(dir, f.normal);
  // Rays that run along the face or leave through its back with a dot product up to 1 are refused
  // before the triangle test. In that case t is not written, so callers must look at the result
  // first.
  if (!(nd < 0.0f || nd > 1.0f)) return 0;
  float u, v;
  // Starting at v[1] only rotates the corners, and the winding stays the same.
  return IntersectRayTriangle(origin, dir, f.v[1], f.v[2], f.v[0], t, &u, &v);
}

// Asks only whether something is in the way, so the first hit in any cell ends the search, whether
// or not it is the nearest. Boxes need the solid bit and must share no bit with the exclusion
// mask.
int CBRG_CollisionMesh::HitTestSegment(const V3& start, const V3& end, float maxDistance, uint32_t exclusionMask) {
  if (m_cells.empty()) return 0;
  CollisionQueryScope scope(&m_inQuery);
  Range g;
  if (!RangeOf(start.x, start.z, end.x, end.z, &g)) return 0;
  V3 dir = end - start;
  // A segment without length has no direction and would divide by zero when normalized.
  if (dir.LengthSq() <= 0.0f) return 0;
  dir.Normalize();
  // The direction has unit length, so t is a distance. The small negative limit still counts a
  // surface that the start point rests on.
  auto inRange = [maxDistance](float t) { return t > -0.00001f && t <= maxDistance; };
  for (int row = g.r0; row <= g.r1; ++row)
    for (int col = g.c0; col <= g.c1; ++col) {
      if (!CellCrossed(col, row, start, end)) continue;
      const CollisionCell& cell = m_cells[row * m_columns + col];
      for (SceneBox* box : cell.boxes) {
        if (!(box->mask & 1u) || (box->mask & exclusionMask) || !MarkBox(box)) continue;
        const float half[3] = {box->half.x, box->half.y, box->half.z};
        float t;
        if (IntersectRayBox(box->world, half, start, dir, &t) && inRange(t)) {
          // The early return has to clear the marks too, or the next query would skip these faces
          // and boxes.
          ClearMarks();
          return 1;
        }
      }
      for (uint16_t k = 0; k < cell.faceCount; ++k) {
        const CollisionFaceRef& ref = cell.faces[k];
        if (!MarkFace(ref)) continue;
        const FaceEntry* f = m_cache.CacheFace(ref.mesh, ref.face);
        float t;
        if (f && RayFace(*f, start, dir, &t) && inRange(t)) {
          ClearMarks();
          return 1;
        }
      }
    }
  ClearMarks();
  return 0;
}

// Finds the nearest face or box and returns its distance. A miss returns maxDistance with value 0,
// and -1 means that the ray lies wholly below the grid origin or no grid is loaded. A face hit
// also reports value 0. The boxHit flag is written only on a hit, so the caller should set it
// beforehand.
float CBRG_CollisionMesh::RayCastCore(uintptr_t* value, const V3& origin, const V3& dir, float maxDistance,
                                      int* boxHit, int32_t mask) {
  const V3 far = origin + dir * maxDistance;
  Range g;
  if (!RangeOf(origin.x, origin.z, far.x, far.z, &g)) return -1.0f;
  CollisionQueryScope scope(&m_inQuery);
  float best = maxDistance;
  uintptr_t found = 0;
  V3 end = far;
  for (int row = g.r0; row <= g.r1; ++row)
    for (int col = g.c0; col <= g.c1; ++col) {
      if (row * m_columns + col >= m_cellCount || !CellCrossed(col, row, origin, end)) continue;
      const CollisionCell& cell = m_cells[row * m_columns + col];
      for (uint16_t k = 0; k < cell.faceCount; ++k) {
        const CollisionFaceRef& ref = cell.faces[k];
        if (!MarkFace(ref)) continue;
        const FaceEntry* f = m_cache.CacheFace(ref.mesh, ref.face);
        float t;
        // The strict comparison keeps the first of two hits at equal distance.
        if (f && RayFace(*f, origin, dir, &t) && t > 0.0f && t < best) {
          best = t;
          found = 0;
          *boxHit = 0;
        }
      }
      // A mask of -1 leaves the boxes out altogether. Any other mask excludes the boxes that share
      // a bit with it.
      if (mask != -1) {
        for (SceneBox* box : cell.boxes) {
          if (!(box->mask & 1u) || (box->mask & static_cast<uint32_t>(mask)) || !MarkBox(box)) continue;
          const float half[3] = {box->half.x, box->half.y, box->half.z};
          float t;
          if (IntersectRayBox(box->world, half, origin, dir, &t) && t > 0.0f && t < best) {
            best = t;
            found = box->rayValue;
            *boxHit = 1;
          }
        }
      }
      // Shortens the ray to the best hit so far, so cells that lie wholly beyond it are skipped.
      // After a hit at 30 on a ray of 100, only cells crossed within the first 30 units are still
      // searched.
      end = origin + dir * best;
    }
  ClearMarks();
  // The owner's trace runs only for masks that are not negative, and its hit wins only when it is
  // nearer than what the grid gave.
  if (mask >= 0 && m_rayTrace) {
    uintptr_t traced = 0;
    const float d = m_rayTrace(origin, dir, maxDistance, &traced);
    if (d != 0.0f && d < best) {
      *boxHit = 1;
      *value = traced;
      return d;
    }
  }
  *value = found;
  return best;
}

float CBRG_CollisionMesh::RayCastNearest(uintptr_t* value, const V3& origin, const V3& dir, float maxDistance,
                                         int32_t mask) {
  int scratch = 0;
  return RayCastCore(value, origin, dir, maxDistance, &scratch, mask);
}

float CBRG_CollisionMesh::RayCast(const V3& origin, const V3& dir, float maxDistance, int* boxHit, int /*coarse*/,
                                  int ignoreBoxes) {
  // Neither mask reaches the owner's trace, since both are negative as signed numbers. With
  // ignoreBoxes the mask is -1 and only faces count. Otherwise boxes are tested, except those with
  // one of the mask's two bits.
  uintptr_t discarded = 0;
  return RayCastCore(&discarded, origin, dir, maxDistance, boxHit,
                     ignoreBoxes ? -1 : static_cast<int32_t>(0x80000010u));
}

// Only the object's position matters. One cell is searched, so no marks are needed, and a position
// outside the grid falls into the nearest border cell. A matching box whose value is 0 looks the
// same as no match.
uintptr_t CBRG_CollisionMesh::QueryPoint(const CBRG_Matrix* object, uint32_t mask) {
  if (m_cells.empty()) return 0;
  const V3 p = object->GetRow(3);
  const CollisionCell& cell = m_cells[CellOf(p.z, m_originZ, m_rows) * m_columns + CellOf(p.x, m_originX, m_columns)];
  for (const SceneBox* box : cell.boxes)
    if ((box->mask & mask) && TestBoxOverlap(p, V3{0.1f, 0.1f, 0.1f}, box->world, box->half)) return box->value;
  return 0;
}

// Moves the body by its velocity through everything solid nearby and returns whether it collided.
// The candidates are brought into the packet's ellipsoid space, the solver works out the allowed
// motion there, and the result is turned back and added to the old position. Velocities shorter
// than 0.1 (squared length 0.01) do nothing.
int CBRG_CollisionMesh::SweepMove(CBRG_Matrix* body, const V3& radii, const V3& velocity, CollisionHit* contact,
                                  int groundPass, int slide) {
  if (velocity.LengthSq() < 0.01f || m_cells.empty()) return 0;
  CollisionQueryScope scope(&m_inQuery);
  const V3 pos = body->GetRow(3);
  // The square covers the whole motion widened by the largest radius, so long moves towards
  // -x or -z and wide bodies still gather what they pass.
  const float r = std::max({radii.x, radii.y, radii.z});
  const V3 dest = pos + velocity;
  Range g;
  if (!RangeOf(std::min(pos.x, dest.x) - r, std::min(pos.z, dest.z) - r, std::max(pos.x, dest.x) + r,
               std::max(pos.z, dest.z) + r, &g))
    return 0;
  // The solver still holds the triangles of the previous sweep, so it is emptied before new ones
  // are added.
  m_solver.Clear();
  if (contact) *contact = CollisionHit{};
  SweepPacket packet;
  packet.Setup(*body, radii, velocity, groundPass);
  for (int row = g.r0; row <= g.r1; ++row)
    for (int col = g.c0; col <= g.c1; ++col) {
      const CollisionCell& cell = m_cells[row * m_columns + col];
      for (uint16_t k = 0; k < cell.faceCount; ++k) {
        const CollisionFaceRef& ref = cell.faces[k];
        if (!MarkFace(ref)) continue;
        const FaceEntry* f = m_cache.CacheFace(ref.mesh, ref.face);
        // Faces of brushes that are not collidable come back null from the cache and are left out
        // of the sweep.
        if (!f) continue;
        V3 e[3];
        for (int i = 0; i < 3; ++i) TransformPoint(&e[i], packet.toEllipsoid, f->v[i]);
        m_solver.AddTriangle(e[0], e[1], e[2], f->slide, ref.mesh, ref.face, 0);
      }
      for (SceneBox* box : cell.boxes)
        if ((box->mask & 1u) && MarkBox(box)) m_solver.AddBox(box->world, box->half, static_cast<uint32_t>(box->rayValue), packet.toEllipsoid);
    }
  const V3 r3 = m_solver.Sweep(&packet, contact, slide);
  V3 world;
  // The solver's result is a displacement, so it is only rotated and scaled back, without the
  // translation that a point would take.
  Vec3RotateByMatrix(&world, packet.fromEllipsoid, r3);
  body->SetRow(3, pos + world);
  ClearMarks();
  m_solver.ReportDropped("SweepMove");
  return packet.collisionFound;
}

void CBRG_CollisionMesh::DebugRender(const V3& point, CBRG_Renderer* renderer) {
  if (m_cells.empty() || renderer == nullptr) return;
  const float fc = std::floor((point.x - m_originX) * m_invCellSize);
  const float fr = std::floor((point.z - m_originZ) * m_invCellSize);
  // Unlike the queries, this does not clamp, because a border cell drawn for a point outside the
  // grid would mislead.
  if (!(fc >= 0.0f && fr >= 0.0f && fc < static_cast<float>(m_columns) && fr < static_cast<float>(m_rows))) return;
  const CollisionCell& cell = m_cells[static_cast<size_t>(fr) * m_columns + static_cast<size_t>(fc)];
  constexpr uint32_t kFaceColour = 0xFF0000FFu;
  constexpr uint32_t kBoxColour = 0xFFFFFF00u;
  if (cell.faceCount > 0) {
    // Six vertices per face (its three edges), freed by the queue after the frame.
    auto* vertices = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(cell.faceCount) * 6, kBrushVertexStride));
    if (vertices != nullptr) {
      uint32_t written = 0;
      for (uint16_t k = 0; k < cell.faceCount; ++k) {
        const FaceEntry* f = m_cache.CacheFace(cell.faces[k].mesh, cell.faces[k].face);
        if (f == nullptr) continue;
        for (int e = 0; e < 3; ++e) {
          for (const V3& v : {f->v[e], f->v[(e + 1) % 3]}) {
            uint8_t* out = vertices + static_cast<size_t>(written++) * kBrushVertexStride;
            std::memcpy(out, &v, sizeof(float) * 3);
            // The colour sits 24 bytes into the record. The zeroed allocation leaves the bytes
            // that are not written here at 0.
            std::memcpy(out + 24, &kFaceColour, 4);
          }
        }
      }
      RenderItem item;
      item.primitiveType = platform::gfx::D3DPT_LINELIST;
      item.vertexData = vertices;
      item.freeAfterFrame = 1;
      item.vertexCount = static_cast<int32_t>(written);
      item.primitiveCount = static_cast<int32_t>(written / 2);
      item.vertexFormat = 0x002 | 0x010 | 0x040 | 0x200;
      item.stride = kBrushVertexStride;
      std::memcpy(item.centre, &point, sizeof(item.centre));
      renderer->PushWorldMatrix(CBRG_Matrix());
      // Submitting hands the buffer to the queue. When no face could be fetched there is nothing
      // to submit, so the buffer is freed here.
      if (written > 0) {
        renderer->Submit(item);
      } else {
        std::free(vertices);
      }
    }
  }
  DebugPrintf("Collision Triangle = %d\n", static_cast<int>(cell.faceCount));
  for (const SceneBox* box : cell.boxes) {
    DebugOrientedBox shape;
    shape.transform = box->world;
    shape.halfExtent[0] = box->half.x;
    shape.halfExtent[1] = box->half.y;
    shape.halfExtent[2] = box->half.z;
    DrawDebugOrientedBox(renderer, shape, kBoxColour);
  }
}
