// GPU program holders on the recording device: loading and its log lines, release around a
// reset, and the program and constants the skinning holder chooses by the lights.
#include <gtest/gtest.h>

#include <string>

#include "renderer/GpuPrograms.h"
#include "tests/renderer/QueueTestSupport.h"

using namespace platform;
using namespace platform::gfx;

namespace hx::test {
namespace {

// The smallest program code: a version token and the end token.
std::string ProgramCode(bool vertex) {
  // The high half of the version token tells the kind, 0xFFFE for vertex and 0xFFFF for pixel
  // programs, and 0x0200 stands for version 2.0.
  const uint32_t tokens[2] = {vertex ? 0xFFFE0200u : 0xFFFF0200u, 0x0000FFFFu};
  // The length is passed explicitly because the tokens contain zero bytes; built from the pointer
  // alone, the string would end at the first of them instead of holding all 8.
  return std::string(reinterpret_cast<const char*>(tokens), sizeof(tokens));
}

// Nine skinning files match the holder's four directional, four point and one unlit program; the
// last file is the billboard program. Blur.pso is written separately because it needs pixel code.
const char* const kVertexFiles[] = {"skinn0.vso",  "skinn1.vso",  "skinn2.vso",  "skinn3.vso", "skinnp0.vso",
                                    "skinnp1.vso", "skinnp2.vso", "skinnp3.vso", "skinnnl.vso", "bboard.vso"};

class ProgramsTest : public QueueFixture {
 protected:
  void SetUp() override {
    // The folder is searchable before the renderer starts but still holds no programs. The start
    // therefore logs one failure for each holder, which the counts in the tests below include.
    fileSystem.AddSearchDir(dir.Path().c_str());
    QueueFixture::SetUp();
  }
  // Leaves out the one file named by `except`; the default matches no name, so all are written.
  void WritePrograms(const std::string& except = "") {
    for (const char* name : kVertexFiles)
      if (name != except) dir.Write(name, ProgramCode(true));
    if (except != "Blur.pso") dir.Write("Blur.pso", ProgramCode(false));
  }
  // Counts over the whole log since the start, so a test has to include the lines that the
  // fixture's own start produced.
  size_t Count(const std::string& text) const {
    const std::string log = LogText();
    size_t count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    return count;
  }
};

// No load is called here: the messages come from the renderer's start in SetUp.
TEST_F(ProgramsTest, StartWithoutProgramFilesLogsEachFailureAndContinues) {
  EXPECT_EQ(Count("Failed to load Skinning Shader!\n"), 1u);
  EXPECT_EQ(Count("Failed to load Billboard Shader!\n"), 1u);
  EXPECT_EQ(Count("ERROR::Blurring Pixel Shader not loaded!\n"), 1u);
  ASSERT_NE(renderer.BillboardShader(), nullptr);  // the holder stays and binds no program
  EXPECT_EQ(renderer.BillboardShader()->Program(), nullptr);
}

TEST_F(ProgramsTest, LoadsEveryProgram) {
  WritePrograms();
  EXPECT_EQ(renderer.LoadVertexShaders(), S_OK);
  EXPECT_EQ(renderer.LoadBlurShader(), S_OK);
  EXPECT_EQ(Count("Skinning Shader Loaded!\n"), 1u);
  EXPECT_EQ(Count("Billboard Shader Loaded!\n"), 1u);
  EXPECT_EQ(Count("Blurring Pixel Shader Loaded!\n"), 1u);
  const CBRG_SkinningShader* skinning = renderer.SkinningShader();
  for (int n = 0; n < 4; ++n) {
    EXPECT_NE(skinning->Directional(n), nullptr);
    EXPECT_NE(skinning->Point(n), nullptr);
  }
  EXPECT_NE(skinning->NoLight(), nullptr);
}

// The failure count is 2 because the start without files already logged one. The billboard program
// must load even though the skinning holder failed before it.
TEST_F(ProgramsTest, MissingSkinningFileFailsTheSkinningHolderOnly) {
  WritePrograms("skinnp2.vso");
  EXPECT_EQ(renderer.LoadVertexShaders(), E_FAIL);
  EXPECT_EQ(Count("Failed to load Skinning Shader!\n"), 2u);
  EXPECT_EQ(Count("Billboard Shader Loaded!\n"), 1u);
  // skinnnl.vso is present, so a null program here comes from the order of loading and not from a
  // missing file.
  EXPECT_EQ(renderer.SkinningShader()->NoLight(), nullptr);  // the load stopped at the first failure
}

// The billboard line appears twice, once for the explicit load and once for the reload during the
// reset. The blur program was not loaded by LoadVertexShaders, so its single line comes from the
// reset.
TEST_F(ProgramsTest, ResetReleasesAndReloadsThePrograms) {
  WritePrograms();
  ASSERT_EQ(renderer.LoadVertexShaders(), S_OK);
  ASSERT_EQ(renderer.ResetDevice(), S_OK) << LogText();
  EXPECT_EQ(Count("Billboard Shader Loaded!\n"), 2u);
  EXPECT_EQ(Count("Blurring Pixel Shader Loaded!\n"), 1u);
  EXPECT_NE(renderer.BillboardShader()->Program(), nullptr);
}

TEST_F(ProgramsTest, EvictsManagedResourcesOnTheDevice) {
  EXPECT_EQ(renderer.EvictManagedResources(), S_OK);
  EXPECT_EQ(Device()->CountCalls("EvictManagedResources"), 1u);
}

// ---- Skinning program choice ---------------------------------------------------------------

struct LightSetup {
  D3DLIGHTTYPE type;
  float x, y, z;  // position, or direction for a directional light
  float range;
};

struct SkinningChoiceRow {
  const char* name;
  bool lighting;
  std::vector<LightSetup> lights;
  // Passed to Bind as the fifth value of ProgramParams; it asks for a program variant and may lie
  // outside 0 to 3.
  uintptr_t variant;
  char program;                 // 'n' no light, 'p' point, 'd' directional
  // Index passed to Point() or Directional(); not read for 'n'.
  int expectedVariant;
  std::vector<float> firstXs;   // x of the lights in the point slots, in slot order
};

void PrintTo(const SkinningChoiceRow& row, std::ostream* os) { *os << row.name; }

// Three point lights keep the order in which they were set, while five exceed the four slots, so
// they are sorted by distance and the one at x = 5 is dropped. The light at 610 has a range of 10
// and does not reach the centre. Variant 9 is cut to 3, the highest there is.
const SkinningChoiceRow kChoiceRows[] = {
    {"LightingOff", false, {{D3DLIGHT_POINT, 1, 0, 0, 10}}, 0, 'n', 0, {}},
    {"NoLightQualifies", true, {{D3DLIGHT_POINT, 610, 0, 0, 10}}, 0, 'n', 0, {}},
    {"ThreePointLights", true, {{D3DLIGHT_POINT, 3, 0, 0, 10}, {D3DLIGHT_POINT, 1, 0, 0, 10}, {D3DLIGHT_POINT, 2, 0, 0, 10}},
     2, 'p', 2, {3, 1, 2}},
    {"FivePointLightsNearestFirst", true,
     {{D3DLIGHT_POINT, 5, 0, 0, 10}, {D3DLIGHT_POINT, 1, 0, 0, 10}, {D3DLIGHT_POINT, 4, 0, 0, 10},
      {D3DLIGHT_POINT, 2, 0, 0, 10}, {D3DLIGHT_POINT, 3, 0, 0, 10}},
     1, 'p', 1, {1, 2, 3, 4}},
    {"DirectionalWithVariantClamped", true, {{D3DLIGHT_DIRECTIONAL, 0, -4, 0, 0}, {D3DLIGHT_POINT, 1, 0, 0, 10}}, 9, 'd',
     3, {1}},
};

class SkinningChoiceTest : public ProgramsTest, public ::testing::WithParamInterface<SkinningChoiceRow> {};

TEST_P(SkinningChoiceTest, ChoosesTheProgramAndFillsTheLightSlots) {
  const SkinningChoiceRow& row = GetParam();
  WritePrograms();
  ASSERT_EQ(renderer.LoadVertexShaders(), S_OK);
  CBRG_StateCache& cache = renderer.StateCache();
  cache.SetRenderState(D3DRS_LIGHTING, row.lighting ? 1 : 0);
  cache.SetRenderState(D3DRS_AMBIENT, 0xFF336699);
  for (size_t i = 0; i < row.lights.size(); ++i) {
    D3DLIGHT9 light{};
    light.Type = row.lights[i].type;
    light.Range = row.lights[i].range;
    if (light.Type == D3DLIGHT_DIRECTIONAL) light.Direction = {row.lights[i].x, row.lights[i].y, row.lights[i].z};
    else light.Position = {row.lights[i].x, row.lights[i].y, row.lights[i].z};
    cache.SetLight(static_cast<DWORD>(i), light);
    cache.LightEnable(static_cast<DWORD>(i), 1);
  }
  // The first four values stay zero; only the variant matters to this test.
  const ProgramParams params{{0, 0, 0, 0, row.variant}};
  const float centre[3] = {0, 0, 0};
  CBRG_SkinningShader* skinning = renderer.SkinningShader();
  skinning->Bind(nullptr, centre, &params);
  VertexShader* bound = nullptr;
  // GetVertexShader adds a reference to the program it returns, which is why `bound` is released
  // after the comparison.
  ASSERT_EQ(Device()->GetVertexShader(&bound), S_OK);
  VertexShader* expected = row.program == 'n'   ? skinning->NoLight()
                           : row.program == 'p' ? skinning->Point(row.expectedVariant)
                                                : skinning->Directional(row.expectedVariant);
  EXPECT_EQ(bound, expected);
  if (bound) bound->Release();
  float c14[4];
  Device()->GetVertexShaderConstantF(14, c14, 1);
  if (!row.lighting) {
    EXPECT_EQ(c14[0], 1.0f);
  } else if (row.program == 'n') {
    // The default material: emissive 0.05 plus the ambient colour times an ambient of 1.
    EXPECT_FLOAT_EQ(c14[0], 0.05f + 0x33 / 255.0f);
  }
  // Each point light takes three registers. Without a directional light they start at c15, then
  // c18, c21 and c24; with one, c15 holds its direction and the point lights start at c19.
  const int first = row.program == 'd' ? 19 : 15;
  for (size_t k = 0; k < row.firstXs.size(); ++k) {
    float slot[4];
    Device()->GetVertexShaderConstantF(static_cast<UINT>(first + 3 * k), slot, 1);
    EXPECT_EQ(slot[0], row.firstXs[k]) << "slot " << k;
  }
  // The first slot without a light must be overwritten with a neutral value, or it would keep what
  // an earlier bind left there. With three lights this is c24.
  if (row.program == 'p' && row.firstXs.size() < 4) {
    float empty[4];
    Device()->GetVertexShaderConstantF(static_cast<UINT>(15 + 3 * row.firstXs.size()), empty, 1);
    EXPECT_EQ(empty[3], 1.0f);
    EXPECT_EQ(empty[0], 0.0f);
  }
  if (row.program == 'd') {
    float direction[4];
    Device()->GetVertexShaderConstantF(15, direction, 1);
    // The light's direction (0, -4, 0) has length 4; normalised and negated it becomes (0, 1, 0).
    EXPECT_FLOAT_EQ(direction[1], 1.0f);  // unit vector opposite the light's direction
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, SkinningChoiceTest, ::testing::ValuesIn(kChoiceRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The item asks for the skinning program but brings no parameters. It must still be drawn, and
// with the program bound.
TEST_F(ProgramsTest, SkinningItemWithoutParametersBindsAZeroedRecord) {
  WritePrograms();
  ASSERT_EQ(renderer.LoadVertexShaders(), S_OK);
  LoadTwoShaders();
  Frame([&] {
    // The kind applies to items submitted after it, so it is set back to 0 to keep later items on
    // the fixed path.
    renderer.SetVertexProgramKind(kVertexProgramSkinning);
    renderer.Submit(Triangle(1));
    renderer.SetVertexProgramKind(0);
  });
  ASSERT_EQ(Device()->Draws().size(), 1u);
  EXPECT_TRUE(Device()->Draws()[0].vertexProgram);
}

// No program files are written, so the billboard holder from the start has no program. The item
// must fall back to the fixed path and not be skipped.
TEST_F(ProgramsTest, ItemsOfAMissingProgramStillDraw) {
  LoadTwoShaders();
  Frame([&] {
    renderer.SetVertexProgramKind(kVertexProgramBillboard);
    renderer.Submit(Triangle(1));
    renderer.SetVertexProgramKind(0);
  });
  ASSERT_EQ(Device()->Draws().size(), 1u);
  EXPECT_FALSE(Device()->Draws()[0].vertexProgram);
}

// A holder whose file failed to load leaves its items wholly to the fixed-function draw: their
// texture matrices reach the device.
TEST_F(ProgramsTest, ItemOfAFailedProgramGetsItsTextureMatrixOnTheFixedPath) {
  WritePrograms("bboard.vso");
  ASSERT_NE(renderer.LoadVertexShaders(), S_OK);
  ASSERT_NE(renderer.BillboardShader(), nullptr);
  LoadTwoShaders();
  CBRG_Matrix offset;
  offset.m[2][0] = 0.5f;
  std::vector<float> u;
  // The matrix is read at the moment of the draw, since later work in the frame may change the
  // device state. Draws with a vertex program are ignored, so a wrongly bound program would leave
  // `u` empty and fail the test.
  Device()->SetDrawObserver([&](const DrawRecord& draw) {
    D3DMATRIX texture{};
    Device()->GetTransform(D3DTS_TEXTURE0, &texture);
    if (!draw.vertexProgram) u.push_back(texture.m[2][0]);
  });
  Frame([&] {
    renderer.PushTextureMatrix(0, offset);
    renderer.SetVertexProgramKind(kVertexProgramBillboard);
    renderer.Submit(Triangle(1));
    renderer.SetVertexProgramKind(0);
  });
  // The observer refers to the local `u`, so it is removed before that variable goes out of scope.
  Device()->SetDrawObserver(nullptr);
  EXPECT_EQ(u, (std::vector<float>{0.5f}));
}

// c8..c10 hold texture matrix 0 transposed for each program item, also when a fixed-function
// item between two program items used the second one's matrix first.
TEST_F(ProgramsTest, ProgramItemAfterAFixedItemGetsItsOwnTextureMatrix) {
  WritePrograms();
  ASSERT_EQ(renderer.LoadVertexShaders(), S_OK);
  LoadTwoShaders();
  std::vector<float> programU;
  Device()->SetDrawObserver([&](const DrawRecord& draw) {
    if (!draw.vertexProgram) return;
    float c8[4];
    Device()->GetVertexShaderConstantF(8, c8, 1);
    // Transposing moves column 0 into c8, so m[2][0] ends up as its third component.
    programU.push_back(c8[2]);  // row 2 of the texture matrix carries the u offset
  });
  CBRG_Matrix first, second;
  first.m[2][0] = 0.25f;
  second.m[2][0] = 0.75f;
  Frame([&] {
    renderer.PushTextureMatrix(0, first);
    renderer.SetVertexProgramKind(kVertexProgramSkinning);
    renderer.Submit(Triangle(1));
    // Items 2 and 3 share this matrix. If item 2's use of it on the fixed path marked it as
    // already sent, item 3 would find 0.25 still in c8 instead of 0.75.
    renderer.PushTextureMatrix(0, second);
    renderer.SetVertexProgramKind(0);
    renderer.Submit(Triangle(2));
    renderer.SetVertexProgramKind(kVertexProgramSkinning);
    renderer.Submit(Triangle(3));
    renderer.SetVertexProgramKind(0);
  });
  Device()->SetDrawObserver(nullptr);
  // The order matters to the test: only when item 2 is really drawn between the two program items
  // does the second value prove that the constants were refreshed.
  EXPECT_EQ(DrawnIds(), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(programU, (std::vector<float>{0.25f, 0.75f}));
}

}  // namespace
}  // namespace hx::test
