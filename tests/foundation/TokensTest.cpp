// Token reader, path helpers and name hash.
#include "foundation/Tokens.h"

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Every token of a text, reading as the loaders do (advance by the returned offset).
std::vector<std::string> ReadAll(const std::string& text, uint32_t length) {
  std::vector<std::string> tokens;
  char token[256];
  uint32_t pos = 0;
  while (pos < length) {
    // The remaining length shrinks as pos grows, so a read never runs past the length the row
    // asked for.
    uint32_t step = GetToken(text.data() + pos, token, length - pos);
    // A step of 0 means no token is left, and the buffer must then hold an empty string. Without
    // the break, pos would stop moving and the loop would never end.
    if (step == 0) {
      EXPECT_STREQ(token, "");
      break;
    }
    tokens.emplace_back(token);
    pos += step;
  }
  return tokens;
}

// One text and the tokens it must give. A length of 0 or more makes the reader stop early, even
// inside a word.
struct TokenRow {
  const char* name;
  std::string text;
  std::vector<std::string> tokens;
  int length = -1;  // -1: the whole text
};
// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in
// failures instead of a dump of its bytes.
void PrintTo(const TokenRow& row, std::ostream* os) { *os << row.name; }

// Two slashes open a comment only where a token would start, so "a//b" stays one word. A comment
// runs to CR LF: in "x\n// c\ny" the bare LF separates tokens but does not end the comment, so y
// is swallowed. A length of 5 on "abc def" leaves "abc d", hence the tokens "abc" and "d".
const TokenRow kTokenRows[] = {
    {"CommentLineThenWordAndNumber", "  // note\r\nword 42", {"word", "42"}},
    {"CommentWithoutLineEnd", "// only a comment", {}},
    {"SlashesInsideAWord", "a//b c", {"a//b", "c"}},
    {"AllWhitespaceKinds", "\tone\r\n\ttwo\n three ", {"one", "two", "three"}},
    {"CommentAfterToken", "x // rest of line\r\ny", {"x", "y"}},
    {"CommentLineAfterALineEnd", "x\r\n// c\r\n\t// d\r\ny", {"x", "y"}},
    {"CommentsOnConsecutiveLines", "// a\r\n  // b\r\nz", {"z"}},
    {"CommentEndsOnlyAtCrLf", "x\n// c\ny", {"x"}},
    {"Empty", "", {}},
    {"OnlyWhitespace", "  \r\n\t ", {}},
    {"SingleCharacter", "a", {"a"}},
    {"LoneSlash", "/", {"/"}},
    {"TwoSlashesAlone", "//", {}},
    {"SpacedSlashes", "/ /", {"/", "/"}},
    {"TokenRunsToTheEnd", "abc", {"abc"}},
    {"LengthCutsTheText", "abc def", {"abc", "d"}, 5},
    {"ZeroLength", "abc", {}, 0},
};

class GetTokenTable : public ::testing::TestWithParam<TokenRow> {};

TEST_P(GetTokenTable, YieldsTheExpectedTokens) {
  const TokenRow& row = GetParam();
  uint32_t length = row.length < 0 ? static_cast<uint32_t>(row.text.size()) : static_cast<uint32_t>(row.length);
  EXPECT_EQ(ReadAll(row.text, length), row.tokens);
  // CountTokens has to agree with a full read over the same text and length, including the rows
  // where a comment or the length cuts the text short.
  EXPECT_EQ(CountTokens(row.text.data(), length), row.tokens.size());
}

// Row names become part of the test names, so they must be unique and made of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(Tokens, GetTokenTable, ::testing::ValuesIn(kTokenRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The 256-byte buffer holds 255 characters and the terminator. The returned step is still 300,
// which lands on the space before y; a step of 255 would make the other 45 x's come back as a
// second token.
TEST(GetToken, LongTokenIsCutTo255AndTheNextCallStartsAfterAllOfIt) {
  std::string text = std::string(300, 'x') + " y";
  char token[256];
  uint32_t step = GetToken(text.data(), token, static_cast<uint32_t>(text.size()));
  EXPECT_EQ(step, 300u);
  EXPECT_EQ(std::string(token), std::string(255, 'x'));
  EXPECT_EQ(ReadAll(text, static_cast<uint32_t>(text.size())), (std::vector<std::string>{std::string(255, 'x'), "y"}));
}

TEST(GetToken, NeverWritesPastTheCallersCapacity) {
  const char text[] = "abcdefghijkl next";
  char buffer[16];
  std::memset(buffer, '#', sizeof(buffer));
  // With capacity 8 the buffer takes seven characters and a terminator, while the step covers all
  // 12 letters. The length leaves out the array's own terminator.
  uint32_t step = GetToken(text, buffer, 8, sizeof(text) - 1);
  EXPECT_EQ(step, 12u);
  EXPECT_STREQ(buffer, "abcdefg");
  for (size_t i = 8; i < sizeof(buffer); ++i) EXPECT_EQ(buffer[i], '#') << i;
  // The step is still the full 12, so a token can be skipped without storing it; the 'a' below is
  // left from the call before.
  EXPECT_EQ(GetToken(text, buffer, 0, sizeof(text) - 1), 12u);  // capacity 0 writes nothing
  EXPECT_EQ(buffer[0], 'a');
}

// The length of 10 is ignored when the text is null. The buffer starts as "x" to prove that it is
// emptied rather than left alone.
TEST(GetToken, NullTextHasNoToken) {
  char token[8] = "x";
  EXPECT_EQ(GetToken(nullptr, token, 10), 0u);
  EXPECT_STREQ(token, "");
}

struct NumericRow {
  const char* token;
  int expected;
};
void PrintTo(const NumericRow& row, std::ostream* os) { *os << '"' << row.token << '"'; }

// The rows fit a test of single characters, digits, signs and the dot, with no check of their
// order: "+.", "--1" and even an empty token give 1. A result of 1 therefore does not promise a
// number that can be parsed. Exponents, hex prefixes, commas and spaces give 0.
const NumericRow kNumericRows[] = {
    {"123", 1}, {"-12.5", 1}, {"+.", 1}, {"-.", 1}, {"", 1},    {"1e5", 0},
    {"12a", 0}, {" 1", 0},    {"0x10", 0}, {"1,5", 0}, {"--1", 1},
};

class IsNumericTokenTable : public ::testing::TestWithParam<NumericRow> {};
TEST_P(IsNumericTokenTable, Classifies) { EXPECT_EQ(IsNumericToken(GetParam().token), GetParam().expected); }
INSTANTIATE_TEST_SUITE_P(Tokens, IsNumericTokenTable, ::testing::ValuesIn(kNumericRows));

struct LineRow {
  std::string text;
  std::string line;
  uint32_t consumed;
};
void PrintTo(const LineRow& row, std::ostream* os) { *os << ::testing::PrintToString(row.text); }

// The consumed count includes the CR LF, so "abc\r\ndef" gives 3 + 2 = 5. A lone CR or LF is
// ordinary text and is copied. "\r\n\r\n" consumes 2, one empty line per call.
const LineRow kLineRows[] = {
    {"abc\r\ndef", "abc", 5}, {"abc", "abc", 3},       {"\r\n", "", 2},      {"ab\ncd", "ab\ncd", 5},
    {"", "", 0},              {"abc\r", "abc\r", 4}, {"\r\n\r\n", "", 2},
};

class CopyLineTable : public ::testing::TestWithParam<LineRow> {};
TEST_P(CopyLineTable, CopiesUpToCrLf) {
  char line[64];
  // The filler makes a missing terminator visible, because '#' characters would then follow the
  // expected line.
  std::memset(line, '#', sizeof(line));
  const LineRow& row = GetParam();
  EXPECT_EQ(CopyLine(row.text.data(), line, static_cast<uint32_t>(row.text.size())), row.consumed);
  EXPECT_EQ(std::string(line), row.line);
}
INSTANTIATE_TEST_SUITE_P(Tokens, CopyLineTable, ::testing::ValuesIn(kLineRows));

// Capacity 16 keeps 15 characters, yet 1000 + 2 = 1002 are consumed, so the next call starts at
// "next" and not in the middle of the long line.
TEST(CopyLine, LongLineIsCutToTheBufferButFullyConsumed) {
  std::string text = std::string(1000, 'q') + "\r\nnext";
  char buffer[32];
  std::memset(buffer, '#', sizeof(buffer));
  EXPECT_EQ(CopyLine(text.data(), buffer, 16, static_cast<uint32_t>(text.size())), 1002u);
  EXPECT_EQ(std::string(buffer), std::string(15, 'q'));
  for (size_t i = 16; i < sizeof(buffer); ++i) EXPECT_EQ(buffer[i], '#') << i;
}

struct PathRow {
  const char* path;
  const char* expected;
};
void PrintTo(const PathRow& row, std::ostream* os) { *os << '"' << row.path << '"'; }

// Slash, backslash and colon all separate, and the last one wins. A separator at index 0 is not
// counted, so "/name.txt" comes back whole, while "folder/" gives an empty name.
const PathRow kNameRows[] = {
    {"C:\\Game\\Data\\tex.dds", "tex.dds"},
    {"tex.dds", "tex.dds"},
    {"\\name.txt", "\\name.txt"},
    {"/name.txt", "/name.txt"},
    {"a/b\\c.txt", "c.txt"},
    {"folder/", ""},
    {"C:file", "file"},
    {"", ""},
};

class GetFileNamePartTable : public ::testing::TestWithParam<PathRow> {};
TEST_P(GetFileNamePartTable, TakesThePartAfterTheLastSeparator) {
  // Starting from "junk" proves that the rows with an empty result really write a terminator.
  char name[64] = "junk";
  EXPECT_EQ(GetFileNamePart(GetParam().path, name), 1);
  EXPECT_STREQ(name, GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Tokens, GetFileNamePartTable, ::testing::ValuesIn(kNameRows));

TEST(GetFileNamePart, IsCutToTheCallersCapacity) {
  char buffer[16];
  std::memset(buffer, '#', sizeof(buffer));
  GetFileNamePart("dir\\averyveryverylongname.txt", buffer, 8);
  EXPECT_STREQ(buffer, "averyve");
  for (size_t i = 8; i < sizeof(buffer); ++i) EXPECT_EQ(buffer[i], '#') << i;
}

// With no dot, or with the only dot at index 0, the buffer is not written at all, so a caller must
// initialise it. "a." differs: its extension exists but is empty, and the buffer is cleared.
const PathRow kExtensionRows[] = {
    {"a.tga", "tga"}, {"a.b.c", "c"}, {"Dir\\File.DDS", "DDS"}, {"a.", ""},
    {".hidden", "untouched"}, {"noext", "untouched"},
};

class GetFileExtensionTable : public ::testing::TestWithParam<PathRow> {};
TEST_P(GetFileExtensionTable, TakesTheTextAfterTheLastDot) {
  char extension[16] = "untouched";
  GetFileExtension(GetParam().path, extension);
  EXPECT_STREQ(extension, GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Tokens, GetFileExtensionTable, ::testing::ValuesIn(kExtensionRows));

TEST(GetFileExtension, IsCutToTheCallersCapacity) {
  char buffer[8] = "#######";
  GetFileExtension("file.extension", buffer, 4);
  EXPECT_STREQ(buffer, "ext");
  EXPECT_EQ(buffer[4], '#');
}

struct ReplaceRow {
  const char* path;
  const char* extension;
  const char* expected;
  bool ok;
};
void PrintTo(const ReplaceRow& row, std::ostream* os) { *os << '"' << row.path << "\" -> " << row.extension; }

// The limit counts the terminator: "name." is 5 characters, plus 10 and a terminator makes 16,
// which fits; 11 makes 17, which is refused. A path without an extension is left as it is and
// still reports true.
const ReplaceRow kReplaceRows[] = {
    {"a.tga", "dds", "a.dds", true},
    {"dir\\b.x", "longer", "dir\\b.longer", true},
    {"noext", "dds", "noext", true},
    {".x", "y", ".x", true},
    {"name.t", "abcdefghij", "name.abcdefghij", true},   // exactly fills 16 bytes
    {"name.t", "abcdefghijk", "name.t", false},          // one too many: unchanged
};

class ReplaceFileExtensionTable : public ::testing::TestWithParam<ReplaceRow> {};
TEST_P(ReplaceFileExtensionTable, ReplacesInPlaceWithinTheBuffer) {
  // The function is told 16 bytes, so the last 8 of the 24 serve as a guard zone that must keep
  // its filler.
  char storage[24];
  std::memset(storage, '#', sizeof(storage));
  std::strcpy(storage, GetParam().path);
  EXPECT_EQ(ReplaceFileExtension(storage, 16, GetParam().extension), GetParam().ok);
  EXPECT_STREQ(storage, GetParam().expected);
  for (size_t i = 16; i < sizeof(storage); ++i) EXPECT_EQ(storage[i], '#') << i;
}
INSTANTIATE_TEST_SUITE_P(Tokens, ReplaceFileExtensionTable, ::testing::ValuesIn(kReplaceRows));

struct HashRow {
  const char* text;
  uint32_t expected;
};
void PrintTo(const HashRow& row, std::ostream* os) { *os << ::testing::PrintToString(row.text); }

// Each step multiplies the hash by 33 and adds the lowered character, starting from 0. For "abc":
// 97 * 33 + 98 = 3299, then 3299 * 33 + 99 = 108966. The byte 0xE9 adds -23, and 0x80 alone gives
// -128, which wraps to 0xFFFFFF80.
const HashRow kHashRows[] = {
    {"", 0},
    {"abc", 108966},
    {"ABC", 108966},
    {"aBc", 108966},
    {"Z", 'z'},
    {"[", '['},                 // only A-Z are lowered
    {"\x80", 0xFFFFFF80u},      // characters count as signed bytes
    {"A\xE9", 97u * 33u - 23u},
};

class HashTable : public ::testing::TestWithParam<HashRow> {};
TEST_P(HashTable, HashesCaseBlindOverSignedBytes) {
  // Both functions must give the same value for text that is not null; only the OrNull form is
  // also tested with a null pointer.
  EXPECT_EQ(HashStringNoCaseOrNull(GetParam().text), GetParam().expected);
  EXPECT_EQ(HashStringNoCase(GetParam().text), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Tokens, HashTable, ::testing::ValuesIn(kHashRows));

TEST(HashStringNoCaseOrNull, NullGivesZero) { EXPECT_EQ(HashStringNoCaseOrNull(nullptr), 0u); }

}  // namespace
