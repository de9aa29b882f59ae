// Item-slot and row panels on the harness: the inventory page and worn items, the party window,
// merchant rows (and the hero-item list), auction rows, containers and trade, with rows checked
// against the arrays that hold them.
#include <gtest/gtest.h>

#include <algorithm>

#include "client/game/Game.h"
#include "foundation/FileSystem.h"
#include "tests/client/harness/PanelDoubles.h"
#include "tools/writers/EntityTableWriter.h"

namespace {

using namespace hx::test;
using namespace hx::data;

class GameSlotPanelsTest : public PanelGameTest {
 protected:
  GameSlotPanelsTest() {
    h.Folder().Write("map.bin", ItemTableBytes(1, {0},
                                               {{500, 0, 21, 3, 0, {{u"Sword", u"d"}}, ""},
                                                {501, 0, 22, 4, 0, {{u"Shield", u"d"}}, ""},
                                                {0x130001, 0, 23, 0, 0, {{u"Fists", u"d"}}, ""}})
                                    .Str());
    game.EntityTables().SetFileSystem(&files);
    game.EntityTables().LoadMap("map.bin", 0);
  }
  CBRG_FileSystem files;
};

TEST_F(GameSlotPanelsTest, SheetRefreshOnlyOnTheInventorySubPanelAndShowsTheOpenedTabsSlots) {
  game.SetItemInSlot(500, 1, 102, 0);  // the second tab's first slot
  ui.ClearCalls();
  ui.screen = 0x2001;
  game.RefreshCharacterSheet();
  EXPECT_TRUE(ui.Calls().empty());
  ui.screen = 0x2002;
  game.RefreshCharacterSheet();
  EXPECT_TRUE(UiHas("ToolTipText 311 1567"));  // the first tab's slot is empty
  ui.ClearCalls();
  game.OpenInventoryGroup(1);
  EXPECT_TRUE(UiHas("Picture 311 21"));
  EXPECT_TRUE(UiHas("Frame 311 3"));
  EXPECT_TRUE(UiHas("ToolTipText 312 1567"));
  EXPECT_TRUE(UiHas("ToolTipText 307 304"));
  EXPECT_TRUE(UiHas("ToolTipText 309 327"));
}

TEST_F(GameSlotPanelsTest, StanceTenShowsTheDefaultItemInAnEmptySlot) {
  ui.screen = 0x2002;
  game.Data().m_Own.stance = 10;
  game.RefreshCharacterSheet();
  EXPECT_TRUE(UiHas("Picture 309 23"));
  EXPECT_FALSE(UiHas("ToolTipText 309 327"));
}

struct BarCase {
  const char* name;
  uint32_t first, second;
  int32_t percent;
};
const BarCase kBarCases[] = {{"Half", 50, 100, 50},
                             {"SecondZeroGivesHundred", 5, 0, 100},
                             {"LargeValuesNoOverflow", 4000000000u, 4000000000u, 100},
                             {"LargeFirstSmallSecondBounded", 4000000000u, 1, 0x7FFFFFFF}};
class BarTest : public ::testing::WithParamInterface<BarCase>, public GameSlotPanelsTest {};
TEST_P(BarTest, RatioComputedInSixtyFourBits) {
  ui.screen = 0x2002;
  game.Data().m_Own.sheet.further[0] = GetParam().first;
  game.Data().m_Own.sheet.further[1] = GetParam().second;
  game.RefreshCharacterSheet();
  EXPECT_TRUE(UiHas("Progress 328 " + std::to_string(GetParam().percent)));
}
INSTANTIATE_TEST_SUITE_P(Values, BarTest, ::testing::ValuesIn(kBarCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameSlotPanelsTest, OpeningAnInventoryTabShowsItAndSendsItsRequestCountedFromZero) {
  ui.screen = 0x2002;
  game.OpenInventoryGroup(0);
  game.OpenInventoryGroup(2);
  game.OpenInventoryGroup(3);   // no such tab
  game.OpenInventoryGroup(-1);  // nor this
  EXPECT_EQ(ui.inventoryTab, 2);
  EXPECT_TRUE(UiHas("InventoryTab 0"));
  EXPECT_FALSE(UiHas("InventoryTab 3"));
  EXPECT_EQ(Sends(), (std::vector<std::string>{"SendInventoryOpen 1 0 0", "SendInventoryOpen 1 2 0"}));
}

TEST_F(GameSlotPanelsTest, PartyOfOneSetsThePageControlToMinusOne) {
  ui.open[UIWIN_PARTY] = 1;
  game.Data().m_Party.members[0].id = 1;
  game.Data().m_Party.count = 1;
  game.RefreshPartyWindow();
  EXPECT_TRUE(UiHas("Clear 1195"));
  EXPECT_EQ(ui.Calls().back(), "PartyPageControl -1");
}

TEST_F(GameSlotPanelsTest, PartyWindowSkipsTheOwnCharacter) {
  ui.open[UIWIN_PARTY] = 1;
  PartyList& s = game.Data().m_Party;
  s.members[0] = PartyMember{1, {u'M', u'e'}, 2, 90, 80, 0, 0};
  s.members[1] = PartyMember{7, {u'A', u'l'}, 2, 40, 80, 0, 0};
  s.members[2] = PartyMember{8, {u'B', u'o'}, 2, 30, 80, 0, 0};
  s.count = 3;
  game.RefreshPartyWindow();
  EXPECT_TRUE(UiHas("Text 1195 \"Al\" 0xFFFFFFFF"));
  EXPECT_TRUE(UiHas("Progress 1197 40"));
  EXPECT_TRUE(UiHas("Text 1199 \"Bo\" 0xFFFFFFFF"));
  EXPECT_TRUE(UiHas("Clear 1203"));
  EXPECT_EQ(ui.Calls().back(), "PartyPageControl 2");
  game.PagePartyMembers(0);
  game.PagePartyMembers(0);
  game.PagePartyMembers(0);
  EXPECT_EQ(s.firstShown, 2u);
  game.PagePartyMembers(1);
  EXPECT_EQ(s.firstShown, 1u);
}

struct ShopCase {
  const char* name;
  uint32_t listType;
  std::vector<std::string> expected;
};
const ShopCase kShopCases[] = {
    {"SelectedRowRedOthersWhite", 0,
     {"Picture 342 21", "Text 343 \"Sword\" 0xFFFFFFFF", "Text 344 \"10\" 0xFFFFFFFF", "Picture 346 22",
      "Text 347 \"Shield\" 0xFFFF0000", "Text 348 \"20\" 0xFFFF0000", "Picture 350 0", "Clear 351"}},
    {"HeroItemListUsesItsOwnWidgets", 4,
     {"Picture 1000 21", "Text 1001 \"Sword\" 0xFFFFFFFF", "Text 1006 \"20\" 0xFFFF0000", "Clear 1009"}},
};
class ShopTest : public ::testing::WithParamInterface<ShopCase>, public GameSlotPanelsTest {};
TEST_P(ShopTest, RowsFromTheFirstVisibleRow) {
  ItemState& items = game.Items();
  MerchantList& s = items.merchant;
  items.pMerchant = &s;
  s.listType = GetParam().listType;
  s.entries[0] = 500;
  s.prices[0] = 10;
  s.entries[1] = 501;
  s.prices[1] = 20;
  s.count = 2;
  s.selected = 1;
  game.RefreshShopWindow();
  for (const std::string& line : GetParam().expected) EXPECT_TRUE(UiHas(line)) << line;
}
INSTANTIATE_TEST_SUITE_P(Lists, ShopTest, ::testing::ValuesIn(kShopCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Counts the server sent at and past the arrays that hold the rows: rows past the array are empty.
struct RowBoundCase {
  const char* name;
  uint32_t count;
  int32_t first;
  const char* lastRow;
};
const RowBoundCase kRowBounds[] = {
    {"MerchantCountAtArray", MerchantList::kEntries, MerchantList::kEntries - 7, "Picture 374 21"},
    {"MerchantCountPastArray", 1000, MerchantList::kEntries - 3, "Picture 374 0"},
    {"MerchantFirstPastArray", 1000, 5000, "Picture 342 0"},
    {"MerchantNegativeFirst", 10, -3, "Picture 342 0"},
};
class RowBoundTest : public ::testing::WithParamInterface<RowBoundCase>, public GameSlotPanelsTest {};
TEST_P(RowBoundTest, RowsNeverReadPastTheArray) {
  ItemState& items = game.Items();
  MerchantList& s = items.merchant;
  items.pMerchant = &s;
  for (uint32_t i = 0; i < MerchantList::kEntries; ++i) {
    s.entries[i] = 500;
    s.prices[i] = 1;
  }
  s.count = GetParam().count;
  s.firstRow = static_cast<uint32_t>(GetParam().first);
  game.RefreshShopWindow();
  EXPECT_TRUE(UiHas(GetParam().lastRow));
}
INSTANTIATE_TEST_SUITE_P(Counts, RowBoundTest, ::testing::ValuesIn(kRowBounds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameSlotPanelsTest, AuctionRowsWithCategoryAndSelection) {
  game.ResetAuctionList(5);  // what the request for the list of set 5 does
  AuctionList& s = game.Items().auction;
  s.firstRow = 48;
  s.item[48] = 501;
  s.price[48] = 70;
  s.item[49] = 500;
  s.price[49] = 80;
  s.selected = 49;
  game.RefreshAuctionWindow();
  EXPECT_TRUE(UiHas("Text 733 \"T305\" 0xFFFFFFFF"));
  EXPECT_TRUE(UiHas("Text 704 \"70\" 0xFFFFFFFF"));
  EXPECT_TRUE(UiHas("Text 707 \"Sword\" 0xFFFF0000"));
  EXPECT_TRUE(UiHas("Picture 710 0"));  // index 50: past the rows
}

TEST_F(GameSlotPanelsTest, AuctionDescriptionAppendsAttachedItemsAndSeller) {
  AuctionList& s = game.Items().auction;
  s.item[0] = 500;
  s.attached[0][0] = 501;
  s.attached[0][1] = 999;  // unknown: skipped
  s.attachedCount[0] = 200;  // more than the record holds: bounded
  std::copy_n(u"Ann", 3, s.seller[0]);
  s.sellerLength[0] = 3;
  game.RefreshAuctionWindow();
  const auto& calls = h.Ui().Calls();
  // In the item's colour (value 0: dark grey).
  const std::string ending = "d\\nT620\\nShield\\nAnn\\n\" 0xff0c0c0c";
  // The row's last tool tip: the slot's own description, then the one with the auction's lines.
  const auto tip = std::find_if(calls.rbegin(), calls.rend(), [](const std::string& c) { return c.rfind("SetColouredToolTip 702 ", 0) == 0; });
  ASSERT_NE(tip, calls.rend());
  EXPECT_TRUE(tip->size() > ending.size() && tip->compare(tip->size() - ending.size(), ending.size(), ending) == 0) << *tip;
  // A long seller record is cut to the name's units.
  s.sellerLength[0] = 5000;
  h.Ui().ClearCalls();
  game.RefreshAuctionWindow();
  EXPECT_FALSE(h.Ui().Calls().empty());
}

// An item's description is drawn in the item's colour and ends with the item's own extra text,
// unless the caller gives one; an item the table lacks keeps the plain tool tip.
struct DescriptionCase {
  const char* name;
  uint32_t item;
  const char16_t* extra;  // the caller's, or null
  const char* call;
};
class DescriptionTest : public ::testing::WithParamInterface<DescriptionCase>, public GameSlotPanelsTest {};
TEST_P(DescriptionTest, ADescriptionTakesTheItemsColourAndExtraText) {
  const std::string bound("B\0o\0u\0n\0d\0", 10);  // UTF-16 "Bound"
  h.Folder().Write("map3.bin", ItemTableBytes(3, {0},
                                              {{600, 0, 30, 1, 0x14, {{u"Blade", u"keen"}}, bound},
                                               {601, 0, 31, 1, 6, {{u"Axe", u"heavy"}}, ""}})
                                   .Str());
  game.EntityTables().LoadMap("map3.bin", 0);
  const DescriptionCase& c = GetParam();
  const uint32_t length = c.extra ? static_cast<uint32_t>(std::char_traits<char16_t>::length(c.extra)) : 0;
  h.Ui().ClearCalls();
  game.SetDescriptionText(c.item, 0, 0, 320, 1, c.extra, length);
  ASSERT_EQ(h.Ui().Calls().size(), 1u);
  EXPECT_EQ(h.Ui().Calls()[0], c.call);
}
INSTANTIATE_TEST_SUITE_P(
    Items, DescriptionTest,
    ::testing::Values(
        DescriptionCase{"GreenWithItsExtraText", 600, nullptr,
                        "SetColouredToolTip 320 \"Blade\\nT30:1:20\\nkeen\\nBound\\n\" 0xff00ff00"},
        DescriptionCase{"TheCallersExtraTextFirst", 600, u"Ann",
                        "SetColouredToolTip 320 \"Blade\\nT30:1:20\\nkeen\\nAnn\\n\" 0xff00ff00"},
        DescriptionCase{"OrangeWithoutExtraData", 601, nullptr, "SetColouredToolTip 320 \"Axe\\nT31:1:6\\nheavy\\n\" 0xffff7f00"},
        DescriptionCase{"UnknownItemPlain", 999, nullptr, "SetToolTip 320 \"\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameSlotPanelsTest, StashShowsSixteenSlotsGoldAndTitle) {
  ui.open[UIWIN_STASH] = 1;
  OpenContainer& s = game.Items().container;
  s.slots[6] = ItemSlot{501, 1, 0};
  s.gold = 1234;
  s.id = 77;
  game.OpenStashGroup(2);
  EXPECT_TRUE(UiHas("Picture 120 22"));
  EXPECT_TRUE(UiHas("Text 130 \"1234\" 0xFFFFFFFF"));
  EXPECT_TRUE(UiHas("Text 111 \"T77\" 0xFFFFFFFF"));
  EXPECT_EQ(Sends(), (std::vector<std::string>{"SendStashRequest 2"}));
  ui.open[UIWIN_STASH] = 0;
  game.OpenStashGroup(3);
  EXPECT_EQ(Sends().size(), 1u);
}

TEST_F(GameSlotPanelsTest, TradeEmptySlotsGetTheirToolTips) {
  TradeSession& s = game.Items().trade;
  s.ownItems[0] = ItemSlot{500, 1, 0};
  s.partnerGold = 9;
  s.partnerAgreed = 1;
  game.RefreshTradeWindow();
  EXPECT_TRUE(UiHas("Picture 157 21"));
  EXPECT_TRUE(UiHas("ToolTipText 158 1572"));
  EXPECT_TRUE(UiHas("ToolTipText 142 1570"));
  EXPECT_TRUE(UiHas("Text 150 \"9\" 0xFFFFFFFF"));
  EXPECT_TRUE(UiHas("Check 151 1"));
}

}  // namespace

namespace {

TEST_F(GameSlotPanelsTest, EffectIconsShowPictureAndFrameAndFlashOnlyNewOnes) {
  for (uint32_t i = 0; i < 32; ++i) game.Data().m_Config.iconMap[i] = 40 + i;
  game.Data().AddEffectIcons(0x3, 0, 1);
  game.RefreshEffectIcons();
  EXPECT_TRUE(UiHas("Picture 806 40") || UiHas("Picture 806 41"));
  EXPECT_TRUE(UiHas("Picture 807 40") || UiHas("Picture 807 41"));
  EXPECT_TRUE(UiHas("Frame 806 1"));
  EXPECT_TRUE(UiHas("Picture 815 0"));
  const auto flashes = [&] {
    std::vector<std::string> out;
    for (const std::string& c : h.Ui().Calls())
      if (c.rfind("FlashWidget", 0) == 0) out.push_back(c);
    return out;
  };
  EXPECT_EQ(flashes().size(), 2u);
  h.Ui().ClearCalls();
  game.Data().AddEffectIcons(0x4, 0, 0);
  game.RefreshEffectIcons();
  ASSERT_EQ(flashes().size(), 1u);
  EXPECT_NE(flashes()[0].find("FlashWidget 80"), std::string::npos);
  // Eleven icons: the ten widgets only.
  game.Data().AddEffectIcons(0xFF8, 0, 0);
  ui.ClearCalls();
  game.RefreshEffectIcons();
  EXPECT_EQ(std::count_if(ui.Calls().begin(), ui.Calls().end(),
                          [](const std::string& c) { return c.rfind("Picture ", 0) == 0; }),
            10);
}

}  // namespace

namespace {

struct UpgradeRowCase {
  const char* name;
  uint32_t count;
  uint32_t item;
  int32_t selected;
  std::vector<std::string> row0;  // writes of widgets 1078-1080
};

const UpgradeRowCase kUpgradeRows[] = {
    {"KnownItemRowWithPrice", 1, 500, -1,
     {"Picture 1078 21", "Frame 1078 3", "Text 1079 \"Sword\" 0xFFFFFFFF", "Text 1080 \"250\" 0xFFFFFFFF"}},
    {"SelectedNameRed", 1, 500, 0,
     {"Picture 1078 21", "Frame 1078 3", "Text 1079 \"Sword\" 0xFFFF0000", "Text 1080 \"250\" 0xFFFFFFFF"}},
    {"UnknownItemPictureZero", 1, 999, -1, {"Picture 1078 0", "Clear 1079", "Clear 1080"}},
    {"EmptyEntryPictureZero", 1, 0, -1, {"Picture 1078 0", "Clear 1079", "Clear 1080"}},
    {"PastTheListPicture100", 0, 500, -1, {"Picture 1078 100", "Clear 1079", "Clear 1080"}},
    {"CountPastTheArrayBounded", 5000, 500, -1,
     {"Picture 1078 21", "Frame 1078 3", "Text 1079 \"Sword\" 0xFFFFFFFF", "Text 1080 \"250\" 0xFFFFFFFF"}},
};

class UpgradeRowTest : public ::testing::WithParamInterface<UpgradeRowCase>, public GameSlotPanelsTest {};

TEST_P(UpgradeRowTest, ClanUpgradeRowsShowItemNamePrice) {
  const UpgradeRowCase& c = GetParam();
  MerchantList& list = game.Items().clanUpgrades;
  list.count = c.count;
  list.entries[0] = c.item;
  list.prices[0] = 250;
  list.selected = c.selected;
  game.Items().pClanUpgradeList = &list;
  game.RefreshMerchantList();
  std::vector<std::string> row0;
  for (const std::string& call : ui.Calls())
    if (call.find(" 1078") != std::string::npos || call.find(" 1079") != std::string::npos ||
        call.find(" 1080") != std::string::npos)
      row0.push_back(call);
  EXPECT_EQ(row0, c.row0);
  // The last row (entries 6) lies past a short list.
  if (c.count < 7) {
    EXPECT_TRUE(UiHas("Picture 1102 100"));
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, UpgradeRowTest, ::testing::ValuesIn(kUpgradeRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameSlotPanelsTest, ClanUpgradeListAbsentWritesNothing) {
  game.Items().pClanUpgradeList = nullptr;
  game.RefreshMerchantList();
  EXPECT_TRUE(ui.Calls().empty());
}

TEST_F(GameSlotPanelsTest, SetItemPartsGoToTheInfoWindowWithTheirValues) {
  h.Folder().Write("setitem.bin", SetTableBytes({{5, {{700, 2, 3, 0}, {0, 0, 0, 0}, {701, 9, 8, 0}}}}).Str());
  game.EntityTables().LoadSetItem("setitem.bin");
  h.Ui().ClearCalls();
  game.ShowSetItemInfo(5);
  game.ShowSetItemInfo(6);  // no such set
  EXPECT_EQ(h.Ui().Calls(), (std::vector<std::string>{"AddInfoText \"T700:2:3\" 0xffffffff 0 0 1",
                                                      "AddInfoText \"T701:9:8\" 0xffffffff 0 0 1"}));
}

}  // namespace
