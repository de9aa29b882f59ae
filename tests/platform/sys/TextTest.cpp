// UTF-8, UTF-16 and code page 1252 conversions.
#include <string>

#include <gtest/gtest.h>

#include "platform/sys/Sys.h"

namespace {

// The name becomes the suffix of the test name, so it must be unique in its table and use only
// letters, digits and underscores.
struct UtfRow {
  const char* name;
  std::string utf8;
  std::u16string utf16;
};
void PrintTo(const UtfRow& row, std::ostream* os) { *os << row.name; }

// For the pair, U+1F600 less 0x10000 is 0xF600: its upper bits, 0x3D, give D83D and its low ten,
// 0x200, give DE00. The last row passes its length of 3, because a plain literal would end at the
// zero.
const UtfRow kUtfRows[] = {
    {"Ascii", "Hello", u"Hello"},
    {"Empty", "", u""},
    {"Latin", "caf\xC3\xA9", u"caf\u00E9"},
    {"Euro", "\xE2\x82\xAC", u"\u20AC"},
    {"Chinese", "\xE4\xBD\xA0\xE5\xA5\xBD", u"\u4F60\u597D"},
    {"SurrogatePair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
    {"EmbeddedZero", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
};

class UtfTable : public ::testing::TestWithParam<UtfRow> {};
TEST_P(UtfTable, ConvertsBothWays) {
  EXPECT_EQ(platform::Utf8ToUtf16(GetParam().utf8), GetParam().utf16);
  EXPECT_EQ(platform::Utf16ToUtf8(GetParam().utf16), GetParam().utf8);
}
INSTANTIATE_TEST_SUITE_P(Text, UtfTable, ::testing::ValuesIn(kUtfRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Checked in one direction only, since the replacement character does not tell which bytes it
// stood for.
struct BadUtf8Row {
  const char* name;
  std::string utf8;
  std::u16string utf16;
};
void PrintTo(const BadUtf8Row& row, std::ostream* os) { *os << row.name; }

// Each malformed sequence gives a single U+FFFD, not one per byte. C0 AF would decode to '/', ED
// A0 80 to the surrogate D800 and F4 90 80 80 to 0x110000, just past the last code point.
const BadUtf8Row kBadUtf8Rows[] = {
    {"StrayContinuation", "a\x80z", u"a\uFFFDz"},
    {"InvalidLead", "\xFF", u"\uFFFD"},
    {"TruncatedAtEnd", "\xE4\xBD", u"\uFFFD"},
    {"Overlong", "\xC0\xAF", u"\uFFFD"},
    {"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD"},
    {"BeyondUnicode", "\xF4\x90\x80\x80", u"\uFFFD"},
};

class BadUtf8Table : public ::testing::TestWithParam<BadUtf8Row> {};
TEST_P(BadUtf8Table, BecomesReplacementCharacters) {
  EXPECT_EQ(platform::Utf8ToUtf16(GetParam().utf8), GetParam().utf16);
}
INSTANTIATE_TEST_SUITE_P(Text, BadUtf8Table, ::testing::ValuesIn(kBadUtf8Rows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Text, LoneSurrogatesBecomeReplacementCharactersInUtf8) {
  EXPECT_EQ(platform::Utf16ToUtf8(std::u16string(u"a") + char16_t(0xD800)), "a\xEF\xBF\xBD");
  // The literal is split because 'b' is a hex digit and would otherwise be read as part of the
  // \xBD escape.
  EXPECT_EQ(platform::Utf16ToUtf8(std::u16string(1, char16_t(0xDC00)) + u"b"), "\xEF\xBF\xBD" "b");
}

struct CpRow {
  unsigned char byte;
  char16_t unit;
};
void PrintTo(const CpRow& row, std::ostream* os) { *os << "0x" << std::hex << int(row.byte); }

// Bytes from 0xA0 up keep their value as the UTF-16 unit, while most of 0x80 to 0x9F map
// elsewhere, such as 0x80 to U+20AC. The unassigned 0x81 and 0x9D map to the control codes of the
// same value, which lets them round-trip.
const CpRow kCpRows[] = {
    {0x41, u'A'},     {0x80, u'\u20AC'}, {0x8A, u'\u0160'}, {0x99, u'\u2122'}, {0x9F, u'\u0178'},
    {0xA0, u'\u00A0'}, {0xE9, u'\u00E9'}, {0xFF, u'\u00FF'}, {0x81, u'\u0081'}, {0x9D, u'\u009D'},
};

class Cp1252Table : public ::testing::TestWithParam<CpRow> {};
TEST_P(Cp1252Table, MapsBothWays) {
  std::string byte(1, static_cast<char>(GetParam().byte));
  EXPECT_EQ(platform::Cp1252ToUtf16(byte), std::u16string(1, GetParam().unit));
  EXPECT_EQ(platform::Utf16ToCp1252(std::u16string(1, GetParam().unit)), byte);
}
INSTANTIATE_TEST_SUITE_P(Text, Cp1252Table, ::testing::ValuesIn(kCpRows));

TEST(Text, EveryCp1252ByteRoundTrips) {
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(platform::Utf16ToCp1252(platform::Cp1252ToUtf16(all)), all);
  // Takes the longer route through UTF-8, so both 1252 decoders must agree on all 255 bytes.
  EXPECT_EQ(platform::Utf16ToCp1252(platform::Utf8ToUtf16(platform::Cp1252ToUtf8(all))), all);
}

// U+0100 is not approximated by a plain 'A'; each unmappable unit becomes one question mark.
TEST(Text, UnmappableCharactersBecomeQuestionMarks) {
  EXPECT_EQ(platform::Utf16ToCp1252(u"a\u4F60\u0100b"), "a??b");
}

TEST(Text, SixteenBitStringHelpers) {
  EXPECT_EQ(platform::U16Length(nullptr), 0u);
  EXPECT_EQ(platform::U16Length(u"abc"), 3u);
  // The filler shows where writing stops: a size of 3 holds "he" and its terminator, so the fourth
  // unit must remain '#'.
  char16_t out[4] = {u'#', u'#', u'#', u'#'};
  EXPECT_EQ(platform::U16Copy(out, 3, u"hello"), 2u);
  EXPECT_EQ(std::u16string(out), u"he");
  EXPECT_EQ(out[3], u'#');
  EXPECT_EQ(platform::U16Copy(out, 0, u"x"), 0u);
  // A null source counts as an empty string: the terminator is still written, replacing the 'h'
  // left by the first copy.
  EXPECT_EQ(platform::U16Copy(out, 4, nullptr), 0u);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(platform::U16Compare(u"abc", u"abc"), 0);
  EXPECT_LT(platform::U16Compare(u"abc", u"abd"), 0);
  EXPECT_GT(platform::U16Compare(u"abcd", u"abc"), 0);
  EXPECT_GT(platform::U16Compare(u"\u4F60", u"z"), 0);  // compared as unsigned units
}

}  // namespace
