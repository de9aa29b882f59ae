// Characters walking on a writer-made landscape with its real collision: the terrain heights of
// the loaded blocks and collision boxes filed in the patches (a wall, a platform to step off).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/world/LandscapeScene.h"
#include "engine/world/TerrainCollision.h"
#include "tests/engine/model/CharacterTestSupport.h"
#include "tests/engine/world/LandscapeTestSupport.h"

namespace {

using V3 = CBRG_Vector3;
using hx::data::TerrainHeights;

// A 24 x 24-patch landscape (origin -24000, 2000 units a patch, a vertex every 200) loaded
// from its files, with its blocks streamed in around the origin.
class CharLandWalkTest : public hx::test::CharacterFixture {
 protected:
  void SetUp() override {
    CharacterFixture::SetUp();
    Load(character);
    character.PlayAction(0, 0.0f, 0);
    land.host.log = &engineLog;
  }
  void TearDown() override {
    for (SceneBox& box : boxes) land.scene.TerrainCollision().RemoveCollider(&box);
    land.Release();
    CharacterFixture::TearDown();
  }
  void LoadLand(const TerrainHeights& heights) {
    ASSERT_EQ(land.Load(dir, renderer, heights, 0xFF, 0, 0), 0) << Logged();
    land.scene.UpdateStreaming(V3{500.0f, 0.0f, 0.0f});
    ASSERT_GT(land.scene.ResidentSlotList().Count(), 0u);
  }
  std::string Logged() const {
    std::string all;
    for (const std::string& line : logLines.lines) all += line;
    return all;
  }
  // A solid box filed into the patches it covers.
  void AddBox(const V3& centre, const V3& half) {
    boxes.reserve(4);  // the collision keeps pointers: no reallocation
    SceneBox& box = boxes.emplace_back();
    box.world.SetIdentityTranslation(centre);
    box.half = half;
    box.mask = 1;
    land.scene.TerrainCollision().AddCollider(&box);
  }
  void StandAt(float y, float z) {
    CBRG_Matrix m;
    m.SetTranslation(500.0f, y, z);
    character.SetTransform(m);
  }
  // Walks forwards (+z) at `speed` for `frames` frames of 0.05 s.
  void Walk(float speed, int frames) {
    for (int i = 0; i < frames; ++i, clock += 0.05f)
      character.MoveWithCollision(land.scene.GetCollision(), V3(0.0f, 0.0f, speed), clock, 0.05f);
  }

  CBRG_CharBase character;
  hx::test::TileLand land;
  std::vector<SceneBox> boxes;
  float clock = 0.0f;
};

TEST_F(CharLandWalkTest, WalksUpTheTerrainSlopeOnItsSurface) {
  TerrainHeights ramp;
  ramp.shape = TerrainHeights::kRamp;
  ramp.slopeZ = 0.2f;  // about 11 degrees, rising towards +z
  LoadLand(ramp);
  ASSERT_NEAR(land.scene.GetHeight(500.0f, 300.0f, nullptr), 60.0f, 0.01f);
  StandAt(0.0f, 0.0f);
  Walk(100.0f, 50);  // 250 units forwards
  EXPECT_GT(character.m_Position.z, 200.0f);
  EXPECT_NEAR(character.m_Position.y, 0.2f * character.m_Position.z, 2.0f);
  EXPECT_EQ(character.m_Sliding, 0);
  EXPECT_EQ(character.m_Falling, 0);
}

TEST_F(CharLandWalkTest, AWallBoxStopsTheWalkOnFlatGround) {
  LoadLand(TerrainHeights{});
  AddBox(V3{500.0f, 100.0f, 300.0f}, V3{200.0f, 100.0f, 20.0f});  // its near face at z = 280
  StandAt(0.0f, 0.0f);
  Walk(100.0f, 60);
  EXPECT_LT(character.m_Position.z, 280.0f);
  EXPECT_GT(character.m_Position.z, 260.0f);
  EXPECT_NEAR(character.m_Position.y, 0.0f, 1.0f);
}

TEST_F(CharLandWalkTest, SteppingOffAPlatformComesDownToTheTerrainAndAJumpLandsOnIt) {
  TerrainHeights flat;
  flat.base = 40.0f;
  LoadLand(flat);
  AddBox(V3{500.0f, 55.0f, 0.0f}, V3{100.0f, 15.0f, 100.0f});  // top at 70, edge at z = 100
  StandAt(70.0f, 0.0f);
  Walk(100.0f, 10);
  EXPECT_NEAR(character.m_Position.y, 70.0f, 1.0f);
  Walk(100.0f, 30);
  EXPECT_GT(character.m_Position.z, 100.0f);
  EXPECT_NEAR(character.m_Position.y, 40.0f, 1.0f);
  EXPECT_EQ(character.m_Falling, 0) << "stepping off an edge is no fall";

  // A running jump forwards over the terrain: rise, descend, fall, land.
  const bool fell = hx::test::RunJumpForwards(character, land.scene.GetCollision(), clock);
  EXPECT_TRUE(fell);
  EXPECT_EQ(character.m_Falling, 0);
  EXPECT_EQ(character.m_CurrentAction, 19) << "the landing after a jump forwards";
  EXPECT_NEAR(character.m_Position.y, 40.0f, 1.0f);
}

}  // namespace
