// Interface event handler: the in-game general handler, chat channels and layouts, chat entry
// and the sent-chat history.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/client/ui/UIEventTestSupport.h"

namespace hx::test {
namespace {

// Drives the chat box, widget 946, through the same events a player's keys and clicks produce,
// then checks the recorded game calls and the interface's own state. Submit puts a line into the
// box and presses Enter, which sends the line and adds it to the history; the two recall helpers
// step a cursor through that history and return what the box then shows. Other tests cover
// channels, layouts, the info window and the HUD buttons.
class UIEventChatTest : public UIEventGameFixture {
 public:
  // Sets the text directly instead of typing it, so the 80-character limit on typed input does not
  // apply.
  void Submit(const std::u16string& line) {
    ui->SetWidgetText(946, 0, line.c_str(), static_cast<int32_t>(line.size()), -1, 1, 0, 1);
    Send(946, GUI_EV_CONTROLCHAR, 13);
  }
  // Once the oldest line has been shown, further steps leave the box as it is, so the same text
  // comes back.
  std::u16string RecallOlder() {
    Send(946, GUI_EV_CONTROLCHAR, 33);
    return TextOf(946);
  }
  std::u16string RecallNewer() {
    Send(946, GUI_EV_CONTROLCHAR, 34);
    return TextOf(946);
  }
};

TEST_F(UIEventChatTest, SlashAloneIsChatAndSlashTextGoesToTheInterpreter) {
  Submit(u"/");
  Submit(u"/who all");
  Submit(u"hello");
  EXPECT_EQ(game.CallsStartingWith("SendChat"),
            (std::vector<std::string>{"SendChat \"/\" 1 0 0", "SendChat \"hello\" 1 0 0"}));
  EXPECT_EQ(game.CallsStartingWith("PreprocessChatCommand"),
            std::vector<std::string>{"PreprocessChatCommand \"/who all\""});
  // Every Enter puts the prompt back and makes one text entry call, whichever way the line went;
  // all three lines also enter the history.
  EXPECT_EQ(game.CallsStartingWith("SetChatInputPrompt 1").size(), 3u);
  EXPECT_EQ(game.CallsStartingWith("SetTextEntryActive").size(), 3u);
  EXPECT_EQ(ui->GetHistoryCount(), 3u);
}

TEST_F(UIEventChatTest, ChannelButtonsPickTheChatType) {
  // Both arrays are indexed by channel: channel 2 is button 73 and sends with type 32.
  const int32_t buttons[6] = {74, 72, 73, 79, 81, 82};
  const char* types[6] = {"1", "16", "32", "8", "512", "256"};
  for (int32_t channel = 0; channel < 6; ++channel) {
    SCOPED_TRACE(channel);
    game.ClearCalls();
    Click(buttons[channel]);
    const std::string n = std::to_string(channel);
    EXPECT_EQ(game.Calls(), (std::vector<std::string>{"SendChatFilters " + n, "RefillChatWindow " + n}));
    // The buttons act as one group: only the channel just clicked stays checked.
    for (int32_t other = 0; other < 6; ++other) EXPECT_EQ(ui->GetCheck(buttons[other]), other == channel);
    Submit(u"x");
    // The space after "SendChat" matters: without it the prefix would also match the
    // "SendChatFilters" call made by the click.
    EXPECT_EQ(game.CallsStartingWith("SendChat "), std::vector<std::string>{std::string("SendChat \"x\" ") + types[channel] + " 0 0"});
  }
}

TEST_F(UIEventChatTest, RightClickOnAChannelOpensItsFiltersOnly) {
  Click(72);
  game.ClearCalls();
  // Button 81 is channel 4, so its filters open while channel 1, chosen by button 72, stays
  // selected.
  Send(81, GUI_EV_RBUTTONUP);
  EXPECT_EQ(game.Calls(), std::vector<std::string>{"OpenChatFilters 4"});
  EXPECT_EQ(ui->GetChatChannel(), 1u);
  ui->SelectChatChannel(6, 1);  // out of range
  EXPECT_EQ(ui->GetChatChannel(), 1u);
}

TEST_F(UIEventChatTest, HistoryKeeps255LinesAndDropsTheOldest) {
  for (int i = 0; i < 256; ++i) {
    const std::string s = "L" + std::to_string(i);
    Submit(std::u16string(s.begin(), s.end()));
  }
  EXPECT_EQ(ui->GetHistoryCount(), 255u);
  std::u16string last;
  // More steps than the 255 lines kept, so the walk surely reaches the oldest one and stays there.
  for (int i = 0; i < 300; ++i) last = RecallOlder();
  EXPECT_EQ(last, u"L1");  // L0 is gone
}

TEST_F(UIEventChatTest, RecallWalksOlderAndNewer) {
  Submit(u"a");
  Submit(u"b");
  Submit(u"c");
  EXPECT_EQ(RecallOlder(), u"c");
  EXPECT_EQ(RecallOlder(), u"b");
  EXPECT_EQ(RecallOlder(), u"a");
  // Showing the oldest line moves the cursor off the end, which is why the next step to a newer
  // line starts again at "a".
  EXPECT_EQ(ui->GetRecallCursor(), nullptr);
  EXPECT_EQ(RecallNewer(), u"a");  // from nothing: the oldest
  EXPECT_EQ(RecallNewer(), u"b");
  EXPECT_EQ(RecallNewer(), u"c");
  EXPECT_EQ(RecallNewer(), u"");  // past the newest: empty, cursor back on the newest
  EXPECT_EQ(RecallOlder(), u"c");
  EXPECT_EQ(ui->GetFocusWidget(), W(946));
}

TEST_F(UIEventChatTest, EscapeRestoresThePromptAndResetsTheCursor) {
  Submit(u"a");
  Submit(u"b");
  Submit(u"c");
  RecallOlder();
  RecallOlder();
  // The three submits also recorded prompt calls; clearing them leaves only the one made by
  // Escape.
  game.ClearCalls();
  Send(946, GUI_EV_CONTROLCHAR, 27);
  EXPECT_EQ(game.CallsStartingWith("SetChatInputPrompt"), std::vector<std::string>{"SetChatInputPrompt 1"});
  EXPECT_EQ(ui->GetFocusWidget(), nullptr);
  // Two recalls had shown "c" and "b", so without the reset this would give "a".
  EXPECT_EQ(RecallOlder(), u"c");
}

TEST_F(UIEventChatTest, EnterWithThePromptStandingSendsNothing) {
  // With the flag set, the box's text counts as the prompt and not as a typed line, so Enter
  // neither sends nor stores it.
  ui->SetChatPromptFlag(1);
  Submit(u"Press Enter to chat");
  EXPECT_TRUE(game.CallsStartingWith("SendChat").empty());
  EXPECT_EQ(ui->GetHistoryCount(), 0u);
  EXPECT_EQ(game.CallsStartingWith("SetChatInputPrompt 1").size(), 1u);
  game.ClearCalls();
  Click(946);
  EXPECT_EQ(game.Calls(), std::vector<std::string>{"SetChatInputPrompt 0"});
}

TEST_F(UIEventChatTest, ChatBoxTakesEightyCharactersAndItsKeys) {
  for (int i = 0; i < 100; ++i) Send(946, GUI_EV_CHAR, 'a' + i % 26);
  EXPECT_EQ(TextOf(946).size(), 80u);
  Send(946, GUI_EV_CONTROLCHAR, 8);
  EXPECT_EQ(TextOf(946).size(), 79u);
  game.ClearCalls();
  Send(946, GUI_EV_CONTROLCHAR, 9);
  Send(946, GUI_EV_RBUTTONUP);
  EXPECT_EQ(game.Calls(), (std::vector<std::string>{"InsertEntityName 0 0 1", "BuildPopupMenu 24 1"}));
}

// The box can hold 300 units when set directly, but a history entry keeps only 256 of them.
TEST_F(UIEventChatTest, LongRecalledLineKeeps256Units) {
  std::u16string line(300, u'z');
  ui->SetWidgetText(946, 0, line.c_str(), 300, -1, 1, 0, 1);
  ASSERT_EQ(TextOf(946).size(), 300u);
  Send(946, GUI_EV_CONTROLCHAR, 13);
  EXPECT_EQ(RecallOlder().size(), 256u);
}

TEST_F(UIEventChatTest, SelectedInfoLineAnswersTheDialogWithItsTag) {
  ui->ShowInfoWindow(1, 1, 1);
  game.ClearCalls();
  EXPECT_EQ(Send(670, GUI_EV_LINESELECTED, 0x12345), 1);
  // 0x12345 cut to 16 bits is 0x2345, which is 9029. Only the first call is compared, so others
  // may follow it.
  EXPECT_EQ(game.Calls().front(), "SendDialogResponse 9029");  // cut to 16 bits
  EXPECT_FALSE(ui->IsWindowFlagSet(UIWIN_INFO));
}

TEST_F(UIEventChatTest, HudButtonsReachTheGame) {
  const std::vector<std::pair<int32_t, std::string>> cases = {
      {44, "BuildPopupMenu 21 1"}, {49, "BuildPopupMenu 17 1"}, {65, "BuildPopupMenu 17 1"},
      {50, "BuildPopupMenu 27 1"}, {53, "BuildPopupMenu 30 1"}, {54, "ShowHelpPages 1"},
      {80, "CycleChatLayout 1"}, {1052, "CycleChatLayout 1"}, {1071, "CycleChatLayout 1"}};
  for (const auto& [id, call] : cases) {
    // Calls and the suppressed count are reset for each button, so an earlier click cannot satisfy
    // a later check.
    game.ClearCalls();
    game.suppressed = 0;
    EXPECT_EQ(Click(id), 1) << id;
    EXPECT_EQ(game.Calls(), std::vector<std::string>{call}) << id;
    EXPECT_EQ(game.suppressed, 1) << id;
  }
  // With help already open the same button asks to close it: the argument turns from 1 to 0.
  game.helpOpen = 1;
  game.ClearCalls();
  Click(54);
  EXPECT_EQ(game.Calls(), std::vector<std::string>{"ShowHelpPages 0"});
  // A click on an id with no handler returns 0, where the buttons above return 1.
  EXPECT_EQ(Click(4242), 0);
}

TEST_F(UIEventChatTest, LayoutSwitchMovesTheOpenChatWindow) {
  ui->ShowChatWindow(1, 1, 1);
  ui->SelectChatChannel(2, 0);
  ui->SetChatLayout(1, 1);
  EXPECT_TRUE(Hidden(71));
  EXPECT_TRUE(Shown(1036));
  // The channel chosen under layout 0 carries over to the matching button of the new layout.
  EXPECT_EQ(ui->GetCheck(1042), 1);  // channel 2 of layout 1
  game.ClearCalls();
  Click(1040);
  EXPECT_FALSE(ui->IsWindowFlagSet(UIWIN_CHAT));
  // Closing by the button also clears the open state in the settings.
  EXPECT_EQ(game.settings.chatOpen, 0u);
  ui->SetChatLayout(2, 1);  // closed: stays closed
  EXPECT_TRUE(Hidden(1055));
}

}  // namespace
}  // namespace hx::test
