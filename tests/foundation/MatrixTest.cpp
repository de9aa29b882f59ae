// Vectors, matrices, quaternions and the view and projection builders.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

#include "foundation/MathLib.h"
#include "foundation/Matrix.h"
#include "foundation/SmoothValue.h"

namespace {

// Checks vectors, matrices, quaternions, the view and projection builders and the smoothed value
// against hand-worked results, or by converting there and back. Points are row vectors throughout:
// translation sits in row 3 and the left factor of a product acts first. The MatrixTest fixture
// and those derived from it initialise the math library, whose tables and routine pointers are
// global. Tolerances near 1e-3 leave room for the approximate square root; much tighter ones apply
// where the result should not depend on it.
constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = 1.57079633f;

// Base for the parameterised inverse, Euler and quaternion fixtures too, so that they run with an
// initialised library.
class MatrixTest : public ::testing::Test {
 protected:
  void SetUp() override { InitMathLibrary(); }
};

// Uses EXPECT, so one run lists all differing elements; "element 31" means row 3, column 1. A
// tolerance of 0 demands equality.
void ExpectMatrixNear(const CBRG_Matrix& a, const CBRG_Matrix& b, float tolerance) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << "element " << r << c;
  }
}

void ExpectVectorNear(const CBRG_Vector3& v, float x, float y, float z, float tolerance) {
  EXPECT_NEAR(v.x, x, tolerance);
  EXPECT_NEAR(v.y, y, tolerance);
  EXPECT_NEAR(v.z, z, tolerance);
}

// Builds a rotation with uniform scale s and a translation. Its determinant is s cubed whatever
// the translation, and the three arbitrary angles leave no axis aligned, so swapped rows or signs
// show up.
CBRG_Matrix Scaled(float s, float tx, float ty, float tz) {
  CBRG_Matrix m;
  m.SetEulerRotation(0.3f, -0.4f, 1.1f);
  m.PreScale(s, s, s);
  m.m[3][0] = tx;
  m.m[3][1] = ty;
  m.m[3][2] = tz;
  return m;
}

// ---- Vectors ------------------------------------------------------------------------------

struct CrossCase {
  CBRG_Vector3 a, b, expected;
};
void PrintTo(const CrossCase& c, std::ostream* os) {
  *os << "(" << c.a.x << "," << c.a.y << "," << c.a.z << ") x (" << c.b.x << "," << c.b.y << "," << c.b.z << ")";
}
// The fourth case in full: 3*7 - 4*6 = -3, 4*5 - 2*7 = 6, 2*6 - 3*5 = -3. The second is the first
// with its operands swapped, which flips the sign, and parallel vectors give zero. Small integers
// are exact in float, so the test compares without tolerance.
const CrossCase kCrossCases[] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
    {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
    {{2, 3, 4}, {5, 6, 7}, {-3, 6, -3}},
    {{1, 2, 3}, {2, 4, 6}, {0, 0, 0}},
};
class CrossTest : public ::testing::TestWithParam<CrossCase> {};
TEST_P(CrossTest, ComponentsFollowTheRightHandFormula) {
  const CBRG_Vector3 r = CBRG_Vector3::Cross(GetParam().a, GetParam().b);
  EXPECT_EQ(r.x, GetParam().expected.x);
  EXPECT_EQ(r.y, GetParam().expected.y);
  EXPECT_EQ(r.z, GetParam().expected.z);
}
INSTANTIATE_TEST_SUITE_P(Vectors, CrossTest, ::testing::ValuesIn(kCrossCases));

TEST_F(MatrixTest, VectorLengthNormaliseAndLerp) {
  CBRG_Vector3 v{3.0f, 0.0f, 4.0f};
  EXPECT_NEAR(v.Length(), 5.0f, 5.0f * 0.00074f);
  v.Normalize();
  // Twice the root's error bound, since the approximate root enters once in Normalize and again in
  // Length.
  EXPECT_NEAR(v.Length(), 1.0f, 0.0015f);
  CBRG_Vector3 l;
  l.Lerp({0, 0, 0}, {10, -10, 2}, 1.5f);  // t is not clamped
  ExpectVectorNear(l, 15.0f, -15.0f, 3.0f, 0.0f);
}

TEST_F(MatrixTest, TriangleNormalOfCounterClockwiseXzTriangle) {
  CBRG_Vector3 n;
  TriangleNormal({0, 0, 1}, {0, 0, 0}, {1, 0, 0}, &n);  // (p0 - p1) x (p2 - p1) = z x x = +y
  ExpectVectorNear(n, 0.0f, 1.0f, 0.0f, 0.002f);
  // The edges are ten times longer and their cross product a hundred times, yet the normal must
  // still have unit length.
  TriangleNormal({0, 0, 10}, {0, 0, 0}, {10, 0, 0}, &n);
  ExpectVectorNear(n, 0.0f, 1.0f, 0.0f, 0.002f);
}

TEST_F(MatrixTest, BoundsGrowOnlyOutwards) {
  CBRG_Vector3 min{0, 0, 0}, max{1, 1, 1};
  // A point can move one side of the box, as x and z do here, or neither: y = 0.5 lies inside and
  // changes nothing.
  ExtendBounds({-1, 0.5f, 2}, &min, &max);
  ExpectVectorNear(min, -1, 0, 0, 0);
  ExpectVectorNear(max, 1, 1, 2, 0);
  // Takes the other box as its minimum and maximum corner. Its minimum x of -0.5 lies inside the
  // current -1, so that side stays.
  MergeBounds({-0.5f, -3, 0}, {0, 4, 1}, &min, &max);
  ExpectVectorNear(min, -1, -3, 0, 0);
  ExpectVectorNear(max, 1, 4, 2, 0);
}

TEST_F(MatrixTest, BezierPassesThroughEndPoints) {
  const CBRG_Vector3 p[4] = {{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}};
  CBRG_Vector3 out;
  BezierPoint(&out, p, 0.0f);
  ExpectVectorNear(out, 0, 0, 0, 1e-6f);
  BezierPoint(&out, p, 1.0f);
  ExpectVectorNear(out, 4, 0, 0, 1e-6f);
  // At the middle the weights are 1/8, 3/8, 3/8, 1/8: x = (3*1 + 3*3 + 4) / 8 = 2 and y = (3*2 +
  // 3*2) / 8 = 1.5.
  BezierPoint(&out, p, 0.5f);
  ExpectVectorNear(out, 2.0f, 1.5f, 0.0f, 1e-6f);
}

// ---- Matrix basics ------------------------------------------------------------------------

TEST_F(MatrixTest, ConstructionAndScaling) {
  const CBRG_Matrix zero(0);
  for (const auto& row : zero.m) {
    for (float e : row) EXPECT_EQ(e, 0.0f);
  }
  CBRG_Matrix m;
  m.SetTranslation(1, 2, 3);
  // The pre-scale multiplies the rows of the three axes; the post-scale multiplies columns, which
  // run through the translation row as well.
  CBRG_Matrix pre = m, post = m;
  pre.PreScale(2, 3, 4);
  post.PostScale(2, 3, 4);
  EXPECT_EQ(pre.m[1][1], 3.0f);
  EXPECT_EQ(pre.m[3][0], 1.0f);  // translation untouched by the pre-scale
  EXPECT_EQ(post.m[3][0], 2.0f);
  EXPECT_EQ(post.m[3][2], 12.0f);  // the post-scale scales the translation too
  post.NormalizeAxes();
  EXPECT_NEAR(post.m[2][2], 1.0f, 0.0015f);
}

TEST_F(MatrixTest, RotationXTurnsUpTowardsMinusZ) {
  CBRG_Matrix r;
  // The quarter turn makes row 1 (0, 0, -1), and a row vector along +y picks out exactly that row.
  r.SetRotationX(kHalfPi);
  CBRG_Vector3 v;
  TransformPoint(&v, r, {0, 1, 0});
  ExpectVectorNear(v, 0.0f, 0.0f, -1.0f, 1e-6f);
}

TEST_F(MatrixTest, TransformPointDoesNotDivideByW) {
  CBRG_Matrix proj;
  // A 90 degree field of view with aspect 1 has a scale of 1 / tan(45 degrees) = 1, so x and y
  // come through unchanged. Here w would be 10, and a divide would turn 2 and 4 into 0.2 and 0.4.
  ASSERT_EQ(MatrixPerspectiveFov(&proj, kHalfPi, 1.0f, 1.0f, 101.0f), platform::S_OK);
  CBRG_Vector3 v;
  EXPECT_EQ(TransformPoint(&v, proj, {2.0f, 4.0f, 10.0f}), &v);
  ExpectVectorNear(v, 2.0f, 4.0f, (10.0f - 1.0f) * 101.0f / 100.0f, 1e-4f);
}

TEST_F(MatrixTest, RotateByMatrixIgnoresTranslation) {
  CBRG_Matrix m;
  m.SetRotationZ(kHalfPi);
  // Large enough to show at once if row 3 entered the result.
  m.m[3][0] = 100.0f;
  CBRG_Vector3 v;
  Vec3RotateByMatrix(&v, m, {1, 0, 0});
  ExpectVectorNear(v, 0.0f, -1.0f, 0.0f, 1e-6f);
}

TEST_F(MatrixTest, DeterminantOfScaledRotation) {
  // 2 cubed is 8; the translation must not contribute.
  EXPECT_NEAR(Scaled(2.0f, 5, 6, 7).Determinant(), 8.0f, 1e-4f);
  EXPECT_EQ(CBRG_Matrix(0).Determinant(), 0.0f);
}

// ---- Inverses -----------------------------------------------------------------------------

struct InverseCase {
  const char* name;
  float scale;
  float translation;
};
void PrintTo(const InverseCase& c, std::ostream* os) { *os << c.name; }
// The scales reach down to 0.001, whose determinant is 1e-9. Such a matrix is still invertible, so
// a small determinant alone must not be taken as a sign of a singular one.
const InverseCase kInverseCases[] = {
    {"Unit", 1.0f, 10.0f},      {"Large", 100.0f, 500.0f},       {"SmallOldThreshold", 0.021f, 3.0f},
    {"Tiny", 0.001f, 40.0f},    {"TinyFarAway", 0.01f, 20000.0f}, {"Huge", 5000.0f, -1.0f},
};
class InverseTest : public MatrixTest, public ::testing::WithParamInterface<InverseCase> {};

TEST_P(InverseTest, ScaledMatrixTimesItsInverseIsIdentity) {
  const CBRG_Matrix m = Scaled(GetParam().scale, GetParam().translation, -2.0f, GetParam().translation);
  CBRG_Matrix inv;
  m.Inverse(&inv);
  // Rows of the inverse scale by 1/s: compare M x inv, which is the identity at any scale.
  ExpectMatrixNear(MatrixMultiply(m, inv), CBRG_Matrix(), 2e-3f);
  // Starts as all zeros, so the comparison also proves that Inverse3x3 fills the fourth row and
  // column.
  CBRG_Matrix inv3(0);
  m.Inverse3x3(&inv3);
  CBRG_Matrix linear = m;
  // Inverse3x3 leaves the translation out, so its result is the inverse of the matrix without one.
  linear.SetRow(3, {0.0f, 0.0f, 0.0f});
  ExpectMatrixNear(MatrixMultiply(linear, inv3), CBRG_Matrix(), 2e-3f);
}
INSTANTIATE_TEST_SUITE_P(Scales, InverseTest, ::testing::ValuesIn(kInverseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MatrixTest, InverseOfUniformScaleBy100IsScaleBy001) {
  CBRG_Matrix m;
  m.PreScale(100, 100, 100);
  CBRG_Matrix inv;
  m.Inverse(&inv);
  CBRG_Matrix expected;
  expected.PreScale(0.01f, 0.01f, 0.01f);
  ExpectMatrixNear(inv, expected, 1e-7f);
}

TEST_F(MatrixTest, InverseOfSmallScaleIsNotIdentity) {
  CBRG_Matrix m;
  m.PreScale(0.021f, 0.021f, 0.021f);
  CBRG_Matrix inv;
  m.Inverse(&inv);
  // Identity is what Inverse writes for a singular matrix, so a wrong verdict would show here as 1
  // instead of 47.6.
  EXPECT_NEAR(inv.m[0][0], 1.0f / 0.021f, 1e-3f);
  EXPECT_NEAR(inv.m[2][2], 1.0f / 0.021f, 1e-3f);
}

TEST_F(MatrixTest, InverseOfAFarPlacedObjectDoesNotDependOnItsDistance) {
  const float kScales[] = {1.0f, 0.5f, 0.021f};
  for (float s : kScales) {
    CBRG_Matrix m;
    m.PreScale(s, s, s);
    // Translations in the millions dwarf the axis rows. They must influence neither the
    // singularity decision nor the inverted axes.
    m.SetRow(3, {2.0e6f, -3.0e6f, 5.0e5f});
    CBRG_Matrix inv(0);
    m.Inverse(&inv);
    EXPECT_NEAR(inv.m[0][0], 1.0f / s, 1e-3f / s) << s;
    // The inverse moves by -t / s: with s = 0.5, 2.0e6 becomes -4.0e6. The tolerance grows with
    // 1/s because the value does.
    EXPECT_NEAR(inv.m[3][0], -2.0e6f / s, 1.0f / s) << s;
    EXPECT_NEAR(inv.m[3][1], 3.0e6f / s, 1.0f / s) << s;
    EXPECT_NEAR(inv.m[3][2], -5.0e5f / s, 1.0f / s) << s;
    EXPECT_EQ(inv.m[3][3], 1.0f) << s;
  }
}

TEST_F(MatrixTest, SingularMatricesInvertToIdentity) {
  // Starts as zeros, so the identity found afterwards must have been written by Inverse.
  CBRG_Matrix inv(0);
  CBRG_Matrix(0).Inverse(&inv);
  ExpectMatrixNear(inv, CBRG_Matrix(), 0.0f);

  CBRG_Matrix rankThree;  // row 2 = row 0 + row 1
  rankThree.m[0][0] = 1.0f;
  rankThree.m[0][1] = 2.0f;
  rankThree.m[1][0] = 3.0f;
  rankThree.m[1][1] = -1.0f;
  rankThree.m[1][2] = 0.5f;
  // Gives the rows (1, 2, 0), (3, -1, 0.5) and (4, 1, 0.5). No element pattern betrays the
  // dependency, and row 3 stays independent of them.
  for (int c = 0; c < 4; ++c) rankThree.m[2][c] = rankThree.m[0][c] + rankThree.m[1][c];
  rankThree.Inverse(&inv);
  ExpectMatrixNear(inv, CBRG_Matrix(), 0.0f);

  CBRG_Matrix flat;
  flat.PreScale(0.5f, 0.0f, 2.0f);  // scaled to nothing along y
  flat.Inverse(&inv);
  ExpectMatrixNear(inv, CBRG_Matrix(), 0.0f);
}

TEST_F(MatrixTest, InverseOfProjectionAndInPlace) {
  CBRG_Matrix proj;
  ASSERT_EQ(MatrixPerspectiveFov(&proj, 1.2f, 0.75f, 1.0f, 1000.0f), platform::S_OK);
  CBRG_Matrix inv = proj;
  // Source and destination are the same object, so Inverse must not overwrite elements it still
  // has to read. A projection also has a fourth column other than (0, 0, 0, 1), which calls for
  // the full 4x4 inverse.
  inv.Inverse(&inv);
  ExpectMatrixNear(MatrixMultiply(proj, inv), CBRG_Matrix(), 1e-4f);
}

TEST_F(MatrixTest, Inverse3x3DropsTranslationAndCopiesSingularInput) {
  CBRG_Matrix m;
  m.SetRotationY(0.7f);
  m.m[3][0] = 50.0f;
  CBRG_Matrix inv(0);
  m.Inverse3x3(&inv);
  EXPECT_EQ(inv.m[3][0], 0.0f);
  EXPECT_EQ(inv.m[3][3], 1.0f);
  EXPECT_NEAR(inv.m[0][2], m.m[2][0], 1e-6f);  // a rotation's inverse is its transpose

  CBRG_Matrix singular;
  singular.PreScale(1.0f, 0.0f, 1.0f);
  singular.m[3][1] = 9.0f;
  // Unlike Inverse, which falls back to identity, this one hands a singular matrix back as it is,
  // including the translation of 9.
  singular.Inverse3x3(&inv);
  ExpectMatrixNear(inv, singular, 0.0f);
}

// ---- Euler angles -------------------------------------------------------------------------

struct EulerCase {
  const char* name;
  float a, b, c;
  float ea, eb, ec;  // angles GetEulerAngles must return
};
void PrintTo(const EulerCase& c, std::ostream* os) { *os << c.name; }
const EulerCase kEulerCases[] = {
    {"Zero", 0, 0, 0, 0, 0, 0},
    {"General", 0.3f, -0.4f, 1.1f, 0.3f, -0.4f, 1.1f},
    {"NegativeAll", -2.5f, 1.2f, -3.0f, -2.5f, 1.2f, -3.0f},
    {"NearLock", 1.0f, 1.5f, -1.0f, 1.0f, 1.5f, -1.0f},
    {"LargeRoll", 3.0f, 0.2f, 0.1f, 3.0f, 0.2f, 0.1f},
    // At the lock x is reported as 0 and z takes the rest: c - a at +pi/2, c + a at -pi/2.
    {"LockUp", 0.0f, kHalfPi, 0.7f, 0.0f, kHalfPi, 0.7f},
    {"LockDown", 0.0f, -kHalfPi, 0.7f, 0.0f, -kHalfPi, 0.7f},
    {"LockDownNegative", 0.0f, -kHalfPi, -2.0f, 0.0f, -kHalfPi, -2.0f},
    {"LockUpWithRoll", 0.5f, kHalfPi, 0.2f, 0.0f, kHalfPi, -0.3f},
    {"LockDownWithRoll", 0.5f, -kHalfPi, 0.2f, 0.0f, -kHalfPi, 0.7f},
};
class EulerTest : public MatrixTest, public ::testing::WithParamInterface<EulerCase> {};

TEST_P(EulerTest, AnglesRoundTrip) {
  const EulerCase& e = GetParam();
  CBRG_Matrix m;
  m.SetEulerRotation(e.a, e.b, e.c);
  CBRG_Vector3 angles;
  m.GetEulerAngles(&angles);
  EXPECT_NEAR(angles.x, e.ea, 2e-3f);
  EXPECT_NEAR(angles.y, e.eb, 2e-3f);
  EXPECT_NEAR(angles.z, e.ec, 2e-3f);
  // Rebuilding the matrix shows that the angles reported at the lock, though different from the
  // input, describe the same rotation.
  CBRG_Matrix again;
  again.SetEulerRotation(angles.x, angles.y, angles.z);
  ExpectMatrixNear(again, m, 2e-3f);
}
INSTANTIATE_TEST_SUITE_P(Angles, EulerTest, ::testing::ValuesIn(kEulerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MatrixTest, EulerAnglesStayFiniteWhenRoundingPushesTheSinePastOne) {
  CBRG_Matrix m;
  m.SetEulerRotation(0.0f, -kHalfPi, 0.0f);
  // This element holds minus the sine of the y angle, so it is 1 here. The assignment puts it one
  // float step above, where an arc sine, or a root of 1 - s*s, yields NaN unless the value is
  // clamped.
  m.m[2][0] = 1.0000001f;
  CBRG_Vector3 angles;
  m.GetEulerAngles(&angles);
  EXPECT_TRUE(std::isfinite(angles.x) && std::isfinite(angles.y) && std::isfinite(angles.z));
  EXPECT_NEAR(angles.y, -kHalfPi, 1e-3f);
}

TEST_F(MatrixTest, EulerRotationIsZTimesYTimesX) {
  CBRG_Matrix x, y, z, m;
  x.SetRotationX(0.3f);
  y.SetRotationY(-0.4f);
  z.SetRotationZ(1.1f);
  m.SetEulerRotation(0.3f, -0.4f, 1.1f);
  // With row vectors this turns about z first, then y, then x.
  ExpectMatrixNear(MatrixMultiply(MatrixMultiply(z, y), x), m, 1e-6f);
}

// ---- Quaternions --------------------------------------------------------------------------

struct QuatCase {
  const char* name;
  float x, y, z, w;  // unit quaternion
};
void PrintTo(const QuatCase& c, std::ostream* os) { *os << c.name; }
// The half turns have w = 0, where a conversion that divides by w breaks down; they need the
// largest of x, y and z as the divisor instead. General is (1, 2, 3, 4) divided by the root of 30.
const QuatCase kQuatCases[] = {
    {"Identity", 0, 0, 0, 1},
    {"HalfTurnX", 1, 0, 0, 0},
    {"HalfTurnY", 0, 1, 0, 0},
    {"HalfTurnZ", 0, 0, 1, 0},
    {"QuarterY", 0, 0.70710678f, 0, 0.70710678f},
    {"General", 0.18257419f, 0.36514837f, 0.54772256f, 0.73029674f},
    {"NearHalfTurnY", 0.05f, 0.99247166f, 0.05f, 0.1f},
};
class QuaternionTest : public MatrixTest, public ::testing::WithParamInterface<QuatCase> {};

TEST_P(QuaternionTest, MatrixRoundTripKeepsTheRotation) {
  const QuatCase& q = GetParam();
  CBRG_Matrix m;
  m.SetRotationQuaternion(q.x, q.y, q.z, q.w);
  CBRG_Quaternion back;
  m.ToQuaternion(&back);
  // q and -q stand for the same rotation, and the conversion may return either. A negative dot
  // product means the opposite one came back, so the components are flipped before comparing.
  const float sign = (back.x * q.x + back.y * q.y + back.z * q.z + back.w * q.w) < 0 ? -1.0f : 1.0f;
  EXPECT_NEAR(sign * back.x, q.x, 2e-3f);
  EXPECT_NEAR(sign * back.y, q.y, 2e-3f);
  EXPECT_NEAR(sign * back.z, q.z, 2e-3f);
  EXPECT_NEAR(sign * back.w, q.w, 2e-3f);
  CBRG_Matrix again;
  again.SetRotationQuaternion(back.x, back.y, back.z, back.w);
  // Matrix elements are built from products of two components, so the relative error, and with it
  // the tolerance, doubles.
  ExpectMatrixNear(again, m, 4e-3f);
}
INSTANTIATE_TEST_SUITE_P(Rotations, QuaternionTest, ::testing::ValuesIn(kQuatCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MatrixTest, QuaternionOfHalfTurnAboutXAndOfIdentity) {
  CBRG_Matrix m;
  m.SetRotationX(kPi);
  CBRG_Quaternion q;
  m.ToQuaternion(&q);
  // The sign is left open because both signs mean the same half turn.
  EXPECT_NEAR(std::fabs(q.x), 1.0f, 2e-3f);
  EXPECT_NEAR(q.y, 0.0f, 1e-6f);
  EXPECT_NEAR(q.w, 0.0f, 1e-3f);
  CBRG_Matrix().ToQuaternion(&q);
  EXPECT_NEAR(q.w, 1.0f, 2e-3f);
  EXPECT_EQ(q.x, 0.0f);
}

TEST_F(MatrixTest, SlerpEndsAndShortestArc) {
  const CBRG_Quaternion a(0, 0, 0, 1);
  const CBRG_Quaternion b(0, 0.70710678f, 0, 0.70710678f);
  CBRG_Quaternion r;
  r.Slerp(a, b, 0.0f);
  EXPECT_NEAR(r.w, 1.0f, 1e-6f);
  r.Slerp(a, b, 1.0f);
  EXPECT_NEAR(r.y, 0.70710678f, 1e-6f);
  r.Slerp(a, b, 0.5f);
  // b is a quarter turn, so halfway is 45 degrees; a quaternion holds half the angle, which is pi
  // / 8.
  EXPECT_NEAR(r.y, std::sin(kPi / 8), 1e-5f);
  EXPECT_NEAR(r.w, std::cos(kPi / 8), 1e-5f);

  const CBRG_Quaternion negB(0, -0.70710678f, 0, -0.70710678f);
  r.Slerp(a, negB, 1.0f);  // negative dot product: blended towards -negB
  EXPECT_NEAR(r.y, 0.70710678f, 1e-6f);
  EXPECT_NEAR(r.w, 0.70710678f, 1e-6f);

  const CBRG_Quaternion near(0, 0.0001f, 0, 1);
  r.Slerp(a, near, 0.25f);  // nearly equal: linear blend
  EXPECT_FLOAT_EQ(r.y, 0.000025f);
  EXPECT_FLOAT_EQ(r.w, 1.0f);

  r.Lerp(a, b, 0.5f);
  // Lerp does not renormalise: w is about 0.854 and y 0.354, a length of 0.924.
  EXPECT_FLOAT_EQ(r.w, 0.5f + 0.5f * 0.70710678f);
}

// ---- View and projection builders ----------------------------------------------------------

TEST_F(MatrixTest, LookAtPutsEyeAtOriginAndTargetAhead) {
  CBRG_Matrix view;
  // Looks along +z, which is also the view's forward axis, so the target 20 units away must come
  // out at z = +20.
  ASSERT_EQ(MatrixLookAt(&view, {10, 5, 0}, {10, 5, 20}, {0, 1, 0}), platform::S_OK);
  CBRG_Vector3 v;
  TransformPoint(&v, view, {10, 5, 20});
  ExpectVectorNear(v, 0.0f, 0.0f, 20.0f, 0.05f);
  TransformPoint(&v, view, {11, 6, 0});  // right and up stay right and up
  ExpectVectorNear(v, 1.0f, 1.0f, 0.0f, 0.01f);
}

TEST_F(MatrixTest, LookAtRejectsCoincidentEyeAndFallsBackOnParallelUp) {
  CBRG_Matrix view(0);
  // With eye and target in one place there is no viewing direction to build from.
  EXPECT_EQ(MatrixLookAt(&view, {1, 2, 3}, {1, 2, 3}, {0, 1, 0}), platform::E_INVALIDARG);
  ASSERT_EQ(MatrixLookAt(&view, {0, 0, 0}, {0, 0, 5}, {0, 0, 1}), platform::S_OK);  // (0,1,0) fallback
  EXPECT_NEAR(view.m[1][1], 1.0f, 2e-3f);
  // Here the first fallback, (0,1,0), is parallel to the view direction as well, so the second has
  // to step in. World z then becomes the view's up axis and world y its depth.
  ASSERT_EQ(MatrixLookAt(&view, {0, 0, 0}, {0, 10, 0}, {0, 1, 0}), platform::S_OK);  // (0,0,1) fallback
  EXPECT_NEAR(view.m[2][1], 1.0f, 2e-3f);
  EXPECT_NEAR(view.m[1][2], 1.0f, 2e-3f);
}

TEST_F(MatrixTest, PerspectiveMapsNearToZeroAndFarToOne) {
  CBRG_Matrix proj;
  ASSERT_EQ(MatrixPerspectiveFov(&proj, 1.0f, 0.75f, 2.0f, 500.0f), platform::S_OK);
  // Copies the view depth into w. TransformPoint returns the undivided z, so the checks below
  // divide by the depth themselves.
  EXPECT_EQ(proj.m[2][3], 1.0f);
  // The aspect multiplies the x scale here, so a larger value narrows the view.
  // MatrixPerspectiveSubRect takes it the other way round, as width over height.
  EXPECT_NEAR(proj.m[0][0], 0.75f / std::tan(0.5f), 1e-5f);
  CBRG_Vector3 v;
  TransformPoint(&v, proj, {0, 0, 2.0f});
  EXPECT_NEAR(v.z / 2.0f, 0.0f, 1e-6f);
  TransformPoint(&v, proj, {0, 0, 500.0f});
  EXPECT_NEAR(v.z / 500.0f, 1.0f, 1e-6f);
}

TEST_F(MatrixTest, DegeneratePerspectiveLeavesOutputUntouched) {
  CBRG_Matrix out(0);
  // A marker that a failed call must leave in place; element [2][3] below would become 1 if a
  // projection had been written.
  out.m[0][0] = 42.0f;
  // Equal near and far planes would divide by zero; the next call is refused for its tiny field of
  // view.
  EXPECT_EQ(MatrixPerspectiveFov(&out, 1.0f, 1.0f, 5.0f, 5.0f), platform::E_INVALIDARG);
  EXPECT_EQ(MatrixPerspectiveFov(&out, 0.001f, 1.0f, 1.0f, 5.0f), platform::E_INVALIDARG);
  MatrixPerspectiveSubRect(&out, 1.0f, 1.0f, 5.0f, 5.0f, 0, 0, 1, 1);
  EXPECT_EQ(out.m[0][0], 42.0f);
  EXPECT_EQ(out.m[2][3], 0.0f);
}

TEST_F(MatrixTest, SubRectOfWholeFrustumIsOffCenterOfItsNearRectangle) {
  CBRG_Matrix sub, off;
  MatrixPerspectiveSubRect(&sub, 1.0f, 1.5f, 1.0f, 100.0f, 0, 0, 1, 1);
  // The near plane is at 1, so this is half the height of the near rectangle, about 0.546; half
  // the width is 1.5 times that.
  const float h = std::tan(0.5f);
  MatrixPerspectiveOffCenter(&off, -h * 1.5f, h * 1.5f, h, -h, 1.0f, 100.0f);
  ExpectMatrixNear(sub, off, 1e-6f);
  MatrixPerspectiveSubRect(&sub, 1.0f, 1.5f, 1.0f, 100.0f, 1, 2, 4, 4);
  // Column 1 and row 2 of a 4 by 4 grid shift the window by one quarter of its width and two
  // quarters of its height. Both opposite edges move by the same amount, so the window keeps its
  // full size instead of shrinking to one cell.
  const float dx = -(2.0f * h * 1.5f / 4.0f), dy = -(2.0f * h / 4.0f) * 2.0f;
  MatrixPerspectiveOffCenter(&off, -h * 1.5f + dx, h * 1.5f + dx, h + dy, -h + dy, 1.0f, 100.0f);
  ExpectMatrixNear(sub, off, 1e-5f);
  // The quarter-width shift is half of the half width, so this element is -0.5.
  EXPECT_NEAR(sub.m[2][0], dx / (h * 1.5f), 1e-5f);
}

TEST_F(MatrixTest, ShadowProjectsOntoThePlaneFromAPointLight) {
  const float plane[4] = {0, 1, 0, 0};
  const float light[4] = {0, 10, 0, 1};
  CBRG_Matrix shadow;
  MatrixShadow(&shadow, plane, light);
  const float p[4] = {1, 5, 0, 1};
  float q[4];
  // Multiplied out by hand because the result needs its w, which TransformPoint does not return.
  // The point is halfway down from the light at height 10, so its shadow falls twice as far out,
  // at x = 2.
  for (int c = 0; c < 4; ++c) q[c] = p[0] * shadow.m[0][c] + p[1] * shadow.m[1][c] + p[2] * shadow.m[2][c] + p[3] * shadow.m[3][c];
  EXPECT_NEAR(q[0] / q[3], 2.0f, 1e-6f);
  EXPECT_NEAR(q[1] / q[3], 0.0f, 1e-6f);
}

struct ReflectCase {
  // Coefficients a, b, c, d of ax + by + cz + d = 0. With (0, 1, 0, -100) the plane is y = 100,
  // and a height of 150 mirrors to 2*100 - 150 = 50.
  float plane[4];
  CBRG_Vector3 point;
  CBRG_Vector3 mirrored;
};

class MatrixReflectTest : public ::testing::TestWithParam<ReflectCase> {};

TEST_P(MatrixReflectTest, MirrorsThePointInThePlane) {
  const ReflectCase& c = GetParam();
  CBRG_Matrix mirror;
  MatrixReflect(&mirror, c.plane);
  CBRG_Vector3 out;
  TransformPoint(&out, mirror, c.point);
  EXPECT_NEAR(out.x, c.mirrored.x, 1e-4f);
  EXPECT_NEAR(out.y, c.mirrored.y, 1e-4f);
  EXPECT_NEAR(out.z, c.mirrored.z, 1e-4f);
  EXPECT_FLOAT_EQ(mirror.m[0][3] + mirror.m[1][3] + mirror.m[2][3], 0.0f);
  // The fourth column leaves w at 1, so mirrored points need no divide.
  EXPECT_FLOAT_EQ(mirror.m[3][3], 1.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Planes, MatrixReflectTest,
    ::testing::ValuesIn(std::vector<ReflectCase>{
        {{0, 1, 0, 0}, {3, 5, -2}, {3, -5, -2}},
        {{0, 1, 0, -100}, {3, 150, 7}, {3, 50, 7}},       // water at height 100
        {{0, 2, 0, -200}, {3, 150, 7}, {3, 50, 7}},       // an unnormalised plane is normalised first
        {{1, 0, 0, 0}, {4, 1, 2}, {-4, 1, 2}},
        {{0.70710678f, 0.70710678f, 0, 0}, {1, 0, 0}, {0, -1, 0}},
        {{0, 0, 0, 5}, {1, 2, 3}, {1, 2, 3}},              // no normal: identity
    }));

TEST_F(MatrixTest, SetScaleReplacesTheMatrixWithTheDiagonal) {
  CBRG_Matrix m;
  // Leftovers that must vanish: SetScale overwrites the matrix, whereas PreScale and PostScale
  // multiply into it.
  m.SetTranslation(7, 8, 9);
  m.m[0][1] = 4.0f;
  m.SetScale(0.5f, -0.5f, 1.0f);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      const float expected = r != c ? 0.0f : (r == 0 ? 0.5f : r == 1 ? -0.5f : 1.0f);
      EXPECT_FLOAT_EQ(m.m[r][c], expected) << r << "," << c;
    }
  }
}

// ---- Smoothed value -----------------------------------------------------------------------

TEST(SmoothValueTest, RisesAndFallsAtTheirRatesAndHonoursTheTemporaryTarget) {
  CBRG_SmoothValue v;
  v.m_target = 10.0f;
  v.m_riseRate = 0.5f;
  v.m_fallRate = 2.0f;
  v.Update(1.0f);
  EXPECT_FLOAT_EQ(v.m_value, 5.0f);  // 1 s x (10 - 0) x 0.5
  v.Update(1.000001f);               // too soon: nothing moves, but the time is taken
  EXPECT_FLOAT_EQ(v.m_value, 5.0f);
  EXPECT_FLOAT_EQ(v.m_lastTime, 1.000001f);
  // Sets the last time back to exactly 1.0, so that the next update spans 0.25 s.
  v.Update(1.0f);
  v.m_tempActive = 1;
  v.m_tempTarget = 0.0f;
  // Ends before the next update at 1.25, yet that whole step still heads for the temporary target,
  // because expiry is handled after the move.
  v.m_tempUntil = 1.1f;
  v.Update(1.25f);  // falls towards 0 at 2 per second, then the temporary target expires
  // 5 - 0.25 * 5 * 2 = 2.5. The next step heads for 10 again and reaches 2.5 + 0.25 * 7.5 * 0.5 =
  // 3.4375.
  EXPECT_FLOAT_EQ(v.m_value, 5.0f - 0.25f * 5.0f * 2.0f);
  EXPECT_EQ(v.m_tempActive, 0);
  v.Update(1.5f);
  EXPECT_FLOAT_EQ(v.m_value, 2.5f + 0.25f * 7.5f * 0.5f);
}

TEST(SmoothValueTest, AClockThatWentBackMovesTheValueAgainFromItsNewTime) {
  CBRG_SmoothValue v;
  v.m_target = 10.0f;
  v.m_riseRate = v.m_fallRate = 0.5f;
  v.Update(1.0f);
  const float before = v.m_value;
  v.Update(0.0f);  // the frame timer was reset
  EXPECT_FLOAT_EQ(v.m_value, before);
  EXPECT_FLOAT_EQ(v.m_lastTime, 0.0f);
  // Half a second from the new time 0 takes 5 to 6.25. Had the last time stayed at 1.0, the value
  // would stand still until the clock passed it.
  v.Update(0.5f);
  EXPECT_FLOAT_EQ(v.m_value, before + 0.5f * (10.0f - before) * 0.5f);
}

}  // namespace
