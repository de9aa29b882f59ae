// The engine's three-float vector and the small vector functions built on it. Lengths go
// through g_pfnSqrt, so their precision follows the processor dispatch.
#pragma once

class CBRG_Vector3 {
 public:
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  float LengthSq() const { return x * x + y * y + z * z; }
  // g_pfnSqrt(LengthSq()).
  float Length() const;
  // Length through the square-root lookup table (about 1/512 relative error).
  float FastLength() const;
  // Scales by InvSqrt(LengthSq()); a zero vector yields non-numbers.
  void Normalize();
  // this = a + (b - a) * t, t not clamped.
  void Lerp(const CBRG_Vector3& a, const CBRG_Vector3& b, float t);

  CBRG_Vector3& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  CBRG_Vector3& operator+=(const CBRG_Vector3& v) {
    x += v.x;
    y += v.y;
    z += v.z;
    return *this;
  }
  CBRG_Vector3& operator-=(const CBRG_Vector3& v) {
    x -= v.x;
    y -= v.y;
    z -= v.z;
    return *this;
  }

  static float Dot(const CBRG_Vector3& a, const CBRG_Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // (a.y*b.z - a.z*b.y, a.z*b.x - a.x*b.z, a.x*b.y - a.y*b.x).
  static CBRG_Vector3 Cross(const CBRG_Vector3& a, const CBRG_Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
};

inline CBRG_Vector3 operator+(CBRG_Vector3 a, const CBRG_Vector3& b) { return a += b; }
inline CBRG_Vector3 operator-(CBRG_Vector3 a, const CBRG_Vector3& b) { return a -= b; }
inline CBRG_Vector3 operator*(CBRG_Vector3 a, float s) { return a *= s; }
inline CBRG_Vector3 operator-(const CBRG_Vector3& a) { return {-a.x, -a.y, -a.z}; }

// Per axis: max = p where p is greater, min = p where p is smaller.
void ExtendBounds(const CBRG_Vector3& p, CBRG_Vector3* min, CBRG_Vector3* max);
// Per axis: max = maxA where greater, min = minA where smaller.
void MergeBounds(const CBRG_Vector3& minA, const CBRG_Vector3& maxA, CBRG_Vector3* min, CBRG_Vector3* max);
// Cubic Bezier point of the four control points at t.
void BezierPoint(CBRG_Vector3* out, const CBRG_Vector3 p[4], float t);
// Unit normal of the triangle: normalised (p0 - p1) x (p2 - p1), through InvSqrt.
void TriangleNormal(const CBRG_Vector3& p0, const CBRG_Vector3& p1, const CBRG_Vector3& p2, CBRG_Vector3* normal);
