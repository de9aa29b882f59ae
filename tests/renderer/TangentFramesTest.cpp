// Tangent frames: triangle tangents, accumulation bounded by the index array, welding, light
// vectors in tangent space and refraction vectors.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "foundation/MathLib.h"
#include "renderer/GeometryBuffer.h"
#include "renderer/TangentFrames.h"

namespace {

// Fields without a parameter stay zero through the empty initialiser. The default normal is +z,
// which suits the triangles in the xy plane that most tests build.
TangentVertex Vertex(float x, float y, float z, float u, float v, float nx = 0.0f, float ny = 0.0f, float nz = 1.0f) {
  TangentVertex vertex{};
  vertex.position[0] = x;
  vertex.position[1] = y;
  vertex.position[2] = z;
  vertex.normal[0] = nx;
  vertex.normal[1] = ny;
  vertex.normal[2] = nz;
  vertex.uv0[0] = u;
  vertex.uv0[1] = v;
  // White equals neither of the light colours expected below, so a vertex that was skipped cannot
  // pass for one that was written.
  vertex.colour2 = 0xFFFFFFFFu;
  return vertex;
}

void ExpectVector(const CBRG_Vector3& v, float x, float y, float z, float tolerance = 1e-5f) {
  EXPECT_NEAR(v.x, x, tolerance);
  EXPECT_NEAR(v.y, y, tolerance);
  EXPECT_NEAR(v.z, z, tolerance);
}

// Exact square roots, so unit vectors are exactly unit (the processor's approximation moves
// colours by one step).
class TangentFramesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitMathLibrary();
    // Saved after InitMathLibrary, so that TearDown puts back the routine as that call left it.
    // The pointer is global, and without the restore other tests in the same program would run
    // with SqrtFPU.
    m_Saved = g_pfnSqrt;
    g_pfnSqrt = SqrtFPU;
  }
  void TearDown() override {
    // Also runs for tests that never build frames, so the function has to accept a null pointer.
    FreeTangentFrameArray(frames);
    g_pfnSqrt = m_Saved;
  }
  TangentFrame* frames = nullptr;

 private:
  SqrtRoutine m_Saved = nullptr;
};

TEST_F(TangentFramesTest, TriangleTangentFollowsTextureAxes) {
  const TangentVertex a = Vertex(0, 0, 0, 0, 0), b = Vertex(2, 0, 0, 1, 0), c = Vertex(0, 4, 0, 0, 1);
  CBRG_Vector3 tangent, binormal;
  // The tangent is the change in position per unit of u, and the binormal per unit of v. From a to
  // b, u grows by 1 and x by 2, giving (2, 0, 0); the results are not normalised at this stage.
  ComputeTriangleTangents(&tangent, &binormal, a, b, c);
  ExpectVector(tangent, 2, 0, 0);
  ExpectVector(binormal, 0, 4, 0);
}

TEST_F(TangentFramesTest, CollinearTextureCoordinatesLeaveTheOutputs) {
  // The texture edges are (1, 1) and (2, 2), so the determinant 1 * 2 - 2 * 1 is 0 and there is no
  // solution to divide out. The outputs must then keep what the caller put in them.
  const TangentVertex a = Vertex(0, 0, 0, 0, 0), b = Vertex(1, 0, 0, 1, 1), c = Vertex(0, 1, 0, 2, 2);
  CBRG_Vector3 tangent{7, 8, 9}, binormal{1, 2, 3};
  ComputeTriangleTangents(&tangent, &binormal, a, b, c);
  ExpectVector(tangent, 7, 8, 9);
  ExpectVector(binormal, 1, 2, 3);
  std::vector<TangentVertex> vertices = {a, b, c};
  const uint16_t indices[3] = {0, 1, 2};
  std::vector<CBRG_Vector3> tangents(3), binormals(3);
  // Because the triangle routine leaves its outputs alone here, accumulation must not add whatever
  // its own temporaries happen to hold; a degenerate triangle contributes zero.
  AccumulateTangents(vertices.data(), 3, indices, 3, tangents.data(), binormals.data());
  for (int i = 0; i < 3; ++i) ExpectVector(tangents[i], 0, 0, 0);
}

TEST_F(TangentFramesTest, TriangleCountIsIndexCountOverThreeAndOutOfRangeIndicesAreSkipped) {
  std::vector<TangentVertex> vertices = {Vertex(0, 0, 0, 0, 0), Vertex(1, 0, 0, 1, 0), Vertex(0, 1, 0, 0, 1),
                                         Vertex(1, 1, 0, 1, 1)};
  // Exactly four indices on the heap: a fifth or sixth read would be outside the array.
  auto four = std::make_unique<uint16_t[]>(4);
  four[0] = 0;
  four[1] = 1;
  four[2] = 2;
  four[3] = 3;
  std::vector<CBRG_Vector3> tangents(4), binormals(4);
  // 4 / 3 gives one triangle. Index 3 is left over and belongs to no triangle, so vertex 3 keeps a
  // zero tangent.
  AccumulateTangents(vertices.data(), 4, four.get(), 4, tangents.data(), binormals.data());
  ExpectVector(tangents[0], 1, 0, 0);
  ExpectVector(tangents[3], 0, 0, 0);

  const uint16_t outOfRange[6] = {0, 1, 2, 1, 2, 4};  // 4 equals the vertex count
  std::vector<CBRG_Vector3> t2(4), b2(4);
  // The second triangle (1, 2, 4) is dropped as a whole. Vertices 1 and 2 are valid in it, yet
  // vertex 1 keeps exactly the (1, 0, 0) it got from the first triangle.
  AccumulateTangents(vertices.data(), 4, outOfRange, 6, t2.data(), b2.data());
  ExpectVector(t2[0], 1, 0, 0);
  ExpectVector(t2[1], 1, 0, 0);
  ExpectVector(t2[3], 0, 0, 0);
}

TEST_F(TangentFramesTest, FrameColumnsAreTangentNormalAndNegatedBinormal) {
  std::vector<TangentVertex> vertices = {Vertex(0, 0, 0, 0, 0), Vertex(3, 0, 0, 1, 0), Vertex(0, 3, 0, 0, 1)};
  const uint16_t indices[3] = {0, 1, 2};
  // The last argument turns welding on; 0 leaves each vertex with the frame of its own triangles.
  // The edges are 3 long, but the columns checked below have unit length.
  ComputeTangentFrames(&frames, vertices.data(), 3, indices, 3, 0);
  ASSERT_NE(frames, nullptr);
  const CBRG_Matrix& m = frames[0].matrix;
  ExpectVector({m.m[0][0], m.m[1][0], m.m[2][0]}, 1, 0, 0);
  ExpectVector({m.m[0][1], m.m[1][1], m.m[2][1]}, 0, 0, 1);
  ExpectVector({m.m[0][2], m.m[1][2], m.m[2][2]}, 0, -1, 0);
  EXPECT_FLOAT_EQ(m.m[3][3], 1.0f);
}

TEST_F(TangentFramesTest, NormalFacingAwayFlipsTheFrameNormal) {
  // The texture axes alone would give a normal of +z. The vertex normals point to -z and decide
  // the side, so the z part of column 1 has to come out as -1.
  std::vector<TangentVertex> vertices = {Vertex(0, 0, 0, 0, 0, 0, 0, -1), Vertex(3, 0, 0, 1, 0, 0, 0, -1),
                                         Vertex(0, 3, 0, 0, 1, 0, 0, -1)};
  const uint16_t indices[3] = {0, 1, 2};
  ComputeTangentFrames(&frames, vertices.data(), 3, indices, 3, 0);
  EXPECT_NEAR(frames[1].matrix.m[2][1], -1.0f, 1e-5f);
}

TEST_F(TangentFramesTest, NothingHappensWithoutVerticesOrIndices) {
  std::vector<TangentVertex> vertices = {Vertex(0, 0, 0, 0, 0)};
  const uint16_t indices[3] = {0, 0, 0};
  // Null indices, null vertices and a vertex count of 0 are tried in turn. In each case the
  // function must return before it allocates anything.
  ComputeTangentFrames(&frames, vertices.data(), 1, nullptr, 3, 1);
  ComputeTangentFrames(&frames, nullptr, 1, indices, 3, 1);
  ComputeTangentFrames(&frames, vertices.data(), 0, indices, 3, 1);
  EXPECT_EQ(frames, nullptr);
}

// Vertices sharing one normal, each on its own triangle with texture axes turned by i * 15
// degrees, so every vertex has a different frame before welding.
struct WeldScene {
  // Triangle i occupies vertices 3i to 3i + 2. Vertex 3i carries the shared normal (0, 0, 1),
  // which is why the tests look at frames 0, 3, 6 and so on.
  explicit WeldScene(int count) {
    for (int i = 0; i < count; ++i) {
      const float a = static_cast<float>(i) * 0.2617994f;
      const float c = std::cos(a), s = std::sin(a);
      const float x = static_cast<float>(i) * 10.0f;
      vertices.push_back(Vertex(x, 0, 0, 0, 0));
      vertices.push_back(Vertex(x + c, s, 0, 1, 0, 0, 1, 0));
      vertices.push_back(Vertex(x - s, c, 0, 0, 1, 1, 0, 0));
    }
    // Give the helper corners normals that differ from each other and from the shared ones.
    for (size_t i = 0; i < vertices.size(); ++i)
      if (i % 3 != 0) {
        // These replace the normals passed in above, while z stays 0. Vertex 1 gets (1, 7, 0) and
        // vertex 2 gets (2, 14, 0), so no helper corner equals the shared normal.
        vertices[i].normal[0] = static_cast<float>(i);
        vertices[i].normal[1] = static_cast<float>(i * 7);
      }
    // The counter is 16 bits wide, so the scene has to stay below 65536 vertices for the loop to
    // end.
    for (uint16_t i = 0; i < vertices.size(); ++i) indices.push_back(i);
  }
  std::vector<TangentVertex> vertices;
  std::vector<uint16_t> indices;
};

// Compares the 3 x 3 part with an absolute tolerance; the fourth row and column play no part.
bool SameFrame(const TangentFrame& a, const TangentFrame& b) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      if (std::fabs(a.matrix.m[r][c] - b.matrix.m[r][c]) > 1e-5f) return false;
  return true;
}

TEST_F(TangentFramesTest, WeldGivesTwoVerticesWithOneNormalOneFrame) {
  WeldScene scene(2);
  ComputeTangentFrames(&frames, scene.vertices.data(), 6, scene.indices.data(), 6, 0);
  // Shows that the two frames, turned 15 degrees apart, really differ without welding. Otherwise
  // the equality after the welded run would prove nothing.
  EXPECT_FALSE(SameFrame(frames[0], frames[3]));
  ComputeTangentFrames(&frames, scene.vertices.data(), 6, scene.indices.data(), 6, 1);
  EXPECT_TRUE(SameFrame(frames[0], frames[3]));
  EXPECT_FALSE(SameFrame(frames[0], frames[1]));
}

TEST_F(TangentFramesTest, WeldGroupOfFiveIsTooLargeSoTheFirstOfSixKeepsItsFrame) {
  WeldScene scene(6);
  ComputeTangentFrames(&frames, scene.vertices.data(), 18, scene.indices.data(), 18, 0);
  // A copy, because the next call computes the frames again through the same pointer.
  const TangentFrame own = frames[0];
  ComputeTangentFrames(&frames, scene.vertices.data(), 18, scene.indices.data(), 18, 1);
  EXPECT_TRUE(SameFrame(frames[0], own));
  // Vertex 0 finds five others with its normal (3, 6, 9, 12, 15), which is over the limit, so it
  // is left alone. Vertex 3 finds just the four after it, and those five share one frame. The
  // result therefore depends on vertex order.
  for (int i = 2; i <= 5; ++i) EXPECT_TRUE(SameFrame(frames[3], frames[3 * i])) << i;
  EXPECT_FALSE(SameFrame(frames[0], frames[3]));
}

TEST_F(TangentFramesTest, LightAlongTheNormalGivesTheFlatNormalColour) {
  std::vector<TangentVertex> vertices = {Vertex(0, 0, 0, 0, 0), Vertex(1, 0, 0, 1, 0), Vertex(0, 1, 0, 0, 1)};
  const uint16_t indices[3] = {0, 1, 2};
  ComputeTangentFrames(&frames, vertices.data(), 3, indices, 3, 0);
  LightVectorsToTangentSpace(frames, vertices.data(), 3, {0, 0, 5}, 0);
  // A component of 0 is stored as 127 and 1 as 255. The light lies along the normal, so tangent
  // (red) and binormal (green) are 7F and the normal part (blue) is FF.
  EXPECT_EQ(vertices[0].colour2, 0xFF7F7FFFu);
  LightVectorsToTangentSpace(frames, vertices.data(), 3, {5, 0, 0}, 0);
  // Light along +x (the tangent): red 255, green 127, blue 127.
  EXPECT_EQ(vertices[0].colour2, 0xFFFF7F7Fu);
}

TEST_F(TangentFramesTest, LightIntoTextureCoordinatesAndALightOnTheVertex) {
  std::vector<TangentVertex> vertices = {Vertex(0, 0, 0, 0, 0), Vertex(1, 0, 0, 1, 0), Vertex(0, 1, 0, 0, 1)};
  const uint16_t indices[3] = {0, 1, 2};
  ComputeTangentFrames(&frames, vertices.data(), 3, indices, 3, 0);
  // With 1 as last argument the result goes to the vertex's vector and not to colour2. The frame
  // keeps -B in column 2, yet L.B must come out as +1, so the sign has to be undone on the way.
  LightVectorsToTangentSpace(frames, vertices.data(), 3, {0, 3, 0}, 1);
  // L = (0, 1, 0) = B: (L.T, L.B, L.N').
  EXPECT_NEAR(vertices[0].vector[0], 0.0f, 1e-5f);
  EXPECT_NEAR(vertices[0].vector[1], 1.0f, 1e-5f);
  EXPECT_NEAR(vertices[0].vector[2], 0.0f, 1e-5f);
  LightVectorsToTangentSpace(frames, vertices.data(), 3, {0, 0, 0}, 0);  // on vertex 0: no direction
  // Just the alpha byte is checked, since a light at zero distance has no direction for the other
  // three to encode.
  EXPECT_EQ(vertices[0].colour2 >> 24, 0xFFu);
}

TEST_F(TangentFramesTest, RefractionVectorsForEveryVertexOfAnUnrolledLoop) {
  std::vector<TangentVertex> vertices;
  for (int i = 0; i < 5; ++i) vertices.push_back(Vertex(static_cast<float>(i), 0, 0, 0, 0, 0, 0, -1));
  // Five vertices leave a remainder after groups of two or four. For vertex 2, D = (-2, 0, -5) and
  // 1.5 * 5 = 7.5, so 7.5 * (0, 0, -1) - D = (2, 0, -2.5); the result is not normalised.
  ComputeRefractionCoordinates(vertices.data(), 5, {0, 0, -5}, 1.5f);
  for (int i = 0; i < 5; ++i) {
    // D = (-i, 0, -5), D.N = 5, N.N = 1: 7.5 N - D.
    EXPECT_NEAR(vertices[i].vector[0], static_cast<float>(i), 1e-5f) << i;
    EXPECT_NEAR(vertices[i].vector[1], 0.0f, 1e-5f) << i;
    EXPECT_NEAR(vertices[i].vector[2], -2.5f, 1e-5f) << i;
  }
}

TEST_F(TangentFramesTest, GeometryBufferComputesAndFreesItsFrames) {
  CBRG_GeometryBuffer geometry;
  auto* standard = new StandardVertex[3]{};
  standard[1].position[0] = 1;
  standard[1].uv0[0] = 1;
  standard[2].position[1] = 1;
  standard[2].uv0[1] = 1;
  for (int i = 0; i < 3; ++i) standard[i].normal[2] = 1;
  // Both arrays are handed to the buffer, and the test does not delete them afterwards.
  geometry.SetGeometry(standard, 3, new uint16_t[3]{0, 1, 2}, 3);
  geometry.ComputeTangents();
  EXPECT_EQ(geometry.m_pTangentFrames, nullptr);  // no tangent vertices yet
  // Frames are computed from the tangent vertices, so these have to be built first. Removing them
  // must also drop the frames, or the pointer would outlive the vertices it describes.
  geometry.BuildTangentVertices();
  geometry.ComputeTangents();
  ASSERT_NE(geometry.m_pTangentFrames, nullptr);
  EXPECT_NEAR(geometry.m_pTangentFrames[2].matrix.m[0][0], 1.0f, 1e-5f);
  geometry.RemoveTangentVertices();
  EXPECT_EQ(geometry.m_pTangentFrames, nullptr);
}

TEST(MatrixSum, AddsAllSixteenFloats) {
  // A default matrix is the identity, so the sum has 1 + 1 = 2 on the diagonal and 0 + 4 at
  // [3][2]. The sum goes into the first matrix.
  CBRG_Matrix a, b;
  b.m[3][2] = 4.0f;
  AddMatrices(&a, b);
  EXPECT_FLOAT_EQ(a.m[0][0], 2.0f);
  EXPECT_FLOAT_EQ(a.m[3][2], 4.0f);
  EXPECT_FLOAT_EQ(a.m[0][1], 0.0f);
}

}  // namespace
