// Portal scenes without a device: loading with writer-made files, bad input, filing into cells,
// the cell traversal and the ray trace.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/Frustum.h"
#include "engine/mesh/AnimModel.h"
#include "engine/mesh/Model.h"
#include "engine/mesh/Skeleton.h"
#include "engine/world/GOManager.h"
#include "tests/common/ModelFiles.h"
#include "tests/engine/world/PortalTestSupport.h"

namespace {

using hx::data::BrushDesc;
using hx::data::BrushObjectDesc;
using hx::data::CellDesc;
using hx::data::PortalDesc;
using hx::data::SceneChunk;
using hx::test::BoxBrush;
using hx::test::CellBox;
using hx::test::PortalSceneDesc;
using hx::test::TwoRooms;

// Shared base of the device-less scene tests. The scene gets a host that records log lines but a
// null renderer, so loading, filing, culling and ray tests run without a window. Tests build a
// PortalSceneDesc, change one detail, write it to bytes through Load and then query the scene or
// the recorded lines.
class PortalSceneTest : public testing::Test {
 protected:
  void SetUp() override { scene.SetEngine(&host, nullptr); }
  platform::HRESULT Load(const PortalSceneDesc& d) {
    // The written file goes into a member rather than a local, so the buffer is still there for
    // queries made after the load. A second Load in the same test replaces it.
    bytes = d.Write();
    return scene.Load("maps\\rooms.bsc", bytes.data(), static_cast<uint32_t>(bytes.size()));
  }
  // Counts recorded lines that contain the text, so callers may pass a fragment such as
  // "Traversing". The count adds up over the whole test unless the lines are cleared.
  int Logged(const std::string& text) const { return host.lines.Count(text); }

  hx::test::PortalHost host;
  CBRG_PortalScene scene;
  std::vector<uint8_t> bytes;
};

// ---- Loading --------------------------------------------------------------------------------

struct LoadCase {
  const char* name;
  // A builder function rather than a finished scene: the description is made when the test runs,
  // not during static initialisation of the table.
  PortalSceneDesc (*make)();
  bool ok;
  // Expected once whether or not the load succeeds, since some messages accompany a scene that
  // still loads.
  const char* message;
};

PortalSceneDesc Version4() {
  PortalSceneDesc d = TwoRooms();
  d.version = 4;
  return d;
}
PortalSceneDesc Kind0() {
  PortalSceneDesc d = TwoRooms();
  d.kind = 0;
  return d;
}
PortalSceneDesc EmptyBrushChunk() {
  PortalSceneDesc d = TwoRooms();
  d.objects.clear();
  return d;
}
// The copy goes in ahead of the regular brush chunk, so the regular one is the repeat that gets
// refused.
PortalSceneDesc RepeatedBrushChunk() {
  PortalSceneDesc d = TwoRooms();
  d.before.push_back({kChunkBrushes, hx::data::WriteBrushChunk(d.objects)});
  return d;
}
PortalSceneDesc CellWithoutBoxes() {
  PortalSceneDesc d = TwoRooms();
  d.cells[1].boxes.clear();
  return d;
}
// Differs from the cell without boxes: a cell with nothing to draw is reported with an ERROR line,
// yet the scene loads.
PortalSceneDesc CellWithoutBrushes() {
  PortalSceneDesc d = TwoRooms();
  d.cells[1].brushes.clear();
  return d;
}
// Both regular chunks are switched off and written again by hand, because the order of the two
// push_back calls is the point: portals arrive while the cell count is still zero.
PortalSceneDesc PortalsBeforeCells() {
  PortalSceneDesc d = TwoRooms();
  d.writePortals = false;
  d.writeCells = false;
  d.after.push_back({kChunkPortals, hx::data::WritePortalChunk(d.portals)});
  d.after.push_back({kChunkCells, hx::data::WriteCellChunk(d.cells)});
  return d;
}
PortalSceneDesc RepeatedCellChunk() {
  PortalSceneDesc d = TwoRooms();
  d.after.push_back({kChunkCells, hx::data::WriteCellChunk(d.cells)});
  return d;
}
PortalSceneDesc NoPortals() {
  PortalSceneDesc d = TwoRooms();
  d.portals.clear();
  return d;
}

// The leading tabs belong to the logged text. Two rows load in spite of their message: the cell
// without brushes and the scene without portals.
const LoadCase kLoadCases[] = {
    {"Version4", Version4, false, "ERROR::Scene Version is 4, Any scene below Version 5 is not supported!"},
    {"Kind0", Kind0, false, "ERROR::Loading a landscape using portal system!"},
    {"EmptyBrushChunk", EmptyBrushChunk, false, "\tERROR::Brush Chunk Empty!"},
    {"RepeatedBrushChunk", RepeatedBrushChunk, false, "\tERROR::Brush Chunk already Loaded!"},
    {"CellWithoutBoxes", CellWithoutBoxes, false, "\tERROR::No BBox for cell (back) index 1!"},
    {"CellWithoutBrushesLoads", CellWithoutBrushes, true, "\tERROR::No Brush for cell (back) index 1!"},
    {"PortalsBeforeCells", PortalsBeforeCells, false, "\tERROR::Cell count is nil"},
    {"RepeatedCellChunk", RepeatedCellChunk, false, "\tERROR::Cell Chunk already Loaded!"},
    {"NoPortalsLoads", NoPortals, true, "\tPortal count is nil"},
};

class PortalLoadTest : public PortalSceneTest, public testing::WithParamInterface<LoadCase> {};

TEST_P(PortalLoadTest, LoadsOrRefusesWithItsMessage) {
  const platform::HRESULT hr = Load(GetParam().make());
  // The result code, the single message and m_Loaded are checked together, so a refusal that
  // leaves the scene marked as loaded, or a success that logs nothing, also fails the test.
  EXPECT_EQ(platform::Succeeded(hr), GetParam().ok) << host.lines.All();
  EXPECT_EQ(Logged(GetParam().message), 1) << host.lines.All();
  EXPECT_EQ(scene.m_Loaded, GetParam().ok ? 1 : 0);
}
INSTANTIATE_TEST_SUITE_P(Files, PortalLoadTest, testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortalSceneTest, LoadKeepsBrushesCellsPortalsAndCollision) {
  PortalSceneDesc d = TwoRooms();
  // The back brush gets values of its own for flags, extra and lightmap, so that reading them back
  // below shows each was taken from this brush's record.
  d.objects[0].brushes[1].flags = 0x20;
  d.objects[0].brushes[1].extra = 0.25f;
  d.objects[0].brushes[1].lightmap = 3;
  hx::data::CollisionChunkDesc collision = hx::test::RoomsGrid();
  collision.cells[0] = {{0, 0}, {0, 1}};
  // The squares are stored row by row. With 2 columns, entry 5 is column 1 of row 2 (2 * 2 + 1),
  // read back below as Cell(1, 2). The pair names brush 1 and its face 11, the last of the box's
  // 12 triangles.
  collision.cells[5] = {{1, 11}};
  d.after.push_back({kChunkCollisionMesh, collision.Write()});
  ASSERT_EQ(Load(d), platform::S_OK) << host.lines.All();
  EXPECT_EQ(scene.Enclosed(), 1);
  ASSERT_EQ(scene.BrushCount(), 2);
  const SceneBrush& back = scene.Brush(1);
  EXPECT_EQ(back.item.vertexCount, 8);
  EXPECT_EQ(back.item.primitiveCount, 12);
  EXPECT_EQ(back.item.stride, 44);
  EXPECT_FLOAT_EQ(back.centre.z, 1200.0f);
  // 50 * 1.7 = 85, the same factor that gives the radius 68 for the 40-unit quad of the render
  // test. It is a little under the square root of 3, so the sphere does not quite reach a cube's
  // corners.
  EXPECT_FLOAT_EQ(back.radius, 50.0f * 1.7f);
  EXPECT_EQ(back.flags, 0x20u);
  EXPECT_FLOAT_EQ(back.extra, 0.25f);
  EXPECT_EQ(back.lightmap, 3u);
  // The fade item is set up at load, even without a renderer: stage shader 14, with two textures
  // because the fade texture sits beside the brush's own.
  EXPECT_EQ(back.fade.stageShader, 14);
  EXPECT_EQ(back.fade.textures.textureCount, 2);
  // No lightmap file: the brush keeps its own stages.
  EXPECT_EQ(back.item.textures.textureCount, 0);
  ASSERT_EQ(scene.CellCount(), 2);
  // One portal record becomes an entry in both cells it joins. Each entry names the other cell as
  // neighbour, and its normal points towards that neighbour: +z from the front room, -z from the
  // back room.
  ASSERT_EQ(scene.Cell(0).portals.size(), 1u);
  ASSERT_EQ(scene.Cell(1).portals.size(), 1u);
  EXPECT_EQ(scene.Cell(0).portals[0].neighbour, 1);
  EXPECT_EQ(scene.Cell(1).portals[0].neighbour, 0);
  EXPECT_NEAR(scene.Cell(0).portals[0].normal.z, 1.0f, 1e-5f);
  EXPECT_NEAR(scene.Cell(1).portals[0].normal.z, -1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(scene.Cell(1).portals[0].centre.z, 500.0f);
  // The cell as a whole has no limit in height; its extent matters in x and z.
  EXPECT_EQ(scene.Cell(0).half.y, FLT_MAX);
  // Chunk 11 reached the collision mesh over the brush records; the scene's queries use it.
  EXPECT_EQ(scene.GetCollision(), &scene.CollisionMesh());
  EXPECT_EQ(scene.CollisionMesh().Columns(), 2);
  EXPECT_EQ(scene.CollisionMesh().Cell(1, 2)->faceCount, 1);
  EXPECT_EQ(Logged("Finish Reading Colllision Data!"), 1);
  // The front room's box brush lies on the segment.
  EXPECT_EQ(scene.HitTestSegment(CBRG_Vector3{-10, 0, -400}, CBRG_Vector3{-10, 0, 400}, 1000.0f), 1);
  // The collision mesh is a member of the scene, so its address outlives the unload; what must go
  // is its content, seen as a grid of zero columns.
  scene.Unload();
  EXPECT_EQ(scene.BrushCount(), 0);
  EXPECT_EQ(scene.CellCount(), 0);
  EXPECT_EQ(scene.CollisionMesh().Columns(), 0);
}

TEST_F(PortalSceneTest, CollisionChunkBeforeBrushesFailsTheLoad) {
  PortalSceneDesc d = TwoRooms();
  hx::data::CollisionChunkDesc collision;
  collision.columns = 1;
  collision.rows = 1;
  // The one square names face 0 of brush 0. That brush exists in the scene, but its chunk comes
  // later in the file, so at this point there is no record to resolve it against and the load
  // fails.
  collision.cells = {{{0, 0}}};
  d.before.push_back({kChunkCollisionMesh, collision.Write()});
  EXPECT_EQ(Load(d), platform::E_FAIL);
  EXPECT_EQ(Logged("\tERROR::Collision chunk does not fit the scene's brushes"), 1);
}

TEST_F(PortalSceneTest, BrushOverSixThousandVerticesWarnsAndStillLoads) {
  PortalSceneDesc d = TwoRooms();
  BrushDesc big;
  // One vertex over the six thousand of the test's name. The message is a warning, not an error:
  // the load still returns S_OK and marks the scene as loaded, without vertex buffers.
  big.vertices.resize(6001);
  big.indices = {0, 1, 2};
  d.objects[0].brushes.push_back(big);
  ASSERT_EQ(Load(d), platform::S_OK) << host.lines.All();
  EXPECT_EQ(Logged("WARNING::Failed to create VB for scene!"), 1);
  EXPECT_EQ(scene.VertexBufferCount(), 0u);
  EXPECT_EQ(scene.m_Loaded, 1);
}

TEST_F(PortalSceneTest, PortalNamingCellMinusOneIsDropped) {
  PortalSceneDesc d = TwoRooms();
  // The first added portal has -1 on its first side, the second on its other side. Both are
  // dropped without failing the load, so each cell keeps just the portal between the two rooms. An
  // index past the last cell is refused instead, as the bad input table shows.
  d.portals.push_back(PortalDesc::AcrossX(-1, 1, 500, 800, 1200, -100, 100));
  d.portals.push_back(PortalDesc::AcrossX(0, -1, -500, -100, 100, -100, 100));
  ASSERT_EQ(Load(d), platform::S_OK);
  EXPECT_EQ(scene.Cell(0).portals.size(), 1u);
  EXPECT_EQ(scene.Cell(1).portals.size(), 1u);
}

struct SubBoxCase {
  const char* name;
  float width, depth;
  size_t subBoxes;
};
class PortalSubBoxTest : public PortalSceneTest, public testing::WithParamInterface<SubBoxCase> {};

TEST_P(PortalSubBoxTest, LargeCellsSplitIntoSixBySix) {
  PortalSceneDesc d;
  // The scene is 12000 wide, so a cell 10000 wide around the origin lies fully inside its bounds.
  d.boundsMin[0] = d.boundsMin[2] = -6000.0f;
  d.boundsMax[0] = d.boundsMax[2] = 6000.0f;
  BrushObjectDesc o;
  // A 10000-wide cell spans -5000 to 5000 and is cut into sixths of about 1667. A brush at -4000
  // is 1000 from the low edge, in sixth 0; one at 4000 is 9000 from it, in sixth 5.
  o.brushes = {BoxBrush(-4000, 0, -4000, 10), BoxBrush(4000, 0, 4000, 10)};
  d.objects = {o};
  CellDesc c;
  c.boxes = {CellBox(0, 0, 0, GetParam().width / 2, 500, GetParam().depth / 2)};
  // The cell lists its brushes by index, so the narrow case still loads although both brushes lie
  // outside its depth of -2000 to 2000.
  c.brushes = {0, 1};
  d.cells = {c};
  ASSERT_EQ(Load(d), platform::S_OK) << host.lines.All();
  const SceneCell& cell = scene.Cell(0);
  ASSERT_EQ(cell.subBoxes.size(), GetParam().subBoxes);
  // The narrow cell ends here. It has no sub-boxes to index, and the size check above was its
  // whole test.
  if (cell.subBoxes.empty()) return;
  // Sub-box (0, 0) holds the first brush, sub-box (5, 5) the second; the middle none.
  EXPECT_EQ(cell.subBoxes[0].count, 1u);
  EXPECT_EQ(cell.subBrushes[cell.subBoxes[0].first], 0);
  // Sub-boxes are numbered row by row, six to a row: (5, 5) is 5 * 6 + 5 = 35, and 14 is (2, 2),
  // next to the centre and empty. Each one's first and count pick its range out of the shared
  // subBrushes list.
  EXPECT_EQ(cell.subBoxes[35].count, 1u);
  EXPECT_EQ(cell.subBrushes[cell.subBoxes[35].first], 1);
  EXPECT_EQ(cell.subBoxes[14].count, 0u);
  // Half of one sixth of the width: 10000 / 12, about 833.33.
  EXPECT_NEAR(cell.subBoxes[0].half.x, 10000.0f / 12.0f, 0.01f);
}
// Being large in one direction is not enough: 10000 by 4000 stays whole, 10000 by 10000 gives 6 *
// 6 = 36 sub-boxes.
const SubBoxCase kSubBoxCases[] = {{"Square10000", 10000, 10000, 36}, {"Narrow10000x4000", 10000, 4000, 0}};
INSTANTIATE_TEST_SUITE_P(Cells, PortalSubBoxTest, testing::ValuesIn(kSubBoxCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Bad input ------------------------------------------------------------------------------

struct BadCase {
  const char* name;
  int32_t chunk;
  std::vector<uint8_t> (*payload)();
  // A fragment of the logged line, long enough to tell which check refused the chunk and, where it
  // is given, with the offending number.
  const char* message;
};

std::vector<uint8_t> BrushCountPastPayload() {
  // The second argument overrides the written count: the chunk announces 1000 brushes but holds
  // the data of one object.
  return hx::data::WriteBrushChunk({TwoRooms().objects[0]}, 1000);
}
std::vector<uint8_t> BrushVerticesPastPayload() {
  BrushObjectDesc o = TwoRooms().objects[0];
  o.brushes[0].vertexCountOverride = 1000000;
  return hx::data::WriteBrushChunk({o});
}
std::vector<uint8_t> BrushIndexPastVertices() {
  BrushObjectDesc o = TwoRooms().objects[0];
  // With 8 vertices the valid indices are 0 to 7, so 8 is the first one out of range and catches a
  // comparison that is off by one.
  o.brushes[0].indices[4] = 8;
  return hx::data::WriteBrushChunk({o});
}
std::vector<uint8_t> ObjectBrushCountPastTotal() {
  BrushObjectDesc o = TwoRooms().objects[0];
  // The object claims 7 brushes while the chunk's total counts just those really written, so the
  // two counts inside one chunk contradict each other.
  o.brushCountOverride = 7;
  return hx::data::WriteBrushChunk({o});
}
std::vector<uint8_t> BrushChunkCut() {
  std::vector<uint8_t> p = hx::data::WriteBrushChunk(TwoRooms().objects);
  // The counts stay truthful and the end of the data is missing, so the failure shows up while a
  // brush is being read, not when the counts are compared.
  p.resize(p.size() - 100);
  return p;
}
std::vector<uint8_t> CellCountPastPayload() { return hx::data::WriteCellChunk(TwoRooms().cells, 50); }
std::vector<uint8_t> CellBoxesPastPayload() {
  std::vector<CellDesc> cells = TwoRooms().cells;
  cells[0].boxCountOverride = 100000;
  return hx::data::WriteCellChunk(cells);
}
std::vector<uint8_t> CellBrushPastBrushes() {
  std::vector<CellDesc> cells = TwoRooms().cells;
  cells[1].brushes = {5};
  return hx::data::WriteCellChunk(cells);
}
std::vector<uint8_t> CellBoxNotFinite() {
  std::vector<CellDesc> cells = TwoRooms().cells;
  // Comparisons with NaN are false, so an ordinary range check can let it through. The loader has
  // to test for finite values by name before it uses a box for filing.
  cells[0].boxes[0].centre[0] = NAN;
  return hx::data::WriteCellChunk(cells);
}
std::vector<uint8_t> CellBrushListPastPayload() {
  std::vector<CellDesc> cells = TwoRooms().cells;
  // 1 << 28 is 268,435,456 entries. The count must be refused by comparing it with the bytes left
  // in the chunk, before it is used as a size.
  cells[1].brushCountOverride = 1 << 28;
  return hx::data::WriteCellChunk(cells);
}
std::vector<uint8_t> PortalCountPastPayload() { return hx::data::WritePortalChunk(TwoRooms().portals, 3); }
std::vector<uint8_t> PortalCellPastCells() {
  std::vector<PortalDesc> portals = TwoRooms().portals;
  // The scene has cells 0 and 1, so 2 is the first index past them.
  portals[0].b = 2;
  return hx::data::WritePortalChunk(portals);
}

const BadCase kBadCases[] = {
    {"BrushCountPastPayload", kChunkBrushes, BrushCountPastPayload, "too few for 1000 brush(es)"},
    {"BrushVerticesPastPayload", kChunkBrushes, BrushVerticesPastPayload, "brush 0 does not fit the chunk"},
    {"BrushIndexPastVertices", kChunkBrushes, BrushIndexPastVertices, "index 8 past its 8 vertices"},
    {"ObjectBrushCountPastTotal", kChunkBrushes, ObjectBrushCountPastTotal, "names 7 brush(es) past the total"},
    {"BrushChunkCut", kChunkBrushes, BrushChunkCut, "does not fit the chunk"},
    {"CellCountPastPayload", kChunkCells, CellCountPastPayload, "too few for 50 cell(s)"},
    {"CellBoxesPastPayload", kChunkCells, CellBoxesPastPayload, "box(es) run past the chunk"},
    {"CellBrushPastBrushes", kChunkCells, CellBrushPastBrushes, "names brush 5 of 2"},
    {"CellBoxNotFinite", kChunkCells, CellBoxNotFinite, "has a box that is not finite"},
    {"CellBrushListPastPayload", kChunkCells, CellBrushListPastPayload, "brush list runs past the chunk"},
    {"PortalCountPastPayload", kChunkPortals, PortalCountPastPayload, "too few for 3 portal(s)"},
    {"PortalCellPastCells", kChunkPortals, PortalCellPastCells, "joins cells 0 and 2 of 2"},
};

class PortalBadInputTest : public PortalSceneTest, public testing::WithParamInterface<BadCase> {};

TEST_P(PortalBadInputTest, RefusedWithAMessageAndNothingKeptPastUnload) {
  PortalSceneDesc d = TwoRooms();
  const BadCase& c = GetParam();
  // The regular chunk of the kind under test is left out, so the bad one takes its place.
  // Otherwise the file would carry two of a kind, which is refused with a message of its own.
  if (c.chunk == kChunkBrushes) d.writeBrushes = false;
  if (c.chunk == kChunkCells) d.writeCells = false;
  if (c.chunk == kChunkPortals) d.writePortals = false;
  SceneChunk bad{c.chunk, c.payload()};
  // Bad brushes and cells go ahead of the regular chunks. Bad portals go behind them, because
  // portals met before any cells fail with "Cell count is nil" and would not reach the check under
  // test.
  if (c.chunk == kChunkBrushes) d.before.push_back(bad);
  else if (c.chunk == kChunkCells) d.before.push_back(bad);
  else d.after.push_back(bad);
  if (c.chunk == kChunkCells) {
    // Brushes first so cells can name them.
    d.before.insert(d.before.begin(), SceneChunk{kChunkBrushes, hx::data::WriteBrushChunk(d.objects)});
    // The brushes have just been written by hand at the front. Leaving the regular chunk on would
    // put them in the file twice.
    d.writeBrushes = false;
  }
  EXPECT_EQ(Load(d), platform::E_FAIL);
  EXPECT_EQ(Logged(c.message), 1) << host.lines.All();
  EXPECT_EQ(scene.m_Loaded, 0);
  // A refused load may leave behind what was read before the bad chunk, so the counts are checked
  // after Unload and not straight after the failure.
  scene.Unload();
  EXPECT_EQ(scene.BrushCount(), 0);
  EXPECT_EQ(scene.CellCount(), 0);
}
INSTANTIATE_TEST_SUITE_P(Chunks, PortalBadInputTest, testing::ValuesIn(kBadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortalSceneTest, HeaderBoundsGivingTooLargeAGridAreRefused) {
  PortalSceneDesc d = TwoRooms();
  // Grid squares are 1500 units wide, so two thousand million units of width would need more than
  // 1.3 million columns.
  d.boundsMin[0] = -1e9f;
  d.boundsMax[0] = 1e9f;
  EXPECT_EQ(Load(d), platform::E_FAIL);
  EXPECT_EQ(Logged("\tERROR::Scene bounds do not give a grid"), 1);
  d.boundsMax[2] = NAN;
  EXPECT_EQ(Load(d), platform::E_FAIL);
}

// ---- Filing ---------------------------------------------------------------------------------

TEST_F(PortalSceneTest, OneCellFilesEverythingInCellZeroWithoutTheGrid) {
  PortalSceneDesc d = TwoRooms();
  // With a single cell left there is nothing to choose between, and the scene files everything
  // there without looking at positions.
  d.cells.resize(1);
  d.portals.clear();
  ASSERT_EQ(Load(d), platform::S_OK);
  CBRG_SceneNode far;
  far.m_Centre = CBRG_Vector3{90000, 0, 90000};  // outside every box and the grid
  // A marker value, not a real cell: the scene has cell 0 alone. If filing recorded the cell in
  // the node, the 7 would be overwritten.
  far.m_Cells[0] = 7;
  scene.AddObject(&far);
  EXPECT_EQ(scene.Cell(0).lists[kCellNodes].Count(), 1u);
  EXPECT_EQ(far.m_Cells[0], 7);  // nothing recorded
  SceneLight light;
  light.m_Position = CBRG_Vector3{90000, 0, 0};
  light.m_Range = 1.0f;
  scene.AddLight(&light);
  SceneSound sound;
  sound.position = CBRG_Vector3{-90000, 0, 0};
  scene.AddSound(&sound);
  // The event gets no position at all, which does not matter while there is one cell.
  SceneEventObject event;
  scene.AddEvent(&event);
  EXPECT_EQ(scene.Cell(0).lists[kCellLights].Count(), 1u);
  EXPECT_EQ(scene.Cell(0).lists[kCellSounds].Count(), 1u);
  EXPECT_EQ(scene.Cell(0).lists[kCellEvents].Count(), 1u);
  // Removal has to work from cell 0 directly here. The node's own record still says 7, an index
  // this scene does not have.
  scene.RemoveObject(&far);
  EXPECT_EQ(scene.Cell(0).lists[kCellNodes].Count(), 0u);
}

TEST_F(PortalSceneTest, GridSquareCollectsCellBoxesWithin760Units) {
  PortalSceneDesc d = TwoRooms();
  d.boundsMin[0] = d.boundsMin[2] = 0.0f;
  d.boundsMax[0] = d.boundsMax[2] = 6000.0f;
  // Square (1, 1) spans 1500..3000; its query box reaches 740..3760 in x and z.
  d.cells[0].boxes = {CellBox(740, 0, 2000, 40, 10, 40)};  // x 700..780: reaches the query box
  d.cells[1].boxes = {CellBox(705, 0, 2000, 25, 10, 25)};  // x 680..730: 10 units short
  ASSERT_EQ(Load(d), platform::S_OK);
  const CBRG_PtrList& square = scene.GridSquare(1, 1);
  ASSERT_EQ(square.Count(), 1u);
  // A square's list holds cell boxes, not cells, and each box names the cell it belongs to.
  EXPECT_EQ(static_cast<const SceneCellBox*>(square.First()->data)->cell, 0);
  // The neighbouring square spans x 0 to 1500 and, widened by 760, reaches 2260, so both boxes
  // fall inside it.
  EXPECT_EQ(scene.GridSquare(0, 1).Count(), 2u);
}

TEST_F(PortalSceneTest, ObjectOverMoreThanTenCellsIsFiledInTheFirstTenInGridOrder) {
  PortalSceneDesc d;
  d.boundsMin[0] = d.boundsMin[2] = 0.0f;
  // 18000 by 1500 units gives twelve squares in a single row.
  d.boundsMax[0] = 18000.0f;
  d.boundsMax[2] = 1500.0f;
  BrushObjectDesc o;
  o.brushes = {BoxBrush(0, 0, 0, 1)};
  d.objects = {o};
  // Twelve cells in a row, one per square, listed from the far end so that file order and
  // grid order differ.
  for (int i = 11; i >= 0; --i) {
    CellDesc c;
    c.name = "c" + std::to_string(i);
    // Each box stays 50 units inside its square, for example 50 to 1450 in square 0. That square's
    // query reaches x 2260, so it also collects the next box, which starts at 1550, but not the
    // one after, which starts at 3050.
    c.boxes = {CellBox(750.0f + 1500.0f * static_cast<float>(i), 0, 750, 700, 500, 700)};
    c.brushes = {0};
    d.cells.push_back(c);
  }
  ASSERT_EQ(Load(d), platform::S_OK) << host.lines.All();
  CBRG_SceneNode node;
  node.m_Centre = CBRG_Vector3{9000, 0, 750};
  // The node spans x 0 to 18000 and touches all twelve boxes, two more than a node can record.
  node.m_HalfExtents = CBRG_Vector3{9000, 10, 10};
  scene.AddObject(&node);
  // Cell 11 - i sits in square i; a square's list holds its neighbours' boxes too, in file
  // order: square 0 gives cells 10 and 11, then each square one more.
  const int32_t expected[10] = {10, 11, 9, 8, 7, 6, 5, 4, 3, 2};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(node.m_Cells[i], expected[i]) << i;
  EXPECT_EQ(scene.Cell(1).lists[kCellNodes].Count(), 0u);
  EXPECT_EQ(scene.Cell(2).lists[kCellNodes].Count(), 1u);
  // Moved to the far end: cells 0 to 2 hold it afterwards.
  node.m_Centre = CBRG_Vector3{15750, 0, 750};
  // The node now spans x 13750 to 17750. Square 9 also lists cell 3, whose box ends at 13450, so
  // filing must test the box itself and not take over the square's whole list.
  node.m_HalfExtents = CBRG_Vector3{2000, 10, 10};
  // The centre and half-extents have already been overwritten, so the cells to leave can no longer
  // be worked out from the node's old position. That none of the old entries survives is what the
  // count of 3 and the empty cell 11 show.
  scene.MoveObject(&node, node.m_Centre);
  int holding = 0;
  for (int c = 0; c < 12; ++c) holding += static_cast<int>(scene.Cell(c).lists[kCellNodes].Count());
  EXPECT_EQ(holding, 3);
  EXPECT_EQ(scene.Cell(0).lists[kCellNodes].Count(), 1u);
  EXPECT_EQ(scene.Cell(11).lists[kCellNodes].Count(), 0u);
  scene.RemoveObject(&node);
  holding = 0;
  for (int c = 0; c < 12; ++c) holding += static_cast<int>(scene.Cell(c).lists[kCellNodes].Count());
  EXPECT_EQ(holding, 0);
}

TEST_F(PortalSceneTest, LightsAndSoundsGoToOverlappingCellsWithCellZeroLast) {
  PortalSceneDesc d = TwoRooms();
  ASSERT_EQ(Load(d), platform::S_OK);
  SceneLight light;
  light.m_Position = CBRG_Vector3{0, 0, 500};
  // Around z = 500, where the rooms meet, a range of 50 reaches into both.
  light.m_Range = 50.0f;
  scene.AddLight(&light);
  SceneLight small;
  small.m_Position = CBRG_Vector3{0, 0, 515};
  // Going by its range this light would cover both rooms. The flag makes the filing disregard the
  // range, and a 10-unit box at z = 515 stays clear of the plane at 500.
  small.m_Range = 5000.0f;
  small.m_Flags = kLightSmallBox;  // a 10-unit box: cell 1 only
  scene.AddLight(&small);
  EXPECT_EQ(scene.Cell(0).lists[kCellLights].Count(), 1u);
  EXPECT_EQ(scene.Cell(1).lists[kCellLights].Count(), 2u);
}

// ---- Traversal ------------------------------------------------------------------------------

CBRG_Matrix LookFrom(const CBRG_Vector3& eye, const CBRG_Vector3& direction) {
  CBRG_Matrix view;
  // The direction need not have unit length, since it just gives a second point to look at. It
  // must not be parallel to the up vector (0, 1, 0), or the view has no sideways axis.
  MatrixLookAt(&view, eye, eye + direction, CBRG_Vector3{0, 1, 0});
  return view;
}

CBRG_Frustum FrustumOf(const CBRG_Matrix& view) {
  CBRG_Matrix projection;
  // The same 90 degree field of view is given twice, in radians to the projection and in degrees
  // to the frustum. The near and far distances of 1 and 20000 match too; change these values
  // together.
  MatrixPerspectiveFov(&projection, 1.5707963f, 1.0f, 1.0f, 20000.0f);
  CBRG_Frustum f(90.0f, 1.0f, 20000.0f);
  f.Extract(view, projection);
  return f;
}

class PortalTraversalTest : public PortalSceneTest {
 protected:
  void Look(const CBRG_Vector3& eye, const CBRG_Vector3& direction) {
    const CBRG_Matrix view = LookFrom(eye, direction);
    scene.Cull(view, FrustumOf(view), 0, nullptr);
  }
  // Cells in the order the walk entered them. A cell reached along two paths appears twice.
  std::vector<int32_t> Entered() const { return scene.CellsEntered(); }
};

TEST_F(PortalTraversalTest, ThroughAPortalOnlyWhenItIsInView) {
  ASSERT_EQ(Load(TwoRooms()), platform::S_OK);
  // The eye is 900 units in front of the opening at z = 500. Turning right round from the same
  // spot takes the opening out of view, and the walk ends in the front room.
  Look(CBRG_Vector3{0, 0, -400}, CBRG_Vector3{0, 0, 1});
  EXPECT_EQ(Entered(), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(scene.VisibleOpaque().m_Count, 2u);
  Look(CBRG_Vector3{0, 0, -400}, CBRG_Vector3{0, 0, -1});
  EXPECT_EQ(Entered(), (std::vector<int32_t>{0}));
}

TEST_F(PortalTraversalTest, CameraOutsideEveryCellStartsInCellZero) {
  ASSERT_EQ(Load(TwoRooms()), platform::S_OK);
  Look(CBRG_Vector3{0, 0, 2500}, CBRG_Vector3{0, 0, 1});
  ASSERT_FALSE(Entered().empty());
  // Just the starting cell is checked: a camera in no cell falls back to cell 0.
  EXPECT_EQ(Entered()[0], 0);
}

TEST_F(PortalTraversalTest, TwoOverlappingCellsGiveTwoTraversals) {
  PortalSceneDesc d = TwoRooms();
  // The back room gets a second box inside the front room, around the camera. Any one of a cell's
  // boxes is enough to make it a starting cell.
  d.cells[1].boxes.push_back(CellBox(0, 0, -300, 200, 200, 200));
  // Without portals, cell 1 can be entered just as a start of its own, not by walking there from
  // cell 0.
  d.portals.clear();
  ASSERT_EQ(Load(d), platform::S_OK);
  // Drops the lines written by the load, so the counts below cover the culling alone.
  host.lines.lines.clear();
  std::string debugger;
  scene.SetDebugOutput([&](const char* text) { debugger += text; });
  // Level 2: one "Traversing" line per starting cell, headed by the engine's frame number.
  host.debugLevel = 2;
  host.frame = 1234;
  Look(CBRG_Vector3{0, 0, -300}, CBRG_Vector3{0, 0, 1});
  EXPECT_EQ(Entered(), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(Logged("Traversing"), 2);
  // The two outputs differ in form. The host's line starts with the frame number right-aligned to
  // ten characters and has one space before the cell; the debugger text has no frame number and
  // two spaces.
  EXPECT_EQ(Logged("      1234 Traversing 0 <B=1 M=0> ()"), 1) << host.lines.All();
  EXPECT_EQ(Logged("      1234 Traversing 1 <B=1 M=0> ()"), 1) << host.lines.All();
  EXPECT_EQ(debugger, "Traversing  0 <B=1 M=0> ()\nTraversing  1 <B=1 M=0> ()\n");
  // Levels 1 (volumes only) and 0 write no lines.
  for (int32_t level : {1, 0}) {
    host.debugLevel = level;
    Look(CBRG_Vector3{0, 0, -300}, CBRG_Vector3{0, 0, 1});
    EXPECT_EQ(Entered(), (std::vector<int32_t>{0, 1}));
    // The recorded lines are not cleared between looks, so a total that stays at 2 means the lower
    // levels added nothing.
    EXPECT_EQ(Logged("Traversing"), 2) << level;
  }
  EXPECT_EQ(debugger, "Traversing  0 <B=1 M=0> ()\nTraversing  1 <B=1 M=0> ()\n");
}

// The light selector weighs lights from the engine's own camera, or from the culled view in
// free-look mode (the host then has no camera to give).
TEST_F(PortalTraversalTest, LightsAreWeighedFromTheEngineCameraUnlessInFreeLook) {
  ASSERT_EQ(Load(TwoRooms()), platform::S_OK);
  SceneLight light;
  light.m_Position = CBRG_Vector3{0, 0, 0};
  light.m_Range = 1000.0f;
  scene.AddLight(&light);
  CBRG_Matrix engineCamera;
  // A placement of the camera in the world, not a view matrix: its translation is the eye
  // position.
  engineCamera.SetIdentityTranslation(CBRG_Vector3{0, 0, -100});
  host.engineCamera = &engineCamera;
  Look(CBRG_Vector3{0, 0, -400}, CBRG_Vector3{0, 0, 1});
  EXPECT_EQ(light.m_Offered, 1);
  // The weight is the squared distance less the squared range: 10,000 - 1,000,000 = -990,000 from
  // the engine's camera 100 units away. It is negative while the camera is within range. The
  // culled view stands at 400 in both looks, so it would give -840,000, the value expected once
  // the engine camera is gone.
  EXPECT_NEAR(light.m_WorkDistance, 100.0f * 100.0f - 1.0e6f, 1.0f);
  host.engineCamera = nullptr;
  Look(CBRG_Vector3{0, 0, -400}, CBRG_Vector3{0, 0, 1});
  EXPECT_NEAR(light.m_WorkDistance, 400.0f * 400.0f - 1.0e6f, 1.0f);
}

TEST_F(PortalTraversalTest, RingOfCellsDoesNotLoopButIsReenteredAlongAnotherPath) {
  // Four rooms around a pillar: 0 (south-west), 1 (south-east), 2 (north-east), 3 (north-west).
  PortalSceneDesc d;
  BrushObjectDesc o;
  // The cells list no brushes, which is allowed, but an empty brush chunk would refuse the whole
  // scene, so one token brush is needed.
  o.brushes = {BoxBrush(0, 0, 0, 1)};
  d.objects = {o};
  const float centres[4][2] = {{-500, -500}, {500, -500}, {500, 500}, {-500, 500}};
  for (int i = 0; i < 4; ++i) {
    CellDesc c;
    c.name = "r" + std::to_string(i);
    c.boxes = {CellBox(centres[i][0], 0, centres[i][1], 500, 500, 500)};
    d.cells.push_back(c);
  }
  // Openings run from 100 to 900 units from the centre, which leaves the pillar from -100 to 100
  // closed around the origin.
  d.portals = {PortalDesc::AcrossX(0, 1, 0, -900, -100, -300, 300), PortalDesc::AcrossZ(1, 2, 0, 100, 900, -300, 300),
               PortalDesc::AcrossX(3, 2, 0, 100, 900, -300, 300), PortalDesc::AcrossZ(0, 3, 0, -900, -100, -300, 300)};
  ASSERT_EQ(Load(d), platform::S_OK) << host.lines.All();
  // From the south-west corner looking north-east every opening is in view.
  Look(CBRG_Vector3{-900, 0, -900}, CBRG_Vector3{1, 0, 1});
  const std::vector<int32_t> entered = Entered();
  ASSERT_FALSE(entered.empty());
  EXPECT_EQ(entered[0], 0);
  // Cell 2 is reached through 1 and again through 3; cell 0 is never re-entered.
  EXPECT_EQ(std::count(entered.begin(), entered.end(), 2), 2) << testing::PrintToString(entered);
  EXPECT_EQ(std::count(entered.begin(), entered.end(), 0), 1);
  // A path does not return to a cell it already holds, so the longest walks are 0, 1, 2, 3 and 0,
  // 3, 2, 1. Sharing the start, they make at most 7 entries; a larger number means the walk is
  // circling.
  EXPECT_LT(entered.size(), 10u);
}

TEST_F(PortalTraversalTest, EdgeOnPortalIsSkippedUnlessTheCameraStandsInIt) {
  PortalSceneDesc d = TwoRooms();
  // The front cell now spans z -500 to 600, so a camera at z = 560 is still in it while standing
  // 60 units past the opening's plane at 500.
  d.cells[0].boxes = {CellBox(0, 0, 50, 500, 500, 550)};  // reaches past the opening's plane
  d.cells[1].boxes = {CellBox(0, 0, 1100, 500, 500, 500)};
  ASSERT_EQ(Load(d), platform::S_OK);
  // Looking along the opening's plane from a little behind it: seen edge-on, skipped.
  Look(CBRG_Vector3{-400, 0, 560}, CBRG_Vector3{1, 0, 0});
  EXPECT_EQ(Entered(), (std::vector<int32_t>{0}));
  // The near plane cuts the opening (the camera stands in it): the walk goes through.
  Look(CBRG_Vector3{-150, 0, 560}, CBRG_Vector3{1, 0, 0});
  EXPECT_EQ(Entered(), (std::vector<int32_t>{0, 1}));
}

TEST_F(PortalTraversalTest, OpenCellOnThePathMakesTheSkyDraw) {
  PortalSceneDesc d = TwoRooms();
  // With this kind cell 0 counts as the outside, so the rooms must not occupy it.
  d.kind = 1;
  d.cells.insert(d.cells.begin(), CellDesc{});  // cell 0: the outside, far away
  d.cells[0].name = "outside";
  d.cells[0].boxes = {CellBox(2500, 0, 2500, 100, 100, 100)};
  d.cells[2].flags = kCellOpenToSky;
  // Inserting a cell at the front moved the two rooms to 1 and 2. Portals name cells by index, so
  // the old record would join the wrong pair and is replaced.
  d.portals = {PortalDesc::AcrossZ(1, 2, 500, -200, 200, -200, 200)};
  ASSERT_EQ(Load(d), platform::S_OK) << host.lines.All();
  Look(CBRG_Vector3{0, 0, -400}, CBRG_Vector3{0, 0, -1});
  EXPECT_EQ(Entered(), (std::vector<int32_t>{1}));
  // The open cell exists but was not entered from this view. The sky depends on the cells on the
  // walk, not on those in the scene.
  EXPECT_EQ(scene.OutsideVisible(), 0);
  Look(CBRG_Vector3{0, 0, -400}, CBRG_Vector3{0, 0, 1});
  EXPECT_EQ(Entered(), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(scene.OutsideVisible(), 1);
}

// ---- Ray trace ------------------------------------------------------------------------------

class PortalRayTest : public PortalSceneTest {
 protected:
  // The nodes are held by pointer, so the addresses the scene and the caller keep stay valid as
  // the vector grows. The ray sphere of half * 1.8 encloses the box: a half-size of 20 gives 36,
  // and its corners lie about 34.6 from the centre.
  CBRG_SceneNode* Box(const CBRG_Vector3& at, float half, int32_t type = kNodeBox, uint32_t flags = 0) {
    auto& node = nodes.emplace_back(std::make_unique<CBRG_SceneObject>());
    node->m_Flags = flags;
    // The world matrix stays the identity: the box is where the centre is.
    Place(*node, at, CBRG_Vector3{half, half, half}, half * 1.8f, type);
    return node.get();
  }
  // Files a node into the scene with its bounds, ray sphere and type, ready for ray tests.
  void Place(CBRG_SceneNode& node, const CBRG_Vector3& centre, const CBRG_Vector3& half, float radius, int32_t type) {
    // Bounds come before AddObject, because filing picks the cells from the centre and
    // half-extents. Changing them later needs a move, not just new values.
    node.m_Centre = centre;
    node.m_HalfExtents = half;
    node.m_Radius = radius;
    node.m_Type = type;
    node.m_pCollision = scene.GetCollision();
    scene.AddObject(&node);
  }
  void TearDown() override {
    // The scene's lists hold plain pointers, and this vector is destroyed before the base
    // fixture's scene. The nodes must therefore leave the scene here, while both still exist.
    for (auto& n : nodes) scene.RemoveObject(n.get());
  }
  float Trace(CBRG_SceneNode** hit, const CBRG_Vector3& from, const CBRG_Vector3& dir, float length) {
    return scene.RayTrace(hit, from, dir, length);
  }
  std::vector<std::unique_ptr<CBRG_SceneObject>> nodes;
};

TEST_F(PortalRayTest, RayThroughAPortalFindsANodeInTheNextCell) {
  ASSERT_EQ(Load(TwoRooms()), platform::S_OK);
  CBRG_SceneNode* target = Box(CBRG_Vector3{0, 0, 1000}, 20);
  CBRG_SceneNode* hit = nullptr;
  const float d = Trace(&hit, CBRG_Vector3{0, 0, -400}, CBRG_Vector3{0, 0, 1}, 3000.0f);
  EXPECT_EQ(hit, target);
  // The box's near face is at z = 1000 - 20 = 980, which is 1380 from the start at -400.
  EXPECT_NEAR(d, 1380.0f, 0.5f);
  EXPECT_EQ(target->m_Queued, 0);  // marks cleared
  // A ray that stops short of the node finds nothing.
  EXPECT_EQ(Trace(&hit, CBRG_Vector3{0, 0, -400}, CBRG_Vector3{0, 0, 1}, 1000.0f), 0.0f);
  EXPECT_EQ(hit, nullptr);
}

TEST_F(PortalRayTest, NodeInTwoCellsIsTestedOncePerTrace) {
  ASSERT_EQ(Load(TwoRooms()), platform::S_OK);
  // The box spans z 400 to 600, across the boundary at 500, so the ray meets it in the lists of
  // both rooms.
  CBRG_SceneNode* both = Box(CBRG_Vector3{0, 0, 500}, 100);
  // An unused place in m_Cells is negative, so a value of 0 or more in the second place means a
  // second cell was recorded.
  EXPECT_GE(both->m_Cells[1], 0);  // filed in both cells
  CBRG_SceneNode* hit = nullptr;
  Trace(&hit, CBRG_Vector3{0, 0, -400}, CBRG_Vector3{0, 0, 1}, 3000.0f);
  EXPECT_EQ(hit, both);
  EXPECT_EQ(both->m_Queued, 0);
}

struct NeverHitCase {
  const char* name;
  int32_t type;
  uint32_t flags;
};
class PortalRayNeverHitTest : public PortalRayTest, public testing::WithParamInterface<NeverHitCase> {};

TEST_P(PortalRayNeverHitTest, NodeIsNeverHit) {
  PortalSceneDesc d = TwoRooms();
  d.cells.resize(1);  // one cell: traced without the grid
  d.portals.clear();
  ASSERT_EQ(Load(d), platform::S_OK);
  CBRG_SceneNode* node = Box(CBRG_Vector3{0, 0, 200}, 30, GetParam().type, GetParam().flags);
  CBRG_SceneNode* hit = nullptr;
  EXPECT_EQ(Trace(&hit, CBRG_Vector3{0, 0, -400}, CBRG_Vector3{0, 0, 1}, 2000.0f), 0.0f);
  EXPECT_EQ(hit, nullptr);
  // The control: the same node, not filed again, becomes a plain box without flags and is hit at
  // 200 - 30 + 400 = 570. The misses above were therefore due to its type or flags and not to its
  // place.
  node->m_Type = kNodeBox;
  node->m_Flags = 0;
  EXPECT_NEAR(Trace(&hit, CBRG_Vector3{0, 0, -400}, CBRG_Vector3{0, 0, 1}, 2000.0f), 570.0f, 0.5f);
  EXPECT_EQ(hit, node);
}
const NeverHitCase kNeverHit[] = {{"Type4", kNodeNoRay, 0}, {"Type2Flag20", kNodeBox, kNodeNoBoxRay}};
INSTANTIATE_TEST_SUITE_P(Nodes, PortalRayNeverHitTest, testing::ValuesIn(kNeverHit),
                         [](const auto& info) { return std::string(info.param.name); });

// The back room's grid box lies off the ray, so the ray reaches that room only through the
// portal. A node there on the ray counts the tests it gets: past the nearer hit the portal is
// not crossed and the node is never tested; without the nearer node it is.
TEST_F(PortalRayTest, NearerNodeWinsOverANodeBeyondThePortal) {
  class CountingNode : public CBRG_SceneObject {
   public:
    // Being asked for its model is the sign that the node is being tested. Returning null gives
    // the trace no triangles, so the node counts without ever being the hit. The counter is
    // mutable because the method is const.
    const CBRG_Model* RayModel() const override {
      ++tests;
      return nullptr;
    }
    mutable int tests = 0;
  };
  PortalSceneDesc rooms = TwoRooms();
  // The box moves to x 1500 to 2500, clear of a ray along x = 0.
  rooms.cells[1].boxes = {CellBox(2000, 0, 1000, 500, 500, 500)};
  ASSERT_EQ(Load(rooms), platform::S_OK);
  CBRG_SceneNode* nearNode = Box(CBRG_Vector3{0, 0, 100}, 20);
  CountingNode beyond;  // reaches across into the back room's box
  // A half-width of 1600 takes the node 100 units into that box and so into the back room's list,
  // while its ray sphere stays a small one on the ray. The own-mesh type makes the trace ask for
  // RayModel.
  Place(beyond, CBRG_Vector3{0, 0, 1000}, CBRG_Vector3{1600, 20, 20}, 36.0f, kNodeOwnMesh);
  ASSERT_GE(beyond.m_CellCount, 1);
  ASSERT_EQ(beyond.m_Cells[0], 1);
  CBRG_SceneNode* hit = nullptr;
  const float d = Trace(&hit, CBRG_Vector3{0, 0, -400}, CBRG_Vector3{0, 0, 1}, 3000.0f);
  EXPECT_EQ(hit, nearNode);
  // The near face is at z = 80, 480 from the start. The portal at z = 500 is 900 away, beyond that
  // hit, so crossing it could not bring anything nearer.
  EXPECT_NEAR(d, 480.0f, 0.5f);
  EXPECT_EQ(beyond.tests, 0);
  scene.RemoveObject(nearNode);
  Trace(&hit, CBRG_Vector3{0, 0, -400}, CBRG_Vector3{0, 0, 1}, 3000.0f);
  EXPECT_EQ(beyond.tests, 1);
  // This node is a local and must leave the scene before the test returns.
  scene.RemoveObject(&beyond);
  scene.AddObject(nearNode);  // removed again with the others
}

// A placed object of two parts across the ray: the trace meets the triangles of the nearer part
// whichever part the model lists first, and passes a part beside the ray.
struct MeshHitCase {
  const char* name;
  int32_t type;
  float firstZ, firstX;    // the first part's depth and sideways offset in the model
  float secondZ, secondX;  // the second part's
  float expected;
};
class PortalRayMeshTest : public PortalRayTest, public testing::WithParamInterface<MeshHitCase> {
 protected:
  // A node whose ray model is the test's model.
  class MeshNode : public CBRG_SceneObject {
   public:
    const CBRG_Model* RayModel() const override { return model; }
    const CBRG_Model* model = nullptr;
  };
  static hx::data::BrmMesh Part(const char* name, float z, float x) {
    hx::data::BrmMesh mesh = hx::test::QuadMesh(name, x - 50.0f, -50.0f, 100.0f);
    // QuadMesh lays the quad out flat, so its vertices and its stated centre are moved to the same
    // depth and keep agreeing with each other.
    for (auto& v : mesh.vertices) v.position[2] = z;
    mesh.centre[2] = z;
    return mesh;
  }
};

TEST_P(PortalRayMeshTest, TraceGivesTheNearestMeshHit) {
  const MeshHitCase& c = GetParam();
  ASSERT_EQ(Load(TwoRooms()), platform::S_OK);
  hx::data::BrmModel parts = hx::test::QuadModel();
  parts.meshes = {Part("first", c.firstZ, c.firstX), Part("second", c.secondZ, c.secondX)};
  const std::vector<uint8_t> image = hx::data::WriteBrm(parts);
  CBRG_Model model;
  ASSERT_EQ(model.Read(image.data(), image.size(), 1), platform::S_OK);
  MeshNode node;
  node.model = &model;
  node.m_World.SetTranslation(0.0f, 0.0f, 100.0f);  // the model's depths lie 100 further on
  node.m_Centre = CBRG_Vector3{0, 0, 280};
  // The bounds take in both parts wherever a case puts them: depths 180 and 380 in the world lie
  // within z 130 to 430, and a part moved 200 sideways ends at x = 250. Too small a box or sphere
  // could drop the node before its triangles are looked at.
  node.m_HalfExtents = CBRG_Vector3{250, 100, 150};
  node.m_Radius = 300.0f;
  node.m_Type = c.type;
  node.m_pCollision = scene.GetCollision();
  scene.AddObject(&node);
  CBRG_SceneNode* hit = nullptr;
  // Off the parts' diagonals, so that one triangle of each is met inside.
  const float d = Trace(&hit, CBRG_Vector3{10, 5, -400}, CBRG_Vector3{0, 0, 1}, 3000.0f);
  // Node and model are locals, so the node is taken out as soon as the trace is done.
  scene.RemoveObject(&node);
  EXPECT_EQ(hit, &node);
  EXPECT_NEAR(d, c.expected, 0.01f);
}
// Distances add the start, the node's offset and the part's depth: 400 + 100 + 80 = 580. In the
// last row the nearer part covers x 150 to 250, the ray at x = 10 passes it, and the farther part
// gives 400 + 100 + 280 = 780.
const MeshHitCase kMeshHits[] = {
    {"NearerPartFirst", kNodeOwnMesh, 80.0f, 0.0f, 280.0f, 0.0f, 580.0f},
    {"NearerPartSecond", kNodeOwnMesh, 280.0f, 0.0f, 80.0f, 0.0f, 580.0f},
    {"NearerPartSecondOfALevelModel", kNodeLodMesh, 280.0f, 0.0f, 80.0f, 0.0f, 580.0f},
    {"NearerPartBesideTheRay", kNodeOwnMesh, 280.0f, 0.0f, 80.0f, 200.0f, 780.0f},
};
INSTANTIATE_TEST_SUITE_P(Parts, PortalRayMeshTest, testing::ValuesIn(kMeshHits),
                         [](const auto& info) { return std::string(info.param.name); });

// An animated object whose model has no shared buffer (none without a device): the skinning
// writes its pose into the meshes' own vertices in world space, and the trace meets the object
// there, its world matrix not applied a second time.
TEST_F(PortalRayTest, AnimatedObjectWithoutASharedBufferIsMetWhereItsPoseStands) {
  ASSERT_EQ(Load(TwoRooms()), platform::S_OK);
  const hx::data::BrgaFile clips =
      hx::data::MakeBrga(std::vector<hx::data::BrgaBone>(1), {{"idle", 2, 100, 0}},
                         [](uint32_t, uint32_t, const hx::data::BrgaClip& clip) {
                           // The single bone stays at the origin through the whole clip, so the
                           // pose adds no movement and the quad stands where the world matrix puts
                           // it.
                           return hx::data::ConstantBlock(clip, 0.0f, 0.0f, 0.0f);
                         });
  const std::vector<uint8_t> clipImage = hx::data::WriteBrga(clips);
  CBRG_Skeleton skeleton;
  ASSERT_EQ(skeleton.ReadAnimation(clipImage.data(), clipImage.size(), 0, 1), platform::S_OK);
  hx::data::BrmModel body = hx::test::QuadModel();
  body.meshes[0] = hx::test::QuadMesh("body", -50.0f, -50.0f, 100.0f);
  body.meshes[0].palette = {0};
  hx::data::BrmInfluence influence;
  influence.weights[0] = 1.0f;
  // Each of the quad's four vertices follows the palette's one bone with full weight.
  body.meshes[0].influences.assign(4, influence);
  const std::vector<uint8_t> image = hx::data::WriteBrm(body);
  CBRG_AnimModel model;
  ASSERT_EQ(model.Read(image.data(), image.size(), 1), platform::S_OK);
  model.SetSkeleton(&skeleton);
  ASSERT_EQ(model.PlayAnimation(0, 0.0f, 1), platform::S_OK);
  CBRG_AnimGONode node;
  node.m_pModel = &model;
  node.m_World.SetTranslation(0.0f, 0.0f, 1000.0f);
  // The world matrix goes into the pose itself, so the vertices are in world space afterwards. The
  // clip has to be playing before this call, and the trace has to come after it.
  model.EvaluatePose(0.0f, node.m_World, 1, -1);
  ASSERT_TRUE(model.PoseInOwnVertices());
  Place(node, CBRG_Vector3{0, 0, 1000}, CBRG_Vector3{50, 50, 10}, 80.0f, kNodeOwnMesh);
  CBRG_SceneNode* hit = nullptr;
  const float d = Trace(&hit, CBRG_Vector3{10, 5, -400}, CBRG_Vector3{0, 0, 1}, 3000.0f);
  scene.RemoveObject(&node);
  EXPECT_EQ(hit, &node);
  // The quad stands at z = 1000, 1400 from the start. Applying the world matrix a second time
  // would put it at 2000 and give 2400.
  EXPECT_NEAR(d, 1400.0f, 0.01f);
}

TEST_F(PortalSceneTest, CollisionRayCastPrefersTheNearerTracedNode) {
  PortalSceneDesc d = TwoRooms();
  hx::data::CollisionChunkDesc collision = hx::test::RoomsGrid();
  // Files the back brush's twelve faces in square 5, so the cast has world triangles to meet as
  // well as the node. That brush is centred at z = 1200, behind the node at 800.
  for (uint16_t f = 0; f < 12; ++f) collision.cells[5].push_back({1, f});
  d.after.push_back({kChunkCollisionMesh, collision.Write()});
  ASSERT_EQ(Load(d), platform::S_OK) << host.lines.All();
  CBRG_SceneObject node;  // its box is its centre and half-extents under an identity matrix
  node.m_Centre = CBRG_Vector3{0, 0, 800};
  node.m_HalfExtents = CBRG_Vector3{20, 20, 20};
  node.m_Radius = 40.0f;
  node.m_Type = kNodeBox;
  node.m_pCollision = scene.GetCollision();
  scene.AddObject(&node);
  CBRG_SceneNode* traced = nullptr;
  EXPECT_NEAR(scene.RayTrace(&traced, CBRG_Vector3{0, 0, 600}, CBRG_Vector3{0, 0, 1}, 3000.0f), 180.0f, 0.5f);
  EXPECT_EQ(traced, &node);
  uintptr_t value = 0;
  const float distance = scene.GetCollision()->RayCastNearest(&value, CBRG_Vector3{0, 0, 600}, CBRG_Vector3{0, 0, 1},
                                                              3000.0f, 0);
  // For a node the cast hands back its address as an integer, so callers must be able to tell that
  // from a value standing for world geometry. The distance matches the scene's own trace: 800 - 20
  // - 600 = 180.
  EXPECT_EQ(value, reinterpret_cast<uintptr_t>(&node));
  EXPECT_NEAR(distance, 180.0f, 0.5f);
  scene.RemoveObject(&node);
}

}  // namespace

namespace {

TEST_F(PortalSceneTest, FogColourFollowsTheSkyLevelOfDetail) {
  ASSERT_EQ(Load(TwoRooms()), platform::S_OK);
  auto paint = [&](int track, float r, float g, float b) {
    DayKey key;
    key.m_Time = 0.0f;
    key.m_Colour[0] = r;
    key.m_Colour[1] = g;
    key.m_Colour[2] = b;
    key.m_Colour[3] = 1.0f;
    host.dayTracks[track].SetKeys(&key, 1);
    // The update at time 0 makes the single key the track's current colour; setting keys alone is
    // not relied on here.
    host.dayTracks[track].Update(0.0f);
  };
  paint(5, 1, 0, 0);
  paint(2, 0, 0, 1);
  uint32_t colour = 0;
  scene.GetFogColour(&colour);
  // The colour is packed as alpha, red, green, blue from the top byte down. Track 5 supplies it at
  // first, and setting the sky's m_Lod to 1 switches to track 2 at the next call, without loading
  // again.
  EXPECT_EQ(colour, 0xFFFF0000u);
  host.skyObject.m_Lod = 1;
  scene.GetFogColour(&colour);
  EXPECT_EQ(colour, 0xFF0000FFu);
}

}  // namespace
