// The game's window host operations and window commands on the game's own interface with the
// in-game tree: confirm box arguments and its open flag, list windows, journal, wager trade.
#include "tests/client/ui/GameWindowsFixture.h"

namespace hx::test {
namespace {

class HostOpsTest : public GameWindowsFixture {
 public:
  // GetTextW gives the length it wrote; a negative result counts as zero, because cast straight to
  // size_t it would become a huge length.
  std::u16string Text(int32_t id) {
    char16_t buffer[256];
    const int32_t n = Ui().GetTextW(static_cast<uint32_t>(id), buffer, 256);
    return std::u16string(buffer, static_cast<size_t>(std::max(n, 0)));
  }
};

// Box flag 0x80 follows the box: set while it shows, cleared when the interface is told to show
// box 0. The text reads as the id, then each argument after a colon, so id 100 with argument 7
// gives T100:7.
TEST_F(HostOpsTest, ConfirmBoxShowsArgumentsAndFlagUntilAnswered) {
  const uint32_t args[1] = {7};
  g->ShowConfirmBox(100, args, 1);
  EXPECT_TRUE(Ui().IsWindowFlagSet(UIWIN_CONFIRM_BOX));
  EXPECT_EQ(Text(1183), u"T100:7");
  EXPECT_EQ(g->DialogResponse().m_dwBoxFlags & 0x80u, 0x80u);
  Ui().ShowConfirmBox(0, 0, 0, nullptr);
  EXPECT_EQ(g->DialogResponse().m_dwBoxFlags & 0x80u, 0u);
}

// The array holds exactly 16 values, so a count of 0xFFFFFFFF must be cut to 16 before anything is
// read. A null array with count 3 has to give the bare text T6.
TEST_F(HostOpsTest, ConfirmBoxArgumentCountFromTheServerStopsAt16) {
  uint32_t args[16];
  for (uint32_t i = 0; i < 16; ++i) args[i] = i;
  g->ShowConfirmBox(5, args, 0xFFFFFFFFu);
  EXPECT_EQ(Text(1183), u"T5:0:1:2:3:4:5:6:7:8:9:10:11:12:13:14:15");
  g->ShowConfirmBox(6, nullptr, 3);
  EXPECT_EQ(Text(1183), u"T6");
}

// Showing the second list takes the first one down, so the friend flag is clear without its own
// close call.
TEST_F(HostOpsTest, ListWindowShowsItsKindAndCloses) {
  g->ShowListWindow(ListWindow::kFriend, 1);
  g->ShowListWindow(ListWindow::kWho, 1);
  EXPECT_TRUE(Ui().IsWindowFlagSet(UIWIN_WHO_LIST));
  EXPECT_FALSE(Ui().IsWindowFlagSet(UIWIN_FRIEND_LIST));
  g->ShowListWindow(ListWindow::kWho, 0);
  EXPECT_FALSE(Ui().IsWindowFlagSet(UIWIN_WHO_LIST));
}

// Tab 9 falls back to tab 0 instead of keeping tab 2, and the journal still opens.
TEST_F(HostOpsTest, ReopenJournalSetsTabAndShows) {
  g->ReopenJournal(2);
  EXPECT_EQ(Ui().GetScreenId(), static_cast<uint32_t>(SCREEN_JOURNAL));
  EXPECT_EQ(Ui().GetJournalTab(), 2u);
  g->ReopenJournal(9);  // no such tab
  EXPECT_EQ(Ui().GetJournalTab(), 0u);
  EXPECT_EQ(Ui().GetScreenId(), static_cast<uint32_t>(SCREEN_JOURNAL));
}

// The trade record exists just between the two calls: BeginWager fills pTrade with partner 55, and
// EndWager leaves it null and lowers the trade window's flag.
TEST_F(HostOpsTest, WagerOpensInventoryAndTradeThenEnds) {
  g->BeginWager(55);
  ASSERT_NE(g->Items().pTrade, nullptr);
  EXPECT_EQ(g->Items().pTrade->partner, 55u);
  EXPECT_EQ(Ui().GetScreenId(), static_cast<uint32_t>(SCREEN_INVENTORY));
  EXPECT_TRUE(Ui().IsWindowFlagSet(UIWIN_TRADE));
  EXPECT_EQ(Text(139), u"T638");
  g->EndWager();
  EXPECT_EQ(g->Items().pTrade, nullptr);
  EXPECT_FALSE(Ui().IsWindowFlagSet(UIWIN_TRADE));
}

// The first command passes a null parameter pointer and still shows the hotbar; the second passes
// a colour through the same pointer and starts one flash.
TEST_F(HostOpsTest, WindowCommandWithoutParameterActsAsZero) {
  g->ExecuteUICommand(2, 0, 1, 1, nullptr);
  EXPECT_TRUE(Ui().IsWindowFlagSet(UIWIN_HOTBAR));
  uint32_t colour = 0xFF0000FFu;
  g->ExecuteUICommand(2, 4, 2, 1, &colour);
  EXPECT_EQ(Ui().GetActiveFlashCount(), 1);
}

// The inventory screen counts as the character sheet view being open, although no ShowItemView
// call asked for that view.
TEST_F(HostOpsTest, KeysToggleInventoryThroughTheInterface) {
  g->TogglePanel(SCREEN_INVENTORY);
  EXPECT_EQ(Ui().GetScreenId(), static_cast<uint32_t>(SCREEN_INVENTORY));
  EXPECT_TRUE(g->IsItemViewOpen(ItemView::kCharacterSheet));
  g->ShowItemView(ItemView::kSidePockets, 1, 0);
  EXPECT_TRUE(g->IsItemViewOpen(ItemView::kSidePockets));
}

}  // namespace
}  // namespace hx::test
