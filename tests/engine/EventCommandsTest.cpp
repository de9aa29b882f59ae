// The engine's event commands 110, 128, 256, 384 and 385 as fired keys reach them, with spy
// managers in place of the audio, effect and decal managers.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/Engine.h"
#include "platform/sys/Sys.h"

namespace {

// Each test fires commands straight into ExecuteCommand and then reads what the spies recorded.
// The fixture hands the engine its spy, a fixed game time and a shifted view matrix, and does not
// call Init. Fire packs the arguments into a key, the engine works out position, owner or offsets
// from the target and the source, and the result lands in the spy's lists. The lists only grow
// within a test, so indexes follow firing order, and the size checks prove that the remaining
// calls produced nothing.
constexpr uint32_t kMark = 0x10000;  // the issuing-object mark in p0

struct PlayedSound {
  uint32_t id;
  float time;
  CBRG_Vector3 position;
  int32_t mode;
};
struct CreatedEffect {
  uint32_t id;
  CBRG_Matrix transform;
  void* owner;
  float time;
};
struct AddedDecal {
  CBRG_Matrix transform;
  uint32_t type;
};

// Records are stored by value, so a test can still check a position or matrix after the reference
// passed to the call has gone.
class SpyManagers : public IBRG_EventManagers {
 public:
  void PlaySound(uint32_t soundId, float time, const CBRG_Vector3& position, int32_t mode) override {
    sounds.push_back({soundId, time, position, mode});
  }
  void CreateEffect(uint32_t effectId, const CBRG_Matrix& transform, void* owner, float time) override {
    effects.push_back({effectId, transform, owner, time});
  }
  void AddDecal(const CBRG_Matrix& transform, uint32_t decalType) override { decals.push_back({transform, decalType}); }

  std::vector<PlayedSound> sounds;
  std::vector<CreatedEffect> effects;
  std::vector<AddedDecal> decals;
};

// Every call is logged, even one that repeats the current value, so the list shows how often blur
// was set as well as to what.
class SpyCharacter : public CBRG_CharBase {
 public:
  void SetMotionBlur(int32_t on) override { blur.push_back(on); }
  std::vector<int32_t> blur;
};

CBRG_Matrix Translation(float x, float y, float z) {
  CBRG_Matrix m;
  m.SetIdentity();
  m.SetTranslation(x, y, z);
  return m;
}

void ExpectVector(const CBRG_Vector3& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-4f);
  EXPECT_NEAR(v.y, y, 1e-4f);
  EXPECT_NEAR(v.z, z, 1e-4f);
}

// The engine keeps a pointer to the spy. Members are destroyed in reverse order, so declaring the
// spy first keeps it alive until the engine is gone.
class EventCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = std::make_unique<CBRG_Engine>();
    engine->SetEventManagers(&spy);
    engine->FrameTimer().m_GameTime = 12.5f;
    // The camera stands at (100, 0, 0) looking along +z: camera space is world space shifted.
    engine->Renderer().SetViewMatrix(Translation(-100.0f, 0.0f, 0.0f));
  }
  // Both time arguments are zero, so the 12.5 that the tests find in the records can only have
  // come from the frame timer.
  void Fire(uint32_t id, uint32_t p0, uint32_t p1, void* target, const EventSource& source) {
    EventKey key{{id, {p0, p1}, target}, 0.0f};
    engine->ExecuteCommand(&key, 0.0f, source);
  }

  SpyManagers spy;
  std::unique_ptr<CBRG_Engine> engine;
};

TEST_F(EventCommandsTest, SoundPlaysAtTheTransformOrRelativeToTheCameraOrAtTheCharacter) {
  CBRG_Matrix transform = Translation(1.0f, 2.0f, 3.0f);
  SpyCharacter character;
  character.m_Position = CBRG_Vector3{7.0f, 8.0f, 9.0f};

  // Clearing the mark leaves 0xFFFE0005. The expected id 5 shows that only the low 16 bits name
  // the sound and that the other high bits are ignored.
  Fire(128, 0xFFFF0005u & ~kMark, 0, &transform, EventSource{kEventSourceEffect, nullptr});
  Fire(128, kMark | 6, 0, &transform, EventSource{kEventSourceAnimModel, nullptr});
  Fire(128, kMark | 7, 0, &character, EventSource{kEventSourceObject, nullptr});
  // A null target gives no position, so no sound is recorded and the count stays at three.
  Fire(128, 8, 0, nullptr, EventSource{});

  ASSERT_EQ(spy.sounds.size(), 3u);
  EXPECT_EQ(spy.sounds[0].id, 5u);
  ExpectVector(spy.sounds[0].position, 1.0f, 2.0f, 3.0f);
  EXPECT_EQ(spy.sounds[0].time, 12.5f);
  EXPECT_EQ(spy.sounds[0].mode, 2);
  EXPECT_EQ(spy.sounds[1].id, 6u);
  ExpectVector(spy.sounds[1].position, 101.0f, 2.0f, 3.0f);  // camera space to world
  EXPECT_EQ(spy.sounds[2].id, 7u);
  ExpectVector(spy.sounds[2].position, 7.0f, 8.0f, 9.0f);
}

TEST_F(EventCommandsTest, EffectAttachesOnlyForCharacterSourcesAndIsFreeOtherwise) {
  CBRG_Matrix transform = Translation(4.0f, 5.0f, 6.0f);
  SpyCharacter character;

  Fire(256, kMark | 3, 0, &character, EventSource{kEventSourceObject, nullptr});
  // With the mark set, only the object kind attaches an effect to its target. These four kinds
  // create nothing, even though the source carries a character.
  for (uint32_t kind : {kEventSourcePlain, kEventSourceEffect, kEventSourceAnimModel, kEventSourceCharacter})
    Fire(256, kMark | 4, 0, &transform, EventSource{kind, &character});
  Fire(256, 9, 0, &transform, EventSource{kEventSourceAnimModel, nullptr});
  Fire(256, 10, 0, nullptr, EventSource{kEventSourceObject, nullptr});

  ASSERT_EQ(spy.effects.size(), 2u);
  EXPECT_EQ(spy.effects[0].id, 3u);
  EXPECT_EQ(spy.effects[0].owner, &character);
  // An attached effect gets a transform with no translation of its own, while the free one below
  // keeps that of the target.
  ExpectVector(spy.effects[0].transform.GetRow(3), 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(spy.effects[0].time, 12.5f);
  EXPECT_EQ(spy.effects[1].id, 9u);
  EXPECT_EQ(spy.effects[1].owner, nullptr);
  ExpectVector(spy.effects[1].transform.GetRow(3), 4.0f, 5.0f, 6.0f);
}

TEST_F(EventCommandsTest, DecalOffsetsComeFromRand15OrFromTheSignedHalves) {
  CBRG_Matrix transform = Translation(10.0f, 20.0f, 30.0f);
  transform.SetRow(0, CBRG_Vector3{0.0f, 0.0f, -1.0f});  // turned: first axis along -z
  transform.SetRow(2, CBRG_Vector3{1.0f, 0.0f, 0.0f});

  const uint32_t seed = 1234;
  // The expected values are drawn first, in the engine's order of type, first offset, third
  // offset. Seeding again replays the same sequence inside the command, so changing the order or
  // number of draws there breaks this test.
  platform::SeedRand15(seed);
  const uint32_t type = 2 + static_cast<uint32_t>(platform::Rand15()) % 4;  // types 2 to 5
  const float first = static_cast<float>(platform::Rand15() % 6 - 3);        // p1 = 3
  const float third = static_cast<float>(platform::Rand15() % 6 - 3);
  platform::SeedRand15(seed);
  Fire(384, (5u << 16) | 2u, 3, &transform, EventSource{kEventSourceEffect, nullptr});

  // p1 below 1 counts as 1: offsets -1 or 0.
  platform::SeedRand15(seed);
  // The high half of p0 is 0 here, so there is no range to pick from and the type stays 7.
  Fire(384, 7, 0, &transform, EventSource{});
  // Fixed offsets: first -2, third +5.
  Fire(385, 11, (5u << 16) | 0xFFFEu, &transform, EventSource{});
  Fire(385, 11, 0, nullptr, EventSource{});

  ASSERT_EQ(spy.decals.size(), 3u);
  EXPECT_EQ(spy.decals[0].type, type);
  // Offsets run along the turned axes: the first along (0, 0, -1) lowers z, the third along (1, 0,
  // 0) raises x.
  ExpectVector(spy.decals[0].transform.GetRow(3), 10.0f + third, 20.0f, 30.0f - first);
  EXPECT_EQ(spy.decals[1].type, 7u);
  const CBRG_Vector3 small = spy.decals[1].transform.GetRow(3);
  EXPECT_TRUE(small.x == 10.0f || small.x == 9.0f) << small.x;
  EXPECT_TRUE(small.z == 30.0f || small.z == 31.0f) << small.z;
  EXPECT_EQ(spy.decals[2].type, 11u);
  // The low half 0xFFFE is -2 as a signed 16-bit value, so z is 30 + 2 = 32, and the high half 5
  // makes x 10 + 5 = 15.
  ExpectVector(spy.decals[2].transform.GetRow(3), 15.0f, 20.0f, 32.0f);
}

TEST_F(EventCommandsTest, TrailAndBlurChangeOnlyForACharacterSource) {
  SpyCharacter character;
  // Kind codes alone (effects, animated models, characters' own sound keys) are never objects.
  for (uint32_t kind : {kEventSourcePlain, kEventSourceObject, kEventSourceEffect, kEventSourceAnimModel})
    Fire(110, 3, 0, nullptr, EventSource{kind, nullptr});
  // Neither half is enough alone: this source has the character but the wrong kind, the next the
  // right kind but no character.
  Fire(110, 3, 0, nullptr, EventSource{kEventSourceObject, &character});
  Fire(110, 3, 0, nullptr, EventSource{kEventSourceCharacter, nullptr});
  EXPECT_EQ(character.m_TrailFlag, 0);
  EXPECT_TRUE(character.blur.empty());

  // Bit 0 of p0 drives the trail and bit 1 the blur: 3 turns both on, 2 leaves only blur, 1 leaves
  // only the trail.
  Fire(110, 3, 0, nullptr, EventSource{kEventSourceCharacter, &character});
  EXPECT_EQ(character.m_TrailFlag, 1);
  Fire(110, 2, 0, nullptr, EventSource{kEventSourceCharacter, &character});
  EXPECT_EQ(character.m_TrailFlag, 0);
  EXPECT_EQ(character.blur, (std::vector<int32_t>{1, 1}));
  Fire(110, 1, 0, nullptr, EventSource{kEventSourceCharacter, &character});
  EXPECT_EQ(character.m_TrailFlag, 1);
  EXPECT_EQ(character.blur, (std::vector<int32_t>{1, 1, 0}));
}

TEST_F(EventCommandsTest, OwnManagersComeBackWhenTheSpyIsRemoved) {
  engine->SetEventManagers(nullptr);
  CBRG_Matrix transform = Translation(1.0f, 2.0f, 3.0f);
  Fire(128, 5, 0, &transform, EventSource{});
  Fire(384, 5, 0, &transform, EventSource{});
  EXPECT_TRUE(spy.sounds.empty());
  EXPECT_TRUE(spy.decals.empty());
}

}  // namespace
