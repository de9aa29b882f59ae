// The character manager with the mini data set and a counting file system: loaders and their
// log texts, copies of live characters, caches, appearance changes, moves, counts.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "foundation/FileSystem.h"
#include "engine/mesh/AnimModel.h"
#include "engine/model/Character.h"
#include "engine/world/TerrainCollision.h"
#include "engine/world/Scene.h"
#include "engine/world/ShadowManager.h"
#include "engine/world/UsageStats.h"
#include "platform/crash/Crash.h"
#include "tests/engine/model/CharacterTestSupport.h"
#include "tests/engine/world/FlatGround.h"
#include "tests/engine/world/WorldHostFake.h"

namespace {

using hx::data::CharacterKit;
using platform::E_FAIL;
using platform::S_OK;

// Counts each load request by file name before the real file system serves it. The tests use the
// counts to tell a character read from disk from one copied off a live character or taken back
// from the cache, so a test clears them just before the load it wants to measure.
class CountingFiles : public CBRG_FileSystem {
 public:
  platform::HRESULT LoadFile(const char* name, uint8_t** data, uint32_t* size, int plain) override {
    // Counted before the read, so a load that fails counts too. A null name goes under the empty
    // string, because a std::string must not be built from null.
    ++loads[name != nullptr ? name : ""];
    return CBRG_FileSystem::LoadFile(name, data, size, plain);
  }
  // Looks the name up with find, not operator[], so that asking about a file adds no zero entry;
  // one test expects the map to be empty.
  int Loads(const std::string& name) const {
    auto it = loads.find(name);
    return it == loads.end() ? 0 : it->second;
  }
  std::map<std::string, int> loads;
};

// Stands in for the scene by noting what the manager adds, removes and moves. Nodes are held as
// bare pointers and are not owned.
class CountingScene : public CBRG_Scene {
 public:
  CountingScene() { m_Loaded = 1; }
  void AddObject(CBRG_SceneNode* node) override { nodes.push_back(node); }
  void RemoveObject(CBRG_SceneNode* node) override {
    // A node that is not in the list leaves it unchanged, but the removal is still noted in
    // removedAt.
    nodes.erase(std::remove(nodes.begin(), nodes.end(), node), nodes.end());
    // The innermost place is null when none is active, which is recorded as an empty string. The
    // text is copied into removedAt, so it can be compared after the place has ended.
    const platform::CrashPlace* place = platform::CrashPlace::Innermost();
    removedAt.push_back(place != nullptr ? place->Text() : "");
  }
  // Moves are totalled over all nodes and only the last centre is kept, so a test that looks at
  // the centre should move one character.
  void MoveObject(CBRG_SceneNode*, const CBRG_Vector3& centre) override {
    ++moves;
    lastCentre = centre;
  }
  std::vector<CBRG_SceneNode*> nodes;
  std::vector<std::string> removedAt;  // the crash place named at each removal
  int moves = 0;
  CBRG_Vector3 lastCentre{};
};

using ManagerHost = hx::test::CharacterManagerHost;

// Packs the indices into an appearance id: head from bit 4, body from bit 14, hair from bit 27.
// Appearance(1, 5) is 16 + 81920 = 81936. Nothing is masked, so a head above 1023 would spill into
// the body bits and a body above 8191 into the hair bits.
constexpr uint32_t Appearance(uint32_t head, uint32_t body, uint32_t hair = 0) {
  return head << 4 | body << 14 | hair << 27;
}

class CharacterManagerTest : public hx::test::CharacterFixture {
 protected:
  // Takes the place of CharacterFixture::SetUp and does not call it: that one starts the renderer
  // itself and writes the single kit, while these tests need the data set with its lists and the
  // counting file system.
  void SetUp() override {
    ASSERT_EQ(Start(WindowedConfig()), S_OK);
    renderer.SetFileSystem(&files);
    files.AddSearchDir(dir.Path().c_str());
    for (const auto& [name, bytes] : hx::data::MakeCharacterDataSet()) dir.Write(name, hx::test::AsString(bytes));
    dir.Write("FTFactor.ush", hx::test::kAlphaShaderText);
    dir.Write("FDAlpha.ush", hx::test::kTrailShaderText);
    meshes.SetRenderer(&renderer);
    engineLog.SetSink(&logLines);
    effects.SetLog(&engineLog);
    host.log = &engineLog;
    host.scene = &scene;
    host.meshes = &meshes;
    host.effects = &effects;
    host.commands = &messages;
    manager = std::make_unique<CBRG_Character>();
    manager->SetHost(&host);
    ASSERT_EQ(manager->LoadPCList("PCList.txt", &files), S_OK);
    ASSERT_EQ(manager->LoadNPCList("NPCList.txt", &files), S_OK);
    ASSERT_EQ(manager->LoadItemLists("NPCItemL.txt", &files), S_OK);
    // The three lists were read through the same counter, so it is emptied to leave only what the
    // test itself loads.
    files.loads.clear();
  }
  void TearDown() override {
    // The manager goes first: the characters it still holds release into the meshes and effects,
    // which the base teardown must find no longer in use.
    manager.reset();
    CharacterFixture::TearDown();
  }
  // The four counts in order: live PCs, cached PCs, live NPCs, cached NPCs. Tests index the result
  // directly, so the order matters.
  std::array<uint32_t, 4> Counts() const {
    std::array<uint32_t, 4> c{};
    manager->GetCounts(&c[0], &c[1], &c[2], &c[3]);
    return c;
  }
  CountingFiles files;
  CountingScene scene;
  ManagerHost host;
  std::unique_ptr<CBRG_Character> manager;
  const CBRG_Matrix identity;
};

TEST_F(CharacterManagerTest, AnNPCIsLoadedPlacedAndAnimatingWithItsWeapon) {
  CBRG_CharHandle* npc = manager->LoadNPC(1, identity, 1);
  ASSERT_NE(npc, nullptr);
  EXPECT_EQ(npc->m_Type, kCharHandleNPC);
  EXPECT_EQ(npc->m_Id, 1u);
  EXPECT_EQ(npc->m_Node.m_pCharacter, npc->m_pCharacter);
  EXPECT_EQ(scene.nodes.size(), 1u);
  EXPECT_EQ(npc->m_pCharacter->m_CurrentAction, 0);
  EXPECT_EQ(npc->m_pCharacter->m_pMessManager, &messages);
  ASSERT_EQ(npc->m_pCharacter->m_AttachmentList.Count(), 1u);
  EXPECT_EQ(npc->m_pCharacter->Attachments()[0]->slot, 1);
  // The load itself counts the NPC's id in the usage table, which starts empty in each test.
  EXPECT_EQ(host.usage.CountOf(1), 1u);
  EXPECT_TRUE(logLines.Contains("Loading NPC (1)..."));
  EXPECT_TRUE(logLines.Contains("\tLoading Model (kit_body.brm)"));
  EXPECT_TRUE(logLines.Contains("Done!"));
  EXPECT_FLOAT_EQ(npc->m_Node.m_HalfExtents.y, 1.0f);
  EXPECT_FLOAT_EQ(npc->m_Node.m_Radius, 1.0f * 1.7f * 2.0f);
  // The host asks for a downsample of 1, so a reduction of 0 here shows that the setting does not
  // leak into later texture loads.
  EXPECT_EQ(renderer.TextureReduction(), 0u) << "downsampling is switched off after the load";
}

// Releasing a handle and clearing the live handles run under a crash place of their own.
TEST_F(CharacterManagerTest, ReleaseAndClearRunUnderTheirCrashPlaces) {
  CBRG_CharHandle* first = manager->LoadNPC(1, identity, 1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(manager->LoadNPC(1, identity, 1), nullptr);
  manager->ReleaseHandle(first, 1);
  // The second NPC is still live, so its node leaves the scene inside this call. The first left at
  // its release and adds no second entry.
  manager->ClearCache(0);
  EXPECT_EQ(scene.removedAt, (std::vector<std::string>{"CBRG_Character::ReleaseHandle", "CBRG_Character::ClearCache"}));
  EXPECT_EQ(platform::CrashPlace::Innermost(), nullptr);
}

TEST_F(CharacterManagerTest, AnInvalidNPCIdIsRefused) {
  EXPECT_EQ(manager->LoadNPC(2, identity, 1), nullptr);
  // The log text is matched exactly, spelling included, so changing the message means changing
  // this line.
  EXPECT_TRUE(logLines.Contains("ERROR:: Invalide ID!"));
  EXPECT_EQ(Counts()[2], 0u);
}

TEST_F(CharacterManagerTest, ASecondLiveNPCIsACopyThatReadsOnlyItsSetup) {
  CBRG_CharHandle* first = manager->LoadNPC(0, identity, 1);
  ASSERT_NE(first, nullptr);
  // Forgets the first NPC's reads, so the counts below belong to the second load alone.
  files.loads.clear();
  CBRG_CharHandle* second = manager->LoadNPC(0, identity, 1);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(files.Loads(CharacterKit::kModel), 0);
  EXPECT_EQ(files.Loads(CharacterKit::kSkeleton), 0);
  EXPECT_EQ(files.Loads(CharacterKit::kActionList), 0);
  EXPECT_EQ(files.Loads(CharacterKit::kSetup), 1);
  // Both characters hold the same skeleton pointer: the copy shares it, and only the setup file is
  // read again.
  EXPECT_EQ(second->m_pCharacter->m_pSkeleton, first->m_pCharacter->m_pSkeleton);
}

TEST_F(CharacterManagerTest, ThirtyOneReleasedNPCsKeepThirtyAndTheCacheServesTheNextLoad) {
  std::vector<CBRG_CharHandle*> handles;
  for (int i = 0; i < 31; ++i) handles.push_back(manager->LoadNPC(0, identity, 1));
  // The cache keeps at most 30 NPCs, so one of the 31 is dropped and its pointer in this vector
  // must not be followed. The last one released is certain to be kept.
  for (CBRG_CharHandle* handle : handles) manager->ReleaseHandle(handle, 1);
  EXPECT_EQ(Counts()[3], 30u);
  EXPECT_EQ(Counts()[2], 0u);
  EXPECT_TRUE(scene.nodes.empty());
  files.loads.clear();
  CBRG_CharHandle* back = manager->LoadNPC(0, identity, 1);
  EXPECT_EQ(back, handles.back()) << "the most recently released comes back";
  // Not even the setup is read again, unlike a copy of a live character, which reads it once.
  EXPECT_TRUE(files.loads.empty());
  EXPECT_EQ(Counts()[3], 29u);
}

TEST_F(CharacterManagerTest, AHandleIsLiveFromItsLoadUntilItsReleaseAndAgainWhenTheCacheServesIt) {
  CBRG_CharHandle* first = manager->LoadNPC(0, identity, 1);
  CBRG_CharHandle* second = manager->LoadNPC(0, identity, 1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(manager->IsLive(first));
  EXPECT_TRUE(manager->IsLive(second));
  EXPECT_FALSE(manager->IsLive(nullptr));
  manager->ReleaseHandle(first, 1);
  EXPECT_FALSE(manager->IsLive(first)) << "cached, not live";
  EXPECT_TRUE(manager->IsLive(second));
  // Released twice: refused, and the other stays live.
  manager->ReleaseHandle(first, 1);
  EXPECT_TRUE(logLines.Contains("ERROR:: Trying to delete pCHandle not in list!"));
  EXPECT_TRUE(manager->IsLive(second));
  ASSERT_EQ(manager->LoadNPC(0, identity, 1), first);
  EXPECT_TRUE(manager->IsLive(first));
  // Live handles go to the caches here, as the count test shows, so both pointers are still cached
  // but no longer live.
  manager->DeleteAllHandles();
  EXPECT_FALSE(manager->IsLive(first));
  EXPECT_FALSE(manager->IsLive(second));
  EXPECT_EQ(Counts()[2], 0u);
}

// Picking rays meet a placed character by its box (it has no collision mesh): a ray through
// the box's middle enters it, one passing above it does not.
TEST_F(CharacterManagerTest, PlacedCharactersAreRayTestedByTheirBox) {
  CBRG_Matrix at;
  at.SetRow(3, CBRG_Vector3{300.0f, 0.0f, 200.0f});
  // The matrix only translates, so the box stays aligned with the world axes and the rays along x
  // below meet its faces squarely.
  for (CBRG_CharHandle* handle : {manager->LoadNPC(1, at, 1), manager->LoadPC(Appearance(1, 1), at, 1)}) {
    ASSERT_NE(handle, nullptr);
    const CBRG_CharNode& node = handle->m_Node;
    EXPECT_EQ(node.m_Type, kNodeBox);
    EXPECT_EQ(node.m_Flags & kNodeNoBoxRay, 0u);
    CBRG_Vector3 centre, half;
    node.GetBoundingBox(&centre, &half);
    const CBRG_Vector3 middle = node.m_Centre;
    float d = 0.0f;
    EXPECT_EQ(IntersectSegmentBox(node.m_InvWorld, centre, half, middle - CBRG_Vector3{100, 0, 0},
                                  middle + CBRG_Vector3{100, 0, 0}, 200.0f, &d), 1);
    // The ray starts 100 units before the middle, so it enters at 100 less the half width; a half
    // width of 0.5 would give 99.5.
    EXPECT_NEAR(d, 100.0f - half.x, 0.01f);
    // One unit above the top face, so the same ray now misses.
    const CBRG_Vector3 above{0.0f, half.y + 1.0f, 0.0f};
    EXPECT_EQ(IntersectSegmentBox(node.m_InvWorld, centre, half, middle + above - CBRG_Vector3{100, 0, 0},
                                  middle + above + CBRG_Vector3{100, 0, 0}, 200.0f, &d), 0);
  }
}

TEST_F(CharacterManagerTest, APCWithABodyIndexBeyondTheListUsesBodyZeroAndKeepsItsId) {
  // The data set lists two bodies, so index 5 is out of range while head 1 is valid. Only the body
  // falls back to 0, and the head asked for is still loaded.
  const uint32_t id = Appearance(1, 5);
  CBRG_CharHandle* pc = manager->LoadPC(id, identity, 1);
  ASSERT_NE(pc, nullptr);
  EXPECT_EQ(pc->m_Id, id);
  EXPECT_TRUE(logLines.Contains("ERROR:: BodyCount (2) < Index (5) defaulting to 0"));
  EXPECT_FALSE(logLines.Contains("Hair File")) << "NOHAIR is silent";
  auto* model = static_cast<CBRG_PCModel*>(pc->m_pCharacter);
  EXPECT_EQ(model->m_pHairModel, nullptr);
  EXPECT_NE(model->m_pHeadModel, nullptr);
  EXPECT_STREQ(meshes.GetAnimModelName(model->m_pHeadModel), "kit_head2.brm");
}

TEST_F(CharacterManagerTest, AFailedAppearanceChangePutsTheOldBodyBackAndKeepsTheId) {
  const uint32_t id = Appearance(0, 0);
  CBRG_CharHandle* pc = manager->LoadPC(id, identity, 1);
  ASSERT_NE(pc, nullptr);
  auto* model = static_cast<CBRG_PCModel*>(pc->m_pCharacter);
  // Spoils the second head's file after the PC was loaded with the first, so the next change has a
  // good body but a head that cannot be read.
  dir.Write("kit_head2.brm", "broken");
  EXPECT_EQ(manager->ChangePCAppearance(pc, Appearance(1, 1)), E_FAIL);
  EXPECT_EQ(pc->m_Id, id);
  EXPECT_STREQ(meshes.GetAnimModelName(model->m_pModel), CharacterKit::kModel);
  EXPECT_STREQ(meshes.GetAnimModelName(model->m_pHeadModel), CharacterKit::kHead);
  EXPECT_TRUE(logLines.Contains("ERROR:: Cannot Load PC Head File (ID="));
  // Keeps the good head and changes only the body, which shows that the character can still be
  // changed after the failure.
  EXPECT_EQ(manager->ChangePCAppearance(pc, Appearance(0, 1)), S_OK);
  EXPECT_EQ(pc->m_Id, Appearance(0, 1));
  EXPECT_STREQ(meshes.GetAnimModelName(model->m_pModel), "kit_body2.brm");
  EXPECT_EQ(manager->ChangePCAppearance(pc, Appearance(0, 1)), S_OK) << "the same id changes nothing";
  EXPECT_EQ(manager->ChangePCAppearance(nullptr, 0), E_FAIL);
}

TEST_F(CharacterManagerTest, TheOwnCharacterIsDestroyedOnReleaseAndUnknownHandlesAreLogged) {
  CBRG_CharHandle* own = manager->LoadMPC(Appearance(0, 1), identity, 1);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->m_Type, kCharHandleMPC);
  EXPECT_EQ(own->m_pCharacter->m_ControlledChar, 1);
  EXPECT_EQ(own->m_pCharacter->m_CurrentAction, -1) << "the first action is the game's";
  // A head index past the two in the list refuses the whole load, whereas a body index past its
  // list falls back to body 0.
  EXPECT_EQ(manager->LoadMPC(Appearance(2, 0), identity, 1), nullptr) << "head index beyond the list";
  const uint32_t models = MeshCount(1);
  manager->ReleaseHandle(own, 1);
  // Fewer models remain, so the own character was destroyed and not put in the cache.
  EXPECT_LT(MeshCount(1), models);
  EXPECT_EQ(Counts()[1], 0u);
  logLines.lines.clear();
  // An address that is no handle. The log must show 4294967295, all 32 bits set, for both type and
  // ID and not fields read through the pointer, which would run past this int.
  int stranger = 0;
  manager->DeleteHandle(static_cast<void*>(&stranger));
  EXPECT_TRUE(logLines.Contains("ERROR:: Trying to delete pCHandle not in list!"));
  EXPECT_TRUE(logLines.Contains("ERROR:: \t Type = 4294967295, ID = 4294967295"));
}

TEST_F(CharacterManagerTest, CountsLeaveTheOwnCharacterOut) {
  ASSERT_NE(manager->LoadMPC(Appearance(0, 0), identity, 1), nullptr);
  ASSERT_NE(manager->LoadPC(Appearance(0, 0), identity, 1), nullptr);
  ASSERT_NE(manager->LoadPC(Appearance(1, 1), identity, 1), nullptr);
  for (int i = 0; i < 3; ++i) ASSERT_NE(manager->LoadNPC(0, identity, 1), nullptr);
  const auto c = Counts();
  EXPECT_EQ(c[0], 2u);
  EXPECT_EQ(c[2], 3u);
  // Moves the live characters into the caches: two PCs and three NPCs. The own character appears
  // in neither count.
  manager->DeleteAllHandles();
  EXPECT_EQ(Counts()[1], 2u);
  EXPECT_EQ(Counts()[3], 3u);
  manager->ClearCache(1);
  EXPECT_EQ(Counts()[1], 0u);
  EXPECT_TRUE(logLines.Contains("Clearing characters cache..."));
}

TEST_F(CharacterManagerTest, SmallMovesOnlyTurnTheBodyAndItsNodeAndLargerOnesPlaceByTheRootFiveRule) {
  CBRG_CharHandle* npc = manager->LoadNPC(0, identity, 1);
  ASSERT_NE(npc, nullptr);
  CBRG_Matrix m;
  m.SetRotationY(1.0f);
  // Squared distance from the origin is 1 + 1 = 2, below the limit of 5, so only the rotation is
  // taken over.
  m.SetRow(3, CBRG_Vector3{1.0f, 0.0f, 1.0f});
  manager->SetHandleTransform(npc, m);
  EXPECT_FLOAT_EQ(npc->m_pCharacter->m_Matrix.m[0][0], m.m[0][0]) << "turned at once";
  EXPECT_FLOAT_EQ(npc->m_pCharacter->m_Position.x, 0.0f) << "squared distance 2 moves nothing";
  EXPECT_EQ(scene.moves, 0);
  // The node rays meet turns with it, at its old place: a point ahead of the turned body is ahead
  // of the node too.
  EXPECT_FLOAT_EQ(npc->m_Node.m_World.m[0][0], m.m[0][0]);
  EXPECT_FLOAT_EQ(npc->m_Node.m_World.m[2][0], m.m[2][0]);
  EXPECT_FLOAT_EQ(npc->m_Node.m_World.m[3][0], 0.0f);
  CBRG_Vector3 local;
  // Row 2 of the turned matrix is the point one unit ahead of the body. It must come out as (0, 0,
  // 1) in node space, which holds only if the inverse matrix was updated along with the world
  // matrix.
  TransformPoint(&local, npc->m_Node.m_InvWorld, CBRG_Vector3{m.m[2][0], m.m[2][1], m.m[2][2]});
  EXPECT_NEAR(local.z, 1.0f, 1e-5f);
  EXPECT_NEAR(local.x, 0.0f, 1e-5f);
  // Squared distance from the origin is 4 + 4 = 8, above 5, so the character moves. From (1, 0, 1)
  // it would be only 2, so this also shows that the skipped move was not remembered as the
  // position.
  m.SetRow(3, CBRG_Vector3{2.0f, 0.0f, 2.0f});
  manager->SetHandleTransform(npc, m);
  EXPECT_FLOAT_EQ(npc->m_pCharacter->m_Position.x, 2.0f);
  EXPECT_EQ(scene.moves, 1);
  EXPECT_FLOAT_EQ(npc->m_Node.m_World.m[3][2], 2.0f);
  // The feet stand at height 0 and the box is 1 unit in half height, so its centre lies at 1.
  EXPECT_NEAR(scene.lastCentre.y, 1.0f, 1e-5f);
}

TEST_F(CharacterManagerTest, PrecachingFillsTheCaches) {
  // Gives NPC 1 a use in the table before the NPC precache runs.
  host.usage.Count(1);
  const std::string record;  // counts come straight from the table
  manager->PrecachePC();
  EXPECT_EQ(Counts()[1], 4u) << "two heads by two bodies";
  EXPECT_EQ(Counts()[0], 0u);
  EXPECT_TRUE(logLines.Contains("***Finish Precaching PC..."));
  manager->PrecacheNPC();
  EXPECT_TRUE(logLines.Contains("***Finish Precaching NPC ("));
}

TEST_F(CharacterManagerTest, TheNodeSendsItsCharacterToTheVisibleListWithinRange) {
  CBRG_CharHandle* npc = manager->LoadNPC(0, identity, 1);
  ASSERT_NE(npc, nullptr);
  npc->m_Node.Render(nullptr, 100.0f);
  // Beyond the range, so the list must still hold only the entry from the call at 100.
  npc->m_Node.Render(nullptr, 7000.0f);
  EXPECT_EQ(host.visible.Count(), 1u);
  CBRG_Vector3 centre, half;
  npc->m_Node.GetBoundingBox(&centre, &half);
  EXPECT_FLOAT_EQ(half.y, 1.0f);
}

TEST_F(CharacterManagerTest, AHiddenNodeSendsNothingToTheVisibleListUntilShownAgain) {
  CBRG_CharHandle* npc = manager->LoadNPC(0, identity, 1);
  ASSERT_NE(npc, nullptr);
  npc->m_Node.m_Flags |= kNodeHidden;
  npc->m_Node.Render(nullptr, 100.0f);
  EXPECT_EQ(host.visible.Count(), 0u);
  npc->m_Node.m_Flags &= ~kNodeHidden;
  npc->m_Node.Render(nullptr, 100.0f);
  EXPECT_EQ(host.visible.Count(), 1u);
}

TEST_F(CharacterManagerTest, AVisibleCharacterOffersItselfAsAShadowCaster) {
  CBRG_CharHandle* npc = manager->LoadNPC(0, identity, 1);
  ASSERT_NE(npc, nullptr);
  hx::test::FakeWorldHost world;
  world.renderer = &renderer;
  hx::test::FlatGround ground;
  CBRG_ShadowManager shadows;
  shadows.Init(&world);
  shadows.SetCollision(&ground);
  // One frame covers all the OnVisible calls below, so casters add up and the single count at the
  // end judges all four: no shadow manager yet, accepted, too far, casting switched off.
  shadows.BeginFrame();
  npc->m_Node.OnVisible(&world, 100.0f);  // the host has no shadows yet
  world.shadows = &shadows;
  npc->m_Node.OnVisible(&world, 100.0f);
  npc->m_Node.OnVisible(&world, 3000.0f);  // too far
  npc->m_pCharacter->m_CastShadow = 0;
  npc->m_Node.OnVisible(&world, 100.0f);
  ASSERT_EQ(shadows.CasterCount(), 1);
  // The caster is held as its IBRG_ShadowCaster base, whose address can differ from the
  // character's own, hence the cast before comparing.
  EXPECT_EQ(shadows.Caster(0).character, static_cast<IBRG_ShadowCaster*>(npc->m_pCharacter));
}

TEST_F(CharacterManagerTest, TheHandlePoolMakesMovesAndFreesCharactersThroughTheManager) {
  CBRG_HandlePool pool;
  pool.SetCharacters(manager.get());
  ObjectHandle* npc = pool.CreateNPCHandle(77, 1, identity);
  ASSERT_NE(npc, nullptr);
  EXPECT_EQ(Counts()[2], 1u);
  ObjectHandle* pc = pool.CreatePCHandle(78, Appearance(1, 0), identity);
  ASSERT_NE(pc, nullptr);
  EXPECT_EQ(Counts()[0], 1u);
  CBRG_Matrix moved;
  // Ten units is a squared distance of 100, well past the limit under which a move only turns the
  // body.
  moved.SetTranslation(10.0f, 0.0f, 0.0f);
  pool.SetCharacterTransform(npc, moved);
  EXPECT_EQ(scene.moves, 1);
  // The NPC was created first, so its node is the scene's first. The manager finds its handle by
  // node address, and that handle points back to the pool's object.
  EXPECT_EQ(manager->FindByNode(reinterpret_cast<uintptr_t>(scene.nodes[0]))->m_pObjectHandle, npc);
  pool.FreeHandle(npc);
  EXPECT_EQ(Counts()[2], 0u);
  EXPECT_EQ(Counts()[3], 1u) << "released into the cache";
  EXPECT_EQ(pool.CreateNPCHandle(79, 5, identity), nullptr) << "an unknown type";
  // Frees the PC that is left while the manager still exists; the pool is local and ends before
  // the fixture's teardown.
  pool.FreeAll();
  EXPECT_EQ(Counts()[0], 0u);
}

}  // namespace
