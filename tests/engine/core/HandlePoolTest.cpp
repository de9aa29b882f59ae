// Handle pool: buckets, blocks of 200, creation and release through the managers (doubles
// here), and picking along the cursor ray to the hit node's owner.
#include "engine/core/HandlePool.h"

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/common/LogLines.h"

namespace {

using platform::E_FAIL;
using platform::S_OK;

// The object behind m_pObject in both doubles. It keeps what the pool passed on, so tests can
// compare it with the handle.
struct FakeObject {
  uint32_t typeId = 0;
  ObjectHandle* handle = nullptr;
  CBRG_Matrix transform;
};

// Owns each loaded object until DeleteHandle is called, so an empty objects map means that every
// loaded character was given back.
class FakeCharacters : public IBRG_CharacterHandles {
 public:
  void* LoadPC(uint32_t typeId, const CBRG_Matrix& transform) override { return Load(typeId, transform, true); }
  void* LoadNPC(uint32_t typeId, const CBRG_Matrix& transform) override { return Load(typeId, transform, false); }
  void AttachHandle(void* character, ObjectHandle* handle) override { Object(character)->handle = handle; }
  void SetHandleTransform(void* character, const CBRG_Matrix& transform) override {
    Object(character)->transform = transform;
  }
  void DeleteHandle(void* character) override {
    // The type id is read before the erase, which destroys the object.
    deleted.push_back(Object(character)->typeId);
    objects.erase(Object(character));
  }
  static FakeObject* Object(void* p) { return static_cast<FakeObject*>(p); }

  bool fail = false;
  std::vector<bool> loadedPC;
  std::vector<uint32_t> deleted;
  // Keyed by the object's own address, so the untyped pointer the pool hands back is enough to
  // find and destroy the owner entry.
  std::map<FakeObject*, std::unique_ptr<FakeObject>> objects;

 private:
  void* Load(uint32_t typeId, const CBRG_Matrix& transform, bool pc) {
    // Recorded before the failure check, so refused loads are listed as well.
    loadedPC.push_back(pc);
    if (fail) return nullptr;
    auto object = std::make_unique<FakeObject>();
    object->typeId = typeId;
    object->transform = transform;
    FakeObject* raw = object.get();
    objects[raw] = std::move(object);
    return raw;
  }
};

class FakeGameObjects : public IBRG_GameObjectHandles {
 public:
  uint32_t TypeCount() const override { return static_cast<uint32_t>(types.size()); }
  // The index is not checked here, so the pool has to compare it with TypeCount before asking for
  // the type.
  GOTypeInfo TypeInfo(uint32_t index) const override { return types[index]; }
  void* LoadGO(uint32_t index, const CBRG_Matrix&, int32_t) override { return Load(index); }
  void* LoadAnimatedGO(uint32_t index, const CBRG_Matrix&, uint32_t flags, float startPhase, int32_t) override {
    animatedFlags.push_back(flags);
    phases.push_back(startPhase);
    return Load(index);
  }
  void UpdateTransform(void* object) override { placed.push_back(object); }
  void AttachHandle(void* object, ObjectHandle* handle) override { static_cast<FakeObject*>(object)->handle = handle; }
  void ReleaseObject(void* object) override {
    // These pointers serve for counting only; the object is destroyed on the next line.
    released.push_back(object);
    objects.erase(static_cast<FakeObject*>(object));
  }

  // Index 0 is loaded as a plain object, 1 and 2 take the animated path, with the third flag of
  // index 2 changing the load flags, and index 3 is refused for having no model.
  std::vector<GOTypeInfo> types{{true, false, false}, {true, true, false}, {true, true, true}, {false, false, false}};
  bool fail = false;
  std::vector<uint32_t> animatedFlags;
  std::vector<float> phases;
  std::vector<void*> placed;
  std::vector<void*> released;
  std::map<FakeObject*, std::unique_ptr<FakeObject>> objects;

 private:
  void* Load(uint32_t index) {
    if (fail) return nullptr;
    auto object = std::make_unique<FakeObject>();
    object->typeId = index;
    FakeObject* raw = object.get();
    objects[raw] = std::move(object);
    return raw;
  }
};

class HandlePoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pool.SetCharacters(&characters);
    pool.SetGameObjects(&objects);
  }
  CBRG_Matrix transform;
  FakeCharacters characters;
  FakeGameObjects objects;
  // Declared last and therefore destroyed first. The pool's destructor still gives live objects
  // back to the managers, so they must outlive it.
  CBRG_HandlePool pool;
};

// The ids 5 and 8197 are 8192 apart and fall into one bucket, so Find has to compare ids within it
// and not return the first entry. Id 13 was never created.
TEST_F(HandlePoolTest, IdsSharingABucketAreBothFound) {
  ObjectHandle* five = pool.CreateNPCHandle(5, 1, transform);
  ObjectHandle* other = pool.CreatePCHandle(8197, 0, transform);
  ASSERT_NE(five, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(pool.Find(5), five);
  EXPECT_EQ(pool.Find(8197), other);
  EXPECT_EQ(pool.Find(13), nullptr);
  EXPECT_EQ(five->m_Type, kHandleNonPlayerCharacter);
  EXPECT_EQ(other->m_Type, kHandlePlayerCharacter);
  EXPECT_EQ(FakeCharacters::Object(five->m_pObject)->handle, five);
  // The order shows that the NPC went through LoadNPC and the player character through LoadPC.
  EXPECT_EQ(characters.loadedPC, (std::vector<bool>{false, true}));
}

// With two handles under one id, the lookup stays with the older, so a new entry must not be
// placed ahead of it in the search.
TEST_F(HandlePoolTest, DuplicateIdsFindTheFirstInserted) {
  ObjectHandle* first = pool.CreateNPCHandle(9, 1, transform);
  pool.CreateNPCHandle(9, 2, transform);
  EXPECT_EQ(pool.Find(9), first);
}

// The record given up by id 1 serves the very next creation, ahead of the untouched records of the
// block. Delete also passes the character to its manager and reports an unknown id with E_FAIL.
TEST_F(HandlePoolTest, FreedHandleIsReusedFirst) {
  ObjectHandle* a = pool.CreatePCHandle(1, 0, transform);
  pool.CreatePCHandle(2, 0, transform);
  ASSERT_EQ(pool.Delete(1), S_OK);
  EXPECT_EQ(characters.deleted.size(), 1u);
  EXPECT_EQ(pool.Find(1), nullptr);
  EXPECT_EQ(pool.CreatePCHandle(3, 0, transform), a);
  EXPECT_EQ(pool.Delete(77), E_FAIL);
}

// Freeing a handle twice, or freeing it again after its record went to a new handle, is refused
// with a line; the record is not shared by two creations and the destructor ends.
TEST_F(HandlePoolTest, DoubleAndStaleFreesAreRefused) {
  std::vector<std::string> lines;
  // The sink refers to the local lines vector, so it has to be taken off again before this test
  // returns.
  platform::SetDebugSink([&](const char* text) { lines.emplace_back(text); });
  {
    // A pool in an inner scope lets its destructor run while the sink is still set and the
    // characters still exist; the checks after the scope see its effect.
    CBRG_HandlePool local;
    local.SetCharacters(&characters);
    ObjectHandle* a = local.CreatePCHandle(1, 0, transform);
    ObjectHandle* b = local.CreatePCHandle(8193, 0, transform);  // same bucket as id 1
    const uint32_t freeBefore = local.FreeCount();
    local.FreeHandle(a);
    // The second call must change nothing: the free count rises by one in total and the character
    // is deleted once.
    local.FreeHandle(a);
    EXPECT_EQ(local.FreeCount(), freeBefore + 1);
    EXPECT_EQ(characters.deleted.size(), 1u);
    EXPECT_EQ(local.Find(8193), b);
    ObjectHandle* c = local.CreatePCHandle(2, 0, transform);
    ObjectHandle* d = local.CreatePCHandle(3, 0, transform);
    // If the double free had put the record on the free list twice, both creations would have
    // received the same handle.
    EXPECT_NE(c, d);
    EXPECT_EQ(c, a);  // the record went to id 2
    // A handle that does not belong to the pool, carrying an id with no entry. Freeing it must not
    // disturb ids 2 and 3.
    ObjectHandle stale;
    stale.m_Id = 5;
    local.FreeHandle(&stale);
    EXPECT_EQ(local.Find(2), c);
    EXPECT_EQ(local.Find(3), d);
    // Live handles are left to the destructor.
  }
  platform::SetDebugSink(nullptr);
  // One line comes from the repeated free of a and one from the stale handle.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("is not in use"), std::string::npos);
  // The destructor has given back the characters of ids 8193, 2 and 3.
  EXPECT_TRUE(characters.objects.empty());
}

TEST_F(HandlePoolTest, TheTwoHundredAndFirstHandleAllocatesASecondBlock) {
  std::set<ObjectHandle*> handles;
  for (uint32_t id = 0; id < 200; ++id) handles.insert(pool.CreateNPCHandle(id, 0, transform));
  EXPECT_EQ(pool.TotalCount(), 200u);
  EXPECT_EQ(pool.FreeCount(), 0u);
  handles.insert(pool.CreateNPCHandle(200, 0, transform));
  // The set holds 201 different pointers, so no record was handed out twice across the two blocks.
  EXPECT_EQ(handles.size(), 201u);
  EXPECT_EQ(pool.TotalCount(), 400u);
  // Two blocks hold 400 records and 201 are in use, which leaves 199.
  EXPECT_EQ(pool.FreeCount(), 199u);
  pool.FreeAll();
  // FreeAll empties the handles but keeps both blocks for reuse, so the free count reaches the
  // full 400.
  EXPECT_EQ(pool.FreeCount(), 400u);
  EXPECT_EQ(characters.objects.size(), 0u);
  EXPECT_EQ(pool.Find(200), nullptr);
}

TEST_F(HandlePoolTest, FailedCharacterLoadLeavesNoHandle) {
  characters.fail = true;
  EXPECT_EQ(pool.CreatePCHandle(4, 0, transform), nullptr);
  EXPECT_EQ(pool.Find(4), nullptr);
  // Equal counts mean that no record is in use, whether or not a block was allocated for the
  // attempt.
  EXPECT_EQ(pool.FreeCount(), pool.TotalCount());
}

TEST_F(HandlePoolTest, GameObjectsLoadByTheirType) {
  // A fixed seed makes the random start phases the same on each run.
  platform::SeedRand15(1);
  ObjectHandle* plain = pool.CreateGameObjectHandle(10, 0, transform, 0);
  ObjectHandle* animated = pool.CreateGameObjectHandle(11, 1, transform, 0);
  ObjectHandle* extra = pool.CreateGameObjectHandle(12, 2, transform, 0);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(animated, nullptr);
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(plain->m_Type, kHandleGameObject);
  // The plain object is absent because it went through LoadGO. The third type flag adds 64 to the
  // base value 2, giving 66.
  EXPECT_EQ(objects.animatedFlags, (std::vector<uint32_t>{2u, 66u}));
  // Start phases are whole tenths from 0.0 to 0.9, so ten times the phase must lie close to an
  // integer, such as 3 for 0.3.
  for (float phase : objects.phases) {
    EXPECT_GE(phase, 0.0f);
    EXPECT_LE(phase, 0.9f + 1e-6f);
    EXPECT_NEAR(phase * 10.0f, std::round(phase * 10.0f), 1e-4f);
  }
  EXPECT_EQ(objects.placed.size(), 3u);
  EXPECT_EQ(static_cast<FakeObject*>(extra->m_pObject)->handle, extra);
  pool.FreeHandle(animated);
  EXPECT_EQ(objects.released.size(), 1u);
  // The record stays in the pool's block after the free, so it can still be read here; its object
  // pointer must have been cleared.
  EXPECT_EQ(animated->m_pObject, nullptr);
}

TEST_F(HandlePoolTest, RefusedGameObjectsTakeNoHandle) {
  EXPECT_EQ(pool.CreateGameObjectHandle(1, 4, transform, 0), nullptr);  // index == type count
  EXPECT_EQ(pool.CreateGameObjectHandle(1, 3, transform, 0), nullptr);  // no model
  objects.fail = true;
  EXPECT_EQ(pool.CreateGameObjectHandle(1, 0, transform, 0), nullptr);
  // No block was ever allocated, so the checks and the load come before a handle is taken.
  EXPECT_EQ(pool.TotalCount(), 0u);
  EXPECT_EQ(pool.Find(1), nullptr);
}

TEST_F(HandlePoolTest, CharacterTransformGoesToTheCharacterManager) {
  ObjectHandle* handle = pool.CreateNPCHandle(1, 0, transform);
  CBRG_Matrix moved;
  moved.SetTranslation(4.0f, 5.0f, 6.0f);
  pool.SetCharacterTransform(handle, moved);
  // Row 3 of the matrix holds the translation, so element 2 is the z value 6 set above.
  EXPECT_EQ(FakeCharacters::Object(handle->m_pObject)->transform.m[3][2], 6.0f);
}

// ---- Picking ----------------------------------------------------------------------------

class ScriptedCollision : public CBRG_Collision {
 public:
  void AddCollider(SceneBox*) override {}
  void RemoveCollider(SceneBox*) override {}
  int SweepMove(CBRG_Matrix*, const CBRG_Vector3&, const CBRG_Vector3&, CollisionHit*, int, int) override { return 0; }
  void CollectTriangles(const CBRG_Vector3&, float, void*, int, int* count) override { *count = 0; }
  int HitTestSegment(const CBRG_Vector3&, const CBRG_Vector3&, float, uint32_t) override { return 0; }
  // Keeps the ray for the test to inspect and answers from hitNode: zero is a miss and returns the
  // full range, anything else is a hit at distance 50.
  float RayCastNearest(uintptr_t* value, const CBRG_Vector3& o, const CBRG_Vector3& d, float range,
                       int32_t m) override {
    mask = m;
    origin = o;
    direction = d;
    maxDistance = range;
    *value = hitNode;
    return hitNode != 0 ? 50.0f : range;
  }
  float RayCast(const CBRG_Vector3&, const CBRG_Vector3&, float range, int*, int, int) override { return range; }
  uintptr_t QueryPoint(const CBRG_Matrix*, uint32_t) override { return 0; }

  uintptr_t hitNode = 0;
  CBRG_Vector3 origin, direction;
  float maxDistance = 0.0f;
  // Starts at -1 so that a 0 seen later must have been passed by the pool.
  int32_t mask = -1;
};

// Provides the cursor, camera and scene for a pick. The viewport is 200 by 100, so the default
// cursor of 100, 50 is its centre.
class FakeView : public IBRG_PickView {
 public:
  bool GetCursor(int32_t* x, int32_t* y) override {
    *x = cursorX;
    *y = cursorY;
    return true;
  }
  void GetViewport(uint32_t* w, uint32_t* h) override {
    *w = 200;
    *h = 100;
  }
  const CBRG_Matrix& Projection() override { return projection; }
  const CBRG_Matrix& InverseView() override { return inverseView; }
  CBRG_Collision* Collision() override { return collision; }
  ObjectHandle* OwnerHandle(uintptr_t node) override {
    auto it = owners.find(node);
    return it == owners.end() ? nullptr : it->second;
  }

  int32_t StatisticsLevel() override { return statisticsLevel; }
  // Describes a model for one chosen node only, so a test can also hit a node that shows none.
  bool DescribeModel(uintptr_t node, PickedModel* model) override {
    if (node != modelNode) return false;
    *model = {"rock", "rock01.msh", 2, 3, 120, 96};
    return true;
  }
  CBRG_Log* EngineLog() override { return &log; }

  int32_t cursorX = 100, cursorY = 50;
  int32_t statisticsLevel = 0;
  uintptr_t modelNode = 0;
  CBRG_Log log;
  CBRG_Matrix projection, inverseView;
  // Null until a test sets it, which stands for having no scene to pick in.
  CBRG_Collision* collision = nullptr;
  std::map<uintptr_t, ObjectHandle*> owners;
};

class PickTest : public HandlePoolTest {
 protected:
  void SetUp() override {
    HandlePoolTest::SetUp();
    // The horizontal and vertical scales differ, so swapping the axes in the ray calculation
    // changes the result.
    view.projection.m[0][0] = 2.0f;
    view.projection.m[1][1] = 4.0f;
    view.inverseView.SetTranslation(1.0f, 2.0f, 3.0f);
    pool.SetPickView(&view);
  }
  ObjectHandle* Pick() {
    // The pointer starts as its own address, which is not null, so a null result proves that
    // PickObject wrote it on the way out.
    ObjectHandle* out = reinterpret_cast<ObjectHandle*>(&out);  // must be overwritten
    pool.PickObject(&out);
    return out;
  }
  FakeView view;
  ScriptedCollision collision;
};

TEST_F(PickTest, NoSceneLeavesTheResultNull) { EXPECT_EQ(Pick(), nullptr); }

// The centre of the viewport maps to 0, 0, leaving only the forward part, and the camera matrix
// holds just a translation. The ray therefore starts at 1, 2, 3 and points along positive z.
TEST_F(PickTest, CentreRayGoesForwardFromTheCamera) {
  view.collision = &collision;
  ObjectHandle* npc = pool.CreateNPCHandle(42, 0, transform);
  collision.hitNode = 0x1000;
  view.owners[0x1000] = npc;
  EXPECT_EQ(Pick(), npc);
  EXPECT_FLOAT_EQ(collision.origin.x, 1.0f);
  EXPECT_FLOAT_EQ(collision.origin.z, 3.0f);
  EXPECT_NEAR(collision.direction.x, 0.0f, 1e-3f);
  EXPECT_NEAR(collision.direction.z, 1.0f, 1e-3f);
  EXPECT_FLOAT_EQ(collision.maxDistance, 10000.0f);
  EXPECT_EQ(collision.mask, 0);  // not negative: a portal scene traces its nodes
}

TEST_F(PickTest, CornerRayFollowsTheProjection) {
  view.collision = &collision;
  view.cursorX = 0;
  view.cursorY = 0;
  Pick();
  // (-1 / 2) right - (-1 / 4) up + forward, normalised.
  float length = std::sqrt(0.25f + 0.0625f + 1.0f);
  // The length is the root of 1.3125, about 1.146, so the expected direction is roughly -0.436,
  // 0.218, 0.873.
  EXPECT_NEAR(collision.direction.x, -0.5f / length, 2e-3f);
  EXPECT_NEAR(collision.direction.y, 0.25f / length, 2e-3f);
  EXPECT_NEAR(collision.direction.z, 1.0f / length, 2e-3f);
}

// First the ray hits nothing, then it hits node 0x2000, which has no entry in owners. Both have to
// end in a null handle.
TEST_F(PickTest, MissOrNodeWithoutOwnerGivesNull) {
  view.collision = &collision;
  EXPECT_EQ(Pick(), nullptr);
  collision.hitNode = 0x2000;
  EXPECT_EQ(Pick(), nullptr);
}

TEST_F(PickTest, HitModelIsLoggedOnlyAboveStatisticsLevelZero) {
  hx::test::LineSink sink;
  view.log.SetSink(&sink);
  view.collision = &collision;
  collision.hitNode = 0x3000;
  view.modelNode = 0x3000;
  Pick();
  // The node does show a model, so only the statistics level of 0 keeps the log empty.
  EXPECT_TRUE(sink.lines.empty());
  view.statisticsLevel = 1;
  EXPECT_EQ(Pick(), nullptr);  // a model without an owner: logged, no handle
  EXPECT_EQ(sink.lines, (std::vector<std::string>{"Model Name = 'rock', mesh file = 'rock01.msh'\n",
                                                  "   mesh count=2, material count=3\n",
                                                  "   face count = 120, vertex count = 96\n"}));
  sink.lines.clear();
  collision.hitNode = 0x4000;  // a node that shows no model
  Pick();
  EXPECT_TRUE(sink.lines.empty());
  // The sink is local to this test and is destroyed before the fixture's log, so the log must let
  // go of it first.
  view.log.SetSink(nullptr);
}

}  // namespace
