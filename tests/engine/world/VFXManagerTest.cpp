// The effect manager: pool lists, name cache, copies, expiry, owners, queues and precaching.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "foundation/Log.h"
#include "engine/world/Scene.h"
#include "engine/world/UsageStats.h"
#include "engine/world/VFXManager.h"
#include "tests/engine/world/VFXTestSupport.h"

using namespace platform;

namespace hx::test {
namespace {

// Counts what effects the scene is given.
class RecordingScene : public CBRG_Scene {
 public:
  // The scene's own insertion is not called. The counter shows how often an effect was handed
  // over, while the set shows what stands in the scene now.
  void AddObject(CBRG_SceneNode* node) override {
    ++adds;
    placed.insert(node);
  }
  void RemoveObject(CBRG_SceneNode* node) override {
    ++removes;
    placed.erase(node);
  }
  int adds = 0;
  int removes = 0;
  std::set<CBRG_SceneNode*> placed;
};

class FakeOwner : public IBRG_EffectOwner {
 public:
  void AttachVFX(CBRG_VFXInstance* instance) override { attached.push_back(instance); }
  // Answers with a fixed time of its own and notes the one it was given, so a test can tell the
  // owner's clock from the manager's.
  float RunEffectClock(float time) override {
    asked = time;
    return ownTime;
  }
  std::vector<CBRG_VFXInstance*> attached;
  float asked = -1.0f;
  float ownTime = 42.0f;
};

class VFXManagerTest : public VFXFixture {
 protected:
  void SetUp() override {
    ASSERT_EQ(Start(WindowedConfig()), S_OK);
    WriteSheets();
    manager.SetRenderer(&renderer);
    manager.SetMeshManager(&meshes);
    // The manager gets the address of the scene pointer, not the scene itself, so the pointer must
    // exist as long as the manager may use it.
    manager.SetSceneSlot(&scenePointer);
    manager.SetUsage(&usage);
    // The sink collects the log lines, which lets tests check messages and also their absence.
    log.SetSink(&sink);
    manager.SetLog(&log);
  }
  void TearDown() override {
    // Live effects have to leave the scene while it still exists: the manager is declared before
    // the scene and so is destroyed after it. It also comes before the fixture's own TearDown,
    // which the effects' resources may depend on.
    manager.ClearCache();
    VFXFixture::TearDown();
  }
  // An effect file of one sprite: flags, duration, radius.
  void WriteEffect(const std::string& name, uint32_t flags = 0, float duration = 2.0f, float radius = 100.0f) {
    hx::data::BrfxFile file;
    file.elements.push_back(SpriteElement());
    // In these tests flag 1 makes an effect loop and flag 2 sends it to the second queue; 3 does
    // both.
    file.flags = flags;
    file.duration = duration;
    file.radius = radius;
    const std::vector<uint8_t> bytes = hx::data::WriteBrfx(file);
    dir.Write(name, std::string(bytes.begin(), bytes.end()));
  }
  // With the file deleted, a Create that still succeeds must have used a cached or live instance.
  void Remove(const std::string& name) { std::remove(dir.File(name).c_str()); }
  CBRG_VFXInstance* Create(const char* name, float time = 0.0f, IBRG_EffectOwner* owner = nullptr) {
    return manager.Create(name, CBRG_Matrix(), owner, time);
  }
  // Every pool instance stands in exactly one list, and its state says which.
  void ExpectListsPartitionThePool() {
    // Walks the four lists and checks state, back links and counts. The ASSERTs leave this helper,
    // not the calling test.
    std::map<const CBRG_VFXInstance*, int> seen;
    uint32_t total = 0;
    for (VFXInstanceState state : {VFXInstanceState::Free, VFXInstanceState::Looping, VFXInstanceState::Timed,
                                    VFXInstanceState::Cached}) {
      uint32_t count = 0;
      const CBRG_VFXInstance* previous = nullptr;
      for (CBRG_VFXInstance* i = manager.ListHead(state); i != nullptr; i = i->next) {
        ASSERT_EQ(i->state, state);
        // Besides the link itself, this check ends the walk if a list runs in a circle: a node
        // reached a second time has another predecessor than the one it names.
        ASSERT_EQ(i->prev, previous);
        previous = i;
        ++seen[i];
        ++count;
      }
      EXPECT_EQ(count, manager.ListCount(state));
      total += count;
    }
    // The list lengths add up to the pool size and as many different instances were seen, so none
    // is missing and none stands in two lists.
    EXPECT_EQ(total, CBRG_VFXManager::kPoolSize);
    EXPECT_EQ(seen.size(), static_cast<size_t>(CBRG_VFXManager::kPoolSize));
    for (const auto& [instance, times] : seen) EXPECT_EQ(times, 1);
    // The cache stays strictly below its limit: an instance that would reach it pushes another
    // out.
    EXPECT_LT(manager.ListCount(VFXInstanceState::Cached), CBRG_VFXManager::kCacheLimit);
  }

  CBRG_VFXManager manager;
  RecordingScene scene;
  CBRG_Scene* scenePointer = &scene;
  CBRG_UsageStats usage;
  CBRG_Log log;
  LineSink sink;
};

TEST_F(VFXManagerTest, RandomSequencesKeepEveryInstanceInExactlyOneList) {
  // No file is written for "gone.vfx", so failed loads take part in the sequence too.
  const char* names[] = {"a.vfx", "b.vfx", "c.vfx", "loop.vfx", "gone.vfx"};
  WriteEffect("a.vfx");
  WriteEffect("b.vfx", 0, 0.5f);
  WriteEffect("c.vfx", 2, 1.0f);
  WriteEffect("loop.vfx", 1);
  // A fixed seed repeats the same run. The raw numbers are reduced with %, because the standard
  // fixes the output of mt19937 but not that of its distributions.
  std::mt19937 random(7);
  std::vector<CBRG_VFXInstance*> live;
  float time = 0.0f;
  for (int step = 0; step < 3000; ++step) {
    switch (random() % 4) {
      case 0:
      case 1:
        if (CBRG_VFXInstance* i = Create(names[random() % 5], time)) live.push_back(i);
        break;
      case 2:
        if (!live.empty()) {
          // The pointer is usable even after the effect expired, since instances belong to the
          // manager's pool. An expired one may have been handed out again, so live can hold the
          // same pointer twice.
          size_t k = random() % live.size();
          manager.Release(live[k]);  // may already have expired: logged, nothing changes
          live.erase(live.begin() + static_cast<std::ptrdiff_t>(k));
        }
        break;
      default:
        // Steps of 0.3 let the half-second effect expire within two updates, while the looping one
        // stays until it is released.
        time += 0.3f;
        manager.Update(time);
        break;
    }
    // Walking the whole pool at each step would be slow, so the lists are checked now and then and
    // once more at the end.
    if (step % 250 == 0) ExpectListsPartitionThePool();
  }
  ExpectListsPartitionThePool();
  // Every scene effect still live is in the scene, and nothing else is.
  EXPECT_EQ(scene.placed.size(),
            manager.ListCount(VFXInstanceState::Looping) + manager.ListCount(VFXInstanceState::Timed));
}

struct IdRow {
  const char* name;
  uint32_t id;
  // The full text expected in the log, with its spaces and line end.
  const char* logged;  // empty: no error
  bool counted;
};
void PrintTo(const IdRow& row, std::ostream* os) { *os << row.name; }
const IdRow kIdRows[] = {
    {"EqualToTheCountIsOutOfRange", 3, "ERROR: VFX ID out of range (3) \n", false},
    {"FarOutOfRange", 5000, "ERROR: VFX ID out of range (5000) \n", false},
    {"MissingLineIsInvalid", 1, "ERROR: VFX ID is invalid (1 )\n", false},
    {"ListedIdCountsAUse", 2, "", true},
};

class VFXIdTest : public VFXManagerTest, public ::testing::WithParamInterface<IdRow> {};

TEST_P(VFXIdTest, ChecksTheIdBeforeCountingAUse) {
  const IdRow& row = GetParam();
  // Ids 0 and 2 are listed, so the table has three entries. Id 3 is just outside it, while id 1 is
  // inside but has no name; the two cases are reported differently.
  dir.Write("VFXList.txt", "0 a.vfx\r\n2 spark.vfx\r\n");
  WriteEffect("spark.vfx");
  ASSERT_EQ(manager.LoadNameList("VFXList.txt", &fileSystem), S_OK);
  CBRG_VFXInstance* instance = manager.CreateById(row.id, CBRG_Matrix(), nullptr, 0.0f);
  EXPECT_EQ(instance != nullptr, row.counted);
  // A refused id must leave the usage count at 0, even one as far out as 5000.
  EXPECT_EQ(usage.CountOf(row.id), row.counted ? 1u : 0u);
  if (row.logged[0] != '\0') {
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0], row.logged);
  } else {
    EXPECT_TRUE(sink.lines.empty());
  }
}

// The row names become part of the test names, where gtest allows letters, digits and underscores
// but no spaces.
INSTANTIATE_TEST_SUITE_P(Rows, VFXIdTest, ::testing::ValuesIn(kIdRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VFXManagerTest, CacheIsFoundInCapitalsWithoutReadingTheFile) {
  WriteEffect("spark.vfx");
  CBRG_VFXInstance* first = Create("spark.vfx");
  ASSERT_NE(first, nullptr);
  manager.Release(first);
  EXPECT_EQ(manager.ListCount(VFXInstanceState::Cached), 1u);
  Remove("spark.vfx");
  // Another case of the same name must find the cached instance; the deleted file rules out a
  // fresh read.
  CBRG_VFXInstance* again = Create("SPARK.VFX", 5.0f);
  EXPECT_EQ(again, first);
  EXPECT_EQ(manager.ListCount(VFXInstanceState::Cached), 0u);
  // Started again: the cached effect plays from its beginning.
  EXPECT_EQ(again->effect.m_StartTime, 5.0f);
  // Both times must be set anew: counted from the old start at 0, the two-second effect would be
  // over at once.
  EXPECT_EQ(again->effect.m_CycleStart, 5.0f);
}

TEST_F(VFXManagerTest, LiveEffectIsCopiedWithoutReadingTheFile) {
  WriteEffect("spark.vfx", 0, 3.0f, 7000.0f);
  CBRG_VFXInstance* live = Create("spark.vfx");
  ASSERT_NE(live, nullptr);
  Remove("spark.vfx");
  // The first effect is still playing, so it cannot be handed out again. A second instance is
  // filled from it instead, in spite of the different case and the missing file.
  CBRG_VFXInstance* copy = Create("Spark.vfx", 1.0f);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, live);
  EXPECT_EQ(copy->effect.m_Duration, 3.0f);
  EXPECT_EQ(copy->node.m_Radius, 5000.0f);  // radius held to 5000
  EXPECT_EQ(copy->node.m_HalfExtents.y, 5000.0f);
  EXPECT_EQ(copy->node.m_Kind, kKindEffect);
  // Neither live: the file is gone, the read fails and the instance stays free.
  manager.Release(live);
  manager.Release(copy);
  // Counted after both releases, so the comparison shows that the failed Create put back the
  // instance it had taken.
  const uint32_t freeBefore = manager.ListCount(VFXInstanceState::Free);
  EXPECT_EQ(Create("other.vfx"), nullptr);
  EXPECT_TRUE(sink.Contains("ERROR: Failed to load other.vfx\n"));
  EXPECT_EQ(manager.ListCount(VFXInstanceState::Free), freeBefore);
}

TEST_F(VFXManagerTest, The150thCachedPushesTheOldestBackToThePool) {
  std::vector<CBRG_VFXInstance*> made;
  // Different names keep the 150 effects from being served by the cache or copied from one
  // another.
  for (int i = 0; i < 150; ++i) {
    const std::string name = "e" + std::to_string(i) + ".vfx";
    WriteEffect(name);
    made.push_back(Create(name.c_str()));
    ASSERT_NE(made.back(), nullptr);
  }
  for (int i = 0; i < 149; ++i) manager.Release(made[i]);
  EXPECT_EQ(manager.ListCount(VFXInstanceState::Cached), 149u);
  manager.Release(made[149]);
  // The count stays at 149 because the first one released makes room. That instance is cleared and
  // goes to the head of the free list, so it is the next to be used.
  EXPECT_EQ(manager.ListCount(VFXInstanceState::Cached), 149u);
  EXPECT_EQ(made[0]->state, VFXInstanceState::Free);
  EXPECT_EQ(made[0]->effect.m_Duration, 0.0f);  // cleared
  EXPECT_EQ(manager.ListHead(VFXInstanceState::Free), made[0]);
  EXPECT_EQ(made[1]->state, VFXInstanceState::Cached);
  ExpectListsPartitionThePool();
}

struct ExpiryRow {
  const char* name;
  uint32_t flags;
  float updateAt;  // start 10, duration 2
  bool expired;
};
void PrintTo(const ExpiryRow& row, std::ostream* os) { *os << row.name; }
// Expiry begins when time - start reaches the duration: 12.0 - 10 equals 2 and ends the effect,
// 11.99 does not. The looping row uses the same late time as a timed one, so the flag alone makes
// the difference.
const ExpiryRow kExpiryRows[] = {
    {"TimedBeforeItsDuration", 0, 11.99f, false},
    {"TimedAtItsDuration", 0, 12.0f, true},
    {"TimedLongAfter", 0, 500.0f, true},
    {"LoopingNever", 1, 500.0f, false},
};

class VFXExpiryTest : public VFXManagerTest, public ::testing::WithParamInterface<ExpiryRow> {};

TEST_P(VFXExpiryTest, TimedEffectsExpireInTheFirstUpdatePastTheirDuration) {
  const ExpiryRow& row = GetParam();
  WriteEffect("e.vfx", row.flags, 2.0f);
  CBRG_VFXInstance* instance = Create("e.vfx", 10.0f);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->state, row.flags ? VFXInstanceState::Looping : VFXInstanceState::Timed);
  EXPECT_EQ(scene.adds, 1);
  manager.Update(row.updateAt);
  EXPECT_EQ(instance->state == VFXInstanceState::Cached, row.expired);
  // Expiry has to take the effect out of the scene as well as move it to the cache.
  EXPECT_EQ(scene.removes, row.expired ? 1 : 0);
  ExpectListsPartitionThePool();
}

INSTANTIATE_TEST_SUITE_P(Rows, VFXExpiryTest, ::testing::ValuesIn(kExpiryRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VFXManagerTest, CharacterEffectNeverEntersTheScene) {
  WriteEffect("aura.vfx", 0, 1.0f);
  FakeOwner owner;
  CBRG_VFXInstance* instance = Create("aura.vfx", 3.0f, &owner);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->owner, &owner);
  ASSERT_EQ(owner.attached.size(), 1u);
  // The manager passes its own time to the owner and starts the effect with the answer, 42 and not
  // 3.
  EXPECT_EQ(owner.asked, 3.0f);
  EXPECT_EQ(instance->effect.m_StartTime, 42.0f);  // the owner's clock
  EXPECT_EQ(instance->state, VFXInstanceState::Looping);  // owned effects never expire by time
  // Far past the one-second duration, and the file has no loop flag: ownership alone keeps the
  // effect from expiring.
  manager.Update(1000.0f);
  EXPECT_EQ(instance->state, VFXInstanceState::Looping);
  CBRG_Matrix moved;
  moved.SetTranslation(1, 2, 3);
  // For an owned effect SetTransform returns the owner and leaves the node's matrix as it was.
  EXPECT_EQ(manager.SetTransform(instance, moved), &owner);
  EXPECT_EQ(instance->node.m_World.m[3][0], 0.0f);
  manager.Release(instance);
  // The owner is cleared on release, so a cached instance does not carry it into its next use.
  EXPECT_EQ(instance->owner, nullptr);
  EXPECT_EQ(scene.adds, 0);
  EXPECT_EQ(scene.removes, 0);
}

TEST_F(VFXManagerTest, SetTransformMovesASceneEffect) {
  WriteEffect("e.vfx");
  CBRG_VFXInstance* instance = Create("e.vfx");
  CBRG_Matrix moved;
  moved.SetTranslation(1, 2, 3);
  EXPECT_EQ(manager.SetTransform(instance, moved), nullptr);
  // A move takes the effect out of the scene and adds it again at the new place; with the add from
  // Create that makes two adds and one removal.
  EXPECT_EQ(scene.removes, 1);
  EXPECT_EQ(scene.adds, 2);
  // The node's centre and the effect's own matrix both have to follow, or culling and drawing
  // would disagree about the position.
  EXPECT_EQ(instance->node.m_Centre.y, 2.0f);
  EXPECT_EQ(instance->effect.m_World.m[3][2], 3.0f);
}

TEST_F(VFXManagerTest, ReleasingWhatIsNotLiveIsLoggedAndChangesNothing) {
  WriteEffect("e.vfx");
  CBRG_VFXInstance* instance = Create("e.vfx");
  manager.Release(instance);
  manager.Release(instance);  // cached
  // One instance has been used so far, so an entry this far into the pool is still free.
  manager.Release(&manager.Pool()[499]);  // free
  CBRG_VFXInstance stray;
  manager.Release(&stray);  // not the manager's
  EXPECT_EQ(std::count_if(sink.lines.begin(), sink.lines.end(),
                          [](const std::string& l) { return l.find("not live") != std::string::npos; }),
            3);
  // The second release must not put the instance into the cache list twice.
  EXPECT_EQ(manager.ListCount(VFXInstanceState::Cached), 1u);
  ExpectListsPartitionThePool();
}

TEST_F(VFXManagerTest, NamesOf256CharactersAreRefused) {
  const std::string longName(256, 'a');
  EXPECT_EQ(Create(longName.c_str()), nullptr);
  EXPECT_EQ(Create(""), nullptr);
  EXPECT_EQ(Create(nullptr), nullptr);
  // Refused names take nothing from the pool, so the whole of it is still free.
  EXPECT_EQ(manager.ListCount(VFXInstanceState::Free), CBRG_VFXManager::kPoolSize);
}

TEST_F(VFXManagerTest, ExhaustedPoolGivesNullSilently) {
  WriteEffect("e.vfx", 1);
  // Looping effects do not expire, so the pool stays full until they are released.
  for (uint32_t i = 0; i < CBRG_VFXManager::kPoolSize; ++i) ASSERT_NE(Create("e.vfx"), nullptr);
  // Emptied so that the check below sees what the failing call alone writes.
  sink.lines.clear();
  EXPECT_EQ(Create("e.vfx"), nullptr);
  EXPECT_TRUE(sink.lines.empty());
  // More effects are released at once than the cache can hold, so this also exercises pushing out
  // the oldest over and over.
  manager.ReleaseAllActive();
  EXPECT_EQ(scene.placed.size(), 0u);
  ExpectListsPartitionThePool();
}

TEST_F(VFXManagerTest, QueuesFollowTheSecondQueueFlagAndEmptyEveryUpdate) {
  WriteEffect("first.vfx", 1);
  WriteEffect("second.vfx", 3);
  CBRG_VFXInstance* a = Create("first.vfx");
  CBRG_VFXInstance* b = Create("second.vfx");
  manager.QueueVisible(a, 2);
  manager.QueueVisible(b, 1);
  b->node.Render(nullptr, 0.0f);  // the scene's draw queues it too, with value 0
  EXPECT_EQ(manager.FirstQueueCount(), 1u);
  // The second effect is queued twice, by hand and by its node's Render, and both entries count.
  // The queue value is kept in the instance, so the later call's 0 replaces the 1.
  EXPECT_EQ(manager.SecondQueueCount(), 2u);
  EXPECT_EQ(a->queueValue, 2);
  EXPECT_EQ(b->queueValue, 0);
  manager.Update(0.0f);
  EXPECT_EQ(manager.FirstQueueCount() + manager.SecondQueueCount(), 0u);
}

// Counts the event ids an effect fires.
struct FiredEvents : IBRG_CommandReceiver {
  // Keeps the ids in the order they fire; the time and the source are not needed here.
  void ExecuteCommand(EventKey* key, float, const EventSource&) override { ids.push_back(key->command.id); }
  std::vector<uint32_t> ids;
};

// A placed effect in view is drawn each frame, never given the scene's time slot (that is for
// near effects out of view): drawing it fires its timed events, once a cycle, and a second draw
// in the same frame (the water's mirrored view) fires nothing again.
TEST_F(VFXManagerTest, DrawingAPlacedEffectFiresItsEventsOnceACycle) {
  hx::data::BrfxFile file;
  file.elements.push_back(SpriteElement());
  file.flags = VFX_EFFECT_LOOP;
  file.duration = 3.0f;
  file.radius = 100.0f;
  hx::data::EventKeyRecord key;
  key.id = 385;
  key.time = 1.0f;
  file.events = std::vector<hx::data::EventTrackRecord>{{key}};
  const std::vector<uint8_t> bytes = hx::data::WriteBrfx(file);
  dir.Write("scorch.vfx", std::string(bytes.begin(), bytes.end()));
  FiredEvents fired;
  manager.SetSystemEventHandler(&fired);
  float now = 0.0f;
  uint32_t frame = 0;
  // The manager reads the clock through these pointers, so changing now is enough to move its time
  // on.
  manager.SetEngineClock(&now, &frame);
  CBRG_VFXInstance* fire = Create("scorch.vfx");
  ASSERT_NE(fire, nullptr);
  const struct {
    float time;
    // The event is due at 1.0 in a cycle of 3 seconds, so at 1, 4 and 7. Time 3.2 is 0.2 into the
    // second cycle and fires nothing, 4.05 is 1.05 into it and fires, and the repeated times must
    // add nothing.
    size_t fired;  // events fired up to then
  } frames[] = {{0.5f, 0}, {1.1f, 1}, {1.1f, 1}, {2.9f, 1}, {3.2f, 1}, {4.05f, 2}, {4.05f, 2}, {6.5f, 2}, {7.2f, 3}};
  for (const auto& f : frames) {
    now = f.time;
    // The count is checked between Render and Update, so an event fired by the drawing is seen
    // before the manager's update could play a part.
    fire->node.Render(nullptr, 0.0f);
    EXPECT_EQ(fired.ids.size(), f.fired) << "at " << f.time;
    manager.Update(now);
  }
  EXPECT_EQ(fired.ids, std::vector<uint32_t>(3, 385u));
  // The handler and the clock are local to this test, so the manager must let go of them before
  // TearDown uses it again.
  manager.SetSystemEventHandler(nullptr);
  manager.SetEngineClock(nullptr, nullptr);
}

TEST_F(VFXManagerTest, PrecacheCreatesAndCachesTheMostUsedIdsCountingEachUse) {
  // A usage record (empty scene name) of ids 2 (5 uses) and 0 (3 uses).
  std::vector<uint8_t> bytes(8 + CBRG_UsageStats::kRecordSize, 0);
  StoreU32LE(bytes.data(), CBRG_UsageStats::kMagic);
  StoreU32LE(bytes.data() + 4, CBRG_UsageStats::kVersion);
  // The record is an eight-byte head, the scene name and then four bytes an id, with the use count
  // in the upper two. The zeroed bytes leave the name empty and the other counts at 0.
  uint8_t* table = bytes.data() + 8 + CBRG_UsageStats::kNameSize;
  StoreU16LE(table + 0 * 4 + 2, 3);
  StoreU16LE(table + 2 * 4 + 2, 5);
  ASSERT_EQ(usage.ReadRecord(bytes.data(), static_cast<uint32_t>(bytes.size())), S_OK);
  dir.Write("VFXList.txt", "0 a.vfx\r\n2 spark.vfx\r\n");
  WriteEffect("a.vfx");
  WriteEffect("spark.vfx");
  ASSERT_EQ(manager.LoadNameList("VFXList.txt", &fileSystem), S_OK);
  manager.Precache();
  // Precaching creates an effect and releases it at once, which leaves it in the cache ready for
  // its first real use.
  EXPECT_EQ(manager.ListCount(VFXInstanceState::Cached), 2u);
  // The 3 and 5 uses from the record choose what to precache; the counts read here are kept apart
  // and show the one creation each.
  EXPECT_EQ(usage.CountOf(0), 1u);
  EXPECT_EQ(usage.CountOf(2), 1u);
  EXPECT_TRUE(sink.Contains("***Finish Precaching VFX (2)...\n"));
  EXPECT_EQ(scene.placed.size(), 0u);
}

TEST_F(VFXManagerTest, ClearCacheFreesEveryInstanceAndTakesLiveOnesOutOfTheScene) {
  WriteEffect("e.vfx", 1);
  WriteEffect("f.vfx");
  // One effect stays live and looping and the next is cached, so ClearCache meets both kinds.
  Create("e.vfx");
  manager.Release(Create("f.vfx"));
  manager.ClearCache();
  EXPECT_EQ(manager.ListCount(VFXInstanceState::Free), CBRG_VFXManager::kPoolSize);
  // The free list starts at the first pool entry again, whichever instances were used before.
  EXPECT_EQ(manager.ListHead(VFXInstanceState::Free), &manager.Pool()[0]);
  EXPECT_TRUE(scene.placed.empty());
  // Nothing is cached any more: the file must be read again.
  Remove("f.vfx");
  EXPECT_EQ(Create("f.vfx"), nullptr);
}

}  // namespace
}  // namespace hx::test
