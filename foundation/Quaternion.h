// Rotation quaternion (x, y, z, w) and its blends.
#pragma once

class CBRG_Quaternion {
 public:
  float x, y, z, w;

  // Leaves the components uninitialised, so arrays of quaternions cost nothing to create.
  CBRG_Quaternion() {}
  CBRG_Quaternion(float qx, float qy, float qz, float qw) : x(qx), y(qy), z(qz), w(qw) {}

  // this = q0 + (q1 - q0) * t per component; no normalisation, no sign correction.
  void Lerp(const CBRG_Quaternion& q0, const CBRG_Quaternion& q1, float t);
  // Spherical blend along the shorter arc (q1 negated when q0 . q1 < 0); a linear blend when
  // 1 - cos is at most 1e-6. Not renormalised.
  void Slerp(const CBRG_Quaternion& q0, const CBRG_Quaternion& q1, float t);
};
