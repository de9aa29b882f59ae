/*
 * Exercises the chat filter with hand-written cases, damaged word files and a seeded random
 * comparison against a simple reference matcher. The fixture writes word files into the harness
 * folder, has the filter load them, and then filters text in place. For the comparison, a case
 * builds its word lists, generated lines go through both matchers, and results must agree unit for
 * unit. Both matchers draw mask characters from one global generator, so it has to be reseeded
 * before each of the two runs.
 */
#include "client/ui/ChatFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <ostream>
#include <random>
#include <string>

#include "platform/sys/Sys.h"
#include "tests/client/harness/Harness.h"
#include "tests/common/ChatFileWriters.h"

namespace {

using namespace hx::test;

// The range check comes before the narrowing cast, otherwise a wide unit such as 0x0121 would pass
// as '!' (0x21). Zero needs its own test because strchr also finds the terminator.
bool IsMask(char16_t c) { return c < 0x80 && std::strchr("!@#$%^&*()", static_cast<char>(c)) && c != 0; }

class ChatFilterTest : public ::testing::Test {
 protected:
  // Base and exception files are written even when their lists are empty, but the user file only
  // when it has words. Writing must come before LoadFilterFiles, which fills the filter from them.
  void Files(const std::vector<FilterWord>& base, const std::vector<FilterWord>& exceptions = {},
             const std::vector<FilterWord>& user = {}) {
    m_H.Folder().Write("filters.dat", FilterFileBytes(base).Str());
    m_H.Folder().Write("ignore.dat", FilterFileBytes(exceptions).Str());
    if (!user.empty()) m_H.Folder().Write("userflt.dat", FilterFileBytes(user).Str());
    m_Filter.LoadFilterFiles();
  }
  // Takes the text by value because FilterText masks in place; the caller's string stays available
  // for comparison.
  std::u16string Filter(std::u16string text) {
    m_Filter.FilterText(text.data(), static_cast<uint32_t>(text.size()));
    return text;
  }

  GameHarness m_H{false};
  CHXO_ChatFilter m_Filter;
};

// Units 0 to 5, "class ", must survive although "ass" occurs inside them, while the separate "ass"
// at 6 to 8 is masked.
TEST_F(ChatFilterTest, ExceptionWordProtectsTheBaseWordInside) {
  Files({{u"ass"}}, {{u"class"}});
  const std::u16string out = Filter(u"class ass");
  EXPECT_EQ(out.substr(0, 6), u"class ");
  for (int i = 6; i < 9; ++i) EXPECT_TRUE(IsMask(out[i])) << i;
}

// The capital form at units 5 to 7 stays because words with units outside ASCII are compared
// exactly. The lower-case form starting at 9 is masked.
TEST_F(ChatFilterTest, AsciiWordsMatchCaseBlindOtherWordsExactly) {
  Files({{u"DARN"}, {u"\u00e9t\u00e9"}});
  const std::u16string out = Filter(u"darn \u00c9T\u00c9 \u00e9t\u00e9");
  EXPECT_TRUE(IsMask(out[0]));
  EXPECT_EQ(out.substr(4, 5), u" \u00c9T\u00c9 ");
  EXPECT_TRUE(IsMask(out[9]));
}

// Reseeding with the same value must reproduce the same mask, which the corpus test below depends
// on.
TEST_F(ChatFilterTest, MaskingCharactersComeFromTheSeededGenerator) {
  Files({{u"abcdef"}});
  platform::SeedRand15(7);
  const std::u16string first = Filter(u"abcdef");
  platform::SeedRand15(7);
  EXPECT_EQ(Filter(u"abcdef"), first);
  for (char16_t c : first) EXPECT_TRUE(IsMask(c));
}

// Each "bad " takes four units, so the 256th word starts at 1020 and ends inside the limit, while
// the next starts at 1024 and must stay. The return value is the capped count, not the length
// passed in.
TEST_F(ChatFilterTest, OnlyTheFirst1024UnitsAreFiltered) {
  Files({{u"bad"}});
  std::u16string text;
  while (text.size() < 2000) text += u"bad ";
  text.resize(2000);
  EXPECT_EQ(m_Filter.FilterText(text.data(), 2000), 1024u);
  EXPECT_TRUE(IsMask(text[1020]));
  EXPECT_EQ(text.substr(1024, 4), u"bad ");
}

// Base words can be neither added again as user words, whatever their case, nor removed through
// the user calls.
TEST_F(ChatFilterTest, UserWordsAddRemoveAndLimit) {
  Files({{u"Base"}});
  EXPECT_EQ(m_Filter.AddUserEntry(u"base", 4), 0);  // equals a base word
  EXPECT_EQ(m_Filter.RemoveUserEntry(u"base", 4), 0);
  EXPECT_EQ(m_Filter.AddUserEntry(u"", 0), 0);
  // Builds 65 distinct words, "wAa" to "wCm" (64 / 26 = 2 gives 'C', 64 % 26 = 12 gives 'm'). The
  // last one exceeds the limit of 64, yet adding it still succeeds because the oldest entry makes
  // room.
  for (int i = 0; i < 65; ++i) {
    std::u16string w = u"w" + std::u16string(1, static_cast<char16_t>(u'A' + i / 26)) +
                       std::u16string(1, static_cast<char16_t>(u'a' + i % 26));
    ASSERT_EQ(m_Filter.AddUserEntry(w.data(), 3), 1) << i;
  }
  EXPECT_EQ(m_Filter.UserCount(), 64u);
  EXPECT_EQ(m_Filter.BaseCount(), 1u);
  const char16_t* texts[70];
  uint32_t lengths[70];
  ASSERT_EQ(m_Filter.ListUserEntries(texts, lengths, 70), 64u);
  EXPECT_EQ(std::u16string(texts[0], 3), u"wAb");  // the oldest, "wAa", went
  // Removal ignores ASCII case, so "WAB" takes out "wAb".
  EXPECT_EQ(m_Filter.RemoveUserEntry(u"WAB", 3), 1);
  EXPECT_EQ(m_Filter.UserCount(), 63u);
}

// An emptied list must be saved as a file with no entries. If saving were skipped, the old file
// would bring "gone" back at the next load.
TEST_F(ChatFilterTest, RemovingTheLastUserWordIsSaved) {
  Files({}, {}, {{u"gone"}});
  EXPECT_EQ(m_Filter.UserCount(), 1u);
  EXPECT_EQ(m_Filter.RemoveUserEntry(u"gone", 4), 1);
  ASSERT_TRUE(m_Filter.SaveUserFilter());
  EXPECT_EQ(m_H.Folder().Read("userflt.dat"), FilterFileBytes({}).Str());
  m_Filter.LoadFilterFiles();
  EXPECT_EQ(m_Filter.UserCount(), 0u);
}

TEST_F(ChatFilterTest, SaveWritesTheUserWordsInOrder) {
  Files({{u"base"}});
  m_Filter.AddUserEntry(u"one", 3);
  m_Filter.AddUserEntry(u"two", 3);
  ASSERT_TRUE(m_Filter.SaveUserFilter());
  EXPECT_EQ(m_H.Folder().Read("userflt.dat"), FilterFileBytes({{u"one"}, {u"two"}}).Str());
}

// One damaged or unusual base word file, with the number of entries that must still load from it.
struct BadFilterFile {
  const char* name;
  std::string bytes;
  uint32_t entries;
};

// Shows how far damage reaches: a wrong magic rejects the file, a different version does not, and
// an entry of length 0 or 257 is left out while its neighbour still counts. A declared count of
// 4000000000 must yield just the two entries present.
std::vector<BadFilterFile> BadFilterFiles() {
  const Bytes good = FilterFileBytes({{u"ab"}, {u"cd"}});
  std::vector<BadFilterFile> cases = {
      {"empty", "", 0},
      {"wrong magic", FilterFileBytes({{u"ab"}}, -1, 1, 0x12345678).Str(), 0},
      {"version 7", FilterFileBytes({{u"ab"}}, -1, 7).Str(), 1},
      {"entry cut", good.Cut(good.Size() - 1), 1},
      {"length 0", FilterFileBytes({{u""}, {u"ab"}}).Str(), 1},
      {"length 257", FilterFileBytes({{std::u16string(257, u'x')}, {u"ab"}}).Str(), 1},
      {"length 65535", FilterFileBytes({{u"ab", 65535}}).Str(), 0},
      {"huge count", FilterFileBytes({{u"ab"}, {u"cd"}}, 4000000000).Str(), 2},
  };
  // Each of these cuts ends before the first entry is complete, so nothing may load.
  for (size_t cut : {2, 4, 6, 8, 10, 12, 13}) cases.push_back({"header cut", good.Cut(cut), 0});
  return cases;
}

// Adds a parameter to the existing fixture through WithParamInterface, since TestWithParam would
// bring in a second ::testing::Test base.
class BadFilterFileTest : public ::testing::WithParamInterface<BadFilterFile>, public ChatFilterTest {};

TEST_P(BadFilterFileTest, ReadsOnlyWholeValidEntries) {
  m_H.Folder().Write("filters.dat", GetParam().bytes);
  m_Filter.LoadFilterFiles();
  EXPECT_EQ(m_Filter.BaseCount(), GetParam().entries);
  std::u16string text = u"ab cd xx";
  m_Filter.FilterText(text.data(), static_cast<uint32_t>(text.size()));  // never stuck on an empty word
}
INSTANTIATE_TEST_SUITE_P(Cases, BadFilterFileTest, ::testing::ValuesIn(BadFilterFiles()));

// ---- The word matcher against a plain scan of every word at every position ----

char16_t Fold(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

bool AllAscii(const char16_t* t, size_t n) {
  return std::all_of(t, t + n, [](char16_t c) { return c < 0x80; });
}

bool ReferenceMatches(const std::u16string& e, const char16_t* w, uint32_t p) {
  const size_t n = e.size();
  if (w[p] != e[0] && Fold(w[p]) != Fold(e[0])) return false;
  if (AllAscii(e.data(), n) && AllAscii(w + p, n)) {
    for (size_t i = 0; i < n; ++i) {
      if (Fold(w[p + i]) != Fold(e[i])) return false;
    }
    return true;
  }
  return std::memcmp(w + p, e.data(), n * sizeof(char16_t)) == 0;
}

// Exception words zero what they match, then filter words mask what they match, each word in
// list order scanning left to right.
uint32_t ReferenceFilter(const std::vector<std::u16string>& filters, const std::vector<std::u16string>& exceptions,
                         char16_t* text, uint32_t count) {
  count = std::min<uint32_t>(count, 1024);
  // Works on a copy in which zero marks protected units, so the original characters remain in text
  // for the final step.
  std::u16string w(text, count);
  for (const std::u16string& e : exceptions) {
    const uint32_t n = static_cast<uint32_t>(e.size());
    if (n == 0 || n > count) continue;
    // A match advances p by the word's length, so matches of one word never overlap: "aa" in "aaa"
    // matches at 0, then p is 2 and the scan ends.
    for (uint32_t p = 0; p + n <= count;) {
      if (ReferenceMatches(e, w.data(), p)) {
        std::fill(w.begin() + p, w.begin() + p + n, u'\0');
        p += n;
      } else {
        ++p;
      }
    }
  }
  // Later words see the masks left by earlier ones, so list order affects the result, and a word
  // made of mask characters can match a mask.
  for (const std::u16string& f : filters) {
    const uint32_t n = static_cast<uint32_t>(f.size());
    if (n == 0 || n > count) continue;
    for (uint32_t p = 0; p + n <= count;) {
      // Only the first unit is tested for zero. A word starting with zero therefore never matches,
      // but one with a zero further in, such as "a\0b", can.
      if (w[p] != 0 && ReferenceMatches(f, w.data(), p)) {
        // Draws one random number for each masked unit, left to right. The filter must draw in the
        // same order and number, or every later mask character would differ.
        for (uint32_t i = 0; i < n; ++i) w[p + i] = static_cast<char16_t>("!@#$%^&*()"[platform::Rand15() % 10]);
        p += n;
      } else {
        ++p;
      }
    }
  }
  // Units still zero were protected or were zero in the input, and both keep their original value.
  for (uint32_t i = 0; i < count; ++i) {
    if (w[i] != 0) text[i] = w[i];
  }
  return count;
}

using Rng = std::mt19937;

// Gives 0 to n - 1. n must be at least 1, because n - 1 would wrap around for zero.
uint32_t Pick(Rng& rng, uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng); }

// Both length bounds are inclusive. Repeating a character in the alphabet makes it more likely.
std::u16string Letters(Rng& rng, uint32_t minLength, uint32_t maxLength, const std::u16string& alphabet) {
  std::u16string w(minLength + Pick(rng, maxLength - minLength + 1), u' ');
  for (char16_t& c : w) c = alphabet[Pick(rng, static_cast<uint32_t>(alphabet.size()))];
  return w;
}

const std::u16string kLower = u"abcdefghijklmnopqrstuvwxyz";
const std::u16string kMixed = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
// Three upper and lower case pairs outside ASCII, which must not match each other, and two units
// without case.
const std::u16string kWide = u"\u00e9\u00c9\u00fc\u00dc\u0436\u0416\u4e2d\uac00";
const std::u16string kSymbols = u"!@#$%^&*() .,?-_'";

// The same word with its letters' case flipped at random.
std::u16string CaseVariant(Rng& rng, std::u16string w) {
  for (char16_t& c : w) {
    if (Pick(rng, 2) == 0) continue;
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    else if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    else if (c == u'\u00e9') c = u'\u00c9';
  }
  return w;
}

// One unit changed, dropped or doubled.
std::u16string NearMiss(Rng& rng, std::u16string w) {
  // Pick can't take a size of zero, so an empty word goes back unchanged.
  if (w.empty()) return w;
  const uint32_t at = Pick(rng, static_cast<uint32_t>(w.size()));
  switch (Pick(rng, 3)) {
    // The replacement may equal the old unit, so the result can still be a listed word. That does
    // no harm, since the expectation comes from the reference scan.
    case 0: w[at] = kMixed[Pick(rng, static_cast<uint32_t>(kMixed.size()))]; break;
    case 1: w.erase(at, 1); break;
    default: w.insert(at, 1, w[at]); break;
  }
  return w;
}

struct WordLists {
  std::vector<std::u16string> base;
  std::vector<std::u16string> exceptions;
  std::vector<std::u16string> user;  // added after loading
  std::vector<std::u16string> removed;  // user words removed half way through the corpus
};

// The lists come from a function so that they are built in the test body, from the same generator
// that then produces the corpus.
struct MatcherCase {
  const char* name;
  std::function<WordLists(Rng&)> lists;
  std::u16string textAlphabet;  // random text between the words
};

std::vector<std::u16string> RandomWords(Rng& rng, uint32_t count, uint32_t minLength, uint32_t maxLength,
                                        const std::u16string& alphabet) {
  std::vector<std::u16string> words;
  for (uint32_t i = 0; i < count; ++i) words.push_back(Letters(rng, minLength, maxLength, alphabet));
  return words;
}

// Exception words: listed words with letters around them.
std::vector<std::u16string> Around(Rng& rng, const std::vector<std::u16string>& words, uint32_t count) {
  std::vector<std::u16string> out;
  for (uint32_t i = 0; i < count; ++i) {
    // Either side may get zero letters, so an exception can equal the listed word itself and
    // protect it everywhere.
    const std::u16string& w = words[Pick(rng, static_cast<uint32_t>(words.size()))];
    out.push_back(Letters(rng, 0, 3, kLower) + w + Letters(rng, 0, 3, kLower));
  }
  return out;
}

std::vector<MatcherCase> MatcherCases() {
  return {
      {"letters",
       [](Rng& rng) {
         WordLists l;
         l.base = RandomWords(rng, 400, 3, 8, kMixed);
         l.exceptions = Around(rng, l.base, 60);
         l.user = RandomWords(rng, 20, 2, 6, kLower);
         return l;
       },
       kLower + u"  "},
      {"masking characters in words",
       [](Rng& rng) {
         WordLists l;
         // These words contain mask characters, so masks written for one word can form or complete
         // a match for a later one.
         l.base = {u"a$$", u"sh*t", u"@ss", u"!!", u"()", u"*", u"b!tch", u"$", u"%^"};
         for (const std::u16string& w : RandomWords(rng, 60, 2, 5, u"abcst*$@!()")) l.base.push_back(w);
         l.exceptions = {u"cla$$", u"(*)", u"glass"};
         l.user = {u"#", u"x&y"};
         return l;
       },
       u"abcst *$@!()#&^%"},
      {"wide units and zero units",
       [](Rng& rng) {
         WordLists l;
         l.base = RandomWords(rng, 80, 1, 4, kWide + u"abAB");
         for (const std::u16string& w : RandomWords(rng, 40, 2, 5, kLower.substr(0, 6))) l.base.push_back(w);
         // The explicit length keeps the embedded zero; a plain literal would end at "a".
         l.base.push_back(std::u16string(u"a\0b", 3));
         l.base.push_back(std::u16string(u"\0", 1));
         l.exceptions = Around(rng, l.base, 20);
         l.exceptions.push_back(std::u16string(u"c\0", 2));
         l.exceptions.push_back(u"\u00e9t\u00e9");
         return l;
       },
       kWide + u"abcdefAB \u00e9t" + std::u16string(1, u'\0')},
      {"overlapping and repeated words",
       [](Rng& rng) {
         WordLists l;
         // The leading "a" masks each unprotected a before the longer words get a turn, so a
         // matcher that prefers the longest word would give a different result.
         l.base = {u"a", u"aa", u"aaa", u"ab", u"ba", u"aba", u"AB", u"bab", u"abab", u"b"};
         for (const std::u16string& w : RandomWords(rng, 30, 2, 6, u"abAB")) l.base.push_back(w);
         l.exceptions = {u"aab", u"bba", u"aaaa", u"ABBA", u"ab"};
         l.user = {u"bb", u"baab"};
         return l;
       },
       u"abAB "},
      {"user words added past the limit and removed",
       [](Rng& rng) {
         WordLists l;
         l.base = RandomWords(rng, 100, 3, 6, kLower);
         l.exceptions = Around(rng, l.base, 10);
         l.user = RandomWords(rng, 80, 3, 5, kLower);  // the first ones are dropped again
         // With 80 words added and room for 64, up to the first 16 are pushed out, so starting at
         // 30 stays clear of them. The changed case also exercises case-blind removal.
         for (uint32_t i = 30; i < 80; i += 3) l.removed.push_back(CaseVariant(rng, l.user[i]));
         return l;
       },
       kLower + u" "},
  };
}

// GoogleTest finds this overload by the parameter's type and prints the case name in place of raw
// bytes.
void PrintTo(const MatcherCase& c, std::ostream* os) { *os << c.name; }

class FilterMatcherTest : public ::testing::WithParamInterface<MatcherCase>, public ChatFilterTest {
 protected:
  // The filter list as the filter keeps it: base words, then the user words in list order.
  std::vector<std::u16string> FilterList(const WordLists& l) {
    // The user words are read back from the filter instead of taken from the lists, because the
    // limit, refused words and removals change what it holds.
    std::vector<std::u16string> list = l.base;
    const char16_t* texts[80];
    uint32_t lengths[80];
    const uint32_t n = m_Filter.ListUserEntries(texts, lengths, 80);
    for (uint32_t i = 0; i < n; ++i) list.emplace_back(texts[i], lengths[i]);
    return list;
  }
};

std::vector<FilterWord> AsFilterWords(const std::vector<std::u16string>& words) {
  std::vector<FilterWord> out;
  for (const std::u16string& w : words) out.push_back({w});
  return out;
}

// A line of listed words, their case variants and near misses, random text and separators.
std::u16string CorpusLine(Rng& rng, const WordLists& l, const std::u16string& alphabet) {
  // About one line in ten has 900 to 1199 units, which falls on both sides of the 1024 limit; the
  // others have 1 to 200.
  const uint32_t target = Pick(rng, 10) == 0 ? 900 + Pick(rng, 300) : 1 + Pick(rng, 200);
  std::u16string line;
  while (line.size() < target) {
    // With all lists filled, about 25% of the picks are exceptions, 15% user words (3/4 of 1/5)
    // and 60% base words. The base list must not be empty, as it is the fallback.
    const std::vector<std::u16string>& from = (Pick(rng, 4) == 0 && !l.exceptions.empty()) ? l.exceptions
                                              : (Pick(rng, 5) == 0 && !l.user.empty())    ? l.user
                                                                                          : l.base;
    const std::u16string& word = from[Pick(rng, static_cast<uint32_t>(from.size()))];
    switch (Pick(rng, 5)) {
      case 0: line += word; break;
      case 1: line += CaseVariant(rng, word); break;
      case 2: line += NearMiss(rng, word); break;
      case 3: line += Letters(rng, 1, 6, alphabet); break;
      default: line += kSymbols[Pick(rng, static_cast<uint32_t>(kSymbols.size()))]; break;
    }
    if (Pick(rng, 2) == 0) line += u' ';
  }
  // Cuts the last piece to the exact length, so a line can end in the middle of a word and test
  // the matcher at the boundary.
  line.resize(target);
  return line;
}

TEST_P(FilterMatcherTest, FiltersEveryCorpusLineAsThePlainScanDoes) {
  Rng rng(20261215);
  const WordLists l = GetParam().lists(rng);
  Files(AsFilterWords(l.base), AsFilterWords(l.exceptions));
  for (const std::u16string& w : l.user) m_Filter.AddUserEntry(w.data(), static_cast<uint32_t>(w.size()));
  std::vector<std::u16string> filters = FilterList(l);
  constexpr uint32_t kLines = 3000;
  uint32_t changed = 0;
  for (uint32_t i = 0; i < kLines; ++i) {
    // Removes words from a filter already in use, so anything it prepared for matching has to
    // follow the change. The expected list must be rebuilt at the same moment.
    if (i == kLines / 2) {
      for (const std::u16string& w : l.removed) m_Filter.RemoveUserEntry(w.data(), static_cast<uint32_t>(w.size()));
      filters = FilterList(l);
    }
    const std::u16string line = CorpusLine(rng, l, GetParam().textAlphabet);
    const uint32_t count = static_cast<uint32_t>(line.size());
    std::u16string expected = line;
    std::u16string actual = line;
    // The line number serves as seed for both runs, so a failing line can be repeated without the
    // masks of the lines before it.
    platform::SeedRand15(i);
    const uint32_t expectedCount = ReferenceFilter(filters, l.exceptions, expected.data(), count);
    platform::SeedRand15(i);
    ASSERT_EQ(m_Filter.FilterText(actual.data(), count), expectedCount) << i;
    ASSERT_EQ(actual, expected) << "line " << i;
    changed += expected != line;
  }
  // The corpus has to mask lines to prove anything.
  EXPECT_GT(changed, kLines / 10);
}
INSTANTIATE_TEST_SUITE_P(WordLists, FilterMatcherTest, ::testing::ValuesIn(MatcherCases()),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores here, so
                           // "wide units and zero units" becomes "wide_units_and_zero_units".
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

}  // namespace
