// Interface event handler: the front-end screen handlers as one table of events to game
// calls and screens, typing limits, log-in, world and start paths, creation page setters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/seams/GameInput.h"
#include "gui/TextBox.h"
#include "platform/window/Window.h"
#include "tests/client/ui/UIEventTestSupport.h"

namespace hx::test {
namespace {

// Starts each test on the attached front end after the main-menu reset, with an empty call log.
// Derived fixtures that open a screen in their own SetUp clear the log once more.
class UIEventFrontEndTest : public UIEventFixture {
 public:
  void SetUp() override {
    UIEventFixture::SetUp();
    AttachFrontEnd();
    ui->ResetMainMenuUI();
    game.ClearCalls();
    // The two coordinates differ so that a swap would show in the PickCreationPreview row, which
    // expects 11 22.
    game.cursorX = 11;
    game.cursorY = 22;
  }
};

struct HandlerCase {
  uint32_t screen;
  int32_t widget;
  // The same widget can do different things by event: 94 steps an attribute on a button release,
  // but only selects the choice when the mouse enters.
  int32_t code;
  // The exact calls in order, each written as the name and its arguments. An empty argument leaves
  // a blank at the end, as in the KeepAccountName row.
  std::vector<std::string> calls;
  uint32_t screenAfter;  // 0: unchanged
};

// Each row sends one event to one widget on a given screen and checks four things: the game calls,
// the screen afterwards, the result and whether the input was suppressed.
TEST_F(UIEventFrontEndTest, HandlersCallTheGameAndSwitchScreens) {
  constexpr int32_t kUp = GUI_EV_LBUTTONUP;
  constexpr int32_t kEnter = GUI_EV_MOUSEENTER;
  const std::vector<HandlerCase> cases = {
      {SCREEN_TITLE, 5, kUp, {}, SCREEN_LOGIN},
      {SCREEN_TITLE, 6, kUp, {}, SCREEN_INFO},
      {SCREEN_INFO, 2, kUp, {}, SCREEN_TITLE},
      {SCREEN_LOGIN, 13, kUp, {"KeepAccountName "}, 0},  // unticked: forgotten
      {SCREEN_LOGIN, 18, kUp, {}, 0},  // empty boxes: nothing submitted
      {SCREEN_LOGIN, 19, kUp, {}, SCREEN_TITLE},
      {SCREEN_WORLD_LIST, 30, kUp, {"SelectWorldRow 1"}, 0},
      {SCREEN_WORLD_LIST, 33, kUp, {"SelectWorldRow 2"}, 0},
      {SCREEN_WORLD_LIST, 35, kUp, {"SelectWorldRow 3"}, 0},
      {SCREEN_WORLD_LIST, 36, kUp, {"SelectWorldRow 4"}, 0},
      {SCREEN_WORLD_LIST, 38, kUp, {"SelectWorldRow 6"}, 0},
      {SCREEN_WORLD_LIST, 39, kUp, {"SelectWorldRow 6"}, 0},
      {SCREEN_WORLD_LIST, 40, kUp, {"SelectWorldRow 5"}, 0},
      {SCREEN_WORLD_LIST, 41, kUp, {"SelectWorldRow 5"}, 0},
      {SCREEN_WORLD_LIST, 42, kUp, {"Logout 1"}, SCREEN_TITLE},
      {SCREEN_WORLD_LIST, 43, kUp, {"SelectWorld"}, 0},
      {SCREEN_WORLD_LIST, 46, kUp, {"PageWorldList 1"}, 0},
      {SCREEN_WORLD_LIST, 47, kUp, {"PageWorldList 0"}, 0},
      {SCREEN_WORLD_LIST, 44, kUp, {}, 0},
      {SCREEN_CHAR_SELECT, 62, kUp, {"SelectCreationOption 1"}, 0},
      {SCREEN_CHAR_SELECT, 66, kEnter, {"StepCreationChoice 2"}, 0},
      {SCREEN_CHAR_SELECT, 78, kUp, {"SelectCreationOption 14"}, 0},
      {SCREEN_CHAR_SELECT, 118, kUp, {"SelectCreationOption 1"}, 0},
      {SCREEN_CHAR_CREATE_3, 124, kEnter, {"StepCreationChoice 7"}, 0},
      {SCREEN_CHAR_SELECT, 64, kUp, {"StepCreationSelection 1"}, 0},
      {SCREEN_CHAR_SELECT, 65, kUp, {"StepCreationSelection 0"}, 0},
      {SCREEN_CHAR_SELECT, 81, kUp, {}, 0},
      {SCREEN_CHAR_SELECT, 116, kUp, {"ConfirmCharScreenPage 0"}, 0},
      {SCREEN_CHAR_SELECT, 126, kUp, {"ConfirmCharScreenPage 1"}, 0},
      {SCREEN_CHAR_SELECT, 84, kUp, {"RequestDeleteCharacter"}, 0},
      {SCREEN_CHAR_SELECT, 90, kUp, {"StepCreationAttribute1 0"}, 0},
      {SCREEN_CHAR_SELECT, 91, kUp, {"StepCreationAttribute1 1"}, 0},
      {SCREEN_CHAR_SELECT, 94, kUp, {"StepCreationAttribute3 0"}, 0},
      {SCREEN_CHAR_SELECT, 95, kUp, {"StepCreationAttribute3 1"}, 0},
      {SCREEN_CHAR_SELECT, 98, kUp, {"StepCreationAttribute2 0"}, 0},
      {SCREEN_CHAR_SELECT, 99, kUp, {"StepCreationAttribute2 1"}, 0},
      {SCREEN_CHAR_SELECT, 106, kUp, {"StepCreationAttribute4 0"}, 0},
      {SCREEN_CHAR_SELECT, 103, kUp, {"StepCreationAttribute5 1"}, 0},
      {SCREEN_CHAR_SELECT, 94, kEnter, {"SetCreationChoice 3"}, 0},
      {SCREEN_CHAR_SELECT, 96, kEnter, {"SetCreationChoice 3"}, 0},
      {SCREEN_CHAR_SELECT, 98, kEnter, {"SetCreationChoice 2"}, 0},
      {SCREEN_CHAR_SELECT, 100, kEnter, {"SetCreationChoice 2"}, 0},
      {SCREEN_CHAR_SELECT, 104, kEnter, {"SetCreationChoice 5"}, 0},
      {SCREEN_CHAR_SELECT, 92, kUp, {}, 0},
      {SCREEN_CHAR_SELECT, 135, kUp, {"ApplyCreationPreset 0"}, 0},
      {SCREEN_CHAR_SELECT, 64, kEnter, {}, 0},
      {SCREEN_CHAR_CREATE_1, 178, kUp, {"StepAppearanceList 0"}, 0},
      {SCREEN_CHAR_CREATE_1, 182, kUp, {"StepHead 1"}, 0},
      {SCREEN_CHAR_CREATE_1, 184, kUp, {"StepAppearanceField 0"}, 0},
      {SCREEN_CHAR_CREATE_1, 189, kUp, {"StepHair 1"}, 0},
      {SCREEN_CHAR_CREATE_1, 190, kUp, {"LoadCreationPreview"}, SCREEN_CHAR_CREATE_2},
      {SCREEN_CHAR_CREATE_1, 191, kUp, {"ShowCharScreenPage 2"}, 0},
      {SCREEN_CHAR_CREATE_1, 192, kUp, {"ApplyCreationPreset 1"}, 0},
      {SCREEN_CHAR_CREATE_1, 193, kUp, {"SetCharScreenCamera 1 0"}, 0},
      {SCREEN_CHAR_CREATE_2, 138, kUp, {"ShowCharScreenPage 0"}, 0},
      {SCREEN_CHAR_CREATE_2, 139, kUp, {"ApplySelectedPreset"}, 0},
      {SCREEN_CHAR_CREATE_2, 142, kUp, {"StepPreviewAction 1"}, 0},
      {SCREEN_CHAR_CREATE_2, 144, kUp, {"PickCreationPreview 11 22"}, 0},
      {SCREEN_CHAR_CREATE_2, 62, kUp, {}, 0},
  };
  for (const HandlerCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.screen << std::dec << " widget " << c.widget << " code " << c.code);
    // Setting the id directly selects the handler without running the screen's setter, so no
    // setter call gets into the log and the row does not depend on the one before.
    ui->SetScreenId(c.screen);
    game.ClearCalls();
    game.suppressed = 0;
    const int result = Send(c.widget, c.code);
    std::vector<std::string> calls;
    // Camera calls that begin with 0 and dialog clean-up accompany some actions and are left out
    // of the comparison. The camera row for widget 193 starts with 1 and therefore stays in.
    for (const std::string& call : game.Calls())
      if (call.rfind("SetCharScreenCamera 0", 0) != 0 && call.rfind("ClearDialog", 0) != 0) calls.push_back(call);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(ui->GetScreenId(), c.screenAfter ? c.screenAfter : c.screen);
    // A row that expects neither a call nor a new screen counts as refused, except for 18, 81 and
    // 92, which take the click without telling the game. A new row of that kind has to be added
    // here.
    const bool acted = !c.calls.empty() || c.screenAfter || c.widget == 18 || c.widget == 81 || c.widget == 92;
    EXPECT_EQ(result, acted ? 1 : 0);
    // A taken event suppresses the game's own input exactly once, and a refused one leaves it
    // alone.
    EXPECT_EQ(game.suppressed, acted ? 1 : 0);
    // Closes a box the row may have opened, as the empty log-in does for 18. Left open, it would
    // keep the events of the following rows from their screens.
    ui->ShowMessageBox(0, 0, 0, nullptr, 0);
  }
}

TEST_F(UIEventFrontEndTest, QuitButtonPostsQuit) {
  ui->ShowTitleScreen();
  Click(7);
  platform::MSG msg{};
  bool quit = false;
  // The last argument, 1, removes each message as it is read. The loop empties the queue without
  // stopping early, so no quit message is left for a later test.
  while (platform::PeekMessageA(&msg, nullptr, 0, 0, 1))
    if (msg.message == platform::WM_QUIT) quit = true;
  EXPECT_TRUE(quit);
}

TEST_F(UIEventFrontEndTest, LoginBoxesTakeAsciiUpToTheirLimits) {
  ui->ShowLoginScreen();
  // The two characters outside ASCII are dropped and do not use up the limit: 20 letters, a to t,
  // remain.
  Type(15, u"abc\u00e9\u4e2ddefghijklmnopqrstuvwxyz");
  EXPECT_EQ(TextOf(15), u"abcdefghijklmnopqrst");
  // Forty digits are typed and 32 are kept, so the password's limit differs from the account's 20.
  Type(17, u"0123456789012345678901234567890123456789");
  EXPECT_EQ(TextOf(17), u"01234567890123456789012345678901");
  // Control character 8 is backspace and removes one character, from 32 to 31.
  Send(17, GUI_EV_CONTROLCHAR, 8);
  EXPECT_EQ(TextOf(17).size(), 31u);
  // Tab, 9, moves between the two boxes and wraps round, from 15 to 17 and back to 15.
  Send(15, GUI_EV_CONTROLCHAR, 9);
  EXPECT_EQ(ui->GetFocusWidget(), W(17));
  Send(17, GUI_EV_CONTROLCHAR, 9);
  EXPECT_EQ(ui->GetFocusWidget(), W(15));
  EXPECT_EQ(Send(15, GUI_EV_CONTROLCHAR, 1), 0);  // other control characters are not taken
  Send(15, GUI_EV_CONTROLCHAR, 27);
  EXPECT_EQ(ui->GetScreenId(), SCREEN_TITLE);
}

TEST_F(UIEventFrontEndTest, CharacterNameTakesNineteenAndItsKeys) {
  ui->ShowCharCreate3();
  // Unlike the log-in boxes, this one accepts a letter outside ASCII, and it counts as one of the
  // 19.
  Type(114, u"\u00c4bcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(TextOf(114).size(), 19u);
  EXPECT_EQ(TextOf(114)[0], u'\u00c4');
  // Code 46 takes one character off the end here, just as backspace does in the log-in boxes.
  Send(114, GUI_EV_CONTROLCHAR, 46);
  EXPECT_EQ(TextOf(114).size(), 18u);
  game.ClearCalls();
  // Enter and Escape make the same calls as the page's buttons 126 and 116 in the table above.
  Send(114, GUI_EV_CONTROLCHAR, 13);
  Send(114, GUI_EV_CONTROLCHAR, 27);
  EXPECT_EQ(game.Calls(), (std::vector<std::string>{"ConfirmCharScreenPage 1", "ConfirmCharScreenPage 0"}));
  // Filled with x so that a write into the buffer would show. With a size of 0 the getter must
  // leave it untouched and give 0.
  char16_t name[4] = {u'x', u'x', u'x', u'x'};
  EXPECT_EQ(ui->GetCharNameInput(name, 0), 0);
  EXPECT_EQ(name[0], u'x');
  // The size includes the terminator, so a buffer of 4 takes three characters of the longer name.
  // The comparison below relies on that terminator to find the end.
  EXPECT_EQ(ui->GetCharNameInput(name, 4), 3);
  EXPECT_EQ(std::u16string(name), u"\u00c4bc");
}

class UIEventLoginTest : public UIEventFrontEndTest {
 public:
  void SetUp() override {
    UIEventFrontEndTest::SetUp();
    ui->ShowLoginScreen();
    // Opening the screen may itself call the game, so the log is cleared again and the tests can
    // compare it whole.
    game.ClearCalls();
  }
};

// An empty box submits nothing and says so in a box with its OK, over the log-in page.
TEST_F(UIEventLoginTest, AnEmptyBoxSubmitsNothingAndSaysTheAccountAndPasswordAreWanted) {
  // The account empty, then (the password taken back) the password.
  Type(17, u"pw");
  for (int empty : {15, 17}) {
    SCOPED_TRACE(empty);
    if (empty == 17) {
      // Two backspaces take back the two characters of the password, so that in the second pass
      // only the account is filled in.
      Send(17, GUI_EV_CONTROLCHAR, 8);
      Send(17, GUI_EV_CONTROLCHAR, 8);
      Type(15, u"name");
    }
    // Enter is sent to the box that has text, so the check must look at both boxes and not just at
    // the one that got the key.
    Send(empty == 15 ? 17 : 15, GUI_EV_CONTROLCHAR, 13);
    EXPECT_TRUE(game.Calls().empty());
    EXPECT_TRUE(Shown(8));
    EXPECT_TRUE(Shown(150));
    EXPECT_EQ(TextOf(152), u"T1367");
    EXPECT_TRUE(Shown(153));
    EXPECT_EQ(ui->GetScreenId(), SCREEN_LOGIN);
    // The open box would keep the second pass's typing from the log-in page, so it is closed
    // first.
    ui->ShowMessageBox(0, 0, 0, nullptr, 0);
  }
}

TEST_F(UIEventLoginTest, InvalidTextShowsText153AndKeepsTheScreen) {
  Type(15, u"na me");
  Type(17, u"pw");
  // The fake game is told to reject the text, so the outcome does not depend on its own rules for
  // what is valid.
  game.Return("IsValidLoginText", 0);
  Send(17, GUI_EV_CONTROLCHAR, 13);
  // The list ends with the check: rejected text must never reach Login.
  EXPECT_EQ(game.Calls(), std::vector<std::string>{"IsValidLoginText na me pw"});
  EXPECT_EQ(TextOf(152), u"T153");
  EXPECT_TRUE(Shown(153));
  EXPECT_EQ(ui->GetScreenId(), SCREEN_LOGIN);
}

TEST_F(UIEventLoginTest, FailedLoginReturnsToTheTitleWithText75) {
  Type(15, u"name");
  Type(17, u"secret");
  game.Return("Login", -1);
  Click(18);
  // The order matters: the text is checked, then the log-in is tried, and the failure is followed
  // by a log-out before the title returns with its message.
  EXPECT_EQ(game.Calls(),
            (std::vector<std::string>{"IsValidLoginText name secret", "Login name secret", "Logout 1"}));
  EXPECT_EQ(ui->GetScreenId(), SCREEN_TITLE);
  EXPECT_EQ(TextOf(152), u"T75");
  EXPECT_TRUE(Shown(153));
  // The password must not survive the failed attempt.
  EXPECT_EQ(TextOf(17), u"");
}

TEST_F(UIEventLoginTest, SuccessHidesThePanelAndPassesThePasswordUpTo32) {
  Type(15, u"abcdefghijklmnopqrstuvw");
  // Longer than the account's limit of 20 but within the password's 32, so it shows that the
  // shorter limit is not applied to the password on its way to the game.
  const std::u16string password = u"0123456789abcdefghijklmno";  // 25 characters
  Type(17, password);
  Click(18);
  EXPECT_EQ(game.lastAccount, "abcdefghijklmnopqrst");
  EXPECT_EQ(game.lastPassword, "0123456789abcdefghijklmno");
  // Only the panel goes away. The screen id stays on the log-in, because a successful call alone
  // does not move to the next screen.
  EXPECT_TRUE(Hidden(8));
  EXPECT_EQ(ui->GetScreenId(), SCREEN_LOGIN);
}

// A key closes a front-end box as the box's own button does: the message box as its OK, the
// question as its No (declined); a message shown without its OK (a wait) stays.
struct BoxKeyCase {
  const char* name;
  GameWindow box;
  // Has no effect for the question box, whose opener takes no such argument.
  int32_t okShown;  // the message box's OK
  // True only for the message without its OK, which a key must not close.
  bool staysOpen;
  std::vector<std::string> calls;
};

class UIEventBoxKeyTest : public UIEventFrontEndTest, public ::testing::WithParamInterface<BoxKeyCase> {};

TEST_P(UIEventBoxKeyTest, ClosesTheBoxAsItsButtonDoesOrLeavesAWaitOpen) {
  const BoxKeyCase& c = GetParam();
  ui->ShowCharSelect();
  if (c.box == kWinConfirmBox) ui->ShowConfirmBox(1, 138, 0, nullptr);
  else ui->ShowMessageBox(1, 60, 0, nullptr, c.okShown);
  game.ClearCalls();
  game.suppressed = 0;
  // Without an open box the close below would prove nothing, so the test stops here.
  ASSERT_EQ(ui->IsKeyWindowOpen(c.box), 1);
  // The answer is 1 even for a wait that stays open: the key counts as used although nothing
  // closes.
  EXPECT_EQ(ui->CloseKeyWindow(c.box), 1);
  EXPECT_EQ(ui->IsKeyWindowOpen(c.box), c.staysOpen ? 1 : 0);
  // 145 and 150 are the widgets of the question and of the message box, so the screen is checked
  // as well as the handler's own state.
  EXPECT_EQ(Shown(c.box == kWinConfirmBox ? 145 : 150), c.staysOpen);
  std::vector<std::string> calls;
  for (const std::string& call : game.Calls())
    if (call.rfind("ClearDialog", 0) != 0) calls.push_back(call);
  EXPECT_EQ(calls, c.calls);
  // Closing the box must not carry the key on to the page beneath, which would leave the screen.
  EXPECT_EQ(ui->GetScreenId(), SCREEN_CHAR_SELECT);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UIEventBoxKeyTest,
    ::testing::Values(BoxKeyCase{"MessageWithItsOkCloses", kWinMessageBox, 1, false, {}},
                      BoxKeyCase{"MessageWithoutItsOkStays", kWinMessageBox, 0, true, {}},
                      BoxKeyCase{"QuestionIsDeclined", kWinConfirmBox, 0, false, {"Decline"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UIEventFrontEndTest, AWorldThatCannotBeReachedEndsOnTheTitle) {
  ui->ShowWorldList();
  // A result of -1 stands for failure, and the path ends as a failed log-in does, on the title
  // with text 75.
  game.Return("SelectWorld", -1);
  ui->ConnectSelectedWorld();
  EXPECT_EQ(ui->GetScreenId(), SCREEN_TITLE);
  EXPECT_EQ(TextOf(152), u"T75");
}

TEST_F(UIEventFrontEndTest, CreationSettersFillTheirBoxes) {
  // 0x1ff is 511 and shows as 255, so the value is brought into the range of one byte. The 7 below
  // passes unchanged.
  ui->SetCreationStat1(0x1ff);
  ui->SetCreationStat3(7);
  EXPECT_EQ(TextOf(111), u"255");
  EXPECT_EQ(TextOf(96), u"7");
  // Option 3 goes to box 67. The 3 after the text is its length, and the final 1 gives the red
  // colour checked below.
  ui->SetCreationOption(HXO_CreationOption{3, u"abc", 3, 1});
  EXPECT_EQ(TextOf(67), u"abc");
  EXPECT_EQ(static_cast<CGUI_TextBox*>(W(67))->GetCells()[0].colour, 0xffff0000u);
  // Numbers 15 and 0 lie outside the options that have a box, so these calls only have to return
  // without harm.
  ui->SetCreationOption(HXO_CreationOption{15, u"x", 1, 0});
  ui->SetCreationOption(HXO_CreationOption{0, u"x", 1, 0});
  ui->SetCreationOption2(HXO_CreationOption{7, u"seven", 5, 0});
  EXPECT_EQ(TextOf(124), u"seven");
  // The second set ends at 7, which fills box 124, so 8 has no box and is another call that must
  // merely be survived.
  ui->SetCreationOption2(HXO_CreationOption{8, u"x", 1, 0});
  // An empty text of length 0 clears the box and does not leave the earlier abc standing.
  ui->SetCreationOption(HXO_CreationOption{3, u"", 0, 0});
  EXPECT_EQ(TextOf(67), u"");
  ui->SelectCreationTab(131);
  // Exactly one widget of the range is visible at a time, so selecting a tab also has to hide the
  // other five.
  for (int32_t id = 129; id <= 134; ++id) EXPECT_EQ(Shown(id), id == 131) << id;
  ui->SelectCreationStep(59);
  for (int32_t id = 57; id <= 61; ++id) EXPECT_EQ(Shown(id), id == 59) << id;
  ui->SetCreationText(u"about", 5);
  EXPECT_EQ(TextOf(81), u"about");
  // A null text hides the hint, just as a missing text does on a screen switch.
  ui->SetScreenHint(nullptr, 0);
  EXPECT_TRUE(Hidden(195));
}

}  // namespace
}  // namespace hx::test
