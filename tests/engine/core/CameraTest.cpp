// Camera placement against a scripted collision that answers ray casts, pitch and yaw limits,
// follow mode, smoothing and shake.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/core/Camera.h"
#include "foundation/MathLib.h"

namespace {

// Answers RayCast through a script; every other slot is unused by the camera and fails loudly.
class ScriptedCollision : public CBRG_Collision {
 public:
  using Script = std::function<float(const CBRG_Vector3& origin, const CBRG_Vector3& dir, float range)>;
  struct Cast {
    CBRG_Vector3 origin, dir;
    float range;
  };

  explicit ScriptedCollision(Script script) : m_script(std::move(script)) {}

  float RayCast(const CBRG_Vector3& origin, const CBRG_Vector3& dir, float maxDistance, int* boxHit, int coarse,
                int ignoreBoxes) override {
    EXPECT_NE(boxHit, nullptr);
    EXPECT_EQ(coarse, 0);
    EXPECT_EQ(ignoreBoxes, 0);
    casts.push_back({origin, dir, maxDistance});
    return m_script(origin, dir, maxDistance);
  }
  void AddCollider(SceneBox*) override { ADD_FAILURE(); }
  void RemoveCollider(SceneBox*) override { ADD_FAILURE(); }
  int SweepMove(CBRG_Matrix*, const CBRG_Vector3&, const CBRG_Vector3&, CollisionHit*, int, int) override {
    ADD_FAILURE();
    return 0;
  }
  void CollectTriangles(const CBRG_Vector3&, float, void*, int, int*) override { ADD_FAILURE(); }
  int HitTestSegment(const CBRG_Vector3&, const CBRG_Vector3&, float, uint32_t) override {
    ADD_FAILURE();
    return 0;
  }
  float RayCastNearest(uintptr_t*, const CBRG_Vector3&, const CBRG_Vector3&, float, int32_t) override {
    ADD_FAILURE();
    return -1.0f;
  }
  uintptr_t QueryPoint(const CBRG_Matrix*, uint32_t) override {
    ADD_FAILURE();
    return 0;
  }

  std::vector<Cast> casts;

 private:
  Script m_script;
};

constexpr float kNoHit = -1.0f;  // the terrain's answer for a miss

// Horizontal ceiling at y = height and a wall z = wallZ facing +z; -1 for a miss.
ScriptedCollision::Script Room(float ceilingY, float wallZ) {
  return [=](const CBRG_Vector3& o, const CBRG_Vector3& d, float range) {
    float best = kNoHit;
    auto consider = [&](float t) {
      if (t >= 0.0f && t <= range && (best < 0.0f || t < best)) best = t;
    };
    if (d.y > 0.0f) consider((ceilingY - o.y) / d.y);
    if (d.z < 0.0f) consider((wallZ - o.z) / d.z);
    return best;
  };
}

constexpr float kNone = 1e9f;

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitMathLibrary();
    platform::SeedRand15(1);
  }

  static CBRG_Matrix At(float x, float y, float z, float yaw = 0.0f) {
    CBRG_Matrix m;
    m.SetRotationY(yaw);
    m.SetRow(3, {x, y, z});
    return m;
  }

  void ExpectPosition(float x, float y, float z, float tolerance = 0.05f) const {
    const CBRG_Vector3 p = camera.m_world.GetRow(3);
    EXPECT_NEAR(p.x, x, tolerance);
    EXPECT_NEAR(p.y, y, tolerance);
    EXPECT_NEAR(p.z, z, tolerance);
  }

  CBRG_Camera camera;
};

TEST_F(CameraTest, StartsBehindWithIdentityMatrices) {
  EXPECT_EQ(camera.m_distance, 200.0f);
  EXPECT_EQ(camera.m_currentDistance, 200.0f);
  EXPECT_EQ(camera.m_height, 96.0f);
  EXPECT_NEAR(camera.m_orientation.w, 1.0f, 2e-3f);
  EXPECT_EQ(camera.m_orientation.x, 0.0f);
  EXPECT_EQ(camera.m_view.m[0][0], 1.0f);
  EXPECT_EQ(camera.m_flags, 0u);
  EXPECT_EQ(camera.m_pCollision, nullptr);
}

TEST_F(CameraTest, PitchIsClampedAndYawWrapsWithTheSignOfItsOperand) {
  camera.SetPitch(1.0f);
  camera.AddPitch(0.5f);
  EXPECT_EQ(camera.m_pitch, 1.2f);
  camera.SetPitch(-2.0f);
  EXPECT_EQ(camera.m_pitch, -1.2f);
  camera.SetYaw(6.0f);
  camera.AddYaw(1.0f);
  EXPECT_NEAR(camera.m_yaw, 7.0f - 6.2831855f, 1e-6f);
  camera.SetYaw(-6.0f);
  camera.AddYaw(-1.0f);
  EXPECT_NEAR(camera.m_yaw, -0.71681452f, 1e-6f);
}

TEST_F(CameraTest, OpenSpacePutsItAboveAndBehindTheTarget) {
  ScriptedCollision open(Room(kNone, -kNone));
  camera.m_pCollision = &open;
  camera.Update(At(100, 10, 50), 0.016f, 0);
  ExpectPosition(100, 10 + 96, 50 - 200);
  EXPECT_EQ(camera.m_currentDistance, 200.0f);
  ASSERT_EQ(open.casts.size(), 6u);  // ceiling, centre, four corners
  EXPECT_EQ(open.casts[0].range, 76.0f);
  EXPECT_EQ(open.casts[1].range, 220.0f);
  EXPECT_EQ(open.casts[1].dir.z, -1.0f);
}

TEST_F(CameraTest, NoCollisionCountsEveryRayAsMiss) {
  camera.Update(At(0, 0, 0, 1.5707964f), 0.016f, 0);  // forward is -x, so backwards is +x
  ExpectPosition(200, 96, 0);
  EXPECT_EQ(camera.m_currentDistance, 200.0f);
}

struct PlacementCase {
  const char* name;
  float ceilingY;
  float wallZ;
  float y, z;             // camera position for a target at the origin facing +z
  float currentDistance;  // after the update
};
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }
// The current distance is the camera's own distance from the pivot.
const PlacementCase kPlacementCases[] = {
    {"Open", kNone, -kNone, 96, -200, 200},
    {"CeilingThirtyAboveRaisedPoint", 50, -kNone, 40, -200, 200},
    {"CeilingAtTheRangeMisses", 96, -kNone, 96, -200, 200},
    {"CeilingJustInsideTheRange", 95.9f, -kNone, 85.9f, -200, 200},
    {"WallHundredBehind", kNone, -100, 96, -80, 80},
    {"WallSixtyBehindLeavesTheLeastBoom", kNone, -60, 96, -40, 40},
    {"WallAtTheRange", kNone, -220, 96, -200, 200},
    {"WallBeyondTheRange", kNone, -221, 96, -200, 200},
    {"CeilingAndWall", 50, -100, 40, -80, 80},
};
class CameraPlacementTest : public CameraTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(CameraPlacementTest, AgainstCeilingsAndWalls) {
  ScriptedCollision room(Room(GetParam().ceilingY, GetParam().wallZ));
  camera.m_pCollision = &room;
  camera.Update(At(0, 0, 0), 0.016f, 0);
  ExpectPosition(0, GetParam().y, GetParam().z, 0.01f);
  EXPECT_NEAR(camera.m_currentDistance, GetParam().currentDistance, 0.01f);
}
INSTANTIATE_TEST_SUITE_P(Rooms, CameraPlacementTest, ::testing::ValuesIn(kPlacementCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraTest, NearerCornerRayWinsOnlyWhenTheCentreHit) {
  // Something 100 behind the right-hand corners only.
  auto rightCorners = [](float centre) {
    return [centre](const CBRG_Vector3& o, const CBRG_Vector3& d, float) {
      if (d.y > 0.0f) return kNoHit;
      return o.x > 10.0f ? 100.0f : centre;
    };
  };
  ScriptedCollision centreHits(rightCorners(150.0f));
  camera.m_pCollision = &centreHits;
  camera.Update(At(0, 0, 0), 0.016f, 0);
  EXPECT_NEAR(camera.m_currentDistance, 80.0f, 1e-4f);

  // A centre miss (-1) is never replaced by a corner hit: corners must be nearer than it.
  ScriptedCollision centreMisses(rightCorners(kNoHit));
  camera.m_pCollision = &centreMisses;
  camera.Update(At(0, 0, 0), 0.016f, 0);
  EXPECT_EQ(camera.m_currentDistance, 200.0f);
}

TEST_F(CameraTest, MeshMissAtTheFullRangeCountsAsHitAtTheFarEnd) {
  // A collision mesh answers a miss with the range itself.
  ScriptedCollision mesh([](const CBRG_Vector3&, const CBRG_Vector3&, float range) { return range; });
  camera.m_pCollision = &mesh;
  camera.Update(At(0, 0, 0), 0.016f, 0);
  ExpectPosition(0, 96, -200, 0.01f);  // the ceiling ray's answer of 76 lies past its limit
  EXPECT_EQ(camera.m_currentDistance, 200.0f);
}

// A wall closer behind the pivot than the least boom (40) and its margin (20): the camera swings
// up over the target, at least 4 off the wall, and looks down at the pivot; no steeper than 45
// degrees while the boom can shorten for it (down to 28), never in front of the pivot, and its
// current distance is the boom's, so the own character's fade (below 10) stays off. A ceiling in
// the boom's way shortens it, 4 below the ceiling. Where even the shortest boom at 45 degrees has
// no room, the boom turns sideways along the wall (in 15-degree steps) instead of looking straight
// down on the character.
struct SwingCase {
  const char* name;
  float ceilingY, wallZ;
  float x, y, z;  // the camera for a target at the origin facing +z (pivot at 0, 96, 0)
  float distance;
};
void PrintTo(const SwingCase& c, std::ostream* os) { *os << c.name; }
const SwingCase kSwingCases[] = {
    {"WallFortyFourBehindStraightBehindAtTheBoom", kNone, -44, 0, 96, -40, 40},
    {"WallThirtyNineBehindLessThanFortyFiveDegreesUp", kNone, -39, 0, 96 + 40 * 0.48412f, -35, 40},
    {"WallThirtyBehindFortyFiveDegreesUpOnAShorterBoom", kNone, -30, 0, 122, -26, 26 / 0.70711f},
    {"WallTwentyFourBehindFortyFiveDegreesUp", kNone, -24, 0, 116, -20, 20 / 0.70711f},
    // Turned 60 degrees to the right, 45 degrees up: 4 + 2 sin 60 off the wall.
    {"WallEighteenBehindTurnsAlongTheWallFortyFiveDegreesUp", kNone, -18, 21.249f, 120.536f, -12.268f, 34.699f},
    {"WallTenBehindTurnsLevelAlongTheWallBesideThePivot", kNone, -10, 40, 96, 0, 40},
    {"WallThirtyBehindUnderACeiling", 120, -30, 0, 96 + 29.9411f * 0.70711f, -29.9411f * 0.70711f, 29.9411f},
};
class CameraSwingTest : public CameraTest, public ::testing::WithParamInterface<SwingCase> {};

TEST_P(CameraSwingTest, CloseWallSwingsTheCameraUpOverThePivotLookingDownAtIt) {
  const SwingCase& c = GetParam();
  ScriptedCollision room(Room(c.ceilingY, c.wallZ));
  camera.m_pCollision = &room;
  camera.SetFollow(1);
  camera.Update(At(0, 0, 0), 0.016f, 1);
  ExpectPosition(c.x, c.y, c.z, 0.02f);
  EXPECT_NEAR(camera.m_currentDistance, c.distance, 0.02f);
  const CBRG_Vector3 p = camera.m_world.GetRow(3);
  const CBRG_Vector3 toPivot = CBRG_Vector3{0, 96, 0} - p;
  EXPECT_NEAR(std::sqrt(toPivot.x * toPivot.x + toPivot.y * toPivot.y + toPivot.z * toPivot.z), camera.m_currentDistance, 0.02f);
  EXPECT_LE(p.z, 1e-4f) << "in front of the pivot";
  EXPECT_GE(p.z - c.wallZ, 4.0f - 0.01f) << "nearer the wall than 4";
  // The view looks at the pivot and stays upright.
  const CBRG_Vector3 forward = camera.m_world.GetRow(2), up = camera.m_world.GetRow(1);
  EXPECT_NEAR(forward.x * toPivot.x + forward.y * toPivot.y + forward.z * toPivot.z, camera.m_currentDistance, 0.05f);
  EXPECT_GE(up.y, -1e-5f);  // straight down, the up axis lies level
  const CBRG_Matrix product = MatrixMultiply(camera.m_world, camera.m_view);
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(product.m[r][k], r == k ? 1.0f : 0.0f, 1e-4f);
}
INSTANTIATE_TEST_SUITE_P(Walls, CameraSwingTest, ::testing::ValuesIn(kSwingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Flat walls, each a plane through `point` facing the room along the unit `normal`, hit from
// either side; a miss answered with the range, as a scene's collision mesh answers it.
struct Wall {
  CBRG_Vector3 point, normal;
  float Height(const CBRG_Vector3& p) const { return CBRG_Vector3::Dot(p - point, normal); }  // above it, inside
};
ScriptedCollision::Script Walls(std::vector<Wall> walls) {
  return [walls = std::move(walls)](const CBRG_Vector3& o, const CBRG_Vector3& d, float range) {
    float best = range;
    for (const Wall& w : walls) {
      const float towards = CBRG_Vector3::Dot(d, w.normal);
      if (std::fabs(towards) < 1e-6f) continue;
      const float t = -w.Height(o) / towards;
      if (t >= 0.0f && t < best) best = t;
    }
    return best;
  };
}

// The own character with walls round it, as a corner, a walk backwards against a wall or the free
// view's own pitch leaves it: the camera stays out of every wall (its near plane, 5 ahead, too),
// at least 20 from the pivot, where the character stays drawn (28 where the room allows), no steeper than
// 45 degrees (or the player's own steeper pitch), and looks at the pivot.
struct CrampedCase {
  const char* name;
  std::vector<Wall> walls;
  float yaw;         // the character's heading
  bool freeView;     // the follow camera turned by the player
  float pitch;       // free view's pitch
  float distance = 0;  // the camera's distance where the room behind is open (0: any)
};
void PrintTo(const CrampedCase& c, std::ostream* os) { *os << c.name; }
const Wall kFloor{{0, 0, 0}, {0, 1, 0}};
Wall Behind(float d) { return {{0, 0, -d}, {0, 0, 1}}; }  // for a character facing +z
Wall Left(float d) { return {{-d, 0, 0}, {1, 0, 0}}; }
Wall Right(float d) { return {{d, 0, 0}, {-1, 0, 0}}; }
Wall Ahead(float d) { return {{0, 0, d}, {0, 0, -1}}; }
const CrampedCase kCrampedCases[] = {
    {"CornerBehindLeftEighteenEach", {kFloor, Behind(18), Left(18)}, 0, false, 0},
    {"CornerBehindLeftTenAndNineteen", {kFloor, Behind(10), Left(19)}, 0, false, 0},
    {"CornerBehindLeftTwentyFiveAndTwelve", {kFloor, Behind(25), Left(12)}, 0, false, 0},
    {"CornerBehindRightEighteenEach", {kFloor, Behind(18), Right(18)}, 0, false, 0},
    // Facing out of the corner across it: the corner rays start at the walls.
    {"FacingOutOfTheCornerAcrossIt", {kFloor, Behind(18), Left(19)}, -0.78539816f, false, 0},
    {"FacingOutOfTheCornerAlongTheLeftWall", {kFloor, Behind(18), Left(19)}, -0.3f, false, 0},
    {"FacingIntoTheCorner", {kFloor, Ahead(18), Left(19)}, 0.78539816f, false, 0},
    {"FacingAlongTheFrontWall", {kFloor, Ahead(18), Left(19)}, 1.5707964f, false, 0},
    // A left corner ray starts past the side wall and meets it from behind 2 units on; the room
    // behind is open, so the camera stays at the least boom behind.
    {"FacingIntoTheCornerACornerRayStartsPastTheSideWall", {kFloor, Ahead(18), Left(19)}, 0.63f, false, 0, 40},
    // Walking backwards against a long wall, its side walls far off.
    {"BackedSixFromTheWall", {kFloor, Behind(6), Left(400), Right(400)}, 0, false, 0},
    {"BackedTenFromTheWall", {kFloor, Behind(10), Left(400), Right(400)}, 0, false, 0},
    {"BackedFourteenFromTheWall", {kFloor, Behind(14), Left(400), Right(400)}, 0, false, 0},
    {"BackedEighteenFromTheWall", {kFloor, Behind(18), Left(400), Right(400)}, 0, false, 0},
    {"BackedTwentyFourFromTheWall", {kFloor, Behind(24), Left(400), Right(400)}, 0, false, 0},
    {"BackedInALowRoom", {kFloor, Behind(12), Left(400), Right(400), {{0, 130, 0}, {0, -1, 0}}}, 0, false, 0},
    // Free view looking up, level and down with a wall close behind.
    {"FreeViewLookingUpWallTenBehind", {kFloor, Behind(10)}, 0, true, -1.2f},
    {"FreeViewLookingUpWallThirtyBehind", {kFloor, Behind(30)}, 0, true, -1.2f},
    {"FreeViewLevelInACorner", {kFloor, Behind(12), Left(12)}, 0, true, 0.0f},
    {"FreeViewLookingDownWallTenBehind", {kFloor, Behind(10)}, 0, true, 1.2f},
};
class CameraCrampedTest : public CameraTest, public ::testing::WithParamInterface<CrampedCase> {};

TEST_P(CameraCrampedTest, StaysOutOfEveryWallAndTheCharacterNoSteeperThanTheLimit) {
  const CrampedCase& c = GetParam();
  ScriptedCollision room(Walls(c.walls));
  camera.m_pCollision = &room;
  camera.Update(At(0, 0, 0, c.yaw), 0.016f, 0);
  if (c.freeView) {
    camera.SetFollow(1);
    camera.SetPitch(c.pitch);
    camera.Update(At(0, 0, 0, c.yaw), 0.016f, 1);
  }
  const CBRG_Vector3 p = camera.m_world.GetRow(3);
  const CBRG_Vector3 pivot{0, 96, 0};
  const CBRG_Vector3 toPivot = pivot - p;
  const float distance = toPivot.Length();
  EXPECT_GE(distance, 20.0f - 0.01f) << "in the character";
  EXPECT_NEAR(camera.m_currentDistance, distance, 0.05f);
  if (c.distance > 0) {
    EXPECT_NEAR(distance, c.distance, 0.05f) << "the open room behind";
  }
  const CBRG_Vector3 forward = camera.m_world.GetRow(2), right = camera.m_world.GetRow(0), up = camera.m_world.GetRow(1);
  for (const Wall& w : c.walls) {
    EXPECT_GE(w.Height(p), 2.0f) << "the camera at " << p.x << "," << p.y << "," << p.z << " is in a wall";
    // The near plane's corners (5 ahead, 4.7 and 3.5 aside at 70 degrees and 4:3) stay in the room.
    for (const float sx : {-4.7f, 4.7f})
      for (const float sy : {-3.5f, 3.5f}) EXPECT_GE(w.Height(p + forward * 5.0f + right * sx + up * sy), 0.0f);
  }
  // Looks at the pivot, upright, and no steeper than the limit.
  EXPECT_NEAR(CBRG_Vector3::Dot(forward, toPivot), distance, 0.05f);
  EXPECT_GE(up.y, -1e-5f);
  const float limit = std::max(0.78539816f, c.freeView ? c.pitch : 0.0f);
  EXPECT_LE(std::asin(-forward.y), limit + 1e-3f) << "steeper than the limit";
  // Behind the character's shoulders, never in front of it.
  const CBRG_Vector3 heading{-std::sin(c.yaw), 0.0f, std::cos(c.yaw)};
  const CBRG_Vector3 camHeading = c.freeView ? CBRG_Vector3{-std::sin(camera.m_yaw), 0.0f, std::cos(camera.m_yaw)} : heading;
  EXPECT_LE(CBRG_Vector3::Dot(p - pivot, camHeading), 0.01f) << "in front of the character";
}
INSTANTIATE_TEST_SUITE_P(Corners, CameraCrampedTest, ::testing::ValuesIn(kCrampedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Zoomed in nearer than the least boom, the player's own distance is the boom: the camera stays
// that near and its current distance says so (the own character fades below 10).
TEST_F(CameraTest, ZoomedInNearerThanTheBoomKeepsThePlayersDistance) {
  ScriptedCollision room(Room(kNone, -20));
  camera.m_pCollision = &room;
  camera.m_distance = 5.0f;
  camera.Update(At(0, 0, 0), 0.016f, 0);
  ExpectPosition(0, 96, -5, 0.01f);
  EXPECT_NEAR(camera.m_currentDistance, 5.0f, 1e-4f);
}

TEST_F(CameraTest, SmoothingMovesPartWayAndOvershootsForLargeSteps) {
  camera.Update(At(0, 0, 0), 0.1f, 1);  // from the origin towards (0, 96, -200), k = 0.61
  ExpectPosition(0, 96 * 0.61f, -200 * 0.61f, 0.01f);
  camera.m_speed = 2.0f;  // k = (5.5 + 1.2 * 1.5) * dt
  camera.Update(At(0, 0, 0), 0.5f, 1);
  const float k = 7.3f * 0.5f;
  ExpectPosition(0, 96 * 0.61f + (96 - 96 * 0.61f) * k, -200 * 0.61f + (-200 + 200 * 0.61f) * k, 0.05f);
}

TEST_F(CameraTest, TiltEasesTowardsItsTargetWhileFollowIsOff) {
  camera.m_tiltTarget = 0.2f;
  camera.Update(At(0, 0, 0), 0.1f, 0);
  EXPECT_NEAR(camera.m_tilt, 0.2f * 0.1f * 1.7f, 1e-7f);
  // The view is pitched by the tilt about the target's own x axis.
  EXPECT_NEAR(camera.m_world.m[2][1], std::sin(camera.m_tilt), 1e-6f);
}

TEST_F(CameraTest, FollowTakesTheTargetHeadingAndSkipsSmoothingOnce) {
  camera.Update(At(0, 0, 0, 0.5f), 0.016f, 0);
  camera.SetFollow(1);
  EXPECT_NEAR(camera.m_yaw, 0.5f, 1e-6f);
  EXPECT_EQ(camera.m_flags, CBRG_Camera::kFollow | CBRG_Camera::kModeChanged);
  camera.Update(At(300, 0, 0, 0.5f), 0.016f, 1);
  const CBRG_Vector3 back{std::sin(0.5f), 0.0f, -std::cos(0.5f)};
  ExpectPosition(300 + back.x * 200, 96, back.z * 200);
  EXPECT_EQ(camera.m_flags, CBRG_Camera::kFollow);

  camera.SetFollow(1);  // already on: nothing changes
  EXPECT_EQ(camera.m_flags, CBRG_Camera::kFollow);
  camera.SetPitch(0.3f);
  camera.SetFollow(0);
  EXPECT_EQ(camera.m_pitch, 0.0f);
  EXPECT_EQ(camera.m_yaw, 0.0f);
  EXPECT_EQ(camera.m_flags, CBRG_Camera::kModeChanged);
  camera.Update(At(-50, 0, 0, 0.5f), 0.016f, 1);  // placed without smoothing
  ExpectPosition(-50 + back.x * 200, 96, back.z * 200);
  EXPECT_EQ(camera.m_flags, 0u);
}

TEST_F(CameraTest, FollowPitchTiltsTheViewIndependentlyOfTheTarget) {
  camera.SetFollow(1);
  camera.SetPitch(0.4f);
  camera.Update(At(0, 0, 0, 2.0f), 0.016f, 1);  // the target's heading is ignored
  const CBRG_Vector3 forward = camera.m_world.GetRow(2);
  EXPECT_NEAR(forward.y, -std::sin(0.4f), 1e-5f);  // a positive pitch looks down
  EXPECT_NEAR(forward.x, 0.0f, 1e-6f);
  ExpectPosition(0, 96 + std::sin(0.4f) * 200, -std::cos(0.4f) * 200, 0.01f);
}

TEST_F(CameraTest, FollowingTheTiltEasesTowardsItsTargetAndAddsToThePitch) {
  camera.SetFollow(1);
  camera.SetPitch(0.4f);
  camera.m_tiltTarget = 0.25f;
  camera.Update(At(0, 0, 0, 2.0f), 0.1f, 1);
  const float tilt = 0.25f * 0.1f * 1.7f;
  EXPECT_NEAR(camera.m_tilt, tilt, 1e-7f);
  // The tilt raises the view as it does behind the target; the pitch lowers it.
  EXPECT_NEAR(camera.m_world.GetRow(2).y, std::sin(tilt - 0.4f), 1e-5f);
  EXPECT_NEAR(camera.m_pitch, 0.4f, 1e-7f);  // the pitch itself stays the player's
}

TEST_F(CameraTest, ViewMatrixIsTheInverseOfTheWorldMatrix) {
  camera.Update(At(10, 20, 30, 0.7f), 0.016f, 0);
  const CBRG_Matrix product = MatrixMultiply(camera.m_world, camera.m_view);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(product.m[r][c], r == c ? 1.0f : 0.0f, 1e-4f);
  }
  CBRG_Matrix placed = At(1, 2, 3, 1.0f);
  camera.SetViewMatrix(placed);
  EXPECT_EQ(camera.m_world.m[3][2], 3.0f);
  EXPECT_NEAR(camera.m_view.m[3][0], -(1 * std::cos(1.0f) + 3 * std::sin(1.0f)), 1e-4f);
  EXPECT_NEAR(std::fabs(camera.m_orientation.y), std::sin(0.5f), 2e-3f);
}

struct ShakeCase {
  int32_t amplitude;
  int32_t low, high;
};
void PrintTo(const ShakeCase& c, std::ostream* os) { *os << "amplitude " << c.amplitude; }
const ShakeCase kShakeCases[] = {{0, 0, 0}, {1, 0, 0}, {2, -1, 0}, {5, -2, 2}};
class CameraShakeTest : public CameraTest, public ::testing::WithParamInterface<ShakeCase> {};

TEST_P(CameraShakeTest, OffsetsFollowRand15AlongRightAndUp) {
  const int32_t amplitude = GetParam().amplitude == 0 ? 1 : GetParam().amplitude;
  camera.Shake(GetParam().amplitude, 0.0f, 1.0f);
  bool sawLow = false, sawHigh = false;
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    platform::SeedRand15(seed);
    const int32_t r1 = platform::Rand15();
    const int32_t r2 = platform::Rand15();
    const int32_t oy = r1 % amplitude - amplitude / 2;
    const int32_t ox = r2 % amplitude - amplitude / 2;
    platform::SeedRand15(seed);
    camera.Update(At(0, 0, 0, 1.5707964f), 0.016f, 0);  // right is +z, up is +y
    const CBRG_Vector3 p = camera.m_world.GetRow(3);
    ASSERT_NEAR(p.y, 96.0f + static_cast<float>(oy), 1e-3f);
    ASSERT_NEAR(p.z, static_cast<float>(ox), 1e-3f);
    EXPECT_GE(oy, GetParam().low);
    EXPECT_LE(oy, GetParam().high);
    sawLow |= oy == GetParam().low;
    sawHigh |= oy == GetParam().high;
  }
  EXPECT_TRUE(sawLow && sawHigh);
  EXPECT_EQ(camera.m_shakeAmplitude, amplitude);
}
INSTANTIATE_TEST_SUITE_P(Amplitudes, CameraShakeTest, ::testing::ValuesIn(kShakeCases));

// The most negative amplitude halves without overflow: offsets r + 2^30 (r = 0..32767).
TEST_F(CameraTest, MostNegativeShakeAmplitudeOffsetsByHalfItsWidth) {
  camera.Shake(INT32_MIN, 0.0f, 1.0f);
  platform::SeedRand15(7);
  const int64_t r1 = platform::Rand15();
  const int64_t r2 = platform::Rand15();
  platform::SeedRand15(7);
  camera.Update(At(0, 0, 0, 1.5707964f), 0.016f, 0);
  const CBRG_Vector3 p = camera.m_world.GetRow(3);
  EXPECT_FLOAT_EQ(p.y, 96.0f + static_cast<float>(r1 + 1073741824));
  EXPECT_FLOAT_EQ(p.z, static_cast<float>(r2 + 1073741824));
}

TEST_F(CameraTest, ShakeEndsOutsideItsTimeWindowOrWhenStopped) {
  camera.Shake(4, 10.0f, 2.0f);
  camera.UpdateShake(11.0f);
  EXPECT_TRUE(camera.m_flags & CBRG_Camera::kShake);
  camera.UpdateShake(12.0f);
  EXPECT_TRUE(camera.m_flags & CBRG_Camera::kShake);
  camera.UpdateShake(12.5f);
  EXPECT_FALSE(camera.m_flags & CBRG_Camera::kShake);
  camera.Shake(4, 10.0f, 2.0f);
  camera.UpdateShake(9.0f);  // before the start
  EXPECT_FALSE(camera.m_flags & CBRG_Camera::kShake);
  camera.Shake(4, 10.0f, 2.0f);
  camera.StopShake();
  EXPECT_FALSE(camera.m_flags & CBRG_Camera::kShake);
}

}  // namespace
