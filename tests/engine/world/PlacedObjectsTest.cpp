// Placed objects on the recording device: the six scene chunks, game objects, spawned
// instances, billboards, groups and sound objects through a host with the real managers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Log.h"
#include "foundation/MathLib.h"
#include "engine/mesh/MeshManager.h"
#include "engine/world/GOInstances.h"
#include "engine/world/GOManager.h"
#include "engine/world/LODModelManager.h"
#include "engine/world/Scene.h"
#include "engine/world/VFXManager.h"
#include "engine/world/WaterNode.h"
#include "engine/world/WorldManagers.h"
#include "tests/engine/world/VFXTestSupport.h"
#include "tools/writers/CharacterWriters.h"
#include "tools/writers/PlacedObjectWriters.h"
#include "tools/writers/WorldWriters.h"

using namespace platform;
using namespace hx::data;

namespace hx::test {
namespace {

// Stands in for the sound engine and counts calls. A started sound is handed out as the address of
// token, which is enough because callers here only test the handle for null and pass it back.
// Flags equal to 3 count as a loop, anything else as a single shot.
class CountingSound : public IBRG_WorldSound {
 public:
  void SetEnvironment(uint32_t) override {}
  SoundInstance* PlaySound(uint32_t, float, const CBRG_Vector3&, uint32_t flags) override {
    (flags == 3 ? loops : shots) += 1;
    return reinterpret_cast<SoundInstance*>(&token);
  }
  SoundInstance* LoadSound(uint32_t) override { return nullptr; }
  SoundInstance* LoadSoundAt(uint32_t, float, const CBRG_Matrix* attached, uint32_t flags) override {
    (flags == 3 ? loops : shots) += 1;
    at = attached;
    return reinterpret_cast<SoundInstance*>(&token);
  }
  void StopSound(SoundInstance*) override { ++stops; }
  // Any handle that is not null counts as a sound still playing, so a looping sound is never
  // restarted merely because its instance ran out.
  platform::HRESULT CheckSound(SoundInstance* s, uint32_t) const override {
    return s != nullptr ? platform::S_OK : platform::E_FAIL;
  }
  void CacheSound(SoundInstance*) override { ++cached; }
  int token = 0;
  int loops = 0, shots = 0, stops = 0, cached = 0;
  // Keeps the address and not a copy, so that a test can prove the sound was tied to the object's
  // own matrix.
  const CBRG_Matrix* at = nullptr;
};

// Replaces the two calls the scene and nodes make with plain records. The base behaviour stays
// reachable through a qualified call, which one test uses to run the real surface building on the
// same object.
class CountingWater : public CBRG_WaterManager {
 public:
  void AddSurface(CBRG_SceneObject* object) override { surfaces.push_back(object); }
  void MarkVisible(WaterSurface*) override { ++marks; }
  std::vector<CBRG_SceneObject*> surfaces;
  int marks = 0;
};

// Files nothing: records what the chunks place.
class PlacingScene : public CBRG_Scene {
 public:
  // Reads the header, walks the chunks and only then places the objects. A chunk that fails
  // returns before PlaceObjects(), so game objects made by earlier chunks can exist without ever
  // having been added to the scene; releasing them must cope with that.
  HRESULT Load(const char* name, const uint8_t* data, uint32_t size) override {
    StrCopy(m_Name, sizeof(m_Name), name);
    SceneHeader header;
    if (Failed(ReadHeader(data, size, &header))) return E_FAIL;
    m_Version = header.version;
    HRESULT hr = WalkChunks(data, size, header.version);
    if (Failed(hr)) return hr;
    PlaceObjects();
    return S_OK;
  }
  void AddObject(CBRG_SceneNode* node) override { objects.push_back(node); }
  // Removing a node that is not held is counted and otherwise ignored, so that a test can assert
  // that it never happened.
  void RemoveObject(CBRG_SceneNode* node) override {
    auto it = std::find(objects.begin(), objects.end(), node);
    if (it == objects.end()) ++strayRemovals;  // a real scene would unlink a node it does not hold
    else objects.erase(it);
  }
  std::vector<CBRG_SceneNode*> objects;
  int strayRemovals = 0;
};

// Answers every question the world code asks of its host from public fields, so a test sets the
// clock, the hour, the detail levels or the sway simply by assigning them. The manager pointers
// start null and are filled in by the fixture's SetUp().
class PlacedHost : public IBRG_WorldHost {
 public:
  float WorldTime() override { return time; }
  float WorldFrameStep() override { return 0.0f; }
  float WorldTimeOfDay() override { return day; }
  float WorldViewDistance() override { return 16000.0f; }
  float WorldBillboardDistance() override { return 3500.0f; }
  int32_t WorldContinueOnError() override { return continueOnError; }
  float WorldSunRotation() override { return 0.0f; }
  // The texture reduction in force at each progress report, and the report.
  void WorldLoadingProgress(const char* text, int32_t done, int32_t, float percent) override {
    // Without a renderer there is no level to note, and 99 is stored so that it cannot be mistaken
    // for one of the levels the tests use.
    reductions.push_back(renderer != nullptr ? renderer->TextureReduction() : 99u);
    // The percentage is cut to a whole number, so a report reads as text, step and percent, for
    // example "Loading Models 1 0".
    reports.push_back(std::string(text) + " " + std::to_string(done) + " " + std::to_string(static_cast<int>(percent)));
  }
  uint32_t WorldTextureReduction() override { return reduction; }
  CBRG_Log* WorldLog() override { return &log; }
  CBRG_Renderer* WorldRenderer() override { return renderer; }
  CBRG_Sky* WorldSky() override { return nullptr; }
  CBRG_FogManager* WorldFog() override { return nullptr; }
  IBRG_WorldSound* WorldSound() override { return &sound; }
  CBRG_WaterManager* WorldWater() override { return &water; }
  CBRG_TimeOfDayKeys* WorldDayTrack(int) override { return nullptr; }
  uint32_t WorldFrameNumber() override { return frame; }
  CBRG_Scene* WorldScene() override { return scene; }
  uint32_t WorldBillboardDetail() override { return detail; }
  float WorldSwayFactor() override { return sway; }
  float WorldSwayPhase() override { return phase; }
  uint32_t WorldSkyDetail() override { return skyDetail; }
  CBRG_VFXManager* WorldEffects() override { return effects; }
  CBRG_GOManager* WorldGameObjects() override { return objects; }
  CBRG_GOInstanceManager* WorldGOInstances() override { return instances; }
  CBRG_LODModelManager* WorldLODModels() override { return lod; }

  CBRG_Log log;
  CountingSound sound;
  CountingWater water;
  CBRG_Renderer* renderer = nullptr;
  uint32_t reduction = 0;
  std::vector<uint32_t> reductions;
  std::vector<std::string> reports;
  CBRG_Scene* scene = nullptr;
  CBRG_VFXManager* effects = nullptr;
  CBRG_GOManager* objects = nullptr;
  CBRG_GOInstanceManager* instances = nullptr;
  CBRG_LODModelManager* lod = nullptr;
  float time = 0.0f;
  float day = 0.0f;
  int32_t continueOnError = 0;
  uint32_t frame = 1;
  uint32_t detail = 2;
  float sway = 0.0f;
  float phase = 0.0f;
  uint32_t skyDetail = 0;
};

// Scene records hold windows in hours while the running code compares seconds of the day, so 22
// hours become 79200.
float Hours(float h) { return h * 3600.0f; }

// Joins real mesh, level-of-detail, effect, object and instance managers to a host and a scene
// that only record. Tests either load chunks through Load() or call the managers directly, then
// look at what reached the scene, the sound and water counters and the log.
class PlacedObjectsTest : public VFXFixture {
 protected:
  void SetUp() override {
    ASSERT_EQ(Start(WindowedConfig()), S_OK);
    InitMathLibrary();
    WriteSheets();
    TgaRecord tga;
    tga.width = tga.height = 1;
    tga.pixels = {0xFF, 0xFF, 0xFF, 0xFF};
    dir.Write("Textures/Grass.tga", WriteTga(tga));
    // The same file name as the line before in another folder and other case; the batch-sharing
    // test relies on the pair.
    dir.Write("Other/Deep/GRASS.TGA", WriteTga(tga));
    dir.Write("leaf.tga", WriteTga(tga));
    dir.Write("alphatest.ush", "cull none\r\n");
    dir.Write("near.brm", AsString(WriteBrm(QuadModel())));
    hx::data::BrfxFile spark;
    spark.elements.push_back(SpriteElement());
    spark.duration = 2.0f;
    dir.Write("spark.vfx", AsString(WriteBrfx(spark)));
    fileSystem.AddSearchDirTree(dir.Path().c_str());
    lod.SetMeshManager(&meshes);
    effects.SetRenderer(&renderer);
    effects.SetMeshManager(&meshes);
    // The effects manager receives the address of the pointer and not the scene itself, which is
    // why scenePointer is a member that lives as long as the manager.
    effects.SetSceneSlot(&scenePointer);
    objects.SetManagers(&meshes, &lod, nullptr, &host.log);
    objects.SetCollision(nullptr, &scene);
    instances.SetHost(&host);
    host.renderer = &renderer;
    host.scene = &scene;
    host.effects = &effects;
    host.objects = &objects;
    host.instances = &instances;
    host.lod = &lod;
    host.log.SetSink(&sink);
    scene.SetEngine(&host, &renderer);
  }
  // The order follows who holds what. Spawned instances hold objects and effects, so they go
  // first; objects and effects hold nodes in the scene and shared models, so they go before the
  // scene is unloaded and the models are cleared. The renderer is shut down last, since everything
  // above uses it.
  void TearDown() override {
    instances.Clear();
    objects.ReleaseAll();
    effects.ReleaseAllActive();
    scene.Unload();
    lod.Clear();
    lod.Batches().Free();
    effects.ClearCache();
    VFXFixture::TearDown();
  }
  // The scene is built in memory and the name is only a label. The file image stays in the member
  // bytes, so it outlives the call for as long as the fixture does.
  HRESULT Load(const std::vector<SceneChunk>& chunks, uint32_t version = 15) {
    SceneFileDesc desc;
    desc.version = version;
    desc.chunks = chunks;
    bytes = WriteSceneFile(desc);
    return scene.Load("maps\\placed.bsc", bytes.data(), static_cast<uint32_t>(bytes.size()));
  }
  // Counts the objects reported by the first output of GetCounts(); objects loaded with a script
  // id are reported by the second one and are not included.
  uint32_t ObjectCount() const {
    uint32_t count = 0;
    objects.GetCounts(&count, nullptr);
    return count;
  }

  PlacedHost host;
  LineSink sink;
  PlacingScene scene;
  CBRG_Scene* scenePointer = &scene;
  CBRG_LODModelManager lod;
  CBRG_VFXManager effects;
  CBRG_GOManager objects;
  CBRG_GOInstanceManager instances;
  std::vector<uint8_t> bytes;
};

// ---- Chunks -------------------------------------------------------------------------------------

TEST_F(PlacedObjectsTest, ModelChunkSkipsFlaggedRecordsAndHandsWaterToTheWaterManager) {
  // Three records differing in one field each: a plain rock, a copy marked to be skipped and a
  // copy flagged as water. Two objects come out of the load, and only the water one reaches the
  // water manager.
  ModelRecordDesc plain;
  plain.model = "near.brm";
  plain.object = "rock";
  plain.world = PlacedMatrix::At(10, 0, 0);
  // This value has to arrive on the rock unchanged, while the pond gains the bit 4 on top of its
  // own.
  plain.flags2 = 0x40;
  ModelRecordDesc skipped = plain;
  skipped.skip = 1;
  ModelRecordDesc water = plain;
  water.object = "pond";
  water.flags = 0x10;
  ASSERT_EQ(Load({{kChunkModels, WriteModelChunk({plain, skipped, water}, 15)}}), S_OK);
  EXPECT_EQ(ObjectCount(), 2u);
  ASSERT_EQ(host.water.surfaces.size(), 1u);
  CBRG_SceneObject* pond = host.water.surfaces[0];
  EXPECT_STREQ(pond->m_Name, "pond");
  EXPECT_EQ(pond->m_Flags2 & 4u, 4u);
  EXPECT_EQ(pond->m_Queued, 1);
  objects.UpdateAllTransforms();
  // Only the rock is placed; its record keeps its index in the chunk.
  ASSERT_EQ(scene.objects.size(), 1u);
  EXPECT_STREQ(scene.objects[0]->m_Name, "rock");
  EXPECT_EQ(scene.objects[0]->m_Flags2, 0x40u);
  // The index is the record's place in the chunk and not the count of objects made. The skipped
  // record 1 therefore leaves a gap, and the pond is 2.
  EXPECT_EQ(objects.RecordOfNode(reinterpret_cast<uintptr_t>(scene.objects[0]))->index, 0);
  EXPECT_EQ(objects.RecordOfNode(reinterpret_cast<uintptr_t>(pond))->index, 2);
}

// Each placed-object chunk counts one loading step and shows its text at 0 and at 100.
TEST_F(PlacedObjectsTest, EachPlacedChunkCountsAStepWithItsText) {
  // All six chunks are empty, so the steps and texts have to come from the chunks themselves and
  // not from their records.
  ASSERT_EQ(Load({{kChunkModels, WriteModelChunk({}, 15)},
                  {kChunkEffects, WriteEffectChunk({})},
                  {kChunkSounds, WriteSoundChunk({})},
                  {kChunkBillboards, WriteBillboardChunk({})},
                  {kChunkEvents, WriteEventChunk({}, 15)},
                  {kChunkBillboardGroups, WriteBillboardGroupChunk({})}}),
            S_OK);
  // Each entry is the text, the step number and the percentage. The step rises by one per chunk
  // and is the same in both of its reports.
  const std::vector<std::string> expected = {
      "Loading Models 1 0",         "Loading Models 1 100",         "Loading Effects 2 0",
      "Loading Effects 2 100",      "Loading Sound Objects 3 0",    "Loading Sound Objects 3 100",
      "Loading Billboards 4 0",     "Loading Billboards 4 100",     "Loading Event Objects 5 0",
      "Loading Event Objects 5 100", "Loading Billboards Groups 6 0", "Loading Billboards Groups 6 100"};
  EXPECT_EQ(host.reports, expected);
}

// A billboard group without billboards is no failure, with or without continuing on errors.
TEST_F(PlacedObjectsTest, ABillboardGroupOfNoBillboardsLoads) {
  BillboardGroupDesc group;
  group.texture = "leaf.tga";
  ASSERT_EQ(Load({{kChunkBillboardGroups, WriteBillboardGroupChunk({group})}}), S_OK);
  ASSERT_EQ(scene.m_Groups.size(), 1u);
  EXPECT_TRUE(scene.m_Groups[0].m_Quads.empty());
  EXPECT_FALSE(sink.Contains("Cannot load billboard group"));
}

TEST_F(PlacedObjectsTest, APlacedWaterObjectBecomesAWorldSpaceSurfaceOfItsFirstMesh) {
  ModelRecordDesc pond;
  pond.model = "near.brm";
  pond.object = "pond";
  pond.world = PlacedMatrix::At(300, 50, -200);
  pond.flags = 0x10;
  ASSERT_EQ(Load({{kChunkModels, WriteModelChunk({pond}, 15)}}), S_OK);
  ASSERT_EQ(host.water.surfaces.size(), 1u);
  // The recorded surface is a generic scene object; the cast proves that it is a game object node,
  // from which the mesh can be reached.
  auto* node = dynamic_cast<CBRG_GONode*>(host.water.surfaces[0]);
  ASSERT_NE(node, nullptr);
  // The real water manager's path from the placed object.
  host.water.CBRG_WaterManager::AddSurface(node);
  ASSERT_EQ(host.water.SurfaceCount(), 1u);
  const WaterSurface* surface = host.water.Surface(0);
  const CBRG_Mesh& mesh = node->m_pLOD->levels[0]->m_pMeshes[0];
  ASSERT_EQ(surface->vertices.size(), static_cast<size_t>(mesh.m_VertexCount));
  ASSERT_EQ(surface->indices.size(), static_cast<size_t>(mesh.m_IndexCount));
  for (int32_t k = 0; k < mesh.m_VertexCount; ++k) {
    // The placement is a pure move, so each world vertex is the mesh vertex shifted by (300, 50,
    // -200); a vertex at x = 1 would have to arrive at 301.
    EXPECT_FLOAT_EQ(surface->vertices[k].position[0], mesh.Vertices()[k].position[0] + 300.0f) << k;
    EXPECT_FLOAT_EQ(surface->vertices[k].position[1], mesh.Vertices()[k].position[1] + 50.0f) << k;
    EXPECT_FLOAT_EQ(surface->vertices[k].position[2], mesh.Vertices()[k].position[2] - 200.0f) << k;
  }
  EXPECT_EQ(surface->sceneObject, node);
  EXPECT_EQ(surface->mesh, &mesh);
  // Something other than a game object, or one without a level, is left alone.
  CBRG_SceneObject plain;
  host.water.CBRG_WaterManager::AddSurface(&plain);
  host.water.CBRG_WaterManager::AddSurface(nullptr);
  EXPECT_EQ(host.water.SurfaceCount(), 1u);
  // The surface points at the node and its mesh, so the surfaces are dropped before the objects
  // are released.
  host.water.ClearWaters();
  objects.ReleaseAll();
}

// One row gives the texture reduction the host asks for, whether the first record fails, and the
// renderer's level expected at the two reports made within the records.
struct DownsampleCase {
  const char* what;
  uint32_t setting;
  bool firstFails;
  std::vector<uint32_t> seen;  // at the reports before records 0 and 20
};

class PlacedDownsampleTest : public PlacedObjectsTest, public testing::WithParamInterface<DownsampleCase> {};

TEST_P(PlacedDownsampleTest, ModelsLoadReducedUntilAFailureOrTheEnd) {
  const DownsampleCase& c = GetParam();
  host.reduction = c.setting;
  // Without this the missing model would end the load at record 0, and the later report would
  // never come.
  host.continueOnError = 1;
  // With 21 records there is one report before record 0 and another before record 20, so the
  // second shows whether the level held through the twenty records between.
  std::vector<ModelRecordDesc> records(21);
  for (ModelRecordDesc& r : records) r.model = "near.brm";
  if (c.firstFails) records[0].model = "missing.brm";
  host.reductions.clear();
  ASSERT_EQ(Load({{kChunkModels, WriteModelChunk(records, 15)}}), S_OK);
  // The chunk's own reports at 0 and 100 come before the reduction is set and after it ends.
  ASSERT_EQ(host.reductions.size(), c.seen.size() + 2) << c.what;
  EXPECT_EQ(host.reductions.front(), 0u) << c.what;
  EXPECT_EQ(host.reductions.back(), 0u) << c.what;
  // The first and last entries belong to the chunk's own reports and are left out. In the failing
  // row the rest is 1 and then 0: the level was on for the first record and went off after it
  // failed.
  EXPECT_EQ(std::vector<uint32_t>(host.reductions.begin() + 1, host.reductions.end() - 1), c.seen) << c.what;
  EXPECT_EQ(renderer.TextureReduction(), 0u) << c.what;
  objects.ReleaseAll();
}

INSTANTIATE_TEST_SUITE_P(Table, PlacedDownsampleTest,
                         testing::Values(DownsampleCase{"Off", 0, false, {0, 0}},
                                         DownsampleCase{"OnThroughTheChunk", 2, false, {2, 2}},
                                         DownsampleCase{"OffAfterAFailedRecord", 1, true, {1, 0}}));

TEST_F(PlacedObjectsTest, FailedModelFailsTheLoadUnlessContinuingOnError) {
  ModelRecordDesc missing;
  missing.model = "missing.brm";
  ModelRecordDesc plain;
  plain.model = "near.brm";
  // The bad record comes first, so the second load shows that a good record after it is still
  // reached.
  const SceneChunk chunk{kChunkModels, WriteModelChunk({missing, plain}, 15)};
  EXPECT_EQ(Load({chunk}), E_FAIL);
  EXPECT_TRUE(sink.Contains("\tERROR::Cannot load lod model (missing.brm) for object (object), index 0\n"));
  EXPECT_TRUE(sink.Contains("ERROR:: Failed to load GO missing.brm\n"));
  objects.ReleaseAll();
  host.continueOnError = 1;
  // The same chunk now succeeds with one object: the missing model is passed over and the good one
  // is kept.
  EXPECT_EQ(Load({chunk}), S_OK);
  EXPECT_EQ(ObjectCount(), 1u);
}

TEST_F(PlacedObjectsTest, EffectChunkStartsEffectsWithTheRecordFlags) {
  // A clock other than zero shows that the offset is added to the running time: 5 + 1.5 gives the
  // start time 6.5.
  host.time = 5.0f;
  EffectRecordDesc effect;
  effect.file = "spark.vfx";
  effect.timeOffset = 1.5f;
  effect.flags = 0x4;
  effect.world = PlacedMatrix::At(0, 7, 0);
  ASSERT_EQ(Load({{kChunkEffects, WriteEffectChunk({effect})}}), S_OK);
  CBRG_VFXInstance* instance = effects.ListHead(VFXInstanceState::Timed);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->flags, 0x4u);
  EXPECT_EQ(instance->effect.m_StartTime, 6.5f);
  EXPECT_EQ(instance->node.m_Centre.y, 7.0f);
  EXPECT_EQ(scene.objects.size(), 1u);
}

// Records a and b name the same file by different folders, separators and case; c differs in the
// file itself. Sharing goes by the bare file name without regard to case, so three billboards need
// two batches and the first batch has two users.
TEST_F(PlacedObjectsTest, BillboardsOfOneFileNameInTwoFoldersShareABatch) {
  BillboardRecordDesc a;
  a.texture = "Textures\\Grass.tga";
  a.shader = "alphatest.ush";
  BillboardRecordDesc b = a;
  b.texture = "Other/Deep/GRASS.TGA";
  BillboardRecordDesc c = a;
  c.texture = "leaf.tga";
  ASSERT_EQ(Load({{kChunkBillboards, WriteBillboardChunk({a, b, c})}}), S_OK);
  ASSERT_EQ(scene.m_Billboards.size(), 3u);
  EXPECT_EQ(scene.m_Billboards[0].m_pBatch, scene.m_Billboards[1].m_pBatch);
  EXPECT_NE(scene.m_Billboards[0].m_pBatch, scene.m_Billboards[2].m_pBatch);
  EXPECT_EQ(scene.m_Batches.Count(), 2u);
  EXPECT_EQ(scene.m_Batches.Users(scene.m_Billboards[0].m_pBatch), 2);
  EXPECT_EQ(scene.m_Billboards[0].m_pBatch->m_Capacity, 800);
  // Size factor from the quad's height (100 x 0.005), radius from the half extents.
  EXPECT_FLOAT_EQ(scene.m_Billboards[0].m_SizeFactor, 0.5f);
  EXPECT_FLOAT_EQ(scene.m_Billboards[0].m_Radius, 85.0f);
  // Face normal (a - b) x (c - b) of corners 0, 2, 1.
  EXPECT_FLOAT_EQ(scene.m_Billboards[0].m_Quad.quad[0].normal[2], 1.0f);
}

TEST_F(PlacedObjectsTest, TwoSidedGroupOfTenGetsTwentyQuadsEveryFrame) {
  BillboardGroupDesc group;
  group.texture = "leaf.tga";
  group.shader = "alphatest.ush";
  group.flags = 1;
  for (int i = 0; i < 10; ++i) group.quads.push_back({static_cast<float>(i) * 10.0f, 0, 0, 100});
  ASSERT_EQ(Load({{kChunkBillboardGroups, WriteBillboardGroupChunk({group})}}), S_OK);
  ASSERT_EQ(scene.m_Groups.size(), 1u);
  CBRG_BillboardGroupNode& node = scene.m_Groups[0];
  ASSERT_NE(node.m_pBatch, nullptr);
  // The batch is made to measure for this group: ten quads with two faces each take twenty places,
  // and no other group shares it.
  EXPECT_EQ(node.m_pBatch->m_Capacity, 20);
  EXPECT_EQ(node.m_pBatch->m_Exclusive, 1);
  for (int frame = 0; frame < 3; ++frame) {
    // Emptying the batch first is what lets every frame fill it again from the start. The capacity
    // is exactly one frame's worth, so quads left over from the last frame would leave no room.
    scene.ClearBillboardBatches();
    EXPECT_EQ(node.RenderGroup(&host, 10.0f), 1);
    EXPECT_EQ(node.m_pBatch->m_Used, 20) << frame;
  }
  // The back face is the front's corners 0, 3, 2, 1 with the normal turned.
  const QuadVertex* v = node.m_pBatch->m_pVertices;
  EXPECT_EQ(v[4].position[0], v[0].position[0]);
  EXPECT_EQ(v[5].position[0], v[3].position[0]);
  EXPECT_EQ(v[4].normal[2], -v[0].normal[2]);
  // At detail 0 the group reports that nothing was drawn, even at a distance where it was drawn a
  // moment ago.
  host.detail = 0;
  EXPECT_EQ(node.RenderGroup(&host, 10.0f), 0);
}

// The version decides whether the stored rotation is used: 11 ignores it and 12 keeps it, while
// the position is read in both.
struct EventVersionRow {
  const char* name;
  uint32_t version;
  bool rotated;
};
// Makes the test framework show the row's name in a failure message and not the raw bytes of the
// struct.
void PrintTo(const EventVersionRow& row, std::ostream* os) { *os << row.name; }
const EventVersionRow kEventVersionRows[] = {
    {"Version11TakesIdentityRotation", 11, false},
    {"Version12KeepsTheStoredRotation", 12, true},
};

class EventVersionTest : public PlacedObjectsTest, public ::testing::WithParamInterface<EventVersionRow> {};

TEST_P(EventVersionTest, ReadsPositionAndRotationOfItsVersion) {
  EventRecordDesc event;
  event.world = PlacedMatrix::At(1, 2, 3);
  // With the turn stored, the first matrix element is 0; under an identity rotation it is 1. That
  // single element therefore tells the two versions apart below.
  event.world.m[0] = 0.0f;  // a quarter turn about y
  event.world.m[2] = -1.0f;
  event.world.m[8] = 1.0f;
  event.world.m[10] = 0.0f;
  event.windowStart = 22.0f;
  event.windowEnd = 6.0f;
  event.file = "near.brm";
  // The version goes both to the chunk writer, which lays out the record, and to the file header,
  // which tells the reader how to read it. The two have to agree.
  ASSERT_EQ(Load({{kChunkEvents, WriteEventChunk({event}, GetParam().version)}}, GetParam().version), S_OK);
  ASSERT_EQ(scene.m_Events.size(), 1u);
  const SceneEventObject& read = scene.m_Events[0];
  EXPECT_EQ(read.position.y, 2.0f);
  EXPECT_EQ(read.world.m[3][2], 3.0f);
  EXPECT_EQ(read.world.m[0][0], GetParam().rotated ? 0.0f : 1.0f);
  // The record's hours arrive as seconds of the day: 22 becomes 79200 and 6 becomes 21600.
  EXPECT_EQ(read.windowStart, Hours(22));
  EXPECT_EQ(read.windowEnd, Hours(6));
  EXPECT_STREQ(read.name, "near.brm");
}

INSTANTIATE_TEST_SUITE_P(Rows, EventVersionTest, ::testing::ValuesIn(kEventVersionRows),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadChunkRow {
  const char* name;
  SceneChunk chunk;
};
void PrintTo(const BadChunkRow& row, std::ostream* os) { *os << row.name; }

// Each row is a chunk whose counts promise more than its bytes hold. The number passed last to a
// chunk writer replaces the true record count, and countOverride does the same for the quads
// inside a group. The huge counts check that a size worked out from them cannot wrap round and
// pass the length test.
std::vector<BadChunkRow> BadChunks() {
  ModelRecordDesc model;
  model.model = "near.brm";
  EffectRecordDesc effect;
  effect.file = "spark.vfx";
  SoundRecordDesc sound;
  EventRecordDesc event;
  BillboardRecordDesc billboard;
  billboard.texture = "leaf.tga";
  billboard.shader = "alphatest.ush";
  BillboardGroupDesc group;
  group.texture = "leaf.tga";
  group.shader = "alphatest.ush";
  group.quads.resize(2);
  BillboardGroupDesc groupShort = group;
  groupShort.countOverride = 3;
  BillboardGroupDesc groupHuge = group;
  groupHuge.countOverride = 0x7FFFFFFF;
  std::vector<uint8_t> cut = WriteModelChunk({model}, 15);
  // One byte less than a full record is the smallest possible cut, so a bounds check that is off
  // by one would let it through.
  cut.resize(cut.size() - 1);
  return {
      {"ModelCountPastThePayload", {kChunkModels, WriteModelChunk({model}, 15, 2)}},
      {"ModelRecordCutShort", {kChunkModels, cut}},
      {"ModelHugeCount", {kChunkModels, WriteModelChunk({}, 15, 0xFFFFFFFF)}},
      {"ModelEmptyPayload", {kChunkModels, {}}},
      {"EffectCountPastThePayload", {kChunkEffects, WriteEffectChunk({effect}, 2)}},
      {"SoundCountPastThePayload", {kChunkSounds, WriteSoundChunk({sound}, 2)}},
      {"SoundHugeCount", {kChunkSounds, WriteSoundChunk({}, 0xFFFFFFFF)}},
      {"EventCountPastThePayload", {kChunkEvents, WriteEventChunk({event}, 15, 2)}},
      {"BillboardCountPastThePayload", {kChunkBillboards, WriteBillboardChunk({billboard}, 2)}},
      {"GroupCountPastThePayload", {kChunkBillboardGroups, WriteBillboardGroupChunk({group}, 2)}},
      {"GroupQuadsPastThePayload", {kChunkBillboardGroups, WriteBillboardGroupChunk({groupShort})}},
      {"GroupHugeQuadCount", {kChunkBillboardGroups, WriteBillboardGroupChunk({groupHuge})}},
  };
}

class BadPlacedChunkTest : public PlacedObjectsTest, public ::testing::WithParamInterface<BadChunkRow> {};

// Whatever the kind of chunk, a refusal must leave no half-read records: all the lists are checked
// in every row, not only the one the row's chunk would have filled.
TEST_P(BadPlacedChunkTest, IsRefusedWithALogLineAndKeepsNothing) {
  EXPECT_EQ(Load({GetParam().chunk}), E_FAIL);
  EXPECT_TRUE(sink.Contains("ERROR:: Failed to finish reading chunk"));
  EXPECT_EQ(ObjectCount(), 0u);
  EXPECT_EQ(effects.ListCount(VFXInstanceState::Timed), 0u);
  EXPECT_TRUE(scene.m_Sounds.empty());
  EXPECT_TRUE(scene.m_Events.empty());
  EXPECT_TRUE(scene.m_Billboards.empty());
  EXPECT_TRUE(scene.m_Groups.empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, BadPlacedChunkTest, ::testing::ValuesIn(BadChunks()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Sound objects ------------------------------------------------------------------------------

TEST_F(PlacedObjectsTest, LoopingSoundLeavesAndReentersItsWindowAcrossMidnight) {
  SoundRecordDesc desc;
  desc.flags = 3;
  // The window starts later than it ends, so it runs over midnight: 23 and 2 lie inside it and 12
  // lies outside.
  desc.windowStart = 22.0f;
  desc.windowEnd = 6.0f;
  ASSERT_EQ(Load({{kChunkSounds, WriteSoundChunk({desc})}}), S_OK);
  SceneSound& sound = scene.m_Sounds[0];
  host.day = Hours(23);
  sound.Update(&host);
  // The second update finds the sound still playing and must not start another one.
  sound.Update(&host);
  EXPECT_EQ(host.sound.loops, 1);  // one instance while it plays
  EXPECT_EQ(host.sound.at, &sound.world);  // started at the object, following its matrix
  EXPECT_NE(sound.instance, nullptr);
  host.day = Hours(12);
  sound.Update(&host);
  EXPECT_EQ(sound.instance, nullptr);
  // Leaving the window stops the instance once and hands it to the cache once; the sound object
  // then forgets it, so coming back at 2 starts a second loop.
  EXPECT_EQ(host.sound.stops, 1);
  EXPECT_EQ(host.sound.cached, 1);
  host.day = Hours(2);
  sound.Update(&host);
  EXPECT_EQ(host.sound.loops, 2);
}

TEST_F(PlacedObjectsTest, OneShotSoundPlaysByChanceEveryInterval) {
  SoundRecordDesc always;
  always.interval = 10.0f;
  SoundRecordDesc never = always;
  never.chance = 0.0f;
  ASSERT_EQ(Load({{kChunkSounds, WriteSoundChunk({always, never})}}), S_OK);
  // With an interval of 10 the sound is due at 0, 10 and 20, while 5 and 15 fall in between. That
  // gives three shots, and the record with chance 0 adds none although it is due at the same
  // times.
  for (float t : {0.0f, 5.0f, 10.0f, 15.0f, 20.0f}) {
    host.time = t;
    scene.m_Sounds[0].Update(&host);
    scene.m_Sounds[1].Update(&host);
  }
  EXPECT_EQ(host.sound.shots, 3);
}

TEST_F(PlacedObjectsTest, SoundsOutOfViewAreStoppedAtTheEndOfThePass) {
  SoundRecordDesc desc;
  // The record's flag is 1, yet the start is counted as a loop, so the sound interface is asked
  // with flags 3 for it.
  desc.flags = 1;
  ASSERT_EQ(Load({{kChunkSounds, WriteSoundChunk({desc})}}), S_OK);
  SceneSound* sound = &scene.m_Sounds[0];
  // A pass goes begin, offer each sound in view, end. The first offer marks the sound, which is
  // how the second offer is known to be a repeat, and the end clears the mark and stops sounds
  // that were not offered.
  scene.BeginPlacedPass();
  scene.OfferSound(sound);
  scene.OfferSound(sound);  // filed twice: updated once
  scene.EndPlacedPass();
  EXPECT_EQ(host.sound.loops, 1);
  EXPECT_EQ(sound->flags, 1u);  // the pass's mark is gone
  // An empty pass stands for the sound having gone out of view: with no offer between begin and
  // end, its instance is stopped and forgotten.
  scene.BeginPlacedPass();
  scene.EndPlacedPass();
  EXPECT_EQ(sound->instance, nullptr);
  EXPECT_EQ(host.sound.stops, 1);
}

// ---- Billboards ---------------------------------------------------------------------------------

struct BillboardDrawRow {
  const char* name;
  float sizeFactor;
  // The distance is squared, like the limit it is compared with: 3500 x 3500 = 12250000 for a size
  // factor of 1.
  float distanceSq;
  uint32_t flags;
  int32_t quads;
  // The fade covers the last 250000 below the limit. Half way in, 125000 / 250000 x 255 = 127.5,
  // which is cut to 127. Exactly at the limit the quad is still drawn, with alpha 0, and one unit
  // further it is not.
  uint32_t alpha;
};
void PrintTo(const BillboardDrawRow& row, std::ostream* os) { *os << row.name; }
// The limit is 3500^2 x size factor.
const BillboardDrawRow kBillboardDrawRows[] = {
    {"NearIsOpaque", 1.0f, 100.0f, 0, 1, 255},
    {"AtTheLimitAlphaZero", 1.0f, 3500.0f * 3500.0f, 0, 1, 0},
    {"InTheFadeBand", 1.0f, 3500.0f * 3500.0f - 125000.0f, 0, 1, 127},
    {"BeyondTheLimitNotDrawn", 1.0f, 3500.0f * 3500.0f + 1.0f, 0, 0, 0},
    {"SizeFactorZeroNeverDrawn", 0.0f, 1.0f, 0, 0, 0},
    {"TwoSidedAddsTheBackFace", 1.0f, 100.0f, 1, 2, 255},
};

class BillboardDrawTest : public PlacedObjectsTest, public ::testing::WithParamInterface<BillboardDrawRow> {};

TEST_P(BillboardDrawTest, DrawsWithinItsLimitFadingTheLast250000) {
  const BillboardDrawRow& row = GetParam();
  BillboardRecordDesc desc;
  desc.texture = "leaf.tga";
  desc.shader = "alphatest.ush";
  desc.flags = row.flags;
  ASSERT_EQ(Load({{kChunkBillboards, WriteBillboardChunk({desc})}}), S_OK);
  CBRG_BillboardNode& node = scene.m_Billboards[0];
  // The size factor and distance are overwritten after the load, and the node is put straight on
  // the visible list, so the row alone decides the outcome and no camera is needed.
  node.m_SizeFactor = row.sizeFactor;
  node.m_DistanceSq = row.distanceSq;
  scene.m_VisibleBillboards.Push(&node);
  renderer.BeginFrame(0, 0);
  scene.RenderVisibleObjects();
  EXPECT_EQ(node.m_pBatch->m_Used, row.quads);
  if (row.quads > 0) {
    // Alpha is the top byte of the vertex colour. It is read only when something was drawn, since
    // otherwise the first vertex was not written by this billboard.
    EXPECT_EQ(node.m_pBatch->m_pVertices[0].colour >> 24, row.alpha);
  }
  renderer.EndFrame(0.0f);
}

INSTANTIATE_TEST_SUITE_P(Rows, BillboardDrawTest, ::testing::ValuesIn(kBillboardDrawRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlacedObjectsTest, SwayMovesOnlyTheTopCornersAtFullDetail) {
  BillboardRecordDesc desc;
  desc.texture = "leaf.tga";
  desc.shader = "alphatest.ush";
  desc.flags = 2;
  ASSERT_EQ(Load({{kChunkBillboards, WriteBillboardChunk({desc})}}), S_OK);
  CBRG_BillboardNode& node = scene.m_Billboards[0];
  // Detail 2, the host's default, is the level at which the sway applies.
  host.sway = 2.0f;
  host.phase = 0.4f;
  // The two draws append to the same batch, so vertices 0 to 3 come from full detail and 4 to 7
  // from detail 1.
  node.Draw(&host, 0.0f, 1e9f);
  host.detail = 1;
  node.Draw(&host, 0.0f, 1e9f);
  const QuadVertex* v = node.m_pBatch->m_pVertices;
  // Corners 0 and 3 are the top of the quad and move in x and z; corners 1 and 2 are its foot and
  // must keep their exact stored position.
  EXPECT_NE(v[0].position[0], node.m_Quad.quad[0].position[0]);
  EXPECT_EQ(v[1].position[0], node.m_Quad.quad[1].position[0]);
  EXPECT_EQ(v[2].position[0], node.m_Quad.quad[2].position[0]);
  EXPECT_NE(v[3].position[2], node.m_Quad.quad[3].position[2]);
  // Detail 1: no sway.
  EXPECT_EQ(v[4].position[0], node.m_Quad.quad[0].position[0]);
}

TEST_F(PlacedObjectsTest, WaterNodeMarksItsSurfaceVisible) {
  CBRG_WaterNode node;
  EXPECT_EQ(node.m_Kind, kKindWater);
  node.OnVisible(&host, 10.0f);
  // A missing host is accepted and ignored, so the count stays at the one mark from the call
  // before.
  node.OnVisible(nullptr, 10.0f);
  EXPECT_EQ(host.water.marks, 1);
}

// ---- Game objects -------------------------------------------------------------------------------

TEST_F(PlacedObjectsTest, SameStaticMeshTwiceSharesOneLevelOfDetailModel) {
  CBRG_Matrix at;
  at.SetTranslation(5, 0, 0);
  GORecord* a = objects.LoadGO("near.brm", at, 0);
  // The name differs only in case, so both loads find the same shared model and raise its count to
  // 2, while each object still has its own record and node. The 7 is a script id, which moves this
  // object into the second count.
  GORecord* b = objects.LoadGO("NEAR.BRM", at, 7);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_NE(a->node, b->node);
  EXPECT_EQ(a->StaticNode()->m_pLOD, b->StaticNode()->m_pLOD);
  EXPECT_EQ(a->StaticNode()->m_pLOD->refs, 2);
  uint32_t mesh = 0, scripted = 0;
  objects.GetCounts(&mesh, &scripted);
  EXPECT_EQ(mesh, 1u);
  EXPECT_EQ(scripted, 1u);
  objects.UpdateTransform(a);
  EXPECT_EQ(scene.objects.size(), 1u);
  EXPECT_FLOAT_EQ(a->node->m_Centre.x, 5.5f);  // the box centre moved by the world matrix
  CBRG_Matrix moved;
  moved.SetTranslation(0, 0, 9);
  // Moving takes the node out of the scene and files it again, or leaves it there, but must not
  // add it twice; the scene still holds one node afterwards.
  objects.MoveTo(a, moved);
  EXPECT_EQ(scene.objects.size(), 1u);
  EXPECT_FLOAT_EQ(a->node->m_Centre.z, 9.0f);
  objects.ReleaseObject(a);
  // The second object was never placed, so the scene is empty already, but its reference still
  // keeps the shared model. Only the release after this one brings the model count to 0.
  EXPECT_TRUE(scene.objects.empty());
  EXPECT_EQ(lod.Count(), 1u);
  objects.ReleaseObject(b);
  EXPECT_EQ(lod.Count(), 0u);
}

TEST_F(PlacedObjectsTest, FailedLoadsLeaveThePoolsAsTheyWere) {
  // One good load comes first, so the pools are in use and the counts below are compared against a
  // state that is not simply empty.
  ASSERT_NE(objects.LoadGO("near.brm", CBRG_Matrix(), 0), nullptr);
  const uint32_t records = objects.FreeRecords();
  const uint32_t nodes = objects.FreeStaticNodes();
  const uint32_t anims = objects.FreeAnimNodes();
  EXPECT_EQ(objects.LoadGO("missing.brm", CBRG_Matrix(), 0), nullptr);
  EXPECT_EQ(objects.LoadAnimatedGO("missing.brm", "idle.ani", CBRG_Matrix(), 2, 0, 0.0f, 0), nullptr);
  // A failed load must hand back the record and the node it took. All three pools are compared
  // because the static and the animated load draw on different ones, and a leak would only show
  // once a pool ran out.
  EXPECT_EQ(objects.FreeRecords(), records);
  EXPECT_EQ(objects.FreeStaticNodes(), nodes);
  EXPECT_EQ(objects.FreeAnimNodes(), anims);
  EXPECT_EQ(objects.TotalRecords(), 200u);
  EXPECT_TRUE(sink.Contains("ERROR:: Failed to load GO missing.brm\n"));
  objects.ReleaseAll();
  EXPECT_EQ(objects.FreeRecords(), 200u);
}

TEST_F(PlacedObjectsTest, UnplacedObjectNeverEntersTheScene) {
  GORecord* record = objects.LoadGO("near.brm", CBRG_Matrix(), 0);
  ASSERT_NE(record, nullptr);
  // The flag is set after the load and before the first transform update, which is the moment at
  // which a node would be added to the scene.
  record->node->m_Flags = kGONodeUnplaced;
  objects.UpdateTransform(record);
  objects.UpdateAllTransforms();
  EXPECT_TRUE(scene.objects.empty());
  objects.ReleaseObject(record);
  EXPECT_TRUE(scene.objects.empty());
}

// The three ways to let objects go that the test runs: each by itself, all together, and all
// together after the placed one was moved.
enum class Release { kOneByOne, kAll, kMovedThenAll };
class NeverPlacedTest : public PlacedObjectsTest, public ::testing::WithParamInterface<Release> {};

// Objects made but never placed (a scene load that failed after its model chunk, or before the
// placing step) are released without asking the scene to remove them.
TEST_P(NeverPlacedTest, ObjectsNeverPlacedAreNotRemovedFromTheScene) {
  // Of the three objects only the first gets a transform update and so enters the scene. The
  // second has no script id and the third has one, so both kinds are released without having been
  // placed.
  GORecord* placed = objects.LoadGO("near.brm", CBRG_Matrix(), 0);
  GORecord* never = objects.LoadGO("near.brm", CBRG_Matrix(), 0);
  GORecord* scripted = objects.LoadGO("near.brm", CBRG_Matrix(), 5);
  ASSERT_TRUE(placed && never && scripted);
  objects.UpdateTransform(placed);
  ASSERT_EQ(scene.objects.size(), 1u);
  if (GetParam() == Release::kOneByOne) {
    objects.ReleaseObject(never);
    objects.ReleaseObject(scripted);
    objects.ReleaseObject(placed);
  } else {
    if (GetParam() == Release::kMovedThenAll) {
      CBRG_Matrix moved;
      // Moving files the placed node anew, and the release must then still remove it exactly once.
      moved.SetTranslation(0, 0, 9);
      objects.MoveTo(placed, moved);
      ASSERT_EQ(scene.objects.size(), 1u);
    }
    objects.ReleaseAll();
  }
  EXPECT_TRUE(scene.objects.empty());
  // Zero shows that the objects know for themselves whether they were placed; a removal asked for
  // either of the other two would have been counted here.
  EXPECT_EQ(scene.strayRemovals, 0);
}
INSTANTIATE_TEST_SUITE_P(Rows, NeverPlacedTest,
                         ::testing::Values(Release::kOneByOne, Release::kAll, Release::kMovedThenAll));

// ---- Animated objects ---------------------------------------------------------------------------

class AnimatedObjectTest : public PlacedObjectsTest {
 protected:
  void SetUp() override {
    PlacedObjectsTest::SetUp();
    // The kit goes into the same folder after the base fixture has set up the search, and provides
    // the model, skeleton and clips the animated tests name.
    for (const auto& [name, bytes] : MakeCharacterKit().files) dir.Write(name, AsString(bytes));
  }
  // Loads the kit at the origin without a script id, so the object counts among the ordinary ones.
  // A clip past the end or below zero is allowed and has a meaning of its own, as the next two
  // tests show.
  GORecord* LoadKit(uint32_t flags, int32_t clip, float phase = 0.0f) {
    return objects.LoadAnimatedGO(CharacterKit::kModel, CharacterKit::kSkeleton, CBRG_Matrix(), flags, clip, phase, 0);
  }
};

TEST_F(AnimatedObjectTest, ClipBeyondTheLastIsClampedAndPlays) {
  // Clip 10 lies beyond the set, so the last clip, the jump, is taken instead and the controller
  // starts on it at once; the phase passes through unchanged.
  GORecord* record = LoadKit(kGONodeAnimate, 10, 0.25f);
  ASSERT_NE(record, nullptr);
  CBRG_AnimGONode* node = record->AnimNode();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->m_Clip, CharacterKit::kJumpClip);
  EXPECT_EQ(node->m_Controller.m_Current, CharacterKit::kJumpClip);
  EXPECT_FLOAT_EQ(node->m_Phase, 0.25f);
  EXPECT_EQ(node->m_Flags, kGONodeAnimate);
  EXPECT_EQ(record->kind, 1);
  objects.ReleaseObject(record);
  uint32_t count = 0;
  objects.GetCounts(&count, nullptr);
  EXPECT_EQ(count, 0u);
}

TEST_F(AnimatedObjectTest, NegativeClipPlaysRandomClipsOfTheWholeSet) {
  GORecord* record = LoadKit(kGONodeAnimate, -1);
  ASSERT_NE(record, nullptr);
  const CBRG_AnimController& controller = record->AnimNode()->m_Controller;
  EXPECT_EQ(record->node->m_Flags & kGONodeRandomClips, kGONodeRandomClips);
  EXPECT_EQ(controller.m_AutoRandom, 1);
  // A negative clip draws from the whole set. With a clip given, the range is one smaller, because
  // the last clip is then kept apart as the default.
  EXPECT_EQ(controller.m_RandomRange, CharacterKit::kClipCount);
  EXPECT_EQ(record->AnimNode()->m_Clip, 0);
}

TEST_F(AnimatedObjectTest, ControllerBlendsLongClipsForAThirdOfASecond) {
  GORecord* record = LoadKit(kGONodeAnimate, CharacterKit::kIdleClip);
  ASSERT_NE(record, nullptr);
  CBRG_AnimController& controller = record->AnimNode()->m_Controller;
  // The blend starts at 1.0 and lasts 0.3 seconds, so it ends at 1.3. Until then the new clip is
  // only pending and the old one stays current; the update at 1.35 is the one that makes the
  // switch.
  controller.Play(CharacterKit::kWalkClip, 1.0f);
  EXPECT_EQ(controller.m_Blending, 1);
  EXPECT_EQ(controller.m_Pending, CharacterKit::kWalkClip);
  EXPECT_EQ(controller.m_Current, CharacterKit::kIdleClip);  // until the blend ends
  EXPECT_FLOAT_EQ(controller.m_BlendTime, 0.3f);
  // The same pending clip again changes nothing.
  controller.PlayIfDifferent(CharacterKit::kWalkClip, 1.1f);
  EXPECT_EQ(controller.m_Pending, CharacterKit::kWalkClip);
  controller.Update(1.35f, CBRG_Matrix());
  EXPECT_EQ(controller.m_Blending, 0);
  EXPECT_EQ(controller.m_Current, CharacterKit::kWalkClip);
  // An out-of-range clip plays clip 0.
  controller.Play(CharacterKit::kClipCount, 2.0f);
  EXPECT_EQ(controller.m_Pending, 0);
}

// A two-bone clip set of the given clips (frames, milliseconds a frame).
std::vector<uint8_t> ClipSet(const std::vector<hx::data::BrgaClip>& clips) {
  // Builds the smallest usable clip set: the bone never moves, as only the number and the lengths
  // of the clips matter to the tests.
  hx::data::BrgaBone root;
  root.name = "root";
  return hx::data::WriteBrga(hx::data::MakeBrga({root}, clips, [](uint32_t, uint32_t, const hx::data::BrgaClip& clip) {
    return hx::data::ConstantBlock(clip, 0.0f, 0.0f, 0.0f);
  }));
}

TEST_F(AnimatedObjectTest, AClipSetWithoutClipsFailsAndTakesNothing) {
  // The clip-set reader refuses a set without clips, so the load fails at the clip set.
  dir.Write("empty.bra", AsString(ClipSet({})));
  EXPECT_EQ(objects.LoadAnimatedGO(CharacterKit::kModel, "empty.bra", CBRG_Matrix(), kGONodeAnimate, 0, 0.0f, 0), nullptr);
  EXPECT_TRUE(sink.Contains("ERROR:: Failed to load GO kit_body.brm animation empty.bra"));
  uint32_t count = 0, nodes = 0;
  objects.GetCounts(&count, &nodes);
  // Neither the model that loaded before the clip set nor the record may be left over, and the
  // good load below shows that the failure did not spoil the model for later use.
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(nodes, 0u);
  // The same model with a set that has clips loads.
  GORecord* record = LoadKit(kGONodeAnimate, 0);
  ASSERT_NE(record, nullptr);
  objects.ReleaseObject(record);
}

TEST_F(AnimatedObjectTest, BlendTimeIsTheShorterClipUpToAThirdOfASecond) {
  // At 33 milliseconds a frame, 31 frames last about one second and 7 frames about a fifth of one,
  // so only the middle clip is shorter than the 0.3 second limit.
  dir.Write("short.bra", AsString(ClipSet({{"long", 31, 33, 0}, {"short", 7, 33, 0}, {"long2", 31, 33, 0}})));
  GORecord* record = objects.LoadAnimatedGO(CharacterKit::kModel, "short.bra", CBRG_Matrix(), kGONodeAnimate, 0, 0.0f, 0);
  ASSERT_NE(record, nullptr);
  CBRG_AnimController& controller = record->AnimNode()->m_Controller;
  const CBRG_Skeleton* clips = record->AnimNode()->m_pModel->Skeleton();
  const float shortClip = clips->ClipDuration(1);
  // The tolerance covers both ways of counting, 6 steps x 33 ms = 0.198 and 7 frames x 33 ms =
  // 0.231.
  ASSERT_NEAR(shortClip, 0.2f, 0.035f);
  ASSERT_GT(clips->ClipDuration(0), 0.3f);
  controller.Play(1, 1.0f);  // long to short: the short clip's length
  EXPECT_FLOAT_EQ(controller.m_BlendTime, shortClip);
  // Runs just past the end of the blend, so that the next Play() starts from a settled clip and
  // its blend time depends on the right pair.
  controller.Update(1.0f + shortClip + 0.001f, CBRG_Matrix());
  EXPECT_EQ(controller.m_Blending, 0);
  EXPECT_EQ(controller.m_Current, 1);
  controller.Play(2, 2.0f);  // short to long: again the short one
  EXPECT_FLOAT_EQ(controller.m_BlendTime, shortClip);
  controller.Update(2.0f + shortClip + 0.001f, CBRG_Matrix());
  controller.Play(0, 3.0f);  // two long clips: 0.3 s
  EXPECT_FLOAT_EQ(controller.m_BlendTime, 0.3f);
  objects.ReleaseObject(record);
}

TEST_F(AnimatedObjectTest, AnAnimatedSpawnWithItsOwnLifetimeLivesItsClipOnTheRunningClock) {
  SceneEventObject event;
  StrCopy(event.name, sizeof(event.name), CharacterKit::kModel);
  StrCopy(event.animName, sizeof(event.animName), CharacterKit::kSkeleton);
  // Both lifetime flags are set on purpose: the object's own lifetime wins, so neither the 1000
  // given below nor the day clock may be used.
  event.flags = SceneEventObject::kOwnLifetime | SceneEventObject::kDayLifetime;
  event.clip = CharacterKit::kJumpClip;
  event.windowEnd = Hours(24);
  event.chance = 100;
  event.lifetime = 1000.0f;
  host.time = 30.0f;
  host.day = Hours(1);
  ASSERT_EQ(event.Trigger(&host), S_OK);
  GOInstance* instance = instances.Active(0);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->flags, GOInstance::kFollows);  // no day clock
  auto* record = static_cast<GORecord*>(instance->object);
  // The expected life is read from the loaded clip and not written as a number, so the test
  // follows the kit if its jump changes length.
  const float jump = record->AnimNode()->m_pModel->Skeleton()->ClipDuration(CharacterKit::kJumpClip);
  EXPECT_EQ(record->AnimNode()->m_Clip, CharacterKit::kJumpClip);
  EXPECT_FLOAT_EQ(instance->expiry, 30.0f + jump);
  // Just before the expiry the instance lives, and at exactly the expiry it is gone, together with
  // its game object.
  host.time = 30.0f + jump - 0.01f;
  instances.Update();
  EXPECT_EQ(instances.ActiveCount(), 1u);
  host.time = 30.0f + jump;
  instances.Update();
  EXPECT_EQ(instances.ActiveCount(), 0u);
  uint32_t count = 0;
  objects.GetCounts(&count, nullptr);
  EXPECT_EQ(count, 0u);
}

TEST_F(AnimatedObjectTest, PlayRandomWaitsForTheDefaultClip) {
  CBRG_AnimController idle;
  idle.PlayRandom(0.0f);  // nothing attached, nothing played
  EXPECT_EQ(idle.m_Current, -1);
  GORecord* record = LoadKit(kGONodeAnimate, 0);
  ASSERT_NE(record, nullptr);
  CBRG_AnimController& controller = record->AnimNode()->m_Controller;
  EXPECT_EQ(controller.m_Default, CharacterKit::kJumpClip);  // the last clip
  // The last clip is the default and is left out of the random ones, so the range is one less than
  // the clip count.
  EXPECT_EQ(controller.m_RandomRange, CharacterKit::kClipCount - 1);
  // Clip 0 lies within the random range, so a random clip counts as playing already and the call
  // does nothing. Only from the default clip would a new random one start.
  controller.PlayRandom(1.0f);  // clip 0 is a random clip: nothing
  EXPECT_EQ(controller.m_Blending, 0);
  controller.PlayDefault(1.0f);
  EXPECT_EQ(controller.m_Pending, CharacterKit::kJumpClip);
}

// A file system that notes the renderer's texture reduction at each file it loads.
class ReductionNotingFiles : public CBRG_FileSystem {
 public:
  explicit ReductionNotingFiles(const CBRG_Renderer& renderer) : m_Renderer(renderer) {}
  // The level is noted before the file is looked for, so a missing file leaves an entry too; the
  // rows with a failing model depend on that.
  HRESULT LoadFile(const char* name, uint8_t** data, uint32_t* size, int plain) override {
    levels.push_back(m_Renderer.TextureReduction());
    return CBRG_FileSystem::LoadFile(name, data, size, plain);
  }
  HRESULT LoadFileWithPath(const char* name, char* path, size_t cap, uint8_t** data, uint32_t* size, int plain) override {
    levels.push_back(m_Renderer.TextureReduction());
    return CBRG_FileSystem::LoadFileWithPath(name, path, cap, data, size, plain);
  }
  // The test compares every entry with one expected level, so it does not matter how many files a
  // load opens or in which order.
  std::vector<uint32_t> levels;

 private:
  const CBRG_Renderer& m_Renderer;
};

struct ReductionRow {
  const char* name;
  bool animated;
  const char* model;
  // The two settings mostly differ, so that the level seen during the load tells which one was
  // taken: 2 for a static object, 1 for an animated one.
  uint32_t objects, characters;  // the two settings
  uint32_t before;               // the renderer's level before the load
  uint32_t during, after;
  bool loads;
};
void PrintTo(const ReductionRow& row, std::ostream* os) { *os << row.name; }
// A setting above zero is applied for the load and the level ends at 0, whether the load succeeds
// or not. A setting of 0 touches nothing, so a level of 3 from before stays in force during and
// after the load.
const ReductionRow kReductionRows[] = {
    {"StaticTakesDownsample", false, "near.brm", 2, 1, 0, 2, 0, true},
    {"AnimatedTakesCharDownsample", true, CharacterKit::kModel, 2, 1, 0, 1, 0, true},
    {"FailedStaticEndsAtZero", false, "missing.brm", 2, 1, 0, 2, 0, false},
    {"FailedAnimatedEndsAtZero", true, "missing.brm", 2, 1, 0, 1, 0, false},
    {"StaticWithoutSettingLeavesTheLevel", false, "near.brm", 0, 1, 3, 3, 3, true},
    {"AnimatedWithoutSettingLeavesTheLevel", true, CharacterKit::kModel, 2, 0, 3, 3, 3, true},
};

class GOReductionTest : public AnimatedObjectTest, public ::testing::WithParamInterface<ReductionRow> {};

TEST_P(GOReductionTest, ModelFilesLoadAtTheObjectsReductionThenItIsZero) {
  const ReductionRow& row = GetParam();
  ReductionNotingFiles files(renderer);
  files.AddSearchDirTree(dir.Path().c_str());
  // The renderer is pointed at the noting file system for the load only. It is a local object, so
  // the fixture's own one has to be put back before the test ends.
  renderer.SetFileSystem(&files);
  objects.SetTextureReduction(&renderer, row.objects, row.characters);
  renderer.SetTextureReduction(row.before);
  GORecord* record = row.animated ? objects.LoadAnimatedGO(row.model, CharacterKit::kSkeleton, CBRG_Matrix(),
                                                           kGONodeAnimate, 0, 0.0f, 0)
                                  : objects.LoadGO(row.model, CBRG_Matrix(), 0);
  EXPECT_EQ(record != nullptr, row.loads);
  ASSERT_FALSE(files.levels.empty());
  for (uint32_t level : files.levels) EXPECT_EQ(level, row.during);
  EXPECT_EQ(renderer.TextureReduction(), row.after);
  objects.ReleaseAll();
  renderer.SetFileSystem(&fileSystem);
}

INSTANTIATE_TEST_SUITE_P(Rows, GOReductionTest, ::testing::ValuesIn(kReductionRows),
                         [](const auto& info) { return std::string(info.param.name); });

// One row is a distance just inside or just outside a limit. With a radius of 100, 100 / 0.027 =
// 3703.7 ends the animation and 100 / 0.019 = 5263.2 ends the drawing, so each pair of whole
// distances brackets one of them.
struct AnimDistanceRow {
  const char* name;
  float distance;
  bool animated;
  bool drawn;
};
void PrintTo(const AnimDistanceRow& row, std::ostream* os) { *os << row.name; }
// Radius 100: animated below 100 / 0.027, drawn below 100 / 0.019.
const AnimDistanceRow kAnimDistanceRows[] = {
    {"AnimatedAt3703", 3703.0f, true, true},
    {"NotAnimatedAt3704", 3704.0f, false, true},
    {"DrawnAt5263", 5263.0f, false, true},
    {"NotDrawnAt5264", 5264.0f, false, false},
};

class AnimDistanceTest : public AnimatedObjectTest, public ::testing::WithParamInterface<AnimDistanceRow> {};

TEST_P(AnimDistanceTest, AnimatesAndDrawsWithinItsRadiusMultiples) {
  const AnimDistanceRow& row = GetParam();
  GORecord* record = LoadKit(kGONodeAnimate, 0);
  ASSERT_NE(record, nullptr);
  CBRG_AnimGONode* node = record->AnimNode();
  // Replaces the kit's own radius with a round one, from which the limits in the table are worked
  // out.
  node->m_Radius = 100.0f;
  host.frame = 5;
  renderer.BeginFrame(0, 0);
  node->Render(&host, row.distance);
  // The node notes the frame number only when it animates, so a match with frame 5 means the
  // animation ran in this call.
  EXPECT_EQ(node->m_LastFrame == 5u, row.animated);
  EXPECT_EQ(renderer.Frame().objectCount > 0, row.drawn);
  renderer.EndFrame(0.0f);
}

INSTANTIATE_TEST_SUITE_P(Rows, AnimDistanceTest, ::testing::ValuesIn(kAnimDistanceRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnimatedObjectTest, TwoPassesOfOneFrameAnimateOnce) {
  GORecord* record = LoadKit(kGONodeAnimate, 0);
  ASSERT_NE(record, nullptr);
  CBRG_AnimGONode* node = record->AnimNode();
  node->m_Radius = 100.0f;
  host.frame = 9;
  host.time = 1.0f;
  node->Render(&host, 10.0f);
  EXPECT_EQ(node->m_LastFrame, 9u);
  // A copy, so that the second render cannot change the value it is compared with.
  const AnimPlayState first = node->m_pModel->PlayState();
  // The reflection pass of the same frame: the animation does not advance.
  host.time = 1.5f;
  // Sets up a blend by hand. Since it would be finished by a controller update, finding it still
  // open afterwards proves that the second render did not run the controller.
  node->m_Controller.m_Blending = 1;  // would end a blend if the controller ran
  node->m_Controller.m_Pending = 1;
  node->Render(&host, 10.0f);
  EXPECT_EQ(node->m_Controller.m_Blending, 1);
  EXPECT_EQ(node->m_pModel->PlayState().startTime, first.startTime);
  // A frame number that went back is taken as the current one.
  node->m_LastFrame = 50;
  node->Render(&host, 10.0f);
  EXPECT_EQ(node->m_LastFrame, 9u);
}

// ---- Spawned instances --------------------------------------------------------------------------

struct SpawnRow {
  const char* name;
  float windowStart, windowEnd, day;  // hours
  int32_t chance;
  uint32_t skyDetail;
  bool spawns;
};
void PrintTo(const SpawnRow& row, std::ostream* os) { *os << row.name; }
// Three things can stop a spawn: the hour, the chance and the sky detail. The window from 20 to 4
// runs over midnight, so 23 and 2 are inside and 12 is not. Chances of 0 and 100 are used because
// they leave nothing to luck.
const SpawnRow kSpawnRows[] = {
    {"WrappedWindowAt23", 20, 4, 23, 100, 0, true},
    {"WrappedWindowAt2", 20, 4, 2, 100, 0, true},
    {"WrappedWindowNotAtNoon", 20, 4, 12, 100, 0, false},
    {"ChanceZeroNever", 0, 24, 12, 0, 0, false},
    {"ChanceHundredAlways", 0, 24, 12, 100, 0, true},
    {"SkyDetailTwoStopsSpawning", 0, 24, 12, 100, 2, false},
};

class SpawnTest : public PlacedObjectsTest, public ::testing::WithParamInterface<SpawnRow> {};

TEST_P(SpawnTest, SpawnsWhenDueInsideItsWindowByChance) {
  const SpawnRow& row = GetParam();
  SceneEventObject event;
  StrCopy(event.name, sizeof(event.name), "near.brm");
  event.windowStart = Hours(row.windowStart);
  event.windowEnd = Hours(row.windowEnd);
  event.chance = row.chance;
  event.interval = 10.0f;
  event.lifetime = 5.0f;
  host.day = Hours(row.day);
  host.skyDetail = row.skyDetail;
  // At 100 the interval of 10 has long passed for a fresh event, so being due is never what stops
  // a row from spawning.
  host.time = 100.0f;
  // Not spawning is no failure: the call succeeds in every row, and only the number of instances
  // tells them apart.
  EXPECT_EQ(event.Trigger(&host), S_OK);
  EXPECT_EQ(instances.ActiveCount(), row.spawns ? 1u : 0u);
  if (row.spawns) {
    // The lifetime counts from the spawn: 100 + 5 = 105. The instance is still there at 104.9 and
    // goes at exactly 105, taking its node out of the scene.
    EXPECT_EQ(instances.Active(0)->expiry, 105.0f);
    EXPECT_EQ(scene.objects.size(), 1u);
    host.time = 104.9f;
    instances.Update();
    EXPECT_EQ(instances.ActiveCount(), 1u);
    host.time = 105.0f;
    instances.Update();
    EXPECT_EQ(instances.ActiveCount(), 0u);
    EXPECT_TRUE(scene.objects.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, SpawnTest, ::testing::ValuesIn(kSpawnRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlacedObjectsTest, LeavingTheWindowRestartsTheInterval) {
  SceneEventObject event;
  StrCopy(event.name, sizeof(event.name), "near.brm");
  event.windowStart = Hours(20);
  event.windowEnd = Hours(4);
  event.chance = 100;
  event.interval = 10.0f;
  host.day = Hours(12);
  host.time = 50.0f;
  event.Trigger(&host);  // outside: the check time moves on
  host.day = Hours(21);
  // The check at 50 moved the interval's start although it was outside the window. At 55 only 5 of
  // the 10 seconds have passed, so nothing spawns yet; at 60 the event is due.
  host.time = 55.0f;
  event.Trigger(&host);
  EXPECT_EQ(instances.ActiveCount(), 0u);
  host.time = 60.0f;
  event.Trigger(&host);
  EXPECT_EQ(instances.ActiveCount(), 1u);
}

TEST_F(PlacedObjectsTest, EffectWithItsOwnLifetimeCountsOnTheRunningClock) {
  SceneEventObject event;
  StrCopy(event.name, sizeof(event.name), "spark.vfx");
  // Both lifetime flags are set, but the effect's own length wins over the 1000 below and over the
  // day clock, so only the effect flag is left on the instance.
  event.flags = SceneEventObject::kEffect | SceneEventObject::kOwnLifetime | SceneEventObject::kDayLifetime;
  event.windowEnd = Hours(24);
  event.chance = 100;
  event.lifetime = 1000.0f;
  host.time = 30.0f;
  host.day = Hours(1);
  ASSERT_EQ(event.Trigger(&host), S_OK);
  GOInstance* instance = instances.Active(0);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->flags, GOInstance::kEffect);
  EXPECT_EQ(instance->expiry, 32.0f);  // the effect's 2 s on the running clock
  instances.Clear();
  // Clearing the instances does not destroy the effect; it ends up on the cached list for later
  // use.
  EXPECT_EQ(effects.ListCount(VFXInstanceState::Cached), 1u);
}

TEST_F(PlacedObjectsTest, RotationFlagZAloneKeepsTheEventsOwnOrientation) {
  SceneEventObject event;
  StrCopy(event.name, sizeof(event.name), "near.brm");
  // With only this rotation flag set the spawn gets no random turn: the rotation part must equal
  // the event's own matrix, while the place comes from position.
  event.flags = SceneEventObject::kRotateZ;
  event.windowEnd = Hours(24);
  event.chance = 100;
  event.world.SetRotationY(1.0f);
  event.position = {4, 5, 6};
  ASSERT_EQ(event.Trigger(&host), S_OK);
  const CBRG_Matrix& world = static_cast<GORecord*>(instances.Active(0)->object)->node->m_World;
  EXPECT_FLOAT_EQ(world.m[0][0], event.world.m[0][0]);
  EXPECT_FLOAT_EQ(world.m[2][0], event.world.m[2][0]);
  // The fourth row holds the move, so this is the y of the position, although the event's matrix
  // itself was never moved.
  EXPECT_EQ(world.m[3][1], 5.0f);
}

TEST_F(PlacedObjectsTest, NoFreeRecordReleasesWhatTheSpawnMade) {
  int dummy = 0;
  // Fills every record with something that is not a game object and will not expire, so that the
  // next spawn finds no room.
  for (uint32_t i = 0; i < CBRG_GOInstanceManager::kRecords; ++i) ASSERT_NE(instances.AddInstance(&dummy, 1e9f, 0), nullptr);
  EXPECT_EQ(instances.AddInstance(&dummy, 1e9f, 0), nullptr);
  SceneEventObject event;
  StrCopy(event.name, sizeof(event.name), "near.brm");
  event.windowEnd = Hours(24);
  event.chance = 100;
  // The spawn has already loaded its object when it finds no record. It must then fail and release
  // the object, or the object would stay in the scene with nobody to end it.
  EXPECT_EQ(event.Trigger(&host), E_FAIL);
  EXPECT_EQ(ObjectCount(), 0u);
  EXPECT_TRUE(scene.objects.empty());
  // Without a host, Clear() only returns the records. With one it would try to release the address
  // of a local integer as though it were a game object. The host is put back afterwards for
  // TearDown().
  instances.SetHost(nullptr);  // the dummies are no objects
  instances.Clear();
  EXPECT_EQ(instances.FreeCount(), CBRG_GOInstanceManager::kRecords);
  instances.SetHost(&host);
}

}  // namespace
}  // namespace hx::test
