// The in-game head-up display drawn through the OpenGL device (headless llvmpipe): the game
// writes the health, chi and experience texts (60-62) and the clock (37), and turns the compass
// needle (46) over its fixed dial (1946) towards the facing; checked by read-back pixels.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/game/Game.h"
#include "client/ui/UIEvent.h"
#include "gui/Window.h"
#include "tests/client/harness/GameStepsDouble.h"
#include "tests/client/harness/StripProjectGL.h"
#include "tests/client/harness/Harness.h"
#include "tests/client/harness/PlayerSteps.h"
#include "tests/client/harness/ZoneMessages.h"

using namespace platform::gfx;

namespace hx::test {
namespace {

constexpr D3DCOLOR kGrey = 0xff404040;
constexpr float kQuarter = 1.57079633f;

// The text column: health, chi, experience and the clock, one row each.
struct TextRow {
  int32_t id, y0, y1;
};
constexpr TextRow kRows[4] = {{60, 0, 16}, {61, 16, 32}, {62, 32, 48}, {37, 48, 64}};
// The compass alone: the blue dial 1946 over the whole target and the needle 46 upright in its
// middle, green on its upper half (the tip, east at rest) and red on its lower half.
constexpr int kDialX = 32, kDialY = 32, kOut = 16;

struct HudCase {
  const char* name;
  uint16_t hp, maxHp, chi, maxChi;
  uint8_t gauge;
  float gameSeconds;
  float facing;  // radians
  float step;    // seconds of each compass update
  int updates;
  const char16_t* texts[4];  // 60, 61, 62, 37
  int tipDx, tipDy;          // where the green tip points: one of the four directions
};
void PrintTo(const HudCase& c, std::ostream* os) { *os << c.name; }

class HudGLTest : public ::testing::WithParamInterface<HudCase>, public StripProjectGLFixture {
 protected:
  HudGLTest() : services(OwnInterface(h.Services())), game(&services, &steps) {}
  // The game draws through its own interface events, as in the program.
  static GameServices OwnInterface(GameServices s) {
    s.ui = nullptr;
    return s;
  }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartStrip());
    hx::data::UiProject p;
    p.records = {hx::data::UiRecord::Tag(100)};
    if (compass) {
    hx::data::UiRecord dial = hx::data::UiRecord::Tag(GUI_KIND_WINDOW);
    dial.header.id = 1946;
    dial.header.source = 0;
    dial.header.Rect(0, 0, 64, 64);
    Texel(2, dial.uv);
    p.records.push_back(dial);
    hx::data::UiRecord needle = hx::data::UiRecord::Tag(GUI_KIND_WINDOW);
    needle.header.id = 46;
    needle.header.source = 0;
    needle.header.Rect(30, 8, 34, 56);
    const float halves[8] = {0.45f, 0, 0.45f, 0, 0.05f, 1, 0.05f, 1};  // green texel, then red
    std::copy(halves, halves + 8, needle.uv);
    p.records.push_back(needle);
    } else {
    for (int i = 0; i < 4; ++i) {
      const TextRow& r = kRows[i];
      // Each box draws its text into its own rows of the text space.
      p.records.push_back(TextBox(r.id, 0, static_cast<float>(r.y0), 64, static_cast<float>(r.y1),
                                  32.0f * static_cast<float>(i), 64, 16));
    }
    }
    ASSERT_NO_FATAL_FAILURE(LoadProject(std::move(p)));
    game.UIEvent().AttachProject(&project);
    game.UIEvent().SetTickInterval(50);  // as the game runs it
    game.UIEvent().GetCursorWindow()->SetVisible(0);
    game.UIEvent().GetDragWindow()->SetVisible(0);
  }
  void TearDown() override {
    game.UIEvent().AttachProject(nullptr);
    StripProjectGLFixture::TearDown();
  }
  std::vector<D3DCOLOR> Frame() {
    h.Clock().Advance(1000);  // the text canvases redraw on the next tick
    return DrawnFrame(kGrey, [this] { game.UIEvent().Render(); });
  }
  static bool Near(D3DCOLOR a, D3DCOLOR b) { return platform::gfx::test::ColorDistance(a, b) <= 40; }
  // Pixels of a text row clearly lighter than the grey back (the glyphs).
  static int Lit(const std::vector<D3DCOLOR>& pixels, const TextRow& r) {
    int n = 0;
    for (int y = r.y0; y < r.y1; ++y)
      for (int x = 0; x < 64; ++x) {
        const D3DCOLOR c = At(pixels, x, y);
        n += ((c >> 16) & 0xFF) > 0xA0 && ((c >> 8) & 0xFF) > 0xA0 && (c & 0xFF) > 0xA0;
      }
    return n;
  }
  std::u16string Text(int32_t id) {
    char16_t buffer[32] = {};
    const int32_t n = game.UIEvent().GetTextW(static_cast<uint32_t>(id), buffer, 32);
    return n < 0 ? u"<none>" : std::u16string(buffer);
  }

  GameHarness h{false};
  RecordingSteps steps;
  GameServices services;
  CHXO_Game game;
  bool compass = false;  // the compass instead of the texts
};

using HudTextsGLTest = HudGLTest;

class HudCompassGLTest : public HudGLTest {
 protected:
  HudCompassGLTest() { compass = true; }
};

// The scene entry facing the case's way, the zone's attributes (hit and chi points), level gauge
// and time, then the display's updates.
void Update(CHXO_Game& game, const HudCase& c) {
  EnterWorld(game, 1, {.facing = c.facing});
  CharAttributesFixture attributes;
  attributes.hitPoints = static_cast<uint16_t>(c.hp);
  attributes.maxHitPoints = static_cast<uint16_t>(c.maxHp);
  attributes.chiPoints = static_cast<uint16_t>(c.chi);
  attributes.maxChiPoints = static_cast<uint16_t>(c.maxChi);
  DeliverCharAttributes(game, attributes);
  DispatchWithGameProtocol(game, 0x202E, {c.gauge});  // the level gauge
  game.SetGameTime(c.gameSeconds / 3600.0f, 0.0f);  // what the server's time message does
  game.UpdateHudBars(0);
  game.UpdateClock();
  for (int i = 0; i < c.updates; ++i) {
    game.UpdateOwnHeading();
    game.UpdateCompass(c.step);
  }
}

TEST_P(HudTextsGLTest, HealthChiExperienceAndClockTextsAreWrittenAndDrawn) {
  const HudCase& c = GetParam();
  std::vector<D3DCOLOR> pixels = Frame();
  ASSERT_EQ(pixels.size(), 64u * 64u);
  for (const TextRow& r : kRows) EXPECT_EQ(Lit(pixels, r), 0) << "box " << r.id << " before the update";
  Update(game, c);
  pixels = Frame();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Text(kRows[i].id), c.texts[i]);
    EXPECT_GT(Lit(pixels, kRows[i]), 10) << "box " << kRows[i].id;
  }
}

TEST_P(HudCompassGLTest, NeedleTurnsOverTheDialTowardsTheFacing) {
  const HudCase& c = GetParam();
  std::vector<D3DCOLOR> pixels = Frame();
  ASSERT_EQ(pixels.size(), 64u * 64u);
  // Unturned: the needle stands on the dial, tip up.
  EXPECT_TRUE(Near(At(pixels, kDialX, kDialY - kOut), kGreen));
  EXPECT_TRUE(Near(At(pixels, kDialX, kDialY + kOut), kRed));
  Update(game, c);
  pixels = Frame();
  // The tip (green) out from the dial's middle along its direction, the tail (red) opposite;
  // the dial (blue) where the needle no longer lies.
  const D3DCOLOR tip = At(pixels, kDialX + kOut * c.tipDx, kDialY + kOut * c.tipDy);
  const D3DCOLOR tail = At(pixels, kDialX - kOut * c.tipDx, kDialY - kOut * c.tipDy);
  EXPECT_TRUE(Near(tip, kGreen)) << "tip " << platform::gfx::test::ColorText(tip);
  EXPECT_TRUE(Near(tail, kRed)) << "tail " << platform::gfx::test::ColorText(tail);
  const D3DCOLOR across = At(pixels, kDialX + kOut * c.tipDy, kDialY + kOut * c.tipDx);
  EXPECT_TRUE(Near(across, kBlue)) << "across " << platform::gfx::test::ColorText(across);
}

// The needle points where the map shows the character's way, the map having world +x (east) up
// and +z (north) to the left: facing -π/2 walks +x (east, up), facing 0 walks +z (north, the map's
// left), π/2 walks -x (west, down) and π walks -z (south, right). The needle turns at most a
// quarter turn a second.
const std::vector<HudCase> kCases = {
        HudCase{"halfHealthNoonFacingPlusXNeedleUp", 50, 100, 30, 60, 25, 12 * 3600.0f, -kQuarter, 1.0f, 1,
                {u"HP: 50%", u"Chi: 50%", u"Exp: 25%", u"12:00"}, 0, -1},
        HudCase{"hudZeroOfZeroFacingPlusZNeedleLeft", 0, 0, 0, 0, 0, 0.0f, 0.0f, 1.0f, 1,
                {u"HP: 0%", u"Chi: 0%", u"Exp: 0%", u"00:00"}, -1, 0},
        HudCase{"fullOverMaximumLateFacingMinusXNeedleDown", 900, 300, 80, 80, 250, 23 * 3600.0f + 59 * 60.0f,
                kQuarter, 1.0f, 2, {u"HP: 100%", u"Chi: 100%", u"Exp: 100%", u"23:59"}, 0, 1},
        HudCase{"lowHealthFacingMinusZNeedleRight", 1, 3, 2, 3, 10, 6 * 3600.0f + 30 * 60.0f, 2 * kQuarter, 1.0f, 1,
                {u"HP: 33%", u"Chi: 66%", u"Exp: 10%", u"06:30"}, 1, 0},
        HudCase{"compassAtOneHundredthTurnsBarely", 1, 3, 2, 3, 10, 6 * 3600.0f + 30 * 60.0f, 0.0f, 0.01f, 1,
                {u"HP: 33%", u"Chi: 66%", u"Exp: 10%", u"06:30"}, 0, -1}};
std::string CaseName(const ::testing::TestParamInfo<HudCase>& info) { return info.param.name; }
INSTANTIATE_TEST_SUITE_P(Sheets, HudTextsGLTest, ::testing::ValuesIn(kCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Facings, HudCompassGLTest, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
}  // namespace hx::test
