// The view frustum rebuilt for every rendered view and its culling tests.
#pragma once

#include "foundation/Matrix.h"

// Plane a*x + b*y + c*z + d = 0.
struct CBRG_Plane {
  float a, b, c, d;
};

// out = p x M, the plane taken as the row vector (a, b, c, d).
void PlaneTimesMatrix(CBRG_Plane* out, const CBRG_Matrix& m, const CBRG_Plane& p);

// Plane order in both arrays: 0 left, 1 right, 2 top, 3 bottom, 4 near, 5 far.
// View-space planes face inwards (a point is inside when the plane value is >= 0); world
// planes face outwards (a point is outside when the plane value is > 0).
class CBRG_Frustum {
 public:
  enum { kLeft, kRight, kTop, kBottom, kNear, kFar, kPlaneCount };

  // fovDegrees is the full vertical angle; the planes are a first guess until Extract.
  CBRG_Frustum(float fovDegrees, float nearZ, float farZ);

  // Rebuilds both plane arrays from view x projection and the projection alone; every
  // plane is normalised.
  void Extract(const CBRG_Matrix& view, const CBRG_Matrix& projection);
  // World planes = the view-space planes carried through M (no renormalisation).
  void TransformPlanes(const CBRG_Matrix& m);

  // 1 unless the sphere lies wholly outside one plane (touching from inside is visible).
  int TestSphere(const CBRG_Vector3& centre, float radius) const;
  // The same for an axis-aligned box given by centre and half-extents.
  int TestBox(const CBRG_Vector3& centre, const CBRG_Vector3& halfExtents) const;
  // Portal quad against the four side planes; 0 only when each of its two triangles
  // (V0, V1, V2) and (V0, V2, V3) lies outside one side plane.
  int TestPortal(const CBRG_Vector3 quad[4]) const;

  float FieldOfView() const { return m_fov; }
  float Near() const { return m_near; }
  float Far() const { return m_far; }
  const CBRG_Plane& ViewPlane(int i) const { return m_viewPlanes[i]; }
  const CBRG_Plane& WorldPlane(int i) const { return m_worldPlanes[i]; }
  // Replaces one plane of a frustum narrowed through an opening.
  void SetViewPlane(int i, const CBRG_Plane& p) { m_viewPlanes[i] = p; }
  void SetWorldPlane(int i, const CBRG_Plane& p) { m_worldPlanes[i] = p; }

 private:
  float m_fov;
  float m_near;
  float m_far;
  CBRG_Plane m_viewPlanes[kPlaneCount];
  CBRG_Plane m_worldPlanes[kPlaneCount];
};
