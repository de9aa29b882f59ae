// Screen quad: corners and texture coordinates from the rectangle, the progress fill (clamped,
// NaN as empty, horizontal and vertical, cut or squeezed), and a quad whose texture is missing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "client/frontend/ScreenQuad.h"
#include "renderer/Renderer.h"

namespace {

// SetRect takes the left, the top, the width and the height: 256 + 512 gives the right edge 768
// and 128 + 512 the bottom edge 640. The stride of 28 checked below matches seven four-byte
// fields: x, y, z, rhw, colour, u and v.
TEST(ScreenQuadTest, CornersRunTopLeftBottomLeftBottomRightTopRightWithTheirTextureCoordinates) {
  CHXO_ScreenQuad quad;
  quad.SetRect(256, 128, 512, 512);
  const CHXO_ScreenQuad::Vertex* v = quad.Vertices();
  const float want[4][4] = {{256, 128, 0, 0}, {256, 640, 0, 1}, {768, 640, 1, 1}, {768, 128, 1, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v[i].x, want[i][0]) << i;
    EXPECT_EQ(v[i].y, want[i][1]) << i;
    EXPECT_EQ(v[i].u, want[i][2]) << i;
    EXPECT_EQ(v[i].v, want[i][3]) << i;
    EXPECT_EQ(v[i].z, 0.0f);
    EXPECT_EQ(v[i].rhw, 1.0f);
    EXPECT_EQ(v[i].colour, 0xFFFFFFFFu);
  }
  const RenderItem& item = quad.Item();
  EXPECT_EQ(item.vertexCount, 4);
  EXPECT_EQ(item.indexCount, 6);
  EXPECT_EQ(item.primitiveCount, 2);
  EXPECT_EQ(item.stride, 28);
  EXPECT_EQ(item.vertexFormat, 324);
  // Two triangles share the diagonal from vertex 0 to vertex 2, and both run clockwise on the
  // screen, where y grows downwards. Reordering the vertices without these indices would flip or
  // fold the quad.
  const uint16_t indices[6] = {0, 3, 2, 0, 2, 1};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(item.indexData[i], indices[i]);
}

struct FillCase {
  const char* name;
  float fraction;
  int full;
  int vertical;
  float edge;     // x of vertices 2 and 3, or y of vertices 0 and 3
  float texture;  // u of vertices 2 and 3, or v of vertices 0 and 3
};
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class ScreenQuadFillTest : public ::testing::TestWithParam<FillCase> {};

// SetRectFrom takes left, top, right and bottom, unlike SetRect, so this quad is 200 wide and 200
// high. A half fill puts the right edge at 100 + 0.5 * 200 = 200.
TEST_P(ScreenQuadFillTest, MovesTheFreeEdgeByTheClampedFraction) {
  const FillCase& c = GetParam();
  CHXO_ScreenQuad quad;
  const int32_t rect[4] = {100, 200, 300, 400};
  quad.SetRectFrom(rect);
  quad.SetFill(c.fraction, c.full, c.vertical);
  const CHXO_ScreenQuad::Vertex* v = quad.Vertices();
  // A vertical fill grows upwards from the bottom: a quarter puts the top edge at 400 - 0.25 * 200
  // = 350, and a cut texture then starts at v = 1 - 0.25 = 0.75.
  if (c.vertical) {
    EXPECT_FLOAT_EQ(v[0].y, c.edge);
    EXPECT_FLOAT_EQ(v[3].y, c.edge);
    EXPECT_FLOAT_EQ(v[0].v, c.texture);
    EXPECT_FLOAT_EQ(v[3].v, c.texture);
    EXPECT_EQ(v[1].y, 400.0f);  // the bottom edge stays
    EXPECT_EQ(v[2].y, 400.0f);
  } else {
    EXPECT_FLOAT_EQ(v[2].x, c.edge);
    EXPECT_FLOAT_EQ(v[3].x, c.edge);
    EXPECT_FLOAT_EQ(v[2].u, c.texture);
    EXPECT_FLOAT_EQ(v[3].u, c.texture);
    EXPECT_EQ(v[0].x, 100.0f);  // the left edge stays
    EXPECT_EQ(v[1].x, 100.0f);
  }
}

// With full at 0 the texture is cut with the edge; with 1 the whole picture is squeezed into the
// filled part, so the free edge keeps its end coordinate.
const FillCase kFills[] = {
    {"half", 0.5f, 0, 0, 200.0f, 0.5f},
    {"half_full", 0.5f, 1, 0, 200.0f, 1.0f},
    {"over_one", 1.5f, 0, 0, 300.0f, 1.0f},
    {"negative", -1.0f, 0, 0, 100.0f, 0.0f},
    {"nan", std::numeric_limits<float>::quiet_NaN(), 0, 0, 100.0f, 0.0f},
    {"vertical_quarter", 0.25f, 0, 1, 350.0f, 0.75f},
    {"vertical_full_picture", 0.25f, 1, 1, 350.0f, 0.0f},
    {"vertical_nan", std::numeric_limits<float>::quiet_NaN(), 0, 1, 400.0f, 1.0f},
};
INSTANTIATE_TEST_SUITE_P(Fractions, ScreenQuadFillTest, ::testing::ValuesIn(kFills),
                         [](const auto& info) { return std::string(info.param.name); });

// The renderer is constructed but not started. A failed Load must leave the texture count at 0 so
// that Draw can be called regardless, and a null renderer is refused with 0 as well.
TEST(ScreenQuadTest, AQuadWhoseTextureDoesNotLoadIsNotLoaded) {
  CBRG_Renderer renderer;
  CHXO_ScreenQuad quad;
  EXPECT_EQ(quad.Load(&renderer, "missing.dds", "alphanoz.ush", 0, 3), 0);
  EXPECT_EQ(quad.IsLoaded(), 0);
  EXPECT_EQ(quad.Item().textures.textureCount, 0);
  quad.Draw();  // nothing submitted, nothing to fault on
  EXPECT_EQ(quad.Load(nullptr, "missing.dds", nullptr, 0, 0), 0);
}

}  // namespace
