// Character creation through the real interface: the game's front-end screens, rows and texts
// go into the interface event handler on a front-end project written by our writers, and the
// clicks on its widgets drive the game from the carousel through the list pages; list B's
// entries fill the 7-row boxes 118-124 and a click there chooses one, and each list page shows
// only its own list.
#include <gtest/gtest.h>

#include "client/frontend/FrontEndAdapters.h"
#include "client/game/GameUIOps.h"
#include "tests/client/harness/FrontEndDoubles.h"
#include "tests/client/harness/TextSteps.h"
#include "tests/client/ui/UIEventTestSupport.h"
#include "tools/writers/CharWriters.h"

namespace hx::test {
namespace {

// No preview characters can be made; the type lists are empty.
class NoPreviews final : public IHXO_PreviewModels {
 public:
  std::unique_ptr<IHXO_PreviewModel> Create() override { return nullptr; }
  const PCType* TypeOf(uint32_t type) override { return type < 16 ? &m_Types[type] : nullptr; }
  const NPCItem* ItemOf(uint32_t, uint32_t) override { return nullptr; }

 private:
  PCType m_Types[16];
};

class UICreationPagesTest : public UIEventFixture {
 public:
  void SetUp() override {
    UIEventFixture::SetUp();
    AttachFrontEnd();
    ui->ResetMainMenuUI();
    services.ui = ui.get();
    road = std::make_unique<CHXO_Game>(&services, &steps);
    steps.Bind(*road);
    front = std::make_unique<CHXO_UIFrontEnd>(*ui);
    road->SetFrontEndServices(nullptr, front.get(), &previews);
    ops = std::make_unique<CHXO_GameUIOps>(*road);
    ui->SetGame(ops.get());
  }
  void TearDown() override {
    ui->SetGame(&game);
    ops.reset();
    road.reset();
    UIEventFixture::TearDown();
  }
  // Creation data with two classes, three options, one template, one list-A entry and
  // `listB` list-B entries (names 900 up).
  void Deliver(int listB) {
    hx::data::CreationFields fields;
    fields.listA = {{500, 501}};
    fields.points = 5;
    for (auto& attribute : fields.attributes) attribute[0] = 10, attribute[1] = 5, attribute[2] = 12;
    fields.templates.push_back({600, 650});
    for (uint32_t i = 0; i < 2; ++i) fields.classes.push_back({700 + i, 750 + i, 20 + i, 0x00020001u});
    for (uint32_t i = 0; i < 3; ++i) fields.options.push_back({800 + i, 850 + i, static_cast<uint8_t>(0x40 + i)});
    for (uint32_t i = 0; i < static_cast<uint32_t>(listB); ++i) fields.listB.push_back({900 + i, 950 + i});
    std::vector<uint8_t> payload = hx::data::NewCharDataPayload(fields);
    MsgHeader m;
    m.id = MSG_NEW_CHAR_DATA;
    m.length = static_cast<uint16_t>(payload.size());
    m.payload = payload.data();
    road->OnMenuMessageNow(m);
  }

  void Message(uint16_t id) {
    MsgHeader m;
    m.id = id;
    road->OnMenuMessageNow(m);
  }

  GameServices services{};
  TextSteps steps;
  TestLobby lobby;  // the world list's source, for the test that logs in
  NoPreviews previews;
  std::unique_ptr<CHXO_Game> road;
  std::unique_ptr<CHXO_UIFrontEnd> front;
  std::unique_ptr<CHXO_GameUIOps> ops;
};

TEST_F(UICreationPagesTest, ClicksGoFromTheCarouselThroughThePagesAndListBUsesTheSevenRowBoxes) {
  Deliver(9);
  ASSERT_NE(road->Creation(), nullptr);
  EXPECT_EQ(ui->GetScreenId(), static_cast<uint32_t>(SCREEN_CHAR_CREATE_2));
  Click(142);  // the next carousel model
  EXPECT_EQ(road->Creation()->carouselSelection, 0);
  Click(139);  // its preset: the appearance page
  EXPECT_EQ(road->CreationPage(), 1);
  EXPECT_EQ(ui->GetScreenId(), static_cast<uint32_t>(SCREEN_CHAR_CREATE_1));
  Click(191);  // on to the templates
  EXPECT_EQ(road->CreationPage(), 2);
  EXPECT_EQ(TextOf(62), u"T600");
  EXPECT_EQ(TextOf(66), u"T2285");  // the row for no template
  Click(83);   // no template: the attributes
  EXPECT_EQ(road->CreationPage(), 3);
  // Five points: the first attribute's row to its most (12), then the rows below it.
  for (int i = 0; i < 5; ++i) Click(91);
  EXPECT_EQ(road->Creation()->attributes[0], 12);
  EXPECT_EQ(road->Creation()->points, 3);
  for (int i = 0; i < 2; ++i) Click(95);
  Click(99);
  EXPECT_EQ(road->Creation()->points, 0);
  Click(83);  // classes
  ASSERT_EQ(road->CreationPage(), 4);
  EXPECT_EQ(TextOf(62), u"T700");
  EXPECT_EQ(TextOf(66), u"T701");
  EXPECT_EQ(TextOf(67), u"");
  Click(66);
  EXPECT_EQ(road->Creation()->klass, 2);
  Click(83);  // options
  ASSERT_EQ(road->CreationPage(), 5);
  Click(62), Click(66), Click(67);
  Click(83);  // list A
  ASSERT_EQ(road->CreationPage(), 6);
  Click(62);
  Click(83);  // list B: seven rows of nine entries in boxes 118 to 124
  ASSERT_EQ(road->CreationPage(), 7);
  auto text = [](int id) {
    std::u16string s = u"T";
    for (char c : std::to_string(id)) s += static_cast<char16_t>(c);
    return s;
  };
  for (int32_t row = 0; row < 7; ++row) EXPECT_EQ(TextOf(118 + row), text(900 + row)) << row;
  Click(124);  // the seventh row: entry 7
  EXPECT_EQ(road->Creation()->listB, 7);
  Click(83);  // the name page
  EXPECT_EQ(road->CreationPage(), 8);
}

// The name page's "Continue" takes the keys with its click (as the interface gives them to the
// widget clicked); the refusal's box closed, the name box has them again.
TEST_F(UICreationPagesTest, ClosingTheRefusedNamesBoxGivesTheNameBoxTheKeysAgain) {
  Deliver(0);
  Click(142), Click(139), Click(191);
  Click(62), Click(83);  // the template: on to the name page (no list B)
  ASSERT_EQ(road->CreationPage(), 8);
  EXPECT_EQ(ui->GetFocusWidget(), W(114));
  Type(114, u"Al");
  ui->SetFocusWidget(126);
  Click(126);
  ASSERT_TRUE(Shown(150));
  EXPECT_EQ(TextOf(152), u"T1356:3:0");
  Click(153);
  EXPECT_FALSE(Shown(150));
  EXPECT_EQ(ui->GetFocusWidget(), W(114));
}

// The carousel opens with no look chosen: "Choose" then says how to choose one and stays; with a
// look chosen it goes on.
TEST_F(UICreationPagesTest, ChooseWithNoLookChosenSaysHowToChooseOneAndStaysOnTheCarousel) {
  Deliver(0);
  ASSERT_EQ(road->Creation()->carouselSelection, -1);
  Click(139);
  ASSERT_TRUE(Shown(150));
  EXPECT_EQ(TextOf(152), u"T2291:0:0");
  EXPECT_EQ(ui->GetScreenId(), static_cast<uint32_t>(SCREEN_CHAR_CREATE_2));
  Click(153);
  EXPECT_FALSE(Shown(150));
  Click(142), Click(139);
  EXPECT_FALSE(Shown(150));
  EXPECT_EQ(road->CreationPage(), 1);
}

TEST_F(UICreationPagesTest, TheDownArrowScrollsTheRowsOnByOneEntryAndTheUpArrowBack) {
  Deliver(9);
  Click(142), Click(139), Click(191);
  Click(83);  // no template: the attributes, five points left
  for (int i = 0; i < 5; ++i) Click(i < 2 ? 91 : i < 4 ? 95 : 99);
  Click(83);
  Click(62), Click(83);              // a class
  Click(62), Click(66), Click(67);   // three options
  Click(83);
  Click(62), Click(83);  // list A, then list B: nine entries in seven rows
  ASSERT_EQ(road->CreationPage(), 7);
  ASSERT_EQ(TextOf(118), u"T900");
  Click(64);  // "^" at the first entry stays
  EXPECT_EQ(TextOf(118), u"T900");
  Click(65);  // "v": entries 2 to 8
  EXPECT_EQ(TextOf(118), u"T901");
  EXPECT_EQ(TextOf(124), u"T907");
  Click(124);  // the seventh row shown: entry 8
  EXPECT_EQ(road->Creation()->listB, 8);
  for (int i = 0; i < 5; ++i) Click(65);  // at most length - 7
  EXPECT_EQ(TextOf(118), u"T902");
  EXPECT_EQ(TextOf(124), u"T908");
  Click(64);  // back by one
  EXPECT_EQ(TextOf(118), u"T901");
  EXPECT_EQ(road->Creation()->listB, 8);
}

TEST_F(UICreationPagesTest, ListBsPageEmptiesTheFourteenRowsAndThePageBeforeItEmptiesListBsRowsAndCaption) {
  static constexpr int32_t kFourteen[14] = {62, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78};
  static constexpr int32_t kSeven[8] = {118, 119, 120, 121, 122, 123, 124, 125};
  // Both roads to list B's page: from list A's page (no template) and from the templates' page.
  const struct {
    const char* road;
    int32_t before;                  // the page before list B's
    std::vector<std::u16string> rows;  // what that page's first rows show
  } kRoads[] = {{"list A", 6, {u"T500", u""}}, {"template", 2, {u"T600", u"T2285"}}};
  for (const auto& way : kRoads) {
    SCOPED_TRACE(way.road);
    Deliver(9);
    Click(142), Click(139), Click(191);  // the templates
    if (way.before == 2) {
      Click(62);  // the template
    } else {
      Click(83);  // no template: the attributes
      for (int i = 0; i < 5; ++i) Click(i < 2 ? 91 : i < 4 ? 95 : 99);
      Click(83);
      Click(62), Click(83);             // a class
      Click(62), Click(66), Click(67);  // three options
      Click(83);
      Click(62);  // list A's entry
    }
    ASSERT_EQ(road->CreationPage(), way.before);
    const auto beforeShown = [&] {
      EXPECT_EQ(TextOf(62), way.rows[0]);
      EXPECT_EQ(TextOf(66), way.rows[1]);
      for (int32_t id : kSeven) EXPECT_EQ(TextOf(id), u"") << id;
    };
    const auto listBShown = [&] {
      for (int32_t id : kFourteen) EXPECT_EQ(TextOf(id), u"") << id;
      EXPECT_EQ(TextOf(118), u"T900");
      EXPECT_EQ(TextOf(124), u"T906");
      EXPECT_EQ(TextOf(125), u"T2286");
    };
    beforeShown();
    Click(83);
    ASSERT_EQ(road->CreationPage(), 7);
    listBShown();
    Click(82);  // back
    ASSERT_EQ(road->CreationPage(), way.before);
    beforeShown();
    Click(83);
    ASSERT_EQ(road->CreationPage(), 7);
    listBShown();
  }
}

// The attribute and name pages have no list: they show no row of the page before them nor list
// B's caption. Only the name page shows its line and box; left, they are empty, and the name
// typed comes back with the page.
TEST_F(UICreationPagesTest, ThePagesWithoutAListShowNoRowsAndOnlyTheNamePageItsLineAndBox) {
  static constexpr int32_t kLists[22] = {62,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,
                                         76,  77,  78,  118, 119, 120, 121, 122, 123, 124, 125};
  const auto noListTexts = [&](const char* page) {
    for (int32_t id : kLists) EXPECT_EQ(TextOf(id), u"") << page << " " << id;
  };
  Deliver(2);
  Click(142), Click(139), Click(191);  // the templates
  ASSERT_EQ(TextOf(62), u"T600");
  Click(83);  // no template: the attributes
  ASSERT_EQ(road->CreationPage(), 3);
  noListTexts("attributes");
  for (int i = 0; i < 5; ++i) Click(i < 2 ? 91 : i < 4 ? 95 : 99);
  Click(83);
  Click(62), Click(83);             // a class
  Click(62), Click(66), Click(67);  // three options
  Click(83);
  Click(62), Click(83);  // list A's entry, then list B's page
  ASSERT_EQ(road->CreationPage(), 7);
  ASSERT_EQ(TextOf(125), u"T2286");
  EXPECT_EQ(TextOf(113), u"");
  Click(118), Click(83);  // list B's entry: the name page
  ASSERT_EQ(road->CreationPage(), 8);
  noListTexts("name");
  EXPECT_EQ(TextOf(113), u"T98");
  Type(114, u"Rowan");
  Click(82);  // back to list B's page
  ASSERT_EQ(road->CreationPage(), 7);
  EXPECT_EQ(TextOf(113), u"");
  EXPECT_EQ(TextOf(114), u"");
  EXPECT_EQ(TextOf(118), u"T900");
  Click(83);
  ASSERT_EQ(road->CreationPage(), 8);
  EXPECT_EQ(TextOf(114), u"Rowan");
}

TEST_F(UICreationPagesTest, EachAttributeRowsButtonsStepTheValueThatRowShows) {
  Deliver(0);
  Click(142);
  Click(139);
  Click(191);
  Click(83);  // no template: the attributes, each at 10 with 5 points
  ASSERT_EQ(road->CreationPage(), 3);
  // Rows 1 to 5 show attributes 1, 3, 2, 4, 5 in boxes 92, 96, 100, 108, 104.
  const struct {
    int plus, minus, box, attribute;
  } kRows[] = {{91, 90, 92, 1}, {95, 94, 96, 3}, {99, 98, 100, 2}, {107, 106, 108, 4}, {103, 102, 104, 5}};
  for (const auto& row : kRows) {
    Click(row.plus);
    EXPECT_EQ(TextOf(row.box), u"11") << row.box;
    EXPECT_EQ(road->Creation()->attributes[row.attribute - 1], 11) << row.box;
    EXPECT_EQ(road->Creation()->hint, 87u + static_cast<uint32_t>(row.attribute)) << row.box;
    Click(row.minus);
    EXPECT_EQ(TextOf(row.box), u"10") << row.box;
  }
  EXPECT_EQ(road->Creation()->points, 5);
}

TEST_F(UICreationPagesTest, TheZoomButtonZoomsInAndItsSecondClickZoomsBack) {
  Deliver(0);
  Click(142);
  Click(139);  // the appearance page, not zoomed
  ASSERT_EQ(ui->GetScreenId(), static_cast<uint32_t>(SCREEN_CHAR_CREATE_1));
  EXPECT_EQ(road->FrontEnd().cameraZoomed, 0);
  Click(193);
  EXPECT_EQ(road->FrontEnd().cameraZoomed, 1);
  Click(193);
  EXPECT_EQ(road->FrontEnd().cameraZoomed, 0);
  Click(193);
  EXPECT_EQ(road->FrontEnd().cameraZoomed, 1);
  Click(191);  // a page change sets the camera back, not zoomed
  EXPECT_EQ(road->FrontEnd().cameraZoomed, 0);
}

TEST_F(UICreationPagesTest, TheWorldListsDownArrowShowsTheNextWorldFirstAndItsUpArrowTheOneBefore) {
  for (int i = 0; i < 8; ++i) lobby.AddWorld("W" + std::to_string(i), "10.0.0." + std::to_string(i), 3);
  road->SetFrontEndServices(&lobby, front.get(), &previews);
  Message(MSG_NET_LOGIN_OK);
  Message(MSG_NET_WORLD_LIST);
  ASSERT_EQ(ui->GetScreenId(), static_cast<uint32_t>(SCREEN_WORLD_LIST));
  ASSERT_EQ(TextOf(30), u"W0");
  Click(46);  // "^" at the first world stays
  EXPECT_EQ(TextOf(30), u"W0");
  Click(47);  // "v"
  EXPECT_EQ(TextOf(30), u"W1");
  EXPECT_EQ(TextOf(38), u"W6");  // the sixth row
  Click(47);
  Click(46);
  EXPECT_EQ(TextOf(30), u"W1");
  Click(47), Click(47);  // one world a press
  EXPECT_EQ(TextOf(30), u"W3");
}

}  // namespace
}  // namespace hx::test
