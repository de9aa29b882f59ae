// The panel, item, list, option and tool-window handlers in the dispatch chain, against the
// recording game: (window state, widget, event, Shift, Alt) to (game calls, result, world-click
// suppression).
#include <functional>

#include "client/seams/Pagers.h"
#include "gui/TextBox.h"
#include "tests/client/ui/UIWindowsTestSupport.h"

namespace hx::test {
namespace {

// One case of the handler table: a window set-up, one event with its modifier keys, and everything
// that event may cause. The fields are in the order in which the rows list them, since the rows
// use plain aggregate initialisation; moving a field means rewriting the table.
struct HandlerRow {
  const char* name;
  // Runs before the recording is cleared, so calls made while opening the window never count
  // against the row. It also chooses the page or tab that decides whether a widget answers: slider
  // 230 works on options page 2, but on page 1 the same event goes on with result 0.
  std::function<void(CHXO_UIEvent&)> state;
  // Widget numbers do not always rise with slot numbers. In the stash, 119 is row 8 and 120 is row
  // 7; in the trade window, 161 is slot 156 and 162 is slot 155. Those rows pin the swapped pairs,
  // so a plain "widget minus base" formula would fail them.
  int32_t widget;
  int32_t code;
  // Its meaning depends on the event code: the tag of a selected line, the character of a
  // control-character event (27 for Escape, 13 for Enter) or the position of a slider. Button and
  // hover rows leave it 0. The gamma row sends 0x1FF, which is 511, and expects 255, the low byte.
  int32_t value;
  // Where a handler passes the keys on, Shift counts 1 and Alt counts 2 in the last argument, so
  // both held on an inventory grid slot give 3. Equipment slots drop the Shift part: both held
  // give 2, and Shift alone gives 0.
  int32_t shift, alt;
  // The complete list in order, so an extra call fails the row just as a missing one does. An
  // empty list states that the event must not reach the game at all.
  std::vector<std::string> calls;
  // 1 when the handler consumes the event, 0 when the event goes on along the chain. A handler may
  // act and still return 0, as the guild creation confirm button does.
  int result;
  // Independent of the result: hovers, line selections and slider moves are consumed with 0 here,
  // while the radar view returns 0 and still expects 1.
  int suppressed;
};

// Opens tab 0, where grid slot = widget - 225: widget 311 is slot 86 and widget 326 is slot 101,
// sixteen slots in all.
void Inventory(CHXO_UIEvent& ui) { ui.ShowInventory(0); }
// Each tab moves the grid on by sixteen slots, so widget 313 on tab 2 is 313 - 225 + 2 * 16 = 120,
// the slot its row expects.
void InventoryTab2(CHXO_UIEvent& ui) {
  ui.SetInventoryTab(2);
  ui.ShowInventory(2);
}

// Rows do not build on each other: googletest creates a new fixture object for each one, and the
// row's own state function opens what it needs. In the slot calls, the argument after the slot is
// 1 for a left click and 0 for a right click. The inventory, loot and trade right clicks add the
// two corner coordinates, such as 264 264, where left clicks pass 0 0.
const HandlerRow kRows[] = {
    // Character panels.
    {"SheetRaiseSendsAttribute3", [](CHXO_UIEvent& ui) { ui.ShowCharSheet(); }, 282, GUI_EV_LBUTTONUP, 0, 0, 0,
     {"SendRaiseAttribute 3"}, 1, 1},
    {"SheetCloseLeavesScreen", [](CHXO_UIEvent& ui) { ui.ShowCharSheet(); }, 250, GUI_EV_LBUTTONUP, 0, 0, 0,
     {"EmptyUIHook 1 0"}, 1, 1},
    {"InventoryEquipmentSlotPassesAltButNotShift", Inventory, 309, GUI_EV_LBUTTONUP, 0, 1, 1,
     {"ClickItemSlot 10 1 0 0 2"}, 1, 1},
    {"InventoryEquipmentSlotIgnoresShift", Inventory, 297, GUI_EV_LBUTTONUP, 0, 1, 0,
     {"ClickItemSlot 5 1 0 0 0"}, 1, 1},
    {"InventoryGridSlotOnTab2AltShift", InventoryTab2, 313, GUI_EV_LBUTTONUP, 0, 1, 1,
     {"ClickItemSlot 120 1 0 0 3"}, 1, 1},
    {"InventoryGridRightGivesCorner", Inventory, 311, GUI_EV_RBUTTONUP, 0, 1, 0,
     {"ClickItemSlot 86 0 264 264 0"}, 1, 1},
    {"InventorySlotHoverHook", Inventory, 326, GUI_EV_MOUSEENTER, 0, 0, 0, {"HoverHook 101"}, 1, 0},
    {"InventoryTabButton", Inventory, 337, GUI_EV_LBUTTONUP, 0, 0, 0, {"OpenInventoryGroup 1"}, 1, 1},
    {"InventoryMenuButton", Inventory, 335, GUI_EV_LBUTTONUP, 0, 0, 0, {"BuildPopupMenu 31 1"}, 1, 1},
    {"InventoryClose", Inventory, 290, GUI_EV_LBUTTONUP, 0, 0, 0, {"EmptyUIHook 1 0", "PutBackLiftedItem", "SendInventoryOpen 0 0 1"}, 1,
     1},
    {"PowersIconAltPassesFlag2", [](CHXO_UIEvent& ui) { ui.ShowPowers(); }, 488, GUI_EV_LBUTTONUP, 0, 0, 1,
     {"PutPowerOnHotBar 2 1 2"}, 1, 1},
    {"SkillsIconRightUsesNothing", [](CHXO_UIEvent& ui) { ui.ShowSkills(); }, 467, GUI_EV_RBUTTONUP, 0, 0, 1,
     {"PutSkillOnHotBar 7 0 0"}, 1, 1},
    {"StancesNextPage", [](CHXO_UIEvent& ui) { ui.ShowStances(); }, 426, GUI_EV_LBUTTONUP, 0, 0, 0,
     {"PageStanceList 0 7"}, 1, 1},
    {"StancesHoverSecondWidget", [](CHXO_UIEvent& ui) { ui.ShowStances(); }, 421, GUI_EV_MOUSEENTER, 0, 0, 0,
     {"HoverHook 7"}, 1, 0},
    {"PartyListMemberRow", [](CHXO_UIEvent& ui) { ui.ShowPartyList(); }, 566, GUI_EV_LBUTTONUP, 0, 0, 0,
     {"TargetPartyMember 3 0"}, 1, 1},
    {"PartyListLeave", [](CHXO_UIEvent& ui) { ui.ShowPartyList(); }, 612, GUI_EV_LBUTTONUP, 0, 0, 0,
     {"SendLeaveParty", "SendPartyListRequest"}, 1, 1},
    {"JournalLineOnTab0AsksQuest", [](CHXO_UIEvent& ui) { ui.SetJournalTab(0), ui.ShowJournal(); }, 623,
     GUI_EV_LINESELECTED, 4, 0, 0, {"SendStoryQuestInfoRequest 4"}, 1, 0},
    {"JournalLineOnTab1DoesNothing", [](CHXO_UIEvent& ui) { ui.SetJournalTab(1), ui.ShowJournal(); }, 623,
     GUI_EV_LINESELECTED, 4, 0, 0, {}, 1, 0},
    {"JournalLineOnTab2ShowsDetails", [](CHXO_UIEvent& ui) { ui.SetJournalTab(2), ui.ShowJournal(); }, 623,
     GUI_EV_LINESELECTED, 2, 0, 0, {"ShowEntryDetailsGM 2"}, 1, 0},
    {"JournalWarDiaryTab", [](CHXO_UIEvent& ui) { ui.ShowJournal(); }, 631, GUI_EV_LBUTTONUP, 0, 0, 0,
     {"EmptyUIHook 1 1", "RefreshJournalWindow 2", "SendWarDiaryRequest"}, 1, 1},
    // Item windows.
    {"Stash119IsRow8", [](CHXO_UIEvent& ui) { ui.ShowStashWindow(1, 0, 0); }, 119, GUI_EV_LBUTTONUP, 0, 1, 0,
     {"ClickContainerSlot 8 1 0 0 1"}, 1, 1},
    {"Stash120IsRow7", [](CHXO_UIEvent& ui) { ui.ShowStashWindow(1, 0, 0); }, 120, GUI_EV_LBUTTONUP, 0, 0, 0,
     {"ClickContainerSlot 7 1 0 0 0"}, 1, 1},
    {"StashTab2", [](CHXO_UIEvent& ui) { ui.ShowStashWindow(1, 0, 0); }, 135, GUI_EV_LBUTTONUP, 0, 0, 0,
     {"OpenStashGroup 2"}, 1, 1},
    {"StashUnlistedGoesOn", [](CHXO_UIEvent& ui) { ui.ShowStashWindow(1, 0, 0); }, 129, GUI_EV_LBUTTONUP, 0, 0, 0,
     {}, 0, 0},
    {"LootRightOnRowGivesCorner", [](CHXO_UIEvent& ui) { ui.ShowLootWindow(1, 0); }, 170, GUI_EV_RBUTTONUP, 0, 1, 0,
     {"ClickContainerSlot 2 0 480 132 0"}, 1, 1},
    {"LootRightOnButtonOnlySuppressed", [](CHXO_UIEvent& ui) { ui.ShowLootWindow(1, 0); }, 175, GUI_EV_RBUTTONUP, 0,
     0, 0, {}, 1, 1},
    {"AmountButton102PostsSlot2", [](CHXO_UIEvent& ui) { ui.ShowAmountDialog(1); }, 102, GUI_EV_LBUTTONUP, 0, 0, 0,
     {"ConfirmGoldEntry", "PostGoldEntrySlot 2"}, 1, 1},
    {"AmountEscapeConfirmsSlot3", [](CHXO_UIEvent& ui) { ui.ShowAmountDialog(1); }, 106, GUI_EV_CONTROLCHAR, 27, 0,
     0, {"ConfirmGoldEntry", "PostGoldEntrySlot 3"}, 1, 1},
    {"AmountEnterPostsSelected", [](CHXO_UIEvent& ui) { ui.ShowAmountDialog(1); }, 106, GUI_EV_CONTROLCHAR, 13, 0, 0,
     {"ConfirmGoldEntry", "PostGoldEntrySlot 0"}, 1, 1},
    {"MerchantAltPasses2", [](CHXO_UIEvent& ui) { ui.ShowMerchantWindow(1, 0); }, 343, GUI_EV_LBUTTONUP, 0, 0, 1,
     {"SelectMerchantSlot 1 2"}, 1, 1},
    {"MerchantRow7", [](CHXO_UIEvent& ui) { ui.ShowMerchantWindow(1, 0); }, 374, GUI_EV_LBUTTONUP, 0, 0, 0,
     {"SelectMerchantSlot 7 0"}, 1, 1},
    {"MerchantScrollDown", [](CHXO_UIEvent& ui) { ui.ShowMerchantWindow(1, 0); }, 380, GUI_EV_LBUTTONUP, 0, 0, 0,
     {"ScrollMerchantList 0 7"}, 1, 1},
    {"ShopBuy", [](CHXO_UIEvent& ui) { ui.ShowShopWindow(1, 0); }, 1030, GUI_EV_LBUTTONUP, 0, 0, 0,
     {"SendMerchantBuy"}, 1, 1},
    {"ClanUpgradeRowAlt", [](CHXO_UIEvent& ui) { ui.ShowClanUpgradeWindow(1, 0, 0); }, 1103, GUI_EV_LBUTTONUP, 0, 0,
     1, {"SelectClanUpgradeSlot 7 2"}, 1, 1},
    {"SidePocketSlotShift", [](CHXO_UIEvent& ui) { ui.ShowSidePocketWindow(1, 0, 0); }, 186, GUI_EV_LBUTTONUP, 0, 1,
     0, {"ClickItemSlot 156 1 0 0 1"}, 1, 1},
    {"Trade161IsSlot156", [](CHXO_UIEvent& ui) { ui.ShowTradeWindow(1, 0, 0); }, 161, GUI_EV_LBUTTONUP, 0, 1, 0,
     {"ClickItemSlot 156 1 0 0 1"}, 1, 1},
    {"Trade162IsSlot155", [](CHXO_UIEvent& ui) { ui.ShowTradeWindow(1, 0, 0); }, 162, GUI_EV_LBUTTONUP, 0, 0, 0,
     {"ClickItemSlot 155 1 0 0 0"}, 1, 1},
    {"TradeTheirSlotLeftOnlySuppressed", [](CHXO_UIEvent& ui) { ui.ShowTradeWindow(1, 0, 0); }, 142,
     GUI_EV_LBUTTONUP, 0, 0, 0, {}, 1, 1},
    {"TradeTheirSlotRight", [](CHXO_UIEvent& ui) { ui.ShowTradeWindow(1, 0, 0); }, 147, GUI_EV_RBUTTONUP, 0, 1, 0,
     {"ClickItemSlot 168 0 528 110 1"}, 1, 1},
    {"TradeCloseEndsTrade", [](CHXO_UIEvent& ui) { ui.ShowTradeWindow(1, 0, 0); }, 140, GUI_EV_LBUTTONUP, 0, 0, 0,
     {"SendCloseMerchant"}, 1, 1},
    {"TradeAgreeSendsCheckState", [](CHXO_UIEvent& ui) { ui.ShowTradeWindow(1, 0, 0), ui.SetCheck(155, 1); }, 155,
     GUI_EV_LBUTTONUP, 0, 0, 0, {"SendTradeAgree 1"}, 1, 1},
    {"AuctionRowWidget3", [](CHXO_UIEvent& ui) { ui.ShowAuctionCollectWindow(1, 0); }, 727, GUI_EV_LBUTTONUP, 0, 0,
     0, {"SelectAuctionEntry 6"}, 1, 1},
    {"AuctionPageNext", [](CHXO_UIEvent& ui) { ui.ShowAuctionCollectWindow(1, 0); }, 731, GUI_EV_LBUTTONUP, 0, 0, 0,
     {"PageAuctionList 0 6"}, 1, 1},
    {"AuctionPostEscapeCloses", [](CHXO_UIEvent& ui) { ui.ShowAuctionPostWindow(1); }, 772, GUI_EV_CONTROLCHAR, 27,
     0, 0, {"CloseAuctionSellDialog"}, 1, 0},
    // List windows.
    {"FriendListNext", [](CHXO_UIEvent& ui) { ui.ShowFriendListWindow(1, 0); }, 660, GUI_EV_LBUTTONUP, 0, 0, 0,
     {"PageFriendList 0"}, 1, 1},
    {"ClanBanMenu", [](CHXO_UIEvent& ui) { ui.ShowClanBanListWindow(1, 0); }, 767, GUI_EV_LBUTTONUP, 0, 0, 0,
     {"BuildPopupMenu 26 1"}, 1, 1},
    {"WhoListLineActsOnTag", [](CHXO_UIEvent& ui) { ui.ShowWhoListWindow(1, 0); }, 750, GUI_EV_LINESELECTED, 31337,
     0, 0, {"ActOnListEntry 31337"}, 1, 0},
    {"ClanHallBackScrollsBy16", [](CHXO_UIEvent& ui) { ui.ShowClanHallListWindow(1, 0); }, 925, GUI_EV_LBUTTONUP, 0, 0,
     0, {"ScrollListBy16 1"}, 1, 1},
    {"GuildMenuOpensListPopup", [](CHXO_UIEvent& ui) { ui.ShowGuildWindow(1, 0, 12); }, 1243, GUI_EV_LBUTTONUP, 0, 0,
     0, {"OpenListPopupMenu"}, 1, 1},
    {"ListRightOnlySuppressed", [](CHXO_UIEvent& ui) { ui.ShowBrotherListWindow(1, 0); }, 638, GUI_EV_RBUTTONUP, 0,
     0, 0, {}, 1, 1},
    {"PartyWindowRow9", [](CHXO_UIEvent& ui) { ui.ShowPartyWindow(1, 0, -1); }, 1229, GUI_EV_LBUTTONUP, 0, 0, 0,
     {"TargetPartyMember 9 1"}, 1, 1},
    {"PopupRightRunsEntry", [](CHXO_UIEvent& ui) { ui.ShowPopupMenu(1, 3, 10, 10); }, 677, GUI_EV_RBUTTONUP, 0, 0, 0,
     {"RunPopupMenuEntry 3"}, 1, 1},
    {"PopupLeftRunsEntry", [](CHXO_UIEvent& ui) { ui.ShowPopupMenu(1, 3, 10, 10); }, 673, GUI_EV_LBUTTONUP, 0, 0, 0,
     {"RunPopupMenuEntry 1"}, 1, 1},
    {"GuildCreateConfirmGoesOn", [](CHXO_UIEvent& ui) { ui.ShowGuildCreateWindow(1); }, 913, GUI_EV_LBUTTONUP, 0, 0,
     0, {"ConfirmCreateGuild"}, 0, 1},
    // Options, HUD and tools.
    {"MouseSpeedSliderPasses20", [](CHXO_UIEvent& ui) { ui.ShowOptionsWindow(1, 2, 0); }, 230, GUI_EV_SCROLLED, 20,
     0, 0, {"SetMouseSpeed 20"}, 1, 0},
    {"ToolTipSliderPasses1000", [](CHXO_UIEvent& ui) { ui.ShowOptionsWindow(1, 2, 0); }, 231, GUI_EV_SCROLLED, 1000,
     0, 0, {"SetToolTipSpeed 1000"}, 1, 0},
    {"GammaSliderLowByte", [](CHXO_UIEvent& ui) { ui.ShowOptionsWindow(1, 0, 0); }, 198, GUI_EV_SCROLLED, 0x1FF, 0,
     0, {"SetGamma 255"}, 1, 0},
    {"SliderOnOtherPageGoesOn", [](CHXO_UIEvent& ui) { ui.ShowOptionsWindow(1, 1, 0); }, 230, GUI_EV_SCROLLED, 5, 0,
     0, {}, 0, 0},
    {"FeedbackButtonResult0", [](CHXO_UIEvent& ui) { ui.ShowOptionsWindow(1, 2, 0); }, 222, GUI_EV_LBUTTONUP, 0, 0,
     0, {"SetFeedbackMode 1"}, 0, 1},
    {"Page0To3RefreshesFirst", [](CHXO_UIEvent& ui) { ui.ShowOptionsWindow(1, 0, 0); }, 210, GUI_EV_LBUTTONUP, 0, 0,
     0, {"RefreshGameOptions"}, 1, 1},
    {"MotionBlurOff", [](CHXO_UIEvent& ui) { ui.ShowOptionsWindow(1, 3, 0); }, 1145, GUI_EV_LBUTTONUP, 0, 0, 0,
     {"SetShowMotionBlur 0"}, 1, 1},
    {"HotbarGroup3Widget33IsSlot67", [](CHXO_UIEvent& ui) { ui.ShowHotbar(1, 3, 0); }, 33, GUI_EV_LBUTTONUP, 0, 0, 0,
     {"ClickItemSlot 67 1 0 0 0"}, 1, 1},
    {"HotbarGroupButton", [](CHXO_UIEvent& ui) { ui.ShowHotbar(1, 0, 0); }, 10, GUI_EV_LBUTTONUP, 0, 0, 0,
     {"RefreshHotBar"}, 1, 1},
    {"RadarViewNeverConsumed", [](CHXO_UIEvent& ui) { ui.ShowRadarWindow(1); }, 36, GUI_EV_RBUTTONUP, 0, 0, 0,
     {"PickEntityAtCursor 2 0 0"}, 0, 1},
    {"RadarZoomIn", [](CHXO_UIEvent& ui) { ui.ShowRadarWindow(1); }, 40, GUI_EV_LBUTTONUP, 0, 0, 0,
     {"ZoomRadar 1"}, 1, 1},
    {"MapRightPicksMarker", [](CHXO_UIEvent& ui) { ui.ShowMapWindow(1); }, 892, GUI_EV_RBUTTONUP, 0, 0, 0,
     {"PickMapMarkerAt 2 0 0"}, 1, 1},
    {"TargetRightMenu", [](CHXO_UIEvent& ui) { ui.ShowTargetWindow(1, 0); }, 879, GUI_EV_RBUTTONUP, 0, 0, 0,
     {"BuildPopupMenu 24 1"}, 1, 1},
    {"GuardCloseSendsCancel", [](CHXO_UIEvent& ui) { ui.ShowGuardWindow(1, 0); }, 1153, GUI_EV_LBUTTONUP, 0, 0, 0,
     {"SendCancelGuard"}, 1, 1},
    {"GuardTargetFailsNoFace", [](CHXO_UIEvent& ui) { ui.ShowGuardWindow(1, 0); }, 1155, GUI_EV_LBUTTONUP, 0, 0, 0,
     {"TargetGuardedEntity"}, 1, 1},
    {"ChainGridRow3Column5Right", [](CHXO_UIEvent& ui) { ui.ShowChainPowerWindow(1, 0); }, 993, GUI_EV_RBUTTONUP, 0,
     0, 0, {"ClickChainPowerSlot 3 5 0 0"}, 1, 1},
    {"ChainUseRow2", [](CHXO_UIEvent& ui) { ui.ShowChainPowerWindow(1, 0); }, 970, GUI_EV_LBUTTONUP, 0, 0, 0,
     {"UseChainPowerSlot 2 1 0"}, 1, 1},
    {"RespawnRiseAgain", [](CHXO_UIEvent& ui) { ui.ShowRespawnBox(1, 0, 0, nullptr); }, 1151, GUI_EV_LBUTTONUP, 0, 0, 0,
     {"Respawn 1"}, 1, 1},
    {"FilterRow7SecondWidget", [](CHXO_UIEvent& ui) { ui.ShowFilterWindow(1, 0, 0, 0); }, 798, GUI_EV_LBUTTONUP, 0,
     0, 0, {"ToggleFilterOption 7"}, 1, 1},
    {"BugReportSubmit", [](CHXO_UIEvent& ui) { ui.ShowBugReportWindow(1, 0); }, 827, GUI_EV_LBUTTONUP, 0, 0, 0,
     {"SubmitBugReport 0"}, 1, 1},
    {"BugReportLabelGoesOn", [](CHXO_UIEvent& ui) { ui.ShowBugReportWindow(1, 0); }, 822, GUI_EV_LBUTTONUP, 0, 0, 0,
     {}, 0, 0},
    {"TutorialCloseWith0", [](CHXO_UIEvent& ui) { ui.ShowTutorialWindow(1); }, 1262, GUI_EV_LBUTTONUP, 0, 0, 0,
     {"CloseTutorialWindow 0"}, 1, 1},
    {"TipNext", [](CHXO_UIEvent& ui) { ui.ShowPanel1160(1); }, 1167, GUI_EV_LBUTTONUP, 0, 0, 0, {"NextTip"}, 1, 1},
    {"Window0RightIgnored", [](CHXO_UIEvent& ui) { ui.ShowPanel0(1, 0); }, 3, GUI_EV_RBUTTONUP, 0, 0, 0, {}, 1, 0},
};

// WithParamInterface supplies GetParam, while the fixture supplies the interface, the recording
// game and Send. TestWithParam would not do here, because it brings in testing::Test a second time
// beside the fixture's own.
class HandlerTable : public ::testing::WithParamInterface<HandlerRow>, public UIWindowsFixture {};

// Sends exactly one event per row and then compares three separate outcomes. They are EXPECT
// checks, so a row that fails on its calls still reports its result and suppression.
TEST_P(HandlerTable, CallsResultAndSuppression) {
  const HandlerRow& row = GetParam();
  row.state(*ui);
  // Must come after the state function; otherwise the requests and refreshes made by opening the
  // window would stand in front of the handler's calls.
  game.ClearCalls();
  // Reset for the same reason, so the value compared below comes from this one event.
  game.suppressed = 0;
  // The key state is reached through HeldKeys and not through the fixture object, so both keys are
  // written for each row, zeros included. A row without modifiers then cannot inherit a key that
  // an earlier row held down.
  HeldKeys::shift = row.shift;
  HeldKeys::alt = row.alt;
  const int result = Send(row.widget, row.code, row.value);
  // A copy, so that the filter below leaves the recording itself untouched. Searching with rfind
  // from position 0 can match only at the start of the string, so a call is dropped only if it
  // begins with RefillChatWindow.
  std::vector<std::string> calls = game.Calls();
  // The refresh of the restored chat layout is not the handler's.
  std::erase_if(calls, [](const std::string& c) { return c.rfind("RefillChatWindow", 0) == 0; });
  EXPECT_EQ(calls, row.calls);
  EXPECT_EQ(result, row.result);
  EXPECT_EQ(game.suppressed, row.suppressed);
}

// The row name becomes part of the test name. Googletest accepts only letters, digits and
// underscores there and requires each name to be unique within the suite, so a new row needs a
// name of its own without spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Windows, HandlerTable, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<HandlerRow>& info) { return info.param.name; });

// ---- Pagers: every row of the page-button table, its next button asks the next page and its
// back button the one before (the game's paging calls take 1 for back).

struct PagerRow {
  // Looks up the two buttons through PagerButtons, and is also compared by position with the
  // page-button table.
  HXO_Pager pager;
  // Opens the window that holds the two buttons; they are pressed while it is up.
  std::function<void(CHXO_UIEvent&)> open;
  const char* call;  // the game's paging call, with the rows or step it passes after the step
  // Begins with a space when it is not empty, because it is appended directly after the step
  // number. An empty string means that the step is the last argument.
  const char* rest;
};

// Keep these rows in the same order as kPagerButtons, since the table test compares the two index
// by index. A pager added there needs a row at the same position here.
const PagerRow kPagerRows[] = {
    {HXO_Pager::kStances, [](CHXO_UIEvent& ui) { ui.ShowStances(); }, "PageStanceList", " 7"},
    {HXO_Pager::kSkills, [](CHXO_UIEvent& ui) { ui.ShowSkills(); }, "PageSkillList", " 7"},
    {HXO_Pager::kPowers, [](CHXO_UIEvent& ui) { ui.ShowPowers(); }, "PagePowerList", " 7"},
    {HXO_Pager::kPartyList, [](CHXO_UIEvent& ui) { ui.ShowPartyList(); }, "PagePartyMembers", ""},
    {HXO_Pager::kStory, [](CHXO_UIEvent& ui) { ui.ShowJournal(); }, "PageStoryQuests", ""},
    {HXO_Pager::kAuction, [](CHXO_UIEvent& ui) { ui.ShowAuctionCollectWindow(1, 0); }, "PageAuctionList", " 6"},
    {HXO_Pager::kFriends, [](CHXO_UIEvent& ui) { ui.ShowFriendListWindow(1, 0); }, "PageFriendList", ""},
    {HXO_Pager::kClanMembers, [](CHXO_UIEvent& ui) { ui.ShowClanMemberWindow(1, 0); }, "PageClanMemberList", ""},
    {HXO_Pager::kBrothers, [](CHXO_UIEvent& ui) { ui.ShowBrotherListWindow(1, 0); }, "PageBrotherList", ""},
    {HXO_Pager::kWho, [](CHXO_UIEvent& ui) { ui.ShowWhoListWindow(1, 0); }, "PageWhoList", ""},
    {HXO_Pager::kIgnored, [](CHXO_UIEvent& ui) { ui.ShowIgnoreListWindow(1, 0); }, "PageIgnoreList", ""},
    {HXO_Pager::kClanBans, [](CHXO_UIEvent& ui) { ui.ShowClanBanListWindow(1, 0); }, "PageClanBanList", ""},
    {HXO_Pager::kClanHalls, [](CHXO_UIEvent& ui) { ui.ShowClanHallListWindow(1, 0); }, "ScrollListBy16", ""},
    {HXO_Pager::kClanOfficers, [](CHXO_UIEvent& ui) { ui.ShowClanOfficerWindow(1, 0); }, "ScrollListBy8", ""},
    {HXO_Pager::kGuild, [](CHXO_UIEvent& ui) { ui.ShowGuildWindow(1, 0, 12); }, "PageGuildList", ""},
};

// Guards the parameterised test below against gaps: a pager added to the button table without a
// row here would otherwise simply go untested.
TEST(PagerTable, EveryPagerHasItsRowInTheTestAndTwoButtonsOfItsOwn) {
  // An ASSERT, because the loop indexes both arrays with one counter; with different lengths it
  // could read past the end of the shorter one.
  ASSERT_EQ(std::size(kPagerRows), std::size(kPagerButtons));
  for (size_t i = 0; i < std::size(kPagerButtons); ++i) {
    EXPECT_EQ(kPagerRows[i].pager, kPagerButtons[i].pager) << i;
    // If both buttons had the same widget number, a press could not tell forward from back.
    EXPECT_NE(kPagerButtons[i].next, kPagerButtons[i].back) << i;
  }
}

// Joins the parameter interface to the shared fixture in the same way as HandlerTable.
class PagerButtonsTest : public ::testing::WithParamInterface<PagerRow>, public UIWindowsFixture {};

// Takes the widget numbers from the production table instead of repeating them, so what is checked
// is that the window's handler turns those numbers into the right paging call.
TEST_P(PagerButtonsTest, NextAsksTheNextPageAndBackThePageBefore) {
  const PagerRow& row = GetParam();
  const HXO_PagerButtons& buttons = PagerButtons(row.pager);
  row.open(*ui);
  // Opening a list may itself call the game, so the log has to start empty after the window is up.
  game.ClearCalls();
  // Next is pressed before back, and the expected list below depends on that order. Both presses
  // must also be consumed.
  EXPECT_EQ(Send(static_cast<int32_t>(buttons.next), GUI_EV_LBUTTONUP, 0), 1);
  EXPECT_EQ(Send(static_cast<int32_t>(buttons.back), GUI_EV_LBUTTONUP, 0), 1);
  // Compares only calls that start with the pager's own name, so other calls caused by the presses
  // do not matter here, unlike in HandlerTable. For the stances the two strings are
  // "PageStanceList 0 7" for next and "PageStanceList 1 7" for back.
  EXPECT_EQ(game.CallsStartingWith(row.call),
            (std::vector<std::string>{std::string(row.call) + " " + std::to_string(kPageForward) + row.rest,
                                      std::string(row.call) + " " + std::to_string(kPageBack) + row.rest}));
}

INSTANTIATE_TEST_SUITE_P(Pagers, PagerButtonsTest, ::testing::ValuesIn(kPagerRows),
                         [](const ::testing::TestParamInfo<PagerRow>& info) {
                           // The index keeps names unique even if two pagers share a game call.
                           // The stances, in the first row, become PageStanceList0.
                           return std::string(info.param.call) + std::to_string(info.index);
                         });

// ---- Sequences and states

TEST_F(UIWindowsFixture, HotbarCloseButtonHidesTheHotBar) {
  ui->ShowHotbar(1, 0, 0);
  // A precondition: if the window had never opened, the checks after the press would pass without
  // proving anything.
  ASSERT_TRUE(ui->IsWindowFlagSet(UIWIN_HOTBAR));
  EXPECT_EQ(Send(7, GUI_EV_LBUTTONUP, 0), 1);
  EXPECT_FALSE(ui->IsWindowFlagSet(UIWIN_HOTBAR));
  // The window flag and the widget's own visibility are separate state, so both are checked.
  EXPECT_EQ(W(6)->IsVisible(), 0);
}

// The same toggle opens from the world and closes when the inventory is already up. The first
// argument of SendInventoryOpen tells the two apart: 1 on opening, 0 on closing.
TEST_F(UIWindowsFixture, InventoryKeyTwiceSendsOpenThenClose) {
  ui->ToggleInventory(0);
  EXPECT_EQ(ui->GetScreenId(), static_cast<uint32_t>(SCREEN_INVENTORY));
  ui->ToggleInventory(0);
  EXPECT_EQ(ui->GetScreenId(), static_cast<uint32_t>(SCREEN_IN_GAME));
  EXPECT_EQ(game.CallsStartingWith("SendInventoryOpen"),
            (std::vector<std::string>{"SendInventoryOpen 1 0 1", "SendInventoryOpen 0 0 1"}));
  // The screen id alone does not show that the panel's widget was taken down as well.
  EXPECT_TRUE(Hidden(286));
}

// Every way the inventory closes asks the game once to put an item its slots lifted back: its
// key, its X, Escape (the game closes the screen), the zone's close command and another panel
// taking its place; showing it again on another tab does not.
TEST_F(UIWindowsFixture, EveryWayTheInventoryClosesPutsBackALiftedItem) {
  // Each entry pairs a label for failure messages with one way to close. The lambdas capture by
  // reference and act on this test's fixture, so they must not outlive the test body.
  const std::vector<std::pair<const char*, std::function<void()>>> closes = {
      {"key", [&] { ui->ToggleInventory(0); }},
      {"x", [&] { Send(290, GUI_EV_LBUTTONUP, 0); }},
      {"escape", [&] { ui->CloseGameScreen(); }},
      {"command", [&] { ui->ExecuteUICommand(7, 0, 0, 0); }},
      {"sheet", [&] { ui->ToggleCharSheet(); }},
  };
  for (const auto& [name, close] : closes) {
    // Relies on the world being the current screen. With the inventory already up, this toggle
    // would close it instead of opening it.
    ui->ToggleInventory(0);
    // Switches tab while the inventory is up, so each way of closing is tried from a tab other
    // than the one it opened on.
    ui->ShowInventory(1);
    game.ClearCalls();
    close();
    // Comparing the whole list checks for exactly one call; a path that put the item back twice
    // would fail as well.
    EXPECT_EQ(game.CallsStartingWith("PutBackLiftedItem"), std::vector<std::string>{"PutBackLiftedItem"}) << name;
    EXPECT_TRUE(Hidden(286)) << name;
    // The sheet entry replaces the inventory and leaves its own panel up. Going back to the world
    // here lets the next ToggleInventory open from a known screen.
    if (ui->GetScreenId() != static_cast<uint32_t>(SCREEN_IN_GAME)) ui->CloseGameScreen();
  }
  ui->ToggleInventory(0);
  game.ClearCalls();
  // Three steps share one log: the tab change must add nothing, the first ToggleSkills replaces
  // the inventory and adds the single call, and the second closes the skills panel and must not
  // add another.
  ui->ShowInventory(2);
  ui->ToggleSkills();
  ui->ToggleSkills();
  EXPECT_EQ(game.CallsStartingWith("PutBackLiftedItem"), std::vector<std::string>{"PutBackLiftedItem"});
}

// Walks through world to panel, panel to panel, panel to world, and world to panel again. Widgets
// with id -1 must stay shown throughout, so code that hides one panel for another must not sweep
// them up by that shared id.
TEST_F(UIWindowsFixture, PanelsOpenedFromTheWorldLeaveItsUnnamedWidgetsShown) {
  // Makes sure that such a widget exists before its visibility is tested.
  ASSERT_NE(W(-1), nullptr);
  ASSERT_TRUE(Shown(-1));
  ui->ToggleInventory(0);
  EXPECT_TRUE(Shown(-1));
  ui->ToggleCharSheet();  // from the inventory
  ui->ToggleCharSheet();  // back to the world
  ui->ToggleCharSheet();  // from the world
  EXPECT_TRUE(Shown(249));
  EXPECT_TRUE(Hidden(286));
  EXPECT_TRUE(Shown(-1));
}

TEST_F(UIWindowsFixture, SkillsOverInventoryStoresInventoryPlace) {
  ui->ToggleInventory(0);
  // Moves the panel to a place no default is likely to share, so that the stored numbers can only
  // come from this move.
  W(286)->MoveTo(123, 45);
  ui->ToggleSkills();
  EXPECT_TRUE(Hidden(286));
  EXPECT_TRUE(Shown(428));
  // Elements 2 and 3 of the entry hold x and y, here 123 and 45.
  EXPECT_EQ(game.settings.positions[3][2], 123);
  EXPECT_EQ(game.settings.positions[3][3], 45);
  // The prefix "S" gathers every call beginning with that letter. The list has no
  // "SendInventoryOpen 0 0 1", so replacing the inventory with the skills panel must not send the
  // close message that the key sends.
  EXPECT_EQ(game.CallsStartingWith("S"),
            (std::vector<std::string>{"SendInventoryOpen 1 0 1", "SendSkillListRequest 0", "SetSkillListPage 0"}));
}

// The button goes dead at once on the press, without any reply from the game, and the raise is
// requested a single time.
TEST_F(UIWindowsFixture, RaiseButtonDisablesItself) {
  ui->ShowSkills();
  ASSERT_TRUE(W(439)->IsEnabled());
  Send(439, GUI_EV_LBUTTONUP);
  EXPECT_FALSE(W(439)->IsEnabled());
  EXPECT_EQ(game.CallsStartingWith("RaiseSkill"), (std::vector<std::string>{"RaiseSkill 1"}));
}

// The table row for Escape in this box checks the calls it makes; this one checks that the dialog
// itself goes away.
TEST_F(UIWindowsFixture, EscapeInAmountBoxClosesDialog) {
  ui->ShowAmountDialog(1);
  Send(106, GUI_EV_CONTROLCHAR, 27);
  EXPECT_FALSE(ui->IsWindowFlagSet(UIWIN_AMOUNT));
}

// Text typed into one of the two gold boxes and what must remain. Both strings are UTF-16,
// matching what Type and TextOf are given and compared with.
struct GoldTyping {
  const char* name;
  int32_t box;
  std::u16string typed;
  std::u16string kept;
};
// The amount box opens holding "0", which stays in front and counts towards the ten digits: typing
// 1a2b gives 012, and typing 12345678901 keeps 0 and the digits 1 to 9. The auction box starts
// empty, so twelve nines leave ten.
const GoldTyping kGold[] = {
    {"AmountDropsLetters", 106, u"1a2b", u"012"},
    {"AuctionDropsLetters", 772, u"x9y8", u"98"},
    {"AmountStopsAtTenDigits", 106, u"12345678901", u"0123456789"},
    {"AuctionStopsAtTenDigits", 772, u"999999999999", u"9999999999"},
};
class GoldBoxes : public ::testing::WithParamInterface<GoldTyping>, public UIWindowsFixture {};
TEST_P(GoldBoxes, KeepOnlyDigitsUpToTen) {
  const GoldTyping& t = GetParam();
  // Any box other than 106 opens the auction window, so a row for a third box needs its own branch
  // here.
  if (t.box == 106) ui->ShowAmountDialog(1);
  else ui->ShowAuctionPostWindow(1);
  Type(t.box, t.typed);
  EXPECT_EQ(TextOf(t.box), t.kept);
}
INSTANTIATE_TEST_SUITE_P(Windows, GoldBoxes, ::testing::ValuesIn(kGold),
                         [](const ::testing::TestParamInfo<GoldTyping>& info) { return info.param.name; });

// The log is never cleared, so the last comparison covers the whole test: the blocked key press
// and the closing of the trade window must both leave no calls, and only the second key press may
// add the two side pocket calls.
TEST_F(UIWindowsFixture, SidePocketKeyDoesNothingDuringTrade) {
  ui->ShowTradeWindow(1, 0, 0);
  ui->ToggleSidePocket();
  EXPECT_FALSE(ui->IsWindowFlagSet(UIWIN_SIDE_POCKET));
  EXPECT_TRUE(game.Calls().empty());
  ui->ShowTradeWindow(0, 0, 0);
  ui->ToggleSidePocket();
  EXPECT_TRUE(ui->IsWindowFlagSet(UIWIN_SIDE_POCKET));
  EXPECT_EQ(game.Calls(), (std::vector<std::string>{"SendSidePocketsRequest", "RefreshSidePockets"}));
}

// A list kind and the one window it must bring up. The kind is unsigned because values such as
// 0xF0000002 do not fit a signed 32-bit integer.
struct SocialKind {
  uint32_t kind;
  HXO_UIWindow shown;
};
// Several kinds share a window: 1, 9 and 15 all show the clan members, and 13 and 0xF0000002 both
// show the guild. Kind 3, which also leads to the who list, is used in the test on storing the
// friend list's place.
const SocialKind kSocial[] = {{0, UIWIN_FRIEND_LIST},   {1, UIWIN_CLAN_MEMBERS},  {9, UIWIN_CLAN_MEMBERS},
                              {15, UIWIN_CLAN_MEMBERS}, {2, UIWIN_BROTHER_LIST},  {7, UIWIN_WHO_LIST},
                              {4, UIWIN_IGNORE_LIST},   {5, UIWIN_CLAN_BAN_LIST}, {8, UIWIN_CLAN_HALL_LIST},
                              {10, UIWIN_CLAN_OFFICERS}, {13, UIWIN_GUILD},       {0xF0000002u, UIWIN_GUILD},
                              {0xF0000001u, UIWIN_LIST927}};
class SocialLists : public ::testing::WithParamInterface<SocialKind>, public UIWindowsFixture {};
TEST_P(SocialLists, ShowsOnlyTheKindsWindow) {
  // Starts with a list already open, so the test also proves that the old one is closed. For kind
  // 8 it is the same window, which must stay open.
  ui->ShowClanHallListWindow(1, 0);
  ui->ShowSocialList(GetParam().kind);
  // Checks all ten list windows, so two being open together fails. A new list window has to be
  // added here to be covered.
  for (HXO_UIWindow w : {UIWIN_FRIEND_LIST, UIWIN_CLAN_MEMBERS, UIWIN_BROTHER_LIST, UIWIN_WHO_LIST, UIWIN_IGNORE_LIST,
                         UIWIN_CLAN_BAN_LIST, UIWIN_CLAN_HALL_LIST, UIWIN_CLAN_OFFICERS, UIWIN_GUILD, UIWIN_LIST927})
    EXPECT_EQ(ui->IsWindowFlagSet(w) != 0, w == GetParam().shown) << w;
}
// No name function is given, so these cases are named by their index in kSocial; inserting a row
// in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Windows, SocialLists, ::testing::ValuesIn(kSocial));

TEST_F(UIWindowsFixture, WhoListClosesFriendListStoringItsPlace) {
  ui->ShowSocialList(0);
  // The new place must be saved when the who list takes over, as x and y in elements 2 and 3 of
  // position entry 9.
  W(654)->MoveTo(77, 66);
  ui->ShowSocialList(3);
  EXPECT_TRUE(Hidden(654));
  EXPECT_TRUE(ui->IsWindowFlagSet(UIWIN_WHO_LIST));
  EXPECT_EQ(game.settings.positions[9][2], 77);
  EXPECT_EQ(game.settings.positions[9][3], 66);
}

// Twenty letters are typed, A to T; the limit is nineteen, so the box ends at S and the T is
// dropped.
TEST_F(UIWindowsFixture, TwentiethGuildNameCharacterIgnored) {
  ui->ShowGuildCreateWindow(1);
  Type(912, u"ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(TextOf(912), u"ABCDEFGHIJKLMNOPQRS");
}

TEST_F(UIWindowsFixture, OptionsPage0To3ShowsPage3AfterRefresh) {
  ui->ShowOptionsWindow(1, 0, 0);
  // The matching table row checks that this press refreshes the game options; here the page number
  // and the widgets of both pages are checked, since the old page must be hidden when the new one
  // appears.
  Send(210, GUI_EV_LBUTTONUP);
  EXPECT_EQ(ui->GetOptionsPage(), 3u);
  EXPECT_TRUE(Shown(1116));
  EXPECT_TRUE(Hidden(189));
  // The window is open at this point, so the first toggle closes it and the second opens it again.
  ui->ToggleOptionsWindow();
  EXPECT_FALSE(ui->IsWindowFlagSet(UIWIN_OPTIONS));
  ui->ToggleOptionsWindow();
  EXPECT_EQ(game.CallsStartingWith("Refresh").back(), "RefreshGameOptions");
}

// Complements the table row, which checks the cancel message but not that the window closes.
TEST_F(UIWindowsFixture, GuardCloseHidesWindow) {
  ui->ShowGuardWindow(1, 0);
  Send(1153, GUI_EV_LBUTTONUP);
  EXPECT_FALSE(ui->IsWindowFlagSet(UIWIN_GUARD));
}

TEST_F(UIWindowsFixture, GuardTargetSuccessFacesTarget) {
  ui->ShowGuardWindow(1, 0);
  // Makes the recorded call report success, which is the condition for the second call. Without it
  // the table row sees TargetGuardedEntity alone, so FaceTarget must depend on this result and
  // come after it.
  game.Return("TargetGuardedEntity", 1);
  Send(1155, GUI_EV_LBUTTONUP);
  EXPECT_EQ(game.Calls(), (std::vector<std::string>{"TargetGuardedEntity", "FaceTarget"}));
}

TEST_F(UIWindowsFixture, BugAddressDropsControlCharacters) {
  ui->ShowBugReportWindow(1, 0);
  // As characters these are a, 0x01, 0x1B, @, 0x7F and b; the three control codes are dropped and
  // "a@b" remains.
  for (int32_t c : {0x61, 0x01, 0x1B, 0x40, 0x7F, 0x62}) Send(821, GUI_EV_CHAR, c);
  EXPECT_EQ(TextOf(821), u"a@b");
  // The same number, 27, behaves differently by event: as a character event it was ignored above,
  // as a control-character event it empties the box.
  Send(821, GUI_EV_CONTROLCHAR, 27);
  EXPECT_EQ(TextOf(821), u"");
}

TEST_F(UIWindowsFixture, JournalTabsShowTheirWidgets) {
  // The tab is set before the journal opens, so opening must honour the stored tab: it shows
  // widget 626 and sends just the request that belongs to tab 1.
  ui->SetJournalTab(1);
  ui->ToggleJournal();
  EXPECT_TRUE(Shown(626));
  EXPECT_TRUE(Hidden(627));
  EXPECT_EQ(game.CallsStartingWith("Send"), (std::vector<std::string>{"SendQuestJournalRequest"}));
  // Changing tab while the journal is open must swap the widgets too, not only the stored number.
  Send(625, GUI_EV_LBUTTONUP);
  EXPECT_EQ(ui->GetJournalTab(), 0u);
  EXPECT_TRUE(Hidden(626));
  EXPECT_TRUE(Shown(630));
}

// The argument selects the form: 0 for the free window, 1 for the panel. Asking for the panel
// while the window is up must swap them. Three toggles give two list requests, since the last one
// only closes the panel.
TEST_F(UIWindowsFixture, PartyToggleSwitchesPanelAndWindow) {
  ui->TogglePartyList(0);
  EXPECT_TRUE(ui->IsWindowFlagSet(UIWIN_PARTY));
  ui->TogglePartyList(1);
  EXPECT_FALSE(ui->IsWindowFlagSet(UIWIN_PARTY));
  EXPECT_EQ(ui->GetScreenId(), static_cast<uint32_t>(SCREEN_PARTY_LIST));
  ui->TogglePartyList(1);
  EXPECT_EQ(ui->GetScreenId(), static_cast<uint32_t>(SCREEN_IN_GAME));
  EXPECT_EQ(game.CallsStartingWith("SendPartyListRequest").size(), 2u);
}

// ShowInventory is called directly here, so the check for a hidden interface has to lie on that
// path and not merely in the toggle key's handling.
TEST_F(UIWindowsFixture, HiddenInterfaceShowsNoPanel) {
  ui->ToggleHideUI(0);
  ui->ShowInventory(0);
  EXPECT_EQ(ui->GetScreenId(), static_cast<uint32_t>(SCREEN_IN_GAME));
}

}  // namespace
}  // namespace hx::test
