// The chat window: received lines and their senders' name prefixes, refill and layouts, the filter
// windows' openers, the chat and message logs, and emote lines.
#include <algorithm>
#include <cstdlib>

#include "client/game/Game.h"
#include "client/seams/ChatChannels.h"

#include <iterator>

namespace {
// Feeds the chat window, from single lines to a complete refill after the tab or layout changes. A
// refill replays the chat queue through the tab's filter word into the list widget of the current
// layout. The filter openers share one routine that saves the word being edited and records the
// page before showing it. Logging switches and emotes also live here; an emote has a separate
// animation path and text path.
constexpr uint32_t kMagenta = 0xFFFF00FFu, kPrefixColour = 0xFF7FFFFFu;
constexpr uint32_t kLightCyan = 0xFF80FFFFu;
// Indexed by chat layout; a layout number above 2 is clamped to the last entry before the lookup.
constexpr uint32_t kChatLists[3] = {78, 1049, 1068};
constexpr uint32_t kLineUnits = 256;

// A decimal number as typed; 0 for a text that is no number.
int64_t ReadNumber(const char* text) {
  if (!text) return 0;
  while (*text == ' ' || *text == '\t') ++text;
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  int64_t value = 0;
  // Clamping after each digit stops long input from overflowing: the value never exceeds
  // 0xFFFFFFFF before the next multiplication, which fits easily in 64 bits. Reading ends at the
  // first non-digit, so "12abc" gives 12.
  for (; *text >= '0' && *text <= '9'; ++text) value = std::min<int64_t>(value * 10 + (*text - '0'), 0xFFFFFFFF);
  return negative ? -value : value;
}

struct EmoteTexts {
  uint16_t code;
  uint16_t base;
  uint16_t other;  // two-text codes: the other character's text; 0 for four-text codes
};
constexpr EmoteTexts kEmotes[] = {
    {26, 2044, 0}, {27, 2052, 0}, {28, 2040, 0},    {29, 2048, 0},    {31, 2056, 0},    {32, 2036, 0},
    {35, 2060, 0}, {36, 2064, 0}, {37, 2068, 0},    {38, 2072, 0},    {39, 2076, 0},    {40, 2080, 0},
    {41, 2084, 0}, {43, 2152, 0}, {44, 2156, 0},    {45, 2160, 0},    {46, 2164, 0},    {48, 2170, 0},
    {30, 2088, 2089}, {33, 2090, 2091}, {34, 2092, 2093}, {42, 2150, 2151}, {47, 2168, 2169}};
}  // namespace

void CHXO_Game::AddChatLine(const char16_t* text, uint32_t length, uint32_t colour, int32_t finish, int32_t log) {
  constexpr uint32_t kMaxUnits = 0x10000;  // far beyond any chat line the protocol passes
  // The clamp comes before the signed cast, so a huge length cannot turn negative.
  if (m_Services.ui && text) m_Services.ui->AddChatLine(text, static_cast<int32_t>(std::min(length, kMaxUnits)), colour, finish, log);
}

int32_t CHXO_Game::FormatChatPrefix(const char16_t* name, uint32_t nameLength, uint32_t type, uint32_t status,
                                    uint32_t level, const char16_t* statusText, uint32_t statusLength,
                                    uint32_t language, char16_t* out, uint32_t capacity) {
  if (out == nullptr || capacity == 0) return 0;
  uint32_t n = 0;
  const auto put = [&](const char16_t* text, uint32_t length) {
    for (uint32_t i = 0; i < length && n < capacity; ++i) out[n++] = text[i];
  };
  if ((type == 16 || type == 512) && level >= 1501) put(u"*", 1);
  if (name) put(name, nameLength);
  if ((type == 16 || type == 256 || type == 512) && status != 0 && status != 5) {
    put(u"(", 1);
    // Languages 0 and 3 shorten the status to two units; the others show it whole.
    if (statusText) put(statusText, language == 0 || language == 3 ? std::min(statusLength, 2u) : statusLength);
    put(u")", 1);
  }
  put(u": ", 2);
  return static_cast<int32_t>(n);
}

int32_t CHXO_Game::FormatChatName(uint32_t sender, char16_t* out, uint32_t type, uint32_t status, uint32_t level) {
  const NameEntry* name = m_Data.FindName(sender, 1);
  // An unknown sender returns -1 and leaves the buffer untouched, which sets it apart from a
  // prefix of some length.
  if (name == nullptr) return -1;
  char16_t statusText[64] = {};
  int statusLength = 0;
  if (status != 0 && status != 5 && status < 0xFFFFFFFFu - 1500)
    statusLength = GameText(status + 1500, statusText, 64, 0, nullptr);
  // A negative length from the text lookup becomes 0, so a failed lookup still leaves empty
  // brackets after the name for the types that show a status.
  return FormatChatPrefix(name->text, std::min<uint32_t>(name->length, kNameUnits), type, status, level, statusText,
                          static_cast<uint32_t>(std::max(statusLength, 0)), m_Data.m_Config.language, out,
                          kChatPrefixCapacity);
}

// Rebuilds the visible list from the queue. An invalid tab returns before the list is cleared, so
// the window and the remembered tab stay as they were.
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
    // Bit 0x80 passes whatever the filter says. With a word of 0x05, kind 0x04 is shown, 0x02 is
    // skipped and 0x82 is shown.
    if (!(kind & 0x80) && !(kind & word)) continue;
    // Clamped so that the length - prefix below cannot wrap when a line is shorter than its
    // recorded prefix.
    prefix = std::min(prefix, length);
    // One line goes out in two pieces because prefix and body have different colours; only the
    // second call passes 1 for finish.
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
  // Stepping back adds 2 rather than subtracting 1, which would wrap the unsigned value at layout
  // 0: (0 + 2) % 3 gives 2.
  const uint32_t layout = next ? (current + 1) % 3 : (current + 2) % 3;
  ui->SetChatLayout(layout, 1);
  // Must follow SetChatLayout, since the refill asks the interface for the layout to choose which
  // list it fills.
  RefillChatWindow(static_cast<int32_t>(m_dwChatTab));
  int32_t width = 0, height = 0;
  GetScreenSize(&width, &height);
  // The layout is kept per screen width: slot 1 for 1024 and slot 0 for every other width.
  m_Data.m_Config.layoutExtra[width == 1024 ? 1 : 0] = layout;
}

// Shared by all filter pages. Any open filter window is closed before the saved word and page
// state are replaced. The caller's state pointer receives the value, and for pages 1 and 3 that
// pointer is the page field itself.
void CHXO_Game::OpenFilterPage(uint32_t page, uint32_t* word, uint32_t title, uint32_t* state, uint32_t value) {
  if (IsWindowOpen(kWinFilterOptions)) CloseWindow(kWinFilterOptions);
  m_Filter.saved[page] = *word;
  // A null state stops here: the word has been saved, but no window opens.
  if (!state) return;
  *state = value;
  m_Filter.page = page;
  m_Filter.rowPage = 0;
  if (m_Services.ui) m_Services.ui->ShowFilterWindow(1, 1, title, page);
  RedrawFilterOptions();
}

void CHXO_Game::OpenChatFilters(uint32_t tab) {
  if (tab > 5) return;
  OpenFilterPage(0, &m_Data.m_ChatFilters[tab], ChatChannelCaption(static_cast<uint32_t>(tab)), &m_Filter.tab, tab);
}

void CHXO_Game::OpenGameFilters() { OpenFilterPage(1, &m_Data.m_dwGameFilters, 870, &m_Filter.page, 1); }

void CHXO_Game::OpenFriendlyFilters(uint32_t variant) {
  // Variants 0 and 1 open with titles 874 and 875. Any other variant passes a null state, so an
  // open filter window closes and nothing replaces it.
  const bool known = variant <= 1;
  OpenFilterPage(2, &m_Data.m_dwFriendlyFilters, variant ? 875 : 874, known ? &m_Filter.variant : nullptr, variant);
}

void CHXO_Game::OpenNameTagFilters() { OpenFilterPage(3, &m_Data.m_dwNameTagFilters, 885, &m_Filter.page, 3); }

void CHXO_Game::SetChatLogging(const char* argument) {
  CHXO_MessageLog& log = ChatLog();
  // Missing or non-numeric text reads as 0 and therefore stops the log. Each outcome has its own
  // text: 146 stopped, 144 already running, 143 started, 145 could not start.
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

void CHXO_Game::SetMessageLogging(const char* argument) {
  CHXO_MessageLog& log = MessageLog();
  if (std::strtol(argument ? argument : "0", nullptr, 10) == 0) {
    log.Stop();
    return;
  }
  if (log.IsRunning()) return;
  const GameConfig& config = m_Data.m_Config;
  log.SetName(config.messageLogName, nullptr);
  log.Start(config.language == 1 || config.language == 2, config.messageLogDir);
}

void CHXO_Game::WriteChatLog(const char16_t* text, int32_t length) {
  // The signed length is tested before the cast; -1 would otherwise become a length of over four
  // billion.
  if (text && length > 0 && ChatLog().IsRunning()) ChatLog().AddLine(text, static_cast<uint32_t>(length));
}

void CHXO_Game::WriteMessageLog(const char16_t* text, int32_t length) {
  if (text && length > 0 && MessageLog().IsRunning()) MessageLog().AddLine(text, static_cast<uint32_t>(length));
}

// Your own character and others take separate paths. Both ignore the emote in states 1, 2 and 4,
// and both set the weapon values to 0 and mark a pending weapon change before the animation
// starts.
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
    // Turns only towards the current target, and only when no movement flag was set or auto-run
    // was on. Auto-run is cleared afterwards because this test still needs its old value.
    if (current && current->id == target && (!moved || m_Control.autoRun)) FaceTarget();
    m_Control.autoRun = 0;
    return;
  }
  CharacterRecord* record = m_Data.FindCharacter(character);
  if (!record || record->removalPending) return;
  // A record without a handle cannot be animated, so its details are requested and this emote is
  // dropped.
  if (!record->handle) {
    if (IHXO_GameRequests* r = Requests()) r->SendUnknownEntityRequest(character, 0, record);
    return;
  }
  if (record->pose == 1 || record->pose == 2 || record->pose == 4) return;
  SetEntityWeapon(character, 0, 0, 0);
  record->pendingWeaponChange = 1;
  AnimateEntity(character, emote, target);
}

uint32_t CHXO_Game::EmoteText(uint32_t code, bool ownActor, bool hasTarget, bool ownTarget) {
  for (const EmoteTexts& e : kEmotes) {
    if (e.code != code) continue;
    if (e.other != 0) return ownActor ? e.base : e.other;
    if (ownActor) return hasTarget ? e.base + 1u : e.base;
    if (!hasTarget) return 0;
    return ownTarget ? e.base + 2u : e.base + 3u;
  }
  return 0;
}

void CHXO_Game::ShowGenericEmote(uint32_t code, uint32_t actor, uint32_t target) {
  const uint32_t own = m_Data.m_dwOwnCharId;
  const uint32_t text = EmoteText(code, actor == own, target != 0, target == own);
  if (text == 0) return;
  // Own emotes name the target; another's name the actor, then a third character.
  uint32_t args[2] = {};
  uint32_t count = 0;
  // The arguments follow the order the text expects. With own id 10, actor 50 and target 70 give
  // {50, 70}; actor 50 targeting 10 gives only {50}.
  if (actor != own) args[count++] = actor;
  if (target != 0 && target != own) args[count++] = target;
  ShowColouredText(text, kLightCyan, count, args);
}

void CHXO_GameUIOps::WriteChatLog(const char16_t* text, int32_t length) { m_Game.WriteChatLog(text, length); }
void CHXO_GameUIOps::WriteMessageLog(const char16_t* text, int32_t length) { m_Game.WriteMessageLog(text, length); }
