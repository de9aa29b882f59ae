// Placed objects on a generated landscape on the OpenGL device (headless llvmpipe), loaded from
// the scene file's chunks and seen level from two distances: a static object drawn as its red
// model near and as its blue billboard far (both while it fades), a swaying group of quads, an
// animated object and a placed effect.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/mesh/MeshManager.h"
#include "engine/world/GOManager.h"
#include "engine/world/LODModelManager.h"
#include "engine/world/VFXManager.h"
#include "tests/common/ModelFiles.h"
#include "tests/engine/world/LandscapeGLSupport.h"
#include "tools/writers/CharacterWriters.h"
#include "tools/writers/EffectWriter.h"
#include "tools/writers/PlacedObjectWriters.h"

using namespace platform;
using namespace platform::gfx;

namespace {

constexpr D3DCOLOR kGreen = 0xFF00FF00;
constexpr D3DCOLOR kRed = 0xFFFF0000;
constexpr D3DCOLOR kBlue = 0xFF0000FF;
constexpr D3DCOLOR kYellow = 0xFFFFFF00;  // the reeds
constexpr D3DCOLOR kMagenta = 0xFFFF00FF;
constexpr D3DCOLOR kCyan = 0xFF00FFFF;  // the spark
constexpr float kRow = 3000.0f;  // the objects stand along z = 3000, facing the camera

class PlacedObjectsGLTest : public hx::test::LandscapeGLFixture {
 protected:
  void SetUp() override {
    RendererConfig config = HeadlessGLConfig(4000, 6000);
    config.renderStages = 2;
    fileSystem.AddSearchDir(HX_SOURCE_DIR "/data/Shaders");
    ASSERT_EQ(StartGL(config), S_OK) << LogText();
    Prepare();
    ASSERT_EQ(renderer.LoadVertexShaders(), S_OK) << LogText();
    // Every stage shader: the texture, its alpha times the vertex alpha; 1, the models: the
    // texture with the texture factor's alpha (the fade).
    const std::string point = "magfilter POINT minfilter POINT mipfilter NONE";
    const std::string textured =
        "stage ( " + point + " colorop SELECTARG1 colorarg1 TEXTURE alphaop MODULATE alphaarg1 TEXTURE alphaarg2 DIFFUSE )\n";
    const std::string model =
        "stage ( " + point + " colorop SELECTARG1 colorarg1 TEXTURE alphaop SELECTARG1 alphaarg1 TFACTOR )\n";
    std::string list;
    for (int i = 0; i < 18; ++i) {
      list += dir.Write("s" + std::to_string(i) + ".shd", "name s" + std::to_string(i) + "\n" + (i == 1 ? model : textured)) +
              "\n";
    }
    ASSERT_EQ(renderer.LoadShaderInit(dir.Write("shader.shd", list).c_str()), S_OK) << LogText();
    hx::test::PlainLayerStates(renderer);
    for (const char* name : {"Opaque.ush", "group.ush", "glow.ush", "TFactor.ush", "TFactorZ.ush"}) {
      dir.Write(name, "cull none\nblend SRCALPHA INVSRCALPHA\n");
    }
    dir.Write("TFade.ush", "cull none\nblend SRCALPHA INVSRCALPHA\n");
    dir.Write("bill.tga", hx::test::SolidTga(0xFF, 0, 0));
    dir.Write("reed.tga", hx::test::SolidTga(0, 0xFF, 0xFF));  // blue, green, red
    dir.Write("tower.tga", hx::test::SolidTga(0, 0, 0xFF));
    dir.Write("kit.tga", hx::test::SolidTga(0xFF, 0, 0xFF));
    dir.Write("spark.tga", hx::test::SolidTga(0xFF, 0xFF, 0, 64));
    // The tower: a 400 x 400 quad standing on its origin, drawn up to 1500 away, then its
    // billboard.
    hx::data::BrmModel tower = hx::test::QuadModel();
    tower.meshes[0] = hx::test::QuadMesh("tower", -200.0f, 0.0f, 400.0f);
    tower.materials[0] = hx::test::TexturedMaterial({"tower.tga"});
    tower.materials[0].sets[0].stageShader = 1;
    dir.Write("tower.brm", hx::test::AsString(hx::data::WriteBrm(tower)));
    hx::data::BlmDesc blm;
    blm.levels = {{"tower.brm", 1500.0f}};
    blm.texture = "bill.tga";
    dir.Write("tower.blm", hx::data::WriteBlm(blm));
    // The animated object: the kit's body 400 wide and 800 high.
    for (const auto& [name, bytes] : hx::data::MakeCharacterKit(0xFFFFFFFF, "kit.tga", 400.0f).files) {
      dir.Write(name, hx::test::AsString(bytes));
    }
    // The effect: one sprite 200 across of a one-frame sheet.
    hx::data::BrfxFile spark;
    hx::data::BrfxElement sprite;
    sprite.kind = 3;
    sprite.texture = "spark.tga";
    sprite.frameCount = 1;
    sprite.frameSize = 64;
    sprite.size = 200.0f;
    spark.elements.push_back(sprite);
    spark.duration = 100.0f;
    dir.Write("spark.vfx", hx::test::AsString(hx::data::WriteBrfx(spark)));

    meshes.SetRenderer(&renderer);
    lod.SetMeshManager(&meshes);
    lod.m_RenderDistance = 30000.0f;
    objects.SetManagers(&meshes, &lod, nullptr, nullptr);
    effects.SetRenderer(&renderer);
    effects.SetMeshManager(&meshes);
    effects.SetSceneSlot(&scenePointer);
    host.objects = &objects;
    host.lod = &lod;
    host.effects = &effects;
    host.scene = &scene;
    host.viewDistance = 100000.0f;
  }
  void TearDown() override {
    objects.ReleaseAll();
    effects.ReleaseAllActive();
    scene.Unload();
    lod.Clear();
    lod.Batches().Free();
    effects.ClearCache();
    hx::test::LandscapeGLFixture::TearDown();
  }
  // The landscape with the four kinds of placed object along z = 3000.
  void LoadPlacedLand() {
    hx::data::TerrainMeshDesc mesh;
    mesh.n = 24;
    mesh.colourMap = "white.tga";
    mesh.tiles.assign(24 * 24, 1);  // green everywhere
    WriteMesh("land.ter", mesh);
    hx::data::ModelRecordDesc tower;
    tower.model = "tower.blm";
    tower.world = hx::data::PlacedMatrix::At(600.0f, 0.0f, kRow);
    hx::data::ModelRecordDesc kit;
    kit.model = hx::data::CharacterKit::kModel;
    kit.anim = hx::data::CharacterKit::kSkeleton;
    kit.flags = kGONodeAnimate;
    kit.world = hx::data::PlacedMatrix::At(1000.0f, 0.0f, kRow);
    hx::data::BillboardGroupDesc reeds;
    reeds.texture = "reed.tga";
    reeds.shader = "group.ush";
    reeds.flags = CBRG_BillboardNode::kSway;
    reeds.centre[0] = 1400.0f;
    reeds.centre[1] = 200.0f;
    reeds.centre[2] = kRow;
    reeds.quads.push_back(hx::data::QuadDesc{1300.0f, 0.0f, kRow, 200.0f});
    reeds.quads.push_back(hx::data::QuadDesc{1300.0f, 200.0f, kRow, 200.0f});
    hx::data::EffectRecordDesc effect;
    effect.file = "spark.vfx";
    effect.world = hx::data::PlacedMatrix::At(1000.0f, 1000.0f, kRow);
    const std::vector<uint8_t> bytes =
        SceneFile("land.ter", "tiles.txt",
                  {{kChunkModels, hx::data::WriteModelChunk({tower, kit}, 15)},
                   {kChunkBillboardGroups, hx::data::WriteBillboardGroupChunk({reeds})},
                   {kChunkEffects, hx::data::WriteEffectChunk({effect})}});
    ASSERT_EQ(LoadScene(bytes), 0) << LogText();
    host.sky = nullptr;
    scene.SetViewDistance(40000.0f);
    objects.SetCollision(scene.GetCollision(), &scene);
    objects.UpdateAllTransforms();
  }
  // Eye 300 up and `distance` in front of the middle object, looking level along +z.
  std::vector<D3DCOLOR> LookFrom(float distance) {
    ++host.frame;
    host.time += 0.05f;
    CBRG_Matrix view;
    CBRG_Frustum unused(90.0f, 1.0f, 100000.0f);
    LookAlong(CBRG_Vector3{1000.0f, 300.0f, kRow - distance}, CBRG_Vector3{1000.0f, 300.0f, kRow}, &view, &unused);
    return Frame(view, 100000.0f, [&] { effects.RenderQueued(); });
  }
  // The first column of the row in the colour, or -1.
  static int FirstColumn(const std::vector<D3DCOLOR>& pixels, int y, D3DCOLOR colour) {
    for (int x = 0; x < 64; ++x) {
      if (platform::gfx::test::ColorDistance(At(pixels, x, y), colour) <= 24) return x;
    }
    return -1;
  }

  CBRG_MeshManager meshes;
  CBRG_LODModelManager lod;
  CBRG_GOManager objects;
  CBRG_VFXManager effects;
  CBRG_Scene* scenePointer = &scene;
};

TEST_F(PlacedObjectsGLTest, EachObjectShowsItsLevelNearFadingAndFarAndTheReedsSwayAtTheTop) {
  LoadPlacedLand();
  uint32_t placed = 0;
  objects.GetCounts(&placed, nullptr);
  ASSERT_EQ(placed, 2u);
  // Near, 800 away: 25 units a pixel; row 32 is 300 up.
  const std::vector<D3DCOLOR> near = LookFrom(800.0f);
  ExpectNear(near, 16, 36, kRed);      // the tower's model (x 400 to 800)
  ExpectNear(near, 32, 36, kMagenta);  // the animated body (x 800 to 1200 or so)
  ExpectNear(near, 48, 36, kYellow);   // the reeds (x 1300 to 1500)
  ExpectNear(near, 32, 4, kCyan);      // the spark 1000 up
  ExpectNear(near, 4, 60, kGreen);     // the ground
  // Half way through the last 500 before the level's end (the tower's middle about 1250 away):
  // the model fading out over its billboard, both colours mixed.
  const std::vector<D3DCOLOR> fading = LookFrom(1180.0f);
  const D3DCOLOR mixed = At(fading, 21, 34);
  EXPECT_GE((mixed >> 16) & 0xFF, 0x30u) << platform::gfx::test::ColorText(mixed);
  EXPECT_GE(mixed & 0xFF, 0x30u) << platform::gfx::test::ColorText(mixed);
  EXPECT_LE((mixed >> 8) & 0xFF, 0x20u) << platform::gfx::test::ColorText(mixed);
  // Far, 2500 away (beyond the tower's level): its billboard, the others smaller.
  const std::vector<D3DCOLOR> far = LookFrom(2500.0f);
  ExpectNear(far, 27, 32, kBlue);
  ExpectNear(far, 32, 32, kMagenta);
  ExpectNear(far, 37, 33, kYellow);
  ExpectNear(far, 32, 23, kCyan);
  // Swaying moves the reeds' top corners; their foot stays.
  const std::vector<D3DCOLOR> still = LookFrom(800.0f);
  host.sway = 40.0f;
  host.swayPhase = 1.0f;
  const std::vector<D3DCOLOR> swaying = LookFrom(800.0f);
  ASSERT_EQ(FirstColumn(still, 29, kYellow), 44);
  EXPECT_GE(std::abs(FirstColumn(swaying, 29, kYellow) - 44), 2);
  EXPECT_NEAR(FirstColumn(swaying, 43, kYellow), FirstColumn(still, 43, kYellow), 1);
}

}  // namespace
