// Vector lengths, normalisation and the bounds, Bezier and triangle-normal helpers.
#include "foundation/Vector3.h"

#include "foundation/MathLib.h"

// Square-root based lengths, scaling and interpolation for one vector, plus helpers that grow a
// box, evaluate a cubic curve and find a triangle's unit normal.
float CBRG_Vector3::Length() const { return g_pfnSqrt(LengthSq()); }

float CBRG_Vector3::FastLength() const { return SqrtLookup(LengthSq()); }

void CBRG_Vector3::Normalize() { *this *= InvSqrt(LengthSq()); }

// Each line reads just its own component before writing it, so a or b may be this vector itself.
void CBRG_Vector3::Lerp(const CBRG_Vector3& a, const CBRG_Vector3& b, float t) {
  x = a.x + (b.x - a.x) * t;
  y = a.y + (b.y - a.y) * t;
  z = a.z + (b.z - a.z) * t;
}

void ExtendBounds(const CBRG_Vector3& p, CBRG_Vector3* min, CBRG_Vector3* max) {
  MergeBounds(p, p, min, max);
}

// min and max are read as well as written, so they must already hold a box: x 2..5 merged with
// 4..7 gives 2..7.
void MergeBounds(const CBRG_Vector3& minA, const CBRG_Vector3& maxA, CBRG_Vector3* min, CBRG_Vector3* max) {
  if (maxA.x > max->x) max->x = maxA.x;
  if (maxA.y > max->y) max->y = maxA.y;
  if (maxA.z > max->z) max->z = maxA.z;
  if (minA.x < min->x) min->x = minA.x;
  if (minA.y < min->y) min->y = minA.y;
  if (minA.z < min->z) min->z = minA.z;
}

// The weights sum to 1; t = 0.5 gives 0.125, 0.375, 0.375, 0.125.
void BezierPoint(CBRG_Vector3* out, const CBRG_Vector3 p[4], float t) {
  const float u = 1.0f - t;
  const float k0 = u * u * u;
  const float k1 = 3.0f * t * u * u;
  const float k2 = 3.0f * t * t * u;
  const float k3 = t * t * t;
  *out = p[0] * k0 + p[1] * k1 + p[2] * k2 + p[3] * k3;
}

void TriangleNormal(const CBRG_Vector3& p0, const CBRG_Vector3& p1, const CBRG_Vector3& p2, CBRG_Vector3* normal) {
  *normal = CBRG_Vector3::Cross(p0 - p1, p2 - p1);
  // Points on one line give a zero cross product, and so non-numbers here.
  normal->Normalize();
}
