// Quaternion blends.
#include "foundation/Quaternion.h"

#include <cmath>

void CBRG_Quaternion::Lerp(const CBRG_Quaternion& q0, const CBRG_Quaternion& q1, float t) {
  x = q0.x + (q1.x - q0.x) * t;
  y = q0.y + (q1.y - q0.y) * t;
  z = q0.z + (q1.z - q0.z) * t;
  w = q0.w + (q1.w - q0.w) * t;
}

void CBRG_Quaternion::Slerp(const CBRG_Quaternion& q0, const CBRG_Quaternion& q1, float t) {
  CBRG_Quaternion b = q1;
  float c = q0.x * q1.x + q0.y * q1.y + q0.z * q1.z + q0.w * q1.w;
  // q and -q are the same rotation, so negating q1 changes only the path taken. It also keeps
  // theta within pi/2.
  if (c < 0.0f) {
    c = -c;
    b = CBRG_Quaternion(-q1.x, -q1.y, -q1.z, -q1.w);
  }
  float k0;
  float k1;
  // Rounding that pushes c past 1 lands in the linear branch, so acos stays in its domain and s is
  // not 0. With theta 60 degrees and t = 0.5 both weights are 0.577.
  if (1.0f - c > 1e-6f) {
    const float theta = std::acos(c);
    const float s = std::sin(theta);
    k0 = std::sin((1.0f - t) * theta) / s;
    k1 = std::sin(t * theta) / s;
  } else {
    k0 = 1.0f - t;
    k1 = t;
  }
  x = k0 * q0.x + k1 * b.x;
  y = k0 * q0.y + k1 * b.y;
  z = k0 * q0.z + k1 * b.z;
  w = k0 * q0.w + k1 * b.w;
}
