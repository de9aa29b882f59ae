// Texture stages on the GL device: every operation and argument, compared with Direct3D's
// formulas evaluated on the CPU.
#include <algorithm>
#include <array>
#include <cmath>

#include "tests/platform/gfx/GLPixelTest.h"

namespace platform::gfx::test {
namespace {

// Two parameterised suites and a few single tests draw one full-size rectangle through the texture
// stages and compare probed pixels with expected colours. In the first suite, Reference computes
// the expected colour from the same constants that the scene feeds to the device, so an argument
// order changed in one place must be changed in the other. The second suite routes one argument
// through stage 1 and expects a colour known in advance. The remaining tests cover operations that
// reach into the next stage: premodulation and bump mapping, the latter sharing BumpScene. Scene
// calls go through HX_DEV, which logs their results.
constexpr D3DCOLOR kTexel = 0xA0C08040;    // texture of stage 0
constexpr D3DCOLOR kDiffuse = 0x60406080;
constexpr D3DCOLOR kFactor = 0x80A02060;   // TEXTUREFACTOR
constexpr D3DCOLOR kSpecular = 0x3050A0F0;
constexpr D3DCOLOR kConstant = 0xC0306090; // stage constant
constexpr D3DCOLOR kTexel1 = 0x70F0E010;   // texture of stage 1

// Direct3D's result of `op` on one channel `c` (0..2 colour, 3 alpha) with arguments a0..a2.
float Reference(DWORD op, const Rgba& a0, const Rgba& a1, const Rgba& a2, int c) {
  // The blend operations take their weight from a fixed source, whatever the arguments are, so
  // these three colours are read here and not passed in.
  const Rgba d = ToRgba(kDiffuse), t = ToRgba(kTexel), f = ToRgba(kFactor);
  switch (op) {
    case D3DTOP_SELECTARG1: return a1[c];
    case D3DTOP_SELECTARG2: return a2[c];
    case D3DTOP_MODULATE: return a1[c] * a2[c];
    case D3DTOP_MODULATE2X: return 2 * a1[c] * a2[c];
    case D3DTOP_MODULATE4X: return 4 * a1[c] * a2[c];
    // Sums and differences stay unclamped, so values outside 0..1 reach ToColor: red gives (192 +
    // 64) / 255, just above 1, and in SUBTRACT blue gives (64 - 128) / 255, below 0.
    case D3DTOP_ADD: return a1[c] + a2[c];
    case D3DTOP_ADDSIGNED: return a1[c] + a2[c] - 0.5f;
    case D3DTOP_ADDSIGNED2X: return 2 * (a1[c] + a2[c] - 0.5f);
    case D3DTOP_SUBTRACT: return a1[c] - a2[c];
    case D3DTOP_ADDSMOOTH: return a1[c] + a2[c] - a1[c] * a2[c];
    case D3DTOP_BLENDDIFFUSEALPHA: return a1[c] * d[3] + a2[c] * (1 - d[3]);
    case D3DTOP_BLENDTEXTUREALPHA: return a1[c] * t[3] + a2[c] * (1 - t[3]);
    case D3DTOP_BLENDFACTORALPHA: return a1[c] * f[3] + a2[c] * (1 - f[3]);
    // The first argument counts as already multiplied by its alpha, so only the second one is
    // weighted.
    case D3DTOP_BLENDTEXTUREALPHAPM: return a1[c] + a2[c] * (1 - t[3]);
    case D3DTOP_BLENDCURRENTALPHA: return a1[c] * d[3] + a2[c] * (1 - d[3]);  // current = diffuse at stage 0
    // In this and the next three operations the alpha of argument 1 enters the colour formula, so
    // `a1` is needed whole and not just its channel `c`.
    case D3DTOP_MODULATEALPHA_ADDCOLOR: return a1[c] + a1[3] * a2[c];
    case D3DTOP_MODULATECOLOR_ADDALPHA: return a1[c] * a2[c] + a1[3];
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR: return (1 - a1[3]) * a2[c] + a1[c];
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA: return (1 - a1[c]) * a2[c] + a1[3];
    // The result is one scalar that ignores `c`. Each channel is taken as signed around 0.5; for
    // the texel and diffuse colours here the sum is about -0.064, times 4 is -0.25, which clamps
    // to 0.
    case D3DTOP_DOTPRODUCT3: {
      float dot = 0;
      for (int i = 0; i < 3; ++i) dot += (a1[i] - 0.5f) * (a2[i] - 0.5f);
      return std::clamp(4 * dot, 0.0f, 1.0f);
    }
    case D3DTOP_MULTIPLYADD: return a0[c] + a1[c] * a2[c];
    // Argument 0 is the weight of argument 1: for red 0.627 * 0.753 + 0.373 * 0.251 = 0.566.
    case D3DTOP_LERP: return a0[c] * a1[c] + (1 - a0[c]) * a2[c];
    default: return 0;
  }
}

struct OpCase {
  const char* name;
  DWORD op;
  bool colorOnly;  // the alpha channel is given by SELECTARG1 (ops Direct3D defines for colour)
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in
// failure messages in place of its raw bytes.
void PrintTo(const OpCase& c, std::ostream* os) { *os << c.name; }

// An operation added here needs a case in Reference too, or its expected channels fall to the
// default of 0. The flag is true for the four operations that mix argument 1's alpha into the
// colour.
const OpCase kOps[] = {
    {"SelectArg1", D3DTOP_SELECTARG1, false},
    {"SelectArg2", D3DTOP_SELECTARG2, false},
    {"Modulate", D3DTOP_MODULATE, false},
    {"Modulate2x", D3DTOP_MODULATE2X, false},
    {"Modulate4x", D3DTOP_MODULATE4X, false},
    {"Add", D3DTOP_ADD, false},
    {"AddSigned", D3DTOP_ADDSIGNED, false},
    {"AddSigned2x", D3DTOP_ADDSIGNED2X, false},
    {"Subtract", D3DTOP_SUBTRACT, false},
    {"AddSmooth", D3DTOP_ADDSMOOTH, false},
    {"BlendDiffuseAlpha", D3DTOP_BLENDDIFFUSEALPHA, false},
    {"BlendTextureAlpha", D3DTOP_BLENDTEXTUREALPHA, false},
    {"BlendFactorAlpha", D3DTOP_BLENDFACTORALPHA, false},
    {"BlendTextureAlphaPm", D3DTOP_BLENDTEXTUREALPHAPM, false},
    {"BlendCurrentAlpha", D3DTOP_BLENDCURRENTALPHA, false},
    {"ModulateAlphaAddColor", D3DTOP_MODULATEALPHA_ADDCOLOR, true},
    {"ModulateColorAddAlpha", D3DTOP_MODULATECOLOR_ADDALPHA, true},
    {"ModulateInvAlphaAddColor", D3DTOP_MODULATEINVALPHA_ADDCOLOR, true},
    {"ModulateInvColorAddAlpha", D3DTOP_MODULATEINVCOLOR_ADDALPHA, true},
    {"DotProduct3", D3DTOP_DOTPRODUCT3, false},
    {"MultiplyAdd", D3DTOP_MULTIPLYADD, false},
    {"Lerp", D3DTOP_LERP, false},
};

class GLStageOpTest : public GLPixelTest, public ::testing::WithParamInterface<OpCase> {};

// Stage 0 runs the operation on (TFACTOR, TEXTURE, DIFFUSE) as arguments 0, 1 and 2.
TEST_P(GLStageOpTest, MatchesDirect3DFormula) {
  const OpCase& c = GetParam();
  const auto pixels = Run([&](Scene& s) {
    // All four texels are equal, so neither filtering nor the texture coordinates can influence
    // the result.
    Texture* texture = s.MakeTexture(2, 2, std::vector<D3DCOLOR>(4, kTexel));
    HX_DEV(s, SetTexture, 0, texture);
    HX_DEV(s, SetRenderState, D3DRS_TEXTUREFACTOR, kFactor);
    HX_DEV(s, SetTextureStageState, 0, D3DTSS_COLOROP, c.op);
    HX_DEV(s, SetTextureStageState, 0, D3DTSS_COLORARG0, D3DTA_TFACTOR);
    HX_DEV(s, SetTextureStageState, 0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    HX_DEV(s, SetTextureStageState, 0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // Colour-only operations leave alpha to SELECTARG1 of the texture, so the expected alpha is
    // the texel's 0xA0.
    HX_DEV(s, SetTextureStageState, 0, D3DTSS_ALPHAOP, c.colorOnly ? D3DTOP_SELECTARG1 : c.op);
    HX_DEV(s, SetTextureStageState, 0, D3DTSS_ALPHAARG0, D3DTA_TFACTOR);
    HX_DEV(s, SetTextureStageState, 0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    HX_DEV(s, SetTextureStageState, 0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    s.Rect(0, 0, kSize, kSize, kDiffuse);
  });
  // The order mirrors the ARG0, ARG1 and ARG2 states set above: factor, texture, diffuse.
  const Rgba a0 = ToRgba(kFactor), a1 = ToRgba(kTexel), a2 = ToRgba(kDiffuse);
  Rgba expected;
  for (int ch = 0; ch < 3; ++ch) expected[ch] = Reference(c.op, a0, a1, a2, ch);
  // The dot product's scalar goes to alpha as well as to the colour channels, colour-only
  // operations keep the texture's alpha, and the rest run their own formula on channel 3.
  expected[3] = c.op == D3DTOP_DOTPRODUCT3 ? expected[0]
                : c.colorOnly             ? a1[3]
                                          : Reference(c.op, a0, a1, a2, 3);
  // The inputs are constant over the rectangle, so the centre and a point near the bottom left
  // corner must show the same colour.
  ExpectProbes(pixels, {{32, 32, ToColor(expected), 3}, {5, 60, ToColor(expected), 3}});
}

// The lambda turns the case name into the test's suffix. GoogleTest requires these to be unique
// and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Ops, GLStageOpTest, ::testing::ValuesIn(kOps),
                         [](const ::testing::TestParamInfo<OpCase>& info) { return std::string(info.param.name); });

struct ArgCase {
  const char* name;
  DWORD arg;          // argument of stage 1's SELECTARG1
  bool stage0ToTemp;  // stage 0 writes its result (the stage-0 texture) to TEMP
  D3DCOLOR expected;
};
void PrintTo(const ArgCase& c, std::ostream* os) { *os << c.name; }

// Flipping the bits gives 255 - x in each channel, alpha included: 0x80A02060 becomes 0x7F5FDF9F.
D3DCOLOR Complement(D3DCOLOR c) { return ~c; }
// The multiplication copies the alpha byte into all four bytes, 0x80 becoming 0x80808080. Even
// 0xFF gives 0xFFFFFFFF, so nothing overflows.
D3DCOLOR Replicate(D3DCOLOR c) { return (c >> 24) * 0x01010101u; }

// The source colours differ from one another, so picking a wrong source shows. With stage 0
// redirected to TEMP, CURRENT still holds the diffuse colour when stage 1 reads it. The case with
// both modifiers gives 0x7F7F7F7F, in whichever order they are applied.
const ArgCase kArgs[] = {
    {"Diffuse", D3DTA_DIFFUSE, false, kDiffuse},
    {"Current", D3DTA_CURRENT, false, kTexel},
    {"CurrentAfterTemp", D3DTA_CURRENT, true, kDiffuse},
    {"Texture", D3DTA_TEXTURE, false, kTexel1},
    {"TFactor", D3DTA_TFACTOR, false, kFactor},
    {"Specular", D3DTA_SPECULAR, false, kSpecular},
    {"Temp", D3DTA_TEMP, true, kTexel},
    {"Constant", D3DTA_CONSTANT, false, kConstant},
    {"ComplementTFactor", D3DTA_TFACTOR | D3DTA_COMPLEMENT, false, Complement(kFactor)},
    {"AlphaReplicateTFactor", D3DTA_TFACTOR | D3DTA_ALPHAREPLICATE, false, Replicate(kFactor)},
    {"BothModifiersTFactor", D3DTA_TFACTOR | D3DTA_ALPHAREPLICATE | D3DTA_COMPLEMENT, false,
     Replicate(Complement(kFactor))},
};

class GLStageArgTest : public GLPixelTest, public ::testing::WithParamInterface<ArgCase> {};

TEST_P(GLStageArgTest, SelectsTheArgument) {
  const ArgCase& c = GetParam();
  const auto pixels = Run([&](Scene& s) {
    HX_DEV(s, SetTexture, 0, s.MakeTexture(2, 2, std::vector<D3DCOLOR>(4, kTexel)));
    HX_DEV(s, SetTexture, 1, s.MakeTexture(2, 2, std::vector<D3DCOLOR>(4, kTexel1)));
    HX_DEV(s, SetRenderState, D3DRS_TEXTUREFACTOR, kFactor);
    // The constant belongs to a stage, so it is set on stage 1, where the tested argument is read.
    HX_DEV(s, SetTextureStageState, 1, D3DTSS_CONSTANT, kConstant);
    HX_DEV(s, SetTextureStageState, 0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    HX_DEV(s, SetTextureStageState, 0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    HX_DEV(s, SetTextureStageState, 0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    HX_DEV(s, SetTextureStageState, 0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    // Without this state the result goes to CURRENT, the default destination.
    if (c.stage0ToTemp) HX_DEV(s, SetTextureStageState, 0, D3DTSS_RESULTARG, D3DTA_TEMP);
    HX_DEV(s, SetTextureStageState, 1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    HX_DEV(s, SetTextureStageState, 1, D3DTSS_COLORARG1, c.arg);
    HX_DEV(s, SetTextureStageState, 1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    // Alpha selects the same argument as colour, so one probe checks all four channels of the
    // expected value.
    HX_DEV(s, SetTextureStageState, 1, D3DTSS_ALPHAARG1, c.arg);
    s.Rect(0, 0, kSize, kSize, kDiffuse, kSpecular);
  });
  ExpectProbes(pixels, {{32, 32, c.expected, 2}});
}

INSTANTIATE_TEST_SUITE_P(Args, GLStageArgTest, ::testing::ValuesIn(kArgs),
                         [](const ::testing::TestParamInfo<ArgCase>& info) { return std::string(info.param.name); });

using GLStageTest = GLPixelTest;

// Stage 1 selects CURRENT and never its own texture, so that texture can show only through stage
// 0's operation. Halving 0xFF, 0x80 and 0x40 by 0x80 / 0xFF gives 0x80, 0x40 and 0x20.
TEST_F(GLStageTest, PremodulateMultipliesByTheNextStagesTexture) {
  const auto pixels = Run([](Scene& s) {
    HX_DEV(s, SetTexture, 1, s.MakeTexture(2, 2, std::vector<D3DCOLOR>(4, 0xFF808080)));
    HX_DEV(s, SetTextureStageState, 0, D3DTSS_COLOROP, D3DTOP_PREMODULATE);
    HX_DEV(s, SetTextureStageState, 0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    HX_DEV(s, SetTextureStageState, 0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    HX_DEV(s, SetTextureStageState, 0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    HX_DEV(s, SetTextureStageState, 1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    HX_DEV(s, SetTextureStageState, 1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    s.Rect(0, 0, kSize, kSize, 0xFFFF8040);
  });
  ExpectProbes(pixels, {{32, 32, 0xFF804020, 2}});
}

// A 4x1 texture of four colours sampled with point filtering, shifted by a bump map.
const D3DCOLOR kStripes[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};

// `bumpTexel` holds the raw bytes of a single texel, two for V8U8 and four for X8L8V8U8. Stage 0
// reads the offset and stage 1 shows the stripes at the shifted coordinates.
void BumpScene(Scene& s, D3DFORMAT bumpFormat, const std::vector<uint8_t>& bumpTexel, DWORD op) {
  std::vector<uint8_t> bytes;
  // The texel is repeated for the 2x2 texture, so the shift is the same all over the rectangle.
  for (int i = 0; i < 4; ++i) bytes.insert(bytes.end(), bumpTexel.begin(), bumpTexel.end());
  HX_DEV(s, SetTexture, 0, s.MakeRawTexture(2, 2, bumpFormat, bytes));
  HX_DEV(s, SetTexture, 1, s.MakeTexture(4, 1, std::vector<D3DCOLOR>(kStripes, kStripes + 4)));
  for (DWORD sampler = 0; sampler < 2; ++sampler) {
    HX_DEV(s, SetSamplerState, sampler, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    HX_DEV(s, SetSamplerState, sampler, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  }
  // A shift past the right edge must stay on the last stripe; wrapping would bring back the first.
  HX_DEV(s, SetSamplerState, 1, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  HX_DEV(s, SetTextureStageState, 0, D3DTSS_COLOROP, op);
  HX_DEV(s, SetTextureStageState, 0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  HX_DEV(s, SetTextureStageState, 0, D3DTSS_BUMPENVMAT00, FloatToDword(0.5f));
  HX_DEV(s, SetTextureStageState, 0, D3DTSS_BUMPENVMAT11, FloatToDword(0.5f));
  // Scale 1 and offset 0 leave the luminance as stored; only the luminance operation uses them.
  HX_DEV(s, SetTextureStageState, 0, D3DTSS_BUMPENVLSCALE, FloatToDword(1.0f));
  HX_DEV(s, SetTextureStageState, 0, D3DTSS_BUMPENVLOFFSET, FloatToDword(0.0f));
  HX_DEV(s, SetTextureStageState, 1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  HX_DEV(s, SetTextureStageState, 1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  // The vertices carry a single coordinate set, while stage 1 would by default use set 1.
  HX_DEV(s, SetTextureStageState, 1, D3DTSS_TEXCOORDINDEX, 0);
  s.Rect(0, 0, kSize, kSize, 0xFFFFFFFF);
}

TEST_F(GLStageTest, BumpEnvMapShiftsTheNextStagesCoordinates) {
  // du = 0.5 (64/127 rounds so) times 0.5: a quarter of the texture, one stripe to the right.
  const auto pixels = Run([](Scene& s) { BumpScene(s, D3DFMT_V8U8, {64, 0}, D3DTOP_BUMPENVMAP); });
  // Column 8 lies at u = 8.5 / 64 = 0.13, plus 0.25 is 0.38, inside stripe 1. Column 56 reaches
  // 1.13 and is clamped to stripe 3.
  ExpectProbes(pixels, {{8, 32, kStripes[1], 2}, {24, 32, kStripes[2], 2}, {40, 32, kStripes[3], 2},
                        {56, 32, kStripes[3], 2}});
}

TEST_F(GLStageTest, BumpEnvMapLuminanceScalesTheNextStage) {
  // U = 64, V = 0, L = 128: shifted by a stripe and darkened to about half.
  const auto pixels = Run([](Scene& s) { BumpScene(s, D3DFMT_X8L8V8U8, {64, 0, 128, 0}, D3DTOP_BUMPENVMAPLUMINANCE); });
  // L = 128 scales a full channel by 128 / 255, from 0xFF to 0x80, and leaves the zero channels at
  // zero.
  ExpectProbes(pixels, {{8, 32, 0xFF008000, 2}, {24, 32, 0xFF000080, 2}, {40, 32, 0xFF808080, 2}});
}

}  // namespace
}  // namespace platform::gfx::test
