// The render queue on the OpenGL device (headless llvmpipe): a lit, textured quad through a
// stage shader and a user shader, blending order of translucent items, the constant registers
// each program kind finds at draw time, and one picture of each program of the data set.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/FileSystem.h"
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

constexpr float kQuarterTurn = 1.57079633f;
constexpr D3DCOLOR kBackground = 0xFF000000;
constexpr D3DCOLOR kGreen = 0xFF00FF00;

// A TGA of top-down 0xAARRGGBB pixels.
std::string Tga(uint16_t width, uint16_t height, const std::vector<D3DCOLOR>& pixels) {
  TgaRecord record;
  record.width = width;
  record.height = height;
  record.descriptor = 0x28;
  for (D3DCOLOR c : pixels)
    for (int shift : {0, 8, 16, 24}) record.pixels.push_back(static_cast<uint8_t>(c >> shift));
  return WriteTga(record);
}

std::string Vec4(const float* v) {
  char text[160];
  std::snprintf(text, sizeof(text), "vec4(%.9g, %.9g, %.9g, %.9g)", v[0], v[1], v[2], v[3]);
  return text;
}

// GLSL checking registers: the colour is green when every one holds its value, else red.
class RegisterCheck {
 public:
  void Expect(int reg, const float* value) {
    m_Checks += "  ok = ok && Near(c[" + std::to_string(reg) + "], " + Vec4(value) + ");\n";
  }
  void Expect(int reg, float x, float y, float z, float w) {
    const float v[4] = {x, y, z, w};
    Expect(reg, v);
  }
  std::string VertexProgram() const {
    return kNear + std::string("void main() {\n  oPos = vec4(v0.xy, 0.5, 1.0);\n  bool ok = true;\n") + m_Checks +
           "  oD0 = ok ? vec4(0.0, 1.0, 0.0, 1.0) : vec4(1.0, 0.0, 0.0, 1.0);\n}\n";
  }
  std::string PixelProgram() const {
    return kNear + std::string("void main() {\n  bool ok = true;\n") + m_Checks +
           "  oC0 = ok ? vec4(0.0, 1.0, 0.0, 1.0) : vec4(1.0, 0.0, 0.0, 1.0);\n}\n";
  }

 private:
  static constexpr const char* kNear =
      "bool Near(vec4 a, vec4 b) { return all(lessThanEqual(abs(a - b), 1e-3 * (vec4(1.0) + abs(b)))); }\n";
  std::string m_Checks;
};

const char* const kVertexProgramFiles[] = {"skinn0.vso",  "skinn1.vso",  "skinn2.vso",  "skinn3.vso", "skinnp0.vso",
                                           "skinnp1.vso", "skinnp2.vso", "skinnp3.vso", "skinnnl.vso", "bboard.vso"};

class QueueGLTest : public RendererFixture {
 protected:
  void SetUp() override {
    RendererConfig config = HeadlessGLConfig(1000, 3000);
    config.renderStages = 2;
    fileSystem.AddSearchDir(dir.Path().c_str());
    ASSERT_EQ(StartGL(config), S_OK) << LogText();
    ASSERT_EQ(renderer.SetProjection(kQuarterTurn, 0.1f, 100.0f), S_OK);
    renderer.SetViewMatrix(CBRG_Matrix());
    const std::string textured =
        "magfilter POINT minfilter POINT mipfilter NONE colorop MODULATE colorarg1 TEXTURE colorarg2 DIFFUSE "
        "alphaop SELECTARG1 alphaarg1 DIFFUSE";
    std::string blur;
    for (int i = 0; i < 4; ++i)
      blur += "stage ( magfilter POINT minfilter POINT mipfilter NONE colorop SELECTARG1 colorarg1 TEXTURE )\n";
    const std::string list =
        dir.Write("diffuse.shd", "name diffuse\nstage ( colorop SELECTARG1 colorarg1 DIFFUSE alphaop SELECTARG1 "
                                 "alphaarg1 DIFFUSE )\n") +
        "\n" + dir.Write("textured.shd", "name textured\nstage ( " + textured + " )\n") + "\n" +
        dir.Write("blur.shd", "name blur\n" + blur);
    ASSERT_EQ(renderer.LoadShaderInit(dir.Write("shader.shd", list).c_str()), S_OK) << dir.Read("BRGLog.txt");
    LayerRenderStates& states = *renderer.Queue().LayerStates(0);
    states.lightingMode = 2;
    states.cullModeMode = 1;
    states.cullMode = D3DCULL_NONE;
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
      v[i].uv0[0] = kCorners[i][0] < 0 ? 0.0f : 1.0f;
      v[i].uv0[1] = kCorners[i][1] > 0 ? 0.0f : 1.0f;
    }
    RenderItem item;
    item.primitiveType = D3DPT_TRIANGLELIST;
    item.vertexData = v.data();
    item.vertexCount = 6;
    item.primitiveCount = 2;
    item.stageShader = shader;
    item.centre[2] = z;
    return item;
  }
  std::vector<D3DCOLOR> Draw(const std::function<void()>& submit) {
    renderer.BeginFrame(kBackground, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    submit();
    renderer.EndFrame(0.0f);
    platform::gfx::test::Scene scene(renderer.GetDevice());
    return scene.ReadBack();
  }
  static D3DCOLOR At(const std::vector<D3DCOLOR>& pixels, int x, int y) { return pixels[y * 64 + x] | 0xFF000000; }
  void ExpectColour(const std::vector<D3DCOLOR>& pixels, int x, int y, D3DCOLOR expected, int tolerance = 3) {
    ASSERT_EQ(pixels.size(), 64u * 64u);
    EXPECT_LE(platform::gfx::test::ColorDistance(At(pixels, x, y), expected), tolerance)
        << "pixel (" << x << ", " << y << ") is " << platform::gfx::test::ColorText(At(pixels, x, y)) << ", wanted "
        << platform::gfx::test::ColorText(expected) << "\n"
        << dir.Read("BRGLog.txt");
  }
  // Vertex programs whose output is blue, except `name`, which gets `glsl`; then loaded.
  void WriteVertexPrograms(const std::string& name, const std::string& glsl) {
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
      if (before) before();
      renderer.SetVertexProgramKind(kind);
      renderer.Submit(Square(0.5f, 1.0f, 0xFFFFFFFF, 0));
      renderer.SetVertexProgramKind(0);
    });
  }
  void UseDataSet() { fileSystem.AddSearchDir(HX_SOURCE_DIR "/data/Shaders"); }

  std::deque<std::vector<StandardVertex>> m_Vertices;
};

// ---- Queue pictures -----------------------------------------------------------------------

TEST_F(QueueGLTest, LitTexturedQuadThroughStageShaderAndUserShader) {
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
  glass.m_ZWriteEnable = 0;
  const std::vector<D3DCOLOR> pixels = Draw([&] {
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
    renderer.Submit(Square(2.0f, 1.0f, 0xFF00FF00, 0));
  });
  ExpectColour(pixels, 32, 32, kGreen);
  ExpectColour(pixels, 4, 4, 0xFF800000);
}

// ---- Constant-register contract ------------------------------------------------------------

TEST_F(QueueGLTest, BillboardProgramFindsItsRegisters) {
  CBRG_Matrix view;
  view.SetTranslation(0.25f, 0.5f, 1.0f);
  renderer.SetViewMatrix(view);
  const CBRG_Matrix& p = renderer.StateCache().m_Projection[0];
  RegisterCheck check;
  check.Expect(0, kProgramConstant0);
  for (int k = 0; k < 4; ++k) check.Expect(1 + k, p.m[0][k], p.m[1][k], p.m[2][k], p.m[3][k]);
  check.Expect(5, 1, 0, 0, 0.25f);
  check.Expect(6, 0, 1, 0, 0.5f);
  check.Expect(7, 0, 0, 1, 1.0f);
  WriteVertexPrograms("bboard.vso", check.VertexProgram());
  ExpectColour(DrawWithVertexProgram(kVertexProgramBillboard), 32, 32, kGreen);
}

struct SkinningRow {
  const char* name;
  bool lighting;
  bool directional;
  uintptr_t variant;
  const char* program;
};

void PrintTo(const SkinningRow& row, std::ostream* os) { *os << row.name; }

const SkinningRow kSkinningRows[] = {
    {"ThreePointLightsUsePointProgram", true, false, 2, "skinnp2.vso"},
    {"DirectionalLightUsesDirectionalProgram", true, true, 7, "skinn3.vso"},
    {"LightingOffUsesNoLightProgram", false, false, 1, "skinnnl.vso"},
};

class SkinningContractTest : public QueueGLTest, public ::testing::WithParamInterface<SkinningRow> {};

TEST_P(SkinningContractTest, ProgramFindsItsRegisters) {
  const SkinningRow& row = GetParam();
  LayerRenderStates& states = *renderer.Queue().LayerStates(0);
  states.lightingMode = row.lighting ? 1 : 2;
  states.ambientMode = 1;
  states.ambient = 0xFF204060;
  // Point lights at squared distances 100, 400 and 25 from the centre; one at range + 600.
  const float positions[4][3] = {{10, 0, 0}, {0, 20, 0}, {0, 0, 5}, {700, 0, 0}};
  for (int i = 0; i < 4; ++i) {
    D3DLIGHT9& light = states.lights[i + 1];
    light.Type = D3DLIGHT_POINT;
    light.Position = {positions[i][0], positions[i][1], positions[i][2]};
    light.Direction = {0.125f * static_cast<float>(i + 1), 0, 0};
    light.Diffuse = {0.1f * static_cast<float>(i + 1), 0.2f, 0.3f, 1.0f};
    light.Range = 100.0f;
    light.Attenuation0 = 1.0f;
    light.Attenuation1 = 0.01f * static_cast<float>(i + 1);
    light.Attenuation2 = 0.5f;
    states.lightModes[i + 1] = row.directional && i > 0 ? 2 : 1;
  }
  if (row.directional) {
    states.lightModes[0] = 1;
    states.lights[0].Type = D3DLIGHT_DIRECTIONAL;
    states.lights[0].Direction = {0.0f, 0.0f, 2.0f};
    states.lights[0].Diffuse = {0.8f, 0.6f, 0.4f, 1.0f};
  }
  CBRG_Matrix bones[2];
  bones[0].SetTranslation(1, 2, 3);
  bones[1].SetRotationZ(0.5f);
  static const uint8_t kTable[2] = {1, 0};
  CBRG_Matrix textureMatrix;
  textureMatrix.SetTranslation(0.5f, 0.25f, 0.0f);

  RegisterCheck check;
  check.Expect(0, kProgramConstant0);
  auto expectLight = [&](int reg, int index) {
    const D3DLIGHT9& l = states.lights[index];
    check.Expect(reg, l.Position.x, l.Position.y, l.Position.z, l.Direction.x);
    check.Expect(reg + 1, l.Diffuse.r, l.Diffuse.g, l.Diffuse.b, l.Diffuse.a);
    check.Expect(reg + 2, l.Attenuation0, l.Attenuation1, l.Attenuation2, 0.0f);
  };
  if (!row.lighting) {
    check.Expect(14, 1, 1, 1, 1);
  } else if (row.directional) {
    check.Expect(14, 1, 1, 1, 1);  // ambient plus the default material's ambient, at most 1
    check.Expect(15, 0, 0, -1, 0.8f);
    check.Expect(16, 0.8f, 0.6f, 0.4f, 1.0f);
    expectLight(19, 1);
    for (int r = 22; r <= 24; ++r) check.Expect(r, 0, 0, 0, 1);
  } else {
    check.Expect(14, 1, 1, 1, 1);
    expectLight(15, 1);
    expectLight(18, 2);
    expectLight(21, 3);
    for (int r = 24; r <= 26; ++r) check.Expect(r, 0, 0, 0, 1);
  }
  for (int k = 0; k < 2; ++k)
    for (int r = 0; r < 3; ++r) check.Expect(27 + 3 * k + r, bones[kTable[k]].m[r]);
  check.Expect(8, 1, 0, 0, 0.5f);  // transposed texture matrix 0
  check.Expect(9, 0, 1, 0, 0.25f);
  check.Expect(11, 1, 0, 0, 0);
  WriteVertexPrograms(row.program, check.VertexProgram());
  const std::vector<D3DCOLOR> pixels = DrawWithVertexProgram(kVertexProgramSkinning, [&] {
    renderer.PushTextureMatrix(0, textureMatrix);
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
  ExpectColour(DrawWithVertexProgram(kVertexProgramBillboard), 32, 32, 0xFFFF8000);

  const std::string copyC14 = "void main() { oPos = vec4(v0.xy, 0.5, 1.0); oD0 = c[14]; }\n";
  WriteVertexPrograms("skinnnl.vso", copyC14);
  LayerRenderStates& states = *renderer.Queue().LayerStates(0);
  states.lightingMode = 1;
  states.ambientMode = 1;
  states.ambient = 0xFF406080;
  ExpectColour(DrawWithVertexProgram(kVertexProgramSkinning), 32, 32, 0xFF406080);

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

struct DataSetSkinningRow {
  const char* name;
  char lights;  // 'd' one directional light, 'p' one point light, 'n' lighting on without lights
  uintptr_t variant;
  D3DCOLOR colour;
};

void PrintTo(const DataSetSkinningRow& row, std::ostream* os) { *os << row.name; }

// Lit programs saturate: their ambient register carries the default material's ambient of 1.
const DataSetSkinningRow kDataSetSkinningRows[] = {
    {"skinn0", 'd', 0, 0xFFFFFFFF},  {"skinn1", 'd', 1, 0xFFFFFFFF},  {"skinn2", 'd', 2, 0xFFFFFFFF},
    {"skinn3", 'd', 3, 0xFFFFFFFF},  {"skinnp0", 'p', 0, 0xFFFFFFFF}, {"skinnp1", 'p', 1, 0xFFFFFFFF},
    {"skinnp2", 'p', 2, 0xFFFFFFFF}, {"skinnp3", 'p', 3, 0xFFFFFFFF}, {"skinnnl", 'n', 0, 0xFF406080},
};

class DataSetSkinningTest : public QueueGLTest, public ::testing::WithParamInterface<DataSetSkinningRow> {};

TEST_P(DataSetSkinningTest, BoneWeightsMoveTheSquare) {
  const DataSetSkinningRow& row = GetParam();
  UseDataSet();
  ASSERT_EQ(renderer.LoadVertexShaders(), S_OK);
  LayerRenderStates& states = *renderer.Queue().LayerStates(0);
  states.lightingMode = 1;
  states.ambientMode = 1;
  states.ambient = 0xFF406080;
  if (row.lights != 'n') {
    states.lightModes[0] = 1;
    D3DLIGHT9& light = states.lights[0];
    light.Type = row.lights == 'd' ? D3DLIGHT_DIRECTIONAL : D3DLIGHT_POINT;
    light.Direction = {0.0f, 0.0f, 1.0f};
    light.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    light.Range = 10.0f;
    light.Attenuation0 = 1.0f;
  }
  // Bone slot 0 moves by -2 / its weight, the other bones stay: the square moves 2 units left.
  // The first weight is 128/255 in the colour's red (the only bone of variant 0 and "nl" takes 1).
  const bool oneBone = row.variant == 0 || row.lights == 'n';
  const float weight = oneBone ? 1.0f : 128.0f / 255.0f;
  CBRG_Matrix shift, bones[4];
  shift.SetTranslation(-2.0f / weight, 0, 0);
  shift.Transpose(&bones[0]);
  static const uint8_t kTable[4] = {0, 1, 2, 3};
  const std::vector<D3DCOLOR> pixels = Draw([&] {
    RenderItem item = Square(2.0f, 1.0f, 0xFF800000, 0);
    auto* vertices = static_cast<StandardVertex*>(item.vertexData);
    for (int i = 0; i < 6; ++i) {
      vertices[i].uv1[0] = 0.0f + 256.0f * 1.0f;  // slots 0 and 1
      vertices[i].uv1[1] = 2.0f + 256.0f * 3.0f;  // slots 2 and 3
    }
    renderer.PushVertexProgramParams(reinterpret_cast<uintptr_t>(bones), 0, reinterpret_cast<uintptr_t>(kTable), 4,
                                     row.variant);
    renderer.SetVertexProgramKind(kVertexProgramSkinning);
    renderer.Submit(item);
    renderer.SetVertexProgramKind(0);
  });
  // From x -1..1 to -3..-1 at depth 2: the left quarter of the picture.
  ExpectColour(pixels, 4, 32, row.colour);
  ExpectColour(pixels, 20, 32, kBackground);
  ExpectColour(pixels, 40, 32, kBackground);
}

INSTANTIATE_TEST_SUITE_P(Programs, DataSetSkinningTest, ::testing::ValuesIn(kDataSetSkinningRows),
                         [](const auto& info) { return std::string(info.param.name); });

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
  static const float kTaps[4][2] = {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}};
  static const float kCorners[6][2] = {{-1, -1}, {-1, 1}, {1, 1}, {-1, -1}, {1, 1}, {1, -1}};
  TapVertex vertices[6];
  for (int i = 0; i < 6; ++i) {
    vertices[i] = {{2.0f * kCorners[i][0], 2.0f * kCorners[i][1], 2.0f}, 0xFFFFFFFF, {}};
    std::memcpy(vertices[i].uv, kTaps, sizeof(kTaps));
  }
  static const float kScale[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  const std::vector<D3DCOLOR> pixels = Draw([&] {
    RenderItem item;
    item.primitiveType = D3DPT_TRIANGLELIST;
    item.vertexData = vertices;
    item.vertexCount = 6;
    item.primitiveCount = 2;
    item.vertexFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX4;
    item.stride = sizeof(TapVertex);
    item.stageShader = 2;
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
