// Playback on a skeleton: looping and ends, key mixing, cross-fades, overlays with their fades
// and bone weights, position and bind overrides, and event firing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/mesh/Skeleton.h"
#include "tools/writers/DataWriters.h"

namespace {

using hx::data::BrgaBlock;
using hx::data::BrgaClip;
using platform::E_FAIL;
using platform::S_OK;

// Clip 0 "walk": 11 frames of 100 ms (1 s); clip 1 "wave": 11 frames of 100 ms; clip 2 "run":
// 31 frames of 33 ms (30 fps). Bone b in clip c stands at x = 100 c + frame, y = b. Bone 1
// has weight 0 in clip 1; bone 0 has weight 1 everywhere.
BrgaBlock Block(uint32_t bone, uint32_t clip, const BrgaClip& header) {
  BrgaBlock block;
  for (uint32_t f = 0; f < header.frameCount; ++f) {
    block.positions.insert(block.positions.end(), {100.0f * static_cast<float>(clip) + static_cast<float>(f),
                                                   static_cast<float>(bone), 0.0f});
    block.rotations.insert(block.rotations.end(), {0.0f, 0.0f, 0.0f, 1.0f});
  }
  block.weight = (bone == 1 && clip == 1) ? 0.0f : 1.0f;
  return block;
}

class Receiver : public IBRG_CommandReceiver {
 public:
  void ExecuteCommand(EventKey* key, float, const EventSource&) override { fired.push_back(key->command.params[0]); }
  std::vector<uint32_t> fired;
};

class PlaybackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<hx::data::BrgaBone> bones(2);
    bones[0].name = "root";
    bones[1].name = "child";
    bones[1].parent = 0;
    bones[1].bind[12] = -5.0f;
    hx::data::BrgaFile file =
        hx::data::MakeBrga(bones, {{"walk", 11, 100, 0}, {"wave", 11, 100, 0}, {"run", 31, 33, 0}}, Block);
    file.events = std::vector<hx::data::EventTrackRecord>{
        {{128, {1, 0}, 0, 0.0f}, {128, {2, 0}, 0, 0.5f}}, {}, {}};
    const std::vector<uint8_t> image = hx::data::WriteBrga(file);
    ASSERT_EQ(skeleton.ReadAnimation(image.data(), image.size(), 0, 1), S_OK);
    state.receiver = &receiver;
  }
  float RootX() const { return skeleton.Bones()[0].world.m[3][0]; }
  // The child's own x (its world x minus the root's, the hierarchy adds them).
  float ChildX() const { return skeleton.Bones()[1].world.m[3][0] - RootX(); }

  CBRG_Skeleton skeleton;
  AnimPlayState state;
  Receiver receiver;
  CBRG_Matrix world;
};

TEST_F(PlaybackTest, ALoopingClipWrapsAndANonLoopingOneEndsOnItsLastKey) {
  ASSERT_EQ(skeleton.StartClip(0, 10.0f, 1, &state), S_OK);
  EXPECT_EQ(skeleton.Advance(12.25f, world, &state), 0);
  EXPECT_NEAR(RootX(), 2.5f, 1e-4f);
  ASSERT_EQ(skeleton.StartClip(0, 10.0f, 0, &state), S_OK);
  EXPECT_EQ(skeleton.Advance(10.5f, world, &state), 0);
  EXPECT_NEAR(RootX(), 5.0f, 1e-4f);
  EXPECT_EQ(skeleton.Advance(11.0f, world, &state), 1);
  EXPECT_EQ(skeleton.Advance(13.0f, world, &state), 1);
  EXPECT_NEAR(RootX(), 10.0f, 1e-4f);
  EXPECT_EQ(skeleton.StartClip(3, 0.0f, 0, &state), E_FAIL);
  EXPECT_EQ(state.primary.clip, 0);
}

TEST_F(PlaybackTest, AFractionalFrameMixesTheTwoKeys) {
  ASSERT_EQ(skeleton.StartClip(2, 0.0f, 0, &state), S_OK);
  skeleton.Advance(0.05f, world, &state);
  EXPECT_EQ(state.primary.frame, 1);
  EXPECT_NEAR(state.primary.fraction, 0.5f, 1e-4f);
  EXPECT_NEAR(RootX(), 201.5f, 1e-3f);
}

TEST_F(PlaybackTest, WorldAndSkinMatricesFollowTheHierarchyAndBind) {
  CBRG_Matrix placed;
  placed.SetTranslation(0.0f, 0.0f, 7.0f);
  ASSERT_EQ(skeleton.StartClip(0, 0.0f, 0, &state), S_OK);
  skeleton.Advance(0.3f, placed, &state);
  const SkeletonBone& child = skeleton.Bones()[1];
  EXPECT_NEAR(child.world.m[3][0], 6.0f, 1e-4f);  // 3 + 3
  EXPECT_NEAR(child.world.m[3][1], 1.0f, 1e-4f);
  EXPECT_NEAR(child.world.m[3][2], 7.0f, 1e-4f);
  EXPECT_NEAR(child.skin.m[3][0], 1.0f, 1e-4f);  // bind moves by -5 first
  // Overrides from a setup: the child stands at (9, 0, 0) and binds without a move.
  std::vector<float> positions = {0, 0, 0, 9, 0, 0};
  std::vector<float> binds(32, 0.0f);
  for (int i : {0, 5, 10, 15, 16, 21, 26, 31}) binds[i] = 1.0f;
  state.primary.positionOverrides = positions.data();
  state.primary.bindOverrides = binds.data();
  skeleton.Advance(0.3f, placed, &state);
  EXPECT_NEAR(child.world.m[3][0], 12.0f, 1e-4f);
  EXPECT_NEAR(child.skin.m[3][0], 12.0f, 1e-4f);
  EXPECT_NEAR(skeleton.Bones()[0].world.m[3][0], 3.0f, 1e-4f);  // the root keeps its clip position
}

TEST_F(PlaybackTest, ACrossFadeWeightsTheSecondClipByElapsedTime) {
  skeleton.StartBlend(0, 1, 0.0f, 0.25f, 0.0f, 0.0f, 0, &state);
  EXPECT_EQ(state.primary.mode, 3);
  skeleton.Advance(0.125f, world, &state);
  EXPECT_NEAR(state.primary.weight, 0.5f, 1e-5f);
  // x: walk 1.25 and wave 101.25 mixed half and half.
  EXPECT_NEAR(RootX(), 51.25f, 1e-3f);
  skeleton.StartBlend(0, 5, 1.0f, 0.25f, 0.0f, 0.0f, 1, &state);  // not a clip: nothing changes
  EXPECT_EQ(state.secondary.clip, 1);
  EXPECT_EQ(state.startTime, 0.0f);
}

TEST_F(PlaybackTest, AnOverlayFadesInAndOutAndEnds) {
  ASSERT_EQ(skeleton.StartClip(0, 0.0f, 1, &state), S_OK);
  ASSERT_EQ(skeleton.StartOverlay(1, 5.0f, 0, &state), S_OK);
  EXPECT_FLOAT_EQ(state.overlay.inverseBlendDuration, 6.6666665f);
  const float times[] = {5.075f, 5.5f, 5.925f};
  const float weights[] = {0.5f, 1.0f, 0.5f};
  for (int i = 0; i < 3; ++i) {
    skeleton.Advance(times[i], world, &state);
    EXPECT_NEAR(state.overlay.weight, weights[i], 1e-4f) << times[i];
  }
  EXPECT_FALSE(skeleton.OverlayFinished(state, 5.925f));
  skeleton.Advance(6.0f, world, &state);
  EXPECT_EQ(state.overlay.clips, nullptr);
  EXPECT_EQ(state.overlay.clip, -1);
  EXPECT_NEAR(RootX(), 0.0f, 1e-4f);  // the primary clip alone, wrapped to 0
  EXPECT_TRUE(skeleton.OverlayFinished(state, 6.0f));
}

TEST_F(PlaybackTest, OverlayWeightsMixBonesAndAZeroWeightBoneFollowsThePrimary) {
  ASSERT_EQ(skeleton.StartClip(0, 0.0f, 0, &state), S_OK);
  ASSERT_EQ(skeleton.StartOverlay(1, 0.0f, 1, &state), S_OK);
  skeleton.Advance(0.5f, world, &state);
  // Root: weights 1 and 1: (105 + 5) / 2. Child: weight 0 in the overlay clip: 5.
  EXPECT_NEAR(RootX(), 55.0f, 1e-3f);
  EXPECT_NEAR(ChildX(), 5.0f, 1e-3f);
}

TEST_F(PlaybackTest, ZeroWeightsInBothClipsGiveTheBasePose) {
  // Clip 1 as both the primary and the overlay: the child weighs 0 in each.
  ASSERT_EQ(skeleton.StartClip(1, 0.0f, 0, &state), S_OK);
  ASSERT_EQ(skeleton.StartOverlay(1, 0.0f, 1, &state), S_OK);
  skeleton.Advance(0.5f, world, &state);
  EXPECT_TRUE(std::isfinite(skeleton.Bones()[1].world.m[3][0]));
  EXPECT_NEAR(ChildX(), 105.0f, 1e-3f);
}

TEST_F(PlaybackTest, AnOverlayStartedInTheFutureEndsAtOnce) {
  ASSERT_EQ(skeleton.StartClip(0, 0.0f, 0, &state), S_OK);
  ASSERT_EQ(skeleton.StartOverlay(1, 9.0f, 0, &state), S_OK);
  skeleton.Advance(0.5f, world, &state);
  EXPECT_EQ(state.overlay.clips, nullptr);
  EXPECT_NEAR(RootX(), 5.0f, 1e-4f);
}

TEST_F(PlaybackTest, EventsFireAsTimePassesButNotAtZeroOnALateFirstUpdate) {
  ASSERT_EQ(skeleton.StartClip(0, 0.0f, 1, &state), S_OK);
  skeleton.AdvanceEvents(0.2f, &state);
  EXPECT_TRUE(receiver.fired.empty());
  skeleton.AdvanceEvents(0.6f, &state);
  EXPECT_EQ(receiver.fired, (std::vector<uint32_t>{2}));
  skeleton.AdvanceEvents(1.1f, &state);  // wrapped: below the last time, nothing
  EXPECT_EQ(receiver.fired.size(), 1u);
}

}  // namespace
