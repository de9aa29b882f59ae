// Ray, segment, triangle and box tests.
#include "foundation/Intersect.h"

#include <cmath>

#include "foundation/MathLib.h"

namespace {

// Answers overlap, containment, nearest-point and ray queries on boxes, spheres and triangles. The
// segment clip sorts its end points by outcode and then tries only the faces the start lies
// beyond; the box overlap tests look for an axis that separates the two shapes. Lengths come from
// g_pfnSqrt, which may be an approximation, so distances built on it are close rather than exact.
float Get(const CBRG_Vector3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

void Set(CBRG_Vector3* v, int axis, float value) {
  if (axis == 0) {
    v->x = value;
  } else if (axis == 1) {
    v->y = value;
  } else {
    v->z = value;
  }
}

// Crosses the face of the given axis (at max when `atMax`) and checks the other two axes
// against the box. out holds the crossing point either way.
bool ClipToFace(const CBRG_Vector3& min, const CBRG_Vector3& max, const CBRG_Vector3& p0, const CBRG_Vector3& p1,
                int axis, bool atMax, CBRG_Vector3* out) {
  const float face = Get(atMax ? max : min, axis);
  // The caller has p0 strictly beyond this face and p1 not beyond it, so the divisor is not zero
  // and t lies between 0 and 1. With max.x = 10, going from x = 15 to x = -5 gives t = -5 / -20 =
  // 0.25.
  const float t = (face - Get(p0, axis)) / (Get(p1, axis) - Get(p0, axis));
  *out = p0 + (p1 - p0) * t;
  // Puts the point exactly on the face, free of the rounding left by the interpolation.
  Set(out, axis, face);
  for (int other = 0; other < 3; ++other) {
    if (other == axis) continue;
    const float v = Get(*out, other);
    if (v < Get(min, other) || v > Get(max, other)) return false;
  }
  return true;
}

// Projected radius of a box with the given axes and half-extents on axis l.
float ProjectedRadius(const CBRG_Vector3& l, const CBRG_Vector3 axes[3], const CBRG_Vector3& e) {
  return e.x * std::fabs(CBRG_Vector3::Dot(l, axes[0])) + e.y * std::fabs(CBRG_Vector3::Dot(l, axes[1])) +
         e.z * std::fabs(CBRG_Vector3::Dot(l, axes[2]));
}

}  // namespace

int BoxOutcode(const CBRG_Vector3& min, const CBRG_Vector3& max, const CBRG_Vector3& p) {
  int code = 0;
  if (p.x > max.x) {
    code |= 0x01;
  } else if (p.x < min.x) {
    code |= 0x02;
  }
  if (p.y > max.y) {
    code |= 0x04;
  } else if (p.y < min.y) {
    code |= 0x08;
  }
  if (p.z > max.z) {
    code |= 0x20;
  } else if (p.z < min.z) {
    code |= 0x10;
  }
  return code;
}

int ClipSegmentToBox(const CBRG_Vector3& min, const CBRG_Vector3& max, const CBRG_Vector3& p0,
                     const CBRG_Vector3& p1, CBRG_Vector3* out) {
  const int c0 = BoxOutcode(min, max, p0);
  if (c0 == 0) {
    *out = p0;
    return 1;
  }
  const int c1 = BoxOutcode(min, max, p1);
  if (c1 == 0) {
    *out = p1;
    return 1;
  }
  if (c0 & c1) return 0;
  static const int kAxisBits[3] = {0x03, 0x0C, 0x30};
  static const int kMaxBits[3] = {0x01, 0x04, 0x20};
  // A segment can enter only through a face that p0 lies beyond, so at most three faces are tried.
  // A failed try has already written its crossing to out, so out means nothing when the result is
  // 0.
  for (int axis = 0; axis < 3; ++axis) {
    if ((c0 & kAxisBits[axis]) && ClipToFace(min, max, p0, p1, axis, (c0 & kMaxBits[axis]) != 0, out)) return 1;
  }
  return 0;
}

int SameSide(const CBRG_Vector3& p, const CBRG_Vector3& a, const CBRG_Vector3& b, const CBRG_Vector3& c) {
  const CBRG_Vector3 e = c - b;
  const CBRG_Vector3 cp = CBRG_Vector3::Cross(e, p - b);
  const CBRG_Vector3 ca = CBRG_Vector3::Cross(e, a - b);
  // The dot product is the squared edge length times both distances from the line, so the margin
  // scales with the triangle. On an edge of length 2 with a at distance 1, p at 0.001 gives 0.004
  // and fails, while 0.002 gives 0.008 and passes.
  return CBRG_Vector3::Dot(cp, ca) > 0.005f ? 1 : 0;
}

// Height above the triangle's plane does not affect the result, so the caller must make sure that
// p lies in that plane.
int PointInTriangle(const CBRG_Vector3& p, const CBRG_Vector3 v[3]) {
  return SameSide(p, v[0], v[1], v[2]) && SameSide(p, v[1], v[0], v[2]) && SameSide(p, v[2], v[0], v[1]) ? 1 : 0;
}

void ClosestPointOnSegment(const CBRG_Vector3& a, const CBRG_Vector3& b, const CBRG_Vector3& p, CBRG_Vector3* out) {
  const CBRG_Vector3 d = b - a;
  const float lenSq = d.LengthSq();
  if (lenSq == 0.0f) {
    *out = a;  // a point, not a segment: no direction to project on
    return;
  }
  const float len = g_pfnSqrt(lenSq);
  const CBRG_Vector3 u = d * InvSqrt(lenSq);
  const float s = CBRG_Vector3::Dot(p - a, u);
  if (s < 0.0f) {
    *out = a;
  } else if (s > len) {
    *out = b;
  } else {
    *out = a + u * s;
  }
}

void ClosestPointOnTriangle(const CBRG_Vector3 v[3], const CBRG_Vector3& p, CBRG_Vector3* out) {
  CBRG_Vector3 best;
  float bestDistSq = 0.0f;
  for (int i = 0; i < 3; ++i) {
    CBRG_Vector3 q;
    ClosestPointOnSegment(v[i], v[(i + 1) % 3], p, &q);
    const float distSq = (q - p).LengthSq();
    // The first edge is taken unconditionally, so the zero in bestDistSq is never compared.
    if (i == 0 || distSq < bestDistSq) {
      best = q;
      bestDistSq = distSq;
    }
  }
  *out = best;
}

int IntersectRaySphere(const CBRG_Vector3& origin, const CBRG_Vector3& dir, float maxDist, const CBRG_Vector3& centre,
                       float radius, float* outT, CBRG_Vector3* outPoint) {
  const CBRG_Vector3 v = centre - origin;
  const float b = CBRG_Vector3::Dot(v, dir);
  if (b <= 0.0f) return 0;
  if (b - maxDist > radius) return 0;
  const float vSq = v.LengthSq();
  const float rSq = radius * radius;
  // Has to come before the root: from inside the sphere, the nearer crossing would lie behind the
  // origin.
  if (vSq <= rSq) {
    *outPoint = origin;
    *outT = 0.0f;
    return 1;
  }
  // vSq - b * b is the squared distance of the centre from the ray, and the root of k is half the
  // chord. A centre 10 straight ahead with radius 2 gives k = 4 and t = 10 - 2 = 8; with maxDist
  // 20, outT is 0.4.
  const float k = rSq - (vSq - b * b);
  if (k < 0.0f) return 0;
  const float t = b - g_pfnSqrt(k);
  if (t > maxDist) return 0;
  *outPoint = origin + dir * t;
  *outT = t / maxDist;
  return 1;
}

int IntersectRayBox(const CBRG_Matrix& box, const float halfExtents[3], const CBRG_Vector3& origin,
                    const CBRG_Vector3& dir, float* outT) {
  float tMin = -3.4028235e38f;
  float tMax = 3.4028235e38f;
  const CBRG_Vector3 toCentre = box.GetRow(3) - origin;
  for (int i = 0; i < 3; ++i) {
    const CBRG_Vector3 axis = box.GetRow(i);
    const float e = CBRG_Vector3::Dot(axis, toCentre);
    const float f = CBRG_Vector3::Dot(axis, dir);
    const float h = halfExtents[i];
    // A ray almost parallel to a pair of faces cannot be divided by f; it misses unless the origin
    // already lies between them.
    if (std::fabs(f) > 0.00001f) {
      float t1 = (e + h) / f;
      float t2 = (e - h) / f;
      if (t1 > t2) {
        const float swap = t1;
        t1 = t2;
        t2 = swap;
      }
      // The ray is inside the box where all three slab intervals overlap, so the latest entry and
      // the earliest exit are kept. A box 10 ahead with half-extent 2 on that axis contributes 8
      // to 12.
      if (t1 > tMin) tMin = t1;
      if (t2 < tMax) tMax = t2;
      if (tMin > tMax || tMax < 0.0f) return 0;
    } else if (std::fabs(e) > h) {
      return 0;
    }
  }
  *outT = tMin > 0.0f ? tMin : tMax;
  return 1;
}

int IntersectRayTriangle(const CBRG_Vector3& origin, const CBRG_Vector3& dir, const CBRG_Vector3& v0,
                         const CBRG_Vector3& v1, const CBRG_Vector3& v2, float* outT, float* outU, float* outV) {
  const CBRG_Vector3 e1 = v1 - v0;
  const CBRG_Vector3 e2 = v2 - v0;
  const CBRG_Vector3 p = CBRG_Vector3::Cross(dir, e2);
  const float det = CBRG_Vector3::Dot(p, e1);
  if (det > -0.00001f && det < 0.00001f) return 0;
  const CBRG_Vector3 t = origin - v0;
  const float a = CBRG_Vector3::Dot(p, t);
  // For a triangle facing along the ray det is negative, and a and b are u and v still multiplied
  // by it, which turns the comparisons round: a < det means u > 1. With det = -4, a = -1 and b =
  // -2 the hit has u = 0.25 and v = 0.5.
  if (a > 0.00001f || a < det) return 0;
  const CBRG_Vector3 q = CBRG_Vector3::Cross(t, e1);
  const float b = CBRG_Vector3::Dot(q, dir);
  if (b > 0.00001f || a + b < det) return 0;
  *outU = a / det;
  *outV = b / det;
  *outT = CBRG_Vector3::Dot(q, e2) / det;
  return 1;
}

int TestAabbOverlap(const CBRG_Vector3& centreA, const CBRG_Vector3& extentA, const CBRG_Vector3& centreB,
                    const CBRG_Vector3& extentB) {
  for (int axis = 0; axis < 3; ++axis) {
    const float gap = std::fabs(Get(centreB, axis) - Get(centreA, axis));
    // Centres 5 apart with extents 2 and 3 just touch, and 5 < 5 is false, so they overlap.
    if (Get(extentA, axis) + Get(extentB, axis) < gap) return 0;
  }
  return 1;
}

int TestBoxOverlap(const CBRG_Vector3& centreA, const CBRG_Vector3& extentA, const CBRG_Matrix& m,
                   const CBRG_Vector3& extentB) {
  const CBRG_Vector3 worldAxes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
  const CBRG_Vector3 boxAxes[3] = {m.GetRow(0), m.GetRow(1), m.GetRow(2)};
  const CBRG_Vector3 d = m.GetRow(3) - centreA;

  CBRG_Vector3 axes[15];
  int n = 0;
  for (const CBRG_Vector3& a : worldAxes) axes[n++] = a;
  for (const CBRG_Vector3& b : boxAxes) axes[n++] = b;
  // Edge-against-edge axes catch boxes that no face normal separates. Parallel edges give a cross
  // product near zero, where both sides of the test vanish and the added margin keeps rounding
  // from reporting a gap.
  for (const CBRG_Vector3& a : worldAxes) {
    for (const CBRG_Vector3& b : boxAxes) axes[n++] = CBRG_Vector3::Cross(a, b);
  }
  for (const CBRG_Vector3& l : axes) {
    const float radii = ProjectedRadius(l, worldAxes, extentA) + ProjectedRadius(l, boxAxes, extentB) + 0.00001f;
    if (radii < std::fabs(CBRG_Vector3::Dot(l, d))) return 0;
  }
  return 1;
}

void TransformBoxCorners(const CBRG_Matrix& m, const CBRG_Vector3& e, CBRG_Vector3 out[8]) {
  // Callers can index by sign: bit 0 of i selects +x, bit 1 +y and bit 2 -z, so corner 5 is (+x,
  // -y, -z).
  static const float kSigns[8][3] = {{-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}, {1, 1, 1},
                                     {-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1}};
  for (int i = 0; i < 8; ++i) {
    const CBRG_Vector3 corner{kSigns[i][0] * e.x, kSigns[i][1] * e.y, kSigns[i][2] * e.z};
    TransformPoint(&out[i], m, corner);
  }
}
