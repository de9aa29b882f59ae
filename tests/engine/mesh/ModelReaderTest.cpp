// The model file reader: the edge cases of versions, skin words, material sets, boxes, slots
// and levels, and a table of malformed files that are refused before anything is allocated
// from them. Every file is made by the data writer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/mesh/Model.h"
#include "tests/common/ModelFiles.h"

namespace {

using hx::data::BrmBox;
using hx::data::BrmInfluence;
using hx::data::BrmLevel;
using hx::data::BrmSlot;
using hx::data::WriteBrm;
using hx::test::QuadMesh;
using hx::test::QuadModel;
using hx::test::TexturedMaterial;
using platform::E_FAIL;
using platform::S_OK;

// Model files are described as plain structures, changed in one respect, written to bytes and read
// back by the model. One table holds files that must load, each with a check of the result; the
// other holds files that must be refused. Both tables run through parameterised tests that try
// pool 0 and pool 1. Bad files the writer would not produce by itself come from patching, cutting
// or extending its finished bytes. No renderer is set, so these tests depend on the reading alone.
platform::HRESULT ReadInto(CBRG_Model& model, const std::vector<uint8_t>& image, int32_t pool = 1) {
  return model.Read(image.data(), image.size(), pool);
}

// Both texture coordinate sets get the same v in every vertex, so a check may look at any vertex
// and either set.
hx::data::BrmModel WithUv(uint32_t version, float v) {
  hx::data::BrmModel model = QuadModel(version);
  for (auto& vertex : model.meshes[0].vertices) vertex.uv0[1] = vertex.uv1[1] = v;
  return model;
}

hx::data::BrmModel SkinnedQuad(uint32_t version) {
  hx::data::BrmModel model = QuadModel(version);
  // The palette maps entry 0 to bone 3 and entry 1 to bone 5. Each vertex gives full weight to
  // entry 1, which means bone 5.
  model.meshes[0].palette = {3, 5};
  for (int i = 0; i < 4; ++i) {
    BrmInfluence influence;
    influence.bones[0] = 1;
    influence.weights[0] = 1.0f;
    model.meshes[0].influences.push_back(influence);
  }
  return model;
}

// Three sets of one material, each with a single texture: set 0 has a.tga, set 1 b.tga and set 2
// c.tga.
hx::data::BrmModel TwoSetModel() {
  hx::data::BrmModel model = QuadModel();
  model.setCount = 3;
  model.materials[0] = TexturedMaterial({"a.tga", "b.tga", "c.tga"});
  return model;
}

struct ReadCase {
  const char* name;
  std::function<hx::data::BrmModel()> make;
  // Runs once for each pool after a successful read, and must leave the model in a state that
  // Release can handle.
  std::function<void(CBRG_Model&)> check;
};
// Found by the test library through the argument's type, so a failure shows the case name instead
// of raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

// The functions are stored and not called here, so each file is built when its test runs.
const ReadCase kReadCases[] = {
    {"Version103NegatesV", [] { return WithUv(103, 0.25f); },
     [](CBRG_Model& m) {
       const StandardVertex* v = m.m_pMeshes[0].Vertices();
       // Up to version 103 the sign of v is turned on reading, 0.25 to -0.25, in both coordinate
       // sets; the next row shows that 104 leaves it.
       EXPECT_EQ(v[0].uv0[1], -0.25f);
       EXPECT_EQ(v[3].uv1[1], -0.25f);
     }},
    {"Version104KeepsV", [] { return WithUv(104, 0.25f); },
     [](CBRG_Model& m) { EXPECT_EQ(m.m_pMeshes[0].Vertices()[2].uv0[1], 0.25f); }},
    {"Version102ReadsOnlyTheSkinWord",
     [] {
       hx::data::BrmModel model = QuadModel(102);
       model.meshes[0].paletteWord = 40;  // no palette or influences follow in 102
       model.meshes[0].material = 0;
       return model;
     },
     [](CBRG_Model& m) {
       // The word 40 must not be taken for a palette length. If it were, the reader would skip
       // into the following fields, and the material and the six indices would come out wrong.
       EXPECT_FALSE(m.m_pMeshes[0].IsSkinned());
       EXPECT_EQ(m.m_pMeshes[0].m_MaterialIndex, 0);
       EXPECT_EQ(m.m_pMeshes[0].m_IndexCount, 6);
     }},
    {"SkinnedMeshKeepsPaletteInfluencesAndBindPose", [] { return SkinnedQuad(105); },
     [](CBRG_Model& m) {
       const CBRG_Mesh& mesh = m.m_pMeshes[0];
       ASSERT_TRUE(mesh.IsSkinned());
       EXPECT_EQ(mesh.m_PaletteLength, 2);
       EXPECT_EQ(mesh.m_pPalette[1], 5);
       // The influence keeps the palette index 1; it is not replaced by bone 5.
       EXPECT_EQ(mesh.m_pInfluences[3].bones[0], 1);
       // The bind pose is a copy of the vertices as read, which skinning needs as its unchanging
       // source.
       EXPECT_EQ(mesh.m_pBindPose[3].position[0], 1.0f);
       EXPECT_EQ(mesh.m_pBindPose[3].normal[2], -1.0f);
     }},
    {"ZeroMaterialSetsReadAsOne",
     [] {
       hx::data::BrmModel model = QuadModel();
       // A count of zero is raised to one, so the current set 0 exists.
       model.setCount = 0;
       return model;
     },
     [](CBRG_Model& m) {
       EXPECT_EQ(m.m_SetCount, 1);
       EXPECT_EQ(m.m_CurrentSet, 0);
     }},
    {"MaterialChunkEndingAfterSetZerosNames",
     [] {
       hx::data::BrmModel model = TwoSetModel();
       // Without a user shader name the material chunk stops right after set 0's texture name.
       // Ending there is allowed, and the remaining sets are simply empty.
       model.materials[0].sets[0].userShader.reset();
       return model;
     },
     [](CBRG_Model& m) {
       // Set 0 is bound (names gone); sets 1 and 2 stay empty.
       EXPECT_EQ(m.Material(0, 0)->userShader, nullptr);
       // Set 0 got its texture name before the chunk ended, so it still counts one texture.
       EXPECT_EQ(m.Material(0, 0)->textureCount, 1);
       EXPECT_EQ(m.Material(1, 0)->names, nullptr);
       EXPECT_EQ(m.Material(2, 0)->names, nullptr);
     }},
    {"LaterSetsKeepTheirNamesUnbound", TwoSetModel,
     [](CBRG_Model& m) {
       // Only set 0 is bound during the read. Later sets hold their names until they are needed.
       ASSERT_NE(m.Material(1, 0)->names, nullptr);
       EXPECT_STREQ(m.Material(1, 0)->names->textures[0], "b.tga");
       EXPECT_EQ(m.Material(2, 0)->untextured, 0);
     }},
    {"ColoursBecomeFloatsPerChannel",
     [] {
       hx::data::BrmModel model = QuadModel();
       // The bytes are alpha, red, green, blue: 0x80 gives alpha 128 / 255, 0xFF red 1, 0x00 green
       // 0 and 0x33 blue 51 / 255 = 0.2.
       model.materials[0].sets[0].diffuse = 0x80FF0033;
       model.materials[0].sets[0].power = 12.0f;
       model.materials[0].sets[0].stageShader = 0x10005;
       return model;
     },
     [](CBRG_Model& m) {
       const platform::gfx::D3DMATERIAL9& c = m.Material(0, 0)->colour;
       EXPECT_FLOAT_EQ(c.Diffuse.r, 1.0f);
       EXPECT_FLOAT_EQ(c.Diffuse.g, 0.0f);
       EXPECT_FLOAT_EQ(c.Diffuse.b, 0x33 / 255.0f);
       EXPECT_FLOAT_EQ(c.Diffuse.a, 0x80 / 255.0f);
       EXPECT_EQ(c.Power, 12.0f);
       EXPECT_EQ(m.Material(0, 0)->untextured, 1);
       // Only the low 16 bits of 0x10005 are kept, which leaves 5.
       EXPECT_EQ(m.m_pMeshes[0].m_Item.stageShader, 5);
     }},
    {"ShortBoxRecordsFollowNoBone",
     [] {
       hx::data::BrmModel model = QuadModel();
       model.boxes = {BrmBox{}, BrmBox{}};
       // The short record has no room for a bone, so this 4 is lost and the box reads back as -1.
       model.boxes[1].bone = 4;
       model.shortBoxes = true;
       return model;
     },
     [](CBRG_Model& m) {
       ASSERT_EQ(m.m_Boxes.m_Count, 2u);
       EXPECT_EQ(m.m_Boxes.m_pBoxes[1].bone, -1);
     }},
    {"LongBoxRecordsKeepBoneAndBindFrame",
     [] {
       hx::data::BrmModel model = QuadModel();
       model.boxes = {BrmBox{}};
       model.boxes[0].bone = 4;
       // Element 12 of the file's flat matrix becomes row 3, column 0 of the bind frame.
       model.boxes[0].frame[12] = 7.0f;
       return model;
     },
     [](CBRG_Model& m) {
       ASSERT_EQ(m.m_Boxes.m_Count, 1u);
       EXPECT_EQ(m.m_Boxes.m_pBoxes[0].bone, 4);
       EXPECT_EQ(m.m_Boxes.m_pBoxes[0].bindFrame.m[3][0], 7.0f);
     }},
    {"BoxChunkWithNoBoxesCarriesNothing",
     [] {
       hx::data::BrmModel model = QuadModel();
       // Chunk type 2 holds boxes. The count is 0, and the three bytes after it are ignored; with
       // a count of 1 the same sort of leftover is refused further down.
       model.extraChunks.push_back({2, {0, 0, 0, 0, 1, 2, 3}});
       return model;
     },
     [](CBRG_Model& m) { EXPECT_EQ(m.m_Boxes.m_Count, 0u); }},
    {"SecondSlotChunkReplacesTheFirst",
     [] {
       hx::data::BrmModel model = QuadModel();
       // The second chunk must discard the first one's records and slots, so slot 1 is empty
       // afterwards. Its bone 0x10003 is cut to the low 16 bits, 3.
       model.slotChunks = {{BrmSlot{1, 2, {}}, BrmSlot{2, 2, {}}}, {BrmSlot{9, 0x10003, {}}}};
       return model;
     },
     [](CBRG_Model& m) {
       ASSERT_NE(m.m_pSlots, nullptr);
       EXPECT_EQ(m.m_pSlots->m_Count, 1u);
       EXPECT_EQ(m.m_pSlots->m_pSlots[1], nullptr);
       ASSERT_NE(m.m_pSlots->m_pSlots[9], nullptr);
       EXPECT_EQ(m.m_pSlots->m_pSlots[9]->bone, 3);
     }},
    {"LevelWithNoTrianglesStillStoresItsVertexList",
     [] {
       hx::data::BrmModel model = QuadModel();
       // The first level has no triangle indices but two vertices; the second has one triangle. An
       // empty index list must not make the reader drop the vertex list.
       model.levels = {{BrmLevel{{}, {0, 1}}, BrmLevel{{0, 1, 2}, {0, 1, 2}}}};
       model.levelsFirst = true;
       return model;
     },
     [](CBRG_Model& m) {
       EXPECT_EQ(m.m_LodCount, 2);
       const MeshLodEntry& first = m.m_pMeshes[0].m_pLods[0];
       EXPECT_EQ(first.indexCount, 0);
       // No array is made for zero indices, so code that walks a level has to go by the count and
       // not by the pointer.
       EXPECT_EQ(first.indices, nullptr);
       EXPECT_EQ(first.vertexCount, 2);
       EXPECT_EQ(m.m_pMeshes[0].m_pLods[1].indices[2], 2);
     }},
    {"ModelBoxIsTheUnionOfTheMeshBoxes",
     [] {
       hx::data::BrmModel model = QuadModel();
       // The first quad spans 0 to 1 both ways and this one x 4 to 6 and y -2 to 0. Together they
       // give x 0 to 6, centre 3 and half 3, and y -2 to 1, centre -0.5 and half 1.5.
       model.meshes.push_back(QuadMesh("far", 4.0f, -2.0f, 2.0f));
       return model;
     },
     [](CBRG_Model& m) {
       EXPECT_FLOAT_EQ(m.m_BoxCentre[0], 3.0f);
       EXPECT_FLOAT_EQ(m.m_BoxHalf[0], 3.0f);
       EXPECT_FLOAT_EQ(m.m_BoxCentre[1], -0.5f);
       EXPECT_FLOAT_EQ(m.m_BoxHalf[1], 1.5f);
     }},
};

class ModelReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ModelReadTest, ReadsTheFileAsDescribed) {
  // One model serves both pools, so the second round also shows that Release leaves it ready for
  // another Read.
  CBRG_Model model;
  for (int32_t pool : {0, 1}) {
    ASSERT_EQ(ReadInto(model, WriteBrm(GetParam().make()), pool), S_OK) << "pool " << pool;
    GetParam().check(model);
    model.Release();
  }
}
INSTANTIATE_TEST_SUITE_P(Files, ModelReadTest, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ModelReadTest, TheIdOfALoadedModelMustMatch) {
  hx::data::BrmModel file = QuadModel();
  file.modelId = 77;
  CBRG_Model model;
  ASSERT_EQ(ReadInto(model, WriteBrm(file)), S_OK);
  EXPECT_EQ(model.m_ModelId, 77u);
  file.modelId = 78;
  // The model still holds id 77, so a file with id 78 is refused; after Release any id is accepted
  // again.
  EXPECT_EQ(ReadInto(model, WriteBrm(file)), E_FAIL);
  model.Release();
  EXPECT_EQ(ReadInto(model, WriteBrm(file)), S_OK);
}

// ---- Refused files -------------------------------------------------------------------------

struct BadCase {
  const char* name;
  std::function<std::vector<uint8_t>()> make;
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// Overwrites one 32-bit word of a finished file. The data around it stays as it was, so a patched
// count or size no longer agrees with what follows.
std::vector<uint8_t> Patched(const hx::data::BrmModel& file, size_t offset, uint32_t value) {
  std::vector<uint8_t> image = WriteBrm(file);
  hx::test::PatchU32(image, offset, value);
  return image;
}

// Applies one change to a fresh quad, so each bad file differs from a good one in a single
// respect.
hx::data::BrmModel With(std::function<void(hx::data::BrmModel&)> change) {
  hx::data::BrmModel model = QuadModel();
  change(model);
  return model;
}

// Versions 102 to 105 are readable, so 101 and 106 are the nearest ones outside. A chunk's size
// counts its own eight-byte header, which makes 7 too small. The quad has four vertices: a count
// of 5 runs past the chunk and index 4 is the first bad one. The face count lies after the vertex
// count's 4 bytes and four vertices of 44 bytes each.
const BadCase kBadCases[] = {
    {"WrongMagic", [] { return Patched(QuadModel(), 0, 0x4D475241); }},
    {"Version101", [] { return WriteBrm(QuadModel(101)); }},
    {"Version106", [] { return WriteBrm(QuadModel(106)); }},
    {"NoMeshes", [] { return WriteBrm(With([](auto& m) { m.meshCount = 0; })); }},
    {"ShortHeader", [] { return std::vector<uint8_t>{'B', 'R', 'G', 'M', 105, 0}; }},
    {"MeshCountTheImageCannotHold", [] { return WriteBrm(With([](auto& m) { m.meshCount = 0x40000000; })); }},
    {"MaterialRecordsTheImageCannotHold", [] {
       return WriteBrm(With([](auto& m) {
         // Either count alone is modest, but 40000 materials times 40000 sets asks for
         // 1,600,000,000 records, so the product has to be checked before allocating.
         m.materialCount = 40000;
         m.setCount = 40000;
       }));
     }},
    {"ChunkSizeBelowEight", [] { return Patched(QuadModel(), hx::test::kFirstChunk + 4, 7); }},
    {"ChunkPastTheImage", [] { return Patched(QuadModel(), hx::test::kFirstChunk + 4, 0x7FFFFFFF); }},
    {"TrailingPartialChunkHeader", [] {
       std::vector<uint8_t> image = WriteBrm(QuadModel());
       // Three bytes cannot hold a chunk header of eight, and the reader must not take them as the
       // end of the file.
       image.insert(image.end(), {1, 0, 0});
       return image;
     }},
    {"MoreMeshChunksThanMeshes", [] {
       return WriteBrm(With([](auto& m) {
         m.meshes.push_back(m.meshes[0]);
         // The header promises one mesh while two mesh chunks follow, so storing the second would
         // write past the array.
         m.meshCount = 1;
       }));
     }},
    {"MoreMaterialChunksThanMaterials", [] {
       return WriteBrm(With([](auto& m) {
         m.materials.push_back(m.materials[0]);
         // The same mismatch for materials: room for one and chunks for two.
         m.materialCount = 1;
       }));
     }},
    {"ZeroVertices", [] { return Patched(QuadModel(), hx::test::kMeshVertexCount, 0); }},
    {"MoreThan65536Vertices", [] { return Patched(QuadModel(), hx::test::kMeshVertexCount, 65537); }},
    {"VerticesPastTheChunk", [] { return Patched(QuadModel(), hx::test::kMeshVertexCount, 5); }},
    {"ZeroFaces", [] { return WriteBrm(With([](auto& m) { m.meshes[0].indices.clear(); })); }},
    {"IndexNotBelowTheVertexCount", [] { return WriteBrm(With([](auto& m) { m.meshes[0].indices[4] = 4; })); }},
    {"FacesPastTheChunk", [] { return Patched(QuadModel(), hx::test::kMeshVertexCount + 4 + 4 * 44, 1000); }},
    {"PalettePastTheChunk", [] {
       hx::data::BrmModel model = SkinnedQuad(105);
       // The word claims 5000 entries, but only the two real ones are written.
       model.meshes[0].paletteWord = 5000;
       return WriteBrm(model);
     }},
    {"InfluencesPastTheChunk", [] {
       hx::data::BrmModel model = SkinnedQuad(105);
       // Three influences are left for four vertices, so reading the fourth would leave the chunk.
       model.meshes[0].influences.pop_back();
       return WriteBrm(model);
     }},
    {"InfluenceBoneNotBelowThePalette", [] {
       hx::data::BrmModel model = SkinnedQuad(105);
       // The palette has entries 0 and 1, so 2 is the first bad index. It sits in the second
       // influence place and has a real weight, so a check of the first place alone would miss it.
       model.meshes[0].influences[2].bones[1] = 2;
       model.meshes[0].influences[2].weights[1] = 0.5f;
       return WriteBrm(model);
     }},
    {"NineTextures", [] {
       return WriteBrm(With([](auto& m) { m.materials[0].sets[0].textures.assign(9, "t.tga"); }));
     }},
    {"TextureNamesPastTheChunk", [] {
       std::vector<uint8_t> image = WriteBrm(With([](auto& m) {
         m.materials[0].sets[0].textures = {"t.tga"};
         // Without a user shader name the texture name is the chunk's last field, so the cut falls
         // inside it.
         m.materials[0].sets[0].userShader.reset();
       }));
       // The material chunk is last: cut into its texture name and shorten its size word.
       image.resize(image.size() - 100);
       // The chunk had 8 bytes of header, 28 of fixed fields and 256 of name. The 100 is added
       // back because the image has already been cut.
       const size_t materialChunk = image.size() + 100 - (8 + 28 + 256);
       // The size word is lowered to match the cut, leaving 156 bytes of name. The chunk then fits
       // the image, and the refusal has to come from the check on the name.
       hx::test::PatchU32(image, materialChunk + 4, 8 + 28 + 156);
       return image;
     }},
    {"UserShaderNamePastTheChunk", [] {
       std::vector<uint8_t> image = WriteBrm(QuadModel());
       // Taken before the cut, so no correction is needed. With no textures, the 256 bytes at the
       // end are the user shader name.
       const size_t materialChunk = image.size() - (8 + 28 + 256);
       image.resize(image.size() - 10);
       // Ten bytes are missing, so 246 of the 256 remain and the chunk size agrees with the image.
       hx::test::PatchU32(image, materialChunk + 4, 8 + 28 + 246);
       return image;
     }},
    {"BoxChunkOfNeitherRecordSize", [] {
       // One box is claimed with three bytes behind it, which matches neither the short nor the
       // long record.
       return WriteBrm(With([](auto& m) { m.extraChunks.push_back({2, {1, 0, 0, 0, 9, 9, 9}}); }));
     }},
    {"SlotChunkWithoutRecords", [] { return WriteBrm(With([](auto& m) { m.slotChunks = {{}}; })); }},
    {"SlotTen", [] { return WriteBrm(With([](auto& m) { m.slotChunks = {{BrmSlot{10, 0, {}}}}; })); }},
    {"SlotRecordsPastTheChunk", [] {
       // Chunk type 3 holds slots: the count says two, but only four bytes follow.
       return WriteBrm(With([](auto& m) { m.extraChunks.push_back({3, {2, 0, 0, 0, 1, 0, 0, 0}}); }));
     }},
    {"LevelCountPastTheChunk", [] {
       // Chunk type 4 holds levels. The count is 0x0FFFFFFF, lowest byte first, with nothing
       // behind it, so it must be checked before any level array is made.
       return WriteBrm(With([](auto& m) { m.extraChunks.push_back({4, {0xFF, 0xFF, 0xFF, 0x0F}}); }));
     }},
    {"LevelListPastTheChunk", [] {
       // One level whose list claims three entries, followed by just two bytes.
       return WriteBrm(With([](auto& m) { m.extraChunks.push_back({4, {1, 0, 0, 0, 3, 0, 0, 0, 0, 0}}); }));
     }},
    {"LevelIndexNotBelowTheVertexCount", [] {
       // Level indices obey the same limit as the mesh's own: with four vertices, 4 is already too
       // high.
       return WriteBrm(With([](auto& m) { m.levels = {{BrmLevel{{0, 1, 4}, {0}}}}; }));
     }},
    {"LevelVertexNotBelowTheVertexCount", [] {
       return WriteBrm(With([](auto& m) {
         // The triangle is valid here, so only the check on the level's vertex list can refuse the
         // file.
         m.levels = {{BrmLevel{{0, 1, 2}, {9}}}};
         m.levelsFirst = true;
       }));
     }},
};

class ModelBadFileTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(ModelBadFileTest, IsRefusedAndTheModelReleasesCleanly) {
  const std::vector<uint8_t> image = GetParam().make();
  for (int32_t pool : {0, 1}) {
    // A new model for each pool, so the second attempt does not start from what the first failure
    // left.
    CBRG_Model model;
    EXPECT_EQ(ReadInto(model, image, pool), E_FAIL) << "pool " << pool;
    // Release must cope with whatever a failed read had already allocated, and the mesh count must
    // be back at 0 afterwards.
    model.Release();
    EXPECT_EQ(model.m_MeshCount, 0);
  }
}
INSTANTIATE_TEST_SUITE_P(Files, ModelBadFileTest, ::testing::ValuesIn(kBadCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
