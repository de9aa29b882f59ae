// Items, trade, merchants and auctions: handlers as calls on the host double and state in its
// item records; merchant operations and trade answers as captured sends.
#include <gtest/gtest.h>

#include "tests/client/protocol/ProtocolKit.h"

namespace hx::test {
namespace {

// Drives the item, trade, merchant and auction handlers of the protocol without a game object. A
// test delivers raw payloads through the fixture, and the handlers leave their results in the item
// records of the host double and in its list of recorded calls. Operations started by the player,
// such as buying or scrolling, run on those same records, so a list or trade session has to be
// delivered first. Outgoing messages are captured and compared as hex, with numbers in
// little-endian order. Clearing the recorded calls between steps keeps each comparison to the step
// under test.
constexpr uint32_t kOwn = 0x40000001;
constexpr uint32_t kPartner = 0x40000002;
constexpr uint32_t kThird = 0x40000003;

class ItemsTradeTest : public ::testing::Test {
 protected:
  // The handlers tell own from partner by this id, so it has to be set before the first message.
  ItemsTradeTest() { f.data.m_dwOwnCharId = kOwn; }
  // A merchant list: `count` entries 1..count (then zeros), prices 10x.
  static std::vector<uint8_t> Merchant(uint32_t merchant, uint32_t count, size_t size = 456) {
    PayloadBuilder b(size);
    b.Put<uint32_t>(0, merchant);
    // Entries start at offset 4 and prices at 204. The limit of 50 keeps the two apart: the last
    // entry is written at 4 + 196 = 200 and ends where the first price begins.
    for (uint32_t i = 0; i < count && i < 50; ++i) b.Put<uint32_t>(4 + 4 * i, i + 1).Put<uint32_t>(204 + 4 * i, 10 * (i + 1));
    return b.Bytes();
  }
  static std::vector<uint8_t> Pair(uint32_t a, uint32_t b) { return PayloadBuilder(8).Put(0, a).Put(4, b).Bytes(); }
  std::string SentHex(size_t i) { return Fmt("%04X ", f.Sent()[i].id) + Hex(f.Sent()[i].payload); }
  // Opens a session with the partner and forgets the window calls this caused, so that a test
  // compares its own calls alone.
  void BeginTrade() {
    f.Deliver(0x700B, Pair(kPartner, kOwn));
    f.host.ClearCalls();
  }
  ProtocolFixture f;
};

// ---- Merchant, store and clan-upgrade lists ----

TEST_F(ItemsTradeTest, FiftyEntriesFillEveryRowAndAZeroEndsTheList) {
  f.Deliver(0x7011, Merchant(9, 50));
  const MerchantList& m = f.host.items.merchant;
  ASSERT_EQ(f.host.items.pMerchant, &m);
  EXPECT_EQ(m.count, 50u);
  EXPECT_EQ(m.entries[49], 50u);
  EXPECT_EQ(m.prices[49], 500u);
  EXPECT_EQ(m.selected, -1);
  // Offset 16 stays zero, so the list ends after 1, 2, 3 and the 5 behind the gap is not counted.
  // Row 3 held a 4 from the full list before and must read zero now.
  f.Deliver(0x7011, PayloadBuilder(456).Put<uint32_t>(0, 9).Put<uint32_t>(4, 1).Put<uint32_t>(8, 2).Put<uint32_t>(12, 3)
                        .Put<uint32_t>(20, 5).Bytes());
  EXPECT_EQ(m.count, 3u);
  EXPECT_EQ(m.entries[3], 0u);
}

// One message id with the list type and panel kind it must store, the screen it must bring up and
// the window it must show.
struct ListKindCase {
  uint16_t id;
  uint32_t type, panel, screen;
  const char* window;
};
class MerchantKindTest : public ::testing::WithParamInterface<ListKindCase>, public ItemsTradeTest {};

TEST_P(MerchantKindTest, ListTypePanelAndWindowById) {
  const ListKindCase& c = GetParam();
  // Starts on a screen that none of the cases uses, so the first delivery has to toggle the panel.
  f.host.screenMode = 0x2001;
  f.Deliver(c.id, Merchant(9, 2));
  EXPECT_EQ(f.host.items.merchant.listType, c.type);
  EXPECT_EQ(f.host.items.merchant.panelKind, c.panel);
  EXPECT_EQ(Joined(f.host.Calls()), Fmt("TogglePanel 0x%X|Show %s 1 0|Refresh Shop", c.screen, c.window));
  f.host.ClearCalls();
  // With the wanted screen already up, the panel must not be toggled again; the window is still
  // shown and refreshed.
  f.host.screenMode = c.screen;
  f.Deliver(c.id, Merchant(9, 2));
  EXPECT_EQ(Joined(f.host.Calls()), Fmt("Show %s 1 0|Refresh Shop", c.window));
}
// Type and panel kind are separate numbers: type 1 goes with panel 3 and type 3 with panel 1.
// Types 0 and 4 share panel and screen and differ in their window.
INSTANTIATE_TEST_SUITE_P(Ids, MerchantKindTest,
                         ::testing::Values(ListKindCase{0x7011, 0, 0, 0x2002, "Merchant"},
                                           ListKindCase{0x7012, 1, 3, 0x2003, "Merchant"},
                                           ListKindCase{0x7013, 2, 2, 0x2005, "Merchant"},
                                           ListKindCase{0x7014, 3, 1, 0x2004, "Merchant"},
                                           ListKindCase{0x704E, 4, 0, 0x2002, "Shop"}));

TEST_F(ItemsTradeTest, StoreOpensWithSixEntriesAtMost) {
  PayloadBuilder b(60);
  // Six entries fill offsets 0 to 23 and their prices 24 to 47. Unlike the merchant message, this
  // one starts with the entries and has no merchant id.
  for (uint32_t i = 0; i < 6; ++i) b.Put<uint32_t>(4 * i, 100 + i).Put<uint32_t>(24 + 4 * i, i);
  b.Put<uint32_t>(48, 999);  // a seventh past the list is never read
  f.Deliver(0x6021, b.Bytes());
  const MerchantList& m = f.host.items.merchant;
  // The store message names no merchant, so the list gets this fixed id; the log prints it as
  // 4277009102.
  EXPECT_EQ(m.merchantId, 0xFEEDFACEu);
  EXPECT_EQ(m.count, 6u);
  EXPECT_EQ(m.entries[5], 105u);
  EXPECT_EQ(m.prices[5], 5u);
  EXPECT_EQ(Joined(f.host.Calls()), "TogglePanel 0x2002|Show Shop 0 0|Show Merchant 1 0|Refresh Shop");
}

TEST_F(ItemsTradeTest, ClanUpgradeListIsItsOwnWithKindAndType) {
  // Fills the merchant list first, to show below that the clan-upgrade message leaves its four
  // entries alone.
  f.Deliver(0x7011, Merchant(9, 4));
  f.host.ClearCalls();
  std::vector<uint8_t> p = Merchant(5, 3, 464);
  // The clan-upgrade payload has the merchant layout up to offset 456, followed by the kind there
  // and the type at 460.
  p[456] = 2;
  p[460] = 6;
  f.Deliver(0x7051, p);
  const MerchantList& c = f.host.items.clanUpgrades;
  EXPECT_EQ(f.host.items.pClanUpgradeList, &c);
  EXPECT_EQ(c.count, 3u);
  EXPECT_EQ(c.panelKind, 2u);
  EXPECT_EQ(c.listType, 6u);
  EXPECT_EQ(f.host.items.merchant.count, 4u);
  EXPECT_EQ(Joined(f.host.Calls()), "Show ClanUpgrade 1 2|Refresh ClanUpgrade");
}

// ---- Merchant operations ----

struct ScrollCase {
  // A nonzero up scrolls towards the start of the list and zero towards its end.
  uint32_t count, first, up, expectFirst;
  bool refreshed;
};
class ScrollTest : public ::testing::WithParamInterface<ScrollCase>, public ItemsTradeTest {};

TEST_P(ScrollTest, ScrollsByThePageWithinTheList) {
  const ScrollCase& c = GetParam();
  f.Deliver(0x7011, Merchant(9, c.count));
  // Set directly, so that a case can start from a row that paging from the top would not reach,
  // such as 42.
  f.host.items.merchant.firstRow = c.first;
  f.host.ClearCalls();
  f.protocol.ScrollMerchantList(c.up, 7);
  EXPECT_EQ(f.host.items.merchant.firstRow, c.expectFirst);
  // A scroll that does not move the first row must not redraw the shop either.
  EXPECT_EQ(f.host.Called("Refresh Shop"), c.refreshed);
}
// Scrolling down needs a row beyond the current page. With 50 entries, first row 42 gives 42 + 7 =
// 49, which is below 50, so it moves to 49; first row 43 gives 50 and stays. Scrolling up stops at
// zero, so 3 goes to 0 and 14 goes to 7.
INSTANTIATE_TEST_SUITE_P(Cases, ScrollTest,
                         ::testing::Values(ScrollCase{7, 0, 0, 0, false}, ScrollCase{10, 0, 0, 7, true},
                                           ScrollCase{10, 3, 0, 3, false}, ScrollCase{10, 3, 1, 0, true},
                                           ScrollCase{3, 0, 0, 0, false}, ScrollCase{0, 0, 0, 0, false},
                                           ScrollCase{0, 0, 1, 0, false}, ScrollCase{50, 42, 0, 49, true}, ScrollCase{50, 43, 0, 43, false},
                                           ScrollCase{50, 14, 1, 7, true}));

TEST_F(ItemsTradeTest, SelectTwiceTogglesAndRowsOutsideThePageClear) {
  f.Deliver(0x7011, Merchant(9, 10));
  MerchantList& m = f.host.items.merchant;
  // Rows are counted from 1 within the page, so row 2 with first row 0 selects index 1.
  f.protocol.SelectMerchantSlot(2, 0);
  EXPECT_EQ(m.selected, 1);
  f.protocol.SelectMerchantSlot(2, 0);
  EXPECT_EQ(m.selected, -1);
  // Row 9 would be index 8, which is inside the ten entries, so it is refused for lying outside
  // the page and not for the count.
  for (uint32_t row : {0u, 9u, 256u}) {
    // The selection is empty at the start of each pass, so this sets it to 1 and the next call has
    // something to clear.
    f.protocol.SelectMerchantSlot(2, 0);
    f.protocol.SelectMerchantSlot(row, 0);
    EXPECT_EQ(m.selected, -1) << row;
  }
  // Past the count.
  m.firstRow = 7;
  // Index 7 + 5 - 1 = 11 lies past the ten entries.
  f.protocol.SelectMerchantSlot(5, 0);
  EXPECT_EQ(m.selected, -1);
  m.firstRow = 0xFFFFFFF0u;  // never indexes past the entries
  // The index works out at 0xFFFFFFF6, far above the count when taken as unsigned.
  f.protocol.SelectMerchantSlot(7, 0);
  EXPECT_EQ(m.selected, -1);
  EXPECT_TRUE(f.Sent().empty());
}

TEST_F(ItemsTradeTest, SelectWithFlagTwoBuysAtOnce) {
  f.Deliver(0x7011, Merchant(9, 10));
  f.host.items.merchant.firstRow = 7;
  // First row 7 and row 3 give index 7 + 3 - 1 = 9, which holds entry 10, sent as 0a000000 after
  // the merchant id 9.
  f.protocol.SelectMerchantSlot(3, 2);
  EXPECT_EQ(f.host.items.merchant.selected, 9);
  ASSERT_EQ(f.Sent().size(), 1u);
  EXPECT_EQ(SentHex(0), "7021 090000000a00000000000000");
}

// The list message that sets the type, then the buy message and the log line expected for that
// type.
struct BuyCase {
  uint16_t listId;
  const char* sent;
  const char* line;
};
class BuyTest : public ::testing::WithParamInterface<BuyCase>, public ItemsTradeTest {};

TEST_P(BuyTest, BuyByListType) {
  const BuyCase& c = GetParam();
  f.host.sendLog = 1;
  // The four bytes of this merchant id all differ, so a wrong byte order would show: it is sent as
  // 04030201 and logged as 16909060.
  f.Deliver(c.listId, Merchant(0x01020304, 3));
  f.protocol.SelectMerchantSlot(2, 0);
  f.protocol.SendMerchantBuy();
  ASSERT_EQ(f.Sent().size(), 1u);
  EXPECT_EQ(SentHex(0), c.sent);
  EXPECT_EQ(f.Sent()[0].packetClass, 7);
  ASSERT_EQ(f.host.console.size(), 1u);
  EXPECT_EQ(f.host.console[0], c.line);
}
// The list type chooses the message id and the word in the log line, while the payload keeps the
// same form. The buy ids do not follow the order of the list ids: 0x7012 buys with 0x7027, but
// 0x7013 with 0x7025.
INSTANTIATE_TEST_SUITE_P(Types, BuyTest,
                         ::testing::Values(
                             BuyCase{0x7011, "7021 040302010200000000000000", "CLIENT:: Sent buy, ITEM=2 MERCHANT_ID=16909060\n"},
                             BuyCase{0x7012, "7027 040302010200000000000000", "CLIENT:: Sent buy, SKILL=2 MERCHANT_ID=16909060\n"},
                             BuyCase{0x7013, "7025 040302010200000000000000", "CLIENT:: Sent buy, POWER=2 MERCHANT_ID=16909060\n"},
                             BuyCase{0x7014, "7026 040302010200000000000000", "CLIENT:: Sent buy, STANCE=2 MERCHANT_ID=16909060\n"},
                             BuyCase{0x704E, "704F 040302010200000000000000",
                                     "CLIENT:: Sent buy, HEROITEM=2 MERCHANT_ID=16909060\n"}));

TEST_F(ItemsTradeTest, NothingToBuyOrSellWithoutAListOrASelection) {
  // No list has been delivered yet, so each operation returns 0 and sends nothing.
  EXPECT_EQ(f.protocol.SendMerchantBuy(), 0);
  EXPECT_EQ(f.protocol.SendAppraise(), 0);
  EXPECT_EQ(f.protocol.SendIdentify(), 0);
  EXPECT_EQ(f.protocol.SendMerchantSell(), 0);
  f.protocol.ScrollMerchantList(0, 7);
  // Even with the flag that buys at once, selecting without a list must do nothing.
  f.protocol.SelectMerchantSlot(1, 2);
  f.Deliver(0x7011, Merchant(9, 3));
  // There is a list now, but its selection is still -1.
  f.protocol.SendMerchantBuy();
  // Type 5 has no buy message, so the selection that would buy at once sends nothing.
  f.host.items.merchant.listType = 5;
  f.protocol.SelectMerchantSlot(1, 2);
  EXPECT_TRUE(f.Sent().empty());
}

TEST_F(ItemsTradeTest, StoreBuysTheEntryAppraisesOnlyInTheLogAndSellsTheMouseItem) {
  f.host.sendLog = 1;
  f.Deliver(0x6021, PayloadBuilder(48).Put<uint32_t>(0, 0x00070001).Put<uint32_t>(24, 5).Bytes());
  // Buying from the store sends the entry alone, without a merchant id or price: 0x00070001
  // becomes 01000700.
  f.protocol.SelectMerchantSlot(1, 2);
  f.protocol.SendAppraise();
  f.protocol.SendIdentify();
  // Puts an item on the mouse pointer, because a store sale names that item and not the selected
  // row.
  f.Deliver(0x701B, PayloadBuilder(8).Put<uint32_t>(0, 0x00030009).Put<uint8_t>(4, 1).Bytes());
  f.protocol.SendMerchantSell();
  ASSERT_EQ(f.Sent().size(), 2u);
  EXPECT_EQ(SentHex(0), "6022 01000700");
  EXPECT_EQ(SentHex(1), "6023 09000300");
  // Appraise and identify leave a line here but no message, while the store purchase sends a
  // message but leaves no line.
  EXPECT_EQ(Joined(f.host.console),
            "CLIENT:: Sent appraise, MERCHANT_ID=4277009102\n|CLIENT:: Sent identify, MERCHANT_ID=4277009102\n|"
            "CLIENT:: Sent sell, MERCHANT_ID=4277009102\n");
}

// The character data and the mouse-slot message set the one item on the mouse pointer.
TEST_F(ItemsTradeTest, StoreSellsTheMouseItemTheCharacterDataCarries) {
  f.Deliver(0x6021, PayloadBuilder(48).Put<uint32_t>(0, 0x00070001).Put<uint32_t>(24, 5).Bytes());
  f.Deliver(0x701B, PayloadBuilder(8).Put<uint32_t>(0, 0x00030009).Put<uint8_t>(4, 1).Bytes());
  PayloadBuilder data(252);
  // The mouse item sits at offset 12, with its count at 240 and its flag at 241. It replaces the
  // item that the mouse-slot message set just before.
  data.Put<uint32_t>(12, 0x000B0001).Put<uint8_t>(240, 3).Put<uint8_t>(241, 1);
  f.Deliver(0xD012, data.Bytes());
  EXPECT_EQ(f.host.items.mouse.count, 3);
  EXPECT_EQ(f.host.items.mouse.flag, 1);
  f.protocol.SendMerchantSell();
  // Character data with an empty mouse empties it.
  f.Deliver(0xD012, PayloadBuilder(252).Put<uint8_t>(240, 3).Bytes());
  // The count byte was 3 again, but without an item the stored count must be zero.
  EXPECT_EQ(f.host.items.mouse.count, 0);
  // With an empty mouse the sale is still sent, with item zero.
  f.protocol.SendMerchantSell();
  std::vector<std::string> sells;
  for (size_t i = 0; i < f.Sent().size(); ++i)
    if (f.Sent()[i].id == 0x6023) sells.push_back(SentHex(i));
  // Only the sell messages are compared, so anything else sent along the way does not disturb the
  // result.
  EXPECT_EQ(sells, (std::vector<std::string>{"6023 01000b00", "6023 00000000"}));
}

// At a merchant, unlike the store, each of the three sends its own message, and the payload is
// just the merchant id.
TEST_F(ItemsTradeTest, MerchantAppraiseIdentifyAndSellSendTheMerchant) {
  f.Deliver(0x7011, Merchant(0x11, 1));
  f.protocol.SendAppraise();
  f.protocol.SendIdentify();
  f.protocol.SendMerchantSell();
  ASSERT_EQ(f.Sent().size(), 3u);
  EXPECT_EQ(SentHex(0), "7023 11000000");
  EXPECT_EQ(SentHex(1), "7024 11000000");
  EXPECT_EQ(SentHex(2), "7022 11000000");
}

TEST_F(ItemsTradeTest, ClanUpgradeSelectedSendsEntryKindAndTypeAndHidesTheWindow) {
  std::vector<uint8_t> p = Merchant(5, 10, 464);
  p[456] = 2;
  p[460] = 3;
  f.Deliver(0x7051, p);
  f.host.ClearCalls();
  // Nothing is selected yet, so it returns 0 and adds neither a message nor a call.
  EXPECT_EQ(f.protocol.SendClanUpgradeSelected(), 0);
  f.protocol.ScrollClanUpgradeList(0, 7);
  // Scrolling moved the first row to 7, so row 2 is index 7 + 2 - 1 = 8, which holds entry 9. Flag
  // 2 sends it at once.
  f.protocol.SelectClanUpgradeSlot(2, 2);
  ASSERT_EQ(f.Sent().size(), 1u);
  const std::vector<SentMessage>& sent = f.Sent();
  EXPECT_EQ(sent[0].id, 0x7052);
  EXPECT_EQ(Hex(sent[0].payload), "020000000300000009000000");  // kind as type, list type as location, entry
  // The first refresh comes from the scroll. The window is hidden before the last refresh because
  // the send happens inside the selection.
  EXPECT_EQ(Joined(f.host.Calls()), "Refresh ClanUpgrade|Show ClanUpgrade 0 2|Refresh ClanUpgrade");
}

TEST_F(ItemsTradeTest, CloseMerchantSendsEndTradeOnlyWhileTrading) {
  f.Deliver(0x7011, Merchant(9, 3));
  f.protocol.SendCloseMerchant();
  EXPECT_TRUE(f.Sent().empty());
  // Closing sends nothing outside a trade and leaves the merchant list in place.
  EXPECT_NE(f.host.items.pMerchant, nullptr);
  BeginTrade();
  f.protocol.SendCloseMerchant();
  ASSERT_EQ(f.Sent().size(), 1u);
  EXPECT_EQ(SentHex(0), "700C 0100004002000040");
  EXPECT_EQ(f.Sent()[0].packetClass, 7);
  // The session ends locally as soon as the message is sent, without an answer from the server, so
  // a second close has nothing left to end.
  EXPECT_EQ(f.host.items.pTrade, nullptr);
  EXPECT_NE(f.host.items.pMerchant, nullptr);
  f.protocol.SendCloseMerchant();
  EXPECT_EQ(f.Sent().size(), 1u);
}

// ---- Trade ----

TEST_F(ItemsTradeTest, TradeRequestAcceptedSendsAcceptWithOwnAndOfferer) {
  f.Deliver(0x7007, Pair(kPartner, kOwn));
  EXPECT_EQ(Joined(f.host.Calls()), Fmt("ShowConfirmBox 100 %u", kPartner));
  MsgHeader out{};
  // Answer 0 is the accept and 1 the decline. Its payload turns the request round: own id first,
  // then the offerer.
  ASSERT_EQ(f.host.dialog.GetResponse(0, out), 1);
  EXPECT_EQ(out.id, 0x7008);
  EXPECT_EQ(Hex({out.payload, out.payload + out.length}), "0100004002000040");
  // Reading the accept does not use up the offer, so the decline can be read from it as well.
  ASSERT_EQ(f.host.dialog.GetResponse(1, out), 1);
  EXPECT_EQ(out.id, 0x7009);
  EXPECT_EQ(f.host.dialog.PacketClass(), 7u);
  EXPECT_EQ(f.host.dialog.m_OfferPosition[0], 1.0f);
}

TEST_F(ItemsTradeTest, TradeRequestForAnotherIsIgnored) {
  f.Deliver(0x7007, Pair(kPartner, kThird));
  EXPECT_EQ(Joined(f.host.Calls()), "Debug Wrong target ID - not trading with me!!!\n");
  MsgHeader out{};
  // An ignored request leaves no response prepared, so even an accept yields nothing.
  EXPECT_EQ(f.host.dialog.GetResponse(0, out), 0);
}

TEST_F(ItemsTradeTest, BeginTradeOpensTheSessionAndItsWindows) {
  // An open side-pocket window has to be hidden before the trade window appears.
  f.host.openViews.insert(ItemView::kSidePockets);
  // The own id comes first here and second in BeginTrade; either way the partner is the id that is
  // not the own one.
  f.Deliver(0x700B, Pair(kOwn, kPartner));
  ASSERT_NE(f.host.items.pTrade, nullptr);
  EXPECT_EQ(f.host.items.pTrade->partner, kPartner);
  EXPECT_EQ(Joined(f.host.Calls()), "Show SidePockets 0 0|TogglePanel 0x2002|Show Trade 1 165|Refresh Trade");
}

TEST_F(ItemsTradeTest, BeginTradeForOthersIsIgnored) {
  // Neither id is the own one, so no session may open.
  f.Deliver(0x700B, Pair(kPartner, kThird));
  EXPECT_EQ(f.host.items.pTrade, nullptr);
  EXPECT_EQ(Joined(f.host.Calls()), "Debug This trading session is not for me!!!\n");
}

TEST_F(ItemsTradeTest, AgreeSetsTheSideAndAThirdChangesNothing) {
  // Without a session the message must not set a side, even though it names the own character.
  f.Deliver(0x700A, PayloadBuilder(8).Put<uint32_t>(0, kOwn).Put<uint8_t>(4, 1).Bytes());
  EXPECT_EQ(Joined(f.host.Calls()), "Debug Not trading at the moment, ignoring message\n");
  BeginTrade();
  f.Deliver(0x700A, PayloadBuilder(8).Put<uint32_t>(0, kThird).Put<uint8_t>(4, 1).Bytes());
  EXPECT_EQ(f.host.items.trade.ownAgreed + f.host.items.trade.partnerAgreed, 0u);
  EXPECT_TRUE(f.host.Calls().empty());
  // A nonzero byte counts as agreed and is stored as 1, here from a 9.
  f.Deliver(0x700A, PayloadBuilder(8).Put<uint32_t>(0, kPartner).Put<uint8_t>(4, 9).Bytes());
  f.Deliver(0x700A, PayloadBuilder(8).Put<uint32_t>(0, kOwn).Put<uint8_t>(4, 1).Bytes());
  EXPECT_EQ(f.host.items.trade.partnerAgreed, 1u);
  EXPECT_EQ(f.host.items.trade.ownAgreed, 1u);
  EXPECT_EQ(Joined(f.host.Calls()), "Refresh Trade|Refresh Trade");
}

TEST_F(ItemsTradeTest, TradeDataNeedsASessionAnOpenWindowAndThePartner) {
  PayloadBuilder b(48);
  // Six slots per field: items from offset 4, gold at 28, counts from 32, identified bytes from 38
  // and the agreed byte at 44. The 7 at offset 38 must be stored as 1.
  b.Put<uint32_t>(0, kPartner).Put<uint32_t>(4, 0x00050001).Put<uint32_t>(28, 250).Put<uint8_t>(32, 4)
      .Put<uint8_t>(38, 7).Put<uint8_t>(44, 1);
  // The reasons for ignoring trade data are written at this log level, and the test reads them to
  // tell the two refusals apart.
  f.host.recvLog = 1;
  f.Deliver(0x7035, b.Bytes());
  EXPECT_EQ(Joined(f.host.console), "CLIENT:: No client-side trading in progress; ignoring trade data\n");
  BeginTrade();
  f.host.openViews.insert(ItemView::kTrade);
  f.host.console.clear();
  // The session exists now, but the sender is not its partner, so the data must be dropped.
  f.Deliver(0x7035, PayloadBuilder(48).Put<uint32_t>(0, kThird).Bytes());
  EXPECT_EQ(Joined(f.host.console), Fmt("CLIENT:: Client not trading with CHAR %u; ignoring trade data\n", kThird));
  f.Deliver(0x7035, b.Bytes());
  const TradeSession& t = f.host.items.trade;
  EXPECT_EQ(t.partnerItems[0], 0x00050001u);
  EXPECT_EQ(t.partnerGold, 250u);
  EXPECT_EQ(t.partnerCounts[0], 4u);
  EXPECT_EQ(t.partnerIdentified[0], 1u);
  EXPECT_EQ(t.partnerAgreed, 1u);
  EXPECT_EQ(Joined(f.host.Calls()), "Refresh Trade");
}

TEST_F(ItemsTradeTest, EndTradeClosesTheSessionAndWindow) {
  BeginTrade();
  // These three bytes hold no usable ids; the session closes whatever the payload contains.
  f.Deliver(0x700C, {1, 2, 3});
  EXPECT_EQ(f.host.items.pTrade, nullptr);
  EXPECT_EQ(Joined(f.host.Calls()), "Show Trade 0 0");
}

// Whose gold changes, where it lies, whether a trade is running, and the redraw expected from
// that.
struct GoldCase {
  uint32_t character;
  uint8_t location;
  bool trading;
  const char* calls;
};
class GoldTest : public ::testing::WithParamInterface<GoldCase>, public ItemsTradeTest {};

TEST_P(GoldTest, GoldByCharacterAndLocation) {
  const GoldCase& c = GetParam();
  if (c.trading) BeginTrade();
  // The trade window counts as open in every case, so a missing redraw comes from the character,
  // the location or the absent session.
  f.host.openViews.insert(ItemView::kTrade);
  f.Deliver(0x7006, PayloadBuilder(16).Put<uint32_t>(0, c.character).Put<uint32_t>(8, 77).Put<uint8_t>(12, c.location).Bytes());
  EXPECT_EQ(Joined(f.host.Calls()), c.calls);
  const ItemState& s = f.host.items;
  const bool own = c.character == kOwn;
  EXPECT_EQ(s.gold, own && c.location == 1 ? 77u : 0u);
  EXPECT_EQ(s.stashGold, own && c.location == 2 ? 77u : 0u);
  // The own offered gold is stored even without a session; the case for location 3 without a trade
  // expects 77 but no redraw.
  EXPECT_EQ(s.trade.ownGold, own && c.location == 3 ? 77u : 0u);
  // The partner's gold needs both a session and the partner's id, so the third character leaves it
  // at zero.
  EXPECT_EQ(s.trade.partnerGold, c.trading && c.character == kPartner && c.location == 3 ? 77u : 0u);
}
// Location 1 is carried gold, 2 the stash and 3 the trade. Location 4 changes nothing, and neither
// does carried gold of the partner.
INSTANTIATE_TEST_SUITE_P(Cases, GoldTest,
                         ::testing::Values(GoldCase{kOwn, 1, false, "Refresh Sheet"},
                                           GoldCase{kOwn, 2, false, "Refresh Sheet"},
                                           GoldCase{kOwn, 3, true, "Refresh Trade"},
                                           GoldCase{kOwn, 3, false, ""}, GoldCase{kOwn, 4, false, ""},
                                           GoldCase{kPartner, 3, true, "Refresh Trade"},
                                           GoldCase{kThird, 3, true, ""}, GoldCase{kPartner, 1, true, ""}));

TEST_F(ItemsTradeTest, StashGoldReachesAnOpenStash) {
  // The byte at 101 is the container kind; kind 1 is a container that stash gold belongs to.
  f.Deliver(0x701F, PayloadBuilder(108).Put<uint8_t>(101, 1).Bytes());
  f.host.openViews.insert(ItemView::kContainer);
  f.host.ClearCalls();
  f.Deliver(0x7006, PayloadBuilder(16).Put<uint32_t>(0, kOwn).Put<uint32_t>(8, 5).Put<uint8_t>(12, 2).Bytes());
  EXPECT_EQ(f.host.items.container.gold, 5u);
  // With the container open, the redraw goes there and not to the sheet as in the gold cases
  // above.
  EXPECT_EQ(Joined(f.host.Calls()), "Refresh Container");
}

// ---- Containers, side pockets, mouse ----

TEST_F(ItemsTradeTest, ContainersKeepSlotsNameAndGold) {
  PayloadBuilder b(108);
  // Sixteen slots per field: items from offset 4, counts from 68 and flags from 84. The item at 64
  // is therefore slot 15, since 4 + 15 * 4 = 64. Kind and gold follow at 101 and 104.
  b.Put<uint16_t>(0, 812).Put<uint32_t>(4, 0x00020003).Put<uint32_t>(64, 9).Put<uint8_t>(68, 5).Put<uint8_t>(84, 3)
      .Put<uint8_t>(100, 42).Put<uint8_t>(101, 3).Put<uint32_t>(104, 1234);
  f.Deliver(0x701F, b.Bytes());
  const OpenContainer& c = f.host.items.container;
  EXPECT_EQ(c.kind, 3u);
  EXPECT_EQ(c.id, 812u);
  EXPECT_EQ(Narrow(c.name, c.nameLength), "T812");
  EXPECT_EQ(c.slots[0].item, 0x00020003u);
  EXPECT_EQ(c.slots[0].count, 5u);
  // The flag byte was 3 and is kept as 1.
  EXPECT_EQ(c.slots[0].flag, 1u);
  EXPECT_EQ(c.slots[15].item, 9u);
  EXPECT_EQ(c.value, 42u);
  EXPECT_EQ(c.gold, 1234u);
  // Gold of this container is also the stash gold, so both records have to agree.
  EXPECT_EQ(f.host.items.stashGold, 1234u);
  EXPECT_EQ(c.openedAt[1], 2.0f);
  EXPECT_EQ(Joined(f.host.Calls()), "TogglePanel 0x2002|Show Stash 1 2|Refresh Container");
  f.host.ClearCalls();
  f.Deliver(0x7020, b.Bytes());
  // The same bytes still say kind 3, but message 0x7020 fixes the kind at 5. It also hides three
  // widgets and does not toggle the panel.
  EXPECT_EQ(f.host.items.container.kind, 5u);
  EXPECT_EQ(Joined(f.host.Calls()), "Show Stash 1 -1|Hide 132|Hide 131|Hide 129|Refresh Container");
  f.host.ClearCalls();
  f.Deliver(0x701C, PayloadBuilder(108).Bytes());
  EXPECT_EQ(f.host.items.container.kind, 0u);
  // The loot container has no name, so the one left from the previous container must be cleared.
  EXPECT_EQ(f.host.items.container.nameLength, 0u);
  EXPECT_EQ(Joined(f.host.Calls()), "Show Loot 1 0|Refresh Container");
  // Loot brings up the inventory panel only when this option is set; the delivery before it had no
  // toggle.
  f.host.characterOptions[CharacterOption::kLootOpensInventory] = true;
  f.host.ClearCalls();
  f.Deliver(0x701C, PayloadBuilder(108).Bytes());
  EXPECT_EQ(Joined(f.host.Calls()), "TogglePanel 0x2002|Show Loot 1 0|Refresh Container");
}

TEST_F(ItemsTradeTest, SidePocketsFillAndShowTheirWindowOrTheTrade) {
  PayloadBuilder b(36);
  // Slot 5 in each of the three fields: item at 5 * 4 = 20, count at 24 + 5 = 29 and flag at 30 +
  // 5 = 35.
  b.Put<uint32_t>(20, 0x00010002).Put<uint8_t>(29, 6).Put<uint8_t>(35, 1);
  f.Deliver(0x7034, b.Bytes());
  EXPECT_EQ(f.host.items.sidePockets[5].item, 0x00010002u);
  EXPECT_EQ(f.host.items.sidePockets[5].count, 6u);
  EXPECT_EQ(f.host.items.sidePockets[5].flag, 1u);
  EXPECT_EQ(Joined(f.host.Calls()), "TogglePanel 0x2002|Show SidePockets 1 567|Refresh SidePockets");
  // While the trade window is open, new side pockets redraw the trade and must not open their own
  // window over it.
  f.host.openViews.insert(ItemView::kTrade);
  f.host.ClearCalls();
  f.Deliver(0x7034, b.Bytes());
  EXPECT_EQ(Joined(f.host.Calls()), "Refresh Trade");
}

TEST_F(ItemsTradeTest, MouseItemWithAnIconDragsAndOtherwiseResetsTheCursor) {
  // Gives this one item an icon, 55; the item delivered last has none.
  f.host.itemParams[0][0x00030009] = {55, 0};
  f.Deliver(0x701B, PayloadBuilder(8).Put<uint32_t>(0, 0x00030009).Put<uint8_t>(4, 2).Put<uint8_t>(5, 9).Bytes());
  EXPECT_EQ(f.host.items.mouse.item, 0x00030009u);
  EXPECT_EQ(f.host.items.mouse.count, 2u);
  EXPECT_EQ(f.host.items.mouse.flag, 1u);
  f.Deliver(0x701B, PayloadBuilder(8).Bytes());
  f.Deliver(0x701B, PayloadBuilder(8).Put<uint32_t>(0, 0x0003000A).Bytes());
  // An empty mouse and an item without an icon both reset the cursor, so no earlier drag icon
  // remains.
  EXPECT_EQ(Joined(f.host.Calls()), "SetDragIcon 55|ResetCursorMode|ResetCursorMode");
}

// ---- Slots, icons, evaluations, prices, weight ----

struct SetItemCase {
  // The item, the flag byte received and the flags that must reach the slot call.
  uint32_t item;
  uint8_t flags;
  uint32_t passed;
};
class SetItemTest : public ::testing::WithParamInterface<SetItemCase>, public ItemsTradeTest {};

TEST_P(SetItemTest, FlagsByItemKind) {
  const SetItemCase& c = GetParam();
  f.Deliver(0x7046, PayloadBuilder(8).Put<uint32_t>(0, c.item).Put<uint8_t>(4, 3).Put<uint8_t>(5, 2)
                        .Put<uint8_t>(6, c.flags).Bytes());
  // This message holds two items: ids at 0 and 4, then locations from 8, slots from 10 and flags
  // from 12. The first is left empty and still makes its own call, with zeros.
  f.Deliver(0x7047, PayloadBuilder(16).Put<uint32_t>(4, c.item).Put<uint8_t>(9, 3).Put<uint8_t>(11, 2)
                        .Put<uint8_t>(13, c.flags).Bytes());
  const std::string call = Fmt("SetItemInSlot 0x%X 3 2 0x%X", c.item, c.passed);
  EXPECT_EQ(Joined(f.host.Calls()), call + "|SetItemInSlot 0x0 0 0 0x0|" + call);
}
// The upper half of the item id decides which bit is added. Kinds 0x0B, 0x0E, 0x6F and 0x72 add
// 0x10, so flag 1 becomes 0x11; kinds 0x0A, 0x0F and 0x73 add 0x08, so flag 1 becomes 0x09. Item
// zero keeps its flags as received.
INSTANTIATE_TEST_SUITE_P(Items, SetItemTest,
                         ::testing::Values(SetItemCase{0x000B0001, 1, 0x11}, SetItemCase{0x000E0001, 0, 0x10},
                                           SetItemCase{0x006F0001, 0, 0x10}, SetItemCase{0x00720002, 0, 0x10},
                                           SetItemCase{0x000F0001, 1, 0x09}, SetItemCase{0x000A0001, 0, 0x08},
                                           SetItemCase{0x00730001, 0, 0x08}, SetItemCase{0, 5, 5}));

TEST_F(ItemsTradeTest, BreakIconByTypeAndState) {
  // The first byte picks the icon and the second its state: state 2 shows it with value 1 and
  // state 1 with value 0.
  f.Deliver(0x704C, {0, 2});
  uint32_t ids[2], values[2];
  f.data.GetEffectIcons(ids, 2, values, nullptr);
  EXPECT_EQ(f.data.EffectIconCount(), 1u);
  EXPECT_EQ(ids[0], 75u);  // the 0xFEEEFEEE icon
  EXPECT_EQ(values[0], 1u);
  f.Deliver(0x704C, {1, 1});
  f.data.GetEffectIcons(ids, 2, values, nullptr);
  EXPECT_EQ(ids[1], 76u);
  EXPECT_EQ(values[1], 0u);
  // Type 2 has no icon, so neither the count nor the display changes. That is why five messages
  // cause four refreshes.
  f.Deliver(0x704C, {2, 1});
  EXPECT_EQ(f.data.EffectIconCount(), 2u);
  f.Deliver(0x704C, {0, 0});
  // A state other than 1 or 2 removes the icon, just as state 0 does.
  f.Deliver(0x704C, {1, 7});
  EXPECT_EQ(f.data.EffectIconCount(), 0u);
  EXPECT_EQ(Joined(f.host.Calls()), "RefreshEffectIcons|RefreshEffectIcons|RefreshEffectIcons|RefreshEffectIcons");
}

TEST_F(ItemsTradeTest, IdentifyPriceAcceptSendsAnEmptyAcceptAndDeclineNothing) {
  f.Deliver(0x7049, PayloadBuilder(4).Put<uint32_t>(0, 300).Bytes());
  EXPECT_EQ(Joined(f.host.Calls()), "ShowConfirmBox 647 300");
  MsgHeader out{};
  ASSERT_EQ(f.host.dialog.GetResponse(0, out), 1);
  EXPECT_EQ(out.id, 0x704A);
  // An accept with an empty payload is still a response; the decline differs by returning 0.
  EXPECT_EQ(out.length, 0u);
  EXPECT_EQ(f.host.dialog.GetResponse(1, out), 0);
}

TEST_F(ItemsTradeTest, WeightRedrawsBySheet) {
  f.host.screenMode = 0x2001;
  f.Deliver(0x7038, PayloadBuilder(4).Put<uint16_t>(0, 120).Put<uint16_t>(2, 400).Bytes());
  f.host.screenMode = 0x2002;
  f.Deliver(0x7038, PayloadBuilder(4).Put<uint16_t>(0, 121).Put<uint16_t>(2, 400).Bytes());
  f.host.screenMode = 0x2003;
  // No weight is drawn on this screen, but the new numbers must still be stored for later.
  f.Deliver(0x7038, PayloadBuilder(4).Put<uint16_t>(0, 122).Put<uint16_t>(2, 401).Bytes());
  EXPECT_EQ(f.host.items.weight, 122u);
  EXPECT_EQ(f.host.items.maxWeight, 401u);
  EXPECT_EQ(Joined(f.host.Calls()), "Refresh CharacterInfo|Refresh Sheet");
}

TEST_F(ItemsTradeTest, EvaluationOfAnUnidentifiedAndAnIdentifiedItem) {
  PayloadBuilder b(48);
  // The byte at 37 stays zero, which marks the item as unidentified. The window then lists its
  // name and general texts instead of evaluated values.
  b.Put<uint32_t>(0, 7).Put<uint16_t>(24, 30).Put<uint16_t>(26, 31).Put<uint32_t>(28, 1).Put<uint32_t>(32, 2)
      .Put<uint8_t>(36, 4).Put<uint32_t>(40, 9).Put<uint16_t>(46, 33);
  f.Deliver(0x702A, b.Bytes());
  // The pair at 26 and 32 (31 and 2) is printed before the pair at 24 and 28 (30 and 1).
  EXPECT_EQ(Joined(f.host.Calls()),
            "Info [Item7] 0xFF00FF00 0 1|Info [T1130] 0xFFFFFFFF 0 0|Info [] 0xFFFFFFFF 0 0|"
            "Info [T31:2] 0xFF00FF00 0 0|Info [T30:1] 0xFF00FF00 0 0|Info [] 0xFFFFFFFF 0 0|SetItemInfo 9|"
            "Info [] 0xFFFFFFFF 0 0|Info [T33] 0xFFFFFFFF 0 0|Info [] 0xFFFFFFFF 0 0|ScrollInfoToFirstLine|"
            "ShowInfoWindow 1 1 1");
  f.host.ClearCalls();
  PayloadBuilder c(48);
  // With the byte at 37 set, the five numbers from offset 4 to 20 go to the evaluation together
  // with the item and the 4 from offset 36.
  c.Put<uint32_t>(0, 7).Put<uint32_t>(4, 11).Put<uint32_t>(20, 15).Put<uint8_t>(36, 4).Put<uint8_t>(37, 1);
  f.Deliver(0x702A, c.Bytes());
  EXPECT_EQ(Joined(f.host.Calls()),
            "Evaluation 7 4 11,0,0,0,15|Info [] 0xFFFFFFFF 0 0|Info [] 0xFFFFFFFF 0 0|ScrollInfoToFirstLine|"
            "ShowInfoWindow 1 1 1");
  f.host.ClearCalls();
  // Item zero must not open the window or add a line.
  f.Deliver(0x702A, PayloadBuilder(48).Bytes());
  EXPECT_TRUE(f.host.Calls().empty());
}

// ---- Auctions ----

std::vector<uint8_t> Auction(uint32_t set, uint8_t count, uint8_t clear, std::initializer_list<uint32_t> keys) {
  // Builds a page with room for two rows, so keys must not hold more than two. Each field keeps
  // its two values side by side.
  PayloadBuilder b(168);
  b.Put<uint32_t>(0, set).Put<uint8_t>(4, count).Put<uint8_t>(5, clear);
  uint32_t e = 0;
  for (uint32_t key : keys) {
    // Item and price derive from the key, so a row can be checked by its key: key 12 gives item
    // 1012 and price 120.
    b.Put<uint32_t>(144 + 4 * e, key).Put<uint32_t>(96 + 4 * e, 1000 + key).Put<uint32_t>(88 + 4 * e, 10 * key);
    b.Put<uint16_t>(152 + 2 * e, 1).Put<uint16_t>(156 + 2 * e, 2).Put<uint32_t>(160 + 4 * e, 3);
    // Each row has 20 bytes for attached items, of which two are filled, so the handler has to
    // count two.
    b.Put<uint32_t>(104 + 20 * e, 500 + key).Put<uint32_t>(108 + 20 * e, 600 + key);
    // The 20 characters fill the whole name field, so reading has to stop at the field's length
    // and give 20.
    for (uint32_t i = 0; i < 20; ++i) b.Put<char16_t>(6 + 40 * e + 2 * i, u'S');  // no zero
    ++e;
  }
  return b.Bytes();
}

TEST_F(ItemsTradeTest, AuctionRowsByKeyWithinFiftyAndTwoEntries) {
  AuctionList& a = f.host.items.auction;
  a.set = 4;  // the set last requested
  f.Deliver(0x7040, Auction(0, 2, 1, {11, 12}));
  // Set 0 in a message keeps the requested set, while the later message with set 9 replaces it.
  EXPECT_EQ(a.set, 4u);
  EXPECT_EQ(a.selected, -1);
  EXPECT_EQ(a.item[1], 1012u);
  EXPECT_EQ(a.price[1], 120u);
  EXPECT_EQ(a.attachedCount[1], 2u);
  EXPECT_EQ(a.attached[1][1], 612u);
  EXPECT_EQ(a.sellerLength[1], 20u);
  EXPECT_EQ(a.valueA[0] + a.valueB[0] + a.valueC[0], 6u);
  // A key already in row 7 overwrites that row.
  for (uint32_t r = 2; r < 50; ++r) {
    // A nonzero item marks a row as used. Rows 0 and 1 came from the message, so this fills the
    // remaining 48.
    a.item[r] = 1;
    a.key[r] = 100 + r;
  }
  f.Deliver(0x7040, Auction(9, 1, 0, {107}));
  EXPECT_EQ(a.set, 9u);
  // Key 107 belongs to row 7 because the loop gave row r the key 100 + r; the new item is 1000 +
  // 107.
  EXPECT_EQ(a.item[7], 1107u);
  // All fifty in use: a new key is dropped.
  f.Deliver(0x7040, Auction(9, 1, 0, {999}));
  for (uint32_t r = 0; r < 50; ++r) EXPECT_NE(a.key[r], 999u);
  // A count of 5 reads only the two entries of the message.
  f.Deliver(0x7040, Auction(9, 5, 1, {21, 22}));
  EXPECT_EQ(a.item[0], 1021u);
  EXPECT_EQ(a.item[1], 1022u);
  // The clear byte emptied the old rows first; otherwise row 2 would still hold its 1.
  EXPECT_EQ(a.item[2], 0u);
  // The list was stored four times without a redraw, since the auction window was not open.
  EXPECT_TRUE(f.host.Calls().empty());
  f.host.openViews.insert(ItemView::kAuction);
  // A page without rows still redraws the open window.
  f.Deliver(0x7040, Auction(9, 0, 0, {}));
  EXPECT_EQ(Joined(f.host.Calls()), "Refresh Auction");
}

}  // namespace
}  // namespace hx::test
