// The water mirror on the OpenGL device (headless llvmpipe): a red board standing above a lake
// shows mirrored in the lake below it, a green board under the water is cut off by the clip
// plane, and without a reflection the lake keeps its own colour.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/mesh/Model.h"
#include "engine/world/WaterManager.h"
#include "platform/gfx/GLDevice.h"
#include "renderer/RenderQueue.h"
#include "renderer/Renderer.h"
#include "tests/engine/world/LandscapeTestSupport.h"
#include "tests/engine/world/WorldHostFake.h"
#include "tests/platform/gfx/GLTestScene.h"
#include "tests/renderer/RendererTestSupport.h"

using namespace platform;
using namespace platform::gfx;

namespace {

constexpr D3DCOLOR kGrey = 0xFF404040;
constexpr D3DCOLOR kRed = 0xFFFF0000;
constexpr D3DCOLOR kGreen = 0xFF00FF00;
constexpr D3DCOLOR kLake = 0xFF000080;
constexpr float kFov = 60.0f * 3.14159265f / 180.0f;

// An upright board of one colour, drawn with its vertex colour.
struct Board {
  Board(float x0, float x1, float y0, float y1, float z, D3DCOLOR colour) {
    const float corners[6][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x0, y1}, {x1, y0}, {x1, y1}};
    for (int k = 0; k < 6; ++k) {
      vertices[k] = StandardVertex{};
      vertices[k].position[0] = corners[k][0];
      vertices[k].position[1] = corners[k][1];
      vertices[k].position[2] = z;
      vertices[k].colour = colour;
    }
  }
  void Submit(CBRG_Renderer& renderer) {
    hx::test::PlainTriangles(item, renderer, vertices, 6, 1);
    renderer.PushWorldMatrix(CBRG_Matrix());
    renderer.Submit(item);
  }
  StandardVertex vertices[6];
  RenderItem item;
};

// The scene the water mirrors: the boards, drawn again from the view the water asks for.
class MirrorHost : public hx::test::FakeWorldHost {
 public:
  int32_t WorldRenderSceneView(const CBRG_Matrix& view) override {
    FakeWorldHost::WorldRenderSceneView(view);
    renderer->SetViewMatrix(view);
    renderer->BeginFrame(0xFF000000, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    for (Board* board : boards) board->Submit(*renderer);
    renderer->EndFrame(time);
    return 0;
  }
  std::vector<Board*> boards;
};

struct MirrorRow {
  const char* name;
  int32_t mode;
  D3DCOLOR underTheRedBoard;  // the lake in front of the red board
  int views;                  // scene views the water drew
};
void PrintTo(const MirrorRow& row, std::ostream* os) { *os << row.name; }

class WaterGLTest : public hx::test::RendererFixture, public testing::WithParamInterface<MirrorRow> {
 protected:
  void SetUp() override {
    RendererConfig config = HeadlessGLConfig(4000, 6000);
    config.renderStages = 2;
    ASSERT_EQ(StartGL(config), S_OK) << LogText();
    fileSystem.AddSearchDir(dir.Path().c_str());
    // 0, the fade pass: the mirrored picture times the fade texture. 1, the boards: their
    // colour. 2, the lake alone: its texture. 13, the mirroring lake: its texture plus the
    // mirrored picture looked up through the projective texture matrix.
    const std::string point = "magfilter POINT minfilter POINT mipfilter NONE";
    const std::string texture = "stage ( " + point + " colorop SELECTARG1 colorarg1 TEXTURE )\n";
    const std::string fade =
        texture + "stage ( textureindex 1 texcoordindex 1 " + point + " colorop MODULATE colorarg1 TEXTURE colorarg2 CURRENT )\n";
    const std::string diffuse = "stage ( colorop SELECTARG1 colorarg1 DIFFUSE alphaop SELECTARG1 alphaarg1 DIFFUSE )\n";
    const std::string mirror =
        texture + "stage ( textureindex 1 texcoordindex CAMERASPACEPOSITION texturetransformflags PROJECTED addressu "
                  "CLAMP addressv CLAMP " + point + " colorop ADD colorarg1 TEXTURE colorarg2 CURRENT )\n";
    std::string list;
    for (int i = 0; i < 14; ++i) {
      const std::string& stages = i == 0 ? fade : i == 1 ? diffuse : i == 13 ? mirror : texture;
      list += dir.Write("s" + std::to_string(i) + ".shd", "name s" + std::to_string(i) + "\n" + stages) + "\n";
    }
    ASSERT_EQ(renderer.LoadShaderInit(dir.Write("shader.shd", list).c_str()), S_OK) << LogText();
    hx::test::PlainLayerStates(renderer);
    for (int layer = 0; layer < renderer.Queue().LayerCount(); ++layer) renderer.Queue().LayerStates(layer)->fogMode = 2;
    hx::test::DdsRecord fadeDds;  // white: the fade keeps the mirrored picture
    fadeDds.width = fadeDds.height = 4;
    fadeDds.mipCount = 1;
    fadeDds.fourCC = hx::test::FourCC("DXT1");
    fadeDds.data = hx::test::SolidDxt1Block(0xFFFF);
    dir.Write("Fade.dds", hx::test::WriteDds(fadeDds));
    dir.Write("lake.tga", hx::test::SolidTga(0x80, 0, 0));
    for (const char* name : {"waterref.ush", "fade.ush", "embmwave.ush", "alphaNoZ.ush"}) dir.Write(name, "cull none\r\n");
    host.renderer = &renderer;
    host.boards = {&red, &green};
    water = std::make_unique<CBRG_WaterManager>();
    ASSERT_EQ(water->Init(&host), S_OK);
    // A lake 10000 wide and 20000 deep at height 0 in front of the camera; its first triangle
    // faces up.
    auto* vertices = new StandardVertex[4]{};
    const float corners[4][2] = {{-5000, 0}, {-5000, 20000}, {5000, 0}, {5000, 20000}};
    for (int k = 0; k < 4; ++k) {
      vertices[k].position[0] = corners[k][0];
      vertices[k].position[2] = corners[k][1];
      vertices[k].colour = 0xFFFFFFFF;
    }
    lake.SetGeometry(vertices, 4, new uint16_t[6]{0, 1, 2, 1, 3, 2}, 6);
    lakeTexture = renderer.TextureManager().FindOrLoad("lake.tga", 5, 1, 0, 0);
    ASSERT_NE(lakeTexture, nullptr);
    lake.m_Item.material = const_cast<D3DMATERIAL9*>(&renderer.DefaultMaterial());
    lake.m_Item.primitiveType = D3DPT_TRIANGLELIST;
    lake.m_Item.primitiveCount = 2;
    lake.m_Item.textures.textures[0] = lakeTexture;
    lake.m_Item.textures.textureCount = 1;
    lake.m_Item.stageShader = 2;
  }
  void TearDown() override {
    water.reset();
    if (lakeTexture != nullptr) renderer.TextureManager().Release(lakeTexture);
    RendererFixture::TearDown();
  }
  // One engine frame: the water's pass before the scene, the boards, then the lake.
  std::vector<D3DCOLOR> Frame(const CBRG_Matrix& view) {
    host.time += 0.1f;
    renderer.SetProjection(kFov, 5.0f, 70000.0f);
    renderer.SetViewMatrix(view);
    water->MarkVisible(water->Surface(0));
    water->Render();
    renderer.BeginFrame(kGrey, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    red.Submit(renderer);
    green.Submit(renderer);
    water->RenderRipples();
    renderer.EndFrame(host.time);
    platform::gfx::test::Scene reader(renderer.GetDevice());
    return reader.ReadBack();
  }
  static void ExpectNear(const std::vector<D3DCOLOR>& pixels, int x, int y, D3DCOLOR expected, const char* what) {
    ASSERT_EQ(pixels.size(), 64u * 64u);
    const D3DCOLOR seen = pixels[static_cast<size_t>(y) * 64 + x] | 0xFF000000;
    EXPECT_LE(platform::gfx::test::ColorDistance(seen, expected), 16)
        << what << ": pixel (" << x << ", " << y << ") is " << platform::gfx::test::ColorText(seen);
  }

  MirrorHost host;
  std::unique_ptr<CBRG_WaterManager> water;
  CBRG_Mesh lake;
  TextureRecord* lakeTexture = nullptr;
  CBRG_SceneObject lakeObject;
  // 1000 ahead: red from 30 to 330 above the water, green from 40 to 5 below it, 400 ahead.
  Board red{-150.0f, 150.0f, 30.0f, 330.0f, 1000.0f, kRed};
  Board green{60.0f, 200.0f, -40.0f, -5.0f, 400.0f, kGreen};
};

TEST_P(WaterGLTest, TheBoardAboveTheLakeShowsMirroredOnlyWithTheReflection) {
  const MirrorRow& row = GetParam();
  ASSERT_EQ(water->AddSurfaceMesh(&lakeObject, lake, nullptr), S_OK);
  water->SetReflectionMode(row.mode);
  ASSERT_EQ(water->ReflectionMode(), row.mode != 0 ? 1 : 0);
  // The eye 100 above the lake looking level along it.
  CBRG_Matrix view;
  MatrixLookAt(&view, CBRG_Vector3{0.0f, 100.0f, 0.0f}, CBRG_Vector3{0.0f, 100.0f, 1000.0f}, CBRG_Vector3{0.0f, 1.0f, 0.0f});
  const std::vector<D3DCOLOR> pixels = Frame(view);
  EXPECT_EQ(host.sceneViews, row.views);
  ExpectNear(pixels, 32, 10, kGrey, "the sky");
  ExpectNear(pixels, 32, 28, kRed, "the board");
  // Rows 36 to 52 of the middle columns mirror the board (raised by 55.2 in the mirrored view).
  ExpectNear(pixels, 32, 44, row.underTheRedBoard, "the board's mirror image");
  ExpectNear(pixels, 10, 44, kLake, "beside the mirror image");
  ExpectNear(pixels, 32, 60, kLake, "the near lake");
  // The green board lies under the water: hidden by the lake, and cut off by the clip plane in
  // the mirrored view (its mirror image would cover rows 33 to 37, columns 40 to 59).
  ExpectNear(pixels, 50, 49, kLake, "over the sunken board");
  ExpectNear(pixels, 50, 35, kLake, "where the sunken board would mirror");
  // The view comes back for the frame after the mirrored pass.
  EXPECT_FLOAT_EQ(renderer.ViewMatrix().m[3][1], view.m[3][1]);
  water->ClearWaters();
}

INSTANTIATE_TEST_SUITE_P(Rows, WaterGLTest,
                         testing::Values(MirrorRow{"Reflecting", 1, 0xFFFF0080, 1},
                                         MirrorRow{"BumpModeReflectsToo", 2, 0xFFFF0080, 1},
                                         MirrorRow{"Off", 0, kLake, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
