// Swept unit sphere with slide: the solver's passes, ground rules and steps over synthetic
// triangles in ellipsoid space (identity body, unit radii: world and ellipsoid space agree).
#include "engine/world/SweepSolver.h"

#include <cmath>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using V3 = CBRG_Vector3;

struct Tri {
  V3 a, b, c;
};

// A large square in the plane through `point` with unit normal `n`, as two triangles wound so
// the solver's plane normal equals n.
std::vector<Tri> Plane(const V3& point, const V3& n, float half = 50.0f) {
  V3 u = std::fabs(n.y) < 0.9f ? V3::Cross(n, V3{0, 1, 0}) : V3::Cross(n, V3{1, 0, 0});
  u.Normalize();
  const V3 w = V3::Cross(n, u);
  const V3 p0 = point - u * half - w * half, p1 = point + u * half - w * half;
  const V3 p2 = point + u * half + w * half, p3 = point - u * half + w * half;
  std::vector<Tri> tris{{p0, p1, p2}, {p0, p2, p3}};
  for (Tri& t : tris)
    if (V3::Dot(V3::Cross(t.a - t.b, t.c - t.b), n) < 0.0f) std::swap(t.a, t.c);
  return tris;
}

V3 Unit(float x, float y, float z) {
  V3 v{x, y, z};
  v.Normalize();
  return v;
}

class Sweeper {
 public:
  Sweeper() { solver.Reserve(); }
  void Add(const std::vector<Tri>& tris) {
    for (const Tri& t : tris) solver.AddTriangle(t.a, t.b, t.c, 1.0f, 0, 0, 0);
  }
  V3 Run(const V3& motion, int groundPass, CollisionHit* hit = nullptr, int slide = 1) {
    packet.Setup(CBRG_Matrix(1), V3{1, 1, 1}, motion, groundPass);
    return solver.Sweep(&packet, hit, slide);
  }
  CBRG_SweepSolver solver;
  SweepPacket packet;
};

void ExpectNear(const V3& a, const V3& b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(SweepSolverTest, PlaneHelperProducesTheRequestedNormal) {
  Sweeper s;
  const V3 n = Unit(-1, 1, 0);
  s.Add(Plane(V3{2, 0, 0}, n));
  ExpectNear(s.solver.Triangle(0).normal, n);
  EXPECT_NEAR(s.solver.Triangle(0).distance, -V3::Dot(n, V3{2, 0, 0}), 1e-3f);
}

TEST(SweepSolverTest, NoTrianglesMovesTheWholeMotionInOneOrTwoSteps) {
  struct Case {
    float length;
    int passes;
  };
  for (const Case c : {Case{0.3f, 1}, Case{0.7f, 2}, Case{1.2f, 3}}) {
    Sweeper s;
    const V3 end = s.Run(V3{c.length, 0, 0}, 0);
    ExpectNear(end, V3{c.length, 0, 0});
    EXPECT_EQ(s.packet.passCounter, c.passes) << c.length;
  }
}

TEST(SweepSolverTest, MotionWithoutLengthReturnsOrigin) {
  Sweeper s;
  s.Add(Plane(V3{0, -1, 0}, V3{0, 1, 0}));
  ExpectNear(s.Run(V3{0, 0, 0}, 0), V3{0, 0, 0});
  ExpectNear(s.Run(V3{0, 0, 0}, 1), V3{0, 0, 0});
}

TEST(SweepSolverTest, MotionReachingNoTriangleEndsAtStartPlusMotion) {
  Sweeper s;
  s.Add(Plane(V3{0, -5, 0}, V3{0, 1, 0}));
  ExpectNear(s.Run(V3{3, 0, 2}, 0), V3{3, 0, 2});
}

TEST(SweepSolverTest, RestingOnFlatPlaneWalksFreely) {
  Sweeper s;
  s.Add(Plane(V3{0, -1, 0}, V3{0, 1, 0}));
  ExpectNear(s.Run(V3{2, 0, 0}, 0), V3{2, 0, 0});
}

TEST(SweepSolverTest, SphereSunkIntoSlopeIsLiftedOntoItWithoutMovingAlong) {
  Sweeper s;
  const V3 n = Unit(-1, 1, 0);
  // Centre 0.6 in front of the slope: closer than sqrt(0.95), further than 0.25.
  s.Add(Plane(n * -0.6f, n));
  CollisionHit hit{};
  const V3 end = s.Run(V3{0.3f, 0, 0}, 0, &hit);
  ExpectNear(end, n * 0.4f);
  EXPECT_EQ(hit.ground, 1);
}

TEST(SweepSolverTest, LowestGroundScoreWinsAndEqualScoresKeepTheFirst) {
  const V3 floor{0, 1, 0};
  const V3 slope = Unit(-1, 1, 0);
  for (int order = 0; order < 2; ++order) {
    Sweeper s;
    const auto f = Plane(floor * -0.8f, floor);
    const auto sl = Plane(slope * -0.6f, slope);
    s.Add(order ? sl : f);
    s.Add(order ? f : sl);
    ExpectNear(s.Run(V3{0.3f, 0, 0}, 0), floor * 0.2f);
  }
  const V3 a{0.6f, 0.8f, 0}, b(-0.6f, 0.8f, 0);
  for (int order = 0; order < 2; ++order) {
    Sweeper s;
    const V3 first = order ? b : a, second = order ? a : b;
    s.Add(Plane(first * -0.7f, first, 0.5f));
    s.Add(Plane(second * -0.7f, second, 0.5f));
    ExpectNear(s.Run(V3{0, 0, 0.3f}, 0), first * 0.3f);
  }
}

TEST(SweepSolverTest, WallStopsStraightMoveAndSlidesDiagonalOne) {
  Sweeper s;
  s.Add(Plane(V3{2, 0, 0}, V3{-1, 0, 0}));
  CollisionHit hit{};
  const V3 straight = s.Run(V3{3, 0, 0}, 0, &hit);
  EXPECT_LE(straight.x, 1.0f + 1e-3f);
  EXPECT_GT(straight.x, 0.9f);
  ExpectNear(hit.normal, V3{-1, 0, 0});
  EXPECT_EQ(hit.ground, 0);
  // The diagonal meets the wall at z = 1 and slides on along it.
  const V3 diagonal = s.Run(V3{1.5f, 0, 1.5f}, 0);
  EXPECT_LE(diagonal.x, 1.0f + 1e-3f);
  EXPECT_GT(diagonal.z, 1.01f);
}

TEST(SweepSolverTest, VerticalWallNeverStopsGroundPass) {
  Sweeper s;
  s.Add(Plane(V3{0.5f, 0, 0}, V3{-1, 0, 0}));
  // Ground pass: the wall is ignored and the sphere ends past it.
  ExpectNear(s.Run(V3{1, -1, 0}, 1), V3{1, -1, 0});
  // Same motion outside the ground pass is held back by the wall.
  EXPECT_LT(s.Run(V3{1, -1, 0}, 0).x, 0.5f);
}

TEST(SweepSolverTest, GroundPassOnWalkableContactEndsJustAboveIt) {
  Sweeper s;
  s.Add(Plane(V3{0, -1.5f, 0}, V3{0, 1, 0}));
  CollisionHit hit{};
  const V3 end = s.Run(V3{0.2f, -2, 0}, 1, &hit);
  // Contact after 0.5 of the 2.01 motion, pulled back by 0.01, no slide along the floor.
  const V3 dir = Unit(0.2f, -2, 0);
  ExpectNear(end, dir * (0.5f / std::fabs(dir.y) - 0.01f), 2e-3f);
  ExpectNear(hit.normal, V3{0, 1, 0});
}

TEST(SweepSolverTest, SlopeUphillSlidesUpWithoutPenetrating) {
  Sweeper s;
  const V3 n = Unit(-1, 1, 0);
  s.Add(Plane(V3{2, -1, 0}, n));
  const V3 end = s.Run(V3{4, 0, 0}, 0);
  EXPECT_GT(end.y, 0.1f);
  EXPECT_LT(end.x, 4.0f);
  EXPECT_GE(V3::Dot(n, end) - V3::Dot(n, V3{2, -1, 0}), 0.99f - 1e-3f);
}

TEST(SweepSolverTest, SeventhPassOfOneSweepEndsAtSafePosition) {
  Sweeper s;
  s.Add(Plane(V3{3.2f, 0, 0}, V3{-1, 0, 0}));
  const V3 dir = Unit(1, 0, 1);
  // Six free steps of 0.5, the seventh meets the wall: the slide is cut to the base of the
  // last free pass (five steps along).
  const V3 end = s.Run(dir * 3.5f, 0);
  EXPECT_EQ(s.packet.passCounter, 7);
  ExpectNear(end, dir * 2.5f);
  EXPECT_EQ(s.packet.collisionFound, 1);
}

TEST(SweepSolverTest, BoxTrianglesFaceOutwardAndStopTheSphere) {
  CBRG_Matrix box(1);
  box.SetRotationY(0.4f);
  box.m[3][0] = 3.0f;
  const V3 half{1, 1, 1};
  Sweeper s;
  s.packet.Setup(CBRG_Matrix(1), V3{1, 1, 1}, V3{1, 0, 0}, 0);
  s.solver.AddBox(box, half, 77, s.packet.toEllipsoid);
  ASSERT_EQ(s.solver.Count(), 12u);
  for (uint32_t i = 0; i < 12; ++i) {
    const CollisionTriangle& t = s.solver.Triangle(i);
    const V3 mid = (t.v[0] + t.v[1] + t.v[2]) * (1.0f / 3.0f);
    EXPECT_GT(V3::Dot(t.normal, mid - V3{3, 0, 0}), 0.0f) << i;
    EXPECT_EQ(t.source[0], 0xFFFF);
    EXPECT_EQ(t.owner, 77u);
  }
  const V3 end = s.Run(V3{4, 0, 0}, 0);
  EXPECT_LT(end.x, 1.0f);
}

TEST(SweepSolverTest, FullListDropsAndCountsTriangles) {
  CBRG_SweepSolver solver;
  solver.Reserve(13);
  solver.AddBox(CBRG_Matrix(1), V3{1, 1, 1}, 1, CBRG_Matrix(1));
  EXPECT_EQ(solver.Count(), 0u);  // needs count < capacity - 13
  EXPECT_EQ(solver.Dropped(), 12u);
  solver.Clear();
  solver.Reserve(14);
  solver.AddBox(CBRG_Matrix(1), V3{1, 1, 1}, 1, CBRG_Matrix(1));
  EXPECT_EQ(solver.Count(), 12u);
  solver.Clear();
  for (int i = 0; i < 16; ++i) solver.AddTriangle(V3{0, 0, 0}, V3{1, 0, 0}, V3{0, 0, 1}, 1, 0, 0, 0);
  EXPECT_EQ(solver.Count(), 14u);
  EXPECT_EQ(solver.Dropped(), 2u);
}

TEST(SweepSolverTest, EllipsoidSpaceScalesMotionByRadii) {
  SweepPacket p;
  CBRG_Matrix body(1);
  body.m[3][0] = 10.0f;
  p.Setup(body, V3{2, 4, 2}, V3{4, 8, -2}, 0);
  ExpectNear(p.velocity, V3{2, 2, -1});
  V3 origin;
  TransformPoint(&origin, p.toEllipsoid, V3{10, 0, 0});
  ExpectNear(origin, V3{0, 0, 0});
}

// A motion of many radii (the least mover, or a long move) is cut into at most kMaxSteps equal
// steps and still ends at the whole motion, over triangles it never reaches.
TEST(SweepSolverTest, LongMotionTakesAtMostTheStepBoundAndEndsAtTheMotion) {
  struct Case {
    float radius;
    float length;
    int passes;
  };
  const int bound = static_cast<int>(CBRG_SweepSolver::kMaxSteps);
  for (const Case c : {Case{1.0f, 100.0f, 200}, Case{1.0f, 128.2f, bound}, Case{0.01f, 50.0f, bound}}) {
    SCOPED_TRACE(c.radius);
    Sweeper s;
    s.Add(Plane(V3{0, -1e6f, 0}, V3{0, 1, 0}));
    s.packet.Setup(CBRG_Matrix(1), V3{c.radius, c.radius, c.radius}, V3{c.length, 0, 0}, 0);
    const V3 end = s.solver.Sweep(&s.packet, nullptr, 1);
    EXPECT_EQ(s.packet.passCounter, c.passes);
    const float expected = c.length / c.radius;
    EXPECT_NEAR(end.x / expected, 1.0f, 1e-3f);
    EXPECT_TRUE(std::isfinite(end.x));
  }
}

TEST(SweepSolverTest, GatherSquareCoversLongMovesTowardsNegativeAxes) {
  const V3 radii{30, 60, 30};
  for (const V3 v : {V3{-1000, 0, 0}, V3{0, 0, -1000}, V3{700, 0, -700}}) {
    const float u = SweepGatherHalfSize(v, radii);
    // The midpoint square must reach both ends of the motion plus the radius.
    EXPECT_GE(u, v.Length() * 0.5f + 60.0f);
  }
  EXPECT_FLOAT_EQ(SweepGatherHalfSize(V3{1, 0, 0}, V3{1, 1, 1}), 340.0f);
}

}  // namespace
