// Key tracks, the colour byte rule and the element kinds' updates: model colour, sprite
// frames, facing, particles (seeded generator) and trails.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/world/VFXEffect.h"
#include "renderer/Renderer.h"
#include "tests/engine/world/VFXTestSupport.h"

namespace {

using hx::data::BrfxElement;
using hx::data::BrfxFile;
using hx::data::BrfxKey;
using platform::S_OK;

// ---- Key tracks and colours

void Fill(CBRG_VFXKeyTrack& track, std::initializer_list<float> times, bool pooled) {
  // The key's time is stored as its alpha too, so a test can read from a->alpha or b->alpha which
  // key Find picked.
  std::vector<VFXKeyRecord<VFXColourKey>> records;
  for (float t : times) records.push_back({t, VFXColourKey{0, t, 0, 0, 0}});
  track.Build(records, pooled);
}

// The same expectations run with pooled and separately stored values, since the storage must not
// change what Find answers.
TEST(VFXKeyTrackTest, FindPicksTheKeyPairAndFraction) {
  for (bool pooled : {false, true}) {
    SCOPED_TRACE(pooled);
    CBRG_VFXKeyTrack empty;
    float f = -1.0f;
    const VFXColourKey* a = nullptr;
    const VFXColourKey* b = nullptr;
    // With no keys Find returns false and leaves its outputs alone; f starts at -1 and the
    // pointers at null so that a write would show.
    EXPECT_FALSE(empty.Find(1.0f, &f, &a, &b));
    EXPECT_EQ(a, nullptr);
    EXPECT_FLOAT_EQ(f, -1.0f);

    CBRG_VFXKeyTrack one;
    Fill(one, {2.0f}, pooled);
    // One key serves times before and after it: both pointers name that key and the fraction is 0,
    // so a blend gives its value unchanged.
    for (float t : {1.0f, 5.0f}) {
      ASSERT_TRUE(one.Find(t, &f, &a, &b));
      EXPECT_EQ(a, b);
      EXPECT_FLOAT_EQ(a->alpha, 2.0f);
      EXPECT_FLOAT_EQ(f, 0.0f);
    }
    CBRG_VFXKeyTrack three;
    Fill(three, {0.0f, 1.0f, 3.0f}, pooled);
    // The span is the inverse of the gap between keys, which spares Find a division: 1 / (1 - 0) =
    // 1 for the first key. The last key has no successor and shows 1 / (3 - 1) = 0.5, the gap
    // before it.
    EXPECT_FLOAT_EQ(three.Keys()[0].span, 1.0f);
    EXPECT_FLOAT_EQ(three.Keys()[2].span, 0.5f);
    // Time 2 lies between the keys at 1 and 3, so the fraction is (2 - 1) * 0.5 = 0.5.
    ASSERT_TRUE(three.Find(2.0f, &f, &a, &b));
    EXPECT_FLOAT_EQ(a->alpha, 1.0f);
    EXPECT_FLOAT_EQ(b->alpha, 3.0f);
    EXPECT_FLOAT_EQ(f, 0.5f);
    // A time exactly on a key belongs to the pair that ends there: keys 0 and 1 with fraction 1,
    // not keys 1 and 2 with fraction 0. The blend is the same, but whatever is read from the
    // earlier key alone changes only after that time.
    ASSERT_TRUE(three.Find(1.0f, &f, &a, &b));
    EXPECT_FLOAT_EQ(a->alpha, 0.0f);
    EXPECT_FLOAT_EQ(b->alpha, 1.0f);
    EXPECT_FLOAT_EQ(f, 1.0f);
    CBRG_VFXKeyTrack copy;
    copy.CopyFrom(three, sizeof(VFXColourKey));
    EXPECT_EQ(copy.Count(), 3u);
    EXPECT_EQ(copy.Pooled(), pooled);
    // The values must be duplicated, not shared, while the storage mode carries over from the
    // source.
    EXPECT_NE(copy.Keys()[1].value, three.Keys()[1].value);
  }
}

TEST(VFXColourTest, ChannelsTruncateAndKeepTheLowByteOutOfRange) {
  struct Row {
    float value;
    uint32_t byte;
  };
  // A channel is value * 255 cut to an integer, of which the low byte is kept without clamping.
  // 0.999 gives 254.7 and so 254; 1.5 gives 382, whose low byte is 126; -0.2 gives -51, whose low
  // byte is 0xCD. 1e30 is beyond the integer range and must come out as 0.
  const Row rows[] = {{0.999f, 254}, {1.0f, 255}, {0.5f, 127}, {1.5f, 382 & 0xFF}, {-0.2f, 0xCD}, {1e30f, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    // The first argument fills the top byte and the last one the bottom byte; both ends are tried
    // so that the rule is not tied to one channel.
    EXPECT_EQ(VFXColour(row.value, 0, 0, 0) >> 24, row.byte);
    EXPECT_EQ(VFXColour(0, 0, 0, row.value), row.byte);
  }
  // Full first and second arguments fill the top two bytes, which fixes the argument order as
  // alpha, red, green, blue.
  EXPECT_EQ(VFXColour(1.0f, 1.0f, 0.0f, 0.0f), 0xFFFF0000u);
}

// ---- Element kinds

class VFXElementTest : public hx::test::VFXFixture {
 protected:
  void SetUp() override {
    ASSERT_EQ(Start(WindowedConfig()), S_OK);
    WriteSheets();
    // Emitters draw from a shared generator, so a fixed seed gives each test the same particles
    // whatever ran before it.
    platform::SeedRand15(1);
  }
  // Passes one element through the file reader and returns what the effect built from it. The
  // effect keeps the element, so the pointer must not outlive it. The 100 second duration keeps
  // the times used by these tests within the first cycle. EXPECT is used because gtest's ASSERT
  // needs a void function; callers check the pointer instead.
  CBRG_VFXElement* ReadOne(CBRG_VFXEffect& effect, const BrfxElement& element) {
    BrfxFile file;
    file.duration = 100.0f;
    file.elements = {element};
    EXPECT_EQ(ReadInto(effect, file), S_OK);
    return effect.Element(0);
  }
};

TEST_F(VFXElementTest, ModelColourKeysInterpolateAndStopHides) {
  BrfxElement e = hx::test::ModelElement();
  BrfxKey k0;
  k0.values = {0.5f, 1, 1, 1};
  BrfxKey k1 = k0;
  k1.time = 1.0f;
  k1.values[0] = 1.0f;
  e.keys = {k0, k1};
  CBRG_VFXEffect effect;
  auto* model = static_cast<CBRG_VFXModelElement*>(ReadOne(effect, e));
  ASSERT_NE(model, nullptr);
  effect.Start(0.0f);
  effect.Update(0.5f);
  // Halfway between alpha 0.5 and 1.0 is 0.75, and 0.75 * 255 = 191.25 is cut to 191.
  EXPECT_EQ(model->m_Colour >> 24, 191u);
  EXPECT_EQ(model->m_Hidden, 0u);
  effect.Stop();
  // At 0.6 the effect is far from its end, so it is the stop that hides the model and not the
  // duration running out.
  effect.Update(0.6f);
  EXPECT_EQ(model->m_Hidden, 1u);
}

TEST_F(VFXElementTest, SpriteFrameFollowsRateAndStartFrame) {
  struct Row {
    float rate;
    uint32_t start;
    float time;
    uint32_t frame;
  };
  // The frame is start + rate * time, cut to an integer and wrapped at the sheet's eight frames: 3
  // + 12 = 15 wraps to 7, and 9 wraps to 1. A rate of 0 shows frame 0 even though the start frame
  // is 3.
  const Row rows[] = {{10.0f, 3, 1.25f, 7}, {0.0f, 3, 1.25f, 0}, {1.0f, 0, 9.5f, 1}};
  for (const Row& row : rows) {
    BrfxElement e = hx::test::SpriteElement();
    e.frameRate = row.rate;
    e.startFrame = row.start;
    CBRG_VFXEffect effect;
    auto* sprite = static_cast<CBRG_VFXSprite*>(ReadOne(effect, e));
    ASSERT_NE(sprite, nullptr);
    effect.Start(0.0f);
    effect.Update(row.time);
    EXPECT_EQ(sprite->m_Frame, row.frame) << row.rate;
  }
}

TEST_F(VFXElementTest, FacingSpriteIsDrawnOnlyWhileFacingTheCamera) {
  CBRG_Matrix view;  // camera at the origin looking along +z
  renderer.SetViewMatrix(view);
  // After the sign change below, the z row is (0, 0, -1) at 0 degrees, straight against the view
  // direction. At 90 degrees it lies along the x axis, side on to the view, and nothing may be
  // queued.
  for (float degrees : {0.0f, 90.0f}) {
    BrfxElement e = hx::test::FacingElement();
    CBRG_Matrix turn;
    turn.SetRotationY(degrees * 3.14159265f / 180.0f);
    // The element's z axis points back at the camera at 0 degrees.
    turn.m[2][0] = -turn.m[2][0];
    turn.m[2][1] = -turn.m[2][1];
    turn.m[2][2] = -turn.m[2][2];
    std::memcpy(e.matrix, turn.m, sizeof(e.matrix));
    CBRG_VFXEffect effect;
    auto* facing = static_cast<CBRG_VFXFacingSprite*>(ReadOne(effect, e));
    ASSERT_NE(facing, nullptr);
    effect.Start(0.0f);
    effect.Update(0.1f);
    // Empties the batches first, so the count read below is what this one Render call added.
    system.ResetBatches();
    effect.Render(0);
    EXPECT_EQ(facing->m_pBatch->m_SpriteCount, degrees == 0.0f ? 1u : 0u) << degrees;
  }
}

TEST_F(VFXElementTest, TenParticlesOfLifeOneShowForOneSecond) {
  BrfxElement e = hx::test::EmitterElement(10);
  e.params.speed = 1.0f;
  CBRG_VFXEffect effect;
  auto* emitter = static_cast<CBRG_VFXEmitter*>(ReadOne(effect, e));
  ASSERT_NE(emitter, nullptr);
  effect.Start(0.0f);
  // Birth happens in an update, not in Start, so this one at time 0 brings the particles to life
  // with age 0.
  effect.Update(0.0f);
  EXPECT_EQ(emitter->m_Live.size(), 10u);
  effect.Update(0.5f);
  EXPECT_EQ(emitter->m_Live.size(), 10u);
  EXPECT_FLOAT_EQ(emitter->m_Live[0]->position[1], 0.5f);  // along +y at speed 1
  // A particle whose age equals its life still counts as live; it leaves in the first update after
  // that, here at 1.2.
  effect.Update(1.0f);
  EXPECT_EQ(emitter->m_Live.size(), 10u);
  effect.Update(1.2f);
  EXPECT_EQ(emitter->m_Live.size(), 0u);
  effect.Update(3.0f);
  EXPECT_EQ(emitter->m_Live.size(), 0u);  // never born again without recycling
  // Every particle was live at once, yet the list kept its room for ten: a restart of the effect
  // (a cached one made again) keeps the same list.
  EXPECT_EQ(emitter->m_Live.capacity(), 10u);
  // The address is noted because the capacity would also read 10 if the list had been freed and
  // reserved anew.
  const VFXParticle* const* list = emitter->m_Live.data();
  effect.Start(4.0f);
  effect.Update(4.0f);
  EXPECT_EQ(emitter->m_Live.size(), 10u);
  EXPECT_EQ(emitter->m_Live.data(), list);
}

TEST_F(VFXElementTest, RecycledParticlesAreBornAgainAfterTheirNewDelay) {
  BrfxElement e = hx::test::EmitterElement(4);
  e.params.flags = VFX_EMIT_RECYCLE;
  e.params.delayBase = 0.25f;
  CBRG_VFXEffect effect;
  auto* emitter = static_cast<CBRG_VFXEmitter*>(ReadOne(effect, e));
  ASSERT_NE(emitter, nullptr);
  effect.Start(0.0f);
  effect.Update(0.0f);
  EXPECT_EQ(emitter->m_Live.size(), 0u);  // waiting for the delay
  effect.Update(0.3f);  // the delay runs out in this update; birth comes with the next
  EXPECT_EQ(emitter->m_Live.size(), 0u);
  effect.Update(0.35f);
  EXPECT_EQ(emitter->m_Live.size(), 4u);
  // Born at 0.35, they are 1.05 old here, past their life of one second. The long step ages them
  // in full; the half-second limit applies to movement.
  effect.Update(1.4f);  // expired: initialised again with a new delay
  EXPECT_EQ(emitter->m_Live.size(), 0u);
  EXPECT_FLOAT_EQ(emitter->m_pParticles[0].delay, 0.25f);
  // The new delay needs the same two updates as the first: this one uses it up and the next gives
  // birth.
  effect.Update(1.7f);
  effect.Update(1.75f);
  EXPECT_EQ(emitter->m_Live.size(), 4u);
}

TEST_F(VFXElementTest, TimedBurstsOfThreeEveryPointTwoSeconds) {
  BrfxElement e = hx::test::EmitterElement(5);
  e.params.flags = VFX_EMIT_TIMED;
  e.params.delayBase = 0.2f;
  e.params.burstCount = 3;
  // A long life keeps expiry out of the count, so the numbers below come from the bursts alone.
  e.params.lifeBase = 10.0f;
  CBRG_VFXEffect effect;
  auto* emitter = static_cast<CBRG_VFXEmitter*>(ReadOne(effect, e));
  ASSERT_NE(emitter, nullptr);
  effect.Start(0.0f);
  effect.Update(0.1f);
  EXPECT_EQ(emitter->m_Live.size(), 0u);
  // An update landing exactly on the due time already fires the burst.
  effect.Update(0.2f);
  EXPECT_EQ(emitter->m_Live.size(), 3u);
  effect.Update(0.3f);
  EXPECT_EQ(emitter->m_Live.size(), 3u);
  effect.Update(0.4f);
  EXPECT_EQ(emitter->m_Live.size(), 5u);  // only two free slots
}

TEST_F(VFXElementTest, StepsLongerThanHalfASecondMoveAsHalfASecond) {
  BrfxElement e = hx::test::EmitterElement(1);
  e.params.speed = 1.0f;
  e.params.lifeBase = 10.0f;
  CBRG_VFXEffect effect;
  auto* emitter = static_cast<CBRG_VFXEmitter*>(ReadOne(effect, e));
  ASSERT_NE(emitter, nullptr);
  effect.Start(0.0f);
  effect.Update(0.0f);
  // The step is 2 seconds, but at speed 1 the particle moves 1 * 0.5. The long life keeps it alive
  // through the step.
  effect.Update(2.0f);
  EXPECT_FLOAT_EQ(emitter->m_pParticles[0].position[1], 0.5f);
}

TEST_F(VFXElementTest, FramesWrapWithTheCycleFlagAndHoldWithout) {
  for (uint32_t flags : {VFX_EMIT_CYCLE_FRAMES, 0u}) {
    BrfxElement e = hx::test::EmitterElement(1);
    e.params.frameTime = 0.1f;
    e.params.startFrame = 4;
    e.params.framesPerParticle = 4;
    e.params.frameLimit = 16;
    e.params.flags = flags;
    e.params.lifeBase = 10.0f;
    CBRG_VFXEffect effect;
    auto* emitter = static_cast<CBRG_VFXEmitter*>(ReadOne(effect, e));
    ASSERT_NE(emitter, nullptr);
    // The frame range is set while the element is read, before Start. The last frame is inclusive:
    // 4 + 4 - 1 = 7, inside the limit of 16.
    EXPECT_EQ(emitter->m_pParticles[0].firstFrame, 4);
    EXPECT_EQ(emitter->m_pParticles[0].lastFrame, 7);
    effect.Start(0.0f);
    effect.Update(0.0f);
    // 0.62 / 0.1 is six whole frames, and 0.62 stays clear of rounding at the 0.6 edge. Cycling
    // gives 4 + 6 % 4 = 6; without the flag the count stops at the last frame, 7.
    effect.Update(0.62f);
    EXPECT_EQ(emitter->m_pParticles[0].frame, flags != 0 ? 6 : 7);
  }
}

TEST_F(VFXElementTest, StartFramesAtTheIntegerLimitsBeginAtFrameZero) {
  // INT32_MAX plus the start range does not fit an int32_t, and signed overflow is undefined in
  // C++. Both limits lie outside the 16 frames and must fall back to frame 0, with 0 + 2 - 1 = 1
  // as the last frame.
  for (int32_t start : {INT32_MIN, INT32_MAX}) {
    BrfxElement e = hx::test::EmitterElement(1);
    e.params.startFrame = start;
    e.params.startRange = 4;
    e.params.framesPerParticle = 2;
    e.params.frameLimit = 16;
    e.params.lifeBase = 10.0f;
    CBRG_VFXEffect effect;
    auto* emitter = static_cast<CBRG_VFXEmitter*>(ReadOne(effect, e));
    ASSERT_NE(emitter, nullptr) << start;
    EXPECT_EQ(emitter->m_pParticles[0].firstFrame, 0) << start;
    EXPECT_EQ(emitter->m_pParticles[0].lastFrame, 1) << start;
  }
}

TEST_F(VFXElementTest, LevelOfDetailThinsParticlesAndStoppingEndsBirths) {
  BrfxElement e = hx::test::EmitterElement(9);
  CBRG_VFXEffect effect;
  auto* emitter = static_cast<CBRG_VFXEmitter*>(ReadOne(effect, e));
  ASSERT_NE(emitter, nullptr);
  effect.Start(0.0f);
  effect.Update(0.0f);
  ASSERT_EQ(emitter->m_Live.size(), 9u);
  // Nine particles split evenly into thirds: level 1 draws two thirds, level 2 one third, and
  // level 5 none.
  const struct {
    uint32_t lod;
    uint32_t drawn;
  } rows[] = {{0, 9}, {1, 6}, {2, 3}, {5, 0}};
  for (const auto& row : rows) {
    system.ResetBatches();
    effect.Render(row.lod);
    EXPECT_EQ(emitter->m_pBatch->m_SpriteCount, row.drawn) << row.lod;
  }
  // Stopped before a recycled rebirth: the particles alive finish, none follow.
  effect.Stop();
  effect.Update(0.5f);
  // The full nine are still live, so the levels above thinned the drawing and not the particles
  // themselves.
  EXPECT_EQ(emitter->m_Live.size(), 9u);
  EXPECT_EQ(emitter->m_Emitting, 0u);
}

TEST_F(VFXElementTest, StandingTrailKeepsAtMostTwoSamples) {
  CBRG_VFXEffect effect;
  auto* trail = static_cast<CBRG_VFXTrail*>(ReadOne(effect, hx::test::TrailElement()));
  ASSERT_NE(trail, nullptr);
  effect.Start(0.0f);
  // Two seconds of updates without movement: samples must not pile up on one spot.
  for (int i = 1; i <= 40; ++i) {
    effect.Update(0.05f * static_cast<float>(i));
    EXPECT_LE(trail->m_SampleCount, 2) << i;
  }
  // A sample contributes two vertices, one for each edge of the strip, so two samples give at most
  // four.
  EXPECT_EQ(trail->m_Item.vertexCount <= 4, true);
}

TEST_F(VFXElementTest, MovingTrailGrowsAndTheCutKeyEmptiesIt) {
  BrfxElement e = hx::test::TrailElement();
  BrfxKey plain;
  plain.values = {1, 1, 1, 1};
  BrfxKey cut = plain;
  cut.time = 1.0f;
  // Flag 2 marks the cut key: while it is the earlier key of the pair, the trail holds no samples.
  cut.flags = 2;
  BrfxKey after = plain;
  after.time = 1.05f;
  e.keys = {plain, cut, after};
  CBRG_VFXEffect effect;
  auto* trail = static_cast<CBRG_VFXTrail*>(ReadOne(effect, e));
  ASSERT_NE(trail, nullptr);
  effect.Start(0.0f);
  for (int i = 1; i <= 10; ++i) {
    // The effect is moved before the update, because the update takes its sample from the current
    // world matrix.
    effect.m_World.SetTranslation(10.0f * static_cast<float>(i), 0.0f, 0.0f);
    effect.Update(0.05f * static_cast<float>(i));
  }
  EXPECT_GT(trail->m_SampleCount, 3);
  EXPECT_EQ(trail->m_Item.vertexCount, 2 * trail->m_SampleCount);
  // Samples are stored newest first, so the first point belongs to the head at 10 * 10 = 100.
  EXPECT_FLOAT_EQ(trail->m_pSamples[0].x, 100.0f);
  EXPECT_FLOAT_EQ(trail->m_pSamples[0].y, 5.0f);  // half width up the y axis
  effect.m_World.SetTranslation(200.0f, 0.0f, 0.0f);
  // 1.02 and not 1.0, since a time exactly on a key still counts as the pair before it.
  effect.Update(1.02f);  // earlier key is the cut key
  EXPECT_EQ(trail->m_SampleCount, 0);
  effect.m_World.SetTranslation(300.0f, 0.0f, 0.0f);
  effect.Update(1.1f);
  // The trail starts over with a single sample at the new place, so no strip is stretched from the
  // old position at 100 to 300.
  EXPECT_EQ(trail->m_SampleCount, 1);
}

TEST_F(VFXElementTest, TrailCapacityBelowThreeIsRaised) {
  BrfxElement e = hx::test::TrailElement();
  e.capacity = 1;
  CBRG_VFXEffect effect;
  auto* trail = static_cast<CBRG_VFXTrail*>(ReadOne(effect, e));
  ASSERT_NE(trail, nullptr);
  EXPECT_EQ(trail->m_Capacity, 3u);
  effect.Start(0.0f);
  for (int i = 1; i <= 10; ++i) {
    effect.m_World.SetTranslation(10.0f * static_cast<float>(i), 0.0f, 0.0f);
    effect.Update(0.05f * static_cast<float>(i));
  }
  // Ten moving updates would collect more than three samples; the raised capacity must also bound
  // the count.
  EXPECT_LE(trail->m_SampleCount, 3);
}

}  // namespace

namespace {

// Animated-model elements and binding, over a quad model and a two-bone skeleton of three clips.
class VFXAnimTest : public hx::test::VFXFixture {
 protected:
  void SetUp() override {
    ASSERT_EQ(Start(WindowedConfig()), S_OK);
    WriteSheets();
    hx::data::BrgaBone root;
    root.name = "root";
    hx::data::BrgaBone hand;
    hand.name = "Hand";
    // Parents are given as indices into the bone list, so root has to stand first in the list
    // below.
    hand.parent = 0;
    const hx::data::BrgaFile skeleton = hx::data::MakeBrga(
        {root, hand}, {{"a", 2, 33, 0}, {"b", 2, 33, 0}, {"c", 2, 33, 0}},
        [](uint32_t, uint32_t, const hx::data::BrgaClip& c) { return hx::data::ConstantBlock(c, 0, 0, 0); });
    dir.Write("body.bra", hx::test::AsString(hx::data::WriteBrga(skeleton)));
  }
  static BrfxElement AnimElement() {
    BrfxElement e;
    e.kind = 2;
    e.model = "quad.brm";
    e.skeleton = "body.bra";
    BrfxKey k;
    k.values = {1, 1, 1, 1, 0};
    // The key's whole number picks the clip; 2 is the last of the three and differs from the clip
    // 0 a new model starts with.
    k.whole = 2;
    e.keys = {k};
    return e;
  }
};

TEST_F(VFXAnimTest, KeyedClipStartsAtOnceRestartsAtCycleZeroAndOtherwisePlaysOn) {
  BrfxFile file;
  file.duration = 10.0f;
  file.elements = {AnimElement()};
  CBRG_VFXEffect effect;
  ASSERT_EQ(ReadInto(effect, file), S_OK);
  auto* element = static_cast<CBRG_VFXAnimModelElement*>(effect.Element(0));
  ASSERT_NE(element->m_pAnimModel, nullptr);
  AnimPlayState& state = element->m_pAnimModel->PlayState();
  EXPECT_EQ(state.primary.clip, 0);
  effect.Start(1.0f);
  // The effect started at 1.0, so this is cycle time 0.5: the key's clip is taken up even though
  // the cycle's first instant was missed.
  effect.Update(1.5f);
  EXPECT_EQ(state.primary.clip, 2);
  const float started = state.startTime;
  effect.Update(2.0f);
  EXPECT_EQ(state.startTime, started);  // plays on
  // Time is set back to the start time so that the cycle time is exactly 0. The clip stays the
  // same but its start is set again, in cycle time (0) and not in absolute time (1).
  effect.Update(1.0f);                  // cycle time exactly 0
  EXPECT_EQ(state.primary.clip, 2);
  EXPECT_FLOAT_EQ(state.startTime, 0.0f);
  // Copies build their own instance over the same skeleton.
  CBRG_VFXEffect copy;
  copy.SetOwner(&system);
  ASSERT_EQ(copy.CopyFrom(effect), S_OK);
  auto* copied = static_cast<CBRG_VFXAnimModelElement*>(copy.Element(0));
  // Separate instances let the two effects play at different times, while the skeleton is shared
  // and not loaded twice.
  EXPECT_NE(copied->m_pAnimModel, element->m_pAnimModel);
  EXPECT_EQ(copied->m_pSkeleton, element->m_pSkeleton);
}

TEST_F(VFXAnimTest, BindingFindsBonesByNameOrKeepsOrClampsTheIndex) {
  BrfxFile file;
  BrfxElement named = hx::test::SpriteElement();
  named.attachMode = 2;
  named.attachIndex = 0;
  named.bone = "HAND";
  BrfxElement unknown = hx::test::SpriteElement();
  unknown.attachMode = 2;
  unknown.attachIndex = 1;
  unknown.bone = "tail";
  BrfxElement outOfRange = unknown;
  outOfRange.attachIndex = 9;
  // The animated model takes index 0, so the three attached sprites are elements 1 to 3 in the
  // checks below.
  file.elements = {AnimElement(), named, unknown, outOfRange};
  CBRG_VFXEffect effect;
  ASSERT_EQ(ReadInto(effect, file), S_OK);
  // Binding to no model is allowed and leaves the effect without bones.
  effect.BindToSkeleton(nullptr);
  EXPECT_EQ(effect.Bones(), nullptr);
  effect.BindToSkeleton(static_cast<CBRG_VFXAnimModelElement*>(effect.Element(0))->m_pAnimModel);
  ASSERT_NE(effect.Bones(), nullptr);
  // "HAND" matches the bone "Hand" whatever the case, and its index 1 replaces the 0 from the
  // file. The unknown "tail" keeps its index 1, which exists; 9 is past the two bones and becomes
  // 0.
  EXPECT_EQ(effect.Element(1)->m_AttachIndex, 1);
  EXPECT_EQ(effect.Element(2)->m_AttachIndex, 1);
  EXPECT_EQ(effect.Element(3)->m_AttachIndex, 0);
  effect.Start(0.0f);
  effect.Update(0.1f);  // bone anchors now read the bound bones
}

}  // namespace
