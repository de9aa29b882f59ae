// The chat word filter: base words ("filters.dat") and the player's own words ("userflt.dat")
// are masked in chat and mail text unless they lie inside an exception word ("ignore.dat").
// The files are in the working folder. Main thread only.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "client/data/PoolList.h"

struct FilterEntry {
  // Not zero-filled when a pool block is made: every record is filled whole when it is taken.
  FilterEntry() {}
  static constexpr uint32_t kUnits = 256;
  static constexpr uint8_t kBase = 0;
  static constexpr uint8_t kUser = 1;
  static constexpr uint8_t kException = 2;
  char16_t text[kUnits];
  uint32_t length;  // 1 to 256
  uint8_t type;
  uint8_t flags;    // bit 0: every unit is ASCII
};

// Aho-Corasick automata over a word list: ASCII words are matched case-blind, the others
// exactly. Word ids are given by the caller.
class CHXO_FilterWordMatcher {
 public:
  void Clear();
  void Add(const char16_t* text, uint32_t length, bool ascii, uint32_t id);
  // Links the automata; needed after Add and before Find.
  void Build();
  // Appends (id, start) for every occurrence in text, overlapping ones included.
  void Find(const char16_t* text, uint32_t count, std::vector<std::pair<uint32_t, uint32_t>>& out) const;

 private:
  struct Node {
    uint32_t firstEdge = 0;
    uint32_t edgeCount = 0;
    uint32_t fail = 0;
    uint32_t outLink = 0;  // the nearest node on the fail chain that ends words, 0 for none
    uint32_t firstOut = 0;
    uint32_t outCount = 0;
    uint32_t depth = 0;
  };
  struct Automaton {
    std::vector<Node> nodes;
    std::vector<std::pair<char16_t, uint32_t>> edges;  // per node, sorted by unit
    std::vector<uint32_t> outs;
    // Building only: children and word ids per node.
    std::vector<std::vector<std::pair<char16_t, uint32_t>>> children;
    std::vector<std::vector<uint32_t>> ends;

    void Clear();
    void Insert(const char16_t* text, uint32_t length, bool fold, uint32_t id);
    void Build();
    uint32_t Next(uint32_t node, char16_t c) const;
    void Find(const char16_t* text, uint32_t count, bool fold, std::vector<std::pair<uint32_t, uint32_t>>& out) const;
  };
  Automaton m_Folded;
  Automaton m_Exact;
};

class CHXO_ChatFilter {
 public:
  static constexpr uint32_t kMagic = 0x049B1A9Du;
  static constexpr uint32_t kMaxUserWords = 64;
  static constexpr uint32_t kMaxText = 1024;

  CHXO_ChatFilter() = default;
  virtual ~CHXO_ChatFilter() = default;
  CHXO_ChatFilter(const CHXO_ChatFilter&) = delete;
  CHXO_ChatFilter& operator=(const CHXO_ChatFilter&) = delete;

  // Empties both lists and reads the three files.
  void LoadFilterFiles();
  // Appends the entries of one file. Entries of length 0 are refused, longer than 256 units
  // are skipped whole; the count is bounded by what the file holds.
  void ReadFilterFile(const char* name, uint8_t type);
  // Masks filter words in place in the first 1024 units; returns the units looked at.
  uint32_t FilterText(char16_t* text, uint32_t count);
  // 1 when added (an empty word or one already present is refused: 0). At most 64 user words.
  int AddUserEntry(const char16_t* text, uint32_t length);
  int RemoveUserEntry(const char16_t* text, uint32_t length);
  uint32_t ListUserEntries(const char16_t** texts, uint32_t* lengths, uint32_t max);
  // Writes the user words to "userflt.dat", also when none are left.
  bool SaveUserFilter();

  uint32_t BaseCount() const { return m_nBase; }
  uint32_t UserCount() const { return m_nUser; }
  uint32_t ExceptionCount() const { return m_nExceptions; }

 private:
  static bool Matches(const FilterEntry& e, const char16_t* w, uint32_t p);
  static void Fill(FilterEntry& e, const char16_t* text, uint32_t length, uint8_t type);
  bool Append(const char16_t* text, uint32_t length, uint8_t type);
  // One list's words in list order; words the automata cannot stand for are scanned one by one.
  struct Pass {
    CHXO_FilterWordMatcher matcher;
    std::vector<FilterEntry*> entries;
    std::vector<uint32_t> scanned;  // ids, ascending
  };
  static void BuildPass(Pass& pass, CHXO_PoolList<FilterEntry>& list, bool filterWords);
  void BuildMatchers();
  void RunPass(const Pass& pass, char16_t* w, uint32_t count, bool mask, bool* marked);

  CHXO_PoolList<FilterEntry> m_Filters;
  CHXO_PoolList<FilterEntry> m_Exceptions;
  uint32_t m_nBase = 0;
  uint32_t m_nUser = 0;
  uint32_t m_nExceptions = 0;
  Pass m_ExceptionPass;
  Pass m_FilterPass;
  bool m_bMatchersStale = true;
  std::vector<std::pair<uint32_t, uint32_t>> m_Found;
};
