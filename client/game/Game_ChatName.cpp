// Chat-name prefixes, the message log, the position command, teleport, emote lines and the
// party list switch.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "client/game/Game.h"

namespace {

// Builds the text placed before a chat line, feeds two optional logs, and turns positions and
// emotes into numbered game texts. A sender id becomes a name entry, then a prefix in the caller's
// buffer. Emotes go through a fixed table that picks the text by who acts and who is targeted. The
// log writers are reached directly or through the two interface forwarders at the end, and they
// drop lines while their log is not running.
constexpr uint32_t kMagenta = 0xFFFF00FFu;
constexpr uint32_t kLightCyan = 0xFF80FFFFu;
constexpr float kTwoPi = 6.28318531f;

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

// Returns the number of units written and adds no terminator, so the caller must use the count. A
// full buffer cuts the prefix silently. With type 16, level 1600, name "Bob", status 3, status
// text "Leader" and language 0, the result is "*Bob(Le): ", 10 units.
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
    if (statusText) put(statusText, language == 0 || language == 3 ? std::min(statusLength, 2u) : statusLength);
    put(u")", 1);
  }
  put(u": ", 2);
  return static_cast<int32_t>(n);
}

int32_t CHXO_Game::FormatChatName(uint32_t sender, char16_t* out, uint32_t type, uint32_t status, uint32_t level) {
  const NameEntry* name = m_Data.FindName(sender, 1);
  if (name == nullptr) return -1;
  char16_t statusText[64] = {};
  int statusLength = 0;
  // The upper bound keeps status + 1500 from wrapping round to a small text number. Status 7 asks
  // for text 1507.
  if (status != 0 && status != 5 && status < 0xFFFFFFFFu - 1500)
    statusLength = GameText(status + 1500, statusText, 64, 0, nullptr);
  return FormatChatPrefix(name->text, std::min<uint32_t>(name->length, kNameUnits), type, status, level, statusText,
                          static_cast<uint32_t>(std::max(statusLength, 0)), m_Data.m_Config.language, out,
                          kChatPrefixCapacity);
}

void CHXO_Game::SetMessageLogging(const char* argument) {
  CHXO_MessageLog& log = MessageLog();
  if (std::strtol(argument ? argument : "0", nullptr, 10) == 0) {
    log.Stop();
    return;
  }
  // Starting twice keeps the running log with the name and directory it already has.
  if (log.IsRunning()) return;
  const GameConfig& config = m_Data.m_Config;
  log.SetName(config.messageLogName, nullptr);
  log.Start(config.language == 1 || config.language == 2, config.messageLogDir);
}

void CHXO_Game::WriteChatLog(const char16_t* text, int32_t length) {
  if (text && length > 0 && ChatLog().IsRunning()) ChatLog().AddLine(text, static_cast<uint32_t>(length));
}

void CHXO_Game::WriteMessageLog(const char16_t* text, int32_t length) {
  if (text && length > 0 && MessageLog().IsRunning()) MessageLog().AddLine(text, static_cast<uint32_t>(length));
}

// Sectors are 45 degrees wide and centred on multiples of 45. Text 114 covers both ends of the
// circle, and exact boundaries go to the diagonals: 22.5 gives 118 and 337.5 gives 120.
uint32_t CHXO_Game::HeadingSectorText(float degrees) {
  if (degrees < 22.5f || degrees > 337.5f) return 114;
  if (degrees <= 67.5f) return 118;
  if (degrees < 112.5f) return 117;
  if (degrees <= 157.5f) return 119;
  if (degrees < 202.5f) return 115;
  if (degrees <= 247.5f) return 121;
  if (degrees < 292.5f) return 116;
  return 120;
}

void CHXO_Game::ShowPositionAndHeading() {
  float heading = 0.0f;
  if (!OwnPose(nullptr, nullptr, nullptr, &heading) || !std::isfinite(heading)) return;
  float turned = std::fmod(heading + 1.5707964f, kTwoPi);
  // fmod keeps the sign of its input. A heading of -3.0 gives -1.43, is raised to 4.85, and
  // becomes about 278 degrees, which selects text 116.
  if (turned < 0.0f) turned += kTwoPi;
  const uint32_t args[2] = {HeadingSectorText(turned * 57.29578f), 0};
  ShowColouredText(113, kMagenta, 2, args);
}

void CHXO_Game::Teleport(float x, float y, float z) {
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return;
  if (!m_bInWorld || !m_pSceneWorld->HasOwnCharacter()) {
    ConsoleLine("CLIENT:: No avatar model currently loaded!\n");
    return;
  }
  SetOwnPlace(CBRG_Vector3{x, y, z}, m_World.facing, 1);
  ConsoleLine("CLIENT:: Teleport!!!\n");
}

// Four-text codes use consecutive numbers. Code 26 gives 2044 for your own emote, 2045 with a
// target, 2046 when another character targets you and 2047 when they target someone else. Zero
// means there is nothing to show.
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
  if (actor != own) args[count++] = actor;
  if (target != 0 && target != own) args[count++] = target;
  ShowColouredText(text, kLightCyan, count, args);
}

void CHXO_Game::TogglePartyList() {
  uint32_t& flags = m_Data.m_Config.optionFlags;
  // The window gets the inverse of the current bit, so this must run before the flip below. The
  // flag changes even when there is no interface.
  if (m_Services.ui) m_Services.ui->ShowWindow(kUiPartyList, (flags & 0x10u) == 0 ? 1 : 0);
  flags ^= 0x10u;
}

void CHXO_GameUIOps::WriteChatLog(const char16_t* text, int32_t length) { m_Game.WriteChatLog(text, length); }
void CHXO_GameUIOps::WriteMessageLog(const char16_t* text, int32_t length) { m_Game.WriteMessageLog(text, length); }
