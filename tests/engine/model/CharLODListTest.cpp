// The visible-character list: capacity, range, the nearest shown, fades, the own character,
// animation detail, pose-update rates and water ripples.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/model/CharBase.h"
#include "engine/model/CharLODList.h"
#include "engine/world/WorldHost.h"
#include "engine/world/WorldManagers.h"

namespace {

// Fills a visible-character list with recording characters at chosen distances and checks who is
// updated and drawn, in what order, and with which fade, update counter and ripples. A test adds
// characters, then Frame sets the host's clock and calls Render, which gets time and water through
// the host. The characters log their own calls and share one draw-order vector, while the water
// double stores the ripple points. BeginFrame empties the list, so tests of several frames call it
// before adding again.
class CountingWater : public CBRG_WaterManager {
 public:
  void AddRipple(const CBRG_Vector3& point, float size, float strength) override {
    ripples.push_back(point);
    EXPECT_FLOAT_EQ(size, 100.0f);
    EXPECT_FLOAT_EQ(strength, 5.0f);
  }
  std::vector<CBRG_Vector3> ripples;
};

class ClockHost : public IBRG_WorldHost {
 public:
  float WorldTime() override { return time; }
  float WorldFrameStep() override { return 0.0f; }
  float WorldTimeOfDay() override { return 0.0f; }
  float WorldViewDistance() override { return 16000.0f; }
  float WorldBillboardDistance() override { return 3500.0f; }
  int32_t WorldContinueOnError() override { return 0; }
  float WorldSunRotation() override { return 0.0f; }
  void WorldLoadingProgress(const char*, int32_t, int32_t, float) override {}
  CBRG_Log* WorldLog() override { return nullptr; }
  CBRG_Renderer* WorldRenderer() override { return nullptr; }
  CBRG_Sky* WorldSky() override { return nullptr; }
  CBRG_FogManager* WorldFog() override { return nullptr; }
  IBRG_WorldSound* WorldSound() override { return nullptr; }
  CBRG_WaterManager* WorldWater() override { return &water; }
  CBRG_TimeOfDayKeys* WorldDayTrack(int) override { return nullptr; }
  float time = 0.0f;
  CountingWater water;
};

// Records the calls the list makes.
class SpyCharacter : public CBRG_CharBase {
 public:
  int32_t Update(float time, int32_t lod) override {
    updates.push_back(lod);
    lastTime = time;
    return 1;
  }
  void Render(int32_t plain) override {
    renders.push_back(plain);
    order->push_back(this);
  }
  std::vector<int32_t> updates;
  std::vector<int32_t> renders;
  float lastTime = -1.0f;
  std::vector<SpyCharacter*>* order = nullptr;
};

class CharLODListTest : public ::testing::Test {
 protected:
  // Heap ownership keeps the raw pointers in the list and in the draw order valid while the vector
  // grows. With add false the caller can set state first and add the character itself.
  SpyCharacter* Make(float distance, bool add = true) {
    characters.push_back(std::make_unique<SpyCharacter>());
    SpyCharacter* c = characters.back().get();
    c->order = &drawn;
    if (add) list.Add(c, distance);
    return c;
  }
  void Frame(float time) {
    host.time = time;
    list.Render(&host, 1);
  }
  CBRG_CharLODList list;
  ClockHost host;
  std::vector<std::unique_ptr<SpyCharacter>> characters;
  std::vector<SpyCharacter*> drawn;
};

TEST_F(CharLODListTest, HoldsThreeHundredEntriesWithinTheRange) {
  EXPECT_FLOAT_EQ(list.m_CutOffDistance, 6000.0f);
  EXPECT_EQ(list.m_MaxCharacters, 60u);
  // All 301 distances lie within the cut-off, so the last one is refused for lack of room, not for
  // range.
  for (int i = 0; i < 301; ++i) Make(static_cast<float>(i));
  EXPECT_EQ(list.Count(), 300u);
  list.BeginFrame();
  Make(6000.5f);
  EXPECT_EQ(list.Count(), 0u);
  // The cut-off itself is still inside: 6000.0 is taken where 6000.5 was refused.
  Make(6000.0f);
  EXPECT_EQ(list.Count(), 1u);
}

TEST_F(CharLODListTest, OnlyTheSixtyNearestOfSeventyAreUpdatedAndDrawnNearestFirst) {
  // 37 and 70 share no factor, so the distances 0 to 690 come once each in mixed order: 0, 370,
  // 40, 410 and so on. The list has to sort them itself.
  for (int i = 0; i < 70; ++i) Make(static_cast<float>(((i * 37) % 70) * 10));
  Frame(1.0f);
  EXPECT_EQ(list.m_Drawn, 60u);
  ASSERT_EQ(drawn.size(), 60u);
  for (size_t i = 1; i < drawn.size(); ++i)
    EXPECT_LE(list.EntryAt(static_cast<uint32_t>(i - 1)).distance, list.EntryAt(static_cast<uint32_t>(i)).distance);
  size_t untouched = 0;
  for (const auto& c : characters) {
    EXPECT_EQ(c->updates.size(), c->renders.size());
    untouched += c->updates.empty();
    // The ten farthest (600 to 690) are neither updated nor drawn.
    const float distance = c->m_FadeInAlpha;  // 1 for every drawn one
    // The ten left out pass by the first half; the others must have seen the frame's time and be
    // fully faded in.
    EXPECT_TRUE(c->updates.empty() || (c->lastTime == 1.0f && distance == 1.0f));
  }
  EXPECT_EQ(untouched, 10u);
  EXPECT_FLOAT_EQ(list.EntryAt(59).distance, 590.0f);
}

TEST_F(CharLODListTest, FarCharactersFadeOverTheLastHundredAndFiftyUnits) {
  // The fade is (6000 - distance) / 150: 5850 gives 1, 5925 gives 0.5 and 6000 gives 0. At zero
  // the character is skipped altogether and does not count in m_Drawn.
  SpyCharacter* full = Make(5850.0f);
  SpyCharacter* half = Make(5925.0f);
  SpyCharacter* gone = Make(6000.0f);
  Frame(1.0f);
  EXPECT_FLOAT_EQ(full->m_FadeInAlpha, 1.0f);
  EXPECT_NEAR(half->m_FadeInAlpha, 0.5f, 1e-4f);
  EXPECT_TRUE(gone->updates.empty());
  EXPECT_TRUE(gone->renders.empty());
  EXPECT_EQ(list.m_Drawn, 2u);
  EXPECT_EQ(full->renders, std::vector<int32_t>{0});
}

TEST_F(CharLODListTest, TheOwnCharacterCountsAsNearestWhereverItIs) {
  Make(10.0f);
  SpyCharacter* own = Make(0.0f, false);
  // The flag has to be set before Add, because 7000 is past the cut-off and would otherwise be
  // refused.
  own->m_ControlledChar = 1;
  list.Add(own, 7000.0f);
  Frame(1.0f);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0], own);
  EXPECT_FLOAT_EQ(own->m_FadeInAlpha, 1.0f);
}

TEST_F(CharLODListTest, UpdateRatesFollowDistanceAndAnimationDetail) {
  struct Case {
    float distance;
    int32_t status;
  };
  // 500 still belongs to the first band and 501 to the next. Each case needs a new character,
  // since a counter that is not zero would be kept.
  const Case cases[] = {{100.0f, 0}, {500.0f, 0}, {501.0f, 1}, {1001.0f, 2}, {3001.0f, 3}, {4001.0f, 4}};
  for (const Case& c : cases) {
    list.BeginFrame();
    SpyCharacter* character = Make(c.distance);
    Frame(1.0f);
    EXPECT_EQ(character->m_UpdateStatus, c.status) << c.distance;
  }
  // A counter still running is left alone.
  list.BeginFrame();
  SpyCharacter* counting = Make(4001.0f);
  counting->m_UpdateStatus = 2;
  Frame(1.0f);
  EXPECT_EQ(counting->m_UpdateStatus, 2);
}

TEST_F(CharLODListTest, AnimationDetailTwoForbidsLevelZeroAndRipples) {
  list.m_AnimationDetail = 2;
  SpyCharacter* near = Make(100.0f);
  SpyCharacter* far = Make(600.0f);
  Frame(1.0f);
  // Level 1 replaces 0 even at 100 units, yet the near character's counter stays zero. The one at
  // 600 gets 3, where the table above has 1 at 501.
  EXPECT_EQ(near->updates, std::vector<int32_t>{1});
  EXPECT_EQ(near->m_UpdateStatus, 0);
  EXPECT_EQ(far->m_UpdateStatus, 3);
  EXPECT_TRUE(host.water.ripples.empty());
}

TEST_F(CharLODListTest, AStandingCharacterRipplesAgainOnlyAfterOneAndAHalfSeconds) {
  SpyCharacter* character = Make(100.0f, false);
  character->m_Matrix.SetTranslation(3.0f, 0.0f, 4.0f);
  const auto frame = [&](float t) {
    list.BeginFrame();
    list.Add(character, 100.0f);
    Frame(t);
  };
  frame(1.0f);
  ASSERT_EQ(host.water.ripples.size(), 1u);
  EXPECT_FLOAT_EQ(host.water.ripples[0].z, 4.0f);
  EXPECT_FLOAT_EQ(character->m_TempValue, 1.0f);
  // Counted from the ripple at 1.0, these two frames come after 0.5 s and 1.45 s, both too soon;
  // 2.55 is 1.55 s later and ripples.
  frame(1.5f);
  frame(2.45f);
  EXPECT_EQ(host.water.ripples.size(), 1u);
  frame(2.55f);
  EXPECT_EQ(host.water.ripples.size(), 2u);
}

TEST_F(CharLODListTest, AWalkingCharacterRipplesEveryThirteenthOfASecond) {
  SpyCharacter* character = Make(100.0f, false);
  float x = 40.0f;  // 40 from the first ripple place (the origin)
  float t = 1.0f;
  for (int i = 0; i < 5; ++i) {
    character->m_Matrix.SetTranslation(x, 0.0f, 0.0f);
    list.BeginFrame();
    list.Add(character, 100.0f);
    Frame(t);
    x += 40.0f;  // d2 = 1600 from the last ripple
    t += 0.08f;
  }
  EXPECT_EQ(host.water.ripples.size(), 5u);
  // Within 0.075 s nothing more.
  list.BeginFrame();
  list.Add(character, 100.0f);
  // t has already moved on to 1.40, so this frame is at 1.37, 0.05 s after the ripple at 1.32.
  Frame(t - 0.08f + 0.05f);
  EXPECT_EQ(host.water.ripples.size(), 5u);
}

}  // namespace
