// Interface event handler: widget utilities with their kind checks and clamps, log routing,
// flashes, name tags, placement, dragging and the openers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/Matrix.h"
#include "gui/Button.h"
#include "gui/ProgressBar.h"
#include "gui/RangeBar.h"
#include "gui/TextArea.h"
#include "gui/TextBox.h"
#include "platform/sys/Sys.h"
#include "tests/client/ui/UIEventTestSupport.h"

namespace hx::test {
namespace {

// Keeps the debugger output while alive.
class DebugCapture {
 public:
  // The sink holds this object's address, so the object has to stay where it was built.
  DebugCapture() {
    platform::SetDebugSink([this](const char* text) { lines.emplace_back(text); });
  }
  // Sets no sink at all instead of the one before, so two captures must not overlap.
  ~DebugCapture() { platform::SetDebugSink(nullptr); }
  // Compares whole entries, the closing line break included.
  bool Has(const std::string& text) const {
    for (const std::string& l : lines)
      if (l == text) return true;
    return false;
  }
  std::vector<std::string> lines;
};

class UIEventWidgetsTest : public UIEventGameFixture {
 public:
  // The alpha is the top byte of the colour: 0x7fffffff gives 127. Like the two casts below, it
  // expects the id to exist.
  uint32_t Alpha(int32_t id) { return W(id)->GetColour() >> 24; }
  // The cast is unchecked, so the id has to be one of the progress bars, such as 56 to 58.
  int32_t Progress(int32_t id) { return static_cast<CGUI_ProgressBar*>(W(id))->GetValue(); }
  // Unchecked as well; 198, 243 and 244 are the range bars of the in-game tree.
  int32_t ScrollPos(int32_t id) { return static_cast<CGUI_RangeBar*>(W(id))->GetPos(); }
  // Asks the handler for left, top, right and bottom. For an unknown id the call leaves the array
  // alone, so this and the three helpers below then read 0.
  int32_t Left(int32_t id) {
    int32_t r[4] = {};
    ui->GetWidgetRect(static_cast<uint32_t>(id), r);
    return r[0];
  }
  int32_t Top(int32_t id) {
    int32_t r[4] = {};
    ui->GetWidgetRect(static_cast<uint32_t>(id), r);
    return r[1];
  }
  int32_t Width(int32_t id) {
    int32_t r[4] = {};
    ui->GetWidgetRect(static_cast<uint32_t>(id), r);
    return r[2] - r[0];
  }
  int32_t Height(int32_t id) {
    int32_t r[4] = {};
    ui->GetWidgetRect(static_cast<uint32_t>(id), r);
    return r[3] - r[1];
  }
};

struct UtilityCase {
  const char* name;
  // Runs against the handler alone; check then gets the fixture for widget state and the game for
  // the logged calls.
  std::function<void(CHXO_UIEvent&)> act;
  std::function<void(UIEventWidgetsTest&, RecordingUIGame&)> check;
};

TEST_F(UIEventWidgetsTest, UtilitiesCheckKindsAndClamp) {
  // The cases run in order on one tree and their widget changes add up, so most use an id of their
  // own. Values out of range end at the nearest limit: progress 150 reads 100 and -5 reads 0.
  // Alpha 0.5 reads 127, as 127.5 is cut and not rounded. A call for the wrong kind or orientation
  // leaves the widget as it was.
  const std::vector<UtilityCase> cases = {
      {"alpha above one", [](CHXO_UIEvent& u) { u.SetAlpha(24, 1.5f); },
       [](UIEventWidgetsTest& t, RecordingUIGame&) { EXPECT_EQ(t.Alpha(24), 0xffu); }},
      {"alpha below zero", [](CHXO_UIEvent& u) { u.SetAlpha(25, -1.0f); },
       [](UIEventWidgetsTest& t, RecordingUIGame&) { EXPECT_EQ(t.Alpha(25), 0u); }},
      {"alpha half", [](CHXO_UIEvent& u) { u.SetAlpha(26, 0.5f); },
       [](UIEventWidgetsTest& t, RecordingUIGame&) { EXPECT_EQ(t.Alpha(26), 127u); }},
      {"alpha on a panel", [](CHXO_UIEvent& u) { u.SetAlpha(6, 0.0f); },
       [](UIEventWidgetsTest& t, RecordingUIGame&) { EXPECT_EQ(t.Alpha(6), 0xffu); }},
      {"progress above max", [](CHXO_UIEvent& u) { u.SetProgressValue(56, 0, 150); },
       [](UIEventWidgetsTest& t, RecordingUIGame&) { EXPECT_EQ(t.Progress(56), 100); }},
      {"progress below min", [](CHXO_UIEvent& u) { u.SetProgressValue(57, 0, -5); },
       [](UIEventWidgetsTest& t, RecordingUIGame&) { EXPECT_EQ(t.Progress(57), 0); }},
      {"progress of the other orientation", [](CHXO_UIEvent& u) { u.SetProgressValue(58, 1, 40); },
       [](UIEventWidgetsTest& t, RecordingUIGame&) { EXPECT_EQ(t.Progress(58), 0); }},
      {"progress read of a panel", [](CHXO_UIEvent&) {},
       [](UIEventWidgetsTest& t, RecordingUIGame&) { EXPECT_EQ(t.ui->GetProgressValue(6, 0), -1); }},
      {"scroll above max", [](CHXO_UIEvent& u) { u.SetScrollValue(198, 0, 500); },
       [](UIEventWidgetsTest& t, RecordingUIGame&) { EXPECT_EQ(t.ScrollPos(198), 100); }},
      {"scroll of the other orientation", [](CHXO_UIEvent& u) { u.SetScrollValue(243, 1, 3); },
       [](UIEventWidgetsTest& t, RecordingUIGame&) { EXPECT_EQ(t.ScrollPos(243), 100); }},
      {"check on a button", [](CHXO_UIEvent& u) { u.SetCheck(44, 1); },
       [](UIEventWidgetsTest& t, RecordingUIGame&) { EXPECT_EQ(t.ui->GetCheck(44), 0); }},
      {"check on a check box", [](CHXO_UIEvent& u) { u.SetCheck(9, 1); },
       [](UIEventWidgetsTest& t, RecordingUIGame&) { EXPECT_EQ(t.ui->GetCheck(9), 1); }},
      {"area text into a text box", [](CHXO_UIEvent& u) { u.SetWidgetText(139, 1, u"abc", 3, -1, 1, 0, 1); },
       [](UIEventWidgetsTest& t, RecordingUIGame&) { EXPECT_EQ(t.TextOf(139), u""); }},
      {"text stops at the first zero", [](CHXO_UIEvent& u) { u.SetWidgetText(68, 1, u"ab\0cd", 5, -1, 1, 0, 1); },
       [](UIEventWidgetsTest& t, RecordingUIGame&) { EXPECT_EQ(t.TextOf(68), u"ab"); }},
      {"8-bit text widened", [](CHXO_UIEvent& u) { u.SetWidgetTextA(139, 0, "\xe9t\xe9", 256, -1, 1, 0, 1); },
       [](UIEventWidgetsTest& t, RecordingUIGame&) { EXPECT_EQ(t.TextOf(139), u"\u00e9t\u00e9"); }},
      {"picture on a window", [](CHXO_UIEvent& u) { u.SetPicture(27, 0); },
       [](UIEventWidgetsTest& t, RecordingUIGame&) { EXPECT_EQ(t.Alpha(27), 0xffu); }},
      {"rect of a missing widget", [](CHXO_UIEvent&) {},
       [](UIEventWidgetsTest& t, RecordingUIGame&) {
         // Filled with sevens so that a write for the unknown id would show.
         int32_t r[4] = {7, 7, 7, 7};
         EXPECT_EQ(t.ui->GetWidgetRect(4242, r), 0);
         EXPECT_EQ(r[0], 7);
       }},
      {"text of a missing widget", [](CHXO_UIEvent&) {},
       [](UIEventWidgetsTest& t, RecordingUIGame&) {
         char16_t buffer[4];
         // A missing widget gives -1, which keeps it apart from an existing one that yields 0
         // characters.
         EXPECT_EQ(t.ui->GetTextW(4242, 0, buffer, 4), -1);
       }},
      {"system line to the message log",
       [](CHXO_UIEvent& u) {
         // An earlier case left "ab" in this area; without emptying it the text would not be "sys"
         // alone.
         u.SetWidgetText(68, 1, u"", 0, -1, 1, 0, 1);
         u.AddSystemMsg(u"sys", 3, 0xffff0000u, 1);
       },
       [](UIEventWidgetsTest& t, RecordingUIGame& g) {
         // Comparing the whole list also proves that the line went to one log and was written
         // once.
         EXPECT_EQ(g.Calls(), std::vector<std::string>{"WriteMessageLog \"sys\""});
         EXPECT_EQ(t.TextOf(68), u"sys");
       }},
      {"empty system line logs nothing", [](CHXO_UIEvent& u) { u.AddSystemMsg(u"", 0, 0, 1); },
       [](UIEventWidgetsTest&, RecordingUIGame& g) { EXPECT_TRUE(g.Calls().empty()); }},
      {"chat line to the chat log", [](CHXO_UIEvent& u) { u.AddChatLine(u"hi", 2, 0xff7fffffu, 1, 1); },
       [](UIEventWidgetsTest& t, RecordingUIGame& g) {
         // The same kind of line takes the other log here, and appears in area 78 instead of 68.
         EXPECT_EQ(g.Calls(), std::vector<std::string>{"WriteChatLog \"hi\""});
         EXPECT_EQ(t.TextOf(78), u"hi");
       }},
      {"chat line without log", [](CHXO_UIEvent& u) { u.AddChatLine(u"hi", 2, 0, 0, 0); },
       [](UIEventWidgetsTest&, RecordingUIGame& g) { EXPECT_TRUE(g.Calls().empty()); }},
  };
  for (const UtilityCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Needed for the exact comparisons, since it removes the calls logged by the case before.
    game.ClearCalls();
    c.act(*ui);
    c.check(*this, game);
  }
}

// The in-game project gives 150 to the message box and to the trade window's partner gold: the
// box opens as the message box and the gold is written into the trade window's text box.
using UIEventSharedIdTest = UIEventFixture;  // its own tree only
TEST_F(UIEventSharedIdTest, SharedIdOpensThePanelAndWritesTextIntoTheTextBoxOfThatId) {
  hx::data::UiProject p;
  // The second 100 tag follows window 136 and opens its child level, so the text box 150 becomes a
  // child of 136, while panel 150 stands beside 136 at the top. The two 101 tags close the levels
  // again.
  p.records = {hx::data::UiRecord::Tag(100), UiWidget(0, 150, 200, 200, 399, 299), UiWidget(0, 136, 0, 0, 199, 199),
               hx::data::UiRecord::Tag(100), UiWidget(8, 150, 10, 100, 109, 119), hx::data::UiRecord::Tag(101),
               hx::data::UiRecord::Tag(101)};
  Attach(p);
  // Both pointers are taken once, up front, because the id alone no longer says which of the two
  // is meant.
  CGUI_Widget* box = W(150);
  CGUI_Widget* gold = W(136)->GetChildList().front().get();
  ASSERT_EQ(box->GetKind(), GUI_KIND_PANEL);
  ASSERT_EQ(gold->GetKind(), GUI_KIND_TEXTBOX);
  // The panel with this id cannot hold text, so the write has to pass it by and reach the text
  // box.
  ui->SetWidgetTextA(150, "75");
  EXPECT_EQ(static_cast<CGUI_TextBox*>(gold)->GetText(), u"75");
  // Opening brings the box to the front (after the trade window in the tree): both stay found.
  for (int round = 0; round < 2; ++round) {
    // The first opening moves the panel behind window 136 in the child list, so the second round
    // starts from the other order and must still open the panel, not the text box.
    ui->ShowMessageBox(1, 0, 0, nullptr, 0);
    EXPECT_TRUE(box->IsVisible() && box->IsEnabled()) << round;
    ui->SetWidgetTextA(150, round == 0 ? "80" : "90");
    EXPECT_EQ(static_cast<CGUI_TextBox*>(gold)->GetText(), round == 0 ? u"80" : u"90");
    ui->ShowMessageBox(0, 0, 0, nullptr, 0);
    EXPECT_FALSE(box->IsVisible()) << round;
    // Closing by id 150 must hide the panel alone, although the text box has the same id.
    EXPECT_TRUE(gold->IsVisible()) << round;
  }
}

TEST_F(UIEventWidgetsTest, TextReadsRespectTheirCapacity) {
  ui->SetWidgetText(139, 0, u"abcdef", 6, -1, 1, 0, 1);
  char narrow[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(ui->GetTextA(139, 0, narrow, 0), 0);
  EXPECT_EQ(narrow[0], 'x');  // capacity 0 writes nothing
  // The 8-bit read keeps one place for the terminator: capacity 4 gives three characters and a
  // zero.
  EXPECT_EQ(ui->GetTextA(139, 0, narrow, 4), 3);
  EXPECT_STREQ(narrow, "abc");
  char16_t wide[3] = {};
  // The 16-bit read fills its whole capacity and adds no terminator, so the string below is built
  // with an explicit length.
  EXPECT_EQ(ui->GetTextW(139, 0, wide, 3), 3);
  EXPECT_EQ(std::u16string(wide, 3), u"abc");
}

TEST_F(UIEventWidgetsTest, OverflowingTextBecomesAUtf16ToolTip) {
  // Two units that do not fit in 8 bits, so a tip that went through narrow text would lose them.
  std::u16string text = u"\u4e2d\u6587";
  // Adds 20 times 12 units, 242 in all, which is far too long for one line of a box 299 wide.
  for (int i = 0; i < 20; ++i) text += u" a long line";
  static_cast<CGUI_TextBox*>(W(139))->SetEditable(0);  // a one-line label
  ui->SetWidgetText(139, 0, text.c_str(), static_cast<int32_t>(text.size()), -1, 1, 0, 0);
  // Without an overflow the handler would have no reason to set a tip, so the next check would
  // test nothing.
  ASSERT_TRUE(static_cast<CGUI_TextBox*>(W(139))->GetOverflow());
  EXPECT_EQ(W(139)->GetTooltip(), text);
  ui->EnableToolTips(0);
  // The short text fits, and the old tip goes away even though tips are switched off by now.
  ui->SetWidgetText(139, 0, u"x", 1, -1, 1, 0, 0);
  EXPECT_EQ(W(139)->GetTooltip(), u"");
  // The tip in place before this call has to survive; one made from string 5 would read "T5".
  ui->SetToolTipFromStringId(44, 5);
  EXPECT_EQ(W(44)->GetTooltip(), u"T1549");  // switched off: left alone
}

TEST_F(UIEventWidgetsTest, AColouredToolTipKeepsItsTextAndColour) {
  ui->SetColouredToolTip(44, u"Blade", 5, 0xFF00FF00u);
  EXPECT_EQ(W(44)->GetTooltip(), u"Blade");
  EXPECT_EQ(W(44)->GetTooltipColour(), 0xFF00FF00u);
  ui->SetColouredToolTip(44, u"", 0, 0xFFFF0000u);  // empty: cleared
  EXPECT_EQ(W(44)->GetTooltip(), u"");
  ui->EnableToolTips(0);
  // The tip was emptied just above, so a call that still worked would show up as "Axe".
  ui->SetColouredToolTip(44, u"Axe", 3, 0xFFFF7F00u);
  EXPECT_EQ(W(44)->GetTooltip(), u"");  // switched off: left alone
}

TEST_F(UIEventWidgetsTest, ScrollingATextAreaMovesItsTopLineAndScrollBarWithinItsLines) {
  for (int i = 0; i < 60; ++i) ui->AddTextAreaLine(68, u"line", 4, -1, 0, 0, 1);
  auto* area = static_cast<CGUI_TextArea*>(W(68));
  // A step far beyond the start stops at the first line, which gives the test a known position
  // wherever the added lines left the area.
  ui->ScrollTextArea(68, -0x7FFF);
  EXPECT_EQ(area->GetTopLine(), 1);
  ui->ScrollTextArea(68, 2);
  EXPECT_EQ(area->GetTopLine(), 3);
  EXPECT_EQ(area->GetScrollPos(), 2);
  // A step of zero keeps the position and does not jump to either end.
  ui->ScrollTextArea(68, 0);
  EXPECT_EQ(area->GetTopLine(), 3);
  // The far end is the last line standing at the top, so the top line equals the line count.
  ui->ScrollTextArea(68, 0x7FFF);
  EXPECT_EQ(area->GetTopLine(), area->GetLineCount());
  ui->ScrollTextArea(68, -10000);
  EXPECT_EQ(area->GetTopLine(), 1);
}

// ---- Flashes

TEST_F(UIEventWidgetsTest, FlashRestartsInItsSlotAndEndsAfterItsDuration) {
  ui->FlashWidget(44, 1, 1000, 0);
  EXPECT_EQ(ui->GetActiveFlashCount(), 1);
  EXPECT_TRUE(W(44)->IsBlinking());
  clock.Advance(600);
  // The second call starts the 1000 ms anew at 600, which moves the end from 1000 to 1600. The
  // checks fall at 1200, when the first flash would be over, and at exactly 1600, which already
  // counts as finished.
  ui->FlashWidget(44, 1, 1000, 0xff0000ffu);
  EXPECT_EQ(ui->GetActiveFlashCount(), 1);  // no second slot
  clock.Advance(600);
  ui->UpdateFlashes();
  EXPECT_TRUE(W(44)->IsBlinking());  // restarted 600 ms ago
  clock.Advance(400);
  ui->UpdateFlashes();
  EXPECT_FALSE(W(44)->IsBlinking());
  EXPECT_EQ(ui->GetActiveFlashCount(), 0);
}

TEST_F(UIEventWidgetsTest, FlashWithDurationZeroLastsUntilStopped) {
  ui->FlashWidget(49, 1, 0, 0);
  // Ten million milliseconds pass, so a zero taken as a time already over would end the flash
  // here.
  clock.Advance(10000000);
  ui->UpdateFlashes();
  EXPECT_TRUE(W(49)->IsBlinking());
  ui->FlashWidget(49, 0, 0, 0);
  EXPECT_FALSE(W(49)->IsBlinking());
  EXPECT_EQ(ui->GetActiveFlashCount(), 0);
  // Started again to show that clearing all flashes also stops one without an end, and stops its
  // widget blinking.
  ui->FlashWidget(49, 1, 0, 0);
  ui->ClearFlashes(1);
  EXPECT_FALSE(W(49)->IsBlinking());
}

TEST_F(UIEventWidgetsTest, FullFlashTableIgnoresNewFlashes) {
  std::vector<int32_t> ids;
  // 672 to 691 gives 20 ids and 24 to 33 another 10, which fills the 30 slots exactly. Duration
  // zero keeps any of them from running out during the test.
  for (int32_t id = 672; id <= 691; ++id) ids.push_back(id);
  for (int32_t id = 24; id <= 33; ++id) ids.push_back(id);
  ASSERT_EQ(ids.size(), 30u);
  for (int32_t id : ids) ui->FlashWidget(static_cast<uint32_t>(id), 1, 0, 0);
  EXPECT_EQ(ui->GetActiveFlashCount(), 30);
  // The refused flash must not touch the widget either; blinking without a slot, it would have
  // nothing to end it.
  ui->FlashWidget(44, 1, 0, 0);
  EXPECT_EQ(ui->GetActiveFlashCount(), 30);
  EXPECT_FALSE(W(44)->IsBlinking());
}

// ---- Name tags

TEST_F(UIEventWidgetsTest, FiftyNameTagsThenNone) {
  // A fresh table hands out its slots in rising order, 0 to 49, and then answers -1.
  for (int32_t i = 0; i < 50; ++i) EXPECT_EQ(ui->AllocNameTag(), i);
  EXPECT_EQ(ui->AllocNameTag(), -1);
  // Both numbers lie just outside the valid range and must not add a free slot.
  ui->FreeNameTag(-1);
  ui->FreeNameTag(50);
  EXPECT_EQ(ui->GetFreeNameTagCount(), 0);
  ui->FreeNameTag(7);
  // Freeing twice counts once; otherwise slot 7 could be handed to two owners.
  ui->FreeNameTag(7);
  EXPECT_EQ(ui->GetFreeNameTagCount(), 1);
  EXPECT_EQ(ui->AllocNameTag(), 7);
  const float half[3] = {1, 1, 1};
  ui->PlaceNameTag(-1, 1, half, CBRG_Matrix(), 0);  // nothing, no crash
  ui->SetNameTag(HXO_NameTagText{50, u"x", 1, 0, 0});
}

TEST_F(UIEventWidgetsTest, NameTagQuadSitsAboveTheProjectedBox) {
  ui->LoadNameTagShaders(&renderer);
  CBRG_Matrix projection;  // w = z
  // Starting from the identity, these two entries make w equal to z, so a point twice as far away
  // is drawn half as far from the middle.
  projection.m[2][3] = 1.0f;
  projection.m[3][3] = 0.0f;
  renderer.SetViewMatrix(CBRG_Matrix());
  renderer.SetProjectionMatrix(projection, 1);
  const int32_t slot = ui->AllocNameTag();
  ui->SetNameTag(HXO_NameTagText{slot, u"Name", 4, 0xffffff00u, 0});
  EXPECT_EQ(ui->GetOverlayCell(slot)->GetText(), u"Name");
  CBRG_Matrix object;
  object.SetTranslation(0.0f, 0.0f, 2.0f);
  // Centred at z = 2, the box reaches from 1.8 to 2.2. Its near upper edge, divided by 1.8, is the
  // highest on the screen and sets the height of the tag.
  const float half[3] = {0.2f, 0.2f, 0.2f};
  ui->PlaceNameTag(slot, 1, half, object, 10.0f);
  ASSERT_TRUE(ui->IsNameTagShown(slot));
  const float* v = ui->GetNameTagVertices(slot);
  // 640 x 480 viewport; corners divided by w (1.8 to 2.2): y from 240 - 240 * 0.2 / 1.8.
  const float top = 240.0f - 240.0f * 0.2f / 1.8f + 35.0f - 10.0f;
  // The corners run top left, top right, bottom right, bottom left, 225 wide around 320, the
  // middle of the viewport. Above, 240 * 0.2 / 1.8 is 26.667, so top is 213.333 + 35 - 10 =
  // 238.333, where 10 is the last argument of PlaceNameTag.
  const float xs[4] = {207.5f, 432.5f, 432.5f, 207.5f};
  const float ys[4] = {top, top, top + 18.0f, top + 18.0f};
  for (int c = 0; c < 4; ++c) {
    // A vertex takes 11 floats, so corner c starts at c * 11, with x, y and depth first. All four
    // corners share one depth.
    EXPECT_NEAR(v[c * 11 + 0], xs[c], 1e-3) << c;
    EXPECT_NEAR(v[c * 11 + 1], ys[c], 1e-3) << c;
    EXPECT_FLOAT_EQ(v[c * 11 + 2], v[2]);
  }
  const RenderItem& item = ui->GetNameTagItem(slot);
  // Two triangles over four corners: six indices, of which the first triangle starts at corner 0
  // and ends at corner 3.
  EXPECT_EQ(item.vertexCount, 4);
  EXPECT_EQ(item.indexCount, 6);
  EXPECT_EQ(item.primitiveCount, 2);
  EXPECT_EQ(item.indexData[0], 0);
  EXPECT_EQ(item.indexData[2], 3);
  // Behind the eye: no tag this frame.
  object.SetTranslation(0.0f, 0.0f, -2.0f);
  // Now w runs from -2.2 to -1.8. Dividing by a negative w would mirror the box onto the screen,
  // so the tag has to be dropped instead.
  ui->PlaceNameTag(slot, 1, half, object, 10.0f);
  EXPECT_FALSE(ui->IsNameTagShown(slot));
  ui->ReleaseNameTagShaders();
}

// ---- Placement

struct ClampCase {
  // How far a window may reach past the edges: with 20 its left side can go down to -20, and its
  // right side up to 20 beyond the screen width.
  int32_t margin;
  int32_t screenWidth;
  int32_t x;        // requested left
  int32_t expectX;  // with w = the window's width: a formula of the margin below
  int32_t pair;     // stored pair, -1 none
};

class UIEventClampTest : public ::testing::WithParamInterface<ClampCase>, public UIEventWidgetsTest {};

TEST_P(UIEventClampTest, MoveClampsToTheMarginsAndStoresByWidth) {
  const ClampCase& c = GetParam();
  // Blanks all stored places first, so a write to the wrong pair would be noticed.
  for (auto& group : game.settings.positions)
    for (int32_t& v : group) v = HXO_UIWindowSettings::kNoPosition;
  game.marginX = game.marginY = c.margin;
  game.screenWidth = c.screenWidth;
  game.screenHeight = 600;
  const int32_t w = Width(66);
  DebugCapture capture;
  // The top of -500 lies beyond the limit for each margin used, so it always ends at minus the
  // margin; only x varies between the cases.
  ui->MoveCanvas(W(66), c.x, -500, 0);
  // For width 800 and margin 20, a request for 900 ends at 820 minus the window's width.
  const int32_t expectX = c.expectX == 1 ? c.screenWidth + c.margin - w : c.expectX;
  EXPECT_EQ(Left(66), expectX);
  EXPECT_EQ(Top(66), -c.margin);
  if (c.pair >= 0) {
    EXPECT_EQ(game.settings.positions[0][c.pair], expectX);
    EXPECT_EQ(game.settings.positions[0][c.pair + 1], -c.margin);
    // 2 - pair names the other pair: 0 gives 2 and 2 gives 0. Width 800 stores in pair 0, while
    // 1024 and 1280 store in pair 2.
    EXPECT_EQ(game.settings.positions[0][2 - c.pair], HXO_UIWindowSettings::kNoPosition);
  } else {
    EXPECT_EQ(game.settings.positions[0][0], HXO_UIWindowSettings::kNoPosition);
    EXPECT_EQ(game.settings.positions[0][2], HXO_UIWindowSettings::kNoPosition);
    // Width 1000 belongs to no pair. The window still moves, but nothing is stored and the handler
    // reports it, here when saving and below when placing.
    EXPECT_TRUE(capture.Has("CHXO_UIEvent::UpdateUISettings() - Could not get proper screen res!!!\n"));
    ui->SetCanvasPos(W(66));
    EXPECT_TRUE(capture.Has("CHXO_UIEvent::SetCanvasPos() - Could not get proper screen res!!!\n"));
  }
}

// expectX 1 stands for "the right edge at the width plus the margin".
INSTANTIATE_TEST_SUITE_P(Margins, UIEventClampTest,
                         ::testing::Values(ClampCase{0, 800, -50, 0, 0}, ClampCase{20, 800, -50, -20, 0},
                                           ClampCase{0, 800, 790, 1, 0}, ClampCase{20, 800, 900, 1, 0},
                                           ClampCase{0, 1024, 5000, 1, 2}, ClampCase{20, 1280, 5000, 1, 2},
                                           ClampCase{20, 1280, 300, 300, 2}, ClampCase{0, 1000, 300, 300, -1}));

TEST_F(UIEventWidgetsTest, StoredPlaceIsUsedWhenTheWindowOpens) {
  // Group 4 serves both the stash and the loot window. The screen is 1024 wide, so elements 2 and
  // 3 are the ones read.
  game.settings.positions[4][2] = 50;
  game.settings.positions[4][3] = 60;
  ui->ShowStashWindow(1, 1, 1);
  EXPECT_EQ(Left(107), 50);
  EXPECT_EQ(Top(107), 60);
  EXPECT_TRUE(Shown(133));
  EXPECT_TRUE(Shown(135));
  EXPECT_EQ(ui->GetCheck(134), 1);
  EXPECT_EQ(ui->GetCheck(133), 0);
  // Moves the widget directly, so the stored place is still 50, 60 until the stash closes.
  W(107)->MoveTo(70, 80);
  ui->ShowLootWindow(1, 1);  // closes the stash, saving its place
  EXPECT_FALSE(ui->IsWindowFlagSet(UIWIN_STASH));
  EXPECT_TRUE(ui->IsWindowFlagSet(UIWIN_LOOT));
  EXPECT_EQ(Left(163), 50);  // placed before the stash closed
  EXPECT_EQ(game.settings.positions[4][2], 70);  // the stash's place, saved as it closed
  ui->ShowStashWindow(1, -1, 1);
  EXPECT_FALSE(ui->IsWindowFlagSet(UIWIN_LOOT));
  EXPECT_TRUE(Hidden(133));
  EXPECT_TRUE(Hidden(135));
  // A stored 0xFEEDFACE leaves the window where it is.
  game.settings.positions[4][3] = HXO_UIWindowSettings::kNoPosition;
  ui->ShowStashWindow(0, -1, 0);
  // Neither number matches a stored place, so a left of 5 below shows that opening did not move
  // the window.
  W(107)->MoveTo(5, 6);
  ui->ShowStashWindow(1, 0, 0);
  EXPECT_EQ(Left(107), 5);
}

// The game closes the loot and stash windows together when the character walks away: whichever
// is open closes with its place saved, and the pair then reads closed.
struct ContainerCase {
  // Becomes the end of the test's name, so it may hold only letters and digits.
  const char* name;
  bool stash;
  HXO_UIWindow flag;
};
class UIEventContainerTest : public ::testing::WithParamInterface<ContainerCase>, public UIEventWidgetsTest {};
TEST_P(UIEventContainerTest, ClosingTheContainersClosesTheOpenOneAndSavesItsPlace) {
  const ContainerCase& c = GetParam();
  // The pair has to read closed at the start, or the checks below would prove nothing.
  EXPECT_EQ(ui->IsWindowOpen(kUiContainers), 0);
  if (c.stash)
    ui->ShowStashWindow(1, 0, 1);
  else
    ui->ShowLootWindow(1, 1);
  const uint32_t window = c.stash ? 107 : 163;
  EXPECT_NE(ui->IsWindowOpen(kUiContainers), 0);
  // Moved without the handler's knowledge, so the saved 70 can only come from reading the window's
  // place as it closes.
  W(window)->MoveTo(70, 80);
  ui->ShowWindow(kUiContainers, 0);
  EXPECT_FALSE(ui->IsWindowFlagSet(c.flag));
  EXPECT_EQ(ui->IsWindowOpen(kUiContainers), 0);
  EXPECT_EQ(game.settings.positions[4][2], 70);
  // Closing with nothing open changes nothing.
  game.settings.positions[4][2] = 5;
  ui->ShowWindow(kUiContainers, 0);
  EXPECT_EQ(game.settings.positions[4][2], 5);
}
INSTANTIATE_TEST_SUITE_P(Windows, UIEventContainerTest,
                         ::testing::Values(ContainerCase{"Stash", true, UIWIN_STASH}, ContainerCase{"Loot", false, UIWIN_LOOT}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UIEventWidgetsTest, TitleBarDragMovesByTheCursorStep) {
  ui->ShowSystemMsgWindow(1, 0, 0);
  W(66)->MoveTo(100, 100);
  // From 200, 200 to the event's 230, 190 is a step of +30, -10, which takes the window from 100,
  // 100 to 130, 90. The event goes to title bar 69, but window 66 is what moves.
  game.prevX = 200, game.prevY = 200;
  game.leftDown = 1;
  GUIPoint p{230, 190};
  EXPECT_EQ(ui->OnEvent(69, GUI_EV_MOUSEMOVE, &p, W(69)), 1);
  EXPECT_EQ(Left(66), 130);
  EXPECT_EQ(Top(66), 90);
  // The drag itself stores the place, without waiting for the window to close.
  EXPECT_EQ(game.settings.positions[0][2], 130);
  // With the button up the same event must leave the window alone, however far the cursor went.
  game.leftDown = 0;
  p = {300, 300};
  ui->OnEvent(69, GUI_EV_MOUSEMOVE, &p, W(69));
  EXPECT_EQ(Left(66), 130);
  ui->OnEvent(69, GUI_EV_LBUTTONDOWN, &p, W(69));
  // The last child is the front one, so pressing the title bar also raises its window.
  EXPECT_EQ(ui->GetRoot()->GetChildList().back().get(), W(66));
  EXPECT_GE(game.suppressed, 1);
}

TEST_F(UIEventWidgetsTest, WindowOrderMovesToTheFrontOrTheBack) {
  // Mode 1 moves a window to the end of the child list, which is the front, and mode 2 to its
  // beginning.
  ui->SetWindowOrder(805, 1);
  EXPECT_EQ(ui->GetRoot()->GetChildList().back().get(), W(805));
  ui->SetWindowOrder(805, 2);
  EXPECT_EQ(ui->GetRoot()->GetChildList().front().get(), W(805));
  // Mode 3 is neither of the two and leaves the order as it was.
  ui->SetWindowOrder(805, 3);
  EXPECT_EQ(ui->GetRoot()->GetChildList().front().get(), W(805));
}

TEST_F(UIEventWidgetsTest, PopupNearTheBottomRightOpensUpAndLeft) {
  const int32_t fullHeight = Height(671);
  const int32_t width = Width(671);
  int32_t rows = 0;
  // Three entries are shown, so rows 4 to 10, ids 678 to 690, are the hidden ones whose height has
  // to go.
  for (int32_t k = 4; k <= 10; ++k) rows += Height(670 + 2 * k);
  // On a 1024 x 768 screen only 4 by 8 remain beside this point, so the menu has to open to the
  // other side on both axes, with its right and bottom edges at the cursor.
  ui->ShowPopupMenu(1, 3, 1020, 760);
  EXPECT_TRUE(Shown(672));
  EXPECT_TRUE(Shown(677));
  EXPECT_TRUE(Hidden(678));
  EXPECT_TRUE(Hidden(690));
  EXPECT_EQ(Left(671), 1020 - width);
  EXPECT_EQ(Top(671), 760 - (fullHeight - rows));
  EXPECT_EQ(Height(671), fullHeight - rows);  // the hidden rows' space is no longer the menu's
  EXPECT_EQ(Width(671), width);
  EXPECT_EQ(ui->GetRoot()->GetChildList().back().get(), W(671));
  // Near the top-left corner: clamped to 0, and all ten rows' height again.
  ui->ShowPopupMenu(1, 20, -30, -40);
  EXPECT_EQ(Left(671), 0);
  EXPECT_EQ(Top(671), 0);
  // The full height is back, so the shrinking starts from the original size on each opening and
  // does not add up.
  EXPECT_EQ(Height(671), fullHeight);
  EXPECT_TRUE(Shown(690));  // clamped to 10 entries
}

TEST_F(UIEventWidgetsTest, PartyWindowShowsARowPerMember) {
  ui->ShowPartyWindow(1, 1, 3);
  // Listed one by one because the ids are not evenly spaced: 5 from the first to the second, 4
  // after that.
  const int32_t rows[9] = {1193, 1198, 1202, 1206, 1210, 1214, 1218, 1222, 1226};
  for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(Shown(rows[i]), i < 3) << rows[i];
  // Twelve members exceed the nine rows; all rows show and the rest is ignored.
  ui->ShowPartyWindow(1, 1, 12);
  for (int32_t row : rows) EXPECT_TRUE(Shown(row)) << row;
}

TEST_F(UIEventWidgetsTest, OptionsWindowShowsOnePage) {
  ui->ShowOptionsWindow(1, 1, 0);
  EXPECT_TRUE(Shown(233));
  EXPECT_TRUE(Hidden(189));
  EXPECT_TRUE(Hidden(1116));
  // The tab boxes follow the page: 239 belongs to page 1, and the others must not stay checked.
  EXPECT_EQ(ui->GetCheck(239), 1);
  EXPECT_EQ(ui->GetCheck(238), 0);
  EXPECT_EQ(ui->GetOptionsPage(), 1u);
  // An unknown page keeps the one that was open instead of leaving the window empty.
  ui->ShowOptionsWindow(1, 4, 0);  // no such page
  EXPECT_TRUE(Shown(233));
  EXPECT_EQ(ui->GetOptionsPage(), 1u);
  ui->ShowOptionsWindow(0, 0, 0);
  // Closing hides all four page panels, not just the one on show.
  for (int32_t id : {189, 233, 211, 1116}) EXPECT_TRUE(Hidden(id)) << id;
  EXPECT_FALSE(ui->IsWindowFlagSet(UIWIN_OPTIONS));
}

TEST_F(UIEventWidgetsTest, InfoReaderCloseClearsItsListAndThePendingFlag) {
  ui->ShowInfoWindow(1, 1, 1);
  ui->AddInfoText(u"hello", 5, int32_t{3}, uint32_t{0}, 0, 1);
  // Drops what opening and filling logged, so the list below holds only the calls made by the
  // click.
  game.ClearCalls();
  Click(666);
  EXPECT_FALSE(ui->IsWindowFlagSet(UIWIN_INFO));
  EXPECT_EQ(TextOf(670), u"");
  // The exact list also fixes the order: the pending message is cleared before the event goes out.
  EXPECT_EQ(game.Calls(), (std::vector<std::string>{"ClearPendingNpcMessage", "PostGameEvent 9 665"}));
}

}  // namespace
}  // namespace hx::test
