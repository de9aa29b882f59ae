#include "client/ui/ChatFilter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/sys/Sys.h"
#include "tests/client/harness/Harness.h"
#include "tests/common/ChatFileWriters.h"

namespace {

using namespace hx::test;

bool IsMask(char16_t c) { return c < 0x80 && std::strchr("!@#$%^&*()", static_cast<char>(c)) && c != 0; }

class ChatFilterTest : public ::testing::Test {
 protected:
  void Files(const std::vector<FilterWord>& base, const std::vector<FilterWord>& exceptions = {},
             const std::vector<FilterWord>& user = {}) {
    m_H.Folder().Write("filters.dat", FilterFileBytes(base).Str());
    m_H.Folder().Write("ignore.dat", FilterFileBytes(exceptions).Str());
    if (!user.empty()) m_H.Folder().Write("userflt.dat", FilterFileBytes(user).Str());
    m_Filter.LoadFilterFiles();
  }
  std::u16string Filter(std::u16string text) {
    m_Filter.FilterText(text.data(), static_cast<uint32_t>(text.size()));
    return text;
  }

  GameHarness m_H{false};
  CHXO_ChatFilter m_Filter;
};

TEST_F(ChatFilterTest, ExceptionWordProtectsTheBaseWordInside) {
  Files({{u"ass"}}, {{u"class"}});
  const std::u16string out = Filter(u"class ass");
  EXPECT_EQ(out.substr(0, 6), u"class ");
  for (int i = 6; i < 9; ++i) EXPECT_TRUE(IsMask(out[i])) << i;
}

TEST_F(ChatFilterTest, AsciiWordsMatchCaseBlindOtherWordsExactly) {
  Files({{u"DARN"}, {u"\u00e9t\u00e9"}});
  const std::u16string out = Filter(u"darn \u00c9T\u00c9 \u00e9t\u00e9");
  EXPECT_TRUE(IsMask(out[0]));
  EXPECT_EQ(out.substr(4, 5), u" \u00c9T\u00c9 ");
  EXPECT_TRUE(IsMask(out[9]));
}

TEST_F(ChatFilterTest, MaskingCharactersComeFromTheSeededGenerator) {
  Files({{u"abcdef"}});
  platform::SeedRand15(7);
  const std::u16string first = Filter(u"abcdef");
  platform::SeedRand15(7);
  EXPECT_EQ(Filter(u"abcdef"), first);
  for (char16_t c : first) EXPECT_TRUE(IsMask(c));
}

TEST_F(ChatFilterTest, OnlyTheFirst1024UnitsAreFiltered) {
  Files({{u"bad"}});
  std::u16string text;
  while (text.size() < 2000) text += u"bad ";
  text.resize(2000);
  EXPECT_EQ(m_Filter.FilterText(text.data(), 2000), 1024u);
  EXPECT_TRUE(IsMask(text[1020]));
  EXPECT_EQ(text.substr(1024, 4), u"bad ");
}

TEST_F(ChatFilterTest, UserWordsAddRemoveAndLimit) {
  Files({{u"Base"}});
  EXPECT_EQ(m_Filter.AddUserEntry(u"base", 4), 0);  // equals a base word
  EXPECT_EQ(m_Filter.RemoveUserEntry(u"base", 4), 0);
  EXPECT_EQ(m_Filter.AddUserEntry(u"", 0), 0);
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
  EXPECT_EQ(m_Filter.RemoveUserEntry(u"WAB", 3), 1);
  EXPECT_EQ(m_Filter.UserCount(), 63u);
}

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

struct BadFilterFile {
  const char* name;
  std::string bytes;
  uint32_t entries;
};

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
  for (size_t cut : {2, 4, 6, 8, 10, 12, 13}) cases.push_back({"header cut", good.Cut(cut), 0});
  return cases;
}

class BadFilterFileTest : public ::testing::WithParamInterface<BadFilterFile>, public ChatFilterTest {};

TEST_P(BadFilterFileTest, ReadsOnlyWholeValidEntries) {
  m_H.Folder().Write("filters.dat", GetParam().bytes);
  m_Filter.LoadFilterFiles();
  EXPECT_EQ(m_Filter.BaseCount(), GetParam().entries);
  std::u16string text = u"ab cd xx";
  m_Filter.FilterText(text.data(), static_cast<uint32_t>(text.size()));  // never stuck on an empty word
}
INSTANTIATE_TEST_SUITE_P(Cases, BadFilterFileTest, ::testing::ValuesIn(BadFilterFiles()));

}  // namespace
