// Character shadows through the renderer on the recording device: which casters are taken,
// the nearest 16 or 32, the mode switches and their targets, receivers and blobs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/mesh/AnimModel.h"
#include "engine/world/ShadowManager.h"
#include "tests/common/ImageFileWriters.h"
#include "tests/engine/world/FlatGround.h"
#include "tests/engine/world/WorldHostFake.h"
#include "tests/renderer/RendererTestSupport.h"

namespace {

// Stands in for a character and records the renderer's state at the moment it is drawn. The
// manager changes the detail level, view and texture factor around RenderPlain and puts the level
// and factor back, so they can be observed only from inside the call.
class TestCaster : public IBRG_ShadowCaster {
 public:
  explicit TestCaster(CBRG_Renderer* r) : renderer(r), model(std::make_unique<CBRG_AnimModel>(r)) {}
  const CBRG_Matrix& CasterMatrix() const override { return matrix; }
  CBRG_Vector3 CasterRoot() const override { return root; }
  CBRG_AnimModel* CasterModel() const override { return hasModel ? model.get() : nullptr; }
  const float* CasterBox() override { return box; }
  bool CastsShadow() const override { return casts; }
  int32_t CasterDetailLevel() const override { return level; }
  void SetCasterDetailLevel(int32_t l) override { level = l; }
  void RenderPlain() override {
    ++drawn;
    drawnAtLevel = level;
    viewWhenDrawn = renderer->ViewMatrix();
    factorWhenDrawn = renderer->TextureFactor();
  }

  CBRG_Renderer* renderer;
  std::unique_ptr<CBRG_AnimModel> model;
  CBRG_Matrix matrix;
  CBRG_Vector3 root{0.0f, 0.0f, 0.0f};
  // Elements 3 and 5 are the half extents along x and z, which decide whether the caster is taken
  // and whether its shadow may lean.
  float box[6] = {0, 40, 0, 20, 40, 20};
  bool casts = true;
  bool hasModel = true;
  int32_t level = 0;
  int drawn = 0;
  int32_t drawnAtLevel = -1;
  CBRG_Matrix viewWhenDrawn;
  uint32_t factorWhenDrawn = 0;
};

class ShadowManagerTest : public hx::test::RendererFixture {
 protected:
  void SetUp() override { Begin(platform::gfx::RecordingScript::Default()); }
  // Kept apart from SetUp so that a test can start again with another device script. The two small
  // pictures are written to the search directory before the manager exists, so that they can be
  // found when it loads its textures.
  void Begin(platform::gfx::RecordingScript script) {
    ASSERT_EQ(Start(WindowedConfig(), std::move(script)), 0);
    fileSystem.AddSearchDir(dir.Path().c_str());
    hx::test::TgaRecord tga;
    tga.width = tga.height = 4;
    tga.pixels.assign(4 * 4 * 4, 0x80);
    for (const char* name : {"shadow.tga", "border.tga"}) dir.Write(name, hx::test::WriteTga(tga));
    host.renderer = &renderer;
    shadows = std::make_unique<CBRG_ShadowManager>();
  }
  // The manager goes first because it holds plain pointers to the casters and targets belonging to
  // the renderer. Left to the destructors, the casters would go before it, since they are declared
  // last.
  void TearDown() override {
    shadows.reset();
    casters.clear();
    RendererFixture::TearDown();
  }
  // The mode has to be set before Init, which creates the render targets for mode 0 (projected
  // shadows) and may lower the mode to 1 (blobs) if it can't have them. Mode 2 turns shadows off.
  void Init(uint32_t mode) {
    shadows->m_Lod = mode;
    shadows->Init(&host);
    shadows->SetCollision(&ground);
  }
  // Casters are held through unique_ptr, so the returned reference and the pointers given to the
  // manager stay valid when the vector grows.
  TestCaster& NewCaster(float x, float z) {
    casters.push_back(std::make_unique<TestCaster>(&renderer));
    casters.back()->matrix.SetTranslation(x, 0.0f, z);
    casters.back()->root = CBRG_Vector3{x, 0.0f, z};
    return *casters.back();
  }
  // Opens the renderer's frame and empties the manager's lists. Casters are added after this, then
  // RenderProjected sorts them and builds the receivers, and RenderSimple queues those receivers
  // for drawing.
  void Frame() {
    renderer.BeginFrame(0, 0);
    shadows->BeginFrame();
  }

  hx::test::FakeWorldHost host;
  hx::test::FlatGround ground;
  std::unique_ptr<CBRG_ShadowManager> shadows;
  std::vector<std::unique_ptr<TestCaster>> casters;
};

// One row of the filter table: the caster and world settings, and whether AddCaster should take
// it.
struct CasterCase {
  const char* what;
  float distance;
  float halfX, halfZ;
  bool casts, hasModel, collision;
  uint32_t mode;
  float cutOff;
  bool taken;
};

class ShadowCasterFilterTest : public ShadowManagerTest, public testing::WithParamInterface<CasterCase> {};

TEST_P(ShadowCasterFilterTest, TakesOnlyNearSmallShadowCastingCharacters) {
  const CasterCase& c = GetParam();
  Init(1);
  // Init ran in mode 1 and the row's mode is written over it, because AddCaster looks at m_Lod
  // directly. This lets mode 2 be tested without a frame that would act on the switch.
  shadows->m_Lod = c.mode;
  if (!c.collision) shadows->SetCollision(nullptr);
  host.characterCutOff = c.cutOff;
  TestCaster& caster = NewCaster(0, 0);
  caster.box[3] = c.halfX;
  caster.box[5] = c.halfZ;
  caster.casts = c.casts;
  caster.hasModel = c.hasModel;
  Frame();
  shadows->AddCaster(&caster, c.distance);
  EXPECT_EQ(shadows->CasterCount(), c.taken ? 1 : 0) << c.what;
}

// Both limits are inclusive: distance 2500 and half extent 120 pass, 2500.5 and 120.5 do not. The
// host's character cut-off applies as well, so 1500 fails against 1000. Comparisons with NaN are
// false, so a check that merely rejected distance > 2500 would let the last row through.
INSTANTIATE_TEST_SUITE_P(
    Table, ShadowCasterFilterTest,
    testing::ValuesIn(std::vector<CasterCase>{
        {"near and small", 100, 20, 20, true, true, true, 1, 6000, true},
        {"at 2500", 2500, 20, 20, true, true, true, 1, 6000, true},
        {"beyond 2500", 2500.5f, 20, 20, true, true, true, 1, 6000, false},
        {"beyond the character cut-off", 1500, 20, 20, true, true, true, 1, 1000, false},
        {"half extent x over 120", 100, 121, 20, true, true, true, 1, 6000, false},
        {"half extent z over 120", 100, 20, 120.5f, true, true, true, 1, 6000, false},
        {"half extent 120", 100, 120, 120, true, true, true, 0, 6000, true},
        {"casts no shadow or hidden", 100, 20, 20, false, true, true, 1, 6000, false},
        {"no model", 100, 20, 20, true, false, true, 1, 6000, false},
        {"no collision", 100, 20, 20, true, true, false, 1, 6000, false},
        {"shadows off", 100, 20, 20, true, true, true, 2, 6000, false},
        {"not a number", NAN, 20, 20, true, true, true, 1, 6000, false},
    }));

TEST_F(ShadowManagerTest, HundredCastersAtMostAndTheRestIgnored) {
  Init(1);
  Frame();
  TestCaster& caster = NewCaster(0, 0);
  // The same caster is taken again each time, so duplicates use up capacity. The calls past the
  // limit are dropped without disturbing the earlier entries.
  for (int i = 0; i < 130; ++i) shadows->AddCaster(&caster, 10.0f);
  EXPECT_EQ(shadows->CasterCount(), CBRG_ShadowManager::kCasterCapacity);
  shadows->BeginFrame();
  EXPECT_EQ(shadows->CasterCount(), 0);
}

// Mode 0 shadows 16 casters, one for each tile of the shadow target. Mode 1 needs no tile and goes
// up to 32.
struct NearestCase {
  uint32_t mode;
  int32_t shadowed;
};

class ShadowNearestTest : public ShadowManagerTest, public testing::WithParamInterface<NearestCase> {};

TEST_P(ShadowNearestTest, FortyCastersShadowOnlyTheNearest) {
  Init(GetParam().mode);
  ASSERT_EQ(shadows->m_Lod, GetParam().mode);
  Frame();
  // Distances 40 down to 1 in a shuffled order; two near-equal ones keep their arrival order.
  std::vector<int> order(40);
  // 17 and 40 share no factor, so this visits each index from 0 to 39 once: 0, 17, 34, 11 and so
  // on.
  for (int i = 0; i < 40; ++i) order[i] = (i * 17) % 40;
  for (int i : order) {
    TestCaster& caster = NewCaster(static_cast<float>(i) * 10.0f, 0.0f);
    // The farthest caster is at 100 + 39 x 50 = 2050, inside the 2500 limit, so all 40 enter the
    // list and only the count of shadows cuts them down. Position also grows with the index, which
    // lets a receiver's centre tell whose shadow it is.
    shadows->AddCaster(&caster, 100.0f + static_cast<float>(i) * 50.0f);
  }
  shadows->RenderProjected();
  const int32_t n = GetParam().shadowed;
  EXPECT_EQ(shadows->ReceiverCount(), n);
  // The whole list is sorted by distance, including the casters that get no shadow.
  for (int32_t i = 0; i < 40; ++i) {
    EXPECT_FLOAT_EQ(shadows->Caster(i).distance, 100.0f + static_cast<float>(i) * 50.0f);
  }
  for (int32_t i = 0; i < n; ++i) EXPECT_FLOAT_EQ(shadows->Receiver(i).centre[0], static_cast<float>(i) * 10.0f);
  int drawn = 0;
  for (const auto& caster : casters) drawn += caster->drawn;
  // Mode 0 draws a silhouette for each shadowed caster. Blobs never call RenderPlain.
  EXPECT_EQ(drawn, GetParam().mode == 0 ? 16 : 0);
  const uint32_t itemsBefore = renderer.Frame().itemCount;
  shadows->RenderSimple();
  EXPECT_EQ(renderer.Frame().itemCount - itemsBefore, static_cast<uint32_t>(n));
}

INSTANTIATE_TEST_SUITE_P(Modes, ShadowNearestTest, testing::Values(NearestCase{0, 16}, NearestCase{1, 32}));

TEST_F(ShadowManagerTest, EqualDistancesKeepTheirArrivalOrder) {
  Init(1);
  Frame();
  // The first caster is the farthest, so the list really has to be reordered. The four at distance
  // 10 must then keep their arrival order, which an unstable sort would not guarantee.
  for (int i = 0; i < 5; ++i) shadows->AddCaster(&NewCaster(static_cast<float>(i), 0), i == 0 ? 20.0f : 10.0f);
  shadows->RenderProjected();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(shadows->Caster(i).character, casters[i + 1].get());
  EXPECT_EQ(shadows->Caster(4).character, casters[0].get());
}

// Writing m_Lod is only a request. RenderProjected compares it with what is in place and then
// releases or creates the targets.
TEST_F(ShadowManagerTest, SwitchingModesReleasesAndCreatesTheTargetsAtTheNextFrame) {
  Init(0);
  EXPECT_TRUE(shadows->HasTargets());
  ASSERT_NE(renderer.TextureManager().Find("$BRG$ShadowRen"), nullptr);
  ASSERT_NE(renderer.TextureManager().Find("$BRG$ShadowRenTemp"), nullptr);
  const uint32_t targets = renderer.RenderTargetCount();
  shadows->m_Lod = 2;
  EXPECT_TRUE(shadows->HasTargets());  // nothing happens until the frame
  Frame();
  shadows->RenderProjected();
  EXPECT_FALSE(shadows->HasTargets());
  EXPECT_EQ(renderer.TextureManager().Find("$BRG$ShadowRen"), nullptr);
  EXPECT_EQ(renderer.TextureManager().Find("$BRG$ShadowRenTemp"), nullptr);
  // Two textures disappear but the renderer's count of render targets falls by one.
  EXPECT_EQ(renderer.RenderTargetCount(), targets - 1);
  shadows->m_Lod = 0;
  Frame();
  shadows->RenderProjected();
  EXPECT_TRUE(shadows->HasTargets());
  EXPECT_EQ(renderer.RenderTargetCount(), targets);
  EXPECT_EQ(shadows->m_Lod, 0u);
  // Device loss and restore.
  shadows->ReleaseTargets();
  EXPECT_FALSE(shadows->HasTargets());
  // The targets are checked after a following frame has run, not straight after this call.
  shadows->RestoreTargets();
  Frame();
  shadows->RenderProjected();
  EXPECT_TRUE(shadows->HasTargets());
  // The blur item keeps a texture pointer of its own, so it must be pointed at the newly created
  // texture. The old one went with ReleaseTargets.
  EXPECT_EQ(shadows->BlurItem().textures.textures[0], renderer.TextureManager().Find("$BRG$ShadowRenTemp"));
}

TEST_F(ShadowManagerTest, FailedTargetCreationFallsBackToBlobs) {
  // The depth surface is made to fail so that creation breaks off partway. The shadow texture must
  // not stay registered afterwards, and the mode must read 1 so that later frames draw blobs.
  Device()->FailCall("CreateDepthStencilSurface", platform::gfx::D3DERR_OUTOFVIDEOMEMORY);
  Init(0);
  EXPECT_EQ(shadows->m_Lod, 1u);
  EXPECT_FALSE(shadows->HasTargets());
  EXPECT_EQ(renderer.TextureManager().Find("$BRG$ShadowRen"), nullptr);
}

TEST_F(ShadowManagerTest, WithoutHardwareTransformAndLightingModeZeroDropsToOne) {
  // The fixture has already started a device with full capabilities. The manager, the renderer's
  // resources and the device are released in that order, each before what it depends on, and then
  // Begin starts again with the reduced script.
  shadows.reset();
  renderer.ReleaseResources();
  d3d->Release();
  d3d = nullptr;
  platform::gfx::RecordingScript script = platform::gfx::RecordingScript::Default();
  script.adapters[0].halCaps.DevCaps &= ~platform::gfx::D3DDEVCAPS_HWTRANSFORMANDLIGHT;
  Begin(script);
  Init(1);
  // Asks for mode 0 after a valid start in mode 1, so the refusal has to come from the switch
  // inside RenderProjected. Init is tried with mode 0 further down.
  shadows->m_Lod = 0;
  Frame();
  shadows->AddCaster(&NewCaster(0, 0), 100.0f);
  shadows->RenderProjected();
  EXPECT_EQ(shadows->m_Lod, 1u);
  EXPECT_FALSE(shadows->HasTargets());
  EXPECT_EQ(shadows->ReceiverCount(), 1);  // a blob this very frame
  Init(0);
  EXPECT_EQ(shadows->m_Lod, 1u);
}

// The view recorded at each draw is compared with one built here: the caster's inverse matrix,
// then a flattening onto the ground, then the look matrix.
TEST_F(ShadowManagerTest, ProjectedPassDrawsSilhouettesAtLevelOneInBlackAlongTheLight) {
  Init(0);
  host.time = 0.0f;
  shadows->SetLightTarget(CBRG_Vector3{0.6f, -0.8f, 0.0f});
  Frame();
  TestCaster& small = NewCaster(0, 0);
  TestCaster& large = NewCaster(100, 0);
  // A half extent over 80 makes the manager flatten this shadow straight down instead of along the
  // light.
  large.box[3] = 90.0f;
  large.level = 2;
  shadows->AddCaster(&small, 100.0f);
  shadows->AddCaster(&large, 200.0f);
  host.time = 10.0f;  // the light has moved well towards its target
  shadows->RenderProjected();
  EXPECT_EQ(small.drawnAtLevel, 1);
  EXPECT_EQ(small.level, 0);  // put back
  // Level 1 is a minimum for the silhouette: a caster at 0 is raised to 1, while one already at 2
  // stays there.
  EXPECT_EQ(large.drawnAtLevel, 2);
  EXPECT_EQ(small.factorWhenDrawn, 0u);
  // The black factor, the override shader and the render target must all be undone, or whatever is
  // drawn next would inherit them.
  EXPECT_EQ(renderer.TextureFactor(), 0xFFFFFFFFu);
  EXPECT_EQ(renderer.OverrideShader(), nullptr);
  EXPECT_EQ(renderer.CurrentRenderTarget(), nullptr);
  CBRG_Matrix look;
  MatrixLookAt(&look, CBRG_Vector3{0, -200, 0}, CBRG_Vector3{0, 0, 0}, CBRG_Vector3{0, 1, 0});
  const float plane[4] = {0, 1, 0, 0};
  // Over 80: straight down from (0, 500, 0).
  CBRG_Matrix inverse, shadow;
  // The caster stands at x 100. Its inverse brings the silhouette back around its own feet, where
  // the plane y = 0 and the light point are defined.
  large.matrix.Inverse(&inverse);
  const float down[4] = {0, 500, 0, 1};
  MatrixShadow(&shadow, plane, down);
  const CBRG_Matrix expected = MatrixMultiply(MatrixMultiply(inverse, shadow), look);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(large.viewWhenDrawn.m[r][c], expected.m[r][c], 1e-3f);
  // The small caster's shadow leans away from the light.
  const CBRG_Vector3 l = shadows->LightDirection();
  // Makes sure the light really leans. With l.x near 0 the two ways of flattening would give the
  // same matrix and the comparison would prove nothing.
  EXPECT_GT(l.x, 0.3f);
  CBRG_Vector3 top;
  CBRG_Matrix flatten;
  // The light point lies against the light's direction at a fixed height of 500. An l.x of 0.6
  // would put it at x = -300.
  const float along[4] = {-500.0f * l.x, 500.0f, -500.0f * l.z, 1.0f};
  MatrixShadow(&flatten, plane, along);
  // The inverse is left out because this caster stands at the origin with an identity matrix.
  const CBRG_Matrix expectedSmall = MatrixMultiply(flatten, look);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(small.viewWhenDrawn.m[r][c], expectedSmall.m[r][c], 1e-3f);
  EXPECT_EQ(shadows->Receiver(0).textures.textures[0], renderer.TextureManager().Find("$BRG$ShadowRen"));
  EXPECT_EQ(shadows->Receiver(0).textures.textureCount, 2);
}

TEST_F(ShadowManagerTest, TheLightFollowsItsTargetAtPointEightPerSecondWithoutOvershooting) {
  Init(1);
  EXPECT_FLOAT_EQ(shadows->LightDirection().z, 0.0f);
  host.time = 1.0f;
  shadows->RenderProjected();  // the first frame takes the target
  EXPECT_FLOAT_EQ(shadows->LightDirection().z, 0.1f);
  shadows->SetLightTarget(CBRG_Vector3{0.0f, -1.0f, 1.0f});
  host.time = 1.5f;
  shadows->RenderProjected();
  // The light covers 0.8 x dt of the remaining gap: in half a second 0.4 of the 0.9 from 0.1 to 1,
  // so 0.1 + 0.36 = 0.46.
  EXPECT_NEAR(shadows->LightDirection().z, 0.46f, 1e-4f);
  shadows->SetLightTarget(CBRG_Vector3{0.0f, -1.0f, -1.0f});
  // Ten seconds would give a share of 8, which is held at 1. Without that limit z would become
  // 0.46 - 1.46 x 8 = -11.22.
  host.time = 11.5f;  // a long pause reaches the target and goes no further
  shadows->RenderProjected();
  EXPECT_NEAR(shadows->LightDirection().z, -1.0f, 1e-4f);
}

struct BlobScaleCase {
  float x;
  float scale;
};

class BlobScaleTest : public testing::TestWithParam<BlobScaleCase> {};

// Below 25 the scale is 3 - 0.12x, so 24.99 gives 0.0012. At 25 another rule takes over and starts
// at 1, falling to 0.202 at 100. The jump is expected behaviour and must not be smoothed away.
TEST_P(BlobScaleTest, JumpsFromNearZeroToOneAtTwentyFive) {
  EXPECT_NEAR(CBRG_ShadowManager::BlobScale(GetParam().x), GetParam().scale, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BlobScaleTest,
                         testing::Values(BlobScaleCase{0.0f, 3.0f}, BlobScaleCase{24.99f, 0.0012f},
                                         BlobScaleCase{25.0f, 1.0f}, BlobScaleCase{100.0f, 0.202f}));

// The blob takes its size from the model's record 1 (here the model's own box: no setup boxes)
// and lies under the posed root, which a clip may carry away from the character's place.
TEST_F(ShadowManagerTest, BlobsStretchWithTheModelsRecordOneUnderTheRootAndFadeWithDistance) {
  Init(1);
  Frame();
  TestCaster& caster = NewCaster(50, 70);
  caster.box[3] = 5.0f;  // the character's current box is not the blob's size
  caster.box[5] = 5.0f;
  // The x half extent is multiplied by 0.8 before scaling, so this lands exactly on 25, where the
  // scale is 1.
  caster.model->m_BoxHalf[0] = 25.0f / 0.8f;
  caster.model->m_BoxHalf[2] = 20.0f;
  caster.root = CBRG_Vector3{80.0f, 30.0f, 40.0f};
  shadows->AddCaster(&caster, 100.0f);
  shadows->RenderProjected();
  ASSERT_EQ(shadows->ReceiverCount(), 1);
  EXPECT_FLOAT_EQ(shadows->BlobData(0).scaleA, 1.0f);
  // Along z the factor is 1.1: 20 x 1.1 = 22, still on the steep part below 25, which gives 0.36.
  EXPECT_NEAR(shadows->BlobData(0).scaleB, 3.0f - 0.12f * 22.0f, 1e-4f);
  EXPECT_FLOAT_EQ(ground.lastRadius, 200.0f);
  const RenderItem& item = shadows->Receiver(0);
  EXPECT_EQ(item.primitiveCount, 8);
  EXPECT_FLOAT_EQ(item.centre[0], 80.0f);  // the root's x and z, the character's height
  EXPECT_FLOAT_EQ(item.centre[1], 0.0f);
  EXPECT_FLOAT_EQ(item.centre[2], 40.0f);
  const auto* v = static_cast<const StandardVertex*>(item.vertexData);
  // Alpha falls by 0.0004 per unit and reaches 0 at 2500, the same distance at which casters stop
  // being taken. At 100 it is 0.96 x 255 = 244.8, cut to 244.
  EXPECT_EQ(v[0].colour >> 24, static_cast<uint32_t>((1.0f - 100.0f * 0.0004f) * 255.0f));
  ASSERT_NE(item.textures.textures[0], nullptr);
  EXPECT_EQ(item.textures.textures[0], renderer.TextureManager().Find("shadow.tga"));
  // Too far for a blob.
  shadows->AddBlob(caster.matrix, 10, 10, 2600.0f);
  EXPECT_EQ(shadows->ReceiverCount(), 1);
}

struct GroundCase {
  float height;     // ground height relative to the caster's feet
  uint32_t colour;  // of the receiver's vertices
};

class ReceiverShadeTest : public ShadowManagerTest, public testing::WithParamInterface<GroundCase> {};

// White vertices mean no shadow. Up to 20 above the feet the shadow is full, then it fades over
// the next 50 units: at 30 the colour is 10 / 50 x 255 = 51, or 0x33, and from 70 on it is white.
// Ground below the feet keeps the full shadow.
TEST_P(ReceiverShadeTest, GroundHighAboveTheFeetGetsLessShadow) {
  Init(0);
  Frame();
  ground.height = GetParam().height;
  shadows->AddCaster(&NewCaster(0, 0), 100.0f);
  shadows->RenderProjected();
  ASSERT_EQ(shadows->ReceiverCount(), 1);
  const auto* v = static_cast<const StandardVertex*>(shadows->Receiver(0).vertexData);
  // The flat ground returns 8 triangles, so 24 vertices.
  for (int k = 0; k < 24; ++k) EXPECT_EQ(v[k].colour, GetParam().colour);
}

INSTANTIATE_TEST_SUITE_P(Heights, ReceiverShadeTest,
                         testing::Values(GroundCase{-30.0f, 0xFF000000u}, GroundCase{20.0f, 0xFF000000u},
                                         GroundCase{30.0f, 0xFF333333u}, GroundCase{70.0f, 0xFFFFFFFFu},
                                         GroundCase{500.0f, 0xFFFFFFFFu}));

TEST_F(ShadowManagerTest, TheVertexScratchBoundsEveryReceiver) {
  Init(1);
  Frame();
  // Four casters ask for 4800 vertices from a scratch buffer shared by all receivers of the frame.
  // The nearest are served first: two take 1200 each, the third gets the last 600 as 200 whole
  // triangles, and the fourth gets none.
  ground.perCall = 400;  // 1200 vertices each
  for (int i = 0; i < 4; ++i) shadows->AddCaster(&NewCaster(static_cast<float>(i) * 10.0f, 0), 100.0f + i);
  shadows->RenderProjected();
  EXPECT_EQ(shadows->VerticesUsed(), CBRG_ShadowManager::kScratchVertices);
  EXPECT_EQ(shadows->Receiver(0).primitiveCount, 400);
  EXPECT_EQ(shadows->Receiver(1).primitiveCount, 400);
  EXPECT_EQ(shadows->Receiver(2).primitiveCount, 200);
  EXPECT_EQ(shadows->Receiver(3).primitiveCount, 0);
  const uint32_t before = renderer.Frame().itemCount;
  shadows->RenderSimple();
  EXPECT_EQ(renderer.Frame().itemCount - before, 3u);  // an empty receiver is not queued
}

// Needs no Init, as the tile table and the blur quad are ready once the manager is constructed.
TEST_F(ShadowManagerTest, TilesAndBlurQuadCoverTheTarget) {
  // The 512 target holds 4 x 4 tiles of 128, numbered along the rows, so 15 is the last corner and
  // 6 is row 1, column 2. The viewport starts one pixel inside the tile and is 127 wide, which
  // leaves a column between neighbours that silhouettes are not drawn into.
  const CBRG_ShadowManager::ShadowTile& last = shadows->Tile(15);
  EXPECT_EQ(last.x0, 384);
  EXPECT_EQ(last.y1, 512);
  EXPECT_EQ(last.viewportX, 385);
  EXPECT_EQ(last.viewportWidth, 127);
  EXPECT_FLOAT_EQ(last.centreU, 0.875f);
  EXPECT_FLOAT_EQ(shadows->Tile(6).top, 0.25f);
  EXPECT_FLOAT_EQ(shadows->Tile(6).left, 0.5f);
  const CBRG_ShadowManager::BlurVertex* quad = shadows->BlurQuad();
  EXPECT_FLOAT_EQ(quad[5].x, 512.0f);
  // The blur taps are offset by one texel, 1/512. Tap 0 ends at 511/512 on the right, tap 1 starts
  // one texel along u and tap 2 one texel along v.
  EXPECT_FLOAT_EQ(quad[5].uv[0][0], 0.998046875f);
  EXPECT_FLOAT_EQ(quad[0].uv[1][0], 1.0f / 512.0f);
  EXPECT_FLOAT_EQ(quad[0].uv[2][0], 0.0f);
  EXPECT_FLOAT_EQ(quad[0].uv[2][1], 1.0f / 512.0f);
  EXPECT_FLOAT_EQ(quad[0].uv[3][1], 0.0f);
  EXPECT_EQ(quad[3].colour, 0x7FFFFFFFu);
}

}  // namespace
