// Landscape scenes on the recording device: the terrain mesh file and terrain chunk, the
// height on the drawn triangles, filing, block streaming, tile coordinates, tile sets,
// shadow and layer groups, the texture block cache and the visibility pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/common/LogLines.h"
#include "engine/world/TerrainTexels.h"
#include "tests/engine/world/LandscapeTestSupport.h"
#include "tools/writers/PlacedObjectWriters.h"

using hx::data::TerrainMeshDesc;
using platform::E_FAIL;

namespace {

// Builds the mesh description that most scenes here start from. The patch count `n` must divide by
// 12, since a block is 12 x 12 patches: the default 24 gives 2 x 2 blocks and 72 gives 6 x 6. Many
// expected numbers below rest on these values, such as the colour scale of 4 and the map name
// white.tga, so a change here moves them too.
TerrainMeshDesc Hill(int32_t n = 24) {
  TerrainMeshDesc d;
  d.n = n;
  d.heights.shape = hx::data::TerrainHeights::kHill;
  d.heights.base = 10.0f;
  d.heights.peak = 900.0f;
  d.heights.radius = 6000.0f;
  d.colourMap = "white.tga";
  d.colourScale = 4.0f;
  return d;
}

class LandscapeTest : public hx::test::LandscapeFixture {};

// Pins the geometry that later cases count on. The 48000 units of extent over 24 patches make a
// patch 2000 units wide, and the origin at -24000 centres the square on zero.
TEST_F(LandscapeTest, TwentyFourPatchesGiveFourBlocksAroundTheOrigin) {
  WriteMesh("land.ter", Hill());
  ASSERT_EQ(LoadScene(SceneFile("land.ter")), 0) << LogText();
  EXPECT_EQ(scene.m_Loaded, 1);
  EXPECT_EQ(scene.PatchesPerSide(), 24);
  EXPECT_EQ(scene.BlockCount(), 4);
  EXPECT_FLOAT_EQ(scene.Origin().x, -24000.0f);
  EXPECT_FLOAT_EQ(scene.Origin().z, -24000.0f);
  EXPECT_FLOAT_EQ(scene.Extent(), 48000.0f);
  int32_t column = 0, row = 0;
  // Columns grow with x, (0 + 24000) / 2000 = 12, while rows grow towards lower z. Row 11 spans z
  // from 0 to 2000, so a point exactly on z = 0 belongs to the patch on its higher side, not to
  // row 12.
  scene.PatchAt(CBRG_Vector3{0.0f, 0.0f, 0.0f}, &column, &row);
  EXPECT_EQ(column, 12);
  EXPECT_EQ(row, 11);
  EXPECT_STREQ(scene.ColourMapName(), "white.tga");
  EXPECT_FLOAT_EQ(scene.ColourScale(), 4.0f);
  ASSERT_EQ(scene.TileSets().Count(), 2u);
  EXPECT_NE(scene.TileTexture(0), nullptr);
  EXPECT_EQ(sky.Loaded(), 1);
  EXPECT_EQ(scene.ShadowsOff(), 1);  // no shadow file beside the scene
}

// Heights on the drawn triangles: the level-0 table's triangle holding the point.
float TriangleHeight(const TerrainPatch& patch, float x, float z) {
  // Serves as an independent answer for GetHeight: it searches the index table that drawing uses
  // instead of working out the cell from the coordinates. It needs a patch with vertices, so the
  // block must be resident.
  const uint16_t* indices = CBRG_LandscapeScene::IndexTables();
  // Level 0 has 10 x 10 cells of two triangles, hence 200 triangles and 600 indices.
  for (int t = 0; t < 200; ++t) {
    const TerrainVertex& a = patch.vertices[indices[3 * t]];
    const TerrainVertex& b = patch.vertices[indices[3 * t + 1]];
    const TerrainVertex& c = patch.vertices[indices[3 * t + 2]];
    // `d` is twice the signed area of the triangle seen from above. Dividing by it turns l1, l2
    // and l3 into weights that add up to 1 whichever way the triangle winds.
    float d = (b.z - c.z) * (a.x - c.x) + (c.x - b.x) * (a.z - c.z);
    float l1 = ((b.z - c.z) * (x - c.x) + (c.x - b.x) * (z - c.z)) / d;
    float l2 = ((c.z - a.z) * (x - c.x) + (a.x - c.x) * (z - c.z)) / d;
    float l3 = 1.0f - l1 - l2;
    // The small negative tolerance lets a point on a shared edge count as inside despite rounding.
    // Without it such a point could be missed by both neighbours.
    if (l1 >= -1e-4f && l2 >= -1e-4f && l3 >= -1e-4f) return l1 * a.y + l2 * b.y + l3 * c.y;
  }
  // A height far from anything the hill has, so a point that falls in no triangle fails the
  // comparison in the caller instead of passing by chance.
  return -12345.0f;
}

// Compares GetHeight with the triangle search above. The diagonal changes direction from cell to
// cell, so a height read with the wrong diagonal would be right in one parity and off in the
// other.
TEST_F(LandscapeTest, HeightFollowsTheDrawnTrianglesOnBothCellParities) {
  WriteMesh("land.ter", Hill());
  ASSERT_EQ(LoadScene(SceneFile("land.ter")), 0) << LogText();
  // Heights come from the vertices of resident blocks, so the blocks round the sampled points are
  // streamed in first. The loop asserts this through the patch's vertex pointer.
  scene.UpdateStreaming(CBRG_Vector3{100.0f, 0.0f, 100.0f});
  // Cells with i + j even and odd, both triangles of each.
  const float points[][2] = {{1030.0f, 1950.0f}, {1170.0f, 1830.0f}, {1230.0f, 1950.0f}, {1370.0f, 1830.0f},
                             {-30.0f, -70.0f},   {-3990.0f, 3990.0f}, {1999.0f, 1.0f}};
  // With cells of 200 units, x = 1030 falls in the sixth cell of its patch and x = 1230 in the
  // seventh at the same z, which gives the two parities. The last three points lie close to patch
  // edges, for instance (1999, 1) one unit from both x = 2000 and z = 0.
  for (const auto& p : points) {
    int32_t index = -1;
    float h = scene.GetHeight(p[0], p[1], &index);
    ASSERT_GE(index, 0);
    ASSERT_NE(scene.Patch(index)->vertices, nullptr);
    EXPECT_NEAR(h, TriangleHeight(*scene.Patch(index), p[0], p[1]), 0.05f) << p[0] << ", " << p[1];
  }
  int32_t index = 0;
  // The terrain covers a half-open range: x = 24000 would be column 24, one past the last. Such a
  // point gets the height -1000 and the index -1.
  EXPECT_FLOAT_EQ(scene.GetHeight(24000.0f, 0.0f, &index), -1000.0f);  // the eastern edge
  EXPECT_EQ(index, -1);
  scene.ReleaseAllBlocks();
  // A point inside the terrain whose block is not resident is a different outcome from one outside
  // it: the height is 0 but the patch index is still valid. Callers have to look at the index to
  // tell them apart.
  EXPECT_FLOAT_EQ(scene.GetHeight(100.0f, 100.0f, &index), 0.0f);
  EXPECT_GE(index, 0);
}

// Checks the filing range in `grid`, stored as first column, last column, first row, last row, and
// that removal takes the box out of each patch it was filed in.
TEST_F(LandscapeTest, BoxIsFiledWhereItsWidenedSquareReaches) {
  WriteMesh("land.ter", Hill());
  hx::data::BoxDesc box;
  // The reach is the sum of the three half sizes, 100 + 50 + 20 = 170, used along both axes. The z
  // half size of 20 alone would cover only 80 to 120 and never touch row 12.
  box.half[0] = 100.0f;
  box.half[1] = 50.0f;
  box.half[2] = 20.0f;
  box.position[0] = 1900.0f;  // +-170 reaches across x = 2000
  box.position[2] = 100.0f;   // and across z = 0
  ASSERT_EQ(LoadScene(SceneFile("land.ter", "tiles.txt", {{3, hx::data::WriteBoxChunk({box})}})), 0) << LogText();
  ASSERT_EQ(scene.m_Boxes.size(), 1u);
  const SceneBox& filed = scene.m_Boxes[0];
  // In x the box spans 1730 to 2070, columns 12 and 13. In z it spans -70 to 270, rows 11 and 12
  // because rows run against z.
  EXPECT_EQ(filed.grid[0], 12);
  EXPECT_EQ(filed.grid[1], 13);
  EXPECT_EQ(filed.grid[2], 11);
  EXPECT_EQ(filed.grid[3], 12);
  int count = 0;
  // Summing over the whole terrain also catches a collider filed in a patch outside the expected 2
  // x 2 square.
  for (int32_t p = 0; p < scene.PatchCount(); ++p) count += static_cast<int>(scene.Patch(p)->colliders.Count());
  EXPECT_EQ(count, 4);
  scene.RemoveCollider(&scene.m_Boxes[0]);
  count = 0;
  for (int32_t p = 0; p < scene.PatchCount(); ++p) count += static_cast<int>(scene.Patch(p)->colliders.Count());
  EXPECT_EQ(count, 0);
  // A first column of -1 marks an object as not filed.
  EXPECT_EQ(scene.m_Boxes[0].grid[0], -1);
}

// Follows one node through filing, moving and removal. `m_Cells` uses the same order as a box's
// `grid`: columns first, then rows.
TEST_F(LandscapeTest, MovingANodeRefilesOnlyTheChangedPatches) {
  WriteMesh("land.ter", Hill());
  ASSERT_EQ(LoadScene(SceneFile("land.ter")), 0);
  CBRG_SceneNode node;
  // The node reaches from 500 to 1500 on both axes, which stays inside patch (12, 11).
  node.m_Centre = CBRG_Vector3{1000.0f, 0.0f, 1000.0f};
  node.m_Radius = 500.0f;
  scene.AddObject(&node);
  EXPECT_EQ(node.m_Cells[0], 12);
  EXPECT_EQ(node.m_Cells[2], 11);
  // After the move the node spans 1300 to 2300 in x, so it crosses x = 2000 and gains column 13
  // while keeping column 12.
  scene.MoveObject(&node, CBRG_Vector3{1800.0f, 0.0f, 1000.0f});  // now reaches column 13
  EXPECT_EQ(node.m_Cells[1], 13);
  int32_t twelve = 11 * 24 + 12, thirteen = 11 * 24 + 13;
  // A count of exactly 1 in the patch the node never left shows that the move did not file it
  // there a second time.
  EXPECT_EQ(scene.Patch(twelve)->nodes.Count(), 1u);
  EXPECT_EQ(scene.Patch(thirteen)->nodes.Count(), 1u);
  scene.RemoveObject(&node);
  EXPECT_EQ(scene.Patch(twelve)->nodes.Count(), 0u);
  EXPECT_EQ(scene.Patch(thirteen)->nodes.Count(), 0u);
  EXPECT_EQ(node.m_Cells[0], -1);
}

// A node that keeps the times its update is given.
class ClockedNode : public CBRG_SceneNode {
 public:
  void Update(float time) override { times.push_back(time); }
  std::vector<float> times;
};

// A node near the camera but out of view keeps its animation running on the engine's clock,
// the time its drawing uses too, not on the frame's step.
TEST_F(LandscapeTest, ANearNodeOutOfViewIsUpdatedWithTheEngineClock) {
  WriteMesh("land.ter", Hill());
  ASSERT_EQ(LoadScene(SceneFile("land.ter")), 0);
  ClockedNode behind;
  // The node sits 40 units behind an eye at x = 1000 that looks towards larger x. With a radius of
  // 5 it cannot touch the view.
  behind.m_Centre = CBRG_Vector3{960.0f, 128.0f, 1000.0f};
  behind.m_Radius = 5.0f;
  scene.AddObject(&behind);
  // The clock and the frame step are given clearly different values, so passing the wrong one
  // shows up as 0.05 in the recorded list.
  host.time = 42.5f;
  host.frameStep = 0.05f;
  CBRG_Matrix view;
  CBRG_Frustum frustum(90.0f, 1.0f, 100000.0f);
  LookAlong(CBRG_Vector3{1000.0f, 128.0f, 1000.0f}, CBRG_Vector3{2000.0f, 128.0f, 1000.0f}, &view, &frustum);
  scene.Cull(view, frustum, 0, nullptr);
  // Comparing the whole vector also fixes the number of updates: one for one visibility pass.
  EXPECT_EQ(behind.times, std::vector<float>{42.5f});
  // The patches hold a pointer to the node, which is a local of this test, so it is taken out
  // before it goes out of scope while the scene lives on.
  scene.RemoveObject(&behind);
}

// One row of the table of damaged meshes: a name for the report and the description that gets
// written to disk.
struct MeshCase {
  const char* name;
  TerrainMeshDesc desc;
};

// Starts from the valid 24-patch hill and applies a single change, so each row of the table
// differs from a loadable mesh in just the property it names.
TerrainMeshDesc With(std::function<void(TerrainMeshDesc&)> change) {
  TerrainMeshDesc d = Hill();
  change(d);
  return d;
}

class LandscapeBadMeshTest : public hx::test::LandscapeFixture, public testing::WithParamInterface<MeshCase> {};

// Writes the damaged mesh, expects the scene load to fail and checks that no patches are left
// behind. The Unload at the end covers cleaning up after a failed load.
TEST_P(LandscapeBadMeshTest, RefusedWithItsLogLine) {
  WriteMesh("land.ter", GetParam().desc);
  EXPECT_EQ(LoadScene(SceneFile("land.ter")), E_FAIL);
  EXPECT_EQ(scene.PatchCount(), 0);
  scene.Unload();
}

// The overrides aim at different checks. 0xFFFFFFF4 is -12 when read as signed and 0x7FFFFFF8 is
// 2147483640, both multiples of 12, so a divisibility test alone would let them through. 36 would
// need nine blocks where a 24-patch mesh has four. The cut in the patch table is placed after a
// 16-byte header and four blocks of 418176 bytes, plus 100 bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, LandscapeBadMeshTest,
    testing::Values(MeshCase{"ZeroPatches", With([](TerrainMeshDesc& d) { d.nOverride = 0; })},
                    MeshCase{"NotAMultipleOfTwelve", With([](TerrainMeshDesc& d) { d.nOverride = 13; })},
                    MeshCase{"Negative", With([](TerrainMeshDesc& d) { d.nOverride = 0xFFFFFFF4u; })},
                    MeshCase{"MoreBlocksThanTheFile", With([](TerrainMeshDesc& d) { d.nOverride = 36; })},
                    MeshCase{"HugeCount", With([](TerrainMeshDesc& d) { d.nOverride = 0x7FFFFFF8; })},
                    MeshCase{"CutInsideTheBlocks", With([](TerrainMeshDesc& d) { d.truncateTo = 100000; })},
                    MeshCase{"CutInsideThePatchTable",
                             With([](TerrainMeshDesc& d) { d.truncateTo = 16 + 4 * 418176 + 100; })},
                    MeshCase{"CutInsideTheHeader", With([](TerrainMeshDesc& d) { d.truncateTo = 10; })}),
    [](const testing::TestParamInfo<MeshCase>& info) { return std::string(info.param.name); });

// A mesh that ends early in its tail is still accepted, unlike one cut inside its blocks or patch
// table. What could not be read takes a default: an empty name with no texture, or a scale of 1.
TEST_F(LandscapeTest, TailCutShortLeavesColourMapOrScaleAtDefaults) {
  WriteMesh("a.ter", With([](TerrainMeshDesc& d) { d.writeColourMap = false; }));
  ASSERT_EQ(LoadScene(SceneFile("a.ter")), 0);
  EXPECT_STREQ(scene.ColourMapName(), "");
  EXPECT_EQ(scene.ColourMap(), nullptr);
  // The same scene object is loaded twice, so the first mesh is dropped before the second one is
  // read.
  scene.Unload();
  WriteMesh("b.ter", With([](TerrainMeshDesc& d) { d.writeColourScale = false; }));
  ASSERT_EQ(LoadScene(SceneFile("b.ter")), 0);
  EXPECT_STREQ(scene.ColourMapName(), "white.tga");
  // The hill asks for a scale of 4, so a value of 1 can only be the default.
  EXPECT_FLOAT_EQ(scene.ColourScale(), 1.0f);
}

// One terrain chunk payload with the load result and a piece of the log line it must produce.
struct ChunkCase {
  const char* name;
  std::vector<uint8_t> payload;
  platform::HRESULT expected;
  const char* logLine;
};

class LandscapeChunkTest : public hx::test::LandscapeFixture, public testing::WithParamInterface<ChunkCase> {};

// Places the payload after an environment chunk as chunk type 1, loads the scene with a log of its
// own and looks for the expected text. The result and the message are checked separately because a
// warning can go with a successful load.
TEST_P(LandscapeChunkTest, TerrainChunkTable) {
  WriteMesh("land.ter", Hill());
  CBRG_Log log;
  log.SetFileFlag(true);
  log.Open(dir.File("scene.log").c_str());
  host.log = &log;
  hx::data::SceneFileDesc desc;
  desc.chunks = {Environment(), {1, GetParam().payload}};
  EXPECT_EQ(LoadScene(hx::data::WriteSceneFile(desc)), GetParam().expected);
  scene.Unload();
  // The log is a local object, so the host must let go of it before the test ends. It is closed
  // before the file is read back, so that the lines are in the file by then.
  host.log = nullptr;
  log.Close();
  EXPECT_NE(dir.Read("scene.log").find(GetParam().logLine), std::string::npos) << dir.Read("scene.log");
}

// Shortens a payload to `size` bytes. Used here to make a terrain chunk of 511 bytes, one less
// than the size the loader accepts.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

// A missing mesh name, mesh file or tile-set file fails the load, while an empty tile-set name
// only logs a warning and returns 0. Layered scenes below rely on that when they pass an empty
// tile-set name.
INSTANTIATE_TEST_SUITE_P(
    Table, LandscapeChunkTest,
    testing::Values(
        ChunkCase{"Size511", Cut(hx::data::WriteTerrainChunk("land.ter", "tiles.txt"), 511), E_FAIL, "not 512"},
        ChunkCase{"NoMeshName", hx::data::WriteTerrainChunk("", "tiles.txt"), E_FAIL, "ERROR::Terrain File Name is NULL"},
        ChunkCase{"MissingMesh", hx::data::WriteTerrainChunk("gone.ter", "tiles.txt"), E_FAIL,
                  "ERROR::Error cannot find terrain file"},
        ChunkCase{"MissingTileSet", hx::data::WriteTerrainChunk("land.ter", "gone.txt"), E_FAIL,
                  "ERROR::Error loading texture tileset list"},
        ChunkCase{"NoTileSetOnlyWarns", hx::data::WriteTerrainChunk("land.ter", ""), 0,
                  "WARNING::Terrain Tile Set name is NULL"}),
    [](const testing::TestParamInfo<ChunkCase>& info) { return std::string(info.param.name); });

// A landscape refuses scene versions 6 and 16 as well as a scene of kind 1. The mesh is on disk
// beforehand, so its absence cannot be the reason for the failures.
TEST_F(LandscapeTest, SceneHeaderChecksOfALandscape) {
  WriteMesh("land.ter", Hill());
  for (uint32_t version : {6u, 16u}) {
    hx::data::SceneFileDesc desc;
    desc.version = version;
    EXPECT_EQ(LoadScene(hx::data::WriteSceneFile(desc)), E_FAIL) << version;
  }
  hx::data::SceneFileDesc portal;
  portal.kind = 1;
  EXPECT_EQ(LoadScene(hx::data::WriteSceneFile(portal)), E_FAIL);
}

// Chunks may come in any of these orders: the boxes are read while there is no terrain yet, and
// setting up the terrain afterwards must not discard them.
TEST_F(LandscapeTest, ChunksBeforeTheTerrainSurviveTheMeshRead) {
  WriteMesh("land.ter", Hill());
  hx::data::BoxDesc box;
  hx::data::SceneFileDesc desc;
  // Boxes first, then the terrain.
  desc.chunks = {{3, hx::data::WriteBoxChunk({box, box})},
                 Environment(),
                 {1, hx::data::WriteTerrainChunk("land.ter", "tiles.txt")}};
  ASSERT_EQ(LoadScene(hx::data::WriteSceneFile(desc)), 0);
  EXPECT_EQ(scene.m_Boxes.size(), 2u);
}

// A version 101 mesh carries layer records and a list of four layer indices for each patch. Five
// records are written on purpose: the scene keeps four, and the fifth must not upset the load.
TEST_F(LandscapeTest, LayeredMeshKeepsFourLayerRecordsAndReadsPastMore) {
  TerrainMeshDesc d = Hill();
  d.version = 101;
  d.layerRecords = {{"red.tga", 2.0f}, {"green.tga", 3.0f}, {"", 1.0f}, {"white.tga", 4.0f}, {"red.tga", 5.0f}};
  // One list for each of the 576 patches: layers 0 and 1, then 0xFF, which ends the list.
  d.layers.assign(24 * 24, {0, 1, 0xFF, 0xFF});
  WriteMesh("land.ter", d);
  ASSERT_EQ(LoadScene(SceneFile("land.ter", "")), 0) << LogText();
  EXPECT_EQ(scene.Layered(), 1);
  EXPECT_STREQ(scene.Layer(1).name, "green.tga");
  EXPECT_FLOAT_EQ(scene.Layer(3).scale, 4.0f);
  EXPECT_NE(scene.Layer(0).texture, nullptr);
  EXPECT_EQ(scene.Layer(2).texture, nullptr);  // no name, no texture
  EXPECT_EQ(scene.GetShaderIndex(), 3u);
}

// ---- Streaming

class StreamingTest : public hx::test::LandscapeFixture {
 protected:
  // The large mesh is written once and shared by the tests of this suite, which only read it. A
  // test that alters its mesh file, like the one with the truncated file below, needs its own
  // copy.
  static void SetUpTestSuite() {
    s_Dir = new hx::test::TempDir;
    TerrainMeshDesc d = Hill(72);  // 6 x 6 blocks
    std::vector<uint8_t> bytes = hx::data::WriteTerrainMesh(d);
    s_Dir->Write("big.ter", bytes.data(), bytes.size());
  }
  static void TearDownTestSuite() {
    delete s_Dir;
    s_Dir = nullptr;
  }
  void SetUp() override {
    // The base set-up has to run first, because it prepares the file system that the shared
    // directory is then added to.
    LandscapeFixture::SetUp();
    fileSystem.AddSearchDir(s_Dir->Path().c_str());
    ASSERT_EQ(LoadScene(SceneFile("big.ter")), 0) << LogText();
    // Loading already streams blocks in. Releasing them gives each test an empty resident list, so
    // its expectations depend only on its own camera moves.
    scene.ReleaseAllBlocks();
  }
  // Block centre of (column, row).
  CBRG_Vector3 BlockCentre(int column, int row) const {
    // The terrain is a square centred on zero, so the x origin serves for z as well. Block (2, 2)
    // has its centre at x = -72000 + 2.5 * 24000 = -12000 and z = -72000 + 3.5 * 24000 = 12000,
    // rows again counting down from high z.
    float origin = scene.Origin().x;
    return CBRG_Vector3{origin + (static_cast<float>(column) + 0.5f) * 24000.0f, 0.0f,
                        origin + (6.0f - static_cast<float>(row) - 0.5f) * 24000.0f};
  }
  // Reads the block coordinates out of the resident list and sorts them, so comparisons do not
  // depend on the order in which blocks were loaded. The sorting is also what makes binary_search
  // valid in the callers.
  std::vector<std::pair<int, int>> Resident() {
    std::vector<std::pair<int, int>> out;
    for (CBRG_ListNode* n = scene.ResidentSlotList().First(); n != nullptr; n = n->m_pNext) {
      auto* slot = static_cast<TerrainBlockSlot*>(n);
      out.emplace_back(slot->m_Column, slot->m_Row);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  // The blocks within `reach` of a block in both directions, clipped to the 6 x 6 terrain and
  // sorted like Resident(). Reach 1 gives nine blocks in the interior but four in a corner.
  static std::vector<std::pair<int, int>> Square(int column, int row, int reach) {
    std::vector<std::pair<int, int>> out;
    for (int c = column - reach; c <= column + reach; ++c)
      for (int r = row - reach; r <= row + reach; ++r)
        if (c >= 0 && r >= 0 && c < 6 && r < 6) out.emplace_back(c, r);
    std::sort(out.begin(), out.end());
    return out;
  }
  static hx::test::TempDir* s_Dir;
};
hx::test::TempDir* StreamingTest::s_Dir = nullptr;

// The first update fills 9 of the 12 slots. One block further east needs only the three blocks of
// column 4, and these take the three free slots, so column 1 stays resident as well.
TEST_F(StreamingTest, OneBlockMoveLoadsThreeAndEvictsTheFarthest) {
  scene.UpdateStreaming(BlockCentre(2, 2));
  EXPECT_EQ(Resident(), Square(2, 2, 1));
  EXPECT_EQ(scene.FreeSlotList().Count(), 3u);
  scene.UpdateStreaming(BlockCentre(3, 2));
  std::vector<std::pair<int, int>> before = Resident();
  EXPECT_EQ(before.size(), 12u);
  for (auto block : Square(3, 2, 1)) EXPECT_TRUE(std::binary_search(before.begin(), before.end(), block));
  // Back and forth across the edge reuses what is resident.
  scene.UpdateStreaming(BlockCentre(2, 2));
  std::vector<std::pair<int, int>> back = Resident();
  for (auto block : Square(2, 2, 1)) EXPECT_TRUE(std::binary_search(back.begin(), back.end(), block));
  scene.UpdateStreaming(BlockCentre(3, 2));
  // With columns 1 to 4 already held, moving back and forth leaves the resident set exactly as it
  // was.
  EXPECT_EQ(Resident(), before);
}

// At block (0, 0) five of the nine neighbours lie outside the terrain and must be skipped, which
// leaves (0, 0), (0, 1), (1, 0) and (1, 1).
TEST_F(StreamingTest, CornerBlockVisitsOnlyBlocksInside) {
  scene.UpdateStreaming(BlockCentre(0, 0));
  EXPECT_EQ(Resident(), Square(0, 0, 1));
  EXPECT_EQ(Resident().size(), 4u);
  // Patches of resident blocks have vertices, others none.
  EXPECT_NE(scene.Patch(0)->vertices, nullptr);
  // Patch 71 is the last of the first row and belongs to block column 5, far from the loaded
  // corner.
  EXPECT_EQ(scene.Patch(71)->vertices, nullptr);
}

// The view distance picks the number of slots and how far streaming reaches: 12 slots with reach
// 1, or 20 and 35 slots with the wide reach of 2. Each change streams anew round the camera, so no
// UpdateStreaming call is needed here.
TEST_F(StreamingTest, TiersFollowTheViewDistance) {
  // Set before the view distance, because SetViewDistance streams round this stored position.
  scene.m_CameraPosition = BlockCentre(2, 2);
  scene.SetViewDistance(30000.0f);  // 31000: 20 slots, wide
  EXPECT_EQ(scene.SlotCount(), 20);
  EXPECT_EQ(scene.WideStreaming(), 1);
  // The 20-slot pass visits 25 blocks: all 20 slots end up resident, the last visits win.
  EXPECT_EQ(Resident().size(), 20u);
  EXPECT_EQ(scene.FreeSlotList().Count(), 0u);
  scene.SetViewDistance(40000.0f);
  EXPECT_EQ(scene.SlotCount(), 35);
  // 35 slots have room for the full 5 x 5 square round (2, 2), so unlike the 20-slot tier nothing
  // gets pushed out.
  EXPECT_EQ(Resident(), Square(2, 2, 2));
  scene.SetViewDistance(24000.0f);
  EXPECT_EQ(scene.SlotCount(), 12);
  EXPECT_EQ(scene.WideStreaming(), 0);
  EXPECT_EQ(Resident(), Square(2, 2, 1));
  // Changing tiers must leave the scene with its buffers built, ready to draw.
  EXPECT_EQ(scene.BuffersBuilt(), 1);
}

// Fixes which block is given up when two are equally far. The distance counts steps in columns
// plus steps in rows: from (2, 0) to (3, 3) it is 1 + 3 = 4.
TEST_F(StreamingTest, FarthestTieGoesToTheLastLoaded) {
  scene.UpdateStreaming(BlockCentre(2, 2));
  // From (2, 0) the blocks (1, 3) and (3, 3) are both 4 away; (3, 3) was loaded after (1, 3).
  TerrainBlockSlot* slot = scene.FindFarthestSlot(2, 0);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->m_Column, 3);
  EXPECT_EQ(slot->m_Row, 3);
}

// A block that cannot be read completely must not occupy a slot or leave vertex pointers in its
// patches, and it must not stop the remaining blocks from loading.
TEST_F(LandscapeTest, ShortBlockReadFailsAndFreesTheSlot) {
  WriteMesh("small.ter", Hill(24));
  ASSERT_EQ(LoadScene(SceneFile("small.ter")), 0);
  // Shrink the open file under the scene: later block reads come up short.
  ASSERT_EQ(truncate(dir.File("small.ter").c_str(), 16 + 418176 + 1000), 0);
  scene.ReleaseAllBlocks();
  const uint32_t freeBefore = scene.FreeSlotList().Count();
  // The camera stands in block (1, 0), whose read fails. Block 0 is one of its neighbours and
  // still loads afterwards, taking the only slot in use.
  scene.UpdateStreaming(CBRG_Vector3{10000.0f, 0.0f, 10000.0f});  // block (1, 0) first
  EXPECT_EQ(scene.FreeSlotList().Count(), freeBefore - 1);  // only block 0 loaded
  ASSERT_EQ(scene.ResidentSlotList().Count(), 1u);
  EXPECT_EQ(static_cast<TerrainBlockSlot*>(scene.ResidentSlotList().First())->m_Index, 0);
  EXPECT_EQ(scene.Patch(13)->vertices, nullptr);  // block 1 has none
  EXPECT_NE(scene.Patch(0)->vertices, nullptr);
}

// ---- Tile coordinates

struct TexCase {
  uint32_t flags;
  float first[2], eleventh[2], last[2];
};

class TexCoordTest : public testing::TestWithParam<TexCase> {};

// SetPatchTexCoords needs no scene, only an array of 121 vertices, so the flags can be checked
// without loading anything.
TEST_P(TexCoordTest, CornersOfTheOrientation) {
  TerrainVertex v[121] = {};
  CBRG_LandscapeScene::SetPatchTexCoords(v, GetParam().flags);
  EXPECT_NEAR(v[0].tu, GetParam().first[0], 1e-6);
  EXPECT_NEAR(v[0].tv, GetParam().first[1], 1e-6);
  EXPECT_NEAR(v[10].tu, GetParam().eleventh[0], 1e-6);
  EXPECT_NEAR(v[10].tv, GetParam().eleventh[1], 1e-6);
  EXPECT_NEAR(v[120].tu, GetParam().last[0], 1e-6);
  EXPECT_NEAR(v[120].tv, GetParam().last[1], 1e-6);
}

// The values 0 to 3 are quarter turns, each taking (u, v) to (1 - v, u): corner (0, 1) under flag
// 0 becomes (0, 0) under flag 1. Bit 0x80 mirrors u, and adding 0x100 mirrors v too, which ends in
// the same corners as the half turn.
INSTANTIATE_TEST_SUITE_P(Table, TexCoordTest,
                         testing::Values(TexCase{0, {0, 0}, {0, 1}, {1, 1}}, TexCase{1, {1, 0}, {0, 0}, {0, 1}},
                                         TexCase{2, {1, 1}, {1, 0}, {0, 0}}, TexCase{3, {0, 1}, {1, 1}, {1, 0}},
                                         TexCase{0x180, {1, 1}, {1, 0}, {0, 0}}, TexCase{0x80, {1, 0}, {1, 1}, {0, 1}}));

// Compares the whole grid rather than three corners, so inner vertices with a wrong coordinate are
// caught too.
TEST(TexCoordMirrorTest, BothMirrorsMatchTheHalfTurn) {
  TerrainVertex mirrored[121] = {}, turned[121] = {};
  CBRG_LandscapeScene::SetPatchTexCoords(mirrored, 0x180);
  CBRG_LandscapeScene::SetPatchTexCoords(turned, 2);
  for (int k = 0; k < 121; ++k) {
    EXPECT_NEAR(mirrored[k].tu, turned[k].tu, 1e-6);
    EXPECT_NEAR(mirrored[k].tv, turned[k].tv, 1e-6);
  }
}

// ---- Tile-set list

struct TileCase {
  const char* name;
  std::string text;
  platform::HRESULT expected;
  std::vector<std::pair<std::string, int>> entries;  // name and first value
};

class TileSetTest : public testing::TestWithParam<TileCase> {};

// Checks the parser on a list that already holds something, covering both what is read and what
// happens to the old content.
TEST_P(TileSetTest, ParsesEntries) {
  CBRG_TileSetList list;
  // The earlier entry must be gone after the second parse, even when that one fails: the failing
  // rows expect an empty list.
  list.Parse("old.dds 1 1 1 1", 15);
  EXPECT_EQ(list.Parse(GetParam().text.data(), static_cast<uint32_t>(GetParam().text.size())), GetParam().expected);
  ASSERT_EQ(list.Count(), GetParam().entries.size());
  for (size_t i = 0; i < GetParam().entries.size(); ++i) {
    EXPECT_EQ(list.Entry(static_cast<uint32_t>(i)).name, GetParam().entries[i].first);
    EXPECT_EQ(list.Entry(static_cast<uint32_t>(i)).values[0], GetParam().entries[i].second);
  }
}

// Entries are split by white space, so one may continue on the next line, and comment lines are
// passed over. Values keep their low eight bits, 300 - 256 = 44, and names are cut to 255
// characters. A bad number or too few values fails the parse.
INSTANTIATE_TEST_SUITE_P(
    Table, TileSetTest,
    testing::Values(TileCase{"OneLine", "rock.dds 1 2 3 4 grass.dds 5 6 7 8", 0, {{"rock.dds", 1}, {"grass.dds", 5}}},
                    TileCase{"Lines", "// tiles\r\nrock.dds 1 2 3 4\r\ngrass.dds\n5 6 7 8\n", 0,
                             {{"rock.dds", 1}, {"grass.dds", 5}}},
                    TileCase{"NotANumber", "rock.dds 1 2 x 4", E_FAIL, {}},
                    TileCase{"ShortEntry", "rock.dds 1 2 3", E_FAIL, {}},
                    TileCase{"LowEightBits", "rock.dds 300 0 0 0", 0, {{"rock.dds", 44}}},
                    TileCase{"Empty", "", 0, {}},
                    TileCase{"LongName", std::string(300, 'a') + " 1 2 3 4", 0, {{std::string(255, 'a'), 1}}}),
    [](const testing::TestParamInfo<TileCase>& info) { return std::string(info.param.name); });

// Unlike a text that fails to parse, a file that cannot be opened leaves the table untouched: the
// two entries of tiles.txt remain.
TEST_F(LandscapeTest, MissingTileSetFileKeepsTheOldTable) {
  CBRG_TileSetList list;
  ASSERT_EQ(list.Load("tiles.txt", &fileSystem), 0);
  EXPECT_EQ(list.Load("gone.txt", &fileSystem), E_FAIL);
  EXPECT_EQ(list.Count(), 2u);
}

// ---- Texture block cache, shadows and layers

TEST_F(LandscapeTest, BlockCacheEvictsTheLeastRecentlyUsedOfEarlierFrames) {
  CBRG_TextureBlockCache cache;
  // Four slots are asked for, but the cache makes no fewer than ten, so ten keys are needed to
  // fill it.
  cache.Init(&renderer, platform::gfx::D3DFMT_A1R5G5B5, 16, 4);  // at least 10 slots
  EXPECT_EQ(cache.SlotCount(), 10u);
  // Starts at a value that no step expects, so the check for 0 proves that Acquire wrote to it.
  uint32_t evicted = 99;
  for (uint32_t key = 1; key <= 10; ++key) {
    ASSERT_NE(cache.Acquire(key, &evicted), nullptr);
    EXPECT_EQ(evicted, 0u);
  }
  // All asked for this frame: none may be given over.
  EXPECT_EQ(cache.Acquire(11, &evicted), nullptr);
  // A new frame makes the slots available for eviction again. Looking up key 1 counts as a use, so
  // the oldest unused slot is then that of key 2.
  cache.BeginFrame();
  cache.Find(1);  // key 1 used again this frame
  ASSERT_NE(cache.Acquire(11, &evicted), nullptr);
  EXPECT_EQ(evicted, 2u);
  EXPECT_EQ(cache.Find(2), nullptr);
  cache.ReleaseTextures();
  EXPECT_EQ(cache.ResidentCount(), 0u);
  EXPECT_EQ(cache.Find(1), nullptr);  // released slots lose their keys
}

// Setting the cache up again with the same format, size and slot count empties the keys but keeps
// the textures. Any difference in size has to produce new ones.
TEST_F(LandscapeTest, BlockCacheSetUpAgainAlikeKeepsItsTexturesInEmptySlots) {
  CBRG_TextureBlockCache cache;
  cache.Init(&renderer, platform::gfx::D3DFMT_A4R4G4B4, 16, 10);
  // Collects the textures of the first round. Ten distinct entries without a null show that each
  // key got its own.
  std::set<TextureRecord*> made;
  for (uint32_t key = 1; key <= 10; ++key) made.insert(cache.Acquire(key, nullptr));
  ASSERT_EQ(made.size(), 10u);
  ASSERT_EQ(made.count(nullptr), 0u);
  cache.Init(&renderer, platform::gfx::D3DFMT_A4R4G4B4, 16, 4);  // the same 10 slots
  EXPECT_EQ(cache.ResidentCount(), 0u);
  EXPECT_EQ(cache.Find(3), nullptr);
  // Ten new keys must be served from the ten textures made before. A texture outside the set would
  // mean the cache had created another one.
  for (uint32_t key = 11; key <= 20; ++key) EXPECT_EQ(made.count(cache.Acquire(key, nullptr)), 1u) << key;
  cache.Init(&renderer, platform::gfx::D3DFMT_A4R4G4B4, 32, 10);  // another size: new textures
  EXPECT_EQ(cache.ResidentCount(), 0u);
  TextureRecord* larger = cache.Acquire(1, nullptr);
  ASSERT_NE(larger, nullptr);
  EXPECT_EQ(larger->width, 32u);
}

class ShadowTest : public hx::test::LandscapeFixture {
 protected:
  // Writes the shadow file beside the scene before loading, since the scene decides during the
  // load whether shadows are on. LoadLayered below follows the same order for the layer file.
  void LoadWithShadows(hx::data::ShadowFileDesc shadow) {
    WriteMesh("land.ter", Hill());
    std::vector<uint8_t> bytes = hx::data::WriteShadowFile(shadow);
    dir.Write("world.SHA", bytes.data(), bytes.size());
    ASSERT_EQ(LoadScene(SceneFile("land.ter")), 0) << LogText();
  }
  // Reads one 16-bit texel through a lock. It steps by the locked pitch, not by the texture's
  // width, and unlocks again so that later loads can lock the same texture.
  uint16_t Texel(TextureRecord* record, int x, int y) {
    auto* texture = static_cast<platform::gfx::Texture*>(record->texture);
    platform::gfx::D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), 0);
    uint16_t value = 0;
    std::memcpy(&value, static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 2, 2);
    texture->UnlockRect(0);
    return value;
  }
};

// The header fields that decide whether a shadow file is accepted.
struct ShadowHeaderCase {
  const char* name;
  std::string magic;
  uint32_t version, groups, texelSize;
  bool accepted;
};

class ShadowHeaderTest : public ShadowTest, public testing::WithParamInterface<ShadowHeaderCase> {};

// Only the header matters here, so a single group is written. Whether the file was accepted is
// read from ShadowsOff, as the scene itself loads either way.
TEST_P(ShadowHeaderTest, HeaderRule) {
  hx::data::ShadowFileDesc d;
  d.magic = GetParam().magic;
  d.version = GetParam().version;
  d.groupsPerSide = GetParam().groups;
  d.texelSize = GetParam().texelSize;
  d.groups = 1;
  LoadWithShadows(d);
  EXPECT_EQ(scene.ShadowsOff(), GetParam().accepted ? 0 : 1);
}

// A foreign magic passes with version 100 but not with 99. A group count other than the terrain's
// 2 per side passes with a texel size of 2 and is refused with 4.
INSTANTIATE_TEST_SUITE_P(
    Table, ShadowHeaderTest,
    testing::Values(ShadowHeaderCase{"Plain", "BTSH", 100, 2, 2, true},
                    ShadowHeaderCase{"OtherMagicVersion100", "XXXX", 100, 2, 2, true},
                    ShadowHeaderCase{"OtherMagicOldVersion", "XXXX", 99, 2, 2, false},
                    ShadowHeaderCase{"OtherGroupCountTexelSize2", "BTSH", 100, 3, 2, true},
                    ShadowHeaderCase{"WrongGroupCountTexelSize4", "BTSH", 100, 3, 4, false}),
    [](const testing::TestParamInfo<ShadowHeaderCase>& info) { return std::string(info.param.name); });

// Group (1, 1) of the 2 x 2 terrain is 1 * 2 + 1 = 3, both as block index and as image in the
// file. The texel pattern carries the group number in the thousands, so a wrong image or a shifted
// row shows in the value.
TEST_F(ShadowTest, GroupReadOnceIntoItsTexture) {
  hx::data::ShadowFileDesc d;
  d.texel = [](uint32_t g, uint32_t x, uint32_t y) { return static_cast<uint16_t>(g * 1000 + x + y); };
  LoadWithShadows(d);
  ASSERT_EQ(scene.ShadowsOff(), 0);
  ASSERT_EQ(scene.LoadShadowGroup(1, 1, nullptr), 0);
  TextureRecord* texture = scene.Block(3)->shadow;
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(Texel(texture, 5, 7), 3000 + 12);
  EXPECT_EQ(Texel(texture, 511, 511), 3000 + 1022);
  // A second request for the same group succeeds without taking another slot.
  EXPECT_EQ(scene.LoadShadowGroup(1, 1, nullptr), 0);
  EXPECT_EQ(scene.ShadowCache().ResidentCount(), 1u);
  // Columns and rows outside the terrain are refused, negative ones included.
  EXPECT_EQ(scene.LoadShadowGroup(2, 0, nullptr), E_FAIL);
  EXPECT_EQ(scene.LoadShadowGroup(-1, 0, nullptr), E_FAIL);
}

// A file of another group count is read by the terrain's count: group (1, 1) of a 2 x 2
// terrain is the file's fourth image.
TEST_F(ShadowTest, OtherGroupCountWithTexelSize2LoadsGroupsByTheTerrainsCount) {
  hx::data::ShadowFileDesc d;
  d.groupsPerSide = 3;
  d.texel = [](uint32_t g, uint32_t x, uint32_t y) { return static_cast<uint16_t>(g * 1000 + x + y); };
  LoadWithShadows(d);
  ASSERT_EQ(scene.ShadowsOff(), 0);
  // Counting by the file's 3 groups per side would pick image 1 * 3 + 1 = 4 and give 4012 at the
  // checked texel instead of 3012.
  ASSERT_EQ(scene.LoadShadowGroup(1, 1, nullptr), 0);
  ASSERT_NE(scene.Block(3)->shadow, nullptr);
  EXPECT_EQ(Texel(scene.Block(3)->shadow, 5, 7), 3000 + 12);
}

// Group (0, 1) is image 2, which the file does not contain. The slot taken for it must go back to
// the cache and the block must not keep the texture.
TEST_F(ShadowTest, ShortGroupFailsAndGivesTheSlotBack) {
  hx::data::ShadowFileDesc d;
  d.groups = 2;  // groups 2 and 3 are missing from the file
  LoadWithShadows(d);
  ASSERT_EQ(scene.ShadowsOff(), 0);
  EXPECT_EQ(scene.LoadShadowGroup(0, 1, nullptr), E_FAIL);
  EXPECT_EQ(scene.Block(2)->shadow, nullptr);
  EXPECT_EQ(scene.ShadowCache().ResidentCount(), 0u);
  // Group (1, 0) is image 1 and is present, so one failed read does not turn off the others.
  EXPECT_EQ(scene.LoadShadowGroup(1, 0, nullptr), 0);
}

// A 512 x 512 texture whose locked rows lie `pitch` bytes apart, as drivers that pad their
// rows lock them; the bytes start as 0xEE so that the padding can be checked afterwards.
class PaddedTexture final : public platform::gfx::Texture {
 public:
  explicit PaddedTexture(int32_t pitch) : m_Pitch(pitch), m_Bytes(static_cast<size_t>(pitch) * 512, 0xEE) {}
  platform::gfx::D3DRESOURCETYPE GetType() const override { return platform::gfx::D3DRTYPE_TEXTURE; }
  platform::DWORD GetLevelCount() override { return 1; }
  platform::HRESULT GetLevelDesc(platform::UINT, platform::gfx::D3DSURFACE_DESC* desc) override {
    *desc = {};
    desc->Format = platform::gfx::D3DFMT_A1R5G5B5;
    desc->Width = desc->Height = 512;
    return 0;
  }
  platform::HRESULT GetSurfaceLevel(platform::UINT, platform::gfx::Surface**) override { return E_FAIL; }
  // Hands out the whole byte array whatever rectangle is asked for, and counts the call. The
  // counters let a test verify that each lock was matched by an unlock, on refused loads too.
  platform::HRESULT LockRect(platform::UINT, platform::gfx::D3DLOCKED_RECT* locked, const platform::RECT*,
                             platform::DWORD) override {
    ++locks;
    locked->Pitch = m_Pitch;
    locked->pBits = m_Bytes.data();
    return 0;
  }
  platform::HRESULT UnlockRect(platform::UINT) override {
    ++unlocks;
    return 0;
  }
  // Puts the texel together from two bytes, low byte first, at the padded row offset.
  uint16_t Texel(uint32_t x, uint32_t y) const {
    const size_t at = static_cast<size_t>(y) * static_cast<size_t>(m_Pitch) + x * 2;
    return static_cast<uint16_t>(m_Bytes[at] | (m_Bytes[at + 1] << 8));
  }
  // True when every byte past the image's 1024 in every row is still 0xEE.
  bool PaddingUntouched() const {
    for (size_t y = 0; y < 512; ++y)
      for (size_t x = 1024; x < static_cast<size_t>(m_Pitch); ++x)
        if (m_Bytes[y * static_cast<size_t>(m_Pitch) + x] != 0xEE) return false;
    return true;
  }
  int locks = 0, unlocks = 0;

 private:
  int32_t m_Pitch;
  std::vector<uint8_t> m_Bytes;
};

// A row pitch in bytes, the source of the image, and whether a load into such a texture should
// succeed.
struct PitchCase {
  const char* name;
  int32_t pitch;
  bool fromFile;  // else from an image in memory
  bool loads;
};

class ShadowPitchTest : public ShadowTest, public testing::WithParamInterface<PitchCase> {};

// Group (1, 1) goes into a texture of the case's pitch: rows land at the pitch with the padding
// left alone; a pitch narrower than a row is refused and the slot given back.
TEST_P(ShadowPitchTest, RowsFollowTheLockedPitch) {
  const PitchCase& c = GetParam();
  hx::data::ShadowFileDesc d;
  // The factor 3 on y makes swapped coordinates visible: (5, 7) gives 3026 but (7, 5) gives 3022.
  auto texel = [](uint32_t g, uint32_t x, uint32_t y) { return static_cast<uint16_t>(g * 1000 + x + 3 * y); };
  d.texel = texel;
  LoadWithShadows(d);
  ASSERT_EQ(scene.ShadowsOff(), 0);
  constexpr uint32_t kKey = 4;  // block 3 + 1
  // Takes the slot in advance so its texture can be exchanged for the padded one. Keys are the
  // block index plus one, because 0 means no key.
  TextureRecord* record = scene.ShadowCache().Acquire(kKey, nullptr);
  ASSERT_NE(record, nullptr);
  auto* padded = new PaddedTexture(c.pitch);
  // The slot's own texture is remembered, since the cache has to get it back before the test ends.
  platform::gfx::BaseTexture* own = record->texture;
  record->texture = padded;
  std::vector<uint8_t> image;
  if (c.fromFile) {
    scene.ShadowCache().Drop(kKey);  // the load takes this slot back from the spare list
  } else {
    for (uint32_t y = 0; y < 512; ++y) {
      for (uint32_t x = 0; x < 512; ++x) {
        const uint16_t v = texel(3, x, y);
        image.push_back(static_cast<uint8_t>(v & 0xFF));
        image.push_back(static_cast<uint8_t>(v >> 8));
      }
    }
  }
  const platform::HRESULT result = scene.LoadShadowGroup(1, 1, c.fromFile ? nullptr : image.data());
  // The pitch is known only after locking, so a refused load has locked once as well and still has
  // to unlock.
  EXPECT_EQ(padded->locks, 1);
  EXPECT_EQ(padded->unlocks, 1);
  if (c.loads) {
    EXPECT_EQ(result, 0);
    EXPECT_EQ(scene.Block(3)->shadow, record);
    for (auto [x, y] : {std::pair{0u, 0u}, {5u, 7u}, {511u, 1u}, {0u, 300u}, {511u, 511u}})
      EXPECT_EQ(padded->Texel(x, y), texel(3, x, y)) << x << "," << y;
    EXPECT_TRUE(padded->PaddingUntouched());
    EXPECT_EQ(scene.ShadowCache().ResidentCount(), 1u);
  } else {
    EXPECT_EQ(result, E_FAIL);
    EXPECT_EQ(scene.Block(3)->shadow, nullptr);
    EXPECT_EQ(scene.ShadowCache().ResidentCount(), 0u);
    EXPECT_EQ(scene.ShadowCache().Find(kKey), nullptr);
    // Two untouched fill bytes read as 0xEEEE, so the pitch was checked before the first row was
    // copied.
    EXPECT_EQ(padded->Texel(0, 0), 0xEEEE) << "nothing written";
  }
  // The order matters: the cache gets its own texture back first, and only then is the padded one
  // released. Otherwise the record would point to a freed object.
  record->texture = own;
  padded->Release();
}

// A row of 512 texels at 2 bytes takes 1024 bytes. That pitch just fits, 1088 and 2048 leave
// padding, and 1022 is short by a single texel.
INSTANTIATE_TEST_SUITE_P(Table, ShadowPitchTest,
                         testing::Values(PitchCase{"Exact1024FromFile", 1024, true, true},
                                         PitchCase{"Padded1088FromFile", 1088, true, true},
                                         PitchCase{"Padded2048FromImage", 2048, false, true},
                                         PitchCase{"Narrow1000FromFile", 1000, true, false},
                                         PitchCase{"Narrow1022FromImage", 1022, false, false}),
                         [](const testing::TestParamInfo<PitchCase>& info) { return std::string(info.param.name); });

// With no shadow file and no image in memory, a request fails and the block is left without a
// shadow texture.
TEST_F(LandscapeTest, NoShadowFileClearsTheGroupsSlot) {
  WriteMesh("land.ter", Hill());
  ASSERT_EQ(LoadScene(SceneFile("land.ter")), 0);
  EXPECT_EQ(scene.LoadShadowGroup(0, 0, nullptr), E_FAIL);
  EXPECT_EQ(scene.Block(0)->shadow, nullptr);
}

class LayerTest : public ShadowTest {
 protected:
  // Loads a version 101 terrain with four layers and stores the same layer file under each of the
  // given names. The tile-set name is empty, which only causes a warning.
  void LoadLayered(hx::data::LayerFileDesc layers, const std::vector<std::string>& files = {"land.TLA"}) {
    TerrainMeshDesc d = Hill();
    d.version = 101;
    d.layerRecords = {{"red.tga", 1.0f}, {"green.tga", 1.0f}, {"white.tga", 1.0f}, {"red.tga", 1.0f}};
    WriteMesh("land.ter", d);
    std::vector<uint8_t> bytes = hx::data::WriteLayerFile(layers);
    for (const std::string& file : files) dir.Write(file, bytes.data(), bytes.size());
    ASSERT_EQ(LoadScene(SceneFile("land.ter", "")), 0) << LogText();
  }
};

// The layer file is found under either extension, "TLA" first; without one the load logs it
// and the groups have no layers.
struct LayerNameCase {
  const char* name;
  std::vector<std::string> files;
  bool found;
};
const LayerNameCase kLayerNameCases[] = {
    {"Tla", {"land.TLA"}, true},
    {"Hctla", {"land.HCTLA"}, true},
    {"LowerCaseHctla", {"land.hctla"}, true},
    {"Neither", {"land.LAYER"}, false},
};
class LayerNameTest : public LayerTest, public testing::WithParamInterface<LayerNameCase> {};

// A missing layer file does not fail the scene load. It shows in the log and in LoadLayerGroup,
// which then returns an error for the group.
TEST_P(LayerNameTest, LayerFileIsFoundUnderEitherExtension) {
  CBRG_Log worldLog;
  hx::test::LineSink lines;
  worldLog.SetSink(&lines);
  host.log = &worldLog;
  LoadLayered(hx::data::LayerFileDesc{}, GetParam().files);
  EXPECT_EQ(scene.LoadLayerGroup(0, 0, nullptr), GetParam().found ? 0 : E_FAIL);
  EXPECT_EQ(lines.Contains("ERROR::Error cannot find terrain layer file"), !GetParam().found);
  // The log and its sink are locals, so the host's pointer is cleared before they go away.
  host.log = nullptr;
}
INSTANTIATE_TEST_SUITE_P(Names, LayerNameTest, testing::ValuesIn(kLayerNameCases),
                         [](const testing::TestParamInfo<LayerNameCase>& info) { return std::string(info.param.name); });

// A 16-bit word holds one 4-bit weight for each layer, the lowest bits for layer 0. From 0x4321,
// texture 0 gets alpha 1 and texture 3 gets alpha 4, each over a full white colour: 0x1FFF and
// 0x4FFF.
TEST_F(LayerTest, WordUnpacksIntoFourAlphaTextures) {
  hx::data::LayerFileDesc layers;
  layers.word = [](uint32_t, uint32_t, uint32_t) { return uint16_t{0x4321}; };
  LoadLayered(layers);
  ASSERT_EQ(scene.LoadLayerGroup(1, 0, nullptr), 0);
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(scene.Block(1)->alpha[i], nullptr);
    EXPECT_EQ(Texel(scene.Block(1)->alpha[i], 9, 200), static_cast<uint16_t>(((i + 1) << 12) | 0x0FFF)) << i;
  }
}

// Here the word differs from texel to texel, which a constant word could not check. At (1, 0) it
// is 0x1357, so the four textures read 0x7FFF, 0x5FFF, 0x3FFF and 0x1FFF.
TEST_F(LayerTest, EachTexelTakesItsOwnWordsNibbles) {
  hx::data::LayerFileDesc layers;
  layers.word = [](uint32_t, uint32_t x, uint32_t y) { return static_cast<uint16_t>(x * 0x1357u + y * 0x0F1Du); };
  LoadLayered(layers);
  ASSERT_EQ(scene.LoadLayerGroup(0, 0, nullptr), 0);
  for (int i = 0; i < 4; ++i) {
    for (uint32_t y : {0u, 1u, 130u, 255u}) {
      // The columns cover the start, the middle and the end of a row as well as neighbours within
      // a group of four, where an unpacking loop that handles several texels at once could mix
      // them up.
      for (uint32_t x : {0u, 1u, 2u, 3u, 4u, 7u, 128u, 253u, 254u, 255u}) {
        const uint32_t word = (x * 0x1357u + y * 0x0F1Du) & 0xFFFFu;
        EXPECT_EQ(Texel(scene.Block(0)->alpha[i], static_cast<int>(x), static_cast<int>(y)),
                  static_cast<uint16_t>((((word >> (4 * i)) & 0xFu) << 12) | 0x0FFFu))
            << i << " " << x << "," << y;
      }
    }
  }
}

TEST_F(LayerTest, OtherMagicWithVersion100Accepted) {
  hx::data::LayerFileDesc layers;
  layers.magic = "ABCD";
  LoadLayered(layers);
  EXPECT_EQ(scene.LoadLayerGroup(0, 0, nullptr), 0);
}

// The layer file must have the terrain's 2 groups per side. The scene still loads, and the refusal
// appears when a group is asked for.
TEST_F(LayerTest, WrongGroupCountRejected) {
  hx::data::LayerFileDesc layers;
  layers.groupsPerSide = 3;
  layers.groups = 1;
  LoadLayered(layers);
  EXPECT_EQ(scene.LoadLayerGroup(0, 0, nullptr), E_FAIL);
}

// A group needs one slot in each of four caches. Group (0, 1) is image 2 of a file with a single
// image, so the read fails and the four slots must all be given back. Group (0, 0) can be loaded
// afterwards.
TEST_F(LayerTest, ShortGroupIsUndoneInAllFourCaches) {
  hx::data::LayerFileDesc layers;
  layers.groups = 1;
  LoadLayered(layers);
  EXPECT_EQ(scene.LoadLayerGroup(0, 1, nullptr), E_FAIL);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(scene.LayerCache(i).ResidentCount(), 0u);
  EXPECT_EQ(scene.Block(2)->alpha[0], nullptr);
  EXPECT_EQ(scene.LoadLayerGroup(0, 0, nullptr), 0);
}

TEST_F(LayerTest, PatchWhoseLayerListStartsWithTheEndIsCountedButDrawsNothing) {
  TerrainMeshDesc d = Hill();
  d.version = 101;
  d.layerRecords = {{"red.tga", 1.0f}, {"green.tga", 1.0f}};
  d.layers.assign(24 * 24, {0xFF, 0, 1, 0xFF});
  // Only patch (12, 11) has layers to draw. Its third index, 7, ends the list, so the 0 behind it
  // must not add a third pass.
  d.layers[11 * 24 + 12] = {0, 1, 7, 0};  // an index of 4 or more ends the list like 0xFF
  WriteMesh("land.ter", d);
  std::vector<uint8_t> bytes = hx::data::WriteLayerFile(hx::data::LayerFileDesc{});
  dir.Write("land.TLA", bytes.data(), bytes.size());
  host.sky = &sky;
  ASSERT_EQ(LoadScene(SceneFile("land.ter", "")), 0) << LogText();
  // With the sky taken off the host, the items added by Render below come from the terrain passes
  // alone.
  host.sky = nullptr;
  host.viewDistance = 100000.0f;
  CBRG_Matrix view;
  CBRG_Frustum frustum(90.0f, 1.0f, 100000.0f);
  LookDown(1000.0f, 1000.0f, 600.0f, &view, &frustum);
  scene.Cull(view, frustum, 0, nullptr);
  const uint32_t visible = scene.VisiblePatches().m_Count;
  // At least two visible patches are needed, so that one with an empty list takes part and the
  // count of terrain patches differs from what is drawn.
  ASSERT_GE(visible, 2u);
  uint32_t before = renderer.Frame().itemCount;
  scene.Render();
  EXPECT_EQ(scene.m_Counts.terrain, visible);
  EXPECT_EQ(renderer.Frame().itemCount - before, 2u);  // the one patch with layers 0 and 1
}

// Passes of a layered terrain whose third layer weighs on at most one texel of the north-west
// group: which patches draw that layer.
// The layer passes' second stage: the weight picture's alpha, its sampler clamped.
constexpr const char* kWeightStage = "stage ( textureindex 1 texcoordindex 1 alphaop SELECTARG1 alphaarg1 TEXTURE addressu CLAMP addressv CLAMP )";
constexpr const char* kOverByAlpha = "blend SRCALPHA INVSRCALPHA\n";
struct WeightedPassCase {
  const char* name;
  std::array<uint8_t, 4> list;       // every patch's layer list
  const char* overShader;            // SH5Alpha.USH, the passes after the first
  int texelX, texelY;                // the one texel of group 0 where layer 2 weighs; -1 none
  bool everywhere;                   // every patch draws layer 2
  std::vector<std::pair<int, int>> patches;  // else the patches (column, row) that draw it
  const char* weightStage = kWeightStage;    // the layer passes' stage shader's second stage
};
// GoogleTest calls this to print a parameter. The case name is more useful in a failure report
// than the raw bytes of the struct.
void PrintTo(const WeightedPassCase& c, std::ostream* os) { *os << c.name; }

// A group's 256 weight texels cover 12 patches, about 21.33 each, so texel 117 falls in patch 5
// (117 / 21.33 = 5.5). Rows with texel -1 have no weight at all, so whatever draws layer 2 there
// does so for another reason than weight.
const WeightedPassCase kWeightedPassCases[] = {
    {"NoWeightNoPass", {0, 1, 2, 0xFF}, kOverByAlpha, -1, -1, false, {}},
    {"TexelInsideOnePatch", {0, 1, 2, 0xFF}, kOverByAlpha, 117, 117, false, {{5, 5}}},
    // Texel 21 lies in patch 1 (from 21.33); patch 0's filtered samples at its edge reach it.
    {"TexelPastAPatchEdgeDrawsOnBothSides", {0, 1, 2, 0xFF}, kOverByAlpha, 21, 117, false, {{0, 5}, {1, 5}}},
    // The marks reach across the group's edge as a wrapping sampler would.
    {"TexelOnTheGroupsEdgeDrawsAcrossIt", {0, 1, 2, 0xFF}, kOverByAlpha, 255, 117, false, {{11, 5}, {0, 5}}},
    {"TexelInTheCornerReachesAllFourCorners", {0, 1, 2, 0xFF}, kOverByAlpha, 0, 0, false,
     {{0, 0}, {11, 0}, {0, 11}, {11, 11}}},
    // The first pass lays its layer opaque, whatever its weight.
    {"FirstListedLayerDrawsWithoutWeight", {2, 0, 1, 0xFF}, kOverByAlpha, -1, -1, true, {}},
    // A pass that multiplies the colour changes the pixels at any weight.
    {"MultiplyingPassesAllDraw", {0, 1, 2, 0xFF}, "blend ZERO SRCCOLOR\n", -1, -1, true, {}},
    // The weight times the vertex alpha is nothing where the weight is.
    {"WeightTimesTheVerticesSkipsAsTheWeightAlone", {0, 1, 2, 0xFF}, kOverByAlpha, 117, 117, false, {{5, 5}},
     "stage ( textureindex 1 texcoordindex 1 alphaop MODULATE alphaarg1 DIFFUSE alphaarg2 TEXTURE addressu CLAMP addressv CLAMP )"},
    // Passes whose alpha does not come from the weight picture all draw.
    {"AlphaOfTheVerticesAllDraw", {0, 1, 2, 0xFF}, kOverByAlpha, -1, -1, true, {},
     "stage ( textureindex 1 texcoordindex 1 alphaop SELECTARG1 alphaarg1 DIFFUSE addressu CLAMP addressv CLAMP )"},
    {"AlphaOfAnotherTextureSlotAllDraw", {0, 1, 2, 0xFF}, kOverByAlpha, -1, -1, true, {},
     "stage ( textureindex 2 texcoordindex 1 alphaop SELECTARG1 alphaarg1 TEXTURE addressu CLAMP addressv CLAMP )"},
    {"AlphaOpNotGivenAllDraw", {0, 1, 2, 0xFF}, kOverByAlpha, -1, -1, true, {},
     "stage ( textureindex 1 texcoordindex 1 addressu CLAMP addressv CLAMP )"},
    {"MaterialTakesTheAlphaOfTheVerticesAllDraw", {0, 1, 2, 0xFF}, "blend SRCALPHA INVSRCALPHA\nalphaarg1 1 DIFFUSE\n", -1, -1,
     true, {}},
    {"MaterialTurnsOnAThirdStageAllDraw", {0, 1, 2, 0xFF}, "blend SRCALPHA INVSRCALPHA\ncolourop 2 MODULATE\n", -1, -1, true, {}},
    // A sampler that wraps, or whose addressing is not given, reads texels past the marks.
    {"WrappingSamplerAllDraw", {0, 1, 2, 0xFF}, kOverByAlpha, -1, -1, true, {},
     "stage ( textureindex 1 texcoordindex 1 alphaop SELECTARG1 alphaarg1 TEXTURE addressu WRAP addressv CLAMP )"},
    {"SamplerAddressingNotGivenAllDraw", {0, 1, 2, 0xFF}, kOverByAlpha, -1, -1, true, {},
     "stage ( textureindex 1 texcoordindex 1 alphaop SELECTARG1 alphaarg1 TEXTURE addressu CLAMP )"},
};

// Draws the north-west group of a layered terrain (red, green and white, listed on every patch
// as `list`) whose white layer weighs where `white` says, its layer passes with stage shader 16
// ending in `weightStage` and the passes after the first with `overShader`; the layers each of
// the group's 144 patches drew (bit per layer), row by row.
class WeightedPassFixture : public LayerTest {
 protected:
  // Builds shaders, mesh and layer file, draws one frame and works backwards from the queued
  // render items to the layers of each patch. The shader, mesh and layer files must be in place
  // before the scene loads. Bit 0 stands for red, bit 1 for green, bit 2 for white.
  std::vector<int> DrawnLayers(std::array<uint8_t, 4> list, const char* overShader, const char* weightStage,
                               const std::function<bool(uint32_t x, uint32_t y)>& white) {
    std::string shaders;
    // Eighteen small shaders are written and listed in one file; only number 16 gets the second
    // stage under test.
    for (int i = 0; i < 18; ++i) {
      const std::string stages = std::string("stage ( colorop SELECTARG1 colorarg1 TEXTURE )\n") + (i == 16 ? weightStage : "");
      shaders += dir.Write("s" + std::to_string(i) + ".shd", "name s" + std::to_string(i) + "\n" + stages + "\n") + "\n";
    }
    EXPECT_EQ(renderer.LoadShaderInit(dir.Write("shader.shd", shaders).c_str()), platform::S_OK) << LogText();
    TerrainMeshDesc d = Hill();
    d.version = 101;
    d.layerRecords = {{"red.tga", 1.0f}, {"green.tga", 1.0f}, {"white.tga", 1.0f}};
    d.layers.assign(24 * 24, list);
    WriteMesh("land.ter", d);
    hx::data::LayerFileDesc layers;
    // The lowest nibble gives red full weight and the next gives green weight 8 everywhere. The
    // third nibble, white, is 15 only in group 0 where `white` says so and 0 elsewhere, so 0x008F
    // becomes 0x0F8F.
    layers.word = [&white](uint32_t group, uint32_t x, uint32_t y) {
      return static_cast<uint16_t>(0x008F | (group == 0 && white(x, y) ? 0x0F00 : 0));
    };
    std::vector<uint8_t> bytes = hx::data::WriteLayerFile(layers);
    dir.Write("land.TLA", bytes.data(), bytes.size());
    dir.Write("SH5Alpha.USH", overShader);
    EXPECT_EQ(LoadScene(SceneFile("land.ter", "")), 0) << LogText();
    host.sky = nullptr;
    host.viewDistance = 100000.0f;
    // Patches beyond the view distance are not drawn. From 16000 units above its centre the
    // group's far corners are more than 23000 away, so the distance is raised to take them in.
    scene.SetViewDistance(40000.0f);
    CBRG_Matrix view;
    CBRG_Frustum frustum(90.0f, 1.0f, 100000.0f);
    // The north-west group covers x from -24000 to 0 and z from 0 to 24000, which puts its centre
    // at (-12000, 12000).
    LookDown(-12000.0f, 12000.0f, 16000.0f, &view, &frustum);  // the whole north-west group
    scene.Cull(view, frustum, 0, nullptr);
    const uint32_t before = renderer.Frame().itemCount;
    scene.Render();
    // Keeps the loop below within the item array, whatever the frame's counter says.
    const uint32_t after = std::min(renderer.Frame().itemCount, RenderFrameData::kItemQueueSize - 1);
    // The layers each patch drew, by its place in the vertex buffers and the layer's texture.
    std::map<std::pair<const void*, int32_t>, int> passes;  // buffer, base vertex -> layer bits
    for (uint32_t k = before; k < after; ++k) {
      const RenderItem& item = renderer.Frame().items[k].item;
      // An item does not name its patch or layer, so the layer is found by its texture. This works
      // because the three layers use different pictures; two layers sharing one could not be told
      // apart.
      for (int l = 0; l < 3; ++l)
        if (item.textures.textures[0] == scene.Layer(l).texture) passes[{item.buffer, item.baseVertex}] |= 1 << l;
    }
    std::vector<int> drawn;
    for (int row = 0; row < 12; ++row) {
      for (int column = 0; column < 12; ++column) {
        // The patch index counts across the whole terrain, 24 to a row, although only the first 12
        // columns and rows are looked at.
        const TerrainPatch* patch = scene.Patch(row * 24 + column);
        const auto found = passes.find({patch->item.buffer, patch->item.baseVertex});
        // A patch without a buffer, or with no pass in the queue, is reported as 0. The callers
        // expect at least 3, so it cannot pass unnoticed.
        drawn.push_back(patch->item.buffer != nullptr && found != passes.end() ? found->second : 0);
      }
    }
    return drawn;
  }
};

class WeightedPassTest : public WeightedPassFixture, public testing::WithParamInterface<WeightedPassCase> {};

TEST_P(WeightedPassTest, LaterLayerSkipsOnlyPatchesWhereItsClampedWeightPictureGivesThePassNoAlpha) {
  const WeightedPassCase& c = GetParam();
  const std::vector<int> drawn = DrawnLayers(c.list, c.overShader, c.weightStage, [&c](uint32_t x, uint32_t y) {
    return static_cast<int>(x) == c.texelX && static_cast<int>(y) == c.texelY;
  });
  ASSERT_EQ(drawn.size(), 144u);
  for (int row = 0; row < 12; ++row) {
    for (int column = 0; column < 12; ++column) {
      // 7 means that red, green and white were drawn, 3 that the white pass was left out. Checking
      // the exact value also proves that the first two layers are never skipped.
      const bool stone = c.everywhere || std::find(c.patches.begin(), c.patches.end(), std::pair{column, row}) != c.patches.end();
      EXPECT_EQ(drawn[static_cast<size_t>(row * 12 + column)], stone ? 7 : 3) << column << "," << row;
    }
  }
}

// Scattered weights: a patch draws the white layer exactly where a texel-by-texel walk of the
// texels its drawing samples finds one.
TEST_F(WeightedPassFixture, MarksMatchAWalkOfEveryTexelEachPatchSamples) {
  // A fixed scatter that marks about one texel in 2311, some 28 of the group's 65536. Texel (0, 0)
  // is among them, so the reach across the group's edges is exercised too.
  const auto white = [](uint32_t x, uint32_t y) { return (x * 7919u + y * 104729u) % 2311u == 0; };
  const std::vector<int> drawn = DrawnLayers({0, 1, 2, 0xFF}, kOverByAlpha, kWeightStage, white);
  ASSERT_EQ(drawn.size(), 144u);
  int withWhite = 0;
  for (int row = 0; row < 12; ++row) {
    for (int column = 0; column < 12; ++column) {
      bool weighs = false;
      terrain::ForEachPatchTexel(column, row, [&](int x, int y) { weighs = weighs || white(static_cast<uint32_t>(x), static_cast<uint32_t>(y)); });
      withWhite += weighs ? 1 : 0;
      EXPECT_EQ(drawn[static_cast<size_t>(row * 12 + column)], weighs ? 7 : 3) << column << "," << row;
    }
  }
  // Both kinds of patch occur.
  EXPECT_GT(withWhite, 10);
  EXPECT_LT(withWhite, 134);
}

INSTANTIATE_TEST_SUITE_P(Table, WeightedPassTest, testing::ValuesIn(kWeightedPassCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Visibility pass

TEST_F(LandscapeTest, LevelOfDetailFromSquaredDistance) {
  WriteMesh("land.ter", Hill());
  ASSERT_EQ(LoadScene(SceneFile("land.ter")), 0);
  // Patch (12, 11) has its centre at (1000, 128, 1000).
  const float cases[][2] = {{5e7f, 240.0f}, {1.6e7f, 600.0f}};
  for (const auto& c : cases) {
    float horizontal = std::sqrt(c[0] - 128.0f * 128.0f);
    CBRG_Matrix view;
    CBRG_Frustum frustum(90.0f, 1.0f, 100000.0f);
    LookAlong(CBRG_Vector3{1000.0f - horizontal, 128.0f, 1000.0f}, CBRG_Vector3{1000.0f, 128.0f, 1000.0f}, &view, &frustum);
    scene.Cull(view, frustum, 0, nullptr);
    TerrainPatch* patch = scene.Patch(11 * 24 + 12);
    bool seen = false;
    // The index count is only meaningful when this pass selected the patch, so its presence in the
    // visible list is asserted first.
    for (uint32_t k = 0; k < scene.VisiblePatches().m_Count; ++k) seen |= scene.VisiblePatches().m_pItems[k] == patch;
    ASSERT_TRUE(seen) << c[0];
    EXPECT_EQ(patch->item.indexCount, static_cast<int32_t>(c[1])) << c[0];
  }
}

TEST_F(LandscapeTest, PatchBeyondTheViewDistanceIsNotDrawn) {
  WriteMesh("land.ter", Hill());
  ASSERT_EQ(LoadScene(SceneFile("land.ter")), 0);
  // The landscape adds 1000 to the distance it is given. That puts the limit 20 units short of
  // patch (12, 11), while its western neighbour, 8020 ahead, stays within it.
  scene.SetViewDistance(9000.0f);  // landscape view distance 10000
  CBRG_Matrix view;
  CBRG_Frustum frustum(90.0f, 1.0f, 100000.0f);
  // Looking east along z = 1000 from x = 1000 - 10020: patch (12, 11) lies 10020 ahead.
  LookAlong(CBRG_Vector3{1000.0f - 10020.0f, 128.0f, 1000.0f}, CBRG_Vector3{1000.0f, 128.0f, 1000.0f}, &view, &frustum);
  scene.Cull(view, frustum, 0, nullptr);
  TerrainPatch* far = scene.Patch(11 * 24 + 12);
  TerrainPatch* near = scene.Patch(11 * 24 + 11);
  bool farSeen = false, nearSeen = false;
  for (uint32_t k = 0; k < scene.VisiblePatches().m_Count; ++k) {
    farSeen |= scene.VisiblePatches().m_pItems[k] == far;
    nearSeen |= scene.VisiblePatches().m_pItems[k] == near;
  }
  EXPECT_FALSE(farSeen);
  EXPECT_TRUE(nearSeen);
}

// Two lights at the same place differ only in flag 0x20, so a count of 1 shows that the flag keeps
// the second out. Repeating the pass shows that the count starts anew each frame and does not add
// up.
TEST_F(LandscapeTest, VisibilityPassOffersLightsEveryFrameButNotThoseFlaggedNeverOffered) {
  WriteMesh("land.ter", Hill());
  hx::data::LightDesc light;
  light.position[0] = 1000.0f;
  light.position[2] = 1000.0f;
  hx::data::LightDesc hidden = light;
  hidden.flags = 0x20;
  ASSERT_EQ(LoadScene(SceneFile("land.ter", "tiles.txt", {{2, hx::data::WriteLightChunk({light, hidden}, 6)}})), 0)
      << LogText();
  CBRG_Matrix view;
  CBRG_Frustum frustum(90.0f, 1.0f, 100000.0f);
  LookDown(1000.0f, 1000.0f, 3000.0f, &view, &frustum);
  for (int frame = 0; frame < 2; ++frame) {
    scene.Cull(view, frustum, 0, nullptr);
    EXPECT_EQ(scene.m_LightSelector.OfferedCount(), 1u) << frame;
  }
}

// Each node spans -500 to 2500 on both axes and is therefore filed in nine patches. The pass meets
// it in several of them but must queue it once, and the mark that ensures this has to hold while
// the visible array grows.
TEST_F(LandscapeTest, NodesQueuedOnceAndMarkedWhenTheArrayGrows) {
  WriteMesh("land.ter", Hill());
  ASSERT_EQ(LoadScene(SceneFile("land.ter")), 0);
  scene.m_VisibleObjects.m_Count = 0;
  // The vector gets its full size up front. The patches keep pointers to the nodes, so it must not
  // reallocate while they are filed.
  std::vector<CBRG_SceneNode> nodes(6001);
  for (CBRG_SceneNode& node : nodes) {
    node.m_Centre = CBRG_Vector3{1000.0f, 100.0f, 1000.0f};
    node.m_Radius = 1500.0f;  // spans several patches
    scene.AddObject(&node);
  }
  CBRG_Matrix view;
  CBRG_Frustum frustum(90.0f, 1.0f, 100000.0f);
  LookDown(1000.0f, 1000.0f, 3000.0f, &view, &frustum);
  scene.Cull(view, frustum, 0, nullptr);
  EXPECT_EQ(scene.m_VisibleObjects.m_Count, 6001u);
  for (const CBRG_SceneNode& node : nodes) EXPECT_EQ(node.m_Queued, 1);
  // Unfiles the nodes before the vector is destroyed, since the scene outlives it.
  for (CBRG_SceneNode& node : nodes) scene.RemoveObject(&node);
}

// The number of textures the device can combine decides how many passes a shadowed patch takes.
struct DrawCase {
  const char* name;
  bool shadows;
  uint32_t textures;  // the device's simultaneous textures
  uint32_t submitted; // items of the near patch
};

class LandscapeDrawTest : public hx::test::LandscapeFixture, public testing::WithParamInterface<DrawCase> {
 protected:
  // Replaces the usual set-up instead of extending it, because the texture limit has to be in the
  // device script before the renderer is initialised. Prepare then does the scene side.
  void SetUp() override {
    platform::gfx::RecordingScript script = platform::gfx::RecordingScript::Default();
    for (auto& adapter : script.adapters) adapter.halCaps.MaxSimultaneousTextures = GetParam().textures;
    d3d = new platform::gfx::RecordingDirect3D(std::move(script));
    renderer.SetDirect3DFactory([this] {
      // The renderer gets a reference of its own, so its release does not destroy the object the
      // test still points to.
      d3d->AddRef();
      return d3d;
    });
    renderer.SetFileSystem(&fileSystem);
    ASSERT_EQ(renderer.Init(WindowedConfig(), dir.File("BRGLog.txt").c_str()), 0);
    Prepare();
  }
};

TEST_P(LandscapeDrawTest, NearTiledPatchSubmissions) {
  EXPECT_EQ(scene.DeviceTextureCount(), GetParam().textures);
  WriteMesh("land.ter", Hill());
  if (GetParam().shadows) {
    std::vector<uint8_t> bytes = hx::data::WriteShadowFile(hx::data::ShadowFileDesc{});
    dir.Write("world.SHA", bytes.data(), bytes.size());
  }
  host.sky = &sky;
  std::vector<uint8_t> file = SceneFile("land.ter");
  host.sky = &sky;
  ASSERT_EQ(LoadScene(file), 0) << LogText();
  host.sky = nullptr;
  ASSERT_EQ(scene.ShadowsOff(), GetParam().shadows ? 0 : 1);
  // Looking straight down, the up vector must lie in the ground plane; the usual y axis would be
  // parallel to the view. The angle of 0.5 radians sees about 153 units to each side from a height
  // of 600, well inside the patch.
  CBRG_Matrix view;
  CBRG_Frustum frustum(90.0f, 1.0f, 100000.0f);
  // One patch in view: straight down from 600 above patch (12, 11), a narrow frustum.
  MatrixLookAt(&view, CBRG_Vector3{1000.0f, 600.0f, 1000.0f}, CBRG_Vector3{1000.0f, 0.0f, 1000.0f},
               CBRG_Vector3{0.0f, 0.0f, 1.0f});
  CBRG_Matrix projection;
  MatrixPerspectiveFov(&projection, 0.5f, 1.0f, 1.0f, 100000.0f);
  frustum.Extract(view, projection);
  scene.Cull(view, frustum, 0, nullptr);
  const uint32_t visible = scene.VisiblePatches().m_Count;
  ASSERT_GE(visible, 1u);
  // The expected item counts hold for near patches, so each visible one is checked to be within
  // that range before counting.
  for (uint32_t k = 0; k < visible; ++k)
    ASSERT_LT(static_cast<TerrainPatch*>(scene.VisiblePatches().m_pItems[k])->planeDistance, 5200.0f);
  uint32_t before = renderer.Frame().itemCount;
  scene.Render();
  EXPECT_EQ(renderer.Frame().itemCount - before, GetParam().submitted * visible);
  EXPECT_EQ(scene.m_Counts.terrain, visible);
}

// Without shadows one item is enough. With shadows, 2 or 8 textures need a second item, while 12
// fit it all into one.
INSTANTIATE_TEST_SUITE_P(Table, LandscapeDrawTest,
                         testing::Values(DrawCase{"NoShadows8", false, 8, 1}, DrawCase{"Shadows8", true, 8, 2},
                                         DrawCase{"Shadows2", true, 2, 2}, DrawCase{"Shadows12", true, 12, 1}),
                         [](const testing::TestParamInfo<DrawCase>& info) { return std::string(info.param.name); });

// Losing the device has to drop the resident blocks along with the buffers, since their vertices
// are gone. Restoring must stream the four blocks back in without a camera update and end with the
// same number of buffers.
TEST_F(LandscapeTest, DeviceLossReleasesBuffersAndBlocksAndRestoreBringsThemBack) {
  WriteMesh("land.ter", Hill());
  ASSERT_EQ(LoadScene(SceneFile("land.ter")), 0);
  EXPECT_EQ(scene.BuffersBuilt(), 1);
  EXPECT_EQ(scene.ResidentSlotList().Count(), 4u);
  const uint32_t buffers = renderer.BufferCount();
  scene.ReleaseDeviceObjects();
  EXPECT_EQ(scene.BuffersBuilt(), 0);
  EXPECT_EQ(scene.ResidentSlotList().Count(), 0u);
  EXPECT_EQ(renderer.BufferCount(), buffers - 13u);  // the index buffer and 12 slot buffers
  EXPECT_EQ(scene.Patch(0)->vertices, nullptr);
  scene.RestoreDeviceObjects();
  EXPECT_EQ(scene.BuffersBuilt(), 1);
  EXPECT_EQ(scene.ResidentSlotList().Count(), 4u);
  EXPECT_NE(scene.Patch(0)->item.buffer, nullptr);
  EXPECT_EQ(renderer.BufferCount(), buffers);
}

// The slot count can be raised before the extra buffers exist. Releasing must then go by the slots
// that were really made, not by the count of 35.
TEST_F(LandscapeTest, ReleasingBuffersClearsOnlyTheSlotsMadeWhenTheCountRunsAhead) {
  WriteMesh("land.ter", Hill());
  ASSERT_EQ(LoadScene(SceneFile("land.ter")), 0);
  ASSERT_EQ(scene.SlotCount(), 12);
  scene.SetSlotCount(35);  // asked for, 12 made
  scene.ReleaseDeviceObjects();
  EXPECT_EQ(scene.BuffersBuilt(), 0);
  // Set back to the 12 slots that exist, so that the loop below looks only at those.
  scene.SetSlotCount(12);
  for (int32_t s = 0; s < 12; ++s) EXPECT_EQ(scene.Slot(s)->m_pVertexBuffer, nullptr) << s;
}

// A distance of 40000 asks for 35 slots, but this terrain has four blocks, so no more than four
// slots are made. The default tier keeps its 12 slots on the same terrain.
TEST_F(LandscapeTest, WideTierChosenBeforeLoadingHoldsAtMostTheBlocks) {
  scene.SetViewDistance(40000.0f);
  WriteMesh("land.ter", Hill());
  ASSERT_EQ(LoadScene(SceneFile("land.ter")), 0);
  EXPECT_EQ(scene.SlotCount(), 4);
  EXPECT_EQ(scene.ResidentSlotList().Count(), 4u);
}

// Checks the triangle lists of the three detail levels by arithmetic on the 11 x 11 grid, where
// vertex k sits in column k % 11 and row k / 11.
TEST_F(LandscapeTest, IndexTablesShareTheBorderAndUseTheirVertexSets) {
  const uint16_t* tables = CBRG_LandscapeScene::IndexTables();
  // The first two cells show the alternating diagonal: the first is split between vertices 1 and
  // 11, the second between 1 and 13.
  EXPECT_EQ(std::vector<uint16_t>(tables, tables + 12), (std::vector<uint16_t>{0, 1, 11, 1, 12, 11, 1, 13, 12, 1, 2, 13}));
  const int counts[3] = {121, 81, 61};
  for (int level = 0; level < 3; ++level) {
    std::vector<int> used(121, 0);
    const uint16_t* t = tables + CBRG_LandscapeScene::kLodStart[level];
    double area = 0.0;
    for (int k = 0; k < CBRG_LandscapeScene::kLodIndices[level]; k += 3) {
      int a = t[k], b = t[k + 1], c = t[k + 2];
      used[a] = used[b] = used[c] = 1;
      // Twice the signed area in grid cells. Triangle 0, 1, 11 gives 1 * 1 - 0 * 0 = 1, half a
      // cell, and the halves must add up to the 100 cells of the patch.
      double cross = static_cast<double>((b % 11 - a % 11) * (c / 11 - a / 11) - (b / 11 - a / 11) * (c % 11 - a % 11));
      EXPECT_GT(cross, 0.0) << level << " " << k;  // one winding, no degenerate triangle
      area += cross / 2.0;
    }
    EXPECT_EQ(std::count(used.begin(), used.end(), 1), counts[level]) << level;
    EXPECT_DOUBLE_EQ(area, 100.0) << level;  // the patch covered exactly once
    // Each level keeps the 40 border vertices and thins only the inside, 81 - 40 = 41 and 61 - 40
    // = 21 inner vertices. Neighbours at different levels therefore meet along the same edge
    // without gaps.
    for (int i = 0; i <= 10; ++i) {
      EXPECT_TRUE(used[i] && used[110 + i] && used[i * 11] && used[i * 11 + 10]) << level;
    }
  }
}

// A time of day in seconds, and whether the sun's direction is used for shadows at that time.
struct StatesCase {
  float timeOfDay;
  bool sunCastsShadows;
};

class LandscapeStatesTest : public hx::test::LandscapeFixture, public testing::WithParamInterface<StatesCase> {};

// Checks what SetupRenderStates writes into the queue's layers and, through the host, the shadow
// direction. The layers must be created first, and the track needs its Update so that the key's
// colour becomes the current one.
TEST_P(LandscapeStatesTest, SunAndMoonLightTheLitLevelAndTheSunCastsShadowsByDay) {
  renderer.Queue().CreateLayers(8);
  host.timeOfDay = GetParam().timeOfDay;
  host.sunDirection = CBRG_Vector3{0.0f, -0.6f, 0.8f};
  DayKey sun;
  sun.m_Colour[0] = 1.0f, sun.m_Colour[1] = 0.5f, sun.m_Colour[2] = 0.0f;
  tracks[0].SetKeys(&sun, 1);
  tracks[0].Update(0.0f);
  ASSERT_EQ(scene.SetupRenderStates(), 0);
  const LayerRenderStates& lit = *renderer.Queue().LayerStates(1);
  EXPECT_EQ(lit.lights[0].Type, platform::gfx::D3DLIGHT_DIRECTIONAL);
  EXPECT_NEAR(lit.lights[0].Direction.y, 0.6f, 1e-5);  // minus the sun's direction
  EXPECT_NEAR(lit.lights[0].Direction.z, -0.8f, 1e-5);
  EXPECT_FLOAT_EQ(lit.lights[0].Diffuse.r, 1.0f);
  EXPECT_NEAR(lit.lights[0].Ambient.r, 0.3f, 1e-5);
  EXPECT_EQ(lit.lightModes[0], 1);
  EXPECT_EQ(lit.lightModes[1], 1);
  EXPECT_EQ(lit.fogMode, 1);
  EXPECT_EQ(renderer.Queue().LayerStates(0)->fogMode, 2);  // the sky level
  EXPECT_EQ(renderer.Queue().LayerStates(2)->fogMode, 1);  // the objects
  // By day shadows follow the negated sun direction, as the light does. At night a fixed, almost
  // vertical direction takes its place, whatever the sun's position.
  CBRG_Vector3 expected = GetParam().sunCastsShadows ? CBRG_Vector3{0.0f, 0.6f, -0.8f} : CBRG_Vector3{0.0f, -1.0f, 0.1f};
  EXPECT_NEAR(host.shadowDirection.y, expected.y, 1e-5);
  EXPECT_NEAR(host.shadowDirection.z, expected.z, 1e-5);
}

// 21600 and 64800 are six and eighteen o'clock, and both ends belong to the day. One second before
// six is already night.
INSTANTIATE_TEST_SUITE_P(Table, LandscapeStatesTest,
                         testing::Values(StatesCase{21600.0f, true}, StatesCase{64800.0f, true},
                                         StatesCase{21599.0f, false}, StatesCase{70000.0f, false}));

// Plays and stops of the sound objects.
class CountingSound : public IBRG_WorldSound {
 public:
  void SetEnvironment(uint32_t) override {}
  SoundInstance* PlaySound(uint32_t, float, const CBRG_Vector3&, uint32_t) override {
    ++plays;
    return reinterpret_cast<SoundInstance*>(&token);
  }
  SoundInstance* LoadSound(uint32_t) override { return nullptr; }
  SoundInstance* LoadSoundAt(uint32_t, float, const CBRG_Matrix*, uint32_t) override {
    ++plays;
    return reinterpret_cast<SoundInstance*>(&token);
  }
  void StopSound(SoundInstance*) override { ++stops; }
  platform::HRESULT CheckSound(SoundInstance* s, uint32_t) const override {
    return s != nullptr ? platform::S_OK : platform::E_FAIL;
  }
  void CacheSound(SoundInstance*) override {}
  int token = 0;
  int plays = 0, stops = 0;
};

// A reflection pass (the water's mirrored view) neither starts nor stops the sound objects: a
// looping sound starts only in a normal pass near it, and once the camera is far away keeps
// playing through reflection passes until the next normal pass stops it.
TEST_F(LandscapeTest, ReflectionPassNeitherStartsNorStopsSounds) {
  CountingSound sound;
  host.sound = &sound;
  hx::data::SoundRecordDesc looping;
  looping.flags = 1;
  looping.world = hx::data::PlacedMatrix::At(1000.0f, 0.0f, 1000.0f);
  WriteMesh("land.ter", Hill());
  ASSERT_EQ(LoadScene(SceneFile("land.ter", "tiles.txt", {{kChunkSounds, hx::data::WriteSoundChunk({looping})}})), 0)
      << LogText();
  ASSERT_EQ(scene.m_Sounds.size(), 1u);
  CBRG_Matrix view;
  CBRG_Frustum frustum(90.0f, 1.0f, 100000.0f);
  LookDown(1000.0f, 1000.0f, 600.0f, &view, &frustum);
  scene.Cull(view, frustum, 1, nullptr);
  EXPECT_EQ(sound.plays, 0);
  scene.Cull(view, frustum, 0, nullptr);
  EXPECT_EQ(sound.plays, 1);
  // The camera is now about 29700 units from the sound, far past the 10000 at which it may play,
  // so only the kind of pass keeps it alive.
  LookDown(-20000.0f, -20000.0f, 600.0f, &view, &frustum);
  for (int pass = 0; pass < 2; ++pass) scene.Cull(view, frustum, 1, nullptr);
  EXPECT_EQ(sound.stops, 0);
  // The scene still holds the handle, which the following normal pass needs in order to stop the
  // sound.
  EXPECT_NE(scene.m_Sounds[0].instance, nullptr);
  scene.Cull(view, frustum, 0, nullptr);
  EXPECT_EQ(sound.stops, 1);
  EXPECT_EQ(sound.plays, 1);
  // The counting sound is a local object, so the host must not keep a pointer to it.
  host.sound = nullptr;
}

// Sound objects play by distance, not by sight: a looping sound behind the camera keeps
// playing while within 10000 units, one in view 15000 units away never starts.
struct SoundReachRow {
  const char* name;
  CBRG_Vector3 eye;
  CBRG_Vector3 at;
  int plays;
};
void PrintTo(const SoundReachRow& row, std::ostream* os) { *os << row.name; }

class LandscapeSoundReachTest : public LandscapeTest, public testing::WithParamInterface<SoundReachRow> {};

// Runs three passes from one place, so a sound in reach must start once and not again on each
// frame, and it must not be stopped in between.
TEST_P(LandscapeSoundReachTest, PlaysOnlyWithinTenThousandUnitsSeenOrNot) {
  CountingSound sound;
  host.sound = &sound;
  hx::data::SoundRecordDesc looping;
  looping.flags = 1;
  looping.world = hx::data::PlacedMatrix::At(1000.0f, 0.0f, 1000.0f);
  WriteMesh("land.ter", Hill());
  ASSERT_EQ(LoadScene(SceneFile("land.ter", "tiles.txt", {{kChunkSounds, hx::data::WriteSoundChunk({looping})}})), 0)
      << LogText();
  CBRG_Matrix view;
  CBRG_Frustum frustum(90.0f, 1.0f, 100000.0f);
  LookAlong(GetParam().eye, GetParam().at, &view, &frustum);
  for (int frame = 0; frame < 3; ++frame) scene.Cull(view, frustum, 0, nullptr);
  EXPECT_EQ(sound.plays, GetParam().plays);
  EXPECT_EQ(sound.stops, 0);
  host.sound = nullptr;
}

// The first two rows share an eye about 3015 units from the sound and differ only in where it
// looks. The third looks straight at the sound from 15000 units and must stay silent.
const SoundReachRow kSoundReachRows[] = {
    {"BehindTheCameraNear", {1000.0f, 300.0f, 4000.0f}, {1000.0f, 300.0f, 10000.0f}, 1},
    {"InViewNear", {1000.0f, 300.0f, 4000.0f}, {1000.0f, 0.0f, 1000.0f}, 1},
    {"InViewFifteenThousandAway", {1000.0f, 300.0f, 16000.0f}, {1000.0f, 0.0f, 1000.0f}, 0},
};
INSTANTIATE_TEST_SUITE_P(Rows, LandscapeSoundReachTest, testing::ValuesIn(kSoundReachRows),
                         [](const auto& info) { return std::string(info.param.name); });

// With sky detail 0 the call leaves the caller's colour untouched, so the 7 survives. With detail
// 1 the colour comes from day track 2; the top byte is masked out because only the colour is of
// interest.
TEST_F(LandscapeTest, FogColourFollowsTheSkyDetail) {
  DayKey key;
  key.m_Colour[0] = 1.0f;
  key.m_Colour[1] = 0.0f;
  key.m_Colour[2] = 0.0f;
  tracks[2].SetKeys(&key, 1);
  tracks[2].Update(0.0f);
  uint32_t colour = 7;
  sky.m_Lod = 0;
  scene.GetFogColour(&colour);
  EXPECT_EQ(colour, 7u);
  sky.m_Lod = 1;
  scene.GetFogColour(&colour);
  EXPECT_EQ(colour & 0x00FFFFFFu, 0x00FF0000u);
}

// The sky's weather colour: the weather day track from version 14 on, before it a fixed grey.
class LandscapeWeatherColourTest : public LandscapeTest, public testing::WithParamInterface<uint32_t> {};

// Loads the same scene under different file versions, then compares the colour the sky is given
// when the scene is drawn.
TEST_P(LandscapeWeatherColourTest, FollowsTheFileVersion) {
  WriteMesh("land.ter", Hill());
  hx::data::EnvironmentDesc env;
  env.skyNames[0] = "sky.tga";
  env.skyNames[1] = "sun.tga";
  env.skyNames[2] = "moon.tga";
  env.skyNames[3] = "star.tga";
  env.mesh = "";
  hx::data::SceneFileDesc desc;
  desc.version = GetParam();
  // The environment chunk is written for the same version as the scene header, as the writer takes
  // the version into account.
  desc.chunks = {{0, hx::data::WriteEnvironmentChunk(env, GetParam())},
                 {1, hx::data::WriteTerrainChunk("land.ter", "tiles.txt")}};
  ASSERT_EQ(LoadScene(hx::data::WriteSceneFile(desc)), 0) << LogText();
  DayKey key;
  key.m_Colour[0] = 0.0f;
  key.m_Colour[1] = 0.0f;
  key.m_Colour[2] = 1.0f;
  // Day track 8 is set to pure blue, which cannot be mistaken for the fixed grey 0xFFE0E0E0 of the
  // older version.
  tracks[8].SetKeys(&key, 1);
  tracks[8].Update(0.0f);
  // The weather colour reaches the sky through the host during the frame, so the pointer must be
  // set before Cull and Render.
  host.sky = &sky;
  CBRG_Matrix view;
  CBRG_Frustum frustum(90.0f, 1.0f, 100000.0f);
  LookDown(1000.0f, 1000.0f, 600.0f, &view, &frustum);
  scene.Cull(view, frustum, 0, nullptr);
  scene.Render();
  host.sky = nullptr;
  if (GetParam() >= 14) {
    EXPECT_EQ(sky.m_WeatherColour & 0x00FFFFFFu, 0x000000FFu);
  } else {
    EXPECT_EQ(sky.m_WeatherColour, 0xFFE0E0E0u);
  }
}
// 13 and 14 sit on either side of the change, and 15 shows that the newer rule holds beyond it.
INSTANTIATE_TEST_SUITE_P(Versions, LandscapeWeatherColourTest, testing::Values(13u, 14u, 15u));

}  // namespace
