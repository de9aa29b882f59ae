// Item-slot and row panels on the harness: the inventory page and worn items, the party window,
// merchant rows (and the hero-item list), auction rows, containers and trade, with rows checked
// against the arrays that hold them.
#include <gtest/gtest.h>

#include <algorithm>

#include "client/game/Game.h"
#include "foundation/FileSystem.h"
#include "tests/client/harness/PanelDoubles.h"
#include "tests/client/harness/PlayerSteps.h"
#include "tests/client/harness/ZoneMessages.h"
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
  DeliverSetItem(game, 500, 5, 86 + 16);  // the second tab's first slot, five of them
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
  EXPECT_TRUE(UiHas("Frame 311 5"));
  EXPECT_TRUE(UiHas("ToolTipText 312 1567"));
  EXPECT_TRUE(UiHas("ToolTipText 307 304"));
  EXPECT_TRUE(UiHas("ToolTipText 309 327"));
}

// A slot's count is its picture frame (the slot's caption shows it from 2 on), in the loot as in
// the pack; a slot emptied by the server drops the count its item had.
TEST_F(GameSlotPanelsTest, ASlotsCountIsItsFrameInTheLootAndThePackAndAnEmptiedSlotClearsIt) {
  ui.open[UIWIN_LOOT] = 1;
  DispatchWithGameProtocol(game, zone::kLoot, zone::Container({501}));
  DeliverSetItem(game, 501, 3, 175);  // the loot's first row, three of them
  game.RefreshLootWindow();
  EXPECT_TRUE(UiHas("Frame 169 3"));
  EXPECT_FALSE(UiHas("Frame 169 4"));  // not the item's own frame value
  ui.screen = 0x2002;
  DeliverSetItem(game, 500, 2, 86);
  game.RefreshCharacterSheet();
  EXPECT_TRUE(UiHas("Frame 311 2"));
  ui.ClearCalls();
  DeliverSetItem(game, 0, 0, 86);
  game.RefreshCharacterSheet();
  EXPECT_TRUE(UiHas("Picture 311 0"));
  EXPECT_TRUE(UiHas("Frame 311 0"));
}

// The server's gold update of the carried gold redraws the open inventory's gold; another
// location's or another character's gold leaves it.
TEST_F(GameSlotPanelsTest, CarriedGoldUpdateShowsInTheOpenInventorysGold) {
  const auto gold = [&](uint32_t character, uint32_t value, uint8_t location) {
    std::vector<uint8_t> p(16, 0);
    platform::StoreU32LE(p.data(), character);
    platform::StoreU32LE(p.data() + 8, value);
    p[12] = location;
    DispatchWithGameProtocol(game, 0x7006, p);
  };
  ui.screen = 0x2002;
  ui.ClearCalls();
  gold(game.Data().m_dwOwnCharId, 30, 1);
  EXPECT_TRUE(UiHas("Text 332 \"30\" 0xFFFFFFFF"));
  ui.ClearCalls();
  gold(game.Data().m_dwOwnCharId, 500, 2);
  gold(game.Data().m_dwOwnCharId + 1, 700, 1);
  game.RefreshCharacterSheet();
  EXPECT_TRUE(UiHas("Text 332 \"30\" 0xFFFFFFFF"));
  EXPECT_FALSE(UiHas("Text 332 \"700\" 0xFFFFFFFF"));
  EXPECT_FALSE(UiHas("Text 332 \"500\" 0xFFFFFFFF"));
}

TEST_F(GameSlotPanelsTest, StanceTenShowsTheDefaultItemInAnEmptySlot) {
  ui.screen = 0x2002;
  DeliverStance(game, 1, 10);
  ui.ClearCalls();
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
  DeliverInventoryFurther(game, GetParam().first, GetParam().second);
  ui.ClearCalls();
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
  DeliverPartyData(game, {1}, 1);
  ui.ClearCalls();
  game.RefreshPartyWindow();
  EXPECT_TRUE(UiHas("Clear 1195"));
  EXPECT_EQ(ui.Calls().back(), "PartyPageControl -1");
}

TEST_F(GameSlotPanelsTest, PartyWindowSkipsTheOwnCharacter) {
  ui.open[UIWIN_PARTY] = 1;
  DeliverCharName(game, 1, u"Me");
  DeliverCharName(game, 7, u"Al");
  DeliverCharName(game, 8, u"Bo");
  DeliverPartyData(game, {1, 7, 8}, 3);
  DeliverPartyUpdate(game, {{1, 90, 80}, {7, 40, 80}, {8, 30, 80}}, 3);
  const PartyList& s = game.Data().m_Party;
  ui.ClearCalls();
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
  DispatchWithGameProtocol(game, GetParam().listType == 4 ? 0x704E : 0x7011,
                           MerchantListPayload({{500, 10}, {501, 20}}));
  WithGameProtocol(game, [](CHXO_GameProtocol& protocol) { protocol.SelectMerchantSlot(2, 0); });
  ASSERT_EQ(game.Items().merchant.listType, GetParam().listType);
  ASSERT_EQ(game.Items().merchant.selected, 1);
  ui.ClearCalls();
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
  DispatchWithGameProtocol(game, 0x7011,
                           MerchantListPayload(std::vector<std::pair<uint32_t, uint32_t>>(MerchantList::kEntries, {500, 1})));
  MerchantList& s = game.Items().merchant;
  // The message bounds the count to the array and the scroll keeps the first row inside the list:
  // no message or step gives these values, set by hand to check the window's own bound.
  s.count = GetParam().count;
  s.firstRow = static_cast<uint32_t>(GetParam().first);
  ui.ClearCalls();
  game.RefreshShopWindow();
  EXPECT_TRUE(UiHas(GetParam().lastRow));
}
INSTANTIATE_TEST_SUITE_P(Counts, RowBoundTest, ::testing::ValuesIn(kRowBounds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameSlotPanelsTest, AuctionRowsWithCategoryAndSelection) {
  game.ResetAuctionList(5);  // what the request for the list of set 5 does
  std::vector<AuctionRowFixture> rows(48, AuctionRowFixture{500, 1, 0});
  rows.push_back({501, 70, 0});
  rows.push_back({500, 80, 0});
  DeliverAuctionRows(game, 0, rows);
  game.PageAuctionList(0, 48);
  game.SelectAuctionEntry(2);
  ASSERT_EQ(game.Items().auction.selected, 49);
  ui.ClearCalls();
  game.RefreshAuctionWindow();
  EXPECT_TRUE(UiHas("Text 733 \"T305\" 0xFFFFFFFF"));
  EXPECT_TRUE(UiHas("Text 704 \"70\" 0xFFFFFFFF"));
  EXPECT_TRUE(UiHas("Text 707 \"Sword\" 0xFFFF0000"));
  EXPECT_TRUE(UiHas("Picture 710 0"));  // index 50: past the rows
}

TEST_F(GameSlotPanelsTest, AuctionDescriptionAppendsAttachedItemsAndSeller) {
  // Item 999 is unknown: skipped.
  DeliverAuctionRows(game, 0, {{500, 0, 0, {501, 999}, u"Ann"}});
  AuctionList& s = game.Items().auction;
  // The message counts at most the five attachments the record holds: no message gives more,
  // set by hand to check the bound.
  s.attachedCount[0] = 200;
  game.RefreshAuctionWindow();
  const auto& calls = h.Ui().Calls();
  // In the item's colour (value 0: dark grey).
  const std::string ending = "d\\nT620\\nShield\\nAnn\\n\" 0xff0c0c0c";
  // The row's last tool tip: the slot's own description, then the one with the auction's lines.
  const auto tip = std::find_if(calls.rbegin(), calls.rend(), [](const std::string& c) { return c.rfind("SetColouredToolTip 702 ", 0) == 0; });
  ASSERT_NE(tip, calls.rend());
  EXPECT_TRUE(tip->size() > ending.size() && tip->compare(tip->size() - ending.size(), ending.size(), ending) == 0) << *tip;
  // A long seller record is cut to the name's units; the message never gives one longer than a
  // name, so it is set by hand.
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
                        "SetColouredToolTip 320 \"Blade\\nkeen\\nBound\\n\" 0xff00ff00"},
        DescriptionCase{"TheCallersExtraTextFirst", 600, u"Ann",
                        "SetColouredToolTip 320 \"Blade\\nkeen\\nAnn\\n\" 0xff00ff00"},
        DescriptionCase{"OrangeWithoutExtraData", 601, nullptr, "SetColouredToolTip 320 \"Axe\\nheavy\\n\" 0xffff7f00"},
        DescriptionCase{"UnknownItemPlain", 999, nullptr, "SetToolTip 320 \"\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameSlotPanelsTest, StashShowsSixteenSlotsGoldAndTitle) {
  DeliverStash(game, 77, 6, 501, 1234);
  p->ClearCalls();
  ui.open[UIWIN_STASH] = 1;
  game.OpenStashGroup(2);
  EXPECT_TRUE(UiHas("Picture 120 22"));
  EXPECT_TRUE(UiHas("Text 130 \"1234\" 0xFFFFFFFF"));
  EXPECT_TRUE(UiHas("Text 111 \"T77\" 0xFFFFFFFF"));
  EXPECT_EQ(Sends(), (std::vector<std::string>{"SendStashRequest 2"}));
  ui.open[UIWIN_STASH] = 0;
  game.OpenStashGroup(3);
  EXPECT_EQ(Sends().size(), 1u);
}

// The trade with 0x33 begins, the server puts the own offer's first item into slot 151, the
// partner offers 9 gold and agrees.
TEST_F(GameSlotPanelsTest, TradeEmptySlotsGetTheirToolTips) {
  DispatchWithGameProtocol(game, 0x700B, {1, 0, 0, 0, 0x33, 0, 0, 0});
  DeliverSetItem(game, 500, 1, 151);
  DispatchWithGameProtocol(game, 0x7006, {0x33, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 3, 0, 0, 0});
  DispatchWithGameProtocol(game, 0x700A, {0x33, 0, 0, 0, 1, 0, 0, 0});
  ui.ClearCalls();
  game.RefreshTradeWindow();
  EXPECT_TRUE(UiHas("Picture 157 21"));
  EXPECT_TRUE(UiHas("ToolTipText 158 1572"));
  EXPECT_TRUE(UiHas("ToolTipText 142 1570"));
  EXPECT_TRUE(UiHas("Text 150 \"9\" 0xFFFFFFFF"));
  EXPECT_TRUE(UiHas("Check 151 1"));
}

// The trade window the server's toggle opens is closed by the scene entry, without a request.
TEST_F(GameSlotPanelsTest, SceneEntryClosesTheTradeWindowTheServerOpened) {
  DispatchWithGameProtocol(game, 0x601C, {1});
  ASSERT_EQ(h.Ui().IsWindowOpen(kUiTrade), 1);
  p->ClearCalls();
  p->requests.ClearCalls();
  EnterWorld(game, 1);
  EXPECT_EQ(h.Ui().IsWindowOpen(kUiTrade), 0);
  for (const std::string& line : Sends()) EXPECT_EQ(line.find("CloseMerchant"), std::string::npos) << line;
}

}  // namespace

namespace {

TEST_F(GameSlotPanelsTest, EffectIconsShowPictureAndFrameAndFlashOnlyNewOnes) {
  // The icon map file the configuration names, loaded with it at start.
  std::string iconMap = "[IconMap]\r\n";
  for (uint32_t i = 0; i < 32; ++i) iconMap += std::to_string(i + 1) + "=" + std::to_string(40 + i) + "\r\n";
  h.Folder().Write("iconmap.dat", iconMap);
  h.Folder().Write("HXConfig.ini", "[System]\r\nMovedDataFiles=2\r\n");
  game.Data().LoadConfig();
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
     {"Picture 1078 21", "Frame 1078 0", "Text 1079 \"Sword\" 0xFFFFFFFF", "Text 1080 \"250\" 0xFFFFFFFF"}},
    {"SelectedNameRed", 1, 500, 0,
     {"Picture 1078 21", "Frame 1078 0", "Text 1079 \"Sword\" 0xFFFF0000", "Text 1080 \"250\" 0xFFFFFFFF"}},
    {"UnknownItemPictureZero", 1, 999, -1, {"Picture 1078 0", "Frame 1078 0", "Clear 1079", "Clear 1080"}},
    {"EmptyEntryPictureZero", 1, 0, -1, {"Picture 1078 0", "Frame 1078 0", "Clear 1079", "Clear 1080"}},
    {"PastTheListPicture100", 0, 500, -1, {"Picture 1078 100", "Clear 1079", "Clear 1080"}},
    {"CountPastTheArrayBounded", 5000, 500, -1,
     {"Picture 1078 21", "Frame 1078 0", "Text 1079 \"Sword\" 0xFFFFFFFF", "Text 1080 \"250\" 0xFFFFFFFF"}},
};

class UpgradeRowTest : public ::testing::WithParamInterface<UpgradeRowCase>, public GameSlotPanelsTest {};

TEST_P(UpgradeRowTest, ClanUpgradeRowsShowItemNamePrice) {
  const UpgradeRowCase& c = GetParam();
  DispatchWithGameProtocol(game, 0x7051, MerchantListPayload({{c.item, 250}}, true));
  if (c.selected >= 0)
    WithGameProtocol(game, [&](CHXO_GameProtocol& protocol) { protocol.SelectClanUpgradeSlot(c.selected + 1, 0); });
  MerchantList& list = game.Items().clanUpgrades;
  ASSERT_EQ(list.selected, c.selected);
  // The message counts its entries up to the first empty one: a count beside an empty entry or
  // past the array comes from no message, set by hand to check the window's bound.
  if (list.count != c.count) list.count = c.count;
  ui.ClearCalls();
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
  game.RefreshMerchantList();  // no clan upgrade list came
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
