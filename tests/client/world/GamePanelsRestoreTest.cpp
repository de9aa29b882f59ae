// The interface handler's calls for the help and facts pages, the information reader's NPC flag
// and the refresh of the restored interface, made through the game's interface adapter.
#include <gtest/gtest.h>

#include "client/game/GameUIOps.h"
#include "tests/client/harness/PanelDoubles.h"
#include "tests/client/harness/PlayerSteps.h"
#include "tests/client/harness/ZoneMessages.h"

namespace hx::test {
namespace {

class PanelsRestoreTest : public PanelGameTest {
 protected:
  PanelsRestoreTest() { game.UIEvent().SetPageSet(&pages); }
  ~PanelsRestoreTest() override { game.UIEvent().SetPageSet(nullptr); }

  FlagPageSet pages;
  CHXO_GameUIOps ops{game};
};

TEST_F(PanelsRestoreTest, HelpPagesOpenAndCloseByTheGivenFlagAndReportTheirState) {
  struct Step {
    int32_t flag;
    int expected;
  };
  for (const Step& s : {Step{1, 1}, Step{1, 1}, Step{0, 0}, Step{0, 0}, Step{7, 1}}) {
    ops.ShowHelpPages(s.flag);
    EXPECT_EQ(pages.help, s.expected) << s.flag;
    EXPECT_EQ(ops.IsHelpPageOpen(), s.expected) << s.flag;
  }
  EXPECT_EQ(pages.facts, 0);
}

TEST_F(PanelsRestoreTest, ClosingTheInformationReaderClearsTheNpcDialogueFlag) {
  game.BeginNpcDialog(5);  // what an NPC's dialogue message does
  ops.ClearPendingNpcMessage();
  EXPECT_EQ(game.m_bNpcDialogOpen, 0);
  ops.ClearPendingNpcMessage();
  EXPECT_EQ(game.m_bNpcDialogOpen, 0);
}

TEST_F(PanelsRestoreTest, RestoredInterfaceShowsTheTargetPanelAndTheHudBarsAgain) {
  CharacterRecord* target = game.Data().AddCharacter(0x10000009);
  ASSERT_NE(target, nullptr);
  target->flags = 2 * 4;
  target->healthPercent = 40;
  target->loadState = 1;
  target->kind = kEntityKindCharacter;
  ASSERT_EQ(game.TargetEntityById(0x10000009), 1);
  CharAttributesFixture attributes;
  attributes.hitPoints = 30;
  attributes.maxHitPoints = 60;
  DeliverCharAttributes(game, attributes);
  ui.ClearCalls();
  h.Ui().ClearCalls();
  ops.RefreshRestoredUI();
  EXPECT_TRUE(UiHas("Progress 885 40"));
  const std::vector<std::string>& calls = h.Ui().Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "SetProgressValue 56 50"), calls.end());
  // Without a target the panel is closed, not drawn.
  game.ClearTarget();
  ui.open[UIWIN_TARGET] = 1;
  ui.ClearCalls();
  ops.RefreshRestoredUI();
  EXPECT_TRUE(UiHas("Show " + Num(UIWIN_TARGET) + " 0"));
  EXPECT_FALSE(UiHas("Progress 885 40"));
}

TEST_F(PanelsRestoreTest, ReturnToTheMenuClosesOpenPagesAndForgetsThePendingOfferOnlyFromTheWorld) {
  // In the world from the scene entry; the first return leaves it for the second.
  for (int32_t inWorld : {1, 0}) {
    pages.help = pages.facts = 1;
    game.UIEvent().SetHelpPagesOpen(1);
    game.UIEvent().SetFactsPageOpen(1);
    p->ClearCalls();
    ASSERT_EQ(game.m_bInWorld, inWorld);
    game.ReturnToMainMenuNow(0);
    EXPECT_EQ(pages.help, inWorld ? 0 : 1) << inWorld;
    EXPECT_EQ(pages.facts, inWorld ? 0 : 1) << inWorld;
    const std::vector<std::string>& calls = p->Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ForgetPendingOffer"), inWorld) << inWorld;
  }
}

}  // namespace
}  // namespace hx::test
