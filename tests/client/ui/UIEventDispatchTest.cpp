// Interface event handler: dispatch over boxes, screens and the window chain, the hidden
// interface, focus, screen switches, both resets and the widget lookup cache.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "gui/Button.h"
#include "gui/ProgressBar.h"
#include "gui/RangeBar.h"
#include "gui/Window.h"
#include "tests/client/ui/UIEventTestSupport.h"

namespace hx::test {
namespace {

using hx::data::UiProject;
using hx::data::UiRecord;

class UIEventDispatchTest : public UIEventFixture {};

// ---- Front end

TEST_F(UIEventDispatchTest, OpenMessageBoxMakesTheFrontEndScreenDeaf) {
  // The front-end tree has to be attached before any opener runs, because the openers work on
  // widgets of that tree.
  AttachFrontEnd();
  ui->ResetMainMenuUI();
  ui->ShowTitleScreen();
  ui->ShowMessageBox(1, 75, 0, nullptr, 1);
  // Click answers 1 when the handler took the event and 0 when it did not. Widget 5 is the title's
  // way to the log-in screen, so both the 0 and the unchanged screen are needed to show that the
  // box kept the click from the page.
  EXPECT_EQ(Click(5), 0);
  EXPECT_EQ(ui->GetScreenId(), SCREEN_TITLE);
  // The fake game answers a text id with T and its number, so message 75 reads back as T75.
  EXPECT_EQ(TextOf(152), u"T75");
  EXPECT_TRUE(Shown(153));
  EXPECT_EQ(Click(152), 1);  // the box's own widgets are taken
  EXPECT_EQ(Click(153), 1);
  // The click on 153 has closed the box, so the same click on 5 that was refused above now goes
  // through.
  EXPECT_TRUE(Hidden(150));
  EXPECT_EQ(Click(5), 1);
  EXPECT_EQ(ui->GetScreenId(), SCREEN_LOGIN);
}

TEST_F(UIEventDispatchTest, ConfirmAndMenuBoxesCoverTheScreenInTurn) {
  AttachFrontEnd();
  ui->ResetMainMenuUI();
  ui->ShowLoginScreen();
  // Both boxes are open together, and the order in which they are asked is fixed: the confirm box
  // comes before the menu box although it was opened first.
  ui->ShowConfirmBox(1, 138, 0, nullptr);
  ui->ShowMenuBox(1, 9, 0, nullptr, 1);
  // Drops what the set-up recorded, so that the exact lists below hold nothing but the calls of
  // the clicks.
  game.ClearCalls();
  EXPECT_EQ(TextOf(147), u"T138");
  EXPECT_EQ(Click(19), 0);  // confirm box first: not its widget
  EXPECT_EQ(Click(149), 1);
  EXPECT_EQ(game.Calls(), (std::vector<std::string>{"Decline", "ClearDialogResponseFlags 128"}));
  game.ClearCalls();
  EXPECT_EQ(Click(19), 0);  // now the menu box
  EXPECT_EQ(Click(163), 1);
  EXPECT_EQ(game.Calls(), std::vector<std::string>{"CancelLogin"});
  // With both boxes closed the page gets its events again: 19, refused twice above, now returns to
  // the title.
  EXPECT_EQ(Click(19), 1);
  EXPECT_EQ(ui->GetScreenId(), SCREEN_TITLE);
}

TEST_F(UIEventDispatchTest, UnhandledFrontEndScreensReachNothing) {
  AttachFrontEnd();
  // Widget 5 is part of the attached tree, but the handler is picked by screen id. With an id that
  // has no handler, the click must come back as 0 and leave the call log empty.
  for (uint32_t screen : {0x1004u, 0x1007u, 0x3000u, 0u}) {
    ui->SetScreenId(screen);
    EXPECT_EQ(Click(5), 0);
  }
  EXPECT_TRUE(game.Calls().empty());
}

// ---- In game

using UIEventGameTest = UIEventGameFixture;

TEST_F(UIEventGameTest, HiddenInterfaceTakesOnlyTheRestoreButtons) {
  Click(48);  // hide
  ASSERT_TRUE(ui->IsHidden());
  EXPECT_TRUE(Shown(63));
  EXPECT_FALSE(W(71)->IsVisible());
  EXPECT_TRUE(W(1033)->IsVisible());  // web-page windows stay
  game.ClearCalls();
  // Both are ordinary in-game widgets. While the interface is hidden their clicks are not even
  // reported as taken.
  EXPECT_EQ(Click(44), 0);
  EXPECT_EQ(Click(54), 0);
  // The openers must do nothing while hidden. The map window has no flag check of its own here and
  // is covered by the empty call log, which would show any game call made by the three openers.
  ui->ShowMapWindow(1);
  ui->ShowTargetWindow(1, 1);
  ui->ShowPopupMenu(1, 3, 10, 10);
  EXPECT_FALSE(ui->IsWindowFlagSet(UIWIN_TARGET));
  EXPECT_FALSE(ui->IsWindowFlagSet(UIWIN_POPUP_MENU));
  EXPECT_TRUE(game.Calls().empty());

  Click(65);
  EXPECT_FALSE(ui->IsHidden());
  EXPECT_TRUE(Hidden(63));
  // The restore must notify the game exactly once. A second call would pass a plain search but
  // fails this count.
  EXPECT_EQ(game.CallsStartingWith("RefreshRestoredUI").size(), 1u);
  EXPECT_EQ(ui->GetScreenId(), SCREEN_IN_GAME);
}

TEST_F(UIEventGameTest, EarlierWindowOfTheChainTakesTheEventFirst) {
  ui->ShowConfirmBox(1, 7, 0, nullptr);
  ui->ShowPopupMenu(1, 2, 10, 10);
  ASSERT_TRUE(ui->IsWindowFlagSet(UIWIN_CONFIRM_BOX));
  ASSERT_TRUE(ui->IsWindowFlagSet(UIWIN_POPUP_MENU));
  EXPECT_TRUE(Hidden(1187));
  EXPECT_EQ(Click(1185), 1);
  EXPECT_EQ(game.Calls(), (std::vector<std::string>{"Accept", "ClearDialogResponseFlags 128"}));
  // A popup closes on a button release it does not take, as a later test shows, so a flag that is
  // still set proves that the click ended at the confirm box.
  EXPECT_TRUE(ui->IsWindowFlagSet(UIWIN_POPUP_MENU));  // never reached
  EXPECT_FALSE(ui->IsWindowFlagSet(UIWIN_CONFIRM_BOX));
}

// While the question box asks, a click on another widget (the chat menu button) is held only when
// the question's answer names a slot; otherwise the button does its work and the box still asks.
TEST_F(UIEventGameTest, TheQuestionBoxHoldsOtherClicksOnlyWhileItsAnswerNamesASlot) {
  ui->ShowConfirmBox(1, 7, 0, nullptr);
  // Neither pass closes the question, so the one box opened above serves both values. Click gives
  // 1 in both, and only the BuildPopupMenu call tells a held click from one that did its work.
  for (int32_t namesSlot : {1, 0}) {
    game.questionNamesSlot = namesSlot;
    game.ClearCalls();
    EXPECT_EQ(Click(44), 1) << namesSlot;
    EXPECT_EQ(game.CallsStartingWith("BuildPopupMenu"),
              namesSlot ? std::vector<std::string>{} : std::vector<std::string>{"BuildPopupMenu 21 1"});
    EXPECT_TRUE(ui->IsWindowFlagSet(UIWIN_CONFIRM_BOX)) << namesSlot;
  }
}

TEST_F(UIEventGameTest, ReleaseThePopupDoesNotTakeClosesItAndGoesOn) {
  ui->ShowPopupMenu(1, 2, 10, 10);
  // The release closes the popup and is still answered with 0, so closing the popup does not count
  // as taking the event.
  EXPECT_EQ(Send(44, GUI_EV_RBUTTONUP), 0);
  EXPECT_FALSE(ui->IsWindowFlagSet(UIWIN_POPUP_MENU));
  EXPECT_TRUE(Hidden(671));
  ui->ShowPopupMenu(1, 2, 10, 10);
  EXPECT_EQ(Click(44), 1);  // closed, then the general handler
  EXPECT_FALSE(ui->IsWindowFlagSet(UIWIN_POPUP_MENU));
  EXPECT_EQ(game.CallsStartingWith("BuildPopupMenu"), std::vector<std::string>{"BuildPopupMenu 21 1"});
  ui->ShowPopupMenu(1, 2, 10, 10);
  Send(44, GUI_EV_MOUSEENTER);  // not a release
  EXPECT_TRUE(ui->IsWindowFlagSet(UIWIN_POPUP_MENU));
}

TEST_F(UIEventGameTest, ClickDropsTheFocusExceptFromAnActiveTextEntry) {
  ui->SetFocusWidget(946);
  Click(44);
  // The click landed on another widget, yet the focus stays, because 946 is a visible text entry.
  EXPECT_EQ(ui->GetFocusWidget(), W(946));
  ui->SetFocusWidget(139);
  // 139 can hold the focus but does not count as an active text entry, so a release elsewhere
  // drops it. The right button has the same effect as the left.
  Send(44, GUI_EV_RBUTTONUP);
  EXPECT_EQ(ui->GetFocusWidget(), nullptr);
  // A hidden entry box is not active.
  ui->SetFocusWidget(946);
  ui->ShowWidget(946, 0);
  Click(44);
  EXPECT_EQ(ui->GetFocusWidget(), nullptr);
  EXPECT_FALSE(ui->IsTextEntryActive(946));
  EXPECT_FALSE(ui->IsTextEntryActive(139));
}

TEST_F(UIEventGameTest, ResetRebuildsBarsAndReopensTheStoredWindowsWithoutSaving) {
  HXO_UIWindowSettings& s = game.settings;
  // Each stored coordinate starts as kNoPosition, so that a window close that saves its place
  // would leave a visible trace.
  for (auto& group : s.positions)
    for (int32_t& v : group) v = HXO_UIWindowSettings::kNoPosition;
  // Slots 2 and 3 of a group hold the left and top position. The rectangle of widget 6 is expected
  // to begin at 100, 200 after the reset.
  s.positions[15][2] = 100;
  s.positions[15][3] = 200;
  s.chatOpen = 1;
  s.hotbarOpen = 1;
  s.radarOpen = 0;
  ui->SetHotbarGroup(2);
  ui->ShowLootWindow(1, 1);
  ui->ShowRadarWindow(1);
  ui->ShowTradeWindow(1, 1, 165);
  EXPECT_EQ(s.radarOpen, 1u);  // the opener keeps the per-character state
  // Opening the radar has just set this to 1. It is put back to 0 because the reset reopens
  // windows from these settings, and the radar is meant to stay closed below.
  s.radarOpen = 0;
  EXPECT_EQ(TextOf(139), u"T165");
  // The panels are moved off their places so that a saving close would have real coordinates to
  // store in groups 4 and 8.
  W(163)->MoveTo(300, 300);
  W(136)->MoveTo(310, 310);
  // The bar, the scroll range and the tooltip get values the reset would not produce, so the
  // checks below cannot pass on leftovers.
  static_cast<CGUI_ProgressBar*>(W(56))->SetValue(70);
  static_cast<CGUI_RangeBar*>(W(198))->SetMax(7, 0);
  ui->ShowWidget(67, 1);
  W(67)->ClearTooltip();

  ui->ResetGameUI();
  EXPECT_FALSE(ui->IsWindowFlagSet(UIWIN_LOOT));
  EXPECT_FALSE(ui->IsWindowFlagSet(UIWIN_TRADE));
  EXPECT_FALSE(ui->IsWindowFlagSet(UIWIN_RADAR));
  EXPECT_EQ(s.positions[4][2], HXO_UIWindowSettings::kNoPosition);  // closed without saving
  EXPECT_EQ(s.positions[8][2], HXO_UIWindowSettings::kNoPosition);
  EXPECT_TRUE(ui->IsWindowFlagSet(UIWIN_HOTBAR));
  EXPECT_TRUE(ui->IsWindowFlagSet(UIWIN_CHAT));
  EXPECT_TRUE(Shown(71));
  EXPECT_TRUE(Hidden(34));
  int32_t rect[4];
  ASSERT_TRUE(ui->GetWidgetRect(6, rect));
  EXPECT_EQ(rect[0], 100);
  EXPECT_EQ(rect[1], 200);
  // The group chosen before the reset is still the selected one, so the reset must not fall back
  // to the first group.
  EXPECT_EQ(static_cast<CGUI_CheckBox*>(W(10))->IsChecked(), 1);  // hot-bar group 2
  auto* bar = static_cast<CGUI_ProgressBar*>(W(56));
  EXPECT_EQ(bar->GetValue(), 0);
  EXPECT_EQ(bar->GetMax(), 100);
  auto* scroll = static_cast<CGUI_RangeBar*>(W(198));
  // The reset must give the scroll bar back its range of 100 and put it in the middle, at 50, in
  // place of the range of 7 set above.
  EXPECT_EQ(scroll->GetMax(), 100);
  EXPECT_EQ(scroll->GetPos(), 50);
  EXPECT_EQ(W(67)->GetTooltip(), u"T1396");
  EXPECT_EQ(W(44)->GetTooltip(), u"T1549");
  EXPECT_EQ(ui->GetScreenId(), SCREEN_IN_GAME);
}

// A scene entry reopens the system messages and the chat window with the lines they held; a close
// of the chat window itself empties its list (a reopening refills it from the channel), while the
// system messages keep theirs.
TEST_F(UIEventGameTest, AResetKeepsTheSystemMessagesAndTheChatLinesAndOnlyTheChatsOwnCloseEmptiesIt) {
  HXO_UIWindowSettings& s = game.settings;
  s.systemMsgOpen = 1;
  s.chatOpen = 1;
  ui->ShowSystemMsgWindow(1, 0, 0);
  ui->ShowChatWindow(1, 0, 0);
  // The second argument is the length of the text in characters, 11 here and 9 for the chat line
  // below. It has to follow the text when that is changed.
  ui->AddSystemMsg(u"system line", 11, 0xFFFFFFFF, 0);
  ui->AddChatLine(u"chat line", 9, 0xFFFFFFFF, 0, 0);

  ui->ResetGameUI();
  EXPECT_TRUE(Shown(66));
  EXPECT_TRUE(Shown(71));
  // The search asks only that the line is still there, so other text around it does not fail the
  // test.
  EXPECT_NE(TextOf(68).find(u"system line"), std::u16string::npos) << "the system messages were emptied";
  EXPECT_NE(TextOf(78).find(u"chat line"), std::u16string::npos) << "the chat lines were emptied";

  ui->ShowSystemMsgWindow(0, 1, 0);
  ui->ShowChatWindow(0, 1, 0);
  EXPECT_NE(TextOf(68).find(u"system line"), std::u16string::npos) << "a hide emptied the system messages";
  // The same kind of close gives opposite results for the two windows: the system messages above
  // keep their line, the chat list is empty.
  EXPECT_EQ(TextOf(78), u"");
}

TEST_F(UIEventGameTest, EnteringTheWorldHiddenRestoresFirst) {
  Click(48);
  ASSERT_TRUE(ui->IsHidden());
  ui->ResetGameUI();
  EXPECT_FALSE(ui->IsHidden());
  EXPECT_TRUE(Hidden(63));
  // The restore button makes this call once, as tested above. A reset that finds the interface
  // hidden brings it back without the call.
  EXPECT_TRUE(game.CallsStartingWith("RefreshRestoredUI").empty());
}

TEST_F(UIEventGameTest, ResetMainMenuShowsTheBackdropAndClearsTheBoxes) {
  // Hides the interface first, so the reset also has to undo the hidden state on its way to the
  // title.
  Click(48);
  ui->ResetMainMenuUI();
  EXPECT_FALSE(ui->IsHidden());
  EXPECT_EQ(ui->GetScreenId(), SCREEN_TITLE);
  EXPECT_TRUE(Hidden(0));
  EXPECT_FALSE(ui->IsWindowFlagSet(UIWIN_MESSAGE_BOX));
  EXPECT_FALSE(ui->IsWindowFlagSet(UIWIN_CONFIRM_BOX));
  EXPECT_EQ(ui->GetActiveFlashCount(), 0);
}

// Leaving an in-game panel stores its place and hides it; the journal's text is cleared.
TEST_F(UIEventGameTest, CloseGameScreenStoresAndHidesThePanel) {
  ui->SetScreenId(SCREEN_JOURNAL);
  // SetScreenId changes only the id, so the panel is shown and enabled by hand to stand as it
  // would on an open journal.
  ui->ShowWidget(618, 1);
  ui->EnableWidget(618, 1);
  W(618)->MoveTo(40, 50);
  ui->AddTextAreaLine(623, u"quest", 5, -1, 0, 0, 1);
  ui->CloseGameScreen();
  EXPECT_EQ(ui->GetScreenId(), SCREEN_IN_GAME);
  EXPECT_TRUE(Hidden(618));
  // Group 3 receives the panel's left and top in slots 2 and 3, here 40 and 50 from the move
  // above.
  EXPECT_EQ(game.settings.positions[3][2], 40);
  EXPECT_EQ(game.settings.positions[3][3], 50);
  EXPECT_EQ(TextOf(623), u"");
}

// ---- Screen switches

struct ScreenCase {
  // Becomes the last part of the generated test's name, so it must be unique among the cases and
  // hold only letters, digits or underscores.
  const char* name;
  // The setters share one signature, without arguments or result, which lets a single test body
  // run them all.
  void (CHXO_UIEvent::*setter)();
  uint32_t screen;
  std::vector<int32_t> shown;
  std::vector<int32_t> hidden;
  std::u16string hint;  // text of 196, empty when not set
};

// WithParamInterface supplies GetParam, while the fixture supplies the handler and the fake game.
class UIEventScreenTest : public ::testing::WithParamInterface<ScreenCase>, public UIEventFixture {};

TEST_P(UIEventScreenTest, SetterShowsAndHidesItsWidgets) {
  const ScreenCase& c = GetParam();
  AttachFrontEnd();
  ui->ResetMainMenuUI();
  // Each case starts on the log-in screen with a character in the password box, so that it tests
  // leaving a screen as well as entering one.
  ui->ShowLoginScreen();
  ui->TypeChar(17, 0, u'x', 0);
  game.ClearCalls();
  (ui.get()->*c.setter)();
  EXPECT_EQ(ui->GetScreenId(), c.screen);
  for (int32_t id : c.shown) EXPECT_TRUE(Shown(id)) << id;
  for (int32_t id : c.hidden) EXPECT_TRUE(Hidden(id)) << id;
  EXPECT_EQ(TextOf(17), u"");  // the log-in screen left clears the password
  if (!c.hint.empty()) {
    EXPECT_EQ(TextOf(196), c.hint);
    // The hint text in 196 comes with widget 195, and both are hidden again when there is no text
    // to show.
    EXPECT_TRUE(Shown(195));
  }
}

// Widget 8, the log-in panel, is in the hidden list of each case, so a setter that leaves the
// starting screen's panel standing fails.
INSTANTIATE_TEST_SUITE_P(
    Screens, UIEventScreenTest,
    ::testing::Values(
        ScreenCase{"Title", &CHXO_UIEvent::ShowTitleScreen, SCREEN_TITLE, {3, 5, 6, 7}, {8}, u""},
        ScreenCase{"Info", &CHXO_UIEvent::ShowInfoScreen, SCREEN_INFO, {0}, {3, 8}, u""},
        ScreenCase{"WorldList", &CHXO_UIEvent::ShowWorldList, SCREEN_WORLD_LIST, {20}, {3, 8, 23, 25, 44}, u"T1362"},
        ScreenCase{"CharSelect", &CHXO_UIEvent::ShowCharSelect, SCREEN_CHAR_SELECT, {48, 3}, {8}, u"T1363"},
        ScreenCase{"Create3", &CHXO_UIEvent::ShowCharCreate3, SCREEN_CHAR_CREATE_3, {48}, {3, 8}, u""},
        ScreenCase{"Create2", &CHXO_UIEvent::ShowCharCreate2, SCREEN_CHAR_CREATE_2, {136}, {3, 140, 8}, u"T1364"},
        ScreenCase{"Create1", &CHXO_UIEvent::ShowCharCreate1, SCREEN_CHAR_CREATE_1, {164}, {8}, u"T1365"}),
    [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

TEST_F(UIEventDispatchTest, LoginScreenShowsItsPanelAndFocusesTheName) {
  AttachFrontEnd();
  ui->ResetMainMenuUI();
  ui->ShowTitleScreen();
  ui->ShowLoginScreen();
  EXPECT_TRUE(Shown(3));
  EXPECT_TRUE(Shown(8));
  EXPECT_TRUE(Hidden(5));
  EXPECT_TRUE(Hidden(11));
  EXPECT_TRUE(Hidden(12));
  EXPECT_EQ(ui->GetFocusWidget(), W(15));
  // Leaving for another screen hides the previous panel.
  ui->ShowCharCreate1();
  ui->ShowCharCreate2();
  // 164 is the panel that ShowCharCreate1 has just shown.
  EXPECT_TRUE(Hidden(164));
}

TEST_F(UIEventDispatchTest, MissingHintTextHidesTheHintLine) {
  AttachFrontEnd();
  ui->ResetMainMenuUI();
  // The text must be marked missing before the setter runs, since the setter looks it up while it
  // switches the screen.
  game.missingTexts.insert(1362);
  ui->ShowWorldList();
  EXPECT_TRUE(Hidden(196));
  EXPECT_TRUE(Hidden(195));
}

TEST_F(UIEventDispatchTest, CharSelectSetsTheSceneCamera) {
  AttachFrontEnd();
  ui->ResetMainMenuUI();
  ui->ShowCharSelect();
  EXPECT_EQ(game.CallsStartingWith("SetCharScreenCamera"), std::vector<std::string>{"SetCharScreenCamera 0 0"});
}

// ---- Lookup cache

class RecordingPerf : public IHXO_PerfCounters {
 public:
  // Not recorded, because the outcome of a lookup arrives only with Stop.
  void Start(uint32_t) override {}
  void Stop(uint32_t category, int32_t hit) override { stops.emplace_back(category, hit); }
  // -1 means that nothing was reported yet, which keeps it apart from 0 for a miss and 1 for a
  // hit.
  int32_t LastHit() const { return stops.empty() ? -1 : stops.back().second; }
  std::vector<std::pair<uint32_t, int32_t>> stops;
};

class UIEventCacheTest : public UIEventFixture {
 protected:
  void SetUp() override {
    UIEventFixture::SetUp();
    // Replaces the fixture's handler with one that reports to the recording counters. The new
    // handler knows no game yet, so SetGame has to follow.
    ui = std::make_unique<CHXO_UIEvent>(&perf);
    ui->SetGame(&game);
  }
  // Gives 1 when the widget came from the cache, 0 when it had to be searched for and -1 when
  // there is no such widget. Because -1 hides the counter's report, tests of missing ids call
  // FindWidget and LastHit themselves.
  int32_t Find(int32_t id) {
    const bool found = ui->FindWidget(id) != nullptr;
    return found ? perf.LastHit() : -1;
  }
  RecordingPerf perf;
};

TEST_F(UIEventCacheTest, EleventhIdOfABucketReplacesTheLeastRecentlyUsed) {
  UiProject p;
  p.records.push_back(UiRecord::Tag(100));
  // Ids 256 apart share a bucket. This makes eleven of them, 7, 263, 519 and so on up to 2567, one
  // more than a bucket holds.
  for (int32_t k = 0; k <= 10; ++k) p.records.push_back(UiWidget(0, 7 + 256 * k, 0, 0, 9, 9));
  Attach(p);
  for (int32_t k = 0; k < 10; ++k) {
    // The clock moves between lookups so that each entry gets its own time of use; with equal
    // times the oldest would not be defined.
    clock.Advance(10);
    EXPECT_EQ(Find(7 + 256 * k), 0);
  }
  clock.Advance(10);
  EXPECT_EQ(Find(7), 1);  // refreshed: entry 1 is now the oldest
  clock.Advance(10);
  // The bucket is full with k from 0 to 9. Id 7 was used again after all the others, so the entry
  // that has to go is k = 1, id 263.
  EXPECT_EQ(Find(7 + 256 * 10), 0);
  clock.Advance(10);
  EXPECT_EQ(Find(7 + 256 * 10), 1);
  EXPECT_EQ(Find(7), 1);
  EXPECT_EQ(Find(7 + 256 * 2), 1);
  // Asked last on purpose: this miss stores 263 again and pushes out another entry, which would
  // spoil any check after it.
  EXPECT_EQ(Find(7 + 256 * 1), 0);  // the replaced one
  for (const auto& stop : perf.stops) EXPECT_EQ(stop.first, 4u);
}

TEST_F(UIEventCacheTest, WidgetZeroIsCachedAndMissingIdsAreNot) {
  AttachGame();
  // Zero is a valid widget id, so the cache must not mistake it for an unused entry.
  EXPECT_EQ(Find(0), 0);
  EXPECT_EQ(Find(0), 1);
  EXPECT_EQ(ui->FindWidget(4242), nullptr);
  EXPECT_EQ(perf.LastHit(), 0);
  ui->FindWidget(4242);
  // The counter reports a miss on both lookups, whether or not the cache remembers that the id is
  // missing.
  EXPECT_EQ(perf.LastHit(), 0);
}

TEST_F(UIEventCacheTest, AMissIsForgottenWithItsTree) {
  AttachFrontEnd();
  EXPECT_EQ(ui->FindWidget(946), nullptr);
  EXPECT_EQ(ui->FindWidget(946), nullptr);  // remembered, still a miss to the counter
  EXPECT_EQ(perf.LastHit(), 0);
  // 946 exists in the game tree only, so the remembered miss would now be a wrong answer if the
  // attach did not drop it.
  AttachGame();
  oldProject.reset();  // the front-end tree is gone
  EXPECT_NE(ui->FindWidget(946), nullptr);
  EXPECT_EQ(ui->FindWidget(4242), nullptr);
  EXPECT_EQ(ui->FindWidget(4242), nullptr);
  EXPECT_EQ(perf.LastHit(), 0);
}

TEST_F(UIEventCacheTest, NoEntryOrFlashSurvivesAProjectChange) {
  AttachGame();
  // Id 8 exists in both trees, so a stale entry would show here as a wrong widget and not as a
  // missing one.
  CGUI_Widget* gameEight = ui->FindWidget(8);
  ASSERT_NE(ui->FindWidget(946), nullptr);
  ui->FlashWidget(44, 1, 100, 0);
  ASSERT_EQ(ui->GetActiveFlashCount(), 1);
  AttachFrontEnd();
  oldProject.reset();  // the game tree is gone
  EXPECT_EQ(ui->FindWidget(946), nullptr);
  CGUI_Widget* frontEight = ui->FindWidget(8);
  ASSERT_NE(frontEight, nullptr);
  // Only the addresses are compared, as the game tree is already freed. They must differ because
  // the front-end tree was built while the game tree was still alive.
  EXPECT_NE(frontEight, gameEight);
  EXPECT_EQ(frontEight->GetKind(), GUI_KIND_PANEL);
  clock.Advance(500);
  // The flash was started on widget 44 of the freed tree, so neither the update nor the clearing
  // may still reach it.
  ui->UpdateFlashes();
  ui->ClearFlashes(1);
  EXPECT_EQ(ui->GetActiveFlashCount(), 0);
}

TEST_F(UIEventCacheTest, ProjectFreedBeforeTheNextLoadLeavesNoEntry) {
  AttachGame();
  ASSERT_NE(ui->FindWidget(946), nullptr);
  // Here the old tree is freed before the new one exists, so a new widget may get an old address.
  // The test therefore asks for an id that the front end lacks and compares no pointers.
  ui->Reset();
  project.reset();  // the next tree may reuse the freed memory
  AttachFrontEnd();
  EXPECT_EQ(ui->FindWidget(946), nullptr);
}

TEST_F(UIEventCacheTest, SetRootForgetsTheOldTree) {
  AttachGame();
  ASSERT_NE(ui->FindWidget(946), nullptr);
  ui->FlashWidget(44, 1, 0, 0);
  // Taking the root away must drop the flashes along with the cached widgets, since both point
  // into the tree.
  ui->SetRoot(nullptr);
  EXPECT_EQ(ui->FindWidget(946), nullptr);
  EXPECT_EQ(ui->GetActiveFlashCount(), 0);
  ui->SetRoot(project->GetRoot());  // so the handler detaches the tree when it goes
}

}  // namespace
}  // namespace hx::test
