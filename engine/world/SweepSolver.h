// Swept unit sphere in ellipsoid space with sliding, shared by the terrain collision and the
// collision mesh. Callers gather triangles near a move, map them into the mover's ellipsoid
// space (world point p -> p x E) and let the solver move the sphere through them.
#pragma once

#include <cassert>
#include <cstdint>

#include "foundation/Matrix.h"

struct CollisionTriangle {
  CBRG_Vector3 normal;  // unit, (A - B) x (C - B)
  float distance;       // -(normal . A)
  CBRG_Vector3 v[3];
  float slide;               // 1 for terrain and box triangles
  uint16_t source[2];        // 0,0 terrain; 0xFFFF,0xFFFF box; mesh and face otherwise
  uint32_t owner;            // a box's owner value
};

// The sweep's contact record: five 32-bit words.
struct CollisionHit {
  CBRG_Vector3 normal;  // world space, unit
  float slide;
  int32_t ground;  // 1 when the sphere was put onto ground
};
static_assert(sizeof(CollisionHit) == 20);

struct SweepPacket {
  CBRG_Matrix object{0};
  CBRG_Vector3 radius;
  CBRG_Vector3 worldVelocity;
  CBRG_Matrix scale{0};
  CBRG_Matrix toEllipsoid{0};  // E = inverse(object) x scale
  CBRG_Matrix toEllipsoidT{0};
  CBRG_Matrix fromEllipsoid{0};  // inverse of E
  CBRG_Vector3 stepStart;
  CBRG_Vector3 startVelocity;
  CBRG_Vector3 basePoint;
  CBRG_Vector3 velocity;
  CBRG_Vector3 radiusCopy;
  CBRG_Vector3 safePosition;
  CBRG_Vector3 contactNormal;
  int32_t groundFound = 0;
  int32_t groundPass = 0;
  float contactSlide = 0.0f;
  CBRG_Vector3 groundNormal;
  float groundDistance = 0.0f;
  int32_t collisionFound = 0;
  float nearestDistance = 0.0f;
  CBRG_Vector3 sphereContact;
  CBRG_Vector3 triangleContact;
  int32_t passCounter = 0;

  // Fills the record for a move of the body with the given world matrix: matrices, radius,
  // world velocity and the ellipsoid-space velocity (start velocity and velocity).
  void Setup(const CBRG_Matrix& body, const CBRG_Vector3& radii, const CBRG_Vector3& motion, int groundPassFlag);
};

// Half-size of the square gathered around a move's midpoint: it covers half the motion plus
// the largest radius in every direction, and is never below 340.
float SweepGatherHalfSize(const CBRG_Vector3& velocity, const CBRG_Vector3& radii);

// Guards a collision's shared marks: a query on one collision must not run inside another.
class CollisionQueryScope {
 public:
  explicit CollisionQueryScope(bool* flag) : m_flag(flag) {
    assert(!*flag && "nested collision query");
    *flag = true;
  }
  ~CollisionQueryScope() { *m_flag = false; }
  CollisionQueryScope(const CollisionQueryScope&) = delete;
  CollisionQueryScope& operator=(const CollisionQueryScope&) = delete;

 private:
  bool* m_flag;
};

class CBRG_SweepSolver {
 public:
  static constexpr uint32_t kCapacity = 1200;
  // The most steps one sweep takes: a motion longer than this many half radii (a small mover
  // or a long move) is cut into this many equal steps.
  static constexpr uint32_t kMaxSteps = 256;

  CBRG_SweepSolver() = default;
  ~CBRG_SweepSolver();
  CBRG_SweepSolver(const CBRG_SweepSolver&) = delete;
  CBRG_SweepSolver& operator=(const CBRG_SweepSolver&) = delete;

  void Reserve(uint32_t capacity = kCapacity);
  // Empties the list and the count of dropped triangles.
  void Clear() {
    m_count = 0;
    m_dropped = 0;
  }
  // Appends a triangle given in ellipsoid space, plane computed; counted as dropped when full.
  void AddTriangle(const CBRG_Vector3& a, const CBRG_Vector3& b, const CBRG_Vector3& c, float slide,
                   uint16_t source0, uint16_t source1, uint32_t owner);
  // The 12 outward-facing triangles of an oriented box (world matrix, half-extents) mapped by E.
  void AddBox(const CBRG_Matrix& world, const CBRG_Vector3& halfExtents, uint32_t owner, const CBRG_Matrix& e);
  void CountDropped(uint32_t n) { m_dropped += n; }
  // Writes one debug line naming the query when triangles were dropped since Clear.
  void ReportDropped(const char* query) const;

  void CheckTriangles(SweepPacket* packet) const;
  CBRG_Vector3 CollideAndSlide(SweepPacket* packet, CollisionHit* hit, int slide) const;
  CBRG_Vector3 Sweep(SweepPacket* packet, CollisionHit* hit, int slide) const;

  uint32_t Count() const { return m_count; }
  uint32_t Capacity() const { return m_capacity; }
  uint32_t Dropped() const { return m_dropped; }
  const CollisionTriangle& Triangle(uint32_t i) const { return m_items[i]; }

 private:
  CollisionTriangle* m_items = nullptr;
  uint32_t m_count = 0;
  uint32_t m_capacity = 0;
  uint32_t m_dropped = 0;
};
