// Merchant, store and clan-upgrade window operations and their requests, and the end of a trade.
#include "client/data/Data.h"
#include "client/protocol/GameProtocol.h"

namespace {
// Rows of a list shown at once; it sets both the scroll limit and the row numbers that can be
// selected.
constexpr uint32_t kVisibleRows = 7;
}  // namespace

// Returns 0 when nothing usable is selected: no list, a negative selection or an index out of
// range. The index is checked against the array size as well as the count, so a count larger than
// the array cannot cause a read past it.
uint32_t CHXO_GameProtocol::SelectedEntry(const MerchantList* list) {
  if (list == nullptr || list->selected < 0) return 0;
  const auto index = static_cast<uint32_t>(list->selected);
  if (index >= list->count || index >= MerchantList::kEntries) return 0;
  return list->entries[index];
}

int CHXO_GameProtocol::SendMerchantWord(uint16_t id, const char* format) {
  const MerchantList* list = m_Host.Items().pMerchant;
  if (list == nullptr) return 0;
  SendLog(format, list->merchantId);
  // The store has no appraise or identify request, so it ends here with 0, after the line was
  // logged.
  if (list->merchantId == MerchantList::kStoreId) return 0;
  Payload p;
  p.w.U32(list->merchantId);
  return Send(id, &p, kClassDefault);
}

int CHXO_GameProtocol::SendAppraise() { return SendMerchantWord(0x7023, "CLIENT:: Sent appraise, MERCHANT_ID=%u\n"); }

int CHXO_GameProtocol::SendIdentify() { return SendMerchantWord(0x7024, "CLIENT:: Sent identify, MERCHANT_ID=%u\n"); }

int CHXO_GameProtocol::SendMerchantSell() {
  const ItemState& items = m_Host.Items();
  const MerchantList* list = items.pMerchant;
  if (list == nullptr) return 0;
  SendLog("CLIENT:: Sent sell, MERCHANT_ID=%u\n", list->merchantId);
  Payload p;
  // The store is told which item is held by the mouse; a merchant gets only its own id.
  if (list->merchantId == MerchantList::kStoreId) {
    p.w.U32(items.mouse.item);
    return Send(0x6023, &p, kClassDefault);
  }
  p.w.U32(list->merchantId);
  return Send(0x7022, &p, kClassDefault);
}

int CHXO_GameProtocol::SendMerchantBuy() {
  const MerchantList* list = m_Host.Items().pMerchant;
  const uint32_t entry = SelectedEntry(list);
  // SelectedEntry returns 0 for a null list, so past this line the list can be used without
  // another test.
  if (entry == 0) return 0;
  Payload p;
  if (list->merchantId == MerchantList::kStoreId) {
    p.w.U32(entry);
    return Send(0x6022, &p, kClassDefault);
  }
  struct BuyKind {
    uint16_t id;
    const char* line;
  };
  // Indexed by the list type, so the order of the rows is part of their meaning. The test below
  // must stay ahead of the lookup, because a type of 5 or more has no row.
  static constexpr BuyKind kKinds[5] = {
      {0x7021, "CLIENT:: Sent buy, ITEM=%u MERCHANT_ID=%u\n"},
      {0x7027, "CLIENT:: Sent buy, SKILL=%u MERCHANT_ID=%u\n"},
      {0x7025, "CLIENT:: Sent buy, POWER=%u MERCHANT_ID=%u\n"},
      {0x7026, "CLIENT:: Sent buy, STANCE=%u MERCHANT_ID=%u\n"},
      {0x704F, "CLIENT:: Sent buy, HEROITEM=%u MERCHANT_ID=%u\n"},
  };
  if (list->listType >= 5) return 0;
  const BuyKind& kind = kKinds[list->listType];
  p.w.U32(list->merchantId);
  p.w.U32(entry);
  p.w.U32(0);
  const int result = Send(kind.id, &p, kClassDefault);
  SendLog(kind.line, entry, list->merchantId);
  return result;
}

// Signed: a list shorter than a page never scrolls down.
void CHXO_GameProtocol::ScrollList(MerchantList* list, uint32_t up, uint32_t step, ItemView view) {
  // Moves the first visible row and refreshes the view only when it really moved. Going up stops
  // at 0: from row 2 with step 5 the result is 0, not a wrapped number. Going down, a list of 3
  // entries gives 3 - 7 = -4, so row 0 is already at the limit.
  if (list == nullptr) return;
  const int64_t first = list->firstRow;
  if (up != 0) {
    if (first <= 0) return;
    list->firstRow = static_cast<uint32_t>(first > step ? first - step : 0);
  } else {
    if (first >= static_cast<int64_t>(list->count) - kVisibleRows) return;
    list->firstRow = static_cast<uint32_t>(first + step);
  }
  m_Host.RefreshItemView(view);
}

void CHXO_GameProtocol::ScrollMerchantList(uint32_t up, uint32_t step) {
  ScrollList(m_Host.Items().pMerchant, up, step, ItemView::kShop);
}

void CHXO_GameProtocol::ScrollClanUpgradeList(uint32_t up, uint32_t step) {
  ScrollList(m_Host.Items().pClanUpgradeList, up, step, ItemView::kClanUpgrade);
}

namespace {
// Selects row 1-7 of the window; true when the entry is to be taken at once (flags bit 1).
bool SelectRow(MerchantList& list, uint32_t row, uint32_t flags) {
  // Window rows count from 1 and entries from 0: first row 3 and window row 2 give index 4. The
  // 64-bit sum cannot wrap for a large first row, and row 0 is refused by the first test below.
  const uint64_t index = uint64_t{list.firstRow} + row - 1;
  if (row < 1 || row > kVisibleRows || index >= list.count || index >= MerchantList::kEntries ||
      list.entries[index] == 0) {
    list.selected = -1;
    return false;
  }
  const auto selected = static_cast<int32_t>(index);
  // With this bit the row is always selected and never toggled, because the caller acts on the
  // selection at once. Without it, choosing the selected row again clears the selection.
  if ((flags & 2) != 0) {
    list.selected = selected;
    return true;
  }
  list.selected = list.selected == selected ? -1 : selected;
  return false;
}
}  // namespace

void CHXO_GameProtocol::SelectMerchantSlot(uint32_t row, uint32_t flags) {
  MerchantList* list = m_Host.Items().pMerchant;
  if (list == nullptr) return;
  // The selection is already stored when the purchase is sent, since SendMerchantBuy reads it back
  // from the list. The refresh follows in each case, also when the row was invalid and the
  // selection was cleared.
  if (SelectRow(*list, row, flags)) SendMerchantBuy();
  m_Host.RefreshItemView(ItemView::kShop);
}

void CHXO_GameProtocol::SelectClanUpgradeSlot(uint32_t row, uint32_t flags) {
  MerchantList* list = m_Host.Items().pClanUpgradeList;
  if (list == nullptr) return;
  if (SelectRow(*list, row, flags)) SendClanUpgradeSelected();
  m_Host.RefreshItemView(ItemView::kClanUpgrade);
}

int CHXO_GameProtocol::SendClanUpgradeSelected() {
  const MerchantList* list = m_Host.Items().pClanUpgradeList;
  const uint32_t entry = SelectedEntry(list);
  // A nonzero entry also proves that the list exists, which the lines below depend on.
  if (entry == 0) return 0;
  const int result = SendClanUpgrade(entry, list->panelKind, list->listType);
  m_Host.ShowItemView(ItemView::kClanUpgrade, 0, static_cast<int32_t>(list->panelKind));
  return result;
}

int CHXO_GameProtocol::SendCloseMerchant() {
  ItemState& items = m_Host.Items();
  int result = 0;
  // The partner's id is read from the trade, so the message must be built before the pointer is
  // cleared. The trade ends locally whatever Send returns, and a second call sends nothing and
  // returns 0.
  if (items.pTrade != nullptr) {
    Payload p;
    p.w.U32(OwnId());
    p.w.U32(items.pTrade->partner);
    result = Send(0x700C, &p, kClassDefault);
  }
  items.pTrade = nullptr;
  return result;
}
