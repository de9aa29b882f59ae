/*
 * Checks the chat line queue: what it keeps when full, how it splits space between prefix and
 * text, and how lines are read back. Lines go in through Push; Rewind moves reading to the oldest
 * line, and each Pop then returns the next one until it gives 0.
 */
#include "client/ui/ChatQueue.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string Num(int i) {
  std::u16string s;
  for (char c : std::to_string(i)) s.push_back(static_cast<char16_t>(c));
  return s;
}

// After 200 pushes the first eight lines, "0" to "7", have been dropped, so reading starts at "8".
TEST(ChatQueueTest, KeepsTheNewest192OldestFirst) {
  CHXO_ChatQueue q;
  for (int i = 0; i < 200; ++i) {
    std::u16string t = Num(i);
    q.Push(t.data(), static_cast<int32_t>(t.size()), 1, nullptr, 0, 0);
  }
  EXPECT_EQ(q.Count(), 192u);
  q.Rewind();
  char16_t out[256];
  for (int i = 8; i < 200; ++i) {
    const uint32_t n = q.Pop(out, 256, nullptr, nullptr, nullptr);
    ASSERT_EQ(std::u16string(out, n), Num(i));
  }
  EXPECT_EQ(q.Pop(out, 256, nullptr, nullptr, nullptr), 0u);
}

// A text length of zero or less stores nothing, even when a prefix is supplied.
TEST(ChatQueueTest, EmptyPushStoresNothing) {
  CHXO_ChatQueue q;
  q.Push(u"a", 1, 1, nullptr, 0, 0);
  q.Push(u"", 0, 1, u"Bob: ", 5, 0);
  q.Push(u"x", -4, 1, nullptr, 0, 0);
  EXPECT_EQ(q.Count(), 1u);
}

// Pushing does not start reading; without a Rewind even a stored line is not returned.
TEST(ChatQueueTest, PopBeforeRewindOnAFreshQueueReturnsZero) {
  CHXO_ChatQueue q;
  char16_t out[4];
  EXPECT_EQ(q.Pop(out, 4, nullptr, nullptr, nullptr), 0u);
  q.Push(u"a", 1, 1, nullptr, 0, 0);
  EXPECT_EQ(q.Pop(out, 4, nullptr, nullptr, nullptr), 0u);
}

// Pop returns the 3 units it copied, while the prefix length still reports all 5.
TEST(ChatQueueTest, SmallMaxCopiesPartButReportsTheWholeLine) {
  CHXO_ChatQueue q;
  q.Push(u"hello", 5, 0x84, u"Bob: ", 5, 0xFF00FF00);
  q.Rewind();
  char16_t out[4];
  uint32_t kind = 0, prefix = 0, param = 0;
  EXPECT_EQ(q.Pop(out, 3, &kind, &prefix, &param), 3u);
  EXPECT_EQ(std::u16string(out, 3), u"Bob");
  EXPECT_EQ(kind, 0x84u);
  EXPECT_EQ(prefix, 5u);
  EXPECT_EQ(param, 0xFF00FF00u);
}

// A line holds 256 units and the prefix is stored first. With 200 and 100, the text keeps 56
// units; a prefix of 300 is cut to 256 and leaves the text none.
struct ShareCase {
  int32_t prefix;
  int32_t text;
  uint32_t total;
  uint32_t prefixStored;
};
class ChatQueueShareTest : public ::testing::TestWithParam<ShareCase> {};

TEST_P(ChatQueueShareTest, PrefixAndTextShareTheBuffer) {
  CHXO_ChatQueue q;
  const std::u16string prefix(static_cast<size_t>(GetParam().prefix), u'p');
  const std::u16string text(static_cast<size_t>(GetParam().text), u't');
  q.Push(text.data(), GetParam().text, 1, prefix.data(), GetParam().prefix, 0);
  q.Rewind();
  char16_t out[300];
  uint32_t prefixLength = 0;
  EXPECT_EQ(q.Pop(out, 300, nullptr, &prefixLength, nullptr), GetParam().total);
  EXPECT_EQ(prefixLength, GetParam().prefixStored);
}
INSTANTIATE_TEST_SUITE_P(Cases, ChatQueueShareTest,
                         ::testing::Values(ShareCase{200, 100, 256, 200}, ShareCase{5, 300, 256, 5},
                                           ShareCase{300, 10, 256, 256}, ShareCase{0, 82, 82, 0}));

TEST(ChatQueueTest, ClearEmptiesAndLinesCanFollow) {
  CHXO_ChatQueue q;
  q.Push(u"a", 1, 1, nullptr, 0, 0);
  q.Clear();
  EXPECT_EQ(q.Count(), 0u);
  q.Push(u"b", 1, 1, nullptr, 0, 0);
  q.Rewind();
  char16_t out[2];
  EXPECT_EQ(q.Pop(out, 2, nullptr, nullptr, nullptr), 1u);
  EXPECT_EQ(out[0], u'b');
}

}  // namespace
