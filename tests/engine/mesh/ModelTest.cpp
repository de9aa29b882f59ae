// Model objects on the recording device: levels of detail, material sets and their textures,
// material fallback, submission, shared buffers with their start-index table, copies, loads.
#include <gtest/gtest.h>

#include "tests/engine/mesh/ModelTestSupport.h"

namespace {

using hx::data::BrmLevel;
using hx::data::BrmMesh;
using hx::data::BrmModel;
using hx::test::QuadMesh;
using hx::test::QuadModel;
using hx::test::TexturedMaterial;
using platform::E_FAIL;
using platform::S_OK;

// Checks CBRG_Model by describing small models in memory, loading them through the fixture's Load
// and then reading the meshes' render items, reference counts and the renderer's own counts. The
// tests start from a plain quad model and change only the levels, materials or meshes they need,
// so the expected numbers can be worked out by hand. SetUp must run first: it starts the renderer
// and writes the texture files that materials name. Resource checks compare with a count taken
// beforehand, so whatever the renderer already holds does not matter.
class ModelTest : public hx::test::ModelFixture {
 protected:
  void SetUp() override { StartWith(Start(WindowedConfig())); }
};

// A mesh of 4 vertices whose faces all use vertices 0, 1, 2.
BrmMesh FanMesh(const char* name, uint32_t faces) {
  BrmMesh mesh = QuadMesh(name, 0.0f, 0.0f, 1.0f);
  // The quad's own indices go first, so the mesh has exactly 3 indices per face: 10 faces give 30,
  // 20 give 60.
  mesh.indices.clear();
  for (uint32_t f = 0; f < faces; ++f) mesh.indices.insert(mesh.indices.end(), {0, 1, 2});
  return mesh;
}

// The indices cycle through 0, 1, 2, so they stay within the three listed vertices whatever the
// count; a count of 0 gives a level that draws nothing.
BrmLevel Level(uint32_t indices) {
  BrmLevel level;
  for (uint32_t i = 0; i < indices; ++i) level.indices.push_back(static_cast<uint16_t>(i % 3));
  level.vertices = {0, 1, 2};
  return level;
}

BrmModel ThreeLevelModel() {
  BrmModel file = QuadModel();
  // The outer list runs over meshes and the inner one over that mesh's levels; the three sizes
  // differ so a test can tell from indexCount which level is active.
  file.levels = {{Level(6), Level(3), Level(0)}};
  return file;
}

// Level 0 is the mesh's own 6 indices and the stored levels count from 1. So 7 clamps to 3, the
// empty last level, 2 picks Level(3) with one triangle, and -2 clamps to 0.
TEST_F(ModelTest, SetLODClampsToTheStoredLevelsAndDoesNothingWithoutLevels) {
  CBRG_Model model;
  ASSERT_EQ(Load(model, ThreeLevelModel()), S_OK);
  model.SetLOD(7);
  EXPECT_EQ(model.m_CurrentLod, 3);
  EXPECT_EQ(model.m_pMeshes[0].m_Item.indexCount, 0);
  model.SetLOD(2);
  EXPECT_EQ(model.m_pMeshes[0].m_Item.indexCount, 3);
  EXPECT_EQ(model.m_pMeshes[0].m_Item.primitiveCount, 1);
  model.SetLOD(-2);
  EXPECT_EQ(model.m_CurrentLod, 0);
  EXPECT_EQ(model.m_pMeshes[0].m_Item.indexCount, 6);

  CBRG_Model plain;
  ASSERT_EQ(Load(plain, QuadModel()), S_OK);
  plain.SetLOD(2);
  EXPECT_EQ(plain.m_CurrentLod, 0);
}

TEST_F(ModelTest, MaterialSetsSwitchTexturesAndASharedTextureStaysLoaded) {
  BrmModel file = QuadModel();
  file.setCount = 2;
  // Material 0: red in set 0, blue in set 1; material 1: green in both.
  file.materials[0] = TexturedMaterial({"red.tga", "blue.tga"});
  // Green appears in both sets, so the switch from set 0 to set 1 has to carry one texture over
  // while red gives way to blue.
  file.materials.push_back(TexturedMaterial({"green.tga", "green.tga"}));
  file.meshes.push_back(QuadMesh("second", 2.0f, 0.0f, 1.0f, 1));
  CBRG_Model model;
  const uint32_t before = Textures();
  ASSERT_EQ(Load(model, file), S_OK);
  // Only the current set is loaded: red and green, not blue.
  EXPECT_EQ(Textures(), before + 2);
  TextureRecord* green = model.m_pMeshes[1].m_Item.textures.textures[0];
  ASSERT_NE(green, nullptr);
  EXPECT_STREQ(model.m_pMeshes[0].m_Item.textures.textures[0]->name, "red.tga");

  model.SetMaterialSet(1);
  EXPECT_EQ(model.m_CurrentSet, 1);
  EXPECT_EQ(model.m_pMeshes[1].m_Item.textures.textures[0], green);  // never released between
  // One reference after the switch: the one taken for set 1 remains and the one from set 0 was
  // given back.
  EXPECT_EQ(green->refCount, 1);
  EXPECT_STREQ(model.m_pMeshes[0].m_Item.textures.textures[0]->name, "blue.tga");
  EXPECT_EQ(Textures(), before + 2);

  model.SetMaterialSet(2);  // the set count: nothing changes
  EXPECT_EQ(model.m_CurrentSet, 1);
  // -1 means no set: textures and user shader are dropped from the items, and a later
  // SetMaterialSet(0) loads them again.
  model.SetMaterialSet(-1);
  EXPECT_EQ(model.m_CurrentSet, -1);
  EXPECT_EQ(model.m_pMeshes[0].m_Item.textures.textures[0], nullptr);
  EXPECT_EQ(model.m_pMeshes[0].m_Item.userShader, nullptr);
  EXPECT_EQ(Textures(), before);
  model.SetMaterialSet(0);
  EXPECT_STREQ(model.m_pMeshes[0].m_Item.textures.textures[0]->name, "red.tga");
  // A set below -1 is no set: the current one is released and -1 kept.
  model.SetMaterialSet(-7);
  EXPECT_EQ(model.m_CurrentSet, -1);
  EXPECT_EQ(model.m_pMeshes[0].m_Item.textures.textures[0], nullptr);
  EXPECT_EQ(Textures(), before);
  model.SetMaterialSet(-2);
  EXPECT_EQ(model.m_CurrentSet, -1);
  // No set is held at this point, so Release must not give back textures a second time.
  model.Release();
  EXPECT_EQ(Textures(), before);
}

TEST_F(ModelTest, AMaterialIndexPastTheMaterialsDrawsWithMaterialZero) {
  BrmModel file = QuadModel();
  // Three different textures show which material was chosen: clamping 7 to the last one would give
  // blue, while the fallback gives red.
  file.materials = {TexturedMaterial({"red.tga"}), TexturedMaterial({"green.tga"}), TexturedMaterial({"blue.tga"})};
  file.meshes[0].material = 7;
  CBRG_Model model;
  ASSERT_EQ(Load(model, file), S_OK);
  EXPECT_EQ(model.m_pMeshes[0].m_MaterialIndex, 0);
  EXPECT_STREQ(model.m_pMeshes[0].m_Item.textures.textures[0]->name, "red.tga");
  EXPECT_EQ(model.m_pMeshes[0].m_Item.material, nullptr);  // textured: no colour material
}

TEST_F(ModelTest, SubmitSkipsMeshesWithoutIndices) {
  BrmModel file = QuadModel();
  file.meshes.push_back(QuadMesh("second", 2.0f, 0.0f, 1.0f));
  // The second mesh's level 1 is empty, so at that level only the first mesh has something to
  // draw.
  file.levels = {{Level(3)}, {Level(0)}};
  CBRG_Model model;
  ASSERT_EQ(Load(model, file), S_OK);
  const uint32_t before = renderer.Frame().objectCount;
  EXPECT_EQ(model.Submit(), 2);
  EXPECT_EQ(renderer.Frame().objectCount, before + 2);
  model.SetLOD(1);
  // The return value is still 2 although one object was queued: it does not drop for skipped
  // meshes, so it can't serve as a count of queued objects.
  EXPECT_EQ(model.Submit(), 2);
  EXPECT_EQ(renderer.Frame().objectCount, before + 3);
  EXPECT_EQ(renderer.Frame().objects[before + 2].object, &model.m_pMeshes[0]);
}

TEST_F(ModelTest, SharedBuffersHoldEveryLevelWithItsStartIndices) {
  BrmModel file = QuadModel();
  file.meshes = {FanMesh("a", 10), FanMesh("b", 20)};
  file.levels = {{Level(12)}, {Level(24)}};
  CBRG_Model model;
  ASSERT_EQ(Load(model, file), S_OK);
  const uint32_t buffers = renderer.BufferCount();
  ASSERT_EQ(model.CreateBuffers(-1), S_OK);
  ASSERT_NE(model.m_pRenderBuffer, nullptr);
  EXPECT_EQ(renderer.BufferCount(), buffers + 1);
  // Levels of both meshes share one index buffer: 30 + 60 for level 0 and 12 + 24 for level 1 make
  // 126.
  EXPECT_EQ(model.m_pRenderBuffer->indexCount, 126);
  EXPECT_EQ(model.m_pRenderBuffer->vertexCount, 8);
  EXPECT_EQ(model.m_pRenderBuffer->vertexData, nullptr);
  // The table runs level by level, and by mesh within a level, so an entry sits at level * 2 +
  // mesh. Each start is the sum of the counts before it: 0, 30, 30 + 60 = 90, 90 + 12 = 102.
  EXPECT_EQ(std::vector<int32_t>(model.m_pStartIndices, model.m_pStartIndices + 4),
            (std::vector<int32_t>{0, 30, 90, 102}));
  // The second mesh keeps its own vertex numbers 0 to 3; the base of 4 skips the first mesh's
  // vertices.
  EXPECT_EQ(model.m_pMeshes[1].m_Item.baseVertex, 4);
  EXPECT_EQ(model.m_pMeshes[1].m_Item.startIndex, 30);
  model.SetLOD(1);
  EXPECT_EQ(model.m_pMeshes[0].m_Item.startIndex, 90);
  EXPECT_EQ(model.m_pMeshes[1].m_Item.startIndex, 102);
  EXPECT_EQ(model.m_pMeshes[1].m_Item.indexCount, 24);
  EXPECT_EQ(model.m_pMeshes[1].m_Item.buffer, model.m_pRenderBuffer);

  RenderBuffer* first = model.m_pRenderBuffer;
  EXPECT_EQ(model.CreateBuffers(3), S_OK);  // a second call changes nothing
  EXPECT_EQ(model.m_pRenderBuffer, first);
  // The 3 passed to the repeated call did not reach the items either.
  EXPECT_EQ(model.m_pMeshes[0].m_Item.stageShader, 0);
  EXPECT_EQ(renderer.BufferCount(), buffers + 1);
  model.Release();
  EXPECT_EQ(renderer.BufferCount(), buffers);
}

TEST_F(ModelTest, MeshesThatDisagreeOnTangentVerticesGetNoBuffers) {
  BrmModel file = QuadModel();
  file.meshes.push_back(QuadMesh("second", 2.0f, 0.0f, 1.0f));
  CBRG_Model model;
  ASSERT_EQ(Load(model, file), S_OK);
  // Only the second mesh gets tangent vertices, so the two no longer agree and one shared buffer
  // can't serve both.
  model.m_pMeshes[1].BuildTangentVertices();
  EXPECT_EQ(model.CreateBuffers(-1), E_FAIL);
  EXPECT_EQ(model.m_pRenderBuffer, nullptr);
  CBRG_Model empty(&renderer);
  EXPECT_EQ(empty.CreateBuffers(-1), E_FAIL);
}

TEST_F(ModelTest, ACopyAnimatesItsTextureOnItsOwnAndKeepsItsOwnLevelPools) {
  BrmModel file = ThreeLevelModel();
  file.materials[0] = TexturedMaterial({"anim.tex"});
  file.materials[0].sets[0].userShader = "shiny.ush";
  CBRG_Model source;
  ASSERT_EQ(Load(source, file), S_OK);
  CBRG_AnimatedTexture* original = source.m_pMeshes[0].m_Item.textures.animated[0];
  ASSERT_NE(original, nullptr);
  CBRG_UserShader* shader = source.m_pMeshes[0].m_Item.userShader;
  ASSERT_NE(shader, nullptr);

  CBRG_Model copy;
  ASSERT_EQ(copy.CopyFrom(source, 1), S_OK);
  CBRG_AnimatedTexture* own = copy.m_pMeshes[0].m_Item.textures.animated[0];
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, original);
  EXPECT_EQ(copy.m_pMeshes[0].m_Item.userShader, shader);
  EXPECT_EQ(shader->m_RefCount, 2);
  // Both animations are put at frame 0, time 0. The first frame lasts 0.5 s, so asking the copy
  // for 0.6 s moves it to frame 1, and the original must not follow.
  original->m_CurrentFrame = 0;
  original->m_LastSwitch = 0.0f;
  own->m_CurrentFrame = 0;
  own->m_LastSwitch = 0.0f;
  own->GetFrame(0.6f);
  EXPECT_EQ(own->m_CurrentFrame, 1);
  EXPECT_EQ(original->m_CurrentFrame, 0);

  EXPECT_NE(copy.m_pLodIndexPool, nullptr);
  EXPECT_NE(copy.m_pLodIndexPool, source.m_pLodIndexPool);
  EXPECT_EQ(copy.m_pMeshes[0].m_Borrowed, 1);
  copy.SetLOD(1);
  EXPECT_EQ(copy.m_pMeshes[0].m_Item.indexCount, 6);
  source.Release();  // the copy keeps working on its own data
  copy.SetLOD(2);
  EXPECT_EQ(copy.m_pMeshes[0].m_Item.indexData[2], 2);
  copy.Release();
  // The user shader was shared with a count of 2, so the cache empties only once source and copy
  // have both released it.
  EXPECT_EQ(renderer.UserShaderCache().Count(), 0u);
}

TEST_F(ModelTest, LoadByNameReadsFilesAndNeverResources) {
  dir.Write("quad.brm", hx::test::AsString(hx::data::WriteBrm(QuadModel())));
  CBRG_Model model(&renderer);
  // The file exists, so this refusal comes from the third argument alone; the same model still
  // loads after two failed calls.
  EXPECT_EQ(model.LoadByName(&fileSystem, "quad.brm", 1, 1), E_FAIL);
  EXPECT_EQ(model.LoadByName(&fileSystem, "missing.brm", 0, 1), E_FAIL);
  ASSERT_EQ(model.LoadByName(&fileSystem, "quad.brm", 0, 1), S_OK);
  EXPECT_EQ(model.GetVertexCount(), 4u);
  EXPECT_EQ(model.GetFaceCount(), 2u);
  EXPECT_EQ(model.GetIndexCount(), 6u);
}

}  // namespace
