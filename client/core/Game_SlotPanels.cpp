// Panels of item slots and rows: the character sheet's equipment page, party panel and window,
// loot, stash and relic windows, merchant, side pockets, trade and auction rows.
#include <algorithm>
#include <cstdio>

#include "client/core/Game.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kItemKey = 0;
constexpr uint32_t kSheetPanel = 0x2002;

// Runs parallel to kWornEmptyTips and to the sheet's equipment array: entry i of all three
// describes the same worn slot, so reordering one means reordering the others.
constexpr uint32_t kWornSlots[9] = {307, 301, 297, 299, 293, 295, 303, 305, 309};
constexpr uint32_t kWornEmptyTips[9] = {304, 301, 302, 303, 310, 310, 320, 318, 327};
constexpr uint32_t kDefaultItem = 0x130001;

struct RowWidgets {
  uint32_t icon, name, price;
};
constexpr RowWidgets kShopRows[7] = {{342, 343, 344}, {346, 347, 348}, {350, 351, 352}, {354, 355, 356},
                                     {358, 359, 360}, {370, 371, 372}, {374, 375, 376}};
constexpr RowWidgets kHeroShopRows[7] = {{1000, 1001, 1002}, {1004, 1005, 1006}, {1008, 1009, 1010}, {1012, 1013, 1014},
                                         {1016, 1017, 1018}, {1020, 1021, 1022}, {1024, 1025, 1026}};
constexpr RowWidgets kAuctionRows[6] = {{702, 703, 704}, {706, 707, 708}, {710, 711, 712},
                                        {714, 715, 716}, {721, 722, 723}, {725, 726, 727}};
// Slot index to widget id. The ids do not simply count up: slot 6 is widget 120 and slot 7 is
// widget 119, so 113 + i would swap those two.
constexpr uint32_t kStashSlots[16] = {113, 114, 115, 116, 117, 118, 120, 119, 121, 122, 123, 124, 125, 126, 127, 128};

}  // namespace

// Returns 1 only when the slot holds an item whose parameters are found; an empty slot and an
// unknown item both get emptyPicture and 0. Callers use the 0 to put a hint for the empty slot on
// the widget.
int CHXO_Game::FillItemSlot(uint32_t widget, const ItemSlot& slot, int32_t emptyPicture) {
  uint32_t icon = 0, frame = 0;
  if (slot.item != 0 && m_EntityTables.GetItemParams(slot.item, kItemKey, &icon, &frame)) {
    m_pPanelUi->SetPicture(widget, static_cast<int32_t>(icon));
    m_pPanelUi->SetPictureFrame(widget, frame);
    return 1;
  }
  m_pPanelUi->SetPicture(widget, emptyPicture);
  return 0;
}

void CHXO_Game::ItemNameText(uint32_t widget, uint32_t item, uint32_t colour) {
  char16_t name[256];
  uint32_t length = 256;
  // An absent or unnamed item gives length 0, so none of the unfilled buffer counts as text.
  if (item == 0 || !m_EntityTables.GetItemName(item, kItemKey, name, &length)) length = 0;
  m_pPanelUi->SetText(widget, name, static_cast<int32_t>(length), colour);
}

// ---- Character sheet ---------------------------------------------------------------------------

void CHXO_Game::RefreshCharacterSheet() {
  if (m_pPanelUi->ScreenId() != kSheetPanel) return;
  const OwnCharacterSheet& s = m_Data.m_Own.sheet;
  // The group selects a block of 16 in s.items, so clamping to 1..3 keeps the index below within
  // 0..47. Group 2, for example, shows items 16 to 31 in widgets 311 to 326.
  const int32_t group = std::clamp(m_Panels.inventoryGroup, 1, 3);
  for (uint32_t i = 0; i < 16; ++i) {
    const uint32_t widget = 311 + i;
    if (!FillItemSlot(widget, s.items[static_cast<uint32_t>(group - 1) * 16 + i], 0))
      m_pPanelUi->SetToolTipFromText(widget, 1567);
  }
  for (uint32_t i = 0; i < 9; ++i) {
    ItemSlot slot = s.equipment[i];
    if (kWornSlots[i] == 309 && slot.item == 0 && m_Data.m_Own.stance == 10) slot.item = kDefaultItem;
    if (!FillItemSlot(kWornSlots[i], slot, 0)) m_pPanelUi->SetToolTipFromText(kWornSlots[i], kWornEmptyTips[i]);
  }
  PanelNumber(332, "%lld", s.further[2]);
  PanelNumber(330, "%lld / %lld", s.further[0], s.further[1]);
  const uint64_t first = s.further[0], second = s.further[1];
  // A zero maximum shows a full bar and avoids dividing by zero. Otherwise 50 of 200 gives 25; the
  // cap keeps a very large quotient within int32_t before the cast.
  m_pPanelUi->SetProgress(328, second == 0 ? 100 : static_cast<int32_t>(std::min<uint64_t>(first * 100 / second, 0x7FFFFFFF)));
}

void CHXO_Game::RefreshCharacterSheetIfOpen() {
  if (m_pPanelUi->ScreenId() == kSheetPanel) RefreshCharacterSheet();
}

void CHXO_Game::OpenInventoryGroup(int32_t group) {
  // An unknown group is ignored here, not clamped, so neither the view nor the server hears of it.
  // For a valid one the sheet is redrawn from the data already held before the request goes out.
  if (group < 1 || group > 3) return;
  m_Panels.inventoryGroup = group;
  RefreshCharacterSheet();
  if (m_pProtocol) m_pProtocol->SendInventoryOpen(1, group, 0);
}

// ---- Party ---------------------------------------------------------------------------------------

// The party window's rows; the party sub-panel's rows are drawn by its own panel.
void CHXO_Game::RefreshPartyWindow() {
  const PartyList& party = m_Data.m_Party;
  const int32_t count = static_cast<int32_t>(std::min<uint32_t>(party.count, PartyList::kMembers));
  if (m_pPanelUi->IsOpen(UIWIN_PARTY)) {
    int32_t row = 0;
    // i walks the members while row advances only for those drawn, so skipping the own character
    // leaves no gap. Each row takes four widget ids: row 2 has its name at 1203 and its health bar
    // at 1205.
    for (int32_t i = 0; i < count && row < 9; ++i) {
      const PartyMember& m = party.members[i];
      if (m.id == m_Data.m_dwOwnCharId) continue;
      const uint32_t name = 1195 + static_cast<uint32_t>(row) * 4;
      m_pPanelUi->SetText(name, m.name, static_cast<int32_t>(std::min(m.nameLength, kNameUnits)), kWhite);
      m_pPanelUi->SetProgress(name + 2, m.health);
      ++row;
    }
    // Rows left over are blanked, otherwise members who have gone would stay on screen.
    for (; row < 9; ++row) {
      const uint32_t name = 1195 + static_cast<uint32_t>(row) * 4;
      m_pPanelUi->ClearText(name);
      m_pPanelUi->SetProgress(name + 2, 0);
    }
  }
  // Set even when the party window is closed. Fewer than two members pass -1; four members pass 3.
  m_pPanelUi->SetPartyPageControl(count < 2 ? -1 : count - 1);
}

void CHXO_Game::PagePartyMembers(int32_t back) {
  PartyList& party = m_Data.m_Party;
  const uint32_t count = std::min<uint32_t>(party.count, PartyList::kMembers);
  // A reference into the shared party record, so the step is kept after this call.
  uint32_t& first = party.firstShown;
  // Stepping back stops at 0, and stepping forward stops at the last member: with a count of 4,
  // first goes no higher than 3.
  if (back)
    first = first > 0 ? first - 1 : 0;
  else if (first + 1 < count)
    ++first;
  RefreshPartyWindow();
}

// ---- Containers, side pockets, trade ---------------------------------------------------------------

void CHXO_Game::RefreshLootWindow() {
  // Loot and stash windows draw from the same m_Items.container. Loot is tested first and returns,
  // so the stash is not redrawn while the loot window is open; loot shows just the first 6 slots.
  if (m_pPanelUi->IsOpen(UIWIN_LOOT)) {
    for (uint32_t i = 0; i < 6; ++i) FillItemSlot(169 + i, m_Items.container.slots[i], 0);
    PanelText(166, m_Items.container.id, kWhite);
    return;
  }
  if (!m_pPanelUi->IsOpen(UIWIN_STASH)) return;
  for (uint32_t i = 0; i < OpenContainer::kSlots; ++i) FillItemSlot(kStashSlots[i], m_Items.container.slots[i], 0);
  PanelNumber(130, "%lld", m_Items.container.gold);
  PanelText(111, m_Items.container.id, kWhite);
}

void CHXO_Game::OpenStashGroup(int32_t group) {
  if (!m_pPanelUi->IsOpen(UIWIN_STASH)) return;
  m_Slots.stashGroup = static_cast<uint32_t>(std::clamp(group, 0, 2));
  // Draws the container as it stands now, since the request for the group is sent only afterwards.
  RefreshLootWindow();
  if (m_pProtocol) m_pProtocol->SendStashRequest(group);
}

void CHXO_Game::RefreshSidePockets() {
  for (uint32_t i = 0; i < 6; ++i) FillItemSlot(181 + i, m_Items.sidePockets[i], 0);
}

void CHXO_Game::RefreshTradeWindow() {
  const TradeSession& t = m_Items.trade;
  for (uint32_t i = 0; i < 6; ++i) {
    if (!FillItemSlot(157 + i, t.ownItems[i], 0)) m_pPanelUi->SetToolTipFromText(157 + i, 1572);
    // The partner's offer is kept as separate arrays of items, counts and identified marks, so a
    // slot is put together here to go through the same drawing as the own items.
    const ItemSlot partner{t.partnerItems[i], t.partnerCounts[i], t.partnerIdentified[i]};
    if (!FillItemSlot(142 + i, partner, 0)) m_pPanelUi->SetToolTipFromText(142 + i, 1570);
  }
  PanelNumber(154, "%lld", t.ownGold);
  PanelNumber(150, "%lld", t.partnerGold);
  m_pPanelUi->SetCheck(155, static_cast<int32_t>(t.ownAgreed));
  m_pPanelUi->SetCheck(151, static_cast<int32_t>(t.partnerAgreed));
}

// ---- Merchant and auction rows -------------------------------------------------------------------

void CHXO_Game::PriceRow(uint32_t icon, uint32_t name, uint32_t price, uint32_t item, uint32_t amount, int32_t shown,
                         int32_t selected) {
  // A hidden row is blanked in all three widgets, so scrolling past the end of a list leaves no
  // old entry behind.
  if (!shown) {
    m_pPanelUi->SetPicture(icon, 0);
    m_pPanelUi->ClearText(name);
    m_pPanelUi->ClearText(price);
    return;
  }
  // Colours the name and the price alike, so both must be redrawn when the selection moves.
  const uint32_t colour = selected ? kRed : kWhite;
  FillItemSlot(icon, ItemSlot{item, 0, 0}, 0);
  ItemNameText(name, item, colour);
  PanelNumber(price, "%lld", amount, 0, colour);
}

void CHXO_Game::RefreshShopWindow() {
  const MerchantList* list = m_Items.pMerchant;
  // Without a merchant list the widgets keep what they last showed.
  if (!list) return;
  // List type 4 has its own set of widgets; both tables have seven rows, which the loop below
  // relies on.
  const RowWidgets* rows = list->listType == 4 ? kHeroShopRows : kShopRows;
  // Bounded by the array size as well as by the stated count, so a count that is too large cannot
  // lead the reads past the entries.
  const int64_t count = std::min<uint32_t>(list->count, MerchantList::kEntries);
  for (int32_t r = 0; r < 7; ++r) {
    // Computed in 64 bits so that the sum cannot wrap and a negative position is caught by the
    // test below. With firstRow 5 and 8 entries, rows 0 to 2 show entries 5 to 7 and rows 3 to 6
    // are blanked.
    const int64_t index = static_cast<int64_t>(list->firstRow) + r;
    const bool shown = index >= 0 && index < count;
    // The arrays are read only for a shown row; index may lie outside them otherwise.
    const uint32_t item = shown ? list->entries[index] : 0, price = shown ? list->prices[index] : 0;
    PriceRow(rows[r].icon, rows[r].name, rows[r].price, item, price, shown, index == list->selected);
  }
}

void CHXO_Game::RefreshAuctionWindow() {
  PanelText(733, m_Panels.auctionCategory + 300, kWhite);
  for (int32_t r = 0; r < 6; ++r) {
    const AuctionList& list = m_Items.auction;
    const int64_t index = static_cast<int64_t>(list.firstRow) + r;
    // No count is used here: an entry with item 0 is an empty place, and its row stays blank
    // without the later ones moving up. The range tests must come first, as they guard the array
    // read.
    const bool shown = index >= 0 && index < AuctionList::kRows && list.item[index] != 0;
    const RowWidgets& w = kAuctionRows[r];
    PriceRow(w.icon, w.name, w.price, shown ? list.item[index] : 0, shown ? list.price[index] : 0, shown,
             index == list.selected);
  }
}
