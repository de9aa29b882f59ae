// Panels of item slots and rows: the character sheet's equipment page, party panel and window,
// loot, stash and relic windows (taking all, closing), merchant, side pockets, the trade window
// (opening, closing) and auction rows.
#include <algorithm>
#include <cstdio>
#include <iterator>

#include "client/game/Game.h"
#include "client/seams/PartyRows.h"
#include "client/seams/SlotWidgets.h"

namespace {

// Copies item, party, merchant, auction and effect state from m_Items and m_Data into numbered
// widgets of the panel UI. The refresh methods read that state afresh and also write the rows that
// have nothing to show, so they can run again after any change. Item slots and list icons go
// through FillItemSlot, and the shop and auction rows reach it through PriceRow. The methods that
// open, close or take all send a request or switch a window and leave the items themselves alone.
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kItemKey = 0;
// Used only for the description of a clan-upgrade row; the icon and name of that row are still
// looked up with kItemKey.
constexpr uint32_t kClanUpgradeKey = 6;
constexpr uint32_t kSheetPanel = 0x2002;

// Drawn in the empty weapon slot while the own stance is 10.
constexpr uint32_t kDefaultItem = 0x130001;

// The widget ids of one list row, in the order PriceRow takes them.
struct RowWidgets {
  uint32_t icon, name, price;
};
// A table rather than a formula, because the ids step by 4 up to 358 and then jump to 370 for the
// sixth row.
constexpr RowWidgets kShopRows[7] = {{342, 343, 344}, {346, 347, 348}, {350, 351, 352}, {354, 355, 356},
                                     {358, 359, 360}, {370, 371, 372}, {374, 375, 376}};
// Takes the place of kShopRows when the merchant list has type 4. Both tables need seven rows,
// since RefreshShopWindow runs through either with the same loop.
constexpr RowWidgets kHeroShopRows[7] = {{1000, 1001, 1002}, {1004, 1005, 1006}, {1008, 1009, 1010}, {1012, 1013, 1014},
                                         {1016, 1017, 1018}, {1020, 1021, 1022}, {1024, 1025, 1026}};
// The step of 4 breaks here too, between 714 and 721.
constexpr RowWidgets kAuctionRows[6] = {{702, 703, 704}, {706, 707, 708}, {710, 711, 712},
                                        {714, 715, 716}, {721, 722, 723}, {725, 726, 727}};

}  // namespace

// Returns 1 when the item was drawn and 0 when the slot is empty or the tables don't know the
// item. On 0 the description is left untouched, so a caller that wants a tip on the empty slot has
// to set it itself, as the character sheet and the trade window do.
int CHXO_Game::FillItemSlot(uint32_t widget, const ItemSlot& slot, int32_t emptyPicture, uint32_t clickLine) {
  uint32_t icon = 0, frame = 0;
  if (slot.item != 0 && m_EntityTables.GetItemParams(slot.item, kItemKey, &icon, &frame)) {
    m_pPanelUi->SetPicture(widget, static_cast<int32_t>(icon));
    // The slot's frame is its count: the caption shows it from 2 on.
    m_pPanelUi->SetPictureFrame(widget, slot.count);
    char16_t line[256];
    // Without a click line, or when its text can't be fetched, n is 0 or less; the description
    // then gets a null line with length 0 instead of the unfilled buffer.
    const int n = clickLine ? m_pSteps->GetText(clickLine, line, 256, 0, nullptr) : 0;
    SetDescriptionText(slot.item, kItemKey, slot.flag & 1u, widget, 1, n > 0 ? line : nullptr,
                       static_cast<uint32_t>(std::max(n, 0)));
    return 1;
  }
  m_pPanelUi->SetPicture(widget, emptyPicture);
  m_pPanelUi->SetPictureFrame(widget, 0);  // no count left over from the item that was there
  return 0;
}

void CHXO_Game::ItemNameText(uint32_t widget, uint32_t item, uint32_t colour) {
  char16_t name[256];
  // Holds the buffer's capacity going in and the name's length coming out. It is set to 0 for no
  // item or an unknown one, because the buffer was then not filled with a name.
  uint32_t length = 256;
  if (item == 0 || !m_EntityTables.GetItemName(item, kItemKey, name, &length)) length = 0;
  m_pPanelUi->SetText(widget, name, static_cast<int32_t>(length), colour);
}

// ---- Character sheet ---------------------------------------------------------------------------

void CHXO_Game::RefreshCharacterSheet() {
  // The widget ids belong to this one panel, so nothing is written while another screen is up.
  // Callers may therefore refresh without checking first.
  if (m_pPanelUi->ScreenId() != kSheetPanel) return;
  const OwnCharacterSheet& s = m_Data.m_Own.sheet;
  const uint32_t tab = static_cast<uint32_t>(std::clamp(m_pPanelUi->InventoryTab(), 0, 2));
  for (const hx::slots::SlotWidget& w : hx::slots::kPack) {
    // The pack widgets carry slot numbers starting at 86, and each tab moves on by one page. On
    // tab 1 the widget of slot 86 shows items[kPackPageSlots], the first item of the second page.
    if (!FillItemSlot(w.widget, s.items[w.slot - 86 + tab * hx::slots::kPackPageSlots], 0))
      m_pPanelUi->SetToolTipFromText(w.widget, 1567);
  }
  // Counted by index because kWornEmptyTips runs parallel to kWorn: a slot added to one needs its
  // tip at the same position in the other.
  for (uint32_t i = 0; i < std::size(hx::slots::kWorn); ++i) {
    const hx::slots::SlotWidget& w = hx::slots::kWorn[i];
    // A copy, so that the default weapon put in below is only drawn and never enters the sheet.
    // Worn slots are numbered from 2.
    ItemSlot slot = s.equipment[w.slot - 2];
    if (w.slot == hx::slots::kWeaponSlot && slot.item == 0 && m_Data.m_Own.stance == 10) slot.item = kDefaultItem;
    // A click on the worn weapon draws or sheathes it: its tip ends saying so.
    const uint32_t clickLine = w.slot == hx::slots::kWeaponSlot ? hx::slots::kWeaponClickLine : 0;
    if (!FillItemSlot(w.widget, slot, 0, clickLine))
      m_pPanelUi->SetToolTipFromText(w.widget, hx::slots::kWornEmptyTips[i]);
  }
  PanelNumber(332, "%lld", m_Items.gold);
  PanelNumber(330, "%lld / %lld", s.further[0], s.further[1]);
  const uint64_t first = s.further[0], second = s.further[1];
  // A second value of 0 shows a full bar and avoids dividing by zero. Otherwise 30 of 120 gives
  // 25; the result is limited to the int32 range before the cast, not to 100.
  m_pPanelUi->SetProgress(328, second == 0 ? 100 : static_cast<int32_t>(std::min<uint64_t>(first * 100 / second, 0x7FFFFFFF)));
}

void CHXO_Game::RefreshCharacterSheetIfOpen() {
  if (m_pPanelUi->ScreenId() == kSheetPanel) RefreshCharacterSheet();
}

void CHXO_Game::OpenInventoryGroup(int32_t tab) {
  // A tab out of range is ignored outright, with neither a redraw nor a request.
  if (tab < 0 || tab > 2) return;
  // Has to come before the refresh, which asks the panel UI for the current tab to choose the page
  // of items.
  m_pPanelUi->ShowInventoryTab(tab);
  RefreshCharacterSheet();
  if (m_pProtocol) m_pProtocol->SendInventoryOpen(1, tab, 0);
}

// ---- Party ---------------------------------------------------------------------------------------

const PartyMember* CHXO_Game::PartyPanelMember(uint32_t row) const {
  const PartyList& party = m_Data.m_Party;
  // The row counts from the first member scrolled into view, and the sum is 64 bits wide so it
  // can't wrap. With firstShown 2, row 1 is members[3], or null if the party has only three
  // members.
  const uint64_t index = uint64_t{party.firstShown} + row;
  return index < std::min<uint32_t>(party.count, PartyList::kMembers) ? &party.members[index] : nullptr;
}

// The party panel's rows (while it is the screen) and the party window's rows (while it is open).
void CHXO_Game::RefreshPartyWindow() {
  const PartyList& party = m_Data.m_Party;
  // The count is capped at the array's size before it bounds any loop over the members.
  const int32_t count = static_cast<int32_t>(std::min<uint32_t>(party.count, PartyList::kMembers));
  if (m_pPanelUi->ScreenId() == SCREEN_PARTY_LIST) {
    for (uint32_t r = 0; r < hx::party::kPanelRows; ++r) {
      const hx::party::PanelRow& row = hx::party::kPanel[r];
      if (const PartyMember* m = PartyPanelMember(r)) {
        m_pPanelUi->SetText(row.name, m->name, static_cast<int32_t>(std::min(m->nameLength, kNameUnits)), kWhite);
        m_pPanelUi->SetProgress(row.health, m->health);
        m_pPanelUi->SetProgress(row.energy, m->energy);
      } else {
        // Rows past the last member are blanked, so someone who left or was scrolled away doesn't
        // linger.
        m_pPanelUi->ClearText(row.name);
        m_pPanelUi->SetProgress(row.health, 0);
        m_pPanelUi->SetProgress(row.energy, 0);
      }
    }
  }
  if (m_pPanelUi->IsOpen(UIWIN_PARTY)) {
    int32_t row = 0;
    constexpr int32_t kRows = static_cast<int32_t>(hx::party::kWindowRows);
    for (int32_t i = 0; i < count && row < kRows; ++i) {
      const PartyMember& m = party.members[i];
      // The own character is passed over without using up a row: for members A, own, B the window
      // shows A and B in rows 0 and 1. Unlike the panel, the window starts at the first member
      // whatever firstShown says.
      if (m.id == m_Data.m_dwOwnCharId) continue;
      // The window has no table of ids: each row's name is a fixed stride after the previous one,
      // and its health bar lies at a fixed offset from the name.
      const uint32_t name = hx::party::kWindowFirstName + static_cast<uint32_t>(row) * hx::party::kWindowStride;
      m_pPanelUi->SetText(name, m.name, static_cast<int32_t>(std::min(m.nameLength, kNameUnits)), kWhite);
      m_pPanelUi->SetProgress(name + hx::party::kWindowBarOffset, m.health);
      ++row;
    }
    for (; row < kRows; ++row) {
      const uint32_t name = hx::party::kWindowFirstName + static_cast<uint32_t>(row) * hx::party::kWindowStride;
      m_pPanelUi->ClearText(name);
      m_pPanelUi->SetProgress(name + hx::party::kWindowBarOffset, 0);
    }
  }
  // Gives the control the highest first row that paging can reach: 4 for five members. Below two
  // members there is nothing to page and it gets -1.
  m_pPanelUi->SetPartyPageControl(count < 2 ? -1 : count - 1);
}

void CHXO_Game::PagePartyMembers(int32_t back) {
  PartyList& party = m_Data.m_Party;
  const uint32_t count = std::min<uint32_t>(party.count, PartyList::kMembers);
  uint32_t& first = party.firstShown;
  // Moves by one member and stops at both ends, at 0 and at count - 1, so the last page can show a
  // single member.
  if (back)
    first = first > 0 ? first - 1 : 0;
  else if (first + 1 < count)
    ++first;
  RefreshPartyWindow();
}

void CHXO_Game::TogglePartyList() {
  uint32_t& flags = m_Data.m_Config.optionFlags;
  // Reads the option bit before it is flipped below: a clear bit means the window is hidden now
  // and should be shown. Swapping the two steps would invert the result.
  if (m_Services.ui) m_Services.ui->ShowWindow(kUiPartyList, (flags & 0x10u) == 0 ? 1 : 0);
  flags ^= 0x10u;
}

// ---- Containers, side pockets, trade ---------------------------------------------------------------

void CHXO_Game::RefreshLootWindow() {
  // Loot and stash share m_Items.container, so only one of the windows is filled, and loot wins if
  // both are open.
  if (m_pPanelUi->IsOpen(UIWIN_LOOT)) {
    // Container slots are numbered from 1, the array from 0.
    for (const hx::slots::SlotWidget& w : hx::slots::kLootRows) FillItemSlot(w.widget, m_Items.container.slots[w.slot - 1], 0);
    PanelText(166, m_Items.container.id, kWhite);
    // The loot's gold, beside its "Take all".
    PanelNumber(168, "%lld", m_Items.container.gold);
    return;
  }
  if (!m_pPanelUi->IsOpen(UIWIN_STASH)) return;
  // Every container slot must have its stash row; enlarging the container without adding widgets
  // stops the build here.
  static_assert(std::size(hx::slots::kStashRows) == OpenContainer::kSlots);
  for (const hx::slots::SlotWidget& w : hx::slots::kStashRows) FillItemSlot(w.widget, m_Items.container.slots[w.slot - 1], 0);
  PanelNumber(130, "%lld", m_Items.container.gold);
  PanelText(111, m_Items.container.id, kWhite);
}

void CHXO_Game::OpenStashGroup(int32_t group) {
  if (!m_pPanelUi->IsOpen(UIWIN_STASH)) return;
  m_Slots.stashGroup = static_cast<uint32_t>(std::clamp(group, 0, 2));
  // Redraws what the container holds at this moment; the request for the group goes out only
  // afterwards.
  RefreshLootWindow();
  if (m_pProtocol) m_pProtocol->SendStashRequest(group);
}

void CHXO_Game::RefreshSidePockets() {
  for (const hx::slots::SlotWidget& w : hx::slots::kSidePockets)
    FillItemSlot(w.widget, m_Items.sidePockets[w.slot - hx::slots::kFirstOwnOfferSlot], 0);
}

void CHXO_Game::RefreshTradeWindow() {
  const TradeSession& t = m_Items.trade;
  // The own side of the trade is the side pockets themselves, read with the same offset as in
  // RefreshSidePockets, so a change to a pocket shows in both places.
  for (const hx::slots::SlotWidget& w : hx::slots::kTradeOwn)
    if (!FillItemSlot(w.widget, m_Items.sidePockets[w.slot - hx::slots::kFirstOwnOfferSlot], 0))
      m_pPanelUi->SetToolTipFromText(w.widget, 1572);
  for (const hx::slots::SlotWidget& w : hx::slots::kTradePartner) {
    const uint32_t i = w.slot - hx::slots::kFirstPartnerOfferSlot;
    // The partner's offer is kept in three parallel arrays; packing one entry into an ItemSlot
    // lets it be drawn like any other slot.
    const ItemSlot partner{t.partnerItems[i], t.partnerCounts[i], t.partnerIdentified[i]};
    if (!FillItemSlot(w.widget, partner, 0)) m_pPanelUi->SetToolTipFromText(w.widget, 1570);
  }
  PanelNumber(154, "%lld", t.ownGold);
  PanelNumber(150, "%lld", t.partnerGold);
  m_pPanelUi->SetCheck(155, static_cast<int32_t>(t.ownAgreed));
  m_pPanelUi->SetCheck(151, static_cast<int32_t>(t.partnerAgreed));
}

void CHXO_Game::TakeAllLoot() {
  uint16_t id = 0;
  const char* line = nullptr;
  // The kind of the open container picks the request id and its log line; the request itself
  // carries no data.
  switch (m_Items.container.kind) {
    case 0: id = 0x701E, line = "CLIENT:: Sent request to take all loot\n"; break;
    case 3: id = 0x702F, line = "CLIENT:: Sent request to take all stash\n"; break;
    // The leader stash (4) and the clan relic vault (5) have no request id on the wire: nothing
    // is sent for them, as for any other kind.
    default: return;
  }
  if (m_nSendLog) ConsoleLine(line);
  SendRequest(id, nullptr, 0, 7);
}

void CHXO_Game::CloseLootWindow() {
  // Only a container of kind 0 is reported to the server as closed. The window is hidden for every
  // kind, even when no request could be sent.
  if (m_Items.container.kind == 0)
    if (IHXO_GameRequests* r = Requests()) r->SendCloseLoot();
  if (m_Services.ui) m_Services.ui->ShowWindow(kUiContainers, 0);
}

void CHXO_Game::OpenTradeWindow(int32_t open, int32_t clear) {
  IHXO_GameUI* ui = m_Services.ui;
  IHXO_GameRequests* r = Requests();
  if (open) {
    // Opening a trade first ends any merchant session, whether or not there is a UI to show the
    // window.
    if (r) r->SendCloseMerchant();
    if (ui) {
      ui->ShowTradeWindow(1, 1, 165);
      if (clear) {
        // Blanks the six pictures of each side, then both gold amounts and both agreement checks.
        // Only the widgets are reset: the next RefreshTradeWindow draws again whatever
        // m_Items.trade holds.
        for (uint32_t w = 157; w <= 162; ++w) ui->SetPicture(w, 0);
        for (uint32_t w = 142; w <= 147; ++w) ui->SetPicture(w, 0);
        ui->SetWidgetTextA(154, "0");
        ui->SetWidgetTextA(150, "0");
        ui->SetCheck(155, 0);
        ui->SetCheck(151, 0);
      }
    }
    return;
  }
  // While screen 0x200C is up, closing sends the merchant's close request and leaves the trade
  // window alone; on other screens the trade window is hidden and nothing is sent.
  if (ui && ui->GetScreenId() == 0x200C) {
    if (r) r->SendCloseMerchant();
  } else if (ui) {
    ui->ShowTradeWindow(0, 1, 165);
  }
}

void CHXO_Game::CloseMerchantIfOpen() {
  if (m_Services.ui && m_Services.ui->GetScreenId() == 0x200C)
    if (IHXO_GameRequests* r = Requests()) r->SendCloseMerchant();
}

// ---- Merchant and auction rows -------------------------------------------------------------------

void CHXO_Game::PriceRow(uint32_t icon, uint32_t name, uint32_t price, uint32_t item, uint32_t amount, int32_t shown,
                         int32_t selected) {
  // A row with no entry is emptied completely, since the widgets still hold what was scrolled out
  // of them.
  if (!shown) {
    m_pPanelUi->SetPicture(icon, 0);
    m_pPanelUi->ClearText(name);
    m_pPanelUi->ClearText(price);
    return;
  }
  const uint32_t colour = selected ? kRed : kWhite;
  // The count is left at 0, so a list icon never carries a number in its caption.
  FillItemSlot(icon, ItemSlot{item, 0, 0}, 0);
  ItemNameText(name, item, colour);
  PanelNumber(price, "%lld", amount, 0, colour);
}

void CHXO_Game::RefreshShopWindow() {
  const MerchantList* list = m_Items.pMerchant;
  if (!list) return;
  const RowWidgets* rows = list->listType == 4 ? kHeroShopRows : kShopRows;
  // Signed and 64 bits wide, so the comparison with index below also rejects a negative row
  // instead of turning it into a huge one.
  const int64_t count = std::min<uint32_t>(list->count, MerchantList::kEntries);
  for (int32_t r = 0; r < 7; ++r) {
    const int64_t index = static_cast<int64_t>(list->firstRow) + r;
    // With firstRow 5 and nine entries, rows 0 to 3 show entries 5 to 8 and the last three are
    // blank. The arrays below are read only when this holds.
    const bool shown = index >= 0 && index < count;
    const uint32_t item = shown ? list->entries[index] : 0, price = shown ? list->prices[index] : 0;
    // The selection is an index into the list, not a row, so the red mark moves with its entry
    // while scrolling.
    PriceRow(rows[r].icon, rows[r].name, rows[r].price, item, price, shown, index == list->selected);
  }
}

void CHXO_Game::RefreshAuctionWindow() {
  PanelText(733, m_Items.auction.set + 300, kWhite);  // the category: the set requested last
  for (int32_t r = 0; r < 6; ++r) {
    const AuctionList& list = m_Items.auction;
    const int64_t index = static_cast<int64_t>(list.firstRow) + r;
    // There is no count to test here; an item id of 0 marks an unused entry, which may leave a
    // blank row between filled ones.
    const bool shown = index >= 0 && index < AuctionList::kRows && list.item[index] != 0;
    const RowWidgets& w = kAuctionRows[r];
    PriceRow(w.icon, w.name, w.price, shown ? list.item[index] : 0, shown ? list.price[index] : 0, shown,
             index == list.selected);
    // Must follow PriceRow, which has already given the same icon the plain item description.
    if (shown) AuctionRowDescription(w.icon, static_cast<uint32_t>(index));
  }
}

// The row's description with text 620, each attached item's name on its own line
// and the seller's name appended; the appended part is cut where the description ends.
void CHXO_Game::AuctionRowDescription(uint32_t widget, uint32_t row) {
  const AuctionList& list = m_Items.auction;
  constexpr uint32_t kExtra = 1024;
  char16_t extra[kExtra];
  uint32_t used = 0;
  auto add = [&](const char16_t* text, uint32_t length) {
    // Takes the smallest of the text's length, the room left and 256, so used can't pass kExtra:
    // with 900 units used, a part of 200 is cut to 124.
    const uint32_t n = std::min({length, kExtra - used, 256u});
    std::copy_n(text, n, extra + used);
    used += n;
  };
  // Two characters, a backslash and an n, rather than a real line feed; hence the length 2 passed
  // with it.
  static const char16_t kBreak[] = u"\\n";
  char16_t part[256];
  // The description's own parts already end with a line break.
  const int n = m_pSteps->GetText(620, part, 256, 0, nullptr);
  if (n > 0) add(part, std::min<uint32_t>(static_cast<uint32_t>(n), 256));
  for (uint32_t a = 0; a < std::min<uint32_t>(list.attachedCount[row], 5); ++a) {
    uint32_t length = 256;
    // An empty attachment or one without a name is skipped before its break is added, so it leaves
    // no blank line.
    if (!list.attached[row][a] || !m_EntityTables.GetItemName(list.attached[row][a], kItemKey, part, &length)) continue;
    add(kBreak, 2);
    add(part, std::min<uint32_t>(length, 256));
  }
  add(kBreak, 2);
  add(list.seller[row], std::min<uint32_t>(list.sellerLength[row], kNameUnits));
  SetDescriptionText(list.item[row], kItemKey, 0, widget, 1, extra, used);
}

// ---- Effect icons ------------------------------------------------------------------------------

// The own character's ten effect icons; an icon not shown by the last refresh flashes.
void CHXO_Game::RefreshEffectIcons() {
  constexpr uint32_t kFirstIcon = 806;
  constexpr uint32_t kFlashMs = 3000, kFlashColour = 0xFF00FF00u;
  uint32_t icons[kEffectIconSlots], values[kEffectIconSlots];
  m_Data.GetEffectIcons(icons, kEffectIconSlots, values, nullptr);
  for (uint32_t i = 0; i < kEffectIconSlots; ++i) {
    const uint32_t widget = kFirstIcon + i;
    // Also done for icon 0, which wipes an effect that has ended; the frame and the flash are for
    // real icons only.
    m_pPanelUi->SetPicture(widget, static_cast<int32_t>(icons[i]));
    if (icons[i] == 0) continue;
    m_pPanelUi->SetPictureFrame(widget, values[i]);
    const uint32_t* shown = m_ShownEffectIcons;
    const uint32_t* end = shown + kEffectIconSlots;
    // Searches all the slots of the last refresh, not just the same one, so an effect that merely
    // moves to another slot doesn't flash.
    if (std::find(shown, end, icons[i]) == end && m_Services.ui)
      m_Services.ui->FlashWidget(widget, 1, kFlashMs, kFlashColour);
  }
  // Only after the loop: updating the list any earlier would make new icons look as if they had
  // already been shown.
  std::copy(icons, icons + kEffectIconSlots, m_ShownEffectIcons);
}

// ---- Clan upgrades and set items ---------------------------------------------------------------

// Seven rows of the clan-upgrade list: picture 100 past the list, 0 for an empty or unknown item.
void CHXO_Game::RefreshMerchantList() {
  const MerchantList* list = m_Items.pClanUpgradeList;
  if (!list) return;
  constexpr uint32_t kFirstRow = 1078, kRowStep = 4;
  const int64_t count = std::min<uint32_t>(list->count, MerchantList::kEntries);
  for (uint32_t r = 0; r < 7; ++r) {
    // Icon, name and price are neighbours: row 2 uses 1086, 1087 and 1088.
    const uint32_t icon = kFirstRow + kRowStep * r, name = icon + 1, price = icon + 2;
    const int64_t index = static_cast<int64_t>(list->firstRow) + r;
    const uint32_t item = index < count ? list->entries[index] : 0;
    const bool past = index >= count;
    // Past the end FillItemSlot is not called at all. For an empty or unknown item it has already
    // set picture 0, so only the texts remain to be cleared.
    if (past || !FillItemSlot(icon, ItemSlot{item, 0, 0}, 0)) {
      if (past) m_pPanelUi->SetPicture(icon, 100);
      m_pPanelUi->ClearText(name);
      m_pPanelUi->ClearText(price);
      continue;
    }
    ItemNameText(name, item, index == list->selected ? kRed : kWhite);
    PanelNumber(price, "%lld", list->prices[index]);
    // Replaces the description FillItemSlot has just set under kItemKey, so it has to come after
    // it.
    SetDescriptionText(item, kClanUpgradeKey, 0, icon, 1, nullptr, 0);
  }
}

void CHXO_Game::ShowSetItemInfo(uint32_t setItem) { AddSetItemLines(setItem); }

// The parts of an item's set, each text with its two values, into the info window.
int32_t CHXO_Game::AddSetItemLines(uint32_t setItem) {
  constexpr uint32_t kParts = 16;
  uint32_t texts[kParts], first[kParts], second[kParts];
  const int32_t n = m_EntityTables.GetSetItemStrings(setItem, kParts, texts, first, second, nullptr);
  int32_t added = 0;
  // Bounded by the arrays as well as by n, so a larger result can't run past them, and a negative
  // one adds nothing.
  for (int32_t i = 0; i < n && i < static_cast<int32_t>(kParts); ++i) {
    if (texts[i] == 0) continue;
    char16_t text[256];
    const uint32_t args[2] = {first[i], second[i]};
    const int length = m_pSteps->GetText(texts[i], text, 256, 2, args);
    if (length <= 0) continue;
    AddInfoText(text, static_cast<uint32_t>(length), kWhite, 0, 0);
    ++added;
  }
  // Counts the lines really added, which is less than n when a part has no text id or its text
  // can't be fetched.
  return added;
}
