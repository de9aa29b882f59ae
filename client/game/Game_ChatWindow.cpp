// The chat window's refill and layouts, the filter window's openers, the chat log switch, the
// game time, emotes and the announcement list.
#include <algorithm>
#include <ctime>

#include "client/game/Game.h"
#include "client/seams/ChatChannels.h"

#include <iterator>

namespace {
constexpr uint32_t kMagenta = 0xFFFF00FFu, kPrefixColour = 0xFF7FFFFFu;
constexpr uint32_t kChatLists[3] = {78, 1049, 1068};
constexpr uint32_t kMaxAnnouncements = 16;
constexpr uint32_t kLineUnits = 256;

// A decimal number as typed; 0 for a text that is no number.
int64_t ReadNumber(const char* text) {
  if (!text) return 0;
  while (*text == ' ' || *text == '\t') ++text;
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) value = std::min<int64_t>(value * 10 + (*text - '0'), 0xFFFFFFFF);
  return negative ? -value : value;
}
}  // namespace

void CHXO_Game::RefillChatWindow(int32_t tab) {
  IHXO_GameUI* ui = m_Services.ui;
  if (!ui || tab < 0 || tab > 5) return;
  const uint32_t word = m_Data.m_ChatFilters[tab];
  const uint32_t list = kChatLists[std::min<uint32_t>(ui->GetChatLayout(), 2)];
  ui->SetWidgetTextA(list, "");
  m_ChatQueue.Rewind();
  char16_t line[kLineUnits];
  for (;;) {
    uint32_t kind = 0, prefix = 0, colour = 0;
    const uint32_t length = std::min(m_ChatQueue.Pop(line, kLineUnits, &kind, &prefix, &colour), kLineUnits);
    if (length == 0) break;
    if (!(kind & 0x80) && !(kind & word)) continue;
    prefix = std::min(prefix, length);
    ui->AddChatLine(line, static_cast<int32_t>(prefix), kPrefixColour, 0, 0);
    ui->AddChatLine(line + prefix, static_cast<int32_t>(length - prefix), colour, 1, 0);
  }
  m_dwChatTab = static_cast<uint32_t>(tab);
  ShowChatChannelCaption(ui->GetChatLayout(), m_dwChatTab);
}

void CHXO_Game::CycleChatLayout(int32_t next) {
  IHXO_GameUI* ui = m_Services.ui;
  if (!ui) return;
  const uint32_t current = std::min<uint32_t>(ui->GetChatLayout(), 2);
  const uint32_t layout = next ? (current + 1) % 3 : (current + 2) % 3;
  ui->SetChatLayout(layout, 1);
  RefillChatWindow(static_cast<int32_t>(m_dwChatTab));
  int32_t width = 0, height = 0;
  GetScreenSize(&width, &height);
  m_Data.m_Config.layoutExtra[width == 1024 ? 1 : 0] = layout;
}

void CHXO_Game::OpenFilterPage(uint32_t page, uint32_t* word, uint32_t title, uint32_t* state, uint32_t value) {
  if (IsWindowOpen(kWinFilterOptions)) CloseWindow(kWinFilterOptions);
  m_Filter.saved[page] = *word;
  if (!state) return;
  *state = value;
  m_Filter.page = page;
  m_Filter.rowPage = 0;
  if (m_Services.ui) m_Services.ui->ShowFilterWindow(1, 1, title, page);
}

void CHXO_Game::OpenChatFilters(uint32_t tab) {
  if (tab > 5) return;
  OpenFilterPage(0, &m_Data.m_ChatFilters[tab], ChatChannelCaption(static_cast<uint32_t>(tab)), &m_Filter.tab, tab);
}

void CHXO_Game::OpenGameFilters() { OpenFilterPage(1, &m_Data.m_dwGameFilters, 870, &m_Filter.page, 1); }

void CHXO_Game::OpenFriendlyFilters(uint32_t variant) {
  const bool known = variant <= 1;
  OpenFilterPage(2, &m_Data.m_dwFriendlyFilters, variant ? 875 : 874, known ? &m_Filter.variant : nullptr, variant);
}

void CHXO_Game::OpenNameTagFilters() { OpenFilterPage(3, &m_Data.m_dwNameTagFilters, 885, &m_Filter.page, 3); }

void CHXO_Game::SetChatLogging(const char* argument) {
  CHXO_MessageLog& log = ChatLog();
  if (ReadNumber(argument) == 0) {
    log.Stop();
    SystemText(146, kMagenta);
    return;
  }
  if (log.IsRunning()) {
    SystemText(144, kMagenta);
    return;
  }
  const GameConfig& config = m_Data.m_Config;
  log.SetName(config.chatLogName, nullptr);
  const int32_t wide = config.language == 1 || config.language == 2;
  SystemText(log.Start(wide, config.chatLogDir) ? 143 : 145, kMagenta);
}

void CHXO_Game::ShowGameTime() {
  // The server's clock may be any finite value: kept within a range the hour fits.
  const float hours = std::clamp(m_fGameSeconds, 0.0f, 3600.0f * 1000000.0f) / 3600.0f;
  const uint32_t hour = static_cast<uint32_t>(hours);
  const uint32_t args[2] = {hour, static_cast<uint32_t>((hours - static_cast<float>(hour)) * 60.0f)};
  ShowColouredText(112, kMagenta, 2, args);
}

void CHXO_Game::PlayEmote(uint32_t character, uint16_t emote, uint32_t target) {
  if (character == m_Data.m_dwOwnCharId) {
    if (m_World.ownState == 1 || m_World.ownState == 2 || m_World.ownState == 4) return;
    SetEntityWeapon(character, 0, 0, 0);
    m_bPendingWeaponChange = 1;
    m_pSceneWorld->PlayOwnAction(emote);
    EndOwnPursuit();
    // The movement flags of the last frame tell whether a movement key was held.
    const bool moved = m_World.moveFlags != 0;
    const EntityRecord* current = m_Data.m_pTarget;
    if (current && current->id == target && (!moved || m_Control.autoRun)) FaceTarget();
    m_Control.autoRun = 0;
    return;
  }
  CharacterRecord* record = m_Data.FindCharacter(character);
  if (!record || record->removalPending) return;
  if (!record->handle) {
    if (IHXO_GameRequests* r = Requests()) r->SendUnknownEntityRequest(character, 0, record);
    return;
  }
  if (record->pose == 1 || record->pose == 2 || record->pose == 4) return;
  SetEntityWeapon(character, 0, 0, 0);
  record->pendingWeaponChange = 1;
  AnimateEntity(character, emote, target);
}

void CHXO_Game::AddAnnouncement(const char16_t* text, uint32_t length, uint32_t colour) {
  HXO_Announcement* record = m_Announcements.Alloc();
  if (!record) return;
  const uint32_t units = text ? std::min(length, HXO_Announcement::kUnits) : 0;
  std::copy_n(text ? text : u"", units, record->text);
  record->length = units;
  record->colour = colour;
  record->time = static_cast<uint32_t>(std::time(nullptr));
  if (m_Announcements.Count() > kMaxAnnouncements) m_Announcements.Free(m_Announcements.Head());
}
