// Frustum planes and culling, and the ray, segment, triangle and box tests.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "foundation/Frustum.h"
#include "foundation/Intersect.h"
#include "foundation/MathLib.h"

namespace {

// Checks view-volume culling and the free geometry queries on rays, segments, triangles, spheres
// and boxes. Frustums reach world space by one of two routes: TransformPlanes carries the
// constructor's planes through a matrix, while Extract builds the planes from a view and a
// projection matrix; the tests then ask about the visibility of spheres, boxes and portals. The
// fixture runs InitMathLibrary before each test derived from it, and some parameterised suites
// join it through a second base. The table-driven suites keep input and expected result together
// in one row, so a new case usually needs no new test body.
class FrustumTest : public ::testing::Test {
 protected:
  void SetUp() override { InitMathLibrary(); }
};

// A frustum whose world planes are the constructor's view planes carried through the
// identity (no normalisation, so exact): with a zero field of view the side planes are
// x = 0 and y = 0, near and far the planes z = 1000 and z = -1000.
CBRG_Frustum LineFrustum() {
  // The visible region collapses to the line x = 0, y = 0 with z from -1000 to 1000. The distance
  // from a point to a side plane is then just |x| or |y|, which lets the callers test exact
  // touching without a tolerance.
  CBRG_Frustum f(0.0f, -1000.0f, -1000.0f);
  f.TransformPlanes(CBRG_Matrix());
  return f;
}

CBRG_Frustum ExtractedFrustum() {
  // The far plane is later found at z = 100, so the world planes follow proj and not the 70
  // degrees and 30000 passed here.
  CBRG_Frustum f(70.0f, 0.0f, 30000.0f);
  CBRG_Matrix proj;
  // The angle is pi / 2 with aspect 1, so at depth z the view reaches z units to each side: at z =
  // 50 its edges are at x = -50 and x = 50.
  MatrixPerspectiveFov(&proj, 1.5707964f, 1.0f, 1.0f, 100.0f);
  f.Extract(CBRG_Matrix(), proj);
  return f;
}

TEST_F(FrustumTest, ConstructorKeepsItsValuesAndFirstPlanes) {
  const CBRG_Frustum f(70.0f, 0.0f, 30000.0f);
  EXPECT_EQ(f.FieldOfView(), 70.0f);
  EXPECT_EQ(f.Far(), 30000.0f);
  // The field of view is stored in degrees and split evenly about the view axis, so 70 gives side
  // planes tilted by 35 degrees.
  EXPECT_NEAR(f.ViewPlane(CBRG_Frustum::kLeft).a, std::cos(35.0 * M_PI / 180.0), 1e-6);
  EXPECT_NEAR(f.ViewPlane(CBRG_Frustum::kBottom).c, std::sin(35.0 * M_PI / 180.0), 1e-6);
  EXPECT_EQ(f.ViewPlane(CBRG_Frustum::kFar).d, 30000.0f);
}

TEST_F(FrustumTest, ExtractedPlanesAreNormalisedAndFaceOutwards) {
  const CBRG_Frustum f = ExtractedFrustum();
  for (int i = 0; i < CBRG_Frustum::kPlaneCount; ++i) {
    const CBRG_Plane& p = f.WorldPlane(i);
    EXPECT_NEAR(std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c), 1.0f, 2e-3f) << i;
    EXPECT_LE(p.a * 0 + p.b * 0 + p.c * 50 + p.d, 0.0f) << i;  // a point straight ahead is inside
  }
  // On the z axis the plane equation reduces to c * z + d = 0, so z = -d / c and a ratio of -100
  // puts the plane at z = 100. Dividing also cancels the length of the normal.
  EXPECT_NEAR(f.WorldPlane(CBRG_Frustum::kFar).d / f.WorldPlane(CBRG_Frustum::kFar).c, -100.0f, 0.01f);
  // At z = 50 the left edge is x = -50, so x = -60 must come out positive, meaning outside. The d
  // term can be left out because the side planes pass through the eye at the origin.
  EXPECT_GT(f.WorldPlane(CBRG_Frustum::kLeft).a * -60 + f.WorldPlane(CBRG_Frustum::kLeft).c * 50, 0.0f);
}

TEST_F(FrustumTest, ExtractedFrustumCullsAroundTheView) {
  const CBRG_Frustum f = ExtractedFrustum();
  EXPECT_EQ(f.TestSphere({0, 0, 50}, 1.0f), 1);
  EXPECT_EQ(f.TestSphere({0, 0, -10}, 1.0f), 0);    // behind
  EXPECT_EQ(f.TestSphere({0, 0, 150}, 10.0f), 0);   // beyond far
  // The slanted plane is nearer than the offset in x suggests: (60 - 50) / sqrt(2) = 7.07, still
  // more than the radius 5. For the next row it is 5 / sqrt(2) = 3.54, which is less than 5.
  EXPECT_EQ(f.TestSphere({-60, 0, 50}, 5.0f), 0);   // left of the 90 degree view
  EXPECT_EQ(f.TestSphere({-55, 0, 50}, 5.0f), 1);   // reaches back into it
  EXPECT_EQ(f.TestBox({0, 0, 1.0f}, {2, 2, 2}), 1);  // straddles the near plane
  EXPECT_EQ(f.TestBox({0, 0, -10}, {1, 1, 1}), 0);
  // The centre is (70 - 50) / sqrt(2) = 14.1 outside the 45 degree plane, while half-extents 5, 5
  // reach only 10 / sqrt(2) = 7.1 towards it. With a y half-extent of 25 the reach grows to 30 /
  // sqrt(2) = 21.2 and the box is kept.
  EXPECT_EQ(f.TestBox({0, 70, 50}, {5, 5, 5}), 0);
  EXPECT_EQ(f.TestBox({0, 70, 50}, {5, 25, 5}), 1);
}

struct SphereCase {
  const char* name;
  CBRG_Vector3 centre;
  float radius;
  int expected;
};
// GoogleTest finds this overload by argument-dependent lookup and uses it when it prints a
// parameter. Without it the struct would be shown as raw bytes.
void PrintTo(const SphereCase& c, std::ostream* os) { *os << c.name; }
// A sphere is culled only when its centre is further outside a plane than its radius; equality
// still counts as visible. 2.0000002f and 3.0000002f are the next floats above 2 and 3, so adding
// even a tiny tolerance to the comparison would fail these rows.
const SphereCase kSphereCases[] = {
    {"TouchesRightPlaneFromInside", {2.0f, 0, 0}, 2.0f, 1},
    {"AHairFurtherRight", {2.0000002f, 0, 0}, 2.0f, 0},
    {"TouchesLeftPlane", {-3.0f, 0, 0}, 3.0f, 1},
    {"AHairFurtherLeft", {-3.0000002f, 0, 0}, 3.0f, 0},
    {"TouchesNearPlane", {0, 0, 1001.0f}, 1.0f, 1},
    {"BeyondNearPlane", {0, 0, 1001.5f}, 1.0f, 0},
    {"Centred", {0, 0, 0}, 0.0f, 1},
};
// The parameter comes from WithParamInterface because TestWithParam would bring in a second
// ::testing::Test base beside the one in FrustumTest.
class FrustumSphereTest : public FrustumTest, public ::testing::WithParamInterface<SphereCase> {};
TEST_P(FrustumSphereTest, Visibility) {
  EXPECT_EQ(LineFrustum().TestSphere(GetParam().centre, GetParam().radius), GetParam().expected);
}
// The lambda turns each row's name into a test name suffix, so names must be unique within the
// table and use only characters GoogleTest accepts there, with no spaces.
INSTANTIATE_TEST_SUITE_P(Spheres, FrustumSphereTest, ::testing::ValuesIn(kSphereCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrustumTest, BoxAgainstExactPlanes) {
  const CBRG_Frustum f = LineFrustum();
  // The arguments are centre and half-extents: centre 1 with half-extent 1 spans x from 0 to 2 and
  // touches the plane. At centre 1.5 the span starts at 0.5 and the box is out.
  EXPECT_EQ(f.TestBox({1.0f, 0, 0}, {1.0f, 1, 1}), 1);  // face touches x = 0
  EXPECT_EQ(f.TestBox({1.5f, 0, 0}, {1.0f, 1, 1}), 0);
  EXPECT_EQ(f.TestBox({0, 0, 999.0f}, {1, 1, 5}), 1);   // straddles the near plane
}

TEST_F(FrustumTest, TransformPlanesCarriesTheTranslation) {
  CBRG_Frustum f(0.0f, -1000.0f, -1000.0f);
  CBRG_Matrix m;
  // The matrix maps world points into the planes' space, so the planes move the opposite way:
  // world x = -5 becomes x + 5 = 0, and the right plane lands at x = -5, not at x = 5.
  m.SetTranslation(5.0f, 0.0f, 0.0f);
  f.TransformPlanes(m);
  const CBRG_Plane& right = f.WorldPlane(CBRG_Frustum::kRight);
  EXPECT_EQ(right.a, 1.0f);
  EXPECT_EQ(right.d, 5.0f);  // outside where x > -5
  EXPECT_EQ(f.TestSphere({-5.0f, 0, 0}, 0.0f), 1);
  EXPECT_EQ(f.TestSphere({-4.0f, 0, 0}, 0.5f), 0);
}

TEST_F(FrustumTest, PlaneTimesMatrixIsRowVectorProduct) {
  CBRG_Matrix m;
  m.SetRotationZ(1.5707964f);
  // A value other than 1 here shows that the plane's d takes part in the product: 3 * 2 = 6. The
  // sign expected for b tells the product apart from the one with the transposed matrix, which
  // would give +1.
  m.m[3][3] = 2.0f;
  CBRG_Plane out;
  PlaneTimesMatrix(&out, m, {1.0f, 0.0f, 0.0f, 3.0f});
  EXPECT_NEAR(out.a, 0.0f, 1e-6f);
  EXPECT_NEAR(out.b, -1.0f, 1e-6f);
  EXPECT_EQ(out.d, 6.0f);
}

// A 90 degree frustum looking down +z; side planes through the origin.
CBRG_Frustum WideFrustum() {
  // Near and far are as distant as in LineFrustum, so only the side planes decide for the portals,
  // which all lie at z = 10, where the view spans -10 to 10 in x and y.
  CBRG_Frustum f(90.0f, -1000.0f, -1000.0f);
  f.TransformPlanes(CBRG_Matrix());
  return f;
}

TEST_F(FrustumTest, PortalCulledWhenEachTriangleIsOutsideAPlane) {
  const CBRG_Frustum f = WideFrustum();
  // Triangle (V0, V1, V2) lies left of the view, (V0, V2, V3) below it.
  const CBRG_Vector3 culled[4] = {{-20, -20, 10}, {-20, 20, 10}, {-15, -15, 10}, {20, -20, 10}};
  EXPECT_EQ(f.TestPortal(culled), 0);
  const CBRG_Vector3 visible[4] = {{-5, -5, 10}, {5, -5, 10}, {5, 5, 10}, {-5, 5, 10}};
  EXPECT_EQ(f.TestPortal(visible), 1);
  // First triangle outside, second one reaching in.
  const CBRG_Vector3 half[4] = {{-20, -5, 10}, {-30, 0, 10}, {-20, 5, 10}, {0, 0, 10}};
  // The first triangle has x <= -20 throughout, but the second contains V3 on the view axis. One
  // triangle that is not rejected is enough to keep the portal.
  EXPECT_EQ(f.TestPortal(half), 1);
}

// ---- Box outcodes and segment clipping --------------------------------------------------

struct OutcodeCase {
  CBRG_Vector3 p;
  int expected;
};
void PrintTo(const OutcodeCase& c, std::ostream* os) { *os << c.p.x << "," << c.p.y << "," << c.p.z; }
// Each bit marks one face the point lies beyond, and bits add up: 0x25 is 0x01 + 0x04 + 0x20 and
// 0x1A is 0x02 + 0x08 + 0x10. On z the minimum side has the lower bit, the reverse of x and y. A
// point on a face, such as (1, 1, 1), gives no bit.
const OutcodeCase kOutcodeCases[] = {
    {{0.5f, 0.5f, 0.5f}, 0},   {{1, 1, 1}, 0},           {{2, 0.5f, 0.5f}, 0x01}, {{-1, 0.5f, 0.5f}, 0x02},
    {{0.5f, 2, 0.5f}, 0x04},   {{0.5f, -1, 0.5f}, 0x08}, {{0.5f, 0.5f, 2}, 0x20}, {{0.5f, 0.5f, -1}, 0x10},
    {{2, 2, 2}, 0x25},         {{-1, -1, -1}, 0x1A},
};
class OutcodeTest : public ::testing::TestWithParam<OutcodeCase> {};
TEST_P(OutcodeTest, Bits) { EXPECT_EQ(BoxOutcode({0, 0, 0}, {1, 1, 1}, GetParam().p), GetParam().expected); }
INSTANTIATE_TEST_SUITE_P(Points, OutcodeTest, ::testing::ValuesIn(kOutcodeCases));

struct ClipCase {
  const char* name;
  CBRG_Vector3 p0, p1;
  int hit;
  // Compared for misses too, so these rows also fix what the output holds when nothing is hit.
  CBRG_Vector3 out;
};
void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }
// An endpoint inside the box is returned itself, so EndInside gives p1 and not the crossing at x =
// 1. MissesPastACorner still writes its candidate: x = 0 is reached after 1 / 1.5 of the segment,
// where y = 0.5 + 2.5 / 1.5 = 2.17 lies above the box. Callers must go by the return value, not by
// the output.
const ClipCase kClipCases[] = {
    {"EntersMinXFace", {-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, 1, {0, 0.5f, 0.5f}},
    {"EntersMaxYFace", {0.5f, 2, 0.5f}, {0.5f, -1, 0.5f}, 1, {0.5f, 1, 0.5f}},
    {"EntersMaxZFace", {0.25f, 0.5f, 3}, {0.25f, 0.5f, -1}, 1, {0.25f, 0.5f, 1}},
    {"StartInside", {0.5f, 0.5f, 0.5f}, {5, 5, 5}, 1, {0.5f, 0.5f, 0.5f}},
    {"EndInside", {5, 0.5f, 0.5f}, {0.5f, 0.25f, 0.5f}, 1, {0.5f, 0.25f, 0.5f}},
    {"BothBeyondOneFace", {2, 0.5f, 0.5f}, {3, 0, 0}, 0, {9, 9, 9}},
    {"MissesPastACorner", {-1, 0.5f, 0.5f}, {0.5f, 3, 0.5f}, 0, {0, 0.5f + 2.5f / 1.5f, 0.5f}},
};
class ClipTest : public ::testing::TestWithParam<ClipCase> {};
TEST_P(ClipTest, EntryPoint) {
  // The 9s are a marker: BothBeyondOneFace expects them back, which shows that an early rejection
  // leaves the output untouched.
  CBRG_Vector3 out{9, 9, 9};
  EXPECT_EQ(ClipSegmentToBox({0, 0, 0}, {1, 1, 1}, GetParam().p0, GetParam().p1, &out), GetParam().hit);
  EXPECT_NEAR(out.x, GetParam().out.x, 1e-5f);
  EXPECT_NEAR(out.y, GetParam().out.y, 1e-5f);
  EXPECT_NEAR(out.z, GetParam().out.z, 1e-5f);
}
INSTANTIATE_TEST_SUITE_P(Segments, ClipTest, ::testing::ValuesIn(kClipCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Triangles ------------------------------------------------------------------------

TEST_F(FrustumTest, PointInTriangleExcludesVerticesAndEdges) {
  const CBRG_Vector3 tri[3] = {{0, 0, 0}, {10, 0, 0}, {0, 0, 10}};
  EXPECT_EQ(PointInTriangle({2, 0, 2}, tri), 1);
  EXPECT_EQ(PointInTriangle({0, 0, 0}, tri), 0);
  EXPECT_EQ(PointInTriangle({10, 0, 0}, tri), 0);
  EXPECT_EQ(PointInTriangle({5, 0, 0}, tri), 0);   // on an edge
  EXPECT_EQ(PointInTriangle({6, 0, 6}, tri), 0);   // outside the hypotenuse
  EXPECT_EQ(PointInTriangle({2, 5, 2}, tri), 1);   // above the plane counts by projection
  // The first point is compared with the second relative to the line through the last two, here
  // the x axis: z = 1 is on the side of (0, 0, 10), z = -1 is not.
  EXPECT_EQ(SameSide({1, 0, 1}, {0, 0, 10}, {0, 0, 0}, {10, 0, 0}), 1);
  EXPECT_EQ(SameSide({1, 0, -1}, {0, 0, 10}, {0, 0, 0}, {10, 0, 0}), 0);
}

TEST_F(FrustumTest, ClosestPoints) {
  CBRG_Vector3 out;
  ClosestPointOnSegment({0, 0, 0}, {10, 0, 0}, {-5, 3, 0}, &out);
  EXPECT_EQ(out.x, 0.0f);
  ClosestPointOnSegment({0, 0, 0}, {10, 0, 0}, {15, 3, 0}, &out);
  EXPECT_EQ(out.x, 10.0f);
  ClosestPointOnSegment({0, 0, 0}, {10, 0, 0}, {4, 3, 0}, &out);
  EXPECT_NEAR(out.x, 4.0f, 0.01f);
  EXPECT_NEAR(out.y, 0.0f, 1e-6f);
  // With both ends equal the segment has zero length, and the shared endpoint is expected instead
  // of a division by zero.
  ClosestPointOnSegment({1, 2, 3}, {1, 2, 3}, {4, 3, 0}, &out);  // degenerate segment
  EXPECT_EQ(out.x, 1.0f);
  EXPECT_EQ(out.z, 3.0f);

  const CBRG_Vector3 tri[3] = {{0, 0, 0}, {10, 0, 0}, {0, 0, 10}};
  ClosestPointOnTriangle(tri, {6, 0, 6}, &out);  // nearest to the hypotenuse
  EXPECT_NEAR(out.x, 5.0f, 0.02f);
  EXPECT_NEAR(out.z, 5.0f, 0.02f);
  // The distances to the edges are 2 (z = 0), 3 (x = 0) and 5 / sqrt(2) = 3.54 (hypotenuse), so
  // the answer is (3, 0, 0) and not the query point itself.
  ClosestPointOnTriangle(tri, {3, 0, 2}, &out);  // interior: still an edge point
  EXPECT_NEAR(out.z, 0.0f, 1e-5f);
  EXPECT_NEAR(out.x, 3.0f, 0.01f);
  // Two equal vertices make one edge a single point; the other edges still lie on the z axis and
  // give (0, 0, 4).
  const CBRG_Vector3 sliver[3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 10}};
  ClosestPointOnTriangle(sliver, {2, 0, 4}, &out);
  EXPECT_FALSE(std::isnan(out.x));
  EXPECT_NEAR(out.z, 4.0f, 0.02f);
}

struct RayTriangleCase {
  const char* name;
  CBRG_Vector3 origin, dir;
  int hit;
  float t, u, v;
};
void PrintTo(const RayTriangleCase& c, std::ostream* os) { *os << c.name; }
// Triangle (0,0,5), (1,0,5), (0,1,5): its normal (v1 - v0) x (v2 - v0) is +z.
const RayTriangleCase kRayTriangleCases[] = {
    {"AlongTheNormal", {0.25f, 0.25f, 0}, {0, 0, 1}, 1, 5.0f, 0.25f, 0.25f},
    {"AgainstTheNormal", {0.25f, 0.25f, 10}, {0, 0, -1}, 0, 0, 0, 0},
    {"BehindTheOrigin", {0.25f, 0.25f, 10}, {0, 0, 1}, 1, -5.0f, 0.25f, 0.25f},
    {"OutsideTheEdge", {0.75f, 0.75f, 0}, {0, 0, 1}, 0, 0, 0, 0},
    {"ParallelToThePlane", {0.25f, 0.25f, 0}, {1, 0, 0}, 0, 0, 0, 0},
};
class RayTriangleTest : public ::testing::TestWithParam<RayTriangleCase> {};
TEST_P(RayTriangleTest, SingleSided) {
  const RayTriangleCase& c = GetParam();
  float t = 0, u = 0, v = 0;
  // A fatal assertion, so a wrong hit result ends the test before t, u and v are compared. On a
  // miss their contents are left unchecked.
  ASSERT_EQ(IntersectRayTriangle(c.origin, c.dir, {0, 0, 5}, {1, 0, 5}, {0, 1, 5}, &t, &u, &v), c.hit);
  if (c.hit) {
    EXPECT_FLOAT_EQ(t, c.t);
    EXPECT_FLOAT_EQ(u, c.u);
    EXPECT_FLOAT_EQ(v, c.v);
  }
}
INSTANTIATE_TEST_SUITE_P(Rays, RayTriangleTest, ::testing::ValuesIn(kRayTriangleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Spheres and boxes ------------------------------------------------------------------

struct RaySphereCase {
  const char* name;
  CBRG_Vector3 centre;
  float radius;
  int hit;
  float t;  // fraction of the range
  float pointZ;
};
void PrintTo(const RaySphereCase& c, std::ostream* os) { *os << c.name; }
// Ray from the origin along +z with range 100.
const RaySphereCase kRaySphereCases[] = {
    {"HitFromOutside", {0, 0, 50}, 10, 1, 0.4f, 40.0f},
    {"InsideCentreAhead", {0, 0, 5}, 10, 1, 0.0f, 0.0f},
    {"InsideCentreBehind", {0, 0, -5}, 10, 0, 0, 0},
    {"BeyondTheRange", {0, 0, 200}, 10, 0, 0, 0},
    {"PassesBeside", {20, 0, 50}, 10, 0, 0, 0},
    {"EntryPastTheRange", {9, 0, 108}, 10, 0, 0, 0},
    {"EntryJustInRange", {6, 0, 105}, 10, 1, 0.97f, 97.0f},
};
class RaySphereTest : public FrustumTest, public ::testing::WithParamInterface<RaySphereCase> {};
TEST_P(RaySphereTest, Hit) {
  const RaySphereCase& c = GetParam();
  float t = -1;
  CBRG_Vector3 point{9, 9, 9};
  ASSERT_EQ(IntersectRaySphere({0, 0, 0}, {0, 0, 1}, 100.0f, c.centre, c.radius, &t, &point), c.hit);
  if (c.hit) {
    EXPECT_NEAR(t, c.t, 0.001f);
    // The tolerance is the 0.001 allowed for t scaled by the range of 100.
    EXPECT_NEAR(point.z, c.pointZ, 0.1f);
  }
}
INSTANTIATE_TEST_SUITE_P(Spheres, RaySphereTest, ::testing::ValuesIn(kRaySphereCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct RayBoxCase {
  const char* name;
  CBRG_Vector3 origin, dir;
  int hit;
  float t;
};
void PrintTo(const RayBoxCase& c, std::ostream* os) { *os << c.name; }
// Unit box (half-extents 1) centred at (0, 0, 10).
const RayBoxCase kRayBoxCases[] = {
    {"FromOutside", {0, 0, 0}, {0, 0, 1}, 1, 9.0f},
    {"FromInsideGivesExit", {0, 0, 10}, {0, 0, 1}, 1, 1.0f},
    {"ParallelOutsideSlab", {5, 0, 0}, {0, 0, 1}, 0, 0},
    {"ParallelInsideSlab", {0.5f, 0, 0}, {0, 0, 1}, 1, 9.0f},
    {"BoxBehind", {0, 0, 20}, {0, 0, 1}, 0, 0},
    {"Diagonal", {-10, 0, 0}, {0.70710678f, 0, 0.70710678f}, 1, 9.0f * 1.41421356f},
    {"DiagonalMiss", {-10, 0, 3}, {0.70710678f, 0, 0.70710678f}, 0, 0},
};
class RayBoxTest : public ::testing::TestWithParam<RayBoxCase> {};
TEST_P(RayBoxTest, Slabs) {
  CBRG_Matrix box;
  box.SetTranslation(0, 0, 10);
  const float half[3] = {1, 1, 1};
  float t = -1;
  ASSERT_EQ(IntersectRayBox(box, half, GetParam().origin, GetParam().dir, &t), GetParam().hit);
  if (GetParam().hit) {
    EXPECT_NEAR(t, GetParam().t, 1e-4f);
  }
}
INSTANTIATE_TEST_SUITE_P(Boxes, RayBoxTest, ::testing::ValuesIn(kRayBoxCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrustumTest, RayAgainstRotatedBox) {
  CBRG_Matrix box;
  box.SetRotationY(0.78539816f);
  // Row 3 holds the translation, so this moves the turned box to z = 10 and keeps its rotation.
  // Its half-diagonal sqrt(2) then points at the ray, giving 8.586 and not 9.
  box.m[3][2] = 10.0f;
  const float half[3] = {1, 1, 1};
  float t = 0;
  ASSERT_EQ(IntersectRayBox(box, half, {0, 0, 0}, {0, 0, 1}, &t), 1);
  EXPECT_NEAR(t, 10.0f - 1.41421356f, 1e-4f);  // meets the diamond's corner
}

TEST_F(FrustumTest, AxisAlignedBoxesOverlapWhenTouching) {
  EXPECT_EQ(TestAabbOverlap({0, 0, 0}, {1, 1, 1}, {2, 0, 0}, {1, 1, 1}), 1);
  EXPECT_EQ(TestAabbOverlap({0, 0, 0}, {1, 1, 1}, {2.01f, 0, 0}, {1, 1, 1}), 0);
  // The arguments are centre and half-extents for each box; on z the gap of 3 exceeds 1 + 1.5.
  EXPECT_EQ(TestAabbOverlap({0, 0, 0}, {1, 1, 1}, {0, 0, -3}, {1, 1, 1.5f}), 0);
}

struct ObbCase {
  const char* name;
  CBRG_Vector3 centreB;
  float angleY;
  int expected;
};
void PrintTo(const ObbCase& c, std::ostream* os) { *os << c.name; }
const ObbCase kObbCases[] = {
    {"Same", {0, 0, 0}, 0.0f, 1},
    {"Touching", {2, 0, 0}, 0.0f, 1},
    {"ApartOnX", {2.1f, 0, 0}, 0.0f, 0},
    {"DiamondCornerReachesIn", {2.3f, 0, 0}, 0.78539816f, 1},
    {"DiamondApartOnX", {2.5f, 0, 0}, 0.78539816f, 0},
    {"SeparatedOnlyByTheBoxAxis", {1.9f, 0, 1.9f}, 0.78539816f, 0},
    {"DiagonalButOverlapping", {1.6f, 0, 1.6f}, 0.78539816f, 1},
};
class ObbTest : public ::testing::TestWithParam<ObbCase> {};
TEST_P(ObbTest, SeparatingAxes) {
  CBRG_Matrix b;
  b.SetRotationY(GetParam().angleY);
  b.SetRow(3, GetParam().centreB);
  EXPECT_EQ(TestBoxOverlap({0, 0, 0}, {1, 1, 1}, b, {1, 1, 1}), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Boxes, ObbTest, ::testing::ValuesIn(kObbCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrustumTest, BoxCornersInTheirOrder) {
  CBRG_Matrix m;
  m.SetTranslation(10, 0, 0);
  CBRG_Vector3 c[8];
  TransformBoxCorners(m, {1, 2, 3}, c);
  // In the corner index bit 0 selects +x, bit 1 selects +y and bit 2 selects -z, so the +z face
  // comes first. Code that indexes corners by number depends on this order.
  const float expected[8][3] = {{9, -2, 3},  {11, -2, 3},  {9, 2, 3},  {11, 2, 3},
                                {9, -2, -3}, {11, -2, -3}, {9, 2, -3}, {11, 2, -3}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(c[i].x, expected[i][0]) << i;
    EXPECT_EQ(c[i].y, expected[i][1]) << i;
    EXPECT_EQ(c[i].z, expected[i][2]) << i;
  }
}

}  // namespace
