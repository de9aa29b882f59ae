// The game's front-end seam over the interface event handler: screens by id, coloured texts
// into text boxes and text areas, creation stats and rows, the name box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/frontend/FrontEndAdapters.h"
#include "gui/TextBox.h"
#include "tests/client/ui/UIEventTestSupport.h"

namespace hx::test {
namespace {

class UIFrontEndAdapterTest : public UIEventFixture {
 public:
  void SetUp() override {
    UIEventFixture::SetUp();
    AttachFrontEnd();
    ui->ResetMainMenuUI();
    front = std::make_unique<CHXO_UIFrontEnd>(*ui);
  }
  std::unique_ptr<CHXO_UIFrontEnd> front;
};

TEST_F(UIFrontEndAdapterTest, ShowScreenReachesTheScreenOfEachIdAndIgnoresOthers) {
  for (uint32_t screen : {SCREEN_LOGIN, SCREEN_WORLD_LIST, SCREEN_CHAR_SELECT, SCREEN_INFO, SCREEN_CHAR_CREATE_3,
                          SCREEN_CHAR_CREATE_2, SCREEN_CHAR_CREATE_1, SCREEN_TITLE}) {
    front->ShowScreen(screen);
    EXPECT_EQ(ui->GetScreenId(), screen) << std::hex << screen;
  }
  front->ShowScreen(SCREEN_IN_GAME);
  front->ShowScreen(0x1004);
  EXPECT_EQ(ui->GetScreenId(), static_cast<uint32_t>(SCREEN_TITLE));
}

// The third creation page's groups, step markers and the texts of its name and last-choice pages
// go with it: every other screen shows without them, however it is reached; the third page keeps
// the group its page chose and its texts.
TEST_F(UIFrontEndAdapterTest, EveryScreenButTheThirdCreationPageHidesTheCreationGroupsMarkersAndTexts) {
  for (uint32_t screen : {SCREEN_CHAR_SELECT, SCREEN_CHAR_CREATE_2, SCREEN_CHAR_CREATE_1, SCREEN_WORLD_LIST,
                          SCREEN_LOGIN, SCREEN_TITLE, SCREEN_INFO}) {
    front->ShowScreen(SCREEN_CHAR_CREATE_3);
    front->SelectCreationTab(129);
    front->SelectCreationStep(59);
    front->SetCreationRow7(0, u"North", 5, 1);
    front->SetWidgetTextColour(113, u"Name", 4, 0xFFFFFFFFu);
    front->SetWidgetTextColour(114, u"Rowan", 5, 0xFFFFFFFFu);
    ASSERT_TRUE(Shown(129));
    front->ShowScreen(screen);
    for (int32_t id : {129, 130, 131, 132, 133, 134, 57, 58, 59, 60, 61})
      EXPECT_FALSE(Shown(id)) << std::hex << screen << " " << std::dec << id;
    for (int32_t id : {113, 114, 118}) EXPECT_EQ(TextOf(id), u"") << std::hex << screen << " " << std::dec << id;
  }
  front->ShowScreen(SCREEN_CHAR_CREATE_3);
  front->SelectCreationTab(133);
  front->SetWidgetTextColour(114, u"Rowan", 5, 0xFFFFFFFFu);
  front->ShowScreen(SCREEN_CHAR_CREATE_3);
  EXPECT_TRUE(Shown(133));
  EXPECT_EQ(TextOf(114), u"Rowan");
}

TEST_F(UIFrontEndAdapterTest, ColouredTextReplacesTheTextOfBoxesAndAreasAndNullClears) {
  front->SetWidgetTextColour(67, u"World", 5, 0xFFFF0000u);
  EXPECT_EQ(TextOf(67), u"World");
  EXPECT_EQ(static_cast<CGUI_TextBox*>(W(67))->GetCells()[0].colour, 0xFFFF0000u);
  front->SetWidgetTextColour(67, u"Next", 4, 0xFFFFFFFFu);
  EXPECT_EQ(TextOf(67), u"Next");
  front->SetWidgetTextColour(67, nullptr, 0, 0xFFFFFFFFu);
  EXPECT_EQ(TextOf(67), u"");
  front->SetWidgetTextColour(81, u"Level 3", 7, 0xFFFFFFFFu);
  EXPECT_EQ(TextOf(81), u"Level 3");
  front->SetWidgetTextColour(81, nullptr, 0, 0xFFFFFFFFu);
  EXPECT_EQ(TextOf(81), u"");
  front->SetWidgetTextColour(99999, u"x", 1, 0);  // no such widget: nothing happens
}

TEST_F(UIFrontEndAdapterTest, CreationStatsRowsTextsAndNameReachTheirWidgets) {
  const std::vector<std::pair<int32_t, int32_t>> statBoxes = {{1, 111}, {2, 92}, {3, 96}, {4, 100}, {5, 108}, {6, 104}};
  for (const auto& [stat, box] : statBoxes) {
    front->SetCreationStat(stat, stat * 10);
    EXPECT_EQ(TextOf(box), std::u16string(1, static_cast<char16_t>(u'0' + stat)) + u"0") << stat;
  }
  front->SetCreationStat(7, 1);
  front->SetCreationRow(0, u"first", 5, 0);
  front->SetCreationRow(13, u"last", 4, 1);
  EXPECT_EQ(TextOf(62), u"first");
  EXPECT_EQ(TextOf(78), u"last");
  front->SetCreationRow(0, nullptr, 0, 0);
  EXPECT_EQ(TextOf(62), u"");
  // The 7-row list: boxes 118 to 124, the 14-row boxes untouched.
  front->SetCreationRow7(0, u"seven1", 6, 0);
  front->SetCreationRow7(6, u"seven7", 6, 1);
  front->SetCreationRow7(7, u"none", 4, 0);
  EXPECT_EQ(TextOf(118), u"seven1");
  EXPECT_EQ(TextOf(124), u"seven7");
  EXPECT_EQ(TextOf(62), u"");
  EXPECT_EQ(TextOf(78), u"last");
  front->SetCreationRow7(6, nullptr, 0, 0);
  EXPECT_EQ(TextOf(124), u"");
  front->SetCreationText(u"about", 5);
  EXPECT_EQ(TextOf(81), u"about");
  front->SetCreationHint(nullptr, 0);
  EXPECT_TRUE(Hidden(195));
  front->SelectCreationTab(130);
  for (int32_t id = 129; id <= 134; ++id) EXPECT_EQ(Shown(id), id == 130) << id;
  static_cast<CGUI_TextBox*>(W(114))->InsertText(u"Aldric", 6, 0);
  char16_t name[8];
  EXPECT_EQ(front->GetCharNameInput(name, 8), 6);
  EXPECT_EQ(std::u16string(name), u"Aldric");
}

}  // namespace
}  // namespace hx::test
