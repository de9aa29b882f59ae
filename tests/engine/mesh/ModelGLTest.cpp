// Models on the OpenGL device (headless llvmpipe): a two-set model drawn from its shared
// buffers shows each set's texture, and a skinned quad follows its bone.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/mesh/AnimModel.h"
#include "engine/mesh/Skeleton.h"
#include "tools/hxdata/Description.h"
#include "platform/gfx/GLDevice.h"
#include "tests/common/ImageFileWriters.h"
#include "tests/common/ModelFiles.h"
#include "tests/platform/gfx/GLTestScene.h"
#include "tests/renderer/RendererTestSupport.h"

using namespace platform;
using namespace platform::gfx;

namespace {

// Models are drawn through the real renderer into a 64 by 64 target, and single pixels are
// compared with the expected colour. The fixture starts the device, loads two stage shaders and
// writes a red and a blue texture; each test then builds a model file in memory, reads it,
// optionally skins or poses it, and calls Draw. Skinning or posing must come before Draw, which
// only submits the model as it stands. With a view of a quarter turn, one unit at depth d covers
// 32 / d pixels, and the test points are worked out from that.
constexpr float kQuarterTurn = 1.57079633f;
constexpr D3DCOLOR kBackground = 0xFF000000;
constexpr D3DCOLOR kRed = 0xFFFF0000;
constexpr D3DCOLOR kBlue = 0xFF0000FF;

class ModelGLTest : public hx::test::RendererFixture {
 protected:
  void SetUp() override {
    RendererConfig config = HeadlessGLConfig(1000, 3000);
    config.renderStages = 2;
    fileSystem.AddSearchDir(dir.Path().c_str());
    ASSERT_EQ(StartGL(config), S_OK) << LogText();
    ASSERT_EQ(renderer.SetProjection(kQuarterTurn, 0.1f, 100.0f), S_OK);
    renderer.SetViewMatrix(CBRG_Matrix());
    // The list's order gives the shaders their numbers: the diffuse one is 0 and the textured one
    // 1, the number the quads ask for.
    const std::string list =
        dir.Write("diffuse.shd", "name diffuse\nstage ( colorop SELECTARG1 colorarg1 DIFFUSE )\n") + "\n" +
        WriteTexturedShader();
    ASSERT_EQ(renderer.LoadShaderInit(dir.Write("shader.shd", list).c_str()), S_OK) << LogText();
    UnlitUnculled();
    dir.Write("red.tga", hx::test::SolidTga(4, kRed));
    dir.Write("blue.tga", hx::test::SolidTga(4, kBlue));
  }
  // Clears colour and depth first, so nothing from an earlier Draw in the same test can show
  // through.
  std::vector<D3DCOLOR> Draw(CBRG_Model& model) {
    renderer.BeginFrame(kBackground, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    model.Submit();
    renderer.EndFrame(0.0f);
    platform::gfx::test::Scene scene(renderer.GetDevice());
    return scene.ReadBack();
  }
  void ExpectColour(const std::vector<D3DCOLOR>& pixels, int x, int y, D3DCOLOR expected) {
    // A failed ASSERT leaves only this helper, not the test, but it does keep the index below
    // within the pixels.
    ASSERT_EQ(pixels.size(), 64u * 64u);
    // Alpha is forced to full, so only the colour channels are judged. Row 0 is the top of the
    // picture.
    const D3DCOLOR actual = pixels[static_cast<size_t>(y) * 64 + x] | 0xFF000000;
    EXPECT_LE(platform::gfx::test::ColorDistance(actual, expected), 3)
        << "pixel (" << x << ", " << y << ") is " << platform::gfx::test::ColorText(actual);
  }
  // A quad at depth 2 from x0 to x0 + 1 and y -0.5 to 0.5, textured with the stage shader 1.
  hx::data::BrmModel QuadAt(float x0) {
    hx::data::BrmModel file = hx::test::QuadModel();
    file.meshes[0] = hx::test::QuadMesh("quad", x0, -0.5f, 1.0f);
    for (auto& v : file.meshes[0].vertices) v.position[2] = 2.0f;
    // The stored centre has to move with the vertices, or it would no longer describe where the
    // mesh lies.
    file.meshes[0].centre[2] = 2.0f;
    file.materials[0] = hx::test::TexturedMaterial({"red.tga", "blue.tga"});
    for (auto& record : file.materials[0].sets) record.stageShader = 1;
    // One set for each of the two texture names: set 0 is red and set 1 blue.
    file.setCount = 2;
    return file;
  }
  void Load(CBRG_Model& model, const hx::data::BrmModel& file) {
    const std::vector<uint8_t> image = hx::data::WriteBrm(file);
    // Read already binds material set 0, so the model needs its renderer before that call.
    model.SetRenderer(&renderer);
    ASSERT_EQ(model.Read(image.data(), image.size(), 1), S_OK);
  }
};

TEST_F(ModelGLTest, ATwoSetModelFromSharedBuffersShowsEachSetsTexture) {
  CBRG_Model model;
  // At depth 2 a unit is 16 pixels, so the quad from -0.5 to 0.5 covers pixels 24 to 40 both ways:
  // 32 is inside and 4 outside.
  Load(model, QuadAt(-0.5f));
  ASSERT_EQ(model.CreateBuffers(-1), S_OK);
  std::vector<D3DCOLOR> pixels = Draw(model);
  ExpectColour(pixels, 32, 32, kRed);
  ExpectColour(pixels, 4, 4, kBackground);
  model.SetMaterialSet(1);
  pixels = Draw(model);
  ExpectColour(pixels, 32, 32, kBlue);
}

TEST_F(ModelGLTest, ASkinnedQuadMovesWithItsBone) {
  hx::data::BrmModel file = QuadAt(0.0f);
  // Influences name palette entries, not bones. Entry 0 here stands for bone 0.
  file.meshes[0].palette = {0};
  hx::data::BrmInfluence influence;
  influence.weights[0] = 1.0f;
  // One influence for each of the quad's four vertices, all with full weight, so the quad moves
  // rigidly with the bone.
  file.meshes[0].influences.assign(4, influence);
  CBRG_Model model;
  Load(model, file);
  ASSERT_EQ(model.CheckSkeleton(1, nullptr), 0u);
  CBRG_Mesh& mesh = model.m_pMeshes[0];
  // Skinning writes straight into the mesh's own vertex array, which the next Draw then uses.
  mesh.m_pSkinDestination = static_cast<StandardVertex*>(mesh.m_pVertices);

  CBRG_Matrix bone;
  mesh.Skin(&bone, 0, 0);
  std::vector<D3DCOLOR> pixels = Draw(model);
  // Unmoved, x 0 to 1 covers pixels 32 to 48, so 40 is hit and 24 is not. A move by -1 shifts the
  // quad to 16 to 32 and swaps the two answers.
  ExpectColour(pixels, 40, 32, kRed);
  ExpectColour(pixels, 24, 32, kBackground);

  bone.SetTranslation(-1.0f, 0.0f, 0.0f);
  mesh.Skin(&bone, 0, 0);
  pixels = Draw(model);
  ExpectColour(pixels, 40, 32, kBackground);
  ExpectColour(pixels, 24, 32, kRed);
}

// The arm example: the elbow (bone 1, at x 1) turns a quarter about z over clip "raise"; a bar
// from x 1 to 2 follows it. At depth 3 one unit is 32 / 3 pixels.
TEST_F(ModelGLTest, ASkinnedArmLiesWhereThePosePutsIt) {
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(hx::data::BuildFromDescription(
      "brga 103\nbone shoulder -1 0 0 0\nbone elbow 0 1 0 0\nclip raise 31 33\nturn 1 z 90\nclip rest 2 500\n",
      &bytes, &error))
      << error;
  CBRG_Skeleton skeleton;
  ASSERT_EQ(skeleton.ReadAnimation(bytes.data(), bytes.size(), 0, 1), S_OK);
  hx::data::BrmModel file = QuadAt(1.0f);
  auto& mesh = file.meshes[0];
  for (auto& v : mesh.vertices) {
    v.position[1] = v.position[1] * 0.5f;  // a bar 1 long and 0.5 high
    v.position[2] = 3.0f;
  }
  // The single palette entry leads to bone 1, the elbow, so the shoulder does not act on the bar
  // directly.
  mesh.palette = {1};
  hx::data::BrmInfluence influence;
  influence.weights[0] = 1.0f;
  mesh.influences.assign(4, influence);
  file.materials[0] = hx::test::TexturedMaterial({"red.tga"});
  file.materials[0].sets[0].stageShader = 1;
  file.setCount = 1;
  CBRG_AnimModel model;
  const std::vector<uint8_t> image = hx::data::WriteBrm(file);
  model.SetRenderer(&renderer);
  ASSERT_EQ(model.Read(image.data(), image.size(), 1), S_OK);
  // The skeleton is declared before the model and so outlives it.
  model.SetSkeleton(&skeleton);
  // Screen y grows downwards, hence the minus. Point (1.6, 0) gives 32 + 17 = 49 and 32.
  const auto screen = [](float x, float y) { return std::pair<int, int>(32 + static_cast<int>(x * 32.0f / 3.0f), 32 - static_cast<int>(y * 32.0f / 3.0f)); };
  const auto expect = [&](float x, float y, D3DCOLOR colour, const std::vector<D3DCOLOR>& pixels) {
    const auto [px, py] = screen(x, y);
    ExpectColour(pixels, px, py, colour);
  };

  ASSERT_EQ(model.PlayAnimation(0, 0.0f, 0), S_OK);
  model.EvaluatePose(0.0f, CBRG_Matrix(), 1, 0);
  std::vector<D3DCOLOR> pixels = Draw(model);
  expect(1.6f, 0.0f, kRed, pixels);
  expect(1.1f, 0.6f, kBackground, pixels);

  // The end: a quarter turn about z, which takes +x to -y in this left-handed frame.
  model.EvaluatePose(1.0f, CBRG_Matrix(), 1, 0);
  pixels = Draw(model);
  // The bar now hangs from the elbow at (1, 0), with x 0.75 to 1.25 and y 0 to -1, so (1.0, -0.6)
  // is covered and (1.6, 0) is free.
  expect(1.6f, 0.0f, kBackground, pixels);
  expect(1.0f, -0.6f, kRed, pixels);

  // Halfway through a one-second cross-fade from "rest" to the end of "raise": an eighth turn.
  model.BlendAnimations(1, 0, 0.0f, 1.0f, 0.0f, 0.99f, 0);
  // The clip's end at 0.99 is 30 steps of 33 ms. Time 0.5 is half of the one-second fade, so half
  // of the 90 degrees is left.
  model.EvaluatePose(0.5f, CBRG_Matrix(), 1, 0);
  pixels = Draw(model);
  // At 45 degrees the bar's middle line runs through (1.5, -0.5). The other two points lie about
  // 0.42 and 0.49 off that line, more than the bar's half height of 0.25.
  expect(1.5f, -0.5f, kRed, pixels);
  expect(1.6f, 0.0f, kBackground, pixels);
  expect(1.0f, -0.7f, kBackground, pixels);
}

}  // namespace
