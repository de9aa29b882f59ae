// Projected character shadows on the OpenGL device (headless llvmpipe): a caster drawn as a
// black silhouette into its tile, blurred, and projected onto the generated terrain under it
// darkens the ground where its footprint lies and nowhere else.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/mesh/AnimModel.h"
#include "engine/world/ShadowManager.h"
#include "tests/engine/world/LandscapeGLSupport.h"

using namespace platform;
using namespace platform::gfx;

namespace {

constexpr D3DCOLOR kGreen = 0xFF00FF00;
constexpr uint16_t kSilhouetteStages = 12;

// A caster whose plain drawing is a flat board just above its feet: x 20 to 80 and z -30 to
// 30 in its own space.
class BoardCaster : public IBRG_ShadowCaster {
 public:
  explicit BoardCaster(CBRG_Renderer& renderer) : m_Renderer(renderer) {
    const float corners[6][2] = {{20, -30}, {80, -30}, {20, 30}, {20, 30}, {80, -30}, {80, 30}};
    for (int k = 0; k < 6; ++k) {
      vertices[k] = StandardVertex{};
      vertices[k].position[0] = corners[k][0];
      vertices[k].position[1] = 2.0f;
      vertices[k].position[2] = corners[k][1];
      vertices[k].colour = 0xFFFFFFFF;
    }
  }
  const CBRG_Matrix& CasterMatrix() const override { return matrix; }
  CBRG_Vector3 CasterRoot() const override { return matrix.GetRow(3) + rootOffset; }
  CBRG_AnimModel* CasterModel() const override { return model.get(); }
  const float* CasterBox() override { return box; }
  bool CastsShadow() const override { return true; }
  int32_t CasterDetailLevel() const override { return level; }
  void SetCasterDetailLevel(int32_t value) override { level = value; }
  void RenderPlain() override {
    ++drawn;
    hx::test::PlainTriangles(item, m_Renderer, vertices, 6, stages);
    item.textures.textures[0] = texture;
    item.textures.textureCount = texture != nullptr ? 1 : 0;
    m_Renderer.PushWorldMatrix(matrix);
    m_Renderer.Submit(item);
  }

  CBRG_Matrix matrix;
  CBRG_Vector3 rootOffset{0.0f, 0.0f, 0.0f};  // where the pose carried the root
  std::unique_ptr<CBRG_AnimModel> model = std::make_unique<CBRG_AnimModel>();
  float box[6] = {50.0f, 50.0f, 0.0f, 30.0f, 50.0f, 30.0f};
  int32_t level = 0;
  int drawn = 0;
  // Drawn with this stage shader and texture, as a character draws with its own.
  uint16_t stages = kSilhouetteStages;
  TextureRecord* texture = nullptr;

 private:
  CBRG_Renderer& m_Renderer;
  StandardVertex vertices[6];
  RenderItem item;
};

// The manager, the frames in the engine's order and the clean-up; the shaders are the cases'.
class ShadowGLBase : public hx::test::LandscapeGLFixture {
 protected:
  void TearDown() override {
    shadows.ReleaseAll();
    hx::test::LandscapeFixture::TearDown();
  }
  // The engine's order: casters offered, the tiles drawn before the frame, the receivers in it.
  std::vector<D3DCOLOR> ShadowFrame(const CBRG_Matrix& view, BoardCaster* caster) {
    host.time += 0.05f;
    return Frame(
        view, 100000.0f, [&] { shadows.RenderSimple(); },
        [&] {
          shadows.BeginFrame();
          if (caster != nullptr) shadows.AddCaster(caster, 300.0f);
          shadows.RenderProjected();
        });
  }
  // Projected shadows from straight above; the caster 1000 east, 2000 north, seen from 300
  // above its feet (600 units over 64 pixels, east to the right, north up).
  void StartProjected(BoardCaster& caster, CBRG_Matrix* view) {
    shadows.m_Lod = CBRG_ShadowManager::kProjected;
    shadows.Init(&host);
    ASSERT_EQ(shadows.m_Lod, CBRG_ShadowManager::kProjected);
    ASSERT_TRUE(shadows.HasTargets());
    shadows.SetCollision(scene.GetCollision());
    shadows.SetLightTarget(CBRG_Vector3{0.0f, -1.0f, 0.0f});
    caster.matrix.m[3][0] = 1000.0f;
    caster.matrix.m[3][2] = 2000.0f;
    CBRG_Frustum unused(90.0f, 1.0f, 100000.0f);
    LookDown(1000.0f, 2000.0f, 300.0f, view, &unused);
  }

  CBRG_ShadowManager shadows;
};

class ShadowGLTest : public ShadowGLBase {
 protected:
  void SetUp() override {
    RendererConfig config = HeadlessGLConfig(1000, 3000);
    config.renderStages = 2;
    fileSystem.AddSearchDir(HX_SOURCE_DIR "/data/Shaders");  // the blur program
    ASSERT_EQ(StartGL(config), S_OK) << LogText();
    Prepare();
    // 0 the blur without its program: the first tap. 11, a receiver: the shadow picture through
    // the projective matrix of stage 0, times the border texture through that of stage 1. 12, a
    // silhouette: the texture factor the manager sets. The others: the tile texture.
    const std::string point = "magfilter POINT minfilter POINT mipfilter NONE";
    const std::string tile = "stage ( " + point + " colorop SELECTARG1 colorarg1 TEXTURE )\n";
    const std::string projected =
        "texcoordindex CAMERASPACEPOSITION texturetransformflags PROJECTED addressu CLAMP addressv CLAMP " + point;
    const std::string receiver = "stage ( " + projected + " colorop SELECTARG1 colorarg1 TEXTURE )\n" +
                                 "stage ( textureindex 1 " + projected + " colorop MODULATE colorarg1 TEXTURE colorarg2 CURRENT )\n";
    const std::string silhouette = "stage ( colorop SELECTARG1 colorarg1 TFACTOR )\n";
    std::string blur;  // the four taps' textures and coordinates for the blur program
    for (int tap = 0; tap < 4; ++tap) {
      blur += "stage ( textureindex " + std::to_string(tap) + " texcoordindex " + std::to_string(tap) + " " + point +
              " addressu CLAMP addressv CLAMP colorop " + (tap == 0 ? "SELECTARG1" : "SELECTARG2") +
              " colorarg1 TEXTURE colorarg2 CURRENT )\n";
    }
    std::string list;
    for (int i = 0; i < 18; ++i) {
      const std::string& stages = i == 0 ? blur : i == 11 ? receiver : i == kSilhouetteStages ? silhouette : tile;
      list += dir.Write("s" + std::to_string(i) + ".shd", "name s" + std::to_string(i) + "\n" + stages) + "\n";
    }
    ASSERT_EQ(renderer.LoadShaderInit(dir.Write("shader.shd", list).c_str()), S_OK) << LogText();
    hx::test::PlainLayerStates(renderer);
    ASSERT_EQ(LoadGreenLand(), 0) << LogText();  // green everywhere
    dir.Write("border.tga", hx::test::SolidTga(0xFF, 0xFF, 0xFF));
    dir.Write("shadow.tga", hx::test::SolidTga(0x40, 0x40, 0x40));
    dir.Write("shdmod.USH", "zenable false\nblend DESTCOLOR SRCCOLOR\ncull none\n");
    for (const char* name : {"ShdMap.USH", "shdmy.USH", "mod.USH"}) dir.Write(name, "cull none\n");
  }
};

struct FootprintRow {
  const char* name;
  float turn;  // the caster's turn about the vertical, radians
  int darkX, darkY;  // inside the footprint
  int lightX, lightY;  // beside it, on the other side of the caster's feet
};
void PrintTo(const FootprintRow& row, std::ostream* os) { *os << row.name; }

class ShadowFootprintTest : public ShadowGLTest, public testing::WithParamInterface<FootprintRow> {};

TEST_P(ShadowFootprintTest, ProjectedShadowDarkensTheGroundUnderTheCastersFootprintOnly) {
  const FootprintRow& row = GetParam();
  BoardCaster caster(renderer);
  caster.matrix.SetRotationY(row.turn);
  CBRG_Matrix view;
  StartProjected(caster, &view);
  const std::vector<D3DCOLOR> pixels = ShadowFrame(view, &caster);
  ASSERT_EQ(pixels.size(), 64u * 64u);
  EXPECT_EQ(caster.drawn, 1);
  EXPECT_EQ(caster.level, 0);  // drawn at level 1 for the tile, then put back
  ASSERT_EQ(shadows.ReceiverCount(), 1);
  ExpectNear(pixels, row.darkX, row.darkY, 0xFF000000, 40);
  ExpectNear(pixels, row.lightX, row.lightY, kGreen);
  ExpectNear(pixels, 6, 6, kGreen);
  ExpectNear(pixels, 58, 58, kGreen);
  // Without a caster the ground is bare again.
  ExpectNear(ShadowFrame(view, nullptr), row.darkX, row.darkY, kGreen);
}

// The footprint lies 20 to 80 along the caster's x: east of its feet unturned, west of them
// turned half round.
INSTANTIATE_TEST_SUITE_P(Rows, ShadowFootprintTest,
                         testing::Values(FootprintRow{"Unturned", 0.0f, 37, 32, 26, 32},
                                         FootprintRow{"TurnedHalfRound", 3.14159265f, 26, 32, 37, 32}),
                         [](const auto& info) { return std::string(info.param.name); });

// The demo data set's shaders: its stage shader list, its caster, blur and receiver shaders and
// its rim picture, with the blur program; the caster a white-textured board drawn with the
// list's textured stage shader (1), as a character draws.
class DemoDataShadowGLTest : public ShadowGLBase {
 protected:
  void SetUp() override {
    RendererConfig config = HeadlessGLConfig(1000, 3000);
    config.renderStages = 2;
    fileSystem.AddSearchDir(HX_DEMO_DIR "/Shaders");
    fileSystem.AddSearchDir(HX_DEMO_DIR);
    ASSERT_EQ(StartGL(config), S_OK) << LogText();
    Prepare();
    ASSERT_EQ(renderer.LoadShaderInit("shader.shd"), S_OK) << LogText();
    hx::test::PlainLayerStates(renderer);
    ASSERT_EQ(LoadGreenLand(), 0) << LogText();
  }
  void TearDown() override {
    if (whiteTexture != nullptr) renderer.TextureManager().Release(whiteTexture);
    ShadowGLBase::TearDown();
  }
  // The caster white-textured and drawn with the list's textured stage shader, projected.
  void StartWhiteCaster(BoardCaster& caster, CBRG_Matrix* view) {
    caster.stages = 1;
    whiteTexture = caster.texture = renderer.TextureManager().FindOrLoad("white.tga", 5, 1, 0, 0);
    ASSERT_NE(caster.texture, nullptr);
    StartProjected(caster, view);
  }

  TextureRecord* whiteTexture = nullptr;
};

TEST_F(DemoDataShadowGLTest, DemoShadersDarkenTheFootprintAndLeaveTheRestOfTheGroundUnderTheShadowLit) {
  BoardCaster caster(renderer);
  CBRG_Matrix view;
  ASSERT_NO_FATAL_FAILURE(StartWhiteCaster(caster, &view));
  std::vector<D3DCOLOR> pixels;
  for (int frame = 0; frame < 4; ++frame) pixels = ShadowFrame(view, &caster);  // the map is kept between frames
  ASSERT_EQ(shadows.ReceiverCount(), 1);
  ExpectNear(pixels, 37, 32, 0xFF000000, 40);  // the footprint, east of the feet
  // Beside it, north and south of it and west of the feet, all within the ground under the shadow.
  for (const auto& [x, y] : {std::pair{26, 32}, std::pair{37, 20}, std::pair{37, 44}, std::pair{20, 40}})
    ExpectNear(pixels, x, y, kGreen, 16);
}

// Seen from 300 above (9.4 units a pixel): every pixel but the board's footprint and its blur,
// the ground under the shadow's tile and beyond it in every direction, keeps the colour it has
// with no caster, with the light straight down and slanted (the board lies 2 above the feet,
// so its shadow stays on its footprint).
TEST_F(DemoDataShadowGLTest, DemoShadersLeaveTheGroundBeyondTheShadowTileAsLitAsWithNoShadow) {
  BoardCaster caster(renderer);
  CBRG_Matrix view;
  ASSERT_NO_FATAL_FAILURE(StartWhiteCaster(caster, &view));
  for (const CBRG_Vector3& light : {CBRG_Vector3{0.0f, -1.0f, 0.0f}, CBRG_Vector3{0.6f, -0.6f, 0.5f}}) {
    shadows.SetLightTarget(light);
    std::vector<D3DCOLOR> shadowed;
    for (int frame = 0; frame < 4; ++frame) shadowed = ShadowFrame(view, &caster);
    ASSERT_EQ(shadows.ReceiverCount(), 1);
    const std::vector<D3DCOLOR> bare = ShadowFrame(view, nullptr);
    ASSERT_EQ(shadowed.size(), bare.size());
    int changed = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        if (x >= 32 && x <= 43 && y >= 26 && y <= 38) continue;  // the footprint, x 34 to 40, y 29 to 35
        const int a = (shadowed[y * 64 + x] >> 8) & 0xFF, b = (bare[y * 64 + x] >> 8) & 0xFF;
        changed += std::abs(a - b) > 8 ? 1 : 0;
      }
    EXPECT_EQ(changed, 0) << "light " << light.x << "," << light.y << "," << light.z;
  }
}

}  // namespace

namespace {

// Dark pixels (green below half) along a row or a column (through the middle unless given):
// first and count.
std::pair<int, int> DarkRun(const std::vector<D3DCOLOR>& pixels, bool row, int line = 32) {
  int first = -1, count = 0;
  for (int k = 0; k < 64; ++k) {
    const D3DCOLOR c = pixels[row ? line * 64 + k : k * 64 + line];
    if (((c >> 8) & 0xFF) >= 0x80) continue;
    if (first < 0) first = k;
    ++count;
  }
  return {first, count};
}

class BlobGLTest : public ShadowGLTest {
 protected:
  // The blob: a 4 x 4 texture, its middle 2 x 2 dark grey, the rim white; the ground under the
  // receiver is multiplied by it, so the dark middle shows where the texture's middle half lies.
  // The view: 100 above (1000, 2000), 200 units over 64 pixels.
  void StartBlobs(CBRG_Matrix* view) {
    hx::test::TgaRecord tga;
    tga.width = tga.height = 4;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        const uint8_t v = (x == 1 || x == 2) && (y == 1 || y == 2) ? 0x40 : 0xFF;
        tga.pixels.insert(tga.pixels.end(), {v, v, v, 0xFF});
      }
    dir.Write("shadow.tga", hx::test::WriteTga(tga));
    dir.Write("mod.USH", "zenable false\nblend ZERO SRCCOLOR\ncull none\n");
    shadows.m_Lod = CBRG_ShadowManager::kSimple;
    shadows.Init(&host);
    shadows.SetCollision(scene.GetCollision());
    CBRG_Frustum unused(90.0f, 1.0f, 100000.0f);
    LookDown(1000.0f, 2000.0f, 100.0f, view, &unused);
  }
};

TEST_F(BlobGLTest, BlobTextureSpansItsScaledExtentsAroundTheCaster) {
  CBRG_Matrix view;
  StartBlobs(&view);
  CBRG_Matrix caster;
  caster.SetTranslation(1000.0f, 0.0f, 2000.0f);
  const std::vector<D3DCOLOR> pixels = Frame(view, 100000.0f, [&] { shadows.RenderSimple(); }, [&] {
    shadows.BeginFrame();
    shadows.AddBlob(caster, 40.0f, 40.0f, 0.0f);
  });
  ASSERT_EQ(shadows.ReceiverCount(), 1);
  ExpectNear(pixels, 32, 32, 0xFF004000, 16);  // green times the dark grey
  // The texture's middle half: |x| < 12.944 / scale, scale a = f(40 x 0.8) = 0.9255 across
  // (14.0 units, 8 pixels) and b = f(40 x 1.1) = 0.7978 along (16.2 units, 10 pixels).
  const auto [left, across] = DarkRun(pixels, true);
  const auto [top, along] = DarkRun(pixels, false);
  EXPECT_NEAR(across, 9, 1);
  EXPECT_NEAR(along, 10, 1);
  EXPECT_GT(along, across);
  EXPECT_NEAR(left + across / 2.0, 32.0, 1.0);
  EXPECT_NEAR(top + along / 2.0, 32.0, 1.0);
  ExpectNear(pixels, 32 - 8, 32, kGreen);  // the rim
  ExpectNear(pixels, 32, 32 + 8, kGreen);
  ExpectNear(pixels, 4, 4, kGreen);
}

// A character in simple mode: its blob lies under the root its pose carried 40 east of its
// place, as large as the model's record 1 (half extents 40 by 40), not as its current box.
TEST_F(BlobGLTest, ACastersBlobLiesUnderItsPosedRootSizedByTheModelsRecordOne) {
  CBRG_Matrix view;
  StartBlobs(&view);
  BoardCaster caster(renderer);
  caster.matrix.SetTranslation(1000.0f, 0.0f, 2000.0f);
  caster.rootOffset = CBRG_Vector3{40.0f, 0.0f, 0.0f};
  caster.model->m_BoxHalf[0] = 40.0f;
  caster.model->m_BoxHalf[2] = 40.0f;
  const std::vector<D3DCOLOR> pixels = Frame(view, 100000.0f, [&] { shadows.RenderSimple(); }, [&] {
    shadows.BeginFrame();
    shadows.AddCaster(&caster, 0.0f);
    shadows.RenderProjected();
  });
  ASSERT_EQ(shadows.ReceiverCount(), 1);
  const auto [left, across] = DarkRun(pixels, true);
  const auto [top, along] = DarkRun(pixels, false, 45);
  EXPECT_NEAR(across, 9, 1);  // as a blob of 40 by 40
  EXPECT_NEAR(along, 10, 1);
  EXPECT_NEAR(left + across / 2.0, 32.0 + 40.0 * 64.0 / 200.0, 1.5);  // 12.8 pixels east
  EXPECT_NEAR(top + along / 2.0, 32.0, 1.0);
  ExpectNear(pixels, 32 - 4, 32, kGreen);  // none under the character's place
}

// The demo's blob: its dark middle centred under the caster, fading out with the caster's
// distance (the vertices' alpha) until the ground is bare. 200 units over 64 pixels.
TEST_F(DemoDataShadowGLTest, DemoBlobIsCentredUnderTheCasterAndFadesWithItsDistance) {
  shadows.m_Lod = CBRG_ShadowManager::kSimple;
  shadows.Init(&host);
  shadows.SetCollision(scene.GetCollision());
  CBRG_Matrix view;
  CBRG_Frustum unused(90.0f, 1.0f, 100000.0f);
  LookDown(1000.0f, 2000.0f, 100.0f, &view, &unused);
  CBRG_Matrix caster;
  caster.SetTranslation(1000.0f, 0.0f, 2000.0f);
  const auto blobAt = [&](float distance) {
    return Frame(view, 100000.0f, [&] { shadows.RenderSimple(); }, [&] {
      shadows.BeginFrame();
      shadows.AddBlob(caster, 40.0f, 40.0f, distance);
    });
  };
  const std::vector<D3DCOLOR> near = blobAt(0.0f);
  ASSERT_EQ(shadows.ReceiverCount(), 1);
  ExpectNear(near, 32, 32, 0xFF008000, 16);  // green times the middle's grey
  // The middle's run along the row and the column through the caster's feet.
  for (const bool row : {true, false}) {
    int first = -1, count = 0;
    for (int k = 0; k < 64; ++k) {
      if (((At(near, row ? k : 32, row ? 32 : k) >> 8) & 0xFF) >= 0xA0) continue;
      if (first < 0) first = k;
      ++count;
    }
    ASSERT_GT(count, 4) << (row ? "row" : "column");
    EXPECT_NEAR(first + count / 2.0, 32.0, 1.0) << (row ? "row" : "column");
  }
  // At 2000 a fifth of the shadow is left; at 2500 none.
  ExpectNear(blobAt(2000.0f), 32, 32, 0xFF00E600, 16);
  ExpectNear(blobAt(2500.0f), 32, 32, kGreen, 6);
}

}  // namespace
