// 4x4 float matrix in the Direct3D layout: row-major, points are row vectors multiplied on
// the left (p' = p x M), translation in row 3, left-handed (forward is +z). A x B applies A
// first. Products go through g_pfnMatrixMultiply, square roots through g_pfnSqrt.
#pragma once

#include "foundation/Quaternion.h"
#include "foundation/Vector3.h"
#include "platform/sys/Sys.h"

class CBRG_Matrix {
 public:
  float m[4][4];

  // Identity when flag is non-zero, else all zero.
  explicit CBRG_Matrix(int flag = 1);

  void SetIdentity();
  // Identity with row 3 = (x, y, z, 1).
  void SetTranslation(float x, float y, float z);
  void SetIdentityTranslation(const CBRG_Vector3& v);
  CBRG_Matrix& operator*=(float s);

  CBRG_Vector3 GetRow(int r) const { return {m[r][0], m[r][1], m[r][2]}; }
  void SetRow(int r, const CBRG_Vector3& v) {
    m[r][0] = v.x;
    m[r][1] = v.y;
    m[r][2] = v.z;
  }

  // out = transpose; out must be another matrix.
  void Transpose(CBRG_Matrix* out) const;
  // Cofactor expansion along column 0.
  float Determinant() const;
  // General 4x4 inverse by the adjugate; the identity for a singular matrix (see Matrix.cpp).
  // out may be this matrix.
  void Inverse(CBRG_Matrix* out) const;
  // Inverse of the upper-left 3x3 block with row and column 3 of the identity (translation
  // dropped); a singular block leaves out a plain copy of this matrix.
  void Inverse3x3(CBRG_Matrix* out) const;

  // diag(x, y, z, 1): any other content is replaced.
  void SetScale(float x, float y, float z);
  // diag(s) x M: rows 0, 1, 2 (all four elements) scaled.
  void PreScale(float sx, float sy, float sz);
  // M x diag(s): columns 0, 1, 2 of every row scaled, translation included.
  void PostScale(float sx, float sy, float sz);
  // Rows 0, 1, 2 (first three elements) scaled to unit length through InvSqrt.
  void NormalizeAxes();

  // Rotations; with row vectors SetRotationX turns +y towards -z for a positive angle.
  void SetRotationX(float a);
  void SetRotationY(float a);
  void SetRotationZ(float a);
  // RotationZ(c) x RotationY(b) x RotationX(a), no translation.
  void SetEulerRotation(float a, float b, float c);
  // Inverse of SetEulerRotation: (a, b, c) for |b| < pi/2; at b = +-pi/2 x is 0 and z carries
  // the remaining angle.
  void GetEulerAngles(CBRG_Vector3* out) const;
  // Rotation of the (not normalised) quaternion, no translation.
  void SetRotationQuaternion(float x, float y, float z, float w);
  void ToQuaternion(CBRG_Quaternion* out) const;
};

// a x b through g_pfnMatrixMultiply into a temporary.
CBRG_Matrix MatrixMultiply(const CBRG_Matrix& a, const CBRG_Matrix& b);
// out = (p, 1) x M, first three components; no division by w. Returns out.
CBRG_Vector3* TransformPoint(CBRG_Vector3* out, const CBRG_Matrix& m, const CBRG_Vector3& p);
// out = v x (upper-left 3x3 of M): rotation without translation.
void Vec3RotateByMatrix(CBRG_Vector3* out, const CBRG_Matrix& m, const CBRG_Vector3& v);

// Left-handed view matrix. E_INVALIDARG when eye and at are closer than 1e-6 or no up
// direction can be found; an up parallel to the view falls back to (0,1,0), then (0,0,1).
platform::HRESULT MatrixLookAt(CBRG_Matrix* out, const CBRG_Vector3& eye, const CBRG_Vector3& at,
                               const CBRG_Vector3& up);
// Left-handed perspective with depth 0..1; xScale is height / width. E_INVALIDARG, out
// untouched, when |zf - zn| < 0.01 or |sin(fov / 2)| < 0.01.
platform::HRESULT MatrixPerspectiveFov(CBRG_Matrix* out, float fov, float xScale, float zn, float zf);
void MatrixPerspectiveOffCenter(CBRG_Matrix* out, float l, float r, float t, float b, float zn, float zf);
// Tile (i, j) of an nx by ny split of a field-of-view frustum; out untouched on the same
// degenerate input as MatrixPerspectiveFov.
void MatrixPerspectiveSubRect(CBRG_Matrix* out, float fov, float aspect, float zn, float zf, float i, float j,
                              float nx, float ny);
// Mirror in plane (a, b, c, d) (normalised first): p' = p - 2 (n.p + d) n. A plane without a
// normal gives the identity.
void MatrixReflect(CBRG_Matrix* out, const float plane[4]);
// Projection onto plane (a, b, c, d) from light (x, y, z, w): w 1 for a point, 0 for a direction.
void MatrixShadow(CBRG_Matrix* out, const float plane[4], const float light[4]);
