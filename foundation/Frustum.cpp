// Frustum plane extraction and culling tests.
#include "foundation/Frustum.h"

#include <cmath>

#include "foundation/MathLib.h"

namespace {

// Builds the six planes of a view frustum and tests spheres, boxes and portal quads against them.
// Extract derives a view-space and a world-space set from matrix columns, while TransformPlanes
// refreshes only the world set from the stored view planes. The tests read the world set alone, so
// it must be brought up to date for a view before culling starts.
CBRG_Plane Column(const CBRG_Matrix& m, int k) { return {m.m[0][k], m.m[1][k], m.m[2][k], m.m[3][k]}; }

CBRG_Plane Add(const CBRG_Plane& p, const CBRG_Plane& q) { return {p.a + q.a, p.b + q.b, p.c + q.c, p.d + q.d}; }
CBRG_Plane Sub(const CBRG_Plane& p, const CBRG_Plane& q) { return {p.a - q.a, p.b - q.b, p.c - q.c, p.d - q.d}; }
CBRG_Plane Neg(const CBRG_Plane& p) { return {-p.a, -p.b, -p.c, -p.d}; }

// Dividing d along with the normal keeps the plane in place and turns its value into a distance:
// {0, 0, 2, -10} becomes {0, 0, 1, -5}. The normal must not have zero length.
void NormalizePlane(CBRG_Plane* p) {
  const float len = g_pfnSqrt(p->a * p->a + p->b * p->b + p->c * p->c);
  p->a /= len;
  p->b /= len;
  p->c /= len;
  p->d /= len;
}

float PlaneValue(const CBRG_Plane& p, const CBRG_Vector3& v) { return p.a * v.x + p.b * v.y + p.c * v.z + p.d; }

// Inside a side plane for the portal test: strictly on the inner side.
bool InsideSide(const CBRG_Plane& p, const CBRG_Vector3& v) { return p.a * v.x + p.b * v.y + p.c * v.z < -p.d; }

// First side plane (0..3) with all three vertices outside it, or -1.
int SeparatingSidePlane(const CBRG_Plane planes[], const CBRG_Vector3& v0, const CBRG_Vector3& v1,
                        const CBRG_Vector3& v2) {
  for (int i = 0; i < 4; ++i) {
    if (!InsideSide(planes[i], v0) && !InsideSide(planes[i], v1) && !InsideSide(planes[i], v2)) return i;
  }
  return -1;
}

}  // namespace

void PlaneTimesMatrix(CBRG_Plane* out, const CBRG_Matrix& m, const CBRG_Plane& p) {
  const CBRG_Plane in = p;
  float r[4];
  for (int c = 0; c < 4; ++c) r[c] = in.a * m.m[0][c] + in.b * m.m[1][c] + in.c * m.m[2][c] + in.d * m.m[3][c];
  *out = {r[0], r[1], r[2], r[3]};
}

CBRG_Frustum::CBRG_Frustum(float fovDegrees, float nearZ, float farZ) : m_fov(fovDegrees), m_near(nearZ), m_far(farZ) {
  // The factor is pi / 360, which gives half the angle in radians; at 90 degrees c and s are both
  // about 0.7071.
  const float h = fovDegrees * 0.008726646f;
  const float c = FloatCos(h);
  const float s = FloatSin(h);
  m_viewPlanes[kLeft] = {c, 0.0f, s, 0.0f};
  m_viewPlanes[kRight] = {-c, 0.0f, s, 0.0f};
  m_viewPlanes[kTop] = {0.0f, -c, s, 0.0f};
  m_viewPlanes[kBottom] = {0.0f, c, s, 0.0f};
  m_viewPlanes[kNear] = {0.0f, 0.0f, -1.0f, nearZ};
  m_viewPlanes[kFar] = {0.0f, 0.0f, 1.0f, farZ};
  for (int i = 0; i < kPlaneCount; ++i) m_worldPlanes[i] = m_viewPlanes[i];
}

void CBRG_Frustum::Extract(const CBRG_Matrix& view, const CBRG_Matrix& projection) {
  const CBRG_Matrix vp = MatrixMultiply(view, projection);
  const CBRG_Plane c0 = Column(vp, 0), c1 = Column(vp, 1), c2 = Column(vp, 2), c3 = Column(vp, 3);
  // A row vector v times vp has clip x = v . c0 and w = v . c3, so the bound x + w >= 0 is the
  // plane c0 + c3, negated here to face outwards.
  m_worldPlanes[kLeft] = Neg(Add(c0, c3));
  m_worldPlanes[kRight] = Neg(Sub(c3, c0));
  m_worldPlanes[kTop] = Neg(Sub(c3, c1));
  m_worldPlanes[kBottom] = Neg(Add(c1, c3));
  m_worldPlanes[kNear] = Neg(Add(c2, c3));
  m_worldPlanes[kFar] = Neg(Sub(c3, c2));

  const CBRG_Plane p0 = Column(projection, 0), p1 = Column(projection, 1), p2 = Column(projection, 2),
                   p3 = Column(projection, 3);
  m_viewPlanes[kLeft] = Add(p0, p3);
  m_viewPlanes[kRight] = Sub(p3, p0);
  m_viewPlanes[kTop] = Sub(p3, p1);
  m_viewPlanes[kBottom] = Add(p1, p3);
  m_viewPlanes[kNear] = Add(p2, p3);
  m_viewPlanes[kFar] = Sub(p3, p2);
  // TransformPlanes negates the normal but passes d on, so d is stored flipped: a far plane at z =
  // 100 under an identity matrix becomes the world plane {0, 0, 1, -100}.
  m_viewPlanes[kFar].d = -m_viewPlanes[kFar].d;

  for (int i = 0; i < kPlaneCount; ++i) {
    NormalizePlane(&m_worldPlanes[i]);
    NormalizePlane(&m_viewPlanes[i]);
  }
}

void CBRG_Frustum::TransformPlanes(const CBRG_Matrix& m) {
  CBRG_Matrix t(0);
  // Multiplying a plane by the transpose dots its normal with the rows of m, which turns it from
  // view space back to world space when m is a rigid view matrix.
  m.Transpose(&t);
  t.m[0][3] = -t.m[0][3];
  t.m[1][3] = -t.m[1][3];
  t.m[2][3] = -t.m[2][3];
  for (int i = 0; i < kPlaneCount; ++i) {
    CBRG_Plane q;
    PlaneTimesMatrix(&q, t, m_viewPlanes[i]);
    m_worldPlanes[i] = {-q.a, -q.b, -q.c, q.d};
  }
}

int CBRG_Frustum::TestSphere(const CBRG_Vector3& centre, float radius) const {
  for (const CBRG_Plane& p : m_worldPlanes) {
    if (PlaneValue(p, centre) > radius) return 0;
  }
  return 1;
}

int CBRG_Frustum::TestBox(const CBRG_Vector3& centre, const CBRG_Vector3& e) const {
  for (const CBRG_Plane& p : m_worldPlanes) {
    // The box's half-size along the normal: extents (5, 10, 0) on the normal (0.6, 0.8, 0) reach 3
    // + 8 = 11.
    const float reach = std::fabs(p.a) * e.x + std::fabs(p.b) * e.y + std::fabs(p.c) * e.z;
    if (PlaneValue(p, centre) - reach > 0.0f) return 0;
  }
  return 1;
}

int CBRG_Frustum::TestPortal(const CBRG_Vector3 v[4]) const {
  if (SeparatingSidePlane(m_worldPlanes, v[0], v[1], v[2]) < 0) return 1;
  return SeparatingSidePlane(m_worldPlanes, v[0], v[2], v[3]) < 0 ? 1 : 0;
}
