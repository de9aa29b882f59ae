// The options window opened on a page from the game's menu: the page is refreshed from the
// settings, then shown with its own page button ticked and the other pages hidden.
#include <gtest/gtest.h>

#include "tests/client/ui/UIWindowsTestSupport.h"

namespace hx::test {
namespace {

struct PageCase {
  uint32_t page;
  int32_t window;
  const char* refresh;
  int32_t ownButton;
};
const PageCase kPageCases[] = {{0, 189, "RefreshDetailOptions", 195},
                               {1, 233, "RefreshSoundOptions", 239},
                               {2, 211, "RefreshControlOptions", 219},
                               {3, 1116, "RefreshGameOptions", 1123}};

class OpenOptionsPageTest : public ::testing::WithParamInterface<PageCase>, public UIWindowsFixture {};

TEST_P(OpenOptionsPageTest, RefreshesThePageThenShowsItAloneWithItsButtonTicked) {
  const PageCase& c = GetParam();
  ui->ShowOptionsWindow(1, c.page == 0 ? 3 : 0, 0);
  game.ClearCalls();
  ui->OpenOptionsPage(c.page);
  EXPECT_EQ(game.CallsStartingWith("Refresh"), (std::vector<std::string>{c.refresh}));
  EXPECT_EQ(ui->GetOptionsPage(), c.page);
  EXPECT_TRUE(ui->IsWindowFlagSet(UIWIN_OPTIONS));
  for (const PageCase& other : kPageCases) {
    if (other.page == c.page)
      EXPECT_TRUE(Shown(other.window)) << other.window;
    else
      EXPECT_TRUE(Hidden(other.window)) << other.window;
  }
  EXPECT_EQ(ui->GetCheck(static_cast<uint32_t>(c.ownButton)), 1);
}
INSTANTIATE_TEST_SUITE_P(Pages, OpenOptionsPageTest, ::testing::ValuesIn(kPageCases));

TEST_F(UIWindowsFixture, OpenOptionsPageBeyondTheFourPagesChangesNothing) {
  ui->OpenOptionsPage(4);
  EXPECT_TRUE(game.CallsStartingWith("Refresh").empty());
  EXPECT_FALSE(ui->IsWindowFlagSet(UIWIN_OPTIONS));
}

}  // namespace
}  // namespace hx::test
