// Textures of every kind on the GL device: compressed and plain formats, render targets drawn
// into and sampled, texel-exact mapping, and the renderer's GLSL programs with their constants.
#include <cstring>

#include "tests/platform/gfx/GLPixelTest.h"

namespace platform::gfx::test {
namespace {

// One 4x4 block: top two rows colour 0 (red), bottom two colour 1 (blue); alpha 255 on top and
// `bottomAlpha` below where the format has alpha.
std::vector<uint8_t> DxtBlock(D3DFORMAT format, uint8_t bottomAlpha) {
  // Red comes first on purpose: as a 5:6:5 number it is larger than blue, which keeps DXT1 in its
  // opaque four-colour mode.
  const uint8_t color[8] = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x00, 0x55, 0x55};
  std::vector<uint8_t> block;
  if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) {
    // These formats store four bits of alpha per texel, two texels to a byte. 0x88 becomes 8, is
    // written as 0x88 and decodes to 8 * 17 = 0x88; a value with unequal halves would not come
    // back exactly.
    const uint8_t low = bottomAlpha >> 4;
    const uint8_t bottom = static_cast<uint8_t>(low | (low << 4));
    block = {0xFF, 0xFF, 0xFF, 0xFF, bottom, bottom, bottom, bottom};
  } else if (format == D3DFMT_DXT4 || format == D3DFMT_DXT5) {
    uint64_t bits = 0;
    for (int texel = 8; texel < 16; ++texel) bits |= 1ull << (3 * texel);  // index 1: alpha 1
    // The two end values of the alpha ramp. Index 0 selects 0xFF, so the top rows need no bits
    // set.
    block = {0xFF, bottomAlpha};
    // Writes the 48 index bits lowest byte first. The loop above set bits 24, 27 and so on up to
    // 45, giving the bytes 0, 0, 0, 0x49, 0x92, 0x24.
    for (int i = 0; i < 6; ++i) block.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  }
  // The colour half follows the alpha half, so DXT1 yields 8 bytes and the other formats 16.
  block.insert(block.end(), color, color + 8);
  return block;
}

struct DxtCase {
  const char* name;
  D3DFORMAT format;
  D3DCOLOR top, bottom;
};
void PrintTo(const DxtCase& c, std::ostream* os) { *os << c.name; }

// Dxt1 expects opaque blue below because its block carries no alpha. Dxt2 and Dxt4 denote
// premultiplied colour, yet the sampler returns the stored values, so they share the results of
// Dxt3 and Dxt5.
const DxtCase kDxt[] = {
    {"Dxt1", D3DFMT_DXT1, 0xFFFF0000, 0xFF0000FF},
    {"Dxt2", D3DFMT_DXT2, 0xFFFF0000, 0x880000FF},
    {"Dxt3", D3DFMT_DXT3, 0xFFFF0000, 0x880000FF},
    {"Dxt4", D3DFMT_DXT4, 0xFFFF0000, 0x880000FF},
    {"Dxt5", D3DFMT_DXT5, 0xFFFF0000, 0x880000FF},
};

class GLDxtTest : public GLPixelTest, public ::testing::WithParamInterface<DxtCase> {};

TEST_P(GLDxtTest, DecodesTheBlock) {
  const DxtCase& c = GetParam();
  const auto pixels = Run([&](Scene& s) {
    HX_DEV(s, SetTexture, 0, s.MakeRawTexture(4, 4, c.format, DxtBlock(c.format, 0x88)));
    // Point filtering keeps the red and blue rows from mixing when the 4x4 texture is stretched.
    HX_DEV(s, SetSamplerState, 0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    HX_DEV(s, SetSamplerState, 0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    // Takes the texture colour alone, so the probes see the decoded texel and not a product with
    // the vertex colour.
    HX_DEV(s, SetTextureStageState, 0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    s.Rect(0, 0, kSize, kSize, 0xFFFFFFFF);
  });
  ExpectProbes(pixels, {{32, 8, c.top, 1}, {32, 56, c.bottom, 1}});
}

INSTANTIATE_TEST_SUITE_P(Formats, GLDxtTest, ::testing::ValuesIn(kDxt),
                         [](const ::testing::TestParamInfo<DxtCase>& info) { return std::string(info.param.name); });

struct FormatCase {
  const char* name;
  D3DFORMAT format;
  std::vector<uint8_t> texel;  // one pixel as stored
  D3DCOLOR expected;           // as sampled (missing channels as Direct3D fills them)
};
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

// Narrow channels widen to the full range: a 4-bit 8 becomes 0x88 and a 2-bit alpha of 1 becomes
// 0x55. Luminance is repeated into red, green and blue, while A8 samples as black with its own
// alpha.
const FormatCase kFormats[] = {
    {"A8R8G8B8", D3DFMT_A8R8G8B8, {0x40, 0x80, 0xC0, 0x60}, 0x60C08040},
    {"X8R8G8B8", D3DFMT_X8R8G8B8, {0x40, 0x80, 0xC0, 0x00}, 0xFFC08040},
    {"R8G8B8", D3DFMT_R8G8B8, {0x40, 0x80, 0xC0}, 0xFFC08040},
    {"A8B8G8R8", D3DFMT_A8B8G8R8, {0xC0, 0x80, 0x40, 0x60}, 0x60C08040},
    {"R5G6B5", D3DFMT_R5G6B5, {0x1F, 0xF8}, 0xFFFF00FF},
    {"X1R5G5B5", D3DFMT_X1R5G5B5, {0xE0, 0x03}, 0xFF00FF00},
    {"A1R5G5B5", D3DFMT_A1R5G5B5, {0x1F, 0x7C}, 0x00FF00FF},
    {"A4R4G4B4", D3DFMT_A4R4G4B4, {0x0F, 0x8F}, 0x88FF00FF},
    {"X4R4G4B4", D3DFMT_X4R4G4B4, {0xF0, 0x0F}, 0xFFFFFF00},
    {"R3G3B2", D3DFMT_R3G3B2, {0xE3}, 0xFFFF00FF},
    {"A8R3G3B2", D3DFMT_A8R3G3B2, {0x1C, 0x80}, 0x8000FF00},
    {"A8", D3DFMT_A8, {0x80}, 0x80000000},
    {"L8", D3DFMT_L8, {0x80}, 0xFF808080},
    {"A8L8", D3DFMT_A8L8, {0x80, 0x40}, 0x40808080},
    {"A4L4", D3DFMT_A4L4, {0x48}, 0x44888888},
    {"X8B8G8R8", D3DFMT_X8B8G8R8, {0xC0, 0x80, 0x40, 0x00}, 0xFFC08040},
    {"A2R10G10B10", D3DFMT_A2R10G10B10, {0x00, 0x00, 0xF0, 0xFF}, 0xFFFF0000},
    {"A2B10G10R10", D3DFMT_A2B10G10R10, {0xFF, 0x03, 0x00, 0x40}, 0x55FF0000},
    {"G16R16", D3DFMT_G16R16, {0xFF, 0xFF, 0x00, 0x80}, 0xFFFF80FF},
    {"A16B16G16R16", D3DFMT_A16B16G16R16, {0, 0, 0xFF, 0xFF, 0, 0, 0, 0x80}, 0x8000FF00},
    {"UYVY", D3DFMT_UYVY, {0x80, 0xEB, 0x80, 0xEB}, 0xFFFFFFFF},
    {"YUY2", D3DFMT_YUY2, {0xEB, 0x80, 0xEB, 0x80}, 0xFFFFFFFF},
    // Signed formats: negative values clamp to 0 in the stage output; missing channels are 1.
    {"V8U8", D3DFMT_V8U8, {0x7F, 0x81}, 0xFFFF00FF},
    {"V16U16", D3DFMT_V16U16, {0xFF, 0x7F, 0x01, 0x80}, 0xFFFF00FF},
    {"Q8W8V8U8", D3DFMT_Q8W8V8U8, {0x7F, 0x00, 0x40, 0x7F}, 0xFFFF0081},
    {"L6V5U5", D3DFMT_L6V5U5, {0x0F, 0xFC}, 0xFFFF00FF},
};

class GLFormatTest : public GLPixelTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(GLFormatTest, SamplesAsDirect3DDoes) {
  const FormatCase& c = GetParam();
  const auto pixels = Run([&](Scene& s) {
    std::vector<uint8_t> bytes;
    // Four copies fill the 2x2 texture with one value, so neither filtering nor the probe position
    // affects the result.
    for (int i = 0; i < 4; ++i) bytes.insert(bytes.end(), c.texel.begin(), c.texel.end());
    HX_DEV(s, SetTexture, 0, s.MakeRawTexture(2, 2, c.format, bytes));
    HX_DEV(s, SetTextureStageState, 0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    s.Rect(0, 0, kSize, kSize, 0xFFFFFFFF);
  });
  // Alpha is compared too. Rows with low or zero alpha still show their colour because blending is
  // off by default.
  ExpectProbes(pixels, {{32, 32, c.expected, 2}});
}

INSTANTIATE_TEST_SUITE_P(Formats, GLFormatTest, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

using GLResourceTest = GLPixelTest;

TEST_F(GLResourceTest, TexelsMapOneToOneOntoPixels) {
  std::vector<D3DCOLOR> checker(16 * 16);
  for (int y = 0; y < 16; ++y) {
    // Every texel gets its own colour, red from x and blue from y, so a shift by one texel in
    // either direction is caught. Texel (3, 5), for example, is 0xFF300050.
    for (int x = 0; x < 16; ++x) checker[y * 16 + x] = 0xFF000000u | static_cast<DWORD>(x * 16) << 16 | y * 16u;
  }
  const auto pixels = Run([&](Scene& s) {
    HX_DEV(s, SetTexture, 0, s.MakeTexture(16, 16, checker));
    HX_DEV(s, SetTextureStageState, 0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // Direct3D 9 puts texel centres on pixel centres with the half-pixel shift.
    s.Rect(7.5f, 7.5f, 23.5f, 23.5f, 0xFFFFFFFF);
  });
  for (int y = 0; y < 16; ++y) {
    // Pixel (8, 8) lies half a pixel inside the quad's corner at 7.5 and so hits the centre of
    // texel (0, 0). The match is exact, and ASSERT stops at the first difference instead of
    // reporting up to 256.
    for (int x = 0; x < 16; ++x) ASSERT_EQ(pixels[(y + 8) * kSize + x + 8], checker[y * 16 + x]) << x << "," << y;
  }
}

TEST_F(GLResourceTest, RenderTargetTextureIsDrawnIntoAndSampled) {
  const auto pixels = Run([](Scene& s) {
    Texture* target = nullptr;
    // Direct3D allows the render target usage only in the default pool.
    HX_DEV(s, CreateTexture, 16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target);
    s.Own(target);
    Surface* level = nullptr;
    Surface* back = nullptr;
    HX_OBJ(s, target, GetSurfaceLevel, 0, &level);
    s.Own(level);
    // The back buffer is fetched before the switch, since it has to be bound again for the second
    // pass.
    HX_DEV(s, GetRenderTarget, 0, &back);
    s.Own(back);
    // Also sets the viewport to the whole 16x16 level, so the next rectangle is given in the
    // texture's own pixels.
    HX_DEV(s, SetRenderTarget, 0, level);
    HX_DEV(s, Clear, 0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    s.UseDiffuse();
    HX_DEV(s, SetRenderState, D3DRS_ZENABLE, D3DZB_FALSE);
    s.Rect(8, 0, 16, 8, 0xFFFF0000);  // top-right quarter red
    // The texture must stop being the render target before it is sampled; reading and writing it
    // at once is undefined.
    HX_DEV(s, SetRenderTarget, 0, back);
    HX_DEV(s, SetTexture, 0, target);
    HX_DEV(s, SetTextureStageState, 0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    HX_DEV(s, SetTextureStageState, 0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    s.Rect(0, 0, kSize, kSize, 0xFFFFFFFF);
  });
  // The probes also check orientation. GL puts its origin at the bottom left, and a picture
  // sampled upside down would show red at (48, 48) instead of (48, 16).
  ExpectProbes(pixels, {{16, 16, 0xFF00FF00, 0}, {48, 16, 0xFFFF0000, 0}, {48, 48, 0xFF00FF00, 0}});
}

TEST_F(GLResourceTest, RenderTargetReadsBackIntoSystemMemory) {
  // The returned picture is not needed. The checks sit inside the scene and so run on both
  // devices, which means the recording device has to deliver the same pixel data.
  Run([](Scene& s) {
    Surface* target = nullptr;
    Surface* copy = nullptr;
    Surface* back = nullptr;
    HX_DEV(s, CreateRenderTarget, 8, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, 0, &target);
    s.Own(target);
    HX_DEV(s, CreateOffscreenPlainSurface, 8, 8, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy);
    s.Own(copy);
    HX_DEV(s, GetRenderTarget, 0, &back);
    s.Own(back);
    HX_DEV(s, SetRenderTarget, 0, target);
    HX_DEV(s, Clear, 0, nullptr, D3DCLEAR_TARGET, 0x00336699, 1.0f, 0);
    HX_DEV(s, SetRenderTarget, 0, back);
    // Source and destination must agree in size and format, and the destination must be in system
    // memory.
    ASSERT_EQ(HX_DEV(s, GetRenderTargetData, target, copy), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(HX_OBJ(s, copy, LockRect, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Addresses the last pixel, row 7 and column 7 at 4 bytes each, going by the pitch because
    // rows may be padded. The clear had alpha 0, but the format has none, so it unpacks as 0xFF.
    EXPECT_EQ(UnpackColor(D3DFMT_X8R8G8B8, static_cast<uint8_t*>(locked.pBits) + locked.Pitch * 7 + 28), 0xFF336699u);
    HX_OBJ(s, copy, UnlockRect);
  });
}

TEST_F(GLResourceTest, UpdateTextureCopiesSystemMemoryIntoADefaultTexture) {
  const auto pixels = Run([](Scene& s) {
    Texture* staging = nullptr;
    Texture* target = nullptr;
    // UpdateTexture requires a system-memory source and a default-pool destination, hence the two
    // textures.
    HX_DEV(s, CreateTexture, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &staging);
    s.Own(staging);
    HX_DEV(s, CreateTexture, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target);
    s.Own(target);
    D3DLOCKED_RECT locked{};
    HX_OBJ(s, staging, LockRect, 0, &locked, nullptr, 0);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) {
        // The pitch counts bytes, so it is divided by 4 to step in whole pixels.
        static_cast<D3DCOLOR*>(locked.pBits)[y * locked.Pitch / 4 + x] = 0xFF00C0FF;
      }
    }
    HX_OBJ(s, staging, UnlockRect, 0);
    HX_DEV(s, UpdateTexture, staging, target);
    HX_DEV(s, SetTexture, 0, target);
    HX_DEV(s, SetTextureStageState, 0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    s.Rect(0, 0, kSize, kSize, 0xFFFFFFFF);
  });
  ExpectProbes(pixels, {{32, 32, 0xFF00C0FF, 0}});
}

// Texture memory comes from the heap for small levels and is mapped for large ones: either way a
// fresh level locks as zero (also after a level of the same size went back with other contents)
// and what is written through the lock is what is drawn.
TEST_F(GLResourceTest, FreshLevelsOfEverySizeLockAsZeroAndDrawWhatWasWritten) {
  // One level takes 64 bytes and the other 4 MiB, to land on both sides of the switch between heap
  // and mapping.
  for (const UINT side : {4u, 1024u}) {
    SCOPED_TRACE(side);
    // The second round asks for the same size with another colour, so memory reused from the first
    // without clearing would fail the zero check.
    for (int round = 0; round < 2; ++round) {
      const D3DCOLOR colour = round == 0 ? 0xFF00C0FF : 0xFFFF4000;
      // Captured by reference and shared by the runs on both devices, so a nonzero texel on either
      // one makes it false.
      bool zero = true;
      const auto pixels = Run([&](Scene& s) {
        Texture* texture = nullptr;
        HX_DEV(s, CreateTexture, side, side, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture);
        s.Own(texture);
        D3DLOCKED_RECT locked{};
        HX_OBJ(s, texture, LockRect, 0, &locked, nullptr, 0);
        for (UINT y = 0; y < side; ++y) {
          auto* row = reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
          for (UINT x = 0; x < side; ++x) {
            // Each texel must be read before it is overwritten on the next line.
            zero = zero && row[x] == 0;
            row[x] = colour;
          }
        }
        HX_OBJ(s, texture, UnlockRect, 0);
        HX_DEV(s, SetTexture, 0, texture);
        HX_DEV(s, SetTextureStageState, 0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        s.Rect(0, 0, kSize, kSize, 0xFFFFFFFF);
      });
      EXPECT_TRUE(zero) << "round " << round;
      ExpectProbes(pixels, {{32, 32, colour, 0}});
    }
  }
}

TEST_F(GLResourceTest, ProgramsReadTheirConstantRegisters) {
  // The vertex program takes its position transform from c[4] and its colour from c[1], so the
  // white passed to ViewQuad does not reach the picture.
  const auto vs = MakeGlslProgramCode(true,
                                      "void main() {\n"
                                      "  oPos = vec4(v0.xy * c[4].xy + c[4].zw, 0.5, 1.0);\n"
                                      "  oD0 = c[1];\n"
                                      "  oT[0] = v7;\n"
                                      "}\n");
  const auto ps = MakeGlslProgramCode(false, "void main() { oC0 = texture(s0, t0.xy) * v0 + c[2]; }\n");
  const auto pixels = Run([&](Scene& s) {
    VertexShader* vertex = nullptr;
    PixelShader* pixel = nullptr;
    HX_DEV(s, CreateVertexShader, vs.data(), vs.size(), &vertex);
    s.Own(vertex);
    HX_DEV(s, CreatePixelShader, ps.data(), ps.size(), &pixel);
    s.Own(pixel);
    HX_DEV(s, SetVertexShader, vertex);
    HX_DEV(s, SetPixelShader, pixel);
    const float scale[4] = {0.5f, 0.5f, 0.5f, 0.0f};  // the right half, full height
    const float colour[4] = {0.25f, 0.5f, 0.0f, 1.0f};
    const float add[4] = {0.5f, 0.0f, 0.25f, 0.0f};
    HX_DEV(s, SetVertexShaderConstantF, 4, scale, 1);
    HX_DEV(s, SetVertexShaderConstantF, 1, colour, 1);
    // Vertex and pixel constants are separate register sets; each of these calls sets one register
    // of four floats.
    HX_DEV(s, SetPixelShaderConstantF, 2, add, 1);
    // An all-white texture samples as 1, which leaves the vertex program's colour plus c[2].
    HX_DEV(s, SetTexture, 0, s.MakeTexture(2, 2, std::vector<D3DCOLOR>(4, 0xFFFFFFFF)));
    s.ViewQuad(1.0f, 0xFFFFFFFF);
  });
  // The colour adds up to (0.25 + 0.5, 0.5 + 0, 0 + 0.25), or 0xBF, 0x80, 0x40. The left probe
  // stays black because c[4] shifts the quad to the right.
  ExpectProbes(pixels, {{40, 32, 0xFFBF8040, 2}, {8, 32, 0xFF000000, 0}});
}

}  // namespace
}  // namespace platform::gfx::test
