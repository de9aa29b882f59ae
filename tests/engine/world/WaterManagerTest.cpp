// Water surfaces, the water above a point, ripples and the reflection mode through the renderer
// on the recording device.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "engine/mesh/Model.h"
#include "engine/world/WaterManager.h"
#include "engine/world/WaterNode.h"
#include "tests/common/ImageFileWriters.h"
#include "tests/engine/world/WorldHostFake.h"
#include "tests/renderer/RendererTestSupport.h"

namespace {

// A 100 x 100 square at local height 0, its first triangle facing up.
std::unique_ptr<CBRG_Mesh> LakeMesh(std::vector<uint16_t> indices = {0, 1, 2, 1, 3, 2}) {
  // The arrays are raw because SetGeometry takes plain pointers with counts, and nothing here
  // deletes them afterwards.
  auto mesh = std::make_unique<CBRG_Mesh>();
  auto* vertices = new StandardVertex[4]{};
  // Pairs of x and z. The braces on the vertex allocation zero the other fields, which is why
  // position[1] is 0. With 0 at (0,0), 1 at (0,100) and 2 at (100,0), the edges 0-1 and 0-2 have a
  // cross product along +y, so the default winding faces up.
  const float corners[4][2] = {{0, 0}, {0, 100}, {100, 0}, {100, 100}};
  for (int k = 0; k < 4; ++k) {
    vertices[k].position[0] = corners[k][0];
    vertices[k].position[2] = corners[k][1];
    vertices[k].colour = 0xFFFFFFFF;
  }
  // An empty list still works here: a zero-length array is allocated and the count passed is 0,
  // which is how the "no indices" case below gets its mesh.
  auto* copy = new uint16_t[indices.size()];
  std::copy(indices.begin(), indices.end(), copy);
  mesh->SetGeometry(vertices, 4, copy, static_cast<int32_t>(indices.size()));
  return mesh;
}

// Fixture for the water tests. Lake adds a surface, MarkVisible puts it in view for the coming
// frame, and Frame renders so that the manager chooses its current surface. Ray tests, ripples and
// the water height all work from that choice, so a test that needs water runs these three steps in
// this order. A mark lasts for one Frame and must be set again before the next.
class WaterManagerTest : public hx::test::RendererFixture {
 protected:
  void SetUp() override { Begin(platform::gfx::RecordingScript::Default()); }
  // Kept apart from SetUp so that a test can tear the device down and start again with another
  // script. An ASSERT failing in here leaves only this function, not the test that called it.
  void Begin(platform::gfx::RecordingScript script) {
    ASSERT_EQ(Start(WindowedConfig(), std::move(script)), 0);
    fileSystem.AddSearchDir(dir.Path().c_str());
    hx::test::DdsRecord dds;
    dds.width = dds.height = 4;
    dds.mipCount = 1;
    // DXT1 packs 4 x 4 pixels into one block, so for this size a single solid block is the whole
    // image.
    dds.fourCC = hx::test::FourCC("DXT1");
    dds.data = hx::test::SolidDxt1Block(0xFFFF);
    for (const char* name : {"ripple.dds", "Fade.dds"}) dir.Write(name, hx::test::WriteDds(dds));
    // The textures and this shader have to be on disk before Init below. Without the shader Init
    // still succeeds but makes no ripple batch.
    dir.Write("alphaNoZ.ush", "zwrite false\r\nblend SRCALPHA INVSRCALPHA\r\n");
    host.renderer = &renderer;
    water = std::make_unique<CBRG_WaterManager>();
    ASSERT_EQ(water->Init(&host), 0);
    renderer.SetViewMatrix(CBRG_Matrix());  // camera at the origin
  }
  void TearDown() override {
    // The manager goes first: it was handed these objects and meshes, and it holds renderer
    // textures and a shader, so it must let go while the renderer still exists.
    water.reset();
    objects.clear();
    meshes.clear();
    RendererFixture::TearDown();
  }
  // A lake with its corner at (x, height, z).
  WaterSurface* Lake(float x, float height, float z) {
    // Mesh and object stay in the fixture until TearDown. Because the vectors hold pointers,
    // adding a second lake doesn't move the first one's object.
    meshes.push_back(LakeMesh());
    objects.push_back(std::make_unique<CBRG_SceneObject>());
    objects.back()->m_World.SetTranslation(x, height, z);
    // Zero means success. A refused mesh gives nullptr, which most callers check before using the
    // lake.
    if (water->AddSurfaceMesh(objects.back().get(), *meshes.back(), nullptr) != 0) return nullptr;
    return water->Surface(water->SurfaceCount() - 1);
  }
  // Time is set before rendering because the ripples' age, size and fade follow host.time. Calls
  // within a test pass absolute seconds, not steps.
  void Frame(float time) {
    host.time = time;
    renderer.BeginFrame(0, 0);
    water->Render();
  }

  hx::test::FakeWorldHost host;
  std::unique_ptr<CBRG_WaterManager> water;
  std::vector<std::unique_ptr<CBRG_Mesh>> meshes;
  std::vector<std::unique_ptr<CBRG_SceneObject>> objects;
};

TEST_F(WaterManagerTest, ASurfaceIsAWorldCopyWithItsPlaneAndNode) {
  WaterSurface* lake = Lake(1000, 100, 2000);
  ASSERT_NE(lake, nullptr);
  EXPECT_FLOAT_EQ(lake->normal[1], 1.0f);
  // The plane is normal . p + d = 0, so at height 100 with the normal (0, 1, 0) d is -100. Vertex
  // 3 is local (100, 0, 100) moved by (1000, 100, 2000), giving x = 1100.
  EXPECT_FLOAT_EQ(lake->d, -100.0f);
  EXPECT_FLOAT_EQ(lake->vertices[3].position[0], 1100.0f);
  EXPECT_FLOAT_EQ(lake->vertices[3].position[1], 100.0f);
  EXPECT_EQ(lake->node->m_Kind, kKindWater);
  EXPECT_FLOAT_EQ(lake->node->m_Centre.x, 1050.0f);
  // Half the width times 1.7 is 85, which is more than the half diagonal of about 70.7, so the
  // sphere reaches past the corners.
  EXPECT_FLOAT_EQ(lake->node->m_Radius, 50.0f * 1.7f);
  EXPECT_EQ(lake->node->m_pSurface, lake);
  EXPECT_FLOAT_EQ(water->GetWaterHeight(), 0.0f);  // none current yet
  lake->node->OnVisible(&host, 0.0f);               // the host has no water: nothing marked
  EXPECT_EQ(lake->visible, 0);
  // Marking alone doesn't make the surface current; the Render inside Frame does, and then the
  // height changes from 0 to 100.
  water->MarkVisible(lake);
  Frame(0.0f);
  EXPECT_EQ(water->CurrentSurface(), lake);
  EXPECT_FLOAT_EQ(water->GetWaterHeight(), 100.0f);
}

struct BadMeshCase {
  const char* what;
  std::vector<uint16_t> indices;
};

class WaterBadMeshTest : public WaterManagerTest, public testing::WithParamInterface<BadMeshCase> {};

// A refusal must leave no half-made surface behind, so the count is checked as well as the result.
// The object can be a local because nothing is kept from it.
TEST_P(WaterBadMeshTest, IsRefusedAndKeepsNothing) {
  meshes.push_back(LakeMesh(GetParam().indices));
  CBRG_SceneObject object;
  EXPECT_NE(water->AddSurfaceMesh(&object, *meshes.back(), nullptr), 0) << GetParam().what;
  EXPECT_EQ(water->SurfaceCount(), 0u);
}

// One case for each way the indices can be unusable: none, fewer than a triangle, and one out of
// range. The mesh has vertices 0 to 3, so 4 is the first bad index.
INSTANTIATE_TEST_SUITE_P(Table, WaterBadMeshTest,
                         testing::ValuesIn(std::vector<BadMeshCase>{
                             {"no indices", {}},
                             {"two indices", {0, 1}},
                             {"an index past the vertices", {0, 1, 4}},
                         }));

// One upward query against a lake at height 100. The distance is compared only when a hit is
// expected, so the misses just carry 0.
struct RayCase {
  const char* what;
  CBRG_Vector3 point;
  int32_t hit;
  float distance;
};

class WaterRayTest : public WaterManagerTest, public testing::WithParamInterface<RayCase> {};

TEST_P(WaterRayTest, FindsTheSurfaceStraightAboveWithinFiveHundred) {
  WaterSurface* lake = Lake(0, 100, 0);
  ASSERT_NE(lake, nullptr);
  water->MarkVisible(lake);
  Frame(0.0f);
  // Starts at a value no hit can give, so a hit that failed to write the distance would show.
  float distance = -1.0f;
  EXPECT_EQ(water->RayTestWater(GetParam().point, &distance), GetParam().hit) << GetParam().what;
  if (GetParam().hit != 0) {
    EXPECT_NEAR(distance, GetParam().distance, 1e-3f);
  }
}

// The diagonal x + z = 100 divides the triangles: (10, 10) lies in the first and (90, 90) in the
// second. The reach includes its end: from -400 the surface is exactly 500 up and is found, from
// -401 it is 501 up and is not. A point at 120 is over the water, and the ray doesn't look down.
INSTANTIATE_TEST_SUITE_P(Table, WaterRayTest,
                         testing::ValuesIn(std::vector<RayCase>{
                             {"under the first triangle", {10, 60, 10}, 1, 40},
                             {"under the second triangle", {90, 0, 90}, 1, 100},
                             {"500 below", {50, -400, 50}, 1, 500},
                             {"over 500 below", {50, -401, 50}, 0, 0},
                             {"beside the lake", {150, 60, 50}, 0, 0},
                             {"above the water", {50, 120, 50}, 0, 0},
                         }));

TEST_F(WaterManagerTest, NoCurrentSurfaceFindsNoWaterAndMakesNoRipple) {
  // The lake exists but is never marked, so Frame leaves no current surface. The point is 40 under
  // the water and the ripple allows 100, so visibility is the sole reason for both refusals.
  Lake(0, 100, 0);
  Frame(0.0f);  // not visible
  float distance = 0.0f;
  EXPECT_EQ(water->RayTestWater(CBRG_Vector3{50, 60, 50}, &distance), 0);
  water->AddRipple(CBRG_Vector3{50, 60, 50}, 100.0f, 0.0f);
  EXPECT_EQ(water->LiveRipples(), 0u);
}

// One AddRipple call against a lake at height 100; maxDepth is how far under the surface the point
// may be.
struct RippleCase {
  const char* what;
  CBRG_Vector3 point;
  float maxDepth;
  bool added;
};

class WaterRippleAddTest : public WaterManagerTest, public testing::WithParamInterface<RippleCase> {};

TEST_P(WaterRippleAddTest, OnlyWhereTheWaterIsAboveWithinMaxDepth) {
  water->MarkVisible(Lake(0, 100, 0));
  Frame(0.0f);
  water->AddRipple(GetParam().point, GetParam().maxDepth, 0.0f);
  EXPECT_EQ(water->LiveRipples(), GetParam().added ? 1u : 0u) << GetParam().what;
  if (GetParam().added) {
    // The ripple sits at the surface height plus 0.05, not at the height of the point passed in.
    EXPECT_FLOAT_EQ(water->FirstRipple()->centre[1], 100.05f);
  }
}

// Depth is 100 less the point's y: 30 passes a limit of 50 and 60 doesn't. The limit itself is
// excluded, since a depth of exactly 50 is refused, unlike the 500 reach of the ray test, which
// counts.
INSTANTIATE_TEST_SUITE_P(Table, WaterRippleAddTest,
                         testing::ValuesIn(std::vector<RippleCase>{
                             {"30 under with 50 allowed", {50, 70, 50}, 50.0f, true},
                             {"60 under with 50 allowed", {50, 40, 50}, 50.0f, false},
                             {"exactly maxDepth under", {50, 50, 50}, 50.0f, false},
                             {"beside the lake", {150, 90, 50}, 50.0f, false},
                         }));

// The size given to AddRipple and the lifetime in seconds and alpha loss per second that should
// follow from it.
struct LifeCase {
  float size;
  float lifetime;
  float fadePerSecond;
};

class WaterRippleLifeTest : public WaterManagerTest, public testing::WithParamInterface<LifeCase> {};

// Looks at one ripple twice: 0.05 s before its lifetime ends, when size and alpha are measured,
// and 0.01 s after, when it must be gone.
TEST_P(WaterRippleLifeTest, GrowsNinePerSecondFadesAndLivesItsTime) {
  const LifeCase& c = GetParam();
  water->MarkVisible(Lake(0, 100, 0));
  Frame(10.0f);
  water->AddRipple(CBRG_Vector3{50, 90, 50}, 50.0f, c.size);
  ASSERT_EQ(water->LiveRipples(), 1u);
  // The mark from the first frame is used up, so the lake is marked again to be current when the
  // ripple is measured.
  water->MarkVisible(water->Surface(0));
  const float age = c.lifetime - 0.05f;
  Frame(10.0f + age);
  ASSERT_EQ(water->LiveRipples(), 1u);
  const WaterRipple* ripple = water->FirstRipple();
  // The half width is the starting size plus 9 per second. For size 0 at age 1.2 it is 10.8, and
  // for size 2 at age 2.45 it is 24.05.
  const float w = c.size + 9.0f * age;
  EXPECT_NEAR(ripple->quad[2].position[0] - 50.0f, w, 1e-3f);
  EXPECT_NEAR(ripple->quad[0].position[2] - 50.0f, -w, 1e-3f);
  const CBRG_QuadBatch* batch = water->RippleBatch();
  ASSERT_NE(batch, nullptr);
  ASSERT_EQ(batch->m_Used, 1);
  // Alpha is the top byte, cut down to a whole number. With 0.6 per second at age 1.2, 0.28 is
  // left, and 0.28 x 255 = 71.4 gives 71.
  EXPECT_EQ(batch->m_pVertices[0].colour >> 24, static_cast<uint32_t>((1.0f - c.fadePerSecond * age) * 255.0f));
  // Nothing is marked for this frame, so a ripple also has to expire when no water is in view. Its
  // slot returns to the pool of 500 and the batch is emptied.
  Frame(10.0f + c.lifetime + 0.01f);
  EXPECT_EQ(water->LiveRipples(), 0u);
  EXPECT_EQ(water->FreeRipples(), 500u);
  EXPECT_EQ(batch->m_Used, 0);
}

// 1.9 and 2.0 sit on either side of the change: below 2 a ripple lives 1.25 s and still has a
// quarter of its alpha at the end, from 2 up it lives 2.5 s and fades out fully, as 2.5 x 0.4 = 1.
INSTANTIATE_TEST_SUITE_P(Sizes, WaterRippleLifeTest,
                         testing::Values(LifeCase{0.0f, 1.25f, 0.6f}, LifeCase{1.9f, 1.25f, 0.6f},
                                         LifeCase{2.0f, 2.5f, 0.4f}, LifeCase{5.0f, 2.5f, 0.4f}));

TEST_F(WaterManagerTest, ASizeZeroRippleReachesAHalfWidthOfAboutEleven) {
  water->MarkVisible(Lake(0, 100, 0));
  Frame(0.0f);
  water->AddRipple(CBRG_Vector3{50, 90, 50}, 50.0f, 0.0f);
  water->MarkVisible(water->Surface(0));
  // Exactly the lifetime of a small ripple. It is still alive at that moment, so the largest half
  // width is 9 x 1.25 = 11.25.
  Frame(1.25f);
  ASSERT_EQ(water->LiveRipples(), 1u);
  EXPECT_NEAR(water->FirstRipple()->quad[1].position[0] - 50.0f, 11.25f, 1e-3f);
}

TEST_F(WaterManagerTest, FiveHundredRipplesAtMost) {
  water->MarkVisible(Lake(0, 100, 0));
  Frame(0.0f);
  // Twenty more than the pool holds. The extra calls are dropped and leave the 500 live ripples in
  // place.
  for (int i = 0; i < 520; ++i) water->AddRipple(CBRG_Vector3{50, 90, 50}, 50.0f, 0.0f);
  EXPECT_EQ(water->LiveRipples(), 500u);
  // Clearing removes the surfaces along with the ripples, so pointers such as those from Surface
  // or Lake must not be used afterwards.
  water->ClearWaters();
  EXPECT_EQ(water->LiveRipples(), 0u);
  EXPECT_EQ(water->FreeRipples(), 500u);
  EXPECT_EQ(water->SurfaceCount(), 0u);
  EXPECT_EQ(water->CurrentSurface(), nullptr);
}

TEST_F(WaterManagerTest, TwoLakesInViewAreDrawnOnceEachWithTheNearerOnesReflection) {
  // A request for mode 2 is reported back as 1, and the targets exist as soon as the mode is set,
  // before any frame.
  water->SetReflectionMode(2);
  ASSERT_EQ(water->ReflectionMode(), 1);
  ASSERT_TRUE(water->HasTargets());
  WaterSurface* far = Lake(3000, 50, 0);
  WaterSurface* near = Lake(200, 100, 0);
  // The far lake is marked first on purpose: near coming out as current and far as second shows
  // that the order comes from the distance to the camera, not from the marking.
  water->MarkVisible(far);
  water->MarkVisible(near);
  Frame(1.0f);
  EXPECT_EQ(water->CurrentSurface(), near);
  ASSERT_EQ(water->VisibleSurfaces().size(), 2u);
  EXPECT_EQ(water->VisibleSurfaces()[1], far);
  // Two lakes in view still cost one extra scene view, made for the nearer one.
  EXPECT_EQ(host.sceneViews, 1);
  // The mirrored view: a point 50 above the near lake is seen where one 50 below it would be.
  CBRG_Vector3 above, below;
  TransformPoint(&above, host.lastSceneView, CBRG_Vector3{250, 150, 50});
  TransformPoint(&below, CBRG_Matrix(), CBRG_Vector3{250, 50, 50});
  EXPECT_NEAR(above.x, below.x, 1e-3f);
  // The lake is at 100, so y = 150 mirrors to 50. Apart from the mirror the view carries a shift
  // of 55.2 along y; x is unaffected.
  EXPECT_NEAR(above.y, below.y + 55.2f, 1e-3f);
  // Render must put the default target back after drawing the reflection, or the rest of the frame
  // would go into the texture.
  EXPECT_EQ(renderer.CurrentRenderTarget(), nullptr);
  // Counting around the call isolates what RenderRipples adds. No ripple was made, so the two
  // objects are the two lakes.
  const uint32_t objectsBefore = renderer.Frame().objectCount;
  water->RenderRipples();
  EXPECT_EQ(renderer.Frame().objectCount - objectsBefore, 2u);
  EXPECT_EQ(near->object.m_Item.textures.textures[1], renderer.TextureManager().Find("$BRG$WaterRen"));
  EXPECT_EQ(near->object.m_Item.stageShader, 13);
  // The next frame with neither in view has no current surface and draws nothing.
  Frame(2.0f);
  EXPECT_EQ(water->CurrentSurface(), nullptr);
  EXPECT_EQ(host.sceneViews, 1);
}

TEST_F(WaterManagerTest, ModeZeroReleasesTheTargetsAndDrawsNoReflection) {
  // Switched on first so that the targets exist and their release can be seen.
  water->SetReflectionMode(1);
  ASSERT_TRUE(water->HasTargets());
  water->SetReflectionMode(0);
  EXPECT_EQ(water->ReflectionMode(), 0);
  EXPECT_FALSE(water->HasTargets());
  EXPECT_EQ(renderer.TextureManager().Find("$BRG$WaterRenTemp"), nullptr);
  water->MarkVisible(Lake(0, 100, 0));
  Frame(0.0f);
  EXPECT_EQ(host.sceneViews, 0);
  // With no reflection the second texture slot must be empty, not left pointing at a released
  // target.
  EXPECT_EQ(water->Surface(0)->object.m_Item.textures.textures[1], nullptr);
}

TEST_F(WaterManagerTest, WithoutHardwareTransformAndLightingTheReflectionStaysOff) {
  // The order matters: the manager gives up its renderer resources first, then the renderer its
  // own, then the device goes. Begin then builds everything again on the changed script.
  water.reset();
  renderer.ReleaseResources();
  d3d->Release();
  d3d = nullptr;
  platform::gfx::RecordingScript script = platform::gfx::RecordingScript::Default();
  // Clears one capability bit and leaves the rest of the default adapter as it was.
  script.adapters[0].halCaps.DevCaps &= ~platform::gfx::D3DDEVCAPS_HWTRANSFORMANDLIGHT;
  Begin(script);
  for (int32_t mode : {1, 2}) {
    water->SetReflectionMode(mode);
    EXPECT_EQ(water->ReflectionMode(), 0);
    EXPECT_FALSE(water->HasTargets());
  }
}

TEST_F(WaterManagerTest, WithoutTheRippleShaderNoRipplesAreShown) {
  water.reset();  // gives the cached shader back
  // Removed after the cached copy is given back, since otherwise the second manager could still
  // find the shader without its file.
  std::remove(dir.File("alphaNoZ.ush").c_str());
  CBRG_WaterManager other;
  EXPECT_EQ(other.Init(&host), 0);
  EXPECT_EQ(other.RippleBatch(), nullptr);
  // A missing ripple shader is no failure: Init returns 0 and the manager stays enabled, just
  // without a batch.
  EXPECT_EQ(other.Enabled(), 1);
}

TEST_F(WaterManagerTest, ReleaseDisablesAndFreesTheBatch) {
  ASSERT_NE(water->RippleBatch(), nullptr);
  EXPECT_EQ(water->Enabled(), 1);
  water->SetReflectionMode(1);
  // TearDown destroys the same manager later, so its destructor also runs after an explicit
  // Release.
  water->Release();
  EXPECT_EQ(water->Enabled(), 0);
  EXPECT_EQ(water->RippleBatch(), nullptr);
  EXPECT_EQ(renderer.TextureManager().Find("$BRG$WaterRen"), nullptr);
}

}  // namespace

namespace {

// A square grid of cells x cells quads, 10 units each, its corner at the origin, rising 0.1 per
// unit along x from height 100.
std::unique_ptr<CBRG_Mesh> GridMesh(int cells) {
  auto mesh = std::make_unique<CBRG_Mesh>();
  // One more vertex than cells along each side: 40 cells need 41 x 41 = 1681 vertices. The indices
  // are 16 bits wide, so the grid can't go past 255 cells a side.
  const int side = cells + 1;
  auto* vertices = new StandardVertex[side * side]{};
  for (int z = 0; z < side; ++z) {
    for (int x = 0; x < side; ++x) {
      StandardVertex& v = vertices[z * side + x];
      v.position[0] = static_cast<float>(x) * 10.0f;
      v.position[1] = 100.0f + static_cast<float>(x);
      v.position[2] = static_cast<float>(z) * 10.0f;
    }
  }
  auto* indices = new uint16_t[cells * cells * 6];
  int n = 0;
  for (int z = 0; z < cells; ++z) {
    for (int x = 0; x < cells; ++x) {
      const auto a = static_cast<uint16_t>(z * side + x);
      const auto b = static_cast<uint16_t>(a + side);
      // a and b are the same corner in neighbouring z rows. The order a, b, a+1 and a+1, b, b+1 is
      // the same winding as LakeMesh, so both triangles face up.
      for (uint16_t i : {a, b, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 1), b, static_cast<uint16_t>(b + 1)}) {
        indices[n++] = i;
      }
    }
  }
  mesh->SetGeometry(vertices, side * side, indices, n);
  return mesh;
}

// One vertical query against the sloping grid. The expected distance is worked out in the test
// from the slope, so no number is kept here.
struct GridRayCase {
  const char* what;
  CBRG_Vector3 point;
  bool below;  // look down
  int32_t hit;
};

class WaterGridRayTest : public WaterManagerTest, public testing::WithParamInterface<GridRayCase> {};

TEST_P(WaterGridRayTest, ALargeSurfaceAnswersThroughItsBoxTreeLookingAtFewTriangles) {
  const GridRayCase& c = GetParam();
  meshes.push_back(GridMesh(40));  // 3200 triangles
  objects.push_back(std::make_unique<CBRG_SceneObject>());
  ASSERT_EQ(water->AddSurfaceMesh(objects.back().get(), *meshes.back(), nullptr), 0);
  WaterSurface* lake = water->Surface(0);
  // The tree must really have been built, or the test would pass through the plain scan that small
  // surfaces use.
  ASSERT_FALSE(lake->tree.Empty());
  water->MarkVisible(lake);
  Frame(0.0f);
  float distance = -1.0f;
  // Looking down takes its reach as an argument, here 12500, while looking up has the fixed 500.
  const int32_t hit = c.below ? water->RayTestWaterBelow(c.point, 12500.0f, &distance)
                              : water->RayTestWater(c.point, &distance);
  EXPECT_EQ(hit, c.hit) << c.what;
  if (c.hit != 0) {
    // The slope makes the height depend on x: at 123.4 it is 112.34, which is also the distance up
    // from y = 0. A hit in the wrong cell would give a wrong distance.
    const float height = 100.0f + c.point.x * 0.1f;
    EXPECT_NEAR(distance, c.below ? c.point.y - height : height - c.point.y, 1e-2f) << c.what;
  }
  // A point's boxes hold a handful of triangles, never the whole surface.
  EXPECT_LE(water->LastTrianglesTested(), 40u) << c.what;
}

// The grid covers 0 to 400 in x and z, so 399 is inside while -1 and 401 are outside. The point
// (200, 200) is a vertex shared by several triangles and must still be a hit. Down from 10500 the
// water is 10368.89 away, within reach; from 12700 at x = 5 it is 12599.5 away, too far.
INSTANTIATE_TEST_SUITE_P(Table, WaterGridRayTest,
                         testing::ValuesIn(std::vector<GridRayCase>{
                             {"up mid-cell", {123.4f, 0.0f, 251.7f}, false, 1},
                             {"up on a cell corner", {200.0f, 50.0f, 200.0f}, false, 1},
                             {"up near the far corner", {399.0f, 0.0f, 399.0f}, false, 1},
                             {"up from above finds nothing", {123.4f, 500.0f, 251.7f}, false, 0},
                             {"up beside the surface", {-1.0f, 0.0f, 20.0f}, false, 0},
                             {"down from high above", {311.1f, 10500.0f, 17.2f}, true, 1},
                             {"down from below finds nothing", {311.1f, 0.0f, 17.2f}, true, 0},
                             {"down beyond reach", {5.0f, 12700.0f, 5.0f}, true, 0},
                             {"down beside the surface", {401.0f, 1000.0f, 5.0f}, true, 0},
                         }));

TEST_F(WaterManagerTest, ASmallSurfaceKeepsNoTreeAndIsScanned) {
  WaterSurface* lake = Lake(0, 100, 0);
  ASSERT_NE(lake, nullptr);
  EXPECT_TRUE(lake->tree.Empty());
  water->MarkVisible(lake);
  Frame(0.0f);
  float distance = 0.0f;
  EXPECT_EQ(water->RayTestWaterBelow(CBRG_Vector3{10, 160, 10}, 500.0f, &distance), 1);
  EXPECT_NEAR(distance, 60.0f, 1e-3f);
  // Both triangles of the lake are looked at, although the point is over the first: without a tree
  // the whole surface is scanned.
  EXPECT_EQ(water->LastTrianglesTested(), 2u);
}

}  // namespace
