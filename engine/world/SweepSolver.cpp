/*
 * Moves a unit sphere through a list of triangles, all in the mover's ellipsoid space, stopping it
 * at contacts and sliding it along them. Setup fills a packet, and the caller then sets basePoint
 * and stepStart, which Setup leaves zeroed. The list needs Reserve before triangles are added.
 * Sweep cuts a move into short steps and passes each to CollideAndSlide, which has CheckTriangles
 * write the nearest contact or best ground into the packet and then works out the new centre,
 * calling itself for the slide. The packet carries the state between passes, while the triangle
 * list is only read.
 */
#include "engine/world/SweepSolver.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "foundation/DebugPrintf.h"
#include "foundation/Intersect.h"

using V3 = CBRG_Vector3;

// Everything from an earlier move is wiped first, including passCounter. The radii must be
// non-zero because they are divided by, and the body matrix must be invertible.
void SweepPacket::Setup(const CBRG_Matrix& body, const CBRG_Vector3& radii, const CBRG_Vector3& motion,
                        int groundPassFlag) {
  *this = SweepPacket{};
  object = body;
  radius = radii;
  radiusCopy = radii;
  worldVelocity = motion;
  groundPass = groundPassFlag;
  scale = CBRG_Matrix(1);
  scale.m[0][0] = 1.0f / radii.x;
  scale.m[1][1] = 1.0f / radii.y;
  scale.m[2][2] = 1.0f / radii.z;
  CBRG_Matrix inv(0);
  body.Inverse(&inv);
  toEllipsoid = MatrixMultiply(inv, scale);
  toEllipsoid.Transpose(&toEllipsoidT);
  toEllipsoid.Inverse(&fromEllipsoid);
  Vec3RotateByMatrix(&startVelocity, toEllipsoid, motion);
  velocity = startVelocity;
}

// Motion 300 with largest radius 50 gives 350 * 1.7 = 595; a short move falls back to 200 * 1.7 =
// 340.
float SweepGatherHalfSize(const CBRG_Vector3& velocity, const CBRG_Vector3& radii) {
  const float reach = velocity.Length() + std::max({radii.x, radii.y, radii.z});
  return std::max(200.0f, reach) * 1.7f;
}

CBRG_SweepSolver::~CBRG_SweepSolver() { delete[] m_items; }

// Frees the old array without copying, so triangles already gathered are lost.
void CBRG_SweepSolver::Reserve(uint32_t capacity) {
  delete[] m_items;
  m_items = new CollisionTriangle[capacity];
  m_capacity = capacity;
  m_count = 0;
  m_dropped = 0;
}

void CBRG_SweepSolver::AddTriangle(const V3& a, const V3& b, const V3& c, float slide, uint16_t source0,
                                   uint16_t source1, uint32_t owner) {
  if (m_count >= m_capacity) {
    ++m_dropped;
    return;
  }
  CollisionTriangle& t = m_items[m_count++];
  TriangleNormal(a, b, c, &t.normal);
  // Makes Dot(normal, p) + distance the signed distance of p from the plane, positive on the
  // normal's side.
  t.distance = -V3::Dot(t.normal, a);
  t.v[0] = a;
  t.v[1] = b;
  t.v[2] = c;
  t.slide = slide;
  t.source[0] = source0;
  t.source[1] = source1;
  t.owner = owner;
}

void CBRG_SweepSolver::AddBox(const CBRG_Matrix& world, const V3& halfExtents, uint32_t owner,
                              const CBRG_Matrix& e) {
  // A box goes in whole or not at all: with capacity 1200 it is accepted up to a count of 1186,
  // and otherwise counts as 12 dropped.
  if (m_count + 13 >= m_capacity) {
    m_dropped += 12;
    return;
  }
  V3 corners[8];
  TransformBoxCorners(world, halfExtents, corners);
  for (V3& c : corners) TransformPoint(&c, e, V3(c));
  V3 centre;
  TransformPoint(&centre, e, world.GetRow(3));
  static const int kFaces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {1, 5, 7, 3}, {0, 4, 6, 2}, {2, 3, 7, 6}, {0, 1, 5, 4}};
  for (const auto& f : kFaces) {
    const int tris[2][3] = {{f[0], f[1], f[2]}, {f[0], f[2], f[3]}};
    for (const auto& t : tris) {
      V3 n;
      TriangleNormal(corners[t[0]], corners[t[1]], corners[t[2]], &n);
      const V3 mid = (corners[t[0]] + corners[t[1]] + corners[t[2]]) * (1.0f / 3.0f);
      // Wind each triangle so its normal points away from the box centre, whatever the matrix.
      if (V3::Dot(n, mid - centre) < 0.0f)
        AddTriangle(corners[t[2]], corners[t[1]], corners[t[0]], 1.0f, 0xFFFF, 0xFFFF, owner);
      else
        AddTriangle(corners[t[0]], corners[t[1]], corners[t[2]], 1.0f, 0xFFFF, 0xFFFF, owner);
    }
  }
}

void CBRG_SweepSolver::ReportDropped(const char* query) const {
  if (m_dropped > 0) DebugPrintf("%s: %u collision triangles beyond capacity left out\n", query, m_dropped);
}

void CBRG_SweepSolver::CheckTriangles(SweepPacket* pk) const {
  if (m_count == 0) return;
  const V3 v = pk->velocity;
  const float len = v.Length();
  const V3 dir = v * (1.0f / len);
  float bestGround = FLT_MAX;
  for (uint32_t i = 0; i < m_count; ++i) {
    const CollisionTriangle& tri = m_items[i];
    const V3& n = tri.normal;
    const float d = tri.distance;
    // Faces the move is leaving are skipped; nearly edge-on ones stay in.
    if (!(V3::Dot(dir, n) < 0.1f)) continue;
    V3 s = pk->basePoint - n;
    // s is the sphere point nearest the plane, so h is the centre's plane distance less 1: a
    // centre 3 away gives h = 2.
    const float h = V3::Dot(n, s) + d;
    V3 p;
    float t;
    const float nd = V3::Dot(n, dir);
    // The sphere already reaches through the plane by more than 0.1. The negative t keeps a hit
    // inside the face from counting as a sweep contact, but p still serves the ground test.
    if (h < -0.1f) {
      p = s - n * h;
      t = h;
    } else if (std::fabs(nd) < 0.1f) {
      p = s - dir;
      t = -1.0f;
    } else {
      const float t0 = (-V3::Dot(n, s) - d) / nd;
      p = s + dir * t0;
      t = std::fabs(t0);
    }
    V3 q;
    if (PointInTriangle(p, tri.v)) {
      q = p;
    } else {
      // The plane point lies outside the triangle, so the sphere can only touch an edge or corner.
      // This intersects the path with a unit sphere around q: with c * c = 9.64 and e = 3, k =
      // 0.36 and t = 3 - 0.6 = 2.4. A negative k means the path misses.
      ClosestPointOnTriangle(tri.v, p, &q);
      const V3 w = pk->basePoint - q;
      const float c = w.Length();
      const float e = V3::Dot(-dir, w);
      const float k = 1.0f - (c * c - e * e);
      t = k < 0.0f ? -1.0f : e - std::sqrt(k);
      s = q - dir * t;
    }
    const float g = (q - pk->basePoint).LengthSq();
    if (g < 0.95f && V3::Dot(n, pk->basePoint) + d >= 0.25f) {
      // The lowest score wins and flatness outweighs nearness: a level face with g = 0.9 scores
      // 0.9, while n.y = 0.8 with g = 0.5 scores 2.5.
      const float score = (1.0f - std::fabs(n.y)) * 10.0f + g;
      if (bestGround > score) {
        bestGround = score;
        pk->groundNormal = n;
        pk->groundDistance = d;
        pk->groundFound = 1;
        pk->contactNormal = n;
      }
    }
    // Once ground is found, later triangles can only compete as ground.
    if (pk->groundFound) continue;
    if (t < 0.0f || t > len) continue;
    if (std::fabs(n.y) < 0.0001f && pk->groundPass) continue;
    if (pk->collisionFound && !(t < pk->nearestDistance)) continue;
    pk->contactNormal = n;
    pk->nearestDistance = t;
    pk->sphereContact = s;
    pk->triangleContact = q;
    pk->collisionFound = 1;
    pk->contactSlide = tri.slide;
  }
  if (pk->groundPass && !pk->collisionFound && pk->groundFound && std::fabs(pk->contactNormal.y) < 0.0001f)
    pk->groundFound = 0;
}

CBRG_Vector3 CBRG_SweepSolver::CollideAndSlide(SweepPacket* pk, CollisionHit* hit, int slide) const {
  // Tests the world motion from Setup, which sliding leaves unchanged. hit is written only on
  // ground or contact, so the caller must initialise it.
  if (pk->worldVelocity.LengthSq() < 0.00001f) return pk->stepStart;
  ++pk->passCounter;
  pk->collisionFound = 0;
  pk->groundFound = 0;
  pk->nearestDistance = FLT_MAX;
  CheckTriangles(pk);
  if (m_count == 0) return pk->basePoint + pk->velocity;
  const V3 dest = pk->basePoint + pk->velocity;
  if (pk->groundFound) {
    if (hit) hit->ground = 1;
    const V3& n = pk->groundNormal;
    // Shifts the centre along the normal until it is exactly 1 from the plane: at distance 0.8 it
    // is raised by 0.2. Ground takes precedence over a sweep contact.
    return pk->basePoint - n * (V3::Dot(n, pk->basePoint) + pk->groundDistance - 1.0f);
  }
  if (!pk->collisionFound) {
    const V3 old = pk->velocity;
    pk->velocity *= 1.0f - 0.01f / old.Length();
    pk->safePosition = pk->basePoint;
    return pk->basePoint + old;
  }
  const V3 v = pk->velocity;
  const float vLen = v.Length();
  V3 newBase = pk->stepStart;
  // Stops 0.01 short of the contact, so a nearest distance of 2 allows 1.99; below 0.01 the sphere
  // stays at stepStart.
  if (pk->nearestDistance >= 0.01f) newBase = pk->stepStart + v * ((pk->nearestDistance - 0.01f) / vLen);
  const V3 origin = pk->triangleContact;
  V3 m = newBase - origin;
  // A centre resting exactly on the contact point has no direction of its own: use the face's.
  if (m.LengthSq() > 0.0f)
    m.Normalize();
  else
    m = pk->contactNormal;
  const float planeDist = -V3::Dot(m, origin);
  if (slide == 0) return newBase;
  V3 worldNormal;
  // Normals return to world space through the transpose of E, not its inverse, which keeps them
  // perpendicular under uneven radii.
  Vec3RotateByMatrix(&worldNormal, pk->toEllipsoidT, pk->contactNormal);
  worldNormal.Normalize();
  pk->contactNormal = worldNormal;
  if (hit) {
    hit->normal = worldNormal;
    hit->slide = pk->contactSlide;
    hit->ground = pk->groundFound;
  }
  // In a ground pass, slopes below about 45 degrees hold the mover instead of letting it slide.
  if (pk->groundPass && worldNormal.y > 0.702f) {
    V3 wm;
    Vec3RotateByMatrix(&wm, pk->toEllipsoidT, m);
    wm.Normalize();
    if (wm.y > 0.702f) return newBase;
  }
  // Projects the destination onto the sliding plane, removing the part of the move that goes into
  // the surface.
  const V3 newDest = dest - m * (V3::Dot(m, dest) + planeDist);
  V3 newVel = newDest - origin;
  // Nothing left to slide along.
  if (newVel.LengthSq() <= 0.0f) return newBase;
  V3 a = newVel;
  a.Normalize();
  V3 b = v;
  b.Normalize();
  const float cosine = V3::Dot(a, b);
  if (cosine > 0.99999f && cosine < 1.00001f) return newBase;
  pk->basePoint = newBase;
  if (pk->groundPass)
    newVel *= pk->contactSlide * 2.5f;
  else if (worldNormal.y < 0.702f)
    newVel *= 0.5f;
  pk->velocity = newVel;
  // Bounds the recursion: from the seventh pass a contact yields the start of the last pass that
  // met nothing. Steps of one Sweep share this counter.
  if (pk->passCounter >= 7) return pk->safePosition;
  // Passing no hit keeps the first contact's report. The inner pass clears collisionFound, so it
  // is set again afterwards.
  const V3 r = CollideAndSlide(pk, nullptr, 1);
  pk->collisionFound = 1;
  return r;
}

CBRG_Vector3 CBRG_SweepSolver::Sweep(SweepPacket* pk, CollisionHit* hit, int slide) const {
  if (pk->groundPass) return CollideAndSlide(pk, hit, slide);
  const V3 v = pk->velocity;
  const float len = v.Length();
  if (!(len > 0.0f)) return v;
  const V3 dir = v * (1.0f / len);
  float step = len > 0.6f ? 0.5f : 1.0f;
  // A length of 200 would need 400 half-unit steps, so the step grows to 200 / 256 = 0.78125.
  if (len / step > static_cast<float>(kMaxSteps)) step = len / static_cast<float>(kMaxSteps);
  float done = 0.0f;
  V3 r;
  // Counted in whole steps: a float sum stops growing once the step is below its precision.
  for (uint32_t n = 1;; ++n) {
    const bool last = done + step >= len || n == kMaxSteps;
    if (last) step = len - done;
    // CollideAndSlide changes velocity, so each step restores the original direction; a slide does
    // not bend the steps after it.
    pk->velocity = dir * step;
    r = CollideAndSlide(pk, hit, slide);
    done += step;
    pk->basePoint = r;
    pk->stepStart = r;
    if (last) return r;
  }
}
