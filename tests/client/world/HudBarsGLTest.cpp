// The head-up bars and the target panel's health bar drawn through the OpenGL device (headless
// llvmpipe): the game reaches its own interface with percents, and each bar's drawn fill covers
// that share of its length; checked by read-back pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "client/game/Game.h"
#include "client/ui/UIEvent.h"
#include "gui/Window.h"
#include "tests/client/harness/GameStepsDouble.h"
#include "tests/client/harness/Harness.h"
#include "tests/client/harness/PlayerSteps.h"
#include "tests/client/harness/StripProjectGL.h"
#include "tests/client/harness/ZoneMessages.h"

using namespace platform::gfx;

namespace hx::test {
namespace {

constexpr D3DCOLOR kGrey = 0xff404040;
constexpr uint32_t kNpc = 0x40000002;
// Each bar: x 4 to 54 (50 pixels), a blue back and a green fill; `row` is a pixel row inside it.
constexpr int kBarX0 = 4, kBarX1 = 54, kBarLength = kBarX1 - kBarX0;
struct BarRow {
  uint32_t id;
  int y0;
};
constexpr BarRow kHealth{56, 2}, kChi{57, 12}, kExperience{58, 22}, kTarget{885, 40};

class HudBarsGLTest : public StripProjectGLFixture {
 protected:
  HudBarsGLTest() : services(OwnInterface(h.Services())), game(&services, &steps) {}
  // The game draws through its own interface events, as in the program.
  static GameServices OwnInterface(GameServices s) {
    s.ui = nullptr;
    return s;
  }
  static hx::data::UiRecord Bar(const BarRow& r) {
    hx::data::UiRecord bar = hx::data::UiRecord::Tag(GUI_KIND_HPROGRESSBAR);
    bar.header.id = static_cast<int32_t>(r.id);
    bar.header.source = 0;
    bar.header.Rect(kBarX0, static_cast<float>(r.y0), kBarX1, static_cast<float>(r.y0 + 6));
    Texel(2, bar.uv);
    Texel(1, bar.uv2);
    bar.fillSource = 0;
    bar.fillPicture = 0;
    return bar;
  }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartStrip());
    hx::data::UiProject p;
    // The target panel's window, away from the bars.
    hx::data::UiRecord panel = hx::data::UiRecord::Tag(GUI_KIND_WINDOW);
    panel.header.id = 875;
    panel.header.source = 0;
    panel.header.Rect(58, 58, 62, 62);
    Texel(3, panel.uv);
    p.records = {hx::data::UiRecord::Tag(100), Bar(kHealth), Bar(kChi), Bar(kExperience), Bar(kTarget), panel};
    ASSERT_NO_FATAL_FAILURE(LoadProject(std::move(p)));
    game.UIEvent().AttachProject(&project);
    game.UIEvent().GetCursorWindow()->SetVisible(0);
    game.UIEvent().GetDragWindow()->SetVisible(0);
    // The scene load's interface reset (bars 0-100 at 0), then the entry of the own character.
    game.UIEvent().ResetGameUI();
    EnterWorld(game, 1);
  }
  void TearDown() override {
    game.UIEvent().AttachProject(nullptr);
    StripProjectGLFixture::TearDown();
  }
  std::vector<D3DCOLOR> Frame() {
    return DrawnFrame(kGrey, [this] { game.UIEvent().Render(); });
  }
  // Green fill pixels along the middle row of the bar.
  static int Filled(const std::vector<D3DCOLOR>& pixels, const BarRow& r) {
    int n = 0;
    for (int x = 0; x < 64; ++x) n += platform::gfx::test::ColorDistance(At(pixels, x, r.y0 + 3), kGreen) <= 40;
    return n;
  }
  static int Expected(int percent) { return static_cast<int>(std::lround(kBarLength * percent / 100.0)); }
  void Attributes(uint16_t hp, uint16_t maxHp, uint16_t chi, uint16_t maxChi) {
    CharAttributesFixture attributes;
    attributes.hitPoints = hp;
    attributes.maxHitPoints = maxHp;
    attributes.chiPoints = chi;
    attributes.maxChiPoints = maxChi;
    DeliverCharAttributes(game, attributes);
  }

  GameHarness h{false};
  RecordingSteps steps;
  GameServices services;
  CHXO_Game game;
};

struct BarsCase {
  const char* name;
  uint16_t hp, maxHp, chi, maxChi;
  uint8_t gauge;
  int health, chiPercent, experience;  // percents the bars show
};
void PrintTo(const BarsCase& c, std::ostream* os) { *os << c.name; }

class HudBarsFillTest : public ::testing::WithParamInterface<BarsCase>, public HudBarsGLTest {};

TEST_P(HudBarsFillTest, EachBarsFillCoversItsPercentOfTheBarAndStaysThereOnTheFrameSteps) {
  const BarsCase& c = GetParam();
  std::vector<D3DCOLOR> pixels = Frame();
  ASSERT_EQ(pixels.size(), 64u * 64u);
  for (const BarRow& r : {kHealth, kChi, kExperience}) EXPECT_EQ(Filled(pixels, r), 0) << "bar " << r.id;
  Attributes(c.hp, c.maxHp, c.chi, c.maxChi);
  DispatchWithGameProtocol(game, 0x202E, {c.gauge});  // the level gauge
  game.UpdateHudBars(0);
  for (int frame = 0; frame < 3; ++frame) {
    pixels = Frame();
    EXPECT_NEAR(Filled(pixels, kHealth), Expected(c.health), 1) << "frame " << frame;
    EXPECT_NEAR(Filled(pixels, kChi), Expected(c.chiPercent), 1) << "frame " << frame;
    EXPECT_NEAR(Filled(pixels, kExperience), Expected(c.experience), 1) << "frame " << frame;
    game.UpdateHudBars(1);  // the world frame's step
  }
}

const BarsCase kBarsCases[] = {
    {"health84", 84, 100, 30, 60, 25, 84, 50, 25},
    {"fullAndEmpty", 100, 100, 0, 0, 100, 100, 0, 100},
    {"overTheMaximum", 900, 300, 1, 3, 250, 100, 33, 100},
};
std::string BarsName(const ::testing::TestParamInfo<BarsCase>& info) { return info.param.name; }
INSTANTIATE_TEST_SUITE_P(Sheets, HudBarsFillTest, ::testing::ValuesIn(kBarsCases), BarsName);

// The experience bar animates from what it shows: one percent a frame towards the new gauge.
TEST_F(HudBarsGLTest, TheExperienceBarClimbsOnePercentAFrameFromWhatItShows) {
  DispatchWithGameProtocol(game, 0x202E, {10});
  game.UpdateHudBars(0);
  EXPECT_EQ(game.UIEvent().GetProgressValue(58), 10);
  DispatchWithGameProtocol(game, 0x202E, {50});
  for (int frame = 1; frame <= 40; ++frame) {
    game.UpdateHudBars(1);
    ASSERT_EQ(game.UIEvent().GetProgressValue(58), 10 + frame) << "frame " << frame;
  }
  game.UpdateHudBars(1);
  EXPECT_EQ(game.UIEvent().GetProgressValue(58), 50);
  EXPECT_NEAR(Filled(Frame(), kExperience), Expected(50), 1);
  EXPECT_EQ(game.UIEvent().GetProgressValue(4242), -1);  // no such bar
}

// A character comes into sight, the player targets it: the target panel opens at its health,
// and the zone's target data moves the panel's bar.
TEST_F(HudBarsGLTest, TheTargetPanelsBarFollowsTheTargetsHealth) {
  // The zone's offset movement: the character 10 units from the own character.
  PayloadBuilder move(16);
  move.Put<uint32_t>(0, kNpc).Put<int16_t>(4, 10).Put<int16_t>(8, 10);
  DispatchWithGameProtocol(game, 0x4021, move.Bytes());
  ASSERT_NE(game.Data().FindCharacter(kNpc), nullptr);
  TargetById(game, kNpc);
  ASSERT_TRUE(game.IsTargetPanelOpen());
  EXPECT_NEAR(Filled(Frame(), kTarget), Expected(100), 1);
  for (uint8_t percent : {30, 75, 0}) {
    DispatchWithGameProtocol(game, 0xD017, PayloadBuilder(8).Put<uint32_t>(0, kNpc).Put<uint8_t>(4, percent).Bytes());
    EXPECT_NEAR(Filled(Frame(), kTarget), Expected(percent), 1) << "at " << int{percent} << " %";
  }
}

}  // namespace
}  // namespace hx::test
