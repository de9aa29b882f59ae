/*
 * Checks how a chat line is split into words at blanks and read back by index, as wide or narrow
 * text. SetLine replaces the stored line; the getters then return one word or everything from that
 * word on, with -1 for an index that has no word.
 */
#include "client/ui/ChatTokenizer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

void Set(CHXO_ChatTokenizer& t, const std::u16string& s) { t.SetLine(s.data(), static_cast<uint32_t>(s.size())); }

std::u16string Word(const CHXO_ChatTokenizer& t, uint32_t i, int32_t rest = 0, uint32_t max = 600) {
  char16_t out[600];
  const int32_t n = t.GetWordW(i, out, max, rest);
  return n < 0 ? u"<none>" : std::u16string(out, static_cast<size_t>(n));
}

TEST(ChatTokenizerTest, KeepsTheFirst512Units) {
  CHXO_ChatTokenizer t;
  Set(t, std::u16string(600, u'x'));
  EXPECT_EQ(Word(t, 0).size(), 512u);
}

TEST(ChatTokenizerTest, TwoBlanksGiveAnEmptyWord) {
  CHXO_ChatTokenizer t;
  Set(t, u"a  b");
  EXPECT_EQ(t.WordCount(), 3u);
  EXPECT_EQ(Word(t, 0), u"a");
  EXPECT_EQ(Word(t, 1), u"");
  EXPECT_EQ(Word(t, 2), u"b");
}

TEST(ChatTokenizerTest, SeventyWordsRecord64) {
  CHXO_ChatTokenizer t;
  std::u16string line;
  for (int i = 0; i < 70; ++i) line += (i ? u" w" : u"w");
  Set(t, line);
  EXPECT_EQ(t.WordCount(), 64u);
  EXPECT_EQ(Word(t, 63), u"w");
  EXPECT_EQ(Word(t, 64), u"<none>");
}

// The two trailing blanks create empty words, so index 4 exists but its remainder is empty.
TEST(ChatTokenizerTest, RestOfLineDropsTrailingBlanks) {
  CHXO_ChatTokenizer t;
  Set(t, u"tell bob hi there  ");
  EXPECT_EQ(Word(t, 1, 1), u"bob hi there");
  EXPECT_EQ(Word(t, 4, 1), u"");
}

// An empty line still has a word 0 of length 0, and reading it leaves the buffer untouched,
// without even a terminator.
TEST(ChatTokenizerTest, EmptyLineWritesNothing) {
  CHXO_ChatTokenizer t;
  Set(t, u"");
  char out[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(t.GetWordA(0, out, 3, 0), 0);
  EXPECT_EQ(out[0], '#');
  EXPECT_EQ(t.GetWordA(1, out, 3, 0), -1);
}

// 0x0141 is reduced to 0x41. The maximum excludes the terminator, so a limit of 2 also writes
// out[2] and the buffer needs one extra place.
TEST(ChatTokenizerTest, GetWordAKeepsTheLowByteAndTerminates) {
  CHXO_ChatTokenizer t;
  Set(t, u"A\u0141B c");
  char out[8];
  EXPECT_EQ(t.GetWordA(0, out, 7, 0), 3);
  EXPECT_EQ(out[1], '\x41');
  EXPECT_EQ(out[3], '\0');
  EXPECT_EQ(t.GetWordA(0, out, 2, 0), 2);
  EXPECT_EQ(out[2], '\0');
}

TEST(ChatTokenizerTest, ShortLineAfterALongOneGainsNoOldWords) {
  CHXO_ChatTokenizer t;
  Set(t, u"invite somebody now please");
  Set(t, u"invite");
  EXPECT_EQ(t.WordCount(), 1u);
  EXPECT_EQ(Word(t, 1), u"<none>");
  EXPECT_EQ(Word(t, 0, 1), u"invite");
}

// The zero at index 3 ends the line despite the given length of 6, so "c" is neither counted nor
// part of the remainder.
TEST(ChatTokenizerTest, NulEndsTheWords) {
  CHXO_ChatTokenizer t;
  const char16_t line[] = {u'a', u' ', u'b', 0, u' ', u'c'};
  t.SetLine(line, 6);
  EXPECT_EQ(t.WordCount(), 2u);
  EXPECT_EQ(Word(t, 1, 1), u"b");
}

}  // namespace
