/*
 * Checks which offered lights CBRG_SceneLights accepts, how it weighs and orders them, and how the
 * chosen ones fade, blink and flicker. A frame runs BeginFrame, then AddCandidate for the lights
 * on offer, then SelectActive, which writes the shown lights to an output array and returns their
 * count. Results are read both from that array and from the SceneLight itself, whose fade, lit
 * flag and final colour are updated in place. The active list outlives a frame, so several tests
 * run a first frame just to get a light into it.
 */
#include "engine/world/SceneLights.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/sys/Sys.h"

namespace {

SceneLight MakeLight(float x, float range, float brightness = 1.0f) {
  SceneLight light;
  light.m_Position = {x, 0.0f, 0.0f};
  light.m_Range = range;
  light.m_BaseDiffuse = {brightness, 0.0f, 0.0f, 1.0f};
  light.m_Diffuse = light.m_BaseDiffuse;
  light.m_BaseSpecular = {0.5f, 0.5f, 0.5f, 1.0f};
  light.m_BaseAmbient = {0.2f, 0.2f, 0.2f, 1.0f};
  return light;
}

class SceneLightsTest : public testing::Test {
 protected:
  void SetUp() override {
    CBRG_Matrix camera;
    camera.SetIdentity();
    m_Lights.BeginFrame(camera);
  }
  // Runs one whole frame. Lights shown earlier may still be returned when they are not offered
  // again, so a SceneLight must stay alive and in place between calls. The fixed clock value of
  // 43200 matters only to lights with kLightTimeWindow, and no test that calls Frame sets that
  // flag.
  uint32_t Frame(std::vector<SceneLight*> offered, uint32_t max, float now, float dt) {
    CBRG_Matrix camera;
    camera.SetIdentity();
    m_Lights.BeginFrame(camera);
    for (SceneLight* l : offered) m_Lights.AddCandidate(l, 43200.0f);
    m_Out.assign(8, nullptr);
    return m_Lights.SelectActive(m_Out.data(), max, now, dt);
  }
  CBRG_SceneLights m_Lights;
  std::vector<SceneLight*> m_Out;
};

TEST_F(SceneLightsTest, TimeWindowIncludesEndsAndNeverWraps) {
  // Columns are window start, window end, clock and expected m_Offered. Both ends count as inside.
  // With start 80000 and end 3600, neither 82000 nor 1000 is accepted, so a window whose end lies
  // before its start is not carried over midnight.
  const float cases[][4] = {{3600, 7200, 3600, 1}, {3600, 7200, 7200, 1}, {3600, 7200, 7201, 0},
                            {3600, 7200, 3599, 0}, {80000, 3600, 82000, 0}, {80000, 3600, 1000, 0}};
  for (const auto& c : cases) {
    SceneLight light = MakeLight(0.0f, 100.0f);
    light.m_Flags = kLightTimeWindow;
    light.m_WindowStart = c[0];
    light.m_WindowEnd = c[1];
    m_Lights.AddCandidate(&light, c[2]);
    EXPECT_EQ(light.m_Offered, static_cast<int32_t>(c[3])) << c[0] << " " << c[1] << " " << c[2];
    CBRG_Matrix camera;
    camera.SetIdentity();
    m_Lights.BeginFrame(camera);
  }
}

// At 50 from the camera with range 100 the falloff is 1 - 2500 / 10000 = 0.75. The work distance
// is squared distance minus squared range, so it is negative inside the range.
TEST_F(SceneLightsTest, OfferedTwiceCountsOnceAndWeightRounds) {
  SceneLight light = MakeLight(50.0f, 100.0f, 2.0f);
  m_Lights.AddCandidate(&light, 0.0f);
  m_Lights.AddCandidate(&light, 0.0f);
  EXPECT_EQ(m_Lights.OfferedCount(), 1u);
  EXPECT_EQ(m_Lights.CandidateCount(), 1u);
  EXPECT_FLOAT_EQ(light.m_Weight, 15.0f);  // 2 x 0.75 x 10
  EXPECT_FLOAT_EQ(light.m_WorkDistance, 2500.0f - 10000.0f);
}

TEST_F(SceneLightsTest, CandidateUpToRangeLimitBeyondItsRange) {
  // The limit applies to squared distance minus squared range, which may reach 20000 squared. For
  // range 1000 that is about 20025 units, not 21000. A light accepted out there has a negative
  // weight.
  float edge = std::sqrt(1000.0f * 1000.0f + 20000.0f * 20000.0f);
  SceneLight inside = MakeLight(edge - 1.0f, 1000.0f);
  SceneLight outside = MakeLight(edge + 1.0f, 1000.0f);
  m_Lights.AddCandidate(&inside, 0.0f);
  m_Lights.AddCandidate(&outside, 0.0f);
  ASSERT_EQ(m_Lights.CandidateCount(), 1u);
  EXPECT_EQ(m_Lights.Candidate(0), &inside);
  EXPECT_LT(inside.m_Weight, 0.0f);
}

TEST_F(SceneLightsTest, NewLightStartsAt015AndReachesOneWhileChosen) {
  SceneLight light = MakeLight(0.0f, 100.0f);
  ASSERT_EQ(Frame({&light}, 6, 0.0f, 0.1f), 1u);
  // The frame that first shows a light does not advance its fade, whatever dt is. After that it
  // gains 3 per second: 0.15, 0.45, 0.75, then 1.05 held at 1.
  EXPECT_FLOAT_EQ(light.m_Fade, 0.15f);
  EXPECT_FLOAT_EQ(light.m_Diffuse.r, 0.15f);
  float now = 0.0f;
  int frames = 0;
  while (light.m_Fade < 1.0f && frames < 100) {
    now += 0.1f;
    Frame({&light}, 6, now, 0.1f);
    ++frames;
  }
  EXPECT_EQ(frames, 3);  // (1 - 0.15) / 3 s at 0.1 s per frame
  EXPECT_FLOAT_EQ(light.m_Diffuse.r, 1.0f);
}

TEST_F(SceneLightsTest, DroppedLightFadesOutThenDisappears) {
  SceneLight light = MakeLight(0.0f, 100.0f);
  light.m_Fade = 1.0f;
  Frame({&light}, 6, 0.0f, 0.01f);
  // Entering the active list sets the fade to 0.15, so full fade has to be written again once the
  // light is in it. The step of 1/64 is exact in binary, which keeps the frame count free of
  // rounding.
  light.m_Fade = 1.0f;
  Frame({&light}, 6, 0.0f, 0.01f);
  uint32_t frames = 0;
  while (Frame({}, 6, 0.0f, 1.0f / 64.0f) == 1) ++frames;
  // Each frame loses dt; it goes when fade - 20 dt <= 0: fades 64/64 down to 21/64 are shown.
  EXPECT_EQ(frames, 44u);
  EXPECT_EQ(m_Lights.ActiveCount(), 0u);
}

TEST_F(SceneLightsTest, FullSlotsMakeNewHeavierLightsWait) {
  SceneLight a = MakeLight(0.0f, 100.0f, 1.0f);
  SceneLight b = MakeLight(0.0f, 100.0f, 0.9f);
  SceneLight heavy = MakeLight(0.0f, 100.0f, 5.0f);
  Frame({&a, &b}, 2, 0.0f, 0.01f);
  // a and b now dropped from the top 2 by heavy and a: b fades, heavy waits behind it.
  SceneLight heavier = MakeLight(0.0f, 100.0f, 6.0f);
  // The tiny dt keeps b alive: 0.15 - 20 x 0.001 is still above 0, whereas a dt of 0.01 would
  // remove it at once and free its slot.
  uint32_t n = Frame({&a, &heavy, &heavier}, 2, 0.0f, 0.001f);
  ASSERT_EQ(n, 2u);
  EXPECT_EQ(m_Out[0], &a);
  EXPECT_EQ(m_Out[1], &b);
}

TEST_F(SceneLightsTest, EqualWeightsKeepOfferOrder) {
  std::vector<SceneLight> lights;
  for (int i = 0; i < 10; ++i) lights.push_back(MakeLight(0.0f, 100.0f));
  std::vector<SceneLight*> offered;
  for (auto& l : lights) offered.push_back(&l);
  ASSERT_EQ(Frame(offered, 6, 0.0f, 0.01f), 6u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(m_Out[i], &lights[i]);
}

TEST_F(SceneLightsTest, BlinkingLightLitForItsShareOfThePeriod) {
  SceneLight light = MakeLight(0.0f, 100.0f);
  light.m_Flags = kLightAnimated;
  light.m_OnShare = 0.25f;
  light.m_Period = 4.0f;
  light.m_Fade = 1.0f;
  Frame({&light}, 6, 0.0f, 0.0f);
  light.m_Fade = 1.0f;
  // Pairs of time and expected red. A quarter of 4 s gives one lit second, with 1.0 still lit and
  // 4.0 still dark. The dark phase dims to 0.01 rather than to 0, and dt of 0 holds the fade at 1
  // so that blinking alone changes the colour.
  const float expected[][2] = {{0.5f, 1.0f}, {1.0f, 1.0f}, {1.5f, 0.01f}, {3.9f, 0.01f}, {4.0f, 0.01f}, {4.5f, 1.0f}};
  for (const auto& e : expected) {
    Frame({&light}, 6, e[0], 0.0f);
    EXPECT_FLOAT_EQ(light.m_Diffuse.r, e[1]) << e[0];
  }
}

TEST_F(SceneLightsTest, FlickerWithShareZeroGoesDarkAndRelightsAfterPeriod) {
  platform::SeedRand15(7);
  SceneLight light = MakeLight(0.0f, 100.0f);
  light.m_Flags = kLightAnimated | kLightByChance | kLightLit;
  light.m_OnShare = 0.0f;
  light.m_Period = 2.0f;
  light.m_Fade = 1.0f;
  Frame({&light}, 6, 1.0f, 0.0f);
  EXPECT_EQ(light.m_Flags & kLightLit, 0u);
  EXPECT_FLOAT_EQ(light.m_LastSwitch, 1.0f);
  Frame({&light}, 6, 2.9f, 0.0f);
  EXPECT_EQ(light.m_Flags & kLightLit, 0u);
  // The light went dark at 1.0, so a period of 2 s ends exactly here. At 2.9 it was still too
  // early.
  Frame({&light}, 6, 3.0f, 0.0f);
  EXPECT_NE(light.m_Flags & kLightLit, 0u);
}

TEST_F(SceneLightsTest, FlickerWithShareAboveOneStaysLit) {
  platform::SeedRand15(7);
  SceneLight light = MakeLight(0.0f, 100.0f);
  light.m_Flags = kLightAnimated | kLightByChance | kLightLit;
  light.m_OnShare = 1.5f;
  for (int i = 0; i < 50; ++i) Frame({&light}, 6, static_cast<float>(i), 0.0f);
  EXPECT_NE(light.m_Flags & kLightLit, 0u);
}

TEST_F(SceneLightsTest, ResetEmptiesActiveList) {
  SceneLight light = MakeLight(0.0f, 100.0f);
  Frame({&light}, 6, 0.0f, 0.0f);
  m_Lights.Reset();
  EXPECT_EQ(m_Lights.ActiveCount(), 0u);
  EXPECT_EQ(m_Lights.CandidateCount(), 0u);
}

}  // namespace
