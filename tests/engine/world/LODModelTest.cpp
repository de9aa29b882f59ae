// Level-of-detail models on the recording device: the "BLM" reader, sharing and the faded draw.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "engine/mesh/MeshManager.h"
#include "engine/mesh/Model.h"
#include "engine/world/LODModelManager.h"
#include "tests/common/ImageFileWriters.h"
#include "tests/common/ModelFiles.h"
#include "tests/renderer/RendererTestSupport.h"

using namespace platform;

namespace hx::test {
namespace {

// Each test starts with its own temporary directory of models and textures, and with managers that
// hold nothing, so the counts of records, models and batches can be compared with exact numbers.
class LODModelTest : public RendererFixture {
 protected:
  void SetUp() override {
    ASSERT_EQ(Start(WindowedConfig()), S_OK);
    fileSystem.AddSearchDir(dir.Path().c_str());
    meshes.SetRenderer(&renderer);
    lod.SetMeshManager(&meshes);
    // near: one mesh; far: two meshes; big: 8000 wide; small: 10 units.
    dir.Write("near.brm", AsString(hx::data::WriteBrm(QuadModel())));
    // The second mesh makes the far level queue two items where the near one queues one, so the
    // item count alone tells which level was drawn.
    BrmModel far = QuadModel();
    far.meshes.push_back(QuadMesh("second", 1.0f, 0.0f, 1.0f));
    dir.Write("far.brm", AsString(hx::data::WriteBrm(far)));
    BrmModel big = QuadModel();
    big.meshes[0] = QuadMesh("big", -4000.0f, 0.0f, 8000.0f);
    dir.Write("big.brm", AsString(hx::data::WriteBrm(big)));
    BrmModel small = QuadModel();
    small.meshes[0] = QuadMesh("small", 0.0f, 0.0f, 10.0f);
    dir.Write("small.brm", AsString(hx::data::WriteBrm(small)));
    TgaRecord tga;
    tga.width = tga.height = 1;
    tga.pixels = {0xFF, 0xFF, 0xFF, 0xFF};
    dir.Write("tree.tga", WriteTga(tga));
    dir.Write("other.tga", WriteTga(tga));
    dir.Write("Opaque.ush", "cull none\r\n");
    dir.Write("TFade.ush", "cull none\r\n");
  }
  // The records point at the shared billboard batches, so they are cleared before the batches are
  // freed.
  void TearDown() override {
    lod.Clear();
    lod.Batches().Free();
  }
  // Writes the definition and acquires it under the same name, then creates the buffers of its
  // levels so that they can be drawn. A refused definition comes back as null, which the
  // bad-definition tests rely on.
  LODModel* Define(const std::string& name, const std::string& text) {
    dir.Write(name, text);
    LODModel* record = lod.Acquire(name.c_str());
    if (record != nullptr) {
      for (int32_t k = 0; k < record->levelCount; ++k) record->levels[k]->CreateBuffers(-1);
    }
    return record;
  }
  uint32_t ModelsInUse() const {
    uint32_t inUse = 0;
    meshes.GetCounts(&inUse, nullptr, nullptr, nullptr, nullptr);
    return inUse;
  }

  // Declared before the level-of-detail manager, which was handed its address: members are
  // destroyed in reverse order, so the meshes outlive their user.
  CBRG_MeshManager meshes;
  CBRG_LODModelManager lod;
};

struct DrawRow {
  const char* name;
  const char* file;  // a definition or a plain model
  float distance;
  uint32_t items;        // meshes queued: near 1, far 2
  // Written as 0 in rows that queue nothing, where no entry exists to compare it with.
  uint32_t modelAlpha;   // alpha byte of the texture factor the items were queued with
  bool faded;            // queued with a fade shader
  int32_t quads;         // billboard quads added
  uint32_t quadAlpha;
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name on failure. It has
// to stay in the namespace of the row type.
void PrintTo(const DrawRow& row, std::ostream* os) { *os << row.name; }

const char* kTwoLevels = "BLM\r\n// two levels and a billboard\r\ncount 2\r\nm near.brm 1500\r\nm far.brm 4000\r\n"
                         "t tree.tga 0 0 1 1\r\n";

// A level ends just before its distance, so 1500 already takes the second. The last level fades
// over its final 500 units: at 3750 half is left, 0.5 * 255 cut to 127, while the billboard is
// already at 204. Without a billboard the small model fades from 12500 to 13000 in the same way
// and is gone at 13000, whereas the wide model is still drawn whole there.
const DrawRow kDrawRows[] = {
    {"LevelZeroBelow1500", "two.blm", 1000.0f, 1, 255, false, 0, 0},
    {"LevelOneFrom1500", "two.blm", 1500.0f, 2, 255, false, 0, 0},
    {"LevelOneUpTo3500", "two.blm", 3500.0f, 2, 255, false, 0, 0},
    {"CrossFadeAt3750", "two.blm", 3750.0f, 2, 127, true, 1, 204},
    {"BillboardAloneBeyond4000", "two.blm", 4000.0f, 0, 0, false, 1, 255},
    {"BillboardUpToTheRenderDistance", "two.blm", 13000.0f, 0, 0, false, 1, 255},
    {"NothingBeyondTheRenderDistance", "two.blm", 13000.5f, 0, 0, false, 0, 0},
    {"WidePlainModelNeverFades", "big.brm", 12999.0f, 1, 255, false, 0, 0},
    {"WidePlainModelAtTheRenderDistance", "big.brm", 13000.0f, 1, 255, false, 0, 0},
    {"WidePlainModelBeyond", "big.brm", 13001.0f, 0, 0, false, 0, 0},
    {"SmallPlainModelBeforeTheBand", "small.brm", 12499.0f, 1, 255, false, 0, 0},
    {"SmallPlainModelFadesInTheBand", "small.brm", 12750.0f, 1, 127, true, 0, 0},
    {"SmallPlainModelGoneAtTheRenderDistance", "small.brm", 13000.0f, 0, 0, false, 0, 0},
};

class LODDrawTest : public LODModelTest, public ::testing::WithParamInterface<DrawRow> {};

TEST_P(LODDrawTest, DrawsTheLevelAndBillboardOfTheDistance) {
  const DrawRow& row = GetParam();
  LODModel* record = nullptr;
  // Only the definition has to be written here; the plain models are on disk since SetUp. They are
  // acquired directly, so their single level needs its buffers created by hand.
  if (std::string(row.file) == "two.blm") {
    record = Define("two.blm", kTwoLevels);
  } else {
    record = lod.Acquire(row.file);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->Plain());
    record->levels[0]->CreateBuffers(-1);
  }
  ASSERT_NE(record, nullptr);
  CBRG_Matrix world;
  world.SetTranslation(10, 0, 0);
  renderer.BeginFrame(0, 0);
  lod.Draw(world, record, row.distance);
  // Read before EndFrame, while the queue still holds what Draw added.
  EXPECT_EQ(renderer.Frame().objectCount, row.items);
  for (uint32_t i = 0; i < renderer.Frame().objectCount; ++i) {
    const RenderQueueEntry& entry = renderer.Frame().objects[i];
    EXPECT_EQ(entry.textureFactor >> 24, row.modelAlpha);
    EXPECT_EQ(entry.overrideShader != nullptr, row.faded);
    EXPECT_EQ(entry.worldMatrix->m[3][0], 10.0f);
  }
  // The overrides are put back.
  EXPECT_EQ(renderer.TextureFactor(), 0xFFFFFFFFu);
  EXPECT_EQ(renderer.OverrideShader(), nullptr);
  // A plain model has no billboard, which counts as zero quads.
  const int32_t quads = record->billboard != nullptr ? record->billboard->m_Used : 0;
  EXPECT_EQ(quads, row.quads);
  if (quads > 0) {
    EXPECT_EQ(record->billboard->m_pVertices[0].colour >> 24, row.quadAlpha);
  }
  renderer.EndFrame(0.0f);
}

// The row name becomes part of the test name, so it must be unique and hold letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(Rows, LODDrawTest, ::testing::ValuesIn(kDrawRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LODModelTest, DefinitionReadsLevelsBillboardAndBounds) {
  LODModel* record = Define("two.blm", kTwoLevels);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->levelCount, 2);
  EXPECT_EQ(record->distances[0], 1500.0f);
  EXPECT_EQ(record->distances[1], 4000.0f);
  // "t tree.tga a b c d": (c, d), (c, b), (a, b), (a, d).
  const float corners[8] = {1, 1, 1, 0, 0, 0, 0, 1};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(record->corners[i], corners[i]) << i;
  EXPECT_EQ(record->centre[1], 0.5f);
  EXPECT_FLOAT_EQ(record->radius, 0.6f);
  ASSERT_NE(record->billboard, nullptr);
  EXPECT_STREQ(record->billboard->m_pTexture->name, "tree.tga");
  EXPECT_EQ(record->billboard->m_Capacity, 800);
}

// Names match regardless of case, so the second Acquire only raises the count to 2. The first
// Release therefore leaves both records in place, and the second drops the first record. The batch
// serves both definitions and goes with the last of them, as do the models.
TEST_F(LODModelTest, AcquiringTwiceSharesOneRecordAndItsBatch) {
  LODModel* a = Define("two.blm", kTwoLevels);
  LODModel* b = lod.Acquire("TWO.BLM");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->refs, 2);
  // Another definition with the same billboard texture shares its batch.
  LODModel* c = Define("three.blm", "BLM count 1 m near.brm 500 t tree.tga 0 0 1 1");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->billboard, a->billboard);
  EXPECT_EQ(lod.Batches().Count(), 1u);
  lod.Release(a);
  EXPECT_EQ(lod.Count(), 2u);
  lod.Release(a);
  lod.Release(c);
  EXPECT_EQ(lod.Count(), 0u);
  EXPECT_EQ(lod.Batches().Count(), 0u);
  EXPECT_EQ(ModelsInUse(), 0u);
}

// With no level to measure, the bounds are the two fixed constants. Corner 0 starts with the third
// number of the "t" line, so 0.5 shows that the first line won over the second, which has 1.
TEST_F(LODModelTest, BillboardOnlyDefinitionTakesTheDocumentedBounds) {
  LODModel* record = Define("flat.blm", "BLM\nt tree.tga 0 0 0.5 0.5\nt other.tga 0 0 1 1\n");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->levelCount, 0);
  EXPECT_EQ(record->centre[1], LODModel::kBillboardOnlyCentreY);
  EXPECT_EQ(record->radius, LODModel::kBillboardOnlyRadius);
  // The second "t" line is ignored.
  EXPECT_EQ(record->corners[0], 0.5f);
  EXPECT_EQ(lod.Batches().Count(), 1u);
  EXPECT_STREQ(record->billboard->m_pTexture->name, "tree.tga");
  CBRG_Matrix world;
  world.SetTranslation(0, 10, 0);
  lod.Draw(world, record, 100.0f);
  ASSERT_EQ(record->billboard->m_Used, 1);
}

// Swapping the corners within each pair flips v and keeps u: the first vertex goes from (1, 1) to
// (1, 0), the third from (0, 0) to (0, 1).
TEST_F(LODModelTest, ReflectionPassMirrorsTheBillboardCorners) {
  LODModel* record = Define("flat.blm", "BLM t tree.tga 0 0 1 1");
  ASSERT_NE(record, nullptr);
  lod.m_ReflectionPass = 1;
  lod.Draw(CBRG_Matrix(), record, 100.0f);
  const BillboardVertex* v = record->billboard->m_pVertices;
  // Corners 2, 1, 4, 3 of (1, 1), (1, 0), (0, 0), (0, 1).
  EXPECT_EQ(v[0].uv[1], 0.0f);
  EXPECT_EQ(v[1].uv[1], 1.0f);
  EXPECT_EQ(v[2].uv[0], 0.0f);
  EXPECT_EQ(v[2].uv[1], 1.0f);
  EXPECT_EQ(v[3].uv[1], 0.0f);
}

struct BadDefinition {
  const char* name;
  const char* text;
};
void PrintTo(const BadDefinition& row, std::ostream* os) { *os << row.name; }

const BadDefinition kBadDefinitions[] = {
    {"CountSix", "BLM\ncount 6\nm near.brm 100\n"},
    {"NegativeCount", "BLM count -1"},
    {"CountWithoutValue", "BLM count"},
    {"LevelBeyondTheCount", "BLM count 1 m near.brm 100 m far.brm 200"},
    {"LevelBeforeAnyCount", "BLM m near.brm 100"},
    {"SixthLevel", "BLM count 5 m near.brm 1 m near.brm 2 m near.brm 3 m near.brm 4 m near.brm 5 m near.brm 6"},
    {"CountedLevelMissing", "BLM count 2 m near.brm 100"},
    {"MissingModel", "BLM count 1 m missing.brm 100"},
    {"LevelWithoutDistance", "BLM count 1 m near.brm"},
    {"BillboardShortANumber", "BLM t tree.tga 0 0 1"},
    {"NeitherLevelNorBillboard", "BLM\n// nothing\n"},
    {"LevelsThenBadBillboard", "BLM count 1 m near.brm 100 t tree.tga"},
    {"FirstTokenNotTheTag", "BLMX count 1 m near.brm 100"},
    {"PlainFileThatIsNoModel", "not a model at all"},
    {"EmptyFile", ""},
};

class LODBadDefinitionTest : public LODModelTest, public ::testing::WithParamInterface<BadDefinition> {};

// The fixture starts empty, so a count above zero after the refusal would be a record, model or
// batch left behind by the failed load.
TEST_P(LODBadDefinitionTest, IsRefusedAndGivesBackWhatItTook) {
  EXPECT_EQ(Define("bad.blm", GetParam().text), nullptr);
  EXPECT_EQ(lod.Count(), 0u);
  EXPECT_EQ(ModelsInUse(), 0u);
  EXPECT_EQ(lod.Batches().Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Rows, LODBadDefinitionTest, ::testing::ValuesIn(kBadDefinitions),
                         [](const auto& info) { return std::string(info.param.name); });

// An unknown name and a null name both give null, and Draw accepts that null record, so a caller
// may pass on a failed Acquire unchecked.
TEST_F(LODModelTest, MissingFileGivesNull) {
  EXPECT_EQ(lod.Acquire("none.blm"), nullptr);
  EXPECT_EQ(lod.Acquire(nullptr), nullptr);
  lod.Draw(CBRG_Matrix(), nullptr, 0.0f);  // nothing to draw
}

}  // namespace
}  // namespace hx::test
