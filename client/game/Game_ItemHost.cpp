// What the interface, chat and item messages reach of the game object: the per-character
// options, the trade window's slots and the evaluation of an identified item.
#include <algorithm>

#include "client/game/Game.h"

bool CHXO_Game::ItemParams(uint32_t key, uint32_t id, uint32_t* a, uint32_t* b) {
  return m_EntityTables.GetItemParams(id, key, a, b) != 0;
}

void CHXO_Game::PushChat(const char16_t* text, uint32_t length, uint32_t type, const char16_t* prefix,
                         uint32_t prefixLength, uint32_t colour) {
  m_ChatQueue.Push(text, static_cast<int32_t>(length), type, prefix, static_cast<int32_t>(prefixLength), colour);
}

void CHXO_Game::ResetAuctionList(uint32_t set) {
  m_Items.auction = AuctionList{};
  m_Items.auction.set = set;
  m_Items.auction.selected = -1;
}

uint32_t CHXO_Game::ItemName(uint32_t item, char16_t* out, uint32_t capacity) {
  uint32_t length = capacity;
  if (m_EntityTables.GetItemName(item, 0, out, &length) == 0) return 0;
  return std::min(length, capacity);
}

void CHXO_Game::SetWidgetTextA(uint32_t widget, const char* text) {
  if (m_Services.ui) m_Services.ui->SetWidgetTextA(widget, text);
}

void CHXO_Game::SetWidgetCheck(uint32_t widget, int32_t on) {
  if (m_Services.ui) m_Services.ui->SetCheck(widget, on);
}

void CHXO_Game::SetWidgetPicture(uint32_t widget, uint32_t icon) {
  if (m_Services.ui) m_Services.ui->SetPicture(widget, static_cast<int32_t>(icon));
}

void CHXO_Game::HideWidget(uint32_t widget) {
  if (m_Services.ui) m_Services.ui->ShowWidget(widget, 0);
}

uint32_t CHXO_Game::ScreenMode() { return m_Services.ui ? m_Services.ui->GetScreenId() : 0; }

void CHXO_Game::StopFreeLook() {
  m_Control.mouseLook = 0;
  m_Engine.SetFreeLook(0);
  m_Engine.Camera().SetFollow(0);
}

float CHXO_Game::CameraDistance() { return m_Engine.Camera().m_distance; }

// Broadcast lines copied to the reader ("popbr"), the chat window opened on a chat line (its
// kept open state), the inventory opened with loot ("invlootpopup").
bool CHXO_Game::IsCharacterOptionSet(CharacterOption option) {
  switch (option) {
    case CharacterOption::kCopyInfoChat: return m_bBroadcastPopup != 0;
    case CharacterOption::kPopUpChat: return m_Data.m_Config.windowOpen[1] != 0;
    case CharacterOption::kLootOpensInventory: return m_bLootPopup != 0;
  }
  return false;
}

void CHXO_Game::SetWidgetFrame(uint32_t widget, uint32_t frame) {
  if (m_Services.ui) m_Services.ui->SetPictureFrame(widget, frame);
}

void CHXO_Game::SetItemDescription(uint32_t widget, uint32_t item) {
  constexpr uint32_t kItemKey = 0;
  SetDescriptionText(item, kItemKey, 0, widget, 1, nullptr, 0);
}

void CHXO_Game::FlashWidget(uint32_t widget, int32_t on, uint32_t ms, int32_t colour) {
  if (m_Services.ui) m_Services.ui->FlashWidget(widget, on, ms, static_cast<uint32_t>(colour));
}

// The reader lists the item's parts: the values that name an item, in their order.
void CHXO_Game::ShowIdentifiedItem(uint32_t item, uint32_t, const uint32_t values[5]) {
  constexpr uint32_t kReader = 670, kItemKey = 0;
  uint32_t parts[5];
  uint32_t count = 0;
  for (uint32_t i = 0; i < 5; ++i)
    if (values[i] != 0) parts[count++] = values[i];
  ShowItemEvaluation(kReader, item, kItemKey, parts, count, 0);
}

void CHXO_Game::RefreshItemView(ItemView view) {
  switch (view) {
    case ItemView::kTrade: RefreshTradeWindow(); break;
    case ItemView::kSidePockets: RefreshSidePockets(); break;
    case ItemView::kContainer: RefreshLootWindow(); break;
    case ItemView::kShop: RefreshShopWindow(); break;
    case ItemView::kAuction: RefreshAuctionWindow(); break;
    case ItemView::kCharacterSheet: RefreshCharacterSheetIfOpen(); break;
    case ItemView::kCharacterInfo: RefreshCharacterInfo(); break;
    case ItemView::kClanUpgrade: RefreshMerchantList(); break;
    default: break;
  }
}
