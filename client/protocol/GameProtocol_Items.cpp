// Gold, trade sessions, merchant and store lists, the mouse item, containers, side pockets,
// item evaluations, weight, auctions, item slots, identify prices and item-break icons.
#include <algorithm>
#include <cstring>

#include "client/data/Data.h"
#include "client/protocol/GameProtocol.h"
#include "client/protocol/Wire.h"

namespace {
using H = HandlerId;
// This value lies inside the range InWorld tests, so the inventory screen counts as being in the
// world.
constexpr uint32_t kInventoryScreen = 0x2002;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Bytes go out lowest first whatever the host's byte order: 0x12345678 becomes 78 56 34 12. The
// caller provides four writable bytes.
void PutU32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
}  // namespace

// Both ends are included: 0x2000 and 0x2FFF count as in the world, 0x3000 does not.
bool CHXO_GameProtocol::InWorld() {
  const uint32_t screen = m_Host.ScreenMode();
  return screen >= 0x2000 && screen <= 0x2FFF;
}

void CHXO_GameProtocol::OnGoldUpdate() {
  if (!LengthIs("GOLD_UPDATE", 16, H::kGoldUpdate)) return;
  const uint32_t character = wire::U32(m_RecvMsg, 0);
  const uint32_t value = wire::U32(m_RecvMsg, 8);
  const uint32_t location = wire::U8(m_RecvMsg, 12);
  Received(H::kGoldUpdate, character, 0, "CLIENT:: Received gold, CHAR=%u LOC=%u VALUE=%u\n", character, location,
           value);
  ItemState& items = m_Host.Items();
  // Worked out once for both sides of the trade. The view is redrawn only with a session, an open
  // trade view and a world screen; the gold values themselves are stored without the last two.
  const bool tradeShown = items.pTrade != nullptr && m_Host.IsItemViewOpen(ItemView::kTrade) && InWorld();
  if (character != OwnId()) {
    // Gold of another character matters only as the offer of the current trade partner, location
    // 3. Any other such message ends here without a change.
    if (location == 3 && items.pTrade != nullptr && items.pTrade->partner == character) {
      items.pTrade->partnerGold = value;
      if (tradeShown) m_Host.RefreshItemView(ItemView::kTrade);
    }
    return;
  }
  switch (location) {
    case 1:
      items.gold = value;
      m_Host.RefreshItemView(ItemView::kCharacterSheet);
      return;
    case 2:
      items.stashGold = value;
      // Kind 3 is the value OnContainer gives the stash. The check keeps the gold of an open loot
      // container or relic vault from being overwritten with stash gold.
      if (items.container.kind == 3) {
        items.container.gold = value;
        // A visible container view is the only one redrawn; in the other cases control falls
        // through to the character sheet.
        if (m_Host.IsItemViewOpen(ItemView::kContainer) && InWorld()) {
          m_Host.RefreshItemView(ItemView::kContainer);
          return;
        }
      }
      m_Host.RefreshItemView(ItemView::kCharacterSheet);
      return;
    case 3:
      // This writes to the session object itself and not through pTrade, so it works without a
      // running trade. OnBeginTrade resets the object, so such a value does not reach the next
      // trade.
      items.trade.ownGold = value;
      if (tradeShown) m_Host.RefreshItemView(ItemView::kTrade);
      return;
    default:
      return;
  }
}

void CHXO_GameProtocol::OnPCTradeReq() {
  if (!LengthIs("PCTRADE_REQ", 8, H::kPCTradeReq)) return;
  const uint32_t offerer = wire::U32(m_RecvMsg, 0);
  const uint32_t addressed = wire::U32(m_RecvMsg, 4);
  Received(H::kPCTradeReq, 0, 0, "CLIENT:: Received trade request, SRC_CHAR=%u DEST_CHAR=%u\n", offerer, addressed);
  if (addressed != OwnId()) {
    m_Host.DebugOutput("Wrong target ID - not trading with me!!!\n");
    return;
  }
  // The answer names the player first and the offerer second, the reverse of the incoming message.
  uint8_t payload[8];
  PutU32(payload, OwnId());
  PutU32(payload + 4, offerer);
  // Both answers, 0x7008 and 0x7009 for declining, share one payload. They are prepared before the
  // box is shown, so they are in place when the player can choose.
  PrepareOffer(0x7008, 0x7009, payload, sizeof payload);
  m_Host.ShowConfirmBox(100, &offerer, 1);
}

// The message can report either side, and the character id decides whose flag changes. Any nonzero
// flag is stored as 1. An id that is neither the player nor the partner changes nothing and
// redraws nothing.
void CHXO_GameProtocol::OnTradeAgree() {
  if (!LengthIs("TRADE_AGREE", 8, H::kTradeAgree)) return;
  const uint32_t character = wire::U32(m_RecvMsg, 0);
  const uint32_t flag = wire::U8(m_RecvMsg, 4);
  Received(H::kTradeAgree, 0, 0, "CLIENT:: Received Trade Agree, CHAR=%u FLAG=%u\n", character, flag);
  TradeSession* trade = m_Host.Items().pTrade;
  if (trade == nullptr) {
    m_Host.DebugOutput("Not trading at the moment, ignoring message\n");
    return;
  }
  if (character == OwnId())
    trade->ownAgreed = flag != 0 ? 1 : 0;
  else if (character == trade->partner)
    trade->partnerAgreed = flag != 0 ? 1 : 0;
  else
    return;
  m_Host.RefreshItemView(ItemView::kTrade);
}

void CHXO_GameProtocol::OnBeginTrade() {
  if (!LengthIs("BEGIN_TRADE", 8, H::kBeginTrade)) return;
  const uint32_t first = wire::U32(m_RecvMsg, 0);
  const uint32_t second = wire::U32(m_RecvMsg, 4);
  Received(H::kBeginTrade, 0, 0, "CLIENT:: Received Begin Trade, SRC_CHAR=%u DEST_CHAR=%u\n", first, second);
  const uint32_t own = OwnId();
  if (own != first && own != second) {
    m_Host.DebugOutput("This trading session is not for me!!!\n");
    return;
  }
  ItemState& items = m_Host.Items();
  // The reset clears items, gold and agreement left from an earlier trade, and it must come before
  // the partner is stored.
  items.trade = TradeSession{};
  // The player may be named in either place: with ids 7 and 9 and own id 9, the partner is 7.
  items.trade.partner = own == first ? second : first;
  // A non-null pTrade is what the other handlers take as a running trade. It points into
  // ItemState, so nothing is allocated or freed.
  items.pTrade = &items.trade;
  if (m_Host.IsItemViewOpen(ItemView::kSidePockets) && InWorld()) m_Host.ShowItemView(ItemView::kSidePockets, 0, 0);
  // The call toggles, so it is made only when another screen is up; an inventory that is already
  // open is not toggled.
  if (m_Host.ScreenMode() != kInventoryScreen) m_Host.TogglePanel(kInventoryScreen);
  m_Host.ShowItemView(ItemView::kTrade, 1, 165);
  m_Host.RefreshItemView(ItemView::kTrade);
}

// No field is read, so there is no length test. Only the pointer is cleared; the session's values
// stay in items.trade until OnBeginTrade resets them, so pTrade must be tested before they are
// used.
void CHXO_GameProtocol::OnEndTrade() {
  Received(H::kEndTrade, 0, 0, "CLIENT:: Received END TRADE\n");
  m_Host.Items().pTrade = nullptr;
  m_Host.ShowItemView(ItemView::kTrade, 0, 0);
}

// Entries up to the first 0, at most 50.
void CHXO_GameProtocol::FillMerchantList(MerchantList& list) {
  // The reset also wipes listType and panelKind, so callers must set those two after this call.
  list = MerchantList{};
  list.merchantId = wire::U32(m_RecvMsg, 0);
  uint32_t n = 0;
  for (; n < MerchantList::kEntries; ++n) {
    const uint32_t entry = wire::U32(m_RecvMsg, 4 + 4 * n);
    if (entry == 0) break;
    list.entries[n] = entry;
    // Prices follow the full block of 50 ids, since 4 + 4 * 50 is 204. Entry 2 has its id at
    // offset 12 and its price at 212.
    list.prices[n] = wire::U32(m_RecvMsg, 204 + 4 * n);
  }
  list.count = n;
  list.firstRow = 0;
  // No row is selected at first; 0 would mean the first entry.
  list.selected = -1;
}

void CHXO_GameProtocol::OnMerchantInventory(uint16_t id) {
  if (!LengthIs("MERCHANT_INVENTORY", 456, H::kMerchantInventory)) return;
  Received(H::kMerchantInventory, 0, 0, "CLIENT:: Received merchant inventory, CHAR=%u\n", wire::U32(m_RecvMsg, 0));
  ItemState& items = m_Host.Items();
  items.pMerchant = &items.merchant;
  FillMerchantList(items.merchant);
  // Indexed by panelKind, not by list type. Message 0x7012 sets panelKind 3 and so opens 0x2003,
  // while 0x7013 sets 2 and opens 0x2005. New kinds need an entry here, as the index is not
  // checked.
  static constexpr uint32_t kPanelScreens[4] = {kInventoryScreen, 0x2004, 0x2005, 0x2003};
  switch (id) {
    case 0x7012: items.merchant.listType = 1; items.merchant.panelKind = 3; break;
    case 0x7013: items.merchant.listType = 2; items.merchant.panelKind = 2; break;
    case 0x7014: items.merchant.listType = 3; items.merchant.panelKind = 1; break;
    case 0x704E: items.merchant.listType = 4; items.merchant.panelKind = 0; break;
    default: items.merchant.listType = 0; items.merchant.panelKind = 0; break;
  }
  const uint32_t screen = kPanelScreens[items.merchant.panelKind];
  if (m_Host.ScreenMode() != screen) m_Host.TogglePanel(screen);
  // Only list type 4 opens the shop view, yet kShop is the view refreshed in both cases, as in
  // OnStoreOpen.
  m_Host.ShowItemView(items.merchant.listType == 4 ? ItemView::kShop : ItemView::kMerchant, 1, 0);
  m_Host.RefreshItemView(ItemView::kShop);
}

// Up to six entries, then their prices; read without a length test (past the end reads 0).
void CHXO_GameProtocol::OnStoreOpen() {
  ItemState& items = m_Host.Items();
  MerchantList& list = items.merchant;
  items.pMerchant = &list;
  list = MerchantList{};
  // The message carries no merchant id, as its entries begin at offset 0, so a fixed id marks the
  // list as the store's.
  list.merchantId = MerchantList::kStoreId;
  uint32_t n = 0;
  for (; n < 6; ++n) {
    const uint32_t entry = wire::U32(m_RecvMsg, 4 * n);
    if (entry == 0) break;
    list.entries[n] = entry;
    // Six ids take 24 bytes, so prices begin there: entry 1 has its id at offset 4 and its price
    // at 28.
    list.prices[n] = wire::U32(m_RecvMsg, 24 + 4 * n);
  }
  list.count = n;
  list.selected = -1;
  if (m_Host.ScreenMode() != kInventoryScreen) m_Host.TogglePanel(kInventoryScreen);
  m_Host.ShowItemView(ItemView::kShop, 0, 0);
  m_Host.ShowItemView(ItemView::kMerchant, 1, 0);
  m_Host.RefreshItemView(ItemView::kShop);
}

void CHXO_GameProtocol::OnClanUpgrInv() {
  if (!LengthIs("CLANUPGR_INV", 464, H::kClanUpgrInv)) return;
  Received(H::kClanUpgrInv, 0, 0, "CLIENT:: Received clan upgrade inventory, CHAR=%u\n", wire::U32(m_RecvMsg, 0));
  ItemState& items = m_Host.Items();
  // Clan upgrades have a list of their own, so an open merchant list is not overwritten.
  items.pClanUpgradeList = &items.clanUpgrades;
  FillMerchantList(items.clanUpgrades);
  // These two come from the end of the message and are read after FillMerchantList, which would
  // otherwise reset them to their defaults.
  items.clanUpgrades.panelKind = wire::U32(m_RecvMsg, 456);
  items.clanUpgrades.listType = wire::U32(m_RecvMsg, 460);
  m_Host.ShowItemView(ItemView::kClanUpgrade, 1, static_cast<int32_t>(items.clanUpgrades.panelKind));
  m_Host.RefreshItemView(ItemView::kClanUpgrade);
}

void CHXO_GameProtocol::OnMouseSlot() {
  if (!LengthIs("MOUSE_SLOT", 8, H::kMouseSlot)) return;
  ItemState& items = m_Host.Items();
  items.mouse.item = wire::U32(m_RecvMsg, 0);
  items.mouse.count = wire::U8(m_RecvMsg, 4);
  items.mouse.flag = wire::U8(m_RecvMsg, 5) != 0 ? 1 : 0;
  Received(H::kMouseSlot, 0, 0, "CLIENT:: Received mouse slot item, ITEM=%u COUNT=%u IDENTIFIED=%u\n",
           items.mouse.item, items.mouse.count, wire::U8(m_RecvMsg, 5));
  uint32_t icon = 0, other = 0;
  // Item 0 ends the test before ItemParams is called. An empty slot, an item without parameters
  // and an icon of 0 all lead to the cursor reset.
  if (items.mouse.item != 0 && m_Host.ItemParams(0, items.mouse.item, &icon, &other) && icon != 0) {
    m_Host.SetDragIcon(icon);
  } else {
    m_Host.ResetCursorMode();
  }
}

// Three messages share one layout and one container, and the handler id picks the differences:
// kind 3 for the stash, 5 for the relic vault and 0 for loot. Opening one replaces whatever
// container was held before.
void CHXO_GameProtocol::OnContainer(HandlerId handler) {
  const bool stash = handler == H::kStashData;
  const bool relic = handler == H::kRelicData;
  if (!LengthIs(stash ? "STASH_DATA" : relic ? "RELIC_DATA" : "LOOT_DATA", 108, handler)) return;
  Received(handler, 0, 0, stash ? "CLIENT:: Received stash\n" : relic ? "CLIENT:: Received relic vault\n"
                                                                      : "CLIENT:: Received loot\n");
  ItemState& items = m_Host.Items();
  OpenContainer& c = items.container;
  c = OpenContainer{};
  c.id = wire::U16(m_RecvMsg, 0);
  c.kind = stash ? 3 : relic ? 5 : 0;
  c.gold = wire::U32(m_RecvMsg, 104);
  // Stash gold is kept in two places; OnGoldUpdate likewise updates both while the stash is the
  // current container.
  if (stash) items.stashGold = c.gold;
  float heading = 0.0f;
  // The player's position at opening is kept with the container. If no pose is available all three
  // coordinates become 0, and the heading is dropped in either case.
  if (!m_Host.OwnPose(&c.openedAt[0], &c.openedAt[1], &c.openedAt[2], &heading))
    c.openedAt[0] = c.openedAt[1] = c.openedAt[2] = 0.0f;
  for (uint32_t i = 0; i < OpenContainer::kSlots; ++i) {
    // Items, counts and flags lie in separate blocks: slot 2 reads its item at offset 12, its
    // count at 70 and its flag at 86.
    c.slots[i].item = wire::U32(m_RecvMsg, 4 + 4 * i);
    c.slots[i].count = wire::U8(m_RecvMsg, 68 + i);
    c.slots[i].flag = wire::U8(m_RecvMsg, 84 + i) != 0 ? 1 : 0;
  }
  // With id 0 the name stays empty, as the reset above left it. Otherwise the text is expanded
  // into a larger buffer and cut to kNameUnits before the copy.
  if (c.id != 0) {
    char16_t text[256];
    const uint32_t length = m_Host.ExpandTextArgs(c.id, nullptr, 0, text, 256);
    c.nameLength = std::min(length, kNameUnits);
    std::memcpy(c.name, text, c.nameLength * sizeof(char16_t));
  }
  c.value = wire::U8(m_RecvMsg, 100);
  const bool inventoryShown = m_Host.ScreenMode() == kInventoryScreen;
  if (relic) {
    // The relic vault borrows the stash view, passing -1 and hiding three widgets.
    m_Host.ShowItemView(ItemView::kStash, 1, -1);
    for (uint32_t widget : {132u, 131u, 129u}) m_Host.HideWidget(widget);
  } else if (stash) {
    if (!inventoryShown && !m_Host.IsItemViewOpen(ItemView::kContainer)) m_Host.TogglePanel(kInventoryScreen);
    // The byte counts from 1 and the view from 0: 1 gives 0 and 3 gives 2. A 0 gives -1, the value
    // the relic vault passes.
    m_Host.ShowItemView(ItemView::kStash, 1, static_cast<int32_t>(wire::U8(m_RecvMsg, 101)) - 1);
  } else {
    // Loot brings up the inventory only if the player's option asks for it; the stash does so
    // without asking, unless a container view is already open.
    if (!inventoryShown && m_Host.IsCharacterOptionSet(CharacterOption::kLootOpensInventory))
      m_Host.TogglePanel(kInventoryScreen);
    m_Host.ShowItemView(ItemView::kLoot, 1, 0);
  }
  m_Host.RefreshItemView(ItemView::kContainer);
}

void CHXO_GameProtocol::AddInfoBlank() { m_Host.AddInfoText(u"", 0, kWhite, 0, 0); }

void CHXO_GameProtocol::OnItemEvaluated() {
  if (!LengthIs("ITEM_EVALUATED", 48, H::kItemEvaluated)) return;
  const uint32_t item = wire::U32(m_RecvMsg, 0);
  const uint32_t comp = wire::U8(m_RecvMsg, 36);
  const uint32_t iden = wire::U8(m_RecvMsg, 37);
  Received(H::kItemEvaluated, 0, 0, "CLIENT:: Received evaluated item, ITEM=%u IDEN=%u COMP=%u\n", item, iden, comp);
  // Item 0 stops here, so no lines are added and the window is not shown.
  if (item == 0) return;
  // An identified item is shown with five values from offsets 4 to 20. Otherwise only its name and
  // text 1130 appear.
  if (iden != 0) {
    uint32_t values[5];
    for (uint32_t i = 0; i < 5; ++i) values[i] = wire::U32(m_RecvMsg, 4 + 4 * i);
    m_Host.ShowIdentifiedItem(item, comp, values);
  } else {
    char16_t name[256];
    const uint32_t length = m_Host.ItemName(item, name, 256);
    // The returned length is limited to the buffer size, so AddInfoText is not told to read past
    // the array.
    m_Host.AddInfoText(name, std::min(length, 256u), kGreen, 0, 1);
    char16_t text[256];
    const uint32_t n = m_Host.ExpandTextArgs(1130, nullptr, 0, text, 256);
    m_Host.AddInfoText(text, std::min(n, 256u), kWhite, 0, 0);
  }
  AddInfoBlank();
  const uint32_t textA = wire::U16(m_RecvMsg, 24);
  const uint32_t textB = wire::U16(m_RecvMsg, 26);
  const uint32_t argA = wire::U32(m_RecvMsg, 28);
  const uint32_t argB = wire::U32(m_RecvMsg, 32);
  char16_t text[256];
  // The second pair is printed before the first, although it comes later in the message. A text id
  // of 0 skips its line, but the blank line after the loop is added anyway.
  for (const auto& [id, arg] : {std::pair{textB, argB}, std::pair{textA, argA}}) {
    if (id == 0) continue;
    const uint32_t n = m_Host.ExpandTextArgs(id, &arg, 1, text, 256);
    m_Host.AddInfoText(text, std::min(n, 256u), kGreen, 0, 0);
  }
  AddInfoBlank();
  const uint32_t setItem = wire::U32(m_RecvMsg, 40);
  if (setItem != 0) {
    m_Host.ShowSetItemInfo(setItem);
    AddInfoBlank();
  }
  const uint32_t textC = wire::U16(m_RecvMsg, 46);
  if (textC != 0) {
    const uint32_t n = m_Host.ExpandTextArgs(textC, nullptr, 0, text, 256);
    m_Host.AddInfoText(text, std::min(n, 256u), kWhite, 0, 0);
    AddInfoBlank();
  }
  // Scrolling and showing come after the last line has been added, so the window opens at the top
  // of the finished text.
  m_Host.ScrollInfoToFirstLine();
  m_Host.ShowInfoWindow(1, 1, 1);
}

void CHXO_GameProtocol::OnSidePocketData() {
  if (!LengthIs("SIDEPOCKET_DATA", 36, H::kSidePocketData)) return;
  Received(H::kSidePocketData, 0, 0, "CLIENT:: Received side pocket contents\n");
  ItemState& items = m_Host.Items();
  for (uint32_t i = 0; i < 6; ++i) {
    ItemSlot& slot = items.sidePockets[i];
    // Each field has its own block: slot 2 reads its item at offset 8, its count at 26 and its
    // flag at 32.
    slot.item = wire::U32(m_RecvMsg, 4 * i);
    slot.count = wire::U8(m_RecvMsg, 24 + i);
    slot.flag = wire::U8(m_RecvMsg, 30 + i) != 0 ? 1 : 0;
    Received(H::kSidePocketData, 0, 0, "CLIENT::    %u :: ITEM=%u QTTY=%u IDENT=%u\n", i, slot.item, slot.count,
             slot.flag);
  }
  // During a visible trade only the trade view is redrawn and the pockets stay closed, which
  // matches OnBeginTrade closing them. The new contents are already stored by then.
  if (m_Host.IsItemViewOpen(ItemView::kTrade) && InWorld()) {
    m_Host.RefreshItemView(ItemView::kTrade);
    return;
  }
  const bool pocketsOpen = m_Host.IsItemViewOpen(ItemView::kSidePockets);
  if (m_Host.ScreenMode() != kInventoryScreen && !pocketsOpen) m_Host.TogglePanel(kInventoryScreen);
  m_Host.ShowItemView(ItemView::kSidePockets, 1, 567);
  m_Host.RefreshItemView(ItemView::kSidePockets);
}

void CHXO_GameProtocol::OnTradeData() {
  if (!LengthIs("TRADE_DATA", 48, H::kTradeData)) return;
  const uint32_t trader = wire::U32(m_RecvMsg, 0);
  TradeSession* trade = m_Host.Items().pTrade;
  // Both a session and an open trade view are required; otherwise the data are dropped and not
  // kept for later.
  if (trade == nullptr || !m_Host.IsItemViewOpen(ItemView::kTrade)) {
    Received(H::kTradeData, 0, 0, "CLIENT:: No client-side trading in progress; ignoring trade data\n");
    return;
  }
  // Data from anyone but the current partner must not overwrite the offer on display.
  if (trader != trade->partner) {
    Received(H::kTradeData, 0, 0, "CLIENT:: Client not trading with CHAR %u; ignoring trade data\n", trader);
    return;
  }
  Received(H::kTradeData, 0, 0, "CLIENT:: Received trade data\n");
  Received(H::kTradeData, 0, 0, "CLIENT::    Trader ID = %u\n", trader);
  for (uint32_t i = 0; i < 6; ++i) {
    // The six items end at offset 27 and the gold takes the next four bytes, so counts start at 32
    // and flags at 38. Slot 5 reads offsets 24, 37 and 43.
    trade->partnerItems[i] = wire::U32(m_RecvMsg, 4 + 4 * i);
    trade->partnerCounts[i] = wire::U8(m_RecvMsg, 32 + i);
    trade->partnerIdentified[i] = wire::U8(m_RecvMsg, 38 + i) != 0 ? 1 : 0;
    Received(H::kTradeData, 0, 0, "CLIENT::    %u :: ITEM=%u QTTY=%u IDENT=%u\n", i, trade->partnerItems[i],
             trade->partnerCounts[i], trade->partnerIdentified[i]);
  }
  trade->partnerGold = wire::U32(m_RecvMsg, 28);
  trade->partnerAgreed = wire::U8(m_RecvMsg, 44);
  Received(H::kTradeData, 0, 0, "CLIENT::    Trade Gold = %u\nTrade Agree = %u\n", trade->partnerGold,
           trade->partnerAgreed);
  if (InWorld()) m_Host.RefreshItemView(ItemView::kTrade);
}

void CHXO_GameProtocol::OnCurWeight() {
  if (!LengthIs("CUR_WEIGHT", 4, H::kCurWeight)) return;
  ItemState& items = m_Host.Items();
  items.weight = wire::U16(m_RecvMsg, 0);
  items.maxWeight = wire::U16(m_RecvMsg, 2);
  Received(H::kCurWeight, 0, 0, "CLIENT:: Received current weight, WEIGHT=%u/%u\n", items.weight, items.maxWeight);
  const uint32_t screen = m_Host.ScreenMode();
  // The weight is stored on any screen, but only the two screens tested here are redrawn.
  if (screen == 0x2001) m_Host.RefreshItemView(ItemView::kCharacterInfo);
  if (screen == kInventoryScreen) m_Host.RefreshItemView(ItemView::kCharacterSheet);
}

// At most the two entries the message holds; an entry with no free or matching row is dropped.
void CHXO_GameProtocol::OnAuctionList() {
  if (!LengthIs("AUCTION_LIST", 168, H::kAuctionList)) return;
  const uint32_t set = wire::U32(m_RecvMsg, 0);
  const uint32_t sent = wire::U8(m_RecvMsg, 4);
  Received(H::kAuctionList, 0, 0, "CLIENT:: Received auction list, COUNT=%u\n", sent);
  AuctionList& list = m_Host.Items().auction;
  // Saved before the reset below can wipe it. A message with set 0 keeps this number, even when it
  // also clears the list.
  const uint32_t requested = list.set;
  if (wire::U8(m_RecvMsg, 5) != 0) {
    list = AuctionList{};
    list.selected = -1;
  }
  list.set = set != 0 ? set : requested;
  const uint32_t count = std::min(sent, 2u);
  for (uint32_t e = 0; e < count; ++e) {
    const uint32_t key = wire::U32(m_RecvMsg, 144 + 4 * e);
    // The search stops at the first free row or at the row with the same key, so a repeated key
    // updates its row. With keys 5 and 9 in rows 0 and 1, key 9 goes to row 1 and key 12 to row 2.
    // Item 0 marks a free row.
    uint32_t row = 0;
    while (row < AuctionList::kRows && list.item[row] != 0 && list.key[row] != key) ++row;
    if (row == AuctionList::kRows) continue;
    list.item[row] = wire::U32(m_RecvMsg, 96 + 4 * e);
    list.key[row] = key;
    list.price[row] = wire::U32(m_RecvMsg, 88 + 4 * e);
    list.valueA[row] = wire::U16(m_RecvMsg, 152 + 2 * e);
    list.valueB[row] = wire::U16(m_RecvMsg, 156 + 2 * e);
    list.valueC[row] = wire::U32(m_RecvMsg, 160 + 4 * e);
    uint8_t attached = 0;
    for (uint32_t a = 0; a < 5; ++a) {
      // Each entry has 20 bytes for up to five ids, ending at the first 0. The third id of entry 1
      // is at 104 + 20 + 8, offset 132.
      const uint32_t id = wire::U32(m_RecvMsg, 104 + 20 * e + 4 * a);
      if (id == 0) break;
      list.attached[row][attached++] = id;
    }
    // The row may have held an earlier version of this entry with more ids, so the rest is
    // cleared.
    for (uint32_t a = attached; a < 5; ++a) list.attached[row][a] = 0;
    list.attachedCount[row] = attached;
    // Seller names are 40 bytes apart, at offsets 6 and 46.
    list.sellerLength[row] = wire::Name(m_RecvMsg, 6 + 40 * e, list.seller[row]);
  }
  if (m_Host.IsItemViewOpen(ItemView::kAuction)) m_Host.RefreshItemView(ItemView::kAuction);
}

// The upper 16 bits of the item give its kind: 0x000B0001 is kind 11 and gains 0x10, while
// 0x000F0001 is kind 15 and gains 0x08. Existing flags are kept, so 0x01 becomes 0x11 for the
// first. Item 0, an empty slot, gains neither bit.
uint32_t CHXO_GameProtocol::SetItemFlags(uint32_t item, uint32_t flags) {
  if (item == 0) return flags;
  const uint32_t kind = item >> 16;
  const bool heavy = (kind >= 11 && kind <= 14) || (kind >= 111 && kind <= 114);
  return flags | (heavy ? 0x10u : 0x08u);
}

void CHXO_GameProtocol::OnSetItem() {
  if (!LengthIs("SET_ITEM", 8, H::kSetItem)) return;
  const uint32_t item = wire::U32(m_RecvMsg, 0);
  const uint32_t count = wire::U8(m_RecvMsg, 4);
  const uint32_t location = wire::U8(m_RecvMsg, 5);
  const uint32_t flags = wire::U8(m_RecvMsg, 6);
  Received(H::kSetItem, 0, 0, "CLIENT:: Received set item, ITEM=%X COUNT=%d LOC=%u FLAGS=%u\n", item,
           static_cast<int>(count), location, flags);
  // The slot gets the extended flags, while the log line above shows them as sent.
  m_Host.SetItemInSlot(item, static_cast<uint8_t>(count), static_cast<uint8_t>(location),
                        static_cast<uint8_t>(SetItemFlags(item, flags)));
}

// This holds two SET_ITEM changes grouped by field: the second reads its item at offset 4, count
// at 9, location at 11 and flags at 13. They are applied in order, so if both name one location
// the second is set last.
void CHXO_GameProtocol::OnSetItem2() {
  if (!LengthIs("SET_ITEM2", 16, H::kSetItem2)) return;
  for (uint32_t i = 0; i < 2; ++i) {
    const uint32_t item = wire::U32(m_RecvMsg, 4 * i);
    const uint32_t count = wire::U8(m_RecvMsg, 8 + i);
    const uint32_t location = wire::U8(m_RecvMsg, 10 + i);
    const uint32_t flags = wire::U8(m_RecvMsg, 12 + i);
    Received(H::kSetItem2, 0, 0,
             i == 0 ? "CLIENT:: Received set(1) item, ITEM=%X COUNT=%d LOC=%u FLAGS=%u\n"
                    : "CLIENT:: Received set(2) item, ITEM=%X COUNT=%d LOC=%u FLAGS=%u\n",
             item, static_cast<int>(count), location, flags);
    m_Host.SetItemInSlot(item, static_cast<uint8_t>(count), static_cast<uint8_t>(location),
                          static_cast<uint8_t>(SetItemFlags(item, flags)));
  }
}

// The price is only displayed; the prepared answer 0x704A has no payload and does not repeat it.
void CHXO_GameProtocol::OnIdentPrice() {
  if (!LengthIs("IDENT_PRICE", 4, H::kIdentPrice)) return;
  const uint32_t price = wire::U32(m_RecvMsg, 0);
  Received(H::kIdentPrice, 0, 0, "CLIENT:: Received Identify Price, GOLD=%u\n", price);
  PrepareOffer(0x704A, 0, nullptr, 0);  // the decline slot stays empty
  m_Host.ShowConfirmBox(647, &price, 1);
}

void CHXO_GameProtocol::OnBreakItemIcon() {
  if (!LengthIs("BREAK_ITEM_ICON", 2, H::kBreakItemIcon)) return;
  const uint32_t type = wire::U8(m_RecvMsg, 0);
  const uint32_t state = wire::U8(m_RecvMsg, 1);
  Received(H::kBreakItemIcon, 0, 0, "CLIENT:: Received Item Break Icon, TYPE=%u ON=%u\n", type, state);
  // Types other than 0 and 1 have no mask here, so they return before the icons are changed or
  // redrawn.
  if (type > 1) return;
  // One mask per type serves both adding and removing, so the icon taken away is the one this type
  // put there.
  const uint32_t mask = type == 1 ? 0xFCCCFCCCu : 0xFEEEFEEEu;
  // States 1 and 2 both add the icon, and 2 also passes 1 as the last argument. Any other state, 0
  // included, removes it.
  if (state == 1 || state == 2)
    m_Data.AddEffectIcons(mask, 0, state == 2 ? 1 : 0);
  else
    m_Data.RemoveEffectIcons(mask, 0, 0);
  m_Host.RefreshEffectIcons();
}
