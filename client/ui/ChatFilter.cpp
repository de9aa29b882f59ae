// The chat word filter and its files.
#include "client/ui/ChatFilter.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/sys/Sys.h"

namespace {

// Words from three files go into two lists, base and user words in one and exception words in the
// other, and every list change marks the matchers stale. The next FilterText call rebuilds them,
// then works on a copy of the text in two passes: exception words zero what they cover, then
// filter words mask what is left. Units that are zero at the end are not copied back, so protected
// text survives. With filter word "ham" and exception "shampoo", "shampoo ham" loses only its last
// three letters.
constexpr const char* kMaskCharacters = "!@#$%^&*()";

char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

// strchr also finds the terminator, so 0 is ruled out first. The 0x80 bound comes before the
// narrowing cast: U+0121 would otherwise be cut to 0x21 and pass as "!".
bool IsMaskCharacter(char16_t c) { return c != 0 && c < 0x80 && std::strchr(kMaskCharacters, static_cast<char>(c)); }

// Node 0 is the root and a valid target, so a missing edge needs a value of its own.
constexpr uint32_t kNoNode = UINT32_MAX;

}  // namespace

// Leaves the root alone as node 0. The vectors nodes, children and ends run in parallel by node
// index, so they are reset together.
void CHXO_FilterWordMatcher::Automaton::Clear() {
  nodes.assign(1, Node{});
  edges.clear();
  outs.clear();
  children.assign(1, {});
  ends.assign(1, {});
}

// Walks the trie from the root and adds nodes where the path ends. Words equal after folding end
// on one node, which then holds several ids. Build drops the building vectors, so inserting again
// after it needs a Clear first.
void CHXO_FilterWordMatcher::Automaton::Insert(const char16_t* text, uint32_t length, bool fold, uint32_t id) {
  if (nodes.empty()) Clear();
  uint32_t node = 0;
  for (uint32_t i = 0; i < length; ++i) {
    const char16_t c = fold ? FoldAscii(text[i]) : text[i];
    uint32_t next = kNoNode;
    for (const auto& [unit, child] : children[node]) {
      if (unit == c) next = child;
    }
    if (next == kNoNode) {
      next = static_cast<uint32_t>(nodes.size());
      Node added;
      added.depth = nodes[node].depth + 1;
      nodes.push_back(added);
      children.emplace_back();
      ends.emplace_back();
      children[node].emplace_back(c, next);
    }
    node = next;
  }
  ends[node].push_back(id);
}

// Binary search over the node's slice of edges, which works only once Build has sorted them.
uint32_t CHXO_FilterWordMatcher::Automaton::Next(uint32_t node, char16_t c) const {
  const Node& n = nodes[node];
  const auto first = edges.begin() + n.firstEdge;
  const auto last = first + n.edgeCount;
  const auto it = std::lower_bound(first, last, c, [](const auto& e, char16_t u) { return e.first < u; });
  return (it != last && it->first == c) ? it->second : kNoNode;
}

// Flattens the per-node lists into shared arrays that nodes address by offset and count, then
// links fail and outLink breadth first.
void CHXO_FilterWordMatcher::Automaton::Build() {
  if (nodes.empty()) Clear();
  edges.clear();
  outs.clear();
  for (size_t i = 0; i < nodes.size(); ++i) {
    std::sort(children[i].begin(), children[i].end());
    nodes[i].firstEdge = static_cast<uint32_t>(edges.size());
    nodes[i].edgeCount = static_cast<uint32_t>(children[i].size());
    edges.insert(edges.end(), children[i].begin(), children[i].end());
    nodes[i].firstOut = static_cast<uint32_t>(outs.size());
    nodes[i].outCount = static_cast<uint32_t>(ends[i].size());
    outs.insert(outs.end(), ends[i].begin(), ends[i].end());
  }
  // Breadth first: a node's fail target is shallower, so it is linked before the node.
  std::vector<uint32_t> queue;
  queue.reserve(nodes.size());
  // The root was flattened first, so its edges start at index 0. Its children keep fail 0, the
  // only shorter suffix they have.
  for (uint32_t e = 0; e < nodes[0].edgeCount; ++e) queue.push_back(edges[e].second);
  for (size_t head = 0; head < queue.size(); ++head) {
    const uint32_t u = queue[head];
    for (uint32_t e = nodes[u].firstEdge; e < nodes[u].firstEdge + nodes[u].edgeCount; ++e) {
      const auto [c, v] = edges[e];
      // The fail target is the longest proper suffix of v's path that is also a path in the trie.
      // With "she" and "he", the node for "sh" fails to "h", so "she" looks up "e" there and gets
      // "he".
      uint32_t f = nodes[u].fail;
      uint32_t target = Next(f, c);
      while (target == kNoNode && f != 0) {
        f = nodes[f].fail;
        target = Next(f, c);
      }
      if (target == kNoNode) target = 0;
      nodes[v].fail = target;
      // Skips fail nodes that end no word, so Find visits only nodes with something to report.
      nodes[v].outLink = nodes[target].outCount ? target : nodes[target].outLink;
      queue.push_back(v);
    }
  }
  children.clear();
  ends.clear();
}

void CHXO_FilterWordMatcher::Automaton::Find(const char16_t* text, uint32_t count, bool fold,
                                             std::vector<std::pair<uint32_t, uint32_t>>& out) const {
  if (nodes.size() <= 1) return;
  uint32_t s = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const char16_t c = fold ? FoldAscii(text[i]) : text[i];
    uint32_t t = Next(s, c);
    // Falls back to ever shorter suffixes without moving back in the text; at the root the unit is
    // simply passed over.
    while (t == kNoNode && s != 0) {
      s = nodes[s].fail;
      t = Next(s, c);
    }
    s = (t == kNoNode) ? 0 : t;
    // Link 0 can end this chain because BuildPass never inserts an empty word, so the root ends
    // none.
    for (uint32_t o = nodes[s].outCount ? s : nodes[s].outLink; o != 0; o = nodes[o].outLink) {
      const Node& n = nodes[o];
      // The depth is the word's length: "he" found at i = 2 in "she" starts at 2 + 1 - 2 = 1.
      for (uint32_t k = 0; k < n.outCount; ++k) out.emplace_back(outs[n.firstOut + k], i + 1 - n.depth);
    }
  }
}

void CHXO_FilterWordMatcher::Clear() {
  m_Folded.Clear();
  m_Exact.Clear();
}

void CHXO_FilterWordMatcher::Add(const char16_t* text, uint32_t length, bool ascii, uint32_t id) {
  (ascii ? m_Folded : m_Exact).Insert(text, length, ascii, id);
}

void CHXO_FilterWordMatcher::Build() {
  m_Folded.Build();
  m_Exact.Build();
}

// The results of the two automata are appended one after the other, not in id order; RunPass sorts
// them.
void CHXO_FilterWordMatcher::Find(const char16_t* text, uint32_t count,
                                  std::vector<std::pair<uint32_t, uint32_t>>& out) const {
  m_Folded.Find(text, count, true, out);
  m_Exact.Find(text, count, false, out);
}

// The automata find words in the text as it was before the pass. That is exact for a word that
// can only match units no earlier word of the pass changed: one with no zero unit (exception
// words zero what they match) and, among filter words, no masking character either. Other
// words are scanned in their turn.
void CHXO_ChatFilter::BuildPass(Pass& pass, CHXO_PoolList<FilterEntry>& list, bool filterWords) {
  pass.matcher.Clear();
  pass.entries.clear();
  pass.scanned.clear();
  for (FilterEntry* e = list.Head(); e; e = CHXO_PoolList<FilterEntry>::NextOf(e)) {
    // The id is the word's place in the list, and RunPass relies on that for its order. Empty
    // entries take an id too, so ids and entries stay aligned.
    const uint32_t id = static_cast<uint32_t>(pass.entries.size());
    pass.entries.push_back(e);
    if (e->length == 0) continue;
    // For example, filter word "a!" can match an "a" followed by a "!" that an earlier word's mask
    // has just put there, which a search made before the pass cannot see.
    const bool scan = std::any_of(e->text, e->text + e->length, [filterWords](char16_t c) {
      return c == 0 || (filterWords && IsMaskCharacter(c));
    });
    if (scan) {
      pass.scanned.push_back(id);
    } else {
      pass.matcher.Add(e->text, e->length, (e->flags & 1) != 0, id);
    }
  }
  pass.matcher.Build();
}

void CHXO_ChatFilter::BuildMatchers() {
  BuildPass(m_ExceptionPass, m_Exceptions, false);
  BuildPass(m_FilterPass, m_Filters, true);
  m_bMatchersStale = false;
}

// The length must be at most kUnits. Pool records start uninitialised, so the tail and every field
// are written here.
void CHXO_ChatFilter::Fill(FilterEntry& e, const char16_t* text, uint32_t length, uint8_t type) {
  std::memcpy(e.text, text, length * sizeof(char16_t));
  std::fill(e.text + length, std::end(e.text), u'\0');
  e.length = length;
  e.type = type;
  e.flags = std::all_of(text, text + length, [](char16_t c) { return c < 0x80; }) ? 1 : 0;
}

bool CHXO_ChatFilter::Append(const char16_t* text, uint32_t length, uint8_t type) {
  FilterEntry* e = (type == FilterEntry::kException ? m_Exceptions : m_Filters).Alloc();
  if (!e) return false;
  Fill(*e, text, length, type);
  (type == FilterEntry::kBase ? m_nBase : type == FilterEntry::kUser ? m_nUser : m_nExceptions)++;
  // The passes hold pointers to list entries, so any change to a list must set this before the
  // next FilterText.
  m_bMatchersStale = true;
  return true;
}

// The word at position p of w: case-blind on the low bytes when both are ASCII, else exact.
bool CHXO_ChatFilter::Matches(const FilterEntry& e, const char16_t* w, uint32_t p) {
  // The caller guarantees n units from p on.
  const uint32_t n = e.length;
  // Neither comparison can match when the first units differ both ways.
  if (w[p] != e.text[0] && FoldAscii(w[p]) != FoldAscii(e.text[0])) return false;
  // An ASCII word against a window with other units goes to the exact comparison, which then
  // fails.
  const bool ascii = (e.flags & 1) && std::all_of(w + p, w + p + n, [](char16_t c) { return c < 0x80; });
  if (ascii) {
    for (uint32_t i = 0; i < n; ++i) {
      if (FoldAscii(w[p + i]) != FoldAscii(e.text[i])) return false;
    }
    return true;
  }
  return std::memcmp(w + p, e.text, n * sizeof(char16_t)) == 0;
}

void CHXO_ChatFilter::LoadFilterFiles() {
  m_Filters.Clear();
  m_Exceptions.Clear();
  m_nBase = m_nUser = m_nExceptions = 0;
  m_bMatchersStale = true;
  ReadFilterFile("filters.dat", FilterEntry::kBase);
  ReadFilterFile("userflt.dat", FilterEntry::kUser);
  ReadFilterFile("ignore.dat", FilterEntry::kException);
}

// The layout is magic, version and count as 32-bit values, then for each word a 16-bit length and
// its units. A missing file or wrong magic adds nothing; a file cut short keeps the words read
// before the cut.
void CHXO_ChatFilter::ReadFilterFile(const char* name, uint8_t type) {
  std::vector<uint8_t> bytes;
  if (!platform::FileExists(name) || !platform::ReadWholeFile(name, bytes) || bytes.empty()) return;
  platform::ByteReader r(bytes.data(), bytes.size());
  if (r.U32() != kMagic) return;
  r.U32();  // version: any is accepted
  uint32_t count = r.U32();
  if (!r.Ok()) return;
  // Every entry takes at least its 2-byte length: a larger count stops at the file's end.
  count = std::min<uint32_t>(count, static_cast<uint32_t>(std::min<size_t>(r.Remaining() / 2, UINT32_MAX)));
  char16_t text[FilterEntry::kUnits];
  for (uint32_t i = 0; i < count; ++i) {
    const uint16_t length = r.U16();
    if (!r.Ok()) return;
    if (length == 0) continue;
    if (length > FilterEntry::kUnits) {
      // Steps over the units, two bytes each, so that the next read lands on a length.
      if (!r.Skip(size_t{length} * 2)) return;
      continue;
    }
    for (uint32_t j = 0; j < length; ++j) text[j] = static_cast<char16_t>(r.U16());
    if (!r.Ok()) return;
    Append(text, length, type);
  }
}

// Words of one pass in list order, each left to right without overlapping its own matches:
// exception words zero what they match, filter words mask it (a match starts on a unit that is
// not 0). marked[] notes the units the pass changed.
void CHXO_ChatFilter::RunPass(const Pass& pass, char16_t* w, uint32_t count, bool mask, bool* marked) {
  const auto change = [&](uint32_t p, uint32_t n) {
    for (uint32_t i = p; i < p + n; ++i) {
      // The remainder 10 matches the number of mask characters; change both together.
      w[i] = mask ? static_cast<char16_t>(kMaskCharacters[platform::Rand15() % 10]) : u'\0';
      marked[i] = true;
    }
  };
  m_Found.clear();
  pass.matcher.Find(w, count, m_Found);
  // Sorting by id, then start gives list order and, within a word, left to right.
  std::sort(m_Found.begin(), m_Found.end());
  size_t k = 0;
  size_t q = 0;
  // Merges two ascending id sequences. BuildPass puts a word in only one of them, so each id is
  // handled by one branch.
  while (k < m_Found.size() || q < pass.scanned.size()) {
    const uint32_t id = std::min(k < m_Found.size() ? m_Found[k].first : UINT32_MAX,
                                 q < pass.scanned.size() ? pass.scanned[q] : UINT32_MAX);
    const FilterEntry& e = *pass.entries[id];
    const uint32_t n = e.length;
    if (q < pass.scanned.size() && pass.scanned[q] == id) {
      ++q;
      if (n > count) continue;
      for (uint32_t p = 0; p + n <= count;) {
        // In the mask pass, a filter word that begins with a zero unit must not start on text an
        // exception has zeroed.
        if ((!mask || w[p] != 0) && Matches(e, w, p)) {
          change(p, n);
          p += n;
        } else {
          ++p;
        }
      }
      continue;
    }
    // A match on changed units is gone, also one overlapping this word's own earlier match.
    for (; k < m_Found.size() && m_Found[k].first == id; ++k) {
      const uint32_t p = m_Found[k].second;
      if (std::any_of(marked + p, marked + p + n, [](bool b) { return b; })) continue;
      change(p, n);
    }
  }
}

uint32_t CHXO_ChatFilter::FilterText(char16_t* text, uint32_t count) {
  if (!text) return 0;
  count = std::min(count, kMaxText);
  if (m_bMatchersStale) BuildMatchers();
  char16_t w[kMaxText];
  std::memcpy(w, text, count * sizeof(char16_t));
  bool zeroed[kMaxText] = {};
  RunPass(m_ExceptionPass, w, count, false, zeroed);
  // A fresh array: marks from the exception pass do not carry over, since the zeros in w already
  // keep the matcher off those units.
  bool masked[kMaxText] = {};
  RunPass(m_FilterPass, w, count, true, masked);
  for (uint32_t i = 0; i < count; ++i) {
    if (w[i] != 0) text[i] = w[i];
  }
  return count;
}

// The duplicate check covers base words as well and ignores ASCII case, so "Ham" is refused when
// "ham" is listed.
int CHXO_ChatFilter::AddUserEntry(const char16_t* text, uint32_t length) {
  if (!text || length == 0 || length > FilterEntry::kUnits) return 0;
  FilterEntry probe;
  Fill(probe, text, length, FilterEntry::kUser);
  for (FilterEntry* e = m_Filters.Head(); e; e = CHXO_PoolList<FilterEntry>::NextOf(e)) {
    if (e->length == length && Matches(*e, probe.text, 0)) return 0;
  }
  if (!Append(text, length, FilterEntry::kUser)) return 0;
  // The new word goes in first, so the count may reach 65 before the first user word in the list
  // is freed.
  if (m_nUser > kMaxUserWords) {
    for (FilterEntry* e = m_Filters.Head(); e; e = CHXO_PoolList<FilterEntry>::NextOf(e)) {
      if (e->type == FilterEntry::kUser) {
        m_Filters.Free(e);
        --m_nUser;
        m_bMatchersStale = true;
        break;
      }
    }
  }
  return 1;
}

// Base words are passed over, so asking for one returns 0. The file changes only through
// SaveUserFilter.
int CHXO_ChatFilter::RemoveUserEntry(const char16_t* text, uint32_t length) {
  if (!text || length == 0 || length > FilterEntry::kUnits) return 0;
  FilterEntry probe;
  Fill(probe, text, length, FilterEntry::kUser);
  for (FilterEntry* e = m_Filters.Head(); e; e = CHXO_PoolList<FilterEntry>::NextOf(e)) {
    if (e->type == FilterEntry::kUser && e->length == length && Matches(*e, probe.text, 0)) {
      m_Filters.Free(e);
      --m_nUser;
      m_bMatchersStale = true;
      return 1;
    }
  }
  return 0;
}

uint32_t CHXO_ChatFilter::ListUserEntries(const char16_t** texts, uint32_t* lengths, uint32_t max) {
  uint32_t n = 0;
  for (FilterEntry* e = m_Filters.Head(); e && n < max; e = CHXO_PoolList<FilterEntry>::NextOf(e)) {
    if (e->type != FilterEntry::kUser) continue;
    // Points into the list's own record, so it holds only while that entry stays listed. A
    // 256-unit word has no terminator: use the length.
    if (texts) texts[n] = e->text;
    if (lengths) lengths[n] = e->length;
    ++n;
  }
  return n;
}

bool CHXO_ChatFilter::SaveUserFilter() {
  platform::ByteWriter w;
  w.U32(kMagic);
  w.U32(1);
  // Written ahead of the words, so m_nUser must match the user entries in the list.
  w.U32(m_nUser);
  for (FilterEntry* e = m_Filters.Head(); e; e = CHXO_PoolList<FilterEntry>::NextOf(e)) {
    if (e->type != FilterEntry::kUser) continue;
    w.U16(static_cast<uint16_t>(e->length));
    for (uint32_t i = 0; i < e->length; ++i) w.U16(e->text[i]);
  }
  return w.Ok() && platform::WriteWholeFile("userflt.dat", w.Data(), w.Size());
}
