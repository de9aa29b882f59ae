// Auction windows: the list's rows and pages, bids through the gold-amount dialog, collecting,
// and the sell dialog with its gold amount.
#include <climits>
#include <cstring>

#include "client/game/Game.h"
#include "client/seams/Pagers.h"
#include "platform/sys/Sys.h"

namespace {

// Handles input for the auction windows: choosing and paging rows, bidding, collecting and
// selling. The list in m_Items.auction is the shared state: paging moves firstRow, selecting turns
// a row of the visible page into an index into the whole list, and bidding reads that index.
// Selecting and paging redraw the list only while the auction view is open.
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kMagenta = 0xFFFF00FFu;
constexpr uint32_t kGoldBox = 772;
constexpr uint32_t kAmountWindow = 99, kAuctionBid = 154, kAmountHint = 103;

}  // namespace

// Leading blanks are skipped first so that a minus sign behind them is still seen: "  -5" gives 0
// and never reaches ParseGoldAmount.
uint32_t ReadGoldAmount(const char* text) {
  if (!text) return 0;
  while (*text == ' ' || *text == '\t') ++text;
  return *text == '-' ? 0 : ParseGoldAmount(text);
}

// ---- Auction windows ---------------------------------------------------------------------------

void CHXO_Game::CollectAuctionItem() {
  if (m_pProtocol) m_pProtocol->SendAuctionCollect(m_Items.auction.set);
}

void CHXO_Game::SelectAuctionEntry(int32_t row) {
  AuctionList& list = m_Items.auction;
  // Rows count from 1 on the visible page: firstRow 10 and row 3 give index 12. In 64 bits, row 0
  // on the first page comes out as -1 and is refused.
  const int64_t index = static_cast<int64_t>(list.firstRow) + row - 1;
  if (index < 0 || index >= AuctionList::kRows) return;
  if (list.item[index] == 0) return;
  // Choosing the selected row again clears the selection to -1, which BidOnAuctionItem refuses.
  list.selected = list.selected == index ? -1 : static_cast<int32_t>(index);
  if (IsItemViewOpen(ItemView::kAuction)) RefreshAuctionWindow();
}

void CHXO_Game::PageAuctionList(int32_t back, int32_t rows) {
  AuctionList& list = m_Items.auction;
  uint32_t& first = list.firstRow;
  if (back == kPageBack) {
    if (first == 0) return;
    // Stops at 0 so the unsigned value cannot wrap: 10 rows back from 25 gives 15, from 5 gives 0.
    first = rows > 0 && first > static_cast<uint32_t>(rows) ? first - static_cast<uint32_t>(rows) : 0;
  } else {
    const int64_t next = static_cast<int64_t>(first) + rows;
    // An empty slot where the next page would start means there is no such page, and the list
    // stays where it is.
    if (next < 0 || next >= AuctionList::kRows || list.item[next] == 0) return;
    first = static_cast<uint32_t>(next);
  }
  if (IsItemViewOpen(ItemView::kAuction)) RefreshAuctionWindow();
}

void CHXO_Game::OpenAuctionSellDialog() {
  if (m_Panels.auctionAccess != 0 && m_Panels.auctionMode == 1) {
    static const char16_t kBlank[] = u"  ";
    char16_t text[256];
    int n = m_pSteps->GetText(621, text, 256, 0, nullptr);
    // GetText gives 0 or less for a missing text; a negative length cast directly would become a
    // huge unsigned one.
    AddInfoText(text, n > 0 ? static_cast<uint32_t>(n) : 0, kGreen, 0, 1);
    AddInfoText(kBlank, 2, kWhite, 0, 0);
    n = m_pSteps->GetText(622, text, 256, 0, nullptr);
    AddInfoText(text, n > 0 ? static_cast<uint32_t>(n) : 0, kGreen, 0, 0);
    AddInfoText(kBlank, 2, kWhite, 0, 0);
    OpenInfoWindow();
    m_pPanelUi->Show(UIWIN_AUCTION_POST, 1);
    m_pPanelUi->SetFocus(kGoldBox);
    return;
  }
  ShowColouredText(m_Panels.auctionMode > 1 ? 2008u : 2638u, kMagenta, 0, nullptr);
}

// A bid on the selected row through the gold-amount dialog; the entry's item and key go with it.
void CHXO_Game::BidOnAuctionItem() {
  const AuctionList& list = m_Items.auction;
  if (list.selected < 0 || list.selected >= static_cast<int32_t>(AuctionList::kRows)) return;
  const uint32_t row = static_cast<uint32_t>(list.selected);
  if (list.item[row] == 0 || !m_Services.ui) return;
  m_Services.ui->ShowAmountDialog(1);
  m_Services.ui->PlaceBesideWidget(kAmountWindow, kAuctionBid);
  m_Services.ui->ShowWidget(kAmountHint, 0);
  m_GoldAuction = {list.set, {list.item[row], list.key[row]}, 1};
  m_dwGoldEntryKind = 3;
  ConfirmGoldEntry();
}

void CHXO_Game::CloseAuctionSellDialog() { m_pPanelUi->Show(UIWIN_AUCTION_POST, 0); }

void CHXO_Game::ConfirmAuctionSell() {
  char text[257] = {};
  // The amount is read before the window is hidden, and the window closes even when there is no
  // protocol to send through.
  m_pPanelUi->GetTextA(kGoldBox, text, 257);
  if (m_pProtocol) m_pProtocol->SendAuctionItem(m_Items.auction.set, ReadGoldAmount(text));
  m_pPanelUi->Show(UIWIN_AUCTION_POST, 0);
}
