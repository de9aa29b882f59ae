// What the interface, chat and item messages reach of the game object: the per-character
// options, the trade window's slots, the item descriptions of tool tips and the evaluation of an
// identified item.
#include <algorithm>

#include "client/game/Game.h"

namespace {
// Copies text and its line break into out when both fit into the room left; false when not.
bool AddPart(char16_t* out, uint32_t size, uint32_t& used, const char16_t* text, uint32_t length) {
  const uint32_t room = size - 1 - used;  // the ending zero keeps its unit
  if (room < 2 + (length ? 1u : 0u)) return false;
  const uint32_t take = std::min(length, room - 2);
  std::copy_n(text, take, out + used);
  used += take;
  out[used++] = u'\\';
  out[used++] = u'n';
  return true;
}

// The table's values of items, stances, powers and skills (keys 0 to 3) are a picture and its
// frame or use, those of effects (key 4) two icon masks; only other kinds hold a property
// {text id, value, value}. Units of the property's text written into part, or 0 for none.
int PropertyText(CHXO_EntityTableManager& tables, IHXO_GameSteps& steps, uint32_t id, uint32_t kind,
                 char16_t* part, int capacity) {
  constexpr uint32_t kLastValuesKey = 4;
  uint32_t textId = 0, a = 0, b = 0;
  if (kind <= kLastValuesKey || !tables.GetItemData(id, kind, &textId, &a, &b) || !textId) return 0;
  const uint32_t args[2] = {a, b};
  return std::max(steps.GetText(textId, part, capacity, 2, args), 0);
}
}  // namespace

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

// ---- Item descriptions -------------------------------------------------------------------------

uint32_t CHXO_Game::BuildDescription(uint32_t id, uint32_t kind, char16_t* out, uint32_t size, int32_t details,
                                     uint32_t flags, const char16_t* extra, uint32_t extraLength) {
  if (!out || size == 0) return 0;
  uint32_t used = 0;
  char16_t part[1024];
  uint32_t length = 1024;
  bool room = true;
  if (m_EntityTables.GetItemName(id, kind, part, &length)) room = AddPart(out, size, used, part, length);
  if (room && details) {
    const int n = PropertyText(m_EntityTables, *m_pSteps, id, kind, part, 1024);
    if (n > 0) room = AddPart(out, size, used, part, static_cast<uint32_t>(n));
    length = 1024;
    if (room && !(flags & 1) && m_EntityTables.GetItemDescription(id, kind, part, &length))
      room = AddPart(out, size, used, part, length);
  } else if (room) {
    const int n = m_pSteps->GetText(1130, part, 1024, 0, nullptr);
    if (n > 0) room = AddPart(out, size, used, part, static_cast<uint32_t>(n));
  }
  // Without an extra text of the caller's, the item's own extra data.
  char16_t own[256];
  if (!extra || extraLength == 0) {
    uint32_t units = 256;
    if (m_EntityTables.GetItemExtData(id, kind, own, &units)) {
      extra = own;
      extraLength = units;
    }
  }
  if (room && extra && extraLength) AddPart(out, size, used, extra, std::min<uint32_t>(extraLength, 256));
  out[std::min(used, size - 1)] = 0;
  return used;
}

void CHXO_Game::SetDescriptionText(uint32_t id, uint32_t kind, uint32_t flags, uint32_t widget, int32_t details,
                                   const char16_t* extra, uint32_t extraLength) {
  if (!m_Services.ui) return;
  char16_t text[1025];
  const uint32_t n = BuildDescription(id, kind, text, 1025, details, flags, extra, extraLength);
  // In the item's colour; an item the table does not know keeps the plain tool tip.
  const int32_t colour = m_EntityTables.GetItemColour(id, kind);
  if (colour == -1)
    m_Services.ui->SetToolTip(widget, text, static_cast<int32_t>(n));
  else
    m_Services.ui->SetColouredToolTip(widget, text, static_cast<int32_t>(n), static_cast<uint32_t>(colour));
}

void CHXO_Game::ShowItemEvaluation(uint32_t widget, uint32_t id, uint32_t kind, const uint32_t* values,
                                   uint32_t count, uint32_t flags) {
  IHXO_GameUI* ui = m_Services.ui;
  if (!ui) return;
  char16_t text[1024];
  uint32_t length = 1024;
  if (m_EntityTables.GetItemName(id, kind, text, &length)) {
    ui->AddTextAreaLine(widget, text, static_cast<int32_t>(length), 0xFFFFFF00u);
  } else {
    ui->AddTextAreaLine(widget, u"Invalid ID", 10, 0xFFFFFF00u);
    return;
  }
  const int property = PropertyText(m_EntityTables, *m_pSteps, id, kind, text, 1024);
  if (property > 0) ui->AddTextAreaLine(widget, text, property, 0xFFFFFFFFu);
  length = 1024;
  if (!(flags & 1) && m_EntityTables.GetItemDescription(id, kind, text, &length))
    ui->AddTextAreaLine(widget, text, static_cast<int32_t>(length), 0xFFFFFFFFu);
  if (!values || count == 0) return;
  ui->AddTextAreaLine(widget, u"", 0, 0xFFFFFFFFu);
  const int n = m_pSteps->GetText(620, text, 1024, 0, nullptr);
  if (n > 0) ui->AddTextAreaLine(widget, text, n, 0xFFFFFFFFu);
  for (uint32_t i = 0; i < std::min<uint32_t>(count, 16); ++i) {
    length = 1024;
    if (m_EntityTables.GetItemName(values[i], 0, text, &length))
      ui->AddTextAreaLine(widget, text, static_cast<int32_t>(length), 0xFFFFFFFFu);
  }
}
