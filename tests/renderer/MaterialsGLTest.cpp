// User shaders and animated textures on the OpenGL device (headless llvmpipe), drawn through
// the render queue with a stage shader and read back.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "foundation/FileSystem.h"
#include "foundation/MathLib.h"
#include "platform/gfx/GLDevice.h"
#include "renderer/MaterialTextures.h"
#include "renderer/Renderer.h"
#include "renderer/UserShader.h"
#include "tests/common/ImageFileWriters.h"
#include "tests/platform/gfx/GLTestScene.h"
#include "tests/renderer/RendererTestSupport.h"

using namespace platform;
using namespace platform::gfx;

namespace {

constexpr D3DCOLOR kBackground = 0xFF202020;

// A TGA of `width` x 1 texels of the given colours (0xAARRGGBB), left to right.
std::string TgaRow(const std::vector<D3DCOLOR>& colours) {
  hx::test::TgaRecord tga;
  tga.width = static_cast<uint16_t>(colours.size());
  tga.height = 1;
  for (D3DCOLOR c : colours)
    for (int b = 0; b < 4; ++b) tga.pixels.push_back(static_cast<uint8_t>(c >> (8 * b)));
  return hx::test::WriteTga(tga);
}

class MaterialsGLTest : public hx::test::RendererFixture {
 protected:
  void SetUp() override {
    InitMathLibrary();
    RendererConfig config = HeadlessGLConfig(400, 600);
    config.renderStages = 2;
    fileSystem.AddSearchDir(dir.Path().c_str());
    ASSERT_EQ(StartGL(config), S_OK) << LogText();
    // One stage shader: texture times diffuse, point sampling, 2D texture transforms.
    dir.Write("base.shd",
              "name base\nstage\n(\ncolorop MODULATE colorarg1 TEXTURE colorarg2 DIFFUSE\n"
              "alphaop MODULATE alphaarg1 TEXTURE alphaarg2 DIFFUSE\n"
              "magfilter POINT minfilter POINT mipfilter NONE texturetransformflags COUNT2\n)\n");
    ASSERT_EQ(renderer.LoadShaderInit(dir.Write("shader.shd", dir.File("base.shd") + "\n").c_str()), S_OK)
        << dir.Read("BRGLog.txt");
    dir.Write("red.tga", TgaRow({0xFFFF0000}));
    dir.Write("green.tga", TgaRow({0xFF00FF00}));
    dir.Write("blue.tga", TgaRow({0xFF0000FF}));
    dir.Write("redblue.tga", TgaRow({0xFFFF0000, 0xFF0000FF}));
  }
  void TearDown() override {
    for (TextureSlots& slots : m_Slots) ReleaseMaterialTextures(&renderer, &slots);
    for (CBRG_UserShader* shader : m_Shaders) renderer.UserShaderCache().Release(shader);
    RendererFixture::TearDown();
  }

  // Slots holding one texture file in slot 0.
  TextureSlots* Slots(const char* file) {
    TextureSlots& slots = m_Slots.emplace_back();
    EXPECT_EQ(LoadMaterialTexture(&renderer, &slots, dir.File(file).c_str(), 0, 255, 0), S_OK) << file;
    slots.textureCount = 1;
    return &slots;
  }
  CBRG_UserShader* Material(const std::string& name, const std::string& text) {
    CBRG_UserShader* shader = renderer.UserShaderCache().Acquire(dir.Write(name, text).c_str());
    EXPECT_NE(shader, nullptr) << text;
    m_Shaders.push_back(shader);
    return shader;
  }
  // A pre-transformed rectangle [x1, x2) x [y1, y2) with texture coordinates 0..1.
  RenderItem Rect(float x1, float y1, float x2, float y2, D3DCOLOR diffuse, TextureSlots* slots,
                  CBRG_UserShader* shader = nullptr) {
    using test::TLVertex;
    std::vector<TLVertex>& v = m_Vertices.emplace_back();
    const float l = x1 - 0.5f, t = y1 - 0.5f, r = x2 - 0.5f, b = y2 - 0.5f;
    v = {{l, t, 0.5f, 1, diffuse, 0, 0, 0}, {r, t, 0.5f, 1, diffuse, 0, 1, 0}, {l, b, 0.5f, 1, diffuse, 0, 0, 1},
         {r, b, 0.5f, 1, diffuse, 0, 1, 1}};
    RenderItem item;
    item.primitiveType = D3DPT_TRIANGLESTRIP;
    item.vertexData = v.data();
    item.vertexCount = 4;
    item.primitiveCount = 2;
    item.vertexFormat = static_cast<int32_t>(test::kTLFvf);
    item.stride = sizeof(TLVertex);
    if (slots) item.textures = *slots;
    item.userShader = shader;
    return item;
  }
  std::vector<D3DCOLOR> DrawObject(CBRG_RenderObject* object, float time, LayerRenderStates* layer = nullptr) {
    renderer.BeginFrame(kBackground, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    if (layer) *renderer.Queue().LayerStates(0) = *layer;
    renderer.SubmitObject(object);
    renderer.EndFrame(time);
    return test::Scene(renderer.GetDevice()).ReadBack();
  }
  std::vector<D3DCOLOR> DrawFrame(const std::vector<RenderItem>& items, float time) {
    renderer.BeginFrame(kBackground, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    for (const RenderItem& item : items) renderer.Submit(item);
    renderer.EndFrame(time);
    test::Scene scene(renderer.GetDevice());
    return scene.ReadBack();
  }
  static D3DCOLOR At(const std::vector<D3DCOLOR>& pixels, int x, int y) {
    return pixels.empty() ? 0 : pixels[static_cast<size_t>(y) * 64 + static_cast<size_t>(x)] | 0xFF000000;
  }
  void ExpectColour(const std::vector<D3DCOLOR>& pixels, int x, int y, D3DCOLOR expected, int tolerance = 3) {
    EXPECT_LE(test::ColorDistance(At(pixels, x, y), expected), tolerance)
        << "(" << x << ", " << y << ") is " << test::ColorText(At(pixels, x, y)) << ", expected "
        << test::ColorText(expected);
  }

 private:
  std::deque<std::vector<test::TLVertex>> m_Vertices;  // stable while items point into them
  std::deque<TextureSlots> m_Slots;
  std::vector<CBRG_UserShader*> m_Shaders;
};

TEST_F(MaterialsGLTest, BlendedMaterialMixesOverTheOpaqueQuad) {
  CBRG_UserShader* glass = Material("glass.ush", "blend SRCALPHA INVSRCALPHA sort true");
  const auto pixels = DrawFrame({Rect(0, 0, 32, 64, 0x80FFFFFF, Slots("red.tga"), glass),
                                 Rect(0, 0, 64, 64, 0xFFFFFFFF, Slots("green.tga"))},
                                0.0f);
  ExpectColour(pixels, 16, 32, 0xFF808000, 4);  // half red over green
  ExpectColour(pixels, 48, 32, 0xFF00FF00);     // the opaque quad alone
}

TEST_F(MaterialsGLTest, StageOperationAndAlphaTestOfTheMaterial) {
  // Stage 0 takes the diffuse colour alone; the alpha test drops the right quad (alpha 0x40).
  CBRG_UserShader* flat = Material("flat.ush", "colourop 0 SELECTARG2 alphafunc GREATER 128");
  const auto pixels = DrawFrame({Rect(0, 0, 32, 64, 0xFFFFFF00, Slots("red.tga"), flat),
                                 Rect(32, 0, 64, 64, 0x40FFFFFF, Slots("green.tga"), flat)},
                                0.0f);
  ExpectColour(pixels, 16, 32, 0xFFFFFF00);
  ExpectColour(pixels, 48, 32, kBackground);
  // Without the material the stage shader's texture-times-diffuse comes back.
  const auto plain = DrawFrame({Rect(0, 0, 64, 64, 0xFFFFFFFF, Slots("red.tga"))}, 0.0f);
  ExpectColour(plain, 16, 32, 0xFFFF0000);
}

TEST_F(MaterialsGLTest, AnimatedTextureChangesFrameWithTime) {
  dir.Write("anim.tex", "brg_texture animation red.tga 0.5 green.tga 0.5 blue.tga 1");
  TextureSlots* slots = Slots("anim.tex");
  ASSERT_NE(slots->animated[0], nullptr);
  slots->animated[0]->m_CurrentFrame = 0;
  slots->animated[0]->m_LastSwitch = 0.0f;
  const struct {
    float time;
    D3DCOLOR colour;
  } frames[] = {{0.2f, 0xFFFF0000}, {0.6f, 0xFF00FF00}, {0.9f, 0xFF00FF00}, {1.2f, 0xFF0000FF}, {2.3f, 0xFFFF0000}};
  for (const auto& frame : frames) {
    const auto pixels = DrawFrame({Rect(0, 0, 64, 64, 0xFFFFFFFF, slots)}, frame.time);
    ExpectColour(pixels, 32, 32, frame.colour);
  }
}

// A queued object: a full-screen quad of standard vertices facing the viewer, drawn with
// identity world, view and projection (clip space), texture coordinates 0..1 across it.
void MakeScreenQuad(CBRG_RenderObject* object, TextureSlots* slots, CBRG_UserShader* shader) {
  auto* v = new StandardVertex[4]{};
  const float corners[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
  for (int i = 0; i < 4; ++i) {
    v[i].position[0] = corners[i][0];
    v[i].position[1] = corners[i][1];
    v[i].position[2] = 0.5f;
    v[i].normal[2] = -1.0f;
    v[i].colour = 0xFFFFFFFF;
    v[i].uv0[0] = (corners[i][0] + 1.0f) * 0.5f;
    v[i].uv0[1] = (1.0f - corners[i][1]) * 0.5f;
  }
  object->SetGeometry(v, 4, new uint16_t[6]{0, 1, 2, 2, 1, 3}, 6);
  object->m_Item.primitiveType = D3DPT_TRIANGLELIST;
  object->m_Item.primitiveCount = 2;
  object->m_Item.textures = *slots;
  object->m_Item.userShader = shader;
}

TEST_F(MaterialsGLTest, UvModifierScrollsTheTexture) {
  TextureSlots* slots = Slots("redblue.tga");
  CBRG_UserShader* scroll = Material("scroll.ush", "uvmod 0 ( linear 0 0.25 2 )");
  CBRG_RenderObject object;
  MakeScreenQuad(&object, slots, scroll);
  renderer.SetProjectionMatrix(CBRG_Matrix(), 1);
  for (float time : {0.0f, 1.0f}) {
    const auto pixels = DrawObject(&object, time);
    // u moves by 0.5 at time 1: the red half and the blue half change places.
    ExpectColour(pixels, 8, 32, time == 0.0f ? 0xFFFF0000 : 0xFF0000FF);
    ExpectColour(pixels, 56, 32, time == 0.0f ? 0xFF0000FF : 0xFFFF0000);
  }
  object.m_Item.textures = TextureSlots();
}

}  // namespace

TEST_F(MaterialsGLTest, BumpMaterialLightsAFlatNormalMapFromTheLayerLight) {
  // A flat normal map (tangent-space normal straight out) dotted with the per-vertex light
  // vectors the bump material writes into the second colour.
  dir.Write("flat_normal.tga", TgaRow({0xFF8080FF}));
  TextureSlots* slots = Slots("flat_normal.tga");
  CBRG_UserShader* bump =
      Material("bump.ush", "vfx bump colourop 0 DOTPRODUCT3 colourarg1 0 TEXTURE colourarg2 0 SPECULAR");
  CBRG_RenderObject object;
  MakeScreenQuad(&object, slots, bump);
  renderer.SetProjectionMatrix(CBRG_Matrix(), 1);
  LayerRenderStates layer{};
  layer.lights[0].Position = {0.0f, 0.0f, -50.0f};  // in front of the quad, along its normal
  const auto facing = DrawObject(&object, 0.0f, &layer);
  EXPECT_EQ(object.m_TangentFlag, 1);
  EXPECT_GE(static_cast<int>(At(facing, 32, 32) & 0xFF), 240) << test::ColorText(At(facing, 32, 32));
  layer.lights[0].Position = {1000.0f, 0.0f, 0.5f};  // in the quad's plane: grazing
  const auto grazing = DrawObject(&object, 0.0f, &layer);
  EXPECT_LE(static_cast<int>(At(grazing, 32, 32) & 0xFF), 16) << test::ColorText(At(grazing, 32, 32));
}
