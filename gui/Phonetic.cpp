/*
 * Turns typed letters into characters picked from a table. HandleKey grows a short key, and each
 * change of the key goes through Refresh, which runs one table lookup into the table's single
 * result buffer and shows its first page. Select reads that same buffer later by page offset, so
 * buffer, candidate count and page have to stem from the same lookup. Characters leave through
 * Pass into the widget given with the last key. Lookups find nothing until Build has succeeded.
 */
#include "gui/Phonetic.h"

#include <algorithm>

#include "gui/GuiTypes.h"
#include "gui/TextArea.h"
#include "gui/TextBox.h"
#include "gui/Widget.h"

namespace {

bool IsLetter(char16_t c) { return c >= u'a' && c <= u'z'; }

// An empty key passes, because all_of holds for an empty range; Build therefore accepts entries
// without a key.
bool IsLetterKey(const std::u16string& key) {
  return std::all_of(key.begin(), key.end(), IsLetter);
}

}  // namespace

void PhoneticTable::Clear() {
  m_Entries.clear();
  m_EntryCount = 0;
  m_HasLetter.fill(0);
  m_FirstIndex.fill(0);
  m_Result[0] = 0;
}

bool PhoneticTable::Build(std::vector<PhoneticEntry> entries) {
  Clear();
  if (entries.size() < static_cast<size_t>(kLetters) || entries.size() > static_cast<size_t>(INT32_MAX)) return false;
  // LetterSymbol indexes the table by letter, so the entry at place i has to be exactly that one
  // letter.
  for (int32_t i = 0; i < kLetters; ++i)
    if (entries[static_cast<size_t>(i)].key != std::u16string(1, static_cast<char16_t>(u'a' + i))) return false;
  for (const PhoneticEntry& e : entries)
    if (!IsLetterKey(e.key)) return false;
  // Group the word entries by first letter; empty keys go last (lookups skip them).
  auto firstLetter = [](const PhoneticEntry& e) { return e.key.empty() ? kLetters : e.key[0] - u'a'; };
  // Find stops at the first entry of another letter, so each letter's entries must be adjacent.
  // The sort is stable because table order decides candidate order.
  std::stable_sort(entries.begin() + kLetters, entries.end(),
                   [&](const PhoneticEntry& a, const PhoneticEntry& b) { return firstLetter(a) < firstLetter(b); });
  for (PhoneticEntry& e : entries) {
    e.keyLength = static_cast<uint32_t>(e.key.size());
    e.candidateCount = static_cast<uint32_t>(e.candidates.size());
  }
  // Walks backwards so that the last write for a letter is its lowest index. With 'b' entries at
  // 30 to 32, the writes are 32, 31 and then 30, where Find has to start.
  for (size_t i = entries.size(); i-- > static_cast<size_t>(kLetters);) {
    const int32_t letter = firstLetter(entries[i]);
    if (letter >= kLetters) continue;
    m_HasLetter[static_cast<size_t>(letter)] = 1;
    m_FirstIndex[static_cast<size_t>(letter)] = static_cast<int32_t>(i);
  }
  m_Entries = std::move(entries);
  m_EntryCount = static_cast<int32_t>(m_Entries.size());
  return true;
}

std::u16string PhoneticTable::LetterSymbol(char16_t letter) const {
  if (IsLetter(letter) && static_cast<size_t>(letter - u'a') < m_Entries.size()) {
    const PhoneticEntry& e = m_Entries[static_cast<size_t>(letter - u'a')];
    if (!e.candidates.empty()) return e.candidates;
  }
  return std::u16string(1, letter);
}

// Scans only the group of the key's first letter and joins the candidates of matching entries in
// table order, keeping duplicates. The 26 letter entries are not searched, as the index covers
// only what follows them.
template <class Match>
int32_t PhoneticTable::Find(const char16_t* key, int32_t length, Match match) {
  int32_t written = 0;
  m_Result[0] = 0;
  if (!key || length <= 0 || !IsLetter(key[0])) return 0;
  const size_t letter = static_cast<size_t>(key[0] - u'a');
  if (!m_HasLetter[letter]) return 0;
  const std::u16string_view typed(key, static_cast<size_t>(length));
  for (size_t i = static_cast<size_t>(m_FirstIndex[letter]); i < m_Entries.size(); ++i) {
    const PhoneticEntry& e = m_Entries[i];
    if (e.key.empty()) continue;
    if (e.key[0] != key[0]) break;
    if (!match(std::u16string_view(e.key), typed)) continue;
    for (char16_t c : e.candidates) {
      // One unit is kept for the terminating zero.
      if (written >= kResultSize - 1) {
        m_Result[static_cast<size_t>(written)] = 0;
        return written;
      }
      m_Result[static_cast<size_t>(written++)] = c;
    }
  }
  m_Result[static_cast<size_t>(written)] = 0;
  return written;
}

int32_t PhoneticTable::FindByPrefix(const char16_t* key, int32_t length) {
  return Find(key, length, [](std::u16string_view entry, std::u16string_view typed) { return entry.starts_with(typed); });
}

int32_t PhoneticTable::FindExact(const char16_t* key, int32_t length) {
  return Find(key, length, [](std::u16string_view entry, std::u16string_view typed) { return entry == typed; });
}

// The first letter already agrees through the group, so typing "zg" finds an entry "zhang".
// Letters after the second are ignored.
int32_t PhoneticTable::FindByFirstAndLast(const char16_t* key, int32_t length) {
  // The entry ends with the typed key's second letter; a one-letter key waits for it.
  return Find(key, length, [](std::u16string_view entry, std::u16string_view typed) {
    return typed.size() >= 2 && entry.back() == typed[1];
  });
}

void CGUI_PhoneticInput::SetWidgets(CGUI_TextBox* keyBox, CGUI_TextBox* candidateBox, CGUI_Widget* frame) {
  m_pKeyBox = keyBox;
  m_pCandidateBox = candidateBox;
  m_pFrame = frame;
}

void CGUI_PhoneticInput::Reset() {
  m_KeyLength = 0;
  m_Key.fill(0);
  m_CandidateCount = 0;
  m_Page = 0;
  m_pTarget = nullptr;
  if (m_pKeyBox) m_pKeyBox->ClearText();
  if (m_pCandidateBox) m_pCandidateBox->ClearText();
}

int CGUI_PhoneticInput::HandleKey(char16_t character, CGUI_Widget* target) {
  if (!m_Active) return 0;
  if (m_pFrame) {
    CGUI_Widget* root = m_pFrame->GetParent();
    if (root && !root->GetChildList().empty() && root->GetChildList().back().get() != m_pFrame)
      root->MoveChildToEnd(m_pFrame);
  }
  m_pTarget = target;
  // Only the copy is normalised; Pass gets the character as typed, so '<' without a key arrives as
  // '<' and not as a comma.
  char16_t c = character;
  if (c == u'<') c = u',';
  else if (c == u'>') c = u'.';
  else if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  const bool hasKey = m_KeyLength > 0;
  if (IsLetter(c)) {
    // A seventh letter is dropped but still reported as used, so it does not reach the target as
    // text.
    if (m_KeyLength < kMaxKey) {
      m_Key[static_cast<size_t>(m_KeyLength++)] = c;
      m_Key[static_cast<size_t>(m_KeyLength)] = 0;
      Refresh();
    }
    return 1;
  }
  if (c == u' ') c = u'1';
  if (c >= u'0' && c <= u'9') {
    // With a key, a digit that matches no candidate, such as 0 or 9, is swallowed.
    if (hasKey) Select(c - u'0');
    else Pass(character);
    return 1;
  }
  if (c == u',') {
    if (!hasKey) {
      Pass(character);
    } else if (m_CandidateCount > 0 && m_Page > 0) {
      --m_Page;
      ShowPage();
    }
    return 1;
  }
  if (c == u'.') {
    if (!hasKey) {
      Pass(character);
    } else if (m_CandidateCount > 0 && HasNextPage()) {
      ++m_Page;
      ShowPage();
    }
    return 1;
  }
  if (!hasKey) return 0;
  Pass(character);
  return 1;
}

// Removing the last letter refreshes with length 0, which finds nothing and so empties both boxes.
int CGUI_PhoneticInput::RemoveKey() {
  if (m_KeyLength <= 0) return 0;
  m_Key[static_cast<size_t>(--m_KeyLength)] = 0;
  Refresh();
  return 1;
}

void CGUI_PhoneticInput::Refresh() {
  ShowKey();
  m_CandidateCount = 0;
  m_Page = 0;
  switch (m_Mode) {
    case kExact: m_CandidateCount = m_Table.FindExact(m_Key.data(), m_KeyLength); break;
    case kFirstAndLast: m_CandidateCount = m_Table.FindByFirstAndLast(m_Key.data(), m_KeyLength); break;
    default: m_CandidateCount = m_Table.FindByPrefix(m_Key.data(), m_KeyLength); break;
  }
  ShowPage();
}

void CGUI_PhoneticInput::ShowKey() {
  if (!m_pKeyBox) return;
  m_pKeyBox->ClearText();
  for (int32_t i = 0; i < m_KeyLength; ++i) {
    const std::u16string symbol = m_Table.LetterSymbol(m_Key[static_cast<size_t>(i)]);
    m_pKeyBox->InsertText(symbol.data(), static_cast<int32_t>(symbol.size()), 0);
  }
}

int32_t CGUI_PhoneticInput::PageFirst() const { return m_CandidateCount / kPageSize > 0 ? m_Page * kPageSize : 0; }

// Tells whether candidates follow the current page. 20 candidates give q = 2 and r = 4, so pages 0
// and 1 have a next page and page 2 has none; 16 give r = 0, so page 1 is the last.
bool CGUI_PhoneticInput::HasNextPage() const {
  const int32_t q = m_CandidateCount / kPageSize;
  const int32_t r = m_CandidateCount % kPageSize;
  return m_Page < q - 1 || (m_Page == q - 1 && r > 0);
}

void CGUI_PhoneticInput::ShowPage() {
  if (!m_pCandidateBox) return;
  m_pCandidateBox->ClearText();
  if (m_CandidateCount <= 0) return;
  std::u16string line;
  if (m_Page > 0) line += u'<';
  const int32_t first = PageFirst();
  const int32_t last = std::min(first + kPageSize, m_CandidateCount);
  const char16_t* result = m_Table.GetResult();
  for (int32_t i = first; i < last; ++i) {
    line += static_cast<char16_t>(u'1' + (i - first));
    line += u'.';
    line += result[i];
    line += u' ';
  }
  if (HasNextPage()) line += u'>';
  m_pCandidateBox->InsertText(line.data(), static_cast<int32_t>(line.size()), 0);
}

void CGUI_PhoneticInput::Select(int32_t digit) {
  if (digit < 1 || digit > kPageSize) return;
  const int32_t first = PageFirst();
  // The last page may be short: with 20 candidates on page 2, first is 16 and 4 remain, so digit 5
  // is ignored.
  if (std::min(first + kPageSize, m_CandidateCount) - first < digit) return;
  const char16_t chosen = m_Table.GetResult()[first + digit - 1];
  // Pass has to run before Reset, which clears the target.
  Pass(chosen);
  Reset();
}

// The kind decides the cast; a target that is neither a text box nor a text area gets nothing.
void CGUI_PhoneticInput::Pass(char16_t character) {
  if (!m_pTarget) return;
  if (m_pTarget->GetKind() == GUI_KIND_TEXTBOX)
    static_cast<CGUI_TextBox*>(m_pTarget)->InsertText(&character, 1, 0);
  else if (m_pTarget->GetKind() == GUI_KIND_TEXTAREA)
    static_cast<CGUI_TextArea*>(m_pTarget)->InsertText(&character, 1, 0);
}
