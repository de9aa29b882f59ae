// Phonetic input over a small table built here: the three lookups, pages of eight with their
// marks, choosing with digits and the space bar, Backspace, the six-letter limit and a table
// larger than the result buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/Manager.h"
#include "gui/Phonetic.h"
#include "gui/TextArea.h"
#include "gui/TextBox.h"
#include "gui/Window.h"
#include "tests/gui/FakeFont.h"
#include "tests/gui/GuiTestSupport.h"

namespace hx::test {
namespace {

// Letters a-z ('z' and 'h' have symbols), then words; candidates are runs of CJK units.
std::vector<PhoneticEntry> SmallTable() {
  std::vector<PhoneticEntry> entries;
  // The letters fill the first 26 places in order, so the entry of a letter is found at c - 'a',
  // as the next two lines do.
  for (char16_t c = u'a'; c <= u'z'; ++c) entries.push_back({0, std::u16string(1, c), 0, u""});
  entries[u'z' - u'a'].candidates = u"\u3117";
  entries[u'h' - u'a'].candidates = u"\u310f";
  // Gives n consecutive units, so a candidate's place can be read from its code: run(0x4e00, 10)
  // is 4E00 to 4E09.
  auto run = [](char16_t first, int n) {
    std::u16string s;
    for (int i = 0; i < n; ++i) s += static_cast<char16_t>(first + i);
    return s;
  };
  entries.push_back({0, u"zhong", 0, run(0x4e00, 10)});
  entries.push_back({0, u"ma", 0, u"\u5988\u9a6c"});
  entries.push_back({0, u"zhongguo", 0, run(0x4f00, 7)});  // 17 for "zhong" in prefix mode
  entries.push_back({0, u"zu", 0, u"\u7ec4"});
  entries.push_back({0, u"zhu", 0, u"\u4f4f"});
  entries.push_back({0, u"", 0, u"\u9519"});  // skipped
  entries.push_back({0, u"mao", 0, u"\u732b"});
  return entries;
}

// Wires one input to a key box, a candidate box and a target box that receives the chosen
// characters.
class PhoneticTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(input.GetTable().Build(SmallTable()));
    for (CGUI_TextBox* box : {&keyBox, &candidates, &target}) {
      // The boxes are very wide so that no candidate line wraps and the texts can be compared
      // whole.
      box->Setup(nullptr, MakeQuad(0, 0, 3999, 199));
      box->SetFont(&font);
      box->SetFontHeight(14);
      box->SetMaxLines(10);
    }
    input.SetWidgets(&keyBox, &candidates, nullptr);
    input.SetActive(1);
  }
  // Sends the keys one at a time and ignores the results; tests that care whether a key was used
  // call HandleKey themselves.
  void Type(const std::string& keys) {
    for (char c : keys) input.HandleKey(static_cast<char16_t>(c), &target);
  }

  // The font is declared before the boxes and the boxes before the input, so whatever is pointed
  // to is destroyed later than what points to it.
  FakeFont font{10, 14, 10};
  CGUI_TextBox keyBox, candidates, target;
  CGUI_PhoneticInput input;
};

TEST_F(PhoneticTest, PrefixExactAndFirstAndLastLookupsFindTheirEntries) {
  PhoneticTable& t = input.GetTable();
  // "zhong" gives 10 and "zhongguo" 7. Results follow the table order, so index 10 is the first
  // candidate of the second word.
  EXPECT_EQ(t.FindByPrefix(u"zhong", 5), 17);
  EXPECT_EQ(t.GetResult()[0], 0x4e00);
  EXPECT_EQ(t.GetResult()[10], 0x4f00);
  // The shorter prefix also takes in "zhu": 17 + 1 = 18.
  EXPECT_EQ(t.FindByPrefix(u"zh", 2), 18);
  // The exact lookup leaves out "zhongguo", and "zhon" finds nothing because no entry has exactly
  // that key.
  EXPECT_EQ(t.FindExact(u"zhong", 5), 10);
  EXPECT_EQ(t.FindExact(u"zhon", 4), 0);
  EXPECT_EQ(t.FindByFirstAndLast(u"mo", 2), 1);  // "mao"
  EXPECT_EQ(t.GetResult()[0], 0x732b);
  EXPECT_EQ(t.FindByFirstAndLast(u"zu", 2), 2);  // "zu" and "zhu"
  EXPECT_EQ(t.FindByFirstAndLast(u"z", 1), 0);  // waits for the last letter
  EXPECT_EQ(t.FindByPrefix(u"q", 1), 0);  // letter without entries
}

TEST_F(PhoneticTest, FiveLettersShowSymbolsAndTheFirstPageAndASeventhLetterIsIgnored) {
  Type("ZHONG");
  // Capitals are accepted as small letters. The key box shows the symbol for z and h and the plain
  // letter where the table has none.
  EXPECT_EQ(keyBox.GetText(), u"\u3117\u310fong");
  EXPECT_EQ(input.GetCandidateCount(), 17);
  // A closing > says that more pages follow; a full page holds eight candidates.
  EXPECT_EQ(candidates.GetText(), u"1.\u4e00 2.\u4e01 3.\u4e02 4.\u4e03 5.\u4e04 6.\u4e05 7.\u4e06 8.\u4e07 >");
  // The g is the sixth letter and is kept, the x would be the seventh and is dropped. Such a
  // letter still counts as used, so the text box does not get it.
  Type("gx");
  EXPECT_EQ(input.GetKey(), u"zhongg");
  EXPECT_EQ(input.HandleKey(u'q', &target), 1);
  EXPECT_EQ(input.GetKey(), u"zhongg");
  EXPECT_EQ(target.GetText(), u"");
}

// 17 candidates make pages of 8, 8 and 1. Page 1 starts at index 8, so it shows 4E08 and 4E09 and
// then goes on with the second word.
TEST_F(PhoneticTest, PagesTurnWithCommaPeriodAndAngleBrackets) {
  Type("zhong");
  Type(".");
  EXPECT_EQ(input.GetPage(), 1);
  EXPECT_EQ(candidates.GetText(), u"<1.\u4e08 2.\u4e09 3.\u4f00 4.\u4f01 5.\u4f02 6.\u4f03 7.\u4f04 8.\u4f05 >");
  Type(">");
  EXPECT_EQ(input.GetPage(), 2);
  // The leading < says there are earlier pages; on the last page the closing mark is missing.
  EXPECT_EQ(candidates.GetText(), u"<1.\u4f06 ");
  Type(".");  // no further page
  EXPECT_EQ(input.GetPage(), 2);
  // The first two keys go back from page 2 to page 0; the third finds no earlier page and changes
  // nothing.
  Type("<,,");
  EXPECT_EQ(input.GetPage(), 0);
  EXPECT_EQ(target.GetText(), u"");
}

TEST_F(PhoneticTest, DigitsAndTheSpaceBarChooseAndNineOrZeroChooseNothing) {
  Type("zhong.");
  Type("9");
  Type("0");
  EXPECT_EQ(input.GetKey(), u"zhong");
  // On page 1 the digit 3 means index 8 + 2 = 10, which is 4F00. Choosing also clears the key and
  // both boxes.
  Type("3");
  EXPECT_EQ(target.GetText(), u"\u4f00");
  EXPECT_EQ(input.GetKey(), u"");
  EXPECT_EQ(keyBox.GetText(), u"");
  EXPECT_EQ(candidates.GetText(), u"");
  // The space bar takes the first candidate of the page.
  Type("ma ");
  EXPECT_EQ(target.GetText(), u"\u4f00\u5988");
  Type("zhong>>2");  // page 2 has one candidate
  EXPECT_EQ(input.GetKey(), u"zhong");
  Type("1");
  EXPECT_EQ(target.GetText(), u"\u4f00\u5988\u4f06");
}

TEST_F(PhoneticTest, WithoutAKeyPunctuationAndDigitsGoIntoTheTextBox) {
  EXPECT_EQ(input.HandleKey(u',', &target), 1);
  EXPECT_EQ(input.HandleKey(u'>', &target), 1);
  EXPECT_EQ(input.HandleKey(u'7', &target), 1);
  // An exclamation mark without a key is left to the caller: 0, and nothing inserted. With a
  // letter pending, as below, the input inserts it itself and returns 1.
  EXPECT_EQ(input.HandleKey(u'!', &target), 0);
  EXPECT_EQ(target.GetText(), u",>7");
  Type("m");
  EXPECT_EQ(input.HandleKey(u'!', &target), 1);
  EXPECT_EQ(target.GetText(), u",>7!");
}

TEST_F(PhoneticTest, BackspaceRemovesLettersThenLeavesTheTextBoxItsOwn) {
  // 0 tells the caller that no letter was removed, so Backspace is free to edit the text.
  EXPECT_EQ(input.RemoveKey(), 0);
  Type("zu");
  EXPECT_EQ(input.RemoveKey(), 1);
  EXPECT_EQ(input.GetKey(), u"z");
  // Each removal looks the shorter key up again: "z" matches 10 + 7 + 1 + 1 = 19. The symbol
  // stored with the letter z itself is not counted.
  EXPECT_EQ(input.GetCandidateCount(), 19);
  EXPECT_EQ(input.RemoveKey(), 1);
  EXPECT_EQ(input.GetCandidateCount(), 0);
  EXPECT_EQ(keyBox.GetText(), u"");
  EXPECT_EQ(candidates.GetText(), u"");
  EXPECT_EQ(input.RemoveKey(), 0);
}

TEST_F(PhoneticTest, InactiveInputUsesNoKeysAndTheFrameComesToTheFront) {
  CGUI_PhoneticInput idle;
  EXPECT_EQ(idle.HandleKey(u'a', &target), 0);
  CGUI_Widget root;
  CGUI_Widget* frame = root.AddChild(std::make_unique<CGUI_Window>());
  // A second child is added so that the frame is not in front already; typing must move it to the
  // end of the list.
  root.AddChild(std::make_unique<CGUI_Widget>(GUI_KIND_PANEL));
  input.SetWidgets(&keyBox, &candidates, frame);
  Type("m");
  EXPECT_EQ(root.GetChildList().back().get(), frame);
}

TEST_F(PhoneticTest, TheManagersSlotReportsResetsAndClosesItsInput) {
  CGUI_Manager manager;
  EXPECT_EQ(manager.IsPhoneticInputActive(), 0);
  manager.ResetPhoneticInput();  // nothing in the slot: no effect
  manager.ClosePhoneticInput();
  manager.SetPhoneticInput(&input);
  EXPECT_EQ(input.GetListener(), &manager);
  EXPECT_EQ(manager.IsPhoneticInputActive(), 1);
  Type("zh");
  // A reset drops the typed key but leaves the input active; closing, further down, does both.
  manager.ResetPhoneticInput();
  EXPECT_EQ(input.GetKey(), u"");
  EXPECT_EQ(keyBox.GetText(), u"");
  EXPECT_EQ(manager.IsPhoneticInputActive(), 1);
  Type("ma");
  manager.ClosePhoneticInput();
  EXPECT_EQ(input.GetKey(), u"");
  EXPECT_EQ(manager.IsPhoneticInputActive(), 0);
  // The input belongs to the fixture and outlives this local manager, so the slot is emptied
  // before the manager goes.
  manager.SetPhoneticInput(nullptr);
}

TEST_F(PhoneticTest, ATextBoxConsultsItsActiveInputFirst) {
  target.SetPhoneticInput(&input);
  target.TypeChar(u'm');
  target.TypeChar(u'a');
  EXPECT_EQ(target.GetText(), u"");
  EXPECT_EQ(input.GetKey(), u"ma");
  target.TypeChar(u'2');  // the second candidate goes in
  EXPECT_EQ(target.GetText(), u"\u9a6c");
  target.TypeChar(u'!');  // with no key the box types it
  EXPECT_EQ(target.GetText(), u"\u9a6c!");
  target.TypeChar(u'm');
  target.Backspace();  // removes the letter
  EXPECT_EQ(input.GetKey(), u"");
  EXPECT_EQ(target.GetText(), u"\u9a6c!");
  target.Backspace();  // no key: the box edits its text
  EXPECT_EQ(target.GetText(), u"\u9a6c");
  // Once inactive, the input no longer holds letters back and the box types them directly.
  input.SetActive(0);
  target.TypeChar(u'm');
  EXPECT_EQ(target.GetText(), u"\u9a6cm");
}

// The area must behave like the single box: letters are held, a digit inserts, and Backspace takes
// a pending letter before it touches the text.
TEST_F(PhoneticTest, ATextAreaConsultsItsActiveInputFirst) {
  CGUI_TextArea area;
  area.Setup(nullptr, MakeQuad(0, 0, 3999, 199));
  area.GetTextBox()->SetFont(&font);
  area.GetTextBox()->SetFontHeight(14);
  area.GetTextBox()->SetMaxLines(10);
  area.SetPhoneticInput(&input);
  area.TypeChar(u'm');
  area.TypeChar(u'a');
  area.TypeChar(u'1');
  EXPECT_EQ(area.GetText(), u"\u5988");
  area.TypeChar(u'm');
  area.Backspace();
  EXPECT_EQ(area.GetText(), u"\u5988");
  area.Backspace();
  EXPECT_EQ(area.GetText(), u"");
}

TEST(PhoneticTableTest, LargeTableNeverOverrunsTheResultBuffer) {
  std::vector<PhoneticEntry> entries;
  for (char16_t c = u'a'; c <= u'z'; ++c) entries.push_back({0, std::u16string(1, c), 0, u""});
  // 30 entries of 400 units offer 12000 candidates, more than the buffer takes. The lookup stops
  // one short of its size, and the last place stays zero.
  for (int i = 0; i < 30; ++i) entries.push_back({0, u"ba", 0, std::u16string(400, u'\u5427')});
  PhoneticTable table;
  ASSERT_TRUE(table.Build(entries));
  EXPECT_EQ(table.FindByPrefix(u"b", 1), PhoneticTable::kResultSize - 1);
  EXPECT_EQ(table.GetResult()[PhoneticTable::kResultSize - 1], 0);
}

TEST(PhoneticTableTest, TablesWithBadKeysOrMissingLettersAreRefused) {
  PhoneticTable table;
  EXPECT_FALSE(table.Build({}));
  std::vector<PhoneticEntry> entries;
  for (char16_t c = u'a'; c <= u'z'; ++c) entries.push_back({0, std::u16string(1, c), 0, u""});
  entries.push_back({0, u"Zh1", 0, u"x"});
  EXPECT_FALSE(table.Build(entries));
  // A refused table leaves nothing behind, not even the valid letters before the bad key, and
  // lookups then find nothing.
  EXPECT_EQ(table.GetEntryCount(), 0);
  EXPECT_EQ(table.FindByPrefix(u"z", 1), 0);
}

}  // namespace
}  // namespace hx::test
