// Panels filled from the data object: character sheet values, option pages, the target,
// reply-name and guard panels, single texts, the ability lists with their "+1" buttons, and their
// refresh after the hidden interface comes back.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "client/game/Game.h"
#include "client/seams/ChatChannels.h"
#include "client/seams/Pagers.h"
#include "client/seams/SheetRanges.h"
#include "client/seams/SlotWidgets.h"
#include "platform/sys/Sys.h"

namespace {

// Colours are written as alpha, red, green, blue, one byte each, with alpha at FF throughout.
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kYellow = 0xFFFFFF00u;
constexpr uint32_t kCameraModeCaption = 1, kCameraModeTip = 1595;  // the caption and its tip's text

// Relation colours and texts by (flags / 4) mod 8.
constexpr uint32_t kRelationColour[8] = {0xFFFFFF00u, 0xFF7F7F7Fu, 0xFF00FF00u, 0xFF7FBFFFu,
                                         0xFFFFFF00u, 0xFFFF7F3Fu, 0xFFFF0000u, 0xFF7F00FFu};
// Shares its index with kRelationColour, so the two tables must keep the same order. Entry 0
// stands for no relation text, and RefreshTargetPanel then clears the line instead of asking for
// text 0.
constexpr uint32_t kRelationText[8] = {0, 1585, 1586, 1587, 1588, 1589, 1590, 1591};

// Widens single bytes to 16-bit units and returns how many were written, without a terminator. The
// step through uint8_t keeps bytes above 0x7F from sign-extending into units like 0xFFE9. A
// negative n writes nothing but comes back negative, so callers clamp it first.
int ToUnits(const char* text, int n, char16_t* out, int capacity) {
  n = std::min(n, capacity);
  for (int i = 0; i < n; ++i) out[i] = static_cast<char16_t>(static_cast<uint8_t>(text[i]));
  return n;
}

}  // namespace

// The division drops the two lowest flag bits and the modulo keeps the index inside the table.
// Flags 0x19 give 25 / 4 = 6, the red entry, the same as 0x18.
uint32_t RelationColour(uint32_t flags) { return kRelationColour[(flags / 4) % 8]; }

// A text that comes back empty or with a negative length is still set, with length 0, so the
// widget never keeps its former text.
void CHXO_Game::PanelText(uint32_t widget, uint32_t textId, uint32_t colour, uint32_t count, const uint32_t* args) {
  char16_t text[256];
  const int n = m_pSteps->GetText(textId, text, 256, count, args);
  m_pPanelUi->SetText(widget, text, n > 0 ? n : 0, colour);
}

// Both values are passed as 64-bit integers, so a format may use only %lld, at most twice; one
// that uses fewer ignores the rest. Two full-width values with a separator need at most 41
// characters, within the 63 units allowed.
void CHXO_Game::PanelNumber(uint32_t widget, const char* format, int64_t a, int64_t b, uint32_t colour) {
  char digits[64];
  const int n = std::snprintf(digits, sizeof digits, format, a, b);
  char16_t text[64];
  m_pPanelUi->SetText(widget, text, ToUnits(digits, std::max(n, 0), text, 63), colour);
}

// ---- Character sheet ---------------------------------------------------------------------------

void CHXO_Game::RefreshCharacterInfo() {
  const OwnCharacterSheet& s = m_Data.m_Own.sheet;
  m_pPanelUi->SetText(254, m_Data.m_Own.name, static_cast<int32_t>(std::min(m_Data.m_Own.nameLength, kNameUnits)),
                      kWhite);
  PanelNumber(255, "%lld/%lld", s.hitPoints, s.maxHitPoints);
  PanelNumber(256, "%lld/%lld", s.chiPoints, s.maxChiPoints);
  PanelNumber(257, "%lld", s.level);
  // Progress of -1 is shown as 0. Everything else is printed as unsigned 32-bit, so a stored -2
  // would read 4294967294.
  if (s.progress == -1)
    PanelNumber(258, "0", 0);
  else
    PanelNumber(258, "%lld", static_cast<uint32_t>(s.progress));
  // STR, AGL, CON, MIN, PER: the fourth and fifth rows hold PER above MIN.
  static constexpr uint32_t kAttributeWidgets[OwnCharacterSheet::kAttributes] = {259, 260, 261, 263, 262};
  for (uint32_t i = 0; i < OwnCharacterSheet::kAttributes; ++i) {
    const uint16_t value = s.attribute[i], base = s.attributeBase[i];
    // Only the current value takes the colour; the base after the slash stays white. A value of 12
    // over a base of 10 shows a green 12 followed by a white /10.
    const uint32_t colour = value < base ? kRed : (value > base ? kGreen : kWhite);
    char digits[32];
    char16_t text[32];
    const int a = std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(value));
    // Written straight after the first number, so that offset a splits both buffers into the two
    // pieces appended below. Two 16-bit values and the slash take at most 11 characters of the 32.
    const int b = std::snprintf(digits + a, sizeof digits - static_cast<size_t>(a), "/%u", static_cast<unsigned>(base));
    const uint32_t widget = kAttributeWidgets[i];
    // The two pieces are appended, so without this each refresh would add to the text already
    // there.
    m_pPanelUi->ClearText(widget);
    m_pPanelUi->AppendText(widget, text, ToUnits(digits, a, text, 31), colour, -1);
    m_pPanelUi->AppendText(widget, text + a, ToUnits(digits + a, b, text + a, 31 - a), kWhite, -1);
  }
  PanelNumber(264, "%lld", s.attributePoints);
  PanelNumber(265, "%lld", s.valueA);
  PanelNumber(266, "%lld", s.valueB);
  const int16_t values[hx::sheet::kRanges] = {s.valueC, s.valueD, s.valueE, s.valueF, s.valueG};
  for (uint32_t i = 0; i < hx::sheet::kRanges; ++i) {
    PanelNumber(hx::sheet::kRangeWidgets[i], "%lld-%lld", s.rangeMin[i], s.rangeMax[i]);
    // These widgets lie two apart: valueC goes to 268, valueD to 270 and valueG to 276.
    PanelNumber(268 + 2 * i, "%lld", values[i]);
  }
  PanelNumber(277, "%lld", s.valueH);
  const uint32_t lastValues[3] = {s.valueI, s.valueJ, s.valueK};
  for (uint32_t i = 0; i < 3; ++i) PanelNumber(278 + i, "%lld", lastValues[i]);
  // Widgets 281 to 285 can be used only while attribute points are left.
  for (uint32_t i = 0; i < 5; ++i) m_pPanelUi->EnableWidget(281 + i, s.attributePoints > 0);
}

// ---- Option pages ------------------------------------------------------------------------------

int32_t CHXO_Game::VolumeToSlider(int32_t hundredthsDb) {
  // Maps -10000..0 linearly to 0..100 percent, in 64 bits so that the product cannot overflow.
  // Values outside that span are clamped on the next line.
  int64_t p = (static_cast<int64_t>(hundredthsDb) + 10000) * 100 / 10000;
  p = std::clamp<int64_t>(p, 0, 100);
  // Bends the percentage along 101^(p/100) - 1 and cuts off the fraction, so the slider falls
  // quickly just below full volume. A volume of -1000 gives p = 90 and slider 62; -5000 gives p =
  // 50 and slider 9; -10000 gives 0.
  const int32_t value = static_cast<int32_t>(std::exp(std::log(101.0) * static_cast<double>(p) * 0.01) - 1.0);
  return std::min(value, 100);
}

// Only the four exact distances have a position of their own. Everything else, such as 30000 or
// 17000, lands on the middle position 2. Comparing floats for equality works here because these
// whole numbers are represented exactly.
int32_t CHXO_Game::ViewDistancePreset(float distance) {
  if (distance == 16000.0f) return 0;
  if (distance == 20000.0f) return 1;
  if (distance == 40000.0f) return 3;
  if (distance == 50000.0f) return 4;
  return 2;
}

void CHXO_Game::RefreshDetailOptions() {
  const GameConfig& c = m_Data.m_Config;
  m_pPanelUi->SetSlider(198, c.gamma);
  m_pPanelUi->SetSlider(202, c.pcDetailValue);
  m_pPanelUi->SetSlider(203, c.shadowDetailValue);
  m_pPanelUi->SetSlider(204, c.environmentDetailValue);
  m_pPanelUi->SetSlider(205, ViewDistancePreset(static_cast<float>(c.maxViewDistance)));
}

void CHXO_Game::RefreshSoundOptions() {
  const GameConfig& c = m_Data.m_Config;
  m_pPanelUi->SetSlider(243, VolumeToSlider(c.musicVolume));
  m_pPanelUi->SetSlider(244, VolumeToSlider(c.soundVolume));
  // The two checks are set from opposite tests of one value, so exactly one of them is ticked.
  m_pPanelUi->SetCheck(246, c.repeatMusic != 0);
  m_pPanelUi->SetCheck(247, c.repeatMusic == 0);
}

void CHXO_Game::RefreshControlOptions() {
  const GameConfig& c = m_Data.m_Config;
  m_pPanelUi->SetSlider(230, c.mouseSpeed);
  // Exactly one of these three checks is ticked: modes 0 and 1 have their own, and any other
  // stored value falls to 223.
  m_pPanelUi->SetCheck(224, c.feedbackMode == 0);
  m_pPanelUi->SetCheck(222, c.feedbackMode == 1);
  m_pPanelUi->SetCheck(223, c.feedbackMode != 0 && c.feedbackMode != 1);
  m_pPanelUi->SetCheck(225, c.enableToolTip != 0);
  m_pPanelUi->SetCheck(226, c.enableToolTip == 0);
  m_pPanelUi->SetSlider(231, c.toolTipSpeed);
  m_pPanelUi->SetSlider(232, c.cameraTurnSpeed);
}

void CHXO_Game::RefreshGameOptions() {
  const GameConfig& c = m_Data.m_Config;
  m_pPanelUi->SetCheck(1128, c.showVFX != 0);
  m_pPanelUi->SetCheck(1129, c.showVFX == 0);
  // Each row holds an option bit, the check ticked while the bit is clear and the check ticked
  // while it is set. Bit 0x04 set therefore ticks 1137, and it is the same bit that keeps
  // ShowLevelNotice from opening its box.
  static constexpr uint32_t kPairs[3][3] = {{0x02, 1140, 1141}, {0x04, 1136, 1137}, {0x08, 1132, 1133}};
  for (const auto& pair : kPairs) {
    const bool set = (c.optionFlags & pair[0]) != 0;
    m_pPanelUi->SetCheck(pair[1], !set);
    m_pPanelUi->SetCheck(pair[2], set);
  }
  m_pPanelUi->SetCheck(1144, c.showMotionBlur != 0);
  m_pPanelUi->SetCheck(1145, c.showMotionBlur == 0);
}

// ---- Target, reply-name and guard panels -------------------------------------------------------

bool CHXO_Game::IsTargetPanelOpen() { return m_pPanelUi->IsOpen(UIWIN_TARGET) != 0; }
void CHXO_Game::SetTargetPanelHealth(uint32_t percent) { m_pPanelUi->SetProgress(885, static_cast<int32_t>(percent)); }

// Has three outcomes: no target closes the panel, a target without an entity record leaves it open
// with empty lines, and a found record fills it.
void CHXO_Game::RefreshTargetPanel() {
  EntityRecord* target = m_Data.m_pTarget;
  if (!target) {
    if (m_pPanelUi->IsOpen(UIWIN_TARGET)) m_pPanelUi->Show(UIWIN_TARGET, 0);
    return;
  }
  // Opened first: opening shows every widget of the panel, the marks below choose among them.
  if (!m_pPanelUi->IsOpen(UIWIN_TARGET)) m_pPanelUi->Show(UIWIN_TARGET, 1);
  // The target pointer supplies only the id; everything shown comes from the record found under
  // it.
  EntityRecord* record = m_Data.FindEntity(target->id);
  if (!record) {
    m_pPanelUi->ClearText(884);
    m_pPanelUi->ClearText(889);
    m_pPanelUi->ClearText(890);
    m_pPanelUi->ShowWidget(888, 1);
    return;
  }
  // The cast is valid only because the kind is tested first. Other kinds leave this null, which
  // the tests below rely on.
  const CharacterRecord* character =
      record->kind == kEntityKindCharacter ? static_cast<const CharacterRecord*>(record) : nullptr;
  // Characters with flag bit 0 set are treated like non-characters: yellow name, no relation or
  // title line, and no health widgets.
  const bool related = character && !(character->flags & 1u);
  uint32_t colour = kYellow;
  if (related) {
    colour = RelationColour(character->flags);
    // Flags 0x08 give index 2, so green and text 1586; flags 0x02 give index 0, which has no text.
    const uint32_t relation = kRelationText[(character->flags / 4) % 8];
    if (relation)
      PanelText(890, relation, colour);
    else
      m_pPanelUi->ClearText(890);
    m_pPanelUi->SetProgress(885, character->healthPercent);
    // The title line: the title text after its flag logo; without a title a player character's
    // guild name from the name cache.
    const uint32_t title = character->clanStringId;
    const NameEntry* guild = character->guildId ? m_Data.FindName(character->guildId, 0) : nullptr;
    char16_t text[256];
    const int n = title ? m_pSteps->GetText(title, text, 256, 0, nullptr) : 0;
    // A title id excludes the guild name even when its text comes back empty: the line is then
    // cleared. The guild name also needs a record with loadState 1 and a cached name.
    if (n > 0)
      m_pPanelUi->SetTextAfterIcon(889, GetFlagLogo(title), text, n, colour);
    else if (!title && record->loadState == 1 && guild)
      m_pPanelUi->SetText(889, guild->text, static_cast<int32_t>(std::min(guild->length, kNameUnits)), colour);
    else
      m_pPanelUi->ClearText(889);
  } else {
    m_pPanelUi->ClearText(889);
    m_pPanelUi->ClearText(890);
  }
  m_pPanelUi->SetText(884, record->name, std::clamp<int32_t>(record->nameLength, 0, kNameUnits), colour);
  m_pPanelUi->ShowWidget(885, related);
  m_pPanelUi->ShowWidget(886, related);
  // Anything that is not a character counts as state 0 and gets mark 888. At most one of the three
  // marks shows, and a state above 2 shows none.
  const uint8_t state = character ? EntityStateOf(*character) : 0;
  m_pPanelUi->ShowWidget(888, state == 0);
  m_pPanelUi->ShowWidget(887, state == 1);
  m_pPanelUi->ShowWidget(882, state == 2);
}

// The selection is checked against the table before it is used as an index; with nothing selected
// the widget is hidden. The text is set before the widget is shown, so an old name does not
// appear.
void CHXO_Game::RefreshReplyName() {
  const int32_t selected = m_Data.m_nChatNameSelected;
  if (selected < 0 || selected >= static_cast<int32_t>(CHXO_Data::kChatNames)) {
    m_pPanelUi->ShowWidget(879, 0);
    return;
  }
  const int32_t length = std::clamp<int32_t>(m_Data.m_ChatNameLengths[selected], 0, kNameUnits);
  m_pPanelUi->SetText(879, m_Data.m_ChatNames[selected], length, kWhite);
  m_pPanelUi->ShowWidget(879, 1);
}

uint32_t CHXO_Game::GuardedCharacterId() { return m_Panels.guardedId; }
void CHXO_Game::SetGuardHealth(uint32_t percent) { m_pPanelUi->SetProgress(1156, static_cast<int32_t>(percent)); }

void CHXO_Game::SetGuardState(uint32_t character, float rangeSquared, bool) {
  m_Panels.guardedId = character;
  m_Panels.guardRangeSquared = rangeSquared;
  // Forgets that the name was written, so the refresh writes name and health again even if the
  // same character is set twice. A character id of 0 makes the refresh close the window.
  m_Panels.guardShown = 0;
  RefreshGuardWindow();
}

void CHXO_Game::RefreshGuardWindow() {
  if (m_Panels.guardedId == 0) {
    if (m_pPanelUi->IsOpen(UIWIN_GUARD)) m_pPanelUi->Show(UIWIN_GUARD, 0);
    return;
  }
  if (!m_pPanelUi->IsOpen(UIWIN_GUARD)) m_pPanelUi->Show(UIWIN_GUARD, 1);
  const CharacterRecord* record = m_Data.FindCharacter(m_Panels.guardedId);
  // A character without a record or a handle counts as out of range. Both sides are squared
  // distances, so a range of 250 units must be given as 62500.
  const bool inRange = record && record->handle && DistanceSquaredToRecord(*record) <= m_Panels.guardRangeSquared;
  // The name may arrive after the guard state. Until it has a length, each refresh tries again;
  // once written, the name and this first health value are not set again until SetGuardState.
  if (record && !m_Panels.guardShown && record->nameLength > 0) {
    m_Panels.guardShown = 1;
    m_pPanelUi->SetText(1155, record->name, std::min<int32_t>(record->nameLength, kNameUnits), RelationColour(record->flags));
    m_pPanelUi->SetProgress(1156, record->healthPercent);
  }
  // The two range marks are opposites and are touched only when the answer changes, so repeated
  // refreshes do not set them needlessly.
  if (inRange != (m_Panels.guardInRange != 0)) {
    m_Panels.guardInRange = inRange;
    m_pPanelUi->ShowWidget(1159, inRange);
    m_pPanelUi->ShowWidget(1158, !inRange);
  }
}

// ---- Single texts and the journal list ---------------------------------------------------------

void CHXO_Game::ShowTwoValueInfo() {
  const OwnCharacterSheet& s = m_Data.m_Own.sheet;
  // Room for two texts of up to 256 units and the two units between them, 514 in all.
  char16_t text[520];
  int n = m_pSteps->GetText(606, text, 256, 1, &s.further[0]);
  // A failed text must not leave a negative n, which would index before the buffer.
  n = std::max(n, 0);
  // The separator is a backslash and the letter n as two units, not a line feed character.
  text[n++] = u'\\';
  text[n++] = u'n';
  const int m = m_pSteps->GetText(607, text + n, 256, 1, &s.further[1]);
  n += std::max(m, 0);
  m_pPanelUi->SetToolTip(331, text, n);
}

void CHXO_Game::ShowCameraModeText() {
  // Reads the mode from the configuration, so ResetCamera stores cameraMode before it calls this.
  // Text 423 is the one for the follow camera on, 424 for off.
  PanelText(kCameraModeCaption, m_Data.m_Config.cameraMode != 0 ? 423 : 424, kWhite);
  // The new text took the caption's tip: it comes back, telling what the caption shows and which
  // key switches it (a click on the caption does nothing).
  char16_t tip[128];
  const int n = m_pSteps->GetText(kCameraModeTip, tip, static_cast<int>(std::size(tip)), 0, nullptr);
  m_pPanelUi->SetToolTip(kCameraModeCaption, tip, std::max(n, 0));
}

void CHXO_Game::ShowChatChannelCaption(uint32_t chatMode, uint32_t channel) {
  // Any chat mode other than 1 or 2 uses widget 84.
  const uint32_t widget = chatMode == 1 ? 1054 : (chatMode == 2 ? 1073 : 84);
  PanelText(widget, ChatChannelCaption(channel), kWhite);
}

// ---- Ability lists -----------------------------------------------------------------------------

struct CHXO_Game::PagedList {
  // Pointers to members let one drawing and one paging routine serve all three lists: each names
  // where its first row and its count are kept, and the routines read or change them there.
  int32_t CHXO_PanelState::*first;
  AbilityEntry* entries;
  int32_t capacity;
  int32_t OwnCharacterSheet::*count;
  const hx::slots::ListRow* rows;  // the window's seven
  uint32_t countWidget;
  // Sent by PageAbilityList with the new first row when the page's last entry is not held.
  int (IHXO_Protocol::*request)(uint16_t);
  uint32_t tableKey;  // the entity tables' key of the list's entries
};

void CHXO_Game::RefreshAbilityList(const PagedList& list) {
  const OwnCharacterSheet& s = m_Data.m_Own.sheet;
  // Bounds the stored count by the table, so no row can index past the entries whatever the count
  // says.
  const int32_t count = std::clamp(s.*list.count, 0, list.capacity);
  const int32_t first = m_Panels.*list.first;
  for (uint32_t r = 0; r < hx::slots::kListRows; ++r) {
    const int64_t index = static_cast<int64_t>(first) + r;
    const hx::slots::ListRow& w = list.rows[r];
    const bool inTable = index >= 0 && index < count;
    const AbilityEntry* e = inTable ? &list.entries[index] : nullptr;
    if (!e || e->id == 0) {
      // Picture 0 marks an empty entry inside the list, 100 a row past its end. With a count of 10
      // and first at 7, rows 0 to 2 use entries 7 to 9 and the other four rows get picture 100.
      m_pPanelUi->SetPicture(w.icon, inTable ? 0 : 100);
      m_pPanelUi->ClearText(w.name);
      m_pPanelUi->ClearText(w.level);
      m_pPanelUi->EnableWidget(w.raise, 0);
      continue;
    }
    m_pPanelUi->SetPicture(w.icon, static_cast<int32_t>(e->a));
    m_pPanelUi->SetPictureFrame(w.icon, e->b);
    char16_t name[256];
    // Passes the buffer's capacity in and receives the name's length. On failure it is set to 0,
    // so the unfilled buffer is not read.
    uint32_t length = 256;
    if (!m_EntityTables.GetItemName(e->id, list.tableKey, name, &length)) length = 0;
    m_pPanelUi->SetText(w.name, name, static_cast<int32_t>(length), kWhite);
    PanelNumber(w.level, "%lld", e->level);
    m_pPanelUi->EnableWidget(w.raise, 1);
  }
  PanelNumber(list.countWidget, "%lld", count);
}

void CHXO_Game::PageAbilityList(const PagedList& list, int32_t back, int32_t step) {
  // A reference, so the new position stays in the panel state, where SendRaise also reads it.
  int32_t& first = m_Panels.*list.first;
  const int32_t count = m_Data.m_Own.sheet.*list.count;
  if (back == kPageBack) {
    if (first == 0) return;
    // A step back larger than what is left stops at 0: from 5 with a step of 7 the list goes to 0.
    first = first > step ? first - step : 0;
    RefreshAbilityList(list);
    return;
  }
  // Stops when the seven rows already reach the end. With first at 7, a count of 14 stays put,
  // while a count of 15 moves on.
  if (first + 7 >= count) return;
  first += step;
  const int64_t last = static_cast<int64_t>(first) + 6;
  // Judges the page by its seventh row alone, so a short last page with that entry empty is
  // requested too. The capacity test comes first and keeps the read inside the table.
  const bool lastEmpty = last >= list.capacity || list.entries[last].id == 0;
  // The position has already moved, but the rows are not drawn here when a request goes out.
  // Without a protocol object the page is drawn from what is held.
  if (lastEmpty && m_pProtocol) {
    (m_pProtocol.get()->*list.request)(static_cast<uint16_t>(first));
    return;
  }
  RefreshAbilityList(list);
}

// The numbering here is 0 stances, 1 skills and otherwise powers, which differs from SendRaise's 0
// skills, 1 powers, 2 stances. An index for one must not be passed to the other.
CHXO_Game::PagedList CHXO_Game::AbilityList(int32_t which) {
  OwnCharacterSheet& s = m_Data.m_Own.sheet;
  switch (which) {
    case 0:
      return {&CHXO_PanelState::firstStance, s.stances, OwnCharacterSheet::kStances, &OwnCharacterSheet::stanceCount,
              hx::slots::kStanceRows, 411, &IHXO_Protocol::SendStanceListRequest, 1};
    case 1:
      return {&CHXO_PanelState::firstSkill, s.skills, OwnCharacterSheet::kSkills, &OwnCharacterSheet::skillCount,
              hx::slots::kSkillRows, 458, &IHXO_Protocol::SendSkillListRequest, 3};
    default:
      return {&CHXO_PanelState::firstPower, s.powers, OwnCharacterSheet::kPowers, &OwnCharacterSheet::powerCount,
              hx::slots::kPowerRows, 505, &IHXO_Protocol::SendPowerListRequest, 2};
  }
}

void CHXO_Game::RefreshStanceList() { RefreshAbilityList(AbilityList(0)); }
// The cooldown display runs once after either list is drawn.
void CHXO_Game::RefreshSkillList() {
  RefreshAbilityList(AbilityList(1));
  UpdateCooldownIcons();
}
void CHXO_Game::RefreshPowerList() {
  RefreshAbilityList(AbilityList(2));
  UpdateCooldownIcons();
}
void CHXO_Game::PageStanceList(int32_t back, int32_t step) { PageAbilityList(AbilityList(0), back, step); }
void CHXO_Game::PageSkillList(int32_t back, int32_t step) { PageAbilityList(AbilityList(1), back, step); }
void CHXO_Game::PagePowerList(int32_t back, int32_t step) { PageAbilityList(AbilityList(2), back, step); }

namespace {
struct RaiseKind {
  uint16_t id;
  const char* line;
};
// Indexed by SendRaise's list number, so the order must match the arrays there. Each line takes
// exactly one unsigned value, the entry's id.
constexpr RaiseKind kRaises[3] = {
    {0x201E, "CLIENT:: Sent request to +1 a skill, SKILL=%u\n"},
    {0x201F, "CLIENT:: Sent request to +1 a power, POWER=%u\n"},
    {0x201D, "CLIENT:: Sent request to +1 a Stance, STANCE=%u\n"},
};
}  // namespace

// list 0 skills, 1 powers, 2 stances.
void CHXO_Game::SendRaise(uint32_t list, int32_t row) {
  const OwnCharacterSheet& s = m_Data.m_Own.sheet;
  // The parallel arrays share the order skills, powers, stances and are indexed without a check;
  // list must be 0 to 2, as the three Raise methods pass it.
  const AbilityEntry* entries[3] = {s.skills, s.powers, s.stances};
  const int32_t counts[3] = {s.skillCount, s.powerCount, s.stanceCount};
  const uint32_t capacity[3] = {OwnCharacterSheet::kSkills, OwnCharacterSheet::kPowers, OwnCharacterSheet::kStances};
  // The lists' first rows as their paging leaves them.
  const int32_t first[3] = {m_Panels.firstSkill, m_Panels.firstPower, m_Panels.firstStance};
  // Turns the row on screen into an entry: with first at 7, row 2 is entry 9. The sum is 64-bit so
  // that a large row cannot overflow.
  const int64_t index = int64_t{first[list]} + row;
  // The row is tested by itself because the index alone would not show the error: with first at 7,
  // row -1 gives entry 6, a valid one that is not on screen.
  if (row < 0 || index < 0 || index >= std::clamp<int32_t>(counts[list], 0, static_cast<int32_t>(capacity[list])))
    return;
  const uint32_t id = entries[list][index].id;
  if (id == 0) return;
  uint8_t payload[4];
  // The payload is the id alone, low byte first. The entry's level is not changed here.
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

// ---- The refresh after the hidden interface comes back ----------------------------------------

void CHXO_Game::RefreshRestoredUI() {
  RefreshHotBar();
  RefreshEffectIcons();
  UpdateHudBars(0);
  // This and the target panel are rebuilt from the data object, so they show the selection and
  // target as they are now.
  RefreshReplyName();
  RefreshTargetPanel();
}

void CHXO_GameUIOps::RefreshRestoredUI() { m_Game.RefreshRestoredUI(); }
