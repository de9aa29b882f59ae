// The portal scene's brush drawing on the recording device: the level (render layer), override
// shader and draw description each brush is queued with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Frustum.h"
#include "renderer/RenderQueue.h"
#include "tests/engine/world/PortalTestSupport.h"
#include "tests/renderer/RendererTestSupport.h"

namespace {

using hx::data::BrushDesc;

// A quad facing -z at depth z, centred on x, of half-size h.
BrushDesc Quad(float x, float z, float h) {
  return BrushDesc::Quad({{{x - h, -h, z}, {x + h, -h, z}, {x + h, h, z}, {x - h, h, z}}});
}

class PortalRenderTest : public hx::test::RendererFixture {
 protected:
  void SetUp() override {
    ASSERT_EQ(Start(WindowedConfig()), platform::S_OK);
    fileSystem.AddSearchDir(dir.Path().c_str());
    dir.Write("plain.shd", "name plain\nstage ( colorop SELECTARG1 colorarg1 DIFFUSE )\n");
    std::string list;
    for (int i = 0; i < 15; ++i) list += "plain.shd\n";
    ASSERT_EQ(renderer.LoadShaderInit(dir.Write("shader.shd", list).c_str()), platform::S_OK) << LogText();
    dir.Write("fadeout.ush", "blend SRCALPHA INVSRCALPHA sort true");
    dir.Write("lmap.ush", "cull none");
    scene.SetEngine(&host, &renderer);
  }
  void TearDown() override {
    scene.Unload();
    RendererFixture::TearDown();
  }
  // Entries queued on a layer, opaque then translucent.
  std::vector<RenderQueueEntry*> Layer(int32_t layer) {
    std::vector<RenderQueueEntry*> out;
    for (CBRG_EntryArray* list : {&renderer.Queue().OpaqueList(layer), &renderer.Queue().TranslucentList(layer)})
      for (uint32_t i = 0; i < list->Count(); ++i) out.push_back((*list)[i]);
    return out;
  }

  hx::test::PortalHost host;
  CBRG_PortalScene scene;
};

TEST_F(PortalRenderTest, BrushesAreQueuedOnTheirLevelsWithTheirShaders) {
  host.viewDistance = 9000.0f;  // fade from 4000 less radius
  hx::test::PortalSceneDesc d;
  hx::data::BrushObjectDesc o;
  o.brushes = {Quad(0, 300, 50),  Quad(200, 300, 50),    Quad(400, 300, 50), Quad(-200, 300, 50),
               Quad(0, 7000, 40), Quad(0, 4000, 1000)};
  o.brushes[1].flags = kBrushRaised;
  o.brushes[2].flags = kBrushOverride;
  o.brushes[3].flags = kBrushOverride | kBrushOverrideRaised;
  o.brushes[5].vertices[0].position[1] = -600.0f;  // half-height above 500: faded
  d.objects = {o};
  hx::data::CellDesc cell;
  cell.boxes = {hx::test::CellBox(0, 0, 0, 10000, 10000, 10000)};
  cell.brushes = {0, 1, 2, 3, 4, 5};
  d.cells = {cell};
  d.boundsMin[0] = d.boundsMin[2] = -10000.0f;
  d.boundsMax[0] = d.boundsMax[2] = 10000.0f;
  const std::vector<uint8_t> bytes = d.Write();
  ASSERT_EQ(scene.Load("rooms.bsc", bytes.data(), static_cast<uint32_t>(bytes.size())), platform::S_OK)
      << host.lines.All();
  CBRG_Matrix view, projection;
  MatrixLookAt(&view, CBRG_Vector3{0, 0, 0}, CBRG_Vector3{0, 0, 1}, CBRG_Vector3{0, 1, 0});
  MatrixPerspectiveFov(&projection, 1.5707963f, 1.0f, 1.0f, 20000.0f);
  CBRG_Frustum frustum(90.0f, 1.0f, 20000.0f);
  frustum.Extract(view, projection);
  renderer.BeginFrame(0, 0);
  scene.Cull(view, frustum, 0, nullptr);
  ASSERT_EQ(scene.VisibleOpaque().m_Count, 6u);
  scene.Render();
  // The small brush 7000 away (radius 68, below 1.3 percent of its distance) is not drawn.
  EXPECT_EQ(scene.m_Counts.terrain, 5u);
  const CBRG_UserShader* lmap = scene.Brush(2).item.userShader;
  EXPECT_EQ(lmap, nullptr);
  auto centreX = [](const RenderQueueEntry* e) { return e->item.centre[0]; };
  const std::vector<RenderQueueEntry*> level1 = Layer(1), level2 = Layer(2), level4 = Layer(4);
  // Flag 8: level 1 with "lmap.ush" as override; with 0x40 one level higher.
  ASSERT_EQ(level1.size(), 1u);
  EXPECT_EQ(centreX(level1[0]), 400.0f);
  EXPECT_NE(level1[0]->overrideShader, nullptr);
  // Flag 0x20: level 4.
  ASSERT_EQ(level4.size(), 1u);
  EXPECT_EQ(centreX(level4[0]), 200.0f);
  EXPECT_EQ(level4[0]->overrideShader, nullptr);
  // Level 2: the plain brush, the flag-8-and-0x40 brush and the far tall brush's fade item.
  ASSERT_EQ(level2.size(), 3u);
  int faded = 0, overridden = 0;
  for (const RenderQueueEntry* e : level2) {
    if (e->item.stageShader == 14) {
      ++faded;
      EXPECT_EQ(e->item.textures.textures[1], scene.m_pFadeTexture);
      EXPECT_EQ(e->item.userShader, scene.m_pFadeShader);
    }
    if (e->overrideShader != nullptr) {
      ++overridden;
      EXPECT_EQ(centreX(e), -200.0f);
    }
  }
  EXPECT_EQ(faded, 1);
  EXPECT_EQ(overridden, 1);
  renderer.EndFrame(0.0f);
  // Drawing clears the brushes' marks: the next cull queues them again.
  scene.Cull(view, frustum, 0, nullptr);
  EXPECT_EQ(scene.VisibleOpaque().m_Count, 6u);
}


// ---- Render states of a scene with sky -------------------------------------------------------

struct PortalStatesCase {
  const char* name;
  float timeOfDay;
  float sunRotation;
  uint32_t cellFlags;  // of the camera's cell
  bool shadeBox;       // a shade box of value 40 around the camera
  float soundFade;     // what the weather is told
  float sunRed;        // the sun light's red once the colours settle (track 0 is white)
  bool sunCastsShadows;
  CBRG_Vector3 sunLight;  // the direction the sun's light travels
};

class PortalStatesTest : public PortalRenderTest, public testing::WithParamInterface<PortalStatesCase> {};

// The sun and moon light along minus the engine's orbit positions turned by the sun rotation;
// a roof darkens the sun and quietens the rain by the same factor; the sun casts the shadows
// from 6:00 to 19:00.
TEST_P(PortalStatesTest, SunMoonShadowAndRainFollowTheEngineAndTheRoof) {
  const PortalStatesCase& c = GetParam();
  hx::test::PortalSceneDesc d = hx::test::TwoRooms();
  d.kind = 1;
  d.cells[0].flags = c.cellFlags;
  hx::data::CollisionChunkDesc grid = hx::test::RoomsGrid();
  d.after.push_back({kChunkCollisionMesh, grid.Write()});
  if (c.shadeBox) {
    hx::data::BoxDesc shade;
    shade.half[0] = shade.half[1] = shade.half[2] = 200.0f;
    shade.position[2] = -300.0f;
    shade.mask = 8;
    shade.value = 40;
    d.after.push_back({3, hx::data::WriteBoxChunk({shade})});
  }
  const std::vector<uint8_t> bytes = d.Write();
  ASSERT_EQ(scene.Load("rooms.bsc", bytes.data(), static_cast<uint32_t>(bytes.size())), platform::S_OK)
      << host.lines.All();
  DayKey white;
  for (int track : {0, 1, 7}) {
    host.dayTracks[track].SetKeys(&white, 1);
    host.dayTracks[track].Update(0.0f);
  }
  host.timeOfDay = c.timeOfDay;
  host.sunRotation = c.sunRotation;
  host.sunDirection = CBRG_Vector3{0.0f, 12000.0f, 16000.0f};  // an orbit position of radius 20000
  host.moonDirection = CBRG_Vector3{0.0f, -12000.0f, -16000.0f};
  CBRG_Matrix view, projection;
  MatrixLookAt(&view, CBRG_Vector3{0, 0, -300}, CBRG_Vector3{0, 0, 1}, CBRG_Vector3{0, 1, 0});
  MatrixPerspectiveFov(&projection, 1.5707963f, 1.0f, 1.0f, 20000.0f);
  CBRG_Frustum frustum(90.0f, 1.0f, 20000.0f);
  frustum.Extract(view, projection);
  renderer.SetViewMatrix(view);
  scene.Cull(view, frustum, 0, nullptr);
  scene.PrepareFrame();
  ASSERT_FALSE(host.soundFades.empty());
  EXPECT_NEAR(host.soundFades.back(), c.soundFade, 1e-5);
  const LayerRenderStates& lit = *renderer.Queue().LayerStates(2);
  EXPECT_EQ(lit.lightingMode, 1);
  const platform::gfx::D3DLIGHT9& sun = lit.lights[0];
  const platform::gfx::D3DLIGHT9& moon = lit.lights[1];
  EXPECT_NEAR(sun.Diffuse.r, c.sunRed, 1e-3);
  EXPECT_NEAR(sun.Direction.x, c.sunLight.x, 1e-4);
  EXPECT_NEAR(sun.Direction.y, c.sunLight.y, 1e-4);
  EXPECT_NEAR(sun.Direction.z, c.sunLight.z, 1e-4);
  EXPECT_NEAR(moon.Direction.x, -c.sunLight.x, 1e-4) << "the moon stands opposite";
  EXPECT_NEAR(moon.Direction.y, -c.sunLight.y, 1e-4);
  EXPECT_NEAR(moon.Direction.z, -c.sunLight.z, 1e-4);
  const CBRG_Vector3 shadow = c.sunCastsShadows ? c.sunLight : CBRG_Vector3{0.0f, -1.0f, 0.1f};
  EXPECT_NEAR(host.shadowDirection.x, shadow.x, 1e-4);
  EXPECT_NEAR(host.shadowDirection.y, shadow.y, 1e-4);
  EXPECT_NEAR(host.shadowDirection.z, shadow.z, 1e-4);
}

const CBRG_Vector3 kDown{0.0f, -0.6f, -0.8f};
const CBRG_Vector3 kTurned{-0.6f, 0.0f, -0.8f};  // kDown turned a quarter about z

INSTANTIATE_TEST_SUITE_P(
    Table, PortalStatesTest,
    testing::Values(PortalStatesCase{"OpenAtNoon", 43200.0f, 0.0f, 0, false, 1.0f, 1.0f, true, kDown},
                    PortalStatesCase{"OpenAtSix", 21600.0f, 0.0f, 0, false, 1.0f, 1.0f, true, kDown},
                    PortalStatesCase{"OpenAtNineteen", 68400.0f, 0.0f, 0, false, 1.0f, 1.0f, true, kDown},
                    PortalStatesCase{"OpenJustBeforeSix", 21599.0f, 0.0f, 0, false, 1.0f, 1.0f, false, kDown},
                    PortalStatesCase{"OpenJustAfterNineteen", 68401.0f, 0.0f, 0, false, 1.0f, 1.0f, false, kDown},
                    PortalStatesCase{"TurnedAQuarter", 43200.0f, 1.5707963f, 0, false, 1.0f, 1.0f, true, kTurned},
                    PortalStatesCase{"OpenUnderShade40", 43200.0f, 0.0f, 0, true, 0.6f, 0.6f, true, kDown},
                    PortalStatesCase{"ShelteredWithoutShade", 43200.0f, 0.0f, kCellSheltered, false, 0.0f, 0.0f, true,
                                     kDown},
                    PortalStatesCase{"ShelteredUnderShade40", 43200.0f, 0.0f, kCellSheltered, true, 0.6f, 0.6f, true,
                                     kDown}),
    [](const testing::TestParamInfo<PortalStatesCase>& info) { return std::string(info.param.name); });
}  // namespace
