// Matrix operations, inverses, rotations, Euler and quaternion conversions and the view,
// projection and shadow builders.
#include "foundation/Matrix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/MathLib.h"

namespace {

// A matrix counts as singular when |det| is at most this fraction of the product of its row
// lengths (the largest |det| those rows allow), so uniformly scaled matrices of any size
// invert while rank-deficient ones, whose computed determinant is rounding noise, do not.
constexpr double kSingularRatio = 1e-6;

// Both sides are squared, so no square root is needed, and double keeps the squares from leaving
// the float range. A zero row makes both sides 0, which <= counts as singular. Three rows of
// length 2 with det 8 compare 64 against 6.4e-11.
bool IsSingular(double det, const double rowLengthSq[], int rows) {
  double bound = 1.0;
  for (int i = 0; i < rows; ++i) bound *= rowLengthSq[i];
  return det * det <= kSingularRatio * kSingularRatio * bound;
}

float Det3(float a, float b, float c, float d, float e, float f, float g, float h, float i) {
  return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

// Cofactor of element (r, c) of a 4x4 matrix.
float Cofactor(const CBRG_Matrix& a, int r, int c) {
  // The nine elements outside row r and column c, gathered row by row in the order Det3 takes
  // them.
  float minor[9];
  int k = 0;
  for (int i = 0; i < 4; ++i) {
    if (i == r) continue;
    for (int j = 0; j < 4; ++j) {
      if (j != c) minor[k++] = a.m[i][j];
    }
  }
  const float det = Det3(minor[0], minor[1], minor[2], minor[3], minor[4], minor[5], minor[6], minor[7], minor[8]);
  // The sign alternates like a checkerboard: (0,1) has an odd index sum and is negated, (1,1) is
  // not.
  return ((r + c) & 1) ? -det : det;
}

}  // namespace

CBRG_Matrix::CBRG_Matrix(int flag) {
  if (flag) {
    SetIdentity();
  } else {
    std::memset(m, 0, sizeof m);
  }
}

void CBRG_Matrix::SetIdentity() {
  std::memset(m, 0, sizeof m);
  m[0][0] = m[1][1] = m[2][2] = m[3][3] = 1.0f;
}

void CBRG_Matrix::SetTranslation(float x, float y, float z) {
  SetIdentity();
  m[3][0] = x;
  m[3][1] = y;
  m[3][2] = z;
}

void CBRG_Matrix::SetIdentityTranslation(const CBRG_Vector3& v) { SetTranslation(v.x, v.y, v.z); }

CBRG_Matrix& CBRG_Matrix::operator*=(float s) {
  for (auto& row : m) {
    // m[3][3] is scaled too, because Inverse uses this operator to divide the whole adjugate by
    // the determinant.
    for (float& e : row) e *= s;
  }
  return *this;
}

void CBRG_Matrix::Transpose(CBRG_Matrix* out) const {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) out->m[c][r] = m[r][c];
  }
}

float CBRG_Matrix::Determinant() const {
  float det = 0.0f;
  for (int r = 0; r < 4; ++r) det += m[r][0] * Cofactor(*this, r, 0);
  return det;
}

void CBRG_Matrix::Inverse(CBRG_Matrix* out) const {
  CBRG_Matrix adj(0);
  for (int r = 0; r < 4; ++r) {
    // Storing cofactor (r, c) at [c][r] gives the transpose that the adjugate needs. Building it
    // in a local is what lets out be this matrix.
    for (int c = 0; c < 4; ++c) adj.m[c][r] = Cofactor(*this, r, c);
  }
  float det = 0.0f;
  // adj.m[0][r] is the cofactor of m[r][0], so the expansion along column 0 reuses values already
  // computed.
  for (int r = 0; r < 4; ++r) det += m[r][0] * adj.m[0][r];

  // An affine matrix's determinant is that of its 3x3 block, whatever its translation, so
  // only that block bounds it (a far placement must not make the matrix look singular).
  const bool affine = m[0][3] == 0.0f && m[1][3] == 0.0f && m[2][3] == 0.0f && m[3][3] == 1.0f;
  const int size = affine ? 3 : 4;
  double rowLengthSq[4];
  for (int r = 0; r < size; ++r) {
    rowLengthSq[r] = 0.0;
    for (int c = 0; c < size; ++c) rowLengthSq[r] += static_cast<double>(m[r][c]) * m[r][c];
  }
  if (IsSingular(det, rowLengthSq, size)) {
    out->SetIdentity();
    return;
  }
  adj *= 1.0f / det;
  *out = adj;
}

void CBRG_Matrix::Inverse3x3(CBRG_Matrix* out) const {
  // Cofactors of row 0, their signs folded into the order of the products. They serve both the
  // determinant and column 0 of the inverse.
  const float c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  const float c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
  const float c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  const float det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;

  double rowLengthSq[3];
  for (int r = 0; r < 3; ++r) {
    rowLengthSq[r] = 0.0;
    for (int c = 0; c < 3; ++c) rowLengthSq[r] += static_cast<double>(m[r][c]) * m[r][c];
  }
  if (IsSingular(det, rowLengthSq, 3)) {
    *out = *this;
    return;
  }
  const float k = 1.0f / det;
  CBRG_Matrix inv;  // identity: row and column 3 already in place
  inv.m[0][0] = c00 * k;
  inv.m[1][0] = c01 * k;
  inv.m[2][0] = c02 * k;
  inv.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * k;
  inv.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * k;
  inv.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * k;
  inv.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * k;
  inv.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * k;
  inv.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * k;
  *out = inv;
}

void CBRG_Matrix::SetScale(float x, float y, float z) {
  SetIdentity();
  m[0][0] = x;
  m[1][1] = y;
  m[2][2] = z;
}

void CBRG_Matrix::PreScale(float sx, float sy, float sz) {
  const float s[3] = {sx, sy, sz};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) m[r][c] *= s[r];
  }
}

void CBRG_Matrix::PostScale(float sx, float sy, float sz) {
  for (auto& row : m) {
    row[0] *= sx;
    row[1] *= sy;
    row[2] *= sz;
  }
}

void CBRG_Matrix::NormalizeAxes() {
  for (int r = 0; r < 3; ++r) {
    // Each axis is scaled on its own, so axes that are not perpendicular stay that way.
    const float k = InvSqrt(m[r][0] * m[r][0] + m[r][1] * m[r][1] + m[r][2] * m[r][2]);
    m[r][0] *= k;
    m[r][1] *= k;
    m[r][2] *= k;
  }
}

void CBRG_Matrix::SetRotationX(float a) {
  const float c = FloatCos(a);
  const float s = FloatSin(a);
  SetIdentity();
  m[1][1] = c;
  m[1][2] = -s;
  m[2][1] = s;
  m[2][2] = c;
}

// Row 0 is the image of +x, so a quarter turn sends +x to +z and +z to -x.
void CBRG_Matrix::SetRotationY(float a) {
  const float c = FloatCos(a);
  const float s = FloatSin(a);
  SetIdentity();
  m[0][0] = c;
  m[0][2] = s;
  m[2][0] = -s;
  m[2][2] = c;
}

void CBRG_Matrix::SetRotationZ(float a) {
  const float c = FloatCos(a);
  const float s = FloatSin(a);
  SetIdentity();
  m[0][0] = c;
  m[0][1] = -s;
  m[1][0] = s;
  m[1][1] = c;
}

// The product is written out in closed form: a row vector turns about z by c first, then about y
// by b, then about x by a. GetEulerAngles depends on where these terms land, so the two must
// change together.
void CBRG_Matrix::SetEulerRotation(float a, float b, float c) {
  const float sa = FloatSin(a), ca = FloatCos(a);
  const float sb = FloatSin(b), cb = FloatCos(b);
  const float sc = FloatSin(c), cc = FloatCos(c);
  SetIdentity();
  m[0][0] = cb * cc;
  m[0][1] = sa * sb * cc - ca * sc;
  m[0][2] = ca * sb * cc + sa * sc;
  m[1][0] = cb * sc;
  m[1][1] = ca * cc + sa * sb * sc;
  m[1][2] = ca * sb * sc - sa * cc;
  m[2][0] = -sb;
  m[2][1] = cb * sa;
  m[2][2] = ca * cb;
}

void CBRG_Matrix::GetEulerAngles(CBRG_Vector3* out) const {
  // Rounding can push |m20| of a rotation just past 1, where asin gives NaN.
  out->y = std::asin(std::clamp(-m[2][0], -1.0f, 1.0f));
  // Here m21 / m22 is (cb sa) / (cb ca) and m10 / m00 is (cb sc) / (cb cc). asin keeps b within
  // +-pi/2, so cb is positive and atan2 picks the right quadrant.
  if (std::fabs(FloatCos(out->y)) > 0.00001f) {
    out->x = std::atan2(m[2][1], m[2][2]);
    out->z = std::atan2(m[1][0], m[0][0]);
  } else {
    // Gimbal lock: only one of x and z is determined. With x = 0, m01 = -sin z and m11 = cos z
    // for either sign of b (m12 flips with b, so it cannot give z).
    out->x = 0.0f;
    // When a was not 0, z takes up both angles: at b = +pi/2 it is c - a, so a = 0.2 and c = 0.5
    // come back as x = 0 and z = 0.3. At b = -pi/2 it is c + a.
    out->z = std::atan2(-m[0][1], m[1][1]);
  }
}

// The formula expects unit length: (0, 0, 1, 0) gives m00 = -1, a half turn about z, while (0, 0,
// 2, 0) gives -7.
void CBRG_Matrix::SetRotationQuaternion(float x, float y, float z, float w) {
  SetIdentity();
  m[0][0] = 1.0f - 2.0f * (y * y + z * z);
  m[0][1] = 2.0f * (x * y - z * w);
  m[0][2] = 2.0f * (x * z + y * w);
  m[1][0] = 2.0f * (x * y + z * w);
  m[1][1] = 1.0f - 2.0f * (x * x + z * z);
  m[1][2] = 2.0f * (y * z - x * w);
  m[2][0] = 2.0f * (x * z - y * w);
  m[2][1] = 2.0f * (y * z + x * w);
  m[2][2] = 1.0f - 2.0f * (x * x + y * y);
}

void CBRG_Matrix::ToQuaternion(CBRG_Quaternion* out) const {
  // For a rotation t is 4w squared, so r is 1 / (4w) and a difference such as m21 - m12 = 4xw
  // yields x. The identity gives t = 4, r = 0.25 and w = 1.
  const float t = m[0][0] + m[1][1] + m[2][2] + 1.0f;
  if (t > 0.0f) {
    const float r = 0.5f * InvSqrt(t);
    out->w = 0.25f / r;
    out->x = (m[2][1] - m[1][2]) * r;
    out->y = (m[0][2] - m[2][0]) * r;
    out->z = (m[1][0] - m[0][1]) * r;
  } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
    // With w near 0 it cannot serve as the divisor, so x, the largest component here, takes its
    // place through s = 4x. A half turn about x has the diagonal (1, -1, -1), which gives s = 4
    // and x = 1.
    const float s = 2.0f * g_pfnSqrt(1.0f + m[0][0] - m[1][1] - m[2][2]);
    out->x = 0.25f * s;
    out->y = (m[0][1] + m[1][0]) / s;
    out->z = (m[0][2] + m[2][0]) / s;
    out->w = (m[2][1] - m[1][2]) / s;
  } else if (m[1][1] > m[0][0] && m[1][1] > m[2][2]) {
    const float s = 2.0f * g_pfnSqrt(1.0f + m[1][1] - m[0][0] - m[2][2]);
    out->y = 0.25f * s;
    out->x = (m[0][1] + m[1][0]) / s;
    out->z = (m[1][2] + m[2][1]) / s;
    out->w = (m[0][2] - m[2][0]) / s;
  } else {
    const float s = 2.0f * g_pfnSqrt(1.0f + m[2][2] - m[0][0] - m[1][1]);
    out->z = 0.25f * s;
    out->x = (m[0][2] + m[2][0]) / s;
    out->y = (m[1][2] + m[2][1]) / s;
    out->w = (m[1][0] - m[0][1]) / s;
  }
}

CBRG_Matrix MatrixMultiply(const CBRG_Matrix& a, const CBRG_Matrix& b) {
  CBRG_Matrix out(0);
  g_pfnMatrixMultiply(&out, &a, &b);
  return out;
}

CBRG_Vector3* TransformPoint(CBRG_Vector3* out, const CBRG_Matrix& m, const CBRG_Vector3& p) {
  // Copied first so that out may be p itself; otherwise writing out->x would spoil the sums for y
  // and z.
  const CBRG_Vector3 in = p;
  out->x = in.x * m.m[0][0] + in.y * m.m[1][0] + in.z * m.m[2][0] + m.m[3][0];
  out->y = in.x * m.m[0][1] + in.y * m.m[1][1] + in.z * m.m[2][1] + m.m[3][1];
  out->z = in.x * m.m[0][2] + in.y * m.m[1][2] + in.z * m.m[2][2] + m.m[3][2];
  return out;
}

void Vec3RotateByMatrix(CBRG_Vector3* out, const CBRG_Matrix& m, const CBRG_Vector3& v) {
  const CBRG_Vector3 in = v;
  out->x = in.x * m.m[0][0] + in.y * m.m[1][0] + in.z * m.m[2][0];
  out->y = in.x * m.m[0][1] + in.y * m.m[1][1] + in.z * m.m[2][1];
  out->z = in.x * m.m[0][2] + in.y * m.m[1][2] + in.z * m.m[2][2];
}

platform::HRESULT MatrixLookAt(CBRG_Matrix* out, const CBRG_Vector3& eye, const CBRG_Vector3& at,
                               const CBRG_Vector3& up) {
  CBRG_Vector3 z = at - eye;
  // out is first written after the last check, so a failure leaves it unchanged.
  if (z.Length() < 1e-6f) return platform::E_INVALIDARG;
  z.Normalize();

  // Removes the part of up that lies along z: up (0,1,1) with z (0,0,1) leaves (0,1,0). An up
  // parallel to z leaves nothing to normalise.
  CBRG_Vector3 y = up - z * CBRG_Vector3::Dot(up, z);
  if (y.Length() < 1e-6f) {
    // The dot product of (0,1,0) with z is simply z.y. A view straight up or down makes this
    // vanish as well, hence the second fallback.
    y = CBRG_Vector3{0.0f, 1.0f, 0.0f} - z * z.y;
    if (y.Length() < 1e-6f) {
      y = CBRG_Vector3{0.0f, 0.0f, 1.0f} - z * z.z;
      if (y.Length() < 1e-6f) return platform::E_INVALIDARG;
    }
  }
  y.Normalize();
  // y and z are perpendicular unit vectors, so x needs no normalising. Swapping the operands would
  // flip x and mirror the view.
  const CBRG_Vector3 x = CBRG_Vector3::Cross(y, z);

  const CBRG_Vector3 axes[3] = {x, y, z};
  out->SetIdentity();
  for (int c = 0; c < 3; ++c) {
    // The axes fill columns because each output coordinate is the dot product of a row vector with
    // one axis. Row 3 brings the eye to the origin: eye (0,0,-5) looking along +z gets m32 = 5, so
    // the world origin lies at depth 5.
    out->m[0][c] = axes[c].x;
    out->m[1][c] = axes[c].y;
    out->m[2][c] = axes[c].z;
    out->m[3][c] = -CBRG_Vector3::Dot(axes[c], eye);
  }
  return platform::S_OK;
}

platform::HRESULT MatrixPerspectiveFov(CBRG_Matrix* out, float fov, float xScale, float zn, float zf) {
  const float s = FloatSin(fov * 0.5f);
  if (std::fabs(zf - zn) < 0.01f || std::fabs(s) < 0.01f) return platform::E_INVALIDARG;
  const float cot = FloatCos(fov * 0.5f) / s;
  *out = CBRG_Matrix(0);
  out->m[0][0] = cot * xScale;
  out->m[1][1] = cot;
  // With zn = 1 and zf = 101 the scale is 1.01 and the offset -1.01: z = 1 gives 0, and z = 101
  // gives 101, which division by w = z turns into 1.
  out->m[2][2] = zf / (zf - zn);
  out->m[2][3] = 1.0f;
  out->m[3][2] = -zn * out->m[2][2];
  return platform::S_OK;
}

// r - l, t - b and zf - zn must be non-zero, as each is a divisor. A window centred on the view
// axis leaves m20 and m21 at 0.
void MatrixPerspectiveOffCenter(CBRG_Matrix* out, float l, float r, float t, float b, float zn, float zf) {
  *out = CBRG_Matrix(0);
  out->m[0][0] = 2.0f * zn / (r - l);
  out->m[1][1] = 2.0f * zn / (t - b);
  out->m[2][0] = (r + l) / (r - l);
  out->m[2][1] = (t + b) / (t - b);
  out->m[2][2] = zf / (zf - zn);
  out->m[2][3] = 1.0f;
  out->m[3][2] = -zn * out->m[2][2];
}

void MatrixPerspectiveSubRect(CBRG_Matrix* out, float fov, float aspect, float zn, float zf, float i, float j,
                              float nx, float ny) {
  if (std::fabs(zf - zn) < 0.01f || std::fabs(FloatSin(fov * 0.5f)) < 0.01f) return;
  const float h = zn * std::tan(fov * 0.5f);
  const float w = h * aspect;
  // w and h are half sizes, so the window keeps its full extent and only shifts. m20 becomes dx /
  // w = -2i / nx: nx = 4 and i = 1 give -0.5, one tile of the clip width 2.
  const float dx = -(2.0f * w / nx) * i;
  const float dy = -(2.0f * h / ny) * j;
  MatrixPerspectiveOffCenter(out, -w + dx, w + dx, h + dy, -h + dy, zn, zf);
}

void MatrixReflect(CBRG_Matrix* out, const float plane[4]) {
  const float length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
  out->SetIdentity();
  // The negated comparison also catches a NaN length; out already holds the identity by then.
  if (!(length > 0.0f) || !std::isfinite(length)) return;
  const float n[4] = {plane[0] / length, plane[1] / length, plane[2] / length, plane[3] / length};
  // Row 3 picks up the plane offset through n[3], and column 3 stays that of the identity. Plane
  // (0,2,0,-4) normalises to (0,1,0,-2), so m11 = -1, m31 = 4 and y = 3 maps to 1.
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 3; ++c) out->m[r][c] -= 2.0f * n[r] * n[c];
  }
}

void MatrixShadow(CBRG_Matrix* out, const float plane[4], const float light[4]) {
  // The matrix computes p' = k p - (p . plane) light, so a point on the plane is only scaled by k.
  // Plane (0,1,0,0) and light (0,10,0,1) give k = 10; point (1,5,0) becomes (10,0,0,5), which is
  // (2,0,0) after division by w.
  const float k = plane[0] * light[0] + plane[1] * light[1] + plane[2] * light[2] + plane[3] * light[3];
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) out->m[r][c] = (r == c ? k : 0.0f) - plane[r] * light[c];
  }
}
