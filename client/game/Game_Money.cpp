// The gold-amount dialog, the "+1" buttons, loot and trade windows and the item descriptions.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "client/game/Game.h"
#include "platform/sys/Sys.h"

namespace {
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
  out[14] = out[15] = 0;
}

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

uint32_t ParseGoldAmount(const char* text) {
  if (!text) return 0;
  while (*text == ' ' || *text == '\t') ++text;
  if (*text == '-' || *text == '+') ++text;
  uint32_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    const uint32_t digit = static_cast<uint32_t>(*text - '0');
    value = value > (kMaxAmount - digit) / 10 ? kMaxAmount : value * 10 + digit;
  }
  return value;
}

void CHXO_Game::ConfirmGoldEntry() {
  char text[32] = {};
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

namespace {
struct RaiseKind {
  uint16_t id;
  const char* line;
};
constexpr RaiseKind kRaises[3] = {
    {0x201E, "CLIENT:: Sent request to +1 a skill, SKILL=%u\n"},
    {0x201F, "CLIENT:: Sent request to +1 a power, POWER=%u\n"},
    {0x201D, "CLIENT:: Sent request to +1 a Stance, STANCE=%u\n"},
};
}  // namespace

// list 0 skills, 1 powers, 2 stances.
void CHXO_Game::SendRaise(uint32_t list, int32_t row) {
  const OwnCharacterSheet& s = m_Data.m_Own.sheet;
  const AbilityEntry* entries[3] = {s.skills, s.powers, s.stances};
  const int32_t counts[3] = {s.skillCount, s.powerCount, s.stanceCount};
  const uint32_t capacity[3] = {OwnCharacterSheet::kSkills, OwnCharacterSheet::kPowers, OwnCharacterSheet::kStances};
  // The lists' first rows as their paging leaves them.
  const int32_t first[3] = {m_Panels.firstSkill, m_Panels.firstPower, m_Panels.firstStance};
  const int64_t index = int64_t{first[list]} + row;
  if (row < 0 || index < 0 || index >= std::clamp<int32_t>(counts[list], 0, static_cast<int32_t>(capacity[list])))
    return;
  const uint32_t id = entries[list][index].id;
  if (id == 0) return;
  uint8_t payload[4];
  platform::StoreU32LE(payload, id);
  if (m_nSendLog) {
    char line[96];
    std::snprintf(line, sizeof line, kRaises[list].line, id);
    ConsoleLine(line);
  }
  SendRequest(kRaises[list].id, payload, 4, 7);
}

void CHXO_Game::RaiseSkill(int32_t row) { SendRaise(0, row); }
void CHXO_Game::RaisePower(int32_t row) { SendRaise(1, row); }
void CHXO_Game::RaiseStance(int32_t row) { SendRaise(2, row); }

void CHXO_Game::TakeAllLoot() {
  uint16_t id = 0;
  const char* line = nullptr;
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
  if (m_Items.container.kind == 0)
    if (IHXO_GameRequests* r = Requests()) r->SendCloseLoot();
  if (m_Services.ui) m_Services.ui->ShowWindow(kUiContainers, 0);
}

void CHXO_Game::OpenTradeWindow(int32_t open, int32_t clear) {
  IHXO_GameUI* ui = m_Services.ui;
  IHXO_GameRequests* r = Requests();
  if (open) {
    if (r) r->SendCloseMerchant();
    if (ui) {
      ui->ShowTradeWindow(1, 1, 165);
      if (clear) {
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
