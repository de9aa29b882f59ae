// The scene's shared fog set-up into a level block.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/world/FogManager.h"
#include "engine/world/Scene.h"
#include "engine/world/Sky.h"
#include "engine/world/TimeOfDayKeys.h"
#include "renderer/RenderQueue.h"
#include "tests/engine/world/WorldHostFake.h"

namespace {

// Points the base host's sky, fog and track 6 at objects it owns. Time and frame step are both 1.
struct FogHost : hx::test::FakeWorldHost {
  FogHost() {
    time = 1.0f;
    frameStep = 1.0f;
    WorldSkyAndFog();
  }
  void WorldSkyAndFog() {
    FakeWorldHost::sky = &skyObject;
    FakeWorldHost::fog = &fogObject;
    tracks[6] = &track6;
  }
  CBRG_Sky skyObject;
  CBRG_FogManager fogObject;
  CBRG_TimeOfDayKeys track6;
};

// Reports a fog box only to a query for mask 4, and 0 stands for no box.
class BoxScene : public CBRG_Scene {
 public:
  uint32_t QueryPoint(const CBRG_Vector3&, uint32_t mask) override { return mask == 4 ? box : 0; }
  uint32_t box = 0;
};

struct FogCase {
  const char* name;
  uint32_t box;
  int32_t weather;
  int32_t sheltered;
  uint32_t fogId;
  uint32_t colour;  // the target, snapped before the set-up
  float distance;
  float start;
  float end;
  bool boxFog;  // the fog box's type is taken
};

class SceneFogTest : public testing::TestWithParam<FogCase> {};

TEST_P(SceneFogTest, FillsLinearFogFromTheChosenTarget) {
  const FogCase& c = GetParam();
  FogHost host;
  const char table[] = "0 0 0 1 0\n1 1 1 10 0\n2 2 2 20 0\n3 3 3 30 0\n4 4 4 40 0\n5 5 5 100 0\n6 6 6 60 0\n7 7 7 700 0\n";
  ASSERT_EQ(host.fogObject.Parse(table, sizeof(table) - 1), 0);
  // 128/255 is the byte 0x80, so the day's fog colour is 0x808080. The weather light of 0.5 halves
  // it to the 0x404040 of the weather row.
  DayKey key;
  key.m_Colour[0] = key.m_Colour[1] = key.m_Colour[2] = 128.0f / 255.0f;
  host.track6.SetKeys(&key, 1);
  host.track6.Update(0.0f);
  host.skyObject.m_WeatherActive = c.weather;
  host.skyObject.m_WeatherLight = 0.5f;
  BoxScene scene;
  scene.SetEngine(&host, nullptr);
  scene.box = c.box;
  scene.m_FogId = c.fogId;
  // The fog starts at the colour and distance the row expects, so no blend from an earlier fog
  // enters the numbers.
  host.fogObject.SetTargetColour(c.colour, c.distance);
  host.fogObject.Snap();
  LayerRenderStates level{};
  scene.SetupFog(&level, c.sheltered);
  EXPECT_EQ(level.fogMode, 1);
  EXPECT_EQ(level.fogVertexMode, 3);
  EXPECT_EQ(level.fogColour & 0x00FFFFFFu, c.colour & 0x00FFFFFFu);
  EXPECT_FLOAT_EQ(level.fogStart, c.start);
  EXPECT_FLOAT_EQ(level.fogEnd, c.end);
  // This value differs only when a box's type was taken, so it shows that a box with a missing
  // type was ignored.
  EXPECT_FLOAT_EQ(scene.m_FogTarget, c.boxFog ? 10000.0f : 11000.0f);
}

// The order of choice is fog box, weather when not sheltered, the scene's type, then the day's
// colour: the first row takes type 5 although weather is active. The end is 10000 minus twice the
// distance, so 700 gives 8600 and 3000 gives 4000. The start is 2000 minus the distance for 100
// and 700, but stops at -300 for 3000.
INSTANTIATE_TEST_SUITE_P(
    Table, SceneFogTest,
    testing::Values(FogCase{"FogBox", 5, 1, 0, 7, 0x050505, 100.0f, 1900.0f, 9800.0f, true},
                    FogCase{"WeatherOutside", 0, 1, 0, 7, 0x404040, 3000.0f, -300.0f, 4000.0f, false},
                    FogCase{"WeatherSheltered", 0, 1, 1, 0, 0x808080, 0.0f, 2000.0f, 10000.0f, false},
                    FogCase{"SceneFogId", 0, 0, 0, 7, 0x070707, 700.0f, 1300.0f, 8600.0f, false},
                    // A box naming a type past the list (8 types) or past the table: the scene's fog
                    // as outside any box, never the black of an empty entry.
                    FogCase{"FogBoxPastTheList", 9, 0, 0, 7, 0x070707, 700.0f, 1300.0f, 8600.0f, false},
                    FogCase{"FogBoxPastTheTable", 100, 0, 0, 7, 0x070707, 700.0f, 1300.0f, 8600.0f, false},
                    FogCase{"FogBoxPastTheListNoSceneFog", 9, 0, 1, 0, 0x808080, 0.0f, 2000.0f, 10000.0f, false}),
    [](const testing::TestParamInfo<FogCase>& info) { return std::string(info.param.name); });

}  // namespace
