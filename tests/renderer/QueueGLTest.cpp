// The render queue on the OpenGL device (headless llvmpipe): a lit, textured quad through a
// stage shader and a user shader, blending order of translucent items, the constant registers
// each program kind finds at draw time, and one picture of each program of the data set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>
#include <deque>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/FileSystem.h"
#include "platform/gfx/GLDevice.h"
#include "renderer/GeometryBuffer.h"
#include "renderer/GpuPrograms.h"
#include "renderer/QuadBatch.h"
#include "renderer/Renderer.h"
#include "renderer/UserShader.h"
#include "renderer/UserShaderCache.h"
#include "tests/common/ImageFileWriters.h"
#include "tests/common/TempDir.h"
#include "tests/platform/gfx/GLTestScene.h"
#include "tests/renderer/RendererTestSupport.h"

using namespace platform;
using namespace platform::gfx;

namespace hx::test {
namespace {

// Draws through the render queue on an OpenGL device and judges the 64 x 64 picture read back.
// Draw wraps one frame around a callback that submits items, and ExpectColour compares single
// pixels. Colours worked out by hand check the queue, while small GLSL programs turn green only
// when their constant registers hold the expected values. The skinning tests draw one grid twice,
// by a program and posed on the processor, and compare the pictures. With the quarter-turn
// projection a centred square at depth z with half size z fills the picture.
constexpr float kQuarterTurn = 1.57079633f;
constexpr D3DCOLOR kBackground = 0xFF000000;
constexpr D3DCOLOR kGreen = 0xFF00FF00;

// A TGA of top-down 0xAARRGGBB pixels.
std::string Tga(uint16_t width, uint16_t height, const std::vector<D3DCOLOR>& pixels) {
  TgaRecord record;
  record.width = width;
  record.height = height;
  // 0x28 is eight alpha bits plus the flag for rows stored top first, which matches the top-down
  // pixel list.
  record.descriptor = 0x28;
  // TGA stores blue first, so the bytes go out from the lowest: 0xFFFF8040 becomes 40 80 FF FF.
  for (D3DCOLOR c : pixels)
    for (int shift : {0, 8, 16, 24}) record.pixels.push_back(static_cast<uint8_t>(c >> shift));
  return WriteTga(record);
}

std::string Vec4(const float* v) {
  char text[160];
  // Nine significant digits bring a float back unchanged, so the text adds no error to the
  // comparison.
  std::snprintf(text, sizeof(text), "vec4(%.9g, %.9g, %.9g, %.9g)", v[0], v[1], v[2], v[3]);
  return text;
}

// GLSL checking registers: the colour is green when every one holds its value, else red.
class RegisterCheck {
 public:
  void Expect(int reg, const float* value) {
    // Each call adds one more condition, such as ok = ok && Near(c[5], vec4(1, 0, 0, 0.25)). One
    // wrong register therefore spoils the result for good.
    m_Checks += "  ok = ok && Near(c[" + std::to_string(reg) + "], " + Vec4(value) + ");\n";
  }
  void Expect(int reg, float x, float y, float z, float w) {
    const float v[4] = {x, y, z, w};
    Expect(reg, v);
  }
  std::string VertexProgram() const {
    // The position comes straight from the vertex and not from the registers under test, so wrong
    // matrices still leave a red picture rather than none.
    return kNear + std::string("void main() {\n  oPos = vec4(v0.xy, 0.5, 1.0);\n  bool ok = true;\n") + m_Checks +
           "  oD0 = ok ? vec4(0.0, 1.0, 0.0, 1.0) : vec4(1.0, 0.0, 0.0, 1.0);\n}\n";
  }
  std::string PixelProgram() const {
    return kNear + std::string("void main() {\n  bool ok = true;\n") + m_Checks +
           "  oC0 = ok ? vec4(0.0, 1.0, 0.0, 1.0) : vec4(1.0, 0.0, 0.0, 1.0);\n}\n";
  }

 private:
  // The tolerance grows with the expected value: 0.001 around 0, and about 0.101 around 100, the
  // light range used below.
  static constexpr const char* kNear =
      "bool Near(vec4 a, vec4 b) { return all(lessThanEqual(abs(a - b), 1e-3 * (vec4(1.0) + abs(b)))); }\n";
  std::string m_Checks;
};

// WriteVertexPrograms writes one program for each of these names. A name that is not listed here
// would match none of them and leave nothing but blue programs.
const char* const kVertexProgramFiles[] = {"skinn0.vso",  "skinn1.vso",  "skinn2.vso",  "skinn3.vso", "skinnp0.vso",
                                           "skinnp1.vso", "skinnp2.vso", "skinnp3.vso", "skinnnl.vso", "bboard.vso"};

// Puts the temporary directory on the search path, so tests write a file there and load it by its
// bare name. Programs have to be written before they are loaded.
class QueueGLTest : public RendererFixture {
 protected:
  void SetUp() override {
    RendererConfig config = HeadlessGLConfig(1000, 3000);
    config.renderStages = 2;
    fileSystem.AddSearchDir(dir.Path().c_str());
    ASSERT_EQ(StartGL(config), S_OK) << LogText();
    ASSERT_EQ(renderer.SetProjection(kQuarterTurn, 0.1f, 100.0f), S_OK);
    renderer.SetViewMatrix(CBRG_Matrix());
    // Point filtering without mipmaps gives exact texel colours. The colour is texture times
    // diffuse, while alpha comes from the diffuse alone.
    const std::string textured =
        "magfilter POINT minfilter POINT mipfilter NONE colorop MODULATE colorarg1 TEXTURE colorarg2 DIFFUSE "
        "alphaop SELECTARG1 alphaarg1 DIFFUSE";
    std::string blur;
    for (int i = 0; i < 4; ++i)
      blur += "stage ( magfilter POINT minfilter POINT mipfilter NONE colorop SELECTARG1 colorarg1 TEXTURE )\n";
    // The list holds the paths that dir.Write returns, one per row. Their order sets the stage
    // shader numbers the tests use: 0 diffuse, 1 textured, 2 blur, 3 two. A new shader belongs at
    // the end, or those numbers shift.
    const std::string list =
        dir.Write("diffuse.shd", "name diffuse\nstage ( colorop SELECTARG1 colorarg1 DIFFUSE alphaop SELECTARG1 "
                                 "alphaarg1 DIFFUSE )\n") +
        "\n" + dir.Write("textured.shd", "name textured\nstage ( " + textured + " )\n") + "\n" +
        dir.Write("blur.shd", "name blur\n" + blur) + "\n" +
        dir.Write("two.shd", "name two\nstage ( " + textured + " )\nstage ( magfilter POINT minfilter POINT mipfilter "
                             "NONE colorop MODULATE colorarg1 TEXTURE colorarg2 CURRENT )\n");
    ASSERT_EQ(renderer.LoadShaderInit(dir.Write("shader.shd", list).c_str()), S_OK) << dir.Read("BRGLog.txt");
    UnlitUnculled();
    // Depth testing and writing are on with LESSEQUAL, so nearer surfaces hide farther ones and
    // equal depths still draw.
    LayerRenderStates& states = *renderer.Queue().LayerStates(0);
    states.depthMode = 1;
    states.depthWriteMode = 1;
    states.depthFunctionMode = 1;
    states.depthFunction = D3DCMP_LESSEQUAL;
  }
  // A square of two triangles in the plane z, half size `half`, facing the viewer.
  RenderItem Square(float z, float half, D3DCOLOR colour, uint16_t shader, float x = 0.0f) {
    static const float kCorners[6][2] = {{-1, -1}, {-1, 1}, {1, 1}, {-1, -1}, {1, 1}, {1, -1}};
    std::vector<StandardVertex>& v = m_Vertices.emplace_back(6);
    std::memset(v.data(), 0, v.size() * sizeof(StandardVertex));
    for (int i = 0; i < 6; ++i) {
      v[i].position[0] = x + kCorners[i][0] * half;
      v[i].position[1] = kCorners[i][1] * half;
      v[i].position[2] = z;
      v[i].normal[2] = -1.0f;
      v[i].colour = colour;
      // The top edge gets v = 0, so the first row of a texture appears at the top of the picture.
      v[i].uv0[0] = kCorners[i][0] < 0 ? 0.0f : 1.0f;
      v[i].uv0[1] = kCorners[i][1] > 0 ? 0.0f : 1.0f;
    }
    RenderItem item;
    item.primitiveType = D3DPT_TRIANGLELIST;
    // The item holds a bare pointer, so the vertices stay in m_Vertices until the test ends, well
    // past the frame that draws them.
    item.vertexData = v.data();
    item.vertexCount = 6;
    item.primitiveCount = 2;
    item.stageShader = shader;
    item.centre[2] = z;
    return item;
  }
  std::vector<D3DCOLOR> Draw(const std::function<void()>& submit) {
    renderer.BeginFrame(kBackground, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    // EndFrame runs after the callback has returned, so whatever an item points at, such as a user
    // shader or vertices, must live outside the callback.
    submit();
    renderer.EndFrame(0.0f);
    platform::gfx::test::Scene scene(renderer.GetDevice());
    return scene.ReadBack();
  }
  // Pixels lie row by row from the top: (16, 32) is element 32 * 64 + 16 = 2064. Alpha is forced
  // to full so that only colour is compared.
  static D3DCOLOR At(const std::vector<D3DCOLOR>& pixels, int x, int y) { return pixels[y * 64 + x] | 0xFF000000; }
  void ExpectColour(const std::vector<D3DCOLOR>& pixels, int x, int y, D3DCOLOR expected, int tolerance = 3) {
    // Must come before At indexes the picture. A failed ASSERT leaves only this helper; the
    // calling test goes on.
    ASSERT_EQ(pixels.size(), 64u * 64u);
    EXPECT_LE(platform::gfx::test::ColorDistance(At(pixels, x, y), expected), tolerance)
        << "pixel (" << x << ", " << y << ") is " << platform::gfx::test::ColorText(At(pixels, x, y)) << ", wanted "
        << platform::gfx::test::ColorText(expected) << "\n"
        << dir.Read("BRGLog.txt");
  }
  // Vertex programs whose output is blue, except `name`, which gets `glsl`; then loaded.
  void WriteVertexPrograms(const std::string& name, const std::string& glsl) {
    // Blue marks a wrong choice: it appears when the queue ran another program than the one under
    // test.
    const std::string blue = "void main() { oPos = vec4(v0.xy, 0.5, 1.0); oD0 = vec4(0.0, 0.0, 1.0, 1.0); }\n";
    for (const char* file : kVertexProgramFiles) {
      const std::vector<uint8_t> code = MakeGlslProgramCode(true, file == name ? glsl : blue);
      dir.Write(file, code.data(), code.size());
    }
    ASSERT_EQ(renderer.LoadVertexShaders(), S_OK) << dir.Read("BRGLog.txt");
  }
  // A full-screen item in clip coordinates drawn with vertex-program kind `kind`.
  std::vector<D3DCOLOR> DrawWithVertexProgram(uint16_t kind, const std::function<void()>& before = {}) {
    return Draw([&] {
      // Runs inside the frame and ahead of the item, so that the parameters and matrices it pushes
      // are in place when the square is submitted.
      if (before) before();
      renderer.SetVertexProgramKind(kind);
      // The programs written by these tests take v0.xy as clip coordinates, so a half size of 1
      // covers the whole picture.
      renderer.Submit(Square(0.5f, 1.0f, 0xFFFFFFFF, 0));
      renderer.SetVertexProgramKind(0);
    });
  }
  // HX_SOURCE_DIR has to be a string literal, since it is joined to the rest of the path at
  // compile time.
  void UseDataSet() { fileSystem.AddSearchDir(HX_SOURCE_DIR "/data/Shaders"); }

  // Growing a deque at its end leaves the earlier elements in place, so pointers handed out for
  // one square survive the next.
  std::deque<std::vector<StandardVertex>> m_Vertices;
};

// ---- Queue pictures -----------------------------------------------------------------------

TEST_F(QueueGLTest, LitTexturedQuadThroughStageShaderAndUserShader) {
  // The left column is white and the right one grey, so the two pixels checked below fall on
  // different texels.
  dir.Write("brick.tga", Tga(2, 2, {0xFFFFFFFF, 0xFF808080, 0xFFFFFFFF, 0xFF808080}));
  dir.Write("lit.ush", "cull none\r\nzenable true\r\nnoblend\r\n");
  TextureRecord* texture = renderer.TextureManager().FindOrLoad("brick.tga", 5, 1, 0, 0);
  CBRG_UserShader* shader = renderer.UserShaderCache().Acquire("lit.ush");
  ASSERT_NE(texture, nullptr);
  ASSERT_NE(shader, nullptr);
  LayerRenderStates& states = *renderer.Queue().LayerStates(0);
  states.lightingMode = 1;
  states.lightModes[0] = 1;
  D3DLIGHT9& light = states.lights[0];
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1.0f, 0.5f, 0.25f, 1.0f};
  // The light shines along +z against a normal of -z, so it counts in full and no angle enters the
  // expected colours.
  light.Direction = {0.0f, 0.0f, 1.0f};
  states.ambientMode = 1;
  states.ambient = 0;
  const std::vector<D3DCOLOR> pixels = Draw([&] {
    RenderItem item = Square(2.0f, 2.0f, 0xFF808080, 1);
    item.textures.textures[0] = texture;
    item.textures.textureCount = 1;
    item.userShader = shader;
    renderer.Submit(item);
  });
  // Vertex colour (the diffuse material) x light + emissive 0.05, times the texel.
  ExpectColour(pixels, 16, 32, 0xFF8D4D2D);
  // On the left, red is 0.502 x 1 + 0.05 = 0.552, or 0x8D. Here the grey texel multiplies that by
  // 0.502, giving 0.277, or 0x47.
  ExpectColour(pixels, 48, 32, 0xFF472717);
  renderer.UserShaderCache().Release(shader);
  renderer.TextureManager().Release(texture);
}

TEST_F(QueueGLTest, TranslucentItemsBlendBackToFront) {
  CBRG_UserShader glass;
  glass.m_Sort = 1;
  glass.m_BlendOn = 1;
  glass.m_SrcBlend = D3DBLEND_SRCALPHA;
  glass.m_DestBlend = D3DBLEND_INVSRCALPHA;
  // Without depth writes the translucent squares cannot hide each other, so the blend order alone
  // decides the colour.
  glass.m_ZWriteEnable = 0;
  const std::vector<D3DCOLOR> pixels = Draw([&] {
    // The near square goes in first, so the expected picture needs the queue to sort. Submission
    // order would leave red near 0x40 and blue near 0x80 instead.
    RenderItem nearRed = Square(2.0f, 2.0f, 0x80FF0000, 0);
    nearRed.userShader = &glass;
    renderer.Submit(nearRed);
    RenderItem farBlue = Square(3.0f, 3.0f, 0x800000FF, 0);
    farBlue.userShader = &glass;
    renderer.Submit(farBlue);
  });
  // Blue over black first, then red over that: red 0.5, blue 0.25.
  ExpectColour(pixels, 32, 32, 0xFF800040);
}

TEST_F(QueueGLTest, OpaqueItemHidesTheTranslucentOneBehindIt) {
  CBRG_UserShader glass;
  glass.m_Sort = 1;
  glass.m_BlendOn = 1;
  glass.m_SrcBlend = D3DBLEND_SRCALPHA;
  glass.m_DestBlend = D3DBLEND_INVSRCALPHA;
  const std::vector<D3DCOLOR> pixels = Draw([&] {
    RenderItem behind = Square(4.0f, 4.0f, 0x80FF0000, 0);
    behind.userShader = &glass;
    renderer.Submit(behind);
    // At depth 2 a half size of 1 covers the middle half of the picture, pixels 16 to 48. The
    // centre is thus opaque green, while (4, 4) shows only the translucent red at half strength
    // over black.
    renderer.Submit(Square(2.0f, 1.0f, 0xFF00FF00, 0));
  });
  ExpectColour(pixels, 32, 32, kGreen);
  ExpectColour(pixels, 4, 4, 0xFF800000);
}

// Half-transparent quads of one state drawn in a row blend in the order they were submitted.
TEST_F(QueueGLTest, QuadsOfOneStateBlendInSubmissionOrder) {
  // m_Sort is not set here, unlike in the two tests above, so the order of submission is what
  // counts.
  CBRG_UserShader glass;
  glass.m_BlendOn = 1;
  glass.m_SrcBlend = D3DBLEND_SRCALPHA;
  glass.m_DestBlend = D3DBLEND_INVSRCALPHA;
  glass.m_ZWriteEnable = 0;
  // A strip square from (x0, y0) to (x1, y1) in the plane z = 2.
  auto strip = [&](float x0, float y0, float x1, float y1, D3DCOLOR colour) {
    // Strip order: left bottom, left top, right bottom, right top. Four vertices give two
    // triangles that share the diagonal.
    const float corners[4][2] = {{x0, y0}, {x0, y1}, {x1, y0}, {x1, y1}};
    std::vector<StandardVertex>& v = m_Vertices.emplace_back(4);
    std::memset(v.data(), 0, v.size() * sizeof(StandardVertex));
    for (int i = 0; i < 4; ++i) {
      v[i].position[0] = corners[i][0];
      v[i].position[1] = corners[i][1];
      v[i].position[2] = 2.0f;
      v[i].normal[2] = -1.0f;
      v[i].colour = colour;
    }
    RenderItem item;
    item.primitiveType = D3DPT_TRIANGLESTRIP;
    item.vertexData = v.data();
    item.vertexCount = 4;
    item.primitiveCount = 2;
    item.userShader = &glass;
    return item;
  };
  const std::vector<D3DCOLOR> pixels = Draw([&] {
    renderer.Submit(strip(-2, -2, 2, 2, 0x80FF0000));  // red everywhere
    renderer.Submit(strip(-2, -2, 0, 2, 0x800000FF));  // blue on the left half
    renderer.Submit(strip(-2, 0, 0, 2, 0x8000FF00));   // green on the top left
  });
  ExpectColour(pixels, 48, 32, 0xFF800000);
  // Lower left, red then blue: red falls from 0.5 to 0.25 (0x40) and blue adds 0.5 (0x80).
  ExpectColour(pixels, 16, 48, 0xFF400080);
  // Green lies on top here and halves both once more: red 0.125 (0x20), blue 0.25 (0x40), green
  // 0.5 (0x80).
  ExpectColour(pixels, 16, 16, 0xFF208040);
}

// ---- Constant-register contract ------------------------------------------------------------

TEST_F(QueueGLTest, BillboardProgramFindsItsRegisters) {
  CBRG_Matrix view;
  // The three offsets differ, so a swapped row or column changes a register.
  view.SetTranslation(0.25f, 0.5f, 1.0f);
  renderer.SetViewMatrix(view);
  const CBRG_Matrix& p = renderer.StateCache().m_Projection[0];
  RegisterCheck check;
  check.Expect(0, kProgramConstant0);
  // Registers 1 to 4 hold the columns of the projection, that is its transpose, so a program gets
  // each output coordinate from one dot product.
  for (int k = 0; k < 4; ++k) check.Expect(1 + k, p.m[0][k], p.m[1][k], p.m[2][k], p.m[3][k]);
  // Registers 5 to 7 hold the first three columns of the view, which puts its translation in w.
  check.Expect(5, 1, 0, 0, 0.25f);
  check.Expect(6, 0, 1, 0, 0.5f);
  check.Expect(7, 0, 0, 1, 1.0f);
  WriteVertexPrograms("bboard.vso", check.VertexProgram());
  ExpectColour(DrawWithVertexProgram(kVertexProgramBillboard), 32, 32, kGreen);
}

// One case: the light setup and variant go in, and program names the file that the queue should
// choose for them.
struct SkinningRow {
  const char* name;
  bool lighting;
  bool directional;
  // Limited to 3 and raised by one, this gives the bones per vertex: 1 means 2 bones, 2 means 3,
  // and 7 means 4, the same as 3 would.
  uintptr_t variant;
  const char* program;
};

void PrintTo(const SkinningRow& row, std::ostream* os) { *os << row.name; }

const SkinningRow kSkinningRows[] = {
    {"ThreePointLightsUsePointProgram", true, false, 2, "skinnp2.vso"},
    {"DirectionalLightUsesDirectionalProgram", true, true, 7, "skinn3.vso"},
    {"LightingOffUsesNoLightProgram", false, false, 1, "skinnnl.vso"},
};

// A red picture means that the right program ran with a wrong register, a blue one that another
// program ran.
class SkinningContractTest : public QueueGLTest, public ::testing::WithParamInterface<SkinningRow> {};

TEST_P(SkinningContractTest, ProgramFindsItsRegisters) {
  const SkinningRow& row = GetParam();
  LayerRenderStates& states = *renderer.Queue().LayerStates(0);
  // 1 switches lighting on and 2 switches it off; the light modes below use the same two values.
  states.lightingMode = row.lighting ? 1 : 2;
  states.ambientMode = 1;
  states.ambient = 0xFF204060;
  // Point lights at squared distances 100, 400 and 25 from the centre; one at range + 600.
  const float positions[4][3] = {{10, 0, 0}, {0, 20, 0}, {0, 0, 5}, {700, 0, 0}};
  for (int i = 0; i < 4; ++i) {
    // Slot 0 is left for the directional light, so the point lights take slots 1 to 4.
    D3DLIGHT9& light = states.lights[i + 1];
    light.Type = D3DLIGHT_POINT;
    light.Position = {positions[i][0], positions[i][1], positions[i][2]};
    // Direction does not change what a point light does, but its x is sent in the w of the
    // position register, so each light gets a value of its own.
    light.Direction = {0.125f * static_cast<float>(i + 1), 0, 0};
    light.Diffuse = {0.1f * static_cast<float>(i + 1), 0.2f, 0.3f, 1.0f};
    light.Range = 100.0f;
    light.Attenuation0 = 1.0f;
    light.Attenuation1 = 0.01f * static_cast<float>(i + 1);
    light.Attenuation2 = 0.5f;
    // In the directional row only the first point light stays on. In the others all four are on,
    // and the far one at 700 must not reach the registers.
    states.lightModes[i + 1] = row.directional && i > 0 ? 2 : 1;
  }
  if (row.directional) {
    states.lightModes[0] = 1;
    states.lights[0].Type = D3DLIGHT_DIRECTIONAL;
    // The length of 2 shows that the direction is normalised: register 15 must hold the reversed
    // unit vector (0, 0, -1).
    states.lights[0].Direction = {0.0f, 0.0f, 2.0f};
    states.lights[0].Diffuse = {0.8f, 0.6f, 0.4f, 1.0f};
  }
  CBRG_Matrix bones[2];
  bones[0].SetTranslation(1, 2, 3);
  bones[1].SetRotationZ(0.5f);
  // The table swaps the bones, so sending them in array order would fail the check: slot 0 is
  // bones[1] and slot 1 is bones[0].
  static const uint8_t kTable[2] = {1, 0};
  CBRG_Matrix textureMatrix;
  textureMatrix.SetTranslation(0.5f, 0.25f, 0.0f);

  RegisterCheck check;
  check.Expect(0, kProgramConstant0);
  // Light colours arrive times the default material's diffuse (0.5); attenuation .w the range.
  auto expectLight = [&](int reg, int index) {
    const D3DLIGHT9& l = states.lights[index];
    // A light takes three registers: position with direction x, scaled colour, then attenuation
    // with range. The next light starts three registers further on.
    check.Expect(reg, l.Position.x, l.Position.y, l.Position.z, l.Direction.x);
    check.Expect(reg + 1, 0.5f * l.Diffuse.r, 0.5f * l.Diffuse.g, 0.5f * l.Diffuse.b, l.Diffuse.a);
    check.Expect(reg + 2, l.Attenuation0, l.Attenuation1, l.Attenuation2, l.Range);
  };
  // The default material's emissive (0.05) plus the ambient colour times its ambient (1).
  const float base[4] = {0x20 / 255.0f + 0.05f, 0x40 / 255.0f + 0.05f, 0x60 / 255.0f + 0.05f, 1.0f};
  if (!row.lighting) {
    check.Expect(14, 1, 1, 1, 1);
  } else if (row.directional) {
    check.Expect(14, base);
    check.Expect(15, 0, 0, -1, 0.8f);
    // The light's colour times the material's 0.5: red 0.8 becomes 0.4. The w of the register
    // before equals the red without that factor.
    check.Expect(16, 0.4f, 0.3f, 0.2f, 1.0f);
    check.Expect(17, 0, 0, 0, 1);  // the second directional slot is cleared
    check.Expect(18, 0, 0, 0, 1);
    expectLight(19, 1);
    for (int r = 22; r <= 24; ++r) check.Expect(r, 0, 0, 0, 1);
  } else {
    check.Expect(14, base);
    // Lights keep their slot order and are not sorted by distance: the nearest one, in slot 3,
    // comes last.
    expectLight(15, 1);
    expectLight(18, 2);
    expectLight(21, 3);
    for (int r = 24; r <= 25; ++r) check.Expect(r, 0, 0, 0, 1);
  }
  const float bonesPerVertex = static_cast<float>(std::min<uintptr_t>(row.variant, 3) + 1);
  check.Expect(26, 2.0f, bonesPerVertex, 0.0f, 0.0f);  // bones sent, bones per vertex
  // Each bone takes three registers: slot 0 fills 27 to 29 and slot 1 fills 30 to 32. The rows go
  // out as they stand, so bones with a translation in the fourth row must be transposed
  // beforehand, as SkinningPictureTest does.
  for (int k = 0; k < 2; ++k)
    for (int r = 0; r < 3; ++r) check.Expect(27 + 3 * k + r, bones[kTable[k]].m[r]);
  check.Expect(8, 1, 0, 0, 0.5f);  // transposed texture matrix 0
  check.Expect(9, 0, 1, 0, 0.25f);
  check.Expect(11, 1, 0, 0, 0);
  // The program text is built here, so a check added to the list after this point would have no
  // effect.
  WriteVertexPrograms(row.program, check.VertexProgram());
  const std::vector<D3DCOLOR> pixels = DrawWithVertexProgram(kVertexProgramSkinning, [&] {
    renderer.PushTextureMatrix(0, textureMatrix);
    // Bones and table are passed as plain addresses, so both must outlive the frame, which ends
    // inside DrawWithVertexProgram.
    renderer.PushVertexProgramParams(reinterpret_cast<uintptr_t>(bones), 0, reinterpret_cast<uintptr_t>(kTable), 2,
                                     row.variant);
  });
  ExpectColour(pixels, 32, 32, kGreen);
}

INSTANTIATE_TEST_SUITE_P(Rows, SkinningContractTest, ::testing::ValuesIn(kSkinningRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QueueGLTest, BlurProgramFindsItsConstant) {
  static const float kScale[4] = {0.5f, 0.25f, 0.75f, 1.0f};
  RegisterCheck check;
  check.Expect(1, kScale);
  const std::vector<uint8_t> code = MakeGlslProgramCode(false, check.PixelProgram());
  dir.Write("Blur.pso", code.data(), code.size());
  ASSERT_EQ(renderer.LoadBlurShader(), S_OK);
  const std::vector<D3DCOLOR> pixels = Draw([&] {
    // The program kind and its constant are set ahead of Submit so that the item is drawn with
    // them; the kind then goes back to 0 for later items.
    renderer.SetPixelProgramKind(kPixelProgramBlur);
    renderer.QueuePixelShaderConstant(kScale, 0, 0, 0, 0);
    renderer.Submit(Square(2.0f, 2.0f, 0xFFFFFFFF, 0));
    renderer.SetPixelProgramKind(0);
  });
  ExpectColour(pixels, 32, 32, kGreen);
}

// Programs that show one register as their colour.
TEST_F(QueueGLTest, RegistersCopiedToTheColour) {
  const std::string copyC0 = "void main() { oPos = vec4(v0.xy, 0.5, 1.0); oD0 = vec4(c[0].xyz, 1.0); }\n";
  WriteVertexPrograms("bboard.vso", copyC0);
  // The first three parts of register 0 seen as a colour: red 1, green 0.5 (0x80) and blue 0.
  ExpectColour(DrawWithVertexProgram(kVertexProgramBillboard), 32, 32, 0xFFFF8000);

  const std::string copyC14 = "void main() { oPos = vec4(v0.xy, 0.5, 1.0); oD0 = c[14]; }\n";
  WriteVertexPrograms("skinnnl.vso", copyC14);
  LayerRenderStates& states = *renderer.Queue().LayerStates(0);
  // Lighting is on but this test enables no light, and skinnnl.vso is still the program expected
  // to run.
  states.lightingMode = 1;
  states.ambientMode = 1;
  // The emissive part adds 0.05 x 255 = 12.75 to each channel: red 0x40 is 64 and becomes 76.75,
  // which rounds to 0x4D.
  states.ambient = 0xFF406080;
  // Emissive 0.05 plus the ambient colour times the default material's ambient of 1.
  ExpectColour(DrawWithVertexProgram(kVertexProgramSkinning), 32, 32, 0xFF4D6D8D);

  static const float kScale[4] = {0.5f, 0.25f, 0.75f, 1.0f};
  const std::vector<uint8_t> code = MakeGlslProgramCode(false, "void main() { oC0 = c[1]; }\n");
  dir.Write("Blur.pso", code.data(), code.size());
  ASSERT_EQ(renderer.LoadBlurShader(), S_OK);
  states.lightingMode = 2;
  const std::vector<D3DCOLOR> pixels = Draw([&] {
    renderer.SetPixelProgramKind(kPixelProgramBlur);
    renderer.QueuePixelShaderConstant(kScale, 0, 0, 0, 0);
    renderer.Submit(Square(2.0f, 2.0f, 0xFFFFFFFF, 0));
    renderer.SetPixelProgramKind(0);
  });
  ExpectColour(pixels, 32, 32, 0xFF8040BF);
}

// ---- The program data set -------------------------------------------------------------------

TEST_F(QueueGLTest, DataSetLoadsEveryProgram) {
  UseDataSet();
  EXPECT_EQ(renderer.LoadVertexShaders(), S_OK) << dir.Read("BRGLog.txt");
  EXPECT_EQ(renderer.LoadBlurShader(), S_OK) << dir.Read("BRGLog.txt");
}

// ---- Skinning programs against the fixed-function pipeline ---------------------------------
//
// A grid posed by four bones is drawn once by a skinning program of the data set and once as
// ordinary geometry posed on the processor with the same weights, lights and material; the two
// pictures must agree.

constexpr int kGrid = 4;  // cells per side
// Diffuse, ambient and emissive differ by channel, so a mixed-up term shows as a wrong hue.
D3DMATERIAL9 kSkinMaterial = {{0.8f, 0.6f, 1.0f, 1.0f}, {0.5f, 0.75f, 1.0f, 1.0f}, {0.1f, 0.1f, 0.1f, 1.0f},
                              {0.05f, 0.1f, 0.0f, 1.0f}, 0.0f};
// 0.8, 0.6 and 1.0 times 255 are 0xCC, 0x99 and 0xFF. The posed vertices carry this colour while
// the program reads the material, so both must change together.
constexpr D3DCOLOR kSkinMaterialColour = 0xFFCC99FF;  // the material's diffuse as a vertex colour

// SetLights and BuildGrid have to run before the draw methods, since they fill the light states
// and the two vertex lists. m_Posed holds what the program should work out from m_Skinned and the
// bones.
class SkinningPictureTest : public QueueGLTest {
 protected:
  void SetUp() override {
    QueueGLTest::SetUp();
    // A failed ASSERT in the base SetUp only leaves that method, so it is checked here before the
    // renderer is used further.
    if (HasFatalFailure()) return;
    UseDataSet();
    ASSERT_EQ(renderer.LoadVertexShaders(), S_OK) << dir.Read("BRGLog.txt");
    for (int k = 0; k < 4; ++k) {
      // Turns about y of -0.45, -0.15, 0.15 and 0.45 radians, small enough for the grid to keep
      // facing the camera.
      const float angle = (static_cast<float>(k) - 1.5f) * 0.3f;
      CBRG_Matrix& bone = m_Bones[k];
      bone.m[0][0] = std::cos(angle);
      bone.m[0][2] = -std::sin(angle);
      bone.m[2][0] = std::sin(angle);
      bone.m[2][2] = std::cos(angle);
      bone.m[3][0] = 0.15f * static_cast<float>(k) - 0.2f;
      bone.m[3][1] = 0.1f * static_cast<float>(k) - 0.1f;
      bone.m[3][2] = 2.4f + 0.1f * static_cast<float>(k);
      // The program reads a bone as rows with the translation in w, so the transposed copy is
      // sent, while m_Bones serves the posing on the processor.
      bone.Transpose(&m_Sent[k]);
    }
    dir.Write("a.tga", Tga(2, 2, {0xFFFF8040, 0xFF40FF80, 0xFF8040FF, 0xFFFFFFFF}));
    dir.Write("b.tga", Tga(2, 2, {0xFF808080, 0xFFFFFFFF, 0xFFFFFF00, 0xFF00FFFF}));
  }
  // Lights of the layer: 'o' lighting off, 'n' on with none, 'd' two directional lights and a
  // point light, 'p' three point lights, '1' one directional light only.
  void SetLights(char kind) {
    LayerRenderStates& states = *renderer.Queue().LayerStates(0);
    states.lightingMode = kind == 'o' ? 2 : 1;
    states.ambientMode = 1;
    states.ambient = 0xFF402810;
    // Switches the eight lights off first; otherwise those of an earlier call in the same test
    // would stay on.
    for (int i = 0; i < 8; ++i) states.lightModes[i] = 2;
    auto directional = [&](int i, D3DVECTOR direction, D3DCOLORVALUE colour) {
      states.lightModes[i] = 1;
      states.lights[i] = D3DLIGHT9{};
      states.lights[i].Type = D3DLIGHT_DIRECTIONAL;
      states.lights[i].Direction = direction;
      states.lights[i].Diffuse = colour;
    };
    auto point = [&](int i, D3DVECTOR position, D3DCOLORVALUE colour) {
      states.lightModes[i] = 1;
      states.lights[i] = D3DLIGHT9{};
      states.lights[i].Type = D3DLIGHT_POINT;
      states.lights[i].Position = position;
      states.lights[i].Diffuse = colour;
      states.lights[i].Range = 20.0f;
      states.lights[i].Attenuation0 = 0.6f;
      // Attenuation2 stays 0, so the light falls off as 1 / (0.6 + 0.3 d), which is about 1.11 at
      // distance 1.
      states.lights[i].Attenuation1 = 0.3f;
    };
    if (kind == 'd') {
      directional(0, {0.3f, -0.2f, 1.0f}, {0.7f, 0.3f, 0.2f, 1.0f});
      directional(1, {-0.5f, 0.4f, 1.0f}, {0.1f, 0.4f, 0.5f, 1.0f});
      point(2, {0.6f, 0.5f, 1.2f}, {0.5f, 0.5f, 0.1f, 1.0f});
    } else if (kind == 'p') {
      point(0, {0.6f, 0.5f, 1.2f}, {0.6f, 0.2f, 0.1f, 1.0f});
      point(1, {-0.8f, 0.1f, 1.0f}, {0.1f, 0.5f, 0.2f, 1.0f});
      point(2, {0.0f, -0.9f, 1.6f}, {0.2f, 0.1f, 0.6f, 1.0f});
    } else if (kind == '1') {
      directional(0, {0.0f, 0.5f, 1.0f}, {0.3f, 0.6f, 0.4f, 1.0f});
    }
  }
  // Bones per vertex of the variant, its weights (bytes as the program reads them) and slots.
  static void VertexBones(int i, int j, int variant, float weights[4], int slots[4], uint32_t* packed) {
    // i and j run from 0 to 4, so the three bytes add up to at most 100 + 70 + 20 = 190 and the
    // weight left for the last bone stays above zero.
    const uint32_t bytes[3] = {static_cast<uint32_t>(20 + 20 * i), static_cast<uint32_t>(10 + 15 * j),
                               static_cast<uint32_t>(40 - 5 * i)};
    *packed = 0xFF000000u | bytes[0] << 16 | bytes[1] << 8 | bytes[2];
    float rest = 1.0f;
    for (int k = 0; k < 4; ++k) weights[k] = 0.0f;
    // The last bone takes what is left: for variant 1 at i = 1 the first weight is 40 / 255 =
    // 0.157 and the second 0.843.
    for (int k = 0; k < variant; ++k) rest -= weights[k] = static_cast<float>(bytes[k]) / 255.0f;
    weights[variant] = rest;
    // The slots shift from one grid point to the next, so all four bones take part even with one
    // bone per vertex.
    for (int k = 0; k < 4; ++k) slots[k] = (k + i + j) % 4;
  }
  // The grid in both forms: skinned vertices and the same vertices posed on the processor.
  // `slotBias` is added to every packed slot (a bad vertex); the pose clamps as the program must.
  void BuildGrid(int variant, int bonesSent, int slotBias, bool lit) {
    m_Skinned.clear();
    m_Posed.clear();
    static const int kCorners[6][2] = {{0, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 1}, {1, 0}};
    for (int cy = 0; cy < kGrid; ++cy) {
      for (int cx = 0; cx < kGrid; ++cx) {
        for (const auto& corner : kCorners) {
          const int i = cx + corner[0], j = cy + corner[1];
          SkinnedVertex s{};
          s.position[0] = -1.0f + 2.0f * static_cast<float>(i) / kGrid;
          s.position[1] = -1.0f + 2.0f * static_cast<float>(j) / kGrid;
          s.normal[2] = -1.0f;
          s.uv0[0] = static_cast<float>(i) / kGrid;
          s.uv0[1] = static_cast<float>(j) / kGrid;
          // The second set is the first turned by a quarter, so a stage that reads the wrong set
          // draws a different picture.
          s.uv1[0] = 1.0f - static_cast<float>(j) / kGrid;
          s.uv1[1] = static_cast<float>(i) / kGrid;
          float weights[4];
          int slots[4];
          VertexBones(i, j, variant, weights, slots, &s.weights);
          for (int k = 0; k < 4; ++k) slots[k] += slotBias;
          // Two slots share one float: 2 and 3 become 2 + 256 * 3 = 770. Each slot must stay below
          // 256 for this, with the bias included.
          s.slots[0] = static_cast<float>(slots[0] + 256 * slots[1]);
          s.slots[1] = static_cast<float>(slots[2] + 256 * slots[3]);
          StandardVertex p{};
          float normal[3] = {0, 0, 0};
          for (int k = 0; k <= variant; ++k) {
            // With 2 bones sent and a bias of 40, slots 40 to 43 all become 1, which m_Table maps
            // to bone 0.
            const int slot = std::min(slots[k], bonesSent - 1);
            const CBRG_Matrix& bone = m_Bones[m_Table[slot]];
            for (int c = 0; c < 3; ++c) {
              p.position[c] += weights[k] * (s.position[0] * bone.m[0][c] + s.position[1] * bone.m[1][c] +
                                             s.position[2] * bone.m[2][c] + bone.m[3][c]);
              // Normals take the rotation rows but not the translation row, as they are
              // directions.
              normal[c] += weights[k] * (s.normal[0] * bone.m[0][c] + s.normal[1] * bone.m[1][c] +
                                         s.normal[2] * bone.m[2][c]);
            }
          }
          // A blend of differently turned unit normals is shorter than 1, so it is brought back to
          // unit length before lighting.
          const float length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
          for (int c = 0; c < 3; ++c) p.normal[c] = normal[c] / length;
          // With lighting off the vertex colour is drawn as it is, and the program's unlit output
          // is white.
          p.colour = lit ? kSkinMaterialColour : 0xFFFFFFFF;
          std::memcpy(p.uv0, s.uv0, sizeof(p.uv0));
          std::memcpy(p.uv1, s.uv1, sizeof(p.uv1));
          m_Skinned.push_back(s);
          m_Posed.push_back(p);
        }
      }
    }
  }
  RenderItem GridItem(uint16_t shader, bool twoStages) {
    RenderItem item;
    item.primitiveType = D3DPT_TRIANGLELIST;
    item.vertexCount = static_cast<int32_t>(m_Posed.size());
    item.primitiveCount = item.vertexCount / 3;
    item.stageShader = shader;
    item.centre[2] = 2.5f;
    item.material = &kSkinMaterial;
    if (twoStages) {
      item.textures.textures[0] = m_pTextureA;
      item.textures.textures[1] = m_pTextureB;
      item.textures.textureCount = 2;
    }
    return item;
  }
  std::vector<D3DCOLOR> DrawSkinned(int variant, int bonesSent, bool twoStages) {
    return Draw([&] {
      RenderItem item = GridItem(twoStages ? 3 : 0, twoStages);
      item.vertexData = m_Skinned.data();
      // Format and stride describe SkinnedVertex; the posed item leaves both at their defaults and
      // uses StandardVertex.
      item.vertexFormat = static_cast<int32_t>(kSkinnedVertexFvf);
      item.stride = sizeof(SkinnedVertex);
      renderer.PushVertexProgramParams(reinterpret_cast<uintptr_t>(m_Sent), 0, reinterpret_cast<uintptr_t>(m_Table),
                                       static_cast<uintptr_t>(bonesSent), static_cast<uintptr_t>(variant));
      renderer.SetVertexProgramKind(kVertexProgramSkinning);
      renderer.Submit(item);
      renderer.SetVertexProgramKind(0);
    });
  }
  std::vector<D3DCOLOR> DrawPosed(bool twoStages) {
    return Draw([&] {
      RenderItem item = GridItem(twoStages ? 3 : 0, twoStages);
      item.vertexData = m_Posed.data();
      renderer.Submit(item);
    });
  }
  void LoadTextures() {
    m_pTextureA = renderer.TextureManager().FindOrLoad("a.tga", 5, 1, 0, 0);
    m_pTextureB = renderer.TextureManager().FindOrLoad("b.tga", 5, 1, 0, 0);
    ASSERT_NE(m_pTextureA, nullptr);
    ASSERT_NE(m_pTextureB, nullptr);
  }
  void TearDown() override {
    // Only the two-stage test loads textures, so these may be null. They go back before the base
    // class tears down.
    if (m_pTextureA) renderer.TextureManager().Release(m_pTextureA);
    if (m_pTextureB) renderer.TextureManager().Release(m_pTextureB);
    QueueGLTest::TearDown();
  }
  // The pictures agree but for a few pixels on triangle edges, and the grid covers enough.
  static void ExpectSamePicture(const std::vector<D3DCOLOR>& program, const std::vector<D3DCOLOR>& fixed) {
    ASSERT_EQ(program.size(), 64u * 64u);
    ASSERT_EQ(fixed.size(), program.size());
    int differ = 0, covered = 0, worst = 0;
    for (size_t i = 0; i < program.size(); ++i) {
      const int distance = platform::gfx::test::ColorDistance(program[i] | 0xFF000000, fixed[i] | 0xFF000000);
      // A distance of up to 4 counts as rounding. Larger ones are accepted for at most 40 of the
      // 4096 pixels, about one in a hundred.
      if (distance > 4) ++differ;
      worst = std::max(worst, distance);
      // Counting the drawn pixels of the reference keeps two empty pictures from passing as equal.
      if ((fixed[i] & 0xFFFFFF) != (kBackground & 0xFFFFFF)) ++covered;
    }
    EXPECT_GT(covered, 600);
    EXPECT_LE(differ, 40) << "worst channel distance " << worst;
  }

  CBRG_Matrix m_Bones[4], m_Sent[4];
  // Maps slot to bone in another order than the array's, so a program fed without the table would
  // pose the grid differently.
  const uint8_t m_Table[4] = {2, 0, 3, 1};
  std::vector<SkinnedVertex> m_Skinned;
  std::vector<StandardVertex> m_Posed;
  TextureRecord* m_pTextureA = nullptr;
  TextureRecord* m_pTextureB = nullptr;
};

std::string SkinningVariantName(const ::testing::TestParamInfo<std::tuple<char, int>>& info) {
  static const char* const kNames[] = {"Unlit", "NoLights", "Directional", "Point"};
  // The letter's place in the string picks the word: 'd' is at 2, so ('d', 2) becomes
  // Directional3Bones. Only these four letters are valid.
  const size_t kind = std::string("ondp").find(std::get<0>(info.param));
  return std::string(kNames[kind]) + std::to_string(std::get<1>(info.param) + 1) + "Bones";
}

class SkinningVariantTest : public SkinningPictureTest,
                            public ::testing::WithParamInterface<std::tuple<char, int>> {};

TEST_P(SkinningVariantTest, ProgramMatchesTheFixedFunctionPicture) {
  const auto [lights, variant] = GetParam();
  SetLights(lights);
  BuildGrid(variant, 4, 0, lights != 'o');
  ExpectSamePicture(DrawSkinned(variant, 4, false), DrawPosed(false));
}

// Four light kinds times variants 0 to 3 give 16 tests; Range leaves out its end value.
INSTANTIATE_TEST_SUITE_P(LightsAndBones, SkinningVariantTest,
                         ::testing::Combine(::testing::Values('o', 'n', 'd', 'p'), ::testing::Range(0, 4)),
                         SkinningVariantName);

TEST_F(SkinningPictureTest, TwoStagesTakeTheirOwnCoordinates) {
  LoadTextures();
  for (char lights : {'o', 'd'}) {
    SCOPED_TRACE(lights);
    SetLights(lights);
    BuildGrid(2, 4, 0, lights != 'o');
    ExpectSamePicture(DrawSkinned(2, 4, true), DrawPosed(true));
  }
}

TEST_F(SkinningPictureTest, SecondDrawIsLitOnlyByItsOwnLights) {
  SetLights('d');
  BuildGrid(1, 4, 0, true);
  // This picture is thrown away. The draw fills the light registers, and the next one, with a
  // single light, must not pick up what is left in them.
  DrawSkinned(1, 4, false);
  SetLights('1');
  ExpectSamePicture(DrawSkinned(1, 4, false), DrawPosed(false));
  SetLights('p');
  DrawSkinned(1, 4, false);
  SetLights('1');
  ExpectSamePicture(DrawSkinned(1, 4, false), DrawPosed(false));
}

// Slots past the bones sent read the last bone sent, never registers past the bones.
TEST_F(SkinningPictureTest, BoneSlotsPastTheBonesSentAreClamped) {
  SetLights('o');
  BuildGrid(3, 2, 40, false);
  ExpectSamePicture(DrawSkinned(3, 2, false), DrawPosed(false));
}

TEST_F(QueueGLTest, DataSetBillboardTurnsQuadsToTheCamera) {
  UseDataSet();
  ASSERT_EQ(renderer.LoadVertexShaders(), S_OK);
  dir.Write("leaf.tga", Tga(1, 1, {0xFFFFFFFF}));
  dir.Write("leaf.ush", "cull none\r\n");
  // The camera looks along +x: a quad centred 2 units ahead must face it.
  CBRG_Matrix view;
  view.SetRotationY(kQuarterTurn);
  renderer.SetViewMatrix(view);
  CBRG_BillboardBatch batch;
  batch.m_pRenderer = &renderer;
  ASSERT_EQ(batch.Create("leaf.tga", "leaf.ush", 0, 4), S_OK);
  // The four vertices share one centre and the corner signs from Create spread them. Two units
  // ahead, a half size of 0.5 spans pixels 24 to 40, so (36, 28) lies inside and (32, 12) outside.
  for (int v = 0; v < 4; ++v) {
    BillboardVertex& vertex = batch.m_pVertices[v];
    vertex.position[0] = 2.0f;
    vertex.colour = 0xFF00FF00;
    vertex.corner[2] = 0.5f;
  }
  batch.m_Used = 1;
  const std::vector<D3DCOLOR> pixels = Draw([&] { batch.Submit(); });
  ExpectColour(pixels, 32, 32, kGreen);
  ExpectColour(pixels, 36, 28, kGreen);
  ExpectColour(pixels, 32, 12, kBackground);
  batch.Free();
}

// One batch of facing quads gives one picture with the billboard program and without it (on the
// processor): a texture red above and blue below stays upright both ways.
TEST_F(QueueGLTest, FacingBillboardDrawsTheSamePictureWithAndWithoutTheProgram) {
  UseDataSet();
  ASSERT_EQ(renderer.LoadVertexShaders(), S_OK);
  dir.Write("flag.tga", Tga(1, 2, {0xFFFF0000, 0xFF0000FF}));
  dir.Write("flag.ush", "cull none\r\n");
  CBRG_Matrix view;
  // The view is both turned and shifted, so neither way of drawing can pass by ignoring the
  // camera.
  view.SetRotationY(0.4f);
  view.m[3][0] = 0.3f;
  renderer.SetViewMatrix(view);
  CBRG_Matrix inverse;
  view.Inverse(&inverse);
  // The world point that the view puts 2 units ahead.
  CBRG_Vector3 centre;
  TransformPoint(&centre, inverse, CBRG_Vector3{0.0f, 0.0f, 2.0f});
  const float at[3] = {centre.x, centre.y, centre.z};
  // Frame-table order: (left, bottom), (left, top), (right, top), (right, bottom).
  const float corners[8] = {0, 1, 0, 0, 1, 0, 1, 1};
  CBRG_BillboardBatch batch;
  batch.m_pRenderer = &renderer;
  ASSERT_EQ(batch.Create("flag.tga", "flag.ush", 1, 4), S_OK);
  std::vector<D3DCOLOR> pictures[2];
  for (int onProcessor = 0; onProcessor < 2; ++onProcessor) {
    // The first round uses the billboard program; in the second the flag makes the batch do the
    // same work on the processor.
    renderer.SetFlags(onProcessor ? CBRG_Renderer::kFlagNoVertexPrograms : 0);
    // Without this the second picture would be drawn from two quads, as AddFacing appends to the
    // batch.
    batch.Clear();
    batch.AddFacing(at, corners, 1.0f, 1.0f);
    pictures[onProcessor] = Draw([&] { batch.Submit(); });
    ExpectColour(pictures[onProcessor], 32, 24, 0xFFFF0000);
    ExpectColour(pictures[onProcessor], 32, 40, 0xFF0000FF);
    ExpectColour(pictures[onProcessor], 32, 4, kBackground);
  }
  int differ = 0;
  // Counts the pixels that are not identical, alpha included; a few are allowed for rounding at
  // the edges.
  for (size_t i = 0; i < pictures[0].size(); ++i) differ += pictures[0][i] != pictures[1][i];
  EXPECT_LE(differ, 8);
  renderer.SetFlags(0);
  batch.Free();
}

TEST_F(QueueGLTest, DataSetBlurAveragesFourTaps) {
  UseDataSet();
  ASSERT_EQ(renderer.LoadBlurShader(), S_OK);
  dir.Write("taps.tga", Tga(2, 2, {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF}));
  TextureRecord* texture = renderer.TextureManager().FindOrLoad("taps.tga", 5, 1, 0, 0);
  ASSERT_NE(texture, nullptr);
  // Position, colour and four coordinate sets, each set on one texel of the picture.
  struct TapVertex {
    float position[3];
    D3DCOLOR colour;
    float uv[4][2];
  };
  // The centres of the four texels of a 2 x 2 picture; with point filtering each stage reads
  // exactly one of them.
  static const float kTaps[4][2] = {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}};
  static const float kCorners[6][2] = {{-1, -1}, {-1, 1}, {1, 1}, {-1, -1}, {1, 1}, {1, -1}};
  TapVertex vertices[6];
  for (int i = 0; i < 6; ++i) {
    vertices[i] = {{2.0f * kCorners[i][0], 2.0f * kCorners[i][1], 2.0f}, 0xFFFFFFFF, {}};
    // Each vertex carries the same four coordinates, so they stay constant across the square and
    // the tested pixel does not depend on its position.
    std::memcpy(vertices[i].uv, kTaps, sizeof(kTaps));
  }
  // With three of four taps white the result is 0.75 x 0.5 = 0.375, or 0x60.
  static const float kScale[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  const std::vector<D3DCOLOR> pixels = Draw([&] {
    RenderItem item;
    item.primitiveType = D3DPT_TRIANGLELIST;
    item.vertexData = vertices;
    item.vertexCount = 6;
    item.primitiveCount = 2;
    // The flags must match the order and sizes in TapVertex: 12 + 4 + 4 x 8 = 48 bytes per vertex.
    item.vertexFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX4;
    item.stride = sizeof(TapVertex);
    item.stageShader = 2;
    // Each of the four stages samples its own texture slot, so the one texture is set four times.
    for (int i = 0; i < 4; ++i) item.textures.textures[i] = texture;
    item.textures.textureCount = 4;
    renderer.SetPixelProgramKind(kPixelProgramBlur);
    renderer.QueuePixelShaderConstant(kScale, 0, 0, 0, 0);
    renderer.Submit(item);
    renderer.SetPixelProgramKind(0);
  });
  // Three white taps of four, times 0.5.
  ExpectColour(pixels, 32, 32, 0xFF606060);
  renderer.TextureManager().Release(texture);
}

}  // namespace
}  // namespace hx::test
