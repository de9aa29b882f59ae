// Character creation on the harness: the creation data and template, the page sequence, the
// choices, the name check, the new-character request, previews on the model double, the
// carousel and the character-screen camera.
#include <cstring>
#include <limits>

#include "client/frontend/Preview.h"
#include "client/ui/UIEvent.h"
#include "platform/sys/Sys.h"
#include "tests/client/harness/FrontEndDoubles.h"
#include "tools/writers/CharWriters.h"

namespace {

using hx::test::FrontEndTest;

// Creation data: `classes` classes, `options` options, one template, one list-A entry and
// `listB` list-B entries; 5 points; attributes 10 (5 to 12).
std::vector<uint8_t> NewCharPayload(int classes, int options, int listB, int templates = 1) {
  hx::data::CreationFields fields;
  fields.listA = {{500, 501}};
  fields.points = 5;
  for (auto& attribute : fields.attributes) attribute[0] = 10, attribute[1] = 5, attribute[2] = 12;
  for (uint32_t i = 0; i < static_cast<uint32_t>(templates); ++i) fields.templates.push_back({600 + i, 650 + i});
  for (uint32_t i = 0; i < static_cast<uint32_t>(classes); ++i) fields.classes.push_back({700 + i, 750 + i, 20 + i, 0x00020001u});
  for (uint32_t i = 0; i < static_cast<uint32_t>(options); ++i)
    fields.options.push_back({800 + i, 850 + i, static_cast<uint8_t>(0x40 + i)});
  for (uint32_t i = 0; i < static_cast<uint32_t>(listB); ++i) fields.listB.push_back({900 + i, 950 + i});
  return hx::data::NewCharDataPayload(fields);
}

class CreationTest : public FrontEndTest {
 protected:
  void Start(int classes = 2, int options = 6, int listB = 1, int templates = 1) {
    Deliver(MSG_NEW_CHAR_DATA, NewCharPayload(classes, options, listB, templates));
    ASSERT_NE(game.Creation(), nullptr);
    frontUi.ClearCalls();
  }
  CharCreationRecord& R() { return *game.Creation(); }
};

TEST_F(CreationTest, CreationDataOfAnotherLengthLogsOutWithText72) {
  Deliver(MSG_NEW_CHAR_DATA, std::vector<uint8_t>(659, 0));
  EXPECT_EQ(game.Creation(), nullptr);
  EXPECT_TRUE(Has(frontUi.Calls(), "Box 72 1"));
  EXPECT_TRUE(Has(lobby.Calls(), "Logout"));
}

TEST_F(CreationTest, TheDataCountsItsListsAndShowsTheCarousel) {
  Deliver(MSG_NEW_CHAR_DATA, NewCharPayload(3, 20, 0, 10));
  ASSERT_NE(game.Creation(), nullptr);
  EXPECT_EQ(R().lengths[kListClasses], 3);
  EXPECT_EQ(R().lengths[kListOptions], 20);
  EXPECT_EQ(R().lengths[kListB], 0);
  EXPECT_EQ(R().lengths[kListTemplates], 10);
  EXPECT_EQ(R().lengths[kListA], 1);
  EXPECT_EQ(R().points, 5);
  EXPECT_TRUE(Has(frontUi.Calls(), "Screen 0x1008"));
  EXPECT_EQ(R().carouselSelection, -1);
}

// The page table: from a page, with a setup, ok or back leads to a page or a box.
struct PageCase {
  const char* name;
  int32_t page;
  int32_t ok;
  std::function<void(CharCreationRecord&)> setup;
  int listB;
  int32_t next;           // page after, or the same page when refused
  const char* box;        // the refusal box or ""
};
class PageTest : public ::testing::WithParamInterface<PageCase>, public CreationTest {};
TEST_P(PageTest, ConfirmingLeadsToTheNextPageOrRefusesWithABox) {
  const PageCase& c = GetParam();
  Start(2, 6, c.listB);
  game.ShowCharScreenPage(c.page);
  if (c.setup) c.setup(R());
  frontUi.ClearCalls();
  game.ConfirmCharScreenPage(c.ok);
  EXPECT_EQ(game.CreationPage(), c.next);
  if (*c.box) {
    EXPECT_TRUE(Has(frontUi.Calls(), c.box)) << c.box;
  }
}
auto WithTemplate = [](CharCreationRecord& r) { r.templ = 1; };
INSTANTIATE_TEST_SUITE_P(
    Pages, PageTest,
    ::testing::Values(
        PageCase{"AppearanceOk", 1, 1, nullptr, 1, 2, ""},
        PageCase{"TemplateChosenListBEmpty", 2, 1, WithTemplate, 0, 8, ""},
        PageCase{"TemplateChosenListB", 2, 1, WithTemplate, 1, 7, ""},
        PageCase{"NoTemplate", 2, 1, nullptr, 1, 3, ""},
        PageCase{"TemplatesBack", 2, 0, nullptr, 1, 1, ""},
        PageCase{"PointsLeft", 3, 1, nullptr, 1, 3, "Box 2287 1"},
        PageCase{"PointsSpent", 3, 1, [](CharCreationRecord& r) { r.points = 0; }, 1, 4, ""},
        PageCase{"NoClass", 4, 1, nullptr, 1, 4, "Box 2289 1"},
        PageCase{"Class", 4, 1, [](CharCreationRecord& r) { r.klass = 1; }, 1, 5, ""},
        PageCase{"TwoOptions", 5, 1, [](CharCreationRecord& r) { r.options[0] = 1, r.options[4] = 2; }, 1, 5,
                 "Box 2288:3 1"},
        PageCase{"ThreeOptions", 5, 1, [](CharCreationRecord& r) { r.options[0] = 1, r.options[2] = 2, r.options[5] = 3; },
                 1, 6, ""},
        PageCase{"NoListA", 6, 1, nullptr, 1, 6, "Box 2290 1"},
        PageCase{"ListAWithListB", 6, 1, [](CharCreationRecord& r) { r.listA = 1; }, 1, 7, ""},
        PageCase{"ListAWithoutListB", 6, 1, [](CharCreationRecord& r) { r.listA = 1; }, 0, 8, ""},
        PageCase{"NoListB", 7, 1, nullptr, 1, 7, "Box 2286 1"},
        PageCase{"ListB", 7, 1, [](CharCreationRecord& r) { r.listB = 1; }, 1, 8, ""},
        PageCase{"ListBBackWithTemplate", 7, 0, WithTemplate, 1, 2, ""},
        PageCase{"ListBBack", 7, 0, nullptr, 1, 6, ""},
        PageCase{"NameBackListB", 8, 0, nullptr, 1, 7, ""},
        PageCase{"NameBackTemplate", 8, 0, WithTemplate, 0, 2, ""},
        PageCase{"NameBack", 8, 0, nullptr, 0, 6, ""},
        PageCase{"NameEmpty", 8, 1, nullptr, 1, 8, "Box 98 1"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each page of the third screen: its group, its title, whether the list of rows shows and the
// name box only on the name page; the trait and name pages keep their own titles in the
// templates' group when a template is chosen.
struct PageLookCase {
  int32_t page;
  bool templ;
  const char* tab;
  const char* title;
  const char* list;
};
constexpr PageLookCase kPageLooks[] = {
    {2, false, "Tab 129", "Text 80 \"T2320\" ffffffff", "Show 79"},
    {3, false, "Tab 131", "Text 80 \"T2321\" ffffffff", "Hide 79"},
    {4, false, "Tab 130", "Text 80 \"T2322\" ffffffff", "Show 79"},
    {5, false, "Tab 132", "Text 80 \"T2323\" ffffffff", "Show 79"},
    {6, false, "Tab 133", "Text 80 \"T2324\" ffffffff", "Show 79"},
    {7, false, "Tab 133", "Text 80 \"T2325\" ffffffff", "Show 79"},
    {8, false, "Tab 133", "Text 80 \"T2326\" ffffffff", "Hide 79"},
    {7, true, "Tab 129", "Text 80 \"T2325\" ffffffff", "Show 79"},
    {8, true, "Tab 129", "Text 80 \"T2326\" ffffffff", "Hide 79"},
};
TEST_F(CreationTest, EachPageShowsItsGroupItsOwnTitleAndTheListOnlyWhereItChoosesFromIt) {
  for (const PageLookCase& c : kPageLooks) {
    Start();
    if (c.templ) {
      game.ShowCharScreenPage(2);
      game.SelectCreationOption(1);  // the template
      ASSERT_NE(R().templ, 0);
    }
    frontUi.ClearCalls();
    game.ShowCharScreenPage(c.page);
    const std::string at = "page " + std::to_string(c.page) + (c.templ ? " with a template" : "");
    EXPECT_TRUE(Has(frontUi.Calls(), c.tab)) << at;
    EXPECT_TRUE(Has(frontUi.Calls(), c.title)) << at;
    EXPECT_TRUE(Has(frontUi.Calls(), c.list)) << at;
    EXPECT_TRUE(Has(frontUi.Calls(), (c.page == 8 ? "Show 114" : "Hide 114"))) << at;
  }
  // The selection and the appearance page are no pages of the third screen: neither touches them.
  for (int32_t page : {0, 1}) {
    frontUi.ClearCalls();
    game.ShowCharScreenPage(page);
    for (const std::string& call : frontUi.Calls()) {
      EXPECT_NE(call.rfind("Text 80", 0), 0u) << page << ": " << call;
      EXPECT_NE(call.rfind("Hide 79", 0), 0u) << page << ": " << call;
    }
  }
}

TEST_F(CreationTest, AFourthOptionIsRefusedAndAFreedPlaceIsTakenFirst) {
  Start();
  game.ShowCharScreenPage(5);
  for (int n = 1; n <= 4; ++n) game.SelectCreationOption(n);
  EXPECT_EQ(R().OptionCount(), 3);
  EXPECT_EQ(R().options[0], 1);
  EXPECT_EQ(R().options[1], 2);
  EXPECT_EQ(R().options[2], 3);
  game.SelectCreationOption(2);  // removed
  EXPECT_EQ(R().options[1], 0);
  game.SelectCreationOption(5);
  EXPECT_EQ(R().options[1], 5);
  EXPECT_TRUE(Has(frontUi.Calls(), "CreationText \"T854\""));
}

TEST_F(CreationTest, ATemplateLocksAttributesClassesAndOptionsAndClearingItResets) {
  Start();
  game.ShowCharScreenPage(2);
  game.SelectCreationOption(1);
  EXPECT_EQ(R().templ, 1);
  ASSERT_EQ(h.Net().Sent().size(), 1u);
  EXPECT_EQ(h.Net().Sent()[0], (hx::test::SentMessage{MSG_REQ_NEW_CHAR_DATA, 1, {1}, 0}));
  game.StepCreationAttribute(1, 1);
  EXPECT_EQ(R().attributes[0], 10);
  game.ShowCharScreenPage(4);
  game.SelectCreationOption(1);
  EXPECT_EQ(R().klass, 0);

  // The template's values: entry numbers outside the counted lists are dropped.
  const uint8_t attributes[5] = {11, 12, 13, 14, 15};
  const uint8_t options[6] = {2, 7, 200, 0, 0, 0};  // 6 options counted: 7 and 200 dropped
  const std::vector<uint8_t> t = hx::data::TemplateDataPayload(attributes, options, 2, 9);  // list A has 1
  Deliver(MSG_TEMPLATE_DATA, t);
  EXPECT_EQ(R().attributes[4], 15);
  EXPECT_EQ(R().points, 0);
  EXPECT_EQ(R().options[0], 2);
  EXPECT_EQ(R().options[1], 0);
  EXPECT_EQ(R().options[2], 0);
  EXPECT_EQ(R().klass, 2);
  EXPECT_EQ(R().pose, 21u);
  EXPECT_EQ(R().listA, 0);
  Deliver(MSG_TEMPLATE_DATA, std::vector<uint8_t>(19, 1));  // ignored
  EXPECT_EQ(R().klass, 2);

  // Clearing the template resets every choice.
  game.ShowCharScreenPage(2);
  game.SelectCreationOption(1);
  EXPECT_EQ(R().templ, 0);
  EXPECT_EQ(R().klass, 0);
  EXPECT_EQ(R().points, 5);
  EXPECT_EQ(R().attributes[4], 10);
}

TEST_F(CreationTest, AttributesSpendAndReturnPointsWithinTheirBoundsAndShowInTheirOrder) {
  Start();
  game.ShowCharScreenPage(3);
  for (int i = 0; i < 4; ++i) game.StepCreationAttribute(2, 1);  // 10 -> 12, then capped
  EXPECT_EQ(R().attributes[1], 12);
  EXPECT_EQ(R().points, 3);
  for (int i = 0; i < 7; ++i) game.StepCreationAttribute(3, 0);  // 10 -> 5
  EXPECT_EQ(R().attributes[2], 5);
  EXPECT_EQ(R().points, 8);
  frontUi.ClearCalls();
  game.RefreshCreationStats();
  EXPECT_EQ(frontUi.Calls(), (std::vector<std::string>{"Stat 1 8", "Stat 2 10", "Stat 3 5", "Stat 4 12", "Stat 5 10",
                                                       "Stat 6 10", "CreationHint \"T1366:8\""}));
}

TEST_F(CreationTest, ListScrollingStopsAtZeroAndAtLengthLessTheRows) {
  Start(2, 20, 3);
  game.ShowCharScreenPage(5);
  for (int i = 0; i < 10; ++i) game.StepCreationSelection(0);
  game.SelectCreationOption(1);
  EXPECT_EQ(R().options[0], 7);  // offset 20 - 14
  for (int i = 0; i < 10; ++i) game.StepCreationSelection(1);
  game.ShowCharScreenPage(7);  // list B: 3 entries, never scrolls
  game.StepCreationSelection(0);
  frontUi.ClearCalls();
  game.SelectCreationOption(1);
  EXPECT_EQ(R().listB, 1);
  // List B's rows go to the 7-row list; the 14-row one is only emptied.
  EXPECT_TRUE(Has(frontUi.Calls(), "Row7 0 \"T900\" *"));
  EXPECT_TRUE(Has(frontUi.Calls(), "Row7 3 clear"));
  EXPECT_TRUE(Has(frontUi.Calls(), "Row7 6 clear"));
  EXPECT_FALSE(Has(frontUi.Calls(), "Row7 7 clear"));
  EXPECT_TRUE(Has(frontUi.Calls(), "Row 0 clear"));
  for (const std::string& call : frontUi.Calls()) {
    if (call.rfind("Row ", 0) == 0) {
      EXPECT_TRUE(call.ends_with(" clear")) << call;
    }
  }
}

struct NameCase {
  const char* name;
  std::u16string text;
  uint32_t refusal;
};
class NameTest : public ::testing::TestWithParam<NameCase> {};
TEST_P(NameTest, NamesAreCheckedByLettersDigitsAndLength) {
  const std::u16string& t = GetParam().text;
  EXPECT_EQ(CheckCharacterName(t.data(), static_cast<int32_t>(t.size())), GetParam().refusal);
}
INSTANTIATE_TEST_SUITE_P(
    Names, NameTest,
    ::testing::Values(NameCase{"Empty", u"", 98}, NameCase{"TwoLetters", u"Al", 1356},
                      NameCase{"ThreeDigits", u"123", 1348}, NameCase{"LetterDigitLetter", u"a1b", 0},
                      NameCase{"TwoWideUnits", u"\u674e\u767d", 0}, NameCase{"RightToLeftOverride", u"ab\u202Ecd", 1348},
                      NameCase{"LoneSurrogate", u"ab\xD800" u"c", 1348},
                      NameCase{"SurrogatePair", u"ab\U0001F600", 0}, NameCase{"AccentedLetter", u"\u00e9lan", 0},
                      NameCase{"Space", u"ab cd", 1348}, NameCase{"Multiply", u"ab\u00d7", 1348}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CreationTest, TheNewCharacterRequestIsSixtyFourBytesWithOptionCodesInPlaceOrder) {
  Start();
  game.FrontEnd().selectedSlot = 1;
  CharCreationRecord& r = R();
  r.appearance = 0x12345673;  // type 3: the group mark
  r.options[1] = 4;           // place 2
  r.options[4] = 6;           // place 5
  r.klass = 2;
  r.listB = 1;
  r.listA = 1;
  r.templ = 0;
  for (int a = 0; a < 5; ++a) r.attributes[a] = static_cast<uint8_t>(21 + a);
  frontUi.name = u"Zed";
  game.ShowCharScreenPage(8);
  game.ConfirmCharScreenPage(1);
  ASSERT_EQ(h.Net().Sent().size(), 1u);
  const auto& m = h.Net().Sent()[0];
  EXPECT_EQ(m.id, MSG_CREATE_CHAR);
  EXPECT_EQ(m.packetClass, 0);
  std::vector<uint8_t> golden(64, 0);
  golden[0] = 2;
  golden[4] = 0x73, golden[5] = 0x56, golden[6] = 0x34, golden[7] = 0x12;
  golden[8] = 'Z', golden[10] = 'e', golden[12] = 'd';
  golden[48] = 0x43, golden[49] = 0x45;
  golden[54] = 2, golden[55] = 1;
  for (int a = 0; a < 5; ++a) golden[56 + a] = static_cast<uint8_t>(21 + a);
  golden[61] = 1, golden[62] = 1, golden[63] = 0;
  EXPECT_EQ(m.payload, golden);
  EXPECT_TRUE(Has(frontUi.Calls(), "Box 60 0"));
}

TEST_F(CreationTest, GenerationOkDropsTheRecordAndAsksForTheListWrongLengthsAreIgnored) {
  Start();
  Deliver(MSG_CHAR_GEN_OK, {1, 2, 3});
  EXPECT_NE(game.Creation(), nullptr);
  Deliver(MSG_CHAR_GEN_FAIL, {0x07, 0x09});
  EXPECT_TRUE(Has(frontUi.Calls(), "Box 2311 1"));
  Deliver(MSG_CHAR_GEN_OK, {0x06, 0x09});
  EXPECT_EQ(game.Creation(), nullptr);
  EXPECT_EQ(game.CreationPage(), 0);
  EXPECT_TRUE(Has(frontUi.Calls(), "Box 2310 1"));
  ASSERT_FALSE(h.Net().Sent().empty());
  EXPECT_EQ(h.Net().Sent().back().id, MSG_REQ_CHAR_LIST);
}

// A list of one character with room for three: the new-character row (the second) chosen and
// its creation started.
class CreatedTest : public CreationTest {
 protected:
  void Choose() {
    hx::data::CharListEntry first;
    first.name = u"Aldric";
    Deliver(MSG_CHAR_LIST, hx::data::CharListPayload({first}, 3));
    ASSERT_EQ(game.FrontEnd().newCharRow, 1);
    game.SelectCreationOption(2);  // the selection's second row
    Start();
  }
  // The server's list after the creation: the first character and the new one.
  void ListBoth() {
    hx::data::CharListEntry first, made;
    first.name = u"Aldric";
    made.name = u"Rowan";
    Deliver(MSG_CHAR_LIST, hx::data::CharListPayload({first, made}, 3));
  }
  // The last of the message box's calls.
  std::string LastBoxCall() const {
    std::string last;
    for (const std::string& call : frontUi.Calls())
      if (call.rfind("Box ", 0) == 0 || call == "HideBox") last = call;
    return last;
  }
};

TEST_F(CreatedTest, TheServersAnswerStaysOverTheListThatFollowsAndTheNewCharacterIsSelected) {
  Choose();
  Deliver(MSG_CHAR_GEN_OK, {0x06, 0x09});
  EXPECT_EQ(LastBoxCall(), "Box 2310 1");
  frontUi.ClearCalls();
  ListBoth();
  EXPECT_EQ(LastBoxCall(), "Box 2310 1");
  EXPECT_EQ(game.FrontEnd().selectedSlot, 1);
  EXPECT_TRUE(Has(frontUi.Calls(), "Text 66 \"Rowan\" ffff0000"));
  // A later list (after a deletion, say) shows no answer again and selects the first row.
  frontUi.ClearCalls();
  ListBoth();
  EXPECT_EQ(LastBoxCall(), "HideBox");
  EXPECT_EQ(game.FrontEnd().selectedSlot, 0);
}

TEST_F(CreatedTest, AListOfAnotherLengthAfterTheAnswerForgetsIt) {
  Choose();
  Deliver(MSG_CHAR_GEN_OK, {0x06, 0x09});
  Deliver(MSG_CHAR_LIST, std::vector<uint8_t>(295, 0));
  EXPECT_EQ(LastBoxCall(), "Box 71 1");
  frontUi.ClearCalls();
  ListBoth();
  EXPECT_EQ(LastBoxCall(), "HideBox");
  EXPECT_EQ(game.FrontEnd().selectedSlot, 0);
}

// "About" shows the hint of the page shown: a page change clears it, and back on the selection
// it shows the selected row's information (none for the new-character row).
TEST_F(CreatedTest, APageChangeClearsAboutAndTheSelectionShowsNoCreationHint) {
  Choose();
  game.ShowCharScreenPage(3);
  game.SetCreationChoice(3);
  EXPECT_TRUE(Has(frontUi.Calls(), "CreationText \"T90\""));
  frontUi.ClearCalls();
  game.ShowCharScreenPage(4);
  EXPECT_EQ(R().hint, 0u);
  EXPECT_TRUE(Has(frontUi.Calls(), "CreationText clear"));
  game.ShowCharScreenPage(3);
  game.SetCreationChoice(3);
  frontUi.ClearCalls();
  game.ShowCharScreenPage(0);
  EXPECT_TRUE(Has(frontUi.Calls(), "CreationText clear"));
  EXPECT_TRUE(Has(frontUi.Calls(), "Text 81 clear"));
  for (const std::string& call : frontUi.Calls()) EXPECT_NE(call, "CreationText \"T90\"");
}

TEST_F(CreationTest, ResetOnTheAppearancePageLeavesThePointsLineToTheAttributePage) {
  Start();
  game.ShowCharScreenPage(1);
  frontUi.ClearCalls();
  game.ApplyCreationPreset(1);
  EXPECT_TRUE(Has(frontUi.Calls(), "Stat 1 5"));
  for (const std::string& call : frontUi.Calls()) EXPECT_EQ(call.rfind("CreationHint", 0), std::string::npos) << call;
  game.ShowCharScreenPage(3);
  frontUi.ClearCalls();
  game.ApplyCreationPreset(0);
  EXPECT_TRUE(Has(frontUi.Calls(), "CreationHint \"T1366:5\""));
}

TEST_F(CreationTest, OnlyTheNamePageGivesTheNameBoxTheKeysBack) {
  Start();
  for (int32_t page : {3, 7, 8}) {
    game.ShowCharScreenPage(page);
    frontUi.ClearCalls();
    game.RefocusNameEntry();
    EXPECT_EQ(Has(frontUi.Calls(), "Focus 114"), page == 8) << page;
  }
}

// The third creation screen's pages share its widgets; each shows only its own texts: the
// fourteen rows only on a page with such a list, the last choice's rows and caption only on its
// page, the name line and box only on the name page.
struct OwnTextsCase {
  int32_t page;
  bool fourteen, seven, name;
};
class OwnTextsTest : public ::testing::WithParamInterface<OwnTextsCase>, public CreationTest {};
TEST_P(OwnTextsTest, APageEmptiesTheTextsOfTheOtherPages) {
  const OwnTextsCase& c = GetParam();
  Start(2, 6, 1);
  game.ShowCharScreenPage(7);
  game.ShowCharScreenPage(8);
  frontUi.ClearCalls();
  game.ShowCharScreenPage(c.page);
  const std::vector<std::string>& calls = frontUi.Calls();
  EXPECT_EQ(Has(calls, "Row 0 clear"), !c.fourteen);
  EXPECT_EQ(Has(calls, "Row7 0 clear"), !c.seven);
  EXPECT_EQ(Has(calls, "Text 125 clear"), !c.seven);
  EXPECT_EQ(Has(calls, "Text 125 \"T2286\" ffffffff"), c.seven);
  EXPECT_EQ(Has(calls, "Text 113 clear"), !c.name);
  EXPECT_EQ(Has(calls, "Text 114 clear"), !c.name);
  EXPECT_EQ(Has(calls, "Text 113 \"T98\" ffffffff"), c.name);
}
INSTANTIATE_TEST_SUITE_P(Pages, OwnTextsTest,
                         ::testing::Values(OwnTextsCase{2, true, false, false}, OwnTextsCase{3, false, false, false},
                                           OwnTextsCase{4, true, false, false}, OwnTextsCase{5, true, false, false},
                                           OwnTextsCase{6, true, false, false}, OwnTextsCase{7, false, true, false},
                                           OwnTextsCase{8, false, false, true}),
                         [](const auto& info) { return "Page" + std::to_string(info.param.page); });

// The name box is emptied when its page is left, and the name typed comes back into it on return.
TEST_F(CreationTest, TheNameTypedComesBackWhenTheNamePageIsShownAgain) {
  Start(2, 6, 1);
  game.ShowCharScreenPage(7);
  game.SelectCreationOption(1);
  game.ConfirmCharScreenPage(1);
  ASSERT_EQ(game.CreationPage(), 8);
  frontUi.name = u"Rowan";
  frontUi.ClearCalls();
  game.ConfirmCharScreenPage(0);
  ASSERT_EQ(game.CreationPage(), 7);
  EXPECT_TRUE(Has(frontUi.Calls(), "Text 114 clear"));
  frontUi.name.clear();
  frontUi.ClearCalls();
  game.ConfirmCharScreenPage(1);
  ASSERT_EQ(game.CreationPage(), 8);
  EXPECT_TRUE(Has(frontUi.Calls(), "Text 114 \"Rowan\" ffffffff"));
}

// ---- Previews ------------------------------------------------------------------------------

class PreviewTest : public CreationTest {
 protected:
  void SetUp() override {
    PCType& t = previews.types[2];
    for (const char* n : {"body0", "body1"}) t.body.push_back(Named(n));
    for (const char* n : {"head0"}) t.head.push_back(Named(n));
    for (const char* n : {"hair0", "hair1"}) t.hair.push_back(Named(n));
    for (const char* n : {"setup0", "setup1"}) t.setup.push_back(Named(n));
    std::snprintf(t.animation, sizeof t.animation, "anim");
    std::snprintf(t.actionList, sizeof t.actionList, "acts");
    std::snprintf(t.animList, sizeof t.animList, "anims");
    previews.items.resize(4);
    for (size_t i = 0; i < previews.items.size(); ++i) {
      std::snprintf(previews.items[i].mesh, sizeof previews.items[i].mesh, "item%zu", i);
      previews.items[i].attach = static_cast<int32_t>(i * 10);
    }
  }
  static PCName Named(const char* text) {
    PCName n{};
    std::snprintf(n.text, sizeof n.text, "%s", text);
    return n;
  }
  static uint32_t Word(uint32_t head, uint32_t body, uint32_t hair) {
    return PackAppearance(Appearance{2, head, 1, body, 2, 3, hair});
  }
  // The server's character list of one character with these looks, which shows its first slot.
  void ShowSlot(uint32_t appearance, uint32_t weapons, uint32_t equipment5) {
    hx::data::CharListEntry entry;
    entry.name = u"A";
    entry.appearance = appearance;
    entry.weapons = weapons;
    entry.pose = 6;
    entry.equipment[4] = equipment5;
    previews.ClearCalls();
    Deliver(MSG_CHAR_LIST, hx::data::CharListPayload({entry}, 1, 1));
  }
  // A ready-made look on the creation's preview, then on the templates page the first template
  // chosen and its data given (class 1, whose weapons the preview then holds).
  void LookWithATemplate() {
    for (int k = 0; k < 16; ++k) game.Data().m_CharCreation.slots[k] = {k == 0 ? 0 : -1, 0x12, 250};
    Start();
    game.StepPreviewAction(1);
    game.ApplySelectedPreset();
    ASSERT_NE(R().preview, nullptr);
    game.ShowCharScreenPage(2);
    game.SelectCreationOption(1);  // the template
    const uint8_t attributes[5] = {11, 12, 13, 14, 15};
    const uint8_t options[6] = {1, 2, 3, 0, 0, 0};
    previews.ClearCalls();
    Deliver(MSG_TEMPLATE_DATA, hx::data::TemplateDataPayload(attributes, options, 1, 1));
  }
};

TEST_F(PreviewTest, ASelectionPreviewLoadsItsPartsAndAttachesItemsOfTheList) {
  ShowSlot(Word(0, 1, 1), 0x00050002, 3);  // slot 10 item 5 is past the list
  ASSERT_NE(game.FrontEnd().selectionPreview, nullptr);
  const std::vector<std::string> expected = {
      "Create", "#1 LoadModel body1", "#1 LoadHeadModel head0", "#1 LoadHairModel hair1", "#1 SetMaterialSet 2 3",
      "#1 LoadAnimation anim", "#1 LoadSetup setup1", "#1 LoadActionAndAnimList acts anims", "#1 SetMaterialSet 1 1",
      "#1 SetMaterialSet 0 2", "#1 SetTransform 1.000000", "#1 SetMode 6", "#1 EmptySlot 9", "#1 EmptySlot 10",
      "#1 AttachMesh item2 20 9", "#1 EmptySlot 5", "#1 AttachMesh item3 30 5", "#1 PlayAction 0"};
  EXPECT_EQ(previews.Calls(), expected);
}

TEST_F(PreviewTest, AHeadOutOfItsListGivesNoPreviewAndAHairOutOfItsListNoHair) {
  ShowSlot(Word(1, 0, 0), 0, 0);
  EXPECT_EQ(game.FrontEnd().selectionPreview, nullptr);
  EXPECT_TRUE(Has(previews.Calls(), "#1 Release"));
  ShowSlot(Word(0, 0, 5), 0, 0);
  ASSERT_NE(game.FrontEnd().selectionPreview, nullptr);
  for (const std::string& line : previews.Calls()) EXPECT_EQ(line.find("LoadHairModel"), std::string::npos) << line;
}

TEST_F(PreviewTest, AWeaponsWordOfZeroAttachesNothingInSlotsNineAndTen) {
  ShowSlot(Word(0, 0, 0), 0, 0);
  for (const std::string& line : previews.Calls()) EXPECT_EQ(line.find("AttachMesh"), std::string::npos) << line;
}

TEST_F(PreviewTest, AFailingRequiredPartReleasesThePreview) {
  previews.failing = {"setup0"};
  ShowSlot(Word(0, 0, 0), 0, 0);
  EXPECT_EQ(game.FrontEnd().selectionPreview, nullptr);
}

// The stage shows the selected row's character: the new-character row shows none (never another
// row's model), and the character's row builds its model again.
TEST_F(PreviewTest, TheNewCharacterRowEmptiesTheStageAndTheCharactersRowFillsItAgain) {
  hx::data::CharListEntry entry;
  entry.name = u"A";
  entry.appearance = Word(0, 1, 0);
  Deliver(MSG_CHAR_LIST, hx::data::CharListPayload({entry}, 3));
  ASSERT_EQ(game.FrontEnd().newCharRow, 1);
  ASSERT_NE(game.FrontEnd().selectionPreview, nullptr);
  game.SelectCreationOption(2);
  EXPECT_EQ(game.FrontEnd().selectedSlot, 1);
  EXPECT_EQ(game.FrontEnd().selectionPreview, nullptr);
  EXPECT_EQ(game.FrontEnd().selectionAppearance, 0u);
  game.SelectCreationOption(1);
  ASSERT_NE(game.FrontEnd().selectionPreview, nullptr);
  EXPECT_EQ(game.FrontEnd().selectionAppearance, Word(0, 1, 0));
}

// A step from a selection (or none, -1) with its first shown index over the entries that hold a
// look (by the count from entry 0, or all 16).
struct CarouselStep {
  const char* name;
  int32_t looks;  // entries 0 to looks - 1 hold a look
  int32_t selection, first;
  bool next;
  int32_t expectedSelection, expectedFirst;
};
void PrintTo(const CarouselStep& c, std::ostream* os) { *os << c.name; }

class CarouselStepTest : public ::testing::TestWithParam<CarouselStep> {};

TEST_P(CarouselStepTest, TheStepLandsOnTheNextLookAndKeepsItAmongTheSixShown) {
  const CarouselStep& c = GetParam();
  bool filled[CharCreationRecord::kCarousel] = {};
  for (int32_t k = 0; k < c.looks; ++k) filled[k] = true;
  int32_t selection = c.selection, first = c.first;
  StepCarousel(selection, first, c.next, filled);
  EXPECT_EQ(selection, c.expectedSelection);
  EXPECT_EQ(first, c.expectedFirst);
}

const CarouselStep kCarouselSteps[] = {
    {"FullWrapsForwardFrom15To0", 16, 15, 10, true, 0, 0},
    {"FullForwardPastTheSixShownMovesTheFirst", 16, 5, 0, true, 6, 1},
    {"FullBackFromNoneGoesTo15", 16, -1, 0, false, 15, 10},
    {"FourForwardFromNoneGoesToTheFirst", 4, -1, 0, true, 0, 0},
    {"FourBackFromNoneGoesToTheLast", 4, -1, 0, false, 3, 0},
    {"FourBackFromTheFirstGoesToTheLast", 4, 0, 0, false, 3, 0},
    {"FourForwardFromTheLastGoesToTheFirst", 4, 3, 0, true, 0, 0},
    {"FourForwardInside", 4, 1, 0, true, 2, 0},
    {"NoLookStepsOverEveryEntry", 0, -1, 0, false, 15, 10},
    {"NoLookStepsForwardToTheNextEntry", 0, 3, 0, true, 4, 0},
};
std::string CarouselStepName(const ::testing::TestParamInfo<CarouselStep>& info) { return info.param.name; }
INSTANTIATE_TEST_SUITE_P(Looks, CarouselStepTest, ::testing::ValuesIn(kCarouselSteps), CarouselStepName);

TEST_F(PreviewTest, TheCarouselStepsPlayTheNewSelectionsActionAndTheFormerOnesAndPassOverEmptyEntries) {
  // On the game: the new selection plays action 3, the former one action 5.
  for (int k = 0; k < 16; ++k) game.Data().m_CharCreation.slots[k] = {k < 2 ? k : -1, 2, 250};
  Start();
  previews.ClearCalls();
  game.StepPreviewAction(1);
  game.StepPreviewAction(1);
  EXPECT_EQ(previews.Calls(), (std::vector<std::string>{"#1 PlayAction 3", "#2 PlayAction 3", "#1 PlayAction 5"}));
  // Back from the first look: the last of the two, not an empty entry.
  game.StepPreviewAction(0);
  EXPECT_EQ(game.Creation()->carouselSelection, 0);
  game.StepPreviewAction(0);
  EXPECT_EQ(game.Creation()->carouselSelection, 1);
  game.StepPreviewAction(1);
  EXPECT_EQ(game.Creation()->carouselSelection, 0);
}

// Each entry with a list id shows the preview of its ready-made look playing action 0; entries
// without one, and looks that do not build, stay empty.
TEST_F(PreviewTest, TheCarouselShowsThePresetLookOfEachListedEntry) {
  for (int k = 0; k < 16; ++k) game.Data().m_CharCreation.slots[k] = {-1, 0, 250};
  game.Data().m_CharCreation.slots[0] = {0, 0x12, 250};  // type 2
  game.Data().m_CharCreation.slots[3] = {1, 0x02, 250};
  game.Data().m_CharTypes[3].defaults[1] = 1;             // body 1
  game.Data().m_CharCreation.slots[5] = {2, 0x02, 250};
  game.Data().m_CharTypes[5].defaults[0] = 4;             // a head beyond the type's list
  previews.ClearCalls();
  Start();
  for (int k = 0; k < 16; ++k) EXPECT_EQ(R().carousel[k] != nullptr, k == 0 || k == 3) << "entry " << k;
  const std::vector<std::string> calls = previews.Calls();
  EXPECT_TRUE(Has(calls, "#1 LoadModel body0"));
  EXPECT_TRUE(Has(calls, "#1 PlayAction 0"));
  EXPECT_TRUE(Has(calls, "#2 LoadModel body1"));
  EXPECT_TRUE(Has(calls, "#2 PlayAction 0"));
  EXPECT_TRUE(Has(calls, "#3 Release"));
  EXPECT_FALSE(Has(calls, "#3 PlayAction 0"));
  EXPECT_EQ(R().carouselSelection, -1);
}

// A template's class puts its weapons on the preview; "No template" takes them off again.
TEST_F(PreviewTest, NoTemplateAfterATemplateTakesTheClasssWeaponsOffThePreview) {
  LookWithATemplate();
  const auto called = [this](const std::string& what) {
    for (const std::string& line : previews.Calls())
      if (line.ends_with(" " + what)) return true;
    return false;
  };
  EXPECT_TRUE(called("AttachMesh item1 10 9"));
  previews.ClearCalls();
  game.SelectCreationOption(2);  // the row for no template
  EXPECT_EQ(R().templ, 0);
  EXPECT_TRUE(called("EmptySlot 9"));
  EXPECT_TRUE(called("EmptySlot 10"));
  for (const std::string& line : previews.Calls()) EXPECT_EQ(line.find("AttachMesh"), std::string::npos) << line;
}

// "Back" from the templates page leads to the appearance page with the look alone: the chosen
// template's class, its weapons on the preview and its values go, as before the page was shown.
TEST_F(PreviewTest, BackFromTheTemplatesPageTakesTheTemplateAndItsWeaponsOffThePreview) {
  LookWithATemplate();
  const uint32_t look = R().appearance;
  ASSERT_NE(R().weapons, 0u);
  previews.ClearCalls();
  game.ConfirmCharScreenPage(0);
  EXPECT_EQ(game.CreationPage(), 1);
  EXPECT_EQ(R().templ, 0);
  EXPECT_EQ(R().klass, 0);
  EXPECT_EQ(R().weapons, 0u);
  EXPECT_EQ(R().points, 5);
  EXPECT_EQ(R().appearance, look);
  bool emptied = false;
  for (const std::string& line : previews.Calls()) {
    EXPECT_EQ(line.find("AttachMesh"), std::string::npos) << line;
    emptied = emptied || line.ends_with(" EmptySlot 10");
  }
  EXPECT_TRUE(emptied);
}

TEST_F(PreviewTest, APresetGoesToTheAppearancePageWithItsLooks) {
  game.Data().m_CharCreation.slots[3].modelId = 0x12;  // type 2
  game.Data().m_CharTypes[3].defaults[1] = 1;            // body 1
  Start();
  R().carouselSelection = 3;
  game.ApplySelectedPreset();
  EXPECT_EQ(game.CreationPage(), 1);
  const Appearance a = UnpackAppearance(R().appearance);
  EXPECT_EQ(a.type, 2u);
  EXPECT_EQ(a.body, 1u);
  ASSERT_NE(R().preview, nullptr);
  EXPECT_EQ(R().previewShown, 1);
}

struct CameraCase {
  int width;
  uint32_t type;
  int32_t zoomed;
  float eyeX;
};
class CameraTest : public ::testing::TestWithParam<CameraCase> {};
TEST_P(CameraTest, TheEntryFollowsTypeWidthAndZoom) {
  hx::test::GameHarness h;
  GameServices services = hx::test::WriteSettings(h, GetParam().width);
  hx::test::TestFrontEndUI frontUi(h.Ui());
  hx::test::TestPreviewModels previews;
  CHXO_Game game(&services);
  game.SetFrontEndServices(nullptr, &frontUi, &previews);
  CharTypeData& entry = game.Data().m_CharTypes[GetParam().type];  // section type + 1
  for (int w = 0; w < 2; ++w)
    for (int p = 0; p < 4; ++p) {
      entry.camera[w][p][0] = static_cast<float>(100 * (w + 1) + 10 * p);
      entry.camera[w][p][1] = 0;
      entry.camera[w][p][2] = p < 2 ? -50.0f : 0.0f;
    }
  std::vector<uint8_t> data = NewCharPayload(1, 3, 0);
  MsgHeader m;
  m.id = MSG_NEW_CHAR_DATA;
  m.length = static_cast<uint16_t>(data.size());
  m.payload = data.data();
  game.OnMenuMessageNow(m);
  ASSERT_NE(game.Creation(), nullptr);
  game.Creation()->appearance = GetParam().type;
  h.Ui().SetScreenId(SCREEN_CHAR_CREATE_1);
  game.SetCharScreenCamera(0, GetParam().zoomed);
  // The view matrix takes the entry's eye to the origin.
  const float* v = game.FrontEnd().viewMatrix;
  const float eye[3] = {GetParam().eyeX, 0.0f, -50.0f};
  for (int j = 0; j < 3; ++j)
    EXPECT_NEAR(eye[0] * v[j] + eye[1] * v[4 + j] + eye[2] * v[8 + j] + v[12 + j], 0.0f, 1e-3f) << j;
  EXPECT_EQ(game.FrontEnd().cameraZoomed, GetParam().zoomed);
  // The front-end renderer draws with that view.
  EXPECT_EQ(std::memcmp(game.GameRenderer().ViewMatrix(), v, 16 * sizeof(float)), 0);
  game.SetCharScreenCamera(1, 0);
  EXPECT_EQ(game.FrontEnd().cameraZoomed, GetParam().zoomed ? 0 : 1);
}
INSTANTIATE_TEST_SUITE_P(Entries, CameraTest,
                         ::testing::Values(CameraCase{800, 1, 0, 100.0f}, CameraCase{800, 3, 1, 110.0f},
                                           CameraCase{1024, 3, 0, 200.0f}, CameraCase{1280, 2, 1, 210.0f}));

// The carousel's mouse test: the default table puts model k shown at place i at
// x = 125 - 50 i, standing from y 0 to 2 at z 0 (bounds of the doubles: centre 0, half 1);
// the ray comes from the table's eye (0, 50, 250).
struct PickCase {
  const char* name;
  int32_t first, selection;
  float through[3];
  int32_t empty;  // a carousel entry left empty (-1 none)
  int32_t expected;
};
class PickTest : public ::testing::TestWithParam<PickCase> {};
TEST_P(PickTest, TheRayPicksTheFirstShownUnselectedModelItHits) {
  const PickCase& c = GetParam();
  hx::test::TestPreviewModels previews;
  std::unique_ptr<IHXO_PreviewModel> owned[16];
  IHXO_PreviewModel* carousel[16] = {};
  for (int k = 0; k < 16; ++k)
    if (k != c.empty) carousel[k] = (owned[k] = previews.Create()).get();
  const CharCreationData table;
  CharModelSlot slots[16];
  for (CharModelSlot& slot : slots) slot = CharModelSlot{0, 0, 250.0f};
  EXPECT_EQ(PickCarouselModel(carousel, c.first, c.selection, table, slots, table.position, c.through), c.expected);
}
INSTANTIATE_TEST_SUITE_P(
    Rays, PickTest,
    ::testing::Values(PickCase{"ThirdPlace", 0, -1, {25, 1, 0}, -1, 2}, PickCase{"FirstPlace", 0, 3, {125, 1, 0}, -1, 0},
                      PickCase{"ShownFromFourteenWraps", 14, -1, {-25, 1, 0}, -1, 1},
                      PickCase{"TheSelectedIsSkipped", 0, 2, {25, 1, 0}, -1, -1},
                      PickCase{"BetweenTwoModels", 0, -1, {100, 1, 0}, -1, -1},
                      PickCase{"AboveTheHeads", 0, -1, {25, 3, 0}, -1, -1},
                      PickCase{"AnEmptyEntry", 0, -1, {25, 1, 0}, 2, -1},
                      PickCase{"NoDirection", 0, -1, {0, 50, 250}, -1, -1},
                      PickCase{"NotANumber", 0, -1, {std::numeric_limits<float>::quiet_NaN(), 1, 0}, -1, -1},
                      PickCase{"NegativeFirstWraps", -3, -1, {25, 1, 0}, -1, 15},
                      PickCase{"ThroughAPointBehindTheModel", 0, -1, {75, 1, -1}, -1, 1}),
    [](const ::testing::TestParamInfo<PickCase>& info) { return info.param.name; });

}  // namespace
