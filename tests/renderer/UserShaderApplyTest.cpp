// A user shader's per-object effects at the flush: bump-environment matrix, reflection,
// refraction, bump mapping, sphere map, vertex waves and texture-coordinate matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "foundation/MathLib.h"
#include "renderer/GeometryBuffer.h"
#include "renderer/TangentFrames.h"
#include "renderer/UserShaderEffects.h"
#include "tests/renderer/MaterialsTestSupport.h"

namespace {

// A turn cut into 256 steps gives about 0.0245 radians a step, and a sine changes by no more than
// its angle does, so tests scale this bound by the wave's amplitude.
constexpr float kTableStep = 6.2831853f / 256.0f;  // largest error of a table sine, about

// A queue entry's view of one object with per-frame texture-matrix arrays of a small capacity.
class UserShaderApplyTest : public ::testing::Test {
 protected:
  static constexpr int kCapacity = 8;

  // frame and target keep pointers to the fixture's members, so a test may change light, world or
  // view afterwards without wiring them again. inverseView is a computed copy, though, and has to
  // be rebuilt after view changes.
  void SetUp() override {
    InitMathLibrary();
    for (int s = 0; s < 4; ++s) {
      arrays[s] = FrameMatrixArray{storage[s], 1, kCapacity};  // one identity, as each frame starts
      entryMatrices[s] = &storage[s][0];
      frame.textureMatrices[s] = &arrays[s];
    }
    view.SetTranslation(0, 0, 5);
    view.Inverse(&inverseView);
    inverseRotation.SetRotationY(0.5f);
    frame.inverseView = &inverseView;
    frame.inverseViewRotation = &inverseRotation;
    MakeQuad();
    // A copy, so it has to follow MakeQuad, and a test that rebuilds the geometry's vertices
    // copies it again.
    item = geometry.m_Item;
    target.object = &geometry;
    target.item = &item;
    target.worldMatrix = &world;
    target.textureMatrices = entryMatrices;
  }

  // Four standard vertices in the xy plane facing -z, two triangles.
  void MakeQuad() {
    auto* vertices = new StandardVertex[4]{};
    // Corner i has x = i % 2 and y = i / 2; the wave tests rebuild the rest positions from this
    // rule, so the order matters.
    const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
      vertices[i].position[0] = corners[i][0];
      vertices[i].position[1] = corners[i][1];
      vertices[i].normal[2] = -1.0f;
      vertices[i].uv0[0] = corners[i][0];
      vertices[i].uv0[1] = corners[i][1];
    }
    geometry.SetGeometry(vertices, 4, new uint16_t[6]{0, 1, 2, 2, 1, 3}, 6);
  }

  std::unique_ptr<CBRG_UserShader> Shader(const char* text) {
    auto shader = files.Parse(text);
    EXPECT_NE(shader, nullptr) << text;
    return shader;
  }
  void Apply(CBRG_UserShader& shader, float time) { shader.Apply(frame, light, target, time); }

  hx::test::MaterialFiles files;
  CBRG_Matrix storage[4][kCapacity];
  FrameMatrixArray arrays[4];
  CBRG_Matrix* entryMatrices[4] = {};
  CBRG_Matrix view, inverseView, inverseRotation, world;
  UserShaderFrame frame;
  platform::gfx::D3DLIGHT9 light{};
  CBRG_GeometryBuffer geometry;
  RenderItem item;
  UserShaderTarget target;
};

void ExpectMatrix(const CBRG_Matrix& actual, const CBRG_Matrix& expected, float tolerance = 1e-5f) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tolerance) << r << "," << c;
}

// Rows {0.5, 0, 0, 0}, {0, -0.5, 0, 0}, {0, 0, 0, 0}, {0.5, 0.5, 1, 1}.
CBRG_Matrix SphereMap() {
  // For a row vector (x, y, z, 1) this gives u = 0.5x + 0.5 and v = 0.5 - 0.5y: x = -1 maps to 0,
  // x = 1 to 1, and y = 1 to v = 0.
  const float rows[16] = {0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, 0, 0, 0.5f, 0.5f, 1, 1};
  CBRG_Matrix m(0);
  std::memcpy(m.m, rows, sizeof(rows));
  return m;
}

TEST_F(UserShaderApplyTest, PlainShaderChangesNothing) {
  auto shader = Shader("blend ONE ONE sort true");
  Apply(*shader, 3.0f);
  for (int s = 0; s < 4; ++s) {
    EXPECT_EQ(arrays[s].count, 1);
    EXPECT_EQ(entryMatrices[s], &storage[s][0]);
  }
  EXPECT_EQ(item.vertexData, geometry.m_pVertices);
}

// The first modifier drives U and the second V: linear gives 0 + 0.5 * 2 = 1 and the wave 0.1 *
// sin(2), about 0.091. Both go in row 2 because a two-component coordinate enters the texture
// transform as (u, v, 1).
TEST_F(UserShaderApplyTest, LinearAndWaveformMoveUAndV) {
  auto shader = Shader("uvmod 0 ( linear 0 0.5 1 waveform 0.1 1 0 1 )");
  Apply(*shader, 2.0f);
  ASSERT_EQ(arrays[0].count, 2);
  EXPECT_EQ(entryMatrices[0], &storage[0][1]);
  CBRG_Matrix expected;
  expected.m[2][0] = 1.0f;
  expected.m[2][1] = 0.1f * std::sin(2.0f);
  ExpectMatrix(*entryMatrices[0], expected, 0.1f * kTableStep);
  EXPECT_EQ(arrays[1].count, 1);  // stage 1 has no modifiers
}

// At a quarter turn the expected matrix gives u' = -3v - 1.5 and v' = 2u - 1, so (1, 0) goes to
// (-1.5, 1). Had the linear modifier counted, its 5 + 5 * 1.57, about 12.85, would show in the
// shift.
TEST_F(UserShaderApplyTest, RotateUsesTheScaleAndIgnoresTheSecondModifier) {
  auto shader = Shader("uvmod 0 ( scale 2 3 rotate 0 1 linear 5 5 5 )");
  Apply(*shader, 1.5707964f);
  CBRG_Matrix expected;
  expected.m[0][0] = 0.0f;
  expected.m[0][1] = 2.0f;
  expected.m[1][0] = -3.0f;
  expected.m[1][1] = 0.0f;
  expected.m[2][0] = -1.5f;
  expected.m[2][1] = -1.0f;
  ExpectMatrix(*entryMatrices[0], expected, 1e-4f);
}

// Two matrices are appended: the sphere map in slot 1, although uvmod stands first in the text,
// then its product with the modifier's matrix in slot 2, where the entry ends.
TEST_F(UserShaderApplyTest, SphereMapThenUvModifierMultiplyOnStageOne) {
  auto shader = Shader("uvmod 1 ( linear 1 0 1 ) vfx spheremap 0");
  Apply(*shader, 0.0f);
  ASSERT_EQ(arrays[1].count, 3);
  ExpectMatrix(storage[1][1], SphereMap());
  CBRG_Matrix expected = SphereMap();
  expected.m[3][0] = 1.5f;  // (0.5, 0.5, 1, 1) x M with M31 = 1
  ExpectMatrix(*entryMatrices[1], expected);
  EXPECT_EQ(entryMatrices[1], &storage[1][2]);
}

TEST_F(UserShaderApplyTest, FullArrayLeavesTheEntryOnTheLastStoredMatrix) {
  arrays[1].count = kCapacity;
  // A marker in the last slot: the entry must move to it from slot 0, and the 7 shows that the
  // sphere map did not overwrite it.
  storage[1][kCapacity - 1].SetTranslation(7, 7, 7);
  auto shader = Shader("vfx spheremap");
  Apply(*shader, 0.0f);
  EXPECT_EQ(arrays[1].count, kCapacity);
  EXPECT_EQ(entryMatrices[1], &storage[1][kCapacity - 1]);
  EXPECT_FLOAT_EQ(entryMatrices[1]->m[3][0], 7.0f);
}

TEST_F(UserShaderApplyTest, ReflectUsesTheInverseViewRotationOnStageOne) {
  auto shader = Shader("vfx reflect");
  Apply(*shader, 0.0f);
  ExpectMatrix(*entryMatrices[1], inverseRotation);
  EXPECT_EQ(arrays[0].count, 1);
}

// World and view are both shifted by 10 in x, which cancels in object space. If the world matrix
// were left out, D at vertex 0 would have x = 10 and the stored vector x = -10.
TEST_F(UserShaderApplyTest, ReflectAndRefractWritesRefractionVectorsInObjectSpace) {
  geometry.BuildTangentVertices();
  item = geometry.m_Item;
  world.SetTranslation(10, 0, 0);
  view.SetTranslation(-10, 0, 5);  // eye at (10, 0, -5): (0, 0, -5) in object space
  view.Inverse(&inverseView);
  auto shader = Shader("vfx reflectandrefract 1.5");
  Apply(*shader, 0.0f);
  const TangentVertex* v = geometry.TangentVertices();
  ASSERT_NE(v, nullptr);
  // Vertex 0 at the origin, normal (0, 0, -1): 7.5 N - D = (0, 0, -2.5).
  EXPECT_NEAR(v[0].vector[0], 0.0f, 1e-4f);
  EXPECT_NEAR(v[0].vector[2], -2.5f, 1e-4f);
  // The normal has no x part, so the stored x is just -D.x = 1.
  EXPECT_NEAR(v[3].vector[0], 1.0f, 1e-4f);  // vertex (1, 1): D = (-1, -1, -5)
  ExpectMatrix(*entryMatrices[0], inverseRotation);
  EXPECT_EQ(arrays[1].count, 1);
}

// Unlike bump, refract does not convert the geometry by itself: the flag stays 0 and the second
// coordinate set keeps its zero.
TEST_F(UserShaderApplyTest, RefractWithoutTangentDataLeavesTheVertices) {
  auto shader = Shader("vfx refract 1.5");
  Apply(*shader, 0.0f);
  EXPECT_EQ(geometry.m_TangentFlag, 0);
  EXPECT_EQ(geometry.Vertices()[0].uv1[0], 0.0f);
}

// The first Apply converts the geometry and writes the light into the vertices. The next two check
// that a later time alone causes no rewrite, and that a moved light does.
TEST_F(UserShaderApplyTest, BumpSwitchesToTangentVerticesAndRewritesLightOnlyWhenItMoves) {
  auto shader = Shader("vfx bump");
  light.Position = {0.0f, 0.0f, -5.0f};
  Apply(*shader, 0.0f);
  ASSERT_EQ(geometry.m_TangentFlag, 1);
  EXPECT_NE(geometry.m_pTangentFrames, nullptr);
  EXPECT_EQ(item.vertexData, geometry.m_pVertices);
  EXPECT_EQ(item.stride, 52);
  EXPECT_EQ(item.vertexFormat, static_cast<int32_t>(kTangentVertexFvf));
  auto* vertices = static_cast<TangentVertex*>(geometry.m_pVertices);
  EXPECT_NE(vertices[0].colour2, 0xFFFFFFFFu);
  ExpectMatrix(*entryMatrices[1], SphereMap());

  vertices[0].colour2 = 0x12345678u;
  Apply(*shader, 1.0f);  // same light: nothing rewritten
  EXPECT_EQ(vertices[0].colour2, 0x12345678u);
  light.Position = {3.0f, 0.0f, -5.0f};
  Apply(*shader, 2.0f);
  EXPECT_NE(vertices[0].colour2, 0x12345678u);
}

// The values are amplitude and frequency pairs. Pair 0 waves x along y, pair 4 waves z along x,
// and the zero pairs leave y exactly at rest.
TEST_F(UserShaderApplyTest, DeformWritesFromRestPositionsAndDrawsTheObjectsVertices) {
  RenderBuffer buffer{};
  item.buffer = &buffer;
  auto shader = Shader("deform 0.5 2 0 0 0 0 0 0 0.25 1 0 0");
  // Two times catch waves piling up: vertex 0 has x = 0.455 at time 1 and 0.495 at time 4, but
  // would reach about 0.95 if the second pass began from the first result.
  for (float time : {1.0f, 4.0f}) {
    Apply(*shader, time);
    EXPECT_EQ(item.buffer, nullptr);
    EXPECT_EQ(item.vertexData, geometry.m_pVertices);
    const StandardVertex* v = geometry.Vertices();
    for (int i = 0; i < 4; ++i) {
      const float x0 = static_cast<float>(i % 2), y0 = static_cast<float>(i / 2);
      EXPECT_NEAR(v[i].position[0], x0 + 0.5f * std::sin(2.0f * (time + y0)), 0.5f * kTableStep) << i;
      EXPECT_FLOAT_EQ(v[i].position[1], y0) << i;
      EXPECT_NEAR(v[i].position[2], 0.25f * std::sin(time + x0), 0.25f * kTableStep) << i;
    }
  }
}

// Tangent vertices use one pair per axis, so the 9s must have no effect. Each y adds two sines of
// amplitude 0.5: with x0 = 1 that is 0.5 * (0.841 + 0.909) = 0.875, and two half-size table errors
// make up the full kTableStep allowed.
TEST_F(UserShaderApplyTest, DeformOfTangentGeometryUsesThreePairs) {
  geometry.BuildTangentVertices();
  auto shader = Shader("deform 0 0 0.5 1 0 0 9 9 9 9 9 9");
  Apply(*shader, 1.0f);
  const TangentVertex* v = geometry.TangentVertices();
  EXPECT_EQ(item.stride, 52);
  for (int i = 0; i < 4; ++i) {
    const float x0 = static_cast<float>(i % 2), y0 = static_cast<float>(i / 2);
    EXPECT_FLOAT_EQ(v[i].position[0], x0);
    EXPECT_NEAR(v[i].position[1], y0 + 0.5f * (std::sin(1.0f) + std::sin(1.0f + x0)), kTableStep) << i;
    EXPECT_FLOAT_EQ(v[i].position[2], 0.0f);
  }
}

struct BumpMatrixRow {
  const char* name;
  const char* text;
  float time;
  float expected[4];
};

void PrintTo(const BumpMatrixRow& row, std::ostream* out) { *out << row.name; }

const BumpMatrixRow kBumpRows[] = {
    {"Rotating", "EMBM 2 1 0.5 2", 0.25f,
     {0.5f * std::cos(0.5f), -0.5f * std::sin(0.5f), 0.5f * std::sin(0.5f), 0.5f * std::cos(0.5f)}},
    {"GrowingDiagonal", "EMBM 1 0 0.5 2", 3.0f, {4.5f, 0.0f, 0.0f, 4.5f}},
    {"FixedDiagonal", "EMBM 7 0 0.5 2", 3.0f, {0.1f, 0.0f, 0.0f, 0.1f}},
    {"Off", "EMBM 0 0 0.5 2", 3.0f, {0.0f, 0.0f, 0.0f, 0.0f}},
};

class UserShaderBumpMatrix : public UserShaderApplyTest, public ::testing::WithParamInterface<BumpMatrixRow> {};

TEST_P(UserShaderBumpMatrix, IsWrittenAtEachApply) {
  const BumpMatrixRow& row = GetParam();
  auto shader = Shader(row.text);
  Apply(*shader, row.time);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(shader->m_BumpMatrix[i], row.expected[i], 1e-6f) << i;
}

INSTANTIATE_TEST_SUITE_P(Modes, UserShaderBumpMatrix, ::testing::ValuesIn(kBumpRows),
                         [](const ::testing::TestParamInfo<BumpMatrixRow>& info) { return std::string(info.param.name); });

TEST(FrameMatrixArrays, AppendCopiesWhileThereIsRoom) {
  CBRG_Matrix storage[2];
  FrameMatrixArray array{storage, 0, 2};
  CBRG_Matrix m;
  m.m[3][0] = 1.0f;
  EXPECT_EQ(AppendFrameMatrix(&array, m), &storage[0]);
  m.m[3][0] = 2.0f;
  EXPECT_EQ(AppendFrameMatrix(&array, m), &storage[1]);
  // The array is full, so this call returns the last slot and drops the new matrix: the slot still
  // reads 2, not 3.
  m.m[3][0] = 3.0f;
  EXPECT_EQ(AppendFrameMatrix(&array, m), &storage[1]);
  EXPECT_FLOAT_EQ(storage[1].m[3][0], 2.0f);
  FrameMatrixArray empty{storage, 0, 0};
  EXPECT_EQ(AppendFrameMatrix(&empty, m), nullptr);
  EXPECT_EQ(AppendFrameMatrix(nullptr, m), nullptr);
}

}  // namespace
