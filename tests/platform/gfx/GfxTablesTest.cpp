// Table tests of the graphics values: every vertex format the program uses, format sizes
// including DXT blocks, colour packing, primitive counts, default states and the named values
// that data files store.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <ostream>

#include "platform/gfx/Gfx.h"
#include "platform/gfx/RecordingDevice.h"

namespace platform::gfx {
namespace {

// ---- Vertex formats ----------------------------------------------------------------------------

struct FvfRow {
  const char* what;
  DWORD fvf;
  UINT stride;
  // Byte offsets from the start of the vertex; -1 means the format has no such element.
  int normal, diffuse, specular;
  UINT sets;
  // Floats per coordinate set, not bytes. Sets the format lacks have size 0 here and offset -1
  // below, and the test does not compare them.
  UINT sizes[2];
  int offsets[2];
};
// gtest finds this overload through argument-dependent lookup and prints the row's text on
// failure; without it the row would show up as raw bytes.
void PrintTo(const FvfRow& row, std::ostream* os) { *os << row.what; }

// Every vertex format the renderer, world and model code name.
const FvfRow kFvfRows[] = {
    {"standard 594", 594, 44, 12, 24, -1, 2, {2, 2}, {28, 36}},
    {"tangent 262866", 262866, 52, 12, 24, 28, 2, {2, 3}, {32, 40}},
    {"quad batch 0x152", 0x152, 36, 12, 24, -1, 1, {2, 0}, {28, -1}},
    {"billboard 0x40242", 0x40242, 36, -1, 12, -1, 2, {2, 3}, {16, 24}},
    {"screen text 324", 324, 28, -1, 16, -1, 1, {2, 0}, {20, -1}},
    {"terrain XYZ NORMAL TEX2", D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2, 40, 12, -1, -1, 2, {2, 2}, {24, 32}},
    {"position only", D3DFVF_XYZ, 12, -1, -1, -1, 0, {0, 0}, {-1, -1}},
    {"XYZW one-float set", D3DFVF_XYZW | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE1(0), 20, -1, -1, -1, 1, {1, 0}, {16, -1}},
    {"two weights with indices", D3DFVF_XYZB3 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL, 36, 24, -1, -1, 0, {0, 0}, {-1, -1}},
    {"point size and four-float set", D3DFVF_XYZ | D3DFVF_PSIZE | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE4(0), 32, -1, -1, -1,
     1, {4, 0}, {16, -1}},
};

class FvfTable : public ::testing::TestWithParam<FvfRow> {};

// The elements lie in a fixed order: position, blend weights, normal, point size, diffuse,
// specular, texture coordinates. Code 594 is 0x252, that is XYZ, NORMAL, DIFFUSE and TEX2: 12 + 12
// + 4 + 8 + 8 = 44 bytes, with the normal at 12, diffuse at 24 and the sets at 28 and 36. In
// 262866 the bit 0x40000 gives set 1 three floats instead of the default two, so that set takes 12
// bytes.
TEST_P(FvfTable, GivesStrideAndLayout) {
  const FvfRow& row = GetParam();
  FvfLayout layout;
  ASSERT_TRUE(DescribeFvf(row.fvf, &layout));
  EXPECT_EQ(layout.stride, row.stride);
  EXPECT_EQ(FvfStride(row.fvf), row.stride);
  EXPECT_EQ(layout.normalOffset, row.normal);
  EXPECT_EQ(layout.diffuseOffset, row.diffuse);
  EXPECT_EQ(layout.specularOffset, row.specular);
  // An assertion rather than an expectation, so that a wrong number of sets ends the test before
  // the loop compares entries that do not belong to the format.
  ASSERT_EQ(layout.texCoordSets, row.sets);
  // The second condition keeps the index inside the two-element arrays of the row.
  for (UINT set = 0; set < row.sets && set < 2; ++set) {
    EXPECT_EQ(layout.texCoordSize[set], row.sizes[set]) << "set " << set;
    EXPECT_EQ(layout.texCoordOffset[set], row.offsets[set]) << "set " << set;
  }
}

// No name generator is given because the row texts contain spaces, which gtest does not accept in
// test names; the tests are numbered and PrintTo supplies the text.
INSTANTIATE_TEST_SUITE_P(Gfx, FvfTable, ::testing::ValuesIn(kFvfRows));

TEST(FvfLayoutTest, PreTransformedAndBlendPositions) {
  FvfLayout layout;
  // 324 is 0x144, that is XYZRHW, DIFFUSE and TEX1. The fourth position float is the reciprocal W,
  // so diffuse starts at 16 and not at 12.
  ASSERT_TRUE(DescribeFvf(324, &layout));
  EXPECT_EQ(layout.positionType, D3DFVF_XYZRHW);
  EXPECT_EQ(layout.positionFloats, 4u);
  ASSERT_TRUE(DescribeFvf(D3DFVF_XYZB3 | D3DFVF_LASTBETA_UBYTE4, &layout));
  // The count takes in the last beta although it holds packed indices. All three use 4 bytes each,
  // which is why the table row with the same position type has its normal at 12 + 3 * 4 = 24.
  EXPECT_EQ(layout.blendWeights, 3u);
  EXPECT_TRUE(layout.lastBetaIsIndices);
}

struct BadFvfRow {
  const char* what;
  DWORD fvf;
};
void PrintTo(const BadFvfRow& row, std::ostream* os) { *os << row.what; }

// Each row breaks one rule of the code. The number of coordinate sets sits in bits 8 to 11, so
// 0x900 asks for nine where eight is the limit. The W bit 0x4000 belongs with XYZ alone, and a
// last beta needs a position type that has betas.
const BadFvfRow kBadFvfRows[] = {
    {"no position", D3DFVF_NORMAL | D3DFVF_TEX1},
    {"reserved bit", D3DFVF_XYZ | D3DFVF_RESERVED0},
    {"unknown bit 0x2000", D3DFVF_XYZ | 0x2000},
    {"nine coordinate sets", D3DFVF_XYZ | 0x900},
    {"last beta without weights", D3DFVF_XYZ | D3DFVF_LASTBETA_UBYTE4},
    {"both last-beta kinds", D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR},
    {"RHW with W bit", D3DFVF_XYZRHW | 0x4000},
};

class BadFvfTable : public ::testing::TestWithParam<BadFvfRow> {};

TEST_P(BadFvfTable, IsRefused) {
  FvfLayout layout;
  // 99 cannot be a real stride, since vertex elements take multiples of four bytes, so it shows
  // whether DescribeFvf wrote to the layout before refusing.
  layout.stride = 99;
  EXPECT_FALSE(DescribeFvf(GetParam().fvf, &layout));
  EXPECT_EQ(layout.stride, 99u) << "a refused code leaves the layout alone";
  // FvfStride has no separate error result; 0 stands for a refused code.
  EXPECT_EQ(FvfStride(GetParam().fvf), 0u);
}

INSTANTIATE_TEST_SUITE_P(Gfx, BadFvfTable, ::testing::ValuesIn(kBadFvfRows));

// ---- Formats ------------------------------------------------------------------------------------

struct FormatRow {
  const char* what;
  D3DFORMAT format;
  UINT width, height;
  // Pitch is in bytes. For DXT formats rows counts rows of 4x4 blocks, not rows of pixels.
  UINT pitch, rows;
  size_t bytes;
};
void PrintTo(const FormatRow& row, std::ostream* os) { *os << row.what; }

// DXT sizes round up to whole 4x4 blocks of 8 bytes for DXT1 and 16 for the others. A 6x6 DXT1
// surface is 2 by 2 blocks: pitch 2 * 8 = 16, two rows, 32 bytes. Plain formats are packed
// tightly, so five 16-bit pixels give a pitch of 10 with no padding to four bytes. An unknown
// format yields zero for all three results.
const FormatRow kFormatRows[] = {
    {"A8R8G8B8", D3DFMT_A8R8G8B8, 16, 8, 64, 8, 512},
    {"X8R8G8B8", D3DFMT_X8R8G8B8, 3, 2, 12, 2, 24},
    {"R5G6B5", D3DFMT_R5G6B5, 2, 2, 4, 2, 8},
    {"X1R5G5B5", D3DFMT_X1R5G5B5, 5, 1, 10, 1, 10},
    {"A1R5G5B5", D3DFMT_A1R5G5B5, 4, 4, 8, 4, 32},
    {"A4R4G4B4", D3DFMT_A4R4G4B4, 256, 256, 512, 256, 131072},
    {"DXT1 16x16", D3DFMT_DXT1, 16, 16, 32, 4, 128},
    {"DXT1 1x1 is one block", D3DFMT_DXT1, 1, 1, 8, 1, 8},
    {"DXT1 6x6 is 2x2 blocks", D3DFMT_DXT1, 6, 6, 16, 2, 32},
    {"DXT2", D3DFMT_DXT2, 8, 8, 32, 2, 64},
    {"DXT3 2x2 is one block", D3DFMT_DXT3, 2, 2, 16, 1, 16},
    {"DXT4", D3DFMT_DXT4, 4, 4, 16, 1, 16},
    {"DXT5 16x16", D3DFMT_DXT5, 16, 16, 64, 4, 256},
    {"D16", D3DFMT_D16, 10, 10, 20, 10, 200},
    {"D24S8", D3DFMT_D24S8, 10, 10, 40, 10, 400},
    {"D24X8", D3DFMT_D24X8, 2, 1, 8, 1, 8},
    {"INDEX16", D3DFMT_INDEX16, 6, 1, 12, 1, 12},
    {"unknown value", 12345, 4, 4, 0, 0, 0},
};

class FormatTable : public ::testing::TestWithParam<FormatRow> {};

TEST_P(FormatTable, GivesPitchRowsAndBytes) {
  const FormatRow& row = GetParam();
  EXPECT_EQ(FormatPitch(row.format, row.width), row.pitch);
  EXPECT_EQ(FormatRows(row.format, row.height), row.rows);
  // In each row the byte count equals pitch times rows, so the three functions have to agree on
  // block size and rounding.
  EXPECT_EQ(FormatSurfaceBytes(row.format, row.width, row.height), row.bytes);
}

INSTANTIATE_TEST_SUITE_P(Gfx, FormatTable, ::testing::ValuesIn(kFormatRows));

TEST(FormatInfoTest, KnowsDepthCompressionAndFourCCValues) {
  // A FourCC stores its characters from the lowest byte up: D is 0x44, X 0x58, T 0x54 and 1 0x31,
  // which reads 0x31545844 as a number.
  EXPECT_EQ(D3DFMT_DXT1, 0x31545844u);
  EXPECT_EQ(D3DFMT_DXT5, 0x35545844u);
  EXPECT_TRUE(IsCompressedFormat(D3DFMT_DXT3));
  EXPECT_FALSE(IsCompressedFormat(D3DFMT_A8R8G8B8));
  EXPECT_TRUE(IsDepthFormat(D3DFMT_D24S8));
  // INDEX16 has 16 bits per element like D16, so size alone cannot decide whether a format holds
  // depth.
  EXPECT_FALSE(IsDepthFormat(D3DFMT_INDEX16));
  EXPECT_EQ(FindFormat(D3DFMT_D24S8)->stencilBits, 8u);
  // D24X8 is as wide as D24S8, but its eight spare bits must not be counted as stencil.
  EXPECT_EQ(FindFormat(D3DFMT_D24X8)->stencilBits, 0u);
  EXPECT_EQ(FindFormat(D3DFMT_A4R4G4B4)->alphaBits, 4u);
  // An unknown format gives null, so the result may be dereferenced without a check only for
  // formats known to be in the table, as above.
  EXPECT_EQ(FindFormat(9999), nullptr);
}

TEST(FormatInfoTest, MipChains) {
  // The chain runs down to 1x1: 256, 128, 64, 32, 16, 8, 4, 2, 1 makes nine levels. The longer
  // side decides, so 256x16 has nine as well.
  EXPECT_EQ(FullMipLevels(256, 256), 9u);
  EXPECT_EQ(FullMipLevels(256, 16), 9u);
  EXPECT_EQ(FullMipLevels(1, 1), 1u);
  EXPECT_EQ(MipLevelSize(256, 3), 32u);
  // 16 halved seven times would be 0, but a level is never smaller than 1.
  EXPECT_EQ(MipLevelSize(16, 7), 1u);
  // Shifting a 32-bit value by 40 is undefined in C++, so a level this high cannot be left to a
  // plain shift.
  EXPECT_EQ(MipLevelSize(16, 40), 1u);
}

// ---- Colour packing ---------------------------------------------------------------------------------

struct ColorRow {
  const char* what;
  D3DFORMAT format;
  D3DCOLOR color;
  uint32_t packed;   // little-endian value of the 2 or 4 bytes
  // Differs from the input colour where the format drops bits or has no alpha.
  D3DCOLOR unpacked;
};
void PrintTo(const ColorRow& row, std::ostream* os) { *os << row.what; }

// Packing keeps the top bits of a channel and unpacking repeats them to fill eight. Green 0x80 in
// R5G6B5 becomes 32, stored as 32 << 5 = 0x0400, and returns as 128 + 2 = 0x82. In A4R4G4B4 the
// digit A returns as AA. One-bit alpha is the top bit of the input, so 0x7F is lost and 0x80
// returns as 0xFF. The X formats store their unused bits as ones and read back opaque.
const ColorRow kColorRows[] = {
    {"A8R8G8B8 keeps all", D3DFMT_A8R8G8B8, 0x80112233, 0x80112233, 0x80112233},
    {"X8R8G8B8 reads opaque", D3DFMT_X8R8G8B8, 0x00112233, 0xFF112233, 0xFF112233},
    {"R5G6B5 white", D3DFMT_R5G6B5, 0xFFFFFFFF, 0xFFFF, 0xFFFFFFFF},
    {"R5G6B5 red", D3DFMT_R5G6B5, 0xFFFF0000, 0xF800, 0xFFFF0000},
    {"R5G6B5 mid green", D3DFMT_R5G6B5, 0xFF008000, 0x0400, 0xFF008200},
    {"A1R5G5B5 low alpha drops the bit", D3DFMT_A1R5G5B5, 0x7F0000FF, 0x001F, 0x000000FF},
    {"A1R5G5B5 high alpha", D3DFMT_A1R5G5B5, 0x80FF0000, 0xFC00, 0xFFFF0000},
    {"X1R5G5B5 opaque", D3DFMT_X1R5G5B5, 0x0000FF00, 0x83E0, 0xFF00FF00},
    {"A4R4G4B4", D3DFMT_A4R4G4B4, 0xF0A05010, 0xFA51, 0xFFAA5511},
};

class ColorTable : public ::testing::TestWithParam<ColorRow> {};

TEST_P(ColorTable, PacksAndUnpacks) {
  const ColorRow& row = GetParam();
  uint8_t pixel[4] = {};
  ASSERT_TRUE(PackColor(row.format, row.color, pixel));
  // Starts at zero because a 16-bit format copies just two bytes; the upper half must stay zero
  // for the comparison, and the copied bytes land in the low half on a little-endian machine.
  uint32_t packed = 0;
  std::memcpy(&packed, pixel, FindFormat(row.format)->blockBytes);
  EXPECT_EQ(packed, row.packed);
  EXPECT_EQ(UnpackColor(row.format, pixel), row.unpacked);
}

INSTANTIATE_TEST_SUITE_P(Gfx, ColorTable, ::testing::ValuesIn(kColorRows));

TEST(ColorPackingTest, RefusesFormatsItCannotPack) {
  uint8_t pixel[4] = {1, 2, 3, 4};
  EXPECT_FALSE(PackColor(D3DFMT_DXT1, 0xFFFFFFFF, pixel));
  // A refused format leaves the caller's bytes as they were.
  EXPECT_EQ(pixel[0], 1);
  // UnpackColor has no success flag: a format it cannot read gives 0, the same value as
  // transparent black.
  EXPECT_EQ(UnpackColor(D3DFMT_L8, pixel), 0u);
}

// ---- Primitives ------------------------------------------------------------------------------------

struct PrimitiveRow {
  D3DPRIMITIVETYPE type;
  UINT primitives;
  UINT vertices;
};
void PrintTo(const PrimitiveRow& row, std::ostream* os) { *os << "type " << row.type << " x" << row.primitives; }

// Lists multiply and strips add: 12 lines take 24 vertices, a strip of 3 lines takes 4, and a fan
// of 4 triangles takes 6. Zero primitives of a list need no vertices. Type 7 is past the last
// known type and counts 0 whatever the number of primitives.
const PrimitiveRow kPrimitiveRows[] = {
    {D3DPT_POINTLIST, 5, 5},     {D3DPT_LINELIST, 12, 24},    {D3DPT_LINESTRIP, 3, 4},
    {D3DPT_TRIANGLELIST, 2, 6},  {D3DPT_TRIANGLESTRIP, 2, 4}, {D3DPT_TRIANGLEFAN, 4, 6},
    {D3DPT_TRIANGLELIST, 0, 0},  {7, 3, 0},
};

class PrimitiveTable : public ::testing::TestWithParam<PrimitiveRow> {};

TEST_P(PrimitiveTable, CountsVertices) {
  EXPECT_EQ(PrimitiveVertexCount(GetParam().type, GetParam().primitives), GetParam().vertices);
}

INSTANTIATE_TEST_SUITE_P(Gfx, PrimitiveTable, ::testing::ValuesIn(kPrimitiveRows));

// ---- Render states -------------------------------------------------------------------------------

struct RendererDefault {
  const char* name;
  D3DRENDERSTATETYPE state;
  // The raw DWORD a render state is set with; float states hold the bits of the float, made by F.
  DWORD value;
};
void PrintTo(const RendererDefault& row, std::ostream* os) { *os << row.name; }

// Render states are passed as DWORDs, so a float travels as its bit pattern: F(1.0f) is
// 0x3F800000, where an ordinary conversion would give 1.
constexpr DWORD F(float v) { return std::bit_cast<DWORD>(v); }

// The 69 defaults the renderer's state cache sets, with the renderer's values.
const RendererDefault kRendererDefaults[] = {
    {"ZENABLE", D3DRS_ZENABLE, 1}, {"FILLMODE", D3DRS_FILLMODE, 3}, {"SHADEMODE", D3DRS_SHADEMODE, 2},
    {"ZWRITEENABLE", D3DRS_ZWRITEENABLE, 1}, {"ALPHATESTENABLE", D3DRS_ALPHATESTENABLE, 0},
    {"LASTPIXEL", D3DRS_LASTPIXEL, 1}, {"SRCBLEND", D3DRS_SRCBLEND, 2}, {"DESTBLEND", D3DRS_DESTBLEND, 1},
    {"CULLMODE", D3DRS_CULLMODE, 3}, {"ZFUNC", D3DRS_ZFUNC, 4}, {"ALPHAREF", D3DRS_ALPHAREF, 0},
    {"ALPHAFUNC", D3DRS_ALPHAFUNC, 8}, {"DITHERENABLE", D3DRS_DITHERENABLE, 0},
    {"ALPHABLENDENABLE", D3DRS_ALPHABLENDENABLE, 0}, {"FOGENABLE", D3DRS_FOGENABLE, 0},
    {"SPECULARENABLE", D3DRS_SPECULARENABLE, 0}, {"FOGCOLOR", D3DRS_FOGCOLOR, 0},
    {"FOGTABLEMODE", D3DRS_FOGTABLEMODE, 0}, {"FOGSTART", D3DRS_FOGSTART, F(0.0f)}, {"FOGEND", D3DRS_FOGEND, F(1.0f)},
    {"FOGDENSITY", D3DRS_FOGDENSITY, F(1.0f)}, {"DEPTHBIAS", D3DRS_DEPTHBIAS, 0},
    {"RANGEFOGENABLE", D3DRS_RANGEFOGENABLE, 1}, {"STENCILENABLE", D3DRS_STENCILENABLE, 0},
    {"STENCILFAIL", D3DRS_STENCILFAIL, 1}, {"STENCILZFAIL", D3DRS_STENCILZFAIL, 1},
    {"STENCILPASS", D3DRS_STENCILPASS, 1}, {"STENCILFUNC", D3DRS_STENCILFUNC, 8},
    {"STENCILREF", D3DRS_STENCILREF, 0}, {"STENCILMASK", D3DRS_STENCILMASK, 0xFFFFFFFF},
    {"STENCILWRITEMASK", D3DRS_STENCILWRITEMASK, 0xFFFFFFFF}, {"TEXTUREFACTOR", D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},
    {"WRAP0", D3DRS_WRAP0, 0}, {"WRAP1", D3DRS_WRAP1, 0}, {"WRAP2", D3DRS_WRAP2, 0}, {"WRAP3", D3DRS_WRAP3, 0},
    {"WRAP4", D3DRS_WRAP4, 0}, {"WRAP5", D3DRS_WRAP5, 0}, {"WRAP6", D3DRS_WRAP6, 0}, {"WRAP7", D3DRS_WRAP7, 0},
    {"CLIPPING", D3DRS_CLIPPING, 0}, {"LIGHTING", D3DRS_LIGHTING, 0}, {"AMBIENT", D3DRS_AMBIENT, 0},
    {"FOGVERTEXMODE", D3DRS_FOGVERTEXMODE, 0}, {"COLORVERTEX", D3DRS_COLORVERTEX, 1},
    {"LOCALVIEWER", D3DRS_LOCALVIEWER, 0}, {"NORMALIZENORMALS", D3DRS_NORMALIZENORMALS, 0},
    {"DIFFUSEMATERIALSOURCE", D3DRS_DIFFUSEMATERIALSOURCE, 1},
    {"SPECULARMATERIALSOURCE", D3DRS_SPECULARMATERIALSOURCE, 2},
    {"AMBIENTMATERIALSOURCE", D3DRS_AMBIENTMATERIALSOURCE, 0},
    {"EMISSIVEMATERIALSOURCE", D3DRS_EMISSIVEMATERIALSOURCE, 0}, {"VERTEXBLEND", D3DRS_VERTEXBLEND, 0},
    {"CLIPPLANEENABLE", D3DRS_CLIPPLANEENABLE, 0}, {"POINTSIZE", D3DRS_POINTSIZE, F(1.0f)},
    {"POINTSIZE_MIN", D3DRS_POINTSIZE_MIN, F(1.0f)}, {"POINTSPRITEENABLE", D3DRS_POINTSPRITEENABLE, 0},
    {"POINTSCALEENABLE", D3DRS_POINTSCALEENABLE, 0}, {"POINTSCALE_A", D3DRS_POINTSCALE_A, F(1.0f)},
    {"POINTSCALE_B", D3DRS_POINTSCALE_B, F(1.0f)}, {"POINTSCALE_C", D3DRS_POINTSCALE_C, F(1.0f)},
    {"MULTISAMPLEANTIALIAS", D3DRS_MULTISAMPLEANTIALIAS, 1},
    {"MULTISAMPLEMASK", D3DRS_MULTISAMPLEMASK, 0xFFFFFFFF}, {"PATCHEDGESTYLE", D3DRS_PATCHEDGESTYLE, 0},
    {"DEBUGMONITORTOKEN", D3DRS_DEBUGMONITORTOKEN, 0}, {"POINTSIZE_MAX", D3DRS_POINTSIZE_MAX, F(1.0f)},
    {"INDEXEDVERTEXBLENDENABLE", D3DRS_INDEXEDVERTEXBLENDENABLE, 0},
    {"COLORWRITEENABLE", D3DRS_COLORWRITEENABLE, 15}, {"TWEENFACTOR", D3DRS_TWEENFACTOR, F(0.0f)},
    {"BLENDOP", D3DRS_BLENDOP, 1},
};

// The renderer's values that differ from the device defaults.
bool DiffersFromDevice(D3DRENDERSTATETYPE state) {
  // States named here are tested for inequality, so an entry must really differ. If the device
  // default or the renderer's value changes until the two agree, the table test fails until the
  // state is removed from this list.
  return state == D3DRS_RANGEFOGENABLE || state == D3DRS_CLIPPING || state == D3DRS_LIGHTING ||
         state == D3DRS_LOCALVIEWER || state == D3DRS_POINTSCALE_B || state == D3DRS_POINTSCALE_C ||
         state == D3DRS_POINTSIZE_MAX;
}

class RendererDefaultTable : public ::testing::TestWithParam<RendererDefault> {};

TEST_P(RendererDefaultTable, IsAKnownStateWithTheExpectedDeviceDefault) {
  const RendererDefault& row = GetParam();
  // Stops at an unknown state, whose default would mean nothing in the comparison below.
  ASSERT_TRUE(IsRenderState(row.state));
  if (DiffersFromDevice(row.state)) {
    // The second argument matters for ZENABLE: with true its default is 1, as the renderer's table
    // has it, and with false it is D3DZB_FALSE. Direct3D ties this default to whether the device
    // makes its own depth buffer.
    EXPECT_NE(DefaultRenderState(row.state, true), row.value);
  } else {
    EXPECT_EQ(DefaultRenderState(row.state, true), row.value);
  }
}

INSTANTIATE_TEST_SUITE_P(Gfx, RendererDefaultTable, ::testing::ValuesIn(kRendererDefaults));

TEST(RenderStateTableTest, HasTheRendererSixtyNineAndKnowsTheEdges) {
  // Catches a row added to or dropped from the table above, which the per-row test cannot notice.
  EXPECT_EQ(sizeof(kRendererDefaults) / sizeof(kRendererDefaults[0]), 69u);
  EXPECT_EQ(D3DRS_SLOPESCALEDEPTHBIAS, 175u);
  EXPECT_TRUE(IsRenderState(D3DRS_DEPTHBIAS));
  // The state numbers have gaps, and 177 is one of them between valid states, so a check against
  // the lowest and highest number would not be enough.
  EXPECT_FALSE(IsRenderState(177));
  EXPECT_FALSE(IsRenderState(0));
  EXPECT_EQ(DefaultRenderState(D3DRS_ZENABLE, false), D3DZB_FALSE);
  EXPECT_TRUE(IsRenderStateFloat(D3DRS_FOGEND));
  EXPECT_FALSE(IsRenderStateFloat(D3DRS_FOGCOLOR));
  size_t count = 0;
  const StateDefault* all = RenderStateDefaults(&count);
  // Strictly less, so a duplicate id fails as well as one out of order.
  for (size_t i = 1; i < count; ++i) EXPECT_LT(all[i - 1].id, all[i].id) << "table in id order";
  // In a table sorted by id the last entry has the highest id, so this fixes where the known
  // states end.
  EXPECT_EQ(all[count - 1].id, D3DRS_BLENDOPALPHA);
}

// ---- Stage and sampler states -------------------------------------------------------------------------

TEST(StageStateTableTest, SeventeenFixedFunctionTypesInTheirOrder) {
  const DWORD types[17] = {D3DTSS_COLOROP,      D3DTSS_COLORARG1,    D3DTSS_COLORARG2,     D3DTSS_ALPHAOP,
                           D3DTSS_ALPHAARG1,    D3DTSS_ALPHAARG2,    D3DTSS_BUMPENVMAT00,  D3DTSS_BUMPENVMAT01,
                           D3DTSS_BUMPENVMAT10, D3DTSS_BUMPENVMAT11, D3DTSS_TEXCOORDINDEX, D3DTSS_BUMPENVLSCALE,
                           D3DTSS_BUMPENVLOFFSET, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTSS_COLORARG0, D3DTSS_ALPHAARG0,
                           D3DTSS_RESULTARG};
  // The numbers are not consecutive: they jump from 11 to 22 and leave out 25. The two refusals
  // after the loop test one value from each gap.
  const DWORD values[17] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 22, 23, 24, 26, 27, 28};
  for (int i = 0; i < 17; ++i) {
    EXPECT_EQ(types[i], values[i]);
    EXPECT_TRUE(IsTextureStageState(types[i]));
  }
  EXPECT_FALSE(IsTextureStageState(12));
  EXPECT_FALSE(IsTextureStageState(25));
  // By default stage 0 alone has a colour operation other than DISABLE among the stages tried
  // here, so the default depends on the stage as well as on the type.
  EXPECT_EQ(DefaultTextureStageState(0, D3DTSS_COLOROP), D3DTOP_MODULATE);
  EXPECT_EQ(DefaultTextureStageState(3, D3DTSS_COLOROP), D3DTOP_DISABLE);
  EXPECT_EQ(DefaultTextureStageState(0, D3DTSS_ALPHAOP), D3DTOP_SELECTARG1);
  // Each stage reads the coordinate set with its own number by default, so stage 5 gives 5.
  EXPECT_EQ(DefaultTextureStageState(5, D3DTSS_TEXCOORDINDEX), 5u);
  EXPECT_EQ(DefaultTextureStageState(2, D3DTSS_COLORARG1), D3DTA_TEXTURE);
}

TEST(SamplerStateTableTest, ThirteenTypesAndDefaults) {
  // Unlike stage states, sampler states run from 1 to 13 without a gap, so 0 and 14 are the edges
  // to refuse.
  for (DWORD type = 1; type <= 13; ++type) EXPECT_TRUE(IsSamplerState(type));
  EXPECT_FALSE(IsSamplerState(0));
  EXPECT_FALSE(IsSamplerState(14));
  EXPECT_EQ(D3DSAMP_DMAPOFFSET, 13u);
  EXPECT_EQ(DefaultSamplerState(D3DSAMP_ADDRESSV), D3DTADDRESS_WRAP);
  EXPECT_EQ(DefaultSamplerState(D3DSAMP_MINFILTER), D3DTEXF_POINT);
  EXPECT_EQ(DefaultSamplerState(D3DSAMP_MIPFILTER), D3DTEXF_NONE);
  EXPECT_EQ(DefaultSamplerState(D3DSAMP_MAXANISOTROPY), 1u);
}

// ---- Named values stored by data files ------------------------------------------------------------

struct NamedValue {
  const char* name;
  // The constant as the program's headers define it, compared with the number written out by hand
  // in the next field.
  DWORD constant;
  DWORD value;  // as the data files write it
};
void PrintTo(const NamedValue& row, std::ostream* os) { *os << row.name; }

// Stored data holds the bare numbers, so changing a constant would alter what existing files mean.
// A number has a meaning only within its group: 2 is SELECTARG1, ONE, LESS, TEXTURE, LINEAR and
// MIRROR. Combined flags are stored as sums, so PROJECTED is 3 + 256 = 259 and PROJECTED2 is 2 +
// 256 = 258. The result codes are signed and negative, hence the casts to DWORD before the
// comparison.
const NamedValue kNamedValues[] = {
    // texture operations
    {"DISABLE", D3DTOP_DISABLE, 1}, {"SELECTARG1", D3DTOP_SELECTARG1, 2}, {"SELECTARG2", D3DTOP_SELECTARG2, 3},
    {"MODULATE", D3DTOP_MODULATE, 4}, {"MODULATE2X", D3DTOP_MODULATE2X, 5}, {"MODULATE4X", D3DTOP_MODULATE4X, 6},
    {"ADD", D3DTOP_ADD, 7}, {"ADDSIGNED", D3DTOP_ADDSIGNED, 8}, {"ADDSIGNED2X", D3DTOP_ADDSIGNED2X, 9},
    {"SUBTRACT", D3DTOP_SUBTRACT, 10}, {"ADDSMOOTH", D3DTOP_ADDSMOOTH, 11},
    {"BLENDDIFFUSEALPHA", D3DTOP_BLENDDIFFUSEALPHA, 12}, {"BLENDTEXTUREALPHA", D3DTOP_BLENDTEXTUREALPHA, 13},
    {"BLENDFACTORALPHA", D3DTOP_BLENDFACTORALPHA, 14}, {"BLENDTEXTUREALPHAPM", D3DTOP_BLENDTEXTUREALPHAPM, 15},
    {"BLENDCURRENTALPHA", D3DTOP_BLENDCURRENTALPHA, 16}, {"PREMODULATE", D3DTOP_PREMODULATE, 17},
    {"MODULATEALPHA_ADDCOLOR", D3DTOP_MODULATEALPHA_ADDCOLOR, 18},
    {"MODULATECOLOR_ADDALPHA", D3DTOP_MODULATECOLOR_ADDALPHA, 19},
    {"MODULATEINVALPHA_ADDCOLOR", D3DTOP_MODULATEINVALPHA_ADDCOLOR, 20},
    {"MODULATEINVCOLOR_ADDALPHA", D3DTOP_MODULATEINVCOLOR_ADDALPHA, 21}, {"BUMPENVMAP", D3DTOP_BUMPENVMAP, 22},
    {"BUMPENVMAPLUMINANCE", D3DTOP_BUMPENVMAPLUMINANCE, 23}, {"DOTPRODUCT3", D3DTOP_DOTPRODUCT3, 24},
    // blend factors
    {"ZERO", D3DBLEND_ZERO, 1}, {"ONE", D3DBLEND_ONE, 2}, {"SRCCOLOR", D3DBLEND_SRCCOLOR, 3},
    {"INVSRCCOLOR", D3DBLEND_INVSRCCOLOR, 4}, {"SRCALPHA", D3DBLEND_SRCALPHA, 5},
    {"INVSRCALPHA", D3DBLEND_INVSRCALPHA, 6}, {"DESTALPHA", D3DBLEND_DESTALPHA, 7},
    {"INVDESTALPHA", D3DBLEND_INVDESTALPHA, 8}, {"DESTCOLOR", D3DBLEND_DESTCOLOR, 9},
    {"INVDESTCOLOR", D3DBLEND_INVDESTCOLOR, 10}, {"SRCALPHASAT", D3DBLEND_SRCALPHASAT, 11},
    {"BOTHSRCALPHA", D3DBLEND_BOTHSRCALPHA, 12}, {"BOTHINVSRCALPHA", D3DBLEND_BOTHINVSRCALPHA, 13},
    // comparisons
    {"NEVER", D3DCMP_NEVER, 1}, {"LESS", D3DCMP_LESS, 2}, {"EQUAL", D3DCMP_EQUAL, 3},
    {"LESSEQUAL", D3DCMP_LESSEQUAL, 4}, {"GREATER", D3DCMP_GREATER, 5}, {"NOTEQUAL", D3DCMP_NOTEQUAL, 6},
    {"GREATEREQUAL", D3DCMP_GREATEREQUAL, 7}, {"ALWAYS", D3DCMP_ALWAYS, 8},
    // texture arguments
    {"CURRENT", D3DTA_CURRENT, 1}, {"DIFFUSE", D3DTA_DIFFUSE, 0}, {"SELECTMASK", D3DTA_SELECTMASK, 15},
    {"SPECULAR", D3DTA_SPECULAR, 4}, {"TEMP", D3DTA_TEMP, 5}, {"TEXTURE", D3DTA_TEXTURE, 2},
    {"TFACTOR", D3DTA_TFACTOR, 3},
    // filters and addressing
    {"NONE", D3DTEXF_NONE, 0}, {"POINT", D3DTEXF_POINT, 1}, {"LINEAR", D3DTEXF_LINEAR, 2},
    {"ANISOTROPIC", D3DTEXF_ANISOTROPIC, 3}, {"PYRAMIDALQUAD", D3DTEXF_PYRAMIDALQUAD, 6},
    {"GAUSSIANQUAD", D3DTEXF_GAUSSIANQUAD, 7}, {"WRAP", D3DTADDRESS_WRAP, 1}, {"MIRROR", D3DTADDRESS_MIRROR, 2},
    {"CLAMP", D3DTADDRESS_CLAMP, 3}, {"BORDER", D3DTADDRESS_BORDER, 4}, {"MIRRORONCE", D3DTADDRESS_MIRRORONCE, 5},
    // texture-transform flags and coordinate generation
    {"COUNT2", D3DTTFF_COUNT2, 2}, {"PROJECTED", D3DTTFF_COUNT3 | D3DTTFF_PROJECTED, 259},
    {"PROJECTED2", D3DTTFF_COUNT2 | D3DTTFF_PROJECTED, 258},
    {"CAMERASPACENORMAL", D3DTSS_TCI_CAMERASPACENORMAL, 0x10000},
    {"CAMERASPACEPOSITION", D3DTSS_TCI_CAMERASPACEPOSITION, 0x20000},
    {"CAMERASPACEREFLECTIONVECTOR", D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR, 0x30000},
    // result codes and flags the renderer compares against
    {"DEVICELOST", static_cast<DWORD>(D3DERR_DEVICELOST), 0x88760868},
    {"DEVICENOTRESET", static_cast<DWORD>(D3DERR_DEVICENOTRESET), 0x88760869},
    {"LOCK DISCARD|NOSYSLOCK", D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK, 0x2800},
    {"LOCK NOOVERWRITE|NOSYSLOCK", D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK, 0x1800},
    {"INTERVAL_IMMEDIATE", D3DPRESENT_INTERVAL_IMMEDIATE, 0x80000000},
    {"HWTRANSFORMANDLIGHT", D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0x10000},
};

class NamedValueTable : public ::testing::TestWithParam<NamedValue> {};

TEST_P(NamedValueTable, HasTheStoredNumber) { EXPECT_EQ(GetParam().constant, GetParam().value); }

INSTANTIATE_TEST_SUITE_P(Gfx, NamedValueTable, ::testing::ValuesIn(kNamedValues));

TEST(ValueCheckTest, RecognisesOperationsArgumentsBlendsAndComparisons) {
  EXPECT_TRUE(IsTextureOp(D3DTOP_LERP));
  EXPECT_FALSE(IsTextureOp(0));
  // LERP is 26, the highest texture operation, so 27 is the first number past the range.
  EXPECT_FALSE(IsTextureOp(27));
  // An argument is a selector in the low bits plus optional modifier flags: 2 + 0x10 + 0x20 =
  // 0x32. The refusals below cover both parts, 7 as an unknown selector and 0x40 as an unknown
  // flag.
  EXPECT_TRUE(IsTextureArg(D3DTA_TEXTURE | D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE));
  EXPECT_FALSE(IsTextureArg(7));
  EXPECT_FALSE(IsTextureArg(D3DTA_TEXTURE | 0x40));
  EXPECT_TRUE(IsBlendFactor(D3DBLEND_INVBLENDFACTOR));
  EXPECT_FALSE(IsBlendFactor(0));
  EXPECT_TRUE(IsCmpFunc(D3DCMP_ALWAYS));
  EXPECT_FALSE(IsCmpFunc(9));
}

// ---- Stage-setup check -------------------------------------------------------------------------------

StageSetup Stage(DWORD colorOp, DWORD alphaOp, bool texture = true) {
  // The members are filled by position, so this line depends on the order in which StageSetup
  // declares them. The arguments are valid selectors, which leaves a test's own change as the
  // single thing that can be refused.
  return StageSetup{colorOp, D3DTA_CURRENT, D3DTA_TEXTURE, D3DTA_DIFFUSE, alphaOp, D3DTA_CURRENT,
                    D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_CURRENT, texture};
}

TEST(StageSetupTest, AcceptsAModulateChainEndedByDisable) {
  const D3DCAPS9 caps = RecordingScript::DefaultCaps();
  // The middle stage disables alpha while its colour operation still runs; the chain ends at the
  // stage whose colour operation is DISABLE.
  const StageSetup stages[3] = {Stage(D3DTOP_MODULATE, D3DTOP_SELECTARG1), Stage(D3DTOP_ADD, D3DTOP_DISABLE),
                                Stage(D3DTOP_DISABLE, D3DTOP_DISABLE)};
  EXPECT_EQ(ValidateStageSetup(stages, 3, caps), D3D_OK);
}

TEST(StageSetupTest, RefusesUnknownOrUnsupportedOperationsAndArguments) {
  D3DCAPS9 caps = RecordingScript::DefaultCaps();
  StageSetup stage = Stage(30, D3DTOP_SELECTARG1);
  EXPECT_EQ(ValidateStageSetup(&stage, 1, caps), D3DERR_UNSUPPORTEDCOLOROPERATION);
  // Stage is called again before the next case so that the fault of the previous one does not
  // carry over and decide the result.
  stage = Stage(D3DTOP_MODULATE, 0);
  EXPECT_EQ(ValidateStageSetup(&stage, 1, caps), D3DERR_UNSUPPORTEDALPHAOPERATION);
  stage = Stage(D3DTOP_MODULATE, D3DTOP_SELECTARG1);
  stage.colorArg2 = 9;
  EXPECT_EQ(ValidateStageSetup(&stage, 1, caps), D3DERR_UNSUPPORTEDCOLORARG);
  stage = Stage(D3DTOP_MODULATE, D3DTOP_SELECTARG1);
  // 0x47 is wrong twice over: selector 7 is unknown and 0x40 is no modifier flag.
  stage.alphaArg1 = 0x47;
  EXPECT_EQ(ValidateStageSetup(&stage, 1, caps), D3DERR_UNSUPPORTEDALPHAARG);
  stage = Stage(D3DTOP_SELECTARG1, D3DTOP_SELECTARG1);
  stage.colorArg2 = 9;  // not read by SELECTARG1
  EXPECT_EQ(ValidateStageSetup(&stage, 1, caps), D3D_OK);
  // DOTPRODUCT3 is a valid operation, but with its capability bit cleared it gets the same error
  // as an unknown one.
  caps.TextureOpCaps &= ~TextureOpCap(D3DTOP_DOTPRODUCT3);
  stage = Stage(D3DTOP_DOTPRODUCT3, D3DTOP_SELECTARG1);
  EXPECT_EQ(ValidateStageSetup(&stage, 1, caps), D3DERR_UNSUPPORTEDCOLOROPERATION);
}

TEST(StageSetupTest, CountsStagesAndTexturesAgainstTheCaps) {
  D3DCAPS9 caps = RecordingScript::DefaultCaps();
  caps.MaxTextureBlendStages = 2;
  caps.MaxSimultaneousTextures = 1;
  // Just the first stage has a texture, so with three stages the texture limit of 1 is still met
  // and the stage limit of 2 alone causes the refusal.
  StageSetup stages[3] = {Stage(D3DTOP_MODULATE, D3DTOP_SELECTARG1), Stage(D3DTOP_ADD, D3DTOP_DISABLE, false),
                          Stage(D3DTOP_ADD, D3DTOP_DISABLE, false)};
  EXPECT_EQ(ValidateStageSetup(stages, 3, caps), D3DERR_TOOMANYOPERATIONS);
  EXPECT_EQ(ValidateStageSetup(stages, 2, caps), D3D_OK);
  // Two stages are within the stage limit, but now two textures exceed the limit of one. Both
  // limits report the same error code.
  stages[1].hasTexture = true;
  EXPECT_EQ(ValidateStageSetup(stages, 2, caps), D3DERR_TOOMANYOPERATIONS);
}

// ---- Program code ---------------------------------------------------------------------------------------

TEST(ShaderCodeTest, ChecksVersionKindAndEndToken) {
  // Sizes are given in bytes and tokens are 32 bits wide, so this program is 5 * 4 = 20 bytes. The
  // last argument of CheckShaderCode is true for vertex code and false for pixel code.
  const uint32_t vs11[] = {D3DVS_VERSION(1, 1), 0x00000001, 0xC00F0000, 0x90E40000, kShaderEndToken};
  // Success returns the version token itself; it is never 0 for a real version, so 0 can stand for
  // refusal.
  EXPECT_EQ(CheckShaderCode(vs11, sizeof(vs11), true), D3DVS_VERSION(1, 1));
  EXPECT_EQ(CheckShaderCode(vs11, sizeof(vs11), false), 0u) << "vertex code is no pixel program";
  const uint32_t ps14[] = {D3DPS_VERSION(1, 4), 0x00000042, kShaderEndToken};
  EXPECT_EQ(CheckShaderCode(ps14, sizeof(ps14), false), D3DPS_VERSION(1, 4));
  // 16 bytes are still whole tokens, but the last of them is no longer the end token; 19 bytes in
  // the next check do not divide by four.
  EXPECT_EQ(CheckShaderCode(vs11, sizeof(vs11) - 4, true), 0u) << "no end token";
  EXPECT_EQ(CheckShaderCode(vs11, sizeof(vs11) - 1, true), 0u) << "partial token";
  // Four bytes hold the version token alone, with no room for an end token.
  EXPECT_EQ(CheckShaderCode(vs11, 4, true), 0u);
  // A null pointer is refused even though the size given with it is plausible.
  EXPECT_EQ(CheckShaderCode(nullptr, 16, true), 0u);
}

}  // namespace
}  // namespace platform::gfx
