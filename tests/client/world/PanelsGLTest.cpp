// Panels drawn through the OpenGL device (headless llvmpipe): the game fills a written interface
// project; the target's health bar shows its percent and the name its relation colour, and a
// cooling-down hot-bar icon is dimmed, and the pop-up menu's entry naming the current state is
// blue; checked by read-back pixels.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/game/Game.h"
#include "client/game/GamePlay.h"
#include "client/world/PanelUI.h"
#include "client/ui/UIEvent.h"
#include "gui/TextArea.h"
#include "tests/client/harness/GameStepsDouble.h"
#include "tests/client/harness/StripProjectGL.h"
#include "tests/client/harness/Harness.h"
#include "tests/client/harness/PlayerSteps.h"
#include "tests/client/harness/ZoneMessages.h"

using namespace platform::gfx;

namespace hx::test {
namespace {

constexpr D3DCOLOR kGrey = 0xff404040;

class PanelsGLTest : public StripProjectGLFixture {
 protected:
  PanelsGLTest() : services(WithInterface(h.Services(), ui.get())), game(&services, &steps) {}
  static GameServices WithInterface(GameServices s, IHXO_GameUI* gameUi) {
    s.ui = gameUi;
    return s;
  }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartStrip());
    hx::data::UiProject p;
    p.records = Records();
    ASSERT_NO_FATAL_FAILURE(LoadProject(std::move(p)));
    ui->AttachProject(&project);
    panels = std::make_unique<CHXO_PanelUIAdapter>(*ui);
    game.SetPanelUI(panels.get());
  }
  // The target panel: the health bar 885 (a red back with a blue fill) and the name 884.
  virtual std::vector<hx::data::UiRecord> Records() {
    // The health bar 885: a red back with a blue fill.
    hx::data::UiRecord bar = hx::data::UiRecord::Tag(GUI_KIND_HPROGRESSBAR);
    bar.header.id = 885;
    bar.header.source = 0;
    bar.header.Rect(2, 2, 62, 12);
    Texel(0, bar.uv);
    Texel(2, bar.uv2);
    bar.fillSource = 0;
    bar.fillPicture = 0;
    // The name 884: text in the text space.
    hx::data::UiRecord name = hx::data::UiRecord::Tag(GUI_KIND_TEXTAREA);
    name.header.id = 884;
    name.header.Rect(2, 20, 62, 44);
    name.header.colour = 0xff000000;
    name.textHeader = name.header;
    name.textHeader.source = 3;
    name.textHeader.picture = 1;
    const float areaUv[8] = {0, 0, 60 / 511.0f, 0, 60 / 511.0f, 24 / 511.0f, 0, 24 / 511.0f};
    std::copy(areaUv, areaUv + 8, name.text.uv);
    name.text.maxLines = 2;
    return {hx::data::UiRecord::Tag(100), bar, name};
  }
  void TearDown() override {
    game.SetPanelUI(nullptr);
    panels.reset();
    StripProjectGLFixture::TearDown();
  }
  std::vector<D3DCOLOR> Frame() {
    return DrawnFrame(kGrey, [this] { project.GetRoot()->Draw(nullptr); });
  }
  static int CountNear(const std::vector<D3DCOLOR>& pixels, int x0, int y0, int x1, int y1, D3DCOLOR colour) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) n += platform::gfx::test::ColorDistance(At(pixels, x, y), colour) <= 40;
    return n;
  }

  GameHarness h{false};
  RecordingSteps steps;
  std::unique_ptr<CHXO_UIEvent> ui = std::make_unique<CHXO_UIEvent>();
  GameServices services;
  CHXO_Game game;
  std::unique_ptr<CHXO_PanelUIAdapter> panels;
};

// The list rows' line ends break the text area's lines and leave no character behind.
TEST_F(PanelsGLTest, EndedLinesStartNewLinesWithNoCharacterBetweenThem) {
  panels->AppendText(884, u"AB", 2, 0xFFFFFFFFu, -1);
  panels->EndLine(884);
  panels->AppendText(884, u"CD", 2, 0xFFFFFFFFu, -1);
  panels->EndLine(884);
  const auto* area = dynamic_cast<const CGUI_TextArea*>(ui->FindWidget(884));
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->GetLineCount(), 2);
  EXPECT_EQ(area->GetTextWithLineBreaks(), u"AB\r\nCD");
}

struct HealthCase {
  uint16_t percent;
  uint32_t flags;  // relation (flags / 4) mod 8
  D3DCOLOR nameColour;
};

class TargetPanelGLTest : public ::testing::WithParamInterface<HealthCase>, public PanelsGLTest {};

TEST_P(TargetPanelGLTest, HealthBarAtItsPercentAndNameInRelationColour) {
  const HealthCase& c = GetParam();
  ui->ResetGameUI();  // the scene load's reset: the bar's range 0-100
  CharacterRecord* target = game.Data().AddCharacter(0x10000009);
  ASSERT_NE(target, nullptr);
  target->flags = c.flags;
  target->healthPercent = c.percent;
  target->loadState = 1;
  target->nameLength = 4;
  std::copy_n(u"HHHH", 4, target->name);
  ASSERT_EQ(game.TargetEntityById(0x10000009), 1);
  game.RefreshTargetPanel();
  const std::vector<D3DCOLOR> pixels = Frame();
  ASSERT_EQ(pixels.size(), 64u * 64u);
  // The bar spans x 2-62: the fill covers the first `percent` of it.
  const int filledEnd = 2 + 60 * c.percent / 100;
  if (c.percent >= 10) {
    EXPECT_LE(platform::gfx::test::ColorDistance(At(pixels, 3, 7), kBlue), 4)
        << platform::gfx::test::ColorText(At(pixels, 3, 7));
  }
  if (c.percent <= 90) {
    EXPECT_LE(platform::gfx::test::ColorDistance(At(pixels, 61, 7), kRed), 4)
        << platform::gfx::test::ColorText(At(pixels, 61, 7));
  }
  EXPECT_GE(CountNear(pixels, 2, 4, std::max(2, filledEnd - 2), 10, kBlue), (filledEnd - 4) * 5);
  // The name's texels carry the relation colour, none of another one.
  EXPECT_GT(CountNear(pixels, 2, 20, 62, 44, c.nameColour), 10);
}

INSTANTIATE_TEST_SUITE_P(Percents, TargetPanelGLTest,
                         ::testing::Values(HealthCase{50, 2 * 4, PanelsGLTest::kGreen},
                                           HealthCase{25, 6 * 4, PanelsGLTest::kRed},
                                           HealthCase{100, 2 * 4, PanelsGLTest::kGreen}));

// Two hot-bar slots (windows 24 and 25) showing a white icon; a power on slot 24 cools down.
class HotBarGLTest : public PanelsGLTest {
 protected:
  std::vector<hx::data::UiRecord> Records() override {
    std::vector<hx::data::UiRecord> records = {hx::data::UiRecord::Tag(100)};
    for (int32_t slot = 0; slot < 2; ++slot) {
      hx::data::UiRecord icon = hx::data::UiRecord::Tag(GUI_KIND_WINDOW);
      icon.header.id = 24 + slot;
      icon.header.source = 0;
      icon.header.Rect(4.0f + 30.0f * static_cast<float>(slot), 20, 28.0f + 30.0f * static_cast<float>(slot), 44);
      Texel(3, icon.uv);
      records.push_back(icon);
    }
    return records;
  }
};

TEST_F(HotBarGLTest, CoolingDownIconIsDimmedAndTheOtherFull) {
  // Powers 70 and 71 in the power list, each put on the hot bar's first free slot by its row.
  DispatchWithGameProtocol(game, 0xD015, AbilityListPayload(2, 0, {{70, 1}, {71, 1}}));
  game.PutPowerOnHotBar(1, 1, 0x02);
  game.PutPowerOnHotBar(2, 1, 0x02);
  ASSERT_EQ(game.Data().m_Own.hotBar[0].objectId, 70u);
  ASSERT_EQ(game.Data().m_Own.hotBar[1].kindFlags, kHotBarPower);
  game.Cooldowns().Apply(70, 2, 10, game.Services().clock->Now());
  game.UpdateCooldownIcons();
  const std::vector<D3DCOLOR> pixels = Frame();
  ASSERT_EQ(pixels.size(), 64u * 64u);
  // A quarter of white over the grey back.
  const D3DCOLOR dimmed = 0xff707070;
  EXPECT_LE(platform::gfx::test::ColorDistance(At(pixels, 16, 32), dimmed), 8)
      << platform::gfx::test::ColorText(At(pixels, 16, 32));
  EXPECT_LE(platform::gfx::test::ColorDistance(At(pixels, 46, 32), kWhite), 4)
      << platform::gfx::test::ColorText(At(pixels, 46, 32));
}

// The pop-up menu's first two entry boxes, 673 above 675.
class PopupMenuGLTest : public PanelsGLTest {
 protected:
  std::vector<hx::data::UiRecord> Records() override {
    std::vector<hx::data::UiRecord> records = {hx::data::UiRecord::Tag(100)};
    for (int32_t row = 0; row < 2; ++row) {
      const float top = 4.0f + 30.0f * static_cast<float>(row);
      // Each box draws its text into its own part of the text space.
      records.push_back(TextBox(673 + 2 * row, 2, top, 62, top + 24,
                                32.0f * static_cast<float>(row), 60, 24));
    }
    return records;
  }
};

TEST_F(PopupMenuGLTest, EntryNamingTheCurrentStateDrawnBlueTheOtherWhite) {
  // Entry 48 names resting state 3; entry 7 names nothing.
  game.SetEntityState(game.Data().m_dwOwnCharId, 3, 0);  // as the entity state message does
  const uint32_t entries[2] = {48, 7};
  game.ShowPopupMenuEntries(entries, 2, 0, 0);
  const std::vector<D3DCOLOR> pixels = Frame();
  ASSERT_EQ(pixels.size(), 64u * 64u);
  EXPECT_GT(CountNear(pixels, 2, 4, 62, 28, kBlue), 10);
  EXPECT_EQ(CountNear(pixels, 2, 4, 62, 28, kWhite), 0);
  EXPECT_GT(CountNear(pixels, 2, 34, 62, 58, kWhite), 10);
  EXPECT_EQ(CountNear(pixels, 2, 34, 62, 58, kBlue), 0);
}

}  // namespace
}  // namespace hx::test
