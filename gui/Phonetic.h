// The GUI's own phonetic input: typed letters build a key of up to six letters, the matching
// characters of a phonetic table are shown in pages of eight, and a digit (or the space bar)
// puts one into the target text box. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CGUI_Manager;
class CGUI_Widget;
class CGUI_TextBox;

struct PhoneticEntry {
  uint32_t keyLength = 0;
  std::u16string key;
  uint32_t candidateCount = 0;
  std::u16string candidates;  // one candidate per UTF-16 unit
};

class PhoneticTable {
 public:
  static constexpr int32_t kResultSize = 5000;
  static constexpr int32_t kLetters = 26;

  // Takes the entries: the first 26 are the letters 'a' to 'z' (their candidates, when not
  // empty, are the symbol shown for the letter), the rest are grouped by first letter (kept in
  // order within a letter). False, and the table left empty, when a key holds anything but
  // 'a'-'z' or the letter entries are missing.
  bool Build(std::vector<PhoneticEntry> entries);
  void Clear();

  // Lookups with the typed key: the number of characters written to the result buffer (never
  // more than its size; further candidates are dropped).
  int32_t FindByPrefix(const char16_t* key, int32_t length);
  int32_t FindExact(const char16_t* key, int32_t length);
  int32_t FindByFirstAndLast(const char16_t* key, int32_t length);

  const char16_t* GetResult() const { return m_Result.data(); }
  int32_t GetEntryCount() const { return m_EntryCount; }
  // The symbol shown for a letter: its entry's candidates, or the letter itself.
  std::u16string LetterSymbol(char16_t letter) const;

 private:
  template <class Match>
  int32_t Find(const char16_t* key, int32_t length, Match match);

  std::vector<PhoneticEntry> m_Entries;
  int32_t m_EntryCount = 0;
  std::array<int32_t, kLetters> m_HasLetter{};
  std::array<int32_t, kLetters> m_FirstIndex{};
  std::array<char16_t, kResultSize> m_Result{};
};

class CGUI_PhoneticInput {
 public:
  static constexpr int32_t kMaxKey = 6;
  static constexpr int32_t kPageSize = 8;
  enum Mode : uint8_t { kPrefix = 0, kExact = 1, kFirstAndLast = 2 };

  CGUI_PhoneticInput() = default;
  CGUI_PhoneticInput(const CGUI_PhoneticInput&) = delete;
  CGUI_PhoneticInput& operator=(const CGUI_PhoneticInput&) = delete;

  int IsActive() const { return m_Active; }
  void SetActive(int flag) { m_Active = flag ? 1 : 0; }
  void SetListener(CGUI_Manager* manager) { m_pListener = manager; }
  CGUI_Manager* GetListener() const { return m_pListener; }
  void SetMode(uint8_t mode) { m_Mode = mode <= kFirstAndLast ? mode : uint8_t{kPrefix}; }
  PhoneticTable& GetTable() { return m_Table; }
  // The key box and candidate box (text boxes) and the frame window holding them; the frame's
  // parent is the root list it is brought to the front of.
  void SetWidgets(CGUI_TextBox* keyBox, CGUI_TextBox* candidateBox, CGUI_Widget* frame);

  // Nonzero when the key was used (inactive: 0).
  int HandleKey(char16_t character, CGUI_Widget* target);
  // Backspace: 1 when a letter was removed, 0 when the key was empty.
  int RemoveKey();
  void Reset();

  int32_t GetCandidateCount() const { return m_CandidateCount; }
  int32_t GetPage() const { return m_Page; }
  std::u16string GetKey() const { return std::u16string(m_Key.data(), static_cast<size_t>(m_KeyLength)); }

 private:
  void Refresh();
  void ShowKey();
  void ShowPage();
  int32_t PageFirst() const;
  bool HasNextPage() const;
  void Select(int32_t digit);
  void Pass(char16_t character);

  int32_t m_CandidateCount = 0;
  int32_t m_Page = 0;
  int32_t m_KeyLength = 0;
  std::array<char16_t, kMaxKey + 1> m_Key{};
  CGUI_Manager* m_pListener = nullptr;
  uint8_t m_Mode = kPrefix;
  PhoneticTable m_Table;
  CGUI_Widget* m_pTarget = nullptr;
  CGUI_TextBox* m_pKeyBox = nullptr;
  CGUI_TextBox* m_pCandidateBox = nullptr;
  CGUI_Widget* m_pFrame = nullptr;
  uint8_t m_Active = 0;
};
