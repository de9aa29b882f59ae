// Text box layout with a fixed-width measurer: wrapping, hidden line-end spaces, escapes,
// overflow, dropped lines, backspace, password, tags, both top-line rules and bad values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "gui/RangeBar.h"
#include "gui/TextArea.h"
#include "gui/TextBox.h"
#include "tests/gui/FakeFont.h"
#include "tests/gui/GuiTestSupport.h"

namespace hx::test {
namespace {

std::u16string Text(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

class TextBoxLayoutTest : public ::testing::Test {
 protected:
  // A box of width x height at (0, 0): font 10 x 14, margins and gaps 0 but the line gap 1.
  void Make(float width, float height, int32_t maxLines, int editable = 0) {
    box.Setup(nullptr, MakeQuad(0, 0, width - 1, height - 1));
    box.SetFont(&font);
    box.SetFontHeight(14);
    box.SetLeftMargin(0);
    box.SetCharGap(0);
    box.SetLineGap(1);
    box.SetEditable(editable);
    box.SetListener(&listener);
    // The cell pool depends on the width, the font height and the line gap, so the line count is
    // set after them.
    box.SetMaxLines(maxLines);
  }
  void Insert(const std::string& ascii) {
    const std::u16string text = Text(ascii);
    box.InsertText(text.data(), static_cast<int32_t>(text.size()), 0);
  }
  std::vector<int32_t> TextChanges() const {
    std::vector<int32_t> tops;
    for (const GuiEventRecord& e : listener.events)
      if (e.code == GUI_EV_TEXTCHANGED) tops.push_back(e.a);
    return tops;
  }

  FakeFont font;
  RecordingListener listener;
  CGUI_TextBox box;
};

// A line holds ten cells of 10 pixels. The d would be the eleventh, so the whole word moves down
// and d ends at x 40. The first line starts at y 1 and each further one 14 + 1 lower, hence 16.
// The space before the wrap stays in the text.
TEST_F(TextBoxLayoutTest, WrapsTheWordAfterTheLastSpace) {
  Make(100, 150, 10);
  Insert("hello world foo");
  EXPECT_EQ(box.GetLineCount(), 2);
  const auto& cells = box.GetCells();
  EXPECT_EQ(cells[6].character, u'w');
  EXPECT_EQ(cells[6].x, 0);
  EXPECT_EQ(cells[6].y, 16);
  EXPECT_EQ(cells[10].x, 40);  // 'd'
  EXPECT_EQ(box.GetTextWithLineBreaks(), u"hello \r\nworld foo");
}

// A text replaced by one of the same size lies in the same cell storage, past the first block
// too (a freed block given back to the heap would come back elsewhere), and CopyText reads it.
TEST_F(TextBoxLayoutTest, TextReplacedByOneOfTheSameSizeKeepsItsCellStorage) {
  Make(400, 20, 1);
  Insert("Position: 1234, 5678");
  const std::vector<const GUITextCell*> before = {&box.GetCells()[0], &box.GetCells()[19]};
  for (const char* next : {"Position: 1235, 5678", "Position: 9999, 1111"}) {
    // Cells 0 and 19 are the first and last of the 20 characters, so both ends of the storage are
    // compared.
    box.ClearText();
    Insert(next);
    EXPECT_EQ(&box.GetCells()[0], before[0]) << next;
    EXPECT_EQ(&box.GetCells()[19], before[1]) << next;
    char16_t copied[32] = {};
    ASSERT_EQ(box.CopyText(copied, 32), 20);
    EXPECT_EQ(std::u16string(copied, 20), Text(next));
    EXPECT_EQ(box.CopyText(copied, 4), 4);  // cut to the room given
  }
}

// Ten letters fill the line, so the space does not fit. Instead of opening a line it takes the
// place of the last letter, at x 90, and is not drawn. It still has its cell, so 13 cells give 12
// visible ones.
TEST_F(TextBoxLayoutTest, SpaceAtTheLineEndIsHiddenInThePreviousPlace) {
  Make(100, 150, 10);
  Insert("aaaaaaaaaa bb");
  const auto& cells = box.GetCells();
  EXPECT_EQ(cells[10].visible, 0);
  EXPECT_EQ(cells[10].x, 90);
  EXPECT_EQ(cells[11].x, 0);
  EXPECT_EQ(cells[11].y, 16);
  EXPECT_EQ(box.GetVisibleCount(), 12);
  EXPECT_EQ(box.GetLineCount(), 2);
}

// A backslash followed by n is a break, while another pair such as \x stays as two characters. The
// second break would leave a line without cells, so a space is put there; B is then cell 2 on the
// third line, at 1 + 2 * 15 = 31.
TEST_F(TextBoxLayoutTest, EscapedBreaksMakeThreeLinesWithASpaceLine) {
  Make(100, 150, 10);
  box.InsertText(u"A\\n\\nB\\x", 8, 0);
  EXPECT_EQ(box.GetLineCount(), 3);
  EXPECT_EQ(box.GetText(), u"A B\\x");
  EXPECT_EQ(box.GetCells()[2].y, 31);
}

// Ten characters fit and the eleventh sets the overflow state. From then on inserts are dropped
// until ClearText resets it.
TEST_F(TextBoxLayoutTest, OneLineBoxOverflowsAndKeepsTheFitCount) {
  Make(100, 20, 1);
  Insert("abcdefghijklmno");
  EXPECT_NE(box.GetOverflow(), 0);
  EXPECT_EQ(box.GetLength(), 10);
  EXPECT_EQ(box.GetFitCount(), 10);
  Insert("more");
  EXPECT_EQ(box.GetLength(), 10);
  box.ClearText();
  EXPECT_EQ(box.GetOverflow(), 0);
}

// After a one-line box has overflowed, no insert path (text, escaped break, space after a
// break, icon character) may start a second line or add a cell.
enum class InsertPath { kText, kBreakThenText, kBreakThenSpace, kSpaceTwice, kIcon };
class OverflowedBoxTest : public TextBoxLayoutTest, public ::testing::WithParamInterface<InsertPath> {};

TEST_P(OverflowedBoxTest, OneLineBoxHoldsOneLineOnEveryInsertPath) {
  Make(100, 20, 1);
  Insert("abcdefghijklmno");
  ASSERT_NE(box.GetOverflow(), 0);
  // The paths differ in what could open a second line: a break acts on the character after it, so
  // it is followed once by text and once by a space.
  switch (GetParam()) {
    case InsertPath::kText: Insert("xyz"); break;
    case InsertPath::kBreakThenText: Insert("\\nxyz"); break;
    case InsertPath::kBreakThenSpace:
      Insert("\\n");
      box.AppendSpace();
      break;
    case InsertPath::kSpaceTwice:
      box.AppendSpace();
      box.AppendSpace();
      break;
    case InsertPath::kIcon: box.InsertChar(u'#'); break;
  }
  EXPECT_EQ(box.GetLineCount(), 1);
  EXPECT_EQ(box.GetLength(), 10);
}
INSTANTIATE_TEST_SUITE_P(Paths, OverflowedBoxTest,
                         ::testing::Values(InsertPath::kText, InsertPath::kBreakThenText, InsertPath::kBreakThenSpace,
                                           InsertPath::kSpaceTwice, InsertPath::kIcon));

// Top lines count from 1, and a view of 30 rows holds two lines of 15. With three lines the top is
// therefore 2. An editable box reports every character, so a, b and c give three events, while the
// breaks give none.
TEST_F(TextBoxLayoutTest, EditableTopLineFollowsTheLastLineWithEveryCharacter) {
  Make(100, 30, 10, 1);  // two lines per view
  Insert("a\\nb\\nc");
  EXPECT_EQ(box.GetLinesPerView(), 2);
  EXPECT_EQ(box.GetTopLine(), 2);
  EXPECT_EQ(TextChanges(), (std::vector<int32_t>{1, 1, 2}));
  box.Backspace();  // the first character of the last line: the line goes
  EXPECT_EQ(box.GetLineCount(), 2);
  EXPECT_EQ(box.GetTopLine(), 1);
  EXPECT_EQ(TextChanges().back(), 1);
}

TEST_F(TextBoxLayoutTest, ListTopLineFollowsOnlyAViewAtTheBottom) {
  Make(100, 30, 10);
  Insert("a\\nb\\nc");
  EXPECT_EQ(box.GetTopLine(), 2);
  box.SetTopLine(1);  // scrolled up: a new line moves the top by one
  Insert("\\nd");
  EXPECT_EQ(box.GetTopLine(), 2);
  Insert("e");  // same line count: nothing
  EXPECT_EQ(TextChanges(), (std::vector<int32_t>{1, 2, 2}));
}

TEST_F(TextBoxLayoutTest, BackspaceOnEmptyDoesNothing) {
  Make(100, 150, 10, 1);
  box.Backspace();
  EXPECT_TRUE(listener.events.empty());
  EXPECT_EQ(box.GetLength(), 0);
}

// The two getters differ for a password box: GetText returns what was entered, and
// GetTextWithLineBreaks returns what is shown.
TEST_F(TextBoxLayoutTest, PasswordShowsStarsButKeepsTheText) {
  Make(100, 150, 10, 1);
  box.SetPassword(1);
  Insert("secret");
  EXPECT_EQ(box.GetText(), u"secret");
  EXPECT_EQ(box.GetTextWithLineBreaks(), u"******");
}

// Typed characters are taken as they are, so a backslash and an n stay two characters where
// InsertText would make a break. The limit of 3 then drops the y.
TEST_F(TextBoxLayoutTest, TypeCharStopsAtTheLimitWithoutEscapes) {
  Make(100, 150, 10, 1);
  box.SetCharLimit(3);
  box.TypeChar(u'\\');
  box.TypeChar(u'n');
  box.TypeChar(u'x');
  box.TypeChar(u'y');
  EXPECT_EQ(box.GetText(), u"\\nx");
}

// The box starts in hover mode 2, so the first move highlights nothing. Row 5 lies in the first
// line and row 20 in the second. A press on tag 7 released over tag 8 selects nothing; a press and
// release on tag 8 do.
TEST_F(TextBoxLayoutTest, HoverModeTwoNeverHighlightsAndClicksNeedTheSameTag) {
  Make(100, 150, 10);
  box.SetInsertTag(7);
  Insert("aaa");
  box.AppendSpace();
  box.SetInsertTag(8);
  Insert("bbb");
  box.InputMouseMove(5, 5);
  EXPECT_EQ(box.GetHighlightedTag(), -1);
  box.SetHoverMode(0);
  box.InputMouseMove(5, 5);
  EXPECT_EQ(box.GetHighlightedTag(), 7);
  box.InputLButtonDown(5, 5);
  box.InputMouseMove(5, 20);  // over the second line's tag
  box.InputLButtonUp(5, 20);
  for (const GuiEventRecord& e : listener.events) EXPECT_NE(e.code, GUI_EV_LINESELECTED);
  box.InputLButtonDown(5, 20);
  box.InputLButtonUp(5, 20);
  ASSERT_EQ(listener.events.back().code, GUI_EV_LBUTTONUP);
  // The selection is sent just before the button event, so it is the last but one.
  EXPECT_EQ(listener.events[listener.events.size() - 2].code, GUI_EV_LINESELECTED);
  EXPECT_EQ(listener.events[listener.events.size() - 2].a, 8);
}

// ---- Text areas ---------------------------------------------------------------------------

class TextAreaLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The scroll bar takes 12 of the 112 columns, which leaves ten characters of 10 pixels for
    // each line of text.
    area.Setup(nullptr, MakeQuad(0, 0, 111, 149));  // text part 100 x 150: ten lines of 15
    area.SetScrollBar(2);
    CGUI_TextBox* text = area.GetTextBox();
    text->SetFont(&font);
    text->SetFontHeight(14);
    text->SetLeftMargin(0);
    text->SetCharGap(0);
    text->SetLineGap(1);
    text->SetEditable(0);
    text->SetMaxLines(100);
    area.SetListener(&listener);
  }
  void AddLine(const std::string& ascii) {
    const std::u16string line = Text(ascii);
    area.AddTaggedText(line.data(), static_cast<int32_t>(line.size()), 1);
  }

  FakeFont font;
  RecordingListener listener;
  CGUI_TextArea area;
};

TEST_F(TextAreaLayoutTest, TheHundredAndFirstLineDropsTheFirstAndTheScrollMaximumStays90) {
  for (int i = 1; i <= 101; ++i) AddLine(std::to_string(i));
  EXPECT_EQ(area.GetTextBox()->GetLinesPerView(), 10);
  EXPECT_EQ(area.GetLineCount(), 100);
  EXPECT_EQ(area.GetScrollBar()->GetMax(), 90);
  EXPECT_EQ(area.GetTextWithLineBreaks().substr(0, 5), u"2\r\n3\r");
  EXPECT_EQ(area.GetTopLine(), 91);
  EXPECT_EQ(area.GetScrollPos(), 90);
}

// The cells of dropped lines have to be used again: the text stays at least one cell below the
// pool size however many lines pass through.
TEST_F(TextAreaLayoutTest, TenThousandLinesFlowThroughAHundredLineArea) {
  for (int i = 0; i < 10000; ++i) AddLine("line " + std::to_string(i));
  EXPECT_EQ(area.GetLineCount(), 100);
  const std::u16string text = area.GetText();
  EXPECT_EQ(text.substr(text.size() - 9), u"line 9999");
  EXPECT_LE(area.GetTextBox()->GetLength(), area.GetTextBox()->GetPoolSize() - 1);
}

TEST_F(TextAreaLayoutTest, ScrollingMovesTheTopLineAndSelectionsReachTheListener) {
  area.SetId(44);
  for (int i = 1; i <= 30; ++i) AddLine(std::to_string(i));
  area.SetScrollPos(4);
  EXPECT_EQ(area.GetTopLine(), 5);
  area.GetTextBox()->SetHoverMode(0);
  area.InputMouseMove(5, 2);
  area.InputLButtonDown(5, 2);
  area.InputLButtonUp(5, 2);
  bool selected = false;
  for (const GuiEventRecord& e : listener.events) selected = selected || (e.id == 44 && e.code == GUI_EV_LINESELECTED);
  EXPECT_TRUE(selected);
}

// The colour belongs to the added text alone; the next insert takes the box's own colour again and
// continues on the same line.
TEST_F(TextAreaLayoutTest, ColouredTextTakesItsColourThenTheDefault) {
  area.GetTextBox()->SetTextColour(0xff00ff00);
  area.AddColouredText(u"ab", 2, 0xffff0000);
  area.InsertText(u"c", 1, 0);
  const auto& cells = area.GetTextBox()->GetCells();
  EXPECT_EQ(cells[0].colour, 0xffff0000u);
  EXPECT_EQ(cells[2].colour, 0xff00ff00u);
  EXPECT_EQ(area.GetLineCount(), 1);
}

// ---- Bad values ---------------------------------------------------------------------------

TEST(TextBoxValueTest, PoolFormulasAreBoundedAndTheLimitFitsThePool) {
  // The character limit is cut to one cell less than the pool, so 255 becomes 15 for a pool of 16
  // and 95 for one of 96.
  CGUI_TextBox narrow;
  narrow.Setup(nullptr, MakeQuad(0, 0, 3, 20));  // narrower than one character
  narrow.SetFontHeight(14);
  narrow.SetCharLimit(255);
  EXPECT_EQ(narrow.GetPoolSize(), 16);
  EXPECT_EQ(narrow.GetCharLimit(), 15);

  CGUI_TextBox box;
  box.Setup(nullptr, MakeQuad(0, 0, 99, 20));
  box.SetFontHeight(14);
  box.SetLineGap(1);
  box.SetCharLimit(255);
  EXPECT_EQ(box.GetPoolSize(), 96);
  EXPECT_EQ(box.GetCharLimit(), 95);

  // A line count this large times any cells per line above one overflows int32, so the pool size
  // has to be capped.
  CGUI_TextBox huge;
  huge.Setup(nullptr, MakeQuad(0, 0, 499, 20));
  huge.SetMaxLines(std::numeric_limits<int32_t>::max());
  EXPECT_EQ(huge.GetPoolSize(), CGUI_TextBox::kMaxPoolCells);

  CGUI_TextBox zero;
  zero.Setup(nullptr, MakeQuad(0, 0, 99, 20));
  // The setters bring bad values into range: a font height of 0 becomes 1 and the gap stops at
  // -512. Their sum is still negative, and dividing by it has to be avoided.
  zero.SetFontHeight(0);
  zero.SetLineGap(-100000);
  EXPECT_EQ(zero.GetFontHeight(), 1);
  EXPECT_EQ(zero.GetLineGap(), -512);
  zero.SetMaxLines(2);  // divisor below 1 counts as 1
  EXPECT_EQ(zero.GetPoolSize(), 100 * 4 * 8);
}

TEST(TextBoxValueTest, TopLineOutsideTheLinesHitsNothing) {
  FakeFont font;
  CGUI_TextBox box;
  box.Setup(nullptr, MakeQuad(0, 0, 99, 99));
  box.SetFont(&font);
  box.SetMaxLines(5);
  box.SetInsertTag(3);
  box.InsertText(u"abc", 3, 0);
  box.SetHoverMode(0);
  // The text has one line, so 1 is the sole valid top line. The values lie below, just past and
  // far past it, and none may lead to a read outside the lines. The mouse move after each change
  // makes the box look up the tag again.
  for (int32_t top : {0, -5, 2, 1000}) {
    box.SetTopLine(top);
    box.InputMouseMove(5, 5);
    EXPECT_EQ(box.TagUnderCursor(), -1) << top;
  }
  box.SetTopLine(1);
  box.InputMouseMove(5, 5);
  EXPECT_EQ(box.TagUnderCursor(), 3);
}

}  // namespace
}  // namespace hx::test
