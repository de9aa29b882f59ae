// Ground decals through the renderer on the recording device: lifetimes and fading, record
// reuse, the placing conditions and the projected coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Frustum.h"
#include "engine/world/DecalManager.h"
#include "foundation/Log.h"
#include "tests/common/ImageFileWriters.h"
#include "tests/common/LogLines.h"
#include "tests/engine/world/FlatGround.h"
#include "tests/engine/world/TerrainTestSupport.h"
#include "tests/engine/world/WorldHostFake.h"
#include "tests/renderer/RendererTestSupport.h"

namespace {

// Runs the decal manager against a fake world host, a flat ground double and a real renderer on a
// recording device. Tests set the host's clock and the ground's output, place decals by type, then
// draw frames and read back the queued objects, the records or the vertex buffer. A record moves
// from free to live when placed, to expired once its fade has run out, and back to live when a
// later decal takes it over. Ageing happens only while rendering, so a test must draw frames
// before it can expect a record to expire.
class DecalManagerTest : public hx::test::RendererFixture {
 protected:
  void SetUp() override {
    ASSERT_EQ(Start(WindowedConfig()), 0);
    fileSystem.AddSearchDir(dir.Path().c_str());
    hx::test::TgaRecord tga;
    tga.width = tga.height = 4;
    tga.pixels.assign(4 * 4 * 4, 0x80);
    for (const char* name : {"border.tga", "blood.tga", "scorch.tga", "mark.tga"}) dir.Write(name, hx::test::WriteTga(tga));
    host.renderer = &renderer;
    host.collision = &ground;
    // Fading runs on the frame step, not on the clock: a decal past its lifetime loses frameStep /
    // 2 of its fade per drawn frame. With 0.5 that is 0.25 a frame, so four frames finish it.
    host.frameStep = 0.5f;
    decals = std::make_unique<CBRG_DecalManager>();
    // A type is an index into this list, 0 to 5. Types 0 and 3 share blood.tga, 1 and 4
    // scorch.tga, 2 and 5 mark.tga, which lets tests tell reuse by type from reuse by texture.
    const char* list =
        "DECAL ( TEX blood.tga SIZE 40 DURATION 0 ) DECAL ( TEX scorch.tga SIZE 40 DURATION 1 ) "
        "DECAL ( TEX mark.tga SIZE 40 DURATION 30 ) DECAL ( TEX blood.tga SIZE 40 DURATION 2 ) "
        "DECAL ( TEX scorch.tga SIZE 40 DURATION 100 ) DECAL ( TEX mark.tga SIZE 40 DURATION 5 )";
    ASSERT_EQ(decals->LoadFromMemory(list, static_cast<uint32_t>(std::strlen(list))), 0);
    decals->Init(&host);
    ASSERT_TRUE(decals->HasBuffer());
  }
  // The decals hold textures and a vertex buffer obtained through the renderer, so they are
  // released before the base fixture is torn down.
  void TearDown() override {
    decals.reset();
    RendererFixture::TearDown();
  }
  // The decal's creation time comes from host.time, so a test sets the clock before calling this.
  void Place(uint32_t type, float x = 0.0f, float z = 0.0f) {
    CBRG_Matrix at;
    at.SetTranslation(x, 0.0f, z);
    decals->AddDecal(at, type);
  }
  // Objects queued and the texture factor they got.
  std::vector<uint32_t> Draw(float time) {
    // The clock and the render time are kept equal. The queue is read straight after Render,
    // without ending the frame, so it holds just what the decals added.
    host.time = time;
    renderer.BeginFrame(0, 0);
    decals->Render(time);
    std::vector<uint32_t> factors;
    for (uint32_t i = 0; i < renderer.Frame().objectCount; ++i) factors.push_back(renderer.Frame().objects[i].textureFactor);
    return factors;
  }

  hx::test::FakeWorldHost host;
  hx::test::FlatGround ground;
  std::unique_ptr<CBRG_DecalManager> decals;
};

struct LifetimeCase {
  uint32_t type;
  float lifetime;
};

class DecalLifetimeTest : public DecalManagerTest, public testing::WithParamInterface<LifetimeCase> {};

TEST_P(DecalLifetimeTest, LivesItsDurationOrFifteenSecondsThenFadesTwoSeconds) {
  const float life = GetParam().lifetime;
  // Starting at 10 rather than 0 shows that the lifetime counts from placement.
  host.time = 10.0f;
  Place(GetParam().type);
  ASSERT_EQ(decals->LiveCount(), 1u);
  EXPECT_EQ(Draw(10.0f + life - 0.01f), std::vector<uint32_t>{0xFFFFFFFFu});
  // The fade scales the alpha byte alone: 0.75 * 255 = 191.25, which is 0xBF, while the colour
  // bytes stay at full.
  EXPECT_EQ(Draw(10.0f + life + 0.5f), std::vector<uint32_t>{0xBFFFFFFFu});  // fade 0.75
  EXPECT_EQ(Draw(10.0f + life + 1.0f), std::vector<uint32_t>{0x80FFFFFFu});
  EXPECT_EQ(Draw(10.0f + life + 1.5f), std::vector<uint32_t>{0x40FFFFFFu});
  EXPECT_TRUE(Draw(10.0f + life + 2.0f).empty());
  EXPECT_EQ(decals->LiveCount(), 0u);
  EXPECT_EQ(decals->ExpiredCount(), 1u);
}

// Listed durations of 0 and 1 both turn into 15 seconds, while 30 is kept. The reuse tests rely on
// type 3's duration of 2 being kept as well.
INSTANTIATE_TEST_SUITE_P(Durations, DecalLifetimeTest,
                         testing::Values(LifetimeCase{0, 15.0f}, LifetimeCase{1, 15.0f}, LifetimeCase{2, 30.0f}));

TEST_F(DecalManagerTest, TheFiftyFirstTakesTheOldestExpiredRecordOrIsDropped) {
  host.time = 0.0f;
  Place(3);  // record 0, lives 2 s
  host.time = 1.0f;
  Place(3);  // record 1, lives 2 s
  // Type 4 lasts 100 seconds, so these 48 records stay live throughout and only records 0 and 1
  // can expire.
  for (int i = 2; i < 50; ++i) Place(4);
  EXPECT_EQ(decals->LiveCount(), 50u);
  EXPECT_EQ(decals->FreeCount(), 0u);
  Place(2);
  EXPECT_EQ(decals->LiveCount(), 50u);  // dropped
  // A step of 3 takes 1.5 off the fade, so one frame past the lifetime is enough to expire a
  // decal. At 2.5 record 0 is 2.5 seconds old and record 1 only 1.5, which makes the order of
  // expiry certain.
  host.frameStep = 3.0f;
  Draw(2.5f);  // record 0 expires
  Draw(3.5f);  // then record 1: it stands at the head of the expired list
  ASSERT_EQ(decals->ExpiredCount(), 2u);
  Place(5);  // another type: the oldest expired record, its texture given back
  EXPECT_EQ(decals->DecalRecord(0).type, 5);
  EXPECT_EQ(decals->DecalRecord(1).type, 3);
  Place(5);
  EXPECT_EQ(decals->DecalRecord(1).type, 5);
  // Each record owns a fixed range of 600 vertices, so record 1 starts at 600 whatever type it
  // holds.
  EXPECT_EQ(decals->DecalRecord(1).firstVertex, 600);
  // No free or expired record is left by now, so this decal is dropped.
  Place(5);
  EXPECT_EQ(decals->LiveCount(), 50u);
  EXPECT_EQ(decals->ExpiredCount(), 0u);
}

TEST_F(DecalManagerTest, ANewDecalOfAnExpiredTypeReusesItsRecordWithoutLoadingTheTexture) {
  ground.perCall = 1;  // one triangle from (x - 20, z - 20) to (x, z)
  host.time = 0.0f;
  Place(3);
  Place(5);
  host.frameStep = 3.0f;
  Draw(10.0f);
  Draw(20.0f);
  ASSERT_EQ(decals->ExpiredCount(), 2u);
  TextureRecord* blood = decals->DecalRecord(0).object.m_Item.textures.textures[0];
  ASSERT_NE(blood, nullptr);
  std::remove(dir.File("blood.tga").c_str());  // a fresh load would fail now
  host.time = 30.0f;
  Place(0, 100.0f, 0.0f);  // type 0 also uses blood.tga, but has no expired record: a free one
  // 50 records less the two expired ones and the one just taken.
  EXPECT_EQ(decals->FreeCount(), 47u);
  Place(3, 50.0f, 0.0f);
  EXPECT_EQ(decals->ExpiredCount(), 1u);
  const CBRG_DecalManager::Decal& reused = decals->DecalRecord(0);
  EXPECT_EQ(reused.type, 3);
  // The same texture pointer shows that the record kept its texture while it was expired.
  EXPECT_EQ(reused.object.m_Item.textures.textures[0], blood);
  EXPECT_EQ(reused.object.m_Item.baseVertex, 0);
  EXPECT_FLOAT_EQ(reused.created, 30.0f);
  EXPECT_FLOAT_EQ(reused.fade, 1.0f);
  // The triangle reaches from x = 30 to x = 50, so its middle is 40, not the decal's own 50.
  EXPECT_FLOAT_EQ(reused.centre[0], 40.0f);
}

struct RefusalCase {
  const char* what;
  uint32_t type;
  bool collision;
  uint32_t detail;
  int triangles;
  const char* logged;  // the engine log's line, or nullptr where the refusal is silent
};

class DecalRefusalTest : public DecalManagerTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(DecalRefusalTest, PlacesNothingAndTakesNoRecord) {
  const RefusalCase& c = GetParam();
  CBRG_Log log;
  hx::test::LineSink sink;
  log.SetSink(&sink);
  host.log = &log;
  if (!c.collision) host.collision = nullptr;
  host.detailLevel = c.detail;
  ground.perCall = c.triangles;
  Place(c.type, 30.0f, -20.0f);
  EXPECT_EQ(decals->LiveCount(), 0u) << c.what;
  EXPECT_EQ(decals->FreeCount(), 50u) << c.what;
  if (c.logged != nullptr) {
    EXPECT_TRUE(sink.Contains(c.logged)) << c.what;
  } else {
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(sink.lines.empty()) << c.what << ": " << sink.lines.front();
  }
  // The log and its sink are locals that end with this body, whereas the host lives on into
  // TearDown.
  host.log = nullptr;
}

// Each row departs from the same working setup in one input: type 0, a collision, detail 2 and 8
// triangles. Type 6 is the first index past the six listed, and the 20.0 in the message is half
// the decal's size of 40.
INSTANTIATE_TEST_SUITE_P(Table, DecalRefusalTest,
                         testing::ValuesIn(std::vector<RefusalCase>{
                             {"type beyond the list", 6, true, 2, 8, nullptr},
                             {"no loaded scene", 0, false, 2, 8, nullptr},
                             {"billboard detail 0", 0, true, 0, 8, nullptr},
                             {"no triangles under the point", 0, true, 2, 0,
                              "Decal 0 not laid: no ground within 20.0 of (30.0, 0.0, -20.0)"},
                         }));

TEST_F(DecalManagerTest, CollectedTrianglesStayWithinTheRecordsRange) {
  ground.perCall = 1000;
  ground.reported = 900;  // a collision that claims more than fits
  Place(2);
  Place(2, 500.0f, 0.0f);
  ASSERT_EQ(decals->LiveCount(), 2u);
  // The count is cut to 200 triangles, or 600 vertices, which is exactly one record's range. A
  // larger count would run into the second decal's vertices, which begin at 600.
  EXPECT_EQ(decals->DecalRecord(0).object.m_Item.primitiveCount, 200);
  EXPECT_EQ(decals->DecalRecord(0).object.m_Item.vertexCount, 600);
  EXPECT_EQ(decals->DecalRecord(1).object.m_Item.baseVertex, 600);
}

TEST_F(DecalManagerTest, TheTextureIsProjectedFromAboveAndTheBoxBoundsTheTriangles) {
  ground.perCall = 1;
  ground.height = 7.0f;
  Place(2, 100.0f, 200.0f);
  ASSERT_EQ(decals->LiveCount(), 1u);
  const CBRG_DecalManager::Decal& decal = decals->DecalRecord(0);
  // The one triangle: (80, 180), (100, 180), (80, 200) on a 40-unit decal centred at (100, 200).
  EXPECT_FLOAT_EQ(decal.centre[0], 90.0f);
  // The decal was placed at y = 0, so a height of 7 shows that the box follows the collected
  // triangles.
  EXPECT_FLOAT_EQ(decal.centre[1], 7.0f);
  EXPECT_FLOAT_EQ(decal.centre[2], 190.0f);
  EXPECT_FLOAT_EQ(decal.halfExtents[0], 10.0f);
  const RenderItem& item = decal.object.m_Item;
  EXPECT_EQ(item.stageShader, 15);
  EXPECT_EQ(item.textures.textureCount, 2);
  EXPECT_EQ(item.textures.textures[1], renderer.TextureManager().Find("border.tga"));
  void* bytes = nullptr;
  ASSERT_EQ(decals->Buffer()->vertexBuffer->Lock(0, 0, &bytes, platform::gfx::D3DLOCK_READONLY), 0);
  const auto* written = static_cast<const StandardVertex*>(bytes);
  // The 40-unit square starts at (80, 180), so x = 100 gives u = (100 - 80) / 40 = 0.5 and z = 200
  // gives v = (200 - 180) / 40 = 0.5.
  const float u[3] = {0.0f, 0.5f, 0.0f}, v[3] = {0.0f, 0.0f, 0.5f};
  for (int k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(written[k].uv0[0], u[k]);
    EXPECT_FLOAT_EQ(written[k].uv0[1], v[k]);
    EXPECT_FLOAT_EQ(written[k].uv1[0], u[k]);
    EXPECT_EQ(written[k].colour, 0xFFFFFFFFu);
    // The ground double winds its triangles the other way round from the terrain.
    EXPECT_NEAR(written[k].normal[1], -1.0f, 1e-5f);
  }
  decals->Buffer()->vertexBuffer->Unlock();
}

// On the terrain's own flat triangles a decal faces up, towards the sun.
TEST_F(DecalManagerTest, ADecalOnFlatTerrainHasTheUpwardNormal) {
  hx::test::TestLandscape land;
  host.collision = &land.TerrainCollision();
  Place(2, -3000.0f, -3000.0f);
  ASSERT_EQ(decals->LiveCount(), 1u);
  const int32_t count = decals->DecalRecord(0).object.m_Item.vertexCount;
  // With no vertices the loop below would pass without checking anything.
  ASSERT_GT(count, 0);
  void* bytes = nullptr;
  ASSERT_EQ(decals->Buffer()->vertexBuffer->Lock(0, 0, &bytes, platform::gfx::D3DLOCK_READONLY), 0);
  const auto* written = static_cast<const StandardVertex*>(bytes);
  for (int32_t k = 0; k < count; ++k) {
    EXPECT_NEAR(written[k].normal[0], 0.0f, 1e-5f) << k;
    EXPECT_NEAR(written[k].normal[1], 1.0f, 1e-5f) << k;
    EXPECT_NEAR(written[k].normal[2], 0.0f, 1e-5f) << k;
  }
  decals->Buffer()->vertexBuffer->Unlock();
  // Frees the decals while the landscape still exists; it is a local and is gone before TearDown
  // runs.
  decals->Reset();
}

TEST_F(DecalManagerTest, ADecalOutOfViewIsNotQueuedButKeepsAgeing) {
  CBRG_Frustum frustum(70.0f, 1.0f, 1000.0f);
  CBRG_Matrix projection;
  MatrixPerspectiveFov(&projection, 1.2f, 1.0f, 1.0f, 1000.0f);
  CBRG_Matrix view;
  MatrixLookAt(&view, CBRG_Vector3{0, 50, 0}, CBRG_Vector3{0, 50, 100}, CBRG_Vector3{0, 1, 0});
  frustum.Extract(view, projection);
  host.frustum = &frustum;
  host.time = 0.0f;
  Place(2, 0.0f, 300.0f);   // ahead
  Place(2, 0.0f, -300.0f);  // behind
  EXPECT_EQ(Draw(1.0f).size(), 1u);
  // Type 2 lives 30 seconds, so these four half-second frames use up the whole fade. The decal
  // behind the camera was never queued, yet it must expire along with the visible one.
  Draw(30.5f);
  Draw(31.0f);
  Draw(31.5f);
  EXPECT_TRUE(Draw(32.0f).empty());
  EXPECT_EQ(decals->ExpiredCount(), 2u);
}

TEST_F(DecalManagerTest, ResetFreesEveryRecord) {
  Place(0);
  Place(1);
  decals->Reset();
  // Live records go straight back to the free list without passing through the expired one.
  EXPECT_EQ(decals->FreeCount(), 50u);
  EXPECT_EQ(decals->LiveCount(), 0u);
  EXPECT_EQ(decals->DecalRecord(0).object.m_Item.textures.textures[0], nullptr);
  // The manager no longer finds the texture, so Reset must have given back the reference the
  // record held.
  EXPECT_EQ(renderer.TextureManager().Find("blood.tga"), nullptr);
}

}  // namespace
