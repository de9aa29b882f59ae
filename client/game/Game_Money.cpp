// The gold-amount dialog: the amount typed and the responses it prepares for stash, trade, auction
// and treasury gold.
#include <algorithm>
#include <cstring>

#include "client/game/Game.h"
#include "platform/sys/Sys.h"

namespace {
// Turns the text in the amount box into a number and builds messages around it. The stash and
// trade methods show the dialog, set m_dwGoldEntryKind and call ConfirmGoldEntry, which picks the
// message layout by that kind. The results go into numbered slots of m_GoldEntryResponse, and
// nothing is sent from here.
constexpr uint32_t kAmountBox = 106, kAmountWindow = 99;
constexpr uint32_t kStashGold = 130, kTradeGold = 154, kTradeGoldBox = 103;
constexpr uint16_t kMsgGoldMove = 0x7006, kMsgAuctionQuery = 0x7042, kMsgTreasury = 0xE036;
constexpr uint32_t kMaxAmount = 0x7FFFFFFF;

// 16 bytes: three words and four bytes.
void GoldPayload(uint8_t* out, uint32_t a, uint32_t b, uint32_t amount, uint8_t c, uint8_t d) {
  platform::StoreU32LE(out, a);
  platform::StoreU32LE(out + 4, b);
  platform::StoreU32LE(out + 8, amount);
  out[12] = c;
  out[13] = d;
  // ConfirmGoldEntry passes an uninitialised buffer, so the last two bytes are zeroed to keep
  // stray stack contents out of the message.
  out[14] = out[15] = 0;
}
}  // namespace

// A sign is skipped, not applied, so "-50" gives 50. Reading stops at the first non-digit, so
// "12a3" gives 12; null or no digits gives 0.
uint32_t ParseGoldAmount(const char* text) {
  if (!text) return 0;
  while (*text == ' ' || *text == '\t') ++text;
  if (*text == '-' || *text == '+') ++text;
  uint32_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    const uint32_t digit = static_cast<uint32_t>(*text - '0');
    // Tested before multiplying, so value cannot wrap. At 214748364 a 7 still fits and gives
    // 2147483647, while an 8 is over the limit of 214748363 and gives kMaxAmount, where further
    // digits keep it.
    value = value > (kMaxAmount - digit) / 10 ? kMaxAmount : value * 10 + digit;
  }
  return value;
}

void CHXO_Game::ConfirmGoldEntry() {
  char text[32] = {};
  // With no ui the zeroed text stays empty and the amount is 0.
  if (m_Services.ui) m_Services.ui->GetTextA(kAmountBox, text, sizeof text - 1);
  const uint32_t amount = ParseGoldAmount(text);
  const uint32_t own = m_Data.m_dwOwnCharId;
  const uint32_t target = m_Data.m_pTarget ? m_Data.m_pTarget->id : 0;
  uint8_t payload[16];
  switch (m_dwGoldEntryKind) {
    case 1:
      m_GoldEntryResponse.Reset(7);
      GoldPayload(payload, own, target, amount, 1, 2);
      m_GoldEntryResponse.SetSlot(1, kMsgGoldMove, 16, payload);
      GoldPayload(payload, own, target, amount, 2, 1);
      m_GoldEntryResponse.SetSlot(2, kMsgGoldMove, 16, payload);
      break;
    case 2:
      m_GoldEntryResponse.Reset(7);
      // The reset comes before this check, so without a trade partner the response gets no slot.
      if (!m_Items.pTrade || !m_Items.pTrade->partner) break;
      GoldPayload(payload, m_Items.pTrade->partner, own, amount, 3, 1);
      m_GoldEntryResponse.SetSlot(2, kMsgGoldMove, 16, payload);
      break;
    case 3:
      m_GoldEntryResponse.Reset(7);
      if (!m_GoldAuction.valid) break;
      platform::StoreU32LE(payload, m_GoldAuction.context);
      platform::StoreU32LE(payload + 4, m_GoldAuction.words[0]);
      platform::StoreU32LE(payload + 8, m_GoldAuction.words[1]);
      platform::StoreU32LE(payload + 12, amount);
      m_GoldEntryResponse.SetSlot(2, kMsgAuctionQuery, 16, payload);
      break;
    case 4:
      m_GoldEntryResponse.Reset(7);
      platform::StoreU32LE(payload, amount);
      platform::StoreU32LE(payload + 4, 0);
      m_GoldEntryResponse.SetSlot(1, kMsgTreasury, 8, payload);
      // Both slots carry the same amount; only this second word tells them apart.
      platform::StoreU32LE(payload + 4, 1);
      m_GoldEntryResponse.SetSlot(2, kMsgTreasury, 8, payload);
      break;
    default: break;
  }
}

void CHXO_Game::ConfirmStashGoldEntry() {
  if (m_Items.container.kind != 3 || !m_Services.ui) return;
  m_Services.ui->ShowAmountDialog(1);
  m_Services.ui->PlaceBesideWidget(kAmountWindow, kStashGold);
  // Must be set before the call, because ConfirmGoldEntry switches on it.
  m_dwGoldEntryKind = 1;
  ConfirmGoldEntry();
}

void CHXO_Game::ConfirmTradeGoldEntry() {
  if (!m_Services.ui) return;
  m_Services.ui->ShowAmountDialog(1);
  m_Services.ui->PlaceBesideWidget(kAmountWindow, kTradeGold);
  m_Services.ui->ShowWidget(kTradeGoldBox, 0);
  m_dwGoldEntryKind = 2;
  ConfirmGoldEntry();
}
