// Effect files through the effect object: versions 100 to 108, refusals, copies, timing,
// events and skeleton binding.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "engine/world/VFXEffect.h"
#include "tests/engine/world/VFXTestSupport.h"

namespace {

using hx::data::BrfxElement;
using hx::data::BrfxFile;
using hx::data::BrfxKey;
using platform::E_FAIL;
using platform::S_OK;

class VFXEffectTest : public hx::test::VFXFixture {
 protected:
  void SetUp() override {
    ASSERT_EQ(Start(WindowedConfig()), S_OK);
    WriteSheets();
  }
};

// Builds one file with values for fields that arrived in later versions, picked to differ from
// what an older version yields, so a field read from the wrong layout shows. Tests reach the
// elements by position: 0 facing, 1 sprite attached to 0, 2 emitter, 3 trail.
BrfxFile Attached(uint32_t version) {
  BrfxFile file;
  file.version = version;
  BrfxElement sprite = hx::test::SpriteElement();
  sprite.name = "spark";
  sprite.attachMode = 1;
  sprite.attachIndex = 0;
  sprite.startFrame = 3;
  BrfxElement emitter = hx::test::EmitterElement();
  emitter.params.burstCount = 4;
  emitter.params.spawnSpread = 2.0f;
  emitter.params.framesPerParticle = 3;
  emitter.params.variantCount = 2;
  emitter.params.delayBase = 0.25f;
  BrfxKey key;
  key.flags = 1;
  // The first three values come back as the key's acceleration and the fourth as its interval;
  // whole becomes its burst count of 2.
  key.values = {0, -1, 0, 0.5f, 7.0f};
  key.whole = 2;
  emitter.keys = {key};
  BrfxElement trail = hx::test::TrailElement();
  trail.sampleInterval = 0.1f;
  BrfxKey trailKey;
  trailKey.values = {1, 1, 1, 1};
  trail.keys = {trailKey};
  file.elements = {hx::test::FacingElement(), sprite, emitter, trail};
  return file;
}

TEST_F(VFXEffectTest, VersionsReadTheirOwnLayouts) {
  struct Row {
    uint32_t version;
    int32_t spriteAttachIndex;
    uint32_t startFrame;
    int32_t burstCount;
    int32_t framesPerParticle;
    float keyInterval;
    float sampleInterval;
    uint32_t trailKeys;
  };
  // What each version must yield from the same source data. The key interval of 0.25 equals the
  // emitter's delayBase and holds until the key's own 0.5 is read in the 105 row. Frames per
  // particle stays 8 until the 108 row reads the file's 3.
  const Row rows[] = {
      {100, -1, 0, 0, 8, 0.25f, 0.03f, 0},  // no prefixes, no start frame, no trail keys
      {101, 0, 0, 0, 8, 0.25f, 0.03f, 0},   // prefixes; the trail has no key count yet
      {103, 0, 3, 0, 8, 0.25f, 0.03f, 1},   // start frame; the 80-byte block's defaults
      {105, 0, 3, 4, 8, 0.5f, 0.03f, 1},    // 88-byte block
      {106, 0, 3, 4, 8, 0.5f, 0.03f, 1},
      {108, 0, 3, 4, 3, 0.5f, 0.1f, 1},     // 96-byte block, sample interval
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.version);
    CBRG_VFXEffect effect;
    ASSERT_EQ(ReadInto(effect, Attached(row.version)), S_OK);
    ASSERT_EQ(effect.ElementCount(), 4);
    auto* sprite = static_cast<CBRG_VFXSprite*>(effect.Element(1));
    EXPECT_EQ(sprite->m_AttachIndex, row.spriteAttachIndex);
    EXPECT_EQ(sprite->m_AttachMode, row.spriteAttachIndex < 0 ? 0 : 1);
    EXPECT_STREQ(sprite->m_Name, row.version >= 101 ? "spark" : "");
    EXPECT_EQ(sprite->m_StartFrame, row.startFrame);
    auto* emitter = static_cast<CBRG_VFXEmitter*>(effect.Element(2));
    EXPECT_EQ(emitter->m_Params.burstCount, row.burstCount);
    EXPECT_EQ(emitter->m_Params.framesPerParticle, row.framesPerParticle);
    EXPECT_EQ(emitter->m_Params.variantCount, row.version >= 107 ? 2 : 1);
    EXPECT_FLOAT_EQ(emitter->m_Params.spawnSpread, row.version >= 104 ? 2.0f : 0.0f);
    ASSERT_EQ(emitter->m_Keys.Count(), 1u);
    const auto* key = static_cast<const VFXEmitterKey*>(emitter->m_Keys.Keys()[0].value);
    EXPECT_EQ(key->burstCount, 2);
    EXPECT_FLOAT_EQ(key->acceleration[1], -1.0f);
    EXPECT_FLOAT_EQ(key->interval, row.keyInterval);
    auto* trail = static_cast<CBRG_VFXTrail*>(effect.Element(3));
    EXPECT_FLOAT_EQ(trail->m_SampleInterval, row.sampleInterval);
    EXPECT_EQ(trail->m_Keys.Count(), row.trailKeys);
    EXPECT_EQ(effect.Events().Count(), 1u);
  }
}

// Both keys carry the same values and only the second has time 1.0, so a wrong key size shows: the
// second key would be read 4 bytes off.
TEST_F(VFXEffectTest, AnimatedModelKeysAre32BytesBefore106And36From106) {
  for (uint32_t version : {105u, 106u}) {
    BrfxElement e;
    e.kind = 2;
    e.clipTimeOffset = 0.5f;
    BrfxKey k;
    k.values = {1, 1, 1, 1, 0.75f};
    k.whole = 2;
    e.keys = {k, k};
    e.keys[1].time = 1.0f;
    VFXElementRecord record;
    const std::vector<uint8_t> bytes = hx::data::WriteBrfxElement(e, version);
    ASSERT_TRUE(ReadVFXElementRecord(2, bytes.data(), bytes.size(), version, &record)) << version;
    ASSERT_EQ(record.animKeys.size(), 2u);
    EXPECT_EQ(record.animKeys[1].value.clip, 2u);
    EXPECT_FLOAT_EQ(record.animKeys[1].time, 1.0f);
    EXPECT_FLOAT_EQ(record.animKeys[1].value.clipTimeOffset, version >= 106 ? 0.75f : 0.0f);
    EXPECT_FLOAT_EQ(record.clipTimeOffset, version >= 106 ? 0.5f : 0.0f);
    // The other version's layout does not fit.
    const uint32_t other = version == 105 ? 106 : 105;
    // Either outcome is accepted, a refusal or a second key that comes out wrong. The record still
    // holds the earlier read, but && looks at it only when this read succeeded.
    EXPECT_FALSE(ReadVFXElementRecord(2, bytes.data(), bytes.size(), other, &record) &&
                 record.animKeys.size() == 2 && record.animKeys[1].time == 1.0f);
  }
}

TEST_F(VFXEffectTest, OtherChunksAreSkippedAndEventsReadAnywhere) {
  BrfxFile file;
  file.elements = {hx::test::SpriteElement()};
  // Neither kind may disturb the sprite or the events, not even 254, which has no payload.
  file.extraChunks = {{7, {1, 2, 3}}, {254, {}}};
  hx::data::EventKeyRecord key;
  key.id = 64;
  key.time = 0.5f;
  file.events = std::vector<hx::data::EventTrackRecord>{{key}};
  // The read still has to succeed, so the reader does not refuse a file over its magic.
  file.magic = "XXXX";
  CBRG_VFXEffect effect;
  ASSERT_EQ(ReadInto(effect, file), S_OK);
  EXPECT_EQ(effect.Events().Count(), 1u);
  EXPECT_EQ(effect.Events().Track(0)->Count(), 1);
}

TEST_F(VFXEffectTest, ElementAttachedBeyondTheCountIsLeftUnattached) {
  BrfxFile file;
  for (int i = 0; i < 5; ++i) file.elements.push_back(hx::test::SpriteElement());
  // With five elements the valid indices are 0 to 4, so 7 is dropped to mode 0 and index -1.
  // Element 3 uses mode 2, the bone anchor, where the negative index drops the mode too.
  file.elements[4].attachMode = 1;
  file.elements[4].attachIndex = 7;
  file.elements[3].attachMode = 2;
  file.elements[3].attachIndex = -4;
  CBRG_VFXEffect effect;
  ASSERT_EQ(ReadInto(effect, file), S_OK);
  EXPECT_EQ(effect.Element(4)->m_AttachMode, 0);
  EXPECT_EQ(effect.Element(4)->m_AttachIndex, -1);
  EXPECT_EQ(effect.Element(3)->m_AttachMode, 0);
}

// Bad files: each is refused, the effect left cleared, every batch reference given back.
TEST_F(VFXEffectTest, MalformedFilesAreRefusedWhole) {
  auto base = [] {
    BrfxFile file;
    file.elements = {hx::test::SpriteElement(), hx::test::EmitterElement()};
    return file;
  };
  std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
  {
    BrfxFile f = base();
    f.elementCount = 0;
    cases.emplace_back("element count 0", hx::data::WriteBrfx(f));
  }
  {
    BrfxFile f = base();
    f.elementCount = 1;
    cases.emplace_back("more element chunks than the count", hx::data::WriteBrfx(f));
  }
  {
    BrfxFile f = base();
    f.elementCount = 3;
    cases.emplace_back("fewer element chunks than the count", hx::data::WriteBrfx(f));
  }
  {
    std::vector<uint8_t> bytes = hx::data::WriteBrfx(base());
    // The header takes 24 bytes, so the first chunk has its kind at offset 24 and its size at 28.
    // The size counts the 8 bytes of the chunk's own head, which makes 8 the smallest possible
    // value. Each emplace_back copies the buffer, so it can be patched again for the next case.
    platform::StoreU32LE(bytes.data() + 28, 0);
    cases.emplace_back("chunk size 0", bytes);
    platform::StoreU32LE(bytes.data() + 28, 7);
    cases.emplace_back("chunk size below 8", bytes);
    // The chunk starts at 24, so a size equal to the file's length ends 24 bytes past it.
    platform::StoreU32LE(bytes.data() + 28, static_cast<uint32_t>(bytes.size()));
    cases.emplace_back("chunk past the file", bytes);
  }
  {
    std::vector<uint8_t> bytes = hx::data::WriteBrfx(base());
    bytes.resize(bytes.size() - 3);
    cases.emplace_back("file cut inside a chunk", bytes);
  }
  {
    BrfxFile f = base();
    // The emitter is the last chunk, so its keys end the file and the count can be found from the
    // end. Three keys need 108 bytes where 72 are left.
    f.elements[1].keys.resize(2);
    std::vector<uint8_t> bytes = hx::data::WriteBrfx(f);
    // The emitter's key count (just before its two 36-byte keys) raised to 3.
    platform::StoreU32LE(bytes.data() + bytes.size() - 2 * 36 - 4, 3);
    cases.emplace_back("keys past the chunk", bytes);
  }
  {
    // One model chunk of 100 bytes: shorter than the model record.
    platform::ByteWriter out;
    out.Bytes("BRFX", 4);
    out.U32(108);
    out.U32(0);
    out.I32(1);
    out.F32(1.0f);
    out.F32(1.0f);
    out.U32(1);
    out.U32(8 + 100);
    out.Zeros(100);
    cases.emplace_back("record shorter than its layout", out.TakeVector());
  }
  {
    BrfxFile f = base();
    f.elements[0].texture = "none.tga";
    cases.emplace_back("missing texture", hx::data::WriteBrfx(f));
  }
  {
    BrfxFile f = base();
    // Element 0 is good here, so the refusal comes after part of the effect has been read, and
    // that part has to be undone.
    f.elements[1].path = "none.pth";
    cases.emplace_back("missing path", hx::data::WriteBrfx(f));
  }
  {
    BrfxFile f = base();
    f.events = std::vector<hx::data::EventTrackRecord>{{}};
    std::vector<uint8_t> bytes = hx::data::WriteBrfx(f);
    platform::StoreU32LE(bytes.data() + bytes.size() - 4, 5);  // 5 keys in an empty chunk
    cases.emplace_back("event keys past the chunk", bytes);
  }
  cases.emplace_back("shorter than the header", std::vector<uint8_t>(10, 0));
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    CBRG_VFXEffect effect;
    EXPECT_EQ(ReadBytes(effect, bytes), E_FAIL);
    EXPECT_EQ(effect.ElementCount(), 0);
    // Checked while the effect is still alive: the failed read itself must give the batches back,
    // not the destructor.
    EXPECT_EQ(system.BatchCount(), 0u);
  }
  CBRG_VFXEffect effect;
  effect.SetOwner(&system);
  EXPECT_EQ(effect.Read("missing.vfx", 1), E_FAIL);
}

// Emitter values outside the range they are used in: each is read into it, and the effect then
// runs with every particle's frames inside the sheet's limit.
TEST_F(VFXEffectTest, OutOfRangeEmitterValuesAreReadIntoTheirRangeAndRun) {
  // The first frameLimit and startFrame go into the file; readLimit, framesPerParticle and
  // firstFrame are what must come out. Limits below 1 become 1, which leaves frame 0 as the only
  // one, so a start frame of 3 ends up at 0.
  struct Row {
    const char* name;
    uint32_t version;
    int32_t frameLimit;
    int32_t startFrame;
    int32_t readLimit;
    int32_t framesPerParticle;
    int32_t firstFrame;
  };
  const Row rows[] = {
      {"frame limit INT32_MIN", 108, INT32_MIN, 0, 1, 4, 0},
      {"frame limit 0", 108, 0, 3, 1, 4, 0},
      // Before 107 the frames per particle default to the limit as read.
      {"frame limit -1 in version 103", 103, -1, 0, 1, 1, 0},
      // At a frame time of 0.1 s the frames step past the 32-bit range.
      {"frames stepping past INT32_MAX", 108, INT32_MAX, INT32_MAX - 2, INT32_MAX, 4, INT32_MAX - 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    BrfxFile file;
    file.version = row.version;
    file.duration = 100.0f;
    BrfxElement emitter = hx::test::EmitterElement(4);
    emitter.params.frameLimit = row.frameLimit;
    emitter.params.startFrame = row.startFrame;
    emitter.params.frameTime = 0.1f;
    // Four frames from INT32_MAX - 2 would reach INT32_MAX + 1, one past the 32-bit range, so the
    // frame has to be brought back below the limit without overflowing.
    emitter.params.framesPerParticle = 4;
    // A life of 10 s and an effect duration of 100 s exceed the last tested time of 9.5 s, so all
    // 4 particles stay live through the loop.
    emitter.params.lifeBase = 10.0f;
    emitter.params.flags = VFX_EMIT_CYCLE_FRAMES;
    file.elements = {emitter};
    CBRG_VFXEffect effect;
    ASSERT_EQ(ReadInto(effect, file), S_OK);
    auto* e = static_cast<CBRG_VFXEmitter*>(effect.Element(0));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_Params.frameLimit, row.readLimit);
    EXPECT_EQ(e->m_Params.framesPerParticle, row.framesPerParticle);
    effect.Start(0.0f);
    for (float t : {0.0f, 0.62f, 3.0f, 9.5f}) {
      effect.Update(t);
      effect.Render(0);
      ASSERT_EQ(e->m_Live.size(), 4u) << t;
      for (uint32_t i = 0; i < e->m_Params.particleCount; ++i) {
        EXPECT_EQ(e->m_pParticles[i].firstFrame, row.firstFrame) << t;
        EXPECT_GE(e->m_pParticles[i].frame, 0) << t;
        EXPECT_LT(e->m_pParticles[i].frame, row.readLimit) << t;
      }
    }
    system.ResetBatches();
  }
  // The effects of all rows are out of scope by now, so their batch references must have been
  // given back.
  EXPECT_EQ(system.BatchCount(), 0u);
}

// A negative start-frame range spreads the first frames by its size, above the start frame by
// half of it: -4 from start frame 2 gives first frames 4 to 7.
TEST_F(VFXEffectTest, NegativeStartRangeSpreadsTheFirstFramesByItsSize) {
  // A fixed seed makes the draw repeatable, and 40 particles over four possible values are enough
  // for each value to turn up with it.
  platform::SeedRand15(1);
  BrfxFile file;
  file.duration = 100.0f;
  BrfxElement emitter = hx::test::EmitterElement(40);
  emitter.params.startFrame = 2;
  emitter.params.startRange = -4;
  emitter.params.frameLimit = 8;
  emitter.params.framesPerParticle = 1;
  file.elements = {emitter};
  CBRG_VFXEffect effect;
  ASSERT_EQ(ReadInto(effect, file), S_OK);
  auto* e = static_cast<CBRG_VFXEmitter*>(effect.Element(0));
  ASSERT_NE(e, nullptr);
  std::set<int32_t> firsts;
  // There is no Start before this: the first frames are already drawn when ReadInto returns. A
  // limit of 8 keeps 7, the highest of them, in range.
  for (uint32_t i = 0; i < e->m_Params.particleCount; ++i) firsts.insert(e->m_pParticles[i].firstFrame);
  EXPECT_EQ(firsts, (std::set<int32_t>{4, 5, 6, 7}));
}

TEST_F(VFXEffectTest, FileWithoutEventChunkHasOneEmptyTrackAndStoresTheEventTime) {
  CBRG_VFXEffect effect;
  BrfxFile file;
  file.elements = {hx::test::SpriteElement()};
  ASSERT_EQ(ReadInto(effect, file), S_OK);
  EXPECT_EQ(effect.Events().Count(), 1u);
  effect.Start(1.0f);
  effect.AdvanceEvents(1.5f);
  EXPECT_FLOAT_EQ(effect.m_LastEventTime, 1.5f);
}

TEST_F(VFXEffectTest, UpdateReportsTheCycleEndAndLoopingMovesTheCycleOnce) {
  for (uint32_t flags : {0u, VFX_EFFECT_LOOP}) {
    CBRG_VFXEffect effect;
    BrfxFile file;
    file.flags = flags;
    file.duration = 2.0f;
    file.elements = {hx::test::SpriteElement()};
    ASSERT_EQ(ReadInto(effect, file), S_OK);
    effect.Start(10.0f);
    // 12.0 is exactly start plus duration and does not count as past the end. 17.0 is 3.5
    // durations after the start, yet a looping effect moves its cycle by one duration only, from
    // 10 to 12; without the flag it stays at 10.
    EXPECT_EQ(effect.Update(12.0f), 0);
    EXPECT_EQ(effect.Update(17.0f), 1);
    EXPECT_FLOAT_EQ(effect.m_CycleStart, flags != 0 ? 12.0f : 10.0f);
  }
}

// Notes what each call hands over, so the same index in the three lists belongs to the same event.
struct Recorder : IBRG_CommandReceiver {
  void ExecuteCommand(EventKey* key, float, const EventSource& source) override {
    ids.push_back(key->command.id);
    kinds.push_back(source.kind);
    targets.push_back(key->command.target);
  }
  std::vector<uint32_t> ids;
  std::vector<uint32_t> kinds;
  std::vector<void*> targets;
};

TEST_F(VFXEffectTest, PlacedEventsGetTheWorldMatrixAndFlag2OthersFlag0) {
  Recorder handler;
  system.SetSystemEventHandler(&handler);
  CBRG_VFXEffect effect;
  BrfxFile file;
  file.elements = {hx::test::SpriteElement()};
  hx::data::EventKeyRecord effectKey;
  effectKey.id = 256;
  effectKey.time = 0.1f;
  // This target from the file must be replaced by the address of the effect's world matrix when
  // the event fires; the plain event arrives with no target.
  effectKey.target = 0x1234;
  hx::data::EventKeyRecord plainKey;
  plainKey.id = 64;
  plainKey.time = 0.2f;
  file.events = std::vector<hx::data::EventTrackRecord>{{effectKey, plainKey}};
  ASSERT_EQ(ReadInto(effect, file), S_OK);
  effect.Start(0.0f);
  effect.AdvanceEvents(0.5f);
  ASSERT_EQ(handler.ids.size(), 2u);
  EXPECT_EQ(handler.kinds[0], static_cast<uint32_t>(kEventSourceEffect));
  EXPECT_EQ(handler.targets[0], &effect.m_World);
  EXPECT_EQ(handler.kinds[1], static_cast<uint32_t>(kEventSourcePlain));
  EXPECT_EQ(handler.targets[1], nullptr);
  // An own handler takes every event with flag 2.
  Recorder own;
  effect.SetEventHandler(&own);
  // Starting again at 0 makes both keys, at 0.1 and 0.2, due a second time.
  effect.Start(0.0f);
  effect.AdvanceEvents(0.5f);
  ASSERT_EQ(own.kinds.size(), 2u);
  EXPECT_EQ(own.kinds[1], static_cast<uint32_t>(kEventSourceEffect));
  // The handler lives on the stack while the system belongs to the fixture, so the pointer is
  // cleared before it dangles.
  system.SetSystemEventHandler(nullptr);
}

TEST_F(VFXEffectTest, CopyTakesKeysTimingAndSharesBatches) {
  CBRG_VFXEffect source;
  BrfxFile file = Attached(108);
  file.duration = 3.0f;
  ASSERT_EQ(ReadInto(source, file), S_OK);
  const uint32_t batches = system.BatchCount();
  CBRG_VFXEffect copy;
  copy.SetOwner(&system);
  ASSERT_EQ(copy.CopyFrom(source), S_OK);
  // The copy refers to the batches the source already uses, so their number does not grow. It has
  // to be back at 0 once both effects are cleared.
  EXPECT_EQ(system.BatchCount(), batches);
  EXPECT_FLOAT_EQ(copy.m_Duration, 3.0f);
  ASSERT_EQ(copy.ElementCount(), 4);
  EXPECT_EQ(copy.Element(2)->m_Keys.Count(), 1u);
  EXPECT_TRUE(copy.Element(2)->m_Keys.Pooled());
  EXPECT_FLOAT_EQ(static_cast<CBRG_VFXTrail*>(copy.Element(3))->m_SampleInterval, 0.1f);
  EXPECT_EQ(static_cast<CBRG_VFXSprite*>(copy.Element(1))->m_pBatch,
            static_cast<CBRG_VFXSprite*>(source.Element(1))->m_pBatch);
  copy.Clear();
  source.Clear();
  EXPECT_EQ(system.BatchCount(), 0u);
}

TEST_F(VFXEffectTest, BoneAnchorWithoutBonesAndEmptyElementSlotKeepThePreviousMatrix) {
  CBRG_VFXEffect effect;
  BrfxFile file;
  file.elements = {hx::test::SpriteElement(), hx::test::SpriteElement()};
  file.elements[0].attachMode = 2;
  file.elements[0].attachIndex = 3;
  // Index 12 of the flat matrix is m[3][0], the x translation (3 * 4 + 0). With 5 here and 100 in
  // the effect's world matrix, the result tells which matrix was used: the unbound anchor keeps 5
  // instead of ending at 100 or 105.
  file.elements[0].matrix[12] = 5.0f;
  file.elements[1].attachMode = 1;
  file.elements[1].attachIndex = 0;
  ASSERT_EQ(ReadInto(effect, file), S_OK);
  effect.m_World.SetTranslation(100.0f, 0.0f, 0.0f);
  effect.Start(0.0f);
  effect.Update(0.1f);
  EXPECT_FLOAT_EQ(effect.Element(0)->m_World.m[3][0], 5.0f);  // unbound: as read
  EXPECT_FLOAT_EQ(effect.Element(1)->m_World.m[3][0], 5.0f);  // follows element 0
  // An empty slot: element 1 keeps what it had.
  CBRG_VFXElement* first = effect.m_pElements[0].release();
  effect.DestroyElement(first);
  effect.Update(0.2f);
  EXPECT_FLOAT_EQ(effect.Element(1)->m_World.m[3][0], 5.0f);
}

}  // namespace
