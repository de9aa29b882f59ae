// Direct3D values to GL enums. Expected values are the GL numbers, named in the row names.
#include <gtest/gtest.h>

#include "platform/gfx/GLTranslate.h"

namespace platform::gfx::gl {
namespace {

// Checks the translation of Direct3D blend, compare, stencil, fill, cull, address, filter and
// primitive values into GL numbers. Two row tables feed parameterized tests: one for the blend
// call, which writes a source and destination pair through pointers, and one whose rows carry a
// function pointer, so translators of a single value share one test body. Min filters and
// primitive modes take more than one input and have plain tests. Some values outside the Direct3D
// ranges are tried too, as they have a fixed fallback or are refused.
struct BlendRow {
  const char* name;
  DWORD src, dest;
  GLenum glSrc, glDest;
};
void PrintTo(const BlendRow& r, std::ostream* os) { *os << r.name; }

constexpr GLenum kZero = 0, kOne = 1, kSrcColor = 0x0300, kInvSrcColor = 0x0301, kSrcAlpha = 0x0302,
                 kInvSrcAlpha = 0x0303, kDstAlpha = 0x0304, kInvDstAlpha = 0x0305, kDstColor = 0x0306,
                 kInvDstColor = 0x0307, kSrcAlphaSat = 0x0308, kConstColor = 0x8001, kInvConstColor = 0x8002;

// A source of BOTHSRCALPHA or BOTHINVSRCALPHA decides both sides, so the destination passed with
// it is ignored: ONE comes out as inverse source alpha. The last row has two unknown values, which
// must give ONE and ZERO, the pair that lets the source replace the target.
const BlendRow kBlendRows[] = {
    {"ZeroOne", D3DBLEND_ZERO, D3DBLEND_ONE, kZero, kOne},
    {"SrcColorInvSrcColor", D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR, kSrcColor, kInvSrcColor},
    {"SrcAlphaInvSrcAlpha", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, kSrcAlpha, kInvSrcAlpha},
    {"DestAlphaInvDestAlpha", D3DBLEND_DESTALPHA, D3DBLEND_INVDESTALPHA, kDstAlpha, kInvDstAlpha},
    {"DestColorInvDestColor", D3DBLEND_DESTCOLOR, D3DBLEND_INVDESTCOLOR, kDstColor, kInvDstColor},
    {"SrcAlphaSatZero", D3DBLEND_SRCALPHASAT, D3DBLEND_ZERO, kSrcAlphaSat, kZero},
    {"BlendFactorInv", D3DBLEND_BLENDFACTOR, D3DBLEND_INVBLENDFACTOR, kConstColor, kInvConstColor},
    {"BothSrcAlphaOverridesDest", D3DBLEND_BOTHSRCALPHA, D3DBLEND_ONE, kSrcAlpha, kInvSrcAlpha},
    {"BothInvSrcAlphaOverridesDest", D3DBLEND_BOTHINVSRCALPHA, D3DBLEND_ZERO, kInvSrcAlpha, kSrcAlpha},
    {"UnknownFallsBackToOneZero", 0, 99, kOne, kZero},
};

class BlendFactorsTest : public ::testing::TestWithParam<BlendRow> {};

TEST_P(BlendFactorsTest, MapsThePair) {
  const BlendRow& r = GetParam();
  // 0xFFFF matches no expected value, so an output that BlendFactors leaves unwritten fails the
  // row, even where zero is expected.
  GLenum src = 0xFFFF, dest = 0xFFFF;
  BlendFactors(r.src, r.dest, &src, &dest);
  EXPECT_EQ(src, r.glSrc);
  EXPECT_EQ(dest, r.glDest);
}

// Row names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Rows, BlendFactorsTest, ::testing::ValuesIn(kBlendRows),
                         [](const ::testing::TestParamInfo<BlendRow>& info) { return std::string(info.param.name); });

struct EnumRow {
  const char* name;
  GLenum (*map)(DWORD);
  DWORD value;
  GLenum expected;
};
void PrintTo(const EnumRow& r, std::ostream* os) { *os << r.name; }

// GL's INCR (0x1E02) clamps while D3DSTENCILOP_INCR wraps, so INCRSAT maps to 0x1E02 and INCR to
// INCR_WRAP (0x8507); the decrements follow the same pattern. CullFace gives 0 for no culling,
// which is not a GL face.
const EnumRow kEnumRows[] = {
    {"CmpNever", CompareFunc, D3DCMP_NEVER, 0x0200},
    {"CmpLessEqual", CompareFunc, D3DCMP_LESSEQUAL, 0x0203},
    {"CmpGreaterEqual", CompareFunc, D3DCMP_GREATEREQUAL, 0x0206},
    {"CmpUnknownAlways", CompareFunc, 0, 0x0207},
    {"StencilIncrSatClamps", StencilOp, D3DSTENCILOP_INCRSAT, 0x1E02},
    {"StencilIncrWraps", StencilOp, D3DSTENCILOP_INCR, 0x8507},
    {"StencilDecrSatClamps", StencilOp, D3DSTENCILOP_DECRSAT, 0x1E03},
    {"StencilDecrWraps", StencilOp, D3DSTENCILOP_DECR, 0x8508},
    {"StencilInvert", StencilOp, D3DSTENCILOP_INVERT, 0x150A},
    {"BlendOpRevSubtract", BlendEquation, D3DBLENDOP_REVSUBTRACT, 0x800B},
    {"BlendOpMax", BlendEquation, D3DBLENDOP_MAX, 0x8008},
    {"FillWireframe", PolygonMode, D3DFILL_WIREFRAME, 0x1B01},
    {"CullClockwiseIsFront", CullFace, D3DCULL_CW, 0x0404},
    {"CullCounterClockwiseIsBack", CullFace, D3DCULL_CCW, 0x0405},
    {"CullNone", CullFace, D3DCULL_NONE, 0},
    {"AddressMirrorOnce", AddressMode, D3DTADDRESS_MIRRORONCE, 0x8743},
    {"AddressBorder", AddressMode, D3DTADDRESS_BORDER, 0x812D},
    {"AddressClamp", AddressMode, D3DTADDRESS_CLAMP, 0x812F},
    {"MagPoint", MagFilter, D3DTEXF_POINT, 0x2600},
    {"MagAnisotropic", MagFilter, D3DTEXF_ANISOTROPIC, 0x2601},
};

class EnumTest : public ::testing::TestWithParam<EnumRow> {};

TEST_P(EnumTest, Maps) { EXPECT_EQ(GetParam().map(GetParam().value), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Rows, EnumTest, ::testing::ValuesIn(kEnumRows),
                         [](const ::testing::TestParamInfo<EnumRow>& info) { return std::string(info.param.name); });

// GL holds both filters in one value. With a mip filter the result is 0x2700, plus 1 for a linear
// min filter and plus 2 for a linear mip filter, so linear with linear gives 0x2703.
TEST(MinFilterTest, CombinesMinAndMipFilters) {
  EXPECT_EQ(MinFilter(D3DTEXF_POINT, D3DTEXF_NONE), 0x2600u);     // NEAREST
  EXPECT_EQ(MinFilter(D3DTEXF_LINEAR, D3DTEXF_NONE), 0x2601u);    // LINEAR
  EXPECT_EQ(MinFilter(D3DTEXF_POINT, D3DTEXF_POINT), 0x2700u);    // NEAREST_MIPMAP_NEAREST
  EXPECT_EQ(MinFilter(D3DTEXF_LINEAR, D3DTEXF_POINT), 0x2701u);   // LINEAR_MIPMAP_NEAREST
  EXPECT_EQ(MinFilter(D3DTEXF_POINT, D3DTEXF_LINEAR), 0x2702u);   // NEAREST_MIPMAP_LINEAR
  EXPECT_EQ(MinFilter(D3DTEXF_LINEAR, D3DTEXF_LINEAR), 0x2703u);  // LINEAR_MIPMAP_LINEAR
}

TEST(PrimitiveModeTest, CountsVerticesPerType) {
  GLenum mode = 0;
  GLsizei count = 0;
  // A strip or fan needs two vertices more than it has triangles (4 give 6, 2 give 4), while a
  // line list needs two per line (3 give 6).
  ASSERT_TRUE(PrimitiveMode(D3DPT_TRIANGLESTRIP, 4, &mode, &count));
  EXPECT_EQ(mode, 0x0005u);
  EXPECT_EQ(count, 6);
  ASSERT_TRUE(PrimitiveMode(D3DPT_LINELIST, 3, &mode, &count));
  EXPECT_EQ(mode, 0x0001u);
  EXPECT_EQ(count, 6);
  ASSERT_TRUE(PrimitiveMode(D3DPT_TRIANGLEFAN, 2, &mode, &count));
  EXPECT_EQ(mode, 0x0006u);
  EXPECT_EQ(count, 4);
  // Direct3D primitive types run from 1 to 6, so 0 and 7 are the nearest values outside the range.
  EXPECT_FALSE(PrimitiveMode(0, 1, &mode, &count));
  EXPECT_FALSE(PrimitiveMode(7, 1, &mode, &count));
}

}  // namespace
}  // namespace platform::gfx::gl
