// Software skinning: weights and their end rule, levels, normal modes, untouched meshes, the
// agreement of the SSE and scalar routines, and the start-up step that selects one.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "foundation/MathLib.h"
#include "engine/core/Startup.h"
#include "engine/mesh/Model.h"
#include "engine/mesh/Skinning.h"
#include "tests/common/ModelFiles.h"

namespace {

using hx::data::BrmInfluence;
using hx::data::BrmLevel;
using hx::data::BrmModel;
using platform::S_OK;

// Poses small generated meshes with software skinning and compares the vertices with known
// results. A mesh is written to a model image and read back with Read; a skinned one then needs a
// destination buffer and a passed CheckSkeleton before Skin writes anything. A table of cases runs
// through both the SSE and the scalar routine, a random mesh compares the two directly, and the
// last test covers the start-up step that picks one. The selected routine is global state, so
// tests that change it reset it at the end.
constexpr int kBones = 3;

// Bone 0 moves by +10 x, bone 1 by +20 y, bone 2 turns a quarter about z (x -> y) and moves
// by +4 z. The palette maps local bone i to skeleton bone i.
void Bones(CBRG_Matrix* bones) {
  bones[0].SetTranslation(10, 0, 0);
  bones[1].SetTranslation(0, 20, 0);
  bones[2].SetRotationZ(-1.5707963f);
  // Row 3 holds the translation, so with the turn above bone 2 takes the test vertex (1, 0, 0) to
  // (0, 1, 4) and its normal to (0, 1, 0).
  bones[2].m[3][2] = 4.0f;
}

// The copies are not bounds-checked, so neither list may be longer than the four slots of its
// array.
BrmInfluence Influence(std::initializer_list<float> weights, std::initializer_list<uint8_t> bones = {0, 1, 2, 0}) {
  BrmInfluence influence;
  std::copy(weights.begin(), weights.end(), influence.weights);
  std::copy(bones.begin(), bones.end(), influence.bones);
  return influence;
}

// One vertex at (1, 0, 0) with normal (1, 0, 0) per influence.
BrmModel SkinnedFile(const std::vector<BrmInfluence>& influences, bool levels) {
  BrmModel file = hx::test::QuadModel();
  hx::data::BrmMesh& mesh = file.meshes[0];
  // There are at least three vertices because the one triangle below indexes 0, 1 and 2.
  mesh.vertices.assign(influences.size() < 3 ? 3 : influences.size(), hx::data::BrmVertex{});
  for (auto& v : mesh.vertices) {
    v.position[0] = 1.0f;
    v.normal[0] = 1.0f;
    v.normal[1] = 0.0f;
  }
  mesh.indices = {0, 1, 2};
  mesh.palette = {0, 1, 2};
  mesh.influences = influences;
  // Vertices without an influence of their own ride on bone 0 at full weight, so the influence
  // array always matches the vertex array in length.
  mesh.influences.resize(mesh.vertices.size(), Influence({1.0f}));
  if (levels) {
    std::vector<uint16_t> all;
    for (size_t i = 0; i < mesh.vertices.size(); ++i) all.push_back(static_cast<uint16_t>(i));
    // The outer list is per mesh, the inner one holds levels 1 to 3. Each level names the full
    // triangle and every vertex, so vertex 0 is posed whichever level a case asks for.
    file.levels = {{BrmLevel{{0, 1, 2}, all}, BrmLevel{{0, 1, 2}, all}, BrmLevel{{0, 1, 2}, all}}};
  }
  return file;
}

// The influence goes to vertex 0, level and firstBoneNormals are passed to Skin, and position and
// normal are what vertex 0 must then hold.
struct SkinCase {
  const char* name;
  BrmInfluence influence;
  int32_t level;
  int32_t firstBoneNormals;
  float position[3];
  float normal[3];
};
// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const SkinCase& c, std::ostream* os) { *os << c.name; }

// For ThreeWeightsWithTheTurn the bones give (11, 0, 0), (1, 20, 0) and (0, 1, 4); weighted by
// 0.5, 0.25 and 0.25 they sum to (5.75, 5.25, 1). Normals use the rotation alone: 0.5 + 0.25 along
// x and 0.25 along y. With the flag at level 0, or at levels 1 and 2, the normal comes from the
// first bone at full weight, while positions still blend.
const SkinCase kSkinCases[] = {
    // The zero second weight ends the sum: the first bone alone.
    {"ZeroSecondWeightEndsTheSum", Influence({1.0f, 0.0f, 0.5f, 0.5f}), 0, 0, {11, 0, 0}, {1, 0, 0}},
    {"SingleHalfWeightIsNotRenormalised", Influence({0.5f}), 0, 0, {5.5f, 0, 0}, {0.5f, 0, 0}},
    {"TwoHalvesBlend", Influence({0.5f, 0.5f}), 0, 0, {6, 10, 0}, {1, 0, 0}},
    {"ThreeWeightsWithTheTurn", Influence({0.5f, 0.25f, 0.25f}), 0, 0, {5.75f, 5.25f, 1}, {0.75f, 0.25f, 0}},
    {"FirstBoneNormalsFlag", Influence({0.5f, 0.5f}, {2, 1, 0, 0}), 0, 1, {0.5f, 10.5f, 2}, {0, 1, 0}},
    {"Level1WeightsPositionsFirstBoneNormals", Influence({0.5f, 0.5f}, {2, 0, 0, 0}), 1, 0, {5.5f, 0.5f, 2}, {0, 1, 0}},
    {"Level2IgnoresTheFlagLikeLevel1", Influence({0.5f, 0.5f}, {2, 0, 0, 0}), 2, 1, {5.5f, 0.5f, 2}, {0, 1, 0}},
    {"Level3IsRigid", Influence({0.5f, 0.5f}, {1, 0, 0, 0}), 3, 0, {1, 20, 0}, {1, 0, 0}},
    {"LevelPastTheMeshLevelsSkinsEverything", Influence({0.5f, 0.5f}), 4, 0, {6, 10, 0}, {1, 0, 0}},
};

class SkinTest : public ::testing::TestWithParam<std::tuple<SkinCase, bool>> {
 protected:
  void SetUp() override { SetSkinningRoutine(std::get<1>(GetParam()) ? SkinVerticesSSE : SkinVerticesFPU); }
  // Null puts the scalar routine back, as the start-up test below relies on.
  void TearDown() override { SetSkinningRoutine(nullptr); }
};

TEST_P(SkinTest, WritesThePosedPositionAndNormal) {
  const SkinCase& c = std::get<0>(GetParam());
  CBRG_Model model;
  const std::vector<uint8_t> image = hx::data::WriteBrm(SkinnedFile({c.influence}, true));
  ASSERT_EQ(model.Read(image.data(), image.size(), 1), S_OK);
  CBRG_Mesh& mesh = model.m_pMeshes[0];
  std::vector<StandardVertex> out(static_cast<size_t>(mesh.m_VertexCount));
  // Skinning must write only position and normal; this marker shows at the end whether the colour
  // was overwritten.
  for (StandardVertex& v : out) v.colour = 0x12345678;
  mesh.m_pSkinDestination = out.data();
  ASSERT_EQ(model.CheckSkeleton(kBones, nullptr), 0u);
  CBRG_Matrix bones[kBones];
  Bones(bones);
  mesh.Skin(bones, c.level, c.firstBoneNormals);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(out[0].position[i], c.position[i], 1e-5f) << "position " << i;
    EXPECT_NEAR(out[0].normal[i], c.normal[i], 1e-5f) << "normal " << i;
  }
  EXPECT_EQ(out[0].colour, 0x12345678u);
}
INSTANTIATE_TEST_SUITE_P(Cases, SkinTest, ::testing::Combine(::testing::ValuesIn(kSkinCases), ::testing::Bool()),
                         [](const auto& info) {
                           // The suffix keeps the names unique, since Combine runs each case once
                           // per routine.
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_SSE" : "_Scalar");
                         });

TEST(SkinningTest, UnskinnedUncheckedAndTangentMeshesAreLeftUntouched) {
  CBRG_Matrix bones[kBones];
  Bones(bones);
  std::vector<StandardVertex> out(4);
  // The value 99 cannot come from posing these meshes, so finding it again proves that nothing was
  // written.
  out[0].position[0] = 99.0f;
  // A rigid mesh.
  CBRG_Model rigid;
  std::vector<uint8_t> image = hx::data::WriteBrm(hx::test::QuadModel());
  ASSERT_EQ(rigid.Read(image.data(), image.size(), 1), S_OK);
  rigid.m_pMeshes[0].m_pSkinDestination = out.data();
  rigid.m_pMeshes[0].Skin(bones, 0, 0);
  EXPECT_EQ(out[0].position[0], 99.0f);
  // A skinned mesh before a skeleton check, after a failed one, and with tangent vertices.
  CBRG_Model skinned;
  image = hx::data::WriteBrm(SkinnedFile({Influence({1.0f})}, false));
  ASSERT_EQ(skinned.Read(image.data(), image.size(), 1), S_OK);
  CBRG_Mesh& mesh = skinned.m_pMeshes[0];
  mesh.m_pSkinDestination = out.data();
  mesh.Skin(bones, 0, 0);
  EXPECT_EQ(out[0].position[0], 99.0f);
  // Two bones cover only indices 0 and 1. The failed check must leave the mesh as unskinnable as
  // it was before any check.
  EXPECT_EQ(skinned.CheckSkeleton(2, nullptr), 1u);  // palette names bone 2
  mesh.Skin(bones, 0, 0);
  EXPECT_EQ(out[0].position[0], 99.0f);
  // The check passes first, so that the tangent vertices are the only reason left for Skin to do
  // nothing.
  ASSERT_EQ(skinned.CheckSkeleton(kBones, nullptr), 0u);
  mesh.BuildTangentVertices();
  mesh.Skin(bones, 0, 0);
  EXPECT_EQ(out[0].position[0], 99.0f);
}

TEST(SkinningTest, SSEAndScalarAgreeOnRandomMeshes) {
  std::mt19937 random(12345);
  std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::uniform_int_distribution<int> bone(0, 7);
  constexpr int kVertices = 500;
  BrmModel file = hx::test::QuadModel();
  hx::data::BrmMesh& mesh = file.meshes[0];
  mesh.vertices.resize(kVertices);
  mesh.influences.resize(kVertices);
  mesh.palette = {0, 1, 2, 3, 4, 5, 6, 7};
  for (int v = 0; v < kVertices; ++v) {
    for (int i = 0; i < 3; ++i) {
      mesh.vertices[v].position[i] = coordinate(random);
      mesh.vertices[v].normal[i] = unit(random);
    }
    float left = 1.0f;
    for (int i = 0; i < 4; ++i) {
      mesh.influences[v].bones[i] = static_cast<uint8_t>(bone(random));
      // Each weight takes a random share of what is left and the last takes the rest, so the four
      // sum to 1: shares of 0.4, 0.5 and 0.5 give 0.4, 0.3, 0.15 and 0.15.
      const float w = i == 3 ? left : left * unit(random);
      mesh.influences[v].weights[i] = w;
      left -= w;
    }
  }
  mesh.indices = {0, 1, 2};
  std::vector<CBRG_Matrix> bones(8);
  for (CBRG_Matrix& m : bones) {
    // The order in which the three arguments draw their numbers is up to the compiler, so the
    // poses may differ between builds. The test compares the routines only with each other and
    // does not depend on it.
    m.SetEulerRotation(unit(random) * 3, unit(random) * 3, unit(random) * 3);
    m.SetRow(3, CBRG_Vector3{coordinate(random), coordinate(random), coordinate(random)});
  }
  CBRG_Model model;
  const std::vector<uint8_t> image = hx::data::WriteBrm(file);
  ASSERT_EQ(model.Read(image.data(), image.size(), 1), S_OK);
  ASSERT_EQ(model.CheckSkeleton(8, nullptr), 0u);
  CBRG_Mesh& skinned = model.m_pMeshes[0];
  for (int32_t flag : {0, 1}) {
    std::vector<StandardVertex> scalar(kVertices);
    std::vector<StandardVertex> sse(kVertices);
    // Both routines write through the mesh's destination pointer, so it is switched before each
    // call to keep the two results apart.
    skinned.m_pSkinDestination = scalar.data();
    SkinVerticesFPU(&skinned, bones.data(), 0, flag);
    skinned.m_pSkinDestination = sse.data();
    SkinVerticesSSE(&skinned, bones.data(), 0, flag);
    for (int v = 0; v < kVertices; ++v) {
      for (int i = 0; i < 3; ++i) {
        // The tolerance grows with the value, as float rounding does: at 80 it is 0.0008, and
        // below 1 it stays at 0.00001.
        const float scale = std::max(1.0f, std::abs(scalar[v].position[i]));
        ASSERT_NEAR(sse[v].position[i], scalar[v].position[i], 1e-5f * scale) << v;
        ASSERT_NEAR(sse[v].normal[i], scalar[v].normal[i], 1e-5f * std::max(1.0f, std::abs(scalar[v].normal[i])))
            << v;
      }
    }
  }
}

TEST(SkinningTest, TheStartUpStepChoosesByTheProcessor) {
  for (int sse : {0, 1}) {
    SetSSESupportForTest(sse);
    SetSkinningRoutine(nullptr);
    CBRG_StartupSequence sequence;
    AddModelStartupSteps(sequence);
    ASSERT_EQ(sequence.StepCount(), 1u);
    EXPECT_STREQ(sequence.StepAt(0).name, "model-code SSE routines");
    // Adding the step must not select anything yet; the choice is made only when the sequence
    // starts.
    EXPECT_EQ(g_pfnSkinVertices, SkinVerticesFPU);
    sequence.Start();
    EXPECT_EQ(g_pfnSkinVertices, sse ? SkinVerticesSSE : SkinVerticesFPU);
  }
  // The processor override and the routine both outlive the test, so neither may stay at the
  // values used in the loop.
  SetSSESupportForTest(-1);
  SetSkinningRoutine(nullptr);
}

}  // namespace
