// Shared helpers of the interface event handler tests: a recording game with scripted
// answers, the two widget trees (front end and in game) written with the project writer,
// and a fixture with the handler attached to one of them on the recording renderer.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client/ui/UIEvent.h"
#include "gui/Project.h"
#include "tests/gui/GuiTestSupport.h"
#include "tools/writers/DataWriters.h"

namespace hx::test {

// UTF-16 text as a quoted string (units above 0x7f as \u escapes).
std::string QuoteUnits(const char16_t* text, int32_t length);

// Every call as a line ("Login name pass", "SelectWorldRow 6"); answers by operation name.
class RecordingUIGame final : public IHXO_UIGame {
 public:
  // Refers to the live list, so later calls and ClearCalls change what the caller sees; copy it to
  // compare two moments.
  const std::vector<std::string>& Calls() const { return m_Calls; }
  // Drops the lines only. Queued answers, the suppressed counter and the log-in copies stay as
  // they are.
  void ClearCalls() { m_Calls.clear(); }
  // Queues an answer of the named operation; without one it answers 0.
  void Return(const std::string& op, int32_t value) { m_Answers[op].push_back(value); }

  // The getters answer from the public fields below and leave no line, so a test can compare the
  // whole call list without counting how often the handler asks for the screen or the cursor.
  int32_t GetScreenWidth() override { return screenWidth; }
  int32_t GetScreenHeight() override { return screenHeight; }
  int32_t IsLeftButtonDown() override { return leftDown; }
  void GetCursorPosition(int32_t& x, int32_t& y) override { x = cursorX, y = cursorY; }
  void GetPrevCursorPosition(int32_t& x, int32_t& y) override { x = prevX, y = prevY; }
  void GetWindowMargins(int32_t& x, int32_t& y) override { x = marginX, y = marginY; }
  // Hands out the member itself, so places the handler stores can be read straight from settings,
  // and a test can fill them in beforehand.
  HXO_UIWindowSettings& GetUIWindowSettings() override { return settings; }
  void ClearPendingNpcMessage() override { Record("ClearPendingNpcMessage"); }
  int32_t IsHelpPageOpen() override { return helpOpen; }
  // "T<id>" unless the id is listed as missing or given a text.
  int32_t GetText(uint32_t id, char16_t* buffer, int32_t capacity, int32_t argCount, const uint32_t* args) override;

  int32_t IsValidLoginText(const char* account, const char* password) override;
  int32_t Login(const char* account, const char* password) override;
  void Logout(int32_t restart) override { Line("Logout", restart); }
  void CancelLogin() override { Record("CancelLogin"); }
  int32_t SelectWorld() override { return Answered("SelectWorld"); }
  void SelectWorldRow(int32_t row) override { Line("SelectWorldRow", row); }
  void PageWorldList(int32_t up) override { Line("PageWorldList", up); }
  int32_t RequestDeleteCharacter() override { return Answered("RequestDeleteCharacter"); }
  void KeepAccountName(const char* account) override { Record(std::string("KeepAccountName ") + account); }
  const char* KeptAccountName() override { return ""; }
  void SetCharScreenCamera(int32_t toggle, int32_t zoomed) override { Line("SetCharScreenCamera", toggle, zoomed); }
  void SelectCreationOption(int32_t option) override { Line("SelectCreationOption", option); }
  void StepCreationChoice(int32_t option) override { Line("StepCreationChoice", option); }
  void StepCreationSelection(int32_t up) override { Line("StepCreationSelection", up); }
  void ConfirmCharScreenPage(int32_t forward) override { Line("ConfirmCharScreenPage", forward); }
  void StepCreationAttribute1(int32_t up) override { Line("StepCreationAttribute1", up); }
  void StepCreationAttribute2(int32_t up) override { Line("StepCreationAttribute2", up); }
  void StepCreationAttribute3(int32_t up) override { Line("StepCreationAttribute3", up); }
  void StepCreationAttribute4(int32_t up) override { Line("StepCreationAttribute4", up); }
  void StepCreationAttribute5(int32_t up) override { Line("StepCreationAttribute5", up); }
  void SetCreationChoice(int32_t attribute) override { Line("SetCreationChoice", attribute); }
  void ApplyCreationPreset(int32_t preset) override { Line("ApplyCreationPreset", preset); }
  void StepAppearanceList(int32_t up) override { Line("StepAppearanceList", up); }
  void StepHead(int32_t up) override { Line("StepHead", up); }
  void StepAppearanceField(int32_t up) override { Line("StepAppearanceField", up); }
  void StepHair(int32_t up) override { Line("StepHair", up); }
  void LoadCreationPreview() override { Record("LoadCreationPreview"); }
  void ShowCharScreenPage(int32_t page) override { Line("ShowCharScreenPage", page); }
  void ApplySelectedPreset() override { Record("ApplySelectedPreset"); }
  void StepPreviewAction(int32_t up) override { Line("StepPreviewAction", up); }
  void PickCreationPreview(int32_t x, int32_t y) override { Line("PickCreationPreview", x, y); }
  void RefocusNameEntry() override { Record("RefocusNameEntry"); }

  void Accept() override { Record("Accept"); }
  void Decline() override { Record("Decline"); }
  // Line prints signed numbers, so a value with the top bit set reads as negative: 0x80000000
  // becomes -2147483648.
  void ClearDialogResponseFlags(uint32_t bits) override { Line("ClearDialogResponseFlags", static_cast<int32_t>(bits)); }
  int32_t QuestionNamesSlot() override { return questionNamesSlot; }
  void ShowDialogQuestion() override { Record("ShowDialogQuestion"); }
  void SendDialogResponse(uint16_t response) override { Line("SendDialogResponse", response); }

  // Counted instead of logged, which keeps it out of exact comparisons of the call list.
  void SuppressWorldClick() override { ++suppressed; }
  void BuildPopupMenu(int32_t kind, int32_t show) override { Line("BuildPopupMenu", kind, show); }
  void ShowHelpPages(int32_t open) override { Line("ShowHelpPages", open); }
  void RefillChatWindow(int32_t tab) override { Line("RefillChatWindow", tab); }
  void OpenChatFilters(int32_t tab) override { Line("OpenChatFilters", tab); }
  void SendChatFilters(int32_t channel) override { Line("SendChatFilters", channel); }
  void CycleChatLayout(int32_t next) override { Line("CycleChatLayout", next); }
  void SetChatInputPrompt(int32_t on) override { Line("SetChatInputPrompt", on); }
  void InsertEntityName(uint32_t entity, int32_t clear, int32_t blank) override {
    Line("InsertEntityName", static_cast<int32_t>(entity), clear, blank);
  }
  void SetTextEntryActive() override { Record("SetTextEntryActive"); }
  void PreprocessChatCommand(const char16_t* text, int32_t length) override {
    Record("PreprocessChatCommand " + QuoteUnits(text, length));
  }
  // Unlike the calls that go through Line, the three numbers are printed unsigned, so a large
  // entity or channel value keeps its sign-free form.
  void SendChat(const char16_t* text, int32_t length, uint32_t channel, uint32_t p1, uint32_t p2) override {
    Record("SendChat " + QuoteUnits(text, length) + " " + std::to_string(channel) + " " + std::to_string(p1) + " " +
           std::to_string(p2));
  }
  void WriteChatLog(const char16_t* text, int32_t length) override { Record("WriteChatLog " + QuoteUnits(text, length)); }
  void WriteMessageLog(const char16_t* text, int32_t length) override {
    Record("WriteMessageLog " + QuoteUnits(text, length));
  }
  void PostGameEvent(uint32_t kind, uint32_t value) override {
    Line("PostGameEvent", static_cast<int32_t>(kind), static_cast<int32_t>(value));
  }
  void UpdateLagIndicator() override { Record("UpdateLagIndicator"); }
  void PickMapMarker(int32_t mode) override { Line("PickMapMarker", mode); }
  void RefreshRestoredUI() override { Record("RefreshRestoredUI"); }

  // In-game operations: "Name a b c"; TargetGuardedEntity answers from the script.
#define HX_UIOP0(Name) void Name() override { Op(#Name, {}); }
// The digit is the number of int32_t arguments. The name serves as the method and, through the #
// operator, as the logged word, so an operation Foo made with HX_UIOP2 and called with 3 and 4
// logs "Foo 3 4". The included list then expands to one override per entry.
#define HX_UIOP1(Name) void Name(int32_t a) override { Op(#Name, {a}); }
#define HX_UIOP2(Name) void Name(int32_t a, int32_t b) override { Op(#Name, {a, b}); }
#define HX_UIOP3(Name) void Name(int32_t a, int32_t b, int32_t c) override { Op(#Name, {a, b, c}); }
#define HX_UIOP4(Name) void Name(int32_t a, int32_t b, int32_t c, int32_t d) override { Op(#Name, {a, b, c, d}); }
#define HX_UIOP5(Name) \
  void Name(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) override { Op(#Name, {a, b, c, d, e}); }
// The form with a result logs the bare name and takes the next queued answer, or 0 if there is
// none.
#define HX_UIOPR0(Name) int32_t Name() override { return Answered(#Name); }
#include "client/ui/UIGameOps.inc"
#undef HX_UIOP0
#undef HX_UIOP1
#undef HX_UIOP2
#undef HX_UIOP3
#undef HX_UIOP4
#undef HX_UIOP5
#undef HX_UIOPR0

  // The calls that start with the prefix.
  std::vector<std::string> CallsStartingWith(const std::string& prefix) const;

  // At this width the handler keeps window places in the second pair of a group, elements 2 and 3,
  // which is where the tests look unless they change the width.
  int32_t screenWidth = 1024;
  int32_t screenHeight = 768;
  int32_t leftDown = 0;
  // Dragging is measured from the previous position to the point in the event, so a drag test has
  // to set prevX and prevY.
  int32_t cursorX = 0, cursorY = 0, prevX = 0, prevY = 0;
  int32_t marginX = 0, marginY = 0;
  HXO_UIWindowSettings settings;
  int32_t helpOpen = 0;
  // Grows over the whole test; ClearCalls does not reset it.
  int32_t suppressed = 0;
  int32_t questionNamesSlot = 0;  // what QuestionNamesSlot answers
  std::set<uint32_t> missingTexts;
  std::map<uint32_t, std::u16string> texts;
  // Copies of the log-in arguments as the game received them.
  std::string lastAccount, lastPassword;

 private:
  void Record(std::string line) { m_Calls.push_back(std::move(line)); }
  // Takes the oldest answer off the queue. A used-up queue stays in the map as an empty vector,
  // hence the second check before front().
  int32_t Answer(const std::string& op) {
    auto it = m_Answers.find(op);
    if (it == m_Answers.end() || it->second.empty()) return 0;
    const int32_t v = it->second.front();
    it->second.erase(it->second.begin());
    return v;
  }
  void Line(const std::string& op, int32_t a) { Record(op + " " + std::to_string(a)); }
  void Line(const std::string& op, int32_t a, int32_t b) {
    Record(op + " " + std::to_string(a) + " " + std::to_string(b));
  }
  void Line(const std::string& op, int32_t a, int32_t b, int32_t c) {
    Record(op + " " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
  }
  // Serves the macros for any number of arguments; with an empty list the line is the bare name,
  // without a trailing blank.
  void Op(const char* op, std::initializer_list<int32_t> args) {
    std::string line = op;
    for (int32_t a : args) line += " " + std::to_string(a);
    Record(std::move(line));
  }
  // Logs before it answers, so the call shows up even when no answer was queued.
  int32_t Answered(const std::string& op) {
    Record(op);
    return Answer(op);
  }
  std::vector<std::string> m_Calls;
  // One queue per operation name, the oldest answer in front. A misspelt name in Return is not
  // noticed: its answer just stays unused.
  std::map<std::string, std::vector<int32_t>> m_Answers;
};

// A project record for a widget of a kind and rectangle.
hx::data::UiRecord UiWidget(uint32_t kind, int32_t id, float x0, float y0, float x1, float y1);

// The front-end tree: screens, boxes, log-in and creation widgets, all top-level.
hx::data::UiProject FrontEndProject();
// The in-game tree: windows, HUD, chat layouts, popup rows, bars.
hx::data::UiProject GameProject();

class UIEventFixture : public GuiFixture {
 public:
  void SetUp() override;
  void TearDown() override;
  // Loads one of the two trees into a fresh project and attaches it (the old project stays
  // alive until the next load so nothing dangles while the handler forgets it).
  void Attach(const hx::data::UiProject& p);
  void AttachFrontEnd() { Attach(FrontEndProject()); }
  void AttachGame() { Attach(GameProject()); }
  // Null when no tree is attached or the id is not found. Where two widgets share an id it gives
  // the one FindById picks.
  CGUI_Widget* W(int32_t id) { return ui->GetRoot() ? ui->GetRoot()->FindById(id) : nullptr; }
  // Not the opposite of Hidden: both are false for a widget that is missing, or visible but
  // disabled. Tests therefore ask for the state they expect and do not negate the other.
  bool Shown(int32_t id) {
    CGUI_Widget* w = W(id);
    return w && w->IsVisible() && w->IsEnabled();
  }
  bool Hidden(int32_t id) {
    CGUI_Widget* w = W(id);
    return w && !w->IsVisible() && !w->IsEnabled();
  }
  // The handler gets the address of this call's own copy, so the value is gone once Send returns.
  // With an unknown id the event still goes out, with a null widget.
  int Send(int32_t id, int32_t code, int32_t value = 0) { return ui->OnEvent(id, code, &value, W(id)); }
  // Sends the button release alone, at point 0, 0; a test that needs the press has to send that
  // itself.
  int Click(int32_t id) {
    GUIPoint p{0, 0};
    return ui->OnEvent(id, GUI_EV_LBUTTONUP, &p, W(id));
  }
  std::u16string TextOf(int32_t id);
  // One event per UTF-16 unit, so a character outside the basic plane arrives as two.
  void Type(int32_t id, const std::u16string& text) {
    for (char16_t c : text) Send(id, GUI_EV_CHAR, c);
  }

  // Declared before the handler that points to it, so it is destroyed after it. The projects come
  // later and would go before the handler, which is why TearDown resets the handler by hand.
  RecordingUIGame game;
  std::unique_ptr<CHXO_UIEvent> ui;
  std::unique_ptr<CGUI_Project> project;
  std::unique_ptr<CGUI_Project> oldProject;
  // Tests step it with Advance, so a duration of 1000 ms can be checked to the millisecond without
  // waiting.
  hx::test::GuiTestClock clock{100000};
};

// The handler on the in-game tree after entering the world, calls cleared.
class UIEventGameFixture : public UIEventFixture {
 public:
  // The order matters: the reset works on the attached tree, and clearing comes last so that lines
  // logged by the reset do not get into a test's exact comparison.
  void SetUp() override {
    UIEventFixture::SetUp();
    AttachGame();
    ui->ResetGameUI();
    game.ClearCalls();
  }
};

}  // namespace hx::test
