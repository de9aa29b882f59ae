// Radar and map markers on a recording renderer: scale clamps, the visible window, colours by
// height and flags, blinking markers kept, expiry five per draw, the pixel mapping both ways on
// square and oblong widgets, the turned avatar, and map descriptions that cannot be used.
#include "client/world/RadarMarkerSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "renderer/Renderer.h"
#include "tests/gui/GuiTestSupport.h"

namespace hx::test {
namespace {

// Drives a radar marker set against a recording renderer and checks its state, the vertices it
// builds and the draws of a frame. The fixture loads a square map of 1024 world units, places it
// on a 64 by 64 widget and centres it at (512, 512), and each test changes one thing from there.
// Marker age and blinking follow the test clock, so tests move time by hand. Expiry happens inside
// a draw, so a marker count changes only after a frame has been run.
constexpr float kMap[12] = {0, 0, 0, 0, 0, 1024, 1024, 0, 1024, 1024, 0, 0};

class RadarMarkerSetTest : public RendererFixture {
 protected:
  void SetUp() override {
    RendererConfig config = WindowedConfig();
    config.renderStages = 2;
    ASSERT_EQ(Start(config), platform::S_OK);
    ASSERT_EQ(renderer.LoadShaderInit(WriteStageShaders(dir, "colorop SELECTARG1 colorarg1 DIFFUSE").c_str()),
              platform::S_OK);
    // The set is given bare file names, so the directory must be searchable and both textures
    // written before Init; a name that cannot be found makes Init return 0.
    fileSystem.AddSearchDir(dir.Path().c_str());
    dir.Write("map.tga", SolidTga(4, 0xff404040));
    dir.Write("blip.tga", SolidTga(4, 0xffffffff));
    radar.SetTextureNames("blip.tga", "blip.tga");
    radar.SetRenderer(&renderer);
    radar.SetLog([this](const char* line) { log.emplace_back(line); });
    ASSERT_EQ(radar.Init("map.tga", kMap, nullptr), 1);
    radar.GetQuadCorners(0, 0, 64, 64);
    // A scale of 0.0625 shows 1024 * 0.0625 = 64 world units, one per pixel of the widget. With
    // the centre at 512 the window runs from 480 to 544 on both axes, and the positions used below
    // rely on that.
    radar.SetScale(0.0625f, 1);
    radar.SetCenter(512, 100, 512);
  }
  void TearDown() override {
    // Clear runs while the renderer that the set points to has not yet been torn down.
    radar.Clear();
    RendererFixture::TearDown();
  }
  int Set(uint32_t id, float x, float y, float z, uint32_t flags) {
    const float p[3] = {x, y, z};
    return radar.SetMarker(id, p, flags);
  }
  // Runs one whole frame and returns its number of draws. Earlier draws are cleared first, so
  // frames do not add up. Tests also call it just to let expired markers go.
  size_t SubmittedCount() {
    Device()->ClearDraws();
    renderer.BeginFrame(0, 0);
    radar.Draw(0);
    renderer.EndFrame(0.0f);
    return Device()->Draws().size();
  }
  // 100000 is a multiple of 500, so the clock starts at the beginning of a blink period.
  GuiTestClock clock{100000};
  CHXO_RadarMarkerSet radar;
  std::vector<std::string> log;
};

TEST_F(RadarMarkerSetTest, ScaleIsClampedBelowAlwaysAndAboveOnlyWhenAsked) {
  struct Case { float scale; int clamp; float want; };
  // The lower limit 0.03125 holds with or without the clamp argument, and NaN ends there too. The
  // upper limit 0.25 applies only with the argument set, so 1.0 stays 1.0 without it.
  for (const Case& c : {Case{1.0f, 1, 0.25f}, Case{1.0f, 0, 1.0f}, Case{0.01f, 1, 0.03125f}, Case{0.01f, 0, 0.03125f},
                        Case{0.1f, 1, 0.1f}, Case{std::numeric_limits<float>::quiet_NaN(), 0, 0.03125f}}) {
    radar.SetScale(c.scale, c.clamp);
    EXPECT_FLOAT_EQ(radar.Scale(), c.want) << c.scale << " " << c.clamp;
  }
}

TEST_F(RadarMarkerSetTest, WindowStaysInsideTheMapAtItsEdges) {
  float w[4];
  radar.SetCenter(0, 0, 0);  // u 0, v 1: pushed in by half the scale
  radar.Window(w);
  // Unclamped, u would run from -0.03125 to 0.03125. The window is shifted rather than cut, so it
  // keeps its full width of 0.0625; v is shifted back from 1.03125 to 1 in the same way.
  EXPECT_FLOAT_EQ(w[0], 0.0f);
  EXPECT_FLOAT_EQ(w[1], 0.0625f);
  EXPECT_FLOAT_EQ(w[2], 1.0f - 0.0625f);
  EXPECT_FLOAT_EQ(w[3], 1.0f);
  EXPECT_FLOAT_EQ(radar.Background().vertices[0].u, w[0]);
  EXPECT_FLOAT_EQ(radar.Background().vertices[2].v, w[3]);
}

TEST_F(RadarMarkerSetTest, ColourFollowsFlagsAndFadesWithHeight) {
  // dy is the height above the centre's 100. Alpha falls evenly to zero at 2500 units either way:
  // 1250 leaves half, 0x80, and 3000 stays at zero instead of wrapping.
  struct Case { uint32_t flags; float dy; uint32_t colour; };
  const Case cases[] = {
      {0x80, 0, 0xFFFF7FFFu},        {0x01 | 0x20, 0, 0xFF00FF00u}, {0x01 | 0x40, 0, 0xFF030303u},
      {0x01, 0, 0xFF400080u},        {0x01, 1250, 0x80400080u},     {0x01, -2500, 0x00400080u},
      {0x08, 0, 0xFF0000FFu},        {0x10, 3000, 0x000000FFu},     {0x00, 0, 0xFF0000FFu},
  };
  // Each case takes a fresh id, because a plain update of an existing marker keeps its old flags
  // and would show the previous case's colour.
  uint32_t id = 1;
  for (const Case& c : cases) {
    ASSERT_EQ(Set(id, 512, 100 + c.dy, 512, c.flags), 1);
    EXPECT_EQ(radar.FindMarker(id)->vertices[0].colour, c.colour) << std::hex << c.flags << " " << c.dy;
    ++id;
  }
}

TEST_F(RadarMarkerSetTest, BlinkingMarkerIsNotReplacedByAnEntityUpdate) {
  ASSERT_EQ(Set(9, 500, 100, 500, 0x80), 1);
  // The call still returns 1 although the blinking marker keeps both its flags and its place.
  ASSERT_EQ(Set(9, 600, 100, 600, 0x01), 1);
  EXPECT_EQ(radar.FindMarker(9)->flags, 0x80u);
  EXPECT_FLOAT_EQ(radar.FindMarker(9)->x, 500.0f);
  ASSERT_EQ(Set(10, 500, 100, 500, 0x01), 1);
  // The top two bits only say how to combine the flags and are not stored: 0x01 with 0x20 added
  // reads back as 0x21.
  ASSERT_EQ(Set(10, 500, 100, 500, 0x80000000u | 0x20), 1);  // added
  EXPECT_EQ(radar.FindMarker(10)->flags, 0x21u);
  ASSERT_EQ(Set(10, 500, 100, 500, 0x40000000u | 0x10), 1);  // replaced
  EXPECT_EQ(radar.FindMarker(10)->flags, 0x10u);
  ASSERT_EQ(Set(10, 500, 100, 500, 0x01), 1);  // neither: kept
  EXPECT_EQ(radar.FindMarker(10)->flags, 0x10u);
}

TEST_F(RadarMarkerSetTest, IdZeroAndAnUnloadedSetKeepNoMarker) {
  EXPECT_EQ(Set(0, 512, 0, 512, 1), 0);
  CHXO_RadarMarkerSet unloaded;
  unloaded.SetRenderer(&renderer);
  const float p[3] = {1, 2, 3};
  EXPECT_EQ(unloaded.SetMarker(5, p, 1), 0);
  EXPECT_EQ(unloaded.MarkerCount(), 0u);
}

TEST_F(RadarMarkerSetTest, MarkersNotRefreshedFor5001MsGoFivePerDraw) {
  for (uint32_t id = 1; id <= 7; ++id) ASSERT_EQ(Set(id, 512, 100, 512, 1), 1);
  clock.Advance(5000);
  // At an age of exactly 5000 ms all seven stay. One millisecond later the first draw removes five
  // and the next the remaining two.
  SubmittedCount();
  EXPECT_EQ(radar.MarkerCount(), 7u);
  clock.Advance(1);
  SubmittedCount();
  EXPECT_EQ(radar.MarkerCount(), 2u);
  SubmittedCount();
  EXPECT_EQ(radar.MarkerCount(), 0u);
}

TEST_F(RadarMarkerSetTest, DrawSubmitsBackgroundVisibleMarkersBlinkingHalfTheTimeAndTheAvatar) {
  ASSERT_EQ(Set(1, 512, 100, 512, 1), 1);
  ASSERT_EQ(Set(2, 900, 100, 900, 1), 1);  // outside the window
  ASSERT_EQ(Set(3, 520, 100, 520, 0x80), 1);
  clock.Set(100000 - 100000 % 500 + 100);  // first half of the 500 ms: no blink
  // Setting id 3 again refreshes the one marker and adds no second, so the later count rises by
  // just one. The three draws here are the background, marker 1 and the avatar.
  ASSERT_EQ(Set(3, 520, 100, 520, 0x80), 1);
  EXPECT_EQ(SubmittedCount(), 3u);
  clock.Advance(250);
  EXPECT_EQ(SubmittedCount(), 4u);
}

struct RectCase { int32_t x, y, w, h; };
class RadarPixelTest : public ::testing::WithParamInterface<RectCase>, public RadarMarkerSetTest {};

TEST_P(RadarPixelTest, ScreenToMapUndoesThePlacingOfAPoint) {
  const RectCase& r = GetParam();
  radar.GetQuadCorners(r.x, r.y, r.w, r.h);
  // All the points lie within the 480 to 544 window; 481 tests a place one unit from its edge.
  const float points[][2] = {{512, 512}, {500, 530}, {527, 490}, {481, 481}};
  for (const auto& p : points) {
    float px, py;
    radar.WorldToPixel(p[0], p[1], &px, &py);
    EXPECT_GE(px, static_cast<float>(r.x));
    EXPECT_LE(px, static_cast<float>(r.x + r.w));
    EXPECT_GE(py, static_cast<float>(r.y));
    EXPECT_LE(py, static_cast<float>(r.y + r.h));
    const CBRG_Vector3 back = radar.ScreenToMap(px, py);
    EXPECT_NEAR(back.x, p[0], 1e-2f) << r.w << "x" << r.h;
    EXPECT_NEAR(back.z, p[1], 1e-2f) << r.w << "x" << r.h;
  }
  // The background's top-left vertex is 3, its bottom-right 1.
  EXPECT_FLOAT_EQ(radar.Background().vertices[3].x, static_cast<float>(r.x));
  EXPECT_FLOAT_EQ(radar.Background().vertices[3].y, static_cast<float>(r.y));
  EXPECT_FLOAT_EQ(radar.Background().vertices[1].x, static_cast<float>(r.x + r.w));
  EXPECT_FLOAT_EQ(radar.Background().vertices[1].y, static_cast<float>(r.y + r.h));
}

INSTANTIATE_TEST_SUITE_P(SquareAndOblong, RadarPixelTest,
                         ::testing::Values(RectCase{0, 0, 64, 64}, RectCase{10, 20, 200, 80}, RectCase{5, 5, 60, 150}));

TEST_F(RadarMarkerSetTest, AvatarTurnsByTheHeadingPlusAQuarter) {
  // Facing +z: heading 0, turned a quarter.
  CBRG_Matrix m;
  m.SetTranslation(512, 0, 512);
  radar.SetViewMatrix(m);
  // This is a reference, so the checks after the second SetViewMatrix read the newly turned
  // vertices.
  const RadarMarker& a = radar.Avatar();
  // Side max(8 * 4 / 3, 8) = 10.67; vertex 0's offset (-h, -h) turned by pi/2 is (-h, h).
  const float h = 8.0f * 4.0f / 3.0f / 2.0f;
  EXPECT_NEAR(a.vertices[0].x - 32.0f, -h, 1e-3f);
  EXPECT_NEAR(a.vertices[0].y - 32.0f, h, 1e-3f);
  // Third row (-1, 0, 0): heading pi/2, plus the quarter: pi.
  m.SetRotationY(std::numbers::pi_v<float> / 2.0f);
  // Row 3 holds the position. It is written again after the rotation so that the avatar stays at
  // pixel (32, 32), from which the corners are measured.
  m.m[3][0] = 512;
  m.m[3][2] = 512;
  radar.SetViewMatrix(m);
  EXPECT_NEAR(a.vertices[0].x - 32.0f, h, 1e-3f);
  EXPECT_NEAR(a.vertices[0].y - 32.0f, h, 1e-3f);
}

TEST_F(RadarMarkerSetTest, UnusableMapDescriptionLeavesTheSetNotLoaded) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // All four corners share x = 5, so the map has no width.
  const float flat[12] = {5, 0, 0, 5, 0, 10, 5, 0, 10, 5, 0, 0};
  const float broken[12] = {0, 0, 0, nan, 0, 10, 10, 0, 10, 10, 0, 0};
  for (const float* d : {flat, broken}) {
    log.clear();
    // The fixture has already loaded a good map, so a failed Init must also drop the loaded state.
    // Clearing the log on each pass shows that every failure writes exactly one line.
    EXPECT_EQ(radar.Init("map.tga", d, nullptr), 0);
    EXPECT_EQ(radar.IsLoaded(), 0);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("map.tga"), std::string::npos);
  }
  EXPECT_EQ(radar.Init("missing.tga", kMap, nullptr), 0);
  // Once not loaded, the set draws nothing at all, not even the background or the avatar.
  EXPECT_EQ(SubmittedCount(), 0u);
}

}  // namespace
}  // namespace hx::test
