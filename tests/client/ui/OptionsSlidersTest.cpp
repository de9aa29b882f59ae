// The options pages' sliders end to end: a press on a scroll bar's arrow goes through the GUI
// manager's input adapter, the bar's new position reaches the game as the page's setter, and
// the setting arrives in the engine, the audio manager, the camera or the interface in the unit
// each of them keeps. Reopening the page shows the stored setting on the same bar.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <memory>
#include <string>

#include "client/game/Game.h"
#include "client/seams/GameInput.h"
#include "client/ui/UIEvent.h"
#include "foundation/NodePool.h"
#include "gui/Project.h"
#include "gui/RangeBar.h"
#include "tests/client/harness/GameStepsDouble.h"
#include "tests/gui/GuiTestSupport.h"
#include "tools/writers/DataWriters.h"

namespace hx::test {
namespace {

// Bars 142 pixels wide: 16-pixel arrows at each end.
constexpr float kBarLeft = 100.0f;
constexpr float kBarRight = 241.0f;
constexpr int32_t kLowArrowX = 105;
constexpr int32_t kHighArrowX = 236;

struct SliderCase {
  const char* name;
  uint32_t page;
  int32_t id;
  int32_t presses;  // negative: the low arrow
  // Checks the receiving side against the bar's position.
  void (*check)(CHXO_Game& game, int32_t position);
  bool reopensAtPosition;  // the stored value shows as the same position
};

std::string LastConsoleLine(CHXO_Game& game) {
  std::string last;
  for (PoolNode* node = game.Engine().Console().Output().First(); node != nullptr; node = node->next)
    last = static_cast<const char*>(node->data);
  return last;
}

int32_t HundredthsDb(int32_t percent) {
  return (static_cast<int32_t>(std::log(percent + 1.0) / std::log(101.0) * 100.0) & 0xFF) * 100 - 10000;
}

void CheckGamma(CHXO_Game& game, int32_t position) {
  char expected[64];
  std::snprintf(expected, sizeof expected, "->Current gamma change to = %f", static_cast<float>(position) / 100.0f);
  EXPECT_EQ(LastConsoleLine(game), expected);
}

void CheckCharacterDetail(CHXO_Game& game, int32_t position) {
  static constexpr uint32_t kDetail[4] = {2, 2, 1, 1};
  static constexpr uint32_t kShown[4] = {30, 50, 60, 70};
  static constexpr float kCutOff[4] = {2000.0f, 3000.0f, 4000.0f, 5000.0f};
  const CBRG_CharLODList& lod = game.Engine().CharacterLOD();
  EXPECT_EQ(lod.m_AnimationDetail, kDetail[position]);
  EXPECT_EQ(lod.m_MaxCharacters, kShown[position]);
  EXPECT_EQ(lod.m_CutOffDistance, kCutOff[position]);
}

void CheckShadowDetail(CHXO_Game& game, int32_t position) {
  static constexpr uint32_t kLod[3] = {2, 1, 0};
  EXPECT_EQ(game.Engine().Shadows().m_Lod, kLod[position]);
}

void CheckEnvironmentDetail(CHXO_Game& game, int32_t position) {
  static constexpr uint32_t kSky[4] = {2, 1, 0, 0};
  static constexpr int32_t kWater[4] = {0, 0, 1, 2};
  static constexpr uint32_t kBillboards[4] = {0, 1, 2, 2};
  EXPECT_EQ(game.Engine().Sky().m_Lod, kSky[position]);
  // Without a device that draws reflections the water keeps them off: the stored detail shows.
  EXPECT_EQ(game.Data().m_Config.waterDetail, kWater[position]);
  EXPECT_EQ(game.Engine().WorldBillboardDetail(), kBillboards[position]);
}

void CheckViewDistance(CHXO_Game& game, int32_t position) {
  static constexpr float kDistance[5] = {16000.0f, 20000.0f, 30000.0f, 40000.0f, 50000.0f};
  EXPECT_EQ(game.Engine().WorldViewDistance(), kDistance[position]);
}

void CheckMusicVolume(CHXO_Game& game, int32_t position) {
  EXPECT_EQ(game.Engine().Audio().MusicVolume(), HundredthsDb(position));
}

void CheckSoundVolume(CHXO_Game& game, int32_t position) {
  EXPECT_EQ(game.Engine().Audio().SoundVolume(), HundredthsDb(position));
}

void CheckMouseSpeed(CHXO_Game& game, int32_t position) { EXPECT_EQ(game.Data().m_Config.mouseSpeed, position); }

void CheckToolTipDelay(CHXO_Game& game, int32_t position) {
  EXPECT_EQ(game.UIEvent().GetRoot()->GetTooltipDelayMs(), static_cast<uint32_t>(position));
}

void CheckCameraTurn(CHXO_Game& game, int32_t position) {
  static constexpr float kFactor[5] = {0.0f, 0.5f, 1.0f, 2.0f, 4.0f};
  EXPECT_EQ(game.Engine().Camera().m_speed, kFactor[position]);
}

const SliderCase kSliderCases[] = {
    {"GammaDown", 0, 198, -20, CheckGamma, true},
    {"GammaUp", 0, 198, 30, CheckGamma, true},
    {"CharacterDetailDown", 0, 202, -2, CheckCharacterDetail, true},
    {"CharacterDetailUp", 0, 202, 1, CheckCharacterDetail, true},
    {"ShadowDetailDown", 0, 203, -1, CheckShadowDetail, true},
    {"ShadowDetailToLowest", 0, 203, -2, CheckShadowDetail, true},
    {"EnvironmentDetailDown", 0, 204, -2, CheckEnvironmentDetail, true},
    {"EnvironmentDetailUp", 0, 204, 1, CheckEnvironmentDetail, true},
    {"ViewDistanceDown", 0, 205, -2, CheckViewDistance, true},
    {"ViewDistanceUp", 0, 205, 2, CheckViewDistance, true},
    // The volume goes to the audio in hundredths of a decibel on a log scale: a reopened page
    // shows the percent back from that, a little lower.
    {"MusicVolumeDown", 1, 243, -25, CheckMusicVolume, false},
    {"SoundVolumeDown", 1, 244, -50, CheckSoundVolume, false},
    {"SoundVolumeToSilence", 1, 244, -100, CheckSoundVolume, true},
    {"MouseSpeedDown", 2, 230, -4, CheckMouseSpeed, true},
    {"MouseSpeedUp", 2, 230, 5, CheckMouseSpeed, true},
    {"ToolTipDelayUp", 2, 231, 3, CheckToolTipDelay, true},
    {"ToolTipDelayDown", 2, 231, -7, CheckToolTipDelay, true},
    {"CameraTurnDown", 2, 232, -1, CheckCameraTurn, true},
    {"CameraTurnUp", 2, 232, 2, CheckCameraTurn, true},
};

class OptionsSlidersTest : public ::testing::WithParamInterface<SliderCase>, public GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    // The game's own engine, audio manager, camera and interface behind every seam.
    game = std::make_unique<CHXO_Game>(nullptr, &steps);
    hx::data::UiProject p;
    p.records.push_back(hx::data::UiRecord::Tag(100));
    // The page windows, out of the bars' way.
    for (int32_t window : {189, 233, 211, 1116}) {
      hx::data::UiRecord r = hx::data::UiRecord::Tag(GUI_KIND_PANEL);
      r.header.id = window;
      r.header.Rect(600, 400, 619, 419);
      p.records.push_back(r);
    }
    const int32_t bars[] = {198, 202, 203, 204, 205, 243, 244, 230, 231, 232};
    for (int32_t i = 0; i < 10; ++i) {
      hx::data::UiRecord r = hx::data::UiRecord::Tag(GUI_KIND_HSCROLLBAR);
      r.header.id = bars[i];
      const float y = static_cast<float>(20 * i);
      r.header.Rect(kBarLeft, y, kBarRight, y + 15.0f);
      p.records.push_back(r);
    }
    project = std::make_unique<CGUI_Project>();
    const std::vector<uint8_t> bytes = hx::data::WriteUiProject(p);
    ASSERT_EQ(project->LoadFromMemory(bytes.data(), bytes.size(), &renderer, nullptr, 0), 1);
    game->UIEvent().AttachProject(project.get());
    game->UIEvent().ResetGameUI();
    input = std::make_unique<CHXO_GuiManagerInput>(game->UIEvent());
  }
  void TearDown() override {
    input.reset();
    game->UIEvent().AttachProject(nullptr);
    game.reset();
    project.reset();
    GuiFixture::TearDown();
  }
  CGUI_RangeBar& Bar(int32_t id) {
    return *static_cast<CGUI_RangeBar*>(game->UIEvent().GetRoot()->FindById(id));
  }
  int32_t BarY(int32_t id) {
    const GUIQuad quad = Bar(id).GetQuad();
    return static_cast<int32_t>((quad.v[0].y + quad.v[2].y) / 2.0f);
  }
  // One press and release of the left button at (x, y) through the adapter.
  void Press(int32_t x, int32_t y) {
    input->OnLButtonDown(x, y);
    input->OnLButtonUp(x, y);
  }

  RecordingSteps steps;
  std::unique_ptr<CHXO_Game> game;
  std::unique_ptr<CGUI_Project> project;
  std::unique_ptr<CHXO_GuiManagerInput> input;
};

TEST_P(OptionsSlidersTest, EachArrowPressMovesTheBarOneStepAndTheSettingArrivesInItsReceiversUnit) {
  const SliderCase& c = GetParam();
  game->UIEvent().OpenOptionsPage(c.page);
  CGUI_RangeBar& bar = Bar(c.id);
  const int32_t y = BarY(c.id);
  const int32_t step = c.presses < 0 ? -1 : 1;
  for (int32_t i = 0; i != c.presses; i += step) {
    const int32_t before = bar.GetPos();
    Press(step < 0 ? kLowArrowX : kHighArrowX, y);
    ASSERT_EQ(bar.GetPos(), std::clamp(before + step, bar.GetMin(), bar.GetMax())) << "press " << i;
    c.check(*game, bar.GetPos());
  }
  const int32_t position = bar.GetPos();
  // Closed and opened again: the page is drawn from what the game stored.
  game->UIEvent().ToggleOptionsWindow();
  game->UIEvent().ToggleOptionsWindow();
  if (c.reopensAtPosition) {
    EXPECT_EQ(bar.GetPos(), position);
  } else {
    EXPECT_LE(bar.GetPos(), position);
    EXPECT_GE(bar.GetPos(), position - 3);
  }
}
INSTANTIATE_TEST_SUITE_P(Sliders, OptionsSlidersTest, ::testing::ValuesIn(kSliderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OptionsSlidersTest, PressesBesideTheBarsAndOnAnotherPagesBarChangeNoSetting) {
  game->UIEvent().OpenOptionsPage(1);
  const int32_t music = game->Engine().Audio().MusicVolume();
  const float distance = game->Engine().WorldViewDistance();
  Press(kBarRight + 30, BarY(243));
  Press(-5, -5);
  Press(100000, 100000);
  // The detail page's bar while the sound page is shown: its handler is the sound page's.
  Press(kLowArrowX, BarY(205));
  EXPECT_EQ(game->Engine().Audio().MusicVolume(), music);
  EXPECT_EQ(game->Engine().WorldViewDistance(), distance);
}

}  // namespace
}  // namespace hx::test
