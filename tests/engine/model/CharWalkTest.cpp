// Characters walking with the real collision: a brush-built ground with a slope, a wall and a
// ledge, swept through the portal scene's collision mesh; the player's own character driven by
// its movement flags over such ground and against the taproom's walls, drawn or not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/model/ControlledCharacter.h"
#include "engine/world/CollisionMesh.h"
#include "tests/common/BrushSetWriter.h"
#include "tests/engine/model/CharacterTestSupport.h"

namespace {

using V3 = CBRG_Vector3;
using platform::S_OK;

// Adds a face whose cached plane normal points along `up`.
void AddFacing(SyntheticBrush& b, V3 p0, V3 p1, V3 p2, const V3& up) {
  const V3 n = V3::Cross(p2 - p1, p0 - p1);  // the cache reverses the vertices
  if (V3::Dot(n, up) < 0.0f) std::swap(p0, p2);
  const float a[3] = {p0.x, p0.y, p0.z}, c[3] = {p1.x, p1.y, p1.z}, d[3] = {p2.x, p2.y, p2.z};
  b.AddTriangle(a, c, d);
}

// A quad from four corners (two faces) facing `up`.
void AddQuad(SyntheticBrush& b, V3 a, V3 c, V3 d, V3 e, const V3& up) {
  AddFacing(b, a, c, d, up);
  AddFacing(b, a, d, e, up);
}

// A strip 400 long in z and 40 wide in x (x -20 to 20), in 100-unit cells: every face is
// listed in every cell.
class CharWalkTest : public hx::test::CharacterFixture {
 protected:
  void SetUp() override {
    CharacterFixture::SetUp();
    Load(character);
    character.PlayAction(0, 0.0f, 0);
  }
  void Build() {
    const auto& records = set.Records();
    uint16_t faces = 0;
    for (const BrushRecord& r : records) faces = static_cast<uint16_t>(faces + r.faceCount);
    desc.cellSize = 100.0f;
    desc.columns = 1;
    desc.rows = 5;
    desc.originX = -50.0f;
    desc.originZ = -50.0f;
    desc.cells.assign(5, {});
    for (auto& cell : desc.cells) {
      for (uint16_t brush = 0; brush < records.size(); ++brush)
        for (uint16_t face = 0; face < records[brush].faceCount; ++face) cell.push_back({brush, face});
    }
    chunk = desc.Write();
    ASSERT_EQ(mesh.LoadChunk(chunk.data(), static_cast<uint32_t>(chunk.size()), records.data(),
                             static_cast<uint32_t>(records.size())),
              0);
  }
  // Walks forwards (+z) at `speed` for `frames` frames of 0.05 s.
  void Walk(float speed, int frames) {
    for (int i = 0; i < frames; ++i)
      character.MoveWithCollision(&mesh, V3(0.0f, 0.0f, speed), 0.05f * static_cast<float>(i), 0.05f);
  }
  void StandAt(float y, float z) {
    CBRG_Matrix m;
    m.SetTranslation(0.0f, y, z);
    character.SetTransform(m);
  }
  CBRG_CharBase character;
  SyntheticBrushSet set;
  CollisionChunkDesc desc;
  std::vector<uint8_t> chunk;
  CBRG_CollisionMesh mesh;
};

TEST_F(CharWalkTest, WalksUpAGentleSlope) {
  SyntheticBrush& ground = set.Add();
  AddQuad(ground, V3(-20, 0, -50), V3(20, 0, -50), V3(20, 0, 100), V3(-20, 0, 100), V3(0, 1, 0));
  // Rising 20 over 100: about 11 degrees.
  AddQuad(ground, V3(-20, 0, 100), V3(20, 0, 100), V3(20, 20, 200), V3(-20, 20, 200), V3(0, 1, 0));
  AddQuad(ground, V3(-20, 20, 200), V3(20, 20, 200), V3(20, 20, 400), V3(-20, 20, 400), V3(0, 1, 0));
  Build();
  StandAt(0.0f, 0.0f);
  Walk(100.0f, 50);  // 250 units forwards
  EXPECT_GT(character.m_Position.z, 200.0f);
  EXPECT_NEAR(character.m_Position.y, 20.0f, 1.0f);
  EXPECT_EQ(character.m_Sliding, 0);
}

TEST_F(CharWalkTest, AWallStopsTheWalk) {
  SyntheticBrush& ground = set.Add();
  AddQuad(ground, V3(-20, 0, -50), V3(20, 0, -50), V3(20, 0, 400), V3(-20, 0, 400), V3(0, 1, 0));
  AddQuad(ground, V3(-20, 0, 150), V3(20, 0, 150), V3(20, 100, 150), V3(-20, 100, 150), V3(0, 0, -1));
  Build();
  StandAt(0.0f, 0.0f);
  Walk(100.0f, 60);
  EXPECT_LT(character.m_Position.z, 150.0f);
  EXPECT_GT(character.m_Position.z, 140.0f);
  EXPECT_NEAR(character.m_Position.y, 0.0f, 1.0f);
}

TEST_F(CharWalkTest, WalkingOffALedgeComesDownToTheGroundAndAJumpLands) {
  SyntheticBrush& ground = set.Add();
  AddQuad(ground, V3(-20, 30, -50), V3(20, 30, -50), V3(20, 30, 100), V3(-20, 30, 100), V3(0, 1, 0));
  AddQuad(ground, V3(-20, 0, 100), V3(20, 0, 100), V3(20, 0, 400), V3(-20, 0, 400), V3(0, 1, 0));
  Build();
  StandAt(30.0f, 0.0f);
  Walk(100.0f, 10);
  EXPECT_NEAR(character.m_Position.y, 30.0f, 1.0f);
  Walk(100.0f, 30);
  EXPECT_GT(character.m_Position.z, 100.0f);
  EXPECT_NEAR(character.m_Position.y, 0.0f, 1.0f);
  EXPECT_EQ(character.m_Falling, 0) << "walking off an edge is no fall";

  // A running jump forwards from the low ground: rise, descend, fall, land.
  const bool fell = hx::test::RunJumpForwards(character, &mesh, 2.0f);
  EXPECT_TRUE(fell);
  EXPECT_EQ(character.m_Falling, 0);
  EXPECT_EQ(character.m_CurrentAction, 19) << "the landing after a jump forwards";
  EXPECT_NEAR(character.m_Position.y, 0.0f, 1.0f);
}

// Setup boxes whose half extents are 0, far too small or not a number: each reads as the least
// half extent with a warning, and the walk over flat ground ends (a bounded sweep) at a finite
// place no further than the walk goes.
TEST_F(CharWalkTest, DegenerateSetupBoxesAreFlooredAndTheWalkStaysFinite) {
  SyntheticBrush& ground = set.Add();
  AddQuad(ground, V3(-20, 0, -50), V3(20, 0, -50), V3(20, 0, 400), V3(-20, 0, 400), V3(0, 1, 0));
  Build();
  for (const float half : {0.0f, 1e-30f, std::nanf("")}) {
    SCOPED_TRACE(half);
    hx::test::RendererLogCapture log;
    hx::data::BradFile setup;
    setup.boneCount = 2;
    setup.clipCount = hx::data::CharacterKit::kClipCount;
    for (uint32_t clip = 0; clip < setup.clipCount; ++clip) setup.boxes.insert(setup.boxes.end(), {0, 1, 0, half, half, half});
    dir.Write("flat.bxd", hx::test::AsString(hx::data::WriteBrad(setup)));
    ASSERT_EQ(character.LoadSetup("flat.bxd"), S_OK);
    EXPECT_TRUE(log.Contains("WARNING:: Setup box 0: half size"));
    EXPECT_FLOAT_EQ(character.GetBoundingBox()[3], CBRG_AnimModel::kLeastBoxHalfSize);
    StandAt(0.0f, 0.0f);
    Walk(100.0f, 20);  // 100 units forwards
    const V3 p = character.m_Position;
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_GE(p.z, 0.0f);
    EXPECT_LE(p.z, 100.5f);
    EXPECT_NEAR(p.y, 0.0f, 1.0f);
  }
}

// A setup without a box chunk makes the model's own box the ellipsoid: a zero, a flat and a
// not-a-number mesh box is raised to the least half extent where the sweep is made, and the
// walk over flat ground ends at a finite place no further than the walk goes.
struct MeshBoxCase {
  const char* name;
  float centre[3];
  float half[3];
};
const MeshBoxCase kMeshBoxCases[] = {
    {"Zero", {0, 0, 0}, {0, 0, 0}},
    {"Flat", {0, 1, 0}, {0.5f, 0, 0.1f}},
    {"NotANumber", {0, std::nanf(""), 0}, {std::nanf(""), std::nanf(""), std::nanf("")}},
};

TEST_F(CharWalkTest, DegenerateModelBoxesWithoutSetupBoxesAreFlooredAndTheWalkStaysFinite) {
  SyntheticBrush& ground = set.Add();
  AddQuad(ground, V3(-20, 0, -50), V3(20, 0, -50), V3(20, 0, 400), V3(-20, 0, 400), V3(0, 1, 0));
  Build();
  hx::data::BradFile setup;  // no box chunk
  setup.boneCount = 2;
  setup.clipCount = hx::data::CharacterKit::kClipCount;
  dir.Write("nobox.bxd", hx::test::AsString(hx::data::WriteBrad(setup)));
  for (const MeshBoxCase& c : kMeshBoxCases) {
    SCOPED_TRACE(c.name);
    hx::data::BrmMesh part;
    part.name = "body";
    for (int i = 0; i < 3; ++i) {
      hx::data::BrmVertex v;
      v.position[0] = static_cast<float>(i & 1);
      v.position[1] = static_cast<float>(i >> 1);
      part.vertices.push_back(v);
    }
    part.indices = {0, 1, 2};
    std::copy(c.centre, c.centre + 3, part.centre);
    std::copy(c.half, c.half + 3, part.half);
    part.palette = {0};
    hx::data::BrmInfluence influence;
    influence.weights[0] = 1.0f;
    part.influences.assign(part.vertices.size(), influence);
    hx::data::BrmModel model;
    model.meshes.push_back(part);
    model.materials.push_back({{hx::data::BrmMaterialRecord{}}});
    const std::string file = std::string(c.name) + ".brm";
    dir.Write(file, hx::test::AsString(hx::data::WriteBrm(model)));

    CBRG_CharBase walker;
    walker.SetManagers(&meshes, &effects, &messages);
    ASSERT_EQ(walker.LoadModel(file.c_str()), S_OK);
    ASSERT_EQ(walker.LoadAnimation(hx::data::CharacterKit::kSkeleton), S_OK);
    ASSERT_EQ(walker.LoadActionAndAnimList(hx::data::CharacterKit::kActionList, hx::data::CharacterKit::kAnimList), S_OK);
    ASSERT_EQ(walker.LoadSetup("nobox.bxd"), S_OK);
    walker.PlayAction(0, 0.0f, 0);
    CBRG_Matrix start;
    start.SetTranslation(0.0f, 0.0f, 0.0f);
    walker.SetTransform(start);
    for (int i = 0; i < 20; ++i)  // 100 units forwards
      walker.MoveWithCollision(&mesh, V3(0.0f, 0.0f, 100.0f), 0.05f * static_cast<float>(i), 0.05f);
    const V3 p = walker.m_Position;
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << p.x << " " << p.y << " " << p.z;
    EXPECT_GE(p.z, 0.0f);
    EXPECT_LE(p.z, 100.5f);
  }
}

// The own character's controller over brush ground: the frame's flags pick the walk (the kit's
// walk clip moves 200 units a second, after the quarter-second cross-fade from idle, during
// which the input waits), turn it and move it with collision.
enum class Ground { kFlat, kWallAhead, kSlopeUp, kSlopeDown };
using Kit = hx::data::CharacterKit;
struct ControlCase {
  const char* name;
  Ground ground;
  uint32_t flags;
  int frames;                // of 0.05 s
  float zMin, zMax;          // where it ends (it starts at z 0 on the ground)
  float turnMin, turnMax;    // radians to the right
  int32_t clip;              // the kit's clip playing at the end
};
const ControlCase kControlCases[] = {
    {"NoFlagsStandsStill", Ground::kFlat, 0x00, 20, -0.5f, 0.5f, 0.0f, 0.0f, Kit::kIdleClip},
    {"WalkOnFlatGround", Ground::kFlat, 0x01, 20, 150.0f, 200.0f, 0.0f, 0.0f, Kit::kWalkClip},
    {"RunStopsAtTheWallAhead", Ground::kWallAhead, 0x05, 60, 130.0f, 150.0f, 0.0f, 0.0f, Kit::kRunClip},
    {"WalkFollowsTheGroundUpASlope", Ground::kSlopeUp, 0x01, 25, 200.0f, 250.0f, 0.0f, 0.0f, Kit::kWalkClip},
    {"WalkFollowsTheGroundDownASlope", Ground::kSlopeDown, 0x01, 25, 200.0f, 250.0f, 0.0f, 0.0f, Kit::kWalkClip},
    {"MidSlopeStandsOnTheSlope", Ground::kSlopeUp, 0x01, 18, 120.0f, 180.0f, 0.0f, 0.0f, Kit::kWalkClip},
    // 70 degrees a second growing by the frame step, from the first frame (the cross-fade into
    // the turn clip holds back no turn); turning in place plays the turn clips, which do not move
    // the character.
    {"TurnRightInPlace", Ground::kFlat, 0x10, 10, -0.5f, 0.5f, 0.25f, 0.75f, Kit::kTurnRightClip},
    {"TurnLeftInPlace", Ground::kFlat, 0x08, 10, -0.5f, 0.5f, -0.75f, -0.25f, Kit::kTurnLeftClip},
};

// The ground's height under z on the strip of each case.
float GroundY(Ground ground, float z) {
  if (ground != Ground::kSlopeUp && ground != Ground::kSlopeDown) return 0.0f;
  const float rise = std::clamp((z - 100.0f) / 100.0f, 0.0f, 1.0f) * 20.0f;
  return ground == Ground::kSlopeUp ? rise : 20.0f - rise;
}

class ControlledWalkTest : public ::testing::WithParamInterface<ControlCase>, public CharWalkTest {
 protected:
  void SetUp() override {
    CharWalkTest::SetUp();
    Load(own);
    own.PlayAction(0, 0.0f, 0);
  }
  CBRG_ControlledCharacter own;
};

TEST_P(ControlledWalkTest, FlagsPlayTheirClipAndMoveTheCharacterWithCollisionAlongTheGround) {
  const ControlCase& c = GetParam();
  SyntheticBrush& ground = set.Add();
  const V3 up(0, 1, 0);
  switch (c.ground) {
    case Ground::kFlat:
      AddQuad(ground, V3(-20, 0, -50), V3(20, 0, -50), V3(20, 0, 400), V3(-20, 0, 400), up);
      break;
    case Ground::kWallAhead:
      AddQuad(ground, V3(-20, 0, -50), V3(20, 0, -50), V3(20, 0, 400), V3(-20, 0, 400), up);
      AddQuad(ground, V3(-20, 0, 150), V3(20, 0, 150), V3(20, 100, 150), V3(-20, 100, 150), V3(0, 0, -1));
      break;
    case Ground::kSlopeUp:
    case Ground::kSlopeDown: {
      const float low = c.ground == Ground::kSlopeUp ? 0.0f : 20.0f, high = 20.0f - low;
      AddQuad(ground, V3(-20, low, -50), V3(20, low, -50), V3(20, low, 100), V3(-20, low, 100), up);
      AddQuad(ground, V3(-20, low, 100), V3(20, low, 100), V3(20, high, 200), V3(-20, high, 200), up);
      AddQuad(ground, V3(-20, high, 200), V3(20, high, 200), V3(20, high, 400), V3(-20, high, 400), up);
      break;
    }
  }
  Build();
  CBRG_Matrix start;
  start.SetTranslation(0.0f, GroundY(c.ground, 0.0f), 0.0f);
  own.SetTransform(start);
  for (int i = 0; i < c.frames; ++i) {
    const float t = 0.05f * static_cast<float>(i);
    own.Update(t, 0);  // as drawn: ends a cross-fade once its time is over
    own.HandleMoveInput(c.flags, t, 0.05f);
    own.ApplyMovement(&mesh, t, 0.05f);
  }
  const V3 p = own.m_Matrix.GetRow(3);
  EXPECT_GE(p.z, c.zMin);
  EXPECT_LE(p.z, c.zMax);
  EXPECT_NEAR(p.x, 0.0f, 0.5f);
  EXPECT_NEAR(p.y, GroundY(c.ground, p.z), 1.0f);
  const float turned = std::atan2(own.m_Matrix.m[2][0], own.m_Matrix.m[2][2]);
  EXPECT_GE(turned, c.turnMin - 1e-4f);
  EXPECT_LE(turned, c.turnMax + 1e-4f);
  EXPECT_EQ(own.m_CurrentAnimation, c.clip);
}
INSTANTIATE_TEST_SUITE_P(Cases, ControlledWalkTest, ::testing::ValuesIn(kControlCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace


namespace {

// The inn's taproom at the demo's scale (characters 36 high, 18 wide): its floor, the front wall
// at z 0 with the doorway (x -70 to 70), the side walls at x -400 and 400, the back wall at z 800
// and the hearth against the east wall; every face in every cell of a 500-unit grid.
constexpr float kScale = 36.0f, kRadius = 18.0f, kEastWall = 400.0f;

class TaproomWallTest : public hx::test::CharacterFixture {
 protected:
  void SetUp() override {
    CharacterFixture::SetUp();
    WriteKit(hx::data::MakeCharacterKit(0xFFFF0000, "", kScale));
    Load(own);
    own.PlayAction(0, 0.0f, 0);
    SyntheticBrush& b = set.Add();
    AddQuad(b, V3(-400, 0, 0), V3(400, 0, 0), V3(400, 0, 800), V3(-400, 0, 800), V3(0, 1, 0));
    AddQuad(b, V3(70, 0, 0), V3(400, 0, 0), V3(400, 320, 0), V3(70, 320, 0), V3(0, 0, 1));
    AddQuad(b, V3(-400, 0, 0), V3(-70, 0, 0), V3(-70, 320, 0), V3(-400, 320, 0), V3(0, 0, 1));
    AddQuad(b, V3(kEastWall, 0, 0), V3(kEastWall, 0, 800), V3(kEastWall, 320, 800), V3(kEastWall, 320, 0), V3(-1, 0, 0));
    AddQuad(b, V3(-400, 0, 0), V3(-400, 0, 800), V3(-400, 320, 800), V3(-400, 320, 0), V3(1, 0, 0));
    AddQuad(b, V3(-400, 0, 800), V3(400, 0, 800), V3(400, 320, 800), V3(-400, 320, 800), V3(0, 0, -1));
    // The hearth's front and its two ends.
    AddQuad(b, V3(280, 0, 420), V3(280, 0, 700), V3(280, 120, 700), V3(280, 120, 420), V3(-1, 0, 0));
    AddQuad(b, V3(280, 0, 420), V3(400, 0, 420), V3(400, 120, 420), V3(280, 120, 420), V3(0, 0, -1));
    AddQuad(b, V3(280, 0, 700), V3(400, 0, 700), V3(400, 120, 700), V3(280, 120, 700), V3(0, 0, 1));
    desc.cellSize = 500.0f;
    desc.columns = 8;
    desc.rows = 6;
    desc.originX = -2000.0f;
    desc.originZ = -2000.0f;
    const auto& records = set.Records();
    std::vector<CollisionChunkDesc::Ref> refs;
    for (uint16_t brush = 0; brush < records.size(); ++brush)
      for (uint16_t face = 0; face < records[brush].faceCount; ++face) refs.push_back({brush, face});
    desc.cells.assign(static_cast<size_t>(desc.columns * desc.rows), refs);
    chunk = desc.Write();
    ASSERT_EQ(mesh.LoadChunk(chunk.data(), static_cast<uint32_t>(chunk.size()), records.data(),
                             static_cast<uint32_t>(records.size())),
              0);
  }
  // Stands the character at (x, z) facing `degrees` from -z towards +x (the door behind it at 0).
  void StandAt(float x, float z, float degrees) {
    CBRG_Matrix m;
    m.SetTranslation(x, 0.0f, z);
    own.SetTransform(m);
    own.RotateYaw(3.14159265f - degrees * 3.14159265f / 180.0f);
  }
  // Frames of 1/30 s with the flags held; drawn, the frame's update ends cross-fades as the
  // visible list does, undrawn (its cell out of the camera's sight) only the input step runs.
  V3 Hold(uint32_t flags, int frames) {
    for (int i = 0; i < frames; ++i) {
      time += 1.0f / 30.0f;
      if (drawn) own.Update(time, 0);
      own.HandleMoveInput(flags, time, 1.0f / 30.0f);
      own.ApplyMovement(&mesh, time, 1.0f / 30.0f);
    }
    return own.m_Matrix.GetRow(3);
  }
  static float Flat(const V3& a, const V3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

  CBRG_ControlledCharacter own;
  SyntheticBrushSet set;
  CollisionChunkDesc desc;
  std::vector<uint8_t> chunk;
  CBRG_CollisionMesh mesh;
  float time = 0.0f;
  bool drawn = true;
};

struct WallCase {
  const char* name;
  float x, z, degrees;  // the start and the way walked, from -z towards +x
  bool drawn;
};
// The newcomer's walk: from (0, 152) at 30 degrees to the front wall, along it into the east
// corner. Then head on into the east wall, obliquely into it (sliding down to the corner, or up
// to the hearth), and along the front wall into the corner.
const WallCase kWallCases[] = {
    {"ReportedIntoTheCorner", 0.0f, 152.0f, 30.0f, true},
    {"ReportedIntoTheCornerUndrawn", 0.0f, 152.0f, 30.0f, false},
    {"HeadOnIntoTheEastWall", 0.0f, 300.0f, 90.0f, true},
    {"ObliquelyDownTheEastWall", 0.0f, 300.0f, 60.0f, true},
    {"ObliquelyUpTheEastWallToTheHearth", 0.0f, 300.0f, 115.0f, true},
    {"AlongTheFrontWallIntoTheCornerUndrawn", 200.0f, 300.0f, 20.0f, false},
    {"HeadOnIntoTheEastWallUndrawn", 0.0f, 300.0f, 90.0f, false},
};

class TaproomWallCaseTest : public TaproomWallTest, public ::testing::WithParamInterface<WallCase> {};

// Walked against the wall until it stops, the character walks back away from it with the
// backward key, and forwards again after turning away, drawn or not.
TEST_P(TaproomWallCaseTest, PushedAgainstTheWallTheCharacterWalksBackAndAwayAfterTurning) {
  const WallCase& c = GetParam();
  drawn = c.drawn;
  StandAt(c.x, c.z, c.degrees);
  V3 at = Hold(CBRG_ControlledCharacter::kMove, 450);  // 15 s: far longer than the way to the wall and along it
  const V3 pressed = Hold(CBRG_ControlledCharacter::kMove, 15);
  EXPECT_LT(Flat(at, pressed), 1.0f) << "not against the wall yet";
  EXPECT_LE(pressed.x, kEastWall - kRadius + 0.5f);
  EXPECT_GE(pressed.z, kRadius - 0.5f);
  at = Hold(0, 15);
  const V3 back = Hold(CBRG_ControlledCharacter::kMove | CBRG_ControlledCharacter::kBackwards, 30);
  EXPECT_GT(Flat(at, back), 60.0f) << "1 s backwards from " << at.x << "," << at.z;
  // Back against the wall, then a half turn right and on forwards.
  Hold(CBRG_ControlledCharacter::kMove, 60);
  at = Hold(0, 15);
  Hold(CBRG_ControlledCharacter::kTurnRight, 45);
  const V3 away = Hold(CBRG_ControlledCharacter::kMove, 30);
  EXPECT_GT(Flat(at, away), 50.0f) << "1 s forwards after turning from " << at.x << "," << at.z;
  EXPECT_EQ(own.m_Blending, 0);
}
INSTANTIATE_TEST_SUITE_P(Walks, TaproomWallCaseTest, ::testing::ValuesIn(kWallCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Placed facing the east wall with its body reaching into it (up to 3 units, and in the corner
// into both walls) as a server's place may put it: backwards, along the wall and away after a
// turn, each walk moves the character.
struct SkinCase {
  const char* name;
  float x, z;
};
const SkinCase kSkinCases[] = {
    {"Touching", kEastWall - kRadius, 300.0f},
    {"AThirdIn", kEastWall - kRadius + 0.3f, 300.0f},
    {"OneIn", kEastWall - kRadius + 1.0f, 300.0f},
    {"ThreeIn", kEastWall - kRadius + 3.0f, 300.0f},
    {"OneIntoBothWallsOfTheCorner", kEastWall - kRadius + 1.0f, kRadius - 1.0f},
};

class TaproomSkinTest : public TaproomWallTest, public ::testing::WithParamInterface<SkinCase> {};

TEST_P(TaproomSkinTest, StartedInsideTheWallsSkinTheCharacterWalksBackAlongAndAway) {
  const SkinCase& c = GetParam();
  const struct {
    const char* what;
    float degrees;  // facing at the start
    uint32_t flags;
    float least;  // units moved in 1 s
  } walks[] = {
      {"backwards from the wall", 90.0f, CBRG_ControlledCharacter::kMove | CBRG_ControlledCharacter::kBackwards, 60.0f},
      {"forwards away from the wall", 270.0f, CBRG_ControlledCharacter::kMove, 80.0f},
      {"forwards along the wall", 180.0f, CBRG_ControlledCharacter::kMove, 40.0f},
  };
  for (const auto& w : walks) {
    SCOPED_TRACE(w.what);
    StandAt(c.x, c.z, w.degrees);
    const V3 start = own.m_Matrix.GetRow(3);
    const V3 end = Hold(w.flags, 30);
    EXPECT_GT(Flat(start, end), w.least) << "from " << start.x << "," << start.z << " to " << end.x << "," << end.z;
    EXPECT_LE(end.x, std::max(start.x, kEastWall - kRadius) + 0.01f) << "no deeper into the wall";
    Hold(0, 15);
  }
}
INSTANTIATE_TEST_SUITE_P(Starts, TaproomSkinTest, ::testing::ValuesIn(kSkinCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Undrawn, a jump in place still takes off, falls and lands, and the walk goes on after it.
TEST_F(TaproomWallTest, UndrawnAJumpEndsAndTheWalkGoesOn) {
  drawn = false;
  StandAt(0.0f, 300.0f, 90.0f);
  Hold(0, 100);  // past the three seconds between jumps
  Hold(CBRG_ControlledCharacter::kJump, 1);
  EXPECT_NE(own.m_Jumping, 0);
  Hold(0, 90);
  EXPECT_EQ(own.m_Jumping, 0);
  EXPECT_EQ(own.m_Falling, 0);
  const V3 at = own.m_Matrix.GetRow(3);
  EXPECT_GT(Flat(at, Hold(CBRG_ControlledCharacter::kMove, 30)), 80.0f);
}

}  // namespace
