// The journal window: quests, the story lines and the war entries, the war list tagged by line
// and an entry's details in the info window. War entries are read from the war diary the list
// messages fill, or, for a game master, from the game masters' war list. Also the quest whose text
// is awaited.
#include <algorithm>
#include <cstdio>

#include "client/game/Game.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kCyan = 0xFF00FFFFu;
constexpr uint32_t kGameMasterFlag = 0x8000u;
constexpr uint32_t kJournalArea = 623;
constexpr uint32_t kClanTextBase = 55000;

// A code outside 1 to 3, 0 included, gives white.
uint32_t StoryColour(uint8_t code) {
  switch (code) {
    case 1: return 0xFFFFFF00u;
    case 2: return 0xFF00FF00u;
    case 3: return 0xFFFF0000u;
    default: return kWhite;
  }
}

}  // namespace

// Fills out from one of two sources, chosen by the game master flag, and returns how many entries
// it wrote. FillJournalList and ShowJournalEntryDetails both read through here, so they see the
// same order and a line number from one can be found again by the other.
int32_t CHXO_Game::JournalEntries(JournalEntry out[QuestJournalData::kDiary]) {
  int32_t count = 0;
  if (m_Data.m_Own.flags & kGameMasterFlag) {
    // out has room for kDiary entries, so a longer war list is cut there.
    const uint32_t n = std::min<uint32_t>(m_WarList.count, QuestJournalData::kDiary);
    for (uint32_t i = 0; i < n; ++i)
      out[count++] = JournalEntry{m_WarList.e[i], {m_WarList.a[i], m_WarList.b[i]}, m_WarList.c[i], m_WarList.f[i],
                                  m_WarList.d[i]};
    return count;
  }
  // The diary's records after the message's count are zero.
  for (const WarDiaryRecord& r : m_Data.m_Journal.diary) {
    // An empty record ends the list, so records must be stored without gaps: one after an empty
    // record would not be seen. Only a, b and d decide this.
    if (r.a == 0 && r.b == 0 && r.d == 0) break;
    out[count++] = JournalEntry{r.d, {r.a, r.b}, r.c, r.e, r.flags};
  }
  return count;
}

// Type 4 has one clan and shows its text alone; the other types put two clan texts into text 2359.
// Ids 3 and 7 become texts 55003 and 55007. A result of 0 or less means the entry has no line.
int CHXO_Game::JournalEntryText(const JournalEntry& entry, char16_t* out, int capacity) {
  if (entry.type == 4) return m_pSteps->GetText(entry.ids[0] + kClanTextBase, out, capacity, 0, nullptr);
  const uint32_t args[2] = {entry.ids[0] + kClanTextBase, entry.ids[1] + kClanTextBase};
  return m_pSteps->GetText(2359, out, capacity, 2, args);
}

int32_t CHXO_Game::FillJournalList() {
  m_pPanelUi->ClearText(kJournalArea);
  JournalEntry entries[QuestJournalData::kDiary];
  const int32_t count = JournalEntries(entries);
  int32_t line = 0;
  for (int32_t i = 0; i < count; ++i) {
    // Two units for the dash and blank plus 256 for the text, hence the offset and the n + 2
    // below.
    char16_t text[258] = {u'-', u' '};
    const int n = JournalEntryText(entries[i], text + 2, 256);
    if (n <= 0) continue;
    // The tag counts drawn lines from 1, not entries: if the second of three entries has no text,
    // the third gets tag 2.
    m_pPanelUi->AppendText(kJournalArea, text, n + 2, kGreen, ++line);
    m_pPanelUi->EndLine(kJournalArea);
  }
  return line;
}

// Turns a tag set by FillJournalList back into an entry. The entries are read again here, so the
// tag fits only while the data is as it was when the list was drawn.
void CHXO_Game::ShowJournalEntryDetails(int32_t line) {
  if (line < 1) return;
  JournalEntry entries[QuestJournalData::kDiary];
  const int32_t count = JournalEntries(entries);
  // Lines are numbered over the entries that showed a text.
  int32_t shown = 0;
  const JournalEntry* entry = nullptr;
  char16_t text[256];
  // The text is built only to learn whether the entry was drawn; the counter rises on a positive
  // length alone, which repeats the numbering of FillJournalList.
  for (int32_t i = 0; i < count && !entry; ++i)
    if (JournalEntryText(entries[i], text, 256) > 0 && ++shown == line) entry = &entries[i];
  if (!entry) return;
  auto add = [&](uint32_t id, uint32_t colour, uint32_t n, const uint32_t* args, bool first) {
    // Reuses the text buffer of the search above. A length of 0 or less is passed on as 0, since a
    // negative one would turn into a huge unsigned count.
    const int length = m_pSteps->GetText(id, text, 256, n, args);
    AddInfoText(text, length > 0 ? static_cast<uint32_t>(length) : 0, colour, 0, first);
  };
  const uint32_t ids[2] = {entry->ids[0] + kClanTextBase, entry->ids[1] + kClanTextBase};
  if (entry->type == 4)
    add(ids[0], kGreen, 0, nullptr, true);
  else
    add(2359, kGreen, 2, ids, true);
  // The type's name goes in as a text id: type 2 passes 2365 to text 2360. Other types get no such
  // line.
  static constexpr uint32_t kTypeTexts[4] = {2364, 2365, 2366, 1501};
  if (entry->type >= 1 && entry->type <= 4) add(2360, kWhite, 1, &kTypeTexts[entry->type - 1], false);
  add(2361, kWhite, 1, &entry->value, false);
  // States 1 to 3 give 2367 to 2369, anything else 2370.
  const uint32_t stateText = entry->state >= 1 && entry->state <= 3 ? 2366 + entry->state : 2370;
  add(2362, kWhite, 1, &stateText, false);
  add(2363, kWhite, 1, &entry->further, false);
  OpenInfoWindow();
}

void CHXO_Game::ShowEntryDetailsGM(int32_t line) {
  if (m_Data.m_Own.flags & kGameMasterFlag) ShowJournalEntryDetails(line);
}

void CHXO_Game::JournalLine(uint32_t textId, uint32_t colour, uint32_t count, const uint32_t* args, const char* prefix) {
  char16_t text[300];
  int n = 0;
  // At most 40 prefix units plus 256 of text stay within the 300 of the buffer.
  for (; prefix && prefix[n] && n < 40; ++n) text[n] = static_cast<char16_t>(static_cast<uint8_t>(prefix[n]));
  const int length = m_pSteps->GetText(textId, text + n, 256, count, args);
  // A missing text drops the line only when there is no prefix either.
  if (length <= 0 && n == 0) return;
  m_pPanelUi->AppendText(kJournalArea, text, n + std::max(length, 0), colour, -1);
  m_pPanelUi->EndLine(kJournalArea);
}

void CHXO_Game::RefreshJournalWindow(int32_t mode) {
  // Mode 2 draws the war list, mode 1 the dynamic quests and any other mode the story lines.
  if (mode == 2) {
    if (FillJournalList() == 0) JournalLine(1023, kWhite, 0, nullptr, nullptr);
    return;
  }
  m_pPanelUi->ClearText(kJournalArea);
  const QuestJournalData& j = m_Data.m_Journal;
  if (mode == 1) {
    for (uint32_t i = 0; i < QuestJournalData::kDynamic && j.dynamicQuests[i] != 0; ++i) {
      char16_t text[256];
      const int n = m_pSteps->GetText(j.dynamicQuests[i], text, 256, QuestJournalData::kDynamicArgs, j.dynamicArgs[i]);
      uint32_t colour = kWhite;
      // Asked straight after GetText and before empty texts are skipped, so each text here is
      // paired with one colour request.
      if (!TakeExpandColour(&colour)) colour = kWhite;
      if (n <= 0) continue;
      m_pPanelUi->AppendText(kJournalArea, text, n, colour, -1);
      m_pPanelUi->EndLine(kJournalArea);
    }
    return;
  }
  const uint32_t start = j.storyStart;
  uint32_t shown = 0;
  for (uint32_t i = 0; i < QuestJournalData::kStory && j.storyTextIds[i] != 0; ++i) {
    char prefix[16];
    // storyStart counts from 0 and the shown numbers from 1: with a start of 22 the first line
    // reads "23) ".
    std::snprintf(prefix, sizeof prefix, "%u) ", start + i + 1);
    JournalLine(j.storyTextIds[i], StoryColour(j.storyColours[i]), 0, nullptr, prefix);
    ++shown;
  }
  if (shown == 0) return;
  m_pPanelUi->EndLine(kJournalArea);
  // First number, last number and total: a start of 22 with 5 lines gives 23 and 27.
  const uint32_t args[3] = {start + 1, start + shown, j.storyTotal};
  JournalLine(603, kCyan, 3, args, nullptr);
}

// ---- The quest whose text is awaited -----------------------------------------------------

bool CHXO_Game::PendingQuestTitle(uint32_t* titleTextId, uint32_t* kind) {
  // 0 means no quest is awaited; without this test it could match a row whose id is 0.
  if (m_dwAwaitedQuest == 0) return false;
  const QuestJournalData& j = m_Data.m_Journal;
  for (uint32_t i = 0; i < QuestJournalData::kStory; ++i) {
    // Rows without a text id are passed over, not taken as the end of the list.
    if (j.storyIds[i] != m_dwAwaitedQuest || j.storyTextIds[i] == 0) continue;
    if (titleTextId) *titleTextId = j.storyTextIds[i];
    if (kind) *kind = j.storyColours[i];
    return true;
  }
  return false;
}

void CHXO_Game::ClearPendingQuest() { m_dwAwaitedQuest = 0; }
