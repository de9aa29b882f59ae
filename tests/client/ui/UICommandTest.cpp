// The zone server's window commands: (state, group, kind, command, parameter) to the game's
// calls and the widgets flashed or stopped.
#include <functional>

#include "tests/client/ui/UIWindowsTestSupport.h"

namespace hx::test {
namespace {

// Every flash row passes this as its parameter, and On() prints it in decimal, so the text
// expected for widget 50 is "Flash 50 1 4294901760".
constexpr uint32_t kRed = 0xFFFF0000u;

// One case for ExecuteUICommand. Rows are filled by position, so adding or moving a field here
// shifts the values in every row of kRows.
struct CommandRow {
  const char* name;
  // Runs before the recordings are cleared, so what it triggers is not part of the expected lists;
  // it only puts windows, layout or hotbar group where the command should find them.
  std::function<void(CHXO_UIEvent&)> state;
  // In the rows, command 0 closes, 1 opens, 2 flashes, 3 stops a flash, 4 pages, zooms or scrolls,
  // and 5 selects a merchant slot. What the parameter means follows from the command: the flash
  // value for 2, a direction or an amount for 4, a slot for 5.
  uint32_t group, kind, command, parameter;
  // The full list in order, repeats included; an empty list asserts that the game was not called
  // at all.
  std::vector<std::string> calls;
  std::vector<std::string> flashes;
};

// Rows that need no preparation use this rather than an empty std::function, which would throw
// when the test calls it.
void Nothing(CHXO_UIEvent&) {}
// The text must match the recording flash interface letter for letter. The value is fixed to kRed,
// so a flash row with another parameter would not match.
std::string On(uint32_t id) { return "Flash " + std::to_string(id) + " 1 " + std::to_string(kRed); }
std::string Off(uint32_t id) { return "Flash " + std::to_string(id) + " 0 0"; }

// Names become test names, so they must be unique and hold only letters, digits and underscores.
// Some rows pin limits: hotbar paging stays within groups 0 to 3, and merchant parameters 0 and
// 0x1FF expect slots 1 and 256, as the low byte plus one gives (0xFF + 1 = 256). Widget order
// counts too: sheet kind 30 expects 281, 283, 285, 284, 282.
const CommandRow kRows[] = {
    {"HeadsUpFlashesFourWithoutOpening", Nothing, 0, 7, 2, kRed, {}, {On(50), On(51), On(52), On(53)}},
    {"HeadsUpOpenDoesNothing", Nothing, 0, 0, 1, 0, {}, {}},
    {"RadarZoomOut", Nothing, 1, 0, 4, 0, {"ZoomRadar 0"}, {}},
    {"RadarFlashOpens", Nothing, 1, 0, 2, kRed, {}, {On(34)}},
    {"HotbarOpenRefreshes", Nothing, 2, 0, 1, 0, {"RefreshHotBar"}, {}},
    {"HotbarKind11FlashesSlot24", Nothing, 2, 11, 2, kRed, {"RefreshHotBar"}, {On(24)}},
    {"HotbarKind10FlashesSlot33", Nothing, 2, 10, 2, kRed, {"RefreshHotBar"}, {On(33)}},
    {"HotbarStopKind0", Nothing, 2, 0, 3, 0, {}, {Off(6)}},
    {"HotbarNextAtGroup3StaysAt3", [](CHXO_UIEvent& ui) { ui.ShowHotbar(1, 3, 0); }, 2, 0, 4, 0,
     {"RefreshHotBar", "RefreshHotBar"}, {}},
    {"HotbarPreviousAtGroup0StaysAt0", [](CHXO_UIEvent& ui) { ui.ShowHotbar(1, 0, 0); }, 2, 0, 4, 1,
     {"RefreshHotBar", "RefreshHotBar"}, {}},
    {"ChatOpenRefillsTab", Nothing, 3, 0, 1, 0, {"RefillChatWindow 0"}, {}},
    {"ChatKind32StopUnderLayout2", [](CHXO_UIEvent& ui) { ui.SetChatLayout(2, 0); }, 3, 32, 3, 0, {}, {Off(1063)}},
    {"ChatKind35FlashUnderLayout0", Nothing, 3, 35, 2, kRed, {"RefillChatWindow 0"}, {On(74)}},
    {"ChatUnlistedKindFlashesNothing", Nothing, 3, 36, 2, kRed, {"RefillChatWindow 0"}, {}},
    {"SystemMessagesFlash", Nothing, 4, 9, 2, kRed, {}, {On(66)}},
    {"Window0Stop", Nothing, 5, 0, 3, 0, {}, {Off(0)}},
    {"SheetOpenRequests", Nothing, 6, 0, 1, 0,
     {"EmptyUIHook 1 1", "SendCharAttributesRequest", "RefreshCharacterInfo"}, {}},
    {"SheetCloseWhenNotShownDoesNothing", Nothing, 6, 0, 0, 0, {}, {}},
    {"SheetKind30RaiseButtons", Nothing, 6, 30, 3, 0, {}, {Off(281), Off(283), Off(285), Off(284), Off(282)}},
    {"InventoryOpenWhenShownSends0", [](CHXO_UIEvent& ui) { ui.ShowInventory(0); }, 7, 0, 1, 0,
     {"EmptyUIHook 1 1", "SendInventoryOpen 1 0 0", "RefreshCharacterSheet"}, {}},
    {"InventoryKind16", Nothing, 7, 16, 3, 0, {}, {Off(326)}},
    {"InventoryKind23Pair", Nothing, 7, 23, 3, 0, {}, {Off(307), Off(304)}},
    {"InventoryClose", [](CHXO_UIEvent& ui) { ui.ShowInventory(0); }, 7, 0, 0, 0,
     {"EmptyUIHook 1 0", "PutBackLiftedItem", "SendInventoryOpen 0 0 1"}, {}},
    {"PowersOpenWhileShownSendsNothing", [](CHXO_UIEvent& ui) { ui.ShowPowers(); }, 8, 0, 1, 0, {}, {}},
    {"PowersPageOpensAndPages", Nothing, 8, 0, 4, 1,
     {"EmptyUIHook 1 1", "SendPowerListRequest 0", "PagePowerList 1 7"}, {}},
    {"PowersKind2", Nothing, 8, 2, 3, 0, {}, {Off(488), Off(485), Off(486)}},
    {"SkillsKind5Rows", Nothing, 9, 5, 3, 0, {}, {Off(451), Off(452), Off(453)}},
    {"StancesKind3Rows", Nothing, 10, 3, 3, 0, {}, {Off(396), Off(397), Off(398)}},
    {"JournalSpecialQuestJournal", [](CHXO_UIEvent& ui) { ui.ShowJournal(); }, 11, 0, 4, 0,
     {"SendQuestJournalRequest"}, {}},
    {"PartyListPage", [](CHXO_UIEvent& ui) { ui.ShowPartyList(); }, 12, 0, 4, 0, {"PagePartyMembers 0"}, {}},
    {"ClanMembersFlashOnlyOpens", Nothing, 13, 0, 2, kRed, {"SendGuildAllyListRequest 0 1"}, {}},
    {"ClanMembersStop", Nothing, 13, 0, 3, 0, {}, {Off(643)}},
    {"BrotherListOpen", Nothing, 14, 0, 1, 0, {"SendBrotherListRequest 0 1"}, {}},
    {"FriendListPageWhenOpen", [](CHXO_UIEvent& ui) { ui.ShowFriendListWindow(1, 0); }, 15, 0, 4, 1,
     {"PageFriendList 1"}, {}},
    {"WhoFlashOnlyOpens", Nothing, 16, 0, 2, kRed, {"SendWhoRequest 0 1"}, {}},
    {"AuctionOpen", Nothing, 17, 0, 1, 0, {"SendAuctionListRequest 1"}, {}},
    {"SidePocketKind6", Nothing, 18, 6, 2, kRed, {"SendSidePocketsRequest"}, {On(186)}},
    {"Group19DoesNothing", Nothing, 19, 0, 2, kRed, {}, {}},
    {"Group20FlashOnly", Nothing, 20, 3, 2, kRed, {}, {On(42)}},
    {"Group21Kind26", Nothing, 21, 26, 2, kRed, {}, {On(57)}},
    {"Group21OtherKindNothing", Nothing, 21, 1, 2, kRed, {}, {}},
    {"MerchantRowFlashWithoutOpening", Nothing, 22, 2, 2, kRed, {}, {On(346), On(347), On(348)}},
    {"MerchantKind39", Nothing, 22, 39, 3, 0, {}, {Off(364)}},
    {"MerchantScroll", Nothing, 22, 0, 4, 5, {"ScrollMerchantList 1 7"}, {}},
    {"MerchantSelectSlot256", Nothing, 22, 0, 5, 0x1FF, {"SelectMerchantSlot 256 0"}, {}},
    {"MerchantSelectSlot1", Nothing, 22, 0, 5, 0, {"SelectMerchantSlot 1 0"}, {}},
    {"Command5OutsideGroup22Nothing", Nothing, 8, 0, 5, 3, {}, {}},
    {"Group23DoesNothing", Nothing, 23, 0, 1, 0, {}, {}},
    {"Group255DoesNothing", Nothing, 255, 0, 2, kRed, {}, {}},
    {"Command6DoesNothing", Nothing, 2, 0, 6, 0, {}, {}},
};

// The fixture already brings the googletest Test base, so only the parameter interface is added;
// TestWithParam would bring a second one. Each row gets a fresh fixture, so no window state passes
// from row to row.
class CommandTable : public ::testing::WithParamInterface<CommandRow>, public UIWindowsFixture {};

TEST_P(CommandTable, CallsAndFlashes) {
  const CommandRow& row = GetParam();
  row.state(*ui);
  // Both recordings are emptied after the state step. PowersOpenWhileShownSendsNothing, for one,
  // expects no calls and must not see those made by opening the window beforehand.
  game.ClearCalls();
  flashUi->flashes.clear();
  ui->ExecuteUICommand(row.group, row.kind, row.command, row.parameter);
  // Calls and flashes are recorded apart, so the order inside each list is checked but not whether
  // a call came before a flash.
  EXPECT_EQ(game.Calls(), row.calls);
  EXPECT_EQ(flashUi->flashes, row.flashes);
}

// The row's name replaces the default index, giving names such as
// Commands/CommandTable.CallsAndFlashes/RadarZoomOut to filter by.
INSTANTIATE_TEST_SUITE_P(Commands, CommandTable, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<CommandRow>& info) { return info.param.name; });

TEST_F(UIWindowsFixture, HotbarStepsGroupDownAndUp) {
  ui->ShowHotbar(1, 2, 0);
  // Parameter 1 steps down and 0 steps up: the group goes 2, 1, then 2 and 3.
  ui->ExecuteUICommand(2, 0, 4, 1);
  EXPECT_EQ(ui->GetHotbarGroup(), 1u);
  ui->ExecuteUICommand(2, 0, 4, 0);
  ui->ExecuteUICommand(2, 0, 4, 0);
  EXPECT_EQ(ui->GetHotbarGroup(), 3u);
}

// Unlike the table, which compares recorded text, this looks at the widget itself: hotbar kind 3
// has to reach widget 26 and set it blinking.
TEST_F(UIWindowsFixture, FlashStartsAndStopsWidgetBlink) {
  ui->ExecuteUICommand(2, 3, 2, kRed);
  // The hotbar was not opened first; the flash command does that itself.
  EXPECT_TRUE(ui->IsWindowFlagSet(UIWIN_HOTBAR));
  EXPECT_TRUE(W(26)->IsBlinking());
  EXPECT_EQ(ui->GetActiveFlashCount(), 1);
  ui->ExecuteUICommand(2, 3, 3, 0);
  EXPECT_FALSE(W(26)->IsBlinking());
  EXPECT_EQ(ui->GetActiveFlashCount(), 0);
}

TEST_F(UIWindowsFixture, CloseCommandsCloseOpenWindows) {
  ui->ExecuteUICommand(14, 0, 1, 0);
  // Asserted, because the close below would prove nothing if the window had never opened.
  ASSERT_TRUE(ui->IsWindowFlagSet(UIWIN_BROTHER_LIST));
  ui->ExecuteUICommand(14, 0, 0, 0);
  EXPECT_FALSE(ui->IsWindowFlagSet(UIWIN_BROTHER_LIST));
  ui->ExecuteUICommand(22, 0, 0, 0);
  EXPECT_FALSE(ui->IsWindowFlagSet(UIWIN_MERCHANT));
}

}  // namespace
}  // namespace hx::test
