// Blending, comparisons (alpha, depth, stencil), stencil operations, colour writes, culling,
// fill mode and depth bias on the GL device.
#include <algorithm>
#include <array>
#include <cmath>

#include "tests/platform/gfx/GLPixelTest.h"

namespace platform::gfx::test {
namespace {

// Draws small scenes on the GL device and checks single pixels against Direct3D's output rules.
// Blend and comparison cases come from tables: the raw Direct3D values go to the device, while the
// expected colour is worked out on the CPU or chosen by the row's flags. The other tests set
// render states, draw overlapping or neighbouring shapes and probe places where a wrong state
// would leave another colour. Each scene is a lambda handed to Run, which clears first and calls
// it once per device, so a scene must issue the same calls on both runs.
constexpr D3DCOLOR kSource = 0x40C06020;
constexpr D3DCOLOR kDest = 0x80306090;       // the clear colour
constexpr D3DCOLOR kBlendFactor = 0x60A0C040;

// Direct3D's factor for channel `c` (BOTH* forms resolved by the caller).
float Factor(DWORD blend, const Rgba& s, const Rgba& d, int c) {
  const Rgba k = ToRgba(kBlendFactor);
  switch (blend) {
    case D3DBLEND_ZERO: return 0;
    case D3DBLEND_ONE: return 1;
    case D3DBLEND_SRCCOLOR: return s[c];
    case D3DBLEND_INVSRCCOLOR: return 1 - s[c];
    case D3DBLEND_SRCALPHA: return s[3];
    case D3DBLEND_INVSRCALPHA: return 1 - s[3];
    case D3DBLEND_DESTALPHA: return d[3];
    case D3DBLEND_INVDESTALPHA: return 1 - d[3];
    case D3DBLEND_DESTCOLOR: return d[c];
    case D3DBLEND_INVDESTCOLOR: return 1 - d[c];
    // With these colours min(0x40, 0xFF - 0x80) is the source alpha, so red, green and blue match
    // SRCALPHA. Only alpha tells the two apart: factor 1 keeps 0x40, where SRCALPHA would give
    // 0x10.
    case D3DBLEND_SRCALPHASAT: return c == 3 ? 1 : std::min(s[3], 1 - d[3]);
    case D3DBLEND_BLENDFACTOR: return k[c];
    case D3DBLEND_INVBLENDFACTOR: return 1 - k[c];
    // An unresolved BOTH* value would land here and count as zero, which is why the caller
    // replaces it first.
    default: return 0;
  }
}

// The factors are kept as the device receives them, BOTH* forms included. The name becomes the
// last part of the test name, so it must be unique and free of spaces and punctuation.
struct BlendCase {
  const char* name;
  DWORD src, dest, op;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BlendCase; without it a failure would print the raw bytes of the struct.
void PrintTo(const BlendCase& c, std::ostream* os) { *os << c.name; }

// Most rows pair the factor under test with ZERO on the other side, so a wrong pixel points at one
// factor. SrcSrcColor, for example, gives red 0xC0 * 0xC0 / 255 = 0x91 with nothing added from the
// destination.
const BlendCase kBlends[] = {
    {"SrcZero", D3DBLEND_ZERO, D3DBLEND_ONE, D3DBLENDOP_ADD},
    {"SrcOne", D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_ADD},
    {"SrcSrcColor", D3DBLEND_SRCCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD},
    {"SrcInvSrcColor", D3DBLEND_INVSRCCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD},
    {"SrcSrcAlpha", D3DBLEND_SRCALPHA, D3DBLEND_ZERO, D3DBLENDOP_ADD},
    {"SrcInvSrcAlpha", D3DBLEND_INVSRCALPHA, D3DBLEND_ZERO, D3DBLENDOP_ADD},
    {"SrcDestAlpha", D3DBLEND_DESTALPHA, D3DBLEND_ZERO, D3DBLENDOP_ADD},
    {"SrcInvDestAlpha", D3DBLEND_INVDESTALPHA, D3DBLEND_ZERO, D3DBLENDOP_ADD},
    {"SrcDestColor", D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD},
    {"SrcInvDestColor", D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD},
    {"SrcSrcAlphaSat", D3DBLEND_SRCALPHASAT, D3DBLEND_ZERO, D3DBLENDOP_ADD},
    {"SrcBlendFactor", D3DBLEND_BLENDFACTOR, D3DBLEND_ZERO, D3DBLENDOP_ADD},
    {"SrcInvBlendFactor", D3DBLEND_INVBLENDFACTOR, D3DBLEND_ZERO, D3DBLENDOP_ADD},
    {"DestSrcColor", D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, D3DBLENDOP_ADD},
    {"DestInvSrcColor", D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR, D3DBLENDOP_ADD},
    {"DestSrcAlpha", D3DBLEND_ZERO, D3DBLEND_SRCALPHA, D3DBLENDOP_ADD},
    {"DestInvSrcAlpha", D3DBLEND_ZERO, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD},
    {"DestDestAlpha", D3DBLEND_ZERO, D3DBLEND_DESTALPHA, D3DBLENDOP_ADD},
    {"DestInvDestAlpha", D3DBLEND_ZERO, D3DBLEND_INVDESTALPHA, D3DBLENDOP_ADD},
    {"DestDestColor", D3DBLEND_ZERO, D3DBLEND_DESTCOLOR, D3DBLENDOP_ADD},
    {"DestInvDestColor", D3DBLEND_ZERO, D3DBLEND_INVDESTCOLOR, D3DBLENDOP_ADD},
    {"DestBlendFactor", D3DBLEND_ZERO, D3DBLEND_BLENDFACTOR, D3DBLENDOP_ADD},
    {"SrcAlphaInvSrcAlpha", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD},
    // BOTHSRCALPHA and BOTHINVSRCALPHA set both factors and ignore DESTBLEND.
    {"BothSrcAlpha", D3DBLEND_BOTHSRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD},
    {"BothInvSrcAlpha", D3DBLEND_BOTHINVSRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD},
    {"OpSubtract", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_SUBTRACT},
    {"OpRevSubtract", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT},
    {"OpMin", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_MIN},
    {"OpMax", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_MAX},
};

class GLBlendTest : public GLPixelTest, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(GLBlendTest, MatchesDirect3DBlend) {
  const BlendCase& c = GetParam();
  const auto pixels = Run(
      [&](Scene& s) {
        HX_DEV(s, SetRenderState, D3DRS_ALPHABLENDENABLE, 1);
        HX_DEV(s, SetRenderState, D3DRS_SRCBLEND, c.src);
        HX_DEV(s, SetRenderState, D3DRS_DESTBLEND, c.dest);
        HX_DEV(s, SetRenderState, D3DRS_BLENDOP, c.op);
        // Set for every row, though only the BLENDFACTOR and INVBLENDFACTOR rows read it, so that
        // the call sequence does not depend on the case.
        HX_DEV(s, SetRenderState, D3DRS_BLENDFACTOR, kBlendFactor);
        s.UseDiffuse();
        s.Rect(0, 0, kSize, kSize, kSource);
      },
      kDest);
  const Rgba sv = ToRgba(kSource), dv = ToRgba(kDest);
  DWORD src = c.src, dest = c.dest;
  // The table pairs both BOTH* forms with a DESTBLEND of ONE, so a device that honoured it would
  // show: red is 0x54 with the implied INVSRCALPHA but would be 0x60 with ONE.
  if (src == D3DBLEND_BOTHSRCALPHA) src = D3DBLEND_SRCALPHA, dest = D3DBLEND_INVSRCALPHA;
  if (src == D3DBLEND_BOTHINVSRCALPHA) src = D3DBLEND_INVSRCALPHA, dest = D3DBLEND_SRCALPHA;
  Rgba expected;
  for (int ch = 0; ch < 4; ++ch) {
    // For SrcAlphaInvSrcAlpha, red is 192 * 64/255 + 48 * 191/255 = 48.2 + 35.9, which rounds to
    // 84 (0x54).
    const float a = sv[ch] * Factor(src, sv, dv, ch), b = dv[ch] * Factor(dest, sv, dv, ch);
    switch (c.op) {
      // The result may be negative here; ToColor clamps it as the colour buffer does. Red gives
      // 0xC0 - 0x30 = 0x90, while blue, 0x20 - 0x90, ends at 0.
      case D3DBLENDOP_SUBTRACT: expected[ch] = a - b; break;
      case D3DBLENDOP_REVSUBTRACT: expected[ch] = b - a; break;
      // MIN and MAX compare the unscaled colours, so a and b are not used. MIN of the two
      // constants is 0x40306020 and MAX is 0x80C06090.
      case D3DBLENDOP_MIN: expected[ch] = std::min(sv[ch], dv[ch]); break;
      case D3DBLENDOP_MAX: expected[ch] = std::max(sv[ch], dv[ch]); break;
      default: expected[ch] = a + b;
    }
  }
  // One probe is enough because the rectangle covers the whole target in one colour; the tolerance
  // of 2 leaves room for rounding in the blender.
  ExpectProbes(pixels, {{32, 32, ToColor(expected), 2}});
}

INSTANTIATE_TEST_SUITE_P(Factors, GLBlendTest, ::testing::ValuesIn(kBlends),
                         [](const ::testing::TestParamInfo<BlendCase>& info) { return std::string(info.param.name); });

// ---- Comparisons -----------------------------------------------------------------------------------

enum class Compared { Alpha, Depth, Stencil };

// The three flags are the expected outcome written out by hand, so the test does not repeat the
// comparison logic it checks.
struct CompareCase {
  const char* name;
  Compared what;
  DWORD func;
  bool belowPasses, equalPasses, abovePasses;  // value below, equal to and above the reference
};
void PrintTo(const CompareCase& c, std::ostream* os) { *os << c.name; }

// The prefix is joined to the name by literal concatenation ("Alpha" "Never" becomes
// "AlphaNever"), so it must be a string literal. The rows expand without a trailing comma, which
// lets the calls stand side by side in one initializer.
#define HX_CMP_ROWS(kind, prefix)                                                   \
  {prefix "Never", kind, D3DCMP_NEVER, false, false, false},                        \
      {prefix "Less", kind, D3DCMP_LESS, true, false, false},                       \
      {prefix "Equal", kind, D3DCMP_EQUAL, false, true, false},                     \
      {prefix "LessEqual", kind, D3DCMP_LESSEQUAL, true, true, false},              \
      {prefix "Greater", kind, D3DCMP_GREATER, false, false, true},                 \
      {prefix "NotEqual", kind, D3DCMP_NOTEQUAL, true, false, true},                \
      {prefix "GreaterEqual", kind, D3DCMP_GREATEREQUAL, false, true, true},        \
      {prefix "Always", kind, D3DCMP_ALWAYS, true, true, true}

const CompareCase kCompares[] = {HX_CMP_ROWS(Compared::Alpha, "Alpha"), HX_CMP_ROWS(Compared::Depth, "Depth"),
                                 HX_CMP_ROWS(Compared::Stencil, "Stencil")};

class GLCompareTest : public GLPixelTest, public ::testing::WithParamInterface<CompareCase> {};

// Three strips whose value (alpha, depth or stencil reference) lies below, at and above the
// reference (alpha reference 0x80, cleared depth 0.5, cleared stencil 5).
TEST_P(GLCompareTest, PassesWhereTheComparisonHolds) {
  const CompareCase& c = GetParam();
  const auto pixels = Run([&](Scene& s) {
    s.UseDiffuse();
    if (c.what == Compared::Depth) {
      // Replaces the depth of 1.0 that Run cleared to. Only the depth flag is passed, so the
      // colour stays black for the strips that fail.
      HX_DEV(s, Clear, 0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.5f, 0);
      HX_DEV(s, SetRenderState, D3DRS_ZFUNC, c.func);
    } else {
      // The strips always carry different depths; switching the depth test off leaves the alpha or
      // stencil comparison as the only thing that can reject them.
      HX_DEV(s, SetRenderState, D3DRS_ZENABLE, D3DZB_FALSE);
    }
    if (c.what == Compared::Alpha) {
      HX_DEV(s, SetRenderState, D3DRS_ALPHATESTENABLE, 1);
      HX_DEV(s, SetRenderState, D3DRS_ALPHAREF, 0x80);
      HX_DEV(s, SetRenderState, D3DRS_ALPHAFUNC, c.func);
    }
    if (c.what == Compared::Stencil) {
      // The 1.0f is ignored since only the stencil flag is given. The stencil operations stay at
      // their default KEEP, so drawing a strip does not change the stored 5.
      HX_DEV(s, Clear, 0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 5);
      HX_DEV(s, SetRenderState, D3DRS_STENCILENABLE, 1);
      HX_DEV(s, SetRenderState, D3DRS_STENCILFUNC, c.func);
    }
    const float depth[3] = {0.25f, 0.5f, 0.75f};
    const D3DCOLOR alpha[3] = {0x7F, 0x80, 0x81};
    // Direct3D compares reference against stored value: ref 4 < 5 is "below" for LESS.
    const DWORD reference[3] = {4, 5, 6};
    for (int strip = 0; strip < 3; ++strip) {
      // The reference is a render state and not vertex data, so it has to change between the
      // draws.
      if (c.what == Compared::Stencil) HX_DEV(s, SetRenderState, D3DRS_STENCILREF, reference[strip]);
      // The strips span x 0 to 20, 20 to 40 and 40 to 60. They do not overlap, so each one is
      // tested against the cleared values and not against its neighbour's output.
      s.Rect(static_cast<float>(strip * 20), 0, static_cast<float>(strip * 20 + 20), kSize,
             (alpha[strip] << 24) | 0x00FFFFFF, 0, depth[strip]);
    }
  });
  const bool passes[3] = {c.belowPasses, c.equalPasses, c.abovePasses};
  std::vector<Probe> probes;
  for (int strip = 0; strip < 3; ++strip) {
    // Must stay in step with the alpha table in the scene: 0x7F + strip gives 0x7F, 0x80 and 0x81.
    // Blending is off, so a strip that passes stores its own alpha.
    const D3DCOLOR lit = static_cast<D3DCOLOR>(0x7F + strip) << 24 | 0xFFFFFF;
    // Probes sit at x 10, 30 and 50, the strip centres. A rejected strip shows the opaque black of
    // Run's default clear.
    probes.push_back({strip * 20 + 10, 32, passes[strip] ? lit : 0xFF000000u, 1});
  }
  ExpectProbes(pixels, probes);
}

INSTANTIATE_TEST_SUITE_P(Functions, GLCompareTest, ::testing::ValuesIn(kCompares),
                         [](const ::testing::TestParamInfo<CompareCase>& info) {
                           return std::string(info.param.name);
                         });

using GLOutputTest = GLPixelTest;

TEST_F(GLOutputTest, StencilOperationsMarkAndMaskAnArea) {
  const auto pixels = Run([](Scene& s) {
    s.UseDiffuse();
    HX_DEV(s, SetRenderState, D3DRS_ZENABLE, D3DZB_FALSE);
    HX_DEV(s, SetRenderState, D3DRS_STENCILENABLE, 1);
    HX_DEV(s, SetRenderState, D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    HX_DEV(s, SetRenderState, D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    // With colour writes off the two marking rectangles change the stencil alone, so a white pixel
    // at the end would mean the mask was ignored.
    HX_DEV(s, SetRenderState, D3DRS_COLORWRITEENABLE, 0);
    s.Rect(16, 16, 48, 48, 0xFFFFFFFF);  // stencil 1 inside
    s.Rect(32, 16, 48, 48, 0xFFFFFFFF);  // stencil 2 in the right half of it
    HX_DEV(s, SetRenderState, D3DRS_COLORWRITEENABLE, 0xF);
    HX_DEV(s, SetRenderState, D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    HX_DEV(s, SetRenderState, D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    // Only x 16 to 32 holds 1 by now: outside the marked area the stencil is still 0, and the
    // twice-marked right half holds 2.
    HX_DEV(s, SetRenderState, D3DRS_STENCILREF, 1);
    s.Rect(0, 0, kSize, kSize, 0xFF00FF00);
  });
  ExpectProbes(pixels, {{8, 8, 0xFF000000, 0}, {24, 32, 0xFF00FF00, 0}, {40, 32, 0xFF000000, 0}});
}

TEST_F(GLOutputTest, ColorWriteEnableMasksChannels) {
  const auto pixels = Run([](Scene& s) {
    s.UseDiffuse();
    HX_DEV(s, SetRenderState, D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_BLUE);
    s.Rect(0, 0, kSize, kSize, 0x80FFFFFF);
  });
  // Green and alpha keep the cleared 0 and 0xFF; a leaked alpha write would show as 0x80.
  ExpectProbes(pixels, {{32, 32, 0xFFFF00FF, 0}});
}

TEST_F(GLOutputTest, CullsCounterClockwiseTrianglesByDefault) {
  const auto pixels = Run([](Scene& s) {
    s.UseDiffuse();
    HX_DEV(s, SetRenderState, D3DRS_LIGHTING, 0);
    // Left: clockwise on screen; right: counter-clockwise.
    const TLVertex tris[6] = {{4, 4, 0.5f, 1, 0xFFFF0000, 0, 0, 0},  {28, 4, 0.5f, 1, 0xFFFF0000, 0, 0, 0},
                              {4, 28, 0.5f, 1, 0xFFFF0000, 0, 0, 0}, {36, 4, 0.5f, 1, 0xFF00FF00, 0, 0, 0},
                              {36, 28, 0.5f, 1, 0xFF00FF00, 0, 0, 0}, {60, 4, 0.5f, 1, 0xFF00FF00, 0, 0, 0}};
    HX_DEV(s, SetFVF, kTLFvf);
    HX_DEV(s, DrawPrimitiveUP, D3DPT_TRIANGLELIST, 2, tris, sizeof(TLVertex));
    // The second pair repeats the same windings 32 pixels lower, so with the mode reversed the
    // left triangle must vanish and the right one stay.
    HX_DEV(s, SetRenderState, D3DRS_CULLMODE, D3DCULL_CW);
    const TLVertex lower[6] = {{4, 36, 0.5f, 1, 0xFF0000FF, 0, 0, 0},  {28, 36, 0.5f, 1, 0xFF0000FF, 0, 0, 0},
                               {4, 60, 0.5f, 1, 0xFF0000FF, 0, 0, 0},  {36, 36, 0.5f, 1, 0xFFFFFF00, 0, 0, 0},
                               {36, 60, 0.5f, 1, 0xFFFFFF00, 0, 0, 0}, {60, 36, 0.5f, 1, 0xFFFFFF00, 0, 0, 0}};
    HX_DEV(s, DrawPrimitiveUP, D3DPT_TRIANGLELIST, 2, lower, sizeof(TLVertex));
  });
  ExpectProbes(pixels, {{10, 10, 0xFFFF0000, 0}, {42, 10, 0xFF000000, 0}, {10, 42, 0xFF000000, 0},
                        {42, 42, 0xFFFFFF00, 0}});
}

TEST_F(GLOutputTest, WireframeLeavesTheInsideEmpty) {
  const auto pixels = Run([](Scene& s) {
    s.UseDiffuse();
    HX_DEV(s, SetRenderState, D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    s.Rect(8, 8, 56, 56, 0xFFFFFFFF);
  });
  // Both probes lie off the border and off either diagonal of the rectangle (x = y and x + y =
  // 64), so the check holds whichever way it is split into triangles.
  ExpectProbes(pixels, {{20, 40, 0xFF000000, 0}, {40, 20, 0xFF000000, 0}});
}

TEST_F(GLOutputTest, ProjectedDepthRunsFromZeroToOne) {
  // At view depth 5 with near 1 and far 100 the depth is 100/99 * (1 - 1/5) = 0.808.
  const auto pixels = Run([](Scene& s) {
    s.SetPerspective();
    HX_DEV(s, SetRenderState, D3DRS_LIGHTING, 0);
    s.UseDiffuse();
    s.ViewQuad(5.0f, 0xFFFF0000);
    s.Rect(0, 0, 32, kSize, 0xFF00FF00, 0, 0.80f);  // nearer: drawn
    s.Rect(32, 0, kSize, kSize, 0xFF0000FF, 0, 0.82f);  // farther: hidden
  });
  // The two rectangles bracket the quad's depth, 0.80 < 0.808 < 0.82, so a projected depth off by
  // little more than 0.01 would flip one half.
  ExpectProbes(pixels, {{16, 32, 0xFF00FF00, 0}, {48, 32, 0xFFFF0000, 0}});
}

TEST_F(GLOutputTest, DepthTestFollowsTheDepthSurfaceBinding) {
  const auto pixels = Run([](Scene& s) {
    Surface* depth = nullptr;
    HX_DEV(s, GetDepthStencilSurface, &depth);
    s.Own(depth);
    // Has to come before the surface is unbound, because Direct3D rejects a depth clear when no
    // depth surface is set.
    HX_DEV(s, Clear, 0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.5f, 0);
    s.UseDiffuse();
    HX_DEV(s, SetDepthStencilSurface, nullptr);
    s.Rect(0, 0, 32, kSize, 0xFF00FF00, 0, 0.75f);  // no depth surface: no test
    // The surface keeps its contents while unbound, so the 0.5 is still there and the default
    // LESSEQUAL rejects 0.75.
    HX_DEV(s, SetDepthStencilSurface, depth);
    s.Rect(32, 0, kSize, kSize, 0xFF00FF00, 0, 0.75f);  // behind the cleared depth
  });
  ExpectProbes(pixels, {{16, 32, 0xFF00FF00, 0}, {48, 32, 0xFF000000, 0}});
}

TEST_F(GLOutputTest, DepthBiasLiftsCoplanarGeometry) {
  const auto pixels = Run([](Scene& s) {
    s.UseDiffuse();
    s.Rect(0, 0, kSize, kSize, 0xFFFF0000, 0, 0.5f);
    s.Rect(0, 0, 32, kSize, 0xFF00FF00, 0, 0.5f);  // LESSEQUAL passes: coplanar draws over
    HX_DEV(s, SetRenderState, D3DRS_ZFUNC, D3DCMP_LESS);
    s.Rect(0, 0, kSize, kSize, 0xFF0000FF, 0, 0.5f);  // LESS fails without a bias
    // The state takes the bit pattern of the float; a numeric conversion of -0.001 to an integer
    // would give 0. The bias moves 0.5 to about 0.499, thousands of steps on a 24-bit depth
    // buffer.
    HX_DEV(s, SetRenderState, D3DRS_DEPTHBIAS, FloatToDword(-0.001f));
    s.Rect(32, 0, kSize, kSize, 0xFFFFFFFF, 0, 0.5f);  // passes with one
  });
  // Green on the left proves that the blue rectangle failed LESS there, and white on the right
  // that the bias alone made the same depth pass.
  ExpectProbes(pixels, {{16, 32, 0xFF00FF00, 0}, {48, 32, 0xFFFFFFFF, 0}});
}

}  // namespace
}  // namespace platform::gfx::test
